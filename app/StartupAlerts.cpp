/*
 * Builds the list of start-up warnings from the company database and holds the date rules they
 * depend on. CreateXmanJoblist reads one settings row, copies its day counts and switches, then
 * runs a query for each alert that is switched on and appends a numbered text when the result
 * calls for one. Most alerts are decided inside SQL, while commitments and birthdays are fetched
 * row by row because their dates need SolarTextDate and DaysToNextBirthday. ReminderIsDue stands
 * apart: it touches no database and decides from its arguments alone.
 */
#include "app/StartupAlerts.h"

#include "app/AppGlobals.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

namespace tavrik::app {

using db::Query;

namespace {

// Fills the %d placeholders of an alert text in order.
QString fill(QString text, std::initializer_list<long long> values)
{
    // The search starts from the front again for each value. That works because a filled-in number
    // holds no "%d", so the first match is the next open placeholder. Values left over are
    // dropped, and placeholders left over stay in the text.
    for (long long v : values) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(v));
    }
    return text;
}

// Runs a query whose first column of the first row is the answer, here a COUNT(*), with the named
// parameters bound rather than spliced into the text.
long long count(db::Connection& c, const QString& sql,
                const QList<std::pair<QString, db::Value>>& params = {})
{
    return Query::scalar(c, sql, params).toInt64();
}

} // namespace

// Tries the birthday in this year and then in the next. Born 10 March 1990, asked on 15 March
// 2024: 10 March 2024 has passed, so 10 March 2025 is taken and the answer is 360.
int DaysToNextBirthday(const QDate& birth, const QDate& today)
{
    if (!birth.isValid() || !today.isValid())
        return -1;
    // The birthday of this year (29 February is 28 February in other years), else next year's.
    for (int y = today.year(); y <= today.year() + 1; ++y) {
        // Counted from the birth date itself, not from the previous candidate, so someone born on
        // 29 February gets the 29th back in leap years.
        const QDate next = birth.addYears(y - birth.year());
        if (next >= today)
            return int(today.daysTo(next));
    }
    return -1;
}

// Splits the text, checks the parts against the solar calendar and only then converts them. Text
// that fails any step gives nullopt, so callers can skip the row instead of handling an error.
std::optional<QDate> SolarTextDate(const QString& text)
{
    CalendarWord y = 0, m = 0, d = 0;
    if (!SplitDateText(text.trimmed(), y, m, d) ||
        !IsValidCalendarDate(CalendarKind::Solar, y, m, d))
        return std::nullopt;
    const QDate g = SolarToDateTime(y, m, d);
    return g.isValid() ? std::optional<QDate>(g) : std::nullopt;
}

