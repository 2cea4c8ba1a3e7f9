// The lines of a correction copy on both engines: the reduced scan box, the quantity shorthand,
// the adding of goods with its zero-stock, sale-plan and warehouse refusals, weighed labels,
// baskets of single units, the repeated-goods rule, line edits and deletes, and the rule
// discount and percentage items after each change.
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/CorrectionLines.h"
#include "tests/retail/RetailFixture.h"
#include "tests/retail/RetailValues.h"
#include "tests/support/ScriptedAnswerer.h"

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;
using db::StoredProc;

namespace {

using test::q3;

// Each text is parsed twice with the same layouts, once with the default syntax and once with the
// reduced one. Any difference between the two expected commands therefore comes from the syntax
// argument alone.
TEST(ReducedScanBox, ReadsWhatItDoesNotKnowAsAGoodsCode)
{
    ScanLayouts l;
    l.weight.active = true;
    // None of the texts below begins with 255, so a weight part found in one of them cannot come
    // from a matching prefix.
    l.weight.prefix = QStringLiteral("255");
    l.weight.barLen = 13;
    // The start position counts from one: in 2112345012505 the five characters from the third on
    // are 12345, the goods part expected further down.
    l.weight.kCodeSP = 3;
    l.weight.kCodeLen = 5;
    l.receipt.active = true;
    // At twelve digits, 123456789012 has the length of a scale receipt. The full syntax takes it
    // as one, and the reduced syntax passes the same text on as a goods code.
    l.receipt.barLen = 12;
    const ScanSyntax reduced = ReducedScanSyntax();
    struct Case
    {
        const char* text;
        // The last row has the same command in both columns: the reduced box gives up the card,
        // text and receipt commands but still recognises the quantity shorthand, here refused
        // rather than looked up as goods.
        ScanCommand full, correction;
        const char* code; // the correction's code
    } cases[] = {
        {".", ScanCommand::ReadCustomerCard, ScanCommand::Goods, "."},
        {"@12", ScanCommand::KeepText, ScanCommand::Goods, "@12"},
        {"6260000000019#2", ScanCommand::Goods, ScanCommand::Goods, "6260000000019#2"},
        {"123456789012", ScanCommand::ScaleReceipt, ScanCommand::Goods, "123456789012"},
        {"+2", ScanCommand::QuantityRefused, ScanCommand::QuantityRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ParseScanText(text, false, l).command, c.full);
        const ScanAction a = ParseScanText(text, false, l, reduced);
        EXPECT_EQ(a.command, c.correction);
        // Code and mode are compared for goods only, so the empty code in the refused shorthand's
        // row is a filler and not an expectation.
        if (a.command == ScanCommand::Goods) {
            EXPECT_EQ(a.code, QString::fromUtf8(c.code));
            EXPECT_FALSE(a.quantityMode);
        }
    }
    // "255" takes any prefix on the sale counter only.
    EXPECT_FALSE(ParseScanText(u"2112345012505"_qs, false, l).weightGoodsPart.isEmpty());
    // The label begins with 21 while the layout asks for 255. The reduced syntax holds to the
    // prefix and leaves the goods part empty, so the text is handled as an ordinary code.
    EXPECT_TRUE(ParseScanText(u"2112345012505"_qs, false, l, reduced).weightGoodsPart.isEmpty());
    // With the prefix now matching, the reduced syntax does split the label. This shows that the
    // empty part above came from the prefix and not from weight labels being switched off.
    l.weight.prefix = QStringLiteral("21");
    EXPECT_EQ(ParseScanText(u"2112345012505"_qs, false, l, reduced).weightGoodsPart, u"12345"_qs);
    // "#" and "@" are dropped when typed; letters search even before a warehouse is chosen
    // (the search asks for it).
    for (QChar c : {QChar(u'#'), QChar(u'@')}) {
        // The two calls differ only in the syntax argument, which pins the dropping of these keys
        // to the reduced box and keeps the sale counter accepting them.
        EXPECT_EQ(ClassifyScanKey(c, false, true), ScanKeyAction::Insert);
        EXPECT_EQ(ClassifyScanKey(c, false, true, reduced), ScanKeyAction::Drop);
    }
    EXPECT_EQ(ClassifyScanKey(u'a', false, false, reduced), ScanKeyAction::SearchByName);
}

// These are checks of plain functions without a database. The fixture tests further down rely on
// the same roundings when they compare stored lines and headers.
TEST(CorrectionTotals, TheCorrectionRoundsUpwardWhereTheSaleCounterRoundsHalfToEven)
{
    // The parsed result is dereferenced at once, so every amount written in the tables below must
    // be a valid number.
    auto m = [](const char* s) { return *Currency::parse(QString::fromLatin1(s)); };
    // The kind "A" rule's discount: free kind, its value, the goods sum and tax, lines.
    struct RuleCase
    {
        // Kind 1 reads the value as a percentage of the goods sum plus tax: 10 % of 1000 + 90 is
        // 109. Kind 0 reads it as an amount, so 250.5 becomes 251. Kind 2 gives no discount here.
        int freeKind;
        const char *value, *sumPrice, *sumTax;
        // A percentage rule gives zero when the copy has no lines, even if a goods sum is still
        // passed in, as the row with 1000 and false shows.
        bool hasLines;
        const char* discount;
    } rules[] = {
        {1, "10", "1000", "90", true, "109"},   // exact
        {1, "10", "1085", "0", true, "109"},    // 108.5 upward (half to even would give 108)
        {1, "10", "1081", "0", true, "109"},    // 108.1 upward
        {1, "10", "1080", "0", true, "108"},    // whole: unchanged
        {1, "10", "1000", "0", false, "0"},     // no lines
        {0, "250.5", "1000", "0", true, "251"}, // an amount upward (half to even: 250)
        {0, "250", "1000", "0", true, "250"},
        {2, "10", "1000", "0", true, "0"}, // another free kind
    };
    for (const RuleCase& c : rules) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 of %3").arg(c.freeKind).arg(c.value, c.sumPrice).toStdString());
        DiscountRule rule;
        rule.DisCount_ID = QStringLiteral("1");
        rule.Dis_KindOfKala = QStringLiteral("A");
        rule.Dis_FreeKind = c.freeKind;
        rule.Dis_FreeQt = m(c.value);
        EXPECT_EQ(CorrectionRuleDiscount(rule, c.hasLines, m(c.sumPrice), m(c.sumTax)),
                  m(c.discount));
    }
    // Percentage items are kept to the ten-thousandth, the last place upward.
    struct PercentCase
    {
        // Upward means towards the larger number and not away from zero: half of -0.0003 is
        // -0.00015 and becomes -0.0001, while the positive twin 0.00015 becomes 0.0002.
        const char *base, *percent, *amount;
    } percents[] = {
        {"1001", "5", "50.05"},
        {"1000", "5", "50"},
        {"0.0003", "50", "0.0002"}, // 0.00015 upward
        {"-0.0003", "50", "-0.0001"},
    };
    for (const PercentCase& c : percents) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(ExactPercentOf(m(c.base), m(c.percent)), m(c.amount));
    }
    // A counted line's new quantity by the shorthand: the correction copy's process rounding
    // and the sale window's halves to even; weighed lines keep their decimals.
    struct QuantityCase
    {
        // Plus replaces the old quantity, slash adds to it and minus takes away from it: "+2" on 9
        // gives 2, "/0.4" on 3 gives 3.4 before rounding, and "-2.5" on 3 gives 0.5.
        char sign;
        const char *n, *old;
        bool weighed;
        // The refusal is decided after rounding. For 3 - 2.5 = 0.5 pieces the correction rounds up
        // to 1 and accepts, while the sale window rounds half to even, reaches 0 and refuses.
        // Weighed goods keep 0.5 on both sides.
        const char *correction, *sale; // nullptr: refused
    } quantities[] = {
        {'+', "2.5", "1", false, "3", "2"},       {'+', "3.5", "1", false, "4", "4"},
        {'+', "2.1", "1", false, "3", "2"},       {'/', "0.4", "3", false, "4", "3"},
        {'-', "2.5", "3", false, "1", nullptr},   {'-', "2.5", "3", true, "0.5", "0.5"},
        {'-', "3", "3", false, nullptr, nullptr}, {'+', "2", "9", false, "2", "2"},
    };
    for (const QuantityCase& c : quantities) {
        SCOPED_TRACE(QStringLiteral("%1%2 on %3")
                         .arg(QChar::fromLatin1(c.sign))
                         .arg(c.n, c.old)
                         .toStdString());
        const QuantityChange change{QChar::fromLatin1(c.sign), q3(c.n)};
        // The rounding is the optional last argument. Leaving it out in the next call selects the
        // sale window's halves to even, so a correction caller has to pass ProcessRounding itself.
        const auto correction = NewLineQuantity(change, q3(c.old), c.weighed, ProcessRounding);
        const auto sale = NewLineQuantity(change, q3(c.old), c.weighed);
        // Whole optionals are compared, so a refusal must come back as an empty result; a returned
        // quantity of zero would fail the test.
        EXPECT_EQ(correction, c.correction ? std::optional(q3(c.correction)) : std::nullopt);
        EXPECT_EQ(sale, c.sale ? std::optional(q3(c.sale)) : std::nullopt);
    }
}

