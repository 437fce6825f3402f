/*
 * Builds a tree whose levels are fed by datasets, one source per level, and keeps it in step with
 * posts to the records behind it. A refresh walks a level's view and, for each row, limits the
 * next view to that row's keys and recurses. Nodes carry a text, a typed sort key and the record's
 * key value; the key values from root to node later find the record for a detail form or a delete.
 * Loaded hooks the edit datasets, and the state noted before a post tells the handler after it
 * whether to change a node or add one.
 */
#include "controls/zbvDBTreeView.h"

#include "controls/core/zbvSafeHookEvents.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/ScopeGuards.h"

#include <set>

namespace {

// Item data role under which addNode keeps a record's key value and NodeKeyValue reads it back.
constexpr int KeyValueRole = Qt::UserRole + 1;

/// A node that orders itself through its tree view's comparison, so that Qt's own sort (which
/// keeps the selection and the expanded nodes) uses the typed sort keys.
class TzbvTreeNode : public TTreeNode
{
public:
    using TTreeNode::TTreeNode;

    // Qt's sort calls this for its comparisons, and the tree can then choose the direction by
    // level. The static cast requires the tree's items to be TTreeNode objects. An item outside
    // such a tree is compared in the base class's way.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        if (auto *tree = qobject_cast<const TzbvDBTreeView *>(treeWidget()))
            return tree->CompareNodes(this, static_cast<const TTreeNode *>(&other)) < 0;
        return TTreeNode::operator<(other);
    }
};

