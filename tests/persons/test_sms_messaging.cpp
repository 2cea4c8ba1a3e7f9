// SMS messaging: the template rules and the mobile check as tables; on both engines the queue
// of automatic messages (the counter invoice's and the card deduction's texts, the default
// person's typed values, the refusals with their messages) and the sends through a fake
// gateway on 127.0.0.1 (no credit: no send and no row; a message id beyond 2^53 recorded
// exactly; a batch of three in one request and three rows in order; a fault; the HTTP gateway's
// acceptance and refusal; settings copied into the job).
#include "app/Options.h"
#include "persons/sms/SmsMessaging.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/FakeHttpPeer.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

using namespace tavrik;
using namespace tavrik::persons::sms;
using tavrik::db::Query;
using tavrik::test::DbTest;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;
using tavrik::test::ScriptedAnswerer;
using tavrik::test::SoapAnswer;
using tavrik::test::SoapFault;
using tavrik::test::xml;

namespace {

// ---- rules --------------------------------------------------------------------------------

TEST(SmsTemplate, PlaceholdersAreReplacedAndUnknownOnesVanish)
{
    // The keys are the placeholder names without their braces. {Tash} is known but empty, while
    // {Foo} in the cases below is not known at all; both leave nothing behind. The carriage return
    // belongs to CoName's value, so the template itself need not hold a line break.
    const TemplateValues v{
        {"GName", "X"}, {"CoName", "\rشرکت"}, {"Mandeh", "0"}, {"Tash", ""}, {"Price", "1250000"}};
    // A placeholder runs from an opening brace to the first closing one. So "{GName}}" keeps its
    // last brace and gives "X}", while in "{{GName}" the name read is "{GName", which is unknown
    // and vanishes. An opening brace that is not closed stays in the text as typed.
    const QList<std::pair<QString, QString>> cases{
        {"سلام {GName} {Foo}{CoName}", "سلام X \rشرکت"},
        {"{Mandeh}{Tash}", "0"},
        {"مبلغ {Price} ريال", "مبلغ 1250000 ريال"},
        {"{}{Foo}", ""},
        {"a {GName", "a {GName"},
        {"{GName}}", "X}"},
        {"{{GName}", ""},
        {"", ""},
    };
    for (const auto& [tpl, out] : cases)
        EXPECT_EQ(ExpandSmsTemplate(tpl, v), out) << tpl.toStdString();
}

TEST(SmsTemplate, TheBalanceAndItsSide)
{
    // The first two fields are what goes in, the debit and credit totals; the last two are what
    // must come out, the amount and its side.
    struct Case
    {
        const char *debit, *credit, *mandeh, *tash;
    };
    for (const Case& k :
         {Case{"1500", "500", "1000", "(بدهکار)"}, Case{"200", "950.5", "750.5", "(بستانکار)"},
          Case{"700", "700", "0", ""}, Case{"0", "0", "0", ""}}) {
        // The debit comes first. The amount is the difference without its sign, and the side
        // carries the direction: 200 against 950.5 gives 750.5 on the credit side, not -750.5.
        // Equal totals have no side, so the placeholder for it leaves nothing in a text.
        const PersonBalance b = BalanceOf(*Currency::parse(QString::fromLatin1(k.debit)),
                                          *Currency::parse(QString::fromLatin1(k.credit)));
        // The amount is written without grouping marks or padding zeros, 1000 and 750.5, because
        // it goes into the message as it stands.
        EXPECT_EQ(SmsAmount(b.mandeh), QString::fromLatin1(k.mandeh)) << k.debit << k.credit;
        EXPECT_EQ(b.tash, QString::fromUtf8(k.tash)) << k.debit << k.credit;
    }
}

TEST(SmsNumbers, LengthPrefixAndDigitsWithTheirMessages)
{
    // A refusal may be silent or may show a message of its own, so the two are expected
    // separately.
    struct Case
    {
        const char* number;
        bool valid;
        bool prefixMessage;
    };
    // The order of the checks shows in the messages. The length comes first: the empty number
    // lacks the prefix too, yet it is refused in silence. The prefix is next and is the one check
    // that speaks, so "08a21234567" gives the message although it also holds a letter. The digits
    // come last, again without a message.
    const QList<Case> cases{
        {"09121234567", true, false},   {"0912123456", false, false}, // ten characters
        {"091212345678", false, false}, {"", false, false},
        {"08121234567", false, true},   {"19121234567", false, true},
        {"0912123456a", false, false},  {"08a21234567", false, true},
    };
    for (const Case& k : cases) {
        // A fresh answerer for each number, so that texts() holds the messages of this number
        // alone.
        ScriptedAnswerer answers;
        EXPECT_EQ(IsValidMobileNumber(QString::fromLatin1(k.number)), k.valid) << k.number;
        const QStringList expected =
            k.prefixMessage ? QStringList{QStringLiteral("شماره موبايل %1 صحيح نمي باشد.")
                                              .arg(QString::fromLatin1(k.number))}
                            : QStringList{};
        EXPECT_EQ(answers.texts(), expected) << k.number;
    }
    // Outer spaces go and local digits become ASCII ones. The Persian digits here and the Arabic
    // ones on the next line are different code points, so both sets need their own check.
    EXPECT_EQ(NormaliseMobile(QStringLiteral(" ۰۹۱۲۱۲۳۴۵۶۷ ")), u"09121234567");
    EXPECT_EQ(NormaliseMobile(QStringLiteral("٠٩١٢١٢٣٤٥٦٧")), u"09121234567");
}

TEST(SmsGatewayChoice, ExactNamesOnly)
{
    SmsEndpoints e;
    // The second gateway's name comes from the settings, whereas the service's name is fixed in
    // the code. Both are compared with their case, so a name that differs by one capital chooses
    // no gateway.
    e.secondGatewayName = QStringLiteral("panel.example");
    EXPECT_EQ(ChooseGateway("QuorvantSms", e), GatewayKind::Service);
    EXPECT_EQ(ChooseGateway("quorvantsms", e), GatewayKind::None);
    EXPECT_EQ(ChooseGateway("panel.example", e), GatewayKind::Http);
    EXPECT_EQ(ChooseGateway("Panel.example", e), GatewayKind::None);
    EXPECT_EQ(ChooseGateway("", SmsEndpoints()), GatewayKind::None);
}

TEST(SmsSettingsFile, ThePasswordFileMustBeTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sms.pass");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The space after the password and the second line must both be dropped: the first line,
    // trimmed, is the password.
    f.write("s3cret \nsecond line\n");
    f.close();
    // The mode of a newly made file depends on the process's umask, so it is set outright before
    // the first read.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QString why;
    EXPECT_EQ(ReadGatewayPassword(path, &why), u"s3cret");
    EXPECT_TRUE(why.isEmpty());
    // One read bit for others is enough to refuse the file. The reason names the chmod that cures
    // it, and must not repeat the file's content, since it may be shown or logged.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(ReadGatewayPassword(path, &why).isEmpty());
    EXPECT_TRUE(why.contains(u"chmod 600"));
    EXPECT_FALSE(why.contains(u"s3cret"));
    // A missing file and a path that was not set end like a refused one, with an empty password,
    // which callers can test in one way.
    EXPECT_TRUE(ReadGatewayPassword(dir.filePath("none"), &why).isEmpty());
    EXPECT_TRUE(ReadGatewayPassword(QString(), &why).isEmpty());

    // The namespace and the plain HTTP switch are left out of these settings on purpose of the
    // checks below: the first must come back as its default, the second as false.
    app::IniFile ini(dir.filePath("t.ini"));
    ini.setValue("Sms", "ServiceUrl", "https://sms.example");
    ini.setValue("Sms", "GatewayUrl", "https://panel.example");
    ini.setValue("Sms", "SecondGatewayName", "panel.example");
    ini.setValue("Sms", "TimeoutMs", "2500");
    const SmsEndpoints e = ReadSmsEndpoints(ini);
    EXPECT_EQ(e.serviceBase, QUrl("https://sms.example"));
    EXPECT_EQ(e.serviceNamespace, u"http://tempuri.org/");
    EXPECT_EQ(e.secondGatewayName, u"panel.example");
    EXPECT_FALSE(e.allowPlainHttp);
    EXPECT_EQ(e.timeoutMs, 2500);
}

// ---- on both engines ----------------------------------------------------------------------

class SmsDb : public DbTest
{
protected:
    void SetUp() override
    {
        // The base opens the year database that exec() writes to, so it has to run before the
        // inserts.
        DbTest::SetUp();
        // Three texts are filled, and the tests reach them by kind: 2 for the counter invoice, 4
        // for the card deduction and 6 for the points. Kind 1 has no text here, which the refusal
        // test relies on.
        exec("INSERT INTO Options_SMS_AutoSend (F_Store_AutoSend, F_Store_SmsText, "
             "GCard_FractionSmsText, F_StorePoint_SmsText) VALUES (1, "
             "'{GName} عزيز، فاکتور {NuAction} به مبلغ {Price} تخفيف {Takhfif} مانده "
             "{Mandeh}{Tash} {Foo}{CoName}', 'کسر {Price} از کارت، مانده {Mandeh} {Tarikh} "
             "{Note}{Tash}', 'امتياز {PointFactor} جمع {SumPoint}')");
        // Person 101 has a usable mobile, 102 one of four characters, and 1, the default person
        // set below, has none.
        exec("INSERT INTO Guys (Guy_Code, G_Name, Mobile, LoyaltyScore) VALUES ('101', 'رضا "
             "احمدي', '09121234567', 40), ('102', 'بي شماره', '0912', 0), ('1', 'مشتري "
             "نقدي', NULL, 0)");
        // Invoice 7 has a value in each amount column, so that a term left out of the price would
        // show, and no buyer's name. Invoice 8 has a buyer's name, which takes the place of the
        // person's.
        exec("INSERT INTO H_Retail (R_Nu, SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, "
             "Tot_Ka, R_FDate, B_Name) VALUES (7, 1000000, 50000, 10000, 90000, 5000, 2000, "
             "'1403/05/01', NULL), (8, 200, 0, 0, 0, 0, 0, '1403/05/02', 'خريدار')");
        // These values stand in for what the running program would supply. The fixed clock makes
        // the queued time and the date texts predictable: 22 July 2024 is 1403/05/01.
        ctx.defaultGuy = QStringLiteral("1");
        ctx.coName = QStringLiteral("فروشگاه");
        ctx.now = QDateTime(QDate(2024, 7, 22), QTime(14, 5, 9));
    }
    // The statements hold Persian text, so the literal is read as UTF-8; Latin-1 would store other
    // characters and the comparisons would fail.
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    // A table name cannot be a bound parameter, so it is joined to the statement; the tests pass
    // literals.
    int count(const char* table)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table))
            .toInt();
    }
    struct Row
    {
        QString name, number, text, time;
    };
    // Reads the queue in the order the rows were made, so that a test can address the first and
    // second message by index.
    QList<Row> queue()
    {
        Query q(year(), QStringLiteral("SELECT To_Name, To_Number, SMS_Text, TimeToSend, "
                                       "SentDate FROM BulkSms ORDER BY BS_ID"));
        q.exec();
        QList<Row> out;
        while (q.next()) {
            // Composing a message only queues it, so a row that already has a sent date fails the
            // test that reads it.
            EXPECT_TRUE(q.at(4).isNull());
            out << Row{q.at(0).toString(), q.at(1).toString(), q.at(2).toString(),
                       q.at(3).toString()};
        }
        return out;
    }
    // Gives each recorded send as "number|text|delivery code" in row order. The code is compared
    // as text, so a large id that lost its last digits would show.
    QStringList sent()
    {
        Query q(year(), QStringLiteral("SELECT PhoneNum, SmsText, DeliveryCode, SendFDate FROM "
                                       "SendSms ORDER BY SS_ID"));
        q.exec();
        QStringList out;
        while (q.next()) {
            // Ten characters is the length of a date written like 1403/05/01.
            EXPECT_EQ(q.at(3).toString().size(), 10);
            out << q.at(0).toString() + QStringLiteral("|") + q.at(1).toString() +
                       QStringLiteral("|") + q.at(2).toString();
        }
        return out;
    }
    AutoSmsContext ctx;
};

