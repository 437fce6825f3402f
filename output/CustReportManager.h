#pragma once

// The "Standard Reports" window: the report catalogue on tabs of a report list control, each
// report's settings page under the list, the runs of the chosen reports, and the batch list of
// reports with their copies, output files and printers, saved to and loaded from batch files.
// It is the report manager the automatic report batches run through.

#include "framework/zbvScaledForm.h"
#include "output/core/ReportCatalogue.h"
#include "output/zbvReportControl.h"
#include "processes/core/ReportBatch.h"

#include <QPointer>

#include <functional>
#include <memory>

class IReportPackReport;
class IRBSQL;
class IZorvViewer;
class TCustzbvEmailForm;
class TReportEmailDlg;
class QTemporaryDir;
class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TMenuItem;
class TMouseControlHooker;
class TPanel;
class TPopupMenu;

/// Points a report-pack report at the program's current printer, as the main window's printer
/// routing left it: the routing's printer and duplex mode first, then the name of the printer
/// that is current. The report prints with that printer's copies, paper source and duplex
/// (the report engine takes them from the program's printer). Nothing for no report.
void SetRBPrinterToCurrent(IReportPackReport *Report);

/// Adds the automatic header to a report-pack report: the name line (empty: the template's
/// file name), the first heading line (empty: option "Line1Info") and the user (empty: none).
/// Nothing for no report.
void CreateRBAutoHeader(IReportPackReport *Report, const QString &ReportName, const QString &Line1,
                        const QString &UserCode);

/// Adds the automatic header to the report open in a report-writer viewer; nothing without one.
void CreateKZWAutoHeader(IZorvViewer *Viewer);

/// The generic report manager.
class TCustomReportManagerForm : public TScaledForm, public processes::IReportBatchManager
{
    Q_OBJECT

public:
    explicit TCustomReportManagerForm(QWidget *AOwner = nullptr);
    ~TCustomReportManagerForm() override;

    // ---- virtual operations, in slot order
    virtual bool GetDoMemberDocStorage();
    virtual QString ConfirmTextFileName(const QString &DefaultName, bool AllowChange);
    virtual QString AdjustTextFileName(const QString &Name);
    /// Links the PDF files of the run's member documents to their members (asks for their
    /// description) and says how many were linked.
    virtual void MakeMemberDocumentLinks();
    virtual bool GetDirectoryEnabled();
    virtual bool ReportDateIsOK(const QString &) { return true; }
    /// The listed file found in the custom, standard or added folder; raises "Report file ...
    /// was not found.".
    virtual QString GetFullReportName(const QString &ReportFileName);
    virtual bool ReportBuilderAllowPrintToFile();
    virtual bool ValidateReport();
    /// Prepares the current report and answers its full name.
    virtual QString SetupReport();
    virtual void AfterSetupRBReport() {}
    virtual bool ShowReportListButton();
    virtual bool ShowEditButton();
    virtual void AfterSetPrinter() {}

    // ---- the catalogue
    /// Reads the groups and reports of the catalogue into the list control (again).
    void LoadCatalogue();
    /// Refreshes (or adds) the entry of a catalogue row; answers it, nullptr when skipped.
    TzbvReportListItem *RefreshEntry(const output::CatalogueRow &Row);
    void RemoveListItem(const QString &ItemName);
    void AddReportGroup(const QString &GroupName, const QString &Caption, bool AddListView);
    void RemoveReportGroup(const QString &GroupName);
    bool ReportNameIs(const QString &FileName) const;
    /// The entry selected on the active tab, or nullptr.
    TzbvReportListItem *GetCurrentReportItem() const;
    /// The names of all settings pages.
    QStringList SettingsPageNames() const;

