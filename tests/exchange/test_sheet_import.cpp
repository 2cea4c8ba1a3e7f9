// The spreadsheet imports on both engines, from workbooks written by libxlsxwriter (codes,
// barcodes and phones as text cells, amounts as numbers, numbers in text columns), CSV files in
// the three encodings and hostile files: the cell rules, each import's column rules and
// refusals row by row, the row order, and what a stopped or cancelled run keeps.
#include "common/SolarCalendar.h"
#include "exchange/import/SheetImport.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/AddGoods.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ZipWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <variant>
#include <xlsxwriter.h>

using namespace tavrik;
using namespace tavrik::exchange::import;
using tavrik::db::Query;
using tavrik::workbook::Cell;
using tavrik::workbook::CellType;
namespace L = ImportTexts;

namespace {

// A cell to write: a text (nullptr-free), a number, or nothing.
struct W
{
    enum Kind
    {
        None,
        Str,
        Num
    } kind = None;
    // Holds a value only when kind is Str; n below likewise belongs to Num alone, so writeXlsx
    // looks at kind before it touches either.
    QString s;
    double n = 0;
    W() = default;
    W(const char* t) : kind(Str), s(QString::fromUtf8(t)) {}
    W(const QString& t) : kind(Str), s(t) {}
    W(double v) : kind(Num), n(v) {}
    // The exact int overload is needed for literals such as 0: without it a 0 would convert
    // equally well to a null const char* and to a double, and the call would be ambiguous.
    W(int v) : kind(Num), n(v) {}
};
using Rows = std::vector<std::vector<W>>;

// Writes the rows to one sheet in dir and returns the file's path. rows[0] becomes sheet row 1,
// the number that refusals are reported under. The default name is the same on each call, so a
// second book.xlsx in one test replaces the first; tests that need both files pass a name.
QString writeXlsx(const QString& dir, const Rows& rows, const char* name = "book.xlsx")
{
    const QString path = dir + u'/' + QString::fromLatin1(name);
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const W& w = rows[r][c];
            // A W of kind None writes no cell. libxlsxwriter also skips an empty text that has no
            // format, so "" and W() leave the same gap in the sheet.
            if (w.kind == W::Str)
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), w.s.toUtf8().constData(),
                                       nullptr);
            else if (w.kind == W::Num)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), w.n, nullptr);
        }
    // workbook_close is what writes the file, and it frees the workbook along with its sheets, so
    // neither pointer may be used afterwards. EXPECT is used because ASSERT can't return from a
    // function that yields a value.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

// Joins the messages of one refused row with '|' in the order the import gave them, so a
// comparison with a single text also proves that the row had no second message.
QString rowMessages(const ImportResult& r, int row)
{
    for (const RowRefusal& x : r.refused)
        if (x.row == row)
            return x.messages.join(u'|');
    // A row that was created, a row passed over and a row number that does not exist all end here
    // with an empty text. The tests therefore check the counts of created and refused rows as
    // well.
    return {};
}

// Fixture for the imports that need a database. Its SetUp lays down just enough for goods and
// persons to be created; the price, discount and article tests insert their own goods and accounts
// on top of it.
class SheetImportTest : public test::DbTest
{
protected:
    void SetUp() override
    {
        test::DbTest::SetUp();
        auto& y = year();
        // The code '001' is the warehouse the goods test later counts Inventory rows in and passes
        // to LookUpGoods.
        y.execute(u"INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"_qs);
        // Two level-1 groups with one level-2 group each. A section is given by its 5-character
        // level-2 code: 01001 is the first and so the default, and 02002 is there to show that a
        // row can choose another. Goods codes split it as 01-001 and 02-002.
        y.execute(u"INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                  "('01', 'غذایی', NULL, 1), ('01001', 'چای', '01', 2), "
                  "('02', 'شوینده', NULL, 1), ('02002', 'مایع', '02', 2)"_qs);
        // The goods import refuses to start without unit 111; one test deletes this row to show
        // it.
        y.execute(u"INSERT INTO Unit1 (U_Code1, Name) VALUES (111, 'عدد')"_qs);
        // The headings of persons' accounts.
        y.execute(u"INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')"_qs);
        // AutoCode only names the two codes, so the accounts themselves have to be inserted as
        // well.
        y.execute(u"INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) "
                  "VALUES ('1103', 'بدهکاران', 3, 0), ('3101', 'بستانکاران', 3, 0)"_qs);
    }
    // Runs a one-value query whose parameter must be called :K. The result is trimmed, so padding
    // that a column adds does not upset the comparisons.
    QString scalar(const QString& sql, const QString& code)
    {
        return Query::scalar(year(), sql, {{u"K"_qs, code}}).toString().trimmed();
    }
    // Belongs to the fixture, so each test gets its own directory, and it is deleted with its
    // files when the test ends.
    QTemporaryDir dir;
};

} // namespace

