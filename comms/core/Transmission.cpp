#include "comms/core/Transmission.h"

#include <chrono>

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
    return m_woken.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancelled; });
}

void SetTransmissionRunner(TTransmissionRunner runner)
{
    installedRunner() = std::move(runner);
}

void RunTransmission(TTransmission &transmission, const TProgressProc &onProgress)
{
    if (const TTransmissionRunner &runner = installedRunner()) {
        runner(transmission, onProgress);
        return;
    }
    transmission.Work(onProgress ? onProgress : TProgressProc([](int, int, const QString &) {}));
}
