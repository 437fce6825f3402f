#pragma once

// The grievance set-up window ("Grievance Setup"): the catalogues of step, event and detail field
// types, the steps, events and fields of each contract's procedure (or of "*" when one procedure
// serves everyone), and the articles and sections grievances cite. Every change stays pending
// until Save, which writes all of them in one transaction.

#include "framework/Entry.h"
#include "organisation/core/GrievanceRules.h"

class TBitBtn;
class TComboBox;
class TDataSet;
class TDataSource;
class TLabel;
class TPanel;
class TcsPageControl;
class TcsTabSheet;
class TzbvBatchSQLDataset;
class TzbvDatasetAssistant;
class TzbvDBGrid;
class TzbvSQLDataSet;

class TCustomGrievSetupForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TCustomGrievSetupForm(QWidget *AOwner = nullptr);
    ~TCustomGrievSetupForm() override;

    /// Arranges the window for the mode and opens the datasets; the show passes the mode of the
    /// option "GrievanceMode".
    virtual void SetupForGrievanceMode(TGrievanceMode NewMode);
    TGrievanceMode GrievanceMode() const { return FGrievanceMode; }

    void SaveButtonClick(TObject *Sender);
    void RevertButtonClick(TObject *Sender);
    void SetButtonStates();
    /// Chooses the contract of the "Contract Setup" tab (gmMultiple).
    void ContractComboChange(TObject *Sender);
    /// Chooses the contract of the "Articles and Sections" tab (gmMultiple).
    void ArticleContractComboChange(TObject *Sender);
    /// Whether any set-up dataset holds unsaved changes.
    bool HasPendingChanges() const;

    TcsPageControl *PageControl1;
    TcsTabSheet *GeneralSheet;
    TcsTabSheet *ContractSheet;
    TcsTabSheet *ArticleSheet;
    TPanel *ContractPanel;
    TComboBox *ContractCombo;
    TPanel *ArticleContractPanel;
    TComboBox *ArticleContractCombo;
    TPanel *ButtonPanel;
    TBitBtn *SaveButton;
    TBitBtn *RevertButton;
    TBitBtn *CloseButton;

    TzbvSQLDataSet *ContractSDS;
    TzbvSQLDataSet *ArticleContractSDS;
    TzbvBatchSQLDataset *StepTypeBDS;
    TzbvBatchSQLDataset *EventTypeBDS;
    TzbvBatchSQLDataset *FieldTypeBDS;
    TzbvBatchSQLDataset *StepsBDS;
    TzbvBatchSQLDataset *EventsBDS;
    TzbvBatchSQLDataset *FieldsBDS;
    TzbvBatchSQLDataset *ArticlesBDS;
    TzbvBatchSQLDataset *SectionsBDS;
    TDataSource *ContractSource;
    TDataSource *ArticleContractSource;
    TDataSource *StepTypeSource;
    TDataSource *EventTypeSource;
    TDataSource *FieldTypeSource;
    TDataSource *StepsSource;
    TDataSource *EventsSource;
    TDataSource *FieldsSource;
    TDataSource *ArticlesSource;
    TDataSource *SectionsSource;
    TzbvDBGrid *StepTypesGrid;
    TzbvDBGrid *EventTypesGrid;
    TzbvDBGrid *FieldTypesGrid;
    TzbvDBGrid *StepsGrid;
    TzbvDBGrid *EventsGrid;
    TzbvDBGrid *FieldsGrid;
    TzbvDBGrid *ArticlesGrid;
    TzbvDBGrid *SectionsGrid;
    TzbvDatasetAssistant *SetupAssistant;

protected:
    void FormShow(TObject *Sender) override;
    void FormCloseQuery(TObject *Sender, bool &CanClose) override;

private:
    void wireDerivedFields();
    void wireInUseChecks();
    void openCatalogues();
    QStringList contractCodes() const;

    TGrievanceMode FGrievanceMode = gmSingle;
};

class TGrievSetupForm : public TCustomGrievSetupForm
{
    Q_OBJECT

public:
    using TCustomGrievSetupForm::TCustomGrievSetupForm;
};

/// The text of a field type (PARAMETER_DATATYPE) and back: "Text" 1, "Date" 9, "Memo" 16,
/// "True/False" 5, "Integer" 3.
QString GrievFieldTypeText(int dataType);
int GrievFieldTypeNumber(const QString &text);
