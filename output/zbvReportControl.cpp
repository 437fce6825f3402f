/*
 * Builds a tab with a list for each report group and keeps the list lines, the settings pages and
 * a separate list of chosen reports in step with the report records. A group needs its list view,
 * and a report its group, before SetupListItem can add a line. Each line carries the address of
 * its report, which is how a selection finds its way back to the record. Selection changes, focus
 * and tab changes all run through listSelectionChanged, which switches the settings page first and
 * then fires OnItemChange.
 */
#include "output/zbvReportControl.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace rctlmsg = report_control_messages;

namespace {

const int NameColumn = 0;
const int DescriptionColumn = 1;

// Compares object names, not visible captions, and ignores case; the first match in tab order
// wins. Callers copy the page's own spelling back into their stored name.
TTabSheet *pageNamed(TPageControl *control, const QString &name)
{
    for (int i = 0; i < control->PageCount(); ++i) {
        TTabSheet *page = control->Pages(i);
        if (page && page->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return page;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------- report

void TzbvReportListItem::SetName(const QString &Value)
{
    m_name = Value;
    if (m_listItem)
        m_listItem->SetCaption(Value);
}

void TzbvReportListItem::SetReportName(const QString &Value)
{
    m_reportName = Value;
    if (m_listItem)
        m_listItem->setText(1, Value);
}

void TzbvReportListItem::SetFileName(const QString &Value)
{
    m_fileName = Value;
    if (m_listItem && m_control->ShowFileNameColumn)
        m_listItem->setText(2, Value);
}

void TzbvReportListItem::SetCopies(quint16 Value)
{
    m_copies = Value;
    // The column index depends on the layout built in CreateListView: Name is 0, Description 1,
    // File Name 2 when shown, so Copies lands in 3 with that column and in 2 without it. The
    // simple view has no Copies column, so only the stored value changes there.
    if (m_listItem && m_control->ViewStyle == vsDetailed)
        m_listItem->setText(m_control->ShowFileNameColumn ? 3 : 2, QString::number(Value));
}

void TzbvReportListItem::SetGroup(const QString &Value)
{
    if (m_control->GroupCount() == 0)
        throw Exception(rctlmsg::SComponent + m_control->objectName() + rctlmsg::SHasNoGroups);
    if (m_name.isEmpty())
        throw Exception(rctlmsg::SEnterName);
    for (int i = 0; i < m_control->GroupCount(); ++i) {
        TzbvReportGroupItem *group = m_control->Groups(i);
        if (group->Name().compare(Value, Qt::CaseInsensitive) == 0) {
            // Only the binding changes here. A line already shown stays in the old group's list
            // until SetupListItem deletes it and adds a new one to the new group's list.
            m_group = group;
            m_reportGroup = group->Name();
            return;
        }
    }
    if (Visible)
        MessageDlg(rctlmsg::SComponent + m_control->objectName() + rctlmsg::SDoesNotContainGroup +
                       Value,
                   mtError, TMsgDlgButtons(mbOK));
}

void TzbvReportListItem::SetTabSheetName(const QString &Value)
{
    m_tabSheetName = Value;
    // Without a dialog control only the name is kept; SetupListItem looks the page up later, once
    // a dialog control is set.
    TPageControl *dialog = m_control->DialogControl();
    if (!dialog)
        return;
    if (dialog->PageCount() == 0)
        throw Exception(rctlmsg::SNoDialogPages);
    m_tabSheet = pageNamed(dialog, Value);
    if (m_tabSheet)
        m_tabSheetName = m_tabSheet->objectName();
}

// With name "R1", description "Daily" and group "Sales" this gives "R1-Daily (Sales)"; without a
// group it is just "R1". An unnamed report shows the fixed class name.
QString TzbvReportListItem::DisplayName() const
{
    if (m_name.isEmpty())
        return QStringLiteral("TzbvReportListItem");
    if (m_reportGroup.isEmpty())
        return m_name;
    return m_name + QStringLiteral("-") + m_reportName + QStringLiteral(" (") + m_reportGroup +
           QStringLiteral(")");
}

// ---------------------------------------------------------------------------------- group

void TzbvReportGroupItem::SetName(const QString &Value)
{
    m_name = Value;
    if (m_tabSheet)
        m_tabSheet->setObjectName(QStringLiteral("TabSheet") + Value);
}

void TzbvReportGroupItem::SetCaption(const QString &Value)
{
    m_caption = Value;
    if (m_tabSheet)
        m_tabSheet->SetCaption(Value);
}

// Can run before or after CreateListView: a list made earlier is moved onto the new tab here, and
// a list made later finds the tab's layout and adds itself. A second call returns the existing
// tab.
TTabSheet *TzbvReportGroupItem::CreateTabSheet()
{
    if (m_tabSheet)
        return m_tabSheet;
    m_tabSheet = new TTabSheet(m_control);
    // A group without a name gets a random number as suffix, so its sheet still has an object
    // name; a later SetName replaces it.
    m_tabSheet->setObjectName(
        QStringLiteral("TabSheet") +
        (m_name.isEmpty() ? QString::number(QRandomGenerator::global()->bounded(2147483647))
                          : m_name));
    m_tabSheet->SetCaption(m_caption);
    m_tabSheet->SetTabVisible(Visible);
    // The handler keeps a raw pointer to this group, so the tab must be deleted before the group
    // is, the order RemoveGroup follows.
    m_tabSheet->OnShow = [this](TObject *) { m_control->SortGroup(this); };
    auto *layout = new QVBoxLayout(m_tabSheet);
    layout->setContentsMargins(2, 2, 2, 2);
    if (m_listView) {
        m_listView->setParent(m_tabSheet);
        layout->addWidget(m_listView);
        // Changing a widget's parent hides it in Qt, and a list made without a tab was hidden
        // anyway, so it has to be shown explicitly.
        m_listView->show();
    }
    return m_tabSheet;
}

TListView *TzbvReportGroupItem::CreateListView()
{
    if (m_listView)
        return m_listView;
    auto *view = new TListView(m_tabSheet ? static_cast<QWidget *>(m_tabSheet.data()) : m_control);
    view->setObjectName(QStringLiteral("ListView") + m_name);
    m_listView = view;
    view->SetRowSelect(true);
    view->SetReadOnly(true);
    view->SetMultiSelect(true);
    view->setRootIsDecorated(false);
    if (m_tabSheet && m_tabSheet->layout())
        m_tabSheet->layout()->addWidget(view);
    else
        view->hide();
    // The header's default minimum section width would override the 1 pixel width of a hidden name
    // column. The column is kept rather than left out so that the other column indexes don't move
    // and column 0 can still hold the report pointer.
    if (!m_control->ShowNameColumn)
        view->header()->setMinimumSectionSize(1);
    view->AddColumn(QStringLiteral("Name"), m_control->ShowNameColumn ? 80 : 1);
    view->AddColumn(QStringLiteral("Description"), 100);
    // The column order here must match the value order in fillLine and the indexes used by the
    // report's setters and SortGroup. ShowFileNameColumn and ViewStyle are read again in those
    // places, so set them before the list is created and leave them alone afterwards.
    if (m_control->ShowFileNameColumn)
        view->AddColumn(QStringLiteral("File Name"), 120);
    if (m_control->ViewStyle == vsDetailed) {
        view->AddColumn(QStringLiteral("Copies"), 60);
        view->AddColumn(QStringLiteral("Archive"), 80);
        view->AddColumn(QStringLiteral("Text File Name"), 100);
        view->AddColumn(QStringLiteral("Printer"), 80);
    }
    TzbvReportControl::FitColumns(view, !m_control->ShowNameColumn);
    QObject::connect(view, &QTreeWidget::itemSelectionChanged, m_control,
                     [this, view] { m_control->listSelectionChanged(view); });
    // OnDblClick is looked up at the moment of the click, so it may be assigned after the list was
    // created.
    QObject::connect(view, &QTreeWidget::itemDoubleClicked, m_control, [this] {
        if (m_control->OnDblClick)
            m_control->OnDblClick(m_control);
    });
    // Returning to a list whose selection is unchanged emits no selection signal, so gaining focus
    // also brings back the settings page of its report.
    view->OnEnter = [this, view](TObject *) { m_control->listSelectionChanged(view); };
    return view;
}

// ---------------------------------------------------------------------------------- control

TzbvReportControl::TzbvReportControl(QWidget *parent) : TPageControl(parent)
{
    setObjectName(QStringLiteral("zbvReportControl1"));
    OnChange = [this](TObject *) { listSelectionChanged(CurrentListView()); };
}

TzbvReportControl::~TzbvReportControl()
{
    // The tabs and lists are child widgets that the base class destroys after this body. The flag
    // makes listSelectionChanged return at once if their teardown reports a selection change.
    m_destroying = true;
}

TzbvReportGroupItem *TzbvReportControl::AddGroup()
{
    // Held through unique_ptr so that the group's address stays the same when the vector grows;
    // reports and widget handlers keep raw pointers to it.
    m_groups.push_back(std::make_unique<TzbvReportGroupItem>(this));
    return m_groups.back().get();
}

void TzbvReportControl::RemoveGroup(TzbvReportGroupItem *Group)
{
    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
        if (it->get() != Group)
            continue;
        // Deleting the list view destroys its lines, so the reports' pointers to the group and to
        // their lines are cleared first. The reports themselves stay in the collection, without a
        // group.
        for (const auto &item : m_items) {
            if (item->m_group == Group) {
                item->m_group = nullptr;
                item->m_listItem = nullptr;
            }
        }
        // The list is deleted on its own because it may never have been placed on a tab. Both
        // pointers are QPointers, so a widget that is already gone reads as null and the delete
        // does nothing.
        delete Group->ListView();
        delete Group->TabSheet();
        m_groups.erase(it);
        return;
    }
}

TzbvReportGroupItem *TzbvReportControl::GetGroupByName(const QString &Name) const
{
    for (const auto &group : m_groups)
        if (group->Name() == Name)
            return group.get();
    return nullptr;
}

TzbvReportListItem *TzbvReportControl::AddItem()
{
    m_items.push_back(std::make_unique<TzbvReportListItem>(this));
    return m_items.back().get();
}

void TzbvReportControl::RemoveItem(TzbvReportListItem *Item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() != Item)
            continue;
        // Lines hold the report's address, so they have to go before the erase below frees the
        // report.
        delete Item->m_listItem;
        // The selected list's lines point at the report too.
        if (m_selectedListView) {
            for (int i = m_selectedListView->ItemCount() - 1; i >= 0; --i)
                if (ItemOfLine(m_selectedListView->Items(i)) == Item)
                    delete m_selectedListView->Items(i);
        }
        m_items.erase(it);
        return;
    }
}

void TzbvReportControl::RemoveLine(TzbvReportListItem *Item)
{
    delete Item->m_listItem;
    // Cleared so that later property setters skip the line and a second removal deletes null,
    // which does nothing.
    Item->m_listItem = nullptr;
}

TzbvReportListItem *TzbvReportControl::GetItemByName(const QString &Name) const
{
    for (const auto &item : m_items)
        if (item->Name() == Name)
            return item.get();
    return nullptr;
}

TzbvReportListItem *TzbvReportControl::ItemOfLine(const QTreeWidgetItem *Line)
{
    if (!Line)
        return nullptr;
    // The address is stored as an integer under Qt::UserRole in column 0. A line without that data
    // converts to 0 and so yields nullptr.
    return reinterpret_cast<TzbvReportListItem *>(Line->data(0, Qt::UserRole).value<quintptr>());
}

void TzbvReportControl::SetDialogControl(TPageControl *Control)
{
    m_dialogControl = Control;
    // A default sheet name set before the dialog control existed is resolved now, so this call can
    // raise the same exceptions as SetDialogDefaultSheetName.
    if (!m_defaultSheetName.isEmpty())
        SetDialogDefaultSheetName(m_defaultSheetName);
}

void TzbvReportControl::SetDialogDefaultSheetName(const QString &Value)
{
    m_defaultSheetName = Value;
    if (!m_dialogControl)
        return;
    if (m_dialogControl->PageCount() == 0)
        throw Exception(rctlmsg::SNoDialogPages);
    m_defaultSheet = pageNamed(m_dialogControl, Value);
    // An empty name that matches no page leaves no default page and raises nothing; a non-empty
    // unknown name raises, with the new name already stored.
    if (m_defaultSheet)
        m_defaultSheetName = m_defaultSheet->objectName();
    else if (!Value.isEmpty())
        throw Exception(m_dialogControl->objectName() + rctlmsg::SNoSheet + Value);
}

void TzbvReportControl::fillLine(TListItem *Line, const TzbvReportListItem *Item) const
{
    Line->SetCaption(Item->Name());
    // Values start at column 1, as the caption fills column 0, and follow the order of the
    // AddColumn calls in CreateListView.
    QStringList values{Item->ReportName()};
    if (ShowFileNameColumn)
        values << Item->FileName();
    if (ViewStyle == vsDetailed)
        values << QString::number(Item->Copies()) << Item->ArchiveFileName << Item->TextFileName
               << Item->PrinterName;
    Line->SetSubItems(values);
    Line->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(Item)));
}

