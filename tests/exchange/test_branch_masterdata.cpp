// The centre's master data on a branch, against the fake centre on both engines: a whole
// scenario of new, edited and deleted objects of every kind ending with the expected rows and
// every change confirmed; the announcements in batches with their count; a fetch answering
// another count; an apply failing part way; a refused confirmation settled by the next call;
// the passes bounded; the value rules of the apply steps; a new customer at the centre.
#include "common/Clock.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchSyncData.h"
#include "exchange/branch/MasterData.h"
#include "platform/db/Query.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange::branch;
using tavrik::test::FakeCentre;
using Part = FakeCentre::Part;
using Row = FakeCentre::Row;

namespace {

// The clock stands here for each test. The queued changes are stamped 09:00 on the same day, an
// hour earlier, and the discount of the long scenario, 1 to 31 December, is running.
const QDateTime kMasterDataNow(QDate(2026, 12, 18), QTime(10, 0));

// A test queues changes in `centre` or scripts its answers, calls `engine` (or a MasterDataSync
// over it), then reads the branch tables, the ids the centre saw confirmed and the texts caught in
// `good` and `bad`. Each test runs with a new fixture, so change ids may start at 1 again.
class MasterData : public test::DbTest
{
protected:
    // The engine is built last, so the clock, the link settings and the branch's option row are in
    // place for whatever it reads on being made.
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::set(kMasterDataNow);
        // The fake centre is reached over plain HTTP, so both the scheme and the client's own
        // switch have to be set; one without the other is not enough to rely on.
        CentreLink().scheme = QStringLiteral("http");
        auto& h = CentreLink().client.http;
        h.allowPlainHttp = true;
        // Milliseconds. The whole call may take 6 s, the sum of the two 3 s limits, so a call that
        // hangs fails its test in seconds and does not stall the run.
        h.connectTimeoutMs = 3000;
        h.readTimeoutMs = 3000;
        h.deadlineMs = 6000;
        // Emptied first, so that the row inserted next is the one option row and there is no
        // second centre to pick.
        year().execute(QStringLiteral("DELETE FROM branch.Br_Option"));
        // The port is read from the running fake, not fixed here. Br_AnbarID '1' has to match the
        // AnbarId row below: it is the warehouse where a new goods item gets its Inventory row.
        db::Query(year(), QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, "
                                         "BrPass, CrStaticIP, CrPort, Br_AnbarID) VALUES (7, "
                                         "'شعبه ۷', :U, :P, '127.000.000.001', :Port, '1')"))
            .bind(QStringLiteral("U"), centre.user)
            .bind(QStringLiteral("P"), centre.password)
            .bind(QStringLiteral("Port"), QString::number(QUrl(centre.base()).port()))
            .exec();
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('1', 'انبار شعبه')");
        // The heading persons' accounts are made under.
        exec("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')");
        exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1103', 'بدهکاران', 3, 0)");
        // Three starting forms of the visible-codes lists: everything, a list of codes, and NULL.
        // A new goods item or person has to be added to each in its own way.
        exec("INSERT INTO Users (User_Code, User_Name, Vi_Guys, Vi_Kala) VALUES ('1', 'a', "
             "'ALL', 'ALL'), ('2', 'b', '01,02', '01,02'), ('3', 'c', NULL, NULL)");
        engine = std::make_unique<TBranchSyncData>(year(), true);
        // The callbacks write into the fixture's own lists, so the engine must not outlive them.
        // Information texts go to `good` and failures to `bad`; some refusals are reported as
        // information, so a test has to look in the right list.
        engine->OnGoodMessage = [this](const QString& t) { good << t; };
        engine->OnBadMessage = [this](const QString& t) { bad << t; };
    }
    void TearDown() override
    {
        // Reset by hand before the base tears down, because the engine holds the year()
        // connection. Left to the destructor it would also outlive `good` and `bad`, which are
        // declared after it and so destroyed before it.
        engine.reset();
        Clock::reset();
        DbTest::TearDown();
    }
    // The statements carry Persian literals, hence UTF-8; read as Latin-1 they would store other
    // characters and the comparisons would fail.
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    // A NULL comes back as "<null>", so a check can tell it from an empty string, as the one on
    // GG_Desc has to.
    QString one(const QString& sql)
    {
        const auto v = db::Query::scalar(year(), sql);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // Reads any whole number, not just a COUNT(*): some checks use it for a flag or an id.
    int count(const QString& sql) { return int(db::Query::scalar(year(), sql).toInt64()); }
    // Queues one change at the centre together with the row its fetch will answer. The row kind is
    // the first letter of `edt`: "New" gives N, "Edt" E, "Del" D, and "X" stays X. The row is
    // copied before the field is added, so the caller's own is untouched. The kind is compared
    // exactly as written, so " kala " gets the ordinary RowKind.
    void change(int id, const char* kind, const char* edt, const Row& row)
    {
        const QString rk = QString::fromLatin1(edt).left(1);
        Row r = row;
        // Each kind names its row kind its own way.
        const QString k = QString::fromLatin1(kind);
        r << FakeCentre::Field{k == u"Guys"       ? QStringLiteral("RKind")
                               : k == u"Discount" ? QStringLiteral("Rkind")
                                                  : QStringLiteral("RowKind"),
                               rk};
        centre.changes << FakeCentre::Change{id,
                                             k,
                                             QStringLiteral("c%1").arg(id),
                                             QString::fromLatin1(edt),
                                             QStringLiteral("2026-12-18"),
                                             QStringLiteral("09:00:00"),
                                             r};
    }
    // The operations in the order the centre received them. Taking mid() from a call count noted
    // earlier gives just those made since.
    QStringList ops() const
    {
        QStringList o;
        for (const auto& c : centre.calls())
            o << c.op;
        return o;
    }
    int calls(const char* op) const { return int(ops().count(QString::fromLatin1(op))); }
    // Changes pile up over a test unless it clears them, so a later check covers the earlier
    // rounds too. It looks for missing ids only: an id confirmed without being queued goes
    // unnoticed, and with nothing queued the answer is true.
    bool allConfirmed() const
    {
        for (const auto& c : centre.changes)
            if (!centre.confirmed.contains(c.rowId))
                return false;
        return true;
    }
    static FakeCentre::Field f(const char* name, const QString& text)
    {
        return {QString::fromLatin1(name), text};
    }
    // Values are decoded as UTF-8 because many are Persian; field names are plain ASCII, so
    // Latin-1 serves for them.
    static FakeCentre::Field f(const char* name, const char* text)
    {
        return {QString::fromLatin1(name), QString::fromUtf8(text)};
    }
    Row unit(int id, const char* name)
    {
        return {f("Unit_ID", QString::number(id)), f("Unit_Name", name),
                f("Unit_PointFlag", "false")};
    }
    // The item names unit 10 and maker 77700000, which a test must insert or queue beside it.
    // `box` is the number in a box: "12" leads to a unit ratio of 1/12, "0" to no second unit.
    Row goods(const char* code, const char* name, const char* group, const char* box)
    {
        return {f("K_Code", code),   f("K_Name1", name),  f("K_GI", group),
                f("U_Code1", "10"),  f("K_NuInBox", box), f("M_Code", "77700000"),
                f("K_PropID1", "5"), f("TaxRate", "9"),   f("DutyRate", "1"),
                f("P_Fo2", "15000"), f("Active", "true"), f("CtrMojodi", "true"),
                f("Barcode", ""),    f("K_Type", "K"),    f("Point_Flag", "false")};
    }
    // The two passwords are odd enough to be searched for, so the long scenario can look for them
    // in the messages and in the failure log.
    Row person(const char* code, const char* name, const char* mobile, int region)
    {
        return {f("Guy_Code", code),
                f("G_Name", name),
                f("mobile", mobile),
                f("G_Kind", "1"),
                f("G_Region", QString::number(region)),
                f("G_RFIDPass", "card-4321"),
                f("LoyaltySitePass", "site-8765"),
                f("G_Credit", "2500000"),
                f("Tax_GKind", "1"),
                f("Tax_Skind", "8")};
    }

    // A member, so it is already there when SetUp asks for its port, and it is destroyed after the
    // engine that calls it.
    FakeCentre centre;
    // Keeps the texts that were put to the user. A refused confirmation is looked for here, not in
    // `bad`.
    test::ScriptedAnswerer answers;
    std::unique_ptr<TBranchSyncData> engine;
    QStringList good, bad;
};

