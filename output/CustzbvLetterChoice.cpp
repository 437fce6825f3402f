/*
 * Lists the stored automatic letters, filters them by type and merge kind, and hands the selected
 * one to the merge form to be edited, previewed, printed or e-mailed. The constructor builds
 * datasets and controls and wires the events; FormCreate then checks and repairs the letter table,
 * and FormShow obtains the merge form before it loads the list. Filter changes go through
 * ResetLetterDisplay, which rebuilds the list's statement. Merge actions go through StartMerge or
 * SendEMailMessage, which load the selected code into the merge form first. That form is the
 * shared MergeProcessForm, and a flag records whether this window created it and so has to free
 * it.
 */
#include "output/CustzbvLetterChoice.h"

#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "output/AutoLetterChoice.h"
#include "output/CustAutoLetterEdit.h"
#include "output/CustzbvMergeProcess.h"
#include "output/core/AutoLetterTemplates.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TransactionScope.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QApplication>
#include <QScopeGuard>

using choiceparts::named;
namespace almsg = autoletter_messages;

// Builds the datasets, the filter panel and the send menu, then attaches the handlers. Nothing is
// opened here, because the database name may not be set yet and the table has not been checked.
TCustomzbvAutoLetterChoiceForm::TCustomzbvAutoLetterChoiceForm(QWidget *AOwner)
    : TCustomListChoiceEntryForm(AOwner)
{
    SetCaption(almsg::SChoiceCaption);
    // Datasets are made as children of the form, which is how SetDatabaseName later finds them
    // through findChildren.
    const auto dataSet = [this](const char *name, const QString &sql) {
        auto *sds = new TzbvSQLDataSet(this);
        sds->setObjectName(QLatin1String(name));
        sds->SQL().SetText(sql);
        return sds;
    };
    // A starting statement without filters; ResetLetterDisplay replaces it before the list is
    // loaded on show.
    AutoLetterLookupSDS = dataSet(
        "AutoLetterLookupSDS", autoletters::LetterDisplaySQL(false, false, autoletters::mtfBoth));
    // Fetches one letter by its code. The list uses it as its edit dataset, and advanceReminder
    // opens it to reach the reminder fields.
    AutoLetterSDS =
        dataSet("AutoLetterSDS", QStringLiteral("Select * from Auto_Letter\n"
                                                "where Auto_Letter_Code=:Auto_Letter_Code"));
    AutoLetterSDS->TableList().Add(QStringLiteral("AUTO_LETTER"));
    TypeLookupSDS = dataSet("TypeLookupSDS", QStringLiteral("select * from Auto_Letter_Type"));
    TypeLookupDS = new TDataSource(this);
    TypeLookupDS->setObjectName(QStringLiteral("TypeLookupDS"));
    TypeLookupDS->SetDataSet(TypeLookupSDS);
    // CheckAutoLetterTable opens this to learn which columns the table has; the two datasets after
    // it start without a statement because RunSQL is given the text to run.
    CheckFieldQuery = dataSet("CheckFieldQuery", QStringLiteral("Select * from Auto_Letter"));
    AddFieldQuery = dataSet("AddFieldQuery", QString());
    AddTableQuery = dataSet("AddTableQuery", QString());

    // The list's headings, whatever the database calls the columns.
    AutoLetterLookupSDS->AfterOpen = [](TDataSet *view) {
        // FindField yields null for a column the current statement does not return, so a heading
        // without its column is skipped.
        for (const auto &[name, heading] :
             {std::pair{"AUTO_LETTER_CODE", "Code"}, std::pair{"DESCRIPTION", "Description"},
              std::pair{"AUTO_LETTER_TYPE_CODE", "Type"}, std::pair{"MERGE_TYPE", "Merge Type"},
              std::pair{"NEXT_PRINT_DATE", "Next Date"}}) {
            if (TField *field = view->FindField(QLatin1String(name)))
                field->SetDisplayLabel(QLatin1String(heading));
        }
    };
    // Gives a letter added through the list its starting values before the user edits them.
    AutoLetterSDS->OnNewRecord = [this](TDataSet *DataSet) { AutoLetterSDSNewRecord(DataSet); };

    FilterPanel = named<TPanel>(this, "FilterPanel");
    FilterPanel->SetAlign(alTop);
    FilterPanel->SetHeight(44);
    FilterPanel->SetBevelOuter(bvNone);
    DisplayOneTypeCheck = named<TCheckBox>(FilterPanel, "DisplayOneTypeCheck");
    DisplayOneTypeCheck->SetCaption(QStringLiteral("Display One Type:"));
    DisplayOneTypeCheck->SetBounds(8, 12, 150, 21);
    TypeLookup = named<TDBLookupComboBox>(FilterPanel, "TypeLookup");
    TypeLookup->SetListSource(TypeLookupDS);
    TypeLookup->SetKeyField(QStringLiteral("AUTO_LETTER_TYPE_CODE"));
    TypeLookup->SetListField(QStringLiteral("DESCRIPTION"));
    TypeLookup->SetBounds(162, 10, 200, 23);
    MergeTypeGroup = named<TRadioGroup>(FilterPanel, "MergeTypeGroup");
    MergeTypeGroup->SetCaption(QStringLiteral("Display Merge Types: "));
    MergeTypeGroup->SetColumns(3);
    // The order of these captions matters: ResetLetterDisplay casts the chosen index straight to
    // MergeTypeFilter, and mtfBoth is used as an index just below.
    MergeTypeGroup->SetItems(
        {QStringLiteral("Group"), QStringLiteral("Indiv"), QStringLiteral("Both")});
    MergeTypeGroup->SetItemIndex(autoletters::mtfBoth);
    MergeTypeGroup->SetBounds(376, 0, 260, 42);

    LetterMenu = new TPopupMenu(this);
    LetterMenu->setObjectName(QStringLiteral("LetterMenu"));
    EditSourceDocument1 = NewItem(this, QStringLiteral("&Edit Source Document"),
                                  QStringLiteral("EditSourceDocument1"));
    PrintMergedDocuments1 = NewItem(this, QStringLiteral("&Print Merged Documents"),
                                    QStringLiteral("PrintMergedDocuments1"));
    PreviewMergedDocuments1 = NewItem(this, QStringLiteral("Pre&view Merged Documents"),
                                      QStringLiteral("PreviewMergedDocuments1"));
    EmailMessage1 =
        NewItem(this, QStringLiteral("Email &Message"), QStringLiteral("EmailMessage1"));
    EmailMessage1->SetHint(QStringLiteral("Send a message to selected addresses"));
    EmailMergedDocuments1 = NewItem(this, QStringLiteral("&Email Merged Documents"),
                                    QStringLiteral("EmailMergedDocuments1"));
    EmailMergedDocuments1->SetHint(
        QStringLiteral("Merge a document and email to selected addresses"));
    for (TMenuItem *item : {EditSourceDocument1, PrintMergedDocuments1, PreviewMergedDocuments1,
                            EmailMessage1, EmailMergedDocuments1})
        LetterMenu->Items()->Add(item);
    LetterTB = choiceparts::toolButton(ChoiceToolbar, "LetterTB", QStringLiteral("Send"));
    LetterTB->SetStyle(tbsDropDown);
    LetterTB->SetDropdownMenu(LetterMenu);
    // Stays disabled until a row is selected, since sending needs a letter code.
    LetterTB->SetEnabled(false);

    DBListViewer->SetDataSetDescription(QStringLiteral("Automatic Letter"));
    DBListViewer->SetViewDataSet(AutoLetterLookupSDS);
    DBListViewer->SetEditDataSet(AutoLetterSDS);
    DBListViewer->SetIndexField(QStringLiteral("Auto_Letter_Code"));
    DBListViewer->SetDisplayFields(
        TStringList({QStringLiteral("Description"), QStringLiteral("Auto_Letter_Type_Code"),
                     QStringLiteral("Merge_Type"), QStringLiteral("Next_Print_Date")}));
    DBListViewer->SetEditFormType(QStringLiteral("TAutoLetterEditForm"));

    LetterTB->OnClick = [this](TObject *Sender) { LetterTBClick(Sender); };
    LetterMenu->OnPopup = [this](TObject *Sender) { LetterMenuPopup(Sender); };
    EditSourceDocument1->OnClick = [this](TObject *Sender) { EditSourceDocument1Click(Sender); };
    PrintMergedDocuments1->OnClick = [this](TObject *Sender) {
        PrintMergedDocuments1Click(Sender);
    };
    PreviewMergedDocuments1->OnClick = [this](TObject *Sender) {
        PreviewMergedDocuments1Click(Sender);
    };
    EmailMessage1->OnClick = [this](TObject *Sender) { EmailMessage1Click(Sender); };
    EmailMergedDocuments1->OnClick = [this](TObject *Sender) {
        EmailMergedDocuments1Click(Sender);
    };
    DisplayOneTypeCheck->OnClick = [this](TObject *Sender) { DisplayOneTypeCheckClick(Sender); };
    TypeLookup->OnSelect = [this](TObject *Sender) { TypeLookupCloseUp(Sender); };
    MergeTypeGroup->OnClick = [this](TObject *Sender) { MergeTypeGroupClick(Sender); };
    // The event comes before the view's selection follows: its own flag says what is selected.
    DBListViewer->OnSelectItem = [this](TObject *, TListItem *Item, bool Selected) {
        LetterTB->SetEnabled(Item && Selected);
    };
    // The edit form exists only once the list has opened it, so the options of this window are
    // passed on at that point.
    DBListViewer->AfterOpenDetailForm = [this](TObject *) { SetDetailFormMergeFormat(); };
}

