/*
 * Shows progress in a small dialog whose layout depends on whether there is a comment and a cancel
 * button. The bar itself holds the maximum and the position. SetComment and SetCanCancel store
 * their state and call ResetForm, which places the controls from it. The button, closing and
 * Escape meet in cancel(), which sets the flag the caller's loop polls.
 */
#include "controls/frmProgress.h"

#include "controls/DPIUtil.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"

TfrmProgress *frmProgress = nullptr;

TfrmProgress::TfrmProgress(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("frmProgress"));
    SetCaption(QStringLiteral("Progress..."));
    SetBorderIcons(TBorderIcons(biSystemMenu | biMinimize));
    // Qualified because this class has its own SetPosition(int), which moves the bar, and the bar
    // does not exist yet.
    TForm::SetPosition(poMainFormCenter);
    SetClientWidth(498);
    SetClientHeight(155);

    CommentsLabel = new TLabel(this);
    CommentsLabel->setObjectName(QStringLiteral("CommentsLabel"));
    CommentsLabel->SetAutoSize(false);
    CommentsLabel->SetWordWrap(true);
    CommentsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CommentsLabel->SetBounds(13, 9, 467, 94);
    ProgressBar1 = new TProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->SetBounds(8, 125, 481, 15);
    bbClose = new TBitBtn(this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbClose->SetKind(bkClose);
    bbClose->SetModalResult(mrNone);
    bbClose->SetBounds(208, 168, 75, 25);
    bbClose->OnClick = [this](TObject *) { cancel(); };
}

int TfrmProgress::GetMax() const
{
    return ProgressBar1->Max();
}

void TfrmProgress::SetMax(int n)
{
    ProgressBar1->SetMax(n);
}

int TfrmProgress::GetPosition() const
{
    return ProgressBar1->Position();
}

void TfrmProgress::SetPosition(int n)
{
    ProgressBar1->SetPosition(n);
}

void TfrmProgress::SetComment(const QString &text)
{
    // Worked out before FComment changes. An empty text clears the label but not FComment, so
    // Comment() keeps returning the last non-empty one.
    const bool firstComment = FComment.isEmpty() && !text.isEmpty();
    if (!text.isEmpty())
        FComment = text;
    CommentsLabel->SetCaption(text);
    if (firstComment)
        ResetForm();
}

// Computes the layout from scratch, so repeated calls do not add up. With the design sizes
// unscaled, a bar without comment sits at 12; a cancel button then goes to 12 + 15 + 10 = 37 and
// the height grows from 67 to 102.
void TfrmProgress::ResetForm()
{
    int barTop;
    int height;
    if (FComment.isEmpty()) {
        CommentsLabel->SetVisible(false);
        barTop = ScaleInteger(12);
        height = ScaleInteger(67);
    } else {
        CommentsLabel->SetVisible(true);
        barTop = ScaleInteger(104);
        height = ScaleInteger(160);
    }
    ProgressBar1->SetTop(barTop);
    if (FCanCancel) {
        // The button row sits under the bar; the designed layouts have none.
        bbClose->SetBounds((ClientWidth() - bbClose->Width()) / 2,
                           barTop + ProgressBar1->Height() + ScaleInteger(10), bbClose->Width(),
                           bbClose->Height());
        height += bbClose->Height() + ScaleInteger(10);
    }
    SetClientHeight(height);
}

void TfrmProgress::SetCanCancel(bool value)
{
    FCanCancel = value;
    bbClose->SetCaption(QStringLiteral("Cancel"));
    bbClose->SetVisible(value);
    ResetForm();
}

void TfrmProgress::cancel()
{
    if (FCancelled)
        return;
    // Set before the event fires, so a handler already reads Cancelled() as true, and one that
    // closes the form does not fire OnCancel again. Nothing in this class resets it.
    FCancelled = true;
    FireEvent(this, OnCancel, this);
}

void TfrmProgress::FormClose(TCloseAction &Action)
{
    cancel();
    // Hiding keeps the object alive for the loop that is still updating it.
    Action = caHide;
}

void TfrmProgress::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        event->accept();
        return;
    }
    TScaledLibraryForm::keyPressEvent(event);
}
