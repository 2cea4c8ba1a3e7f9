// Warehouses, their goods rows, limits, sections and shelves, and the keeper's creation, on
// both engines: the procedures' answers, the services the windows write through, and two
// stations taking codes at once.
#include "database/procedures/goods_warehouses.h"
#include "goods/warehouses/GoodsWarehouseLinks.h"
#include "goods/warehouses/StockLimits.h"
#include "goods/warehouses/WarehouseParts.h"
#include "goods/warehouses/Warehouses.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <thread>

using namespace tavrik;
using namespace tavrik::goods;
using db::Query;
using db::StoredProc;

namespace {

// The tables start empty: there is no SetUp here, and a test calls seed() at the point where it
// wants the rows, because some begin with the answers given by an empty year. Procedures are run
// through call() or the narrower helpers, and their effect is read back by plain SQL.
class Warehouses : public test::DbTest
{
protected:
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    QString value(const char* sql)
    {
        return Query::scalar(year(), QString::fromUtf8(sql)).toString();
    }
    // toInt gives 0 for a text that is no number, so this suits only queries that return one.
    int count(const char* sql) { return value(sql).toInt(); }

    // Two warehouses, three goods; 001 holds A (stock 4) and B (none), 002 holds A (none).
    void seed()
    {
        // CtrlMojodi is 0 in both, so stock control is off until a test turns it on.
        exec("INSERT INTO AnbarId (A_Code, A_Name, CtrlMojodi) VALUES ('001', 'مرکزی', 0), "
             "('002', 'شعبه', 0)");
        exec("INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani) VALUES "
             "('A', 'شیر', 'BA', 'UA', 'FA'), ('B', 'پنیر', 'BB', 'UB', 'FB'), ('C', 'ماست', 'BC', "
             "'UC', 'FC')");
        // C is in no warehouse and B is missing from 002; the linking and shelf tests rely on
        // these gaps.
        exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'A', 4), ('001', 'B', "
             "0), ('002', 'A', 0)");
    }

    // Sets the named parameters, runs the procedure and gives back its return value, which is how
    // these procedures report a refusal. outName must be given together with out, and is read
    // after the run.
    int call(const char* proc, std::initializer_list<std::pair<const char*, db::Value>> params,
             QString* out = nullptr, const char* outName = nullptr)
    {
        StoredProc sp(year(), QString::fromLatin1(proc));
        for (const auto& [name, v] : params)
            sp.param(QString::fromLatin1(name)) = v;
        sp.execProc();
        if (out)
            *out = sp.param(QString::fromLatin1(outName)).asString();
        return sp.returnValue();
    }

    // A_Code goes both ways: null asks the procedure for the next free code, a given value asks
    // for that very code, and the code used is read back from the same parameter after the run.
    int createWarehouse(const QString& name, QString* code = nullptr, const QString& given = {})
    {
        StoredProc sp(year(), QStringLiteral("Create_Anbar;1"));
        sp.param(QStringLiteral("A_Name")) = name;
        sp.param(QStringLiteral("A_Code")) =
            given.isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(given);
        sp.param(QStringLiteral("Ctrl")) = true;
        sp.param(QStringLiteral("PCode_IM")) = QStringLiteral("100001");
        sp.execProc();
        if (code)
            *code = sp.param(QStringLiteral("A_Code")).asString();
        return sp.returnValue();
    }

    // Reads one column of a grid's source through the model the windows use, in the source's own
    // order. The result is the text as displayed, not the raw value.
    QStringList column(const ui::GridSource& s, const char* name)
    {
        ui::PagedTableModel m(year(), s);
        m.goFirst();
        // The model reads page by page, so the loop goes on to the end of the rows. A fetch that
        // brings nothing also stops it, or it would never finish.
        while (!m.atEnd() && m.fetchForward() > 0) {
        }
        QStringList out;
        const int c = s.columnIndex(QString::fromLatin1(name));
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.displayText(r, c);
        return out;
    }
};

