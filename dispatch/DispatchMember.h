#pragma once

// The dispatch dialog of the member window: a new assignment of a registered member (or the
// edit of the most recent one), filled by hand or from an employer's job order, checked for the
// employer's job-order rule, duration, relief, pay start, the rating against the member's licence
// and the courses the job requires. It edits a copy of the row; the member window writes the
// assignment with the registration change and its audit after OK.

#include "dispatch/core/DispatchRules.h"
#include "framework/zbvScaledForm.h"

#include <QHash>

class QDateTimeEdit;
class QSpinBox;
class TButton;
class TComboBox;
class TEdit;
class TLabel;

class TDispatchMemberDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TDispatchMemberDlg(QWidget *AOwner = nullptr);

    void Load(const members::TDispatchDialogRequest &Request);
    void Store(members::TDispatchRow &Row) const;

    /// Picks a job order from the Available Jobs list and copies it into the assignment.
    void ActiveJobOrdersClick();
    /// Copies a job order into the assignment (what a pick does after the list closes).
    void TakeJobOrder(const dispatch::TJobOrder &Order);
    /// Company, vessel and rating, the job-order rule, then the course check's answer.
    bool ValidateRequiredData(bool ReviewMode);
    /// The employer chosen by the user: its name copied, the vessel cleared, the job-order rule
    /// told.
    void EmployerPicked();
    void SetShowAllRatings(bool All);

    QString TargetList;
    QString MemberLicenseRating;
    bool CompanyRequest = false;

    TLabel *TopLabel = nullptr;
    TLabel *NameLabel = nullptr;
    TComboBox *EmployerCombo = nullptr;
    TComboBox *VesselCombo = nullptr;
    TComboBox *RatingCombo = nullptr;
    QDateTimeEdit *DispatchDatePicker = nullptr;
    TComboBox *PortToCombo = nullptr;
    TComboBox *PortFromCombo = nullptr;
    QDateTimeEdit *PayStartPicker = nullptr;
    TComboBox *AssignmentTypeCombo = nullptr;
    QSpinBox *DurationSpin = nullptr;
    TEdit *RemarksEdit = nullptr;
    TEdit *RelievingEdit = nullptr;
    TComboBox *ReasonCombo = nullptr;
    TButton *ActiveJobOrdersBtn = nullptr;
    TButton *CourseCheckBtn = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
    QAction *ShowAllRatingsItem = nullptr;
    QAction *ShowCommonRatingsItem = nullptr;

private:
    void okClick();
    void loadEmployers(bool ByCode);
    void loadVessels();
    void loadRatings();
    void showRow();
    [[noreturn]] void failCheck(QWidget *Control, const QString &Message);

    bool m_inserting = false;
    bool m_vesselsByCode = false;
    bool m_showAllRatings = false;
    QHash<QString, QString> m_companyRequestRequired;
    members::TDispatchRow m_row;
};

namespace dispatch {
/// The member window's dispatch dialog: true on OK with the row updated.
bool RunDispatchMember(members::TDispatchDialogRequest &Request);
} // namespace dispatch
