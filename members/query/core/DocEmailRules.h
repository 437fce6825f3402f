#pragma once

// The document e-mail of the member window without its dialogs: the size texts of the
// attachment list, the message body, and how the name=value settings apply to the message.

#include "members/query/core/MemberQueryServices.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace members {

namespace docemail_messages {
inline const QString SPasswordNotDecrypted =
    QStringLiteral("The email password could not be decrypted, so your mail program will be used "
                   "instead.\r\n\r\n");
inline const QString SUnableToEmail = QStringLiteral("Unable to email the document(s).\r\n\r\n");
inline const QString SEnterRecipient = QStringLiteral(
    "Enter at least one recipient in the To box.\r\nSeparate multiple addresses with commas.");
inline const QString SReviewCaption = QStringLiteral("Email Documents - Review Before Sending");
inline const QString SFromNotSet = QStringLiteral("(not set in the email settings)");
inline const QString SNoAttachments = QStringLiteral("(none)");
} // namespace docemail_messages

/// The mail method of the user's mail program, the one a document e-mail starts with.
inline constexpr int MailProgramMethod = 4;

/// "%d bytes" below 1024 bytes, "%.0f KB" below 1 MiB, else "%.1f MB"; empty when the file is
/// not found.
QString FileSizeText(const QString &fileName);

/// The message text for the attached files and the web links.
QString DocEmailBody(const QStringList &files, const QStringList &links);

/// The attachment list's lines: each file name with "   (" + its size + ")", or "(none)".
QStringList AttachmentListLines(const QStringList &files);

/// Applies the name=value settings (values trimmed; a missing or empty value keeps the
/// message's own) to `mail`. False when the list is empty or the password cannot be decrypted;
/// `warn` then gets the decryption message and the method stays the mail program's.
bool ApplyEmailSettings(TMemberMail &mail, const QStringList &settings,
                        const std::function<QString(const QString &)> &decrypt,
                        const std::function<void(const QString &)> &warn);

/// Whether the review dialog is shown for a mail method (not for 1, 4 and 6).
bool ReviewBeforeSending(int mailMethod);

/// The argument list of the desktop's mail program (xdg-email) for `mail`.
QStringList XdgEmailArguments(const TMemberMail &mail);

} // namespace members
