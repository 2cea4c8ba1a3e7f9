// The stock-shortage window offscreen on both engines: the goods page with its captions, Esc
// closing with OK, a failed list shown and left empty, and the sale window's refusal for short
// stock opening the list of the server's copy of its invoice.
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "documents/ui/ULessMojodi.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "retail/ui/UFPosBfo.h"
#include "retail/ui/UFRetail_NE.h"
#include "retail/ui/URetail.h"
#include "tests/retail/test_issue_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace tavrik;
using namespace tavrik::documents;
using tavrik::documents::ui::TFLessMojodi;

namespace {

// The fixture leaves goods 0001 as the one goods with controlled stock, holding one piece, so an
// invoice asking for more of it is short by exactly one goods.
class ShortageWindow : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        // The flag is cleared for all goods before it is set for 0001; in the other order 0001
        // would lose it too and no invoice would be short.
        exec(year(), "UPDATE KalaId SET CtrMojodi = 0");
        exec(year(), "UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = '0001'");
        // No warehouse is named, so every Inventory row of 0001 gets one piece. The tests ask for
        // 3 or 2, both above it.
        exec(year(), "UPDATE Inventory SET Mojodi = 1 WHERE K_Code = '0001'");
    }
    void TearDown() override
    {
        app::setErrorLogFileName(QString());
        IssueDbTest::TearDown();
    }
    // Follows the model's column order and skips hidden columns. A null grid or one without a
    // model gives an empty list, so a comparison fails instead of crashing.
    static QStringList captions(tavrik::ui::GridView* grid)
    {
        QStringList out;
        if (!grid || !grid->gridModel())
            return out;
        for (int i = 0; i < grid->gridModel()->columnCount(); ++i)
            if (!grid->isColumnHidden(i))
                out << grid->gridModel()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
};

// Watches for the shortage window while a caller shows it modally: records what it shows and
// closes it as a cashier would. Stops watching when destroyed.
class ListCloser
{
public:
    // The defaults mean "never seen": rows is -1 because 0 would be a real but empty list.
    struct Seen
    {
        bool opened = false;
        TLess_Type kind = LK_OnDel;
        qint64 tempId = 0;
        QWidget* owner = nullptr;
        int rows = -1;
    } seen;

