#pragma once

// A member's classification history: the list, with commands to add a classification through
// the member form and to delete one.

#include "controls/ScaledLibraryForm.h"

#include <functional>

class TBitBtn;
class TDataSource;
class TPanel;
class TzbvDBGrid;
class TzbvSQLDataSet;

namespace classificationdetail_messages {
inline const QString SCaption = QStringLiteral("Classification History");
inline const QString SNothingToDelete = QStringLiteral("Nothing to delete");
inline const QString SRemoveQuestion = QStringLiteral("Remove this classification record?");
} // namespace classificationdetail_messages

namespace classificationdetail_sql {
inline const QString SHistory =
    QStringLiteral("select * from MEMBER_CLASSIFICATION\nwhere MEMBER_TABLE_ID = "
                   ":MEMBER_TABLE_ID\norder by CLASSIFICATION_DATE");
} // namespace classificationdetail_sql

class TClassificationDetailDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TClassificationDetailDlg(QWidget *AOwner = nullptr);

    /// Opens the history of the member.
    void OpenFor(int MemberTableID);
    /// Asks the member form to create a new classification; true when it did.
    std::function<bool()> CreateNewClassification;
    /// Reopens the member form's member dataset (after a delete).
    std::function<void()> ReopenMemberDataset;

    /// Posts a pending edit and writes the changes, then closes.
    void CloseButtonClick(TObject *Sender);
    void AddNewButtonClick(TObject *Sender);
    /// "Nothing to delete" on an empty list; otherwise asks, deletes and writes the row.
    void DeleteButtonClick(TObject *Sender);

    TzbvSQLDataSet *ClassificationSDS;
    TDataSource *ClassificationDS;
    TzbvDBGrid *ClassificationGrid;
    TPanel *ButtonPanel;
    TBitBtn *CloseButton;
    TBitBtn *AddNewButton;
    TBitBtn *DeleteButton;

private:
    void captionFields();
    int FMemberTableID = 0;
};