void TzbvReportControl::FitColumns(TListView *View, bool HideNameColumn)
{
    for (int i = 0; i < View->columnCount(); ++i) {
        if (i == NameColumn && HideNameColumn) {
            View->setColumnWidth(i, 1);
            continue;
        }
        // Never narrower than the column's caption and text.
        const int designed = View->columnWidth(i);
        View->resizeColumnToContents(i);
        // A column of 100 pixels whose content needs 64 stays at 100; one that needs 150 grows to
        // 150. The current width counts as the minimum, so repeated calls never shrink a column.
        View->setColumnWidth(i, std::max(designed, View->columnWidth(i)));
    }
}

void TzbvReportControl::fitColumn(TListView *View, const QString &Caption)
{
    for (int i = 0; i < View->columnCount(); ++i)
        if (View->headerItem()->text(i) == Caption)
            View->resizeColumnToContents(i);
}

void TzbvReportControl::SetupListItem(TzbvReportListItem *Item)
{
    // An invisible report returns before its existing line is touched; RemoveLine is what takes a
    // line away.
    if (!Item || !Item->Visible)
        return;
    if (m_dialogControl && !Item->TabSheetName().isEmpty() && !Item->m_tabSheet)
        Item->m_tabSheet = pageNamed(m_dialogControl, Item->TabSheetName());
    TzbvReportGroupItem *group = Item->Group();
    if (!group || !group->ListView())
        return;
    TListView *view = group->ListView();
    // Dropping the old line first makes a repeated call replace the line instead of adding a
    // second one.
    delete Item->m_listItem;
    auto *line = view->AddItem(Item->Name());
    fillLine(line, Item);
    Item->m_listItem = line;
    // On the first line the Description column gives up its preset width and takes that of its
    // content. FitColumns can only widen, so this has to come before it.
    if (view->ItemCount() == 1)
        fitColumn(view, QStringLiteral("Description"));
    FitColumns(view, !ShowNameColumn);
}

