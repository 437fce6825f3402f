/*
 * Builds and runs the window where grievance procedures are defined, on three tabs of grids over
 * editable batch datasets. The constructor creates the datasets, links details to masters, lays
 * out the grids and installs the row handlers; the datasets are opened later, when FormShow calls
 * SetupForGrievanceMode with the current mode. That method gives steps and articles their SQL and
 * opens them for the contract "*", or waits for a contract to be chosen in a combo box. Codes
 * picked in a grid are looked up in the catalogues to fill descriptions and derived codes. Saving,
 * cancelling and the pending-changes test all go through SetupAssistant.
 */
#include "organisation/GrievSetup.h"

#include "controls/CSPC.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"
#include "organisation/GrievFormParts.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace organisation;
namespace gm = grievance_messages;

namespace {

const QString SContractField = QStringLiteral("CONTRACT_CODE");

struct FieldType
{
    const char *Text;
    int Number;
};
// Searched in both directions, so texts and numbers must each stay unique. No entry may use the
// number 0, because GrievFieldTypeNumber returns 0 for a text it does not find.
constexpr FieldType FieldTypes[] = {
    {"Text", 1}, {"Date", 9}, {"Memo", 16}, {"True/False", 5}, {"Integer", 3}};

// Reads a field as trimmed text. A dataset without that field yields an empty string, so callers
// need no null check of their own.
QString text(TDataSet *ds, const char *field)
{
    TField *f = ds->FindField(QLatin1String(field));
    return f ? f->AsString().trimmed() : QString();
}

int number(TDataSet *ds, const char *field)
{
    TField *f = ds->FindField(QLatin1String(field));
    return f ? f->AsInteger() : 0;
}

// Writes a field if the dataset has it and otherwise does nothing, which lets the handlers below
// set derived columns without testing for each one.
void setField(TDataSet *ds, const char *field, const Variant &value)
{
    if (TField *f = ds->FindField(QLatin1String(field)))
        f->SetValue(value);
}

/// The value of `resultField` in the catalogue row whose `keyField` is `key`.
Variant catalogue(TDataSet *ds, const char *keyField, const QString &key, const char *resultField)
{
    // A closed catalogue or a blank code gives an empty Variant. Callers pass that on to setField,
    // so clearing a step code also empties the description that came from it.
    if (!ds->Active() || key.isEmpty())
        return Variant();
    return ds->Lookup(QLatin1String(keyField), TVariantArray{Variant(key)},
                      QLatin1String(resultField));
}

// Makes PARAMETER_DATATYPE read and accept words while the dataset keeps the number. It needs the
// field object, so it is called from AfterOpen, and it returns quietly when the field is missing.
void fieldTypeTexts(TDataSet *ds)
{
    TField *f = ds->FindField(QStringLiteral("PARAMETER_DATATYPE"));
    if (!f)
        return;
    f->OnGetText = [](TField *Sender, QString &Text, bool) {
        Text = Sender->IsNull() ? QString() : GrievFieldTypeText(Sender->AsInteger());
    };
    // Typing "date" stores 9, and blank text clears the field. Anything else goes to the field as
    // typed: a stored 7, which has no word, is shown as "7" and comes back through SetAsString as
    // "7".
    f->OnSetText = [](TField *Sender, const QString &Text) {
        const int n = GrievFieldTypeNumber(Text);
        if (n)
            Sender->SetAsInteger(n);
        else if (Text.trimmed().isEmpty())
            Sender->Clear();
        else
            Sender->SetAsString(Text);
    };
}

} // namespace

// Searches FieldTypes by number and falls back to the digits, so 16 gives "Memo" and an unlisted 7
// gives "7" instead of an empty cell.
QString GrievFieldTypeText(int dataType)
{
    for (const FieldType &t : FieldTypes)
        if (t.Number == dataType)
            return QLatin1String(t.Text);
    return QString::number(dataType);
}

// Compares without regard to case or surrounding blanks, so " integer " gives 3. A result of 0
// means no match; the OnSetText handler relies on it to tell a known word from other input.
int GrievFieldTypeNumber(const QString &text)
{
    for (const FieldType &t : FieldTypes)
        if (text.trimmed().compare(QLatin1String(t.Text), Qt::CaseInsensitive) == 0)
            return t.Number;
    return 0;
}

