/*
 * Runs automatic checks from list to file: pick a definition, prepare, review and post a batch,
 * edit and export checks, and edit the definition. The list rereads the selected AUTO_CHECK row,
 * opens the creation or export window on it, and moves the row's next date when that window
 * reports success. The creation window works on one batch object whose state decides which buttons
 * are open. The export window compares its grid with the checks it last read, writes the
 * differences to the database before it reads again, and exports from the database. Public hooks
 * such as Today, ChooseFile and ShowExportForm replace the clock or a dialog when set.
 */
#include "processes/AutoCheckChoice.h"

#include "controls/frmProgress.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilGovId.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"
#include "processes/core/AutoActivity.h"
#include "processes/core/ProcessRunner.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>

using choiceparts::named;
namespace ckmsg = autocheck_messages;

namespace {

// Adds a caption 18 pixels high; the label belongs to its parent, so callers may ignore the result
// unless they want to link it to a control.
TLabel *ckLabel(QWidget *parent, const QString &text, int left, int top, int width = 120)
{
    auto *label = new TLabel(parent);
    label->SetCaption(text);
    label->SetBounds(left, top, width, 18);
    return label;
}

// Makes a named button of the common 90 by 25 size. The click function is copied into the handler,
// so a temporary lambda is fine, but whatever it captures must live as long as the button.
TButton *ckButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                  const std::function<void()> &click)
{
    auto *b = named<TButton>(parent, name);
    b->SetCaption(caption);
    b->SetBounds(left, top, 90, 25);
    b->OnClick = [click](TObject *) { click(); };
    return b;
}

// Gives the attachment of the process update connection. The callers ask for it at the time of use
// rather than keeping it in a form.
fb::Attachment &ckAttachment()
{
    return processes::UpdateConnection()->Attachment();
}

/// A read-only grid over a client dataset with the given string columns.
TzbvClientDataSet *ckGridData(QWidget *owner, const char *name, const QStringList &columns)
{
    auto *cds = new TzbvClientDataSet(owner);
    cds->setObjectName(QLatin1String(name));
    for (const QString &c : columns)
        cds->FieldDefs().Add(c, ftString, 60);
    // The fields are built from the definitions, so every column must be added before this call.
    cds->CreateDataSet();
    return cds;
}

// Appends and posts one row, filling the fields by position: values must follow the column order
// and must not outnumber the columns.
void ckAppend(TzbvClientDataSet *cds, const QStringList &values)
{
    cds->Append();
    for (int i = 0; i < values.size(); ++i)
        cds->Fields()[i]->SetAsString(values.at(i));
    cds->Post();
}

// Drops the time of day and keeps the picker's calendar date.
QDate ckDate(TDateTimePicker *picker)
{
    return picker->Date().toDate();
}

} // namespace

// ---- Export ----------------------------------------------------------------------------------

TCustomAutoCheckExportForm::TCustomAutoCheckExportForm(QWidget *AOwner) : TForm(AOwner)
{
    // Builds the controls first, then the dataset and grid, and connects the selection events
    // last. The grid stays empty until PrepareMemberCheckDataset runs.
    SetCaption(QStringLiteral("Edit/Export Automatic Checks"));
    resize(820, 520);
    CheckTypeRadioGroup = named<TRadioGroup>(this, "CheckTypeRadioGroup");
    CheckTypeRadioGroup->SetCaption(QStringLiteral("Check Type:"));
    CheckTypeRadioGroup->SetItems({QStringLiteral("All"), QStringLiteral("One Type")});
    CheckTypeRadioGroup->SetBounds(8, 8, 180, 70);
    CheckTypeRadioGroup->SetItemIndex(0);
    CodeCombo = named<TComboBox>(this, "CodeCombo");
    CodeCombo->SetBounds(196, 40, 160, 23);
    ckLabel(this, QStringLiteral("Check Date Range:"), 370, 8);
    StartDatePicker = named<TDateTimePicker>(this, "StartDatePicker");
    StartDatePicker->SetBounds(370, 28, 120, 23);
    EndDatePicker = named<TDateTimePicker>(this, "EndDatePicker");
    EndDatePicker->SetBounds(500, 28, 120, 23);
    IncludeExportedCheck = named<TCheckBox>(this, "IncludeExportedCheck");
    IncludeExportedCheck->SetCaption(QStringLiteral("Include Previously Exported Checks"));
    IncludeExportedCheck->SetBounds(196, 72, 290, 20);
    ExportButton = ckButton(this, "ExportButton", QStringLiteral("Export"), 700, 8,
                            [this] { ExportButtonClick(); });
    ExportButton->setDefault(true);
    CloseButton = ckButton(this, "CloseButton", QStringLiteral("Close"), 700, 38,
                           [this] { CloseButtonClick(); });
    InsertButton = ckButton(this, "InsertButton", QStringLiteral("Insert"), 508, 68,
                            [this] { InsertButtonClick(); });
    DeleteButton = ckButton(this, "DeleteButton", QStringLiteral("Delete"), 604, 68,
                            [this] { DeleteButtonClick(); });
    // Leaves without ApplyChanges, so the edits made since the last reload are dropped. Earlier
    // edits are already in the database, because each reload writes them first.
    CancelButton = ckButton(this, "CancelButton", QStringLiteral("Cancel"), 700, 68,
                            [this] { SetModalResult(mrCancel); });
    MemberCheckSDS = new TzbvClientDataSet(this);
    MemberCheckSDS->setObjectName(QStringLiteral("MemberCheckSDS"));
    // PrepareMemberCheckDataset fills the first eleven columns by position, so this order must
    // match its list of texts. The amount and CHECK_TABLE_ID are set by name and need typed
    // fields: the first is compared as currency, the second is the key back to the check.
    for (const char *c : {"Name", "Amount", "Date", "Checking ", "Expense", "Code", "Exported",
                          "Address 1", "Address 2", "Address 3", "Notes", "CHECK_TABLE_ID"}) {
        const QString name = QLatin1String(c);
        if (name == QLatin1String("Amount"))
            MemberCheckSDS->FieldDefs().Add(name, ftCurrency, 0);
        else if (name == QLatin1String("CHECK_TABLE_ID"))
            MemberCheckSDS->FieldDefs().Add(name, ftInteger, 0);
        else
            MemberCheckSDS->FieldDefs().Add(name, ftString,
                                            name == QLatin1String("Notes") ? 50 : 60);
    }
    MemberCheckSDS->CreateDataSet();
    lockColumns(true);
    // Hidden from the user but kept in the row, since PendingChanges finds the check of each row
    // by this key.
    MemberCheckSDS->FieldByName(QStringLiteral("CHECK_TABLE_ID"))->SetVisible(false);
    auto *source = new TDataSource(this);
    source->SetDataSet(MemberCheckSDS);
    CheckGrid = named<TDBGrid>(this, "CheckGrid");
    CheckGrid->SetDataSource(source);
    CheckGrid->SetBounds(8, 100, 800, 410);

    // Connected after the dataset and the grid exist, because every one of these events ends in
    // PrepareMemberCheckDataset. The date pickers react on leaving the control and not on each
    // change, so a half-entered range is not queried.
    const auto reselect = [this](TObject *) { PrepareMemberCheckDataset(); };
    CheckTypeRadioGroup->OnClick = [this](TObject *) {
        CodeCombo->SetVisible(CheckTypeRadioGroup->ItemIndex() == 1);
        PrepareMemberCheckDataset();
    };
    StartDatePicker->OnExit = reselect;
    EndDatePicker->OnExit = reselect;
    CodeCombo->OnCloseUp = reselect;
    IncludeExportedCheck->OnClick = reselect;
}

