// The working invoice in its two stores: the same lines give the same header, a header takes
// its rows with it, the daily clean-up, additions and deductions with their duplicate key,
// 64-bit line ids, the temporary payment sums, and the totals with the discount rules.
#include "common/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/StoredProc.h"
#include "rules/InvoiceTotals.h"
#include "tests/retail/RetailFixture.h"

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// The helpers below let one test body run the same steps on the local and the server store and
// expect equal results. The year() connection serves the server store's rows, while local is the
// other store's own database.
class WorkingInvoiceDb : public test::RetailDbTest
{
protected:
    // The local store comes first, and the first test relies on this order staying the same
    // between calls when it indexes its line ids.
    std::vector<WorkingInvoiceStore*> stores() { return {localStore.get(), serverStore.get()}; }
    static const char* name(WorkingInvoiceStore* s) { return s->isLocal() ? "local" : "server"; }

    // Prices and quantities come as text so that they are parsed exactly and never pass through a
    // double. The goods codes are fixed, so a test that needs other goods changes K_Code on the
    // result.
    LineValues values(const char* price, const char* q, const char* tax = "0",
                      const char* duty = "0", const char* discount = "0")
    {
        LineValues v;
        v.A_Code = QStringLiteral("001");
        v.K_Code = QStringLiteral("0001");
        v.Price = money(price);
        v.K_Qty1 = qty(q);
        v.K_Tax = money(tax);
        v.K_Duty = money(duty);
        v.Takhfif = money(discount);
        return v;
    }
    // Puts an item into the OU table of year(). Kind 0 is a deduction and kind 1 an addition; the
    // tests give either a percent or a price and leave the other at zero, so percent "5" with
    // price "0" means 5 % of the payable.
    void item(int id, int kind, bool autoCalc, const char* percent, const char* price)
    {
        Query(year(), QStringLiteral("INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, "
                                     "OU_Def_Desc, OU_IsActive, OU_AutoCalc, OU_DefPercent, "
                                     "OU_DefPrice) VALUES (:I, 1, :K, '6101', :D, 1, :A, :P, :F)"))
            .bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("D"), QStringLiteral("مورد %1").arg(id))
            .bind(QStringLiteral("A"), autoCalc ? 1 : 0)
            .bind(QStringLiteral("P"), money(percent))
            .bind(QStringLiteral("F"), money(price))
            .exec();
    }
    // The statement must name its parameter :Id, because that is the one name bound here.
    int rows(db::Connection& c, const char* sql, qint64 id)
    {
        return Query::scalar(c, QString::fromLatin1(sql), {{QStringLiteral("Id"), Value(id)}})
            .toInt();
    }
};

