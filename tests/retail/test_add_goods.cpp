// Adding goods to a working invoice in both stores on both engines: scanned codes with and
// without a quantity, repeated codes, weight barcodes, the stock and price refusals, baskets
// with a goods missing from the warehouse, scale receipts and the seller of a line.
#include "common/ConversionError.h"
#include "platform/station/ErrorLog.h"
#include "retail/AddGoods.h"
#include "tests/retail/RetailFixture.h"
#include "tests/retail/RetailValues.h"
#include "tests/support/ScriptedAnswerer.h"

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

using test::q3;

// Each test repeats its steps for the local and the server store, but goods, prices and stock come
// from the one company-year database. A test that changes those rows therefore has to put them
// back before the loop reaches the next store.
class AddGoodsDb : public test::RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        // The log goes into the test's temporary folder, so errors provoked here do not land in a
        // log outside it.
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        // 0001 packed milk, 0002 cheese by weight (technical code 12345), 0003 controlled
        // with half a piece left, 0004 not kept in the warehouse, 0005 and 0006 the counter
        // scale's goods (weighed and by the piece).
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeFani, U_Code1, K_PrRe, "
                     "K_NuInBox, Point_Flag, CtrMojodi) VALUES "
                     "('0001', 'شیر', '6260000000019', NULL, 1, 12000, 12, 0, 0), "
                     "('0002', 'پنیر', '6260000000026', '12345', 1, 50000, 0, 1, 0), "
                     "('0003', 'کره', '6260000000033', NULL, 1, 1000, 0, 0, 1), "
                     "('0004', 'ماست', '6260000000040', NULL, 1, 3000, 0, 0, 0), "
                     "('0005', 'گوشت', NULL, 'P77', 1, 400000, 0, 1, 0), "
                     "('0006', 'نان', NULL, 'P78', 1, 5000, 0, 0, 0)");
        // Goods 0004 has no row here at all, which is what "not kept in the warehouse" means to
        // the basket test. The 0.5 of goods 0003 is less than the one piece a plain scan asks for,
        // so that scan raises the stock question.
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0002', 10), ('001', '0003', 0.5), ('001', '0005', 20), "
                     "('001', '0006', 50)");
    }
    void TearDown() override
    {
        // The log path lies in m_dir, which is deleted with the fixture, so the name is cleared
        // first.
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // Each call creates a new, empty working invoice in the store. A test that needs a clean line
    // count takes a second context instead of deleting lines.
    LineContext context(WorkingInvoiceStore* store)
    {
        LineContext ctx;
        ctx.store = store;
        ctx.id = store->create(QStringLiteral("1"), QStringLiteral("7"));
        return ctx;
    }
    static ScanLayouts scales()
    {
        ScanLayouts l;
        l.weight = test::LabelScale();
        return l;
    }
    // Scans each text as the Enter key does and answers the lines.
    QList<InvoiceLine> scan(GoodsAdder& adder, LineContext& ctx, const QStringList& texts)
    {
        // The outcome of ScanGoods is dropped, so a refusal shows only as a missing line or as a
        // text the answerer recorded. The layouts are read from m_settings at this point and must
        // be set before the scan. An exception from parsing ends the loop and reaches the test.
        for (const QString& t : texts)
            adder.ScanGoods(ParseScanText(t, false, m_settings.layouts));
        // This is the whole invoice, so a count includes lines from earlier scans with the same
        // context.
        return ctx.store->lines(ctx.id);
    }
    // The pointers are borrowed from the fixture, which owns the stores until TearDown.
    std::vector<WorkingInvoiceStore*> stores() { return {localStore.get(), serverStore.get()}; }

    // GoogleTest builds a new fixture for each test, but the settings carry over from one store's
    // pass to the next. Tests that change them set them again inside the loop.
    AddSettings m_settings;
};

