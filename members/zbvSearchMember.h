#pragma once

// The member search form that member look-ups open: division, FVOX ID, e-mail and phone fields,
// the choice between all and active members, colours for members who are not active, and the
// settings each user keeps.

#include "members/KrqMemberSearchForm.h"

class TDBLookupComboBox;
class TDataSource;
class TNoSecurityPropertySaver;
class TRadioGroup;
class TzbvQuery;

/// The concrete member search form, registered as "TzbvMemberSearchForm".
class TzbvMemberSearchForm : public TYvqKrqMemberSearchForm
{
    Q_OBJECT

public:
    explicit TzbvMemberSearchForm(QWidget *AOwner = nullptr);

    // ---- Components, named as the form's definition names them.
    TLabel *DivisionLabel;
    TDBLookupComboBox *MemberDivisionLookupCombo;
    TzbvQuery *DivisionLookupQuery;
    TDataSource *DivisionLookupSource;
    TLabel *FVOXLabel;
    TDBEdit *FVOXEdit;
    TLabel *EmailLabel;
    TDBEdit *EmailEdit;
    TRadioGroup *rgSearchType;
    TCheckBox *InvisibleStayOpenCBX;
    TNoSecurityPropertySaver *PropertySaver;

    bool PropSaverLoaded = false;

    void SearchBtnClick(TObject *Sender) override;
    /// Stay Open, mirrored into the hidden box that is saved.
    void StayOpencbxClick(TObject *Sender) override;
    void SetMaskGumbo() override;
    /// The colours of row `Row` (0-based) of the result grid.
    TSearchRowColors RowColors(int Row) const;
    /// Division rows the user may see (the look-up dataset's filter).
    void MemberDivisionLookupFilterRecord(TDataSet *DataSet, bool &Accept);

protected:
    void FormCreate() override;
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;

private:
    void storeSettings();
};

/// Registers the member search forms with the search form registry (called at start-up).
void RegisterMemberSearchForms();