TEST_P(WorkingInvoiceDb, BothStoresKeepTheSameHeaderThroughInsertsUpdatesAndDeletes)
{
    const qint64 l = localStore->create(QStringLiteral("1"), QStringLiteral("7"));
    const qint64 s = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    ASSERT_GT(l, 0);
    ASSERT_GT(s, 0);
    struct Step
    {
        char op; // i insert, u update line n, d delete line n
        int line;
        const char *price, *qty, *tax, *duty, *discount;
        const char* sumPrice; // expected header Sum_Price afterwards
    } steps[] = {
        {'i', 0, "1234.5", "3", "0", "0", "0", "3704"}, // 3703.5, halves away from zero
        {'i', 1, "1000", "2", "90", "10", "50", "5704"},
        {'i', 2, "2500", "1.5", "0", "0", "0", "9454"},
        {'u', 1, "1000", "5", "450", "50", "0", "12454"},
        {'d', 0, nullptr, nullptr, nullptr, nullptr, nullptr, "8750"},
        {'u', 2, "2000", "1.5", "0", "0", "0", "8000"},
        {'d', 1, nullptr, nullptr, nullptr, nullptr, nullptr, "3000"},
        {'d', 2, nullptr, nullptr, nullptr, nullptr, nullptr, "0"},
    };
    // The first index is the store's place in stores(), the second the step's line number. Row ids
    // are kept per store because the two databases number their rows independently.
    qint64 lineIds[2][3] = {};
    int n = 0;
    for (const Step& st : steps) {
        // Every step builds on the rows left by the earlier ones, so the step number in a failure
        // tells where the two headers first parted.
        SCOPED_TRACE(n++);
        int k = 0;
        for (WorkingInvoiceStore* store : stores()) {
            const qint64 id = store->isLocal() ? l : s;
            if (st.op == 'i')
                lineIds[k][st.line] =
                    store->insertLine(id, values(st.price, st.qty, st.tax, st.duty, st.discount));
            else if (st.op == 'u')
                EXPECT_TRUE(store->updateLine(
                    lineIds[k][st.line], values(st.price, st.qty, st.tax, st.duty, st.discount)));
            else
                store->deleteLine(id, lineIds[k][st.line]);
            // The totals are worked out before the headers are compared. The empty rule adds no
            // discount of its own, so Sum_Takhfif holds the line discounts alone.
            AssighHeadTemp(*store, id, DiscountRule());
            ++k;
        }
        auto lh = *localStore->header(l);
        auto sh = *serverStore->header(s);
        // These are copies, so the ids can be cleared; the id is the one field in which equal
        // invoices may differ between the stores.
        lh.Id = sh.Id = 0;
        EXPECT_EQ(lh, sh);
        EXPECT_EQ(sh.Sum_Price, money(st.sumPrice));
        EXPECT_EQ(sh.Tot_Price, sh.Sum_Price + sh.Sum_Tax - sh.Sum_Takhfif);
    }
    // Deleting the last line leaves the header in place with its sums back at zero, so it can
    // still be read here.
    const auto h = *serverStore->header(s);
    EXPECT_EQ(h.Items, 0);
    EXPECT_EQ(h.Sum_Tax, Currency());
    EXPECT_EQ(h.Sum_Takhfif, Currency());
}

TEST_P(WorkingInvoiceDb, LineAmountsRoundHalvesAwayFromZeroInBothStores)
{
    struct Case
    {
        const char *price, *qty, *sum;
    } cases[] = {
        {"1234.5", "3", "3704"},                // 3703.5
        {"0.35", "3", "1"},                     // 1.05, not a double's 1.0499..
        {"1.1", "1000", "1100"},                // not 1100.0001
        {"2.5", "1", "3"},                      // a half
        {"0.0001", "5000", "1"},                // 0.5 from the smallest amounts
        {"99999.9999", "2.5", "250000"},        // 249999.99975
        {"0.5", "0.001", "0"},                  // 0.0005
        {"12345678.1234", "7.125", "87962957"}, // 87962956.62922...
    };
    const qint64 l = localStore->create(QStringLiteral("1"), QStringLiteral("7"));
    const qint64 s = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " x " + c.qty);
        // All cases go into one invoice per store, which is why each amount is read back by its
        // own row id and not from the header's sum.
        const qint64 lr = localStore->insertLine(l, values(c.price, c.qty));
        const qint64 sr = serverStore->insertLine(s, values(c.price, c.qty));
        EXPECT_EQ(localStore->line(l, lr)->Sum_Price, money(c.sum));
        EXPECT_EQ(serverStore->line(s, sr)->Sum_Price, money(c.sum));
    }
}

TEST_P(WorkingInvoiceDb, DeletingAHeaderRemovesItsLinesItemsAndPayments)
{
    // The item has to exist before it is added to an invoice: N_TmpBill_OU answers -1 for an OU_Id
    // it does not know.
    item(1, 0, false, "0", "500");
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        // A second invoice with a line of its own shows that the removal is bound to the id and
        // does not empty the table for the station.
        const qint64 other = store->create(QStringLiteral("1"), QStringLiteral("7"));
        store->insertLine(id, values("100", "1"));
        store->insertLine(other, values("100", "1"));
        ASSERT_TRUE(
            store->addItem(id, 1, 0, money("500"), QString(), QStringLiteral("P"), money("500")));
        db::Connection& c = store->lineConnection();
        // The payment header hangs on the invoice through TmpHFoID. Its id is asserted to be
        // positive first, since otherwise a failed insert would make the later count of 0 pass
        // without proving anything.
        StoredProc p(c, QStringLiteral("New_TmpH_Daryaft_VajhPOS"));
        p.param(QStringLiteral("TmpHFoID")) = qlonglong(id);
        p.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        p.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        p.execProc();
        ASSERT_GT(p.returnValue(), 0);

        // The two codes repeat those given to create(); the server store keeps the header when
        // they do not match.
        store->remove(id, QStringLiteral("1"), QStringLiteral("7"));
        EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM TmpDFactor WHERE Id = :Id", id), 0);
        EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM TmpFOU WHERE H_Id = :Id", id), 0);
        EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM TmpHVajh WHERE TmpHFoID = :Id", id), 0);
        EXPECT_EQ(rows(year(), "SELECT COUNT(*) FROM TmpHFactor WHERE Id = :Id", id), 0);
        EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM TmpDFactor WHERE Id = :Id", other), 1);
    }
}