void TzbvReportControl::AddToSelected(TListView *Source)
{
    if (!m_selectedListView || !Source)
        return;
    for (int i = 0; i < Source->ItemCount(); ++i) {
        TListItem *line = Source->Items(i);
        TzbvReportListItem *item = ItemOfLine(line);
        if (!line->isSelected() || !item || !item->Enabled)
            continue;
        const bool first = m_selectedListView->ItemCount() == 0;
        TListItem *copy = m_selectedListView->AddItem(line->Caption());
        copy->setData(0, Qt::UserRole, line->data(0, Qt::UserRole));
        // Unlike fillLine, this writes the same five values whatever ShowFileNameColumn and
        // ViewStyle say, so the selected list needs its columns in this fixed order after the
        // name.
        QStringList values{item->ReportName(), item->FileName(), QString::number(item->Copies()),
                           item->ArchiveFileName, item->TextFileName};
        copy->SetSubItems(values);
        if (first)
            fitColumn(m_selectedListView, QStringLiteral("Description"));
    }
    FitColumns(m_selectedListView, false);
}

void TzbvReportControl::ChangeDialogPage(TzbvReportListItem *Item)
{
    if (m_dialogControl) {
        // A null report, or one without a bound page, falls back to the default page with an empty
        // caption. With no default page either, the active page stays as it is.
        TTabSheet *page = m_defaultSheet;
        QString caption;
        if (Item && Item->TabSheet()) {
            page = Item->TabSheet();
            // The two-argument form of arg fills both places in one pass, so a "%2" inside a
            // report name is not replaced by the description.
            caption = ShowNameColumn ? QStringLiteral("Report Settings for: \"%1: %2\"")
                                           .arg(Item->Name(), Item->ReportName())
                                     : QStringLiteral("Report Settings for: ") + Item->ReportName();
        }
        if (page)
            m_dialogControl->SetActivePage(page);
        if (m_dialogLabel)
            m_dialogLabel->SetCaption(caption);
    }
    // Fires even without a dialog control, so a listener can react to the selection on its own.
    if (OnChangeDialogPage)
        OnChangeDialogPage(this);
}

