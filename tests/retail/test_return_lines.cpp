// The lines of a sales return on both engines: the reduced scan-box syntax, the quantity
// shorthand, scanned and weighed goods (stock never refuses a return), the price rule, the
// goods-line dialog's repeat rules and packings, the personnel of commission goods and every
// answer of the aggregate-barcode procedure.
#include "platform/db/Query.h"
#include "tests/retail/RetailValues.h"
#include "tests/retail/ReturnLinesFixture.h"
#include "tests/support/ScriptedAnswerer.h"

using namespace tavrik;
using namespace tavrik::retail;
using db::Query;

namespace {

using test::q3;

// Checks how a return's lines come about, from the typed text to the stored row. The first test
// needs no database and calls the key classifier and the text parser directly. The others share
// the fixture's state: the year database, the temporary invoice under tmpId and the counter of
// tones. They put their options into a settings object before lines() builds the object under test
// from it, feed that object a parsed scan or a goods row, then read the result back through
// current() or serverStore. Message boxes are answered by a ScriptedAnswerer, whose texts() shows
// what the user was told.
TEST(ReturnScanSyntax, SignsAndLettersOfTheReducedBox)
{
    struct Case
    {
        char16_t c;
        // With a warehouse chosen the letter opens the name search; without one the letter is
        // simply inserted, under either syntax.
        bool warehouse;
        // The expected action under the default ScanSyntax and under the one of a return. They
        // differ for "*" and "#", which a return drops.
        ScanKeyAction sale, reduced;
    } cases[] = {
        {u'(', true, ScanKeyAction::Drop, ScanKeyAction::Drop},
        {u'*', true, ScanKeyAction::SearchByCode, ScanKeyAction::Drop},
        {u'#', true, ScanKeyAction::Insert, ScanKeyAction::Drop},
        {u'~', true, ScanKeyAction::Drop, ScanKeyAction::Drop},
        {u'ب', true, ScanKeyAction::SearchByName, ScanKeyAction::SearchByName},
        {u'k', false, ScanKeyAction::Insert, ScanKeyAction::Insert},
        {u'7', true, ScanKeyAction::Insert, ScanKeyAction::Insert},
        {u'+', true, ScanKeyAction::Insert, ScanKeyAction::Insert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QChar(c.c)).toStdString());
        // The second argument is false in both calls, so the table covers just that state of the
        // box.
        EXPECT_EQ(ClassifyScanKey(QChar(c.c), false, c.warehouse, ScanSyntax{}), c.sale);
        EXPECT_EQ(ClassifyScanKey(QChar(c.c), false, c.warehouse, ReturnScanSyntax()), c.reduced);
    }

    // No customer card, no scale receipt and no "#" quantity: the whole text is a code.
    ScanLayouts layouts;
    // The receipt layout is switched on with length 13 so that "1234567890123" would fit it
    // exactly. Left inactive, it could not show that the return syntax passes receipts by.
    layouts.receipt.active = true;
    layouts.receipt.barLen = 13;
    for (const char* text : {".", "6260000000019#2", "1234567890123"}) {
        SCOPED_TRACE(text);
        const ScanAction a =
            ParseScanText(QString::fromLatin1(text), true, layouts, ReturnScanSyntax());
        EXPECT_EQ(a.command, ScanCommand::Goods);
        // The code must equal the text to the last character: "6260000000019#2" keeps its "#2"
        // instead of being split into a barcode and a quantity of 2.
        EXPECT_EQ(a.code, QString::fromLatin1(text));
        EXPECT_FALSE(a.quantityMode);
    }
    EXPECT_EQ(ParseScanText(QStringLiteral("@12"), false, layouts, ReturnScanSyntax()).command,
              ScanCommand::KeepText);
}

// Gives the parameterised tests below a suite name of their own, which the instantiation at the
// end of the file refers to.
class ReturnLinesDb : public test::ReturnLinesDbTest
{
};