// Creation order matters here: datasets come before the sources that show them, sources before the
// master links and grids, and the buttons and SetupAssistant before SetButtonStates, which touches
// them. The two handler-wiring methods run before this form opens its datasets, because part of
// what they install takes effect in AfterOpen.
TCustomGrievSetupForm::TCustomGrievSetupForm(QWidget *AOwner) : TEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Grievance Setup"));
    resize(900, 640);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetAlign(alBottom);
    ButtonPanel->SetHeight(38);
    ButtonPanel->SetBevelOuter(bvNone);
    SaveButton = GrievButton(ButtonPanel, "SaveButton", QStringLiteral("Sa&ve"), 8, 6);
    SaveButton->SetHint(QStringLiteral("Save changes to all records"));
    // Hidden at this point, yet its enabled state is still kept up by SetButtonStates and decides
    // in FormCloseQuery whether the user is asked about unsaved changes.
    SaveButton->SetVisible(false);
    RevertButton = GrievButton(ButtonPanel, "RevertButton", QStringLiteral("&Cancel"), 104, 6);
    RevertButton->SetHint(QStringLiteral("Cancel unsaved changes to all records"));
    CloseButton = GrievButton(ButtonPanel, "CloseButton", QStringLiteral("Close"), 200, 6);
    SaveButton->OnClick = [this](TObject *Sender) { SaveButtonClick(Sender); };
    RevertButton->OnClick = [this](TObject *Sender) { RevertButtonClick(Sender); };
    CloseButton->OnClick = [this](TObject *) { Close(); };

    PageControl1 = new TcsPageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->SetAlign(alClient);
    const auto sheet = [this](const char *name, const QString &caption) {
        auto *tab = new TcsTabSheet(PageControl1);
        tab->setObjectName(QLatin1String(name));
        tab->SetCaption(caption);
        return tab;
    };
    GeneralSheet = sheet("GeneralSheet", QStringLiteral("General Setup"));
    ContractSheet = sheet("ContractSheet", QStringLiteral("Contract Setup"));
    ArticleSheet = sheet("ArticleSheet", QStringLiteral("Articles and Sections"));

    // Datasets. The catalogues have natural keys typed by the user.
    StepTypeBDS = GrievBatchDataSet(this, "StepTypeBDS",
                                    QStringLiteral("SELECT * FROM GRIEVANCE_STEP_TYPE ORDER BY "
                                                   "STEP_CODE"),
                                    QStringLiteral("GRIEVANCE_STEP_TYPE"));
    EventTypeBDS = GrievBatchDataSet(this, "EventTypeBDS",
                                     QStringLiteral("SELECT * FROM GRIEVANCE_EVENT_TYPE ORDER BY "
                                                    "EVENT_TYPE_CODE"),
                                     QStringLiteral("GRIEVANCE_EVENT_TYPE"));
    FieldTypeBDS = GrievBatchDataSet(this, "FieldTypeBDS",
                                     QStringLiteral("SELECT * FROM GRIEVANCE_DETAIL_STRUCTURE "
                                                    "ORDER BY DETAIL_CODE"),
                                     QStringLiteral("GRIEVANCE_DETAIL_STRUCTURE"));
    // The contracts are read by two datasets: this one supplies the codes for both combo boxes,
    // while ArticleContractSDS is the main dataset of SetupAssistant and is opened with the
    // catalogues.
    ContractSDS = GrievDataSet(this, "ContractSDS",
                               QStringLiteral("SELECT * FROM CONTRACT ORDER BY CONTRACT_CODE"));
    ArticleContractSDS =
        GrievDataSet(this, "ArticleContractSDS",
                     QStringLiteral("SELECT * FROM CONTRACT ORDER BY CONTRACT_CODE"));
    // No SQL is given here; SetupForGrievanceMode supplies it before opening, and it does the same
    // for ArticlesBDS.
    StepsBDS =
        GrievBatchDataSet(this, "StepsBDS", QString(), QStringLiteral("CONTR_GRIEV_STEP_TYPE"));
    EventsBDS = GrievBatchDataSet(
        this, "EventsBDS",
        QStringLiteral("SELECT * FROM CONTR_GRIEV_EVENT_TYPE WHERE CONTRACT_CODE = :CONTRACT_CODE "
                       "AND STEP_NUMBER = :STEP_NUMBER ORDER BY EVENT_SEQUENCE_NUMBER"),
        QStringLiteral("CONTR_GRIEV_EVENT_TYPE"));
    FieldsBDS = GrievBatchDataSet(
        this, "FieldsBDS",
        QStringLiteral("SELECT * FROM CONTR_GRIEV_DETAIL_STRUCTURE WHERE CONTRACT_CODE = "
                       ":CONTRACT_CODE AND STEP_NUMBER = :STEP_NUMBER AND EVENT_CODE = "
                       ":EVENT_CODE ORDER BY FIELDNAME"),
        QStringLiteral("CONTR_GRIEV_DETAIL_STRUCTURE"));
    ArticlesBDS =
        GrievBatchDataSet(this, "ArticlesBDS", QString(), QStringLiteral("GRIEV_ARTICLE_CODE"));
    SectionsBDS = GrievBatchDataSet(
        this, "SectionsBDS",
        QStringLiteral("SELECT * FROM GRIEV_SECTION_CODE WHERE CONTRACT_CODE = :CONTRACT_CODE "
                       "AND GRIEVANCE_ARTICLE_CODE = :GRIEVANCE_ARTICLE_CODE ORDER BY "
                       "GRIEVANCE_SECTION_CODE"),
        QStringLiteral("GRIEV_SECTION_CODE"));

    ContractSource = GrievSource(this, "ContractSource", ContractSDS);
    ArticleContractSource = GrievSource(this, "ArticleContractSource", ArticleContractSDS);
    StepTypeSource = GrievSource(this, "StepTypeSource", StepTypeBDS);
    EventTypeSource = GrievSource(this, "EventTypeSource", EventTypeBDS);
    FieldTypeSource = GrievSource(this, "FieldTypeSource", FieldTypeBDS);
    StepsSource = GrievSource(this, "StepsSource", StepsBDS);
    EventsSource = GrievSource(this, "EventsSource", EventsBDS);
    FieldsSource = GrievSource(this, "FieldsSource", FieldsBDS);
    ArticlesSource = GrievSource(this, "ArticlesSource", ArticlesBDS);
    SectionsSource = GrievSource(this, "SectionsSource", SectionsBDS);

    // Two chains are formed: steps to events to fields, and articles to sections. The field names
    // listed must match the placeholders in the detail's SQL, because the parameters are filled
    // from the master's current row.
    EventsBDS->SetMasterSource(StepsSource);
    EventsBDS->SetMasterFields(QStringLiteral("CONTRACT_CODE;STEP_NUMBER"));
    FieldsBDS->SetMasterSource(EventsSource);
    FieldsBDS->SetMasterFields(QStringLiteral("CONTRACT_CODE;STEP_NUMBER;EVENT_CODE"));
    SectionsBDS->SetMasterSource(ArticlesSource);
    SectionsBDS->SetMasterFields(QStringLiteral("CONTRACT_CODE;GRIEVANCE_ARTICLE_CODE"));

    // General Setup: three catalogues side by side.
    const auto box = [](QWidget *parent, const char *name, const QString &caption, TAlign align,
                        int width) {
        auto *group = new TGroupBox(parent);
        group->setObjectName(QLatin1String(name));
        group->SetCaption(caption);
        group->SetAlign(align);
        // Width 0 leaves the width alone, for boxes aligned to the top or to the remaining client
        // area, where the alignment sets it.
        if (width)
            group->SetWidth(width);
        return group;
    };
    // Each column is described by field name, width and title, separated by tabs: STEP_CODE is
    // shown 12 wide under the title Step Code.
    StepTypesGrid =
        GrievGrid(box(GeneralSheet, "StepTypesBox", QStringLiteral("StepTypes"), alLeft, 280),
                  "StepTypesGrid", StepTypeSource,
                  {"STEP_CODE\t12\tStep Code", "DESCRIPTION\t22\tDescription"});
    EventTypesGrid =
        GrievGrid(box(GeneralSheet, "EventTypesBox", QStringLiteral("EventTypes"), alLeft, 330),
                  "EventTypesGrid", EventTypeSource,
                  {"EVENT_TYPE_CODE\t14\tEvent Type Code", "DESCRIPTION\t20\tDescription",
                   "DEADLINE\t5\tDays"});
    FieldTypesGrid =
        GrievGrid(box(GeneralSheet, "FieldTypesBox", QStringLiteral("Field Types"), alClient, 0),
                  "FieldTypesGrid", FieldTypeSource,
                  {"DETAIL_CODE\t12\tDetail Code", "PARAMETER_DATATYPE\t9\tField Type",
                   "DESCRIPTION\t18\tDescription"});

    // Contract Setup: the contract, then steps, events in the step and fields in the event.
    ContractPanel = new TPanel(ContractSheet);
    ContractPanel->setObjectName(QStringLiteral("ContractPanel"));
    ContractPanel->SetAlign(alTop);
    ContractPanel->SetHeight(36);
    ContractPanel->SetBevelOuter(bvNone);
    auto *contractLabel = new TLabel(ContractPanel);
    contractLabel->setObjectName(QStringLiteral("ContractLabel"));
    contractLabel->SetCaption(QStringLiteral("Contract:"));
    contractLabel->SetBounds(8, 10, 60, 16);
    ContractCombo = new TComboBox(ContractPanel);
    ContractCombo->setObjectName(QStringLiteral("ContractCombo"));
    ContractCombo->SetBounds(72, 6, 220, 23);
    ContractCombo->OnChange = [this](TObject *Sender) { ContractComboChange(Sender); };
    StepsGrid = GrievGrid(
        box(ContractSheet, "StepsBox", QStringLiteral("Steps"), alTop, 0), "StepsGrid", StepsSource,
        {"STEP_NUMBER\t7\tStep No.", "STEP_CODE\t12\tStep Code", "DESCRIPTION\t30\tDescription"});
    // The grid's parent is its group box, so the height is fixed there. With the 36 high contract
    // panel and the 200 high events box, 386 is used at the top and the fields box takes the rest.
    StepsGrid->parentWidget()->setFixedHeight(150);
    EventsGrid =
        GrievGrid(box(ContractSheet, "EventsBox", QStringLiteral("Events in Step"), alTop, 0),
                  "EventsGrid", EventsSource,
                  {"EVENT_SEQUENCE_NUMBER\t6\tSequence No.", "EVENT_TYPE_CODE\t10\tEvent Type Code",
                   "EVENT_CODE\t14\tCode", "DESCRIPTION\t20\tDescription", "DEADLINE\t5\tDays",
                   "DEADLINE_TYPE\t6\tType", "DEADLINE_NOTES\t16\tDeadline Notes",
                   "CHOICE_NUMBER\t5\tChoice #", "CHOICE_FLAG\t5\tChoice Flag",
                   "REFERENCE_STEP_NUMBER\t6\tReference Step #",
                   "REFERENCE_SEQUENCE_NUMBER\t6\tReference Seq #"});
    EventsGrid->parentWidget()->setFixedHeight(200);
    FieldsGrid =
        GrievGrid(box(ContractSheet, "FieldsBox", QStringLiteral("Fields in Event"), alClient, 0),
                  "FieldsGrid", FieldsSource,
                  {"DETAIL_CODE\t12\tDetail Code", "FIELDNAME\t24\tField Name",
                   "PARAMETER_DATATYPE\t9\tField Type", "DESCRIPTION\t24\tDescription"});

    // Articles and Sections.
    ArticleContractPanel = new TPanel(ArticleSheet);
    ArticleContractPanel->setObjectName(QStringLiteral("ArticleContractPanel"));
    ArticleContractPanel->SetAlign(alTop);
    ArticleContractPanel->SetHeight(36);
    ArticleContractPanel->SetBevelOuter(bvNone);
    auto *articleContractLabel = new TLabel(ArticleContractPanel);
    articleContractLabel->setObjectName(QStringLiteral("ArticleContractLabel"));
    articleContractLabel->SetCaption(QStringLiteral("Contract:"));
    articleContractLabel->SetBounds(8, 10, 60, 16);
    ArticleContractCombo = new TComboBox(ArticleContractPanel);
    ArticleContractCombo->setObjectName(QStringLiteral("ArticleContractCombo"));
    ArticleContractCombo->SetBounds(72, 6, 220, 23);
    ArticleContractCombo->OnChange = [this](TObject *Sender) {
        ArticleContractComboChange(Sender);
    };
    ArticlesGrid = GrievGrid(
        box(ArticleSheet, "ArticlesBox", QStringLiteral("Contract Articles"), alLeft, 380),
        "ArticlesGrid", ArticlesSource,
        {"GRIEVANCE_ARTICLE_CODE\t10\tArticle", "DESCRIPTION\t30\tDescription"});
    SectionsGrid = GrievGrid(
        box(ArticleSheet, "SectionsBox", QStringLiteral("Sections"), alClient, 0), "SectionsGrid",
        SectionsSource, {"GRIEVANCE_SECTION_CODE\t10\tSection", "DESCRIPTION\t30\tDescription"});

    // Collects the eight editable datasets of the window so that they are applied, cancelled and
    // tested for changes together. A dataset left out of the list would be passed over by Save,
    // Cancel and the closing question.
    SetupAssistant = new TzbvDatasetAssistant(this);
    SetupAssistant->setObjectName(QStringLiteral("SetupAssistant"));
    SetupAssistant->SetDataset(ArticleContractSDS);
    for (TDataSet *ds :
         std::initializer_list<TDataSet *>{ArticlesBDS, SectionsBDS, StepsBDS, StepTypeBDS,
                                           FieldsBDS, FieldTypeBDS, EventsBDS, EventTypeBDS})
        SetupAssistant->DetailDatasets().Add(ds);

    // New rows take their keys from their master.
    StepsBDS->OnNewRecord = [this](TDataSet *ds) {
        // The code must equal the one the step query filters on, or the new row would not be found
        // when the steps are read again; in single mode that is "*".
        setField(ds, "CONTRACT_CODE",
                 FGrievanceMode == gmSingle ? QStringLiteral("*") : ContractCombo->Text());
    };
    EventsBDS->OnNewRecord = [this](TDataSet *ds) {
        setField(ds, "CONTRACT_CODE", text(StepsBDS, "CONTRACT_CODE"));
        setField(ds, "STEP_NUMBER", number(StepsBDS, "STEP_NUMBER"));
    };
    FieldsBDS->OnNewRecord = [this](TDataSet *ds) {
        setField(ds, "CONTRACT_CODE", text(EventsBDS, "CONTRACT_CODE"));
        setField(ds, "STEP_NUMBER", number(EventsBDS, "STEP_NUMBER"));
        setField(ds, "EVENT_CODE", text(EventsBDS, "EVENT_CODE"));
    };
    ArticlesBDS->OnNewRecord = [this](TDataSet *ds) {
        setField(ds, "CONTRACT_CODE",
                 FGrievanceMode == gmSingle ? QStringLiteral("*") : ArticleContractCombo->Text());
    };
    SectionsBDS->OnNewRecord = [this](TDataSet *ds) {
        setField(ds, "CONTRACT_CODE", text(ArticlesBDS, "CONTRACT_CODE"));
        setField(ds, "GRIEVANCE_ARTICLE_CODE", text(ArticlesBDS, "GRIEVANCE_ARTICLE_CODE"));
    };
    wireDerivedFields();
    wireInUseChecks();

    // Attached last, because the handler needs the buttons and the assistant. The two contract
    // sources are left out: their datasets are not among those that hold edits.
    for (TDataSource *source : {StepTypeSource, EventTypeSource, FieldTypeSource, StepsSource,
                                EventsSource, FieldsSource, ArticlesSource, SectionsSource})
        source->OnStateChange = [this](TObject *) { SetButtonStates(); };
    SetButtonStates();
}

