/*
 * Imports comma-separated lines into MEMBER_COURSE or COURSE_CODE, and can empty either table.
 * Both imports load the existing rows into a set, then hand a per-line lambda to inBatches, which
 * owns the commits, the rollback and the error raised when a line fails. The lambda parses the
 * line, inserts what is new and adds it to the set, so a repeat further down is passed over. For
 * member courses the ID goes through NormalizeCourseGovId, the caller's Encrypt and MemberIndex
 * before a row is written.
 */
#include "dispatch/core/CourseImport.h"

#include "framework/core/GenutilGovId.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace dispatch {

namespace course_import_detail {

// Active members are limited to the division parameter, other statuses come from any division.
// MemberIndex depends on the ordering: it keeps the first row seen per ID, so the lowest
// MEMBER_TABLE_ID wins.
const QString SMembersWithIds = QStringLiteral(
    "SELECT MEMBER_TABLE_ID, MEMBER_STATUS_CODE, E_MEMBER_ID FROM MEMBER WHERE E_MEMBER_ID IS NOT "
    "NULL AND E_MEMBER_ID <> '' AND ((MEMBER_DIVISION_CODE = ?) OR (MEMBER_STATUS_CODE <> 'A')) "
    "ORDER BY MEMBER_TABLE_ID");
const QString SExistingMemberCourses =
    QStringLiteral("SELECT MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED FROM MEMBER_COURSE");
const QString SInsertMemberCourse = QStringLiteral(
    "INSERT INTO MEMBER_COURSE (MEMBER_TABLE_ID, COURSE_CODE, DATE_COMPLETED, LOCATION_CODE) "
    "VALUES (?, ?, ?, ?)");
const QString SExistingCourseCodes = QStringLiteral("SELECT COURSE_CODE FROM COURSE_CODE");
const QString SInsertCourseCode =
    QStringLiteral("INSERT INTO COURSE_CODE (COURSE_CODE, COURSE_DESCRIPTION) VALUES (?, ?)");
const QString SDeleteMemberCourses = QStringLiteral("DELETE FROM MEMBER_COURSE");
const QString SDeleteCourseCodes = QStringLiteral("DELETE FROM COURSE_CODE");

QStringList fieldsOf(const QString &line)
{
    TStringList fields;
    ParseStringIntoStringList(line, fields, u',', false, true);
    return fields.toQStringList();
}

// The key of the duplicate test, built alike for table rows and import lines. Member 12, course
// BST, 1 March 2020 gives "12|BST|2020-03-01T00:00:00.000"; a null date leaves the last part
// empty.
QString courseKey(int member, const QString &course, const QDateTime &completed)
{
    return QString::number(member) + QLatin1Char('|') + course + QLatin1Char('|') +
           completed.toString(Qt::ISODateWithMs);
}

/// Members by encrypted ID: the active member of the division when there is one, else the first
/// member the statement gives (any member whose status is not active).
class MemberIndex
{
public:
    MemberIndex(fb::Attachment &attachment, fb::Transaction &transaction)
    {
        fb::Statement query(attachment, transaction, SMembersWithIds);
        query.setValues({CourseImportDivision});
        fb::ResultSet r = query.openCursor();
        while (r.fetchNext()) {
            const QString encrypted = r.asString(2).trimmed();
            const int key = r.asInt(0);
            if (!m_any.contains(encrypted))
                m_any.insert(encrypted, key);
            if (r.asString(1).trimmed() == QStringLiteral("A") && !m_active.contains(encrypted))
                m_active.insert(encrypted, key);
        }
    }

