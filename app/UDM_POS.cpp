/*
 * Readies a point-of-sale station and decides whether its cashier may go on selling. Constructing
 * the module runs DataModuleCreate, which stops early without an open FDM1 connection; otherwise
 * it reads the options and the settings file, picks the price column and, unless the options keep
 * temporary data on the server, prepares the local database. CheckFactorCondition comes later,
 * rereading the options and testing the active shift against the server's tables and clock.
 * Results travel mostly through shared globals such as UseLocalTmpDB, PosPriceField and
 * ServerDate.
 */
#include "app/UDM_POS.h"

#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/KalaQueries.h"
#include "app/Options.h"
#include "app/TmpDb.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/FileRoutines.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrik::app {

using db::DbError;
using db::Query;

// "F3" gives P_Fo3, its digit being carried over; a value outside FO and F2 to F5, the empty one
// included, falls back to List_PrRe.
QString PosPriceFieldFor(const QString& posFactorPrice)
{
    if (posFactorPrice == u"FO")
        return QStringLiteral("List_PrFo");
    for (const char* p : {"F2", "F3", "F4", "F5"})
        if (posFactorPrice == QLatin1String(p))
            return QStringLiteral("P_Fo") + QChar(u'0' + (p[1] - '0'));
    return QStringLiteral("List_PrRe");
}

namespace {
// The goods column behind a price column name.
QString goodsPriceColumn(const QString& field)
{
    // Only the two list prices are named differently in the goods table; P_Fo2 to P_Fo5 pass
    // through unchanged.
    if (field == u"List_PrFo")
        return QStringLiteral("K_PrFo");
    if (field == u"List_PrRe")
        return QStringLiteral("K_PrRe");
    return field;
}
} // namespace

TFDM_POS::TFDM_POS(QObject* parent)
    : QObject(parent), MSCash(QStringLiteral("MSCash"), CashStationsSql())
{
    setObjectName(QStringLiteral("FDM_POS"));
    // This statement has &Kind and &Typ macros, not bound parameters, so both are filled in before
    // it can run.
    MsDefinedValue.setPrepare([](Query& q) {
        q.macro(QStringLiteral("Kind"), db::SqlFragment::number(1))
            .macro(QStringLiteral("Typ"), db::SqlFragment::number(1));
    });
    DataModuleCreate();
}

TFDM_POS::~TFDM_POS()
{
    LocalConnection.close();
}

// A relative TmpDBEngine is resolved against AppFolder, so "tmp" means AppFolder/tmp, while an
// absolute path is taken as it stands.
QString TFDM_POS::TmpDbFolder() const
{
    if (TmpDBEngine.trimmed().isEmpty())
        return AppFolder;
    return QDir(AppFolder).absoluteFilePath(TmpDBEngine.trimmed());
}

void TFDM_POS::GetPOSOption()
{
    db::Connection& c = FDM1->MSConnection1;
    TOptionStore.refresh();
    ReadPosOptions(c);
    if (Installation.IsBranch)
        FDM1->CntCodeInBranch =
            Query::scalar(
                c, QStringLiteral("SELECT Br_CntCode FROM branch.Br_Option ORDER BY RowId LIMIT 1"))
                .toString();
}

