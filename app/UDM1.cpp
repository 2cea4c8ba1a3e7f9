/*
 * Opens the database of the active company and year and, once its patch number and installation
 * kind are accepted, does the first-connection work, opens the shared data sets and hands the
 * report service its context. FDM0 must exist and have an active database name before this module
 * is created, since the connection settings, company id and year dates come from it. Two hooks on
 * MSConnection1 share the handling of a lost connection: the first offers to reconnect and leaves
 * the outcome in the m_lost fields, and the error hook reads them to choose its message. Data sets
 * are closed before their connection goes and reopened only when both connections are back.
 */
#include "app/UDM1.h"

#include "app/AutoBackup.h"
#include "app/DbHelpers.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/FileRoutines.h"
#include "common/SolarCalendar.h"
#include "common/SystemRoutines.h"
#include "common/TextRoutines.h"
#include "platform/base/Error.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrik::app {

using db::DbError;
using db::Query;
using db::StoredProc;

namespace {

// A code list bound as text: "ALL" (any case) or comma-separated codes.
QString listFilter(const QString& column)
{
    // Commas around both sides make only whole codes match: the list "10,12" becomes ",10,12,",
    // which contains ",10," but not ",1,". The codes must be stored without spaces around the
    // commas. The column name is pasted into the SQL, so it has to come from the code; only List
    // is bound.
    return QStringLiteral("(UPPER(:List) = 'ALL' OR (',' || :List || ',') LIKE ('%,' || ") +
           column + QStringLiteral(" || ',%'))");
}

void logQuietly(const QString& source, const QString& text)
{
    LogMessage(source, text);
}

} // namespace

// The initialisers only set the query texts; ConnectFDM1DataSet binds List and opens the sets.
// TGuys differs from the other lookups: the first four characters of its List are a user code, and
// that user's Vi_Guys holds the codes to show. An unknown user, or one whose Vi_Guys is null or
// ALL, gets every row. m_reports stays null when no MakeReportService is installed.
TFDM1::TFDM1(QObject* parent)
    : QObject(parent),
      TAnbarID(QStringLiteral("TAnbarID"),
               QStringLiteral("SELECT * FROM AnbarId WHERE A_Code < '900' AND ") +
                   listFilter(QStringLiteral("A_Code")) + QStringLiteral(" ORDER BY A_Code")),
      TGuys(
          QStringLiteral("TGuys"),
          QStringLiteral(
              "SELECT g.* FROM Guys g WHERE NOT EXISTS (SELECT 1 FROM Users u WHERE u.User_Code = "
              "SUBSTR(:List, 1, 4)) OR EXISTS (SELECT 1 FROM Users u WHERE u.User_Code = "
              "SUBSTR(:List, 1, 4) AND (UPPER(COALESCE(u.Vi_Guys, 'ALL')) = 'ALL' OR (',' || "
              "u.Vi_Guys || ',') LIKE ('%,' || g.Guy_Code || ',%'))) ORDER BY g.Guy_Code")),
      Tbank(QStringLiteral("Tbank"), QStringLiteral("SELECT * FROM Bank WHERE ") +
                                         listFilter(QStringLiteral("B_Code")) +
                                         QStringLiteral(" ORDER BY B_Code")),
      TSandogh(QStringLiteral("TSandogh"), QStringLiteral("SELECT * FROM Sandogh WHERE ") +
                                               listFilter(QStringLiteral("S_Code")) +
                                               QStringLiteral(" ORDER BY S_Code")),
      THazineh(QStringLiteral("THazineh"), QStringLiteral("SELECT * FROM Hazineh WHERE ") +
                                               listFilter(QStringLiteral("H_Code")) +
                                               QStringLiteral(" ORDER BY H_Code")),
      TDaramad(QStringLiteral("TDaramad"), QStringLiteral("SELECT * FROM Daramad WHERE ") +
                                               listFilter(QStringLiteral("D_Code")) +
                                               QStringLiteral(" ORDER BY D_Code")),
      m_reports(MakeReportService ? MakeReportService() : nullptr)
{
    setObjectName(QStringLiteral("FDM1"));
    // Both hooks are installed before DataModuleCreate opens the connection. They capture this, so
    // the connection must not outlive the module; it is a member, which ensures that.
    MSConnection1.setConnectionLostHook([this](db::Connection& c, const DbError& e, bool isRead) {
        return MSConnection1ConnectionLost(c, e, isRead);
    });
    MSConnection1.setErrorHook(
        [this](db::Connection& c, const DbError& e) { MSConnection1Error(c, e); });
    // A statement waits at most six seconds for a lock held by another station.
    MSConnection1.addAfterConnect([](db::Connection& c) {
        // The setting belongs to the PostgreSQL session and is lost with it, so it is made after
        // connecting and not once for the program. A number without a unit means milliseconds.
        if (c.isPostgreSQL())
            c.execute(QStringLiteral("SET lock_timeout = 6000"));
    });
    DataModuleCreate();
}

