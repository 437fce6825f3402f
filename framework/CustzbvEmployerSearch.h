#pragma once

// The employer search: by code or name (from the start or anywhere in the name), active
// employers only unless "Search All" is checked, case-insensitive.

#include "framework/zbvDBLookupDlg.h"

class TCheckBox;
class TDBEdit;
class TLabel;
class TRadioGroup;

class TCustzbvEmployerSearchForm : public TzbvSearchForm
{
    Q_OBJECT

public:
    explicit TCustzbvEmployerSearchForm(QWidget *AOwner = nullptr);

    TDBEdit *IDEdit;
    TDBEdit *wwDBEdit1;
    TDBEdit *OfficeIDEdit;
    TDBEdit *TaxIDEdit;
    TRadioGroup *rgSearchContainLogic;
    TCheckBox *SearchAllcbx;
    TLabel *SearchHintLabel;
    TBitBtn *NewBtn;

    bool UseAliasSearch = false;
    bool UseOfficeSearch = false;
    bool ContractRequired = false;
    /// The SELECT as designed, from which every search starts.
    QString RealOriginalSQL;
    /// Lines the search adds to its WHERE, its ORDER BY and its column list.
    QStringList ExtraWhereClauseList;
    QStringList ExtraOrderByClauseList;
    QStringList ExtraColumnList;

    void AddToWhereClause(const QString &Line);
    void AddToOrderByClause(const QString &Line);

protected:
    /// A Boolean option a descendant answers for; false here.
    virtual bool GetGlobalOptionFromDescendant(const QString &OptionName);

    void FormCreate() override;
    void FormShow() override;
};