/// The hourglass on the tree while it is rebuilt, back to the default cursor afterwards.
auto treeWaitCursor(QWidget *widget)
{
    widget->setCursor(Qt::WaitCursor);
    // The caller has to keep the returned guard in a variable; a dropped one would restore the
    // cursor before the rebuild starts.
    return th::ScopeGuard([widget] { widget->unsetCursor(); });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TzbvTreeSource

TzbvTreeSource::TzbvTreeSource(TzbvTreeSources *collection)
{
    // With an owner, the owner frees the data source. Without one the level has to do it, which
    // the flag records.
    QObject *owner = collection ? collection->Owner() : nullptr;
    FEditDataSource = new TDataSource(owner);
    m_ownsEditDataSource = owner == nullptr;
}

TzbvTreeSource::~TzbvTreeSource()
{
    if (m_ownsEditDataSource)
        delete FEditDataSource.data();
}

void TzbvTreeSource::Assign(const TzbvTreeSource &source)
{
    FDataSetDescription = source.FDataSetDescription;
    FViewDataSet = source.FViewDataSet;
    FEditDataSet = source.FEditDataSet;
    // Only a data source that this level made for itself is freed, and not when both levels
    // already share it. From here on the level shares the other one's data source and never frees
    // it.
    if (m_ownsEditDataSource && FEditDataSource != source.FEditDataSource)
        delete FEditDataSource.data();
    m_ownsEditDataSource = false;
    FEditDataSource = source.FEditDataSource;
    FIndexField = source.FIndexField;
    FDescriptionField = source.FDescriptionField;
    FEditFormType = source.FEditFormType;
    FSortField = source.FSortField;
}

QString TzbvTreeSource::NodeText(const TDataSet *dataSet) const
{
    // A dataset without a column the level names shows that part empty: a view that reads only
    // the keys still lists its records.
    auto textOf = [dataSet](const QString &name) {
        const TField *field = name.isEmpty() ? nullptr : dataSet->FindField(name);
        return field ? field->Text() : QString();
    };
    return dbviews::TreeNodeText(textOf(FIndexField), textOf(FDescriptionField),
                                 textOf(FAdditionalField), FDescriptionPrefix, FDescriptionMiddle,
                                 FDescriptionSuffix);
}

// FieldByName raises an exception for an unknown sort field, whereas NodeText leaves a missing
// column empty. Without a sort field a null field is passed on along with the node's text.
Variant TzbvTreeSource::SortKey(const TDataSet *dataSet, const QString &nodeText) const
{
    const TField *field = FSortField.isEmpty() ? nullptr : dataSet->FieldByName(FSortField);
    return dbviews::TreeSortKey(field, nodeText);
}

// ---------------------------------------------------------------------------------------------
// TzbvTreeSources

TzbvTreeSources::~TzbvTreeSources()
{
    Clear();
}

TzbvTreeSource *TzbvTreeSources::Add()
{
    // The vector holds unique pointers, so the returned address stays valid while more levels are
    // added, until Clear.
    m_items.push_back(std::make_unique<TzbvTreeSource>(this));
    return m_items.back().get();
}

TzbvTreeSource *TzbvTreeSources::Items(int index) const
{
    // The index is checked while it is still signed; a negative one cast to size_t would become a
    // huge number.
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

void TzbvTreeSources::Clear()
{
    // Removes the levels from the last to the first, so a deeper level goes before the one above
    // it.
    while (!m_items.empty())
        m_items.pop_back();
}

void TzbvTreeSources::Assign(const TzbvTreeSources &source)
{
    // Without this test an assignment to itself would clear the very levels it is about to copy.
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add()->Assign(*source.Items(i));
}

// ---------------------------------------------------------------------------------------------
// TzbvDBTreeView

TzbvDBTreeView::TzbvDBTreeView(QWidget *AOwner)
    : TTreeView(AOwner), FSource(std::make_unique<TzbvTreeSources>(this))
{
    SetReadOnly(true);
    SetHotTrack(true);
    SetRightClickSelect(true);
    SetShowLines(false);
    // The state has to be noted before the post: afterwards the dataset has left edit or insert
    // state, and updateAfterPost couldn't tell a changed record from a new one.
    InternalBeforePost = [this](TDataSet *dataSet) {
        EventHookMaster->CallPriorHook(this, dataSet, &dataSet->BeforePost, dataSet);
        OldState = dataSet->State();
    };
    InternalAfterPost = [this](TDataSet *dataSet) {
        EventHookMaster->CallPriorHook(this, dataSet, &dataSet->AfterPost, dataSet);
        updateAfterPost(dataSet);
    };
}

TzbvDBTreeView::~TzbvDBTreeView()
{
    // The hooks refer to InternalBeforePost and InternalAfterPost, which are members of this tree,
    // so they are taken out before the members are destroyed.
    unhookEditDataSets();
}

QObject *TzbvDBTreeView::EditDataSetObject() const
{
    return FSource->Count() > 0 ? FSource->Items(0)->EditDataSet() : nullptr;
}

// An object that isn't a TDataSet is stored as null. Without levels the call has no effect.
void TzbvDBTreeView::SetEditDataSetObject(QObject *value)
{
    if (FSource->Count() > 0)
        FSource->Items(0)->SetEditDataSet(qobject_cast<TDataSet *>(value));
}

QString TzbvDBTreeView::NodeKey(const TTreeNode *node)
{
    return node ? dbviews::TreeNodeKey(node->Text()) : QString();
}

// Prefers the value kept by addNode, which still has the type of the record's field. A node
// without one gives the key taken from its text, and a null node gives null.
Variant TzbvDBTreeView::NodeKeyValue(const TTreeNode *node)
{
    if (!node)
        return Variant::null();
    const QVariant kept = node->data(0, KeyValueRole);
    return kept.isValid() ? Variant::fromQVariant(kept) : Variant(NodeKey(node));
}

Variant TzbvDBTreeView::NodeSortKey(const TTreeNode *node)
{
    return dbviews::SortKeyFromData(node->Data());
}

int TzbvDBTreeView::CompareNodes(const TTreeNode *Node1, const TTreeNode *Node2) const
{
    // Qt compares siblings, which share a level, so the first node's level serves for both. A
    // level without a source sorts ascending.
    const int level = Node1->Level();
    const TzbvAlphaSortType direction =
        level < FSource->Count() ? FSource->Items(level)->AlphaSortType() : astAscending;
    return dbviews::CompareTreeSortKeys(NodeSortKey(Node1), NodeSortKey(Node2), direction);
}

// Qt is asked for ascending order even when a level sorts descending, because CompareNodes has
// applied the direction already and a second reversal would undo it.
void TzbvDBTreeView::SortNodes()
{
    sortItems(0, Qt::AscendingOrder);
}

TTreeNode *TzbvDBTreeView::addNode(TTreeNode *parent, int level, const QString &text,
                                   const Variant &sortKey, const Variant &keyValue)
{
    auto *node = parent ? new TzbvTreeNode(parent) : new TzbvTreeNode(this);
    node->SetText(text);
    // The level number is also the image index, so the image list has to follow the order of the
    // sources: nodes on level 2 show image 2.
    node->SetImageIndex(level);
    node->SetSelectedIndex(level);
    node->SetData(dbviews::SortKeyToData(sortKey));
    node->setData(0, KeyValueRole, keyValue.toQVariant());
    if (level < FSource->Count())
        FSource->Items(level)->SortList().Add(sortKey.toString());
    return node;
}

// Call this once the levels and their edit datasets are set. A dataset assigned later isn't hooked
// until hookEditDataSets runs again.
void TzbvDBTreeView::Loaded()
{
    OnDblClick = [this](TObject *Sender) { NewDblClick(Sender); };
    hookEditDataSets();
}

// Begins by unhooking, so it can be repeated after the levels change. The set makes sure that a
// dataset shared by two levels is hooked once; otherwise one post would update the tree twice.
void TzbvDBTreeView::hookEditDataSets()
{
    unhookEditDataSets();
    std::set<TDataSet *> done;
    for (int i = 0; i < FSource->Count(); ++i) {
        TDataSet *dataSet = FSource->Items(i)->EditDataSet();
        if (!dataSet || !done.insert(dataSet).second)
            continue;
        EventHookMaster->HookProc<void(TDataSet *)>(this, dataSet, &dataSet->BeforePost, QString(),
                                                    &InternalBeforePost);
        EventHookMaster->HookProc<void(TDataSet *)>(this, dataSet, &dataSet->AfterPost, QString(),
                                                    &InternalAfterPost);
        m_hooked.emplace_back(dataSet);
    }
}

void TzbvDBTreeView::unhookEditDataSets()
{
    // Walks the list of hooked datasets and not the levels, whose datasets may have changed since.
    // Entries for destroyed datasets have become null and are skipped.
    for (const QPointer<TDataSet> &dataSet : m_hooked) {
        if (!dataSet)
            continue;
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, dataSet, &dataSet->BeforePost);
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, dataSet, &dataSet->AfterPost);
    }
    m_hooked.clear();
}

