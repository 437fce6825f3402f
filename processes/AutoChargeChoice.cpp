/*
 * Creates groups of charges from stored definitions. The Charge button loads the selected
 * definition, asks for period, quantity and amount, has the user confirm the member count, and
 * then lets AutoChargeRun make the charges behind a progress window. The question dialog must be
 * given its definition by Setup before Answers is read, since both choose the page from it. Errors
 * gathered by the run are shown in a grid afterwards, and virtual hooks let derived lists step in
 * around the dialog and the calculation. The editor at the end works on the list's own edit data
 * set.
 */
#include "processes/AutoChargeChoice.h"

#include "platform/core/FileReaders.h"

#include "controls/Prtgrid.h"
#include "controls/frmProgress.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "dues/engine/ChargeCalcForm.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Spin.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"
#include "processes/core/QueryFieldsSQL.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScopeGuard>

using choiceparts::named;
namespace acmsg = autocharge_messages;
using namespace autocharge_dialog_messages;
using processes::AutoChargeAnswers;
using processes::AutoChargeDefinition;
using processes::TAutoChargeMethod;

namespace autocharge_dialog_messages {
// Quotes the text just as it was typed, so the user can see which character was refused.
QString AmountFormat(const QString &text)
{
    return QStringLiteral("Charge amount format of \"") + text +
           QStringLiteral("\" is incorrect. Use only numbers, decimal point, and minus sign.");
}
} // namespace autocharge_dialog_messages

namespace {

TLabel *acLabel(QWidget *parent, const QString &text, int left, int top, int width = 420)
{
    auto *label = new TLabel(parent);
    label->SetCaption(text);
    label->SetBounds(left, top, width, 18);
    return label;
}

// The pages share one place on the form and start hidden; Setup shows exactly one of them.
TPanel *acPage(QWidget *parent, const char *name, const QString &heading)
{
    auto *page = named<TPanel>(parent, name);
    page->SetBounds(8, 40, 744, 250);
    page->setVisible(false);
    acLabel(page, heading, 8, 8, 500);
    return page;
}

// The minimum of 1 means a quantity read from these controls is at least one charge; the upper
// limit is chosen per page.
TSpinEdit *acSpin(QWidget *parent, const char *name, int max, int left, int top)
{
    auto *spin = named<TSpinEdit>(parent, name);
    spin->SetMinValue(1);
    spin->SetMaxValue(max);
    spin->SetValue(1);
    spin->SetBounds(left, top, 80, 23);
    return spin;
}

// The kind of period is not known yet when the control is made; Setup sets it from the definition.
TzbvDBPeriodSpin *acPeriod(QWidget *parent, const char *name, int left, int top)
{
    auto *edit = named<TzbvDBPeriodSpin>(parent, name);
    edit->SetBounds(left, top, 120, 23);
    return edit;
}

TRadioButton *acRadio(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *radio = named<TRadioButton>(parent, name);
    radio->SetCaption(caption);
    radio->SetBounds(left, top, 220, 20);
    return radio;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The question dialog

TCustomAutoChargeQuantityDateForm::TCustomAutoChargeQuantityDateForm(QWidget *AOwner)
    : TForm(AOwner)
{
    // Builds all pages once, before any definition is known, which is why the title is empty until
    // Setup.
    SetCaption(QStringLiteral("Create Automatic Charges"));
    resize(760, 400);
    TitleLabel = acLabel(this, QString(), 8, 10, 520);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));

