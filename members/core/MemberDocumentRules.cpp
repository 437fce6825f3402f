/*
 * Builds the message texts, stored names and storage paths for documents attached to a member's
 * credentials. DocumentFileName fills the pattern of the target, with an extension in the dotted
 * form DocumentExtension yields, and then replaces unsafe characters. StoredDocumentPath joins
 * such a name to the storage folder and applies its own checks, so it also holds for names built
 * elsewhere. The functions share no state.
 */
#include "members/core/MemberDocumentRules.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>

namespace members {

namespace document_messages {

QString FileDoesNotExist(const QString &path)
{
    return QStringLiteral("The file \"") + path + QStringLiteral("\" does not exist.");
}

QString DocumentNotFound(const QString &fullName)
{
    return QStringLiteral("Document ") + fullName + QStringLiteral(" could not be found.");
}

QString TransferDocumentTo(const QString &name, const QString &division)
{
    return QStringLiteral("Transfer Document to ") + name + QStringLiteral(" Division: ") +
           division;
}

} // namespace document_messages

QString ReplaceUnsafeFileNameCharacters(QString name)
{
    // Both separators are in the set, so "A/B:1" becomes "A_B_1"; dots stay, and ".." is left for
    // StoredDocumentPath to refuse.
    static const QString unsafe = QStringLiteral("\"*/:<>?\\|");
    for (QChar &c : name)
        if (c.unicode() < 32 || unsafe.contains(c))
            c = QLatin1Char('_');
    return name;
}

QString DocumentFileName(TDocumentTarget target, const TDocumentNameValues &v,
                         const QString &extension)
{
    const QString &id = v.AlternateID;
    QString name;
    switch (target) {
    case TDocumentTarget::License:
        // One arg call fills all places in a single pass, so a "%1" inside a database value stays
        // plain text.
        name = QStringLiteral("Rating_%1_for_%2%3").arg(v.RatingCode, id, extension);
        break;
    case TDocumentTarget::Endorsement:
        name = QStringLiteral("Endorsement_%1_for_%2%3").arg(v.EndorsementCode, id, extension);
        break;
    case TDocumentTarget::Twic:
        name = QStringLiteral("TWIC_%1_for_%2%3").arg(v.TwicNumber, id, extension);
        break;
    case TDocumentTarget::Passport:
        name = QStringLiteral("Passport_%1_for_%2%3").arg(v.PassportNumber, id, extension);
        break;
    case TDocumentTarget::Discharge:
        name = QStringLiteral("DISCHARGE_FOR_%1_%2_%3%4")
                   .arg(id, v.EmployerName, v.DispatchDate, extension);
        break;
    case TDocumentTarget::Sailing: {
        const QString code =
            v.SailingDocCode == QLatin1String("COURSE") ? v.CourseName : v.SailingDocCode;
        name = QStringLiteral("Sailing_%1_for_%2%3").arg(code, id, extension);
        break;
    }
    case TDocumentTarget::None:
        throw Exception(document_messages::SUnableToCreateFilename + QLatin1Char('"') + extension +
                        QLatin1Char('"'));
    }
    // Cleaning the finished name covers the extension too, and turns a date-time such as "3/4/2020
    // 10:00" into "3_4_2020 10_00".
    return ReplaceUnsafeFileNameCharacters(name);
}

QString StoredDocumentPath(const QString &storageDirectory, const QString &fileName)
{
    if (storageDirectory.trimmed().isEmpty() || fileName.isEmpty() ||
        fileName.contains(QLatin1String("..")) || fileName.contains(QLatin1Char('/')) ||
        fileName.contains(QLatin1Char('\\')))
        return QString();
    // The root is absolute and cleaned so that the text comparison below is not upset by a
    // trailing slash or a relative folder.
    const QString root = QDir::cleanPath(QDir(storageDirectory).absolutePath());
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + fileName);
    // A symbolic link may stand for the folder; the file must still land directly in it.
    if (QFileInfo(path).absolutePath() != root)
        return QString();
    return path;
}

QString DocumentExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot of the file name counts: "x.tar.gz" gives ".gz", and "a.b/scan" gives "".
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace members
