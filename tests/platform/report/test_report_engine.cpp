// The report engine without a database: expressions, layout of bands, template files and
// their refusals, barcodes.
#include "common/Clock.h"
#include "platform/report/Barcode.h"
#include "platform/report/DataSource.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/ScriptFunctions.h"
#include "platform/report/TemplateIO.h"
#include "tests/platform/report/ReportTestUtil.h"

#include <QRandomGenerator>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

namespace {

// A report of one memo in a title band; the memo shows `text`.
Report oneMemo(const QString& text)
{
    // newReport comes with a page already in it, so pages[0] can be used at once. The band goes in
    // empty and is filled through the pointer addBand returns.
    Report r = Report::newReport();
    r.name = QStringLiteral("One");
    auto* band = r.pages[0]->addBand(
        std::make_unique<Band>(BandType::ReportTitle, QStringLiteral("Title"), 30));
    auto m = std::make_unique<MemoObject>();
    // evalMemo looks the item up by this name, and the error tests expect messages to quote it as
    // "M"; renaming it breaks both.
    m->name = QStringLiteral("M");
    m->width = 600;
    m->text = text;
    band->addObject(std::move(m));
    return r;
}

QString evalMemo(Report& r)
{
    const PreparedReport p = ReportEngine::prepare(r, nullptr);
    const PreparedItem* it = p.find(QStringLiteral("M"));
    return it && it->text() ? it->text()->text : QStringLiteral("<none>");
}

// Each inner list holds one row, its values in the order of cols.
ProvidedRows rows(const QStringList& cols, const QList<QVariantList>& data)
{
    return {cols, data};
}

} // namespace

// Each case is printed through a whole report, so the bracket parser, the evaluator and the
// display formatting are checked together.
TEST(ReportExpression, ComputesTextsNumbersVariablesAndFunctions)
{
    struct Case
    {
        const char* text;
        QString expected;
    };
    // Some results depend on the operand types or on rounding. 'a' + 'b' + 1 joins as text, but
    // '2' + 3 adds to 5 because the text is a number. 1000.125 with two optional decimals rounds
    // up to 1,000.13, and -0.4 without decimals must show 0, not -0. In a date format mm is the
    // month and nn the minutes. An empty text and a null both give an empty date, leaving just the
    // two bars.
    const QList<Case> cases = {
        {"plain text", QStringLiteral("plain text")},
        {"[1 + 2] and [10 / 4]", QStringLiteral("3 and 2.5")},
        {"[-(2 - 5) * 3]", QStringLiteral("9")},
        {"['a' + 'b' + 1]", QStringLiteral("ab1")},
        {"['2' + 3]", QStringLiteral("5")},
        {"[Cash]-[<Cashier>]", QStringLiteral("001-Reza")},
        {"[ShiftID * 2]", QStringLiteral("24")},
        {"[FormatFloat('#,##0', 1234567)]", QStringLiteral("1,234,567")},
        {"[FormatFloat('0.00', 1.5)] [FormatFloat('#,##0.##', 1000.125)]",
         QStringLiteral("1.50 1,000.13")},
        {"[FormatFloat('0', -0.4)]", QStringLiteral("0")},
        {"[SayNumberAtPersian(15000)]", QStringLiteral("پانزده هزار")},
        {"[SayNumberAtPersian(1250000)]", QStringLiteral("يک ميليون و دويست و پنجاه هزار")},
        {"[SayFarsiDateAtPersian('1402/01/01')]",
         QStringLiteral("يکم فروردين يک هزار و چهارصد و دو")},
        {"[FarsiDate(When)]", QStringLiteral("1402/05/17")},
        {"[FarsiDate('')]|[FarsiDate(Nothing)]|[SayEnglishDateAtPersian('')]",
         QStringLiteral("||")},
        {"[FormatDateTime('yyyy/mm/dd hh:nn', When)]", QStringLiteral("2023/08/08 09:30")},
        {"[Page#]/[TotalPages#]", QStringLiteral("1/1")},
    };
    // The report is built anew for every case, so nothing set or prepared for one expression can
    // reach the next.
    for (const Case& c : cases) {
        Report r = oneMemo(QString::fromUtf8(c.text));
        r.setVariable(QStringLiteral("Cash"), QStringLiteral("001"));
        r.setVariable(QStringLiteral("Cashier"), QStringLiteral("Reza"));
        r.setVariable(QStringLiteral("ShiftID"), 12);
        // This moment is behind two expectations: 8 August 2023 is 1402/05/17 in the Persian
        // calendar, and 09:30 shows that the time part survives.
        r.setVariable(QStringLiteral("When"), QDateTime(QDate(2023, 8, 8), QTime(9, 30)));
        // A variable that exists but is null is accepted and prints as nothing, unlike an
        // undeclared name, which the next test expects to be refused.
        r.setVariable(QStringLiteral("Nothing"), QVariant());
        EXPECT_EQ(evalMemo(r), c.expected) << c.text;
    }
}

