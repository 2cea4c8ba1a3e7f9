#include "app/ui/UDefined_Value.h"

#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::app {

Q_LOGGING_CATEGORY(lcDefinedValue, "tavrik.definedvalue", QtWarningMsg)

namespace DT = DefinedValueTexts;

namespace {

tavrik::ui::GridSource listSource()
{
    using tavrik::ui::ColumnKind;
    tavrik::ui::GridSource s;
    s.from = db::SqlFragment("Defined_Value");
    s.where = db::SqlFragment("Kind = :Kind AND Typ = :Typ");
    s.key = db::SqlFragment("ID");
    s.params = {{QStringLiteral("Kind"), 0}, {QStringLiteral("Typ"), 0}};
    tavrik::ui::GridColumn note;
    note.name = QStringLiteral("Note");
    note.title = QStringLiteral("نام");
    note.expr = db::SqlFragment("Note");
    note.searchable = true;
    note.width = 300;
    tavrik::ui::GridColumn num;
    num.name = QStringLiteral("Num");
    num.title = QStringLiteral("شماره");
    num.expr = db::SqlFragment("Num");
    num.kind = ColumnKind::Integer;
    num.notNull = true;
    num.width = 80;
    s.columns = {note, num};
    return s;
}

} // namespace

TFDefined_Value::TFDefined_Value(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FDefined_Value"));
    setLayoutDirection(Qt::RightToLeft);
    resize(460, 420);
    auto* lay = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("جستجوي نام :"), this));
    Ed_Search = new QLineEdit(this);
    Ed_Search->setObjectName(QStringLiteral("Ed_Search"));
    searchRow->addWidget(Ed_Search);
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
    Ed_Note = new QLineEdit(Panel_Entry);
    Ed_Note->setObjectName(QStringLiteral("Ed_Note"));
    Ed_Note->setMaxLength(70);
    entryRow->addWidget(Ed_Note);
    Btn_EntryOk = tavrik::ui::MakeButton(Panel_Entry, "Btn_EntryOk", QStringLiteral("تاييد"));
    Btn_EntryCancel =
        tavrik::ui::MakeButton(Panel_Entry, "Btn_EntryCancel", QStringLiteral("انصراف"));
    entryRow->addWidget(Btn_EntryOk);
    entryRow->addWidget(Btn_EntryCancel);
    panel->addLayout(entryRow);
    Panel_Entry->hide();
    lay->addWidget(Panel_Entry);

    auto* buttons = new QHBoxLayout;
    Btn_Select = tavrik::ui::MakeButton(this, "Btn_Select", QStringLiteral("انتخاب"));
    Btn_New = tavrik::ui::MakeButton(this, "Btn_New", QStringLiteral("ايجاد"));
    Btn_Edit = tavrik::ui::MakeButton(this, "Btn_Edit", QStringLiteral("اصلاح"));
    Btn_Delete = tavrik::ui::MakeButton(this, "Btn_Delete", QStringLiteral("حذف"));
    Btn_Back = tavrik::ui::MakeButton(this, "Btn_Back", QStringLiteral("بازگشت"));
    for (QPushButton* b : {Btn_Select, Btn_New, Btn_Edit, Btn_Delete, Btn_Back})
        buttons->addWidget(b);
    lay->addLayout(buttons);

    m_model = new tavrik::ui::PagedTableModel(m_conn, listSource(), this);
    m_model->setSort(1, Qt::AscendingOrder);
    cxGrid1->setGridModel(m_model);
    ApplyDefaultGridStyle(this);

    connect(Btn_Select, &QPushButton::clicked, this, &TFDefined_Value::SelectClick);
    connect(Btn_New, &QPushButton::clicked, this, &TFDefined_Value::NewClick);
    connect(Btn_Edit, &QPushButton::clicked, this, &TFDefined_Value::EditClick);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFDefined_Value::DeleteClick);
    connect(Btn_Back, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_EntryOk, &QPushButton::clicked, this, &TFDefined_Value::EntryOkClick);
    connect(Btn_EntryCancel, &QPushButton::clicked, this, &TFDefined_Value::EntryCancelClick);
    connect(cxGrid1, &tavrik::ui::GridView::addRequested, this, &TFDefined_Value::NewClick);
    connect(cxGrid1, &tavrik::ui::GridView::changeRequested, this, &TFDefined_Value::EditClick);
    connect(cxGrid1, &tavrik::ui::GridView::deleteRequested, this, &TFDefined_Value::DeleteClick);
    connect(cxGrid1, &tavrik::ui::GridView::rowActivated, this, &TFDefined_Value::SelectClick);
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this, &TFDefined_Value::SelectClick);
    connect(Ed_Search, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            return;
        FilterStr = Ed_Search->text().trimmed();
        ApplyNoteFilter();
    });

    // Every key of the window's boxes and grid comes here first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    installEventFilter(this);
}

TFDefined_Value::~TFDefined_Value() = default;

void TFDefined_Value::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_showing)
        return;
    ActionType = NoneAction;
    selectedNum = -1;
    m_list = DefinedValueList(Defined_Value_Type);
    setWindowTitle(m_list.title);
    tavrik::ui::GridSource s = listSource();
    s.params = {{QStringLiteral("Kind"), m_list.Kind}, {QStringLiteral("Typ"), m_list.Typ}};
    auto* old = m_model;
    m_model = new tavrik::ui::PagedTableModel(m_conn, s, this);
    m_model->setSort(1, Qt::AscendingOrder);
    cxGrid1->setGridModel(m_model);
    delete old;
    m_showing = true;
    FilterStr = Ed_Search->text().trimmed();
    ApplyNoteFilter();
    qCInfo(lcDefinedValue).noquote()
        << "list" << m_list.Kind << m_list.Typ << "rows" << m_model->rowCount();
    Ed_Search->setFocus();
    Ed_Search->setCursorPosition(Ed_Search->text().size());
}