TCustomzbvAutoLetterChoiceForm::~TCustomzbvAutoLetterChoiceForm()
{
    // The list outlives nothing it calls back into.
    DBListViewer->OnSelectItem = nullptr;
    DBListViewer->AfterOpenDetailForm = nullptr;
    // Does nothing if FormClose has already released the merge form; it matters when the window is
    // destroyed without having been closed.
    freeMergeForm();
}

// Stores the name and passes it to the datasets found below this form, nested ones included. An
// empty name is stored but not passed on, so the datasets keep what they had.
void TCustomzbvAutoLetterChoiceForm::SetDatabaseName(const QString &Value)
{
    FDatabaseName = Value;
    if (Value.isEmpty())
        return;
    for (TzbvSQLDataSet *sds : findChildren<TzbvSQLDataSet *>())
        sds->SetDatabaseName(Value);
}

// The display fields are trimmed and the table repaired before the inherited FormCreate runs, so
// the inherited set-up meets the final column list and a checked table. An exception from the
// check stops the creation there.
void TCustomzbvAutoLetterChoiceForm::FormCreate(TObject *Sender)
{
    if (HideReminder() || HideType())
        DBListViewer->SetDisplayFields(TStringList(autoletters::TrimDisplayFields(
            DBListViewer->DisplayFields().toQStringList(), HideReminder(), HideType())));
    // Applies the stored name once more, so that datasets added after the setter ran receive it as
    // well.
    if (!FDatabaseName.isEmpty())
        SetDatabaseName(FDatabaseName);
    CheckAutoLetterTable();
    TCustomListChoiceEntryForm::FormCreate(Sender);
}

