// The real program on a real X display: in a sale window the cashier opens the quick creation
// of a person with Ctrl+F1, types a name and a mobile, picks a city for the address from the
// lookup list with F2, confirms with Ctrl+S, and the new person is the invoice's customer. The
// windows report what they did (tavrik.retail, tavrik.retail.persons); the database says what
// was written.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(CustomerOnX, AQuickPersonWithACityFromTheLookupListBecomesTheCustomer)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.retail.persons.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // One city in the lookup list of cities.
    SqliteValue(yearFile,
                QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (1, 0, "
                               "1, 'Tabriz')"));
    ASSERT_EQ(
        SqliteValue(yearFile, QStringLiteral("SELECT Note FROM Defined_Value WHERE Kind = 1")),
        QStringLiteral("Tabriz"));

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice \\d+ items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.key("ctrl+F1");
    ASSERT_TRUE(out.waitFor(QStringLiteral("open TFDraftGuys_NE"), 20000))
        << out.all().toStdString();
    const QString form = waitForWindow(QStringLiteral("ايجاد اشخاص"), env, 20000);
    ASSERT_FALSE(form.isEmpty()) << out.all().toStdString();
    keys.focus(form);
    QThread::msleep(300);
    // Name, national code, phone, mobile, address: Enter moves from one to the next.
    keys.type(QStringLiteral("5550001"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    keys.type(QStringLiteral("09121234567"));
    keys.key("Return");
    keys.key("F2");
    ASSERT_TRUE(out.waitFor(QStringLiteral("city list opened"), 20000)) << out.all().toStdString();
    const QString list = waitForWindow(QStringLiteral("شهر"), env, 20000);
    ASSERT_FALSE(list.isEmpty()) << out.all().toStdString();
    keys.focus(list);
    QThread::msleep(300);
    keys.key("ctrl+s");
    ASSERT_TRUE(out.waitFor(QStringLiteral("city list closed, address Tabriz"), 20000))
        << out.all().toStdString();
    keys.focus(form);
    QThread::msleep(300);
    keys.key("ctrl+s");
    // The creation's message box, the newest window once it is shown; Enter closes it.
    QString box;
    for (int i = 0; i < 75; ++i) {
        box = keys.newestWindow(program.processId());
        if (box.toULongLong() > std::max(form.toULongLong(), list.toULongLong()))
            break;
        box.clear();
        QThread::msleep(200);
    }
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    keys.focus(box);
    QThread::msleep(300);
    keys.key("Return");
    const auto created = out.waitForMatch(QStringLiteral("person created (\\d+)"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    const QString code = created.captured(1);
    ASSERT_TRUE(out.waitFor(QStringLiteral("customer %1 kind 0").arg(code), 20000))
        << out.all().toStdString();

    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT G_Name || '|' || Mobile || '|' || Addr FROM Guys "
                                         "WHERE Guy_Code = '%1'")
                              .arg(code)),
              QStringLiteral("5550001|09121234567|Tabriz"));
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Guys_Code FROM Telephone WHERE Mobile = "
                                                   "'09121234567'")),
              code);
    EXPECT_FALSE(
        SqliteValue(yearFile,
                    QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = '%1'").arg(code))
            .isEmpty());
}
