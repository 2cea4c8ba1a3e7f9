// The centre's client against the fake centre on 127.0.0.1: bound through the description, the
// endpoint it names is the one called (a variant path; another host name keeps the settings'
// host), an empty address binds to the loopback default; a description that cannot be used,
// plain http where it is not allowed, a refused connection, a 500 fault, malformed XML, a late
// answer past the deadline and a 10 MiB answer each reach the caller as errors with their text;
// the connection, change-list and temporary-invoice conversations with the centre in memory;
// the branch password in no log line and no error text.
#include "exchange/centre/CentreClient.h"
#include "exchange/centre/CentreFormats.h"
#include "exchange/centre/CentreSettings.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/TestCertificate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

using namespace tavrik::exchange::centre;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::net::NetError;
using tavrik::net::SoapFaultError;
using tavrik::test::FakeCentre;

namespace {

// Exercises the centre's client over HTTP on the loopback against a fake centre running in the
// test. A conversation test starts its own FakeCentre, builds a client from the address of the
// fake's description or endpoint, sends typed operation structs through call(), then checks the
// typed response and what the fake recorded. Failures are armed on the fake just before the call
// they should hit, and failureOf turns the NetError that comes out into a kind that can be
// compared. Tests share no state apart from the log pointer and its mutex, which are globals
// because a Qt message handler is a plain function.
CentreSettings testSettings()
{
    CentreSettings s;
    // Plain http is off by default, and the fake speaks it unless given a certificate; without
    // this line a call would end with Kind::Address before reaching the fake.
    s.http.allowPlainHttp = true;
    s.http.connectTimeoutMs = 2000;
    s.http.readTimeoutMs = 2000;
    // These bounds leave room for the 300 ms delay used below. A test that needs a time-out copies
    // the settings and lowers the deadline instead of changing it here.
    s.http.deadlineMs = 4000;
    return s;
}

// Takes the login from the same fake that will check it, so a test can change the fake's user or
// password without touching its requests.
Credentials loginOf(const FakeCentre& c)
{
    return {qint16(c.brCode), c.user, c.password};
}

// Only the three credential members are set. The operation's own members stay unassigned, and an
// unassigned member is not written, so a caller adds just what its test needs. ChkServer and
// SrvVer carry no credentials and are built directly.
template <class Op> Op withLogin(const FakeCentre& c)
{
    Op r;
    setCredentials(r, loginOf(c));
    return r;
}

// The kind and text of the error a call raised (nullopt when it answered).
template <class F> std::optional<NetError::Kind> failureOf(F&& call, QString* text = nullptr)
{
    // Only NetError is turned into a kind; an exception of another type leaves this function and
    // fails the test.
    try {
        call();
        // On success *text keeps what it held, so a string reused over several calls may still
        // show an earlier failure. Compare the kind before relying on the text.
        return std::nullopt;
    } catch (const NetError& e) {
        if (text)
            *text = e.message();
        return e.kind();
    }
}

// Four bindings, each with a fake of its own, so that the counts of description reads and calls
// start from zero.
TEST(CentreBinding, TheDescriptionsEndpointIsCalledOnTheSettingsHost)
{
    FakeCentre centre;
    centre.endpointPath = QStringLiteral("/Other/Service.svc");
    // With true the address is that of a description, and the endpoint is learnt from it at the
    // first call; with false the address is itself the endpoint.
    CentreServiceClient client(true, centre.descriptionAddress(), testSettings());
    EXPECT_EQ(client.call(ChkServer{}).ChkServerResult.value(), 1);
    EXPECT_EQ(client.call(SrvVer{}).SrvVerResult.value(), u"4.0.4.6");
    EXPECT_EQ(client.endpoint().path(), u"/Other/Service.svc");
    EXPECT_EQ(centre.descriptionReads(), 1); // read once, before the first call
    // Reading the description is not counted among the calls. ASSERT rather than EXPECT, because
    // the lines below index into the list.
    ASSERT_EQ(centre.calls().size(), 2);
    EXPECT_EQ(centre.calls().at(0).path, "/Other/Service.svc");
    // SOAP 1.1 sends the action as a quoted URI, so the quotes belong to the recorded value: the
    // target namespace, then IService/, then the operation's name.
    EXPECT_EQ(centre.calls().at(0).action, "\"http://tempuri.org/IService/ChkServer\"");
    EXPECT_TRUE(centre.calls().at(0).members.isEmpty());

    // A description naming the machine by another name: its path, on the host the branch set.
    FakeCentre named;
    // Names under .invalid never resolve, so the call below can succeed only if the client
    // replaced this host with the one from its own address.
    named.descriptionHost = QStringLiteral("centre-pc.invalid");
    CentreServiceClient viaName(true, named.descriptionAddress(), testSettings());
    EXPECT_EQ(viaName.call(ChkServer{}).ChkServerResult.value(), 1);
    EXPECT_EQ(viaName.endpoint().host(), u"127.0.0.1");

    // Bound to the endpoint directly, no description is read.
    FakeCentre direct;
    CentreServiceClient plain(false, direct.endpointAddress(), testSettings());
    EXPECT_EQ(plain.call(ChkServer{}).ChkServerResult.value(), 1);
    EXPECT_EQ(direct.descriptionReads(), 0);

    // The target namespace from the description when the settings ask for it.
    FakeCentre otherNs;
    // The action is the namespace and "IService/ChkServer" joined as they are, so the closing
    // slash has to be part of the namespace.
    otherNs.target = QStringLiteral("urn:centre:v2/");
    CentreSettings s = testSettings();
    s.targetNamespaceFromDescription = true;
    CentreServiceClient described(true, otherNs.descriptionAddress(), s);
    EXPECT_EQ(described.call(ChkServer{}).ChkServerResult.value(), 1);
    EXPECT_EQ(otherNs.calls().at(0).action, "\"urn:centre:v2/IService/ChkServer\"");
}

// Nothing is called here, so no peer is needed: the address is complete once the client is
// constructed.
TEST(CentreBinding, TheEmptyAddressIsTheLoopbackDefault)
{
    EXPECT_EQ(CentreServiceClient(true, QString()).address(),
              QUrl(QStringLiteral("http://127.0.0.1:8191/Service.svc?wsdl")));
    // A text of blanks alone counts as empty. With false the default has no ?wsdl, because it is
    // then the endpoint and not the description.
    EXPECT_EQ(CentreServiceClient(false, QStringLiteral("  ")).address(),
              QUrl(QStringLiteral("http://127.0.0.1:8191/Service.svc")));
    // The scheme may arrive in capitals, as somebody would type it in a settings file; it compares
    // equal to the lower-case form.
    EXPECT_EQ(
        CentreDescriptionAddress(QStringLiteral("HTTPS"), QStringLiteral("centre.example"), 8443),
        QUrl(QStringLiteral("https://centre.example:8443/Service.svc?wsdl")));
}

TEST(CentreSettings, HttpsUnlessTheInstallationSaysOtherwise)
{
    // An IniFile without a path or values, so what is read from it are the built-in defaults.
    const tavrik::app::IniFile none;
    const CentreInstallation defaults = ReadCentreInstallation(none);
    EXPECT_EQ(defaults.scheme, u"https");
    EXPECT_FALSE(defaults.client.http.allowPlainHttp);
    // Only the presence of a deadline is required, not its length, so the default may be tuned
    // without touching this test.
    EXPECT_GT(defaults.client.http.deadlineMs, 0);
    EXPECT_EQ(defaults.client.namespaces.target, u"http://tempuri.org/");

    QTemporaryDir dir;
    tavrik::app::IniFile ini(dir.filePath(QStringLiteral("tavrik.INI")));
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("Scheme"), QStringLiteral("HTTP"));
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("AllowPlainHttp"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("DeadlineMs"), QStringLiteral("5000"));
    // A negative time-out is no usable value: further down the result is compared with the
    // default, while the valid 5000 next to it is taken over.
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("ReadTimeoutMs"), QStringLiteral("-3"));
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("ContractNamespace"),
                 QStringLiteral("urn:rows"));
    const CentreInstallation set = ReadCentreInstallation(ini);
    EXPECT_EQ(set.scheme, u"http");
    EXPECT_TRUE(set.client.http.allowPlainHttp);
    EXPECT_EQ(set.client.http.deadlineMs, 5000);
    EXPECT_EQ(set.client.http.readTimeoutMs, defaults.client.http.readTimeoutMs);
    EXPECT_EQ(set.client.namespaces.contract, u"urn:rows");

    // A named authority that cannot be read is an error, not a silent fall-back.
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("CaCertificates"),
                 dir.filePath(QStringLiteral("missing.pem")));
    EXPECT_THROW(ReadCentreInstallation(ini), NetError);
}

