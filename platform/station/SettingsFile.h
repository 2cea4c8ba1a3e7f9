#pragma once

// The installation's settings file: "wini.ini" in the Windows folder when it exists, else the
// file named after the application with extension ".INI" in the working folder (read as
// empty while it does not exist).
//
// [Server]        ServerKind, ServerName, Authentication, ServerPort, Provider, UserName,
//                 Password, TmpDBEngine, and ours: Engine (sqlite | postgresql), DataFolder
//                 (the SQLite files), Database (the PostgreSQL database), Host (where to
//                 reach PostgreSQL when it is not the host part of ServerName: a host name,
//                 an address or a socket folder)
// [Installation]  Role (SingleUser | NetworkServer | NetworkClient), Branch, Centre,
//                 TaxSystemActive, BusinessKind, DefaultUserName, DefaultPassword,
//                 BuiltInPassword, BackupPassword
// [Mifare]        DKind, DPort, BRate, DAddr
// [IRKish]        SerialNu, AcceptorID, TerminalID
// [Reports]       MaxRows, MaxPages, MaxSeconds: the bounds of one report run
// [Radin]         PluFolder: where the Radin scales' loader reads "plu.txt"
// [Dibal]         ServerName, DataBase, User, DBKind, ConnectString, UseMasterLogin (the
//                 password is in a file of its own: devices/scales/DibalExport.h)

#include "platform/station/IniFile.h"
#include "platform/station/StationValues.h"

namespace tavrik::app {

QString SettingsFilePath();

// Loads the settings file. One that holds a password while users other than its owner may read
// it is refused (IniError, also logged), as the card keys file is.
IniFile OpenSettingsFile();

// The installation settings of the file's [Installation] section.
TInstallation ReadInstallation(const IniFile& ini);

// The server name used when the settings file names none.
QString DefaultServerName(const QString& serverKind, InstallRole role);

// The folder the Radin scales' loader reads "plu.txt" from: [Radin] PluFolder, else the
// folder that stands for "C:\VurivData".
QString RadinPluFolder(const IniFile& ini);

// Whether a text names a secret key ("Password", "BackupPassword", ...).
bool IsSecretKey(const QString& key);

} // namespace tavrik::app

namespace tavrik::app {

// What the server-connection settings window writes into section [Server]: Authentication =
// "auServer", ServerName, ServerKind and, of ours, Engine; the other keys stay. Throws IniError
// when the file cannot be written.
void SaveServerSettings(const QString& serverName, const QString& serverKind,
                        const QString& engine);

} // namespace tavrik::app
