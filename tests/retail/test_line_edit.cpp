// Line changes: the scan box's quantity shorthand, packages, the line buttons, and against
// the database a quantity change under the discount rules and a goods added by its code.
#include "app/SaleRules.h"
#include "platform/station/ErrorLog.h"
#include "retail/AddGoods.h"
#include "retail/LineEdit.h"
#include "rules/InvoiceTotals.h"
#include "tests/retail/RetailFixture.h"
#include "tests/retail/RetailValues.h"
#include "tests/support/ScriptedAnswerer.h"

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

using test::q3;

// Parsing and applying are checked apart: ParseQuantityChange refuses text that is no shorthand,
// and NewLineQuantity refuses a result not above 0. "+" sets the quantity, "/" adds to the old one
// and "-" takes away from it, so "+2" on 1 gives 2 while "/1" on 1 also gives 2, by adding.
TEST(QuantityShorthand, SignsRoundingAndRefusals)
{
    struct Case
    {
        const char* text;
        const char* old;
        // A weighed quantity keeps its fraction, as 2.75 less 0.5 stays 2.25. Otherwise the result
        // is rounded to whole pieces before the check against 0, so "+0.4" becomes 0 and is
        // refused.
        bool weighed;
        const char* expected; // nullptr: refused as not above 0; "" not a shorthand
    } cases[] = {
        {"+2", "1", false, "2"},        {"+2.5", "1", false, "2"}, // halves to even
        {"/1.5", "2", false, "4"},                                 // 3.5 to even
        {"/1", "1", false, "2"},        {"-2", "2", false, nullptr}, {"-1", "0.5", true, nullptr},
        {"-0.5", "2.75", true, "2.25"}, {"+۳", "1", false, "3"}, // Persian digits
        {"/٢", "1", false, "3"},                                 // Arabic-Indic digits
        {"+0.4", "1", false, nullptr},  {"+", "1", false, ""},       {"*2", "1", false, ""},
        {"+-1", "1", false, ""},        {"+abc", "1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto change = ParseQuantityChange(QString::fromUtf8(c.text));
        // The null test has to come first, since a null `expected` may not be dereferenced. Null
        // cases go on, because their text does parse and only the result is refused.
        if (c.expected && !*c.expected) {
            EXPECT_FALSE(change);
            continue;
        }
        // An ASSERT, because the next line dereferences the change.
        ASSERT_TRUE(change);
        const auto q = NewLineQuantity(*change, q3(c.old), c.weighed);
        if (!c.expected)
            EXPECT_FALSE(q);
        else {
            ASSERT_TRUE(q);
            EXPECT_EQ(*q, q3(c.expected));
        }
    }
}

TEST(QuantityShorthand, PackagesAndLineButtons)
{
    EXPECT_EQ(PackagesOf(q3("36"), q3("12")), q3("3"));
    EXPECT_EQ(PackagesOf(q3("1"), q3("8")), q3("0.12")); // 0.125 to even
    // Goods with no package size give zero packages instead of a division by 0.
    EXPECT_EQ(PackagesOf(q3("5"), q3("0")), Quantity());
    // With first argument 1 the text takes one away, with 0 it adds one. At a quantity of 1 the
    // one-less text is empty, as the result would be 0.
    EXPECT_EQ(LineButtonText(1, q3("1")), QString());
    EXPECT_EQ(LineButtonText(1, q3("3")), QStringLiteral("-1"));
    // The one-more text carries the whole new quantity, because "+" sets instead of adding: 2
    // becomes "+3", not "+1".
    EXPECT_EQ(LineButtonText(0, q3("2")), QStringLiteral("+3"));
    EXPECT_EQ(LineButtonText(0, q3("0.5")), QStringLiteral("+1.5"));
    // The one-less button on a weighed half leads to the refusal of a quantity not above 0.
    EXPECT_FALSE(
        NewLineQuantity(*ParseQuantityChange(LineButtonText(1, q3("0.5"))), q3("0.5"), true));
}

// The seeded figures are what the tests calculate with: goods 0001 comes 12 to a box, has 100 in
// stock and a discount row starting at a quantity of 2, while 0002 is flagged for serials.
// Changing them changes the expected packages, prices and results below.
class LineEditDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        // The log goes to the test's own folder; TearDown sets the name back so that later tests
        // do not keep writing there.
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        // The two prices of 0001 differ on purpose of the checks: 11000 in K_PrFo and 12000 in
        // K_PrRe show which field a price came from.
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, K_PrRe, K_PrFo, "
                     "K_NuInBox, Serial_Flag) VALUES ('0001', 'شیر', '6260000000019', 1, 12000, "
                     "11000, 12, 0), ('0002', 'گوشی', '6260000000026', 1, 500000, 500000, 0, 1)");
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0002', 5)");
        // The wide date range keeps the rule in force whatever day the tests run.
        exec(year(), "INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, Dis_ToDate, "
                     "Dis_KindOfKala) VALUES (1, '2000-01-01', '2100-01-01', 'L')");
        exec(year(), "INSERT INTO RetailDiscount_D (RD_ID, K_Code, Dis_FromQty, Dis_Percent) "
                     "VALUES (1, '0001', 2, 10)");
    }
    void TearDown() override
    {
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // Creates a new working invoice on each call, so passes of a loop do not see each other's
    // lines. With `perLineRule` the context names the seeded rule 1 of kind L; otherwise the rule
    // stays as constructed.
    LineContext context(WorkingInvoiceStore* store, bool perLineRule)
    {
        LineContext ctx;
        ctx.store = store;
        ctx.id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        if (perLineRule) {
            ctx.rule.DisCount_ID = QStringLiteral("1");
            ctx.rule.Dis_KindOfKala = QStringLiteral("L");
        }
        return ctx;
    }
};