// Needs the empty table: the codes expected start at 001.
TEST_P(Warehouses, CreationGivesTheNextCodeAndRefusesWhatItMust)
{
    QString code;
    // The blanks around the name are not stored, as the query below shows, so the next attempt
    // with the bare name meets this row.
    ASSERT_EQ(createWarehouse(QStringLiteral("  مرکزی  "), &code), 1);
    EXPECT_EQ(code, QStringLiteral("001"));
    ASSERT_EQ(createWarehouse(QStringLiteral("شعبه"), &code), 1);
    EXPECT_EQ(code, QStringLiteral("002"));
    EXPECT_EQ(value("SELECT A_Name || '|' || CtrlMojodi || '|' || M_PCode FROM AnbarId WHERE "
                    "A_Code = '001'"),
              QStringLiteral("مرکزی|1|100001"));

    // A name in use is the unique index's, named on both engines.
    try {
        createWarehouse(QStringLiteral("مرکزی"));
        // Reached only when the procedure did not throw; without it a duplicate that was accepted
        // would pass unnoticed.
        ADD_FAILURE() << "a second warehouse of one name was made";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.constraint(), QStringLiteral("IX_AnbarId"));
    }
    // A code that is asked for and already in use is refused; it is not replaced by the next free
    // one.
    EXPECT_EQ(createWarehouse(QStringLiteral("سوم"), nullptr, QStringLiteral("002")), -2);
    // A name of blanks only counts as empty.
    EXPECT_EQ(createWarehouse(QStringLiteral("   ")), -5);
    // The system's codes from 900 up are never given; none below them is left.
    exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('899', 'آخر'), ('950', 'سیستم')");
    // With 899 taken, the code after it would be 900, which is in the reserved range; 950 does not
    // count as the highest one.
    EXPECT_EQ(createWarehouse(QStringLiteral("بیشتر")), -1);
    // 001, 002, 899 and 950: none of the refused attempts left a row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM AnbarId"), 4);
}

// The answers are met in turn as the data grows: -1 with no such warehouse, -2 while there are no
// goods at all, -3 for a warehouse that already has goods rows, and 1 when the rows are made.
TEST_P(Warehouses, FillingANewWarehouseWithEveryGoodsItem)
{
    EXPECT_EQ(call("Create_All_Kala_in_Anbar;1", {{"A_Code", "003"}}), -1);
    // Added before seed(), which brings only 001 and 002, so this warehouse stays without goods
    // rows.
    exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('003', 'تازه')");
    EXPECT_EQ(call("Create_All_Kala_in_Anbar;1", {{"A_Code", "003"}}), -2);
    seed();
    EXPECT_EQ(call("Create_All_Kala_in_Anbar;1", {{"A_Code", "001"}}), -3);
    EXPECT_EQ(call("Create_All_Kala_in_Anbar;1", {{"A_Code", "003"}}), 1);
    // One row for each of the three seeded goods, with no stock.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory WHERE A_Code = '003' AND Mojodi = 0"), 3);
}

// Each reason that stops a deletion is prepared alone on the seeded 002, so the answer can come
// from that reason only. The windows turn the number into a reaction through DelAnberIdAnswer,
// which is checked beside it.
TEST_P(Warehouses, DeletionAnswersInOneNumbering)
{
    // delKala says whether the goods rows may go with the warehouse. Without it, 002 is refused
    // with -2 just for its row of A; with it the procedure goes on to the other obstacles.
    struct Case
    {
        const char* what;
        const char* prepare;
        const char* code;
        bool delKala;
        int rv;
    } cases[] = {
        {"no such warehouse", nullptr, "009", false, -1},
        {"goods rows without movements", nullptr, "002", false, -2},
        {"a movement",
         "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In) VALUES ('A', "
         "'002', CURRENT_TIMESTAMP, 'AV', 1)",
         "002", true, -4},
        {"stock", "UPDATE Inventory SET Mojodi = 2 WHERE A_Code = '002'", "002", true, -5},
        {"a working invoice's line",
         "INSERT INTO TmpDFactor (Id, A_Code, K_Code) VALUES (1, '002', "
         "'A')",
         "002", true, -6},
        {"a stored warehouse document",
         "INSERT INTO H_Havaleh (Hv_Kind, Hv_Nu, Hv_Date, A_Code) "
         "VALUES ('HV', 1, CURRENT_TIMESTAMP, '002')",
         "002", true, -7},
        {"a cash station's default",
         "INSERT INTO Cash (Ch_Code, Defult_A_Code) VALUES ('9', '002')", "002", true, -8},
        {"goods rows deleted with it", nullptr, "002", true, 1},
    };
    seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs in its own transaction and is rolled back, so its prepared row, or the
        // deletion itself, is not there for the next case. The seed lies outside and stays.
        year().begin();
        if (c.prepare)
            exec(c.prepare);
        EXPECT_EQ(call("Del_AnberID;1", {{"A_Code", c.code}, {"Del_Kala", c.delKala}}), c.rv);
        // Only the answer 1 may change anything: one of the two warehouses goes. After a refusal
        // both are still there, and so is the goods row of 002.
        EXPECT_EQ(count("SELECT COUNT(*) FROM AnbarId"), c.rv == 1 ? 1 : 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory WHERE A_Code = '002'"), c.rv == 1 ? 0 : 1);
        // Every answer has its one reaction.
        EXPECT_NE(DelAnberIdAnswer(c.rv).kind, DelAnberIdReaction::Silent);
        year().rollback();
    }
    // Removed straight from the table to leave 001 as the only warehouse.
    exec("DELETE FROM AnbarId WHERE A_Code = '002'");
    // 001 still has a stock of 4, which alone would give -5, so the rule that the last warehouse
    // stays is decided before the stock is looked at.
    EXPECT_EQ(call("Del_AnberID;1", {{"A_Code", "001"}, {"Del_Kala", true}}), -3);
    // The one refusal that is a question: the window can ask and call again with Del_Kala set.
    EXPECT_EQ(DelAnberIdAnswer(-2).kind, DelAnberIdReaction::AskWithGoods);
    // 0 is none of the answers met above and leads to no message.
    EXPECT_EQ(DelAnberIdAnswer(0).kind, DelAnberIdReaction::Silent);
}

