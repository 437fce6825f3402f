#pragma once

// The window where the user sets a filter dialog's criteria: one criterion per field, each with
// its value (or minimum and maximum for a range), how it matches, case and non-matching.

#include "controls/core/zbvFilterDialog.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

class TzbvFilterDialogForm : public TForm
{
    Q_OBJECT

public:
    explicit TzbvFilterDialogForm(QWidget *AOwner = nullptr);

    /// Lists `DataSet`'s visible fields and starts from `Criteria`.
    void Load(TDataSet *DataSet, const std::vector<TwwFieldFilter> &Criteria);
    /// The criteria that have something to test, in the order they were set.
    std::vector<TwwFieldFilter> Criteria() const;
    void ClearCriteria();

    TListBox *lbFields;
    TEdit *edValue;
    TEdit *edMin;
    TEdit *edMax;
    TRadioGroup *rgMatch;
    TCheckBox *cbCaseInsensitive;
    TCheckBox *cbNonMatching;
    TListBox *lbCriteria;
    TButton *btnOK;
    TButton *btnCancel;
    TButton *btnClear;

private:
    TwwFieldFilter *current();
    void showField();
    void storeField();
    void refreshCriteria();

    std::vector<TwwFieldFilter> m_criteria; // every field of the list, in list order
    std::vector<int> m_order;               // indexes of m_criteria in the order they were set
    bool m_loading = false;
};

/// Shows the form for `Dialog`; on OK applies its criteria (ending in the silent abort), or
/// empties them when none is left.
bool ShowFilterDialogForm(TzbvFilterDialog &Dialog);

/// Makes the form the one every filter dialog without its own OnShowDialog shows, the
/// navigator's filter button among them.
void UseFilterDialogForm();
