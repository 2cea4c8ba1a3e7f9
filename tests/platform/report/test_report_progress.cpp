// A long report run shows its progress window, and its Cancel button stops the run.
#include "platform/report/ReportEngine.h"
#include "platform/report/RunControl.h"
#include "platform/report/ui/RunProgress.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

TEST(ReportProgress, CancelInTheProgressWindowStopsALongRun)
{
    Report r = reportFromXml(QStringLiteral(R"(
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q" height="20"><Memo name="N" text="[Q.&quot;n&quot;] [Q.&quot;n&quot; * 2]"/></Band></Page>
<DataSet name="Q"/>)"));
    ProvidedRows rows;
    rows.columns = {QStringLiteral("n")};
    for (int i = 0; i < 400000; ++i)
        rows.rows.push_back({i});
    r.setDataRows(QStringLiteral("Q"), rows);

    RunControl rc(RunLimits{10'000'000, 1'000'000, 300});
    QWidget main;
    RunProgress progress(rc, &main, 200);
    bool shown = false;
    // Once the window is up, the user presses its Cancel button.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        QProgressDialog* d = progress.dialog();
        if (d && d->isVisible()) {
            shown = true;
            if (auto* b = d->findChild<QPushButton*>())
                b->click();
        }
    });
    press.start(50);
    try {
        ReportEngine::prepare(r, nullptr, &rc);
        ADD_FAILURE() << "the run was not cancelled";
    } catch (const ReportLimitError& e) {
        EXPECT_EQ(e.kind(), ReportLimitError::Kind::Cancelled);
    }
    EXPECT_TRUE(shown);
    EXPECT_LT(rc.pages(), 20000) << "stopped well before the end";
}
