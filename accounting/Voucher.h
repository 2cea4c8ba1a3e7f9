#pragma once

// One accounting voucher as the voucher window shows it: its header in HeadS (found by the
// number users see, M_Num) and its articles in Sanad (found by the header's article key,
// A_Num), with the document links of LinkNumber; the stepping order of the headers, the
// limits of an account's totals, the last hand-made article, and the voucher lists of the
// voucher search. Everything is read here; the writes are the procedures of
// VoucherProcedures.cpp.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::accounting {

// The largest number a voucher may be given by hand.
inline constexpr int kLargestVoucherNumber = 2147483600;
// The width of an article's text (Sanad.NOTE).
inline constexpr int kArticleNoteLength = 240;

struct VoucherHeader
{
    int aNum = 0;
    int mNum = 0;
    QDateTime date;
    bool fixed = false;
    bool balanced = false;
    Currency debit, credit;
    QString note, accountant;
};

struct VoucherLine
{
    qint64 rowId = 0; // Sanad.ID
    QString accCode, accName;
    Currency debit, credit;
    QString note, comment, expenseCenter;
    bool editFlag = false, autoCreate = false, creditSide = false;
    qint64 actCode = 0; // 0: typed by hand
    QDateTime entered;
    // The documents of the article's operation (0: none).
    int nuKH = 0, nuFO = 0, nuBKH = 0, nuBFO = 0, nuMoney = 0, nuCsc = 0, nuKHS = 0, nuFOS = 0,
        nuRetail = 0;
    qint64 dsId = 0;
    bool manual() const { return !editFlag && !autoCreate; }
};

// Which articles are shown and in which order.
enum class ArticleFilter
{
    All,
    Automatic,
    Manual
};
enum class ArticleOrder
{
    ByNature, // debit articles first, then credit, each by account code
    ByEntry   // in the order they were stored
};

std::optional<VoucherHeader> ReadVoucherHeader(db::Connection& c, int mNum);
QList<VoucherLine> ReadVoucherLines(db::Connection& c, int aNum,
                                    ArticleFilter filter = ArticleFilter::All,
                                    ArticleOrder order = ArticleOrder::ByNature);
// The sums of the voucher's shown articles (of the filter).
std::pair<Currency, Currency> ShownTotals(db::Connection& c, int aNum, ArticleFilter filter);

// The voucher a step from `current` reaches among the headers whose A_Num is not -1, in
// M_Num order: the one before or after it (staying at the first or last), the last one when
// `current` is none of them, nothing with one header or none.
std::optional<int> StepVoucher(db::Connection& c, std::optional<int> current, bool forward);
// The newest voucher (the greatest M_Num), or nothing.
std::optional<VoucherHeader> LastVoucher(db::Connection& c);

// An account that takes articles, with its totals and limits (a limit of 0 or less: none).
struct PostableAccount
{
    QString code, name, defaultNote;
    Currency debitTotal, creditTotal, debitLimit, creditLimit;
};
std::optional<PostableAccount> ReadPostableAccount(db::Connection& c, const QString& code);
// The trimmed name of any account, empty when there is none.
QString AccountName(db::Connection& c, const QString& code);
// Whether a new article of `debit` or `credit` on `a` stays within its limits: 0 it does, 1 the
// debit limit is passed, 2 the credit limit. Reaching a limit exactly is allowed.
int LimitPassed(const PostableAccount& a, Currency debit, Currency credit);

// The newest article typed by hand in the voucher of key `aNum` (no operation link).
std::optional<VoucherLine> LastManualLine(db::Connection& c, int aNum);

// The article ids of a copy, joined by ',' for CopySanad. Parsing keeps only whole positive
// numbers.
QString JoinArticleIds(const QList<qint64>& ids);
QList<qint64> ParseArticleIds(const QString& text);

// Vouchers as the voucher search lists them.
struct VoucherListRow
{
    int aNum = 0, mNum = 0;
    QString note, solarDate, accountant, lockedBy;
    bool fixed = false, balanced = false;
    Currency debit, credit;
    Currency remaining() const { return debit > credit ? debit - credit : credit - debit; }
};
enum class VoucherList
{
    All,         // every header but -1 and -2, newest first; the solar date range applies
    Empty,       // positive numbers without amounts, the last voucher left out, lowest first
    Open,        // not issued, the special vouchers left out unless `special`, newest first
    NotBalanced, // newest first
    OpenSecond   // not issued, of the substitute headers HeadS2, newest first
};
QList<VoucherListRow> ReadVoucherList(db::Connection& c, VoucherList which,
                                      const QString& fromSolar = {}, const QString& toSolar = {},
                                      bool special = false);
// The first and last day ("yyyy/mm/dd") of solar month 1-12 of solar year `year`.
std::pair<QString, QString> SolarMonthRange(int year, int month);

} // namespace tavrik::accounting
