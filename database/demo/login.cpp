// Demo data of the counter: a small chart of accounts, a cash station for this computer, the
// cashier "demo" (password "demo") with every capability, a schedule over the fiscal year with
// one shift covering the whole day, and today's shift open.
#include "common/Clock.h"
#include "database/Demo.h"
#include "database/demo/login_demo.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Query.h"

namespace tavrik::database {

namespace {

// The schedule's name is the only link between the two parts of the code: the demo step stores the
// schedule under it and OpenTodaysDemoShift finds it again by PS_Name, so both must use this
// constant.
const QString kDemoSchedule = QStringLiteral("نوبت نمونه");
const QString kDemoStation = QStringLiteral("01");
const QString kDemoCashier = QStringLiteral("01");

} // namespace

// Works from what is stored, not from ids handed over by the demo step: it finds the schedule's
// shift line by name, checks that today lies in its dates, looks for a shift of that line dated
// today, and calls OpenShift only when there is none.
bool OpenTodaysDemoShift(db::Connection& year)
{
    db::Query q(
        year, QStringLiteral("SELECT d.Row_Id, h.PS_AzDate, h.PS_TaDate FROM D_Pos_Schedule d JOIN "
                             "H_Pos_Schedule h ON h.Row_Id = d.P_RowId WHERE h.PS_Name = :N ORDER "
                             "BY d.Row_Id"));
    // With ORDER BY d.Row_Id, first() takes the lowest shift line if the schedule ever has
    // several; the demo step gives it one.
    q.bind(QStringLiteral("N"), kDemoSchedule);
    if (!q.first())
        return false;
    const qint64 row = q[u"Row_Id"].toInt64();
    const QDate first = q[u"PS_AzDate"].toDate(), last = q[u"PS_TaDate"].toDate();
    q.close();
    const QDate today = Clock::today();
    // Both end dates belong to the schedule, so its first and its last day still open a shift.
    if (today < first || today > last)
        return false;
    // ShiftDate may carry a time, so the day is a half-open range: for 10 May it runs from 10 May
    // 00:00 up to but not including 11 May 00:00, and a shift stored at 14:30 is found. No open or
    // closed state is tested; a row dated today is enough to stop a second shift.
    db::Query open(
        year, QStringLiteral("SELECT PSh_ID FROM Pos_ShiftH WHERE PS_DRowID = :D AND ShiftDate >= "
                             ":Day AND ShiftDate < :Next"));
    open.bind(QStringLiteral("D"), qlonglong(row))
        .bind(QStringLiteral("Day"), today.startOfDay())
        .bind(QStringLiteral("Next"), today.addDays(1).startOfDay());
    if (open.first())
        return false;
    open.close();
    OpenShift(year, row, today);
    return true;
}

} // namespace tavrik::database

using tavrik::database::DemoContext;
using tavrik::db::Query;