TEST_P(WorkingInvoiceDb, ClosingAWindowDeletesOnlyItsOwnStationsServerHeader)
{
    const qint64 id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    // The id is right but the first code differs from the one given to create(), so this call must
    // leave the header alone. The second call, with both codes matching, removes it.
    serverStore->remove(id, QStringLiteral("2"), QStringLiteral("7"));
    EXPECT_TRUE(serverStore->header(id));
    serverStore->remove(id, QStringLiteral("1"), QStringLiteral("7"));
    EXPECT_FALSE(serverStore->header(id));
}

TEST_P(WorkingInvoiceDb, YesterdaysHeadersAreCleanedWithTheirLines)
{
    // The old date and the cut-off both come from Clock, so the header lies one day before the
    // limit whatever time Clock gives.
    const QDateTime yesterday = Clock::now().addDays(-1);
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 old = store->create(QStringLiteral("1"), QStringLiteral("7"));
        const qint64 today = store->create(QStringLiteral("1"), QStringLiteral("7"));
        store->insertLine(old, values("100", "1"));
        store->insertLine(today, values("100", "1"));
        db::Connection& c = store->lineConnection();
        // The date is moved back by a direct update because create() takes no date. It runs on the
        // store's line connection, the same one the clean-up is given.
        Query(c, QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = :D WHERE Id = :Id"))
            .bind(QStringLiteral("D"), yesterday)
            .bind(QStringLiteral("Id"), qlonglong(old))
            .exec();
        // Headers dated before the given day go and take their lines along; today's header is not
        // earlier than the limit and keeps its line.
        app::DeleteEarlierTmpHeaders(c, Clock::today());
        EXPECT_FALSE(store->header(old));
        EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM TmpDFactor WHERE Id = :Id", old), 0);
        EXPECT_EQ(store->lines(today).size(), 1);
    }
}