QStringList TCustomzbvAutoLetterChoiceForm::RequiredLetterFields()
{
    return autoletters::ListEditFields();
}

// Tries to open the letter table and derives the repair from the outcome: an open failure offers
// to create the table, missing columns lead to statements that add them, and a complete table
// needs nothing. The repair runs in one transaction, and a failure reaches the caller.
void TCustomzbvAutoLetterChoiceForm::CheckAutoLetterTable()
{
    CheckFieldQuery->Close();
    const auto presentFields = [this] {
        QStringList names;
        for (int i = 0; i < CheckFieldQuery->FieldCount(); ++i)
            names << CheckFieldQuery->Fields()[i]->FieldName();
        return names;
    };
    bool create = false;
    try {
        CheckFieldQuery->Open();
    } catch (const EAbort &) {
        // An abort is a silent cancel and must pass through untouched; the general handler below
        // would otherwise turn it into an offer to create the table.
        throw;
    } catch (const Exception &error) {
        // Answering No calls Abort, which leaves the method from inside this handler, so the code
        // below runs with create set only after a Yes.
        if (MessageDlg(almsg::SProblemOpening + error.Message() + almsg::SCreateFromScratch,
                       mtError, TMsgDlgButtons(mbYes | mbNo)) != mrYes)
            Abort();
        create = true;
    }
    QStringList statements;
    if (create)
        statements << autoletters::CreateLetterTableSQL();
    else if (autoletters::LacksFields(RequiredLetterFields(), presentFields()))
        statements = autoletters::AddMissingColumnsSQL(presentFields());
    // presentFields reads the open dataset, so the statements have to be worked out before this
    // close. The close in turn comes before the table is altered.
    CheckFieldQuery->Close();
    if (statements.isEmpty())
        return;
    try {
        // All of the repair or none of it: a user without the right to change the table leaves
        // it as it was.
        TransactionScope scope(*CheckFieldQuery->Database());
        // The same create flag that chose the statements picks the dataset that runs them. An
        // exception in the loop skips the commit below.
        for (const QString &statement : std::as_const(statements)) {
            TzbvSQLDataSet *query = create ? AddTableQuery : AddFieldQuery;
            query->RunSQL(statement);
        }
        scope.commit();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        // The flag limits the explanation to one showing, but the exception is rethrown on later
        // failures too, so the caller never carries on with an unrepaired table.
        if (!FAddFieldMessageShown) {
            FAddFieldMessageShown = true;
            MessageDlg(almsg::SFieldsMissing, mtError, mbOK);
        }
        throw;
    }
}

