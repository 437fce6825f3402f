#pragma once

// The form registry of the workstation settings (one row of placement data per form class, kept
// in parallel lists of TINIForm) and the registry of form classes by name (their ancestry and
// whether several instances may be open at once).

#include <QRect>
#include <QString>
#include <QStringList>

class QMetaObject;
class TINIForm;

namespace framework {

/// Index of the row of `className` (matched exactly, case-sensitive), or -1.
int FindFormRow(const TINIForm &settings, const QString &className);

/// Appends the row a newly registered form class gets: position, size and bounds "0", zoom
/// "100", density "96", not maximised, not open; FormCount grows by one. Returns its index.
int AppendRegisteredFormRow(TINIForm &settings, const QString &className);

/// What a closing form leaves in its row.
struct SavedFormPlacement
{
    /// The form's bounds (left and top may be negative).
    QRect bounds;
    int zoom = 100;
    int pixelsPerInch = 96;
    bool maximized = false;
    /// Bounds of the form's monitor, used for a new row of a maximised form.
    QRect monitorBounds;
};

/// Writes a closing form's placement: a new row (open flag "False") or the existing row
/// overwritten (its open flag kept). FormCount is not changed.
void SaveFormRow(TINIForm &settings, const QString &className, const SavedFormPlacement &placement);

/// Writes the main window's placement: maximised bounds are the monitor's bounds less one pixel
/// on every side; packed position and size become "0".
void SaveMainFormRow(TINIForm &settings, const QString &className,
                     const SavedFormPlacement &placement);

/// How many instances of a form class may be open at once.
enum class FormInstances { Single, Multiple };

/// A form class known by name.
struct FormClassInfo
{
    QString className;
    /// The class's own name first, then each base class's name up to the root.
    QStringList ancestry;
    FormInstances instances = FormInstances::Single;

    bool isValid() const { return !className.isEmpty(); }
    /// True for the class itself and every class it descends from.
    bool descendsFrom(const QString &name) const { return ancestry.contains(name); }
};

/// The class name a meta-object stands for: its "ClassName" class info when given, otherwise
/// its C++ name without namespaces.
QString FormClassNameOf(const QMetaObject *meta);
/// The information of a class from its meta-object.
FormClassInfo FormClassInfoOf(const QMetaObject *meta, FormInstances instances);

/// Registers (or replaces) a class's information.
void RegisterFormClassInfo(const FormClassInfo &info);
/// The registered information of `className` (exact), or an invalid one.
FormClassInfo FindFormClassInfo(const QString &className);

} // namespace framework
