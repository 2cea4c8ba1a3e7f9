// Printing to a real CUPS queue: the private server of scripts/test with its cups-pdf printer.
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/ReportPrinter.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

namespace {

// Fixture that ties a print request to its results by the job title alone: the title begins the
// PDF's file name in outDir and appears in the job's line of the page log under cupsDir.
class CupsPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
        // Skipping returns from SetUp at once, so the two directories stay empty and the test body
        // does not run; TearDown still does, with nothing in written.
        if (printer.isEmpty())
            GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
        outDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
        cupsDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_DIR");
    }

    static PreparedReport onePage(const QString& text)
    {
        // The text goes in through the variable T, not into the XML, so it needs no escaping
        // there.
        Report r = reportFromXml(QStringLiteral(R"(
<Variable name="T" value=""/>
<Page name="Page1"><Band type="ReportTitle" name="RT" height="40">
  <Memo name="M" width="600" height="30" fontSize="14" text="[T]"/></Band></Page>)"));
        r.setVariable(QStringLiteral("T"), text);
        return ReportEngine::prepare(r, nullptr);
    }

    // A job title no other run uses (cups-pdf names its file after it).
    static QString uniqueTitle()
    {
        // Base 16 without padding: a draw of 255 would end the title in "ff".
        return QStringLiteral("tavrik_print_%1")
            .arg(QRandomGenerator::global()->generate64(), 0, 16);
    }

    // The PDF cups-pdf wrote for a job, once it is complete.
    QString waitForPdf(const QString& title)
    {
        QElapsedTimer t;
        t.start();
        // Polls every 200 ms for up to a minute, since the queue works after printReport has
        // returned; an empty result means the time ran out.
        while (t.elapsed() < 60000) {
            const QStringList hits =
                QDir(outDir).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
            // A file in the directory may still be growing, so the job's "total" line in the page
            // log is awaited as well.
            if (!hits.isEmpty() && pageLogLine(title).contains(u"total")) {
                const QString f = QDir(outDir).filePath(hits.first());
                // TearDown deletes what is listed here.
                written << f;
                return f;
            }
            QThread::msleep(200);
        }
        return QString();
    }

    QString pageLogLine(const QString& title) const
    {
        QFile f(cupsDir + QStringLiteral("/log/page_log"));
        // A log that cannot be opened gives an empty line, which waitForPdf takes as "not yet" and
        // tries again.
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.contains(title.toUtf8()))
                return QString::fromUtf8(line);
        return QString();
    }

    void TearDown() override
    {
        for (const QString& f : written)
            QFile::remove(f);
    }

    QString printer, outDir, cupsDir;
    QStringList written;
};

} // namespace

TEST_F(CupsPrint, TwoCopiesWithoutADialogReachTheQueue)
{
    EXPECT_TRUE(installedPrinters().contains(printer));
    const QString title = uniqueTitle();
    PrintRequest req;
    req.printerName = printer;
    req.copies = 2;
    req.documentName = title;
    const PrintOutcome o = printReport(onePage(QStringLiteral("Tavrik print check 4711")), req);
    // A refused job stops the test here, before the minute of waiting for a PDF that will not
    // come.
    ASSERT_TRUE(o.printed) << o.error.toStdString();
    EXPECT_EQ(o.printerName, printer);
    EXPECT_FALSE(o.dialogShown);
    const QString pdf = waitForPdf(title);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf in " << outDir.toStdString();
    // One page, two copies: two pages in the printer's output (cups-pdf passes the job through
    // PostScript, so its text is not readable back) and two sheets in CUPS's page log.
    const QString info = tavrik::test::runTool(QStringLiteral("pdfinfo"), {pdf});
    // The newline in the pattern keeps a count such as 20 from passing as 2.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << info.toStdString();
    EXPECT_TRUE(pageLogLine(title).contains(QStringLiteral("total 2")))
        << pageLogLine(title).toStdString();
}

TEST_F(CupsPrint, DefaultMeansTheSystemsDefaultPrinterAndAMissingOneIsRefused)
{
    EXPECT_EQ(defaultPrinterName(), printer);
    const QString title = uniqueTitle();
    PrintRequest req;
    req.printerName = kDefaultPrinter;
    req.documentName = title;
    const PrintOutcome o = printReport(onePage(QStringLiteral("default printer")), req);
    ASSERT_TRUE(o.printed) << o.error.toStdString();
    // The outcome must name the real queue, not the kDefaultPrinter value that was asked for.
    EXPECT_EQ(o.printerName, printer);
    EXPECT_FALSE(waitForPdf(title).isEmpty());

    // The same request is used again with only the printer changed, so the refusal can come from
    // nothing but the name.
    req.printerName = QStringLiteral("Removed_Printer_7");
    const PrintOutcome missing = printReport(onePage(QStringLiteral("x")), req);
    EXPECT_FALSE(missing.printed);
    EXPECT_TRUE(missing.error.contains(u"Removed_Printer_7"));
}