    ContinuousPage = acPage(this, "ContinuousPage", SContinuousHeading);
    acLabel(ContinuousPage, QStringLiteral("Charge Method: "), 8, 32);
    UpToRadio = acRadio(ContinuousPage, "UpToRadio", QStringLiteral("Up to a period:"), 8, 54);
    UpToPeriodEdit = acPeriod(ContinuousPage, "UpToPeriodEdit", 240, 52);
    acLabel(ContinuousPage,
            QStringLiteral("Charges will be created beginning after the member's charge-through "
                           "date and continuing until the selected period."),
            24, 78, 710);
    acLabel(ContinuousPage,
            QStringLiteral("Only members with charge-through dates before the selected period "
                           "will be included."),
            24, 96, 710);
    BeginAtRadio =
        acRadio(ContinuousPage, "BeginAtRadio", QStringLiteral("Beginning at a period:"), 8, 126);
    BeginAtPeriodEdit = acPeriod(ContinuousPage, "BeginAtPeriodEdit", 240, 124);
    acLabel(ContinuousPage, QStringLiteral("Number of charges to create:"), 24, 152, 200);
    BeginAtQuantityEdit = acSpin(ContinuousPage, "BeginAtQuantityEdit", 9999, 240, 150);
    acLabel(ContinuousPage,
            QStringLiteral("Charges will be created beginning at the selected period."), 24, 178,
            710);
    acLabel(ContinuousPage,
            QStringLiteral("Only members who have been charged up through the period immediately "
                           "before the selected period will be included."),
            24, 196, 710);
    // Checked before the handlers are attached, so nothing reacts here; Setup brings the enabled
    // states in line when it shows this page.
    UpToRadio->SetChecked(true);
    UpToRadio->OnClick = [this](TObject *) { UpdateContinuousControls(); };
    BeginAtRadio->OnClick = [this](TObject *) { UpdateContinuousControls(); };
    // The toggled signal also covers changes made in code. One connection is enough for both
    // radios, because Qt unchecks one when its sibling on the same parent is checked.
    QObject::connect(UpToRadio, &QRadioButton::toggled, this,
                     [this] { UpdateContinuousControls(); });

    DiscontinuousPage = acPage(this, "DiscontinuousPage", SDiscontinuousHeading);
    acLabel(DiscontinuousPage, QStringLiteral("Charges will be created beginning at the period:"),
            8, 34, 300);
    DiscontPeriodEdit = acPeriod(DiscontinuousPage, "DiscontPeriodEdit", 320, 32);
    acLabel(DiscontinuousPage, QStringLiteral("Number of charges to create:"), 8, 64, 300);
    DiscontQuantityEdit = acSpin(DiscontinuousPage, "DiscontQuantityEdit", 999, 320, 62);
    acLabel(DiscontinuousPage, QStringLiteral("Member Included: "), 8, 96);
    AllSelectedRadio =
        acRadio(DiscontinuousPage, "AllSelectedRadio", QStringLiteral("All Selected"), 8, 118);
    acLabel(DiscontinuousPage,
            QStringLiteral("Charges are created for all members selected in the query, even if "
                           "they have charge-through dates past the selected period."),
            24, 140, 710);
    ByChargeThruRadio = acRadio(DiscontinuousPage, "ByChargeThruRadio",
                                QStringLiteral("By Charge-Through Date"), 8, 166);
    acLabel(DiscontinuousPage,
            QStringLiteral("Charges are only created for selected members if they have "
                           "charge-through dates before the selected period."),
            24, 188, 710);
    // The radios here have a different parent from those of the continuous page, so the two pairs
    // do not uncheck each other. With this default, ByChargeThruDate is false unless the user
    // picks the other one.
    AllSelectedRadio->SetChecked(true);

    NonPeriodPage = acPage(this, "NonPeriodPage", SNonPeriodHeading);
    acLabel(NonPeriodPage, QStringLiteral("Number of charges to create:"), 8, 34, 200);
    NonPeriodQuantityEdit = acSpin(NonPeriodPage, "NonPeriodQuantityEdit", 999, 220, 32);
    // The label and the edit sit on a panel of their own so that Setup can hide them together when
    // the user does not enter the cost.
    AmountPanel = named<TPanel>(NonPeriodPage, "AmountPanel");
    AmountPanel->SetBounds(8, 64, 500, 40);
    acLabel(AmountPanel, QStringLiteral("Enter amount of charge:"), 0, 10, 200);
    AmountEdit = named<TEdit>(AmountPanel, "AmountEdit");
    AmountEdit->SetBounds(212, 8, 120, 23);
    // Lets through an optional minus sign, digits and up to two decimals, so "12.345" and "1,000"
    // cannot be typed. Each part is optional, so a lone "-" also passes; that is why the text is
    // read again when the field is left.
    AmountEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*(\\.[0-9]{0,2})?")), AmountEdit));
    AmountEdit->OnExit = [this](TObject *) { AmountEditExit(); };

