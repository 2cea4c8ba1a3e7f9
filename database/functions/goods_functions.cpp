// The SQL functions of the goods and sale rules, on both engines:
//
//   WhichKalaCode()          the goods code lists show and the scan box takes: Options'
//                            KalaCodeShow ('AC' goods code, 'UC' user, 'FC' technical,
//                            'BC' barcode), 'UC' without an option row
//   WhichKalaName()          the goods name lists show: KalaNameShow ('KN' name, 'FN' full)
//   KalaFullName(K_Code)     the name, the names of the goods' properties 1 to 5 and its
//                            maker's name, separated by single spaces; NULL for no goods
//   CalcRetailTakhfif(K_Code, price, qty)
//                            the discount of a sale line under the retail rules in force now:
//                            of the rules whose start (Dis_FromDate + Dis_FromTime) is not
//                            after now and whose end is not before it, the one of highest
//                            Dis_Priority (then lowest RD_ID) that has a line for the goods
//                            with Dis_FromQty <= qty (the largest such); the discount is
//                            Trunc(price x qty x Dis_Percent / 100) when the percent is set,
//                            else Trunc(Dis_Price x qty), never above the line amount; 0
//                            without a rule
//   Get_TaxNuRefrence(LinkId, TaxRef)
//                            the tax reference of the invoice a link points to: the text of
//                            TaxRef after its first ';' (all of it without one), else the
//                            link's RefNu; NULL when neither is set
//   SpilitString(list, sep)  (PostgreSQL) the items of a list as rows of one column String;
//                            SQLite statements use an IN list or a join on a program-built list
//
// SQLite gets them as C++ functions registered on every connection, running their reads on
// the connection that calls them; PostgreSQL gets plpgsql functions of the same results in
// each company-year schema.
#include "common/Clock.h"
#include "common/Money.h"
#include "database/Schema.h"
#include "database/functions/GoodsFunctions.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace tavrik::database {

namespace {

QString columnText(sqlite3_stmt* st, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(st, i)) : QString();
}

QString valueText(sqlite3_value* v)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

// An exact number from what SQLite holds: an integer, a double (which holds every NUMERIC
// value of four decimals below 10^11 exactly, so rounding half away to four decimals gives
// it back) or a decimal text.
template <class T> T decimalOf(int type, std::int64_t i, double d, const QString& text)
{
    if (type == SQLITE_INTEGER)
        return T::fromWhole(i);
    if (type == SQLITE_FLOAT)
        return T::fromDouble(d, Rounding::HalfAwayFromZero);
    if (type == SQLITE_NULL)
        return T();
    return T::parse(text).value_or(T());
}
template <class T> T columnDecimal(sqlite3_stmt* st, int i)
{
    return decimalOf<T>(sqlite3_column_type(st, i), sqlite3_column_int64(st, i),
                        sqlite3_column_double(st, i), columnText(st, i));
}
template <class T> T valueDecimal(sqlite3_value* v)
{
    return decimalOf<T>(sqlite3_value_type(v), sqlite3_value_int64(v), sqlite3_value_double(v),
                        valueText(v));
}

void setResultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultCurrency(sqlite3_context* ctx, Currency c)
{
    if (c.isWhole())
        sqlite3_result_int64(ctx, c.whole());
    else
        sqlite3_result_double(ctx, c.toDouble());
}

// One statement on the calling connection; `bind` binds, `row` reads each row and answers
// whether to go on. False when the statement cannot be prepared (a table not made yet).
template <class Bind, class RowFn>
bool run(sqlite3_context* ctx, const char* sql, Bind bind, RowFn row)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bind(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        if (!row(st))
            break;
    sqlite3_finalize(st);
    return true;
}

