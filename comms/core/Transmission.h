#pragma once

// A gateway's long transmission (batches with retries and pauses) handed to a runner that keeps
// it off the window's thread, with progress and Cancel; and the wait that Cancel ends early.

#include "comms/core/CommunicationsGateway.h"

#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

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

/// Runs functions on the thread that made it, for whichever thread asks, and waits until each
/// has run: a transmission's work hands its calling thread what belongs there (a question, a
/// log row written through the program's connection, a component of the window's thread). A
/// call from the making thread itself runs at once. While work on another thread calls, the
/// making thread must keep its event loop turning, as the program's runner does. What the
/// function raises is raised again in the thread that asked.
class TCallerThread
{
public:
    TCallerThread();
    ~TCallerThread();
    TCallerThread(const TCallerThread &) = delete;
    TCallerThread &operator=(const TCallerThread &) = delete;

    void call(const std::function<void()> &function) const;
    /// True on the thread that made it.
    bool onCallerThread() const;

private:
    std::unique_ptr<QObject> m_context;
};

/// The work a gateway hands over. Work runs on another thread when a runner is installed: it
/// must not show dialogs, touch widgets or use the program's database connections itself (a
/// TCallerThread made before the run hands such steps to the calling thread), and it reports
/// progress only through the function it is given. Cancel is called on the calling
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
/// Runs through the installed runner. Off the application's thread there is no window to show
/// progress in: the work runs there and then, as with no runner.
void RunTransmission(TTransmission &transmission, const TProgressProc &onProgress);
