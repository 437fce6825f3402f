#pragma once

// The mailing-label wizard "Custom Label Wizard": labels, or a plain list of the same records,
// for members, for directory entries or for the rows of a stored query, or for the records a
// caller hands over (RunLabel). The labels are layout templates (".rtm") of the label template
// folder printed by the report pack over the records the wizard selected.

#include "output/core/LabelWizardRules.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TButton;
class TClientDataSet;
class TDataSet;
class TQuery;
class IReportPackReport;

namespace framework {
class IEntryQueryBuilder;
}

/// The wizard's code (product layer). Create through TForm::Create; show modally.
class TCustYvqLabelWizardForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustYvqLabelWizardForm(QWidget *AOwner = nullptr);
    ~TCustYvqLabelWizardForm() override;

    // Shared by every wizard: the folders (with a trailing separator), the chosen stored query's
    // SQL and how the current wizard was started.
    static QString QueryDirectory, LabelTemplateDirectory, StandardReportDirectory;
    static QString CustomSQLText;
    static TzbvLabelMode LabelMode;

    /// Prepares the wizard to print labels for a caller's records (see ILabelWizard).
    void RunLabel(TDataSet *DataSet, bool Single, const QString &TemplateName,
                  bool ShowSingleMultipleChoice, bool AutoMode);
    /// False when RunLabel found no printer for the labels: the wizard is then not shown.
    bool PrinterChosen() const { return m_printerChosen; }

    // The page buttons and the print buttons, as the user clicks them.
    void NextButtonClick();
    void PreviousButtonClick();
    /// One handler for the four print buttons: labels or the list, preview or printer.
    void btnPrintPreviewClick(bool List, bool Preview);
    void LayoutEditClick();
    void LayoutUpdateClick();
    void QueryEditClick();
    void QueryNewClick();

    /// Re-reads the layout and query folders into their lists.
    void RefreshLists();
    /// The choices of the record-selection page.
    labels::LabelSelection Selection() const;
    labels::LabelSort SortChoice() const;
    /// The selected layout's full file name, or empty.
    QString SelectedLayout() const;
    QString SelectedQuery() const;

    // State.
    bool HasWhere = false;
    int StartAt = 1;
    int SkippedSoFar = 0;
    QString FileNameSave;
    QString MessageText;

    // Components.
    std::unique_ptr<TQuery> LabelSDS;
    /// The records the labels read: LabelSDS, or the caller's dataset.
    QPointer<TDataSet> LabelDS;
    std::unique_ptr<framework::IEntryQueryBuilder> MemberQueryBuilder, DirectoryQueryBuilder,
        CustomQueryBuilder;

    QStackedWidget *Pages = nullptr;
    QWidget *LabelsFor = nullptr, *Select = nullptr, *CustomQuery = nullptr, *SortBy = nullptr,
            *LabelTypeSheet = nullptr, *PrintOptions = nullptr;
    TButton *PreviousButton = nullptr, *NextButton = nullptr, *CancelButton = nullptr;
    QRadioButton *SourceMember = nullptr, *SourceDirectory = nullptr, *SourceCustom = nullptr;
    // Members.
    QWidget *MemberPanel = nullptr;
    QRadioButton *GroupAll = nullptr, *GroupCategory = nullptr, *GroupSkill = nullptr,
                 *GroupCommittee = nullptr, *GroupOffice = nullptr;
    QComboBox *CategoryLookup = nullptr, *SkillLookup = nullptr, *CommitteeLookup = nullptr,
              *OfficeLookup = nullptr, *StatusLookup = nullptr, *TypeLookup = nullptr,
              *EmployerLookup = nullptr;
    QRadioButton *GroupChosen = nullptr;
    QLineEdit *MemberNumbers = nullptr;
    /// The chosen members' numbers and names, once the page has checked them.
    QLabel *ChosenMembers = nullptr;
    QCheckBox *StatusCheck = nullptr, *TypeCheck = nullptr, *EmployerCheck = nullptr;
    QLineEdit *ZipFrom = nullptr, *ZipTo = nullptr;
    QCheckBox *ActiveRecords = nullptr, *SkipNoMail = nullptr, *SkipBadAddresses = nullptr;
    QGroupBox *AddressType = nullptr;
    QRadioButton *AddressResidence = nullptr, *AddressMailing = nullptr;
    // Directory.
    QWidget *DirectoryPanel = nullptr;
    QRadioButton *DirGroupAll = nullptr, *DirGroupCategory = nullptr, *DirGroupType = nullptr;
    QComboBox *DirCategoryLookup = nullptr, *DirTypeLookup = nullptr;
    QLineEdit *DirZipFrom = nullptr, *DirZipTo = nullptr;
    // Stored queries.
    QListWidget *QueryList = nullptr;
    TButton *QueryEditButton = nullptr, *QueryNewButton = nullptr;
    QComboBox *QueryNewType = nullptr;
    // Sort.
    QGroupBox *MemberSort = nullptr, *DirectorySort = nullptr;
    QRadioButton *SortLastName = nullptr, *SortZip = nullptr, *SortSSN = nullptr,
                 *DirSortLastName = nullptr, *DirSortZip = nullptr;
    // Layouts.
    QListWidget *LayoutList = nullptr;
    TButton *LayoutEditButton = nullptr, *LayoutUpdateButton = nullptr;
    // Print options.
    QLabel *LayoutHeading = nullptr;
    TButton *SetupButton = nullptr;
    QSpinBox *Copies = nullptr, *StartAtLabel = nullptr, *RepeatCount = nullptr;
    QCheckBox *UseLabelQuantity = nullptr, *Collated = nullptr;
    QGroupBox *PrintFor = nullptr;
    QRadioButton *CurrentRecordOnly = nullptr, *SelectedRecords = nullptr;
    QGroupBox *LabelsGroup = nullptr, *ListGroup = nullptr;
    TButton *LabelsPreview = nullptr, *LabelsPrint = nullptr, *ListPreview = nullptr,
            *ListPrint = nullptr;

protected:
    void FormCreate() override;

    virtual void AddError(const QString &Item);
    /// Builds LabelSDS's statement from the selection.
    virtual void SetupSDS();
    /// Hooks that add select lines and joins to the member statement.
    virtual void SetupSDSSelect(QStringList &Lines);
    virtual void SetupSDSJoin(QStringList &Lines);
    /// Fills the look-ups of the chosen source and shows its selection panel.
    virtual void SetupLabelsFor();
    /// Collects the selection's problems into MessageText.
    virtual void SetupSelect();

    /// Looks up each typed member number and shows the members found; raises Exception naming
    /// the numbers no member has.
    void CheckChosenMembers();

    /// What the statement depends on besides the page (options, the office, today).
    virtual labels::LabelQueryContext QueryContext();
    /// Rebuilds and opens LabelSDS for the chosen source (automatic mode).
    void SetupSDSForPrint();
    /// The report pack's report the print and edit buttons load layouts into.
    virtual std::shared_ptr<IReportPackReport> CreateReport();

private:
    void buildPages();
    void goTo(QWidget *page);
    void fillLookup(QComboBox *Lookup, const QString &SQL);
    void showSortGroup();
    framework::IEntryQueryBuilder *builderFor(labels::LabelSource Source);

    bool m_printerChosen = true;
    bool m_lookupsFilled[2] = {false, false};
};
