// The person's saves on both engines: the opening balance in the opening voucher (and its
// refusals), each unique key's violation told by its own message, the change (credit, prefix,
// activity after success only), the deletion refused for a person with activity, the users'
// visibility lists after a creation, the phone book kept up to date, the goods maker, the
// detail accounts and the region and account functions; two stations creating persons and
// personnel at once.
#include "app/Access.h"
#include "persons/DetailAccounts.h"
#include "persons/GuyEditorRules.h"
#include "persons/GuyRecord.h"
#include "persons/PhoneBook.h"
#include "persons/Regions.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <thread>

using namespace tavrik;
using namespace tavrik::db;
using namespace tavrik::persons;
using tavrik::test::DbTest;
using tavrik::test::ScriptedAnswerer;

namespace {

// The tests below run per engine against a database holding a small chart of accounts, three users
// and the rights the saves ask for. The helpers read with plain SQL, so what a save stored is
// checked in the tables and not through the code that wrote it.
class PersonsSaves : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        exec("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')");
        // This row names the capital account, 5101, that balances the opening amounts. The
        // opening-balance test deletes it to see a creation refused.
        exec("INSERT INTO AutoHesab (AccCode_Sarmayeh) VALUES ('5101')");
        exec("INSERT INTO Options (rowID, FirstSanadNum) VALUES (1, 1)");
        exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1103', 'بدهکاران', 3, 0), ('3101', 'بستانکاران', 3, 0), ('5101', 'سرمایه', 3, "
             "0), ('12', 'پیش پرداخت', 2, 0), ('13', 'وام', 2, 0), ('14', 'سپرده', 2, 0)");
        // The third number is the full length of a code at that level and the fourth the length of
        // its parent's. So a child of 1103 (four digits, level 3) has eight, as in 11030001, and a
        // child of 12 has four, as in 1201.
        exec("INSERT INTO Accounting_Lvl (Acc_Lvl, Lvl_Name, Lvl_Len, Parent_len) VALUES (1, 'g', "
             "1, 0), (2, 'k', 2, 1), (3, 'm', 4, 2), (4, 't', 8, 4)");
        exec("INSERT INTO Users (User_Code, User_Name, Vi_Guys) VALUES ('1', 'a', 'ALL'), ('2', "
             "'b', '5,6'), ('3', 'c', NULL)");
        // UserAccess is a global, so it is emptied before the rights are given; otherwise a right
        // set by an earlier test could stay in force.
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
        app::UserAccess.F_Account = {app::TI_Create, app::TI_Delete};
    }
    void TearDown() override
    {
        app::UserAccess = app::TAccess();
        DbTest::TearDown();
    }
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    Field one(const QString& sql, const QString& a = {})
    {
        return Query::scalar(year(), sql, {{QStringLiteral("A"), Value(a)}});
    }
    int count(const char* sql, const QString& a = {})
    {
        return one(QString::fromUtf8(sql), a).toInt();
    }
    // Side 0 puts the opening amount on the debtor's side, 1 on the creditor's, and -1 means no
    // side. No code is set, so CreateGuy picks one and create() returns it. Tax kind 1 with trade
    // kind 8 is a pair the editor's checks pass without an economic code.
    GuyFields guy(const char* name, Currency opening = Currency(), int side = -1)
    {
        GuyFields f;
        f.name = QString::fromUtf8(name);
        f.kind = 0;
        f.opening = opening;
        f.openingSide = side;
        f.taxKind = 1;
        f.tradeKind = 8;
        return f;
    }
    SaveSettings settings(const char* user = "1")
    {
        SaveSettings s;
        s.userCode = QString::fromLatin1(user);
        return s;
    }
    // A failed save is noted with EXPECT and not ASSERT, because a fatal gtest assertion can't be
    // used in a function that returns a value.
    QString create(const GuyFields& f)
    {
        const SaveResult r = CreateGuy(year(), f, settings());
        EXPECT_TRUE(r.ok()) << r.rv;
        return r.code;
    }
};

