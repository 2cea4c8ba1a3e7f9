// The real program at 1024 x 768 on an X display, by keyboard alone, for the demo cashier whose
// group is given the purchase-invoice and goods-kardex rights: a purchase invoice written on the
// demo year opens in the issued invoice editor from the kardex of its goods (the purchase
// column and the plus key); Insert makes the working copy; F2 picks the goods in the goods
// search and the line dialog takes three cartons at a ten percent discount by keyboard;
// Ctrl+Shift+B adds the basket of that letter; F3 deletes the basket's line; Esc, answered No,
// leaves without saving. The stored invoice, the stock and the Kardex are as before, the copy is
// gone. The editor and the dialog report their steps under tavrik.documents.invoice and
// tavrik.documents.invoiceline.
#include "documents/Invoice.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test::x;

namespace {

db::ConnectionSettings yearSettings(const QString& yearFile)
{
    db::ConnectionSettings s;
    s.engine = db::Engine::SQLite;
    s.dataFolder = QFileInfo(yearFile).absolutePath();
    s.database = QFileInfo(yearFile).completeBaseName();
    return s;
}

// Purchase invoice 1 of two lines from the party, written as the purchase entry writes one.
bool WriteDemoPurchase(const QString& yearFile, const QString& party, const QString& a,
                       const QString& b)
{
    db::Connection c(yearSettings(yearFile));
    c.open();
    db::Transaction t(c);
    documents::StoredBill bill;
    bill.number = 1;
    bill.date = QDateTime::currentDateTime();
    bill.party = party;
    bill.note = QStringLiteral("خرید نمونه");
    bill.lines << documents::StoredBillLine{QStringLiteral("001"),
                                            a,
                                            {},
                                            *Quantity::parse(QStringLiteral("10")),
                                            {},
                                            Currency::fromRials(300000),
                                            {},
                                            {},
                                            {}}
               << documents::StoredBillLine{QStringLiteral("001"),
                                            b,
                                            {},
                                            *Quantity::parse(QStringLiteral("5")),
                                            {},
                                            Currency::fromRials(200000),
                                            Currency::fromRials(50000),
                                            {},
                                            {}};
    const qint64 id = documents::WriteStoredBill(c, documents::Type_EBill::TEB_KH, bill);
    t.commit();
    return id > 0;
}

} // namespace

