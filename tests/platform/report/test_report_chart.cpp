// The chart object of the report engine: its template attributes, the bars it lays out (read
// from the prepared report's geometry), its bound on bars, the pages a long chart goes over,
// and the templates and data it refuses.
#include "platform/report/ChartObject.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/TemplateIO.h"
#include "tests/platform/report/ReportTestUtil.h"

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

namespace {

// A title band holding a memo above a chart over the code-fed data set "Stock".
QString chartXml(const QString& chartAttributes,
                 const QString& bandType = QStringLiteral("ReportTitle"))
{
    // The chart is declared with height 0 at top 30 in a band of height 40, so whatever room it
    // takes comes from its rows and not from the template. Both placeholders are filled by one
    // arg() call, which replaces them in a single pass: a percent sign inside the attributes is
    // not taken for a placeholder.
    return QStringLiteral("<DataSet name=\"Stock\"/>\n"
                          "<Page name=\"Page1\">\n"
                          " <Band type=\"%1\" name=\"Band1\" height=\"40\">\n"
                          "  <Memo name=\"Head\" left=\"0\" top=\"0\" width=\"300\" height=\"20\" "
                          "text=\"head\"/>\n"
                          "  <Chart name=\"Chart1\" left=\"10\" top=\"30\" width=\"600\" "
                          "height=\"0\" %2/>\n"
                          " </Band>\n"
                          "</Page>")
        .arg(bandType, chartAttributes);
}

// The row arithmetic in the tests below rests on these sizes: rows lie 20 apart and a label is 150
// wide. In a chart 600 wide, the labels and values leave at most 600 - 150 - 50 = 400 for the
// bars. Further attributes are appended with a leading space.
const QString kFields =
    QStringLiteral("dataSet=\"Stock\" labelField=\"Name\" valueField=\"Qty\" barHeight=\"20\" "
                   "labelWidth=\"150\" valueWidth=\"50\"");

// Prepares the report without a database: the data set has no SQL, and its rows are handed over
// under the column names Name and Qty. The rows must be set before prepare() runs. A ReportError
// from prepare() passes through to the caller, which the test of unfit rows relies on.
PreparedReport prepareWith(Report& r, const QList<QVariantList>& data)
{
    r.setDataRows(QStringLiteral("Stock"), {{QStringLiteral("Name"), QStringLiteral("Qty")}, data});
    return ReportEngine::prepare(r, nullptr);
}

// Gathers the items of one name page by page, so an index counts on across page breaks. The
// pointers refer to items held by the prepared report, so it must outlive the result; the tests
// keep it in a local variable for that reason.
std::vector<const PreparedItem*> itemsOf(const PreparedReport& p, const QString& name)
{
    std::vector<const PreparedItem*> out;
    for (const PreparedPage& page : p.pages)
        for (const PreparedItem* it : page.itemsOf(name))
            out.push_back(it);
    return out;
}

// An item without text gives a marker instead of being skipped. The list keeps its length, and a
// comparison then shows which position went wrong.
QStringList textsOf(const PreparedReport& p, const QString& name)
{
    QStringList out;
    for (const PreparedItem* it : itemsOf(p, name))
        out << (it->text() ? it->text()->text : QStringLiteral("<not text>"));
    return out;
}

} // namespace