TEST_P(PersonsSaves, AnOpeningBalanceGoesIntoTheOpeningVoucherAgainstTheCapital)
{
    // Takes the place of the message boxes during the saves: a test queues its answers before the
    // call that asks, and texts() holds what was shown.
    ScriptedAnswerer answers;
    const QString debtor = create(guy("بدهکار", Currency::fromRials(25000), 0));
    const QString creditor = create(guy("بستانکار", Currency::fromRials(4000), 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS WHERE M_Num = 1"), 1);
    // The person's account on its side, the capital on the other; the voucher balances.
    EXPECT_EQ(one(QStringLiteral("SELECT SUM(s.BEDEH) FROM Sanad s JOIN Guys_Acc a ON a.Acc_Code "
                                 "= s.Acc_Code WHERE a.G_Code = :A"),
                  debtor)
                  .toCurrency(),
              Currency::fromRials(25000));
    EXPECT_EQ(one(QStringLiteral("SELECT SUM(s.BESTAN) FROM Sanad s JOIN Guys_Acc a ON a.Acc_Code "
                                 "= s.Acc_Code WHERE a.G_Code = :A"),
                  creditor)
                  .toCurrency(),
              Currency::fromRials(4000));
    // The capital takes the opposite side of both persons: 25000 on Bestan against 4000 on Bedeh,
    // so 21000 remains.
    EXPECT_EQ(one(QStringLiteral("SELECT Bestan - Bedeh FROM Accounting_Code WHERE Acc_Code = "
                                 "'5101'"))
                  .toCurrency(),
              Currency::fromRials(21000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM HeadS WHERE T_BEDEH = T_BESTAN AND M_Num = 1"), 1);

    // A change moves the balance; a fixed voucher refuses both a creation and a change.
    GuyFields f = guy("بدهکار", Currency::fromRials(30000), 0);
    f.code = debtor;
    EXPECT_TRUE(ChangeGuy(year(), f, settings()).ok());
    // The new amount replaces the old one: 30000 for the debtor plus the capital's 4000 against
    // the creditor make 34000. Adding it on top of the old 25000 would have given 59000.
    EXPECT_EQ(one(QStringLiteral("SELECT T_BEDEH FROM HeadS WHERE M_Num = 1")).toCurrency(),
              Currency::fromRials(34000));
    // Once the voucher is fixed, creation, change and deletion each refuse with a number of their
    // own: -1, -2 and -3.
    exec("UPDATE HeadS SET Fiexd = 1");
    EXPECT_EQ(CreateGuy(year(), guy("دیگر", Currency::fromRials(10), 0), settings()).rv, -1);
    f.opening = Currency::fromRials(1);
    EXPECT_EQ(ChangeGuy(year(), f, settings()).rv, -2);
    EXPECT_EQ(DeleteGuy(year(), debtor, settings()).rv, -3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys WHERE G_Name = 'دیگر'"), 0);
    EXPECT_TRUE(answers.texts().contains(NewGuyMessage(-1)));

    // Without the capital account no balance is written.
    exec("UPDATE HeadS SET Fiexd = 0");
    // The voucher has just been released, so the -2 that follows can't come from it. The numbers
    // belong to the operation: the same -2 from ChangeGuy above meant the fixed voucher.
    exec("DELETE FROM AutoHesab");
    EXPECT_EQ(CreateGuy(year(), guy("سوم", Currency::fromRials(10), 0), settings()).rv, -2);
}

TEST_P(PersonsSaves, EachUniqueKeyViolationGivesItsOwnMessage)
{
    ScriptedAnswerer answers;
    const QString code = create(guy("یکتا"));
    const QString account =
        one(QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :A"), code).toString();
    // These statements go straight to the tables, so the violations are the engine's own and
    // NewGuyErrorMessage has to work from the constraint name the engine reports. The second case
    // reuses the name, and the fourth puts one RFID code on two new rows.
    const struct
    {
        QString sql;
        QString message;
    } cases[] = {
        {QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('%1', 'نام تازه')").arg(code),
         QStringLiteral("کد شخص نمي توان تکراري باشد")},
        {QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('777', 'یکتا')"),
         QStringLiteral("نام شخص نمي توان تکراري باشد")},
        {QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('777', '%1')")
             .arg(account),
         QStringLiteral("از کدهاي حسابداري اين شخص يکبار استفاده شده است")},
        {QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_RFIDCode) VALUES ('778', 'a', "
                        "'R1'), ('779', 'b', 'R1')"),
         QStringLiteral("DB_Insert_Err")},
    };
    for (const auto& c : cases) {
        try {
            Query(year(), c.sql).exec();
            // Reached when the statement went through; without it a missing key would let the case
            // pass silently.
            ADD_FAILURE() << "no violation: " << c.sql.toStdString();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::UniqueViolation) << c.sql.toStdString();
            EXPECT_EQ(NewGuyErrorMessage(e), c.message) << e.constraint().toStdString();
        }
    }
}

TEST_P(PersonsSaves, AChangeSendsNullForNoCreditAndIsLoggedOnlyWhenItSucceeds)
{
    ScriptedAnswerer answers;
    GuyFields f = guy("اعتبار");
    f.credit = Currency::fromRials(500);
    f.code = create(f);
    EXPECT_EQ(
        one(QStringLiteral("SELECT G_Credit FROM Guys WHERE Guy_Code = :A"), f.code).toCurrency(),
        Currency::fromRials(500));
    // A zero credit is stored as NULL, whereas the emptied prefix below is stored as an empty
    // text; the reads further down hold the two apart.
    f.credit = Currency();
    f.preTelCode.clear();
    f.groups = {3, 1};
    ASSERT_TRUE(ChangeGuy(year(), f, settings()).ok());
    EXPECT_TRUE(
        one(QStringLiteral("SELECT G_Credit FROM Guys WHERE Guy_Code = :A"), f.code).isNull());
    EXPECT_EQ(one(QStringLiteral("SELECT Tax_PreTelCode FROM Guys WHERE Guy_Code = :A"), f.code)
                  .toString(),
              QString());
    // Comparing with an empty QString would not tell a NULL from an empty text, so the same column
    // is asked again with isNull().
    EXPECT_FALSE(one(QStringLiteral("SELECT Tax_PreTelCode FROM Guys WHERE Guy_Code = :A"), f.code)
                     .isNull());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guy_Group_Member WHERE Guy_Code = :A", f.code), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UserActivity WHERE Ac_Kind = 2 AND Ref_Nu = :A", f.code),
              1);

    // A refused change (the mobile is another person's) writes no activity row.
    GuyFields other = guy("همراه");
    other.mobile = QStringLiteral("09120000001");
    create(other);
    f.mobile = other.mobile;
    EXPECT_EQ(ChangeGuy(year(), f, settings()).rv, -4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UserActivity WHERE Ac_Kind = 2"), 1);
    // Without a user code no activity is written at all.
    f.mobile.clear();
    // The borrowed mobile has just been cleared. With it still set this change would be refused
    // with -4, and the absent activity row would prove nothing about the user code.
    EXPECT_TRUE(ChangeGuy(year(), f, settings("")).ok());
    EXPECT_EQ(count("SELECT COUNT(*) FROM UserActivity WHERE Ac_Kind = 2"), 1);
    // Without the right nothing is called.
    app::UserAccess.F_Guys.remove(app::TI_Edit);
    const SaveResult refused = ChangeGuy(year(), f, settings());
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(answers.texts().last(), GuyTexts::NoRight);
}

TEST_P(PersonsSaves, ADeletionIsRefusedForAPersonWithActivity)
{
    ScriptedAnswerer answers;
    // The idle person has an opening balance on purpose: articles in the opening voucher don't
    // count as activity.
    const QString idle = create(guy("بیکار", Currency::fromRials(100), 0));
    const QString busy = create(guy("پرکار"));
    const QString account =
        one(QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :A"), busy).toString();
    // Voucher 50 stands beside the opening voucher, so its article on the busy person's account
    // does count as activity.
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (50, 50)");
    Query(year(), QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (50, :A, 10)"))
        .bind(QStringLiteral("A"), account)
        .exec();
    EXPECT_EQ(DeleteGuy(year(), busy, settings()).rv, -1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys WHERE Guy_Code = :A", busy), 1);
    // The opening articles are the person's own and go with it.
    EXPECT_EQ(DeleteGuy(year(), idle, settings()).rv, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys WHERE Guy_Code = :A", idle), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LinkNewItem WHERE G_Code = :A", idle), 0);
    // The opening voucher must end up with no article at all: the person's 100 and the capital's
    // matching 100 both go. The busy person had no opening amount and so had nothing there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sanad WHERE Num IN (SELECT A_Num FROM HeadS WHERE M_Num "
                    "= 1)"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM UserActivity WHERE Ac_Kind = 3 AND Ref_Nu = :A", idle),
              1);
}

TEST_P(PersonsSaves, TheVisibilityListsAfterACreation)
{
    ScriptedAnswerer answers;
    SaveSettings s = settings("2");
    s.businessKind = 8;
    s.visUserIsActive = true;
    // User 2 creates the person. N adds the code to the creator's list, A also to user 3, whose
    // list was NULL. Q asks, then acts like N on No and like A on Yes, and X adds it nowhere. User
    // 1 keeps ALL throughout.
    const struct
    {
        const char* def;
        int answer;
        const char* user1;
        const char* user2;
        const char* user3;
    } cases[] = {
        {"N", 0, "ALL", "5,6,%1", nullptr},    {"A", 0, "ALL", "5,6,%1", "%1"},
        {"Q", mrNo, "ALL", "5,6,%1", nullptr}, {"Q", mrYes, "ALL", "5,6,%1", "%1"},
        {"X", 0, "ALL", "5,6", nullptr},
    };
    for (const auto& c : cases) {
        // The lists are put back in each round, as the 9 added in the round before would otherwise
        // spoil the next comparison.
        exec("UPDATE Users SET Vi_Guys = CASE User_Code WHEN '1' THEN 'ALL' WHEN '2' THEN '5,6' "
             "ELSE NULL END");
        s.vGuysDef = QString::fromLatin1(c.def);
        if (c.answer)
            answers.answerMessage(c.answer);
        UpdateVisibilityAfterCreate(year(), QStringLiteral("9"), s);
        const auto list = [this](const char* u) {
            return one(QStringLiteral("SELECT Vi_Guys FROM Users WHERE User_Code = :A"),
                       QString::fromLatin1(u));
        };
        const auto want = [](const char* w) {
            return w ? QString::fromLatin1(w).replace(QStringLiteral("%1"), QStringLiteral("9"))
                     : QString();
        };
        EXPECT_EQ(list("1").toString(), want(c.user1)) << c.def;
        EXPECT_EQ(list("2").toString(), want(c.user2)) << c.def;
        EXPECT_EQ(list("3").isNull(), c.user3 == nullptr) << c.def;
        if (c.user3) {
            EXPECT_EQ(list("3").toString(), want(c.user3)) << c.def;
        }
    }
    EXPECT_EQ(answers.pending(), 0);
}

TEST_P(PersonsSaves, ThePhoneBookEntryFollowsAChangeOnlyWhenThereIsOne)
{
    ScriptedAnswerer answers;
    GuyFields f = guy("تلفن دار");
    f.tel = QStringLiteral("021");
    f.code = create(f);
    answers.answerMessage(mrYes);
    AddGuyToPhoneBook(year(), f, f.code);
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = :A AND Tel_1 = '021'", f.code), 1);
    f.tel = QStringLiteral("031");
    f.name = QStringLiteral("نام نو");
    // Name and telephone change together, so the entry must be found through the person's code and
    // not by its old name.
    EXPECT_TRUE(UpdateGuyPhoneBookEntry(year(), f));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = :A AND Tel_1 = '031' AND "
                    "T_Name = 'نام نو'",
                    f.code),
              1);
    // A second row: neither is touched.
    Query(year(), QStringLiteral("INSERT INTO Telephone (Guys_Code, T_Name, Tel_1) VALUES (:A, "
                                 "'دوم', '041')"))
        .bind(QStringLiteral("A"), f.code)
        .exec();
    f.tel = QStringLiteral("051");
    EXPECT_FALSE(UpdateGuyPhoneBookEntry(year(), f));
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM Telephone WHERE Guys_Code = :A AND Tel_1 = '051'", f.code), 0);
    // No phone data: not offered.
    GuyFields silent = guy("بی تلفن");
    AddGuyToPhoneBook(year(), silent, QStringLiteral("99"));
    EXPECT_EQ(answers.pending(), 0);
}

TEST_P(PersonsSaves, ASupplierBecomesAMakerWithAnEightDigitCode)
{
    ScriptedAnswerer answers;
    GuyFields f = guy("سازنده");
    f.kind = 1;
    // Yes to the question, then 1234, which is too short to be a maker code, then a full one. The
    // call must therefore show the error and ask for the code a second time.
    answers.answerMessage(mrYes)
        .acceptText(QStringLiteral("1234"))
        .acceptText(QStringLiteral("62600012"));
    EXPECT_TRUE(NewMakerFromGuy(year(), f, QStringLiteral("12"), 8));
    EXPECT_EQ(answers.inputs().at(0).defaultText, QStringLiteral("62600012"));
    EXPECT_TRUE(answers.texts().contains(PhoneTexts::BadMakerCode));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sazandeh WHERE M_Code = '62600012' AND SZ_Name = "
                    "'سازنده'"),
              1);
    // A buyer, or another business kind, is not asked.
    f.kind = 0;
    EXPECT_FALSE(NewMakerFromGuy(year(), f, QStringLiteral("12"), 8));
    f.kind = 2;
    EXPECT_FALSE(NewMakerFromGuy(year(), f, QStringLiteral("12"), 3));
    EXPECT_EQ(answers.pending(), 0);
}