// Each test gets a fresh CorrectionLines over a new working copy. Its dialog, tone and warehouse
// callbacks are replaced by recorders, so a test can drive it by typed text alone and then read
// the stored lines and header back.
class CorrectionLinesDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the connection, the temporary folder and the
        // store used below are not made by this class.
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار'), "
                     "('002', 'انبار دوم')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        // 0001 milk in boxes of 12, 0002 cheese by weight (technical code 12345, boxes of 4),
        // 0003 controlled with half a piece left, 0004 not kept in the warehouse, 0005 weighed
        // and controlled with half a kilo left, 0006 bread, 0007 without a price.
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeFani, U_Code1, K_PrRe, "
                     "K_NuInBox, Point_Flag, CtrMojodi) VALUES "
                     "('0001', 'شیر', '6260000000019', NULL, 1, 12000, 12, 0, 0), "
                     "('0002', 'پنیر', '6260000000026', '12345', 1, 50000, 4, 1, 0), "
                     "('0003', 'کره', '6260000000033', NULL, 1, 1000, 0, 0, 1), "
                     "('0004', 'ماست', '6260000000040', NULL, 1, 3000, 0, 0, 0), "
                     "('0005', 'گوشت', '6260000000057', NULL, 1, 400000, 0, 1, 1), "
                     "('0006', 'نان', '6260000000064', NULL, 1, 5000, 0, 0, 0), "
                     "('0007', 'نمک', '6260000000071', NULL, 1, 0, 0, 0, 0)");
        // 0004 gets no row at all, which is how goods count as not kept in a warehouse. 0001 has a
        // row with zero stock in 002, so it is known there when a later test moves its line to
        // that warehouse.
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0002', 10), ('001', '0003', 0.5), ('001', '0005', 0.5), "
                     "('001', '0006', 50), ('001', '0007', 5), ('002', '0001', 0)");
        lines = std::make_unique<CorrectionLines>(year());
        // Every helper below reads the working copy's id from ctx.id, so the copy must be created
        // before any line is seeded or entered.
        lines->ctx.id = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
        lines->A_Code = QStringLiteral("001");
        // A fixed date keeps the sale-plan cases independent of the day on which the tests run:
        // plan starts are written as offsets from it.
        lines->serverDate = QDate(2026, 12, 16);
        // The beeps are collected as pairs of frequency and duration, so their order can be
        // compared as well as their presence.
        lines->tone = [this](int hz, int ms) { tones.append({hz, ms}); };
        // The stock and the preset are recorded before the scripted answer changes the line. The
        // lists therefore hold what the dialog was opened with and not what it returned.
        lines->goodsLineDialog = [this](const GoodsRow& g, DialogLine& d, bool) {
            offered.append(g.Mojodi);
            presets.append(d);
            if (!dialogAnswer)
                return false;
            dialogAnswer(d);
            return true;
        };
        lines->settings.layouts.weight = test::LabelScale();
    }
    void TearDown() override
    {
        // The object goes before the base tears down, since it was built on the base's connection
        // and its callbacks point back into this fixture.
        lines.reset();
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // The id is read anew on each call. When a test points ctx.id at another copy, seed, all and
    // header follow it without further changes.
    qint64 tmpId() const { return lines->ctx.id; }
    // A line of the working copy as the review window's copy procedure leaves it.
    qint64 seed(const char* K_Code, const char* qty, const char* price, const char* desc = "",
                const char* tax = "0")
    {
        LineValues v;
        v.A_Code = QStringLiteral("001");
        v.K_Code = QString::fromLatin1(K_Code);
        v.K_Qty1 = q3(qty);
        v.Price = money(price);
        v.K_Tax = money(tax);
        v.K_Desc = QString::fromUtf8(desc);
        return serverStore->insertLine(tmpId(), v);
    }
    QList<InvoiceLine> all() { return serverStore->lines(tmpId()); }
    // The header must exist, as the result is dereferenced. Tests that empty TmpDFactor remove
    // only the lines and leave the header in place.
    InvoiceHeader header() { return *serverStore->header(tmpId()); }

    std::unique_ptr<CorrectionLines> lines;
    QList<std::pair<int, int>> tones;
    // The stock figure the dialog was given for the goods, one entry for each opening; when a line
    // is edited it includes the line's own quantity.
    QList<Quantity> offered;
    QList<DialogLine> presets;
    // While this is empty the dialog answers false, as if cancelled. A test that expects a line
    // from the dialog must set it first.
    std::function<void(DialogLine&)> dialogAnswer;
};