// Pairs a faulty text with a fragment of the message it must give. Fragments are enough, so the
// wording around them may change.
TEST(ReportExpression, RefusesWhatItCannotCompile)
{
    const QList<std::pair<const char*, const char*>> cases = {
        {"[Nobody]", "unknown variable"},
        {"[Missing.\"F\"]", "data set \"Missing\" does not exist"},
        {"[Exec('rm -rf /')]", "unknown function"},
        {"[1 +]", "ends too early"},
        {"[1 2]", "unexpected"},
        {"open [bracket", "bracket is not closed"},
        {"[SUM(1, NoBand)]", "data band \"NoBand\" does not exist"},
        {"[SayNumberAtPersian(1, 2)]", "argument"},
        {"['not closed]", "not closed"},
    };
    for (const auto& [text, why] : cases) {
        Report r = oneMemo(QString::fromUtf8(text));
        try {
            // validate is called instead of prepare: these mistakes must be found from the
            // template alone, before anything is laid out.
            ReportEngine::validate(r);
            // Reached only if validate did not throw. ADD_FAILURE records the failure without
            // leaving the loop, so the other cases still run.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(why)))
                << text << " -> " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"\"M\""))
                << "names the object: " << e.message().toStdString();
        }
    }
}

// The expression compiles, because the divisor is a variable; only its value 0 makes it fail. The
// error must therefore come from prepare and still say which object was being printed.
TEST(ReportExpression, RunTimeErrorsNameTheObject)
{
    Report r = oneMemo(QStringLiteral("[10 / Zero]"));
    r.setVariable(QStringLiteral("Zero"), 0);
    try {
        ReportEngine::prepare(r, nullptr);
        ADD_FAILURE() << "division by zero accepted";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(u"division by zero"));
        EXPECT_TRUE(e.message().contains(u"\"M\""));
    }
}

// Pins the pair normaliseValue and displayText: the first levels out the types the two engines
// deliver, the second makes the text a reader sees.
TEST(ReportExpression, ValuesFromEitherEngineShowAlike)
{
    // SQLite gives numbers and timestamp text, PostgreSQL decimal text and date-times.
    EXPECT_EQ(displayText(normaliseValue(QVariant(qlonglong(15000)))), u"15000");
    // Decimal text counts as a number, so the padding zeros go: 15000.0000 becomes 15000 and
    // 12.5000 becomes 12.5.
    EXPECT_EQ(displayText(normaliseValue(QVariant(QStringLiteral("15000.0000")))), u"15000");
    EXPECT_EQ(displayText(normaliseValue(QVariant(QStringLiteral("12.5000")))), u"12.5");
    // Leading zeros mark a code rather than an amount, so the text must stay as it is; read as a
    // number it would print 123.
    EXPECT_EQ(displayText(normaliseValue(QVariant(QStringLiteral("00123")))), u"00123");
    EXPECT_EQ(displayText(normaliseValue(QVariant(QStringLiteral("2024-05-01 10:00:00.000")))),
              u"2024/05/01 10:00:00");
    // A date-time at exactly midnight prints as a date alone, while the 10:00:00 above keeps its
    // time.
    EXPECT_EQ(displayText(normaliseValue(QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))))),
              u"2024/05/01");
    EXPECT_EQ(displayText(normaliseValue(QVariant(2.5))), u"2.5");
}

