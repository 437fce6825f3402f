#pragma once

// Loading members' completed courses (MEMBER_COURSE) and the course catalogue (COURSE_CODE) from
// comma-separated files made outside the system, and emptying either table.
//
// Members are matched by government ID: the ID is normalised, encrypted by the caller's
// government-ID service and compared with MEMBER.E_MEMBER_ID; the members and the existing rows
// are read once before the first line, so a line costs no look-up query. A full ID is never part
// of what is shown or reported: the line shown carries the masked ID, a skipped line is reported
// by its number.

#include "platform/core/Exception.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace fb {
class Attachment;
}

namespace dispatch {

/// Messages of the course import, byte for byte.
namespace course_import_messages {
inline const QString SCaption = QStringLiteral("Import Course Data");
inline const QString SClearMemberCourses = QStringLiteral(
    "This will delete all existing member course information.  This is not typically needed "
    "because the import will only create \"new\" records.  Continue?");
inline const QString SClearCourseDescriptions = QStringLiteral(
    "This will delete all existing course description information.  This is not typically "
    "needed because the import will only create \"new\" records.  Continue?");
/// Added to the clearing question: the word to type.
inline const QString STypeYes = QStringLiteral("\r\rType YES to continue.");
inline const QString SClearingComplete = QStringLiteral("Record clearing complete.");
inline const QString SSkippedBadDates =
    QStringLiteral("Lines skipped because the completion date could not be read: ");
/// An import stopped by a line that could not be written: the line, the error, and what was
/// kept (whole transactions of lines from the first line on).
QString SImportStopped(int FailedLine, int LinesKept, int RecordsKept, const QString &Error);
} // namespace course_import_messages

/// A line could not be written: the lines of its transaction are undone, the transactions before
/// it stay. The message says which line failed and how many records were kept.
class ECourseImportStopped : public Exception
{
public:
    ECourseImportStopped(const QString &Message, int Failed, int Lines, int Records)
        : Exception(Message), FailedLine(Failed), LinesKept(Lines), RecordsKept(Records)
    {
    }
    const int FailedLine;
    const int LinesKept;
    const int RecordsKept;
};

/// Lines written per transaction of an import.
inline constexpr int CourseImportLinesPerCommit = 500;

/// The member division whose active members win the ID match.
inline const QString CourseImportDivision = QStringLiteral("1");

/// Digits only, zero-padded on the left to 9, written "ddd-dd-dddd"; empty for more than 9
/// digits or none at all.
QString NormalizeCourseGovId(const QString &RawId);

/// Encrypts a normalised ID as MEMBER.E_MEMBER_ID holds it.
using TGovIdEncrypt = std::function<QString(const QString &PlainId)>;
/// After each line: the share of lines done (0-100) and the line as it may be shown.
using TCourseImportProgress = std::function<void(int Percent, const QString &ShownLine)>;

struct TCourseImportResult
{
    int Inserted = 0;
    int Processed = 0;
    /// 1-based numbers of the lines skipped for an unreadable completion date.
    QList<int> BadDateLines;
};

/// Member courses: per line ID, (unused), completion date (short date format), course code,
/// location. Lines with fewer than three fields, no course code, no matching member or a row of
/// the same member, course and date already present are passed over; an unreadable date skips
/// the line and reports it. Rows are written in transactions of CourseImportLinesPerCommit
/// lines, each kept whole or not at all: a line that cannot be written raises
/// ECourseImportStopped, and only the transactions before its own stay.
TCourseImportResult ImportMemberCourseLines(fb::Attachment &Attachment, const QStringList &Lines,
                                            const TGovIdEncrypt &Encrypt,
                                            const TCourseImportProgress &Progress = {});
/// Course descriptions: per line description, course code. A code already present (or written
/// earlier in the file) is passed over. Written and stopped as member courses are.
TCourseImportResult ImportCourseDescriptionLines(fb::Attachment &Attachment,
                                                 const QStringList &Lines,
                                                 const TCourseImportProgress &Progress = {});

/// "Import complete." with the counts, and the skipped line numbers when there are any.
QString CourseImportSummary(const TCourseImportResult &Result);

/// Empty MEMBER_COURSE / COURSE_CODE in one transaction; the rows removed.
int ClearMemberCourses(fb::Attachment &Attachment);
int ClearCourseDescriptions(fb::Attachment &Attachment);

} // namespace dispatch
