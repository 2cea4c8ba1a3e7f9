// The real program on a real X display: with the label scale's barcode switched on, the demo
// cashier scans a weight barcode and then a barcode with "#2.5" into one sale window, taking
// the default row of the price picker for the second; the window reports each change
// (tavrik.retail), which is how the test knows the lines.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ScanOnX, AWeightBarcodeAndACodeWithAQuantityGiveTheirLines)
{
    TAVRIK_START_X_DISPLAY(x);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QProcessEnvironment env = programEnvironment(
        dir.path(), x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true"));
    const QString yearFile = MakeDemo(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), data, env);
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";

    // A weighed goods and a plain one of the station's warehouse; the weighed one answers the
    // scale's goods number 99123, and the scale writes "21", the goods, kilograms (2), grams (3)
    // and a check digit.
    const QString inWarehouse = QStringLiteral(
        "FROM KalaId K JOIN Inventory I ON I.K_Code = K.K_Code JOIN Cash C ON C.Defult_A_Code = "
        "I.A_Code WHERE K.Active = 1 AND K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND K.Model_Flag "
        "= 0 AND K.K_PrRe > 0 AND I.Mojodi > 3 ");
    const QString weighed =
        SqliteScript(yearFile, {QStringLiteral("SELECT K.K_Code ") + inWarehouse +
                                QStringLiteral("AND K.Point_Flag = 1 ORDER BY "
                                               "K.K_Code LIMIT 1")});
    const QString barcode =
        SqliteScript(yearFile, {QStringLiteral("SELECT K.Barcode ") + inWarehouse +
                                QStringLiteral("AND K.Point_Flag = 0 AND K.Barcode IS "
                                               "NOT NULL ORDER BY K.K_Code LIMIT 1")});
    ASSERT_FALSE(weighed.isEmpty() || weighed.startsWith(u"error")) << weighed.toStdString();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch())
        << barcode.toStdString();
    const QString set = SqliteScript(
        yearFile,
        {QStringLiteral("UPDATE KalaId SET K_CodeFani = '99123' WHERE K_Code = '%1'").arg(weighed),
         QStringLiteral("UPDATE Options_BAB SET BAB_IsActive = 1, BAB_ScalePerfix = 21, "
                        "BAB_BarLen = 13, BAB_KCodeSP = 3, BAB_KCodeLen = 5, BAB_WeightLen = 5, "
                        "BAB_WeightSP = 8, BAB_IntSP = 8, BAB_IntLen = 2, BAB_DecSP = 10, "
                        "BAB_DecLen = 3, BAB_KPriceLen = 0, BAB_DiscountPriceLen = 0, "
                        "BAB_TaxPriceLen = 0"),
         QStringLiteral("SELECT COUNT(*) FROM Options_BAB WHERE BAB_IsActive = 1")});
    ASSERT_EQ(set, QStringLiteral("1"));

    RunningProgram running(env);
    QProcess& program = running.process;
    ASSERT_TRUE(program.waitForStarted(10000));
    ProgramOutput out(program);
    const XKeys keys{env};
    QString mainWindow;
    const QString failed = LogInAsDemo(keys, out, &mainWindow);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    keys.key("ctrl+f");
    const auto opened = out.waitForMatch(line, 30000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong id = opened.captured(1).toLongLong();
    QThread::msleep(300);

    // The demo's packed goods have prices of their own: the price picker opens and Enter takes
    // its first row, the default price, which leaves the price to the normal rules.
    struct Step
    {
        QString typed;
        bool picker;
        const char* items;
        const char* qty;
    } steps[] = {
        {QStringLiteral("2199123012505"), false, "1", "1.25"},
        {barcode + QStringLiteral("#2.5"), true, "2", "2.5"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed.toStdString());
        keys.type(s.typed);
        keys.key("Return");
        if (s.picker) {
            const QString picker = waitForWindow(QStringLiteral("انتخاب قیمت کالا"), env, 20000);
            ASSERT_FALSE(picker.isEmpty()) << out.all().toStdString();
            run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), picker},
                env);
            keys.key("Return");
        }
        const auto scanned = out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(scanned.captured(1).toLongLong(), id);
        EXPECT_EQ(scanned.captured(2), QString::fromLatin1(s.items));
        EXPECT_EQ(scanned.captured(3), QString::fromLatin1(s.qty));
    }
}
