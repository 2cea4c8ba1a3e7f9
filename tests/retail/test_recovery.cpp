// The counter after a crash, a full disk or a lost server: a TmpDB that a killed start or an
// older version left half-made is repaired and the next issue works; the card deductions of
// sales that died go back to their cards while a live (or recalled) sale keeps its own; and a
// commit whose answer the server never delivered is reported as not known, its repeat finding
// the stored invoice.
#include "app/TmpDb.h"
#include "platform/db/Catalog.h"
#include "platform/station/ErrorLog.h"
#include "retail/Cards.h"
#include "retail/LocalCopy.h"
#include "tests/retail/ChildProcess.h"
#include "tests/retail/test_issue_fixture.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

// The child: opens the TmpDB of TAVRIK_CHILD_TMPDB and is killed inside its upgrade.
TEST(RecoveryChild, OpenTmpDb)
{
    if (test::ChildValue("TAVRIK_CHILD_TMPDB").isEmpty() ||
        test::ChildValue("TAVRIK_ISSUE_STOP").isEmpty())
        GTEST_SKIP() << "run by the recovery test only";
    db::Connection c;
    app::OpenTmpDb(test::ChildValue("TAVRIK_CHILD_TMPDB"), c);
    std::_Exit(0);
}

class Recovery : public test::IssueDbTest
{
protected:
    int localCount(const char* sql) { return count(sql, &local); }
};

TEST_P(Recovery, AStartOnAHalfMadeTmpDbRepairsItAndTheNextIssueWorks)
{
    const QString folder = m_dir.path();
    const qint64 kept = invoice(*localStore, {{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
    local.close();

    // 1. The program killed inside the upgrade of an old file (a hot journal left behind): the
    // file is as it was before, and the next start upgrades it whole.
    {
        db::Connection old(app::TmpDbSettings(folder));
        old.open();
        old.execute(QStringLiteral("DROP TABLE TmpHVajh; DROP TABLE TmpDVajh; DROP TABLE OU; "
                                   "DROP TABLE TmpDBVer"));
        old.close();
    }
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TAVRIK_CHILD_TMPDB"), folder);
    test::RunChild(p, e, QStringLiteral("RecoveryChild.OpenTmpDb"), "tmpdb-upgrading");
    EXPECT_NE(p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, 0);
    {
        db::Connection seen(app::TmpDbSettings(folder));
        seen.open();
        EXPECT_FALSE(db::tableExists(seen, QStringLiteral("TmpDBVer")))
            << "the killed upgrade left nothing of itself";
        seen.close();
    }

    // 2. What an older version could leave: the version table made, the payment lines and a
    // column of the additions not.
    app::OpenTmpDb(folder, local);
    EXPECT_EQ(app::TmpDbMissing(local), QStringList());
    local.execute(QStringLiteral("DROP TRIGGER T_TmpHVajh_Delete; DROP TABLE TmpDVajh; ALTER "
                                 "TABLE TmpFOU DROP COLUMN SUsedPoint"));
    local.close();
    app::OpenTmpDb(folder, local);
    EXPECT_EQ(app::TmpDbMissing(local), QStringList());
    EXPECT_EQ(localCount("SELECT COUNT(*) FROM TmpDFactor"), 2);

    // The invoice kept through both is issued.
    test::ScriptedAnswerer answers;
    auto is = issuer(*localStore, kept);
    ASSERT_TRUE(is->AutoIssue(false)) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);
    EXPECT_EQ(localCount("SELECT COUNT(*) FROM TmpHFactor"), 0);
}

TEST_P(Recovery, TheCardDeductionsOfDeadSalesGoBackAndLiveSalesKeepTheirs)
{
    exec(year(), "INSERT INTO GCard (CardSN, CardType, LastStatus, LastValue) VALUES ('C1', "
                 "'CR', 'A', 0)");
    // A pending deduction of `amount` by `station`, carried by a card line of the working
    // invoice `invoiceId` in `store` (none: the program died before the line was written).
    auto deduction = [&](const char* station, int amount, WorkingInvoiceStore* store,
                         qint64 invoiceId) {
        Query ins(year(), QStringLiteral("INSERT INTO GCard_TAction (CardSN, TA_ActionKind, "
                                         "TA_Value, TA_IsCommit, TA_IsCancel) VALUES ('C1', 'F', "
                                         ":V, 0, 0) RETURNING TA_NU"));
        ins.bind(QStringLiteral("V"), Currency::fromRials(amount));
        ins.first();
        const qint64 nu = ins.at(0).toInt64();
        ins.close();
        Query(year(), QStringLiteral("INSERT INTO GCard_TActionStation (TA_NU, Ch_Code) VALUES "
                                     "(:N, :C)"))
            .bind(QStringLiteral("N"), qlonglong(nu))
            .bind(QStringLiteral("C"), QString::fromLatin1(station))
            .exec();
        if (store) {
            db::Connection& c = store->isLocal() ? local : year();
            const qint64 vajh = 1000 + nu;
            Query(c, QStringLiteral("INSERT INTO TmpHVajh (Id_Vajh, TmpHFoID) VALUES (:V, :F)"))
                .bind(QStringLiteral("V"), qlonglong(vajh))
                .bind(QStringLiteral("F"), qlonglong(invoiceId))
                .exec();
            Query(c, QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price, Ch_UserCode) "
                                    "VALUES (:V, '4', :P, :N)"))
                .bind(QStringLiteral("V"), qlonglong(vajh))
                .bind(QStringLiteral("P"), Currency::fromRials(amount))
                .bind(QStringLiteral("N"), QString::number(nu))
                .exec();
        }
        return nu;
    };
    const qint64 liveLocal = invoice(*localStore, {{"0001", "1", "720000"}});
    const qint64 liveServer = invoice(*serverStore, {{"0001", "1", "720000"}});
    const qint64 dead = invoice(*localStore, {{"0001", "1", "720000"}});
    struct Case
    {
        const char* what;
        qint64 nu;
        bool returned;
    };
    const Case cases[] = {
        {"no payment line", deduction("1", 100, nullptr, 0), true},
        {"a live local sale", deduction("1", 200, localStore.get(), liveLocal), false},
        {"a live server sale", deduction("1", 400, serverStore.get(), liveServer), false},
        {"a sale deleted since", deduction("1", 800, localStore.get(), dead), true},
        {"another station's", deduction("2", 1600, nullptr, 0), false},
    };
    exec(year(), "UPDATE GCard SET LastValue = 0");
    local.execute(QStringLiteral("DELETE FROM TmpHFactor WHERE Id = %1").arg(dead));

    EXPECT_EQ(ReturnAbandonedCardDeductions(year(), &local, QStringLiteral("1")), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT TA_IsCancel FROM GCard_TAction "
                                               "WHERE TA_NU = :N"),
                                {{QStringLiteral("N"), qlonglong(c.nu)}})
                      .toInt(),
                  c.returned ? 1 : 0);
    }
    EXPECT_EQ(amount("SELECT LastValue FROM GCard WHERE CardSN = 'C1'"), Currency::fromRials(900));
    // A second start changes nothing; without the local store nothing is read as dead there.
    EXPECT_EQ(ReturnAbandonedCardDeductions(year(), &local, QStringLiteral("1")), 0);
    EXPECT_EQ(ReturnAbandonedCardDeductions(year(), &local, QString()), 0);
}

