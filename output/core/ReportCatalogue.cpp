/*
 * Reads the report listing from the database and turns its stored names into files on this
 * machine, and back again. ReadCatalogue probes for the application-type column, lets ListingSQL
 * build the matching statement and returns plain rows, whose flags and group names the small
 * helpers interpret. File lookup goes through FindReportFile, which both GetFullReportName and
 * ValidateListingRecord rely on. The functions keep no state between calls, so the database, the
 * folders and the batch file are passed in each time.
 */
#include "output/core/ReportCatalogue.h"

#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Value.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace output {

namespace rcmsg = report_manager_messages;

namespace {

const QString SSelect = QStringLiteral("Select * from Report_Listing");
const QString SOrder = QStringLiteral("Order by Item_Name");
const QString SColumnProbe = QStringLiteral(
    "Select count(*) from RDB$Relation_Fields where RDB$RELATION_NAME='REPORT_LISTING' and "
    "RDB$FIELD_NAME=?");

/// A stored name with Windows separators in this machine's form.
QString withSlashes(const QString &name)
{
    QString result = name.trimmed();
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}

bool climbs(const QString &name)
{
    // Only a whole part equal to ".." counts, so "../a.rtm" climbs and "a..b.rtm" does not. The
    // name must have been through withSlashes first, or "..\a.rtm" would stay one part and pass.
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

/// The canonical path of `relative` under `folder` when it exists there and stays inside it.
QString existingInside(const QString &folder, const QString &relative)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QDir dir(withSlashes(folder));
    const QFileInfo file(dir.filePath(relative));
    if (!file.exists() || !file.isFile())
        return QString();
    // Both sides are made canonical so that links are resolved before the comparison; a link
    // inside the folder that leads outside it is not found.
    const QString root = QFileInfo(dir.absolutePath()).canonicalFilePath();
    const QString path = file.canonicalFilePath();
    // The added '/' keeps a neighbour with the same beginning out: "/reports2/a.rtm" does not
    // start with "/reports/".
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        return QString();
    return file.absoluteFilePath();
}

QString canonicalFolder(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    return QFileInfo(withSlashes(folder)).canonicalFilePath();
}

} // namespace

TzbvReportType ReportTypeOfFile(const QString &FileName)
{
    // Only the text after the last dot counts, in either case, so "dues.2020.kzw" is a KZW file.
    const QString extension = QFileInfo(withSlashes(FileName)).suffix().toUpper();
    if (extension == QLatin1String("KZW"))
        return rtZorvan;
    if (extension == QLatin1String("RTM"))
        return rtReportBuilder;
    if (extension == QLatin1String("QXV"))
        return rtZorvanView;
    if (extension == QLatin1String("RAF"))
        return rtReportBuilderArchive;
    return rtUnknown;
}

bool CatalogueFlag(const QVariant &Value, bool Default)
{
    // Null is tested before the text, because it means "not stated" and takes the caller's
    // default, while other text such as "F", "t" or an empty string is false.
    if (!Value.isValid() || Value.isNull())
        return Default;
    return Value.toString() == QLatin1String("T");
}

QString GroupNameOfItem(const QString &ItemName)
{
    QString name = ItemName;
    return name.remove(QLatin1Char('#'));
}

QString NewGroupItemName(qint64 GeneratorValue)
{
    // The value 12 gives "##G12##", which IsGroupItemName accepts and GroupNameOfItem shortens to
    // "G12".
    return QStringLiteral("##G%1##").arg(GeneratorValue);
}

bool IsGroupItemName(const QString &ItemName)
{
    // The length check stops "##" and "###" from passing with the same marks counted as both start
    // and end. It agrees with the pattern '##%##' in ListingSQL, which also needs four characters.
    return ItemName.size() >= 4 && ItemName.startsWith(QLatin1String("##")) &&
           ItemName.endsWith(QLatin1String("##"));
}

QStringList ListingSQL(bool HasApplicationType, bool GroupsOnly)
{
    QStringList lines{SSelect};
    if (HasApplicationType) {
        // The parentheses hold the two type conditions together; without them the "and" that
        // follows would bind to the null test alone.
        lines << QStringLiteral("Where (Application_Type=?")
              << QStringLiteral("Or Application_Type is null)");
        lines << (GroupsOnly ? QStringLiteral(" and (ITEM_NAME like '##%##')")
                             : QStringLiteral(" and (ITEM_NAME not like '##%##')"));
    } else if (GroupsOnly) {
        lines << QStringLiteral("where ITEM_NAME like '##%##'");
    }
    lines << SOrder;
    return lines;
}