// New, edited and deleted objects of every kind over three calls; a fourth lists nothing.
TEST_P(MasterData, EveryKindIsCreatedEditedAndDeletedAndEveryChangeConfirmed)
{
    // The goods item comes before its group in change order: groups are applied first.
    change(1, "Kprp1", "New", {f("KPr1_ID", "5"), f("KPr1_Name", "نخی"), f("KPr1_Desc", "")});
    // The name is typed with the Arabic yeh on purpose; the check further down expects the Persian
    // one. The item also names unit 10 and group 07012, which come as changes 3 and 6, so applying
    // in plain change order would meet references that do not exist yet.
    change(2, "Kala", "New", goods("70001", "ليوان", "07012", "12"));
    change(3, "Unit", "New", unit(10, "جعبه"));
    change(4, "Saz", "New", {f("M_Code", "77700000"), f("SZ_Name", "سازنده یک"), f("Sz_ID", "40")});
    change(5, "GIKala", "New", {f("GI_Code", "07"), f("GI_Lvl", "1"), f("GI_Name", "لوازم")});
    change(6, "GIKala", "New",
           {f("GI_Code", "07012"), f("GI_Lvl", "2"), f("GI_PCode", "07"), f("GI_Name", "ظروف")});
    change(7, "Discount", "New",
           {f("BrD_ID", "300"), f("BrD_Note", "یلدا"), f("BrD_AzDate", "2026-12-01T00:00:00"),
            f("BrD_TaDate", "2026-12-31T00:00:00"), f("BrD_KindOfKala", "L"),
            f("BrD_FreeKind", "0"), f("BrD_FreeQty", "0")});
    // The goods lines of a discount are kept apart from its header. The line's kind decides the
    // column: kind 0 with 10 must end as Dis_Percent 10, and the edit's kind 1 with 5000 as
    // Dis_Price 5000. The header's own quantity is 0, so the 10 can only have come from the line.
    centre.discountGoods[300] = {{f("BrD_FreeKind", "0"), f("BrD_FreeQty", "10"),
                                  f("BrD_HID", "300"), f("BrD_KCode", "70001")}};
    change(8, "GGroup", "New", {f("GG_Id", "20"), f("GG_Name", "عمده"), f("GG_Desc", "")});
    change(9, "GRegion", "New", {f("GR_Id", "30"), f("GR_Name", "تهران"), f("PGR_ID", "0")});
    // Region 31 hangs under 30 and the person below lives in 31. The two differ so that a step
    // mixing up a region with its parent shows.
    change(10, "GRegion", "New", {f("GR_Id", "31"), f("GR_Name", "شمال"), f("PGR_ID", "30")});
    change(11, "Guys", "New", person("501", "علی رضایی", "09120000001", 31));
    centre.subCodes = {{f("K_Code", "70001"), f("K_OCode", "S-70001")}};

    ASSERT_TRUE(engine->GetCntEdtObjFromCenter(TCntObjGroup::AllGroup))
        << qPrintable(bad.join(u'|')) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(allConfirmed());
    // BrEdtObject is the branch's own list of changes still to be settled; once the centre has
    // accepted the confirmation nothing may stay in it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject")), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT KPr_Name FROM Kala_Prop1 WHERE KPr1_ID = 5")), u"نخی");
    EXPECT_EQ(one(QStringLiteral("SELECT Name FROM Unit1 WHERE U_Code1 = 10")), u"جعبه");
    EXPECT_EQ(one(QStringLiteral("SELECT GI_PCode FROM GI_Kala WHERE GI_Code = '07012'")), u"07");
    // The goods item: its own group, the Persian yeh, 1/12 as the unit ratio, tax, the maker,
    // the branch's warehouse.
    EXPECT_EQ(one(QStringLiteral("SELECT K_GI FROM KalaId WHERE K_Code = '70001'")), u"07012");
    // The expected letter is written as its code, 1740 (U+06CC), because the two yehs look alike
    // in the source and an editor could swap them unseen.
    EXPECT_EQ(one(QStringLiteral("SELECT K_Name1 FROM KalaId WHERE K_Code = '70001'")),
              QStringLiteral("ل%1وان").arg(QChar(1740)));
    // 1/12 is 0.0833..., kept to three places as 0.083. Multiplied by 1000 in the query, it
    // compares as the whole number 83.
    EXPECT_EQ(one(QStringLiteral("SELECT R_Unit1_2 * 1000 FROM KalaId WHERE K_Code = '70001'"))
                  .toDouble(),
              83);
    // This reads the flag itself, not a number of rows: goods() sends tax and duty rates of 9 and
    // 1, so HasTax must be 1.
    EXPECT_EQ(count(QStringLiteral("SELECT HasTax FROM KalaId WHERE K_Code = '70001'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = '70001' AND "
                                   "A_Code = '1'")),
              1);
    // A list gets the code after a comma, a NULL becomes the code alone with no comma before it,
    // and ALL stays as it is, since adding a code would spoil the keyword.
    EXPECT_EQ(one(QStringLiteral("SELECT Vi_Kala FROM Users WHERE User_Code = '2'")),
              u"01,02,70001");
    EXPECT_EQ(one(QStringLiteral("SELECT Vi_Kala FROM Users WHERE User_Code = '3'")), u"70001");
    EXPECT_EQ(one(QStringLiteral("SELECT Vi_Kala FROM Users WHERE User_Code = '1'")), u"ALL");
    EXPECT_EQ(one(QStringLiteral("SELECT Dis_Percent FROM RetailDiscount_D WHERE RD_ID = 300"))
                  .toDouble(),
              10);
    // The description was sent as an empty text and has to be stored as NULL.
    EXPECT_EQ(one(QStringLiteral("SELECT GG_Desc FROM Guy_Group WHERE GG_Id = 20")), u"<null>");
    EXPECT_EQ(one(QStringLiteral("SELECT PGR_Id FROM Guy_Region WHERE GR_Id = 31")), u"30");
    EXPECT_EQ(one(QStringLiteral("SELECT G_Region FROM Guys WHERE Guy_Code = '501'")), u"31");
    EXPECT_EQ(one(QStringLiteral("SELECT Vi_Guys FROM Users WHERE User_Code = '3'")), u"501");
    EXPECT_EQ(one(QStringLiteral("SELECT K_OCode FROM KalaOCode WHERE K_Code = '70001'")),
              u"S-70001");
    // The persons' passwords reach neither a message nor the failure log, and their staging
    // rows are gone.
    for (const QString& t : good + bad)
        EXPECT_FALSE(t.contains(u"card-4321") || t.contains(u"site-8765")) << qPrintable(t);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrLogBrAct WHERE ResultDec LIKE "
                                   "'%card-4321%' OR ErrParamList LIKE '%card-4321%'")),
              0);
    // The table itself must be gone. One that was merely emptied would answer 0 and fail this
    // check.
    EXPECT_THROW(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TmpGuysItem")),
                 std::exception);

    // Edits.
    change(12, "Kprp1", "Edt", {f("KPr1_ID", "5"), f("KPr1_Name", "پنبه")});
    change(13, "Unit", "Edt", unit(10, "کارتن"));
    change(14, "Saz", "Edt",
           {f("M_Code", "77700000"), f("SZ_Name", "سازنده دو"), f("Sz_ID", "40")});
    change(15, "GIKala", "Edt", {f("GI_Code", "07012"), f("GI_Name", "ظروف آشپزخانه")});
    // Again the Arabic yeh, so the edit path has to change the letter just as the insert path
    // does; the box of "0" must clear the second unit that the first round set.
    change(16, "Kala", "Edt", goods("70001", "ليوان بزرگ", "07012", "0"));
    change(17, "Discount", "Edt",
           {f("BrD_ID", "300"), f("BrD_Note", "یلدا ۲"), f("BrD_AzDate", "2026-12-01T00:00:00"),
            f("BrD_KindOfKala", "L"), f("BrD_FreeKind", "0")});
    // Takes the place of the percent line at the centre. The branch must swap its line too and not
    // add one, hence the later check for a single RetailDiscount_D row.
    centre.discountGoods[300] = {{f("BrD_FreeKind", "1"), f("BrD_FreeQty", "5000"),
                                  f("BrD_HID", "300"), f("BrD_KCode", "70001")}};
    change(18, "GGroup", "Edt", {f("GG_Id", "20"), f("GG_Name", "عمده فروش")});
    change(19, "GRegion", "Edt", {f("GR_Id", "31"), f("GR_Name", "شمال شهر"), f("PGR_ID", "30")});
    change(20, "Guys", "Edt", person("501", "علی رضایی", "09120000002", 31));
    good.clear();
    ASSERT_TRUE(engine->GetCntEdtObjFromCenter(TCntObjGroup::AllGroup))
        << qPrintable(bad.join(u'|'));
    EXPECT_TRUE(allConfirmed());
    EXPECT_EQ(one(QStringLiteral("SELECT KPr_Name FROM Kala_Prop1 WHERE KPr1_ID = 5")), u"پنبه");
    EXPECT_EQ(one(QStringLiteral("SELECT Name FROM Unit1 WHERE U_Code1 = 10")), u"کارتن");
    EXPECT_EQ(one(QStringLiteral("SELECT SZ_Name FROM Sazandeh WHERE M_Code = '77700000'")),
              u"سازنده دو");
    EXPECT_EQ(one(QStringLiteral("SELECT GI_Name FROM GI_Kala WHERE GI_Code = '07012'")),
              u"ظروف آشپزخانه");
    // An edit's name takes the Persian yeh; no box, no second unit.
    EXPECT_EQ(one(QStringLiteral("SELECT K_Name1 FROM KalaId WHERE K_Code = '70001'")),
              QStringLiteral("ل%1وان بزرگ").arg(QChar(1740)));
    EXPECT_EQ(one(QStringLiteral("SELECT U_Code2 FROM KalaId WHERE K_Code = '70001'")), u"<null>");
    EXPECT_EQ(one(QStringLiteral("SELECT Dis_Note FROM RetailDiscount_H WHERE RD_ID = 300")),
              u"یلدا ۲");
    EXPECT_EQ(
        one(QStringLiteral("SELECT Dis_Price FROM RetailDiscount_D WHERE RD_ID = 300")).toDouble(),
        5000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM RetailDiscount_D WHERE RD_ID = 300")), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT GG_Name FROM Guy_Group WHERE GG_Id = 20")), u"عمده فروش");
    // The region edited is the region itself, not its parent.
    EXPECT_EQ(one(QStringLiteral("SELECT GR_Name FROM Guy_Region WHERE GR_Id = 31")), u"شمال شهر");
    EXPECT_EQ(one(QStringLiteral("SELECT GR_Name FROM Guy_Region WHERE GR_Id = 30")), u"تهران");
    EXPECT_EQ(one(QStringLiteral("SELECT Mobile FROM Guys WHERE Guy_Code = '501'")),
              u"09120000002");

    // Deletions, in change order the referenced objects first: they go after what names them.
    change(21, "Kprp1", "Del", {f("KPr1_ID", "5"), f("KPr1_Name", "پنبه")});
    // Item 70001 still names unit 10, the maker and group 07012 here, and its own deletion is
    // change 28. The steps have to run in the reverse of the order used for creating.
    change(22, "Unit", "Del", unit(10, "کارتن"));
    change(23, "Saz", "Del", {f("M_Code", "77700000"), f("SZ_Name", "سازنده دو")});
    change(24, "GIKala", "Del", {f("GI_Code", "07012"), f("GI_Name", "ظروف آشپزخانه")});
    change(25, "GIKala", "Del", {f("GI_Code", "07"), f("GI_Name", "لوازم")});
    change(26, "GRegion", "Del", {f("GR_Id", "31"), f("GR_Name", "شمال شهر"), f("PGR_ID", "30")});
    change(27, "GGroup", "Del", {f("GG_Id", "20"), f("GG_Name", "عمده فروش")});
    change(28, "Kala", "Del", goods("70001", "ليوان بزرگ", "07012", "0"));
    change(29, "Discount", "Del", {f("BrD_ID", "300"), f("BrD_Note", "یلدا ۲")});
    // Person 501 lives in region 31, whose deletion is change 26, so this last change has to be
    // applied before that one.
    change(30, "Guys", "Del", person("501", "علی رضایی", "09120000002", 31));
    ASSERT_TRUE(engine->GetCntEdtObjFromCenter(TCntObjGroup::AllGroup))
        << qPrintable(bad.join(u'|'));
    EXPECT_TRUE(allConfirmed());
    for (const char* sql : {"SELECT COUNT(*) FROM Kala_Prop1 WHERE KPr1_ID = 5",
                            "SELECT COUNT(*) FROM Unit1 WHERE U_Code1 = 10",
                            "SELECT COUNT(*) FROM Sazandeh WHERE M_Code = '77700000'",
                            "SELECT COUNT(*) FROM GI_Kala WHERE GI_Code IN ('07', '07012')",
                            "SELECT COUNT(*) FROM Guy_Region WHERE GR_Id = 31",
                            "SELECT COUNT(*) FROM Guy_Group WHERE GG_Id = 20",
                            "SELECT COUNT(*) FROM KalaId WHERE K_Code = '70001'",
                            "SELECT COUNT(*) FROM RetailDiscount_H WHERE RD_ID = 300",
                            "SELECT COUNT(*) FROM Guys WHERE Guy_Code = '501'"})
        EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << sql;
    // Region 30 was never queued for deletion. Removing its child must not take it along.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Guy_Region WHERE GR_Id = 30")), 1);

    // Nothing more: one list after the opening confirmation, no fetch, no sub-code refill.
    const int before = int(centre.calls().size());
    // The queue still holds the thirty changes, but the centre has them confirmed and lists none,
    // so one empty list must end the call.
    EXPECT_TRUE(engine->GetCntEdtObjFromCenter(TCntObjGroup::AllGroup));
    const QStringList last = ops().mid(before);
    EXPECT_EQ(last.count(QStringLiteral("ws_CntObjList")), 1);
    EXPECT_EQ(last.count(QStringLiteral("ws_GetkalaId")), 0);
    EXPECT_EQ(last.count(QStringLiteral("ws_GetKalaOCodeList")), 0);
}

