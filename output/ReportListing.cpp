/*
 * Lets the user edit the REPORT_LISTING table on two pages, one for reports and one for report
 * tabs, and carries the changes into the manager's report control. Each page has its own dataset,
 * and the handlers set in hookEvents link posts and deletes to the control. Boxes and file buttons
 * write into the current report row through ensureEditing and setText, and that row reaches the
 * control only once it is posted. RunReportListing drives it all: build the form, open the
 * datasets, show it, delete it.
 */
#include "output/ReportListing.h"

#include "controls/zbvDBNav.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/core/CustomForm.h"
#include "output/CustReportManager.h"
#include "output/OutputInstall.h"
#include "output/core/ReportCatalogue.h"
#include "output/core/zbvPrinter.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace rmmsg = output::report_manager_messages;
// Named one by one: a using-directive here would reach the files built after this one in the
// same unit, where output's printer would clash with the framework's.
using output::CatalogueRow;
using output::GroupNameOfItem;
using output::ListingErrorsMessage;
using output::ListingRecord;
using output::ListingSQL;
using output::NewGroupItemName;
using output::NextReportGroupNumber;
using output::ReportListingHasColumn;

namespace {

// A missing column or a null value gives an invalid QVariant, which keeps "no value" apart from an
// empty text. COPIES is returned as an integer and other columns as trimmed text.
QVariant columnValue(TDataSet *row, const char *name)
{
    TField *field = row->FindField(QLatin1String(name));
    if (!field || field->IsNull())
        return QVariant();
    // Wrapping both sides compares the characters; comparing the bare pointers would compare
    // addresses.
    if (QLatin1String(name) == QLatin1String("COPIES"))
        return QVariant(field->AsInteger());
    return QVariant(field->AsString().trimmed());
}

// Takes a snapshot of the current row for RefreshEntry. ItemName is a plain string, so a missing
// or null name becomes empty, and the AfterPost handler tests for that.
CatalogueRow rowOf(TDataSet *row)
{
    CatalogueRow r;
    r.ItemName = columnValue(row, "ITEM_NAME").toString();
    r.ReportName = columnValue(row, "REPORT_NAME");
    r.ReportGroup = columnValue(row, "REPORT_GROUP");
    r.TabSheetName = columnValue(row, "TABSHEET_NAME");
    r.FileName = columnValue(row, "FILE_NAME");
    r.Copies = columnValue(row, "COPIES");
    r.TextFileName = columnValue(row, "TEXT_FILENAME");
    r.ArchiveFileName = columnValue(row, "ARCHIVE_FILENAME");
    r.PrinterName = columnValue(row, "PRINTER_NAME");
    r.Enabled = columnValue(row, "ENABLED");
    r.Visible = columnValue(row, "VISIBLE");
    r.UseAutoHeader = columnValue(row, "USE_AUTO_HEADER");
    r.AllowBatch = columnValue(row, "ALLOW_BATCH");
    r.UseMemberDocStorage = columnValue(row, "USE_MEMBER_DOC_STORAGE");
    r.AttachTimestamp = columnValue(row, "ATTACH_TIMESTAMP");
    return r;
}

// Reads a column as trimmed text, with a missing column read as empty. Use columnValue where a
// null must stay distinct from an empty text.
QString text(TDataSet *row, const char *name)
{
    TField *field = row->FindField(QLatin1String(name));
    return field ? field->AsString().trimmed() : QString();
}

// Skips a column the dataset lacks, so callers can name optional columns freely. The dataset must
// already be in edit or insert state, which is why the button and box handlers call ensureEditing
// first.
void setText(TDataSet *row, const char *name, const QString &value)
{
    if (TField *field = row->FindField(QLatin1String(name)))
        field->SetAsString(value);
}

// Prepares a dataset for either the report rows or the tab rows but does not open it; OpenDataSets
// does that. The owner deletes it.
TzbvSQLDataSet *catalogueDataSet(QObject *owner, const char *name, bool byType, bool groups,
                                 const QString &type)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    // The statement comes with "?" placeholders, while the value below is set by name, so a line
    // ending in "= ?" becomes "= :APPLICATION_TYPE". Each "?" turns into this same parameter, so a
    // placeholder for some other value could not be added without changing this loop.
    QStringList lines = ListingSQL(byType, groups);
    for (QString &line : lines)
        line.replace(QLatin1Char('?'), QStringLiteral(":APPLICATION_TYPE"));
    sds->SQL().SetText(lines.join(QLatin1Char('\n')));
    sds->TableList().Add(QStringLiteral("REPORT_LISTING"));
    // The parameter is set only when the statement was asked to filter by type.
    if (byType)
        sds->QueryParams().ParamByName(QStringLiteral("APPLICATION_TYPE")).SetAsString(type);
    return sds;
}

} // namespace

