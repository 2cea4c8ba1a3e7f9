// What the engine writes, read back by outside tools: PDF text (pdftotext), a Persian page
// as pixels (pdftoppm) against a reference picture, barcodes (zbarimg), xlsx (openpyxl), the
// multi-page fax TIFF (libtiff), XML, HTML (drawn by a headless browser) and pictures.
#include "platform/report/Export.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <climits>
#include <tiffio.h>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::pdfText;
using tavrik::test::reportFromXml;
using tavrik::test::runTool;

namespace {

// Used both for the reference picture and, altered, for the pages that must differ from it.
// Changing this text means rendering the reference again and checking it by eye; the PDF text test
// also looks for one of its words.
const QString kPersian = QStringLiteral("گزارش اختتامیه صندوق شماره ۲ — فروش نقدی و کارت");

// A page of Persian lines, right to left, in the shop's font.
Report persianPage(const QString& line)
{
    // Only the first memo depends on the argument; the second and third are the same on every page
    // made here. The character reference &#10; in the third one is a line break, so that memo
    // holds two lines.
    Report r = reportFromXml(QStringLiteral(R"(
<Variable name="Line" value=""/>
<Page name="Page1" width="400" height="160" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
  <Band type="ReportTitle" name="T" height="140">
    <Memo name="L1" width="380" height="30" fontFamily="Noto Sans Arabic" fontSize="12" hAlign="Right" rightToLeft="true" text="[Line]"/>
    <Memo name="L2" top="40" width="380" height="30" fontFamily="Noto Sans Arabic" fontSize="14" fontBold="true" hAlign="Center" rightToLeft="true" text="[SayNumberAtPersian(15000)] ریال"/>
    <Memo name="L3" top="80" width="380" height="50" fontFamily="Noto Sans Arabic" fontSize="12" hAlign="Right" rightToLeft="true" text="مبلغ کل: [FormatFloat('#,##0', 1250000)] ریال&#10;تاریخ: 1402/05/17"/>
  </Band>
</Page>)"));
    // The line is set after reading instead of being pasted into the XML, so it needs no escaping
    // whatever characters it holds.
    r.setVariable(QStringLiteral("Line"), line);
    return r;
}

QImage pdfPageImage(const QString& pdf, const QString& outBase)
{
    // At 72 dpi one pixel is one PDF point, so the 300 x 120 point page becomes 300 x 120 pixels.
    // With -singlefile the tool adds no page number, and the output name is exactly outBase plus
    // ".png", which the next statement relies on.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"),
             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, outBase});
    return QImage(outBase + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Share of pixels that differ by more than a quarter of the grey range.
double difference(const QImage& a, const QImage& b)
{
    // Pages of different size count as wholly different. The check also protects the loop, which
    // uses the width and height of the first picture to index both.
    if (a.size() != b.size())
        return 1.0;
    qint64 off = 0;
    for (int y = 0; y < a.height(); ++y) {
        // One byte is read per pixel, so both pictures must already be 8-bit grey, as
        // pdfPageImage() delivers them.
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            off += std::abs(int(pa[x]) - int(pb[x])) > 64;
    }
    return double(off) / double(a.width() * a.height());
}

// Enough rows to overflow one page: 30 rows of 40 units need 1200 units, and the default page is
// 1123 units high. Tests that index the second page or count page headers depend on this.
PreparedReport twoPages()
{
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Rows"/>
<Page name="Page1">
  <Band type="PageHeader" name="PH" height="30"><Memo name="Title" width="300" fontBold="true" text="فهرست کالا"/></Band>
  <Band type="MasterData" name="MD" height="40" dataSet="Rows">
    <Memo name="Code" width="100" text="[Rows.&quot;Code&quot;]"/>
    <Memo name="Name" left="120" width="300" rightToLeft="true" hAlign="Right" text="[Rows.&quot;Name&quot;]"/>
    <Memo name="Price" left="440" width="120" text="[Rows.&quot;Price&quot;]"/>
  </Band>
</Page>)"));
    QList<QVariantList> data;
    // The code is padded to three digits with zeros, so row 1 is K001 with price 1000 and row 30
    // is K030 with price 30000. The table tests look for exactly these values.
    for (int i = 1; i <= 30; ++i)
        data << QVariantList{QStringLiteral("K%1").arg(i, 3, 10, QChar(u'0')),
                             QStringLiteral("کالای شماره %1").arg(i), i * 1000};
    // Column names and the values of each row are matched by position, so both lists must keep the
    // same order.
    r.setDataRows(
        QStringLiteral("Rows"),
        {{QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Price")}, data});
    return ReportEngine::prepare(r, nullptr);
}

} // namespace

TEST(ReportOutput, PdfHoldsTheTextsAsText)
{
    // The directory and all that was written into it are removed when this object goes out of
    // scope, so no test has to clean up.
    QTemporaryDir dir;
    Report r = persianPage(kPersian);
    const QString pdf = dir.filePath(QStringLiteral("words.pdf"));
    exportPdf(ReportEngine::prepare(r, nullptr), pdf);
    const QString text = pdfText(pdf);
    // The three texts come from three sources: the number spelled out by
    // SayNumberAtPersian(15000), the grouping done by FormatFloat, and a word of the line set as a
    // variable.
    EXPECT_TRUE(text.contains(QStringLiteral("پانزده هزار"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,250,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("صندوق"))) << text.toStdString();
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // A report unit is 1/96 inch and a point 1/72 inch, so sizes shrink by 0.75: 400 becomes 300
    // and 160 becomes 120.
    EXPECT_TRUE(info.contains(QStringLiteral("300 x 120 pts")))
        << info.toStdString() << " (400 x 160 units)";
}

TEST(ReportOutput, PersianPageMatchesItsReferencePicture)
{
    // The reference was rendered once and checked by eye: letters joined, words right to left.
    QTemporaryDir dir;
    // The path starts from an environment variable, so the test has to be run with
    // TAVRIK_SOURCE_DIR set to the source tree.
    const QString ref = QString::fromLocal8Bit(qgetenv("TAVRIK_SOURCE_DIR")) +
                        QStringLiteral("/tests/platform/report/data/persian_page.png");
    // Each name gives its own PDF and PNG in the temporary directory, so the three renderings of
    // this test do not overwrite one another.
    auto render = [&](const QString& line, const QString& name) {
        Report r = persianPage(line);
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        exportPdf(ReportEngine::prepare(r, nullptr), pdf);
        return pdfPageImage(pdf, dir.filePath(name));
    };
    const QImage page = render(kPersian, QStringLiteral("page"));
    ASSERT_FALSE(page.isNull());
    // Setting this variable replaces the stored picture with the page of this run before it is
    // read back, so the comparison below then sets the page against itself. The new picture has to
    // be looked at before it is kept.
    if (qEnvironmentVariableIsSet("TAVRIK_UPDATE_REFERENCE"))
        page.save(ref);
    const QImage reference = QImage(ref).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(reference.isNull()) << "missing " << ref.toStdString();
    // The page has 300 x 120 = 36,000 pixels, so fewer than 144 may differ; that leaves room for
    // small rendering differences between machines.
    EXPECT_LT(difference(page, reference), 0.004);

    // The comparison notices what goes wrong when shaping or order is lost: the same letters
    // unjoined (a zero-width non-joiner between them), or the words in the opposite order.
    QString unjoined;
    // The non-joiner has no width but stops neighbouring letters from connecting, so each letter
    // takes its isolated form while the sequence of letters stays the same.
    for (QChar c : kPersian)
        unjoined += QString(c) + QChar(0x200C);
    QStringList words = kPersian.split(u' ');
    // Only the order of the words changes; the letters inside each word still join, so this page
    // tests direction apart from shaping.
    std::reverse(words.begin(), words.end());
    // The damaged pages must differ in more than 360 pixels, two and a half times the tolerance
    // allowed above. The gap shows that the tolerance is not wide enough to hide a real loss.
    EXPECT_GT(difference(render(unjoined, QStringLiteral("unjoined")), reference), 0.01);
    EXPECT_GT(difference(render(words.join(u' '), QStringLiteral("reversed")), reference), 0.01);
}

TEST(ReportOutput, BarcodesReadBackWithAScanner)
{
    // The scanner is an outside program; without it the test is reported as skipped, not as passed
    // or failed.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg is not installed";
    QTemporaryDir dir;
    // The EAN13 text has 12 digits and the check digit is left to the engine. The Code128 values
    // come once from a variable and once from literal text whose leading zeros would vanish if it
    // were treated as a number.
    Report r = reportFromXml(QStringLiteral(R"(
<Variable name="Code" value="TAVRIK-2024/07"/>
<Page name="Page1" width="600" height="400">
  <Band type="ReportTitle" name="T" height="380">
    <Barcode name="E" type="EAN13" text="626123456789" width="220" height="90"/>
    <Barcode name="C1" type="Code128" text="[Code]" top="120" width="340" height="80"/>
    <Barcode name="C2" type="Code128" text="0012345678" top="240" width="240" height="80"/>
  </Band>
</Page>)"));
    // The codes are drawn at 300 dpi to give the scanner sharp bars; they all sit on the first
    // page, so only files.at(0) is scanned.
    const QStringList files = exportImages(ReportEngine::prepare(r, nullptr),
                                           dir.filePath(QStringLiteral("codes.png")), "PNG", 300);
    const QString out = runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), files.at(0)});
    // The 13th digit is the computed check digit: the odd places add up to 32, the even places to
    // 27, and 32 + 3 * 27 = 113 needs 7 more to reach a multiple of ten.
    EXPECT_TRUE(out.contains(QStringLiteral("EAN-13:6261234567897"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("CODE-128:TAVRIK-2024/07"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("CODE-128:0012345678"))) << out.toStdString();
}

TEST(ReportOutput, FaxTiffHoldsEveryPageAt200Dpi)
{
    QTemporaryDir dir;
    const PreparedReport p = twoPages();
    // With a single page the directory count below would say nothing about multi-page output, so
    // the test stops here in that case.
    ASSERT_GE(p.pages.size(), 2u);
    const QString tif = dir.filePath(QStringLiteral("Factor_S.tif"));
    exportTiff(p, tif);
    TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    ASSERT_NE(t, nullptr);
    // A multi-page TIFF keeps each page in a directory of its own, so the two counts have to
    // agree.
    EXPECT_EQ(TIFFNumberOfDirectories(t), tdir_t(p.pages.size()));
    // TIFFGetField writes through untyped variadic pointers, so these variables must have exactly
    // the type libtiff uses for each tag; another width would corrupt the value or the memory next
    // to it.
    uint32_t w = 0;
    float xres = 0;
    uint16_t bits = 0;
    // The first directory is the current one after opening, so the three values describe the first
    // page.
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(t);
    // The page is 794 units wide at 96 per inch: 794 * 200 / 96 = 1654.17, and adding 0.5 before
    // the cut rounds it to 1654 pixels.
    EXPECT_EQ(w, uint32_t(794 * 200 / 96.0 + 0.5));
    EXPECT_FLOAT_EQ(xres, 200);
    EXPECT_EQ(bits, 1);
}

TEST(ReportOutput, TableExportsKeepRowsAndColumns)
{
    QTemporaryDir dir;
    const PreparedReport p = twoPages();

    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    exportXlsx(p, xlsx);
    // Prints one line per sheet row with the cells joined by "|" and empty cells left blank. A
    // match of "K001|...|1000" therefore proves that the three values sit in neighbouring columns
    // of one row.
    const QString script =
        QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                       "for r in ws.iter_rows(values_only=True):\n    print('|'.join('' if v is "
                       "None else str(v) for v in r))\n");
    const QString rows =
        runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, xlsx});
    EXPECT_TRUE(rows.contains(QStringLiteral("K001|کالای شماره 1|1000"))) << rows.toStdString();
    // The last row falls on a later page, so finding it in the active sheet shows that the pages
    // are carried into one table.
    EXPECT_TRUE(rows.contains(QStringLiteral("K030|کالای شماره 30|30000"))) << rows.toStdString();

    const QString xml = dir.filePath(QStringLiteral("list.xml"));
    exportXml(p, xml);
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    QStringList data;
    // The reader stops at the end of the document and also at the first error, so the hasError()
    // check after the loop is what tells a complete document from a broken one.
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Data")
            data << x.readElementText();
    EXPECT_FALSE(x.hasError());
    EXPECT_TRUE(data.contains(QStringLiteral("کالای شماره 7")));
    // count() compares whole strings, so a title merged with other text in one cell would not be
    // counted.
    EXPECT_EQ(data.count(QStringLiteral("فهرست کالا")), int(p.pages.size()))
        << "the page header of every page";

    const QString html = dir.filePath(QStringLiteral("list.html"));
    exportHtml(p, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("dir=\"rtl\"")));
    // The angle brackets on both sides require the name to be the entire text between two tags.
    EXPECT_TRUE(page.contains(QStringLiteral(">کالای شماره 30<")));
}

