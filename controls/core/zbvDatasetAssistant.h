#pragma once

// Lists of datasets that forget a dataset when it is destroyed, and the dataset assistant: post,
// cancel, apply, cancel-updates, insert and delete over a master dataset and its detail
// datasets, in a fixed order, inside one transaction of the master's update connection.

#include "data/core/zbvClientDataSet.h"
#include "platform/core/Component.h"
#include "platform/dataset/DataSet.h"

#include <QPointer>
#include <QString>
#include <initializer_list>
#include <memory>

class TSQLConnection;

namespace zbvdatasetassistant_messages {
/// Raised when a client dataset's apply leaves rows unapplied without raising itself.
inline const QString SChangesNotApplied = QStringLiteral("Not every change of %1 could be saved.");
/// Raised when deleting a detail dataset's rows makes no progress.
inline const QString SDetailRowsNotDeleted =
    QStringLiteral("The rows of %1 could not all be deleted.");
} // namespace zbvdatasetassistant_messages

/// A set of the members of a small enumeration (at most 32 members), as the class library's
/// `set of`.
template <class E> class TzbvEnumSet
{
public:
    constexpr TzbvEnumSet() = default;
    constexpr TzbvEnumSet(std::initializer_list<E> members)
    {
        for (E e : members)
            m_bits |= bit(e);
    }
    constexpr bool Contains(E e) const { return (m_bits & bit(e)) != 0; }
    constexpr void Include(E e) { m_bits |= bit(e); }
    constexpr void Exclude(E e) { m_bits &= ~bit(e); }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr bool operator==(const TzbvEnumSet &other) const = default;

private:
    static constexpr unsigned bit(E e) { return 1u << unsigned(e); }
    unsigned m_bits = 0;
};

enum TzbvDatasetAction { daPost, daCancel, daApplyUpdates, daCancelUpdates, daInsert, daDelete };
using TzbvDatasetActions = TzbvEnumSet<TzbvDatasetAction>;

/// Every action but daInsert: what a dataset list item takes part in unless told otherwise.
inline constexpr TzbvDatasetActions DefaultDatasetActions{daPost, daCancel, daApplyUpdates,
                                                          daCancelUpdates, daDelete};

class TzbvCustomDatasetListItem;

// ---------------------------------------------------------------- list items

/// Made by each dataset list item (no owner): hears of the destruction of the item's dataset
/// and clears the item's reference.
class TzbvDatasetNotifier : public TComponent
{
    Q_OBJECT
public:
    explicit TzbvDatasetNotifier(TzbvCustomDatasetListItem *owner);
    TzbvCustomDatasetListItem *fOwner;

protected:
    void Notification(TComponent *component, TOperation operation) override;
};

/// A dataset (not owned) and the actions it takes part in. The reference is cleared when the
/// dataset is destroyed.
class TzbvCustomDatasetListItem : public TzbvCollectionItem
{
public:
    TzbvCustomDatasetListItem();
    ~TzbvCustomDatasetListItem() override;
    TzbvCustomDatasetListItem(const TzbvCustomDatasetListItem &) = delete;
    TzbvCustomDatasetListItem &operator=(const TzbvCustomDatasetListItem &) = delete;

    /// Copies the dataset and the actions.
    void Assign(const TzbvCustomDatasetListItem &source);
    /// The dataset's name, or the class name when there is none.
    QString GetDisplayName() const;

    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *value);
    TzbvDatasetActions DatasetActions() const { return FDatasetActions; }
    void SetDatasetActions(TzbvDatasetActions value) { FDatasetActions = value; }

protected:
    virtual QString ClassName() const { return QStringLiteral("TzbvCustomDatasetListItem"); }

private:
    friend class TzbvDatasetNotifier;
    QPointer<TDataSet> FDataset;
    TzbvDatasetActions FDatasetActions = DefaultDatasetActions;
    std::unique_ptr<TzbvDatasetNotifier> FNotifier;
};

class TzbvDatasetListItem : public TzbvCustomDatasetListItem
{
protected:
    QString ClassName() const override { return QStringLiteral("TzbvDatasetListItem"); }
};

class TzbvActiveDatasetListItem : public TzbvCustomDatasetListItem
{
protected:
    QString ClassName() const override { return QStringLiteral("TzbvActiveDatasetListItem"); }
};

