#pragma once

// TFGuys: the persons list. The persons the user may see on the paged grid with a details page,
// the name and code searches, single and continuous creation (F2, Ctrl+F2), change (F4),
// deletion (F3, Delete), the card lookup (F6), the phone-book entry (the grid's popup menu, also
// by the Menu key or Shift+F10), export of the list, and the other detail accounts, the list's
// print and a person's address label. Changes need the persons rights and a year that accepts
// them. The grid's column layout is kept under the repository folder.

#include "platform/db/Connection.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavrik::ui {
class GridLayoutStore;
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class TFGuys_NE;

// The person editor sized for the screen, on its creation or change page.
TFGuys_NE* MakeGuyEditor(QWidget* owner, db::Connection& c, bool creating,
                         const QString& visibility);
// The whole paths the persons list and the account-party picker share, each checking the
// user's right first: the editor and New_Guy with the phone book, the maker and the users'
// visibility lists (the new code, empty when none was made); the editor and Edit_Guys (true
// when it changed); the question and Del_Guy (true when it deleted).
QString NewGuyThroughEditor(QWidget* owner, db::Connection& c, const QString& visibility);
bool EditGuyThroughEditor(QWidget* owner, db::Connection& c, const QString& code,
                          const QString& visibility);
bool DeleteGuyAsked(db::Connection& c, const QString& code);

class TFGuys : public QWidget
{
    Q_OBJECT
public:
    TFGuys(QWidget* owner, db::Connection& c);
    ~TFGuys() override;

    QTabWidget* PageControl = nullptr;
    tavrik::ui::GridView* Grid2 = nullptr;
    QLabel* Details = nullptr;
    QLineEdit* EdSearchName = nullptr;
    QLineEdit* EdSearchCode = nullptr;
    QPushButton* BitBtn4 = nullptr;   // new
    QPushButton* dxButton3 = nullptr; // change
    QPushButton* dxButton2 = nullptr; // delete
    QPushButton* dxButton1 = nullptr; // back
    QPushButton* dxButton4 = nullptr; // other detail accounts
    QPushButton* BtnExport = nullptr;
    QAction* ActPhoneBook = nullptr; // the grid's popup item
    QPushButton* BtnPrintList = nullptr;
    QPushButton* BtnImport = nullptr;
    QPushButton* BtnPrintAddr = nullptr;

    QString ViGuys; // the user's person visibility

    // The code under the cursor; empty on an empty list.
    QString CurrentCode() const;
    bool LocateCode(const QString& code);
    void RefreshGuysLists();
    // The persons from a workbook (the spreadsheet import window's persons page).
    void ImportFromExcel();

    Q_INVOKABLE void NewGuy();
    Q_INVOKABLE void NewGuysContinuous();
    Q_INVOKABLE void EditGuy();
    Q_INVOKABLE void DeleteGuy();
    void CardLookup();
    void SendToPhoneBook();
    // One of the four export items (tag 0 spreadsheet, 1 HTML, 2 text, 3 XML).
    void ExportGrid(int tag);
    void OtherAccounts();
    void PrintList();
    void PrintAddress();
    // Whether the year allows changes (and this is not a branch): new, edit, delete enabled.
    bool ChangesAllowed() const { return m_changesAllowed; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showDetails();
    QWidget* makeEditor(bool creating);

    db::Connection& m_conn;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    std::unique_ptr<tavrik::ui::GridLayoutStore> m_layouts;
    bool m_changesAllowed = false;
    bool m_shown = false;
};

} // namespace tavrik::persons::ui
