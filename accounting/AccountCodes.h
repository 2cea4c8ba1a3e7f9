#pragma once

// The chart of accounts as its windows read it: the level lengths of Accounting_Lvl, the next
// code proposed under a parent, the accounts a user may see (Vi_Acc of Users), the final
// accounts of the list less the accounting-kind exclusion, the accounts of one level under a
// prefix, and the word matches the pickers filter their loaded rows with. Codes are digit
// texts: a code of level n is its parent's code (level n - 1) followed by the level's own part.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrik::accounting {

// Lvl_Len of the levels 1 to 5 (0 for a level that has no row).
struct AccountLevels
{
    int len[5] = {};

    // Lvl_Len of level 1..5, 0 outside.
    int length(int level) const;
    // The width of the level's own part: its length less the parent level's.
    int ownWidth(int level) const;
    // The level whose codes have n characters, 0 when none does.
    int levelOfLength(int n) const;
};

AccountLevels ReadAccountLevels(db::Connection& c);

// The code proposed under `parent` for a level whose own part is `ownWidth` digits wide: the
// last child's own part plus one, padded with zeros on the left to the width (a result wider
// than the width stays whole, and the length test refuses it); without a child, 1 padded to
// the width.
QString NextAccountCode(const QString& parent, const QString& lastChild, int ownWidth);
// The greatest code in text order among the children of `parent`; empty when it has none.
QString LastChildCode(db::Connection& c, const QString& parent);

// One account of the chart.
struct AccountRow
{
    QString code, name, parent, parentName, desc;
    int level = 0;
    bool hasChild = false, canChild = true;
    // Only final accounts take voucher articles: level 3 or deeper, no children.
    bool isFinal() const { return level >= 3 && !hasChild; }
};

// Every account `userCode` may see (Vi_Acc of the user's Users row, "ALL", null or no row: all
// of them), in code order.
QList<AccountRow> ReadVisibleAccounts(db::Connection& c, const QString& userCode);

// The tree of the code picker: the visible accounts less those whose parent is listed in Jary
// with E_Code '101'; with `parentGroups` given, only the accounts whose parent code begins with
// one of those texts (the invoice additions' "first character of the parent in 1, 2").
QList<AccountRow> ReadTreeAccounts(db::Connection& c, const QString& userCode,
                                   const QStringList& parentGroups = {});

// The accounting kind of the company (Accountingkind of Co_Options in QV_MDB): 0 perpetual
// inventory, 1 periodic (also for a missing company row).
enum class AccountingKind
{
    Perpetual = 0,
    Periodic = 1
};
// Read from the master database for the company whose fiscal year lives in `yearDbName`.
AccountingKind ReadAccountingKind(db::Connection& master, const QString& yearDbName);

// The code prefixes the final-account list leaves out: with perpetual accounting the parents
// of the purchase and sales accounts of AutoCode (Acc_KH, Acc_FO), with periodic accounting
// their first characters (their whole groups). A missing AutoCode value leaves out nothing.
QStringList ExcludedPrefixes(db::Connection& c, AccountingKind kind);
// The visible final accounts with their parent's name, less the accounts under `excluded`.
QList<AccountRow> ReadFinalAccounts(db::Connection& c, const QString& userCode,
                                    const QStringList& excluded);

// The levels of the level search.
enum TSearchType
{
    SGoroh,
    SKoll,
    SMoein,
    STafzil,
    AllCode
};

// The visible accounts of the level search, with their parent's name, in code order: the level
// of `type` whose code begins with `prefix` (the whole prefix; none for SGoroh), or every
// account for AllCode.
QList<AccountRow> ReadLevelAccounts(db::Connection& c, const QString& userCode, TSearchType type,
                                    const QString& prefix);

// The level and prefix the voucher-article dialog searches for a code typed so far: shorter
// than level 1, the groups; then each level's accounts under the typed code's parent part.
struct LevelSearch
{
    TSearchType type = SGoroh;
    QString prefix;
};
LevelSearch LevelSearchForTyped(const QString& typed, const AccountLevels& levels);

// Word filters on loaded rows, literal comparisons without regard to case. Every word of the
// typed text (split at spaces, '+' and '-') occurs somewhere in `value`; a blank text matches.
bool ContainsAllWords(const QString& value, const QString& typed);
// The level search's pattern: without '+' or '-' the whole trimmed text occurs in `value`;
// with them, its words occur in that order.
bool MatchesWordPattern(const QString& value, const QString& typed);

} // namespace tavrik::accounting
