#pragma once

// SharePoint's requests from a window: they wait on a worker thread behind the program's
// progress dialog, whose Cancel stops them, while the window's thread keeps drawing and
// answering.

#include <QString>
#include <atomic>
#include <functional>

namespace sharepoint {

/// The work handed to RunRequests: it reads Cancel between its requests through `cancelled`
/// and reports the step it is at through `step`. It must not touch widgets.
using TRequestWork =
    std::function<void(const std::atomic<bool> &cancelled, const std::function<void(int)> &step)>;

/// Runs `work` on a thread of its own while the progress dialog (`caption`, `steps` steps),
/// modal to the application, offers Cancel. Cancel sets `cancelled` and ends a request under
/// way at once (it fails as a transfer stopped). Steps are shown, and handed to `onStep`, on
/// this thread. Returns false when the user cancelled: a failure of the work is then Cancel's
/// doing and is dropped; otherwise the work's exception is raised here.
bool RunRequests(const QString &caption, const TRequestWork &work, int steps = 1,
                 const std::function<void(int)> &onStep = {});

} // namespace sharepoint
