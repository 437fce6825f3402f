/*
 * Keeps placement rows in the parallel string lists of the settings, and a process-wide table of
 * form classes by name. A row exists only as an index shared by all the lists: a new one gets its
 * index from FormList, and the other columns are then written at that same index. Ordinary forms
 * and the main window are saved differently, since the main window's packed columns are zeroed.
 * The class table is filled from Qt meta-objects and is separate from the settings.
 */
#include "framework/core/FormRegistry.h"

#include "framework/core/FormPlacement.h"
#include "framework/core/Ini.h"

#include <QHash>
#include <QMetaClassInfo>
#include <QMetaObject>

namespace framework {

namespace {

QString number(int value)
{
    return QString::number(value);
}

/// Sets row `index` of `list`, growing a short list (a list read with fewer rows than FormList)
/// so the columns stay parallel.
void setAt(TStringList &list, int index, const QString &value)
{
    // A list of 2 entries asked for index 4 first gets three blank ones, so a short column never
    // shifts the later rows.
    while (list.Count() <= index)
        list.Add(QString());
    list.SetStrings(index, value);
}

QHash<QString, FormClassInfo> &classInfos()
{
    // A function-local static is built on first use, so classes may also register during static
    // initialisation of other units.
    static QHash<QString, FormClassInfo> infos;
    return infos;
}

} // namespace

int FindFormRow(const TINIForm &settings, const QString &className)
{
    // The cast is there only to reach the list accessor; nothing is changed. If a name occurs
    // twice, the first row is the one found.
    auto &self = const_cast<TINIForm &>(settings);
    const TStringList &list = self.FormList();
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Strings(i) == className)
            return i;
    }
    return -1;
}

int AppendRegisteredFormRow(TINIForm &settings, const QString &className)
{
    // No search is made for an existing row, so callers should check with FindFormRow first; a
    // second row of the same name would never be found by it.
    const int index = settings.FormList().Add(className);
    setAt(settings.FormOpenList(), index, QStringLiteral("False"));
    setAt(settings.FormPositions(), index, QStringLiteral("0"));
    setAt(settings.FormPixelsPerInch(), index, QStringLiteral("96"));
    setAt(settings.FormTop(), index, QStringLiteral("0"));
    setAt(settings.FormLeft(), index, QStringLiteral("0"));
    setAt(settings.FormHeight(), index, QStringLiteral("0"));
    setAt(settings.FormWidth(), index, QStringLiteral("0"));
    setAt(settings.FormTags(), index, QStringLiteral("100"));
    setAt(settings.FormSizes(), index, QStringLiteral("0"));
    setAt(settings.FormMaximizes(), index, QStringLiteral("0"));
    settings.SetFormCount(settings.FormCount() + 1);
    return index;
}

void SaveFormRow(TINIForm &settings, const QString &className, const SavedFormPlacement &placement)
{
    const QRect &b = placement.bounds;
    // Packing raises a negative left or top to 0, while the plain columns written below keep the
    // sign.
    const QString position = number(PackFormPosition(b.x(), b.y()));
    const QString size = number(PackFormSize(b.height(), b.width()));
    const QString zoom = number(placement.zoom == 0 ? 100 : placement.zoom);
    const QString maximized = placement.maximized ? QStringLiteral("1") : QStringLiteral("0");
    const QString density = number(placement.pixelsPerInch);

    int index = FindFormRow(settings, className);
    QRect plain = b;
    if (index < 0) {
        index = settings.FormList().Add(className);
        setAt(settings.FormOpenList(), index, QStringLiteral("False"));
        // Only a new row of a maximised form gets the monitor's bounds less one pixel per side:
        // 1920 x 1080 at (0, 0) becomes 1918 x 1078 at (1, 1). The packed values still come from
        // the form's own bounds, and an existing row takes those bounds in its plain columns too.
        if (placement.maximized) {
            const QRect &m = placement.monitorBounds;
            plain = QRect(m.x() + 1, m.y() + 1, m.width() - 2, m.height() - 2);
        }
    }
    setAt(settings.FormPositions(), index, position);
    setAt(settings.FormTags(), index, zoom);
    setAt(settings.FormPixelsPerInch(), index, density);
    setAt(settings.FormSizes(), index, size);
    setAt(settings.FormMaximizes(), index, maximized);
    setAt(settings.FormTop(), index, number(plain.y()));
    setAt(settings.FormLeft(), index, number(plain.x()));
    setAt(settings.FormHeight(), index, number(plain.height()));
    setAt(settings.FormWidth(), index, number(plain.width()));
}

void SaveMainFormRow(TINIForm &settings, const QString &className,
                     const SavedFormPlacement &placement)
{
    QRect plain = placement.bounds;
    // Unlike SaveFormRow, this replaces the bounds on every maximised save, whether or not the row
    // exists.
    if (placement.maximized) {
        // One pixel inside the monitor, so that the saved point finds that monitor again.
        const QRect &m = placement.monitorBounds;
        plain = QRect(m.x() + 1, m.y() + 1, m.width() - 2, m.height() - 2);
    }
    int index = FindFormRow(settings, className);
    if (index < 0) {
        index = settings.FormList().Add(className);
        setAt(settings.FormOpenList(), index, QStringLiteral("False"));
    }
    setAt(settings.FormPositions(), index, QStringLiteral("0"));
    setAt(settings.FormSizes(), index, QStringLiteral("0"));
    // The zoom is stored as given, so a 0 is not turned into 100 here as it is in SaveFormRow.
    setAt(settings.FormTags(), index, number(placement.zoom));
    setAt(settings.FormPixelsPerInch(), index, number(placement.pixelsPerInch));
    setAt(settings.FormMaximizes(), index,
          placement.maximized ? QStringLiteral("1") : QStringLiteral("0"));
    setAt(settings.FormTop(), index, number(plain.y()));
    setAt(settings.FormLeft(), index, number(plain.x()));
    setAt(settings.FormHeight(), index, number(plain.height()));
    setAt(settings.FormWidth(), index, number(plain.width()));
}

QString FormClassNameOf(const QMetaObject *meta)
{
    if (!meta)
        return QString();
    const int info = meta->indexOfClassInfo("ClassName");
    // indexOfClassInfo also searches the base classes. Indexes below the offset are inherited, and
    // taking one would give a derived class its base's name; -1 for no entry fails the same test.
    if (info >= meta->classInfoOffset())
        return QString::fromLatin1(meta->classInfo(info).value());
    QString name = QString::fromLatin1(meta->className());
    // Cuts after the last separator, so "a::b::C" becomes "C".
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

FormClassInfo FormClassInfoOf(const QMetaObject *meta, FormInstances instances)
{
    FormClassInfo info;
    info.className = FormClassNameOf(meta);
    info.instances = instances;
    // The walk starts at the class itself, which is why descendsFrom is true for its own name. A
    // null meta-object gives an empty ancestry and an invalid entry, which RegisterFormClassInfo
    // ignores.
    for (const QMetaObject *m = meta; m; m = m->superClass())
        info.ancestry.append(FormClassNameOf(m));
    return info;
}

void RegisterFormClassInfo(const FormClassInfo &info)
{
    if (info.isValid())
        classInfos().insert(info.className, info);
}

FormClassInfo FindFormClassInfo(const QString &className)
{
    // value() returns a default-constructed entry for an unknown name and adds nothing to the
    // table.
    return classInfos().value(className);
}

} // namespace framework