TEST_P(WorkingInvoiceDb, ASecondRowOfTheSameItemIsADuplicateAndKeepsTheFirst)
{
    item(3, 1, false, "0", "700");
    const qint64 id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    // Calls the procedure directly on the server connection, so the test sees its bare return
    // value and the database error itself instead of what a store makes of them.
    auto add = [&](const char* price) {
        StoredProc sp(year(), QStringLiteral("N_TmpBill_OU;1"));
        sp.param(QStringLiteral("Tmp_Id")) = qlonglong(id);
        sp.param(QStringLiteral("OU_Id")) = 3;
        sp.param(QStringLiteral("OU_Price")) = money(price);
        sp.param(QStringLiteral("OU_SanadDesc")) = QStringLiteral("حمل");
        sp.param(QStringLiteral("OU_DefKind")) = QStringLiteral("P");
        sp.param(QStringLiteral("OU_DefValue")) = money(price);
        sp.execProc();
        return sp.returnValue();
    };
    EXPECT_EQ(add("700"), 1);
    try {
        // The failure line is reached only if the second insert raises nothing; a duplicate is
        // expected to arrive as an exception, not as a return value.
        add("900");
        ADD_FAILURE() << "no duplicate";
    } catch (const db::DbError& e) {
        // The duplicate is recognised by the name of the unique index, so renaming IX_TmpFOU_1 in
        // the schema breaks this check.
        EXPECT_TRUE(e.isDuplicate(QStringLiteral("IX_TmpFOU_1"))) << e.message().toStdString();
    }
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT OU_Price FROM TmpFOU WHERE H_Id = :Id"),
                            {{QStringLiteral("Id"), Value(qlonglong(id))}})
                  .toCurrency(),
              money("700"));
    // No totals call comes before this, so the addition sum follows from the insert itself, and
    // the refused 900 has left no trace in it.
    EXPECT_EQ(serverStore->header(id)->Sum_Afzayandeh, money("700"));
    // An item the server does not know is refused.
    StoredProc sp(year(), QStringLiteral("N_TmpBill_OU;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(id);
    sp.param(QStringLiteral("OU_Id")) = 99;
    sp.execProc();
    // An unknown item is reported through the return value with no exception, unlike a duplicate,
    // so a caller has to look at both.
    EXPECT_EQ(sp.returnValue(), -1);
}

TEST_P(WorkingInvoiceDb, LineIdsPastThirtyTwoBitsComeBackExactly)
{
    // This is above 4294967296, the first value that does not fit in 32 bits. An id cut to 32 bits
    // on its way back would read 705032711 and fail the comparison.
    const qint64 big = 5'000'000'007LL;
    // SQLite's sequence table holds the last id given out, so it is set one lower than the id
    // wanted; RESTART WITH names the next id itself. Both lead to 5000000007.
    if (year().isSQLite())
        exec(year(), "INSERT OR REPLACE INTO sqlite_sequence (name, seq) VALUES ('TmpDFactor', "
                     "5000000006)");
    else
        exec(year(), "ALTER TABLE TmpDFactor ALTER COLUMN RowID RESTART WITH 5000000007");
    // The local database is SQLite whatever year() is, so no branch is needed here.
    exec(local, "INSERT OR REPLACE INTO sqlite_sequence (name, seq) VALUES ('TmpDFactor', "
                "5000000006)");
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        const qint64 row = store->insertLine(id, values("10", "1"));
        EXPECT_EQ(row, big);
        // The large id also has to survive as an input: a shortened one would miss the row, and
        // the amount would not become 20 x 2 = 40.
        EXPECT_TRUE(store->updateLine(row, values("20", "2")));
        EXPECT_EQ(store->line(id, row)->Sum_Price, money("40"));
    }
}

