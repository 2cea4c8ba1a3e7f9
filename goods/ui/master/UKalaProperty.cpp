/*
 * Fills the shared name-list window with the values of one goods property and stores the changes
 * made to them. The opener has to set KalaProperty_Type before the first show, since showEvent
 * builds the caption and the query from it once. Adding and changing share the base window's entry
 * box: NewClick or EditClick opens it, and EntryOkClick writes the value according to ActionType.
 * After a write or delete the list is read again through refreshKeeping, which is told the row to
 * stay on.
 */
#include "goods/ui/master/UKalaProperty.h"

#include "app/AppGlobals.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/DbError.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/CaughtError.h"
#include "platform/ui/widgets/GridView.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tavrik::goods::ui {

namespace PropertyTexts = master::PropertyTexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

constexpr int kPropertyNameColumn = 0;

// Table and key column come from PropertyTableOf, so one query shape serves each property type.
// The key is used twice, as the paging key and as the shown number column.
tavrik::ui::GridSource propertySource(master::KalaPropertyType t)
{
    const master::PropertyTable p = master::PropertyTableOf(t);
    tavrik::ui::GridSource s;
    s.from = p.table;
    s.key = p.key;
    // Leaves out rows without a key, which keeps the promise made by the last argument of the
    // number column below, that it is never null.
    s.where = p.key + db::SqlFragment(" IS NOT NULL");
    GridColumn name = GridColumn::of("KPr_Name", QStringLiteral("نام"), db::SqlFragment("KPr_Name"),
                                     ColumnKind::Text);
    name.width = 300;
    GridColumn id = GridColumn::of("Id", QStringLiteral("شماره"), p.key, ColumnKind::Integer, true);
    id.width = 80;
    s.columns = {name, id};
    return s;
}

} // namespace

TFKalaProperty::TFKalaProperty(QWidget* AOwner, db::Connection& connection)
    : tavrik::ui::NameListWindow(AOwner, connection,
                                 {PropertyTexts::SearchLabel, 100, "Ed_Name", 100,
                                  QStringLiteral("انتخاب  Ctrl+S"), QStringLiteral("ايجاد  F2"),
                                  QStringLiteral("اصلاح  F4"), QStringLiteral("حذف  F3"),
                                  QStringLiteral("بازگشت  Esc"), PropertyTexts::NothingPicked})
{
    setObjectName(QStringLiteral("FKalaProperty"));
    resize(480, 440);
    // Ed_Name is another name for the base window's entry box, not a second control.
    Ed_Name = entryBox();
    // Values come from the central office on a branch.
    setChangesAllowed(!app::Installation.IsBranch);
}

TFKalaProperty::~TFKalaProperty() = default;

QString TFKalaProperty::propertyCaption() const
{
    // Holds pointers, so the caption is read at the time of the call and not when the window was
    // made. The index needs enum values from 1 to 5: a type with value 3 takes captions[2], which
    // is KPropCaption3.
    const QString* captions[] = {&app::KPropCaption1, &app::KPropCaption2, &app::KPropCaption3,
                                 &app::KPropCaption4, &app::KPropCaption5};
    return *captions[int(KalaProperty_Type) - 1];
}

void TFKalaProperty::showEvent(QShowEvent* e)
{
    NameListWindow::showEvent(e);
    // A later show finds the model in place and keeps list and caption, so changing
    // KalaProperty_Type after the first show has no effect on them.
    if (model())
        return;
    // The property is known once the window shows.
    setWindowTitle(propertyCaption());
    showNames(propertySource(KalaProperty_Type));
    app::ApplyDefaultGridStyle(this);
}

std::optional<qint64> TFKalaProperty::selectedId() const
{
    return currentKey();
}

void TFKalaProperty::NewClick()
{
    beginNew(QStringLiteral("ايجاد ") + propertyCaption());
}

void TFKalaProperty::EditClick()
{
    beginEdit(QStringLiteral("اصلاح ") + propertyCaption());
}

void TFKalaProperty::EntryOkClick()
{
    if (Ed_Name->text().trimmed().isEmpty()) {
        ShowInfoMessage(PropertyTexts::NoName);
        Ed_Name->setFocus();
        return;
    }
    // The entry closes before the write, so a failed write returns to the list as well. Ed_Name is
    // read again below, so closing must leave its text in place.
    closeEntry();
    master::MasterResult r;
    try {
        if (ActionType == EditValue)
            r = master::ChangePropertyValue(m_conn, KalaProperty_Type, selectedNum,
                                            Ed_Name->text());
        else
            r = master::AddPropertyValue(m_conn, KalaProperty_Type, Ed_Name->text());
    } catch (const db::DbError& e) {
        tavrik::ui::ReportCaughtError(objectName(), e, master::InsertErrorText);
        refreshKeeping(std::nullopt);
        return;
    }
    qCInfo(lcGoodsMaster).noquote() << "property value" << int(KalaProperty_Type) << r.newCode;
    // After an add the list stays on the new row, its code turned into a number ("27" gives 27);
    // after a change it stays on the row that was edited.
    refreshKeeping(ActionType == NewValue ? std::optional<qint64>(r.newCode.toLongLong())
                                          : std::optional<qint64>(selectedNum));
}

void TFKalaProperty::DeleteClick()
{
    // The keyboard reaches this method through listKey too, so it checks for itself that no entry
    // is open and that changes are allowed.
    if (entryOpen() || !changesAllowed())
        return;
    // Reads the list afresh before asking, then takes the key again: another station may have
    // removed the row, and the question must concern the row now current.
    refreshKeeping(selectedId());
    const auto key = selectedId();
    if (!key)
        return;
    // The key is fixed before the question, so the delete uses this value whatever the list does
    // meanwhile.
    selectedNum = *key;
    if (ShowQuestionMessage(PropertyTexts::DeleteSure, mtWarning, mbYes | mbNo) != mrYes)
        return;
    const auto r =
        master::DeletePropertyValue(m_conn, KalaProperty_Type, selectedNum, objectName());
    ShowMessages(r);
    refreshKeeping(std::nullopt);
    cxGrid1->setFocus();
}

// True means the key is used up. Delete in the search box returns false, so it can still erase
// text there, whereas Insert starts a new value from the search box as well.
bool TFKalaProperty::listKey(QObject* watched, QKeyEvent* k)
{
    // Insert adds as F2 does; Delete outside the search box deletes as F3 does.
    if (k->key() == Qt::Key_Insert) {
        NewClick();
        return true;
    }
    if (k->key() == Qt::Key_Delete && watched != Ed_Search) {
        DeleteClick();
        return true;
    }
    return false;
}

} // namespace tavrik::goods::ui