TEST_P(LineEditDb, ABarcodeAddsOnePieceAtTheSalePriceInBothStores)
{
    for (WorkingInvoiceStore* store : {localStore.get(), serverStore.get()}) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store, false);
        // Selects the price from K_PrFo, hence the 11000 expected below and not 12000.
        ctx.PosPriceField = QStringLiteral("List_PrFo");
        const auto row =
            AddGoodsByCode(ctx, QStringLiteral("001"), QStringLiteral("6260000000019"));
        ASSERT_TRUE(row);
        const auto line = store->line(ctx.id, *row);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->K_Code, QStringLiteral("0001"));
        EXPECT_EQ(line->K_Name1, QStringLiteral("شیر"));
        EXPECT_EQ(line->K_Qty1, q3("1"));
        EXPECT_EQ(line->Price, Currency::fromRials(11000));
        // An unknown code answers empty and must leave no line behind, which the line count after
        // it confirms.
        EXPECT_FALSE(AddGoodsByCode(ctx, QStringLiteral("001"), QStringLiteral("999")));
        EXPECT_EQ(store->lines(ctx.id).size(), 1);
    }
}

TEST_P(LineEditDb, AQuantityChangeRecomputesTheRuleDiscountOrKeepsTheLines)
{
    for (WorkingInvoiceStore* store : {localStore.get(), serverStore.get()}) {
        for (bool rule : {true, false}) {
            SCOPED_TRACE(std::string(store->isLocal() ? "local" : "server") +
                         (rule ? " rule L" : " no rule"));
            LineContext ctx = context(store, rule);
            LineValues v;
            v.A_Code = QStringLiteral("001");
            v.K_Code = QStringLiteral("0001");
            v.Price = Currency::fromRials(12000);
            v.K_Qty1 = q3("1");
            // A discount entered by hand, there to show whether the change keeps it or replaces it
            // with the rule's.
            v.Takhfif = Currency::fromRials(700);
            v.K_Desc = QStringLiteral("P12");
            const qint64 row = store->insertLine(ctx.id, v);
            // "+24" sets the quantity, so the line goes from 1 to 24 and not to 25. That makes 24
            // / 12 = 2 packages and 24 x 12,000 = 288,000.
            ASSERT_EQ(ChangeLineQuantity(ctx, row, *ParseQuantityChange(QStringLiteral("+24"))),
                      QuantityResult::Changed);
            const auto line = *store->line(ctx.id, row);
            EXPECT_EQ(line.K_Qty1, q3("24"));
            EXPECT_EQ(line.K_Qty2, q3("2"));
            EXPECT_EQ(line.Sum_Price, Currency::fromRials(288000));
            // The expected discount comes from the rule function itself, so this checks that the
            // change applies the rule to the new quantity, not that the rule's arithmetic is
            // right.
            const Currency expected =
                rule ? app::RetailDiscountOf(year(), v.K_Code, v.Price, q3("24"))
                     : Currency::fromRials(700);
            EXPECT_EQ(line.Takhfif, expected);
            // Were the rule's discount also 700, the comparison above could not tell a recomputed
            // discount from a kept one.
            if (rule) {
                EXPECT_NE(expected, Currency::fromRials(700));
            }
            // The server copy's seller code goes with the change.
            if (!store->isLocal()) {
                EXPECT_EQ(line.K_Desc, QString());
            }
            // 24 less 24 is 0, which is refused, and the stored line must still hold 24.
            EXPECT_EQ(ChangeLineQuantity(ctx, row, *ParseQuantityChange(QStringLiteral("-24"))),
                      QuantityResult::NotPositive);
            EXPECT_EQ(store->line(ctx.id, row)->K_Qty1, q3("24"));
            store->deleteLine(ctx.id, row);
            // The deletion comes last because the checks before it need the row; a change to a
            // missing row is reported as a result.
            EXPECT_EQ(ChangeLineQuantity(ctx, row, *ParseQuantityChange(QStringLiteral("+1"))),
                      QuantityResult::LineVanished);
        }
    }
}

