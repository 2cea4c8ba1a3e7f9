/*
 * Runs the program's start-up while a TFDM0 is constructed, then holds the connection to the
 * master database and the company and year read from it. The constructor calls DataModuleCreate,
 * which lets DoInitial set up folders, settings file, locale and registry values, then checks the
 * server settings, connects, and compares the master database with this program's version and
 * patch. The steps pass their results on through shared variables such as AppFolder, Installation
 * and MDB_Connection, so their order matters. baseSettings turns those values into connection
 * settings for either engine: with SQLite a logical database is a file, with PostgreSQL it is a
 * schema. A check in DataModuleCreate that fails shows a message and returns with the connection
 * closed.
 */
#include "app/UDM0.h"

#include "common/Dialogs.h"
#include "common/FileRoutines.h"
#include "common/FormatSettings.h"
#include "common/NumberText.h"
#include "common/SystemRoutines.h"
#include "database/Installer.h"
#include "platform/base/Error.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"
#include "platform/win/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#ifndef TAVRIK_BUILD_VERSION
#define TAVRIK_BUILD_VERSION "0.0.0.0"
#endif

namespace tavrik::app {

using db::Engine;
using db::Query;

namespace {

const QString kServer = QStringLiteral("Server");

// The standard message box of the system, without the information box's sound.
void ShowPlainMessage(const QString& text)
{
    ShowMessageDialog(text, mtCustom, mbOK, true, false);
}

// The first of D, E, Y, M in the short date format must be E or Y.
bool YearComesFirst(const QString& format)
{
    // The first deciding letter settles it: "yyyy/MM/dd" gives true at its first character,
    // "dd/MM/yyyy" gives false. Separators are passed over, and a format with none of the four
    // letters counts as false.
    for (const QChar c : format) {
        const QChar u = c.toUpper();
        if (u == u'D' || u == u'M')
            return false;
        if (u == u'E' || u == u'Y')
            return true;
    }
    return false;
}

} // namespace

// Answers 0 for a screen narrower than 800, which DoInitial takes as "keep the present class".
// Each upper bound belongs to the lower class: 1366 gives 900, 1367 gives 1000.
int WidthClass(int w)
{
    if (w < 800)
        return 0;
    if (w <= 1024)
        return 800;
    if (w <= 1366)
        return 900;
    if (w <= 1600)
        return 1000;
    if (w <= 2048)
        return 1200;
    return 1400;
}

// Works like WidthClass, with 0 for less than 600: 768 gives 600, 769 gives 700, and anything
// above 1080 gives 900.
int HeightClass(int h)
{
    if (h < 600)
        return 0;
    if (h <= 768)
        return 600;
    if (h <= 900)
        return 700;
    if (h <= 1080)
        return 800;
    return 900;
}

// Deletes the files at every depth but leaves the subfolders standing, so the Tif folder made just
// before by DoInitial survives. A folder that is missing or not named counts as cleared.
bool ClearTmpFolder()
{
    if (TmpFolder.isEmpty() || !QFileInfo(TmpFolder).isDir())
        return true;
    bool ok = true;
    QDirIterator it(TmpFolder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        // A file that cannot be deleted, for example one held open elsewhere, does not stop the
        // loop; the rest still go and the answer becomes false.
        if (!QFile::remove(f))
            ok = false;
    }
    return ok;
}

TFDM0::TFDM0(QObject* parent) : QObject(parent)
{
    // The name is set before the start-up runs because the log entries written there carry
    // objectName().
    setObjectName(QStringLiteral("FDM0"));
    DataModuleCreate();
}

TFDM0::~TFDM0()
{
    MDB_Connection.close();
}

// Sets the values the rest of the start-up builds on. A wrong build stamp leaves before anything
// is set, with m_iniRead still false, and a network client leaves before the registry step.
// Exceptions from the settings file are not caught here; DataModuleCreate handles them.
void TFDM0::DoInitial()
{
    // 1. The build stamp must be this version's.
    if (QStringLiteral(TAVRIK_BUILD_VERSION) != AppVersion) {
        ShowInfoMessage(Dm0Texts::BuildNumber);
        return;
    }
    // 2. Size classes of child windows.
    const QSize screen = ScreenSize ? ScreenSize() : QSize();
    // ScreenSize may be unset; the default QSize is invalid, so both size classes then keep their
    // earlier values.
    if (screen.isValid()) {
        if (const int w = WidthClass(screen.width()))
            FormClassWidth = w;
        if (const int h = HeightClass(screen.height()))
            FormClassHeight = h;
    }
    // 3. Names and folders, under the working folder.
    AppName = ExecutableNameOverride.isEmpty()
                  ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                  : ExecutableNameOverride;
    // The folders hang on the working folder, not on the place of the executable, so the directory
    // the program is started from decides where its data goes.
    AppFolder = QDir::currentPath();
    // Trailing slashes go because the names below add their own: "/opt/cash/" becomes "/opt/cash".
    // The size test keeps a lone "/" from becoming empty.
    while (AppFolder.size() > 1 && AppFolder.endsWith(u'/'))
        AppFolder.chop(1);
    AutoBackFolder = AppFolder + QStringLiteral("/AutoBack");
    TmpFolder = AppFolder + QStringLiteral("/Tmp/");
    TifFolder = TmpFolder + QStringLiteral("/Tif/");
    RepositoryFolder = AppFolder + QStringLiteral("/RepositoryPath");
    TransferFolder = AppFolder + QStringLiteral("/TransferFile/");
    // The program's folders hold backups, documents and exchange files: the owner's alone.
    for (const QString& f :
         {AutoBackFolder, TmpFolder, TifFolder, RepositoryFolder, TransferFolder})
        MakePrivateFolder(f);
    m_ini = OpenSettingsFile();
    // Set only once the file has been opened, so that a failure in a later step does not make
    // DataModuleCreate open it a second time.
    m_iniRead = true;
    Installation = ReadInstallation(m_ini);
    // 4. The temporary folder starts empty.
    if (!ClearTmpFolder())
        ShowInfoMessage(Dm0Texts::TmpFolderNotCleared);
    // 5. Process format settings and the Persian keyboard layout.
    SetPersianLocale();
    // 6. The current user's registry key, not on a network client.
    if (Installation.Role == InstallRole::NetworkClient)
        return;
    win::RegistryKey key;
    try {
        // The first call only opens an existing key. When that fails the key is created and given
        // its starting values, so an existing key is never overwritten here.
        if (!key.openKey(win::kAppRegistryKey, false)) {
            if (key.openKey(win::kAppRegistryKey, true)) {
                const QDateTime now = QDateTime::currentDateTime();
                key.writeDateTime(win::RegistryValue::LastDateOfRunApp, now);
                key.writeDateTime(win::RegistryValue::LastManBakupDate, now);
                key.writeString(win::RegistryValue::LastDataBackupName, QString());
                key.writeString(win::RegistryValue::LastDataBackupPath, QString());
                key.writeString(win::RegistryValue::LastDataBackupFileName, QString());
                key.writeString(win::RegistryValue::Version, QString());
                key.writeBool(win::RegistryValue::AssistanceIsEnable, true);
                key.writeBool(win::RegistryValue::AssWork_Sanad, true);
                key.writeBool(win::RegistryValue::ShowTutorail, true);
                LastManBakupDate = QDateTime(); // the zero date: no manual backup yet
            }
        } else if (key.valueExists(win::RegistryValue::LastManBakupDate)) {
            // If no value is delivered, v stays invalid and toDateTime gives a null date, the same
            // state as on a first run.
            QVariant v;
            ReadAppRegistryValue(win::RegistryValue::LastManBakupDate, RegistryValueKind::DateTime,
                                 v);
            LastManBakupDate = v.toDateTime();
        }
    } catch (const win::RegistryError& e) {
        // A registry failure is shown but not passed on, so the start-up continues without these
        // values.
        ShowPlainMessage(QStringLiteral("RegistryError") + Dm0Texts::RegistryError + e.message());
    }
    key.closeKey();
}

// Chooses the captions of the goods properties by kind of business. A kind without a case of its
// own leaves all five captions as they were.
void TFDM0::SetAppKitt()
{
    // An empty caption clears its target, while a target beyond the list is not touched: kind 3
    // fills captions 1 and 2, empties 3 and 4, and leaves 5 alone.
    auto set = [](std::initializer_list<const char16_t*> captions, int count) {
        QString* targets[] = {&KPropCaption1, &KPropCaption2, &KPropCaption3, &KPropCaption4,
                              &KPropCaption5};
        int i = 0;
        for (const char16_t* c : captions) {
            // Stops at the count or at the end of the list, whichever comes first. The count must
            // not exceed 5, the number of targets.
            if (i >= count)
                break;
            *targets[i++] = QString::fromUtf16(c);
        }
    };
    switch (Installation.BusinessKind) {
    case 2:
        set({u"درجــه", u"اندازه", u"شانــه ", u"تراكـم", u"کیفیت"}, 5);
        break;
    case 3:
        set({u"درجــه", u"اندازه", u"", u""}, 4);
        break;
    case 4:
        set({u"درجه", u"نوع", u"", u""}, 4);
        break;
    case 5:
        set({u"درجه", u"", u"", u""}, 4);
        break;
    case 6:
        set({u"نـــاشر", u"مـوضـوع", u"مــولـف", u"نوع جلد", u"گروه سنی"}, 5);
        break;
    case 7:
        set({u"CPU ", u"RAM", u"VGA", u"HDD", u"OS "}, 5);
        break;
    case 12:
        set({u"جنس", u"طرح", u"رنگ", u"نام رنگ", u"سایز"}, 5);
        break;
    default:
        break;
    }
}

// Collects the present values of the members, so it is of use only after DataModuleCreate has read
// the settings and set PortNumber. Host, user and password are filled for PostgreSQL only.
db::ConnectionSettings TFDM0::baseSettings() const
{
    db::ConnectionSettings s;
    s.engine = Engine;
    s.dataFolder = DataFolder;
    s.pgDatabase = DatabaseName;
    s.port = PortNumber;
    s.busyRetrySeconds = BusyRetrySeconds;
    if (Engine == Engine::PostgreSQL) {
        // A Host given in the settings file wins and is used as it stands; otherwise the host is
        // derived from the server name.
        if (!PgHost.isEmpty()) {
            s.host = PgHost;
        } else {
            // The host part of the server name; this computer's own server through its socket,
            // which also lets peer authentication work.
            QString host = MDB_ServerName.section(u'\\', 0, 0).trimmed();
            // With the name "tcp:CASH1\SQL" the part before the backslash is "tcp:CASH1", and this
            // leaves "CASH1". On the computer CASH1 itself the comparison below then empties it.
            if (host.startsWith(QStringLiteral("tcp:"), Qt::CaseInsensitive))
                host.remove(0, 4);
            QString computer;
            // Without a computer name the text stays empty, and then only "." is recognised as
            // this computer.
            try {
                computer = GetComputerNameText();
            } catch (const SystemError&) {
            }
            if (host == u"." || host.compare(computer, Qt::CaseInsensitive) == 0)
                host.clear();
            s.host = host;
        }
        // With any other authentication kind user and password stay unset, so the connection
        // relies on the server's own way of identifying the user.
        if (Authenticate_Type == u"auServer") {
            s.user = MDB_UserName;
            s.password = MDb_Password;
        }
    }
    return s;
}

db::ConnectionSettings TFDM0::connectionSettings(const QString& logical, database::Area area) const
{
    return database::Installer(baseSettings()).settingsFor(logical, area);
}

// Tests whether the server can be reached before any particular database is asked for. With SQLite
// there is no server, so only the data folder is checked and the connection stays closed until
// ConnectToQV opens the file.
void TFDM0::connectToServer()
{
    MDB_Connection.close();
    if (Engine == Engine::SQLite) {
        const QFileInfo folder(DataFolder);
        if (!folder.isDir() || !folder.isReadable())
            throw db::DbError(db::DbError::Kind::OpenFailed,
                              QStringLiteral("the data folder %1 cannot be read").arg(DataFolder));
        return;
    }
    db::ConnectionSettings s = baseSettings();
    // The "public" schema serves as a first foothold: the catalogue can be queried through it
    // before QV_MDB is known to exist.
    s.database = QStringLiteral("public");
    MDB_Connection.setSettings(s);
    MDB_Connection.open();
}

// With SQLite this needs no connection, as it looks for a readable file. With PostgreSQL it asks
// the catalogue through MDB_Connection, which must be open.
bool TFDM0::databaseExists(const QString& logical)
{
    if (Engine == Engine::SQLite) {
        const QFileInfo f(baseSettings().sqliteFile(logical));
        return f.isFile() && f.isReadable();
    }
    Query q(MDB_Connection, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = :N"));
    q.bind(QStringLiteral("N"), db::ConnectionSettings::schemaName(logical));
    return q.first();
}

// Stricter than databaseExists on PostgreSQL: the schema must also grant USAGE to the connected
// user, since without that right its tables cannot be reached.
bool TFDM0::Is_DB_InDbCatalog(const QString& DB_Name)
{
    if (Engine == Engine::SQLite)
        return databaseExists(DB_Name);
    Query q(MDB_Connection, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = :N AND "
                                           "has_schema_privilege(nspname, 'USAGE')"));
    q.bind(QStringLiteral("N"), db::ConnectionSettings::schemaName(DB_Name));
    return q.first();
}

// Attaches nothing: it logs the place that was searched, tells the user, and answers false, upon
// which DataModuleCreate closes the connection and stops.
bool TFDM0::find_and_attach_QV()
{
    const db::ConnectionSettings s =
        connectionSettings(database::kMasterDb, database::Area::Master);
    LogMessage(objectName(), QStringLiteral("the master database QV_MDB was not found (%1)")
                                 .arg(Engine == Engine::SQLite ? s.sqliteFile(database::kMasterDb)
                                                               : s.describe()));
    ShowInfoMessage(Dm0Texts::MasterFilesMissing);
    return false;
}

// The counterpart of find_and_attach_QV for a company-year database. Its answer is always false,
// which makes ReadActiveCoProp clear the name and request termination.
bool TFDM0::Attach_If_find_DB(const QString& ActiveDB_Name)
{
    const db::ConnectionSettings s = connectionSettings(ActiveDB_Name, database::Area::CompanyYear);
    LogMessage(objectName(),
               QStringLiteral("the company-year database %1 was not found (%2)")
                   .arg(ActiveDB_Name,
                        Engine == Engine::SQLite ? s.sqliteFile(ActiveDB_Name) : s.describe()));
    ShowInfoMessage(Dm0Texts::YearFilesMissing);
    return false;
}

// Decides by the part before the backslash. ".\SQL" is local, and so is a name without a
// backslash, because its host part is empty. Otherwise the host must equal this computer's name,
// with or without "tcp:", or its address.
bool TFDM0::IsServerLocal()
{
    // Both sides of the comparisons below are in upper case, which is why the prefix there is
    // written "TCP:".
    const QString name = MDB_ServerName.toUpper();
    const qsizetype bs = name.indexOf(u'\\');
    const QString host = bs < 0 ? QString() : name.left(bs);
    if (host.isEmpty() || host == u".")
        return true;
    QString computer;
    try {
        // On failure the name stays empty; the isEmpty test below then keeps a bare "TCP:" from
        // matching.
        computer = GetComputerNameText().toUpper();
    } catch (const SystemError&) {
    }
    QString hostName, address;
    GetHostNameAndIP(hostName, address);
    if (address.isEmpty())
        address = QStringLiteral("No. IP Address");
    return (!computer.isEmpty() &&
            (host == computer || host == QStringLiteral("TCP:") + computer)) ||
           host == address.toUpper();
}

// Carries out the start-up in numbered steps and returns at the first one that fails. A failure is
// reported by message, and partly by log, not by an exception, so the object exists afterwards
// even when nothing is connected.
void TFDM0::DataModuleCreate()
{
    // 1.
    try {
        DoInitial();
    } catch (const IniError& e) {
        // Going on would take the unreadable file for an empty one.
        LogFormError(objectName(), e.message());
        ShowInfoMessage(e.message());
        return;
    } catch (const std::exception&) {
        // Unlike an unreadable settings file, other failures of DoInitial are only reported, and
        // the steps below go on with whatever was set by then.
        ShowInfoMessage(Dm0Texts::InitError);
    }
    // 2. The format settings DoInitial forces.
    const ProcessFormatSettings& fs = processFormatSettings();
    // When DoInitial left early over the build stamp it had not yet set the locale, so this tests
    // the settings the process had by itself.
    if (!YearComesFirst(fs.shortDateFormat)) {
        ShowInfoMessage(Dm0Texts::DateFormat);
        return;
    }
    if (fs.decimalSeparator != u'.') {
        ShowInfoMessage(Dm0Texts::DecimalSeparator);
        return;
    }
    // 3. Server kind and name.
    if (!m_iniRead) {
        try {
            m_ini = OpenSettingsFile();
        } catch (const IniError& e) {
            LogFormError(objectName(), e.message());
            ShowInfoMessage(e.message());
            return;
        }
        m_iniRead = true;
    }
    // Must be read before the name, whose default depends on the server kind and the installation
    // role.
    MDB_ServerKind = m_ini.value(kServer, QStringLiteral("ServerKind"), QStringLiteral("2000"));
    MDB_ServerName = m_ini.value(kServer, QStringLiteral("ServerName"),
                                 DefaultServerName(MDB_ServerKind, Installation.Role));
    if (MDB_ServerName.isEmpty()) {
        ShowInfoMessage(Dm0Texts::NoServerName);
        return;
    }
    // 4. The installation role against the server's place.
    const bool local = IsServerLocal();
    // The two tests mirror each other: a network client needs a server elsewhere, every other role
    // needs one on this computer.
    if (Installation.Role != InstallRole::NetworkClient && !local) {
        ShowInfoMessage(Dm0Texts::SingleUserForeignServer);
        return;
    }
    if (Installation.Role == InstallRole::NetworkClient && local) {
        ShowInfoMessage(Dm0Texts::ClientLocalServer);
        return;
    }
    // 5. The rest of the connection settings.
    Authenticate_Type =
        m_ini.value(kServer, QStringLiteral("Authentication"), QStringLiteral("auServer"));
    const QString engineText =
        m_ini.value(kServer, QStringLiteral("Engine"), QStringLiteral("sqlite"));
    const auto engine = db::parseEngine(engineText);
    // An unknown engine counts as SQLite only so that the values below can be read. The empty
    // result is kept in `engine` and raised inside the try block, where it is logged and the
    // settings window offered.
    Engine = engine.value_or(Engine::SQLite);
    MDB_Port =
        m_ini.value(kServer, QStringLiteral("ServerPort"),
                    Engine == Engine::PostgreSQL ? QStringLiteral("5432") : QStringLiteral("1433"));
    MDB_Provider = m_ini.value(kServer, QStringLiteral("Provider"), QStringLiteral("0"));
    ProviderKind = MDB_Provider == u"1"   ? TMSProvider::prNativeClient
                   : MDB_Provider == u"2" ? TMSProvider::prSQL
                                          : TMSProvider::prAuto;
    if (Authenticate_Type == u"auServer") {
        MDB_UserName =
            m_ini.value(kServer, QStringLiteral("UserName"), Installation.DefaultUserName);
        MDb_Password =
            m_ini.value(kServer, QStringLiteral("Password"), Installation.DefaultPassword);
        // With PostgreSQL an empty password stays empty unless the installation sets a built-in
        // one; with SQLite the built-in one always takes its place.
        if (MDb_Password.isEmpty() &&
            (Engine != Engine::PostgreSQL || Installation.BuiltInPasswordSet))
            MDb_Password = Installation.BuiltInPassword;
    }
    DataFolder = m_ini.value(kServer, QStringLiteral("DataFolder"), AppFolder);
    // A relative folder is taken from AppFolder, not from the current directory at the time of
    // use: "data" under "/opt/cash" becomes "/opt/cash/data".
    if (QDir::isRelativePath(DataFolder))
        DataFolder = QDir(AppFolder).absoluteFilePath(DataFolder);
    DatabaseName = m_ini.value(kServer, QStringLiteral("Database"), QStringLiteral("tavrik"));
    PgHost = m_ini.value(kServer, QStringLiteral("Host"));
    // How long a busy database is waited for; a text that is no number, or one out of range,
    // keeps the default.
    if (const auto busy =
            ParseIntegerText(m_ini.value(kServer, QStringLiteral("BusyRetrySeconds")));
        busy && *busy >= 0 && *busy <= 3600)
        BusyRetrySeconds = int(*busy);

    // The question is asked even when no settings window has been hooked in; a yes then has no
    // further effect.
    auto offerSettings = [this](const QString& question) {
        if (ShowQuestionMessage(question, mtWarning, mbYes | mbNo) == mrYes &&
            ShowServerSettingsWindow)
            ShowServerSettingsWindow(*this);
    };
    // 6 to 8. Connect to the server, then to QV_MDB.
    try {
        if (!engine)
            throw Error(QStringLiteral("unknown engine ") + engineText);
        bool portOk = false;
        // Must come before connectToServer, since baseSettings passes PortNumber on. The check
        // applies to SQLite too, so a port that is not a number stops the start-up there as well.
        PortNumber = MDB_Port.toInt(&portOk);
        if (!portOk)
            throw Error(QStringLiteral("the port is not a number"));
        // The inner block keeps an unreachable server apart from an unreachable master database,
        // as each has its own message; its return also keeps the outer handler from asking again.
        try {
            connectToServer();
        } catch (const db::DbError& e) {
            LogFormError(objectName(), e);
            MDB_Connection.close();
            offerSettings(Dm0Texts::ServerUnreachable);
            return;
        }
        if (!Is_DB_InDbCatalog(database::kMasterDb) && !find_and_attach_QV()) {
            MDB_Connection.close();
            return;
        }
        ConnectToQV();
    } catch (const std::exception& e) {
        LogFormError(objectName(), e);
        offerSettings(Dm0Texts::MasterUnreachable);
        MDB_Connection.close();
        return;
    }
    // 9.
    if (Installation.BusinessKind == 0)
        FeatureLevel = 4;
    // 10. to 12. read QV_MDB as well: a damaged page met here is the same failure as one met
    // while connecting, never a raw engine message.
    try {
        // 10. A branch database runs only in the editions made for it.
        if (Query::scalar(MDB_Connection, QStringLiteral("SELECT IsBranchInApp FROM Co_Component"))
                .toBool() &&
            !IsEdition("OSTRANE") && !IsEdition("TAVRIK")) {
            ShowPlainMessage(Dm0Texts::BranchDatabase);
            MDB_Connection.close();
            return;
        }
        // 11. QV_MDB must belong to this version.
        Query head(MDB_Connection,
                   QStringLiteral("SELECT o.CurrPatchID, h.UpdID FROM Options o LEFT JOIN UpdH h "
                                  "ON h.UpdID = o.CurVerID WHERE o.AppVer = :V"));
        head.bind(QStringLiteral("V"), AppVersion);
        // The LEFT JOIN brings two cases to one message: no Options row for this version, and a
        // row whose CurVerID matches no UpdH entry, which leaves UpdID null.
        if (!head.first() || head[u"UpdID"].isNull()) {
            head.close();
            ShowInfoMessage(Dm0Texts::NoUpdateHeader);
            MDB_Connection.close();
            return;
        }
        CurrecntQVUpdateID = head[u"UpdID"].toInt();
        head.close();
        Query patch(MDB_Connection,
                    QStringLiteral("SELECT UpdHID, PatchID, PatchNu FROM UpdD WHERE UpdHID = :H "
                                   "ORDER BY PatchID DESC"));
        patch.bind(QStringLiteral("H"), CurrecntQVUpdateID);
        // Descending order puts the highest PatchID first, so only the latest patch counts. A null
        // number is treated like a missing patch.
        const bool havePatch = patch.first() && !patch[u"PatchNu"].isNull();
        const int patchNu = havePatch ? patch[u"PatchNu"].toInt() : 0;
        patch.close();
        if (!havePatch) {
            ShowInfoMessage(Dm0Texts::NoPatch);
            MDB_Connection.close();
            return;
        }
        // The numbers must be equal, not merely sufficient: a program at patch 3 refuses a
        // database at patch 2 and one at patch 4.
        if (patchNu != AppPatchNumber) {
            ShowInfoMessage(Dm0Texts::PatchDiffers);
            MDB_Connection.close();
            return;
        }
        // 12.
        Query tax(MDB_Connection,
                  QStringLiteral("SELECT QuorTaxServiceURL, QuorTaxServicePort FROM Options "
                                 "WHERE AppVer = :V"));
        tax.bind(QStringLiteral("V"), AppVersion);
        if (tax.first()) {
            QuorTaxServiceURL = tax[u"QuorTaxServiceURL"].toString();
            QuorTaxServicePort = tax[u"QuorTaxServicePort"].toString();
        }
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
        MDB_Connection.close();
        offerSettings(Dm0Texts::MasterUnreachable);
    }
}

// Replaces the first connection by one to QV_MDB and loads the active company and year. It catches
// nothing; a failure of either part reaches the handler in DataModuleCreate.
void TFDM0::ConnectToQV()
{
    MDB_Connection.close();
    MDB_Connection.setSettings(connectionSettings(database::kMasterDb, database::Area::Master));
    MDB_Connection.open();
    ReadActiveCoProp(-1, -1);
}

// Loads one company and year into the members: the ones marked active when both arguments are -1,
// otherwise the given pair. It needs MDB_Connection open on QV_MDB.
void TFDM0::ReadActiveCoProp(int Co_ID, int Year_ID)
{
    MainLogo.clear();
    // Neither engine is one of the versions this value names.
    SqlServerVersion = 0;
    // Both must be -1. A single -1 is taken as a real id and searched for.
    const bool active = Co_ID == -1 && Year_ID == -1;
    // Editable_DB is 1 when the year equals L_Year or its Trans_Hesab is 0. With L_Year 5, year 4
    // and Trans_Hesab 1 it is 0. The joins are inner ones, so a missing row in any of the tables
    // gives no result at all.
    Query q(
        MDB_Connection,
        active
            ? QStringLiteral(
                  "SELECT c.Co_Id, y.Year_Id, y.Year_Name, y.Year_DbNAme, c.Co_Name, c.Co_DbName, "
                  "c.Co_Logo, y.Year_BeginDate, y.Year_LastDate, c.Co_Tel1, "
                  "CASE WHEN ay.L_Year = ay.A_Year THEN 1 WHEN y.Trans_Hesab = 0 THEN 1 ELSE 0 END "
                  "AS Editable_DB FROM Active_Co a JOIN Active_Year ay ON ay.Co_Id = a.Co_Id "
                  "JOIN Years y ON y.Year_Id = ay.A_Year AND y.Co_Id = a.Co_Id "
                  "JOIN Company c ON c.Co_Id = a.Co_Id")
            : QStringLiteral(
                  "SELECT c.Co_Id, y.Year_Id, y.Year_Name, y.Year_DbNAme, c.Co_Name, c.Co_DbName, "
                  "c.Co_Logo, y.Year_BeginDate, y.Year_LastDate, c.Co_Tel1, "
                  "CASE WHEN ay.L_Year = :Y THEN 1 WHEN y.Trans_Hesab = 0 THEN 1 ELSE 0 END "
                  "AS Editable_DB FROM Company c JOIN Years y ON y.Co_Id = c.Co_Id "
                  "JOIN Active_Year ay ON ay.Co_Id = c.Co_Id WHERE c.Co_Id = :C AND y.Year_Id = "
                  ":Y"));
    // Only the second statement has parameters; its :Y stands in two places and is bound once.
    if (!active)
        q.bind(QStringLiteral("C"), Co_ID).bind(QStringLiteral("Y"), Year_ID);
    if (q.first()) {
        Active_Co_Id = q[u"Co_Id"].toInt();
        Active_Year_Id = q[u"Year_Id"].toInt();
        AcitveDbName = q[u"Year_DbNAme"].toString();
        Co_Name = q[u"Co_Name"].toString();
        Co_Tel = q[u"Co_Tel1"].toString();
        Co_A_Year = q[u"Year_Name"].toString();
        MainLogo = q[u"Co_Logo"].toBytes();
        BeginYearDate = q[u"Year_BeginDate"].toDateTime();
        EndYearDate = q[u"Year_LastDate"].toDateTime();
        ThisYearIsActive = q[u"Editable_DB"].toInt() == 1;
    } else {
        // The empty name also skips the existence check below, so a missing row does not request
        // termination.
        AcitveDbName.clear();
    }
    q.close();
    if (!AcitveDbName.isEmpty() && !databaseExists(AcitveDbName) &&
        !Attach_If_find_DB(AcitveDbName)) {
        AcitveDbName.clear();
        // Only requests the end of the program; this method still runs on and reads the flags of
        // the year.
        RequestTerminate();
    }
    if (Active_Year_Id > 0) {
        Query f(MDB_Connection,
                QStringLiteral("SELECT Create_Next_Year, Trans_Kala, Trans_Cheqe, Close_TmpAcc, "
                               "Close_PerAcc, Trans_Hesab FROM Years WHERE Co_Id = :C AND "
                               "Year_Id = :Y"));
        f.bind(QStringLiteral("C"), Active_Co_Id).bind(QStringLiteral("Y"), Active_Year_Id);
        // Cleared first, so that flags of a year read earlier do not remain when no row is found.
        ActiveYearFlags = {};
        if (f.first()) {
            // The order must match the columns of the SELECT above, because they are read by
            // position: column 2 is Trans_Cheqe in both. A new flag needs its place in both lists
            // and a higher loop bound.
            const ActiveYearFlag flags[] = {Create_Next_Year, Trans_Kala,   Trans_Cheqe,
                                            Close_TmpAcc,     Close_PerAcc, Trans_Hesab};
            for (int i = 0; i < 6; ++i)
                if (f.at(i).toBool())
                    ActiveYearFlags |= flags[i];
        }
        f.close();
        // A year is the first when no other row names it as its Next_Year_Id: if year 3 points to
        // 4, then 4 counts 1 and is not the first.
        ThisYearIsFirst =
            Query::scalar(MDB_Connection,
                          QStringLiteral("SELECT COUNT(*) FROM Years WHERE Next_Year_Id = :Y"),
                          {{QStringLiteral("Y"), Active_Year_Id}})
                .toInt() == 0;
    }
}

} // namespace tavrik::app