    ListCloser()
    {
        // A modal window blocks its caller but still runs the event loop, so this timer can act
        // while the test waits inside the call that opened the list.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The cast gives null both for no modal widget and for another dialog, such as a
            // message, and the next tick tries again.
            auto* list = qobject_cast<TFLessMojodi*>(QApplication::activeModalWidget());
            if (!list)
                return;
            // The timer stops before Esc so no further tick meets the closing list, and the values
            // are copied first because the caller may free the list once it closes.
            m_timer.stop();
            seen = {true, list->Less_Type, list->TempId, list->parentWidget(), list->rowCount()};
            QTest::keyClick(list, Qt::Key_Escape);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

TEST_P(ShortageWindow, TheGoodsPageShowsItsCaptionsAndEscClosesWithOk)
{
    // 0001 is asked for 3 with 1 in stock. 0002 has no stock control, so the list must hold one
    // row, not two.
    const qint64 id = invoice(*serverStore, {{"0001", "3", "720000"}, {"0002", "1", "500000"}});
    TFLessMojodi w(nullptr, year());
    // A title set beforehand shows that opening the window replaces it.
    w.setWindowTitle(QStringLiteral("caller"));
    // The kind and the invoice id must be set before show(), which loads the list from them.
    w.Less_Type = LK_OnForosh;
    w.TempId = id;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("مشاهده ليست کالاهايي که کسري موجودي دارند"));
    EXPECT_EQ(w.dxButton1->text(), QStringLiteral("بازگشت   Esc"));
    EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
    tavrik::ui::GridView* grid = w.gridOf(LK_OnForosh);
    ASSERT_TRUE(grid);
    EXPECT_EQ(w.PageControl1->currentWidget(), grid->parentWidget());
    // Captions come in model column order, counted from 0, so the goods code is column 4, the cell
    // read below.
    EXPECT_EQ(captions(grid),
              (QStringList{QStringLiteral("کسري"), QStringLiteral("درخواست"),
                           QStringLiteral("موجودي کالا"), QStringLiteral("نام کالا"),
                           QStringLiteral("کد کالا"), QStringLiteral("نام انبار")}));
    ASSERT_EQ(w.rowCount(), 1);
    EXPECT_EQ(grid->gridModel()->displayText(0, 4), QStringLiteral("0001"));
    EXPECT_EQ(w.focusWidget(), grid);

    // The key goes to the focused grid, not to the window. A plain QDialog rejects on Esc, so
    // Accepted shows that this window treats it as its OK button.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_P(ShortageWindow, AFailedListIsShownAndLeavesThePageEmpty)
{
    const qint64 id = invoice(*serverStore, {{"0001", "3", "720000"}});
    // The invoice is stored first; dropping the table then makes just the serial list's reading
    // fail.
    exec(year(), "DROP TABLE Tmp_Serial");
    test::ScriptedAnswerer answers;
    // The answer is queued before show() because the error message appears during that call.
    answers.answerMessage(mrOk);
    TFLessMojodi w(nullptr, year());
    w.Less_Type = LS_OnForosh;
    w.TempId = id;
    w.show();
    ASSERT_EQ(answers.texts().size(), 1);
    // Case is ignored since the engines may spell the table name differently in their errors.
    EXPECT_TRUE(answers.texts().at(0).contains(QStringLiteral("Tmp_Serial"), Qt::CaseInsensitive));
    EXPECT_EQ(w.rowCount(), 0);
    // The grid gets no model at all, and rowCount() still answers 0.
    EXPECT_FALSE(w.gridOf(LS_OnForosh)->gridModel());
    w.dxButton1->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_P(ShortageWindow, TheSaleWindowsRefusalOpensTheListOfItsServerCopy)
{
    app::ActiveCashCode = QStringLiteral("1");
    app::ActiveCashierCode = QStringLiteral("7");
    app::CashDefaultAnbarCode = QStringLiteral("001");
    // Fresh option values keep settings left by an earlier test out of this one.
    app::Opt = app::TOptionValues();
    retail::ui::TFRetail window(nullptr, year(), &local, true);
    const qint64 id = invoice(*localStore, {{"0001", "2", "720000"}});
    retail::InvoiceIssue& is = window.issue();
    is.station.cashCode = QStringLiteral("1");
    is.station.cashierCode = QStringLiteral("7");
    is.station.shiftId = 1;
    is.station.defaultGuy = QStringLiteral("1");
    is.station.D_Sandogh = QStringLiteral("1101");
    is.customer.guyCode = QStringLiteral("1");
    is.TmpFaktorID = id;
    // The payable amount is taken from the stored header, so the invoice and the issue agree on
    // the total.
    is.payable = localStore->header(id)->Tot_Price;

    test::ScriptedAnswerer answers;
    answers.answerMessage(mrYes);
    // The watcher must exist before AutoIssue, which does not return while the list is open. Yes
    // to the shortage question is what leads to the list.
    ListCloser closer;
    EXPECT_FALSE(is.AutoIssue(false));
    const ListCloser::Seen& seen = closer.seen;
    EXPECT_TRUE(answers.texts().contains(retail::IssueRefusalText(-4)));
    ASSERT_TRUE(seen.opened);
    EXPECT_EQ(seen.kind, LK_OnForosh);
    ASSERT_GT(is.LastSErverTmpFactorID, 0);
    // The list must be opened for the server's copy, not for the local invoice id in TmpFaktorID.
    EXPECT_EQ(seen.tempId, is.LastSErverTmpFactorID);
    EXPECT_EQ(seen.owner, &window);
    EXPECT_EQ(seen.rows, 1);
    EXPECT_FALSE(window.findChild<TFLessMojodi*>());
}

TEST_P(ShortageWindow, EveryCounterWindowOpensTheListOverItself)
{
    app::ActiveCashCode = QStringLiteral("1");
    app::ActiveCashierCode = QStringLiteral("7");
    app::Opt = app::TOptionValues();
    retail::ui::TFRetail sale(nullptr, year(), &local, false);
    retail::ui::TFRetail_NE review(nullptr, year());
    retail::ui::TFPosBfo salesReturn(nullptr, year());
    using Hook = std::function<void(const QString&, qint64)>;
    // The three windows keep the same hook in different places, so the table pairs each hook with
    // the window expected to own the list.
    const std::pair<QWidget*, Hook> callers[] = {
        {&sale, sale.issue().showShortageList},
        {&review, review.correction().showShortageList},
        {&salesReturn, salesReturn.showShortage},
    };
    for (const auto& [owner, hook] : callers) {
        SCOPED_TRACE(owner->objectName().toStdString());
        ASSERT_TRUE(hook);
        ListCloser closer;
        // 77 is passed through as it stands; no invoice is made for it, so the row count is not
        // checked.
        hook(QStringLiteral("LE_OnForosh"), 77);
        const ListCloser::Seen& seen = closer.seen;
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.kind, LE_OnForosh);
        EXPECT_EQ(seen.tempId, 77);
        EXPECT_EQ(seen.owner, owner);
        EXPECT_FALSE(owner->findChild<TFLessMojodi*>()) << "the list is freed";
        // A name that is no kind opens nothing.
        ListCloser none;
        // Should a list open after all, this second watcher closes it, so the test fails instead
        // of hanging. The first watcher has already stopped.
        hook(QStringLiteral("LE_OnForosh'--"), 77);
        EXPECT_FALSE(none.seen.opened);
    }
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(ShortageWindow);