TEST_P(SmsDb, TheCounterInvoiceTextIsQueuedForThePerson)
{
    ScriptedAnswerer answers;
    // The arguments after the context are the kind, the person, the document's number, and the
    // name and mobile typed by the user, both empty here.
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 2, "101", 7, {}, {}), AutoSmsOutcome::Queued);
    const QList<Row> rows = queue();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name, u"رضا احمدي");
    EXPECT_EQ(rows[0].number, u"09121234567");
    // 1,000,000 - 60,000 + 90,000 + 5,000 - 2,000; no accounts: balance 0 and no side.
    EXPECT_EQ(rows[0].text,
              u"رضا احمدي عزيز، فاکتور 7 به مبلغ 1033000 تخفيف 60000 مانده 0 \rفروشگاه");
    // The time is taken from the context's clock, not from the machine's.
    EXPECT_EQ(rows[0].time, u"14:05:09");
    EXPECT_TRUE(answers.texts().isEmpty());

    // The buyer's name on the invoice replaces the person's.
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 2, "101", 8, {}, {}), AutoSmsOutcome::Queued);
    EXPECT_TRUE(queue().at(1).text.startsWith(u"خريدار عزيز"));
}

TEST_P(SmsDb, TheDefaultPersonGetsTheTypedNameAndMobile)
{
    ScriptedAnswerer answers;
    // The typed values count because code "1" is the context's default person. Invoice 7 has no
    // buyer's name, so the typed name stays in the text.
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 2, "1", 7, "علي", "09351112233"),
              AutoSmsOutcome::Queued);
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue()[0].number, u"09351112233");
    EXPECT_TRUE(queue()[0].text.startsWith(u"علي عزيز"));
    // Without a typed mobile the default person's own (none) is used: refused.
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 2, "1", 7, "علي", ""), AutoSmsOutcome::WrongNumber);
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::WrongNumber});
}

