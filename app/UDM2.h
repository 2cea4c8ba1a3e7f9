#pragma once

// TFDM2: the alerts and formats module, the second module on the company-year connection:
// the fixed format settings, the server's date and time at start, the users, cashier and
// cash-station tables, the Defined_Value lookup, several option groups, the start-up alerts
// and the handler of exceptions no window caught.

#include "app/DataSet.h"
#include "app/StartupAlerts.h"
#include "common/Money.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace tavrik::db {
class Connection;
}

namespace tavrik::app {

// The format record windows write dates, times and amounts with.
struct TFormatSettings
{
    QString ShortTimeFormat = QStringLiteral("HH:mm:ss");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy/MM/dd");
    QChar DateSeparator = u'/';
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QString CurrencyString;
    int CurrencyFormat = 3;
    int CurrencyDecimals = 0;
    QString TimeAMString = QStringLiteral("پيش از ظهر");
    QString TimePMString = QStringLiteral("بعد از ظهر");
};

// One item of an invoice sent to the tax system.
class FactorDetailItems
{
public:
    FactorDetailItems(Currency Amnt, Currency UnDiscnt, Currency Value, QString PrdDesc, int KUnit)
        : _Amnt(Amnt), _Value(Value), _UnDiscnt(UnDiscnt), _PrdDesc(std::move(PrdDesc)),
          _KUnit(KUnit)
    {
    }
    Currency _Amnt, _Value, _UnDiscnt;
    QString _PrdDesc;
    int _KUnit = 0;
};

class TFDM2 : public QObject
{
    Q_OBJECT
public:
    explicit TFDM2(QObject* parent = nullptr);
    ~TFDM2() override;

    void DataModuleCreate();
    void ConnectFDM2DataSet();
    void DisConnectFDM2DataSet();
    // The Note of a Defined_Value row of a kind and type: the first that begins with SFind
    // (Find "Name") or the one whose Num is SFind (Find "Num"); empty when none.
    QString Search(const QString& SFind, int Kind, int Typ, const QString& Find);
    // The size in bytes of the first file matching the name (wildcards allowed), -1 when none.
    static qint64 FileSize(const QString& fileName);
    // Logs an exception no window handled and shows it; the application goes on.
    void AppEventsException(const std::exception& E);
    void CreateXmanJoblist();

    // Option readers of this module (app/Options.h), on the company-year connection.
    void RefReshSarfaslCode();
    void RefVisibilityDef();
    void GetAlertOption();
    void RefreshOptionBAB();
    void RefreshOPtionBABFactor();
    void GetGetWayLinkOption();

    TFormatSettings MyFormat;
    int PreKind = -1;
    int PreType = -1;
    QString BuyerKind_DefShow;
    bool SodoreWithSanad = false;
    bool AutoLock = false;
    bool CanBeLock = false;
    // The start-up alerts (shown by no window in this edition) and their day counts.
    QList<TAlertTopic> AssistantTopics;
    TAlertDays AlertDays;
    QString HelpFile;

    TDataSet TUsers{QStringLiteral("TUsers"),
                    QStringLiteral("SELECT * FROM Users WHERE user_isdelete = 0")};
    TDataSet TGroupWorks{QStringLiteral("TGroupWorks"), QStringLiteral("SELECT * FROM GroupWorks")};
    TDataSet TGroup_Access{QStringLiteral("TGroup_Access"),
                           QStringLiteral("SELECT * FROM Group_Access")};
    TDataSet TXman{QStringLiteral("TXman"), QStringLiteral("SELECT * FROM Xman")};
    TDataSet MSCash;
    TDataSet TCashier{QStringLiteral("TCashier"),
                      QStringLiteral("SELECT * FROM Cashier WHERE Chr_Kind = :Kind")};
    TDataSet TPosShift{QStringLiteral("TPosShift"), QStringLiteral("SELECT * FROM H_Pos_Schedule")};
    TDataSet MsHSchadule;
    TDataSet MsDefinedValue{
        QStringLiteral("MsDefinedValue"),
        QStringLiteral("SELECT ID, Num, Note FROM Defined_Value WHERE Kind = :Kind AND "
                       "Typ = :Typ ORDER BY Num")};
    TDataSet TActionScript{QStringLiteral("TActionScript"),
                           QStringLiteral("SELECT * FROM ActionScript ORDER BY Ac_Component")};
    TDataSet TAgent{
        QStringLiteral("TAgent"),
        QStringLiteral(
            "SELECT a.*, CASE a.Ag_Type WHEN 1 THEN 'اضافه شونده' WHEN 0 THEN 'كــسر شونده' "
            "END AS Ag_FType FROM SalaryAgent a")};
    TDataSet MSKProp1{QStringLiteral("MSKProp1"), QStringLiteral("SELECT * FROM Kala_Prop1")};
    TDataSet MSKProp2{QStringLiteral("MSKProp2"), QStringLiteral("SELECT * FROM Kala_Prop2")};
    TDataSet MSKProp3{QStringLiteral("MSKProp3"), QStringLiteral("SELECT * FROM Kala_Prop3")};
    TDataSet MSKProp4{QStringLiteral("MSKProp4"), QStringLiteral("SELECT * FROM Kala_Prop4")};
    TDataSet MSKProp5{QStringLiteral("MSKProp5"), QStringLiteral("SELECT * FROM Kala_Prop5")};
    TDataSet Ms_OptionsBAB{QStringLiteral("Ms_OptionsBAB"),
                           QStringLiteral("SELECT * FROM Options_BAB")};
    TDataSet MS_Options_TScope{QStringLiteral("MS_Options_TScope"),
                               QStringLiteral("SELECT * FROM Options_TScope")};
    TDataSet MSPayLink{
        QStringLiteral("MSPayLink"),
        QStringLiteral("SELECT e.*, b.B_Name FROM Bank_EPayment e LEFT JOIN Bank b ON b.B_Code = "
                       "e.B_Code WHERE e.Active = 1")};

private:
    std::vector<TDataSet*> tables();
};

inline TFDM2* FDM2 = nullptr;

// How the start refills an empty report folder from RepItem (answers the files written, -1
// when the folder was left alone). The application sets the version that shows the wait
// cursor (RefillReportFolderWaiting); without one the plain refill runs.
inline std::function<int(db::Connection& master, int coId, const QString& reportFolder)>
    RefillReportFolderAtStart;

// Writes an exception no window caught to the error log and shows it (also before FDM2
// exists).
void ReportUnhandledException(const std::exception& E);

// The cash stations with their default warehouse and person.
QString CashStationsSql();

} // namespace tavrik::app