TEST_P(ReturnLinesDb, QuantityShorthandOnTheCurrentLine)
{
    struct Case
    {
        const char* name;
        // The goods decide the rounding: the same "+2.4" ends as 3 on 0001 and as 2.4 on 0002.
        const char* K_Code;
        const char* start;
        const char* text;
        ScanCommand command;
        // Compared only when the parser answers ChangeQuantity. In the rows where the text is
        // refused earlier, the value here is a filler.
        QuantityResult result;
        const char* after; // the line's quantity afterwards
    } cases[] = {
        {"+ sets", "0001", "9", "+5", ScanCommand::ChangeQuantity, QuantityResult::Changed, "5"},
        {"- takes off", "0001", "9", "-2", ScanCommand::ChangeQuantity, QuantityResult::Changed,
         "7"},
        {"/ adds", "0001", "9", "/3", ScanCommand::ChangeQuantity, QuantityResult::Changed, "12"},
        {"the bound passes", "0001", "9", "+90000", ScanCommand::ChangeQuantity,
         QuantityResult::Changed, "90000"},
        {"past the bound", "0001", "9", "+90001", ScanCommand::QuantityRefused,
         QuantityResult::Changed, "9"},
        {"nothing left", "0001", "9", "-9", ScanCommand::ChangeQuantity,
         QuantityResult::NotPositive, "9"},
        {"counted goods round upward", "0001", "9", "+2.4", ScanCommand::ChangeQuantity,
         QuantityResult::Changed, "3"},
        {"weighed goods keep the fraction", "0002", "1", "+2.4", ScanCommand::ChangeQuantity,
         QuantityResult::Changed, "2.4"},
        {"Persian digits", "0001", "9", "/۱", ScanCommand::ChangeQuantity, QuantityResult::Changed,
         "10"},
        {"no number", "0001", "9", "+x", ScanCommand::QuantityTypo, QuantityResult::Changed, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedAnswerer answers;
        // The rounds share one temporary invoice, so its lines are removed first and each case
        // starts from the single line it inserts.
        exec(year(), "DELETE FROM TmpDFactor");
        auto l = lines(settings());
        const auto g = l->goodsRow(QStringLiteral("001"), QString::fromLatin1(c.K_Code));
        ASSERT_TRUE(g);
        LineValues v;
        v.A_Code = g->A_Code;
        v.K_Code = g->K_Code;
        v.Price = Currency::fromRials(1000);
        v.K_Qty1 = q3(c.start);
        const qint64 row = serverStore->insertLine(tmpId, v);
        ASSERT_GT(row, 0);
        // The weight layout comes from the same settings as the lines object; the receipt layout
        // is left at its default.
        const ScanAction a = ParseScanText(QString::fromUtf8(c.text), true,
                                           {l->settings().weight, {}}, ReturnScanSyntax());
        ASSERT_EQ(a.command, c.command);
        // There are two places of refusal. "+90001" is stopped by the parser, so ChangeRowQty is
        // not called; "-9" parses well, and ChangeRowQty refuses it because 9 - 9 leaves nothing.
        // In both cases the line must still hold 9.
        if (a.command == ScanCommand::ChangeQuantity) {
            EXPECT_EQ(l->ChangeRowQty(row, a.change), c.result);
        }
        const auto line = serverStore->line(tmpId, row);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->K_Qty1, q3(c.after));
        // A change of quantity must not bring a discount onto the line.
        EXPECT_TRUE(line->Takhfif.isZero());
    }
    // A goods kept by serial takes no shorthand.
    auto l = lines(settings());
    LineValues v;
    v.A_Code = QStringLiteral("001");
    v.K_Code = QStringLiteral("0005");
    v.K_Qty1 = q3("1");
    const qint64 row = serverStore->insertLine(tmpId, v);
    // The sign and the number are handed over directly, without the parser, so the refusal has to
    // come from ChangeRowQty itself.
    EXPECT_EQ(l->ChangeRowQty(row, {u'+', q3("2")}), QuantityResult::Tracked);
}

