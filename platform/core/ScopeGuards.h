#pragma once

#include <QPointer>
#include <QScopedValueRollback>
#include <exception>
#include <type_traits>
#include <utility>

/// The shared scope guards: cleanup that must run however a block is left.
/// A block that used to catch everything, clean up and rethrow holds one of these instead.
namespace th {

/// Reports a cleanup that failed while another exception was already on its way; that first
/// exception is the one the caller sees.
void reportSuppressedCleanupFailure(std::exception_ptr error) noexcept;

/// Runs a scope's cleanup: while an exception newer than the scope is propagating, a failure of
/// the cleanup is reported and dropped; otherwise it propagates.
template <class F> void runScopeCleanup(int uncaughtAtStart, F &&cleanup)
{
    if (std::uncaught_exceptions() > uncaughtAtStart) {
        try {
            cleanup();
        } catch (...) {
            reportSuppressedCleanupFailure(std::current_exception());
        }
    } else {
        cleanup();
    }
}

/// Runs a function when the scope ends, unless dismissed. A cleanup that throws while the scope
/// is left through an exception is logged and dropped, so the first failure propagates; on a
/// normal exit the cleanup's exception propagates like any other.
template <class F> class ScopeGuard
{
public:
    explicit ScopeGuard(F cleanup) noexcept(std::is_nothrow_move_constructible_v<F>)
        : m_cleanup(std::move(cleanup)), m_uncaught(std::uncaught_exceptions())
    {
    }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;

    ~ScopeGuard() noexcept(false)
    {
        if (m_active)
            runScopeCleanup(m_uncaught, m_cleanup);
    }

    /// The cleanup will not run.
    void dismiss() noexcept { m_active = false; }

    /// Runs the cleanup now instead of at the end of the scope.
    void runNow()
    {
        if (!m_active)
            return;
        m_active = false;
        m_cleanup();
    }

private:
    F m_cleanup;
    int m_uncaught;
    bool m_active = true;
};

/// Calls `DisableControls()` on a dataset for the life of the scope and `EnableControls()` when
/// it ends; a null dataset is allowed and left alone.
template <class DataSet> class DisableControlsScope
{
public:
    explicit DisableControlsScope(DataSet *dataSet)
        : m_dataSet(dataSet), m_uncaught(std::uncaught_exceptions())
    {
        if (m_dataSet)
            m_dataSet->DisableControls();
    }
    DisableControlsScope(const DisableControlsScope &) = delete;
    DisableControlsScope &operator=(const DisableControlsScope &) = delete;
    ~DisableControlsScope() noexcept(false)
    {
        if (m_dataSet)
            runScopeCleanup(m_uncaught, [this] { m_dataSet->EnableControls(); });
    }

    /// Enables the controls now; the end of the scope then does nothing.
    void enableNow()
    {
        if (auto *dataSet = std::exchange(m_dataSet, nullptr))
            dataSet->EnableControls();
    }

private:
    DataSet *m_dataSet;
    int m_uncaught;
};

/// Calls `BeginUpdate()` for the life of the scope and `EndUpdate()` when it ends (string
/// lists, list views and anything else that batches its notifications that way).
template <class Target> class UpdateScope
{
public:
    explicit UpdateScope(Target *target) : m_target(target), m_uncaught(std::uncaught_exceptions())
    {
        if (m_target)
            m_target->BeginUpdate();
    }
    UpdateScope(const UpdateScope &) = delete;
    UpdateScope &operator=(const UpdateScope &) = delete;
    ~UpdateScope() noexcept(false)
    {
        if (m_target)
            runScopeCleanup(m_uncaught, [this] { m_target->EndUpdate(); });
    }

private:
    Target *m_target;
    int m_uncaught;
};

/// Owns a newly built object until `release()`: when the scope ends first (its set-up threw),
/// the object is deleted, unless something else deleted it already.
template <class T> class PendingObject
{
public:
    explicit PendingObject(T *object) : m_object(object) {}
    PendingObject(const PendingObject &) = delete;
    PendingObject &operator=(const PendingObject &) = delete;
    ~PendingObject() { delete m_object.data(); }

    T *get() const { return m_object.data(); }
    T *operator->() const { return m_object.data(); }
    /// Hands the object over; the scope no longer deletes it.
    T *release() { return std::exchange(m_object, nullptr).data(); }

private:
    QPointer<T> m_object;
};

/// Puts a variable back to the value it had when the scope began (a busy flag, a saved
/// handler, a read-only state); `QScopedValueRollback` is the one shared implementation.
template <class T> using ValueRollback = QScopedValueRollback<T>;

} // namespace th