TCustomGrievSetupForm::~TCustomGrievSetupForm()
{
    // The datasets close after the buttons are gone; their state changes must not reach them.
    for (TDataSource *source : {StepTypeSource, EventTypeSource, FieldTypeSource, StepsSource,
                                EventsSource, FieldsSource, ArticlesSource, SectionsSource})
        source->OnStateChange = nullptr;
}

// Installs handlers that fill columns from a chosen code. They hang on field objects, which are
// looked up once a dataset is open, so each is set in AfterOpen and set anew at every opening. The
// values are copied at the moment the code changes; a later edit in a catalogue does not alter
// rows already filled.
void TCustomGrievSetupForm::wireDerivedFields()
{
    StepsBDS->AfterOpen = [this](TDataSet *ds) {
        if (TField *f = ds->FindField(QStringLiteral("STEP_CODE")))
            f->OnChange = [this, ds](TField *Sender) {
                setField(ds, "DESCRIPTION",
                         catalogue(StepTypeBDS, "STEP_CODE", Sender->AsString().trimmed(),
                                   "DESCRIPTION"));
            };
    };
    EventsBDS->AfterOpen = [this](TDataSet *ds) {
        if (TField *f = ds->FindField(QStringLiteral("EVENT_TYPE_CODE")))
            f->OnChange = [this, ds](TField *Sender) {
                const QString type = Sender->AsString().trimmed();
                // The step number comes from the event row itself, where OnNewRecord put it, and
                // goes into both the description and the event code.
                const int step = number(ds, "STEP_NUMBER");
                setField(ds, "DESCRIPTION",
                         SetupStepDescription(
                             step, catalogue(EventTypeBDS, "EVENT_TYPE_CODE", type, "DESCRIPTION")
                                       .toString()
                                       .trimmed()));
                setField(ds, "EVENT_CODE", SetupEventCode(step, type));
                setField(ds, "DEADLINE",
                         catalogue(EventTypeBDS, "EVENT_TYPE_CODE", type, "DEADLINE"));
            };
    };
    FieldsBDS->AfterOpen = [this](TDataSet *ds) {
        fieldTypeTexts(ds);
        if (TField *f = ds->FindField(QStringLiteral("DETAIL_CODE")))
            f->OnChange = [this, ds](TField *Sender) {
                const QString detail = Sender->AsString().trimmed();
                setField(ds, "DESCRIPTION",
                         SetupStepDescription(
                             number(EventsBDS, "STEP_NUMBER"),
                             catalogue(FieldTypeBDS, "DETAIL_CODE", detail, "DESCRIPTION")
                                 .toString()
                                 .trimmed()));
                setField(ds, "PARAMETER_DATATYPE",
                         catalogue(FieldTypeBDS, "DETAIL_CODE", detail, "PARAMETER_DATATYPE"));
                setField(ds, "FIELDNAME", SetupFieldName(text(ds, "EVENT_CODE"), detail));
            };
    };
    FieldTypeBDS->AfterOpen = [](TDataSet *ds) { fieldTypeTexts(ds); };
}