TEST_P(ReturnLinesDb, ScannedGoodsGrowTheirLineWhateverTheRepeatOption)
{
    for (int repeat : {0, 1, 2}) {
        SCOPED_TRACE(repeat);
        test::ScriptedAnswerer answers; // no question may be asked
        exec(year(), "DELETE FROM TmpDFactor");
        ReturnSettings s = settings();
        // Set before lines(s), which takes the settings as they are at that moment.
        s.SysActionOnRepeatKala = repeat;
        auto l = lines(s);
        // The same barcode twice: the first scan makes a line of 1, the second must raise it to 2
        // instead of adding a line or asking, whatever the repeat option says.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(l->ScanGoods(ParseScanText(QStringLiteral("6260000000019"), false,
                                                 {s.weight, {}}, ReturnScanSyntax()))
                          .outcome,
                      AddOutcome::Added);
        const QList<InvoiceLine> got = current();
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].K_Qty1, q3("2"));
        EXPECT_EQ(got[0].K_Qty2, q3("0.17")); // 2 / 12, upward
        EXPECT_EQ(got[0].Price, Currency::fromRials(12000));
        EXPECT_TRUE(answers.texts().isEmpty());
    }
}

TEST_P(ReturnLinesDb, StockNeverRefusesAReturnButAMissingPriceDoes)
{
    // Nothing of 0003 is left in the controlled warehouse: the return takes it all the same.
    {
        test::ScriptedAnswerer answers;
        auto l = lines(settings());
        EXPECT_EQ(l->AddGoodsByCode(QStringLiteral("0003"), false, QString()).outcome,
                  AddOutcome::Added);
        EXPECT_TRUE(answers.texts().isEmpty());
        ASSERT_EQ(current().size(), 1);
        // The tone goes with a refusal, so a return accepted without stock stays silent.
        EXPECT_EQ(tones, 0);
    }
    struct Case
    {
        const char* name;
        bool canChangePrice;
        // What the scripted dialog returns. In the "refused" row the dialog is not reached, so the
        // value has no effect there.
        bool dialogOk;
        int linesAfter;
        // The box is cleared when a line was written. Otherwise its text is selected, so the next
        // scan overwrites it.
        BoxAfter box;
    } cases[] = {
        {"refused", false, true, 0, BoxAfter::Select},
        {"priced in the dialog", true, true, 1, BoxAfter::Clear},
        {"dialog cancelled", true, false, 0, BoxAfter::Select},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(year(), "DELETE FROM TmpDFactor");
        // The counter belongs to the fixture and would carry the tone of one case into the next.
        tones = 0;
        test::ScriptedAnswerer answers;
        ReturnSettings s = settings();
        s.canChangePrice = c.canChangePrice;
        auto l = lines(s);
        int dialogs = 0;
        // Stands in for the goods-line dialog. It enters the price even when it then reports a
        // cancel, which shows that a cancelled dialog leaves no line behind.
        l->goodsLineDialog = [&](const GoodsRow&, DialogLine& d) {
            ++dialogs;
            d.price = Currency::fromRials(4500);
            return c.dialogOk;
        };
        const AddResult r = l->AddGoodsByCode(QStringLiteral("0004"), false, QString());
        EXPECT_EQ(r.box, c.box);
        // The dialog is a second chance for cashiers who may change prices; the others get the
        // message alone.
        EXPECT_EQ(dialogs, c.canChangePrice ? 1 : 0);
        // The message and its tone come in all three cases, also when the dialog afterwards
        // supplies a price.
        EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::NoPrice});
        EXPECT_EQ(tones, 1);
        const QList<InvoiceLine> got = current();
        ASSERT_EQ(got.size(), c.linesAfter);
        if (c.linesAfter) {
            EXPECT_EQ(got[0].Price, Currency::fromRials(4500));
        }
    }
}