// Adding by barcode still works for goods with serials and gives a line of one piece; only the
// later shorthand change is refused, and the quantity stays 1.
TEST_P(LineEditDb, GoodsWithSerialsRefuseTheShorthand)
{
    LineContext ctx = context(serverStore.get(), false);
    const auto row = AddGoodsByCode(ctx, QStringLiteral("001"), QStringLiteral("6260000000026"));
    ASSERT_TRUE(row);
    EXPECT_EQ(ChangeLineQuantity(ctx, *row, *ParseQuantityChange(QStringLiteral("+2"))),
              QuantityResult::Tracked);
    EXPECT_EQ(serverStore->line(ctx.id, *row)->K_Qty1, q3("1"));
}

// The edits run in sequence on one line, each starting from what the last one stored, so their
// order matters: cancel, two changes, then the refusals, with the deletion near the end because
// nothing can be edited after it.
TEST_P(LineEditDb, TheLineEditShowsTheLineAndWritesTheDialogsValuesWithTheTotals)
{
    for (WorkingInvoiceStore* store : {localStore.get(), serverStore.get()}) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store, false);
        LineValues v;
        v.A_Code = QStringLiteral("001");
        v.K_Code = QStringLiteral("0001");
        v.K_Name1 = QStringLiteral("شیر");
        v.Price = Currency::fromRials(1950000);
        v.K_Qty1 = q3("2");
        v.Takhfif = Currency::fromRials(500);
        v.K_Desc = QStringLiteral("P12");
        const qint64 row = store->insertLine(ctx.id, v);
        AssighHeadTemp(*store, ctx.id, ctx.rule);
        // Counts the refresh calls. Only an edit that ends as Changed may raise it, so it stands
        // at 0 after the cancel and at 2 at the end.
        int written = 0;
        const auto refresh = [&](qint64 r) {
            EXPECT_EQ(r, row);
            AssighHeadTemp(*store, ctx.id, ctx.rule);
            ++written;
        };
        // The dialog sees the line; a cancel changes nothing.
        DialogLine seen;
        // Returning false stands for Cancel. The line is copied to `seen` so that the values
        // offered to the dialog can be checked after EditLine returns.
        auto cancel = [&](const GoodsRow& g, DialogLine& d) {
            EXPECT_EQ(g.K_Code, QStringLiteral("0001"));
            EXPECT_EQ(g.Mojodi, q3("100"));
            seen = d;
            return false;
        };
        EXPECT_EQ(EditLine(ctx, row, cancel, refresh), LineEditResult::Cancelled);
        EXPECT_EQ(seen.quantity, q3("2"));
        EXPECT_EQ(seen.packing, SP_Kala);
        EXPECT_EQ(seen.price, Currency::fromRials(1950000));
        EXPECT_EQ(seen.discount, Currency::fromRials(500));
        EXPECT_EQ(seen.RecordId, 0); // no tracked rows hang on the line
        EXPECT_EQ(seen.desc, store->isLocal() ? QString() : QStringLiteral("P12"));
        EXPECT_EQ(written, 0);

        // OK with 3 pieces at 485,000 less 1,000: the line and the header follow.
        auto ok = [](const GoodsRow&, DialogLine& d) {
            d.quantity = q3("3");
            d.price = Currency::fromRials(485000);
            d.discount = Currency::fromRials(1000);
            d.desc = QStringLiteral("P7");
            return true;
        };
        EXPECT_EQ(EditLine(ctx, row, ok, refresh), LineEditResult::Changed);
        EXPECT_EQ(written, 1);
        const auto line = store->line(ctx.id, row);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->K_Qty1, q3("3"));
        // 3 pieces of a box of 12 are 0.25 of a package.
        EXPECT_EQ(line->K_Qty2, q3("0.25"));
        EXPECT_EQ(line->Price, Currency::fromRials(485000));
        EXPECT_EQ(line->Takhfif, Currency::fromRials(1000));
        // 3 x 485,000 = 1,455,000: the sum is taken before the discount, which stays in Takhfif
        // and, for the header, in Sum_Takhfif.
        EXPECT_EQ(line->Sum_Price, Currency::fromRials(1455000));
        // The local copy keeps its description; the server's takes the dialog's.
        if (!store->isLocal()) {
            EXPECT_EQ(line->K_Desc, QStringLiteral("P7"));
        }
        const auto h = store->header(ctx.id);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Items, 1);
        EXPECT_EQ(h->Sum_Price, Currency::fromRials(1455000));
        EXPECT_EQ(h->Sum_Takhfif, Currency::fromRials(1000));

        // Packs of 12: 2 packs are 24 pieces.
        auto packs = [](const GoodsRow&, DialogLine& d) {
            d.quantity = q3("2");
            d.packing = SP_Pack;
            return true;
        };
        EXPECT_EQ(EditLine(ctx, row, packs, refresh), LineEditResult::Changed);
        EXPECT_EQ(store->line(ctx.id, row)->K_Qty1, q3("24"));
        EXPECT_EQ(store->line(ctx.id, row)->K_Qty2, q3("2"));

        // A dialog that left no packing, a goods gone, a line gone: nothing written.
        test::ScriptedAnswerer answers;
        auto none = [](const GoodsRow&, DialogLine& d) {
            d.packing = SP_None;
            return true;
        };
        EXPECT_EQ(EditLine(ctx, row, none, refresh), LineEditResult::PackingError);
        EXPECT_EQ(store->line(ctx.id, row)->K_Qty1, q3("24"));
        // Clearing Active is enough for the goods to count as removed, though its row remains. It
        // is set again right after, because the next edit and the next store's pass need the
        // goods.
        exec(year(), "UPDATE KalaId SET Active = 0 WHERE K_Code = '0001'");
        EXPECT_EQ(EditLine(ctx, row, ok, refresh), LineEditResult::GoodsRemoved);
        exec(year(), "UPDATE KalaId SET Active = 1 WHERE K_Code = '0001'");
        // Deletes the line while the dialog is open and then confirms, so the loss shows only when
        // EditLine goes to write. The edit after it finds no line from the start and gets NoLine
        // instead.
        auto vanish = [&](const GoodsRow&, DialogLine&) {
            store->deleteLine(ctx.id, row);
            return true;
        };
        EXPECT_EQ(EditLine(ctx, row, vanish, refresh), LineEditResult::LineVanished);
        EXPECT_EQ(EditLine(ctx, row, ok, refresh), LineEditResult::NoLine);
        // Compared whole and in order: the four refused edits leave three messages between them.
        EXPECT_EQ(answers.texts(),
                  (QStringList{AddTexts::DialogPackingError, LineTexts::GoodsRemoved,
                               InvoiceTexts::LineVanished}));
        EXPECT_EQ(written, 2);
    }
}

} // namespace

// The TEST_P cases above run only through this instantiation; the QuantityShorthand tests are
// plain TESTs and do not depend on it.
TAVRIK_INSTANTIATE_DB_TEST(LineEditDb);
