// Templates with data sets on both engines: parameters from variables and master rows, bound,
// read-only, and the values in the PDF.
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/report/Export.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::DbTest;
using tavrik::test::pdfText;
using tavrik::test::reportFromXml;

namespace {

// SetUp runs before each test, so a test may change these tables without another one depending on
// it. The tests take their parameter from DbTest, which supplies the database through year().
class ReportData : public DbTest
{
protected:
    void SetUp() override
    {
        // Must come first, because year() is used right after it.
        DbTest::SetUp();
        // The script goes through database::ddl() with the current engine because @MONEY and
        // @DATETIME are placeholders for column types, not SQL. Two rows match shift 7, station
        // 01; the other two differ from them in the station or the shift, so a condition lost from
        // a query brings in 99 or 77. The doubled quotes in RepGuys store single ones.
        year().execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE RepShift (PSh_HID INTEGER NOT NULL, Ch_Code VARCHAR(10) NOT NULL, Chr_Code VARCHAR(10) NOT NULL,
                       Acc_Name VARCHAR(50) NOT NULL, Amount @MONEY NOT NULL, Closed @DATETIME);
INSERT INTO RepShift VALUES (7, '01', 'C5', 'صندوق اصلی', 1250000, NULL);
INSERT INTO RepShift VALUES (7, '01', 'C5', 'کارتخوان ملت', 300000.5, NULL);
INSERT INTO RepShift VALUES (7, '02', 'C5', 'other station', 99, NULL);
INSERT INTO RepShift VALUES (8, '01', 'C5', 'other shift', 77, NULL);
CREATE TABLE RepGuys (Name VARCHAR(60) NOT NULL, Note VARCHAR(60));
INSERT INTO RepGuys VALUES ('O''Brien''); DROP TABLE RepShift; --', 'found');
)SQL"),
                                     year().engine()));
    }

    static const char* closeTemplate()
    {
        // A variable reaches the query in two steps: a Param evaluates its expression, and the
        // result fills the placeholder of the same name in the SQL. The &quot; entities are needed
        // because the expressions stand inside XML attributes. SUM names the band MD, whose rows
        // it adds up. The text is UTF-8 and has to be converted with fromUtf8.
        return R"(
<Variable name="Cash" value=""/><Variable name="Cashier" value=""/><Variable name="ShiftID" value=""/>
<DataSet name="Vajh">
  <Sql>SELECT Acc_Name, Amount FROM RepShift WHERE PSh_HID = :ShiftID AND Ch_Code = :Cash AND Chr_Code = :Cashier ORDER BY Amount DESC</Sql>
  <Param name="ShiftID" expression="ShiftID"/><Param name="Cash" expression="Cash"/><Param name="Cashier" expression="Cashier"/>
</DataSet>
<Page name="Page1">
  <Band type="ReportTitle" name="T" height="30">
    <Memo name="Head" width="700" hAlign="Right" rightToLeft="true" text="اختتامیه شیفت [ShiftID] صندوق [Cash] صندوقدار [Cashier]"/></Band>
  <Band type="MasterData" name="MD" height="24" dataSet="Vajh">
    <Memo name="Acc" left="300" width="400" hAlign="Right" rightToLeft="true" text="[Vajh.&quot;Acc_Name&quot;]"/>
    <Memo name="Amt" width="200" text="[FormatFloat('#,##0.##', Vajh.&quot;Amount&quot;)]"/></Band>
  <Band type="ReportSummary" name="S" height="24">
    <Memo name="Sum" width="700" text="[FormatFloat('#,##0.##', SUM(Vajh.&quot;Amount&quot;, MD))]"/></Band>
</Page>)";
    }
};

} // namespace

