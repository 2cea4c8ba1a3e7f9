#include "goods/ui/master/Uunit.h"

#include "app/Access.h"
#include "app/ui/ListExport.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

namespace UnitTexts = master::UnitTexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;

namespace {

constexpr int kTaxColumn = 0;
constexpr int kNameColumn = 2;

tavrik::ui::GridSource unitSource()
{
    tavrik::ui::GridSource s;
    s.from = db::SqlFragment("Unit1");
    s.key = db::SqlFragment("U_Code1");
    GridColumn tax = GridColumn::of("Tax_UnitID", QStringLiteral("شناسه واحد در سامانه مودیان"),
                                    db::SqlFragment("Tax_UnitID"), ColumnKind::Text);
    tax.width = 190;
    GridColumn point = GridColumn::of("PointFlag", QStringLiteral("اعشارپذير"),
                                      db::SqlFragment("PointFlag"), ColumnKind::Boolean, true);
    point.width = 80;
    GridColumn name = GridColumn::of("Name", QStringLiteral("نام واحد"), db::SqlFragment("Name"),
                                     ColumnKind::Text, true);
    name.width = 190;
    GridColumn code = GridColumn::of("U_Code1", QStringLiteral("کد واحد"),
                                     db::SqlFragment("U_Code1"), ColumnKind::Integer, true);
    code.width = 70;
    for (GridColumn* c : {&tax, &point, &name, &code})
        c->sortable = false;
    s.columns = {tax, point, name, code};
    return s;
}

bool branchLocked()
{
    return app::Installation.IsBranch;
}

} // namespace

TFunit::TFunit(QWidget* AOwner, db::Connection& connection) : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("Funit"));
    setWindowTitle(UnitTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(620, 460);
    auto* lay = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("نام واحد :"), this));
    cxTextEdit1 = tavrik::ui::MakeTextBox(this, "cxTextEdit1", 50);
    search->addWidget(cxTextEdit1, 1);
    lay->addLayout(search);
    cxGrid1 = new tavrik::ui::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    BtnExport = app::ui::MakeListExportButton(this, cxGrid1, QStringLiteral("لیست واحدها"));
    search->addWidget(BtnExport);
    lay->addWidget(cxGrid1, 1);
    auto* buttons = new QHBoxLayout;
    Btn_New = tavrik::ui::MakeButton(this, "Btn_New", QStringLiteral("ايجاد    F2"));
    Btn_Edit = tavrik::ui::MakeButton(this, "Btn_Edit", QStringLiteral("اصلاح    F4"));
    Btn_Delete = tavrik::ui::MakeButton(this, "Btn_Delete", QStringLiteral("حذف   F3"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت    Esc"));
    for (QPushButton* b : {Btn_New, Btn_Edit, Btn_Delete, Btn_Back})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    if (branchLocked())
        for (QPushButton* b : {Btn_New, Btn_Edit, Btn_Delete})
            b->setEnabled(false);

    m_model = new tavrik::ui::PagedTableModel(m_conn, unitSource(), this);
    cxGrid1->setGridModel(m_model);
    // The tax id is typed straight into the list (also on a branch installation) and written
    // when its editor closes; a refusal keeps the old value and says why once the editor is
    // gone.
    m_model->setCellWriter(kTaxColumn, [this](qint64 key, const QString& text) {
        const auto r = master::SetUnitTaxId(m_conn, app::UserAccess, key, text, objectName());
        qCInfo(lcGoodsMaster).noquote() << "unit tax id" << key << int(r.kind);
        if (r.done()) {
            const auto unit = master::ReadUnit(m_conn, key);
            return std::optional<QVariant>(unit && !unit->taxId.isEmpty() ? QVariant(unit->taxId)
                                                                          : QVariant());
        }
        if (r.kind != master::MasterResult::Kind::NotFound)
            QTimer::singleShot(0, this, [r] { ShowMessages(r); });
        return std::optional<QVariant>();
    });
    app::ApplyDefaultGridStyle(this);

    connect(Btn_New, &QPushButton::clicked, this, &TFunit::NewClick);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFunit::EditClick);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFunit::DeleteClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cxTextEdit1, &QLineEdit::textChanged, this, &TFunit::applySearch);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

TFunit::~TFunit() = default;

void TFunit::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // In code order; sorting reads the list.
    m_model->setSort(3, Qt::AscendingOrder);
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, kNameColumn));
    cxTextEdit1->setFocus();
}

void TFunit::applySearch()
{
    const QString text = cxTextEdit1->text().trimmed();
    if (text.isEmpty())
        m_model->clearFilters();
    else
        m_model->setColumnFilter(kNameColumn, tavrik::ui::Match::Contains, text);
    m_model->goFirst();
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, kNameColumn));
}

std::optional<qint64> TFunit::currentUnit() const
{
    if (m_model->rowCount() == 0)
        return std::nullopt;
    return cxGrid1->currentKey();
}

void TFunit::refresh(std::optional<qint64> keep)
{
    m_model->refresh();
    if (keep && cxGrid1->setCurrentKey(*keep))
        return;
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, kNameColumn));
}

void TFunit::NewClick()
{
    if (branchLocked())
        return;
    if (!app::UserAccess.F_Unit.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    app::TFShareForm f(this, &m_conn);
    f.setActivePage(app::TFShareForm::Tb_Unit);
    f.setWindowTitle(UnitTexts::NewCaption);
    if (f.exec() != mrOk)
        return;
    const auto r = master::CreateUnit(m_conn, app::UserAccess, f.Unit->NAME_UNIT->text(),
                                      f.Unit->RzRadioButton2->isChecked(),
                                      f.Unit->Cx_TaxCode->text(), objectName());
    qCInfo(lcGoodsMaster).noquote() << "new unit" << r.code << r.newCode;
    if (r.done())
        refresh(r.newCode.toLongLong());
    ShowMessages(r);
}

void TFunit::EditClick()
{
    if (branchLocked())
        return;
    if (!app::UserAccess.F_Unit.contains(app::TI_Edit)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    const auto key = currentUnit();
    if (!key)
        return;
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
    if (r.kind == master::MasterResult::Kind::NotFound)
        return;
    refresh(*key);
    ShowMessages(r);
}

void TFunit::DeleteClick()
{
    if (branchLocked())
        return;
    if (!app::UserAccess.F_Unit.contains(app::TI_Delete)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    const auto key = currentUnit();
    if (!key)
        return;
    if (ShowQuestionMessage(UnitTexts::DeleteSure) != mrYes)
        return;
    const auto r = master::DeleteUnit(m_conn, app::UserAccess, *key, objectName());
    if (r.done())
        refresh(std::nullopt);
    ShowMessages(r);
}

bool TFunit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (k->modifiers() == Qt::NoModifier || k->modifiers() == Qt::KeypadModifier) {
            switch (k->key()) {
            case Qt::Key_F2:
                NewClick();
                return true;
            case Qt::Key_F3:
                DeleteClick();
                return true;
            case Qt::Key_F4:
                EditClick();
                return true;
            case Qt::Key_Escape:
                done(mrCancel);
                return true;
            default:
                break;
            }
        }
        if (watched == cxTextEdit1) {
            if (enter || k->key() == Qt::Key_Down) {
                cxGrid1->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                cxTextEdit1->clear();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::goods::ui
