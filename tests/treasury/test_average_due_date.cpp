// The average due date: the shared computation on tables of cases (the weighted days made
// whole upward, the sign from the solar dates, no rows, amounts adding up to 0), and the
// calculator window offscreen: its checks in order, its keys, its result boxes, deleting to an
// empty list, the base date refused as empty, Persian digits in the boxes.
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "rules/AverageDueDate.h"
#include "tests/support/ScriptedAnswerer.h"
#include "treasury/ui/UPurchasep.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::rules;
namespace RasTexts = tavrik::treasury::ui::RasTexts;
using tavrik::treasury::ui::TFPurchasep;

namespace {

Currency rials(qint64 r)
{
    return Currency::fromRials(r);
}

} // namespace

// The day count is the sum of each item's days from the base times its amount, divided by the
// total amount and rounded up. First row: (10 × 1,000,000 + 30 × 3,000,000) / 4,000,000 = 25, so
// the date is 1403/01/26.
TEST(AverageDueDate, TableOfCases)
{
    const struct
    {
        const char* name;
        QString base;
        QList<DueItem> items;
        // Negative when the average lies before the base. In the -3.7 row, (-4 × 7 - 3 × 3) / 10
        // goes up to -3, the later date 1403/01/07.
        int days;
        // Whole rials, so the last row's total of 0.0003 is expected as 0. Its weights still
        // count: 1 × 0.0001 / 0.0003 is a third of a day, which becomes 1.
        qint64 amount;
        QString date;
    } cases[] = {
        {"two items after the base",
         QStringLiteral("1403/01/01"),
         {{QStringLiteral("1403/01/11"), rials(1000000)},
          {QStringLiteral("1403/01/31"), rials(3000000)}},
         25,
         4000000,
         QStringLiteral("1403/01/26")},
        {"five days before the base",
         QStringLiteral("1403/01/10"),
         {{QStringLiteral("1403/01/05"), rials(700)}},
         -5,
         700,
         QStringLiteral("1403/01/05")},
        {"before and after cancel out",
         QStringLiteral("1403/01/10"),
         {{QStringLiteral("1403/01/05"), rials(500)}, {QStringLiteral("1403/01/15"), rials(500)}},
         0,
         1000,
         QStringLiteral("1403/01/10")},
        {"10.25 days gives 11",
         QStringLiteral("1403/01/01"),
         {{QStringLiteral("1403/01/11"), rials(3)}, {QStringLiteral("1403/01/12"), rials(1)}},
         11,
         4,
         QStringLiteral("1403/01/12")},
        {"-3.7 days gives -3",
         QStringLiteral("1403/01/10"),
         {{QStringLiteral("1403/01/06"), rials(7)}, {QStringLiteral("1403/01/07"), rials(3)}},
         -3,
         10,
         QStringLiteral("1403/01/07")},
        {"across a year end (1403 is a leap year: Esfand has 30 days)",
         QStringLiteral("1403/12/25"),
         {{QStringLiteral("1404/01/05"), rials(100)}},
         10,
         100,
         QStringLiteral("1404/01/05")},
        {"fractions of a rial weigh exactly",
         QStringLiteral("1403/01/01"),
         {{QStringLiteral("1403/01/02"), Currency::parse(u"0.0001").value()},
          {QStringLiteral("1403/01/01"), Currency::parse(u"0.0002").value()}},
         1,
         0,
         QStringLiteral("1403/01/02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = ComputeAverageDueDate(c.base, c.items);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->count, c.items.size());
        EXPECT_EQ(r->days, c.days);
        EXPECT_EQ(r->amount.whole(), c.amount);
        EXPECT_EQ(r->date, c.date);
    }
}

// An empty list has no total to divide by, yet it gives a value and not a failure: zeros, with the
// third argument as the date. Left out, that argument gives 1400/00/00.
TEST(AverageDueDate, NoRowsGiveTheEmptyResultOfTheCaller)
{
    const auto calc = ComputeAverageDueDate(QStringLiteral("1403/01/01"), {});
    ASSERT_TRUE(calc.has_value());
    EXPECT_EQ(calc->count, 0);
    EXPECT_EQ(calc->days, 0);
    EXPECT_TRUE(calc->amount.isZero());
    EXPECT_EQ(calc->date, QStringLiteral("1400/00/00"));
    // A print may show nothing instead; the base date need not be valid then.
    EXPECT_EQ(ComputeAverageDueDate(QString(), {}, QString())->date, QString());
}

// The total is the divisor, so a total of 0 gives no value, whether amounts offset each other or
// are zero themselves.
TEST(AverageDueDate, AmountsAddingUpToZeroHaveNoAverage)
{
    EXPECT_FALSE(ComputeAverageDueDate(QStringLiteral("1403/01/01"),
                                       {{QStringLiteral("1403/01/05"), rials(500)},
                                        {QStringLiteral("1403/01/09"), rials(-500)}})
                     .has_value());
    EXPECT_FALSE(ComputeAverageDueDate(QStringLiteral("1403/01/01"),
                                       {{QStringLiteral("1403/01/05"), Currency()}})
                     .has_value());
}

TEST(AverageDueDate, AnInvalidDateHasNoAverage)
{
    EXPECT_FALSE(ComputeAverageDueDate(QStringLiteral("1403/13/01"),
                                       {{QStringLiteral("1403/01/05"), rials(1)}})
                     .has_value());
    // The seventh solar month has 30 days, so checking days against 31 alone would let this item
    // through.
    EXPECT_FALSE(ComputeAverageDueDate(QStringLiteral("1403/01/01"),
                                       {{QStringLiteral("1403/07/31"), rials(1)}})
                     .has_value());
}

// Plain C++ integer division cuts toward zero: right for -37/10 = -3, but 10 for 41/4, where 11 is
// needed. The rows cover the four sign pairs and exact quotients, which must not move up.
TEST(AverageDueDate, CeilDivideRoundsTowardPlusInfinity)
{
    const struct
    {
        int a, b, q;
    } cases[] = {{41, 4, 11},   {-37, 10, -3}, {37, -10, -3}, {-41, -4, 11}, {40, 4, 10},
                 {-40, 4, -10}, {0, 7, 0},     {1, 3, 1},     {-1, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(int(CeilDivide(c.a, c.b)), c.q) << c.a << "/" << c.b;
}

namespace {

// Googletest builds a new fixture for each test, so the window and its list start afresh. Replies
// are queued with answerMessage() before the click that asks, and the messages shown are read from
// texts().
class Calculator : public ::testing::Test
{
protected:
    TFPurchasep w{nullptr};
    test::ScriptedAnswerer answers;

    void SetUp() override
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // The focus checks read QApplication::focusWidget(), which needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Replaces today's date by a fixed base, so the day counts are repeatable.
        w.M_M_RAS->setText(QStringLiteral("1403/01/01"));
    }
    // Sends key events, unlike setText(), so the box's own key handling takes part. The box must
    // be a QLineEdit, as the cast is used unchecked. Selecting all first makes the new text
    // replace the old.
    void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        QLineEdit* e = qobject_cast<QLineEdit*>(box);
        e->selectAll();
        // Key by key, the text of each key as typed (Persian digits too).
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Order: count, days, total, date. The goods page shows its results in other boxes, such as
    // K_Tedad and K_T_Roz.
    QStringList results() const
    {
        return {w.L_TEDAD->text(), w.L_T_ROZ->text(), w.L_MABLAGH->text(), w.M_DATE_RAS->text()};
    }
};

} // namespace

TEST_F(Calculator, ANewWindowShowsTheEmptyResultAndTodayAsBase)
{
    // A second window is needed because SetUp() has already overwritten the base date of w.
    TFPurchasep fresh(nullptr);
    EXPECT_EQ(fresh.L_TEDAD->text(), QStringLiteral("0"));
    EXPECT_EQ(fresh.L_T_ROZ->text(), QStringLiteral("0"));
    EXPECT_EQ(fresh.L_MABLAGH->text(), QStringLiteral("0"));
    EXPECT_EQ(fresh.M_DATE_RAS->text(), QStringLiteral("1400/00/00"));
    EXPECT_TRUE(IsValidSolarDateText(fresh.M_M_RAS->text()));
    EXPECT_EQ(fresh.M_M_RAS->text(), fresh.M_Kala_Ras->text());
    EXPECT_EQ(fresh.M_DATE->text(), QStringLiteral("1400/00/00"));
}

TEST_F(Calculator, ItemsTypedByKeyboardWithPersianDigitsGiveTheAverage)
{
    // Enter walks base date -> item date -> amount -> "آيتم جديد".
    type(w.M_M_RAS, QStringLiteral("۱۴۰۳۰۱۰۱"));
    QTest::keyClick(w.M_M_RAS, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.M_DATE);
    // Eight digits without slashes; the box puts the slashes in itself.
    type(w.M_DATE, QStringLiteral("۱۴۰۳۰۱۱۱"));
    QTest::keyClick(w.M_DATE, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.T_MABLAGH);
    type(w.T_MABLAGH, QStringLiteral("۱۰۰۰۰۰۰"));
    QTest::keyClick(w.T_MABLAGH, Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), w.dxB_CREATE);
    QTest::keyClick(w.dxB_CREATE, Qt::Key_Space);
    // Adding an item brings the focus back to its date, ready for the next one.
    EXPECT_EQ(QApplication::focusWidget(), w.M_DATE);
    type(w.M_DATE, QStringLiteral("14030131"));
    type(w.T_MABLAGH, QStringLiteral("3000000"));
    w.dxB_CREATE->setFocus();
    QTest::keyClick(w.dxB_CREATE, Qt::Key_Space);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(results(), (QStringList{QStringLiteral("2"), QStringLiteral("25"),
                                      QStringLiteral("4,000,000"), QStringLiteral("1403/01/26")}));
    EXPECT_EQ(w.cxGrid1->rowCount(), 2);
    EXPECT_EQ(w.cxGrid1->item(1, 0)->text(), QStringLiteral("2"));
    // The entry boxes are reset after each computation.
    EXPECT_EQ(w.T_MABLAGH->text(), QStringLiteral("0"));
    EXPECT_EQ(w.M_DATE->text(), QStringLiteral("1400/00/00"));
}

// Each row spoils one box and leaves the other two valid, so message and focus identify the check.
// Both 1400/00/00 and 0000/00/00 count as an empty base, while 1403/07/31 is filled but impossible
// and has another message.
TEST_F(Calculator, TheChecksComeInTheirOrderWithTheFocusOnTheBox)
{
    const struct
    {
        const char *base, *date, *amount;
        QString message;
        // A pointer to member lets the table name a box, which the loop then looks up in w.
        QWidget* TFPurchasep::*box;
    } cases[] = {
        {"1400/00/00", "1403/01/05", "10", RasTexts::NoBase,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::M_M_RAS)},
        {"0000/00/00", "1403/01/05", "10", RasTexts::NoBase,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::M_M_RAS)},
        {"1403/07/31", "1403/01/05", "10", RasTexts::BadDate,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::M_M_RAS)},
        {"1403/01/01", "1400/00/00", "10", RasTexts::NoItemDate,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::M_DATE)},
        {"1403/01/01", "1403/02/32", "10", RasTexts::BadDate,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::M_DATE)},
        {"1403/01/01", "1403/01/05", "0", RasTexts::NoAmount,
         reinterpret_cast<QWidget * TFPurchasep::*>(&TFPurchasep::T_MABLAGH)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.base + " " + c.date);
        answers.clear();
        w.M_M_RAS->setText(QString::fromLatin1(c.base));
        w.M_DATE->setText(QString::fromLatin1(c.date));
        w.T_MABLAGH->setText(QString::fromLatin1(c.amount));
        // Takes the focus off the boxes, so the check below shows that the window moved it.
        w.dxB_CREATE->setFocus();
        QTest::keyClick(w.dxB_CREATE, Qt::Key_Space);
        EXPECT_EQ(answers.texts(), QStringList{c.message});
        EXPECT_EQ(QApplication::focusWidget(), w.*(c.box));
        EXPECT_EQ(w.cxGrid1->rowCount(), 0);
    }
}