TEST_P(AddGoodsDb, ScannedCodesMakeOrGrowLines)
{
    // `lines` lists the expected goods and quantities in invoice order, and an empty list means
    // the scan is refused. The weight case adds up two labels: after "21" and "12345", the digits
    // 01 250 are 1.25 kg and 00 500 are 0.5 kg, so the one line holds 1.75.
    struct Case
    {
        const char* name;
        bool repeatMakesNewLine;
        QStringList texts;
        std::vector<std::pair<const char*, const char*>> lines; // goods, quantity
    } cases[] = {
        {"a quantity after #", false, {"6260000000019#2.5"}, {{"0001", "2.5"}}},
        {"Persian digits", false, {"۶۲۶۰۰۰۰۰۰۰۰۱۹#۳"}, {{"0001", "3"}}},
        {"the same code grows its line",
         false,
         {"6260000000019", "6260000000019#2"},
         {{"0001", "3"}}},
        {"or makes a new one",
         true,
         {"6260000000019", "6260000000019"},
         {{"0001", "1"}, {"0001", "1"}}},
        {"a weight barcode, twice", false, {"2112345012505", "2112345005000"}, {{"0002", "1.75"}}},
        {"nor does a negative one", false, {"6260000000019#-2"}, {}},
    };
    for (WorkingInvoiceStore* store : stores()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(store->isLocal() ? "local: " : "server: ") + c.name);
            test::ScriptedAnswerer answers;
            // A new invoice for each case keeps the lines of one case from being grown by the
            // next.
            LineContext ctx = context(store);
            m_settings.layouts = scales();
            m_settings.OnRepeatBarcodeR = c.repeatMakesNewLine;
            GoodsAdder adder(ctx, m_settings);
            adder.A_Code = QStringLiteral("001");
            const QList<InvoiceLine> lines = scan(adder, ctx, c.texts);
            // This has to be an ASSERT, because the loop below indexes `lines` by the expected
            // count.
            ASSERT_EQ(lines.size(), qsizetype(c.lines.size()));
            for (size_t i = 0; i < c.lines.size(); ++i) {
                EXPECT_EQ(lines[i].K_Code, QString::fromLatin1(c.lines[i].first));
                EXPECT_EQ(lines[i].K_Qty1, q3(c.lines[i].second));
            }
            // A refused case must give exactly one message, and an accepted one none.
            EXPECT_EQ(answers.texts().size(), c.lines.empty() ? 1 : 0);
        }
    }
}

// A goods that needs the goods-line dialog (here weighed) starts it from the quantity typed
// after "#", else from one.
TEST_P(AddGoodsDb, TheGoodsLineDialogStartsFromTheQuantityAfterTheHash)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        m_settings.layouts = scales();
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        QList<Quantity> shown;
        // Stands in for the dialog: it notes the quantity offered and returns true, as if the user
        // had confirmed it unchanged.
        adder.goodsLineDialog = [&](const GoodsRow&, DialogLine& d) {
            shown << d.quantity;
            return true;
        };
        test::ScriptedAnswerer answers;
        const QList<InvoiceLine> lines =
            scan(adder, ctx, {QStringLiteral("6260000000026#45"), QStringLiteral("6260000000026")});
        EXPECT_EQ(shown, (QList<Quantity>{q3("45"), q3("1")}));
        // The second scan of the same goods makes its own line here, and the first keeps its 45
        // instead of growing to 46.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].K_Qty1, q3("45"));
    }
}

// A quantity after "#" that is no number is an error for the application's handler, and a
// database error of the lookup is that error, not "goods not found"; neither adds a line.
TEST_P(AddGoodsDb, ErrorsOfTheCodeAreNotRefusals)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        test::ScriptedAnswerer answers;
        LineContext ctx = context(store);
        m_settings.layouts = scales();
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        EXPECT_THROW(scan(adder, ctx, {QStringLiteral("6260000000019#x")}), ConversionError);
        // With the table renamed the lookup fails in the database itself, which differs from
        // finding no row. The check after it is an EXPECT and not an ASSERT, so that the table
        // gets its name back even when the check fails; the next store's pass needs it.
        exec(year(), "ALTER TABLE Inventory RENAME TO Inventory_Gone");
        EXPECT_THROW(scan(adder, ctx, {QStringLiteral("6260000000019")}), GoodsLookupError);
        exec(year(), "ALTER TABLE Inventory_Gone RENAME TO Inventory");
        EXPECT_TRUE(ctx.store->lines(ctx.id).isEmpty());
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    }
}