// The change ids of one kind go to the centre 200 at a time, each text ending with ","; the
// kind is fetched only when the centre's count after the last batch is the number pending.
TEST_P(MasterData, ChangeIdsAreAnnouncedInBatchesWithTheirCount)
{
    // The whole exchange connects by itself; this test drives MasterDataSync directly and so has
    // to connect first.
    ASSERT_TRUE(engine->ConnectToCenter());
    // Put straight into the local list, as if the centre had listed them: 450 ids make batches of
    // 200, 200 and 50.
    for (int id = 1; id <= 450; ++id)
        db::Query(year(), QStringLiteral("INSERT INTO branch.BrEdtObject (CntID, ObjKind) VALUES "
                                         "(:I, 'Kprp2')"))
            .bind(QStringLiteral("I"), id)
            .exec();
    struct Case
    {
        const char* name;
        const char* scripted; // the centre's answer to every batch, or none for its count
        const char* want;
        QList<int> batches; // ids per call
    };
    // The count is judged against 450 after the last batch: 399 lets all three batches go and then
    // gives "Not OK". An answer of 0 stops the sending at once, so a single batch is seen.
    const Case cases[] = {
        {"the centre holds all", nullptr, "OK", {200, 200, 50}},
        {"the centre's count falls short", "399", "Not OK", {200, 200, 50}},
        {"the centre refuses the first batch", "0", "Not OK", {200}},
    };
    // One object serves the three cases, so each announcement has to clear the centre's list
    // first. Ids left from the case before would otherwise be there when the next one starts.
    MasterDataSync sync(*engine);
    for (const Case& c : cases) {
        if (c.scripted)
            centre.script(QStringLiteral("AppendExcludeIDs"),
                          {Part::value(QStringLiteral("AppendExcludeIDsResult"),
                                       QString::fromLatin1(c.scripted))});
        else
            centre.unscript(QStringLiteral("AppendExcludeIDs"));
        // Used as an index: the calls from here on belong to this case, and the first of them must
        // be the clearing.
        const int before = int(centre.calls().size());
        EXPECT_EQ(sync.SendEdtObjectIDs(QStringLiteral("Kprp2")), QString::fromLatin1(c.want))
            << c.name;
        QList<int> sizes;
        for (int i = before; i < centre.calls().size(); ++i) {
            const auto& call = centre.calls().at(i);
            if (call.op != u"AppendExcludeIDs")
                continue;
            const QString ids = call.member(QStringLiteral("excludeIDs"))->text;
            EXPECT_TRUE(ids.endsWith(u',')) << c.name;
            // With a comma after each id, the commas count the ids: "1,2,3," holds three.
            sizes << int(ids.count(u','));
        }
        EXPECT_EQ(sizes, c.batches) << c.name;
        EXPECT_EQ(centre.calls().at(before).op, u"ClearExcludeIDs") << c.name;
    }
    // A kind whose announcement fails is not fetched.
    EXPECT_FALSE(sync.GetObjFromCenter(ObjKind::Kprp2));
    // The last case's answer of 0 is still scripted, so the announcement inside GetObjFromCenter
    // fails as well. Unscripting before this point would let the fetch go ahead.
    EXPECT_TRUE(bad.contains(MasterTexts::SendIdsFailed));
    EXPECT_EQ(calls("ws_GetKProp2"), 0);
}

