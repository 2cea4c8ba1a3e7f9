// The goods entry on both engines: the goods code proposal and its mask, the barcode of a maker
// with its check digit, the next technical code, the window's 24 checks in their order with
// their messages, New_Kala's refusals and the key violations named alike on both engines, the
// maker and unit created from the goods window, the picture limit, and who is given a new goods
// item.
#include "goods/entry/GoodsEntry.h"
#include "goods/list/GoodsOperations.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::goods::entry;
namespace ET = EntryTexts;

namespace {

// Runs the goods entry rules against a small seeded year database and checks the pure helpers
// beside them. The fixture seeds warehouses, groups, units and one maker; a test then adds goods
// with raw inserts or starts from an entry that passes, breaks one thing, and compares the answer,
// the message and the stored rows. The TEST_P cases go through that fixture, while the plain TEST
// cases do without it, even where they need a file or a local database of their own. Rows pile up
// within a test, so many expected numbers depend on the inserts before them and the steps cannot
// be reordered freely.
const QString kEntryForm = QStringLiteral("FKala_NE");

class GoodsEntry : public test::DbTest
{
protected:
    // The base set-up comes first because the seed rows are written through year(). Tests name
    // these rows by their codes, so a changed code here breaks expectations far below.
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', "
                                      "'مرکزی'), ('002', 'شعبه')"));
        // The parent must be named by its children: '01' is the group at level 1, and '01001' and
        // '01002' are its sections at level 2. A section code repeats its group's digits, so
        // '01001' gives the 01-001- part of a goods code.
        year().execute(QStringLiteral(
            "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES ('01', 'لبنیات', "
            "NULL, 1), ('01001', 'شیر', '01', 2), ('01002', 'ماست', '01', 2)"));
        // Code 1 exists only as a main unit, while code 2 is both a main unit here and the pack
        // unit in the next insert. A later case relies on this to show that U_Code2 = 1 is
        // refused.
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد'), "
                                      "(2, 'بسته')"));
        year().execute(QStringLiteral("INSERT INTO Unit2 (U_Code2, Name) VALUES (2, 'کارتن')"));
        // The maker's eight digits are the start of its barcodes: four serial digits and one check
        // digit follow them to make thirteen.
        year().execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES "
                                      "('62612345', 'کاله')"));
    }
    // Inserts straight into KalaId, past CheckKalaEntry and New_Kala, so a test can store codes of
    // any shape. The three optional values come in the order barcode, technical code, user code.
    // Goods that leave them unset do not clash with each other, although a repeated value does.
    void addGoods(const QString& code, const QString& name, const db::Value& barcode = {},
                  const db::Value& fani = {}, const db::Value& user = {})
    {
        db::Query(year(), QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, "
                                         "K_CodeFani, K_CodeUser) VALUES (:C, :N, :B, :F, :U)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("B"), barcode)
            .bind(QStringLiteral("F"), fani)
            .bind(QStringLiteral("U"), user)
            .exec();
    }
    // An entry every check passes.
    static KalaEntry valid()
    {
        // The prices rise from 1000 through 1200 and 1300 to 1400, so a case can lower one price
        // and trip just the rule it aims at. The barcode ends in 4 although the check digit of
        // 626123450001 is 6, and the entry still passes: the checks do not test that digit.
        KalaEntry e;
        e.group = QStringLiteral("01");
        e.section = QStringLiteral("01001");
        // Both forms of the code are set because they serve different checks: the length check
        // looks at codeMasked, while ownership of barcodes and other codes is decided by code.
        e.code = e.codeMasked = QStringLiteral("01-001-00000001");
        e.name = QStringLiteral("شیر کم چرب");
        e.unit1 = 1;
        // warehouseCount says how many warehouses there are to choose from and warehouses holds
        // the marked ones. The two are separate because having none at all and having marked none
        // give different messages.
        e.warehouseCount = 2;
        e.warehouses = {QStringLiteral("001")};
        e.priceKh = Currency::fromRials(1000);
        e.priceFo = Currency::fromRials(1200);
        e.priceRetail = Currency::fromRials(1300);
        e.priceFo2 = Currency::fromRials(1400);
        e.barcode = QStringLiteral("6261234500014");
        return e;
    }
    // Gives the first value as text, so counts are compared with strings such as "2". A query
    // without rows gives an empty string, which the agreement test uses to prove that no BoKala
    // row exists.
    QString scalar(const QString& sql) { return db::Query::scalar(year(), sql).toString(); }
};

} // namespace