TEST(ReportOutput, PicturesOnePerPage)
{
    QTemporaryDir dir;
    const PreparedReport p = twoPages();
    for (const char* fmt : {"JPEG", "PNG"}) {
        // The extension follows the format in lower case, giving page.jpeg and page.png, so the
        // two rounds write to separate files.
        const QString name =
            dir.filePath(QStringLiteral("page.") + QString::fromLatin1(fmt).toLower());
        const QStringList files = exportImages(p, name, fmt, 96);
        ASSERT_EQ(files.size(), qsizetype(p.pages.size()));
        // The first picture keeps the name asked for. The names of later pages are taken from the
        // returned list, not built here.
        EXPECT_EQ(files[0], name);
        // At 96 dpi a report unit is one pixel, so the default page comes out at 794 x 1123.
        EXPECT_EQ(QImage(files[1]).size(), QSize(794, 1123));
    }
    // The folder does not exist, and the export must report that as a ReportError instead of
    // returning as if the file had been written.
    EXPECT_THROW(exportPdf(p, dir.filePath(QStringLiteral("no/such/folder/x.pdf"))), ReportError);
}

TEST(ReportOutput, ExportsKeepAmountsAsNumbersDatesAsDatesAndPersianRightToLeft)
{
    // Each memo is one kind of value to be recognised: a grouped amount, Persian digits with a
    // Persian decimal separator, a fraction, a Gregorian date, a Solar Hijri date and plain
    // Persian text. Amount has no vAlign, which the HTML check uses to see the default.
    const Report r = reportFromXml(QStringLiteral(R"(
<Page name="Page1"><Band type="ReportTitle" name="T" height="40">
  <Memo name="Name" left="500" width="200" height="30" vAlign="Bottom" rightToLeft="true" text="پسته"/>
  <Memo name="Amount" left="300" width="150" height="30" text="3,700,000"/>
  <Memo name="Qty" left="200" width="90" height="30" text="۱۲٫۵"/>
  <Memo name="Cents" left="100" width="90" height="30" text="300,000.5"/>
  <Memo name="Day" left="0" width="90" height="30" vAlign="Center" text="2024/03/20"/>
  <Memo name="Solar" left="700" width="90" height="30" text="1402/12/29"/>
</Band></Page>)"));
    const PreparedReport p = ReportEngine::prepare(r, nullptr);
    QTemporaryDir dir;

    const QString xlsx = dir.filePath(QStringLiteral("amounts.xlsx"));
    exportXlsx(p, xlsx);
    // Prints the sheet direction, then the Python type, value and number format of each filled
    // cell. The type is what tells a real number from text that only looks like one.
    const QString script = QStringLiteral(
        "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "print('rtl', ws.sheet_view.rightToLeft)\n"
        "for row in ws.iter_rows():\n    for c in row:\n        if c.value is not None:\n"
        "            print(type(c.value).__name__, repr(c.value), c.number_format)\n");
    const QString cells =
        runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, xlsx});
    // The format keeps grouping and decimals as written: "3,700,000" gives #,##0, "300,000.5"
    // gives #,##0.0, and "۱۲٫۵" gives 12.5 with 0.0. The year 1402 date must stay text, while the
    // 2024 one becomes a datetime; its expected text is left open because the time follows the
    // day.
    for (const char* want :
         {"rtl True", "int 3700000 #,##0", "float 12.5 0.0", "float 300000.5 #,##0.0",
          "datetime datetime.datetime(2024, 3, 20", "str '1402/12/29'", "str 'پسته'"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(want))) << want << " in\n"
                                                             << cells.toStdString();

    const QString xml = dir.filePath(QStringLiteral("amounts.xml"));
    exportXml(p, xml);
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString x = QString::fromUtf8(f.readAll());
    // In the XML the amount has lost its commas and carries the Number type, so a spreadsheet can
    // calculate with it.
    EXPECT_TRUE(x.contains(QStringLiteral("ss:Type=\"Number\">3700000<"))) << x.toStdString();
    EXPECT_TRUE(x.contains(QStringLiteral("ss:Type=\"String\">پسته<")));

    // The page's structure: boxes do not clip their text, and keep the template's vertical
    // alignment (what a browser makes of it is checked below).
    const QString html = dir.filePath(QStringLiteral("amounts.html"));
    exportHtml(p, html);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(h.readAll());
    // A window of 160 characters from the start of the .t rule, so that an overflow setting
    // elsewhere in the page is unlikely to decide the check.
    const QString css = page.mid(page.indexOf(u".t{"), 160);
    EXPECT_TRUE(css.contains(u"overflow:visible")) << css.toStdString();
    EXPECT_FALSE(css.contains(u"overflow:hidden")) << css.toStdString();
    // Finds the text between two tags, goes back to the nearest "<div" before it and returns what
    // lies between: the opening tag with its inline style. The text should occur only once, since
    // the first match is taken.
    const auto box = [&](const QString& text) {
        const qsizetype at = page.indexOf(u'>' + text + u'<');
        return page.mid(page.lastIndexOf(QStringLiteral("<div"), at),
                        at - page.lastIndexOf(QStringLiteral("<div"), at));
    };
    EXPECT_TRUE(box(QStringLiteral("پسته")).contains(u"justify-content:flex-end"))
        << box(QStringLiteral("پسته")).toStdString();
    EXPECT_TRUE(box(QStringLiteral("2024/03/20")).contains(u"justify-content:center"));
    // No vAlign was given for this memo, so flex-start here means that text sits at the top by
    // default.
    EXPECT_TRUE(box(QStringLiteral("3,700,000")).contains(u"justify-content:flex-start"));
}