// Turning stock control on requires that no goods of the warehouse is below zero. The edit is
// saved whole or not at all, so the name and the keeper are checked as well as the flag.
TEST_P(Warehouses, StockControlIsRefusedWithOneNegativeRowAndNothingIsSaved)
{
    seed();
    exec("INSERT INTO Personnel (P_Code, P_Name) VALUES ('100001', 'رضا')");
    // One row below zero is enough; A in the same warehouse still has 4.
    exec("UPDATE Inventory SET Mojodi = -1 WHERE A_Code = '001' AND K_Code = 'B'");
    EXPECT_EQ(EditWarehouse(year(), QStringLiteral("001"), QStringLiteral("نو"), true,
                            QStringLiteral("100001")),
              WarehouseEdit::NegativeStock);
    // COALESCE shows a missing keeper as "-"; without it the NULL would make the whole joined text
    // NULL.
    EXPECT_EQ(value("SELECT A_Name || '|' || CtrlMojodi || '|' || COALESCE(M_PCode, '-') FROM "
                    "AnbarId WHERE A_Code = '001'"),
              QStringLiteral("مرکزی|0|-"));
    // Name and keeper alone change whatever the stock.
    EXPECT_EQ(EditWarehouse(year(), QStringLiteral("001"), QStringLiteral(" نو "), false,
                            QStringLiteral("100001")),
              WarehouseEdit::Saved);
    exec("UPDATE Inventory SET Mojodi = 0");
    // An empty keeper clears the one saved by the edit before, so "-" is read below.
    EXPECT_EQ(EditWarehouse(year(), QStringLiteral("001"), QStringLiteral("نو"), true, {}),
              WarehouseEdit::Saved);
    EXPECT_EQ(value("SELECT A_Name || '|' || CtrlMojodi || '|' || COALESCE(M_PCode, '-') FROM "
                    "AnbarId WHERE A_Code = '001'"),
              QStringLiteral("نو|1|-"));
    // An unknown code has an answer of its own and is not taken for a saved edit.
    EXPECT_EQ(EditWarehouse(year(), QStringLiteral("009"), QStringLiteral("x"), true, {}),
              WarehouseEdit::Gone);
}