// Between the program and a PostgreSQL server reached by its socket: passes everything through
// until armed by a statement, then lets that transaction's COMMIT reach the server, waits for
// the server's answer and drops it together with the connection.
class CommitCutter
{
public:
    CommitCutter(const QString& socketPath, QByteArray armedBy)
        : m_path(QFile::encodeName(socketPath)), m_armedBy(std::move(armedBy))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        m_thread = std::thread([this] { loop(); });
    }
    ~CommitCutter()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port = 0;
    std::atomic<bool> cut{false};

private:
    void loop()
    {
        struct Pair
        {
            int client, server;
        };
        std::vector<Pair> pairs;
        bool armed = false, committing = false;
        const QByteArray commit("Q\0\0\0\x0b"
                                "COMMIT\0",
                                12);
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept(m_listen, nullptr, nullptr);
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un u{};
                u.sun_family = AF_UNIX;
                std::strncpy(u.sun_path, m_path.constData(), sizeof u.sun_path - 1);
                ::connect(s, reinterpret_cast<sockaddr*>(&u), sizeof u);
                pairs.push_back({c, s});
                continue;
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                const Pair p = pairs[i];
                for (const bool fromClient : {true, false}) {
                    const pollfd& f = fds[1 + 2 * i + (fromClient ? 0 : 1)];
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    char buf[65536];
                    const ssize_t n = ::read(fromClient ? p.client : p.server, buf, sizeof buf);
                    bool drop = n <= 0;
                    if (n > 0) {
                        const QByteArray data(buf, int(n));
                        if (fromClient && !cut && data.contains(m_armedBy))
                            armed = true;
                        if (fromClient && armed && data.contains(commit))
                            committing = true;
                        if (!fromClient && committing) {
                            // The server answered the COMMIT: it is done there, and the answer
                            // never arrives.
                            committing = armed = false;
                            cut = true;
                            drop = true;
                        } else {
                            ::write(fromClient ? p.server : p.client, buf, std::size_t(n));
                        }
                    }
                    if (drop) {
                        ::close(p.client);
                        ::close(p.server);
                        pairs.erase(pairs.begin() + std::ptrdiff_t(i));
                        goto next_round;
                    }
                }
            }
        next_round:;
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }
    QByteArray m_path, m_armedBy;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_P(Recovery, ACommitWhoseAnswerIsLostIsNotKnownAndItsRepeatSaysIssued)
{
    if (!year().isPostgreSQL())
        GTEST_SKIP() << "an embedded SQLite file has no connection to lose";
    qputenv("PGSSLMODE", "disable");
    db::ConnectionSettings s = inst().yearSettings();
    CommitCutter cutter(QDir(s.host).filePath(QStringLiteral(".s.PGSQL.%1").arg(s.port)),
                        QByteArrayLiteral("Retail_NumLock"));
    s.host = QStringLiteral("127.0.0.1");
    s.port = cutter.port;
    db::Connection far(s);
    far.open();
    auto store = MakeServerStore(far);
    const qint64 id = invoice(*store, {{"0001", "2", "720000"}, {"0007", "1", "11500000"}});

    test::ScriptedAnswerer answers;
    auto is = std::make_unique<InvoiceIssue>(*store, nullptr);
    is->station.cashCode = QStringLiteral("1");
    is->station.cashierCode = QStringLiteral("7");
    is->station.shiftId = 1;
    is->station.defaultGuy = QStringLiteral("1");
    is->station.D_Sandogh = QStringLiteral("1101");
    is->customer.guyCode = QStringLiteral("1");
    is->TmpFaktorID = id;
    is->payable = store->header(id)->Tot_Price;
    EXPECT_FALSE(is->AutoIssue(false));
    EXPECT_TRUE(cutter.cut);
    EXPECT_TRUE(is->outcomeUnknown);
    EXPECT_EQ(answers.texts(), QStringList{IssueTexts::OutcomeUnknown});
    // The server had committed it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);

    // The cashier repeats once the server answers again: "already issued", nothing more, and
    // still one invoice.
    answers.clear();
    ASSERT_TRUE(far.reconnect());
    EXPECT_TRUE(is->AutoIssue(false));
    EXPECT_TRUE(is->issuedBefore);
    const int rNu = count("SELECT R_Nu FROM H_Retail");
    EXPECT_EQ(answers.texts(), QStringList{CopyTexts::AlreadyIssued + QString::number(rNu)});
    EXPECT_EQ(is->R_Nu, rNu);
    EXPECT_EQ(count("SELECT COUNT(*) FROM H_Retail"), 1);
    far.close();
}

