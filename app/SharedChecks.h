#pragma once

// Small shared checks and lookups of the business layer: the goods-code lookup of the scan
// box, account names, document links, the accounting headings a document needs, the goods'
// tracking flags, the fixed state of a voucher, the national identity code, the search
// pattern of the list windows, the Persian texts of the grid filter and
// the two text routines of the serial card-terminal request.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace tavrik::app {

// result := value unless it is null, else the default.
void VarDefault(const QVariant& value, const QVariant& def, QVariant& result);

// uspLockUpKala for a warehouse and a scanned or typed text: the code it answers (which may be
// empty), nullopt when it answers that nothing matches. A database error is thrown.
std::optional<QString> FindKalaCode(db::Connection& c, const QString& A_Code,
                                    const QString& searchText);
// The goods a scanned or typed text names in a warehouse (uspLockUpKala). False with an empty
// code when nothing matches; a database error is logged and answers the same.
bool LookUpKalaCode(db::Connection& c, const QString& A_Code, const QString& searchText,
                    QString& K_Code);
// The trimmed account name; empty for no such account or a null name.
void GetAccNameByCode(db::Connection& c, const QString& Acc_Code, QString& name);
// TaxRef from the character after its first ';' (all of it without one).
QString TaxRefOf(const QString& stored);
void GetLinkNumberRef(db::Connection& c, std::int64_t LinkId, QString& RefNu, QString& RefShDate,
                      QString& RefNote, QString& TaxRef);
// Whether the voucher is fixed; a null flag counts as fixed, a missing voucher as not.
bool IsSanadFixed(db::Connection& c, int voucherNumber);

// The accounting headings of AutoCode each kind of document needs; each shows its message and
// answers false when one is not set.
bool CheckTradeAccounts(db::Connection& c);
bool CheckServiceAccounts(db::Connection& c);
bool CheckReceiptAccounts(db::Connection& c);
// Kind 0 cash, 1 term documents; kinds 2, 3 and 4 need nothing.
bool CheckVajhAccountsOfKind(db::Connection& c, int kind);

// A goods item's tracking flags: the flag (false for no such goods), with the message when it
// is off and `show` is set.
bool CheckModelFlag(db::Connection& c, const QString& K_Code, bool show);
bool CheckExpiryFlag(db::Connection& c, const QString& K_Code, bool show);
bool CheckSerialFlag(db::Connection& c, const QString& K_Code, bool show);

// Appends the search pattern of a text: "*text*" for one phrase, else each word (split at
// spaces, '+' and '-') followed by '*'.
void BuildLikePattern(const QString& searchText, QString& pattern);
// The Iranian national identity code: ten digits, not one digit repeated, check digit right.
bool CheckNationalCode(const QString& code);

// The grid library's filter texts and their Persian texts, in the order they are replaced.
const QList<std::pair<QString, QString>>& GridFilterTexts();
// Makes GridText answer the Persian texts (once, at start).
void LocalizeGridFilterTexts();
// A grid library text as shown: its Persian text once localized, else itself.
QString GridText(const QString& text);

QString PadLeftText(const QString& text, QChar fill, int width);
// request + tag + the value's length as three digits + value.
QString AddTerminalField(const QString& tag, const QString& value, QString& request);

namespace CheckTexts {
inline const QString TradeAccounts =
    QStringLiteral("براي استفاده از فاکتورها ابتدا بايد صرفصلهاي مربوط به فاکتورها را ايجاد و به "
                   "سيستم معرفي نماييد\r\r"
                   "براي ايجاد سرفصلها از قسمت تعريف و اصلاح کدهاي حسابداري استفاده نماييد\r"
                   "در قسمت تنظيمات ، سرفصلهاي ايجاد شده را به سيستم معرفي نماييد");
inline const QString ServiceAccounts =
    QStringLiteral("براي استفاده از فاکتور خدمات بايد حساب  مربوط به فاکتور خدمات را ايجاد و به "
                   "سيستم معرفي نماييد\r\r"
                   "براي ايجاد کدها  از قسمت تعريف و اصلاح هزينه ها و درآمدها استفاده نماييد\r"
                   "در قسمت تنظيمات ، کدهاي ايجاد شده را به سيستم معرفي نماييد");
inline const QString ReceiptAccounts =
    QStringLiteral("براي دريافت يا پرداخت وجه ابتدا بايد صرفصلهاي مربوط به وجوه را ايجاد و به "
                   "سيستم معرفي نماييد\r\r"
                   "براي ايجاد سرفصلها از قسمت تعريف و اصلاح کدهاي حسابداري استفاده نماييد\r"
                   "در قسمت تنظيمات ، سرفصلهاي ايجاد شده را به سيستم معرفي نماييد");
inline const QString CashAccounts =
    QStringLiteral("براي اينکه بتوان وجه نقد دريافت يا پرداخت نماييد ابتدا بايد سرفصلهاي مربوطه "
                   "در قسمت تنظيمات برنامه مقدار دهي شوند");
inline const QString TermAccounts =
    QStringLiteral("براي اينکه بتوان اسناد مدتي دريافت يا پرداخت نماييد ابتدا بايد سرفصلهاي "
                   "مربوطه در قسمت تنظيمات برنامه مقدار دهي شوند");
inline const QString NoModels =
    QStringLiteral("براي کالاي مورد نظر ، طرح هاي مختلف تعريف نشده است");
inline const QString NoExpiry = QStringLiteral("براي کالاي مورد نظر ، تاريخ انقضا تعريف نشده است");
inline const QString NoSerial = QStringLiteral("براي کالاي مورد نظر ، سريال تعريف نشده است");
} // namespace CheckTexts

} // namespace tavrik::app
