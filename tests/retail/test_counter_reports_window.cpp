// The counter's report windows offscreen on both engines: each on its main path over the day
// of the fixture (footer, paid-state choice, returns page, print), the validation messages,
// the received payments and their detail, and the stock of a warehouse chosen on its panel.
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "common/MoneyText.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "retail/ui/URepWork.h"
#include "retail/ui/URep_RVajh.h"
#include "retail/ui/UrepAnbar.h"
#include "tests/retail/CounterReportsFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace tavrik;
using namespace tavrik::retail;
using namespace tavrik::retail::ui;

namespace {

// Drives each report window as a user would, by picking in boxes, clicking and pressing keys, then
// compares grids and footers with the sums of the seeded day. SetUp seeds that day and ships the
// templates before a window is built, and sets the global cashier, station and options. Printed
// pages are read from front and messages from answers; both accumulate within a test, so a test
// clears them where it needs a fresh count.
class CounterReportWindows : public test::CounterReportsTest
{
protected:
    void SetUp() override
    {
        CounterReportsTest::SetUp();
        seedDay();
        shipTemplates();
        app::ActiveCashierCode = QString::fromLatin1(kCashier);
        app::ActiveCashCode = QString::fromLatin1(kStation);
        app::Opt = app::TOptionValues();
        app::RepositoryFolder = layouts.path();
    }
    void TearDown() override
    {
        // Cleared because the folder behind this global path goes away with the fixture.
        app::RepositoryFolder.clear();
        CounterReportsTest::TearDown();
    }
    // Selects by the code stored as item data, not by the visible name. An unknown code gives
    // index -1, which empties the box. A changed selection can start the computation, so the order
    // of picks and date changes matters in the tests.
    static void pick(QComboBox* box, const char* code)
    {
        box->setCurrentIndex(box->findData(QString::fromLatin1(code)));
    }
    // Returns -1 while the grid has no model, which keeps "not computed yet" apart from a computed
    // report with 0 rows.
    static int rows(tavrik::ui::GridView* g)
    {
        return g->gridModel() ? g->gridModel()->rowCount() : -1;
    }
    // Expected sums go through the application's own formatter, so these checks are about the
    // amount and not about its notation.
    static QString money(qint64 n) { return MoneyTextRial(Currency::fromRials(n)); }
    // Keys reach a window's shortcuts once it is the active window.
    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        // The key goes to the focused widget, as a real one would, and to the window itself if
        // nothing has the focus.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k, m);
    }
    QTemporaryDir layouts;
};

} // namespace