TEST_P(WorkingInvoiceDb, TrackingRowsGoToTheNewServerLineUnlessItsIdIsPastTheBound)
{
    const qint64 id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    // Stores a tracking row that knows its invoice and goods but not its line, as it stands before
    // the line is inserted.
    auto chosen = [&](const char* table, const char* goods) {
        Query(year(), QStringLiteral("INSERT INTO %1 (TmpHeader_id, A_Code, K_Code, Val) VALUES "
                                     "(:H, '001', :K, 'x')")
                          .arg(QLatin1String(table)))
            .bind(QStringLiteral("H"), qlonglong(id))
            .bind(QStringLiteral("K"), QString::fromLatin1(goods))
            .exec();
    };
    // Returns the line a tracking row belongs to, with 0 for none. It searches by goods code
    // alone, so a code may occur once per table in this test.
    auto parent = [&](const char* table, const char* goods) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COALESCE(TmpDetail_RowId, 0) FROM %1 WHERE "
                                            "K_Code = :K")
                                 .arg(QLatin1String(table)),
                             {{QStringLiteral("K"), Value(QString::fromLatin1(goods))}})
            .toInt64();
    };
    for (const char* t : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
        chosen(t, "0001");
    LineValues v = values("10", "1");
    // Inserting the line is what ties the waiting rows of the same invoice and goods to it; the
    // test makes no separate call for that.
    const qint64 row = serverStore->insertLine(id, v);
    for (const char* t : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
        EXPECT_EQ(parent(t, "0001"), row) << t;

    // On either database the next row id becomes 922337203685477591, which the check below
    // confirms to be above kTrackingIdBound.
    if (year().isSQLite())
        exec(year(), "UPDATE sqlite_sequence SET seq = 922337203685477590 WHERE name = "
                     "'TmpDFactor'");
    else
        exec(year(), "ALTER TABLE TmpDFactor ALTER COLUMN RowID RESTART WITH 922337203685477591");
    chosen("Tmp_Serial", "0002");
    // A new goods code is needed because the rows for 0001 already have their line, and parent()
    // tells rows apart by this code.
    v.K_Code = QStringLiteral("0002");
    const qint64 big = serverStore->insertLine(id, v);
    EXPECT_GT(big, kTrackingIdBound);
    // Past the bound the line itself is still inserted, but the tracking row stays without a
    // parent.
    EXPECT_EQ(parent("Tmp_Serial", "0002"), 0);
}

TEST_P(WorkingInvoiceDb, PaymentSumsFollowLinesAddedAndDeletedDirectly)
{
    // Kind 0 counts in Sum_Naghd, 1 in Sum_Cheqe and 4 in Sum_Credit: 1000, 2500 + 500 = 3000 and
    // 300 + 200 = 500, in all 4500 over five rows.
    struct Line
    {
        const char* kind;
        const char* price;
    } lines[] = {{"0", "1000"}, {"1", "2500"}, {"1", "500"}, {"4", "300"}, {"4", "200"}};
    for (db::Connection* c : {&year(), &local}) {
        SCOPED_TRACE(c->isSQLite() ? "sqlite" : "pg");
        StoredProc h(*c, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = 1;
        h.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        h.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        h.execProc();
        // The return value is the new header's Id_Vajh, which the payment rows below name as V_Id.
        const int vajh = h.returnValue();
        for (const Line& l : lines) {
            StoredProc sp(*c, QStringLiteral("N_TmpVajh_Record;1"));
            sp.param(QStringLiteral("V_Id")) = vajh;
            sp.param(QStringLiteral("V_kind")) = QString::fromLatin1(l.kind);
            sp.param(QStringLiteral("V_Price")) = money(l.price);
            sp.param(QStringLiteral("V_Date")) = Clock::now();
            sp.param(QStringLiteral("Se_Acc")) = QStringLiteral("1101");
            sp.execProc();
            EXPECT_EQ(sp.returnValue(), 1);
        }
        // Reads the header anew on each call, so every check sees what the statement just before
        // it left behind.
        auto sums = [&] {
            Query q(*c, QStringLiteral("SELECT Sum_Naghd, Sum_Cheqe, Sum_Credit, Items_Vajh, "
                                       "Tot_Vajh FROM TmpHVajh WHERE Id_Vajh = :Id"));
            q.bind(QStringLiteral("Id"), vajh).first();
            return std::make_tuple(q.at(0).toCurrency(), q.at(1).toCurrency(), q.at(2).toCurrency(),
                                   q.at(3).toInt(), q.at(4).toCurrency());
        };
        EXPECT_EQ(sums(),
                  std::make_tuple(money("1000"), money("3000"), money("500"), 5, money("4500")));
        // The rows are deleted by plain SQL, so the sums must follow without help from a store
        // method. The filter takes the 2500 and the 200 and leaves 1000 + 500 + 300 = 1800 in
        // three rows.
        Query(*c, QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :Id AND V_kind IN ('1', '4') "
                                 "AND V_Price IN (2500, 200)"))
            .bind(QStringLiteral("Id"), vajh)
            .exec();
        EXPECT_EQ(sums(),
                  std::make_tuple(money("1000"), money("500"), money("300"), 3, money("1800")));
        // The discount of the receipt counts in its total.
        Query(*c, QStringLiteral("UPDATE TmpHVajh SET Takhfif = 100 WHERE Id_Vajh = :Id"))
            .bind(QStringLiteral("Id"), vajh)
            .exec();
        EXPECT_EQ(std::get<4>(sums()), money("1900"));
        // An unknown kind or header is refused and adds nothing.
        for (const auto& [id, kind] : {std::pair{vajh, "9"}, std::pair{vajh + 1000, "0"}}) {
            StoredProc sp(*c, QStringLiteral("N_TmpVajh_Record;1"));
            sp.param(QStringLiteral("V_Id")) = id;
            sp.param(QStringLiteral("V_kind")) = QString::fromLatin1(kind);
            sp.param(QStringLiteral("V_Price")) = money("1");
            sp.execProc();
            EXPECT_EQ(sp.returnValue(), -1);
        }
        EXPECT_EQ(std::get<3>(sums()), 3);
    }
}

// The rule is a pure calculation on its arguments, so this is a plain test that needs no database.
TEST(InvoiceRuleDiscount, KindAGivesAnAmountOrAPercentOfGoodsAndTax)
{
    // FreeKind 1 takes a percent of goods plus tax: 10 % of 1000 + 90 is 109. FreeKind 0 is a
    // fixed amount, not limited by the goods (5000 on 1000), but it falls to 0 once no line is
    // left. Other kinds of rule give nothing here.
    struct Case
    {
        const char* kind;
        int freeKind;
        const char* freeQt;
        bool hasLines;
        const char *price, *tax, *discount;
    } cases[] = {
        {"A", 1, "10", true, "1000", "90", "109"},
        {"A", 1, "10", true, "1005", "0", "101"}, // 100.5 away from zero
        {"A", 0, "5000", true, "1000", "0", "5000"},
        {"A", 0, "5000", false, "0", "0", "0"}, // every line deleted
        {"A", 2, "10", true, "1000", "0", "0"},
        {"L", 1, "10", true, "1000", "0", "0"},
        {"", 1, "10", true, "1000", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.price);
        DiscountRule r;
        if (*c.kind)
            r.DisCount_ID = QStringLiteral("1");
        r.Dis_KindOfKala = QString::fromLatin1(c.kind);
        r.Dis_FreeKind = c.freeKind;
        r.Dis_FreeQt = *Currency::parse(QString::fromLatin1(c.freeQt));
        EXPECT_EQ(InvoiceRuleDiscount(r, c.hasLines, *Currency::parse(QString::fromLatin1(c.price)),
                                      *Currency::parse(QString::fromLatin1(c.tax))),
                  *Currency::parse(QString::fromLatin1(c.discount)));
    }
}

TEST_P(WorkingInvoiceDb, TotalsCarryTheRuleDiscountAndPercentItemsInBothStores)
{
    item(1, 0, true, "5", "0");    // automatic deduction of 5 %
    item(2, 1, true, "0", "2000"); // automatic fixed addition
    // An active rule of 10 % on goods and tax; its discount is part of Takhfif and is taken off
    // before the percent deduction is worked out.
    DiscountRule rule;
    rule.DisCount_ID = QStringLiteral("4");
    rule.Dis_KindOfKala = QStringLiteral("A");
    rule.Dis_FreeKind = 1;
    rule.Dis_FreeQt = money("10");
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        QStringList errors;
        // Adds the items marked OU_AutoCalc to the invoice. Problems arrive through the callback,
        // so the list must be empty after the first walk.
        LoadAutoAdditionsAndDeductions(*store, id, Currency(),
                                       [&](const QString& e) { errors << e; });
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();
        InvoiceTotals t = AssighHeadTemp(*store, id, rule);
        EXPECT_EQ(t.Ezafat, money("2000")); // an empty invoice shows its fixed addition
        EXPECT_EQ(t.TotPrice, money("2000"));
        EXPECT_EQ(t.Kosorat, Currency());

        const qint64 row = store->insertLine(id, values("1000", "1", "90"));
        t = AssighHeadTemp(*store, id, rule);
        EXPECT_EQ(t.Takhfif, money("109"));
        // deduction: 5 % of 1000 + 90 - 109 = 49.05 -> 49
        EXPECT_EQ(t.Kosorat, money("49"));
        EXPECT_EQ(t.TotPrice, money("2932")); // 1090 - 109 - 49 + 2000
        // The result returned to the caller and the header row must agree, as AssighHeadTemp also
        // writes the total to the store.
        EXPECT_EQ(store->header(id)->Tot_Price, money("2932"));

        // A line discount of 100 on 1010 of goods: the rule gives 101, and 5 % of
        // 1010 - 100 - 101 = 40.45 -> 40.
        store->updateLine(row, values("1010", "1", "0", "0", "100"));
        t = AssighHeadTemp(*store, id, rule);
        // The line's 100 and the rule's 101 add up. The rule works on the full 1010, not on the
        // 910 left after the line discount.
        EXPECT_EQ(t.Takhfif, money("201"));
        EXPECT_EQ(t.Kosorat, money("40"));
        // The update also replaced the tax of 90 with 0, hence 1010 - 201 - 40 + 2000 = 2769.
        EXPECT_EQ(t.TotPrice, money("2769"));

        // A second automatic walk meets the items already there: the server's duplicate
        // message for each kind, a local statement's error to the caller.
        errors.clear();
        auto again = [&] {
            LoadAutoAdditionsAndDeductions(*store, id, Currency(),
                                           [&](const QString& e) { errors << e; });
        };
        if (store->isLocal()) {
            EXPECT_THROW(again(), db::DbError);
        } else {
            again();
            // The server walk goes on after the first duplicate and reports both items. The size
            // is asserted first because errors[0] must exist for the next check.
            ASSERT_EQ(errors.size(), 2);
            EXPECT_TRUE(errors[0].startsWith(InvoiceTexts::ItemDuplicate));
        }
    }
}