void TFDefined_Value::ApplyNoteFilter()
{
    if (FilterStr.isEmpty()) {
        if (!Ed_Search->text().isEmpty()) {
            const QSignalBlocker b(Ed_Search);
            Ed_Search->clear();
        }
        m_model->clearFilters();
    } else {
        m_model->setColumnFilter(0, tavrik::ui::Match::Contains, FilterStr);
    }
    m_model->goFirst();
    if (m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
}

void TFDefined_Value::refreshList()
{
    const auto key = currentId();
    m_model->refresh();
    if (key && !cxGrid1->setCurrentKey(*key) && m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
    if (!key && m_model->rowCount() > 0)
        cxGrid1->setCurrentIndex(m_model->index(0, 0));
}

std::optional<qint64> TFDefined_Value::currentId() const
{
    if (m_model->rowCount() == 0)
        return std::nullopt;
    return cxGrid1->currentKey();
}

QString TFDefined_Value::GetSelectedNote() const
{
    const auto key = currentId();
    if (!key)
        return QString();
    const int row = m_model->rowOfKey(*key);
    return row < 0 ? QString() : m_model->rawValue(row, 0).toString();
}

QStringList TFDefined_Value::notes() const
{
    QStringList out;
    m_model->forEachRow([&out](const QList<QVariant>& v) {
        out.append(v.value(0).toString());
        return true;
    });
    return out;
}

void TFDefined_Value::SelectClick()
{
    if (Panel_Entry->isVisible())
        return;
    if (!currentId()) {
        ShowInfoMessage(DT::NothingPicked);
        return;
    }
    done(mrOk);
}

void TFDefined_Value::NewClick()
{
    if (Panel_Entry->isVisible())
        return;
    Ed_Search->clear();
    ActionType = NewValue;
    Lbl_EntryCaption->setText(m_list.addCaption);
    Ed_Note->clear();
    Panel_Entry->show();
    cxGrid1->setEnabled(false);
    Ed_Note->setFocus();
}

void TFDefined_Value::EditClick()
{
    if (Panel_Entry->isVisible())
        return;
    Ed_Search->clear();
    ActionType = EditValue;
    const auto key = currentId();
    if (!key)
        return;
    Lbl_EntryCaption->setText(m_list.changeCaption);
    Ed_Note->setText(GetSelectedNote().trimmed());
    selectedNum = *key;
    Panel_Entry->show();
    cxGrid1->setEnabled(false);
    Ed_Note->setFocus();
}

void TFDefined_Value::hidePanel()
{
    Panel_Entry->hide();
    cxGrid1->setEnabled(true);
    cxGrid1->setFocus();
}

void TFDefined_Value::EntryCancelClick()
{
    hidePanel();
}

void TFDefined_Value::EntryOkClick()
{
    const QString text = Ed_Note->text().trimmed();
    if (text.isEmpty()) {
        ShowInfoMessage(DT::NoName);
        Ed_Note->setFocus();
        return;
    }
    hidePanel();
    try {
        if (ActionType == EditValue) {
            if (m_model->rowOfKey(selectedNum) >= 0 || m_model->locateKey(selectedNum) >= 0)
                ChangeDefinedValue(m_conn, selectedNum, text);
        } else if (ActionType == NewValue) {
            AddDefinedValue(m_conn, m_list.Kind, m_list.Typ, text);
        }
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        if (e.isDuplicate(QStringLiteral("IX_Defined_Value")) ||
            e.message().contains(QStringLiteral("IX_Defined_Value"), Qt::CaseInsensitive))
            ShowInfoMessage(DT::Duplicate);
        else
            ShowInfoMessage(DT::InsertError + QStringLiteral("\r\n") + e.nativeCode() +
                            QStringLiteral("\r\n") + e.message());
        return;
    }
    refreshList();
    if (ActionType == NewValue)
        m_model->locate(0, text, tavrik::ui::Match::Equals);
    // The alerts and formats module's copy of the lists follows.
    if (FDM2 && FDM2->MsDefinedValue.active())
        FDM2->MsDefinedValue.refresh();
}

void TFDefined_Value::DeleteClick()
{
    if (Panel_Entry->isVisible())
        return;
    refreshList();
    const auto key = currentId();
    if (!key)
        return;
    if (ShowQuestionMessage(DT::DeleteSure, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    DeleteDefinedValue(m_conn, *key);
    refreshList();
    cxGrid1->setFocus();
}

bool TFDefined_Value::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (ctrl && k->key() == Qt::Key_S) {
            SelectClick();
            return true;
        }
        if (!ctrl && (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F3 || k->key() == Qt::Key_F4)) {
            if (k->key() == Qt::Key_F2)
                NewClick();
            else if (k->key() == Qt::Key_F3)
                DeleteClick();
            else
                EditClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            if (Panel_Entry->isVisible())
                EntryCancelClick();
            else
                done(mrCancel);
            return true;
        }
        if (watched == Ed_Note && enter) {
            EntryOkClick();
            return true;
        }
        if (watched == Ed_Search) {
            if (enter || k->key() == Qt::Key_Down) {
                cxGrid1->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_F6) {
                ApplyNoteFilter();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                Ed_Search->clear();
                FilterStr.clear();
                ApplyNoteFilter();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::app