// A user's list is ALL or codes with commas between them. The first half checks how a new code is
// written into the lists, the second how a list is read back and applied to the warehouse grid.
TEST_P(Warehouses, ANewCodeEntersTheVisibilityLists)
{
    // The four forms a stored list can have: ALL, a list of codes, NULL and empty.
    exec("INSERT INTO Users (User_Code, Vi_Anbar) VALUES ('1', 'ALL'), ('2', '001'), ('3', NULL), "
         "('4', '')");
    QString vi = QStringLiteral("before");
    // The empty third argument means the lists of all users, and the fourth names the current
    // user, whose new list is handed back in vi. The starting value "before" proves that vi was
    // really overwritten.
    AddAnbarToUserLists(year(), QStringLiteral("005"), {}, QStringLiteral("2"), vi);
    Query q(year(), QStringLiteral("SELECT Vi_Anbar FROM Users ORDER BY User_Code"));
    q.exec();
    QStringList lists;
    while (q.next())
        lists << q.at(0).toString();
    // ALL already covers the new code and stays as it is; NULL and empty both become the code
    // alone, with no comma in front.
    EXPECT_EQ(lists, (QStringList{QStringLiteral("ALL"), QStringLiteral("001,005"),
                                  QStringLiteral("005"), QStringLiteral("005")}));
    EXPECT_EQ(vi, QStringLiteral("001,005"));

    // One user's list only; a current user without a row keeps the list held.
    AddAnbarToUserLists(year(), QStringLiteral("006"), QStringLiteral("3"), {}, vi);
    EXPECT_EQ(value("SELECT Vi_Anbar FROM Users WHERE User_Code = '3'"), QStringLiteral("005,006"));
    EXPECT_EQ(value("SELECT Vi_Anbar FROM Users WHERE User_Code = '2'"), QStringLiteral("001,005"));
    EXPECT_EQ(vi, QStringLiteral("001,005"));

    // Blanks and case around ALL do not matter, and neither does the order of the codes. An empty
    // list, or one with only a comma, allows nothing; it does not mean all.
    struct Case
    {
        const char* list;
        bool allows001;
        bool allows002;
    } cases[] = {{"ALL", true, true},     {" all ", true, true}, {"001", true, false},
                 {"002,001", true, true}, {"", false, false},    {",", false, false}};
    seed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const WarehouseVisibility v = WarehouseVisibility::parse(QString::fromLatin1(c.list));
        EXPECT_EQ(v.allows(QStringLiteral("001")), c.allows001);
        // Only 001 and 002 exist, so the grid must show as many rows as there are codes allowed.
        EXPECT_EQ(column(WarehouseListSource(v), "A_Code").size(),
                  int(c.allows001) + int(c.allows002));
    }
}

