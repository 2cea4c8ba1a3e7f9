/*
 * Checks and writes the rows a counter needs before cashiers can work at it. Functions that
 * validate their input do so through `require`, ahead of their first write, so a refusal leaves
 * nothing behind from that call. The rows build on each other: a cashier needs its group, a work
 * shift needs the schedule's shift row, the cashier and the station, and an open shift needs the
 * shift row. The ids AddSchedule returns for its shifts are what AssignWorkShift and OpenShift
 * take.
 */
#include "database/procedures/login_setup.h"

#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

namespace tavrik::database {

using db::Query;
using db::textOrNull;
using db::Value;

namespace {

// `sql` must have exactly one parameter, named :V. Only whether a row comes back counts; the
// selected column is not read.
bool rowExists(db::Connection& c, const QString& sql, const Value& v)
{
    Query q(c, sql);
    q.bind(QStringLiteral("V"), v);
    return q.first();
}

// Throws SetupError when `ok` is false, which ends the calling function. Both arguments are
// evaluated before the call, so the message is built even when the check passes and must not
// depend on its failing.
void require(bool ok, const QString& message)
{
    if (!ok)
        throw SetupError(message);
}

// `q` must be an INSERT with its values bound and a RETURNING clause whose first column is the new
// id. The statement runs here, not where it is bound; next() then steps onto the returned row.
qint64 insertReturningId(Query& q)
{
    q.exec();
    q.next();
    return q.at(0).toInt64();
}

// Accounts are optional for a cashier: a blank one passes, while any other text must be a code in
// Accounting_Code.
void requireAccount(db::Connection& c, const QString& acc)
{
    if (acc.trimmed().isEmpty())
        return;
    require(rowExists(c, QStringLiteral("SELECT Acc_Code FROM Accounting_Code WHERE Acc_Code = :V"),
                      acc.trimmed()),
            QStringLiteral("the account %1 does not exist").arg(acc.trimmed()));
}

} // namespace

QString NormaliseShiftTime(const QString& text)
{
    // Group 1 is the hour, 2 the minute, 3 the optional seconds with their colon and 4 the seconds
    // alone. Both hour digits are required, so "8:30" is no time, and neither is "24:00".
    static const QRegularExpression re(
        QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])(:([0-5][0-9]))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    // " 08:30 " becomes "08:30:00". The fixed width makes the texts sort in the order of the
    // times, which the comparison in AddSchedule relies on.
    return m.captured(1) + u':' + m.captured(2) + u':' +
           (m.captured(4).isEmpty() ? QStringLiteral("00") : m.captured(4));
}