// A plain TEST, as the cell functions take only a Cell or a text and need no database, so it does
// not run once per engine.
TEST(SheetCells, NumbersTextsAndEmptyCellsReadAsTheImportsRead)
{
    const Cell empty{};
    const auto num = [](const char* t) { return Cell{CellType::Number, QString::fromLatin1(t)}; };
    const auto txt = [](const QString& t) { return Cell{CellType::Text, t}; };
    // As text: the decimal a number stands for, whole; texts as they are.
    EXPECT_EQ(cells::Text(num("6.260001234567E+12")), u"6260001234567"_qs);
    EXPECT_EQ(cells::Text(num("12.50")), u"12.5"_qs);
    EXPECT_EQ(cells::Text(num("1E-2")), u"0.01"_qs);
    // Negative zero loses its sign, so a column never gets the text "-0".
    EXPECT_EQ(cells::Text(num("-0")), u"0"_qs);
    // A text cell is neither trimmed nor read as a number here: the blanks and the leading zero of
    // 0912 both survive. Trimming a name is left to the import.
    EXPECT_EQ(cells::Text(txt(u" 0912 "_qs)), u" 0912 "_qs);
    EXPECT_EQ(cells::Text(empty), QString());
    // As an amount: exact, typed digits of every kind, no grouping; empty is 0.
    EXPECT_EQ(cells::Amount(num("12500.75")), Currency::parse(u"12500.75"));
    EXPECT_EQ(cells::Amount(txt(u"۱۲۵۰۰"_qs)), Currency::fromWhole(12500));
    EXPECT_EQ(cells::Amount(txt(u"-40"_qs)), Currency::fromWhole(-40));
    EXPECT_EQ(cells::Amount(empty), Currency());
    // Text that can't be read gives no value at all, neither 0 nor the part before the comma.
    // Callers can thus tell it from an empty cell, which is a valid 0.
    EXPECT_FALSE(cells::Amount(txt(u"1,250"_qs)));
    EXPECT_FALSE(cells::Amount(txt(u"12 ریال"_qs)));
    // As an integer: whole numbers only.
    EXPECT_EQ(cells::Integer(num("256")), 256);
    EXPECT_EQ(cells::Integer(txt(u"۵"_qs)), 5);
    EXPECT_EQ(cells::Integer(empty), 0);
    // A fraction gives no value; it is neither cut to 1 nor rounded to 2.
    EXPECT_FALSE(cells::Integer(num("1.5")));
    EXPECT_FALSE(cells::Integer(txt(u"یک"_qs)));
    // A number and a code as the columns' rules have them.
    EXPECT_TRUE(cells::IsNumberText(u"021-88-1.5"));
    // Hyphens may repeat, as in 021-88-1.5, but a second point makes the text no number, and so
    // does a blank.
    EXPECT_FALSE(cells::IsNumberText(u"1.2.3"));
    EXPECT_FALSE(cells::IsNumberText(u"021 888"));
    EXPECT_TRUE(cells::IsCodeText(u"Ab_9!@$%^&*()"));
    // A hyphen is refused in a code though it is accepted in a number text, so the two checks
    // can't stand in for each other.
    EXPECT_FALSE(cells::IsCodeText(u"12-5"));
    EXPECT_FALSE(cells::IsCodeText(u"#1"));
}

// One sheet holds the accepted and the refused rows together, so it also shows that a refused row
// does not stop the ones after it. Of the 14 rows, 1, 5, 7 and 8 are created, nine are refused,
// and row 11 is neither.
TEST_P(SheetImportTest, GoodsRowsAreCheckedColumnByColumnAndCreatedInTheirSection)
{
    // Exactly at the limit of 120 characters. Row 1 adds two blanks on each side, 124 in all, and
    // must still pass, so the length is measured after trimming.
    const QString name120 = QString(120, u'ک');
    const Rows rows = {
        // 1: a 120-character name with blanks around, barcode and user code as text cells.
        {QString(u"  "_qs + name120 + u"  "_qs), "6260001234567", "U1", 1000, 1500, 1600, ""},
        {QString(121, u'ب'), "", "", 1, 1, 1, ""},          // 2: 121 characters
        {"چای نقطه", "12.5", "", 1, 1, 1, ""},              // 3: a point in the barcode
        {"چای خط", "12-5", "", 1, 1, 1, ""},                // 4: a hyphen
        {"چای زیرخط", "A_12", "U_2", 1, 1, 1, ""},          // 5: an underscore is accepted
        {"چای بخش", "", "", 1, 1, 1, "0100"},               // 6: a section of 4 characters
        {"چای منفی", "", "", -500, 2000, 2100, "02002"},    // 7: a negative price stores 0
        {"چای عدد", 6260009876543.0, 42, 10, 20, 30, ""},   // 8: numbers in text columns
        {QString(u"  "_qs + name120), "", "", 1, 1, 1, ""}, // 9: the name of row 1 again
        {"", "999", "", 1, 1, 1, ""},                       // 10: no name
        {},                                                 // 11: an empty row, passed over
        {"چای بخش ناشناس", "", "", 1, 1, 1, "03003"},       // 12: no such section
        {"چای بارکد تکراری", "A_12", "", 1, 1, 1, ""},      // 13: row 5's barcode
        {"چای بلند", QString(31, u'1'), "", 1, 1, 1, ""},   // 14: a barcode of 31
    };
    const ImportResult r =
        ImportFile(ImportKind::Goods, year(), writeXlsx(dir.path(), rows), nullptr);
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    // The empty row 11 is counted here even though it is neither created nor refused: 4 + 9 + 1 =
    // 14.
    EXPECT_EQ(r.rows, 14);
    EXPECT_EQ(r.created, 4);
    // Listed in sheet order. The two duplicate messages are written out as text, while the others
    // come from ImportTexts.
    const struct
    {
        int row;
        QString message;
    } refusals[] = {
        {2, L::NameTooLong},
        {3, L::BarcodeBad},
        {4, L::BarcodeBad},
        {6, L::SectionBad},
        {9, u"نام كالا نمي تواند تكراري باشد"_qs},
        {10, L::NameEmpty},
        {12, L::SectionBad},
        {13, u"باركد كالا نمي تواند تكراري باشد"_qs},
        {14, L::BarcodeTooLong},
    };
    // The exact count matters: the loop below looks only at the rows listed, so a refusal of any
    // other row would show up here alone.
    ASSERT_EQ(r.refused.size(), std::size(refusals));
    for (const auto& x : refusals)
        EXPECT_EQ(rowMessages(r, x.row), x.message) << "row " << x.row;

    // The default section is the first level-2 group; numbers follow in each section.
    EXPECT_EQ(scalar(u"SELECT K_Code FROM KalaId WHERE Barcode = :K"_qs, u"6260001234567"_qs),
              u"01-001-00000001"_qs);
    // The stored name is the 120 characters without the blanks. Row 9, which has the same name
    // with blanks in front, is refused as a duplicate for the same reason.
    EXPECT_EQ(scalar(u"SELECT K_Name1 FROM KalaId WHERE K_Code = :K"_qs, u"01-001-00000001"_qs),
              name120);
    // Row 5 gets number 2 although three refused rows lie between it and row 1, so a refused row
    // uses up no number. Row 13 repeats this barcode and is refused, which shows that a row is
    // checked against those created earlier in the same run.
    EXPECT_EQ(scalar(u"SELECT K_Code FROM KalaId WHERE Barcode = :K"_qs, u"A_12"_qs),
              u"01-001-00000002"_qs);
    // Numbering starts again at 00000001 in section 02002, independent of the rows already created
    // in 01001.
    EXPECT_EQ(scalar(u"SELECT K_Code FROM KalaId WHERE K_Name1 = :K"_qs, u"چای منفی"_qs),
              u"02-002-00000001"_qs);
    // The first price column held -500 and is stored as 0 without a refusal; the second, 2000, is
    // stored as given.
    EXPECT_EQ(
        scalar(u"SELECT K_PrKH FROM KalaId WHERE K_Code = :K"_qs, u"02-002-00000001"_qs).toDouble(),
        0.0);
    EXPECT_EQ(
        scalar(u"SELECT K_PrFo FROM KalaId WHERE K_Code = :K"_qs, u"02-002-00000001"_qs).toDouble(),
        2000.0);
    // Row 8 had its barcode and user code as number cells. They are found again as plain digits,
    // with no exponent and no ".0", as cells::Text turns a number into its whole decimal.
    EXPECT_EQ(scalar(u"SELECT K_CodeUser FROM KalaId WHERE Barcode = :K"_qs, u"6260009876543"_qs),
              u"42"_qs);
    // Every new goods item is kept in the first warehouse, in unit 111.
    EXPECT_EQ(
        Query::scalar(year(), u"SELECT COUNT(*) FROM Inventory WHERE A_Code = '001'"_qs).toInt(),
        4);
    EXPECT_EQ(Query::scalar(year(), u"SELECT COUNT(*) FROM KalaId WHERE U_Code1 <> 111"_qs).toInt(),
              0);
    // The counter finds them by the barcodes and user codes the sheet gave.
    EXPECT_EQ(retail::LookUpGoods(year(), u"001"_qs, u"6260001234567"_qs),
              std::optional<QString>(u"01-001-00000001"_qs));
    EXPECT_EQ(retail::LookUpGoods(year(), u"001"_qs, u"A_12"_qs),
              std::optional<QString>(u"01-001-00000002"_qs));
}