TEST_P(ReturnLinesDb, WeightBarcodesAndTheirFallback)
{
    struct Case
    {
        const char* name;
        QStringList texts;
        // Null marks a case that writes no line; the refusal text is then compared instead of the
        // quantities.
        const char* K_Code;
        const char* qty;
        // The quantity in boxes, derived from the weight: 2.5 / 10 = 0.25, and after the second
        // label 4 / 10 = 0.4.
        const char* boxes;
        QString refusal; // the message when no line is written
    } cases[] = {
        // 2.5 kg of cheese at 10 a box, none in stock: a quarter of a box.
        {"a new weighed line", {"2112345025000"}, "0002", "2.5", "0.25", {}},
        {"a second label grows it", {"2112345025000", "2112345015000"}, "0002", "4", "0.4", {}},
        // 54321 is oil's technical code, but oil is not in the warehouse: the whole text is
        // looked up, and it is oil's barcode... which the warehouse does not keep either.
        {"a technical code outside the warehouse",
         {"2154321000000"},
         nullptr,
         nullptr,
         nullptr,
         ReturnTexts::NotFound},
        {"a label of no weight",
         {"2112345000000"},
         nullptr,
         nullptr,
         nullptr,
         LineTexts::NotPositive},
        // 99999 is nobody's technical code: the whole label is butter's barcode.
        {"no such technical code", {"2199999000001"}, "0003", "1", "0", {}},
    };
    // Has to run before the loop, since the last case finds butter by this barcode. Read as a
    // label, the text would carry the code 99999 and no weight; read as a plain barcode, it counts
    // as one piece.
    exec(year(), "UPDATE KalaId SET Barcode = '2199999000001' WHERE K_Code = '0003'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(year(), "DELETE FROM TmpDFactor");
        tones = 0;
        test::ScriptedAnswerer answers;
        auto l = lines(settings());
        // The labels of a case go through the same lines object in order. 2112345025000 holds the
        // code 12345 and a weight of 2.5; the second label adds 1.5, which makes 4 on one line.
        for (const QString& t : c.texts)
            l->ScanGoods(ParseScanText(t, false, {l->settings().weight, {}}, ReturnScanSyntax()));
        const QList<InvoiceLine> got = current();
        if (!c.K_Code) {
            EXPECT_TRUE(got.isEmpty());
            EXPECT_EQ(answers.texts(), QStringList{c.refusal});
            // Goods that are not found sound a tone; a label without weight shows its message
            // silently.
            EXPECT_EQ(tones, c.refusal == ReturnTexts::NotFound ? 1 : 0);
            // No line exists here, so the checks on got[0] below must be skipped.
            continue;
        }
        EXPECT_TRUE(answers.texts().isEmpty());
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].K_Code, QString::fromLatin1(c.K_Code));
        EXPECT_EQ(got[0].K_Qty1, q3(c.qty));
        EXPECT_EQ(got[0].K_Qty2, q3(c.boxes));
        EXPECT_TRUE(got[0].Takhfif.isZero());
    }
    // The price of a label is the goods' retail price, also when the counter sells by another
    // price; without one the weighed-goods message and no line.
    exec(year(), "DELETE FROM TmpDFactor");
    // Puts a 1 into the other price, so a line priced from there could not pass for the retail
    // price of 50000.
    exec(year(), "UPDATE KalaId SET K_PrFo = 1 WHERE K_Code = '0002'");
    ReturnSettings wholesale = settings();
    wholesale.PosPriceField = QStringLiteral("List_PrFo");
    auto l = lines(wholesale);
    l->ScanGoods(ParseScanText(QStringLiteral("2112345025000"), false, {wholesale.weight, {}},
                               ReturnScanSyntax()));
    ASSERT_EQ(current().size(), 1);
    EXPECT_EQ(current()[0].Price, Currency::fromRials(50000));
    exec(year(), "DELETE FROM TmpDFactor");
    // The same lines object is used again after this update, so the scan must read the price
    // afresh from the database.
    exec(year(), "UPDATE KalaId SET K_PrRe = 0 WHERE K_Code = '0002'");
    // Created just before the second scan, so texts() holds the message of that scan alone.
    test::ScriptedAnswerer answers;
    l->ScanGoods(ParseScanText(QStringLiteral("2112345025000"), false, {wholesale.weight, {}},
                               ReturnScanSyntax()));
    EXPECT_TRUE(current().isEmpty());
    EXPECT_EQ(answers.texts(), QStringList{AddTexts::WeighedNoPrice});
}

