#pragma once

// The local scratch database TmpDB of a cash station: a SQLite file of its own holding the
// working invoices of open sale windows (TmpHFactor, TmpDFactor, TmpFOU) with the triggers
// that keep the header sums, and the local procedure N_TmpBill_Record. A new file gets the
// objects the program has always shipped with; the two upgrades then bring it to this
// version, as they do for an older file.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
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
bool TmpDbNeedsDutyUpgrade(db::Connection& c);
// What the file lacks of a complete TmpDB of this version: tables ("TmpDVajh"), columns
// ("TmpFOU.NPointID"), triggers and indexes by name, and "TmpDBVer row" when its one row is
// missing. The model is a file built by this program, so the list never falls behind.
QStringList TmpDbMissing(db::Connection& c);
inline bool TmpDbIsWhole(db::Connection& c)
{
    return TmpDbMissing(c).isEmpty();
}
// Brings an open file to this version in one transaction: the version and duty upgrades when
// their marks are missing, then the local payment tables. A process killed half-way leaves
// the file as it was before. Answers how many statements failed (each logged).
int UpgradeTmpDb(db::Connection& c);
// Opens (creating it first when missing) and upgrades the TmpDB of a folder on `c`. A file
// that SQLite cannot read (not a database, damaged, cut short), or that is still not complete
// after the upgrade (left half-made by an older version, a full disk), is built again under a
// name of its own, with every working invoice that can be read whole copied over with its
// lines, additions, deductions and payments, and then put in place; the old file is kept as
// "TmpDB.db.damaged". Throws DbError when no complete file can be had.
struct TmpDbRepair
{
    bool damaged = false; // the file could not be read and was made again
    int kept = 0;         // the working invoices copied into a file made again
};
TmpDbRepair OpenTmpDb(const QString& folder, db::Connection& c);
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
