// The account-party picker on both engines: the detail account a pick looks up per kind and
// caller, the persons list's kind, visibility, word and code searches with balances, the
// accounts and personnel tabs, Select's refusals, and the window driven by keys.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WhenShown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace tavrik;
using namespace tavrik::app::ui;
using tavrik::db::Query;

namespace {

// Fixture for a small year of four persons, two personnel members and a few accounts, chosen so
// that each rule has a row that breaks it. Dara's only account, 2010104, lies outside both
// headings, Bahar has one account under each heading, and Cyrus's account 1030103 is linked to him
// but has no row in Accounting_Code. Changing a row here moves expected values in several tests at
// once.
class PartyPicker : public test::DbTest
{
protected:
    // Runs before each test, so a test may change headings or delete members without upsetting the
    // next. The base SetUp comes first because year() is used right after it.
    void SetUp() override
    {
        DbTest::SetUp();
        // The headings are written below by an UPDATE without a WHERE, which would change nothing
        // in an empty table, so a row has to exist first.
        if (Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM AutoCode")).toInt() == 0)
            Query(year(), QStringLiteral("INSERT INTO AutoCode (Acc_KH) VALUES (NULL)")).exec();
        // The statements run in this order, one query each. Some account names begin with blanks
        // (' Assets', '  Ali account') so that later checks can tell whether a pick trims them.
        // User 5 has explicit visibility lists, user 6 has NULL and user 7 has 'ALL', the three
        // forms a list can take.
        for (const char* sql : {
                 "UPDATE AutoCode SET Acc_Bedeh = '103', Acc_Bestan = '301'",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind, Tel, Addr, G_Credit, "
                 "Note) VALUES ('101', 'Ali Buyer', '09121111111', 0, '021-1', 'Tehran', "
                 "'5000', 'first')",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('102', 'Bahar "
                 "Seller', '09122222222', 1)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('103', 'Cyrus "
                 "Colleague', '09123333333', 2)",
                 "INSERT INTO Guys (Guy_Code, G_Name, Mobile, G_Kind) VALUES ('104', 'Dara "
                 "Buyer Elsewhere', '09124444444', 0)",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('101', '1030101')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('102', '3010102')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('102', '1030102')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('103', '1030103')",
                 "INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES ('104', '2010104')",
                 "INSERT INTO Personnel (P_Code, P_Name, P_FName, P_Tel, P_IsActice) VALUES "
                 "('7', 'Karimi', 'Sara', '021-7', 1)",
                 "INSERT INTO Personnel (P_Code, P_Name, P_IsActice) VALUES ('8', 'Gone', 0)",
                 "INSERT INTO Personnel_Acc (Personnel_Code, Acc_Code) VALUES ('7', '1040007')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code) "
                 "VALUES ('1', ' Assets', 1, 1, '0')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code) "
                 "VALUES ('103', 'Debtors', 2, 1, '1')",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code, "
                 "Bedeh, Bestan) VALUES ('1030101', '  Ali account', 3, 0, '103', 900, 250)",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code, "
                 "Bedeh, Bestan) VALUES ('1030102', 'Bahar debts', 3, 0, '103', 100, 400)",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code, "
                 "Bedeh, Bestan) VALUES ('3010102', 'Bahar credit', 3, 0, '301', 0, 1000)",
                 "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code, "
                 "Bedeh, Bestan) VALUES ('2010104', 'Dara elsewhere', 3, 0, '201', 77, 0)",
                 "INSERT INTO Users (User_Code, User_Name, Vi_Guys, Vi_Acc) VALUES ('5', 'list', "
                 "'101,103', '1030101'), ('6', 'none', NULL, NULL), ('7', 'all', 'ALL', 'ALL')",
             })
            Query(year(), QString::fromUtf8(sql)).exec();
    }

    // The codes the persons list shows for the filter and searches, in its order.
    QStringList listed(const GuyListFilter& f, const QString& words = QString(),
                       const QString& code = QString(), QList<QString>* balances = nullptr)
    {
        // Builds a fresh model for each call, so no search or filter carries over from one case to
        // the next.
        tavrik::ui::PagedTableModel m(year(), PickerGuySource(year().engine(), f));
        // Sorting by name fixes the order the tests compare: Ali, Bahar, Cyrus and Dara come out
        // as 101, 102, 103, 104.
        m.setSort(m.source().columnIndex(QStringLiteral("G_Name")), Qt::AscendingOrder);
        // An empty search is not passed to the model at all, so such cases check the list as the
        // filter alone leaves it.
        if (!words.isEmpty())
            m.setSearch(words);
        const int c = m.source().columnIndex(QStringLiteral("Guy_Code"));
        if (!code.isEmpty())
            m.setColumnFilter(c, tavrik::ui::Match::Contains, code);
        QStringList out;
        const int b = m.source().columnIndex(QStringLiteral("Gmandeh"));
        for (int r = 0; r < m.rowCount(); ++r) {
            out << m.rawValue(r, c).toString();
            // Balances are collected as displayed text rather than raw values, so the grouping and
            // the sign handling are checked too. They are read only when the caller asks and the
            // source has that column. The list runs parallel to the returned codes.
            if (balances && b >= 0)
                *balances << m.displayText(r, b);
        }
        return out;
    }
};

TAVRIK_INSTANTIATE_DB_TEST(PartyPicker);

// A buyer or colleague is looked up under the debtors' heading and a seller under the
// creditors', whatever the caller demanded; a personnel member under the caller's heading.
TEST_P(PartyPicker, DetailAccountsAreLookedUpPerKindAndCaller)
{
    // One pick and what it must leave behind. The demand goes in as the caller's heading and comes
    // back as the heading really used: guy 101 enters with 301 and leaves with 103 and account
    // 1030101. Bestan is 301 in all rows, while an empty bedeh stands for a debtors' heading that
    // is not set.
    struct Case
    {
        const char* guy;
        const char* demand;
        const char* bedeh;
        const char* heading; // Demand_Code_On after the pick
        const char* account;
        bool complete;
    } cases[] = {
        {"101", "301", "103", "103", "1030101", true}, // buyer: debtors, not the caller's
        {"102", "103", "103", "301", "3010102", true}, // seller: creditors, not the caller's
        {"103", "", "103", "103", "1030103", true},    // colleague: debtors
        {"104", "103", "103", "103", "", false},       // no account under the debtors
        {"101", "103", "", "", "", true},              // no debtors' heading: none asked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guy);
        app::TTarafHesabValue th;
        QString demand = QString::fromLatin1(c.demand);
        // PickGuyInto changes both demand and th, so each case starts with its own fresh pair; a
        // shared one would let an earlier account hide a failed look-up.
        const PickOutcome o = PickGuyInto(year(), QString::fromLatin1(c.guy), demand, th,
                                          QString::fromLatin1(c.bedeh), QStringLiteral("301"));
        EXPECT_EQ(o.complete, c.complete);
        // A message comes exactly with an incomplete pick. Guy 104 gets one, because 2010104 is
        // not under 103; the last case gets none, although its account is empty too, since no
        // heading was asked for.
        EXPECT_EQ(o.message.isEmpty(), c.complete);
        // Checked in the failing case as well: the kind must be set even when no account is found.
        EXPECT_EQ(th.TH_SelectedKind, app::SK_GuyCode) << "set before the look-up";
        EXPECT_EQ(demand, QString::fromLatin1(c.heading));
        EXPECT_EQ(th.TH_Dem_AccCode, QString::fromLatin1(c.account));
    }
    app::TTarafHesabValue ali;
    QString demand = QStringLiteral("103");
    // A complete pick also copies the person's own details. The result is reused below as the
    // earlier choice that a personnel pick writes over.
    PickGuyInto(year(), QStringLiteral("101"), demand, ali, QStringLiteral("103"),
                QStringLiteral("301"));
    EXPECT_EQ(ali.TH_Name, u"Ali Buyer");
    EXPECT_EQ(ali.TH_Tell, u"021-1");
    EXPECT_EQ(ali.TH_Addr, u"Tehran");
    EXPECT_EQ(ali.TH_Credit, u"5000");
    EXPECT_EQ(ali.Th_Desc, u"first");
    EXPECT_EQ(ali.TH_Mobile, u"09121111111");

    // The fields are filled by position, so reordering PersonnelRow would silently shift these
    // values.
    const PersonnelRow sara{QStringLiteral("7"),
                            QStringLiteral("Karimi"),
                            QStringLiteral("Sara"),
                            QStringLiteral("021-7"),
                            QString(),
                            QString()};
    // The member's only account is 1040007. Heading 104 finds it, heading 103 finds nothing and
    // leaves the pick incomplete, and an empty heading asks for no account, so the pick is
    // complete with none.
    const struct
    {
        const char* demand;
        const char* account;
        bool complete;
    } members[] = {{"104", "1040007", true}, {"103", "", false}, {"", "", true}};
    for (const auto& m : members) {
        SCOPED_TRACE(m.demand);
        // An earlier person's fields stay where a member sets nothing.
        app::TTarafHesabValue th = ali;
        const PickOutcome o = PickPersonnelInto(year(), sara, QString::fromLatin1(m.demand), th);
        EXPECT_EQ(o.complete, m.complete);
        EXPECT_EQ(th.TH_SelectedKind, app::Sk_Personnel);
        // The copy starts with Ali's account 1030101, so an empty value here proves that the pick
        // cleared it rather than left it alone.
        EXPECT_EQ(th.TH_Dem_AccCode, QString::fromLatin1(m.account));
        // Ali's credit of 5000 must be gone, or a member would carry another person's credit; the
        // mobile number, by contrast, is left as it was.
        EXPECT_EQ(th.TH_Credit, QString());
        EXPECT_EQ(th.TH_Mobile, u"09121111111") << "kept";
    }
}

TEST_P(PartyPicker, ThePersonsListFollowsKindVisibilityWordsAndCode)
{
    // The filter's kind is not the G_Kind stored with a person. Filter 2 lists everyone and 3
    // lists colleagues only, while a stored 2 marks a colleague. Filters 0 and 1 both include
    // colleague 103. In the code column the text may stand anywhere: "10" is in all four codes,
    // "03" only in 103.
    const struct
    {
        int kind;
        const char* visibility;
        const char* words;
        const char* code;
        QStringList codes;
    } cases[] = {
        {2, "ALL", "", "", {"101", "102", "103", "104"}},
        {0, "ALL", "", "", {"101", "103", "104"}}, // buyers and colleagues
        {1, "ALL", "", "", {"102", "103"}},        // sellers and colleagues
        {3, "ALL", "", "", {"103"}},
        {2, "101,103", "", "", {"101", "103"}},
        {2, "ALL", "buyer ali", "", {"101"}}, // both words, in either order, any case
        {2, "ALL", "BUYER", "", {"101", "104"}},
        {2, "ALL", "ali+buyer", "", {}}, // the window reads "+" as a blank
        {2, "ALL", "50%", "", {}},       // a wild card is a plain letter
        {2, "ALL", "", "10", {"101", "102", "103", "104"}},
        {2, "ALL", "", "03", {"103"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.kind).arg(c.words, c.code).toStdString());
        GuyListFilter f;
        f.kind = c.kind;
        f.visibility = QString::fromLatin1(c.visibility);
        EXPECT_EQ(listed(f, QString::fromLatin1(c.words), QString::fromLatin1(c.code)), c.codes);
    }
    // The visibility lists of the users: a list, none (every person) and "ALL".
    EXPECT_EQ(UserVisibility(year(), "Vi_Guys", QStringLiteral("5")), u"101,103");
    // NULL in the table and an empty user code both read as "ALL", so callers can use the result
    // as a filter without a special case for a missing list.
    EXPECT_EQ(UserVisibility(year(), "Vi_Guys", QStringLiteral("6")), u"ALL");
    EXPECT_EQ(UserVisibility(year(), "Vi_Guys", QStringLiteral("7")), u"ALL");
    EXPECT_EQ(UserVisibility(year(), "Vi_Guys", QString()), u"ALL");
    EXPECT_EQ(UserVisibility(year(), "Vi_Acc", QStringLiteral("5")), u"1030101");
    // Balances: the difference of debit and credit over the accounts under the two headings.
    GuyListFilter withBalances;
    // Balances are off unless asked for; the cases above run without them.
    withBalances.balances = true;
    QList<QString> balances;
    EXPECT_EQ(listed(withBalances, {}, {}, &balances), (QStringList{"101", "102", "103", "104"}));
    // Ali has 900 - 250 = 650. Bahar has 100 - 400 under the debtors and 0 - 1000 under the
    // creditors, together -1300, shown without its sign. Cyrus's account has no row to sum, and
    // Dara's 77 lies under 201, outside both headings, so both show 0.
    EXPECT_EQ(balances, (QList<QString>{"650", "1,300", "0", "0"}));
}

TEST_P(PartyPicker, AccountsAndPersonnelTabsAndSelectsRefusals)
{
    // Reduces the rows to their codes but keeps their order, so the comparisons below check the
    // sorting as well.
    const auto codes = [](const QList<AccRow>& rows) {
        QStringList out;
        for (const AccRow& r : rows)
            out << r.code;
        return out;
    };
    // With no parent given, only accounts without children are listed: 1 and 103 are missing.
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QString(), QString(),
                                       accounting::AccountingKind::Periodic)),
              (QStringList{"1030101", "1030102", "2010104", "3010102"}));
    // With a parent given, its direct children are listed even if they have children themselves,
    // as group 1 does. This is what lets the tree go down level by level.
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QStringLiteral("0"), QString(),
                                       accounting::AccountingKind::Periodic)),
              (QStringList{"1"}));
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QStringLiteral("103"), QString(),
                                       accounting::AccountingKind::Periodic)),
              (QStringList{"1030101", "1030102"}));
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QString(), QStringLiteral("5"),
                                       accounting::AccountingKind::Periodic)),
              (QStringList{"1030101"}))
        << "the user's account list";
    // Purchases and sales are left out: by the first digit (periodic), by the parent
    // (perpetual).
    Query(year(), QStringLiteral("UPDATE AutoCode SET Acc_KH = '2010104', Acc_FO = NULL")).exec();
    // Account 2020001 shares the first digit of 2010104 but not its parent 201. Without it both
    // accounting kinds would give the same list. Periodic drops it with everything beginning with
    // 2; perpetual drops only what lies under 201 and keeps it.
    Query(year(), QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                 "Has_Child, P_Code) VALUES ('2020001', 'Other', 3, 0, '202')"))
        .exec();
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QString(), QString(),
                                       accounting::AccountingKind::Periodic)),
              (QStringList{"1030101", "1030102", "3010102"}));
    EXPECT_EQ(codes(ReadPickerAccounts(year(), QString(), QString(),
                                       accounting::AccountingKind::Perpetual)),
              (QStringList{"1030101", "1030102", "2020001", "3010102"}));

    const QList<PersonnelRow> staff = ReadPickerPersonnel(year());
    // An ASSERT, because the next line reads the first element. Member 8 is stored as inactive and
    // must not appear.
    ASSERT_EQ(staff.size(), 1) << "the active members only";
    EXPECT_EQ(staff[0].fatherName, u"Sara");

    app::TTarafHesabValue acc;
    // Row 0 is 1030101, the lowest code under 103. For an account, the party's code and its detail
    // account are the same, and the name arrives without the two leading blanks it is stored with.
    PickAccInto(ReadPickerAccounts(year(), QStringLiteral("103"), QString(),
                                   accounting::AccountingKind::Periodic)[0],
                acc);
    EXPECT_EQ(acc.TH_Code, u"1030101");
    EXPECT_EQ(acc.TH_Dem_AccCode, u"1030101");
    EXPECT_EQ(acc.TH_Name, u"Ali account");

    // Two parties for the refusals: one never chosen, and one chosen but without a detail account.
    app::TTarafHesabValue none, noAccount = acc;
    noAccount.TH_Dem_AccCode.clear();
    // The refusals in turn: nothing chosen, an account demanded but missing, and a branch taking
    // the account passed as the last argument, 1030101, which is the code of acc. The same account
    // passes when branch is false, and a missing account passes when none is demanded. An empty
    // text means the pick is accepted. The rows point at the locals above, so those must outlive
    // the loop.
    const struct
    {
        const app::TTarafHesabValue* th;
        const char* demand;
        bool branch;
        const char* refusal;
    } cases[] = {
        {&none, "", false, "لطفاً طرف حساب را انتخاب نماييد."},
        {&noAccount, "103", false,
         "کد حسابداري طرف حساب انتخاب شده صحيح نيست.\rلطفاً دوباره "
         "سعي نماييد."},
        {&noAccount, "", false, ""},
        {&acc, "103", false, ""},
        {&acc, "103", true, "کد انتخاب شده مربوط به مرکز می باشد . امکان انتخاب وجود ندارد."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckPickRefusal(*c.th, QString::fromLatin1(c.demand), c.branch,
                                   QStringLiteral("1030101")),
                  QString::fromUtf8(c.refusal));
}

