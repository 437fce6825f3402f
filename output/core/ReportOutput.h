#pragma once

// The parts of a report run that need no window: the names of output files (the import/export
// folder, time stamps, archive kinds, member-document names), the check of a typed output name,
// the audit row of a run and the links of per-member PDF files to member records.

#include "output/core/ReportCatalogue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace fb {
class Attachment;
}

namespace output {

namespace report_run_messages {
inline const QString SMustSelectReports = QStringLiteral("You must select reports.");
inline const QString SCannotArchiveReport = QStringLiteral("This report cannot be archived.");
inline const QString SProblemWriting = QStringLiteral("Problem writing export file: ");
inline const QString SUnknownReportType = QStringLiteral("Unknown report type \"%1\".");
inline const QString SArchiveCannotRun =
    QStringLiteral("\"%1\" is a report-writer archive and cannot be run.");
inline const QString SBadFieldListEntry =
    QStringLiteral("The %1 list entry \"%2\" names no field of the report's query.");
inline const QString SCreated = QStringLiteral(" has been successfully created.");
inline const QString SCreatedWithCount =
    QStringLiteral(" has been successfully created (Record count = %1).");
inline const QString SMemberDocsOnlyForPack =
    QStringLiteral(" is configured to use member document storage but this is only "
                   "available for ReportBuilder reports.  Please contact ZWQ support.");
inline const QString STextPromptCaption = QStringLiteral("Edit Text File Name");
inline const QString STextPromptRow = QStringLiteral("Text File Name:");
inline const QString SPDFPromptCaption = QStringLiteral("Edit PDF File Name");
inline const QString SPDFPromptRow = QStringLiteral("PDF File Name:");
inline const QString SArchivePromptCaption = QStringLiteral("Edit Archive File Name");
inline const QString SArchivePromptRow = QStringLiteral("Archive File Name:");
inline const QString SDisplay = QStringLiteral("Display");
inline const QString STextDialogTitle = QStringLiteral("Choose Text File Name");
inline const QString STextDialogFilter =
    QStringLiteral("Text Files (*.txt)|*.txt|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
inline const QString SPDFDialogTitle = QStringLiteral("Choose PDF File Name");
inline const QString SPDFDialogFilter =
    QStringLiteral("PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*");
inline const QString SInvalidExportFolder = QStringLiteral(
    "The default export directory: %1 is not valid.  To get around this for now, use the ... "
    "button to select a valid directory for export.  To remedy the problem long-term, please "
    "make sure your option for Import/Export directory is set correctly.");
inline const QString SOverwrite = QStringLiteral("The file \"%1\" already exists. Overwrite?");
inline const QString SBlankFileName = QStringLiteral("Error: File name must be assigned.");
inline const QString SAttachCaption = QStringLiteral("Attach documents");
inline const QString SAttachPrompt =
    QStringLiteral("Enter description for member documents (50 characters)");
inline const QString SLinksCreated =
    QStringLiteral("%1 documents were created, and linked to member files.");
inline const QString SLinksExisting = QStringLiteral("%1 documents were already linked.");
inline const QString SLinksFailed = QStringLiteral("Warning: %1documents failed to be linked.");
inline const QString SLinkNameTooLong =
    QStringLiteral("The file name \"%1\" is longer than %2 characters and was not linked.");
inline const QString SSendingReport = QStringLiteral("Sending Report: ");
inline const QString SEmailError =
    QStringLiteral("E-mail error: %1\r\nStatus: %2\r\nSent to address: %3\r\nRecipient Name: %4");
inline const QString SInternalEmails = QStringLiteral("%1 email(s) have been generated .");
} // namespace report_run_messages

/// The field lists a report-pack report's statement takes before it runs.
enum class FieldListKind { Sort, Group, Select };

/// The statement with a field list in place of its ORDER BY keys, the GROUP BY list or the
/// select list of its first SELECT, as the report pack's SQL builder applies one: the clause's
/// list is emptied, then each entry "alias.FIELD" is added (split at its first "."; the field
/// name up to 99 characters; an entry without "." is skipped); a clause left empty goes (a
/// select list becomes "*"). The rest of the text stays as written. Names reach the text
/// unquoted in upper case, so only plain names pass: an alias or field that is not a letter
/// followed by letters, digits, "_" or "$" (31 at most), or an alias that names no table of the
/// first SELECT, raises SBadFieldListEntry; a text that is not one SELECT statement raises
/// data::ESqlParseError.
QString ApplyFieldList(const QString &Sql, FieldListKind Kind, const QStringList &Entries);

/// The word an audit row records for a mode ("Print", "Text File", "email", ...); empty for the
/// internal e-mails.
QString PrintModeWord(TzbvPrintMode Mode);

/// The path with "_" + the time ("m_d_yyyy_h_n_am" or "pm") before its extension.
QString AddTimestampToFilePath(const QString &Path, const QDateTime &Now);

/// A name completed with the import/export folder: a bare name goes into it, a name whose
/// folder exists is kept, a name whose folder does not exist keeps only its file name there.
QString GetFinalFileName(const QString &Name, const QString &ImportExportDirectory);

/// A description made fit to be a file name in a folder of ours: "/", "\", ":" and ".." are
/// removed, so the file cannot land elsewhere.
QString FileNameOfDescription(const QString &Description);

/// The archive extension of a report file: ".QXV" for ".KZW", ".RAF" for ".RTM"; any other
/// raises "This report cannot be archived.".
QString ArchiveExtensionOf(const QString &ReportFile);

/// The member-document PDF name: the name's folder (else the member document folder), its base
/// name + "_" + the month ("Mar_2024") + "_" + the batch ID when there is one, and ".pdf".
/// An empty name stays empty.
QString MemberDocumentFileName(const QString &Name, const QString &DocStorageDirectory,
                               const QString &BatchID, const QDate &Today);

/// The file pattern (folder and wildcard name) the PDF files of one member-document run match.
QString MemberDocumentPattern(const QString &MemberDocName, const QString &BatchID);

/// The description offered for linked member documents: the first 37 characters of the text
/// file's base name, a blank and the date ("Mar 12, 2024").
QString DefaultMemberDocumentDescription(const QString &TextFileName, const QDate &Today);

/// The member table ID a produced file names after its last "_": -1 when there is none or it is
/// not a whole number.
int MemberIdOfDocumentFile(const QString &FileName);

/// The outcome of the check of a typed output name.
enum class OutputNameCheck { Accept, KeepOpen, Cancel };

/// The check a file-name prompt runs on OK: a name without extension gets DefaultExt, a bare
/// name goes into InitialDir (a missing InitialDir is reported and the prompt stays open), an
/// existing file asks to be overwritten (Yes accepts, No stays, Cancel cancels). Name receives
/// the completed name.
OutputNameCheck CheckOutputFileName(QString &Name, const QString &DefaultExt,
                                    const QString &InitialDir);

/// Writes the audit row of a report run in a short transaction of its own (its key from
/// AUDIT_MAIN_TABLE_ID), leaving every other transaction as it is.
void WriteReportAudit(fb::Attachment &Db, const QString &UserID, const QString &Action,
                      const QString &ReportName);

/// DOCUMENT.FILE_NAME's width.
inline constexpr int DocumentFileNameWidth = 64;

/// What linking one file did.
enum class DocumentLink { Created, Existing, NameTooLong };

/// Links one file to a member as a "LETTER" document: nothing when the member already has a row
/// of that file, folder (any case) and a description like the given one; a file name wider
/// than the column is not linked.
DocumentLink LinkMemberDocument(fb::Attachment &Db, int MemberID, const QString &PathAndName,
                                const QString &Description, const QString &UserID,
                                const QDate &Today);

/// The counts of one linking run.
struct DocumentLinkSummary
{
    int Created = 0;
    int Existing = 0;
    int Failed = 0;
    QStringList TooLong;
    /// The information box's text.
    QString Message() const;
};

/// Links every plain file matching the pattern whose name ends in "_" + a member table ID
/// (0 is skipped): those written within ten minutes of Now, or all of them with a batch ID.
DocumentLinkSummary LinkMemberDocuments(fb::Attachment &Db, const QString &Pattern,
                                        const QString &Description, const QString &BatchID,
                                        const QString &UserID, const QDateTime &Now);

} // namespace output
