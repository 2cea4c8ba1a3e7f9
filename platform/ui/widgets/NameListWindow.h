#pragma once

// A list of names made of the list window: a goods property's values, a lookup list of
// descriptions. The names are column 0 of the source and their numbers (the key) column 1, in
// number order; the search box keeps the names that contain the text; New and Edit open the
// entry panel (the search emptied), Select closes with OK on the current row.

#include "platform/ui/widgets/ListWindow.h"

namespace tavrik::ui {

struct NameListTexts
{
    QString searchLabel;
    int searchLength = 32767;
    const char* boxName = nullptr; // the entry panel's box
    int boxLength = 100;
    QString select, create, edit, remove, back; // the bar's captions
    QString nothingPicked;
};

class NameListWindow : public ListWindow
{
    Q_OBJECT
public:
    enum TActionType
    {
        NoneAction,
        NewValue,
        EditValue
    };
    TActionType actionType() const { return ActionType; }

    QLineEdit* Ed_Search = nullptr;
    GridView* cxGrid1 = nullptr;
    QPushButton* Btn_Select = nullptr;
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* Btn_Delete = nullptr;
    QPushButton* Btn_Back = nullptr;
    QWidget* Panel_Entry = nullptr;
    QLabel* Lbl_EntryCaption = nullptr;
    QPushButton* Btn_EntryOk = nullptr;
    QPushButton* Btn_EntryCancel = nullptr;

    // The name of the current row; empty on an empty list.
    QString currentName() const;

protected:
    NameListWindow(QWidget* parent, db::Connection& connection, const NameListTexts& texts);

    QLineEdit* entryBox() const { return m_box; }
    // The panel for a new name; nothing while it is open or changes are not allowed.
    void beginNew(const QString& caption);
    // The panel with the current row's name; nothing without a row.
    void beginEdit(const QString& caption);
    // The names of `source` in number order, the search applied, the focus in the search box.
    void showNames(const GridSource& source);

    TActionType ActionType = NoneAction;
    qint64 selectedNum = -1;

private:
    QLineEdit* m_box = nullptr;
};

} // namespace tavrik::ui