void TzbvDBTreeView::RefreshData(bool Reload)
{
    RefreshDataToLevel(FSource->Count() - 1, Reload);
}

void TzbvDBTreeView::RefreshDataToLevel(int MaxLevel, bool Reload)
{
    // The value -1 passes because RefreshData asks for Count - 1, which is -1 for a tree without
    // levels; such a tree is just emptied.
    if (MaxLevel > FSource->Count() - 1 || MaxLevel < -1)
        throw Exception(dbview_messages::SRefreshLevelOutOfBounds);
    const auto wait = treeWaitCursor(this);
    try {
        for (int level = 0; level <= MaxLevel; ++level) {
            TzbvTreeSource *source = FSource->Items(level);
            if (source->EditDataSource())
                source->EditDataSource()->SetDataSet(source->EditDataSet());
            // A closed view is not opened here, and its level then gets no nodes.
            if (Reload && source->ViewDataSet() && source->ViewDataSet()->Active())
                source->ViewDataSet()->Refresh();
        }
        ClearNodes();
        // The lists of all levels are emptied, also those below MaxLevel, since the nodes they
        // described are gone.
        for (int level = 0; level < FSource->Count(); ++level)
            FSource->Items(level)->SortList().Clear();
        if (FSource->Count() > 0)
            addLevelNodes(0, nullptr, MaxLevel);
        SortNodes();
    } catch (const Exception &) {
        // The tree shows what was built before the failure.
    }
}

