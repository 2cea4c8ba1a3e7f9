// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the import rights: from the goods list's import button a workbook of three goods (one
// refused for its hyphenated barcode) is imported with the progress bar and the summary, then
// from the persons list a workbook of two persons; the new goods are in the warehouse with their
// barcodes, the persons with their phones. The screenshots of each step are kept when the test
// fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace tavrik::test::x;

namespace {

// Rows of text cells, a number where the text is "#" followed by the number.
QString writeBook(const QString& path, const QList<QStringList>& rows)
{
    // libxlsxwriter takes the file name as a C string, so the path is first turned into the bytes
    // the file system uses.
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    // A null name lets the library name the sheet itself. The book has this single sheet, so there
    // is no doubt about which one the import reads.
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // Row 0 of the list becomes the first row of the sheet. No heading row is written, so the
    // "rows 3" and "rows 2" expected later are exactly the rows passed in.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& v = rows[r][c];
            // "#12000" loses its first character and is written as the number 12000, while
            // "6269990000011" without the sign stays a text cell. An empty string writes no cell,
            // but its column is still counted, so the values after it keep their places.
            if (v.startsWith(u'#'))
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.mid(1).toDouble(),
                                       nullptr);
            else if (!v.isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), v.toUtf8().constData(),
                                       nullptr);
        }
    // The file is written and the book freed by this close, so a failure to write shows up here.
    // An empty result stands for failure, and the callers assert on it.
    return workbook_close(book) == LXW_NO_ERROR ? path : QString();
}

} // namespace

