// The program killed (SIGKILL) at each step of an issue, on both engines and in both stores:
// afterwards there is no invoice or one whole invoice, and a receipt is printed only for an
// invoice that is stored. The child is this test program run again, which issues one invoice
// and stops where TAVRIK_ISSUE_STOP says until it is killed.
#include "app/TmpDb.h"
#include "retail/procedures/retail_issue.h"
#include "tests/retail/ChildProcess.h"
#include "tests/retail/test_issue_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

// Answers every box without a window, as a cashier pressing Close would.
class QuietDialogs : public DialogService
{
public:
    int showMessage(const MessageRequest& r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.msg));
        return mrClose;
    }
    InputAnswer showInput(const InputRequest&) override { return {}; }
};

// The child: issues invoice TAVRIK_CHILD_TMPID automatically, with a print.
TEST(IssueCrashChild, IssueOneInvoice)
{
    if (test::ChildValue("TAVRIK_CHILD_TMPID").isEmpty())
        GTEST_SKIP() << "run by the crash test only";
    QuietDialogs dialogs;
    setDialogService(&dialogs);
    db::Connection server(test::ChildConnectionSettings());
    server.open();
    db::Connection local(app::TmpDbSettings(test::ChildValue("TAVRIK_CHILD_TMPDB")));
    local.open();
    const bool useLocal = test::ChildValue("TAVRIK_CHILD_MODE") == u"local";
    auto store = useLocal ? MakeLocalStore(server, local) : MakeServerStore(server);
    InvoiceIssue is(*store, &local);
    is.station.cashCode = QStringLiteral("1");
    is.station.cashierCode = QStringLiteral("7");
    is.station.defaultGuy = QStringLiteral("1");
    is.station.D_Sandogh = QStringLiteral("1101");
    is.customer.guyCode = QStringLiteral("1");
    is.TmpFaktorID = test::ChildValue("TAVRIK_CHILD_TMPID").toLongLong();
    is.payable = store->header(is.TmpFaktorID).value_or(InvoiceHeader{}).Tot_Price;
    // The receipt asks the database for the invoice it prints.
    is.printInvoice = [&](const QString& nu, bool) {
        const int n = Query::scalar(server,
                                    QStringLiteral("SELECT COUNT(*) FROM H_Retail WHERE "
                                                   "R_Nu = :R"),
                                    {{QStringLiteral("R"), db::Value(nu.toInt())}})
                          .toInt();
        std::printf("receipt %s stored %d\n", qPrintable(nu), n);
        std::fflush(stdout);
    };
    const bool ok = is.AutoIssue(true);
    setDialogService(nullptr);
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 3);
}

class IssueCrash : public test::IssueDbTest
{
protected:
    // Runs the child; with `stop` waits for it to reach the step and kills it. Answers its
    // standard output.
    QString runChild(bool useLocal, qint64 id, const QString& stop, int* exitCode = nullptr)
    {
        QProcessEnvironment e = test::ChildEnvironment(inst().yearSettings());
        e.insert(QStringLiteral("TAVRIK_CHILD_TMPDB"), m_dir.path());
        e.insert(QStringLiteral("TAVRIK_CHILD_MODE"),
                 useLocal ? QStringLiteral("local") : QStringLiteral("server"));
        e.insert(QStringLiteral("TAVRIK_CHILD_TMPID"), QString::number(id));
        QProcess p;
        const QByteArray out =
            test::RunChild(p, e, QStringLiteral("IssueCrashChild.IssueOneInvoice"), stop.toUtf8());
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(out);
    }

    // The invoices stored, each checked whole.
    int wholeInvoices()
    {
        const int n = count("SELECT COUNT(*) FROM H_Retail");
        if (n == 0) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM D_Retail"), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Pos_Vajh"), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), 0);
            return 0;
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM D_Retail"), 2 * n);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RE'"), 2 * n);
        EXPECT_EQ(amount("SELECT SUM(PV_Price) FROM Pos_Vajh"),
                  amount("SELECT SUM(Tot_Price) FROM H_Retail"));
        EXPECT_EQ(amount("SELECT SUM(BEDEH) FROM Sanad"), amount("SELECT SUM(BESTAN) FROM Sanad"));
        EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS"), n);
        return n;
    }
};

TEST_P(IssueCrash, AKilledIssueLeavesNoInvoiceOrOneWholeInvoice)
{
    struct Case
    {
        const char* stop;
        bool local;
        bool stored; // the invoice is stored when the program dies there
    } cases[] = {
        {"copy-lines", true, false},     {"issue-copied", true, false},
        {"issue-locked", true, false},   {"issue-voucher", false, false},
        {"issue-written", false, false}, {"issue-printing", true, true},
        {"issue-printing", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop) + (c.local ? " local" : " server"));
        WorkingInvoiceStore& store = c.local ? *localStore : *serverStore;
        const qint64 id = invoice(store, {{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
        const int before = count("SELECT COUNT(*) FROM H_Retail");
        const QString out = runChild(c.local, id, QString::fromLatin1(c.stop));
        EXPECT_FALSE(out.contains(u"receipt")) << qPrintable(out);
        EXPECT_EQ(wholeInvoices(), before + (c.stored ? 1 : 0));

        // The cashier starts again and issues the same invoice: still one invoice of it, and
        // the receipt finds it stored.
        int code = 0;
        const QString again = runChild(c.local, id, QString(), &code);
        EXPECT_EQ(wholeInvoices(), before + 1);
        if (!c.stored) {
            EXPECT_EQ(code, 0) << qPrintable(again);
            EXPECT_TRUE(again.contains(QStringLiteral("stored 1"))) << qPrintable(again);
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM TmpHFactor", &local), 0);
    }
}

TAVRIK_INSTANTIATE_DB_TEST(IssueCrash);

} // namespace