// Sets the properties from text, writes the template, reads it back and compares twice: property
// by property, then as bytes.
TEST(ReportChart, EveryPropertySurvivesTheTemplateFile)
{
    Report r = reportFromXml(chartXml(kFields));
    auto* c = r.find<ChartObject>(QStringLiteral("Chart1"));
    ASSERT_NE(c, nullptr);
    // The values include edge cases that must be accepted: a value column of width 0, a fractional
    // label width and a font name with spaces. The value false for rightToLeft differs from the
    // default, so losing it on the way would show.
    const std::pair<const char*, const char*> values[] = {{"maxBars", "12"},
                                                          {"rightToLeft", "false"},
                                                          {"displayFormat", "#,##0.00"},
                                                          {"fontFamily", "Noto Sans Arabic"},
                                                          {"fontSize", "11"},
                                                          {"fontBold", "true"},
                                                          {"fontColor", "#102030"},
                                                          {"barColor", "#00ff00"},
                                                          {"negativeColor", "#ff00ff"},
                                                          {"axisColor", "#808080"},
                                                          {"barHeight", "33"},
                                                          {"labelWidth", "210.5"},
                                                          {"valueWidth", "0"},
                                                          {"labelField", "K_Name1"},
                                                          {"valueField", "Mojodi"}};
    for (const auto& [name, value] : values) {
        QString why;
        ASSERT_TRUE(c->setPropertyText(QString::fromLatin1(name), QString::fromUtf8(value), &why))
            << name << ": " << why.toStdString();
    }
    // The template is written with Name and Qty as its fields. K_Name1 and Mojodi are checked only
    // as texts that setPropertyText accepts.
    c->labelField = QStringLiteral("Name");
    c->valueField = QStringLiteral("Qty");
    const QByteArray once = writeTemplateData(r);
    const Report again = readTemplateData(once, QStringLiteral("again.fr3"));
    const auto* back = again.find<ChartObject>(QStringLiteral("Chart1"));
    ASSERT_NE(back, nullptr);
    // Walks the chart's own property list and not the table above, so a property added to the
    // chart later is compared here too, at least with its default value.
    for (const PropertyDef& d : c->properties())
        EXPECT_EQ(propertyText(d, d.get(*back)), propertyText(d, d.get(*c)))
            << d.name.toStdString();
    // Writing the reread report must give the same bytes. This also covers what the property loop
    // does not look at, such as the page, the band and the order of the elements.
    EXPECT_EQ(writeTemplateData(again), once);
}

TEST(ReportChart, BarsFollowTheRowsScaledToTheLargestValue)
{
    // One row for each kind of value the chart takes as a number: integers, a numeric text and a
    // null. The null counts as 0 and keeps its row, so labels, values and bars stay in step.
    const QList<QVariantList> data = {{QStringLiteral("شیر"), 40},
                                      {QStringLiteral("نان"), 10},
                                      {QStringLiteral("پنیر"), QStringLiteral("20.5")},
                                      {QStringLiteral("کره"), QVariant()}};
    for (const bool rtl : {true, false}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Report r = reportFromXml(
            chartXml(kFields + (rtl ? QString() : QStringLiteral(" rightToLeft=\"false\""))));
        const PreparedReport p = prepareWith(r, data);
        ASSERT_EQ(p.pages.size(), 1u);
        EXPECT_EQ(textsOf(p, QStringLiteral("Chart1.Label")),
                  (QStringList{QStringLiteral("شیر"), QStringLiteral("نان"), QStringLiteral("پنیر"),
                               QStringLiteral("کره")}));
        EXPECT_EQ(textsOf(p, QStringLiteral("Chart1.Value")),
                  (QStringList{QStringLiteral("40"), QStringLiteral("10"), QStringLiteral("20.5"),
                               QStringLiteral("0")}));
        const auto bars = itemsOf(p, QStringLiteral("Chart1.Bar"));
        const auto labels = itemsOf(p, QStringLiteral("Chart1.Label"));
        ASSERT_EQ(bars.size(), 4u);
        // The first row holds the largest value, 40, so its bar sets the scale. Were it 380 wide,
        // the bar for 10 would be 380 * 10 / 40 = 95 and the one for 20.5 would be 194.75.
        const double full = bars[0]->rect.width();
        EXPECT_GT(full, 300);
        EXPECT_NEAR(bars[1]->rect.width(), full * 10 / 40, 0.01);
        EXPECT_NEAR(bars[2]->rect.width(), full * 20.5 / 40, 0.01);
        // A zero value still yields a bar item, with no width. Its left and right edges coincide
        // on the axis, so the edge checks below hold for it in both directions.
        EXPECT_EQ(bars[3]->rect.width(), 0);
        // The chart starts at its place in the band (page margin + left, band top + top) and
        // takes one row pitch per bar; the band grows below it.
        const double marginLeft = r.pages[0]->marginLeft, marginTop = r.pages[0]->marginTop;
        // The third row (i = 2) starts at marginTop + 30 + 40. A label starts exactly at the top
        // of its row, while a bar need only lie inside the row and may be thinner. Four rows end
        // at 30 + 80 = 110 within the band, well past its declared height of 40.
        for (size_t i = 0; i < bars.size(); ++i) {
            const double rowTop = marginTop + 30 + 20 * double(i);
            EXPECT_GE(bars[i]->rect.top(), rowTop);
            EXPECT_LE(bars[i]->rect.bottom(), rowTop + 20);
            EXPECT_EQ(labels[i]->rect.top(), rowTop);
            EXPECT_EQ(labels[i]->rect.width(), 150);
            // bars start at one axis next to the labels and grow away from them
            if (rtl) {
                // Right to left, the label column is flush with the chart's right edge and covers
                // the last 150 units, from marginLeft + 460 to marginLeft + 610. The bars share
                // their right edge, which lies to the left of that column.
                EXPECT_EQ(labels[i]->rect.right(), marginLeft + 10 + 600);
                EXPECT_NEAR(bars[i]->rect.right(), bars[0]->rect.right(), 0.001);
                EXPECT_LT(bars[i]->rect.right(), labels[i]->rect.left());
            } else {
                // The mirror image: labels run from marginLeft + 10 to marginLeft + 160, and the
                // bars share a left edge beyond them.
                EXPECT_EQ(labels[i]->rect.left(), marginLeft + 10);
                EXPECT_NEAR(bars[i]->rect.left(), bars[0]->rect.left(), 0.001);
                EXPECT_GT(bars[i]->rect.left(), labels[i]->rect.right());
            }
            // In both directions the bars must stay within the 600 units of the chart, the longest
            // one included.
            EXPECT_GE(bars[i]->rect.left(), marginLeft + 10);
            EXPECT_LE(bars[i]->rect.right(), marginLeft + 10 + 600);
        }
        // This holds in both passes: rightToLeft="false" mirrors the layout of the chart, while a
        // Persian label still reads right to left.
        EXPECT_EQ(labels[0]->text()->style->rightToLeft, true);
        // nothing was left out, so there is no note
        EXPECT_TRUE(itemsOf(p, QStringLiteral("Chart1.Note")).empty());
    }
}

