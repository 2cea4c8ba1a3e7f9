// Issued goods invoices: the kind table, the editor's and the line dialog's rules, the working
// copy's procedures and lines, baskets and dispatch notes, and the stock they leave, on both
// engines.
#include "documents/Invoice.h"
#include "platform/db/StoredProc.h"
#include "tests/documents/WarehouseFixture.h"

#include <gtest/gtest.h>

namespace tavrik::test {
namespace {

using namespace documents;
using db::Query;

// Dereferences the parse result without a check, so the text must be a valid amount. The fixture's
// q() does the same for quantities.
Currency m(const char* t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

// Each row is checked in both directions: from the kind to its codes, and from every code and the
// name back to the kind. The two integer codings use the same digits in a different order: 1 is
// TEB_FO as canEdKind but TEB_KH as billState, so passing one where the other is expected gives a
// wrong kind and no error.
TEST(InvoiceKinds, TheFourCodingsMapOneToOne)
{
    struct Row
    {
        Type_EBill kind;
        const char* name;
        int canEd, state;
        SF_kind sf;
        const char* header;
    };
    const Row rows[] = {
        {Type_EBill::TEB_FO, "TEB_FO", 1, 0, SF_kind::SF_FO, "H_FO"},
        {Type_EBill::TEB_KH, "TEB_KH", 0, 1, SF_kind::SF_KH, "H_KH"},
        {Type_EBill::TEB_BFO, "TEB_BFO", 3, 2, SF_kind::SF_BFO, "H_BFO"},
        {Type_EBill::TEB_BKH, "TEB_BKH", 2, 3, SF_kind::SF_BKH, "H_BKH"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const BillKindInfo& i = BillKind(r.kind);
        EXPECT_EQ(i.canEdKind, r.canEd);
        EXPECT_EQ(i.billState, r.state);
        EXPECT_EQ(i.sfKind, r.sf);
        EXPECT_STREQ(i.header, r.header);
        EXPECT_EQ(BillKindOfName(QString::fromLatin1(r.name)), r.kind);
        EXPECT_EQ(BillKindOfCanEd(r.canEd), r.kind);
        EXPECT_EQ(BillKindOfState(r.state), r.kind);
        EXPECT_EQ(BillKindOfSF(r.sf), r.kind);
    }
    // Values outside the table give an empty result, not a default kind: 4 is one past the highest
    // code, and SF_PishFactor_Fo is a real SF_kind that has no bill kind.
    EXPECT_FALSE(BillKindOfCanEd(4));
    EXPECT_FALSE(BillKindOfSF(SF_kind::SF_PishFactor_Fo));
    EXPECT_FALSE(BillKindOfName(QStringLiteral("TEB_X")));
}

TEST(InvoiceRules, NumbersTotalsAndPercents)
{
    struct N
    {
        Type_EBill k;
        int n;
        bool ok;
    };
    // Of the four kinds only TEB_KH takes -1. The -2 and 0 cases show that this is one special
    // value and not a general permission for numbers below 1.
    for (const N c : {N{Type_EBill::TEB_FO, 1, true}, N{Type_EBill::TEB_FO, 0, false},
                      N{Type_EBill::TEB_FO, -1, false}, N{Type_EBill::TEB_KH, -1, true},
                      N{Type_EBill::TEB_KH, -2, false}, N{Type_EBill::TEB_KH, 0, false},
                      N{Type_EBill::TEB_BFO, -1, false}, N{Type_EBill::TEB_BKH, -1, false}})
        EXPECT_EQ(BillNumberAccepted(c.k, c.n), c.ok) << int(c.k) << " " << c.n;

    // Gross 10000, line discounts 500.4, invoice discount 950, deductions 100, additions 50,
    // tax 90: discounts 1451 (line discounts rounded up), payable 10000-1451-100+50+90.
    const BillTotals t =
        IssuedBillTotals(m("10000"), m("500.4"), m("950"), m("100"), m("50"), m("90"));
    // Rounding the line discounts to the nearest rial would give 1450 here and 8590 as the
    // payable, so these two figures pin the rounding direction.
    EXPECT_EQ(t.discounts, m("1451"));
    EXPECT_EQ(t.payable, m("8589"));
    EXPECT_EQ(t.discountPercent, m("10")); // 950 x 100 / 9499.6 = 10.0004 to two places
    // With gross and line discounts both 500 the base of the percentage is 0; the answer is 0
    // percent and no division takes place.
    EXPECT_EQ(InvoiceDiscountPercent(m("10"), m("500"), m("500")), Currency());

    struct P
    {
        const char *price, *qty, *disc, *pct;
    };
    // The percentage is the discount over price x quantity: 300 of 1000 x 3 is 10. A line value of
    // 0 gives 0 instead of dividing. 1 of 800 is 0.125 percent and is expected as 0.12, so an
    // exact half in the third place does not go up here.
    for (const P c :
         {P{"1000", "3", "300", "10"}, P{"0", "3", "300", "0"}, P{"300", "1", "100", "33.33"},
          P{"1000", "0", "5", "0"}, P{"800", "1", "1", "0.12"}})
        EXPECT_EQ(LineDiscountPercent(m(c.price), q(c.qty), m(c.disc)), m(c.pct)) << c.price;
}

TEST(InvoiceRules, PackingQuantitiesAndRepeatPolicies)
{
    struct Pk
    {
        Packing p;
        const char *entered, *box, *q1, *q2, *calc;
    };
    // With SP_Pack the entered figure counts boxes: 3 boxes of 12 are 36 pieces in qty1 and 3 in
    // qty2. With SP_Kala it counts pieces: 25 at 10 a box is 2.5 boxes, and 1 at 3 a box is 0.333,
    // to three places. A box size of 0 leaves qty2 at 0, and for SP_Pack makes the whole entry 0,
    // since no piece count can be derived.
    for (const Pk c : {Pk{Packing::SP_Pack, "3", "12", "36", "3", "36"},
                       Pk{Packing::SP_Kala, "25", "10", "25", "2.5", "25"},
                       Pk{Packing::SP_Kala, "25", "0", "25", "0", "25"},
                       Pk{Packing::SP_Pack, "3", "0", "0", "0", "0"},
                       Pk{Packing::SP_Kala, "1", "3", "1", "0.333", "1"}}) {
        const auto r = PackedQuantities(c.p, q(c.entered), q(c.box));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->qty1, q(c.q1)) << c.entered << "/" << c.box;
        EXPECT_EQ(r->qty2, q(c.q2)) << c.entered << "/" << c.box;
        EXPECT_EQ(r->calc, q(c.calc));
    }
    // Without a packing there is no result at all, so a caller must test it before reading the
    // quantities.
    EXPECT_FALSE(PackedQuantities(Packing::SP_None, q("1"), q("1")));

    // The inputs are the option, whether the goods are already on the document and what the user
    // would answer; the rest is what must follow, including whether the question was put at all.
    struct R
    {
        int option;
        bool exists, answer;
        bool repeat, load, message, asked;
        LineWrite write;
    };
    // Option 0 inserts a second line for the same goods, option 1 refuses and loads the existing
    // line for an update, and option 2 lets the answer decide: yes inserts, no loads the existing
    // line without a refusal. When the goods are not on the document yet, options 1 and 2 insert
    // too, and nobody is asked.
    for (const R c : {R{0, true, false, true, false, false, false, LineWrite::Insert},
                      R{1, true, false, false, true, true, false, LineWrite::Update},
                      R{1, false, false, true, false, false, false, LineWrite::Insert},
                      R{2, true, false, false, true, false, true, LineWrite::Update},
                      R{2, true, true, true, false, false, true, LineWrite::Insert},
                      R{2, false, false, true, false, false, false, LineWrite::Insert}}) {
        bool asked = false;
        const RepeatChoice r = RepeatChoiceOf(RepeatPolicyOf(c.option), c.exists, [&] {
            asked = true;
            return c.answer;
        });
        SCOPED_TRACE(testing::Message() << c.option << c.exists << c.answer);
        EXPECT_EQ(r.repeat, c.repeat);
        EXPECT_EQ(r.loadExisting, c.load);
        EXPECT_EQ(r.showRefusal, c.message);
        EXPECT_EQ(asked, c.asked);
        // The write follows from the option together with the choice just made, so the two
        // functions have to agree on each option.
        EXPECT_EQ(LineWriteOf(c.option, r.repeat), c.write);
    }
    // An unknown option writes nothing, even when a repeat is allowed.
    EXPECT_EQ(LineWriteOf(7, true), LineWrite::Nothing);
}

TEST(InvoiceRules, LineSumsDiscountModesDimensionsAndLineTotals)
{
    // The arguments are packing, quantity, price, pieces a box and discount. 2.5 x 1001 is 2502.5
    // and gives 2502. Two boxes of 12 at 500 are 12000, less 1000 is 11000. Without a packing the
    // sum is 0, and a discount half a rial above the value gives 0, not a negative sum.
    EXPECT_EQ(DialogLineSum(Packing::SP_Kala, q("3"), m("1001"), {}, {}), m("3003"));
    EXPECT_EQ(DialogLineSum(Packing::SP_Kala, q("2.5"), m("1001"), {}, {}), m("2502"));
    EXPECT_EQ(DialogLineSum(Packing::SP_Pack, q("2"), m("500"), q("12"), m("1000")), m("11000"));
    EXPECT_EQ(DialogLineSum(Packing::SP_None, q("2"), m("500"), q("12"), {}), Currency());
    EXPECT_EQ(DialogLineSum(Packing::SP_Kala, q("1"), m("100"), {}, m("100.5")), Currency());

    // Halves go to the even rial: 12.5 percent of 100 is 12.5 and becomes 12, while 12.5 percent
    // of 300 is 37.5 and becomes 38. Both cases are needed, as either alone would also fit plain
    // rounding down or up.
    EXPECT_EQ(PercentDiscount(m("12.5"), m("100"), q("1")), m("12"));
    EXPECT_EQ(PercentDiscount(m("12.5"), m("300"), q("1")), m("38"));
    EXPECT_EQ(PercentDiscount(m("10"), m("1000"), q("3")), m("300"));

    // Without the flag the product is rounded to a whole quantity: 1.25 becomes 1 and 1.5 becomes
    // 2. With the flag it is multiplied by the fourth argument and keeps its fraction: 1.25 x 2 =
    // 2.5, where rounding first would have given 2.
    EXPECT_EQ(DimensionQuantity(q("2"), q("1.5"), q("3"), {}, false), q("9"));
    EXPECT_EQ(DimensionQuantity(q("1.25"), q("1"), q("1"), {}, false), q("1"));
    EXPECT_EQ(DimensionQuantity(q("1.5"), q("1"), q("1"), {}, false), q("2"));
    EXPECT_EQ(DimensionQuantity(q("1.25"), q("1"), q("1"), q("2"), true), q("2.5"));

    struct T
    {
        const char *total, *qty, *price, *excess;
    };
    // The unit price is rounded up to a whole rial, and the excess is what price x quantity then
    // has above the typed total. 1000 / 3 becomes 334, and 334 x 3 = 1002 leaves 2. 1001 / 2.5 =
    // 400.4 becomes 401, and 401 x 2.5 = 1002.5 leaves 1.5. An exact division leaves 0.
    for (const T c : {T{"1000", "3", "334", "2"}, T{"900", "3", "300", "0"},
                      T{"1000", "2.5", "400", "0"}, T{"1001", "2.5", "401", "1.5"}}) {
        const LineTotalPrice r = PriceFromLineTotal(m(c.total), q(c.qty));
        EXPECT_EQ(r.price, m(c.price)) << c.total << "/" << c.qty;
        EXPECT_EQ(r.excess, m(c.excess)) << c.total << "/" << c.qty;
    }
}

// The checks in their order: each case is refused by the row named, the earlier rows passing.
TEST(InvoiceRules, LineValidationOrder)
{
    // A sale that passes all the checks. Its value of 2 x 1000 = 2000 and its controlled stock of
    // 10 are the limits the cases below push against, so changing a figure here changes what those
    // cases test.
    const auto base = [] {
        LineCheckInput in;
        in.kind = SF_kind::SF_FO;
        in.qty = q("2");
        in.price = m("1000");
        in.stock = q("10");
        in.stockControlled = true;
        return in;
    };
    // Agrees to whatever is asked, so a refusal in the table comes from a check and not from a
    // declined question.
    const auto yes = [](const QString&) { return true; };
    struct C
    {
        const char* what;
        std::function<void(LineCheckInput&)> set;
        LineOutcome outcome;
        QString message;
    };
    // Each entry starts from a fresh base line and changes only the fields its check looks at. A
    // discount equal to the value is already refused, so that limit is exclusive.
    const C cases[] = {
        {"passes", [](LineCheckInput&) {}, LineOutcome::Pass, QString()},
        {"no quantity", [](LineCheckInput& i) { i.qty = {}; }, LineOutcome::Refuse,
         LineTexts::NoQuantity},
        {"negative length", [](LineCheckInput& i) { i.length = q("-1"); }, LineOutcome::Refuse,
         LineTexts::LengthNegative},
        {"sale at price 0", [](LineCheckInput& i) { i.price = {}; }, LineOutcome::Refuse,
         LineTexts::NoPrice},
        {"negative discount", [](LineCheckInput& i) { i.discount = m("-1"); }, LineOutcome::Refuse,
         LineTexts::DiscountNegative},
        {"discount equal to the value", [](LineCheckInput& i) { i.discount = m("2000"); },
         LineOutcome::Refuse, LineTexts::DiscountAboveValue},
        {"sale above stock", [](LineCheckInput& i) { i.qty = q("11"); }, LineOutcome::Refuse,
         LineTexts::AboveStock},
        {"sale above stock, not controlled",
         [](LineCheckInput& i) {
             i.qty = q("11");
             i.stockControlled = false;
         },
         LineOutcome::Pass, QString()},
        {"purchase return above stock",
         [](LineCheckInput& i) {
             // A return to the supplier takes goods out of the warehouse, so it is held to the
             // stock as a sale is; the purchase in the next case brings goods in and is not.
             i.kind = SF_kind::SF_BKH;
             i.qty = q("11");
         },
         LineOutcome::Refuse, LineTexts::AboveStock},
        {"purchase above stock",
         [](LineCheckInput& i) {
             i.kind = SF_kind::SF_KH;
             i.qty = q("11");
         },
         LineOutcome::Pass, QString()},
        {"sector goods short",
         [](LineCheckInput& i) {
             // The same shortage as the refused sale, but sector goods end in Convert without a
             // message, which leaves the next step to the caller.
             i.qty = q("11");
             i.sectorGoods = true;
         },
         LineOutcome::Convert, QString()},
        {"boxes above stock",
         [](LineCheckInput& i) {
             // The stock is compared in pieces, not in boxes: 2 boxes of 6 are 12 pieces, above
             // 10, although the entered 2 is not.
             i.packing = Packing::SP_Pack;
             i.inBox = q("6");
         },
         LineOutcome::Refuse, LineTexts::AboveStock},
        {"batches not chosen", [](LineCheckInput& i) { i.trackingOk[1] = false; },
         LineOutcome::Tracking, ExpiryWrong},
        {"proforma without tracking",
         [](LineCheckInput& i) {
             // The tracking choice is not demanded for this kind, so the failed flag is passed
             // over.
             i.kind = SF_kind::SF_PishFactor_Fo;
             i.trackingOk[0] = false;
         },
         LineOutcome::Pass, QString()},
        {"dimensions differ",
         [](LineCheckInput& i) {
             // The dimensions give 1 x 1 x 1 = 1 while the line says 2; the two must agree once
             // dimensions apply.
             i.dimensionsApply = true;
             i.length = q("1");
             i.width = q("1");
             i.count = q("1");
         },
         LineOutcome::Refuse, LineTexts::DimensionsDiffer},
    };
    for (const C& c : cases) {
        LineCheckInput in = base();
        c.set(in);
        const LineVerdict v = CheckKalaLine(in, yes);
        EXPECT_EQ(v.outcome, c.outcome) << c.what;
        EXPECT_EQ(v.message, c.message) << c.what;
    }
    // A price below the last purchase price asks; No keeps the dialog on the price.
    LineCheckInput below = base();
    below.lastPurchasePrice = m("1200");
    QStringList asked;
    // Collects the texts put to the user, so the test also proves that this one question was asked
    // and no other.
    const LineVerdict no = CheckKalaLine(below, [&](const QString& t) {
        asked << t;
        return false;
    });
    EXPECT_EQ(no.outcome, LineOutcome::Refuse);
    EXPECT_EQ(no.focus, LineFocus::Price);
    EXPECT_EQ(asked, QStringList{LineTexts::BelowLastPurchase});
    // A sales return never sold to the party: No closes the dialog without a line.
    LineCheckInput ret = base();
    ret.kind = SF_kind::SF_BFO;
    ret.soldToParty = false;
    EXPECT_EQ(CheckKalaLine(ret, [](const QString&) { return false; }).outcome,
              LineOutcome::CloseCancelled);
    // The same return passes when the user agrees, so a missing earlier sale is a question and not
    // a bar.
    EXPECT_EQ(CheckKalaLine(ret, yes).outcome, LineOutcome::Pass);
    // The last sale's discount spread over its quantity; a remembered quantity of 0 asks nothing.
    ret.soldToParty = true;
    ret.lastSaleDiscount = m("300");
    ret.lastSaleQty = q("3");
    // 300 over 3 units is 100 a unit, and 1000 - 100 = 900. The verdict hands the lowered price
    // back to the caller, which has to take it over from there.
    EXPECT_EQ(CheckKalaLine(ret, yes).price, m("900"));
    ret.lastSaleQty = {};
    bool questioned = false;
    const LineVerdict zero = CheckKalaLine(ret, [&](const QString&) {
        questioned = true;
        return true;
    });
    EXPECT_FALSE(questioned);
    EXPECT_EQ(zero.outcome, LineOutcome::Pass);
    // An empty price in the verdict means there is no new price to take over.
    EXPECT_FALSE(zero.price);
}

TEST(InvoiceRules, BasketRowsOnTheWrittenQuantity)
{
    // Records the quantities the two callbacks are asked about, which shows both how often they
    // are called and with what.
    std::vector<Quantity> discountQty, taxQty;
    // A discount of 100 for each whole unit, so the result reveals the quantity used: 600 for the
    // 6 units written, but 300 if the row's own 3 were passed.
    const auto discount = [&](Quantity qty) {
        discountQty.push_back(qty);
        return m("100") * std::int64_t(qty.whole());
    };
    const auto tax = [&](Currency, Quantity qty) {
        taxQty.push_back(qty);
        return app::TaxDuty{m("9"), m("1")};
    };
    // Count 2 of a row of 3 units: 6 units, discount and tax of 6.
    const BasketLineValues v = BasketLine(m("1000"), q("3"), q("2"), q("4"), discount, tax);
    EXPECT_EQ(v.qty, q("6"));
    // 6 units at 4 a box are 1.5 boxes.
    EXPECT_EQ(v.qty2, q("1.5"));
    EXPECT_EQ(v.discount, m("600"));
    // The discount is spread over the units and taken off the price: 1000 - 600 / 6 = 900.
    EXPECT_EQ(v.price, m("900"));
    EXPECT_EQ(discountQty, std::vector<Quantity>{q("6")});
    EXPECT_EQ(taxQty, std::vector<Quantity>{q("6")});
    EXPECT_EQ(v.tax, m("9"));
    // A row of no quantity: no discount asked, the price as it is, nothing divided by zero.
    discountQty.clear();
    const BasketLineValues z = BasketLine(m("1000"), q("0"), q("1"), q("4"), discount, tax);
    EXPECT_TRUE(discountQty.empty());
    EXPECT_EQ(z.price, m("1000"));
    EXPECT_EQ(z.discount, Currency());

    // Latin letters are folded to lower case, so a key works with or without Shift; the Arabic and
    // Persian letters have no case and come back as they are.
    for (const auto& [ch, want] :
         std::vector<std::pair<QChar, QChar>>{{u'A', u'a'},
                                              {u'z', u'z'},
                                              {QChar(0x0628), QChar(0x0628)},
                                              {QChar(0x067E), QChar(0x067E)},
                                              {QChar(0x06AF), QChar(0x06AF)}})
        EXPECT_EQ(BasketLetterOf(ch), want) << int(ch.unicode());
    // Digits in either script, the space and the accented Latin letter select no basket. The
    // result is then empty, so a caller can leave such keys to their normal use.
    for (const QChar ch : {QChar(u'1'), QChar(u' '), QChar(0x06F1), QChar(0x00E9)})
        EXPECT_FALSE(BasketLetterOf(ch)) << int(ch.unicode());
}

TEST(InvoiceRules, SaveChecksAndCreditAnswers)
{
    struct S
    {
        int lines;
        const char *party, *number, *disc, *gross, *costs, *payable;
        QString message;
    };
    // The row order follows the checks. A number of only blanks counts as missing, and a discount
    // equal to the gross is already too big. Costs may not pass the payable, and when there are
    // any, 999 is too small and 1000 is enough; 0 means no costs and passes.
    const S cases[] = {
        {0, "1101", "5", "0", "1000", "0", "1000", BillTexts::NoGoodsLines},
        {1, "", "5", "0", "1000", "0", "1000", BillTexts::NoParty},
        {1, "1101", " ", "0", "1000", "0", "1000", BillTexts::NoNumber},
        {1, "1101", "5", "1000", "1000", "0", "0", BillTexts::DiscountTooBig},
        {1, "1101", "5", "0", "1000", "1001", "1000", BillTexts::CostAbovePayable},
        {1, "1101", "5", "0", "5000", "999", "5000", BillTexts::CostTooSmall},
        {1, "1101", "5", "0", "5000", "1000", "5000", QString()},
        {1, "1101", "5", "0", "5000", "0", "5000", QString()},
    };
    for (const S& c : cases)
        EXPECT_EQ(ValidateEditedBill(c.lines, QString::fromLatin1(c.party),
                                     QString::fromLatin1(c.number), m(c.disc), m(c.gross),
                                     m(c.costs), m(c.payable))
                      .message,
                  c.message)
            << c.costs;

    struct Cr
    {
        int answer;
        bool yes, accepted, asked, warned;
    };
    // Only answer 0 asks the user, and the reply then decides. 1 accepts silently and 2 accepts
    // after a warning. The unknown 5 also accepts without a word, so a new answer code that should
    // stop the save needs its own branch.
    for (const Cr c : {Cr{0, true, true, true, false}, Cr{0, false, false, true, false},
                       Cr{1, false, true, false, false}, Cr{2, false, true, false, true},
                       Cr{5, false, true, false, false}}) {
        bool asked = false, warned = false;
        EXPECT_EQ(CreditAnswerAccepts(
                      c.answer,
                      [&] {
                          asked = true;
                          return c.yes;
                      },
                      [&] { warned = true; }),
                  c.accepted)
            << c.answer;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(warned, c.warned);
    }
    // The check needs both an amount other than 0 and a second text that is not empty. The amount
    // is read as text with its thousands separators.
    EXPECT_FALSE(CreditCheckApplies(QStringLiteral("0"), QStringLiteral("P1")));
    EXPECT_FALSE(CreditCheckApplies(QStringLiteral("5,000"), QString()));
    EXPECT_TRUE(CreditCheckApplies(QStringLiteral("5,000"), QStringLiteral("P1")));
}

// Adds stored invoices to the warehouse fixture. Each test starts with 20 of W1 and 20 of W2 in
// warehouse 001, and the stock figures expected in the tests count down from there.
class InvoiceDb : public WarehouseDbTest
{
protected:
    void SetUp() override
    {
        WarehouseDbTest::SetUp();
        // Stock to sell and return.
        document(database::GhabzType::Receipt, 8, {{"W1", "20"}, {"W2", "20"}});
    }

    // Stores an issued invoice of kind k for party 1101, each line at a price of 1000 with a
    // discount of 100 for the whole line, not per unit. Lines of 2 and 3 units thus make a gross
    // of 5000 and a payable of 4800. It returns the number it was given.
    int bill(Type_EBill k, int number,
             std::initializer_list<std::pair<const char*, const char*>> ls)
    {
        db::Transaction tr(year());
        StoredBill b;
        b.number = number;
        b.date = QDateTime(QDate(2026, 12, 2), QTime(9, 0));
        b.party = QStringLiteral("1101");
        // The braces fill StoredBillLine by position, so the price of 1000 and the discount of 100
        // depend on the order of its members; swapping two of the same type would still compile.
        for (const auto& [code, qty] : ls)
            b.lines << StoredBillLine{QStringLiteral("001"),
                                      QString::fromLatin1(code),
                                      {},
                                      q(qty),
                                      {},
                                      m("1000"),
                                      m("100"),
                                      {},
                                      {}};
        WriteStoredBill(year(), k, b);
        tr.commit();
        return number;
    }

    // The rule all stock writes must keep: the Mojodi of a goods in a warehouse equals the sum of
    // Kr_In less Kr_Out over its Kardex rows. COALESCE turns the missing sum of goods without
    // movements into 0, so they are compared as well.
    void expectStockMatchesKardex()
    {
        Query s(year(), QStringLiteral("SELECT I.K_Code, I.Mojodi, (SELECT COALESCE(SUM(Kr_In - "
                                       "Kr_Out), 0) FROM Kardex K WHERE K.A_Code = I.A_Code AND "
                                       "K.K_Code = I.K_Code) AS Kr FROM Inventory I"));
        s.exec();
        while (s.next())
            EXPECT_EQ(s[u"Mojodi"].toQuantity(), s[u"Kr"].toQuantity())
                << s[u"K_Code"].toString().toStdString();
    }
};

// Runs each kind through the whole path: issue, read, copy, read the copy, drop it, and then the
// refusals. The same number 7 serves all four kinds, so a lookup in another kind's tables would
// show up in the list of numbers or the lines.
TEST_P(InvoiceDb, CopiesOfTheFourKindsAndTheirRefusals)
{
    for (const Type_EBill k :
         {Type_EBill::TEB_FO, Type_EBill::TEB_KH, Type_EBill::TEB_BFO, Type_EBill::TEB_BKH}) {
        SCOPED_TRACE(BillKind(k).name);
        const int nu = bill(k, 7, {{"W1", "2"}, {"W2", "3"}});
        const auto issued = LoadIssuedBill(year(), k, nu);
        ASSERT_TRUE(issued);
        EXPECT_EQ(issued->sumPrice, m("5000"));
        EXPECT_EQ(issued->totals().payable, m("4800"));
        EXPECT_FALSE(issued->ghabzNumber.isEmpty());
        const QList<BillLine> lines = IssuedBillLines(year(), k, nu);
        ASSERT_EQ(lines.size(), 2);
        // 3 x 1000 less the line discount of 100.
        EXPECT_EQ(lines[1].sumPrice, m("2900"));
        // The line discount as a percentage: 100 of 2 x 1000 is 5.
        EXPECT_EQ(lines[0].dTakhfif, m("5"));

        DocumentStore store(year(), BillDocument(k));
        EXPECT_EQ(store.numbers(), QList<int>{7});
        // A positive result is the id of the working copy; the calls on the copy below take this
        // id and not the invoice number.
        const int id = store.copy(nu);
        ASSERT_GT(id, 0);
        EXPECT_TRUE(store.copyAnswer(id).success);
        const QList<BillLine> copied = CopyBillLines(year(), id);
        ASSERT_EQ(copied.size(), 2);
        EXPECT_EQ(copied[0].qty, q("2"));
        EXPECT_EQ(copied[0].takhfif, m("100"));
        const auto head = ReadCopyBill(year(), id);
        ASSERT_TRUE(head);
        // The head of the copy must agree with the issued invoice: two lines, the same gross and
        // the same payable.
        EXPECT_EQ(head->items, 2);
        EXPECT_EQ(head->sumPrice, m("5000"));
        EXPECT_EQ(head->totPrice, m("4800"));
        // -1 stands for a number that is not stored, as distinct from the -2 below for an invoice
        // that has lost its lines.
        EXPECT_EQ(store.copy(999), -1);
        // Asked while the copy still exists, so an open copy does not by itself block the edit.
        const Editable e = CanEditBill(year(), k, nu);
        EXPECT_TRUE(e.can);
        EXPECT_FALSE(CanEditBill(year(), k, 999).can);
        store.dropCopy(id);
        EXPECT_FALSE(ReadCopyBill(year(), id));
        // Empties the lines of this kind but leaves the heads, which is the state the next answer
        // is about.
        year().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(BillKind(k).lines)));
        EXPECT_EQ(store.copy(nu), -2);
    }
    // A sales return issued at the counter is not copied here.
    year().execute(QStringLiteral("UPDATE H_BFO SET Cash_Code = '1'"));
    // Invoice 7 of this kind has also lost its lines in the loop above, yet the answer is -3 and
    // not -2, so the counter check comes before the check for lines.
    EXPECT_EQ(DocumentStore(year(), BillDocument(Type_EBill::TEB_BFO)).copy(7), -3);