TEST(CentreSettings, HttpsVerifiedAgainstTheDeploymentsAuthorityFromTheSettings)
{
    tavrik::test::TestCertificate cert;
    // Making the certificate depends on openssl being usable on the machine; where it is not, the
    // test is skipped and not counted as a failure.
    if (!cert.made)
        GTEST_SKIP() << "openssl could not make a test certificate";
    // Given the server's TLS configuration, the fake speaks https instead of plain http.
    FakeCentre centre(&cert.server);
    QTemporaryDir dir;
    tavrik::app::IniFile ini(dir.filePath(QStringLiteral("tavrik.INI")));
    // The INI has no Scheme yet, so https here comes from the default; the port is the one the
    // fake was given.
    const QUrl address = CentreDescriptionAddress(
        ReadCentreInstallation(ini).scheme, QStringLiteral("127.0.0.1"), centre.peer().port());
    ASSERT_EQ(address.scheme(), u"https");

    // These settings are read before CaCertificates is set, so the client has no reason to accept
    // the test certificate.
    CentreServiceClient untrusted(true, address.toString(), ReadCentreInstallation(ini).client);
    EXPECT_EQ(failureOf([&] { untrusted.call(ChkServer{}); }), NetError::Kind::Tls);
    // No description was read, which shows that the connection ended in the handshake, before a
    // request went out.
    EXPECT_EQ(centre.descriptionReads(), 0);

    // One more key in the same INI is the whole difference between the two clients. The settings
    // are read anew for the second, since the first keeps those it was built with.
    ini.setValue(QStringLiteral("Centre"), QStringLiteral("CaCertificates"),
                 cert.certificateFile());
    CentreServiceClient trusted(true, address.toString(), ReadCentreInstallation(ini).client);
    EXPECT_EQ(trusted.call(withLogin<ChkBrLogin>(centre)).ChkBrLoginResult.value(), 1);
    EXPECT_EQ(trusted.endpoint().scheme(), u"https");
}

