// tavrik-admin sets up what the sale counter needs and no window sets: banks, keeping the
// anonymous buyer's mobile, the loyalty scheme and a customer's points, production formulas;
// each refuses bad input with its reason and writes nothing then.
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "tests/tools/AdminRun.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;

namespace {

using test::admin;
using test::AdminRun;

// Makes a demo company in a temporary folder for each test, runs tavrik-admin's counter commands
// on it and reads the results from the company-year database by SQL. SetUp must create the demo
// first, because the installer is then pointed at that folder and the year's database name is
// looked up in the master database. Commands and checks meet only in those files: `run` waits for
// its process, then `scalar` opens a connection of its own. One test follows the README's recipe
// and checks the stored values, the other compares a summary of the tables around a list of
// refused commands.
class AdminCounter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = dir.filePath(QStringLiteral("data"));
        const AdminRun r = run({QStringLiteral("demo")});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        db::ConnectionSettings s;
        s.dataFolder = data;
        installer = std::make_unique<database::Installer>(s);
        db::Connection m(installer->settingsFor(database::kMasterDb, database::Area::Master));
        m.open();
        // The query has neither filter nor order, so it suits a master database that lists a
        // single company-year, as a new demo is expected to.
        yearDb = db::Query::scalar(m, QStringLiteral("SELECT Year_DbNAme FROM Years")).toString();
    }
    // The list is taken by value, so adding --data leaves the caller's copy as it was.
    AdminRun run(QStringList args)
    {
        args << QStringLiteral("--data") << data;
        return admin(args);
    }
    QString scalar(const char* sql)
    {
        db::Connection y(installer->settingsFor(yearDb, database::Area::CompanyYear));
        y.open();
        return db::Query::scalar(y, QString::fromUtf8(sql)).toString();
    }
    // What the commands write, to show that a refusal wrote none of it.
    QString written()
    {
        // One text of seven figures, so a single comparison covers the tables the commands write.
        // COALESCE keeps the sum a number when there are no rows. A new command that writes
        // elsewhere needs its own query here.
        QStringList parts;
        for (const char* sql :
             {"SELECT COUNT(*) FROM Defined_Value", "SELECT COUNT(*) FROM Lu_NPointH",
              "SELECT COUNT(*) FROM OU", "SELECT COUNT(*) FROM KalaSector",
              "SELECT COALESCE(SUM(LoyaltyScore), 0) FROM Guys",
              "SELECT MAX(SaveAnynomusGuysFactor) FROM Options_Store",
              "SELECT COUNT(*) FROM KalaId WHERE K_ProviderKind = 'I'"})
            parts << scalar(sql);
        return parts.join(u'/');
    }
    // Members are destroyed in reverse order, so the installer goes before the folder under it is
    // removed.
    QTemporaryDir dir;
    QString data;
    QString yearDb;
    std::unique_ptr<database::Installer> installer;
};