// Both procedures number their refusals separately: -1 is an unknown warehouse when linking and a
// movement on record when unlinking.
TEST_P(Warehouses, LinkingAndUnlinkingAGoodsItem)
{
    seed();
    // The cases do not build on each other: C is linked to 002 in the fourth, but unlinking it
    // later answers -5, because that link was rolled back. The movement of B has 1 in and 1 out,
    // so it is the record that stops the unlinking and not a remaining stock.
    struct Case
    {
        const char* proc;
        const char* a;
        const char* k;
        const char* prepare;
        int rv;
    } cases[] = {
        {"AssignKalaToAnbar;1", "009", "C", nullptr, -1},
        {"AssignKalaToAnbar;1", "001", "Z", nullptr, -2},
        {"AssignKalaToAnbar;1", "001", "A", nullptr, -3},
        {"AssignKalaToAnbar;1", "002", "C", nullptr, 1},
        {"RemoveKalaFromAnbar;1", "001", "A", nullptr, -4},
        {"RemoveKalaFromAnbar;1", "001", "B",
         "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, Kr_Out) VALUES ('B', '001', "
         "CURRENT_TIMESTAMP, 'AV', 1, 1)",
         -1},
        {"RemoveKalaFromAnbar;1", "002", "C", nullptr, -5},
        {"RemoveKalaFromAnbar;1", "002", "A", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proc) + " " + c.a + " " + c.k);
        year().begin();
        if (c.prepare)
            exec(c.prepare);
        // Counted after the preparation and inside the transaction, so the difference is the
        // procedure's alone.
        const int before = count("SELECT COUNT(*) FROM Inventory");
        EXPECT_EQ(call(c.proc, {{"A_Code", c.a}, {"K_Code", c.k}}), c.rv);
        // A link adds one row and an unlink takes one away; a refusal must leave the number as it
        // was.
        const int change = c.rv != 1 ? 0 : (QByteArray(c.proc).startsWith("Assign") ? 1 : -1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Inventory"), before + change);
        year().rollback();
    }
    // The lists a goods item's links window shows.
    const WarehouseVisibility all = WarehouseVisibility::parse(QStringLiteral("ALL"));
    EXPECT_EQ(column(UnlinkedWarehousesSource(QStringLiteral("C"), all), "A_Code"),
              (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    EXPECT_EQ(column(LinkedWarehousesSource(QStringLiteral("A"), all), "A_Code"),
              (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    // A goods linked to both warehouses shows only the one the user may see.
    EXPECT_EQ(column(LinkedWarehousesSource(QStringLiteral("A"),
                                            WarehouseVisibility::parse(QStringLiteral("002"))),
                     "A_Code"),
              QStringList{QStringLiteral("002")});
}

// The grid and the printed report get their rows from two separate statements, so each case is put
// to both and must give the same list.
TEST_P(Warehouses, LimitModesListTheRowsTheySay)
{
    seed();
    // With these 002 holds all three goods, and the seed's two rows of 001 bring the full list to
    // five.
    exec("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', 'B', 9), ('002', 'C', 3)");
    // Below its minimum: 002/C (min 5, stock 3) and 002/B (min 20, stock 9); at it: 001/A.
    ASSERT_TRUE(SetStockLimit(year(), QStringLiteral("002"), QStringLiteral("C"),
                              LimitKind::Minimum, Quantity::fromWhole(5)));
    ASSERT_TRUE(SetStockLimit(year(), QStringLiteral("001"), QStringLiteral("A"),
                              LimitKind::Minimum, Quantity::fromWhole(4)));
    // Above a maximum: 002/B (max 8, stock 9); 001/A has stock 4 and no maximum (0).
    ASSERT_TRUE(SetStockLimit(year(), QStringLiteral("002"), QStringLiteral("B"),
                              LimitKind::Maximum, Quantity::fromWhole(8)));
    // A minimum above the maximum is taken as it is.
    ASSERT_TRUE(SetStockLimit(year(), QStringLiteral("002"), QStringLiteral("B"),
                              LimitKind::Minimum, Quantity::fromWhole(20)));
    // A limit is kept on the goods row of a warehouse, so with no such row nothing is saved and
    // the answer is false.
    EXPECT_FALSE(SetStockLimit(year(), QStringLiteral("002"), QStringLiteral("Z"),
                               LimitKind::Minimum, Quantity::fromWhole(1)));
    // A negative limit is refused even though the row exists.
    EXPECT_FALSE(SetStockLimit(year(), QStringLiteral("002"), QStringLiteral("C"),
                               LimitKind::Maximum, -Quantity::fromWhole(1)));

    // An empty warehouse means any of the visible ones, while an empty visible list means none at
    // all. Rows are written as warehouse and goods code together, such as "002B". 001 gives
    // nothing in either limit mode: A has 4 against a minimum of 4 and no maximum, and B has no
    // limit set.
    struct Case
    {
        LimitsMode mode;
        const char* warehouse;
        const char* visible;
        QStringList rows;
    } cases[] = {
        {LimitsMode::AllGoods, "", "ALL", {"001A", "001B", "002A", "002B", "002C"}},
        {LimitsMode::BelowMin, "", "ALL", {"002B", "002C"}},
        {LimitsMode::BelowMin, "001", "ALL", {}},
        {LimitsMode::AboveMax, "", "ALL", {"002B"}},
        {LimitsMode::AboveMax, "001", "ALL", {}},
        {LimitsMode::AllGoods, "", "001", {"001A", "001B"}},
        {LimitsMode::AllGoods, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " " + c.warehouse + " " + c.visible);
        LimitsRequest r;
        r.mode = c.mode;
        r.warehouse = QString::fromLatin1(c.warehouse);
        r.warehouses = WarehouseVisibility::parse(QString::fromLatin1(c.visible));
        const ui::GridSource s = LimitsSource(year().engine(), r);
        const QStringList a = column(s, "A_Code"), k = column(s, "K_Code");
        QStringList rows;
        for (int i = 0; i < a.size(); ++i)
            rows << a[i] + k[i];
        // The grid's order is not the subject here, so its rows are sorted before they are
        // compared.
        rows.sort();
        EXPECT_EQ(rows, c.rows);
        // The report reads the same rows.
        const LimitsStatement st = LimitsReportStatement(r);
        // The statement comes with its parameters apart from the text, and each one has to be
        // bound before it is run.
        Query q(year(), st.sql);
        for (const auto& [n, v] : st.params)
            q.bind(n, v);
        q.exec();
        QStringList report;
        while (q.next())
            report << q[u"A_Code"].toString() + q[u"K_Code"].toString();
        // Not sorted first, unlike the grid's rows: the report's statement itself has to give them
        // by warehouse and then by goods.
        EXPECT_EQ(report, c.rows);
    }
    // Stock at its minimum exactly is not below it; a maximum of 0 is never exceeded.
    exec("UPDATE Inventory SET Mojodi = 5, Kala_Max = 0 WHERE A_Code = '002' AND K_Code = 'C'");
    // With a maximum of 0 even a stock of a million is not above it, so A must stay out of the
    // last list.
    exec("UPDATE Inventory SET Mojodi = 1000000 WHERE A_Code = '001' AND K_Code = 'A'");
    LimitsRequest below;
    below.mode = LimitsMode::BelowMin;
    below.warehouses.all = true;
    // C now has 5 against a minimum of 5 and drops out; B, with 9 against 20, is the only one
    // left.
    EXPECT_EQ(column(LimitsSource(year().engine(), below), "K_Code"), QStringList{"B"});
    below.mode = LimitsMode::AboveMax;
    // B again, now for its stock of 9 over the maximum of 8.
    EXPECT_EQ(column(LimitsSource(year().engine(), below), "K_Code"), QStringList{"B"});
}

// The tree has two levels: sections without a parent and the shelves under them. Goods go on the
// lowest level only, so whether a section may take goods changes as its shelves come and go, which
// the test follows from the first shelf to the last.
TEST_P(Warehouses, SectionsAndShelvesKeepTheirTree)
{
    seed();
    // Without a parent the procedure makes a section, with one a shelf under it; the null has to
    // be passed as an integer null.
    auto part = [&](const char* a, const char* name, std::optional<qint64> parent) {
        StoredProc sp(year(), QStringLiteral("New_AnbarPart;1"));
        sp.param(QStringLiteral("A_Code")) = QString::fromLatin1(a);
        sp.param(QStringLiteral("AP_Name")) = QString::fromUtf8(name);
        sp.param(QStringLiteral("AP_Parent")) =
            parent ? db::Value(*parent) : db::Value::null(db::Value::Type::Integer);
        sp.execProc();
        return sp.returnValue();
    };
    // Looks in warehouse 001 only, because 002 gets a section of the same name and the name alone
    // would match both.
    auto idOf = [&](const char* name) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT AP_ID FROM AnbarPart WHERE AP_Name = "
                                            ":N AND A_Code = '001'"),
                             {{QStringLiteral("N"), QString::fromUtf8(name)}})
            .toInt64();
    };
    ASSERT_EQ(part("001", "راهرو ۱", std::nullopt), 1);
    EXPECT_EQ(part("001", "راهرو ۱", std::nullopt), -2);
    // Names are unique within a warehouse, so the same one is free in 002.
    EXPECT_EQ(part("002", "راهرو ۱", std::nullopt), 1);
    ASSERT_EQ(part("001", "راهرو ۲", std::nullopt), 1);
    const qint64 section = idOf("راهرو ۱");
    ASSERT_EQ(part("001", "قفسه الف", section), 1);
    // The name is taken in the whole warehouse and not just under its own section: another section
    // cannot have a shelf called the same.
    EXPECT_EQ(part("001", "قفسه الف", idOf("راهرو ۲")), -2);
    // A shelf holds no shelves; a section of another warehouse is no parent here.
    EXPECT_EQ(part("001", "زیر قفسه", idOf("قفسه الف")), -1);
    EXPECT_EQ(part("002", "قفسه ب", section), -1);
    EXPECT_EQ(part("001", "  ", std::nullopt), -1);

    // The list comes in the order of the tree: the first section, its shelf, then the second
    // section. The checks below rely on these positions.
    const std::vector<PartNode> tree = ReadWarehouseParts(year(), QStringLiteral("001"));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].AP_Name, QStringLiteral("راهرو ۱"));
    EXPECT_TRUE(tree[0].AP_HasChild);
    EXPECT_FALSE(AssignablePart(tree[0]));
    EXPECT_EQ(tree[1].AP_Under, section);
    EXPECT_TRUE(AssignablePart(tree[1]));
    EXPECT_TRUE(AssignablePart(tree[2])); // a section without shelves

    // The section with shelves cannot take a goods item; its shelf can.
    EXPECT_EQ(SetShelf(year(), QStringLiteral("001"), QStringLiteral("A"), section),
              ShelfChange::HasShelves);
    // The shelf belongs to 001, so for 002 it does not exist, although A has a row there.
    EXPECT_EQ(SetShelf(year(), QStringLiteral("002"), QStringLiteral("A"), tree[1].AP_ID),
              ShelfChange::NotThere);
    // The shelf is right, but C has no goods row in 001 that could carry it.
    EXPECT_EQ(SetShelf(year(), QStringLiteral("001"), QStringLiteral("C"), tree[1].AP_ID),
              ShelfChange::NoRow);
    EXPECT_EQ(SetShelf(year(), QStringLiteral("001"), QStringLiteral("A"), tree[1].AP_ID),
              ShelfChange::Done);
    EXPECT_EQ(
        value("SELECT AP_ID FROM Inventory WHERE A_Code = '001' AND K_Code = 'A'").toLongLong(),
        tree[1].AP_ID);

    // Refusals go from the outside in: -3 for a section that still has shelves, -2 for a shelf
    // that still has goods, -1 for a part that is gone. The calls below clear them in the opposite
    // order, first the goods, then the shelf, then the section.
    auto del = [&](qint64 id) { return call("Del_AnbarPart;1", {{"AP_ID", db::Value(id)}}); };
    EXPECT_EQ(del(section), -3);
    EXPECT_EQ(del(tree[1].AP_ID), -2);
    // No part given takes the goods off its shelf, which frees the shelf for deletion.
    ASSERT_EQ(SetShelf(year(), QStringLiteral("001"), QStringLiteral("A"), std::nullopt),
              ShelfChange::Done);
    EXPECT_EQ(del(tree[1].AP_ID), 1);
    EXPECT_EQ(del(tree[1].AP_ID), -1);
    // The section's last shelf gone, it takes goods again.
    EXPECT_TRUE(AssignablePart(ReadWarehouseParts(year(), QStringLiteral("001"))[0]));
    EXPECT_EQ(del(section), 1);

    // A rename to a name of the warehouse is the unique index's; to a new one it is saved.
    const qint64 second = idOf("راهرو ۲");
    // Made just to hold the name that the rename below runs into.
    ASSERT_EQ(part("001", "راهرو ۳", std::nullopt), 1);
    try {
        RenameWarehousePart(year(), second, QStringLiteral("راهرو ۳"));
        ADD_FAILURE() << "a duplicate name was saved";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.constraint(), QStringLiteral("IX_AnbarPart"));
    }
    // The failed rename must leave the section as it was, so that it can still be renamed.
    EXPECT_TRUE(RenameWarehousePart(year(), second, QStringLiteral("انبار سرد")));
    // No part has this id: the answer is false, with no exception.
    EXPECT_FALSE(RenameWarehousePart(year(), 987654, QStringLiteral("هیچ")));
}

