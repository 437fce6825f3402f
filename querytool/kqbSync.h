#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/zbvKZWScaledForm.h"

class QTableWidget;
class TkqbModel;
class TkqbQuery;

/// " Data Model Synchronization": the table or field aliases a stored query names that the
/// data model no longer has, each with a drop-down of what the model offers now. One row per
/// unmatched name, however many there are.
class TfrmKqbSync : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbSync(QWidget *AOwner = nullptr);

    /// Fills the rows (column 0 the unmatched entry; in field mode column 2 the query table's
    /// alias and column 3 the value's). `query` null: table mode.
    void SetRows(TkqbModel *model, TkqbQuery *query, const QList<QStringList> &rows);
    /// The rows with the chosen replacements in column 1.
    QList<QStringList> Rows() const;
    /// The drop-down of row `row` (for tests and the user alike).
    class QComboBox *Choice(int row) const;
    /// OK: refused, with the message shown, while an entry has no replacement.
    bool CheckReplacements();

    TLabel *MessageLabel;
    QTableWidget *Grid;
    TButton *OKButton;
    TButton *CancelButton;
    TButton *HelpButton;
    TkqbModel *Model = nullptr;
    TkqbQuery *Query = nullptr;

private:
    QList<QStringList> fRows;
};

/// The re-mapping every query check asks through: the dialog, modal.
class TkqbAliasRemapper : public querytool::IAliasRemapper
{
public:
    bool Execute(TkqbModel *model, TkqbQuery *step, QList<QStringList> &rows) override;
};

/// Installs the dialog as the re-mapping of every query check (safe to repeat).
void InstallAliasRemapper();
