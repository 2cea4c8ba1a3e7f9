/*
 * Lists the units of measure on a paged grid and sends each change to the functions in master. The
 * constructor builds the search box, grid and buttons, sets the rights, and hands over the grid
 * source with a writer for the tax id column; sorting and first row wait for the show event. The
 * create, edit and delete slots follow one path: check the right, ask the user, call master with
 * the user's access, then reload the list and show the messages that came back. Column positions
 * are fixed numbers shared by the source, search box, cell writer and sort, so they have to move
 * together.
 */
#include "goods/ui/master/Uunit.h"

#include "app/Access.h"
#include "app/ui/ListExport.h"
#include "app/ui/ListRights.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/master/GoodsUnits.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/DbError.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>

namespace tavrik::goods::ui {

namespace UnitTexts = master::UnitTexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

// Both are positions in the column list of unitSource; the sort in showEvent also counts on the
// code column being number 3. Inserting or reordering a column there means changing all three.
constexpr int kTaxColumn = 0;
constexpr int kNameColumn = 2;

tavrik::ui::GridSource unitSource()
{
    tavrik::ui::GridSource s;
    s.from = db::SqlFragment("Unit1");
    s.key = db::SqlFragment("U_Code1");
    s.columns = {
        GridColumn::of("Tax_UnitID", QStringLiteral("شناسه واحد در سامانه مودیان"),
                       db::SqlFragment("Tax_UnitID"), ColumnKind::Text)
            .wide(190),
        GridColumn::of("PointFlag", QStringLiteral("اعشارپذير"), db::SqlFragment("PointFlag"),
                       ColumnKind::Boolean, true)
            .wide(80),
        GridColumn::of("Name", QStringLiteral("نام واحد"), db::SqlFragment("Name"),
                       ColumnKind::Text, true)
            .wide(190),
        GridColumn::of("U_Code1", QStringLiteral("کد واحد"), db::SqlFragment("U_Code1"),
                       ColumnKind::Integer, true)
            .wide(70),
    };
    // The order is set by showEvent alone, so no column offers sorting of its own.
    for (GridColumn& c : s.columns)
        c.sortable = false;
    return s;
}

// Read once by the constructor; a window already open does not follow a later change of the value.
bool branchLocked()
{
    return app::Installation.IsBranch;
}

} // namespace

TFunit::TFunit(QWidget* AOwner, db::Connection& connection)
    : tavrik::ui::ListWindow(AOwner, connection)
{
    setObjectName(QStringLiteral("Funit"));
    setWindowTitle(UnitTexts::Caption);
    resize(620, 460);
    cxTextEdit1 = makeSearchBox(QStringLiteral("نام واحد :"), "cxTextEdit1", 50, kNameColumn);
    cxGrid1 = makeGrid("cxGrid1");
    BtnExport = app::ui::MakeListExportButton(this, cxGrid1, QStringLiteral("لیست واحدها"));
    searchRow()->addWidget(BtnExport);
    const Buttons bar = makeBar({{},
                                 {"Btn_New", QStringLiteral("ايجاد    F2")},
                                 {"Btn_Edit", QStringLiteral("اصلاح    F4")},
                                 {"Btn_Delete", QStringLiteral("حذف   F3")},
                                 {"Btn_Back", QStringLiteral("بازگشت    Esc")}});
    Btn_New = bar.create;
    Btn_Edit = bar.edit;
    Btn_Delete = bar.remove;
    Btn_Back = bar.back;
    // Covers the create, edit and delete actions; the tax id writer below is set regardless of it.
    setChangesAllowed(!branchLocked());
    setRights(app::ui::TaarifRights(&app::TAccess::F_Unit), master::NoRightText);

    // Sorted when shown: sorting reads the list.
    setSource(unitSource(), std::nullopt, kNameColumn);
    // The tax id is typed straight into the list (also on a branch installation) and written
    // when its editor closes; a refusal keeps the old value and says why once the editor is
    // gone.
    model()->setCellWriter(kTaxColumn, [this](qint64 key, const QString& text) {
        // Runs for one cell: key is the unit's code, text is what was typed. The rights go along
        // with the call because this path does not pass through mayDo.
        const auto r = master::SetUnitTaxId(m_conn, app::UserAccess, key, text, objectName());
        qCInfo(lcGoodsMaster).noquote() << "unit tax id" << key << int(r.kind);
        // The unit is read back so that the cell shows what was stored rather than what was typed.
        // An emptied tax id, or a unit gone by then, gives a null value, which still counts as
        // written, unlike the nullopt at the end.
        if (r.done()) {
            const auto unit = master::ReadUnit(m_conn, key);
            return std::optional<QVariant>(unit && !unit->taxId.isEmpty() ? QVariant(unit->taxId)
                                                                          : QVariant());
        }
        // The zero timer delays the message until control is back in the event loop. The result is
        // captured by value because this call has ended by then. A unit that no longer exists is
        // passed over without a message.
        if (r.kind != master::MasterResult::Kind::NotFound)
            QTimer::singleShot(0, this, [r] { ShowMessages(r); });
        return std::optional<QVariant>();
    });
    app::ApplyDefaultGridStyle(this);
}