// The manager is used at once and kept as a plain pointer, so it must not be null and must outlive
// the form. The datasets are only prepared here; fields do not exist until OpenDataSets has run.
TReportListingForm::TReportListingForm(TCustomReportManagerForm *Manager, QWidget *AOwner)
    : TScaledForm(AOwner), m_manager(Manager)
{
    setObjectName(QStringLiteral("ReportListingForm"));
    SetCaption(rmmsg::SListingCaption);
    resize(760, 460);
    // AppDB is tested first because the column check needs its attachment. Without a database or
    // without the column, both datasets are built with no type filter.
    const bool byType =
        AppDB && ReportListingHasColumn(AppDB->Attachment(), QStringLiteral("APPLICATION_TYPE"));
    ReportListingSDS =
        catalogueDataSet(this, "ReportListingSDS", byType, false, Manager->ApplicationType);
    ReportGroupSDS =
        catalogueDataSet(this, "ReportGroupSDS", byType, true, Manager->ApplicationType);
    ReportListingSource = new TDataSource(this);
    ReportListingSource->SetDataSet(ReportListingSDS);
    ReportGroupSource = new TDataSource(this);
    ReportGroupSource->SetDataSet(ReportGroupSDS);

    auto *outer = new QVBoxLayout(this);
    PageControl1 = new TPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1, 1);
    ReportsSheet = new TTabSheet(PageControl1);
    ReportsSheet->setObjectName(QStringLiteral("ReportsSheet"));
    ReportsSheet->SetCaption(QStringLiteral("Reports"));
    TabsSheet = new TTabSheet(PageControl1);
    TabsSheet->setObjectName(QStringLiteral("TabsSheet"));
    TabsSheet->SetCaption(QStringLiteral("Custom Report Tabs"));

    auto *reports = new QVBoxLayout(ReportsSheet);
    ReportNavigator = new TzbvDBNavigator(ReportsSheet);
    ReportNavigator->setObjectName(QStringLiteral("ReportNavigator"));
    ReportNavigator->SetDataSource(ReportListingSource);
    ReportNavigator->setFixedHeight(25);
    ReportNavigator->setMinimumWidth(330);
    reports->addWidget(ReportNavigator, 0, Qt::AlignLeft);
    // The column editors of the current row: lists for the tab, the question sheet, the item
    // and the printer job type, and file buttons.
    auto *editors = new QWidget(ReportsSheet);
    auto *grid = new QGridLayout(editors);
    grid->setContentsMargins(0, 0, 0, 0);
    // Labels go in grid row 0 and boxes in row 1; the file buttons below use row 2 of the same
    // grid.
    const auto combo = [&](const char *name, const QString &caption, int column) {
        auto *label = new TLabel(editors);
        label->SetCaption(caption);
        auto *c = new TComboBox(editors);
        c->setObjectName(QLatin1String(name));
        grid->addWidget(label, 0, column);
        grid->addWidget(c, 1, column);
        return c;
    };
    GroupCombo = combo("GroupCombo", QStringLiteral("Tab"), 0);
    SheetCombo = combo("SheetCombo", QStringLiteral("Question Sheet"), 1);
    ItemCombo = combo("ItemCombo", QStringLiteral("Name"), 2);
    PrinterCombo = combo("PrinterCombo", QStringLiteral("Printer Name"), 3);
    const auto fileButton = [&](const char *name, const QString &caption, int column,
                                void (TReportListingForm::*click)()) {
        auto *b = new TButton(editors);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        // This handler outlives the constructor, so it copies the method pointer instead of
        // referring to the helper's argument.
        b->OnClick = [this, click](TObject *) { (this->*click)(); };
        grid->addWidget(b, 2, column);
        return b;
    };
    FileButton = fileButton("FileButton", QStringLiteral("Report File..."), 0,
                            &TReportListingForm::ReportFileButtonClick);
    ArchiveButton = fileButton("ArchiveButton", QStringLiteral("Archive File..."), 1,
                               &TReportListingForm::ArchiveFileButtonClick);
    TextButton = fileButton("TextButton", QStringLiteral("Text File..."), 2,
                            &TReportListingForm::TextFileButtonClick);
    reports->addWidget(editors);
    ReportGrid = new TDBGrid(ReportsSheet);
    ReportGrid->setObjectName(QStringLiteral("ReportGrid"));
    ReportGrid->SetDataSource(ReportListingSource);
    reports->addWidget(ReportGrid, 1);

    auto *tabs = new QVBoxLayout(TabsSheet);
    GroupNavigator = new TzbvDBNavigator(TabsSheet);
    GroupNavigator->setObjectName(QStringLiteral("GroupNavigator"));
    GroupNavigator->SetDataSource(ReportGroupSource);
    GroupNavigator->setFixedHeight(25);
    GroupNavigator->setMinimumWidth(330);
    tabs->addWidget(GroupNavigator, 0, Qt::AlignLeft);
    GroupGrid = new TDBGrid(TabsSheet);
    GroupGrid->setObjectName(QStringLiteral("GroupGrid"));
    GroupGrid->SetDataSource(ReportGroupSource);
    tabs->addWidget(GroupGrid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKButton = new TButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("OK"));
    // The button has no modal result of its own, because the form may close only when
    // AcceptChanges agrees.
    OKButton->OnClick = [this](TObject *) {
        if (AcceptChanges())
            SetModalResult(mrOk);
    };
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    // Drops the report row still being edited. Rows posted earlier are already written and are not
    // undone.
    CancelButton->OnClick = [this](TObject *) {
        if (ReportListingSDS->IsEditing())
            ReportListingSDS->Cancel();
        SetModalResult(mrCancel);
    };
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    outer->addLayout(buttons);

    // These lists are read from the manager and the printer settings once, when the form is built;
    // only the tab list is rebuilt later.
    SheetCombo->SetItems(Manager->SettingsPageNames());
    QStringList jobs;
    for (int i = 0; i < PrinterControl().PrinterList.Count(); ++i)
        jobs << PrinterControl().PrinterList.Items(i).JobType;
    PrinterCombo->SetItems(jobs);
    QStringList items;
    for (int i = 0; i < Manager->zbvReportControl1->ItemCount(); ++i)
        items << Manager->zbvReportControl1->Items(i)->Name();
    ItemCombo->SetItems(items);
    // The tab list comes from the manager's control and not from a dataset, so it can be filled
    // before anything is open. Hooking the events after the lists are filled means that the
    // filling cannot run the handlers and put a row into edit.
    RebuildGroupCombo();
    hookEvents();
    PageControl1->SetActivePage(ReportsSheet);
}

