/*
 * Opens a second group of tables over the connection that FDM1 owns and loads the start-up state
 * read from them: options, visibility lists, report templates and the server's date. Construction
 * runs the whole sequence through DataModuleCreate, so FDM1 has to be connected first, and FDM0 is
 * needed for the alert options and templates. The refresh methods mostly hand a connection to a
 * free function of the same name, and can be called again later to reload one part.
 */
#include "app/UDM2.h"

#include "app/DbHelpers.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/report/ReportStore.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/TextRoutines.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"

#include <QDir>
#include <QFileInfo>

namespace tavrik::app {

using db::Query;

// The left joins keep a station whose default codes match no row; its A_Name or G_Name is then
// null.
QString CashStationsSql()
{
    return QStringLiteral(
        "SELECT c.Ch_Id, c.Ch_Code, c.Ch_Name, c.Ch_Place, c.Ch_PcName, c.Ch_Ip, c.Defult_A_Code, "
        "c.Defult_G_Code, c.P1_IsActive, c.P1_Name, c.P1_Qty, c.P2_IsActive, c.P2_Name, c.P2_Qty, "
        "c.Display_IsActive, c.Display_Port, c.MoneyBox_IsActive, c.MoneyBox_Port, "
        "c.Balance_IsActive, "
        "c.Balance_Port, c.P1_FileName, c.P2_FileName, a.A_Name, g.G_Name FROM Cash c "
        "LEFT JOIN AnbarId a ON a.A_Code = c.Defult_A_Code LEFT JOIN Guys g ON g.Guy_Code = "
        "c.Defult_G_Code");
}

// The Kind binding for TCashier has to be installed before DataModuleCreate, which opens that
// table.
TFDM2::TFDM2(QObject* parent)
    : QObject(parent), MSCash(QStringLiteral("MSCash"), CashStationsSql()),
      MsHSchadule(
          QStringLiteral("MsHSchadule"),
          QStringLiteral("SELECT h.*, PDate(h.PS_AzDate) AS PS_AzShDate, PDate(h.PS_TaDate) AS "
                         "PS_TaShDate FROM H_Pos_Schedule h"))
{
    setObjectName(QStringLiteral("FDM2"));
    TCashier.setPrepare([](Query& q) { q.bind(QStringLiteral("Kind"), QStringLiteral("P")); });
    DataModuleCreate();
}

TFDM2::~TFDM2()
{
    DisConnectFDM2DataSet();
}

// A table listed here is opened and closed with the module. The two option sets stay outside the
// list because they are handled separately.
std::vector<TDataSet*> TFDM2::tables()
{
    return {&TUsers,   &TGroupWorks, &TGroup_Access, &TXman,   &MSCash,
            &TCashier, &TPosShift,   &TActionScript, &TAgent,  &MSKProp1,
            &MSKProp2, &MSKProp3,    &MSKProp4,      &MSKProp5};
}

// Needs FDM1 with an open connection; DataModuleCreate tests that before calling.
// MS_Options_TScope is not opened here although the disconnect closes it, so after a reconnect it
// stays closed until RefreshOPtionBABFactor runs.
void TFDM2::ConnectFDM2DataSet()
{
    for (TDataSet* d : tables())
        d->open(FDM1->MSConnection1);
    Ms_OptionsBAB.open(FDM1->MSConnection1);
}

void TFDM2::DisConnectFDM2DataSet()
{
    for (TDataSet* d : tables())
        d->close();
    Ms_OptionsBAB.close();
    MS_Options_TScope.close();
}

void TFDM2::RefReshSarfaslCode()
{
    FDM1->TAutoCode.refresh();
    // The app:: prefix is required: inside the class the bare name finds this member, not the free
    // function.
    app::RefReshSarfaslCode(FDM1->MSConnection1);
}
void TFDM2::RefVisibilityDef()
{
    app::RefVisibilityDef(FDM1->MSConnection1);
}
void TFDM2::GetAlertOption()
{
    app::GetAlertOption(FDM0->MDB_Connection, FDM0->Active_Co_Id);
}
void TFDM2::RefreshOptionBAB()
{
    Ms_OptionsBAB.refresh();
    app::RefreshOptionBAB(FDM1->MSConnection1);
}
// Works whether or not the set is open, so it also serves as the first open after a disconnect.
void TFDM2::RefreshOPtionBABFactor()
{
    if (MS_Options_TScope.active())
        MS_Options_TScope.refresh();
    else
        MS_Options_TScope.open(FDM1->MSConnection1);
    app::RefreshOPtionBABFactor(FDM1->MSConnection1);
}
void TFDM2::GetGetWayLinkOption()
{
    app::GetGetWayLinkOption(FDM1->MSConnection1);
}

void TFDM2::CreateXmanJoblist()
{
    AssistantTopics = app::CreateXmanJoblist(FDM1->MSConnection1, AlertDays);
}

// Without an open connection only the local values are reset and the rest is skipped; the object
// still exists, with its tables closed and the server date not read.
void TFDM2::DataModuleCreate()
{
    // 1.
    UseLocalTmpDB = false;
    MyFormat = TFormatSettings();
    PreKind = PreType = -1;
    // 2.
    if (!FDM1 || !FDM1->MSConnection1.isOpen())
        return;
    db::Connection& c = FDM1->MSConnection1;
    // 3.
    ConnectFDM2DataSet();
    RefReshSarfaslCode();
    MS_Options_TScope.open(c);
    TActionScript.open(c);
    // 4. Point-of-sale cashiers only.
    TCashier.open(c);
    // 5.
    GetAlertOption();
    CreateXmanJoblist();
    RefreshOptionBAB();
    RefreshOPtionBABFactor();
    // 6.
    Opt.VisUserIsActive = false;
    // Must come before RefVisibilityDef; run afterwards, it would overwrite anything that call put
    // in these lists.
    for (QString* v : {&Opt.VGuysDef, &Opt.VKalaDef, &Opt.VAccDef, &Opt.VAnbarDef, &Opt.VBankDef,
                       &Opt.VSandoghDef, &Opt.VHazinehDef, &Opt.VDaramadDef})
        *v = QStringLiteral("A");
    RefVisibilityDef();
    // 7. The TAVRIK edition keeps no local SQLite file "upd.db".
    // 8.
    const QString help = AppFolder + QStringLiteral("/Help/lumaris.chm");
    if (QFileInfo::exists(help))
        HelpFile = help;
    // 9. An empty report folder is refilled from the stored templates.
    if (RefillReportFolderAtStart) {
        // An installed hook replaces the built-in refill completely, including its logging of
        // templates that could not be written.
        RefillReportFolderAtStart(FDM0->MDB_Connection, FDM0->Active_Co_Id, ReportFolder);
    } else {
        RefillReportFolder(
            FDM0->MDB_Connection, FDM0->Active_Co_Id, ReportFolder, [this](const QString& name) {
                LogMessage(objectName(), QStringLiteral("report template \"%1\" not written to "
                                                        "the report folder")
                                             .arg(name));
            });
    }
    // 10. The server's date and time, read once.
    const QDateTime now = ServerNow(c);
    // All three values come from one reading, so they agree at midnight; separate readings at
    // 23:59:59 and 00:00:00 could pair the old date with the new time.
    ServerDate = now.date();
    ServerSHDate = DateTimeToSolarText(now.date());
    ServerTime = now.toString(QStringLiteral("HH:mm:ss"));
    // 11.
    if (IsEdition("SUNDAL")) {
        BuyerKind_DefShow =
            Query::scalar(
                c, QStringLiteral(
                       "SELECT BuyerKind_DefShow FROM Options_Retail ORDER BY RowId LIMIT 1"))
                .toString();
    } else if (IsEdition("TAVRIK")) {
        Query q(c, QStringLiteral("SELECT BuyerKind_DefShow, SodoreWithSanad FROM Options_Store "
                                  "ORDER BY RowId LIMIT 1"));
        // With no row in Options_Store both members keep their earlier values.
        if (q.first()) {
            BuyerKind_DefShow = q[u"BuyerKind_DefShow"].toString();
            SodoreWithSanad = q[u"SodoreWithSanad"].toBool();
        }
    } else {
        BuyerKind_DefShow =
            Query::scalar(
                c, QStringLiteral("SELECT BuyerKind_DefShow FROM Options ORDER BY rowID LIMIT 1"))
                .toString();
    }
    // 12.
    GetGetWayLinkOption();
}

// Returns the Note of the first match, or an empty string. "Name" matches the start of Note, so
// "ab" can return "abc"; "Num" with "12" looks for Num 12. Other values of Find match nothing.
QString TFDM2::Search(const QString& SFind, int Kind, int Typ, const QString& Find)
{
    if (SFind.isEmpty())
        return {};
    // Captured by value because the dataset keeps the hook after this call returns.
    MsDefinedValue.setPrepare([Kind, Typ](Query& q) {
        q.bind(QStringLiteral("Kind"), Kind).bind(QStringLiteral("Typ"), Typ);
    });
    MsDefinedValue.open(FDM1->MSConnection1);
    PreKind = Kind;
    PreType = Typ;
    if (Find == u"Name") {
        if (MsDefinedValue.locatePrefix(u"Note", SFind))
            return MsDefinedValue.field(u"Note").toString();
    } else if (Find == u"Num" && IsNumericText(SFind)) {
        if (MsDefinedValue.locate(u"Num", SFind.toLongLong()))
            return MsDefinedValue.field(u"Note").toString();
    }
    return {};
}

// Returns -1 when nothing matches, which differs from 0 for an empty file. The name serves as a
// directory filter, so wildcards work and the first match is measured.
qint64 TFDM2::FileSize(const QString& fileName)
{
    const QFileInfo fi(fileName);
    const QStringList found = fi.dir().entryList({fi.fileName()}, QDir::Files);
    if (found.isEmpty())
        return -1;
    return QFileInfo(fi.dir().filePath(found.first())).size();
}

void TFDM2::AppEventsException(const std::exception& E)
{
    ReportUnhandledException(E);
}

void ReportUnhandledException(const std::exception& E)
{
    // Logged before the dialog, so the record does not depend on the user closing it.
    LogFormError(QString(29, u'-'), E);
    ShowMessageDialog(ExceptionText(E), mtError, mbOK, true, true);
}

} // namespace tavrik::app
