/*
 * Lets the user edit a message and its attachments in a modal dialog; nothing is sent from here.
 * The attachments have no store but the list box: the text of each item is the file path, so
 * adding, opening and deleting work on the items and Attachments() reads the paths back. A caller
 * fills the memos and the attachments, shows the dialog, and reads them again once it was closed
 * with Send.
 */
#include "comms/EMailCreation.h"

#include "framework/core/GenutilFiles.h"
#include "platform/core/PromptService.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QUrl>
#include <QVBoxLayout>

QString FileDoesNotExistText(const QString &FileName)
{
    return QStringLiteral("The file \"") + FileName + QStringLiteral("\" does not exist.");
}

TEMailCreationDlg::TEMailCreationDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    SetName(QStringLiteral("EMailCreationDlg"));
    SetCaption(QStringLiteral("Create EMail"));
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    const auto memo = [this](const char *name, int lines) {
        auto *m = new TMemo(this);
        m->SetName(QString::fromLatin1(name));
        // The height is counted in whole text lines: with a line spacing of 16, two lines give 16
        // * 2 + 12 = 44 pixels and one line gives 28. BodyMemo is made without this helper because
        // a fixed height would keep it from taking the space the layout has left.
        m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 12);
        return m;
    };
    Panel1 = new TPanel(this);
    Panel1->SetName(QStringLiteral("Panel1"));
    // The panel only carries the recipients' caption; a bevel squeezed round it looked like a
    // button and clipped the text.
    Panel1->SetBevelOuter(bvNone);
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_toLabel = new TLabel(Panel1);
    m_toLabel->SetCaption(QStringLiteral("To:"));
    panelLayout->addWidget(m_toLabel);
    ToMemo = memo("ToMemo", 2);
    FromMemo = memo("FromMemo", 1);
    CCMemo = memo("CCMemo", 1);
    SubjectMemo = memo("SubjectMemo", 1);
    BodyMemo = new TMemo(this);
    BodyMemo->SetName(QStringLiteral("BodyMemo"));
    fields->addRow(Panel1, ToMemo);
    fields->addRow(QStringLiteral("From:"), FromMemo);
    fields->addRow(QStringLiteral("CC:"), CCMemo);
    fields->addRow(QStringLiteral("Subject:"), SubjectMemo);
    layout->addLayout(fields);
    layout->addWidget(BodyMemo, 1);

    auto *attachRow = new QHBoxLayout;
    AttachButton = new TButton(this);
    AttachButton->SetName(QStringLiteral("AttachButton"));
    AttachButton->SetCaption(QStringLiteral("Attach:"));
    AttachButton->OnClick = [this](TObject *) { attachClick(); };
    AttachmentListView = new TListBox(this);
    AttachmentListView->SetName(QStringLiteral("AttachmentListView"));
    AttachmentListView->setViewMode(QListView::ListMode);
    AttachmentListView->setFixedHeight(AttachmentListView->fontMetrics().lineSpacing() * 4);
    // Key presses meant for the list pass through eventFilter first, which is where the Delete key
    // is handled.
    AttachmentListView->installEventFilter(this);
    connect(AttachmentListView, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
    attachRow->addWidget(AttachButton, 0, Qt::AlignTop);
    attachRow->addWidget(AttachmentListView, 1);
    layout->addLayout(attachRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    SendButton = new TButton(this);
    SendButton->SetName(QStringLiteral("SendButton"));
    SendButton->SetCaption(QStringLiteral("Send"));
    // Send sets the flag together with the modal result, so OKToSend() and mrOk agree. Cancel has
    // only its modal result and leaves the flag alone.
    SendButton->OnClick = [this](TObject *) {
        m_okToSend = true;
        SetModalResult(mrOk);
    };
    CancelButton = new TButton(this);
    CancelButton->SetName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    buttons->addWidget(SendButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(560, 520);
}

void TEMailCreationDlg::SetBccMode(bool BccMode)
{
    m_toLabel->SetCaption(BccMode ? QStringLiteral("BCC:") : QStringLiteral("To:"));
}

QStringList TEMailCreationDlg::Attachments() const
{
    QStringList files;
    for (int i = 0; i < AttachmentListView->count(); ++i)
        files << AttachmentListView->item(i)->text();
    return files;
}

// Replaces the whole list instead of adding to it. Empty names are dropped, as Attachments() would
// otherwise hand them back as files; duplicates are kept.
void TEMailCreationDlg::SetAttachments(const QStringList &Files)
{
    AttachmentListView->clear();
    for (const QString &file : Files) {
        if (!file.isEmpty())
            AttachmentListView->addItem(file);
    }
}

void TEMailCreationDlg::attachClick()
{
    const QString file = Prompts().chooseOpenFile(QStringLiteral("Choose file to attach"),
                                                  QString(), QStringLiteral("All files (*)"));
    // An empty name means that the user chose nothing, so the list stays as it is.
    if (!file.isEmpty())
        AttachmentListView->addItem(file);
}

void TEMailCreationDlg::openSelected()
{
    QListWidgetItem *item = AttachmentListView->currentItem();
    if (!item)
        return;
    const QString file = item->text();
    // Checked before the hand-over, so that a file moved or deleted since it was attached gets its
    // own message and not the one about a missing program.
    if (!QFileInfo::exists(file)) {
        MessageDlg(FileDoesNotExistText(file), mtError, mbOK);
        return;
    }
    if (!HandToDesktop(file))
        MessageDlg(genutil_files_messages::SNoProgramOpened.arg(file), mtError, mbOK);
}

bool TEMailCreationDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AttachmentListView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Deleting a QListWidgetItem also takes it out of its list. Without a current item this
        // deletes a null pointer, which does nothing; the key press is consumed in both cases.
        delete AttachmentListView->currentItem();
        return true;
    }
    return TScaledLibraryForm::eventFilter(watched, event);
}