TEST_P(ReturnLinesDb, TheDialogsRepeatRulesAndPackings)
{
    struct Case
    {
        const char* name;
        int repeat;
        int answer; // to the repeat question, 0 when none is asked
        // Packing chosen in the dialog. SP_Pack turns the entered 3 into 3 x 12 = 36 pieces,
        // SP_Kala leaves it at 3.
        PackingKind packing;
        QStringList messages;
        QList<const char*> quantities; // of the lines afterwards, the first line held 1
    } cases[] = {
        {"A: always a new line", 0, 0, SP_Kala, {}, {"1", "3"}},
        {"N: the line is replaced", 1, 0, SP_Kala, {ReturnTexts::RepeatedNotice}, {"3"}},
        {"Q, Yes: a new line", 2, mrYes, SP_Kala, {AddTexts::RepeatedQuestion}, {"1", "3"}},
        {"Q, No: the line is replaced", 2, mrNo, SP_Kala, {AddTexts::RepeatedQuestion}, {"3"}},
        {"boxes count 12 each", 0, 0, SP_Pack, {}, {"1", "36"}},
        {"no packing writes nothing", 0, 0, SP_None, {AddTexts::DialogPackingError}, {"1"}},
        {"an unknown option saves nothing", 7, 0, SP_Kala, {}, {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(year(), "DELETE FROM TmpDFactor");
        test::ScriptedAnswerer answers;
        if (c.answer)
            answers.answerMessage(c.answer);
        ReturnSettings s = settings();
        // The first line is always added under option 0. The option being tested takes effect with
        // the second lines object, which is built after it is set.
        s.SysActionOnRepeatKala = 0;
        auto first = lines(s);
        first->AddOneKala(*first->goodsRow(QStringLiteral("001"), QStringLiteral("0001")));
        s.SysActionOnRepeatKala = c.repeat;
        auto l = lines(s);
        // Keeps what the dialog was opened with. The copy has to be taken before the lambda writes
        // its own values into d.
        DialogLine shown;
        l->goodsLineDialog = [&](const GoodsRow&, DialogLine& d) {
            shown = d;
            // A replaced line must end at 3, not at 1 + 3 = 4; this tells replacing apart from
            // growing.
            d.quantity = q3("3");
            d.packing = c.packing;
            d.discount = Currency::fromRials(500); // a return keeps no discount
            return true;
        };
        l->RunGoodsLineDialog(*l->goodsRow(QStringLiteral("001"), QStringLiteral("0001")));
        EXPECT_EQ(answers.texts(), c.messages);
        const QList<InvoiceLine> got = current();
        // Stops the case on a wrong number of lines, because the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.quantities.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].K_Qty1, q3(c.quantities[i]));
            EXPECT_TRUE(got[i].Takhfif.isZero());
        }
        // The dialog opened with the line found, except for a new line asked for.
        const bool fromLine = c.repeat == 1 || (c.repeat == 2 && c.answer == mrNo);
        // A RecordId above 0 means the dialog works on a stored line. That is so under option 1
        // and under option 2 answered with No.
        EXPECT_EQ(shown.RecordId > 0, fromLine);
        // A new line asked for with Yes opens with an empty quantity to be typed; otherwise the
        // dialog starts at 1.
        EXPECT_EQ(shown.quantity, c.repeat == 2 && c.answer == mrYes ? Quantity() : q3("1"));
    }
}

TEST_P(ReturnLinesDb, EditingALineAndTheGoodsGoneFromTheWarehouse)
{
    test::ScriptedAnswerer answers;
    auto l = lines(settings());
    l->AddOneKala(*l->goodsRow(QStringLiteral("001"), QStringLiteral("0001")));
    const qint64 row = current()[0].RowID;
    l->goodsLineDialog = [&](const GoodsRow&, DialogLine& d) {
        EXPECT_EQ(d.quantity, q3("1"));
        d.quantity = q3("2");
        // Two boxes of 12 are stored as 24 pieces, with 24 / 12 = 2 in the box quantity. The price
        // is kept as entered, 11000, and not divided among the pieces.
        d.packing = SP_Pack;
        d.price = Currency::fromRials(11000);
        return true;
    };
    EXPECT_TRUE(l->EditLine(row));
    auto line = serverStore->line(tmpId, row);
    EXPECT_EQ(line->K_Qty1, q3("24"));
    EXPECT_EQ(line->K_Qty2, q3("2"));
    EXPECT_EQ(line->Price, Currency::fromRials(11000));

    // The line stays on the return while its goods leave the warehouse, the state in which
    // EditLine can no longer find the goods row.
    exec(year(), "DELETE FROM Inventory WHERE K_Code = '0001'");
    bool vanished = false;
    // The plain false alone does not tell why the edit failed; the optional flag names this cause,
    // and the stored line keeps its 24.
    EXPECT_FALSE(l->EditLine(row, &vanished));
    EXPECT_TRUE(vanished);
    EXPECT_EQ(serverStore->line(tmpId, row)->K_Qty1, q3("24"));
}

TEST_P(ReturnLinesDb, CommissionGoodsNeedTheirPersonnel)
{
    test::ScriptedAnswerer answers;
    auto l = lines(settings());
    l->AddOneKala(*l->goodsRow(QStringLiteral("001"), QStringLiteral("0001")));
    // Ordinary goods do not ask for personnel. The result turns true once goods 0007 have joined
    // the return.
    EXPECT_FALSE(l->FirstLineWithoutPersonnel());
    l->AddOneKala(*l->goodsRow(QStringLiteral("001"), QStringLiteral("0007")));
    const auto missing = l->FirstLineWithoutPersonnel();
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->K_Name1, QStringLiteral("عطر"));
    // An unknown personnel code is refused and changes nothing, so the same line is still reported
    // afterwards.
    EXPECT_FALSE(l->SetPersonnel(missing->RowID, QStringLiteral("99")));
    EXPECT_TRUE(l->FirstLineWithoutPersonnel());
    EXPECT_TRUE(l->SetPersonnel(missing->RowID, QStringLiteral("12")));
    EXPECT_FALSE(l->FirstLineWithoutPersonnel());
    // The accepted code is kept in the line's K_Desc column, the one that is emptied below to make
    // the line incomplete again.
    EXPECT_EQ(serverStore->line(tmpId, missing->RowID)->K_Desc, QStringLiteral("12"));
    // The scratch database holds no personnel: the check is the server's alone.
    ReturnSettings scratch = settings();
    scratch.useLocalTmpDB = true;
    // Without this the line would still carry its "12", and the check would find nothing for that
    // reason instead of because of the scratch setting.
    exec(year(), "UPDATE TmpDFactor SET K_Desc = NULL");
    EXPECT_FALSE(lines(scratch)->FirstLineWithoutPersonnel());
}

