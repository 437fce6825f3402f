#pragma once

// The directory merge dialog ("Directory Merge"): a duplicate entry (the source) goes into the
// correct one (the destination) with everything attached to it, and the source is deleted.

#include "platform/ui/Forms.h"

class TButton;
class TMemo;
class TzbvDBLookupDlg;

class TCustDirectoryMergeForm : public TForm
{
    Q_OBJECT
public:
    explicit TCustDirectoryMergeForm(QWidget *AOwner = nullptr);

    /// Runs the directory search for one side; true when an entry was chosen.
    bool ChooseSource();
    bool ChooseDestination();
    /// Takes an entry for one side (what a search choice does).
    void SetSource(int Key, const QString &Summary);
    void SetDestination(int Key, const QString &Summary);
    /// Asks, then merges in one transaction; the dialog closes either way.
    void MergeButtonClick(TObject *Sender);

    int SourceKey() const { return m_source; }
    int DestinationKey() const { return m_destination; }

    TMemo *ExplanationMemo;
    TMemo *SourceMemo;
    TMemo *DestinationMemo;
    TButton *SourceSearchButton;
    TButton *DestinationSearchButton;
    TButton *MergeButton;
    TButton *CancelButton;
    TzbvDBLookupDlg *DirectoryLookupDlg;

private:
    bool choose(int &Key, TMemo *Summary, int OtherKey);
    void updateMergeButton();

    int m_source = 0;
    int m_destination = 0;
};

class TDirectoryMergeForm : public TCustDirectoryMergeForm
{
    Q_OBJECT
public:
    using TCustDirectoryMergeForm::TCustDirectoryMergeForm;
};
