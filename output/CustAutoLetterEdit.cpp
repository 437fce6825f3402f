/*
 * Edits one automatic letter: its listing data, query, merge document, e-mail text and note
 * settings, on tab pages that the constructor fills in code. The bound controls share
 * DetailEditSource, which FormShow points at the owning list's edit dataset, and the handlers work
 * on the same record through letter(), fieldText and setFieldText. FormShow also obtains the
 * shared merge form that the document and e-mail buttons need, and FormClose releases it if this
 * form had it created. CheckOK gathers the record's problems in MessageStr, which the close query
 * and the document buttons then show.
 */
#include "output/CustAutoLetterEdit.h"

#include "controls/CSPC.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/EntryServices.h"
#include "output/CustzbvMergeProcess.h"
#include "output/HTMLPreview.h"
#include "output/core/AutoLetterTemplates.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QFileInfo>

using choiceparts::named;
namespace almsg = autoletter_messages;

namespace {

// Takes the labelled control as a pointer, so the constructor creates each control first and its
// label second.
TLabel *autoLetterEditLabel(QWidget *parent, const char *name, const QString &text, int left,
                            int top, QWidget *focus)
{
    auto *label = named<TLabel>(parent, name);
    label->SetCaption(text);
    label->SetBounds(left, top, 260, 16);
    label->SetFocusControl(focus);
    return label;
}

TButton *autoLetterEditButton(QWidget *parent, const char *name, const QString &caption, int left,
                              int top, int width = 75)
{
    auto *button = named<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, 25);
    return button;
}

} // namespace

