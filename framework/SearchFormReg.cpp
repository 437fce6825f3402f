/*
 * Keeps one process-wide map from the upper-cased class name to the name as registered and its
 * factory, so look-ups ignore case while listings keep the registered spelling.
 */
#include "framework/SearchFormReg.h"

#include <QMap>

namespace {

QMap<QString, std::pair<QString, TSearchFormFactory>> &registry()
{
    // Built on first use, so a registration made from another file's static initialiser still
    // finds the map ready.
    static QMap<QString, std::pair<QString, TSearchFormFactory>> classes;
    return classes;
}

} // namespace

void RegisterSearchFormClass(const QString &ClassName, TSearchFormFactory Factory)
{
    registry().insert(ClassName.toUpper(), {ClassName, std::move(Factory)});
}

void UnregisterSearchFormClass(const QString &ClassName)
{
    registry().remove(ClassName.toUpper());
}

TSearchFormFactory FindSearchFormClass(const QString &ClassName)
{
    const auto it = registry().constFind(ClassName.toUpper());
    return it == registry().constEnd() ? TSearchFormFactory() : it->second;
}

QStringList RegisteredSearchFormClasses()
{
    QStringList names;
    for (const auto &entry : std::as_const(registry()))
        names << entry.first;
    return names;
}