// Clears each handler that the constructor connected to a reload. A new control that reloads the
// grid needs its handler cleared here too.
TCustomAutoCheckExportForm::~TCustomAutoCheckExportForm()
{
    // Destroying the children (a radio button, a focused picker) fires their events; the
    // selection must not be reread once this form's own members are gone.
    CheckTypeRadioGroup->OnClick = nullptr;
    StartDatePicker->OnExit = nullptr;
    EndDatePicker->OnExit = nullptr;
    CodeCombo->OnCloseUp = nullptr;
    IncludeExportedCheck->OnClick = nullptr;
}

// Presets the selection: an empty code means all types and hides the code list, any other code
// selects One Type. Callers follow it with PrepareMemberCheckDataset to be sure the grid shows
// this selection.
void TCustomAutoCheckExportForm::Setup(const QString &code, const QDate &start, const QDate &end)
{
    QStringList codes;
    try {
        fb::Attachment &db = ckAttachment();
        fb::Transaction t(db);
        for (const fb::Value &v :
             db.queryColumn(t, QStringLiteral("SELECT AUTO_CHECK_CODE FROM AUTO_CHECK ORDER BY 1")))
            codes << v.toString();
    } catch (const Exception &) {
        // A failed read leaves the drop-down empty instead of stopping the window; the code passed
        // in is still put into the box below.
        codes.clear();
    }
    CodeCombo->SetItems(codes);
    CodeCombo->SetText(code);
    CheckTypeRadioGroup->SetItemIndex(code.isEmpty() ? 0 : 1);
    CodeCombo->SetVisible(!code.isEmpty());
    StartDatePicker->SetDate(TDateTime::fromDate(start));
    EndDatePicker->SetDate(TDateTime::fromDate(end));
}

// Reads the controls as they are now, so two calls may differ if the user changed something
// between them. The code is left empty for All, even if the hidden box still holds text.
processes::CheckExportSelection TCustomAutoCheckExportForm::Selection() const
{
    processes::CheckExportSelection sel;
    sel.OneType = CheckTypeRadioGroup->ItemIndex() == 1;
    sel.Code = sel.OneType ? CodeCombo->Text().trimmed() : QString();
    sel.Start = ckDate(StartDatePicker);
    sel.End = ckDate(EndDatePicker);
    sel.IncludeExported = IncludeExportedCheck->Checked();
    return sel;
}

// Saves, clears, reads and refills, in that order. ApplyChanges compares the grid with m_checks,
// the checks of the previous selection, so it must run before either is replaced; only then is the
// new selection read from the controls. The same method serves every change of selection and the
// reload after an export or an insert.
void TCustomAutoCheckExportForm::PrepareMemberCheckDataset()
{
    // A new selection must not drop what the user typed into the old one.
    ApplyChanges();
    MemberCheckSDS->EmptyDataSet();
    // The fill writes columns that are locked for the user, so the lock is lifted first. The guard
    // puts it back on every way out, including an exception from the query.
    lockColumns(false);
    const auto relock = qScopeGuard([this] { lockColumns(true); });
    {
        fb::Attachment &db = ckAttachment();
        fb::Transaction t(db);
        m_checks = processes::SelectChecks(db, t, Selection());
    }
    for (const processes::ExportCheck &e : m_checks) {
        // Entries 1 to 3 of the block go to the address columns. QStringList::value gives an empty
        // string past the end, so a shorter block leaves the remaining columns blank.
        const QStringList block = processes::CheckAddressBlock(e.Check);
        MemberCheckSDS->Append();
        const QStringList texts = {processes::CheckPayeeName(e.Check),
                                   QString(),
                                   e.Check.CheckDate.toString(QStringLiteral("MM/dd/yyyy")),
                                   e.CheckingAccount,
                                   e.ExpenseAccount,
                                   e.Check.AutoCheckCode,
                                   e.Check.Exported,
                                   block.value(1),
                                   block.value(2),
                                   block.value(3),
                                   e.Check.Notes};
        for (int i = 0; i < texts.size(); ++i) {
            // Index 1 is the Amount column. Its text is a placeholder that keeps the other
            // positions in step, and the real value is set as currency below.
            if (i != 1)
                MemberCheckSDS->Fields()[i]->SetAsString(texts.at(i));
        }
        // A check without an amount leaves the field null and not zero, so an untouched row later
        // compares equal to the check it came from.
        if (e.Check.CheckAmount)
            MemberCheckSDS->FieldByName(QStringLiteral("Amount"))
                ->SetAsCurrency(*e.Check.CheckAmount);
        MemberCheckSDS->FieldByName(QStringLiteral("CHECK_TABLE_ID"))
            ->SetAsInteger(e.Check.CheckTableID);
        MemberCheckSDS->Post();
    }
    MemberCheckSDS->First();
}

void TCustomAutoCheckExportForm::lockColumns(bool locked)
{
    // Only the amount and the notes are the user's to change.
    for (TField *f : MemberCheckSDS->Fields())
        f->SetReadOnly(locked && f->FieldName() != QLatin1String("Amount") &&
                       f->FieldName() != QLatin1String("Notes"));
}

