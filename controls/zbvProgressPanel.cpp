/*
 * Builds a progress display from nested panels: four margin strips surround a client area holding
 * the title, a gap, the comment text and the bar. Each setter stores its value and passes it on to
 * the child controls. The title is not set by a setter but picks up the panel's caption while
 * painting.
 */
#include "controls/zbvProgressPanel.h"

#include "controls/DPIUtil.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QPainter>

namespace {

TPanel *plainPanel(QWidget *parent, TAlign align)
{
    auto *panel = new TPanel(parent);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetAlign(align);
    return panel;
}

} // namespace

TzbvProgressPanel::TzbvProgressPanel(QWidget *AOwner) : TPanel(AOwner)
{
    InitializeDPIUtil();
    FMargin = ScaleInteger(5);
    FTitleHeight = ScaleInteger(25);
    SetBounds(Left(), Top(), ScaleInteger(150), ScaleInteger(80));
    SetBevelOuter(bvNone);
    // The title shows the panel's caption; until the owner gives one it reads "Progress:".
    SetCaption(QStringLiteral("Progress:"));

    FTopMarginPanel = plainPanel(this, alTop);
    FBottomMarginPanel = plainPanel(this, alBottom);
    FRightMarginPanel = plainPanel(this, alRight);
    FLeftMarginPanel = plainPanel(this, alLeft);
    FMainPanel = plainPanel(this, alClient);
    FTitlePanel = plainPanel(FMainPanel, alTop);
    FTitlePanel->SetBevelInner(bvLowered);
    FTitlePanel->SetBevelOuter(bvRaised);
    FTitlePanel->SetCaption(QStringLiteral("Progress:"));
    FMainMarginPanel = plainPanel(FMainPanel, alTop);
    ProgressBar = new TProgressBar(FMainPanel);
    ProgressBar->SetAlign(alBottom);
    FCommentsLabel = new TLabel(FMainPanel);
    FCommentsLabel->SetAutoSize(false);
    FCommentsLabel->SetWordWrap(true);
    FCommentsLabel->SetAlign(alClient);
    // Applied last, because both setters write to panels created above. They give the strips, the
    // gap and the title their scaled sizes.
    SetMargin(FMargin);
    SetTitleHeight(FTitleHeight);
}

void TzbvProgressPanel::SetComment(const QString &text)
{
    FComment = text;
    FCommentsLabel->SetCaption(text);
}

void TzbvProgressPanel::SetMargin(int n)
{
    FMargin = n;
    FTopMarginPanel->SetHeight(n);
    FBottomMarginPanel->SetHeight(n);
    FRightMarginPanel->SetWidth(n);
    FLeftMarginPanel->SetWidth(n);
    // The gap between title and comment follows the same margin as the outer strips.
    FMainMarginPanel->SetHeight(n);
}

void TzbvProgressPanel::SetMax(int n)
{
    FMax = n;
    ProgressBar->SetMax(n);
}

void TzbvProgressPanel::SetPosition(int n)
{
    FPosition = n;
    ProgressBar->SetPosition(n);
}

void TzbvProgressPanel::SetTitleHeight(int n)
{
    FTitleHeight = n;
    FTitlePanel->SetHeight(n);
}

// Bypasses TPanel's own painting, which would draw the caption a second time behind the title. A
// new caption therefore reaches the title at the next paint, and the comparison avoids setting it,
// and so causing further repaints, on every paint.
void TzbvProgressPanel::paintEvent(QPaintEvent *event)
{
    // The panel draws its frame only; its caption belongs to the title.
    QFrame::paintEvent(event);
    if (FTitlePanel->Caption() != Caption())
        FTitlePanel->SetCaption(Caption());
}