// The cases come in pairs around a limit: 3 - 3 = 0 is refused while 3 - 2 = 1 is taken, and 90000
// is accepted while 90001 is refused. In each refused case the line keeps its 3.
TEST_P(CorrectionLinesDb, TheQuantityShorthandChangesTheCurrentLine)
{
    struct Case
    {
        const char* goods;
        const char* before;
        const char* text;
        const char* after;
        QString message; // empty: none
    } cases[] = {
        {"0001", "3", "-3", "3", LineTexts::NotPositive},
        {"0001", "3", "-2", "1", {}},
        {"0001", "3", "/2", "5", {}},
        {"0001", "3", "+2", "2", {}},
        {"0001", "3", "+۴", "4", {}},
        {"0001", "3", "+90000", "90000", {}},
        {"0001", "3", "+90001", "3", ScanTexts::NotANumber},
        {"0001", "3", "+abc", "3", ScanTexts::NotANumberTypo},
        {"0001", "3", "/0.4", "4", {}}, // 3.4 rounds upward for goods counted by the piece
        {"0001", "3", "+2.5", "3", {}},
        {"0002", "3", "-2.5", "0.5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::ScriptedAnswerer answers;
        // Only the case's own line may remain, because the header's sum is compared with that
        // single line.
        exec(year(), "DELETE FROM TmpDFactor");
        const qint64 row = seed(c.goods, c.before, "1000", "فروشنده ۱");
        const EnterResult e = lines->Enter(QString::fromUtf8(c.text), row);
        // The box is cleared after a refused shorthand too, unlike after an unknown code, where
        // the text stays selected.
        EXPECT_EQ(e.add.box, BoxAfter::Clear);
        const auto line = serverStore->line(tmpId(), row);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->K_Qty1, q3(c.after));
        // The line keeps its description and the header follows.
        EXPECT_EQ(line->K_Desc, u"فروشنده ۱"_qs);
        // At a price of 1000, "-2" on 3 leaves one piece and a header sum of 1000. In the refused
        // cases the sum expected is that of the unchanged quantity, 3000.
        EXPECT_EQ(header().Sum_Price, LineSumPrice(money("1000"), q3(c.after)));
        EXPECT_EQ(answers.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
    // No current line: the shorthand is refused.
    test::ScriptedAnswerer answers;
    // Row id 0 stands for no current line. The text itself is the same "+2" that was accepted
    // above, so only the missing line causes the refusal.
    lines->Enter(QStringLiteral("+2"), 0);
    EXPECT_EQ(answers.texts(), QStringList{ScanTexts::NotANumber});
}

// One copy is carried through all the steps, so the line counts build on each other: one line
// after the milk, two after the meat, and still two after both later refusals.
TEST_P(CorrectionLinesDb, CodesAddSingleUnitsAndRefuseWhatTheCorrectionMayNotTake)
{
    test::ScriptedAnswerer answers;
    // The same code twice grows its line; packages follow the quantity.
    lines->Enter(QStringLiteral("6260000000019"), 0);
    lines->Enter(QStringLiteral("6260000000019"), 0);
    QList<InvoiceLine> l = all();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].K_Qty1, q3("2"));
    // Packages are the quantity divided by the box size and kept to two decimals: 2 / 12 = 0.1667
    // becomes 0.17.
    EXPECT_EQ(l[0].K_Qty2, q3("0.17"));
    EXPECT_EQ(l[0].Price, money("12000"));
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(tones.isEmpty());

    // A code nobody has: 50 ms, then the speaker off, and the message; the text is selected.
    EXPECT_EQ(lines->Enter(QStringLiteral("999"), 0).add.box, BoxAfter::Select);
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::NotFound});
    EXPECT_EQ(tones, (QList<std::pair<int, int>>{{3300, 50}, {0, 0}}));

    // Controlled stock of half a piece refuses goods by the piece; a weighed goods with the
    // same stock goes on to the goods-line dialog (weighed goods typed by code need it).
    answers.clear();
    tones.clear();
    // The answer is set before the piece goods are entered, so the empty list of presets below
    // means that the dialog was not opened, and not that it was cancelled.
    dialogAnswer = [](DialogLine& d) { d.quantity = q3("0.4"); };
    lines->Enter(QStringLiteral("6260000000033"), 0);
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::ZeroStock});
    EXPECT_EQ(tones, (QList<std::pair<int, int>>{{3300, 50}, {0, 0}}));
    EXPECT_TRUE(presets.isEmpty());
    answers.clear();
    // The half kilo covers the 0.4 that the dialog returns. The same stock figure refused the
    // piece goods just before, so the zero-stock test depends on whether the goods are weighed.
    lines->Enter(QStringLiteral("6260000000057"), 0);
    EXPECT_TRUE(answers.texts().isEmpty());
    ASSERT_EQ(presets.size(), 1);
    l = all();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1].K_Code, u"0005"_qs);
    EXPECT_EQ(l[1].K_Qty1, q3("0.4"));

    // No price: the box with OK and Retry; without capability 3 nothing is added.
    answers.clear();
    // The answer is OK and not Retry, which ends the question with the price still at zero.
    answers.answerMessage(mrOk);
    EXPECT_EQ(lines->Enter(QStringLiteral("6260000000071"), 0).add.outcome, AddOutcome::Refused);
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::NoPrice});
    EXPECT_EQ(all().size(), 2);

    // With no warehouse chosen every code answers with the warehouse message.
    answers.clear();
    int dropDowns = 0;
    // The callback counts into a local variable by reference, so it must not be called once this
    // test body has ended.
    lines->chooseWarehouse = [&] { ++dropDowns; };
    // Milk was accepted at the start of this test, so the refusal that follows comes from the
    // empty warehouse code alone.
    lines->A_Code.clear();
    lines->Enter(QStringLiteral("6260000000019"), 0);
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::ChooseWarehouse});
    EXPECT_EQ(dropDowns, 1);
    EXPECT_EQ(all().size(), 2);
}

