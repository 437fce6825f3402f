/*
 * Builds and checks the names under which documents are filed, together with the message texts for
 * refused ones. A prefix comes from the record's fields, passes through CleanFileName and loses
 * its leading blanks. UniqueDocumentName and FilingName then look in the target folder and add a
 * counter while the name is taken; the first keeps to a length limit and returns the name without
 * its extension, the second returns a complete file name. They only test for existence and create
 * nothing, so the name is not reserved.
 */
#include "documents/core/DocumentNaming.h"

#include "platform/core/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace documents_messages {

QString FileNameLimited(int length)
{
    return QStringLiteral("File Name is limited to ") + QString::number(length) +
           QStringLiteral(" characters.");
}

QString MoveQuestion(const QString &file, const QString &source, const QString &destination)
{
    return QStringLiteral("The file named ") + file + QStringLiteral(" will be moved from ") +
           source + QStringLiteral(" to ") + destination + QStringLiteral(".  Proceed?");
}

QString MissingKeyText(const QString &keyFieldName)
{
    return QStringLiteral("The document system is set up to store files in a folder named with "
                          "the value of the ") +
           keyFieldName + QStringLiteral(" field. ") +
           QStringLiteral("This record has no value for that field. Fill in a value before "
                          "adding documents.");
}

QString NamesTooLong(int length)
{
    return QStringLiteral("One or more files could not be attached because the file name is too "
                          "long. Please shorten the total length of file name to ") +
           QString::number(length) + QStringLiteral(" characters or less.");
}

QString NameTooLong(int length)
{
    return QStringLiteral("The selected file could not be attached because the file name is too "
                          "long. Please shorten the total length of file name to ") +
           QString::number(length) + QStringLiteral(" characters or less.");
}

QString FileDoesNotExist(const QString &fullName)
{
    return QStringLiteral("The file \"") + fullName + QStringLiteral("\" does not exist.");
}

} // namespace documents_messages

namespace documents {

namespace msg = documents_messages;

QString CleanFileName(const QString &InFileName, int MaxAllowedChars)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    QString result = InFileName;
    // Runs from the end, so a removal does not shift characters still to be looked at. "a:b?.pdf"
    // becomes "ab.pdf".
    for (qsizetype i = result.size() - 1; i >= 0; --i)
        if (refused.contains(result.at(i)))
            result.remove(i, 1);
    // left() returns the whole text for a negative count, so a negative limit is raised to 0 and
    // gives an empty name.
    return result.left(qMax(0, MaxAllowedChars));
}

