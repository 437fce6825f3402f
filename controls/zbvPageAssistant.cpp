/*
 * Applies actions such as opening to the datasets that belong to the sheets of a page control.
 * Each list item ties one sheet to a lookup list and a detail list. The public methods choose the
 * items, setItemDatasets chooses the lists by type and by the item's manage flags, and
 * setListDatasets hands each dataset to AssistDataset unless FExceptDatasetList names it. The
 * destroyed signals of the sheets and the page control keep FPages in step with the form.
 */
#include "controls/zbvPageAssistant.h"

#include "controls/CSPC.h"
#include "platform/core/ScopeGuards.h"
#include "platform/ui/ComCtrls.h"

#include <vector>

// ---------------------------------------------------------------- TzbvPageListItem

TzbvPageListItem::TzbvPageListItem(TzbvPageList *collection)
    : m_collection(collection), FLookupDatasets(collection ? collection->Owner() : nullptr),
      FDetailDatasets(collection ? collection->Owner() : nullptr)
{
}

TzbvPageListItem::~TzbvPageListItem() = default;

void TzbvPageListItem::Assign(const TzbvPageListItem &source)
{
    if (&source == this)
        return;
    // Goes through SetPage so that the identity is stored and this collection's own assistant
    // starts to watch the sheet; copying FPage alone would leave the item behind when the sheet is
    // destroyed.
    SetPage(source.Page());
    FDefaultPage = source.FDefaultPage;
    FLookupDatasets.Assign(source.FLookupDatasets);
    FDetailDatasets.Assign(source.FDetailDatasets);
    FManageLookups = source.FManageLookups;
    FManageDetails = source.FManageDetails;
}

QString TzbvPageListItem::GetDisplayName() const
{
    if (FPage && !FPage->objectName().isEmpty())
        return FPage->objectName();
    return QStringLiteral("TzbvPageListItem");
}

// Keeps the sheet twice: FPage turns null when the sheet dies, while m_pageIdentity keeps the
// address for pageDestroyed to compare and must not be dereferenced.
void TzbvPageListItem::SetPage(QWidget *value)
{
    FPage = value;
    m_pageIdentity = value;
    if (value && m_collection)
        if (auto *assistant = qobject_cast<TzbvPageAssistant *>(m_collection->Owner()))
            assistant->watchPage(value);
}

// ---------------------------------------------------------------- TzbvPageList

TzbvPageListItem *TzbvPageList::Add(QWidget *page)
{
    // The collection takes over the new item, so the returned pointer is only borrowed. The
    // downcast holds because the object just handed in is a TzbvPageListItem.
    auto *item = static_cast<TzbvPageListItem *>(
        TzbvOwnedCollection::Add(std::make_unique<TzbvPageListItem>(this)));
    item->SetPage(page);
    return item;
}

TzbvPageListItem *TzbvPageList::FindPage(const QWidget *page) const
{
    // An item without a sheet also has a null Page(), so a search for null would otherwise return
    // it.
    if (!page)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Page() == page)
            return Items(i);
    return nullptr;
}

int TzbvPageList::IndexOf(const TzbvPageListItem *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i) == item)
            return i;
    return -1;
}

void TzbvPageList::Assign(const TzbvPageList &source)
{
    // Without this test, Clear() below would empty the source as well.
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add()->Assign(*source.Items(i));
}

// ---------------------------------------------------------------- TzbvPageAssistant

TzbvPageAssistant::TzbvPageAssistant(QObject *AOwner) : TComponent(AOwner), FPages(this) {}

TzbvPageAssistant::~TzbvPageAssistant()
{
    // The connections to sheets and page control end with this object; the items go with
    // FPages.
}

void TzbvPageAssistant::SetPageControl(TcsPageControl *value)
{
    setPageControl(value);
}

void TzbvPageAssistant::SetPageControl(TPageControl *value)
{
    setPageControl(value);
}

// Moves the destroyed connection from the old control to the new one and leaves FPages untouched.
// After a null, pageDestroyed no longer removes items.
void TzbvPageAssistant::setPageControl(QWidget *value)
{
    if (FPageControl == value)
        return;
    if (FPageControl)
        disconnect(FPageControl, &QObject::destroyed, this,
                   &TzbvPageAssistant::pageControlDestroyed);
    FPageControl = value;
    if (value)
        connect(value, &QObject::destroyed, this, &TzbvPageAssistant::pageControlDestroyed,
                Qt::UniqueConnection);
}