    // Placed on the form itself and not on a page, because the charge date applies to all charge
    // methods.
    acLabel(this, QStringLiteral("Date and Time of Charge:"), 8, 300, 180);
    ChargeDateTimePicker = named<TDateTimePicker>(this, "ChargeDateTimePicker");
    ChargeDateTimePicker->SetBounds(200, 298, 200, 23);
    UseHistoryCheck = named<TCheckBox>(this, "UseHistoryCheck");
    UseHistoryCheck->SetCaption(QStringLiteral("Use Existing History?"));
    UseHistoryCheck->SetHint(QStringLiteral("Check to use history data for charge calculation"));
    UseHistoryCheck->setVisible(false);
    CreateHistoryCheck = named<TCheckBox>(this, "CreateHistoryCheck");
    CreateHistoryCheck->SetCaption(QStringLiteral("Create New History?"));
    CreateHistoryCheck->SetHint(
        QStringLiteral("Check to create new history records when charges are made"));
    // Hidden but checked, so Answers reports CreateHistory as true unless other code changes the
    // box.
    CreateHistoryCheck->SetChecked(true);
    CreateHistoryCheck->setVisible(false);

    OKButton = named<TButton>(this, "OKButton");
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->SetBounds(560, 350, 85, 27);
    // GetUserParameters takes mrOk as the only accepting result of the shown dialog; closing it in
    // another way ends the run before anything is counted.
    OKButton->SetModalResult(mrOk);
    OKButton->SetDefault(true);
    CancelButton = named<TButton>(this, "CancelButton");
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetBounds(652, 350, 85, 27);
    CancelButton->SetModalResult(mrCancel);
    CancelButton->SetCancel(true);
    AdvancedButton = named<TButton>(this, "AdvancedButton");
    AdvancedButton->SetCaption(QStringLiteral("Advanced"));
    AdvancedButton->setVisible(false);
}

// Only the fields of the chosen method can be edited. Answers looks at the same radio, so what is
// left in a disabled field is not used.
void TCustomAutoChargeQuantityDateForm::UpdateContinuousControls()
{
    const bool upTo = UpToRadio->Checked();
    UpToPeriodEdit->setEnabled(upTo);
    BeginAtPeriodEdit->setEnabled(!upTo);
    BeginAtQuantityEdit->setEnabled(!upTo);
}

// Keeps a copy of the definition for Answers. PeriodBased is tested before Discontinuous, so the
// latter has no effect on a definition without periods; Answers tests in the same order, and the
// two must be changed together or the answers would come from a hidden page.
void TCustomAutoChargeQuantityDateForm::Setup(const AutoChargeDefinition &definition,
                                              TDateTime period, TDateTime now)
{
    m_def = definition;
    TitleLabel->SetCaption(acmsg::Title(definition.Description));
    ContinuousPage->setVisible(false);
    DiscontinuousPage->setVisible(false);
    NonPeriodPage->setVisible(false);
    if (!definition.PeriodBased) {
        NonPeriodPage->setVisible(true);
        // The amount is asked for only when the definition leaves the cost to the user, the same
        // flag Answers checks before it reads the field.
        AmountPanel->setVisible(definition.UserInputsCost);
    } else if (definition.Discontinuous) {
        DiscontinuousPage->setVisible(true);
        DiscontPeriodEdit->SetPeriodType(definition.PeriodType);
        DiscontPeriodEdit->SetDate(period);
    } else {
        ContinuousPage->setVisible(true);
        // Both period fields start with the same proposed period, so switching the radio does not
        // leave an unset date.
        for (TzbvDBPeriodSpin *edit : {UpToPeriodEdit, BeginAtPeriodEdit}) {
            edit->SetPeriodType(definition.PeriodType);
            edit->SetDate(period);
        }
        UpdateContinuousControls();
    }
    ChargeDateTimePicker->SetDateTime(now);
}

// An empty field is accepted and simply means no typed amount. Text that cannot be read keeps the
// user in the field with a message and returns false; a readable amount is rewritten, for example
// "5" as "5.00".
bool TCustomAutoChargeQuantityDateForm::AmountEditExit()
{
    const QString text = AmountEdit->Text().trimmed();
    if (text.isEmpty())
        return true;
    Decimal amount;
    // Read as the imports read amounts: "12,3,4" is no amount, not 1234.
    if (!ReadFileAmount(text, amount)) {
        AmountEdit->setFocus();
        MessageDlg(AmountFormat(text), mtError, mbOK);
        return false;
    }
    // Shown with two decimals and no group separators, so the run reads back the same number.
    AmountEdit->SetText(amount.toString(2));
    return true;
}

