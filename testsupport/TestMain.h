#pragma once

// Several test classes share one executable (one per tests folder), so that their common headers
// and templates are compiled once. Qt Test's QTEST_MAIN, QTEST_GUILESS_MAIN and
// QTEST_APPLESS_MAIN keep their meaning but no longer define main(): each registers its test
// under the name of its source file ("tst_users" for tst_users.cpp), and the runner's main() runs
// the one named by the first argument. The precompiled test header includes this after Qt Test.

#include <QtTest/qtest.h>

namespace thtest {

using RunFunction = int (*)(int argc, char *argv[]);

/// Registers a test under the base name of `sourceFile`; made by the macros below.
class Registration
{
public:
    Registration(const char *sourceFile, RunFunction run);
};

/// Runs the test named by argv[1] with the remaining arguments; with a single registered test,
/// an argument that names no test is passed on to it. Lists the names when none matches.
int runRegisteredTest(int argc, char *argv[]);

} // namespace thtest

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                        \
    static int thRun_##TestObject(int argc, char *argv[])                                          \
    {                                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                         \
        __VA_ARGS__                                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }                                                                                              \
    static const thtest::Registration thRegistration_##TestObject(__FILE__, thRun_##TestObject);