// A member is deleted with the accounts that are its own; one whose accounts carry articles or
// who keeps a warehouse stays.
TEST_P(PartyPicker, APersonnelMemberIsDeletedUnlessItHasWork)
{
    // Four members, one for each outcome: 20 has an account of its own, 21 has an account with an
    // article of 100, 22 is named as keeper of warehouse 009, and 23 is linked to 1030101, which
    // is also person 101's account.
    for (const char* sql : {
             "INSERT INTO Personnel (P_Code, P_Name, P_IsActice) VALUES ('20', 'Free', 1), "
             "('21', 'Posted', 1), ('22', 'Keeper', 1), ('23', 'Shared', 1)",
             "INSERT INTO Personnel_Acc (Personnel_Code, Acc_Code) VALUES ('20', '1040020'), "
             "('21', '1040021'), ('23', '1030101')",
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child, P_Code) "
             "VALUES ('1040020', 'Free', 3, 0, '104'), ('1040021', 'Posted', 3, 0, '104')",
             "INSERT INTO HeadS (A_Num, M_Num) VALUES (1, 1)",
             "INSERT INTO Sanad (Num, Acc_Code, BEDEH) VALUES (1, '1040021', 100)",
             "INSERT INTO AnbarId (A_Code, A_Name, M_PCode) VALUES ('009', 'Store', '22')",
         })
        Query(year(), QString::fromUtf8(sql)).exec();
    // The procedure's answers: 1 for deleted, -1 when an account carries articles, -3 for a
    // warehouse keeper and 0 when there is no such member. For 99 memberStays is false simply
    // because there was never a row to count.
    const struct
    {
        const char* code;
        int rv;
        bool memberStays;
    } cases[] = {
        {"20", 1, false}, {"21", -1, true}, {"22", -3, true}, {"23", 1, false}, {"99", 0, false},
    };
    for (const auto& c : cases) {
        db::StoredProc sp(year(), QStringLiteral("del_personnel;1"));
        sp.param(QStringLiteral("P_CODE")) = QString::fromLatin1(c.code);
        sp.execProc();
        EXPECT_EQ(sp.returnValue(), c.rv) << c.code;
        // The table is counted as well as the return value, so a refusal that still removed the
        // member would be noticed.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT COUNT(*) FROM Personnel WHERE "
                                               "P_Code = :P"),
                                {{QStringLiteral("P"), QString::fromLatin1(c.code)}})
                      .toInt(),
                  c.memberStays ? 1 : 0)
            << c.code;
    }
    const auto accounts = [&](const char* sql) {
        return Query::scalar(year(), QString::fromLatin1(sql)).toInt();
    };
    // What is left after all the deletions: 1040020 went with its member, while 1040021 stays
    // because the deletion of member 21 was refused.
    EXPECT_EQ(accounts("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = '1040020'"), 0);
    EXPECT_EQ(accounts("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = '1040021'"), 1);
    EXPECT_EQ(accounts("SELECT COUNT(*) FROM Accounting_Code WHERE Acc_Code = '1030101'"), 1)
        << "the person's account stays the person's";
    // The links go in both successful deletions, also for member 23, whose linked account itself
    // stays.
    EXPECT_EQ(accounts("SELECT COUNT(*) FROM Personnel_Acc WHERE Personnel_Code IN ('20', '23')"),
              0);
}

