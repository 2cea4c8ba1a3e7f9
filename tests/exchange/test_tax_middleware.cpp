// The tax middleware end to end on both engines: the program's client talks to the service over
// HTTP on the loopback, the service works on the test installation's company-year database and
// hands invoices to a simulated taxpayers' system. Sales are reported and inquired (success,
// failure with two errors, pending), a failed report is deleted and the sale reported again, a
// corrected and a cancelled sale are reported with their references, and requests that are not
// the stations' own or that name what the installation does not hold are refused.
#include "exchange/tax/TaxClient.h"
#include "exchange/tax/TaxReports.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"
#include "tools/tax-middleware/TaxHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange::tax;
using db::Query;
using taxmw::SimulatedTaxSystem;

namespace {

// Runs each test through the whole chain and checks both ends: the client's call reaches a service
// started for that test, and the outcome is read back as LinkNumberTax rows and as the invoices
// that `tax` received. Sales 7, 8 and 9 exist before each test, and `links` keeps the LinkId under
// which their reports are filed. Test bodies steer the simulated system by scripted verdicts or
// the unreachable switch, which take effect in the service already running.
class TaxMiddlewareEndToEnd : public test::DbTest
{
protected:
    // The base fixture goes first, as the databases written to here come from it. The server comes
    // last, over a finished service.
    void SetUp() override
    {
        DbTest::SetUp();
        // The checks meet this id again as the fiscal memory of the invoice received and as the
        // start of each report's uid.
        Query(master(), QStringLiteral("UPDATE Co_Options SET TaxSys_ActiveMemID = 'A11B22' "
                                       "WHERE Co_Id = 1"))
            .exec();
        for (int n : {7, 8, 9})
            addSale(n);
        service = std::make_unique<taxmw::TaxService>(inst().base(), tax);
        taxmw::TaxServerSettings s;
        s.secret = QStringLiteral("station-secret");
        server = std::make_unique<taxmw::TaxHttpServer>(s, *service);
        server->start();
    }
    // Reverses SetUp(): the server was built on the service and the service on the installation,
    // so neither may outlive what it uses.
    void TearDown() override
    {
        server.reset();
        service.reset();
        DbTest::TearDown();
    }

    // Writes a sale as a LinkNumber row, an H_FO header pointing to it and one D_FO line of
    // 1000000 with 100000 tax. Reports refer to the sale by that link, not by its number.
    void addSale(int n)
    {
        Query(year(), QStringLiteral("INSERT INTO LinkNumber (NuFO) VALUES (:N)"))
            .bind(QStringLiteral("N"), n)
            .exec();
        // MAX finds the row just inserted only while nothing else adds to LinkNumber in between.
        const qint64 link = Query::scalar(year(), QStringLiteral("SELECT MAX(LinkId) FROM "
                                                                 "LinkNumber"))
                                .toInt64();
        links[n] = link;
        Query(year(), QStringLiteral("INSERT INTO H_FO (NuFO, FO_Date, IdLinkNumber) VALUES (:N, "
                                     ":D, :L)"))
            .bind(QStringLiteral("N"), n)
            .bind(QStringLiteral("D"), QDateTime(QDate(2024, 12, 1), QTime(10, 0)))
            .bind(QStringLiteral("L"), link)
            .exec();
        Query(year(), QStringLiteral("INSERT INTO D_FO (NuFO, K_Code, Sum_FO, Tax) VALUES (:N, "
                                     "'101', 1000000, 100000)"))
            .bind(QStringLiteral("N"), n)
            .exec();
    }

    // Gives settings the service accepts; tests spoil one field to get a refusal. The server must
    // already be running, since its port is read here.
    TaxClientSettings clientSettings(const QString& secret = QStringLiteral("station-secret"))
    {
        TaxClientSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = QString::number(server->port());
        s.yearDbName = inst().yearDb();
        s.secret = secret;
        s.http.deadlineMs = 20000;
        return s;
    }