// A fetch whose count is not the number pending, or whose rows do not fit, leaves the kind's
// staging table as it was.
TEST_P(MasterData, AFetchOfAnotherCountOrABadValueLeavesTheStagingAlone)
{
    ASSERT_TRUE(engine->ConnectToCenter());
    MasterDataSync sync(*engine);
    struct Case
    {
        const char* name;
        ObjKind kind;
        const char* op;
        const char* rowType;
        QList<Row> rows;
        int expected;
        QString message; // the information text of the refusal, or empty
    };
    // Rows that are valid in themselves, so that in the first case the count, five against six, is
    // the sole reason for refusing them.
    QList<Row> five;
    for (int i = 1; i <= 5; ++i)
        five << Row{f("RowID", QString::number(i)), f("KPr2_ID", QString::number(i)),
                    f("KPr2_Name", "رنگ"), f("RowKind", "N")};
    // The second case is the opposite of the first: one row for one pending, so the count agrees
    // and the oversized TaxRate has to be what stops it.
    const Case cases[] = {
        {"five rows for six pending", ObjKind::Kprp2, "ws_GetKProp2", "KProp2", five, 6,
         QStringLiteral("اطلاعات جدید برای مشخصه دوم کالا وجود ندارد.")},
        {"a rate beyond money",
         ObjKind::Kala,
         "ws_GetkalaId",
         "KalaId2",
         {{f("RowID", "1"), f("K_Code", "1"), f("K_Name1", "x"), f("RowKind", "N"),
           f("TaxRate", "9999999999999999999999")}},
         1,
         QStringLiteral("بروز خطا در دریافت داده های لیست کالاها")},
    };
    for (const Case& c : cases) {
        const int kind = StagingKindOf(c.kind);
        const QString table = TBranchSyncData::StagingTableDefinition(kind).name;
        engine->CreateStagingTable(kind);
        // A marker row that the coming fetch knows nothing of. If a refused fetch emptied the
        // table or left some of its rows behind, the count of 1 or the id 99 would no longer hold.
        year().execute(
            QStringLiteral("INSERT INTO %1 (CntID, RowKind) VALUES (99, 'N')").arg(table));
        const QString op = QString::fromLatin1(c.op);
        centre.script(op, {Part::list(op + QStringLiteral("Result"), QString::fromLatin1(c.rowType),
                                      c.rows)});
        good.clear();
        EXPECT_FALSE(sync.FetchList(c.kind, c.expected)) << c.name;
        // The refusal reaches the information texts, though the answer is false.
        EXPECT_TRUE(good.contains(c.message)) << c.name << qPrintable(good.join(u'|'));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 1) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT CntID FROM %1").arg(table)), 99) << c.name;
    }
}

