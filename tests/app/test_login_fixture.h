/*
 * Keeps the data of one cashier's working day in a struct and writes it to a database through the
 * login set-up procedures. seed() inserts accounts and options first, then the station, group,
 * cashier, schedule, work shift and open shift, and puts the two new shift ids back into the same
 * struct. addSale() reads those values to book a sale on the open shift, so it needs a seeded
 * struct. The tests then type and expect values from that struct too.
 */
#pragma once

// A company-year database set up for the counter: accounts, the store's cash boxes, a station
// bound to a host name, a cashier group and a cashier, a schedule with one shift of the day,
// the cashier's work shift and the shift opened. Shared by the login, main window and shift
// close tests.

#include "database/procedures/login_setup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>

namespace tavrik::test {

// Change a value before seed() to get another world; a later change alters only what a test types
// or expects, not the rows already written.
struct LoginWorld
{
    QString host = QStringLiteral("till-1");
    QString stationCode = QStringLiteral("C01");
    QString stationName = QStringLiteral("صندوق یک");
    QString cashierCode = QStringLiteral("07");
    QString cashierFamily = QStringLiteral("رضایی");
    QString userName = QStringLiteral("ali");
    QString password = QStringLiteral("s3cret-Pass");
    QString capability = QString(20, u'1');
    QString accessibility = QStringLiteral("11");
    // Both ends belong to the shift: the login tests are refused at 07:59:59 and 14:00:01, but
    // pass the time check at 08:00:00 and 14:00:00.
    QString shiftFrom = QStringLiteral("08:00:00");
    QString shiftTo = QStringLiteral("14:00:00");
    // Fixed, because the schedule, the opened shift and the test clock are all built from this one
    // date.
    QDate day = QDate(2025, 3, 1);
    // filled by seed()
    qint64 shiftRowId = 0;
    qint64 shiftId = 0;
};

inline void execAll(db::Connection& c, const QStringList& sql)
{
    for (const QString& s : sql)
        db::Query(c, s).exec();
}

// Accounts and options every test of the counter needs.
inline void seedAccounts(db::Connection& c)
{
    // Accounts 1201 and 8101 are the ones seed() gives the cashier. Of the codes in AutoCode only
    // 1101, 1103 and 1300 exist as accounts here; a test that needs another must insert it.
    execAll(
        c,
        {
            QStringLiteral(
                "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
                "('1101', '  صندوق فروشگاه', 4, 0), ('1102', 'صندوق دوم', 4, 0), "
                "('1103', 'صندوق بسته', 4, 0), ('1201', 'حساب صندوقدار', 4, 0), "
                "('8101', 'کسورات و اضافات صندوقدار', 4, 0), ('1300', 'بانک', 4, 0)"),
            QStringLiteral("INSERT INTO Options_Store (D_Sandogh, SodoreWithSanad, "
                           "AutoGetCashierMoneyAfterCloseCash, PosFactorPrice, TmpDBKind) VALUES "
                           "('1101', 1, 1, 'RE', 'S')"),
            QStringLiteral("INSERT INTO CashSandogh (Cs_AccCode, Cs_Alias, Cs_IsActive) VALUES "
                           "('1102', 'صندوق دوم', 1), ('1103', 'صندوق بسته', 0)"),
            QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'انبار')"),
            QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی')"),
            QStringLiteral(
                "INSERT INTO AutoCode (Acc_KH, Acc_FO, Acc_BKH, Acc_BFO, Acc_Mojodi_begin_year, "
                "Acc_FO_Takhfif, Acc_KH_Tkhafif, Acc_KH_Hazine, Acc_Sandogh, Acc_Bank_Jary, "
                "Acc_AsnadDaryafty, Acc_AsnadPardakhty, Acc_Bedeh, Acc_Bestan) VALUES ('7101', "
                "'6101', "
                "'7102', '6102', '1105', '6103', '7103', '7104', '1101', '1300', '1106', '3102', "
                "'1103', "
                "'3101')"),
        });
}

inline void seed(db::Connection& c, LoginWorld& w)
{
    using namespace tavrik::database;
    // Must come first: the warehouse 001 and the person 1 named by the station below are rows
    // inserted here.
    seedAccounts(c);
    CashStation s;
    s.code = w.stationCode;
    s.name = w.stationName;
    s.hostName = w.host;
    s.warehouse = QStringLiteral("001");
    s.person = QStringLiteral("1");
    // Only the first printer is set; the login test expects the second to come out inactive with
    // an empty name.
    s.printer1 = {true, QStringLiteral("Receipts"), 2, QStringLiteral("Factor_S.fr3")};
    s.drawerPort = QStringLiteral("/dev/ttyS1");
    AddCashStation(c, s);
    AddCashierGroup(c, 1, QStringLiteral("صندوقداران"), w.capability, w.accessibility);
    CashierSpec k;
    k.code = w.cashierCode;
    k.name = QStringLiteral("علی");
    k.family = w.cashierFamily;
    k.userName = w.userName;
    k.groupId = 1;
    k.account = QStringLiteral("1201");
    k.diffAccount = QStringLiteral("8101");
    AddCashier(c, k, w.password, PasswordStrength::Interactive);
    // The schedule runs from 2025-02-28 to 2025-03-02, so the test day lies inside it and not on
    // its edge. One shift is passed, hence one row id to take with first().
    const auto rows = AddSchedule(c, QStringLiteral("نوبت صبح"), w.day.addDays(-1),
                                  w.day.addDays(1), {{w.shiftFrom, w.shiftTo}});
    w.shiftRowId = rows.shiftRowIds.first();
    AssignWorkShift(c, w.shiftRowId, w.cashierCode, w.stationCode);
    w.shiftId = OpenShift(c, w.shiftRowId, w.day);
}

// One sale of the shift, paid in cash into `account`.
inline void addSale(db::Connection& c, const LoginWorld& w, int number, qint64 amount,
                    const QString& account = QStringLiteral("1101"), qint64 paid = -1)
{
    db::Query(c,
              QStringLiteral("INSERT INTO H_Retail (R_Nu, R_Id, PSh_ID, Cashier_Code, Cash_Code, "
                             "SumPrice) VALUES (:N, :N, :S, :Chr, :Ch, :P)"))
        .bind(QStringLiteral("N"), number)
        .bind(QStringLiteral("S"), qlonglong(w.shiftId))
        .bind(QStringLiteral("Chr"), w.cashierCode)
        .bind(QStringLiteral("Ch"), w.stationCode)
        .bind(QStringLiteral("P"), Currency::fromRials(amount))
        .exec();
    // A negative `paid` means paid in full: an amount of 5000 alone writes 5000 to both rows,
    // while paid = 3000 records 3000 against a price of 5000, and 0 records a payment of zero.
    db::Query(c, QStringLiteral("INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc) VALUES "
                                "(:N, 0, :P, :A)"))
        .bind(QStringLiteral("N"), number)
        .bind(QStringLiteral("P"), Currency::fromRials(paid < 0 ? amount : paid))
        .bind(QStringLiteral("A"), account)
        .exec();
}

} // namespace tavrik::test
