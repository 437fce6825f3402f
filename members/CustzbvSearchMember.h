#pragma once

// The member search layer: the member search fields, the ID pictures, sound-alike search, the
// active-record restriction and the partial-ID search anywhere. Never opened by itself.

#include "members/CustzbvSearchMemberGeneric.h"
#include "members/core/MemberSearch.h"

class TBitBtn;
class TCheckBox;
class TDBEdit;
class TLabel;

/// The member search form's code and base layout; the concrete form replaces its query and grid.
class TCustomzbvMemberSearchForm : public TTCustomzbvMemberGenericSearchForm
{
    Q_OBJECT

public:
    explicit TCustomzbvMemberSearchForm(QWidget *AOwner = nullptr);

    // ---- Components, named as the form's definition names them.
    TLabel *IDLabel;
    TDBEdit *IDEdit;
    TLabel *LastnameLabel;
    TDBEdit *LastnameEdit;
    TLabel *FirstnameLabel;
    TDBEdit *FirstnameEdit;
    TLabel *MiddleLabel;
    TDBEdit *MiddleEdit;
    TLabel *SuffixLabel;
    TDBEdit *SuffixEdit;
    TDBEdit *QuickSearchEdit;
    TCheckBox *SearchAllCBX;
    TBitBtn *AltInsertButton;
    TCheckBox *SoundSearchCBX;
    TCheckBox *PartialSearchSSNAnywhere1;
    TBitBtn *NoMainGrievantButton;

    // ---- State.
    /// The attachment's table of decrypted IDs was filled by this form.
    bool SSNTempTableCreated = false;
    /// The term that limits a search to active records (field, "=", value).
    QString ActiveRecordFilter;
    bool MetaphoneEnabled = false;

    /// Search button: sound-alike switch, active restriction and partial ID, then the search.
    /// Raises when a partial ID is to be searched anywhere among encrypted IDs without full-ID
    /// authorisation; nothing is searched then.
    void SearchBtnClick(TObject *Sender) override;
    /// Sound-alike search, ID pictures and quick searches from the options; runs on every show.
    virtual void SetMaskGumbo();
    /// The ID edit's picture while the partial-ID box is shown: digits to find anywhere when it
    /// is checked, a full or masked ID when not.
    void UpdateIDPicture();

protected:
    void FormCreate() override;
    void FormShow() override;
    /// The options the form follows (the global options; tests give their own).
    virtual TMemberSearchOptions SearchOptions() const;
    /// A labelled search edit bound to the search history's `field`; the label starts at
    /// `labelLeft` (8: a row of its own, else beside another edit).
    TDBEdit *addSearchEdit(const char *labelName, const char *caption, const char *editName,
                           const char *field, int labelLeft, int top, int width, TLabel **label);
};