TFDM1::~TFDM1()
{
    // The sets read through MSConnection1 and the master connection, so they are closed while the
    // connection still exists.
    DisConnectFDM1DataSet();
    MSConnection1.close();
}

std::vector<TDataSet*> TFDM1::tables()
{
    // These sets are opened in this order and without a List value; a set whose query needs one
    // belongs in lookups().
    return {&TSath,        &THeads,          &THeads2,     &Tdefined, &TUnit,      &TModel,
            &TColor,       &TEntity,         &TSahamdaran, &TOptions, &T_P_Detail, &TPersonnel,
            &TAutoCode,    &TAssets,         &TAutoHesab,  &TGroupS,  &TKalaS,     &TOptionRetail,
            &TOptionStore, &TOptionWebStore, &TShortCut};
}

std::vector<TDataSet*> TFDM1::lookups()
{
    // Each of these needs List bound before it opens. The array in ConnectFDM1DataSet names the
    // same six sets and has to be kept in step, or a set added here would be closed and refreshed
    // but not opened.
    return {&TAnbarID, &TGuys, &Tbank, &TSandogh, &THazineh, &TDaramad};
}

QString TFDM1::ReportFolderFor(const QString& appFolder, const QString& dbName)
{
    QString name = dbName;
    // "Shop_1403" keeps its reports in "Shop": a trailing separator and year are dropped.
    if (name.size() >= 5 && IsNumericText(QStringView(name).right(4)))
        name.chop(5);
    // The company's own folder wins over the common one. Both results end in a slash, so a file
    // name can be appended directly; an empty result means neither folder exists.
    const QString own = appFolder + QStringLiteral("/Report/") + name + u'/';
    if (QFileInfo(own).isDir())
        return own;
    const QString common = appFolder + QStringLiteral("/Report/");
    if (QFileInfo(common).isDir())
        return common;
    return {};
}

// Runs from the constructor. An early return leaves a constructed module with a closed connection
// and unopened data sets, so the module's existence does not prove that the database is usable. A
// missing FDM0 or database name returns without a message; a failed connection or check shows one.
void TFDM1::DataModuleCreate()
{
    // 1.
    FRetriesConnectDB = 3;
    MSConnection1.close();
    // The warning beep of the desktop is not ours to switch off on this system.
    FirstTimeExecute = true;
    KalaQueries = BuildKalaQueryTexts();
    DKind.clear();
    DPort.clear();
    BRate = 0;
    DAddr = 0;
    // 2.
    if (!FDM0 || FDM0->AcitveDbName.isEmpty())
        return;
    // 3. The card reader's settings.
    {
        IniFile ini(SettingsFilePath());
        ini.load();
        const QString s = QStringLiteral("Mifare");
        DKind = ini.value(s, QStringLiteral("DKind"), QStringLiteral("RFT-200"));
        DPort = ini.value(s, QStringLiteral("DPort"), QStringLiteral("USB"));
        // Text that is not a number gives 0, the same as a missing key.
        BRate = ini.value(s, QStringLiteral("BRate"), QStringLiteral("0")).toInt();
        DAddr = ini.value(s, QStringLiteral("DAddr"), QStringLiteral("0")).toInt();
    }
    // 4. and 5. Connect; nothing of the first connection's work runs yet.
    try {
        // ActiveUserCode is never set in this edition: the connection keeps the installation's
        // login.
        MSConnection1.setSettings(
            FDM0->connectionSettings(FDM0->AcitveDbName, database::Area::CompanyYear));
        MSConnection1.open();
    } catch (const DbError& e) {
        MSConnection1.close();
        ShowInfoMessage(Dm1Texts::ConnectFailed + e.message());
        return;
    }
    // 6. and 7. A refused database is not written to: the checks come before any work.
    if (!versionAndInstallationChecks())
        return;
    // Called here directly and not as a connect hook, so that the backup and other writes inside
    // it wait for the checks. It also loads the options that the report settings and the card
    // reader step below depend on.
    CRTemp_MSConnection1AfterConnect();
    // 8.
    FDM0->SetAppKitt();
    ActiveYearEditable = FDM0->ThisYearIsActive;
    ConnectFDM1DataSet();
    // 9.
    ReportFolder = ReportFolderFor(AppFolder, FDM0->AcitveDbName);
    // Comes after ReportFolder and the options are set, because the context takes copies of their
    // values.
    SetReportSettings();
    // 10. The scales' exchange file starts empty.
    try {
        const QString plu =
            QDir(RadinPluFolder(OpenSettingsFile())).filePath(QStringLiteral("plu.txt"));
        if (QFileInfo::exists(plu))
            QFile::remove(plu);
    } catch (const IniError&) {
        // An unreadable settings file is reported where the start-up reads it.
    }
    // 11.
    if (Opt.DoCheckMifareDevice) {
        // A reader that cannot be set up leaves MyCreditCard empty and shows the reason; the
        // start-up goes on without it.
        try {
            bool created = false;
            MyCreditCard = TCard::Create(DPort.toLatin1(), BRate, DAddr, created);
        } catch (const std::exception& e) {
            MyCreditCard.reset();
            ShowInfoMessage(ExceptionText(e));
        }
    }
    // 12.
    if (!IsEdition("TAVRIK")) {
        for (TDataSet* d : {&MsRepGroup, &MsRepItems}) {
            d->setPrepare([](Query& q) { q.bind(QStringLiteral("Co_ID"), FDM0->Active_Co_Id); });
            d->open(FDM0->MDB_Connection);
        }
        StartupCleanup();
    }
}

