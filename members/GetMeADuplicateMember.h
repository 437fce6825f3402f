#pragma once

// The picker of a person's membership records, on the record picker: the member form shows its
// memberships and the user chooses one; a hidden "Add" button (for customised layouts) adds
// another membership and moves to it.

#include "framework/GetMeAGenericDatasetRecord.h"

#include <functional>

class TDataSet;

namespace getmeaduplicatemember_messages {
inline const QString SCaption = QStringLiteral("Select Duplicate Member Record");
} // namespace getmeaduplicatemember_messages

class TGetMeADuplicateMemberRecordDlg : public TGetMeADatasetRecordDlg
{
    Q_OBJECT

public:
    explicit TGetMeADuplicateMemberRecordDlg(QWidget *AOwner = nullptr);

    /// The member form's list of the person's memberships; its fields get the picker's column
    /// captions.
    void SetMultipleRecordQuery(TDataSet *Query);
    TDataSet *MultipleRecordQuery() const { return FMultipleRecordQuery; }
    /// The member the additional membership copies.
    TDataSet *MemberDataset = nullptr;
    QString MemberID;
    int MemberTableID = 0;
    /// How the Add button adds a membership (AddDuplicateMemberRecord unless replaced).
    std::function<int(TDataSet *MemberDataset, const QString &MemberID, int MemberTableID)>
        AddMembership;

    /// Adds a membership; on success the list is read again and stands on the new one, on a
    /// cancel the picker stays open.
    void AddButtonClick(TObject *Sender);

    TBitBtn *AddButton;

private:
    TDataSet *FMultipleRecordQuery = nullptr;
};
