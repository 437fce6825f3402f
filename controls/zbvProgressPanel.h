/*
 * Declares a panel that keeps its own copies of comment, margin, range, position and title height
 * beside the child controls that display them. The getters answer from these copies, so changes
 * should go through the setters to keep both in step.
 */
#pragma once

#include "platform/ui/ExtCtrls.h"

class TLabel;
class TProgressBar;

/// The progress dialog's content as a panel a form embeds; its Caption shows in the title.
class TzbvProgressPanel : public TPanel
{
    Q_OBJECT
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)
    Q_PROPERTY(int TitleHeight READ TitleHeight WRITE SetTitleHeight)

public:
    explicit TzbvProgressPanel(QWidget *AOwner = nullptr);

    QString Comment() const { return FComment; }
    void SetComment(const QString &text);
    int Margin() const { return FMargin; }
    void SetMargin(int n);
    int Max() const { return FMax; }
    void SetMax(int n);
    int Position() const { return FPosition; }
    void SetPosition(int n);
    int TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int n);

    // Open to callers, but a range or position set directly on it does not reach Max() or
    // Position().
    TProgressBar *ProgressBar;
    TPanel *TitlePanel() const { return FTitlePanel; }
    TLabel *CommentsLabel() const { return FCommentsLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The constructor creates the child controls with this panel or FMainPanel as parent, so Qt
    // frees them together with it.
    TPanel *FTopMarginPanel;
    TPanel *FBottomMarginPanel;
    TPanel *FRightMarginPanel;
    TPanel *FLeftMarginPanel;
    TPanel *FMainPanel;
    TPanel *FMainMarginPanel;
    TPanel *FTitlePanel;
    // Has no default here, like FTitleHeight; the constructor gives both a value scaled to the
    // screen.
    int FMargin;
    TLabel *FCommentsLabel;
    int FPosition = 0;
    int FMax = 100;
    QString FComment;
    int FTitleHeight;
};
