// The chart of accounts on both engines: next-code proposals by the configured level lengths,
// every answer of New_Acc_Code with the parent's Has_Child, the accounts a user may see, the
// final-account list less the accounting-kind exclusion, the level search and the tree's
// conditions, and the word matches the pickers filter with.
#include "accounting/AccountCodes.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/widgets/CaughtError.h"
#include "tests/accounting/SmallChart.h"
#include "tests/support/TestDatabase.h"

using namespace tavrik;
using namespace tavrik::accounting;
using tavrik::db::Query;

namespace {

// Fixture for the TEST_P cases below: each one starts from the small chart and talks to the stored
// procedures and tables through year(). The plain TEST cases of this file work on pure functions
// and need no database.
class ChartOfAccounts : public test::DbTest
{
protected:
    void SetUp() override
    {
        // The base SetUp has to come first, because the chart is inserted through the connection
        // that year() hands out.
        DbTest::SetUp();
        test::InsertSmallChart(year());
    }

    // Keeps the order of the rows, so comparing the result with a list checks the sorting as well
    // as the content.
    QStringList codes(const QList<AccountRow>& rows)
    {
        QStringList out;
        for (const AccountRow& r : rows)
            out << r.code;
        return out;
    }

    // Gives the procedure's Message back: 0 for a stored account, a negative number for a refusal.
    // A duplicate code is no answer at all; it leaves execProc as a DbError, so a caller that
    // expects one must catch it. The code and name go in untrimmed.
    int newAccCode(const QString& code, const QString& name, bool canChild = true)
    {
        db::StoredProc sp(year(), QStringLiteral("New_Acc_Code;1"));
        sp.param(QStringLiteral("Acc_Code")) = code;
        sp.param(QStringLiteral("Acc_Name")) = name;
        sp.param(QStringLiteral("Can_Child")) = canChild;
        sp.param(QStringLiteral("ReadOnly")) = false;
        sp.param(QStringLiteral("L_Bedeh")) = Currency();
        sp.param(QStringLiteral("L_Bestan")) = Currency();
        // A null still needs a type to be bound, hence the typed nulls for the two optional texts.
        sp.param(QStringLiteral("Status")) = db::Value::null(db::Value::Type::Text);
        sp.param(QStringLiteral("Acc_Type")) = db::Value::null(db::Value::Type::Text);
        // Marked as output before the call, so that the value the procedure writes can be read
        // after execProc.
        sp.param(QStringLiteral("Message")).setOutput();
        sp.execProc();
        return sp.param(QStringLiteral("Message")).asInteger();
    }