// Covers three ends of a run other than Done: Empty for a sheet with no rows, Stopped for a cell
// that can't be read, and Refused for a missing precondition.
TEST_P(SheetImportTest, GoodsPreconditionsAnEmptySheetAndAPriceThatIsNoAmount)
{
    // An empty sheet: nothing to do, no refusal.
    EXPECT_EQ(ImportFile(ImportKind::Goods, year(), writeXlsx(dir.path(), {}, "empty.xlsx")).end,
              ImportResult::End::Empty);
    // A price that is no amount stops the run; the row before it stays.
    const ImportResult stopped = ImportFile(ImportKind::Goods, year(),
                                            writeXlsx(dir.path(), {{"اول", "", "", 10, 20, 30},
                                                                   {"دوم", "", "", "ده", 20, 30},
                                                                   {"سوم", "", "", 10, 20, 30}}));
    // A price that can't be read ends the whole run in this import, unlike a bad barcode, which
    // refuses its row only. The third row is valid but is never reached, so one goods item
    // remains.
    EXPECT_EQ(stopped.end, ImportResult::End::Stopped);
    EXPECT_TRUE(stopped.message.startsWith(L::ReadError));
    EXPECT_EQ(stopped.created, 1);
    EXPECT_EQ(Query::scalar(year(), u"SELECT COUNT(*) FROM KalaId"_qs).toInt(), 1);
    // Without unit 111 nothing is read.
    year().execute(u"DELETE FROM Unit1"_qs);
    // The workbook itself would import; only the missing unit makes this end Refused instead of
    // Done.
    const ImportResult refused =
        ImportFile(ImportKind::Goods, year(), writeXlsx(dir.path(), {{"چهارم"}}, "one.xlsx"));
    EXPECT_EQ(refused.end, ImportResult::End::Refused);
    EXPECT_EQ(refused.message, L::NoUnit);
}