TEST_P(PersonsSaves, DetailAccountsNeverOfferAGroupUsedInVouchers)
{
    ScriptedAnswerer answers;
    const QString code = create(guy("تفضیلی"));
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (60, 60)");
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (60, '14', 5)");
    const auto groups = [&] {
        QStringList s;
        for (const AccountGroup& g : AvailableGroups(year(), code, QStringLiteral("ALL")))
            s << g.accCode;
        return s;
    };
    // Not 1103, where the person has its account already, nor 14, which a voucher uses.
    EXPECT_EQ(groups(), (QStringList{QStringLiteral("12"), QStringLiteral("13"),
                                     QStringLiteral("3101"), QStringLiteral("5101")}));
    // The last argument limits the groups: of 12 and 14 only 12 is left, because voucher 60 uses
    // 14.
    EXPECT_EQ(AvailableGroups(year(), code, QStringLiteral("12,14")).size(), 1);

    EXPECT_EQ(CreatePersonAccount(year(), code, QStringLiteral("12"), false), AccountOutcome::Done);
    // 1201 is the first free child of 12, and P_Code keeps the group the account was opened under.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys_Acc WHERE G_Code = :A AND Acc_Code = '1201' AND "
                    "P_Code = '12'",
                    code),
              1);
    EXPECT_FALSE(groups().contains(QStringLiteral("12")));
    EXPECT_EQ(PersonAccounts(year(), code).size(), 2);

    // Detach with No at the second question: the link goes, the account stays.
    answers.answerMessage(mrYes).answerMessage(mrNo);
    EXPECT_EQ(DetachPersonAccount(year(), code, QStringLiteral("1201")), AccountOutcome::Done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = '1201'"), 1);
    // The offer follows the person's links and not the chart: 12 is back although 1201 still
    // exists under it.
    EXPECT_TRUE(groups().contains(QStringLiteral("12")));
    // The next account under the group skips the one still in the chart.
    EXPECT_EQ(CreatePersonAccount(year(), code, QStringLiteral("12"), false), AccountOutcome::Done);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys_Acc WHERE Acc_Code = '1202'"), 1);

    // A group that may have no children: no account, so no link.
    exec("UPDATE Accounting_Code SET Can_Child = 0 WHERE Acc_Code = '13'");
    EXPECT_EQ(CreatePersonAccount(year(), code, QStringLiteral("13"), false),
              AccountOutcome::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys_Acc WHERE P_Code = '13'"), 0);

    // Without the accounting right nothing is written.
    app::UserAccess.F_Account = {};
    EXPECT_EQ(CreatePersonAccount(year(), code, QStringLiteral("5101"), false),
              AccountOutcome::NoRight);
    EXPECT_EQ(answers.pending(), 0);
}

TEST_P(PersonsSaves, DeletingAnAccountAnswersWhyNot)
{
    ScriptedAnswerer answers;
    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, P_Code) VALUES ('1201', "
         "'x', 3, '12'), ('1301', 'y', 3, '13')");
    exec("INSERT INTO HeadS (A_Num, M_Num) VALUES (70, 70)");
    exec("INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (70, '1301', 5)");
    exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '1201')");
    // Each refused account has its own reason to stay: 1301 is used by voucher 70 (-1), 12 has the
    // child 1201 (-2) and 1201 is linked to a person (-3). 14 has none of these and is deleted,
    // answering 0.
    const struct
    {
        const char* acc;
        int message;
    } cases[] = {{"1301", -1}, {"12", -2}, {"1201", -3}, {"14", 0}};
    for (const auto& c : cases) {
        StoredProc sp(year(), QStringLiteral("Del_Acc_Code"));
        sp.param(QStringLiteral("Acc_Code")) = QString::fromLatin1(c.acc);
        sp.execProc();
        EXPECT_EQ(sp.param(QStringLiteral("Message")).asInteger(), c.message) << c.acc;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code IN ('1301', '12', "
                    "'1201', '14')"),
              3);
}

