#pragma once

// The page assistant of a tabbed record form: for each tab sheet, the detail datasets (the
// record's sub-records shown there) and the lookup datasets (code tables its controls use), so
// that a sheet's data is opened, refreshed, activated and deactivated with the sheet.

#include "controls/core/zbvDatasetAssistant.h"
#include "controls/core/PageAssistRules.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class TcsPageControl;
class TPageControl;
class TzbvPageList;

/// One tab sheet with its lookup and detail datasets. The sheet is a page of the form's page
/// control (TcsTabSheet) or of the platform's (TTabSheet).
class TzbvPageListItem : public TzbvCollectionItem
{
public:
    explicit TzbvPageListItem(TzbvPageList *collection = nullptr);
    ~TzbvPageListItem() override;
    TzbvPageListItem(const TzbvPageListItem &) = delete;
    TzbvPageListItem &operator=(const TzbvPageListItem &) = delete;

    /// Copies the sheet, the default flag, both lists and both manage flags.
    void Assign(const TzbvPageListItem &source);
    /// The sheet's name, or the class name.
    QString GetDisplayName() const;

    QWidget *Page() const { return FPage; }
    void SetPage(QWidget *value);
    /// Whether this sheet's lookup datasets are handled at all.
    bool ManageLookups() const { return FManageLookups; }
    void SetManageLookups(bool value) { FManageLookups = value; }
    /// Whether this sheet's detail datasets are handled at all.
    bool ManageDetails() const { return FManageDetails; }
    void SetManageDetails(bool value) { FManageDetails = value; }
    TzbvDatasetList &LookupDatasets() { return FLookupDatasets; }
    const TzbvDatasetList &LookupDatasets() const { return FLookupDatasets; }
    void SetLookupDatasets(const TzbvDatasetList &value) { FLookupDatasets.Assign(value); }
    TzbvDatasetList &DetailDatasets() { return FDetailDatasets; }
    const TzbvDatasetList &DetailDatasets() const { return FDetailDatasets; }
    void SetDetailDatasets(const TzbvDatasetList &value) { FDetailDatasets.Assign(value); }
    /// Marks the form's default sheet; the assistant itself does not use it.
    bool DefaultPage() const { return FDefaultPage; }
    void SetDefaultPage(bool value) { FDefaultPage = value; }

    /// The sheet this item was given, kept for comparison only (it may be gone).
    const QObject *PageIdentity() const { return m_pageIdentity; }

private:
    TzbvPageList *m_collection;
    QPointer<QWidget> FPage;
    const QObject *m_pageIdentity = nullptr;
    bool FManageLookups = true;
    bool FManageDetails = true;
    TzbvDatasetList FLookupDatasets;
    TzbvDatasetList FDetailDatasets;
    bool FDefaultPage = false;
};

/// The page items of a page assistant (the owner).
class TzbvPageList : public TzbvOwnedCollection
{
public:
    explicit TzbvPageList(QObject *owner = nullptr) : TzbvOwnedCollection(owner) {}
    TzbvPageListItem *Items(int index) const
    {
        return static_cast<TzbvPageListItem *>(TzbvOwnedCollection::Items(index));
    }
    TzbvPageListItem *operator[](int index) const { return Items(index); }
    TzbvPageListItem *Add(QWidget *page = nullptr);
    /// The first item of `page`, or nullptr (also for a nil page).
    TzbvPageListItem *FindPage(const QWidget *page) const;
    int IndexOf(const TzbvPageListItem *item) const;
    /// Replaces the items by copies of `source`'s.
    void Assign(const TzbvPageList &source);
};

/// Opens, closes, refreshes, activates and deactivates the datasets of one sheet or of all
/// sheets. A sheet with no page item, or a nil sheet, does nothing.
///
/// All-but-one operations spare every dataset the excluded sheet lists (lookups and details),
/// so a dataset two sheets share is left alone. Errors of open, close and refresh pass to the
/// caller, except the re-read during activation.
///
/// References: a destroyed dataset is forgotten by every item; a destroyed page control is
/// forgotten together with the page list; a sheet destroyed while a page control is set takes
/// its page item with it.
class TzbvPageAssistant : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QWidget *PageControl READ PageControl)

