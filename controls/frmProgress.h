#pragma once

#include "controls/ScaledLibraryForm.h"

class TLabel;
class TProgressBar;
class TBitBtn;

/// The shared progress dialog: a caption, an optional comment and a bar. Shown without blocking
/// and updated from the caller's loop, which lets events run (Application->ProcessMessages())
/// every few records and stops when Cancelled() turns true.
class TfrmProgress : public TScaledLibraryForm
{
    Q_OBJECT
    Q_PROPERTY(int Max READ GetMax WRITE SetMax)
    Q_PROPERTY(int Position READ GetPosition WRITE SetPosition)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(bool CanCancel READ CanCancel WRITE SetCanCancel)

public:
    explicit TfrmProgress(QWidget *AOwner = nullptr);

    int GetMax() const;
    void SetMax(int n);
    int GetPosition() const;
    void SetPosition(int n);
    QString Comment() const { return FComment; }
    /// The first non-empty comment switches to the layout with the comment; an empty one later
    /// keeps that layout.
    void SetComment(const QString &text);
    /// Lays the dialog out for the stored comment.
    void ResetForm();

    /// With CanCancel the bbClose button shows as "Cancel" under the bar; it, closing the window
    /// and Escape set Cancelled.
    bool CanCancel() const { return FCanCancel; }
    void SetCanCancel(bool value);
    bool Cancelled() const { return FCancelled; }
    TNotifyEvent OnCancel;

    TLabel *CommentsLabel;
    TProgressBar *ProgressBar1;
    TBitBtn *bbClose;

protected:
    void FormShow() override { ResetForm(); }
    void FormClose(TCloseAction &Action) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cancel();
    QString FComment;
    bool FCanCancel = false;
    bool FCancelled = false;
};

/// Used only by the main window while it rebuilds the query tool's data model.
extern TfrmProgress *frmProgress;