// Installs checks that run before a post or a delete. A handler stops the operation by throwing an
// exception whose message names the kind of row and its code.
void TCustomGrievSetupForm::wireInUseChecks()
{
    // Grievances store the event code and the field name; renaming or deleting a row they use
    // would cut them off from their procedure, so it is refused.
    const auto inUse = [](TSetupRowKind kind, const QString &contract, int step,
                          const QString &code) {
        fb::Attachment &db = GrievAttachment();
        fb::TransactionOptions o;
        o.readOnly = true;
        fb::Transaction t(db, o);
        return SetupRowInUse(db, t, kind, contract, step, code);
    };
    const auto refuse = [](const QString &what, const QString &code) {
        throw Exception(gm::SSetupCodeInUse.arg(what, code));
    };
    // OldValue is the value from before the edit. Grievances refer to that one, so it, and not the
    // newly typed text, is what must be searched for.
    const auto oldText = [](TDataSet *ds, const char *field) {
        TField *f = ds->FindField(QLatin1String(field));
        return f ? f->OldValue().toString().trimmed() : QString();
    };
    const auto oldNumber = [](TDataSet *ds, const char *field) {
        TField *f = ds->FindField(QLatin1String(field));
        return f ? f->OldValue().toInt() : 0;
    };
    // Only an edit of an existing row is checked, as a new row has no earlier number to be in use.
    // The comparison comes before inUse so that an unchanged number costs no query. Changing step
    // 3 to 4 looks for uses of step 3 and, if there are some, names 3 in the message. The helpers
    // are captured by copy because they are locals and the handler outlives this method.
    StepsBDS->BeforePost = [=](TDataSet *ds) {
        if (ds->State() == dsEdit && oldNumber(ds, "STEP_NUMBER") != number(ds, "STEP_NUMBER") &&
            inUse(TSetupRowKind::Step, oldText(ds, "CONTRACT_CODE"), oldNumber(ds, "STEP_NUMBER"),
                  QString()))
            refuse(QStringLiteral("Step"), QString::number(oldNumber(ds, "STEP_NUMBER")));
    };
    StepsBDS->BeforeDelete = [=](TDataSet *ds) {
        if (inUse(TSetupRowKind::Step, text(ds, "CONTRACT_CODE"), number(ds, "STEP_NUMBER"),
                  QString()))
            refuse(QStringLiteral("Step"), QString::number(number(ds, "STEP_NUMBER")));
    };
    // Events are looked up by contract and code alone, with 0 passed as the step. An edit that
    // leaves EVENT_CODE as it was passes without a query.
    EventsBDS->BeforePost = [=](TDataSet *ds) {
        if (ds->State() == dsEdit && oldText(ds, "EVENT_CODE") != text(ds, "EVENT_CODE") &&
            inUse(TSetupRowKind::Event, oldText(ds, "CONTRACT_CODE"), 0, oldText(ds, "EVENT_CODE")))
            refuse(QStringLiteral("Event"), oldText(ds, "EVENT_CODE"));
    };
    EventsBDS->BeforeDelete = [=](TDataSet *ds) {
        if (inUse(TSetupRowKind::Event, text(ds, "CONTRACT_CODE"), 0, text(ds, "EVENT_CODE")))
            refuse(QStringLiteral("Event"), text(ds, "EVENT_CODE"));
    };
    FieldsBDS->BeforePost = [=](TDataSet *ds) {
        if (ds->State() == dsEdit && oldText(ds, "FIELDNAME") != text(ds, "FIELDNAME") &&
            inUse(TSetupRowKind::Field, oldText(ds, "CONTRACT_CODE"), 0, oldText(ds, "FIELDNAME")))
            refuse(QStringLiteral("Field"), oldText(ds, "FIELDNAME"));
    };
    FieldsBDS->BeforeDelete = [=](TDataSet *ds) {
        if (inUse(TSetupRowKind::Field, text(ds, "CONTRACT_CODE"), 0, text(ds, "FIELDNAME")))
            refuse(QStringLiteral("Field"), text(ds, "FIELDNAME"));
    };
}