// The run is cancelled ten rows after ImportBatchRows, so that the cancellation falls past a batch
// boundary with rows of a further batch already made. Those ten rows must be kept too.
TEST_P(SheetImportTest, ACancelledRunKeepsEveryRowBeforeItWholeAndNothingAfter)
{
    // Ten more rows than the point of cancellation, so that a run which ignored the request would
    // create too many.
    Rows rows;
    for (int i = 0; i < ImportBatchRows + 20; ++i)
        rows.push_back({QStringLiteral("کالا %1").arg(i), "", "", 1, 2, 3});
    // Counts the rows as they start and asks for cancellation from that count alone, so the test
    // depends on neither time nor threads.
    struct Stop : ImportObserver
    {
        int started = 0;
        void rowStarted(int, const QString&) override { ++started; }
        // An equality, not >=, so the request holds only until the next row starts. An import that
        // failed to ask between those two rows would miss it and end Done.
        bool cancelRequested() override { return started == ImportBatchRows + 10; }
    } stop;
    const ImportResult r =
        ImportFile(ImportKind::Goods, year(), writeXlsx(dir.path(), rows), &stop);
    EXPECT_EQ(r.end, ImportResult::End::Cancelled);
    // The row that had started when the request came is finished and counted, so the result is
    // ImportBatchRows + 10 and not one less.
    EXPECT_EQ(r.created, ImportBatchRows + 10);
    EXPECT_EQ(Query::scalar(year(), u"SELECT COUNT(*) FROM KalaId"_qs).toInt(),
              ImportBatchRows + 10);
    // Equal to the number of goods: no goods item was left without its warehouse row.
    EXPECT_EQ(Query::scalar(year(), u"SELECT COUNT(*) FROM Inventory"_qs).toInt(),
              ImportBatchRows + 10);
    // A cancelled run must not leave a transaction open on the connection, which the caller goes
    // on using.
    EXPECT_EQ(year().transactionDepth(), 0);
}

TEST_P(SheetImportTest, GoodsFromCsvInEachEncoding)
{
    // Letters Windows-1256 holds (its yeh and kaf are the Arabic ones).
    const QString name = u"شير كم چرب"_qs;
    // Plain ASCII, so these bytes are the same in UTF-8 and Windows-1256 and can be appended
    // unchanged to either. The empty third field is the user code, and the last one names the
    // section.
    const QByteArray tail = ",6260001112223,,1000,1200,1300,01001\r\n";
    const QString line = name + QString::fromLatin1(tail);
    // The UTF-16 bytes are taken straight from QString's memory, two per code unit and without the
    // terminator, so they agree with the FF FE mark on a little-endian machine.
    const struct
    {
        const char* file;
        QByteArray bytes;
    } files[] = {
        {"utf8.csv", line.toUtf8()},
        {"utf16.csv", QByteArray("\xFF\xFE", 2) +
                          QByteArray(reinterpret_cast<const char*>(line.utf16()), line.size() * 2)},
        {"arabic.csv", QByteArray::fromHex("d4edd120dfe3208dd1c8") + tail},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        // Each file brings the same name and barcode, so the goods of the previous one must go
        // first or the row would be refused as a duplicate. The warehouse rows are removed before
        // the goods they belong to.
        year().execute(u"DELETE FROM Inventory"_qs);
        year().execute(u"DELETE FROM KalaId"_qs);
        const QString path = dir.filePath(QString::fromLatin1(f.file));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        // Closing flushes QFile's buffer; ImportFile opens the file by its path and would
        // otherwise find it incomplete.
        out.close();
        const ImportResult r = ImportFile(ImportKind::Goods, year(), path);
        ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
        EXPECT_EQ(r.created, 1);
        // The comparison is made on the QString in the test, so the Arabic yeh and kaf must come
        // back as the same code points and not as their Persian forms.
        EXPECT_EQ(scalar(u"SELECT K_Name1 FROM KalaId WHERE Barcode = :K"_qs, u"6260001112223"_qs),
                  name);
    }
}