TReportListingForm::~TReportListingForm() = default;

// Connects the boxes to the report row and both datasets to the manager's control. It must run
// before the datasets are used, since the control is kept in step only through these handlers.
void TReportListingForm::hookEvents()
{
    // Makes a box write its value into one column of the current row. The handler keeps copies of
    // the value function and of the field pointer; the latter must point to text that lasts, as
    // the literals below do.
    const auto pick = [this](TComboBox *box, const char *field,
                             const std::function<QString()> &value) {
        box->OnSelect = [this, field, value](TObject *) {
            ensureEditing();
            setText(ReportListingSDS, field, value());
        };
    };
    // Stores the group's name from the item data, not the visible text. A choice shown as "Letters
    // (Grp1)" writes "Grp1".
    pick(GroupCombo, "REPORT_GROUP",
         [this] { return GroupCombo->itemData(GroupCombo->currentIndex()).toString(); });
    pick(SheetCombo, "TABSHEET_NAME", [this] { return SheetCombo->Text(); });
    pick(PrinterCombo, "PRINTER_NAME", [this] { return PrinterCombo->Text(); });
    ItemCombo->OnSelect = [this](TObject *) { FillFromItem(ItemCombo->Text()); };

    // Starting values for an inserted row. The application type is filled in so that the new row
    // belongs to the type the listing is filtered by; its column is hidden from the user.
    ReportListingSDS->OnNewRecord = [this](TDataSet *row) {
        setText(row, "ALLOW_BATCH", QStringLiteral("T"));
        if (TField *copies = row->FindField(QStringLiteral("COPIES")))
            copies->SetAsInteger(1);
        setText(row, "ENABLED", QStringLiteral("T"));
        setText(row, "USE_AUTO_HEADER", QStringLiteral("F"));
        setText(row, "VISIBLE", QStringLiteral("T"));
        setText(row, "USE_MEMBER_DOC_STORAGE", QStringLiteral("F"));
        if (!m_manager->ApplicationType.isEmpty())
            setText(row, "APPLICATION_TYPE", m_manager->ApplicationType);
    };
    // Remembers the name as it was before any change, because after the post the row holds only
    // the new one.
    ReportListingSDS->AfterEdit = [this](TDataSet *row) { m_editedName = text(row, "ITEM_NAME"); };
    ReportListingSDS->AfterPost = [this](TDataSet *row) {
        // The old entry must go before the new one is made. Renaming "A" to "B" removes "A" and
        // then adds "B"; with an unchanged name, the reverse order would remove the entry just
        // refreshed.
        if (!m_editedName.isEmpty()) {
            m_manager->RemoveListItem(m_editedName);
            m_editedName.clear();
        }
        const CatalogueRow catalogueRow = rowOf(row);
        TzbvReportListItem *item = m_manager->RefreshEntry(catalogueRow);
        // RefreshEntry may give no item, and an item may have no group or list view yet, so each
        // is tested before the sort.
        if (item && !catalogueRow.ItemName.isEmpty()) {
            m_manager->zbvReportControl1->SetupListItem(item);
            if (item->Group() && item->Group()->ListView())
                item->Group()->ListView()->AlphaSort();
        }
    };
    // The name has to be saved here, because by AfterDelete the row is gone and can no longer
    // supply it.
    ReportListingSDS->BeforeDelete = [this](TDataSet *row) {
        m_deletedName = text(row, "ITEM_NAME");
    };
    ReportListingSDS->AfterDelete = [this](TDataSet *) {
        m_manager->RemoveListItem(m_deletedName);
        m_deletedName.clear();
    };

    // Runs before the tab row is written. A blank caption ends in Abort, which raises, so neither
    // the table nor the control changes.
    ReportGroupSDS->BeforePost = [this](TDataSet *row) {
        const QString caption = text(row, "REPORT_GROUP");
        if (caption.isEmpty()) {
            MessageDlg(rmmsg::STabTextRequired, mtError, TMsgDlgButtons(mbOK));
            Abort();
        }
        // The user types only a caption, so a new tab gets its ITEM_NAME from the next free
        // number. The group is added to the control under the name derived from that item name,
        // the same form that report rows keep in REPORT_GROUP.
        if (row->State() == dsInsert) {
            const QString name = NewGroupItemName(NextReportGroupNumber(AppDB->Attachment()));
            setText(row, "ITEM_NAME", name);
            m_manager->AddReportGroup(GroupNameOfItem(name), caption, true);
        }
        // For an existing tab this is the step that carries a changed caption over; the group's
        // name stays the same, so its reports still refer to it.
        if (TzbvReportGroupItem *group = m_manager->zbvReportControl1->GetGroupByName(
                GroupNameOfItem(text(row, "ITEM_NAME"))))
            group->SetCaption(caption);
    };
    // Moves the reports of a tab to another tab before the tab goes. If tabs "G1", "G2" and "G3"
    // exist and "G1" is deleted, its reports go to "G2"; if "G2" is deleted, they go to "G1".
    ReportGroupSDS->BeforeDelete = [this](TDataSet *row) {
        const QString name = GroupNameOfItem(text(row, "ITEM_NAME"));
        TzbvReportControl *control = m_manager->zbvReportControl1;
        // Stays null when no other group exists; then there is no question and no report is moved.
        TzbvReportGroupItem *first = nullptr;
        for (int i = 0; i < control->GroupCount() && !first; ++i)
            if (control->Groups(i)->Name() != name)
                first = control->Groups(i);
        // The names are collected first so that the question comes before any row changes, and so
        // that posting does not disturb the walk through the dataset. The walk moves the current
        // row of the listing.
        QList<QString> users;
        for (ReportListingSDS->First(); !ReportListingSDS->Eof(); ReportListingSDS->Next())
            if (text(ReportListingSDS, "REPORT_GROUP").compare(name, Qt::CaseInsensitive) == 0)
                users << text(ReportListingSDS, "ITEM_NAME");
        if (!users.isEmpty() && first) {
            // Any answer but OK aborts the delete while all reports are still in place.
            if (MessageDlg(rmmsg::STabInUse.arg(first->Caption()), mtWarning,
                           TMsgDlgButtons(mbOK | mbCancel)) != mrOk)
                Abort();
            for (const QString &item : users) {
                if (!ReportListingSDS->Locate(QStringLiteral("ITEM_NAME"), Variant(item)))
                    continue;
                if (text(ReportListingSDS, "REPORT_GROUP") != name)
                    continue;
                // Edit and Post run the listing's own AfterEdit and AfterPost handlers, which
                // rebuild the report's entry under its new group. That is why the group itself is
                // removed only after this loop.
                ReportListingSDS->Edit();
                setText(ReportListingSDS, "REPORT_GROUP", first->Name());
                ReportListingSDS->Post();
            }
        }
        m_manager->RemoveReportGroup(name);
    };
    // By now BeforeDelete has taken the group out of the control, so the rebuilt list no longer
    // offers it.
    ReportGroupSDS->AfterDelete = [this](TDataSet *) { RebuildGroupCombo(); };
}

