/*
 * Backs two pages of the class form: one edits the evaluation types and items of a class through
 * datasets that follow the class record, the other enters scores in a grid of members by
 * evaluation items. On the entry page open() loads scores into m_pivot and results into m_results,
 * showList() hands a list to m_model, and close() writes changes back. The entry mode picks the
 * list: check mode shows a second list filled from m_check, and compare mode holds m_check against
 * m_pivot. The model is given a plain pointer, so open(), showList() and close() detach it before
 * they replace or free a list.
 */
#include "dispatch/ClassEvaluationPage.h"

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dispatch/ClassSession.h"
#include "dispatch/EducationTree.h"
#include "dispatch/core/EducationRules.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace edu = dispatch::education;
namespace classeval_msg = dispatch::education::evaluation_messages;
namespace classatt_msg = dispatch::education::attendance_messages;

namespace {

// The key fields that tie a detail row to its class. They serve as the master fields of both
// set-up datasets and as the leading part of their index fields, so the order here also shapes the
// sort order.
const QString SEvalClassKeys = QStringLiteral("SEQUENCE_CODE;CLASS_TYPE_CODE;CLASS_CODE");
// The parameters carry the same names as the fields in SEvalClassKeys, so the two constants have
// to change together.
const QString SEvalClassWhere =
    QStringLiteral("SEQUENCE_CODE = :SEQUENCE_CODE AND CLASS_TYPE_CODE = :CLASS_TYPE_CODE AND "
                   "CLASS_CODE = :CLASS_CODE");

// The parent widget owns the control, so callers keep plain pointers and delete nothing.
template <class T> T *evalControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

TButton *evalButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                    int left, int top, int width = 110)
{
    auto *button = evalControl<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetBounds(left, top, width, 25);
    return button;
}

TRadioGroup *evalChoice(QWidget *parent, const char *name, const QString &caption,
                        const QStringList &items, int index, int left, int top, int height)
{
    auto *group = evalControl<TRadioGroup>(parent, name);
    group->SetCaption(caption);
    group->SetItems(items);
    group->SetItemIndex(index);
    group->SetBounds(left, top, 120, height);
    return group;
}

// The dataset is only prepared here and stays closed; the set-up page opens it in Enter().
TzbvSQLDataSet *evalDataSet(QObject *owner, const char *name, const QString &sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    return sds;
}

// Gives an empty string for a null dataset, a missing field and a blank value alike, so callers
// can't tell these apart. Trimming lets a padded code such as "T  " compare equal to "T".
QString evalFieldText(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet ? DataSet->FindField(QLatin1String(name)) : nullptr;
    return field ? field->AsString().trimmed() : QString();
}

bool evalEditing(TDataSet *DataSet)
{
    return DataSet && DataSet->IsEditing();
}

