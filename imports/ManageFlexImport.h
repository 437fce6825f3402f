#pragma once

// The "Manage Imports" window: the stored import layouts and, below them, the file
// columns of the current one.

#include "platform/ui/Forms.h"

class TDBGrid;
class TDataSource;
class TzbvDBNavigator;
class TzbvSQLDataSet;

class TCustManageFlexImportForm : public TForm
{
    Q_OBJECT

public:
    explicit TCustManageFlexImportForm(QWidget *AOwner = nullptr);
    ~TCustManageFlexImportForm() override;

    void FormCreate() override;
    /// Opens both lists again.
    void FormShow() override;

    TzbvSQLDataSet *LayoutSDS;
    TzbvSQLDataSet *DetailSDS;
    TzbvSQLDataSet *ChargeCodeSDS;
    TDataSource *LayoutDS;
    TDataSource *DetailDS;
    TDBGrid *LayoutGrid;
    TDBGrid *DetailGrid;
    TzbvDBNavigator *LayoutNavigator;
    TzbvDBNavigator *DetailNavigator;

private:
    void labelFields();
};

class TManageFlexImportForm : public TCustManageFlexImportForm
{
    Q_OBJECT

public:
    using TCustManageFlexImportForm::TCustManageFlexImportForm;
};