qint64 AddCashStation(db::Connection& c, const CashStation& s)
{
    // The length is measured after trimming because the trimmed code is what gets stored and
    // looked up.
    require(!s.code.trimmed().isEmpty() && s.code.trimmed().size() <= 10,
            QStringLiteral("a station code of 1 to 10 characters is needed"));
    require(!s.hostName.trimmed().isEmpty(), QStringLiteral("the station's host name is needed"));
    require(!rowExists(c, QStringLiteral("SELECT Ch_Id FROM Cash WHERE Ch_Code = :V"),
                       s.code.trimmed()),
            QStringLiteral("a station with the code %1 exists already").arg(s.code.trimmed()));
    // Upper-casing both sides refuses "till-1" when "TILL-1" is bound already.
    require(!rowExists(c,
                       QStringLiteral("SELECT Ch_Id FROM Cash WHERE UPPER(Ch_PcName) = UPPER(:V)"),
                       s.hostName.trimmed()),
            QStringLiteral("a station is bound to the host %1 already").arg(s.hostName.trimmed()));
    // The default warehouse and person are optional: a blank one skips its lookup, a given one
    // must exist.
    if (!s.warehouse.trimmed().isEmpty())
        require(rowExists(c, QStringLiteral("SELECT A_Code FROM AnbarId WHERE A_Code = :V"),
                          s.warehouse.trimmed()),
                QStringLiteral("the warehouse %1 does not exist").arg(s.warehouse.trimmed()));
    if (!s.person.trimmed().isEmpty())
        require(rowExists(c, QStringLiteral("SELECT Guy_Code FROM Guys WHERE Guy_Code = :V"),
                          s.person.trimmed()),
                QStringLiteral("the person %1 does not exist").arg(s.person.trimmed()));
    // A printer not in use passes with any name and number of copies, and those values are still
    // written to its columns. For one in use, 0 or 256 copies are refused.
    for (const CashPrinter* p : {&s.printer1, &s.printer2})
        require(!p->active || (!p->name.trimmed().isEmpty() && p->copies >= 1 && p->copies <= 255),
                QStringLiteral("a printer in use needs its name and 1 to 255 copies"));

    Query q(c,
            QStringLiteral(
                "INSERT INTO Cash (Ch_Code, Ch_Name, Ch_PcName, Defult_A_Code, Defult_G_Code, "
                "P1_IsActive, P1_Name, P1_Qty, P1_FileName, P2_IsActive, P2_Name, P2_Qty, "
                "P2_FileName, Balance_IsActive, Balance_Port, MoneyBox_IsActive, MoneyBox_Port, "
                "Display_IsActive, Display_Port) VALUES (:Code, :Name, :Host, :A, :G, :P1, :P1N, "
                ":P1Q, :P1F, :P2, :P2N, :P2Q, :P2F, :B, :BP, :M, :MP, :D, :DP) RETURNING Ch_Id"));
    // The scale, drawer and display have no flag of their own in CashStation; each IsActive column
    // is derived from its port. A scale port of "COM3" stores 1 in Balance_IsActive, a blank one
    // stores 0.
    q.bind(QStringLiteral("Code"), s.code.trimmed())
        .bind(QStringLiteral("Name"), s.name.trimmed())
        .bind(QStringLiteral("Host"), s.hostName.trimmed())
        .bind(QStringLiteral("A"), textOrNull(s.warehouse.trimmed()))
        .bind(QStringLiteral("G"), textOrNull(s.person.trimmed()))
        .bind(QStringLiteral("P1"), s.printer1.active ? 1 : 0)
        .bind(QStringLiteral("P1N"), textOrNull(s.printer1.name.trimmed()))
        .bind(QStringLiteral("P1Q"), s.printer1.copies)
        .bind(QStringLiteral("P1F"), textOrNull(s.printer1.templateFile.trimmed()))
        .bind(QStringLiteral("P2"), s.printer2.active ? 1 : 0)
        .bind(QStringLiteral("P2N"), textOrNull(s.printer2.name.trimmed()))
        .bind(QStringLiteral("P2Q"), s.printer2.copies)
        .bind(QStringLiteral("P2F"), textOrNull(s.printer2.templateFile.trimmed()))
        .bind(QStringLiteral("B"), s.scalePort.trimmed().isEmpty() ? 0 : 1)
        .bind(QStringLiteral("BP"), textOrNull(s.scalePort.trimmed()))
        .bind(QStringLiteral("M"), s.drawerPort.trimmed().isEmpty() ? 0 : 1)
        .bind(QStringLiteral("MP"), textOrNull(s.drawerPort.trimmed()))
        .bind(QStringLiteral("D"), s.displayPort.trimmed().isEmpty() ? 0 : 1)
        .bind(QStringLiteral("DP"), textOrNull(s.displayPort.trimmed()));
    return insertReturningId(q);
}

void AddCashierGroup(db::Connection& c, int id, const QString& name, const QString& capability,
                     const QString& accessibility)
{
    // The star lets an empty text through, so a group may be created with no capability at all.
    // Neither text is trimmed, so a blank anywhere in it fails the match.
    static const QRegularExpression bits(QStringLiteral("^[01]*$"));
    // The caller chooses the group's id, it is not generated here; hence the check for one already
    // taken further down.
    require(id > 0, QStringLiteral("a cashier group id above 0 is needed"));
    require(bits.match(capability).hasMatch() && capability.size() <= 20,
            QStringLiteral("the capability text takes at most 20 characters 0 or 1"));
    require(bits.match(accessibility).hasMatch() && accessibility.size() <= 2,
            QStringLiteral("the accessibility text takes at most 2 characters 0 or 1"));
    require(
        !rowExists(c, QStringLiteral("SELECT ChrG_Id FROM CashierGroup WHERE ChrG_Id = :V"), id),
        QStringLiteral("the cashier group %1 exists already").arg(id));
    Query(c, QStringLiteral("INSERT INTO CashierGroup (ChrG_Id, ChrG_Name, ChrG_Capability, "
                            "ChrG_Accessibility) VALUES (:Id, :N, :C, :A)"))
        .bind(QStringLiteral("Id"), id)
        .bind(QStringLiteral("N"), name.trimmed())
        .bind(QStringLiteral("C"), capability)
        .bind(QStringLiteral("A"), accessibility)
        .exec();
}