TEST_P(CorrectionLinesDb, WeighedLabelsCarryTheirWeightIntoQuantityAndPackages)
{
    test::ScriptedAnswerer answers;
    // 1.25 kg in boxes of 4: 0.31 packages (not 1 / 4).
    lines->Enter(QStringLiteral("2112345012505"), 0);
    QList<InvoiceLine> l = all();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].K_Code, u"0002"_qs);
    EXPECT_EQ(l[0].K_Qty1, q3("1.25"));
    // 1.25 / 4 = 0.3125 is kept as 0.31. Dropping the decimals of the weight before dividing would
    // give 0.25.
    EXPECT_EQ(l[0].K_Qty2, q3("0.31"));
    EXPECT_EQ(l[0].Sum_Price, money("62500"));
    // A second label grows the line by its weight.
    lines->Enter(QStringLiteral("2112345005000"), 0);
    l = all();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].K_Qty1, q3("1.75"));
    EXPECT_EQ(l[0].K_Qty2, q3("0.44"));
    // A label of another length, or without the prefix, is an ordinary code: none here.
    for (const char* text : {"211234501250", "2212345012505"}) {
        // The first text is one digit short of the label length and the second begins with 22.
        // Each fails one condition of the layout while still containing the technical code 12345.
        SCOPED_TRACE(text);
        answers.clear();
        lines->Enter(QString::fromLatin1(text), 0);
        EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::NotFound});
    }
    EXPECT_EQ(all().size(), 1);
}