// Walks ContractSDS from first to last and puts the cursor back on the first row. The method is
// const, yet it does move that cursor. A closed dataset gives an empty list.
QStringList TCustomGrievSetupForm::contractCodes() const
{
    QStringList codes;
    if (!ContractSDS->Active())
        return codes;
    ContractSDS->First();
    while (!ContractSDS->Eof()) {
        codes << text(ContractSDS, "CONTRACT_CODE");
        ContractSDS->Next();
    }
    ContractSDS->First();
    return codes;
}

// Opens only what is closed, so catalogues that are already open are left as they are when the
// mode is set again. They must be open before steps, events or fields are edited, since the
// catalogue lookup returns nothing from a closed one.
void TCustomGrievSetupForm::openCatalogues()
{
    for (TDataSet *ds : std::initializer_list<TDataSet *>{StepTypeBDS, EventTypeBDS, FieldTypeBDS,
                                                          ArticleContractSDS})
        if (!ds->Active())
            ds->Open();
}

// Closes the contract-dependent datasets and prepares them for the given mode. Any mode other than
// gmSingle is treated as one procedure per contract, and then steps and articles stay closed until
// a combo box choice.
void TCustomGrievSetupForm::SetupForGrievanceMode(TGrievanceMode NewMode)
{
    FGrievanceMode = NewMode;
    // Details close before their masters, so no detail is left open on a master that has gone.
    for (TDataSet *ds : std::initializer_list<TDataSet *>{FieldsBDS, EventsBDS, StepsBDS,
                                                          SectionsBDS, ArticlesBDS})
        ds->Close();
    const QString steps = QStringLiteral(
        "SELECT * FROM CONTR_GRIEV_STEP_TYPE WHERE CONTRACT_CODE = :CONTRACT_CODE ORDER BY "
        "STEP_NUMBER");
    const QString articles = QStringLiteral(
        "SELECT * FROM GRIEV_ARTICLE_CODE WHERE CONTRACT_CODE = :CONTRACT_CODE ORDER BY "
        "GRIEVANCE_ARTICLE_CODE");
    StepsBDS->SQL().SetText(steps);
    ArticlesBDS->SQL().SetText(articles);
    openCatalogues();
    const bool single = FGrievanceMode == gmSingle;
    ContractPanel->SetVisible(!single);
    ArticleContractPanel->SetVisible(!single);
    if (single) {
        StepsBDS->SetMasterSource(nullptr);
        ArticlesBDS->SetMasterSource(nullptr);
        StepsBDS->QueryParams().ParamByName(SContractField).SetAsString(QStringLiteral("*"));
        ArticlesBDS->QueryParams().ParamByName(SContractField).SetAsString(QStringLiteral("*"));
        // Masters open before details, because the details take their parameters from the current
        // master row.
        for (TDataSet *ds : std::initializer_list<TDataSet *>{StepsBDS, EventsBDS, FieldsBDS,
                                                              ArticlesBDS, SectionsBDS})
            ds->Open();
    } else {
        if (!ContractSDS->Active())
            ContractSDS->Open();
        const QStringList codes = contractCodes();
        ContractCombo->SetItems(codes);
        ArticleContractCombo->SetItems(codes);
        ContractCombo->SetItemIndex(-1);
        ArticleContractCombo->SetItemIndex(-1);
    }
    SetButtonStates();
}

