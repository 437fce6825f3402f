#pragma once

// E-mailing a member's documents and web links after a review of the message.

#include "controls/ScaledLibraryForm.h"
#include "members/query/core/MemberQueryServices.h"

#include <QStringList>

#include <functional>

class TButton;
class TEdit;
class TLabel;
class TListBox;
class TMemo;

/// The review dialog, built at run time: From, To, CC, BCC, Subject, the attachments with their
/// sizes and the message text.
class TDocEmailPreviewForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TDocEmailPreviewForm(QWidget *AOwner = nullptr);
    /// Fills the rows from the message.
    void Load(const members::TMemberMail &Mail);
    /// Copies To, CC, BCC (trimmed), subject and body back.
    void Store(members::TMemberMail &Mail) const;
    /// Send: refuses a blank To (warning, To focused, dialog stays open).
    void SendButtonClick();

    int FNextTop = 0;
    TLabel *FromLabel = nullptr;
    TEdit *ToEdit = nullptr, *CCEdit = nullptr, *BCCEdit = nullptr, *SubjectEdit = nullptr;
    TListBox *AttachmentsList = nullptr;
    TMemo *BodyMemo = nullptr;
    TButton *SendButton = nullptr, *CancelButton = nullptr;

private:
    TEdit *addRow(const QString &caption);
};

/// Runs the desktop's mail program with the arguments; false when it could not be started.
/// Tests replace it.
using TMailProgramRunner =
    std::function<bool(const QString &Program, const QStringList &Arguments)>;
extern TMailProgramRunner MailProgramRunner;
/// Shows the review dialog; true when the user pressed Send. Tests replace it.
using TDocEmailReview = std::function<bool(members::TMemberMail &Mail)>;
extern TDocEmailReview DocEmailReview;

/// E-mails files and web links (nothing happens without either): builds the message, applies the
/// name=value settings, lets the user review it unless the method is 1, 4 or 6, and sends it
/// (method 4 through the desktop's mail program, the others through the mail component).
/// Failures other than a user abort are shown as "Unable to email the document(s)." errors.
void EmailDocumentFiles(const QStringList &Files, const QStringList &WebLinks,
                        const QString &DefaultRecipient, const QStringList &Settings,
                        const QString &Subject);
