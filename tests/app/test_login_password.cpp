// Cashier passwords are kept only as Argon2id hashes; the login's check counts wrong
// passwords per cashier in the database.
#include "database/procedures/login_password.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/app/test_login_fixture.h"
#include "tests/support/TestDatabase.h"

#include <sodium.h>
#include <thread>

using namespace tavrik;
using namespace tavrik::database;
using tavrik::test::DbTest;

TEST(Password, OnlyTheRightPasswordMatchesItsHash)
{
    const QString hash = pwdencrypt(QStringLiteral("رمز-۱۲۳"), PasswordStrength::Interactive);
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(hash.contains(QStringLiteral("رمز")));
    // Two hashes of one password differ, so they can't be compared as strings; a check has to go
    // through pwdcompare.
    EXPECT_NE(hash, pwdencrypt(QStringLiteral("رمز-۱۲۳"), PasswordStrength::Interactive))
        << "salted";
    struct Case
    {
        QString password;
        QVariant hash;
        bool match;
    };
    // The near misses differ by one digit or by a trailing blank, so the password must not be
    // trimmed. A null, empty, clear-text or malformed hash has to give a plain false, not an
    // exception.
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

TEST(Password, HashesOfOtherLimitsKeepMatching)
{
    // A new hash names the standard limits: 64 MiB, 3 passes.
    EXPECT_TRUE(
        pwdencrypt(QStringLiteral("pw")).startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=3,")));
    // Hashes stored with other limits (earlier installations) are checked with their own.
    ASSERT_GE(sodium_init(), 0);
    // These are UTF-8 bytes, hashed directly with libsodium; the match below therefore also
    // requires pwdcompare to turn its QString into UTF-8.
    const QByteArray password("رمز قدیمی");
    // One pass with 8 MiB and four passes with 16 MiB, one weaker and one stronger in passes than
    // today's three. The hash string names its own limits, which is what lets it be verified
    // later.
    for (const auto& [ops, mem] :
         {std::pair<unsigned long long, std::size_t>{1, 8u << 20}, {4, 16u << 20}}) {
        char out[crypto_pwhash_STRBYTES];
        ASSERT_EQ(crypto_pwhash_str(out, password.constData(), password.size(), ops, mem), 0);
        EXPECT_TRUE(pwdcompare(QString::fromUtf8(password), QString::fromLatin1(out))) << out;
        EXPECT_FALSE(pwdcompare(QStringLiteral("رمز"), QString::fromLatin1(out))) << out;
    }
}

TEST(Password, UserNamesAreComparedAsTyped)
{
    // Unlike a salted hash, the key is the same each time for the same name, so it can serve to
    // look a cashier up.
    const QString key = CashierUserNameKey(QStringLiteral("علی"));
    EXPECT_EQ(key, CashierUserNameKey(QStringLiteral("علی")));
    EXPECT_NE(key, CashierUserNameKey(QStringLiteral("علی ")));
    EXPECT_NE(key, CashierUserNameKey(QStringLiteral("على"))); // Arabic yeh
    EXPECT_FALSE(key.contains(QStringLiteral("علی")));
    // Fifty Persian letters take 100 bytes in UTF-8, and the key made from them must still fit.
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
    // Returns 1 for a match and 0 for a wrong password, with the procedure's count in errBefore.
    // An unknown cashier leaves that output null, so its test calls the procedure directly.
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
    // Starts at -1, which is no possible count, so an output that was never filled can't pass for
    // 0.
    int before = -1;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(check(QStringLiteral("wrong"), &before), 0);
        EXPECT_EQ(before, i);
    }
    // another connection (a restarted program) sees the same count
    auto other = inst().newYearConnection();
    // No WHERE is needed: seed() adds a single cashier.
    EXPECT_EQ(db::Query::scalar(*other, QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              3);
    EXPECT_EQ(check(w.password, &before), 1);
    // A match clears the count and reports 0, not the 3 that stood there before.
    EXPECT_EQ(before, 0);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              0);
    // Leaves one wrong try on record, so that the reset below has something to clear.
    EXPECT_EQ(check(QStringLiteral("wrong"), &before), 0);
    EXPECT_EQ(before, 0);

    EXPECT_TRUE(ResetCashierLogin(year(), w.cashierCode));
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              0);
    EXPECT_FALSE(ResetCashierLogin(year(), QStringLiteral("nobody")));

    db::Query(year(), QStringLiteral("UPDATE Cashier SET Chr_Pass = NULL")).exec();
    EXPECT_EQ(check(w.password, &before), 0) << "a cashier without a hash never matches";
}

TEST_P(CashierPass, ConcurrentWrongPasswordsAreEachCountedOnce)
{
    // Stations trying the same cashier at once: every attempt counts, and each sees the count
    // before its own attempt, so the counts seen are 0..n-1 in some order.
    constexpr int stations = 8;
    // Each thread writes only its own slot, so no lock is needed. A slot still at -1 sorts to the
    // front and fails the comparison with 0.
    std::vector<int> seen(stations, -1);
    std::vector<std::thread> pool;
    for (int i = 0; i < stations; ++i)
        pool.emplace_back([&, i] {
            // An exception leaving a thread's function would end the whole test program; here it
            // becomes a test failure.
            try {
                auto c = inst().newYearConnection();
                db::StoredProc sp(*c, QStringLiteral("Chk_CashierPass;1"));
                sp.param(QStringLiteral("Chr_Code")) = w.cashierCode;
                sp.param(QStringLiteral("Password")) = QStringLiteral("wrong %1").arg(i);
                sp.execProc();
                if (sp.returnValue() == 0)
                    seen[std::size_t(i)] = sp.param(QStringLiteral("ErrPass")).asInteger();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        });
    for (auto& t : pool)
        t.join();
    // The threads arrive in no fixed order. If two had read the same count, say 0, 1, 1, 3, the
    // sorted list would differ from its indexes at 2.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < stations; ++i)
        EXPECT_EQ(seen[std::size_t(i)], i);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT Chr_ErrPass FROM Cashier")).toInt(),
              stations);
}

TEST_P(CashierPass, ACheckOfAnUnknownCashierChangesNothing)
{
    int before = -1;
    db::StoredProc sp(year(), QStringLiteral("Chk_CashierPass;1"));
    sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("99");
    sp.param(QStringLiteral("Password")) = w.password;
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), -1);
    EXPECT_TRUE(sp.param(QStringLiteral("ErrPass")).isNull());
    // The known cashier's first wrong try still sees 0, so the attempt on code 99 was not charged
    // to anyone else.
    EXPECT_EQ(check(QStringLiteral("wrong"), &before), 0);
    EXPECT_EQ(before, 0);
}

// The TEST_P bodies above run only for the parameters instantiated here.
TAVRIK_INSTANTIATE_DB_TEST(CashierPass);