// Accepts only an exact match between CompanyYearPatchNumber and the patch in the newest VerUpdD
// row for this AppVer, so a newer database is refused as well as an older one. Each refusal shows
// its message and closes the connection, which leaves the caller nothing to do but return.
bool TFDM1::versionAndInstallationChecks()
{
    Query v(
        MSConnection1,
        QStringLiteral("SELECT LastPatchID, PatchNu FROM VerUpdH H INNER JOIN VerUpdD D ON "
                       "H.UpdID = D.UpdHID WHERE AppVer = &AppVer ORDER BY D.RID DESC LIMIT 1"));
    v.macro(QStringLiteral("AppVer"), db::SqlFragment::quoted(AppVersion));
    // No row and a row with a null PatchNu count as the same case. The result is copied out so
    // that the query can be closed before a refusal closes its connection.
    const bool found = v.first() && !v[u"PatchNu"].isNull();
    const int patch = found ? v[u"PatchNu"].toInt() : 0;
    v.close();
    if (!found) {
        ShowInfoMessage(Dm1Texts::NoVersionRows);
        MSConnection1.close();
        return false;
    }
    if (patch != CompanyYearPatchNumber) {
        ShowInfoMessage(Dm1Texts::VersionDiffers);
        MSConnection1.close();
        return false;
    }
    auto hasRow = [&](const QString& sql) {
        Query q(MSConnection1, sql);
        return q.first();
    };
    // The two checks mirror each other: a branch refuses a database with a centre option row, and
    // a centre refuses one with a branch option row. An installation that is neither skips both.
    if (Installation.IsBranch && hasRow(QStringLiteral("SELECT * FROM branch.Cr_Option"))) {
        ShowInfoMessage(Dm1Texts::BranchWithCentreData);
        MSConnection1.close();
        return false;
    }
    if (Installation.IsCentre && hasRow(QStringLiteral("SELECT * FROM branch.Br_Option"))) {
        ShowInfoMessage(Dm1Texts::CentreWithBranchData);
        MSConnection1.close();
        return false;
    }
    return true;
}