TEST(ReportFunctions, QuorvantFunctionsAreRegisteredWithTheirSyntaxAndCanBeRemoved)
{
    // The test adds nothing to the global table itself; the four functions have to be there
    // already when it starts.
    ScriptFunctionTable& g = ScriptFunctionTable::global();
    for (const char* n :
         {"FarsiDate", "SayNumberAtPersian", "SayFarsiDateAtPersian", "SayEnglishDateAtPersian"}) {
        const ScriptFunction* f = g.find(QString::fromLatin1(n));
        // Must be an ASSERT, since the lines below dereference f.
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->category, u"Quorvant");
        EXPECT_TRUE(f->syntax.startsWith(u"function " + QString::fromLatin1(n) + u'('));
    }
    EXPECT_EQ(g.find(QStringLiteral("SayNumberAtPersian"))->description,
              u"نمايش مبلغ با نوشتار فارسي");
    // A separate table keeps the removal check away from the global one, whose functions the
    // expression tests need.
    ScriptFunctionTable own;
    {
        // The constructor adds the functions and the destructor takes them out, so the inner block
        // sets how long they exist. The object needs a name, as an unnamed temporary would be
        // destroyed before the count, and the table must outlive it.
        T_QVFast ext(own);
        EXPECT_EQ(own.all().size(), 4);
    }
    EXPECT_TRUE(own.all().isEmpty()) << "the module removes what it added";
}

TEST(ReportLayout, MasterRowsGroupsSumsAndPageFooters)
{
    // The bands refer to each other by name: GH groups the rows of MD, GF closes GH, and SUM and
    // COUNT take MD to say whose rows they count. The same SUM appears in the group footer and in
    // the summary, and must cover one group in the first and every row in the second.
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Lines"/>
<Page name="Page1" width="400" height="300" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10">
  <Band type="PageHeader" name="PH" height="20"><Memo name="Head" width="100" text="Head"/></Band>
  <Band type="GroupHeader" name="GH" height="20" dataBand="MD" condition="Lines.&quot;Grp&quot;">
    <Memo name="GroupName" width="100" text="Group [Lines.&quot;Grp&quot;]"/></Band>
  <Band type="MasterData" name="MD" height="20" dataSet="Lines">
    <Memo name="Line" width="200" text="[Line#]: [Lines.&quot;Name&quot;] [Lines.&quot;Price&quot;]"/></Band>
  <Band type="GroupFooter" name="GF" height="20" groupHeader="GH">
    <Memo name="GroupSum" width="200" text="Sum [SUM(Lines.&quot;Price&quot;, MD)] of [COUNT(MD)]"/></Band>
  <Band type="ReportSummary" name="RS" height="20">
    <Memo name="Total" width="200" text="Total [SUM(Lines.&quot;Price&quot;, MD)]"/></Band>
  <Band type="PageFooter" name="PF" height="20">
    <Memo name="PageNo" width="100" text="[Page#] of [TotalPages#]"/></Band>
</Page>)"));
    QList<QVariantList> data;
    // Rows 0 to 4 fall in group A and 5 to 11 in group B. A group ends when the condition's value
    // changes, so the rows have to arrive sorted by it. Prices are text such as "0.5", which makes
    // SUM convert them first.
    for (int i = 0; i < 12; ++i)
        data << QVariantList{i < 5 ? QStringLiteral("A") : QStringLiteral("B"),
                             QStringLiteral("n%1").arg(i), QStringLiteral("%1.5").arg(i)};
    r.setDataRows(
        QStringLiteral("Lines"),
        rows({QStringLiteral("Grp"), QStringLiteral("Name"), QStringLiteral("Price")}, data));
    // Two group headers, twelve lines, two group footers and the summary are 17 bands of 20, or
    // 340 in height: more than one page body holds and less than two.
    const PreparedReport p = ReportEngine::prepare(r, nullptr);

    // 300 high, margins 10, header and footer 20 each: 10 bands of 20 fit in the body.
    ASSERT_EQ(p.pages.size(), 2u);
    // Collected in page order, so the comparisons below also check that group A closes before
    // group B and that page 1 comes first.
    QStringList sums, pageNos;
    for (const PreparedPage& pg : p.pages) {
        for (const PreparedItem* it : pg.itemsOf(QStringLiteral("GroupSum")))
            sums << it->text()->text;
        for (const PreparedItem* it : pg.itemsOf(QStringLiteral("PageNo"))) {
            pageNos << it->text()->text;
            // The top is 270 on both pages, although the second is only partly filled: the footer
            // is placed from the page's lower edge, not after the last band.
            EXPECT_DOUBLE_EQ(it->rect.top(), 300 - 10 - 20) << "the page footer sits at the bottom";
        }
        EXPECT_EQ(pg.itemsOf(QStringLiteral("Head")).size(), 1u) << "a page header on every page";
    }
    // 0.5+1.5+...+4.5 = 12.5 over 5 lines; 5.5..11.5 = 59.5 over 7.
    EXPECT_EQ(sums,
              (QStringList{QStringLiteral("Sum 12.5 of 5"), QStringLiteral("Sum 59.5 of 7")}));
    // The first page already shows the final count, so the total cannot be taken from the number
    // of pages begun when that footer is placed.
    EXPECT_EQ(pageNos, (QStringList{QStringLiteral("1 of 2"), QStringLiteral("2 of 2")}));
    // 12.5 + 59.5 = 72: the group footers must not reset the sum that the summary reads.
    EXPECT_EQ(p.find(QStringLiteral("Total"))->text()->text, u"Total 72");
    // find returns the first of the twelve printed lines, and Line# starts at 1, not 0.
    EXPECT_EQ(p.find(QStringLiteral("Line"))->text()->text, u"1: n0 0.5");
    const QStringList all = p.texts();
    // Group B runs over the page break, yet there are only two headings: a group header is printed
    // when its group starts and is not repeated on the next page.
    EXPECT_EQ(all.filter(QStringLiteral("Group ")).size(), 2);
    // Line numbers restart per band run, not per group.
    EXPECT_TRUE(all.contains(QStringLiteral("12: n11 11.5")));
}