// Adds a node for each row of the level's view and fills the level below before it moves to the
// next row. The recursion runs the child view to its end, so each level needs a view of its own or
// the loop here would lose its place.
void TzbvDBTreeView::addLevelNodes(int level, TTreeNode *parent, int maxLevel)
{
    TzbvTreeSource *source = FSource->Items(level);
    TClientDataSet *view = source->ViewDataSet();
    if (!view || !view->Active())
        return;
    view->First();
    while (!view->Eof()) {
        const QString text = source->NodeText(view);
        // With an index field the typed field value is kept as the key; otherwise the key is taken
        // from the node's text.
        const Variant keyValue = source->IndexField().isEmpty()
                                     ? Variant(dbviews::TreeNodeKey(text))
                                     : view->FieldByName(source->IndexField())->Value();
        TTreeNode *node = addNode(level == 0 ? nullptr : parent, level, text,
                                  source->SortKey(view, text), keyValue);
        // Of three levels with maxLevel 1, nodes on level 0 get children and nodes on level 1 do
        // not.
        if (level < maxLevel && level + 1 < FSource->Count()) {
            TClientDataSet *child = FSource->Items(level + 1)->ViewDataSet();
            if (child && child->Active()) {
                // The child view is limited anew for each row. It asks for level + 1 values, one
                // on level 0 and two on level 1, so there is a key for each level on the path so
                // far.
                dbviews::LimitToKeys(child, dbviews::LeadingValues(view, level + 1));
                addLevelNodes(level + 1, node, maxLevel);
            }
        }
        view->Next();
    }
}

// Rebuilds the nodes from StartLevel down and keeps those above it. ReloadFrom is separate: it
// names the first level whose view is closed and reopened, and a negative value counts as 0.
void TzbvDBTreeView::RefreshDataFromLevel(int StartLevel, int ReloadFrom)
{
    if (StartLevel < 0)
        throw Exception(dbview_messages::SStartLevelOutOfBounds);
    // The nodes are listed before the first one is deleted. Walking the list backwards works
    // because parents come before their children in it.
    const QList<TTreeNode *> all = AllNodes();
    // Deepest first, so no node is deleted after its parent took it along.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if ((*it)->Level() >= StartLevel)
            Delete(*it);
    const auto wait = treeWaitCursor(this);
    try {
        for (int level = std::max(ReloadFrom, 0); level < FSource->Count(); ++level) {
            if (TClientDataSet *view = FSource->Items(level)->ViewDataSet()) {
                // Closing and opening, unlike Refresh, also brings a closed view into use.
                view->Close();
                view->Open();
            }
        }
        if (StartLevel == 0 || StartLevel >= FSource->Count())
            return;
        TClientDataSet *view = FSource->Items(StartLevel)->ViewDataSet();
        if (!view || !view->Active())
            return;
        const int last = FSource->Count() - 1;
        // Only the nodes just above StartLevel need filling: with StartLevel 2 these are on level
        // 1, and addLevelNodes adds what lies deeper.
        for (TTreeNode *node : AllNodes()) {
            if (node->Level() != StartLevel - 1)
                continue;
            // The parent's row isn't at hand here as it is in a full refresh, so the keys come
            // from the nodes on the path.
            dbviews::LimitToKeys(view, pathKeyValues(node));
            addLevelNodes(StartLevel, node, last);
        }
        FSortType = stText;
        SortNodes();
    } catch (const Exception &) {
        // The tree shows what was rebuilt before the failure.
    }
}

// Climbs from the node to its root but inserts at the front, so the root's key comes first. A node
// on level 2 gives three keys: level 0, level 1 and its own.
TVariantArray TzbvDBTreeView::pathKeyValues(const TTreeNode *node) const
{
    TVariantArray keys;
    for (const TTreeNode *n = node; n; n = n->Parent())
        keys.insert(keys.begin(), NodeKeyValue(n));
    return keys;
}

// An empty result means that the level has no form, either because it is out of range or because
// it names none. A name that can't be found throws instead, so callers need to check only for the
// empty result.
TFormClass TzbvDBTreeView::levelFormClass(int level) const
{
    if (level < 0 || level >= FSource->Count())
        return {};
    const QString name = FSource->Items(level)->EditFormType();
    if (name.isEmpty())
        return {};
    TFormClass formClass = FindFormClass(name);
    if (!formClass)
        throw Exception(dbview_messages::SFormClassNotFound.arg(name));
    return formClass;
}