void bindText(sqlite3_stmt* st, int i, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void optionText(sqlite3_context* ctx, const char* sql, const char* fallback)
{
    QString v;
    run(
        ctx, sql, [](sqlite3_stmt*) {},
        [&](sqlite3_stmt* st) {
            v = columnText(st, 0);
            return false;
        });
    setResultText(ctx, v.isEmpty() ? QString::fromLatin1(fallback) : v);
}

void whichKalaCode(sqlite3_context* ctx, int, sqlite3_value**)
{
    optionText(ctx, "SELECT KalaCodeShow FROM Options ORDER BY rowID LIMIT 1", "UC");
}

void whichKalaName(sqlite3_context* ctx, int, sqlite3_value**)
{
    optionText(ctx, "SELECT KalaNameShow FROM Options ORDER BY rowID LIMIT 1", "KN");
}

const char* const kFullNameSql =
    "SELECT k.K_Name1, p1.KPr_Name, p2.KPr_Name, p3.KPr_Name, p4.KPr_Name, p5.KPr_Name, "
    "s.SZ_Name FROM KalaId k LEFT JOIN Kala_Prop1 p1 ON p1.KPr1_ID = k.K_PropID1 "
    "LEFT JOIN Kala_Prop2 p2 ON p2.KPr2_ID = k.K_PropID2 LEFT JOIN Kala_Prop3 p3 ON "
    "p3.KPr3_ID = k.K_PropID3 LEFT JOIN Kala_Prop4 p4 ON p4.KPr4_ID = k.K_PropID4 LEFT JOIN "
    "Kala_Prop5 p5 ON p5.KPr5_ID = k.K_PropID5 LEFT JOIN Sazandeh s ON s.M_Code = k.M_Code "
    "WHERE k.K_Code = ?1";

void kalaFullName(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    QString name;
    const QString code = valueText(argv[0]);
    run(
        ctx, kFullNameSql, [&](sqlite3_stmt* st) { bindText(st, 1, code); },
        [&](sqlite3_stmt* st) {
            QStringList parts;
            for (int i = 0; i < 7; ++i) {
                const QString p = columnText(st, i).trimmed();
                if (!p.isEmpty())
                    parts << p;
            }
            name = parts.join(u' ');
            return false;
        });
    setResultText(ctx, name);
}

const char* const kDiscountSql =
    "SELECT d.Dis_Percent, d.Dis_Price FROM RetailDiscount_H h JOIN RetailDiscount_D d ON "
    "d.RD_ID = h.RD_ID WHERE d.K_Code = ?1 AND d.Dis_FromQty <= ?2 AND substr(h.Dis_FromDate, "
    "1, 10) || ' ' || COALESCE(NULLIF(h.Dis_FromTime, ''), '00:00:00') <= ?3 AND "
    "substr(h.Dis_ToDate, 1, 10) || ' ' || COALESCE(NULLIF(h.Dis_ToTime, ''), '23:59:59') >= ?3 "
    "ORDER BY h.Dis_Priority DESC NULLS LAST, h.RD_ID, d.Dis_FromQty DESC LIMIT 1";

} // namespace

Currency retailLineDiscount(Currency price, Quantity qty, Currency percent, Currency perUnit)
{
    // price x qty in units of 10^-7 rial.
    const __int128 amount = __int128(price.scaled()) * qty.scaled();
    if (amount <= 0)
        return {};
    __int128 d = 0;
    if (percent.scaled() > 0)
        d = divideRounded(amount * percent.scaled(), __int128(100) * 10000 * 10000000,
                          Rounding::Truncate);
    else
        d = divideRounded(__int128(perUnit.scaled()) * qty.scaled(), 10000000, Rounding::Truncate);
    const __int128 cap = divideRounded(amount, 10000000, Rounding::Truncate);
    if (d > cap)
        d = cap;
    return Currency::fromWhole(std::int64_t(d < 0 ? 0 : d));
}

namespace {

void calcRetailTakhfif(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString code = valueText(argv[0]);
    const Currency price = valueDecimal<Currency>(argv[1]);
    const Quantity qty = valueDecimal<Quantity>(argv[2]);
    const QString now = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Currency discount;
    run(
        ctx, kDiscountSql,
        [&](sqlite3_stmt* st) {
            bindText(st, 1, code);
            sqlite3_bind_double(st, 2, qty.toDouble());
            bindText(st, 3, now);
        },
        [&](sqlite3_stmt* st) {
            discount = retailLineDiscount(price, qty, columnDecimal<Currency>(st, 0),
                                          columnDecimal<Currency>(st, 1));
            return false;
        });
    resultCurrency(ctx, discount);
}

void getTaxNuRefrence(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString taxRef = valueText(argv[1]);
    if (!taxRef.isEmpty()) {
        const qsizetype i = taxRef.indexOf(u';');
        setResultText(ctx, i < 0 ? taxRef : taxRef.mid(i + 1));
        return;
    }
    QString ref;
    const std::int64_t link = sqlite3_value_int64(argv[0]);
    run(
        ctx, "SELECT RefNu FROM LinkNumber WHERE LinkId = ?1",
        [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, link); },
        [&](sqlite3_stmt* st) {
            ref = columnText(st, 0);
            return false;
        });
    setResultText(ctx, ref.isEmpty() ? QString() : ref);
}