TEST_P(AddGoodsDb, WeighedGoodsTakeTheirPriceAndQuantityFromTheLabel)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        // Set again in each pass, because the end of this loop turns the weight layout into a
        // price layout.
        m_settings.layouts = scales();
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        QList<InvoiceLine> lines = scan(adder, ctx, {QStringLiteral("2112345012505")});
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].Price, Currency::fromRials(50000));
        // The label's 01250 is 1.25 kg, and 1.25 × 50,000 = 62,500.
        EXPECT_EQ(lines[0].Sum_Price, Currency::fromRials(62500));
        EXPECT_TRUE(lines[0].K_PointFlag);

        // A label with the price part and no price on the goods: the label's price; without
        // either the weighed-goods message and no line.
        exec(year(), "UPDATE KalaId SET K_PrRe = 0 WHERE K_Code = '0002'");
        test::ScriptedAnswerer answers;
        // The second invoice starts empty, so the refused scan can be checked by an empty list. It
        // is still empty when the price label is scanned, which then gives exactly one line.
        LineContext ctx2 = context(store);
        GoodsAdder noPrice(ctx2, m_settings);
        noPrice.A_Code = QStringLiteral("001");
        EXPECT_TRUE(scan(noPrice, ctx2, {QStringLiteral("2112345012505")}).isEmpty());
        EXPECT_EQ(answers.texts(), QStringList{AddTexts::WeighedNoPrice});
        // The same label is now read another way. With the weight lengths at zero, the five digits
        // from position 8, 01250, are the price: 1250 tomans, ten rials each, make 12,500. No
        // weight is left to read, so the quantity is one.
        m_settings.layouts.weight.weightLen = 0;
        m_settings.layouts.weight.intLen = m_settings.layouts.weight.decLen = 0;
        m_settings.layouts.weight.priceSP = 8;
        m_settings.layouts.weight.priceLen = 5;
        GoodsAdder byPrice(ctx2, m_settings);
        byPrice.A_Code = QStringLiteral("001");
        lines = scan(byPrice, ctx2, {QStringLiteral("2112345012505")});
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].Price, Currency::fromRials(12500)); // 1250 tomans
        EXPECT_EQ(lines[0].K_Qty1, q3("1"));
        // The next store's pass expects the goods to have its price again.
        exec(year(), "UPDATE KalaId SET K_PrRe = 50000 WHERE K_Code = '0002'");
    }
}

TEST_P(AddGoodsDb, StockAndCodeRefusals)
{
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        m_settings.SingleErrorOnNotFound = false;
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        // Counted over two adders, `adder` and `listing`, so the expected numbers run on from 1 to
        // 4. The third adder, `alert`, sets no tone and leaves the count alone.
        int tones = 0;
        adder.tone = [&] { ++tones; };
        test::ScriptedAnswerer answers;
        // Half a piece of a controlled goods: OK at the question keeps it off the invoice,
        // Retry adds it anyway.
        answers.answerMessage(mrOk).answerMessage(2 /* Retry closes as Cancel */);
        // The two scans use up the two queued answers in order. Both sound the tone, but only the
        // second leaves a line, and that line stays on the invoice and is part of the counts
        // further down.
        EXPECT_TRUE(scan(adder, ctx, {QStringLiteral("6260000000033")}).isEmpty());
        EXPECT_EQ(scan(adder, ctx, {QStringLiteral("6260000000033")}).size(), 1);
        EXPECT_EQ(tones, 2);
        // A code nobody has: the tone and the message naming the last line.
        answers.clear();
        answers.answerMessage(mrOk);
        EXPECT_EQ(scan(adder, ctx, {QStringLiteral("999")}).size(), 1);
        EXPECT_EQ(tones, 3);
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_EQ(answers.texts()[0], AddTexts::NotFound + QString());
        // The list of codes not found takes it without a box.
        m_settings.SingleErrorOnNotFound = true;
        GoodsAdder listing(ctx, m_settings);
        listing.A_Code = QStringLiteral("001");
        listing.tone = [&] { ++tones; };
        answers.clear();
        // ScanGoods is called directly because scan() drops the outcome. Empty layouts are enough,
        // since 999 is not meant as a label.
        EXPECT_EQ(listing.ScanGoods(ParseScanText(QStringLiteral("999"), false, {})).outcome,
                  AddOutcome::NotFoundListed);
        EXPECT_TRUE(answers.texts().isEmpty());
        EXPECT_EQ(tones, 4);
        m_settings.SingleErrorOnNotFound = false;
        // With the stock alert on, more than the stock is refused.
        m_settings.AlertOnMojodi = true;
        // The refusal is tested with both switches on: the alert in the settings and stock control
        // on the goods. Goods 0001 has 100 in stock, so 101 is refused and the invoice keeps its
        // one earlier line.
        exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'");
        GoodsAdder alert(ctx, m_settings);
        alert.A_Code = QStringLiteral("001");
        EXPECT_EQ(scan(alert, ctx, {QStringLiteral("6260000000019#101")}).size(), 1);
        EXPECT_EQ(answers.texts(), QStringList{AddTexts::OverStock});
        // So is a quantity change beyond it, and the line stays as it was.
        answers.clear();
        // Exactly the stock is still accepted: 100 of 100 becomes the second line.
        const QList<InvoiceLine> two = scan(alert, ctx, {QStringLiteral("6260000000019#100")});
        ASSERT_EQ(two.size(), 2);
        AddResult r;
        // The line already holds all 100. The '/' change is refused and the '-' change is
        // accepted, so only one message is expected from the two calls.
        EXPECT_FALSE(alert.CheckQuantityChange(two[1].RowID, {u'/', q3("1")}, r));
        EXPECT_TRUE(alert.CheckQuantityChange(two[1].RowID, {u'-', q3("1")}, r));
        EXPECT_EQ(answers.texts(), QStringList{AddTexts::OverStock});
        // Both switches go back, because the next store's pass begins with the half-piece question
        // and expects it to be asked with the alert off.
        exec(year(), "UPDATE KalaId SET CtrMojodi = 0 WHERE K_Code = '0001'");
        m_settings.AlertOnMojodi = false;
    }
}

