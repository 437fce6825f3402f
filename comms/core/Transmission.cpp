/*
 * Runs a long piece of work through an installed runner or in place, and lets the threads involved
 * stop or call each other meanwhile. RunTransmission makes that choice; TSendCancellation shares
 * one flag under a mutex between the waiting and the cancelling thread; TCallerThread sends a
 * function back to the thread that owns its QObject.
 */
#include "comms/core/Transmission.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <chrono>
#include <exception>

namespace {

TTransmissionRunner &installedRunner()
{
    static TTransmissionRunner runner;
    return runner;
}

} // namespace

void TSendCancellation::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_woken.notify_all();
}

bool TSendCancellation::cancelled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cancelled;
}

void TSendCancellation::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = false;
}

bool TSendCancellation::waitFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers a cancel that came before the wait, and wakes without cause; a full
    // timeout gives false.
    return m_woken.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancelled; });
}

TCallerThread::TCallerThread() : m_context(std::make_unique<QObject>()) {}

TCallerThread::~TCallerThread() = default;

bool TCallerThread::onCallerThread() const
{
    return QThread::currentThread() == m_context->thread();
}

void TCallerThread::call(const std::function<void()> &function) const
{
    // A blocking queued call to its own thread would deadlock.
    if (onCallerThread()) {
        function();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_context.get(),
        [&function, &failure] {
            try {
                function();
            } catch (...) {
                // Kept and raised below, because an exception must not pass through Qt's event
                // loop.
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void SetTransmissionRunner(TTransmissionRunner runner)
{
    installedRunner() = std::move(runner);
}

void RunTransmission(TTransmission &transmission, const TProgressProc &onProgress)
{
    const QCoreApplication *application = QCoreApplication::instance();
    const bool windowThread = application && QThread::currentThread() == application->thread();
    if (const TTransmissionRunner &runner = installedRunner(); runner && windowThread) {
        runner(transmission, onProgress);
        return;
    }
    // Work may call its argument unchecked, so an empty one is replaced.
    transmission.Work(onProgress ? onProgress : TProgressProc([](int, int, const QString &) {}));
}