// Shows the procedure of the chosen contract by closing the three linked datasets, setting the
// contract parameter and opening them again. In single mode it does nothing, as the parameter is
// fixed at "*".
void TCustomGrievSetupForm::ContractComboChange(TObject *)
{
    if (FGrievanceMode == gmSingle)
        return;
    // The steps of another contract: pending changes of this one are kept by the datasets until
    // Save, so switching loses nothing.
    const QString code = ContractCombo->Text().trimmed();
    // Pending step changes are applied before the dataset is closed. The save goes through the
    // assistant, so pending changes on the other tabs are written as well.
    if (StepsBDS->Active() && StepsBDS->ChangeCount() > 0)
        SaveButtonClick(this);
    for (TDataSet *ds : std::initializer_list<TDataSet *>{FieldsBDS, EventsBDS, StepsBDS})
        ds->Close();
    if (code.isEmpty())
        return;
    StepsBDS->QueryParams().ParamByName(SContractField).SetAsString(code);
    for (TDataSet *ds : std::initializer_list<TDataSet *>{StepsBDS, EventsBDS, FieldsBDS})
        ds->Open();
    SetButtonStates();
}

// Does for articles and sections what ContractComboChange does for steps; the two combo boxes are
// independent, so the tabs can show different contracts.
void TCustomGrievSetupForm::ArticleContractComboChange(TObject *)
{
    if (FGrievanceMode == gmSingle)
        return;
    const QString code = ArticleContractCombo->Text().trimmed();
    if (ArticlesBDS->Active() && ArticlesBDS->ChangeCount() > 0)
        SaveButtonClick(this);
    for (TDataSet *ds : std::initializer_list<TDataSet *>{SectionsBDS, ArticlesBDS})
        ds->Close();
    if (code.isEmpty())
        return;
    ArticlesBDS->QueryParams().ParamByName(SContractField).SetAsString(code);
    ArticlesBDS->Open();
    SectionsBDS->Open();
    SetButtonStates();
}

