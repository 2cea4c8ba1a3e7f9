// The sales-return lines panel offscreen on both engines, driven by keys: the scan box's
// signs and letters, codes and the quantity shorthand, the personnel code, the key bar's
// delete, the aggregate-barcode box, the warehouse and party requests and the stock right.
#include "app/Access.h"
#include "app/Options.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/PosBfoLines.h"
#include "tests/retail/ReturnLinesFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

// Each test gets a fresh panel on the base fixture's working invoice, in warehouse 001. The two
// global hooks are replaced for the length of the test: goods searches are recorded and answered
// with nothing chosen, and an opened goods-line dialog is a failure unless the test installs its
// own.
class PosBfoLinesDb : public test::ReturnLinesDbTest
{
protected:
    void SetUp() override
    {
        ReturnLinesDbTest::SetUp();
        // The options are global, so they are reset before the panel is built; a value left by
        // another test must not reach it.
        app::Opt = app::TOptionValues();
        app::Opt.KindOfSearchKala = 1;
        // The hooks in place are kept here before they are overwritten, for TearDown to put back.
        m_search = GoodsSearch();
        m_dialog = GoodsLineDialog();
        // The lambda writes into this fixture, so it may stay installed only until TearDown.
        // Returning nullopt means that a search adds no line.
        GoodsSearch() = [this](const GoodsSearchRequest& r) -> std::optional<QString> {
            searches.append(r);
            return std::nullopt;
        };
        GoodsLineDialog() = [](const GoodsLineRequest&, const GoodsRow&, DialogLine&) {
            ADD_FAILURE() << "no goods-line dialog expected";
            return false;
        };
        panel = std::make_unique<PosBfoLines>(year());
        panel->lines().settings() = settings();
        panel->lines().tone = [](int) {};
        panel->setInvoice(tmpId);
        panel->setWarehouse(QStringLiteral("001"));
        panel->show();
        box = panel->scanBox();
        grid = panel->findChild<QTableWidget*>(QStringLiteral("TvKala"));
    }
    void TearDown() override
    {
        // The panel goes first, while the hooks, the options and the year database it was built on
        // are still there.
        panel.reset();
        GoodsSearch() = m_search;
        GoodsLineDialog() = m_dialog;
        app::Opt = app::TOptionValues();
        app::UserAccess = app::TAccess();
        ReturnLinesDbTest::TearDown();
    }
    void enter(const QString& text)
    {
        // The text is set in one go, without a key press for each character; only Return is a real
        // key. The dropping of typed signs and the search on a letter are therefore tested with
        // keyClicks instead.
        box->setFocus();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QString cell(int row, const char* header)
    {
        // The column is found by its caption, so a test does not depend on the column order. An
        // unknown caption gives an empty text, which fails a comparison with a real value.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == QString::fromUtf8(header))
                return grid->item(row, c)->text();
        return {};
    }

    std::unique_ptr<PosBfoLines> panel;
    QLineEdit* box = nullptr;
    QTableWidget* grid = nullptr;
    // Requests in the order they were made; a test reads the count to see whether a key opened the
    // search.
    QList<GoodsSearchRequest> searches;
    GoodsSearchFunction m_search;
    GoodsLineDialogFunction m_dialog;
};

TEST_P(PosBfoLinesDb, SignsAreDroppedAndALetterOpensTheSearchWithIt)
{
    test::ScriptedAnswerer answers;
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("(*#!"));
    EXPECT_EQ(box->text(), QString());
    EXPECT_TRUE(searches.isEmpty());
    QTest::keyClicks(box, QStringLiteral("k"));
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].text, QStringLiteral("k"));
    // The letter travels in the request and is not left in the box, which is empty afterwards even
    // though the search chose nothing.
    EXPECT_EQ(searches[0].box, SearchBox::Name);
    EXPECT_EQ(searches[0].A_Code, QStringLiteral("001"));
    EXPECT_EQ(box->text(), QString());
    EXPECT_TRUE(answers.texts().isEmpty());

    // Without a warehouse the letter is typed and the warehouse asked for.
    QSignalSpy wanted(panel.get(), &PosBfoLines::warehouseRequested);
    panel->setWarehouse(QString());
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("k"));
    EXPECT_EQ(box->text(), QStringLiteral("k"));
    // Still the one request from before: the letter without a warehouse opened no second search.
    EXPECT_EQ(searches.size(), 1);
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::ChooseWarehouse});
}

