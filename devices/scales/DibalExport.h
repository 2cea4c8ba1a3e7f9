#pragma once

// The Dibal scales' sales software keeps its goods in its own database (table Items); the
// export gives weighed and counted goods their six-digit technical codes (ScaleStore.h) and
// copies code, barcode, name and price into Items, through Qt's ODBC driver.
//
// Settings: section [Dibal] of the settings file: ServerName (this computer when empty),
// DataBase ("OnlineSales" when empty), User, DBKind ("2000" when missing: SQL Server with the
// system's login; "2008": SQL Server with User and the password; "ODBC": the ODBC text of the
// key ConnectString, to which User and the password are added; any other kind has no
// connection). The password lives in "DibalLogin.ini" beside the settings file ([Dibal] Pass),
// readable by its owner only, never in the shared file; the master database's login is used
// only when [Dibal] UseMasterLogin is 1.

#include "devices/scales/ScaleStore.h"
#include "platform/station/IniFile.h"

#include <QSqlDatabase>
#include <QString>

namespace tavrik::devices {

struct DibalSettings
{
    QString ServerName;
    QString DataBase;
    QString User;
    QString Pass; // never logged or shown
    QString DBKind;
    QString ConnectString; // the "ODBC" kind's
};

// The password file's path: "DibalLogin.ini" in the settings file's folder.
QString DibalPasswordFilePath();
// Reads the settings as described above; `masterUser`/`masterPass` are the master database
// connection's login, taken only when the file asks for it. A password file that others may
// read gives no password and a line in the error log (without it); so does a Pass left in the
// shared file, which is never used.
DibalSettings ReadDibalSettings(const app::IniFile& ini, const QString& passwordFile,
                                const QString& hostName, const QString& masterUser = {},
                                const QString& masterPass = {});
// Writes the password file with mode 0600, whole or not at all. Throws app::IniError.
void SaveDibalPassword(const QString& passwordFile, const QString& password);

// The ODBC connection text of the settings' kind; empty for a kind without one. Values that
// could end their key (';', braces, blanks at their ends) are written in braces.
QString GetDibalConnectString(const DibalSettings& s);

// The text shown when the scale database cannot be reached.
QString DibalConnectionFailedText();

// One ODBC connection to the scale database, closed and removed with this object.
class DibalDatabase
{
public:
    explicit DibalDatabase(const QString& connectString);
    ~DibalDatabase();
    DibalDatabase(const DibalDatabase&) = delete;
    DibalDatabase& operator=(const DibalDatabase&) = delete;
    // False, with the driver's reason for the log (never the connection text, which may hold
    // the password), when it cannot open; an empty connection text never opens.
    bool open(QString* why = nullptr);
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QString m_connect;
    QSqlDatabase m_db;
};

enum class DibalGoods
{
    Weighed, // Point_Flag 1, a six-digit technical code; new rows of Type 1
    Counted, // K_Type 'PR', Point_Flag 0, a barcode and a technical code; new rows of Type 2
};

struct DibalTransfer
{
    int candidates = 0; // goods to send; 0: nothing to send, nothing written
    int updated = 0;    // rows of Items whose price was set
    int appended = 0;
    int removed = 0; // rows of Items whose code no goods holds any more
};

// Removes the orphans of Items (also when no goods is to be sent), then updates or appends a
// row per goods, all in one transaction of the scale database: a failure leaves Items as it
// was. A technical code that is not a number stops the transfer before anything is written.
// Throws tavrik::Error.
DibalTransfer TransferToDibal(db::Connection& year, QSqlDatabase& scale, DibalGoods which,
                              const QString& priceColumn);
// Empties Sales, SalesCopy, SalesView, Items_Back and Items, in this order, in one
// transaction. Throws tavrik::Error.
void EmptyDibalTables(QSqlDatabase& scale);

} // namespace tavrik::devices