TEST_P(AddGoodsDb, ABasketSkipsWhatTheWarehouseLacksAndSaysSo)
{
    exec(year(), "INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, Pos_KeyTitle, "
                 "Pos_Isbasket) VALUES ('B', 'صبحانه', 'b', 1)");
    // The database assigns Row_Id, so it is read back to link the basket's lines. The table holds
    // just this one row, which is why the query needs no condition.
    const QString row = Query::scalar(year(), QStringLiteral("SELECT Row_Id FROM "
                                                             "Pos_Key_Redifinition"))
                            .toString();
    // The prices for 0001 and 0006 differ from those on the goods, 11,000 against 12,000 and 4,500
    // against 5,000, so a line shows which of the two was used.
    Query(year(), QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price) "
                                 "VALUES (:R, '0001', 2, 11000), (:R, '0004', 1, 3000), "
                                 "(:R, '0006', 3, 4500)"))
        .bind(QStringLiteral("R"), row.toLongLong())
        .exec();
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        QStringList shown;
        // The callback can also be handed an empty code, which is left out of the record.
        adder.showCode = [&](const QString& code) {
            if (!code.isEmpty())
                shown << code;
        };
        test::ScriptedAnswerer answers;
        // The answer counts the lines added, not the goods in the basket: two of three. Goods 0004
        // is skipped with one message, yet its code is still shown.
        EXPECT_EQ(adder.AddBasket(QChar(u'B')), 2);
        EXPECT_EQ(answers.texts(), QStringList{AddTexts::BasketSkipped});
        EXPECT_EQ(shown, (QStringList{QStringLiteral("0001"), QStringLiteral("0004"),
                                      QStringLiteral("0006")}));
        const QList<InvoiceLine> lines = store->lines(ctx.id);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].K_Code, QStringLiteral("0001"));
        EXPECT_EQ(lines[0].Price, Currency::fromRials(11000)); // the basket's price
        EXPECT_EQ(lines[1].K_Code, QStringLiteral("0006"));
        EXPECT_EQ(lines[1].K_Qty1, q3("3"));
        // A key without a basket adds nothing and says nothing.
        answers.clear();
        EXPECT_EQ(adder.AddBasket(QChar(u'z')), 0);
        EXPECT_TRUE(answers.texts().isEmpty());
    }
}