void TFDM1::CRTemp_MSConnection1AfterConnect()
{
    // The work below belongs to the first connection of the module. The flag is cleared before the
    // work starts, so a second call does nothing even if the first stopped half-way.
    if (!FirstTimeExecute)
        return;
    // 1.
    FirstTimeExecute = false;
    YearBeginDate = FDM0->BeginYearDate;
    YearEndDate = FDM0->EndYearDate;
    // 2.
    const TBackupOption backup = GetBackupOption(FDM0->MDB_Connection, FDM0->Active_Co_Id);
    // The backup test below counts elapsed time in days, 86,400,000 milliseconds each, fractions
    // included. With AutoBackDay 7 and a last date of the 1st at midnight, the 7th at 23:00 gives
    // about 6.96 and is too early; the 8th at midnight gives 7 and is due. Without a valid last
    // date no automatic backup runs.
    AutoBackUp = backup.AutoBackUp;
    AutoBackDay = backup.AutoBackDay;
    // 3. The backup "device" is the AutoBack folder; what a backup stopped half-way left there
    // goes.
    MakePrivateFolder(AutoBackFolder);
    // Must precede the automatic backup, which writes into the same folder.
    RemoveBackupLeftovers(AutoBackFolder);
    // 4.
    const QDateTime now = Clock::now();
    // Once the year is over, its end moves to 720 hours, or 30 days, from now: at 10:00 on 1 April
    // it becomes 10:00 on 1 May. Only this module's field changes, not FDM0's date or the
    // database.
    if (now > YearEndDate)
        YearEndDate = now.addSecs(720 * 3600);
    // 5.
    if (AutoBackUp && backup.LastAutoBackDate.isValid() &&
        double(backup.LastAutoBackDate.msecsTo(now)) / 86400000.0 >= double(AutoBackDay))
        AutomaticBackup();
    // 6. The options, in this order.
    ReadAutoHesab(MSConnection1);
    ReadOptionsRow(MSConnection1);
    ReadAccountLevels(MSConnection1);
    // These four read from the master connection by company id; the readers before and after them
    // use the company-year connection.
    GetCoOptions(FDM0->MDB_Connection, FDM0->Active_Co_Id);
    GetV_RegulationOption(FDM0->MDB_Connection, FDM0->Active_Co_Id);
    GetDesktopOption(FDM0->MDB_Connection, FDM0->Active_Co_Id);
    GetPrinterOption(FDM0->MDB_Connection, FDM0->Active_Co_Id);
    GetSmsOptions(MSConnection1);
    GetWebOption(MSConnection1);
    // 7.
    const QString fix = Opt.AutoFixSanad.trimmed().toUpper();
    // Spaces and case do not matter, so " ns " counts as NS. Any other value, an empty one
    // included, skips the procedure, and a failure of the procedure is only logged so that the
    // start-up continues.
    if (fix == u"NS" || fix == u"FL") {
        StoredProc sp(MSConnection1, QStringLiteral("SetFixLastSanad;1"));
        sp.param(QStringLiteral("ActionType")) = fix;
        try {
            sp.execProc();
        } catch (const DbError& e) {
            LogFormError(objectName(), e);
        }
    }
}

void TFDM1::AutomaticBackup()
{
    // DB_Ver is read only after the backup, so the first backup of a process is named "b".
    const QString name = Opt.DB_Ver + u'b';
    const QString description =
        QStringLiteral("Auto Back up @") + DateTimeToSolarText(Clock::today());
    // Backups carry no password of their own here: SQLite files and pg_dump archives have
    // none. The setting stays (Installation.BackupPassword) for backups made elsewhere.
    BackupProgressFn progress;
    // Without an installed progress window the function stays empty and the backup runs without
    // one.
    if (OpenBackupProgress)
        progress =
            OpenBackupProgress(FDM0 ? FDM0->AcitveDbName : MSConnection1.settings().database);
    const TBackupResult r =
        RunAutoBackup(MSConnection1, AutoBackFolder, AppName, description, name, progress);
    progress = {}; // the window goes before any message
    if (!r.ok) {
        logQuietly(objectName(), QStringLiteral("automatic backup failed: ") + r.error);
        ShowInfoMessage(Dm1Texts::BackupFailed);
        return; // the date stays, so the backup is tried again at the next start
    }
    SaveLastAutoBackupDate();
}

void TFDM1::SaveLastAutoBackupDate()
{
    // The date is stored as midnight, so the interval counts from the start of the day: after a
    // backup at 17:00 with an interval of one day, the next is due from the following midnight.
    // The update relies on an existing Co_Options row for the company; without one it changes
    // nothing.
    Query(FDM0->MDB_Connection,
          QStringLiteral("UPDATE Co_Options SET LastAutoBackDate = :NewDate WHERE Co_Id = :Co_ID"))
        .bind(QStringLiteral("NewDate"), Clock::today().startOfDay())
        .bind(QStringLiteral("Co_ID"), FDM0->Active_Co_Id)
        .exec();
}

