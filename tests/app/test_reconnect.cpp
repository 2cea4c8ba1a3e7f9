// A company-year connection lost under a statement, on PostgreSQL (a terminated backend):
// a read is repeated after the user agrees to reconnect, a write is reported and never run
// twice, and three failed reconnects end the offers.
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "platform/db/Query.h"
#include "tests/app/StartupFixture.h"

#include <QThread>

using namespace tavrik;
using namespace tavrik::app;
using db::DbError;
using db::Query;

namespace {

// Fixture with two sides: the program's own connections, whose backends get killed, and a separate
// admin session that does the killing and watches the result. The admin session must not be one of
// the program's connections, or it would go down with them.
class Reconnect : public tavrik::test::StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        // GTEST_SKIP returns from SetUp, so on other engines admin stays null and the modules are
        // not started; TearDown still runs and therefore tests the pointer.
        if (GetParam() != db::Engine::PostgreSQL)
            GTEST_SKIP() << "a terminated server backend exists on PostgreSQL only";
        admin = std::make_unique<db::Connection>(
            tavrik::test::postgresSettings(QStringLiteral("public")));
        admin->open();
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    }
    void TearDown() override
    {
        // A test may leave the database refusing connections, even when it fails halfway, so this
        // is undone here rather than in the test body.
        if (admin)
            admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true")
                               .arg(inst().base().pgDatabase));
        admin.reset();
        StartupTest::TearDown();
    }
    // Ends the server process behind a connection (the company-year one unless given) and
    // waits until it is gone.
    void terminateBackend(db::Connection* of = nullptr)
    {
        // pg_backend_pid() names the process serving this very statement, so it has to be asked
        // over the connection that is to die, which must still be alive.
        const int pid =
            Query::scalar(of ? *of : FDM1->MSConnection1, QStringLiteral("SELECT pg_backend_pid()"))
                .toInt();
        Query::scalar(*admin, QStringLiteral("SELECT pg_terminate_backend(:P)"),
                      {{QStringLiteral("P"), pid}});
        // pg_terminate_backend only sends a signal. Without this wait, 200 polls 10 ms apart or
        // about two seconds, the next statement could still reach the old backend and succeed.
        for (int i = 0; i < 200; ++i) {
            if (Query::scalar(
                    *admin, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = :P"),
                    {{QStringLiteral("P"), pid}})
                    .toInt() == 0)
                return;
            QThread::msleep(10);
        }
        FAIL() << "the backend did not end";
    }
    int rows(const QString& sql) { return Query::scalar(year(), sql).toInt(); }
    std::unique_ptr<db::Connection> admin;
};

} // namespace