TEST(InvoiceEditorOnX, APurchaseOpenedFromTheKardexEditedByKeyboardAndLeftUnsaved)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.documents.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString& yearFile = demo.yearFile;
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    QStringList grant{QStringLiteral("grant-rights"), QStringLiteral("--data"),
                      demo.dir.filePath("data"), QStringLiteral("--group"), QStringLiteral("1")};
    for (const char* right : {"F_KH_Access", "FR_KardexKala", "User_CanSeeKalaMojodi_InKH"})
        grant << QStringLiteral("--right") << QString::fromLatin1(right);
    const QString granted = run(admin, grant, demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    // Cartons, percentage discounts, a new line for a goods already on the invoice, and the
    // purchase list price as the default price.
    const QString master = QDir(demo.dir.filePath("data")).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_WithR2 = 1, KindOfKalaTakhfif = "
                                      "'D', SysActionOnRepeatKala = 'A', Kh_DefKindKalaPrice = "
                                      "'LI'"));
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET KalaCodeShow = 'AC'"));
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET RPBarcode_AlertOnMojodi = 0"));
    const QStringList barcodes = PlainDemoBarcodes(yearFile, 2, 1);
    ASSERT_EQ(barcodes.size(), 2);
    const auto codeOf = [&](const QString& barcode) {
        return SqliteValue(yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"),
                           {barcode});
    };
    const QString code = codeOf(barcodes[0]), other = codeOf(barcodes[1]);
    SqliteRows(yearFile,
               QStringLiteral("UPDATE KalaId SET K_NuInBox = 12, U_Code2 = (SELECT MIN(U_Code2) "
                              "FROM Unit2), K_PrKH = 280000 WHERE K_Code = ?"),
               {code});
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Pos_Key_Redifinition (Pos_KeyCode, "
                                        "P_BasketName, Pos_KeyTitle, B_Takhfifable) VALUES ('1', "
                                        "'سبد نمونه', 'b', 1)"));
    const QString basket =
        SqliteValue(yearFile, QStringLiteral("SELECT MAX(Row_Id) FROM Pos_Key_Redifinition"), {});
    SqliteRows(yearFile,
               QStringLiteral("INSERT INTO Pos_Basket (Pr_Row_Id, K_Code, K_Qty, K_Price) VALUES "
                              "(?, ?, 2, 150000)"),
               {basket, other});
    const QString party = SqliteValue(
        yearFile, QStringLiteral("SELECT Acc_Code FROM Guys_Acc ORDER BY RowId LIMIT 1"), {});
    ASSERT_FALSE(party.isEmpty());
    ASSERT_TRUE(WriteDemoPurchase(yearFile, party, code, other));
    const auto stockOf = [&](const QString& k) {
        return SqliteValue(yearFile,
                           QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = '001' AND "
                                          "K_Code = ?"),
                           {k});
    };
    const QString stockBefore = stockOf(code);

    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    DemoProgram app(env, 120);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();
    Shots shots(demo.env);

    // The stock of the goods from the reports' tile, then its kardex (the plus key).
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Report"), 80))
        << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Rep_Kala"), 60))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxTextEdit1"))) << out.all().toStdString();
    keys.key("Tab");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxTextEdit2"))) << out.all().toStdString();
    keys.type(code);
    QThread::msleep(500);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("stock of %1 rows").arg(code), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("KP_Add");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("computed 001 %1 from").arg(code), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(800);
    const QString kardexWindow = newerWindow(keys, pid, app.mainWindow);
    if (!kardexWindow.isEmpty())
        keys.focus(kardexWindow);
    // The kardex opens on its dates; Tab to its grid, which stands on the last movement.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FRepKardexKala/cxGrid1"), 30))
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("invoice-kardex"));
    // The last movement is the purchase: one column over from the warehouse document's number
    // is the purchase number; the plus key opens its invoice.
    keys.key("Right");
    QThread::msleep(300);
    keys.key("KP_Add");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("loaded TEB_KH 1 lines 2"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_TRUE(out.waitFor(QStringLiteral("opened TFEditBill 1"), 5000))
        << out.all().toStdString();
    QThread::msleep(800);
    const QString editor =
        newerWindow(keys, pid, kardexWindow.isEmpty() ? app.mainWindow : kardexWindow);
    ASSERT_FALSE(editor.isEmpty()) << out.all().toStdString();
    keys.focus(editor);
    QThread::msleep(300);
    shots.take(QStringLiteral("invoice-loaded"));

    // Insert: the working copy and its message.
    keys.key("Insert");
    const auto copy = out.waitForMatch(QStringLiteral("copy (\\d+) of TEB_KH 1"), 20000);
    ASSERT_TRUE(copy.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", editor)) << out.all().toStdString();
    QThread::msleep(300);

    // F2: the goods search; the code box, the code, Enter to the list and Enter to pick.
    keys.key("F2");
    const QString search = waitForWindow(QStringLiteral("انتخاب كالا"), env, 15000);
    ASSERT_FALSE(search.isEmpty()) << out.all().toStdString();
    QThread::msleep(600);
    keys.focus(search);
    keys.key("Down");
    QThread::msleep(200);
    keys.type(code);
    QThread::msleep(600);
    keys.key("Return");
    QThread::msleep(400);
    keys.key("Return");
    const auto shown =
        out.waitForMatch(QStringLiteral("shown %1 kind 1 row 0 stock (\\S+)").arg(code), 20000);
    ASSERT_TRUE(shown.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(shown.captured(1).toDouble(), stockBefore.toDouble());
    QThread::msleep(600);
    const QString dialog = waitForWindow(QStringLiteral("مشخصات کالا"), env, 10000);
    ASSERT_FALSE(dialog.isEmpty()) << out.all().toStdString();
    keys.focus(dialog);
    // The dispatch notes of the line: Tab to their button, Space, a look, Esc; Tab back to the
    // quantity.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FSelectKala/Btn_HavaleErsal"), 40))
        << out.all().toStdString();
    keys.key("space");
    const QString notes = waitForWindow(QStringLiteral("ايجاد و اصلاح"), env, 10000);
    ASSERT_FALSE(notes.isEmpty()) << out.all().toStdString();
    QThread::msleep(600);
    shots.take(QStringLiteral("invoice-dispatch-notes"));
    keys.focus(notes);
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_TRUE(waitForWindow(QStringLiteral("ايجاد و اصلاح"), env, 500).isEmpty());
    keys.focus(dialog);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FSelectKala/CxQuantity"), 40))
        << out.all().toStdString();
    // Three, "/" for cartons, Enter to the price (the list price), Enter to the percentage,
    // ten, and the dialog shown before the last Enter.
    keys.type(QStringLiteral("3"));
    keys.type(QStringLiteral("/"));
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("ctrl+a");
    keys.type(QStringLiteral("10"));
    QThread::msleep(500);
    shots.take(QStringLiteral("invoice-line-dialog"));
    keys.key("Return");
    const auto added = out.waitForMatch(
        QStringLiteral("line added %1 qty (\\S+) price (\\S+) discount (\\S+) row (\\d+)")
            .arg(code),
        20000);
    ASSERT_TRUE(added.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(added.captured(1), QStringLiteral("36"));
    EXPECT_EQ(added.captured(2), QStringLiteral("280000"));
    EXPECT_EQ(added.captured(3), QStringLiteral("1008000"));
    EXPECT_TRUE(waitForWindow(QStringLiteral("مشخصات کالا"), env, 500).isEmpty());
    keys.focus(editor);
    QThread::msleep(500);
    shots.take(QStringLiteral("invoice-line-added"));

    // Ctrl+Shift+B: the basket "b".
    keys.key("ctrl+shift+b");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("basket b 0 count 1 rows 1 missing false"), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("invoice-basket"));

    // F3 on the basket's line (the current, last one), Yes.
    keys.key("F3");
    ASSERT_TRUE(AnswerBox(keys, "اخطار", "Return", editor)) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("line deleted row (\\d+)"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("invoice-line-deleted"));
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpDFactor WHERE Id = ?"),
                          {copy.captured(1)}),
              QStringLiteral("3"));

    // Esc: the work is unsaved; No leaves without saving.
    keys.key("Escape");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Escape")) << out.all().toStdString();
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("tavrik.documents.invoice.*closed"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor"), {}),
              QStringLiteral("0"));
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM D_KH WHERE NuKH = 1"), {}),
              QStringLiteral("2"));
    EXPECT_EQ(stockOf(code), stockBefore);
    // The books: stock is the sum of the Kardex for every goods and warehouse.
    const QStringList off = SqliteRows(
        yearFile, QStringLiteral("SELECT I.A_Code || ' ' || I.K_Code FROM Inventory I WHERE "
                                 "ABS(I.Mojodi - (SELECT COALESCE(SUM(K.Kr_In - K.Kr_Out), 0) "
                                 "FROM Kardex K WHERE K.A_Code = I.A_Code AND K.K_Code = "
                                 "I.K_Code)) > 0.0005"));
    EXPECT_TRUE(off.isEmpty()) << off.join(u',').toStdString();
}
