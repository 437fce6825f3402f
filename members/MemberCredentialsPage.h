#pragma once

// The member's credentials: licences, endorsements and sailing documents with their
// prerequisites, the list of attached credential documents, and the eligibility checks
// before a dispatch.

#include "members/Member.h"

/// The member's licences, endorsements and sailing documents. A page of the member window: it holds
/// the page's controls, datasets and handlers; the window (its parent) builds the controls and
/// keeps the record.
class TMemberCredentialsPage : public QObject
{
    Q_OBJECT

public:
    explicit TMemberCredentialsPage(TMemberForm *Form);

    /// The endorsement dialog; `FirstKey` (when set) starts its type-ahead. The changes are
    /// written in one transaction and the endorsements reloaded.
    void EditEndorsements(QChar FirstKey = QChar());
    /// Asks, then deletes the current row's licence of the member (that licence type only).
    void DeleteLicenseClick(TObject *Sender);
    void DeleteOffshoreLicense();
    void MemberLicenseSDSAfterEdit(TDataSet *DataSet);
    void MemberLicenseSDSBeforePost(TDataSet *DataSet);
    void MemberLicenseSDSAfterPost(TDataSet *DataSet);
    void MemberEndorsementSDSBeforeDelete(TDataSet *DataSet);
    void MemberEndorsementSDSBeforePost(TDataSet *DataSet);
    void MemberEndorsementSDSAfterPost(TDataSet *DataSet);
    /// Prerequisites of an attachment: each shows its error and returns false when unmet.
    bool CheckRatingCode();
    bool CheckEndorseCode();
    bool CheckPassport();
    bool CheckTwic();
    /// Rebuilds the list of the member's attached credential documents.
    void PopulateLicenseCDS();
    const QVector<members::TLicenseDocument> &LicenseDocuments() const { return FLicenseDocuments; }
    /// What the eligibility checks read of the loaded member.
    members::TCredentialSnapshot CredentialSnapshot();
    /// The eligibility chain over the loaded member (posts pending endorsement edits first).
    members::TEligibilityResult ValidateForDispatchOrPro(bool IsPro);
    bool InsertingLicense() const { return FInsertingLicense; }
    /// The sailing document dialog; on OK the new document is written.
    void EditSailingDocuments(QChar FirstKey = QChar());
    void RefreshLicenseDocumentsButtonClick(TObject *Sender);
    /// Hands the ticked documents to a new e-mail for the user to address.
    void EmailSailingDocsButtonClick(TObject *Sender);
    /// Ticks or unticks a document of the list for the e-mail.
    void SetLicenseDocumentIncluded(int Index, bool Include);
    void RatingLookupComboDropDown(TObject *Sender);
    void RatingLookupComboCloseUp(TObject *Sender);
    void wireCredentialHandlers();

    TzbvDBGrid *MemberLicensesGrid = nullptr;
    TzbvDBGrid *MembEndorsementGrid = nullptr;
    TzbvDBGrid *SailingDocumentsGrid = nullptr;
    TzbvSQLDataSet *MemberLicenseSDS = nullptr;
    TzbvSQLDataSet *MemberEndorsementSDS = nullptr;
    TzbvSQLDataSet *SailingDocumentsSDS = nullptr;
    TzbvSQLDataSet *LicenseRatingCodeBDS = nullptr;
    /// True while the sailing document dialog is open.
    bool AddingSailing = false;
    /// The rating of the current licence row, from the ratings of its licence type.
    TDBLookupComboBox *RatingLookupCombo = nullptr;
    bool FInsertingLicense = false;
    QVector<members::TLicenseDocument> FLicenseDocuments;

private:
    TMemberForm *const m_form;
};
