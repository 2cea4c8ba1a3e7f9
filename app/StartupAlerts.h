#pragma once

#include <optional>

// The start-up alerts: warnings about the company's data, built once when the alerts module
// is created, and the rule that decides whether a task reminder is due today. Neither is shown
// in this edition: the assistant that speaks them is never started.

#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrik::app {

struct TAlertTopic
{
    QString text;
    int id = 0;
};

// Day counts of the alerts (Xman), with their defaults for nulls.
struct TAlertDays
{
    int Alert_PCheqe_Date = 5;
    int Alert_InFlow_Date = 25;
    int Alert_Backup_Date = 3;
    int Alert_DCheqe_Date = 5;
    int Alert_Ghest_Date = 3;
    int Alert_FutureCommiment_Date = 5;
    int Alter_LoanDate = 5;
    int Alter_BrDayDate = 5;
    int Alter_TaxFactor = 4;
};

// Reads Xman and counts each switched-on alert; `days` receives the day counts (the first
// three become 0 when the alerts are off). Database errors are not caught.
QList<TAlertTopic> CreateXmanJoblist(db::Connection& year, TAlertDays& days);

// Days from today to the next birthday (0: today), -1 for a date that is none.
int DaysToNextBirthday(const QDate& birth, const QDate& today);
// A solar date text as "1405/9/26" or "1405/09/26", checked by the solar calendar.
std::optional<QDate> SolarTextDate(const QString& text);

// A reminder's recurrence row (Task_Recu); kind empty when the reminder has none.
struct TTaskRecurrence
{
    QString Rc_Kind;     // "d" daily, "w" weekly
    int Rc_Every = 0;    // days
    int Rc_EveryDay = 0; // weeks
    bool days[7] = {};   // Sunday .. Saturday
};
// Whether a reminder that began on `begin` and ends on `due` is due on `today`.
bool ReminderIsDue(const QDate& begin, const QDate& due, const TTaskRecurrence& r,
                   const QDate& today);

} // namespace tavrik::app
