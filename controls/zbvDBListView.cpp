/*
 * Fills a list from the view dataset and keeps it in step with changes made through a separate
 * edit dataset. Loaded starts it all: it takes over the double click, builds the columns and rows,
 * and then chains two handlers to the edit dataset's post events. A row's caption is its record's
 * key, and opening or deleting a row uses that text to find the record in the edit dataset.
 * OldState carries the dataset's state from the handler before a post to the one after it, which
 * then changes the selected row or adds a new one.
 */
#include "controls/zbvDBListView.h"

#include "controls/core/zbvDBViewUtils.h"
#include "controls/core/zbvSafeHookEvents.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/ScopeGuards.h"

#include <QHeaderView>

TzbvDBListView::TzbvDBListView(QWidget *AOwner) : TListView(AOwner)
{
    SetReadOnly(true);
    SetRowSelect(true);
    SetSortType(stText);
    FEditDataSource = new TDataSource(this);
    // The state is read after the prior handler and before the post itself, because by the time
    // updateAfterPost runs the dataset has left the edit or insert state that tells it what to do.
    InternalBeforePost = [this](TDataSet *dataSet) {
        EventHookMaster->CallPriorHook(this, dataSet, &dataSet->BeforePost, dataSet);
        OldState = dataSet->State();
    };
    InternalAfterPost = [this](TDataSet *dataSet) {
        EventHookMaster->CallPriorHook(this, dataSet, &dataSet->AfterPost, dataSet);
        updateAfterPost(dataSet);
    };
}

TzbvDBListView::~TzbvDBListView()
{
    // From here on DeleteSelectedNode returns at once, so nothing that reaches it during the
    // teardown can ask the user or touch a record.
    m_destroying = true;
    unhookEditDataSet();
}

void TzbvDBListView::SetEditDataSet(TDataSet *value)
{
    if (value == FEditDataset)
        return;
    // A dataset chosen after loading gets the chained handlers at once; the old one loses them.
    const bool hooked = m_hookedDataSet != nullptr;
    unhookEditDataSet();
    FEditDataset = value;
    if (hooked)
        hookEditDataSet();
}

void TzbvDBListView::SetDisplayFields(const TStringList &value)
{
    FDisplayFieldList.Assign(value);
}

void TzbvDBListView::SetDisplayFieldsList(const QStringList &value)
{
    FDisplayFieldList.Assign(value);
}

void TzbvDBListView::SetEditFormType(const QString &value)
{
    FEditFormType = value;
    // An empty name clears the class, which turns AddNewDetail into a no-op. An unknown name is
    // already stored when the exception is raised, with an empty class beside it.
    FDetailFormClass = value.isEmpty() ? TFormClass() : FindFormClass(value);
    if (!value.isEmpty() && !FDetailFormClass)
        throw Exception(dbview_messages::SFormClassNotFound.arg(value));
}

void TzbvDBListView::SetSortType(int value)
{
    FSortType = value;
    const bool byText = value == stText || value == stBoth;
    setSortingEnabled(byText);
    if (byText)
        sortByColumn(0, Qt::AscendingOrder);
}

void TzbvDBListView::Loaded()
{
    // A second pass would save the installed lambda as FOldEvent, and NewDblClick would then call
    // itself without end.
    if (!FFirstTime)
        return;
    if (FUseDefaultDblClickEvent) {
        if (OnDblClick)
            FOldEvent = OnDblClick;
        OnDblClick = [this](TObject *Sender) { NewDblClick(Sender); };
    }
    RefreshListView();
    FFirstTime = false;
    hookEditDataSet();
}

void TzbvDBListView::hookEditDataSet()
{
    if (!FEditDataset)
        return;
    EventHookMaster->HookProc<void(TDataSet *)>(this, FEditDataset, &FEditDataset->BeforePost,
                                                QString(), &InternalBeforePost);
    EventHookMaster->HookProc<void(TDataSet *)>(this, FEditDataset, &FEditDataset->AfterPost,
                                                QString(), &InternalAfterPost);
    m_hookedDataSet = FEditDataset;
}

void TzbvDBListView::unhookEditDataSet()
{
    // The pointer is separate from FEditDataset so that the handlers come off the dataset that got
    // them, and it turns null by itself when that dataset is destroyed.
    if (m_hookedDataSet) {
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, m_hookedDataSet,
                                                      &m_hookedDataSet->BeforePost);
        EventHookMaster->UnhookProc<void(TDataSet *)>(this, m_hookedDataSet,
                                                      &m_hookedDataSet->AfterPost);
    }
    m_hookedDataSet = nullptr;
}

void TzbvDBListView::RefreshListView()
{
    const th::UpdateScope update(this);
    buildColumns();
    RefreshData();
    AdjustColumnWidths();
}

void TzbvDBListView::buildColumns()
{
    if (!FViewDataset)
        return;
    try {
        // The captions come from the fields, which a closed dataset may not have yet.
        FViewDataset->Open();
        ClearColumns();
        auto caption = [this](const QString &name) {
            const TField *field = FViewDataset->FieldByName(name);
            return dbviews::ColumnCaption(field->DisplayName(), field->FieldName());
        };
        if (!FIndexField.isEmpty())
            AddColumn(caption(FIndexField), 0);
        for (int i = 0; i < FDisplayFieldList.Count(); ++i)
            AddColumn(caption(FDisplayFieldList[i]), 0);
    } catch (const Exception &) {
        // A field the dataset lacks stops the columns where they are.
    }
}

QStringList TzbvDBListView::displayTexts(const TDataSet *dataSet) const
{
    QStringList texts;
    for (int i = 0; i < FDisplayFieldList.Count(); ++i)
        texts.append(dataSet->FieldByName(FDisplayFieldList[i])->Text());
    return texts;
}

