/*
 * Connects a branch to the centre and carries the everyday exchange between them: stock figures,
 * the day's sales summary, the list of excluded IDs and the centre's clock. ConnectToCenter()
 * comes first, since it reads the login and sets up BranchService, which the requests go through.
 * Sending stock or a summary connects by itself, while the exclude-list and clock calls expect a
 * connection already made. Failures pass through LogBadMessage() to the database log, at once or
 * deferred, and to a listener. The temporary staging tables belong to the database connection and
 * are cleared away when the object is destroyed.
 */
#include "exchange/branch/BranchSyncData.h"
#include "exchange/branch/BranchRoutines.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QDateTime>
#include <QMutex>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace tavrik::exchange::branch {

namespace {

// The GUI thread's engines and the worker's append to the failure log one at a time.
QMutex& failureLogMutex()
{
    // A function-local static gives one mutex for the whole process, created on first use; the
    // language makes that creation thread-safe.
    static QMutex m;
    return m;
}

// The login is copied into each request, so a request built before readLogin() has run would carry
// whatever the fields held until then.
template <class Op> Op engineRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// The parts are joined without a separator, so a caller that wants a space or colon has to put it
// into its own text.
QString joinedTexts(const QString& a, const QString& b, const QString& c)
{
    return a + b + c; // empty parts add nothing
}

// Column types are the same on both engines: whole numbers, fixed-point money, bounded and
// unbounded texts.
const StagingTable kStaging[] = {
    {QStringLiteral("TmpUnitItem"),
     QStringLiteral("CntID INTEGER, RowKind VARCHAR(2), Unit_ID SMALLINT, Unit_Name "
                    "VARCHAR(250), Unit_PointFlag SMALLINT")},
    {QStringLiteral("TmpGIItem"),
     QStringLiteral("CntID INTEGER, GI_Code VARCHAR(5), GI_Lvl SMALLINT, GI_Name VARCHAR(50), "
                    "GI_PCode VARCHAR(5), RowKind VARCHAR(1)")},
    {QStringLiteral("TmpMakerItem"),
     QStringLiteral("CntID INTEGER, M_Code VARCHAR(8), SZ_Name VARCHAR(50), SZ_B_Name "
                    "VARCHAR(80), Sz_ID INTEGER, RowKind VARCHAR(1)")},
    {QStringLiteral("TmpKProp1Item"), {}},
    {QStringLiteral("TmpKProp2Item"), {}},
    {QStringLiteral("TmpKProp3Item"), {}},
    {QStringLiteral("TmpKProp4Item"), {}},
    {QStringLiteral("TmpKProp5Item"), {}},
    {QStringLiteral("TmpKalaItem"),
     QStringLiteral(
         "CntID INTEGER, Active SMALLINT, All_Inventory NUMERIC(8,3), Barcode VARCHAR(30), "
         "Color_Flag SMALLINT, CtrMojodi SMALLINT, DutyRate NUMERIC(5,2), Exp_Flag SMALLINT, "
         "HasTax SMALLINT, K_Code VARCHAR(15), K_CodeFani VARCHAR(30), K_CodeKala_Moshabeh "
         "VARCHAR(30), K_CodeUser VARCHAR(30), K_Desc VARCHAR(255), K_GI VARCHAR(5), K_Name1 "
         "VARCHAR(120), K_Name2 VARCHAR(120), K_NuInBox NUMERIC(18,5), K_PrFo NUMERIC(19,4), "
         "K_PrKH NUMERIC(19,4), K_PrRe NUMERIC(19,4), P_Fo2 NUMERIC(19,4), K_PropID1 SMALLINT, "
         "K_PropID2 SMALLINT, K_PropID3 SMALLINT, K_PropID4 SMALLINT, K_PropID5 SMALLINT, "
         "K_Type VARCHAR(2), M_Code VARCHAR(8), Make_Flag SMALLINT, Model_Flag SMALLINT, "
         "Point_Flag SMALLINT, R_Unit1_2 NUMERIC(10,5), RowKind VARCHAR(1), Serial_flag "
         "SMALLINT, TaxRate NUMERIC(19,4), U_Code1 SMALLINT, U_Code2 SMALLINT, "
         "VisibilityOnFactorSearch SMALLINT")},
    {QStringLiteral("TmpGGroupItem"),
     QStringLiteral("CntID INTEGER, GG_Id INTEGER, GG_Name VARCHAR(240), GG_Formula "
                    "VARCHAR(2000), GG_PFurmula VARCHAR(2000), GG_Desc VARCHAR(240), GGP_Id "
                    "INTEGER, GG_IsPriceGroup SMALLINT, RowKind VARCHAR(1)")},
    {QStringLiteral("TmpGRegionItem"),
     QStringLiteral("CntID INTEGER, GR_Id INTEGER, GR_Name VARCHAR(240), GR_Desc TEXT, PGR_Id "
                    "INTEGER, GR_HaveChild SMALLINT, GR_ManageOfVisit VARCHAR(6), GR_Visitor "
                    "VARCHAR(6), GR_VisitSchID INTEGER, GR_VisitPointID INTEGER, RowKind "
                    "VARCHAR(1)")},
    {QStringLiteral("TmpGuysItem"),
     QStringLiteral(
         "CntID INTEGER, Guy_Code VARCHAR(5), G_Kind SMALLINT, G_Name VARCHAR(120), G_Credit "
         "NUMERIC(19,4), Addr VARCHAR(250), Tel VARCHAR(15), Tax_Code VARCHAR(15), Office_name "
         "VARCHAR(120), Office_Adr VARCHAR(90), Office_Tel1 VARCHAR(15), Office_Tel2 "
         "VARCHAR(15), Fax VARCHAR(15), Mail VARCHAR(50), Web VARCHAR(50), Postal_Code "
         "VARCHAR(20), National_Code VARCHAR(20), mobile VARCHAR(15), Note TEXT, Print_Title "
         "VARCHAR(100), Tarikh TIMESTAMP, G_Active SMALLINT, G_Group INTEGER, G_Region INTEGER, "
         "G_RFIDCode VARCHAR(30), G_RFIDPass VARCHAR(30), LoyaltySitePass VARCHAR(30), "
         "LoyaltyScore INTEGER, G_SMSNumber VARCHAR(20), RecommenderID VARCHAR(5), GurantName "
         "VARCHAR(50), GurantTel VARCHAR(30), GurantMobile VARCHAR(30), GurantAddr "
         "VARCHAR(250), GurantDesc TEXT, Tax_GKind SMALLINT, Tax_Skind SMALLINT, Tax_PreTelCode "
         "VARCHAR(10), Tax_OstanCode INTEGER, Tax_CityCode INTEGER, RowKind VARCHAR(1)")},
    {QStringLiteral("TmpDiscountItem"),
     QStringLiteral("CntID INTEGER, Dis_Id INTEGER, Dis_Note VARCHAR(240), Dis_AzDate "
                    "VARCHAR(10), Dis_AzTime VARCHAR(8), Dis_TaDate VARCHAR(10), Dis_TaTime "
                    "VARCHAR(8), Dis_KindOfKala VARCHAR(1), Dis_FreeKind SMALLINT, Dis_FreeQty "
                    "NUMERIC(19,4), Dis_Priority SMALLINT, RowKind VARCHAR(1)")},
};

// Shared by the five TmpKProp tables, whose entries above have no columns of their own.
// StagingTableDefinition() puts this list in when it finds the empty one.
const QString kPropColumns = QStringLiteral(
    "CntID INTEGER, KPr_Name VARCHAR(50), KPr_Desc VARCHAR(50), KPr_ID INTEGER, RowKind "
    "VARCHAR(1)");

} // namespace