// The SQLite functions of this file, installed on every SQLite connection opened after this
// runs; registerDatabase() calls it.
extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(goods)()
{
    db::addSqliteFunctionInstaller([](sqlite3* h) {
        const int f = SQLITE_UTF8;
        // The two settings are constant for one statement, as PostgreSQL's STABLE functions
        // are: declared deterministic, SQLite computes a call once when the statement starts
        // and uses the value for every row, so their option query is prepared and run once
        // per statement and never per row. A later statement reads the options again.
        const int once = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(h, "WhichKalaCode", 0, once, nullptr, whichKalaCode, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "WhichKalaName", 0, once, nullptr, whichKalaName, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "KalaFullName", 1, f, nullptr, kalaFullName, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(h, "CalcRetailTakhfif", 3, f, nullptr, calcRetailTakhfif,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "Get_TaxNuRefrence", 2, f, nullptr, getTaxNuRefrence, nullptr,
                                   nullptr, nullptr);
    });
}

const char* const kPostgresFunctions = R"SQL(
CREATE OR REPLACE FUNCTION WhichKalaCode() RETURNS varchar LANGUAGE sql STABLE
SET search_path FROM CURRENT AS $$
    SELECT COALESCE((SELECT NULLIF(KalaCodeShow, '') FROM Options ORDER BY rowID LIMIT 1), 'UC')
$$;
CREATE OR REPLACE FUNCTION WhichKalaName() RETURNS varchar LANGUAGE sql STABLE
SET search_path FROM CURRENT AS $$
    SELECT COALESCE((SELECT NULLIF(KalaNameShow, '') FROM Options ORDER BY rowID LIMIT 1), 'KN')
$$;
CREATE OR REPLACE FUNCTION KalaFullName(p_code text) RETURNS varchar LANGUAGE sql STABLE
SET search_path FROM CURRENT AS $$
    SELECT concat_ws(' ', NULLIF(trim(k.K_Name1), ''), NULLIF(trim(p1.KPr_Name), ''),
                     NULLIF(trim(p2.KPr_Name), ''), NULLIF(trim(p3.KPr_Name), ''),
                     NULLIF(trim(p4.KPr_Name), ''), NULLIF(trim(p5.KPr_Name), ''),
                     NULLIF(trim(s.SZ_Name), ''))
    FROM KalaId k
    LEFT JOIN Kala_Prop1 p1 ON p1.KPr1_ID = k.K_PropID1
    LEFT JOIN Kala_Prop2 p2 ON p2.KPr2_ID = k.K_PropID2
    LEFT JOIN Kala_Prop3 p3 ON p3.KPr3_ID = k.K_PropID3
    LEFT JOIN Kala_Prop4 p4 ON p4.KPr4_ID = k.K_PropID4
    LEFT JOIN Kala_Prop5 p5 ON p5.KPr5_ID = k.K_PropID5
    LEFT JOIN Sazandeh s ON s.M_Code = k.M_Code
    WHERE k.K_Code = p_code
$$;
CREATE OR REPLACE FUNCTION CalcRetailTakhfif(p_code text, p_price numeric, p_qty numeric)
RETURNS numeric LANGUAGE plpgsql STABLE SET search_path FROM CURRENT AS $$
DECLARE
    r record;
    amount numeric := p_price * p_qty;
    d numeric;
BEGIN
    IF amount IS NULL OR amount <= 0 THEN
        RETURN 0;
    END IF;
    SELECT dd.Dis_Percent, dd.Dis_Price INTO r
    FROM RetailDiscount_H h JOIN RetailDiscount_D dd ON dd.RD_ID = h.RD_ID
    WHERE dd.K_Code = p_code AND dd.Dis_FromQty <= p_qty
      AND h.Dis_FromDate::date + COALESCE(NULLIF(h.Dis_FromTime, ''), '00:00:00')::time <= LOCALTIMESTAMP
      AND h.Dis_ToDate::date + COALESCE(NULLIF(h.Dis_ToTime, ''), '23:59:59')::time >= LOCALTIMESTAMP
    ORDER BY h.Dis_Priority DESC NULLS LAST, h.RD_ID, dd.Dis_FromQty DESC
    LIMIT 1;
    IF NOT FOUND THEN
        RETURN 0;
    END IF;
    IF r.Dis_Percent > 0 THEN
        d := trunc(amount * r.Dis_Percent / 100);
    ELSE
        d := trunc(r.Dis_Price * p_qty);
    END IF;
    IF d > trunc(amount) THEN
        d := trunc(amount);
    END IF;
    RETURN GREATEST(d, 0);
END
$$;
CREATE OR REPLACE FUNCTION Get_TaxNuRefrence(p_link bigint, p_taxref text) RETURNS varchar
LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
    SELECT CASE WHEN COALESCE(p_taxref, '') <> '' THEN
                CASE WHEN strpos(p_taxref, ';') > 0 THEN substr(p_taxref, strpos(p_taxref, ';') + 1)
                     ELSE p_taxref END
           ELSE (SELECT NULLIF(RefNu, '') FROM LinkNumber WHERE LinkId = p_link) END
$$;
CREATE OR REPLACE FUNCTION SpilitString(p_list text, p_sep text)
RETURNS TABLE (String varchar) LANGUAGE sql IMMUTABLE AS $$
    SELECT trim(s)::varchar FROM unnest(string_to_array(COALESCE(p_list, ''), p_sep)) AS s
    WHERE trim(s) <> ''
$$;
)SQL";

} // namespace

} // namespace tavrik::database

REGISTER_SCHEMA_CODE(5010, CompanyYear, "goods and sale rule functions",
                     [](tavrik::db::Connection& c) {
                         if (!c.isSQLite())
                             c.execute(QString::fromUtf8(tavrik::database::kPostgresFunctions));
                     });