namespace {

// The bounding box of the dark pixels of `img` inside `r`; empty when there are none.
QRect inkIn(const QImage& img, const QRect& r)
{
    // The start values lie outside any picture: top = -1 doubles as "nothing found yet", and
    // INT_MAX lets the first dark pixel win the minimum.
    int top = -1, bottom = -1, left = INT_MAX, right = -1;
    // Callers pass areas that reach past the page edge, so the area is cut to the picture before
    // any scan line is read.
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            // Pixels lighter than mid-grey count as paper, which leaves out the faint antialiased
            // fringe of the letters.
            if (line[x] >= 128)
                continue;
            // Rows are visited from top to bottom, so the first hit fixes the top and the last one
            // the bottom; the columns need min and max because each row starts again at the left.
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // Both corner points belong to the rectangle, so a single dark pixel gives a 1 x 1 box,
    // distinct from the null one.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Where the white page lies on the browser's grey background.
QRect whitePage(const QImage& img)
{
    // The same scan as inkIn(), but for near-white pixels over the whole picture. Dark letters
    // inside the page do not matter, since only the outermost white pixels set the edges.
    int top = -1, bottom = -1, left = INT_MAX, right = -1;
    for (int y = 0; y < img.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            if (line[x] < 250)
                continue;
            if (top < 0)
                top = y;
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The HTML page as a headless browser draws it, cut to the white page.
QImage browserPage(const QString& html, const QString& png)
{
    // The view is 600 pixels wide for a 400-unit page, so background shows around the page and
    // whitePage() can find its border.
    runTool(QStringLiteral("wkhtmltoimage"),
            {QStringLiteral("--quiet"), QStringLiteral("--format"), QStringLiteral("png"),
             QStringLiteral("--width"), QStringLiteral("600"), html, png});
    const QImage all = QImage(png).convertToFormat(QImage::Format_Grayscale8);
    // After the cut, pixel (0, 0) is the corner of the page, as in the PDF picture, so the same
    // rectangles fit both. A null picture is handed on and fails the caller's size check.
    return all.isNull() ? all : all.copy(whitePage(all));
}

} // namespace

TEST(ReportOutput, HtmlInABrowserKeepsTheDotsBelowTheLineAndTheAlignmentOfThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wkhtmltoimage")).isEmpty())
        GTEST_SKIP() << "wkhtmltoimage is not installed (scripts/setup installs it)";
    // "پسته" and "چیتی" lose their meaning when the dots below the line are cut. The first
    // box is lower than the line: the letters fit in it, their dots reach below it.
    const Report r = reportFromXml(QStringLiteral(R"(
<Page name="Page1" width="400" height="300" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
  <Band type="ReportTitle" name="T" height="280">
    <Memo name="Tight" width="380" height="28" fontFamily="Noto Sans Arabic" fontSize="14" vAlign="Top" hAlign="Right" rightToLeft="true" text="پسته چیتی"/>
    <Memo name="Middle" top="60" width="380" height="60" fontFamily="Noto Sans Arabic" fontSize="14" vAlign="Center" hAlign="Center" rightToLeft="true" text="پسته چیتی"/>
    <Memo name="Low" top="160" width="380" height="60" fontFamily="Noto Sans Arabic" fontSize="14" vAlign="Bottom" hAlign="Left" rightToLeft="true" text="پسته چیتی"/>
  </Band>
</Page>)"));
    const PreparedReport p = ReportEngine::prepare(r, nullptr);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dots.pdf"));
    exportPdf(p, pdf);
    // 96 dpi instead of the 72 of pdfPageImage(): here a report unit must be one pixel to match
    // the browser's picture.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-gray"),
             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
             dir.filePath(QStringLiteral("dots"))});
    const QImage printed =
        QImage(dir.filePath(QStringLiteral("dots.png"))).convertToFormat(QImage::Format_Grayscale8);
    const QString html = dir.filePath(QStringLiteral("dots.html"));
    exportHtml(p, html);
    const QImage shown = browserPage(html, dir.filePath(QStringLiteral("shown.png")));
    // All rectangles below are in page pixels, so comparing ink makes sense only once both
    // pictures have this size.
    ASSERT_EQ(printed.size(), QSize(400, 300));
    ASSERT_EQ(shown.size(), QSize(400, 300)) << "the browser draws a report unit as a pixel";

    // Each box with room around it for what overflows; the ink of the PDF is the reference.
    struct Box
    {
        const char* name;
        QRect box;
    };
    // Positions on the page, not in the band: the margin of 10 is added to each left and top, so
    // the memo at top 60 starts at 70.
    const Box boxes[] = {{"Tight", QRect(10, 10, 380, 28)},
                         {"Middle", QRect(10, 70, 380, 60)},
                         {"Low", QRect(10, 170, 380, 60)}};
    // Twelve pixels above and twenty below, without touching the next box: the tight area ends at
    // row 57 and the middle one starts at 58.
    const auto around = [](const QRect& b) { return b.adjusted(0, -12, 0, 20); };
    constexpr int kSlack = 3; // two engines lay out the same font (1 px apart here)
    // Compares the four edges of the ink, not its pixels, because two engines never draw a letter
    // identically. A box without ink on either side counts as a mismatch, so a blank page cannot
    // pass. The text in `why` is filled in on every call, also when the ink agrees.
    const auto sameInk = [&](const QImage& page, const Box& b, std::string* why) {
        const QRect want = inkIn(printed, around(b.box));
        const QRect got = inkIn(page, around(b.box));
        *why = std::string(b.name) + ": pdf " + std::to_string(want.top()) + ".." +
               std::to_string(want.bottom()) + " x " + std::to_string(want.left()) + ".." +
               std::to_string(want.right()) + ", browser " + std::to_string(got.top()) + ".." +
               std::to_string(got.bottom()) + " x " + std::to_string(got.left()) + ".." +
               std::to_string(got.right());
        return !want.isNull() && !got.isNull() && std::abs(want.top() - got.top()) <= kSlack &&
               std::abs(want.bottom() - got.bottom()) <= kSlack &&
               std::abs(want.left() - got.left()) <= kSlack &&
               std::abs(want.right() - got.right()) <= kSlack;
    };
    std::string why;
    for (const Box& b : boxes)
        EXPECT_TRUE(sameInk(shown, b, &why)) << why;
    // The dots of the tight box lie below it, in both.
    const QRect below(10, 38, 380, 12);
    EXPECT_FALSE(inkIn(printed, below).isNull());
    EXPECT_FALSE(inkIn(shown, below).isNull());

    // The comparison notices what the browser does with a clipping box, or without the
    // template's vertical alignment.
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    f.close();
    // Writes a changed copy of the page and draws it in the same browser, so any difference comes
    // from the change. The file is closed first, because the outside tool must find all of it on
    // disk.
    const auto broken = [&](QString text, const QString& name) {
        const QString file = dir.filePath(name + QStringLiteral(".html"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        return browserPage(file, dir.filePath(name + QStringLiteral(".png")));
    };
    QString clipped = page;
    clipped.replace(QStringLiteral("overflow:visible"), QStringLiteral("overflow:hidden"));
    const QImage cut = broken(clipped, QStringLiteral("clipped"));
    // Clipping cuts the ink off at the box edge, so its bottom moves up by more than the slack.
    EXPECT_FALSE(sameInk(cut, boxes[0], &why)) << why;
    // This rules out a page that failed to draw: the mismatch must come from the missing dots,
    // with the letters still there.
    EXPECT_FALSE(inkIn(cut, boxes[0].box).isNull()) << "the letters stay, their dots go";
    EXPECT_TRUE(inkIn(cut, below).isNull());
    QString topOnly = page;
    // Without these declarations a flex box falls back to packing its content at the start, so
    // centred and bottom text moves to the top. The tight box is not checked again, as it is
    // aligned to the top already.
    topOnly.replace(QStringLiteral("justify-content:center;"), QString())
        .replace(QStringLiteral("justify-content:flex-end;"), QString());
    const QImage top = broken(topOnly, QStringLiteral("top"));
    EXPECT_FALSE(sameInk(top, boxes[1], &why)) << why;
    EXPECT_FALSE(sameInk(top, boxes[2], &why)) << why;
}