// P_CODE goes in and out like a warehouse's A_Code: null asks for the next code, a value asks for
// that one. The test runs on one growing table, so the refusals in the middle also prove that they
// use up no code.
TEST_P(Warehouses, APersonnelMemberIsCreatedWithTheNextCode)
{
    auto create = [&](const QString& name, const QString& code = {}, const QString& guy = {}) {
        StoredProc sp(year(), QStringLiteral("New_Personnel;1"));
        sp.param(QStringLiteral("P_CODE")) =
            code.isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(code);
        sp.param(QStringLiteral("P_NAME")) = name;
        sp.param(QStringLiteral("P_MOBILe")) = QStringLiteral("0912");
        sp.param(QStringLiteral("P_IsActive")) = true;
        sp.param(QStringLiteral("P_BDATE")) = QDateTime(QDate(1990, 1, 2), QTime(0, 0));
        sp.param(QStringLiteral("P_LastWorkStatus")) = 1;
        // Set only for a member made from an existing person; otherwise the parameter is left
        // untouched.
        if (!guy.isEmpty())
            sp.param(QStringLiteral("D_G_Code")) = guy;
        sp.execProc();
        return std::pair(sp.returnValue(), sp.param(QStringLiteral("P_CODE")).asString());
    };
    // The first code in an empty table is 100001.
    EXPECT_EQ(create(QStringLiteral("رضا")), std::pair(1, QStringLiteral("100001")));
    EXPECT_EQ(create(QStringLiteral("علی")), std::pair(1, QStringLiteral("100002")));
    // The blanks are cut off before the names are compared, so this is the first member's name
    // again.
    EXPECT_EQ(create(QStringLiteral(" رضا ")).first, -2);
    EXPECT_EQ(create(QStringLiteral("حسن"), QStringLiteral("100001")).first, -3);
    EXPECT_EQ(create(QStringLiteral("  ")).first, -1);
    EXPECT_EQ(value("SELECT P_Name || '|' || P_Mobile || '|' || P_IsActice || '|' || "
                    "COALESCE(P_Tel, '-') FROM Personnel WHERE P_Code = '100002'"),
              QStringLiteral("علی|0912|1|-"));
    // A member made from a person shares its account, once.
    exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('7', '11030007')");
    // The third member: he gets 100003, because the three refused attempts before used up no code.
    EXPECT_EQ(create(QStringLiteral("مینا"), {}, QStringLiteral("7")).first, 1);
    // The person's account already belongs to a member, so a second one cannot be made from the
    // same person.
    EXPECT_EQ(create(QStringLiteral("سارا"), {}, QStringLiteral("7")).first, -8);
    EXPECT_EQ(value("SELECT Personnel_Code FROM Personnel_Acc WHERE Acc_Code = '11030007'"),
              QStringLiteral("100003"));
}

