#include "goods/KalaLookupQueries.h"

#include "platform/db/Catalog.h"
#include "platform/db/Query.h"

namespace tavrik::goods {

using db::SqlFragment;
using tavrik::ui::GridColumn;
using ui::ColumnKind;

QString KalaLookupName(KalaLookup which)
{
    // Indexed by the enum's value, so the names must stand in the order of KalaLookup; a new
    // lookup needs its entry at the same position and a higher kKalaLookupCount.
    static const char* const names[kKalaLookupCount] = {
        "MsKalaExits",         "MsKalaExistsForEdit",
        "MsKalaExistsToGhabz", "MsKalaExistsForEditGhabz",
        "MsKalaExistsForFZ",   "MsKalaExistsForEditFZ",
        "MsqTransKala",        "MsTrans_MC",
        "MSKalaProMavad"};
    return QString::fromLatin1(names[int(which)]);
}

std::optional<int> KalaPropertyCount(int businessKind)
{
    // Zero and no value differ: 0 still gives a lookup, only without property columns, while no
    // value makes BuildKalaLookup return nothing.
    switch (businessKind) {
    case 0:
    case 1:
    case 8:
    case 9:
    case 10:
    case 11:
        return 0;
    case 3:
        return 2;
    case 4:
    case 5:
        return 1;
    case 2:
    case 6:
    case 7:
    case 12:
        return 5;
    default:
        return std::nullopt;
    }
}

bool KalaNameBySetting(int businessKind)
{
    const auto n = KalaPropertyCount(businessKind);
    // Kind 3 has two properties and follows the setting; kind 8 has none and an unknown kind no
    // count, so both give false.
    return n && *n > 0;
}

KalaLookupSettings ReadKalaLookupSettings(db::Connection& c, int businessKind)
{
    KalaLookupSettings s;
    s.BusinessKind = businessKind;
    s.engine = c.engine();
    // If no row comes back, the defaults AC and KN stay. The values are trimmed because
    // userCodeExpr and nameExpr compare them exactly.
    db::Query q(c, QStringLiteral("SELECT WhichKalaCode() AS c, WhichKalaName() AS n"));
    if (q.first()) {
        s.WhichKalaCode = q[u"c"].toString().trimmed();
        s.WhichKalaName = q[u"n"].toString().trimmed();
    }
    return s;
}

// No value means unrestricted, an empty list means nothing is visible, and callers must keep the
// two apart. A stored list of only commas and blanks gives the empty list, which addVisibility
// turns into a condition no row meets.
std::optional<QStringList> VisibleGoodsOf(db::Connection& c, const QString& userCode)
{
    // The column test comes last, so the database is not asked for an empty or ALL user, and it
    // must pass before the SELECT below names Vi_Kala.
    if (userCode.isEmpty() || userCode.compare(u"ALL", Qt::CaseInsensitive) == 0 ||
        !db::columnExists(c, QStringLiteral("Users"), QStringLiteral("Vi_Kala")))
        return std::nullopt;
    db::Query q(c, QStringLiteral("SELECT Vi_Kala FROM Users WHERE User_Code = :U"));
    // Only the first four characters identify the user: AB123 is looked up as AB12.
    q.bind(QStringLiteral("U"), userCode.left(4));
    if (!q.first())
        return std::nullopt;
    const QString list = q.at(0).toString();
    // ALL counts only as the whole list; in "ALL,A1" it is taken as a goods code like any other.
    if (list.trimmed().compare(u"ALL", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    QStringList codes;
    for (const QString& part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString code = part.trimmed();
        if (!code.isEmpty())
            codes << code;
        // Each code becomes a bound parameter of its own in addVisibility, so the cap also bounds
        // the statement's size. Codes past it are dropped; duplicates count towards it.
        if (codes.size() >= kMaxVisibleGoods)
            break;
    }
    return codes;
}

namespace {

GridColumn col(const char* name, SqlFragment expr, ColumnKind kind, bool notNull = false)
{
    return GridColumn::of(name, QString::fromLatin1(name), expr, kind, notNull);
}

// The setting changes only the expression, so K_UserCode is present in each lookup. An
// unrecognised setting, lower-case "ac" included, gives a NULL of text type instead of dropping
// the column.
SqlFragment userCodeExpr(const QString& setting)
{
    if (setting == u"AC")
        return "K.K_Code";
    if (setting == u"UC")
        return "K.K_CodeUser";
    if (setting == u"FC")
        return "K.K_CodeFani";
    if (setting == u"BC")
        return "K.Barcode";
    return "CAST(NULL AS VARCHAR(30))";
}

// With setting FN, kind 8 still reads K.K_Name1 because it has no properties, while kind 3 calls
// KalaFullName for each row. BuildKalaLookup compares this text to decide on the search index, so
// a change to the stored-name expression must be made there too.
SqlFragment nameExpr(const KalaLookupSettings& s)
{
    if (!KalaNameBySetting(s.BusinessKind) || s.WhichKalaName == u"KN")
        return "K.K_Name1";
    if (s.WhichKalaName == u"FN")
        return "KalaFullName(K.K_Code)";
    return "CAST(NULL AS VARCHAR(250))";
}

// Stock control of the row: for goods kept in stock ('I') the warehouse's control flag or the
// goods' own, none for the others ('E'); NULL for any other kind, and for 'I' in a warehouse
// that does not exist.
constexpr const char kCtrlExpr[] =
    "CASE K.K_ProviderKind WHEN 'I' THEN ((SELECT COALESCE(ac.CtrlMojodi, 0) FROM AnbarId ac "
    "WHERE ac.A_Code = I.A_Code) | K.CtrMojodi) WHEN 'E' THEN 0 END";

// Takes 1 to 5 and does not check it. Picking from fixed literals keeps the number in column and
// table names part of the program's own SQL text.
SqlFragment propNumber(int n)
{
    static const SqlFragment digits[] = {"1", "2", "3", "4", "5"};
    return digits[n - 1];
}

// Property 2 becomes KPrp2.KPr_Name and KPrp2.KPr2_ID. These aliases exist only if propertyJoins
// is given the same count.
void addProperties(std::vector<GridColumn>& cols, int count)
{
    static const char* const names[] = {"KPr_Name1", "KPr_Name2", "KPr_Name3", "KPr_Name4",
                                        "KPr_Name5"};
    static const char* const ids[] = {"Kpr1_ID", "Kpr2_ID", "Kpr3_ID", "Kpr4_ID", "Kpr5_ID"};
    for (int n = 1; n <= count; ++n) {
        const SqlFragment d = propNumber(n);
        cols.push_back(col(names[n - 1], SqlFragment("KPrp") + d + SqlFragment(".KPr_Name"),
                           ColumnKind::Text));
        cols.push_back(col(ids[n - 1],
                           SqlFragment("KPrp") + d + SqlFragment(".KPr") + d + SqlFragment("_ID"),
                           ColumnKind::Integer));
    }
}

// For count 2 the first join reads "LEFT OUTER JOIN Kala_Prop2 KPrp2 ON K.K_PropID2 =
// KPrp2.KPr2_ID", then the same for 1. The outer join keeps goods without a property, with NULL
// name and id. Each join starts with a space because it is appended straight to a table
// expression; count 0 appends nothing.
SqlFragment propertyJoins(int count)
{
    SqlFragment joins;
    for (int n = count; n >= 1; --n) {
        const SqlFragment d = propNumber(n);
        joins = joins + SqlFragment(" LEFT OUTER JOIN Kala_Prop") + d + SqlFragment(" KPrp") + d +
                SqlFragment(" ON K.K_PropID") + d + SqlFragment(" = KPrp") + d +
                SqlFragment(".KPr") + d + SqlFragment("_ID");
    }
    return joins;
}

// The columns every single-warehouse lookup starts with.
std::vector<GridColumn> baseColumns(const KalaLookupSettings& s)
{
    return {
        col("A_Code", "I.A_Code", ColumnKind::Text, true),
        col("K_Code", "I.K_Code", ColumnKind::Text, true),
        col("K_UserCode", userCodeExpr(s.WhichKalaCode), ColumnKind::Text),
        col("Barcode", "K.Barcode", ColumnKind::Text),
        col("K_Name1", nameExpr(s), ColumnKind::Text),
        col("All_Inventory", "K.All_Inventory", ColumnKind::Quantity, true),
        col("Mojodi", "I.Mojodi", ColumnKind::Quantity, true),
        col("R_Unit1_2", "COALESCE(K.R_Unit1_2, 0)", ColumnKind::Quantity, true),
        col("K_NuInBox", "COALESCE(K.K_NuInBox, 0)", ColumnKind::Quantity, true),
        col("L_P_Kharid", "I.L_P_Kharid", ColumnKind::Money, true),
        col("L_P_Forosh", "I.L_P_Forosh", ColumnKind::Money, true),
        col("L_P_Omdeh", "K.K_PrRe", ColumnKind::Money, true),
        col("Point_Flag", "K.Point_Flag", ColumnKind::Boolean, true),
        col("Serial_flag", "K.Serial_Flag", ColumnKind::Boolean, true),
        col("Exp_Flag", "K.Exp_Flag", ColumnKind::Boolean, true),
        col("K_CodeFani", "K.K_CodeFani", ColumnKind::Text),
        col("K_CodeUser", "K.K_CodeUser", ColumnKind::Text),
        col("Ctrl", kCtrlExpr, ColumnKind::Boolean),
        col("Color_Flag", "K.Color_Flag", ColumnKind::Boolean, true),
        col("Model_Flag", "K.Model_Flag", ColumnKind::Boolean, true),
        col("K_Desc", "K.K_Desc", ColumnKind::Text),
        col("M_Code", "K.M_Code", ColumnKind::Text),
    };
}

void addPriceGroup(std::vector<GridColumn>& cols)
{
    cols.push_back(col("Price2Percent", "K.Price2Percent", ColumnKind::Money, true));
    cols.push_back(col("List_PrKh", "K.K_PrKH", ColumnKind::Money, true));
    cols.push_back(col("List_PrFo", "K.K_PrFo", ColumnKind::Money, true));
    cols.push_back(col("List_PrRe", "K.K_PrRe", ColumnKind::Money, true));
}

// Only MsKalaExits and MsKalaExistsForEdit take these, so KalaPriceColumn can resolve P_Fo2 to
// P_Fo5 for those two lookups alone.
void addSalePrices(std::vector<GridColumn>& cols)
{
    cols.push_back(col("P_Fo2", "K.P_Fo2", ColumnKind::Money, true));
    cols.push_back(col("P_Fo3", "K.P_Fo3", ColumnKind::Money, true));
    cols.push_back(col("P_Fo4", "K.P_Fo4", ColumnKind::Money, true));
    cols.push_back(col("P_Fo5", "K.P_Fo5", ColumnKind::Money, true));
}

void addDimension(std::vector<GridColumn>& cols)
{
    cols.push_back(col("K_Thickness", "K.K_Thickness", ColumnKind::Quantity));
    cols.push_back(col("K_HasDimension", "K.K_HasDimension", ColumnKind::Boolean, true));
}

GridColumn providerKind()
{
    return col("K_ProviderKind", "K.K_ProviderKind", ColumnKind::Text);
}

// ":<prefix><n>" for the n-th bound value of a list.
SqlFragment listParam(const char* prefix, int n)
{
    // The text carries the colon, the entry in the parameter list does not: ":KVisi0" here goes
    // with "KVisi0" there, so prefix and number must agree in both places.
    return SqlFragment(":") +
           SqlFragment::identifier(QString::fromLatin1(prefix) + QString::number(n));
}

// "K.K_Code IN (:KVisi0, ...)" with its values; no goods at all for an empty list.
void addVisibility(const KalaLookupRequest& r, tavrik::ui::GridSource& s)
{
    // Both fragments added below begin with AND, so the source must already have its fixed
    // condition when this is called.
    if (!r.visibleGoods)
        return;
    // PostgreSQL rejects an IN with empty brackets, so an empty list needs a condition of its own.
    if (r.visibleGoods->isEmpty()) {
        s.where = s.where + SqlFragment(" AND 1 = 0");
        return;
    }
    SqlFragment in(" AND K.K_Code IN (");
    // Codes A1 and B2 give "K.K_Code IN (:KVisi0, :KVisi1)", with the values bound in the same
    // order.
    for (int i = 0; i < r.visibleGoods->size(); ++i) {
        if (i > 0)
            in = in + SqlFragment(", ");
        in = in + listParam("KVisi", i);
        s.params.emplace_back(QStringLiteral("KVisi%1").arg(i), r.visibleGoods->at(i));
    }
    s.where = s.where + in + SqlFragment(")");
}

SqlFragment goodsKey(const KalaLookupSettings& s)
{
    // SQLite's own row number of the goods; PostgreSQL's identity column of the same role.
    return s.engine == db::Engine::PostgreSQL ? SqlFragment("K.K_RowId") : SqlFragment("K.rowid");
}

} // namespace

// The transfer lookup is completed and returned early. The others start from the base columns, add
// their own groups, then get joins and conditions. Conditions are appended to the fixed one, so
// that must be assigned first.
std::optional<KalaLookupQuery> BuildKalaLookup(KalaLookup which, const KalaLookupSettings& settings,
                                               const KalaLookupRequest& request)
{
    const auto props = KalaPropertyCount(settings.BusinessKind);
    if (!props)
        return std::nullopt;
    // True for kinds without properties; it decides whether MSKalaProMavad and MsTrans_MC carry
    // K_ProviderKind.
    const bool firstGroup = *props == 0;

    KalaLookupQuery q;
    q.which = which;
    tavrik::ui::GridSource& s = q.source;
    s.key = goodsKey(settings);
    auto& cols = s.columns;

    if (which == KalaLookup::MsqTransKala) {
        cols = {
            col("K_Code", "K.K_Code", ColumnKind::Text, true),
            col("K_UserCode", userCodeExpr(settings.WhichKalaCode), ColumnKind::Text),
            col("K_Name1", nameExpr(settings), ColumnKind::Text),
            col("K_CodeUser", "K.K_CodeUser", ColumnKind::Text),
            col("Barcode", "K.Barcode", ColumnKind::Text),
            col("S_Mojodi", "S.Mojodi", ColumnKind::Quantity, true),
            col("D_Mojodi", "D.Mojodi", ColumnKind::Quantity, true),
            col("R_Unit1_2", "COALESCE(K.R_Unit1_2, 0)", ColumnKind::Quantity, true),
            col("K_NuInBox", "COALESCE(K.K_NuInBox, 0)", ColumnKind::Quantity, true),
            col("Serial_flag", "K.Serial_Flag", ColumnKind::Boolean, true),
            col("Exp_Flag", "K.Exp_Flag", ColumnKind::Boolean, true),
            col("Model_Flag", "K.Model_Flag", ColumnKind::Boolean, true),
            col("Point_Flag", "K.Point_Flag", ColumnKind::Boolean, true),
            col("M_Code", "K.M_Code", ColumnKind::Text),
        };
        addProperties(cols, *props);
        addDimension(cols);
        cols.push_back(providerKind());
        // Both joins are inner, so goods appear only if they have a stock row in the source and in
        // the destination warehouse, even one with zero stock.
        s.from = SqlFragment("KalaId K INNER JOIN Inventory S ON S.K_Code = K.K_Code "
                             "INNER JOIN Inventory D ON D.K_Code = K.K_Code") +
                 propertyJoins(*props);
        // Goods hidden from search still show while the source holds some; stock in the
        // destination does not count. The request's A_Code is not read for transfers.
        s.where = "S.A_Code = :S_Code AND D.A_Code = :D_Code AND K.Active = 1 AND "
                  "(K.VisibilityOnFactorSearch = 1 OR S.Mojodi > 0)";
        s.params = {{QStringLiteral("S_Code"), request.S_Code},
                    {QStringLiteral("D_Code"), request.D_Code}};
        addVisibility(request, s);
        q.order = "K.K_Code";
        return q;
    }

    cols = baseColumns(settings);
    switch (which) {
    case KalaLookup::MsKalaExits:
    case KalaLookup::MsKalaExistsForEdit:
        addPriceGroup(cols);
        addSalePrices(cols);
        addProperties(cols, *props);
        addDimension(cols);
        cols.push_back(providerKind());
        break;
    case KalaLookup::MsKalaExistsToGhabz:
    case KalaLookup::MsKalaExistsForEditGhabz:
    case KalaLookup::MsKalaExistsForFZ:
    case KalaLookup::MsKalaExistsForEditFZ:
        addPriceGroup(cols);
        addProperties(cols, *props);
        addDimension(cols);
        cols.push_back(providerKind());
        break;
    case KalaLookup::MSKalaProMavad:
        addPriceGroup(cols);
        addProperties(cols, *props);
        addDimension(cols);
        if (firstGroup)
            cols.push_back(providerKind());
        break;
    case KalaLookup::MsTrans_MC:
        addProperties(cols, *props);
        if (firstGroup)
            cols.push_back(providerKind());
        break;
    // Already returned above; the case is here so that the switch names every lookup.
    case KalaLookup::MsqTransKala:
        break;
    }

    if (which == KalaLookup::MsTrans_MC) {
        // The join to AnbarId leaves out stock rows whose warehouse is not in that table. Unlike
        // the other branch, goods hidden from search stay hidden here even when in stock.
        s.from = SqlFragment("KalaId K INNER JOIN Inventory I ON I.K_Code = K.K_Code "
                             "INNER JOIN AnbarId a ON a.A_Code = I.A_Code") +
                 propertyJoins(*props);
        s.where = "K.Active = 1 AND K.VisibilityOnFactorSearch = 1";
    } else {
        s.from = SqlFragment("Inventory I INNER JOIN KalaId K ON I.K_Code = K.K_Code") +
                 propertyJoins(*props);
        // The brackets are needed because AND binds tighter than OR and more conditions follow. A
        // hidden item with stock 5 is listed, one with stock 0 is not.
        s.where = "K.Active = 1 AND (K.VisibilityOnFactorSearch = 1 OR I.Mojodi > 0)";
        if (which == KalaLookup::MSKalaProMavad)
            s.where = s.where + SqlFragment(" AND (K.K_Type = 'Ma' OR K.K_Type = 'PR')");
    }
    if (!request.A_Code.isEmpty()) {
        s.where = s.where + SqlFragment(" AND I.A_Code = :A_Code");
        s.params.emplace_back(QStringLiteral("A_Code"), request.A_Code);
        // Sorts by the output column, not K.K_Name1, so the order follows the name as displayed,
        // full name included.
        q.order = SqlFragment("K_Name1");
    } else {
        q.order = "I.A_Code, I.K_Code";
    }
    addVisibility(request, s);
    // The word filter reads the stored name through its trigram index; a name built per row
    // (the full name) is searched without it.
    if (cols[size_t(s.columnIndex(QStringLiteral("K_Name1")))].expr.text() == u"K.K_Name1")
        s.searchIndex = "IX_KalaId_Search";
    return q;
}

tavrik::ui::GridStatement
KalaLookupQuery::statement(const db::SqlFragment& condition,
                           std::vector<std::pair<QString, db::Value>> params) const
{
    QStringList select;
    for (const GridColumn& c : source.columns)
        select << c.expr.text() + QStringLiteral(" AS ") + c.name;
    tavrik::ui::GridStatement st;
    st.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM ") + source.from.text();
    QString where = source.where.text();
    // The brackets keep an OR inside the extra condition from widening the lookup. The leading AND
    // relies on the fixed condition, which BuildKalaLookup sets for each lookup.
    if (!condition.text().isEmpty())
        where += QStringLiteral(" AND (") + condition.text() + u')';
    if (!where.isEmpty())
        st.sql += QStringLiteral(" WHERE ") + where;
    if (!order.text().isEmpty())
        st.sql += QStringLiteral(" ORDER BY ") + order.text();
    // Fixed and extra values share one set of names, so an extra one must not reuse S_Code,
    // D_Code, A_Code or a KVisi name; the side filter's names start with g for that reason or to
    // that effect.
    st.params = source.params;
    for (auto& p : params)
        st.params.push_back(std::move(p));
    return st;
}

// Matches without regard to case but returns the column's own spelling. P_Fo3 is found in
// MsKalaExits; in MsKalaExistsForFZ it falls back to L_P_Omdeh, which reads K.K_PrRe just as
// List_PrRe does. List_PrKh is not accepted as a price setting and falls back too.
QString KalaPriceColumn(const KalaLookupQuery& q, const QString& posPriceField)
{
    for (const char* name : {"List_PrRe", "List_PrFo", "P_Fo2", "P_Fo3", "P_Fo4", "P_Fo5"})
        if (posPriceField.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
            q.column(posPriceField) >= 0)
            return QString::fromLatin1(name);
    return QStringLiteral("L_P_Omdeh");
}

bool BuildKalaSideCondition(const KalaSideFilter& f, KalaCondition& out)
{
    // Built aside and moved to the caller at the end, so a failed number leaves the caller's
    // condition as it was. A blank filter succeeds and replaces it with an empty one.
    KalaCondition c;
    auto add = [&c](const SqlFragment& part) {
        // The first part gets no AND, since statement() puts its own before the whole condition.
        c.sql = c.sql.text().isEmpty() ? part : c.sql + SqlFragment(" AND ") + part;
    };
    if (!f.group.isEmpty()) {
        // The group is the first two characters of the section code, so a group and a section that
        // disagree match nothing.
        add("SUBSTR(K.K_GI, 1, 2) = :gGroup");
        c.params.emplace_back(QStringLiteral("gGroup"), f.group);
    }
    if (!f.section.isEmpty()) {
        add("K.K_GI = :gSection");
        c.params.emplace_back(QStringLiteral("gSection"), f.section);
    }
    if (!f.maker.isEmpty()) {
        add("K.M_Code = :gMaker");
        c.params.emplace_back(QStringLiteral("gMaker"), f.maker);
    }
    if (f.compare != KalaCompare::None) {
        const bool money =
            f.compared == KalaCompared::PurchasePrice || f.compared == KalaCompared::SalePrice;
        QString typed = f.number.trimmed();
        // A slash and the Arabic decimal separator both serve as the decimal point: 12/5 is read
        // as 12.5.
        typed.replace(u'/', u'.').replace(QChar(0x066B), u'.');
        // A blank number counts as zero, so Greater with nothing typed asks for more than 0
        // instead of failing.
        if (typed.isEmpty())
            typed = QStringLiteral("0");
        const auto v =
            tavrik::ui::text::typedValue(money ? ColumnKind::Money : ColumnKind::Quantity, typed);
        if (!v)
            return false;
        SqlFragment column;
        switch (f.compared) {
        case KalaCompared::Stock:
            column = "I.Mojodi";
            break;
        case KalaCompared::PurchasePrice:
            column = "K.K_PrKH";
            break;
        case KalaCompared::SalePrice:
            column = "K.K_PrFo";
            break;
        case KalaCompared::SourceStock:
            column = "S.Mojodi";
            break;
        case KalaCompared::AllStock:
            column = "K.All_Inventory";
            break;
        }
        const SqlFragment op = f.compare == KalaCompare::Greater ? SqlFragment(" > ")
                               : f.compare == KalaCompare::Equal ? SqlFragment(" = ")
                                                                 : SqlFragment(" < ");
        add(column + op + SqlFragment(":gNumber"));
        c.params.emplace_back(QStringLiteral("gNumber"), *v);
    }
    // Compares the goods' own K_PropID columns, so it does not depend on the property joins. A
    // first property of 7 gives "K.K_PropID1 = :gProp1" bound to 7; an unset one is skipped, but a
    // set 0 is compared.
    for (int n = 1; n <= 4; ++n) {
        if (!f.property[n - 1])
            continue;
        add(SqlFragment("K.K_PropID") + propNumber(n) + SqlFragment(" = ") + listParam("gProp", n));
        c.params.emplace_back(QStringLiteral("gProp%1").arg(n), *f.property[n - 1]);
    }
    out = std::move(c);
    return true;
}

} // namespace tavrik::goods
