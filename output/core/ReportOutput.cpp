/*
 * Prepares what surrounds a report run: the edited SQL text, the output file names, the audit row
 * and the document links. The naming functions work on plain strings, though GetFinalFileName and
 * CheckOutputFileName also look at the disk. The member-document functions depend on one naming
 * scheme: a name is built, a wildcard is derived from a name, and LinkMemberDocuments reads the
 * member ID back from each file it finds before LinkMemberDocument stores the row. A change to
 * that scheme therefore has to be made in all of them. The two functions that write rows each open
 * their own transaction on the attachment passed in.
 */
#include "output/core/ReportOutput.h"

#include "data/core/SelectParser.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace output {

namespace rrm = report_run_messages;

// Parses the statement once, checks every entry, and only then records edits by position. An entry
// that is refused raises before any text is changed.
QString ApplyFieldList(const QString &Sql, FieldListKind Kind, const QStringList &Entries)
{
    // What Firebird reads as a name without quotes. The database layer turns double quotes
    // into apostrophes, so a quoted name could not reach the engine as one: anything else is
    // refused rather than written into the statement.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    // The cut comes before the trim and the plain-name test, so a field still over 31 characters
    // after both is refused, not shortened to fit.
    constexpr int FieldNameLength = 99;
    const data::SelectStatement statement = data::parseSelect(Sql);
    const data::SqlSelect &select = statement.first();
    const QString listWord = Kind == FieldListKind::Sort    ? QStringLiteral("sort")
                             : Kind == FieldListKind::Group ? QStringLiteral("group")
                                                            : QStringLiteral("select");
    QStringList fields;
    for (const QString &entry : Entries) {
        // Only the first dot splits: "M.LAST.NAME" gives alias "M" and field "LAST.NAME", which
        // the plain-name test then refuses. An entry starting with a dot has an empty alias and is
        // refused too, while one without a dot is passed over silently.
        const int dot = entry.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QString alias = entry.left(dot).trimmed();
        const QString field = entry.mid(dot + 1).left(FieldNameLength).trimmed();
        if (!plainName.match(alias).hasMatch() || !plainName.match(field).hasMatch() ||
            select.findSource(alias) < 0)
            throw Exception(report_run_messages::SBadFieldListEntry.arg(listWord, entry));
        fields << alias.toUpper() + QLatin1Char('.') + field.toUpper();
    }
    const QString list = fields.join(QStringLiteral(", "));
    data::SqlTextEditor editor;
    // Replaces a clause's list, removes the clause when nothing is left, or adds it at `at`.
    const auto setClause = [&](const data::SqlSpan &keyword, const data::SqlSpan &items, int at,
                               const QString &keywordText) {
        // An empty items span means the statement has no such clause. Removal starts at the
        // keyword, since a bare ORDER BY or GROUP BY left behind would not parse; replacement
        // touches the list alone and keeps the keyword as written.
        if (!items.isEmpty()) {
            if (fields.isEmpty())
                editor.remove(Sql, keyword.begin, items.end);
            else
                editor.replace(items.begin, items.end, list);
        } else if (!fields.isEmpty()) {
            // The leading line break keeps the new keyword apart from the text it follows.
            editor.insert(at, QLatin1Char('\n') + keywordText + QLatin1Char(' ') + list);
        }
    };
    switch (Kind) {
    case FieldListKind::Sort:
        // The sort keys belong to the whole statement, not to its first SELECT, so a new ORDER BY
        // goes after the complete body.
        setClause(statement.orderByKeyword, statement.orderBy, statement.body.end,
                  QStringLiteral("ORDER BY"));
        break;
    case FieldListKind::Group:
        // SQL wants GROUP BY after WHERE, or straight after FROM when there is no WHERE, so the
        // insertion point depends on which of the two comes last.
        setClause(select.groupByKeyword, select.groupBy,
                  select.where.isEmpty() ? select.fromClause.end : select.where.end,
                  QStringLiteral("GROUP BY"));
        break;
    case FieldListKind::Select:
        // A SELECT cannot do without its list, so there is nothing to add or remove here, only
        // text to replace.
        editor.replace(select.selectList.begin, select.selectList.end,
                       fields.isEmpty() ? QStringLiteral("*") : list);
        break;
    }
    // The spans count positions in the Sql that was parsed, so the edits must be applied to that
    // same text.
    return editor.apply(Sql);
}