TEST_F(Calculator, AChangedRowAndDeletingToTheEmptyList)
{
    w.appendRow({QStringLiteral("1403/01/11"), rials(1000000), {}});
    w.appendRow({QStringLiteral("1403/01/31"), rials(3000000), {}});
    w.Purchasep();
    // A double-click puts the row into the entry boxes, ready for "اصلاح آيتم".
    w.setCurrentRow(0);
    // The signal is emitted by hand, so the row had to be selected beforehand.
    emit w.cxGrid1->cellDoubleClicked(0, 1);
    EXPECT_EQ(w.M_DATE->text(), QStringLiteral("1403/01/11"));
    EXPECT_EQ(QApplication::focusWidget(), w.M_DATE);
    w.M_DATE->setText(QStringLiteral("1403/01/31"));
    w.dxB_MOD->click();
    // The double-click also brought back the amount, so the total stays 4,000,000; both items are
    // now 30 days from the base.
    EXPECT_EQ(results(), (QStringList{QStringLiteral("2"), QStringLiteral("30"),
                                      QStringLiteral("4,000,000"), QStringLiteral("1403/01/31")}));
    answers.answerMessage(mrNo);
    w.dxB_DEL->click();
    EXPECT_EQ(w.rows().size(), 2);
    // The next two clicks ask once each, so two replies are queued.
    answers.answerMessage(mrYes).answerMessage(mrYes);
    w.dxB_DEL->click();
    w.dxB_DEL->click();
    // The question answered No counts as well.
    EXPECT_EQ(answers.texts(), QStringList(3, RasTexts::DeleteSure));
    EXPECT_EQ(results(), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                      QStringLiteral("1400/00/00")}));
    EXPECT_EQ(QApplication::focusWidget(), w.M_DATE);
    // No question on an empty list.
    w.dxB_DEL->click();
    EXPECT_EQ(answers.texts().size(), 3);
}