TEST_P(Recovery, ACommitWhoseAnswerIsLostIsReportedAsUnknownByTheConnection)
{
    if (!year().isPostgreSQL())
        GTEST_SKIP() << "an embedded SQLite file has no connection to lose";
    qputenv("PGSSLMODE", "disable");
    db::ConnectionSettings s = inst().yearSettings();
    CommitCutter cutter(QDir(s.host).filePath(QStringLiteral(".s.PGSQL.%1").arg(s.port)),
                        QByteArrayLiteral("'cut here'"));
    s.host = QStringLiteral("127.0.0.1");
    s.port = cutter.port;
    db::Connection far(s);
    far.open();
    far.begin();
    far.execute(QStringLiteral("UPDATE Options_Store SET D_Sandogh = 'X' WHERE 'cut here' <> ''"));
    bool unknown = false, thrown = false;
    try {
        far.commit();
    } catch (const db::DbError& e) {
        thrown = true;
        unknown = e.kind() == db::DbError::Kind::ConnectionLost && e.outcomeUnknown();
    }
    EXPECT_TRUE(thrown) << "a commit without its answer is never reported as done";
    EXPECT_TRUE(unknown);
    EXPECT_EQ(far.transactionDepth(), 0);
    // It was done on the server.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Options_Store WHERE D_Sandogh = 'X'"), 1);
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(Recovery);