TEST_P(GoodsEntry, TheCodeProposalFollowsTheSectionsGreatestSerialBehindItsMask)
{
    // No goods exist yet, so the serial starts at 1 and is padded to eight digits. Section '01001'
    // adds just its last three digits, since the group is already in front.
    std::optional<CodeProposal> p =
        ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01001"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->exhausted);
    EXPECT_EQ(p->code, QStringLiteral("01-001-00000001"));
    // The mask is a regular expression that fixes the group and section and leaves eight digits
    // open, so the user can change the serial but not move the goods to another section.
    EXPECT_EQ(p->mask, QStringLiteral("01\\-001\\-\\d\\d\\d\\d\\d\\d\\d\\d"));

    // The greatest eight-digit serial decides; a hand-made code of another shape, and another
    // section's codes, do not.
    addGoods(QStringLiteral("01-001-00000007"), QStringLiteral("a"));
    // Serial 3 goes in after serial 7, so the expected 8 shows that the greatest serial counts and
    // not the latest row. The code ending in 9x would sort last as text, yet it has no eight-digit
    // serial and is passed over.
    addGoods(QStringLiteral("01-001-00000003"), QStringLiteral("b"));
    addGoods(QStringLiteral("01-001-9x"), QStringLiteral("c"));
    addGoods(QStringLiteral("01-002-00000050"), QStringLiteral("d"));
    EXPECT_EQ(ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01001"))->code,
              QStringLiteral("01-001-00000008"));
    // The same table gives 51 for the other section, from its own serial 50: each section counts
    // by itself.
    EXPECT_EQ(ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01002"))->code,
              QStringLiteral("01-002-00000051"));
    // Nothing without both choices.
    EXPECT_FALSE(ProposeKalaCode(year(), QStringLiteral("01"), QString()));
    EXPECT_FALSE(ProposeKalaCode(year(), QString(), QStringLiteral("01001")));

    // A section whose last serial is taken clears the entry; so does a code that is no section.
    addGoods(QStringLiteral("01-002-99999999"), QStringLiteral("e"));
    // 99999999 plus one would need a ninth digit. The answer still holds a value here, unlike the
    // empty one for a missing choice, so the caller can tell "clear the entry" from "nothing
    // chosen yet".
    p = ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01002"));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->exhausted);
    EXPECT_TRUE(p->code.isEmpty());
    EXPECT_EQ(p->mask, ET::DefaultMask);
    // '01' is in the group table but at level 1, so it is treated as no section and gives the
    // exhausted answer.
    EXPECT_TRUE(ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01"))->exhausted);
}

// By the EAN-13 rule the twelve digits are weighted 1 and 3 in turn from the left, and the check
// digit brings the sum up to a multiple of ten. For 590123412345 that is 17 + 3 * 22 = 83, so the
// digit is 7. The row of zeros guards the edge where the sum is already a multiple of ten: the
// digit must be 0, not 10.
TEST(GoodsBarcode, TheCheckDigitIsTheEan13One)
{
    struct Case
    {
        const char* first12;
        int digit;
    } cases[] = {
        {"590123412345", 7}, {"400638133393", 1}, {"978020137962", 4},
        {"626123450001", 6}, {"000000000000", 0}, {"999999999999", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckEan13Digit(QString::fromLatin1(c.first12)), c.digit) << c.first12;
}

TEST_P(GoodsEntry, TheBarcodeOfAMakerFollowsItsGreatestSerial)
{
    // The first of a maker: serial 0001 and the check digit over those twelve digits.
    EXPECT_EQ(NextBarcode(year(), QStringLiteral("62612345")), QStringLiteral("6261234500016"));
    // Serials up to 0041: 0042, the greatest taken in text order.
    for (int n : {1, 9, 41, 12})
        addGoods(QStringLiteral("K%1").arg(n), QStringLiteral("n%1").arg(n),
                 QString(QStringLiteral("62612345%1").arg(n, 4, 10, QLatin1Char('0')) + u'0'));
    // The stored barcodes end in a plain 0 instead of their true check digit, and serial 12 goes
    // in after 41. The expected 0042 therefore rests on the four serial digits alone, whose zero
    // padding makes text order and number order agree.
    const QString next = NextBarcode(year(), QStringLiteral("62612345"));
    EXPECT_EQ(next.left(12), QStringLiteral("626123450042"));
    // The check digit is worked out again from the twelve digits, so the test needs no fixed
    // thirteenth digit.
    EXPECT_EQ(next.right(1), QString::number(CheckEan13Digit(next.left(12))));
    // Another maker's barcodes do not count; a barcode in use as a user code is skipped.
    addGoods(QStringLiteral("X1"), QStringLiteral("x1"),
             QStringLiteral("62612346"
                            "00500"));
    // The barcode just proposed is stored as a user code. Barcodes, user codes and technical codes
    // share one space, so serial 0042 counts as taken and the next call must step on to 0043,
    // although no barcode has that value.
    addGoods(QStringLiteral("X2"), QStringLiteral("x2"), {}, {}, next);
    EXPECT_EQ(NextBarcode(year(), QStringLiteral("62612345")).left(12),
              QStringLiteral("626123450043"));
    // A maker whose serials are used up gets none.
    addGoods(QStringLiteral("X3"), QStringLiteral("x3"), QStringLiteral("9999999999990"));
    QString error;
    // Maker 99999999 already has serial 9999 and the serial has four digits, so there is no next
    // one. The answer is an empty barcode and the reason comes back through the error pointer.
    EXPECT_TRUE(NextBarcode(year(), QStringLiteral("99999999"), &error).isEmpty());
    EXPECT_EQ(error, ET::MakerSerialsFull);
    // A maker code of three digits cannot give the twelve digits that the check digit is worked
    // out from, so the answer is empty as well.
    EXPECT_TRUE(NextBarcode(year(), QStringLiteral("123"), &error).isEmpty());
}

TEST_P(GoodsEntry, TheTechnicalCodeIsTheGreatestNumberPlusOneAndNeverOneInUse)
{
    // Without a numeric technical code in the table the numbering starts at 10001. The text code
    // added next must not change that, which shows that codes that are no numbers are left out.
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("10001"));
    addGoods(QStringLiteral("A"), QStringLiteral("a"), {}, QStringLiteral("ABC-XYZ-LONGTEXT"));
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("10001"));
    // 9999 and 10001: the greatest number is 10001, whatever the text order says.
    addGoods(QStringLiteral("B"), QStringLiteral("b"), {}, QStringLiteral("9999"));
    addGoods(QStringLiteral("C"), QStringLiteral("c"), {}, QStringLiteral("10001"));
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("10002"));
    // 10002 held as another goods item's barcode is skipped.
    addGoods(QStringLiteral("D"), QStringLiteral("d"), QStringLiteral("10002"));
    // The greatest technical code is still 10001, so 10002 is tried first, found as a barcode, and
    // the search goes one further.
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("10003"));
    // A decimal code counts by its value.
    addGoods(QStringLiteral("E"), QStringLiteral("e"), {}, QStringLiteral("20000.5"));
    // One is added to the value as it stands, so 20000.5 becomes 20001.5 and the fraction is
    // neither dropped nor rounded.
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("20001.5"));
    // Leading zeros: the longest code is not the greatest number by its length alone.
    addGoods(QStringLiteral("F"), QStringLiteral("f"), {}, QStringLiteral("0099999"));
    // 0099999 is worth 99999, which beats 20001.5, so the answer is 100000. The leading zeros are
    // not carried into the new code.
    EXPECT_EQ(NextTechnicalCode(year()), QStringLiteral("100000"));

    // A leading minus and a single decimal point are accepted; an empty text, a second point and a
    // trailing letter are not. Persian digits are refused too, although a Unicode digit test would
    // let them through.
    struct Case
    {
        const char* text;
        bool numeric;
    } cases[] = {{"123", true}, {"-5", true},   {"1.5", true}, {"1.2.3", false},
                 {"", false},   {"12a", false}, {"۱۲", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNumericCode(QString::fromUtf8(c.text)), c.numeric) << c.text;
}

