/*
 * Takes a cashier from a typed name and password to a working session, or refuses with a message
 * at the first check that fails. B_VorodClick drives the sequence: station, tax settings, user
 * name, password, shift, then the status panes and the last invoice. The steps leave their results
 * in process-wide values that later steps read, so their order matters: the shift check needs the
 * station code from LoadCashStation and the cashier code set after the name lookup, and Login
 * needs the shift number found by CheckCashierShift. The returned Answer tells the window how to
 * go on and which boxes to clear.
 */
#include "app/Login.h"

#include "app/Access.h"
#include "app/AccessGrant.h"
#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM2.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/SystemRoutines.h"
#include "database/procedures/login_password.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QHostInfo>

namespace tavrik::app {

using db::Query;

// The two line breaks use the same character order as IllegalTries, \n\r first and then \r\n.
QString LoginTexts::PasswordWarning(const QString& trimmedUserName)
{
    return QStringLiteral("سعي بر ورود غير مجاز به سيستم با نام کاربري  ") + trimmedUserName +
           QStringLiteral(" !!! ") + u'\n' + u'\r' +
           QStringLiteral(
               "در صورتي که مجدداً سعي نماييد به صورت غير مجاز به سيستم دسترسي پيدا نماييد") +
           u'\r' + u'\n' +
           QStringLiteral("کد کاربري مورد نطر غير فعال گشته و امکان فعال سازي مجدد تنها توسط مدير "
                          "نرم افرار وجود دارد");
}

TCashierLogin::TCashierLogin(db::Connection& c) : m_conn(c) {}

bool TCashierLogin::LoadCashStation()
{
    QString host;
    // A replaced HostName is taken as it is. The fallback to the local host name belongs to the
    // real lookup only, so a test can pass an empty name and reach the refusal.
    if (HostName) {
        host = HostName();
    } else {
        QString address;
        GetHostNameAndIP(host, address);
        // A name the resolver does not know still names this computer.
        if (host.isEmpty())
            host = QHostInfo::localHostName();
    }
    // Host names do not depend on letter case.
    Query q(m_conn,
            QStringLiteral(
                "SELECT Ch_Code, Ch_Name, Defult_G_Code, Defult_A_Code, P1_IsActive, P1_Name, "
                "P1_Qty, P1_FileName, P2_IsActive, P2_Name, P2_Qty, P2_FileName, "
                "Balance_IsActive, Balance_Port, MoneyBox_IsActive, MoneyBox_Port, "
                "Display_IsActive, Display_Port FROM Cash WHERE UPPER(Ch_PcName) = "
                "UPPER(:Host) ORDER BY Ch_Id"));
    q.bind(QStringLiteral("Host"), host);
    // An empty host is refused before the query runs, so it cannot match a station row with a
    // blank Ch_PcName. When several rows carry this computer's name, the lowest Ch_Id wins.
    if (host.isEmpty() || !q.first()) {
        ShowInfoMessage(LoginTexts::NoStation);
        return false;
    }
    ActiveCashCode = q[u"Ch_Code"].toString();
    ActiveCashName = q[u"Ch_Name"].toString();
    CashDefaultGuyCode = q[u"Defult_G_Code"].toString();
    // The station's default customer and warehouse replace the company-wide ones that
    // GetDesktopOption puts in the same Opt fields. Running that reader after the login would
    // bring the company's values back.
    Opt.Def_G_Code = CashDefaultGuyCode;
    CashDefaultAnbarCode = q[u"Defult_A_Code"].toString();
    Opt.Def_A_Code = CashDefaultAnbarCode;
    if (q[u"P1_IsActive"].toBool()) {
        P1_IsActive = true;
        P1_Name = q[u"P1_Name"].toString();
        P1_Qty = std::uint8_t(q[u"P1_Qty"].toInt());
        P1_FileName = q[u"P1_FileName"].toString();
    }
    if (q[u"P2_IsActive"].toBool()) {
        P2_IsActive = true;
        P2_Name = q[u"P2_Name"].toString();
        P2_Qty = std::uint8_t(q[u"P2_Qty"].toInt());
        P2_FileName = q[u"P2_FileName"].toString();
    }
    if (q[u"Balance_IsActive"].toBool()) {
        Balance_IsActive = true;
        Balance_Port = q[u"Balance_Port"].toString();
    }
    if (q[u"MoneyBox_IsActive"].toBool()) {
        MoneyBox_IsActive = true;
        MoneyBox_Port = q[u"MoneyBox_Port"].toString();
    }
    if (q[u"Display_IsActive"].toBool()) {
        Display_IsActive = true;
        Display_port = q[u"Display_Port"].toString();
    }
    return true;
}

// A refusal that new typing could cure answers Stay with the box to focus; the others answer End.
// The station is looked up again on each press, so the later steps work with its current row.
TCashierLogin::Answer TCashierLogin::B_VorodClick(const QString& typedName,
                                                  const QString& typedPassword)
{
    const Answer end{Step::End, false, false, Focus::None};
    // 1.
    if (!LoadCashStation())
        return end;
    // 2.
    if (TaxSystemActive && !(FDM2 && FDM2->SodoreWithSanad)) {
        // Also reached when FDM2 is null, since the setting cannot be read then.
        ShowInfoMessage(LoginTexts::TaxSettings);
        return end;
    }
    // 3.
    if (typedName.trimmed().isEmpty()) {
        ShowInfoMessage(LoginTexts::EnterName);
        return {Step::Stay, false, false, Focus::Name};
    }
    // The password loses its outer blanks and is sent in that form, unlike the name, where " ali"
    // and "ali" are different input for the key.
    const QString password = typedPassword.trimmed();
    if (password.isEmpty()) {
        ShowInfoMessage(LoginTexts::EnterPassword);
        return {Step::Stay, false, false, Focus::Password};
    }
    // 4. The name exactly as typed, blanks included.
    const QString scrambled = database::CashierUserNameKey(typedName);
    Query q(m_conn, QStringLiteral(
                        "SELECT Chr_Code, Chr_IsActive, Chr_GroupId, Chr_Famil FROM Cashier WHERE "
                        "Chr_Kind = 'P' AND Chr_UserName = :U ORDER BY Chr_Id"));
    q.bind(QStringLiteral("U"), scrambled);
    if (!q.first()) {
        ShowInfoMessage(LoginTexts::WrongData);
        // The old count is tested: the first two wrong names give 0 and 1 and stay, the third
        // gives 2 and ends the login. A name that is found sets the count back to 0.
        const auto before = ErrName++;
        if (before >= 2) {
            ShowQuestionMessage(LoginTexts::IllegalTries, mtWarning, mbOK);
            return end;
        }
        return {Step::Stay, true, true, Focus::Name};
    }
    ErrName = 0;
    // 5.
    const QString code = q[u"Chr_Code"].toString();
    const bool active = q[u"Chr_IsActive"].toBool();
    const int groupId = q[u"Chr_GroupId"].toInt();
    const QString family = q[u"Chr_Famil"].toString();
    // The fields needed later are already copied out, so the query can be closed before the
    // procedure runs on the same connection.
    q.close();
    if (!active) {
        ShowInfoMessage(LoginTexts::Inactive);
        return {Step::End, true, true, Focus::None};
    }
    // Must be set before the shift check: CheckCashierShift uses its parameter for the work-shift
    // query but reads this global for the closing, group and rights queries.
    ActiveCashierCode = code;
    // 6. Checked and counted on the server.
    db::StoredProc check(m_conn, QStringLiteral("Chk_CashierPass;1"));
    check.param(QStringLiteral("Chr_Code")) = code;
    check.param(QStringLiteral("Password")) = password;
    check.param(QStringLiteral("ErrPass")).setOutput();
    check.execProc();
    // Only a return value of 1 is a pass. ErrPass is treated as the count before this try: 0 and 1
    // show just the message, 2 adds the warning, and 3 or more deactivates the cashier and ends.
    // The third wrong password thus has before = 2 and leaves 3 in this window's ErrPass.
    if (check.returnValue() != 1) {
        ShowInfoMessage(LoginTexts::WrongPassword);
        const int before = check.param(QStringLiteral("ErrPass")).asInteger();
        ErrPass = std::uint16_t(before + 1);
        if (before == 2) {
            ShowQuestionMessage(LoginTexts::PasswordWarning(typedName.trimmed()), mtWarning, mbOK);
        } else if (before >= 3) {
            ShowQuestionMessage(LoginTexts::Deactivated, mtError, mbOK);
            // Takes the scrambled key, not the typed name, because Chr_UserName is compared in
            // that form.
            DeactivateUser(scrambled);
            return {Step::End, false, true, Focus::None};
        }
        return {Step::Stay, false, true, Focus::Password};
    }
    ErrPass = 0;
    // 7.
    if (!CheckCashierShift(ActiveCashierCode))
        return end;
    // Comes after the shift check because Login looks for the last invoice by the ActiveShiftId
    // that the check has set.
    Login(groupId, family, ActiveCashName);
    return {Step::Success, false, false, Focus::None};
}

void TCashierLogin::DeactivateUser(const QString& scrambledUserName)
{
    // The temporary Query lives until the end of the full expression, so bind and exec can be
    // chained on it.
    Query(m_conn,
          QStringLiteral(
              "UPDATE Cashier SET Chr_IsActive = 0 WHERE Chr_Kind = 'P' AND Chr_UserName = :U"))
        .bind(QStringLiteral("U"), scrambledUserName)
        .exec();
}

// Needs ActiveCashCode and ActiveCashierCode to be set already. It stops at the first step that
// fails, and the values written by the steps before it, such as ActiveScheduleRowId, stay as they
// are.
bool TCashierLogin::CheckCashierShift(const QString& cashierCode)
{
    // The server's clock as "ورود" is pressed: a program started before its shift may log in
    // once the shift has begun.
    const QDateTime now = ServerNow(m_conn);
    ServerDate = now.date();
    ServerSHDate = DateTimeToSolarText(now.date());
    // Zero-padded 24-hour text sorts in clock order: "08:05:00" comes before "14:30:00".
    ServerTime = now.toString(QStringLiteral("HH:mm:ss"));
    // Bounds of a half-open range: a ShiftDate of 23:59 today is still below next, while
    // tomorrow's midnight is not.
    const QDateTime day = ServerDate.startOfDay(), next = ServerDate.addDays(1).startOfDay();

    // 1. The schedule of now.
    Query s(m_conn, QStringLiteral(
                        "SELECT d.Row_Id FROM D_Pos_Schedule d JOIN H_Pos_Schedule h ON h.Row_Id = "
                        "d.P_RowId WHERE d.PS_AzTime <= :T AND d.PS_TaTime >= :T AND h.PS_AzDate < "
                        ":Next AND h.PS_TaDate >= :Day ORDER BY d.Row_Id"));
    s.bind(QStringLiteral("T"), ServerTime)
        .bind(QStringLiteral("Day"), day)
        .bind(QStringLiteral("Next"), next);
    // Both time limits count as inside, so a row from 08:00:00 to 14:00:00 still matches at
    // exactly 14:00:00. If the next row starts at that second, the lower Row_Id is taken.
    if (!s.first()) {
        ShowInfoMessage(LoginTexts::NoSchedule);
        return false;
    }
    ActiveScheduleRowId = s.at(0).toInt();
    s.close();
    // 2. This cashier works that shift at this station.
    Query w(m_conn,
            QStringLiteral("SELECT c.Chr_Id FROM Cashier c WHERE c.Chr_Code = :Chr AND c.Chr_Id IN "
                           "(SELECT w.Chr_Id FROM Pos_Workshift w WHERE w.Ps_DrowId = :Row AND "
                           "w.Ch_Id IN (SELECT Ch_Id FROM Cash WHERE Ch_Code = :Ch))"));
    w.bind(QStringLiteral("Chr"), cashierCode)
        .bind(QStringLiteral("Row"), ActiveScheduleRowId)
        .bind(QStringLiteral("Ch"), ActiveCashCode);
    if (!w.first()) {
        ShowInfoMessage(LoginTexts::NotInWorkShift);
        return false;
    }
    w.close();
    // 3. An open shift of now.
    Query o(m_conn, QStringLiteral(
                        "SELECT s.PSh_ID, d.PS_TaTime FROM Pos_ShiftH s JOIN D_Pos_Schedule d ON "
                        "s.PS_DRowID = d.Row_Id WHERE s.ShiftDate >= :Day AND s.ShiftDate < :Next "
                        "AND d.PS_AzTime <= :T AND d.PS_TaTime >= :T AND s.CloseAtDate IS NULL "
                        "ORDER BY s.PSh_ID"));
    o.bind(QStringLiteral("Day"), day)
        .bind(QStringLiteral("Next"), next)
        .bind(QStringLiteral("T"), ServerTime);
    // A NULL CloseAtDate marks the shift as open, and the lowest PSh_ID is used if there are
    // several. The end time comes from the schedule row joined to that shift.
    if (!o.first()) {
        ShowInfoMessage(LoginTexts::NoOpenShift);
        return false;
    }
    ActiveShiftId = o[u"PSh_ID"].toInt();
    ActiveShiftEndTime = o[u"PS_TaTime"].toString();
    o.close();
    // 4. Not closed at this station for this cashier.
    Query d(m_conn, QStringLiteral(
                        "SELECT PSH_HID FROM Pos_ShiftD WHERE PSH_HID = :S AND Ch_Code = :Ch AND "
                        "Chr_Code = :Chr"));
    d.bind(QStringLiteral("S"), ActiveShiftId)
        .bind(QStringLiteral("Ch"), ActiveCashCode)
        .bind(QStringLiteral("Chr"), ActiveCashierCode);
    // Here finding a row is the refusal. The query also filters on the cashier, so a closing made
    // by one cashier does not block another in the same shift.
    if (d.first()) {
        ShowInfoMessage(LoginTexts::ShiftClosedHere);
        return false;
    }
    d.close();
    // 5. The group's capabilities.
    ChrG_Capability.clear();
    ChrG_Accessibility.clear();
    if (FDM2) {
        FDM2->TCashier.close();
        FDM2->TCashier.open(m_conn);
        FDM2->TCashier.locate(u"Chr_Code", ActiveCashierCode);
    }
    Query g(m_conn, QStringLiteral(
                        "SELECT g.ChrG_Capability, g.ChrG_Accessibility FROM CashierGroup g JOIN "
                        "Cashier c ON c.Chr_GroupId = g.ChrG_Id WHERE c.Chr_Code = :Chr"));
    // Without a matching group both texts stay empty, as cleared above, and ApplyCashierGroupTexts
    // still runs on them.
    if (g.bind(QStringLiteral("Chr"), ActiveCashierCode).first()) {
        ChrG_Capability = g[u"ChrG_Capability"].toString();
        ChrG_Accessibility = g[u"ChrG_Accessibility"].toString();
    }
    g.close();
    ApplyCashierGroupTexts(ChrG_Capability, ChrG_Accessibility, CashierCapability,
                           CashierAccessibility, UserAccess);
    // The group's back-office rights; a row the program does not know is logged and grants
    // nothing.
    Query r(m_conn, QStringLiteral("SELECT r.R_Name, r.R_Members FROM CashierGroupRights r JOIN "
                                   "Cashier c ON c.Chr_GroupId = r.ChrG_Id WHERE c.Chr_Code = "
                                   ":Chr ORDER BY r.R_Name"));
    r.bind(QStringLiteral("Chr"), ActiveCashierCode).exec();
    while (r.next()) {
        QString why;
        const QString name = r[u"R_Name"].toString();
        // The loop goes on after a refused row, so one bad right does not stop the login. The
        // two-argument arg() fills both places in one pass, so a "%2" inside the name stays plain
        // text.
        if (!GrantAccessRight(UserAccess, name, r[u"R_Members"].toString(), &why, &ExtraUserRights))
            LogFormError(QStringLiteral("TFLogin"),
                         QStringLiteral("cashier group right %1 ignored: %2").arg(name, why));
    }
    r.close();
    return true;
}

// Loads the number and amount of the cashier's highest-numbered invoice in this shift at this
// station. If there is none, LastRetailNu and LastRetailPrice keep what they held.
void TCashierLogin::Login(int /*Gw_Code*/, const QString& famil_karbar, const QString& Ch_Name)
{
    // ShowStatus is empty until someone sets it, and calling an empty std::function would throw.
    if (ShowStatus)
        ShowStatus(LoginTexts::CashierPane + famil_karbar, LoginTexts::StationPane + Ch_Name);
    Query q(m_conn,
            QStringLiteral(
                "SELECT R_Nu, SumPrice, SumTakhfif, UnTakhfif, Tot_Af, Tot_Ka FROM H_Retail "
                "WHERE PSh_ID = :S AND Cashier_Code = :Chr AND Cash_Code = :Ch ORDER BY R_Nu "
                "DESC"));
    q.bind(QStringLiteral("S"), ActiveShiftId)
        .bind(QStringLiteral("Chr"), ActiveCashierCode)
        .bind(QStringLiteral("Ch"), ActiveCashCode);
    if (!q.first())
        return;
    LastRetailNu = q[u"R_Nu"].toString();
    // With SumPrice 1000, SumTakhfif 50, UnTakhfif 30, Tot_Af 20 and Tot_Ka 10 this gives 1000 -
    // 80 + 20 - 10 = 930, which is then rounded to a whole amount.
    const Currency total = q[u"SumPrice"].toCurrency() -
                           (q[u"SumTakhfif"].toCurrency() + q[u"UnTakhfif"].toCurrency()) +
                           q[u"Tot_Af"].toCurrency() - q[u"Tot_Ka"].toCurrency();
    LastRetailPrice = total.rounded(0, Rounding::Upward);
}

} // namespace tavrik::app
