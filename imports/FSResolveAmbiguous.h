#pragma once

// "Formstack Import Resolution": before a submission is applied to an existing record, or when
// none matches and new ones are not allowed, the user approves a candidate, searches for
// another member, creates a new record or cancels the import.

#include "imports/core/ImportContracts.h"
#include "platform/dataset/DataSet.h"
#include "platform/ui/Forms.h"

#include <memory>

class TButton;
class TClientDataSet;
class TDBGrid;
class TDataSource;
class TLabel;
class TListBox;
class TMemo;
class TPanel;
class TzbvDBLookupDlg;

/// Messages of the resolution dialog, byte for byte.
namespace fsresolve_messages {
inline const QString SCaption = QStringLiteral("Formstack Import Resolution");
inline const QString SCreateNewQuestion =
    QStringLiteral("This will create a new member record based on the online forms data "
                   "submitted. Do you want to proceed?");
inline const QString SNoUpdateNoMatch = QStringLiteral(
    "This import is not configured to allow updating existing records, and no matches were "
    "found. You may search for a match or acknowledge that processing the form is not possible "
    "with the current configuration. This will mark the form submission so that it will not be "
    "available for processing going forward.");
inline const QString SInsertButMatch = QStringLiteral(
    "The import is configured to create new records, but we found at least one matching "
    "record.");
inline const QString SUpdateNoMatch = QStringLiteral(
    "The import is configured to update existing records, but no matches were found.");
inline const QString SUpdateMultiple = QStringLiteral(
    "The import is configured to update existing records, and multiple matches were found.");
inline const QString SUpdateSingle = QStringLiteral(
    "The import is configured to update existing records, and a single match was found.");
inline const QString SNoUpdateButMatch = QStringLiteral(
    "This import is not configured to allow updating existing records, but a match was found. "
    "You may either choose to create a new record, or acknowledge that processing the form is "
    "not possible with the current configuration. This will mark the forms submission so that "
    "it will not be available for processing going forward.");
inline const QString SApprove = QStringLiteral("Approve Match");
inline const QString SAcknowledge = QStringLiteral("Acknowledge");
inline const QString SMemberSql =
    QStringLiteral("SELECT *\nFROM MEMBER m\nwhere m.MEMBER_TABLE_ID = :MEMBER_TABLE_ID");
} // namespace fsresolve_messages

class TFSResolveAmbiguousForm : public TForm
{
    Q_OBJECT

public:
    explicit TFSResolveAmbiguousForm(QWidget *AOwner = nullptr);
    /// Takes the after-scroll handler off the candidates again.
    ~TFSResolveAmbiguousForm() override;

    /// The dialog for the locator's candidates (`possibleMatches`, not owned, may be empty or
    /// nullptr) of the submission the services hold. The candidates' after-scroll handler
    /// refreshes the stored values while the dialog is open.
    static TFSResolveAmbiguousForm *CreateEX(QWidget *owner, TDataSet *possibleMatches,
                                             IImportServicesPtr importServices);

    /// Paints a list's items right-aligned, so the three lists read across row by row.
    virtual void FSListBoxDrawItem(TListBox *list);

    void SetupFieldListBox();
    void SetupFSListBox();
    void UpdateYvqListBox();
    /// Guidance and button states for the import type and the number of candidates.
    void SetupControls();
    void MatchesGridEnter();
    void SearchBtnClick();
    /// The member chosen in the look-up dialog (its MEMBER_TABLE_ID).
    void MemberSearchDlgAfterRecordSelection(int memberTableId);
    void ApproveBtnClick();
    void CreateNewBtnClick();
    void CancelBtnClick();

    IImportServicesPtr FImportServices;
    TDataSet *FPossibleMatches = nullptr;
    Variant FAcceptedId;
    bool FCreateNew = false;
    bool FAbort = false;

    /// Runs the member look-up; the program's dialog unless a test sets it.
    std::function<void(TzbvDBLookupDlg &dialog)> RunMemberSearch;

    TLabel *GuidanceLBL;
    TLabel *FSDataLBL;
    TLabel *YvqDataLBL;
    TListBox *FieldListBox;
    TListBox *FSListBox;
    TListBox *YvqListBox;
    TDBGrid *MatchesGrid;
    TDataSource *FSMatchesSource;
    TMemo *WarningMemo;
    TButton *ApproveBtn;
    TButton *CancelBtn;
    TButton *CreateNewBtn;
    TButton *SearchBtn;
    TzbvDBLookupDlg *MemberSearchDlg;
    /// The searched member; open (not null) while one is shown.
    std::unique_ptr<TClientDataSet> MemberSDS;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    void releaseMatches();
    /// The stored value of a compared column in `row`, line feeds as blanks.
    static QString storedValue(TDataSet *row, const QString &column);

    TDataSetNotifyEvent m_previousAfterScroll;
    bool m_hooked = false;
};
