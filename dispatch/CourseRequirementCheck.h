#pragma once

// The course check before a dispatch is accepted: which of the courses the employer requires for
// the vessel, rating and list the member lacks, with the user's choice to cancel or override.

#include "dispatch/core/CourseCheck.h"
#include "framework/core/GenutilSql.h"
#include "framework/zbvScaledForm.h"

#include <QString>

class QAction;
class QLabel;
class QTabWidget;
class QTableWidget;
class QWidget;
class TBitBtn;
class TButton;

namespace dispatch {

/// True when the dispatch may go ahead: nothing is missing, or the user overrode the check with a
/// note. In review mode the requirements are shown even when nothing is missing.
bool ValidateRequiredCourses(int InMTID, const QString &EmployerCode, const QString &VesselCode,
                             const QString &RatingCode, const QString &DispatchList,
                             bool ReviewMode, QWidget *Parent = nullptr);

/// The attachment of the connection the session knows by that name; raises when there is none.
fb::Attachment &CourseAttachment(const QString &DatabaseName);

namespace coursecheck_messages {
inline const QString SCaption = QStringLiteral("Course Requirements");
inline const QString SMissingHeading =
    QStringLiteral("The member is missing one or more of the required courses shown above.");
inline const QString SMustEnterNote =
    QStringLiteral("You must either enter an override note or cancel the dispatch.");
inline const QString SOverrideNoteType = QStringLiteral("DISPATCH OVERRIDE");
inline const QString SShowAll = QStringLiteral("Show All Course Requirements");
} // namespace coursecheck_messages

} // namespace dispatch

/// The requirements of one check with the member's courses; ends with mrYes only after an
/// override whose note was recorded, with mrAbort on Cancel and mrOk in review mode.
class TValidateCourseRequirementsDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TValidateCourseRequirementsDlg(QWidget *AOwner = nullptr);

    /// Shows the requirements (all of them, met and missing) and the member's courses; review
    /// mode offers only "Ok".
    void Load(int MemberTableID, const dispatch::TRequiredCourses &Requirements,
              const dispatch::TMemberCourses &Courses, bool ReviewMode);
    /// Ticked: every requirement is listed; unticked: only the missing ones.
    void SetShowAllRequirements(bool ShowAll);
    void OverrideBtnClick();
    /// Sorts the member's courses on a column and remembers it for the user.
    void SortMemberCourses(int Column);

    QString DatabaseName = Genutil::MainDatabaseName;
    QTabWidget *PageControl = nullptr;
    QTableWidget *RequirementGrid = nullptr;
    QTableWidget *MemberCourseGrid = nullptr;
    QLabel *HeadingLabel = nullptr;
    TButton *OverrideBtn = nullptr;
    TBitBtn *CancelBtn = nullptr;
    TBitBtn *OkBtn = nullptr;
    TBitBtn *YesBtn = nullptr;
    TBitBtn *NoBtn = nullptr;
    QAction *ShowAllAction = nullptr;

private:
    void fillRequirements();
    void fillMemberCourses();

    int FMemberTableID = 0;
    dispatch::TRequiredCourses FRequirements;
    dispatch::TMemberCourses FCourses;
};