TEST_P(SmsDb, TheBalanceOfThePersonsAccountsAndItsSide)
{
    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
         "('11030001', 'رضا', 4, 0)");
    // This row ties the account to the person. The balance is gathered over the person's accounts,
    // so without it the entries below would not reach the text.
    exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('101', '11030001')");
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)");
    // Two lines on the one account, 5000 debit and 1500 credit, leave 3500 on the debit side.
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (1, '11030001', 5000, 0), "
         "(1, '11030001', 0, 1500)");
    ScriptedAnswerer answers;
    ASSERT_EQ(ComposeAutoSmsText(year(), ctx, 2, "101", 7, {}, {}), AutoSmsOutcome::Queued);
    // The space before the carriage return is the template's own: it stood in front of {Foo},
    // which vanished, and it stays.
    EXPECT_TRUE(queue().at(0).text.contains(u"مانده 3500(بدهکار) \r"))
        << queue().at(0).text.toStdString();
}

TEST_P(SmsDb, RefusalsQueueNothingAndSayWhy)
{
    struct Case
    {
        int kind;
        const char* guy;
        AutoSmsOutcome outcome;
        QStringList messages;
    };
    // This number has the right length but the wrong prefix, so the number check shows its own
    // message before the general refusal. The short number of 102 gives the general one alone.
    exec("UPDATE Guys SET Mobile = '08121234567' WHERE Guy_Code = '101'");
    const QList<Case> cases{
        {1, "101", AutoSmsOutcome::NoTemplate, {SmsTexts::NoTemplate}},
        {2, "102", AutoSmsOutcome::WrongNumber, {SmsTexts::WrongNumber}},
        {2,
         "101",
         AutoSmsOutcome::WrongNumber,
         {QStringLiteral("شماره موبايل 08121234567 صحيح نمي باشد."), SmsTexts::WrongNumber}},
    };
    for (const Case& k : cases) {
        ScriptedAnswerer answers;
        // The kind without a template is tried first, with the same bad number, and gives no
        // message about the number: the template is looked up before the mobile is judged.
        EXPECT_EQ(ComposeAutoSmsText(year(), ctx, k.kind, k.guy, 7, {}, {}), k.outcome) << k.guy;
        EXPECT_EQ(answers.texts(), k.messages) << k.guy;
    }
    // A template of unknown names only expands to nothing.
    exec("UPDATE Options_SMS_AutoSend SET F_Store_SmsText = '{Foo} {Bar}'");
    ScriptedAnswerer answers;
    // The template expands to a single space, which counts as no text. The mobile of 102 would be
    // refused as well, so this outcome shows that the text is checked before the number.
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 2, "102", 7, {}, {}), AutoSmsOutcome::BadTemplate);
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::BadTemplate});
    // Covers all the refusals above at once: none of them left a row behind.
    EXPECT_EQ(count("BulkSms"), 0);
}

