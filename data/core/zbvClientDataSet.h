#pragma once

#include "platform/core/Colors.h"

// The client datasets the library's editing datasets start from: user rights with a silent
// refusal and "coder" operations that bypass them, an older cached dataset over a search query
// with master-detail apply and cancel, and the small shared routines of the client-dataset units.

#include "data/core/NoBDE.h"
#include "data/core/zbvQuery.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

/// Messages shown by this unit, byte for byte.
namespace zbvcds_messages {
inline const QString SCancelAllChanges = QStringLiteral(
    "CHANGES WILL BE LOST\rAll changes made since last update will be lost\rContinue with Cancel?");
inline const QString SChangesLost = QStringLiteral("Internal Error - Changes have been lost");
inline const QString SSaveChanges = QStringLiteral(
    "DATA CHANGES NEED TO BE POSTED OR THEY WILL BE LOST\rChanges are in the cache and need to be "
    "saved to the server or they will be lost\rSave changes?");
inline const QString SSlowMoveCaption = QStringLiteral("Warning");
inline const QString SSlowMove = QStringLiteral(
    "POSSIBLE SLOW OPERATION AHEAD!\rYou have requested to move to the end of %s records\r"
    "Depending on the network, this could take a long time (minutes to hours)\r    Rapid "
    "alternatives to this scroll include\r       1)  search for a specific record\r       2)  "
    "limit number of records you are browsing with a filter\r\r---  Continue with move to end of "
    "table?  ---");
inline const QString SInvalidCast = QStringLiteral("Invalid class typecast");
} // namespace zbvcds_messages

/// Date formats for SQL text: "m/d/yyyy" and "hh:nn:ss".
extern const QString InterbaseDateFormat;
extern const QString InterbaseTimeFormat;

// ---------------------------------------------------------------- TzbvCustomClientDataset

/// The base of the library's editing datasets. A refused insert, edit or delete (AllowInserts,
/// AllowUpdates, AllowDeletes off) ends in the silent abort (EAbort) with nothing changed; the
/// Coder operations do the same work for program code whatever the rights and ReadOnly, and put
/// both back afterwards, also when the operation fails. A row a coder insert or edit leaves open
/// becomes read-only again once posted or cancelled (making it read-only earlier would post it).
class TzbvCustomClientDataset : public TClientDataSet
{
    Q_OBJECT
    Q_PROPERTY(bool AllowInserts READ AllowInserts WRITE SetInsertOK)
    Q_PROPERTY(bool AllowUpdates READ AllowUpdates WRITE SetUpdateOK)
    Q_PROPERTY(bool AllowDeletes READ AllowDeletes WRITE SetDeleteOK)

public:
    explicit TzbvCustomClientDataset(QObject *AOwner = nullptr);

    bool AllowInserts() const { return FInsertOK; }
    bool AllowUpdates() const { return FUpdateOK; }
    bool AllowDeletes() const { return FDeleteOK; }
    void SetInsertOK(bool v) { FInsertOK = v; }
    void SetUpdateOK(bool v) { FUpdateOK = v; }
    void SetDeleteOK(bool v) { FDeleteOK = v; }
    bool UserCanInsert() const { return GetUserCanInsert(); }
    bool UserCanUpdate() const { return GetUserCanUpdate(); }
    bool UserCanDelete() const { return GetUserCanDelete(); }

    /// True while CoderInsert runs.
    bool InCoderInsert = false;

    void CoderInsert();
    void CoderEdit();
    void CoderDelete();
    void CoderInsertRecord(const TVariantArray &Values);
    /// Shows the records whose index key equals the values put into the range start.
    void zbvApplyRange();

protected:
    void CheckFieldCompatibility(TField *field, TFieldDef &fieldDef) override;
    void DoBeforeDelete() override;
    void DoBeforeEdit() override;
    void DoBeforeInsert() override;
    void DoBeforeOpen() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    virtual bool GetUserCanInsert() const { return FInsertOK; }
    virtual bool GetUserCanUpdate() const { return FUpdateOK; }
    virtual bool GetUserCanDelete() const { return FDeleteOK; }

private:
    void asCoder(bool &right, const std::function<void()> &operation);

    bool FInsertOK = true;
    bool FUpdateOK = true;
    bool FDeleteOK = true;
    bool m_readOnlyAfterEdit = false;
};