// Works on the caller's connection and does not open one. The centre's address is read only for a
// branch with an open connection; otherwise the object is left with its defaults.
TBranchSyncData::TBranchSyncData(db::Connection& connection, bool isBranch) : m_db(connection)
{
    // Set before the early return, so that ShowBox can be called on every path, including from the
    // destructor.
    ShowBox = [](const QString& text) { ShowInfoMessage(text); };
    if (!m_db.isOpen() || !isBranch)
        return;
    BrConnectingIsOK = false;
    try {
        // Only the first settings row counts. Host and port come from it, while the scheme comes
        // from CentreLink(). A failed read goes to the station log and does not stop the
        // construction.
        db::Query q(m_db, QStringLiteral("SELECT CrStaticIP, CrPort FROM branch.Br_Option ORDER "
                                         "BY RowId LIMIT 1"));
        if (q.first())
            WSDL_QuorCnt = CentreServiceAddress(CentreLink().scheme, q[u"CrStaticIP"].toString(),
                                                q[u"CrPort"].toString());
    } catch (const std::exception& e) {
        app::LogMessage(QStringLiteral("BranchSyncData"), QString::fromUtf8(e.what()));
    }
}

// Uses the connection given to the constructor, so that connection has to outlive this object.
TBranchSyncData::~TBranchSyncData()
{
    DropStagingTables();
}

