/*
 * Builds the persons list and the pickers as data: the source functions fill a ui::GridSource with
 * a table, a row key and columns, and with a filter and its parameters where one applies, and run
 * no query themselves. GuyVisibility does read the database; its answer, "ALL" or a comma list of
 * codes, is the `visibility` that GuyListSource and PersonPickSource bind as :Vi. The engine
 * argument picks the SQL where PostgreSQL and SQLite differ. OpeningSideText stands apart and
 * turns a typed amount into a side word.
 */
#include "persons/GuyList.h"

#include "common/Money.h"
#include "platform/db/Query.h"

namespace tavrik::persons {

using db::SqlFragment;
using ui::ColumnKind;
using ui::GridColumn;

QString GuyVisibility(db::Connection& c, const QString& userCode)
{
    // Without a user there is nothing to look up, so the query is skipped and nothing is
    // restricted.
    if (userCode.trimmed().isEmpty())
        return QStringLiteral("ALL");
    const db::Field v =
        db::Query::scalar(c, QStringLiteral("SELECT Vi_Guys FROM Users WHERE User_Code = :U"),
                          {{QStringLiteral("U"), db::Value(userCode.trimmed().left(4))}});
    // NULL and blank both mean no restriction, so an empty list never reads as "no person at all".
    return v.isNull() || v.toString().trimmed().isEmpty() ? QStringLiteral("ALL")
                                                          : v.toString().trimmed();
}

ui::GridSource GuyListSource(db::Engine engine, const QString& visibility)
{
    ui::GridSource s;
    // Left joins, because a person may have no group or region; an inner join would drop such
    // persons from the list.
    s.from = "Guys g LEFT JOIN Guy_Group gg ON gg.GG_Id = g.G_Group LEFT JOIN Guy_Region gr ON "
             "gr.GR_Id = g.G_Region";
    // Commas are put around the list and the code so that only whole codes match: with "12,15" the
    // text ",12,15," contains ",12," but not ",1,", so person 1 stays out. The list must hold no
    // spaces around its commas, or a code such as " 15" is not found.
    s.where = "(:Vi = 'ALL' OR (',' || :Vi || ',') LIKE ('%,' || g.Guy_Code || ',%'))";
    // Bound as it comes, so the caller passes what GuyVisibility answers: trimmed and never blank.
    s.params = {{QStringLiteral("Vi"), db::Value(visibility)}};
    s.key = engine == db::Engine::PostgreSQL ? SqlFragment("g.G_RowId") : SqlFragment("g.rowid");
    s.searchIndex = "IX_Guys_Search";
    // The credit is kept as typed text: shown as an amount (with its thousands separators)
    // when it reads as one, empty otherwise.
    const SqlFragment creditAmount =
        engine == db::Engine::PostgreSQL
            ? SqlFragment("CASE WHEN replace(trim(g.G_Credit), ',', '') ~ '^[0-9]+(\\.[0-9]+)?$' "
                          "THEN CAST(replace(trim(g.G_Credit), ',', '') AS NUMERIC(19, 4)) END")
            : SqlFragment("CASE WHEN replace(trim(g.G_Credit), ',', '') <> '' AND "
                          "replace(trim(g.G_Credit), ',', '') NOT GLOB '*[^0-9.]*' THEN "
                          "CAST(replace(trim(g.G_Credit), ',', '') AS NUMERIC) END");
    const auto col = [](const char* name, const char* title, SqlFragment expr, ColumnKind kind,
                        bool visible, int width = 100) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.visible = visible;
        c.width = width;
        return c;
    };
    // The order counts beyond the look of the grid: the lines after this list address columns by
    // position.
    s.columns = {
        col("Web", "وب سايت", "g.Web", ColumnKind::Text, false),
        col("Mail", "پست الکترونيک", "g.Mail", ColumnKind::Text, false),
        col("Postal_Code", "کد پستی", "g.Postal_Code", ColumnKind::Text, false),
        col("Tax_Code", "کد اقتصادی", "g.Tax_Code", ColumnKind::Text, false),
        col("Guy_Kind", "ماهيت",
            "CASE g.G_Kind WHEN 1 THEN 'فروشنده' WHEN 2 THEN 'همکــار' ELSE 'خـریدار' END",
            ColumnKind::Text, true, 70),
        col("G_Active", "فعال", "g.G_Active", ColumnKind::Boolean, true, 40),
        col("GR_Name", "نام ناحيه", "gr.GR_Name", ColumnKind::Text, true),
        col("GG_Name", "گروه مشتری", "gg.GG_Name", ColumnKind::Text, false),
        col("Addr", "آدرس", "g.Addr", ColumnKind::Text, true, 220),
        col("Fax", "فاکس", "g.Fax", ColumnKind::Text, false),
        col("mobile", "شماره همراه", "g.Mobile", ColumnKind::Text, false),
        col("Tel", "تلفن", "g.Tel", ColumnKind::Text, false),
        col("G_Credit", "ميزان اعتبار", creditAmount, ColumnKind::Money, true),
        col("BYPrice", "مانده حساب اوليه", "g.BYPrice", ColumnKind::Money, false),
        col("Office_name", "نام شرکت", "g.Office_Name", ColumnKind::Text, false),
        col("G_Name", "نام شخص", "g.G_Name", ColumnKind::Text, true, 220),
        col("Guy_Code", "کد", "g.Guy_Code", ColumnKind::Text, true, 70),
        col("G_RFIDCode", "کد عضويت", "g.G_RFIDCode", ColumnKind::Text, false),
    };
    // Counted from 0, position 15 is G_Name and 16 is Guy_Code. A column inserted before them
    // shifts both numbers.
    s.columns[15].searchable = true;
    s.columns[16].notNull = true;
    // The headings the list sorts by, each through its index (the code through the primary
    // key on SQLite); the others do not sort.
    s.sortBy(GuyCols::Code, engine == db::Engine::PostgreSQL ? SqlFragment("IX_Guys_CodeOrder")
                                                             : SqlFragment("PK_Guys"));
    // The sort expression has to agree with the one the index is built on, otherwise the database
    // cannot read the order from it. COALESCE also places a NULL name with the empty ones.
    s.sortBy(GuyCols::Name, "IX_Guys_NamePick", "COALESCE(g.G_Name, '')");
    s.sortBy(QStringLiteral("mobile"), "IX_Guys_MobileSort", "COALESCE(g.Mobile, '')");
    s.sortBy(QStringLiteral("Tel"), "IX_Guys_TelSort", "COALESCE(g.Tel, '')");
    return s;
}