TFunit::~TFunit() = default;

void TFunit::showEvent(QShowEvent* e)
{
    // The base class handles the event first, then the sort reads the list, and only after that is
    // there a first row to go to. This runs at each showing, so a window shown again starts from
    // the top.
    ListWindow::showEvent(e);
    // In code order.
    model()->setSort(3, Qt::AscendingOrder);
    goFirstRow();
    cxTextEdit1->setFocus();
}

std::optional<qint64> TFunit::currentUnit() const
{
    return currentKey();
}

// The new unit's fields come from the unit page of the shared form, which lives on the stack and
// must stay alive until CreateUnit has read its boxes.
void TFunit::NewClick()
{
    if (!mayDo(tavrik::ui::ListAction::Create))
        return;
    app::TFShareForm f(this, &m_conn);
    f.setActivePage(app::TFShareForm::Tb_Unit);
    f.setWindowTitle(UnitTexts::NewCaption);
    if (f.exec() != mrOk)
        return;
    // RzRadioButton2 is the decimal choice, as the preset in EditClick shows; the other button is
    // the whole-number one.
    const auto r = master::CreateUnit(m_conn, app::UserAccess, f.Unit->NAME_UNIT->text(),
                                      f.Unit->RzRadioButton2->isChecked(),
                                      f.Unit->Cx_TaxCode->text(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "new unit" << r.code << r.newCode;
    // The list is reloaded around the new unit's code before the messages appear, so the user
    // already sees the new row behind them.
    if (r.done())
        refreshKeeping(r.newCode.toLongLong());
    ShowMessages(r);
}

void TFunit::EditClick()
{
    if (!mayDo(tavrik::ui::ListAction::Edit))
        return;
    const auto key = currentUnit();
    if (!key)
        return;
    // The form is filled from a fresh read, not from the grid's row, which may be older. If the
    // unit has been deleted meanwhile, nothing opens.
    const auto unit = master::ReadUnit(m_conn, *key);
    if (!unit)
        return;
    app::TFShareForm f(this, &m_conn);
    f.setActivePage(app::TFShareForm::Tb_Unit);
    f.setWindowTitle(UnitTexts::EditCaption);
    f.Unit->NAME_UNIT->setText(unit->name);
    f.Unit->Cx_TaxCode->setText(unit->taxId);
    (unit->decimal ? f.Unit->RzRadioButton2 : f.Unit->RzRadioButton1)->setChecked(true);
    if (f.exec() != mrOk)
        return;
    const auto r = master::ChangeUnit(m_conn, app::UserAccess, *key, f.Unit->NAME_UNIT->text(),
                                      f.Unit->RzRadioButton2->isChecked(),
                                      f.Unit->Cx_TaxCode->text(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "edit unit" << *key << int(r.kind);
    // The unit vanished while the form was open: no reload and no message. With other outcomes,
    // refusals included, the list is reloaded on the same key and the messages follow.
    if (r.kind == master::MasterResult::Kind::NotFound)
        return;
    refreshKeeping(*key);
    ShowMessages(r);
}

void TFunit::DeleteClick()
{
    if (!mayDo(tavrik::ui::ListAction::Delete))
        return;
    const auto key = currentUnit();
    if (!key)
        return;
    if (ShowQuestionMessage(UnitTexts::DeleteSure) != mrYes)
        return;
    const auto r = master::DeleteUnit(m_conn, app::UserAccess, *key, objectName());
    // The deleted key cannot be found again, so the reload gets no key to keep. After a refusal
    // the list stays as it is.
    if (r.done())
        refreshKeeping(std::nullopt);
    ShowMessages(r);
}

} // namespace tavrik::goods::ui
