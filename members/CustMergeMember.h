#pragma once

// The member merge dialog's base: choose the duplicate record (source) and the correct one
// (destination), then merge. The merge itself is members::MergeMembers, one transaction; the
// dialog gives it the table lists, the hooks and the progress window.

#include "framework/zbvScaledForm.h"
#include "members/core/MemberMergeRules.h"

#include <QStringList>

class TBitBtn;
class TCheckBox;
class TDataSet;
class TGroupBox;
class TLabel;
class TMemo;
class TSQLConnection;
class TzbvDBLookupDlg;

class TCustomMergeMemberForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustomMergeMemberForm(QWidget *AOwner = nullptr);

    /// The connection for updates; every statement of the merge runs in its transaction.
    TSQLConnection *DB = nullptr;
    int SourceMemberTableID = 0;
    int DestinationMemberTableID = 0;
    QString SourceMemberID, DestinationMemberID;
    /// Moved row by row (a row that cannot move is removed and named in the note).
    QStringList DetailTableList;
    /// Moved by one UPDATE each.
    QStringList RandomKeyDetailTableList;
    QString NoteTypeCode = members::membermerge_messages::SNoteTypeCode;
    bool DoNoteOnSource = true;
    bool DoNoteOnDestination = true;

    /// MEMBER_ID, a line break, then "LAST_NAME NAME_SUFFIX" trimmed, ", ", FIRST_NAME, " ", MI.
    virtual QString GetMemberInfo(TDataSet *DataSet);
    virtual void BeforeProcessTable(const QString &TableName);
    virtual void AfterProcessTable(const QString &TableName);
    /// After the notes and before the source is removed.
    virtual void DoAdditionalProcessing();

    /// Takes the chosen record of the look-up for one side.
    void RecordChosen(bool Source, TDataSet *DataSet);
    /// Both sides "Not Selected", both keys 0, Merge disabled.
    void Reset();
    /// Asks, merges with progress, says "Merge is complete" and resets.
    void MergeBtnClick(TObject *Sender);
    /// The result of the last merge.
    const members::TMemberMergeResult &LastResult() const { return FLastResult; }

    TMemo *InfoMemo;
    TLabel *SourceLabel, *DestinationLabel;
    TBitBtn *SourceSearchBtn, *DestinationSearchBtn;
    TMemo *SourceMemo, *DestinationMemo;
    TBitBtn *MergeBtn;
    TGroupBox *OptionsGroup;
    TCheckBox *DeleteCB;
    TzbvDBLookupDlg *SourceLookup, *DestinationLookup;

protected:
    /// Takes the update connection and builds the table lists from what the database has.
    void FormCreate() override;

private:
    void updateMergeButton();
    members::TMemberMergeResult FLastResult;
};