// Makes sure MergeProcessForm exists. A form that is already there is borrowed and the ownership
// flag left alone, so closing this window does not take it away from whoever created it.
void TCustomzbvAutoLetterChoiceForm::ensureMergeForm()
{
    if (MergeProcessForm)
        return;
    // With a main window the creation is left to it, as is the release in freeMergeForm; without
    // one the engine creates the form directly.
    if (MainForm)
        MainForm->InitializeMergeForm(MergeFormNeedsWordCheck());
    else
        MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
    // Ownership is taken from the result, so an attempt that left no form behind also leaves
    // nothing to free.
    FWeCreatedMergeForm = bool(MergeProcessForm);
}

// Releases the merge form if this window created it. Both FormClose and the destructor call it, so
// it has to bear being called twice.
void TCustomzbvAutoLetterChoiceForm::freeMergeForm()
{
    if (!FWeCreatedMergeForm)
        return;
    // Cleared before the release, so a second call returns at the check above.
    FWeCreatedMergeForm = false;
    if (MainForm)
        MainForm->FreeMergeForm();
    MergeProcessForm.reset();
}

// Gets the merge form first and closes the window again if that fails, silently for an abort and
// with a message for other errors. Filters and list are set up only after it succeeded.
void TCustomzbvAutoLetterChoiceForm::FormShow(TObject *Sender)
{
    TCustomListChoiceEntryForm::FormShow(Sender);
    try {
        ensureMergeForm();
    } catch (const EAbort &) {
        // Close is queued so that it runs from the event loop after this show handler has
        // returned, not in the middle of showing the window.
        QMetaObject::invokeMethod(
            this, [this] { Close(); }, Qt::QueuedConnection);
        return;
    } catch (const Exception &error) {
        MessageDlg(almsg::SCommunicationsNotAvailable + error.Message(), mtError, mbOK);
        QMetaObject::invokeMethod(
            this, [this] { Close(); }, Qt::QueuedConnection);
        return;
    }
    LetterTB->SetEnabled(DBListViewer->Selected() != nullptr);
    // The type list is needed by the type filter alone, so it is not opened when types are hidden.
    if (!HideType())
        TypeLookupSDS->Open();
    DisplayOneTypeCheck->setVisible(!HideType());
    TypeLookup->setVisible(!HideType());
    MergeTypeGroup->setVisible(!HideMergeType());
    FilterPanel->setVisible(!(HideType() && HideMergeType()));
    // Has to follow the visibility settings above, because it reads whether the type check box is
    // hidden to decide on the type filter.
    ResetLetterDisplay();
}

void TCustomzbvAutoLetterChoiceForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TCustomListChoiceEntryForm::FormClose(Sender, Action);
    // caNone means the close was refused: the window stays open and still needs its merge form.
    if (Action != caNone)
        freeMergeForm();
}

// Closes the list's dataset, rebuilds its statement from the filter controls, fills the type
// parameter and reloads. The parameter exists only in the statement with the type filter, so both
// depend on the same byType value.
void TCustomzbvAutoLetterChoiceForm::ResetLetterDisplay()
{
    // isHidden reports the check box's own setting. isVisible would also be false while the window
    // itself is not on screen yet. A ticked but hidden box therefore does not filter.
    const bool byType = !DisplayOneTypeCheck->isHidden() && DisplayOneTypeCheck->Checked();
    const int mergeType = MergeTypeGroup->ItemIndex();
    AutoLetterLookupSDS->Close();
    // An index below zero means no button is chosen and counts as both kinds; casting -1 would
    // give a value outside the filter's choices.
    AutoLetterLookupSDS->SQL().SetText(autoletters::LetterDisplaySQL(
        byType, HideMergeType(),
        mergeType < 0 ? autoletters::mtfBoth : autoletters::MergeTypeFilter(mergeType)));
    if (byType) {
        const Variant type = TypeLookup->KeyValue();
        TParam &param = AutoLetterLookupSDS->QueryParams().ParamByName(autoletters::TypeCodeParam);
        // With the box ticked and no type picked yet, the key is null and the parameter is
        // cleared, so no value from an earlier choice is left in it.
        if (type.isNull())
            param.Clear();
        else
            param.SetAsString(type.toString());
    }
    DBListViewer->RefreshData();
    // Reloading can drop the selection, so the button is set again from what is selected now.
    LetterTB->SetEnabled(DBListViewer->Selected() != nullptr);
}