// Writes one failure row and lets no standard exception out, so it can be called from a catch
// block. If the database refuses the row, its main texts go to the station's error log, so the
// first failure is not lost.
void WriteFailureLog(db::Connection& c, const QString& PrcName, const QString& ResultDec,
                     const QString& BrUser, const QString& LogDesc, const QString& ErrParamList)
{
    try {
        // Held until the procedure has finished. It is released before the catch below runs, so
        // the fallback does not hold up other threads.
        QMutexLocker lock(&failureLogMutex());
        db::StoredProc sp(c, QStringLiteral("BRLogBrAct;1"));
        sp.param(QStringLiteral("PrcName")) = db::Value(PrcName);
        sp.param(QStringLiteral("PrcResult")) = db::Value(QStringLiteral("N"));
        sp.param(QStringLiteral("ResultDec")) = db::Value(ResultDec);
        sp.param(QStringLiteral("BrUser")) = db::Value(BrUser);
        sp.param(QStringLiteral("LogDesc")) = db::Value(LogDesc);
        sp.param(QStringLiteral("ErrParamList")) = db::Value(ErrParamList);
        sp.execProc();
    } catch (const std::exception& e) {
        app::LogMessage(QStringLiteral("BRLogBrAct"),
                        PrcName + u':' + ResultDec + u':' + QString::fromUtf8(e.what()));
    }
}

// Takes the name of the failed step, the reason and, if useful, its parameters. The listener is
// told immediately even when the database row is deferred, so the screen does not wait for the
// log.
void TBranchSyncData::LogBadMessage(const QString& PrcName, const QString& ResultDec,
                                    const QString& ErrParamList)
{
    if (m_deferLog)
        m_deferredLog.append({PrcName, ResultDec, ErrParamList});
    else
        WriteFailureLog(m_db, PrcName, ResultDec, QString(), QString(), ErrParamList);
    if (OnBadMessage)
        OnBadMessage(joinedTexts(PrcName, ResultDec, ErrParamList));
}

// DeferFailureLog(true) keeps failure rows in memory, and DeferFailureLog(false) writes them in
// the order they came. Each true needs a later false, or the rows do not reach the database.
void TBranchSyncData::DeferFailureLog(bool on)
{
    m_deferLog = on;
    if (on)
        return;
    // The list is emptied before the writing starts, so a second call with false finds nothing and
    // no row is written twice.
    const QList<QStringList> rows = std::exchange(m_deferredLog, {});
    for (const QStringList& r : rows)
        WriteFailureLog(m_db, r[0], r[1], QString(), QString(), r[2]);
}

// Good messages go only to the listener; unlike failures they leave no row in the database.
void TBranchSyncData::LogGoodMessage(const QString& Text1, const QString& Text2,
                                     const QString& Text3)
{
    if (OnGoodMessage)
        OnGoodMessage(joinedTexts(Text1, Text2, Text3));
}

void TBranchSyncData::AdvanceProgress(double step)
{
    FDoProcessed += step;
    // Rounds up to a whole percent, so 33.33 is shown as 34. The small amount taken off first
    // absorbs floating-point error: a sum of 100.00000000000001 would otherwise be reported as
    // 101.
    if (OnProgress)
        OnProgress(int(std::ceil(FDoProcessed - 1e-9)));
}

// Loads the branch's login and FBrAnbar from the settings into the members and hands it to the
// connect sequence. ConnectToCenter() passes it in as a callback, so the settings are read again
// for each connection and a change takes effect without a new object.
bool TBranchSyncData::readLogin(centre::Credentials& login)
{
    db::Query q(m_db, QStringLiteral("SELECT BrCode, BrName, BrUser, BrPass, Br_AnbarID FROM "
                                     "branch.Br_Option ORDER BY RowId LIMIT 1"));
    // first() is tested before any column is read. The four columns named here are required;
    // BrName is selected but may be NULL.
    bool ok = q.first() && !q[u"BrCode"].isNull() && !q[u"BrUser"].isNull() &&
              !q[u"BrPass"].isNull() && !q[u"Br_AnbarID"].isNull();
    if (ok) {
        try {
            FBrCode = qint16(q[u"BrCode"].toInt());
            FBrUser = q[u"BrUser"].toString();
            // The stored password has to be opened before use. If that throws, the settings count
            // as unusable: the cause goes to the station log and the user sees the same box as for
            // missing values.
            FBrPass = OpenBranchPassword(q[u"BrPass"].toString());
            FBrAnbar = q[u"Br_AnbarID"].toString();
        } catch (const std::exception& e) {
            app::LogMessage(QStringLiteral("BranchSyncData"), QString::fromUtf8(e.what()));
            ok = false;
        }
    }
    if (!ok) {
        ShowBox(BranchTexts::BadSettings);
        return false;
    }
    // Taken only after all the fields are set, because credentials() is built from them.
    login = credentials();
    return true;
}