TEST_P(WorkingInvoiceDb, PercentItemsKeepTheirAmountsWhileThePayableIsZero)
{
    item(1, 0, false, "5", "0");
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(name(store));
        const qint64 id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        // "D" marks the value 5 as a percent, while "P" elsewhere marks a price. The starting
        // amount of 30 is deliberately not what 5 % would give.
        store->addItem(id, 1, 0, money("30"), QString(), QStringLiteral("D"), money("5"));
        InvoiceTotals t = AssighHeadTemp(*store, id, DiscountRule());
        // 0 goods - 30 deduction is not 0: the item is recomputed to 5 % of nothing.
        EXPECT_EQ(t.Kosorat, Currency());
        EXPECT_EQ(t.TotPrice, Currency());
        store->addItem(id, 2, 1, money("0"), QString(), QStringLiteral("P"), money("0"));
        // The amount is put back to 30 so that an unwanted recalculation would show: 5 % of
        // nothing would turn it into 0 again.
        store->setItemPrice(id, 1, money("30"));
        store->sumItems(id);
        InvoiceTotals zero;
        RecalcPercentAdditions(*store, id, zero); // payable shown 0: nothing changes
        EXPECT_EQ(Query::scalar(store->lineConnection(),
                                QStringLiteral("SELECT OU_Price FROM TmpFOU WHERE H_Id = :Id AND "
                                               "OU_ID = 1"),
                                {{QStringLiteral("Id"), Value(qlonglong(id))}})
                      .toCurrency(),
                  money("30"));
    }
}