TEST(CentreBinding, DescriptionsThatCannotBeUsedAreErrors)
{
    // The documents get one step further each time on the way to an address: the root element, the
    // service named Service, its port BasicHttpBinding_IService, the address inside that port. The
    // last one breaks off in the middle of a tag.
    const QList<std::pair<const char*, QByteArray>> cases{
        {"not a description", "<html/>"},
        {"no service Service",
         "<d:definitions xmlns:d=\"http://schemas.xmlsoap.org/wsdl/\"><d:service name=\"X\"/>"
         "</d:definitions>"},
        {"no port", "<d:definitions xmlns:d=\"http://schemas.xmlsoap.org/wsdl/\">"
                    "<d:service name=\"Service\"><d:port name=\"Other\"/></d:service>"
                    "</d:definitions>"},
        {"no address", "<d:definitions xmlns:d=\"http://schemas.xmlsoap.org/wsdl/\">"
                       "<d:service name=\"Service\"><d:port name=\"BasicHttpBinding_IService\"/>"
                       "</d:service></d:definitions>"},
        {"broken", "<d:definitions xmlns:d=\"http://schemas.xmlsoap.org/wsdl/\"><d:service"},
    };
    // The parser is called directly, without a fake, so a Malformed kind can come only from the
    // text itself.
    for (const auto& [what, wsdl] : cases)
        EXPECT_EQ(failureOf([&] { ReadServiceDescription(wsdl); }), NetError::Kind::Malformed)
            << what;

    FakeCentre centre;
    // The fake serves nothing under this path, so the HTTP status is reported as the error and the
    // body is not judged as a description.
    CentreServiceClient missing(true, centre.base() + QStringLiteral("/Nothing.svc?wsdl"),
                                testSettings());
    EXPECT_EQ(failureOf([&] { missing.call(ChkServer{}); }), NetError::Kind::Status);
    CentreSettings strict = testSettings();
    // Plain http is refused on the client's side before anything is sent, which is why the count
    // of description reads below stays at one.
    strict.http.allowPlainHttp = false;
    CentreServiceClient refused(true, centre.descriptionAddress(), strict);
    EXPECT_EQ(failureOf([&] { refused.call(ChkServer{}); }), NetError::Kind::Address);
    EXPECT_EQ(centre.descriptionReads(), 1); // only the missing one was asked for
}

