#pragma once

// The term cheques a customer gives for a retail invoice: each is a line of kind "1" of the
// invoice's temporary payment, written at once; the checks of an entry in their order.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::retail {

struct ChequeEntry
{
    QString account; // the received-cheques account shown in the dialog
    QString chequeNo, amount, dueDate, bank, endorser, jary, desc;
};

enum class ChequeField
{
    None,
    ChequeNo,
    Amount,
    DueDate,
    Bank,
    Desc,
    Jary
};

struct ChequeCheck
{
    bool ok = false;
    ChequeField focus = ChequeField::None;
    QString message;
};
ChequeCheck CheckVajhModati(const ChequeEntry& e);

// Writes the cheque line; RETURN_VALUE of the procedure (1 written, -1 refused). Throws
// DbError.
int SaveVajhModati(db::Connection& payments, qint64 vajhId, const QString& seAcc,
                   const ChequeEntry& e);
void DeleteCheque(db::Connection& payments, qint64 vajhId, qint64 sysNo);

struct ChequeLine
{
    qint64 V_SysNo = 0;
    QString Shdate, V_No, V_Desc, Ch_Place;
    Currency V_Price;
};
QList<ChequeLine> ChequeLines(db::Connection& payments, qint64 vajhId);
struct ChequeTotals
{
    int count = 0;
    Currency sum;
};
ChequeTotals ReadChequeTotals(db::Connection& payments, qint64 vajhId);

// "چ ش [ number ] به تاريخ (due)" with the right-to-left mark.
QString DefaultChequeDesc(const QString& chequeNo, const QString& dueDate);

namespace ChequeTexts {
inline const QString Caption = QStringLiteral("دريافت چک مدتي");
inline const QString NoAccount = QStringLiteral("حساب وجه مدتي را انتخاب نماييد");
inline const QString NoNumber = QStringLiteral("شماره چک را حتما\" بايد وارد کنيد.");
inline const QString Negative = QStringLiteral(
    "خدايا ، به اين برنامه نويسهاي بيچاره صبر بيشتري عنايت فرما\r\rمبلغ نمي تونه مقدار منفي داشته "
    "باشه!!!");
inline const QString NoAmount = QStringLiteral("لطفا\" مبلغ وجه نقد را مشخص فرماييد");
inline const QString BadDue = QStringLiteral("تاريخ سررسيد چک را بصورت صحيح وارد");
inline const QString NoBank = QStringLiteral("لطفا\" نام بانک را وارد نماييد");
inline const QString NoDesc = QStringLiteral("لطفا\" توضيح لازم براي چک را وارد نماييد");
inline const QString NoJary = QStringLiteral("جاري چک دريافتي را مشخص نماييد.");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد");
inline const QString SaveFailed = QStringLiteral("خطا در ثبت وجه چک");
inline const QString NothingToDelete = QStringLiteral("موردي براي حذف وجود ندارد.");
} // namespace ChequeTexts

} // namespace tavrik::retail