// Opening comes first because the labels, widths and visibility are set on fields that exist only
// in an open dataset. A failure to open is raised to the caller.
void TReportListingForm::OpenDataSets()
{
    ReportListingSDS->Open();
    ReportGroupSDS->Open();
    const std::pair<const char *, const char *> labels[] = {
        {"ITEM_NAME", "Name"},
        {"REPORT_NAME", "Description"},
        {"REPORT_GROUP", "Tab"},
        {"TABSHEET_NAME", "Question Sheet"},
        {"FILE_NAME", "Report Filename"},
        {"COPIES", "Copies"},
        {"TEXT_FILENAME", "Text Filename"},
        {"ARCHIVE_FILENAME", "Archive Filename"},
        {"PRINTER_NAME", "Printer Name"},
        {"ENABLED", "Enabled"},
        {"VISIBLE", "Visible"},
        {"USE_AUTO_HEADER", "Use Auto Header"},
        {"ALLOW_BATCH", "Allow Batch"},
        {"USE_MEMBER_DOC_STORAGE", "Save PDF To Member"}};
    // Columns that the listing does not contain are passed over, here and in the loops below.
    for (const auto &[name, label] : labels)
        if (TField *field = ReportListingSDS->FindField(QLatin1String(name)))
            field->SetDisplayLabel(QLatin1String(label));
    // Long text columns show a readable part; the cell editor shows the whole text.
    for (const char *name : {"ITEM_NAME", "REPORT_NAME", "FILE_NAME", "TEXT_FILENAME",
                             "ARCHIVE_FILENAME", "PRINTER_NAME", "TABSHEET_NAME"})
        if (TField *field = ReportListingSDS->FindField(QLatin1String(name)))
            field->SetDisplayWidth(20);
    // These columns stay in the dataset, so code can still fill them; they are only kept out of
    // the grid.
    for (const char *name : {"APPLICATION_TYPE", "ATTACH_TIMESTAMP", "PARAMS_JSON"})
        if (TField *field = ReportListingSDS->FindField(QLatin1String(name)))
            field->SetVisible(false);
    // The tab page shows only the caption of each group.
    for (int i = 0; i < ReportGroupSDS->FieldCount(); ++i) {
        // ITEM_NAME is among the hidden columns, which is why the BeforePost handler has to supply
        // it for a new tab.
        TField *field = ReportGroupSDS->Fields().Fields(i);
        field->SetVisible(field->FieldName() == QLatin1String("REPORT_GROUP"));
        if (field->FieldName() == QLatin1String("REPORT_GROUP"))
            field->SetDisplayLabel(QStringLiteral("Tab Caption"));
    }
}