// Does nothing for a null dataset or one without a pending edit, so callers can use it without
// testing the state first.
void evalPost(TDataSet *DataSet)
{
    if (evalEditing(DataSet))
        DataSet->Post();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Evaluation set-up

TClassEvaluationSetupPage::TClassEvaluationSetupPage(TCustomClassSessionForm *Form, QWidget *Parent)
    : QWidget(Parent), m_form(Form)
{
    setObjectName(QStringLiteral("EvaluationSetupPage"));
    EvaluationTypeSDS = evalDataSet(this, "EvaluationTypeSDS",
                                    QStringLiteral("SELECT * FROM CLASS_EVALUATION_TYPE\nWHERE ") +
                                        SEvalClassWhere);
    EvaluationTypeSDS->TableList().Add(QStringLiteral("CLASS_EVALUATION_TYPE"));
    EvaluationTypeSDS->SetIndexFieldNames(SEvalClassKeys + QStringLiteral(";EVALUATION_TYPE_CODE"));
    // Both set-up datasets take the class keys from the form's DetailEditSource, so their rows
    // belong to the class record current there.
    EvaluationTypeSDS->SetMasterSource(Form->DetailEditSource);
    EvaluationTypeSDS->SetMasterFields(SEvalClassKeys);
    EvaluationTypeSource = new TDataSource(this);
    EvaluationTypeSource->SetDataSet(EvaluationTypeSDS);

    EvaluationSetupSDS =
        evalDataSet(this, "EvaluationSetupSDS",
                    QStringLiteral("SELECT * FROM CLASS_EVALUATION\nWHERE ") + SEvalClassWhere);
    EvaluationSetupSDS->TableList().Add(QStringLiteral("CLASS_EVALUATION"));
    // Within one class the items are listed by SORT_ORDER first; EVALUATION_CODE settles the order
    // of items that share the same number.
    EvaluationSetupSDS->SetIndexFieldNames(SEvalClassKeys +
                                           QStringLiteral(";SORT_ORDER;EVALUATION_CODE"));
    EvaluationSetupSDS->SetMasterSource(Form->DetailEditSource);
    EvaluationSetupSDS->SetMasterFields(SEvalClassKeys);
    EvaluationSetupSource = new TDataSource(this);
    EvaluationSetupSource->SetDataSet(EvaluationSetupSDS);

    // Has no class condition and no master source: it is the pick list for the combo below, the
    // same for each class.
    GradingSystemSDS = evalDataSet(
        this, "GradingSystemSDS",
        QStringLiteral("SELECT GRADING_SYSTEM_CODE, DESCRIPTION FROM GRADING_SYSTEM ORDER BY 1"));

    auto *typesLabel = evalControl<TLabel>(this, "EvaluationTypesLabel");
    typesLabel->SetCaption(QStringLiteral("Evaluation Types:"));
    typesLabel->SetBounds(8, 8, 200, 16);
    EvaluationTypeGrid = evalControl<TzbvDBGrid>(this, "EvaluationTypeGrid");
    EvaluationTypeGrid->SetDataSource(EvaluationTypeSource);
    EvaluationTypeGrid->setGeometry(8, 26, 300, 150);
    EvaluationTypeNavigator = evalControl<TzbvDBNavigator>(this, "EvaluationTypeNavigator");
    EvaluationTypeNavigator->SetDataSource(EvaluationTypeSource);
    EvaluationTypeNavigator->SetVisible(
        TzbvButtonSet{nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel});
    EvaluationTypeNavigator->SetBounds(8, 180, 220, 25);
    TypeDefaultBtn = evalButton(
        this, "TypeDefaultBtn", QStringLiteral("Default"),
        QStringLiteral("Push to copy default evaluation types from class type"), 232, 180, 76);

    auto *gradingLabel = evalControl<TLabel>(this, "GradingSystemLabel");
    gradingLabel->SetCaption(QStringLiteral("Grading System"));
    gradingLabel->SetBounds(330, 26, 200, 16);
    GradingSystemCombo = evalControl<TDBLookupComboBox>(this, "GradingSystemCombo");
    auto *gradingSource = new TDataSource(this);
    gradingSource->SetDataSet(GradingSystemSDS);
    GradingSystemCombo->SetListSource(gradingSource);
    GradingSystemCombo->SetKeyField(QStringLiteral("GRADING_SYSTEM_CODE"));
    GradingSystemCombo->SetListField(QStringLiteral("GRADING_SYSTEM_CODE;DESCRIPTION"));
    // This combo is bound to the class record and writes the chosen code itself. The weighting
    // method combo further down is not bound; weightingMethodChosen() writes its value and Enter()
    // reads it.
    GradingSystemCombo->SetDataSource(Form->DetailEditSource);
    GradingSystemCombo->SetDataField(QStringLiteral("GRADING_SYSTEM_CODE"));
    GradingSystemCombo->SetBounds(330, 44, 220, 23);
    auto *methodLabel = evalControl<TLabel>(this, "WeightingMethodLabel");
    methodLabel->SetCaption(QStringLiteral("Evaluation Weighting Method"));
    methodLabel->SetBounds(330, 80, 220, 16);
    WeightingMethodCombo = evalControl<TComboBox>(this, "WeightingMethodCombo");
    // The titles are added in the order of WeightingMethods(), so the combo's item index is also
    // the index into that list. ChosenWeightingMethod() and Enter() depend on this; sorting or
    // filtering the titles would store the wrong method.
    QStringList methods;
    for (const auto &method : edu::WeightingMethods())
        methods.append(method.second);
    WeightingMethodCombo->SetItems(methods);
    WeightingMethodCombo->SetBounds(330, 98, 220, 23);

    auto *itemsLabel = evalControl<TLabel>(this, "EvaluationItemsLabel");
    itemsLabel->SetCaption(QStringLiteral("Evaluation Items:"));
    itemsLabel->SetBounds(8, 214, 200, 16);
    EvaluationSetupGrid = evalControl<TzbvDBGrid>(this, "EvaluationSetupGrid");
    EvaluationSetupGrid->SetDataSource(EvaluationSetupSource);
    EvaluationSetupGrid->setGeometry(8, 232, 720, 190);
    EvaluationSetupNavigator = evalControl<TzbvDBNavigator>(this, "EvaluationSetupNavigator");
    EvaluationSetupNavigator->SetDataSource(EvaluationSetupSource);
    EvaluationSetupNavigator->SetVisible(TzbvButtonSet::range(nbFirst, nbCancel));
    EvaluationSetupNavigator->SetBounds(8, 426, 260, 25);
    ItemDefaultBtn =
        evalButton(this, "ItemDefaultBtn", QStringLiteral("Default"),
                   QStringLiteral("Push to copy defaults from class type"), 272, 426, 76);

    TypeDefaultBtn->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { DefaultClick(true); });
    };
    ItemDefaultBtn->OnClick = [this](TObject *) {
        RunGuarded(this, [this] { DefaultClick(false); });
    };
    WeightingMethodCombo->OnChange = [this](TObject *) {
        RunGuarded(this, [this] { weightingMethodChosen(); });
    };
    // Reads the items again after a type is deleted, so the item grid shows what the table holds
    // after that delete. Closed items are left closed.
    EvaluationTypeSDS->AfterDelete = [this](TDataSet *) {
        if (EvaluationSetupSDS->Active()) {
            EvaluationSetupSDS->Close();
            EvaluationSetupSDS->Open();
        }
    };
    EvaluationSetupSDS->OnNewRecord = [this](TDataSet *) { itemNewRecord(); };
    // The field handlers and formats are set after each open because the fields are looked up on
    // the open dataset, and DefaultClick() closes and reopens it.
    EvaluationSetupSDS->AfterOpen = [this](TDataSet *DataSet) {
        for (const char *name : {"EVALUATION_TYPE_CODE", "EVALUATION_TYPE_NUMBER"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->OnChange = [this](TField *) { itemKeyChanged(); };
        if (TField *code = DataSet->FindField(QStringLiteral("EVALUATION_CODE")))
            code->OnChange = [this](TField *Field) {
                // Setting the text inside the change handler can call the handler again. The
                // comparison ends that: " A1 " is rewritten as "A1", and the second call finds
                // nothing left to trim.
                const QString trimmed = Field->AsString().trimmed();
                if (trimmed != Field->AsString())
                    Field->SetAsString(trimmed);
            };
        if (TField *weight = DataSet->FindField(QStringLiteral("WEIGHT")))
            weight->SetDisplayFormat(QStringLiteral("#0.0"));
    };
    EvaluationTypeSDS->AfterOpen = [](TDataSet *DataSet) {
        if (TField *weight = DataSet->FindField(QStringLiteral("WEIGHT")))
            weight->SetDisplayFormat(QStringLiteral("#0.0"));
    };
}

TClassEvaluationSetupPage::~TClassEvaluationSetupPage()
{
    // The page owns its datasets, and they are destroyed only after this body has run. These two
    // callbacks use the page, so they are cut off first.
    EvaluationTypeSDS->AfterDelete = nullptr;
    EvaluationSetupSDS->OnNewRecord = nullptr;
}

QString TClassEvaluationSetupPage::ChosenWeightingMethod() const
{
    // With nothing selected the index is -1 and the result is empty. This is also the case when
    // the class holds a method that WeightingMethods() doesn't know.
    const int index = WeightingMethodCombo->ItemIndex();
    return index < 0 ? QString() : edu::WeightingMethods().at(index).first;
}

void TClassEvaluationSetupPage::Enter()
{
    // Datasets that are already open are left as they are, so the page can be entered again, as
    // DefaultClick() does, without losing the position in the lists.
    for (TzbvSQLDataSet *dataSet : {GradingSystemSDS, EvaluationTypeSDS, EvaluationSetupSDS})
        if (!dataSet->Active())
            dataSet->Open();
    const QString method = evalFieldText(m_form->ClassDS, "WEIGHTING_METHOD");
    // Stays at -1 when the stored method is blank or unknown, which leaves the combo empty instead
    // of showing a method the class doesn't have.
    int index = -1;
    for (int i = 0; i < edu::WeightingMethods().size(); ++i)
        if (edu::WeightingMethods().at(i).first == method)
            index = i;
    {
        // Signals are blocked while the stored method is put on show. A change that reached
        // weightingMethodChosen() would put the class record into edit mode although the user
        // chose nothing.
        const QSignalBlocker quiet(WeightingMethodCombo);
        WeightingMethodCombo->SetItemIndex(index);
    }
    const bool writable = !m_form->IsReadOnly;
    // Set on each entry, because the form's read-only state can differ from one visit to the next.
    for (TzbvSQLDataSet *dataSet : {EvaluationTypeSDS, EvaluationSetupSDS})
        dataSet->SetReadOnly(m_form->IsReadOnly);
    for (QWidget *control : std::initializer_list<QWidget *>{
             TypeDefaultBtn, ItemDefaultBtn, GradingSystemCombo, WeightingMethodCombo})
        control->setEnabled(writable);
    SetWeightColumns();
}

void TClassEvaluationSetupPage::Leave()
{
    for (TzbvSQLDataSet *dataSet : {EvaluationTypeSDS, EvaluationSetupSDS})
        if (dataSet->Active()) {
            // The pending row is posted before the dataset closes, so leaving the page saves it. A
            // post that throws stops the loop with the dataset still open. The grading systems
            // stay open, as they are only a pick list.
            evalPost(dataSet);
            dataSet->Close();
        }
}

void TClassEvaluationSetupPage::SetWeightColumns()
{
    // Works from the combo and not from the class record, so the columns follow a new choice at
    // once, before the record is posted. Each column is given as field, width and title, separated
    // by tabs.
    const edu::WeightColumns columns = edu::WeightColumnsFor(ChosenWeightingMethod());
    QStringList types{QStringLiteral("EVALUATION_TYPE_CODE\t12\tType")};
    if (columns.TypeWeightShown)
        types.append(QStringLiteral("WEIGHT\t10\tWeight (%)"));
    EvaluationTypeGrid->SetSelected(types);
    QStringList items{QStringLiteral("EVALUATION_TYPE_CODE\t8\tType"),
                      QStringLiteral("EVALUATION_CODE\t10\tCode"),
                      QStringLiteral("EVALUATION_TYPE_NUMBER\t6\tItem #"),
                      QStringLiteral("DESCRIPTION\t25\tDescription")};
    // The title comes from the rules along with the flag, since the meaning of an item's weight
    // depends on the method chosen.
    if (columns.ItemWeightShown)
        items.append(QStringLiteral("WEIGHT\t10\t") + columns.ItemWeightTitle);
    items.append(QStringLiteral("ACTIVE_ITEM\t6\tActive"));
    items.append(QStringLiteral("SORT_ORDER\t6\tOrder"));
    EvaluationSetupGrid->SetSelected(items);
}

void TClassEvaluationSetupPage::weightingMethodChosen()
{
    TDataSet *record = m_form->ClassDS;
    if (record && !m_form->IsReadOnly) {
        // The record is put into edit mode if needed and left there: the new method is stored when
        // the class record is posted, not here.
        if (!evalEditing(record))
            record->Edit();
        record->FieldByName(QStringLiteral("WEIGHTING_METHOD"))
            ->SetAsString(ChosenWeightingMethod());
    }
    // Runs even when no record was written, so the columns match what the combo shows.
    SetWeightColumns();
}

void TClassEvaluationSetupPage::itemNewRecord()
{
    // The new item's place is worked out from the number of items already there. A negative record
    // count is treated as zero, so the first item still gets a valid starting number.
    const int items = EvaluationSetupSDS->RecordCount();
    if (TField *order = EvaluationSetupSDS->FindField(QStringLiteral("SORT_ORDER")))
        order->SetAsInteger(edu::NewItemSortOrder(std::max(0, items)));
    if (TField *active = EvaluationSetupSDS->FindField(QStringLiteral("ACTIVE_ITEM")))
        active->SetAsString(QStringLiteral("T"));
}

void TClassEvaluationSetupPage::itemKeyChanged()
{
    // Suggests a code only for a row being inserted whose code is still empty, so a typed code is
    // never replaced. Once a code has been filled in, later changes to the type or number leave it
    // alone.
    if (m_copying || EvaluationSetupSDS->State() != dsInsert ||
        !evalFieldText(EvaluationSetupSDS, "EVALUATION_CODE").isEmpty())
        return;
    const QString type = evalFieldText(EvaluationSetupSDS, "EVALUATION_TYPE_CODE");
    const QString number = evalFieldText(EvaluationSetupSDS, "EVALUATION_TYPE_NUMBER");
    // Both parts are needed. When the type is entered first, this call ends here, and the change
    // of the number then builds the code, or the other way round.
    if (type.isEmpty() || number.isEmpty())
        return;
    EvaluationSetupSDS->FieldByName(QStringLiteral("EVALUATION_CODE"))
        ->SetAsString(edu::EvaluationItemCode(type, number));
}

void TClassEvaluationSetupPage::DefaultClick(bool Types)
{
    if (m_form->IsReadOnly)
        return;
    if (MessageDlg(Types ? classeval_msg::SCopyTypes : classeval_msg::SCopyItems, mtConfirmation,
                   TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
        return;
    TzbvSQLDataSet *target = Types ? EvaluationTypeSDS : EvaluationSetupSDS;
    // Posts a row still being typed first, so that it counts in the IsEmpty() test below and is in
    // the table when the copy runs.
    evalPost(target);
    // Erasing is offered only when there are rows and the user is SYSDBA. For other users erase
    // stays false and they aren't asked.
    bool erase = false;
    if (target->Active() && !target->IsEmpty() && CurrentUserIsSysDBA()) {
        // Yes erases the old rows, No keeps them and still copies, and Cancel gives up the whole
        // command.
        const TModalResult answer =
            MessageDlg(classeval_msg::SEraseRecords, mtWarning, mbYesNoCancel);
        if (answer == mrCancel)
            return;
        erase = answer == mrYes;
    }
    const TWaitCursor wait;
    TDataSet *record = m_form->ClassDS;
    // The copy works in the database, so pending edits of the class record are posted before it
    // starts.
    evalPost(record);
    // Keeps itemKeyChanged() from suggesting codes during the copy and the reopening below. The
    // old value comes back on return, also when the copy throws.
    const QScopedValueRollback copying(m_copying, true);
    if (Types)
        edu::CopyEvaluationTypesFromClassType(edu::EducationAttachment(), m_form->CurrentClassKey(),
                                              erase);
    else
        edu::CopyEvaluationItemsFromClassType(edu::EducationAttachment(), m_form->CurrentClassKey(),
                                              erase);
    // Enter() takes the weighting method from this record, so it is read again in case copying the
    // types changed the class row.
    if (Types && record)
        record->Refresh();
    // Both lists are reopened whichever was copied, as the open datasets don't see rows written by
    // the copy.
    for (TzbvSQLDataSet *dataSet : {EvaluationTypeSDS, EvaluationSetupSDS}) {
        dataSet->Close();
        dataSet->Open();
    }
    // Applies the combo value, the read-only state and the weight columns to the reopened
    // datasets.
    Enter();
}

// ---------------------------------------------------------------------------------------------
// Evaluation entry

TClassEvaluationPage::TClassEvaluationPage(TCustomClassSessionForm *Form, QWidget *Parent)
    : QWidget(Parent), m_form(Form)
{
    setObjectName(QStringLiteral("EvaluationPage"));
    EvaluationGrid = evalControl<edu::ClassListView>(this, "EvaluationGrid");
    EvaluationGrid->setGeometry(8, 8, 552, 400);
    EvaluationGrid->EnterMovesRight = true;
    m_model = new edu::ClassListModel(this);
    EvaluationGrid->setModel(m_model);

    // The item index is cast to TEvalEntryMode when clicked, and SetEntryMode() sets the enum
    // value as the index, so these four captions must stay in the order of the enum.
    EntryModeGroup = evalChoice(this, "EntryModeGroup", QStringLiteral("Entry Mode:"),
                                {QStringLiteral("&Normal"), QStringLiteral("&Check"),
                                 QStringLiteral("C&ompare"), QStringLiteral("Co&mplete")},
                                0, 568, 8, 110);
    ModeLabel = evalControl<TLabel>(this, "ModeLabel");
    ModeLabel->SetBounds(8, 412, 200, 20);
    ModeLabel->setAutoFillBackground(true);
    MarkOkBtn = evalButton(this, "MarkOkBtn", QStringLiteral("Mark as &OK"),
                           QStringLiteral("Mark this cell as the correct value"), 212, 410);
    // Without a focus policy of its own the button leaves the focus in the grid when clicked, so
    // the current cell stays the one the user is working on.
    MarkOkBtn->setFocusPolicy(Qt::NoFocus);
    ErrorCountLabel = evalControl<TLabel>(this, "ErrorCountLabel");
    ErrorCountLabel->SetCaption(QStringLiteral("Error count:"));
    ErrorCountLabel->SetBounds(330, 414, 120, 16);
    ErrorCountLabel->SetVisible(false);
    EvalCopyBtn = evalButton(this, "EvalCopyBtn", QStringLiteral("Co&py"),
                             QStringLiteral("Copy current value to entire column"), 8, 436, 70);
    // The copy button is enabled only while the grid has the focus, so it must not take the focus
    // when it is clicked.
    EvalCopyBtn->setFocusPolicy(Qt::NoFocus);
    ClearDataBtn = evalButton(this, "ClearDataBtn", QStringLiteral("Clear Data"), {}, 82, 436, 80);
    EvalDefaultBtn =
        evalButton(this, "EvalDefaultBtn", QStringLiteral("Default"),
                   QStringLiteral("Press to create a new evaluation list"), 166, 436, 70);
    EvalInsertBtn = evalButton(this, "EvalInsertBtn", QStringLiteral("+"), {}, 240, 436, 30);
    EvalDeleteBtn = evalButton(this, "EvalDeleteBtn", QStringLiteral("-"), {}, 274, 436, 30);
    EvalEnterRightRadio = evalControl<TRadioButton>(this, "EvalEnterRightRadio");
    EvalEnterRightRadio->SetCaption(QStringLiteral("&Right"));
    EvalEnterRightRadio->SetBounds(312, 438, 60, 20);
    EvalEnterRightRadio->SetChecked(true);
    EvalEnterDownRadio = evalControl<TRadioButton>(this, "EvalEnterDownRadio");
    EvalEnterDownRadio->SetCaption(QStringLiteral("&Down"));
    EvalEnterDownRadio->SetBounds(372, 438, 60, 20);
    EvalSaveBtn =
        evalButton(this, "EvalSaveBtn", QStringLiteral("Save"),
                   QStringLiteral("Save changes to all evaluation records"), 440, 436, 60);
    EvalCancelBtn =
        evalButton(this, "EvalCancelBtn", QStringLiteral("Cancel"),
                   QStringLiteral("Cancel unsaved changes to evaluation records"), 504, 436, 60);
    GradeTypeGroup =
        evalChoice(this, "GradeTypeGroup", QStringLiteral("Grade Type:"),
                   {QStringLiteral("Current"), QStringLiteral("Final")}, 0, 568, 122, 64);
    CalculateBtn = evalButton(this, "CalculateBtn", QStringLiteral("Calculate"),
                              QStringLiteral("Calculate scores and grades"), 568, 190, 120);
    ViewGroup = evalChoice(this, "ViewGroup", QStringLiteral("View:"),
                           {QStringLiteral("Detail"), QStringLiteral("Summary")}, 0, 568, 220, 64);
    RankBtn = evalButton(this, "RankBtn", QStringLiteral("Rank"),
                         QStringLiteral("Calculate ranking of scores"), 568, 288, 120);
    // The index has meaning elsewhere: 0 also shows the second grid column, and 2 replaces the
    // names with the last six digits. Name alone, index 1, is the starting choice.
    DisplayGroup = evalChoice(
        this, "DisplayGroup", QStringLiteral("Display:"),
        {QStringLiteral("Name/SSN"), QStringLiteral("Name"), QStringLiteral("Last6 SSN")}, 1, 568,
        318, 84);
    SortByScoreCheck = evalControl<TCheckBox>(this, "SortByScoreCheck");
    SortByScoreCheck->SetCaption(QStringLiteral("Sort by score"));
    SortByScoreCheck->SetBounds(568, 406, 120, 20);
    EvalReportBtn = evalButton(this, "EvalReportBtn", QStringLiteral("Report"),
                               QStringLiteral("Evaluation chart report"), 568, 430, 56);
    IndReportBtn = evalButton(this, "IndReportBtn", QStringLiteral("Ind. Rpt"),
                              QStringLiteral("Individual scores, 1 page/person"), 626, 430, 62);
    PreviewCheck = evalControl<TCheckBox>(this, "PreviewCheck");
    PreviewCheck->SetCaption(QStringLiteral("Preview"));
    PreviewCheck->SetChecked(true);
    PreviewCheck->SetBounds(568, 458, 90, 20);

    MemberEvaluationLookupDlg =
        edu::NewClassMemberSearch(this, "MemberEvaluationLookupDlg", classeval_msg::SSearchCaption);

    MarkOkBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::MarkOkClick);
    EvalCopyBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::CopyClick);
    ClearDataBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::ClearDataClick);
    EvalDefaultBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::DefaultClick);
    EvalInsertBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::InsertClick);
    EvalDeleteBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::DeleteClick);
    EvalSaveBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::SaveClick);
    EvalCancelBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::CancelClick);
    CalculateBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::CalculateClick);
    RankBtn->OnClick = GuardedClick(this, &TClassEvaluationPage::RankClick);
    EvalReportBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { m_form->EvaluationReportButtonClick(Sender); });
    };
    IndReportBtn->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { m_form->IndividualReportButtonClick(Sender); });
    };
    EntryModeGroup->OnClick = [this](TObject *) {
        // SetEntryMode() moves this group's selection itself. The flag stops such a move from
        // starting a second mode change inside the first.
        if (!m_settingMode)
            RunGuarded(this, [this] { SetEntryMode(TEvalEntryMode(EntryModeGroup->ItemIndex())); });
    };
    const auto enter = [this](TObject *) {
        EvaluationGrid->EnterMovesRight = EvalEnterRightRadio->Checked();
    };
    EvalEnterRightRadio->OnClick = enter;
    EvalEnterDownRadio->OnClick = enter;
    // Matters to the order only while sorting by score is ticked, as it then selects between the
    // current and the final score.
    GradeTypeGroup->OnClick = [this](TObject *) { applySort(); };
    SortByScoreCheck->OnClick = [this](TObject *) { applySort(); };
    ViewGroup->OnClick = [this](TObject *) {
        RunGuarded(this, [this] {
            // The mode is set before the reset because open() reads it to decide between item
            // columns and type columns. The reset also saves pending changes through close().
            EvaluationMode = ViewGroup->ItemIndex() == 1 ? emSummary : emDetail;
            if (IsOpen())
                ResetEvaluation();
        });
    };
    DisplayGroup->OnClick = [this](TObject *) {
        RunGuarded(this, [this] {
            if (IsOpen())
                ResetEvaluation();
        });
    };
    // Button states depend on the grid's focus and current cell, so they are worked out again
    // whenever either changes.
    EvaluationGrid->OnFocusOrCellChange = [this] { SetEvaluationButtonStates(); };
    m_model->OnCellChanged = [this](int Row, int PivotColumn) { cellChanged(Row, PivotColumn); };
    m_model->SetErrorCheck(
        [this](int Row, int PivotColumn) { return isItemError(Row, PivotColumn); });
    // Four calculated columns follow the score columns. Their text is looked up in m_results by
    // member when asked for, so it isn't part of the pivot and isn't written by Apply(). A member
    // without a result gets empty grades, and a missing score is formatted as 0.
    m_model->SetExtraColumns(
        {QStringLiteral("Current~Score"), QStringLiteral("Current~Grade"),
         QStringLiteral("Final~Score"), QStringLiteral("Final~Grade")},
        [this](const edu::PivotRow &Row, int Extra) {
            const edu::RosterResult result = m_results.value(Row.MemberTableId);
            switch (Extra) {
            case 0:
                return edu::FormatFloat(result.CurrentScore.value_or(0), ScoreTotalDecPlaces, true);
            case 1:
                return result.CurrentGrade;
            case 2:
                return edu::FormatFloat(result.FinalScore.value_or(0), ScoreTotalDecPlaces, true);
            default:
                return result.FinalGrade;
            }
        });
    m_model->SetNameText([this](const edu::PivotRow &Row) {
        return Last6SsnDisplay() ? edu::GetLast6SSN(Row.MemberId) : Row.StudentName;
    });
    // No list is open yet, so this sets up the label, the colours and the buttons without touching
    // the class record or loading anything.
    SetEntryMode(eemNormal);
}