TEST_P(CorrectionLinesDb, SalePlanGoodsAreRefusedAsNewLinesOnly)
{
    struct Case
    {
        const char* name;
        int active;
        // Negative numbers lie in the past. The plan binds once its start is not after the server
        // date, so -3 refuses the goods and 1 does not.
        int startsInDays; // from the server date
        bool refused;
    } cases[] = {
        {"an active plan that has started", 1, -3, true},
        {"an inactive plan", 0, -3, false},
        {"a plan that starts tomorrow", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty copy and a single plan. The plan's detail rows are removed
        // before the headers they belong to.
        exec(year(), "DELETE FROM TmpDFactor");
        exec(year(), "DELETE FROM SaleCondition_D");
        exec(year(), "DELETE FROM SaleCondition_H");
        Query h(year(), QStringLiteral("INSERT INTO SaleCondition_H (SCH_Name, SCH_AzDate, "
                                       "SCh_Active) VALUES ('طرح', :D, :A)"));
        h.bind(QStringLiteral("D"), lines->serverDate.addDays(c.startsInDays).startOfDay())
            .bind(QStringLiteral("A"), c.active)
            .exec();
        // The headers were emptied above, so the largest id is that of the plan just inserted.
        exec(year(), "INSERT INTO SaleCondition_D (HID, K_Code) SELECT MAX(SCH_ID), '0001' FROM "
                     "SaleCondition_H");
        test::ScriptedAnswerer answers;
        lines->Enter(QStringLiteral("6260000000019"), 0);
        EXPECT_EQ(all().size(), c.refused ? 0 : 1);
        EXPECT_EQ(answers.texts(),
                  c.refused ? QStringList{CorrectionTexts::SalePlan} : QStringList());
    }
    // The invoice's own line of such goods can still grow and change.
    test::ScriptedAnswerer answers;
    // The plan left over from the last case is made active with a start in the past, which puts
    // milk back under the refusal shown by the first case.
    Query(year(), QStringLiteral("UPDATE SaleCondition_H SET SCh_Active = 1, SCH_AzDate = :D"))
        .bind(QStringLiteral("D"), lines->serverDate.addDays(-10).startOfDay())
        .exec();
    exec(year(), "DELETE FROM TmpDFactor");
    const qint64 row = seed("0001", "3", "12000");
    lines->Enter(QStringLiteral("6260000000019"), row);
    lines->Enter(QStringLiteral("/2"), row);
    // The seeded 3 grows by one with the scanned code and by two with the shorthand, which gives
    // 6. Neither step is stopped by the plan, because both work on a line that already exists.
    EXPECT_EQ(serverStore->line(tmpId(), row)->K_Qty1, q3("6"));
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(CorrectionLinesDb, BasketsAddSingleUnitsAndSkipWhatCannotBeSold)
{
    // Only Pos_Isbasket separates the two keys: both have goods attached below, so the second one
    // adding nothing cannot be put down to an empty basket.
    exec(year(), "INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, Pos_KeyTitle, "
                 "Pos_Isbasket) VALUES ('B', 'صبحانه', 'b', 1), ('C', 'شام', 'c', 0)");
    // The row id is given by the database, so it is looked up by title before the basket's goods
    // can refer to it.
    const auto keyRow = [this](const char* title) {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Row_Id FROM Pos_Key_Redifinition "
                                            "WHERE Pos_KeyTitle = :T"),
                             {{QStringLiteral("T"), QString::fromLatin1(title)}})
            .toInt64();
    };
    // The first goods is not kept in the warehouse; bread has no count and three in its
    // quantity; the salt has no price.
    Query(year(), QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price, "
                                 "K_Num) VALUES (:B, '0004', 1, 0, 1), (:B, '0001', 5, 99, 2), "
                                 "(:B, '0006', 3, 0, NULL), (:B, '0007', 1, 0, 1), "
                                 "(:C, '0006', 1, 0, 1)"))
        .bind(QStringLiteral("B"), qlonglong(keyRow("b")))
        .bind(QStringLiteral("C"), qlonglong(keyRow("c")))
        .exec();
    test::ScriptedAnswerer answers;
    // The result counts goods and not units: milk and bread make 2, although their quantities are
    // 2 and 3.
    EXPECT_EQ(lines->AddBasket(u'B'), 2);
    const QList<InvoiceLine> l = all();
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].K_Code, u"0001"_qs);
    // The count K_Num goes before K_Qty, so milk gets 2 and not 5. Bread has no count and falls
    // back to its K_Qty of 3.
    EXPECT_EQ(l[0].K_Qty1, q3("2"));
    EXPECT_EQ(l[0].Price, money("12000")); // the regular price, not the basket's
    EXPECT_EQ(l[1].K_Code, u"0006"_qs);
    EXPECT_EQ(l[1].K_Qty1, q3("3"));
    // Two goods are left out, the yoghurt and the salt, but the operator gets a single message for
    // the whole basket.
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::BasketSkipped});
    // A key that is not a basket adds nothing and says nothing.
    answers.clear();
    EXPECT_EQ(lines->AddBasket(u'c'), 0);
    EXPECT_TRUE(answers.texts().isEmpty());
}