TEST_F(Calculator, TheComputeButtonRefusesAnEmptyOrInvalidBase)
{
    w.appendRow({QStringLiteral("1403/01/11"), rials(10), {}});
    w.M_M_RAS->setText(QStringLiteral("1400/00/00"));
    w.dxButton1->click();
    w.M_M_RAS->setText(QStringLiteral("1403/01/32"));
    w.dxButton1->click();
    EXPECT_EQ(answers.texts(), (QStringList{RasTexts::NoBase, RasTexts::BadDate}));
    EXPECT_EQ(QApplication::focusWidget(), w.M_M_RAS);
    w.M_M_RAS->setText(QStringLiteral("1403/01/01"));
    w.dxButton1->click();
    // With a single item the amount cancels out: 10 × 10 / 10 = 10 days.
    EXPECT_EQ(w.L_T_ROZ->text(), QStringLiteral("10"));
}

TEST_F(Calculator, AmountsAddingUpToZeroShowNoResult)
{
    // The entry boxes refuse a zero amount, so the row is put in directly. The result boxes are
    // then cleared, whereas an empty list shows zeros and 1400/00/00.
    w.appendRow({QStringLiteral("1403/01/11"), Currency(), {}});
    w.Purchasep();
    // An empty date box reads its slashes alone.
    EXPECT_EQ(results(), (QStringList{QString(), QString(), QString(), QStringLiteral("//")}))
        << results().join(u'|').toStdString();
}