TEST_P(PosBfoLinesDb, CodesAndTheShorthandChangeTheLines)
{
    test::ScriptedAnswerer answers;
    QSignalSpy changed(panel.get(), &PosBfoLines::linesChanged);
    enter(QStringLiteral("6260000000019"));
    // The same barcode in Persian digits. It has to be read as the same code, so it raises the
    // existing line to 2 instead of adding a second one.
    enter(QStringLiteral("۶۲۶۰۰۰۰۰۰۰۰۱۹"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(cell(0, "مقدار"), QStringLiteral("2"));
    EXPECT_EQ(box->text(), QString());
    // One signal or more for each of the two scans; the exact number is left open.
    EXPECT_GE(changed.count(), 2);
    EXPECT_TRUE(panel->hasLines());

    // The cases build on each other and must stay in this order, each starting from the quantity
    // the one before left. From 2, "+5" sets 5, "-2" takes off 2 to give 3, and "/3" adds 3 to
    // give 6. "-6" would reach 0 and is refused, so 6 stays. "+2.4" sets the next whole number, 3.
    struct Case
    {
        const char* text;
        const char* qty;
        QStringList messages;
    } cases[] = {
        {"+5", "5", {}},
        {"-2", "3", {}},
        {"/3", "6", {}},
        {"+90001", "6", {ScanTexts::NotANumber}},
        {"-6", "6", {LineTexts::NotPositive}},
        {"+2.4", "3", {}},
        {"+", "3", {ScanTexts::NotANumberTypo}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so that only its own messages are compared.
        answers.clear();
        enter(QString::fromLatin1(c.text));
        EXPECT_EQ(cell(0, "مقدار"), QString::fromLatin1(c.qty));
        EXPECT_EQ(answers.texts(), c.messages);
    }
    // A code nobody has keeps its text selected for the next scan.
    enter(QStringLiteral("999"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("999"));
}

TEST_P(PosBfoLinesDb, CommissionGoodsWaitForTheirPersonnel)
{
    test::ScriptedAnswerer answers;
    enter(QStringLiteral("6260000000071")); // perfume, on commission
    ASSERT_EQ(grid->rowCount(), 1);
    enter(QStringLiteral("6260000000019"));
    // The second goods is turned away, not queued: the row count stays at 1 until the first line
    // has its personnel, and the message ends with the name of the goods that waits.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::PersonnelMissing + QStringLiteral("عطر")});
    EXPECT_FALSE(panel->CheckPersonnelCodes());
    answers.clear();
    // The at sign marks a personnel code. Once the waiting line has it, the barcode refused above
    // is accepted and makes the second row.
    enter(QStringLiteral("@12"));
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(panel->CheckPersonnelCodes());
    enter(QStringLiteral("6260000000019"));
    EXPECT_EQ(grid->rowCount(), 2);
    enter(QStringLiteral("@x"));
    EXPECT_EQ(answers.texts(), QStringList{ScanTexts::NotANumber});
}

TEST_P(PosBfoLinesDb, TheKeyBarDeletesAndTheAggregateBoxAdds)
{
    test::ScriptedAnswerer answers;
    enter(QStringLiteral("6260000000019"));
    enter(QStringLiteral("6260000000033"));
    ASSERT_EQ(grid->rowCount(), 2);
    // F3 (the window hands its keys to the panel): No keeps the line, Yes deletes it.
    answers.answerMessage(mrNo).answerMessage(mrYes);
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    EXPECT_TRUE(panel->handleKey(&f3));
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(panel->handleKey(&f3));
    ASSERT_EQ(grid->rowCount(), 1);
    // Checks which line was deleted, not only that one is gone.
    EXPECT_EQ(cell(0, "نام کالا"), QStringLiteral("شیر"));
    EXPECT_EQ(answers.texts(), (QStringList{InvoiceTexts::AskDelete, InvoiceTexts::AskDelete}));

    // The layout splits 12 characters by positions counted from 1: five from position 1 and seven
    // from position 6. "U5501SN00001" gives the user code U5501 and the serial SN00001, the serial
    // stocked just below.
    exec(year(), "INSERT INTO Options_BAB_Aggregate (BAB_Kind, BarLen, UserCodeSP, UserCodeLen, "
                 "SerialSP, SerialLen) VALUES ('E', 12, 1, 5, 6, 7)");
    exec(year(), "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu) VALUES ('001', '0005', "
                 "'SN00001')");
    auto* group = panel->findChild<QGroupBox*>(QStringLiteral("GroupBoxBarcode"));
    auto* code = panel->findChild<QLineEdit*>(QStringLiteral("cxTextEdit4"));
    EXPECT_FALSE(group->isVisible());
    answers.clear();
    QKeyEvent shiftF5(QEvent::KeyPress, Qt::Key_F5, Qt::ShiftModifier);
    EXPECT_TRUE(panel->handleKey(&shiftF5));
    EXPECT_TRUE(group->isVisible());
    // The order matters: the first entry adds the line without a message, the same barcode again
    // is refused because of it, and "U55" is shorter than the 12 characters of the layout. The box
    // is emptied after a refusal too.
    for (const auto& [text, message] : {std::pair{"U5501SN00001", QString()},
                                        std::pair{"U5501SN00001", AggregateBarcodeMessage(-8)},
                                        std::pair{"U55", AggregateBarcodeMessage(-3)}}) {
        SCOPED_TRACE(text);
        answers.clear();
        code->setText(QString::fromLatin1(text));
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_EQ(answers.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        EXPECT_EQ(code->text(), QString());
    }
    // One line was left after the delete and the first barcode added one; the two refused entries
    // added none.
    EXPECT_EQ(grid->rowCount(), 2);
}

TEST_P(PosBfoLinesDb, HandleKeyDispatchesTheFunctionKeys)
{
    // `used` is what handleKey returns, that is, whether the panel took the key. Modifiers count:
    // F3 alone is taken, Ctrl+F3 is not.
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool used;
    } cases[] = {
        {Qt::Key_F2, Qt::NoModifier, true},       {Qt::Key_F3, Qt::NoModifier, true},
        {Qt::Key_F4, Qt::NoModifier, true},       {Qt::Key_F6, Qt::ShiftModifier, true},
        {Qt::Key_F7, Qt::ShiftModifier, true},    {Qt::Key_F8, Qt::ShiftModifier, true},
        {Qt::Key_F3, Qt::ControlModifier, false}, {Qt::Key_F9, Qt::NoModifier, false},
    };
    test::ScriptedAnswerer answers; // no line: the keys ask nothing
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(panel->handleKey(&e), c.used) << c.key;
    }
    // The count covers the whole loop, so it also shows that no other key in the table opened a
    // search.
    EXPECT_EQ(searches.size(), 1); // F2: the search with nothing typed
    EXPECT_EQ(searches[0].box, SearchBox::None);
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_P(PosBfoLinesDb, CtrlSpaceAsksForThePartyAndTheStockNeedsItsRight)
{
    QSignalSpy party(panel.get(), &PosBfoLines::partyRequested);
    box->setText(QStringLiteral("62"));
    QTest::keyClick(box, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(party.count(), 1);
    // The half-typed code survives the request and is selected, so the next input replaces it.
    EXPECT_EQ(box->selectedText(), QStringLiteral("62"));

    test::ScriptedAnswerer answers;
    enter(QStringLiteral("6260000000019"));
    // No right was granted in this test, so the keypad's plus on the grid ends in the refusal.
    QTest::keyClick(grid, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(answers.texts(), QStringList{ReturnTexts::NoAccess});
}

TEST_P(PosBfoLinesDb, EnterOnTheGridEditsAndTheViewersOpenOnlyForTrackedGoods)
{
    test::ScriptedAnswerer answers;
    enter(QStringLiteral("6260000000019"));
    int dialogs = 0;
    // This dialog accepts with quantity 4. The first call must be given the scanned 1 and the
    // second the 4 that the first one stored. It refers to the local counter and expects goods
    // 0001, so it is replaced before another goods is entered.
    GoodsLineDialog() = [&](const GoodsLineRequest& r, const GoodsRow& g, DialogLine& d) {
        ++dialogs;
        EXPECT_TRUE(r.saleReturn);
        EXPECT_EQ(g.K_Code, QStringLiteral("0001"));
        EXPECT_EQ(d.quantity, Quantity::fromWhole(dialogs == 1 ? 1 : 4)); // the line's own
        d.quantity = Quantity::fromWhole(4);
        return true;
    };
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(cell(0, "مقدار"), QStringLiteral("4"));

    // A line of another warehouse takes the panel there before it is edited.
    exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('002', 'دوم')");
    exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('002', '0001', 1)");
    // The line is moved in the table without telling the panel, which still stands in 001. The
    // next Enter has to notice it from the stored line.
    exec(year(), "UPDATE TmpDFactor SET A_Code = '002'");
    QSignalSpy switched(panel.get(), &PosBfoLines::warehouseSwitched);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(switched.count(), 1);
    EXPECT_EQ(switched[0][0].toString(), QStringLiteral("002"));
    EXPECT_EQ(panel->lines().SelectedAnbarCode, QStringLiteral("002"));
    EXPECT_EQ(dialogs, 2);

    // Serials of a goods kept by serial open the line-detail window; a goods without serials
    // gets the check's message instead.
    const auto opened = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->property("windowClass").toString() == u"TFSeletedKala_Detail" &&
                w->isVisible()) {
                ++n;
                w->close();
            }
        return n;
    };
    QKeyEvent shiftF8(QEvent::KeyPress, Qt::Key_F8, Qt::ShiftModifier);
    answers.clear();
    // The key counts as used even when the window is refused with a message.
    EXPECT_TRUE(panel->handleKey(&shiftF8));
    EXPECT_EQ(opened(), 0);
    EXPECT_EQ(answers.texts().size(), 1);
    panel->setWarehouse(QStringLiteral("001"));
    exec(year(), "DELETE FROM TmpDFactor");
    exec(year(), "UPDATE KalaId SET Karmozd_Per = 0");
    // The rows were deleted behind the panel's back; setting the same invoice again makes it load
    // the empty invoice, so the one row below is the phone's.
    panel->setInvoice(tmpId);
    GoodsLineDialog() = [](const GoodsLineRequest&, const GoodsRow&, DialogLine&) { return true; };
    enter(QStringLiteral("6260000000057")); // the phone goes through the dialog
    ASSERT_EQ(grid->rowCount(), 1);
    answers.clear();
    EXPECT_TRUE(panel->handleKey(&shiftF8));
    EXPECT_EQ(opened(), 1);
    EXPECT_TRUE(answers.texts().isEmpty());
    // The line's own button does the same; a goods without expiry dates has no expiry button.
    QWidget* track = grid->cellWidget(0, 0);
    ASSERT_TRUE(track);
    // The button is missing altogether, not just hidden: findChild would find a hidden one as
    // well.
    EXPECT_FALSE(track->findChild<QPushButton*>(QStringLiteral("BtnTrack2")));
    auto* serials = track->findChild<QPushButton*>(QStringLiteral("BtnTrack1"));
    ASSERT_TRUE(serials);
    serials->click();
    // A new window, since the earlier one was closed when it was counted.
    EXPECT_EQ(opened(), 1);
}

// The TEST_P bodies above run only through this instantiation.
TAVRIK_INSTANTIATE_DB_TEST(PosBfoLinesDb);

} // namespace
