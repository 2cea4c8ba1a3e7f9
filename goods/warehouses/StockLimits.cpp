/*
 * Lists stock rows with their minimum and maximum, and writes one of those two limits. A
 * LimitsRequest passes through condition(), which returns the WHERE text and appends its bound
 * value to the caller's params; the window's grid and the report statement both use it, so they
 * select the same rows. The text and params of one call must travel together. SetStockLimit is
 * separate: it validates the value and updates a single Inventory row.
 */
#include "goods/warehouses/StockLimits.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::goods {

using db::Query;
using db::SqlFragment;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

namespace {

// The aliases I, K and A are used by the conditions, the grid columns and the report's select
// list, so renaming one means changing all of them. The inner joins leave out a stock row whose
// goods item or warehouse does not exist.
const SqlFragment kFrom =
    "Inventory I JOIN KalaId K ON K.K_Code = I.K_Code JOIN AnbarId A ON A.A_Code = I.A_Code";
// The shown code and name as the display settings choose them, read once per statement.
const SqlFragment kUserCode =
    "CASE (SELECT WhichKalaCode()) WHEN 'AC' THEN K.K_Code WHEN 'FC' THEN K.K_CodeFani WHEN 'BC' "
    "THEN K.Barcode ELSE K.K_CodeUser END";
// Any setting other than FN, NULL included, falls through to the stored K_Name1.
const SqlFragment kName =
    "CASE WHEN (SELECT WhichKalaName()) = 'FN' THEN KalaFullName(K.K_Code) ELSE K.K_Name1 END";

// Skipping empty parts prevents a dangling AND. Starting from nothing, adding the below-minimum
// test and then the warehouse test gives "I.kala_Min > I.Mojodi AND I.A_Code = :LimA". Parts are
// joined without brackets, so one with a top-level OR would have to bring its own.
void add(SqlFragment& where, const SqlFragment& part)
{
    if (part.text().isEmpty())
        return;
    where = where.text().isEmpty() ? part : where + SqlFragment(" AND ") + part;
}

// The condition of the request; its one value (the warehouse) in `params`.
SqlFragment condition(const LimitsRequest& r, std::vector<std::pair<QString, db::Value>>& params)
{
    SqlFragment where;
    switch (r.mode) {
    case LimitsMode::AllGoods:
        break;
    case LimitsMode::BelowMin:
        // The comparison is strict: with a minimum of 5, a stock of 4 is listed and a stock of 5
        // is not.
        add(where, "I.kala_Min > I.Mojodi");
        break;
    case LimitsMode::AboveMax:
        // A maximum of 10 with a stock of 12 is listed. A maximum of 0 with the same stock is not,
        // because the second test excludes it.
        add(where, "I.Kala_Max < I.Mojodi AND I.Kala_Max <> 0");
        break;
    }
    // A warehouse of blanks counts as no choice. The placeholder and its value are added in the
    // same branch, so the statement never names :LimA without a value for it, nor the reverse.
    if (!r.warehouse.trimmed().isEmpty()) {
        add(where, "I.A_Code = :LimA");
        params.emplace_back(QStringLiteral("LimA"), r.warehouse.trimmed());
    }
    // Visibility is applied on top of the chosen warehouse; choosing one outside the user's list
    // therefore yields no rows rather than widening the list.
    add(where, r.warehouses.condition("I.A_Code"));
    // An absent list leaves goods unrestricted, whereas a present but empty one selects no rows.
    if (r.visibleGoods)
        add(where, r.visibleGoods->isEmpty()
                       ? SqlFragment("1 = 0")
                       : SqlFragment("I.K_Code IN (") + SqlFragment::quotedList(*r.visibleGoods) +
                             SqlFragment(")"));
    return where;
}

GridColumn limitGridColumn(const char* name, const QString& title, SqlFragment expr,
                           ColumnKind kind, int width, bool visible = true)
{
    GridColumn c = GridColumn::of(name, title, expr, kind);
    c.width = width;
    c.visible = visible;
    return c;
}

} // namespace