TEST(ReportChart, NegativeValuesGoTheOtherWayFromTheZeroAxis)
{
    // No rightToLeft attribute is given, so the chart runs right to left and positive bars grow to
    // the left.
    Report r = reportFromXml(chartXml(kFields + QStringLiteral(" negativeColor=\"#ff0000\"")));
    const PreparedReport p =
        prepareWith(r, {{QStringLiteral("a"), 30}, {QStringLiteral("b"), -10}});
    const auto bars = itemsOf(p, QStringLiteral("Chart1.Bar"));
    const auto axis = itemsOf(p, QStringLiteral("Chart1.Axis"));
    ASSERT_EQ(bars.size(), 2u);
    // The axis comes as one piece per row, hence two items for two rows.
    ASSERT_EQ(axis.size(), 2u);
    const double zero = axis[0]->rect.left();
    EXPECT_NEAR(bars[0]->rect.right(), zero, 0.001); // positive: to the left of the axis
    EXPECT_NEAR(bars[1]->rect.left(), zero, 0.001);  // negative: to the right
    // Both signs share one scale: 30 against -10 gives widths of 3 to 1.
    EXPECT_NEAR(bars[0]->rect.width(), 3 * bars[1]->rect.width(), 0.001);
    // get_if gives null when the item holds something other than a shape, so the assertion must
    // come before the fill is read.
    const auto* neg = std::get_if<PreparedShape>(&bars[1]->content);
    ASSERT_NE(neg, nullptr);
    EXPECT_EQ(neg->fill, QColor(Qt::red));
    // each value text sits beyond the end of its bar
    const auto values = itemsOf(p, QStringLiteral("Chart1.Value"));
    // The far end of a bar depends on its sign: the left edge for the positive one, the right edge
    // for the negative one. The tolerance lets a text touch its bar.
    EXPECT_LE(values[0]->rect.right(), bars[0]->rect.left() + 0.001);
    EXPECT_GE(values[1]->rect.left(), bars[1]->rect.right() - 0.001);
    EXPECT_EQ(values[1]->text()->text, QStringLiteral("-10"));
}