TEST_P(WorkingInvoiceDb, TheActiveRuleIsTheOneWhoseStartAndEndHoldNow)
{
    exec(year(), "INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, Dis_FromTime, Dis_ToDate, "
                 "Dis_ToTime, Dis_KindOfKala, Dis_FreeKind, Dis_FreeQty) VALUES "
                 "(1, '2024-06-01', '10:00:00', '2024-06-01', '12:00:00', 'A', 1, 10), "
                 "(2, '2024-06-02', '00:01:00', '2024-06-03', '23:59:00', 'L', 0, 0)");
    // Both limits belong to the rule: 10:00:00 and 12:00:00 still find rule 1, and one second
    // later none is active. The order matters, as a case without a rule expects the kind left by
    // the case before it.
    struct Case
    {
        const char* at;
        const char* id;
        const char* kind;
    } cases[] = {{"2024-06-01T10:00:00", "1", "A"},
                 {"2024-06-01T12:00:00", "1", "A"},
                 {"2024-06-01T12:00:01", "", "A"},
                 {"2024-06-03T08:00:00", "2", "L"},
                 {"2024-06-04T08:00:00", "", "L"}};
    // One rule object serves all cases on purpose. With none active, loading clears DisCount_ID
    // but keeps the kind, which a fresh object per case could not show.
    DiscountRule r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        LoadActiveRetailDiscounts(year(),
                                  QDateTime::fromString(QString::fromLatin1(c.at), Qt::ISODate), r);
        EXPECT_EQ(r.DisCount_ID, QString::fromLatin1(c.id));
        EXPECT_EQ(r.Dis_KindOfKala, QString::fromLatin1(c.kind)); // kept when none is active
    }
}

} // namespace

// The TEST_P bodies run only for the parameters an instantiation supplies; the plain discount test
// does not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(WorkingInvoiceDb);
