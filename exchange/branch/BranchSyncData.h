#pragma once

// TBranchSyncData: the branch's engine of exchanges with the central office. One is made per
// use on one thread (the connect window, each automatic run, the sale counter, the shift close)
// and works only on the database connection it is given. Every operation that calls the centre
// first runs the connect-and-check sequence; failures are caught where they happen, written to
// the branch's failure log (procedure BRLogBrAct) and reported through OnBadMessage, and turn
// the answer false. Information texts go through OnGoodMessage, progress through OnProgress.
// The change lists of the centre are staged in temporary tables of the engine's own
// connection, so two branches on one server never meet in them.

#include "common/Money.h"
#include "exchange/branch/BranchLink.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tavrik::db {
class Connection;
}

namespace tavrik::exchange::branch {

struct StagingTable
{
    QString name;    // e.g. "TmpKalaItem"
    QString columns; // the column list of its CREATE statement
};

// One row of the branch's failure log (procedure BRLogBrAct), appended one at a time across
// threads; a failure of the log itself goes to the error log.
void WriteFailureLog(db::Connection& c, const QString& PrcName, const QString& ResultDec,
                     const QString& BrUser, const QString& LogDesc, const QString& ErrParamList);

// Which kinds of the centre's change list a call takes.
enum class TCntObjGroup
{
    AllGroup,
    KalaGroup,
    GuyGroup
};

class TBranchSyncData
{
public:
    // `isBranch`: the installation is a branch (otherwise the link settings are not read).
    TBranchSyncData(db::Connection& connection, bool isBranch);
    ~TBranchSyncData();
    TBranchSyncData(const TBranchSyncData&) = delete;
    TBranchSyncData& operator=(const TBranchSyncData&) = delete;

    std::function<void(int)> OnProgress;
    std::function<void(const QString&)> OnGoodMessage;
    std::function<void(const QString&)> OnBadMessage;
    // The information box; the worker hands its text to the GUI thread.
    std::function<void(const QString&)> ShowBox;

    bool ConnectToCenter();
    // The branch's stock ("code#quantity&" per row) to the centre; true when the call completed.
    bool PutStockInCenter(const QString& StrlstBrMojodi);
    // The day's sales and returns per cash desk and cashier of the shift of `ServerDate`, dated
    // that day; true when every pair's summary reached the centre (none: false).
    bool SendSummaryDataToCenter(const QDate& ServerDate);
    // Closed shifts (BranchShifts.cpp): each cash desk and cashier's sales and returns of a
    // shift, one centre invoice per person group streamed in batches of 20 lines, then the
    // shift's money summary; a row is marked sent only once the centre issued its invoices, and
    // its summary apart from it, so a summary the centre did not take is sent again.
    bool SendClosedShiftDataToCenter(int ShiftID, const QString& ChCode, const QString& ChrCode,
                                     const QString& ShiftDate = QString());
    bool SendCloseOneShiftDataToCenter(int ShiftID, bool& SendShift);
    bool SendCloseAllShiftDataToCenter();
    bool SendMiniShiftDataToCenter(int ShiftID, const QString& ChCode, const QString& ChrCode,
                                   const QString& ShiftDate);
    // Documents from the centre (BranchDocs.cpp): receipts become purchase invoices or opening
    // stock, issue documents purchase returns; each is made whole in one transaction with its
    // record in BrCntReceived, then reported to the centre. A document the centre lists again
    // (its report did not reach it) is reported again, never made twice.
    bool GetResidListFromCenter();
    bool GetHavalehListFromCenter();
    // Requests and stock taking (BranchStockTaking.cpp): unsent requests to the centre, each
    // marked with the centre's number once registered; a stock taking sent for the centre's
    // review (the branch then closed for it), and the centre's verdict: the shortage and
    // surplus documents, each issued once (its number kept on the stock taking as it is
    // issued), then the stock taking closed and the branch reopened.
    // Balances, direct postings and payment notices (BranchReports.cpp).
    bool SendMandeHesabToCenter();
    bool SendDirectInSanadToCenter();
    bool SendPVajhListToCenter();
    // Approved price changes (BranchPrices.cpp): each applied in one transaction, its result
    // (per goods the stock touched, the old and the new price) sent back and the approval
    // marked at the centre; one applied earlier whose result never reached the centre is only
    // sent again, and its failure stops the run like any other.
    bool GetListApprovedChangePrice();
    bool SendDraftDataToCenter();
    bool SendStockTackingToCenter(int STNumInBr, const QString& BrStkDesc);
    bool chkBrStockTackingResult(int NuStockNumber);
    int AppendCenterExcludeIDs(const QString& IDs);
    bool ClearCenterExcludeIDs();
    void RefreshCentreClock();

    // The centre's master data (MasterData.h): passes over the change list until the centre
    // lists nothing more; the goods, the persons, or both.
    bool GetCntEdtObjFromCenter(TCntObjGroup ObjGroup);
    bool GetKalaListFromCenter();
    bool GetGuysFromCenter();
    // The value when a maker ("M_Code") or goods group ("K_GI") of that code exists, else the
    // code of one that does (empty when there is none).
    QString CheckObjectExists(const QString& ObjectType, const QString& ObjectValue);
    // A new customer registered at the centre; true with the centre's code in NewGCode.
    bool CreateNewGuyInCenter(const QString& GName, const QString& GTel, const QString& GAddr,
                              const QString& GMobile, const QString& GFax, const QString& GMail,
                              const QString& GOfficeName, const QString& GOfficeAddr,
                              const QString& PostalCode, const QString& NationalCode,
                              const QString& GNote, QString& NewGCode);
    // The most passes one call runs (a centre that keeps listing what the branch cannot apply
    // must not keep it busy for ever).
    int MaxChangePasses = 20;

    void LogBadMessage(const QString& PrcName, const QString& ResultDec,
                       const QString& ErrParamList = QString());
    // While deferred, failure-log rows wait in order (the messages still go out at once) until
    // the deferral ends, which writes them: a caller with a transaction open on another file
    // keeps them out of it.
    void DeferFailureLog(bool on);
    void LogGoodMessage(const QString& Text1, const QString& Text2 = QString(),
                        const QString& Text3 = QString());
    // Adds `step` to the progress and reports its ceiling.
    void AdvanceProgress(double step);
    void ResetProgress() { FDoProcessed = 0; }

    static StagingTable StagingTableDefinition(int kind); // kinds 1 to 13
    void CreateStagingTable(int kind);
    void DropStagingTables();

    // State as the Part of the engine names it.
    qint16 FBrCode = 0;
    QString FBrUser, FBrPass, FBrAnbar;
    bool BrConnectingIsOK = false;
    QString WSDL_QuorCnt;
    QString CntServerDate, CntServerTime;
    qint32 SBrAutoSyncMinute = 0;
    bool SBrCanTransData = false;

    db::Connection& connection() { return m_db; }
    // The centre's client after a passing connect (null before).
    centre::CentreServiceClient* service() { return BranchService.get(); }
    centre::Credentials credentials() const { return {FBrCode, FBrUser, FBrPass}; }

private:
    bool readLogin(centre::Credentials& login);
    void dropStaging(const QString& name);

    db::Connection& m_db;
    bool m_deferLog = false;
    QList<QStringList> m_deferredLog;
    std::unique_ptr<centre::CentreServiceClient> BranchService;
    double FDoProcessed = 0;
};

} // namespace tavrik::exchange::branch