TEST_P(SmsDb, TheCardDeductionAndThePointsTexts)
{
    // For this kind the price is the action's value, 25000, and the balance is what the card holds
    // afterwards, 75000, not the balance of the person's accounts.
    exec("INSERT INTO GCard_TAction (CardSN, TA_ActionKind, TA_Date, TA_Value, AftCardValue, "
         "TA_Desc) VALUES ('C1', 'F', '2024-07-22 00:00:00', 25000, 75000, 'خريد')");
    // The database numbers the action itself, so the number is read back and passed as the
    // document's number.
    const qint64 ta =
        Query::scalar(year(), QStringLiteral("SELECT MAX(TA_NU) FROM GCard_TAction")).toInt64();
    // The invoice's own points, 12, come from this row; the total of 40 is the person's
    // LoyaltyScore from SetUp.
    exec("INSERT INTO LuEarnPoint (EPointIDRetail, EPointScore) VALUES (7, 12)");
    ScriptedAnswerer answers;
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 4, "101", ta, {}, {}), AutoSmsOutcome::Queued);
    EXPECT_EQ(ComposeAutoSmsText(year(), ctx, 6, "101", 7, {}, {}), AutoSmsOutcome::Queued);
    const QList<Row> rows = queue();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text, u"کسر 25000 از کارت، مانده 75000 1403/05/01 خريد");
    EXPECT_EQ(rows[1].text, u"امتياز 12 جمع 40");
    EXPECT_TRUE(answers.texts().isEmpty());
}

// ---- sends --------------------------------------------------------------------------------

class SmsSends : public SmsDb
{
protected:
    // Makes a complete job for either gateway. Both addresses lead to the same peer, so a request
    // sent by the wrong gateway would still be seen. A test that needs a gap or another time limit
    // changes its own copy.
    SmsJob job(const QString& gateway = QStringLiteral("QuorvantSms"))
    {
        SmsJob j;
        j.endpoints.serviceBase = QUrl(peer.base());
        j.endpoints.gatewayBase = QUrl(peer.base());
        j.endpoints.serviceNamespace = QStringLiteral("http://tempuri.org/");
        j.endpoints.secondGatewayName = QStringLiteral("panel.example");
        // The peer speaks plain HTTP, which the settings do not allow by default.
        j.endpoints.allowPlainHttp = true;
        // Shorter than the ten seconds that single() waits, so a lost answer ends as a failed send
        // and not as a missing outcome.
        j.endpoints.timeoutMs = 3000;
        // In order: user name, password, sending number and gateway name.
        j.account = {"u", "p", "3000", gateway};
        return j;
    }
    // Sends one message and waits for its closing step, serving the peer meanwhile.
    std::optional<SingleOutcome> single(SmsSender& s, const QString& tel, const QString& text)
    {
        std::optional<SingleOutcome> got;
        // Connected before the send, so that the closing signal cannot come too early to be
        // caught.
        auto c = QObject::connect(&s, &SmsSender::singleFinished,
                                  [&](const SingleOutcome& o) { got = o; });
        const bool started = s.SendSingleSmS(tel, text);
        QDeadlineTimer deadline(10000);
        // The peer and the sender's closing step need the event loop, so blocking here would stall
        // both. If the send did not start there is nothing to wait for, and the result stays
        // empty.
        while (started && !got && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The slot writes to a local variable. Left connected, it would write to a dead one when
        // the same sender finished its next message.
        QObject::disconnect(c);
        return got;
    }
    // Lists the SOAP action of each request in the order received. The header's value includes its
    // quotation marks, which is why the expected texts have them too.
    QList<QByteArray> actions()
    {
        QList<QByteArray> out;
        for (const auto& r : peer.requests())
            out << r.headers.value("soapaction");
        return out;
    }
    FakeHttpPeer peer;
};

TEST_P(SmsSends, NoCreditMeansNoSendRequestAndNoRow)
{
    // One answer is enough: with no credit the sender must stop after asking for it.
    peer.script({xml(SoapAnswer("getCredit", "0"))});
    SmsSender s(year());
    s.setSettingsSource([this] { return job(); });
    ScriptedAnswerer answers;
    const auto o = single(s, "09121234567", "x");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kind, SingleOutcome::NoCredit);
    EXPECT_EQ(actions(), QList<QByteArray>{"\"http://tempuri.org/getCredit\""});
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::NoCreditSingle});
    EXPECT_EQ(count("SendSms"), 0);

    // The batch: no credit answers false.
    peer.clear();
    // A negative credit is treated like zero. The peer was cleared first, so the request count
    // below belongs to the batch alone.
    peer.script({xml(SoapAnswer("getCredit", "-2"))});
    answers.clear();
    // The batch call returns when it is done, so its result is checked directly, with no signal to
    // wait for.
    EXPECT_FALSE(s.SendSmsToMany({"09121234567"}, {"x"}));
    EXPECT_EQ(actions().size(), 1);
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::NoCreditBatch});
    EXPECT_EQ(count("SendSms"), 0);
}