// The body uses BasicSheet, PageControl1, ReminderGroup, DetailEditSource and the query buttons
// without creating them, so the base constructor must have made them by the time it runs.
TCustomAutoLetterEditForm::TCustomAutoLetterEditForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(almsg::SEditCaption);
    resize(660, 520);
    DBText1->SetDataField(QStringLiteral("AUTO_LETTER_CODE"));
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_PRINT_DATE"));

    // Binds an edit to a field by name only. The record itself arrives later, when FormShow gives
    // DetailEditSource its dataset.
    const auto edit = [this](QWidget *parent, const char *name, const char *field, int left,
                             int top, int width) {
        auto *control = named<TDBEdit>(parent, name);
        control->SetDataSource(DetailEditSource);
        control->SetDataField(QLatin1String(field));
        control->SetBounds(left, top, width, 23);
        return control;
    };
    // Makes a lookup query and its data source, both owned by the form. The source's object name
    // is the set's name plus "DS", so "TypeSDS" gives "TypeSDSDS". The query stays closed here,
    // because SetFormOptions opens it only if the controls it feeds are shown.
    const auto lookupSet = [this](const char *name, const QString &sql) {
        auto *sds = new TzbvSQLDataSet(this);
        sds->setObjectName(QLatin1String(name));
        sds->SQL().SetText(sql);
        auto *source = new TDataSource(this);
        source->setObjectName(QLatin1String(name) + QStringLiteral("DS"));
        source->SetDataSet(sds);
        return std::pair{sds, source};
    };

    // ---- Basic: listing information above the reminder schedule
    ListingGroup = named<TGroupBox>(BasicSheet, "ListingGroup");
    ListingGroup->SetCaption(QStringLiteral("Listing Information"));
    ListingGroup->SetBounds(8, 8, 620, 170);
    CodeEdit = edit(ListingGroup, "CodeEdit", "AUTO_LETTER_CODE", 8, 38, 200);
    CodeLabel =
        autoLetterEditLabel(ListingGroup, "CodeLabel", QStringLiteral("Code"), 8, 20, CodeEdit);
    DescriptionEdit = edit(ListingGroup, "DescriptionEdit", "DESCRIPTION", 216, 38, 390);
    DescriptionLabel = autoLetterEditLabel(ListingGroup, "DescriptionLabel",
                                           QStringLiteral("Description"), 216, 20, DescriptionEdit);
    std::tie(TypeSDS, TypeDS) =
        lookupSet("TypeSDS",
                  QStringLiteral("Select * from Auto_Letter_Type\nOrder by Auto_Letter_Type_Code"));
    TypeLookup = named<TDBLookupComboBox>(ListingGroup, "TypeLookup");
    TypeLookup->SetDataSource(DetailEditSource);
    TypeLookup->SetDataField(QStringLiteral("AUTO_LETTER_TYPE_CODE"));
    TypeLookup->SetListSource(TypeDS);
    // The letter stores the type's code, while the drop-down list shows the type's description.
    TypeLookup->SetKeyField(QStringLiteral("AUTO_LETTER_TYPE_CODE"));
    TypeLookup->SetListField(QStringLiteral("DESCRIPTION"));
    TypeLookup->SetBounds(8, 86, 200, 23);
    TypeLabel =
        autoLetterEditLabel(ListingGroup, "TypeLabel", QStringLiteral("Type"), 8, 68, TypeLookup);
    TypeClearButton =
        autoLetterEditButton(ListingGroup, "TypeClearButton", QStringLiteral("Clear"), 216, 85, 60);
    MergeTypeCombo = named<TDBComboBox>(ListingGroup, "MergeTypeCombo");
    MergeTypeCombo->SetItems(
        {QStringLiteral("Group\tG"), QStringLiteral("Individual\tI"), QStringLiteral("Both\tB")});
    MergeTypeCombo->SetMapList(true);
    MergeTypeCombo->SetStyle(csDropDownList);
    MergeTypeCombo->SetDataSource(DetailEditSource);
    MergeTypeCombo->SetDataField(QStringLiteral("MERGE_TYPE"));
    MergeTypeCombo->SetBounds(8, 134, 140, 23);
    MergeTypeLabel = autoLetterEditLabel(ListingGroup, "MergeTypeLabel",
                                         QStringLiteral("Merge Type:"), 8, 116, MergeTypeCombo);
    // The listing group ends at 8 + 170 = 178, so starting at 186 leaves a gap of 8 below it. A
    // taller listing group means moving this one too.
    ReminderGroup->SetBounds(8, 186, 620, 112);

    // ---- Query: the query group moves here on show
    QuerySheet = new TcsTabSheet(PageControl1);
    QuerySheet->setObjectName(QStringLiteral("QuerySheet"));
    QuerySheet->SetCaption(QStringLiteral("Query"));

    // ---- Document
    DocumentSheet = new TcsTabSheet(PageControl1);
    DocumentSheet->setObjectName(QStringLiteral("DocumentSheet"));
    DocumentSheet->SetCaption(QStringLiteral("Document"));
    DocumentGroup = named<TGroupBox>(DocumentSheet, "DocumentGroup");
    DocumentGroup->SetCaption(QStringLiteral("Merge Document Information"));
    DocumentGroup->SetBounds(8, 8, 620, 190);
    SourceFileEdit = edit(DocumentGroup, "SourceFileEdit", "SOURCE_FILE", 8, 38, 360);
    SourceFileLabel =
        autoLetterEditLabel(DocumentGroup, "SourceFileLabel",
                            QStringLiteral("Source Document File"), 8, 20, SourceFileEdit);
    SourceBrowseButton = autoLetterEditButton(DocumentGroup, "SourceBrowseButton",
                                              QStringLiteral("Browse"), 376, 37);
    NewDocButton =
        autoLetterEditButton(DocumentGroup, "NewDocButton", QStringLiteral("New"), 456, 37);
    EditDocButton =
        autoLetterEditButton(DocumentGroup, "EditDocButton", QStringLiteral("Edit"), 536, 37);
    DestinationFileEdit =
        edit(DocumentGroup, "DestinationFileEdit", "DESTINATION_FILE", 8, 90, 360);
    DestinationFileLabel =
        autoLetterEditLabel(DocumentGroup, "DestinationFileLabel",
                            QStringLiteral("Destination File"), 8, 72, DestinationFileEdit);
    DestinationBrowseButton = autoLetterEditButton(DocumentGroup, "DestinationBrowseButton",
                                                   QStringLiteral("Browse"), 376, 89);
    LimitQueryCheck = named<TCheckBox>(DocumentGroup, "LimitQueryCheck");
    LimitQueryCheck->SetCaption(
        QStringLiteral("Limit Query Result to 1 record when editing merge doc."));
    // This box is bound to no field, so the choice is not stored with the letter and starts
    // checked in each new form. DocumentButtonClick reads it when it sets up the merge query.
    LimitQueryCheck->SetChecked(true);
    LimitQueryCheck->SetBounds(8, 130, 600, 21);
    // One dialog serves both browse buttons. The Word filter is just a starting value, since
    // SetFormOptions picks the filter again from the merge format.
    DocumentDialog = new TOpenDialog(this);
    DocumentDialog->setObjectName(QStringLiteral("DocumentDialog"));
    DocumentDialog->SetTitle(almsg::SSelectDocument);
    DocumentDialog->SetFilter(almsg::SWordFilter);

    // ---- E-mail
    EmailSheet = new TcsTabSheet(PageControl1);
    EmailSheet->setObjectName(QStringLiteral("EmailSheet"));
    EmailSheet->SetCaption(QStringLiteral("Email "));
    EmailGroup = named<TGroupBox>(EmailSheet, "EmailGroup");
    EmailGroup->SetCaption(QStringLiteral("Email"));
    EmailGroup->SetBounds(8, 8, 620, 400);
    EmailAddressFieldEdit =
        edit(EmailGroup, "EmailAddressFieldEdit", "EMAIL_ADDRESS_FIELDNAME", 8, 38, 250);
    EmailAddressFieldLabel = autoLetterEditLabel(EmailGroup, "EmailAddressFieldLabel",
                                                 QStringLiteral("Email Address Field Name"), 8, 20,
                                                 EmailAddressFieldEdit);
    EmailSubjectEdit = edit(EmailGroup, "EmailSubjectEdit", "EMAIL_SUBJECT_LINE", 266, 38, 340);
    EmailSubjectLabel =
        autoLetterEditLabel(EmailGroup, "EmailSubjectLabel", QStringLiteral("Email Subject Line"),
                            266, 20, EmailSubjectEdit);
    AttachmentCheck = named<TDBCheckBox>(EmailGroup, "AttachmentCheck");
    AttachmentCheck->SetCaption(QStringLiteral("Send as attachment"));
    AttachmentCheck->SetHint(QStringLiteral("Check to include the letter as an attachment. Leave "
                                            "unchecked to put text of letter in email body."));
    AttachmentCheck->SetDataSource(DetailEditSource);
    AttachmentCheck->SetDataField(QStringLiteral("EMAIL_AS_ATTACHMENT"));
    AttachmentCheck->SetValueChecked(QStringLiteral("T"));
    AttachmentCheck->SetValueUnchecked(QStringLiteral("F"));
    AttachmentCheck->SetBounds(8, 72, 180, 21);
    // Like the record limit, this box has no field behind it. Its state is read when a message is
    // sent and is lost with the form.
    HTMLCheck = named<TCheckBox>(EmailGroup, "HTMLCheck");
    HTMLCheck->SetCaption(QStringLiteral("Send as HTML"));
    HTMLCheck->SetBounds(196, 72, 130, 21);
    PreviewButton =
        autoLetterEditButton(EmailGroup, "PreviewButton", QStringLiteral("Preview"), 334, 70);
    // Hidden at first to match the unchecked HTML box; HTMLCheckClick keeps the two in step from
    // then on.
    PreviewButton->SetVisible(false);
    MessageTextMemo = named<TDBMemo>(EmailGroup, "MessageTextMemo");
    MessageTextMemo->SetDataSource(DetailEditSource);
    MessageTextMemo->SetDataField(QStringLiteral("MESSAGE_TEXT"));
    MessageTextMemo->SetBounds(8, 122, 600, 230);
    MessageTextLabel =
        autoLetterEditLabel(EmailGroup, "MessageTextLabel", QStringLiteral("Email Message Text"), 8,
                            104, MessageTextMemo);
    SendMessageButton = autoLetterEditButton(EmailGroup, "SendMessageButton",
                                             QStringLiteral("Send Message"), 8, 362, 110);

    // ---- Notes
    NotesSheet = new TcsTabSheet(PageControl1);
    NotesSheet->setObjectName(QStringLiteral("NotesSheet"));
    NotesSheet->SetCaption(QStringLiteral("Notes"));
    CreateNoteCheck = named<TDBCheckBox>(NotesSheet, "CreateNoteCheck");
    CreateNoteCheck->SetCaption(QStringLiteral("Create notes"));
    CreateNoteCheck->SetHint(QStringLiteral("Check to create notes when letters are sent"));
    CreateNoteCheck->SetDataSource(DetailEditSource);
    CreateNoteCheck->SetDataField(QStringLiteral("CREATE_NOTE"));
    // SetQueryRequirements compares CREATE_NOTE with this same "T", so the stored value and that
    // test have to change together.
    CreateNoteCheck->SetValueChecked(QStringLiteral("T"));
    CreateNoteCheck->SetValueUnchecked(QStringLiteral("F"));
    CreateNoteCheck->SetBounds(16, 16, 200, 21);
    std::tie(NoteTypeSDS, NoteTypeDS) = lookupSet(
        "NoteTypeSDS", QStringLiteral("SELECT *\nFROM NOTE_TYPE_CODE\nORDER BY NOTE_TYPE_CODE"));
    NoteTypeLookup = named<TDBLookupComboBox>(NotesSheet, "NoteTypeLookup");
    NoteTypeLookup->SetDataSource(DetailEditSource);
    NoteTypeLookup->SetDataField(QStringLiteral("NOTE_TYPE_CODE"));
    NoteTypeLookup->SetListSource(NoteTypeDS);
    // Here the code is both the stored key and the shown text, unlike the letter type, which is
    // shown by its description.
    NoteTypeLookup->SetKeyField(QStringLiteral("NOTE_TYPE_CODE"));
    NoteTypeLookup->SetListField(QStringLiteral("NOTE_TYPE_CODE"));
    NoteTypeLookup->SetBounds(16, 70, 200, 23);
    NoteTypeLabel = autoLetterEditLabel(NotesSheet, "NoteTypeLabel", QStringLiteral("Note Type"),
                                        16, 52, NoteTypeLookup);
    NoteTextEdit = edit(NotesSheet, "NoteTextEdit", "NOTE_TEXT", 16, 122, 590);
    NoteTextLabel = autoLetterEditLabel(NotesSheet, "NoteTextLabel", QStringLiteral("Note Text"),
                                        16, 104, NoteTextEdit);

    SourceBrowseButton->OnClick = [this](TObject *Sender) { SourceBrowseButtonClick(Sender); };
    DestinationBrowseButton->OnClick = [this](TObject *Sender) {
        DestinationBrowseButtonClick(Sender);
    };
    // New and Edit share one handler, which tells them apart by comparing Sender with
    // NewDocButton.
    NewDocButton->OnClick = [this](TObject *Sender) { DocumentButtonClick(Sender); };
    EditDocButton->OnClick = [this](TObject *Sender) { DocumentButtonClick(Sender); };
    SendMessageButton->OnClick = [this](TObject *Sender) { SendMessageButtonClick(Sender); };
    HTMLCheck->OnClick = [this](TObject *Sender) { HTMLCheckClick(Sender); };
    PreviewButton->OnClick = [this](TObject *Sender) { PreviewButtonClick(Sender); };
    CreateNoteCheck->OnClick = [this](TObject *Sender) { CreateNoteCheckClick(Sender); };
    TypeClearButton->OnClick = [this](TObject *Sender) { TypeClearButtonClick(Sender); };
    // The query buttons are routed through this class so that the builder's requirements are set
    // from the current letter before the base handler runs.
    NewQueryButton->OnClick = [this](TObject *Sender) { NewQueryClick(Sender); };
    EditQueryButton->OnClick = [this](TObject *Sender) { EditQueryClick(Sender); };
}