// The active flag is the whole filter here; there is no :Vi and so no parameter to bind.
ui::GridSource RecommenderListSource(db::Engine engine)
{
    ui::GridSource s;
    s.from = "Guys g";
    s.where = "g.G_Active = 1";
    s.key = engine == db::Engine::PostgreSQL ? SqlFragment("g.G_RowId") : SqlFragment("g.rowid");
    s.searchIndex = "IX_Guys_Search";
    // A NULL or unlisted nature shows as an empty cell.
    GridColumn kind = GridColumn::of("Guy_Kind", QStringLiteral("نوع"),
                                     "CASE g.G_Kind WHEN 0 THEN 'خريدار' WHEN 1 THEN 'فروشنده' "
                                     "WHEN 2 THEN 'خريدار / فروشنده' WHEN 3 THEN 'همکار' ELSE '' "
                                     "END",
                                     ColumnKind::Text);
    kind.width = 110;
    GridColumn name =
        GridColumn::of("G_Name", QStringLiteral("نام شخص / شرکت"), "g.G_Name", ColumnKind::Text);
    name.width = 260;
    name.searchable = true;
    GridColumn code =
        GridColumn::of("Guy_Code", QStringLiteral("کد شخص "), "g.Guy_Code", ColumnKind::Text);
    code.width = 80;
    code.notNull = true;
    s.columns = {kind, name, code};
    return s;
}

