#include "documents/procedures/kardex.h"

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QHash>

#include <algorithm>

namespace tavrik::database {

using db::Query;

namespace {

// The day after `ta` at midnight: movements before it are within the range.
QDateTime endOf(const QDate& ta)
{
    return QDateTime(ta.addDays(1), QTime(0, 0));
}

QDateTime startOf(const QDate& az)
{
    return QDateTime(az, QTime(0, 0));
}

// Quantities summed as whole thousandths: SQLite keeps NUMERIC values as binary fractions,
// and a sum of many of them is exact only when each is made whole first.
const char* const kThousandths = "CAST(ROUND(%1 * 1000) AS BIGINT)";

QString thousandths(const char* column)
{
    return QString::fromLatin1(kThousandths).arg(QLatin1String(column));
}

Quantity fromThousandths(const db::Field& f)
{
    return f.isNull() ? Quantity() : Quantity::fromScaled(f.toInt64());
}

QString defaultNote(QStringView kind)
{
    if (kind == u"AV")
        return QStringLiteral("موجودي اول دوره");
    if (kind == u"RE")
        return QStringLiteral("فروش خرده");
    if (kind == u"BFO")
        return QStringLiteral("برگشت از فروش");
    if (kind == u"FO")
        return QStringLiteral("فروش");
    if (kind == u"KH")
        return QStringLiteral("خريد");
    if (kind == u"BKH")
        return QStringLiteral("برگشت از خريد");
    return {};
}

// A production's or a conversion's movement, as its voucher names it.
QString productionNote(const QString& manfKind, int number)
{
    return (manfKind.trimmed().compare(u"Tb", Qt::CaseInsensitive) == 0
                ? QStringLiteral("تبديل کالا شماره ")
                : QStringLiteral("توليد کالا شماره ")) +
           QString::number(number);
}

// The solar day of a movement, each day converted once: the statement hands the day as text
// "yyyy-MM-dd" on both engines, so no row goes through a date-time conversion (SQLite's would
// look the time-zone file up for every row, PostgreSQL's driver would parse a timestamp).
QString solarDay(const db::Field& f, QHash<QString, QString>& days)
{
    const QVariant& v = f.variant();
    QString key;
    QDate day;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-')
            key = t.left(10);
    }
    if (key.isEmpty()) {
        day = f.toDateTime().date();
        key = day.toString(Qt::ISODate);
    }
    auto it = days.constFind(key);
    if (it != days.constEnd())
        return *it;
    if (!day.isValid())
        day = QDate(key.left(4).toInt(), key.mid(5, 2).toInt(), key.mid(8, 2).toInt());
    return *days.insert(key, DateTimeToSolarText(day));
}

} // namespace