// ---------------------------------------------------------------- TzbvClientDataSet

/// The cached dataset over a search query reached through a provider. Changes stay in the
/// change log until the master-detail tree is applied (ApplyAllMDUpdates) or cancelled
/// (CancelAllMDUpdates). Detail datasets take part only when listed in DetailDataSets.
///
/// Asks through the prompt service: before a close with cached changes, and before a move to
/// the last record when the statement counts more than ScrollRecordLimit rows (a refusal leaves
/// the cursor where it was).
class TzbvClientDataSet : public TClientDataSet
{
    Q_OBJECT
    Q_PROPERTY(bool AutoIntKey READ AutoIntKey WRITE SetAutoIntKey)
    Q_PROPERTY(int ScrollRecordLimit READ ScrollRecordLimit WRITE SetScrollRecordLimit)
    Q_PROPERTY(bool UpdateOnPost READ UpdateOnPost WRITE SetUpdateOnPost)
    Q_PROPERTY(int HighlightColorInsert READ HighlightColorInsert WRITE SetHighlightColorInsert)
    Q_PROPERTY(int HighlightColorDelete READ HighlightColorDelete WRITE SetHighlightColorDelete)
    Q_PROPERTY(int HighlightColorModify READ HighlightColorModify WRITE SetHighlightColorModify)
    Q_PROPERTY(int HighlightColorField READ HighlightColorField WRITE SetHighlightColorField)

public:
    explicit TzbvClientDataSet(QObject *AOwner = nullptr);
    ~TzbvClientDataSet() override;

    bool AutoIntKey() const { return fAutoIntKey; }
    void SetAutoIntKey(bool v) { fAutoIntKey = v; }
    int ScrollRecordLimit() const { return fScrollRecordLimit; }
    void SetScrollRecordLimit(int v) { fScrollRecordLimit = v; }
    bool UpdateOnPost() const { return fUpdateOnPost; }
    void SetUpdateOnPost(bool v) { fUpdateOnPost = v; }
    THighlightStyle HighlightStyle() const { return fHighlight; }
    void SetHighlightStyle(THighlightStyle v) { fHighlight = v; }
    TColor HighlightColorInsert() const { return fHighlightColorInsert; }
    void SetHighlightColorInsert(TColor v) { fHighlightColorInsert = v; }
    TColor HighlightColorDelete() const { return fHighlightColorDelete; }
    void SetHighlightColorDelete(TColor v) { fHighlightColorDelete = v; }
    TColor HighlightColorModify() const { return fHighlightColorModify; }
    void SetHighlightColorModify(TColor v) { fHighlightColorModify = v; }
    TColor HighlightColorField() const { return fHighlightcolorField; }
    void SetHighlightColorField(TColor v) { fHighlightcolorField = v; }
    TUpdateStatusSet VisibleRecordTypes() const { return fUpdateFilterStatus; }
    void SetVisibleRecordTypes(TUpdateStatusSet v) { fUpdateFilterStatus = v; }

    /// The detail datasets of this master (objects of the entries, duplicates ignored).
    TStringList &DetailDataSets() { return fDetailDataSets; }
    const TStringList &GetDetailList() const { return fDetailDataSets; }
    void SetDetailList(const TStringList &list) { fDetailDataSets.Assign(list); }
    bool ShowingChanged() const { return fShowingchanged; }
    /// The query behind the provider named by ProviderName among the owner's components.
    /// Raises EInvalidCast when that component is not a provider.
    TzbvQuery *ZBVQuery() { return fGetZBVQuery(); }
    TzbvQuery *fGetZBVQuery();

    /// Rows of the changed-records view while it is on, else the query's count; -1 without one.
    int GetSQLRecordCount();
    bool AnyChanged();
    /// Shows only modified, inserted and deleted records, read-only (masters only).
    void ShowChangedRecords();
    void CancelShowChanged();

    void DataEvent(TDataEvent event, const void *info = nullptr) override;
    void Resync() override;

    bool DoNotOpen = false;
    bool CheckedFieldObjects = false;

protected:
    void DoAfterDelete() override;
    void DoAfterInsert() override;
    void DoAfterPost() override;
    void DoAfterScroll() override;
    void DoBeforeClose() override;
    void DoBeforeInsert() override;
    void DoBeforeOpen() override;
    void InternalLast() override;

private:
    void recolour();
    void notifyMaster();

