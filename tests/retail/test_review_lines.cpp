// The review window's lines panel offscreen on both engines: the issued lines read-only with
// the viewers of tracked goods, then a correction driven from the keyboard: codes and the
// shorthand in the scan box, the dropped signs, the goods search, baskets, deleting a line and
// the warehouse box.
#include "app/Access.h"
#include "app/Options.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "retail/CorrectionLines.h"
#include "retail/ui/GoodsSearchHook.h"
#include "retail/ui/ReviewLines.h"
#include "tests/retail/RetailFixture.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

// Drives the lines panel in its two states, showing an issued invoice and correcting a temporary
// one, and compares the grid, the messages and the stored lines. Keys reach it by two routes:
// press() hands a key event straight to handleKey(), whose result tells whether the panel took the
// key, while type() clicks characters into the scan box and ends with Return. cell() reads the
// grid back. The fixture fills a small warehouse and guards the global hooks and options that the
// panel depends on, so a test may replace them freely.
bool press(ReviewLines& panel, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, m);
    return panel.handleKey(&e);
}

class ReviewLinesDb : public test::RetailDbTest
{
protected:
    // The base set-up has to come first, because the database and the folder used here are its
    // work. The two hooks are copied before a test can replace them, and the options start from
    // their defaults so that an earlier test cannot influence the panel.
    void SetUp() override
    {
        RetailDbTest::SetUp();
        m_search = GoodsSearch();
        m_dialog = GoodsLineDialog();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        app::Opt = app::TOptionValues();
        app::CashierCapability = {};
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        exec(year(), "INSERT INTO KalaId (K_Code, K_Name1, Barcode, U_Code1, K_PrRe, K_NuInBox, "
                     "Serial_Flag) VALUES ('0001', 'شیر', '6260000000019', 1, 12000, 12, 0), "
                     "('0006', 'نان', '6260000000064', 1, 5000, 0, 0), "
                     "('0008', 'گوشی', '6260000000088', 1, 900000, 0, 1)");
        // Stock for the three goods. Only 0008 is kept by serial, which the viewer test relies on.
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0006', 50), ('001', '0008', 5)");
    }
    // Undoes the global changes before the base tears down. The hooks matter most: the lambdas of
    // a test capture its local variables and would dangle if they stayed installed.
    void TearDown() override
    {
        GoodsSearch() = m_search;
        GoodsLineDialog() = m_dialog;
        app::Opt = app::TOptionValues();
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    // Looks the column up by its header text, so the tests do not depend on the column order. An
    // unknown header gives an empty string, which fails the comparison; the row must exist in the
    // grid.
    static QString cell(ReviewLines& p, int row, const QString& header)
    {
        auto* grid = p.findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == header)
                return grid->item(row, c)->text();
        return {};
    }
    // Clicks the characters one by one, so each passes the box's own key handling, where signs can
    // be dropped and letters can open the search. Return then submits what is left.
    static void type(ReviewLines& p, const QString& text)
    {
        QTest::keyClicks(p.scanBox(), text);
        QTest::keyClick(p.scanBox(), Qt::Key_Return);
    }
    GoodsSearchFunction m_search;
    GoodsLineDialogFunction m_dialog;
};