TEST(CentreCalls, FailuresReachTheCallerWithTheirText)
{
    FakeCentre centre;
    CentreServiceClient client(false, centre.endpointAddress(), testSettings());
    QString text;

    // An armed failure is used up by one call: the GetBrList request further down meets the fake's
    // ordinary behaviour again.
    centre.failNext(FakeCentre::Failure::Fault500);
    // The fault comes with status 500, yet the kind is Fault and not Status: a readable fault in
    // the body takes precedence, so its text reaches the caller.
    EXPECT_EQ(failureOf([&] { client.call(withLogin<ChkBrLogin>(centre)); }, &text),
              NetError::Kind::Fault);
    EXPECT_TRUE(text.contains(u"The server was unable to process the request"))
        << text.toStdString();

    centre.failNext(FakeCentre::Failure::Malformed);
    EXPECT_EQ(failureOf([&] { client.call(withLogin<ChkBrLogin>(centre)); }),
              NetError::Kind::Malformed);

    // An operation the centre does not answer: its fault, whatever the status.
    EXPECT_EQ(failureOf([&] { client.call(withLogin<GetBrList>(centre)); }, &text),
              NetError::Kind::Fault);
    EXPECT_TRUE(text.contains(u"no answer for GetBrList")) << text.toStdString();

    // Late within the bounds is an answer; past the deadline a time-out, ended at the deadline.
    centre.failNext(FakeCentre::Failure::Delay, 300);
    // 300 ms lies under both the read time-out of 2000 ms and the deadline of 4000 ms.
    EXPECT_EQ(client.call(ChkServer{}).ChkServerResult.value(), 1);
    CentreSettings quick = testSettings();
    // The answer is held back for 1500 ms, which is less than the read time-out of 2000 ms, so
    // only this deadline of 500 ms can end the call.
    quick.http.deadlineMs = 500;
    CentreServiceClient hurried(false, centre.endpointAddress(), quick);
    centre.failNext(FakeCentre::Failure::Delay, 1500);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(failureOf([&] { hurried.call(ChkServer{}); }), NetError::Kind::Timeout);
    // The limit lies below the 1500 ms delay, so the call cannot have waited for the answer; the
    // 900 ms above the deadline are slack for a slow machine.
    EXPECT_LT(t.elapsed(), 1400);
    centre.failNext(FakeCentre::Failure::Silent);
    // The same client again: its 500 ms deadline comes before its 2000 ms read time-out here too.
    EXPECT_EQ(failureOf([&] { hurried.call(ChkServer{}); }), NetError::Kind::Timeout);

    // 10 MiB of prices.
    FakeCentre::Row price{{QStringLiteral("K_Code"), QStringLiteral("1234567890")},
                          {QStringLiteral("K_Price"), QStringLiteral("123456789.1234")}};
    // Reckoned at about 100 bytes a row: 10485760 / 100 gives 104857 rows.
    QList<FakeCentre::Row> prices(10 * 1024 * 1024 / 100, price);
    centre.script(QStringLiteral("ws_GetKPriec"),
                  {FakeCentre::Part::list(QStringLiteral("ws_GetKPriecResult"),
                                          QStringLiteral("KPrice"), prices)});
    // Building and reading 10 MiB takes seconds on a loaded machine with a sanitiser: the
    // limit, not the deadline, must be what ends the call.
    CentreSettings roomy = testSettings();
    roomy.http.readTimeoutMs = 30000;
    roomy.http.deadlineMs = 60000;
    CentreServiceClient patient(false, centre.endpointAddress(), roomy);
    EXPECT_EQ(failureOf([&] { patient.call(withLogin<ws_GetKPriec>(centre)); }),
              NetError::Kind::TooLarge);

    // Kept for the end, because from here on the fake takes no connections and a later call in
    // this test would fail as well.
    centre.refuseConnections();
    EXPECT_EQ(failureOf([&] { client.call(ChkServer{}); }), NetError::Kind::Transport);
}

