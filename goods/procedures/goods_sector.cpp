// Sector goods: the links of a master goods to its finer goods (KalaSector rows of kind "SE")
// and the warehouse-and-goods tree lists of the picker.
#include "goods/procedures/goods_sector.h"

#include "common/SolarCalendar.h"
#include "platform/db/BoundList.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace tavrik::database {

namespace {

// The code is compared as given, so callers trim it first; the scalar query gives null when no row
// matches, and that null is what tells a missing goods.
bool goodsExists(Connection& c, const QString& code)
{
    return !Query::scalar(c, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K"),
                          {{QStringLiteral("K"), Value(code)}})
                .isNull();
}

// The column the goods' shown code is read from (WhichKalaCode()), the goods code when empty.
QString shownCodeExpr(Connection& c)
{
    // The database decides through its own function which code is shown; trimming and upper-casing
    // make the tag tests below insensitive to stray blanks and case.
    const QString which =
        Query::scalar(c, QStringLiteral("SELECT WhichKalaCode()")).toString().trimmed().toUpper();
    // The tag only picks one of four fixed column names, so nothing from the database's answer
    // enters the SQL text. Any other tag falls back to the goods code.
    const char* col = which == u"UC"   ? "K.K_CodeUser"
                      : which == u"FC" ? "K.K_CodeFani"
                      : which == u"BC" ? "K.Barcode"
                                       : "K.K_Code";
    // NULLIF turns an empty text into NULL, so goods whose chosen column is '' or NULL both show
    // K_Code. TreeListGoods uses this same expression for the shown column and for the code
    // search, so a search matches what the user sees.
    return QStringLiteral("COALESCE(NULLIF(%1, ''), K.K_Code)").arg(QLatin1String(col));
}

// The goods condition every kind shares: active ones unless all are asked for, and the user's
// visible goods, each code bound.
QString goodsCondition(int activeKala, const std::optional<QStringList>& visible,
                       QList<std::pair<QString, Value>>& binds)
{
    // Only the value 2 lifts the active filter; every other value keeps it. The text is never
    // empty, because callers append further conditions that start with " AND ".
    QString where = activeKala == 2 ? QStringLiteral("1 = 1") : QStringLiteral("K.Active = 1");
    // No list at all means no restriction, while a list that is present but empty means the user
    // may see nothing. The two must not be merged.
    if (visible) {
        // Two visible codes give "K.K_Code IN (:V0,:V1)" with V0 and V1 bound. An empty list
        // becomes "1 = 0", since PostgreSQL rejects an empty "IN ()".
        QStringList names;
        for (qsizetype i = 0; i < visible->size(); ++i) {
            names << QStringLiteral(":V%1").arg(i);
            binds.push_back({QStringLiteral("V%1").arg(i), Value(visible->at(i))});
        }
        where += names.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                 : QStringLiteral(" AND K.K_Code IN (%1)").arg(names.join(u','));
    }
    return where;
}

// Binds the named values, runs the query and returns all its rows at once, so a caller can run
// further queries while it walks the result. The pairs may stand in any order, as they are bound
// by name.
QList<tavrik::db::Row> prepared(Connection& c, const QString& sql,
                                const QList<std::pair<QString, Value>>& binds)
{
    Query q(c, sql);
    for (const auto& [n, v] : binds)
        q.bind(n, v);
    q.exec();
    return q.fetchAll();
}

// A null date gives an empty text; otherwise the time of day is dropped before the conversion to
// the solar calendar.
QString solar(const QVariant& v)
{
    return v.isNull() ? QString() : DateTimeToSolarText(v.toDateTime().date());
}

} // namespace