    // reports() fills this by position, so the fields must stay in the order of the columns
    // selected there.
    struct Report
    {
        qint64 rowId = 0;
        qint64 link = 0;
        QString kind, refUid, uid, refNum, errCode, status, errors, confirmation;
    };
    // Reads the table afresh, oldest report first. An index therefore follows the order of
    // reporting and shifts when an earlier row is deleted.
    QList<Report> reports()
    {
        QList<Report> out;
        Query q(year(), QStringLiteral("SELECT RowId, IdLinkNumber, InVoiceKind, InVoice_RefUID, "
                                       "InvoiceUid, SR_RefNum, SR_ErCode, IQ_Status, "
                                       "IQ_ErrorList, IQ_Conf_RefId FROM LinkNumberTax ORDER BY "
                                       "RowId"));
        for (q.exec(); q.next();)
            out.append({q.at(0).toInt64(), q.at(1).toInt64(), q.at(2).toString(),
                        q.at(3).toString(), q.at(4).toString(), q.at(5).toString(),
                        q.at(6).toString(), q.at(7).toString(), q.at(8).toString(),
                        q.at(9).toString()});
        return out;
    }

    SimulatedTaxSystem tax;
    std::unique_ptr<taxmw::TaxService> service;
    std::unique_ptr<taxmw::TaxHttpServer> server;
    QMap<int, qint64> links;
};

TEST_P(TaxMiddlewareEndToEnd, SalesReportedInquiredDeletedAndReportedAgain)
{
    TaxClient client(clientSettings());
    // Collects what the client would show the user. It must still be empty at the end, so the
    // refused second report of sale 8 is told by the return value alone.
    QStringList shown;
    client.showError = [&](const QString& t) { shown << t; };
    ASSERT_FALSE(client.GetServerDate(QStringLiteral("Date")).isEmpty());

    // Verdicts are used up in the order of sending: 7 is accepted, 8 refused with two errors, 9
    // left pending.
    tax.script({{SimulatedTaxSystem::Verdict::Accept, {}},
                {SimulatedTaxSystem::Verdict::Refuse,
                 {{QStringLiteral("E-101"), QStringLiteral("شناسه کالا نامعتبر است")},
                  {QStringLiteral("E-202"), QStringLiteral("مبلغ مالیات نادرست است")}}},
                {SimulatedTaxSystem::Verdict::Pending, {}}});
    for (int n : {7, 8, 9}) {
        QString desc;
        // A 1 means the invoice was handed over, not approved: sale 8 gives 1 too, and its refusal
        // shows only at the inquiry.
        EXPECT_EQ(client.SendOneFoInvoiceToServer(QString::number(n), 1, desc), 1) << n;
    }
    ASSERT_EQ(tax.received().size(), 3);
    EXPECT_EQ(tax.received()[0].lines.size(), 1);
    EXPECT_EQ(tax.received()[0].lines[0].tax.toString(), QStringLiteral("100000"));
    EXPECT_EQ(tax.received()[0].fiscalMemoryId, QStringLiteral("A11B22"));

    QList<Report> r = reports();
    ASSERT_EQ(r.size(), 3);
    for (const Report& x : r) {
        EXPECT_EQ(x.kind, QStringLiteral("P"));
        EXPECT_EQ(x.errCode, QStringLiteral("1"));
        EXPECT_TRUE(x.uid.startsWith(QStringLiteral("A11B22")));
        EXPECT_TRUE(x.status.isEmpty());
    }
    EXPECT_EQ(r[0].link, links[7]);

    const QString open = OpenReferenceNumbers(year());
    // The open numbers form one comma-separated text in row order, which is passed to
    // InQueryByRefNum as it is.
    EXPECT_EQ(open, r[0].refNum + u',' + r[1].refNum + u',' + r[2].refNum);
    QString desc;
    EXPECT_EQ(client.InQueryByRefNum(open, desc), 1);
    r = reports();
    EXPECT_EQ(r[0].status, QStringLiteral("SUCCESS"));
    EXPECT_FALSE(r[0].confirmation.isEmpty());
    EXPECT_EQ(r[1].status, QStringLiteral("FAILED"));
    // Both errors share the one IQ_ErrorList column, and parsing must give them back in order with
    // their Persian text intact.
    const QList<ReportMessage> errors = ParseReportMessages(r[1].errors);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1].code, QStringLiteral("E-202"));
    EXPECT_EQ(errors[1].desc, QStringLiteral("مبلغ مالیات نادرست است"));
    EXPECT_EQ(r[2].status, QStringLiteral("PENDING"));
    // Only the pending one is open now.
    EXPECT_EQ(OpenReferenceNumbers(year()), r[2].refNum);

    // A reported sale is not reported twice; the failed one neither, until its report goes.
    EXPECT_EQ(client.SendOneFoInvoiceToServer(QStringLiteral("8"), 1, desc), 0);
    EXPECT_FALSE(DeleteFailedReport(year(), r[0].rowId)); // a success stays
    EXPECT_FALSE(DeleteFailedReport(year(), r[2].rowId)); // so does a pending one
    EXPECT_TRUE(DeleteFailedReport(year(), r[1].rowId));
    tax.script({{SimulatedTaxSystem::Verdict::Accept, {}}});
    EXPECT_EQ(client.SendOneFoInvoiceToServer(QStringLiteral("8"), 1, desc), 1)
        << desc.toStdString();
    r = reports();
    ASSERT_EQ(r.size(), 3);
    // The rows are now 7, 9 and the new one for 8, because the repeat got a later RowId than the
    // deleted row. So r[1] is the pending sale 9 from here on.
    EXPECT_EQ(r[2].link, links[8]);
    EXPECT_TRUE(r[2].status.isEmpty());

    // The pending one settles.
    tax.decide(r[1].refNum, {SimulatedTaxSystem::Verdict::Accept, {}});
    // Two numbers are open: that of sale 9, decided just above, and that of the repeated sale 8,
    // not yet inquired. One call settles both.
    EXPECT_EQ(client.InQueryByRefNum(OpenReferenceNumbers(year()), desc), 1);
    r = reports();
    EXPECT_EQ(r[1].status, QStringLiteral("SUCCESS"));
    EXPECT_EQ(r[2].status, QStringLiteral("SUCCESS"));
    EXPECT_TRUE(OpenReferenceNumbers(year()).isEmpty());
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