TEST(CentreCalls, ConnectingTheBranchAndTheCentresClock)
{
    FakeCentre centre;
    CentreServiceClient client(true, centre.descriptionAddress(), testSettings());
    EXPECT_EQ(client.call(withLogin<ChkBrLogin>(centre)).ChkBrLoginResult.value(), 1);
    const FakeCentre::Call& login = centre.calls().last();
    // Compared as an ordered list, so two members that changed places fail the test even though
    // both are present.
    EXPECT_EQ(login.names(), (QStringList{"BRCode", "BrUser", "BrPass"}));
    for (const FakeCentre::Member& m : login.members)
        EXPECT_EQ(m.ns, u"http://tempuri.org/");

    ChkBrLogin wrong = withLogin<ChkBrLogin>(centre);
    // A wrong password is not an error of the transport: the call returns normally, and the
    // refusal is the result -1.
    wrong.BrPass = QStringLiteral("guess");
    EXPECT_EQ(client.call(wrong).ChkBrLoginResult.value(), -1);

    const auto config = client.call(withLogin<GetBrConfig>(centre));
    ASSERT_EQ(config.GetBrConfigResult.value().size(), 1);
    const rows::BranchConfig& c = config.GetBrConfigResult.value().at(0);
    EXPECT_EQ(c.BrActState.value(), u"N");
    EXPECT_EQ(c.BrAutoSyncMinute.value(), 15);
    EXPECT_TRUE(c.BrCanTransData.value());
    EXPECT_FALSE(c.CloseActReason.present()); // nil

    // The fake's version may change between calls on one client. Blanks around the number are
    // tolerated, while another number is refused.
    centre.version = QStringLiteral(" 4.0.4.6 ");
    EXPECT_TRUE(AcceptsServiceVersion(client.call(SrvVer{}).SrvVerResult.value()));
    centre.version = QStringLiteral("4.0.5.0");
    EXPECT_FALSE(AcceptsServiceVersion(client.call(SrvVer{}).SrvVerResult.value()));

    centre.serverDate = QStringLiteral("2026-12-17");
    // A time with a trailing zero in its fraction, just before midnight: parsing and formatting it
    // on the way could drop the zero or move the day.
    centre.serverTime = QStringLiteral("23:59:58.120");
    const auto clock = client.call(withLogin<GetServerDate>(centre));
    const rows::ServerDateTime& now = clock.GetServerDateResult.value().at(0);
    EXPECT_EQ(now.SDate.value(), u"2026-12-17");
    DoUpdateUbject done = withLogin<DoUpdateUbject>(centre);
    // The centre's clock goes back as the text it came in, so the branch's own clock and date
    // format play no part.
    done.ToDate = now.SDate.value();
    done.ToTime = now.STime.value();
    EXPECT_EQ(client.call(done).DoUpdateUbjectResult.value(), 1);
    EXPECT_EQ(centre.lastToDate, u"2026-12-17"); // the centre's own text, unchanged
    EXPECT_EQ(centre.lastToTime, u"23:59:58.120");
}

TEST(CentreCalls, TheChangeListAndItsExclusionList)
{
    FakeCentre centre;
    // Odd numbers become KALA rows and even ones guys rows, 225 of each; the mixed case of the
    // kinds is deliberate input for the filter below.
    for (int i = 1; i <= 450; ++i)
        centre.changes << FakeCentre::Change{i,
                                             i % 2 ? QStringLiteral("KALA")
                                                   : QStringLiteral("guys"),
                                             QString::number(1000 + i),
                                             QStringLiteral("Edit"),
                                             QStringLiteral("2026/12/18"),
                                             QStringLiteral("10:00")};
    centre.changes << FakeCentre::Change{
        451, QStringLiteral("Unit"), QStringLiteral("U1"), QStringLiteral("N"), {}, {}};
    CentreServiceClient client(false, centre.endpointAddress(), testSettings());
    ws_CntObjList goods = withLogin<ws_CntObjList>(centre);
    goods.ObjKind = QStringLiteral("Kala");
    const auto list = client.call(goods);
    // 226 is the 225 KALA rows, matched although the request says Kala, and the one Unit row,
    // which the fake hands out together with the goods.
    ASSERT_EQ(list.ws_CntObjListResult.value().size(), 226);
    const rows::CntObjList& first = list.ws_CntObjListResult.value().at(0);
    EXPECT_EQ(first.RowID.value(), 1);
    // Only the first letter is looked at: the fake holds the whole word Edit for this row.
    EXPECT_EQ(first.EdtKind.value().left(1), u"E");

    // The exclusion list lives at the centre and grows with each append, so it is emptied first;
    // leftovers would shift the totals checked below.
    EXPECT_TRUE(client.call(withLogin<ClearExcludeIDs>(centre)).ClearExcludeIDsResult.value());
    QList<qint32> applied;
    for (const rows::CntObjList& r : list.ws_CntObjListResult.value())
        applied << r.RowID.value();
    // Adds the 225 guys rows that were not fetched, so that the list covers the 451 changes the
    // fake holds.
    for (int i = 2; i <= 450; i += 2)
        applied << i;
    QList<int> counts;
    for (const QString& batch : BuildExcludeIdBatches(applied)) {
        AppendExcludeIDs a = withLogin<AppendExcludeIDs>(centre);
        a.excludeIDs = batch;
        counts << client.call(a).AppendExcludeIDsResult.value();
    }
    // The answers are running totals, not batch sizes: 451 numbers go out as 200, 200 and 51.
    EXPECT_EQ(counts, (QList<int>{200, 400, 451}));
    // Asked without an ObjKind, so an empty answer means that the exclusions, and not the filter,
    // removed the rows.
    EXPECT_TRUE(
        client.call(withLogin<ws_CntObjList>(centre)).ws_CntObjListResult.value().isEmpty());
}

