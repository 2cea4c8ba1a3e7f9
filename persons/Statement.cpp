/*
 * Builds a person's statement from the year's database and prepares what is derived from its rows.
 * BuildStatement turns the options into arguments, reads the opening totals and the rows, runs the
 * balance down the rows in their order, and then asks a stored procedure for the totals. The
 * remaining functions work on finished rows: saving their marks, writing SMS text and picking
 * amounts for averaging. Balances are kept signed as debit minus credit while they are computed,
 * and lose their sign only when stored for display.
 */
#include "persons/Statement.h"

#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "persons/sms/SmsMessaging.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

namespace tavrik::persons {

using db::Query;
using db::StoredProc;

// The texts do not follow the enum's numbers: Vvk_NotVerified is 2 but passes "0", while Vvk_NOP
// is 0 and passes "2". Casting the enum to text would therefore select the wrong rows.
QString VerifyKindArgument(TViewVerifyKind k)
{
    switch (k) {
    case Vvk_Verified:
        return QStringLiteral("1");
    case Vvk_NotVerified:
        return QStringLiteral("0");
    default:
        return QStringLiteral("2");
    }
}

QString RepKindArgument(int repKind)
{
    return repKind == 1 ? QStringLiteral("All") : QStringLiteral("Acc");
}

QString SideOfBalance(Currency b)
{
    if (b > Currency())
        return StatementTexts::Debtor;
    if (b < Currency())
        return StatementTexts::Creditor;
    return QStringLiteral("-");
}

// Unlike SideOfBalance, equal sides give an empty label here and not "-".
QString OpeningSideLabel(Currency debit, Currency credit)
{
    if (debit > credit)
        return StatementTexts::Debtor;
    if (credit > debit)
        return StatementTexts::Creditor;
    return {};
}

namespace {
Currency absolute(Currency c)
{
    return c < Currency() ? -c : c;
}
} // namespace

Currency Statement::openMandeh() const
{
    return absolute(openBedeh - openBestan);
}

// The sign is dropped, so the side has to be taken from totBedeh and totBestan themselves, as
// totalsRed does.
Currency Statement::totMandeh() const
{
    return absolute(totBestan - totBedeh);
}

// Typed texts are trimmed here, so callers may pass the boxes' contents as they are. An amount
// text that does not parse leaves SearchPrice at its default, just as 0 does.
database::BillArgs BillArgsOf(const StatementOptions& o)
{
    database::BillArgs a;
    a.GCode = o.guyCode;
    a.AzDate = SolarTextToDateTime(o.azText.trimmed());
    a.TaDate = SolarTextToDateTime(o.taText.trimmed());
    a.SKind = o.sKind;
    a.SearchText = o.searchText.trimmed();
    // The amount box's 0 passes the function's default, and so does an empty box (which the
    // function reads as 0): neither filters by amount.
    if (const auto amount = ParseCurrencyText(o.searchAmountText.trimmed());
        amount && !amount->isZero())
        a.SearchPrice = *amount;
    a.FieldKind = o.fieldKind;
    a.BillwithAghsat = o.withInstalments;
    a.VerifyKind = VerifyKindArgument(o.verify);
    a.RepKind = RepKindArgument(o.repKind);
    return a;
}

// The signed balance b is carried from row to row, since Mandeh has lost its side. From an opening
// debit of 100, a credit of 150 makes b -50, shown as 50 with the creditor's side; a debit of 50
// then brings it to 0 with "-". The result depends on the order of the rows, so sorting them
// differently means calling this again.
void ApplyRunningBalance(Currency openBedeh, Currency openBestan, QVector<StatementRow>& rows)
{
    Currency b = openBedeh - openBestan;
    for (StatementRow& r : rows) {
        b += r.Bedeh - r.Bestan;
        r.Mandeh = absolute(b);
        r.Tashkis = SideOfBalance(b);
    }
}

Statement BuildStatement(db::Connection& year, const StatementOptions& o,
                         const std::function<void(const std::exception&)>& logError,
                         QVector<StatementRow> storage)
{
    const database::BillArgs a = BillArgsOf(o);
    Statement s;
    // GuysBedeh and GuysBestan in one read of the articles before the range.
    const database::DebitCredit before =
        database::GuyTotalsBefore(year, a.GCode, a.RepKind, a.AzDate);
    s.openBedeh = before.bedeh;
    s.openBestan = before.bestan;
    s.openSide = OpeningSideLabel(s.openBedeh, s.openBestan);
    // Read straight into the statement's own rows.
    storage.clear(); // a list of its own keeps its memory
    // The buffer is moved in before the reader is made, because the reader fills s.rows directly.
    s.rows = std::move(storage);
    database::BillRowsInto<StatementRow> into(s.rows);
    database::ReadBillRows(year, a, into);
    qint64 rid = 0;
    // The rows come by date: a day's solar text is made once and shared by its rows.
    QDate day;
    QString dayText;
    for (StatementRow& row : s.rows) {
        row.RID = ++rid;
        // The isNull test makes the first row convert its date even when that date equals the
        // default-constructed day.
        if (row.S_Date != day || dayText.isNull()) {
            day = row.S_Date;
            dayText = DateTimeToSolarText(day);
        }
        row.ShDate = dayText;
    }
    ApplyRunningBalance(s.openBedeh, s.openBestan, s.rows);
    // The rows are complete by now, so a DbError here costs only the totals and the statement is
    // still returned. Other exceptions pass through to the caller.
    try {
        // The procedure gets the person, the end date and the report kind, but not the search
        // text, the amount or the mark filter. Its totals therefore need not agree with the last
        // row's balance when the rows are filtered.
        StoredProc sp(year, QStringLiteral("CalcGuyMandeForBillGuy"));
        sp.param(QStringLiteral("GCode")) = a.GCode;
        sp.param(QStringLiteral("RepKind")) = a.RepKind;
        if (a.TaDate.isValid())
            sp.param(QStringLiteral("TaDAte")) = a.TaDate;
        sp.param(QStringLiteral("WithCloseVoucher")) = 0;
        sp.param(QStringLiteral("BillWithAghsat")) = a.BillwithAghsat ? 1 : 0;
        sp.param(QStringLiteral("S_Bedeh")).setOutput();
        sp.param(QStringLiteral("S_Bestan")).setOutput();
        sp.execProc();
        s.totBedeh = sp.param(QStringLiteral("S_Bedeh")).asCurrency();
        s.totBestan = sp.param(QStringLiteral("S_Bestan")).asCurrency();
        // Set last, so it is true only after both totals were read.
        s.totalsRead = true;
    } catch (const db::DbError& e) {
        if (logError)
            logError(e);
    }
    return s;
}

QList<FiscalYear> LoadFiscalYears(db::Connection& master, int coId)
{
    QList<FiscalYear> years;
    Query q(master, QStringLiteral("SELECT Year_Id, Year_Name, Year_BeginDate, Year_LastDate, "
                                   "Year_DbNAme FROM Years WHERE Co_Id = :C ORDER BY "
                                   "Year_BeginDate DESC, Year_Id DESC"));
    // Years that begin on the same date are ordered by the higher id first, which keeps the list
    // stable.
    q.bind(QStringLiteral("C"), coId).exec();
    while (q.next()) {
        FiscalYear y;
        y.id = q.at(0).toInt();
        y.name = q.at(1).toString();
        y.begin = q.at(2).toDateTime().date();
        y.last = q.at(3).toDateTime().date();
        y.dbName = q.at(4).toString();
        years << y;
    }
    return years;
}

// One statement is bound again for each row, and the commit is reached only when all updates have
// run. The count sums the affected records: a row whose SRecID matches nothing adds 0, and two
// rows with the same SRecID count twice. The rows passed in keep their own marks even when
// forceKind overrides them.
int SaveVerifyStatus(db::Connection& year, const QVector<StatementRow>& rows, bool forceDone,
                     bool forceKind)
{
    if (rows.isEmpty())
        return 0;
    db::Transaction t(year);
    Query u(year, QStringLiteral("UPDATE Sanad SET RecVerify = :V WHERE ID = :I"));
    int n = 0;
    for (const StatementRow& r : rows) {
        u.bind(QStringLiteral("V"), (forceDone ? forceKind : r.RecVerify) ? 1 : 0)
            .bind(QStringLiteral("I"), qlonglong(r.SRecID))
            .exec();
        n += int(u.rowsAffected());
    }
    t.commit();
    return n;
}

QString SmsMovementLine(int i, const StatementRow& row)
{
    const bool debit = row.Bestan < row.Bedeh;
    return QString::number(i) + QStringLiteral("- (") +
           sms::SmsAmount(debit ? row.Bedeh : row.Bestan) +
           (debit ? QStringLiteral("+ ") : QStringLiteral("- ")) + row.ShDate + u')' + QChar(13);
}

QString SmsMovementLines(const QVector<StatementRow>& rows, int current)
{
    QString text;
    int at = std::clamp(current, 0, int(rows.size()) - 1);
    for (int i = 1; i <= 3 && !rows.isEmpty(); ++i) {
        text += SmsMovementLine(i, rows[at]);
        at = std::max(0, at - 1);
    }
    return text;
}

QString FillBillSmsTemplate(const QString& tpl, const QString& name, const QString& dateText,
                            const QString& lines, const QString& balanceText,
                            const QString& diagnosis, const QString& coName, const QString& coTel)
{
    // The keys are the names ExpandSmsTemplate receives for the template's fields. Note, CoName
    // and CoTel carry a leading carriage return, so each value starts on a new line, and the
    // return stays even when the value is empty.
    sms::TemplateValues v;
    v.insert(QStringLiteral("GName"), name);
    v.insert(QStringLiteral("Tarikh"), dateText);
    v.insert(QStringLiteral("Note"), QChar(13) + lines);
    v.insert(QStringLiteral("Mandeh"), balanceText);
    v.insert(QStringLiteral("Tash"), diagnosis);
    v.insert(QStringLiteral("CoName"), QChar(13) + coName);
    v.insert(QStringLiteral("CoTel"), QChar(13) + coTel);
    return sms::ExpandSmsTemplate(tpl, v);
}

// Indexes outside the rows are skipped, so a selection older than the rows cannot read past them.
// An index selected twice yields two items, and a side other than 0 takes the credits.
QList<AveragingItem> AveragingItems(const QVector<StatementRow>& rows, const QList<int>& selected,
                                    int side)
{
    QList<AveragingItem> items;
    for (int i : selected) {
        if (i < 0 || i >= rows.size())
            continue;
        const Currency amount = side == 0 ? rows[i].Bedeh : rows[i].Bestan;
        if (!amount.isZero())
            items << AveragingItem{rows[i].ShDate, amount};
    }
    return items;
}

} // namespace tavrik::persons
