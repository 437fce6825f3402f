/*
 * Shows a stay-on-top notice with the seconds left while a web login is being set up. Each setter
 * stores its value and calls UpdateMessage, which redraws the text and the button. Cancel only
 * raises a flag: nothing here closes the window or stops the login, so the code that waits has to
 * act on it.
 */
#include "online/WebLoginProgress.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QCoreApplication>

TWebLoginProgress::TWebLoginProgress(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("WebLoginProgress"));
    SetCaption(QStringLiteral("Web Login"));
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    resize(460, 110);
    setCursor(Qt::WaitCursor);
    MessageLabel = new TLabel(this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    MessageLabel->SetCaption(QStringLiteral("Establising login for web user "));
    MessageLabel->SetBounds(12, 14, 436, 40);
    MessageLabel->setWordWrap(true);
    CancelButton = new TBitBtn(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetBounds(185, 66, 90, 28);
    // The window shows a wait cursor; the arrow marks the button as still usable.
    CancelButton->setCursor(Qt::ArrowCursor);
    CancelButton->OnClick = [this](TObject *) { SetCancel(true); };
    // Keeps the window answering while the login waits between its questions.
    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(100);
    Timer1->SetOnTimer([](TObject *) { QCoreApplication::processEvents(); });
}

void TWebLoginProgress::SetRemaining(int Value)
{
    FRemaining = Value;
    UpdateMessage();
}

void TWebLoginProgress::SetTotal(int Value)
{
    // The total is stored but does not appear in the message.
    FTotal = Value;
    UpdateMessage();
}

void TWebLoginProgress::SetWebUserName(const QString &Value)
{
    FWebUserName = Value;
    UpdateMessage();
}

void TWebLoginProgress::SetCancel(bool Value)
{
    // Setting the flag disables the button, so a cancel is asked for once; setting it back to
    // false enables it again.
    FCancel = Value;
    UpdateMessage();
}

void TWebLoginProgress::UpdateMessage()
{
    // For user "web1" with 12 left, the text ends "user web1.  Waiting... 12 seconds remaining".
    MessageLabel->SetCaption(
        QStringLiteral("Estabishing login for user %1.  Waiting... %2 seconds remaining")
            .arg(FWebUserName)
            .arg(FRemaining));
    CancelButton->SetCaption(FCancel ? QStringLiteral("Cancelling...") : QStringLiteral("Cancel"));
    CancelButton->setEnabled(!FCancel);
    // Paints at once instead of queuing an update, so the new count shows even if the caller does
    // not return to the event loop.
    repaint();
}