TEST(CentreCalls, ATemporaryInvoiceOf45LinesGoesInThreeRequests)
{
    FakeCentre centre;
    CentreServiceClient client(false, centre.endpointAddress(), testSettings());
    New_TmpHFactor open = withLogin<New_TmpHFactor>(centre);
    // An assigned empty text is sent as an empty element, which is why GCode appears among the
    // names checked below; left unassigned it would be missing.
    open.GCode = QString();
    open.FactorDate = QStringLiteral("1405/09/27");
    // This number ties the later requests together: the three batches of lines and the refused one
    // name the same temporary invoice.
    const int tmpId = client.call(open).New_TmpHFactorResult.value();
    EXPECT_EQ(tmpId, 500);
    EXPECT_EQ(centre.calls().last().names(),
              (QStringList{"BRCode", "BrUser", "BrPass", "GCode", "FactorDate"}));

    QList<StreamedLine> lines;
    for (int i = 1; i <= 45; ++i)
        lines << StreamedLine{QStringLiteral("K%1").arg(i), *Currency::parse(u"2.5"),
                              Currency::fromRials(1000 + i), Currency::fromRials(i)};
    // Gives the amount a line adds to the third figure of the control group, here its third field
    // times its second. For K1 that is 1001 × 2.5 = 2502.5.
    const MiddleShare times = [](const StreamedLine& l) {
        return l.third.times(*Quantity::parse(l.second.toString()),
                             tavrik::Rounding::HalfAwayFromZero);
    };
    QList<int> results;
    // At most twenty lines go into one request, so 45 lines make batches of 20, 20 and 5.
    for (const QString& batch : BuildStreamedParams(lines, times)) {
        N_TmpBill_Record r = withLogin<N_TmpBill_Record>(centre);
        r.Tmp_Id = tmpId;
        r.streamedParams = batch;
        const auto answer = client.call(r);
        results << answer.N_TmpBill_RecordResult.value();
        EXPECT_TRUE(answer.Id_NIR.present());
    }
    EXPECT_EQ(results, (QList<int>{1, 1, 1}));
    // The batches add to one another under the same number; had each replaced the last, only 5
    // lines would be left.
    EXPECT_EQ(centre.tmpInvoices.value(tmpId).size(), 45);

    // A control group that does not add up is refused with its code and the branch's words.
    N_TmpBill_Record bad = withLogin<N_TmpBill_Record>(centre);
    bad.Tmp_Id = tmpId;
    // One line, second fields 2, shares 2 × 1.5 = 3: the first three figures agree. The last
    // should be the line's 4 but says 999.
    bad.streamedParams = QStringLiteral("1,2,3,999#K1,2,1.5,4");
    const int code = client.call(bad).N_TmpBill_RecordResult.value();
    EXPECT_EQ(code, -8);
    EXPECT_FALSE(TmpBillRecordRefusal(code).isEmpty());
}