// Data set D has no parameter tying it to H, so both its rows are printed again under each master
// row.
TEST(ReportLayout, DetailRowsFollowTheirMasterAndChildBandsTheirParent)
{
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="H"/><DataSet name="D"/>
<Page name="Page1">
  <Band type="MasterData" name="MD" height="20" dataSet="H" child="C1">
    <Memo name="Head" width="100" text="[H.&quot;Id&quot;]"/></Band>
  <Band type="Child" name="C1" height="10"><Memo name="Under" width="100" text="under [H.&quot;Id&quot;]"/></Band>
  <Band type="DetailData" name="DD" height="20" dataSet="D" dataBand="MD">
    <Memo name="Det" width="100" text="[H.&quot;Id&quot;].[D.&quot;X&quot;]"/></Band>
</Page>)"));
    // Two master rows, each with its head, its child band and two details, give the eight texts
    // expected below.
    r.setDataRows(QStringLiteral("H"), rows({QStringLiteral("Id")}, {{1}, {2}}));
    r.setDataRows(QStringLiteral("D"),
                  rows({QStringLiteral("X")}, {{QStringLiteral("a")}, {QStringLiteral("b")}}));
    const PreparedReport p = ReportEngine::prepare(r, nullptr);
    // The order of the texts shows the nesting, and "1.a" shows that a detail memo can read the
    // current master row along with its own.
    EXPECT_EQ(p.texts(),
              (QStringList{QStringLiteral("1"), QStringLiteral("under 1"), QStringLiteral("1.a"),
                           QStringLiteral("1.b"), QStringLiteral("2"), QStringLiteral("under 2"),
                           QStringLiteral("2.a"), QStringLiteral("2.b")}));
    // Child right below its parent, detail below the child.
    const auto& items = p.pages[0].items;
    // The page has no header or title, so items 0, 1 and 2 are the first master memo, its child
    // and the first detail. The memos have no top offset, so their distances equal the heights of
    // the bands above: 20 for the master, then 10 for the child.
    EXPECT_DOUBLE_EQ(items[1].rect.top() - items[0].rect.top(), 20);
    EXPECT_DOUBLE_EQ(items[2].rect.top() - items[1].rect.top(), 10);
}