TCustomAutoLetterEditForm::~TCustomAutoLetterEditForm() = default;

// An empty name is remembered but not passed on, so the lookup sets keep the alias they have.
// FormShow takes the empty name as a sign to use the alias of the letter's own dataset.
void TCustomAutoLetterEditForm::SetDatabaseName(const QString &Value)
{
    FDatabaseName = Value;
    if (Value.isEmpty())
        return;
    for (TzbvSQLDataSet *sds : {TypeSDS, NoteTypeSDS})
        sds->SetDatabaseName(Value);
}

// An empty folder is ignored and the earlier one stays in force. Otherwise the folder goes to two
// places: the form's query directory, from which DocumentButtonClick builds the query file's path,
// and the query builder.
void TCustomAutoLetterEditForm::SetQueryFolder(const QString &Folder)
{
    if (Folder.isEmpty())
        return;
    SetQuerydirectory(Folder);
    // The cast gives null both when there is no builder and when the builder lacks this interface,
    // so one test covers the two cases.
    if (auto *builder = dynamic_cast<IzbvQueryBuilder *>(QueryBuilder()))
        builder->SetQueryFolder(Folder);
}

void TCustomAutoLetterEditForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    // The list makes this form with its list view as the owner.
    m_list = qobject_cast<TzbvDBListView *>(parent());
    // The two false flags are only a starting value. SetQueryRequirements works them out again
    // from the letter each time a query button is pressed.
    if (QueryBuilder())
        QueryBuilder()->SetQueryRequirements(
            {QStringLiteral("MEMBER")}, {QStringLiteral("MEMBER.MEMBER_TABLE_ID")}, false, false);
}

