#pragma once

// What the back office sets up for the counter outside the program: cash stations, cashier
// groups and cashiers, shift schedules and open shifts. Used by tavrik-admin and the demo;
// each function writes in the caller's connection (and transaction, when one is open) and
// throws DbError, or SetupError for input it refuses.

#include "database/procedures/login_password.h"
#include "platform/base/Error.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <stdexcept>

namespace tavrik::database {

class SetupError : public tavrik::Error
{
public:
    using tavrik::Error::Error;
};

struct CashPrinter
{
    bool active = false;
    QString name;
    int copies = 1;
    QString templateFile;
};

struct CashStation
{
    QString code;      // Ch_Code
    QString name;      // Ch_Name
    QString hostName;  // Ch_PcName: the computer the station runs on
    QString warehouse; // Defult_A_Code (must exist in AnbarId when given)
    QString person;    // Defult_G_Code (must exist in Guys when given)
    CashPrinter printer1, printer2;
    QString scalePort, drawerPort, displayPort; // a device is in use when its port is given
};
// Returns Ch_Id. Refuses a code or host name already in use (host names compared without
// case, as host names are).
qint64 AddCashStation(db::Connection& c, const CashStation& s);

// Capability and accessibility texts: "0" and "1" characters, at most 20 and 2 significant.
void AddCashierGroup(db::Connection& c, int id, const QString& name, const QString& capability,
                     const QString& accessibility);

// Back-office rights of a cashier group, applied at its cashiers' login: each pair is a right's
// name and its members (empty: all). Stored as given, a right named again replaces its members;
// the caller checks the names (the access-rights record lives above this library).
void GrantCashierGroupRights(db::Connection& c, int groupId,
                             const QList<std::pair<QString, QString>>& rights);

struct CashierSpec
{
    QString code;     // Chr_Code
    QString name;     // Chr_Name
    QString family;   // Chr_Famil
    QString userName; // as the cashier will type it
    int groupId = 0;
    QString account;     // Chr_AccCode, optional
    QString diffAccount; // Chr_KasrEzafeAcc, optional
};
// Stores the password only as its hash. Returns Chr_Id.
qint64 AddCashier(db::Connection& c, const CashierSpec& s, const QString& password,
                  PasswordStrength strength = PasswordStrength::Standard);
// Clears the cashier's count of wrong passwords and makes it active again. False when there
// is no such cashier.
bool ResetCashierLogin(db::Connection& c, const QString& cashierCode);

struct ShiftTimes
{
    QString from; // "hh:mm:ss"
    QString to;
};
struct ScheduleRows
{
    qint64 headerId = 0;
    QList<qint64> shiftRowIds; // D_Pos_Schedule.Row_Id, in the order given
};
// A schedule over a date range with its shifts (time ranges of each day).
ScheduleRows AddSchedule(db::Connection& c, const QString& name, const QDate& from, const QDate& to,
                         const QList<ShiftTimes>& shifts);
// Puts a cashier at a station for one shift row of a schedule.
void AssignWorkShift(db::Connection& c, qint64 shiftRowId, const QString& cashierCode,
                     const QString& stationCode);
// Opens the shift of a shift row on a date; returns PSh_ID. Refuses a date outside the
// schedule and a shift already open on that date.
qint64 OpenShift(db::Connection& c, qint64 shiftRowId, const QDate& date);

// "hh:mm:ss" with hours 00..23; a "hh:mm" text gets ":00". Empty when not a time.
QString NormaliseShiftTime(const QString& text);

} // namespace tavrik::database
