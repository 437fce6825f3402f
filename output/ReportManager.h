#pragma once

// The edition's layer of the report manager, the class "Standard Reports" opens by name: the
// settings pages of the edition's own reports (dues and financial status, finance months and
// years, member counts, shipping and assignment lists, payments, pilot invoices, late-fee
// waivers, employer reports), whose values set up a report before it runs, and the window of
// a user of one division, who sees only that division's reports: the catalogue's group named
// "OffshoreGroup", or the group captioned "Brevalle" or "Fvox".

#include "output/CustReportManager.h"
#include "output/core/ReportManagerSetup.h"

class TCheckBox;
class TComboBox;
class TDateTimePicker;
class TLabel;
class TRadioButton;
class TRadioGroup;
class TzbvDBPeriodSpin;

/// A look-up of code rows: shows "code - name" (or the code), answers the chosen code.
class TEditionLookup : public TComboBox
{
    Q_OBJECT

public:
    explicit TEditionLookup(QWidget *parent = nullptr);
    /// Fills the list from a statement's first column (the code) and its DisplayColumn (the
    /// text shown; the code when empty); with KeyColumn each row also keeps that column, by
    /// which Filter narrows the list. Nothing without a connection.
    void Open(const QString &SQL, const QString &DisplayColumn = QString(),
              const QString &KeyColumn = QString(), const QList<QVariant> &Params = {});
    /// Shows only the rows whose key is Key (all rows for an empty Key).
    void Filter(const QString &Key);
    QString Code() const;
    /// Chooses the row of the code; an unknown code empties the choice.
    void SetCode(const QString &Code);
    void Clear();
    /// Called when the user chooses a row.
    std::function<void()> OnChoose;

private:
    struct Row
    {
        QString code, display, key;
    };
    QList<Row> m_rows;
    void fill(const QString &Key);
};

/// The edition's report manager.
class TReportManagerForm : public TCustomReportManagerForm
{
    Q_OBJECT

public:
    explicit TReportManagerForm(QWidget *AOwner = nullptr);

    enum TDivisionUser { duNone, duOffshore, duBrevalle, duFvox };

    // ---- overrides
    QString GetFullReportName(const QString &ReportFileName) override;
    bool ReportBuilderAllowPrintToFile() override { return true; }
    QString SetupReport() override;
    bool ShowEditButton() override;

    // ---- own operations
    /// The division number of rgDivision.
    int ConvertrgDivisionIndexToDivisionNumber() const;
    /// Narrows the vessel look-up to the vessels of the company look-up's employer.
    void RefreshVesselLookup();
    /// The values of the settings pages.
    output::edition::EditionReportSettings Settings() const;
    /// The division whose reports alone the user sees (the main window's role tests).
    virtual TDivisionUser DivisionUser() const;
    /// The current database role and user allow the Edit button.
    virtual bool EditAllowed() const;
    /// The page names of the edition's settings pages.
    static QStringList EditionPageNames();

    // ---- settings pages and their controls (named as the saved settings and the focus
    // rules name them)
    TTabSheet *FSDuesTab = nullptr, *PickAMonth = nullptr, *PickAYear = nullptr,
              *MemberCountTab = nullptr, *ShippingListTab = nullptr, *AssignmentListTab = nullptr,
              *PaymentsTab = nullptr, *PortCodeTab = nullptr, *PicakADate = nullptr,
              *PROShippingListTab = nullptr, *PROAssignmentTab = nullptr,
              *DivisionEmployerTab = nullptr;
    TzbvDBPeriodSpin *QuarterSpin = nullptr, *MonthSpin = nullptr, *YearSpin = nullptr,
                     *FSYearSpin = nullptr;
    TLabel *QuarterLabel = nullptr, *YearLabel = nullptr, *MemberTypeLabel = nullptr;
    TRadioGroup *rgDivision = nullptr, *rgStartOf = nullptr, *rgGroupBy = nullptr,
                *rgDivisionPlus = nullptr, *rgReportOutput = nullptr, *rgShipPort = nullptr,
                *rgShipList = nullptr, *rgAssignPort = nullptr, *rgCompany = nullptr,
                *rgVessel = nullptr, *rgRating = nullptr, *rgList = nullptr, *rgStyle = nullptr,
                *rgPayPort = nullptr, *rgProShipPort = nullptr, *rgDivisionEmployer = nullptr;
    TEditionLookup *MemberTypeLookup = nullptr, *ShippingPortLookup = nullptr,
                   *BookLookup = nullptr, *AssignPortLookup = nullptr, *CompanyLookup = nullptr,
                   *VesselLookup = nullptr, *RatingLookup = nullptr, *ListLookup = nullptr,
                   *PaymentPortLookup = nullptr, *PilotPortLookup = nullptr,
                   *ProShippingPortLookup = nullptr, *ProAssignPortLookup = nullptr,
                   *EmployerLookup = nullptr;
    TCheckBox *cbAllMemberTypes = nullptr, *cbLimitKrq = nullptr, *cbOnlyKrq = nullptr,
              *cbWebActive = nullptr, *cbWebInactive = nullptr, *cbMembersOnly = nullptr;
    TRadioButton *rbSortRegDate = nullptr, *rbSortName = nullptr, *rbAssignDateSort = nullptr,
                 *rbRegDateSort = nullptr, *rbRatingSort = nullptr, *rbSortTransDate = nullptr,
                 *rbSortPayName = nullptr;
    TDateTimePicker *CutOffDate = nullptr, *AssignStartDate = nullptr, *AssignEndDate = nullptr,
                    *PaymentStartDate = nullptr, *PaymentEndDate = nullptr,
                    *RequestedSinceDate = nullptr, *DateFromEdit = nullptr;
    TPanel *PaymentPortPanel = nullptr;
    TLabel *InvisiblePortLabel = nullptr, *InvisibleBookLabel = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    /// Whether the user is an Offshore user authorised for at most one division (then the
    /// payments page has no port choice: the user's port is taken).
    virtual bool SinglePortUser() const;
    /// The main window's user port.
    virtual QString UserPort() const;

private:
    void buildPages();
    void openLookups();
    void divisionChanged();
    void employerDivisionChanged();
    void reportSelectionChanged();
    void setDefaultPeriods();
    void applyDivisionUser();
    void loadSavedSettings();
    void saveSettings();
    struct MemberTypeRow
    {
        QString type, division;
    };
    QList<MemberTypeRow> m_memberTypes;
};