// Works out what the user did by comparing the grid with m_checks, without changing either beyond
// posting an open edit. Say checks 11, 12 and 13 were read, row 12 was deleted and the amount of
// 13 went from 50 to 60: the loop over the rows yields the change for 13, and the loop over unseen
// checks then yields a deletion for 12. Check 11 yields nothing.
std::vector<processes::CheckChange> TCustomAutoCheckExportForm::PendingChanges()
{
    // A value still being typed is not part of the stored row; posting it first brings it into the
    // comparison.
    if (MemberCheckSDS->IsEditing())
        MemberCheckSDS->Post();
    std::vector<processes::CheckChange> changes;
    std::vector<bool> seen(m_checks.size(), false);
    const auto indexOf = [this](int key) {
        for (size_t i = 0; i < m_checks.size(); ++i) {
            if (m_checks[i].Check.CheckTableID == key)
                return int(i);
        }
        return -1;
    };
    for (MemberCheckSDS->First(); !MemberCheckSDS->Eof(); MemberCheckSDS->Next()) {
        const int i =
            indexOf(MemberCheckSDS->FieldByName(QStringLiteral("CHECK_TABLE_ID"))->AsInteger());
        // A row whose key is not in m_checks has nothing to be compared with. This is the case for
        // all rows once ApplyChanges has cleared the list.
        if (i < 0)
            continue;
        seen[size_t(i)] = true;
        const processes::MemberCheck &o = m_checks[size_t(i)].Check;
        TField *amount = MemberCheckSDS->FieldByName(QStringLiteral("Amount"));
        // Each change carries the check as it was read, a deletion flag, and the new amount and
        // notes. The amount starts empty and is filled only from a non-null field, so clearing the
        // cell counts as removing the amount, which differs from entering zero.
        processes::CheckChange c{
            o, false, std::nullopt,
            MemberCheckSDS->FieldByName(QStringLiteral("Notes"))->AsString().trimmed()};
        if (!amount->IsNull())
            c.Amount = amount->AsCurrency();
        if (c.Amount != o.CheckAmount || c.Notes != o.Notes)
            changes.push_back(c);
    }
    // Checks that no grid row claimed were deleted by the user.
    for (size_t i = 0; i < m_checks.size(); ++i) {
        if (!seen[i])
            changes.push_back({m_checks[i].Check, true, std::nullopt, QString()});
    }
    return changes;
}

// Writes the pending changes and warns about the checks reported back as conflicts, naming their
// keys in one message. It does not refill the grid: PrepareMemberCheckDataset does that next, and
// the Close button has no need of it.
void TCustomAutoCheckExportForm::ApplyChanges()
{
    const std::vector<processes::CheckChange> changes = PendingChanges();
    // The changes are already copied, so the list can go before the write. From here the grid has
    // nothing to compare with, and a second call finds no changes, even if the write below throws.
    m_checks.clear();
    if (changes.empty())
        return;
    const std::vector<int> conflicts = processes::ApplyCheckChanges(ckAttachment(), changes);
    if (conflicts.empty())
        return;
    QStringList keys;
    for (int key : conflicts)
        keys << QString::number(key);
    MessageDlg(ckmsg::SChangedElsewhere + keys.join(QStringLiteral(", ")), mtWarning, mbOK);
}

// Takes the row out of the grid only. The check stays in m_checks, and the missing row turns into
// a deletion in PendingChanges, so the database is touched at the next reload or on Close.
void TCustomAutoCheckExportForm::DeleteButtonClick()
{
    if (!MemberCheckSDS->IsEmpty())
        MemberCheckSDS->Delete();
}

