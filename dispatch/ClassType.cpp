/*
 * Builds the class type form and the sequence form in code and lets both edit whichever record the
 * open education tree holds. The constructors lay out controls and wire datasets without opening
 * them; FormShow then points the inherited DetailEditSource at the tree's dataset. On the class
 * type form the details take their key from that same source, so they follow the tree's record,
 * and a page change posts pending edits before opening the details of the page shown. Combos that
 * are not data-bound write their choice into the record through handlers, and the weighting method
 * also decides which weight columns the evaluation grids show.
 */
#include "dispatch/ClassType.h"

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvSQLDataSet.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/EducationRules.h"
#include "framework/core/CustomForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace edu = dispatch::education;
namespace edumsg = dispatch::education::messages;

namespace {

const QString SClassTypeKeyFields = QStringLiteral("SEQUENCE_CODE;CLASS_TYPE_CODE");
// The parameter names equal the master field names in SClassTypeKeyFields, so each detail query is
// filled from the current class type. A key field added to one string has to be added to the
// other.
const QString SClassTypeKeyWhere =
    QStringLiteral("WHERE SEQUENCE_CODE = :SEQUENCE_CODE AND CLASS_TYPE_CODE = :CLASS_TYPE_CODE");

// Creates a named child control. The Qt parent deletes it, so callers keep plain pointers and must
// not delete them.
template <class T> T *typeControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

TLabel *typeLabel(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *label = typeControl<TLabel>(parent, name);
    label->SetCaption(caption);
    label->SetBounds(left, top, 130, 16);
    return label;
}

// The edit is bound to a source rather than to a dataset, so it can be built before there is a
// record and follows the source when FormShow gives it one.
TDBEdit *typeEdit(QWidget *parent, const char *name, TDataSource *source, const char *field,
                  int top)
{
    auto *edit = typeControl<TDBEdit>(parent, name);
    edit->SetDataSource(source);
    edit->SetDataField(QLatin1String(field));
    edit->SetBounds(150, top, 220, 23);
    return edit;
}

// The dataset is returned closed, with its query set. The owner, here the form, deletes it.
TzbvSQLDataSet *typeDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

/// A detail of the class type with its own grid and navigator on `page`.
TzbvSQLDataSet *typeDetail(TCustomClassTypeForm *form, const char *name, const char *table,
                           const QString &order, TDataSource *master)
{
    // For CLASS_TYPE_SESSION this gives "SELECT * FROM CLASS_TYPE_SESSION", a line break and the
    // key condition; the order then becomes "SEQUENCE_CODE;CLASS_TYPE_CODE;SESSION_NUMBER". Table
    // names are joined into the text as they are, so pass only literals.
    auto *sds = typeDataSet(form, name,
                            QStringLiteral("SELECT * FROM ") + QLatin1String(table) +
                                QLatin1Char('\n') + SClassTypeKeyWhere);
    sds->TableList().Add(QLatin1String(table));
    // A detail's order starts with the fields that link it to its master.
    sds->SetIndexFieldNames(SClassTypeKeyFields + QLatin1Char(';') + order);
    // The master is the form's source, not a particular dataset. That is why FormShow can swap the
    // record behind it without wiring the details again.
    sds->SetMasterSource(master);
    sds->SetMasterFields(SClassTypeKeyFields);
    return sds;
}

// Lets a grid and its navigator share one source, so that both act on the same current row.
TDataSource *sourceOf(QObject *owner, TDataSet *dataSet)
{
    auto *source = new TDataSource(owner);
    source->SetDataSet(dataSet);
    return source;
}

// Returns the first education tree in the screen's form list, or null when none is open. Callers
// must handle null; both FormShow methods then leave their source as it was.
TCustomEducationTreeForm *openEducationTree()
{
    for (TForm *form : Screen->Forms())
        if (auto *tree = qobject_cast<TCustomEducationTreeForm *>(form))
            return tree;
    return nullptr;
}

} // namespace

