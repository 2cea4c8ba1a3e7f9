#pragma once

// The local scratch database TmpDB of a cash station: a SQLite file of its own holding the
// working invoices of open sale windows (TmpHFactor, TmpDFactor, TmpFOU) with the triggers
// that keep the header sums, and the local procedure N_TmpBill_Record. A new file gets the
// objects the program has always shipped with; the two upgrades then bring it to this
// version, as they do for an older file.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QString>
#include <optional>

namespace tavrik::app {

inline const QString kTmpDbName = QStringLiteral("TmpDB");
inline const QString kTmpDbVersion = QStringLiteral("4.0.3.1");

// Settings of the TmpDB file in a folder.
db::ConnectionSettings TmpDbSettings(const QString& folder);

// Creates the file with its base objects; throws DbError.
void CreateTmpDb(const QString& folder);

// Whether the file needs the version upgrade (no TmpDBVer) or the duty upgrade (no K_Duty).
bool TmpDbNeedsVersionUpgrade(db::Connection& c);
// Every table, column and the version row the program uses are there (a TmpDB left half-made
// by an earlier start is not).
bool TmpDbIsWhole(db::Connection& c);
bool TmpDbNeedsDutyUpgrade(db::Connection& c);
// Run the upgrades statement by statement. A failed statement goes to the error log under
// "Update TmpDB DataBase" and the next one runs. Each answers how many statements failed.
int UpgradeTmpDbVersion(db::Connection& c);
int UpgradeTmpDbDuty(db::Connection& c);

// Deletes the working invoices of earlier days (their lines go with them).
void DeleteEarlierTmpHeaders(db::Connection& c, const QDate& today);

// The local procedure: inserts one goods line in one transaction and answers 1 with the new
// line's RowID in Id_NIR; on an error the transaction is rolled back and the error raised.
struct TmpBillRecord
{
    int Tmp_Id = 0;
    QString A_Code;
    QString K_Code;
    Quantity K_Qty;
    Quantity K_Qty2;
    Currency Price, Takhfif, Hazineh, K_Award, K_Profit, K_Tax, K_Duty;
    QString K_Kind = QStringLiteral("F"); // empty counts as "F"
    std::optional<qint64> KAward_PID;
};
int N_TmpBill_Record(db::Connection& c, const TmpBillRecord& r, qint64& Id_NIR);

} // namespace tavrik::app