void TCustomAutoCheckExportForm::CloseButtonClick()
{
    // The guard closes the window after a failed save as well, once the user has seen the message.
    const auto close = qScopeGuard([this] { SetModalResult(mrOk); });
    try {
        ApplyChanges();
    } catch (const Exception &e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
}

// Saves the grid, counts the selected checks, asks for a file and then lets the exporter write it,
// with progress shown. An empty selection or a cancelled file dialog ends it before the exporter
// is created, so ProcessResult is not touched.
void TCustomAutoCheckExportForm::ExportButtonClick()
{
    // The file is written from the database, so the grid's edits go there first.
    PrepareMemberCheckDataset();
    const processes::CheckExportSelection sel = Selection();
    int count = 0;
    {
        fb::Attachment &db = ckAttachment();
        fb::Transaction t(db);
        // The count serves twice: zero ends the export with a message, any other number is the
        // maximum of the progress bar. Its transaction ends with this block, before the file
        // dialog opens, so none of it stays open while the user decides.
        count = int(processes::SelectChecks(db, t, sel).size());
    }
    if (count == 0) {
        ShowMessage(ckmsg::SNoChecks);
        return;
    }
    QString path = ChooseFile ? ChooseFile()
                              : Prompts().chooseSaveFile(ckmsg::SSaveTitle, QDir::homePath(),
                                                         ckmsg::SSaveFilter);
    if (path.isEmpty())
        return;
    // Adds the extension only when the name has none: "checks" becomes "checks.iif", while
    // "checks.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".iif");

    auto *progress = TForm::Create<TfrmProgress>(this);
    th::FormGuard guard(progress);
    progress->SetMax(count);
    progress->SetComment(QStringLiteral("Write File Headers"));
    progress->Show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack, so each set needs exactly one restore. This guard covers
    // every way out from here on.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    processes::CheckExport exporter(ckAttachment());
    exporter.ShowProgress = [progress](const QString &text, int position) {
        progress->SetComment(text);
        progress->SetPosition(position);
    };
    try {
        exporter.Export(sel, path);
    } catch (const Exception &e) {
        // Nothing is marked; the user sees why and may try again.
        QApplication::restoreOverrideCursor();
        MessageDlg(e.Message(), mtError, mbOK);
        // The wait cursor was taken off so that the message shows the normal pointer. It is put
        // back because the guard will remove one more when the function returns.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        PrepareMemberCheckDataset();
        return;
    }
    ShowMessage(ckmsg::SExportComplete);
    // Set only after the exporter returned without an exception. The windows that opened this one
    // read it to decide whether the next export date moves.
    ProcessResult = 1;
    PrepareMemberCheckDataset();
}

// Adds one check for a member chosen by the user, dated today, and reloads the grid. A new check
// needs a definition code, so it works only with One Type and a code filled in.
void TCustomAutoCheckExportForm::InsertButtonClick()
{
    const processes::CheckExportSelection sel = Selection();
    if (!sel.OneType || sel.Code.isEmpty()) {
        MessageDlg(ckmsg::SNeedsCode, mtWarning, mbOK);
        return;
    }
    int member = 0;
    if (ChooseMember) {
        member = ChooseMember();
    } else {
        TzbvDBLookupDlg search(this);
        search.SetCaption(QStringLiteral("Search for member name for check"));
        search.SetSearchFormType(sfMember);
        search.SetDialogType(dtModal);
        search.SetSearchAction(saDoNothing);
        // The callback writes to the local variable, which outlives the search because Execute is
        // called below in the same block. If no record is chosen the number stays 0, and nothing
        // is added.
        search.OnAfterRecordSelection = [&member](TzbvDBLookupDlg *, TDataSet *result) {
            if (TField *f = result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
                member = f->AsInteger();
        };
        search.Execute();
    }
    if (member <= 0)
        return;
    processes::AddCheck(ckAttachment(), member, sel.Code, (Today ? Today() : Date()).toDate());
    PrepareMemberCheckDataset();
}

// ---- Creation --------------------------------------------------------------------------------

TCustomAutoCheckCreateForm::TCustomAutoCheckCreateForm(QWidget *AOwner) : TForm(AOwner)
{
    // Builds the window without a batch. SetDefinition has to follow before it is shown, because
    // the button handlers use the batch without checking for it.
    SetCaption(QStringLiteral("Create Automatic Check Batch"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(900, 520);
    CodeLabel = ckLabel(this, QString(), 8, 8, 200);
    ckLabel(this, QStringLiteral("Batch Date"), 8, 32);
    BatchDatePicker = named<TDateTimePicker>(this, "BatchDatePicker");
    BatchDatePicker->SetBounds(8, 50, 120, 23);
    ckLabel(this, QStringLiteral("Check Date"), 140, 32);
    CheckDatePicker = named<TDateTimePicker>(this, "CheckDatePicker");
    CheckDatePicker->SetBounds(140, 50, 120, 23);
    PrepareButton = ckButton(this, "PrepareButton", QStringLiteral("Prepare"), 280, 48,
                             [this] { PrepareButtonClick(); });
    PrepareButton->SetHint(QStringLiteral("Prepare tentative batch for review"));
    ReviewButton = ckButton(this, "ReviewButton", QStringLiteral("Review"), 375, 48,
                            [this] { ReviewButtonClick(); });
    ReviewButton->SetHint(QStringLiteral("Review batch before posting"));
    PostButton = ckButton(this, "PostButton", QStringLiteral("Post"), 470, 48,
                          [this] { PostButtonClick(); });
    PostButton->SetHint(QStringLiteral("Post prepared batch to database"));
    ExportButton = ckButton(this, "ExportButton", QStringLiteral("Export"), 565, 48,
                            [this] { ExportButtonClick(); });
    ResetButton = ckButton(this, "ResetButton", QStringLiteral("Reset"), 660, 48,
                           [this] { ResetButtonClick(); });
    CloseButton =
        ckButton(this, "CloseButton", QStringLiteral("&Close"), 755, 48, [this] { Close(); });
    // showCache fills these columns by position, so the two lists must be changed together.
    MemberCheckBSDS =
        ckGridData(this, "MemberCheckBSDS",
                   {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Creation Date"),
                    QStringLiteral("Check Date"), QStringLiteral("Mail?"), QStringLiteral("Amount"),
                    QStringLiteral("Address 1"), QStringLiteral("Address2"), QStringLiteral("City"),
                    QStringLiteral("ST"), QStringLiteral("ZIP"), QStringLiteral("Plus 4"),
                    QStringLiteral("Notes")});
    auto *source = new TDataSource(this);
    source->SetDataSet(MemberCheckBSDS);
    CheckGrid = named<TDBGrid>(this, "CheckGrid");
    CheckGrid->SetDataSource(source);
    CheckGrid->SetReadOnly(true);
    CheckGrid->SetBounds(8, 84, 880, 426);
    // Gives an empty string for an option that does not exist, so the lookup by name is made only
    // for options known to be there. The two directories are handed to the template search when
    // the batch is reviewed.
    const auto optionText = [](const char *name) {
        const QString option = QLatin1String(name);
        return OptionExists(option) ? GlobalOptionByName(option)->AsString() : QString();
    };
    CustomReportDirectory = optionText("CustomReportDirectory");
    StandardReportDirectory = optionText("StandardReportDirectory");
}

TCustomAutoCheckCreateForm::~TCustomAutoCheckCreateForm() = default;

// Starts a new batch for the definition and drops any earlier one with its cache. The buttons are
// set from the state of the new batch.
void TCustomAutoCheckCreateForm::SetDefinition(const processes::AutoCheckDefinition &definition)
{
    m_batch = std::make_unique<processes::AutoCheckBatch>(ckAttachment(), definition);
    CodeLabel->SetCaption(definition.Code);
    UpdateButtons();
}

// Rebuilds the grid from the batch's cache, which stays the source; the grid is read-only and
// nothing flows back from it. Amounts are shown as text with two decimals, and a missing amount
// stays blank and does not show as 0.00.
void TCustomAutoCheckCreateForm::showCache()
{
    MemberCheckBSDS->EmptyDataSet();
    for (const processes::MemberCheck &c : m_batch->Cache)
        ckAppend(MemberCheckBSDS,
                 {processes::CheckPayeeName(c), c.AutoCheckCode,
                  c.CreationDate.toString(QStringLiteral("MM/dd/yyyy")),
                  c.CheckDate.toString(QStringLiteral("MM/dd/yyyy")), c.Mail,
                  c.CheckAmount ? c.CheckAmount->toString(2) : QString(), c.Address1, c.Address2,
                  c.City, c.State, c.Zip, c.Plus4, c.Notes});
    MemberCheckBSDS->First();
}

// State 1 is a prepared batch waiting for review or posting, and state 2 opens Export. Any other
// state, including the 0 used when there is no batch, closes all three buttons. Call it after each
// step that can change the state.
void TCustomAutoCheckCreateForm::UpdateButtons()
{
    const int state = m_batch ? m_batch->CheckFormState : 0;
    ReviewButton->setEnabled(state == 1);
    PostButton->setEnabled(state == 1);
    ExportButton->setEnabled(state == 2);
}

void TCustomAutoCheckCreateForm::PrepareButtonClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on success and on an exception alike, so the cursor, the grid and the buttons match
    // whatever the batch holds after a failed Prepare.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        showCache();
        UpdateButtons();
    });
    // The batch date goes in with its time of day, the check date as a plain date.
    m_batch->Prepare(BatchDatePicker->DateTime().toDateTime(), ckDate(CheckDatePicker));
}

// Rebuilds the dataset's structure and fills it with one row per cached check for the report.
// Closing and clearing first lets a dataset that already has columns be passed in.
void TCustomAutoCheckCreateForm::FillReviewData(TzbvClientDataSet &rows)
{
    rows.Close();
    rows.FieldDefs().Clear();
    for (const char *name : {"AUTO_CHECK_CODE", "LAST_NAME", "FIRST_NAME", "MI", "SSN"})
        rows.FieldDefs().Add(QLatin1String(name), ftString, 60);
    rows.FieldDefs().Add(QStringLiteral("CREATION_DATE"), ftDateTime, 0);
    rows.FieldDefs().Add(QStringLiteral("CHECK_DATE"), ftDate, 0);
    rows.FieldDefs().Add(QStringLiteral("PRINT_DATE"), ftDate, 0);
    rows.FieldDefs().Add(QStringLiteral("CHECK_AMOUNT"), ftCurrency, 0);
    rows.FieldDefs().Add(QStringLiteral("CHECK_TOTAL"), ftCurrency, 0);
    rows.FieldDefs().Add(QStringLiteral("CHECK_COUNT"), ftInteger, 0);
    rows.CreateDataSet();

    // The total and the count are worked out beforehand because every row repeats them. Two checks
    // of 25.00 and 30.00 give two rows that both carry CHECK_TOTAL 55.00 and CHECK_COUNT 2. A
    // check without an amount adds nothing to the total but is counted.
    Decimal total;
    for (const processes::MemberCheck &c : m_batch->Cache)
        total += c.CheckAmount.value_or(Decimal());
    // The member's ID shows by its last four digits only.
    fb::Attachment &db = ckAttachment();
    fb::Transaction t(db);
    // One statement is prepared and given new values for each check, instead of building a query
    // per member.
    fb::Statement memberID(
        db, t, QStringLiteral("SELECT MEMBER_ID FROM MEMBER WHERE MEMBER_TABLE_ID = ?"));
    const auto field = [&rows](const char *name) { return rows.FieldByName(QLatin1String(name)); };
    for (const processes::MemberCheck &c : m_batch->Cache) {
        memberID.setValues({c.MemberTableID});
        fb::ResultSet r = memberID.openCursor();
        // A member that is not found and a null ID both give an empty string, which is then shown
        // as it is without being converted.
        const QString id = r.fetchNext() && !r.isNull(0) ? r.asString(0).trimmed() : QString();
        rows.Append();
        field("AUTO_CHECK_CODE")->SetAsString(c.AutoCheckCode);
        field("LAST_NAME")->SetAsString(c.LastName);
        field("FIRST_NAME")->SetAsString(c.FirstName);
        field("MI")->SetAsString(c.MI);
        field("SSN")->SetAsString(id.isEmpty() ? QString()
                                               : Genutil::ConvertRealMemberIDToLast4(id, false));
        // An invalid date is skipped, which leaves the field null in the report row.
        if (c.CreationDate.isValid())
            field("CREATION_DATE")->SetAsDateTime(TDateTime::fromDateTime(c.CreationDate));
        if (c.CheckDate.isValid())
            field("CHECK_DATE")->SetAsDateTime(TDateTime::fromDate(c.CheckDate));
        field("PRINT_DATE")->SetAsDateTime(Date());
        if (c.CheckAmount)
            field("CHECK_AMOUNT")->SetAsCurrency(*c.CheckAmount);
        field("CHECK_TOTAL")->SetAsCurrency(total);
        field("CHECK_COUNT")->SetAsInteger(int(m_batch->Cache.size()));
        rows.Post();
    }
    rows.First();
}

// Prints the cached batch without changing it, so it can be repeated before posting. The rows live
// in this function and are passed by address, so the report has to finish with them before the
// function returns.
void TCustomAutoCheckCreateForm::ReviewButtonClick()
{
    TzbvClientDataSet rows;
    FillReviewData(rows);
    const std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    // The file name must be set before LoadTemplate. The search gets both the custom and the
    // standard directory.
    report->SetTemplateFileName(processes::activity::ReportTemplateFile(
        ckmsg::SReviewTemplate, CustomReportDirectory, StandardReportDirectory));
    report->LoadTemplate();
    report->SetDocumentName(ckmsg::SReviewDocument);
    report->SetDataSet(&rows);
    // PDF output, in upper or lower case, goes to a file and skips the choice of a printer. Any
    // other device takes the printer that the routing for reports supplies.
    if (ReviewDevice.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0)
        report->SetTextFileName(ReviewFile);
    else if (SelectRoutedPrinter(zbv_printer_jobs::Reports, false))
        report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    report->SetDeviceType(ReviewDevice);
    report->Print();
}

void TCustomAutoCheckCreateForm::PostButtonClick()
{
    // Refreshes the grid and the buttons even when posting throws, so the window shows the state
    // the batch is really in.
    const auto refresh = qScopeGuard([this] {
        showCache();
        UpdateButtons();
    });
    if (m_batch->Post())
        CreationProcessResult = 1;
}

// Opens the export window on this batch's code, with the check date as both ends of the range.
// Whatever the user does there, the batch is reset afterwards; a successful export is remembered
// in ExportProcessResult for the list window.
void TCustomAutoCheckCreateForm::ExportButtonClick()
{
    auto *form = TForm::Create<TAutoCheckExportForm>(this);
    th::FormGuard guard(form);
    const QDate date = ckDate(CheckDatePicker);
    form->Setup(m_batch->Definition().Code, date, date);
    form->PrepareMemberCheckDataset();
    if (ShowExportForm)
        ShowExportForm(*form);
    else
        form->ShowModal();
    if (form->ProcessResult == 1)
        ExportProcessResult = 1;
    ResetButtonClick();
}

// Puts the batch back to its start and brings the grid and the buttons in line with it.
// ExportButtonClick ends with it too.
void TCustomAutoCheckCreateForm::ResetButtonClick()
{
    m_batch->Reset();
    showCache();
    UpdateButtons();
}

// Asks only in state 1, when a batch is prepared but not posted. Without a batch, or in any other
// state, the window may close at once.
bool TCustomAutoCheckCreateForm::ConfirmClose()
{
    if (!m_batch || m_batch->CheckFormState != 1)
        return true;
    return MessageDlg(ckmsg::SCloseUnposted, mtConfirmation, TMsgDlgButtons(mbYes | mbCancel)) ==
           mrYes;
}

// ---- List ------------------------------------------------------------------------------------

TCustomAutoCheckChoiceForm::TCustomAutoCheckChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Automatic Checks"));
    // Sets up two datasets: View feeds the list, and Edit holds the single row that reopen()
    // selects by code. The editor is given by its class name as text, so that class has to be
    // registered under the same name.
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "AutoCheckLookupSDS", QStringLiteral("AUTO_CHECK"),
        QStringLiteral("AUTO_CHECK_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Next_Check_Date"),
         QStringLiteral("Next_Check_Date_Export")},
        QStringLiteral("Automatic Check"), QStringLiteral("TAutoCheckEditForm"));
    AutoCheckLookupSDS = list.View;
    AutoCheckSDS = list.Edit;
    CreateTB = processes::AddRunButton(*this, "CreateTB", QStringLiteral("Create"),
                                       QStringLiteral("Create a batch of checks"),
                                       [this] { CreateTBClick(); });
    ExportButton = choiceparts::toolButton(ChoiceToolbar, "ExportButton",
                                           QStringLiteral("Export/Edit Checks"));
    ExportButton->OnClick = [this](TObject *) { ExportButtonClick(); };
}

