/*
 * Logs failures that are not passed on as exceptions: cleanup errors dropped during unwinding, and
 * failed checks.
 */
#include "platform/core/ScopeGuards.h"

#include "platform/core/Check.h"

#include <QDebug>

namespace th {

void reportSuppressedCleanupFailure(std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Cleanup failed while an earlier error propagated:" << e.what();
    } catch (...) {
        // Takes exceptions not derived from std::exception, which would otherwise terminate the
        // program at the noexcept boundary.
        qWarning().noquote() << "Cleanup failed while an earlier error propagated";
    }
}

void checkFailed(const char *condition, const char *file, int line)
{
#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
    // qFatal ends the program here, while the other branch logs and returns to the caller.
    qFatal("Check failed: \"%s\" in %s:%d", condition, file, line);
#else
    qCritical("Check failed: \"%s\" in %s:%d", condition, file, line);
#endif
}

} // namespace th