TClassEvaluationPage::~TClassEvaluationPage()
{
    // The grid and the model are child objects and outlive this class's own members. The callback
    // is cleared and the model detached so that neither reaches the lists after those are freed.
    EvaluationGrid->OnFocusOrCellChange = nullptr;
    m_model->Reset(nullptr, {});
}

bool TClassEvaluationPage::FinalGradeType() const
{
    return GradeTypeGroup->ItemIndex() == 1;
}

bool TClassEvaluationPage::Last6SsnDisplay() const
{
    return DisplayGroup->ItemIndex() == 2;
}

edu::ClassValuePivot *TClassEvaluationPage::ShownList() const
{
    // Falls back to the entered scores when check mode is on but its list hasn't been built yet.
    // The result is null while the page is closed, which callers have to test.
    return m_entryMode == eemCheck && m_checkList ? m_checkList.get() : m_pivot.get();
}

QStringList TClassEvaluationPage::itemCodes() const
{
    // These are the columns of the loaded list, so in summary view they are evaluation types and
    // not item codes.
    return m_pivot ? m_pivot->Columns() : QStringList();
}

int TClassEvaluationPage::ColumnOf(const QString &Code) const
{
    // An unknown code, or a closed page, gives -1. Otherwise the position in the pivot is turned
    // into a grid column, which lies further right because of the name columns in front.
    const int at = int(itemCodes().indexOf(Code));
    return at < 0 ? -1 : m_model->ColumnOfPivot(at);
}