    // Reads the flag as text, so the tests compare with "0" and "1".
    QString hasChild(const QString& code)
    {
        return Query::scalar(year(),
                             QStringLiteral("SELECT Has_Child FROM Accounting_Code WHERE Acc_Code "
                                            "= :C"),
                             {{QStringLiteral("C"), code}})
            .toString();
    }
};

TAVRIK_INSTANTIATE_DB_TEST(ChartOfAccounts);

TEST(AccountCodeProposal, OwnPartPlusOnePaddedToTheLevelsWidth)
{
    const struct
    {
        const char *parent, *last;
        // The width of the child's own part, not of the whole code: parent "1101" with width 4
        // gives a code of eight characters.
        int width;
        const char* want;
    } cases[] = {
        // Without a child: 1 padded to the own part on every page.
        {"1", "", 1, "11"},
        {"11", "", 2, "1101"},
        {"1101", "", 4, "11010001"},
        {"P", "P009", 3, "P010"},
        {"P", "P109", 3, "P110"},
        {"P", "P199", 3, "P200"},
        // Past the width the result stays whole, one character too long.
        {"P", "P999", 3, "P1000"},
        {"1", "19", 1, "110"},
        {"11", "1199", 2, "11100"},
    };
    // The own part is what follows the parent in the last code. For "P009" it is 009, plus one is
    // 10, padded to three digits 010, so P010. For "1199" it is 99, plus one is 100, which no
    // longer fits two digits and gives 11100.
    for (const auto& c : cases)
        EXPECT_EQ(
            NextAccountCode(QString::fromLatin1(c.parent), QString::fromLatin1(c.last), c.width),
            QString::fromLatin1(c.want))
            << c.parent << " " << c.last;
}

TEST_P(ChartOfAccounts, ProposalsPerLevelFromTheConfiguredLengths)
{
    const AccountLevels levels = ReadAccountLevels(year());
    // The own width is the level's length less its parent's: 2 - 1, 4 - 2 and 8 - 4 in the small
    // chart.
    EXPECT_EQ(levels.ownWidth(2), 1);
    EXPECT_EQ(levels.ownWidth(3), 2);
    EXPECT_EQ(levels.ownWidth(4), 4);
    const struct
    {
        const char* parent;
        int childLevel;
        const char *last, *want;
    } cases[] = {
        {"1", 2, "13", "14"},
        {"6", 2, "62", "63"},
        {"11", 3, "1102", "1103"},
        {"13", 3, "", "1301"},
        {"1101", 4, "11010002", "11010003"},
        {"1102", 4, "", "11020001"},
    };
    for (const auto& c : cases) {
        const QString parent = QString::fromLatin1(c.parent);
        // Empty when the parent has no child yet, as for 13 and 1102. The proposal does not look
        // at Can_Child: 1102 may not have details and still gets 11020001, which New_Acc_Code then
        // refuses with -5.
        const QString last = LastChildCode(year(), parent);
        EXPECT_EQ(last, QString::fromLatin1(c.last)) << c.parent;
        const QString next = NextAccountCode(parent, last, levels.ownWidth(c.childLevel));
        EXPECT_EQ(next, QString::fromLatin1(c.want)) << c.parent;
        // The proposal's length must lead back to the level it was made for: 1301 has four
        // characters, which is level 3.
        EXPECT_EQ(levels.levelOfLength(int(next.size())), c.childLevel) << c.parent;
    }
}

// Refusals first, then two accounts that are made, then a duplicate. The order matters, because
// the refusals must leave the chart untouched for the checks that follow.
TEST_P(ChartOfAccounts, NewAccCodeAnswersAndTheParentsHasChild)
{
    const struct
    {
        const char *code, *name;
        int want;
    } cases[] = {
        {"123", "Three digits", -1},
        {"11a1", "Not digits", -1},
        {"", "Empty", -1},
        {"1103", "", -3},
        {"12010001", "Under a posted account", -2},
        {"21", "No group 2", -4},
        {"11020001", "Under a subsidiary without details", -5},
    };
    // No level is three characters long, so 123 fails by its length, while 11a1 has a proper
    // length and fails by its letter. 12010001 fails because its parent 1201 has an article in
    // Sanad, and 21 because there is no account 2.
    for (const auto& c : cases) {
        EXPECT_EQ(newAccCode(QString::fromLatin1(c.code), QString::fromLatin1(c.name)), c.want)
            << c.code;
        // None of the refused codes is in the small chart, so a count of 0 shows that the refusal
        // stored nothing.
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("SELECT COUNT(*) FROM Accounting_Code "
                                               "WHERE Acc_Code = :C"),
                                {{QStringLiteral("C"), QString::fromLatin1(c.code)}})
                      .toInt(),
                  0)
            << c.code;
    }
    // The parents of the two refused details must not be marked as having a child.
    EXPECT_EQ(hasChild(QStringLiteral("1201")), QStringLiteral("0"));
    EXPECT_EQ(hasChild(QStringLiteral("1102")), QStringLiteral("0"));

    // Made: its level and parent from the lengths, and the parent has a child now.
    EXPECT_EQ(hasChild(QStringLiteral("13")), QStringLiteral("0"));
    // The spaces around both values must be gone in the stored row: the query below finds the
    // account by the exact code '1301' and expects the bare name.
    EXPECT_EQ(newAccCode(QStringLiteral(" 1301 "), QStringLiteral(" Staff loans "), false), 0);
    Query made(year(), QStringLiteral("SELECT Acc_Name, Acc_Level, P_Code, Can_Child, Has_Child "
                                      "FROM Accounting_Code WHERE Acc_Code = '1301'"));
    // Without a row the columns below have nothing to read, so the test stops here instead of
    // going on.
    ASSERT_TRUE(made.first());
    EXPECT_EQ(made.at(0).toString(), QStringLiteral("Staff loans"));
    EXPECT_EQ(made.at(1).toInt(), 3);
    EXPECT_EQ(made.at(2).toString(), QStringLiteral("13"));
    EXPECT_EQ(made.at(3).toInt(), 0);
    EXPECT_EQ(made.at(4).toInt(), 0);
    // Closed before hasChild runs its own statement on the same connection.
    made.close();
    EXPECT_EQ(hasChild(QStringLiteral("13")), QStringLiteral("1"));
    // A group has no parent.
    EXPECT_EQ(newAccCode(QStringLiteral("5"), QStringLiteral("Equity")), 0);
    // The parent of a group is stored as null, not as an empty text.
    EXPECT_TRUE(Query::scalar(year(), QStringLiteral("SELECT P_Code FROM Accounting_Code WHERE "
                                                     "Acc_Code = '5'"))
                    .isNull());

    // A code in use is the primary key's violation, shown as the duplicate's own text; the
    // parent stays as it was.
    try {
        // 1101 has a valid length and an existing parent, so none of the numbered refusals applies
        // and the insert itself meets the key.
        newAccCode(QStringLiteral("1101"), QStringLiteral("Again"));
        ADD_FAILURE() << "a duplicate code was stored";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isDuplicate(QStringLiteral("PK_Accounting_Code"))) << e.what();
        // The constraint's name selects the text: with PK_Accounting_Code in the map the user sees
        // its entry and not the general "insert failed".
        EXPECT_EQ(ui::CaughtErrorText(
                      e, QStringLiteral("insert failed"),
                      {{QStringLiteral("PK_Accounting_Code"), QStringLiteral("duplicate")}}),
                  QStringLiteral("duplicate"));
    }
    // The failed insert must not have renamed the existing account.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Acc_Name FROM Accounting_Code WHERE "
                                                   "Acc_Code = '1101'"))
                  .toString(),
              QStringLiteral("Cash boxes"));
}