TEST(ReportLayout, StretchingMemosGrowTheirBandAndHiddenObjectsAreLeftOut)
{
    // The text is patched before parsing: the memo ends up showing [Words], and the Variable
    // element put in front declares that name with an empty value. The long text is set
    // afterwards, so the growth must come from the value at print time, not from the template.
    Report r = reportFromXml(QStringLiteral(R"(
<Page name="Page1">
  <Band type="ReportTitle" name="T" height="20" stretch="true">
    <Memo name="Long" width="120" height="20" stretch="true" text="[Text]"/>
    <Memo name="Hidden" width="50" visible="false" text="hidden"/>
  </Band>
  <Band type="ReportSummary" name="S" height="20"><Memo name="After" width="50" text="after"/></Band>
</Page>)")
                                 .replace(QStringLiteral("[Text]"), QStringLiteral("[Words]"))
                                 .prepend(QStringLiteral("<Variable name=\"Words\" value=\"\"/>")));
    r.setVariable(
        QStringLiteral("Words"),
        QStringLiteral(
            "کلمات زیادی که در یک خط جا نمی شوند و باید به چند خط بروند تا همه دیده شوند"));
    const PreparedReport p = ReportEngine::prepare(r, nullptr);
    const PreparedItem* longMemo = p.find(QStringLiteral("Long"));
    ASSERT_NE(longMemo, nullptr);
    // The memo is declared 20 high, so anything above 40 means more than two such heights were
    // needed at a width of 120.
    EXPECT_GT(longMemo->rect.height(), 40) << "the memo grew with its lines";
    // An invisible object leaves no item at all, not even an empty one.
    EXPECT_EQ(p.find(QStringLiteral("Hidden")), nullptr);
    // The small allowance covers floating-point rounding where the two edges meet.
    EXPECT_GE(p.find(QStringLiteral("After"))->rect.top(), longMemo->rect.bottom() - 0.01)
        << "the band grew so the next one starts below the text";
}

