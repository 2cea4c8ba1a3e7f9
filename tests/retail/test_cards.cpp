// Customer cards and loyalty points at the counter, on both engines: a card's status, owner
// and expiry (the expiry day itself is valid, the day after is not); a deduction refused for
// the balance before anything is read, stopped after three wrong passwords, recorded with its
// payment line, refused while pending, given back when the sale is abandoned; a gift card
// without its expense account records nothing; the card procedure's refusals; and the points
// box's steps, the discount they give and the scheme in force.
#include "platform/db/StoredProc.h"
#include "retail/Cards.h"
#include "retail/PaymentStore.h"
#include "retail/Points.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/Amounts.h"
#include "tests/support/ScriptedAnswerer.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::retail;

namespace {

using tavrik::test::rials;

// The card on the reader, as the reader library answers for it.
class FakeReader : public app::TCard
{
public:
    // The tests set these fields directly and both overrides read them at call time, so a change
    // made after a card was identified is seen by its next deduction.
    QString id, block6, block2;
    bool block2Readable = true;
    QString idLater; // the card on the reader when asked again, if it was swapped
    // Counts the reads and also chooses the answer: it must be back at 0 before a swap is played,
    // or the first read already returns idLater.
    int idReads = 0;
    QString GetCardID() override
    {
        // Counted before the comparison, so the first call sees 1 and returns id; from the second
        // on idLater is returned if it is set.
        ++idReads;
        return idReads > 1 && !idLater.isEmpty() ? idLater : id;
    }
    bool _ReadBlockData(int BlockNum, const QString&, const QString&, QString& BDataValue,
                        QString& BDataKind) override
    {
        BDataKind = QStringLiteral("-");
        // Block 6 is always readable, block 2 only while block2Readable is true, and a failed read
        // leaves BDataValue untouched.
        if (BlockNum == 6) {
            BDataValue = block6;
            return true;
        }
        if (BlockNum == 2 && block2Readable) {
            // "4321" comes back as eight characters, the last four null, yet the tests expect the
            // typed "4321" to be accepted.
            BDataValue = block2 + QString(4, QChar(0)); // padding of the block
            return true;
        }
        return false;
    }
};

// Gives each test one customer, two cards, an open payment header and a reader holding card A1.
// Tests change the rows, the reader or ctx to reach the case they need.
class CardsDb : public test::RetailDbTest
{
protected:
    // The base class goes first because the inserts need its year connection. Customer 10 gets one
    // account under each parent named in AutoCode: 31002 under 3100 and 31003 under 3200.
    void SetUp() override
    {
        RetailDbTest::SetUp();
        exec(year(), "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('10', 'مشتری')");
        exec(year(), "INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code) VALUES ('10', '31002', "
                     "'3100'), ('10', '31003', '3200')");
        exec(year(), "INSERT INTO AutoCode (Acc_GDebitCard, Acc_GCreditCard) VALUES ('3100', "
                     "'3200')");
        exec(year(), "INSERT INTO GCard (CardSN, CardType, GuyCode, LastStatus, LastValue, "
                     "ExpShDate) VALUES ('A1', 'C', '10', 'A', 500000, '1403/06/31'), ('G1', "
                     "'C', '10', 'A', 80000, '1403/06/31')");
        // The store's id comes first, since the payment header is created for it; the header's own
        // id then goes into ctx.vajhId, under which the payment lines are looked up.
        id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
        payments = std::make_unique<PaymentStore>(year(), *serverStore);
        ctx.vajhId = payments->createHeader(id, QStringLiteral("1"), QStringLiteral("7"));
        ctx.seAcc = QStringLiteral("2101");
        ctx.invoiceGuyCode = QStringLiteral("10");
        // A fixed date keeps the expiry cases independent of the clock.
        ctx.serverDate = QDate(2024, 3, 20); // 1403/01/01
        ctx.cashierFamily = QStringLiteral("احمدی");
        reader.id = QStringLiteral("A1");
        reader.block6 = QStringLiteral("CK_Credit");
        reader.block2 = QStringLiteral("4321");
    }
    void TearDown() override
    {
        // Released before the base class tears down, because it was built on that class's
        // connection and server store.
        payments.reset();
        RetailDbTest::TearDown();
    }
    Currency balance(const char* card)
    {
        // Read from the table each time, not from a CardPayment. The card must exist, as the
        // result is dereferenced at once.
        return ReadGCard(year(), QString::fromLatin1(card))->LastValue;
    }
    int actions()
    {
        // Counts the rows of all cards, so 0 proves that no transaction at all was recorded.
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM GCard_TAction"))
            .toInt();
    }
    CardPayment identified()
    {
        // The object is given the address of the fixture's reader, not a copy. If identify is
        // going to ask something, the test must have queued the answer before calling this.
        CardPayment card(year(), *payments, &reader);
        card.identify(ctx);
        return card;
    }