void TzbvPageAssistant::watchPage(QWidget *page)
{
    // The unique connection makes pageDestroyed run once per sheet, even when several items or
    // repeated SetPage calls name it.
    connect(page, &QObject::destroyed, this, &TzbvPageAssistant::pageDestroyed,
            Qt::UniqueConnection);
}

void TzbvPageAssistant::pageDestroyed(QObject *page)
{
    // Without a page control the item stays, its sheet reference cleared by the QPointer.
    if (!FPageControl)
        return;
    // Runs downwards so that Delete does not shift items still to be visited: going up, removing
    // item 1 would move item 2 into its place and skip it.
    for (int i = FPages.Count() - 1; i >= 0; --i)
        if (FPages[i]->PageIdentity() == page)
            FPages.Delete(i);
}

void TzbvPageAssistant::pageControlDestroyed(QObject *control)
{
    // Sheets are compared by identity only; a QPointer may already read null here.
    Q_UNUSED(control);
    // A sheet destroyed after this finds FPageControl null, so pageDestroyed returns at once.
    FPageControl = nullptr;
    FPages.Clear();
}

void TzbvPageAssistant::ActivatePage(QWidget *Page)
{
    // Details are activated before lookups are opened. A page without an item changes nothing,
    // because setItemDatasets returns on null.
    SetDatasets(Page, {atDetail}, aaActivate);
    SetDatasets(Page, {atLookup}, aaOpen);
}

void TzbvPageAssistant::setListDatasets(const TzbvDatasetList &list, TzbvAssistAction action)
{
    // Copied first: an action may destroy a dataset, which clears its item.
    std::vector<QPointer<TDataSet>> datasets;
    datasets.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        datasets.emplace_back(list[i]->Dataset());
    for (const QPointer<TDataSet> &ds : datasets) {
        // Tested just before each use, so a dataset destroyed by an earlier action in this loop is
        // passed over.
        if (!ds || FExceptDatasetList.contains(ds.data()))
            continue;
        AssistDataset(ds, action);
    }
}

void TzbvPageAssistant::setItemDatasets(TzbvPageListItem *item, TzbvAssistTypes types,
                                        TzbvAssistAction action)
{
    if (!item)
        return;
    // A list is handled only when both the caller's types and the item's manage flag allow it.
    // Lookups come first when both types are given, which is why ActivatePage needs two calls for
    // its order.
    if (types.Contains(atLookup) && item->ManageLookups())
        setListDatasets(item->LookupDatasets(), action);
    if (types.Contains(atDetail) && item->ManageDetails())
        setListDatasets(item->DetailDatasets(), action);
}

void TzbvPageAssistant::SetDatasets(QWidget *Page, TzbvAssistTypes AssistTypes,
                                    TzbvAssistAction AssistAction)
{
    setItemDatasets(FPages.FindPage(Page), AssistTypes, AssistAction);
}

void TzbvPageAssistant::SetAllDatasets(TzbvAssistTypes AssistTypes, TzbvAssistAction AssistAction)
{
    for (int i = 0; i < FPages.Count(); ++i)
        setItemDatasets(FPages[i], AssistTypes, AssistAction);
}

void TzbvPageAssistant::SetAllDatasetsExcept(QWidget *ExcludePage, TzbvAssistTypes AssistTypes,
                                             TzbvAssistAction AssistAction)
{
    // The list is emptied at the end whatever happens, so the next operation spares nothing.
    const th::ScopeGuard clearOnExit([this] { FExceptDatasetList.clear(); });
    // Both lists are collected whatever AssistTypes says, so a dataset is spared even where
    // another page lists it. If the excluded page has X and another has X and Y, only Y gets the
    // action. A null or unknown page spares nothing.
    if (TzbvPageListItem *excluded = FPages.FindPage(ExcludePage)) {
        for (const TzbvDatasetList *list :
             {&excluded->LookupDatasets(), &excluded->DetailDatasets()})
            for (int i = 0; i < list->Count(); ++i)
                if (TDataSet *ds = list->Items(i)->Dataset())
                    FExceptDatasetList.append(ds);
    }

    for (int i = 0; i < FPages.Count(); ++i) {
        TzbvPageListItem *item = FPages[i];
        // The null test matters: without it, a null ExcludePage would match and skip the items
        // that have no sheet.
        if (ExcludePage && item->Page() == ExcludePage)
            continue;
        setItemDatasets(item, AssistTypes, AssistAction);
    }
}
