#pragma once

// The courses an employer requires of members sent to a vessel in a rating and list
// (DISPATCH_COURSE_REQUIREMENTS, identified by its five columns) and the courses it accepts
// instead (COURSE_EQUIVALENTS): the filtered lists, single-row changes, and the copy of one
// vessel's rows to another vessel of the same employer.
//
// Every routine runs in a transaction of its own on the attachment and commits before it returns;
// a failure leaves nothing written. Values travel as parameters.

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace fb {
class Attachment;
}

namespace dispatch {

/// Messages of the course requirements, byte for byte.
namespace course_messages {
inline const QString SAddRequirementNeedsFilters = QStringLiteral(
    "Before adding a new requirement record, you are required to select Employer, Vessel, "
    "Rating, and Course.  List is optional.");
inline const QString SAddEquivalentNeedsFilters = QStringLiteral(
    "Before adding a new equivalent record, you are required to select Employer, Vessel, "
    "Rating, and Course.  List is optional.");
inline const QString SNothingToRemove = QStringLiteral("Nothing to remove");
inline const QString SNothingToEdit = QStringLiteral("Nothing to edit");
inline const QString SDeleteRequirement =
    QStringLiteral("Delete current course requirement record?");
inline const QString SDeleteEquivalent = QStringLiteral("Delete current course equivalent record?");
inline const QString SEmployerRequired = QStringLiteral("Employer must be filled in.");
inline const QString SSourceVesselRequired = QStringLiteral("Source Vessel must be filled in.");
inline const QString STargetVesselRequired = QStringLiteral("Target Vessel must be filled in.");
inline const QString SRatingRequired = QStringLiteral("Rating must be filled in.");
/// The list a requirement without a list applies to.
inline const QString SAllLists = QStringLiteral("ALL");

QString NoSourceRequirements(const QString &Employer, const QString &Vessel);
QString TargetHasRequirements(const QString &Employer, const QString &Vessel);
QString RequirementsCopied(int Count, const QString &Employer, const QString &Vessel);
QString EquivalentsCopied(int Count, const QString &Employer, const QString &Vessel);
/// "Add new required course for : " with the employer, vessel, rating and list lines (the list
/// "ALL" when empty); for an equivalent "Add new equivalent course for : " with the list "None"
/// when empty and a further course line.
QString AddRequirementQuestion(const QString &Employer, const QString &Vessel,
                               const QString &Rating, const QString &List);
QString AddEquivalentQuestion(const QString &Employer, const QString &Vessel, const QString &Rating,
                              const QString &List, const QString &Course);
} // namespace course_messages

/// The filter choices of the dialog, as codes (empty: not chosen).
struct TCourseFilter
{
    QString EmployerCode;
    QString VesselCode;
    QString RatingCode;
    QString DispatchList;
    QString CourseCode;
};

/// One requirement or equivalent as listed, with the employer's name and the vessel's
/// description. Id and AltCourseCode belong to equivalents only.
struct TCourseRequirementRow
{
    int Id = 0;
    QString EmployerCode;
    QString EmployerName;
    QString VesselCode;
    QString VesselDescription;
    QString RatingCode;
    QString DispatchList;
    QString CourseCode;
    QString AltCourseCode;
};
using TCourseRequirementRows = std::vector<TCourseRequirementRow>;

/// The requirements the filter selects, by employer name, vessel description, rating, list and
/// course. No employer: every row. The vessel limits only with an employer, the rating only with
/// a vessel, the list only with all three.
TCourseRequirementRows LoadCourseRequirements(fb::Attachment &Attachment,
                                              const TCourseFilter &Filter);
/// The equivalents, limited as the requirements and, with employer, vessel and rating chosen,
/// also to the chosen course (ordered by course when no list is chosen).
TCourseRequirementRows LoadCourseEquivalents(fb::Attachment &Attachment,
                                             const TCourseFilter &Filter);

/// Writes a requirement; an empty list is stored as "ALL". The engine refuses a duplicate.
void AddCourseRequirement(fb::Attachment &Attachment, const TCourseRequirementRow &Row);
/// Writes an equivalent with a new key (returned); an empty list stays empty.
int AddCourseEquivalent(fb::Attachment &Attachment, const TCourseRequirementRow &Row);
void RemoveCourseRequirement(fb::Attachment &Attachment, const TCourseRequirementRow &Row);
void RemoveCourseEquivalent(fb::Attachment &Attachment, int Id);
/// Replaces the requirement's course; false when the row is gone.
bool ChangeRequirementCourse(fb::Attachment &Attachment, const TCourseRequirementRow &Row,
                             const QString &CourseCode);
/// Replaces the equivalent's accepted course; false when the row is gone.
bool ChangeEquivalentCourse(fb::Attachment &Attachment, int Id, const QString &AltCourseCode);

/// What "Copy Ship" is asked to do; the texts are what the user chose, for the messages.
struct TCopyShipRequest
{
    QString EmployerCode;
    QString SourceVesselCode;
    QString TargetVesselCode;
    QStringList RatingCodes;
    QString EmployerText;
    QString SourceVesselText;
    QString TargetVesselText;
};

struct TCopyShipResult
{
    int Requirements = 0;
    int Equivalents = 0;
};

/// Copies the source vessel's requirements and equivalents of the ticked ratings to the target
/// vessel in one transaction. Raises, in this order, for a missing employer, source vessel,
/// target vessel or rating, a source without requirements of those ratings, and a target that
/// already has any requirement; nothing is written then.
TCopyShipResult CopyShip(fb::Attachment &Attachment, const TCopyShipRequest &Request);

} // namespace dispatch