TEST_P(CounterReportWindows, DailyReportComputesAtOnceNarrowsByPaidStateAndPrints)
{
    TFRep_FDaily w(nullptr, year(), &support);
    w.E_date->setText(dayText());
    w.show();
    EXPECT_FALSE(w.computed());
    pick(w.L_Cashier, kCashier);
    EXPECT_FALSE(w.computed()) << "the station box is still empty";
    // The second pick completes the input and computes without any button.
    pick(w.L_Cash, kStation);
    ASSERT_TRUE(w.computed());
    EXPECT_EQ(rows(w.cxGrid1), 2);
    EXPECT_EQ(w.E_SumNum->text(), QStringLiteral("2"));
    EXPECT_EQ(w.E_TotPrice->text(), money(1580000));
    EXPECT_EQ(w.E_Tax->text(), money(90000));

    // One unpaid sale of 500,000 remains of the 1,580,000, which leaves 1,080,000 for the other
    // row. Going back to all must restore the full sum.
    w.RB_NotPaid->click();
    EXPECT_EQ(rows(w.cxGrid1), 1);
    EXPECT_EQ(w.E_TotPrice->text(), money(500000));
    w.RB_All->click();
    EXPECT_EQ(w.E_TotPrice->text(), money(1580000));

    key(&w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(front.lastOutput.texts().join(u'\n').contains(QStringLiteral("1,580,000")));
}

TEST_P(CounterReportWindows, TheSessionOfTheCashierSetsAndLocksBothBoxes)
{
    TFRep_FDaily w(nullptr, year(), &support);
    w.E_date->setText(dayText());
    w.show();
    // Both boxes are filled and locked in one call, and the report is computed without a further
    // click.
    w.presetSession(QString::fromLatin1(kCashier), QString::fromLatin1(kStation));
    EXPECT_EQ(w.L_Cashier->currentData().toString(), QString::fromLatin1(kCashier));
    EXPECT_EQ(w.L_Cash->currentData().toString(), QString::fromLatin1(kStation));
    EXPECT_FALSE(w.L_Cashier->isEnabled());
    EXPECT_FALSE(w.L_Cash->isEnabled());
    ASSERT_TRUE(w.computed());
    EXPECT_EQ(rows(w.cxGrid1), 2);
}

TEST_P(CounterReportWindows, TheDayIsTypedAsItsDigitsInEachKindOfDigits)
{
    QString digits = dayText();
    // The slashes are dropped because the user types digits alone; the field has to put them back.
    digits.remove(u'/');
    QString persian, arabic;
    for (QChar c : digits) {
        // Shifts each ASCII digit into the Persian block (U+06F0) and the Arabic one (U+0660), so
        // '4' becomes U+06F4 and U+0664. This works only because nothing but digits is left in the
        // string.
        persian += QChar(0x06F0 + (c.unicode() - u'0'));
        arabic += QChar(0x0660 + (c.unicode() - u'0'));
    }
    for (const QString& typed : {digits, persian, arabic}) {
        TFRep_FDaily w(nullptr, year(), &support);
        w.show();
        pick(w.L_Cashier, kCashier);
        pick(w.L_Cash, kStation); // computes for today, which has no sale
        EXPECT_EQ(rows(w.cxGrid1), 0);
        w.E_date->setFocus();
        // Selected so that the typed digits replace the date already in the field.
        w.E_date->selectAll();
        // As a keyboard with a Persian layout sends them: the key code of the place, the text.
        for (QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w.E_date, &press);
        }
        // Whatever digits were typed, the field must show the same text as dayText(), slashes
        // included.
        EXPECT_EQ(w.E_date->text(), dayText()) << typed.toStdString();
        QTest::keyClick(w.E_date, Qt::Key_Return);
        // The grid had 0 rows for today, so 2 rows prove that the report was computed again for
        // the typed day.
        EXPECT_EQ(rows(w.cxGrid1), 2) << typed.toStdString();
    }
}

TEST_P(CounterReportWindows, TheBoxesAreCheckedInOrderBeforeComputing)
{
    // A null code leaves that box unpicked. Each case has a single bad input, so the expected
    // message can come from that input alone: no cashier, no station, month 13 as the start, or
    // month and day zero as the end.
    struct Case
    {
        const char* cashier;
        const char* station;
        QString from, to;
        QString message;
    };
    const Case cases[] = {
        {nullptr, "C01", dayText(), dayText(), WorkTexts::NoCashier},
        {"07", nullptr, dayText(), dayText(), WorkTexts::NoCash},
        {"07", "C01", QStringLiteral("1403/13/01"), dayText(), WorkTexts::NoStart},
        {"07", "C01", dayText(), QStringLiteral("1300/00/00"), WorkTexts::NoEnd},
    };
    for (const Case& c : cases) {
        TFRep_FWork w(nullptr, year(), &support);
        w.show();
        answers.clear();
        // The dates go in before the picks, because filling both boxes can already compute and
        // would otherwise use the window's initial dates.
        w.E_date->setText(c.from);
        w.E_TaDate->setText(c.to);
        if (c.cashier)
            pick(w.L_Cashier, c.cashier);
        if (c.station)
            pick(w.L_Cash, c.station);
        w.B_PISH_K->click();
        // value(0) yields an empty string when no message came, so the check fails cleanly instead
        // of indexing an empty list.
        EXPECT_EQ(answers.texts().value(0), c.message) << c.message.toStdString();
        EXPECT_FALSE(w.computed());
    }
    // The day report's own message, and printing before any computation.
    TF_RepCashWork s(nullptr, year(), &support);
    s.show();
    pick(s.L_Cash, kStation);
    // Drops whatever the pick may have reported, since the check below expects exactly one
    // message.
    answers.clear();
    s.E_date->setText(WorkTexts::EmptyDate);
    key(&s, Qt::Key_F5);
    EXPECT_EQ(answers.texts(), QStringList{WorkTexts::NoDay});
    // A new window is needed here, as the one above already had a station picked.
    TF_RepCashWork fresh(nullptr, year(), &support);
    fresh.show();
    answers.clear();
    fresh.B_JAP_K->click();
    EXPECT_EQ(answers.texts(), QStringList{CounterReportTexts::NothingToPrint});
}

