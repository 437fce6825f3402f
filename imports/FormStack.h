#pragma once

// "Form Stack Submissions": the older, fixed-layout way to turn a membership application
// submitted online into a member. It lists every submission not yet linked to a member, shows its
// answers, and "Import Member" creates the member, or updates a likely duplicate with an audit
// entry per changed column (imports/core/FormStackReview.h does the writing).

#include "imports/core/FormStackReview.h"
#include "imports/core/ImportContracts.h"
#include "platform/ui/Forms.h"

#include <memory>

class TButton;
class TClientDataSet;
class TDBGrid;
class TDataSource;
class TDatabase;

class TCustFormStackForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustFormStackForm(QWidget *AOwner = nullptr);
    ~TCustFormStackForm() override;

    /// Reopens the submissions and the answers of the current one.
    void RefreshDatasets();
    void CreateMemberButtonClick();
    void DeleteBtnClick();
    /// The submission the list stands on; 0 with none.
    int SelectedSubmissionId() const;
    /// Supplies the existing-member dataset for the name MEMBER (any case), opened for the
    /// import services' target; nothing in this window calls it.
    void OnGetDataset(QObject *Sender, const QString &datasetName, TDataSet *&dataset);

    /// Not used by this window.
    IImportServicesPtr FImportServices;
    std::unique_ptr<TCustFormStackDataContainer> FormStackDataContainer;

    TDBGrid *SummaryGrid;
    TDBGrid *DetailGrid;
    TButton *CreateMemberButton;
    TButton *DeleteBtn;
    TButton *ReportBtn;
    TDataSource *SummarySource;
    TDataSource *DetailSource;
    /// The submissions not yet linked to a member.
    std::unique_ptr<TClientDataSet> FormStackSummarySDS;
    /// The current submission's answers with FieldValueDisplay.
    std::unique_ptr<TClientDataSet> FormDetailSDS;

protected:
    void FormShow() override;
    /// The site and session the import writes for.
    virtual TFormStackReviewSite ReviewSite();
    /// The connection the import writes through (the main database's update connection).
    virtual TDatabase &ImportConnection();

private:
    void refreshDetails();
    std::unique_ptr<TClientDataSet> m_existingMember;
};

class TFormStackForm : public TCustFormStackForm
{
    Q_OBJECT

public:
    using TCustFormStackForm::TCustFormStackForm;
};