// Writes, reads and writes again, then compares the two outputs. The literal itself is not
// compared, since its spacing and attribute order need not match the writer's.
TEST(TemplateFile, WritesAndReadsBackEveryProperty)
{
    Report r = reportFromXml(QStringLiteral(R"(
<Variable name="Cash" value="001"/>
<DataSet name="Q"><Sql>SELECT a FROM t WHERE b = :Cash</Sql><Param name="Cash" expression="Cash"/></DataSet>
<Page name="Page1" width="500" height="700" marginLeft="5">
  <Band type="MasterData" name="MD" dataSet="Q" height="25" stretch="true" restrictions="DontMove,DontDelete">
    <Memo name="M1" left="3" top="4" width="50" height="12" text="a&#10;[Q.&quot;a&quot;]" fontFamily="Noto Sans Arabic" fontSize="9" fontBold="true"
          hAlign="Right" vAlign="Center" rightToLeft="true" rotation="90" frame="Left,Bottom" frameWidth="2" fill="#ffeecc" displayFormat="#,##0"/>
    <Picture name="P1" imageData="iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=="/>
    <Line name="L1" width="100" penWidth="2" color="#ff0000"/>
    <Shape name="S1" shape="RoundRectangle" curve="6"/>
    <Barcode name="B1" type="EAN13" text="400638133393"/>
  </Band>
</Page>)"));
    const QByteArray once = writeTemplateData(r);
    const Report again = readTemplateData(once, QStringLiteral("again.fr3"));
    // Equal outputs show that reading loses nothing that was written, but a property the writer
    // leaves out would be missing from both. The checks below look at the objects for that reason.
    EXPECT_EQ(writeTemplateData(again), once);
    const auto* m = again.find<MemoObject>(QStringLiteral("M1"));
    ASSERT_NE(m, nullptr);
    // XML parsers turn a raw line break inside an attribute into a space, so the writer has to
    // escape it for the two lines to survive.
    EXPECT_EQ(m->text, u"a\n[Q.\"a\"]");
    EXPECT_EQ(m->rotation, 90);
    EXPECT_TRUE(m->frame.lines.testFlag(FrameLine::Bottom));
    // Both flags must come back from one comma-separated attribute; the equality also fails if an
    // extra one is set.
    EXPECT_EQ(again.findBand(QStringLiteral("MD"))->restrictions,
              Restriction::DontMove | Restriction::DontDelete);
    EXPECT_EQ(again.dataSets[0].params[0].expression, u"Cash");
    EXPECT_FALSE(again.find<PictureObject>(QStringLiteral("P1"))->imageData.isEmpty());
}

TEST(TemplateFile, RefusesMalformedFilesNamingTheFile)
{
    const QString good = QStringLiteral(
        "<TavrikReport version=\"1\"><DataSet name=\"Q\"/><Page name=\"P\"><Band "
        "type=\"MasterData\" name=\"MD\" dataSet=\"Q\">"
        "<Memo name=\"M\" text=\"[Q.&quot;a&quot;]\"/></Band></Page></TavrikReport>");
    // The starting template must be accepted, otherwise the cases below could be refused for a
    // fault they all share and not for their own edit.
    EXPECT_NO_THROW(readTemplateData(good.toUtf8(), QStringLiteral("Good.fr3")));
    // Works on a copy, as QString::replace changes the string in place. If the first text is not
    // found, the template stays valid and the case fails as accepted, so a stale pattern does not
    // go unnoticed.
    auto rep = [&](const char* a, const char* b) {
        return QString(good).replace(QString::fromUtf8(a), QString::fromUtf8(b));
    };
    struct Case
    {
        QString data;
        const char* why;
    };
    // Most cases make one edit to the good template. The &amp; reaches the SQL check as a plain &
    // after XML decoding. The width 1e9 is a proper number and fails on its range, unlike "wide".
    // Naming the memo MD collides with the band, so bands and objects share one set of names.
    const QList<Case> cases = {
        {good.left(good.size() / 2), "ends too early"},
        {QString(), "ends too early"},
        {QStringLiteral("not xml at all"), "Start tag expected"},
        {rep("<Memo", "<Script"), "unknown object <Script>"},
        {rep("<Memo name=\"M\"", "<Memo name=\"M\" onPrint=\"x\""),
         "unknown attribute \"onPrint\""},
        {rep("[Q.", "[Gone."), "data set \"Gone\" does not exist"},
        {rep("dataSet=\"Q\"", "dataSet=\"Gone\""), "data set \"Gone\" does not exist"},
        {rep("<DataSet name=\"Q\"/>", "<DataSet name=\"Q\"><Sql>DELETE FROM Guys</Sql></DataSet>"),
         "must start with SELECT"},
        {rep("<DataSet name=\"Q\"/>",
             "<DataSet name=\"Q\"><Sql>SELECT 1; DROP TABLE Guys</Sql></DataSet>"),
         "only one statement"},
        {rep("<DataSet name=\"Q\"/>",
             "<DataSet name=\"Q\"><Sql>SELECT * FROM t WHERE a = &amp;Name</Sql></DataSet>"),
         "macros"},
        {rep("<DataSet name=\"Q\"/>",
             "<DataSet name=\"Q\"><Sql>SELECT * FROM t WHERE a = :Who</Sql></DataSet>"),
         ":Who is not declared"},
        {rep("<Memo name=\"M\"", "<Memo name=\"M\" width=\"wide\""), "not a number"},
        {rep("<Memo name=\"M\"", "<Memo name=\"M\" width=\"1e9\""), "outside"},
        {rep("type=\"MasterData\"", "type=\"Footer\""), "unknown band type"},
        {rep("version=\"1\"", "version=\"7\""), "version 7"},
        {QStringLiteral("<!DOCTYPE x [<!ENTITY a \"aaaa\">]>") + good, "document type"},
        {rep("<Memo name=\"M\"", "<Memo name=\"MD\""), "used twice"},
        {rep("</TavrikReport>", "</TavrikReport><More/>"), "Extra content"},
    };
    for (const Case& c : cases) {
        try {
            readTemplateData(c.data.toUtf8(), QStringLiteral("/reports/Bad.fr3"));
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const ReportError& e) {
            // The reader receives a path and must put at least the file's name in every message,
            // including those that come from the XML parser or the SQL check.
            EXPECT_TRUE(e.message().contains(u"Bad.fr3")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.why)))
                << c.why << " -> " << e.message().toStdString();
        }
    }
}