TEST_P(CounterReportWindows, StationCashierAndRangeReports)
{
    TF_RepCashWork station(nullptr, year(), &support);
    station.E_date->setText(dayText());
    station.show();
    // The station is enough for this report. It gives 3 rows and 1,995,000, against 2 rows and
    // 1,580,000 when the daily report narrows the same station to one cashier.
    pick(station.L_Cash, kStation);
    EXPECT_EQ(rows(station.cxGrid1), 3);
    EXPECT_EQ(station.E_TotPrice->text(), money(1995000));

    // Only the digits 1 and 4 are replaced below, so the date can mix Persian and Latin digits and
    // must still be understood.
    TF_RepCashierWork cashier(nullptr, year(), &support);
    // digits typed in Persian
    cashier.E_date->setText(dayText().replace(u'1', QChar(0x06F1)).replace(u'4', QChar(0x06F4)));
    cashier.show();
    pick(cashier.L_Cashier, kCashier);
    EXPECT_EQ(cashier.E_TotPrice->text(), money(1830000));
    EXPECT_EQ(rows(cashier.cxGrid2), 1);
    EXPECT_EQ(cashier.Ed_SumBNum->text(), QStringLiteral("1"));
    EXPECT_EQ(cashier.Ed_SumBFactor->text(), money(200000));

    TFRep_FWork range(nullptr, year(), &support);
    range.E_date->setText(dayText());
    // With the next day included the sum grows from 1,580,000 to 2,579,000, so that day adds
    // 999,000 for the same cashier and station.
    range.E_TaDate->setText(DateTimeToSolarText(day.addDays(1)));
    range.show();
    pick(range.L_Cashier, kCashier);
    pick(range.L_Cash, kStation);
    EXPECT_EQ(range.E_TotPrice->text(), money(2579000));
    // The end now lies before the start. Such a range is no error: it gives an empty grid and
    // zeros in the footer.
    range.E_TaDate->setText(DateTimeToSolarText(day.addDays(-1)));
    range.Compute();
    EXPECT_EQ(rows(range.cxGrid1), 0);
    EXPECT_EQ(range.E_SumNum->text(), QStringLiteral("0"));
    EXPECT_EQ(range.E_TotPrice->text(), money(0));
}