// Null as long as DetailEditSource has no dataset, so a new caller has to test the result or rely
// on an earlier check.
TDataSet *TCustomAutoLetterEditForm::letter() const
{
    return DetailEditSource->DataSet();
}

// Returns the trimmed text, or an empty string if there is no dataset, the dataset is closed or
// the field is absent. Callers can therefore treat missing and blank alike, and a value of two
// spaces counts as blank too.
QString TCustomAutoLetterEditForm::fieldText(const char *Name) const
{
    TDataSet *d = letter();
    TField *field = d && d->Active() ? d->FindField(QLatin1String(Name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

void TCustomAutoLetterEditForm::setFieldText(const char *Name, const QString &Value)
{
    TDataSet *d = letter();
    if (!d)
        return;
    // Edit is called only from other states, so a record that is being inserted remains an insert.
    if (d->State() != dsEdit && d->State() != dsInsert)
        d->Edit();
    d->FieldByName(QLatin1String(Name))->SetAsString(Value);
}

void TCustomAutoLetterEditForm::FormShow(TObject *Sender)
{
    // A dataset attached beforehand is kept. m_list is null when the form's parent is not a list
    // view, and the source is then left as it is.
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    // With no alias set, the lookup sets borrow the one used by the letter's dataset. They need it
    // before SetFormOptions opens them.
    if (FDatabaseName.isEmpty()) {
        if (auto *sds = qobject_cast<TzbvSQLDataSet *>(letter()))
            SetDatabaseName(sds->DatabaseName());
    }
    TProcessEntryForm::FormShow(Sender);
    if (MainForm) {
        // Without a main window DocumentDirectory keeps its former value. It is the base directory
        // for GetFullSourceFileName and for the name that SourceBrowseButtonClick stores.
        QString documents;
        MainForm->GetDocumentDirectory(documents);
        DocumentDirectory = QualifyDirectory(documents);
    }
    DocumentDialog->SetInitialDir(DocumentDirectory);
    // Qt hides a widget when its parent changes, so the group has to be made visible again after
    // the move.
    QueryGroup->setParent(QuerySheet);
    QueryGroup->SetBounds(8, 8, 620, 280);
    QueryGroup->SetVisible(true);
    // The query file name and the query text live in the letter's own fields. The controls are
    // bound to them before UpdateQueryControls runs; CheckOK accepts a letter that has either one.
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("SELECT_QUERY"));
    UpdateQueryControls();
    // The merge form is shared. One that already exists is used as it is, and the flag stays
    // untouched so that FormClose will not free it.
    if (!MergeProcessForm) {
        try {
            if (MainForm)
                MainForm->InitializeMergeForm(true);
            else
                MergeProcessForm = LettersLabelsEngine().CreateMergeForm();
            // Creation may return without a form and without an exception, so the flag follows the
            // pointer and not the mere call.
            FWeCreatedMergeForm = bool(MergeProcessForm);
        } catch (const EAbort &) {
            // The close is queued because the form is still inside its show handler; it runs when
            // control returns to the event loop. An abort closes the form without a message, while
            // other exceptions are shown first.
            QMetaObject::invokeMethod(
                this, [this] { Close(); }, Qt::QueuedConnection);
        } catch (const Exception &error) {
            MessageDlg(almsg::SFeatureNotAvailable + error.Message(), mtError, mbOK);
            QMetaObject::invokeMethod(
                this, [this] { Close(); }, Qt::QueuedConnection);
        }
    }
}

// Carries the Hide settings and the merge format over to pages, controls and the file dialog. They
// are read only at this moment, so a later change to them takes effect when this method runs
// again.
void TCustomAutoLetterEditForm::SetFormOptions()
{
    const auto page = [](TcsTabSheet *sheet, bool hidden) {
        sheet->SetTabVisible(!hidden);
        sheet->SetEnabled(!hidden);
    };
    page(EmailSheet, HideEmail());
    page(DocumentSheet, HideDocument());
    page(NotesSheet, HideNotes());
    ReminderGroup->SetVisible(!HideReminder());
    TypeLabel->SetVisible(!HideType());
    TypeLookup->SetVisible(!HideType());
    TypeClearButton->SetVisible(!HideType());
    if (!HideNotes()) {
        // Called directly to set the note type lookup's enabled state from the check box as it
        // stands, without waiting for a click.
        CreateNoteCheckClick(CreateNoteCheck);
        NoteTypeSDS->Open();
    }
    // As with the note types above, the query is opened only when its lookup is shown, so a hidden
    // lookup costs no database read.
    if (!HideType())
        TypeSDS->Open();
    // Any format other than mmWord gets the RTF filter.
    DocumentDialog->SetFilter(MergeDocumentFormat() == mmWord ? almsg::SWordFilter
                                                              : almsg::SRtfFilter);
}

// Clearing the box only disables the lookup. A NOTE_TYPE_CODE already in the record stays there.
void TCustomAutoLetterEditForm::CreateNoteCheckClick(TObject *)
{
    NoteTypeLookup->SetEnabled(CreateNoteCheck->Checked());
}

void TCustomAutoLetterEditForm::SetQueryRequirements()
{
    if (!QueryBuilder())
        return;
    // With the notes page shown and CREATE_NOTE at "T", both flags below become true. With "F", a
    // blank value or a hidden notes page, both are false.
    const bool required = !HideNotes() && fieldText("CREATE_NOTE") == QLatin1String("T");
    QueryBuilder()->SetQueryRequirements(
        {QStringLiteral("MEMBER")}, {QStringLiteral("MEMBER.MEMBER_TABLE_ID")}, required, required);
}

void TCustomAutoLetterEditForm::NewQueryClick(TObject *Sender)
{
    // Done at each press, because CREATE_NOTE may have changed since the builder was last used.
    SetQueryRequirements();
    NewQueryButtonClick(Sender);
}

void TCustomAutoLetterEditForm::EditQueryClick(TObject *Sender)
{
    SetQueryRequirements();
    EditQueryButtonClick(Sender);
}

QString TCustomAutoLetterEditForm::QualifyDirectory(const QString &folder)
{
    return autoletters::QualifyDirectory(folder);
}

// The result depends on DocumentDirectory, which FormShow fills, so call this after the form has
// been shown.
QString TCustomAutoLetterEditForm::GetFullSourceFileName(const QString &Name) const
{
    return autoletters::FullSourceFileName(DocumentDirectory, Name);
}

// Returns true only if the merge form reports that it made the document. On false, Problem holds
// the text of an exception, or stays as the caller passed it if there was no suitable merge form
// or the call simply returned false.
bool TCustomAutoLetterEditForm::createBlankDocument(const QString &FullName, QString &Problem)
{
    auto *merge = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    try {
        if (merge && merge->CreateBlankWordDocument(FullName, false, QStringLiteral("Normal.Dot")))
            return true;
    } catch (const EAbort &) {
        // An abort goes on to the caller as a cancellation and is not turned into a problem text.
        // This handler has to stand before the general one for that to work.
        throw;
    } catch (const Exception &error) {
        Problem = error.Message();
    }
    return false;
}

// More than a test: a missing Word document is created on the way. It goes through all checks
// without stopping at the first problem, and replaces MessageStr on every call, even when nothing
// is wrong.
bool TCustomAutoLetterEditForm::CheckOK()
{
    QStringList problems;
    const QString source = fieldText("SOURCE_FILE");
    // A blank source name is no problem here, so a letter can be saved without a document.
    // DocumentButtonClick refuses a blank name on its own.
    if (!HideDocument() && !source.isEmpty() && MergeDocumentFormat() == mmWord) {
        const QString full = GetFullSourceFileName(source);
        if (!QFileInfo(full).isFile()) {
            QString failure;
            if (!createBlankDocument(full, failure)) {
                // One missing file can add two entries, first the exception's text and then the
                // general message with the full path.
                if (!failure.isEmpty())
                    problems << failure;
                problems << almsg::SDocumentNotCreated.arg(full);
            }
        }
    }
    if (fieldText("AUTO_LETTER_CODE").isEmpty())
        problems << almsg::SCodeRequired;
    // Either a query text or a query file is enough; only a letter with neither is refused.
    if (fieldText("SELECT_QUERY").isEmpty() && fieldText("QUERY_FILE").isEmpty())
        problems << almsg::SQueryRequired;
    MessageStr = autoletters::ProblemMessage(problems);
    return problems.isEmpty();
}

void TCustomAutoLetterEditForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    TProcessEntryForm::FormCloseQuery(Sender, CanClose);
    // CheckOK stands last in the condition below because it can create a file. Short-circuit
    // evaluation keeps it from running when closing is already refused or nothing is pending.
    TDataSet *d = letter();
    // Only pending changes can be saved; a record left as stored has nothing to fix here.
    if (!CanClose || !d || (d->State() != dsEdit && d->State() != dsInsert) || CheckOK())
        return;
    if (MessageDlg(MessageStr + QStringLiteral("\r\n\r\n") + almsg::SFixOrCancel, mtError,
                   TMsgDlgButtons(mbYes | mbCancel)) == mrYes) {
        CanClose = false;
        return;
    }
    // Any answer but Yes ends up here: the pending changes are dropped and CanClose stays true, so
    // the form closes without saving them.
    d->Cancel();
}

void TCustomAutoLetterEditForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TProcessEntryForm::FormClose(Sender, Action);
    // With caNone the form stays open and still needs the merge form. A merge form that was there
    // before this form is left for its creator.
    if (Action == caNone || !FWeCreatedMergeForm)
        return;
    // Cleared before the release, so a second close does not free a merge form that someone else
    // has made since.
    FWeCreatedMergeForm = false;
    if (MainForm)
        MainForm->FreeMergeForm();
    // Covers the case without a main window; if FreeMergeForm has already emptied the pointer,
    // this does nothing.
    MergeProcessForm.reset();
}

