#include "goods/ui/master/UKalaProperty.h"

#include "app/AppGlobals.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/master/MasterDialogs.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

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
    : QDialog(AOwner), m_conn(connection)
{
    setObjectName(QStringLiteral("FKalaProperty"));
    setLayoutDirection(Qt::RightToLeft);
    resize(480, 440);
    auto* lay = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(PropertyTexts::SearchLabel, this));
    Ed_Search = tavrik::ui::MakeTextBox(this, "Ed_Search", 100);
    searchRow->addWidget(Ed_Search, 1);
    lay->addLayout(searchRow);
    cxGrid1 = new tavrik::ui::GridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    lay->addWidget(cxGrid1, 1);

    Panel_Entry = new QWidget(this);
    Panel_Entry->setObjectName(QStringLiteral("Panel_Entry"));
    auto* panel = new QVBoxLayout(Panel_Entry);
    Lbl_EntryCaption = new QLabel(Panel_Entry);
    Lbl_EntryCaption->setObjectName(QStringLiteral("Lbl_EntryCaption"));
    panel->addWidget(Lbl_EntryCaption);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(new QLabel(QStringLiteral("نام :"), Panel_Entry));
    Ed_Name = tavrik::ui::MakeTextBox(Panel_Entry, "Ed_Name", 100);
    entryRow->addWidget(Ed_Name, 1);
    Btn_EntryOk = tavrik::ui::MakeButton(Panel_Entry, "Btn_EntryOk", QStringLiteral("تاييد"));
    Btn_EntryCancel =
        tavrik::ui::MakeButton(Panel_Entry, "Btn_EntryCancel", QStringLiteral("انصراف"));
    entryRow->addWidget(Btn_EntryOk);
    entryRow->addWidget(Btn_EntryCancel);
    panel->addLayout(entryRow);
    Panel_Entry->hide();
    lay->addWidget(Panel_Entry);

    auto* buttons = new QHBoxLayout;
    Btn_Select = tavrik::ui::MakeButton(this, "Btn_Select", QStringLiteral("انتخاب  Ctrl+S"));
    Btn_New = tavrik::ui::MakeButton(this, "Btn_New", QStringLiteral("ايجاد  F2"));
    Btn_Edit = tavrik::ui::MakeButton(this, "Btn_Edit", QStringLiteral("اصلاح  F4"));
    Btn_Delete = tavrik::ui::MakeButton(this, "Btn_Delete", QStringLiteral("حذف  F3"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت  Esc"));
    for (QPushButton* b : {Btn_Select, Btn_New, Btn_Edit, Btn_Delete, Btn_Back})
        buttons->addWidget(b);
    lay->addLayout(buttons);
    // Values come from the central office on a branch.
    if (app::Installation.IsBranch)
        for (QPushButton* b : {Btn_New, Btn_Edit, Btn_Delete})
            b->setEnabled(false);

    connect(Btn_Select, &QPushButton::clicked, this, &TFKalaProperty::SelectClick);
    connect(Btn_New, &QPushButton::clicked, this, &TFKalaProperty::NewClick);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFKalaProperty::EditClick);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFKalaProperty::DeleteClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_EntryOk, &QPushButton::clicked, this, &TFKalaProperty::EntryOkClick);
    connect(Btn_EntryCancel, &QPushButton::clicked, this, &TFKalaProperty::EntryCancelClick);
    connect(cxGrid1, &tavrik::ui::GridView::rowActivated, this, &TFKalaProperty::SelectClick);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TFKalaProperty::SelectClick);
    connect(Ed_Search, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            return;
        FilterStr = Ed_Search->text().trimmed();
        applySearch();
    });
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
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
    QDialog::showEvent(e);
    if (m_showing)
        return;
    setWindowTitle(propertyCaption());
    ActionType = NoneAction;
    selectedNum = -1;
    auto* old = m_model;
    m_model = new tavrik::ui::PagedTableModel(m_conn, propertySource(KalaProperty_Type), this);
    m_model->setSort(1, Qt::AscendingOrder);
    cxGrid1->setGridModel(m_model);
    delete old;
    app::ApplyDefaultGridStyle(this);
    m_showing = true;
    FilterStr = Ed_Search->text().trimmed();
    applySearch();
    Ed_Search->setFocus();
    Ed_Search->setCursorPosition(Ed_Search->text().size());
}

void TFKalaProperty::applySearch()
{
    if (!m_model)
        return;
    if (FilterStr.isEmpty()) {
        if (!Ed_Search->text().isEmpty()) {
            const QSignalBlocker b(Ed_Search);
            Ed_Search->clear();
        }
        m_model->clearFilters();
    } else {
        m_model->setColumnFilter(kPropertyNameColumn, tavrik::ui::Match::Contains, FilterStr);
    }
    m_model->goFirst();
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
}