// Used at the start-up and again after a reconnection, so everything an open set needs, such as
// bound values, has to be set here.
void TFDM1::ConnectFDM1DataSet()
{
    const bool tavrik = IsEdition("TAVRIK");
    const bool sundal = IsEdition("SUNDAL");
    // The TAVRIK edition leaves these closed.
    const QStringList closedInTavrik = {QStringLiteral("Accounting_Code"),
                                        QStringLiteral("SahamDaran"),
                                        QStringLiteral("KalaS"),
                                        QStringLiteral("Options_Retail"),
                                        QStringLiteral("Personnel"),
                                        QStringLiteral("GroupS"),
                                        QStringLiteral("Accounting_Lvl"),
                                        QStringLiteral("Ks_Group"),
                                        QStringLiteral("Bank"),
                                        QStringLiteral("Sandogh"),
                                        QStringLiteral("HeadS"),
                                        QStringLiteral("ShortCut")};
    // Takes the word after the first " FROM ", whose length is the 6 added: "SELECT * FROM
    // Personnel WHERE ..." gives "Personnel". This name is what the closed list is compared with.
    auto tableOf = [](const TDataSet* d) {
        const QString sql = d->sql();
        const qsizetype from = sql.indexOf(QStringLiteral(" FROM "), 0, Qt::CaseInsensitive);
        return sql.mid(from + 6).section(u' ', 0, 0);
    };
    // The closed list acts only on the sets of tables(); for the lookups the inTavrik flag further
    // down decides.
    for (TDataSet* d : tables()) {
        if (tavrik && closedInTavrik.contains(tableOf(d), Qt::CaseInsensitive))
            continue;
        // Units come with the goods area's schema; until it is there the list stays closed.
        if (d == &TUnit && !db::tableExists(MSConnection1, QStringLiteral("Unit1")))
            continue;
        d->open(MSConnection1);
    }
    for (TDataSet* d : {&MsRepGroup, &MsRepItems}) {
        // The company id is read from FDM0 when the lambda runs, not captured here.
        d->setPrepare([](Query& q) { q.bind(QStringLiteral("Co_ID"), FDM0->Active_Co_Id); });
        d->open(FDM0->MDB_Connection);
    }
    // Ties a lookup to the field holding its permitted codes and says whether the TAVRIK edition
    // opens it.
    struct L
    {
        TDataSet* set;
        const QString* list;
        bool inTavrik;
    };
    const L lists[] = {{&Tbank, &ViBank, false},     {&TSandogh, &ViSandogh, false},
                       {&TAnbarID, &ViAnbar, true},  {&TGuys, &ViGuys, true},
                       {&THazineh, &ViHazine, true}, {&TDaramad, &ViDaramad, true}};
    for (const L& l : lists) {
        if (tavrik && !l.inTavrik)
            continue;
        // Both editions bind ALL whatever the field holds. For TGuys that text is looked up as a
        // user code, and it lifts the restriction because no user matches it or, failing that,
        // according to that user's own Vi_Guys.
        const QString list = (tavrik || sundal) ? QStringLiteral("ALL") : *l.list;
        // The list is captured by value, so a later change to a field such as ViBank takes effect
        // only when ConnectFDM1DataSet runs again.
        l.set->setPrepare([list](Query& q) { q.bind(QStringLiteral("List"), list); });
        l.set->open(MSConnection1);
    }
}

void TFDM1::DisConnectFDM1DataSet()
{
    for (TDataSet* d : tables())
        d->close();
    for (TDataSet* d : lookups())
        d->close();
    MsRepGroup.close();
    MsRepItems.close();
}

void TFDM1::ModuleRefresh()
{
    // Only active sets are refreshed, so those the edition keeps closed stay closed. MsRepGroup
    // and MsRepItems are not included.
    for (TDataSet* d : tables())
        if (d->active())
            d->refresh();
    for (TDataSet* d : lookups())
        if (d->active())
            d->refresh();
}

int TFDM1::CountConnectedUsers()
{
    // The count is the procedure's return value, not a result row. A DbError passes to the caller;
    // StartupCleanup catches it and then deletes nothing.
    StoredProc sp(MSConnection1, QStringLiteral("usp_DBConnectedUserCount;1"));
    sp.param(QStringLiteral("dbname")) = FDM0 ? FDM0->AcitveDbName : QString();
    sp.execProc();
    return sp.returnValue();
}