TEST_P(PartyPicker, TheWindowPicksByKeys)
{
    // A person by two words of the name, Enter to the grid and Enter.
    {
        // The caller demands 301, the creditors, yet the buyer must come back with his account
        // under the debtors, the same rule as in the look-up test but now through the window.
        TFSelectTarafHesab w(nullptr, year());
        w.setArgs(app::PartyPickerArgs{.demandCode = QStringLiteral("301"), .guyKind = 2});
        w.show();
        // The focus check below needs a window that is really on screen, so the test waits for
        // that and stops if it does not happen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::keyClicks(w.cxTextEdit1, QStringLiteral("buyer ali"));
        // Read straight after the last key, without waiting, so the list must already be narrowed
        // by then. A delayed search would break this check.
        EXPECT_EQ(w.guysModel()->rowCount(), 1);
        QTest::keyClick(w.cxTextEdit1, Qt::Key_Return);
        EXPECT_TRUE(w.cxGrid1->hasFocus());
        QTest::keyClick(w.cxGrid1, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.Selected_TH.TH_Code, u"101");
        EXPECT_EQ(w.Selected_TH.TH_Dem_AccCode, u"1030101") << "the buyer under the debtors";
    }
    // An account from the all-codes list (Ctrl+2), found by its code box.
    {
        TFSelectTarafHesab w(nullptr, year());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Sent to the window itself, as the shortcut has to work whatever tab is open. Later keys
        // go to the widget named in each call.
        QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
        EXPECT_EQ(w.PageControl->currentWidget(), w.TabAccCode);
        QTest::keyClick(w.cxTextEdit2, Qt::Key_Down);
        QTest::keyClicks(w.cxTextEdit3, QStringLiteral("3010102"));
        QTest::keyClick(w.cxTextEdit3, Qt::Key_Return);
        QTest::keyClick(w.CRDBGrid1, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.Selected_TH.TH_SelectedKind, app::SK_AccCode);
        EXPECT_EQ(w.Selected_TH.TH_Dem_AccCode, u"3010102");
    }
    // The tree: group, general account, then a final subsidiary.
    {
        // No row is chosen by hand, so Enter takes the current one at each level: group 1, then
        // 103, then 1030101, the first child by code. The first two only open the next level;
        // 1030101 has no children, so it ends the pick.
        TFSelectTarafHesab w(nullptr, year());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(w.treeLevelShown(), 1);
        QTest::keyClick(w.G[0], Qt::Key_Return);
        // Stored as ' Assets', shown without the leading blank.
        EXPECT_EQ(w.Label9->text(), u"Assets");
        QTest::keyClick(w.G[1], Qt::Key_Return);
        EXPECT_EQ(w.treeLevelShown(), 3);
        QTest::keyClick(w.G[2], Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.Selected_TH.TH_Dem_AccCode, u"1030101");
    }
    // A personnel member under the caller's heading; Esc elsewhere cancels.
    {
        TFSelectTarafHesab w(nullptr, year());
        // Opening on the personnel view puts the keyboard in that tab's search box. Down then
        // Enter takes Sara's row, the only active member, and heading 104 leads to her account
        // 1040007.
        w.setArgs(app::PartyPickerArgs{.view = app::PartyPickerArgs::View::Personnel,
                                       .demandCode = QStringLiteral("104")});
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.Ed_Personnel->hasFocus());
        QTest::keyClick(w.Ed_Personnel, Qt::Key_Down);
        QTest::keyClick(w.cxGridPersonnel, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.Selected_TH.TH_Dem_AccCode, u"1040007");
    }
    {
        TFSelectTarafHesab w(nullptr, year());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::keyClick(w.cxTextEdit1, Qt::Key_Escape);
        EXPECT_EQ(w.result(), QDialog::Rejected);
        // After a cancel the kind still says that nothing is selected, so a caller can tell this
        // from a pick even without the dialog's result.
        EXPECT_EQ(w.Selected_TH.TH_SelectedKind, app::SK_NonSelected);
    }
}