// Hands the address, the login reader and the message callbacks to RunConnectSequence(), which
// also receives BranchService to set up. The methods that connect for themselves stop at once when
// this returns false.
bool TBranchSyncData::ConnectToCenter()
{
    // Cleared first and set again only at the very end, so a failed attempt does not leave the
    // flag from an earlier success.
    BrConnectingIsOK = false;
    try {
        ConnectInput in;
        in.variant = ConnectVariant::Engine;
        in.address = WSDL_QuorCnt;
        in.settings = CentreLink().client;
        in.readLogin = [this](centre::Credentials& login) { return readLogin(login); };
        ConnectReports r;
        // Both kinds of message from the sequence end in the same box here, while faults go to the
        // failure log and good news to the listener.
        r.report = [this](const QString& t) { ShowBox(t); };
        r.box = r.report;
        r.logFault = [this](const QString& a, const QString& b, const QString& c) {
            LogBadMessage(a, b, c);
        };
        r.good = [this](const QString& t) { LogGoodMessage(t); };
        ConnectOutcome out;
        const bool ok = RunConnectSequence(in, r, out, BranchService);
        // Looked at before the result, so a date the centre did give is kept even if a later step
        // of the sequence failed. An empty date leaves the previous values in place.
        if (!out.centreDate.isEmpty()) {
            CntServerDate = out.centreDate;
            CntServerTime = out.centreTime;
        }
        if (!ok)
            return false;
        // The centre's limits on synchronising are taken over only from a successful connection;
        // after a failure the earlier values remain.
        SBrAutoSyncMinute = out.syncMinutes;
        SBrCanTransData = out.canTransData;
        BrConnectingIsOK = true;
        return true;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("ConnectToCenter"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Sends the stock list as one text, exactly as the caller prepared it. True means that the call
// came back without an exception.
bool TBranchSyncData::PutStockInCenter(const QString& StrlstBrMojodi)
{
    if (!ConnectToCenter())
        return false;
    try {
        auto r = engineRequest<centre::BrPutStockInCenter>(*this);
        r.BrShiftID = 0;
        r.lstBrMojodi = StrlstBrMojodi;
        BranchService->call(r);
        return true;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("BrPutStockInCenter"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Finds the day's shift, then counts sales and returns for each pair of cash desk and cashier and
// sends one summary per pair. A pair that fails does not hold back the others but makes the answer
// false. A day without a shift or without pairs also gives false.
bool TBranchSyncData::SendSummaryDataToCenter(const QDate& ServerDate)
{
    if (!ConnectToCenter())
        return false;
    bool sent = false;
    try {
        // The day's shift and the cash desks and cashiers that sold or took returns in it.
        struct Pair
        {
            QString cash, cashier;
        };
        QList<Pair> pairs;
        int shift = 0;
        try {
            // The day runs from the start of ServerDate up to, but not including, the next day, so
            // a ShiftDate with a time of day is still found. If the day has several shifts, the
            // one with the lowest PSh_ID is used.
            db::Query s(m_db, QStringLiteral("SELECT PSh_ID FROM Pos_ShiftH WHERE ShiftDate >= :D "
                                             "AND ShiftDate < :N ORDER BY PSh_ID LIMIT 1"));
            s.bind(QStringLiteral("D"), db::Value(ServerDate))
                .bind(QStringLiteral("N"), db::Value(ServerDate.addDays(1)));
            if (s.first()) {
                shift = s[u"PSh_ID"].toInt();
                // The pairs of returns and of sales, each once, in code order.
                QList<CashDeskPair> both = Pos_BFO(m_db, shift);
                // Return pairs are already in the list, so a sales pair is added only if it is
                // new. A cashier who did both gets one summary and not two.
                for (const CashDeskPair& f : Pos_FO(m_db, shift))
                    if (!both.contains(f))
                        both << f;
                // Orders by cash desk first and by cashier within the same desk, which keeps the
                // order of sending the same from run to run.
                std::sort(both.begin(), both.end(),
                          [](const CashDeskPair& a, const CashDeskPair& b) {
                              return std::tie(a.Cash_Code, a.Cashier_Code) <
                                     std::tie(b.Cash_Code, b.Cashier_Code);
                          });
                for (const CashDeskPair& b : both)
                    pairs.append({b.Cash_Code, b.Cashier_Code});
            }
        } catch (const std::exception& e) {
            app::LogMessage(QStringLiteral("BranchSyncData"), QString::fromUtf8(e.what()));
            // A list that broke off halfway is thrown away, so that an incomplete day is not sent
            // as if it were whole. The empty list then sets failed.
            pairs.clear();
        }
        // Every pair is counted afresh: a pair whose totals cannot be read is not sent (never
        // with another pair's totals) and the answer stays false.
        bool failed = pairs.isEmpty();
        for (const Pair& pair : pairs) {
            int foQty = 0, bfoQty = 0;
            Currency foPrice, bfoPrice;
            try {
                // Net sales are prices, tax and Tot_Af less the two discounts and Tot_Ka. With
                // 1000, 90 and 10 against 50, 0 and 20 the total is 1100 - 70 = 1030.
                db::Query q(m_db,
                            QStringLiteral("SELECT COUNT(*) AS N, (SUM(SumPrice) + SUM(Sum_Tax) + "
                                           "SUM(Tot_Af)) - (SUM(SumTakhfif) + SUM(UnTakhfif) + "
                                           "SUM(Tot_Ka)) AS T FROM H_Retail WHERE PSh_ID = :S AND "
                                           "Cash_Code = :C AND Cashier_Code = :R"));
                q.bind(QStringLiteral("S"), shift)
                    .bind(QStringLiteral("C"), pair.cash)
                    .bind(QStringLiteral("R"), pair.cashier)
                    .first();
                foQty = q[u"N"].toInt();
                // SUM over no rows is NULL, so a cashier who only took returns gets a zero sales
                // total and not an error. COUNT gives 0 in that case.
                foPrice = q[u"T"].isNull() ? Currency() : q[u"T"].toCurrency();
                // An aggregate without GROUP BY always yields one row, which is why the result of
                // first() needs no test in either query. COALESCE does here what the NULL test
                // does for the sales.
                db::Query b(m_db, QStringLiteral("SELECT COUNT(*) AS N, COALESCE(SUM(PBV_Price), "
                                                 "0) AS T FROM Pos_BVajh WHERE PSh_ID = :S AND "
                                                 "PBV_Cash_Code = :C AND PBV_Cashier_Code = :R"));
                b.bind(QStringLiteral("S"), shift)
                    .bind(QStringLiteral("C"), pair.cash)
                    .bind(QStringLiteral("R"), pair.cashier)
                    .first();
                bfoQty = b[u"N"].toInt();
                bfoPrice = b[u"T"].toCurrency();
            } catch (const std::exception& e) {
                LogBadMessage(QStringLiteral("Get Pos BVajh Data"), QString::fromUtf8(e.what()));
                failed = true;
                // Goes on with the next pair; the totals are declared inside the loop, so nothing
                // of this pair is carried over.
                continue;
            }
            try {
                auto r = engineRequest<centre::BrUpdateSummary>(*this);
                r.BrShiftID = shift;
                r.BrChCode = pair.cash;
                r.BrChrCode = pair.cashier;
                // The summarised day, also when the run is after its midnight.
                r.ShiftDate = ServerDate.toString(QStringLiteral("yyyy/MM/dd"));
                r.FoQty = foQty;
                // The money stays exact while it is read and becomes a double only here, for the
                // request.
                r.FoPrice = foPrice.toDouble();
                r.BfoQty = bfoQty;
                r.BfoPrice = bfoPrice.toDouble();
                BranchService->call(r);
            } catch (const std::exception& e) {
                LogBadMessage(QStringLiteral("BrUpdateSummary"), QString::fromUtf8(e.what()));
                failed = true;
            }
        }
        // True only if there was at least one pair and all of them were both counted and sent.
        sent = !failed;
        return sent;
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("BrUpdateSummary"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Uses the connection already made and does not connect by itself. Without one, the exception
// thrown inside the try is caught below, so the caller gets -1 just as for a failed call.
int TBranchSyncData::AppendCenterExcludeIDs(const QString& IDs)
{
    try {
        if (!BranchService)
            throw std::runtime_error("not connected to the centre");
        auto r = engineRequest<centre::AppendExcludeIDs>(*this);
        r.excludeIDs = IDs;
        return BranchService->call(r).AppendExcludeIDsResult.value();
    } catch (const std::exception& e) {
        // The IDs are logged as the parameter list, so the failure row shows which ones did not
        // reach the centre.
        LogBadMessage(QStringLiteral("AppendExcludeID"), QString::fromUtf8(e.what()), IDs);
        return -1;
    }
}

// Empties the exclude list at the centre. Unlike AppendCenterExcludeIDs(), it lets a missing
// connection or a failed call out as an exception, so a caller must be ready to catch one.
bool TBranchSyncData::ClearCenterExcludeIDs()
{
    if (!BranchService)
        throw std::runtime_error("not connected to the centre");
    // A failure of the call itself reaches the caller; a bad answer is logged.
    const auto answer = BranchService->call(engineRequest<centre::ClearExcludeIDs>(*this));
    try {
        // A reply without a result is treated as a failure, logged and returned as false, and not
        // read as a plain refusal by the centre.
        if (!answer.ClearExcludeIDsResult.present())
            throw std::runtime_error("the centre gave no answer");
        return answer.ClearExcludeIDsResult.value();
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("ClearExcludeID"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Takes the centre's date and time again over the existing connection. It returns nothing: on
// failure the user sees a box and the cause is logged, so a caller cannot tell from the call
// whether the clock is fresh.
void TBranchSyncData::RefreshCentreClock()
{
    try {
        if (!BranchService)
            throw std::runtime_error("not connected to the centre");
        const auto answer = BranchService->call(engineRequest<centre::GetServerDate>(*this));
        const auto& list = answer.GetServerDateResult.value();
        // first() on an empty list is not allowed in Qt, so this test has to come before the two
        // reads.
        if (list.isEmpty())
            throw std::runtime_error("the centre gave no date");
        CntServerDate = list.first().SDate.value();
        CntServerTime = list.first().STime.value();
    } catch (const std::exception& e) {
        LogBadMessage(QStringLiteral("GetServerDate"), QString::fromUtf8(e.what()));
        ShowBox(BranchTexts::ReceiveFailed);
    }
}

// The kind is the table's place in kStaging counted from 1, so the order of that list must not
// change without the callers. Kind 4 takes entry 3, TmpKProp1Item, and gets the shared property
// columns. A kind outside 1 to 13 returns an empty definition, which CreateStagingTable()
// recognises by its empty name.
StagingTable TBranchSyncData::StagingTableDefinition(int kind)
{
    if (kind < 1 || kind > 13)
        return {};
    // A copy, so filling in the columns below does not alter the shared list.
    StagingTable t = kStaging[kind - 1];
    if (t.columns.isEmpty())
        t.columns = kPropColumns;
    return t;
}

void TBranchSyncData::dropStaging(const QString& name)
{
    // Only the connection's own temporary table: never a table of the database by that name.
    const QString schema =
        m_db.engine() == db::Engine::SQLite ? QStringLiteral("temp.") : QStringLiteral("pg_temp.");
    m_db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + schema + name);
}

// Gives the caller an empty staging table of the given kind. An old one is dropped first, so
// neither its rows nor an earlier column layout can remain.
void TBranchSyncData::CreateStagingTable(int kind)
{
    const StagingTable t = StagingTableDefinition(kind);
    if (t.name.isEmpty())
        return;
    dropStaging(t.name); // a failure here reaches the caller
    try {
        // A failure here is logged and shown but not thrown, unlike one in the drop above.
        m_db.execute(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(t.name, t.columns));
    } catch (const std::exception& e) {
        app::LogMessage(QStringLiteral("BranchSyncData"), QString::fromUtf8(e.what()));
        ShowBox(BranchTexts::StagingCreateFailed);
    }
}

void TBranchSyncData::DropStagingTables()
{
    // Temporary tables vanish with their connection on both engines, so a closed one has nothing
    // left to drop.
    if (!m_db.isOpen())
        return;
    for (int kind = 1; kind <= 9; ++kind) {
        // Each table has its own try, so one that cannot be dropped does not keep the next ones
        // from being tried. No standard exception from a drop gets out, which matters because the
        // destructor calls this.
        try {
            dropStaging(StagingTableDefinition(kind).name);
        } catch (const std::exception&) {
            ShowBox(BranchTexts::StagingDropFailed);
        }
    }
}

} // namespace tavrik::exchange::branch
