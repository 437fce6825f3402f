#pragma once

// The Available Jobs dialog: the open job requests of employers, as the dispatch office's job
// board (`ShowJobs`: job, port relief and company requests, a port filter, reports and their
// e-mail) and as the job-order picker of the dispatch dialogs. The availability of a request on
// the members' job board is changed through `ChangeAvailabilityStatus`.

#include "dispatch/core/DispatchRules.h"
#include "dispatch/core/JobRequestRules.h"
#include "framework/Entry.h"
#include "framework/zbvScaledForm.h"

#include <QHash>

class QLabel;
class TButton;
class TComboBox;
class TDataSource;
class TLabel;
class TRadioButton;
class TzbvDBGrid;
class TzbvSQLDataSet;

class TJobDispatchDlg : public TEntryForm
{
    Q_OBJECT

public:
    explicit TJobDispatchDlg(QWidget *AOwner = nullptr);
    ~TJobDispatchDlg() override;

    /// The job board: shows the dialog modally with all three kinds of request and frees it.
    static void ShowJobs();

    /// The job board's set-up (select captioned "&OK", no cancel, the three kinds offered).
    void ConfigureAsJobBoard();
    /// The picker of a dispatch dialog: the kind fixed, its buttons hidden.
    void ConfigureAsPicker(dispatch::TJobListKind Kind, bool HidePortAndReports);

    /// Reopens the list and applies the filter and the sort.
    void RefreshList();
    /// The filter of the chosen port and kind (raises when the port is not in the port list).
    void ApplyFilter();
    void ApplySort();
    dispatch::TJobListKind Kind() const;
    /// Runs the availability change for the current row and writes a new status.
    void ChangeAvailability();
    void CloseJob(bool Reopen);
    /// Prints, previews or e-mails the template of the chosen kind for the current row (One) or
    /// the list as filtered.
    enum class TReportAction { Print, Preview, Email };
    void RunReport(TReportAction Action, bool One);

    bool GetValidSelection() const;
    dispatch::TJobOrder CurrentJobOrder() const;
    QString GetEmployerCode() const { return CurrentJobOrder().EmployerCode; }
    QString GetVesselCode() const { return CurrentJobOrder().VesselCode; }
    QString GetRatingCode() const { return CurrentJobOrder().RatingCode; }
    QString GetPortCode() const { return CurrentJobOrder().PortCode; }
    int GetJobRequestTableId() const { return CurrentJobOrder().JobRequestTableId; }
    QString GetAssignmentType() const;
    QString GetTermReason() const;

    TzbvSQLDataSet *JobRequestSDS = nullptr;
    TzbvSQLDataSet *PortSDS = nullptr;
    TDataSource *JobRequestSource = nullptr;
    TRadioButton *JobRequestsRB = nullptr;
    TRadioButton *PRORequestsRB = nullptr;
    TRadioButton *CompanyRB = nullptr;
    TLabel *PortLabel = nullptr;
    TComboBox *PortCombo = nullptr;
    TLabel *InstructionLabel = nullptr;
    TzbvDBGrid *JobGrid = nullptr;
    TzbvDBGrid *PROGrid = nullptr;
    TButton *SelectBtn = nullptr;
    TButton *CancelBtn = nullptr;
    TButton *AvailabilityBtn = nullptr;
    TButton *PrintOneBtn = nullptr;
    TButton *EmailOneBtn = nullptr;
    TButton *PrintAllBtn = nullptr;
    TButton *EmailAllBtn = nullptr;
    TButton *PreviewOneBtn = nullptr;
    TButton *PreviewAllBtn = nullptr;
    TButton *RefreshBtn = nullptr;
    TButton *CloseJobBtn = nullptr;
    TButton *ReopenJobBtn = nullptr;
    TButton *EditReportBtn = nullptr;

    QString FUserPort;
    bool FButtonAlwaysEnabled = false;
    /// The standard report folder the templates are read from (the site's option).
    QString ReportFolder;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    TzbvDBGrid *visibleGrid() const;
    void updateActions();
    void sortTitleClicked(TzbvDBGrid *grid, int column);
    void relocate(int key);

    bool m_shown = false;
    QHash<QString, bool> m_descending;
};

class TJobAvailabilityDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TJobAvailabilityDlg(QWidget *AOwner = nullptr);

    TRadioButton *HomePortRB = nullptr;
    TRadioButton *AllPortsRB = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
};

namespace dispatch {
/// The availability a request gets: empty when the user is not of the request's port (after the
/// refusal message), when the dialog is cancelled or when the status chosen is the current one.
QString ChangeAvailabilityStatus(const QString &OriginatingPort,
                                 const QString &OriginatingPortDescription,
                                 const QString &OriginatingCoast,
                                 const QString &CurrentAvailabilityStatus);
} // namespace dispatch