    // An active member beats a lower key that is not active: with key 5 inactive and key 9 active
    // under one ID, the result is 9. The match is by exact text, so the encryption must give the
    // same output for the same ID.
    std::optional<int> find(const QString &encrypted) const
    {
        if (auto it = m_active.constFind(encrypted); it != m_active.constEnd())
            return *it;
        if (auto it = m_any.constFind(encrypted); it != m_any.constEnd())
            return *it;
        return std::nullopt;
    }

private:
    QHash<QString, int> m_active;
    QHash<QString, int> m_any;
};

QSet<QString> existingMemberCourses(fb::Attachment &attachment, fb::Transaction &transaction)
{
    QSet<QString> keys;
    fb::Statement query(attachment, transaction, SExistingMemberCourses);
    fb::ResultSet r = query.openCursor();
    while (r.fetchNext())
        keys.insert(courseKey(r.asInt(0), r.asString(1).trimmed(),
                              r.isNull(2) ? QDateTime() : r.asDateTime(2)));
    return keys;
}

QSet<QString> existingCourseCodes(fb::Attachment &attachment, fb::Transaction &transaction)
{
    QSet<QString> codes;
    const std::vector<fb::Value> values = attachment.queryColumn(transaction, SExistingCourseCodes);
    for (const fb::Value &value : values)
        codes.insert(value.toString().trimmed());
    return codes;
}

// Widened to 64 bits because done * 100 would overflow an int from about 21.5 million lines on.
// Rounds down (1 of 3 gives 33); a total of 0 gives 100.
int percentOf(int done, int total)
{
    return total > 0 ? int(qint64(done) * 100 / total) : 100;
}

/// The line as the label may show it: the ID reduced to its last four digits.
QString shownLine(const QString &line, const QString &normalisedId)
{
    // The text before the first comma is replaced by the masked ID. A line without a comma shows
    // the masked ID alone, since the whole line may be an ID.
    const int comma = line.indexOf(QLatin1Char(','));
    const QString rest = comma < 0 ? QString() : line.mid(comma);
    return Genutil::ConvertRealMemberIDToLast4(normalisedId, false) + rest;
}

/// Runs `eachLine` over the lines in transactions of CourseImportLinesPerCommit lines, each
/// kept whole or not at all. A line that fails undoes its own transaction's lines, keeps the
/// transactions before it and raises ECourseImportStopped; `inserted` counts the records written.
template <class Line>
void inBatches(fb::Transaction &transaction, const QStringList &lines, const int &inserted,
               Line eachLine)
{
    int linesKept = 0;
    int recordsKept = 0;
    for (int i = 0; i < lines.size(); ++i) {
        try {
            eachLine(i);
        } catch (const std::exception &e) {
            transaction.rollback();
            const QString error = QString::fromUtf8(e.what());
            throw ECourseImportStopped(
                course_import_messages::SImportStopped(i + 1, linesKept, recordsKept, error), i + 1,
                linesKept, recordsKept);
        }
        if ((i + 1) % CourseImportLinesPerCommit == 0) {
            // Retaining the context lets the caller's insert statement, bound to this transaction,
            // serve the next batch. `inserted` refers to the caller's running count, which
            // eachLine has raised by now.
            transaction.commitRetaining();
            linesKept = i + 1;
            recordsKept = inserted;
        }
    }
    // Commits the last, partly filled batch, which the modulo test above does not reach.
    transaction.commit();
}

} // namespace course_import_detail

QString course_import_messages::SImportStopped(int FailedLine, int LinesKept, int RecordsKept,
                                               const QString &Error)
{
    // Both texts go into one arg call, so a "%1" inside the error message stays as it is instead
    // of being filled by a later arg.
    QString text =
        QStringLiteral("Import stopped at line %1: %2\r\r").arg(QString::number(FailedLine), Error);
    if (LinesKept == 0)
        return text + QStringLiteral("Nothing was written.");
    return text + QStringLiteral("%1 records inserted from lines 1 to %2 were kept; nothing from "
                                 "line %3 on was written.")
                      .arg(RecordsKept)
                      .arg(LinesKept)
                      .arg(LinesKept + 1);
}

// "1234567" is padded to "001234567" and becomes "001-23-4567". The dashes are part of the text
// that gets encrypted, so another layout would no longer match the stored IDs. An empty result
// makes the import pass the line over.
QString NormalizeCourseGovId(const QString &RawId)
{
    QString digits = Genutil::StripNonNumericCharacters(RawId);
    if (digits.isEmpty() || digits.size() > 9)
        return QString();
    digits = digits.rightJustified(9, QLatin1Char('0'));
    return digits.left(3) + QLatin1Char('-') + digits.mid(3, 2) + QLatin1Char('-') +
           digits.right(4);
}