// Only direct children of the tree count. The pointer is compared and never followed.
bool TzbvDBTreeView::ComponentStillOwned(const QObject *Component) const
{
    return Component && children().contains(const_cast<QObject *>(Component));
}

// Looks the record up by the keys of the node's whole path, passed as parameters. It gives false
// for a missing node and for a dataset that isn't a TzbvSQLDataSet.
bool TzbvDBTreeView::findRecord(TDataSet *dataSet, const TTreeNode *node)
{
    auto *sds = qobject_cast<TzbvSQLDataSet *>(dataSet);
    if (!sds || !node)
        return false;
    const TVariantArray keys = pathKeyValues(node);
    return dbviews::FindOneRecord(sds,
                                  [&](TParams &params) { dbviews::AssignPathKeys(params, keys); });
}

bool TzbvDBTreeView::FindDetailRecordSDS(TzbvSQLDataSet *SDSVar)
{
    return findRecord(SDSVar, Selected());
}

void TzbvDBTreeView::closeDetailForm()
{
    if (FDetailForm && ComponentStillOwned(FDetailForm)) {
        if (FDetailForm->isVisible())
            FDetailForm->close();
        // Closing a form can free it, so the pointer is tested again before Free.
        if (FDetailForm)
            FDetailForm->Free();
    }
    FDetailForm = nullptr;
}

void TzbvDBTreeView::NewDblClick(TObject *)
{
    TTreeNode *node = Selected();
    if (!node)
        return;
    const int level = node->Level();
    const TFormClass formClass = levelFormClass(level);
    if (!formClass)
        return;
    // A form of the same class is closed before the lookup works on the edit dataset. One of
    // another class stays open, but FDetailForm no longer points to it once the new form is made.
    if (FDetailForm && ComponentStillOwned(FDetailForm) &&
        ClassNameOf(FDetailForm.data()) == formClass.ClassName)
        closeDetailForm();
    if (findRecord(FSource->Items(level)->EditDataSet(), node)) {
        // Another level's form stays open beside the new one.
        FDetailForm = CreateFormOf(formClass, this);
        FDetailForm->Show();
        if (FOldEvent)
            FOldEvent(this);
    } else {
        MessageDlg(dbview_messages::SRecordNotFound, mtError, mbOK);
    }
}

void TzbvDBTreeView::AddNewDetail(int LevelVar, TTreeNode *ParentNode)
{
    // Looked up first, so that an unknown form class throws before a record has been inserted. A
    // level without a form still gets its new record.
    const TFormClass formClass = levelFormClass(LevelVar);
    if (LevelVar >= 0 && LevelVar < FSource->Count()) {
        if (TDataSet *dataSet = FSource->Items(LevelVar)->EditDataSet()) {
            dataSet->Open();
            dataSet->Insert();
            if (LevelVar > 0) {
                // Fills the keys of all the levels above. For a new record on level 2 under a
                // level 1 node, the index field of level 1 is set first and then that of level 0;
                // the edit dataset must have both fields, as FieldByName raises an exception for a
                // missing one.
                for (TTreeNode *node = ParentNode; node; node = node->Parent()) {
                    const int level = node->Level();
                    if (level >= FSource->Count())
                        continue;
                    const QString field = FSource->Items(level)->IndexField();
                    if (!field.isEmpty())
                        dataSet->FieldByName(field)->SetValue(NodeKeyValue(node));
                }
            }
        }
    }
    if (!formClass)
        return;
    // A form of another level's class would show the wrong record kind, and a closed one is
    // done with (it may wait to be freed on the next turn of the event loop): replace it.
    if (FDetailForm && ComponentStillOwned(FDetailForm) &&
        (ClassNameOf(FDetailForm.data()) != formClass.ClassName || !FDetailForm->isVisible()))
        closeDetailForm();
    // A visible form of the right class has survived the test above and is shown again instead of
    // making a second one.
    if (!FDetailForm || !ComponentStillOwned(FDetailForm))
        FDetailForm = CreateFormOf(formClass, this);
    FDetailForm->Show();
    SortNodes();
}