// The order matters: accounts come before the headings and the cashier that name them, and the
// schedule before its assignment and today's shift. The UPDATE of AutoCode changes existing rows
// only, so it relies on the row the start-up options step inserts; COALESCE keeps headings already
// set.
REGISTER_DEMO_STEP(2500, "counter: accounts, station, cashier and shift", [](DemoContext& c) {
    using namespace tavrik::database;
    struct Account
    {
        const char* code;
        const char* name;
        int level;
        bool hasChild;
    };
    // A code begins with its parent's code, and its length follows its level: "1" is level 1, "11"
    // level 2, "1101" level 3. Only level 3 accounts have no children, and the headings below name
    // only these.
    const Account chart[] = {
        {"1", "دارایی ها", 1, true},
        {"11", "دارایی های جاری", 2, true},
        {"1101", "صندوق فروشگاه", 3, false},
        {"1102", "بانک جاری", 3, false},
        {"1103", "بدهکاران", 3, false},
        {"1104", "صندوقدار نمونه", 3, false},
        {"1105", "موجودی کالا", 3, false},
        {"1106", "اسناد دریافتنی", 3, false},
        {"3", "بدهی ها", 1, true},
        {"31", "بدهی های جاری", 2, true},
        {"3101", "بستانکاران", 3, false},
        {"3102", "اسناد پرداختنی", 3, false},
        {"5", "حقوق صاحبان سهام", 1, true},
        {"51", "سرمایه", 2, true},
        {"5101", "سرمایه", 3, false},
        {"6", "درآمدها", 1, true},
        {"61", "درآمد فروش", 2, true},
        {"6101", "فروش", 3, false},
        {"6102", "برگشت از فروش", 3, false},
        {"6103", "تخفیفات فروش", 3, false},
        {"6104", "کسورات و اضافات صندوق", 3, false},
        {"7", "بهای تمام شده", 1, true},
        {"71", "خرید", 2, true},
        {"7101", "خرید کالا", 3, false},
        {"7102", "برگشت از خرید", 3, false},
        {"7103", "تخفیفات خرید", 3, false},
        {"7104", "هزینه های خرید", 3, false},
    };
    Query acc(c.year, QStringLiteral(
                          "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) "
                          "VALUES (:C, :N, :L, :H)"));
    // One statement is bound anew for each account, parents before children. There is no check for
    // an existing code, so the chart must not be in the year file yet. The names need fromUtf8, as
    // Latin-1 would garble the Persian text.
    for (const Account& a : chart)
        acc.bind(QStringLiteral("C"), QString::fromUtf8(a.code))
            .bind(QStringLiteral("N"), QString::fromUtf8(a.name))
            .bind(QStringLiteral("L"), a.level)
            .bind(QStringLiteral("H"), a.hasChild ? 1 : 0)
            .exec();

    // Every heading the counter's documents post to.
    Query(
        c.year,
        QStringLiteral(
            "UPDATE AutoCode SET Acc_KH = COALESCE(Acc_KH, '7101'), Acc_FO = COALESCE(Acc_FO, "
            "'6101'), "
            "Acc_BKH = COALESCE(Acc_BKH, '7102'), Acc_BFO = COALESCE(Acc_BFO, '6102'), "
            "Acc_Mojodi_begin_year = COALESCE(Acc_Mojodi_begin_year, '1105'), Acc_FO_Takhfif = "
            "COALESCE(Acc_FO_Takhfif, '6103'), Acc_KH_Tkhafif = COALESCE(Acc_KH_Tkhafif, '7103'), "
            "Acc_KH_Hazine = COALESCE(Acc_KH_Hazine, '7104'), Acc_Sandogh = COALESCE(Acc_Sandogh, "
            "'1101'), "
            "Acc_Bank_Jary = COALESCE(Acc_Bank_Jary, '1102'), Acc_AsnadDaryafty = "
            "COALESCE(Acc_AsnadDaryafty, '1106'), Acc_AsnadPardakhty = "
            "COALESCE(Acc_AsnadPardakhty, "
            "'3102'), Acc_Bedeh = COALESCE(Acc_Bedeh, '1103'), Acc_Bestan = COALESCE(Acc_Bestan, "
            "'3101')"))
        .exec();

    // Warehouse "001" and person "1" are the rows the start-up options step inserts into AnbarId
    // and Guys.
    CashStation s;
    s.code = kDemoStation;
    s.name = QStringLiteral("صندوق نمونه");
    s.hostName = c.hostName;
    s.warehouse = QStringLiteral("001");
    s.person = QStringLiteral("1");
    AddCashStation(c.year, s);
    AddCashierGroup(c.year, 1, QStringLiteral("صندوقداران"), QString(20, u'1'),
                    QStringLiteral("11"));
    // Group 1 is the one added just above, and both accounts, 1104 and 6104, are in the chart.
    CashierSpec k;
    k.code = kDemoCashier;
    k.name = QStringLiteral("کاربر");
    k.family = QStringLiteral("نمونه");
    k.userName = QStringLiteral("demo");
    k.groupId = 1;
    k.account = QStringLiteral("1104");
    k.diffAccount = QStringLiteral("6104");
    AddCashier(c.year, k, QStringLiteral("demo"));

    Query y(c.master,
            QStringLiteral("SELECT Year_BeginDate, Year_LastDate FROM Years WHERE Co_Id = :C AND "
                           "Year_Id = :Y"));
    y.bind(QStringLiteral("C"), c.coId).bind(QStringLiteral("Y"), c.yearId).first();
    // Today is always brought inside the schedule, even when the fiscal year is over or has not
    // begun. With a year ending 20 March and today 1 June, last becomes 1 June; otherwise
    // OpenTodaysDemoShift would find today out of range and open nothing.
    const QDate first = std::min(y[u"Year_BeginDate"].toDate(), tavrik::Clock::today());
    const QDate last = std::max(y[u"Year_LastDate"].toDate(), tavrik::Clock::today());
    y.close();
    const auto rows = AddSchedule(c.year, kDemoSchedule, first, last,
                                  {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
    // The schedule has a single shift, so the first id is the whole-day one; QList::first() needs
    // a list that is not empty.
    AssignWorkShift(c.year, rows.shiftRowIds.first(), kDemoCashier, kDemoStation);
    OpenTodaysDemoShift(c.year);
});