TCourseImportResult ImportMemberCourseLines(fb::Attachment &Attachment, const QStringList &Lines,
                                            const TGovIdEncrypt &Encrypt,
                                            const TCourseImportProgress &Progress)
{
    TCourseImportResult result;
    fb::Transaction transaction(Attachment);
    const course_import_detail::MemberIndex members(Attachment, transaction);
    QSet<QString> existing = course_import_detail::existingMemberCourses(Attachment, transaction);
    fb::Statement insert(Attachment, transaction, course_import_detail::SInsertMemberCourse);

    course_import_detail::inBatches(transaction, Lines, result.Inserted, [&](int i) {
        ++result.Processed;
        const QStringList fields = course_import_detail::fieldsOf(Lines[i]);
        const QString id = fields.isEmpty() ? QString() : NormalizeCourseGovId(fields[0]);
        const QString course = fields.value(3);
        std::optional<int> member;
        // Encrypt runs only for a line that has an ID and a course. A line of exactly three fields
        // ends here too, as value(3) gave an empty course.
        if (fields.size() >= 3 && !course.isEmpty() && !id.isEmpty())
            member = members.find(Encrypt(id));
        if (member) {
            TDateTime completed;
            // Reached only once a member has matched, so a bad date on a line without a matching
            // member goes unreported.
            if (!TryStrToDate(fields[2], completed)) {
                result.BadDateLines << i + 1;
            } else {
                const QDateTime date = completed.toDateTime();
                const QString key = course_import_detail::courseKey(*member, course, date);
                if (!existing.contains(key)) {
                    const QString location = fields.value(4);
                    insert.setValues({*member, course, date,
                                      location.isEmpty() ? fb::Value() : fb::Value(location)});
                    insert.execute();
                    existing.insert(key);
                    ++result.Inserted;
                }
            }
        }
        // Called for passed-over lines too, so the percentage reaches 100 on the last line. It
        // runs inside the try of inBatches: a standard exception from the callback stops the
        // import and undoes the current batch.
        if (Progress)
            Progress(course_import_detail::percentOf(i + 1, int(Lines.size())),
                     course_import_detail::shownLine(Lines[i], id));
    });
    return result;
}

TCourseImportResult ImportCourseDescriptionLines(fb::Attachment &Attachment,
                                                 const QStringList &Lines,
                                                 const TCourseImportProgress &Progress)
{
    TCourseImportResult result;
    fb::Transaction transaction(Attachment);
    QSet<QString> existing = course_import_detail::existingCourseCodes(Attachment, transaction);
    fb::Statement insert(Attachment, transaction, course_import_detail::SInsertCourseCode);

    course_import_detail::inBatches(transaction, Lines, result.Inserted, [&](int i) {
        ++result.Processed;
        const QStringList fields = course_import_detail::fieldsOf(Lines[i]);
        // The line gives the description first and the code second, the insert takes them the
        // other way round. Trimming matches the form of the codes in the set.
        const QString code = fields.value(1).trimmed();
        if (fields.size() >= 2 && !code.isEmpty() && !existing.contains(code)) {
            insert.setValues({code, fields[0]});
            insert.execute();
            existing.insert(code);
            ++result.Inserted;
        }
        if (Progress)
            Progress(course_import_detail::percentOf(i + 1, int(Lines.size())), Lines[i]);
    });
    return result;
}

QString CourseImportSummary(const TCourseImportResult &Result)
{
    QString text = QStringLiteral("Import complete.\r\r") + QString::number(Result.Inserted) +
                   QStringLiteral(" records inserted.\r") + QString::number(Result.Processed) +
                   QStringLiteral(" records processed.");
    if (!Result.BadDateLines.isEmpty()) {
        QStringList numbers;
        for (int line : Result.BadDateLines)
            numbers << QString::number(line);
        text += QStringLiteral("\r\r") + course_import_messages::SSkippedBadDates +
                numbers.join(QStringLiteral(", "));
    }
    return text;
}

// Deletes the rows of all members. A failure in the delete or the commit reaches the caller as an
// exception instead of a count.
int ClearMemberCourses(fb::Attachment &Attachment)
{
    fb::Transaction transaction(Attachment);
    const auto count = Attachment.execute(transaction, course_import_detail::SDeleteMemberCourses);
    transaction.commit();
    return int(count);
}

int ClearCourseDescriptions(fb::Attachment &Attachment)
{
    fb::Transaction transaction(Attachment);
    const auto count = Attachment.execute(transaction, course_import_detail::SDeleteCourseCodes);
    transaction.commit();
    return int(count);
}

} // namespace dispatch
