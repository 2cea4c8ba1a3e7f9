#pragma once

// The stock ledger of one goods item in one warehouse: its movements in a date range
// (`Kardex_Kala`, one row per Kardex row with the document behind it) and the balance before
// the range with the totals in and out within it (the procedure `MandehKala`). C++ routines,
// one for both engines; every value is bound.
//
// The document behind a movement is its series and number (Doc_Kind, Doc_Nu): a counter sale
// and a warehouse document are found through the warehouse document header that names the same
// pair, whose NuGhabz is the warehouse document number; a production or a conversion (series
// MF) has no such header and is named by its ManFKala row; the invoices of the editor carry
// their own number in Doc_Nu (FO sale, KH purchase, BFO sales return, BKH purchase return).

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace tavrik::database {

struct KardexMovement
{
    qint64 RowID = 0; // the order of the movements: by date, then as written
    Quantity Khoroji; // out, at the stored column's three decimals
    Quantity Vorodi;  // in
    QString NOTE;     // the warehouse document's description
    QString ShDate;   // the solar day of the movement
    int NubFO = 0, NuBKH = 0, NuFO = 0, NuKH = 0;
    int NuGhabz = 0;   // the warehouse receipt or issue number, 0 when none
    bool Type = false; // true for a movement into the warehouse
};

// The movements of goods `kCode` in warehouse `aCode` from day `az` to day `ta` (both
// inclusive; an invalid date is no limit on that side), in their order. `expected` is how many
// the caller expects (room is made for them at once), 0 when it does not know.
QVector<KardexMovement> Kardex_Kala(db::Connection& c, const QString& aCode, const QString& kCode,
                                    const QDate& az, const QDate& ta, qsizetype expected = 0);

struct KardexTotals
{
    Quantity MandehAzGhabl; // the balance before day `az`
    Quantity Sum_Enter;     // in, within the range
    Quantity Sum_Exit;      // out, within the range
    qint64 movements = 0;   // the movements within the range
    qint64 lastRowId = 0;   // the newest Kardex row of the goods in the warehouse when counted
};

// What MandehKala answers: the balance before the range and the totals within it.
KardexTotals KardexBalance(db::Connection& c, const QString& aCode, const QString& kCode,
                           const QDate& az, const QDate& ta);

// `count` movements of the range from position `from` (0 the first), as `totals` (of the same
// range) counted them: rows written after it are left out, so the pages of one computation
// fit together. Each RowID is its position + 1.
QVector<KardexMovement> KardexPage(db::Connection& c, const QString& aCode, const QString& kCode,
                                   const QDate& az, const QDate& ta, const KardexTotals& totals,
                                   qsizetype from, qsizetype count);

// In minus out of the range's movements before position `from`, exact.
Quantity KardexSumBefore(db::Connection& c, const QString& aCode, const QString& kCode,
                         const QDate& az, const QDate& ta, const KardexTotals& totals,
                         qsizetype from);

} // namespace tavrik::database
