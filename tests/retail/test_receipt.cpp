// The receipt of an issued invoice: which printers print, in which order, with which template
// and variables; a missing template; the shipped 80 mm template read back from its PDF; and the
// print on a real CUPS queue (the private cups-pdf server of scripts/test).
#include "app/LoginValues.h"
#include "app/report/ReportFrontEnd.h"
#include "app/report/ReportSupport.h"
#include "platform/report/Export.h"
#include "platform/report/ui/ReportPrinter.h"
#include "retail/PaymentStore.h"
#include "retail/report/ReceiptPrint.h"
#include "retail/report/ReturnPrint.h"
#include "rules/PaymentCheques.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/retail/test_issue_fixture.h"
#include "tests/support/BuildFolder.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using namespace tavrik;
using namespace tavrik::retail;

namespace {

// Records each print with the variables the template had; prints for real on a CUPS queue
// when `real` is set.
class RecordingFrontEnd : public app::ReportFrontEnd
{
public:
    // Keeps a reference, so the report support must outlive this object; the fixture declares it
    // first for that reason.
    explicit RecordingFrontEnd(app::TReportSupport& r) : reports(r) {}
    // One call of Print. The variables are copied at that moment because both printers are served
    // from the same frxReport1: after a two-printer receipt, only the copies still show PrintNum 1
    // and then 2.
    struct Printed
    {
        QString printer, document;
        int copies = 0;
        QMap<QString, QString> vars;
        report::PreparedReport prepared;
    };
    app::TReportSupport& reports;
    QList<Printed> prints;
    // Off by default, so a test needs no printer; recording goes on either way.
    bool real = false;

    Choice SelectReport(db::Connection&, int, const QString&) override { return {}; }
    QStringList InstalledPrinters() override { return {}; }
    // Drops the report and never calls the completion callback, so code that waits for an outcome
    // cannot be tested through it.
    void Preview(report::PreparedReport, const report::PrintRequest&,
                 std::function<void(const report::PrintOutcome&)>) override
    {
    }
    report::PrintOutcome Print(const report::PreparedReport& r,
                               const report::PrintRequest& req) override
    {
        // Filled by position: printer, document, copies, empty variables, report. A change to the
        // order of the fields in Printed has to be made here too.
        Printed p{req.printerName, req.documentName, req.copies, {}, r};
        for (const auto& v : reports.frxReport1.variables)
            p.vars.insert(v.name, v.value.toString());
        // Recorded before the outcome is decided, so a refused print is in the list as well.
        prints << p;
        if (real)
            return report::printReport(r, req);
        report::PrintOutcome o;
        // The printer name "refuses" plays a printer that fails; with another name the print
        // succeeds.
        o.printed = req.printerName != QStringLiteral("refuses");
        return o;
    }
    QString AskXmlExportFile(const QString&) override { return {}; }
    QString AskReportSaveFile(const QString&, const QString&) override { return {}; }
    void SendFax(const QString&) override {}
    void Design(report::Report&, db::Connection*,
                std::function<void(report::Report&, bool)>) override
    {
    }
};

// Each test starts with one issued cash invoice in the year database and a report folder of its
// own, to which the shipped template is copied. Prints go to the recording front end, where the
// tests read them back.
class Receipt : public test::IssueDbTest
{
protected:
    void SetUp() override
    {
        IssueDbTest::SetUp();
        QFile::copy(test::sourceFolder() + QStringLiteral("/reports/Factor_Retail.fr3"),
                    folder.filePath(QStringLiteral("Factor_Retail.fr3")));
        reports.settings.year = &year();
        // QTemporaryDir gives its path without a closing slash, so one is added.
        reports.settings.reportFolder = folder.path() + u'/';
        reports.setFrontEnd(&front);
        // One issued invoice: two lines of the demo goods, paid in cash.
        const qint64 id =
            invoice(*serverStore, {{"0001", "2", "720000"}, {"0007", "1", "11500000"}});
        auto is = issuer(*serverStore, id);
        test::ScriptedAnswerer answers;
        // A fatal failure here keeps the test body from running, so no test goes on without an
        // issued invoice.
        ASSERT_TRUE(is->AutoIssue(false));
        // The number exists only after the issue; the receipt is asked for by it.
        nu = QString::number(is->R_Nu);
    }
    // A printer that is off is left unset rather than given an empty name. The two differ in name
    // and copies, 2 for the first and 1 for the second, so a mix-up shows in the recorded print.
    static ReceiptStation station(bool p1, bool p2)
    {
        ReceiptStation s;
        if (p1)
            s.p1 = ReceiptPrinter{QStringLiteral("First"), QStringLiteral("Factor_Retail.fr3"), 2};
        if (p2)
            s.p2 = ReceiptPrinter{QStringLiteral("Second"), QStringLiteral("Factor_Retail.fr3"), 1};
        s.cashCode = QStringLiteral("1");
        s.cashierCode = QStringLiteral("7");
        return s;
    }