TEST_P(ReviewLinesDb, TheIssuedLinesAreShownAndNothingCanBeAdded)
{
    // Number and id differ on purpose: the panel is given the id 50, while the lines hang on the
    // number 5. Invoice 6 is there to show that foreign lines stay out.
    exec(year(), "INSERT INTO H_Retail (R_Nu, R_Id) VALUES (5, 50), (6, 60)");
    exec(year(), "INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Qty1, Price, Sum_Price, "
                 "Sum_Takhfif, Tax, Duty) VALUES (5, '001', '0001', 2, 12000, 24000, 1000, 0, 0), "
                 "(5, '001', '0008', 1, 900000, 900000, 0, 0, 0), "
                 "(6, '001', '0006', 9, 5000, 45000, 0, 0, 0)");
    ReviewLines panel(year());
    panel.show();
    panel.showIssued(50);
    ASSERT_EQ(panel.itemCount(), 2);
    EXPECT_TRUE(panel.hasLines());
    EXPECT_EQ(cell(panel, 0, u"نام كالا"_qs), u"شیر"_qs);
    // The total has the discount taken off: 24000 - 1000 = 23,000. With the 900,000 of the second
    // line the footer comes to 923,000.
    EXPECT_EQ(cell(panel, 0, u"قيمت كل"_qs), u"23,000"_qs);
    EXPECT_EQ(cell(panel, 0, u"نام انبار"_qs), u"انبار"_qs);
    EXPECT_EQ(cell(panel, 0, u"واحد كالا"_qs), u"عدد"_qs);
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("lblFooterTotal"))->text(),
              u"923,000ريال"_qs);
    // The filter row keeps the lines whose goods name contains the text.
    auto* grid = panel.findChild<QTableWidget*>(QStringLiteral("cxGrid1"));
    auto* byName = panel.findChild<QLineEdit*>(QStringLiteral("FilterKName"));
    // Part of the name of 0008 in row 1; the milk in row 0 does not contain it. Rows are hidden,
    // not removed, so their indexes stay valid.
    byName->setText(u"گوش"_qs);
    EXPECT_TRUE(grid->isRowHidden(0));
    EXPECT_FALSE(grid->isRowHidden(1));
    byName->clear();
    EXPECT_FALSE(grid->isRowHidden(0));
    EXPECT_FALSE(panel.warehouseBox()->isEnabled());
    for (int s = 3; s <= 5; ++s)
        EXPECT_FALSE(panel.sectionClickable(s)) << s;

    test::ScriptedAnswerer answers;
    // False means the key was not taken: neither deleting nor a basket works on an issued invoice.
    EXPECT_FALSE(press(panel, Qt::Key_F3));
    EXPECT_FALSE(press(panel, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier));
    // The shorthand changes nothing in view mode, but still says what is wrong with it.
    type(panel, u"+2"_qs);
    // A well-formed "+2" is passed over without a word; the quantity is checked further down and
    // is still 2.
    EXPECT_TRUE(answers.texts().isEmpty());
    panel.scanBox()->setText(u"+abc"_qs); // typed, each letter would open the goods search
    QTest::keyClick(panel.scanBox(), Qt::Key_Return);
    type(panel, u"6260000000019"_qs);
    QTest::keyClick(panel.scanBox(), 'a');
    EXPECT_TRUE(panel.scanBox()->text().isEmpty());
    // In the order of the steps above: the bad number, the barcode, then the letter. The last two
    // ask for a warehouse because none is chosen in this state.
    EXPECT_EQ(answers.texts(),
              (QStringList{ScanTexts::NotANumberTypo, CorrectionTexts::ChooseWarehouse,
                           CorrectionTexts::ChooseWarehouse}));
    EXPECT_EQ(cell(panel, 0, u"تعداد"_qs), u"2"_qs);
    EXPECT_EQ(panel.itemCount(), 2);

    // The serial viewer opens for the tracked goods only.
    answers.clear();
    // Row 0 holds milk, which has no serials: the key is still taken, but it brings a message
    // instead of a window.
    grid->setCurrentCell(0, 1);
    EXPECT_TRUE(press(panel, Qt::Key_F8, Qt::ShiftModifier));
    EXPECT_TRUE(panel.openedWindows().isEmpty());
    EXPECT_EQ(answers.texts().size(), 1);
    grid->setCurrentCell(1, 1);
    EXPECT_TRUE(press(panel, Qt::Key_F8, Qt::ShiftModifier));
    EXPECT_EQ(panel.openedWindows(), QStringList{QStringLiteral("TFSeletedKala_Detail")});

    panel.clear();
    EXPECT_FALSE(panel.hasLines());
    EXPECT_FALSE(panel.sectionClickable(0));
}

