#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <functional>

class QListWidget;
class TkqbModel;

/// "Add Table": the data model's tables; each one added goes to the diagram, and the dialog
/// stays open for more.
class TfrmKqbAddTable : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbAddTable(QWidget *AOwner = nullptr);

    /// Query mode: one database entry (the model's name, or "Data Model"), the model's table
    /// aliases sorted, "Show:" hidden.
    void FillForQuery(TkqbModel *model);
    /// Hands the selected table to the diagram; nothing without a selection.
    void AddSelected();

    TLabel *lblDatabase;
    TComboBox *cmbDatabase;
    TLabel *lblTables;
    QListWidget *lstTables;
    TRadioGroup *rgpShow;
    TButton *cmdAdd;
    TButton *cmdClose;
    TButton *cmdHelp;
    /// The table alias chosen.
    std::function<void(const QString &)> OnAddTable;

private:
    TkqbModel *m_model = nullptr;
};