TEST_P(SmsSends, OneMessageOnTheWorkerRecordsItsIdExactly)
{
    // The id is 2^53 + 1, the first whole number a double cannot hold; passing through one would
    // turn the final 3 into a 2.
    peer.script(
        {xml(SoapAnswer("getCredit", "15")), xml(SoapAnswer("SendSingleSms", "9007199254740993"))});
    SmsSender s(year());
    // The settings are copied when the job starts: a change afterwards reaches no worker.
    SmsJob settings = job();
    s.setSettingsSource([&settings] { return settings; });
    ScriptedAnswerer answers;
    std::optional<SingleOutcome> got;
    // The wait is written out here and not left to single(), because the settings have to change
    // between the start and the finish.
    QObject::connect(&s, &SmsSender::singleFinished, [&](const SingleOutcome& o) { got = o; });
    ASSERT_TRUE(s.SendSingleSmS("09121234567", QStringLiteral("مانده شما")));
    // If the worker read the settings late, the request would carry the new name or go to an
    // address where the peer does not listen.
    settings.account.userName = QStringLiteral("changed");
    settings.endpoints.serviceBase = QUrl("http://127.0.0.1:1");
    // The job counts as running from the start until its closing step, which cannot be delivered
    // before the loop below handles events.
    EXPECT_EQ(s.running(), 1);
    QDeadlineTimer deadline(10000);
    while (!got && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, SingleOutcome::Sent) << got->error.toStdString();
    EXPECT_TRUE(got->recorded);
    EXPECT_EQ(s.running(), 0);
    EXPECT_EQ(actions(), (QList<QByteArray>{"\"http://tempuri.org/getCredit\"",
                                            "\"http://tempuri.org/SendSingleSms\""}));
    // Request 0 asked for the credit and request 1 is the send, which still carries the old user
    // name.
    EXPECT_TRUE(peer.requests().at(1).body.contains("<UserName>u</UserName>"));
    EXPECT_EQ(sent(), QStringList{QStringLiteral("09121234567|مانده شما|9007199254740993")});
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(SmsSends, ABatchOfThreeIsOneRequestAndThreeRowsInOrder)
{
    // The small id in the middle shows that ids are matched to messages by position, not sorted.
    // The two large ones are odd numbers above 2^53, which a double would round.
    peer.script({xml(SoapAnswer("getCredit", "100")),
                 xml(SoapAnswer("SendSms", "<long>9007199254740995</long><long>5</long>"
                                           "<long>9007199254740997</long>"))});
    SmsSender s(year());
    s.setSettingsSource([this] { return job(); });
    ScriptedAnswerer answers;
    EXPECT_TRUE(s.SendSmsToMany({"09120000001", "09120000002", "09120000003"}, {"a", "b", "c"}));
    EXPECT_EQ(actions(), (QList<QByteArray>{"\"http://tempuri.org/getCredit\"",
                                            "\"http://tempuri.org/SendSms\""}));
    EXPECT_EQ(sent(), (QStringList{"09120000001|a|9007199254740995", "09120000002|b|5",
                                   "09120000003|c|9007199254740997"}));
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(SmsSends, AFaultGivesTheBatchErrorAndFalse)
{
    // The credit is sufficient, so the failure comes from the send itself: a SOAP fault under HTTP
    // status 500.
    peer.script({xml(SoapAnswer("getCredit", "100")), xml(SoapFault("boom"), 500)});
    SmsSender s(year());
    s.setSettingsSource([this] { return job(); });
    ScriptedAnswerer answers;
    EXPECT_FALSE(s.SendSmsToMany({"09120000001", "09120000002"}, {"a", "b"}));
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::BatchFailed});
    EXPECT_EQ(count("SendSms"), 0);
}

TEST_P(SmsSends, NothingCanBeSentAnswersFalseAtOnce)
{
    SmsSender s(year());
    // Three ways for a job to be unusable: an unknown gateway name, the service without a
    // password, and the HTTP gateway without a sending number. The loop takes copies because it
    // edits them.
    for (SmsJob j : {job("Unknown"), job(), job("panel.example")}) {
        if (j.account.gatewayName == u"QuorvantSms")
            j.account.password.clear();
        if (j.account.gatewayName == u"panel.example")
            j.account.phoneNum.clear();
        s.setSettingsSource([j] { return j; });
        ScriptedAnswerer answers;
        EXPECT_FALSE(s.SendSingleSmS("09121234567", "x")) << j.account.gatewayName.toStdString();
        EXPECT_FALSE(s.SendSmsToMany({"09121234567"}, {"x"}));
        // One message for the single send and one for the batch.
        EXPECT_EQ(answers.texts(), (QStringList{SmsTexts::NoSettings, SmsTexts::NoSettings}));
        EXPECT_EQ(s.running(), 0);
    }
    // The settings are checked before any traffic, so not even the credit was asked for.
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_P(SmsSends, TheHttpGatewaysAcceptanceIsRecordedAndItsRefusalReported)
{
    // The gateway answers with a JSON array: 0 and the id when it accepts, another number and a
    // reason when it refuses. The id arrives as a string, which keeps all its digits.
    PeerReply ok = xml("[0,\"9007199254740999\"]");
    ok.contentType = "application/json";
    PeerReply refused = xml("[14,\"credit is not enough\"]");
    refused.contentType = "application/json";
    // Three answers serve three sends, since this gateway is not asked for its credit first. The
    // last one is for the batch.
    peer.script({ok, refused, ok});
    SmsSender s(year());
    s.setSettingsSource([this] { return job("panel.example"); });
    ScriptedAnswerer answers;
    auto o = single(s, "09121234567", "x");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kind, SingleOutcome::Sent);
    o = single(s, "09121234567", "y");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kind, SingleOutcome::Failed);
    // Both the number and the reason from the gateway's answer reach the user.
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("Error on request: \nthe gateway refused (14): credit is "
                                         "not enough")});
    EXPECT_TRUE(s.SendSmsToMany({"09120000001", "09120000002"}, {"a", "b"}));
    // The batch got one id for both messages, so its two rows share it. The refused message "y"
    // has no row.
    EXPECT_EQ(sent(),
              (QStringList{"09121234567|x|9007199254740999", "09120000001|a|9007199254740999",
                           "09120000002|b|9007199254740999"}));
    for (const auto& r : peer.requests())
        EXPECT_EQ(r.path, "/api/select");
}

