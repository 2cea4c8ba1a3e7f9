#pragma once

// Runs card operations on a thread of their own, so the window keeps painting and taking keys
// while the reader waits, and hands each result back on the caller's thread. One operation at
// a time: a request while one is running is refused, so a second key press cannot start a
// second card operation in the middle of the first.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace tavrik::devices {

class TCard;

class TCardRunner
{
public:
    explicit TCardRunner(TCard& card);
    ~TCardRunner();
    TCardRunner(const TCardRunner&) = delete;
    TCardRunner& operator=(const TCardRunner&) = delete;

    bool busy() const { return m_running.load(); }

    // Runs op(card) on the card thread and then done(result) on the thread of `context` (while
    // `context` lives); the runner is free again before done runs. Answers false, running
    // nothing, while an operation is running.
    template <class R>
    bool run(std::function<R(TCard&)> op, QObject* context, std::function<void(R)> done)
    {
        return start([this, op = std::move(op), ctx = QPointer<QObject>(context),
                      done = std::move(done)](TCard& card) {
            R result = op(card);
            // Free before the result is told, so that `done` may start the next operation.
            m_running.store(false);
            if (ctx) {
                QMetaObject::invokeMethod(
                    ctx.data(),
                    [done, result] {
                        if (done)
                            done(result);
                    },
                    Qt::QueuedConnection);
            }
        });
    }

private:
    bool start(std::function<void(TCard&)> job);

    TCard& m_card;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker;
    std::atomic<bool> m_running{false};
};

} // namespace tavrik::devices