QString PrintModeWord(TzbvPrintMode Mode)
{
    switch (Mode) {
    case pmPrint:
        return QStringLiteral("Print");
    case pmPreview:
        return QStringLiteral("Preview");
    case pmCreateArchive:
        return QStringLiteral("Archive");
    case pmCreateTextFile:
        return QStringLiteral("Text File");
    case pmCreateSpreadsheet:
        return QStringLiteral("Spreadsheet");
    case pmCreateExcel:
        return QStringLiteral("Excel");
    case pmCreateEMail:
        return QStringLiteral("email");
    case pmEdit:
        return QStringLiteral("edit");
    case pmCreatePDF:
        return QStringLiteral("PDF");
    // Leaves the switch for the empty word below, as any value without a case of its own would.
    case pmCreateRBInternalEmails:
        break;
    }
    return QString();
}

// For example, "out\dues.txt" at five past midnight on 12 March 2024 becomes
// "out\dues_3_12_2024_12_5_am.txt". The numbers are not padded, so names do not sort by time, and
// two runs within the same minute get the same name.
QString AddTimestampToFilePath(const QString &Path, const QDateTime &Now)
{
    // The later of the two separators ends the folder, so a dot in a folder name is not taken for
    // the start of the extension. Without a separator this is -1, and the folder comes out empty.
    const int slash = qMax(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = Path.left(slash + 1);
    const QString name = Path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    const QTime time = Now.time();
    // Hours 0 and 12 both show as 12, and 15 shows as 3; the am or pm at the end tells them apart.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const QString stamp = QStringLiteral("%1_%2_%3_%4_%5_%6")
                              .arg(Now.date().month())
                              .arg(Now.date().day())
                              .arg(Now.date().year())
                              .arg(hour12)
                              .arg(time.minute())
                              .arg(time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
    return folder + base + QLatin1Char('_') + stamp + extension;
}

QString GetFinalFileName(const QString &Name, const QString &ImportExportDirectory)
{
    QString name = Name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString folder = ImportExportDirectory;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return folder + name;
    // A relative folder is looked up from the current directory, not from the import/export
    // folder.
    if (QFileInfo(name.left(slash + 1)).isDir())
        return name;
    return folder + name.mid(slash + 1);
}

QString FileNameOfDescription(const QString &Description)
{
    QString name = Description;
    for (const char *bad : {"/", "\\", ":"})
        name.remove(QLatin1String(bad));
    // The separators have to go first: "./." turns into ".." only once its slash is removed, and
    // is caught here. The result can be empty, for instance for "..".
    while (name.contains(QLatin1String("..")))
        name.remove(QLatin1String(".."));
    return name.trimmed();
}

QString ArchiveExtensionOf(const QString &ReportFile)
{
    // Upper case makes the comparison independent of how the file name is typed; only the text
    // after the last dot counts.
    const QString extension = QFileInfo(ReportFile).suffix().toUpper();
    if (extension == QLatin1String("KZW"))
        return QStringLiteral(".QXV");
    if (extension == QLatin1String("RTM"))
        return QStringLiteral(".RAF");
    throw Exception(rrm::SCannotArchiveReport);
}

// For example, "dues.txt" with the folder "D:\docs", batch "B7" and a day in March 2024 gives
// "D:/docs/dues_Mar_2024_B7.pdf".
QString MemberDocumentFileName(const QString &Name, const QString &DocStorageDirectory,
                               const QString &BatchID, const QDate &Today)
{
    if (Name.isEmpty())
        return Name;
    QString name = Name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? DocStorageDirectory : name.left(slash + 1);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString file = name.mid(slash + 1);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? file : file.left(dot);
    const QDate first(Today.year(), Today.month(), 1);
    // The C locale keeps the month names English on every machine, so the name does not vary with
    // the user's settings.
    QString suffix = QLatin1Char('_') + QLocale::c().toString(first, QStringLiteral("MMM_yyyy"));
    if (!BatchID.isEmpty())
        suffix += QLatin1Char('_') + BatchID;
    return folder + base + suffix + QStringLiteral(".pdf");
}

QString MemberDocumentPattern(const QString &MemberDocName, const QString &BatchID)
{
    QString pattern = MemberDocName;
    if (!BatchID.isEmpty())
        pattern += QLatin1Char('_') + BatchID;
    const int slash = pattern.lastIndexOf(QLatin1Char('/'));
    const int dot = pattern.lastIndexOf(QLatin1Char('.'));
    // A dot counts only behind the last slash, so a folder such as "v1.2" is not cut. Only "/" is
    // looked for, so the name must come with forward slashes, as MemberDocumentFileName returns
    // it.
    if (dot > slash)
        pattern.truncate(dot);
    return pattern + QStringLiteral("*.pdf");
}

QString DefaultMemberDocumentDescription(const QString &TextFileName, const QDate &Today)
{
    QString name = TextFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // 37 characters, a blank and at most 12 for a date such as "Mar 12, 2024" make 50, the length
    // the description prompt announces.
    return name.left(37) + QLatin1Char(' ') +
           QLocale::c().toString(Today, QStringLiteral("MMM d, yyyy"));
}

// "dues_Mar_2024_1234.pdf" gives 1234. An empty, negative or too large number after the last
// underscore gives -1, which callers must tell apart from 0.
int MemberIdOfDocumentFile(const QString &FileName)
{
    const QString base = QFileInfo(FileName).completeBaseName();
    const int underscore = base.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0)
        return -1;
    bool ok = false;
    const int id = base.mid(underscore + 1).toInt(&ok);
    return ok && id >= 0 ? id : -1;
}

OutputNameCheck CheckOutputFileName(QString &Name, const QString &DefaultExt,
                                    const QString &InitialDir)
{
    QString name = Name.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    // A blank name, or a folder alone, would otherwise become a hidden ".csv" file.
    if (name.mid(slash + 1).isEmpty()) {
        Prompts().messageDlg(MessageDlgCaption(mtError), rrm::SBlankFileName, mtError, mbOK, mbOK);
        return OutputNameCheck::KeepOpen;
    }
    // Any dot in the file name counts as an extension, so "dues.2024" is left as it is.
    if (!name.mid(slash + 1).contains(QLatin1Char('.')))
        name += QLatin1Char('.') + DefaultExt;
    if (slash < 0) {
        // InitialDir matters only to a bare name; a name typed with a folder is not held up by a
        // bad default.
        if (!InitialDir.isEmpty() && !QFileInfo(InitialDir).isDir()) {
            Prompts().messageDlg(MessageDlgCaption(mtError),
                                 rrm::SInvalidExportFolder.arg(InitialDir), mtError, mbOK, mbOK);
            return OutputNameCheck::KeepOpen;
        }
        if (!InitialDir.isEmpty())
            name = QDir(InitialDir).filePath(name);
    }
    // Handed back before the overwrite question, so the caller has the completed name even when
    // the answer is No.
    Name = name;
    if (!QFileInfo::exists(name))
        return OutputNameCheck::Accept;
    switch (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), rrm::SOverwrite.arg(name),
                                 mtConfirmation, mbYesNoCancel, mbYes)) {
    case mrYes:
        return OutputNameCheck::Accept;
    case mrNo:
        return OutputNameCheck::KeepOpen;
    // Any answer other than Yes or No counts as Cancel.
    default:
        return OutputNameCheck::Cancel;
    }
}