TEST_P(SmsSends, ASilentGatewayGivesTheRequestErrorAfterTheTimeOut)
{
    PeerReply silent;
    silent.kind = PeerReply::Silent;
    peer.script({silent});
    SmsSender s(year());
    // With the HTTP gateway the first request is the send itself, so the time-out falls on the
    // send and not on a credit question.
    SmsJob j = job("panel.example");
    j.endpoints.timeoutMs = 300;
    s.setSettingsSource([j] { return j; });
    ScriptedAnswerer answers;
    const auto o = single(s, "09121234567", "x");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->kind, SingleOutcome::Failed);
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("Error on request: \nthe request timed out")});
    EXPECT_EQ(count("SendSms"), 0);
}

TEST_P(SmsSends, TheProceduresRefuseWhatTheyCannotStore)
{
    // Calls the queue's procedure directly, past the checks made when a message is composed, and
    // returns its result; -1 means that it refused the row.
    auto bulk = [&](const QString& number, const QString& text) {
        db::StoredProc sp(year(), QStringLiteral("new_BulkSms"));
        sp.param("To_Name") = QStringLiteral("n");
        sp.param("To_Number") = number;
        sp.param("SMS_Text") = text;
        // An invalid time with a valid date gives midnight, so this is a date without a time of
        // day.
        sp.param("DateToSend") = QDateTime(QDate(2024, 1, 1), QTime());
        sp.param("TimeToSend") = QStringLiteral("10:00:00");
        sp.param("SentDate") = db::Value::null(db::Value::Type::DateTime);
        sp.execProc();
        return sp.returnValue();
    };
    EXPECT_EQ(bulk("09121234567", "x"), 1);
    EXPECT_EQ(bulk("", "x"), -1);
    EXPECT_EQ(bulk("09121234567", "  "), -1);
    EXPECT_EQ(bulk("09121234567", QString(1001, u'a')), -1);
    SmsSender s(year());
    // The largest signed 64-bit number is still accepted. An id in exponent form is refused, since
    // its exact digits are already lost, and so is a missing one.
    EXPECT_TRUE(s.recordSent("09121234567", "x", "9223372036854775807"));
    EXPECT_FALSE(s.recordSent("09121234567", "x", "9.007e15"));
    EXPECT_FALSE(s.recordSent("09121234567", "x", ""));
    EXPECT_EQ(count("BulkSms"), 1);
    EXPECT_EQ(sent(), QStringList{"09121234567|x|9223372036854775807"});
}

// ---- the texts after invoices and money documents -------------------------------------