// Shows caption and name together, so two tabs with the same caption can be told apart, and keeps
// the bare name as item data for the REPORT_GROUP column. Clearing the list also drops the current
// choice.
void TReportListingForm::RebuildGroupCombo()
{
    GroupCombo->clear();
    TzbvReportControl *control = m_manager->zbvReportControl1;
    for (int i = 0; i < control->GroupCount(); ++i) {
        TzbvReportGroupItem *group = control->Groups(i);
        GroupCombo->addItem(group->Caption() + QStringLiteral(" (") + group->Name() +
                                QStringLiteral(")"),
                            group->Name());
    }
}

// Leaves a row that is already being edited or inserted as it is. Starting an edit fires
// AfterEdit, which saves the old item name, so call this before writing any column.
void TReportListingForm::ensureEditing()
{
    if (ReportListingSDS->State() != dsEdit && ReportListingSDS->State() != dsInsert)
        ReportListingSDS->Edit();
}

// Only reads the five checked columns and changes nothing. An empty list means no problems were
// found.
QStringList TReportListingForm::ValidateRecord() const
{
    ListingRecord record;
    record.ItemName = text(ReportListingSDS, "ITEM_NAME");
    record.ReportName = text(ReportListingSDS, "REPORT_NAME");
    record.ReportGroup = text(ReportListingSDS, "REPORT_GROUP");
    record.TabSheetName = text(ReportListingSDS, "TABSHEET_NAME");
    record.FileName = text(ReportListingSDS, "FILE_NAME");
    return ValidateListingRecord(record, m_manager->Folders, m_manager->SettingsPageNames());
}