// The steps depend on their order: the settings file must be read before step 8, because
// TmpDbFolder builds its path from TmpDBEngine. After the early return TmpDBEngine stays empty and
// no local database is prepared.
void TFDM_POS::DataModuleCreate()
{
    // 1. Roundings are named where they happen (common/Rounding.h): the upward rule is the
    // default of every conversion to money, and the processor's mode is never changed.
    TmpDBEngine.clear();
    // 2.
    if (!FDM1 || !FDM1->MSConnection1.isOpen())
        return;
    db::Connection& c = FDM1->MSConnection1;
    // 3.
    TCashier.open(c);
    // Opened before GetPOSOption, which only refreshes it.
    TOptionStore.open(c);
    GetPOSOption();
    // 4.
    UseLocalTmpDB = TOptionStore.field(u"TmpDBKind").toString() != u"S";
    // 5.
    {
        IniFile ini(SettingsFilePath());
        ini.load();
        TmpDBEngine = ini.value(QStringLiteral("Server"), QStringLiteral("TmpDBEngine"));
        SerialNu = ini.value(QStringLiteral("IRKish"), QStringLiteral("SerialNu"));
        AcceptorID = ini.value(QStringLiteral("IRKish"), QStringLiteral("AcceptorID"));
        TerminalID = ini.value(QStringLiteral("IRKish"), QStringLiteral("TerminalID"));
    }
    // 6.
    PosPriceField = PosPriceFieldFor(Opt.PosFactorPrice);
    // 7.
    if (Installation.BusinessKind == 8)
        FDM1->KalaQueries.MsKalaExits =
            KalaExistsText(goodsPriceColumn(PosPriceField), PosPriceField);
    // 8.
    if (UseLocalTmpDB)
        prepareLocalDatabase();
}

// On success LocalConnection is left open. The caller ignores the result, so a failure takes
// effect through UseLocalTmpDB or the request to terminate.
bool TFDM_POS::prepareLocalDatabase()
{
    // Yes moves the temporary data to the server for this run; any other answer ends the
    // application, since there would be nowhere to keep working invoices.
    auto fallBack = [](const QString& question) {
        if (ShowQuestionMessage(question, mtWarning, mbYes | mbNo) == mrYes)
            UseLocalTmpDB = false;
        else
            RequestTerminate();
    };
    const QString folder = TmpDbFolder();
    // 1. The place of the local database must be there and writable; a folder of its own is
    // the owner's alone.
    if (QFileInfo(folder) != QFileInfo(AppFolder))
        MakePrivateFolder(folder);
    else
        QDir().mkpath(folder);
    // Tested after the attempt to create the folder, so one that could not be made is caught here
    // as well.
    const QFileInfo place(folder);
    if (!place.isDir() || !place.isWritable()) {
        LogMessage(objectName(),
                   QStringLiteral("the folder of TmpDB cannot be written: ") + folder);
        fallBack(PosTexts::LocalUnreachable);
        return false;
    }
    // 2. A station without its local database gets a new one.
    const db::ConnectionSettings s = TmpDbSettings(folder);
    if (!QFileInfo::exists(s.sqliteFile(kTmpDbName))) {
        try {
            // Failing here offers no move to the server: the reason is shown and the application
            // is asked to end.
            CreateTmpDb(folder);
        } catch (const DbError& e) {
            LogFormError(objectName(), e);
            // The reason too (a full disk, a folder that cannot be written), not the log alone.
            ShowInfoMessage(PosTexts::AttachFailed + QStringLiteral("\r\n") + e.message());
            ShowInfoMessage(PosTexts::AttachFailed2);
            RequestTerminate();
            return false;
        }
    }
    // 3. Upgraded in one transaction; a file an older version left half-made is made again
    // with its whole working invoices.
    try {
        // Opening and clearing the earlier headers share one try, so an error in either counts as
        // a database that is not prepared.
        const TmpDbRepair repair = OpenTmpDb(folder, LocalConnection);
        DeleteEarlierTmpHeaders(LocalConnection, Clock::today());
        if (repair.damaged)
            ShowInfoMessage(PosTexts::LocalRemade.arg(repair.kept));
    } catch (const DbError& e) {
        // The error may come after the connection opened, so it is closed before the user chooses
        // the server instead.
        LocalConnection.close();
        LogFormError(objectName(), e);
        fallBack(PosTexts::LocalNotPrepared);
        return false;
    }
    return true;
}

