#pragma once

// Server bodies of the shared short-input dialogs that answer rows rather than values: the
// numbers missing from the voucher sequence and the issued invoices of a party.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>

namespace tavrik::database {

// The voucher numbers (M_Num of HeadS, or of HeadS2 for the second set) missing between 1 and
// the highest number in use, in ascending order, at most `limit` of them.
inline constexpr int kMissingVoucherLimit = 1000;
QList<int> FindMissSanad(db::Connection& c, bool secondSet = false,
                         int limit = kMissingVoucherLimit);

// One issued invoice of the invoice lists (`usp_RepFactor`).
struct RepFactorRow
{
    QString kind;       // RepFactorKindText: which invoice book the row comes from
    qint64 NuGhabz = 0; // the money receipt linked to the invoice, 0 when none
    qint64 NuFactor = 0;
    QString TarafFactor; // the party's name, at most 60 characters
    QString AccCode;     // the party's account code
    qint64 NuSanad = 0;  // the voucher of the invoice, 0 while none is posted
    QString ShDate;      // solar date text
    Currency SumPrice, SumTakhfif, Ezafat, Kosorat, Sum_Tax;
    Currency Mande() const { return Sum_Tax + Ezafat + SumPrice - (Kosorat + SumTakhfif); }
};

namespace RepFactorKindText {
inline const QString Wholesale = QStringLiteral("ف.عمده");
inline const QString Retail = QStringLiteral("ف.خرده");
inline const QString SalesReturn = QStringLiteral("ب.فروش");
} // namespace RepFactorKindText

// F_Kind of usp_RepFactor.
enum RepFactorKind : int
{
    RF_Purchase = 0,
    RF_Sale = 1, // the wholesale and the counter invoices
    RF_PurchaseReturn = 2,
    RF_SalesReturn = 3
};

// The issued invoices of one kind, by date then number; an invalid date is no limit on that
// side, an empty account code lists every party. The purchase books have no tables in this
// database yet, so their kinds answer no rows.
QList<RepFactorRow> usp_RepFactor(db::Connection& c, int F_Kind, const QDate& AzDate = {},
                                  const QDate& TaDate = {}, const QString& AccCode_Taraf = {});

} // namespace tavrik::database
