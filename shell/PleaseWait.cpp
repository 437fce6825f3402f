/*
 * Builds the wait window in code: a panel with a centred, wrapping message and, under it, a gauge
 * and a button that both start hidden. Showing the window also runs the waiting events once, so
 * the text can be painted before the caller's long job holds up the thread.
 */
#include "shell/PleaseWait.h"

#include "platform/ui/ExtCtrls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so no one has to clear it. The
// constructor does not set it: the code that creates the window must.
QPointer<TPleaseWaitDlg> PleaseWaitDlg;

TPleaseWaitDlg::TPleaseWaitDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("PleaseWaitDlg"));
    SetCaption(SCaption);
    SetBorderIcons(TBorderIcons());
    SetFormStyle(fsStayOnTop);
    SetPosition(poMainFormCenter);
    resize(506, 305);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    WaitMessagePanel = new TPanel(this);
    WaitMessagePanel->setObjectName(QStringLiteral("WaitMessagePanel"));
    outer->addWidget(WaitMessagePanel);

    auto *layout = new QVBoxLayout(WaitMessagePanel);
    WaitMessageLabel = new QLabel(SDefaultText, WaitMessagePanel);
    WaitMessageLabel->setObjectName(QStringLiteral("WaitMessageLabel"));
    WaitMessageLabel->setAlignment(Qt::AlignCenter);
    WaitMessageLabel->setWordWrap(true);
    // In the 506-pixel window this leaves 8 pixels on either side: (506 - 490) / 2.
    WaitMessageLabel->setMaximumWidth(490);
    WaitMessageLabel->setMinimumHeight(100);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(19);
    WaitMessageLabel->setFont(font);
    layout->addStretch();
    layout->addWidget(WaitMessageLabel, 0, Qt::AlignCenter);

    Gauge1 = new QProgressBar(WaitMessagePanel);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A hidden widget takes no room in the layout, so the message stays centred between the two
    // stretches until the gauge or the button is shown.
    Gauge1->setVisible(false);
    layout->addWidget(Gauge1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), WaitMessagePanel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setVisible(false);
    layout->addWidget(BitBtn1, 0, Qt::AlignCenter);
    layout->addStretch();
}

void TPleaseWaitDlg::FormShow()
{
    // The base class goes first. The event run after it handles whatever is queued, not just
    // painting, so other handlers may run before this returns.
    TForm::FormShow();
    // Paint the window now: the caller goes straight on with its long job.
    QCoreApplication::processEvents();
}
