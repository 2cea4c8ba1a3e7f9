/*
 * Sends a branch's summary data and stock list to the centre in the background, on a timer.
 * TFDM_Branch reads the link and the interval from branch.Br_Option, and each tick compares the
 * last sync time with that interval before starting a worker thread. The worker runs RunBranchSync
 * on a connection of its own and shares just the WorkerRunning flag with the timer side, so one
 * run is active at a time. InstallShiftCloseSend separately hooks the sending of a closed shift
 * into the app.
 */
#include "exchange/UDM_Branch.h"

#include "app/AppGlobals.h"
#include "app/ShiftClose.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchSyncData.h"
#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/SettingsFile.h"

#include <QCoreApplication>
#include <QThread>

namespace tavrik::exchange {

using branch::BranchTexts::NotFound;

namespace {

const QString kWorkerSource = QStringLiteral("BranchThread");

// A box from the worker, shown on the GUI thread; the worker does not wait for it.
void queueBranchBox(const QString& text)
{
    // The lambda holds its own copy of the text, since the worker may be gone when the box is
    // shown. Without an application object the text is dropped.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [text] { ShowInfoMessage(text); }, Qt::QueuedConnection);
}

bool workerStopped(const std::atomic<bool>* stop)
{
    // A stop can come from the caller's flag, which may be null, or from requestInterruption in
    // StopWorker. It is polled between steps, so a step under way finishes first.
    return (stop && stop->load()) || QThread::currentThread()->isInterruptionRequested();
}

} // namespace

bool RunBranchSync(const db::ConnectionSettings& settings, const QDate& serverDate,
                   const std::atomic<bool>* stop)
{
    // An exception leaving a thread function would end the program, so failures are logged and
    // returned as false. The thread's lambda can then go on to clear WorkerRunning.
    try {
        db::Connection c(settings);
        c.open();
        // The link as the settings hold it now.
        branch::ConnectInput in;
        in.variant = branch::ConnectVariant::Worker;
        in.settings = branch::CentreLink().client;
        in.branchDb = &c;
        {
            db::Query q(c, QStringLiteral("SELECT CrStaticIP, CrPort, BrCode, BrUser, BrPass FROM "
                                          "branch.Br_Option ORDER BY RowId LIMIT 1"));
            // With no option row the address and login keep their defaults, and the connect
            // sequence still runs and decides the outcome.
            if (q.first()) {
                in.address = branch::CentreServiceAddress(branch::CentreLink().scheme,
                                                          q[u"CrStaticIP"].toString(),
                                                          q[u"CrPort"].toString());
                in.login = {qint16(q[u"BrCode"].toInt()), q[u"BrUser"].toString(),
                            branch::OpenBranchPassword(q[u"BrPass"].toString())};
            }
        }
        branch::ConnectReports r;
        r.report = [](const QString& t) { app::LogMessage(kWorkerSource, t); };
        r.box = [](const QString& t) { queueBranchBox(t); };
        branch::ConnectOutcome out;
        std::unique_ptr<centre::CentreServiceClient> client;
        if (!branch::RunConnectSequence(in, r, out, client) || workerStopped(stop))
            return false;
        // The client served the connect sequence; the engine below is not given it, so it is
        // released before the sending starts.
        client.reset();

        branch::TBranchSyncData engine(c, true);
        engine.ShowBox = [](const QString& t) { queueBranchBox(t); };
        if (!engine.SendSummaryDataToCenter(serverDate) || workerStopped(stop))
            return false;

        QList<std::pair<QString, Quantity>> stock;
        {
            db::Query q(c, QStringLiteral("SELECT K_Code, Mojodi FROM Inventory"));
            q.exec();
            while (q.next())
                stock.append({q[u"K_Code"].toString(), q[u"Mojodi"].toQuantity()});
        }
        const QString list = centre::BuildStockList(stock);
        // An empty stock list is not sent at all.
        if (!list.isEmpty())
            engine.PutStockInCenter(list);
        if (workerStopped(stop))
            return false;
        // An earlier return leaves the old time in place, so the branch stays overdue and the next
        // tick tries again.
        db::Query(c, QStringLiteral("UPDATE branch.Br_Option SET BrLastAutoSyncTime = :T"))
            .bind(QStringLiteral("T"), db::Value(Clock::now()))
            .exec();
        return true;
    } catch (const std::exception& e) {
        app::LogMessage(kWorkerSource, QString::fromUtf8(e.what()));
        return false;
    }
}

TFDM_Branch::TFDM_Branch(QObject* parent)
    : TFDM_Branch(app::FDM1 ? &app::FDM1->MSConnection1 : nullptr, app::Installation.IsBranch, true,
                  parent)
{
}

TFDM_Branch::TFDM_Branch(db::Connection* yearDb, bool isBranch, QObject* parent)
    : TFDM_Branch(yearDb, isBranch, false, parent)
{
}

TFDM_Branch::TFDM_Branch(db::Connection* yearDb, bool isBranch, bool readSettings, QObject* parent)
    : QObject(parent), m_db(yearDb), m_isBranch(isBranch)
{
    // This must come before DataModuleCreate, which builds the service address from
    // CentreLink().scheme. A failed read is logged and construction goes on.
    if (isBranch && readSettings) {
        try {
            branch::CentreLink() = centre::ReadCentreInstallation(app::OpenSettingsFile());
        } catch (const std::exception& e) {
            app::LogMessage(QStringLiteral("FDM_Branch"), QString::fromUtf8(e.what()));
        }
    }
    setObjectName(QStringLiteral("FDM_Branch"));
    BranchTimer.setInterval(kDesignIntervalMs);
    connect(&BranchTimer, &QTimer::timeout, this, &TFDM_Branch::BranchTimerTimer);
    DataModuleCreate();
}

TFDM_Branch::~TFDM_Branch()
{
    BranchTimer.stop();
    if (!StopWorker(ExitWaitMs)) {
        // Still blocked after the wait: the thread is left to the end of the process rather than
        // destroyed while it runs; every write it makes is whole on its own.
        app::LogMessage(kWorkerSource,
                        QStringLiteral("the worker did not stop within %1 ms").arg(ExitWaitMs));
        m_worker = nullptr;
    }
}

// True means no worker is left. On a timeout it returns false and keeps m_worker, because a
// QThread must not be deleted while it runs.
bool TFDM_Branch::StopWorker(int timeoutMs)
{
    if (!m_worker)
        return true;
    m_worker->requestInterruption();
    if (!m_worker->wait(QDeadlineTimer(timeoutMs)))
        return false;
    delete m_worker;
    m_worker = nullptr;
    return true;
}

void TFDM_Branch::SetLastState(const QString& state, const QString& reason)
{
    LastState = state;
    LastStateReason = reason;
    app::BrLastState = state;
}

void TFDM_Branch::DataModuleCreate()
{
    // Set first, so that each early return below leaves a defined state.
    SetLastState(QStringLiteral("N"), QString());
    if (!m_isBranch) {
        BranchTimer.stop();
        return;
    }
    if (!m_db || !m_db->isOpen())
        return;
    if (app::FDM0)
        app::FDM0->ThisYearIsFirst = false;
    // Started before the options are read, so a missing row or a failed query leaves the timer
    // ticking at the design interval.
    BranchTimer.start();
    try {
        db::Query q(*m_db,
                    QStringLiteral("SELECT CrStaticIP, CrPort, COALESCE(BrLastState, 'N') AS St, "
                                   "BrLStateReason, COALESCE(BrAutoSyncMinute, -1) AS Mi, "
                                   "COALESCE(BrCanTransData, 1) AS Tr, BrAutoSyncMinute FROM "
                                   "branch.Br_Option ORDER BY RowId LIMIT 1"));
        if (!q.first())
            return; // no link yet: the design interval, and each run fails at its check
        CenterServiceUrl = branch::CentreServiceAddress(
            branch::CentreLink().scheme, q[u"CrStaticIP"].toString(), q[u"CrPort"].toString());
        SyncMinutes = qint16(q[u"Mi"].toInt());
        CanTransData = q[u"Tr"].toInt() != 0;
        SetLastState(q[u"St"].toString().trimmed(), q[u"BrLStateReason"].toString());
        // The minutes as an unsigned byte: -1 is 255, larger values wrap, NULL is 0.
        const db::Field minutes = q[u"BrAutoSyncMinute"];
        // For example, 15 stays 15, -1 gives 255 (a tick every 4 hours 15 minutes) and 300 gives
        // 44. A result of 0, as from 256, stops the timer below.
        TimerMinutes = minutes.isNull() ? 0 : quint8(minutes.toInt() & 0xff);
        if (TimerMinutes == 0)
            BranchTimer.stop();
        else
            BranchTimer.setInterval(int(TimerMinutes) * 60 * 1000);
    } catch (const std::exception& e) {
        app::LogMessage(QStringLiteral("FDM_Branch"), QString::fromUtf8(e.what()));
    }
}

void TFDM_Branch::BranchTimerTimer()
{
    if (WorkerRunning->load() || !m_isBranch || !m_db || !m_db->isOpen())
        return;
    QDateTime last;
    try {
        const db::Field f = db::Query::scalar(
            *m_db, QStringLiteral("SELECT BrLastAutoSyncTime FROM branch.Br_Option ORDER BY RowId "
                                  "LIMIT 1"));
        // NULL leaves the time invalid, which counts as overdue below.
        if (!f.isNull())
            last = f.toDateTime();
    } catch (const std::exception& e) {
        app::LogMessage(QStringLiteral("FDM_Branch"), QString::fromUtf8(e.what()));
        return;
    }
    // A branch that never synchronised is overdue.
    if (last.isValid() && !(Clock::now() > last.addSecs(qint64(TimerMinutes) * 60)))
        return;
    if (m_worker) { // the last run has ended (the flag is clear)
        // The flag is cleared inside the thread function, so the thread itself may still be
        // finishing; waiting makes the delete valid.
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    const db::ConnectionSettings settings = m_db->settings();
    const QDate serverDate = app::ServerDate.isValid() ? app::ServerDate : Clock::today();
    // Set before the thread starts; set inside it, a quick run's clearing or the next tick's check
    // could come out of order.
    WorkerRunning->store(true);
    ++m_starts;
    // The lambda captures copies and not this object, so the worker does not touch the module's
    // members or its connection.
    m_worker = QThread::create([running = WorkerRunning, settings, serverDate] {
        RunBranchSync(settings, serverDate);
        running->store(false);
    });
    m_worker->start();
}

void InstallShiftCloseSend()
{
    app::SendClosedShiftDataToCenter = [](int shiftId, const QString& cashCode,
                                          const QString& cashierCode, const QString& date) {
        // Checked at each call, not at installation, so the hook may be installed before FDM1
        // exists; until then a send returns false.
        if (!app::FDM1)
            return false;
        branch::TBranchSyncData engine(app::FDM1->MSConnection1, app::Installation.IsBranch);
        return engine.SendClosedShiftDataToCenter(shiftId, cashCode, cashierCode, date);
    };
}

} // namespace tavrik::exchange
