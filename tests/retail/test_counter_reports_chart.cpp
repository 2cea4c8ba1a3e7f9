// The stock of a warehouse as a bar chart on both engines: the shipped template printed to PDF
// and read back, and the stock window's chart action opening the preview offscreen.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "platform/report/Export.h"
#include "retail/report/CounterReportsPrint.h"
#include "retail/ui/UrepAnbar.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/retail/CounterReportsFixture.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

using namespace tavrik;
using namespace tavrik::retail;

namespace {

// One name serves the copy into the reports folder, the later removal and the check of the message
// about the absent template.
const QString kChartFile = QStringLiteral("CH_Allkala_Anbar_Kol.fr3");

// Fills a small stock and prints it through the fixture's fake front, so the tests can read the
// chart from front.lastOutput and the messages from answers. Templates come from reports.path(),
// while layouts gives the application a temporary repository folder. A test has to call
// shipChart() before it asks for a chart.
class CounterReportChart : public test::CounterReportsTest
{
protected:
    void SetUp() override
    {
        CounterReportsTest::SetUp();
        support.settings.P_PrinterOutPut = 1; // the preview
        // The options are global, so they go back to their defaults before each test instead of
        // keeping what an earlier one set.
        app::Opt = app::TOptionValues();
        app::RepositoryFolder = layouts.path();
        sql("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار اصلی'), ('002', 'دوم')");
        sql("INSERT INTO KalaId (K_Code, K_Name1, K_CodeUser, Active) VALUES "
            "('K1', 'شیر پاستوریزه', 'U1', 1), ('K2', 'نان', 'U2', 1), "
            "('K3', 'پنیر', 'U3', 1), ('K4', 'کهنه', 'U4', 0), ('K5', 'فقط دوم', 'U5', 1)");
        // Warehouse 001 holds three active goods (1200, 30 and 7.5), plus K4, which is inactive;
        // K5 lies in 002. A chart of 001 must therefore show exactly three bars.
        sql("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'K1', 30), "
            "('001', 'K2', 7.5), ('001', 'K3', 1200), ('001', 'K4', 5), ('002', 'K5', 99)");
    }
    void TearDown() override
    {
        // The global must not keep the path, because the temporary folder is deleted together with
        // the fixture object.
        app::RepositoryFolder.clear();
        CounterReportsTest::TearDown();
    }
    // Needs TAVRIK_SOURCE_DIR in the environment. QFile::copy does not overwrite, so a second call
    // with the template still in place would fail.
    void shipChart()
    {
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TAVRIK_SOURCE_DIR") +
                                    QStringLiteral("/reports/") + kChartFile,
                                QDir(reports.path()).filePath(kChartFile)));
    }
    // Reads the labels in page and item order from the latest output, so the result also shows how
    // the bars are sorted.
    QStringList labels() const
    {
        QStringList out;
        for (const report::PreparedPage& p : front.lastOutput.pages)
            for (const report::PreparedItem* it : p.itemsOf(QStringLiteral("Chart1.Label")))
                out << it->text()->text;
        return out;
    }
    QTemporaryDir layouts;
};

} // namespace