namespace {

// Decides which goods are listed and what hangs below them: Only has no children, Model has models
// and then colours, Exp has batches and Serial has serials. Other stands for any unknown name, for
// which TreeListGoods returns nothing.
enum class ListKind
{
    Other,
    Only,
    Model,
    Exp,
    Serial
};

ListKind listKind(const QString& kind)
{
    // Case is ignored but blanks are not trimmed, so a name with a leading or trailing blank falls
    // to Other.
    const auto is = [&](const char* name) {
        return kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    return is("Kala_Only")     ? ListKind::Only
           : is("Kala_Model")  ? ListKind::Model
           : is("Kala_Exp")    ? ListKind::Exp
           : is("Kala_Serial") ? ListKind::Serial
                               : ListKind::Other;
}

// Each word of `text` (split at blanks, '+' and '-') contained in `column`, ignoring case of
// Latin letters; every word a bound value, found as plain text (no pattern). A position test
// rather than LIKE: PostgreSQL takes a LIKE '%word%' for a rare match and sorts the whole
// warehouse for it, while a position test lets it walk the name index until the page is full.
QString wordsCondition(Connection& c, const QString& column, const QString& text,
                       const QString& prefix, QList<std::pair<QString, Value>>& binds)
{
    // Static, so the pattern is built once. A text such as "ab+12 -c" splits into "ab", "12" and
    // "c".
    static const QRegularExpression parts(QStringLiteral("[\\s+\\-]+"));
    // Both functions take the text first and the sought part second, and return a position counted
    // from 1, or 0 when absent. That lets one condition text serve both engines.
    const char* position = c.isPostgreSQL() ? "strpos" : "instr";
    QString where;
    // An empty text, or one made of separators alone, gives no words and so an empty condition
    // that filters nothing.
    const QStringList words = text.trimmed().split(parts, Qt::SkipEmptyParts);
    // Words past kTreeListMaxWords are ignored rather than refused, which bounds the length of the
    // SQL and the number of bound values.
    for (qsizetype i = 0; i < words.size() && i < kTreeListMaxWords; ++i) {
        // The prefix keeps the names of separate calls apart in the shared list: prefix WC gives
        // WC0, WC1 and so on. Two calls feeding one query need different prefixes.
        const QString name = QStringLiteral("%1%2").arg(prefix).arg(i);
        where += QStringLiteral(" AND %1(LOWER(%2), :%3) > 0")
                     .arg(QLatin1String(position), column, name);
        // The column side is lowered in SQL and the word here, so the two compare alike. A word
        // longer than 100 characters is searched by its first 100.
        binds.push_back({name, Value(words[i].left(100).toLower())});
    }
    return where;
}

// `column` begins with (or holds) `text` as plain text, ignoring case of Latin letters.
QString seekCondition(Connection& c, const QString& column, const QString& text, bool begins,
                      const QString& name, QList<std::pair<QString, Value>>& binds)
{
    // Unlike wordsCondition, the text is kept as one phrase with its inner blanks and signs.
    // Callers check that it is not blank first, because an empty text is found at position 1 and
    // would match every name.
    const char* position = c.isPostgreSQL() ? "strpos" : "instr";
    binds.push_back({name, Value(text.trimmed().left(100).toLower())});
    // Position 1 means the column begins with the text, and any position above 0 means it holds
    // it. For "bolt", the name "Bolt M8" meets both tests and "Steel bolt" only the second.
    return QStringLiteral(" AND %1(LOWER(%2), :%3) %4")
        .arg(QLatin1String(position), column, name, QLatin1String(begins ? "= 1" : "> 0"));
}

// The goods of warehouse `a` with a serial meeting `match` (conditions on S.SerialNu over
// `matchBinds`), as a condition on K.K_Code whose form suits how many they are: the serials are
// looked at first (at most kManySerialGoods + 1 of their goods). Up to kManySerialGoods are
// passed back as one bound list (a JSON array) and read by key, then sorted by name; more, and
// the name order is walked, each goods asked for a matching serial, until the page is full.
// (Left to the planners, both engines took a few thousand goods for many and walked the whole
// name order.)
constexpr int kManySerialGoods = 10000;
QString serialGoodsCondition(Connection& c, const QString& a, const QString& match,
                             const QList<std::pair<QString, Value>>& matchBinds,
                             const QString& name, QList<std::pair<QString, Value>>& binds)
{
    // The probe gets its own copy of the binds, because the final query receives either these
    // values or the list of codes, depending on how many goods are found.
    QList<std::pair<QString, Value>> probeBinds = matchBinds;
    probeBinds.push_back({QStringLiteral("A"), Value(a)});
    // One goods more than the threshold is enough to tell "too many" from "fits": 10001 rows mean
    // the list form is not used, without counting the rest.
    const auto goods =
        prepared(c,
                 QStringLiteral("SELECT DISTINCT S.K_Code FROM S_Inventory S WHERE S.A_Code = "
                                ":A%1 LIMIT %2")
                     .arg(match)
                     .arg(kManySerialGoods + 1),
                 probeBinds);
    // No serial matched, so the condition is false for every goods and needs no bound value.
    if (goods.isEmpty())
        return QStringLiteral("1 = 0");
    // At exactly 10000 goods the list is complete and still used. Here the match values stay out
    // of `binds`, since the final SQL holds only the list's name.
    if (goods.size() <= kManySerialGoods) {
        QStringList codes;
        for (const tavrik::db::Row& g : goods)
            codes << g.at(0).toString();
        binds.push_back({name, tavrik::db::BoundList(codes)});
        return tavrik::db::InBoundList(c, QStringLiteral("K.K_Code"), name);
    }
    // The EXISTS form repeats `match`, so its values must reach the final query. TreeListGoods can
    // call this twice with the same word values (WS0 and on), so a name already in the list is not
    // added again.
    for (const auto& b : matchBinds)
        if (std::none_of(binds.cbegin(), binds.cend(), [&](const std::pair<QString, Value>& have) {
                return have.first == b.first;
            }))
            binds.push_back(b);
    // :A is not added to `binds` here; TreeListGoods adds it once, later, with the Inventory join.
    // A caller must therefore bind the warehouse itself.
    return QStringLiteral("EXISTS (SELECT 1 FROM S_Inventory S WHERE S.A_Code = :A AND S.K_Code = "
                          "K.K_Code%1)")
        .arg(match);
}

// Reads columns by position, so both SELECTs of TreeListGoods must keep the order code, shown
// code, name, quantity.
TreeListRow goodsRow(const tavrik::db::Row& q, bool tree)
{
    TreeListRow r;
    r.K_Code = q.at(0).toString();
    // In a tree the "K:" prefix keeps goods ids apart from the "M:", "C:", "E:" and "S:" ids of
    // the lower levels. Parent_Code is left alone, and TreeListChildren takes an empty one as the
    // mark of a goods node.
    r.Child_Code = tree ? QStringLiteral("K:") + r.K_Code : r.K_Code;
    r.K_UserCode = q.at(1).toString();
    r.Name = q.at(2).toString();
    r.Mojodi = q.at(3).toQuantity();
    return r;
}

} // namespace

// Builds one WHERE text and one list of named values side by side, then reads a page of goods in
// name order. Each condition added to the text must have its value added to the list, under a name
// no other condition uses.
QList<TreeListRow> TreeListGoods(Connection& c, const TreeListQuery& in)
{
    QList<TreeListRow> rows;
    const ListKind kind = listKind(in.List_Kind);
    const QString a = in.A_Code.trimmed();
    // Only the plain goods list can do without a warehouse; the other kinds return an empty list,
    // as does an unknown kind.
    if (kind == ListKind::Other || (kind != ListKind::Only && a.isEmpty()))
        return rows;
    QList<std::pair<QString, Value>> binds;
    QString where = goodsCondition(in.Active_Kala, in.visibleGoods, binds);
    const QString code = shownCodeExpr(c);
    where += wordsCondition(c, code, in.codeWords, QStringLiteral("WC"), binds);
    where +=
        wordsCondition(c, QStringLiteral("K.K_Name1"), in.nameWords, QStringLiteral("WN"), binds);
    // Model, Exp and Serial lists show only goods flagged for that kind of stock; the plain list
    // has no flag and skips the condition.
    const char* flag = kind == ListKind::Model    ? "Model_Flag"
                       : kind == ListKind::Exp    ? "Exp_Flag"
                       : kind == ListKind::Serial ? "Serial_Flag"
                                                  : nullptr;
    if (flag)
        where += QStringLiteral(" AND K.%1 = 1").arg(QLatin1String(flag));
    if (!in.K_Code.trimmed().isEmpty()) {
        where += QStringLiteral(" AND K.K_Code = :K");
        binds.push_back({QStringLiteral("K"), Value(in.K_Code.trimmed())});
    }
    // Paging goes by name rather than by offset. If a page ended at "Bolt", passing "Bolt" with
    // pastFromName set starts at the next name; without it "Bolt" itself comes first again.
    if (!in.fromName.isEmpty()) {
        where += in.pastFromName ? QStringLiteral(" AND K.K_Name1 > :F")
                                 : QStringLiteral(" AND K.K_Name1 >= :F");
        binds.push_back({QStringLiteral("F"), Value(in.fromName)});
    }
    // A seek mode with a blank text counts as no seek, which keeps seekCondition from getting an
    // empty text.
    const bool seeks = in.seek != TreeListSeek::None && !in.seekText.trimmed().isEmpty();
    const bool begins = in.seek == TreeListSeek::Begins;
    QString seek;
    if (seeks)
        seek = seekCondition(c, QStringLiteral("K.K_Name1"), in.seekText, begins,
                             QStringLiteral("SK"), binds);
    // Serials are searched only for the Serial kind, and only when there is something to look for.
    // Every other case applies the seek to the goods' name alone, in the else branch.
    if (kind == ListKind::Serial && (seeks || !in.serialWords.trimmed().isEmpty())) {
        // Kept apart from `binds` because serialGoodsCondition decides whether these values are
        // needed in the final query.
        QList<std::pair<QString, Value>> serialBinds;
        const QString words = wordsCondition(c, QStringLiteral("S.SerialNu"), in.serialWords,
                                             QStringLiteral("WS"), serialBinds);
        // Serial words narrow the list on their own, so a goods whose name matches the seek must
        // still have a serial holding all the words.
        if (!in.serialWords.trimmed().isEmpty())
            where += QStringLiteral(" AND ") +
                     serialGoodsCondition(c, a, words, serialBinds, QStringLiteral("SW"), binds);
        if (seeks) {
            // The goods' own name, or one of its serials (holding the words) that matches.
            QList<std::pair<QString, Value>> seekBinds = serialBinds;
            // The words and the seek are tested on the same serial row, not on two different
            // serials of one goods. `seek` starts with " AND ", so the "1 = 1" before it in the
            // next condition makes it a valid left side of the OR.
            const QString serialSeek = seekCondition(c, QStringLiteral("S.SerialNu"), in.seekText,
                                                     begins, QStringLiteral("SS"), seekBinds);
            where += QStringLiteral(" AND ((1 = 1%1) OR %2)")
                         .arg(seek, serialGoodsCondition(c, a, words + serialSeek, seekBinds,
                                                         QStringLiteral("SQ"), binds));
        }
    } else {
        where += seek;
    }
    // Names are unique (IX_KalaId), so the name alone orders the page and its index serves the
    // order: a page is read from the index's start, never the warehouse's whole list sorted.
    QString sql;
    // Without a warehouse the quantity is the goods' overall All_Inventory, and goods need no
    // Inventory row to be listed.
    if (a.isEmpty()) {
        sql = QStringLiteral("SELECT K.K_Code, %1 AS K_UserCode, K.K_Name1, K.All_Inventory FROM "
                             "KalaId K WHERE %2 ORDER BY K.K_Name1")
                  .arg(code, where);
    } else {
        // The inner join leaves out goods that have no Inventory row in this warehouse; the
        // quantity shown is that warehouse's own.
        sql = QStringLiteral("SELECT K.K_Code, %1 AS K_UserCode, K.K_Name1, I.Mojodi FROM KalaId "
                             "K INNER JOIN Inventory I ON I.K_Code = K.K_Code WHERE I.A_Code = :A "
                             "AND %2 ORDER BY K.K_Name1")
                  .arg(code, where);
        // Bound once for the whole statement: it serves the join and also the :A inside an EXISTS
        // condition from serialGoodsCondition.
        binds.push_back({QStringLiteral("A"), Value(a)});
    }
    // A limit of 0 or less reads the whole list, which TreeListOfKala relies on.
    if (in.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(in.limit);
    for (const tavrik::db::Row& q : prepared(c, sql, binds))
        rows << goodsRow(q, kind != ListKind::Only);
    return rows;
}

// Returns the nodes one level below `node`, not the whole subtree. The level is read from the node
// itself: an empty Parent_Code is a goods, an "M:" id is a model. Any other node matches no branch
// and gets no children, which ends the recursion in TreeListOfKala.
QList<TreeListRow> TreeListChildren(Connection& c, const QString& List_Kind, const QString& A_Code,
                                    const TreeListRow& node, const QString& serialWords)
{
    QList<TreeListRow> rows;
    const ListKind kind = listKind(List_Kind);
    const QString a = A_Code.trimmed();
    if (a.isEmpty() || node.K_Code.isEmpty())
        return rows;
    const std::pair<QString, Value> warehouse{QStringLiteral("A"), Value(a)};
    const std::pair<QString, Value> goods{QStringLiteral("K"), Value(node.K_Code)};
    const bool goodsNode = node.Parent_Code.isEmpty();
    if (kind == ListKind::Model && goodsNode) {
        // The left join keeps a stocked model that has no Model row; its code then stands in for
        // the name.
        const auto mRows =
            prepared(c,
                     QStringLiteral("SELECT MI.M_Code, COALESCE(M.M_Name, MI.M_Code), MI.Mojodi "
                                    "FROM Model_Inventory MI LEFT JOIN Model M ON M.M_Code = "
                                    "MI.M_Code WHERE MI.A_Code = :A AND MI.K_Code = :K ORDER BY "
                                    "MI.M_Code"),
                     {warehouse, goods});
        for (const tavrik::db::Row& m : mRows) {
            // Starting from a copy of the parent hands down the goods code and the shown code; the
            // fields that differ at this level are then overwritten.
            TreeListRow r = node;
            r.Parent_Code = node.Child_Code;
            r.M_Code = m.at(0).toString();
            // The goods code is part of the id because one model can belong to several goods:
            // model 3 of goods 12 is "M:12:3".
            r.Child_Code = QStringLiteral("M:%1:%2").arg(node.K_Code, r.M_Code);
            r.Name = m.at(1).toString();
            r.Mojodi = m.at(2).toQuantity();
            rows << r;
        }
    } else if (kind == ListKind::Model && node.Child_Code.startsWith(u"M:")) {
        // Reads node.M_Code, which the model level filled in, so the caller must pass back the
        // model row as it was returned.
        const auto colRows = prepared(
            c,
            QStringLiteral("SELECT CI.C_Code, COALESCE(C.C_Name, CI.C_Code), CI.Mojodi FROM "
                           "Color_Model_Inventory CI LEFT JOIN Color C ON C.C_Code = CI.C_Code "
                           "WHERE CI.A_Code = :A AND CI.K_Code = :K AND CI.M_Code = :M ORDER BY "
                           "CI.C_Code"),
            {warehouse, goods, {QStringLiteral("M"), Value(node.M_Code)}});
        for (const tavrik::db::Row& col : colRows) {
            TreeListRow r = node;
            r.Parent_Code = node.Child_Code;
            r.C_Code = col.at(0).toString();
            // Colour 7 of that model is "C:12:3:7". The "C:" prefix meets no branch above, so
            // colours are leaves.
            r.Child_Code = QStringLiteral("C:%1:%2:%3").arg(node.K_Code, node.M_Code, r.C_Code);
            r.Name = col.at(1).toString();
            r.Mojodi = col.at(2).toQuantity();
            rows << r;
        }
    } else if (kind == ListKind::Exp && goodsNode) {
        // Batches come in order of expiry date; RowId settles equal dates so that the order is
        // stable.
        const auto eRows = prepared(c,
                                    QStringLiteral("SELECT RowId, BatchNo, Exp_Date, Mojodi FROM "
                                                   "Exp_Inventory WHERE A_Code = :A AND K_Code = "
                                                   ":K ORDER BY Exp_Date, RowId"),
                                    {warehouse, goods});
        for (const tavrik::db::Row& e : eRows) {
            TreeListRow r = node;
            r.Parent_Code = node.Child_Code;
            // The RowId is kept as a number as well as in the id, since batch number and date may
            // repeat between rows.
            r.A_Id = e.at(0).toInt64();
            r.Child_Code = QStringLiteral("E:%1").arg(r.A_Id);
            r.BatchNo = e.at(1).toString();
            r.Exp_Date = solar(e.at(2).variant());
            // A batch shows its solar expiry date as its name, which is empty when the row has no
            // date.
            r.Name = r.Exp_Date;
            r.Mojodi = e.at(3).toQuantity();
            rows << r;
        }
    } else if (kind == ListKind::Serial && goodsNode) {
        // The same word filter as in TreeListGoods, so opening a goods found by its serials shows
        // the serials that hold the words. Empty words list them all.
        QList<std::pair<QString, Value>> binds{warehouse, goods};
        const QString words =
            wordsCondition(c, QStringLiteral("SerialNu"), serialWords, QStringLiteral("WS"), binds);
        const auto sRows = prepared(c,
                                    QStringLiteral("SELECT RowId, SerialNu, BWar, EWar, Mojodi "
                                                   "FROM S_Inventory WHERE A_Code = :A AND "
                                                   "K_Code = :K%1 ORDER BY SerialNu, RowId")
                                        .arg(words),
                                    binds);
        for (const tavrik::db::Row& sr : sRows) {
            TreeListRow r = node;
            r.Parent_Code = node.Child_Code;
            // Built from the RowId rather than the serial text, so the id stays distinct even if a
            // serial is repeated.
            r.Child_Code = QStringLiteral("S:%1").arg(sr.at(0).toInt64());
            r.SerialNu = sr.at(1).toString();
            r.Name = r.SerialNu;
            r.Bwar = sr.at(2).toString();
            r.EWar = sr.at(3).toString();
            r.Mojodi = sr.at(4).toQuantity();
            rows << r;
        }
    }
    return rows;
}

// Returns the tree flattened depth first: each node is followed at once by its own subtree, so a
// parent always stands before its children. It runs further queries for each goods, so the cost
// grows with the size of the list.
QList<TreeListRow> TreeListOfKala(Connection& c, const QString& kind, const QString& A_Code,
                                  int activeKala, const std::optional<QStringList>& visible)
{
    TreeListQuery q;
    q.List_Kind = kind;
    q.A_Code = A_Code;
    q.Active_Kala = activeKala;
    q.visibleGoods = visible;
    q.limit = 0;
    QList<TreeListRow> rows;
    // A std::function rather than a plain lambda, because the body has to call itself by name.
    const std::function<void(const TreeListRow&)> withChildren = [&](const TreeListRow& r) {
        rows << r;
        // The plain list has no lower level, so the call per goods is spared.
        if (listKind(kind) != ListKind::Only)
            for (const TreeListRow& child : TreeListChildren(c, kind, A_Code, r))
                withChildren(child);
    };
    for (const TreeListRow& r : TreeListGoods(c, q))
        withChildren(r);
    return rows;
}

} // namespace tavrik::database

// Links a sector goods to its master. 1 linked; -1 the sector goods is the master or a rate is
// negative; -2 the link of that kind exists; -3 the master is not a goods item; -4 the sector
// goods is not one.
REGISTER_PROCEDURE(AssignKalaSector,
                   {{"MasterCode", In, Text},
                    {"SectorCode", In, Text},
                    {"SectorRate", In, Qty},
                    {"ChangeKind", In, Text},
                    {"MasterACode", In, Text},
                    {"SectorACode", In, Text},
                    {"MasterRate", In, Qty}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString master = c.in("MasterCode").toString().trimmed();
                       const QString sector = c.in("SectorCode").toString().trimmed();
                       QString kind = c.in("ChangeKind").toString().trimmed().toUpper();
                       // "SE" is the default kind and also the one kind RemoveAssignSector
                       // deletes; a link stored under another kind is not removed by it.
                       if (kind.isEmpty())
                           kind = QStringLiteral("SE");
                       const tavrik::Quantity rate = c.in("SectorRate").toQuantity();
                       // A missing master rate means 1, so the sector rate then reads as an amount
                       // per one unit of the master.
                       const tavrik::Quantity masterRate = c.in("MasterRate").isNull()
                                                               ? tavrik::Quantity::fromWhole(1)
                                                               : c.in("MasterRate").toQuantity();
                       // Existence is checked before the other rules, so an unknown code given as
                       // both master and sector answers -3, not -1.
                       if (!tavrik::database::goodsExists(db, master))
                           return c.refuse(-3);
                       if (!tavrik::database::goodsExists(db, sector))
                           return c.refuse(-4);
                       // Only negative rates are refused; a rate of zero passes.
                       if (master == sector || rate < tavrik::Quantity() ||
                           masterRate < tavrik::Quantity())
                           return c.refuse(-1);
                       // The kind is part of the test, so the same pair may be linked once under
                       // each kind.
                       if (!Query::scalar(db,
                                          QStringLiteral("SELECT 1 FROM KalaSector WHERE "
                                                         "MasterCode = :M AND SectorCode = :S "
                                                         "AND changekind = :K"),
                                          {{QStringLiteral("M"), Value(master)},
                                           {QStringLiteral("S"), Value(sector)},
                                           {QStringLiteral("K"), Value(kind)}})
                                .isNull())
                           return c.refuse(-2);
                       auto text = [&](const char* n) {
                           return tavrik::db::textOrNull(c.in(n).toString().trimmed());
                       };
                       Query(db, QStringLiteral("INSERT INTO KalaSector (MasterCode, MasterRate, "
                                                "MasterACode, SectorCode, SectorACode, "
                                                "SectorRate, changekind) VALUES (:M, :MR, :MA, "
                                                ":S, :SA, :R, :K)"))
                           .bind(QStringLiteral("M"), master)
                           .bind(QStringLiteral("MR"), masterRate)
                           .bind(QStringLiteral("MA"), text("MasterACode"))
                           .bind(QStringLiteral("S"), sector)
                           .bind(QStringLiteral("SA"), text("SectorACode"))
                           .bind(QStringLiteral("R"), rate)
                           .bind(QStringLiteral("K"), kind)
                           .exec();
                       c.setReturn(1);
                   });

// Removes the sector link of the pair (the goods stay). 1 removed; -1 no such link.
REGISTER_PROCEDURE(RemoveAssignSector, {{"MasterCode", In, Text}, {"SectorCode", In, Text}},
                   [](ProcContext& c) {
                       // Deletes by the pair and the fixed kind 'SE', without checking that the
                       // goods themselves still exist.
                       Query q(c.connection(),
                               QStringLiteral("DELETE FROM KalaSector WHERE MasterCode = :M AND "
                                              "SectorCode = :S AND changekind = 'SE'"));
                       // Trimmed as AssignKalaSector trims them before storing, so the same input
                       // finds the link it made.
                       q.bind(QStringLiteral("M"), c.in("MasterCode").toString().trimmed())
                           .bind(QStringLiteral("S"), c.in("SectorCode").toString().trimmed())
                           .exec();
                       // The number of deleted rows tells whether there was a link, which spares a
                       // separate lookup beforehand.
                       c.setReturn(q.rowsAffected() > 0 ? 1 : -1);
                   });