void TCustomAutoLetterEditForm::SourceBrowseButtonClick(TObject *)
{
    // The tests run from left to right, so without a letter the dialog is not opened at all.
    if (!letter() || !DocumentDialog->Execute())
        return;
    setFieldText("SOURCE_FILE",
                 autoletters::StoredSourceName(DocumentDialog->FileName(), DocumentDirectory));
}

void TCustomAutoLetterEditForm::DestinationBrowseButtonClick(TObject *)
{
    if (!letter() || !DocumentDialog->Execute())
        return;
    // Only the file name is kept: choosing "letters/out.doc" stores "out.doc". The source name, by
    // contrast, is worked out against DocumentDirectory.
    setFieldText("DESTINATION_FILE", QFileInfo(DocumentDialog->FileName()).fileName());
}

// Opens the letter's merge document for editing. The order matters: settle the file name, create a
// missing Word file, check the letter, post it, and only then set up the merge form and run it.
void TCustomAutoLetterEditForm::DocumentButtonClick(TObject *Sender)
{
    if (!letter())
        return;
    QString source = fieldText("SOURCE_FILE");
    // New asks for a name if none is stored or if the stored one already has a file. A stored name
    // whose file is missing is taken as it is, and the file is created below.
    if (Sender == NewDocButton &&
        (source.isEmpty() || QFileInfo(GetFullSourceFileName(source)).isFile())) {
        QString typed;
        // Cancelling the prompt returns before the record is touched.
        if (!InputQuery(almsg::SNewDocumentCaption, almsg::SNewDocumentPrompt, typed))
            return;
        source = autoletters::NewDocumentName(typed.trimmed(), MergeDocumentFormat());
        setFieldText("SOURCE_FILE", source);
    }
    const QString full = GetFullSourceFileName(source);
    if (MergeDocumentFormat() == mmWord && !source.isEmpty() && !QFileInfo(full).isFile()) {
        QString failure;
        if (!createBlankDocument(full, failure))
            throw Exception(almsg::SDocumentNotCreated.arg(full));
    }
    // Edit gets here with a blank name when the letter has no source file, since only New prompts
    // for one.
    if (source.isEmpty())
        throw Exception(almsg::SSourceBlank);
    if (fieldText("QUERY_FILE").isEmpty() && fieldText("SELECT_QUERY").isEmpty())
        throw Exception(almsg::SQueryRequiredForEditing);
    // The source and query tests above raise their own errors, so what CheckOK still reports here
    // is mainly a missing letter code.
    if (!CheckOK()) {
        MessageDlg(MessageStr + QStringLiteral("\r\n\r\n") + almsg::SFixBeforeEditing, mtError,
                   mbOK);
        return;
    }
    TDataSet *d = letter();
    // The merge form is given the letter's code and not the pending record, so the edits are
    // posted before it is set up.
    if (d->IsEditing())
        d->Post();
    // The service is an optional callback and is called only if one has been installed.
    if (const auto &prepare = framework::GetEntryMainWindowServices().InitializeZorvanForm)
        prepare();
    auto *merge = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    // The pointer is empty if FormShow could not create the merge form, and the cast also fails
    // for a form of another class.
    if (!merge)
        throw Exception(custmain::SFeatureNotEnabled);
    if (!FDatabaseName.isEmpty())
        merge->setDatabaseName(FDatabaseName);
    merge->SetMergeMethod(MergeDocumentFormat());
    merge->SetupQueries();
    merge->SetAutoLetterInfo(fieldText("AUTO_LETTER_CODE"));
    merge->SourceFile = full;
    const QString queryFile = fieldText("QUERY_FILE");
    if (!queryFile.isEmpty())
        merge->QueryFile = QualifyDirectory(GetQuerydirectory()) + queryFile;
    merge->SetOption(fmsNoMerge);
    merge->SetupGroupMergeQuery(LimitQueryCheck->Checked());
    // Runs last, because the method, letter, source file, query and options set above are what it
    // has to work with.
    merge->RunMerge(QString(), nullptr);
}