    QPointer<TzbvQuery> fzbvQuery;
    THighlightStyle fHighlight = THighlightStyle(hsDelete | hsInsert | hsModify);
    TColor fHighlightColorInsert = clLime;
    TColor fHighlightColorDelete = clRed;
    TColor fHighlightColorModify = clAqua;
    TColor fHighlightcolorField = clYellow;
    TUpdateStatusSet fUpdateFilterStatus = AllUpdateStatuses;
    /// Recoloured controls: the text is the original colour, the object the control.
    TStringList fControlsChanged;
    TStringList fDetailDataSets;
    bool fShowingchanged = false;
    int fScrollRecordLimit = 500;
    bool fCancelLastFlag = false;
    TBookmark fLastPos;
    bool fAutoIntKey = false;
    bool fUpdateOnPost = false;
    bool m_destroying = false;
};

/// Where highlighting looks for the controls of the current record: the active form. The
/// program installs a function answering the active window; without one nothing is coloured.
void SetActiveFormProvider(std::function<QObject *()> provider);

// ---------------------------------------------------------------- TzbvOwnedCollection

/// An item of a TzbvOwnedCollection.
class TzbvCollectionItem
{
public:
    virtual ~TzbvCollectionItem() = default;
};

/// The library's owned list: items belong to the collection, which deletes them from the last
/// to the first.
class TzbvOwnedCollection
{
public:
    explicit TzbvOwnedCollection(QObject *owner = nullptr) : m_owner(owner) {}
    virtual ~TzbvOwnedCollection();
    TzbvOwnedCollection(const TzbvOwnedCollection &) = delete;
    TzbvOwnedCollection &operator=(const TzbvOwnedCollection &) = delete;

    QObject *Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    TzbvCollectionItem *Items(int index) const { return m_items.at(size_t(index)).get(); }
    /// Takes ownership; returns the item.
    TzbvCollectionItem *Add(std::unique_ptr<TzbvCollectionItem> item);
    void Delete(int index);
    void Clear();

private:
    QObject *m_owner;
    std::vector<std::unique_ptr<TzbvCollectionItem>> m_items;
};

// ---------------------------------------------------------------- shared routines

/// The data source's dataset when it is a TzbvClientDataSet, else nullptr.
TzbvClientDataSet *GetClientDataSet(TDataSource *aDataSource);
/// Whether any dataset of the master-detail tree holding `DataSet` has cached changes. A tree
/// whose top master is not a TzbvClientDataSet reports none.
bool AnyChangedREcords(TDataSet *DataSet);
/// Applies the cached changes of the whole tree, masters before their details. True when there
/// was nothing to apply. Errors propagate with the controls of the dataset enabled again.
bool ApplyAllMDUpdates(TDataSet *DataSet, int ErrorMax);
/// Cancels the cached changes of the whole tree; with `Verify` asks first, and anything but Yes
/// returns false with nothing changed. True when there was nothing to cancel.
bool CancelAllMDUpdates(TDataSet *DataSet, bool Verify);
/// A message box whose default button is the one with modal result `DefButton`.
TModalResult DefMessageDlg(const QString &aCaption, const QString &Msg, TMsgDlgType DlgType,
                           int HelpCtx, TModalResult DefButton, TMsgDlgButtons Buttons);
/// A facade query owned by `Owner`.
TQuery *CreateQuery(QObject *Owner, bool Live, const QString &DatabaseName, const QString &SQLText);
QString GetTableNameFromOrigin(const QString &Origin);
QString GetFieldNameFromOrigin(const QString &Origin);
QString MakeInterbaseDateString(TDateTime dt);
/// "m/d/yyyy hh:nn:ss", the time left out at midnight.
QString MakeInterbaseDateTimeString(TDateTime dt);
/// Bit 31 always reads as clear (the masked value must be above zero as a signed number).
bool IsBitSet(int Source, quint8 Bit);
void CCSetBit(int &Source, quint8 Bit);
/// Blob fields compare equal unless both are memos (then by text); otherwise by value, two
/// nulls being equal. False when either is missing.
bool TestFieldsEqual(TField *Field1, TField *Field2);
