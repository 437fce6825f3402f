#pragma once

// The registration dialog of the member window (a new registration on a dispatch list or the
// edit of one) and the review of the member's last assignment dates before a new registration.
// Both edit a copy of the row the member window hands over and never write to the database: the
// member window writes the row, with its audit, after OK.

#include "framework/zbvScaledForm.h"
#include "members/core/DispatchServices.h"

#include <QHash>

class QDateTimeEdit;
class QLabel;
class TButton;
class TComboBox;
class TEdit;
class TLabel;

class TRegistrationDetailDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TRegistrationDetailDlg(QWidget *AOwner = nullptr);

    /// Opens the look-ups and shows the row (the PERMIT list only when asked).
    void Load(const members::TRegistrationDialogRequest &Request);
    /// Writes the controls into the row.
    void Store(members::TDispatchRow &Row) const;
    /// Recomputes the expiration date from the registration date and the list's months.
    void UpdateExpirationDate(const QString &BookName);
    /// Shows the registered employer for the CE list only.
    void UpdateEmployerVisibility();
    /// Reopens the employer look-up sorted by code or by name and keeps the chosen employer.
    void SetEmployerSortByCode(bool ByCode);

    TLabel *TopLabel = nullptr;
    TLabel *NameLabel = nullptr;
    TComboBox *BookCombo = nullptr;
    QDateTimeEdit *RegistrationDatePicker = nullptr;
    QDateTimeEdit *ExpirationDatePicker = nullptr;
    TComboBox *PortCombo = nullptr;
    TComboBox *ClassificationCombo = nullptr;
    QDateTimeEdit *ReturnToWorkPicker = nullptr;
    QDateTimeEdit *ReturnToUSAPicker = nullptr;
    QDateTimeEdit *LastDischargePicker = nullptr;
    TComboBox *StatusCombo = nullptr;
    TEdit *RemarksEdit = nullptr;
    TLabel *EmployerLabel = nullptr;
    TComboBox *EmployerCombo = nullptr;
    QAction *ClearEmployerItem = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;

private:
    void okClick();
    void bookPicked();

    bool m_inserting = false;
    QString m_mostRecentBook;
    QString m_lastBook;
    QHash<QString, int> m_expireMonths;
    members::TDispatchRow m_row;
};

class TReviewAssignmentDatesDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TReviewAssignmentDatesDlg(QWidget *AOwner = nullptr);

    void Load(const members::TDispatchRow &Assignment);
    void Store(members::TDispatchRow &Assignment) const;

    QLabel *NoteLabel = nullptr;
    QDateTimeEdit *OriginalStartPicker = nullptr;
    QDateTimeEdit *OriginalDischargePicker = nullptr;
    QDateTimeEdit *ActualStartPicker = nullptr;
    QDateTimeEdit *ActualDischargePicker = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
};

namespace dispatch {
/// The member window's registration dialog: true on OK with the row updated.
bool RunRegistrationDetail(members::TRegistrationDialogRequest &Request);
/// The review of the last assignment: true on OK with the actual dates in the row.
bool RunReviewAssignmentDates(QObject *Owner, members::TDispatchRow &Assignment);
/// The member's name as the member window shows it (empty for another owner).
QString MemberNameOf(QObject *Owner);
} // namespace dispatch