std::optional<qint64> TFKalaProperty::selectedId() const
{
    if (!m_model || m_model->rowCount() == 0)
        return std::nullopt;
    return cxGrid1->currentKey();
}

void TFKalaProperty::refreshList(std::optional<qint64> keep)
{
    m_model->refresh();
    if (keep && (m_model->rowOfKey(*keep) >= 0 || m_model->locateKey(*keep) >= 0) &&
        cxGrid1->setCurrentKey(*keep))
        return;
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
}

void TFKalaProperty::setButtonsEnabled(bool on)
{
    Btn_Select->setEnabled(on);
    Btn_Back->setEnabled(on);
    const bool writes = on && !app::Installation.IsBranch;
    for (QPushButton* b : {Btn_New, Btn_Edit, Btn_Delete})
        b->setEnabled(writes);
    cxGrid1->setEnabled(on);
}

void TFKalaProperty::SelectClick()
{
    if (Panel_Entry->isVisible())
        return;
    if (!selectedId()) {
        ShowInfoMessage(PropertyTexts::NothingPicked);
        return;
    }
    done(mrOk);
}

void TFKalaProperty::NewClick()
{
    if (Panel_Entry->isVisible() || app::Installation.IsBranch)
        return;
    Ed_Search->clear();
    ActionType = NewValue;
    Lbl_EntryCaption->setText(QStringLiteral("ايجاد ") + propertyCaption());
    Ed_Name->clear();
    Panel_Entry->show();
    setButtonsEnabled(false);
    Ed_Name->setFocus();
}

void TFKalaProperty::EditClick()
{
    if (Panel_Entry->isVisible() || app::Installation.IsBranch)
        return;
    const auto key = selectedId();
    if (!key)
        return;
    const int row = m_model->rowOfKey(*key);
    const QString name =
        row >= 0 ? m_model->rawValue(row, kPropertyNameColumn).toString() : QString();
    Ed_Search->clear();
    ActionType = EditValue;
    Lbl_EntryCaption->setText(QStringLiteral("اصلاح ") + propertyCaption());
    Ed_Name->setText(name.trimmed());
    selectedNum = *key;
    Panel_Entry->show();
    setButtonsEnabled(false);
    Ed_Name->setFocus();
}

void TFKalaProperty::hidePanel()
{
    Panel_Entry->hide();
    setButtonsEnabled(true);
    cxGrid1->setFocus();
}

void TFKalaProperty::EntryCancelClick()
{
    hidePanel();
}

void TFKalaProperty::EntryOkClick()
{
    if (Ed_Name->text().trimmed().isEmpty()) {
        ShowInfoMessage(PropertyTexts::NoName);
        Ed_Name->setFocus();
        return;
    }
    hidePanel();
    master::MasterResult r;
    try {
        if (ActionType == EditValue)
            r = master::ChangePropertyValue(m_conn, KalaProperty_Type, selectedNum,
                                            Ed_Name->text());
        else
            r = master::AddPropertyValue(m_conn, KalaProperty_Type, Ed_Name->text());
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(master::InsertErrorText + QStringLiteral("\r\n") + e.nativeCode() +
                        QStringLiteral("\r\n") + e.message());
        refreshList(std::nullopt);
        return;
    }
    qCInfo(lcGoodsMaster).noquote() << "property value" << int(KalaProperty_Type) << r.newCode;
    refreshList(ActionType == NewValue ? std::optional<qint64>(r.newCode.toLongLong())
                                       : std::optional<qint64>(selectedNum));
}

void TFKalaProperty::DeleteClick()
{
    if (Panel_Entry->isVisible() || app::Installation.IsBranch)
        return;
    refreshList(selectedId());
    const auto key = selectedId();
    if (!key)
        return;
    selectedNum = *key;
    if (ShowQuestionMessage(PropertyTexts::DeleteSure, mtWarning, mbYes | mbNo) != mrYes)
        return;
    const auto r =
        master::DeletePropertyValue(m_conn, KalaProperty_Type, selectedNum, objectName());
    ShowMessages(r);
    refreshList(std::nullopt);
    cxGrid1->setFocus();
}

bool TFKalaProperty::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (Panel_Entry->isVisible()) {
        if (watched == Ed_Name && enter) {
            EntryOkClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            EntryCancelClick();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (ctrl && k->key() == Qt::Key_S) {
        SelectClick();
        return true;
    }
    switch (k->key()) {
    case Qt::Key_F2:
    case Qt::Key_Insert:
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
    case Qt::Key_Delete:
        if (watched == Ed_Search) {
            Ed_Search->clear();
            FilterStr.clear();
            applySearch();
            return true;
        }
        DeleteClick();
        return true;
    default:
        break;
    }
    if (watched == Ed_Search) {
        if (enter || k->key() == Qt::Key_Down) {
            cxGrid1->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_F6) {
            applySearch();
            return true;
        }
    }
    if (watched == cxGrid1 && enter) {
        SelectClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::goods::ui