// The third of five changes is refused: the first two stay applied and are confirmed, the
// walk and the passes end, and the answer is false; the rest are listed again later.
TEST_P(MasterData, AnApplyFailingPartWayKeepsAndConfirmsWhatWentBefore)
{
    // Takes the name that the third change will bring, so unit 12 runs into a duplicate while the
    // others have free names.
    exec("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')");
    const char* names[] = {"جعبه", "کارتن", "عدد", "بسته", "شانه"};
    for (int i = 0; i < 5; ++i)
        change(i + 1, "Unit", "New", unit(10 + i, names[i]));
    EXPECT_FALSE(engine->GetKalaListFromCenter());
    // The answer is false and yet the confirmation has been sent for the two that were applied.
    // Without it the centre would list them again.
    EXPECT_EQ(centre.confirmed, (QSet<int>{1, 2}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE U_Code1 IN (10, 11)")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE U_Code1 >= 12")), 0);
    // The three changes not applied leave the local list too. Nothing is lost by that: the centre
    // has no confirmation for 3, 4 and 5.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject")), 0);
    EXPECT_TRUE(bad.contains(QStringLiteral("New_UnitRETURN_VALUE : -3")))
        << qPrintable(bad.join(u'|'));
    EXPECT_TRUE(bad.contains(QStringLiteral("نام واحد تکراری است : عدد")));
    // The failure ends the passes, so the centre is not asked for a second list.
    EXPECT_EQ(calls("ws_CntObjList"), 1);
}

