// The lookup lists' insert, the voucher numbers missing from the sequence and the issued
// invoices of a party.
#include "database/procedures/shared_lists.h"

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::database {

using db::Query;

// Returns unused voucher numbers from 1 up, in rising order and at most `limit` of them, from
// HeadS2 or HeadS. With 1, 2, 5, 6 and 9 in use the query gives the pairs (2, 5), (6, 9) and (9,
// null), and the result is 3, 4, 7, 8. The second half of the UNION covers a gap at the start:
// with 3 as the lowest number it adds (0, 3), giving 1 and 2. It asks that 0 be unused, because a
// voucher 0 already yields that pair in the first half.
QList<int> FindMissSanad(db::Connection& c, bool secondSet, int limit)
{
    QList<int> missing;
    // The loop tests the limit after it appends, so a limit of 0 would let one number through
    // without this check.
    if (limit <= 0)
        return missing;
    // Each gap is found by the number in use before it and the next one after it, so the work
    // follows the vouchers, not the size of the gaps.
    Query q(c, QStringLiteral(
                   "SELECT h.M_Num AS Before_Gap, (SELECT MIN(n.M_Num) FROM &T n WHERE n.M_Num > "
                   "h.M_Num) AS After_Gap FROM &T h WHERE h.M_Num >= 0 AND NOT EXISTS (SELECT 1 "
                   "FROM &T x WHERE x.M_Num = h.M_Num + 1) UNION ALL SELECT 0, (SELECT "
                   "MIN(m.M_Num) FROM &T m WHERE m.M_Num > 0) WHERE NOT EXISTS (SELECT 1 FROM &T "
                   "y WHERE y.M_Num = 1) AND NOT EXISTS (SELECT 1 FROM &T z WHERE z.M_Num = 0) "
                   "ORDER BY 1"));
    // A table name can't be a bound value, so it replaces &T as an identifier. Both names are
    // fixed here and nothing from the caller enters the SQL text.
    q.macro(QStringLiteral("T"), secondSet ? db::SqlFragment::identifier(QStringLiteral("HeadS2"))
                                           : db::SqlFragment::identifier(QStringLiteral("HeadS")));
    q.exec();
    while (q.next()) {
        // An empty table also ends here: the second half of the UNION then gives 0 with a null
        // After_Gap, and the list stays empty.
        if (q[u"After_Gap"].isNull())
            continue; // the highest number: nothing is missing after it
        // Both ends are 64-bit, so adding 1 to the largest int doesn't overflow. For the pair (6,
        // 9) this gives 7, and the loop stops before 9.
        const qint64 from = q[u"Before_Gap"].toInt64() + 1;
        const qint64 to = q[u"After_Gap"].toInt64();
        for (qint64 n = std::max<qint64>(from, 1); n < to; ++n) {
            missing.append(int(n));
            // The rows come sorted by Before_Gap, so stopping early keeps the lowest missing
            // numbers.
            if (missing.size() >= limit)
                return missing;
        }
    }
    return missing;
}

namespace {

// One invoice book: its header table and columns, and its line table with what the lines add
// up to. Every name is the program's own; only the filters' values come from outside, bound.
struct InvoiceBook
{
    // A reference, so the text must outlive the book. The books below are static and refer to the
    // RepFactorKindText constants.
    const QString& kind;
    const char* header;
    const char* number;
    const char* date;
    const char* party;
    const char* lines;
    const char* lineNumber;
    // Set either this or headerSums: bookSelect looks at linePrice first and reads headerSums when
    // it is null.
    const char* linePrice;  // the lines' gross amount, or null when the header keeps the sums
    const char* headerSums; // "SumPrice, SumTakhfif, Ezafat, Kosorat" of the header, when kept
    const char* link;       // the header's link column to LinkNumber, or null
};

// Builds the SELECT for one book without a WHERE, which the caller appends. All books give the
// same column names, so one reading loop serves them all. The header must keep the alias h, as the
// filters and the subqueries refer to it.
QString bookSelect(const InvoiceBook& b)
{
    const QString h = QString::fromLatin1(b.header);
    // The shared tail of the subqueries over the lines, for example "FROM D_FO d WHERE d.NuFO =
    // h.NuFO". It ties the sums to the header row at hand.
    const QString lines = QStringLiteral("FROM %1 d WHERE d.%2 = h.%3")
                              .arg(QString::fromLatin1(b.lines), QString::fromLatin1(b.lineNumber),
                                   QString::fromLatin1(b.number));
    QString sums;
    // COALESCE turns the sum of an invoice without lines into 0. Books summed from their lines
    // report 0 for Ezafat and Kosorat.
    if (b.linePrice)
        sums = QStringLiteral("(SELECT COALESCE(SUM(d.%1), 0) %2) AS SumPrice, (SELECT "
                              "COALESCE(SUM(d.Sum_Takhfif), 0) %2) AS SumTakhfif, 0 AS Ezafat, 0 "
                              "AS Kosorat")
                   .arg(QString::fromLatin1(b.linePrice), lines);
    else
        sums = QString::fromLatin1(b.headerSums);
    const QString party = QStringLiteral("h.") + QString::fromLatin1(b.party);
    // Sum_Tax comes from the lines in every book, even where the header keeps the other sums. An
    // account may be linked to several persons, so the name is limited to the link with the lowest
    // RowId; a subquery used as a value has to give one row.
    return QStringLiteral(
               "SELECT h.%1 AS NuFactor, h.%2 AS F_Date, %3 AS AccCode, %4, (SELECT "
               "COALESCE(SUM(d.Tax + d.Duty), 0) %5) AS Sum_Tax, %6 AS NuGhabz, (SELECT "
               "g.G_Name FROM Guys_Acc ga JOIN Guys g ON g.Guy_Code = ga.G_Code WHERE ga.Acc_Code "
               "= %3 ORDER BY ga.RowId LIMIT 1) AS Guy_Name, (SELECT a.Acc_Name FROM "
               "Accounting_Code a WHERE a.Acc_Code = %3) AS Acc_Name FROM %7 h")
        .arg(QString::fromLatin1(b.number), QString::fromLatin1(b.date), party, sums, lines,
             b.link ? QStringLiteral("(SELECT l.NuMoney FROM LinkNumber l WHERE l.LinkId = h.%1)")
                          .arg(QString::fromLatin1(b.link))
                    : QStringLiteral("NULL"),
             h);
}

} // namespace

// Invalid dates and an empty account mean no filter. An F_Kind other than the two tested below
// leaves `books` empty, and so the result.
QList<RepFactorRow> usp_RepFactor(db::Connection& c, int F_Kind, const QDate& AzDate,
                                  const QDate& TaDate, const QString& AccCode_Taraf)
{
    static const InvoiceBook wholesale{RepFactorKindText::Wholesale,
                                       "H_FO",
                                       "NuFO",
                                       "FO_Date",
                                       "Debit_AccCode",
                                       "D_FO",
                                       "NuFO",
                                       "Sum_FO",
                                       nullptr,
                                       "IdLinkNumber"};
    // The aliases in headerSums must equal those bookSelect writes for the other books, since the
    // rows are read by column name. Without a link column NuGhabz is selected as NULL.
    static const InvoiceBook retail{RepFactorKindText::Retail,
                                    "H_Retail",
                                    "R_Nu",
                                    "R_Date",
                                    "Debit_AccCode",
                                    "D_Retail",
                                    "R_Nu",
                                    nullptr,
                                    "h.SumPrice AS SumPrice, h.SumTakhfif AS SumTakhfif, h.Tot_Af "
                                    "AS Ezafat, h.Tot_Ka AS Kosorat",
                                    nullptr};
    static const InvoiceBook salesReturn{RepFactorKindText::SalesReturn,
                                         "H_BFO",
                                         "NuBFO",
                                         "BFO_Date",
                                         "Credit_AccCode",
                                         "D_BFO",
                                         "NuBFO",
                                         "Sum_BFO",
                                         nullptr,
                                         "IdLinkNumber"};
    QList<const InvoiceBook*> books;
    if (F_Kind == RF_Sale)
        books = {&wholesale, &retail};
    else if (F_Kind == RF_SalesReturn)
        books = {&salesReturn};

    struct Dated
    {
        QDateTime date;
        RepFactorRow row;
    };
    std::vector<Dated> found;
    for (const InvoiceBook* b : books) {
        QString sql = bookSelect(*b);
        QStringList where;
        const QString date = QStringLiteral("h.") + QString::fromLatin1(b->date);
        // The conditions for adding a clause are repeated at the binds further down. Change them
        // together, or a placeholder is left without a value or a value without its placeholder.
        if (AzDate.isValid())
            where << date + QStringLiteral(" >= :Az");
        if (TaDate.isValid())
            where << date + QStringLiteral(" < :Ta");
        if (!AccCode_Taraf.isEmpty())
            where << QStringLiteral("h.") + QString::fromLatin1(b->party) +
                         QStringLiteral(" = :Acc");
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        Query q(c, sql);
        if (AzDate.isValid())
            q.bind(QStringLiteral("Az"), AzDate.startOfDay());
        // The last day counts in full: for the 10th the bound is the start of the 11th and the
        // comparison is "<", so an invoice of the 10th at 23:59 is included.
        if (TaDate.isValid())
            q.bind(QStringLiteral("Ta"), TaDate.addDays(1).startOfDay());
        if (!AccCode_Taraf.isEmpty())
            q.bind(QStringLiteral("Acc"), AccCode_Taraf);
        q.exec();
        while (q.next()) {
            Dated d;
            d.date = q[u"F_Date"].toDateTime();
            RepFactorRow& r = d.row;
            r.kind = b->kind;
            r.NuFactor = q[u"NuFactor"].toInt64();
            r.AccCode = q[u"AccCode"].toString();
            const QString guy = q[u"Guy_Name"].toString();
            // The person's name comes first and the account's name stands in when there is none;
            // either is cut to 60 characters.
            r.TarafFactor = (guy.isEmpty() ? q[u"Acc_Name"].toString() : guy).left(60);
            r.NuGhabz = q[u"NuGhabz"].toInt64();
            r.ShDate = d.date.isValid() ? DateTimeToSolarText(d.date.date()) : QString();
            r.SumPrice = q[u"SumPrice"].toCurrency();
            r.SumTakhfif = q[u"SumTakhfif"].toCurrency();
            r.Ezafat = q[u"Ezafat"].toCurrency();
            r.Kosorat = q[u"Kosorat"].toCurrency();
            r.Sum_Tax = q[u"Sum_Tax"].toCurrency();
            // `r` refers into `d`, so nothing may be read through it after this move.
            found.push_back(std::move(d));
        }
    }
    // The books are queried one after the other with no ORDER BY, so the order by date, then
    // number, is made here. Being stable, the sort leaves a wholesale invoice 12 ahead of a retail
    // invoice 12 of the same moment.
    std::stable_sort(found.begin(), found.end(), [](const Dated& a, const Dated& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.row.NuFactor < b.row.NuFactor;
    });
    QList<RepFactorRow> rows;
    rows.reserve(qsizetype(found.size()));
    for (Dated& d : found)
        rows.append(std::move(d.row));
    return rows;
}

} // namespace tavrik::database

