#pragma once

// TFDM_Branch: the branch module, one per process. On a branch installation it reads the link
// to the central office and the state the centre last gave the branch (the sale counter refuses
// sales while that state is not "N"), and arms the timer of the automatic synchronisation: a
// tick starts a worker thread when the last automatic run is older than the configured minutes
// and no worker runs. The worker opens its own connection to the company-year database inside
// its thread, checks the link, sends the day summary and the branch's stock and records the
// time of the run; its information boxes are queued to the GUI thread. At exit the timer stops
// and a running worker is asked to stop (its network call is given up) and joined.

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>

class QThread;

namespace tavrik::db {
class Connection;
struct ConnectionSettings;
} // namespace tavrik::db

namespace tavrik::exchange {

class TFDM_Branch : public QObject
{
    Q_OBJECT
public:
    // The company-year connection and the installation's branch flag of the program.
    explicit TFDM_Branch(QObject* parent = nullptr);
    // `yearDb` (not owned) and `isBranch` as given, with the centre's settings as they stand
    // (tests).
    TFDM_Branch(db::Connection* yearDb, bool isBranch, QObject* parent = nullptr);
    ~TFDM_Branch() override;

    void DataModuleCreate();
    void BranchTimerTimer();
    // Asks a running worker to stop and waits for it at most `timeoutMs`; true when none runs
    // any more.
    bool StopWorker(int timeoutMs);

    // Branch state.
    QString CenterServiceUrl;
    QString CenterDateText, CenterTimeText;
    qint16 SyncMinutes = -1;
    bool CanTransData = true;
    QString LastState = QStringLiteral("N");
    QString LastStateReason;
    quint8 TimerMinutes = 0;
    // Shared with the worker, which clears it at the end of its run (also when the module went
    // first after an exit that did not wait for it).
    std::shared_ptr<std::atomic<bool>> WorkerRunning = std::make_shared<std::atomic<bool>>(false);
    QTimer BranchTimer;

    // Sets LastState and the copy the sale counter reads.
    void SetLastState(const QString& state, const QString& reason);
    // How many workers the timer started (tests and the log).
    int WorkerStarts() const { return m_starts; }
    // The longest wait for a worker at exit.
    int ExitWaitMs = 5000;

    static constexpr int kDesignIntervalMs = 8000000;

private:
    TFDM_Branch(db::Connection* yearDb, bool isBranch, bool readSettings, QObject* parent);

    db::Connection* m_db = nullptr;
    bool m_isBranch = false;
    QThread* m_worker = nullptr;
    int m_starts = 0;
};

// One automatic run on the calling thread, with a connection of its own made from `settings`:
// check the link, send the day summary of `serverDate`, then the stock, then record the time.
// Answers whether the run recorded its time. `stop` is read between the steps.
bool RunBranchSync(const db::ConnectionSettings& settings, const QDate& serverDate,
                   const std::atomic<bool>* stop = nullptr);

// The cashier's shift close on a branch installation sends the closed shift through an engine
// of its own on the company-year connection. The send itself is not in this version: the link is
// checked (its reports as the engine gives them), the error log says what is missing, and the
// shift close reports the send as failed, so the send-closed-shifts function does it later.
void InstallShiftCloseSend();

inline TFDM_Branch* FDM_Branch = nullptr;

} // namespace tavrik::exchange