// Each bad file must end as Stopped with a read error and create nothing. Two unusual but valid
// files follow, to show that the limits don't refuse too much.
TEST_P(SheetImportTest, HostileFilesAreRefusedThroughTheImportAndCreateNothing)
{
    const QString d = dir.path();
    // Builds the smallest workbook the import will follow: workbook.xml names rId1, the
    // relationships lead from rId1 to sheet1.xml, and that part holds the bytes of the case.
    // libxlsxwriter isn't used because it would not write such sheets. An extra part is added only
    // when it has a name.
    const auto zipped = [&](const char* file, const QByteArray& sheet,
                            const QByteArray& extraName = {},
                            const QByteArray& extra = {}) -> QString {
        const QString p = d + u'/' + QString::fromLatin1(file);
        test::ZipWriter zip(p);
        zip.put("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" "
                                   "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        zip.put("xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" "
                                              "Target=\"worksheets/sheet1.xml\"/></Relationships>");
        zip.put("xl/worksheets/sheet1.xml", sheet);
        if (!extraName.isEmpty())
            zip.put(extraName.constData(), extra);
        zip.close();
        return p;
    };
    // The return type is spelled out because with Qt's string builder switched on the sum would be
    // an expression object referring to temporaries that are gone after the return.
    const auto sheetOf = [](const QByteArray& rows) -> QByteArray {
        return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    };
    // Each case holds a function instead of a finished path, so its file is built only when its
    // turn comes and the 40 MB and 10 MB buffers never exist together.
    const struct
    {
        const char* name;
        std::function<QString()> make;
    } cases[] = {
        {"zip bomb",
         [&] { return zipped("bomb.xlsx", sheetOf(QByteArray(40 * 1024 * 1024, ' '))); }},
        {"1,048,577 rows",
         [&] {
             // One more than 1,048,576 (2 to the power 20), the last row of an .xlsx sheet. The
             // file holds a single row element, so it is the number in r that must be checked, not
             // how many rows there are.
             return zipped("rows.xlsx", sheetOf("<row r=\"1048577\"><c t=\"inlineStr\"><is><t>x"
                                                "</t></is></c></row>"));
         }},
        {"a 10 MB cell",
         [&] {
             return zipped("cell.xlsx",
                           sheetOf("<row><c t=\"inlineStr\"><is><t>" +
                                   QByteArray(10 * 1024 * 1024, 'x') + "</t></is></c></row>"));
         }},
        {"broken archive",
         [&]() -> QString {
             // Starts from a workbook that would import, so the cut is the only thing wrong with
             // it. A zip archive keeps its directory at the end, and the first half of the file
             // lacks it.
             const QString p = writeXlsx(d, {{"سالم", "", "", 1, 1, 1}}, "whole.xlsx");
             QFile f(p);
             f.open(QIODevice::ReadOnly);
             const QByteArray all = f.readAll();
             f.close();
             // Closed by its destructor on return, so the half file is complete on disk before
             // ImportFile gets the path.
             QFile cut(d + u"/cut.xlsx"_qs);
             cut.open(QIODevice::WriteOnly);
             cut.write(all.left(all.size() / 2));
             return d + u"/cut.xlsx"_qs;
         }},
        {"invalid UTF-8 in the sheet",
         [&] {
             // C3 opens a two-byte sequence, but 28 is no continuation byte, and FF occurs nowhere
             // in valid UTF-8.
             return zipped("utf.xlsx", sheetOf("<row><c t=\"inlineStr\"><is><t>\xC3\x28\xFF</t>"
                                               "</is></c></row>"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult r = ImportFile(ImportKind::Goods, year(), c.make());
        EXPECT_EQ(r.end, ImportResult::End::Stopped);
        // Only the beginning of the message is compared, as the detail after it differs from case
        // to case.
        EXPECT_TRUE(r.message.startsWith(L::ReadError)) << r.message.toStdString();
        EXPECT_EQ(r.created, 0);
    }
    // A sheet of exactly 1,048,576 rows reads, and its one used row is all there is.
    const ImportResult last = ImportFile(
        ImportKind::Goods, year(),
        zipped("last.xlsx", sheetOf("<row r=\"1048576\"><c t=\"inlineStr\"><is><t>آخر</t></is>"
                                    "</c></row>")));
    // The row number just inside the limit. The gap of over a million rows before it yields
    // neither goods nor refusals that stop the run.
    EXPECT_EQ(last.end, ImportResult::End::Done) << last.message.toStdString();
    EXPECT_EQ(last.created, 1);
    // A workbook with macros is read as data: its project is never opened, its cells import.
    const ImportResult macros = ImportFile(
        ImportKind::Goods, year(),
        zipped("macros.xlsm", sheetOf("<row><c t=\"inlineStr\"><is><t>ماکرو</t></is></c></row>"),
               "xl/vbaProject.bin", QByteArray("\xD0\xCF\x11\xE0 Sub Auto_Open() Shell")));
    EXPECT_EQ(macros.end, ImportResult::End::Done) << macros.message.toStdString();
    EXPECT_EQ(macros.created, 1);
    // The two goods are those of last.xlsx and macros.xlsm, so the five bad files left nothing
    // behind.
    EXPECT_EQ(Query::scalar(year(), u"SELECT COUNT(*) FROM KalaId"_qs).toInt(), 2);
}

// The sheet's columns are name, telephone, mobile, fax, address, national number, a further code,
// postal code and kind. Most rows end early, and the columns they lack count as empty.
TEST_P(SheetImportTest, PersonsKindAndPhoneRules)
{
    // Kind 5 is stored as 2 but 256 as 0, so a simple cap at 2 would fail row 7; the low byte of
    // 256 is 0. Rows 1, 7 and 9 are created and the other eight refused, each for one reason.
    const Rows rows = {
        {QString(60, u'ن'), "021-8888", "09121234567", "", "تهران", "0012345678", "411", "1234",
         5},                                                     // 1: kind 5 is 2
        {QString(61, u'ن')},                                     // 2: 61 characters
        {"تلفن فاصله", "021 8888"},                              // 3: a blank
        {"موبایل بلند", "", QString(16, u'9')},                  // 4: mobile of 16
        {"فکس حرف", "", "", "x12"},                              // 5: fax not a number
        {"کد پستی", "", "", "", "", "", "", QString(21, u'1')},  // 6: postal of 21
        {"نوع ۲۵۶", "", 9121112222.0, "", "", "", "", "", 256},  // 7: 256 is 0
        {"نوع خالی", "1.2.3"},                                   // 8: two points
        {"همکار", "", "", "", "", "", "", "", 2},                // 9: kind 2
        {"نوع ۱", "", "", "", "", QString(21, u'1'), "", "", 1}, // 10: national of 21
        {"", "021"},                                             // 11: no name
    };
    const ImportResult r =
        ImportFile(ImportKind::Persons, year(), writeXlsx(dir.path(), rows), nullptr);
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    EXPECT_EQ(r.created, 3);
    // Row 11 has no column message of its own: an empty name is reported as a person not made,
    // with the 0 in brackets after it.
    const struct
    {
        int row;
        QString message;
    } refusals[] = {{2, L::PersonNameTooLong}, {3, L::TelBad},
                    {4, L::MobileTooLong},     {5, L::FaxBad},
                    {6, L::PostalTooLong},     {8, L::TelBad},
                    {10, L::NationalTooLong},  {11, L::PersonNotMade + u" (0)"_qs}};
    ASSERT_EQ(r.refused.size(), std::size(refusals));
    for (const auto& x : refusals)
        EXPECT_EQ(rowMessages(r, x.row), x.message) << "row " << x.row;
    // The column name is put into the SQL text, since a column can't be a bound parameter, so pass
    // only names written in the test. The person's name is bound.
    const auto person = [&](const QString& column, const QString& name) {
        return Query::scalar(year(), u"SELECT %1 FROM Guys WHERE G_Name = :N"_qs.arg(column),
                             {{u"N"_qs, name}})
            .toString()
            .trimmed();
    };
    EXPECT_EQ(person(u"G_Kind"_qs, QString(60, u'ن')), u"2"_qs);
    EXPECT_EQ(person(u"Tel"_qs, QString(60, u'ن')), u"021-8888"_qs);
    EXPECT_EQ(person(u"Mobile"_qs, QString(60, u'ن')), u"09121234567"_qs);
    EXPECT_EQ(person(u"G_Kind"_qs, u"نوع ۲۵۶"_qs), u"0"_qs);
    // Row 7 gave the mobile as a number cell, so it is stored as its ten digits; a leading zero
    // can't survive in a number.
    EXPECT_EQ(person(u"Mobile"_qs, u"نوع ۲۵۶"_qs), u"9121112222"_qs);
    EXPECT_EQ(person(u"G_Kind"_qs, u"همکار"_qs), u"2"_qs);
    // A kind that is no integer stops the run; the persons before it stay.
    const ImportResult stopped = ImportFile(
        ImportKind::Persons, year(),
        writeXlsx(dir.path(), {{"پیش از خطا"}, {"نوع متن", "", "", "", "", "", "", "", "یک"}},
                  "kind.xlsx"));
    // Text in the kind column ends the run, where a bad telephone only refuses its row.
    EXPECT_EQ(stopped.end, ImportResult::End::Stopped);
    EXPECT_EQ(stopped.created, 1);
    // The kind column was left out for this person, and an empty integer cell reads as 0.
    EXPECT_EQ(person(u"G_Kind"_qs, u"پیش از خطا"_qs), u"0"_qs);
}

// This import starts at the bottom of the sheet, so for a code given twice the upper row has the
// last word: row 6 writes 999 to all three prices, and row 1 then replaces them with 2000, 0 and
// 2600.
TEST_P(SheetImportTest, SalePricesFromTheLastRowUp)
{
    auto& y = year();
    // The prices start at 5, so a written 0 can be told from a price left alone. The second item
    // is inactive, which the import treats as a bad goods code.
    y.execute(u"INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active, K_PrFo, K_PrRe, P_Fo2) "
              "VALUES ('01-001-00000001', 'فعال', 111, 1, 5, 5, 5), "
              "('01-001-00000002', 'راکد', 111, 0, 5, 5, 5), "
              "('01-001-00000003', 'دوم', 111, 1, 5, 5, 5)"_qs);
    const Rows rows = {
        {"01-001-00000001", 2000, "", 2600}, // 1: an empty retail price is 0
        {"01-001-00000002", 1, 1, 1},        // 2: inactive
        {"01-001-00000003", "1,250", 1, 1},  // 3: a thousands comma
        {"01-001-00000002", "x", 1, 1},      // 4: inactive and a bad amount: two
        {"01-001-00000003", -10, 1, 1},      // 5: a negative wholesale price
        {"01-001-00000001", 999, 999, 999},  // 6: read first, overwritten by row 1
    };
    const ImportResult r = ImportFile(ImportKind::Prices, y, writeXlsx(dir.path(), rows), nullptr);
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    // Counts rows written, not goods changed: rows 6 and 1 both concern the first item.
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(rowMessages(r, 2), L::GoodsCodeBad);
    EXPECT_EQ(rowMessages(r, 3), L::AmountBad);
    // A bad code does not end the checks of a row; the amount is still examined and both messages
    // are kept, the code's first.
    EXPECT_EQ(rowMessages(r, 4), L::GoodsCodeBad + u'|' + L::AmountBad);
    EXPECT_FALSE(rowMessages(r, 5).isEmpty());
    EXPECT_EQ(r.refused.front().row, 5); // the last row first
    EXPECT_EQ(
        scalar(u"SELECT K_PrFo FROM KalaId WHERE K_Code = :K"_qs, u"01-001-00000001"_qs).toDouble(),
        2000.0);
    EXPECT_EQ(
        scalar(u"SELECT K_PrRe FROM KalaId WHERE K_Code = :K"_qs, u"01-001-00000001"_qs).toDouble(),
        0.0);
    EXPECT_EQ(
        scalar(u"SELECT P_Fo2 FROM KalaId WHERE K_Code = :K"_qs, u"01-001-00000001"_qs).toDouble(),
        2600.0);
    // Rows 3 and 5 for this item were both refused, so its price is still the 5 it started with.
    EXPECT_EQ(
        scalar(u"SELECT K_PrFo FROM KalaId WHERE K_Code = :K"_qs, u"01-001-00000003"_qs).toDouble(),
        5.0);
}

// Rows are again taken from the last up, but here the first one taken wins: row 5 lists the code
// with 700, and row 2 is then refused instead of replacing it. A refused row does not claim its
// code, so row 1 can list the code that row 3 failed with.
TEST_P(SheetImportTest, RetailDiscountsWithOneCodeTwice)
{
    auto& y = year();
    y.execute(u"INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active) VALUES "
              "('01-001-00000001', 'الف', 111, 1), ('01-001-00000002', 'ب', 111, 1), "
              "('01-001-00000003', 'راکد', 111, 0)"_qs);
    // Without the list the window prepares, nothing is read.
    EXPECT_EQ(ImportFile(ImportKind::Discounts, y, writeXlsx(dir.path(), {{"x"}}, "x.xlsx")).end,
              ImportResult::End::Refused);
    // Must come before the import, which writes its lines into TmpKalaRetail_Discount and is
    // refused while that table does not exist.
    CreateDiscountTable(y);
    const Rows rows = {
        {"01-001-00000002", "ب", 1, 10},               // 1: kind 1, a percentage
        {"01-001-00000001", "الف", 0, 500},            // 2: listed already by row 5
        {"01-001-00000002", "ب", 2, 10},               // 3: kind 2
        {"01-001-00000003", QString(121, u'ن'), 0, 1}, // 4: inactive and a long name
        {"01-001-00000001", "الف", 0, 700},            // 5: comes first
    };
    const ImportResult r = ImportFile(ImportKind::Discounts, y, writeXlsx(dir.path(), rows));
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(rowMessages(r, 2), L::GoodsCodeBad);
    EXPECT_EQ(rowMessages(r, 3), L::DiscountKindBad);
    EXPECT_EQ(rowMessages(r, 4), L::GoodsCodeBad + u'|' + L::NameTooLong);
    // 700 and not 500 shows both the order from the bottom and that the later duplicate changed
    // nothing.
    EXPECT_EQ(Query::scalar(y, u"SELECT K_Price FROM TmpKalaRetail_Discount WHERE K_code = "
                               "'01-001-00000001'"_qs)
                  .toDouble(),
              700.0);
    EXPECT_EQ(Query::scalar(y, u"SELECT Kind FROM TmpKalaRetail_Discount WHERE K_code = "
                               "'01-001-00000002'"_qs)
                  .toInt(),
              1);
}

namespace {

// Postable accounts for the article imports: 1110 a bank (in Bank_Acc), 2101 with a credit
// limit of 1000 of which 900 are used, 4101 a plain account, 4100 a heading that takes no
// articles, 5101 an account whose details are open (Can_Child).
void addArticleAccounts(tavrik::db::Connection& y)
{
    // A limit of 0 means no limit: 4101 has one and still takes a debit of 500. Only 2101 has a
    // real one, which leaves room for 100 more on the credit side.
    y.execute(u"INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, Can_Child, "
              "Bedeh, Bestan, L_Bedeh, L_Bestan) VALUES "
              "('1110', 'بانک ملت', 3, 0, 0, 0, 0, 0, 0), "
              "('2101', 'وام', 3, 0, 0, 0, 900, 0, 1000), "
              "('4101', 'هزینه اداری', 3, 0, 0, 0, 0, 0, 0), "
              "('4100', 'هزینه ها', 2, 1, 0, 0, 0, 0, 0), "
              "('5101', 'درآمد', 3, 0, 1, 0, 0, 0, 0)"_qs);
    // This row is what makes 1110 a bank for the statement import; the entry in Accounting_Code
    // alone does not say so.
    y.execute(u"INSERT INTO Bank_Acc (Acc_Code, B_Code, Acc_Name) VALUES ('1110', '01', "
              "'بانک ملت')"_qs);
}

// Creates a voucher for the day and returns its A_Num, the number that articles carry in
// Sanad.Num. The procedure's own return value is the M_Num, which serves only to look the other
// up.
int newVoucher(tavrik::db::Connection& y, const QDate& day)
{
    tavrik::db::StoredProc sp(y, u"New_Heads;1"_qs);
    sp.param(u"Sg_NuSanad"_qs) = 0;
    sp.param(u"Sg_Date_Sanad"_qs) = QDateTime(day, QTime(0, 0));
    sp.execProc();
    return Query::scalar(y, u"SELECT A_Num FROM HeadS WHERE M_Num = :M"_qs,
                         {{u"M"_qs, sp.returnValue()}})
        .toInt();
}

} // namespace

// The rows are taken from the top, and the credit limit proves it: 900 + 60 = 960, then + 40 =
// 1000, which is allowed, and 1 more is refused. From the bottom, 901 and 941 would pass and row 2
// would be the one refused, at 1001.
TEST_P(SheetImportTest, VoucherArticlesRowByRowWithEveryRefusalCounted)
{
    auto& y = year();
    addArticleAccounts(y);
    const int voucher = newVoucher(y, QDate(2024, 7, 31));
    // The columns are debit account, credit account, amount, description and note. Exactly one of
    // the two accounts must be filled. W() stands for a missing cell.
    const Rows rows = {
        {"4101", W(), 500, "کرایه", "تیر"},   // 1: a debit with a note
        {W(), "2101", 60, "قسط"},             // 2: credit, 960 of 1000 now
        {W(), "2101", 40, "قسط"},             // 3: reaches the limit exactly
        {W(), "2101", 1, "قسط"},              // 4: passes it with the run's own rows
        {"4101", "2101", 10, "هر دو"},        // 5: both codes
        {W(), W(), 10, "هیچ"},                // 6: neither
        {"4100", W(), 10, "سرفصل"},           // 7: takes no articles
        {"4101", W(), 0, "صفر"},              // 8: zero
        {"4101", W(), -5, "منفی"},            // 9: negative
        {"4101", W(), 5, W()},                // 10: no description
        {"4101", W(), W(), "بی مبلغ"},        // 11: no amount
        {"4101", W(), 7, QString(241, u'ش')}, // 12: the database refuses the long text
    };
    const ImportResult r =
        ImportFile(ImportKind::VoucherArticles, y, writeXlsx(dir.path(), rows), nullptr, {voucher});
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    EXPECT_EQ(r.created, 3);
    // Rows 4 to 12 each count once, whether a check of the import or, as for row 12, the database
    // refused them.
    EXPECT_EQ(r.errorCount(), 9);
    EXPECT_EQ(rowMessages(r, 4), L::ArticleLimitPassed);
    EXPECT_EQ(rowMessages(r, 5), L::ArticleOneCode);
    EXPECT_EQ(rowMessages(r, 7), L::ArticleAccountBad);
    EXPECT_EQ(rowMessages(r, 10), L::ArticleNoteEmpty);
    EXPECT_TRUE(rowMessages(r, 12).startsWith(L::ArticleInsertError));
    EXPECT_EQ(
        Query::scalar(y, u"SELECT COUNT(*) FROM Sanad WHERE Num = :A"_qs, {{u"A"_qs, voucher}})
            .toInt(),
        3);
    EXPECT_EQ(Query::scalar(y, u"SELECT Comment FROM Sanad WHERE Num = :A AND BEDEH = 500"_qs,
                            {{u"A"_qs, voucher}})
                  .toString(),
              u"تیر"_qs);
    // One activity record for each article made and none for the refused rows.
    EXPECT_EQ(Query::scalar(y, u"SELECT COUNT(*) FROM UserActivity WHERE Ref_Nu = :R"_qs,
                            {{u"R"_qs, QString::number(voucher)}})
                  .toInt(),
              3);

    // An amount that is no number stops the run; the rows before it stay.
    const ImportResult stopped = ImportFile(
        ImportKind::VoucherArticles, y,
        writeXlsx(dir.path(), {{"4101", W(), 1, "یک"}, {"4101", W(), "۱۲x", "دو"}}, "stop.xlsx"),
        nullptr, {voucher});
    // Zero, negative and empty amounts only refuse their row, but a text that is no number ends
    // the run.
    EXPECT_EQ(stopped.end, ImportResult::End::Stopped);
    EXPECT_EQ(stopped.created, 1);
}

// Each statement line becomes two articles with the same amount, one on the bank and one on the
// counter account. A negative amount leaves the bank, so it credits the bank and debits the other
// account; a positive one does the reverse.
TEST_P(SheetImportTest, BankStatementLinesAsBalancedPairsInTheVoucherOfTheirDay)
{
    auto& y = year();
    addArticleAccounts(y);
    const QDate tir10 = SolarTextToDateTime(u"1403/04/10");
    const int open = newVoucher(y, tir10);
    // Row 2 brings 2101 to 1900 against its limit of 1000 and has no description, yet it is
    // accepted: these two rules of the voucher import do not hold here. Row 6 has a bad amount and
    // a bad date but reports the amount only.
    const Rows rows = {
        {"1110", "4101", "1403/04/10", "-250", "کارمزد"}, // 1: out of the bank, open voucher
        {"1110", "2101", "1403/04/11", 1000, W()},        // 2: in, a new voucher of its day
        {"1199", "4101", "1403/04/10", 5, "x"},           // 3: not a bank
        {"1110", "9999", "1403/04/10", 5, "x"},           // 4: no such counter account
        {"1110", "5101", "1403/04/10", 5, "x"},           // 5: details open
        {"1110", "4101", "1403/13/40", 0, "x"},           // 6: only the amount is named
        {"1110", "4101", "1403/13/40", 5, "x"},           // 7: the date
        {"1110", "4100", "1403/04/10", 5, "x"},           // 8: second article refused
    };
    const ImportResult r = ImportFile(ImportKind::BankStatement, y, writeXlsx(dir.path(), rows));
    ASSERT_EQ(r.end, ImportResult::End::Done) << r.message.toStdString();
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(rowMessages(r, 3), L::BankCodeBad);
    EXPECT_EQ(rowMessages(r, 4), L::CounterCodeBad);
    EXPECT_EQ(rowMessages(r, 5), L::CounterTakesDetail);
    EXPECT_EQ(rowMessages(r, 6), L::AmountBad);
    EXPECT_EQ(rowMessages(r, 7), L::BankDateBad);
    // 4100 exists and passes the checks on the counter account, so the refusal comes when the
    // article is inserted. The bank's article of that line must then be undone as well.
    EXPECT_TRUE(rowMessages(r, 8).startsWith(L::ArticleInsertError));

    // Returns the debit and credit of the account's article in a voucher. Without an article it
    // gives -1 and -1, which matches no expected pair, so a missing article can't pass for a zero
    // one.
    const auto side = [&](int a, const char* acc) {
        Query q(y, u"SELECT BEDEH, BESTAN FROM Sanad WHERE Num = :A AND Acc_Code = :C"_qs);
        q.bind(u"A"_qs, a).bind(u"C"_qs, QString::fromLatin1(acc));
        return q.first() ? std::pair{q.at(0).toDouble(), q.at(1).toDouble()}
                         : std::pair{-1.0, -1.0};
    };
    EXPECT_EQ(side(open, "1110"), std::pair(0.0, 250.0));
    EXPECT_EQ(side(open, "4101"), std::pair(250.0, 0.0));
    // Finds the voucher the run made for row 2 by its date, from midnight up to but not including
    // the next midnight. If there is none the result is 0, and the ASSERT below stops the test.
    const int made = Query::scalar(y,
                                   u"SELECT A_Num FROM HeadS WHERE User_Date >= :D AND "
                                   "User_Date < :E"_qs,
                                   {{u"D"_qs, QDateTime(tir10.addDays(1), QTime(0, 0))},
                                    {u"E"_qs, QDateTime(tir10.addDays(2), QTime(0, 0))}})
                         .toInt();
    ASSERT_GT(made, 0);
    EXPECT_EQ(side(made, "1110"), std::pair(1000.0, 0.0));
    EXPECT_EQ(side(made, "2101"), std::pair(0.0, 1000.0));
    // Every voucher the run touched balances: the refused line left no lone article.
    EXPECT_EQ(Query::scalar(y, u"SELECT COUNT(*) FROM (SELECT Num FROM Sanad GROUP BY Num "
                               "HAVING SUM(BEDEH) <> SUM(BESTAN)) x"_qs)
                  .toInt(),
              0);
    // Two accepted lines with two articles each; a leftover from row 8 would make it five.
    EXPECT_EQ(Query::scalar(y, u"SELECT COUNT(*) FROM Sanad"_qs).toInt(), 4);
}

// Supplies the parameters of the TEST_P cases above, which gtest does not run without an
// instantiation. The SheetCells test needs none.
TAVRIK_INSTANTIATE_DB_TEST(SheetImportTest);
