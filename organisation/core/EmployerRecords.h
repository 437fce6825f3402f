#pragma once

// What the employer form decides away from its widgets: the notification date of a contract,
// the delete and merge of an employer, each written whole or not at all, and the texts the form
// shows.

#include <QDate>
#include <QString>

namespace fb {
class Attachment;
}

namespace employer_messages {
inline const QString SHistoryExists = QStringLiteral(
    "This employer cannot be deleted because associated historical employment records exist.  "
    "It is recommended to use the \"Merge\" function to eliminate this employer record.");
inline const QString SDeleteWarning =
    QStringLiteral("This will delete this Employer record and all associated records (Contacts, "
                   "Worksites, Offices, etc).  Press OK to continue.");
inline const QString SEmployeesCaption =
    QStringLiteral("Delete Employer with existing employees in Membership data?");
inline const QString SEmployeesText = QStringLiteral(
    "You have chosen to delete an employer which has employees listed in the membership data.  "
    "Please indicate how the existing employee information should be handled:");
inline const QString SEmployeesBlank =
    QStringLiteral("Change existing employees to show no Employer code (Blank)");
inline const QString SEmployeesMove =
    QStringLiteral("Change existing employees to another employer code");
inline const QString SChangeCodeQuestion =
    QStringLiteral("You are about to change an existing employer code, Are you sure?");
inline const QString SEditCodeCaption = QStringLiteral("Edit Employer Code");
inline const QString SEditCodePrompt = QStringLiteral("Please enter a new employer code: ");
inline const QString SContractDelete =
    QStringLiteral("This will delete all associated notes and flags associated with this "
                   "contract. \rProceed?");
inline const QString STotalEmployees = QStringLiteral("Total employees: ");
inline const QString SLabelFileMissing =
    QStringLiteral("The employer Label file does not exist. Please review Menu | Tools | Options "
                   "| File Locations.");
inline const QString SNoLabelPrinter = QStringLiteral("Cannot set label printer.");
inline const QString SNoDocument = QStringLiteral("No document to transfer");
inline const QString SMoveDocument =
    QStringLiteral("Confirming move of this document to the member record for ");
inline const QString SCaption = QStringLiteral("EMPLOYER INFORMATION");
/// The stored report of the employer's active members (its Report button).
inline const QString SActiveMemberEmployeesReport = QStringLiteral("Active Member Employees.kzw");
} // namespace employer_messages

namespace organisation {

/// The date by which the union is reminded of a contract's expiry: none for an empty expiry
/// (or one not later than day 100 of the day count, as the old records mark "no date"). A past
/// expiry is carried to its anniversary in `today`'s year, or the next year when that has passed
/// too; the notification is the 15th of that month, or of the month before when the day is
/// below 15. 29 February in a year without it counts as 28 February.
QDate ContractNotificationDate(const QDate &expire, const QDate &today);

/// EMPLOYMENT_HISTORY rows of the employer.
int EmploymentHistoryCount(fb::Attachment &db, const QString &employerCode);

/// Deletes the employer in one transaction: refuses with SHistoryExists while employment history
/// exists, clears MEMBER.EMPLOYER_CODE of its members first when `blankEmployees` is set, then
/// deletes the row (the schema removes its detail rows). Raises the engine's error otherwise;
/// nothing is written unless all of it is.
void DeleteEmployer(fb::Attachment &db, const QString &employerCode, bool blankEmployees);

/// Runs MERGE_EMPLOYER(good, bad) in one transaction and commits; on any error rolls back and
/// raises it, leaving both employers as they were.
void MergeEmployer(fb::Attachment &db, const QString &goodEmployer, const QString &badEmployer);

} // namespace organisation