TEST_P(GoodsEntry, TheChecksFireInTheirOrderWithTheirMessages)
{
    // This one goods item owns a value in each of the three code fields. The cases for check 18
    // deliberately put its value into a different field, for example its user code into the
    // barcode, to show that the fields are compared across each other.
    addGoods(QStringLiteral("01-001-00000099"), QStringLiteral("دیگر"), QStringLiteral("B-OTHER"),
             QStringLiteral("F-OTHER"), QStringLiteral("U-OTHER"));
    const QString owned = QStringLiteral("'01-001-00000099'\r") + ET::OwnedTail;
    // Each case changes a valid entry just enough to get past the earlier checks and fail at the
    // one named. Checks 15 and 16 appear several times because one number covers several price
    // rules with different messages.
    struct Case
    {
        int check;
        QString message;
        std::function<void(KalaEntry&)> change;
        // The settings are filled by position and start out switched off. The first two turn on
        // the question about the length of a scale code, here with length 5, and the third says
        // that the next year already exists.
        EntrySettings settings = {};
    } cases[] = {
        {1, ET::NoGroup, [](KalaEntry& e) { e.group.clear(); }},
        {2, ET::NoSection, [](KalaEntry& e) { e.section.clear(); }},
        {3, ET::CodeLength, [](KalaEntry& e) { e.codeMasked = QStringLiteral("01-001-0001"); }},
        {4, ET::NoCode,
         [](KalaEntry& e) {
             // The blanks keep the full fifteen characters of a code, so the length check passes
             // and the missing code is what gets reported. A shorter text would stop at check 3.
             e.codeMasked = QStringLiteral("  -   -        ");
             e.code.clear();
         }},
        {5, ET::NoName, [](KalaEntry& e) { e.name = QStringLiteral("   "); }},
        {6, ET::NameTooLong, [](KalaEntry& e) { e.name = QString(101, u'ک'); }},
        {7, ET::NoUnit, [](KalaEntry& e) { e.unit1 = 0; }},
        {8, ET::ModelsNeedMaker, [](KalaEntry& e) { e.modelFlag = true; }},
        {9, ET::ModelsNeedStock,
         [](KalaEntry& e) {
             // The maker is filled in to satisfy check 8; stock control is still off, which is
             // what check 9 reports.
             e.modelFlag = true;
             e.maker = QStringLiteral("62612345");
         }},
        {10, ET::NoWarehouses,
         [](KalaEntry& e) {
             // Both are emptied, and check 10 answers before check 11: with no warehouse to choose
             // from, asking the user to mark one would be no help.
             e.warehouseCount = 0;
             e.warehouses.clear();
         }},
        {11, ET::NoWarehouseMarked, [](KalaEntry& e) { e.warehouses.clear(); }},
        {12, ET::PackNeedsCount, [](KalaEntry& e) { e.unit2 = 2; }},
        {13, ET::CountNeedsPack, [](KalaEntry& e) { e.perPack = Quantity::fromWhole(6); }},
        {14, ET::NegativeCount, [](KalaEntry& e) { e.perPack = Quantity::fromWhole(-1); }},
        {15, ET::NegPurchase, [](KalaEntry& e) { e.priceKh = Currency::fromRials(-1); }},
        {15, ET::NegWholesale, [](KalaEntry& e) { e.priceFo = Currency::fromRials(-1); }},
        {15, ET::WholesaleBelow, [](KalaEntry& e) { e.priceFo = Currency::fromRials(999); }},
        {15, ET::NegRetail, [](KalaEntry& e) { e.priceRetail = Currency::fromRials(-1); }},
        {15, ET::RetailBelow, [](KalaEntry& e) { e.priceRetail = Currency::fromRials(999); }},
        {15, ET::NegConsumer, [](KalaEntry& e) { e.priceFo2 = Currency::fromRials(-1); }},
        {15, ET::ConsumerBelow, [](KalaEntry& e) { e.priceFo2 = Currency::fromRials(999); }},
        {15, ET::ConsumerBelowRetail, [](KalaEntry& e) { e.priceFo2 = Currency::fromRials(1299); }},
        {16, ET::NegThird, [](KalaEntry& e) { e.priceFo3 = Currency::fromRials(-1); }},
        {16, ET::ThirdBelow, [](KalaEntry& e) { e.priceFo3 = Currency::fromRials(1); }},
        {16, ET::NegFourth, [](KalaEntry& e) { e.priceFo4 = Currency::fromRials(-1); }},
        {16, ET::FourthBelow, [](KalaEntry& e) { e.priceFo4 = Currency::fromRials(1); }},
        {16, ET::NegFifth, [](KalaEntry& e) { e.priceFo5 = Currency::fromRials(-1); }},
        {16, ET::FifthBelow, [](KalaEntry& e) { e.priceFo5 = Currency::fromRials(1); }},
        {17, ET::SameUnits,
         [](KalaEntry& e) {
             // Unit 1 is also the main unit of the valid entry. The count of 6 is needed as well,
             // because a pack unit without a count would already stop at check 12.
             e.unit2 = 1;
             e.perPack = Quantity::fromWhole(6);
         }},
        {18, ET::BarcodeOwned + owned, [](KalaEntry& e) { e.barcode = QStringLiteral("U-OTHER"); }},
        {18, ET::UserCodeOwned + owned,
         [](KalaEntry& e) { e.userCode = QStringLiteral("F-OTHER"); }},
        {18, ET::FaniOwned + owned, [](KalaEntry& e) { e.techCode = QStringLiteral("B-OTHER"); }},
        {19, ET::TaxNoRates, [](KalaEntry& e) { e.hasTax = true; }},
        {20,
         QString(),
         [](KalaEntry& e) {
             // The technical code has three characters where the settings ask for five, so the
             // user is asked. The message stays empty after a No because the question itself has
             // already told the user what is wrong.
             e.pointFlag = true;
             e.techCode = QStringLiteral("123");
         },
         {true, 5, false}},
        {21, ET::NextYearExists, [](KalaEntry&) {}, {false, 0, true}},
        {22, ET::NoSupplier, [](KalaEntry& e) { e.external = true; }},
        {23, ET::NoShare,
         [](KalaEntry& e) {
             // With an agreement of kind "p" and no share, the missing share is reported by check
             // 23. The next case does give a share, so it gets past this point and is refused by
             // check 24 for its value of 100.
             e.agreement = true;
             e.agreementKind = QStringLiteral("p");
         }},
        {24, ET::BadShare,
         [](KalaEntry& e) {
             e.agreement = true;
             e.agreementKind = QStringLiteral("B");
             e.share = Currency::fromRials(100);
         }},
    };
    int asked = 0;
    // Stands in for the question box: it verifies the text, counts the calls and answers No. A
    // question at an unexpected place fails the test at once.
    const auto no = [&asked](const QString& q) {
        EXPECT_EQ(q, ET::ScaleCodeLength);
        ++asked;
        return false;
    };
    for (const Case& c : cases) {
        KalaEntry e = valid();
        c.change(e);
        const EntryCheck r = CheckKalaEntry(year(), e, c.settings, no);
        EXPECT_EQ(r.check, c.check) << c.check << " " << c.message.toStdString();
        EXPECT_EQ(r.message, c.message) << c.check;
    }
    // Of all the cases just the one for check 20 may ask. A higher count would mean that the user
    // is bothered by a question in an entry refused for another reason.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CheckKalaEntry(year(), valid(), {}, no).ok());

    // Check 9 sets stock control, the consumer price below the single sale is reset; Yes to
    // check 20 goes on; the fixed-amount agreement takes any share; the goods' own codes are
    // free.
    KalaEntry e = valid();
    // The answer carries more than the message: setCtrMojodi tells the caller to switch stock
    // control on, so the user need not find the setting.
    e.modelFlag = true;
    e.maker = QStringLiteral("62612345");
    EXPECT_TRUE(CheckKalaEntry(year(), e, {}, no).setCtrMojodi);
    e = valid();
    // 1299 lies above the purchase price of 1000 but below the retail price of 1300, so the rule
    // between consumer and retail price answers, and with it the flag to clear the consumer price.
    e.priceFo2 = Currency::fromRials(1299);
    EXPECT_TRUE(CheckKalaEntry(year(), e, {}, no).clearConsumer);
    e = valid();
    e.pointFlag = true;
    e.techCode = QStringLiteral("123");
    EXPECT_TRUE(
        CheckKalaEntry(year(), e, {true, 5, false}, [](const QString&) { return true; }).ok());
    e = valid();
    e.agreement = true;
    e.agreementKind = QStringLiteral("F");
    EXPECT_TRUE(CheckKalaEntry(year(), e, {}, no).ok());
    e = valid();
    // Taking the code of the other goods item makes its barcode and user code the entry's own. The
    // user code is placed in the technical code field, so the exemption holds across fields too.
    // codeMasked stays as it was, since ownership goes by code.
    e.code = QStringLiteral("01-001-00000099");
    e.barcode = QStringLiteral("B-OTHER");
    e.techCode = QStringLiteral("U-OTHER");
    EXPECT_TRUE(CheckKalaEntry(year(), e, {}, no).ok());

    // In order: with everything wrong the first check answers, and each mended one gives way
    // to the next.
    e = valid();
    e.group.clear();
    e.section.clear();
    e.name.clear();
    e.unit1 = 0;
    std::vector<int> order;
    // Five rounds are enough for four repairs and one passing call. The fixed bound also ends the
    // loop if a repair has no effect, and the recorded order then shows where it got stuck.
    for (int guard = 0; guard < 5; ++guard) {
        const EntryCheck r = CheckKalaEntry(year(), e, {}, no);
        order.push_back(r.check);
        if (r.check == 1)
            e.group = QStringLiteral("01");
        else if (r.check == 2)
            e.section = QStringLiteral("01001");
        else if (r.check == 5)
            e.name = QStringLiteral("n");
        else if (r.check == 7)
            e.unit1 = 1;
    }
    // The final 0 is the number of an entry that passed. Checks 3, 4 and 6 are missing because the
    // code and the name length were never wrong.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 5, 7, 0}));
}

