#pragma once

#include "controls/core/zbvDBViewUtils.h"
#include "controls/zbvDBListView.h"
#include "platform/core/StringList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <memory>
#include <vector>

class TzbvDBTreeView;
class TzbvSQLDataSet;
class TzbvTreeSources;

/// One level of a TzbvDBTreeView: the view dataset that lists the level's records (its first
/// n+1 columns are the keys of levels 0 to n, and it is indexed on them), the edit dataset that
/// fetches one record by n+1 key parameters, and how a record becomes a node.
class TzbvTreeSource
{
public:
    explicit TzbvTreeSource(TzbvTreeSources *collection);
    ~TzbvTreeSource();
    TzbvTreeSource(const TzbvTreeSource &) = delete;
    TzbvTreeSource &operator=(const TzbvTreeSource &) = delete;

    /// Copies description, datasets, edit data source, index and description fields, edit form
    /// type and sort field (not the additional field, the description texts or the direction).
    void Assign(const TzbvTreeSource &source);

    const QString &DataSetDescription() const { return FDataSetDescription; }
    void SetDataSetDescription(const QString &value) { FDataSetDescription = value; }
    TClientDataSet *ViewDataSet() const { return FViewDataSet; }
    void SetViewDataSet(TClientDataSet *value) { FViewDataSet = value; }
    TDataSet *EditDataSet() const { return FEditDataSet; }
    void SetEditDataSet(TDataSet *value) { FEditDataSet = value; }
    TDataSource *EditDataSource() const { return FEditDataSource; }
    void SetEditDataSource(TDataSource *value) { FEditDataSource = value; }
    const QString &IndexField() const { return FIndexField; }
    void SetIndexField(const QString &value) { FIndexField = value; }
    const QString &DescriptionField() const { return FDescriptionField; }
    void SetDescriptionField(const QString &value) { FDescriptionField = value; }
    const QString &AdditionalField() const { return FAdditionalField; }
    void SetAdditionalField(const QString &value) { FAdditionalField = value; }
    const QString &EditFormType() const { return FEditFormType; }
    void SetEditFormType(const QString &value) { FEditFormType = value; }
    const QString &SortField() const { return FSortField; }
    void SetSortField(const QString &value) { FSortField = value; }
    TzbvAlphaSortType AlphaSortType() const { return FAlphaSortType; }
    void SetAlphaSortType(TzbvAlphaSortType value) { FAlphaSortType = value; }
    const QString &DescriptionPrefix() const { return FDescriptionPrefix; }
    void SetDescriptionPrefix(const QString &value) { FDescriptionPrefix = value; }
    const QString &DescriptionMiddle() const { return FDescriptionMiddle; }
    void SetDescriptionMiddle(const QString &value) { FDescriptionMiddle = value; }
    const QString &DescriptionSuffix() const { return FDescriptionSuffix; }
    void SetDescriptionSuffix(const QString &value) { FDescriptionSuffix = value; }
    /// The texts of the sort keys of the level's nodes.
    TStringList &SortList() { return FSortList; }

    /// The node text of the dataset's current record under this level's field names; a field the
    /// dataset lacks gives an empty part.
    QString NodeText(const TDataSet *dataSet) const;
    /// The sort key of the dataset's current record.
    Variant SortKey(const TDataSet *dataSet, const QString &nodeText) const;

private:
    QString FDataSetDescription;
    QPointer<TClientDataSet> FViewDataSet;
    QPointer<TDataSet> FEditDataSet;
    QPointer<TDataSource> FEditDataSource;
    bool m_ownsEditDataSource = false;
    QString FIndexField;
    QString FDescriptionField;
    QString FAdditionalField;
    QString FEditFormType;
    QString FSortField;
    TzbvAlphaSortType FAlphaSortType = astAscending;
    QString FDescriptionPrefix = QStringLiteral(" (");
    QString FDescriptionMiddle = QStringLiteral(" -- ");
    QString FDescriptionSuffix = QStringLiteral(")");
    TStringList FSortList;
};

/// The levels of a tree view, owned by it; items go from the last to the first.
class TzbvTreeSources
{
public:
    explicit TzbvTreeSources(QObject *owner) : m_owner(owner) {}
    ~TzbvTreeSources();
    TzbvTreeSources(const TzbvTreeSources &) = delete;
    TzbvTreeSources &operator=(const TzbvTreeSources &) = delete;

    QObject *Owner() const { return m_owner; }
    /// A new last level.
    TzbvTreeSource *Add();
    int Count() const { return int(m_items.size()); }
    /// Raises Exception "List index out of bounds (<index>)" for an index out of range.
    TzbvTreeSource *Items(int index) const;
    TzbvTreeSource *operator[](int index) const { return Items(index); }
    void Clear();
    /// Replaces the levels by copies of `source`'s.
    void Assign(const TzbvTreeSources &source);

private:
    QObject *m_owner;
    std::vector<std::unique_ptr<TzbvTreeSource>> m_items;
};