// Posts pending work on both pages, the report row first. False leaves the report row in edit,
// with the form open. A blank tab caption is caught by the BeforePost handler of the tabs, whose
// Abort leaves this method by an exception, so the OK handler never sets its modal result.
bool TReportListingForm::AcceptChanges()
{
    if (ReportListingSDS->IsEditing()) {
        const QStringList problems = ValidateRecord();
        // Problems are a warning and not a bar: answering OK still posts the row.
        if (!problems.isEmpty() && MessageDlg(ListingErrorsMessage(problems), mtWarning,
                                              TMsgDlgButtons(mbOK | mbCancel)) != mrOk)
            return false;
        ReportListingSDS->Post();
    }
    if (ReportGroupSDS->IsEditing())
        ReportGroupSDS->Post();
    return true;
}

// Leaving early when the dialog is cancelled matters, because ensureEditing would otherwise put an
// untouched row into edit. The row is changed but not posted.
void TReportListingForm::ReportFileButtonClick()
{
    TOpenDialog dialog;
    dialog.SetTitle(rmmsg::SChooseReportTitle);
    dialog.SetFilter(rmmsg::SChooseReportFilter);
    dialog.SetInitialDir(m_manager->Folders.Standard);
    if (!dialog.Execute())
        return;
    ensureEditing();
    setText(ReportListingSDS, "FILE_NAME",
            StoredReportFileName(dialog.FileName(), m_manager->Folders));
}