namespace {

// The movements of the range (and no newer than row `last` when it is set), in their order;
// `count` of them from position `from` when `count` is not negative. A page in the second half
// is read from the end (a backward scan of the index instead of skipping most of the range).
QVector<KardexMovement> readMovements(db::Connection& c, const QString& aCode, const QString& kCode,
                                      const QDate& az, const QDate& ta, qint64 last, qsizetype from,
                                      qsizetype count, qsizetype total)
{
    QString where = QStringLiteral("X.A_Code = :A AND X.K_Code = :K");
    if (az.isValid())
        where += QStringLiteral(" AND X.Kr_Date >= :Az");
    if (ta.isValid())
        where += QStringLiteral(" AND X.Kr_Date < :Ta");
    if (last > 0)
        where += QStringLiteral(" AND X.RowId <= :Last");
    const bool paged = count >= 0;
    const bool fromEnd = paged && total > 0 && from > total / 2;
    const qsizetype skip = fromEnd ? std::max<qsizetype>(0, total - from - count) : from;
    const auto order = [fromEnd](const char* t) {
        return QString::fromLatin1(fromEnd ? "%1.Kr_Date DESC, %1.RowId DESC"
                                           : "%1.Kr_Date, %1.RowId")
            .arg(QLatin1String(t));
    };
    // The warehouse document behind a movement is the one that names its Kardex rows (a
    // counter sale's issue, a return's receipt, or a document entered by hand), looked up for
    // the rows read only.
    Query q(c, QStringLiteral("SELECT P.RowId, P.QIn, P.QOut, P.Kr_Kind, P.Doc_Nu, P.Day, "
                              "(SELECT MIN(G.NuGhabz) FROM H_Ghabz G WHERE G.Doc_Kind = P.Doc_Kind "
                              "AND G.Doc_Nu = P.Doc_Nu), (SELECT MIN(G.Note) FROM H_Ghabz G WHERE "
                              "G.Doc_Kind = P.Doc_Kind AND G.Doc_Nu = P.Doc_Nu), (SELECT "
                              "MIN(M.Manf_Kind) FROM ManFKala M WHERE P.Doc_Kind = 'MF' AND "
                              "M.Nu_ManF = P.Doc_Nu) FROM (SELECT X.RowId, %1 AS QIn, %2 AS QOut, "
                              "X.Kr_Kind, X.Doc_Kind, X.Doc_Nu, X.Kr_Date, SUBSTR(CAST(X.Kr_Date "
                              "AS TEXT), 1, 10) AS Day FROM Kardex X WHERE %3 ORDER BY %4%5) P "
                              "ORDER BY %6")
                   .arg(thousandths("X.Kr_In"), thousandths("X.Kr_Out"), where, order("X"),
                        paged ? QStringLiteral(" LIMIT :N OFFSET :O") : QString(), order("P")));
    q.bind(QStringLiteral("A"), aCode.trimmed()).bind(QStringLiteral("K"), kCode.trimmed());
    if (az.isValid())
        q.bind(QStringLiteral("Az"), startOf(az));
    if (ta.isValid())
        q.bind(QStringLiteral("Ta"), endOf(ta));
    if (last > 0)
        q.bind(QStringLiteral("Last"), qlonglong(last));
    if (paged)
        q.bind(QStringLiteral("N"), qlonglong(count)).bind(QStringLiteral("O"), qlonglong(skip));
    q.setReadOnly(true);
    q.exec();
    QVector<KardexMovement> rows;
    rows.reserve(paged ? count : total);
    // Many movements share a day: each day is turned into solar text once.
    QHash<QString, QString> days;
    while (q.next()) {
        KardexMovement m;
        m.Vorodi = fromThousandths(q.at(1));
        m.Khoroji = fromThousandths(q.at(2));
        const QString kind = q.at(3).toString().trimmed();
        const int doc = q.at(4).isNull() ? 0 : q.at(4).toInt();
        m.ShDate = solarDay(q.at(5), days);
        m.NuGhabz = q.at(6).isNull() ? 0 : q.at(6).toInt();
        if (!q.at(7).isNull())
            m.NOTE = q.at(7).toString();
        else if (!q.at(8).isNull())
            m.NOTE = productionNote(q.at(8).toString(), doc);
        else
            m.NOTE = defaultNote(kind);
        if (kind == u"FO")
            m.NuFO = doc;
        else if (kind == u"KH")
            m.NuKH = doc;
        else if (kind == u"BFO")
            m.NubFO = doc;
        else if (kind == u"BKH")
            m.NuBKH = doc;
        m.Type = m.Vorodi > Quantity();
        rows.push_back(std::move(m));
    }
    if (fromEnd)
        std::reverse(rows.begin(), rows.end());
    // A page read from the end holds the last rows of its stretch: when the range ends before
    // the page would, it starts later than `from`.
    const qsizetype first = fromEnd ? std::max<qsizetype>(from, total - skip - rows.size()) : from;
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].RowID = first + i + 1;
    return rows;
}

} // namespace

QVector<KardexMovement> Kardex_Kala(db::Connection& c, const QString& aCode, const QString& kCode,
                                    const QDate& az, const QDate& ta, qsizetype expected)
{
    return readMovements(c, aCode, kCode, az, ta, 0, 0, -1, expected);
}

QVector<KardexMovement> KardexPage(db::Connection& c, const QString& aCode, const QString& kCode,
                                   const QDate& az, const QDate& ta, const KardexTotals& totals,
                                   qsizetype from, qsizetype count)
{
    if (from < 0 || count <= 0 || from >= totals.movements)
        return {};
    count = std::min<qsizetype>(count, totals.movements - from);
    return readMovements(c, aCode, kCode, az, ta, totals.lastRowId, from, count,
                         qsizetype(totals.movements));
}