    // ---- running
    /// The output mode of a button or menu item; any other sender means the text file.
    output::TzbvPrintMode ModeOfSender(QObject *Sender) const;
    /// Runs every selected report of the active tab, in the mode of the sender (manual); the PDF
    /// button also numbers the run and links member documents after each report.
    void RunSelectedClick(QObject *Sender);
    /// Runs the selected reports of the active tab in a mode (manual).
    void RunSelected(output::TzbvPrintMode Mode);
    /// Processes the current report in the current mode: validate, set up, choose the printer,
    /// audit, produce the output.
    void ProcessReport();
    /// Chooses the printer of the current report (its job type, else "Reports").
    void SetPrinter();
    /// Writes the audit row of the current report when AuditReports is on.
    void AuditReportAction();
    /// Adds the automatic header to the current report (of the viewer or the report pack).
    void CreateAutoHeader();
    /// Asks for an output file name ("Edit Text File Name", "Edit PDF File Name"); Cancel aborts
    /// the run. ShowFile receives the "Display" box.
    enum class OutputNameKind { Text, PDF, Archive };
    virtual QString PromptOutputFileName(OutputNameKind Kind, const QString &DefaultName,
                                         bool &ShowFile);
    QString GetTextFileName(const QString &DefaultName);
    QString GetPDFFileName(const QString &DefaultName);
    /// The archive-name prompt; raises "This report cannot be archived." for a report that has
    /// no archive kind.
    QString GetArchiveFileName(const QString &DefaultName, const QString &ReportFileName);
    /// The report-writer producers; each answers the file written.
    QString CreateOneZorvanTextFile(const QString &FileName, bool Silent);
    QString CreateOneZorvanArchive(const QString &FileName);
    QString CreateOneZorvanExcelFile(const QString &FileName, bool Silent);
    QString CreateOneZorvanPDFFile(const QString &FileName, bool Silent);
    /// Sends the current report by e-mail as the type the e-mail dialog chooses.
    void SendByEmail(const QString &Description);
    /// Runs the e-mail dialog; true when confirmed.
    virtual bool ExecuteEmailDialog(TReportEmailDlg &Dialog);
    /// Makes the form that sends the report's e-mail (the program's by default).
    static inline std::function<TCustzbvEmailForm *()> EmailFormFactory;
    /// Whether the user may edit the report's message before it goes.
    bool EmailAllowUserEdit = true;
    /// The e-mail status callback: an error box per failed message.
    void EmailError(const QString &Address, const QString &Message, const QString &Status,
                    const QString &Name);
    /// An option's value as text (empty when there is no such option).
    virtual QString OptionValue(const QString &Name);
    /// Opens a written file with the desktop.
    virtual void OpenOutputFile(const QString &FileName);
    /// The file the last report of the run wrote (shown with Display).
    QString OutputFileName;
    /// The "Display" box of the last file-name prompt.
    bool DisplayOutput = false;
    /// The query of the first data view of the report-pack report loaded last; raises "Report
    /// SQL not found" without one.
    IRBSQL *GetRBSQL();
    /// Replaces line LineNo (from 0) of that query; any failure raises "SQL edit error".
    void EditRBSQL(int LineNo, const QString &NewSQL);
    /// The report-pack report loaded last.
    std::shared_ptr<IReportPackReport> ppReport1;
    /// The parameters of that report SetupReport gave values from the settings pages; a manual
    /// run asks the user for the others its data view declares.
    QStringList SuppliedParameters;
    /// Entries "alias.FIELD" the next report-pack report takes as its ORDER BY keys, GROUP BY
    /// list and select list (ApplyFieldList); each list is emptied once applied.
    QStringList SortFieldList, GroupFieldList, SelectFieldList;
    /// The report-pack report's initialise-parameters step, before it prints: each non-empty
    /// field list applied to its statement, then emptied.
    void ReportInitializeParameters();
    /// The archive reader's device for the modes other than Print ("Printer") and Preview
    /// ("Screen"), which set it.
    QString ArchiveReaderDevice = QStringLiteral("Screen");

    // ---- batches
    void LoadBatchFromFile(const QString &FileName) override;
    int BatchCount() const override;
    void PrintBatch() override;
    void Show() override;
    void SaveBatchToFile(const QString &FileName);
    void OpenBatchFile();
    void SaveAsBatchToFile();
    void SaveBatch();
    void ClearBatch();
    void RemoveFromBatch();
    void RunBatch(output::TzbvPrintMode Mode);
    void SetBatchButtons();
    void BatchCopiesClick();
    void BatchPrinterNameClick();
    void BatchArchiveNameClick();
    void BatchTextNameClick();

    // ---- list, sorting, values
    void OpenReportListing();
    void SetSortMode(TzbvReportSortMode Mode);
    /// Shows "By Report Name" and "By File Name" as the columns allow and checks the mode.
    void UpdateSortMenu();
    /// The one-line value change of a settings page's control, stored in OPTION_VALUE.
    void ChangeReportValue(QWidget *Target);
    void SetPrintButtons();