    QTemporaryDir folder;
    app::TReportSupport reports;
    // Declared after `reports`, which it refers to: members are constructed in the order of
    // declaration.
    RecordingFrontEnd front{reports};
    QString nu;
};

TEST_P(Receipt, EachConfiguredPrinterPrintsWithItsVariables)
{
    // PrintNum belongs to the printer and is no running count: the second printer alone still gets
    // 2. The flag is looked up only in the last print, so with both printers it is the second
    // one's "order". It is 1 for a reprint and 0 for a first print.
    struct Case
    {
        const char* what;
        bool p1, p2, repeated;
        QStringList printers;  // in order
        QStringList printNums; // PrintNum of each
        const char* flag;      // Reapeted (printer 1) or order (printer 2) of the last print
    } cases[] = {
        {"both", true, true, false, {"First", "Second"}, {"1", "2"}, "order"},
        {"only the second, a reprint", false, true, true, {"Second"}, {"2"}, "order"},
        {"only the first, a reprint", true, false, true, {"First"}, {"1"}, "Reapeted"},
        {"neither", false, false, false, {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list belongs to the fixture, so it is emptied for each case; otherwise the prints of
        // earlier cases would be compared too.
        front.prints.clear();
        test::ScriptedAnswerer answers;
        PrintInvoice(reports, station(c.p1, c.p2), nu, c.repeated, QStringLiteral("1403/01/15"));
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
        QStringList printers, nums;
        for (const auto& p : front.prints) {
            printers << p.printer;
            nums << p.vars.value(QStringLiteral("PrintNum"));
            EXPECT_EQ(p.vars.value(QStringLiteral("NuRetail")), nu);
            EXPECT_EQ(p.vars.value(QStringLiteral("Cash")), QStringLiteral("1"));
            EXPECT_EQ(p.vars.value(QStringLiteral("Cashier")), QStringLiteral("7"));
            // The date is handed over as a quoted text, quotes included, which is why it starts
            // with an apostrophe.
            EXPECT_TRUE(p.vars.value(QStringLiteral("TDate")).startsWith(u'\''));
            EXPECT_EQ(p.copies, p.printer == u"First" ? 2 : 1);
        }
        EXPECT_EQ(printers, c.printers);
        EXPECT_EQ(nums, c.printNums);
        // With neither printer there is no last print to look at, hence the null flag.
        if (c.flag) {
            EXPECT_EQ(front.prints.last().vars.value(QString::fromLatin1(c.flag)),
                      c.repeated ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

TEST_P(Receipt, AMissingTemplateOrARefusingPrinterIsAMessageAndTheOtherStillPrints)
{
    // Both printers fail, each in its own way: the first has no template, the second will not
    // print. Neither failure may stop the other printer's turn.
    ReceiptStation s = station(true, true);
    s.p1->fileName = QStringLiteral("Nowhere.fr3");
    s.p2->name = QStringLiteral("refuses");
    test::ScriptedAnswerer answers;
    PrintInvoice(reports, s, nu, false, QStringLiteral("1403/01/15"));
    ASSERT_EQ(answers.texts().size(), 2);
    EXPECT_TRUE(answers.texts().at(0).endsWith(QStringLiteral("Nowhere.fr3")));
    EXPECT_EQ(answers.texts().at(1), ReceiptTexts::PrintFailed);
    // The missing template never got as far as Print, so the only record is the refused one, and
    // the messages come in printer order.
    ASSERT_EQ(front.prints.size(), 1);
    EXPECT_EQ(front.prints.at(0).printer, QStringLiteral("refuses"));
}

TEST_P(Receipt, TheShippedTemplateShowsTheInvoiceInPersian)
{
    test::ScriptedAnswerer answers;
    PrintInvoice(reports, station(true, false), nu, false, QStringLiteral("1403/01/15"));
    ASSERT_EQ(front.prints.size(), 1);
    const QString pdf = folder.filePath(QStringLiteral("receipt.pdf"));
    // The report recorded by the front end is written to a PDF and its text read back, so the
    // check covers what is drawn and not only the variables.
    report::exportPdf(front.prints.at(0).prepared, pdf);
    const QString text = test::pdfText(pdf);
    const QString total =
        db::Query::scalar(year(), QStringLiteral("SELECT Tot_Price FROM H_Retail")).toString();
    // Amounts are printed with thousands separators: 2 x 720,000 = 1,440,000 and 1 x 11,500,000,
    // together 12,940,000. The goods names and captions show that the Persian text survives the
    // export in readable order.
    for (const QString& w : {QStringLiteral("فاکتور فروش"), QStringLiteral("شیر کم چرب یک لیتری"),
                             QStringLiteral("پنیر لیقوان فله"), QStringLiteral("قابل پرداخت"),
                             QStringLiteral("1,440,000"), QStringLiteral("11,500,000"),
                             QStringLiteral("12,940,000"), QStringLiteral("صندوق یک")})
        EXPECT_TRUE(text.contains(w)) << w.toStdString() << " in\n" << text.toStdString();
}

// The shipped receipt prints every amount between the lines and the payable: the invoice
// discount, each deduction (points) and how it was paid, cash and a cheque with its bank; the
// lines' sum less those is the printed payable.
TEST_P(Receipt, TheShippedTemplateAddsUpToThePayableWithItsDeductionsAndPayments)
{
    // The account is the one the cheque below is booked on, and OU row 9 is the deduction that the
    // working invoice refers to. Both must exist before the invoice uses them.
    exec(year(), "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                 "('1106', 'اسناد دریافتنی', 4, 0)");
    exec(year(), "INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, OU_Def_Desc) VALUES "
                 "(9, 4, 0, '6103', 'کسر امتیاز')");
    // The fourth value is the line's discount: 2 x 720,000 - 72,000 = 1,368,000.
    const qint64 id =
        invoice(*serverStore, {{"0001", "2", "720000", "72000"}, {"0007", "1", "11500000"}});
    serverStore->setInvoiceDiscount(id, money("40000"));
    // The deduction has to be stored before issuer() is called, because the payable is checked
    // straight after it: 12,868,000 - 40,000 - 20,000 = 12,808,000.
    exec(year(), QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_Kind, SUsedPoint) "
                                "VALUES (%1, 9, 20000, 0, 200)")
                     .arg(id)
                     .toUtf8()
                     .constData());
    auto is = issuer(*serverStore, id);
    ASSERT_EQ(is->payable, money("12808000"));
    // The payment header comes first: the cash and the cheque are both saved under its
    // TmpFactorVajhID.
    is->NewTempPaymentHeader();
    PaymentStore payments(year(), *serverStore);
    QList<MoneyRow> rows = payments.cashRows(false);
    ASSERT_EQ(rows.size(), 1);
    // The cash covers 10,000,000 and the cheque the remaining 2,808,000, so the two together are
    // exactly the payable of 12,808,000.
    rows[0].ViewPrice = money("10000000");
    ASSERT_TRUE(payments.saveCashRows(is->TmpFactorVajhID, rows, QDate(2024, 4, 3), QString()));
    ChequeEntry e{QStringLiteral("1106"),    QStringLiteral("778899"),
                  QStringLiteral("2808000"), QStringLiteral("1403/02/20"),
                  QStringLiteral("ملت"),     QString(),
                  QStringLiteral("0101-55"), QStringLiteral("چک مشتری")};
    ASSERT_EQ(SaveVajhModati(payments.payments(), is->TmpFactorVajhID, QString(), e), 1);
    // Called after both payments are saved and before the issue.
    is->UpdateTempPaymentHeader();
    {
        test::ScriptedAnswerer answers;
        // Issued with the payments entered above, unlike the invoice of SetUp, which goes through
        // AutoIssue.
        ASSERT_TRUE(is->IssueInvoice(false)) << answers.texts().join(u'|').toStdString();
    }
    test::ScriptedAnswerer answers;
    // The number of this invoice, not `nu`, which is the one SetUp issued.
    PrintInvoice(reports, station(true, false), QString::number(is->R_Nu), false,
                 QStringLiteral("1403/01/15"));
    ASSERT_EQ(front.prints.size(), 1);
    const QString pdf = folder.filePath(QStringLiteral("receipt-items.pdf"));
    report::exportPdf(front.prints.at(0).prepared, pdf);
    const QString text = test::pdfText(pdf);
    // 1,440,000 - 72,000 + 11,500,000 = 12,868,000 of lines; less 40,000 and 20,000.
    for (const QString& w :
         {QStringLiteral("جمع اقلام"), QStringLiteral("12,868,000"), QStringLiteral("تخفیف فاکتور"),
          QStringLiteral("40,000"), QStringLiteral("کسر امتیاز"), QStringLiteral("20,000"),
          QStringLiteral("قابل پرداخت"), QStringLiteral("12,808,000"), QStringLiteral("صندوق"),
          QStringLiteral("10,000,000"), QStringLiteral("ملت"), QStringLiteral("778899"),
          QStringLiteral("2,808,000")})
        EXPECT_TRUE(text.contains(w)) << w.toStdString() << " in\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("11,520,000"))) << text.toStdString();
}

// A return prints where the station's receipts print, not on the system's default queue.
TEST_P(Receipt, AReturnPrintsOnTheStationsReceiptPrinter)
{
    // The fixture copies only the sales template; a return has its own.
    QFile::copy(test::sourceFolder() + QStringLiteral("/reports/F_BFO_Pos.fr3"),
                folder.filePath(QStringLiteral("F_BFO_Pos.fr3")));
    // The first active printer wins, so with both on there is still one print. Without either the
    // name is empty, which stands for the default queue.
    struct Case
    {
        const char* what;
        bool p1, p2;
        const char* printer;
    } cases[] = {
        {"the first printer", true, true, "Receipts"},
        {"the second when the first is off", false, true, "Kitchen"},
        {"the default queue without either", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For a return the printers come from these global settings and not from a ReceiptStation
        // passed in.
        app::P1_IsActive = c.p1;
        app::P1_Name = QStringLiteral("Receipts");
        app::P1_FileName = QStringLiteral("Factor_Retail.fr3");
        app::P1_Qty = 1;
        app::P2_IsActive = c.p2;
        app::P2_Name = QStringLiteral("Kitchen");
        app::P2_FileName = QStringLiteral("Factor_Retail.fr3");
        app::P2_Qty = 1;
        front.prints.clear();
        test::ScriptedAnswerer answers;
        EXPECT_TRUE(
            PrintBfo(reports, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("1")));
        ASSERT_EQ(front.prints.size(), 1);
        EXPECT_EQ(front.prints.at(0).printer, QString::fromLatin1(c.printer));
    }
    // The settings outlive the test, so the printers are switched off again for whatever runs
    // next.
    app::P1_IsActive = app::P2_IsActive = false;
    app::P1_Name.clear();
    app::P2_Name.clear();
}

// The receipt on the private CUPS queue: the job reaches cups-pdf and its PDF appears.
TEST_P(Receipt, TheReceiptReachesTheCupsQueue)
{
    const QString printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
    const QString out = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
    if (printer.isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    // From here Print passes the report on to the real queue after recording it.
    front.real = true;
    ReceiptStation s = station(true, false);
    s.p1->name = printer;
    // One copy instead of the station's usual two.
    s.p1->copies = 1;
    const QStringList before = QDir(out).entryList({QStringLiteral("Retail_*.pdf")}, QDir::Files);
    // Set back by a second, so that a file time rounded down to the full second does not look
    // older than the print.
    const QDateTime printed = QDateTime::currentDateTime().addSecs(-1);
    test::ScriptedAnswerer answers;
    PrintInvoice(reports, s, nu, false, QStringLiteral("1403/01/15"));
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(u'|').toStdString();
    QString pdf;
    QElapsedTimer t;
    t.start();
    // Looks every 200 ms and stops as soon as a file turns up; 150 seconds is only the upper
    // limit.
    while (pdf.isEmpty() && t.elapsed() < 150000) {
        // A new file, or one whose name an earlier job's file had (cups-pdf names a file by its
        // job's title) written since the print.
        for (const QFileInfo& f :
             QDir(out).entryInfoList({QStringLiteral("Retail_*.pdf")}, QDir::Files))
            if (!before.contains(f.fileName()) || f.lastModified() >= printed)
                pdf = f.filePath();
        QThread::msleep(200);
    }
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from cups-pdf in " << out.toStdString();
    // cups-pdf makes the file before it has finished writing it: read it until it is whole
    // (pdfinfo refuses the file until then, which is no failure yet).
    QString info;
    // The timer starts again, so the wait for the whole file has its own 60 seconds. `info` is
    // empty at first, so pdfinfo runs at least once, and its "Pages:" line decides rather than the
    // exit code.
    for (t.restart(); !info.contains(QStringLiteral("Pages:")) && t.elapsed() < 60000;) {
        QThread::msleep(500);
        int exitCode = 0;
        info = test::runTool(QStringLiteral("pdfinfo"), {pdf}, &exitCode);
    }
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:"))) << info.toStdString();
    // Removed so that the next run does not find it among the files that were there before.
    QFile::remove(pdf);
}

TAVRIK_INSTANTIATE_DB_TEST(Receipt);

TEST(ReceiptNames, BaseReportNameCutsTheExtensionOnce)
{
    // Only the last extension goes, so "a.fr3.fr3" keeps one, and a name without an extension
    // comes back unchanged.
    EXPECT_EQ(BaseReportName(QStringLiteral("Factor_Retail.fr3")), QStringLiteral("Factor_Retail"));
    EXPECT_EQ(BaseReportName(QStringLiteral("a.fr3.fr3")), QStringLiteral("a.fr3"));
    EXPECT_EQ(BaseReportName(QStringLiteral("Factor")), QStringLiteral("Factor"));
    // There is no month 13. An impossible date gives an empty text that is still quoted, not an
    // empty string.
    EXPECT_EQ(ReceiptDateVariable(QStringLiteral("1403/13/01")), QStringLiteral("''"));
}

} // namespace
