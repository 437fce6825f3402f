#pragma once

#include "controls/ScaledLibraryForm.h"

#include <QStringList>

class TButton;
class TListBox;
class TMemo;
class TPanel;
class TLabel;

/// "Create EMail": shows a message for the user to edit before it is sent. ShowModal answers
/// mrOk only when "Send" was pressed.
class TEMailCreationDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TEMailCreationDlg(QWidget *AOwner = nullptr);

    /// Labels the recipients "BCC:" in BCC mode, "To:" otherwise.
    void SetBccMode(bool BccMode);
    QStringList Attachments() const;
    void SetAttachments(const QStringList &Files);
    bool OKToSend() const { return m_okToSend; }

    TMemo *ToMemo = nullptr, *FromMemo = nullptr, *CCMemo = nullptr, *SubjectMemo = nullptr,
          *BodyMemo = nullptr;
    TPanel *Panel1 = nullptr;
    TListBox *AttachmentListView = nullptr;
    TButton *AttachButton = nullptr, *SendButton = nullptr, *CancelButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachClick();
    void openSelected();

    TLabel *m_toLabel = nullptr;
    bool m_okToSend = false;
};

/// "The file "<name>" does not exist."
QString FileDoesNotExistText(const QString &FileName);