bool ReportListingHasColumn(fb::Attachment &Db, const QString &Column)
{
    // The system table holds unquoted identifiers in upper case, hence the toUpper. The count is 1
    // when the column exists and 0 when it does not.
    fb::Transaction t(Db);
    return Db.queryValue(t, SColumnProbe, {Column.toUpper()}).toInt() == 1;
}

std::vector<CatalogueRow> ReadCatalogue(fb::Attachment &Db, const QString &ApplicationType,
                                        bool GroupsOnly)
{
    const bool byType = ReportListingHasColumn(Db, QStringLiteral("APPLICATION_TYPE"));
    std::vector<CatalogueRow> rows;
    fb::Transaction t(Db);
    fb::Statement q(Db, t, ListingSQL(byType, GroupsOnly).join(QLatin1Char('\n')));
    // The statement has its one parameter only when ListingSQL was told of the column, so the same
    // byType must steer both.
    if (byType)
        q.setValues({ApplicationType});
    fb::ResultSet r = q.openCursor();
    r.setTrimChar(true);
    const auto column = [&r](const char *name) {
        // A column this database lacks and a null one both come back as an invalid QVariant, so
        // callers need not tell older tables apart and CatalogueFlag gives its default for either.
        const int index = r.indexOf(QLatin1String(name));
        if (index < 0 || r.isNull(index))
            return QVariant();
        const fb::ColumnType type = r.column(index).type;
        if (type == fb::ColumnType::Integer || type == fb::ColumnType::Smallint ||
            type == fb::ColumnType::Bigint)
            return QVariant(r.asInt(index));
        return QVariant(fb::trimTrailingBlanks(r.asString(index)));
    };
    while (r.fetchNext()) {
        CatalogueRow row;
        row.ItemName = column("ITEM_NAME").toString();
        row.ReportName = column("REPORT_NAME");
        row.ReportGroup = column("REPORT_GROUP");
        row.TabSheetName = column("TABSHEET_NAME");
        row.FileName = column("FILE_NAME");
        row.Copies = column("COPIES");
        row.TextFileName = column("TEXT_FILENAME");
        row.ArchiveFileName = column("ARCHIVE_FILENAME");
        row.PrinterName = column("PRINTER_NAME");
        row.Enabled = column("ENABLED");
        row.Visible = column("VISIBLE");
        row.UseAutoHeader = column("USE_AUTO_HEADER");
        row.AllowBatch = column("ALLOW_BATCH");
        row.UseMemberDocStorage = column("USE_MEMBER_DOC_STORAGE");
        row.AttachTimestamp = column("ATTACH_TIMESTAMP");
        rows.push_back(row);
    }
    return rows;
}

qint64 NextReportGroupNumber(fb::Attachment &Db)
{
    fb::Transaction t(Db);
    // RDB$DATABASE has exactly one row, so the select advances the generator once. Generators
    // stand outside transactions, so a number taken and not used leaves a gap.
    const qint64 value =
        Db.queryValue(t, QStringLiteral("SELECT NEXT VALUE FOR REPORT_GROUP_ID FROM RDB$DATABASE"))
            .toInt64();
    t.commit();
    return value;
}