// Reads the selected definition afresh into AutoCheckSDS, using the list item's caption as the
// code. It returns true only for exactly one row; with no selection, or a row that has gone in the
// meantime, the callers must not read its fields.
bool TCustomAutoCheckChoiceForm::reopen()
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return false;
    AutoCheckSDS->Close();
    AutoCheckSDS->QueryParams()[0].SetAsString(item->Caption());
    AutoCheckSDS->Open();
    return AutoCheckSDS->RecordCount() == 1;
}

// Moves one of the definition's two next dates. The column names come from the caller, so the same
// steps serve both the creation and the export reminder. It reads the row that reopen() loaded,
// which must still be open. Other methods than R and A have no reminder date to move, and nothing
// is written for them.
void TCustomAutoCheckChoiceForm::advance(const char *method, const char *frequency, const char *day,
                                         const char *next)
{
    const auto field = [this](const char *name) {
        return AutoCheckSDS->FieldByName(QLatin1String(name));
    };
    const QString m = field(method)->AsString().trimmed();
    if (m != QLatin1String("R") && m != QLatin1String("A"))
        return;
    TDateTime date = field(next)->IsNull() ? TDateTime() : field(next)->AsDateTime();
    // A null and a zero date both start from today, so a definition that never had a next date
    // gets one after its first run.
    if (date.value() == 0)
        date = (Today ? Today() : Date()).dateOnly();
    const QString f = field(frequency)->AsString().trimmed();
    const QString d = field(day)->AsString().trimmed();
    // The step is counted from the stored date and not from the date picked in the window, so a
    // late run does not shift the schedule. Blank settings fall back to monthly and first: with
    // FREQUENCY and REMINDER_DAY empty, the call gets "M" and "First".
    const TDateTime nextDate = processes::NextReminderDate(
        date, f.isEmpty() ? QStringLiteral("M") : f, d.isEmpty() ? QStringLiteral("First") : d);
    fb::Attachment &db = ckAttachment();
    fb::Transaction t(db);
    // Only the column name is put into the text, and it comes from the fixed names in the callers.
    // The date and the code are bound as parameters.
    db.execute(t,
               QStringLiteral("UPDATE AUTO_CHECK SET %1 = ? WHERE AUTO_CHECK_CODE = ?")
                   .arg(QLatin1String(next)),
               {nextDate.toDateTime(), field("AUTO_CHECK_CODE")->AsString().trimmed()});
    t.commit();
}

