// The voucher window's procedures on both engines: every answer of each, the article limits,
// the stepping order, the lists of the voucher search, the books adding up after a mixed run,
// and the issue killed at random moments leaving each voucher issued whole or open.
#include "accounting/Voucher.h"
#include "accounting/VoucherPost.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/retail/ChildProcess.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <cstdlib>

using namespace tavrik;
using namespace tavrik::accounting;
using db::Query;
using db::StoredProc;

namespace {

// These tests call the voucher procedures through small helpers, which set the parameters, run the
// procedure and hand back its answer, and then compare that answer and the stored rows with fixed
// expectations. Every helper works on the database behind year(), where SetUp first puts a small
// account tree that the articles are booked on. A test makes headers, adds articles and only then
// issues, merges or deletes, because the later answers depend on that state. expectBooksAddUp is
// the shared closing check of the longer tests. The kill trials start this same program again as a
// child process and read the outcome from the database.
class Vouchers : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the inserts below already use year().
        DbTest::SetUp();
        // 9101 to 9103 are the level 3 accounts that take articles. 91 has children and 92 has
        // none, yet both level 2 codes are expected to be refused, so Has_Child alone does not
        // decide it.
        for (const auto& [code, level, child] :
             {std::tuple{"91", 2, 1}, std::tuple{"9101", 3, 0}, std::tuple{"9102", 3, 0},
              std::tuple{"9103", 3, 0}, std::tuple{"92", 2, 0}})
            Query(year(), QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                                         "Acc_Level, Has_Child) VALUES (:C, :N, :L, :H)"))
                .bind(QStringLiteral("C"), QString::fromLatin1(code))
                .bind(QStringLiteral("N"), QString(QStringLiteral("حساب ") + QLatin1String(code)))
                .bind(QStringLiteral("L"), level)
                .bind(QStringLiteral("H"), child)
                .exec();
    }

    int count(const char* sql) { return Query::scalar(year(), QString::fromUtf8(sql)).toInt(); }

    // The answer is the procedure's return value: the number of the voucher made, or a negative
    // refusal. Passing 0 leaves the choice of number to the procedure.
    int newHeads(int number)
    {
        StoredProc sp(year(), QStringLiteral("New_Heads;1"));
        sp.param(QStringLiteral("Sg_NuSanad")) = number;
        sp.execProc();
        return sp.returnValue();
    }
    // Articles point to their header by A_Num, while the tests name vouchers by M_Num; this
    // translates one into the other. The header must exist, because value() is taken without a
    // check.
    int aNumOf(int mNum) { return ReadVoucherHeader(year(), mNum).value().aNum; }
    qint64 add(int mNum, const char* acc, bool credit, qint64 rials, const char* note = "شرح")
    {
        return add(mNum, acc, credit, Currency::fromRials(rials), note);
    }
    // Unlike the issue and the un-issue, this procedure is given A_Num and not M_Num. The id of
    // the stored article comes back in the output parameter New_ID; a refused store throws from
    // execProc, so no id is returned then.
    qint64 add(int mNum, const char* acc, bool credit, Currency amount, const char* note = "شرح")
    {
        StoredProc sp(year(), QStringLiteral("N_Sanad_Record;1"));
        sp.param(QStringLiteral("Num")) = aNumOf(mNum);
        sp.param(QStringLiteral("Acc_Code")) = QString::fromLatin1(acc);
        sp.param(QStringLiteral("Type")) = credit ? 1 : 0;
        sp.param(QStringLiteral("price")) = amount;
        sp.param(QStringLiteral("NOTE")) = QString::fromUtf8(note);
        sp.param(QStringLiteral("message")) = 0;
        sp.execProc();
        return sp.param(QStringLiteral("New_ID")).asInt64();
    }
    // The answer is read from the output parameter Mes, not from the return value: 1 is issued,
    // anything negative a refusal.
    int issue(int mNum)
    {
        StoredProc sp(year(), QStringLiteral("Sodore_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = mNum;
        // The date is fixed because other tests read it back, as the header's date and as
        // 1403/02/12 in the search list.
        sp.param(QStringLiteral("S_Date")) = QDate(2024, 5, 1);
        sp.execProc();
        return sp.param(QStringLiteral("Mes")).asInteger();
    }
    // With delVb false a voucher that has a verified D_VB row is refused with -4; with true those
    // rows are deleted and the voucher is opened.
    int unissue(int mNum, bool delVb = true)
    {
        StoredProc sp(year(), QStringLiteral("De_Sodore_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = mNum;
        sp.param(QStringLiteral("Del_VB")) = delVb;
        sp.execProc();
        return sp.param(QStringLiteral("Msg")).asInteger();
    }
    int byId(const char* proc, qint64 id)
    {
        StoredProc sp(year(), QString::fromLatin1(proc));
        sp.param(QStringLiteral("ID")) = qlonglong(id);
        sp.execProc();
        return sp.returnValue();
    }
    // newId matters whenever the account or the side changes: the article then gets another id,
    // and the one the caller holds no longer names it.
    int edit(qint64 id, const char* acc, bool credit, qint64 rials, qint64* newId = nullptr)
    {
        StoredProc sp(year(), QStringLiteral("Edit_Sanad_Record;1"));
        sp.param(QStringLiteral("ID")) = qlonglong(id);
        sp.param(QStringLiteral("Acc_Code")) = QString::fromLatin1(acc);
        sp.param(QStringLiteral("Type")) = credit ? 1 : 0;
        sp.param(QStringLiteral("price")) = Currency::fromRials(rials);
        sp.param(QStringLiteral("NOTE")) = QStringLiteral("اصلاح");
        sp.execProc();
        if (newId)
            *newId = sp.param(QStringLiteral("New_ID")).asInt64();
        return sp.returnValue();
    }
    // The merge and the copy share the source, the destination and the flag that lets a missing
    // destination be made, so one helper serves both.
    int moveOrCopy(const char* proc, int src, int dest, bool build, const QList<qint64>& ids = {})
    {
        StoredProc sp(year(), QString::fromLatin1(proc));
        sp.param(QStringLiteral("SurcNum")) = src;
        sp.param(QStringLiteral("DestNum")) = dest;
        sp.param(QStringLiteral("BuildDestIfNotExists")) = build;
        // Only the copy is given an article list. For the transfer the ids are dropped here, and
        // the whole source voucher moves whatever the caller passed.
        if (QLatin1String(proc).startsWith(u"Copy"))
            sp.param(QStringLiteral("Articles")) = JoinArticleIds(ids);
        sp.execProc();
        return sp.returnValue();
    }
    int deleteEmpty(int mNum)
    {
        StoredProc sp(year(), QStringLiteral("Del_Empty_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = mNum;
        sp.execProc();
        return sp.returnValue();
    }

    // Every header's totals are the sums of its articles, its balance flag says whether they
    // are equal, and every issued voucher balances.
    void expectBooksAddUp()
    {
        // The sums are matched on A_Num, the key the articles carry. COALESCE turns the missing
        // sum of an empty voucher into 0, so that it compares equal to header totals of 0.
        Query q(year(), QStringLiteral(
                            "SELECT H.M_Num, H.T_BEDEH, H.T_BESTAN, H.Balance, H.Fiexd, "
                            "(SELECT COALESCE(SUM(BEDEH), 0) FROM Sanad S WHERE S.Num = H.A_Num), "
                            "(SELECT COALESCE(SUM(BESTAN), 0) FROM Sanad S WHERE S.Num = H.A_Num) "
                            "FROM HeadS H"));
        q.exec();
        while (q.next()) {
            SCOPED_TRACE(q.at(0).toInt());
            EXPECT_EQ(q.at(1).toCurrency(), q.at(5).toCurrency());
            EXPECT_EQ(q.at(2).toCurrency(), q.at(6).toCurrency());
            // The flag is checked in both directions: totals of 500 and 300 need it off, and an
            // empty voucher with 0 and 0 needs it on.
            EXPECT_EQ(q.at(3).toInt() == 1, q.at(1).toCurrency() == q.at(2).toCurrency());
            if (q.at(4).toInt() == 1) {
                EXPECT_EQ(q.at(1).toCurrency(), q.at(2).toCurrency());
            }
        }
        // The loop above starts from the headers, so an article whose header is gone would not
        // show there; this count finds it.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Sanad S WHERE NOT EXISTS (SELECT 1 FROM HeadS H "
                        "WHERE H.A_Num = S.Num)"),
                  0);
    }
};

// -2 refuses a number already in use and -3 one outside the allowed range. With 1 and 7 present, 0
// gives 8: the next number follows the largest one and does not fill the gap at 2.
TEST_P(Vouchers, NewHeadsAnswersEachNumber)
{
    EXPECT_EQ(newHeads(0), 1); // the server's number: the next one
    EXPECT_EQ(newHeads(7), 7);
    EXPECT_EQ(newHeads(0), 8);
    for (const auto& [number, answer] :
         {std::pair{7, -2}, std::pair{-1, -3}, std::pair{kLargestVoucherNumber + 1, -3}})
        EXPECT_EQ(newHeads(number), answer) << number;
    // The largest number itself is accepted, although one more was refused just above.
    EXPECT_EQ(newHeads(kLargestVoucherNumber), kLargestVoucherNumber);
    // The four headers are 1, 7, 8 and the largest number; the three refused calls added none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 4);
    const auto h = ReadVoucherHeader(year(), 7).value();
    EXPECT_FALSE(h.fixed);
    EXPECT_TRUE(h.balanced);
    EXPECT_NE(h.aNum, ReadVoucherHeader(year(), 8)->aNum);
}

TEST_P(Vouchers, ArticlesAreAddedChangedAndDeletedOnlyAsAllowed)
{
    newHeads(1);
    const qint64 a = add(1, "9101", false, 500);
    const qint64 b = add(1, "9102", true, 300);
    // The insert names the new article; the header follows the articles.
    EXPECT_EQ(a, Query::scalar(year(), QStringLiteral("SELECT MIN(ID) FROM Sanad")).toInt64());
    auto h = ReadVoucherHeader(year(), 1).value();
    EXPECT_EQ(h.debit, Currency::fromRials(500));
    EXPECT_EQ(h.credit, Currency::fromRials(300));
    EXPECT_FALSE(h.balanced);

    // Refused stores raise and store nothing: an account with children or missing, a negative
    // amount, a text too long.
    for (const char* acc : {"91", "92", "8888"})
        EXPECT_THROW(add(1, acc, false, 1), db::DbError) << acc;
    EXPECT_THROW(add(1, "9101", false, -1), db::DbError);
    // The temporary byte array lives until the whole call has ended, so the pointer into it stays
    // valid while add reads the 241 characters.
    EXPECT_THROW(add(1, "9101", false, 1, QByteArray(241, 'x').constData()), db::DbError);
    // Still the two articles a and b, so none of the five refused calls left a row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sanad"), 2);

    // A change of amount keeps the id; one of account or side gives a new one; a change whose
    // new account takes no articles leaves the article as it was.
    qint64 id = 0;
    EXPECT_EQ(edit(b, "9102", true, 500, &id), 1);
    EXPECT_EQ(id, b);
    // Only the account changes here, from 9102 to 9103, and that is enough for a new id. From now
    // on b is a dead id and id names the article.
    EXPECT_EQ(edit(b, "9103", true, 500, &id), 1);
    EXPECT_NE(id, b);
    EXPECT_THROW(edit(id, "91", true, 500), db::DbError);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Acc_Code FROM Sanad WHERE ID = :I"),
                            {{QStringLiteral("I"), db::Value(qlonglong(id))}})
                  .toString(),
              QStringLiteral("9103"));
    // The refused edit must leave the header alone too: 500 debit from a stands against 500 credit
    // from the changed article.
    EXPECT_TRUE(ReadVoucherHeader(year(), 1)->balanced);
    const qint64 c = id;

    // An automatic article: its amount and account never change by hand and it is not deleted.
    const qint64 link = Query::scalar(year(), QStringLiteral("INSERT INTO LinkNumber (NuRetail) "
                                                             "VALUES (5) RETURNING LinkId"))
                            .toInt64();
    // This makes a second, separate voucher of 90 on each side; voucher 1 keeps its own two
    // articles.
    database::PostAutomaticVoucher(year(), QDateTime::currentDateTime(), QStringLiteral("فروش"),
                                   {{QStringLiteral("9101"), false, Currency::fromRials(90), {}},
                                    {QStringLiteral("9102"), true, Currency::fromRials(90), {}}},
                                   link);
    // The lowest automatic id is taken as the debit on 9101, the first line posted. The edits
    // below rely on that: each differs from this line in one thing, or only in the text.
    const qint64 automatic =
        Query::scalar(year(), QStringLiteral("SELECT MIN(ID) FROM Sanad WHERE Auto_Create = 1"))
            .toInt64();
    EXPECT_EQ(edit(automatic, "9101", false, 91), -3);
    EXPECT_EQ(edit(automatic, "9103", false, 90), -3);
    EXPECT_EQ(edit(automatic, "9101", false, 90), 1); // the text alone may change

    // Each answer of the deletion.
    Query(year(), QStringLiteral("INSERT INTO D_VB (Nu_A_Sanad, Sanad_ID, Verified) VALUES (:A, "
                                 ":I, 1)"))
        .bind(QStringLiteral("A"), aNumOf(1))
        .bind(QStringLiteral("I"), qlonglong(c))
        .exec();
    // The answers are -1 for an id that does not exist, -3 for an automatic article and -4 for one
    // with a verified D_VB row, while 1 means deleted.
    EXPECT_EQ(byId("D_Sanad_Record;1", 999999), -1);
    EXPECT_EQ(byId("D_Sanad_Record;1", automatic), -3);
    EXPECT_EQ(byId("D_Sanad_Record;1", c), -4);
    EXPECT_EQ(byId("D_Sanad_Record;1", a), 1);
    // The same id a second time gives -1, because the article is already gone.
    EXPECT_EQ(byId("D_Sanad_Record;1", a), -1);
    // Deleting a left only the credit of 500, so a debit of 500 is put back; without it the issue
    // below would answer -2 for an unbalanced voucher.
    add(1, "9101", false, 500);
    ASSERT_EQ(issue(1), 1);
    // c still has its verified D_VB row, which gave -4 before. Now that the voucher is issued the
    // answer is -2, so the issued state takes precedence.
    EXPECT_EQ(byId("D_Sanad_Record;1", c), -2);
    EXPECT_EQ(edit(c, "9103", true, 1), -2);
    EXPECT_THROW(add(1, "9101", false, 1), db::DbError);
    expectBooksAddUp();
}

TEST_P(Vouchers, IssueAndUnissueAnswerEachState)
{
    newHeads(1);
    EXPECT_EQ(issue(1), -1); // empty
    add(1, "9101", false, 100);
    EXPECT_EQ(issue(1), -2); // not balanced
    EXPECT_EQ(issue(99), -3);
    add(1, "9102", true, 100);
    // Totals that are not those of the articles are never issued.
    Query(year(), QStringLiteral("UPDATE HeadS SET T_BEDEH = 7, T_BESTAN = 7 WHERE M_Num = 1"))
        .exec();
    // The header alone looks balanced with 7 against 7, but the articles sum to 100 on each side.
    // The issue therefore has to compare the header with the articles, not just its two totals
    // with each other.
    EXPECT_EQ(issue(1), -5);
    // The true totals are written back by hand, since no article changes afterwards that could
    // bring them up to date.
    Query(year(), QStringLiteral("UPDATE HeadS SET T_BEDEH = 100, T_BESTAN = 100 WHERE M_Num = 1"))
        .exec();
    EXPECT_EQ(issue(1), 1);
    EXPECT_EQ(issue(1), -4);
    const auto h = ReadVoucherHeader(year(), 1).value();
    EXPECT_TRUE(h.fixed);
    EXPECT_EQ(h.date.date(), QDate(2024, 5, 1));

    EXPECT_EQ(unissue(99), -3);
    // This row names no article, only the voucher through its A_Num, and that is enough to hold
    // back the un-issue.
    Query(year(), QStringLiteral("INSERT INTO D_VB (Nu_A_Sanad, Verified) VALUES (:A, 1)"))
        .bind(QStringLiteral("A"), aNumOf(1))
        .exec();
    EXPECT_EQ(unissue(1, false), -4);
    EXPECT_EQ(unissue(1, true), 1);
    // The un-issue with delVb true also removed the row that had blocked it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM D_VB"), 0);
    EXPECT_EQ(unissue(1), 0); // open already
    EXPECT_EQ(issue(1), 1);   // and issued again
    expectBooksAddUp();
}

TEST_P(Vouchers, MergeAndCopyAnswerEachCase)
{
    // Voucher 1 holds 40 on each side, voucher 2 holds 5, and voucher 3 holds 1 and is issued, so
    // it can serve as the closed source or destination.
    newHeads(1);
    const qint64 a = add(1, "9101", false, 40);
    const qint64 b = add(1, "9102", true, 40);
    newHeads(2);
    add(2, "9103", false, 5);
    add(2, "9103", true, 5);
    newHeads(3);
    add(3, "9101", false, 1);
    add(3, "9102", true, 1);
    ASSERT_EQ(issue(3), 1);

    // In the table -5 (merge) and -6 (copy) mean source and destination are the same, -4 a number
    // that is zero or negative, -2 a missing source or a missing destination that may not be
    // built, and -1 an issued voucher.
    struct Case
    {
        const char* proc;
        int src, dest;
        bool build;
        int answer;
    } cases[] = {
        {"TransferSanad;1", 1, 1, true, -5}, {"TransferSanad;1", 0, 2, true, -4},
        {"TransferSanad;1", 9, 2, true, -2}, {"TransferSanad;1", 3, 2, true, -1},
        {"TransferSanad;1", 1, 3, true, -1}, {"TransferSanad;1", 1, 8, false, -2},
        {"CopySanad;1", 1, 1, true, -6},     {"CopySanad;1", 1, -4, true, -4},
        {"CopySanad;1", 9, 2, true, -2},     {"CopySanad;1", 1, 3, true, -1},
        {"CopySanad;1", 1, 8, false, -2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveOrCopy(c.proc, c.src, c.dest, c.build, {a}), c.answer)
            << c.proc << ' ' << c.src << "->" << c.dest;
    // Three vouchers with two articles each: the refused calls moved and copied nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sanad"), 6);

    // A copy of the ticked articles into a new voucher: hand-made copies; an id of another
    // voucher is left out; no ticked article still answers done.
    EXPECT_EQ(moveOrCopy("CopySanad;1", 1, 10, true, {a, b, 999}), 5);
    // Three ids were asked for and two lines arrived, so 999 was passed over without making the
    // call fail.
    EXPECT_EQ(ReadVoucherLines(year(), aNumOf(10)).size(), 2);
    // a is the debit of 40 and b the credit of 40, so the copy balances only if both arrived on
    // their own sides.
    EXPECT_TRUE(ReadVoucherHeader(year(), 10)->balanced);
    EXPECT_EQ(moveOrCopy("CopySanad;1", 1, 2, false, {}), 5);
    EXPECT_EQ(ReadVoucherLines(year(), aNumOf(2)).size(), 2);

    // The merge moves every article and removes the emptied source.
    EXPECT_EQ(moveOrCopy("TransferSanad;1", 1, 2, false), 5);
    EXPECT_FALSE(ReadVoucherHeader(year(), 1));
    // Two articles of its own and two from voucher 1.
    EXPECT_EQ(ReadVoucherLines(year(), aNumOf(2)).size(), 4);
    EXPECT_EQ(moveOrCopy("TransferSanad;1", 2, 11, true), 5);
    // The debit is the 5 of voucher 2 plus the 40 merged in from voucher 1.
    EXPECT_EQ(ReadVoucherHeader(year(), 11)->debit, Currency::fromRials(45));
    expectBooksAddUp();
}

TEST_P(Vouchers, OnlyAnEmptyOpenVoucherBeforeTheLastIsDeleted)
{
    // Vouchers 1, 3 and 5 stay empty, 2 gets an article, and 4 is balanced and issued. 5 is the
    // last one.
    newHeads(1);
    newHeads(2);
    add(2, "9101", false, 1);
    newHeads(3);
    newHeads(4);
    add(4, "9101", false, 1);
    add(4, "9102", true, 1);
    issue(4);
    newHeads(5);
    // The empty list names 1 and 3, never the last voucher; 3 is made issued under it.
    QList<int> listed;
    for (const VoucherListRow& r : ReadVoucherList(year(), VoucherList::Empty))
        listed << r.mNum;
    EXPECT_EQ(listed, (QList<int>{1, 3}));
    Query(year(), QStringLiteral("UPDATE HeadS SET Fiexd = 1 WHERE M_Num = 3")).exec();
    // The pairs run in order: 9 does not exist, 2 has articles, 3 is issued, 5 is the last
    // voucher, and 1 is deleted. Asking for 1 again finds nothing, so the order of the last two
    // matters.
    for (const auto& [number, answer] : {std::pair{9, -1}, std::pair{2, -2}, std::pair{3, -3},
                                         std::pair{5, -4}, std::pair{1, 1}, std::pair{1, -1}})
        EXPECT_EQ(deleteEmpty(number), answer) << number;
}

TEST_P(Vouchers, ArticleLimitsAllowReachingThemExactly)
{
    // The starting totals are 900 debit and 100 credit, and each case adds its amounts to these.
    PostableAccount a;
    a.debitTotal = Currency::fromRials(900);
    a.creditTotal = Currency::fromRials(100);
    // Each side is measured by its own total, not by the difference of the two: 900 + 100 reaches
    // the debit limit of 1000 and passes, while 900 + 101 answers 1. On the credit side 100 + 51
    // is over 150 and answers 2. A limit of zero or below means no limit.
    struct Case
    {
        qint64 debitLimit, creditLimit, debit, credit;
        int passed;
    } cases[] = {
        {1000, 0, 100, 0, 0}, {1000, 0, 101, 0, 1}, {0, 0, 999999, 0, 0}, {-5, 0, 999999, 0, 0},
        {0, 150, 0, 50, 0},   {0, 150, 0, 51, 2},   {0, 0, 0, 999999, 0}, {1000, 150, 0, 0, 0},
    };
    for (const Case& c : cases) {
        a.debitLimit = Currency::fromRials(c.debitLimit);
        a.creditLimit = Currency::fromRials(c.creditLimit);
        EXPECT_EQ(LimitPassed(a, Currency::fromRials(c.debit), Currency::fromRials(c.credit)),
                  c.passed)
            << c.debitLimit << ' ' << c.creditLimit << ' ' << c.debit << ' ' << c.credit;
    }
    // The account's totals and limits as the panel reads them.
    Query(year(), QStringLiteral("UPDATE Accounting_Code SET L_Bedeh = 600 WHERE Acc_Code = "
                                 "'9101'"))
        .exec();
    newHeads(1);
    add(1, "9101", false, 500);
    const auto acc = ReadPostableAccount(year(), QStringLiteral("9101")).value();
    // The account already carries 500 debit, so 100 more lands exactly on the limit of 600 and 101
    // goes over it.
    EXPECT_EQ(LimitPassed(acc, Currency::fromRials(100), {}), 0);
    EXPECT_EQ(LimitPassed(acc, Currency::fromRials(101), {}), 1);
    // 91 has children, so it is not offered as an account to post on.
    EXPECT_FALSE(ReadPostableAccount(year(), QStringLiteral("91")));
}

TEST_P(Vouchers, SteppingSkipsHiddenHeadersAndStopsAtTheEnds)
{
    // With no voucher at all there is nowhere to step to.
    EXPECT_FALSE(StepVoucher(year(), std::nullopt, true));
    newHeads(3);
    EXPECT_FALSE(StepVoucher(year(), 3, true)); // a single voucher: nothing
    newHeads(5);
    newHeads(8);
    // A negative A_Num is what makes a header hidden; number 6 lies between 5 and 8 so that
    // stepping has to jump over it.
    Query(year(), QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, Fiexd, Balance) VALUES (-1, 6, "
                                 "0, 1)"))
        .exec();
    // At either end the step stays where it is: 8 forward gives 8, and 3 back gives 3. A start
    // that does not exist, such as 4, or no start at all leads to the last voucher, so 4 back
    // gives 8 and not 3.
    struct Case
    {
        std::optional<int> from;
        bool forward;
        int to;
    } cases[] = {{3, true, 5},  {5, true, 8}, {8, true, 8},  {3, false, 3},
                 {8, false, 5}, {6, true, 8}, {4, false, 8}, {std::nullopt, true, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(StepVoucher(year(), c.from, c.forward), c.to) << c.from.value_or(0);
    // The hidden header is still read by its number.
    EXPECT_TRUE(ReadVoucherHeader(year(), 6));
}

TEST_P(Vouchers, SearchListsAndTheMonthRange)
{
    newHeads(1);
    add(1, "9101", false, 3);
    newHeads(2);
    add(2, "9101", false, 4);
    add(2, "9102", true, 4);
    issue(2);
    newHeads(3);
    // A number listed in Special_Voucher is left out of the open list unless special ones are
    // asked for, but it still appears under All.
    Query(year(), QStringLiteral("INSERT INTO Special_Voucher (M_Num) VALUES (3)")).exec();
    const auto numbers = [this](VoucherList l, bool special = false) {
        QList<int> out;
        for (const VoucherListRow& r : ReadVoucherList(year(), l, {}, {}, special))
            out << r.mNum;
        return out;
    };
    // This list comes newest number first, whereas the list of empty vouchers in the deletion test
    // comes in rising order.
    EXPECT_EQ(numbers(VoucherList::All), (QList<int>{3, 2, 1}));
    EXPECT_EQ(numbers(VoucherList::Open), (QList<int>{1}));
    EXPECT_EQ(numbers(VoucherList::Open, true), (QList<int>{3, 1}));
    EXPECT_EQ(numbers(VoucherList::NotBalanced), (QList<int>{1}));
    // The last row is voucher 1, because the numbers fall; its single debit of 3 has no credit
    // against it, so 3 remain.
    EXPECT_EQ(ReadVoucherList(year(), VoucherList::All).last().remaining(), Currency::fromRials(3));
    // Issue 2 was dated 2024-05-01 (1403/02/12): a month filter keeps it alone.
    const auto [from, to] = SolarMonthRange(1403, 2);
    EXPECT_EQ(from, QStringLiteral("1403/02/01"));
    EXPECT_EQ(to, QStringLiteral("1403/02/31"));
    const auto rows = ReadVoucherList(year(), VoucherList::All, from, to);
    // The size is asserted, not just expected, because the next line reads the first row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].solarDate, QStringLiteral("1403/02/12"));
    // An invalid bound removes the filter.
    EXPECT_EQ(ReadVoucherList(year(), VoucherList::All, QStringLiteral("1300/00/00"), to).size(),
              3);
    // Month 12: 30 days in a leap year (1403), 29 otherwise; month 7: 30.
    EXPECT_EQ(SolarMonthRange(1403, 12).second, QStringLiteral("1403/12/30"));
    EXPECT_EQ(SolarMonthRange(1404, 12).second, QStringLiteral("1404/12/29"));
    EXPECT_EQ(SolarMonthRange(1404, 7).second, QStringLiteral("1404/07/30"));
}

// A mixed run of automatic vouchers (posted, rewritten by a correction, deleted by a
// cancellation) and hand-made ones (articles added, changed, deleted, merged, copied, issued and
// un-issued): afterwards every header's totals are its articles' sums and every issued voucher
// balances.
TEST_P(Vouchers, TheBooksAddUpAfterAMixedRun)
{
    // The fixed seed makes the sequence of draws repeatable, so a failing step can be run again.
    QRandomGenerator rnd(55);
    const char* const accounts[] = {"9101", "9102", "9103"};
    QList<database::PostedVoucher> automatic;
    for (int step = 0; step < 160; ++step) {
        SCOPED_TRACE(step);
        // The open vouchers are read afresh at each step, because earlier steps may have issued,
        // merged or re-opened some. Special ones are included.
        const QList<int> open = [this] {
            QList<int> out;
            for (const VoucherListRow& r : ReadVoucherList(year(), VoucherList::Open, {}, {}, true))
                out << r.mNum;
            return out;
        }();
        // 0 stands for no open voucher, and the cases below test pick before using it.
        const int pick = open.isEmpty() ? 0 : open.at(rnd.bounded(int(open.size())));
        // bounded(900) gives 0 to 899, so the amount lies between 1 and 900 and is never zero.
        const qint64 rials = 1 + rnd.bounded(900);
        // The try covers a single step, so a refused store ends that step and the run goes on with
        // the next.
        try {
            // The draws are 0 to 8. Cases 3 and 4 share one body, which makes adding an article
            // twice as likely as any other action, and default is the draw of 8.
            switch (rnd.bounded(9)) {
            case 0: {
                const qint64 link = Query::scalar(year(), QStringLiteral("INSERT INTO LinkNumber "
                                                                         "(NuRetail) VALUES (1) "
                                                                         "RETURNING LinkId"))
                                        .toInt64();
                automatic << database::PostAutomaticVoucher(
                    year(), QDateTime::currentDateTime(), QStringLiteral("خودکار"),
                    {{QStringLiteral("9101"), false, Currency::fromRials(rials), {}},
                     {QStringLiteral("9103"), true, Currency::fromRials(rials), {}}},
                    link);
                break;
            }
            case 1:
                if (!automatic.isEmpty()) {
                    const auto v = automatic.at(rnd.bounded(int(automatic.size())));
                    // An issued voucher must not be rewritten, so the correction goes ahead only
                    // while the voucher is open.
                    if (!database::VoucherIsFixed(year(), v.aNum))
                        database::ReplaceAutomaticVoucher(
                            year(), v, QDateTime::currentDateTime(), QStringLiteral("اصلاح"),
                            {{QStringLiteral("9102"), false, Currency::fromRials(rials), {}},
                             {QStringLiteral("9103"), true, Currency::fromRials(rials), {}}},
                            0);
                }
                break;
            case 2:
                newHeads(0);
                break;
            case 3:
            case 4:
                if (pick)
                    add(pick, accounts[rnd.bounded(3)], rnd.bounded(2) == 1, rials);
                break;
            case 5:
                if (pick) {
                    const auto lines = ReadVoucherLines(year(), aNumOf(pick));
                    // A voucher just made has no lines, and bounded needs a range above zero.
                    if (!lines.isEmpty()) {
                        const VoucherLine& l = lines.at(rnd.bounded(int(lines.size())));
                        if (rnd.bounded(2))
                            byId("D_Sanad_Record;1", l.rowId);
                        else
                            edit(l.rowId, accounts[rnd.bounded(3)], rnd.bounded(2) == 1, rials);
                    }
                }
                break;
            case 6:
                if (pick) {
                    // A first issue often fails because the voucher is empty or unbalanced; in
                    // about half of those cases it is balanced and tried again.
                    if (issue(pick) != 1 && rnd.bounded(2)) {
                        // Balance it by hand and issue.
                        const auto h = ReadVoucherHeader(year(), pick).value();
                        // The missing amount goes to the smaller side: debit 700 and credit 400
                        // give a credit of 300. Equal totals need no article, and an empty voucher
                        // stays empty and is refused again.
                        if (h.debit != h.credit)
                            add(pick, "9102", h.debit > h.credit,
                                h.debit > h.credit ? h.debit - h.credit : h.credit - h.debit);
                        issue(pick);
                    }
                }
                break;
            case 7:
                if (open.size() > 1) {
                    const int dest = open.at(rnd.bounded(int(open.size())));
                    if (dest != pick) {
                        // Each line is ticked with even chance, so the list may be empty. It
                        // counts only for the copy, as a transfer takes the whole voucher.
                        QList<qint64> ids;
                        for (const VoucherLine& l : ReadVoucherLines(year(), aNumOf(pick)))
                            if (rnd.bounded(2))
                                ids << l.rowId;
                        moveOrCopy(rnd.bounded(2) ? "CopySanad;1" : "TransferSanad;1", pick, dest,
                                   false, ids);
                    }
                }
                break;
            default: {
                // Issued vouchers are not in the open list, so they are looked up here. Taking
                // some back gives later steps closed work to change again.
                Query q(year(), QStringLiteral("SELECT M_Num FROM HeadS WHERE Fiexd = 1"));
                const auto rows = q.fetchAll();
                if (!rows.isEmpty())
                    unissue(rows.at(rnd.bounded(int(rows.size()))).at(0).toInt());
                break;
            }
            }
        } catch (const db::DbError&) {
            // A refused store (an issued voucher picked again) writes nothing.
        }
        // The check runs after steps 39, 79, 119 and 159, which narrows down where the books first
        // went wrong.
        if (step % 40 == 39)
            expectBooksAddUp();
    }
    expectBooksAddUp();
    // Without at least one issued voucher the check that issued vouchers balance would have passed
    // on nothing.
    EXPECT_GT(count("SELECT COUNT(*) FROM HeadS WHERE Fiexd = 1"), 0);
}

// The child of the kill trials: issues the vouchers of the list it is given, one call each,
// saying which one it starts.
TEST(VoucherIssueChild, IssueEach)
{
    // In an ordinary run the variable is not set and the test skips itself; only the parent below
    // sets it.
    if (test::ChildValue("TAVRIK_CHILD_VOUCHERS").isEmpty())
        GTEST_SKIP() << "run by the kill trials only";
    db::Connection c(test::ChildConnectionSettings());
    c.open();
    // The parent starts its kill delay on this word. Output to a pipe is buffered, so without the
    // flush the word could stay in the child and the parent would wait in vain.
    std::printf("ready\n");
    std::fflush(stdout);
    for (const QString& n : test::ChildValue("TAVRIK_CHILD_VOUCHERS").split(u',')) {
        StoredProc sp(c, QStringLiteral("Sodore_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = n.toInt();
        sp.param(QStringLiteral("S_Date")) = QDate(2024, 6, 1);
        sp.execProc();
    }
    // Leaving at once skips the destructors and the test framework's own closing work.
    std::_Exit(0);
}

// The issue killed (SIGKILL) at random moments: each voucher is afterwards issued whole (with
// its new date and balanced totals) or still open as it was; the next issue completes it.
TEST_P(Vouchers, AKilledIssueLeavesEachVoucherIssuedWholeOrOpen)
{
    QStringList numbers;
    for (int n = 1; n <= 60; ++n) {
        newHeads(n);
        // Five pairs of 10, 11, 12, 13 and 14 give 60 on each side, the total that every trial
        // expects to find again.
        for (int k = 0; k < 5; ++k) {
            add(n, "9101", false, 10 + k);
            add(n, "9103", true, 10 + k);
        }
        numbers << QString::number(n);
    }
    QProcessEnvironment e = test::ChildEnvironment(inst().yearSettings());
    e.insert(QStringLiteral("TAVRIK_CHILD_VOUCHERS"), numbers.join(u','));
    QRandomGenerator rnd(9);
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        QProcess p;
        p.setProcessEnvironment(e);
        // The child's errors go straight to this program's error output, while its standard output
        // stays readable here for the ready word.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program starts itself with a filter that selects the child test alone.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=VoucherIssueChild.IssueEach")});
        ASSERT_TRUE(p.waitForStarted(30000));
        QByteArray out;
        // The output is gathered because the word may arrive in pieces; the loop also ends if
        // nothing comes for 30 seconds.
        while (!out.contains("ready") && p.waitForReadyRead(30000))
            out += p.readAllStandardOutput();
        // The delay is 5 to 59 ms after the child is connected, so the kill falls among the issues
        // and not in the start-up.
        QThread::msleep(rnd.bounded(5, 60));
        p.kill();
        // The child has to be gone before its results are read.
        p.waitForFinished(30000);
        Query q(year(), QStringLiteral("SELECT M_Num, Fiexd, User_Date, T_BEDEH, T_BESTAN FROM "
                                       "HeadS ORDER BY M_Num"));
        q.exec();
        int issued = 0;
        while (q.next()) {
            // The totals must be 60 whether the voucher was issued or not, since an issue changes
            // no amounts.
            EXPECT_EQ(q.at(3).toCurrency(), Currency::fromRials(60));
            EXPECT_EQ(q.at(4).toCurrency(), Currency::fromRials(60));
            if (q.at(1).toInt() == 1) {
                ++issued;
                // An issued state without the child's date would mean that only part of the issue
                // had been stored.
                EXPECT_EQ(q.at(2).toDateTime().date(), QDate(2024, 6, 1)) << q.at(0).toInt();
            }
        }
        expectBooksAddUp();
        if (issued == 60)
            break; // every voucher was issued before the kill
        // Back to open for the next trial.
        Query(year(), QStringLiteral("UPDATE HeadS SET Fiexd = 0")).exec();
    }
}

// Tests written with TEST_P run only once their suite is instantiated, so this line is what makes
// the cases above run.
TAVRIK_INSTANTIATE_DB_TEST(Vouchers);

} // namespace
