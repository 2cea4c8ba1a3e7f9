/*
 * Shows one list of names from the Defined_Value table and lets the user add, rename, delete or
 * pick entries. showEvent loads the list when the window first shows, so Defined_Value_Type has to
 * be set before that. NewClick and EditClick open the entry box of the base window; EntryOkClick
 * writes the typed name, and DeleteClick removes the current row. Both read the list again after
 * writing, so that the grid shows what the table now holds.
 */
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
    // The zeros only name the two parameters; showEvent replaces them with the list's own Kind and
    // Typ before the query is handed to showNames.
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
    // Note has to stay the first column: notes() takes value 0 of each row, and EntryOkClick looks
    // for a new name in column 0.
    s.columns = {note, num};
    return s;
}

} // namespace

// Without a connection of its own the window works on that of FDM1, which must exist then.
TFDefined_Value::TFDefined_Value(QWidget* AOwner, db::Connection* connection)
    : tavrik::ui::NameListWindow(AOwner, connection ? *connection : FDM1->MSConnection1,
                                 {QStringLiteral("جستجوي نام :"), 32767, "Ed_Note", 70,
                                  QStringLiteral("انتخاب"), QStringLiteral("ايجاد"),
                                  QStringLiteral("اصلاح"), QStringLiteral("حذف"),
                                  QStringLiteral("بازگشت"), DT::NothingPicked})
{
    setObjectName(QStringLiteral("FDefined_Value"));
    resize(460, 420);
    Ed_Note = entryBox();
    ApplyDefaultGridStyle(this);
}

TFDefined_Value::~TFDefined_Value() = default;

void TFDefined_Value::showEvent(QShowEvent* e)
{
    NameListWindow::showEvent(e);
    // A window shown again keeps the model it has, so a later change of Defined_Value_Type does
    // not load another list.
    if (model())
        return;
    // The list is known once the window shows.
    m_list = DefinedValueList(Defined_Value_Type);
    setWindowTitle(m_list.title);
    tavrik::ui::GridSource s = listSource();
    s.params = {{QStringLiteral("Kind"), m_list.Kind}, {QStringLiteral("Typ"), m_list.Typ}};
    showNames(s);
    qCInfo(lcDefinedValue).noquote()
        << "list" << m_list.Kind << m_list.Typ << "rows" << model()->rowCount();
}

QString TFDefined_Value::GetSelectedNote() const
{
    return currentName();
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
    beginNew(m_list.addCaption);
}

void TFDefined_Value::EditClick()
{
    beginEdit(m_list.changeCaption);
}

void TFDefined_Value::EntryOkClick()
{
    const QString text = Ed_Note->text().trimmed();
    // A text of blanks counts as no name; the entry box then stays open for another try.
    if (text.isEmpty()) {
        ShowInfoMessage(DT::NoName);
        Ed_Note->setFocus();
        return;
    }
    closeEntry();
    try {
        if (ActionType == EditValue) {
            // The change is written only when one of the two look-ups still finds the edited key;
            // a row that has gone meanwhile is passed over.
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
    // The key of a new row is not known here, so the cursor finds it by its text.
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
    // Reading the list again before the question means the user is asked about a row that is still
    // there; an empty list gives no key and ends here.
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
