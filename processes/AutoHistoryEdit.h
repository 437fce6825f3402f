#pragma once

// The "Edit History Process" window: one saved history process, its member query, its reminder
// schedule and, on the page "Fields", the history fields of its charge code.

#include "framework/ProcessEntry.h"

#include <QHash>
#include <QPointer>

class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TzbvDBGrid;
class TzbvDBListView;
class TzbvDBNavigator;
class TzbvSQLDataSet;

/// The tables a history field can come from.
inline const QStringList HistoryTableNames = {
    QStringLiteral("MEMBER"), QStringLiteral("MEMBER_WORK"), QStringLiteral("MEMBER_OTHER"),
    QStringLiteral("MEMBER_BINARY"), QStringLiteral("PAYMENT")};

class TCustomAutoHistoryEditForm : public TProcessEntryForm
{
    Q_OBJECT

public:
    explicit TCustomAutoHistoryEditForm(QWidget *AOwner = nullptr);
    ~TCustomAutoHistoryEditForm() override;

    /// Fills the field-name list with the columns of the chosen table (empty when none is
    /// chosen or it cannot be read).
    void TableNameComboChange(TObject *Sender);
    /// Reopens the field list for the definition's charge code.
    void OpenFieldList();

    TLabel *CodeLabel;
    TDBEdit *CodeEdit;
    TLabel *DescriptionLabel;
    TDBEdit *DescriptionEdit;
    TLabel *ChargeCodeLabel;
    TDBComboBox *ChargeCodeCombo;
    TcsTabSheet *FieldsSheet;
    TzbvDBGrid *FieldsGrid;
    TzbvDBNavigator *FieldsNavigator;
    TDBEdit *FieldCodeEdit;
    TDBComboBox *TableNameCombo;
    TDBComboBox *FieldNameCombo;
    TDBEdit *FieldDescriptionEdit;
    TDBCheckBox *InteractiveCheck;
    TDBCheckBox *CalculatedCheck;
    TDBEdit *DisplayOrderEdit;
    TzbvSQLDataSet *Fields2SDS;
    TDataSource *FieldsSource;

    /// The data-type codes of the columns last read for the field-name list.
    QHash<QString, int> ColumnTypes;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;

private:
    void fillChargeCodes();
    QPointer<TzbvDBListView> m_list;
};

class TAutoHistoryEditForm : public TCustomAutoHistoryEditForm
{
    Q_OBJECT
public:
    using TCustomAutoHistoryEditForm::TCustomAutoHistoryEditForm;
};
