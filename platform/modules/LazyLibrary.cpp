#include "platform/modules/LazyLibrary.h"

#include <dlfcn.h>

namespace th {

void (*FunctionResolver::address(const char *name))()
{
    void *symbol = dlsym(m_handle, name);
    if (!symbol) {
        m_missing +=
            (m_missing.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromLatin1(name);
        return nullptr;
    }
    return reinterpret_cast<void (*)()>(symbol);
}

QString LoadLibraryFunctions(const char *fileName,
                             const std::function<void(FunctionResolver &)> &resolve)
{
    // Never closed: the library may keep threads, handlers and memory of its own; bound now, so
    // a function missing from it is said here and not by a crash in the middle of an action.
    void *handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        return reason ? QString::fromLocal8Bit(reason)
                      : QString::fromLocal8Bit(fileName) + QStringLiteral(" could not be opened");
    }
    FunctionResolver resolver(handle);
    resolve(resolver);
    if (!resolver.m_missing.isEmpty()) {
        dlclose(handle);
        return QStringLiteral("%1 lacks %2")
            .arg(QString::fromLocal8Bit(fileName), resolver.m_missing);
    }
    return QString();
}

} // namespace th