// Follows the same steps as the report file, but starts in the custom folder and stores the path
// exactly as the dialog returns it.
void TReportListingForm::ArchiveFileButtonClick()
{
    TOpenDialog dialog;
    dialog.SetTitle(rmmsg::SChooseArchiveTitle);
    dialog.SetFilter(rmmsg::SChooseArchiveFilter);
    // Archives are report-writer (".qxv") or report-pack (".raf") files.
    dialog.SetDefaultExt(QStringLiteral("qxv"));
    dialog.SetInitialDir(m_manager->Folders.Custom);
    if (!dialog.Execute())
        return;
    ensureEditing();
    setText(ReportListingSDS, "ARCHIVE_FILENAME", dialog.FileName());
}

// Starts in the import and export directory and, as with archives, stores the chosen path
// unchanged.
void TReportListingForm::TextFileButtonClick()
{
    TOpenDialog dialog;
    dialog.SetTitle(rmmsg::SChooseTextTitle);
    dialog.SetFilter(rmmsg::SChooseTextFilter);
    dialog.SetDefaultExt(QStringLiteral("txt"));
    dialog.SetInitialDir(m_manager->ImportExportDirectory);
    if (!dialog.Execute())
        return;
    ensureEditing();
    setText(ReportListingSDS, "TEXT_FILENAME", dialog.FileName());
}

// Overwrites the row's columns with the values of the report now in the manager's control. An
// unknown name returns before ensureEditing, so the row is neither changed nor put into edit.
void TReportListingForm::FillFromItem(const QString &ItemName)
{
    const TzbvReportListItem *item = m_manager->zbvReportControl1->GetItemByName(ItemName);
    if (!item)
        return;
    // This must precede the write to ITEM_NAME, or AfterEdit would save the new name and the old
    // entry would stay in the control after the post.
    ensureEditing();
    // The table keeps flags as the texts "T" and "F", the same form the defaults for a new row
    // use.
    const auto flag = [](bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); };
    setText(ReportListingSDS, "ITEM_NAME", item->Name());
    setText(ReportListingSDS, "ARCHIVE_FILENAME", item->ArchiveFileName);
    if (TField *copies = ReportListingSDS->FindField(QStringLiteral("COPIES")))
        copies->SetAsInteger(item->Copies());
    setText(ReportListingSDS, "FILE_NAME", item->FileName());
    setText(ReportListingSDS, "PRINTER_NAME", item->PrinterName);
    setText(ReportListingSDS, "REPORT_GROUP", item->ReportGroup());
    setText(ReportListingSDS, "REPORT_NAME", item->ReportName());
    setText(ReportListingSDS, "TABSHEET_NAME", item->TabSheetName());
    setText(ReportListingSDS, "TEXT_FILENAME", item->TextFileName);
    setText(ReportListingSDS, "ALLOW_BATCH", flag(item->AllowBatch));
    setText(ReportListingSDS, "ENABLED", flag(item->Enabled));
    setText(ReportListingSDS, "USE_AUTO_HEADER", flag(item->UseAutoHeader));
    setText(ReportListingSDS, "VISIBLE", flag(item->Visible));
    setText(ReportListingSDS, "USE_MEMBER_DOC_STORAGE", flag(item->UseMemberDocStorage));
}

// Returns after the form has closed. The manager is both the report source and the owner; the form
// is still deleted here so that it does not stay until the manager goes.
void RunReportListing(TCustomReportManagerForm *Manager)
{
    auto *editor = new TReportListingForm(Manager, Manager);
    const auto done = [editor] { delete editor; };
    try {
        editor->OpenDataSets();
    } catch (const Exception &) {
        done();
        return;
    }
    try {
        editor->ShowModal();
    } catch (...) {
        done();
        throw;
    }
    done();
}
