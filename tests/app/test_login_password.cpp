// Cashier passwords are kept only as Argon2id hashes; the login's check counts wrong
// passwords per cashier in the database.
#include "database/procedures/login_password.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/app/test_login_fixture.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::database;
using tavrik::test::DbTest;

TEST(Password, OnlyTheRightPasswordMatchesItsHash)
{
    const QString hash = pwdencrypt(QStringLiteral("رمز-۱۲۳"), PasswordStrength::Interactive);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(hash.contains(QStringLiteral("رمز")));
    EXPECT_NE(hash, pwdencrypt(QStringLiteral("رمز-۱۲۳"), PasswordStrength::Interactive))
        << "salted";
    struct Case
    {
        QString password;
        QVariant hash;
        bool match;
    };
    const Case cases[] = {
        {QStringLiteral("رمز-۱۲۳"), hash, true},
        {QStringLiteral("رمز-۱۲۴"), hash, false},
        {QStringLiteral("رمز-۱۲۳ "), hash, false},
        {QString(), hash, false},
        {QStringLiteral("x"), QVariant(), false},
        {QStringLiteral("x"), QVariant(QString()), false},
        {QStringLiteral("x"), QVariant(QStringLiteral("x")), false}, // a password kept in the clear
        {QStringLiteral("x"), QVariant(QStringLiteral("$argon2id$broken")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pwdcompare(c.password, c.hash), c.match) << c.password.toStdString();
}

TEST(Password, UserNamesAreComparedAsTyped)
{
    const QString key = CashierUserNameKey(QStringLiteral("علی"));
    EXPECT_EQ(key, CashierUserNameKey(QStringLiteral("علی")));
    EXPECT_NE(key, CashierUserNameKey(QStringLiteral("علی ")));
    EXPECT_NE(key, CashierUserNameKey(QStringLiteral("على"))); // Arabic yeh
    EXPECT_FALSE(key.contains(QStringLiteral("علی")));
    EXPECT_LE(CashierUserNameKey(QString(50, u'ی')).size(), 200) << "fits Chr_UserName";
}

namespace {
class CashierPass : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        test::seed(year(), w);
    }
    int check(const QString& password, int* errBefore)
    {
        db::StoredProc sp(year(), QStringLiteral("Chk_CashierPass;1"));
        sp.param(QStringLiteral("Chr_Code")) = w.cashierCode;
        sp.param(QStringLiteral("Password")) = password;
        sp.param(QStringLiteral("ErrPass")).setOutput();
        sp.execProc();
        *errBefore = sp.param(QStringLiteral("ErrPass")).asInteger();
        return sp.returnValue();
    }
    test::LoginWorld w;
};
} // namespace

TEST_P(CashierPass, WrongPasswordsAreCountedUntilOneMatches)
{
    int before = -1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check(QStringLiteral("wrong"), &before), 0);
        EXPECT_EQ(before, i);
    }
    // another connection (a restarted program) sees the same count
    auto other = inst().newYearConnection();
    EXPECT_EQ(db::Query::scalar(*other, QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              3);
    EXPECT_EQ(check(w.password, &before), 1);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              0);
    EXPECT_EQ(check(QStringLiteral("wrong"), &before), 0);
    EXPECT_EQ(before, 0);

    EXPECT_TRUE(ResetCashierLogin(year(), w.cashierCode));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              0);
    EXPECT_FALSE(ResetCashierLogin(year(), QStringLiteral("nobody")));

    db::Query(year(), QStringLiteral("UPDATE Cashier SET Chr_Pass = NULL")).exec();
    EXPECT_EQ(check(w.password, &before), 0) << "a cashier without a hash never matches";
}

TAVRIK_INSTANTIATE_DB_TEST(CashierPass);
