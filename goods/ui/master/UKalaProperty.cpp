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

tavrik::ui::GridSource propertySource(master::KalaPropertyType t)
{
    const master::PropertyTable p = master::PropertyTableOf(t);
    tavrik::ui::GridSource s;
    s.from = p.table;
    s.key = p.key;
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
    : tavrik::ui::ListWindow(AOwner, connection)
{
    setObjectName(QStringLiteral("FKalaProperty"));
    resize(480, 440);
    Ed_Search = makeSearchBox(PropertyTexts::SearchLabel, "Ed_Search", 100, kPropertyNameColumn);
    cxGrid1 = makeGrid("cxGrid1");
    const EntryPanel entry = makeEntryPanel(QStringLiteral("نام :"), "Ed_Name", 100);
    Panel_Entry = entry.panel;
    Lbl_EntryCaption = entry.caption;
    Ed_Name = entry.box;
    Btn_EntryOk = entry.ok;
    Btn_EntryCancel = entry.cancel;
    const Buttons bar = makeBar({{"Btn_Select", QStringLiteral("انتخاب  Ctrl+S")},
                                 {"Btn_New", QStringLiteral("ايجاد  F2")},
                                 {"Btn_Edit", QStringLiteral("اصلاح  F4")},
                                 {"Btn_Delete", QStringLiteral("حذف  F3")},
                                 {"Btn_Back", QStringLiteral("بازگشت  Esc")}});
    Btn_Select = bar.select;
    Btn_New = bar.create;
    Btn_Edit = bar.edit;
    Btn_Delete = bar.remove;
    Btn_Back = bar.back;
    setNothingPickedText(PropertyTexts::NothingPicked);
    // Values come from the central office on a branch.
    setChangesAllowed(!app::Installation.IsBranch);
}

TFKalaProperty::~TFKalaProperty() = default;

QString TFKalaProperty::propertyCaption() const
{
    const QString* captions[] = {&app::KPropCaption1, &app::KPropCaption2, &app::KPropCaption3,
                                 &app::KPropCaption4, &app::KPropCaption5};
    return *captions[int(KalaProperty_Type) - 1];
}

void TFKalaProperty::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (model())
        return;
    // The property is known once the window shows.
    setWindowTitle(propertyCaption());
    ActionType = NoneAction;
    selectedNum = -1;
    setSource(propertySource(KalaProperty_Type), 1);
    app::ApplyDefaultGridStyle(this);
    applySearch();
    Ed_Search->setFocus();
    Ed_Search->setCursorPosition(Ed_Search->text().size());
}

std::optional<qint64> TFKalaProperty::selectedId() const
{
    return currentKey();
}

void TFKalaProperty::NewClick()
{
    if (entryOpen() || !changesAllowed())
        return;
    ActionType = NewValue;
    openEntry(QStringLiteral("ايجاد ") + propertyCaption(), QString());
}

void TFKalaProperty::EditClick()
{
    if (entryOpen() || !changesAllowed())
        return;
    const auto key = selectedId();
    if (!key)
        return;
    const int row = model()->rowOfKey(*key);
    const QString name =
        row >= 0 ? model()->rawValue(row, kPropertyNameColumn).toString() : QString();
    ActionType = EditValue;
    selectedNum = *key;
    openEntry(QStringLiteral("اصلاح ") + propertyCaption(), name.trimmed());
}

void TFKalaProperty::EntryOkClick()
{
    if (Ed_Name->text().trimmed().isEmpty()) {
        ShowInfoMessage(PropertyTexts::NoName);
        Ed_Name->setFocus();
        return;
    }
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
    refreshKeeping(ActionType == NewValue ? std::optional<qint64>(r.newCode.toLongLong())
                                          : std::optional<qint64>(selectedNum));
}

void TFKalaProperty::DeleteClick()
{
    if (entryOpen() || !changesAllowed())
        return;
    refreshKeeping(selectedId());
    const auto key = selectedId();
    if (!key)
        return;
    selectedNum = *key;
    if (ShowQuestionMessage(PropertyTexts::DeleteSure, mtWarning, mbYes | mbNo) != mrYes)
        return;
    const auto r =
        master::DeletePropertyValue(m_conn, KalaProperty_Type, selectedNum, objectName());
    ShowMessages(r);
    refreshKeeping(std::nullopt);
    cxGrid1->setFocus();
}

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