// Replaces the named rights of an existing group and leaves its other rights as they are.
void GrantCashierGroupRights(db::Connection& c, int groupId,
                             const QList<std::pair<QString, QString>>& rights)
{
    require(rowExists(c, QStringLiteral("SELECT ChrG_Id FROM CashierGroup WHERE ChrG_Id = :V"),
                      groupId),
            QStringLiteral("there is no cashier group %1").arg(groupId));
    // An empty list would otherwise succeed without changing anything.
    require(!rights.isEmpty(),
            QStringLiteral("name at least one right with --right or a set with --set; "
                           "grant-rights --list names them"));
    // The rights are replaced together: the commit comes only after the last pair has been
    // written.
    db::Transaction t(c);
    for (const auto& [name, members] : rights) {
        // Deleting first makes the insert a replacement, whether or not the group had the right
        // before. A name that occurs twice in the list ends with the members of its later pair,
        // since that pair deletes the row of the earlier one.
        Query(c,
              QStringLiteral("DELETE FROM CashierGroupRights WHERE ChrG_Id = :G AND R_Name = :N"))
            .bind(QStringLiteral("G"), groupId)
            .bind(QStringLiteral("N"), name)
            .exec();
        Query(c, QStringLiteral("INSERT INTO CashierGroupRights (ChrG_Id, R_Name, R_Members) "
                                "VALUES (:G, :N, :M)"))
            .bind(QStringLiteral("G"), groupId)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("M"), members)
            .exec();
    }
    t.commit();
}

// Validates everything that can be refused, hashes the password last and inserts the cashier as
// active with no wrong passwords counted.
qint64 AddCashier(db::Connection& c, const CashierSpec& s, const QString& password,
                  PasswordStrength strength)
{
    require(!s.code.trimmed().isEmpty() && s.code.trimmed().size() <= 10,
            QStringLiteral("a cashier code of 1 to 10 characters is needed"));
    // The login compares the name as typed; blanks around it could never be typed back.
    require(!s.userName.isEmpty() && s.userName == s.userName.trimmed() && s.userName.size() <= 50,
            QStringLiteral("a user name of 1 to 50 characters without blanks around it is needed"));
    // Chk_CashierPass receives the typed password trimmed, so one stored with blanks around it
    // could not be matched. It is refused here instead of trimmed, so that nobody is given a
    // password other than the one entered.
    require(!password.trimmed().isEmpty() && password == password.trimmed() &&
                password.size() <= 50,
            QStringLiteral("a password of 1 to 50 characters without blanks around it is needed"));
    require(rowExists(c, QStringLiteral("SELECT ChrG_Id FROM CashierGroup WHERE ChrG_Id = :V"),
                      s.groupId),
            QStringLiteral("the cashier group %1 does not exist").arg(s.groupId));
    require(!rowExists(c, QStringLiteral("SELECT Chr_Id FROM Cashier WHERE Chr_Code = :V"),
                       s.code.trimmed()),
            QStringLiteral("a cashier with the code %1 exists already").arg(s.code.trimmed()));
    // Chr_UserName holds the scrambled form, so the check for a taken name has to compare keys.
    // The same key is then stored, which keeps the check and the row in agreement.
    const QString key = CashierUserNameKey(s.userName);
    require(
        !rowExists(c, QStringLiteral("SELECT Chr_Id FROM Cashier WHERE Chr_UserName = :V"), key),
        QStringLiteral("that user name is taken"));
    requireAccount(c, s.account);
    requireAccount(c, s.diffAccount);
    // Kind 'P' is the one Chk_CashierPass selects; with another kind the login would answer that
    // no such cashier exists.
    Query q(c,
            QStringLiteral("INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_Famil, Chr_Kind, "
                           "Chr_UserName, Chr_Pass, Chr_IsActive, Chr_GroupId, Chr_ErrPass, "
                           "Chr_AccCode, Chr_KasrEzafeAcc) VALUES (:Code, :Name, :Famil, 'P', :U, "
                           ":P, 1, :G, 0, :Acc, :Diff) RETURNING Chr_Id"));
    // pwdencrypt is slow and memory-hungry by design, so it runs only here, after the checks above
    // have passed; refused input costs no hash.
    q.bind(QStringLiteral("Code"), s.code.trimmed())
        .bind(QStringLiteral("Name"), s.name.trimmed())
        .bind(QStringLiteral("Famil"), s.family.trimmed())
        .bind(QStringLiteral("U"), key)
        .bind(QStringLiteral("P"), pwdencrypt(password, strength))
        .bind(QStringLiteral("G"), s.groupId)
        .bind(QStringLiteral("Acc"), textOrNull(s.account.trimmed()))
        .bind(QStringLiteral("Diff"), textOrNull(s.diffAccount.trimmed()));
    return insertReturningId(q);
}