// The dialog returns 4 in every case. A first line still at 3 therefore means that a second line
// was added, and a first line at 4 means that it was changed. The quantity is replaced and not
// added, or it would be 7.
TEST_P(CorrectionLinesDb, TheRepeatedGoodsRuleEditsOrAddsALine)
{
    struct Case
    {
        const char* name;
        int action;
        int answer; // to the question of action 2
        int lines;
        const char* firstQty;
        QString message;
    } cases[] = {
        {"no check: a new line", 0, 0, 2, "3", {}},
        {"the notice, then the line changed", 1, 0, 1, "4", CorrectionTexts::RepeatedNotice},
        {"Yes: a new line", 2, mrYes, 2, "3", AddTexts::RepeatedQuestion},
        {"No: the line changed", 2, mrNo, 1, "4", AddTexts::RepeatedQuestion},
        {"Cancel: the line changed", 2, mrCancel, 1, "4", AddTexts::RepeatedQuestion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(year(), "DELETE FROM TmpDFactor");
        const qint64 row = seed("0001", "3", "11000", "فروشنده");
        // The stored line gets a discount so that the zero discount in the preset below shows it
        // was left out, and not that there was none.
        exec(year(), "UPDATE TmpDFactor SET Takhfif = 500");
        presets.clear();
        test::ScriptedAnswerer answers;
        // An answer is queued only for the action that asks a question. The notice of action 1 is
        // shown without one.
        if (c.action == 2)
            answers.answerMessage(c.answer);
        lines->SysActionOnRepeatKala = c.action;
        dialogAnswer = [](DialogLine& d) { d.quantity = q3("4"); };
        EXPECT_TRUE(lines->RunGoodsLineDialog(*lines->goodsRow(u"001"_qs, u"0001"_qs)));
        const QList<InvoiceLine> l = all();
        ASSERT_EQ(l.size(), c.lines);
        EXPECT_EQ(l[0].RowID, row);
        EXPECT_EQ(l[0].K_Qty1, q3(c.firstQty));
        EXPECT_EQ(l[0].K_Desc, u"فروشنده"_qs);
        EXPECT_EQ(answers.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        ASSERT_EQ(presets.size(), 1);
        if (c.action != 0) {
            // Preset from the line, without its discount.
            EXPECT_EQ(presets[0].price, money("11000"));
            EXPECT_EQ(presets[0].discount, Currency());
            // RecordId tells the dialog's result where to go: 0 adds a new line and a row id
            // changes that line. After Yes the preset still comes from the old line, but its
            // RecordId is 0.
            EXPECT_EQ(presets[0].RecordId, c.answer == mrYes ? 0 : row);
        } else {
            // Without the check the existing line is not consulted, so the price offered is the
            // regular 12000 and not the line's 11000.
            EXPECT_EQ(presets[0].price, money("12000"));
        }
    }
}

TEST_P(CorrectionLinesDb, EditingALineOffersItsOwnQuantityAsStock)
{
    test::ScriptedAnswerer answers;
    // With no stock left, any quantity offered can only be the line's own. Stock 0 plus the line's
    // 3 gives the 3 expected below.
    exec(year(), "UPDATE Inventory SET Mojodi = 0 WHERE K_Code = '0001'");
    exec(year(), "UPDATE KalaId SET VisibilityOnFactorSearch = 1 WHERE K_Code = '0001'");
    const qint64 row = seed("0001", "3", "12000", "قدیم");
    // The quantity is given in packages: 2 boxes of 12 are stored as 24 pieces, and 24 × 11000
    // gives the header sum of 264000.
    dialogAnswer = [](DialogLine& d) {
        d.quantity = q3("2");
        d.packing = SP_Pack;
        d.price = Currency::fromRials(11000);
        d.desc = QStringLiteral("نو");
    };
    ASSERT_TRUE(lines->EditLine(row));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], q3("3"));
    EXPECT_EQ(presets[0].quantity, q3("3"));
    EXPECT_EQ(presets[0].desc, u"قدیم"_qs);
    auto line = serverStore->line(tmpId(), row);
    EXPECT_EQ(line->K_Qty1, q3("24")); // two boxes of 12
    EXPECT_EQ(line->K_Qty2, q3("2"));
    EXPECT_EQ(line->Price, money("11000"));
    EXPECT_EQ(line->K_Desc, u"نو"_qs);
    EXPECT_EQ(header().Sum_Price, money("264000"));

    // A line in another warehouse moves the box there.
    QString followed;
    // The callback writes to a local string by reference, so it is valid only for the length of
    // this test.
    lines->warehouseChanged = [&](const QString& a) { followed = a; };
    exec(year(), "UPDATE TmpDFactor SET A_Code = '002'");
    ASSERT_TRUE(lines->EditLine(row));
    EXPECT_EQ(followed, u"002"_qs);
    EXPECT_EQ(lines->A_Code, u"002"_qs);
    // A goods the goods query no longer returns cannot be edited, but can be deleted.
    exec(year(), "UPDATE KalaId SET Active = 0 WHERE K_Code = '0001'");
    EXPECT_FALSE(lines->EditLine(row));
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::GoodsRemoved});
    answers.clear();
    // The two answers are used in the order they are queued: the first DeleteLine gets No and
    // leaves the line, the second gets Yes and removes it.
    answers.answerMessage(mrNo).answerMessage(mrYes);
    EXPECT_FALSE(lines->DeleteLine(row));
    EXPECT_EQ(all().size(), 1);
    EXPECT_TRUE(lines->DeleteLine(row));
    EXPECT_TRUE(all().isEmpty());
    EXPECT_EQ(answers.texts(), (QStringList{InvoiceTexts::AskDelete, InvoiceTexts::AskDelete}));
}