TEST_P(ReviewLinesDb, ACorrectionIsDrivenFromTheKeyboard)
{
    // The correction works on a temporary invoice, so one is created and given a line of bread
    // before the panel opens on it.
    const qint64 tmpId = serverStore->create(QStringLiteral("1"), QStringLiteral("7"));
    LineValues bread;
    bread.A_Code = QStringLiteral("001");
    bread.K_Code = QStringLiteral("0006");
    bread.K_Qty1 = Quantity::fromWhole(1);
    bread.Price = Currency::fromRials(5000);
    serverStore->insertLine(tmpId, bread);

    ReviewLines panel(year());
    panel.show();
    QSignalSpy totals(&panel, &ReviewLines::totalsChanged);
    ReviewContext ctx;
    ctx.tmpId = tmpId;
    ctx.defaultAnbar = QStringLiteral("001");
    // Handed on to the goods-line dialog, where the date text is checked later.
    ctx.invoiceDate = QDate(2026, 12, 16);
    panel.startCorrecting(ctx);
    EXPECT_TRUE(panel.warehouseBox()->isEnabled());
    EXPECT_EQ(panel.SelectedAnbarCode(), u"001"_qs);
    EXPECT_EQ(panel.itemCount(), 1);
    // All six sections answer now; with an issued invoice, 3 to 5 did not.
    for (int s = 0; s <= 5; ++s)
        EXPECT_TRUE(panel.sectionClickable(s)) << s;

    test::ScriptedAnswerer answers;
    // A code adds a line; the shorthand then acts on it.
    totals.clear();
    type(panel, u"6260000000019"_qs);
    ASSERT_EQ(panel.itemCount(), 2);
    // At least one signal is required, not an exact number, so the panel may refresh its totals
    // more than once.
    EXPECT_GE(totals.count(), 1);
    EXPECT_TRUE(panel.scanBox()->text().isEmpty());
    type(panel, u"+5"_qs);
    EXPECT_EQ(cell(panel, 1, u"تعداد"_qs), u"5"_qs);
    // Five milk at 12000 and one bread at 5000: 60000 + 5000 = 65000. The scanned line had become
    // the current one, which is why "+5" reached it and not the bread.
    EXPECT_EQ(serverStore->header(tmpId)->Sum_Price, Currency::fromRials(65000));
    // "#" and "@" never reach the box.
    QTest::keyClicks(panel.scanBox(), u"12#@3"_qs);
    EXPECT_EQ(panel.scanBox()->text(), u"123"_qs);
    panel.scanBox()->clear();
    EXPECT_TRUE(answers.texts().isEmpty());

    // F2: the goods search, then the goods-line dialog with the invoice's date.
    QString searchedIn, dialogDate;
    // Replaces the search window: it notes the warehouse it was asked to search in and answers
    // with the code of bread.
    GoodsSearch() = [&](const GoodsSearchRequest& r) -> std::optional<QString> {
        searchedIn = r.A_Code;
        return QStringLiteral("0006");
    };
    GoodsLineDialog() = [&](const GoodsLineRequest& r, const GoodsRow&, DialogLine& d) {
        dialogDate = r.DateOfFactor;
        EXPECT_EQ(r.S_AName, u"انبار"_qs);
        EXPECT_EQ(r.TmpFactorId, tmpId);
        d.quantity = Quantity::fromWhole(3);
        return true;
    };
    EXPECT_TRUE(press(panel, Qt::Key_F2));
    EXPECT_EQ(searchedIn, u"001"_qs);
    EXPECT_FALSE(dialogDate.isEmpty());
    // Bread already has a line, yet the dialog's result becomes a third one.
    ASSERT_EQ(panel.itemCount(), 3);
    EXPECT_EQ(cell(panel, 2, u"تعداد"_qs), u"3"_qs);

    // F3 deletes the current line after Yes.
    answers.answerMessage(mrYes);
    EXPECT_TRUE(press(panel, Qt::Key_F3));
    EXPECT_EQ(panel.itemCount(), 2);
    EXPECT_EQ(answers.texts(), QStringList{InvoiceTexts::AskDelete});

    // A basket from anywhere in the window.
    exec(year(), "INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, P_BasketName, Pos_KeyTitle, "
                 "Pos_Isbasket) VALUES ('B', 'صبحانه', 'b', 1)");
    // Takes Row_Id from the key just inserted, the single row of that table, so the basket hangs
    // on it without a fixed id.
    exec(year(), "INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price, K_Num) SELECT "
                 "Row_Id, '0001', 1, 0, 2 FROM Pos_Key_Redifinition");
    EXPECT_TRUE(press(panel, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier));
    // The basket brings milk with K_Qty 1 and K_Num 2, two more pieces: the existing line grows
    // from 5 to 7 and is the current one.
    EXPECT_EQ(serverStore->line(tmpId, panel.currentRowId())->K_Qty1, Quantity::fromWhole(7));

    // The warehouse box emptied: codes ask for a warehouse again.
    answers.clear();
    auto* box = qobject_cast<QComboBox*>(panel.warehouseBox());
    // Index 0 is the empty entry and index 1 the warehouse 001, which is chosen again at the end.
    box->setCurrentIndex(0);
    EXPECT_TRUE(panel.SelectedAnbarCode().isEmpty());
    type(panel, u"6260000000019"_qs);
    EXPECT_EQ(answers.texts(), QStringList{CorrectionTexts::ChooseWarehouse});
    box->setCurrentIndex(1);
    EXPECT_EQ(panel.SelectedAnbarCode(), u"001"_qs);
}

// Without this the TEST_P bodies above would be compiled but not run.
TAVRIK_INSTANTIATE_DB_TEST(ReviewLinesDb);

} // namespace