TEST_P(PersonsSaves, RegionNamesWithTheirParentsInTreeOrder)
{
    // Regions 5 and 6 name each other as parent, so walking up from either never reaches a root.
    // The walk has to stop by itself.
    exec("INSERT INTO Guy_Region (GR_Id, GR_Name, PGR_Id) VALUES (1, 'تهران', NULL), (2, 'شمال', "
         "1), (3, 'تجریش', 2), (4, 'کرج', NULL), (5, 'حلقه', 6), (6, 'حلقه دو', 5)");
    const QList<Region> r = ReadRegions(year());
    QStringList full;
    for (const Region& x : r)
        full << QString::number(x.id) + u':' + x.fullName;
    // The first four are compared by name; for the two in the loop the test fixes no full name,
    // just that they are still listed.
    EXPECT_EQ(full.mid(0, 4),
              (QStringList{QStringLiteral("1:تهران"), QStringLiteral("2:تهران - شمال"),
                           QStringLiteral("3:تهران - شمال - تجریش"), QStringLiteral("4:کرج")}));
    EXPECT_EQ(r.size(), 6) << "a loop of parents ends";
}

TEST_P(PersonsSaves, LastCodeIsTheNextFreeChildOfAGroup)
{
    // 1103 has no children yet, so its first one is 0001 in the four digits that level 4 adds.
    EXPECT_EQ(one(QStringLiteral("SELECT Last_Code('1103')")).toString(),
              QStringLiteral("11030001"));
    exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) VALUES ('11030007', 'x', 4)");
    // This code stands in Guys_Acc and not in the chart. The next code must pass the highest in
    // either table: 7 in the chart, 9 in the links, hence 10. The gaps below are not filled.
    exec("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('1', '11030009')");
    EXPECT_EQ(one(QStringLiteral("SELECT Last_Code('1103')")).toString(),
              QStringLiteral("11030010"));
    EXPECT_EQ(one(QStringLiteral("SELECT Last_Code('12')")).toString(), QStringLiteral("1201"));
    EXPECT_TRUE(one(QStringLiteral("SELECT Last_Code('nothing')")).isNull());
}

