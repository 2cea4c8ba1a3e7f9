// The report engine on the paths a cashier and a manager wait on: an invoice-sized report of
// 20 lines to PDF, and a list of 5,000 rows to PDF.
#include "platform/report/Export.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/TemplateIO.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrik::report;

namespace {

// Measures the path from report template to PDF for a short invoice and a long list. invoice() and
// list() each parse a template held in the source and attach generated rows to it; the benchmarks
// do this once, then time ReportEngine::prepare and exportPdf together on every pass. The
// BENCHMARK lines register both functions before main starts, but they run only after main has
// created the QApplication.
Report invoice()
{
    // The names in the template tie it to the code: the band's dataSet and the field expressions
    // must match the set and columns passed to setDataRows, and SUM refers to the band by its
    // name, MD. The columns run from right to left and fill the page width: 50 + 320 + 80 + 120 +
    // 148 = 718. Data cells have no top frame because the row above already draws that line.
    const QString xml = QStringLiteral(R"(<TavrikReport version="1" name="Factor_S">
<Variable name="FactorNo" value="10452"/><Variable name="Customer" value="مشتری نقدی"/>
<DataSet name="Lines"/>
<Page name="Page1">
  <Band type="ReportTitle" name="T" height="120">
    <Shape name="Frame" shape="RoundRectangle" width="718" height="110"/>
    <Memo name="Shop" left="200" top="5" width="318" height="30" fontFamily="Noto Sans Arabic" fontSize="16" fontBold="true" hAlign="Center" rightToLeft="true" text="فروشگاه نمونه"/>
    <Memo name="No" left="500" top="40" width="210" height="20" fontFamily="Noto Sans Arabic" hAlign="Right" rightToLeft="true" text="شماره فاکتور: [FactorNo]"/>
    <Memo name="Cust" left="300" top="65" width="410" height="20" fontFamily="Noto Sans Arabic" hAlign="Right" rightToLeft="true" text="خریدار: [Customer]"/>
    <Memo name="Day" left="10" top="40" width="200" height="20" text="[FarsiDate(Date)]"/>
    <Barcode name="BC" type="Code128" left="10" top="65" width="180" height="40" text="[FactorNo]"/>
  </Band>
  <Band type="ColumnHeader" name="CH" height="22">
    <Memo name="H1" left="668" width="50" height="22" fontBold="true" frame="Left,Top,Right,Bottom" hAlign="Center" text="ردیف"/>
    <Memo name="H2" left="348" width="320" height="22" fontBold="true" frame="Left,Top,Right,Bottom" hAlign="Center" text="شرح کالا"/>
    <Memo name="H3" left="268" width="80" height="22" fontBold="true" frame="Left,Top,Right,Bottom" hAlign="Center" text="تعداد"/>
    <Memo name="H4" left="148" width="120" height="22" fontBold="true" frame="Left,Top,Right,Bottom" hAlign="Center" text="فی"/>
    <Memo name="H5" left="0" width="148" height="22" fontBold="true" frame="Left,Top,Right,Bottom" hAlign="Center" text="مبلغ"/>
  </Band>
  <Band type="MasterData" name="MD" height="20" dataSet="Lines">
    <Memo name="C1" left="668" width="50" height="20" frame="Left,Right,Bottom" hAlign="Center" text="[Line#]"/>
    <Memo name="C2" left="348" width="320" height="20" frame="Left,Right,Bottom" fontFamily="Noto Sans Arabic" hAlign="Right" rightToLeft="true" text="[Lines.&quot;Name&quot;]"/>
    <Memo name="C3" left="268" width="80" height="20" frame="Left,Right,Bottom" hAlign="Center" text="[Lines.&quot;Qty&quot;]"/>
    <Memo name="C4" left="148" width="120" height="20" frame="Left,Right,Bottom" hAlign="Center" text="[FormatFloat('#,##0', Lines.&quot;Price&quot;)]"/>
    <Memo name="C5" left="0" width="148" height="20" frame="Left,Right,Bottom" hAlign="Center" text="[FormatFloat('#,##0', Lines.&quot;Qty&quot; * Lines.&quot;Price&quot;)]"/>
  </Band>
  <Band type="ReportSummary" name="S" height="60">
    <Memo name="Sum" width="718" height="22" fontBold="true" hAlign="Right" rightToLeft="true" fontFamily="Noto Sans Arabic" text="جمع کل: [FormatFloat('#,##0', SUM(Lines.&quot;Qty&quot; * Lines.&quot;Price&quot;, MD))] ریال"/>
    <Memo name="Words" top="25" width="718" height="22" hAlign="Right" rightToLeft="true" fontFamily="Noto Sans Arabic" text="[SayNumberAtPersian(SUM(Lines.&quot;Qty&quot; * Lines.&quot;Price&quot;, MD))] ریال"/>
  </Band>
</Page></TavrikReport>)");
    // The template is handed over as UTF-8 bytes from memory, with a file name beside it.
    Report r = readTemplateData(xml.toUtf8(), QStringLiteral("Factor_S.fr3"));
    QList<QVariantList> rows;
    for (int i = 1; i <= 20; ++i)
        rows << QVariantList{QStringLiteral("کالای نمونه شماره %1 بسته بندی").arg(i), i % 4 + 1,
                             125000 + i * 1000};
    // Column names are listed in the order of the values in each row; changing one order without
    // the other would put values under the wrong field.
    r.setDataRows(QStringLiteral("Lines"),
                  {{QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Price")}, rows});
    return r;
}

// Builds the price list with n rows, so the benchmark's argument sets the length of the report.
Report list(int n)
{
    // The footer prints the total page count on every page, a number that is known only once all
    // the rows have been laid out. The summary band counts the rows of band MD.
    const QString xml = QStringLiteral(R"(<TavrikReport version="1" name="PriceList">
<DataSet name="Goods"/>
<Page name="Page1">
  <Band type="PageHeader" name="PH" height="30"><Memo name="Title" width="718" height="26" fontBold="true" hAlign="Center" rightToLeft="true" fontFamily="Noto Sans Arabic" text="لیست قیمت کالاهای موجود"/></Band>
  <Band type="MasterData" name="MD" height="18" dataSet="Goods">
    <Memo name="Code" left="618" width="100" height="18" text="[Goods.&quot;Code&quot;]"/>
    <Memo name="Name" left="250" width="368" height="18" hAlign="Right" rightToLeft="true" fontFamily="Noto Sans Arabic" text="[Goods.&quot;Name&quot;]"/>
    <Memo name="Unit" left="170" width="80" height="18" hAlign="Center" rightToLeft="true" text="[Goods.&quot;Unit&quot;]"/>
    <Memo name="Price" left="0" width="170" height="18" hAlign="Center" text="[FormatFloat('#,##0', Goods.&quot;Price&quot;)]"/>
  </Band>
  <Band type="ReportSummary" name="S" height="20"><Memo name="Count" width="300" text="[COUNT(MD)] items"/></Band>
  <Band type="PageFooter" name="PF" height="20"><Memo name="PageNo" width="718" hAlign="Center" text="[Page#] / [TotalPages#]"/></Band>
</Page></TavrikReport>)");
    Report r = readTemplateData(xml.toUtf8(), QStringLiteral("PriceList.fr3"));
    QList<QVariantList> rows;
    // Row 1 is K000001 at 10,007 and row 5,000 is K005000 at 45,000. Padding to six digits keeps
    // the codes equally wide up to 999,999 rows.
    for (int i = 1; i <= n; ++i)
        rows << QVariantList{QStringLiteral("K%1").arg(i, 6, 10, QChar(u'0')),
                             QStringLiteral("کالای فهرست قیمت %1").arg(i), QStringLiteral("عدد"),
                             10000 + i * 7};
    // These four names must follow the order of the values above and match the Goods fields used
    // in the template.
    r.setDataRows(QStringLiteral("Goods"), {{QStringLiteral("Code"), QStringLiteral("Name"),
                                             QStringLiteral("Unit"), QStringLiteral("Price")},
                                            rows});
    return r;
}

void BM_InvoiceToPdf(benchmark::State& state)
{
    // The directory and the PDF in it are removed when the function returns.
    QTemporaryDir dir;
    // Parsing the template and making the rows happen once, outside the timing; the same report is
    // then prepared again on each pass.
    Report r = invoice();
    for (auto _ : state) {
        // Layout is repeated on every pass, so the figure covers preparing the pages as well as
        // writing the PDF.
        const PreparedReport p = ReportEngine::prepare(r, nullptr);
        exportPdf(p, dir.filePath(QStringLiteral("invoice.pdf")));
    }
}
BENCHMARK(BM_InvoiceToPdf)->Unit(benchmark::kMillisecond);

void BM_ListToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    // range(0) is the 5,000 given by Arg at the registration below.
    Report r = list(int(state.range(0)));
    // Declared outside the loop because the prepared report is gone after each pass, while the
    // count is still needed for the counter.
    size_t pages = 0;
    for (auto _ : state) {
        const PreparedReport p = ReportEngine::prepare(r, nullptr);
        pages = p.pages.size();
        exportPdf(p, dir.filePath(QStringLiteral("list.pdf")));
    }
    // Set after the loop, so it adds nothing to the timing; it shows how many pages the time was
    // spent on.
    state.counters["pages"] = double(pages);
}
// Iterations(3) fixes the number of passes instead of letting the library raise it until the time
// is long enough.
BENCHMARK(BM_ListToPdf)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; only an unset or empty variable falls
    // back to offscreen. This has to precede QApplication, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's fonts and text drawing need an application object, so it must exist before any
    // benchmark runs.
    QApplication app(argc, argv);
    // Initialize takes the benchmark library's own options, such as a name filter, from the
    // command line, so it must precede the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