void TCustomAutoLetterEditForm::SendMessageButtonClick(TObject *)
{
    const QString code = fieldText("AUTO_LETTER_CODE");
    // fieldText also returns an empty string without an open dataset, so this test guarantees that
    // letter() is not null further down.
    if (code.isEmpty()) {
        // The page is brought to the front first, because an edit on a page that is not showing
        // does not count as visible and would not get the focus.
        PageControl1->SetActivePage(BasicSheet);
        if (CodeEdit->isVisible())
            CodeEdit->setFocus();
        MessageDlg(almsg::SCodeNeeded, mtError, mbOK);
        return;
    }
    TDataSet *d = letter();
    // Only the code is handed to the merge form, so the message text typed here has to be in the
    // stored record first.
    if (d->IsEditing())
        d->Post();
    auto *merge = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    if (!merge)
        throw Exception(custmain::SFeatureNotEnabled);
    merge->SendEMailMessage(code, true, HTMLCheck->Checked(), true);
}

void TCustomAutoLetterEditForm::HTMLCheckClick(TObject *)
{
    PreviewButton->SetVisible(HTMLCheck->Checked());
}

void TCustomAutoLetterEditForm::PreviewButtonClick(TObject *)
{
    // The preview has no owner, so the unique pointer frees it when the handler ends, also after
    // an exception.
    std::unique_ptr<THTMLPreviewForm> preview(TForm::Create<THTMLPreviewForm>(nullptr));
    TDataSet *d = letter();
    // Reads the field directly because fieldText would trim the message. Without an open dataset
    // or the field, the preview gets an empty text.
    TField *text = d && d->Active() ? d->FindField(QStringLiteral("MESSAGE_TEXT")) : nullptr;
    preview->LoadHTML(text ? text->AsString() : QString());
    preview->ShowModal();
}

void TCustomAutoLetterEditForm::TypeClearButtonClick(TObject *)
{
    TDataSet *d = letter();
    if (!d || !d->Active())
        return;
    // The same rule as in setFieldText: an insert in progress is left alone, and a record that is
    // only being viewed is switched to edit.
    if (d->State() != dsEdit && d->State() != dsInsert)
        d->Edit();
    // Clear makes the field null, as in the VCL, so the letter has no type at all instead of a
    // blank code.
    d->FieldByName(QStringLiteral("AUTO_LETTER_TYPE_CODE"))->Clear();
}