TEST_P(ChartOfAccounts, VisibleAccountsFollowTheUsersList)
{
    // The three forms of Vi_Acc: the word ALL, a list with a space after the comma, and null.
    year().execute(QStringLiteral("INSERT INTO Users (User_Code, User_Name, Vi_Acc) VALUES ('1', "
                                  "'a', 'ALL'), ('2', 'b', '1102, 4101'), ('3', 'c', NULL)"));
    const QStringList all = codes(ReadFinalAccounts(year(), QString(), {}));
    // Codes sort as text and not as numbers, so 11010001 comes before 1102.
    EXPECT_EQ(
        all, (QStringList{"11010001", "11010002", "1102", "1201", "4101", "4102", "6101", "6201"}));
    const struct
    {
        const char* user;
        QStringList want;
    } cases[] = {{"1", all}, {"2", {"1102", "4101"}}, {"3", all}, {"9", all}, {"", all}};
    // Only user 2 is limited. A null list, the unknown user 9 and an empty user code all give the
    // whole list.
    for (const auto& c : cases)
        EXPECT_EQ(codes(ReadFinalAccounts(year(), QString::fromLatin1(c.user), {})), c.want)
            << c.user;
    // The same list limits the level search. The parents 11 and 41 are not added for the two
    // visible accounts.
    EXPECT_EQ(codes(ReadLevelAccounts(year(), QStringLiteral("2"), AllCode, {})),
              (QStringList{"1102", "4101"}));
}

TEST_P(ChartOfAccounts, AccountingKindLeavesOutThePurchaseAndSalesAccounts)
{
    master().execute(QStringLiteral("UPDATE Co_Options SET Accountingkind = 0 WHERE Co_Id = 1"));
    // The kind is kept per company in the master database and is found through the name of the
    // year's database; 0 is perpetual and 1 periodic.
    EXPECT_EQ(ReadAccountingKind(master(), inst().yearDb()), AccountingKind::Perpetual);
    master().execute(QStringLiteral("UPDATE Co_Options SET Accountingkind = 1 WHERE Co_Id = 1"));
    EXPECT_EQ(ReadAccountingKind(master(), inst().yearDb()), AccountingKind::Periodic);
    // No fiscal year of that database: periodic.
    EXPECT_EQ(ReadAccountingKind(master(), QStringLiteral("Other_1403")), AccountingKind::Periodic);

    const struct
    {
        // The two accounts of AutoCode, Acc_KH and Acc_FO; nullptr stands for a null column.
        const char *kh, *fo;
        AccountingKind kind;
        QStringList prefixes, want;
    } cases[] = {
        // Perpetual: the accounts under the parents of the two accounts.
        {"6101",
         "4101",
         AccountingKind::Perpetual,
         {"61", "41"},
         {"11010001", "11010002", "1102", "1201", "6201"}},
        // Periodic: their whole groups.
        {"6101",
         "4101",
         AccountingKind::Periodic,
         {"6", "4"},
         {"11010001", "11010002", "1102", "1201"}},
        // A missing value leaves out nothing on its side.
        {nullptr,
         "4101",
         AccountingKind::Periodic,
         {"4"},
         {"11010001", "11010002", "1102", "1201", "6101", "6201"}},
        {nullptr,
         nullptr,
         AccountingKind::Perpetual,
         {},
         {"11010001", "11010002", "1102", "1201", "4101", "4102", "6101", "6201"}},
    };
    for (const auto& c : cases) {
        // AutoCode holds only the row of the current case, so prefixes of an earlier case cannot
        // leak into this one.
        year().execute(QStringLiteral("DELETE FROM AutoCode"));
        Query(year(), QStringLiteral("INSERT INTO AutoCode (Acc_KH, Acc_FO) VALUES (:K, :F)"))
            .bind(QStringLiteral("K"),
                  c.kh ? db::Value(c.kh) : db::Value::null(db::Value::Type::Text))
            .bind(QStringLiteral("F"),
                  c.fo ? db::Value(c.fo) : db::Value::null(db::Value::Type::Text))
            .exec();
        // With 6101 the perpetual kind gives prefix 61, which leaves 6201 in the list; the
        // periodic kind gives 6, which takes 6201 out too. The Acc_KH prefix comes first.
        const QStringList prefixes = ExcludedPrefixes(year(), c.kind);
        EXPECT_EQ(prefixes, c.prefixes) << int(c.kind) << " " << (c.fo ? c.fo : "-");
        EXPECT_EQ(codes(ReadFinalAccounts(year(), QString(), prefixes)), c.want)
            << int(c.kind) << " " << (c.fo ? c.fo : "-");
    }
}

