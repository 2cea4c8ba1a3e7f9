// The real program on a real X display at 1024x768: the goods tax identifiers window opened from
// the goods definitions' tile lists the demo goods; Enter on the first goods shows the
// authority's identifiers (the side database upd.db of the data folder), Enter in the search box
// goes to them and Enter assigns the first: the goods carries its identifier and name, and its
// rates follow the identifier's. Esc closes the window. The window reports its steps under
// tavrik.exchange.taxgoods.
#include "tests/app/DemoOnX.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(TaxGoodsOnX, AnIdentifierFromTheListIsAssignedByKeyboard)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info="
                                                    "true;tavrik.exchange.taxgoods.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString side = QDir(data).filePath(QStringLiteral("upd.db"));
    EXPECT_EQ(
        SqliteScript(side, {QStringLiteral("CREATE TABLE TaxKalaExcel (RowID INTEGER PRIMARY KEY "
                                           "AUTOINCREMENT, ID varchar(20), Taxable bit NOT NULL, "
                                           "Tax Money, Desc Nvarchar(250))"),
                            QStringLiteral("INSERT INTO TaxKalaExcel (ID, Taxable, Tax, Desc) "
                                           "VALUES ('2710000111111', 1, 10, 'شیر پاستوریزه'), "
                                           "('2710000222222', 0, 0, 'نان سنتی')"),
                            QStringLiteral("SELECT COUNT(*) FROM TaxKalaExcel")}),
        QStringLiteral("2"));
    const QString first =
        SqliteValue(yearFile, QStringLiteral("SELECT K_Code FROM KalaId ORDER BY rowid LIMIT 1"));
    ASSERT_FALSE(first.isEmpty());

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Taarif"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_ListTaxKala")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("goods listed (\\d+)"), 20000).hasMatch())
        << out.all().toStdString();
    const QString window = VisibleWindow(QStringLiteral("تعیین مشخصات مالیاتی  کالا"), env);
    ASSERT_FALSE(window.isEmpty()) << out.all().toStdString();
    keys.focus(window);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FListTaxKala/EdName"))) << out.all().toStdString();
    QThread::msleep(400);
    Screenshot(env, QStringLiteral("taxgoods-listed"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FListTaxKala/cxGrid1"))) << out.all().toStdString();
    keys.key("Return");
    const bool listed = out.waitFor(QStringLiteral("identifiers listed 2"), 20000);
    if (!listed)
        Screenshot(env, QStringLiteral("taxgoods-not-listed"));
    ASSERT_TRUE(listed) << out.all().toStdString();
    // The search box took the keyboard as the list was read.
    EXPECT_EQ(out.focus(), QStringLiteral("FListTaxKala/EdIdSearch"));
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("taxgoods-identifiers"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FListTaxKala/cxGridIds"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("assigned 2710000111111 to ") + first, 20000))
        << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("taxgoods-assigned-message"));
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", window)) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT K_TaxCode, K_TaxName, HasTax, TaxRate, DutyRate "
                                        "FROM KalaId WHERE K_Code = ?"),
                         {first}),
              QStringList({QStringLiteral("2710000111111:شیر پاستوریزه:1:10:0")}));
    QThread::msleep(400);
    Screenshot(env, QStringLiteral("taxgoods-after"));
    keys.key("Escape");
    QThread::msleep(800);
    EXPECT_TRUE(VisibleWindow(QStringLiteral("تعیین مشخصات مالیاتی  کالا"), env, 1000).isEmpty());
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