TEST_P(CounterReportWindows, ReceivedPaymentsAndTheDetailOfABox)
{
    TFRep_RVajh r(nullptr, year(), &support);
    // The total is handed in by the caller and must be set before show(), where the remainder is
    // worked out: 1,580,000 - 1,180,000 - 200,000 = 200,000.
    r.Cx_TotPrice = Currency::fromRials(1580000);
    r.E_date->setText(dayText());
    r.show();
    EXPECT_EQ(r.Cx_GetVajh->text(), money(1180000));
    EXPECT_EQ(r.Cx_BVajh->text(), money(200000));
    EXPECT_EQ(r.Cx_Mande->text(), money(200000));
    EXPECT_EQ(rows(r.GridNaghd), 2);
    EXPECT_EQ(rows(r.GridCheqe), 1);
    EXPECT_EQ(rows(r.GridBVajh), 2);
    r.B_JAP_K->click();
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    // the cashier by name, the station and the remainder as the window shows them
    const QString printed = front.lastOutput.texts().join(u'\n');
    EXPECT_TRUE(printed.contains(QStringLiteral("علی رضایی"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(money(200000))) << printed.toStdString();

    TFDetailVajh d(nullptr, year(), &support);
    // These fields choose the payments to list and are set before show(), after which the grid is
    // expected to be filled.
    d.RepDate = dayText();
    d.DtAcc = QStringLiteral("1102");
    d.ChrCode = QString::fromLatin1(kCashier);
    d.ChCode = QString::fromLatin1(kStation);
    d.KindVajh = 'B';
    d.show();
    ASSERT_EQ(rows(d.cxGrid1), 1);
    EXPECT_EQ(d.model()->displayText(0, 2), QStringLiteral("80,000"));
    d.dxButton2->click();
    // The count includes the print of the payments window above, hence 2.
    EXPECT_EQ(front.prints.size(), 2u) << answers.texts().join(u'|').toStdString();
}

TEST_P(CounterReportWindows, StockOfTheWarehouseChosenOnThePanel)
{
    sql("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار اصلی')");
    // The name of K3 begins with the whole name of K1, so one search text matches both, while K2
    // has no stock and does not match.
    sql("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, K_NuInBox) VALUES ('K1', 'شیر', 'U1', "
        "12), ('K2', 'نان', 'U2', 0), ('K3', 'شیرینی', 'U3', 0)");
    sql("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'K1', 30), ('001', 'K2', "
        "0), ('001', 'K3', 4)");
    sql("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Mojodi) VALUES ('001', 'K1', 'B7', "
        "30)");
    TFRepAnbar w(nullptr, year(), &support);
    w.show();
    ASSERT_TRUE(w.Panel3->isVisible());
    // Chosen before the panel is confirmed; it leaves out K2 with its stock of 0, so 2 of the 3
    // goods are listed.
    w.RB_Mojodi->setChecked(true);
    w.dxButton2->click();
    EXPECT_FALSE(w.Panel3->isVisible());
    EXPECT_EQ(w.Label4->text(), QStringLiteral("انبار اصلی"));
    ASSERT_EQ(w.model()->rowCount(), 2);

    // F6 before a search does nothing; the search walks the matches and then says so.
    answers.clear();
    w.SearchNext();
    EXPECT_TRUE(answers.texts().isEmpty());
    // The answer is queued first because AskSearch() asks for the text and takes it during the
    // call.
    answers.acceptText(QStringLiteral("شیر"));
    w.AskSearch();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    // Reads the code of the current row from the model each time it is called, so it follows the
    // search as it moves.
    const auto goods = [&] {
        return w.model()
            ->rawValue(w.cxGrid1->currentIndex().row(),
                       w.model()->source().columnIndex(QStringLiteral("K_Code")))
            .toString();
    };
    EXPECT_EQ(goods(), QStringLiteral("K1"));
    // the next F6 starts from the first row again, the one after it goes on
    w.SearchNext();
    EXPECT_EQ(goods(), QStringLiteral("K1"));
    w.SearchNext();
    EXPECT_EQ(goods(), QStringLiteral("K3"));
    // K3 was the last match, so this step reports the end; the step after it begins again at K1.
    w.SearchNext();
    EXPECT_EQ(answers.texts().value(0), StockTexts::NoMore);
    w.SearchNext();
    EXPECT_EQ(goods(), QStringLiteral("K1"));

    // The expiry level of the current goods.
    w.cxGrid1->locate(w.model()->source().columnIndex(QStringLiteral("K_Code")),
                      QStringLiteral("K1"));
    // K1 has one batch in Exp_Inventory, so the level below shows one row.
    EXPECT_EQ(w.ExpLevel->rowCount(), 1);
    EXPECT_FALSE(w.ModelLevel->isVisible());

    front.prints.clear();
    answers.clear();
    key(&w, Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(front.prints.size(), 1u) << answers.texts().join(u'|').toStdString();
    // The print keeps the choice made on the panel: U3 is in stock and appears, U2 with zero stock
    // does not. Goods are recognised on paper by their user code.
    EXPECT_TRUE(front.lastOutput.texts().join(u'\n').contains(QStringLiteral("U3")));
    EXPECT_FALSE(front.lastOutput.texts().join(u'\n').contains(QStringLiteral("U2")));
}

// The TEST_P bodies above run only through this instantiation, which supplies the database engine
// as the parameter.
TAVRIK_INSTANTIATE_DB_TEST(CounterReportWindows);