TEST(ImportOnX, GoodsAndPersonsFromWorkbooksWithProgressAndSummary)
{
    // The display has to exist first, because its name goes into the environment the demo program
    // is started with.
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    // The waits below match lines of the program's own log. Without these categories at info level
    // they would run into their time limits although the program worked.
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.list.info=true;"
                                              "tavrik.persons.list.info=true;"
                                              "tavrik.exchange.import.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // A section of five digits and the unit the import gives new goods.
    SqliteScript(yearFile,
                 {QStringLiteral("INSERT OR IGNORE INTO GI_Kala (GI_Code, GI_Name, GI_PCode, "
                                 "GI_Lvl) VALUES ('01001', 'چای', '01', 2)"),
                  QStringLiteral("INSERT OR IGNORE INTO Unit1 (U_Code1, Name, PointFlag) VALUES "
                                 "(111, 'عدد اکسل', 0)")});
    // The barcode is a text cell in the first row and a number cell in the third, so both ways a
    // workbook can hold it are covered. The second row has the hyphen that gets it refused. Only
    // the first row names a section, 01001, in its seventh column; the other two end after the
    // prices.
    const QString goodsBook =
        writeBook(demo.dir.filePath(QStringLiteral("goods.xlsx")),
                  {{QStringLiteral("چای سبز وارداتی"), QStringLiteral("6269990000011"),
                    QStringLiteral("G1"), QStringLiteral("#12000"), QStringLiteral("#15000"),
                    QStringLiteral("#16000"), QStringLiteral("01001")},
                   {QStringLiteral("چای خط دار"),
                    QStringLiteral("626-999"),
                    {},
                    QStringLiteral("#1"),
                    QStringLiteral("#1"),
                    QStringLiteral("#1")},
                   {QStringLiteral("دمنوش گل گاوزبان"),
                    QStringLiteral("#6269990000028"),
                    {},
                    QStringLiteral("#8000"),
                    QStringLiteral("#9500"),
                    QStringLiteral("#9900")}});
    // The first person fills nine columns with gaps between them, the last being the number 1 that
    // is later read back as G_Kind. The second row stops after the third column, so a short row
    // must be accepted too.
    const QString personsBook =
        writeBook(demo.dir.filePath(QStringLiteral("persons.xlsx")),
                  {{QStringLiteral("فروشگاه نمونه واردات"),
                    QStringLiteral("021-88776655"),
                    QStringLiteral("09120001122"),
                    {},
                    QStringLiteral("تهران"),
                    {},
                    {},
                    {},
                    QStringLiteral("#1")},
                   {QStringLiteral("مشتری تازه اکسل"), {}, QStringLiteral("09350002233")}});
    ASSERT_FALSE(goodsBook.isEmpty());
    ASSERT_FALSE(personsBook.isEmpty());
    // The rights are given to group 1 by the admin tool before the program starts: the two lists
    // and the import of each. The demo folder's environment is passed so that the tool runs under
    // the same settings as the program.
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_Kala"), QStringLiteral("--right"), QStringLiteral("F_Guys"),
             QStringLiteral("--right"), QStringLiteral("Kala_ImportFromExcel"),
             QStringLiteral("--right"), QStringLiteral("Guy_ImportFromExcel")},
            demo.env, 60000);
    // Success is judged by the tool's printed answer, which is shown in full when the word is
    // missing.
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(demo.env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    // Answers the match itself, so callers ask hasMatch(). The wait of 20 seconds can be
    // lengthened, as is done for opening the lists.
    const auto seen = [&](const QString& pattern, int timeoutMs = 20000) {
        return out.waitForMatch(pattern, timeoutMs);
    };
    const auto info = [&] { return AnswerBox(keys, "ورود اطلاعات از فايل اکسل", "Return"); };

    // The goods list; Tab to its import button, Space opens the window on the goods page.
    keys.key("ctrl+k");
    ASSERT_TRUE(seen(QStringLiteral("goods list opened rows (\\d+)"), 30000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/BtnImport"))) << out.all().toStdString();
    keys.key("space");
    // Typing waits until the file box has the focus; otherwise the first characters of the path
    // could go to another control.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FImportExcel/EdFile"))) << out.all().toStdString();
    keys.type(goodsBook);
    QThread::msleep(400);
    shots.take(QStringLiteral("goods-page"));
    keys.key("ctrl+s");
    // This log line marks the end of the import, so the database is read only after it. Three rows
    // give two new goods and one refusal.
    ASSERT_TRUE(seen(QStringLiteral("import ended 0 rows 3 created 2 refused 1")).hasMatch())
        << out.all().toStdString();
    QThread::msleep(600);
    shots.take(QStringLiteral("goods-summary"));
    ASSERT_TRUE(info()) << out.all().toStdString();
    // Either line will do as the sign that the user is back: the goods list opened again, or the
    // focus on a control of the main form.
    ASSERT_TRUE(seen(QStringLiteral("goods list opened rows|focus: MainForm/")).hasMatch());
    // The code is built from the section of the row: 01001 gives 01-001-, followed by an
    // eight-digit number that starts at 1 in this new section.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = "
                                                   "'6269990000011'")),
              QStringLiteral("01-001-00000001"));
    // The join counts stock rows, so 2 means one for both accepted goods. It also shows that the
    // barcode from the number cell was stored as plain digits, without a decimal part or exponent.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM Inventory i JOIN KalaId "
                                                   "k ON k.K_Code = i.K_Code WHERE k.Barcode IN "
                                                   "('6269990000011', '6269990000028')")),
              QStringLiteral("2"));
    // The refused row must leave nothing behind, not even goods without a barcode.
    EXPECT_EQ(
        SqliteValue(yearFile,
                    QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Name1 = 'چای خط دار'")),
        QStringLiteral("0"));
    QThread::msleep(500);
    keys.key("Escape");

    // The persons list; its import button opens the window on the persons page.
    QThread::msleep(800);
    keys.key("ctrl+u");
    ASSERT_TRUE(seen(QStringLiteral("persons list opened rows \\d+"), 30000).hasMatch())
        << out.all().toStdString();
    // The button has the same name as in the goods list, so the list that is open decides which
    // page the window shows.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/BtnImport"))) << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FImportExcel/EdFile"))) << out.all().toStdString();
    keys.type(personsBook);
    QThread::msleep(400);
    shots.take(QStringLiteral("persons-page"));
    keys.key("ctrl+s");
    // Both rows are created, so empty cells in the middle and a missing end of a row are no reason
    // for refusal.
    ASSERT_TRUE(seen(QStringLiteral("import ended 0 rows 2 created 2 refused 0")).hasMatch())
        << out.all().toStdString();
    QThread::msleep(600);
    shots.take(QStringLiteral("persons-summary"));
    ASSERT_TRUE(info()) << out.all().toStdString();
    // Joining the two columns checks the phone and the kind with one value. If either were NULL,
    // the whole text would be NULL and the comparison would fail.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Tel || ' ' || G_Kind FROM Guys WHERE "
                                                   "G_Name = 'فروشگاه نمونه واردات'")),
              QStringLiteral("021-88776655 1"));
    // The number was written as a text cell, and its leading zero must survive the import.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Mobile FROM Guys WHERE G_Name = "
                                                   "'مشتری تازه اکسل'")),
              QStringLiteral("09350002233"));
    QThread::msleep(500);
    shots.take(QStringLiteral("persons-list-after"));
    keys.key("Escape");
}