tavrik::ui::GridSource LimitsSource(db::Engine engine, const LimitsRequest& r)
{
    GridSource g;
    g.from = kFrom;
    g.where = condition(r, g.params);
    // The key identifies the stock row, since a goods code recurs for each warehouse that holds
    // it.
    g.key = engine == db::Engine::PostgreSQL ? SqlFragment("I.Inv_RowId") : SqlFragment("I.rowid");
    g.columns = {
        limitGridColumn("Mojodi", QStringLiteral("موجودي فعلي"), "I.Mojodi", ColumnKind::Quantity,
                        90),
        limitGridColumn("Kala_Max", QStringLiteral("حداکثر"), "I.Kala_Max", ColumnKind::Quantity,
                        90),
        limitGridColumn("kala_Min", QStringLiteral("حداقل"), "I.kala_Min", ColumnKind::Quantity,
                        90),
        limitGridColumn("K_Name1", QStringLiteral("نام کالا"), kName, ColumnKind::Text, 260),
        limitGridColumn("K_Code", QStringLiteral("کد کالا"), "I.K_Code", ColumnKind::Text, 110,
                        false),
        limitGridColumn("A_Name", QStringLiteral("نام انبار"), "A.A_Name", ColumnKind::Text, 140),
        limitGridColumn("K_UserCode", QStringLiteral("كد كالا"), kUserCode, ColumnKind::Text, 120),
        limitGridColumn("A_Code", QStringLiteral("کد انبار"), "I.A_Code", ColumnKind::Text, 60,
                        false),
        limitGridColumn("Point_Flag", QStringLiteral("اعشاري"), "K.Point_Flag", ColumnKind::Integer,
                        40, false),
    };
    for (GridColumn& c : g.columns)
        c.sortable = false;
    // Columns are looked up by name so that reordering the list above does no harm. The result is
    // used as an index without a check, so both names must remain in that list.
    for (const char* n : {"K_Name1", "A_Name"})
        g.columns[size_t(g.columnIndex(QString::fromLatin1(n)))].searchable = true;
    return g;
}

LimitsStatement LimitsReportStatement(const LimitsRequest& r)
{
    LimitsStatement s;
    // The filter may contain goods codes as literal text. The three-argument arg() call below
    // replaces its markers in one pass, so a percent sign and digit inside such a code is not
    // mistaken for a marker; chained arg() calls would lose that.
    const SqlFragment where = condition(r, s.params);
    // The report's queries may call only the functions the report guard allows, which the full
    // name's is not: the statement prints the stored name.
    s.sql = QStringLiteral("SELECT I.A_Code, I.K_Code, %1 AS K_UserCode, A.A_Name, K.K_Name1, "
                           "K.Barcode AS BarCode, K.K_CodeUser, I.kala_Min, I.Kala_Max, "
                           "I.Saghf_Forosh, I.Mojodi, I.L_P_Omdeh, K.Point_Flag, K.Karmozd_Per "
                           "FROM %2%3 ORDER BY A.A_Code, I.K_Code")
                .arg(kUserCode.text(), kFrom.text(),
                     where.text().isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.text());
    return s;
}

bool SetStockLimit(db::Connection& c, const QString& warehouse, const QString& goods,
                   LimitKind kind, Quantity value)
{
    // The range check comes before the transaction. Both ends are accepted: 0 is valid, and as a
    // maximum it switches the AboveMax test off for the row.
    if (value < Quantity() || value > Quantity::fromWhole(2147483647))
        return false;
    db::Transaction t(c);
    // A column name cannot be a bound parameter, so the limit kind selects between two complete
    // statements with the same placeholders.
    Query q(c, kind == LimitKind::Minimum
                   ? QStringLiteral("UPDATE Inventory SET kala_Min = :V WHERE A_Code = :A AND "
                                    "K_Code = :K")
                   : QStringLiteral("UPDATE Inventory SET Kala_Max = :V WHERE A_Code = :A AND "
                                    "K_Code = :K"));
    q.bind(QStringLiteral("V"), value)
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("K"), goods)
        .exec();
    // A count of 0 means no row has this warehouse and goods code. Returning here skips the
    // commit.
    if (q.rowsAffected() != 1)
        return false;
    t.commit();
    return true;
}

} // namespace tavrik::goods