// Fills only what the chosen method needs and leaves the other members at their defaults. With a
// continuous definition, "Beginning at a period" and a count of 3, the result is cmContFromPeriod
// with that period and Quantity 3.
AutoChargeAnswers TCustomAutoChargeQuantityDateForm::Answers() const
{
    AutoChargeAnswers a;
    if (!m_def.PeriodBased) {
        // This page has no period field, so Period is left alone here; GetUserParameters supplies
        // one for cumulative definitions.
        a.ChargeMethod = TAutoChargeMethod::cmNonDate;
        a.Quantity = NonPeriodQuantityEdit->Value();
        // TypedAmount is set only when the definition asks for an amount and the text can be read;
        // an empty field leaves it unset, which is different from an amount of zero.
        Decimal amount;
        if (m_def.UserInputsCost && !AmountEdit->Text().trimmed().isEmpty() &&
            ReadFileAmount(AmountEdit->Text(), amount))
            a.TypedAmount = amount;
    } else if (m_def.Discontinuous) {
        a.ChargeMethod = TAutoChargeMethod::cmDiscontFromPeriod;
        a.Period = DiscontPeriodEdit->GetDate();
        a.Quantity = DiscontQuantityEdit->Value();
        a.ByChargeThruDate = ByChargeThruRadio->Checked();
    } else if (UpToRadio->Checked()) {
        // No quantity is set for this method, because the end period decides how many charges each
        // member gets.
        a.ChargeMethod = TAutoChargeMethod::cmContToPeriod;
        a.Period = UpToPeriodEdit->GetDate();
    } else {
        a.ChargeMethod = TAutoChargeMethod::cmContFromPeriod;
        a.Period = BeginAtPeriodEdit->GetDate();
        a.Quantity = BeginAtQuantityEdit->Value();
    }
    a.CreateHistory = CreateHistoryCheck->Checked();
    a.ChargeDateTime = ChargeDateTimePicker->DateTime();
    return a;
}

// ---------------------------------------------------------------------------------------------
// The error grid

TErrorForm::TErrorForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Error Grid"));
    resize(640, 420);
    // The errors live in a data set in memory. Its columns have to be defined before
    // CreateDataSet, which builds the structure from them.
    ErrorCDS = new TzbvClientDataSet(this);
    ErrorCDS->setObjectName(QStringLiteral("ErrorCDS"));
    ErrorCDS->FieldDefs().Add(QStringLiteral("Member_Name"), ftString, 75);
    ErrorCDS->FieldDefs().Add(QStringLiteral("Member_ID"), ftString, 11);
    ErrorCDS->FieldDefs().Add(QStringLiteral("Error_Message"), ftString, 200);
    ErrorCDS->CreateDataSet();
    // One data source serves the navigator, the grid and the printing, so all three work on the
    // same rows.
    auto *source = new TDataSource(this);
    source->SetDataSet(ErrorCDS);
    ErrorNavigator = named<TzbvDBNavigator>(this, "ErrorNavigator");
    ErrorNavigator->SetDataSource(source);
    ErrorNavigator->SetBounds(8, 8, 240, 25);
    PrintButton = named<TButton>(this, "PrintButton");
    PrintButton->SetCaption(QStringLiteral("Print"));
    PrintButton->SetBounds(256, 8, 75, 25);
    PrintButton->OnClick = [this](TObject *) { PrintClick(); };
    ErrorGrid = named<TDBGrid>(this, "ErrorGrid");
    ErrorGrid->SetDataSource(source);
    ErrorGrid->SetBounds(8, 40, 620, 370);
}

// Adds to the rows already there without clearing them, so it is meant to be called once per
// window. Appending leaves the last row current; First goes back to the start of the list.
void TErrorForm::SetErrors(const std::vector<processes::AutoChargeError> &errors)
{
    for (const processes::AutoChargeError &e : errors) {
        ErrorCDS->Append();
        ErrorCDS->FieldByName(QStringLiteral("Member_Name"))->SetAsString(e.Member_Name);
        ErrorCDS->FieldByName(QStringLiteral("Member_ID"))->SetAsString(e.Member_ID);
        ErrorCDS->FieldByName(QStringLiteral("Error_Message"))->SetAsString(e.Error_Message);
        ErrorCDS->Post();
    }
    ErrorCDS->First();
}

// Prints from the grid's data source with the window caption as header.
void TErrorForm::PrintClick()
{
    TPrintGrid printer(this);
    printer.SetGridDataSource(ErrorGrid->DataSource());
    printer.SetHeader(Caption());
    printer.PrintDialog();
}

// ---------------------------------------------------------------------------------------------
// The list and the run