// Looks through /proc, where the directories with numeric names are processes, and compares
// without regard to case. The name may be a full executable path, a file name or the kernel's
// short command name. Where /proc is absent the answer is false.
bool TFDM1::IsProcessRunning(const QString& name)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        pid.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString exe = QFileInfo(proc.filePath(pid + QStringLiteral("/exe"))).symLinkTarget();
        if (!exe.isEmpty() && (exe.compare(name, Qt::CaseInsensitive) == 0 ||
                               QFileInfo(exe).fileName().compare(name, Qt::CaseInsensitive) == 0))
            return true;
        // The exe link of another user's process is often unreadable, while comm can still be
        // read. Linux cuts comm to 15 characters, so a longer name can match only through the
        // link; "Sundal.exe" has 10 and fits.
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(comm.readAll()).trimmed().compare(name, Qt::CaseInsensitive) ==
                0)
            return true;
    }
    return false;
}

void TFDM1::StartupCleanup()
{
    // Other editions clear the server's temporary documents when this is the only session.
    if (IsEdition("SUNDAL") || IsProcessRunning(QStringLiteral("Sundal.exe")))
        return;
    // The temporary tables are shared by all sessions, so another session's unfinished documents
    // would be lost if it were connected. A count of 1 is this session itself; a single-user
    // installation needs no count.
    if (Installation.Role != InstallRole::SingleUser) {
        try {
            if (CountConnectedUsers() != 1)
                return;
        } catch (const DbError& e) {
            LogFormError(objectName(), e);
            return;
        }
    }
    // Compared with today's midnight, so documents dated today stay.
    Query(MSConnection1, QStringLiteral("DELETE FROM TmpHFactor WHERE Tarikh_faktor < :Today"))
        .bind(QStringLiteral("Today"), Clock::today().startOfDay())
        .exec();
    // A receipt or payment being prepared when the program ended without its window's answer
    // stays to be recalled; the counter's payments and headers without lines go.
    Query(MSConnection1,
          QStringLiteral("DELETE FROM TmpHVajh WHERE TmpHFoID IS NOT NULL OR Items_Vajh = 0"))
        .exec();
    // Runs after the headers are deleted, because it finds lines by their missing header; in the
    // other order the lines of the headers just removed would remain.
    Query(MSConnection1,
          QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id NOT IN (SELECT Id_Vajh FROM TmpHVajh)"))
        .exec();
    // A table name cannot be a bound value, so it goes in as an identifier macro. These tables are
    // emptied whole, without a date limit.
    for (const char* t : {"TmpDCsc", "TmpDInFlow", "TmpHCsc", "TmpD_VB", "TmpH_VB", "TmpD_FS",
                          "TmpH_FS", "TmpD_Porsant", "TmpFKarmozd", "TmpFSKarmozd", "TmpH_Porsant"})
        Query(MSConnection1, QStringLiteral("DELETE FROM &T"))
            .macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(t)))
            .exec();
    // The limit keeps the time of day: at 10:00 on the 10th, rows from before 10:00 on the 7th go.
    Query(MSConnection1, QStringLiteral("DELETE FROM ReceiptHeader WHERE Receipt_time < :Limit"))
        .bind(QStringLiteral("Limit"), Clock::now().addDays(-3))
        .exec();
}

void TFDM1::SabteUserActivity(int UserID, int Ac_Kind, const QString& Ac_Desc,
                              const QString& Ref_Nu)
{
    StoredProc sp(MSConnection1, QStringLiteral("N_UserActivity;1"));
    sp.param(QStringLiteral("UserID")) = UserID;
    sp.param(QStringLiteral("Ac_Kind")) = Ac_Kind;
    sp.param(QStringLiteral("Ac_Desc")) = Ac_Desc;
    sp.param(QStringLiteral("Ref_Nu")) = Ref_Nu;
    // A failed entry is logged and not passed on, so the action being recorded is not interrupted.
    try {
        sp.execProc();
    } catch (const DbError& e) {
        LogFormError(objectName(), e);
    }
}