void TzbvDBListView::RefreshData()
{
    try {
        FEditDataSource->SetDataSet(FEditDataset);
        if (!FViewDataset)
            return;
        FViewDataset->Open();
        if (!FViewDataset->Active() || FIndexField.isEmpty())
            return;
        FViewDataset->Refresh();
        FViewDataset->First();
        // Clearing the rows must not look like the user deleting them; the insert handler stays
        // so that a form sees every row that is loaded.
        const bool sorting = isSortingEnabled();
        // With sorting on, each added row would be moved to its place at once. The guard turns it
        // back on and sorts a single time, also when an exception ends the loading early.
        setSortingEnabled(false);
        const th::ScopeGuard restoreSorting([this, sorting] {
            setSortingEnabled(sorting);
            if (sorting)
                sortByColumn(0, Qt::AscendingOrder);
        });
        const th::ValueRollback<TLVDeletedEvent> noDeletion(OnDeletion, nullptr);
        const th::UpdateScope update(this);
        // The old rows go only after the dataset was opened, refreshed and moved to its first
        // record, so a failure up to that point keeps them.
        ClearItems();
        while (!FViewDataset->Eof()) {
            TListItem *item = AddItem(FViewDataset->FieldByName(FIndexField)->Text());
            item->SetImageIndex(0);
            item->SetStateIndex(-1);
            for (int i = 0; i < FDisplayFieldList.Count(); ++i)
                item->AddSubItem(FViewDataset->FieldByName(FDisplayFieldList[i])->Text());
            FViewDataset->Next();
        }
    } catch (const Exception &) {
        // The list shows what was loaded before the failure.
    }
}

void TzbvDBListView::AdjustColumnWidths()
{
    for (int column = 0; column < ColumnCount(); ++column) {
        const int before = columnWidth(column);
        const int content = sizeHintForColumn(column);
        const int withHeader = std::max(content, header()->sectionSizeHint(column));
        // With content 60 and header 80, a column 50 wide grows to 80, while one 100 wide shrinks
        // to 60, since 80 is below its old width and the header is then ignored.
        setColumnWidth(column, withHeader < before ? content : withHeader);
    }
}

bool TzbvDBListView::ComponentStillOwned(const QObject *Component) const
{
    return Component && children().contains(const_cast<QObject *>(Component));
}

bool TzbvDBListView::findRecord(const QString &key)
{
    auto *sds = qobject_cast<TzbvSQLDataSet *>(FEditDataset);
    return dbviews::FindOneRecord(sds, [&](TParams &params) {
        if (params.Count() > 0)
            params[0].SetAsString(key);
    });
}

void TzbvDBListView::ensureDetailForm()
{
    // A closed form is done with, whether it hid itself or waits to be freed on the next turn
    // of the event loop: showing it again would show stale state or a form about to vanish.
    if (FDetailForm && ComponentStillOwned(FDetailForm) && !FDetailForm->isVisible())
        FDetailForm->Free();
    // A form still on screen is kept and used again, and a new one gets the list view as its
    // owner, which the ownership test relies on.
    if (!FDetailForm || !ComponentStillOwned(FDetailForm))
        FDetailForm = CreateFormOf(FDetailFormClass, this);
}

void TzbvDBListView::OpenDetailForm()
{
    TListItem *item = Selected();
    if (!item || !qobject_cast<TzbvSQLDataSet *>(FEditDataset))
        return;
    if (findRecord(item->Caption())) {
        ensureDetailForm();
        FDetailForm->Show();
    } else {
        MessageDlg(dbview_messages::SRecordNotFound, mtError, mbOK);
    }
    // This also runs after the not-found message, so a handler has to allow for DetailForm() being
    // null.
    if (AfterOpenDetailForm)
        AfterOpenDetailForm(this);
}

void TzbvDBListView::NewDblClick(TObject *Sender)
{
    OpenDetailForm();
    if (FOldEvent)
        FOldEvent(Sender);
}

void TzbvDBListView::AddNewDetail(TObject *)
{
    if (!FDetailFormClass)
        return;
    ensureDetailForm();
    FDetailForm->Show();
    if (FEditDataset) {
        FEditDataset->Open();
        FEditDataset->Insert();
    }
    if (AfterOpenDetailForm)
        AfterOpenDetailForm(this);
}

void TzbvDBListView::updateAfterPost(TDataSet *dataSet)
{
    if (OldState == dsEdit) {
        // The edited record is taken to be the selected row; the caption is written again because
        // the key may have changed too.
        if (TListItem *item = Selected()) {
            item->SetCaption(dataSet->FieldByName(FIndexField)->Text());
            item->SetSubItems(displayTexts(dataSet));
        }
    } else if (OldState == dsInsert) {
        TListItem *item = AddItem(dataSet->FieldByName(FIndexField)->Text());
        item->SetImageIndex(0);
        item->SetStateIndex(-1);
        for (const QString &text : displayTexts(dataSet))
            item->AddSubItem(text);
    }
}

void TzbvDBListView::DeleteSelectedNode(TObject *)
{
    if (m_destroying)
        return;
    if (!qobject_cast<TzbvSQLDataSet *>(FEditDataset))
        return;
    TListItem *item = Selected();
    if (!item)
        return;
    if (MessageDlg(dbviews::DeleteQuestion(FDataSetDescription), mtConfirmation, mbOKCancel) !=
        mrOk)
        return;
    // The lookup puts the edit dataset on the record that Delete removes. The row goes last, so it
    // stays when the record is not found or the deletion raises.
    if (findRecord(item->Caption())) {
        FEditDataset->Delete();
        DeleteItem(item);
    }
}
