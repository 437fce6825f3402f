/*
 * Finds the picture file that belongs to a record by testing candidate names on disk, the caller's
 * extension first and then the built-in list in its order. The result is a path to an existing
 * file, or an empty string when the name is refused or nothing matches.
 */
#include "documents/core/ImageFiles.h"

#include <QDir>
#include <QFileInfo>

namespace documents {

QStringList ImageFileExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("ico")};
}

QString FindImageFile(const QString &Folder, const QString &FileName,
                      const QString &DefaultExtension)
{
    const QString name = FileName.trimmed();
    // The name comes from a record: it names a file in the folder, nothing elsewhere.
    if (name.isEmpty() || name.contains(QLatin1String("..")) ||
        (!Folder.isEmpty() && (name.contains(u'/') || name.contains(u'\\'))))
        return QString();
    // Without a folder the name itself serves as the path, which is why separators are refused
    // only when a folder is given.
    const QString base = Folder.isEmpty() ? name : QDir(Folder).filePath(name);
    const auto readable = [](const QString &extension) {
        const QString lower = extension.toLower();
        return lower != QLatin1String("emf") && lower != QLatin1String("wmf");
    };
    // The extension is expected without its dot: "photo" with "png" tests "photo.png", although
    // png is not in the built-in list.
    if (!DefaultExtension.isEmpty() && readable(DefaultExtension)) {
        const QString candidate = base + u'.' + DefaultExtension;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    for (const QString &extension : ImageFileExtensions()) {
        const QString candidate = base + u'.' + extension;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

} // namespace documents
