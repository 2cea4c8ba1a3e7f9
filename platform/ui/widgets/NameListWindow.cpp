/*
 * Assembles a name list from the base window's parts and tracks what its entry panel was opened
 * for. showNames loads a source and clears that state; beginNew and beginEdit record the action,
 * and for an edit the row's key, before opening the panel. Both refuse while the panel is open, so
 * ActionType and selectedNum keep describing the entry in progress.
 */
#include "platform/ui/widgets/NameListWindow.h"

#include "platform/ui/PagedTableModel.h"

#include <QLineEdit>

namespace tavrik::ui {

NameListWindow::NameListWindow(QWidget* parent, db::Connection& connection,
                               const NameListTexts& texts)
    : ListWindow(parent, connection)
{
    Ed_Search = makeSearchBox(texts.searchLabel, "Ed_Search", texts.searchLength, 0);
    cxGrid1 = makeGrid("cxGrid1");
    const EntryPanel entry =
        makeEntryPanel(QStringLiteral("نام :"), texts.boxName, texts.boxLength);
    Panel_Entry = entry.panel;
    Lbl_EntryCaption = entry.caption;
    m_box = entry.box;
    Btn_EntryOk = entry.ok;
    Btn_EntryCancel = entry.cancel;
    const Buttons bar = makeBar({{"Btn_Select", texts.select},
                                 {"Btn_New", texts.create},
                                 {"Btn_Edit", texts.edit},
                                 {"Btn_Delete", texts.remove},
                                 {"Btn_Back", texts.back}});
    Btn_Select = bar.select;
    Btn_New = bar.create;
    Btn_Edit = bar.edit;
    Btn_Delete = bar.remove;
    Btn_Back = bar.back;
    setNothingPickedText(texts.nothingPicked);
}

QString NameListWindow::currentName() const
{
    const auto key = currentKey();
    if (!key)
        return QString();
    // A key with no row in the model gives a negative row, and so an empty name.
    const int row = model()->rowOfKey(*key);
    return row < 0 ? QString() : model()->rawValue(row, 0).toString();
}

void NameListWindow::beginNew(const QString& caption)
{
    if (entryOpen() || !changesAllowed())
        return;
    // selectedNum keeps its earlier value here, so read it only when ActionType is EditValue.
    ActionType = NewValue;
    openEntry(caption, QString());
}

void NameListWindow::beginEdit(const QString& caption)
{
    if (entryOpen() || !changesAllowed())
        return;
    // The row and its name are taken before the search is emptied, which moves the cursor.
    const auto key = currentKey();
    if (!key)
        return;
    const QString name = currentName().trimmed();
    ActionType = EditValue;
    selectedNum = *key;
    openEntry(caption, name);
}

void NameListWindow::showNames(const GridSource& source)
{
    ActionType = NoneAction;
    selectedNum = -1;
    // Column 1 holds the number, so the order is by number, not by name. The search box keeps its
    // text across the reload, and applySearch narrows the new model by it.
    setSource(source, 1);
    applySearch();
    Ed_Search->setFocus();
    Ed_Search->setCursorPosition(Ed_Search->text().size());
}

} // namespace tavrik::ui