TEST_P(GoodsEntry, NewKalaWritesTheEntryAndRefusesWhatAnotherHolds)
{
    KalaEntry e = valid();
    e.unit2 = 2;
    e.perPack = Quantity::fromWhole(8);
    // CheckKalaEntry would stop this price at check 16, but SaveNewKala is called directly here
    // and stores it as it is.
    e.priceFo3 = Currency::fromRials(-5); // passed as entered
    e.warehouses = {QStringLiteral("001"), QStringLiteral("002")};
    e.maker = QStringLiteral("62612345");
    e.hasTax = true;
    e.taxRate = Currency::fromRials(9);
    e.goodsType = 1;
    e.techCode = QStringLiteral("10001");
    SaveAnswer a = SaveNewKala(year(), e, kEntryForm);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(a.message, ET::Created);
    // The columns are read below by position, so a change in this list must be followed in all the
    // q.at() lines.
    db::Query q(year(), QStringLiteral(
                            "SELECT K_Name1, Barcode, U_Code2, K_NuInBox, R_Unit1_2, M_Code, K_GI, "
                            "K_PrKH, K_PrRe, P_Fo3, TaxRate, K_Type, K_ProviderKind, K_Desc, "
                            "K_CodeFani, VisibilityOnFactorSearch, Active FROM KalaId WHERE "
                            "K_Code = '01-001-00000001'"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.at(0).toString(), e.name);
    EXPECT_EQ(q.at(1).toString(), e.barcode);
    EXPECT_EQ(q.at(2).toInt(), 2);
    EXPECT_EQ(q.at(3).toQuantity(), Quantity::fromWhole(8));
    // The stored ratio is the inverse of the count per pack: 1 / 8 = 0.125.
    EXPECT_EQ(q.at(4).toQuantity().toString(), QStringLiteral("0.125"));
    EXPECT_EQ(q.at(5).toString(), QStringLiteral("62612345"));
    EXPECT_EQ(q.at(6).toString(), QStringLiteral("01001"));
    EXPECT_EQ(q.at(7).toCurrency(), Currency::fromRials(1000));
    EXPECT_EQ(q.at(8).toCurrency(), Currency::fromRials(1300));
    EXPECT_EQ(q.at(9).toCurrency(), Currency::fromRials(-5));
    EXPECT_EQ(q.at(10).toCurrency(), Currency::fromRials(9));
    EXPECT_EQ(q.at(11).toString(), QStringLiteral("PR"));
    EXPECT_EQ(q.at(12).toString(), QStringLiteral("I"));
    // An entry without a print name is stored as NULL, not as an empty text.
    EXPECT_TRUE(q.at(13).isNull());
    EXPECT_EQ(q.at(14).toString(), QStringLiteral("10001"));
    EXPECT_TRUE(q.at(15).toBool());
    EXPECT_TRUE(q.at(16).toBool());
    // One Inventory row is written for each marked warehouse, and the entry marks two.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code = "
                                    "'01-001-00000001'")),
              QStringLiteral("2"));
    // The proposal moves past it.
    EXPECT_EQ(ProposeKalaCode(year(), QStringLiteral("01"), QStringLiteral("01001"))->code,
              QStringLiteral("01-001-00000002"));

    // Each case starts from the entry already saved and frees one more field, so the next
    // duplicate comes to light. The first case changes nothing and thus repeats code, name,
    // barcode and technical code together; its answer of -3 shows that the code is tested first.
    // The order of the tests differs from the order of the numbers: -3, -2, -4, -5, -6.
    struct Case
    {
        int code;
        QString message;
        EntryField focus;
        std::function<void(KalaEntry&)> change;
    } cases[] = {
        {-3, ET::DupCode, EntryField::Code, [](KalaEntry&) {}},
        {-2, ET::DupName, EntryField::Name,
         [](KalaEntry& x) { x.code = QStringLiteral("01-001-00000002"); }},
        {-4, ET::DupBarcode, EntryField::Barcode,
         [](KalaEntry& x) {
             x.code = QStringLiteral("01-001-00000002");
             x.name = QStringLiteral("دیگر");
         }},
        {-5, ET::DupUserCode, EntryField::UserCode,
         [](KalaEntry& x) {
             x.code = QStringLiteral("01-001-00000002");
             x.name = QStringLiteral("دیگر");
             x.barcode.clear();
             x.userCode = QStringLiteral("UC");
         }},
        {-6, ET::DupFani, EntryField::TechCode,
         [](KalaEntry& x) {
             x.code = QStringLiteral("01-001-00000002");
             x.name = QStringLiteral("دیگر");
             x.barcode.clear();
         }},
        {-1, ET::CreateFailed, EntryField::None,
         [](KalaEntry& x) {
             x.code = QStringLiteral("01-001-00000002");
             x.name = QStringLiteral("دیگر");
             x.barcode.clear();
             x.techCode.clear();
             // No warehouse 777 is seeded, so the save fails after the duplicate tests have been
             // passed. The counts after the loop show that no goods row is left behind by that
             // failure.
             x.warehouses = {QStringLiteral("777")};
         }},
    };
    // The update needs no WHERE because a single goods item exists at this point. It gives that
    // item the user code that the -5 case then repeats.
    db::Query(year(), QStringLiteral("UPDATE KalaId SET K_CodeUser = 'UC'")).exec();
    for (const Case& c : cases) {
        KalaEntry x = e;
        c.change(x);
        a = SaveNewKala(year(), x, kEntryForm);
        EXPECT_FALSE(a.done) << c.code;
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.message, c.message) << c.code;
        EXPECT_EQ(a.focus, c.focus) << c.code;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory")), QStringLiteral("2"));

    // Edit_Kala: its own barcode is no duplicate; another's is.
    e.name = QStringLiteral("شیر پرچرب");
    // The entry keeps its own barcode, technical code and user code, and the edit goes through:
    // the duplicate search leaves out the goods item being edited.
    e.userCode = QStringLiteral("UC");
    a = SaveEditedKala(year(), e, kEntryForm);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(scalar(QStringLiteral("SELECT K_Name1 FROM KalaId")), e.name);
    addGoods(QStringLiteral("Z"), QStringLiteral("z"), QStringLiteral("ZB"));
    e.barcode = QStringLiteral("ZB");
    a = SaveEditedKala(year(), e, kEntryForm);
    // The answer numbers are not shared between the procedures. -3 stands for a duplicate barcode
    // in Edit_Kala but for a duplicate code in New_Kala, so each needs its own table of messages.
    EXPECT_EQ(a.code, -3);
    EXPECT_EQ(a.message, ET::EditDupBarcode);
}