void TClassEvaluationPage::Enter()
{
    // Each visit starts in detail view, whatever was shown the last time.
    EvaluationMode = emDetail;
    {
        const QScopedValueRollback quiet(m_settingMode, true);
        ViewGroup->SetItemIndex(0);
    }
    // The summary has one column per evaluation type, and the choice is offered here when the
    // class's weighting method is "T". Check and compare work on single items, so they switch it
    // off again.
    ViewGroup->setEnabled(evalFieldText(m_form->ClassDS, "WEIGHTING_METHOD") == QLatin1String("T"));
    if (m_entryMode != eemNormal && m_entryMode != eemComplete)
        ViewGroup->setEnabled(false);
    open();
}

void TClassEvaluationPage::Leave()
{
    close();
}

void TClassEvaluationPage::close()
{
    if (!m_pivot)
        return;
    // Changes are written before anything is released. If Apply() throws, the list and its changes
    // stay open on the page.
    if (m_pivot->HasChanges())
        m_pivot->Apply(edu::EducationAttachment());
    // The model lets go of the list before the list is freed. m_check is kept on purpose: the
    // check values survive a reset and are put into a new list by showList().
    m_model->Reset(nullptr, {});
    m_checkList.reset();
    m_pivot.reset();
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::open()
{
    const TWaitCursor wait;
    fb::Attachment &attachment = edu::EducationAttachment();
    const edu::ClassKey key = m_form->CurrentClassKey();
    // Items and types are read again on each open, so changes made on the set-up page appear as
    // new columns here.
    m_items = edu::ClassEvaluationItems(attachment, key);
    m_types = edu::ClassEvaluationTypes(attachment, key);
    // This must come before the next line, which frees the pivot the model may still be showing.
    // Changes in the old pivot are not saved here; close() does that, and CancelClick() relies on
    // open() leaving them out.
    m_model->Reset(nullptr, {});
    m_pivot = std::make_unique<edu::ClassValuePivot>(edu::EvaluationLayout(), key);
    QStringList titles;
    if (EvaluationMode == emSummary) {
        // The summary fills the same kind of list from a different query, with the types as
        // columns. showList() makes it read-only.
        m_pivot->Load(attachment, m_types, edu::EvaluationSummarySelect());
        titles = m_types;
    } else {
        QStringList codes;
        for (const edu::EvaluationItem &item : m_items) {
            codes.append(item.Code);
            titles.append(item.Code);
        }
        m_pivot->Load(attachment, codes);
    }
    // Needed before showList(), which may sort by these scores.
    loadResults();
    if (m_entryMode == eemCheck)
        createOrLoadCheckCDS();
    showList();
}

void TClassEvaluationPage::loadResults()
{
    m_results = edu::ClassRosterResults(edu::EducationAttachment(), m_form->CurrentClassKey());
}

void TClassEvaluationPage::showList()
{
    // The check list is replaced below, so the model is detached first and given the new list once
    // that is sorted.
    m_model->Reset(nullptr, {});
    if (!m_pivot)
        return;
    if (m_entryMode == eemCheck && m_check) {
        // The copy supplies the members and columns, and then each cell is overwritten with the
        // check value, or emptied if there is none. The person checking therefore never sees the
        // scores entered first, and m_pivot itself isn't changed.
        m_checkList = std::make_unique<edu::ClassValuePivot>(*m_pivot);
        for (int row = 0; row < m_checkList->RowCount(); ++row) {
            const int member = m_checkList->Rows().at(row).MemberTableId;
            for (const QString &code : m_checkList->Columns()) {
                const std::optional<double> cell = m_check->Cell(member, code);
                // Up to 15 significant digits keep a typed score unchanged on its way through
                // double: 87.5 comes back as "87.5".
                m_checkList->SetValue(row, code,
                                      cell ? QString::number(*cell, 'g', 15) : QString());
            }
        }
    }
    const bool summary = EvaluationMode == emSummary;
    m_model->SetDecimals(summary ? ScoreSummaryDecPlaces : ScoreScreenDecPlaces);
    // Summary cells are totals with no single item behind them, and completed grades are closed to
    // entry.
    m_model->SetReadOnly(summary || m_entryMode == eemComplete || m_form->IsReadOnly);
    m_model->SetNameTitle(Last6SsnDisplay() ? QStringLiteral("Last 6 SSN")
                                            : QStringLiteral("Student Name"));
    // Sorted before the list is handed to the model, so the grid starts with the rows in their
    // final order.
    applySort();
    m_model->Reset(ShownList(), ShownList()->Columns());
    const int ch = EvaluationGrid->fontMetrics().averageCharWidth();
    // Widths are in average characters: 25 for a name, 10 for the six digits. Column 1 is hidden
    // unless the first display choice, which shows both, is selected.
    EvaluationGrid->setColumnWidth(0, (Last6SsnDisplay() ? 10 : 25) * ch);
    EvaluationGrid->setColumnHidden(1, DisplayGroup->ItemIndex() != 0);
    // Score columns get 7 characters and the calculated columns after them 8. With three items,
    // columns 2 to 4 are the scores and the wider ones begin at 5.
    for (int column = 2; column < m_model->columnCount(); ++column)
        EvaluationGrid->setColumnWidth(
            column,
            (column >= m_model->ColumnOfPivot(int(ShownList()->Columns().size())) ? 8 : 7) * ch);
    if (m_model->rowCount() > 0)
        EvaluationGrid->setCurrentIndex(m_model->index(0, 0));
    countErrors();
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::applySort()
{
    // Sorts the list on show and leaves the other alone, so in check mode row numbers of the grid
    // need not fit m_pivot. Match the two lists by member, not by row.
    edu::ClassValuePivot *list = ShownList();
    if (!list)
        return;
    if (!SortByScoreCheck->Checked()) {
        list->SortByName();
    } else {
        const bool final = FinalGradeType();
        list->SortDescending([this, final](const edu::PivotRow &Row) {
            const edu::RosterResult result = m_results.value(Row.MemberTableId);
            // A member without a score is ranked as -1e9 and ends up last: scores of 75, none and
            // 91 are listed as 91, 75, none. A real score of 0 still comes before a missing one.
            return (final ? result.FinalScore : result.CurrentScore).value_or(-1e9);
        });
    }
    m_model->Refresh();
}

void TClassEvaluationPage::ResetEvaluation()
{
    // Closing saves pending changes first, so changing the view or the display keeps what was
    // typed.
    close();
    open();
}

void TClassEvaluationPage::createOrLoadCheckCDS()
{
    // A table already in memory wins over the stored one, as it may hold check values that haven't
    // been written yet.
    if (m_check)
        return;
    const QByteArray stored =
        edu::ReadCheckData(edu::EducationAttachment(), m_form->CurrentClassKey());
    if (stored.isEmpty()) {
        newCheckTable();
        return;
    }
    // Stored data that can't be read must not keep the user out of check mode: a message is shown
    // and an empty start is made. The stored bytes stay as they are until SaveCheckCDS() writes
    // over them.
    try {
        m_check = edu::EvalCheckTable::Load(stored);
    } catch (const Exception &) {
        MessageDlg(classeval_msg::SUnusableCheckData, mtError, mbOK);
        newCheckTable();
    }
}

void TClassEvaluationPage::newCheckTable()
{
    // Replaces the whole table, so check values held so far are dropped. Without an open list the
    // old table is kept.
    if (m_pivot)
        m_check = edu::EvalCheckTable::CreateNew(*m_pivot);
}

void TClassEvaluationPage::SaveCheckCDS()
{
    // Without a table in memory nothing is written, so stored check data from an earlier session
    // is left in place.
    if (!m_check)
        return;
    try {
        edu::WriteCheckData(edu::EducationAttachment(), m_form->CurrentClassKey(), m_check->Save());
    } catch (const std::exception &) {
        // Closing goes on: the check data is a working copy.
    }
}

bool TClassEvaluationPage::isItemError(int Row, int PivotColumn) const
{
    // Differences count only in compare mode. The row is tested against the list, but the column
    // is not: callers must pass a valid one, which is why MarkOkClick() and
    // SetEvaluationButtonStates() rule out -1 first.
    if (m_entryMode != eemCompare || !m_check || !m_pivot || Row >= m_pivot->RowCount())
        return false;
    const edu::PivotRow &row = m_pivot->Rows().at(Row);
    const QString code = m_pivot->Columns().at(PivotColumn);
    return m_check->IsCheckError(row.MemberTableId, code, row.Values.value(code));
}

void TClassEvaluationPage::countErrors()
{
    // Counts against the entered scores in m_pivot, also while the check list is on show. Without
    // a list or a check table the count is 0.
    m_errorCount = m_check && m_pivot ? m_check->CountErrors(*m_pivot, itemCodes()) : 0;
    ErrorCountLabel->SetCaption(edu::ErrorCountText(m_errorCount));
    QPalette palette = ErrorCountLabel->palette();
    palette.setColor(QPalette::WindowText, m_errorCount ? Qt::red : Qt::black);
    ErrorCountLabel->setPalette(palette);
}

void TClassEvaluationPage::syncCheckCell(int Row, int PivotColumn)
{
    const edu::PivotRow &row = m_checkList->Rows().at(Row);
    const QString code = m_checkList->Columns().at(PivotColumn);
    const QString text = row.Values.value(code);
    // An empty cell is stored as no value, while "0" is stored as the number 0, so a cleared check
    // cell stays different from a score of zero.
    m_check->SetCell(row.MemberTableId, code,
                     text.isEmpty() ? std::nullopt : std::optional<double>(text.toDouble()));
}

void TClassEvaluationPage::cellChanged(int Row, int PivotColumn)
{
    // In check mode the grid edits the copied list, so the value has to be carried over to m_check
    // or it would be lost when that list is rebuilt. In normal mode the model has already changed
    // m_pivot and just the buttons need updating.
    if (m_entryMode == eemCheck && m_checkList && m_check) {
        syncCheckCell(Row, PivotColumn);
    } else if (m_entryMode == eemCompare && m_check) {
        // A value typed while comparing stands.
        const edu::PivotRow &row = m_pivot->Rows().at(Row);
        const QString code = m_pivot->Columns().at(PivotColumn);
        m_check->Accept(row.MemberTableId, code, row.Values.value(code));
        countErrors();
    }
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::setGradesComplete(bool Complete)
{
    TDataSet *record = m_form->ClassDS;
    if (!record || !record->Active())
        return;
    const QString wanted = Complete ? QStringLiteral("T") : QStringLiteral("F");
    // Leaves the class record alone when the flag already has the wanted value, so an ordinary
    // mode change doesn't cause an edit and a post.
    if (evalFieldText(record, "GRADES_COMPLETE") == wanted)
        return;
    if (!evalEditing(record))
        record->Edit();
    record->FieldByName(QStringLiteral("GRADES_COMPLETE"))->SetAsString(wanted);
    // Posts at once. Other edits pending in the same class record are saved along with the flag.
    record->Post();
}

void TClassEvaluationPage::SetEntryMode(TEvalEntryMode Mode)
{
    // Holds for the whole method, including the message boxes, and is put back on each way out.
    const QScopedValueRollback quiet(m_settingMode, true);
    const TEvalEntryMode previous = m_entryMode;
    if (previous == eemCheck && m_checkList)
        m_checkList.reset();
    // Check data is kept per item, so modes that use it need the detail view. This changes just
    // the setting; the scores are loaded again by ResetEvaluation() at the end.
    const auto switchToDetail = [this] {
        if (EvaluationMode == emSummary) {
            EvaluationMode = emDetail;
            ViewGroup->SetItemIndex(0);
        }
    };
    // Comparing needs something to compare with. If there is no check data in memory or in the
    // database, the user is told so and taken to check mode instead. With the page closed this
    // test has no effect.
    if (Mode == eemCompare && !m_check &&
        edu::ReadCheckData(edu::EducationAttachment(), m_form->CurrentClassKey()).isEmpty() &&
        m_pivot) {
        m_entryMode = eemCheck;
        EntryModeGroup->SetItemIndex(eemCheck);
        MessageDlg(classeval_msg::SEnterCheckFirst, mtError, mbOK);
        Mode = eemCheck;
    }
    if (Mode == eemComplete && m_pivot) {
        const QByteArray stored =
            edu::ReadCheckData(edu::EducationAttachment(), m_form->CurrentClassKey());
        // Loads the table only if one was stored. Calling the loader without stored data would
        // create an empty table, whereas a class that was never checked may be completed without
        // this comparison.
        if (!m_check && !stored.isEmpty())
            createOrLoadCheckCDS();
        if (m_check) {
            switchToDetail();
            const int errors = m_check->CountErrors(*m_pivot, itemCodes());
            // Anything but Yes ends in normal mode, whichever mode the user came from.
            if (errors != 0 && MessageDlg(classeval_msg::UncorrectedErrors(errors), mtWarning,
                                          TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
                Mode = eemNormal;
        }
    }
    // Set before the reload below, as open() and showList() read it to choose the list and its
    // read-only state.
    m_entryMode = Mode;
    EntryModeGroup->SetItemIndex(Mode);
    QString label;
    QColor colour = palette().color(QPalette::Button);
    bool viewEnabled = true;
    // Calculating is offered in normal mode alone; each of the other cases turns it off.
    bool calculate = true;
    switch (Mode) {
    case eemNormal:
        label = classeval_msg::SNormalLabel;
        break;
    case eemCheck:
        switchToDetail();
        if (m_pivot)
            createOrLoadCheckCDS();
        label = classeval_msg::SCheckLabel;
        colour = QColor(Qt::cyan);
        viewEnabled = false;
        calculate = false;
        break;
    case eemCompare:
        switchToDetail();
        if (m_pivot)
            createOrLoadCheckCDS();
        label = classeval_msg::SCompareLabel;
        colour = QColor(Qt::green);
        viewEnabled = false;
        calculate = false;
        break;
    case eemComplete:
        label = classeval_msg::SCompleteLabel;
        colour = QColor(Qt::red);
        calculate = false;
        break;
    }
    ModeLabel->SetCaption(label);
    QPalette labelPalette = ModeLabel->palette();
    labelPalette.setColor(QPalette::Window, colour);
    ModeLabel->setPalette(labelPalette);
    MarkOkBtn->SetVisible(Mode == eemCompare);
    ErrorCountLabel->SetVisible(Mode == eemCompare || Mode == eemComplete);
    ViewGroup->setEnabled(viewEnabled);
    CalculateBtn->SetEnabled(calculate);
    if (m_pivot) {
        // Each change of mode on an open page updates the flag: entering complete mode sets "T",
        // and any other mode sets "F", which reopens completed grades.
        setGradesComplete(Mode == eemComplete);
        ResetEvaluation();
    }
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::SaveClick()
{
    // Writes the entered scores. Check values aren't part of m_pivot and are stored by
    // SaveCheckCDS().
    if (m_pivot)
        m_pivot->Apply(edu::EducationAttachment());
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::CancelClick()
{
    if (!m_pivot)
        return;
    // Dropping the list drops its unsaved changes, and open() reads the stored scores again. Check
    // values stay, because m_check isn't touched.
    m_model->Reset(nullptr, {});
    m_pivot.reset();
    open();
}

void TClassEvaluationPage::DefaultClick()
{
    if (!m_pivot || m_form->IsReadOnly)
        return;
    // The button has two meanings: in normal mode it fills the list of members from the roster, in
    // check mode it starts the check table afresh and leaves the scores alone. In the other modes
    // it does nothing.
    if (m_entryMode == eemNormal) {
        if (MessageDlg(classeval_msg::SAddFromRoster, mtConfirmation,
                       TMsgDlgButtons(mbYes | mbCancel)) != mrYes)
            return;
        if (m_pivot->RowCount() > 0) {
            const TModalResult answer =
                MessageDlg(classatt_msg::SEraseExisting, mtWarning, mbYesNoCancel);
            if (answer == mrCancel)
                return;
            if (answer == mrYes)
                m_pivot->Clear();
        }
        const TWaitCursor wait;
        m_model->Reset(nullptr, {});
        m_pivot->AddFromRoster(edu::EducationAttachment());
        // The check table was made for the earlier members, so a new one is made for the changed
        // list.
        newCheckTable();
        showList();
    } else if (m_entryMode == eemCheck) {
        if (MessageDlg(classeval_msg::SNewCheckList, mtWarning, mbOKCancel) != mrOk)
            return;
        newCheckTable();
        showList();
    }
}

void TClassEvaluationPage::CopyClick()
{
    const QModelIndex current = EvaluationGrid->currentIndex();
    const int column = m_model->PivotColumnOf(current.column());
    edu::ClassValuePivot *list = ShownList();
    // Name and calculated columns have no pivot column and give -1. The flag test covers lists
    // that are read-only, such as the summary or completed grades.
    if (!list || column < 0 || !(m_model->flags(current) & Qt::ItemIsEditable))
        return;
    const TWaitCursor wait;
    const QString code = list->Columns().at(column);
    // Empty cells and zeros are both filled, other scores are kept. Copying 85 into a column
    // holding blank, 0 and 92 gives 85, 85 and 92.
    list->CopyToBlank(code, list->Value(current.row(), code), [](const QString &value) {
        return value.isEmpty() || value.toDouble() == 0;
    });
    // The copy changes the list directly and not through the model's cellChanged(), so each row of
    // the column is carried over to the check table here.
    if (m_entryMode == eemCheck && m_checkList)
        for (int row = 0; row < m_checkList->RowCount(); ++row)
            syncCheckCell(row, column);
    m_model->Refresh();
    EvaluationGrid->setCurrentIndex(current);
    countErrors();
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::ClearDataClick()
{
    edu::ClassValuePivot *list = ShownList();
    if (!list || m_form->IsReadOnly || EvaluationMode == emSummary)
        return;
    if (MessageDlg(classeval_msg::SClearData, mtWarning, mbOKCancel) != mrOk)
        return;
    // Clears the list on show. In check mode that is the copy, so the entered scores survive and
    // just the check values go.
    for (int row = 0; row < list->RowCount(); ++row)
        for (const QString &code : list->Columns())
            list->SetValue(row, code, {});
    if (m_entryMode == eemCheck && m_check)
        m_check->ClearValues();
    m_model->Refresh();
    countErrors();
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::CalculateClick()
{
    // The calculation reads the database, so scores still waiting in the list have to be saved
    // first.
    SaveClick();
    edu::CalculateClassGrades(edu::EducationAttachment(), m_form->CurrentClassKey(),
                              FinalGradeType());
    ResetEvaluation();
    // An open roster would go on showing the old grades. Closing it makes the next open read the
    // new ones.
    if (m_form->MemberRosterSDS->Active())
        m_form->MemberRosterSDS->Close();
}

void TClassEvaluationPage::RankClick()
{
    // As with calculating, unsaved scores have to be in the database before the ranking runs.
    SaveClick();
    edu::RankClass(edu::EducationAttachment(), m_form->CurrentClassKey());
    loadResults();
    if (m_form->MemberRosterSDS->Active())
        m_form->MemberRosterSDS->Close();
}

void TClassEvaluationPage::MarkOkClick()
{
    const QModelIndex current = EvaluationGrid->currentIndex();
    const int column = m_model->PivotColumnOf(current.column());
    // isItemError() is true only in compare mode, so this test also keeps the command from working
    // in the other modes.
    if (!m_pivot || !m_check || column < 0 || !isItemError(current.row(), column))
        return;
    const edu::PivotRow &row = m_pivot->Rows().at(current.row());
    const QString code = m_pivot->Columns().at(column);
    // Settles a difference in favour of the entered score: if 88 was entered and 83 was typed in
    // the check, 88 stands. The score in the list isn't changed.
    m_check->Accept(row.MemberTableId, code, row.Values.value(code));
    countErrors();
    m_model->Refresh();
    EvaluationGrid->setCurrentIndex(current);
    SetEvaluationButtonStates();
}

void TClassEvaluationPage::InsertClick()
{
    if (!m_pivot || m_form->IsReadOnly || EvaluationMode == emSummary)
        return;
    const int chosen = edu::ChooseClassMember(MemberEvaluationLookupDlg);
    // Zero means that no member was chosen.
    if (chosen == 0)
        return;
    AddMember(chosen);
}

void TClassEvaluationPage::AddMember(int MemberTableId)
{
    if (!m_pivot || m_form->IsReadOnly)
        return;
    // The rows are about to change, so the model is detached first; showList() sorts the new
    // member in and attaches the list again.
    m_model->Reset(nullptr, {});
    m_pivot->AddMember(edu::EducationAttachment(), MemberTableId);
    showList();
}

void TClassEvaluationPage::DeleteClick()
{
    const QModelIndex current = EvaluationGrid->currentIndex();
    // Check mode is ruled out because the grid then shows the copied list, whose rows can be in
    // another order than m_pivot. The same row number could belong to a different member.
    if (!m_pivot || !current.isValid() || m_form->IsReadOnly || m_entryMode == eemCheck)
        return;
    if (!ConfirmByTyping(classatt_msg::SDeleteCaption, classeval_msg::SDeletePrompt,
                         classatt_msg::SDeleteAnswer))
        return;
    m_model->Reset(nullptr, {});
    // The index was taken before the reset. It keeps its plain row number, which is still right
    // because m_pivot hasn't been sorted since.
    m_pivot->DeleteRow(current.row());
    showList();
}

void TClassEvaluationPage::SetEvaluationButtonStates()
{
    const bool open = m_pivot != nullptr;
    const bool detail = EvaluationMode == emDetail;
    // Looks at the entered scores only, so typing check values doesn't enable Save or Cancel.
    const bool changes = open && detail && m_pivot->HasChanges();
    EvalSaveBtn->SetEnabled(changes);
    EvalCancelBtn->SetEnabled(changes);
    EvalCopyBtn->SetEnabled(open && detail && EvaluationGrid->hasFocus());
    const QModelIndex current = EvaluationGrid->currentIndex();
    const int column = current.isValid() ? m_model->PivotColumnOf(current.column()) : -1;
    // The column test comes first because isItemError() needs a valid pivot column; there is none
    // on a name cell or without a current cell.
    MarkOkBtn->SetEnabled(m_entryMode == eemCompare && column >= 0 &&
                          isItemError(current.row(), column));
    // Completed grades block these commands even in a class that is otherwise open to changes.
    const bool writable = open && !m_form->IsReadOnly && m_entryMode != eemComplete;
    for (TButton *button : {EvalDefaultBtn, EvalInsertBtn, EvalDeleteBtn, ClearDataBtn})
        button->SetEnabled(writable);
}