// The tree's "new subsidiary" under the general account taken: the code entry proposes under
// it, the account is made, shown beside its level and then taken from the tree.
class PickerTree : public test::DbTest
{
protected:
    // Uses the small chart instead of the persons' data, because the test needs a general account
    // without subsidiaries. Rights are reset first and then only TI_Create is granted for
    // accounts, so nothing left by another test can decide the outcome.
    void SetUp() override
    {
        DbTest::SetUp();
        test::InsertSmallChart(year());
        app::UserAccess = app::TAccess();
        app::UserAccess.F_Account = {app::TI_Create};
    }
    void TearDown() override
    {
        // UserAccess is shared by the whole program, so the right granted in SetUp would otherwise
        // stay in force for tests that run later.
        app::UserAccess = app::TAccess();
        DbTest::TearDown();
    }
};

TAVRIK_INSTANTIATE_DB_TEST(PickerTree);

TEST_P(PickerTree, AnAccountMadeInTheTreeIsTaken)
{
    // Lives through the whole test so that a message shown while the account is made is answered
    // without a user.
    test::ScriptedAnswerer answers;
    TFSelectTarafHesab w(nullptr, year());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(w.G[0], Qt::Key_Return); // group 1
    ASSERT_EQ(w.treeLevelShown(), 2);
    // The general accounts of group 1 are 11, 12 and 13, so 13 is in row 2. The check on the next
    // line stops the test if the chart changes, before an account is made under the wrong parent.
    w.G[1]->setCurrentCell(2, 0); // 13, without subsidiaries
    ASSERT_EQ(w.G[1]->item(2, 0)->text(), u"13");
    QTest::keyClick(w.G[1], Qt::Key_Return);
    ASSERT_EQ(w.treeLevelShown(), 3);
    EXPECT_EQ(w.G[2]->rowCount(), 0);
    QString proposed;
    // The code entry, found by its names (its header is left to the chart's own tests).
    tavrik::test::WhenShown<QDialog>([&](QDialog* e) {
        if (e->objectName() != u"FAccCode_NE")
            return;
        // Read before OK is pressed, while the entry still holds the proposal and not yet the
        // result of saving.
        proposed = e->findChild<QLineEdit*>(QStringLiteral("cxMaskEdit3"))->text();
        e->findChild<QLineEdit*>(QStringLiteral("cxTextEdit3"))
            ->setText(QStringLiteral("Staff loans"));
        e->findChild<QPushButton*>(QStringLiteral("BtnOk"))->click();
    });
    w.SpeedButton3->click();
    // Read directly after the click, so the entry must have been handled by then. Account 13 has
    // no children, so the first proposal is 13 followed by 01.
    EXPECT_EQ(proposed, u"1301");
    EXPECT_EQ(w.Label10->text(), u"1301");
    // The level must have been read again after the entry closed: it had no rows before and now
    // has exactly the new one.
    ASSERT_EQ(w.G[2]->rowCount(), 1);
    EXPECT_EQ(w.G[2]->item(0, 0)->text(), u"1301");
    // Makes the new row current, so that Enter has an account to take.
    w.G[2]->setCurrentCell(0, 0);
    QTest::keyClick(w.G[2], Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Selected_TH.TH_SelectedKind, app::SK_AccCode);
    EXPECT_EQ(w.Selected_TH.TH_Dem_AccCode, u"1301");
    // The name typed in the code entry comes back with the pick, which shows that the row was
    // saved and read again and not just proposed.
    EXPECT_EQ(w.Selected_TH.TH_Name, u"Staff loans");
}

} // namespace