// Two threads stand for two stations and ask for codes at the same time. If reading the highest
// code and storing the new row could be interleaved, both would get the same code, or one of them
// an error; either would show in the checks at the end.
TEST_P(Warehouses, TwoStationsTakingCodesAtOnceGetDistinctOnes)
{
    constexpr int kEach = 6;
    // One element per station: each thread writes only to its own, so no lock is needed.
    QStringList codes[2], members[2];
    int failures[2] = {0, 0};
    auto station = [&](int s) {
        // Each station has a connection of its own, as two programs would; the fixture's year() is
        // used again only after both threads have ended.
        auto c = inst().newYearConnection();
        for (int i = 0; i < kEach; ++i) {
            StoredProc a(*c, QStringLiteral("Create_Anbar;1"));
            // The name carries the station and the turn, since warehouse names must be unique and
            // only the codes are meant to compete.
            a.param(QStringLiteral("A_Name")) = QStringLiteral("انبار %1-%2").arg(s).arg(i);
            a.param(QStringLiteral("A_Code")) = db::Value::null(db::Value::Type::Text);
            a.param(QStringLiteral("Ctrl")) = false;
            a.execProc();
            StoredProc p(*c, QStringLiteral("New_Personnel;1"));
            p.param(QStringLiteral("P_NAME")) = QStringLiteral("پرسنل %1-%2").arg(s).arg(i);
            p.param(QStringLiteral("P_CODE")) = db::Value::null(db::Value::Type::Text);
            p.execProc();
            // Counted here and checked in the main thread after the joins; a turn that failed adds
            // no code to the lists.
            if (a.returnValue() != 1 || p.returnValue() != 1) {
                ++failures[s];
                continue;
            }
            codes[s] << a.param(QStringLiteral("A_Code")).asString();
            members[s] << p.param(QStringLiteral("P_CODE")).asString();
        }
    };
    std::thread a(station, 0), b(station, 1);
    // Both threads must have ended before the lists and the counters are read.
    a.join();
    b.join();
    EXPECT_EQ(failures[0] + failures[1], 0);
    // A set keeps equal codes once, so the union has 2 x 6 = 12 entries only when no code was
    // given twice.
    EXPECT_EQ((QSet<QString>(codes[0].begin(), codes[0].end()) +
               QSet<QString>(codes[1].begin(), codes[1].end()))
                  .size(),
              2 * kEach);
    EXPECT_EQ((QSet<QString>(members[0].begin(), members[0].end()) +
               QSet<QString>(members[1].begin(), members[1].end()))
                  .size(),
              2 * kEach);
    // Twelve distinct codes with 012 as the highest means 001 to 012 without a gap. MAX compares
    // text here, which works because the codes are padded to three digits.
    EXPECT_EQ(value("SELECT MAX(A_Code) FROM AnbarId"), QStringLiteral("012"));
}

TAVRIK_INSTANTIATE_DB_TEST(Warehouses);

} // namespace