void TFDM1::SabtePrHistory(const QString& K_Code, const QString& UserId, Currency oldPrKh,
                           Currency oldPrFo, Currency oldPrRe, Currency oldPrF2, Currency oldPrF3,
                           Currency oldPrf4, Currency oldPrF5)
{
    StoredProc sp(MSConnection1, QStringLiteral("Pr_HistoryLog"));
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("UCode")) = UserId;
    sp.param(QStringLiteral("OldPrKh")) = oldPrKh;
    sp.param(QStringLiteral("OldPrFo")) = oldPrFo;
    sp.param(QStringLiteral("OldPrRe")) = oldPrRe;
    sp.param(QStringLiteral("OldPrF2")) = oldPrF2;
    sp.param(QStringLiteral("OldPrF3")) = oldPrF3;
    sp.param(QStringLiteral("OldPrF4")) = oldPrf4;
    sp.param(QStringLiteral("OldPrF5")) = oldPrF5;
    // Unlike a failed activity entry, this failure is also shown to the user. It is still not
    // thrown, so the caller cannot tell that the old prices went unrecorded.
    try {
        sp.execProc();
    } catch (const DbError& e) {
        LogFormError(objectName(), e);
        ShowInfoMessage(Dm1Texts::PriceHistoryFailed + e.message());
    }
}

// The forwarding methods below all go through here, so without report support they throw instead
// of doing nothing. SetReportSettings tests m_reports itself because the start-up must work
// without it.
ReportService& TFDM1::reports()
{
    if (!m_reports)
        throw tavrik::Error(QStringLiteral("FDM1: no report support was installed"));
    return *m_reports;
}

QString TFDM1::CreateSelectReport(const QString& ReportName)
{
    return reports().CreateSelectReport(ReportName);
}

bool TFDM1::LoadReport(const QString& fileName)
{
    return reports().LoadReport(fileName);
}

void TFDM1::ShowMyReport(bool ShowHeader, bool SendFax)
{
    reports().ShowMyReport(ShowHeader, SendFax);
}

report::Report& TFDM1::AddHeadrToReport(report::Report& MyRep)
{
    return reports().AddHeadrToReport(MyRep);
}

void TFDM1::CreateTifFile(const QString& ReportName)
{
    reports().CreateTifFile(ReportName);
}

void TFDM1::ChangeResulation(const QString& ReportName)
{
    reports().ChangeResulation(ReportName);
}

void TFDM1::frxReport1AfterPrintReport(const report::PrintOutcome& outcome)
{
    reports().frxReport1AfterPrintReport(outcome);
}

void TFDM1::frxDesigner1SaveReport(report::Report& Report, bool SaveAs)
{
    reports().frxDesigner1SaveReport(Report, SaveAs);
}

void TFDM1::SetReportSettings()
{
    // A module without report support (a core test's) has nothing to hand over.
    if (!m_reports)
        return;
    // The connections are passed as pointers and stay valid across a reconnection, which reuses
    // the same objects. Folders and printer options are copies, so a later change to them reaches
    // the report service only through another call.
    ReportContext c;
    c.master = FDM0 ? &FDM0->MDB_Connection : nullptr;
    c.year = &MSConnection1;
    c.coId = FDM0 ? FDM0->Active_Co_Id : 0;
    c.reportFolder = ReportFolder;
    c.tmpFolder = TmpFolder;
    c.tifFolder = TifFolder;
    c.P_PrinterOutPut = Opt.P_PrinterOutPut;
    c.P_ShowPrintOption = Opt.P_ShowPrintOption;
    c.reportSetting = [](const QString& key) {
        return FDM0 ? FDM0->settingsFile().value(kReportSettingsSection, key) : QString();
    };
    c.logMessage = [](const QString& source, const QString& text) { logQuietly(source, text); };
    c.moduleName = objectName();
    // MsRepItems follows what the designer stored.
    c.repItemsChanged = [this] {
        if (MsRepItems.active())
            MsRepItems.refresh();
    };
    m_reports->Configure(c);
}

// ---- Lost connections and errors ----

bool TFDM1::OfferReconnect()
{
    // FRetriesConnectDB starts at 3 and drops only when an accepted attempt fails; a refusal or a
    // success leaves it. After three failures the question is no longer asked and the user is only
    // told that work cannot go on.
    if (FRetriesConnectDB <= 0 ||
        ShowQuestionMessage(Dm1Texts::ReconnectQuestion, mtConfirmation, mbYes | mbNo) != mrYes) {
        ShowInfoMessage(Dm1Texts::CannotWork);
        return false;
    }
    // While this is set both hooks return at once, so a failure during the reconnection does not
    // open a second question inside the first.
    m_inReconnect = true;
    MSConnection1.close();
    DisConnectFDM1DataSet();
    // Both connections first: the company-year data sets read master tables through the
    // master connection too, so nothing reopens before both are back (a server restart ends
    // both backends).
    bool ok = MSConnection1.reconnect();
    // The master connection is reconnected only if it no longer answers, and only after the
    // company-year connection is back.
    if (ok && FDM0 && !FDM0->MDB_Connection.ping())
        ok = FDM0->MDB_Connection.reconnect();
    if (ok) {
        try {
            ConnectFDM1DataSet();
            ModuleRefresh();
        } catch (const DbError&) {
            // Connections that return but data sets that cannot be reopened count as a failed
            // attempt.
            ok = false;
        }
    }
    m_inReconnect = false;
    if (!ok)
        --FRetriesConnectDB;
    return ok;
}

