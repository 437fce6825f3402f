#pragma once

// C libraries that only some actions of the program need, called through a table of their
// functions that is filled when the first of those actions runs. Linked into the program, each
// of them was mapped with everything it depends on at every start.

#include "platform/core/Exception.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace th {

/// Finds the functions of a library that is being loaded, by name.
class FunctionResolver
{
public:
    /// Sets `slot` to the library's function `name`; a missing one is noted and left null.
    template <class Function> void operator()(Function &slot, const char *name)
    {
        slot = reinterpret_cast<Function>(address(name));
    }

private:
    friend QString LoadLibraryFunctions(const char *,
                                        const std::function<void(FunctionResolver &)> &);
    explicit FunctionResolver(void *handle) : m_handle(handle) {}
    void (*address(const char *name))();

    void *m_handle;
    QString m_missing;
};

/// Opens the library `fileName` (the name the dynamic loader knows it by) and lets `resolve`
/// take its functions. Answers an empty text, or why the library or one of its functions could
/// not be had. The library stays loaded for the rest of the process.
QString LoadLibraryFunctions(const char *fileName,
                             const std::function<void(FunctionResolver &)> &resolve);

/// A library's table of functions (a struct of function pointers), filled by the first call of
/// functions() in the process from whichever thread makes it; other threads wait for it. After
/// a failure the next call tries again.
template <class Table> class LazyLibrary
{
public:
    using Resolve = void (*)(Table &, FunctionResolver &);
    /// Runs once the table is complete, before any caller gets it (the library's own set-up);
    /// answers an empty text or why the library cannot be used.
    using Start = QString (*)(const Table &);

    LazyLibrary(const char *fileName, Resolve resolve, Start start = nullptr)
        : m_fileName(fileName), m_resolve(resolve), m_start(start)
    {
    }

    /// The functions. Raises Exception(failureMessage.arg(reason)) when the library cannot be
    /// loaded or lacks a function.
    const Table &functions(const QString &failureMessage)
    {
        if (!m_loaded.load(std::memory_order_acquire))
            load(failureMessage);
        return m_table;
    }

private:
    void load(const QString &failureMessage)
    {
        const std::lock_guard lock(m_mutex);
        if (m_loaded.load(std::memory_order_relaxed))
            return;
        Table table{};
        QString error = LoadLibraryFunctions(
            m_fileName, [&](FunctionResolver &resolver) { m_resolve(table, resolver); });
        if (error.isEmpty() && m_start)
            error = m_start(table);
        if (!error.isEmpty())
            throw Exception(failureMessage.arg(error));
        m_table = table;
        m_loaded.store(true, std::memory_order_release);
    }

    const char *const m_fileName;
    const Resolve m_resolve;
    const Start m_start;
    std::mutex m_mutex;
    std::atomic<bool> m_loaded{false};
    Table m_table{};
};

} // namespace th