TEST_P(AddGoodsDb, AScaleReceiptBecomesItsLines)
{
    // The two receipts differ only in their number. Receipt 124 holds 9 of P78, so an import that
    // mixed them up would give the wrong quantity for goods 0006.
    exec(year(), "INSERT INTO ReceiptHeader (Serial_no, Receipt_no, Gorfeh_name, "
                 "Workstation_number) VALUES (7, 123, 1, 2), (7, 124, 1, 2)");
    const auto header = [&](int receipt) {
        return Query::scalar(
                   year(), QStringLiteral("SELECT RowID FROM ReceiptHeader WHERE Receipt_no = :R"),
                   {{QStringLiteral("R"), receipt}})
            .toInt64();
    };
    // P77 and P78 are the K_CodeFani values of goods 0005 and 0006, and no goods has P99. The 1500
    // of the weighed P77 is in grams and becomes 1.5, while the 2 of P78 stays a count of pieces.
    Query(year(), QStringLiteral("INSERT INTO ReceiptDetail (HeaderRowID, Product_id, "
                                 "Weight_quantity, Price, Discount, Plu_tax) VALUES "
                                 "(:H, 'P77', 1500, 400000, 10000, 5000), "
                                 "(:H, 'P99', 1, 100, 0, 0), (:H, 'P78', 2, 5000, 0, 0), "
                                 "(:O, 'P78', 9, 5000, 0, 0)"))
        .bind(QStringLiteral("H"), qlonglong(header(123)))
        .bind(QStringLiteral("O"), qlonglong(header(124)))
        .exec();
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        ctx.CalcTaxIsEnable = true;
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        test::ScriptedAnswerer answers;
        // The four numbers are in the order of the header columns inserted above. Two of the
        // receipt's three rows become lines, and the answer counts those.
        EXPECT_EQ(adder.ImportScaleReceipt({7, 123, 1, 2}), 2);
        EXPECT_TRUE(answers.texts().isEmpty()); // the unknown product is skipped silently
        EXPECT_EQ(adder.ImportScaleReceipt({7, 123, 1, 2}), 2); // again: the lines grow
        const QList<InvoiceLine> lines = store->lines(ctx.id);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].K_Code, QStringLiteral("0005"));
        EXPECT_EQ(lines[0].K_Qty1, q3("3")); // grams to kilograms, twice
        EXPECT_EQ(lines[0].Price, Currency::fromRials(400000));
        // After two imports the quantities have doubled, from 1.5 to 3 and from 2 to 4, but
        // discount and tax are still those of a single import.
        EXPECT_EQ(lines[0].Takhfif, Currency::fromRials(10000));
        EXPECT_EQ(lines[0].K_Tax, Currency::fromRials(5000));
        EXPECT_EQ(lines[0].K_Duty, Currency());
        EXPECT_EQ(lines[1].K_Code, QStringLiteral("0006"));
        EXPECT_EQ(lines[1].K_Qty1, q3("4"));
    }
}

TEST_P(AddGoodsDb, TheSellerOfALineIsAPersonnelCode)
{
    exec(year(), "INSERT INTO Personnel (P_Code, P_Name) VALUES ('15', 'فروشنده')");
    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        const QList<InvoiceLine> lines = scan(adder, ctx, {QStringLiteral("6260000000019")});
        ASSERT_EQ(lines.size(), 1);
        // No Personnel row has the code 16, so the seller is refused.
        EXPECT_FALSE(SetLineSeller(*store, lines[0].RowID, QStringLiteral("16")));
        // The code comes from a scanned text with "@" in front and Persian digits, and is stored
        // on the line in Latin digits as "15".
        EXPECT_TRUE(SetLineSeller(*store, lines[0].RowID,
                                  ParseScanText(QStringLiteral("@۱۵"), true, {}).sellerCode));
        EXPECT_EQ(store->line(ctx.id, lines[0].RowID)->K_Desc, QStringLiteral("15"));
    }
}

// GoogleTest expands a parameterised suite when the run starts, so the TEST_P of this suite
// further down is covered as well.
TAVRIK_INSTANTIATE_DB_TEST(AddGoodsDb);

} // namespace