TEST(ReportChart, RowsPastTheBoundAreLeftOutAndSaid)
{
    struct Case
    {
        const char* name;
        QString attributes;
        int rows;
        int bars;
    };
    // The second case sets no maxBars, so the engine's own bound applies; its 620 rows must stay
    // above kMaxChartBars for the case to mean anything. In the third, the rows equal the bound
    // exactly, which must not count as leaving rows out.
    const QList<Case> cases = {
        {"the template's bound", kFields + QStringLiteral(" maxBars=\"3\""), 5, 3},
        {"the engine's bound", kFields, 620, kMaxChartBars},
        {"within the bound", kFields + QStringLiteral(" maxBars=\"3\""), 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Report r = reportFromXml(chartXml(c.attributes));
        QList<QVariantList> data;
        // The values fall from the row count down to 1, so five rows give 5, 4, 3, 2, 1: all
        // positive, with the largest first.
        for (int i = 0; i < c.rows; ++i)
            data.append({QStringLiteral("G%1").arg(i), c.rows - i});
        const PreparedReport p = prepareWith(r, data);
        EXPECT_EQ(itemsOf(p, QStringLiteral("Chart1.Bar")).size(), size_t(c.bars));
        const QStringList note = textsOf(p, QStringLiteral("Chart1.Note"));
        // The note is counted over the whole report, so it must appear once however many pages the
        // bars take. Its text is built from the number of bars shown and the number of rows: 3 and
        // 5 in the first case.
        if (c.rows > c.bars) {
            ASSERT_EQ(note.size(), 1);
            EXPECT_EQ(note[0], chartLeftOutText(c.bars, c.rows));
        } else {
            EXPECT_TRUE(note.isEmpty());
        }
    }
}

TEST(ReportChart, ALongChartGoesOnOverPagesBetweenBars)
{
    // The chart sits in the summary band, under a title and a page header, with a child band
    // behind it. That makes the break between bars work together with the bands which repeat on a
    // page and those which must not.
    const QString xml = QStringLiteral(
        "<DataSet name=\"Stock\"/>\n"
        "<Page name=\"Page1\" height=\"400\" marginTop=\"20\" marginBottom=\"20\">\n"
        " <Band type=\"ReportTitle\" name=\"T\" height=\"20\">\n"
        "  <Memo name=\"Title\" width=\"100\" height=\"20\" text=\"title\"/>\n"
        " </Band>\n"
        " <Band type=\"PageHeader\" name=\"PH\" height=\"30\">\n"
        "  <Memo name=\"PageNo\" width=\"100\" height=\"20\" text=\"[Page#]\"/>\n"
        " </Band>\n"
        " <Band type=\"ReportSummary\" name=\"Band1\" height=\"40\" child=\"After\">\n"
        "  <Memo name=\"Head\" width=\"300\" height=\"20\" text=\"head\"/>\n"
        "  <Chart name=\"Chart1\" top=\"30\" width=\"600\" height=\"0\" %1/>\n"
        " </Band>\n"
        " <Band type=\"Child\" name=\"After\" height=\"20\">\n"
        "  <Memo name=\"End\" width=\"100\" height=\"20\" text=\"end\"/>\n"
        " </Band>\n"
        " <Band type=\"PageFooter\" name=\"PF\" height=\"20\">\n"
        "  <Memo name=\"Foot\" width=\"100\" height=\"20\" text=\"foot\"/>\n"
        " </Band>\n"
        "</Page>");
    Report r = reportFromXml(xml.arg(kFields));
    QList<QVariantList> data;
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        names << QStringLiteral("G%1").arg(i);
        data.append({names.last(), i + 1});
    }
    const PreparedReport p = prepareWith(r, data);
    // 400 - 20 - 20 - 20 (footer) = 340 of body; 30 of page header on every page.
    ASSERT_EQ(p.pages.size(), 3u);
    EXPECT_EQ(textsOf(p, QStringLiteral("Chart1.Label")), names) << "every bar once, in order";
    // The memo above the chart belongs to the band's start and must not be repeated where the
    // chart goes on.
    EXPECT_EQ(itemsOf(p, QStringLiteral("Head")).size(), 1u);
    for (size_t i = 0; i < p.pages.size(); ++i) {
        const PreparedPage& page = p.pages[i];
        EXPECT_EQ(page.itemsOf(QStringLiteral("PageNo")).size(), 1u) << "page " << i;
        EXPECT_EQ(page.itemsOf(QStringLiteral("Foot")).size(), 1u) << "page " << i;
        const auto bars = page.itemsOf(QStringLiteral("Chart1.Bar"));
        // Needed before front() and back(), which are undefined on an empty vector.
        ASSERT_FALSE(bars.empty()) << "page " << i;
        // below the page header, above the footer
        EXPECT_GE(bars.front()->rect.top(), 20 + 30) << "page " << i;
        // The body ends at 400 - 20 - 20 = 360, and no bar may reach past that into the footer.
        EXPECT_LE(bars.back()->rect.bottom(), 400 - 20 - 20 + 0.001) << "page " << i;
        for (const PreparedItem* it : page.itemsOf(QStringLiteral("Chart1.Label")))
            EXPECT_LE(it->rect.bottom(), 400 - 20 - 20 + 0.001) << "page " << i;
    }
    // the first page fills up: its last bar leaves less than a row above the footer
    const auto firstBars = p.pages[0].itemsOf(QStringLiteral("Chart1.Label"));
    EXPECT_GT(firstBars.back()->rect.bottom(), 400 - 20 - 20 - 20);
    // the band after the chart follows its last bar
    const auto* end = p.pages.back().itemsOf(QStringLiteral("End")).front();
    // Labels mark the end of the chart here because a label reaches down to the bottom of its row,
    // while a bar may stop short of it.
    const auto lastLabels = p.pages.back().itemsOf(QStringLiteral("Chart1.Label"));
    ASSERT_FALSE(lastLabels.empty());
    EXPECT_NEAR(end->rect.top(), lastLabels.back()->rect.bottom(), 0.001);
}