void WriteReportAudit(fb::Attachment &Db, const QString &UserID, const QString &Action,
                      const QString &ReportName)
{
    fb::Transaction t(Db);
    try {
        // The server turns 'NOW' into its own time, so the rows do not depend on the clocks of the
        // workstations. The report name is cut to 100 characters.
        Db.execute(t,
                   QStringLiteral("INSERT INTO AUDIT_MAIN (AUDIT_MAIN_TABLE_ID, AUDIT_TIME, "
                                  "USER_ID, TABLE_NAME, ACTION_CODE, DESCRIPTION) VALUES (NEXT "
                                  "VALUE FOR AUDIT_MAIN_TABLE_ID, 'NOW', ?, 'REPORT', ?, ?)"),
                   {fb::Value(UserID), fb::Value(Action), fb::Value(ReportName.left(100))});
        t.commit();
    } catch (...) {
        // Ends the failed transaction, then passes the error on, so the caller learns that the run
        // was not recorded.
        t.rollback();
        throw;
    }
}

DocumentLink LinkMemberDocument(fb::Attachment &Db, int MemberID, const QString &PathAndName,
                                const QString &Description, const QString &UserID,
                                const QDate &Today)
{
    const QFileInfo info(PathAndName);
    const QString file = info.fileName();
    // Tested before the transaction starts, so a name that is too long costs no database work.
    if (file.size() > DocumentFileNameWidth)
        return DocumentLink::NameTooLong;
    // The lookup and the insert share this form of the folder, absolute and with a closing slash.
    // Were they to differ, a file already linked would not be found and would be linked again.
    const QString folder = info.absolutePath() + QLatin1Char('/');
    fb::Transaction t(Db);
    const fb::Value found = Db.queryValue(
        t,
        QStringLiteral("Select D.DOCUMENT_TABLE_ID from DOCUMENT D WHERE MEMBER_TABLE_ID = ? and "
                       "UPPER(FILE_NAME) = ? and UPPER(DOCUMENT_PATH) = ? and UPPER(DESCRIPTION) "
                       "like ?"),
        {fb::Value(MemberID), fb::Value(file.toUpper()), fb::Value(folder.toUpper()),
         fb::Value(Description.toUpper())});
    if (!found.isNull())
        return DocumentLink::Existing;
    Db.execute(t,
               QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "FILE_NAME, DOCUMENT_PATH, DOCUMENT_TYPE_CODE, DESCRIPTION, "
                              "DOCUMENT_DATE, USER_ID) VALUES (NEXT VALUE FOR DOCUMENT_TABLE_ID, "
                              "?, ?, ?, 'LETTER', ?, ?, ?)"),
               {fb::Value(MemberID), fb::Value(file), fb::Value(folder), fb::Value(Description),
                fb::Value(Today.startOfDay()), fb::Value(UserID)});
    // Each file is committed by itself, so an error on a later file leaves the earlier links in
    // place.
    t.commit();
    return DocumentLink::Created;
}

