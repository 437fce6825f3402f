/*
 * Registration objects fill one shared map during static initialization, before main() starts;
 * main() then looks up its first argument there and returns the chosen test's result as the exit
 * code.
 */
#include "testsupport/TestMain.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace thtest {
namespace {

std::map<std::string, RunFunction> &registry()
{
    // A local static is built on first use, so registrations from other source files work whatever
    // order their static objects are constructed in.
    static std::map<std::string, RunFunction> tests;
    return tests;
}

std::string baseName(const char *path)
{
    std::string name(path);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

Registration::Registration(const char *sourceFile, RunFunction run)
{
    // emplace keeps the first entry, so a second source file with the same base name is silently
    // not registered.
    registry().emplace(baseName(sourceFile), run);
}

int runRegisteredTest(int argc, char *argv[])
{
    const auto &tests = registry();
    if (argc > 1) {
        if (const auto found = tests.find(argv[1]); found != tests.end()) {
            // The test sees the program name and the arguments after its own name.
            std::vector<char *> arguments{argv[0]};
            arguments.insert(arguments.end(), argv + 2, argv + argc);
            // The closing null is not counted: "prog tst_users -v2" passes on a count of 2.
            arguments.push_back(nullptr);
            return found->second(argc - 1, arguments.data());
        }
    }
    if (tests.size() == 1)
        return tests.begin()->second(argc, argv);
    std::fprintf(stderr, "Usage: %s <test> [Qt Test arguments]\nTests:\n", argc ? argv[0] : "");
    for (const auto &[name, run] : tests)
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}

} // namespace thtest

int main(int argc, char *argv[])
{
    return thtest::runRegisteredTest(argc, argv);
}
