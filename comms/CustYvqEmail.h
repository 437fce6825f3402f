#pragma once

#include "comms/CustzbvEmail.h"

/// The program's e-mail form: settings in the program's global options ("EMailMethod",
/// "EMailUserName", ...), BCC mode on.
class TCustYvqEmailForm : public TCustzbvEmailForm
{
    Q_OBJECT

public:
    explicit TCustYvqEmailForm(QWidget *AOwner = nullptr);

    void GetAllValuesFromStore() override;
    void SaveAllValuesToStore() override;
    /// zbvSendEmail with plain text, no reply-to and the stored method.
    void YvqSendEmail(const QString &SendTo, const QString &SendFrom, const QString &SendSubject,
                      const QString &SendBody, const QString &SendCC, const QString &SendBCC,
                      const QStringList *AttachmentList, const TMailStatusEvent &MailStatusEvent,
                      bool AllowUserEdit, bool ReadReceipt, bool aDeliveryReceipt);

protected:
    void FormCreate() override;
};