QString DocumentLinkSummary::Message() const
{
    // The count of created links is shown even when it is 0; the other lines appear only when they
    // have something to report.
    QString text = rrm::SLinksCreated.arg(Created);
    if (Existing > 0)
        text += QLatin1Char('\r') + rrm::SLinksExisting.arg(Existing);
    if (Failed > 0)
        text += QLatin1Char('\r') + rrm::SLinksFailed.arg(Failed);
    for (const QString &name : TooLong)
        text += QLatin1Char('\r') + rrm::SLinkNameTooLong.arg(name).arg(DocumentFileNameWidth);
    return text;
}

DocumentLinkSummary LinkMemberDocuments(fb::Attachment &Db, const QString &Pattern,
                                        const QString &Description, const QString &BatchID,
                                        const QString &UserID, const QDateTime &Now)
{
    DocumentLinkSummary summary;
    const QFileInfo pattern(Pattern);
    const QFileInfoList files =
        QDir(pattern.path()).entryInfoList({pattern.fileName()}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        const int member = MemberIdOfDocumentFile(file.fileName());
        // Comes before the age test, so a matching file without a member ID counts as failed
        // however old it is.
        if (member < 0) {
            ++summary.Failed;
            continue;
        }
        // Without a batch ID the pattern can also match files of earlier runs, so the time of
        // writing decides: at 14:09 a file from 14:00 is linked, at 14:11 it is not. The
        // difference is taken without sign, so a file stamped slightly after Now still passes.
        // Files skipped here enter no count.
        if (member == 0 || (BatchID.isEmpty() && qAbs(file.lastModified().secsTo(Now)) > 10 * 60))
            continue;
        switch (LinkMemberDocument(Db, member, file.absoluteFilePath(), Description, UserID,
                                   Now.date())) {
        case DocumentLink::Created:
            ++summary.Created;
            break;
        case DocumentLink::Existing:
            ++summary.Existing;
            break;
        case DocumentLink::NameTooLong:
            summary.TooLong << file.fileName();
            break;
        }
    }
    return summary;
}

} // namespace output