void TCustomzbvAutoLetterChoiceForm::DisplayOneTypeCheckClick(TObject *)
{
    ResetLetterDisplay();
}

void TCustomzbvAutoLetterChoiceForm::TypeLookupCloseUp(TObject *)
{
    // Without a chosen type there is nothing new to filter by, so the list is left as it is. With
    // a type chosen but the box unticked, the reload gives the unfiltered list.
    if (!TypeLookup->KeyValue().isNull())
        ResetLetterDisplay();
}

void TCustomzbvAutoLetterChoiceForm::MergeTypeGroupClick(TObject *)
{
    ResetLetterDisplay();
}

// Reads the letter code from the selected row's caption. No selection gives an empty string, which
// the callers treat as nothing to do.
QString TCustomzbvAutoLetterChoiceForm::SelectedCode() const
{
    TListItem *item = DBListViewer->Selected();
    return item ? item->Caption() : QString();
}

// Returns the merge form as the class these actions need, creating it if necessary. A null form
// and a form of another class both fail the cast and raise the same exception, so callers can use
// the reference without a check.
TCustomzbvMergeProcessForm &TCustomzbvAutoLetterChoiceForm::MergeForm()
{
    // The process runner works the list without showing it.
    ensureMergeForm();
    auto *form = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    if (!form)
        throw Exception(custmain::SFeatureNotEnabled);
    return *form;
}

// Loads the selected letter into the merge form and sets the menu items from what the letter
// contains. Returns false without touching the items when no row is selected.
bool TCustomzbvAutoLetterChoiceForm::SetMergeMenuAndButtons()
{
    const QString code = SelectedCode();
    LetterTB->SetEnabled(!code.isEmpty());
    if (code.isEmpty())
        return false;
    TCustomzbvMergeProcessForm &form = MergeForm();
    form.SetupQueries();
    // The facts below are read from the form's fields, so the letter must be loaded first or they
    // would describe the one handled before.
    form.SetAutoLetterInfo(code);
    autoletters::TemplateFacts facts;
    // Text made of blanks counts as no query: with an empty QueryFile and a QueryText of two
    // spaces, HasQuery is false. The message is trimmed in the same way.
    facts.HasQuery = !form.QueryFile.isEmpty() || !form.QueryText.trimmed().isEmpty();
    facts.HasSource = !form.SourceFile.isEmpty();
    facts.HasMessage = !form.MessageText.trimmed().isEmpty();
    // Needs both the column and a configured field name; one without the other does not count as
    // an address.
    facts.HasAddressField = form.HasAddressColumn && !form.AddressFieldName.isEmpty();
    const autoletters::LetterMenuState state =
        autoletters::LetterMenu(facts, HideEmail(), HideEMailMerge(), HideDocument());
    // Editing, printing and previewing work on the same document, so the three items share one
    // state.
    for (TMenuItem *item : {EditSourceDocument1, PrintMergedDocuments1, PreviewMergedDocuments1}) {
        item->SetVisible(state.Document.Visible);
        item->SetEnabled(state.Document.Enabled);
    }
    EmailMergedDocuments1->SetVisible(state.EmailMerge.Visible);
    EmailMergedDocuments1->SetEnabled(state.EmailMerge.Enabled);
    EmailMessage1->SetVisible(state.EmailMessage.Visible);
    EmailMessage1->SetEnabled(state.EmailMessage.Enabled);
    return true;
}

void TCustomzbvAutoLetterChoiceForm::LetterMenuPopup(TObject *)
{
    if (!SetMergeMenuAndButtons()) {
        // Nothing to send without a template: the menu offers nothing.
        for (TMenuItem *item : {EditSourceDocument1, PrintMergedDocuments1, PreviewMergedDocuments1,
                                EmailMessage1, EmailMergedDocuments1})
            item->SetEnabled(false);
    }
}