// Relies on the base constructor having made PageControl1, BasicSheet and DetailEditSource, since
// all three are used here. No dataset is opened: the lookups and details wait for FormShow or for
// the page that needs them.
TCustomClassTypeForm::TCustomClassTypeForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    setObjectName(QStringLiteral("ClassTypeForm"));
    SetCaption(QStringLiteral("Edit Class Type"));
    resize(720, 520);
    DBText1->SetDataField(QStringLiteral("CLASS_TYPE_CODE"));
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    BitBtn2->SetCaption(QStringLiteral("Close"));

    InstructorLookupSDS = typeDataSet(
        this, "InstructorLookupSDS",
        QStringLiteral("SELECT INSTRUCTOR_NAME, CITY, PHONE FROM INSTRUCTOR ORDER BY 1"));
    GradingSystemLookupSDS =
        typeDataSet(this, "GradingSystemLookupSDS",
                    QStringLiteral("SELECT GRADING_SYSTEM_CODE, DESCRIPTION FROM GRADING_SYSTEM "
                                   "ORDER BY 1"));
    ClassTypeSessionSDS = typeDetail(this, "ClassTypeSessionSDS", "CLASS_TYPE_SESSION",
                                     QStringLiteral("SESSION_NUMBER"), DetailEditSource);
    EvaluationTypeSetupSDS =
        typeDetail(this, "EvaluationTypeSetupSDS", "CLASS_TYPE_EVALUATION_TYPE",
                   QStringLiteral("EVALUATION_TYPE_CODE"), DetailEditSource);
    EvaluationSetupSDS = typeDetail(this, "EvaluationSetupSDS", "CLASS_TYPE_EVALUATION",
                                    QStringLiteral("SORT_ORDER;EVALUATION_CODE"), DetailEditSource);

    // Rows are 30 apart, with edits at 10, 40, 70 and so on. Each label starts 4 lower than its
    // edit (14 against 10), which centres the 16-high text on the 23-high box.
    SequenceCodeLabel = typeLabel(BasicSheet, "SequenceCodeLabel", "Sequence Code", 12, 14);
    SequenceCodeEdit =
        typeEdit(BasicSheet, "SequenceCodeEdit", DetailEditSource, "SEQUENCE_CODE", 10);
    // The sequence is part of the key that links the details, so it cannot be typed over here.
    // Administrators change it through SequenceCombo, which has the same bounds and covers this
    // edit once FormShow makes it visible.
    SequenceCodeEdit->SetReadOnly(true);
    SequenceCombo = typeControl<TComboBox>(BasicSheet, "SequenceCombo");
    SequenceCombo->SetBounds(150, 10, 220, 23);
    SequenceCombo->SetVisible(false);
    ClassTypeCodeLabel = typeLabel(BasicSheet, "ClassTypeCodeLabel", "Class Type Code", 12, 44);
    ClassTypeCodeEdit =
        typeEdit(BasicSheet, "ClassTypeCodeEdit", DetailEditSource, "CLASS_TYPE_CODE", 40);
    DescriptionLabel = typeLabel(BasicSheet, "DescriptionLabel", "Description", 12, 74);
    DescriptionEdit = typeEdit(BasicSheet, "DescriptionEdit", DetailEditSource, "DESCRIPTION", 70);
    HoursLabel = typeLabel(BasicSheet, "HoursLabel", "Hours", 12, 104);
    HoursEdit = typeEdit(BasicSheet, "HoursEdit", DetailEditSource, "CLASS_HOURS", 100);
    SortOrderLabel = typeLabel(BasicSheet, "SortOrderLabel", "Sort Order", 12, 134);
    SortOrderEdit = typeEdit(BasicSheet, "SortOrderEdit", DetailEditSource, "SORT_ORDER", 130);
    InstructorLabel = typeLabel(BasicSheet, "InstructorLabel", "Instructor Name", 12, 164);
    InstructorCombo = typeControl<TDBLookupComboBox>(BasicSheet, "InstructorCombo");
    InstructorCombo->SetListSource(sourceOf(this, InstructorLookupSDS));
    InstructorCombo->SetKeyField(QStringLiteral("INSTRUCTOR_NAME"));
    InstructorCombo->SetListField(QStringLiteral("INSTRUCTOR_NAME"));
    InstructorCombo->SetDataSource(DetailEditSource);
    InstructorCombo->SetDataField(QStringLiteral("INSTRUCTOR_NAME"));
    InstructorCombo->SetBounds(150, 160, 220, 23);

    SessionSheet = new TcsTabSheet(PageControl1);
    SessionSheet->setObjectName(QStringLiteral("SessionSheet"));
    SessionSheet->SetCaption(QStringLiteral("Session Setup"));
    typeLabel(SessionSheet, "DefaultSessionsLabel", "Default Sessions:", 8, 8);
    TDataSource *sessions = sourceOf(this, ClassTypeSessionSDS);
    SessionGrid = typeControl<TzbvDBGrid>(SessionSheet, "SessionGrid");
    SessionGrid->SetDataSource(sessions);
    SessionGrid->SetSelected(
        {QStringLiteral("SESSION_NUMBER\t5\t#"), QStringLiteral("START_TIME\t10\tStart TIme"),
         QStringLiteral("END_TIME\t10\tEnd Time"), QStringLiteral("ROOM_NUMBER\t12\tRoom Number"),
         QStringLiteral("SESSION_HOURS\t7\tHours")});
    SessionGrid->setGeometry(8, 28, 600, 330);
    SessionNavigator = typeControl<TzbvDBNavigator>(SessionSheet, "SessionNavigator");
    SessionNavigator->SetDataSource(sessions);
    SessionNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCancel));
    SessionNavigator->SetBounds(8, 364, 300, 25);

    EvaluationSheet = new TcsTabSheet(PageControl1);
    EvaluationSheet->setObjectName(QStringLiteral("EvaluationSheet"));
    EvaluationSheet->SetCaption(QStringLiteral("Evaluation Setup"));
    typeLabel(EvaluationSheet, "EvaluationTypesLabel", "Default Evaluation Types:", 8, 8);
    TDataSource *types = sourceOf(this, EvaluationTypeSetupSDS);
    EvaluationTypeGrid = typeControl<TzbvDBGrid>(EvaluationSheet, "EvaluationTypeGrid");
    EvaluationTypeGrid->SetDataSource(types);
    EvaluationTypeGrid->setGeometry(8, 28, 260, 130);
    EvaluationTypeNavigator =
        typeControl<TzbvDBNavigator>(EvaluationSheet, "EvaluationTypeNavigator");
    EvaluationTypeNavigator->SetDataSource(types);
    TzbvButtonSet typeButtons = TzbvButtonSet::range(nbFirst, nbCancel);
    typeButtons.remove(nbEdit);
    EvaluationTypeNavigator->SetVisible(typeButtons);
    EvaluationTypeNavigator->SetBounds(8, 162, 260, 25);
    typeLabel(EvaluationSheet, "GradingSystemLabel", "Grading System", 290, 30);
    GradingSystemCombo = typeControl<TDBLookupComboBox>(EvaluationSheet, "GradingSystemCombo");
    GradingSystemCombo->SetListSource(sourceOf(this, GradingSystemLookupSDS));
    GradingSystemCombo->SetKeyField(QStringLiteral("GRADING_SYSTEM_CODE"));
    GradingSystemCombo->SetListField(QStringLiteral("GRADING_SYSTEM_CODE"));
    GradingSystemCombo->SetDataSource(DetailEditSource);
    GradingSystemCombo->SetDataField(QStringLiteral("GRADING_SYSTEM_CODE"));
    GradingSystemCombo->SetBounds(290, 48, 200, 23);
    typeLabel(EvaluationSheet, "WeightingMethodLabel", "Evaluation Weighting Method", 290, 84);
    WeightingMethodCombo = typeControl<TComboBox>(EvaluationSheet, "WeightingMethodCombo");
    // The combo lists the display text (second) in the order of WeightingMethods, while the record
    // stores the code (first). FormShow and weightingMethodChosen translate by position, so the
    // items must not be sorted or filtered.
    QStringList methods;
    for (const auto &method : edu::WeightingMethods())
        methods.append(method.second);
    WeightingMethodCombo->SetItems(methods);
    WeightingMethodCombo->SetBounds(290, 102, 200, 23);
    typeLabel(EvaluationSheet, "EvaluationItemsLabel", "Default Evaluation Items:", 8, 196);
    TDataSource *items = sourceOf(this, EvaluationSetupSDS);
    EvaluationItemGrid = typeControl<TzbvDBGrid>(EvaluationSheet, "EvaluationItemGrid");
    EvaluationItemGrid->SetDataSource(items);
    EvaluationItemGrid->setGeometry(8, 216, 680, 180);
    EvaluationItemNavigator =
        typeControl<TzbvDBNavigator>(EvaluationSheet, "EvaluationItemNavigator");
    EvaluationItemNavigator->SetDataSource(items);
    EvaluationItemNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCancel));
    EvaluationItemNavigator->SetBounds(8, 400, 300, 25);
    // No record is bound yet, so this gives the grids the columns for an empty weighting method.
    // They are set again when the evaluation page is opened.
    SetWeightColumns();

    // The handlers are attached last, so adding the pages and filling the combo above cannot run
    // them on a half-built form.
    PageControl1->OnChange = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { PageControl1Change(Sender); });
    };
    SequenceCombo->OnChange = [this](TObject *) { RunGuarded(this, [this] { sequenceChosen(); }); };
    WeightingMethodCombo->OnChange = [this](TObject *) {
        RunGuarded(this, [this] { weightingMethodChosen(); });
    };
    // The count is taken before the insert starts, so the new row cannot be part of it when
    // OnNewRecord uses the number.
    EvaluationSetupSDS->BeforeInsert = [this](TDataSet *DataSet) {
        FItemsBeforeInsert = DataSet->RecordCount();
    };
    // New items are numbered in steps of ten, which leaves room to place others between them: the
    // first gets 0 * 10 + 10 = 10, and with three items present the next gets 40. The value is a
    // default that can be changed in the grid's Order column.
    EvaluationSetupSDS->OnNewRecord = [this](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("SORT_ORDER"))
            ->SetAsInteger(FItemsBeforeInsert * 10 + 10);
    };
    // The field handlers are set after every open, because the dataset is closed and reopened as
    // pages change. EVALUATION_CODE gets no handler, so writing it in itemKeyChanged does not call
    // that method again.
    EvaluationSetupSDS->AfterOpen = [this](TDataSet *DataSet) {
        for (const char *name : {"EVALUATION_TYPE_CODE", "EVALUATION_TYPE_NUMBER"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->OnChange = [this](TField *Sender) { itemKeyChanged(Sender); };
    };
    // Items name an evaluation type, so the item list is read again once a type is deleted and the
    // grid shows what the table now holds. A closed item dataset is skipped, as it will be read
    // when opened.
    EvaluationTypeSetupSDS->AfterDelete = [this](TDataSet *) {
        if (EvaluationSetupSDS->Active())
            EvaluationSetupSDS->Refresh();
    };
}

TCustomClassTypeForm::~TCustomClassTypeForm() = default;

// Gives the trimmed text of a field of the current record, or an empty string when there is no
// record or no such field. Callers therefore need no null checks, but cannot tell a missing field
// from an empty one.
QString TCustomClassTypeForm::recordText(const char *Name) const
{
    TDataSet *record = DetailEditSource->DataSet();
    TField *field = record ? record->FindField(QLatin1String(Name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

// The base runs first and the tree's dataset is bound next, because everything after that reads
// the record through DetailEditSource.
void TCustomClassTypeForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    if (TCustomEducationTreeForm *tree = openEducationTree())
        DetailEditSource->SetDataSet(tree->ClassTypeSDS);
    InstructorLookupSDS->Open();
    const QString method = recordText("WEIGHTING_METHOD");
    // Signals are held back while the combo is loaded, so that showing the stored method is not
    // taken for a user's choice, which would put the record into edit mode. The index starts at -1
    // and stays there when the stored code matches no known method.
    const QSignalBlocker quiet(WeightingMethodCombo);
    WeightingMethodCombo->SetItemIndex(-1);
    for (int i = 0; i < edu::WeightingMethods().size(); ++i)
        if (edu::WeightingMethods().at(i).first == method)
            WeightingMethodCombo->SetItemIndex(i);
    // Only administrators get the sequence list. A current sequence that is not among the choices
    // gives indexOf -1, so the combo shows no selection instead of a wrong one.
    if (edu::UserIsAdministrator() && DetailEditSource->DataSet()) {
        const QSignalBlocker quietSequence(SequenceCombo);
        QStringList codes;
        for (const auto &choice : edu::SequenceChoices(edu::EducationAttachment()))
            codes.append(choice.first);
        SequenceCombo->SetItems(codes);
        SequenceCombo->SetItemIndex(int(codes.indexOf(recordText("SEQUENCE_CODE"))));
        SequenceCombo->SetVisible(true);
    }
}

// Choosing the sequence the record already has returns early, so it does not start an edit. A real
// change stays in the edit buffer; PageControl1Change posts it before the details, which are keyed
// on it, are opened.
void TCustomClassTypeForm::sequenceChosen()
{
    TDataSet *record = DetailEditSource->DataSet();
    const QString sequence = SequenceCombo->Text();
    if (!record || sequence.isEmpty() || sequence == recordText("SEQUENCE_CODE"))
        return;
    if (!edu::IsEditing(record))
        record->Edit();
    record->FieldByName(QStringLiteral("SEQUENCE_CODE"))->SetAsString(sequence);
}

// An index outside the method list, such as -1 for no selection, changes nothing. Otherwise the
// code goes into the record first, because SetWeightColumns reads the method back from there.
void TCustomClassTypeForm::weightingMethodChosen()
{
    TDataSet *record = DetailEditSource->DataSet();
    const int index = WeightingMethodCombo->ItemIndex();
    if (!record || index < 0 || index >= edu::WeightingMethods().size())
        return;
    if (!edu::IsEditing(record))
        record->Edit();
    record->FieldByName(QStringLiteral("WEIGHTING_METHOD"))
        ->SetAsString(edu::WeightingMethods().at(index).first);
    SetWeightColumns();
}

// Each column is written as field, width and title separated by tabs, so "WEIGHT\t8\tWeight (%)"
// is the WEIGHT field, 8 wide. Both lists are rebuilt in full, which makes repeated calls
// harmless; the item weight, when shown, sits between Description and Order.
void TCustomClassTypeForm::SetWeightColumns()
{
    const edu::WeightColumns columns = edu::WeightColumnsFor(recordText("WEIGHTING_METHOD"));
    QStringList typeColumns{QStringLiteral("EVALUATION_TYPE_CODE\t12\tType")};
    if (columns.TypeWeightShown)
        typeColumns.append(QStringLiteral("WEIGHT\t8\tWeight (%)"));
    EvaluationTypeGrid->SetSelected(typeColumns);
    QStringList itemColumns{QStringLiteral("EVALUATION_TYPE_CODE\t10\tType"),
                            QStringLiteral("EVALUATION_TYPE_NUMBER\t6\tItem #"),
                            QStringLiteral("EVALUATION_CODE\t10\tCode"),
                            QStringLiteral("DESCRIPTION\t25\tDescription")};
    if (columns.ItemWeightShown)
        itemColumns.append(QStringLiteral("WEIGHT\t8\t") + columns.ItemWeightTitle);
    itemColumns.append(QStringLiteral("SORT_ORDER\t6\tOrder"));
    EvaluationItemGrid->SetSelected(itemColumns);
}

// Derives the item's code from its type and number whenever either changes, replacing a code typed
// earlier. Nothing is written unless the item dataset is in an edit, since setting a field needs
// one.
void TCustomClassTypeForm::itemKeyChanged(TField *)
{
    if (!edu::IsEditing(EvaluationSetupSDS))
        return;
    const QString code = edu::EvaluationItemCode(
        EvaluationSetupSDS->FieldByName(QStringLiteral("EVALUATION_TYPE_CODE"))->AsString(),
        EvaluationSetupSDS->FieldByName(QStringLiteral("EVALUATION_TYPE_NUMBER"))->AsString());
    EvaluationSetupSDS->FieldByName(QStringLiteral("EVALUATION_CODE"))->SetAsString(code);
}

// Pending rows are posted before the close, which would otherwise drop them. Evaluation types come
// before evaluation items because an item refers to a type. If a post throws, that detail and the
// ones after it stay open.
void TCustomClassTypeForm::closeDetails()
{
    for (TzbvSQLDataSet *detail : {ClassTypeSessionSDS, EvaluationTypeSetupSDS, EvaluationSetupSDS})
        if (detail->Active()) {
            if (edu::IsEditing(detail))
                detail->Post();
            detail->Close();
        }
}

// The order matters: the class type is posted first so that its key is stored before details are
// read by it, then the old page's details are saved and closed, and only then are the new page's
// opened. An exception from a post stops the rest, so no detail is opened on unsaved data.
void TCustomClassTypeForm::PageControl1Change(TObject *)
{
    TcsTabSheet *page = PageControl1->ActivePage();
    TDataSet *record = DetailEditSource->DataSet();
    if (page != BasicSheet && edu::IsEditing(record))
        record->Post();
    closeDetails();
    if (page == SessionSheet) {
        ClassTypeSessionSDS->Open();
    } else if (page == EvaluationSheet) {
        EvaluationTypeSetupSDS->Open();
        EvaluationSetupSDS->Open();
        // The grading system lookup is opened on the first visit to this page and then kept, as
        // closeDetails does not touch it.
        if (!GradingSystemLookupSDS->Active())
            GradingSystemLookupSDS->Open();
        SetWeightColumns();
    }
}

// The check and the posting run only when the base allows the close, a record is bound and no
// modal result is set; a close with a modal result skips both.
void TCustomClassTypeForm::FormCloseQuery(TObject *Sender, bool &CanClose)
{
    TDetailEntryForm::FormCloseQuery(Sender, CanClose);
    TDataSet *record = DetailEditSource->DataSet();
    if (!CanClose || !record || ModalResult() != mrNone)
        return;
    // Moves text still held in a bound control into its field. Without it the check below would
    // read the old code and miss one just typed.
    if (edu::IsEditing(record))
        record->UpdateRecord();
    if (edu::HasParentheses(recordText("CLASS_TYPE_CODE"))) {
        MessageDlg(edumsg::SClassTypeParentheses, mtError, mbOK);
        CanClose = false;
        return;
    }
    // Details are posted only after the code has passed, so a refused close leaves their edits
    // pending and the user can go on working.
    for (TzbvSQLDataSet *detail : {ClassTypeSessionSDS, EvaluationTypeSetupSDS, EvaluationSetupSDS})
        if (edu::IsEditing(detail))
            detail->Post();
}

TClassTypeForm::TClassTypeForm(QWidget *AOwner) : TCustomClassTypeForm(AOwner) {}

TCustomSequenceForm::TCustomSequenceForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    setObjectName(QStringLiteral("SequenceForm"));
    SetCaption(QStringLiteral("Sequences"));
    DBText1->SetDataField(QStringLiteral("SEQUENCE_CODE"));
    DBText2->SetDataField(QStringLiteral("DESCRIPTION"));
    // The sequence form has just this one page, so its tab is hidden.
    BasicSheet->SetTabVisible(false);
    typeLabel(BasicSheet, "SequenceCodeLabel", "Sequence Code", 12, 14);
    SequenceCodeEdit =
        typeEdit(BasicSheet, "SequenceCodeEdit", DetailEditSource, "SEQUENCE_CODE", 10);
    typeLabel(BasicSheet, "DescriptionLabel", "Description", 12, 44);
    DescriptionEdit = typeEdit(BasicSheet, "DescriptionEdit", DetailEditSource, "DESCRIPTION", 40);
    InactiveCheck = typeControl<TDBCheckBox>(BasicSheet, "InactiveCheck");
    InactiveCheck->SetCaption(QStringLiteral("Inactive?"));
    // The flag is stored as the text "T" or "F", so the box has to be told which value means
    // checked.
    InactiveCheck->SetValueChecked(QStringLiteral("T"));
    InactiveCheck->SetValueUnchecked(QStringLiteral("F"));
    InactiveCheck->SetDataSource(DetailEditSource);
    InactiveCheck->SetDataField(QStringLiteral("INACTIVE_SEQUENCE"));
    InactiveCheck->SetBounds(150, 72, 150, 20);
    typeLabel(BasicSheet, "SortOrderLabel", "Sort Order", 12, 104);
    SortOrderEdit = typeEdit(BasicSheet, "SortOrderEdit", DetailEditSource, "SORT_ORDER", 100);
}

// Binding the source is enough to fill the form, because every control here is data-bound; without
// an open tree the source is left unchanged.
void TCustomSequenceForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    if (TCustomEducationTreeForm *tree = openEducationTree())
        DetailEditSource->SetDataSet(tree->SequenceSDS);
}

TSequenceForm::TSequenceForm(QWidget *AOwner) : TCustomSequenceForm(AOwner) {}