TEST_P(CorrectionLinesDb, EveryChangeRecomputesTheRuleDiscountAndThePercentages)
{
    test::ScriptedAnswerer answers;
    // This is a reference into the context that CorrectionLines works with, so changes to the rule
    // count at the next recalculation without being handed over.
    DiscountRule& rule = lines->ctx.rule;
    rule.DisCount_ID = QStringLiteral("1");
    rule.Dis_KindOfKala = QStringLiteral("A");
    rule.Dis_FreeKind = 1;
    rule.Dis_FreeQt = Currency::fromRials(10);
    // Price and tax both enter the base: 10 % of 1000 + 90 gives the 109 expected below.
    const qint64 row = seed("0001", "1", "1000", "", "90");
    lines->RefreshCorrectionTotals();
    EXPECT_EQ(header().Un_Takhfif, money("109"));
    answers.answerMessage(mrYes);
    ASSERT_TRUE(lines->DeleteLine(row));
    // DeleteLine recomputes by itself. With the last line gone the rule has nothing to work on and
    // the discount returns to zero.
    EXPECT_EQ(header().Un_Takhfif, Currency());

    // A deduction of 5 %: from the goods sum with tax less the invoice discount, unrounded.
    rule = DiscountRule{};
    // With the rule blanked, the invoice discount set by hand in each case below stays as it is
    // instead of being replaced by a computed one.
    exec(year(), "INSERT INTO OU (OU_Id, OU_Kind) VALUES (1, 0)");
    // The item is attached once and outlives the lines deleted in each case. Its amount starts at
    // zero, so the deductions compared below must come from the 5 % as each case recomputes it.
    ASSERT_TRUE(serverStore->addItem(tmpId(), 1, 0, Currency(), QStringLiteral("کسر"),
                                     QStringLiteral("D"), Currency::fromRials(5)));
    struct Case
    {
        const char* price;
        const char* unTakhfif;
        const char* deduction;
    } cases[] = {{"1000", "0", "50"}, {"1000", "100", "45"}, {"1001", "0", "50.05"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price + std::string(" less ") + c.unTakhfif);
        exec(year(), "DELETE FROM TmpDFactor");
        seed("0001", "1", c.price);
        serverStore->setInvoiceDiscount(tmpId(), money(c.unTakhfif));
        const InvoiceHeader h = lines->RefreshCorrectionTotals();
        // The invoice discount comes off before the percentage is taken: (1000 - 100) × 5 % = 45,
        // which leaves a total of 1000 - 100 - 45 = 855.
        EXPECT_EQ(h.Sum_Kahandeh, money(c.deduction));
        EXPECT_EQ(h.Tot_Price, money(c.price) - money(c.unTakhfif) - money(c.deduction));
    }
}