TCustomAutoChargeChoiceForm::TCustomAutoChargeChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Automatic Charges"));
    // The helper returns two data sets: View for the list, and Edit for one definition found by
    // its code, which ChargeTBClick passes as the first query parameter.
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "AutoChargeLookupSDS", QStringLiteral("AUTO_CHARGE"),
        QStringLiteral("AUTO_CHARGE_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Charge_Code"),
         QStringLiteral("Next_Charge_Date")},
        QStringLiteral("Automatic Charge"), QStringLiteral("TAutoChargeEntryForm"));
    AutoChargeLookupSDS = list.View;
    EditDataSet = list.Edit;
    // The handler reads the ChargeTB member when it is clicked and not now, so it is fine that the
    // member is assigned only after the helper returns.
    ChargeTB = processes::AddRunButton(*this, "ChargeTB", QStringLiteral("Charge"),
                                       QStringLiteral("Create a group of charges"),
                                       [this] { ChargeTBClick(ChargeTB); });
}

TCustomAutoChargeChoiceForm::~TCustomAutoChargeChoiceForm() = default;

// Sets the button once at creation, after the base has done its own part, so it starts out
// matching the selection.
void TCustomAutoChargeChoiceForm::FormCreate(TObject *Sender)
{
    TListChoiceEntryForm::FormCreate(Sender);
    UpdateChargeButton();
}

// Charging needs a selected definition. ChargeTBClick checks this again, because it can also be
// called without the button.
void TCustomAutoChargeChoiceForm::UpdateChargeButton()
{
    ChargeTB->setEnabled(DBListViewer->Selected() != nullptr);
}

// Starts a definition by its code, as if it had been selected and the button clicked; a code that
// cannot be selected does nothing.
void TCustomAutoChargeChoiceForm::run(const QString &code)
{
    if (SetSelection(code))
        ChargeTBClick(ChargeTB);
}

// The run asks for gross pay and employer through callbacks that end in these two virtual methods.
// The base has no source for either and answers with a default Decimal and an empty text.
Decimal TCustomAutoChargeChoiceForm::GetMemberGross(int, TDateTime)
{
    return Decimal();
}

QString TCustomAutoChargeChoiceForm::GetMemberEmployer(int)
{
    return QString();
}

// Called after Setup and before the dialog is shown, so an override can still change what Setup
// put into the controls.
void TCustomAutoChargeChoiceForm::BeforeShowQuantityDateForm(TCustomAutoChargeQuantityDateForm *,
                                                             const AutoChargeDefinition &)
{
}

// Called only when the dialog was accepted, and after the answers were taken; changes an override
// makes to the controls no longer reach the run.
void TCustomAutoChargeChoiceForm::AfterShowQuantityDateForm(TCustomAutoChargeQuantityDateForm *,
                                                            const AutoChargeDefinition &)
{
}

void TCustomAutoChargeChoiceForm::BeforeCalculateCharge(TChargeCalcForm &) {}

// Reads the query columns of EditDataSet, which must be open on the definition being run;
// ChargeTBClick opens it first.
QString TCustomAutoChargeChoiceForm::ParseUsersSQL()
{
    QString sql;
    processes::QueryFieldsSQL().GetSQLFromQueryFields(
        EditDataSet->FieldByName(QStringLiteral("CHARGE_QUERY"))->AsString(),
        EditDataSet->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(), sql);
    return sql;
}

// Returns false on cancel and leaves the caller's answers untouched. AnswerDialog, when set,
// replaces the modal dialog, but the hooks and the reading of the answers stay the same.
bool TCustomAutoChargeChoiceForm::GetUserParameters(processes::AutoChargeRun &run,
                                                    AutoChargeAnswers &answers)
{
    auto *dialog = TForm::Create<TAutoChargeQuantityDateForm>(this);
    th::FormGuard guard(dialog);
    dialog->Setup(run.Definition(), run.ProposedPeriod(Date()), Now());
    BeforeShowQuantityDateForm(dialog, run.Definition());
    const bool ok = AnswerDialog ? AnswerDialog(*dialog) : dialog->ShowModal() == mrOk;
    if (!ok)
        return false;
    answers = dialog->Answers();
    // The page without periods asks for none, yet a cumulative definition needs one, so it gets
    // the period the run itself proposes for today.
    if (answers.ChargeMethod == TAutoChargeMethod::cmNonDate && run.Definition().Cumulative)
        answers.Period = run.ProposedPeriod(Date());
    AfterShowQuantityDateForm(dialog, run.Definition());
    return true;
}