    qint64 id = 0;
    std::unique_ptr<PaymentStore> payments;
    CardDeductionContext ctx;
    FakeReader reader;
};

TEST_P(CardsDb, IdentifyChecksStatusOwnerAndExpiry)
{
    // With the server date at 1403/01/01, 1402/12/29 is the day before. An expired card keeps its
    // number although the panel stays off, while a refused status or owner clears it; status X is
    // refused without a message.
    struct Case
    {
        const char *status, *owner, *expiry;
        QList<int> answers;
        bool enabled;
        bool keepsNumber;
        QStringList texts;
    } cases[] = {
        {"A", "10", "1403/01/01", {}, true, true, {}}, // the expiry day itself
        {"A", "10", "1402/12/29", {}, false, true, {CardTexts::Expired}},
        {"A", "10", "1403/01/02", {}, true, true, {}},
        {"B", "10", "1403/06/31", {}, false, false, {CardTexts::Cancelled}},
        {"D", "10", "1403/06/31", {}, false, false, {CardTexts::Disabled}},
        {"X", "10", "1403/06/31", {}, false, false, {}},
        {"A", "11", "1403/06/31", {mrYes}, true, true, {CardTexts::OtherOwner}},
        {"A", "11", "1403/06/31", {mrNo}, false, false, {CardTexts::OtherOwner}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.owner + " " + c.expiry);
        // All three columns are rewritten for each case, so nothing is left over from the one
        // before.
        db::Query(year(), QStringLiteral("UPDATE GCard SET LastStatus = :S, GuyCode = :G, "
                                         "ExpShDate = :E WHERE CardSN = 'A1'"))
            .bind(QStringLiteral("S"), QString::fromLatin1(c.status))
            .bind(QStringLiteral("G"), QString::fromLatin1(c.owner))
            .bind(QStringLiteral("E"), QString::fromLatin1(c.expiry))
            .exec();
        // A new answerer per case starts with no texts, and it has to exist before identified()
        // runs.
        test::ScriptedAnswerer answers;
        for (int a : c.answers)
            answers.answerMessage(a);
        const CardPayment card = identified();
        EXPECT_EQ(card.panelEnabled, c.enabled);
        EXPECT_EQ(card.cardNumber.isEmpty(), !c.keepsNumber);
        EXPECT_EQ(answers.texts(), c.texts);
        // The balance is shown only with the panel enabled; even the expired card, which keeps its
        // number, leaves the box at zero.
        EXPECT_EQ(card.balanceBox, c.enabled ? rials(500000) : Currency());
        if (c.enabled) {
            EXPECT_EQ(card.kindText, CardTexts::KindCredit);
        }
    }
}

// One card object goes through the whole sequence, so the order of the steps matters. The stored
// balance runs 500,000, 350,000 after the deduction, 500,000 once given back and 480,000 after the
// issued one.
TEST_P(CardsDb, DeductionIsLimitedRecordedPendingAndGivenBackWhenTheSaleIsAbandoned)
{
    test::ScriptedAnswerer answers;
    CardPayment card = identified();
    ASSERT_TRUE(card.panelEnabled);
    // More than the balance: refused before the card or the server is asked anything.
    card.balanceBox = rials(100000);
    // Only the box was lowered; the row still holds 500,000. Refusing 150,000 therefore rests on
    // the box, and the unchanged read count shows that the reader was not asked.
    const int idReads = reader.idReads;
    EXPECT_FALSE(card.deduct(rials(150000), QStringLiteral("4321"), ctx).recorded);
    EXPECT_EQ(answers.texts().last(), CardTexts::NotEnough);
    EXPECT_EQ(reader.idReads, idReads);
    // Without this the next attempts would stop at the balance and never reach the password.
    card.balanceBox = rials(500000);

    // Three wrong passwords; then even the right one is refused until the count is reset.
    for (int i = 0; i < kMaxCardPasswordErrors; ++i) {
        const auto r = card.deduct(rials(150000), QStringLiteral("1111"), ctx);
        EXPECT_EQ(r.focus, CardPayment::Focus::Password);
        EXPECT_EQ(answers.texts().last(), CardTexts::WrongPassword);
    }
    EXPECT_FALSE(card.deduct(rials(150000), QStringLiteral("4321"), ctx).recorded);
    EXPECT_EQ(answers.texts().last(), CardTexts::PasswordLocked);
    EXPECT_EQ(actions(), 0);
    // The count is kept in the card's row, so lowering it there unlocks the same object. At 2 one
    // try is left, and the right password then brings it to 0.
    exec(year(), "UPDATE GCard SET PassErrCount = 2");
    // No message shown so far may reveal a password, neither the card's own nor the wrong one
    // typed.
    for (const QString& t : answers.texts())
        EXPECT_FALSE(t.contains(QStringLiteral("4321")) || t.contains(QStringLiteral("1111")));

    // The right password: recorded and its line written.
    ASSERT_TRUE(card.deduct(rials(150000), QStringLiteral("4321"), ctx).recorded);
    EXPECT_EQ(ReadGCard(year(), QStringLiteral("A1"))->PassErrCount, 0);
    EXPECT_EQ(balance("A1"), rials(350000));
    // The box follows the deduction without a new identify: 500,000 less 150,000.
    EXPECT_EQ(card.balanceBox, rials(350000));
    EXPECT_EQ(payments->header(ctx.vajhId)->Sum_Credit, rials(150000));
    // The line carries the card's number in V_No and the transaction's in Ch_UserCode, which ties
    // it to the recorded action.
    db::Query line(year(), QStringLiteral("SELECT V_No, Dt_Acc, Se_Acc, Ch_UserCode, V_Desc FROM "
                                          "TmpDVajh WHERE V_Id = :V AND V_kind = '4'"));
    line.bind(QStringLiteral("V"), qlonglong(ctx.vajhId));
    ASSERT_TRUE(line.first());
    EXPECT_EQ(line.at(0).toString(), QStringLiteral("A1"));
    EXPECT_EQ(line.at(1).toString(), QStringLiteral("31002"));
    EXPECT_EQ(line.at(2).toString(), QStringLiteral("2101"));
    EXPECT_EQ(line.at(3).toString(), card.CardTAction);
    EXPECT_EQ(line.at(4).toString(), CardTexts::CreditLine + card.CardTAction);
    // The result is closed before further statements write through the same connection.
    line.close();

    // A second deduction waits for the first to be issued or given back.
    EXPECT_FALSE(card.deduct(rials(1000), QStringLiteral("4321"), ctx).recorded);
    // 1,000 is well within the 350,000 left and the password is right, so only the pending
    // deduction can be the reason.
    EXPECT_EQ(answers.texts().last(), CardTexts::Pending);

    // The sale is abandoned: the amount goes back to the card, once.
    EXPECT_EQ(CancelPendingCardDeductions(year(), payments->payments(), ctx.vajhId), 1);
    // The second call finds nothing pending and returns 0, so the 150,000 is not credited twice.
    EXPECT_EQ(CancelPendingCardDeductions(year(), payments->payments(), ctx.vajhId), 0);
    EXPECT_EQ(balance("A1"), rials(500000));
    // Issued instead: the transaction stays.
    ASSERT_TRUE(card.deduct(rials(20000), QStringLiteral("4321"), ctx).recorded);
    // Both calls return how many deductions they settled. Once committed, the 20,000 is out of
    // reach of the cancel that follows, which leaves 480,000.
    EXPECT_EQ(CommitCardDeductions(year(), payments->payments(), ctx.vajhId), 1);
    EXPECT_EQ(CancelPendingCardDeductions(year(), payments->payments(), ctx.vajhId), 0);
    EXPECT_EQ(balance("A1"), rials(480000));
}

TEST_P(CardsDb, NothingIsRecordedWithoutTheLinesAccountOrWhenTheCardWasSwapped)
{
    // The texts are those of deduct alone. A credit card without an owner gives two messages, in
    // this order.
    struct Case
    {
        const char* name;
        const char* block6;
        const char* owner;
        const char* swappedTo;
        QStringList texts;
    } cases[] = {
        {"gift card without expense account", "CK_Gift", "10", "", {CardTexts::NoGiftAccount}},
        {"credit card without owner",
         "CK_Credit",
         "",
         "",
         {CardTexts::NoOwner, CardTexts::NoOwnerAccount}},
        {"card swapped", "CK_Credit", "10", "B9", {CardTexts::Changed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::Query(year(), QStringLiteral("UPDATE GCard SET GuyCode = :G WHERE CardSN = 'A1'"))
            .bind(QStringLiteral("G"), QString::fromLatin1(c.owner))
            .exec();
        reader.block6 = QString::fromLatin1(c.block6);
        // Starting again from 0 makes the first read, in identify, give A1, and a later one, in
        // deduct, give the swapped number.
        reader.idReads = 0;
        reader.idLater = QString::fromLatin1(c.swappedTo);
        test::ScriptedAnswerer answers;
        // An empty owner also differs from the invoice's customer 10, so a yes is queued to get
        // the panel enabled.
        if (QString::fromLatin1(c.owner) != ctx.invoiceGuyCode)
            answers.answerMessage(mrYes);
        CardPayment card = identified();
        ASSERT_TRUE(card.panelEnabled);
        // Drops what identify showed, so that only the messages of deduct are compared.
        answers.clear();
        EXPECT_FALSE(card.deduct(rials(10000), QStringLiteral("4321"), ctx).recorded);
        EXPECT_EQ(answers.texts(), c.texts);
        EXPECT_EQ(actions(), 0);
        EXPECT_EQ(balance("A1"), rials(500000));
    }
}

TEST_P(CardsDb, TheCardProcedureRefusesWhatItCannotRecord)
{
    // The disabled card has ample balance, so its refusal can only come from the status.
    exec(year(), "INSERT INTO GCard (CardSN, CardType, GuyCode, LastStatus, LastValue) VALUES "
                 "('D1', 'C', '10', 'D', 900000)");
    // The cases share one database and depend on their order: the first takes 100,000 from A1 and
    // leaves 400,000, which makes 400,001 one rial too many. The codes are -1 for an unknown card,
    // -2 for its status, -3 for the balance, -4 for a number already used and -5 for a zero value.
    struct Case
    {
        const char* card;
        std::int64_t value;
        qint64 number;
        int expect;
    } cases[] = {
        {"A1", 100000, 0, 1},  {"ZZ", 100, 0, -1},   {"D1", 100, 0, -2},
        {"A1", 400001, 0, -3}, {"A1", 100, -99, -4}, {"A1", 0, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        qint64 number = c.number;
        // -99 is a marker of this table, replaced here because the number is known only after the
        // first case has run.
        if (number == -99) // the number of the transaction recorded first
            number = db::Query::scalar(year(), QStringLiteral("SELECT MAX(TA_NU) FROM "
                                                              "GCard_TAction"))
                         .toInt64();
        db::StoredProc sp(year(), QStringLiteral("GCard_NewAction;1"));
        sp.param(QStringLiteral("CardSN")) = QString::fromLatin1(c.card);
        sp.param(QStringLiteral("TA_NU")) = qlonglong(number);
        sp.param(QStringLiteral("TA_ActionKind")) = QStringLiteral("F");
        sp.param(QStringLiteral("TA_Value")) = rials(c.value);
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), c.expect);
    }
    // Only the first case may have moved the balance; the row it wrote also holds the balance
    // after it.
    EXPECT_EQ(balance("A1"), rials(400000));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT AftCardValue FROM GCard_TAction"))
                  .toCurrency(),
              rials(400000));
}

TEST(Points, StepsAndDiscount)
{
    // 100 points = 50,000 rials, a customer with 250 points.
    int p = 0;
    // Each result is the next starting point: 0, 100, 200, and then 300 would pass the customer's
    // 250, so it stays at 200.
    QList<int> ups;
    for (int i = 0; i < 4; ++i)
        ups << (p = PointsUp(p, 100, 250));
    EXPECT_EQ(ups, (QList<int>{100, 200, 200, 200}));
    EXPECT_EQ(PointsDiscount(200, 100, rials(50000)), rials(100000));
    // 250 points hold two whole steps of 100, so the discount is 2 times 50,000 and the remaining
    // 50 points earn nothing.
    EXPECT_EQ(PointsDiscount(250, 100, rials(50000)), rials(100000));
    EXPECT_EQ(PointsDown(200, 100), 100);
    // A step down from 50 would go below zero and stops at 0.
    EXPECT_EQ(PointsDown(50, 100), 0);
    EXPECT_EQ(WholeStepPoints(250, 100), 200);
    EXPECT_EQ(PointsUp(150, 100, 250), 200); // back onto a multiple of the step
    EXPECT_EQ(PointSchemeText({1, 100, rials(50000)}),
              QStringLiteral("طرح تبدیل 100 امتیاز به  50,000  ریال تخفیف فعال است."));
}

TEST_P(CardsDb, TheSchemeInForceAndTheCustomersPoints)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0));
    EXPECT_FALSE(GetActivePointScheme(year(), now));
    // Each of the first four rows fails one condition: inactive, another kind, a period already
    // over, zero points required. The last two both qualify, and the one inserted first, with 100
    // points, is expected.
    exec(year(), "INSERT INTO Lu_NPointH (NP_Kind, NP_IsActive, RequirePoint, GainedCredit, "
                 "NP_AzDate, NP_TaDate) VALUES "
                 "('DI', 0, 10, 1000, '2024-01-01 00:00:00', '2024-12-31 00:00:00'), "
                 "('XX', 1, 10, 1000, '2024-01-01 00:00:00', '2024-12-31 00:00:00'), "
                 "('DI', 1, 10, 1000, '2023-01-01 00:00:00', '2023-12-31 00:00:00'), "
                 "('DI', 1, 0, 1000, '2024-01-01 00:00:00', '2024-12-31 00:00:00'), "
                 "('DI', 1, 100, 50000, '2024-01-01 00:00:00', '2024-12-31 00:00:00'), "
                 "('DI', 1, 200, 90000, '2024-01-01 00:00:00', '2024-12-31 00:00:00')");
    const auto s = GetActivePointScheme(year(), now);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->RequirePoint, 100);
    EXPECT_EQ(s->GainedCredit, rials(50000));
    EXPECT_FALSE(PointsItemExists(year()));
    exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_IsActive) VALUES (9, 4, 0, 1)");
    EXPECT_TRUE(PointsItemExists(year()));
    // Without a WHERE clause this reaches every customer. The name read back is Print_Title,
    // although G_Name is filled as well.
    exec(year(), "UPDATE Guys SET LoyaltyScore = 250, Print_Title = 'آقای مشتری'");
    const GuyScore g = ReadGuyScore(year(), QStringLiteral("10"));
    EXPECT_EQ(g.name, QStringLiteral("آقای مشتری"));
    EXPECT_EQ(g.LoyaltyScore, 250);
    // An unknown code is reported through found.
    EXPECT_FALSE(ReadGuyScore(year(), QStringLiteral("nobody")).found);
}

// The TEST_P cases of CardsDb run only through this instantiation; the plain Points test needs no
// database and does not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(CardsDb);

} // namespace
