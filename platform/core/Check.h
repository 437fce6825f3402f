#pragma once

/// `TH_CHECK(condition)`: an assertion that survives release builds. A debug build stops on a
/// false condition like `Q_ASSERT`; a release build logs the condition with its file and line
/// and goes on. The macro yields the condition's value, so a caller can step around the fault:
/// `if (!TH_CHECK(form)) return;`.
namespace th {
/// Reports a failed check; stops the program in a debug build.
void checkFailed(const char *condition, const char *file, int line);
} // namespace th

#define TH_CHECK(condition)                                                                        \
    (static_cast<bool>(condition) ? true                                                           \
                                  : (::th::checkFailed(#condition, __FILE__, __LINE__), false))