public:
    explicit TzbvPageAssistant(QObject *AOwner = nullptr);
    ~TzbvPageAssistant() override;

    TzbvPageList &Pages() { return FPages; }
    const TzbvPageList &Pages() const { return FPages; }
    /// Replaces the page list by a copy of `value`.
    void SetPages(const TzbvPageList &value) { FPages.Assign(value); }
    QWidget *PageControl() const { return FPageControl; }
    void SetPageControl(TcsPageControl *value);
    void SetPageControl(TPageControl *value);

    /// Activates the sheet's details, then opens its lookups.
    void ActivatePage(QWidget *Page);

    void OpenDetailDatasets(QWidget *Page) { SetDatasets(Page, {atDetail}, aaOpen); }
    void OpenAllDetailDatasets() { SetAllDatasets({atDetail}, aaOpen); }
    void OpenLookupDatasets(QWidget *Page) { SetDatasets(Page, {atLookup}, aaOpen); }
    void OpenAllLookupDatasets() { SetAllDatasets({atLookup}, aaOpen); }
    void CloseDetailDatasets(QWidget *Page) { SetDatasets(Page, {atDetail}, aaClose); }
    void CloseAllDetailDatasets() { SetAllDatasets({atDetail}, aaClose); }
    void CloseLookupDatasets(QWidget *Page) { SetDatasets(Page, {atLookup}, aaClose); }
    void CloseAllLookupDatasets() { SetAllDatasets({atLookup}, aaClose); }
    void RefreshDetailDatasets(QWidget *Page) { SetDatasets(Page, {atDetail}, aaRefresh); }
    void RefreshAllDetailDatasets() { SetAllDatasets({atDetail}, aaRefresh); }
    void RefreshLookupDatasets(QWidget *Page) { SetDatasets(Page, {atLookup}, aaRefresh); }
    void RefreshAllLookupDatasets() { SetAllDatasets({atLookup}, aaRefresh); }
    void RefreshAllOpenDetailDatasets() { SetAllDatasets({atDetail}, aaRefreshIfOpen); }
    void ActivateDetailDatasets(QWidget *Page) { SetDatasets(Page, {atDetail}, aaActivate); }
    void ActivateAllDetailDatasets() { SetAllDatasets({atDetail}, aaActivate); }
    void DeactivateDetailDatasets(QWidget *Page) { SetDatasets(Page, {atDetail}, aaDeactivate); }
    void DeactivateAllDetailDatasets() { SetAllDatasets({atDetail}, aaDeactivate); }
    void DeactivateAllDetailsExcept(QWidget *Page)
    {
        SetAllDatasetsExcept(Page, {atDetail}, aaDeactivate);
    }

    void SetDatasets(QWidget *Page, TzbvAssistTypes AssistTypes, TzbvAssistAction AssistAction);
    void SetAllDatasets(TzbvAssistTypes AssistTypes, TzbvAssistAction AssistAction);
    void SetAllDatasetsExcept(QWidget *ExcludePage, TzbvAssistTypes AssistTypes,
                              TzbvAssistAction AssistAction);
    void ActivateDataset(TDataSet *Dataset) { AssistDataset(Dataset, aaActivate); }
    void DeactivateDataset(TDataSet *Dataset) { AssistDataset(Dataset, aaDeactivate); }

    /// The datasets spared by the all-but-one operation under way; empty outside one.
    const QList<const TDataSet *> &ExceptDatasetList() const { return FExceptDatasetList; }

private:
    friend class TzbvPageListItem;
    void watchPage(QWidget *page);
    void pageDestroyed(QObject *page);
    void pageControlDestroyed(QObject *control);
    void setPageControl(QWidget *value);
    void setItemDatasets(TzbvPageListItem *item, TzbvAssistTypes types, TzbvAssistAction action);
    void setListDatasets(const TzbvDatasetList &list, TzbvAssistAction action);

    TzbvPageList FPages;
    QPointer<QWidget> FPageControl;
    QList<const TDataSet *> FExceptDatasetList;
};