// Leaves the password as it is. The answer comes from the number of rows matched, so a cashier who
// was already active with a count of 0 still gives true.
bool ResetCashierLogin(db::Connection& c, const QString& cashierCode)
{
    Query q(c, QStringLiteral(
                   "UPDATE Cashier SET Chr_ErrPass = 0, Chr_IsActive = 1 WHERE Chr_Code = :C"));
    q.bind(QStringLiteral("C"), cashierCode.trimmed()).exec();
    return q.rowsAffected() > 0;
}

// The header and each shift are separate inserts and no transaction is opened here; a caller that
// wants them all or nothing opens one around the call.
ScheduleRows AddSchedule(db::Connection& c, const QString& name, const QDate& from, const QDate& to,
                         const QList<ShiftTimes>& shifts)
{
    // The first and last day may be equal, which makes a schedule of one day.
    require(from.isValid() && to.isValid() && from <= to,
            QStringLiteral("a schedule needs a first day not after its last day"));
    require(!shifts.isEmpty(), QStringLiteral("a schedule needs at least one shift"));
    // The shifts are normalised and checked in a pass of their own, so one bad shift is refused
    // before the header is written.
    QList<ShiftTimes> times;
    for (const ShiftTimes& s : shifts) {
        const ShiftTimes t{NormaliseShiftTime(s.from), NormaliseShiftTime(s.to)};
        // Comparing as text is right because both sides are "hh:mm:ss" by now. A shift from 22:00
        // to 06:00 is refused, as "22:00:00" sorts after "06:00:00"; equal times pass.
        require(!t.from.isEmpty() && !t.to.isEmpty() && t.from <= t.to,
                QStringLiteral("the shift %1-%2 is not a time range of one day (hh:mm:ss-hh:mm:ss)")
                    .arg(s.from, s.to));
        times << t;
    }
    ScheduleRows r;
    Query h(c, QStringLiteral("INSERT INTO H_Pos_Schedule (PS_Name, PS_AzDate, PS_TaDate) VALUES "
                              "(:N, :F, :T) RETURNING Row_Id"));
    // Both days are stored as their midnight. The last day still belongs to the schedule, because
    // OpenShift compares dates without their times.
    h.bind(QStringLiteral("N"), name.trimmed())
        .bind(QStringLiteral("F"), from.startOfDay())
        .bind(QStringLiteral("T"), to.startOfDay());
    r.headerId = insertReturningId(h);
    // The ids are appended in loop order, so shiftRowIds[i] belongs to shifts[i]. Two shifts of a
    // schedule "Summer" are named "Summer 1" and "Summer 2"; a single one is named just "Summer".
    for (int i = 0; i < times.size(); ++i) {
        const ShiftTimes& t = times[i];
        // A shift is named by its schedule, numbered when the schedule has several.
        const QString shiftName =
            (times.size() == 1 ? name.trimmed()
                               : QStringLiteral("%1 %2").arg(name.trimmed()).arg(i + 1))
                .left(50);
        Query d(c, QStringLiteral("INSERT INTO D_Pos_Schedule (P_RowId, PS_AzTime, PS_TaTime, "
                                  "Ps_DName) VALUES (:H, :F, :T, :N) RETURNING Row_Id"));
        d.bind(QStringLiteral("H"), r.headerId)
            .bind(QStringLiteral("F"), t.from)
            .bind(QStringLiteral("T"), t.to)
            .bind(QStringLiteral("N"), shiftName);
        r.shiftRowIds << insertReturningId(d);
    }
    return r;
}