TEST_P(TaxMiddlewareEndToEnd, ACorrectedAndACancelledSaleCarryTheirReferences)
{
    TaxClient client(clientSettings());
    QString desc;
    ASSERT_EQ(client.SendOneFoInvoiceToServer(QStringLiteral("7"), 1, desc), 1);
    const QString first = reports()[0].uid;

    EXPECT_EQ(client.SendOneEditedFoToServer(QStringLiteral("7"), first, desc), 1);
    // The cancelled sale is an H_Draft row of D_Kind 6 that keeps the sale's link. The client is
    // given this draft's RowId, not the sale number.
    Query(year(), QStringLiteral("INSERT INTO H_Draft (D_Kind, IdLinkNumber) VALUES (6, :L)"))
        .bind(QStringLiteral("L"), links[7])
        .exec();
    const qint64 draft =
        Query::scalar(year(), QStringLiteral("SELECT MAX(RowId) FROM H_Draft")).toInt64();
    EXPECT_EQ(client.SendOneDeletedFoToServer(QString::number(draft), first, desc), 1)
        << desc.toStdString();
    const QList<Report> r = reports();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[1].kind, QStringLiteral("E"));
    EXPECT_EQ(r[1].refUid, first);
    EXPECT_EQ(r[1].link, links[7]);
    EXPECT_EQ(r[2].kind, QStringLiteral("D"));
    EXPECT_EQ(r[2].refUid, first);
    // The call named only the draft and the first uid, yet the report is filed under the link of
    // sale 7.
    EXPECT_EQ(r[2].link, links[7]);
    EXPECT_NE(r[1].uid, r[2].uid);
    ASSERT_EQ(tax.received().size(), 3);
    EXPECT_EQ(tax.received()[2].kind, u'D');
    EXPECT_EQ(tax.received()[2].referenceUid, first);

    // A reference that was never reported, and a draft that is no cancelled sale, are refused.
    EXPECT_EQ(client.SendOneEditedFoToServer(QStringLiteral("7"), QStringLiteral("NOPE"), desc), 0);
    EXPECT_EQ(client.SendOneDeletedFoToServer(QStringLiteral("999"), first, desc), 0);
    EXPECT_EQ(reports().size(), 3);
}