// Splits at spaces and knows no quotes, so an argument cannot contain a space; the overlong bank
// name below is joined with hyphens for that reason.
QStringList words(const char* text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(AdminCounter, SetsUpBanksMobilesLoyaltyPointsAndAFormula)
{
    // The demo has its banks, in the list the cheque dialog reads.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Defined_Value WHERE Kind = 0 AND Typ = 0"),
              QStringLiteral("4"));
    // The README's sequence, as a shop owner reads it.
    const QList<QStringList> recipe =
        test::ReadmeAdminCommands(test::ReadmePath(), test::kCounterRecipe);
    // The fixed size stops the test when the README or the block is not found, where an empty list
    // would run no command and look like success. A command added to that block has to be counted
    // here too.
    ASSERT_EQ(recipe.size(), 5) << "no counter sequence in the README";
    for (const QStringList& cmd : recipe) {
        SCOPED_TRACE(cmd.join(u' ').toStdString());
        const AdminRun r = run(cmd);
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    }
    // Persian digits are read as well.
    ASSERT_EQ(run(words("set-points 2 ۵۰۰")).exit, 0);
    // The demo's four banks were counted above, so the new one gets the next number, 5.
    EXPECT_EQ(scalar("SELECT MAX(Num) FROM Defined_Value WHERE Kind = 0 AND Typ = 0 AND Note = "
                     "'سپه'"),
              QStringLiteral("5"));
    EXPECT_EQ(scalar("SELECT SaveAnynomusGuysFactor FROM Options_Store"), QStringLiteral("1"));
    EXPECT_EQ(scalar("SELECT RequirePoint || '/' || CAST(GainedCredit AS INTEGER) FROM Lu_NPointH "
                     "WHERE NP_Kind = 'DI' AND NP_IsActive = 1"),
              QStringLiteral("100/10000"));
    EXPECT_EQ(scalar("SELECT OU_AccCode FROM OU WHERE OU_Use_Type = 4 AND OU_IsActive = 1"),
              QStringLiteral("6103"));
    EXPECT_EQ(scalar("SELECT LoyaltyScore FROM Guys WHERE Guy_Code = '2'"), QStringLiteral("500"));
    // Three columns in one text: goods 0001, warehouse 001 and a rate of 2, stored under the
    // product 0002. The cast drops decimals, so that 2.0 and 2 read alike.
    EXPECT_EQ(scalar("SELECT SectorCode || '@' || SectorACode || ' ' || CAST(SectorRate AS "
                     "INTEGER) FROM KalaSector WHERE MasterCode = '0002' AND changekind = 'TO'"),
              QStringLiteral("0001@001 2"));
    EXPECT_EQ(scalar("SELECT K_ProviderKind FROM KalaId WHERE K_Code = '0002'"),
              QStringLiteral("I"));

    // A second scheme replaces the first; the deduction item stays one.
    ASSERT_EQ(run(words("set-loyalty --points 50 --credit 8000 --account 6103")).exit, 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Lu_NPointH WHERE NP_IsActive = 1"), QStringLiteral("1"));
    // This counts inactive rows too, unlike the scheme above it, so a deduction item that was
    // switched off and made again would fail.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OU WHERE OU_Use_Type = 4"), QStringLiteral("1"));
    ASSERT_EQ(run(words("keep-buyer-mobiles off")).exit, 0);
    EXPECT_EQ(scalar("SELECT SaveAnynomusGuysFactor FROM Options_Store"), QStringLiteral("0"));
}

TEST_F(AdminCounter, BadInputIsRefusedWithItsReasonAndWritesNothing)
{
    struct Case
    {
        const char* cmd;
        const char* reason;
    } cases[] = {
        {"add-bank", "needs the bank's name"},
        {"add-bank ملی", "listed already"},
        {"add-bank بانک-با-نامی-بیش-از-بیست-حرف", "at most 20"},
        {"keep-buyer-mobiles yes", "on or off"},
        {"set-loyalty --points 0 --credit 1000 --account 6103", "--points"},
        {"set-loyalty --points 10 --credit -5 --account 6103", "--credit"},
        {"set-loyalty --points 10 --credit 1000", "--account"},
        {"set-loyalty --points 10 --credit 1000 --account 9999", "is no account"},
        {"set-loyalty --points 10 --credit 1000 --account 6103 --from 2025-05-01 --to 2025-04-01",
         "before"},
        {"set-loyalty --points 10 --credit 1000 --account 6103 --from 1404/13/01", "not a date"},
        {"set-points 999 10", "no person"},
        {"set-points 2 1.5", "whole number"},
        {"set-points 2", "number of points"},
        {"add-formula 0002 0002 1", "itself"},
        {"add-formula 0002 XXXX 1", "no goods"},
        {"add-formula 0002 0001 0", "above 0"},
        {"add-formula 0002 0001 1 --warehouse 999", "no warehouse"},
        {"add-formula 0002 0001 1 --provider-kind Z", "--provider-kind"},
        {"add-bank سپه --year nosuch", "no company-year"},
    };
    // Taken once, before the first case: the cases run on the same company, and a write by any of
    // them shows in the comparison after the loop. The long bank name has 28 characters against
    // the limit of 20.
    const QString before = written();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        const AdminRun r = run(words(c.cmd));
        // Exactly 1, not merely non-zero, so that a different way of ending does not pass for a
        // refusal.
        EXPECT_EQ(r.exit, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
    }
    EXPECT_EQ(written(), before);
    // A formula makes one quantity of its product, whatever material it lists.
    ASSERT_EQ(run(words("add-formula 0002 0001 1 --yield 2")).exit, 0);
    const AdminRun twice = run(words("add-formula 0002 0001 1 --yield 2"));
    EXPECT_TRUE(twice.err.contains(QStringLiteral("already"))) << twice.err.toStdString();
    // The material is a new one, but the formula was stored with a yield of 2 and this command
    // gives none. The refusal names the option that would fit.
    const AdminRun other = run(words("add-formula 0002 0003 1"));
    EXPECT_TRUE(other.err.contains(QStringLiteral("--yield 2"))) << other.err.toStdString();
}
