// Server procedures of the shared sale rules: customer prices, rates and last purchase
// prices, the stock value, price changes, the server-computed visitor commission and the
// goods lookup of the scan box.
#include "common/Clock.h"
#include "database/procedures/StockValue.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QStringLiteral>
#include <algorithm>
#include <limits>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::Rounding;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

QString text(ProcContext& c, const char* name)
{
    return c.in(QString::fromLatin1(name)).toString();
}

// A date parameter: a date, a timestamp, or a whole day number counted from 1899-12-30 as
// the old clients pass it; the end of that day, since a date includes its own movements.
QDateTime endOfDayParam(ProcContext& c, const char* name)
{
    const tavrik::db::Field f = c.in(QString::fromLatin1(name));
    QDate d;
    const QVariant& v = f.variant();
    if (f.isNull())
        d = Clock::today();
    else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
             v.typeId() == QMetaType::Double)
        d = QDate(1899, 12, 30).addDays(f.toInt64());
    else
        d = f.toDateTime().date();
    if (!d.isValid())
        d = Clock::today();
    return QDateTime(d, QTime(23, 59, 59, 999));
}

// The price column a price-list code names; empty for an unknown code.
QString priceColumn(const QString& code)
{
    const QString k = code.trimmed().toUpper();
    if (k == u"FO")
        return QStringLiteral("K_PrFo");
    if (k == u"RE")
        return QStringLiteral("K_PrRe");
    if (k == u"KH")
        return QStringLiteral("K_PrKH");
    if (k == u"02" || k == u"03" || k == u"04" || k == u"05")
        return QStringLiteral("P_Fo") + k.right(1);
    return {};
}

// Persian and Arabic-Indic digits typed or scanned read as Western digits.
QString westernDigits(QString s)
{
    for (QChar& ch : s) {
        if (ch.unicode() < 128 || !ch.isDigit())
            continue;
        const int v = ch.digitValue();
        if (v >= 0 && v <= 9)
            ch = QChar(u'0' + v);
    }
    return s;
}

} // namespace

// The price of a goods item for a person: the person's price list (G_PriceKind: "FO", "RE",
// "02".."05") less the person's percentage (G_PricePercent), half to even to whole rials.
// A person or goods item that does not exist, or a person without a price list, gives 0.
REGISTER_PROCEDURE(
    CalcPriceForGuy, {{"GuyCode", In, Text}, {"KalaCode", In, Text}, {"RetValue", Out, Money}},
    [](ProcContext& c) {
        Currency price;
        Query g(c.connection(), QStringLiteral("SELECT G_PriceKind, G_PricePercent FROM Guys WHERE "
                                               "Guy_Code = :G"));
        g.bind(QStringLiteral("G"), text(c, "GuyCode"));
        if (g.first()) {
            const QString column = priceColumn(g[u"G_PriceKind"].toString());
            const Currency pct = g[u"G_PricePercent"].toCurrency();
            if (!column.isEmpty()) {
                Query k(c.connection(), QStringLiteral("SELECT &P FROM KalaId WHERE K_Code = :K"));
                k.macro(QStringLiteral("P"), tavrik::db::SqlFragment::identifier(column))
                    .bind(QStringLiteral("K"), text(c, "KalaCode"));
                if (k.first()) {
                    const Currency list = k.at(0).toCurrency();
                    const __int128 num = __int128(list.scaled()) *
                                         (Currency::fromWhole(100).scaled() - pct.scaled());
                    const __int128 den = __int128(100) * Currency::scale * Currency::scale;
                    price =
                        Currency::fromWhole(tavrik::divideRounded(num, den, Rounding::HalfToEven));
                }
            }
        }
        c.out(QStringLiteral("RetValue"), price);
        c.setReturn(1);
    });