namespace {

TEST(GoodsLineChecks, TheFirstFailingStepDecides)
{
    // Each case spoils an otherwise acceptable input through `set`. `step` is the number of the
    // check that stopped it, 13 meaning that all passed, and `focus` is the field the user is sent
    // back to.
    struct Case
    {
        const char* name;
        std::function<void(GoodsLineInput&)> set;
        int step;
        LineField focus;
    } cases[] = {
        {"accepted", [](GoodsLineInput&) {}, 13, LineField::None},
        {"no number", [](GoodsLineInput& i) { i.computable = false; }, 1, LineField::None},
        {"no quantity", [](GoodsLineInput& i) { i.q = Quantity(); }, 2, LineField::Quantity},
        {"negative quantity", [](GoodsLineInput& i) { i.q = q3("-1"); }, 3, LineField::Quantity},
        {"negative price", [](GoodsLineInput& i) { i.price = Currency::fromRials(-1); }, 4,
         LineField::Price},
        {"below purchase",
         [](GoodsLineInput& i) {
             // The base price of 1000 is below the last purchase at 1500, which stops a sale at
             // step 5.
             i.alertOnPrice = true;
             i.lastPurchase = Currency::fromRials(1500);
         },
         5, LineField::Price},
        {"a return skips the purchase price",
         [](GoodsLineInput& i) {
             i.sale = false;
             i.alertOnPrice = true;
             i.lastPurchase = Currency::fromRials(1500);
         },
         13, LineField::None},
        {"no price, price open", [](GoodsLineInput& i) { i.price = Currency(); }, 6,
         LineField::Price},
        {"no price, price closed",
         [](GoodsLineInput& i) {
             // With the price field closed the user could not type there, so the focus goes to the
             // quantity instead.
             i.price = Currency();
             i.priceEnabled = false;
         },
         6, LineField::Quantity},
        {"total below one rial", [](GoodsLineInput& i) { i.discount = Currency::fromRials(2000); },
         7, LineField::Price},
        {"short with a formula",
         [](GoodsLineInput& i) {
             // Five are asked for and three are in stock. The shortage stops the line only for
             // controlled goods; the same five pass in the case without control.
             i.q = q3("5");
             i.stockControlled = i.hasFormula = true;
         },
         8, LineField::Quantity},
        {"short with a formula but models open",
         [](GoodsLineInput& i) {
             // The same shortage, but with the models still open it ends at step 9, where
             // production is not offered. The shortage is judged before the models' own step 10.
             i.q = q3("5");
             i.stockControlled = i.hasFormula = true;
             i.modelOk = false;
         },
         9, LineField::Quantity},
        {"short without control", [](GoodsLineInput& i) { i.q = q3("5"); }, 13, LineField::None},
        {"models", [](GoodsLineInput& i) { i.modelOk = false; }, 10, LineField::Model},
        {"expiries", [](GoodsLineInput& i) { i.expOk = false; }, 11, LineField::Exp},
        {"serials", [](GoodsLineInput& i) { i.serialOk = false; }, 12, LineField::Serial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsLineInput in;
        // The accepted base: 2 pieces at 1000 with 3 in stock. The cases rely on these figures; a
        // discount of 2000, for one, leaves less than one rial of 2 × 1000 and stops at step 7.
        in.q = q3("2");
        in.price = Currency::fromRials(1000);
        in.mojodi = q3("3");
        c.set(in);
        const GoodsLineVerdict v = CheckSelectedKala(in);
        EXPECT_EQ(v.step, c.step);
        EXPECT_EQ(v.focus, c.focus);
        // The offer to produce the goods belongs to step 8 alone.
        EXPECT_EQ(v.askProduce, c.step == 8);
    }
    // Three packs of 12 at 1000: 36 pieces, 3 packs, 36,000.
    DialogLine d;
    d.quantity = q3("3");
    d.packing = SP_Pack;
    const auto packed = DialogQuantities(d, q3("12"), true);
    // DialogQuantities answers an optional pair, pieces first and packs second, so it is checked
    // before it is read.
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->first, q3("36"));
    EXPECT_EQ(packed->second, q3("3"));
    EXPECT_EQ(GoodsLineTotal(packed->first, Currency::fromRials(1000), Currency()),
              Currency::fromRials(36000));
    d.packing = SP_Kala;
    d.quantity = q3("1");
    // One piece of a pack of 8 is 1 / 8 = 0.125 packs. A line that is not new keeps two places,
    // and the result is 0.12, not 0.13.
    EXPECT_EQ(DialogQuantities(d, q3("8"), true)->second, q3("0.125")); // a new line: 3 places
    EXPECT_EQ(DialogQuantities(d, q3("8"), false)->second, q3("0.12"));
    d.packing = SP_None;
    // Without a packing chosen there is no result at all, not a zero quantity.
    EXPECT_FALSE(DialogQuantities(d, q3("8"), true));
}

} // namespace