void TzbvDBTreeView::updateAfterPost(TDataSet *dataSet)
{
    int level = -1;
    // The first level using the dataset wins, so a dataset shared by two levels updates the upper
    // one.
    for (int i = 0; i < FSource->Count(); ++i) {
        if (FSource->Items(i)->EditDataSet() == dataSet) {
            level = i;
            break;
        }
    }
    if (level < 0)
        throw Exception(dbview_messages::SDatasourceNotFound + Name());
    TzbvTreeSource *source = FSource->Items(level);
    const QString text = source->NodeText(dataSet);
    const Variant sortKey = source->SortKey(dataSet, text);
    const Variant keyValue = source->IndexField().isEmpty()
                                 ? Variant(dbviews::TreeNodeKey(text))
                                 : dataSet->FieldByName(source->IndexField())->Value();
    if (OldState == dsEdit) {
        // The selected node is taken to be the posted record, so the selection must not move
        // between the edit and the post.
        if (TTreeNode *node = Selected()) {
            node->SetText(text);
            // The sort key follows the record, so the node keeps its place by the new values.
            node->SetData(dbviews::SortKeyToData(sortKey));
            node->setData(0, KeyValueRole, keyValue.toQVariant());
        }
    } else if (OldState == dsInsert) {
        // With a node of the same level selected, the new one goes beside it; otherwise the
        // selected node becomes its parent. On level 0 a selected sibling has no parent, and the
        // null makes a root node.
        TTreeNode *parent = Selected();
        if (parent && parent->Level() == level)
            parent = parent->Parent();
        TTreeNode *node = addNode(parent, level, text, sortKey, keyValue);
        SetSelected(node);
    }
    // The view is brought up to date as well, so that a later rebuild without Reload already finds
    // the posted record.
    if (TClientDataSet *view = source->ViewDataSet(); view && view->Active())
        view->Refresh();
    SortNodes();
}

// The checks, the user's confirmation and the lookup all come before the delete. The node goes
// last, so if the delete throws, it stays in the tree.
void TzbvDBTreeView::DeleteSelectedNode(TObject *)
{
    TTreeNode *node = Selected();
    if (!node)
        return;
    const int level = node->Level();
    if (level >= FSource->Count())
        return;
    TzbvTreeSource *source = FSource->Items(level);
    TDataSet *dataSet = source->EditDataSet();
    if (!dataSet)
        return;
    if (!dbviews::ConfirmTypedDelete(source->DataSetDescription()))
        return;
    auto *sds = qobject_cast<TzbvSQLDataSet *>(dataSet);
    if (!sds || !findRecord(sds, node))
        return;
    {
        // The right to delete is granted for this one call. The guard puts the former value back
        // even when Delete throws, and the braces end it before the node is removed.
        const bool allowed = sds->AllowDeletes();
        sds->SetDeleteOK(true);
        const th::ScopeGuard restoreRight([sds, allowed] { sds->SetDeleteOK(allowed); });
        sds->Delete();
    }
    Delete(node);
}

// Ignores case and returns the first match, so of several nodes with the same text only the first
// can be reached. It gives null when there is none.
TTreeNode *TzbvDBTreeView::GetNodeByText(const QString &AValue, bool AVisible)
{
    for (TTreeNode *node : AllNodes()) {
        if (node->Text().compare(AValue, Qt::CaseInsensitive) == 0) {
            if (AVisible)
                scrollToItem(node);
            return node;
        }
    }
    return nullptr;
}

void TzbvDBTreeView::ExpandTreeNodes(int Level)
{
    BeginUpdate();
    // Level 1 expands the root nodes only, which shows levels 0 and 1; level 0 expands nothing.
    // Nodes that are already open further down are not collapsed.
    for (TTreeNode *node : AllNodes())
        if (node->Level() < Level)
            node->SetExpanded(true);
    EndUpdate();
}
