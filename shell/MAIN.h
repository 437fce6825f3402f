#pragma once

// The program's main window as the program creates it: the edition layer over the
// union-administration layer, with the edition's extra commands, the Jobs and Grievance buttons,
// the tests of the user's role, the database-version check at the first show, the opening of
// the payment form and the member look-up by government ID.

#include "shell/CustYvqMAIN.h"

#include <QPointer>

class TQuery;

/// The concrete main window: one instance, held in MainForm from its creation on.
class IReportPackReport;

class TMainForm : public TCustomYvqMainForm
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *AOwner = nullptr);
    ~TMainForm() override;

    // ---- services other windows use
    /// The current database role, trimmed, is exactly "OFFSHORE_REMOTE".
    bool OffshoreUser() const;
    bool FVOXUser() const;
    bool BrevalleUser() const;
    /// Creates the payment form when none is open, then shows it (a second call brings the open
    /// one forward).
    void SafeOpenPaymentForm();
    /// The member key for an encrypted government ID in a division; -1 when the ID is empty or
    /// no member matches. The query's first parameter takes the ID, the second the division
    /// (left as it was when the division is empty).
    int GetMTIDFromSSNAndDivision(const QString &InSSN, const QString &DivisionCode,
                                  TQuery *MemberDivisionQuery);
    void OpenDuesActivityForm() override;
    /// Prepares a report-pack report for the current printer: the routing's printer first; when
    /// the report's printer still differs from the system's current one, up to three more tries
    /// with the system's name. The print dialog is switched on (never off) when asked for, or
    /// when the names differed and still differ. DoDebug shows both names.
    void SetRBPrinter(IReportPackReport *MyRBReport, bool DoShowPrintDialog, bool DoDebug);

    // ---- virtual operations
    void GetUnionInits(QString &Result) override;
    void GetDefaultZBVDirectoryPath(QString &Result) override;
    void SetupTBButtons() override;

    // ---- commands
    void DatabaseMaintenance1Click(TObject *Sender);
    void MyAuthorizedDivisions1Click(TObject *Sender);
    void Debug1Click(TObject *Sender);
    /// Names the user to the main database's session (ZBV_USER_NAME of USER_SESSION, read by
    /// the triggers); the name travels as a parameter. Raises the database's error.
    void SetSessionUserName(const QString &UserName);

    // ---- fields
    QString UserCoast, UserPort, UserPortDescription, UserEmailAddress;
    double PortTimeDifference = 0;
    double DSTAdjustTime = 0;
    bool DSTAdjust = false;
    int LastDuesTransactionMTID = 0;
    QString QuickLabelReportPath;

    // ---- components the edition adds
    TToolButton *JobsTBItem = nullptr, *GrievanceTBItem = nullptr, *JobsTB = nullptr;
    TMenuItem *QuarterlyCharges1 = nullptr, *ImportPensionDuesDeductionAmounts1 = nullptr,
              *ImportYearEndAdjustments1 = nullptr, *DeleteYearEndAdustmentBATCH1 = nullptr,
              *ImportPensionPCFAmounts1 = nullptr, *DuesStructureSetup1 = nullptr,
              *YearEndBalanceAdjustment1 = nullptr, *InactiveBalanceAdjustment1 = nullptr,
              *ImportYearEndVacationDues1 = nullptr, *UpdateDuesCheckoff1 = nullptr,
              *TerminationProcessing1 = nullptr;
    TMenuItem *MemberCards1 = nullptr, *ConvertApplicantsToMembers1 = nullptr,
              *JobsMenuItem = nullptr, *Grievances1 = nullptr, *GrievanceSummary1 = nullptr;
    TMenuItem *Contracts1 = nullptr, *ImportCourseData1 = nullptr,
              *ManageDispatchCourseRequirements1 = nullptr, *Employers1 = nullptr,
              *KrqRepresentatives1 = nullptr, *ExportAddressList1 = nullptr,
              *ManageStewards1 = nullptr;
    TMenuItem *GeneralMemberQuery1 = nullptr;
    TMenuItem *PCFLookup1 = nullptr, *Test1 = nullptr, *GrievanceSetup1 = nullptr,
              *BasicDivisionDuesAmounts1 = nullptr, *ManageBasicLocalDuesChargeAmounts1 = nullptr,
              *ExportTableData1 = nullptr, *MigrateData1 = nullptr;
    TMenuItem *MyAuthorizedDivisions1 = nullptr, *Debug1 = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void AfterStartupForms() override;
    /// The current database role (the connection's).
    virtual QString CurrentRole() const;

private:
    void buildEditionMenus();
};

/// The running main window; nullptr before it is made and after it is freed.
extern QPointer<TMainForm> MainForm;
/// The payment form made by SafeOpenPaymentForm.
extern QPointer<TForm> PaymentForm;

/// Registers the main window's class with the form utility's registry, so that start-up can make
/// it by name ("TMainForm").
void RegisterMainWindowClasses();