// The steps build on each other: the record is opened before its query is parsed, the answers are
// needed for the count, and the count is confirmed before Run is called.
void TCustomAutoChargeChoiceForm::ChargeTBClick(TObject *)
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return;
    // Copied out of the list item, because the refresh after the run may replace the items and the
    // code is needed again to restore the selection.
    const QString code = item->Caption();
    EditDataSet->Close();
    EditDataSet->QueryParams()[0].SetAsString(code);
    EditDataSet->Open();
    // Anything but exactly one record, such as a definition deleted in the meantime, ends the
    // click quietly and keeps the results of the last run.
    if (EditDataSet->RecordCount() != 1)
        return;
    // Cleared before the questions, so a run that is cancelled later leaves no errors and a count
    // of 0.
    Errors.clear();
    MembersProcessed = 0;

    TDatabase *db = processes::UpdateConnection();
    // The scope guard deletes the calculator on every way out, exceptions included. It is declared
    // before the run, which is given the calculator, so the run is destroyed first.
    auto *calc = new TChargeCalcForm(this);
    const auto freeCalc = qScopeGuard([calc] { delete calc; });
    BindChargeCalcToDatabase(*calc);
    if (OnCalculatorCreated)
        OnCalculatorCreated(*calc);
    processes::AutoChargeRun run(db->Attachment(), *calc);
    // Takes the parsed SQL along with the code, so the edit data set is not needed for the query
    // after this. The check follows at once; if it throws, the user is not asked anything.
    run.LoadDefinition(code, ParseUsersSQL());
    run.CheckQuery();

    AutoChargeAnswers answers;
    if (!GetUserParameters(run, answers))
        return;
    int count = 0;
    try {
        // Counted only now because the count depends on the answers, for example on the selected
        // period. An SQL error is shown and ends the run; other exceptions go on to the caller.
        count = run.CountMembers(answers);
    } catch (const processes::EAutoChargeSQL &e) {
        MessageDlg(e.Message(), mtError, mbOK);
        return;
    }
    // Run is not called before this question, and only Yes leads on to it; the question also
    // appears for a count of 0.
    if (MessageDlg(acmsg::ConfirmCount(count), mtConfirmation, mbYesNo) != mrYes)
        return;

    auto *progress = TForm::Create<TfrmProgress>(this);
    {
        // The block ends before the messages and the error grid, so the progress window's guard
        // and the wait cursor are finished by then, also when Run throws.
        th::FormGuard guard(progress);
        progress->SetMax(count);
        progress->SetComment(acmsg::SCreating);
        progress->Show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // The login name of the connection is the fallback; the current user of the main database
        // replaces it when that database is a TzbvDatabase.
        run.UserID = db->Params().Values(QStringLiteral("User_Name"));
        if (auto *main =
                qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName)))
            run.UserID = main->GetCurrentUserID();
        run.ChargeQuantityMethod = ChargeQuantityMethod;
        // The callback holds the bare progress pointer while the run object outlives this block,
        // so nothing may call Run or ShowProgress after the block.
        run.ShowProgress = [progress](const QString &text) { progress->SetComment(text); };
        // Run works on the window's own thread, so events are handled in between to let the
        // progress window repaint.
        run.ProcessMessages = [] { QCoreApplication::processEvents(); };
        run.GetMemberGross = [this](int member, TDateTime period) {
            return GetMemberGross(member, period);
        };
        run.GetMemberEmployer = [this](int member) { return GetMemberEmployer(member); };
        run.BeforeCalculateCharge = [this](TChargeCalcForm &c) { BeforeCalculateCharge(c); };
        // Closed before the charges are made, as the run already has the definition and the SQL.
        EditDataSet->Close();
        MembersProcessed = run.Run(answers, count);
        // Moves the bar to its end whatever number of members was processed.
        progress->SetPosition(count);
    }
    // Copied into the form so the errors can still be read after the run object is gone.
    Errors = run.Errors;
    // The list shows the new next date; the definition run stays selected.
    RefreshDataProc(this);
    SetSelection(code);
    UpdateChargeButton();
    if (!Errors.empty()) {
        // The grid is built and filled even when AnswerDialog is set; only the modal display is
        // left out, so a test does not wait for a user.
        MessageDlg(acmsg::SErrorsFound, mtError, mbOK);
        auto *grid = TForm::Create<TErrorForm>(this);
        th::FormGuard guard(grid);
        grid->SetErrors(Errors);
        if (!AnswerDialog)
            grid->ShowModal();
    }
    // Shown after a run with errors too, with the number of members Run returned. The hook comes
    // last, when the list is already refreshed and the messages are closed.
    MessageDlg(acmsg::Complete(MembersProcessed), mtInformation, mbOK);
    AfterCreateCharges();
}