db::Connection::LostAction TFDM1::MSConnection1ConnectionLost(db::Connection& c, const DbError& e,
                                                              bool isRead)
{
    Q_UNUSED(e); // its text goes to the log with the error handler's entry
    if (m_inReconnect)
        return db::Connection::LostAction::Fail;
    const QDateTime now = Clock::now();
    logQuietly(Dm1Texts::LogSource,
               QStringLiteral(
                   "your connectin lost.\r\nReason is : %1 \r\n On Component is : %2 \r\nDate is : "
                   "%3\r\nTims is : %4")
                   .arg(isRead ? QStringLiteral(" On OPen; ") : QStringLiteral(" On Execute "),
                        QStringLiteral("TQuery") + c.connectionName(),
                        now.toString(QStringLiteral("yyyy/MM/dd")),
                        now.toString(QStringLiteral("HH:mm:ss"))));
    // Only a read outside a transaction is repeated by the layer; anything else is reported.
    const bool repeated = isRead && c.transactionDepth() == 0;
    // A change sent outside a transaction may have been committed before the link broke, so its
    // outcome is unknown. Inside a transaction the server rolls back what was not committed, so
    // the work is known not to be done.
    m_lostUnknown = !isRead && c.transactionDepth() == 0;
    const bool ok = OfferReconnect();
    // Tells the error hook that the user was already asked. A read outside a transaction with a
    // successful reconnection gives false, since the repeated read needs no message; a change, a
    // read inside a transaction or a failed reconnection gives true.
    m_lostHandled = !(ok && repeated);
    m_lostReconnected = ok;
    return ok ? db::Connection::LostAction::Retry : db::Connection::LostAction::Fail;
}

void TFDM1::MSConnection1Error(db::Connection& c, const DbError& e)
{
    Q_UNUSED(c);
    if (m_inReconnect)
        return;
    const QDateTime now = Clock::now();
    // Only a lost connection is logged as one; any other error is logged under its own kind so
    // that the log does not send the reader after the network.
    const QString heading =
        e.kind() == DbError::Kind::ConnectionLost
            ? QStringLiteral("your connectin lost.")
            : QStringLiteral("database error (%1).").arg(DbError::kindName(e.kind()));
    logQuietly(Dm1Texts::LogSource,
               QStringLiteral("%1\r\nSql Server Message is : %2 \r\nServer Error Code : %3 \r\n"
                              "Date is : %4\r\nTims is : %5")
                   .arg(heading, e.message(), e.nativeCode(),
                        now.toString(QStringLiteral("yyyy/MM/dd")),
                        now.toString(QStringLiteral("HH:mm:ss"))));
    // Both the error kind and the word in its text are required for this message. Other errors
    // that are not a lost connection are only logged here.
    if (e.kind() == DbError::Kind::Syntax &&
        e.message().contains(QStringLiteral("syntax"), Qt::CaseInsensitive)) {
        ShowInfoMessage(Dm1Texts::WrongDataType);
        return;
    }
    if (e.kind() != DbError::Kind::ConnectionLost)
        return;
    bool reconnected = false;
    bool unknown = false;
    // The mark is used once and cleared, so that a later loss is offered its own reconnection. The
    // outcome is taken from the lost hook instead of asking again.
    if (m_lostHandled) {
        m_lostHandled = false;
        reconnected = m_lostReconnected;
        unknown = m_lostUnknown;
    } else {
        // The connection was already gone when the statement came: offer to restore it. The
        // statement itself is not run again.
        reconnected = OfferReconnect();
    }
    // After an unsuccessful reconnection no message is added here. In the branch that reconnects
    // on its own, unknown stays false, because the statement never reached the server.
    if (reconnected)
        ShowInfoMessage(unknown ? Dm1Texts::RestoredOutcomeUnknown : Dm1Texts::RestoredNotDone);
}

} // namespace tavrik::app