// A refused goods item (its barcode taken) is undone, and its failure-log row is not undone
// with it.
TEST_P(MasterData, ARefusedGoodsItemKeepsItsFailureLogRow)
{
    // Fills the empty Barcode that goods() has already placed and does not add a second field of
    // that name. It works on its own copy of the row.
    const auto withBarcode = [](Row r) {
        for (auto& field : r)
            if (field.name == u"Barcode")
                field.text = QStringLiteral("6260001");
        return r;
    };
    // Maker, group and unit come along so that the second item has nothing missing; what sets it
    // apart from the first is the barcode already in use.
    change(1, "Saz", "New", {f("M_Code", "77700000"), f("SZ_Name", "سازنده یک"), f("Sz_ID", "40")});
    change(2, "GIKala", "New", {f("GI_Code", "05"), f("GI_Lvl", "1"), f("GI_Name", "ظروف")});
    change(3, "Unit", "New", unit(10, "جعبه"));
    change(4, "Kala", "New", withBarcode(goods("70001", "لیوان", "05", "0")));
    change(5, "Kala", "New", withBarcode(goods("70002", "بشقاب", "05", "0")));
    EXPECT_FALSE(engine->GetKalaListFromCenter());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = '70002'")), 0);
    // The undoing has to cover the warehouse row as well as the item itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = '70002'")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrLogBrAct WHERE PrcName LIKE "
                                   "'Error In New_Kala of Code : 70002%'")),
              1);
    // Item 70001 was applied before the refusal, so 4 is confirmed with the rest and 5 is left
    // out.
    EXPECT_EQ(centre.confirmed, (QSet<int>{1, 2, 3, 4}));
}