bool TCustomGrievSetupForm::HasPendingChanges() const
{
    return SetupAssistant->CanApplyUpdates();
}

// Applies nothing when nothing is pending. The button states are refreshed either way, but if
// ApplyUpdates throws, that line is not reached and the buttons keep their state.
void TCustomGrievSetupForm::SaveButtonClick(TObject *)
{
    if (HasPendingChanges())
        SetupAssistant->ApplyUpdates();
    SetButtonStates();
}

void TCustomGrievSetupForm::RevertButtonClick(TObject *)
{
    if (MessageDlg(gm::SSetupCancel, mtConfirmation, mbYesNo) == mrYes)
        SetupAssistant->CancelUpdates();
    SetButtonStates();
}

// Called after state changes of the editable sources and at the end of operations that may add or
// clear changes, so the buttons follow the assistant.
void TCustomGrievSetupForm::SetButtonStates()
{
    const bool pending = HasPendingChanges();
    SaveButton->SetEnabled(pending);
    RevertButton->SetEnabled(pending);
}

void TCustomGrievSetupForm::FormShow(TObject *Sender)
{
    TEntryForm::FormShow(Sender);
    PageControl1->SetActivePage(ContractSheet);
    SetupForGrievanceMode(CurrentGrievanceMode());
}

void TCustomGrievSetupForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    // Refreshed first, because the enabled state read on the next line stands for pending changes
    // and could be out of date.
    SetButtonStates();
    if (SaveButton->Enabled()) {
        switch (MessageDlg(gm::SSetupUnsaved, mtConfirmation, mbYesNoCancel)) {
        case mrCancel:
            CanClose = false;
            return;
        case mrYes:
            SaveButtonClick(this);
            break;
        default:
            SetupAssistant->CancelUpdates();
            break;
        }
    }
    TEntryForm::FormCloseQuery(Sender, CanClose);
}
