/*
 * Turns the goods window's filter, the user's visible goods and the engine in use into the SQL of
 * the goods list, and answers small questions about single goods items and fiscal years. A typed
 * code first goes to NarrowRareCodeText, which leaves its findings in the filter.
 * BuildGoodsListCondition then makes a condition with named parameters from that filter. The
 * condition speaks of the table alias K, so it fits the FROM part that GoodsListSource builds.
 * Visibility travels as an optional list: no value lifts the restriction, while an empty list
 * hides everything.
 */
#include "goods/list/GoodsList.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "goods/KalaLookupQueries.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"

namespace tavrik::goods::list {

using db::Query;
using db::SqlFragment;
using db::Value;
using ui::ColumnKind;
using ui::GridColumn;

std::optional<QStringList> GoodsVisibility(db::Connection& c, const QString& userCode)
{
    return VisibleGoodsOf(c, userCode.trimmed());
}

namespace {

// Makes the placeholder of one IN list item: prefix "CodeRow" and 2 give :CodeRow2. The caller
// must add a parameter of the same name without the colon, or the statement has a placeholder with
// no value.
SqlFragment param(const char* prefix, int n)
{
    return SqlFragment(":") +
           SqlFragment::identifier(QString::fromLatin1(prefix) + QString::number(n));
}

// "%text%" for a LIKE with '!' as its escape, lower case.
QString containsPattern(const QString& text)
{
    QString t = text.toLower();
    // The escape character is doubled before the wildcards get theirs. "5%" becomes "5!%" and
    // finally "%5!%%". In the other order the new '!' would itself be doubled, and "5!!%" means a
    // literal '!' followed by a live wildcard.
    t.replace(u'!', QStringLiteral("!!"));
    t.replace(u'%', QStringLiteral("!%"));
    t.replace(u'_', QStringLiteral("!_"));
    return u'%' + t + u'%';
}

// Persian and Arabic-Indic digits typed in a code box are the Western ones.
QString westernDigits(const QString& s)
{
    QString out = s;
    for (QChar& ch : out) {
        const char16_t u = ch.unicode();
        // The offset within either digit block is the digit's value, so U+06F5 gives 5 and becomes
        // '5'. Characters outside both blocks stay as typed, which lets codes with letters pass
        // through.
        if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

// The first part stands alone so that no leading AND appears. Parts are joined without
// parentheses, so a part that contains OR has to bring its own.
void addAnd(GoodsListCondition& c, const SqlFragment& part)
{
    c.sql = c.sql.text().isEmpty() ? part : c.sql + SqlFragment(" AND ") + part;
}

} // namespace

// With nothing chosen the condition's text stays empty and there are no parameters. Values from
// the filter are bound, never written into the SQL. A fragment and its parameter are added
// together and must keep the same name.
GoodsListCondition BuildGoodsListCondition(const GoodsListFilter& f)
{
    GoodsListCondition c;
    // A section already implies its group, so the group is looked at only when no section is
    // given.
    if (!f.section.trimmed().isEmpty()) {
        addAnd(c, "K.K_GI = :GiSection");
        c.params.emplace_back(QStringLiteral("GiSection"), Value(f.section.trimmed()));
    } else if (!f.group.trimmed().isEmpty()) {
        // K_GI holds the section code, whose first two characters are the group's: section "01002"
        // belongs to group "01".
        addAnd(c, "SUBSTR(K.K_GI, 1, 2) = :GiGroup");
        c.params.emplace_back(QStringLiteral("GiGroup"), Value(f.group.trimmed()));
    }
    // Any other supply value adds no condition. The supplier counts only for external supply (1),
    // and there 0 or less means all suppliers.
    if (f.supply == 2) {
        addAnd(c, "K.K_ProviderKind = 'I'");
    } else if (f.supply == 1) {
        addAnd(c, "K.K_ProviderKind = 'E'");
        if (f.supplier > 0) {
            addAnd(c, "K.K_ProviderCode = :Supplier");
            c.params.emplace_back(QStringLiteral("Supplier"), Value(qlonglong(f.supplier)));
        }
    }
    // A found sub code owner takes the place of the typed text. The goods item is then matched by
    // its own code alone, as the text need not occur in any of the three code columns.
    if (!f.subCodeOf.isEmpty()) {
        addAnd(c, "K.K_Code = :SubOwner");
        c.params.emplace_back(QStringLiteral("SubOwner"), Value(f.subCodeOf));
    } else if (!f.codeText.trimmed().isEmpty()) {
        addAnd(c, "(LOWER(K.K_CodeUser) LIKE :CodeText ESCAPE '!' OR LOWER(K.Barcode) LIKE "
                  ":CodeText ESCAPE '!' OR LOWER(K.K_CodeFani) LIKE :CodeText ESCAPE '!')");
        c.params.emplace_back(QStringLiteral("CodeText"),
                              Value(containsPattern(westernDigits(f.codeText.trimmed()))));
        // The narrowing is added to the LIKE above and does not replace it, so it may only leave
        // out goods that the LIKE would refuse too. It must therefore come from the same code
        // text: after a change of the text, NarrowRareCodeText has to run again before this.
        if (!f.codeMatch.isEmpty()) {
            addAnd(c, "K.rowid IN (SELECT rowid FROM IX_KalaId_Codes WHERE IX_KalaId_Codes "
                      "MATCH :CodeMatch)");
            c.params.emplace_back(QStringLiteral("CodeMatch"), Value(f.codeMatch));
        } else if (f.codeRows) {
            // An empty list means the search ran and found nothing, and since PostgreSQL takes no
            // empty IN list, a false condition stands for it. A list without a value means that no
            // narrowing is known, and the LIKE works alone.
            if (f.codeRows->isEmpty()) {
                addAnd(c, "1 = 0");
            } else {
                SqlFragment in("K.K_RowId IN (");
                for (qsizetype i = 0; i < f.codeRows->size(); ++i) {
                    if (i > 0)
                        in = in + SqlFragment(", ");
                    in = in + param("CodeRow", int(i));
                    c.params.emplace_back(QStringLiteral("CodeRow%1").arg(i),
                                          Value(qlonglong(f.codeRows->at(i))));
                }
                addAnd(c, in + SqlFragment(")"));
            }
        }
    }
    return c;
}

// Finds out whether the typed code is rare enough to reach the goods through an index, and fills
// codeRows on PostgreSQL or codeMatch on SQLite, never both. When it fills neither, the list is
// still right, as the LIKE decides.
void NarrowRareCodeText(db::Connection& c, GoodsListFilter& f)
{
    // Both results are dropped before any early return, so that those of an earlier text cannot
    // narrow the new one.
    f.codeMatch.clear();
    f.codeRows.reset();
    const QString t = westernDigits(f.codeText.trimmed());
    // A trigram index needs three characters to look up. A sub code owner makes the text search
    // unnecessary.
    if (t.size() < 3 || !f.subCodeOf.isEmpty())
        return;
    if (c.isPostgreSQL()) {
        // The bitmap of the three trigram indexes: the rows are found in a materialised part
        // planned for all of them, so that the plan a prepared statement keeps does not scan
        // the table hoping to meet the first rows early, as a LIMIT on them invites; the
        // LIMIT then only stops reading.
        constexpr int kRareGoods = 200;
        Query q(c, QStringLiteral("WITH m AS MATERIALIZED (SELECT K_RowId FROM KalaId WHERE "
                                  "LOWER(K_CodeUser) LIKE :T ESCAPE '!' OR LOWER(Barcode) LIKE :T "
                                  "ESCAPE '!' OR LOWER(K_CodeFani) LIKE :T ESCAPE '!') SELECT "
                                  "K_RowId FROM m LIMIT :L"));
        q.setReadOnly(true);
        // One row more than the limit is asked for, to tell "just 200" from "too many": 200 rows
        // are kept as the list, while 201 leave codeRows without a value.
        q.bind(QStringLiteral("T"), containsPattern(t)).bind(QStringLiteral("L"), kRareGoods + 1);
        q.exec();
        QList<qint64> rows;
        while (q.next())
            rows << q.at(0).toInt64();
        if (rows.size() <= kRareGoods)
            f.codeRows = rows;
        return;
    }
    constexpr qint64 kRareRows = 2000;
    // An installation without the index table goes on with the LIKE alone.
    if (!db::tableExists(c, QStringLiteral("IX_KalaId_Codes")))
        return;
    // The braces limit the full-text match to the three code columns. The quotes make the text one
    // phrase, so that characters such as '-' or '*' are not read as operators, and a quote inside
    // is doubled: a"b becomes "a""b". The copy is needed because replace changes the string it is
    // called on.
    const QString match = QStringLiteral("{K_CodeUser Barcode K_CodeFani} : \"") +
                          QString(t).replace(u'"', QStringLiteral("\"\"")) + u'"';
    // The LIMIT sits inside the subquery so that counting stops at 2001 rows. Outside, it would
    // apply to the single row of the count and save nothing.
    Query q(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT rowid FROM IX_KalaId_Codes WHERE "
                              "IX_KalaId_Codes MATCH :M LIMIT :L)"));
    q.setReadOnly(true);
    q.bind(QStringLiteral("M"), match).bind(QStringLiteral("L"), kRareRows + 1);
    if (q.first() && q.at(0).toInt64() <= kRareRows)
        f.codeMatch = match;
}

// Describes the list to the grid: tables, row key, visibility, columns, filter indexes and sort
// orders. The outer joins keep goods that have no unit, section or supplier. The section is joined
// by K_GI, and the group is reached as the section's parent.
tavrik::ui::GridSource GoodsListSource(db::Engine engine,
                                       const std::optional<QStringList>& visibility,
                                       bool withSuppliers, int businessKind)
{
    ui::GridSource s;
    s.from = withSuppliers
                 ? SqlFragment("KalaId K LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 LEFT JOIN "
                               "GI_Kala IKala ON IKala.GI_Code = K.K_GI LEFT JOIN GI_Kala GKala ON "
                               "GKala.GI_Code = IKala.GI_PCode LEFT JOIN BoExhibitors Pro ON "
                               "Pro.ExhCode = K.K_ProviderCode")
                 : SqlFragment("KalaId K LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 LEFT JOIN "
                               "GI_Kala IKala ON IKala.GI_Code = K.K_GI LEFT JOIN GI_Kala GKala ON "
                               "GKala.GI_Code = IKala.GI_PCode");
    // PostgreSQL has no rowid, so the K_RowId column is the key there.
    s.key = engine == db::Engine::PostgreSQL ? SqlFragment("K.K_RowId") : SqlFragment("K.rowid");
    s.searchIndex = "IX_KalaId_Search";
    // No value leaves the WHERE empty and shows all goods. An empty list must show none, hence the
    // false condition.
    if (visibility) {
        if (visibility->isEmpty()) {
            s.where = "1 = 0";
        } else {
            SqlFragment in("K.K_Code IN (");
            for (int i = 0; i < visibility->size(); ++i) {
                if (i > 0)
                    in = in + SqlFragment(", ");
                in = in + param("KVisi", i);
                s.params.emplace_back(QStringLiteral("KVisi%1").arg(i), visibility->at(i));
            }
            s.where = in + SqlFragment(")");
        }
    }
    const auto col = [](const char* name, const char* title, SqlFragment expr, ColumnKind kind,
                        bool visible, int width = 80) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.visible = visible;
        c.width = width;
        return c;
    };
    // Business kind 0 shows the user code under the barcode's caption.
    const SqlFragment barcode =
        businessKind == 0 ? SqlFragment("K.K_CodeUser") : SqlFragment("K.Barcode");
    // The loops below find columns by these names to attach their indexes. A renamed column would
    // still show but quietly lose its index. ExhName stays in the list without the supplier join,
    // as a typed NULL, so the set of columns is the same either way.
    s.columns = {
        col("K_NuInBox", "تعداد در کارتن", "K.K_NuInBox", ColumnKind::Quantity, false),
        col("All_Inventory", "آخرين موجودي", "K.All_Inventory", ColumnKind::Quantity, true, 100),
        col("Point_Flag", "اعشاري؟", "K.Point_Flag", ColumnKind::Boolean, false, 50),
        col("Serial_flag", "سريال؟", "K.Serial_Flag", ColumnKind::Boolean, false, 50),
        col("K_Active", "فعال؟", "K.Active", ColumnKind::Boolean, true, 45),
        col("Exp_Flag", "انقضا؟", "K.Exp_Flag", ColumnKind::Boolean, false, 50),
        col("CtrMojodi", "کنترل؟", "K.CtrMojodi", ColumnKind::Boolean, false, 50),
        col("Model_Flag", "طرح بندي؟", "K.Model_Flag", ColumnKind::Boolean, false, 60),
        col("Barcode", "بارکد", barcode, ColumnKind::Text, true, 120),
        col("Name", "واحد", "U.Name", ColumnKind::Text, true, 70),
        col("IName", "بخش کالا", "IKala.GI_Name", ColumnKind::Text, false, 110),
        col("GName", "گروه کالا", "GKala.GI_Name", ColumnKind::Text, false, 110),
        col("K_Name1", "نام کالا", "K.K_Name1", ColumnKind::Text, true, 300),
        col("K_Code", "کد کالا", "K.K_Code", ColumnKind::Text, false, 120),
        col("K_Desc", "شرح کالا", "K.K_Desc", ColumnKind::Text, false, 150),
        col("K_Name2", "نام لاتين", "K.K_Name2", ColumnKind::Text, false, 150),
        col("K_CodeFani", "کد فني", "K.K_CodeFani", ColumnKind::Text, false, 90),
        col("K_CodeUser", "کد کاربر", "K.K_CodeUser", ColumnKind::Text, true, 90),
        col("ProviderKind", "منبع تامین",
            "CASE K.K_ProviderKind WHEN 'I' THEN 'داخلی' WHEN 'E' THEN 'خارجی' ELSE '' END",
            ColumnKind::Text, false, 70),
        col("ExhName", "تامین کننده ",
            withSuppliers ? SqlFragment("Pro.ExhName") : SqlFragment("CAST(NULL AS VARCHAR(150))"),
            ColumnKind::Text, false, 120),
        col("K_ProviderKind", "K_ProviderKind", "K.K_ProviderKind", ColumnKind::Text, false, 20),
    };
    // The filter row reads a rare name or code through the trigram indexes of the goods.
    const auto indexed = [](GridColumn& c, SqlFragment index, SqlFragment column,
                            SqlFragment pgText) {
        // The last text is the PostgreSQL expression. An index on an expression serves only a
        // query that uses the same expression, so it must be kept in step with the index.
        c.filterIndex = index;
        c.filterIndexColumn = column;
        c.filterIndexText = pgText;
    };
    for (GridColumn& c : s.columns) {
        if (c.name == u"K_Name1") {
            c.searchable = true;
            indexed(c, "IX_KalaId_Search", "K_Name1", "LOWER(COALESCE(K.K_Name1, ''))");
        } else if (c.name == u"K_Code") {
            c.notNull = true;
            indexed(c, "IX_KalaId_Codes", "K_Code", "LOWER(K.K_Code)");
        } else if (c.name == u"K_CodeUser" || (c.name == u"Barcode" && businessKind == 0)) {
            // With business kind 0 the Barcode column shows K_CodeUser, so its filter must search
            // that column too. This test has to come before the plain Barcode one.
            indexed(c, "IX_KalaId_Codes", "K_CodeUser", "LOWER(K.K_CodeUser)");
        } else if (c.name == u"Barcode") {
            indexed(c, "IX_KalaId_Codes", "Barcode", "LOWER(K.Barcode)");
        } else if (c.name == u"K_CodeFani") {
            indexed(c, "IX_KalaId_Codes", "K_CodeFani", "LOWER(K.K_CodeFani)");
        }
    }
    // The unit's, the section's, the group's and the supplier's names: the codes of the few
    // rows of their table that hold the text, then the goods of those codes through the
    // indexes of company-year steps 5720 and 5740 (a section's code begins with its group's).
    const auto lookup = [](GridColumn& c, SqlFragment select, SqlFragment text, SqlFragment key) {
        // The select is left open after WHERE or AND, so that the test on the name column can
        // follow it. The key is the goods expression compared with the codes found.
        c.filterLookup = select;
        c.filterLookupText = text;
        c.filterLookupKey = key;
    };
    for (GridColumn& c : s.columns) {
        if (c.name == u"Name")
            lookup(c, "SELECT U_Code1 FROM Unit1 WHERE", "Name", "K.U_Code1");
        else if (c.name == u"IName")
            lookup(c, "SELECT GI_Code FROM GI_Kala WHERE", "GI_Name", "K.K_GI");
        else if (c.name == u"GName")
            lookup(c, "SELECT GI_Code FROM GI_Kala WHERE GI_Lvl = 1 AND", "GI_Name",
                   "SUBSTR(K.K_GI, 1, 2)");
        else if (c.name == u"ExhName" && withSuppliers)
            lookup(c, "SELECT ExhCode FROM BoExhibitors WHERE", "ExhName", "K.K_ProviderCode");
    }
    // The headings the list sorts by, each through its index (company-year step 7650; the
    // code through the primary key on SQLite); the others do not sort.
    s.sortBy(GoodsCols::Code, engine == db::Engine::PostgreSQL ? SqlFragment("IX_KalaId_CodeOrder")
                                                               : SqlFragment("PK_KalaId"));
    // NULL sorts first on SQLite and last on PostgreSQL. Taken as an empty text it has the same
    // place on both.
    s.sortBy(GoodsCols::Name, "IX_KalaId_NameSort", "COALESCE(K.K_Name1, '')");
    s.sortBy(GoodsCols::UserCode, "IX_KalaId_CodeUserSort", "COALESCE(K.K_CodeUser, '')");
    if (businessKind == 0)
        s.sortBy(GoodsCols::Barcode, "IX_KalaId_CodeUserSort", "COALESCE(K.K_CodeUser, '')");
    else
        s.sortBy(GoodsCols::Barcode, "IX_KalaId_BarcodeSort", "COALESCE(K.Barcode, '')");
    return s;
}

// Finds the goods item that owns a sub code, by exact match. The code it returns is what the
// filter's subCodeOf is compared with. The inner join means a sub code whose goods item is gone
// has no owner.
std::optional<SubCodeOwner> FindSubCodeOwner(db::Connection& c, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !db::tableExists(c, QStringLiteral("KalaOCode")))
        return std::nullopt;
    Query q(c, QStringLiteral("SELECT o.K_Code, K.K_Name1 FROM KalaOCode o JOIN KalaId K ON "
                              "K.K_Code = o.K_Code WHERE o.K_OCode = :T"));
    q.bind(QStringLiteral("T"), t.left(30));
    if (!q.first())
        return std::nullopt;
    return SubCodeOwner{q.at(0).toString(), q.at(1).toString()};
}