QString FindReportFile(const QString &Name, const ReportFolders &Folders)
{
    const QString name = withSlashes(Name);
    if (name.isEmpty() || climbs(name))
        return QString();
    // An absolute name is checked where it stands and the report folders are not consulted. The
    // test for ".." above applies to it too.
    if (QDir::isAbsolutePath(name)) {
        const QFileInfo file(name);
        return file.isFile() ? file.absoluteFilePath() : QString();
    }
    // The order decides which file wins: a custom report hides a standard or added one of the same
    // name.
    for (const QString &folder : {Folders.Custom, Folders.Standard, Folders.Added}) {
        const QString path = existingInside(folder, name);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString GetFullReportName(const QString &Name, const ReportFolders &Folders)
{
    const QString path = FindReportFile(Name, Folders);
    if (path.isEmpty())
        throw Exception(rcmsg::SReportFileNotFound.arg(Name));
    return path;
}

QString StoredReportFileName(const QString &ChosenFile, const ReportFolders &Folders)
{
    const QFileInfo file(withSlashes(ChosenFile));
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    // A folder that does not exist has an empty canonical path, and so has an unset report folder;
    // without this check the two would compare equal.
    if (!folder.isEmpty()) {
        for (const QString &reports : {Folders.Standard, Folders.Custom, Folders.Added}) {
            // Only the file's immediate folder is compared, so a file in a subfolder of a report
            // folder is stored with its full path.
            if (canonicalFolder(reports) == folder)
                return file.fileName();
        }
    }
    return file.absoluteFilePath();
}

QString ImportExportFolder(const QString &Option)
{
    QString folder = withSlashes(ExpandEnvVars(Option));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QDir::homePath();
    }
    // Callers can append a file name directly. The test avoids a doubled slash when the option
    // already ends in one or the folder is the root.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QStringList ValidateListingRecord(const ListingRecord &Record, const ReportFolders &Folders,
                                  const QStringList &SheetNames)
{
    QStringList problems;
    const QString file = Record.FileName.trimmed();
    if (file.isEmpty())
        problems << rcmsg::SFileNameBlank;
    else if (FindReportFile(file, Folders).isEmpty())
        problems << rcmsg::SFileNameMissing.arg(file);
    if (Record.ReportGroup.trimmed().isEmpty())
        problems << rcmsg::STabBlank;
    if (Record.ItemName.trimmed().isEmpty())
        problems << rcmsg::SItemBlank;
    if (Record.ReportName.trimmed().isEmpty())
        problems << rcmsg::SDescriptionBlank;
    // The sheet name is optional, so blank is no problem. A given one must match an entry of
    // SheetNames exactly, including case.
    if (!Record.TabSheetName.trimmed().isEmpty() &&
        !SheetNames.contains(Record.TabSheetName.trimmed()))
        problems << rcmsg::SSheetNotListed;
    return problems;
}

QString ListingErrorsMessage(const QStringList &Problems)
{
    QString lines;
    // SRecordErrors already ends in a line break, so an empty line separates it from the first
    // problem.
    for (const QString &problem : Problems)
        lines += QStringLiteral("\r\n\t") + problem;
    return rcmsg::SRecordErrors + lines + QStringLiteral("\r\n\r\n") + rcmsg::SSaveAnyway;
}

quint16 ParseCopies(const QString &Text)
{
    bool ok = false;
    const int copies = Text.trimmed().toInt(&ok);
    // Zero is accepted and 65535 is the largest value; 65536, -1, "2.5" and blank text raise. The
    // range check must precede the cast, which would turn 65536 into 0.
    if (!ok || copies < 0 || copies > 0xFFFF)
        throw Exception(rcmsg::SInvalidCopies.arg(Text));
    return quint16(copies);
}

void WriteReportBatchFile(const QString &FileName,
                          const std::vector<processes::ReportBatchEntry> &Entries)
{
    TIniFile ini(FileName);
    // The old count has to be read before the new one overwrites it. Going from five reports to
    // two erases Report1 to Report5 and then writes Report1 and Report2; otherwise Report3 to
    // Report5 would linger.
    const int oldCount = ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), 0);
    // The second bound limits the work when the file holds an absurdly large count.
    for (int i = 1; i <= oldCount && i <= 0xFFFF; ++i)
        ini.EraseSection(QStringLiteral("Report%1").arg(i));
    ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("Count"), int(Entries.size()));
    int i = 0;
    for (const processes::ReportBatchEntry &entry : Entries) {
        const QString section = QStringLiteral("Report%1").arg(++i);
        ini.WriteString(section, QStringLiteral("Name"), entry.Name);
        ini.WriteInteger(section, QStringLiteral("Copies"), entry.Copies);
        ini.WriteString(section, QStringLiteral("ArchiveFileName"), entry.ArchiveFileName);
        ini.WriteString(section, QStringLiteral("TextFileName"), entry.TextFileName);
        ini.WriteString(section, QStringLiteral("PrinterName"), entry.PrinterName);
    }
    ini.UpdateFile();
}

} // namespace output