/// A hierarchy of records of several tables, one table per level (Source). A node's text is its
/// key, a tab and its description; its image index is its level; its data is its sort key. The
/// form adds the levels, then calls Loaded() and RefreshData(). Double-clicking a node opens the
/// record in the edit form of its level (a registered form class), found by the keys of the node
/// and its ancestors; posts through that form update the tree. The edit form is owned by the
/// tree view.
class TzbvDBTreeView : public TTreeView
{
    Q_OBJECT
    Q_PROPERTY(int SortType READ SortType WRITE SetSortType)
    Q_PROPERTY(QObject *EditDataset READ EditDataSetObject WRITE SetEditDataSetObject)

public:
    explicit TzbvDBTreeView(QWidget *AOwner = nullptr);
    ~TzbvDBTreeView() override;

    TzbvTreeSources &Source() { return *FSource; }
    /// Copies the levels.
    void SetSource(const TzbvTreeSources &value) { FSource->Assign(value); }
    int SortType() const { return FSortType; }
    void SetSortType(int value) { FSortType = value; }

    /// Installs the double-click handler and chains BeforePost and AfterPost of every level's
    /// edit dataset (the form's own handlers keep running first).
    void Loaded();

    /// Rebuilds every level.
    void RefreshData(bool Reload);
    /// Rebuilds levels 0 to MaxLevel; raises "Refresh level out of bounds" for a level above the
    /// last or below -1. Other failures end the rebuild silently.
    void RefreshDataToLevel(int MaxLevel, bool Reload);
    /// Rebuilds the levels from StartLevel down under the existing upper levels, reopening the
    /// view datasets from ReloadFrom on; raises "Start level out of bounds" for a negative level.
    void RefreshDataFromLevel(int StartLevel, int ReloadFrom);
    void NewDblClick(TObject *Sender);
    /// Starts a new record of level LevelVar under ParentNode (its upper keys filled in) and
    /// shows the level's edit form.
    void AddNewDetail(int LevelVar, TTreeNode *ParentNode);
    /// Deletes the selected node's record and subtree after the typed confirmation.
    void DeleteSelectedNode(TObject *Sender);
    /// The first node (in tree order) whose text equals AValue ignoring case, or nullptr.
    TTreeNode *GetNodeByText(const QString &AValue, bool AVisible);
    /// Expands every node whose level is below Level.
    void ExpandTreeNodes(int Level);
    /// Positions the edit dataset on the selected node's record by the keys of the node and its
    /// ancestors; true when exactly one row was found.
    bool FindDetailRecordSDS(TzbvSQLDataSet *SDSVar);
    bool ComponentStillOwned(const QObject *Component) const;
    /// Sorts every level's nodes by their sort keys.
    void SortNodes();

    /// The open edit form (owned by the tree view), or nullptr.
    TForm *DetailForm() const { return FDetailForm; }
    /// Called after a double-click opened a form.
    TNotifyEvent FOldEvent;

    /// The chained handlers put on the edit datasets.
    TDataSetNotifyEvent InternalBeforePost;
    TDataSetNotifyEvent InternalAfterPost;

    /// The key of a node (its text up to the tab) and the typed key value kept with it.
    static QString NodeKey(const TTreeNode *node);
    static Variant NodeKeyValue(const TTreeNode *node);
    /// The node's sort key.
    static Variant NodeSortKey(const TTreeNode *node);
    /// Orders two nodes by their sort keys and their level's direction.
    int CompareNodes(const TTreeNode *Node1, const TTreeNode *Node2) const;

private:
    QObject *EditDataSetObject() const;
    void SetEditDataSetObject(QObject *value);

    TTreeNode *addNode(TTreeNode *parent, int level, const QString &text, const Variant &sortKey,
                       const Variant &keyValue);
    void addLevelNodes(int level, TTreeNode *parent, int maxLevel);
    TFormClass levelFormClass(int level) const;
    TVariantArray pathKeyValues(const TTreeNode *node) const;
    bool findRecord(TDataSet *dataSet, const TTreeNode *node);
    void updateAfterPost(TDataSet *dataSet);
    void hookEditDataSets();
    void unhookEditDataSets();
    void closeDetailForm();

    std::unique_ptr<TzbvTreeSources> FSource;
    QPointer<TForm> FDetailForm;
    int FSortType = stNone;
    TDataSetState OldState = dsInactive;
    std::vector<QPointer<TDataSet>> m_hooked;
};