TEST_P(ReturnLinesDb, EveryAnswerOfTheAggregateBarcode)
{
    // Kind E: 12 characters, the user code in 1..5, the serial in 6..12. Kind X: the
    // expiry date in 6..13. Kind B: a goods part past the end of the code.
    exec(year(), "INSERT INTO Options_BAB_Aggregate (BAB_Kind, BarLen, UserCodeSP, UserCodeLen, "
                 "SerialSP, SerialLen, ExpSP, ExpLen) VALUES ('E', 12, 1, 5, 6, 7, 0, 0), "
                 "('X', 13, 1, 5, 0, 0, 6, 8), ('B', 10, 8, 5, 0, 0, 0, 0)");
    // Both serials stand at a stock of 0, as sold pieces do, and are still accepted for return.
    exec(year(), "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) VALUES "
                 "('001', '0005', 'SN00001', 0), ('001', '0005', 'SN00002', 0)");
    exec(year(), "INSERT INTO Exp_Inventory (A_Code, K_Code, Exp_ShDate, Mojodi) VALUES "
                 "('001', '0006', '1405/12/30', 3)");
    struct Case
    {
        const char* name;
        const char* kind;
        const char* code;
        // The first serial is sent with 5 on purpose: its line must still come out as 1.
        const char* qty;
        // 1 means a line was written, and the negative values name the refusals. The order of the
        // rows matters: -8 comes up because the row before it has already put the same serial on
        // the return.
        int answer;
    } cases[] = {
        {"a serial", "E", "U5501SN00001", "5", 1},
        {"the same serial again", "E", "U5501SN00001", "1", -8},
        {"another serial", "E", "U5501SN00002", "1", 1},
        {"an unknown serial", "E", "U5501SN00009", "1", -6},
        {"a kind without a layout", "Z", "U5501SN00001", "1", -2},
        {"a layout past the code", "B", "U5501SN000", "1", -2},
        {"a code of another length", "E", "U5501SN0001", "1", -3},
        {"nobody's user code", "E", "U9999SN00001", "1", -4},
        {"goods not kept in the warehouse", "E", "O8801SN00001", "1", -5},
        {"an expiry", "X", "D660114051230", "2", 1},
        {"an unknown expiry", "X", "D660114060101", "2", -7},
        {"no quantity", "X", "D660114051230", "0", -1},
    };
    // One object and one temporary invoice serve the whole table. Nothing is deleted between the
    // rounds, so the lines pile up.
    auto l = lines(settings());
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::StoredProc sp(year(), QStringLiteral("N_TmpBill_Record_BAB;1"));
        // The panel always sends kind E; the other kinds are called directly.
        if (QLatin1String(c.kind) == QLatin1String("E")) {
            qint64 row = 0;
            EXPECT_EQ(l->AddAggregateBarcode(QString::fromLatin1(c.code), q3(c.qty), &row),
                      c.answer);
            // The row id is filled on success and stays at 0 after a refusal.
            EXPECT_EQ(row > 0, c.answer == 1);
        } else {
            sp.param(QStringLiteral("Tmp_Id")) = qlonglong(tmpId);
            sp.param(QStringLiteral("A_Code")) = QStringLiteral("001");
            sp.param(QStringLiteral("BAB_Kind")) = QString::fromLatin1(c.kind);
            sp.param(QStringLiteral("BAB_Code")) = QString::fromLatin1(c.code);
            sp.param(QStringLiteral("K_Qty")) = q3(c.qty);
            sp.param(QStringLiteral("K_Kind")) = QStringLiteral("F");
            sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
            // The parameter carries a value in and out, so it is marked before the procedure runs;
            // the answer itself is read as the return value afterwards.
            sp.param(QStringLiteral("Id_NIR")).setInputOutput();
            sp.execProc();
            EXPECT_EQ(sp.returnValue(), c.answer);
        }
        if (c.answer == 1)
            ++added;
        // Checked after refusals too, so a refused code that left a half-written line behind would
        // show up here.
        EXPECT_EQ(current().size(), added);
        EXPECT_EQ(AggregateBarcodeMessage(c.answer).isEmpty(), c.answer == 1);
    }
    // A serial is one piece and is attached to its line; the expiry to its own.
    const QList<InvoiceLine> got = current();
    // Three codes succeeded: the two serials, then the expiry at index 2.
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].K_Qty1, q3("1"));
    EXPECT_EQ(got[0].Price, Currency::fromRials(900000));
    EXPECT_EQ(got[2].K_Qty1, q3("2"));
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT TmpDetail_RowId FROM Tmp_Serial WHERE Val = "
                                           ":V"),
                            {{QStringLiteral("V"), QStringLiteral("SN00001")}})
                  .toInt64(),
              got[0].RowID);
    // The code carries the date as 14051230, while the stored value has the slashed form of the
    // inventory row.
    EXPECT_EQ(Query::scalar(year(),
                            QStringLiteral("SELECT Val FROM Tmp_Exp WHERE "
                                           "TmpDetail_RowId = :R"),
                            {{QStringLiteral("R"), qlonglong(got[2].RowID)}})
                  .toString(),
              QStringLiteral("1405/12/30"));
    // A header that does not exist.
    l->TmpFaktorID = tmpId + 1000;
    // -1 is also the answer to a zero quantity, so the quantity here is 1 to leave the header as
    // the cause.
    EXPECT_EQ(l->AddAggregateBarcode(QStringLiteral("U5501SN00002"), q3("1")), -1);
    // Without a layout of kind E at all.
    exec(year(), "DELETE FROM Options_BAB_Aggregate");
    // The real header is put back so that it cannot be the cause of the next refusal. The serial
    // is already on this return, yet the answer is -2 and not -8: the layout is checked before the
    // serial.
    l->TmpFaktorID = tmpId;
    EXPECT_EQ(l->AddAggregateBarcode(QStringLiteral("U5501SN00002"), q3("1")), -2);
}

// Google Test does not run the TEST_P bodies until the suite is instantiated with its parameters.
TAVRIK_INSTANTIATE_DB_TEST(ReturnLinesDb);

} // namespace
