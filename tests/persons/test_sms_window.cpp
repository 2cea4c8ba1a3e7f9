// The SMS window offscreen on both engines, with a fake web service on 127.0.0.1: F2 says the
// sending started and then, after the worker, that it was sent (the row recorded), or that it
// was not (no credit, with the service's message); a wrong number or an empty text sends
// nothing; F3 sends the list's numbers in one batch.
#include "persons/ui/USendSms.h"
#include "platform/db/Query.h"
#include "tests/support/FakeHttpPeer.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavrik;
using namespace tavrik::persons::sms;
using tavrik::persons::ui::TFSendSms;
using tavrik::test::DbTest;
using tavrik::test::FakeHttpPeer;
using tavrik::test::PeerReply;
using tavrik::test::ScriptedAnswerer;
using tavrik::test::SoapAnswer;
using tavrik::test::xml;

namespace {

// Fixture for the window tests: a real window over a real sender, with the year database from
// DbTest below them and the fake peer in place of the web service.
class SmsWindow : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        sender = std::make_unique<SmsSender>(year());
        sender->setSettingsSource([this] {
            SmsJob j;
            j.endpoints.serviceBase = QUrl(peer.base());
            j.endpoints.serviceNamespace = QStringLiteral("http://tempuri.org/");
            j.endpoints.allowPlainHttp = true;
            // A send makes at most two requests, credit and then message, so even two time-outs
            // take 6 s and end inside waitFor's 10 s.
            j.endpoints.timeoutMs = 3000;
            j.account = {"u", "p", "3000", "QuorvantSms"};
            return j;
        });
        w = std::make_unique<TFSendSms>(nullptr, sender.get());
    }
    void TearDown() override
    {
        // The window holds a raw pointer to the sender and the sender uses the year database, so
        // they are torn down in that order, before DbTest.
        w.reset();
        sender.reset();
        DbTest::TearDown();
    }
    // The worker's outcome reaches the label through the event loop, so this pumps events in
    // slices of up to 20 ms until the text matches; after 10 s without a match it returns false.
    bool waitFor(const QString& status)
    {
        QDeadlineTimer deadline(10000);
        while (w->Lbl_Status->text() != status && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return w->Lbl_Status->text() == status;
    }
    int rows()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM SendSms")).toInt();
    }
    FakeHttpPeer peer;
    std::unique_ptr<SmsSender> sender;
    std::unique_ptr<TFSendSms> w;
};

TEST_P(SmsWindow, F2SaysStartedAndThenTheWorkersOutcome)
{
    // The first F2 uses up the first two answers; the second meets a credit of 0 and stops there,
    // so no send answer is scripted for it.
    peer.script({xml(SoapAnswer("getCredit", "3")), xml(SoapAnswer("SendSingleSms", "77")),
                 xml(SoapAnswer("getCredit", "0"))});
    ScriptedAnswerer answers;
    w->Ed_Mobile->setText(QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷"));
    w->Memo_Text->setPlainText(QStringLiteral("سلام"));
    QTest::keyClick(w.get(), Qt::Key_F2);
    // Read before waitFor pumps any events, so the window must set this text while handling the
    // key itself.
    EXPECT_EQ(w->Lbl_Status->text(), SmsTexts::Started);
    EXPECT_TRUE(waitFor(SmsTexts::Sent + QStringLiteral(" (09121234567)")));
    EXPECT_EQ(rows(), 1);
    // No credit: started, then not sent, with the service's message.
    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_EQ(w->Lbl_Status->text(), SmsTexts::Started);
    EXPECT_TRUE(waitFor(SmsTexts::NotSent + QStringLiteral(" (09121234567)")));
    EXPECT_EQ(answers.texts(), QStringList{SmsTexts::NoCreditSingle});
    EXPECT_EQ(rows(), 1);
}

TEST_P(SmsWindow, NothingIsSentForAWrongNumberOrAnEmptyText)
{
    ScriptedAnswerer answers;
    w->Ed_Mobile->setText(QStringLiteral("0812123456"));
    w->Memo_Text->setPlainText(QStringLiteral("x"));
    EXPECT_FALSE(w->SendOne());
    // The number is now valid, which leaves the blank text as the only ground for refusal.
    w->Ed_Mobile->setText(QStringLiteral("09121234567"));
    w->Memo_Text->setPlainText(QStringLiteral("  "));
    EXPECT_FALSE(w->SendOne());
    EXPECT_EQ(answers.texts(),
              (QStringList{SmsTexts::WrongNumber, tavrik::persons::ui::SendSmsTexts::NoText}));
    EXPECT_TRUE(peer.requests().isEmpty());
    EXPECT_TRUE(w->Lbl_Status->text().isEmpty());
}

TEST_P(SmsWindow, F3SendsTheListInOneBatch)
{
    peer.script({xml(SoapAnswer("getCredit", "3")),
                 xml(SoapAnswer("SendSms", "<long>1</long><long>2</long>"))});
    ScriptedAnswerer answers;
    // Two numbers must come out of this: the empty line is dropped, the spaces are trimmed and the
    // Persian digits become Latin ones.
    w->Memo_Numbers->setPlainText(QStringLiteral("09120000001\n\n ۰۹۱۲۰۰۰۰۰۰۲ \n"));
    w->Memo_Text->setPlainText(QStringLiteral("x"));
    QTest::keyClick(w.get(), Qt::Key_F3);
    // Checked without waitFor: unlike F2, the batch has finished by the time the key press
    // returns.
    EXPECT_EQ(w->Lbl_Status->text(), SmsTexts::Sent + QStringLiteral(" (2)"));
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(peer.requests().size(), 2);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TAVRIK_INSTANTIATE_DB_TEST(SmsWindow);

} // namespace
