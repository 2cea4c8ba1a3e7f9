/*
 * Runs the database side of a document editor and turns the server's integer answers into what the
 * window does next. The SQL, procedure names and answer tables come from a DocumentKind as data.
 * An edit goes through copy, then save with the id that copy answered, or dropCopy when it is
 * given up; each returned number is read through the AnswerTable of that same step. Changes
 * written straight into a stored document pass DocumentRefusal here, while copy, save and cancel
 * leave that check to the caller.
 */
#include "documents/DocumentStore.h"

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::documents {

namespace DocumentTexts {
const QString NoRight = QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً "
                                       "براي بررسي اختيارات خود با مدير برنامه تماس بگيريد");
const QString YearClosed =
    QStringLiteral("کاربر محترم ، براي سال مالي جاري سند اختتاميه صادر شده است\r\nشما قادر به "
                   "اصلاح اطلاعات در اين سال مالي نمي باشيد");
const QString DatabaseError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
const QString NotNumeric = QStringLiteral("در ورود داده دقت نمایید");
const QString ReturnAsk = QStringLiteral("اصلاحات شما ذخيره نشده است. آيا مايل به ذخيره اطلاعات "
                                         "اصلاح شده هستيد ؟");
const QString ReportMissing = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد\r\n");
const QString NoLines = QStringLiteral("هيچ مقداري براي صدور وجود ندارد\r در صورت تمايل به حذف "
                                       "تمام اقلام فاکتور لطفا\" از کليد ابطال استفاده نماييد");
} // namespace DocumentTexts

DocumentAnswer DocumentAnswer::closes() const
{
    // The change goes into a copy, so one shared answer can serve several table rows and the calls
    // can be chained.
    DocumentAnswer a = *this;
    a.closeWindow = true;
    return a;
}

DocumentAnswer DocumentAnswer::toLines() const
{
    DocumentAnswer a = *this;
    a.focusLines = true;
    return a;
}

DocumentAnswer DocumentAnswer::toReturn() const
{
    DocumentAnswer a = *this;
    a.focusReturn = true;
    return a;
}

DocumentAnswer DocumentAnswer::shortage(const char* kind, const QString& function) const
{
    DocumentAnswer a = toLines();
    a.shortageKind = QString::fromLatin1(kind);
    a.shortageFunction = function;
    return a;
}

DocumentAnswer Refused(const QString& message)
{
    DocumentAnswer a;
    a.message = message;
    return a;
}

DocumentAnswer Accepted(const QString& message)
{
    DocumentAnswer a = Refused(message);
    a.success = true;
    return a;
}

DocumentAnswer AnswerOf(const AnswerTable& t, int rv)
{
    // Success is tested before the refusals, so a refusal row for a code that counts as success is
    // never reached. With Positive, 57 is accepted and 0 is not; with One, 57 is looked up among
    // the refusals.
    const bool ok = t.success == AnswerTable::Success::Positive ? rv > 0 : rv == 1;
    if (ok) {
        DocumentAnswer a = t.accepted;
        a.success = true;
        if (t.acceptedShowsCode)
            a.message += QString::number(rv);
        return a;
    }
    // The first row with the code wins and is returned as it stands, without the number. An
    // unlisted -9 falls through to `otherwise`, followed by "\r-9" when otherwiseShowsCode is set.
    for (const auto& [code, answer] : t.refusals)
        if (code == rv)
            return answer;
    DocumentAnswer a;
    a.message = t.otherwise;
    if (t.otherwiseShowsCode)
        a.message += QStringLiteral("\r") + QString::number(rv);
    return a;
}

QString DocumentRefusal(bool yearEditable, bool hasRight)
{
    if (!yearEditable)
        return DocumentTexts::YearClosed;
    if (!hasRight)
        return DocumentTexts::NoRight;
    return {};
}

QString DocumentRefusal(const DocumentKind& k, const app::TAccess& a, app::TypeAmaliat right,
                        bool yearEditable)
{
    return DocumentRefusal(yearEditable, k.rights(a).contains(right));
}

QList<int> DocumentStore::numbers() const
{
    db::Query q(m_c, m_k.numbersSql);
    q.bind(QStringLiteral("K"), m_k.numbersKind).exec();
    QList<int> out;
    while (q.next())
        out << q.at(0).toInt();
    return out;
}

// Hands back the procedure's raw return value, which means nothing until it is read through the
// kind's answer table. An empty copyParam leaves copyId out of the call, which is why copy and
// cancel can pass 0.
int DocumentStore::run(const DocumentProcedure& p, qint64 copyId, int number,
                       const DocumentParams& values) const
{
    db::StoredProc sp(m_c, p.name);
    if (!p.copyParam.isEmpty())
        sp.param(p.copyParam) = qlonglong(copyId);
    sp.param(p.numberParam) = number;
    for (const auto& [name, v] : p.fixed)
        sp.param(name) = v;
    for (const auto& [name, v] : values)
        sp.param(name) = v;
    sp.execProc();
    return sp.returnValue();
}

int DocumentStore::copy(int number) const
{
    return run(m_k.copy, 0, number, {});
}

int DocumentStore::save(qint64 copyId, int number, const DocumentParams& values) const
{
    return run(m_k.save, copyId, number, values);
}

int DocumentStore::cancel(int number, const DocumentParams& values) const
{
    return run(m_k.cancel, 0, number, values);
}

void DocumentStore::dropCopy(qint64 copyId) const
{
    // An id of 0 stands for no copy. Negative refusal codes are not filtered here, so pass an id
    // that copy answered as a success.
    if (m_k.dropCopySql.isEmpty() || copyId == 0)
        return;
    db::Query(m_c, m_k.dropCopySql).bind(QStringLiteral("T"), qlonglong(copyId)).exec();
}

QString DocumentStore::changeStored(const app::TAccess& a, bool yearEditable, const QString& sql,
                                    const DocumentParams& binds) const
{
    if (QString r = DocumentRefusal(m_k, a, app::FA_Edit, yearEditable); !r.isEmpty())
        return r;
    db::Query q(m_c, sql);
    for (const auto& [name, v] : binds)
        q.bind(name, v);
    // An empty result says that the statement ran, not that it changed a row: an UPDATE for an
    // unknown number ends the same way.
    q.exec();
    return {};
}

QString DocumentStore::writeNote(const app::TAccess& a, bool yearEditable, int number,
                                 const QString& note) const
{
    // Cut before the test for an empty note, so that the test sees what will be stored. With
    // noteLength 250, a note of 300 characters keeps its first 250.
    const QString n = note.left(m_k.noteLength);
    return changeStored(
        a, yearEditable, m_k.noteSql,
        {{QStringLiteral("N"), m_k.emptyNoteIsNull ? db::textOrNull(n) : db::Value(n)},
         {QStringLiteral("U"), number},
         {QStringLiteral("K"), m_k.numbersKind}});
}

} // namespace tavrik::documents