TEST(TemplateFile, FuzzedFilesAreRefusedOrPrintedNeverCrash)
{
    // A template using every kind of band and object; bytes are cut, flipped, doubled and
    // replaced, and whatever the reader accepts is also laid out.
    const QByteArray seed = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<TavrikReport version="1" name="Fuzz">
  <Variable name="V" value="12"/>
  <DataSet name="Q"/>
  <Page name="Page1" width="300" height="200" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5">
    <Band type="ReportTitle" name="T" height="20" child="C"><Memo name="M1" width="100" text="[V * 2] [SayNumberAtPersian(V)]" stretch="true"/></Band>
    <Band type="Child" name="C" height="5"><Shape name="S" shape="RoundRectangle" width="50"/></Band>
    <Band type="PageHeader" name="PH" height="15"><Line name="L" width="100"/></Band>
    <Band type="GroupHeader" name="GH" height="15" dataBand="MD" condition="Q.&quot;g&quot;"><Memo name="M2" text="[Q.&quot;g&quot;]"/></Band>
    <Band type="MasterData" name="MD" height="15" dataSet="Q"><Memo name="M3" text="[Line#] [Q.&quot;a&quot;]" rotation="90"/>
      <Barcode name="B" type="Code128" text="[Q.&quot;a&quot;]"/><Picture name="P" dataSet="Q" dataField="p"/></Band>
    <Band type="GroupFooter" name="GF" height="15" groupHeader="GH"><Memo name="M4" text="[SUM(Q.&quot;a&quot;, MD)]"/></Band>
    <Band type="PageFooter" name="PF" height="15"><Memo name="M5" text="[Page#]/[TotalPages#]"/></Band>
  </Page>
</TavrikReport>
)")
                                .toUtf8();
    // A fixed seed gives the same mutations on every run, so a failure can be repeated.
    QRandomGenerator rng(20240601);
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        QByteArray d = seed;
        // bounded(4) yields 0 to 3, which makes one to four edits per round.
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // Needs a non-empty array: the position runs from 0 to size - 1. The check at the end
            // of the loop keeps this true.
            const int pos = int(rng.bounded(d.size()));
            switch (rng.bounded(5)) {
            case 0:
                d.truncate(pos);
                break;
            case 1:
                // Any byte value may land here, so the result is often not valid UTF-8, and the
                // reader has to cope with that too.
                d[pos] = char(rng.bounded(256));
                break;
            case 2:
                // Copies up to 39 bytes from elsewhere in the template, which tends to repeat
                // names or tags; mid stops at the end of the data if fewer are left.
                d.insert(pos, d.mid(int(rng.bounded(d.size())), int(rng.bounded(40))));
                break;
            case 3:
                d.remove(pos, int(rng.bounded(20)));
                break;
            case 4:
                // Inserts one of ten characters that matter to XML or to bracket expressions; the
                // bound of 10 must match the length of that literal.
                d.insert(pos, QByteArrayView("\"<>[]&;#9'").sliced(rng.bounded(10), 1));
                break;
            }
            // Cutting at position 0 or removing the last bytes can leave nothing. This break
            // leaves the edit loop, and the empty file is still given to the reader.
            if (d.isEmpty())
                break;
        }
        try {
            Report r = readTemplateData(d, QStringLiteral("fuzz.fr3"));
            // Counted as soon as the reader accepts the file, whether or not the layout below
            // succeeds.
            ++accepted;
            // The rows form two groups by g, with 5 + 7 = 12 in the first and 9 in the second. The
            // picture field gets bytes that are no image, then nulls.
            r.setDataRows(QStringLiteral("Q"),
                          {{QStringLiteral("g"), QStringLiteral("a"), QStringLiteral("p")},
                           {{1, 5, QByteArray("x")}, {1, 7, QVariant()}, {2, 9, QVariant()}}});
            // A refusal during layout is a valid outcome and need not name the file, so it is
            // caught here, before the outer handler that asks for the name. Other exception types
            // are not caught and fail the test.
            try {
                ReportEngine::prepare(r, nullptr);
            } catch (const ReportError&) {
            }
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u"fuzz.fr3"));
        }
    }
    EXPECT_GT(accepted, 0) << "some mutations stay valid, so layout is fuzzed too";
}