TEST_P(GoodsEntry, AKeyViolationIsNamedAlikeOnBothEngines)
{
    addGoods(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("BC1"), QStringLiteral("F1"),
             QStringLiteral("U1"));
    // Each case repeats one value of the stored row and changes the other four, so one unique key
    // alone can be broken and the message cannot come from another.
    struct Case
    {
        QString code, name, barcode, fani, user;
        QString message;
    } cases[] = {
        {"A", "b", "BC2", "F2", "U2", ET::KeyCode},
        {"B", "a", "BC2", "F2", "U2", ET::KeyName},
        {"B", "b", "BC1", "F2", "U2", ET::KeyBarcode},
        {"B", "b", "BC2", "F2", "U1", ET::DupUserCode},
        {"B", "b", "BC2", "F1", "U2", ET::DupFani},
    };
    for (const Case& c : cases) {
        try {
            addGoods(c.code, c.name, c.barcode, c.fani, c.user);
            ADD_FAILURE() << c.message.toStdString();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::UniqueViolation);
            EXPECT_EQ(KalaKeyMessage(e), c.message) << e.constraint().toStdString();
        }
    }
    try {
        // The unit name is already seeded under code 1, so this too is a unique violation, but of
        // another table. The empty message lets a caller tell it apart from a goods key.
        year().execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (9, 'عدد')"));
        ADD_FAILURE();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(KalaKeyMessage(e).isEmpty());
    }
}

TEST_P(GoodsEntry, MakersFromTheGoodsWindow)
{
    // The box is the input that gets the focus: 0 for the name, 2 for the code, and -1 when
    // nothing is wrong. A code of one blank counts as missing, not as too short. Seven and nine
    // digits are refused, while 06260001 passes because the code is text and its leading zero
    // counts.
    struct Case
    {
        const char* name;
        const char* code;
        QString message;
        int box;
    } checks[] = {
        {"", "62600001", ET::NoMakerName, 0},
        {"x", "", ET::NoMakerCode, 2},
        {"x", " ", ET::NoMakerCode, 2},
        {"x", "6260001", ET::MakerCodeLength, 2},
        {"x", "062600001", ET::MakerCodeLength, 2},
        {"x", "06260001", {}, -1},
    };
    for (const Case& c : checks) {
        const MakerCheck r = CheckMakerDialog(QString::fromUtf8(c.name), QString::fromUtf8(c.code));
        EXPECT_EQ(r.message, c.message) << c.code;
        EXPECT_EQ(r.box, c.box) << c.code;
    }

    app::TAccess rights;
    // The right to create must be given explicitly; the last call of this test passes empty rights
    // and is refused although its data is in order.
    rights.F_Sazandeh = {app::TI_Create};
    goods::master::GoodsPicture pic;
    pic.bytes = QByteArray("GIF89a") + QByteArray(20, 'x');
    pic.type = QStringLiteral("gif");
    auto made = CreateMaker(year(), rights, QStringLiteral("پاک"), QString(),
                            QStringLiteral("06260001"), pic, kEntryForm);
    EXPECT_TRUE(made.done());
    EXPECT_EQ(made.messages, QStringList{ET::MakerCreated});
    db::Query q(year(), QStringLiteral("SELECT sz_Pic, sz_PicType, SZ_B_Name FROM Sazandeh WHERE "
                                       "M_Code = '06260001'"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.at(0).toBytes(), pic.bytes);
    EXPECT_EQ(q.at(1).toString(), QStringLiteral("gif"));
    // The name left empty in the call is stored as NULL.
    EXPECT_TRUE(q.at(2).isNull());
    // The name is new and the code repeated, which gives -2; the call after it turns this round
    // and gives -1. Varying one value at a time shows which of the two answers belongs to which
    // key.
    made = CreateMaker(year(), rights, QStringLiteral("دیگر"), QString(),
                       QStringLiteral("06260001"), {}, kEntryForm);
    EXPECT_EQ(made.code, -2);
    EXPECT_EQ(made.messages, QStringList{ET::DupMakerCode});
    made = CreateMaker(year(), rights, QStringLiteral("پاک"), QString(), QStringLiteral("06260002"),
                       {}, kEntryForm);
    EXPECT_EQ(made.code, -1);
    EXPECT_EQ(made.messages, QStringList{ET::DupMakerName});
    // The unique indexes carry the same names the window reads.
    for (const auto& [code, name, message] :
         {std::tuple{"06260001", "سوم", ET::DupMakerCode}, {"06260003", "پاک", ET::DupMakerName}}) {
        try {
            db::Query(year(), QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES (:C, "
                                             ":N)"))
                .bind(QStringLiteral("C"), QString::fromUtf8(code))
                .bind(QStringLiteral("N"), QString::fromUtf8(name))
                .exec();
            ADD_FAILURE();
        } catch (const db::DbError& e) {
            // These inserts go past CreateMaker, so the unique index itself has to refuse them.
            // isDuplicate is asked by index name, which must therefore be the same on both
            // engines.
            EXPECT_TRUE(e.isDuplicate(message == ET::DupMakerCode ? QStringLiteral("IX_MCode")
                                                                  : QStringLiteral("IX_Sazandeh")))
                << e.constraint().toStdString();
        }
    }
    EXPECT_EQ(
        CreateMaker(year(), {}, QStringLiteral("n"), {}, QStringLiteral("12345678"), {}, kEntryForm)
            .kind,
        goods::master::MasterResult::Kind::NoRight);
}

TEST_P(GoodsEntry, UnitsFromTheGoodsWindowNeedARightOnlyInTheirEditions)
{
    const app::TAccess none;
    // The name comes with a blank on either side and is found below without them, so it is trimmed
    // before it is stored. That is also why the second call, with the bare name, is a duplicate.
    auto r =
        CreateUnitFromGoods(year(), none, Edition::Standard, QStringLiteral(" لیتر "), kEntryForm);
    EXPECT_TRUE(r.done());
    EXPECT_EQ(r.messages, QStringList{ET::UnitCreated});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE Name = 'لیتر'")),
              QStringLiteral("1"));
    EXPECT_FALSE(r.newCode.isEmpty());
    r = CreateUnitFromGoods(year(), none, Edition::Standard, QStringLiteral("لیتر"), kEntryForm);
    EXPECT_FALSE(r.done());
    EXPECT_EQ(r.messages, QStringList{ET::DupUnitName});
    // The same empty rights that were enough for the Standard edition are refused here, so the
    // edition decides whether the right is looked at.
    EXPECT_EQ(
        CreateUnitFromGoods(year(), none, Edition::Lumaris, QStringLiteral("متر"), kEntryForm).kind,
        goods::master::MasterResult::Kind::NoRight);
    app::TAccess all;
    all.F_Unit = {app::TI_Create};
    EXPECT_TRUE(
        CreateUnitFromGoods(year(), all, Edition::Lumaris, QStringLiteral("متر"), kEntryForm)
            .done());
    // This edition refuses even with the create right that satisfied the previous one, so F_Unit
    // alone does not open unit creation here.
    EXPECT_EQ(
        CreateUnitFromGoods(year(), all, Edition::Sundal, QStringLiteral("گرم"), kEntryForm).kind,
        goods::master::MasterResult::Kind::NoRight);
}

