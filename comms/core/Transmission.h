#pragma once

// A gateway's long transmission (batches with retries and pauses) handed to a runner that keeps
// it off the window's thread, with progress and Cancel; and the wait that Cancel ends early.

#include "comms/core/CommunicationsGateway.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

/// The pauses of a send: another thread (the Cancel button's) ends the current and every later
/// wait at once. Thread-safe.
class TSendCancellation
{
public:
    /// Ends waits from now on until reset().
    void cancel();
    bool cancelled() const;
    void reset();
    /// Waits up to `ms` milliseconds, or less when cancelled; true when cancelled.
    bool waitFor(int ms);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_cancelled = false;
};

/// The work a gateway hands over. Work runs on another thread when a runner is installed: it
/// must not show dialogs, touch widgets or use the program's database connections, and it
/// reports progress only through the function it is given. Cancel is called on the calling
/// thread while Work runs and must make Work end soon.
struct TTransmission
{
    QString Caption;
    std::function<void(const TProgressProc &progress)> Work;
    std::function<void()> Cancel;
};

/// Runs `transmission`, delivering its progress to `onProgress` on the calling thread, and
/// raises Work's exception on the calling thread.
using TTransmissionRunner =
    std::function<void(TTransmission &transmission, const TProgressProc &onProgress)>;

/// Installs the runner (the widget layer's shows progress with Cancel); an empty one restores
/// the default, which runs Work on the calling thread.
void SetTransmissionRunner(TTransmissionRunner runner);
/// Runs through the installed runner.
void RunTransmission(TTransmission &transmission, const TProgressProc &onProgress);
