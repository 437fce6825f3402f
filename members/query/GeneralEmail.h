#pragma once

// "Email Members": one e-mail to every address of the member query's result, in blind copy,
// and the report of addresses that failed validation.

#include "controls/ScaledLibraryForm.h"
#include "members/query/core/BulkEmail.h"

#include <vector>

class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TListBox;
class TMemo;
class TOpenDialog;
class TPanel;
class TProgressBar;

namespace generalemail_messages {
inline const QString SCaption = QStringLiteral("Email Members");
/// Who the bulk e-mail comes from, before the option "EmailFrom" in angle brackets.
inline const QString SMembershipDepartment = QStringLiteral("Membership Department");
/// The To of every bulk e-mail; the members are in blind copy.
inline const QString SNoReplyAddress = QStringLiteral("noreply@union.example");
inline const QString SFileDoesNotExist = QStringLiteral("The file \"%1\" does not exist.");
inline const QString SValidationReport = QStringLiteral("Email validation status.kzw");
} // namespace generalemail_messages

class TGeneralEmailDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGeneralEmailDlg(QWidget *AOwner = nullptr);

    /// The query's rows (key, e-mail column, validation result) and its SQL text.
    std::vector<members::TBulkEmailRecipient> TargetRecipients;
    QString TargetSql;
    /// Options "EmailHost" and "EmailUserName", read at creation.
    QString MyEmailServer, MyEmailUserName;

    /// The comma-separated recipients with the extra blind-copy address.
    QString GetRecipients() const;
    /// The message as step 3 of a send builds it (without recipients).
    members::TMemberMail BuildMessage() const;
    void SendButtonClick();
    void ReportButtonClick();
    void AttachButtonClick();

    TEdit *SubjectEdit, *ExtraBCCEdit;
    TMemo *MessageMemo;
    TCheckBox *HTMLCheckBox, *DebugCheckBox;
    TButton *PreviewHTMLButton, *AttachButton, *SendButton, *ReportButton;
    TListBox *AttachmentList;
    TPanel *ProgressPanel;
    TProgressBar *Gauge;
    TOpenDialog *OpenDialog;

protected:
    void FormShow() override;
};