TEST_P(ChartOfAccounts, LevelSearchAndTreeConditions)
{
    const AccountLevels levels = ReadAccountLevels(year());
    const struct
    {
        const char* typed;
        TSearchType type;
        const char* prefix;
        QStringList want;
    } cases[] = {
        {"", SGoroh, "", {"1", "4", "6"}},
        {"1", SKoll, "1", {"11", "12", "13"}},
        {"6", SKoll, "6", {"61", "62"}},
        // The configured lengths: a general account has two characters here.
        {"11", SMoein, "11", {"1101", "1102"}},
        {"110", SMoein, "11", {"1101", "1102"}},
        {"1101", STafzil, "1101", {"11010001", "11010002"}},
        {"110100", STafzil, "1101", {"11010001", "11010002"}},
    };
    // The length of the typed text picks the level to list, and the prefix is cut to a full parent
    // code. "110" lies between the lengths 2 and 4, so it is cut to 11 and lists the subsidiaries;
    // "110100" is cut to 1101 and lists its details.
    for (const auto& c : cases) {
        const LevelSearch s = LevelSearchForTyped(QString::fromLatin1(c.typed), levels);
        EXPECT_EQ(s.type, c.type) << c.typed;
        EXPECT_EQ(s.prefix, QString::fromLatin1(c.prefix)) << c.typed;
        EXPECT_EQ(codes(ReadLevelAccounts(year(), QString(), s.type, s.prefix)), c.want) << c.typed;
    }
    // With no prefix and no user limit AllCode returns the whole small chart, groups included.
    EXPECT_EQ(ReadLevelAccounts(year(), QString(), AllCode, {}).size(), 18);
    // A typed prefix is a bound value, never SQL.
    EXPECT_TRUE(
        ReadLevelAccounts(year(), QString(), SKoll, QStringLiteral("1' OR '1'='1")).isEmpty());

    // The tree: the children of Jary's '101' parents left out; the caller's parent groups.
    year().execute(QStringLiteral("INSERT INTO Jary (J_Code, E_Code) VALUES ('1101', '101'), "
                                  "('41', '102')"));
    // Jary marks 1101 with '101', so its two details drop out and 18 accounts become 16. The mark
    // '102' on 41 has no such effect, and 1101 itself stays.
    const QStringList tree = codes(ReadTreeAccounts(year(), QString()));
    EXPECT_FALSE(tree.contains(QStringLiteral("11010001")));
    EXPECT_TRUE(tree.contains(QStringLiteral("1101")));
    EXPECT_TRUE(tree.contains(QStringLiteral("4101")));
    EXPECT_EQ(tree.size(), 16);
    // Given parent groups, the tree holds what lies below them at every level, but not the groups
    // 4 and 6 themselves.
    EXPECT_EQ(
        codes(ReadTreeAccounts(year(), QString(), {QStringLiteral("4"), QStringLiteral("6")})),
        (QStringList{"41", "4101", "4102", "61", "6101", "62", "6201"}));
}

TEST(AccountWordFilters, LiteralWordsWithoutRegardToCase)
{
    const struct
    {
        const char *value, *typed;
        // "all" is the answer of ContainsAllWords, which takes the words in any order; "pattern"
        // is that of MatchesWordPattern, which needs them in the typed order. "sales+goods" passes
        // both although "of" stands between the words, and "goods sales" passes only the first.
        bool all, pattern;
    } cases[] = {
        {"Sales of goods", "", true, true},
        {"Sales of goods", "goods sales", true, false},
        {"Sales of goods", "goods+sales", true, false},
        {"Sales of goods", "sales+goods", true, true},
        {"Sales of goods", "SALES of", true, true},
        {"Sales of goods", "of sales", true, false},
        {"Sales of goods", "services", false, false},
        // Wild cards and quotes are plain characters.
        {"Sales of goods", "*", false, false},
        {"Sales of goods", "%", false, false},
        {"50% off", "50%", true, true},
        {"O'Neil", "o'n", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ContainsAllWords(QString::fromLatin1(c.value), QString::fromLatin1(c.typed)),
                  c.all)
            << c.value << " / " << c.typed;
        EXPECT_EQ(MatchesWordPattern(QString::fromLatin1(c.value), QString::fromLatin1(c.typed)),
                  c.pattern)
            << c.value << " / " << c.typed;
    }
}

} // namespace