TEST_P(CounterReportChart, TheShippedTemplateChartsTheWarehouseAndPrintsToPdf)
{
    shipChart();
    // The code is passed with blanks around it although the table holds '001'; the goods must be
    // found all the same.
    ASSERT_TRUE(PrintWarehouseStock(support, QStringLiteral(" 001 "), QStringLiteral("انبار اصلی"),
                                    false, true, false));
    ASSERT_EQ(front.previews.size(), 1u) << answers.texts().join(u'|').toStdString();
    // Active goods of the warehouse, the largest stock first; its bars in that proportion.
    EXPECT_EQ(labels(), (QStringList{QStringLiteral("پنیر"), QStringLiteral("شیر پاستوریزه"),
                                     QStringLiteral("نان")}));
    const auto bars = front.lastOutput.pages[0].itemsOf(QStringLiteral("Chart1.Bar"));
    ASSERT_EQ(bars.size(), 3u);
    // Widths are compared with the longest bar, which makes the check independent of the chart's
    // size: 30 / 1200 = 0.025 here and 7.5 / 1200 = 0.00625 for the next.
    EXPECT_NEAR(bars[1]->rect.width() / bars[0]->rect.width(), 30.0 / 1200, 1e-9);
    EXPECT_NEAR(bars[2]->rect.width() / bars[0]->rect.width(), 7.5 / 1200, 1e-9);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("chart.pdf"));
    report::exportPdf(front.lastOutput, pdf);
    const QString text = test::pdfText(pdf);
    for (const QString& e :
         {QStringLiteral("انبار اصلی"), QStringLiteral("شیر پاستوریزه"), QStringLiteral("پنیر"),
          QStringLiteral("1,200"), QStringLiteral("30"), QStringLiteral("7.5")})
        EXPECT_TRUE(text.contains(e)) << "lacks " << e.toStdString() << "\n" << text.toStdString();
    for (const QString& e : {QStringLiteral("کهنه"), QStringLiteral("فقط دوم")})
        EXPECT_FALSE(text.contains(e)) << e.toStdString();

    // The warehouse code is a bound value: quotes in it select nothing.
    front.previews.clear();
    // Pasted into the SQL text, this value would make the condition true for other rows and bring
    // labels back. As a bound value it matches no warehouse, yet the call still succeeds and
    // previews an empty chart.
    ASSERT_TRUE(PrintWarehouseStock(support, QStringLiteral("001' OR '1'='1"), QString(), false,
                                    true, false));
    ASSERT_EQ(front.previews.size(), 1u);
    EXPECT_TRUE(labels().isEmpty());
}

TEST_P(CounterReportChart, TheWindowsChartActionOpensThePreview)
{
    shipChart();
    retail::ui::TFRepAnbar w(nullptr, year(), &support);
    w.show();
    ASSERT_TRUE(w.Panel3->isVisible());
    w.dxButton2->click();
    ASSERT_EQ(w.Label4->text(), QStringLiteral("انبار اصلی"));
    QAction* chart = nullptr;
    // The action is found by its exact caption, which is spelled with the Arabic kaf and yeh; the
    // Persian forms of these letters would not compare equal.
    for (QAction* a : w.BitBtn4->menu()->actions())
        if (a->text() == QStringLiteral("شكل نموداري گزارش"))
            chart = a;
    ASSERT_NE(chart, nullptr);
    answers.clear();
    // By keyboard: Alt+Down opens the print button's menu, Up takes its last item (the chart).
    QApplication::setActiveWindow(&w);
    w.BitBtn4->setFocus();
    bool opened = false;
    // Queued before the key press because an open menu runs its own event loop and holds up the
    // code after keyClick. The timer fires inside that loop and sends the keys that choose the
    // item and close the menu.
    QTimer::singleShot(0, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        opened = menu != nullptr;
        if (!menu)
            return;
        QTest::keyClick(menu, Qt::Key_Up);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(w.BitBtn4, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    ASSERT_EQ(front.previews.size(), 1u);
    EXPECT_EQ(labels().size(), 3);
    EXPECT_TRUE(front.lastOutput.texts().contains(QStringLiteral("انبار اصلی")));

    // Without the template the path is told and nothing is shown.
    ASSERT_TRUE(QFile::remove(QDir(reports.path()).filePath(kChartFile)));
    // Triggered directly, as the menu route is already covered above.
    chart->trigger();
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_TRUE(answers.texts().last().endsWith(kChartFile))
        << answers.texts().last().toStdString();
    // The list was not cleared since the first preview, so a count still at 1 proves that no
    // second one opened.
    EXPECT_EQ(front.previews.size(), 1u);
}

TAVRIK_INSTANTIATE_DB_TEST(CounterReportChart);