// A click on the button itself, as opposed to its drop-down menu, previews the letter.
void TCustomzbvAutoLetterChoiceForm::LetterTBClick(TObject *)
{
    if (SelectedCode().isEmpty())
        return;
    // Refreshes the items first, because the test below would otherwise use the state left from
    // the last letter whose menu was opened.
    SetMergeMenuAndButtons();
    if (PreviewMergedDocuments1->Visible() && PreviewMergedDocuments1->Enabled())
        StartMerge(fmsPreview);
}

void TCustomzbvAutoLetterChoiceForm::EditSourceDocument1Click(TObject *)
{
    // Goes through the same path as a merge to load the letter, but with the option not to merge,
    // so neither the note question nor the reminder step applies.
    StartMerge(fmsNoMerge);
}

void TCustomzbvAutoLetterChoiceForm::PrintMergedDocuments1Click(TObject *)
{
    StartMerge(fmsPrint);
}

void TCustomzbvAutoLetterChoiceForm::PreviewMergedDocuments1Click(TObject *)
{
    StartMerge(fmsPreview);
}

void TCustomzbvAutoLetterChoiceForm::EmailMessage1Click(TObject *)
{
    SendEMailMessage(true);
}

void TCustomzbvAutoLetterChoiceForm::EmailMergedDocuments1Click(TObject *)
{
    StartMerge(fmsEmail);
}