    // Only a positive answer is a copy; every other answer is a refusal showing its code.
    struct A
    {
        int rv;
        bool ok;
        QString text;
    };
    for (const A& a : std::initializer_list<A>{
             A{12, true, QString()}, A{-1, false, QString()}, A{0, false, QString()},
             A{-7, false, BillTexts::CopyFailed + QStringLiteral("\r-7")}}) {
        const DocumentAnswer r = AnswerOf(BillDocument(Type_EBill::TEB_KH).copyAnswers, a.rv);
        EXPECT_EQ(r.success, a.ok) << a.rv;
        // An empty text in the table means that the message is not compared, not that it must be
        // empty.
        if (!a.text.isEmpty()) {
            EXPECT_EQ(r.message, a.text);
        }
    }
    // A registered voucher refuses the edit with its code.
    year().execute(QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, Fiexd) VALUES (77, 77, 1)"));
    bill(Type_EBill::TEB_KH, 8, {{"W1", "1"}});
    year().execute(QStringLiteral("UPDATE H_KH SET S_A_Num = 77 WHERE NuKH = 8"));
    const Editable fixed = CanEditBill(year(), Type_EBill::TEB_KH, 8);
    EXPECT_FALSE(fixed.can);
    // These codes are separate from those of copy(): -3 there was the counter's return, here it is
    // the registered voucher. Each must be looked up in its own table.
    EXPECT_EQ(fixed.code, -3);
    EXPECT_EQ(CanEditRefusal(fixed.code), BillTexts::CanEdVoucher);
    // A code without a text of its own gives an empty string, so an empty text does not prove that
    // the edit is allowed.
    EXPECT_EQ(CanEditRefusal(-1), QString());
    expectStockMatchesKardex();
}

// Follows one line through insert, find, update and delete, and after each write reads the head
// again to see that its totals were brought up to date.
TEST_P(InvoiceDb, LinesOfTheCopyAddedChangedAndDeleted)
{
    const int nu = bill(Type_EBill::TEB_FO, 3, {{"W1", "2"}});
    const int id = DocumentStore(year(), BillDocument(Type_EBill::TEB_FO)).copy(nu);
    ASSERT_GT(id, 0);
    // Three boxes of twelve, a discount of 10 percent.
    const auto packed = PackedQuantities(Packing::SP_Pack, q("3"), q("12"));
    ASSERT_TRUE(packed);
    BillLineValues v;
    v.A_Code = QStringLiteral("001");
    v.K_Code = QStringLiteral("W2");
    v.qty1 = packed->qty1;
    v.qty2 = packed->qty2;
    v.price = m("500");
    // The discount is taken on the pieces, not the boxes: 10 percent of 500 x 36 is 1800.
    v.takhfif = PercentDiscount(m("10"), v.price, v.qty1);
    qint64 row = 0;
    // The return value 1 is success; the id of the new line comes back through row, which the
    // update and the delete below need.
    ASSERT_EQ(InsertBillLine(year(), id, v, row), 1);
    EXPECT_GT(row, 0);
    QList<BillLine> lines = CopyBillLines(year(), id);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].qty, q("36"));
    EXPECT_EQ(lines[1].qty2, q("3"));
    EXPECT_EQ(lines[1].takhfif, m("1800"));
    EXPECT_EQ(lines[1].sumPrice, m("16200"));
    auto head = ReadCopyBill(year(), id);
    EXPECT_EQ(head->items, 2);
    // The gross counts both lines before discounts, 2 x 1000 + 36 x 500 = 20000; the total below
    // takes off 100 and 1800.
    EXPECT_EQ(head->sumPrice, m("20000"));
    EXPECT_EQ(head->totPrice, m("18100"));

    // Looks the line up by warehouse and goods, as needed when goods already on the copy are
    // entered again.
    const auto existing = FindCopyLine(year(), id, QStringLiteral("001"), QStringLiteral("W2"));
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->rowId, row);
    v.qty1 = q("5");
    // No box size is given here, so the second quantity cannot be worked out from the 5 pieces.
    v.qty2 = SecondQuantity(v.qty1, {});
    v.takhfif = {};
    // The quotes and the Persian letters must come back unchanged, which a text pasted into the
    // SQL would not survive.
    v.desc = QStringLiteral("شرح 'ها'");
    UpdateBillLine(year(), id, row, v, true, false);
    lines = CopyBillLines(year(), id);
    EXPECT_EQ(lines[1].qty, q("5"));
    EXPECT_EQ(lines[1].desc, QStringLiteral("شرح 'ها'"));
    // 2 x 1000 for the untouched line and 5 x 500 for the changed one.
    EXPECT_EQ(ReadCopyBill(year(), id)->sumPrice, m("4500"));

    DeleteSlipLine(year(), id, row);
    EXPECT_EQ(CopyBillLines(year(), id).size(), 1);
    EXPECT_EQ(ReadCopyBill(year(), id)->items, 1);
    // The stock is the issued invoice's until a save: the copy moves nothing.
    EXPECT_EQ(stock("W1"), q("18"));
    // W2 was only ever on the copy, so its stock is still the full receipt.
    EXPECT_EQ(stock("W2"), q("20"));
    // The quantity this invoice itself has already taken out of the stock. The lookup goes by kind
    // as well as number: there is no TEB_KH invoice 3, so the next call gives 0.
    EXPECT_EQ(OwnIssuedQuantity(year(), Type_EBill::TEB_FO, nu, QStringLiteral("001"),
                                QStringLiteral("W1")),
              q("2"));
    EXPECT_EQ(OwnIssuedQuantity(year(), Type_EBill::TEB_KH, nu, QStringLiteral("001"),
                                QStringLiteral("W1")),
              Quantity());
    expectStockMatchesKardex();
}