// Opens the creation window for the selected definition and moves the dates when it closes.
// Posting and exporting are tracked apart, so a batch that was posted but not exported moves only
// the check date.
void TCustomAutoCheckChoiceForm::CreateTBClick()
{
    if (!reopen())
        return;
    const QString code = AutoCheckSDS->FieldByName(QStringLiteral("AUTO_CHECK_CODE"))->AsString();
    auto *dialog = TForm::Create<TAutoCheckCreateForm>(this);
    th::FormGuard guard(dialog);
    dialog->SetDefinition(processes::ReadAutoCheck(ckAttachment(), code.trimmed()));
    const QString method =
        AutoCheckSDS->FieldByName(QStringLiteral("METHOD"))->AsString().trimmed();
    TField *next = AutoCheckSDS->FieldByName(QStringLiteral("NEXT_CHECK_DATE"));
    const TDateTime today = (Today ? Today() : Date()).dateOnly();
    // Proposes the stored next date for methods R and A when there is one, and today in all other
    // cases. With method N a stored date is ignored; with method R and a null date, today is used.
    const TDateTime proposed =
        (method != QLatin1String("R") && method != QLatin1String("A")) || next->IsNull()
            ? today
            : next->AsDateTime();
    dialog->BatchDatePicker->SetDate(proposed);
    dialog->CheckDatePicker->SetDate(proposed);
    if (ShowCreateForm)
        ShowCreateForm(*dialog);
    else
        dialog->ShowModal();
    if (dialog->CreationProcessResult == 1)
        advance("METHOD", "FREQUENCY", "REMINDER_DAY", "NEXT_CHECK_DATE");
    if (dialog->ExportProcessResult == 1)
        advance("METHOD_EXPORT", "FREQUENCY_EXPORT", "DAY_EXPORT", "NEXT_CHECK_DATE_EXPORT");
}