// A refused confirmation keeps the local list; the next call confirms it before anything else.
TEST_P(MasterData, ARefusedConfirmationIsSettledFirstByTheNextCall)
{
    change(1, "Unit", "New", unit(10, "جعبه"));
    // The apply itself succeeds; the centre merely refuses to take note of it, with -1.
    centre.script(QStringLiteral("DoUpdateUbject"),
                  {Part::value(QStringLiteral("DoUpdateUbjectResult"), QStringLiteral("-1"))});
    engine->GetKalaListFromCenter();
    EXPECT_TRUE(answers.texts().contains(MasterTexts::ConfirmRefused));
    // DoAct = 1 marks a change that is applied but not yet confirmed. The row must survive the
    // call, as it is what the next one confirms from.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject WHERE CntID = 1 AND "
                                   "DoAct = 1")),
              1);
    centre.unscript(QStringLiteral("DoUpdateUbject"));
    const int before = int(centre.calls().size());
    EXPECT_TRUE(engine->GetKalaListFromCenter());
    QStringList after = ops().mid(before);
    // The calls made on connecting are taken out, so the comparison below sees the order of the
    // exchange alone.
    after.removeAll(QStringLiteral("ChkServer"));
    after.removeAll(QStringLiteral("ChkBrLogin"));
    after.removeAll(QStringLiteral("SrvVer"));
    after.removeAll(QStringLiteral("GetServerDate"));
    after.removeAll(QStringLiteral("GetBrConfig"));
    // The applied id is announced and confirmed before the new list is asked for. Listing first
    // would bring change 1 back and apply it a second time.
    EXPECT_EQ(after.mid(0, 4), (QStringList{"ClearExcludeIDs", "AppendExcludeIDs", "DoUpdateUbject",
                                            "ws_CntObjList"}));
    EXPECT_TRUE(centre.confirmed.contains(1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject")), 0);
}

// A centre that keeps listing changes ends the passes: after the most passes, or at once when a
// pass applies nothing.
TEST_P(MasterData, PassesEndWhenTheCentreKeepsListing)
{
    change(1, "Unit", "New", unit(10, "جعبه"));
    // A scripted list comes back the same whatever has been confirmed, which the fake's own list
    // does not do; this is how the endless case is made.
    const QList<Row> listed = {
        {f("RowID", "1"), f("EdtKind", "New"), f("ObjKind", "Unit"), f("ObjCode", "10")}};
    centre.script(
        QStringLiteral("ws_CntObjList"),
        {Part::list(QStringLiteral("ws_CntObjListResult"), QStringLiteral("CntObjList"), listed)});
    // The centre answers its fetch each time too.
    centre.script(QStringLiteral("ws_GetUnitList"),
                  {Part::list(QStringLiteral("ws_GetUnitListResult"), QStringLiteral("Units"),
                              {Row{f("RowID", "1"), f("RowKind", "N")} + unit(10, "جعبه")})});
    // Lowered to keep the test short. The number of lists asked for must equal it: three passes,
    // then the report.
    engine->MaxChangePasses = 3;
    EXPECT_FALSE(engine->GetKalaListFromCenter());
    EXPECT_EQ(calls("ws_CntObjList"), 3);
    EXPECT_TRUE(bad.contains(MasterTexts::TooManyPasses));
    // Applied again each pass to the same end: a new unit that exists is edited.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE U_Code1 = 10")), 1);

    // A kind the branch does not know, so the pass has nothing to apply. One list must then be the
    // end, although two more passes would be allowed.
    const QList<Row> unknown = {
        {f("RowID", "2"), f("EdtKind", "New"), f("ObjKind", "Foo"), f("ObjCode", "1")}};
    centre.script(
        QStringLiteral("ws_CntObjList"),
        {Part::list(QStringLiteral("ws_CntObjListResult"), QStringLiteral("CntObjList"), unknown)});
    const int before = calls("ws_CntObjList");
    EXPECT_FALSE(engine->GetKalaListFromCenter());
    EXPECT_EQ(calls("ws_CntObjList") - before, 1);
    EXPECT_TRUE(bad.contains(MasterTexts::NothingApplied));
}

// The apply steps' rules, one change each.
TEST_P(MasterData, TheValueRulesOfTheApplySteps)
{
    // The starting rows the cases lean on: item 60000 holds the name that 70001 will ask for, and
    // group 05 is there to stand in for the missing 99.
    exec("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl) VALUES ('05', 'عمومی', 1)");
    exec("INSERT INTO Unit1 (U_Code1, Name) VALUES (10, 'عدد')");
    exec("INSERT INTO KalaId (K_Code, K_Name1, K_GI) VALUES ('60000', 'لیوان', '05')");
    exec("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('77700000', 'سازنده')");
    exec("INSERT INTO Kala_Prop1 (KPr1_ID, KPr_Name) VALUES (5, 'نخی')");
    // 58 letters, and no other item has this name, so it is expected back whole with no code
    // added. It is appended after the empty K_Name1 from goods(), and the later field is the one
    // to be stored.
    const QString longName(58, QChar(u'ک'));
    struct Case
    {
        const char* name;
        const char* kind;
        const char* edt;
        Row row;
        const char* check; // a query of one value
        QString want;
        // What the whole call must answer. True is usual; the row kind X gives false, because a
        // pass that applies nothing counts as a failure.
        bool answer = true;
        QString message = {}; // an information text that must be among them
    };
    // The taken name shows the rule for duplicates: the code is joined on without a blank, so
    // 70001 gets the name followed by 70001. The box of 6 in the group case also serves the ratio
    // check after the loop, where 1/6 must give 167, rounded up from 166.67.
    const Case cases[] = {
        {"a taken name gets the code", "Kala", "New", goods("70001", "لیوان", "05", "0"),
         "SELECT K_Name1 FROM KalaId WHERE K_Code = '70001'", QStringLiteral("لیوان70001")},
        {"the name and code cut at 60", "Kala", "New",
         goods("70002", "", "05", "0") << f("K_Name1", longName),
         "SELECT K_Name1 FROM KalaId WHERE K_Code = '70002'", longName},
        {"a group the branch lacks is substituted", "Kala", "New",
         goods("70003", "بشقاب", "99", "6"), "SELECT K_GI FROM KalaId WHERE K_Code = '70003'",
         QStringLiteral("05"), true, MasterTexts::GroupSubstituted.arg("99", "70003", "05")},
        {"a new unit that exists is edited", "Unit", "New", unit(10, "دانه"),
         "SELECT Name FROM Unit1 WHERE U_Code1 = 10", QStringLiteral("دانه")},
        {"a kind written with blanks and small letters", " kala ", "New",
         goods("70004", "کاسه", "05", "0"), "SELECT COUNT(*) FROM KalaId WHERE K_Code = '70004'",
         QStringLiteral("1")},
        {"a row kind X is neither applied nor marked", "Unit", "X", unit(11, "قوطی"),
         "SELECT COUNT(*) FROM Unit1 WHERE U_Code1 = 11", QStringLiteral("0"), false},
    };
    // Runs on through the cases. The centre remembers confirmed ids, so one used twice would count
    // as settled and not be listed again.
    int id = 0;
    for (const Case& c : cases) {
        // Leaves one change at the centre per case, so the answer speaks for that change alone.
        centre.changes.clear();
        change(++id, c.kind, c.edt, c.row);
        good.clear();
        EXPECT_EQ(engine->GetKalaListFromCenter(), c.answer)
            << c.name << qPrintable(bad.join(u'|'));
        EXPECT_EQ(one(QString::fromLatin1(c.check)), c.want) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(good.contains(c.message)) << c.name;
        }
        // Clears what a case may have left unconfirmed; the next call would otherwise start by
        // settling it.
        exec("DELETE FROM branch.BrEdtObject");
    }
    // 1/6 kept to three places.
    EXPECT_EQ(one(QStringLiteral("SELECT R_Unit1_2 * 1000 FROM KalaId WHERE K_Code = '70003'"))
                  .toDouble(),
              167);
    // A change whose staged row is missing names "Unit" and the id.
    MasterDataSync sync(*engine);
    // Emptied because the check below compares the whole list and does not just search in it.
    bad.clear();
    EXPECT_FALSE(sync.ApplyChange(QStringLiteral("GREGION"), 4242));
    EXPECT_EQ(bad, QStringList{MasterTexts::MissingStaged + QStringLiteral("4242")});
}

