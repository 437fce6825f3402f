#pragma once

// "Online Forms Configuration": makes an import type for every online form that has none yet,
// lets the import types be edited, and edits the handler rows and child handler rows of the
// chosen import type with lists of the form's data elements, the target tables and the handler
// classes.

#include "platform/ui/Forms.h"

class TButton;
class TComboBox;
class TDBGrid;
class TDataSource;
class TLabel;
class TPanel;
class TzbvDBNavigator;
class TzbvSQLDataSet;

class TCustFormstackConfigForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustFormstackConfigForm(QWidget *AOwner = nullptr);
    ~TCustFormstackConfigForm() override;

    void LoadImportTypes();
    void LoadDataElements();
    void LoadHandlers();
    void InsertImportTypes();
    void InsertThisImportType(int formId, const QString &formName);
    /// Takes the import type of the chosen item; raises "Invalid Import Type" for an item that
    /// does not start with a number.
    void ImportTypesComboCloseUp();
    void LoadImportTypesBtnClick();
    void ConfigImportTypesBtnClick();

    /// The IMPORT_TYPE_TABLE_ID being edited.
    int ImportType = 0;

    TPanel *HandlerPanel;
    TLabel *ImportTypeLabel;
    TComboBox *ImportTypesCombo;
    TButton *LoadImportTypesBtn;
    TButton *ConfigImportTypesBtn;
    TDBGrid *FSHandlerGrid;
    TPanel *ChildPanel;
    TDBGrid *FSChildHandlerGrid;
    TzbvDBNavigator *ChildNavigator;
    TComboBox *DataElementCombo;
    TComboBox *TableNameCombo;
    TComboBox *HandlerCombo;
    TzbvSQLDataSet *FSHandlerSDS;
    TzbvSQLDataSet *FSChildHandlerSDS;
    TDataSource *FSHandlerSource;
    TDataSource *FSChildHandlerSource;

protected:
    void FormShow() override;

private:
    /// Cuts display widths to 50 characters and hides the key columns.
    static void fitColumns(TDataSet *dataset, const QStringList &hidden);
    void installPickLists();
};

class TFormstackConfigForm : public TCustFormstackConfigForm
{
    Q_OBJECT

public:
    using TCustFormstackConfigForm::TCustFormstackConfigForm;
};