    TzbvReportControl *zbvReportControl1 = nullptr;
    TPageControl *DialogPageControl = nullptr;
    TTabSheet *DefaultSheet = nullptr;
    TTabSheet *UserQuestionsSheet = nullptr;
    TLabel *DialogLabel = nullptr;
    TListView *SelectedListView = nullptr;
    TPanel *ButtonPanel = nullptr;
    TButton *PrintButton = nullptr, *PreviewButton = nullptr, *ArchiveButton = nullptr,
            *TextFileButton = nullptr, *ExcelButton = nullptr, *PDFButton = nullptr,
            *EmailButton = nullptr, *EditButton = nullptr, *ListButton = nullptr,
            *SetupButton = nullptr, *CloseButton = nullptr, *CustomButton = nullptr,
            *SheetButton = nullptr, *FullSSNButton = nullptr;
    TGroupBox *BatchBox = nullptr;
    TButton *LoadBatchButton = nullptr, *SaveBatchButton = nullptr, *SaveAsBatchButton = nullptr,
            *PrintBatchButton = nullptr, *PreviewBatchButton = nullptr,
            *ArchiveBatchButton = nullptr, *TextBatchButton = nullptr, *AddButton = nullptr,
            *RemoveButton = nullptr, *ClearButton = nullptr;
    TPopupMenu *ReportPopup = nullptr, *BatchPopup = nullptr, *ChangeValuePopup = nullptr;
    TMenuItem *SortReports1 = nullptr, *SortDefault1 = nullptr, *SortByName1 = nullptr,
              *SortByDescription1 = nullptr, *SortByFileName1 = nullptr, *AddToBatch1 = nullptr,
              *List1 = nullptr;
    TComboBox *PrinterCombo = nullptr;

    // ---- state
    TzbvReportListItem *CurrentReportItem = nullptr;
    TzbvReportType CurrentReportType = rtZorvan;
    output::TzbvPrintMode CurrentPrintMode = output::pmPreview;
    output::TzbvInterfaceMode CurrentInterfaceMode = output::imManual;
    QString ReportName;
    QString FullReportName;
    QString CurrentBatchFile;
    QString PDFBatchID;
    bool DoMemberDocStorage = false;
    QString DocStorageDirectory;
    output::ReportFolders Folders;
    QString ImportExportDirectory;
    bool AuditReports = false;
    bool ForceRBModal = true;
    output::TzbvRBCachePages RBCachePages = output::cpTemplate;
    /// The application type the catalogue was read for.
    QString ApplicationType;
    /// The control under the last right click.
    QPointer<QWidget> TargetControl;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    /// Reads the report folders and the import/export folder (the main window's, else the
    /// options').
    virtual void ReadFolders();
    /// The report-writer viewer of the run (the main window's, else one of the form's own).
    IZorvViewer *zorvViewer();

private:
    void buildControls();
    void buildMenus();
    TButton *button(QWidget *parent, const char *name, const QString &caption,
                    const std::function<void()> &click);
    /// Fits the columns of every list to their texts in the form's font.
    void fitListColumns();
    /// Warns when one of the four folder options is missing or invalid.
    void validateFolderOptions();
    std::vector<processes::ReportBatchEntry> batchEntries() const;
    void addBatchLine(TzbvReportListItem *Item);
    void refreshBatchLine(TListItem *Line, TzbvReportListItem *Item);
    bool m_editButtonDesigned = false;
    bool m_printerSetManually = false;
    TMouseControlHooker *m_hooker = nullptr;
    std::shared_ptr<IZorvViewer> m_viewer;
    /// A private folder for the run's temporary outputs (spreadsheets, e-mail files).
    QString privateOutputFolder();
    std::unique_ptr<QTemporaryDir> m_outputFolder;
    void produceZorvan();
    void produceReportPack();
    void produceReportPackArchive();
    /// The entry's name with a time stamp when the entry asks for one.
    QString stamped(const QString &FileName) const;
    QString entryDescription() const;
};

/// Registers the edition's report manager (ReportManager.h) and installs the report manager service
/// the automatic report batches use.
void InstallReportManager();