/// An owned list of dataset items of one kind.
template <class Item> class TzbvDatasetItemList : public TzbvOwnedCollection
{
public:
    explicit TzbvDatasetItemList(QObject *owner = nullptr) : TzbvOwnedCollection(owner) {}
    Item *Items(int index) const { return static_cast<Item *>(TzbvOwnedCollection::Items(index)); }
    Item *operator[](int index) const { return Items(index); }
    Item *Add(TDataSet *dataset = nullptr)
    {
        auto *item = static_cast<Item *>(TzbvOwnedCollection::Add(std::make_unique<Item>()));
        item->SetDataset(dataset);
        return item;
    }
    /// Replaces the items by copies of `source`'s.
    void Assign(const TzbvDatasetItemList &source)
    {
        if (&source == this)
            return;
        Clear();
        for (int i = 0; i < source.Count(); ++i)
            Add()->Assign(*source.Items(i));
    }
    /// Whether an item names `dataset`.
    bool Contains(const TDataSet *dataset) const
    {
        for (int i = 0; i < Count(); ++i)
            if (dataset && Items(i)->Dataset() == dataset)
                return true;
        return false;
    }
};

using TzbvDatasetList = TzbvDatasetItemList<TzbvDatasetListItem>;
using TzbvActiveDatasetList = TzbvDatasetItemList<TzbvActiveDatasetListItem>;

// ---------------------------------------------------------------- the dataset assistant

/// Runs one action over a master dataset and its detail datasets inside one transaction, and
/// answers whether each action is possible.
///
/// The transaction is one of the connection the master writes through: for an SQL client dataset
/// (TzbvCustomSQLDataset) its database's update connection, for a driver dataset (TSQLDataSet)
/// its SQL connection. A master of any other class makes every action do nothing. A transaction
/// the caller already holds open is joined and left to the caller; otherwise the assistant starts
/// one, commits it when every step succeeded and rolls it back when one raised (the error passes
/// on, and the datasets keep whatever state the failing step left).
///
/// Order: post, apply and insert run on the master first, then on each detail whose actions
/// contain the action; cancel, cancel-updates and delete run on those details first, then on the
/// master. Delete removes every row a detail dataset holds (its rows for the current master)
/// before the master's current record, so no detail row is left behind.
class TzbvDatasetAssistant : public TComponent
{
    Q_OBJECT
public:
    explicit TzbvDatasetAssistant(QObject *AOwner = nullptr);
    ~TzbvDatasetAssistant() override;

    /// The master (not owned); forgotten when it is destroyed.
    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *value);
    TzbvActiveDatasetList &DetailDatasets() { return FDetailDatasets; }
    const TzbvActiveDatasetList &DetailDatasets() const { return FDetailDatasets; }
    /// Replaces the detail list by a copy of `value`.
    void SetDetailDatasets(const TzbvActiveDatasetList &value) { FDetailDatasets.Assign(value); }

    void Post() { RunAction(daPost); }
    void Cancel() { RunAction(daCancel); }
    void ApplyUpdates() { RunAction(daApplyUpdates); }
    void CancelUpdates() { RunAction(daCancelUpdates); }
    void Insert() { RunAction(daInsert); }
    void Delete() { RunAction(daDelete); }

    bool CanPost() const { return CanDoAction(daPost); }
    bool CanCancel() const { return CanDoAction(daCancel); }
    bool CanApplyUpdates() const { return CanDoAction(daApplyUpdates); }
    bool CanCancelUpdates() const { return CanDoAction(daCancelUpdates); }
    bool CanInsert() const { return CanDoAction(daInsert); }
    bool CanDelete() const { return CanDoAction(daDelete); }

    /// Runs `action` over the master and the details in their order, in one transaction.
    void RunAction(TzbvDatasetAction action);
    /// True when the master qualifies for `action`, or else any detail that takes part in it.
    bool CanDoAction(TzbvDatasetAction action) const;

    /// The connection `master`'s writes go through, or nullptr when its class has none.
    static TSQLConnection *TransactionConnection(TDataSet *master);
    /// Whether `dataset` is in a state where `action` does something.
    static bool DatasetQualifies(TDataSet *dataset, TzbvDatasetAction action);
    /// Performs `action` on one dataset. `allRows` (delete only): every row it holds, not just
    /// the current one.
    static void DoDatasetAction(TDataSet *dataset, TzbvDatasetAction action, bool allRows = false);

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    void holdMergesUntilTransactionEnds(TSQLConnection &connection);
    void runInOrder(TzbvDatasetAction action);

    QPointer<TDataSet> FDataset;
    TzbvActiveDatasetList FDetailDatasets;
};