// Runs one merge action for the selected letter: passes this window's settings to the merge form,
// loads the letter, runs the merge and then does the follow-up work on notes and reminder. An
// exception from the merge skips the follow-up, so a failed print does not move the reminder date.
void TCustomzbvAutoLetterChoiceForm::StartMerge(TfmsMergeOptions MergeOption)
{
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    TCustomzbvMergeProcessForm &form = MergeForm();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on exceptions as well, so the wait cursor does not stick and the attachments of this
    // run do not stay in the shared form for the next one.
    const auto restore = qScopeGuard([&form] {
        form.AdditionalAttachmentList().clear();
        QApplication::restoreOverrideCursor();
    });
    form.SetMergeMethod(MergeDocumentFormat());
    form.SetAdditionalAttachmentList(FAdditionalAttachmentList);
    form.SetEMailFrom(EMailFrom());
    form.SetupQueries();
    form.SetAutoLetterInfo(code);
    // Notes follow only what reaches people. An e-mail merge makes its notes after the
    // question below, so that a Yes there does not write them a second time.
    if (MergeOption != fmsPrint)
        form.CreateNote = false;
    form.SetOption(MergeOption);
    form.SetupGroupMergeQuery(false);
    // A subclass hook can suppress the merge itself; the steps after it still run.
    if (ShouldExecuteDocumentMerge())
        form.RunMerge(QString(), nullptr);
    // The question comes last in the condition, so the user is asked only after an e-mail merge of
    // a letter that wants notes, with neither e-mail nor notes hidden.
    if (MergeOption == fmsEmail && !HideEmail() && !HideNotes() &&
        letterFlag(QStringLiteral("CREATE_NOTE")) &&
        MessageDlg(almsg::SCreateNotes, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes)
        form.CreateNotes();
    // Only printing moves the reminder on. After a preview or an e-mail merge the letter keeps its
    // next date.
    if (MergeOption == fmsPrint && !HideReminder())
        advanceReminder(code);
    // Skipped while no recipient type is set; otherwise it applies to each merge option, preview
    // included.
    if (!FRecipientType.isEmpty())
        form.CreateNotesMergeDocuments(CreateMergeDocumentsNotes(), FRecipientType);
}

// Sends the letter's message without merging a document, then offers to create notes under the
// same flag that StartMerge checks.
void TCustomzbvAutoLetterChoiceForm::SendEMailMessage(bool UseBCC)
{
    const QString code = SelectedCode();
    if (code.isEmpty())
        return;
    TCustomzbvMergeProcessForm &form = MergeForm();
    {
        // The inner block ends before the question below, so the attachments are cleared once
        // sending is over, even if it threw.
        const auto clear = qScopeGuard([&form] { form.AdditionalAttachmentList().clear(); });
        form.SetAdditionalAttachmentList(FAdditionalAttachmentList);
        form.SetEMailFrom(EMailFrom());
        form.SendEMailMessage(code, true, false, UseBCC);
    }
    if (!HideNotes() && letterFlag(QStringLiteral("CREATE_NOTE")) &&
        MessageDlg(almsg::SCreateNotes, mtConfirmation, TMsgDlgButtons(mbYes | mbNo)) == mrYes)
        form.CreateNotes();
}

// Reads a T/F column of the letter held by the merge form. Surrounding blanks are ignored, so "T "
// is true, while "F", an empty value, a lower-case "t" or a missing column is false.
bool TCustomzbvAutoLetterChoiceForm::letterFlag(const QString &FieldName)
{
    // The merge form holds the template it just merged or sent.
    TCustomzbvMergeProcessForm &form = MergeForm();
    TField *field = form.AutoLetterQuery->FindField(FieldName);
    return field && field->AsString().trimmed() == QLatin1String("T");
}

// Reopens the edit dataset on the given code and passes its schedule fields to ResetReminderDate.
void TCustomzbvAutoLetterChoiceForm::advanceReminder(const QString &Code)
{
    AutoLetterSDS->Close();
    // The dataset is closed before the parameter changes, so the open below fetches this letter
    // and not the row of an earlier code.
    AutoLetterSDS->QueryParams().ParamByName(QStringLiteral("Auto_Letter_Code")).SetAsString(Code);
    AutoLetterSDS->Open();
    // The letter may have been deleted since the list was loaded; then there is no date to move.
    if (AutoLetterSDS->IsEmpty())
        return;
    ResetReminderDate(AutoLetterSDS->FieldByName(QStringLiteral("METHOD")),
                      AutoLetterSDS->FieldByName(QStringLiteral("FREQUENCY")),
                      AutoLetterSDS->FieldByName(QStringLiteral("REMINDER_DAY")),
                      AutoLetterSDS->FieldByName(QStringLiteral("NEXT_PRINT_DATE")));
}

// Passes this window's settings to the edit form. It takes the list's own detail form if that is a
// letter editor, and otherwise looks the form up by its registered type name; if neither is found
// it does nothing.
void TCustomzbvAutoLetterChoiceForm::SetDetailFormMergeFormat()
{
    auto *edit = qobject_cast<TCustomAutoLetterEditForm *>(DBListViewer->DetailForm());
    if (!edit)
        edit = qobject_cast<TCustomAutoLetterEditForm *>(
            TFormUtility::GetForm(FindFormType(QStringLiteral("TAutoLetterEditForm"))));
    if (!edit)
        return;
    edit->SetDatabaseName(FDatabaseName);
    edit->SetMergeDocumentFormat(MergeDocumentFormat());
    edit->SetQueryFolder(FQueryFolder);
    edit->SetHideEmail(HideEmail());
    edit->SetHideNotes(HideNotes());
    edit->SetHideReminder(HideReminder());
    edit->SetHideDocument(HideDocument());
    edit->SetHideType(HideType());
    // Comes last, once the values set above are in place.
    edit->SetFormOptions();
}

// Starting values for a new letter: no attachment, no notes, merge type B. A column the dataset
// lacks is skipped.
void TCustomzbvAutoLetterChoiceForm::AutoLetterSDSNewRecord(TDataSet *DataSet)
{
    const auto set = [DataSet](const char *name, const char *value) {
        if (TField *field = DataSet->FindField(QLatin1String(name)))
            field->SetAsString(QLatin1String(value));
    };
    set("EMAIL_AS_ATTACHMENT", "F");
    set("CREATE_NOTE", "F");
    set("MERGE_TYPE", "B");
}

// The text StartMerge hands over for the merge document notes; empty unless a subclass supplies
// one.
QString TCustomzbvAutoLetterChoiceForm::CreateMergeDocumentsNotes()
{
    return QString();
}

bool TCustomzbvAutoLetterChoiceForm::ShouldExecuteDocumentMerge()
{
    return true;
}

// Passed to the main window when it creates the merge form; without a main window this answer is
// not asked for.
bool TCustomzbvAutoLetterChoiceForm::MergeFormNeedsWordCheck()
{
    return true;
}

namespace output {
// Registers both forms by type. The list refers to the editor by the name "TAutoLetterEditForm",
// so this has to run before a letter is opened for editing.
void InstallAutoLetterForms()
{
    RegisterFormType<TAutoLetterEditForm>();
    RegisterFormType<TAutoLetterChoiceForm>();
}
} // namespace output