Quantity KardexSumBefore(db::Connection& c, const QString& aCode, const QString& kCode,
                         const QDate& az, const QDate& ta, const KardexTotals& totals,
                         qsizetype from)
{
    if (from <= 0)
        return {};
    // The shorter side is summed: the rows before `from`, or the rows from it to the end taken
    // from the range's whole movement.
    const bool tail = from > totals.movements / 2;
    QString where = QStringLiteral("X.A_Code = :A AND X.K_Code = :K");
    if (az.isValid())
        where += QStringLiteral(" AND X.Kr_Date >= :Az");
    if (ta.isValid())
        where += QStringLiteral(" AND X.Kr_Date < :Ta");
    if (totals.lastRowId > 0)
        where += QStringLiteral(" AND X.RowId <= :Last");
    Query q(c, QStringLiteral("SELECT SUM(Q) FROM (SELECT %1 - %2 AS Q FROM Kardex X WHERE %3 "
                              "ORDER BY %4 LIMIT :N) T")
                   .arg(thousandths("X.Kr_In"), thousandths("X.Kr_Out"), where,
                        tail ? QStringLiteral("X.Kr_Date DESC, X.RowId DESC")
                             : QStringLiteral("X.Kr_Date, X.RowId")));
    q.bind(QStringLiteral("A"), aCode.trimmed()).bind(QStringLiteral("K"), kCode.trimmed());
    if (az.isValid())
        q.bind(QStringLiteral("Az"), startOf(az));
    if (ta.isValid())
        q.bind(QStringLiteral("Ta"), endOf(ta));
    if (totals.lastRowId > 0)
        q.bind(QStringLiteral("Last"), qlonglong(totals.lastRowId));
    q.bind(QStringLiteral("N"), qlonglong(tail ? totals.movements - from : from));
    q.setReadOnly(true);
    const Quantity part = q.first() ? fromThousandths(q.at(0)) : Quantity();
    return tail ? totals.Sum_Enter - totals.Sum_Exit - part : part;
}

KardexTotals KardexBalance(db::Connection& c, const QString& aCode, const QString& kCode,
                           const QDate& az, const QDate& ta)
{
    // One pass: what lies before the range, and what lies within it.
    const QString before =
        az.isValid() ? QStringLiteral("X.Kr_Date < :Az") : QStringLiteral("1 = 0");
    const QString within =
        ta.isValid() ? QStringLiteral("X.Kr_Date < :Ta") : QStringLiteral("1 = 1");
    Query q(c, QStringLiteral("SELECT SUM(CASE WHEN %3 THEN %1 - %2 ELSE 0 END), SUM(CASE WHEN "
                              "NOT (%3) AND %4 THEN %1 ELSE 0 END), SUM(CASE WHEN NOT (%3) AND %4 "
                              "THEN %2 ELSE 0 END), SUM(CASE WHEN NOT (%3) AND %4 THEN 1 ELSE 0 "
                              "END), MAX(X.RowId) FROM Kardex X WHERE X.A_Code = :A AND "
                              "X.K_Code = :K")
                   .arg(thousandths("X.Kr_In"), thousandths("X.Kr_Out"), before, within));
    q.bind(QStringLiteral("A"), aCode.trimmed()).bind(QStringLiteral("K"), kCode.trimmed());
    if (az.isValid())
        q.bind(QStringLiteral("Az"), startOf(az));
    if (ta.isValid())
        q.bind(QStringLiteral("Ta"), endOf(ta));
    q.setReadOnly(true);
    KardexTotals t;
    if (q.first()) {
        t.MandehAzGhabl = fromThousandths(q.at(0));
        t.Sum_Enter = fromThousandths(q.at(1));
        t.Sum_Exit = fromThousandths(q.at(2));
        t.movements = q.at(3).isNull() ? 0 : q.at(3).toInt64();
        t.lastRowId = q.at(4).isNull() ? 0 : q.at(4).toInt64();
    }
    return t;
}

} // namespace tavrik::database

using tavrik::db::ProcContext;

// The balance of goods KCode in warehouse ACode before day AzDAte and its totals in and out up
// to day TaDAte. The movements keep no model, colour or batch: a call that narrows by one of
// them is refused with -1 rather than answered for the whole goods.
REGISTER_PROCEDURE(MandehKala,
                   {{"ACode", In, Text},
                    {"KCode", In, Text},
                    {"MCode", In, Text},
                    {"CCode", In, Text},
                    {"BatchNo", In, Text},
                    {"AzDAte", In, Date},
                    {"TaDAte", In, Date},
                    {"MandehAzGhabl", InOut, Qty},
                    {"Sum_Enter", InOut, Qty},
                    {"Sum_Exit", InOut, Qty}},
                   [](ProcContext& c) {
                       for (const char* p : {"MCode", "CCode", "BatchNo"})
                           if (!c.in(p).isNull() && !c.in(p).toString().trimmed().isEmpty())
                               return c.refuse(-1);
                       const tavrik::db::Field az = c.in("AzDAte");
                       const tavrik::db::Field ta = c.in("TaDAte");
                       const tavrik::database::KardexTotals t = tavrik::database::KardexBalance(
                           c.connection(), c.in("ACode").toString(), c.in("KCode").toString(),
                           az.isNull() ? QDate() : az.toDate(),
                           ta.isNull() ? QDate() : ta.toDate());
                       c.out(QStringLiteral("MandehAzGhabl"), t.MandehAzGhabl);
                       c.out(QStringLiteral("Sum_Enter"), t.Sum_Enter);
                       c.out(QStringLiteral("Sum_Exit"), t.Sum_Exit);
                       c.setReturn(0);
                   });
