#pragma once

// The dialog in which a user enters or changes a member's government ID: shape checks, the
// picture check, and the check that no other member has the number.

#include "framework/zbvScaledForm.h"

class TLabel;
class TMaskEdit;
class TBitBtn;

/// Messages of the dialog, byte for byte.
namespace getmeanssn_messages {
inline const QString SRequired = QStringLiteral("SSN value is required");
inline const QString SInvalidSSN = QStringLiteral("Invalid SSN format");
inline const QString SInvalidSIN = QStringLiteral("Invalid SIN format");
inline const QString SPictureSSN = QStringLiteral(
    "The SSN entered does not match the expected SSN format.  Please enter a complete value in "
    "SSN format");
inline const QString SPictureSIN = QStringLiteral(
    "The SIN entered does not match the expected SIN format.  Please enter a complete value in "
    "SIN format");
inline const QString SInUse = QStringLiteral("The value entered is already in use by member ");
inline const QString SInUseEnd = QStringLiteral(".  please enter a different SSN or press cancel.");
inline const QString SNotUnique =
    QStringLiteral("The value entered is not unique.  Continue anyway?");
inline const QString SNoChange = QStringLiteral("No change was made.");
} // namespace getmeanssn_messages

/// Statement texts of the dialog's uniqueness check (values bound, never pasted).
namespace getmeanssn_sql {
inline const QString SByEncryptedId = QStringLiteral(
    "Select Last_name,First_Name,MI,Member_ID from Member where E_Member_ID = :E_MEMBER_ID");
inline const QString SByMemberId = QStringLiteral(
    "Select Last_name,First_Name,MI,Member_ID from Member where Member_ID = :MEMBER_ID");
} // namespace getmeanssn_sql

class TGetMeAnSSNDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TGetMeAnSSNDlg(QWidget *AOwner = nullptr);

    /// Prompt, starting text and mask for the member (step 2 of the dialog's set-up).
    void Setup(const QString &ThisMemberID, bool AllowDuplicatesOption, bool UseEncryptedSSN,
               bool CanadaLast3, const QString &MemberIDMask, bool IsCanada,
               const QString &TargetDatabaseName);

    TLabel *Messagelabel = nullptr;
    TMaskEdit *SSNEdit = nullptr;
    TBitBtn *OKButton = nullptr;
    TBitBtn *CancelButton = nullptr;

    bool Canada = false;
    bool PassedThePictureTest = false;
    bool fEncryptedSSN = false;
    bool AllowDupMemberID = false;
    QString OriginalMemberID;

    /// The OK checks; true when the dialog may close with the text.
    bool CheckOK();

private:
    void SSNEditChange();
    /// Who has the number already ("Doe, John Q"), empty when nobody.
    QString DuplicateOwner(const QString &Text);

    QString m_databaseName;
};

/// Shows the dialog with ThisMemberID as the number before editing. True with the new number in
/// ThisMemberID when the user confirms a changed valid number; false on Cancel. Confirming the
/// unchanged number raises "No change was made.".
bool GetMeAValidMemberID(QString &ThisMemberID, bool AllowDuplicatesOption, bool UseEncryptedSSN,
                         bool CanadaLast3, const QString &MemberIDMask, bool IsCanada,
                         const QString &TargetDatabaseName);