TEST_P(InvoiceDb, BasketsAndTheLastSaleToTheParty)
{
    year().execute(QStringLiteral("INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, "
                                  "Pos_KeyTitle, B_Takhfifable) VALUES ('1', 'سبد', 'ب', 0)"));
    // Takes the id of the row just inserted, which holds because nothing else writes to this
    // database meanwhile.
    const qint64 basket =
        Query::scalar(year(), QStringLiteral("SELECT MAX(Row_Id) FROM Pos_Key_Redifinition"))
            .toInt64();
    // The first row names goods that do not exist. BasketRows still lists it, and only
    // FindBasketGoods finds nothing, so a caller must expect a basket row without goods.
    year().execute(QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price) "
                                  "VALUES (%1, 'NOPE', 1, 5), (%1, 'W1', 3, 1000)")
                       .arg(basket));
    // The rows can be chosen by the letter of the key or by the id of the basket; here the letter
    // is the title given above.
    const QList<BasketRow> byLetter = BasketRows(year(), QChar(0x0628), std::nullopt);
    ASSERT_EQ(byLetter.size(), 2);
    EXPECT_FALSE(byLetter[0].takhfifable);
    EXPECT_EQ(BasketRows(year(), std::nullopt, basket).size(), 2);
    EXPECT_TRUE(BasketRows(year(), QChar(u'x'), std::nullopt).isEmpty());
    EXPECT_FALSE(FindBasketGoods(year(), QStringLiteral("001"), QStringLiteral("NOPE")));
    // Blanks around the code are ignored.
    const auto g = FindBasketGoods(year(), QStringLiteral("001"), QStringLiteral(" W1 "));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nuInBox, q("12"));

    bill(Type_EBill::TEB_FO, 4, {{"W1", "2"}});
    bill(Type_EBill::TEB_FO, 5, {{"W1", "3"}});
    const QList<SaleRow> sales = Rep_Forosh(year(), QStringLiteral("1101"), QStringLiteral("W1"));
    ASSERT_EQ(sales.size(), 2);
    // The later number comes first although both invoices carry the same date, so the first row
    // can be taken as the last sale.
    EXPECT_EQ(sales[0].number, 5);
    EXPECT_EQ(sales[0].qty, q("3"));
    EXPECT_EQ(sales[0].takhfif, m("100"));
    EXPECT_TRUE(Rep_Forosh(year(), QStringLiteral("9999"), QStringLiteral("W1")).isEmpty());
    expectStockMatchesKardex();
}