// The checks run in order and the first failure decides. FalseReason is written only on failure,
// and NotClosedShiftIDBeforeToday only with -3, so neither says anything after a true result.
bool TFDM_POS::CheckFactorCondition(std::int16_t& FalseReason, int& NotClosedShiftIDBeforeToday)
{
    db::Connection& c = FDM1->MSConnection1;
    // 1.
    GetPOSOption();
    // 2.
    Query closed(
        c,
        QStringLiteral(
            "SELECT 1 FROM Pos_ShiftD WHERE PSH_HID = :S AND Ch_Code = :Ch AND Chr_Code = :Chr"));
    closed.bind(QStringLiteral("S"), ActiveShiftId)
        .bind(QStringLiteral("Ch"), ActiveCashCode)
        .bind(QStringLiteral("Chr"), ActiveCashierCode);
    if (closed.first()) {
        // Released before the message box, so the statement is not held while the cashier reads
        // it.
        closed.close();
        FalseReason = -1;
        ShowInfoMessage(PosTexts::ShiftClosed);
        return false;
    }
    closed.close();
    // 3. The server's clock, read now. The shift ends at its end time on its own day: after
    // midnight a shift of an earlier day is over whatever the time.
    const QDateTime now = ServerNow(c);
    ServerDate = now.date();
    ServerTime = now.toString(QStringLiteral("HH:mm:ss"));
    const db::Field day =
        Query::scalar(c, QStringLiteral("SELECT ShiftDate FROM Pos_ShiftH WHERE PSh_ID = :S"),
                      {{QStringLiteral("S"), ActiveShiftId}});
    // A shift without a stored date is taken as today's, leaving the end time alone to decide.
    const QDate shiftDate = day.isNull() ? ServerDate : day.toDate();
    // Times compare as text, which works only while ActiveShiftEndTime is also zero-padded
    // HH:mm:ss. For a shift of the 5th ending 22:00:00, 21:59:59 that day passes, 22:00:00 is
    // over, and so is 00:10:00 on the 6th.
    const bool over =
        ServerDate != shiftDate ? ServerDate > shiftDate : !(ServerTime < ActiveShiftEndTime);
    if (over) {
        FalseReason = -2;
        ShowInfoMessage(PosTexts::ShiftOver);
        return false;
    }
    // 4.
    if (Installation.IsBranch) {
        // MAX gives null when this cashier has no such sale at this station in an earlier shift,
        // and the check is then skipped. Otherwise only the latest such shift is examined.
        const db::Field last =
            Query::scalar(c,
                          QStringLiteral("SELECT MAX(PSh_ID) FROM H_Retail WHERE Cashier_Code = "
                                         ":Chr AND Cash_Code = :Ch AND "
                                         "PSh_ID < :S AND WithSaveSanadForosh = 0"),
                          {{QStringLiteral("Chr"), ActiveCashierCode},
                           {QStringLiteral("Ch"), ActiveCashCode},
                           {QStringLiteral("S"), ActiveShiftId}});
        if (!last.isNull()) {
            const int shift = last.toInt();
            // One money row is enough to count the earlier shift as settled.
            const bool settled =
                Query::scalar(
                    c,
                    QStringLiteral(
                        "SELECT COUNT(*) FROM Pos_ShiftVajh WHERE Chr_Code = :Chr AND Ch_Code = "
                        ":Ch AND PSh_HID = :S"),
                    {{QStringLiteral("Chr"), ActiveCashierCode},
                     {QStringLiteral("Ch"), ActiveCashCode},
                     {QStringLiteral("S"), shift}})
                    .toInt() > 0;
            if (!settled) {
                FalseReason = -3;
                NotClosedShiftIDBeforeToday = shift;
                ShowInfoMessage(PosTexts::EarlierShiftOpen);
                return false;
            }
        }
        // Any state other than "N" stops the branch, an empty one included.
        if (BrLastState != u"N") {
            FalseReason = -4;
            ShowInfoMessage(PosTexts::BranchRestricted);
            return false;
        }
    }
    return true;
}

} // namespace tavrik::app