// The rate of a goods item: the unit price of its latest movement of the invoice kind
// ("fo" sale, "kh" purchase, "bfo" sales return, "bkh" purchase return, "foR" retail sale),
// with that account when one is given. None gives 0; an unknown kind answers -1.
REGISTER_PROCEDURE(
    Usp_KalaRate,
    {{"K_Code", In, Text}, {"AccHesab", In, Text}, {"F_Kind", In, Text}, {"SK_Price", Out, Money}},
    [](ProcContext& c) {
        const QString kind = text(c, "F_Kind");
        QString kr;
        if (kind == u"foR")
            kr = QStringLiteral("RE");
        else if (kind.compare(u"fo", Qt::CaseInsensitive) == 0)
            kr = QStringLiteral("FO");
        else if (kind.compare(u"kh", Qt::CaseInsensitive) == 0)
            kr = QStringLiteral("KH");
        else if (kind.compare(u"bfo", Qt::CaseInsensitive) == 0)
            kr = QStringLiteral("BFO");
        else if (kind.compare(u"bkh", Qt::CaseInsensitive) == 0)
            kr = QStringLiteral("BKH");
        c.out(QStringLiteral("SK_Price"), Currency());
        if (kr.isEmpty()) {
            c.setReturn(-1);
            return;
        }
        const bool withAccount = !c.in(QStringLiteral("AccHesab")).isNull();
        Query q(
            c.connection(),
            QStringLiteral("SELECT Kr_Price FROM Kardex WHERE K_Code = :K AND Kr_Kind = :Kind &Acc "
                           "ORDER BY Kr_Date DESC, RowId DESC LIMIT 1"));
        q.macro(QStringLiteral("Acc"), withAccount ? tavrik::db::SqlFragment("AND Acc_Code = :A")
                                                   : tavrik::db::SqlFragment(""))
            .bind(QStringLiteral("K"), text(c, "K_Code"))
            .bind(QStringLiteral("Kind"), kr);
        if (withAccount)
            q.bind(QStringLiteral("A"), text(c, "AccHesab"));
        if (q.first())
            c.out(QStringLiteral("SK_Price"), q.at(0).toCurrency());
        c.setReturn(1);
    });

// The last purchase price of a goods item on or before a date (from that party when T_Code
// names one), in whole rials half away from zero; 0 without a purchase. RETURN_VALUE is an
// integer, so a price beyond its range answers its largest value.
REGISTER_PROCEDURE(
    LastPr_KhAtDate, {{"K_Code", In, Text}, {"T_Code", In, Text}, {"AtDate", In, DateTime}},
    [](ProcContext& c) {
        const bool withParty =
            !c.in(QStringLiteral("T_Code")).isNull() && !text(c, "T_Code").trimmed().isEmpty();
        Query q(c.connection(),
                QStringLiteral(
                    "SELECT Kr_Price FROM Kardex WHERE K_Code = :K AND Kr_Kind IN ('KH', "
                    "'AV') AND Kr_Date <= :D &Acc ORDER BY Kr_Date DESC, RowId DESC LIMIT 1"));
        q.macro(QStringLiteral("Acc"), withParty ? tavrik::db::SqlFragment("AND Acc_Code = :A")
                                                 : tavrik::db::SqlFragment(""))
            .bind(QStringLiteral("K"), text(c, "K_Code"))
            .bind(QStringLiteral("D"), endOfDayParam(c, "AtDate"));
        if (withParty)
            q.bind(QStringLiteral("A"), text(c, "T_Code").trimmed());
        std::int64_t price = 0;
        if (q.first())
            price = q.at(0).toCurrency().rounded(0, Rounding::HalfAwayFromZero).whole();
        c.setReturn(int(std::clamp<std::int64_t>(price, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max())));
    });

// The stock value of a quantity of goods at the weighted average cost of its movements up
// to the date (database/procedures/StockValue.h).
REGISTER_PROCEDURE(
    usp_SK_Arzesh,
    {{"K_Code", In, Text}, {"K_Qty", In, Qty}, {"Fo_Date", In, DateTime}, {"K_Arzesh", Out, Money}},
    [](ProcContext& c) {
        Query q(
            c.connection(),
            QStringLiteral("SELECT Kr_Kind, Kr_In, Kr_Out, Kr_Price FROM Kardex WHERE K_Code = :K "
                           "AND Kr_Date <= :D ORDER BY Kr_Date, RowId"));
        q.bind(QStringLiteral("K"), text(c, "K_Code"))
            .bind(QStringLiteral("D"), endOfDayParam(c, "Fo_Date"))
            .exec();
        std::vector<tavrik::database::StockMove> moves;
        while (q.next())
            moves.push_back({q.at(0).toString().trimmed().toUpper(), q.at(1).toQuantity(),
                             q.at(2).toQuantity(), q.at(3).toCurrency()});
        c.out(QStringLiteral("K_Arzesh"),
              tavrik::database::stockValue(moves, c.in(QStringLiteral("K_Qty")).toQuantity()));
        c.setReturn(1);
    });