TEST(GoodsEntryRules, NameSuggestionsAndPrintNamesCycle)
{
    // NextNameSuggestion moves this state on at each call. There are six forms, and the seventh
    // step expects the first again.
    int state = 0;
    const QString g = QStringLiteral("لبنیات"), s = QStringLiteral("شیر");
    struct Step
    {
        // The caret marks where the user goes on typing. In the first form it is one past the
        // group name, 6 + 1 = 7, between the two blanks; in the third it is at the end, 3 + 6 + 2
        // = 11; in the forms with a leading blank it is at 0.
        QString name;
        int caret;
    } steps[] = {
        {g + "  " + s, int(g.size() + 1)},
        {s + "  " + g, int(s.size() + 1)},
        {s + " " + g + " ", int(s.size() + g.size() + 2)},
        {" " + g + " " + s, 0},
        {" " + s + " " + g, 0},
        {g + " " + s + " ", int(s.size() + g.size() + 2)},
        {g + "  " + s, int(g.size() + 1)},
    };
    for (const Step& st : steps) {
        const NameSuggestion n = NextNameSuggestion(state, g, s);
        EXPECT_EQ(n.name, st.name);
        EXPECT_EQ(n.caret, st.caret);
    }

    // The blanks around the name must not reach the print name; otherwise double blanks would
    // appear where the parts are joined.
    const QString name = QStringLiteral(" کم چرب ");
    int p = 0;
    // A print name typed by hand is kept by the first press.
    EXPECT_EQ(ComposePrintName(p, QStringLiteral("دستی"), name, g, s), QStringLiteral("دستی"));
    // The counter stays at 0 when a typed name is kept, so clearing the field starts the cycle
    // with its first form. Once the cycle runs, the text passed in is replaced.
    EXPECT_EQ(p, 0);
    QString print = ComposePrintName(p, QString(), name, g, s);
    EXPECT_EQ(print, g + " کم چرب " + s);
    print = ComposePrintName(p, print, name, g, s);
    EXPECT_EQ(print, g + " " + s + " کم چرب");
    print = ComposePrintName(p, print, name, g, s);
    EXPECT_EQ(print, "کم چرب " + g + " " + s);
    print = ComposePrintName(p, print, name, g, s);
    EXPECT_EQ(print, g + " کم چرب " + s);
    // Three forms make up the cycle: the name in the middle, at the end, then in front. The fourth
    // press gives the first form again, and the counter is back at 1, not 0, since 0 would protect
    // the current text as typed by hand.
    EXPECT_EQ(p, 1);

    // 320 is both the default for zero or negative settings and the upper bound; a smaller
    // positive setting such as 200 is kept.
    EXPECT_EQ(WebPictureLimit(0), 320);
    EXPECT_EQ(WebPictureLimit(-3), 320);
    EXPECT_EQ(WebPictureLimit(400), 320);
    EXPECT_EQ(WebPictureLimit(200), 200);
}

TEST(GoodsEntryRules, OnlyMeWithoutAKnownUserGrantsNobody)
{
    int asked = 0;
    const auto yes = [&asked] {
        ++asked;
        return true;
    };
    const auto no = [&asked] {
        ++asked;
        return false;
    };
    // "A" and "ALL" both mean everyone, and no user needs to be known for that.
    EXPECT_EQ(GrantFor(QStringLiteral("A"), QString(), no), KalaGrant::Everyone);
    EXPECT_EQ(GrantFor(QStringLiteral("ALL"), QStringLiteral("7"), no), KalaGrant::Everyone);
    EXPECT_EQ(GrantFor(QStringLiteral("N"), QStringLiteral("7"), yes), KalaGrant::CurrentUser);
    EXPECT_EQ(GrantFor(QStringLiteral("N"), QString(), yes), KalaGrant::Nobody);
    // Even a user who would answer Yes is not asked when it is unknown who is signed in, because a
    // No could not be carried out. The count of 0 below confirms that the calls so far asked
    // nothing.
    EXPECT_EQ(GrantFor(QStringLiteral("Q"), QString(), yes), KalaGrant::Nobody);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(GrantFor(QStringLiteral("Q"), QStringLiteral("7"), yes), KalaGrant::Everyone);
    // The letter is taken in either case, and No narrows the grant to the current user instead of
    // withholding it.
    EXPECT_EQ(GrantFor(QStringLiteral("q"), QStringLiteral("7"), no), KalaGrant::CurrentUser);
    EXPECT_EQ(asked, 2);
    // An empty setting falls on the narrow side: nobody is granted the goods item, even though the
    // user is known.
    EXPECT_EQ(GrantFor(QString(), QStringLiteral("7"), yes), KalaGrant::Nobody);
}

TEST(GoodsEntryRules, APictureAtTheLimitIsTakenAndOneByteMoreRefused)
{
    QTemporaryDir dir;
    // Both files start with these bytes and are filled up with zeros, so their size is the one
    // thing that separates the accepted case from the refused one.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    // The limit is 50 * 1024 = 51200 bytes and belongs to the accepted range.
    for (const auto& [size, expected] :
         {std::pair{qint64(51200), goods::master::PictureFile::Ok},
          std::pair{qint64(51201), goods::master::PictureFile::TooLarge}}) {
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png + QByteArray(int(size) - png.size(), '\0'));
        // Closing writes out what is still buffered. Without it the reader could see a shorter
        // file, and the case one byte over the limit would prove nothing.
        f.close();
        goods::master::GoodsPicture pic;
        EXPECT_EQ(goods::master::ReadPictureFile(path, pic), expected) << size;
        if (expected == goods::master::PictureFile::Ok) {
            EXPECT_EQ(pic.bytes.size(), size);
            EXPECT_EQ(pic.type, QStringLiteral("png"));
        } else {
            // A refused file must leave the picture empty, so a caller that carries on cannot
            // store part of it.
            EXPECT_TRUE(pic.isNull());
        }
    }
}