TEST_P(InvoiceDb, DispatchNotesWithinTheLinesQuantity)
{
    // The key is document, line row, warehouse and goods. No document 41 is created here, so the
    // notes do not depend on one; row 0 is used for a line that has not been written yet.
    const DispatchKey k{41, 0, QStringLiteral("001"), QStringLiteral("W1")};
    // A note that passes every check as long as its quantity fits; the cases below spoil one field
    // at a time. The apostrophe in the driver's name also tests the quoting.
    const auto note = [](const char* qty) {
        DispatchNote n;
        n.qty = q(qty);
        n.date = QStringLiteral("1405/09/10");
        n.waybill = QStringLiteral("B-1");
        n.driver = QStringLiteral("O'Neil");
        n.carNu = QStringLiteral("12ب345");
        return n;
    };
    const Quantity requested = q("10");
    // The total is read again before each note, so the second is checked against what the first
    // left: 6 + 4 reaches 10 exactly, which is still allowed.
    for (const char* qty : {"6", "4"}) {
        ASSERT_TRUE(
            CheckDispatchNote(note(qty), requested, DispatchTotal(year(), k)).message.isEmpty());
        AddDispatchNote(year(), k, note(qty));
    }
    EXPECT_EQ(DispatchTotal(year(), k), q("10"));
    // The smallest step above the full 10 is refused, and the focus goes to the quantity.
    EXPECT_EQ(CheckDispatchNote(note("0.001"), requested, DispatchTotal(year(), k)).focus,
              DispatchField::Quantity);
    // A quantity of 0 passes even when the line is fully dispatched.
    EXPECT_TRUE(
        CheckDispatchNote(note("0"), requested, DispatchTotal(year(), k)).message.isEmpty());
    DispatchNote bad = note("1");
    // There is no month 13, so the date is checked as a calendar date and not only by its shape.
    bad.date = QStringLiteral("1405/13/01");
    EXPECT_EQ(CheckDispatchNote(bad, requested, {}).focus, DispatchField::Date);
    bad = note("1");
    bad.carNu = QStringLiteral("  ");
    EXPECT_EQ(CheckDispatchNote(bad, requested, {}).focus, DispatchField::CarNu);
    const QList<DispatchNote> notes = DispatchNotes(year(), k);
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].driver, QStringLiteral("O'Neil"));
    EXPECT_EQ(notes[0].date, QStringLiteral("1405/09/10"));
    DeleteDispatchNote(year(), k, notes[0].autoId);
    // The 4 that remain show that the deleted first note was the one of 6, so the notes are listed
    // in the order they were added.
    EXPECT_EQ(DispatchTotal(year(), k), q("4"));
    // A note of a new line follows the line once it is written.
    const int nu = bill(Type_EBill::TEB_FO, 6, {{"W2", "1"}});
    const int id = DocumentStore(year(), BillDocument(Type_EBill::TEB_FO)).copy(nu);
    // Row 0 under the copy's id: the note is entered while the line is still open in the dialog
    // and has no row of its own.
    const DispatchKey fresh{id, 0, QStringLiteral("001"), QStringLiteral("W1")};
    AddDispatchNote(year(), fresh, note("2"));
    BillLineValues v;
    v.A_Code = QStringLiteral("001");
    v.K_Code = QStringLiteral("W1");
    v.qty1 = q("2");
    v.price = m("10");
    qint64 row = 0;
    ASSERT_EQ(InsertBillLine(year(), id, v, row), 1);
    // InsertBillLine has moved the note from row 0 to the new row. Nothing may stay behind under
    // row 0, or the next new line of the same goods would pick it up.
    EXPECT_EQ(DispatchTotal(year(), {id, row, v.A_Code, v.K_Code}), q("2"));
    EXPECT_EQ(DispatchTotal(year(), fresh), Quantity());
}

// Creates the runs of the TEST_P bodies above for each engine; without it none of them would be
// executed.
TAVRIK_INSTANTIATE_DB_TEST(InvoiceDb);

} // namespace
} // namespace tavrik::test