TEST_P(CorrectionLinesDb, ACopyOfAnIssuedInvoiceShowsItsLinesAndTakesTheChanges)
{
    // The invoice has two keys: the copying procedure takes the number 5, while IssuedLines takes
    // the id 50. Using different values catches a mix-up of the two.
    exec(year(), "INSERT INTO H_Retail (R_Nu, R_Id, R_Date, SumPrice, SumTakhfif) VALUES "
                 "(5, 50, '2026-12-15 10:00:00', 41000, 1000)");
    exec(year(), "INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Qty1, K_Qty2, Price, Sum_Price, "
                 "Sum_Takhfif, Tax, Duty, K_Desc) VALUES "
                 "(5, '001', '0001', 3, 0.25, 12000, 36000, 1000, 0, 0, 'P12'), "
                 "(5, '001', '0006', 1, 0, 5000, 5000, 0, 0, 0, NULL)");
    StoredProc sp(year(), QStringLiteral("Create_View_Retail;1"));
    sp.param(QStringLiteral("R_Nu")) = 5;
    sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
    sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
    sp.param(QStringLiteral("CallForBfo")) = 0;
    sp.execProc();
    // The procedure hands the new copy's id back as its return value; it must be positive before
    // anything below can use it.
    const qint64 copy = sp.returnValue();
    ASSERT_GT(copy, 0);
    // From here on the helpers and Enter work on the procedure's copy and not on the empty one
    // made during set-up.
    lines->ctx.id = copy;

    const QList<ReviewLine> issued = IssuedLines(year(), 50);
    QList<ReviewLine> working = WorkingCopyLines(year(), copy);
    ASSERT_EQ(issued.size(), 2);
    ASSERT_EQ(working.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(working[i].K_Code, issued[i].K_Code);
        EXPECT_EQ(working[i].K_Qty1, issued[i].K_Qty1);
        EXPECT_EQ(working[i].Takhfif, issued[i].Takhfif);
        EXPECT_EQ(working[i].Sum_Price, issued[i].Sum_Price);
        EXPECT_EQ(working[i].A_Name, u"انبار"_qs);
    }
    // The review shows a line's sum after its own discount: 36000 - 1000 = 35000, and not the
    // 36000 stored in D_Retail.
    EXPECT_EQ(issued[0].Sum_Price, money("35000"));

    test::ScriptedAnswerer answers;
    // The row id has to be the copy's own, taken from the working lines, because Enter looks up
    // the current line in the working copy.
    lines->Enter(QStringLiteral("-1"), working[0].RowID);
    lines->Enter(QStringLiteral("6260000000064"), 0);
    // The earlier list is a snapshot, so it is loaded again to see the changes.
    working = WorkingCopyLines(year(), copy);
    ASSERT_EQ(working.size(), 2);
    EXPECT_EQ(working[0].K_Qty1, q3("2"));
    EXPECT_EQ(working[0].K_Desc, u"P12"_qs);
    EXPECT_EQ(working[1].K_Qty1, q3("2"));
    // Milk went from 3 to 2 and bread from 1 to 2, so the sum is 2 × 12000 + 2 × 5000 = 34000.
    EXPECT_EQ(header().Sum_Price, money("34000"));
    EXPECT_TRUE(answers.texts().isEmpty());
    // The issued invoice itself is untouched.
    EXPECT_EQ(IssuedLines(year(), 50)[0].K_Qty1, q3("3"));
}

// The parameterised tests above are only patterns. This line creates the runs, and without it none
// of the CorrectionLinesDb tests would be executed.
TAVRIK_INSTANTIATE_DB_TEST(CorrectionLinesDb);

} // namespace
