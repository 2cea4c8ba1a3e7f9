#pragma once

// The process-wide values of this station that the settings file, the error log and the
// device drivers read: the installation, the application's name and folder and the card
// terminal's ids. The start-up sets them (see app/AppGlobals.h, which carries the rest).

#include <QString>

namespace tavrik::app {

// ---- Installation settings (section [Installation] of the settings file) ----

enum class InstallRole
{
    SingleUser,
    NetworkServer,
    NetworkClient
};

struct TInstallation
{
    InstallRole Role = InstallRole::SingleUser;
    bool IsBranch = false;        // a branch of a central office
    bool IsCentre = false;        // the central office itself
    bool TaxSystemActive = false; // tax reporting active
    int BusinessKind = 8;
    // The database login used when the settings file names none.
    QString DefaultUserName;
    QString DefaultPassword;
    // Fallback password when neither the settings file nor the installation gives one. On
    // PostgreSQL it applies only when the settings file sets it, so that without a password
    // libpq's own means (peer, PGPASSWORD, ~/.pgpass for SCRAM) authenticate.
    QString BuiltInPassword = QStringLiteral("Tob4829Kelis");
    bool BuiltInPasswordSet = false;
    // Password of automatic backups; kept so that existing backups stay readable.
    QString BackupPassword = QStringLiteral("Pul7Sorit4");
};
inline TInstallation Installation;

inline QString AppName;   // the executable's file name without extension
inline QString AppFolder; // the working folder at start, no trailing separator

// The edition, from the upper-cased application name.
bool IsEdition(const char* edition);

// Card-terminal settings, section [IRKish]; set by TFDM_POS.
inline QString SerialNu, AcceptorID, TerminalID;

} // namespace tavrik::app
