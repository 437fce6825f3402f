#pragma once

// The port relief dialogs of the member window: the PRO registration, the PRO dispatch with its
// pick of a port relief request, and the chooser of the watch the member takes. Both edit a copy
// of the row; the member window writes it after OK, and the database takes the watch in the same
// transaction (refusing a watch that is already full and closing the request with its last one).

#include "dispatch/core/DispatchRules.h"
#include "dispatch/core/ProWatches.h"
#include "framework/zbvScaledForm.h"

class QDateTimeEdit;
class QTimeEdit;
class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;

class TPRORegistrationDetailDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TPRORegistrationDetailDlg(QWidget *AOwner = nullptr);

    void Load(const members::TProDialogRequest &Request);
    void Store(members::TDispatchRow &Row) const;
    /// The member window sets the expiration; nothing to do here.
    void UpdateExpirationDate(const QString &) {}

    TLabel *TopLabel = nullptr;
    TLabel *NameLabel = nullptr;
    TEdit *ContactPhoneEdit = nullptr;
    QDateTimeEdit *RegistrationDatePicker = nullptr;
    QDateTimeEdit *ExpirationDatePicker = nullptr;
    TComboBox *StatusCombo = nullptr;
    TEdit *RemarksEdit = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
};

class TWhichShiftDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TWhichShiftDlg(QWidget *AOwner = nullptr);

    /// Shows, enables, labels and ticks the watches of a request.
    void Prepare(const dispatch::TWatchCounts &Counts);
    /// The watch taken: the first when its option is visible and ticked, else the second, else
    /// the day watch.
    dispatch::TWatch Chosen() const;

    TRadioButton *FirstWatchRB = nullptr;
    TRadioButton *SecondWatchRB = nullptr;
    TRadioButton *DayWatchRB = nullptr;
    TLabel *FirstWatchLabel = nullptr;
    TLabel *SecondWatchLabel = nullptr;
    TLabel *DayWatchLabel = nullptr;
    TButton *OKBtn = nullptr;
};

class TPRODispatchMemberDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TPRODispatchMemberDlg(QWidget *AOwner = nullptr);

    void Load(const members::TProDialogRequest &Request);
    void Store(members::TDispatchRow &Row) const;

    /// Picks a port relief request, asks for the watch and copies the request into the
    /// assignment. A request with every watch filled is refused.
    void CompanyRequestsClick();
    /// What the pick does once the request is chosen: the watch (asked through `ChooseWatch`),
    /// then the request's values.
    void TakeRequest(const dispatch::TJobOrder &Order);
    /// Asks for the watch; tests replace it.
    std::function<dispatch::TWatch(const dispatch::TWatchCounts &Counts)> ChooseWatch;

    /// The request the assignment will close when it is saved (0 when none).
    int JobRequestID = 0;

    TLabel *TopLabel = nullptr;
    TLabel *NameLabel = nullptr;
    TComboBox *EmployerCombo = nullptr;
    TComboBox *VesselCombo = nullptr;
    TEdit *BerthEdit = nullptr;
    QDateTimeEdit *EffectiveDatePicker = nullptr;
    QTimeEdit *StartTimeEdit = nullptr;
    TEdit *EndTimeEdit = nullptr;
    TEdit *RemarksEdit = nullptr;
    TButton *CompanyRequestsBtn = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;

private:
    void okClick();
    void loadEmployers(bool ByCode);
    void loadVessels();
    void showRow();

    bool m_vesselsByCode = false;
    members::TDispatchRow m_row;
};

namespace dispatch {
bool RunPRORegistrationDetail(members::TProDialogRequest &Request);
bool RunPRODispatchMember(members::TProDialogRequest &Request);
} // namespace dispatch