// The account row of Options_SMS, the password in a file of the owner's alone, the addresses in
// the installation settings: the process's own way of making a job (SmsJobOf).
class SmsGatewayTexts : public SmsSends
{
protected:
    void SetUp() override
    {
        // The base has already inserted the row of automatic texts, so the statement below updates
        // it.
        SmsSends::SetUp();
        // The kinds here are numbered differently from those of ComposeAutoSmsText: 1 is the
        // invoice, 2 the return, 3 the receipt and 4 the payment, in the order of these four
        // texts.
        exec("UPDATE Options_SMS_AutoSend SET "
             "F_Fo_SmsText = '{GName} فاکتور {NuAction} مبلغ {Price} تخفيف {Takhfif} {Tarikh} "
             "{Note}', "
             "F_Bkh_SmsText = '{GName} برگشت {NuAction} {Tarikh} {Note} مبلغ {Price}', "
             "D_Vajh_SmsTexy = '{GName} دريافت {NuAction} مبلغ {Price} تخفيف {Takhfif} {Tarikh} "
             "{Note} مانده {Mandeh}{Tash} {PointFactor}{SumPoint}{CoName}', "
             "P_Vajh_SmsText = 'پرداخت {NuAction} مبلغ {Price} {Tarikh}{CoTel}'");
        // The table's password column is never what is sent.
        exec("INSERT INTO Options_SMS (R_ID, SendKind, G_UserName, G_Pass, G_PhoneNum, "
             "GetWayName) VALUES (1, 'Getway', ' u ', 'table-secret', '3000', 'QuorvantSms')");
        // Where a person has a print title, the texts below use it in place of the name.
        exec("UPDATE Guys SET Print_Title = 'جناب احمدي' WHERE Guy_Code = '101'");
        exec("INSERT INTO H_FO (NuFO, SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, Tot_Ka, "
             "FO_ShDate, Note, Fo_T_Name) VALUES (11, 500000, 20000, 5000, 45000, 1000, 0, "
             "'1403/05/03', 'نقد', 'فروشگاه ستاره')");
        exec("INSERT INTO H_BKH (NuBKH, BKH_ShDate, Note) VALUES (4, '1403/05/04', 'مرجوعي')");
        // A receipt and a payment of the same number.
        exec("INSERT INTO H_Vajh (Nu_Vajh, Type_Vajh, Tot_Vajh, Takhfif_Vajh, ShDate_Vajh, "
             "Note_Vajh) VALUES (5, 0, 300000, 10000, '1403/05/05', 'قسط'), (5, 1, 80000, 0, "
             "'1403/05/06', 'اجاره')");
        ctx.coTel = QStringLiteral("021-555");

        const QString pass = dir.filePath("sms.pass");
        QFile f(pass);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("file-secret\n");
        f.close();
        QFile::setPermissions(pass, QFile::ReadOwner | QFile::WriteOwner);
        ini = app::IniFile(dir.filePath("t.ini"));
        ini.setValue("Sms", "ServiceUrl", peer.base());
        ini.setValue("Sms", "GatewayUrl", peer.base());
        ini.setValue("Sms", "SecondGatewayName", "panel.example");
        ini.setValue("Sms", "AllowPlainHttp", "1");
        ini.setValue("Sms", "TimeoutMs", "3000");
        ini.setValue("Sms", "PasswordFile", pass);
        sender = std::make_unique<SmsSender>(year());
        // The job is made anew from the ini and the tables when a message is sent, so a test can
        // change either one between two sends.
        sender->setSettingsSource([this] { return SmsJobOf(ini); });
        // Answers by the kind of request and not from a fixed list, because the tests here send
        // different numbers of messages through both gateways.
        peer.answer = [](const tavrik::test::PeerRequest& r) {
            PeerReply reply;
            if (r.path == "/api/select") {
                reply.contentType = "application/json";
                reply.body = "[0,\"9007199254741001\"]";
            } else if (r.headers.value("soapaction").endsWith("getCredit\"")) {
                reply.body = SoapAnswer("getCredit", "20");
            } else {
                reply.body = SoapAnswer("SendSingleSms", "9007199254740993");
            }
            return reply;
        };
    }
    // The first field is the immediate answer; the second is filled when the worker has finished,
    // and stays empty if nothing was started.
    struct Outcome
    {
        GatewaySmsOutcome started;
        std::optional<SingleOutcome> finished;
    };
    // Composes and sends, and waits for the worker's closing step when one was started.
    Outcome send(int kind, const QString& guy, qint64 number, const QString& name = {},
                 const QString& mobile = {})
    {
        Outcome o;
        auto c = QObject::connect(sender.get(), &SmsSender::singleFinished,
                                  [&](const SingleOutcome& s) { o.finished = s; });
        o.started = SendSmsThroughGateway(*sender, ctx, kind, guy, number, name, mobile);
        QDeadlineTimer deadline(10000);
        // A refusal starts no worker and so brings no closing signal; waiting for one would cost
        // the full ten seconds.
        while (o.started == GatewaySmsOutcome::Started && !o.finished && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QObject::disconnect(c);
        return o;
    }
    QTemporaryDir dir;
    app::IniFile ini;
    // Declared after ini and so destroyed before it, because the sender's settings source reads
    // ini.
    std::unique_ptr<SmsSender> sender;
};

TEST_P(SmsGatewayTexts, EachKindsTextIsSentAtOnceAndRecordedWithItsId)
{
    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
         "('11030001', 'رضا', 4, 0)");
    // Ties the account to person 101, so that the receipt's text can show 5000 - 1500 = 3500 as
    // the balance.
    exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('101', '11030001')");
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)");
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN) VALUES (1, '11030001', 5000, 0), "
         "(1, '11030001', 0, 1500)");
    struct Case
    {
        int kind;
        qint64 number;
        QString text;
    };
    // The receipt and the payment share number 5, and the kind decides which is read: kind 3 gives
    // 300,000 - 10,000 = 290,000, kind 4 gives 80,000. The return has no sums stored, hence its 0.
    const QList<Case> cases{
        // 500,000 less 25,000 of discounts, with 45,000 of tax and 1,000 of additions; the name
        // typed on the invoice replaces the person's.
        {1, 11, QStringLiteral("فروشگاه ستاره فاکتور 11 مبلغ 521000 تخفيف 25000 1403/05/03 نقد")},
        // The print title replaces the name.
        {2, 4, QStringLiteral("جناب احمدي برگشت 4 1403/05/04 مرجوعي مبلغ 0")},
        // The balance with its side; the points are not known here and vanish.
        {3, 5,
         QStringLiteral("جناب احمدي دريافت 5 مبلغ 290000 تخفيف 10000 1403/05/05 قسط مانده "
                        "3500(بدهکار) \rفروشگاه")},
        {4, 5, QStringLiteral("پرداخت 5 مبلغ 80000 1403/05/06\r021-555")},
    };
    QStringList expected;
    for (const Case& k : cases) {
        ScriptedAnswerer answers;
        const Outcome o = send(k.kind, "101", k.number);
        EXPECT_EQ(o.started, GatewaySmsOutcome::Started) << k.kind;
        ASSERT_TRUE(o.finished) << k.kind;
        EXPECT_EQ(o.finished->kind, SingleOutcome::Sent) << o.finished->error.toStdString();
        EXPECT_TRUE(o.finished->recorded) << k.kind;
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
        expected << QStringLiteral("09121234567|") + k.text + QStringLiteral("|9007199254740993");
    }
    EXPECT_EQ(sent(), expected);
    // Four messages, each with a credit request and a send.
    ASSERT_EQ(peer.requests().size(), 8);
    for (const auto& r : peer.requests()) {
        // The table holds the user name with spaces around it; it is sent trimmed.
        EXPECT_TRUE(r.body.contains("<UserName>u</UserName>"));
        EXPECT_TRUE(r.body.contains("<Pass>file-secret</Pass>"));
        EXPECT_FALSE(r.body.contains("table-secret"));
    }
    EXPECT_TRUE(peer.requests().at(1).body.contains("<MobileNumber>09121234567</MobileNumber>"));
}