// A new customer from the sale counter: the centre's code, or false with the centre's reason.
TEST_P(MasterData, ANewCustomerIsRegisteredAtTheCentre)
{
    struct Case
    {
        const char* name;
        QList<Part> answer; // none: the centre in memory
        bool ok;
        const char* code;
        QString bad; // how the failure report begins; empty for none
    };
    // Builds the two parts of the centre's answer: the result number and, beside it, the new code
    // as a value of its own.
    auto scripted = [](const char* result, const char* code) {
        return QList<Part>{
            Part::value(QStringLiteral("New_GuysResult"), QString::fromLatin1(result)),
            Part::value(QStringLiteral("pNewGCode"), QString::fromLatin1(code))};
    };
    // A result of 0 fails silently, with no report, while -4 is reported with its reason. In the
    // last case the result says 1, yet "12ab" is not a code a person can have here, so it must
    // count as a failure and the code must not be passed on.
    const Case cases[] = {
        {"a new code", {}, true, "90001", {}},
        {"nothing made", scripted("0", ""), false, "", {}},
        {"a name in use", scripted("-4", ""), false, "",
         QStringLiteral("New_Guys:-4نام شخص يا شرکت تکراري ميباشد")},
        {"a code no person here can have", scripted("1", "12ab"), false, "",
         QStringLiteral("New_Guys")},
    };
    for (const Case& c : cases) {
        if (c.answer.isEmpty())
            centre.unscript(QStringLiteral("New_Guys"));
        else
            centre.script(QStringLiteral("New_Guys"), c.answer);
        bad.clear();
        // Starts with a text no case expects, so a failing call has to empty the code; leaving it
        // untouched would show.
        QString code = QStringLiteral("stale");
        EXPECT_EQ(engine->CreateNewGuyInCenter(QStringLiteral("مریم احمدی"), QStringLiteral("021"),
                                               QStringLiteral("تهران"), QStringLiteral("0912"), {},
                                               {}, {}, {}, QStringLiteral("1234567890"),
                                               QStringLiteral("0012345678"), {}, code),
                  c.ok)
            << c.name;
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.name;
        // The report begins with `bad`; none at all when it is empty.
        if (c.bad.isEmpty())
            EXPECT_TRUE(bad.isEmpty()) << c.name;
        else
            EXPECT_TRUE(bad.size() == 1 && bad[0].startsWith(c.bad)) << c.name;
    }
    // The last case's request. The call takes a row of neighbouring texts, so this guards against
    // two of them changing places: National_Code must be the second of the two long numbers, with
    // its leading zeros kept.
    const auto& call = centre.calls().last();
    EXPECT_EQ(call.op, u"New_Guys");
    EXPECT_EQ(call.member(QStringLiteral("GName"))->text, u"مریم احمدی");
    EXPECT_EQ(call.member(QStringLiteral("National_Code"))->text, u"0012345678");
}

// Runs each test once per database engine, with the engine in the test's name so that a failure
// tells which one it was.
INSTANTIATE_TEST_SUITE_P(Engines, MasterData, ::testing::ValuesIn(::tavrik::test::testEngines()),
                         ::tavrik::test::engineParamName);

} // namespace
