#pragma once

// Loading members' completed courses (MEMBER_COURSE) and the course catalogue (COURSE_CODE) from
// comma-separated files made outside the system, and emptying either table.
//
// Members are matched by government ID: the ID is normalised, encrypted by the caller's
// government-ID service and compared with MEMBER.E_MEMBER_ID; the members and the existing rows
// are read once before the first line, so a line costs no look-up query. A full ID is never part
// of what is shown or reported: the line shown carries the masked ID, a skipped line is reported
// by its number.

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
} // namespace course_import_messages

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
/// the line and reports it. Rows are written in transactions of a few hundred lines; a database
/// error stops the import with that error and keeps the lines written before it.
TCourseImportResult ImportMemberCourseLines(fb::Attachment &Attachment, const QStringList &Lines,
                                            const TGovIdEncrypt &Encrypt,
                                            const TCourseImportProgress &Progress = {});
/// Course descriptions: per line description, course code. A code already present (or written
/// earlier in the file) is passed over.
TCourseImportResult ImportCourseDescriptionLines(fb::Attachment &Attachment,
                                                 const QStringList &Lines,
                                                 const TCourseImportProgress &Progress = {});

/// "Import complete." with the counts, and the skipped line numbers when there are any.
QString CourseImportSummary(const TCourseImportResult &Result);

/// Empty MEMBER_COURSE / COURSE_CODE in one transaction; the rows removed.
int ClearMemberCourses(fb::Attachment &Attachment);
int ClearCourseDescriptions(fb::Attachment &Attachment);

} // namespace dispatch
