#include "devices/card/TCardRunner.h"

#include "devices/card/UMifareCard.h"

namespace tavrik::devices {

TCardRunner::TCardRunner(TCard& card) : m_card(card), m_worker(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("card reader"));
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

TCardRunner::~TCardRunner()
{
    m_thread.quit();
    m_thread.wait();
    // The worker object is deleted here, on a thread that no longer runs.
    m_worker.reset();
}

// The job frees the runner itself (run() does, before it tells the result).
bool TCardRunner::start(std::function<void(TCard&)> job)
{
    bool expected = false;
    if (!m_running.compare_exchange_strong(expected, true))
        return false;
    QMetaObject::invokeMethod(
        m_worker.get(), [this, job = std::move(job)] { job(m_card); }, Qt::QueuedConnection);
    return true;
}

} // namespace tavrik::devices