// Sets a goods item's seven prices; -1 (or nothing) leaves a price as it is. Refusals: -1 the
// goods item does not exist, -2 a negative price other than -1.
REGISTER_PROCEDURE(
    UpdateKPriceByOne,
    {{"UserCode", In, Text},
     {"K_Code", In, Text},
     {"NewPrKh", In, Money},
     {"NewPrFo", In, Money},
     {"NewPrRe", In, Money},
     {"NewPrF2", In, Money},
     {"NewPrF3", In, Money},
     {"NewPrF4", In, Money},
     {"NewPrF5", In, Money}},
    [](ProcContext& c) {
        const std::pair<const char*, const char*> prices[] = {
            {"NewPrKh", "K_PrKH"}, {"NewPrFo", "K_PrFo"}, {"NewPrRe", "K_PrRe"},
            {"NewPrF2", "P_Fo2"},  {"NewPrF3", "P_Fo3"},  {"NewPrF4", "P_Fo4"},
            {"NewPrF5", "P_Fo5"}};
        const QString code = text(c, "K_Code");
        if (Query::scalar(c.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = :K"),
                          {{QStringLiteral("K"), code}})
                .toInt() == 0) {
            c.refuse(-1);
            return;
        }
        const Currency unchanged = Currency::fromWhole(-1);
        for (const auto& [param, column] : prices) {
            const tavrik::db::Field f = c.in(QString::fromLatin1(param));
            if (f.isNull() || f.toCurrency() == unchanged)
                continue;
            if (f.toCurrency() < Currency()) {
                c.refuse(-2);
                return;
            }
            Query(c.connection(), QStringLiteral("UPDATE KalaId SET &C = :P WHERE K_Code = :K"))
                .macro(QStringLiteral("C"),
                       tavrik::db::SqlFragment::identifier(QString::fromLatin1(column)))
                .bind(QStringLiteral("P"), f.toCurrency())
                .bind(QStringLiteral("K"), code)
                .exec();
        }
        c.setReturn(1);
    });

// The server-computed visitor commission: each goods line of the working invoice earns the
// goods' commission percent (Karmozd_Per) of its amount less its discount; the sum is
// rounded half to even to whole rials. RETURN_VALUE 5, or -1 when the invoice has no line.
REGISTER_PROCEDURE(
    CalcVisitPrice,
    {{"TmpFactorID", In, Int64},
     {"V_Code", In, Text},
     {"FactorDate", In, DateTime},
     {"CalcValue", InOut, Money}},
    [](ProcContext& c) {
        c.out(QStringLiteral("CalcValue"), Currency());
        Query q(c.connection(),
                QStringLiteral(
                    "SELECT d.K_Qty1, d.Price, d.Takhfif, COALESCE(k.Karmozd_Per, 0) FROM "
                    "TmpDFactor d LEFT JOIN KalaId k ON k.K_Code = d.K_Code WHERE d.Id = :Id "
                    "AND COALESCE(d.K_Kind, 'F') = 'F'"));
        q.bind(QStringLiteral("Id"), c.in(QStringLiteral("TmpFactorID")).toInt64()).exec();
        __int128 sum = 0; // units of 10^-8 rial: amount (10^-4) x percent (10^-4)
        bool any = false;
        while (q.next()) {
            any = true;
            const Currency amount =
                q.at(1).toCurrency().times(q.at(0).toQuantity(), Rounding::HalfToEven) -
                q.at(2).toCurrency();
            sum += __int128(amount.scaled()) * q.at(3).toCurrency().scaled();
        }
        if (!any) {
            c.setReturn(-1);
            return;
        }
        const __int128 den = __int128(100) * Currency::scale * Currency::scale;
        c.out(QStringLiteral("CalcValue"),
              Currency::fromWhole(tavrik::divideRounded(sum, den, Rounding::HalfToEven)));
        c.setReturn(5);
    });

// The goods a scanned or typed text names in a warehouse: by barcode, then user code, then
// technical code, then the goods code itself; active goods with a row in the warehouse only.
// RETURN_VALUE 1 with K_Code, or -1 with an empty K_Code.
REGISTER_PROCEDURE(
    uspLockUpKala, {{"A_Code", In, Text}, {"EdSearch", In, Text}, {"K_Code", Out, Text}},
    [](ProcContext& c) {
        const QString search = westernDigits(text(c, "EdSearch").trimmed());
        c.out(QStringLiteral("K_Code"), QString());
        if (search.isEmpty() || search.size() > 30) {
            c.setReturn(-1);
            return;
        }
        Query q(
            c.connection(),
            QStringLiteral(
                "SELECT K_Code FROM (SELECT K.K_Code, 1 AS P FROM KalaId K WHERE K.Barcode = :S "
                "AND K.Active = 1 UNION ALL SELECT K.K_Code, 2 FROM KalaId K WHERE K.K_CodeUser = "
                ":S AND K.Active = 1 UNION ALL SELECT K.K_Code, 3 FROM KalaId K WHERE K.K_CodeFani "
                "= :S AND K.Active = 1 UNION ALL SELECT K.K_Code, 4 FROM KalaId K WHERE K.K_Code = "
                ":S AND K.Active = 1) F WHERE EXISTS (SELECT 1 FROM Inventory I WHERE I.A_Code = "
                ":A AND I.K_Code = F.K_Code) ORDER BY P LIMIT 1"));
        q.bind(QStringLiteral("S"), search).bind(QStringLiteral("A"), text(c, "A_Code"));
        if (!q.first()) {
            c.setReturn(-1);
            return;
        }
        c.out(QStringLiteral("K_Code"), q.at(0).toString());
        c.setReturn(1);
    });