namespace {

using namespace tavrik::db;

// A new text at the end of its list; the unique index IX_Defined_Value refuses a text the
// list already holds. Answers the new row's ID.
REGISTER_PROCEDURE(New_Defined_Value,
                   {{"Kind", In, Int},
                    {"Typ", In, Int},
                    {"Note", In, Text},
                    {"GreaterThan", In, Int},
                    {"LessThan", In, Int},
                    {"Def", In, Int},
                    {"ReadOnly", In, Int}},
                   [](ProcContext& c) {
                       const int kind = c.in(QStringLiteral("Kind")).toInt();
                       const int typ = c.in(QStringLiteral("Typ")).toInt();
                       // The text is cut to 70 characters before the insert, so the unique index
                       // judges the cut text.
                       const QString note = c.in(QStringLiteral("Note")).toString().left(70);
                       // Numbers run separately for each Kind and Typ. An empty list gives 0 + 1 =
                       // 1, and a highest Num of 7 gives 8; gaps lower down are not filled.
                       Query num(c.connection(),
                                 QStringLiteral("SELECT COALESCE(MAX(Num), 0) + 1 FROM "
                                                "Defined_Value WHERE Kind = :K AND Typ = :T"));
                       // An aggregate without GROUP BY gives one row even when nothing matches, so
                       // at(0) can be read without testing first().
                       num.bind(QStringLiteral("K"), kind).bind(QStringLiteral("T"), typ).first();
                       const int next = num.at(0).toInt();
                       Query ins(c.connection(),
                                 QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) "
                                                "VALUES (:K, :T, :N, :Note) RETURNING ID"));
                       ins.bind(QStringLiteral("K"), kind)
                           .bind(QStringLiteral("T"), typ)
                           .bind(QStringLiteral("N"), next)
                           .bind(QStringLiteral("Note"), note);
                       ins.first();
                       c.setReturn(ins.at(0).toInt());
                   });

} // namespace