// With an editable year, no next year and no branch, the defaults of GoodsListLocks stand. A next
// year alone locks everything, the scales included.
GoodsListLocks LocksFor(bool yearEditable, bool nextYearCreated, bool branchInstall)
{
    GoodsListLocks l;
    if (!yearEditable || nextYearCreated || branchInstall) {
        l.newEnabled = l.editEnabled = l.deleteEnabled = l.importEnabled = false;
        l.operationsButton = l.operationsItems = l.scales = l.componentGoods = false;
    }
    // A year that takes no changes and a branch keep the scales: the menu opens with only them.
    if (!yearEditable || branchInstall) {
        l.operationsButton = true;
        l.operationsItems = false;
        l.scales = true;
    }
    return l;
}

// Reads one goods item by its exact code, or gives no value when there is none. Fields are taken
// by position, so a column added to the middle of the SELECT shifts all the numbers after it.
std::optional<GoodsRow> ReadGoodsRow(db::Connection& c, const QString& code)
{
    Query q(c, QStringLiteral(
                   "SELECT K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, K_GI, M_Code, "
                   "Active, K_ProviderKind, K_WebView, Point_Flag, Model_Flag, Exp_Flag, "
                   "Serial_Flag, K_NuInBox, Q_BYM, K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, "
                   "P_Fo5, U_Code1, K_WebRate FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), code);
    if (!q.first())
        return std::nullopt;
    GoodsRow r;
    // NULL texts become empty, and the amounts, quantities, unit and web rate below become zero,
    // so callers cannot tell a missing value from an empty or zero one.
    const auto t = [&q](int i) { return q.at(i).isNull() ? QString() : q.at(i).toString(); };
    r.code = t(0);
    r.name = t(1);
    r.barcode = t(2);
    r.userCode = t(3);
    r.techCode = t(4);
    r.section = t(5);
    r.maker = t(6);
    r.active = q.at(7).toBool();
    // Anything but 'E', in either case and with blanks ignored, counts as internal, NULL included.
    r.external = t(8).trimmed().toUpper() == u"E";
    r.webView = q.at(9).toBool();
    r.pointFlag = q.at(10).toBool();
    r.modelFlag = q.at(11).toBool();
    r.expFlag = q.at(12).toBool();
    r.serialFlag = q.at(13).toBool();
    r.perBox = q.at(14).isNull() ? Quantity() : q.at(14).toQuantity();
    r.openingQty = q.at(15).isNull() ? Quantity() : q.at(15).toQuantity();
    const auto m = [&q](int i) { return q.at(i).isNull() ? Currency() : q.at(i).toCurrency(); };
    r.purchase = m(16);
    r.sale = m(17);
    r.retail = m(18);
    r.fo2 = m(19);
    r.fo3 = m(20);
    r.fo4 = m(21);
    r.fo5 = m(22);
    r.unit1 = q.at(23).isNull() ? 0 : q.at(23).toInt64();
    r.webRate = q.at(24).isNull() ? 0 : q.at(24).toInt();
    return r;
}

QStringList VisibleGoodsCodes(db::Connection& c, const std::optional<QStringList>& visibility)
{
    QStringList codes;
    if (visibility) {
        // Only the listed codes that are goods items, in code order.
        QStringList sorted = *visibility;
        sorted.sort();
        sorted.removeDuplicates();
        // One statement serves all codes, with only the parameter bound anew, which avoids an IN
        // list as long as the user's goods list.
        Query q(c, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"));
        for (const QString& code : sorted) {
            q.bind(QStringLiteral("K"), code);
            if (q.first())
                codes << code;
        }
        return codes;
    }
    Query q(c, QStringLiteral("SELECT K_Code FROM KalaId ORDER BY K_Code"));
    q.exec();
    while (q.next())
        codes << q.at(0).toString();
    return codes;
}

// A year is the first when no year of the same company names it as its next one. In a chain 1, 2,
// 3 only year 1 qualifies. A database name not found in Years answers false.
bool IsFirstFiscalYear(db::Connection& c, const QString& yearDbName)
{
    Query q(c, QStringLiteral(
                   "SELECT CASE WHEN EXISTS (SELECT 1 FROM qv_mdb.Years p WHERE p.Co_Id = y.Co_Id "
                   "AND p.Next_Year_Id = y.Year_Id) THEN 0 ELSE 1 END AS is_First_Year FROM "
                   "qv_mdb.Years y WHERE y.Year_DbNAme = :Db"));
    q.bind(QStringLiteral("Db"), yearDbName);
    return q.first() && q.at(0).toInt() == 1;
}

// Takes the group and the section out of a goods code, in the form K_GI holds them:
// "01-002-00000015" gives "01" and "01002". The character at index 2 is skipped as the separator
// without being checked.
CodeGroups GroupsOfCode(const QString& code)
{
    const QString c = code.trimmed();
    // Six characters are the least that hold both parts, two for the group, the separator and
    // three for the section. A shorter code gives two empty texts.
    if (c.size() < 6)
        return {};
    return {c.left(2), c.left(2) + c.mid(3, 3)};
}

void LogGoodsActivity(int kind, const QString& description, const QString& reference)
{
    // Without a signed-in user or the data module nothing is logged and the caller is not told, so
    // a missing log entry does not stop the work itself.
    if (app::ActiveUserCode.trimmed().isEmpty() || !app::FDM1)
        return;
    app::FDM1->SabteUserActivity(app::ActiveUserCode.trimmed().toInt(), kind, description,
                                 reference);
}

} // namespace tavrik::goods::list