// ---------------------------------------------------------------------------------------------
// The editor

TCustomAutoChargeEntryForm::TCustomAutoChargeEntryForm(QWidget *AOwner) : TProcessEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Automatic Charge"));
    resize(640, 520);
    // The query and reminder controls come from the base form; here they are only placed and bound
    // to this table's columns, the reminder date to NEXT_CHARGE_DATE.
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 64, 600, 280);
    ReminderGroup->SetBounds(8, 352, 600, 112);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("CHARGE_QUERY"));
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_CHARGE_DATE"));
    NextReminderDateLabel->SetCaption(QStringLiteral("Next Charge Date"));
    // Binds and places a control and returns it with its own type, so each field is made in one
    // expression. All share the top of 28 and leave gaps of 8: the code field ends at 8 + 120 =
    // 128 and the description starts at 136.
    const auto control = [this](auto *c, const char *field, int left, int width) {
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetBounds(left, 28, width, 23);
        return c;
    };
    CodeEdit = control(named<TDBEdit>(BasicSheet, "CodeEdit"), "AUTO_CHARGE_CODE", 8, 120);
    DescriptionEdit =
        control(named<TDBEdit>(BasicSheet, "DescriptionEdit"), "DESCRIPTION", 136, 280);
    ChargeCodeCombo =
        control(named<TDBComboBox>(BasicSheet, "ChargeCodeCombo"), "CHARGE_CODE", 424, 184);
    // Without free typing, a charge code can only be picked from the items FormShow loads.
    ChargeCodeCombo->SetStyle(csDropDownList);
    acLabel(BasicSheet, QStringLiteral("Auto Charge Code"), 8, 10, 120)->SetFocusControl(CodeEdit);
    acLabel(BasicSheet, QStringLiteral("Description"), 136, 10, 120)
        ->SetFocusControl(DescriptionEdit);
    acLabel(BasicSheet, QStringLiteral("Charge Code"), 424, 10, 120)
        ->SetFocusControl(ChargeCodeCombo);
}

// The list that opened the editor is expected as its parent; with another parent m_list stays null
// and FormShow leaves the data source as it is.
void TCustomAutoChargeEntryForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

// Takes the list's edit data set only when no data set was assigned before, so one set by the
// caller is kept.
void TCustomAutoChargeEntryForm::FormShow(TObject *Sender)
{
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    TzbvSQLDataSet codes(this);
    codes.SetDatabaseName(framework::MainDatabaseName);
    codes.SQL().SetText(QStringLiteral(
        "SELECT CHARGE_CODE, DESCRIPTION, DATE_VARIABLE_TYPE FROM CHARGE_TYPE ORDER BY "
        "CHARGE_CODE"));
    // Each item has the text to show, a tab and the value to store. A code AB with description Fee
    // and type X becomes "AB   Fee   X", tab, "AB"; the mapped list shows the first part and
    // writes AB to the field.
    QStringList items;
    try {
        codes.Open();
        for (codes.First(); !codes.Eof(); codes.Next()) {
            const QString code = codes.Fields()[0]->AsString().trimmed();
            items << code + QStringLiteral("   ") + codes.Fields()[1]->AsString().trimmed() +
                         QStringLiteral("   ") + codes.Fields()[2]->AsString().trimmed() +
                         QLatin1Char('\t') + code;
        }
    } catch (const Exception &) {
        // A failed read drops the items gathered so far, so the editor still opens but with an
        // empty list and not half a one.
        items.clear();
    }
    ChargeCodeCombo->SetItems(items);
    ChargeCodeCombo->SetMapList(true);
    // The base runs last, when the data set and the list items are in place.
    TProcessEntryForm::FormShow(Sender);
}

void InstallAutoChargeForms()
{
    // Both are needed: the list names its editor only by the text "TAutoChargeEntryForm", so that
    // class has to be registered to be found.
    RegisterFormType<TAutoChargeChoiceForm>();
    RegisterFormType<TAutoChargeEntryForm>();
}
