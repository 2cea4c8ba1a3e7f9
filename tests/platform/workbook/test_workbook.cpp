/*
 * Gives the workbook reader files of known content and compares the cells, or the reason in the
 * WorkbookError, with what was put in. Ordinary .xlsx files are written by libxlsxwriter, unusual
 * or broken ones are put together part by part with ZipWriter, .xls files come ready-made from the
 * source tree, and CSV is given mostly as bytes. The helpers write a file and return its path,
 * which the test hands to ReadSheet. A cell holds its kind and its value as text, so the expected
 * numbers are strings too.
 */
#include "platform/workbook/Workbook.h"
#include "tests/support/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <functional>

namespace {

using namespace tavrik::workbook;
using tavrik::test::ZipWriter;

// Written into the .xlsx files here and also expected from sample.xls, so a change of this text
// needs a new sample as well.
const QString kPersian = QStringLiteral("شیر پاستوریزه");

Cell text(const QString& s)
{
    return {CellType::Text, s};
}
// The digits are compared as text: 12500.75 must come back as exactly "12500.75", with no added
// zeros or exponent.
Cell number(const QString& s)
{
    return {CellType::Number, s};
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
// calling test goes on. The file is closed on return, so its bytes are on disk before a reader
// opens it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two sheets written by libxlsxwriter, the second one active. Inline strings in place of shared
// ones when `constantMemory` is set.
QString writeXlsx(const QString& dir, bool constantMemory)
{
    const QString path = dir + (constantMemory ? u"/inline.xlsx"_qs : u"/shared.xlsx"_qs);
    lxw_workbook_options options{};
    // In this mode libxlsxwriter writes each row out as soon as the next one begins and keeps no
    // table of shared strings. Cells must therefore be written in row order, as they are below.
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* lines = workbook_add_worksheet(book, "Lines");
    lxw_worksheet* other = workbook_add_worksheet(book, "Other");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const QByteArray persian = kPersian.toUtf8();
    worksheet_write_string(lines, 0, 0, persian.constData(), nullptr);
    worksheet_write_number(lines, 0, 1, 12500.75, nullptr);
    worksheet_write_boolean(lines, 0, 2, 1, nullptr);
    lxw_datetime day = {2024, 3, 20, 0, 0, 0};
    worksheet_write_datetime(lines, 0, 3, &day, date);
    // The value stored with the formula is read; the formula is never computed (it would give
    // 25001.5).
    worksheet_write_formula_num(lines, 0, 4, "=B1*2", nullptr, 7);
    // Row 1 is skipped, and so is the first cell of row 2, to see that the reader keeps such gaps
    // instead of moving cells up or left.
    worksheet_write_string(lines, 2, 1, "K-2", nullptr);
    worksheet_write_string(other, 0, 0, "second", nullptr);
    worksheet_activate(other);
    // Closing is what writes the file, and it frees the book, so nothing may use book or its
    // sheets afterwards.
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

TEST(WorkbookRead, XlsxCellsOfEveryKindWithSharedAndInlineStrings)
{
    QTemporaryDir dir;
    for (bool constantMemory : {false, true}) {
        SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
        const QString path = writeXlsx(dir.path(), constantMemory);
        EXPECT_EQ(DetectFormat(path), Format::Xlsx);
        ReadOptions first;
        // Sheets are counted from 0. The first must be asked for by number here, because the
        // second is the active one.
        first.sheet = 0;
        const Sheet s = ReadSheet(path, first);
        EXPECT_EQ(s.name, u"Lines"_qs);
        // The size runs to the last cell used: row index 2 makes three rows, and the formula at
        // column index 4 makes five columns.
        EXPECT_EQ(s.rowCount(), 3);
        EXPECT_EQ(s.columnCount(), 5);
        EXPECT_EQ(s.at(0, 0), text(kPersian));
        EXPECT_EQ(s.at(0, 1), number(u"12500.75"_qs));
        EXPECT_EQ(s.at(0, 2), (Cell{CellType::Boolean, u"1"_qs}));
        EXPECT_EQ(s.at(0, 3), number(u"45371"_qs)); // 2024-03-20 as the serial stored
        EXPECT_EQ(s.at(0, 4), number(u"7"_qs));
        EXPECT_EQ(s.at(1, 0), Cell{});
        EXPECT_EQ(s.at(2, 0), Cell{});
        EXPECT_EQ(s.at(2, 1), text(u"K-2"_qs));
        // A position outside the sheet reads as an empty cell, just like a gap inside it, so
        // callers need no bounds check.
        EXPECT_EQ(s.at(9, 9), Cell{});
        // Without a sheet asked for: the active one.
        const Sheet active = ReadSheet(path);
        EXPECT_EQ(active.name, u"Other"_qs);
        EXPECT_EQ(active.at(0, 0), text(u"second"_qs));
        // Only the first columns kept.
        first.firstColumns = 2;
        // The options still name sheet 0, whose five columns are cut to two.
        EXPECT_EQ(ReadSheet(path, first).columnCount(), 2);
    }
}

// sample.xls is written by make-sample-xls.py beside this file.
QString samplePath()
{
    // The test run must set the variable to the source folder; without it the path begins at the
    // root and the existence check in the test stops it.
    return qEnvironmentVariable("TAVRIK_SOURCE_DIR") + u"/tests/platform/workbook/sample.xls"_qs;
}

TEST(WorkbookRead, XlsCellsOfEveryKind)
{
    const QString path = samplePath();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(DetectFormat(path), Format::Xls);
    const Sheet s = ReadSheet(path);
    EXPECT_EQ(s.format, Format::Xls);
    EXPECT_EQ(s.name, u"Lines"_qs);
    // A row ends at its last filled cell, so the blank row is an empty list and the last one needs
    // two empty cells before its 7. The flags come out as the numbers 1 and 0, while the .xlsx
    // reader gives a Boolean. A time of day is the fraction of the serial: 45371.5 is noon.
    const QList<QList<Cell>> expected = {
        {text(u"Code"_qs), text(u"Name"_qs), text(u"Qty"_qs), text(u"Price"_qs), text(u"Date"_qs),
         text(u"Flag"_qs)},
        {text(u"K-1"_qs), text(kPersian), number(u"3"_qs), number(u"12500.75"_qs),
         number(u"45371"_qs), number(u"1"_qs)},
        {text(u"K-2"_qs), Cell{}, number(u"0"_qs), number(u"-4.5"_qs), number(u"45371.5"_qs),
         number(u"0"_qs)},
        {},
        {Cell{}, Cell{}, number(u"7"_qs)},
    };
    // Whole rows are compared, so an extra empty cell at the end of a row would fail as well.
    EXPECT_EQ(s.rows, expected);
    ReadOptions second;
    second.sheet = 1;
    const Sheet other = ReadSheet(path, second);
    EXPECT_EQ(other.name, u"Other"_qs);
    EXPECT_EQ(other.rows, (QList<QList<Cell>>{{text(u"second sheet"_qs)}}));
}

TEST(WorkbookRead, CsvTextInEveryEncodingItMayCome)
{
    // Arabic yeh (U+064A) where Persian text has its own: code page 1256 has no other.
    const QString name = QStringLiteral("شير پاستوريزه");
    const QString line = u"کد,"_qs + name + u"\r\nK-1,"_qs;
    // The same line as above, byte by byte in code page 1256; a change of either has to be made in
    // both.
    const QByteArray cp1256("\x98\xcf,\xd4\xed\xd1 \x81\xc7\xd3\xca\xe6\xd1\xed\xd2\xe5\r\nK-1,");
    const QByteArray utf8 = line.toUtf8();
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    // Each UTF-16 unit is split into its two bytes, low first for one order and high first for the
    // other: K, 0x004B, becomes 4B 00 and 00 4B. Appending byte by byte keeps the zeros, which a C
    // string literal would end at.
    for (QChar ch : line) {
        utf16le += char(ch.unicode() & 0xFF);
        utf16le += char(ch.unicode() >> 8);
        utf16be += char(ch.unicode() >> 8);
        utf16be += char(ch.unicode() & 0xFF);
    }
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 little-endian", utf16le},
        {"UTF-16 big-endian", utf16be},
        {"Windows-1256", cp1256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The marks at the start tell the encoding and must not turn up in the text, or the first
        // cell would differ from its neighbours in the table.
        EXPECT_EQ(DecodeText(c.bytes), line);
        const Sheet s = ReadCsv(c.bytes);
        // The line ends with a comma, yet the second row has one cell: an empty field at the end
        // of a row is dropped.
        EXPECT_EQ(s.rows, (QList<QList<Cell>>{{text(u"کد"_qs), text(name)}, {text(u"K-1"_qs)}}));
    }
}

TEST(WorkbookRead, CsvFieldsQuotesAndSeparators)
{
    // In the second case the first line holds both semicolons and a comma; the semicolon is taken,
    // so "b,c" stays one field. In the third the blank line in the middle is kept as an empty row,
    // while those at the end vanish.
    const struct
    {
        const char* csv;
        QList<QList<Cell>> rows;
    } cases[] = {
        // Quoted separators, doubled quotes, a line break inside quotes, empty fields.
        {"a,\"b,c\",\"say \"\"hi\"\"\"\n,\"two\nlines\",\n",
         {{text(u"a"_qs), text(u"b,c"_qs), text(u"say \"hi\""_qs)},
          {Cell{}, text(u"two\nlines"_qs)}}},
        // The first line's separator: semicolons, tabs; a last line without its end.
        {"a;b,c;d\r\n1;2",
         {{text(u"a"_qs), text(u"b,c"_qs), text(u"d"_qs)}, {text(u"1"_qs), text(u"2"_qs)}}},
        {"a\tb\n\n1\t2\n\n\n",
         {{text(u"a"_qs), text(u"b"_qs)}, {}, {text(u"1"_qs), text(u"2"_qs)}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        EXPECT_EQ(ReadCsv(QByteArray(c.csv)).rows, c.rows);
    }
    QTemporaryDir dir;
    const QString path = dir.path() + u"/list.csv"_qs;
    writeFile(path, "x,y\n");
    // The same parsing reached through a file: text that is no workbook of either kind but has a
    // .csv name.
    EXPECT_EQ(ReadSheet(path).rows, (QList<QList<Cell>>{{text(u"x"_qs), text(u"y"_qs)}}));
}

// The parts of a hand-made .xlsx with one sheet, `sheet` its sheetData's content.
void putWorkbook(ZipWriter& zip, const QByteArray& rels = {})
{
    EXPECT_TRUE(zip.put("xl/workbook.xml",
                        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                        "r:id=\"rId1\"/></sheets></workbook>"));
    // The link from the sheet's rId1 to its part. An empty argument means the ordinary link, so a
    // case that needs another must pass the whole XML.
    EXPECT_TRUE(zip.put("xl/_rels/workbook.xml.rels",
                        rels.isEmpty() ? QByteArray("<Relationships><Relationship Id=\"rId1\" "
                                                    "Target=\"worksheets/sheet1.xml\"/>"
                                                    "</Relationships>")
                                       : rels));
}

QString handMade(const QString& dir, const QByteArray& sheet, const QByteArray& rels = {},
                 const QByteArray& strings = {})
{
    const QString path = dir + u"/hand.xlsx"_qs;
    // The path is the same on each call, so a file from an earlier case must go first. For the
    // same reason a second call in one folder replaces what the first returned.
    QFile::remove(path);
    ZipWriter zip(path);
    putWorkbook(zip, rels);
    EXPECT_TRUE(zip.put("xl/worksheets/sheet1.xml", sheet));
    // The part is left out unless asked for, which the reader must accept: the other hand-made
    // sheets carry their texts inline.
    if (!strings.isEmpty()) {
        EXPECT_TRUE(zip.put("xl/sharedStrings.xml", strings));
    }
    EXPECT_TRUE(zip.close());
    return path;
}

QByteArray sheetOf(const QByteArray& rows)
{
    return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

TEST(WorkbookRead, HandMadeXlsxReferencesAndRichText)
{
    QTemporaryDir dir;
    // Cells without references follow the one before; rows without numbers too; rich-text
    // runs join and phonetic hints are left out; an error value is read as its text.
    const QString path = handMade(
        dir.path(), sheetOf("<row><c><v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><r><t>ab</t></r>"
                            "<r><t>cd</t></r><rPh><t>x</t></rPh></is></c></row>"
                            "<row><c t=\"e\"><v>#DIV/0!</v></c><c><f>SUM(A1)</f></c></row>"
                            "<row r=\"5\"><c r=\"AB5\" t=\"str\"><f>A1</f><v>s</v></c></row>"));
    // In the first row the cell without a reference is A1 and the next says C1, so index 2. The
    // third row says 5, which makes five rows in all. AB is 1 * 26 + 2 = 28, so index 27. The
    // formula without a stored value stays an empty cell.
    const Sheet s = ReadSheet(path);
    EXPECT_EQ(s.rowCount(), 5);
    EXPECT_EQ(s.at(0, 0), number(u"1"_qs));
    EXPECT_EQ(s.at(0, 2), text(u"abcd"_qs));
    EXPECT_EQ(s.at(1, 0), text(u"#DIV/0!"_qs));
    EXPECT_EQ(s.at(1, 1), Cell{});
    EXPECT_EQ(s.at(4, 27), text(u"s"_qs));
}

TEST(WorkbookRead, HostileOrDamagedFilesAreRefusedWithAReason)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QByteArray sample;
    {
        QFile f(samplePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sample = f.readAll();
    }
    // Builds options with one bound lowered and the others at their defaults, so that the error
    // can come from that bound alone.
    const auto limited = [](const std::function<void(Limits&)>& set) {
        ReadOptions o;
        set(o.limits);
        return o;
    };
    // A hundred levels, well formed and closed again, so the depth is the one thing to object to.
    const QByteArray deep = QByteArray("<a>").repeated(100) + QByteArray("</a>").repeated(100);
    const struct
    {
        const char* name;
        // A function, not a path, so each file is made when its turn comes. Several cases write
        // the same hand.xlsx and would otherwise overwrite one another while the table is built.
        std::function<QString()> make;
        ReadOptions options;
        // A piece of the expected message, enough to tell this refusal from the others. The "0 MB"
        // in two of them is a bound of 1024 bytes told in whole megabytes.
        const char* reason;
    } cases[] = {
        {"not a workbook",
         [&]() -> QString {
             writeFile(d + u"/junk.xlsx"_qs, "not a zip at all");
             return d + u"/junk.xlsx"_qs;
         },
         {},
         "not a workbook"},
        {"a zip that is no workbook",
         [&]() -> QString {
             ZipWriter zip(d + u"/other.xlsx"_qs);
             zip.put("readme.txt", "hello");
             zip.close();
             return d + u"/other.xlsx"_qs;
         },
         {},
         "no part xl/workbook.xml"},
        {"a cut .xlsx",
         [&]() -> QString {
             QFile f(writeXlsx(d, false));
             f.open(QIODevice::ReadOnly);
             const QByteArray all = f.readAll();
             f.close();
             // A zip keeps its directory at the end, so the first half still starts like a zip but
             // cannot be opened as one.
             writeFile(d + u"/cut.xlsx"_qs, all.left(all.size() / 2));
             return d + u"/cut.xlsx"_qs;
         },
         {},
         "workbook"},
        {"a zip bomb",
         [&]() -> QString {
             const QString p = d + u"/bomb.xlsx"_qs;
             ZipWriter zip(p);
             putWorkbook(zip);
             // 40 MB of spaces pack into a small fraction of that, far past the ratio of 200,
             // though the XML itself is valid.
             zip.put("xl/worksheets/sheet1.xml", sheetOf(QByteArray(40 * 1024 * 1024, ' ')));
             zip.close();
             return p;
         },
         {},
         "unpacks to more than 200 times its size"},
        {"a part that says it is smaller than it is",
         [&]() -> QString {
             const QString p = d + u"/liar.xlsx"_qs;
             ZipWriter zip(p);
             putWorkbook(zip);
             // The part says 100 bytes and holds more than 64 KB, with a real row at its end.
             // Stopping at 100 without an error would lose that row, so the mismatch itself must
             // be reported.
             zip.putDeclaring("xl/worksheets/sheet1.xml",
                              sheetOf(QByteArray(64 * 1024, ' ') + "<row><c><v>1</v></c></row>"),
                              100);
             zip.close();
             return p;
         },
         {},
         "is damaged"},
        {"a part over the bound",
         [&]() -> QString { return handMade(d, sheetOf(QByteArray(4096, ' '))); },
         limited([](Limits& l) { l.partBytes = 1024; }), "unpacks to more than 0 MB"},
        {"nesting too deep",
         [&]() -> QString { return handMade(d, sheetOf(deep)); },
         {},
         "nests deeper than 64"},
        {"a document type with entities",
         [&]() -> QString {
             // The declaration alone is refused, so the entity is not expanded, however harmless
             // this one is.
             return handMade(d,
                             "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]>" +
                                 sheetOf("<row><c t=\"inlineStr\"><is><t>&a;</t></is></c></row>"));
         },
         {},
         "declares a document type"},
        {"a sheet outside the file",
         [&]() -> QString {
             return handMade(d, sheetOf({}),
                             "<Relationships><Relationship Id=\"rId1\" TargetMode=\"External\" "
                             "Target=\"file:///etc/passwd\"/></Relationships>");
         },
         {},
         "is not a part of the file"},
        {"a sheet up the folders",
         [&]() -> QString {
             // Targets count from the folder xl: the first ".." reaches the top of the zip and the
             // second would leave it.
             return handMade(d, sheetOf({}),
                             "<Relationships><Relationship Id=\"rId1\" "
                             "Target=\"../../secret.xml\"/></Relationships>");
         },
         {},
         "is not a part of the file"},
        {"too many rows",
         [&]() -> QString { return handMade(d, sheetOf("<row r=\"11\"><c><v>1</v></c></row>")); },
         limited([](Limits& l) { l.rows = 10; }), "more than 10 rows"},
        {"a row number past the sheet",
         [&]() -> QString {
             // The number does not fit in 32 bits. It must run into the sheet's own limit and not
             // wrap round to a small row.
             return handMade(d, sheetOf("<row r=\"99999999999\"><c><v>1</v></c></row>"));
         },
         {},
         "more than 1048576 rows"},
        {"too many columns",
         [&]() -> QString { return handMade(d, sheetOf("<row><c r=\"K1\"><v>1</v></c></row>")); },
         limited([](Limits& l) { l.columns = 10; }), "more than 10 columns"},
        {"too many cells",
         [&]() -> QString {
             // Only two cells are written, but J is the tenth column, so the rows take 10 + 10 =
             // 20 places against the bound of 15. The gaps count because they take room in the
             // result as well.
             return handMade(d, sheetOf("<row r=\"1\"><c r=\"J1\"><v>1</v></c></row>"
                                        "<row r=\"2\"><c r=\"J2\"><v>1</v></c></row>"));
         },
         limited([](Limits& l) { l.cells = 15; }), "more than 15 cells"},
        {"too many shared texts",
         [&]() -> QString {
             // The table of shared texts is held to the same bound as the cells, even when the
             // sheet uses none of them.
             return handMade(d, sheetOf({}), {}, "<sst><si><t>a</t></si><si><t>b</t></si></sst>");
         },
         limited([](Limits& l) { l.cells = 1; }), "more than 1 shared texts"},
        {"a cell too long",
         [&]() -> QString {
             return handMade(d, sheetOf("<row><c t=\"inlineStr\"><is><t>" + QByteArray(101, 'x') +
                                        "</t></is></c></row>"));
         },
         limited([](Limits& l) { l.cellChars = 100; }), "more than 100 characters"},
        {"broken XML",
         [&]() -> QString { return handMade(d, "<worksheet><sheetData><row></sheetData>"); },
         {},
         "is damaged"},
        {"a file over the bound", [&]() -> QString { return writeXlsx(d, false); },
         limited([](Limits& l) { l.fileBytes = 1024; }), "larger than 0 MB"},
        {"a cut .xls",
         [&]() -> QString {
             // Half of the sample keeps the start that marks it as .xls, so it gets as far as the
             // .xls reader and is refused there.
             writeFile(d + u"/cut.xls"_qs, sample.left(sample.size() / 2));
             return d + u"/cut.xls"_qs;
         },
         {},
         "not an .xls workbook"},
        // damaged.xls: sample.xls with a few bytes changed at random, which makes libfreexl
        // itself crash.
        {"an .xls that crashes its reader",
         [&]() -> QString {
             // The crash must come back as an ordinary WorkbookError; if it reached this process,
             // the whole test program would end here.
             return qEnvironmentVariable("TAVRIK_SOURCE_DIR") +
                    u"/tests/platform/workbook/damaged.xls"_qs;
         },
         {},
         "damaged and cannot be read"},
        {"an .xls with too many rows", [&]() -> QString { return samplePath(); },
         limited([](Limits& l) { l.rows = 3; }), "more than 3 rows"},
        {"an unclosed quote in CSV",
         [&]() -> QString {
             // The line break after b belongs to the open field, so the file ends inside the
             // quotes.
             writeFile(d + u"/open.csv"_qs, "a,\"b\n");
             return d + u"/open.csv"_qs;
         },
         {},
         "not closed"},
        {"a CSV field too long",
         [&]() -> QString {
             writeFile(d + u"/long.csv"_qs, QByteArray(101, 'x'));
             return d + u"/long.csv"_qs;
         },
         limited([](Limits& l) { l.cellChars = 100; }), "more than 100 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        try {
            ReadSheet(path, c.options);
            // Reached when ReadSheet returns normally. ADD_FAILURE records the fault without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.reason))) << e.message().toStdString();
        }
    }
}

} // namespace