TEST_P(TaxMiddlewareEndToEnd, RequestsThatAreNotTheStationsOwnAreRefused)
{
    QString desc;
    // Each case departs from a valid request for sale 7 in one point, so a refusal can be put down
    // to that point.
    struct Case
    {
        const char* name;
        TaxClientSettings settings;
        QString number;
    };
    TaxClientSettings wrongSecret = clientSettings(QStringLiteral("guess"));
    TaxClientSettings noSecret = clientSettings(QString());
    TaxClientSettings otherDb = clientSettings();
    otherDb.yearDbName = QStringLiteral("../QV_MDB");
    TaxClientSettings injected = clientSettings();
    injected.yearDbName = QStringLiteral("Test_1403' OR '1'='1");
    // The last two cases keep valid settings and change the number: one would add a second
    // yearDBName argument if it were pasted in unescaped, the other names a sale that addSale()
    // never wrote.
    const QList<Case> cases = {
        {"wrong secret", wrongSecret, QStringLiteral("7")},
        {"no secret", noSecret, QStringLiteral("7")},
        {"unknown database", otherDb, QStringLiteral("7")},
        {"database name with SQL", injected, QStringLiteral("7")},
        {"number with a second argument", clientSettings(), QStringLiteral("7&yearDBName=x")},
        {"unknown sale", clientSettings(), QStringLiteral("70")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaxClient client(c.settings);
        // Emptied each time, as a text left by the previous case would satisfy the check for a
        // message.
        desc.clear();
        EXPECT_EQ(client.SendOneFoInvoiceToServer(c.number, 1, desc), 0);
        EXPECT_FALSE(desc.isEmpty());
    }
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(tax.received().isEmpty());

    // A system that cannot be reached leaves no report behind, so the sale can be sent later.
    tax.unreachable = true;
    TaxClient client(clientSettings());
    EXPECT_EQ(client.SendOneFoInvoiceToServer(QStringLiteral("7"), 1, desc), 0);
    // A row left here would block the sale, since a sale that has a report is not accepted again.
    EXPECT_TRUE(reports().isEmpty());
    tax.unreachable = false;
    EXPECT_EQ(client.SendOneFoInvoiceToServer(QStringLiteral("7"), 1, desc), 1);
}

TEST_P(TaxMiddlewareEndToEnd, TaxpayersAndTheDatabaseLink)
{
    taxmw::Taxpayer t;
    t.type = QStringLiteral("LEGAL");
    t.status = QStringLiteral("ENABLED");
    t.tradeName = QStringLiteral("بازرگانی نمونه");
    tax.addTaxpayer(QStringLiteral("10101010"), t);
    TaxClient client(clientSettings());
    EXPECT_TRUE(client.GetEconomicinformation(QStringLiteral("10101010"))
                    .startsWith(QStringLiteral(" نام :بازرگانی نمونه")));
    // An unknown number and an unreachable system give different texts, so an outage is not shown
    // as a wrong number.
    EXPECT_EQ(client.GetEconomicinformation(QStringLiteral("999")),
              QStringLiteral("کد اقتصادی وارد شده صحیح نمی باشد"));
    tax.unreachable = true;
    EXPECT_TRUE(client.GetEconomicinformation(QStringLiteral("10101010"))
                    .startsWith(QStringLiteral("خطای عدم ارتباط")));
    // `tax` is still unreachable here, so this answer does not depend on the taxpayers' system.
    EXPECT_TRUE(client.GetDBServerDate().startsWith(QStringLiteral("ارتباط با پایگاه بدرستی")));
}

TAVRIK_INSTANTIATE_DB_TEST(TaxMiddlewareEndToEnd);

} // namespace
