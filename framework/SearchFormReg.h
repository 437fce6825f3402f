#pragma once

// The registry of search form classes: the look-up dialog opens its search form by class name.
// The framework never links the subsystems above it, so each of them registers its search forms
// at start-up through RegisterSearchFormClass.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TzbvSearchForm;

/// Makes a search form owned by `Owner` (construction only; the dialog runs its creation step).
using TSearchFormFactory = std::function<TzbvSearchForm *(QWidget *Owner)>;

/// Registers (or replaces) the class `ClassName`.
void RegisterSearchFormClass(const QString &ClassName, TSearchFormFactory Factory);
template <class T> void RegisterSearchFormClass(const QString &ClassName)
{
    RegisterSearchFormClass(ClassName,
                            [](QWidget *Owner) -> TzbvSearchForm * { return new T(Owner); });
}
/// Forgets the class (for tests and unloading subsystems).
void UnregisterSearchFormClass(const QString &ClassName);
/// The factory of a registered class (names compared ignoring case), or an empty one.
TSearchFormFactory FindSearchFormClass(const QString &ClassName);
QStringList RegisteredSearchFormClasses();
