/*
 * Finds the station's settings file, loads it through IniFile and turns its text into typed
 * settings. OpenSettingsFile() takes the path from SettingsFilePath() and hands back the loaded
 * file, in the form that ReadInstallation() and RadinPluFolder() read. SaveServerSettings() goes
 * the other way, changing a few keys and writing the file. The path depends on the globals AppName
 * and AppFolder, so they must be set before the file is opened or saved.
 */
#include "platform/station/SettingsFile.h"

#include "common/SystemRoutines.h"
#include "platform/station/ErrorLog.h"
#include "platform/win/SystemFolders.h"

#include <QDir>
#include <QFileInfo>

namespace tavrik::app {

// Answers a path even when no file exists, so that a first save has somewhere to go.
QString SettingsFilePath()
{
    try {
        const QString wini = QDir(GetWindowsDir()).filePath(QStringLiteral("wini.ini"));
        if (QFileInfo::exists(wini))
            return wini;
    } catch (const SystemError&) {
        // No Windows folder: the application's own file.
    }
    const QString own = AppName + QStringLiteral(".INI");
    const QDir folder(AppFolder);
    if (QFileInfo::exists(folder.filePath(own)))
        return folder.filePath(own);
    // A file of another letter case counts as the same file, as on Windows.
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString& f : files)
        if (f.compare(own, Qt::CaseInsensitive) == 0)
            return folder.filePath(f);
    return folder.filePath(own);
}

// A blank setting counts as missing. Both the default and a configured folder go through
// MapWindowsPath(), so the file may hold a Windows path.
QString RadinPluFolder(const IniFile& ini)
{
    const QString folder =
        ini.value(QStringLiteral("Radin"), QStringLiteral("PluFolder")).trimmed();
    return folder.isEmpty() ? win::MapWindowsPath(QStringLiteral("C:\\VurivData"))
                            : win::MapWindowsPath(folder);
}

// Finds the word anywhere in the key, so DefaultPassword matches too; G_Pass lacks it and is
// compared whole.
bool IsSecretKey(const QString& key)
{
    return key.contains(QStringLiteral("password"), Qt::CaseInsensitive) ||
           key.compare(QStringLiteral("G_Pass"), Qt::CaseInsensitive) == 0;
}

IniFile OpenSettingsFile()
{
    IniFile ini(SettingsFilePath());
    // A file that is there but cannot be read is not an empty one.
    if (!ini.load() && !ini.readError().isEmpty())
        throw IniError(QStringLiteral("cannot read the settings file %1: %2")
                           .arg(QFileInfo(ini.path()).absoluteFilePath(), ini.readError()));
    if (ini.existed()) {
        // load() has stripped the quotes, so a Password line holding just a pair of quotes counts
        // as no password.
        const bool holdsSecret =
            !ini.value(QStringLiteral("Server"), QStringLiteral("Password")).isEmpty() ||
            !ini.value(QStringLiteral("Installation"), QStringLiteral("DefaultPassword"))
                 .isEmpty() ||
            !ini.value(QStringLiteral("Installation"), QStringLiteral("BuiltInPassword"))
                 .isEmpty() ||
            !ini.value(QStringLiteral("Installation"), QStringLiteral("BackupPassword")).isEmpty();
        // Refused as the card keys file is: a password others may read is no secret.
        if (holdsSecret && IniFile::othersCanRead(ini.path())) {
            const QString text =
                QStringLiteral("فايل تنظيمات %1 رمز عبور دارد و کاربران ديگر اين رايانه مي توانند "
                               "آن را بخوانند؛ تا وقتي فقط صاحب آن بتواند آن را بخواند (chmod "
                               "600) استفاده نمي شود.\r\nthe settings file %1 holds a password "
                               "and other users may read it; it is not used until it is readable "
                               "by its owner only (chmod 600)")
                    .arg(ini.path());
            // Logged before the throw, so the refusal is on record whatever the caller does with
            // the exception.
            LogMessage(QStringLiteral("Settings"), text);
            throw IniError(text);
        }
    }
    return ini;
}

TInstallation ReadInstallation(const IniFile& ini)
{
    const QString s = QStringLiteral("Installation");
    // Starts from the defaults of TInstallation; a missing or unrecognised Role stays SingleUser.
    TInstallation t;
    const QString role = ini.value(s, QStringLiteral("Role")).trimmed().toLower();
    if (role == u"networkserver" || role == u"server")
        t.Role = InstallRole::NetworkServer;
    else if (role == u"networkclient" || role == u"client")
        t.Role = InstallRole::NetworkClient;
    // A missing key reads as an empty text and so as false, as does any word other than these
    // three.
    auto flag = [&](const char* key) {
        const QString v = ini.value(s, QString::fromLatin1(key)).trimmed().toLower();
        return v == u"1" || v == u"true" || v == u"yes";
    };
    t.IsBranch = flag("Branch");
    t.IsCentre = flag("Centre");
    t.TaxSystemActive = flag("TaxSystemActive");
    bool ok = false;
    const int kind = ini.value(s, QStringLiteral("BusinessKind")).toInt(&ok);
    // toInt() gives 0 for missing or non-numeric text, so without this test the default kind 8
    // would be lost.
    if (ok)
        t.BusinessKind = kind;
    t.DefaultUserName = ini.value(s, QStringLiteral("DefaultUserName"));
    t.DefaultPassword = ini.value(s, QStringLiteral("DefaultPassword"));
    // Tests presence, not content: an empty BuiltInPassword line still replaces the default and
    // sets the flag.
    if (ini.contains(s, QStringLiteral("BuiltInPassword"))) {
        t.BuiltInPassword = ini.value(s, QStringLiteral("BuiltInPassword"));
        t.BuiltInPasswordSet = true;
    }
    if (ini.contains(s, QStringLiteral("BackupPassword")))
        t.BackupPassword = ini.value(s, QStringLiteral("BackupPassword"));
    return t;
}

// Builds a name for a server on this computer: kind 2012 on a machine named TILL gives
// TILL\QUOR_2012. A network client gets an empty text, as the local name would not lead to its
// server; so do an unknown kind and a failed name lookup.
QString DefaultServerName(const QString& serverKind, InstallRole role)
{
    if (role == InstallRole::NetworkClient)
        return {};
    QString instance;
    if (serverKind == u"2000")
        instance = QStringLiteral("\\QUORVANT");
    else if (serverKind == u"2008")
        instance = QStringLiteral("\\QUOR_2008");
    else if (serverKind == u"2012")
        instance = QStringLiteral("\\QUOR_2012");
    else if (serverKind == u"2014")
        instance = QStringLiteral("\\QUOR_2014");
    else if (serverKind == u"2016")
        instance = QStringLiteral("\\QUOR_2016");
    else
        return {};
    QString name;
    try {
        name = GetComputerNameText();
    } catch (const SystemError&) {
        return {};
    }
    return name + instance;
}

} // namespace tavrik::app

namespace tavrik::app {

void SaveServerSettings(const QString& serverName, const QString& serverKind, const QString& engine)
{
    IniFile ini(SettingsFilePath());
    ini.load();
    ini.setValue(QStringLiteral("Server"), QStringLiteral("Authentication"),
                 QStringLiteral("auServer"));
    ini.setValue(QStringLiteral("Server"), QStringLiteral("ServerName"), serverName);
    ini.setValue(QStringLiteral("Server"), QStringLiteral("ServerKind"), serverKind);
    // An empty engine leaves an existing Engine line as it is.
    if (!engine.isEmpty())
        ini.setValue(QStringLiteral("Server"), QStringLiteral("Engine"), engine);
    ini.save();
}

} // namespace tavrik::app