TEST_P(AddGoodsDb, DefinedPricesAndTheRepeatedGoodsOfTheDialog)
{
    exec(year(), "INSERT INTO KalaPrices (K_Code, K_PriceFo, K_PriceMasraf) VALUES "
                 "('0001', 11000, 11500.6), ('0001', 10000, 10400)");
    // A zero default price gives no default row, so just the two defined prices are listed,
    // numbered from 1.
    QList<PriceChoice> rows = PriceChoicesOf(year(), QStringLiteral("0001"), Currency(), 8, 0, {});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].P_Desc, QStringLiteral("قیمت تعریف شده1"));
    EXPECT_EQ(rows[1].P_Desc, QStringLiteral("قیمت تعریف شده2"));
    // The price chosen is K_PriceMasraf and not K_PriceFo, rounded to whole rials: 11500.6 becomes
    // 11501.
    EXPECT_EQ(ChosenPrice(rows[0]), Currency::fromRials(11501));
    // A default price of 12,000 adds its own row in front and moves the defined ones down, which
    // makes three.
    rows = PriceChoicesOf(year(), QStringLiteral("0001"), Currency::fromRials(12000), 8, 0, {});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].P_Desc, QStringLiteral("قیمت پیش فرض "));
    EXPECT_EQ(ChosenPrice(rows[0]), Currency()); // the default row answers no special price

    for (WorkingInvoiceStore* store : stores()) {
        SCOPED_TRACE(store->isLocal() ? "local" : "server");
        LineContext ctx = context(store);
        GoodsAdder adder(ctx, m_settings);
        adder.A_Code = QStringLiteral("001");
        adder.SysActionOnRepeatKala = 2; // "Q"
        // The picker takes the second defined price; the dialog confirms what it shows.
        adder.pickPrice = [](const GoodsRow&, Currency) {
            return std::optional<Currency>(Currency::fromRials(10400));
        };
        QList<DialogLine> shown;
        // The line is recorded before it is changed, so `shown` holds what the dialog was offered.
        // A new line arrives with quantity zero and gets 2. An existing line arrives with its
        // RecordId and its quantity, and gets 5.
        adder.goodsLineDialog = [&](const GoodsRow&, DialogLine& d) {
            shown << d;
            if (d.quantity.isZero())
                d.quantity = q3("2");
            else if (d.RecordId != 0)
                d.quantity = q3("5");
            return true;
        };
        // The row is read once and used for all three runs. It carries the price field of this
        // context.
        const auto g =
            OpenGoodsRow(year(), QStringLiteral("001"), QStringLiteral("0001"), ctx.PosPriceField);
        ASSERT_TRUE(g);
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(adder.RunGoodsLineDialog(*g)); // a new line
        answers.answerMessage(mrYes);
        EXPECT_TRUE(adder.RunGoodsLineDialog(*g)); // Yes: a second line
        answers.answerMessage(mrNo);
        EXPECT_TRUE(adder.RunGoodsLineDialog(*g)); // No: the first line takes the dialog's
        ASSERT_EQ(shown.size(), 3);
        EXPECT_EQ(shown[0].price, Currency::fromRials(10400));
        // RecordId tells the two answers apart: after Yes the dialog works on a new line with id
        // 0, after No on the line already stored.
        EXPECT_EQ(shown[1].RecordId, 0);
        EXPECT_NE(shown[2].RecordId, 0);
        // Three runs ask twice, because the first finds no line of these goods to repeat.
        EXPECT_EQ(answers.texts(),
                  (QStringList{AddTexts::RepeatedQuestion, AddTexts::RepeatedQuestion}));
        const QList<InvoiceLine> lines = store->lines(ctx.id);
        ASSERT_EQ(lines.size(), 2);
        // The No run rewrote the first line from 2 to 5 and left the second at 2.
        EXPECT_EQ(lines[0].K_Qty1, q3("5"));
        EXPECT_EQ(lines[1].K_Qty1, q3("2"));
    }
}