// Works with or without a selected definition. With one, it presets the code and the next export
// date, and a successful export moves that date. Without one, it shows all types for today and no
// date is moved.
void TCustomAutoCheckChoiceForm::ExportButtonClick()
{
    auto *form = TForm::Create<TAutoCheckExportForm>(this);
    th::FormGuard guard(form);
    const bool selected = reopen();
    const QDate today = (Today ? Today() : Date()).toDate();
    if (selected) {
        const QString method =
            AutoCheckSDS->FieldByName(QStringLiteral("METHOD_EXPORT"))->AsString().trimmed();
        TField *next = AutoCheckSDS->FieldByName(QStringLiteral("NEXT_CHECK_DATE_EXPORT"));
        const QDate date =
            (method == QLatin1String("R") || method == QLatin1String("A")) && !next->IsNull()
                ? next->AsDateTime().toDate()
                : today;
        form->Setup(AutoCheckSDS->FieldByName(QStringLiteral("AUTO_CHECK_CODE"))->AsString(), date,
                    date);
    } else {
        form->Setup(QString(), today, today);
    }
    form->PrepareMemberCheckDataset();
    if (ShowExportForm)
        ShowExportForm(*form);
    else
        form->ShowModal();
    // The result of reopen() is kept from before the window opened, because advance() needs the
    // row it loaded.
    if (selected && form->ProcessResult == 1)
        advance("METHOD_EXPORT", "FREQUENCY_EXPORT", "DAY_EXPORT", "NEXT_CHECK_DATE_EXPORT");
}

// ---- Editor ----------------------------------------------------------------------------------

TCustomAutoCheckEditForm::TCustomAutoCheckEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    // Lays out the sheet and binds the controls to columns of the definition through
    // DetailEditSource. The dataset itself may still be missing here; FormShow supplies it.
    SetCaption(QStringLiteral("Edit Automatic Check Setup"));
    resize(680, 760);
    // Places a bound edit with its label above it: top is where the label goes and the edit sits
    // 18 lower, so a top of 52 puts the edit at 70.
    const auto control = [this](const char *name, const char *field, const QString &caption,
                                int left, int top, int width) {
        auto *c = named<TDBEdit>(BasicSheet, name);
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetBounds(left, top + 18, width, 23);
        ckLabel(BasicSheet, caption, left, top, width)->SetFocusControl(c);
        return c;
    };
    CodeEdit = control("CodeEdit", "AUTO_CHECK_CODE", QStringLiteral("Code"), 8, 8, 120);
    DescriptionEdit =
        control("DescriptionEdit", "DESCRIPTION", QStringLiteral("Description"), 136, 8, 300);
    CheckingAccountEdit = control("CheckingAccountEdit", "CHECKING_ACCOUNT",
                                  QStringLiteral("Checking Account Name"), 8, 52, 220);
    ExpenseAccountEdit = control("ExpenseAccountEdit", "EXPENSE_ACCOUNT",
                                 QStringLiteral("Expense Account Name"), 236, 52, 220);
    // This group is not bound to a field. ShowCheckAmountType carries CHECK_AMOUNT_TYPE into it,
    // and CheckAmountRadioGroupClick carries the user's choice back.
    CheckAmountRadioGroup = named<TRadioGroup>(BasicSheet, "CheckAmountRadioGroup");
    CheckAmountRadioGroup->SetCaption(QStringLiteral("Check Amount:"));
    CheckAmountRadioGroup->SetItems(
        {QStringLiteral("Flat Amount:"), QStringLiteral("From Field:")});
    CheckAmountRadioGroup->SetBounds(8, 96, 140, 70);
    CheckAmountEdit = named<TDBEdit>(BasicSheet, "CheckAmountEdit");
    CheckAmountEdit->SetDataSource(DetailEditSource);
    CheckAmountEdit->SetDataField(QStringLiteral("CHECK_AMOUNT"));
    CheckAmountEdit->SetBounds(156, 112, 100, 23);
    FieldNameEdit = named<TDBEdit>(BasicSheet, "FieldNameEdit");
    FieldNameEdit->SetDataSource(DetailEditSource);
    FieldNameEdit->SetDataField(QStringLiteral("FIELD_NAME"));
    FieldNameEdit->SetBounds(156, 140, 160, 23);
    UseMemberAddressCheck = named<TDBCheckBox>(BasicSheet, "UseMemberAddressCheck");
    UseMemberAddressCheck->SetCaption(QStringLiteral("Use Member table Address"));
    UseMemberAddressCheck->SetDataSource(DetailEditSource);
    UseMemberAddressCheck->SetDataField(QStringLiteral("USE_MEMBER_ADDRESS"));
    UseMemberAddressCheck->SetBounds(312, 112, 220, 20);

    ExportReminderGroup = named<TGroupBox>(BasicSheet, "ExportReminderGroup");
    ExportReminderGroup->SetCaption(QStringLiteral("Reminder: Check Export"));
    ExportReminderGroup->SetBounds(8, 584, 640, 100);
    const auto combo = [this](QWidget *parent, const char *name, const char *field,
                              const QStringList &items, bool mapList, int left) {
        auto *c = named<TDBComboBox>(parent, name);
        c->SetItems(items);
        if (mapList) {
            // After the items: the map list splits each into its shown text and stored value.
            c->SetMapList(true);
            c->SetStyle(csDropDownList);
        }
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetBounds(left, 38, 120, 23);
        return c;
    };
    // Each item holds the shown text, a tab and the stored value: "Quarterly\tQ" shows Quarterly
    // and stores Q.
    MethodExportCombo =
        combo(ExportReminderGroup, "MethodExportCombo", "METHOD_EXPORT",
              {QStringLiteral("Reminder Only\tR"), QStringLiteral("Run Automatically\tA"),
               QStringLiteral("No Reminder\tN")},
              true, 8);
    ckLabel(ExportReminderGroup, QStringLiteral("Reminder Type"), 8, 20)
        ->SetFocusControl(MethodExportCombo);
    ExportFrequencyPanel = named<TPanel>(ExportReminderGroup, "ExportFrequencyPanel");
    ExportFrequencyPanel->SetBevelOuter(bvNone);
    ExportFrequencyPanel->SetBounds(156, 16, 436, 80);
    FrequencyExportCombo = combo(ExportFrequencyPanel, "FrequencyExportCombo", "FREQUENCY_EXPORT",
                                 {QStringLiteral("Monthly\tM"), QStringLiteral("Quarterly\tQ"),
                                  QStringLiteral("Yearly\tY"), QStringLiteral("Weekly\tW"),
                                  QStringLiteral("Biweekly\tB"), QStringLiteral("Semimonthly\tS")},
                                 true, 0);
    // The helper places combos at top 38 for the group box. Inside the panel, which itself starts
    // at 16, a top of 22 gives the same 38, so the controls line up with the reminder type.
    FrequencyExportCombo->SetBounds(0, 22, 120, 23);
    ckLabel(ExportFrequencyPanel, QStringLiteral("Frequency"), 0, 4)
        ->SetFocusControl(FrequencyExportCombo);
    // Has no map list and no fixed list style, so the column holds the text itself and a day
    // number can be typed.
    DayExportCombo = combo(ExportFrequencyPanel, "DayExportCombo", "DAY_EXPORT",
                           {QStringLiteral("First"), QStringLiteral("Last")}, false, 128);
    DayExportCombo->SetBounds(128, 22, 100, 23);
    DayExportCombo->SetHint(QStringLiteral("First, Last, or a specific number"));
    ckLabel(ExportFrequencyPanel, QStringLiteral("Day"), 128, 4, 100)
        ->SetFocusControl(DayExportCombo);
    NextExportDatePicker = named<TDBDateTimePicker>(ExportFrequencyPanel, "NextExportDatePicker");
    NextExportDatePicker->SetDataSource(DetailEditSource);
    NextExportDatePicker->SetDataField(QStringLiteral("NEXT_CHECK_DATE_EXPORT"));
    NextExportDatePicker->SetBounds(236, 22, 120, 23);
    ckLabel(ExportFrequencyPanel, QStringLiteral("Next Date"), 236, 4)
        ->SetFocusControl(NextExportDatePicker);

    MethodExportCombo->OnChange = [this](TObject *) { MethodExportComboChange(); };
    CheckAmountRadioGroup->OnClick = [this](TObject *) { CheckAmountRadioGroupClick(); };
    // Another definition, or the type loaded from the row: the group follows the field.
    m_previousDataChange = DetailEditSource->OnDataChange;
    DetailEditSource->OnDataChange = [this](TObject *Sender, TField *Field) {
        if (m_previousDataChange)
            m_previousDataChange(Sender, Field);
        // A null field means that the whole record changed, for example on moving to another row,
        // so both the amount type and the export panel are refreshed. A change of one field
        // matters here only when it is the amount type.
        if (!Field || Field->FieldName() == QLatin1String("CHECK_AMOUNT_TYPE"))
            ShowCheckAmountType();
        if (!Field)
            MethodExportComboChange();
    };
    // These groups and edits come from the base form. They are shown, placed and bound here to the
    // columns of this definition, with NEXT_CHECK_DATE as the reminder date.
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 176, 640, 280);
    ReminderGroup->SetBounds(8, 464, 640, 112);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("CHECK_QUERY"));
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_CHECK_DATE"));
}