// These templates must fail while being read, before any rows or preparation are involved.
TEST(ReportChart, BadTemplatesAreRefusedNamingTheFile)
{
    struct Case
    {
        const char* name;
        QString xml;
        const char* says;
    };
    const QString nofields = QStringLiteral("dataSet=\"Stock\"");
    // The last string of a case is a fragment that the message must contain, so the author of a
    // template can find the cause. A colour name such as red is refused although Qt knows it. The
    // last cases concern the chart's surroundings: its data set, its fields and the band it stands
    // in.
    const QList<Case> cases = {
        {"too many bars", chartXml(kFields + QStringLiteral(" maxBars=\"100000\"")), "maxBars"},
        {"no bars", chartXml(kFields + QStringLiteral(" maxBars=\"0\"")), "maxBars"},
        {"bars not a number", chartXml(kFields + QStringLiteral(" maxBars=\"many\"")), "maxBars"},
        {"row pitch of nothing", chartXml(kFields + QStringLiteral(" barHeight=\"0\"")),
         "barHeight"},
        {"endless row pitch", chartXml(kFields + QStringLiteral(" barHeight=\"1e308\"")),
         "barHeight"},
        {"a label column not a number", chartXml(kFields + QStringLiteral(" labelWidth=\"nan\"")),
         "labelWidth"},
        {"a colour that is not one", chartXml(kFields + QStringLiteral(" barColor=\"red\"")),
         "barColor"},
        {"an unknown attribute", chartXml(kFields + QStringLiteral(" kind=\"pie\"")), "kind"},
        {"no data set", chartXml(QStringLiteral("labelField=\"Name\" valueField=\"Qty\"")),
         "data set"},
        {"an unknown data set",
         chartXml(QStringLiteral("dataSet=\"Nope\" labelField=\"Name\" valueField=\"Qty\"")),
         "Nope"},
        {"no fields", chartXml(nofields), "field"},
        {"in the page header", chartXml(kFields, QStringLiteral("PageHeader")), "header"},
        {"in the page footer", chartXml(kFields, QStringLiteral("PageFooter")), "footer"},
    };
    for (const Case& c : cases) {
        // Only ReportError is caught. An exception of another type would leave the loop and fail
        // the test.
        try {
            reportFromXml(c.xml, QStringLiteral("/reports/BadChart.fr3"));
            ADD_FAILURE() << c.name << " was read";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u"BadChart.fr3")) << c.name;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says)))
                << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(ReportChart, RowsThatDoNotFitTheChartStopTheReportWithTheReason)
{
    struct Case
    {
        const char* name;
        QString attributes;
        QList<QVariantList> data;
        const char* says;
    };
    // The templates themselves are valid; whether a field exists shows only when rows are there.
    // In the last case the first row is fine and the second is not, and that one row must stop the
    // whole report instead of being drawn as 0.
    const QList<Case> cases = {
        {"a missing label field",
         QStringLiteral("dataSet=\"Stock\" labelField=\"K_Name1\" valueField=\"Qty\""),
         {{QStringLiteral("a"), 1}},
         "K_Name1"},
        {"a missing value field",
         QStringLiteral("dataSet=\"Stock\" labelField=\"Name\" valueField=\"Mojodi\""),
         {{QStringLiteral("a"), 1}},
         "Mojodi"},
        {"a value that is not a number",
         kFields,
         {{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("lots")}},
         "lots"},
    };
    for (const Case& c : cases) {
        // Read outside the try block, so a template refused at this point fails the test and
        // cannot pass for the error expected from the rows.
        Report r = reportFromXml(chartXml(c.attributes));
        try {
            prepareWith(r, c.data);
            ADD_FAILURE() << c.name << " was laid out";
        } catch (const ReportError& e) {
            EXPECT_TRUE(e.message().contains(u"Chart1"))
                << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says)))
                << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(ReportChart, ATitleGoingOnOverPagesGetsThePageHeaderOncePerPage)
{
    // The body is 300 - 20 - 20 = 260 high. The title starts at its top and fills the first page
    // with 13 bars. Later pages lose 30 to the header and hold at most 11, so 30 bars need a third
    // page.
    Report r = reportFromXml(
        QStringLiteral("<DataSet name=\"Stock\"/>\n"
                       "<Page name=\"Page1\" height=\"300\" marginTop=\"20\" marginBottom=\"20\">\n"
                       " <Band type=\"PageHeader\" name=\"PH\" height=\"30\">\n"
                       "  <Memo name=\"PageNo\" width=\"100\" height=\"20\" text=\"[Page#]\"/>\n"
                       " </Band>\n"
                       " <Band type=\"ReportTitle\" name=\"T\" height=\"20\">\n"
                       "  <Chart name=\"Chart1\" width=\"600\" height=\"0\" %1/>\n"
                       " </Band>\n"
                       "</Page>")
            .arg(kFields));
    QList<QVariantList> data;
    for (int i = 0; i < 30; ++i)
        data.append({QStringLiteral("G%1").arg(i), i + 1});
    const PreparedReport p = prepareWith(r, data);
    ASSERT_GE(p.pages.size(), 3u);
    // The title comes first on the first page; each later page starts with its header.
    EXPECT_TRUE(p.pages[0].itemsOf(QStringLiteral("PageNo")).empty());
    for (size_t i = 1; i < p.pages.size(); ++i) {
        const auto header = p.pages[i].itemsOf(QStringLiteral("PageNo"));
        ASSERT_EQ(header.size(), 1u) << "page " << i;
        // The index starts at 0 and the printed number at 1: p.pages[1] shows 2. The first page
        // counts although it carries no header.
        EXPECT_EQ(header[0]->text()->text, QString::number(i + 1));
        EXPECT_GE(p.pages[i].itemsOf(QStringLiteral("Chart1.Bar")).front()->rect.top(), 20 + 30);
    }
}
