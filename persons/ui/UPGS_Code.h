#pragma once

// TFPGS_Code: the person, shareholder or personnel picker. The opener shows the two levels of
// the kinds other than the one it creates; each level is a paged list (shareholders and
// personnel by code, the persons the user may see by name); the search box locates by the start
// of the name in the level shown; OK on a row sets PGSSelectedKind ("SAHAM", "GUYS",
// "PERSONNEL") and PGSSelectedCode. Ctrl+Page Down / Ctrl+Page Up (or Ctrl+Tab) change the
// level.

#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class TFPGS_Code : public QDialog
{
    Q_OBJECT
public:
    enum Level
    {
        Saham,
        Guys,
        Personnel
    };
    // `hidden` is the kind being created; `visibility` the user's person list.
    TFPGS_Code(QWidget* owner, db::Connection& c, Level hidden,
               const QString& visibility = QStringLiteral("ALL"));

    QString PGSSelectedKind, PGSSelectedCode;

    QLineEdit* SearchBox = nullptr;
    QTabWidget* cxGrid1 = nullptr;
    tavrik::ui::GridView* G1L_Saham = nullptr;
    tavrik::ui::GridView* G1L_Guys = nullptr;
    tavrik::ui::GridView* G1L_Personnel = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* dxButton2 = nullptr; // accept
    QPushButton* dxButton1 = nullptr; // cancel

    void Accept();
    // The level shown (nullptr when none is).
    tavrik::ui::GridView* ActiveList() const;
    // The code of the active level's current row; empty when it has none.
    QString CurrentCode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void open(tavrik::ui::GridView* view, tavrik::ui::PagedTableModel* model, int sortColumn);
    void locate(const QString& text);
    void nextLevel(bool forward);
    int currentRow(tavrik::ui::GridView* view) const;

    db::Connection& m_conn;
};

} // namespace tavrik::persons::ui