TListView *TzbvReportControl::CurrentListView() const
{
    TTabSheet *page = ActivePage();
    if (!page)
        return nullptr;
    for (const auto &group : m_groups)
        if (group->TabSheet() == page)
            return group->ListView();
    return nullptr;
}

TzbvReportListItem *TzbvReportControl::SingleSelected(TListView *View)
{
    if (!View)
        return nullptr;
    const QList<QTreeWidgetItem *> selected = View->selectedItems();
    return selected.size() == 1 ? ItemOfLine(selected.front()) : nullptr;
}

void TzbvReportControl::SetColumnSize(TListView *View, const QString &Caption, int Width)
{
    for (int i = 0; View && i < View->columnCount(); ++i) {
        if (View->headerItem()->text(i) == Caption) {
            View->setColumnWidth(i, Width);
            return;
        }
    }
}

void TzbvReportControl::SortGroup(TzbvReportGroupItem *Group)
{
    TListView *view = Group ? Group->ListView() : nullptr;
    if (!view)
        return;
    int column = -1;
    switch (ReportSortMode) {
    case rsmNone:
        return;
    case rsmName:
        // With the name column squeezed to 1 pixel, sorting by name would look random, so the
        // visible description is used instead.
        column = ShowNameColumn ? NameColumn : DescriptionColumn;
        break;
    case rsmDescription:
        column = DescriptionColumn;
        break;
    case rsmFileName:
        // Without the file name column, index 2 is Copies in the detailed view and doesn't exist
        // in the simple one, so the order is left alone.
        if (!ShowFileNameColumn)
            return;
        column = 2;
        break;
    }
    view->CustomSort([column](TListItem *a, TListItem *b) {
        return a->text(column).compare(b->text(column), Qt::CaseInsensitive);
    });
}

void TzbvReportControl::listSelectionChanged(TListView *View)
{
    if (m_destroying)
        return;
    // No selected line and several selected lines both give a null report, which brings up the
    // default page and passes a null line to OnItemChange. View itself is null when the active tab
    // belongs to no group.
    TzbvReportListItem *item = SingleSelected(View);
    ChangeDialogPage(item);
    if (OnItemChange)
        OnItemChange(View, item ? item->ListItem() : nullptr, TzbvItemChange::ctState);
}