TEST_P(Reconnect, AReadIsRepeatedAfterTheUserAgrees)
{
    year().execute(
        QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (9, 9, 1, 'r')"));
    terminateBackend();
    // The answer is set beforehand because the question comes up while the statement below is
    // still running.
    answers.answerMessage(mrYes);
    const db::Field n = Query::scalar(
        FDM1->MSConnection1, QStringLiteral("SELECT COUNT(*) FROM Defined_Value WHERE Kind = 9"));
    EXPECT_EQ(n.toInt(), 1);
    // Comparing the whole list also proves that a repeated read adds no second message.
    EXPECT_EQ(answers.texts(), QStringList{Dm1Texts::ReconnectQuestion});
    EXPECT_TRUE(FDM1->MSConnection1.isOpen());
    EXPECT_TRUE(FDM1->TAnbarID.active()); // the module's lists are open again
    EXPECT_EQ(FDM1->retriesLeft(), 3);
    EXPECT_TRUE(
        errorLog().contains(QStringLiteral("your connectin lost.\r\nReason is :  On OPen; ")));
}

TEST_P(Reconnect, AWriteIsReportedAndNeverRunTwice)
{
    // A plain statement: it may have committed before the link broke, so its outcome is unknown.
    terminateBackend();
    answers.answerMessage(mrYes);
    try {
        Query(FDM1->MSConnection1,
              QStringLiteral(
                  "INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (9, 9, 2, 'w')"))
            .exec();
        FAIL() << "the lost write was reported as done";
    } catch (const DbError& e) {
        // The link is back, yet the caller still gets an exception: repeating an insert that may
        // already have committed could store the row twice.
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        EXPECT_TRUE(e.reconnected());
        EXPECT_TRUE(e.outcomeUnknown());
    }
    EXPECT_EQ(answers.texts(),
              (QStringList{Dm1Texts::ReconnectQuestion, Dm1Texts::RestoredOutcomeUnknown}));
    // The backend was gone before the insert was sent, so a count of 1 here would mean the program
    // had run it again.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Defined_Value WHERE Kind = 9")), 0);

    // A statement inside a transaction went down with it: not performed.
    FDM1->MSConnection1.begin();
    terminateBackend();
    answers.clear();
    answers.answerMessage(mrYes);
    try {
        Query(FDM1->MSConnection1,
              QStringLiteral(
                  "INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (9, 9, 3, 't')"))
            .exec();
        FAIL() << "the lost write was reported as done";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        // An uncommitted transaction cannot outlive its backend, so here the outcome is known and
        // the message differs from the plain statement's.
        EXPECT_FALSE(e.outcomeUnknown());
    }
    // The depth falls from 1 to 0 with the lost link; a stale 1 would make later work look as if
    // it were still inside a transaction.
    EXPECT_EQ(FDM1->MSConnection1.transactionDepth(), 0);
    EXPECT_EQ(answers.texts(),
              (QStringList{Dm1Texts::ReconnectQuestion, Dm1Texts::RestoredNotDone}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM Defined_Value WHERE Kind = 9")), 0);

    // A procedure that meets the lost link is reported, and the connection works again: the
    // next call is done once.
    terminateBackend();
    answers.clear();
    answers.answerMessage(mrYes);
    // No try block here: the procedure has to deal with the lost link itself, as an escaping
    // exception would fail the test.
    FDM1->SabteUserActivity(1, 1, QStringLiteral("ایجاد کالا"), QStringLiteral("7"));
    EXPECT_EQ(answers.texts().size(), 2);
    EXPECT_EQ(answers.texts().value(0), Dm1Texts::ReconnectQuestion);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM UserActivity")), 0);
    FDM1->SabteUserActivity(1, 1, QStringLiteral("ایجاد کالا"), QStringLiteral("8"));
    // The count of 1 is the second call alone; 2 would mean the first had been repeated after all.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM UserActivity")), 1);
}

TEST_P(Reconnect, BothConnectionsComeBackBeforeTheListsReopen)
{
    // A server restart ends the master connection's backend too.
    terminateBackend(&FDM0->MDB_Connection);
    terminateBackend();
    answers.answerMessage(mrYes);
    EXPECT_EQ(Query::scalar(FDM1->MSConnection1, QStringLiteral("SELECT 1")).toInt(), 1);
    // Two dead links, but a single question: one yes brings both back.
    EXPECT_EQ(answers.texts(), QStringList{Dm1Texts::ReconnectQuestion});
    EXPECT_TRUE(FDM1->TAnbarID.active());
    EXPECT_EQ(FDM1->retriesLeft(), 3) << "the reconnect succeeded";
    EXPECT_EQ(
        Query::scalar(FDM0->MDB_Connection, QStringLiteral("SELECT COUNT(*) FROM Company")).toInt(),
        1);
    // A list reopened before its connection was back would leave this text in the log.
    EXPECT_FALSE(errorLog().contains(QStringLiteral("not open"))) << qPrintable(errorLog());
}

TEST_P(Reconnect, ThreeFailedReconnectsEndTheOffers)
{
    // This refuses new sessions but leaves existing ones running, so the backend must also be
    // ended before a reconnect is tried and fails.
    admin->execute(
        QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(inst().base().pgDatabase));
    terminateBackend();
    // Each round uses up one attempt, taking the allowance from 3 to 2, 1 and 0, and the error
    // reaches the caller every time.
    for (int left = 2; left >= 0; --left) {
        answers.clear();
        answers.answerMessage(mrYes);
        EXPECT_THROW(Query::scalar(FDM1->MSConnection1, QStringLiteral("SELECT 1")), DbError);
        EXPECT_EQ(answers.texts(), QStringList{Dm1Texts::ReconnectQuestion});
        EXPECT_EQ(FDM1->retriesLeft(), left);
    }
    answers.clear();
    // With the allowance at 0 the question is no longer asked, so no answer is prepared and only
    // the final message appears.
    EXPECT_THROW(Query::scalar(FDM1->MSConnection1, QStringLiteral("SELECT 1")), DbError);
    EXPECT_EQ(answers.texts(), QStringList{Dm1Texts::CannotWork});
    EXPECT_EQ(answers.pending(), 0);
}

TAVRIK_INSTANTIATE_DB_TEST(Reconnect);