TCustomAutoCheckEditForm::~TCustomAutoCheckEditForm()
{
    // Destroying the radio buttons changes the checked one; that must not write the type.
    CheckAmountRadioGroup->OnClick = nullptr;
    MethodExportCombo->OnChange = nullptr;
    // The handler set in the constructor uses this form's controls, so the source gets its earlier
    // one back before they are destroyed.
    DetailEditSource->OnDataChange = m_previousDataChange;
}

// Takes the dataset from the list view that owns the form, unless one was set already. This comes
// before the base class's FormShow so that it finds the source connected, and the group and the
// panel are matched to the row after it.
void TCustomAutoCheckEditForm::FormShow(TObject *Sender)
{
    if (!DetailEditSource->DataSet()) {
        if (auto *list = qobject_cast<TzbvDBListView *>(parent()))
            DetailEditSource->SetDataSet(list->EditDataSet());
    }
    TProcessEntryForm::FormShow(Sender);
    ShowCheckAmountType();
    MethodExportComboChange();
}

// Hides the frequency, day and next date together when the chosen reminder type does not use them.
// Their stored values are left as they are.
void TCustomAutoCheckEditForm::MethodExportComboChange()
{
    ExportFrequencyPanel->SetVisible(
        framework::ReminderFrequencyVisible(MethodExportCombo->CurrentValue()));
}

// Carries the field into the radio group: F selects the flat amount, D the field name. Any other
// value, an empty one or a closed dataset selects nothing and disables both edits.
void TCustomAutoCheckEditForm::ShowCheckAmountType()
{
    TDataSet *rows = DetailEditSource->DataSet();
    TField *field =
        rows && rows->Active() ? rows->FindField(QStringLiteral("CHECK_AMOUNT_TYPE")) : nullptr;
    const QString type = field ? field->AsString().trimmed() : QString();
    const int index = type == QLatin1String("F") ? 0 : type == QLatin1String("D") ? 1 : -1;
    // Setting the index can run the click handler. That does no harm, since the handler writes
    // only when the field differs from the choice, and here the two already agree.
    if (CheckAmountRadioGroup->ItemIndex() != index)
        CheckAmountRadioGroup->SetItemIndex(index);
    CheckAmountEdit->setEnabled(index == 0);
    FieldNameEdit->setEnabled(index == 1);
}

// Carries the user's choice into the row and opens the matching edit. The row goes into edit mode
// only for a real change, so clicking the choice already stored leaves it unmodified.
void TCustomAutoCheckEditForm::CheckAmountRadioGroupClick()
{
    const int index = CheckAmountRadioGroup->ItemIndex();
    TDataSet *rows = DetailEditSource->DataSet();
    TField *field =
        rows && rows->Active() ? rows->FindField(QStringLiteral("CHECK_AMOUNT_TYPE")) : nullptr;
    const QString type = index == 0 ? QStringLiteral("F") : QStringLiteral("D");
    // With nothing selected the index is -1 and the type above would come out as D; the test on
    // the index keeps that from being written.
    if (field && index >= 0 && field->AsString().trimmed() != type) {
        DetailEditSource->Edit();
        // Edit() may leave the dataset unchanged, for instance when it cannot be edited, so the
        // value is set only once editing has really begun.
        if (rows->IsEditing())
            field->SetAsString(type);
    }
    CheckAmountEdit->setEnabled(index == 0);
    FieldNameEdit->setEnabled(index == 1);
}

// Has to run before the list opens its editor, which it knows only by the name TAutoCheckEditForm.
void InstallAutoCheckForms()
{
    RegisterFormType<TAutoCheckChoiceForm>();
    RegisterFormType<TAutoCheckEditForm>();
    RegisterFormType<TAutoCheckCreateForm>();
    RegisterFormType<TAutoCheckExportForm>();
}