namespace {

// Shorthand for the pickers, whose columns are all shown as text. The Persian titles are narrow
// literals and have to be decoded as UTF-8.
GridColumn pickColumn(const char* name, const char* title, SqlFragment expr, int width)
{
    GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, ColumnKind::Text);
    c.width = width;
    return c;
}

} // namespace

// Needs no engine, since the key is an ordinary column name on both databases, and sets no filter,
// so every shareholder is offered.
ui::GridSource ShareholderPickSource()
{
    ui::GridSource s;
    s.from = "SahamDaran sh";
    s.key = "sh.RowId";
    s.columns = {pickColumn("Sh_Code", "کد", "sh.Sh_Code", 70),
                 pickColumn("Sh_Name", "نام سهامدار", "sh.Sh_Name", 200),
                 pickColumn("Sh_NCode", "کد ملي", "sh.Sh_NCode", 100),
                 pickColumn("Sh_Desc", "شرح", "sh.Sh_Desc", 200)};
    return s;
}

ui::GridSource PersonPickSource(db::Engine engine, const QString& visibility)
{
    ui::GridSource s;
    s.from = "Guys g";
    s.where = "(:Vi = 'ALL' OR (',' || :Vi || ',') LIKE ('%,' || g.Guy_Code || ',%'))";
    // A blank visibility has to become "ALL": left empty, the wrapped list would be ",," and match
    // no code, and the picker would stay empty. Trimming matters too, as " ALL" would not equal
    // 'ALL'.
    s.params = {
        {QStringLiteral("Vi"),
         db::Value(visibility.trimmed().isEmpty() ? QStringLiteral("ALL") : visibility.trimmed())}};
    s.key = engine == db::Engine::PostgreSQL ? SqlFragment("g.G_RowId") : SqlFragment("g.rowid");
    // The expression of the index IX_Guys_NamePick, word for word, so that it serves the order.
    GridColumn name = pickColumn("G_Name", "نام شخص", "COALESCE(g.G_Name, '')", 200);
    // True by construction, because COALESCE with '' cannot yield NULL.
    name.notNull = true;
    GridColumn code = pickColumn("Guy_Code", "کد شخص", "g.Guy_Code", 70);
    code.notNull = true;
    s.columns = {code, name, pickColumn("National_Code", "کد ملي", "g.National_Code", 100),
                 pickColumn("Tel", "تلفن", "g.Tel", 100),
                 pickColumn("mobile", "موبايل", "g.Mobile", 100)};
    return s;
}

ui::GridSource PersonnelPickSource()
{
    ui::GridSource s;
    s.from = "Personnel p";
    s.key = "p.RowId";
    s.columns = {pickColumn("P_Code", "کد پرسنل", "p.P_Code", 80),
                 pickColumn("P_Name", "نام پرسنل", "p.P_Name", 200),
                 pickColumn("P_FName", "نام پدر", "p.P_FName", 120),
                 pickColumn("P_NCode", "کد ملي", "p.P_NCode", 100)};
    return s;
}

// An empty box, a zero and a text that is no amount all give "---"; the creditor flag counts only
// for a real amount. So "" gives "---" with either flag, while 500 with `creditor` false gives the
// debtor word.
QString OpeningSideText(const QString& amountText, bool creditor)
{
    Currency amount;
    try {
        // An empty box is replaced by the number 0 so that it takes the zero path below and not
        // the error path.
        amount = Currency::fromVariant(amountText.isEmpty() ? QVariant(0) : QVariant(amountText));
    } catch (const Error&) {
        return QStringLiteral("---");
    }
    if (amount.isZero())
        return QStringLiteral("---");
    return creditor ? QStringLiteral("بستانکار") : QStringLiteral("بدهکار");
}

} // namespace tavrik::persons