TEST(GoodsEntryRules, TheTaxPickMatchesEveryTypedWordAsABoundValue)
{
    QTemporaryDir dir;
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = dir.path();
    s.database = QStringLiteral("local");
    {
        // An empty file counts as a new SQLite database. The inner block closes it before the
        // connection opens the same path.
        QFile empty(dir.filePath(QStringLiteral("local.db")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    auto local = std::make_unique<db::Connection>(s);
    local->open();
    // Desc is a keyword of SQL, so the column name has to stay in quotes.
    local->execute(QStringLiteral("CREATE TABLE TblExcelTax (id VARCHAR(20), \"Desc\" "
                                  "VARCHAR(250), Tax NUMERIC, Taxable INTEGER)"));
    local->execute(QStringLiteral(
        "INSERT INTO TblExcelTax VALUES ('2710000', 'Milk pasteurised low-fat', 9, 1), "
        "('2710001', 'Milk chocolate', 10, 1), ('2710002', 'Bread 100%', 0, 0), "
        "('2710003', 'it''s x', 0, 0)"));
    // Plus, minus and blanks separate the words, and a row must contain all of them in any order
    // and any case: " low - milk " finds the low-fat milk. The percent sign is matched as itself,
    // so "%" finds the bread alone and not the whole table. An apostrophe is ordinary text as
    // well, and an empty filter lists everything.
    struct Case
    {
        const char* filter;
        QStringList ids;
    } cases[] = {
        {"", {"2710000", "2710001", "2710002", "2710003"}},
        {"milk", {"2710000", "2710001"}},
        {"MILK+fat", {"2710000"}},
        {" low - milk ", {"2710000"}},
        {"100%", {"2710002"}},
        {"%", {"2710002"}},
        {"it's", {"2710003"}},
        {"' OR 1=1 --", {}},
        {"x_y", {}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const TaxGoodsRow& r : ReadTaxGoods(*local, QString::fromUtf8(c.filter)))
            ids << r.id;
        EXPECT_EQ(ids, c.ids) << c.filter;
    }
    KalaEntry e;
    e.taxRate = Currency::fromRials(9);
    e.dutyRate = Currency::fromRials(1);
    ApplyTaxPick(ReadTaxGoods(*local, QStringLiteral("chocolate")).front(), e);
    EXPECT_EQ(e.taxCode, QStringLiteral("2710001"));
    EXPECT_TRUE(e.hasTax);
    EXPECT_EQ(e.taxRate, Currency::fromRials(9)); // 10 = 9 + 1: the rates stay
    // The picked tax is 9 while the entry's two rates add up to 10, so they no longer fit. The
    // whole 9 goes into the tax rate and the duty is set to zero; a duty left at 1 would make the
    // total wrong.
    ApplyTaxPick(ReadTaxGoods(*local, QStringLiteral("low")).front(), e);
    EXPECT_EQ(e.taxRate, Currency::fromRials(9));
    EXPECT_EQ(e.dutyRate, Currency());
    EXPECT_EQ(e.taxName, QStringLiteral("Milk pasteurised low-fat"));
}

// GoogleTest expands parameterised tests at start-up, so the TEST_P bodies below this line belong
// to the same suite and run too.
TAVRIK_INSTANTIATE_DB_TEST(GoodsEntry);

TEST_P(GoodsEntry, AnAgreementRowIsWrittenWithItsGoodsItemOrNeitherIs)
{
    // Supplier 7 is the one known supplier. The case with supplier 99 needs it missing, so that
    // the agreement row fails after the goods item has been prepared.
    year().execute(QStringLiteral("INSERT INTO BoExhibitors (ExhCode, ExhName) VALUES (7, 'پخش')"));
    struct Case
    {
        // A row is expected when the goods item is external and has an agreement; without either
        // one the goods item is saved alone. The kind "p" is stored as P with its share of 12,
        // while an empty kind becomes F and its share of 40 is stored as 0.
        bool external;
        const char* supplier;
        qint64 agreement;
        const char* valueKind;
        int share;
        bool done;
        const char* row; // kind|share of BoKala, empty for none
    } cases[] = {
        {true, "7", 5, "p", 12, true, "P|12"}, {true, "7", 5, "", 40, true, "F|0"},
        {true, "7", 0, "P", 12, true, ""},     {false, "7", 5, "P", 12, true, ""},
        {true, "99", 5, "P", 12, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        KalaEntry e = valid();
        // The serial is seven zeros and one digit, so the pattern holds for up to nine cases; a
        // tenth would make the code too long. The barcode is cleared below because the valid entry
        // has the same one each time and the second case would be refused as a duplicate.
        e.code = e.codeMasked = QStringLiteral("01-001-0000000%1").arg(n + 1);
        e.name = QStringLiteral("کالای امانی %1").arg(n);
        e.barcode.clear();
        e.external = c.external;
        e.supplier = QString::fromLatin1(c.supplier);
        e.agreementId = c.agreement;
        e.valueKind = QString::fromLatin1(c.valueKind);
        e.share = Currency::fromRials(c.share);
        const goods::list::CreateAnswer a =
            goods::list::CreateKala(year(), e, KalaGrant::Nobody, QString(), kEntryForm);
        EXPECT_EQ(a.save.done, c.done);
        // The failed agreement must take the goods item with it, so the count is 0 there. A goods
        // item left without its agreement would look like ordinary stock.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code = '%1'").arg(e.code)),
            c.done ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT K_ShareKind || '|' || CAST(K_Share AS INTEGER) "
                                        "FROM BoKala WHERE K_Code = '%1'")
                             .arg(e.code)),
                  QString::fromLatin1(c.row));
        if (!c.done) {
            EXPECT_EQ(a.agreementMessage, ET::AgreementFailed);
        }
        ++n;
    }
}

// New_Kala called as any caller may call it, past the window's checks: each value is stored
// whole or the goods item is refused with the field's name, and nothing of it is written.
TEST_P(GoodsEntry, NewKalaStoresEachFieldWholeOrRefusesIt)
{
    // Fills in the fields a goods item needs and then sets the one under test, which replaces the
    // default if it is the same field. It returns the procedure's answer together with the refusal
    // text; a null name leaves the defaults as they are.
    const auto call = [this](const char* param, const db::Value& v) {
        db::StoredProc sp(year(), QStringLiteral("New_Kala;1"));
        sp.param(QStringLiteral("K_GI")) = QStringLiteral("01001");
        sp.param(QStringLiteral("K_Code")) = QStringLiteral("01-001-00000009");
        sp.param(QStringLiteral("K_Name1")) = QStringLiteral("ماست");
        sp.param(QStringLiteral("U_Code1")) = 1;
        sp.param(QStringLiteral("AnbarList")) = QStringLiteral("001");
        if (param)
            sp.param(QLatin1String(param)) = v;
        sp.execProc();
        return std::pair(sp.returnValue(),
                         sp.param(QLatin1String(db::FieldRefusalParam)).asString());
    };
    const QString nul = QString(QChar(0)) + u'a';
    // 0xD800 is the first half of a surrogate pair and no second half follows, so the text is not
    // valid UTF-16. The whole pair among the cases is stored, which shows that surrogates as such
    // are not refused.
    const QString lone = QString(QChar(0xD800)) + u'a';
    // U+202E reverses the direction in which the text after it is shown, so a name could read
    // differently from what is stored.
    const QString rlo = QStringLiteral("a\u202Eb");
    // Limits are tried on both sides: 250 and 251 characters for the name, 30 and 31 for the
    // barcode, 500 and 501 for the note, 100 and 100.1 for the tax rate. A line break is accepted
    // in the note, while a tab in K_Name2 is refused. In the warehouse list one bad code refuses
    // the goods item although the other code is good.
    struct Case
    {
        const char* param;
        db::Value value;
        const char* caption; // the field the refusal names; nullptr: stored whole
    } cases[] = {
        {"K_Name1", QString(250, u'م'), nullptr},
        {"K_Name1", QString(251, u'م'), "نام کالا"},
        {"K_Name1", QString(10000, u'م'), "نام کالا"},
        {"K_Name1", QStringLiteral("نیم\u200Cفاصله"), nullptr}, // the non-joiner is Persian text
        {"K_Name1", QStringLiteral("شیر \U0001F95B"), nullptr}, // a whole surrogate pair
        {"K_Name1", nul, "نام کالا"},
        {"K_Name1", QStringLiteral("a\u0085b"), "نام کالا"},
        {"K_Name1", lone, "نام کالا"},
        {"K_Name1", rlo, "نام کالا"},
        {"K_Name1", QStringLiteral("a\u2067b"), "نام کالا"},
        {"K_Code", QStringLiteral("01-001-000000091"), "کد کالا"},
        {"Barcode", QString(30, u'1'), nullptr},
        {"Barcode", QString(31, u'1'), "بارکد کالا"},
        {"Barcode", QStringLiteral("12\u001B[0m"), "بارکد کالا"},
        {"K_CodeUser", QString(31, u'1'), "کد کاربر"},
        {"K_CodeFani", QString(31, u'1'), "کد فني"},
        {"K_Note", QString(500, u'x'), nullptr},
        {"K_Note", QStringLiteral("سطر اول\nسطر دوم"), nullptr},
        {"K_Note", QString(501, u'x'), "توضیحات"},
        {"K_Note", QString(10000, u'x'), "توضیحات"},
        {"K_Desc", QString(1001, u'x'), "نام چاپي"},
        {"K_Name2", QStringLiteral("a\tb"), "نام لاتين"},
        {"K_Weight", Quantity::fromWhole(0), nullptr},
        {"K_Weight", Quantity::fromWhole(-5), "وزن کالا"},
        {"TaxRate", Currency::fromRials(100), nullptr},
        {"TaxRate", Currency::parse(u"100.1").value(), "درصد ماليات"},
        {"TaxRate", Currency::fromRials(1000000000), "درصد ماليات"},
        {"DutyRate", Currency::fromRials(-1), "درصد عوارض"},
        {"K_PriceOmdeh", Currency::fromRials(-1), "قيمت فروش تكي"},
        {"K_PriceKh", Currency::fromRials(-1), "قيمت خريد کالا"},
        {"P_Fo3", Currency::fromRials(-5), nullptr}, // stored as entered
        {"Karmozd_Per", Currency::fromRials(101), "درصد پورسانت پرسنل"},
        {"K_NuInBox", Quantity::fromWhole(-1), "تعداد كالاي موجود در هر بسته بندي"},
        {"U_Code1", 99, "واحد اصلي کالا"},
        {"U_Code2", 1, "نوع بسته بندي"}, // a main unit's code is no pack unit
        {"M_Code", QStringLiteral("62612345"), nullptr},
        {"M_Code", QStringLiteral("99999999"), "سازنده"},
        {"K_GI", QStringLiteral("01099"), "بخش کالا"},
        {"K_SalePeriod", -1, "مدت فروش به همکار"},
        {"AnbarList", QStringLiteral("001,0000001"), "انبار"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " +
                     c.value.variant().toString().left(20).toStdString());
        const auto [rv, message] = call(c.param, c.value);
        if (!c.caption) {
            EXPECT_EQ(rv, 1);
            db::Query q(year(), QStringLiteral("SELECT &C FROM KalaId WHERE K_Code = "
                                               "'01-001-00000009'"));
            // The retail price is passed as K_PriceOmdeh but stored in K_PrRe; the other
            // parameters stored here have the names of their columns. The string_view makes the
            // comparison go by characters, where == on two char pointers would compare addresses.
            const char* column = std::string_view(c.param) == "K_PriceOmdeh" ? "K_PrRe" : c.param;
            // A column name cannot be bound like a value, so it goes in through a macro as an
            // identifier.
            q.macro(QStringLiteral("C"), db::SqlFragment::identifier(QLatin1String(column)));
            ASSERT_TRUE(q.first());
            // Texts are compared in full, because a cut or altered text would still give a row.
            // For the other types the test is content with the answer 1 and the row itself.
            if (c.value.type() == db::Value::Type::Text) {
                EXPECT_EQ(q.at(0).toString(), c.value.variant().toString());
            }
            // Both tables are emptied because each case uses the same goods code, and the refusal
            // branch expects counts of zero.
            year().execute(QStringLiteral("DELETE FROM Inventory"));
            year().execute(QStringLiteral("DELETE FROM KalaId"));
            continue;
        }
        EXPECT_EQ(rv, db::FieldRefusedAnswer);
        // The caption is looked for inside the message, since the text around it depends on the
        // kind of refusal.
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.caption))) << message.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KalaId")), QStringLiteral("0"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Inventory")), QStringLiteral("0"));
    }

    // Edit_Kala the same: the stored goods item stays as it was.
    ASSERT_EQ(call(nullptr, {}).first, 1);
    db::StoredProc ed(year(), QStringLiteral("Edit_Kala;1"));
    ed.param(QStringLiteral("K_Code")) = QStringLiteral("01-001-00000009");
    // One character over the limit of 250. The stored name must remain whole, neither replaced nor
    // cut to fit.
    ed.param(QStringLiteral("K_Name1")) = QString(251, u'م');
    ed.param(QStringLiteral("U_Code1")) = 1;
    ed.execProc();
    EXPECT_EQ(ed.returnValue(), db::FieldRefusedAnswer);
    EXPECT_EQ(scalar(QStringLiteral("SELECT K_Name1 FROM KalaId")), QStringLiteral("ماست"));

    // The client refuses before the call, with the focus on the field.
    KalaEntry e = valid();
    // One character over the limit of the note. The procedure names the field in its text, while
    // this path also gives the window the input to move to.
    e.note = QString(501, u'x');
    SaveAnswer a = SaveNewKala(year(), e, kEntryForm);
    EXPECT_FALSE(a.done);
    EXPECT_EQ(a.focus, EntryField::Note);
    e = valid();
    e.weight = Quantity::fromWhole(-5);
    a = SaveNewKala(year(), e, kEntryForm);
    EXPECT_FALSE(a.done);
    EXPECT_EQ(a.message, db::FieldTexts::Negative(QStringLiteral("وزن کالا")));
    EXPECT_EQ(a.focus, EntryField::Weight);
}