TEST_P(PersonsSaves, TwoStationsCreatingPersonsAndPersonnelAtOnceGetDistinctCodes)
{
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "one SQLite file serves one station";
    constexpr int kEach = 8;
    // Each thread writes to its own slot, so no lock is needed here; the slots are read after both
    // joins.
    QStringList guys[2], members[2];
    QString failed[2];
    auto station = [&](int s) {
        // Each station opens its own connection, so the two meet in the database as separate
        // clients would.
        auto c = inst().newYearConnection();
        for (int i = 0; i < kEach; ++i) {
            // An exception that left the thread's function would end the whole test program, so a
            // database error is kept as text and reported after the joins.
            try {
                // No codes: each procedure takes the next one under its lock.
                StoredProc g(*c, QStringLiteral("New_Guy;1"));
                // Null asks the procedure to pick the code, and the same parameter hands it back
                // after execProc(), where it is collected below.
                g.param(QStringLiteral("G_Code")) = Value::null(Value::Type::Text);
                g.param(QStringLiteral("G_Name")) = QStringLiteral("شخص %1-%2").arg(s).arg(i);
                g.param(QStringLiteral("G_Kind")) = 0;
                g.execProc();
                StoredProc p(*c, QStringLiteral("New_Personnel;1"));
                p.param(QStringLiteral("P_CODE")) = Value::null(Value::Type::Text);
                p.param(QStringLiteral("P_NAME")) = QStringLiteral("پرسنل %1-%2").arg(s).arg(i);
                p.execProc();
                if (g.returnValue() != 1 || p.returnValue() != 1) {
                    failed[s] += QStringLiteral(" %1/%2").arg(g.returnValue()).arg(p.returnValue());
                    continue;
                }
                guys[s] << g.param(QStringLiteral("G_Code")).asString();
                members[s] << p.param(QStringLiteral("P_CODE")).asString();
            } catch (const DbError& e) {
                failed[s] += u' ' + e.message();
            }
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    EXPECT_TRUE(failed[0].isEmpty() && failed[1].isEmpty())
        << failed[0].toStdString() << "|" << failed[1].toStdString();
    // The two lists are joined as sets, so a code given twice, within a station or across both,
    // makes the total fall below 16.
    const auto distinct = [](const QStringList* lists) {
        return (QSet<QString>(lists[0].begin(), lists[0].end()) +
                QSet<QString>(lists[1].begin(), lists[1].end()))
            .size();
    };
    EXPECT_EQ(distinct(guys), 2 * kEach);
    EXPECT_EQ(distinct(members), 2 * kEach);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Guys_Acc"), 2 * kEach) << "one account each";
}

// Each value of a person is stored whole or the save is refused naming the field, whether the
// editor's boxes were passed or not; nothing of a refused person is written.
TEST_P(PersonsSaves, APersonIsStoredWholeOrRefusedNamingTheField)
{
    ScriptedAnswerer answers;
    // The NUL comes first, so a text treated as a C string would end before the digits and look
    // empty.
    const QString nul = QString(QChar(0)) + QStringLiteral("09");
    // Lengths are tried on both sides of the bound: 150 and 151 for the name, 250 and 251 for the
    // address, 20 and 21 for the mobile. The refused characters include a bidirectional override,
    // a NUL, an escape and a lone surrogate, while a line break in the note is stored.
    struct Case
    {
        std::function<void(GuyFields&)> change;
        const char* caption; // nullptr: stored
    } cases[] = {
        {[](GuyFields& f) { f.name = QString(150, u'ن'); }, nullptr},
        {[](GuyFields& f) { f.name = QString(151, u'ن'); }, "نام شخص يا شرکت"},
        {[](GuyFields& f) { f.name = QString(10000, u'ن'); }, "نام شخص يا شرکت"},
        {[](GuyFields& f) { f.name = QStringLiteral("علی\u202Eرضا"); }, "نام شخص يا شرکت"},
        {[](GuyFields& f) { f.address = QString(250, u'آ'); }, nullptr},
        {[](GuyFields& f) { f.address = QString(251, u'آ'); }, "آدرس"},
        {[](GuyFields& f) { f.mobile = QString(20, u'9'); }, nullptr},
        {[](GuyFields& f) { f.mobile = QString(21, u'9'); }, "موبایل"},
        {[nul](GuyFields& f) { f.mobile = nul; }, "موبایل"},
        {[](GuyFields& f) { f.nationalCode = QString(21, u'1'); }, "کد ملی"},
        {[](GuyFields& f) { f.nationalCode = QString(QChar(0xDC00)); }, "کد ملی"},
        {[](GuyFields& f) { f.note = QStringLiteral("یک\nدو"); }, nullptr},
        {[](GuyFields& f) { f.note = QString(251, u'x'); }, "توضیحات"},
        {[](GuyFields& f) { f.tel = QStringLiteral("021\u001B[2J"); }, "تلفن"},
        {[](GuyFields& f) {
             f.opening = Currency::fromRials(-500);
             f.openingSide = 0;
         },
         "مانده اول دوره"},
        {[](GuyFields& f) { f.credit = Currency::fromRials(-1); }, "سقف اعتبار"},
    };
    int n = 0;
    for (const Case& c : cases) {
        GuyFields f = guy("شخص");
        // The number keeps the names apart, as G_Name is unique and several cases are stored. It
        // is added before the change runs, so a case that sets its own name keeps the exact length
        // it tests.
        f.name += QString::number(++n);
        c.change(f);
        const int before = count("SELECT COUNT(*) FROM Guys");
        // Counting the messages before the save, with the assertion after it, makes sure that
        // last() is this save's message and not one left by the case before.
        const int shown = int(answers.shown().size());
        const SaveResult r = CreateGuy(year(), f, settings());
        ASSERT_GT(int(answers.shown().size()), shown);
        const QString message = answers.shown().last().message.msg;
        if (!c.caption) {
            EXPECT_TRUE(r.ok()) << n << " " << message.toStdString();
            EXPECT_EQ(count("SELECT COUNT(*) FROM Guys"), before + 1);
            EXPECT_EQ(one(QStringLiteral("SELECT G_Name FROM Guys WHERE Guy_Code = :A"), r.code)
                          .toString(),
                      f.name.trimmed());
            continue;
        }
        EXPECT_EQ(r.rv, FieldRefusedAnswer) << n;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.caption))) << message.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Guys"), before) << n;
    }

    // A change past the editor the same: the person stays as stored.
    GuyFields f = guy("ثابت");
    f.code = create(f);
    f.mobile = QString(21, u'9');
    EXPECT_EQ(ChangeGuy(year(), f, settings()).rv, FieldRefusedAnswer);
    // The mobile is cleared so that the second refusal can come from the negative credit.
    f.mobile.clear();
    f.credit = Currency::fromRials(-1);
    EXPECT_EQ(ChangeGuy(year(), f, settings()).rv, FieldRefusedAnswer);
    EXPECT_TRUE(
        one(QStringLiteral("SELECT Mobile FROM Guys WHERE Guy_Code = :A"), f.code).isNull());
    // No credit is stored as NULL, so COALESCE turns it into zero for the comparison; a stored -1
    // would show.
    EXPECT_EQ(
        one(QStringLiteral("SELECT COALESCE(G_Credit, '0') FROM Guys WHERE Guy_Code = :A"), f.code)
            .toCurrency(),
        Currency());
}

// gtest runs a TEST_P through an instantiation like this one; the parameter a test gets is the
// engine that GetParam() returns.
TAVRIK_INSTANTIATE_DB_TEST(PersonsSaves);

} // namespace