TEST(CentreCalls, ScriptedListsAndFurtherOutputValues)
{
    FakeCentre centre;
    CentreServiceClient client(false, centre.endpointAddress(), testSettings());
    // Gives the fake an answer for this operation: a list of rows and, beside it in the same
    // response, a separate output value named Result.
    centre.script(QStringLiteral("GetAnotherBrMojodiList"),
                  {FakeCentre::Part::list(QStringLiteral("GetAnotherBrMojodiListResult"),
                                          QStringLiteral("AnotherBrMojodiList"),
                                          {{{QStringLiteral("K_Code"), QStringLiteral("K1")},
                                            {QStringLiteral("Stock"), QStringLiteral("-2.5")}}}),
                   FakeCentre::Part::value(QStringLiteral("Result"), QStringLiteral("1"))});
    GetAnotherBrMojodiList ask = withLogin<GetAnotherBrMojodiList>(centre);
    ask.WhichBrCode = qint16(3);
    const auto stock = client.call(ask);
    EXPECT_EQ(stock.Result.value(), 1);
    ASSERT_EQ(stock.GetAnotherBrMojodiListResult.value().size(), 1);
    // A stock may be negative, and its sign has to survive the way through the decimal text.
    EXPECT_EQ(stock.GetAnotherBrMojodiListResult.value().at(0).Stock.value().toCurrency(),
              Currency::parse(u"-2.5"));
    EXPECT_EQ(centre.calls().last().member(QStringLiteral("WhichBrCode"))->text, u"3");

    centre.script(
        QStringLiteral("sodore_BrFo"),
        {FakeCentre::Part::value(QStringLiteral("sodore_BrFoResult"), QStringLiteral("1")),
         FakeCentre::Part::value(QStringLiteral("BrActID"), QStringLiteral("8812"))});
    // Only the login is sent: the scripted answer does not depend on the invoice's members, and
    // the test is about reading two plain output values.
    const auto issued = client.call(withLogin<sodore_BrFo>(centre));
    EXPECT_EQ(issued.sodore_BrFoResult.value(), 1);
    EXPECT_EQ(issued.BrActID.value(), 8812);
}

// Guards g_log, since Qt may call the message handler from whichever thread is logging.
std::mutex g_logMutex;
// Null while nothing is captured; otherwise it points to a list on the stack of the running test,
// which has to reset it before returning.
QStringList* g_log = nullptr;
// Stores the line and does not pass it on to the previous handler. It must not log anything
// itself, because the mutex is not recursive and the nested call would block.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const std::lock_guard lock(g_logMutex);
    if (g_log)
        *g_log << text;
}

TEST(CentrePasswordOnTheWire, NeverInALogLineOrAnErrorText)
{
    // Debug output is switched on for every category, so the search also covers the lines that are
    // normally hidden.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    QStringList lines;
    {
        // The pointer is set before the handler is installed, so no line falls between the two
        // steps.
        const std::lock_guard lock(g_logMutex);
        g_log = &lines;
    }
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    QStringList errors;
    {
        // The fake and the client live in an inner block, so what they log while being destroyed
        // is still captured.
        FakeCentre centre;
        centre.descriptionHost = QStringLiteral("elsewhere.invalid"); // logs the endpoint
        CentreServiceClient client(true, centre.descriptionAddress(), testSettings());
        client.call(withLogin<ChkBrLogin>(centre));
        for (const FakeCentre::Failure f :
             {FakeCentre::Failure::Fault500, FakeCentre::Failure::Malformed}) {
            centre.failNext(f);
            QString text;
            failureOf([&] { client.call(withLogin<GetBrConfig>(centre)); }, &text);
            errors << text;
        }
        // A fresh string for this call; should the call answer, an empty text is collected, which
        // does no harm in the search below.
        QString text;
        failureOf([&] { client.call(withLogin<BrSetShiftData>(centre)); }, &text);
        errors << text;
        // Shows that the password really was sent; without this, its absence from the log would
        // prove nothing.
        EXPECT_EQ(centre.calls().first().member(QStringLiteral("BrPass"))->text, centre.password);
    }
    // The old handler returns first and the pointer is cleared after it. A line still on its way
    // through captureLog then finds either the living list or null.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    {
        const std::lock_guard lock(g_logMutex);
        g_log = nullptr;
    }
    // With nothing captured the loop below would pass without having looked at a line.
    EXPECT_FALSE(lines.isEmpty());
    for (const QString& l : lines + errors)
        EXPECT_FALSE(l.contains(u"S3cret-Pass")) << l.toStdString();
}

} // namespace
