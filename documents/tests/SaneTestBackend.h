// SANE confined to its test backend for the scanning tests.
#pragma once

#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

namespace docs_tests {

/// Points SANE at the tests' configuration, which names only its test backend. Before SANE
/// starts: it reads its configuration once per run.
inline void UseSaneTestBackend()
{
    qputenv("SANE_CONFIG_DIR",
            (qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/documents/tests/sane"))
                .toLocal8Bit());
}

/// SANE unloads its backends when it exits, and the test backend keeps the copy of
/// SANE_CONFIG_DIR its configuration reader made in a variable of its own, never freed: unloaded,
/// the variable is gone and the leak checker reports the copy. Kept loaded to the end of the
/// process, the copy stays reachable. After SANE has loaded the backend (a device list or a
/// scan); no effect before.
inline void KeepSaneTestBackendLoaded()
{
    dlopen("libsane-test.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace docs_tests
