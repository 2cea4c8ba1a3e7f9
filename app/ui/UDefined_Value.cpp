#include "app/ui/UDefined_Value.h"

#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/CaughtError.h"
#include "platform/ui/widgets/GridView.h"

#include <QLineEdit>
#include <QLoggingCategory>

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
    : tavrik::ui::ListWindow(AOwner, connection ? *connection : FDM1->MSConnection1)
{
    setObjectName(QStringLiteral("FDefined_Value"));
    resize(460, 420);
    Ed_Search = makeSearchBox(QStringLiteral("جستجوي نام :"), "Ed_Search", 32767, 0);
    cxGrid1 = makeGrid("cxGrid1");
    const EntryPanel entry = makeEntryPanel(QStringLiteral("نام :"), "Ed_Note", 70);
    Panel_Entry = entry.panel;
    Lbl_EntryCaption = entry.caption;
    Ed_Note = entry.box;
    Btn_EntryOk = entry.ok;
    Btn_EntryCancel = entry.cancel;
    const Buttons bar = makeBar({{"Btn_Select", QStringLiteral("انتخاب")},
                                 {"Btn_New", QStringLiteral("ايجاد")},
                                 {"Btn_Edit", QStringLiteral("اصلاح")},
                                 {"Btn_Delete", QStringLiteral("حذف")},
                                 {"Btn_Back", QStringLiteral("بازگشت")}});
    Btn_Select = bar.select;
    Btn_New = bar.create;
    Btn_Edit = bar.edit;
    Btn_Delete = bar.remove;
    Btn_Back = bar.back;
    setNothingPickedText(DT::NothingPicked);
    ApplyDefaultGridStyle(this);
}

TFDefined_Value::~TFDefined_Value() = default;

void TFDefined_Value::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    if (model())
        return;
    // The list is known once the window shows.
    ActionType = NoneAction;
    selectedNum = -1;
    m_list = DefinedValueList(Defined_Value_Type);
    setWindowTitle(m_list.title);
    tavrik::ui::GridSource s = listSource();
    s.params = {{QStringLiteral("Kind"), m_list.Kind}, {QStringLiteral("Typ"), m_list.Typ}};
    setSource(s, 1);
    applySearch();
    qCInfo(lcDefinedValue).noquote()
        << "list" << m_list.Kind << m_list.Typ << "rows" << model()->rowCount();
    Ed_Search->setFocus();
    Ed_Search->setCursorPosition(Ed_Search->text().size());
}

QString TFDefined_Value::GetSelectedNote() const
{
    const auto key = currentKey();
    if (!key)
        return QString();
    const int row = model()->rowOfKey(*key);
    return row < 0 ? QString() : model()->rawValue(row, 0).toString();
}

QStringList TFDefined_Value::notes() const
{
    QStringList out;
    if (!model())
        return out;
    model()->forEachRow([&out](const QList<QVariant>& v) {
        out.append(v.value(0).toString());
        return true;
    });
    return out;
}

void TFDefined_Value::NewClick()
{
    if (entryOpen())
        return;
    ActionType = NewValue;
    openEntry(m_list.addCaption, QString());
}

void TFDefined_Value::EditClick()
{
    if (entryOpen())
        return;
    // The row and its text are taken before the search is emptied, which moves the cursor.
    const auto key = currentKey();
    if (!key)
        return;
    const QString note = GetSelectedNote().trimmed();
    ActionType = EditValue;
    selectedNum = *key;
    openEntry(m_list.changeCaption, note);
}

void TFDefined_Value::EntryOkClick()
{
    const QString text = Ed_Note->text().trimmed();
    if (text.isEmpty()) {
        ShowInfoMessage(DT::NoName);
        Ed_Note->setFocus();
        return;
    }
    closeEntry();
    try {
        if (ActionType == EditValue) {
            if (model()->rowOfKey(selectedNum) >= 0 || model()->locateKey(selectedNum) >= 0)
                ChangeDefinedValue(m_conn, selectedNum, text);
        } else if (ActionType == NewValue) {
            AddDefinedValue(m_conn, m_list.Kind, m_list.Typ, text);
        }
    } catch (const db::DbError& e) {
        tavrik::ui::ReportCaughtError(objectName(), e, DT::InsertError,
                                      {{QStringLiteral("IX_Defined_Value"), DT::Duplicate}});
        return;
    }
    refreshKeeping(currentKey());
    if (ActionType == NewValue)
        model()->locate(0, text, tavrik::ui::Match::Equals);
    // The alerts and formats module's copy of the lists follows.
    if (FDM2 && FDM2->MsDefinedValue.active())
        FDM2->MsDefinedValue.refresh();
}

void TFDefined_Value::DeleteClick()
{
    if (entryOpen())
        return;
    refreshKeeping(currentKey());
    const auto key = currentKey();
    if (!key)
        return;
    if (ShowQuestionMessage(DT::DeleteSure, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    DeleteDefinedValue(m_conn, *key);
    refreshKeeping(currentKey());
    cxGrid1->setFocus();
}

} // namespace tavrik::app