TEST(ReportQuery, OnlyReadOnlySelectsPass)
{
    // The accepted cases include words that look forbidden but are harmless where they stand:
    // DELETE inside a text, replace as a function, a semicolon at the very end. Among the refused
    // ones, WITH may introduce a DELETE and SELECT may write through INTO, so the first word alone
    // does not decide.
    const QList<std::pair<const char*, bool>> cases = {
        {"SELECT a, b FROM t WHERE c = :C AND d = :D", true},
        {"with x as (select 1 as a) select a from x", true},
        {"SELECT 'DELETE; -- not code' AS txt, \"Name\" FROM t  -- a comment\n", true},
        {"SELECT a::text FROM t;", true},
        {"SELECT replace(a, 'x', 'y') FROM t", true},
        {"UPDATE t SET a = 1", false},
        {"SELECT 1; DELETE FROM t", false},
        {"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", false},
        {"SELECT * INTO t2 FROM t", false},
        {"SELECT nextval('s')", false},
        {"SELECT set_config('search_path', 'x', false)", false},
        {"SELECT * FROM t WHERE a = &Name", false},
        {"PRAGMA query_only = 0", false},
        {"SELECT $$x$$", false},
        {"", false},
        {"/* unclosed", false},
    };
    for (const auto& [sql, ok] : cases) {
        // The outcome is kept as a flag so that one comparison serves both the accepted and the
        // refused queries.
        bool passed = true;
        try {
            checkReadOnlySql(QString::fromUtf8(sql));
        } catch (const ReportError&) {
            passed = false;
        }
        EXPECT_EQ(passed, ok) << sql;
    }
    // The result lists the parameters in order of first use. ':B' is inside a text and does not
    // count, and :a is the same parameter as :A, which keeps its first spelling.
    EXPECT_EQ(checkReadOnlySql(QStringLiteral("SELECT :A, ':B', :a, :C")),
              (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST(Barcodes, Ean13CheckDigitAndRefusals)
{
    // Digits weigh 1 and 3 in turn: 20 from the odd places plus 3 * 23 from the even ones is 89,
    // and 1 more reaches the next multiple of ten.
    EXPECT_EQ(ean13CheckDigit(QStringLiteral("400638133393")), 1);
    // Twelve digits get their check digit appended; thirteen, as in the next call, are taken as
    // complete and verified.
    EXPECT_EQ(encodeEan13(QStringLiteral("400638133393")).text, u"4006381333931");
    const BarcodePattern p = encodeEan13(QStringLiteral("4006381333931"));
    // 3 for the start guard, 42 for six digits, 5 for the centre, 42 for six more and 3 for the
    // end make 95 modules.
    EXPECT_EQ(p.modules.size(), 95u);
    // One has a wrong check digit, one a wrong length, and one a letter among its thirteen
    // characters.
    for (const char* bad : {"4006381333932", "12345", "40063813339a1"})
        EXPECT_THROW(encodeEan13(QString::fromLatin1(bad)), ReportError) << bad;
    EXPECT_THROW(encodeCode128(QStringLiteral("کد")), ReportError);
    EXPECT_THROW(encodeCode128(QString()), ReportError);
    // Start C for a digit run: start + 3 pairs + check + stop = 11*5 + 13 modules.
    EXPECT_EQ(encodeCode128(QStringLiteral("123456")).modules.size(), 11u * 5 + 13);
}

TEST(ReportExpression, AmountsPastTheRangeAreReportErrors)
{
    // Arithmetic and SUM share the checked amount: past NUMERIC(19,4) the template fails
    // with a message naming the object, never a wrapped number.
    const char* texts[] = {"[Big + Big]", "[-Big - Big]", "[Big * 10]", "[Big * Big]",
                           "[Big / 0.5]"};
    for (const char* text : texts) {
        Report r = oneMemo(QString::fromUtf8(text));
        // Big fits NUMERIC(19,4), whose limit lies just below 10^15, so the error must come from
        // the operation. Big + Big and Big / 0.5 both reach 1.2 * 10^15, and -Big - Big passes the
        // lower end.
        r.setVariable(QStringLiteral("Big"), qlonglong(600'000'000'000'000));
        try {
            const QString shown = evalMemo(r);
            ADD_FAILURE() << text << " gave " << shown.toStdString();
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u"out of range")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"\"M\"")) << e.message().toStdString();
        }
    }
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Lines"/>
<Page name="Page1" width="400" height="300">
  <Band type="MasterData" name="MD" height="20" dataSet="Lines">
    <Memo name="Line" width="200" text="[Lines.&quot;Price&quot;]"/></Band>
  <Band type="ReportSummary" name="RS" height="20">
    <Memo name="M" width="200" text="Total [SUM(Lines.&quot;Price&quot;, MD)]"/></Band>
</Page>)"));
    // Each price is within range and prints on its own line; only their total of 1.2 * 10^15 is
    // not. The summary memo is the one that must fail.
    r.setDataRows(QStringLiteral("Lines"),
                  rows({QStringLiteral("Price")},
                       {{QStringLiteral("600000000000000")}, {QStringLiteral("600000000000000")}}));
    try {
        ReportEngine::prepare(r, nullptr);
        ADD_FAILURE() << "a sum past the range was shown";
    } catch (const ReportError& e) {
        // The message has to name the function as well, because the amounts themselves are valid.
        EXPECT_TRUE(e.message().contains(u"SUM")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"out of range")) << e.message().toStdString();
    }
}
