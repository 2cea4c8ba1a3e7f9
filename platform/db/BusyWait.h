#pragma once

// The waits for a busy database (another station or process holding its lock). The retry
// loops of platform/db run them through BusyWait; the program installs an observer that shows
// the wait and lets the person give up, so the window never freezes without a word.

#include <chrono>

namespace tavrik::db {

class Connection;

// What is waited for.
enum class BusyWaitReason
{
    Opening, // the database files are opened
    Writing  // a procedure's transaction is run again
};

// Watches the waits of the program's main thread. Waits nest (a wait's pause can run code
// that waits in turn): every started() is followed by one ended().
class BusyWaitObserver
{
public:
    virtual ~BusyWaitObserver() = default;
    virtual void started(BusyWaitReason reason) = 0;
    // One pause between two tries, `elapsed` after the wait began: lets about `pause` pass
    // while the program goes on handling its events, in place of a sleep. True when the
    // person gave up waiting.
    virtual bool pause(BusyWaitReason reason, std::chrono::milliseconds elapsed,
                       std::chrono::milliseconds pause) = 0;
    virtual void ended() = 0;
};

// The observer of the main thread's waits; none (the default) makes a pause a sleep. Not owned.
void setBusyWaitObserver(BusyWaitObserver* observer);

// One retry loop's wait. The observer hears of it at its first pause and of its end when
// this goes. Off the main thread, or with no observer, a pause is a plain sleep.
class BusyWait
{
public:
    explicit BusyWait(BusyWaitReason reason);
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

    // Whether an observer watches this wait.
    bool watched() const { return m_observer != nullptr; }
    // Pauses before the next try; false when the person gave up.
    bool pause(std::chrono::milliseconds pause);

private:
    BusyWaitReason m_reason;
    BusyWaitObserver* m_observer;
    std::chrono::steady_clock::time_point m_start;
    bool m_started = false;
};

// While it lives, a statement of `c` that meets a lock on SQLite waits for it only briefly, so
// a watched retry loop gets control back often enough to keep its window alive; the
// connection's own lock wait comes back when it goes. Nothing on PostgreSQL or when `active`
// is false.
class ShortEngineWait
{
public:
    ShortEngineWait(Connection& c, bool active);
    ~ShortEngineWait();
    ShortEngineWait(const ShortEngineWait&) = delete;
    ShortEngineWait& operator=(const ShortEngineWait&) = delete;

    static constexpr int kWaitMs = 200;

private:
    Connection* m_conn = nullptr;
    int m_savedMs = -1;
};

} // namespace tavrik::db