TEST_P(SmsGatewayTexts, TheDefaultPersonsTypedValuesNeedANameAndElevenCharactersFrom09)
{
    ScriptedAnswerer answers;
    // The typed name is trimmed and the Persian digits become ASCII before the number is checked,
    // sent and recorded.
    Outcome o = send(3, "1", 5, QStringLiteral(" علي "), QStringLiteral("۰۹۳۵۱۱۱۲۲۳۳"));
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.finished->number, u"09351112233");
    EXPECT_TRUE(o.finished->text.startsWith(u"علي دريافت 5 مبلغ 290000"))
        << o.finished->text.toStdString();
    // Ten characters, or no name: the default person's own record, which has no mobile.
    for (const auto& [name, mobile] : QList<std::pair<QString, QString>>{
             {QStringLiteral("علي"), QStringLiteral("0935111223")},
             {QString(), QStringLiteral("09351112233")},
             {QStringLiteral("علي"), QStringLiteral("08351112233")}}) {
        answers.clear();
        // The third pair has the wrong prefix, yet no message about that number appears: typed
        // values that do not qualify are dropped, and the default person's missing mobile is what
        // gets refused.
        EXPECT_EQ(send(3, "1", 5, name, mobile).started, GatewaySmsOutcome::WrongNumber)
            << mobile.toStdString();
        EXPECT_EQ(answers.texts(), QStringList{SmsTexts::WrongNumber});
    }
    EXPECT_EQ(sent().size(), 1);
}

TEST_P(SmsGatewayTexts, RefusalsSendNothingAndSayWhy)
{
    // The change is run before the send and the undo after it; an empty statement is skipped. The
    // two template cases need no undo, because no later case uses kinds 2 or 4.
    struct Case
    {
        const char* change;
        const char* undo;
        int kind;
        GatewaySmsOutcome outcome;
        QStringList messages;
    };
    const QList<Case> cases{
        {"UPDATE Options_SMS SET G_PhoneNum = '  '",
         "UPDATE Options_SMS SET G_PhoneNum = '3000'",
         3,
         GatewaySmsOutcome::NoSettings,
         {SmsTexts::NoSettings}},
        {"UPDATE Options_SMS SET SendKind = 'Web'",
         "UPDATE Options_SMS SET SendKind = 'Getway'",
         3,
         GatewaySmsOutcome::NoSettings,
         {SmsTexts::NoSettings}},
        {"UPDATE Options_SMS_AutoSend SET F_Bkh_SmsText = NULL",
         "",
         2,
         GatewaySmsOutcome::NoTemplate,
         {SmsTexts::NoTemplate}},
        {"", "", 9, GatewaySmsOutcome::NoTemplate, {SmsTexts::NoTemplate}},
        {"UPDATE Options_SMS_AutoSend SET P_Vajh_SmsText = ' {PointFactor}{SumPoint} '",
         "",
         4,
         GatewaySmsOutcome::BadTemplate,
         {SmsTexts::BadTemplate}},
        {"UPDATE Guys SET Mobile = '08121234567' WHERE Guy_Code = '101'",
         "UPDATE Guys SET Mobile = '09121234567' WHERE Guy_Code = '101'",
         3,
         GatewaySmsOutcome::WrongNumber,
         {QStringLiteral("شماره موبايل 08121234567 صحيح نمي باشد."), SmsTexts::WrongNumber}},
        // A name that is neither gateway's: the sender refuses.
        {"UPDATE Options_SMS SET GetWayName = 'Other'",
         "UPDATE Options_SMS SET GetWayName = 'QuorvantSms'",
         3,
         GatewaySmsOutcome::NotStarted,
         {SmsTexts::NoSettings}},
    };
    for (const Case& k : cases) {
        if (*k.change)
            exec(k.change);
        ScriptedAnswerer answers;
        // Document 5 exists for kinds 3 and 4. The cases of kinds 2 and 9 stop at the template, so
        // they need no document.
        EXPECT_EQ(send(k.kind, "101", 5).started, k.outcome) << k.change;
        EXPECT_EQ(answers.texts(), k.messages) << k.change;
        if (*k.undo)
            exec(k.undo);
    }
    // Without the password file nothing is sent either.
    ini.setValue("Sms", "PasswordFile", dir.filePath("none"));
    ScriptedAnswerer answers;
    EXPECT_EQ(send(3, "101", 5).started, GatewaySmsOutcome::NoSettings);
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::NoSettings});
    // Holds for all the cases above: a refusal comes before the first request, the credit question
    // included.
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_EQ(count("SendSms"), 0);
}

TEST_P(SmsGatewayTexts, AChangedAccountRowCountsFromTheNextMessage)
{
    ScriptedAnswerer answers;
    ASSERT_TRUE(send(4, "101", 5).finished);
    // The user name and the gateway change in one step while the sender stays the same object, so
    // the next job has to read the row again.
    exec("UPDATE Options_SMS SET G_UserName = 'u2', GetWayName = 'panel.example'");
    const Outcome o = send(4, "101", 5);
    ASSERT_TRUE(o.finished);
    EXPECT_EQ(o.finished->id, u"9007199254741001");
    // Two requests for the first message, credit and send, and one for the second, because the
    // HTTP gateway is not asked for credit. Index 2 is therefore the second message.
    ASSERT_EQ(peer.requests().size(), 3);
    EXPECT_EQ(peer.requests().at(0).path, "/smssendwebserviceforphp.asmx");
    const tavrik::test::PeerRequest& http = peer.requests().at(2);
    EXPECT_EQ(http.path, "/api/select");
    EXPECT_TRUE(http.body.startsWith(
        "{\"op\":\"send\",\"uname\":\"u2\",\"pass\":\"file-secret\",\"message\":\""))
        << http.body.toStdString();
    // Making the job also refreshes the program's shared options from the table.
    EXPECT_EQ(app::Opt.G_UserName, u"u2");
    EXPECT_EQ(sent().size(), 2);
    EXPECT_TRUE(answers.texts().isEmpty());
}

// Each fixture needs a line of its own: tests of a derived fixture are not covered by the line of
// its base.
TAVRIK_INSTANTIATE_DB_TEST(SmsDb);
TAVRIK_INSTANTIATE_DB_TEST(SmsSends);
TAVRIK_INSTANTIATE_DB_TEST(SmsGatewayTexts);

} // namespace