TEST_P(ReportData, VariablesReachTheQueryAndTheValuesTheGeneratedPdf)
{
    Report r = reportFromXml(QString::fromUtf8(closeTemplate()));
    // The variables must be set before prepare(), which runs the query with them. Cash is passed
    // as text, since the number 1 would not match the code 01.
    r.setVariable(QStringLiteral("Cash"), QStringLiteral("01"));
    r.setVariable(QStringLiteral("Cashier"), QStringLiteral("C5"));
    r.setVariable(QStringLiteral("ShiftID"), 7);
    const PreparedReport p = ReportEngine::prepare(r, &year());
    // Texts come in band order: title, then name and amount per row, then the sum. The optional
    // decimals print 1250000 without a point and 300000.5 with one digit. With the row of station
    // 02 included, the sum would read 1,550,099.5.
    EXPECT_EQ(p.texts(), (QStringList{QStringLiteral("اختتامیه شیفت 7 صندوق 01 صندوقدار C5"),
                                      QStringLiteral("صندوق اصلی"), QStringLiteral("1,250,000"),
                                      QStringLiteral("کارتخوان ملت"), QStringLiteral("300,000.5"),
                                      QStringLiteral("1,550,000.5")}));
    // The folder is removed when dir goes out of scope, so the PDF has to be read before the test
    // ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("close.pdf"));
    exportPdf(p, pdf);
    const QString text = pdfText(pdf);
    // Looks for single words and amounts, so the check does not depend on the order in which whole
    // lines come out of the PDF.
    for (const char* s : {"1,250,000", "300,000.5", "1,550,000.5", "C5", "ملت", "اصلی"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << " in " << text.toStdString();
}

TEST_P(ReportData, OutsideValuesAreBoundNeverSpliced)
{
    Report r = reportFromXml(QStringLiteral(R"(
<Variable name="Who" value=""/>
<DataSet name="G"><Sql>SELECT Note FROM RepGuys WHERE Name = :Who</Sql><Param name="Who" expression="Who"/></DataSet>
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="G"><Memo name="N" text="[G.&quot;Note&quot;]"/></Band></Page>)"));
    // Bound as a parameter, this text equals the stored name character for character and finds its
    // row. Spliced into the SQL, its first quote would end the literal and the rest would be read
    // as SQL.
    r.setVariable(QStringLiteral("Who"), QStringLiteral("O'Brien'); DROP TABLE RepShift; --"));
    EXPECT_EQ(ReportEngine::prepare(r, &year()).texts(), QStringList{QStringLiteral("found")});
    // The four rows from SetUp must still be there; if the table were gone, the count itself would
    // fail.
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM RepShift")).toInt(),
              4);
}

TEST_P(ReportData, DetailQueriesTakeTheirMastersFields)
{
    // The parameter of Lines refers to the current row of Shifts, so the detail query has to run
    // anew for each master row.
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Shifts"><Sql>SELECT DISTINCT PSh_HID FROM RepShift ORDER BY PSh_HID</Sql></DataSet>
<DataSet name="Lines"><Sql>SELECT Acc_Name FROM RepShift WHERE PSh_HID = :Id ORDER BY Acc_Name</Sql>
  <Param name="Id" expression="Shifts.&quot;PSh_HID&quot;"/></DataSet>
<Page name="Page1">
  <Band type="MasterData" name="MD" dataSet="Shifts"><Memo name="S" text="shift [Shifts.&quot;PSh_HID&quot;]"/></Band>
  <Band type="DetailData" name="DD" dataSet="Lines" dataBand="MD"><Memo name="L" text="- [Lines.&quot;Acc_Name&quot;]"/></Band>
</Page>)"));
    const QStringList t = ReportEngine::prepare(r, &year()).texts();
    // Shift 7 with three lines and shift 8 with one make 2 + 4 = 6 texts. The lines t[1] to t[3]
    // mix Persian and Latin names, whose order depends on the database's collation.
    ASSERT_EQ(t.size(), 6);
    EXPECT_EQ(t[0], u"shift 7");
    EXPECT_EQ(t[4], u"shift 8");
    EXPECT_EQ(t[5], u"- other shift");
}

TEST_P(ReportData, AFieldTheQueryDoesNotHaveIsNamed)
{
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Q"><Sql>SELECT Acc_Name FROM RepShift</Sql></DataSet>
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q"><Memo name="M" text="[Q.&quot;NoSuchColumn&quot;]"/></Band></Page>)"));
    try {
        ReportEngine::prepare(r, &year());
        ADD_FAILURE() << "accepted";
    } catch (const ReportError& e) {
        // The message must name both the column and the memo that asks for it.
        EXPECT_TRUE(e.message().contains(u"NoSuchColumn")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(u"\"M\""));
    }
    // A query the engine refuses is reported, and the connection stays usable for writes.
    Report bad = reportFromXml(QStringLiteral(R"(
<DataSet name="Q"><Sql>SELECT * FROM NoSuchTable</Sql></DataSet>
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q"/></Page>)"));
    EXPECT_THROW(ReportEngine::prepare(bad, &year()), ReportError);
    // In PostgreSQL a failed statement blocks its transaction until a rollback, and a read-only
    // setting left behind would refuse this insert. It succeeds only if prepare() has cleaned up
    // both.
    EXPECT_NO_THROW(year().execute(QStringLiteral("INSERT INTO RepGuys (Name) VALUES ('after')")));
}

TEST_P(ReportData, TheEngineRefusesWritesWhileATemplatesQueryRuns)
{
    if (year().isSQLite()) {
        // SQLite has no SQL-defined functions that write; the guard is PRAGMA query_only,
        // checked here directly.
        year().execute(QStringLiteral("PRAGMA query_only = 1"));
        EXPECT_THROW(year().execute(QStringLiteral("INSERT INTO RepGuys (Name) VALUES ('x')")),
                     db::DbError);
        year().execute(QStringLiteral("PRAGMA query_only = 0"));
        return;
    }
    // A plain SELECT can write through such a function, so looking at the text of the query would
    // not reveal it; the database itself has to refuse. The closing SELECT 1 supplies the integer
    // that the function returns.
    year().execute(
        QStringLiteral("CREATE FUNCTION rep_writer() RETURNS integer AS "
                       "'INSERT INTO RepGuys (Name) VALUES (''written''); SELECT 1' LANGUAGE sql"));
    try {
        Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Q"><Sql>SELECT rep_writer() AS x</Sql></DataSet>
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q"/></Page>)"));
        ReportEngine::prepare(r, &year());
        ADD_FAILURE() << "a writing query ran";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains(u"rep_writer")) << e.message().toStdString();
    }
    EXPECT_EQ(db::Query::scalar(
                  year(), QStringLiteral("SELECT COUNT(*) FROM RepGuys WHERE Name = 'written'"))
                  .toInt(),
              0);
    // The failed run must also have closed the transaction it worked in, or later writes on this
    // connection would end up inside it.
    EXPECT_EQ(year().transactionDepth(), 0);
}

// The TEST_P bodies above run only through this instantiation.
TAVRIK_INSTANTIATE_DB_TEST(ReportData);
