#pragma once

// "FormStack Imports": choose a form, see its open submissions in a list whose columns the
// form's configuration defines and the answers of the chosen one, and process, delete or fetch
// it again. New submissions are fetched by the separate retrieval program, which runs in its own
// process while the window stays usable; a pause of three minutes between fetches protects the
// online service. One processed submission is one transaction.

#include "imports/core/FormStackWindows.h"
#include "imports/core/ImportContracts.h"
#include "platform/ui/Forms.h"

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class IOptionsAdapter;
class TButton;
class TClientDataSet;
class TComboBox;
class TDBGrid;
class TDataSource;
class TDatabase;
class TFSResolveAmbiguousForm;
class TFormStackImportServices;
class TFormStackImporter;
class TLabel;
class TPanel;
class TTimer;

/// The end of a run of the retrieval program, on the main thread: `error` is empty when it ran
/// to its end with exit code 0.
using TRetrievalDone = std::function<void(const QString &error)>;
/// Starts the retrieval program with its arguments and calls `done` once it has ended.
using TRetrievalStarter =
    std::function<void(const QString &program, const QStringList &arguments, TRetrievalDone done)>;

/// Runs the retrieval program in a process of its own (an argument list, no shell) and reports
/// its end on the main thread. A program that cannot be started reports "Unsuccssful
/// Retrieval!".
class TFS_ServiceThread
{
public:
    static void Start(const QString &program, const QStringList &arguments, TRetrievalDone done);
};

class TCustFormStackImportForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustFormStackImportForm(QWidget *AOwner = nullptr);
    ~TCustFormStackImportForm() override;

    // What the window is built from; tests set these before the form is created (DoCreate).
    /// The site's options (the program's options when unset).
    IOptionsAdapter *Options = nullptr;
    /// How the retrieval program is run (TFS_ServiceThread::Start when unset).
    TRetrievalStarter StartRetrieval;
    /// Shows the resolution dialog and returns its result (ShowModal when unset).
    std::function<TModalResult(TFSResolveAmbiguousForm &dialog)> ShowResolveDialog;

    void InitializeForm();
    void InitFormConfigDataset();
    void InitFormSubmissionDataset();
    void InitDetailsDataset();
    /// The chosen form id; 0 with no import type.
    int SelectedFormId() const;
    /// The submission the list stands on; 0 with none.
    int SelectedSubmissionId() const;

    void FormSelectCBCloseUp();
    void FormSubmissionsGridTitleClick(const QString &fieldName);
    void RefreshBtnClick();
    void DeleteBtnClick();
    void ResyncBtnClick();
    void RetrieveSubmissionsBtnClick();
    void ProcessSubmissionBtnClick();
    /// Imports one submission of the listed form as one transaction; the list is not rebuilt.
    /// What the handlers said goes to LastRunMessages. Raises the run's error after undoing it.
    void ProcessSubmission(int formstackId);
    void CooldownTimerTimer();
    void RetrievalTimeoutTimer();
    /// Starts a fetch unless the pause forbids it; a fetch of one submission again (`resync`)
    /// ignores the pause.
    void RetrieveSubmissions(bool resync);

    void OnGetDatasetHandler(QObject *Sender, const QString &datasetName, TDataSet *&dataset);
    void OnFailureHandler(TFormStackImporter *Sender);
    void OnAmbiguousHandler(TFormStackImporter *Sender, TDataSet *possibleMatches, bool &createNew,
                            bool &abortImport, Variant &acceptedId);
    void OnGenKeyHandler(const QString &tableName, Variant &key);

    QString FS_ServicePath;
    bool FS_ServiceFinished = true;
    bool CoolDownTimeFinished = false;
    bool FS_SyncError = false;
    TRetrievalCoolDown Cooldown;
    std::vector<TSubmissionsGridField> FSubmissionsGridConfig;
    std::map<QString, TDatasetProp> FDatasetList;
    TChildTablesList FChildTablesList;
    TTableDefaultValuesList FTableDefaultValuesList;
    std::shared_ptr<TFormStackImportServices> FImportServices;
    IAuditServicesPtr FAuditServices;
    /// The submissions list.
    std::unique_ptr<TClientDataSet> FormSubmissionsCDS;
    /// The form's import types.
    std::unique_ptr<TClientDataSet> FormConfigSDS;
    /// The open submissions of the chosen form.
    std::unique_ptr<TClientDataSet> FormSubmissionSDS;
    /// The answers of the submission the list stands on: FIELD_NAME and FieldValue.
    std::unique_ptr<TClientDataSet> FormDetailSDS;
    /// What the handlers said during the last run.
    QStringList LastRunMessages;

    TLabel *FormSelectLBL;
    TComboBox *FormSelectCB;
    TDBGrid *FormSubmissionsGrid;
    TDBGrid *FormDetailsGrid;
    TDataSource *FormSubmissionsSource;
    TDataSource *FormDetailSource;
    TButton *RetrieveSubmissionsBtn;
    TButton *ProcessSubmissionBtn;
    TButton *RefreshBtn;
    TButton *ResyncBtn;
    TButton *DeleteBtn;
    TLabel *CooldownLbl;
    TTimer *RetrievalTimeout;
    TTimer *CooldownTimer;

protected:
    void FormCreate() override;
    void FormDestroy() override;

    virtual void InitSubmissionsGrid();
    virtual void InitChildTablesList();
    /// Does nothing here; descendants may fill FTableDefaultValuesList.
    virtual void InitDatasetDefaultsList();
    /// Does nothing here.
    virtual void SetDataFromUserInput(const QString &datasetName, TDataSet *dataset);
    /// Writes every dataset of the run and commits.
    virtual void OnSuccessHandler(TFormStackImporter *Sender);
    /// The connection every run writes through (the main database's update connection).
    virtual TDatabase &ImportConnection();

private:
    void InitDatasetList();
    void addDataset(const QString &name, const QString &sql, const QString &keyColumn,
                    bool handlerKey);
    void closeDatasets();
    void setBusy(bool busy);
    void retrievalDone(const QString &error);
    IOptionsAdapter &siteOptions();
    QString lookAheadValue(const TSubmissionsGridField &field, TDataSet *answers, int formstackId);

    /// Drops the import services.
    void dropServices();

    std::unique_ptr<IOptionsAdapter> m_ownOptions;
    /// Whether the primary table named here has a generator, asked once for the services
    /// (empty: not asked yet).
    QString m_generatorTable;
    bool m_generatorExists = false;
    /// The handler rows of the listed form (the import services read them).
    std::unique_ptr<TClientDataSet> m_handlerRows;
    /// The datasets the handlers may write to, by name (owned).
    std::vector<std::unique_ptr<TDataSet>> m_targetDatasets;
    /// Datasets that got a new row for the run's target: their child rows are made once the
    /// target's own row is written.
    std::set<QString> m_newRowDatasets;
    /// The submission set aside for a fetch again; 0 with none.
    int m_resyncId = 0;
    int m_listedFormId = -1;
    QString m_sortIndex;
    bool m_busy = false;
};

class TFormStackImportForm : public TCustFormStackImportForm
{
    Q_OBJECT

public:
    using TCustFormStackImportForm::TCustFormStackImportForm;
};