// Takes the cashier and station by their codes, looks up their ids and links those to the shift
// row.
void AssignWorkShift(db::Connection& c, qint64 shiftRowId, const QString& cashierCode,
                     const QString& stationCode)
{
    require(rowExists(c, QStringLiteral("SELECT Row_Id FROM D_Pos_Schedule WHERE Row_Id = :V"),
                      qlonglong(shiftRowId)),
            QStringLiteral("the shift row %1 does not exist").arg(shiftRowId));
    Query chr(c, QStringLiteral("SELECT Chr_Id FROM Cashier WHERE Chr_Code = :C"));
    require(chr.bind(QStringLiteral("C"), cashierCode.trimmed()).first(),
            QStringLiteral("the cashier %1 does not exist").arg(cashierCode.trimmed()));
    // The id is copied out before the query is closed, as the row can't be read afterwards.
    const qint64 chrId = chr.at(0).toInt64();
    chr.close();
    Query ch(c, QStringLiteral("SELECT Ch_Id FROM Cash WHERE Ch_Code = :C"));
    require(ch.bind(QStringLiteral("C"), stationCode.trimmed()).first(),
            QStringLiteral("the station %1 does not exist").arg(stationCode.trimmed()));
    const qint64 chId = ch.at(0).toInt64();
    ch.close();
    // The same cashier, station and shift row together count as a duplicate. The same cashier at
    // another station, or another cashier at the same one, gets a row of its own.
    Query dup(
        c, QStringLiteral("SELECT Row_Id FROM Pos_Workshift WHERE Ps_DrowId = :D AND Chr_Id = :R "
                          "AND Ch_Id = :H"));
    dup.bind(QStringLiteral("D"), qlonglong(shiftRowId))
        .bind(QStringLiteral("R"), qlonglong(chrId))
        .bind(QStringLiteral("H"), qlonglong(chId));
    // Repeating an assignment is not an error: it returns quietly and leaves the one row, so a
    // setup can be run again.
    if (dup.first())
        return;
    dup.close();
    Query(c, QStringLiteral(
                 "INSERT INTO Pos_Workshift (Ps_DrowId, Chr_Id, Ch_Id) VALUES (:D, :R, :H)"))
        .bind(QStringLiteral("D"), qlonglong(shiftRowId))
        .bind(QStringLiteral("R"), qlonglong(chrId))
        .bind(QStringLiteral("H"), qlonglong(chId))
        .exec();
}

// Joins the shift row to its schedule for the allowed dates, refuses a shift that is still open on
// the day, then inserts the new one.
qint64 OpenShift(db::Connection& c, qint64 shiftRowId, const QDate& date)
{
    require(date.isValid(), QStringLiteral("a date is needed"));
    Query s(c, QStringLiteral("SELECT h.PS_AzDate, h.PS_TaDate FROM D_Pos_Schedule d JOIN "
                              "H_Pos_Schedule h ON h.Row_Id = d.P_RowId WHERE d.Row_Id = :D"));
    require(s.bind(QStringLiteral("D"), qlonglong(shiftRowId)).first(),
            QStringLiteral("the shift row %1 does not exist").arg(shiftRowId));
    const QDate first = s[u"PS_AzDate"].toDate(), last = s[u"PS_TaDate"].toDate();
    s.close();
    // Both ends are included: a schedule from the 1st to the 31st lets a shift be opened on either
    // of those days.
    require(date >= first && date <= last,
            QStringLiteral("%1 lies outside the shift's schedule (%2 to %3)")
                .arg(date.toString(Qt::ISODate), first.toString(Qt::ISODate),
                     last.toString(Qt::ISODate)));
    // The range from midnight up to, but not including, the next midnight finds the day's rows
    // whatever time ShiftDate carries. Only rows without a CloseAtDate count, so a shift that was
    // closed can be opened again on the same date, as a new row.
    Query open(c,
               QStringLiteral("SELECT PSh_ID FROM Pos_ShiftH WHERE PS_DRowID = :D AND ShiftDate >= "
                              ":Day AND ShiftDate < :Next AND CloseAtDate IS NULL"));
    open.bind(QStringLiteral("D"), qlonglong(shiftRowId))
        .bind(QStringLiteral("Day"), date.startOfDay())
        .bind(QStringLiteral("Next"), date.addDays(1).startOfDay());
    require(!open.first(),
            QStringLiteral("that shift is open on %1 already").arg(date.toString(Qt::ISODate)));
    open.close();
    Query ins(
        c, QStringLiteral("INSERT INTO Pos_ShiftH (PS_DRowID, ShiftDate, OpenAtDate) VALUES (:D, "
                          ":Day, :Now) RETURNING PSh_ID"));
    // ShiftDate is the day the shift is for and OpenAtDate the moment of this call; they fall on
    // different days when a shift is opened ahead or afterwards.
    ins.bind(QStringLiteral("D"), qlonglong(shiftRowId))
        .bind(QStringLiteral("Day"), date.startOfDay())
        .bind(QStringLiteral("Now"), Clock::now());
    return insertReturningId(ins);
}

} // namespace tavrik::database