// Topics come out in the order of the blocks below, which is not the order of their ids: 14 is
// added before 13. An id belongs to one kind of warning, and a warning with nothing to report adds
// no topic.
QList<TAlertTopic> CreateXmanJoblist(db::Connection& year, TAlertDays& days)
{
    QList<TAlertTopic> topics;
    Query x(year, QStringLiteral("SELECT * FROM Xman ORDER BY RowId LIMIT 1"));
    // A missing settings row is treated like one that is switched off. On this path the other six
    // day counts keep whatever the caller had in them.
    if (!x.first() || !x[u"Activate"].toBool()) {
        days.Alert_PCheqe_Date = days.Alert_InFlow_Date = days.Alert_Backup_Date = 0;
        return topics;
    }
    // Only a null falls back to the default; a stored 0 stays 0 and means today alone for the
    // alerts that look ahead.
    auto day = [&](const char16_t* col, int def) { return x[col].isNull() ? def : x[col].toInt(); };
    days.Alert_PCheqe_Date = day(u"PCheqeDate", 5);
    days.Alert_InFlow_Date = day(u"InFlowDate", 25);
    days.Alert_Backup_Date = day(u"BackUpDate", 3);
    days.Alert_DCheqe_Date = day(u"DCheqeDate", 5);
    days.Alert_Ghest_Date = day(u"GhestDate", 3);
    days.Alert_FutureCommiment_Date = day(u"FutureCommimentDate", 5);
    days.Alter_LoanDate = day(u"LoanDate", 5);
    days.Alter_BrDayDate = day(u"SmsOnBDDate", 5);
    days.Alter_TaxFactor = day(u"NotSendToTax_DayNum", 4);
    // The switches are copied into locals because the row is closed before the alert queries
    // start; neither lambda may be used after that.
    auto on = [&](const char16_t* col) { return x[col].toBool(); };
    const bool aFix = on(u"A_Fix_Sanad"), aPCheqe = on(u"A_PCheqe"), aInflow = on(u"A_Inflow"),
               aBackup = on(u"A_BackUp"), aDCheqe = on(u"A_DCheqe"),
               aMaxMin = on(u"A_AlertKalaMaxMin"), aBalance = on(u"NotBalanceSanadIsExists"),
               aLiqui = on(u"A_NotLiquiFactor"), aGhest = on(u"A_GHest"), aLoan = on(u"A_Loan"),
               aCommit = on(u"A_FutureCommiment"), aBirth = on(u"A_SmsOnBD"),
               aTax = on(u"A_ExistsInvoiceToSendForTax");
    x.close();

    // The clock is read once, so all alerts agree on the day even when the queries run across
    // midnight.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    // Gives the first moment after day n, to be compared with "<" so that the whole of day n
    // counts whatever time a date carries. With n = 5 on 10 March the limit is 16 March 00:00, and
    // 15 March 23:59 is still inside.
    auto within = [&](int n) { return db::Value(today.addDays(n + 1).startOfDay()); };
    auto add = [&](int id, const QString& text) { topics << TAlertTopic{text, id}; };

    if (aFix) {
        // Looks at the document with the highest M_Num alone. A null Fiexd is read as 1 and raises
        // no alert; documents of today, unbalanced ones and those without amounts are passed over
        // too.
        Query q(year,
                QStringLiteral(
                    "SELECT A_Num, M_Num FROM HeadS WHERE COALESCE(Fiexd, 1) = 0 AND M_Num = "
                    "(SELECT MAX(M_Num) FROM HeadS) AND User_Date < :Today AND Balance = 1 AND "
                    "T_BEDEH + T_BESTAN > 0"));
        q.bind(QStringLiteral("Today"), today.startOfDay());
        if (q.first())
            add(1, fill(QStringLiteral("آخرين سند شما (سند شماره %d ) قطعي نشده است "),
                        {q[u"M_Num"].toInt64()}));
    }
    // Shared by alerts 2 and 5, which differ in the status and type they bind. The date has an
    // upper bound only, so earlier dates that still match are counted as well.
    const QString cheques =
        QStringLiteral("SELECT COUNT(*) FROM Cheqe WHERE Ch_Status = :S AND Ch_Type = :T AND "
                       "Ch_IsLastStatus = '1' AND Ch_CanChangeStatus = '1' AND Ch_Date < :L");
    if (aPCheqe) {
        const long long n = count(year, cheques,
                                  {{QStringLiteral("S"), 7},
                                   {QStringLiteral("T"), QStringLiteral("1")},
                                   {QStringLiteral("L"), within(days.Alert_PCheqe_Date)}});
        if (n > 0)
            add(2, fill(QStringLiteral("طي %d روز آينده شما %d فقره چک پرداختي داريد"),
                        {days.Alert_PCheqe_Date, n}));
    }
    if (aInflow) {
        // This limit lies in the past and keeps the time of day: with 25 days, at 14:00 on 30
        // March it is 5 March 14:00. The text names the count before the days, so the values are
        // passed the other way round from alert 2.
        const long long n = count(
            year,
            QStringLiteral(
                "SELECT COUNT(*) FROM InFlow f JOIN Cheqe c ON c.Ch_AutoId = f.Ch_AutoId WHERE "
                "f.ActionType = 1 AND f.ActionDate IS NULL AND f.Action_S_A_Num IS NULL AND "
                "c.Ch_Date <= :L"),
            {{QStringLiteral("L"), now.addDays(-days.Alert_InFlow_Date)}});
        if (n > 0)
            add(3, fill(QStringLiteral("از تاريخ سررسيد %d  فقره از چک هاي در جريان وصول شما  بيش "
                                       "از %d روز گذشته است."),
                        {n, days.Alert_InFlow_Date}));
    }
    if (aBackup && Installation.Role != InstallRole::NetworkClient) {
        // No manual backup yet counts from the zero date.
        const QDateTime last =
            LastManBakupDate.isValid() ? LastManBakupDate : QDate(1899, 12, 30).startOfDay();
        // daysTo counts midnights passed, not full 24-hour spans: a backup on the 1st at 23:00 is
        // 3 days old on the 4th at 01:00 and meets a limit of 3.
        if (last.daysTo(now) >= days.Alert_Backup_Date)
            add(4,
                QStringLiteral(
                    "از آخرين تاريخ تهيه پشتيبان دستي شما،حداقل يک روز گذشته است.عمل پشتيبان گيري "
                    "دوباره بايد انجام شود."));
    }
    if (aDCheqe) {
        const long long n = count(year, cheques,
                                  {{QStringLiteral("S"), 0},
                                   {QStringLiteral("T"), QStringLiteral("0")},
                                   {QStringLiteral("L"), within(days.Alert_DCheqe_Date)}});
        if (n > 0)
            add(5, fill(QStringLiteral("طي %d روز آينده شما %d فقره چک دريافتي داريد"),
                        {days.Alert_DCheqe_Date, n}));
    }
    if (aMaxMin) {
        // One switch drives two alerts, 8 and 9. The inner joins leave out stock rows whose goods
        // or store record does not exist.
        const QString base =
            QStringLiteral("SELECT COUNT(*) FROM Inventory i JOIN KalaId k ON k.K_Code = i.K_Code "
                           "JOIN AnbarId a ON a.A_Code = i.A_Code WHERE ");
        const long long low = count(year, base + QStringLiteral("i.kala_Min > i.Mojodi"));
        if (low > 0)
            add(8, fill(QStringLiteral("در انبار شما تعداد %d کالا وجود دارد که موجودي آنها از حد "
                                       "مينيمم کمتر شده است"),
                        {low}));
        // A Kala_Max of 0 stands for no maximum; without that condition any item in stock with no
        // maximum set would be reported.
        const long long high =
            count(year, base + QStringLiteral("i.Kala_Max < i.Mojodi AND i.Kala_Max <> 0"));
        if (high > 0)
            add(9, fill(QStringLiteral("در انبار شما تعداد %d کالا وجود دارد که موجودي آنها از حد "
                                       "ماکزيمم بيشر شده است"),
                        {high}));
    }
    // The count runs only when the switch is on, since && stops at the first false operand.
    if (aBalance && count(year, QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE Balance = 0")) > 0)
        add(10,
            QStringLiteral("در اطلاعات شما سندي وجود دارد که تراز نمي باشد ، لطفاً بررسي نماييد"));
    if (aLiqui) {
        // Usance is text and is compared with today's solar text character by character. Blank
        // values are excluded first because an empty text sorts before any date and would count as
        // past.
        const long long n =
            count(year,
                  QStringLiteral(
                      "SELECT COUNT(*) FROM H_FO h JOIN H_Fo_Liqui l ON h.NuFO = l.Nu_Fo WHERE "
                      "TRIM(COALESCE(h.Usance, '')) <> '' AND h.Usance < :Today AND l.Fo_Pure > "
                      "l.Fo_Vajh"),
                  {{QStringLiteral("Today"), DateTimeToSolarText(today)}});
        if (n > 0)
            add(11, fill(QStringLiteral("در اطلاعات شما تعداد %d فاکتور وجود دارد که تاريخ تسويه "
                                        "آنها قبل از تاريخ امروز مي باشد"),
                         {n}));
    }
    if (aGhest) {
        const long long n =
            count(year,
                  QStringLiteral("SELECT COUNT(*) FROM TGH_DGhest WHERE Gh_GhestStatus = 'NP' "
                                 "AND Gh_GhestDate < :L"),
                  {{QStringLiteral("L"), within(days.Alert_Ghest_Date)}});
        if (n > 0)
            add(12, fill(QStringLiteral("طي %d روز آينده ،شما %d قسط دريافتي داريد"),
                         {days.Alert_Ghest_Date, n}));
    }
    if (aLoan) {
        const long long n =
            count(year,
                  QStringLiteral("SELECT COUNT(*) FROM TLo_DLoan WHERE L_GhestStatus = 'NP' "
                                 "AND L_GhestDate < :L"),
                  {{QStringLiteral("L"), within(days.Alter_LoanDate)}});
        if (n > 0)
            add(14, fill(QStringLiteral("طي %d روز آينده ،شما %d قسط پرداختي داريد"),
                         {days.Alter_LoanDate, n}));
    }
    if (aCommit) {
        // The dates are solar texts, not always zero-padded ("1405/9/26"): compared as dates.
        const QDate limit = today.addDays(days.Alert_FutureCommiment_Date);
        // The comparison is left out of the SQL because as text "1405/9/26" sorts after
        // "1405/10/01". Rows are read one by one and converted instead.
        Query q(year, QStringLiteral("SELECT CommimentDate FROM FutUreCommiment WHERE DoState = "
                                     "'N' AND CommimentDate IS NOT NULL"));
        q.exec();
        long long n = 0;
        while (q.next()) {
            const auto d = SolarTextDate(q.at(0).toString());
            // Text that is no solar date is skipped. These values carry no time, so "<=" against
            // the plain day includes the last one without the extra day that within adds.
            if (d && *d <= limit)
                ++n;
        }
        if (n > 0)
            add(13, fill(QStringLiteral("طي %d روز آينده، شما تعداد %d  تعهدات داريد"),
                         {days.Alert_FutureCommiment_Date, n}));
    }
    if (aBirth) {
        Query q(year,
                QStringLiteral("SELECT BierthDate FROM Telephone WHERE BierthDate IS NOT NULL"));
        q.exec();
        long long n = 0;
        while (q.next()) {
            const int d = DaysToNextBirthday(q.at(0).toDateTime().date(), today);
            // The lower bound drops the -1 given for an unusable date, which would otherwise pass
            // as being within the limit.
            if (d >= 0 && d <= days.Alter_BrDayDate)
                ++n;
        }
        if (n > 0)
            add(15, fill(QStringLiteral("تاریخ تولد %d نفر از مشتریان شما در %d  روز آینده است."),
                         {n, days.Alter_BrDayDate}));
    }
    if (aTax && Installation.TaxSystemActive) {
        // Picks a single invoice day, 7 - n days back: with n = 4 on 10 March it is 7 March. The
        // half-open range below covers that whole day, and an invoice already in LinkNumberTax or
        // with a kind 6 draft is left out.
        const QDate invoiceDay = today.addDays(days.Alter_TaxFactor - 7);
        const long long n = count(
            year,
            QStringLiteral(
                "SELECT COUNT(*) FROM H_FO h WHERE NOT EXISTS (SELECT 1 FROM LinkNumberTax t WHERE "
                "t.IdLinkNumber = h.IdLinkNumber) AND NOT EXISTS (SELECT 1 FROM H_Draft d WHERE "
                "d.D_Kind = 6 AND d.IdLinkNumber = h.IdLinkNumber) AND h.FO_Date >= :F AND "
                "h.FO_Date < :T"),
            {{QStringLiteral("F"), invoiceDay.startOfDay()},
             {QStringLiteral("T"), invoiceDay.addDays(1).startOfDay()}});
        if (n > 0)
            add(16, fill(QStringLiteral("تعداد %d فاکتور ارسال نشده به سامانه مودیان در سیستم وجود "
                                        "دارد که %d روز دیگر مهلت ارسال دارند "),
                         {n, days.Alter_TaxFactor}));
    }
    return topics;
}

// Without a kind the reminder falls on its two dates alone; a kind other than "d" or "w" is never
// due.
bool ReminderIsDue(const QDate& begin, const QDate& due, const TTaskRecurrence& r,
                   const QDate& today)
{
    const qint64 since = begin.daysTo(today);
    if (r.Rc_Kind.isEmpty())
        return today == begin || today == due;
    // An interval of 0 means daily and is tested first, which also avoids a remainder by zero.
    // Begun on 1 March with an interval of 3, it is due on the 1st, 4th and 7th. The sign test
    // matters because -3 % 3 is also 0.
    if (r.Rc_Kind == u"d")
        return r.Rc_Every == 0 || (since >= 0 && since % r.Rc_Every == 0);
    if (r.Rc_Kind == u"w") {
        if (!r.days[today.dayOfWeek() % 7]) // Qt: Monday 1 .. Sunday 7; ours: Sunday 0
            return false;
        if (r.Rc_EveryDay == 0)
            return true;
        // Weeks are counted from begin, not from Sunday. With 2 the cycle is 14 days: days 0 to 6
        // are due, 7 to 13 are not, 14 to 20 are again. A negative remainder would pass "<= 6",
        // hence the test on since.
        return since >= 0 && since % (7 * r.Rc_EveryDay) <= 6;
    }
    return false;
}

} // namespace tavrik::app