namespace {

// Missing and empty fields are both skipped, so no doubled blanks arise: "Smith", an empty value
// and "J" give "Smith J".
QString joinPresent(const TRecordField &field, std::initializer_list<const char *> names)
{
    QStringList parts;
    for (const char *name : names) {
        const std::optional<QString> value = field(QString::fromLatin1(name));
        if (value && !value->isEmpty())
            parts << *value;
    }
    return parts.join(QLatin1Char(' '));
}

QString trimLeft(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

} // namespace

QString BuiltInNamePrefix(const QString &KeyFieldName, int Tag, bool SkipPrefix,
                          const TRecordField &Field, int FileNameLength)
{
    // Upper case makes the comparisons below independent of how the key field is written.
    const QString key = KeyFieldName.toUpper();
    QString prefix;
    if (key == QLatin1String("MEMBER_TABLE_ID")) {
        // This tag is tested before SkipPrefix, so it gets its prefix even when prefixes are to be
        // skipped. SkipPrefix has no effect on the other key fields.
        if (Tag == 134)
            prefix = joinPresent(Field, {"LAST_NAME_MIXED", "CARD_NUMBER"});
        else if (!SkipPrefix) {
            prefix = joinPresent(Field, {"LAST_NAME_MIXED", "FIRST_NAME_MIXED", "MI"});
            // The plain name fields are a fallback for records in which all three mixed-case
            // fields are missing or empty.
            if (prefix.isEmpty())
                prefix = joinPresent(Field, {"LAST_NAME", "FIRST_NAME", "MI"});
        }
    } else if (key == QLatin1String("EMPLOYER_CODE") ||
               key == QLatin1String("JOB_REQUEST_TABLE_ID")) {
        prefix = joinPresent(Field, {"EMPLOYER_NAME"});
    } else if (key == QLatin1String("PROJECT_ID")) {
        prefix = joinPresent(Field, {"PROJECT_NAME", "PROJECT_CODE", "PROJECT_NUMBER"});
    } else if (key == QLatin1String("GRIEVANCE_TABLE_ID")) {
        prefix = joinPresent(Field, {"LAST_NAME", "FIRST_NAME", "MI", "Grievance_Code"});
    } else {
        prefix = joinPresent(Field, {"LAST_NAME", "FIRST_NAME", "MI"});
    }
    // Cleaning comes first because it can expose a blank: "/ Smith" becomes " Smith" and then
    // "Smith". The length is cut before the trimming, so the result may be shorter than the limit.
    return trimLeft(CleanFileName(prefix, FileNameLength));
}

QString UniqueDocumentName(const QString &InValue, const QString &StoragePath,
                           const QString &Extension, int FileNameLength)
{
    // Without an existing folder there is nothing to compare with, and the name goes back
    // unchanged.
    if (!QFileInfo(StoragePath).isDir())
        return InValue;
    // The limit covers the extension too: 20 characters with ".pdf" leave 16 for the rest. The
    // extension is appended as it is, so it has to bring its own dot.
    const int room = FileNameLength - int(Extension.size());
    QString base = InValue;
    if (!Extension.isEmpty() && base.endsWith(Extension, Qt::CaseInsensitive))
        base = base.left(base.size() - Extension.size()).left(qMax(0, room));
    const QDir folder(StoragePath);
    if (!QFileInfo::exists(folder.filePath(base + Extension)))
        return base;
    // The base gives way to the counter, not the other way round. With room for 10, "Statements"
    // is cut to "Statemen_1", and from the tenth try on to "Stateme_10". Characters once cut stay
    // off for later numbers.
    for (int n = 1;; ++n) {
        const QString suffix = QLatin1Char('_') + QString::number(n);
        while (!base.isEmpty() && base.size() + suffix.size() > room)
            base.chop(1);
        if (!QFileInfo::exists(folder.filePath(base + suffix + Extension)))
            return base + suffix;
    }
}

QString FilingName(const QString &Folder, const QString &FileName)
{
    const QDir folder(Folder);
    if (!QFileInfo::exists(folder.filePath(FileName)))
        return FileName;
    const QFileInfo info(FileName);
    // suffix() is the part after the last dot, so the counter goes before that: "a.tar.gz" becomes
    // "a.tar_1.gz". A name without a suffix gets the counter at its end.
    const QString ext = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = FileName.left(FileName.size() - ext.size());
    // Tries "_1" to "_10" and then raises, unlike UniqueDocumentName, which counts on until a name
    // is free.
    for (int n = 1; n <= 10; ++n) {
        const QString candidate = base + QLatin1Char('_') + QString::number(n) + ext;
        if (!QFileInfo::exists(folder.filePath(candidate)))
            return candidate;
    }
    throw Exception(msg::SNameConflicts);
}

bool IsPlainFileName(const QString &Name)
{
    // Leaves a single path component that cannot lead to another folder. The backslash is refused
    // on every platform, even where it is an ordinary character.
    return !Name.isEmpty() && Name != QLatin1String(".") && Name != QLatin1String("..") &&
           !Name.contains(QLatin1Char('/')) && !Name.contains(QLatin1Char('\\')) &&
           !Name.contains(QChar(0));
}

QString WithTrailingSeparator(const QString &Folder)
{
    // An empty folder stays empty; a separator added to it would turn it into the root directory.
    if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\')))
        return Folder;
    return Folder + QLatin1Char('/');
}

bool IsWebPath(const QString &Path, bool AnyCase)
{
    // Only the start is compared, so "http" and "https" addresses both match.
    return Path.startsWith(QStringLiteral("http"),
                           AnyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace documents
