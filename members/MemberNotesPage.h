#pragma once

// The member window's Notes page with its filters and transfers, and the contact and
// classification commands of the Basic page: address check, postal-code mask, e-mail check,
// classification history and the registration audit rows they write.

#include "members/Member.h"

/// The Notes page and the Basic page's contact and classification commands. A page of the member
/// window: it holds the page's controls, datasets and handlers; the window (its parent) builds the
/// controls and keeps the record.
class TMemberNotesPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberNotesPage(TMemberForm *Form);

    /// Rebuilds the notes filter from the two check boxes and the type combo (while the window
    /// is visible and the notes are open).
    void RefreshNotesFilter();
    /// Asks for a new classification and records it; true when one was recorded. The member is
    /// saved first and read again afterwards, so its current classification shows.
    bool CreateNewClassification();
    /// Writes one registration audit row (empty texts stay NULL) in the caller's transaction,
    /// or on its own.
    void CreateRegAudit(int RegID, const QString &Description, const QString &NewValue,
                        const QString &OldValue, const QString &FieldName, const QString &Comment,
                        TDateTime AuditDate);
    /// The e-mail check before a registration or dispatch: a member without an address with
    /// "@" who has not opted out must confirm one; raises EAbort when the confirmation is
    /// cancelled.
    void ValidateEmail();
    bool HasWebUserAccount(int MemberTableID);
    /// Before a save: stamps an address change on the member row; true when an address field
    /// changed.
    bool MadeAddressChanges();
    void UPdateZipPictureMask(bool ForceNone);
    void GenerateMockSSN1Click(TObject *Sender);
    void NotesPopupPopup(TObject *Sender);
    /// Moves the current note to the transfer target (picked in the search dialog first when
    /// Sender is the "different member" item).
    void TransferNotestoLastTransferredMember1Click(TObject *Sender);
    void ClassificationCustomEditDblClick(TObject *Sender);
    void EmailEditExit(TObject *Sender);
    void AddressButtonClick(TObject *Sender);
    void Addadditionalmembership1Click(TObject *Sender);
    void EnterEditLookupValues1Click(TObject *Sender);
    /// Shows the audit trail of the current offshore registration.
    void bbAuditClick(TObject *Sender);
    void AfterShowNewMemberEnterEvent(TObject *Sender);
    void buildNotesAndAddress();
    /// Runs the search dialog only to pick a transfer target; false when cancelled.
    bool pickTransferTarget();
    void openClassificationHistory();

    TzbvDBGrid *NotesGrid = nullptr;
    TzbvDBNavigator *NotesNavigator = nullptr;
    TDBMemo *NoteMemo = nullptr;
    TComboBox *NotesCombo = nullptr;
    TCheckBox *cbExpiredNotesFilter = nullptr, *cbHotPriorityFilter = nullptr;
    TBitBtn *bbAudit = nullptr;
    TLabel *NotesFilterLabel = nullptr;
    TPopupMenu *NotesPopup = nullptr;
    TMenuItem *TransferNoteToDifferentMember1 = nullptr,
              *TransferNotestoLastTransferredMember1 = nullptr;
    TPopupMenu *PostalCodePopup = nullptr;
    TMenuItem *TempRemoveFormatting1 = nullptr;
    TMenuItem *GenerateMockSSN1 = nullptr;
    TPopupMenu *ReportCodesPopup = nullptr;
    TMenuItem *EnterEditLookupValues1 = nullptr;

private:
    TMemberForm *const m_form;
};