TEST_F(Calculator, TheGoodsPageOnlyDeletesAndComputesOnItsOwnBase)
{
    // The page decides which base date and result boxes Purchasep() works with, so it is set
    // first.
    w.setPage(TFPurchasep::Tb_Kala);
    w.setGoodsTotals(rials(500), rials(4000000));
    w.M_Kala_Ras->setText(QStringLiteral("1403/01/01"));
    w.appendRow({QStringLiteral("1403/01/11"), rials(1000000), QStringLiteral("Tea")});
    w.appendRow({QStringLiteral("1403/01/31"), rials(3000000), QStringLiteral("Rice")});
    w.Purchasep();
    EXPECT_EQ(w.K_T_Roz->text(), QStringLiteral("25"));
    EXPECT_EQ(w.K_Date_Ras->text(), QStringLiteral("1403/01/26"));
    EXPECT_EQ(w.cxGrid2->item(1, 1)->text(), QStringLiteral("Rice"));
    EXPECT_EQ(w.Cx_Oder->text(), QStringLiteral("4,000,000"));
    // Enter in the base date computes.
    w.M_Kala_Ras->setFocus();
    w.M_Kala_Ras->setText(QStringLiteral("1403/01/11"));
    QTest::keyClick(w.M_Kala_Ras, Qt::Key_Return);
    // From 1403/01/11 the items are 0 and 20 days away: 20 × 3,000,000 / 4,000,000 = 15.
    EXPECT_EQ(w.K_T_Roz->text(), QStringLiteral("15"));
    answers.answerMessage(mrYes);
    w.setCurrentRow(0);
    w.K_Del->click();
    EXPECT_EQ(w.K_Tedad->text(), QStringLiteral("1"));
    // After a deletion the focus goes to the grid here, not to M_DATE as on the other page.
    EXPECT_EQ(QApplication::focusWidget(), w.cxGrid2);
}
