/*
 * Keeps a grid of stewards in step with the database and with one target month. RefreshList is the
 * centre: it loads the exception months into m_exceptionMonths and then opens the dataset, whose
 * calculated fields combine that map, the row's dates and the target month into the months owed.
 * Edits in the grid go through the dataset, while adding a steward, choosing months and moving
 * paid-to dates go through a StewardStore on the update connection. Those actions therefore post
 * the row in edit first and reload the list after a change. The month chooser works on an
 * in-memory dataset and writes nothing to the database itself.
 */
#include "organisation/StewardForm.h"

#include "controls/core/zbvPeriods.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"
#include "framework/core/CustomForm.h"
#include "framework/core/GenutilNames.h"
#include "framework/zbvDBLookupDlg.h"
#include "organisation/StewardConnection.h"
#include "organisation/StewardGridTicks.h"
#include "organisation/StewardMainWindow.h"
#include "organisation/core/StewardReimbursement.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QStyledItemDelegate>

namespace smsg = organisation::steward_messages;
using organisation::StewardStore;

namespace {

// The inner join leaves out a steward without a member row; the outer join keeps one whose
// employer is not found, with EMPLOYER_NAME null. MEMBER_TABLE_ID is not shown in the grid but
// must stay selected: calcFields, currentMember and the Locate calls need it.
const QString stewardSQL = QStringLiteral(
    "SELECT S.MEMBER_TABLE_ID, S.ACTIVE_STEWARD, S.EFFECTIVE_DATE, S.ADDITIONAL_AMOUNT, "
    "S.TERMINATION_DATE, S.STATUS_NOTE, S.UPDATE_DATE, S.PAID_TO_DATE, M.FIRST_NAME, "
    "M.LAST_NAME, M.MI, M.GENDER, M.MEMBER_TYPE_CODE, E.EMPLOYER_NAME\n"
    "FROM STEWARD S\n"
    "INNER JOIN MEMBER M ON M.MEMBER_TABLE_ID = S.MEMBER_TABLE_ID\n"
    "LEFT OUTER JOIN EMPLOYER E ON E.EMPLOYER_CODE = M.EMPLOYER_CODE");
const QString nameIndex = QStringLiteral("LAST_NAME;FIRST_NAME;MI");
const QString employerIndex = QStringLiteral("EMPLOYER_NAME;LAST_NAME;FIRST_NAME;MI");
const QString activeFilter = QStringLiteral("ACTIVE_STEWARD = 'T'");

// Gives an invalid QDate for a missing field or a null value; calcFields reads an invalid paid-to
// date as no lower bound.
QDate stewardDate(TDataSet *DataSet, const char *name)
{
    TField *field = DataSet->FindField(QLatin1String(name));
    if (!field || field->IsNull())
        return QDate();
    return field->AsDateTime().toDate();
}

// Adds a calculated field, which has no table column behind it; the constructor does this before
// the first open. The dataset needs its object name beforehand, because the field's is built from
// it: StewardSDS and FullName give StewardSDSFullName. Size counts for text fields only.
void stewardCalcField(TDataSet *DataSet, const char *name, TFieldType type, int size)
{
    TField *field = nullptr;
    if (type == ftInteger)
        field = new TIntegerField(DataSet);
    else {
        auto *text = new TStringField(DataSet);
        text->SetSize(size);
        field = text;
    }
    field->setObjectName(DataSet->objectName() + QLatin1String(name));
    field->SetFieldName(QLatin1String(name));
    field->SetFieldKind(fkCalculated);
    field->SetDataSet(DataSet);
}

TButton *stewardButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = new TButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(left, 8, 96, 27);
    return button;
}

/// "REIMBURSED TO" is edited a month at a time: the cell's editor is a monthly period spin and
/// the field gets the end of the chosen month.
class StewardMonthEditor : public QStyledItemDelegate
{
public:
    explicit StewardMonthEditor(TzbvDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *spin = new TzbvDBPeriodSpin(parent);
        spin->setObjectName(QStringLiteral("PaidToPeriodSpin"));
        spin->SetPeriodType(ptMonthly);
        return spin;
    }

    // Reads the field of the dataset's current record and not the index's row, so the edited cell
    // must lie in the current row. A steward without a date starts at today's month.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        TField *field = m_grid->Model()->fieldAt(index.column());
        auto *spin = static_cast<TzbvDBPeriodSpin *>(editor);
        spin->SetDate(field && !field->IsNull() ? field->AsDateTime()
                                                : TDateTime::fromDate(Environment().now().date()));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *,
                      const QModelIndex &index) const override
    {
        TField *field = m_grid->Model()->fieldAt(index.column());
        auto *spin = static_cast<TzbvDBPeriodSpin *>(editor);
        if (!field)
            return;
        const QDate month = organisation::MonthEnd(spin->GetDate().toDate());
        // Opening and leaving the editor without a change must not put the row into edit. A stored
        // 30 June with June chosen stops here; a stored 15 June does not and becomes 30 June, and
        // an empty field takes the month shown.
        if (!field->IsNull() && field->AsDateTime().toDate() == month)
            return;
        RunGuarded(m_grid, [&] {
            if (field->DataSet()->State() == dsBrowse)
                field->DataSet()->Edit();
            field->SetAsDateTime(TDateTime::fromDate(month));
        });
    }

private:
    TzbvDBGrid *m_grid;
};

} // namespace

// ---- Month chooser ----------------------------------------------------------------------------

TStewardExceptionDlg::TStewardExceptionDlg(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("StewardExceptionDlg"));
    SetCaption(QStringLiteral("Steward Months to be Paid"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(300);
    SetClientHeight(340);
    ExceptionCDS = new TClientDataSet(this);
    ExceptionCDS->setObjectName(QStringLiteral("ExceptionCDS"));
    ExceptionCDS->FieldDefs().Add(QStringLiteral("EXCEPTION_MONTH"), ftDate, 0);
    ExceptionCDS->FieldDefs().Add(QStringLiteral("INCLUDE"), ftBoolean, 0);
    ExceptionCDS->CreateDataSet();
    ExceptionCDS->FieldByName(QStringLiteral("EXCEPTION_MONTH"))
        ->SetDisplayLabel(QStringLiteral("MONTH"));
    ExceptionDS = new TDataSource(this);
    ExceptionDS->setObjectName(QStringLiteral("ExceptionDS"));
    ExceptionDS->SetDataSet(ExceptionCDS);
    ExceptionGrid = new TzbvDBGrid(this);
    ExceptionGrid->setObjectName(QStringLiteral("ExceptionGrid"));
    ExceptionGrid->SetBounds(8, 8, 284, 284);
    ExceptionGrid->SetDataSource(ExceptionDS);
    new StewardGridTicks(ExceptionGrid, {QStringLiteral("INCLUDE")});
    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    // Set after the kind so that it holds: the button must not close the dialog by itself, since
    // OKBtnClick first checks the ticks and then sets mrOk.
    OKBtn->SetModalResult(mrNone);
    OKBtn->SetBounds(116, 304, 85, 27);
    OKBtn->OnClick = [this](TObject *Sender) { OKBtnClick(Sender); };
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(207, 304, 85, 27);
}

// Replaces the rows, so it can be called again on the same dialog; the month column is unlocked
// first because an earlier call left it read-only. The rows keep the order of the list, which lets
// Months() and Ticked() be matched by position afterwards.
void TStewardExceptionDlg::SetMonths(const QList<QDate> &Months, const QList<bool> &Ticked)
{
    TField *month = ExceptionCDS->FieldByName(QStringLiteral("EXCEPTION_MONTH"));
    month->SetReadOnly(false);
    ExceptionCDS->EmptyDataSet();
    for (int i = 0; i < Months.size(); ++i) {
        ExceptionCDS->Append();
        ExceptionCDS->FieldByName(QStringLiteral("EXCEPTION_MONTH"))
            ->SetAsDateTime(TDateTime::fromDate(Months[i]));
        ExceptionCDS->FieldByName(QStringLiteral("INCLUDE"))->SetAsBoolean(Ticked.value(i));
        ExceptionCDS->Post();
    }
    // Only the tick is the user's to change.
    month->SetReadOnly(true);
    ExceptionCDS->First();
}

// Walks the dataset itself, so although const it moves the current row and leaves it at the end.
QList<QDate> TStewardExceptionDlg::Months() const
{
    QList<QDate> months;
    for (ExceptionCDS->First(); !ExceptionCDS->Eof(); ExceptionCDS->Next())
        months
            << ExceptionCDS->FieldByName(QStringLiteral("EXCEPTION_MONTH"))->AsDateTime().toDate();
    return months;
}

QList<bool> TStewardExceptionDlg::Ticked() const
{
    // A tick just clicked is still in edit, since the grid's Toggle does not post; posting it here
    // makes it count.
    if (ExceptionCDS->State() == dsEdit)
        ExceptionCDS->Post();
    QList<bool> ticked;
    for (ExceptionCDS->First(); !ExceptionCDS->Eof(); ExceptionCDS->Next())
        ticked << ExceptionCDS->FieldByName(QStringLiteral("INCLUDE"))->AsBoolean();
    return ticked;
}

void TStewardExceptionDlg::SetTicked(int Index, bool Ticked)
{
    ExceptionCDS->SetRecNo(Index + 1);
    ExceptionCDS->Edit();
    ExceptionCDS->FieldByName(QStringLiteral("INCLUDE"))->SetAsBoolean(Ticked);
    ExceptionCDS->Post();
}

void TStewardExceptionDlg::OKBtnClick(TObject *)
{
    if (!Ticked().contains(true)) {
        ShowMessage(smsg::SAtLeastOneChecked);
        return;
    }
    SetModalResult(mrOk);
}

// ---- Steward window ---------------------------------------------------------------------------

TKrqStewardForm::TKrqStewardForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Shop Steward Manager"));
    SetFormStyle(fsMDIChild);
    SetPosition(poScreenCenter);
    SetClientWidth(1280);
    SetClientHeight(520);

    StewardSDS = new TzbvSQLDataSet(this);
    StewardSDS->setObjectName(QStringLiteral("StewardSDS"));
    StewardSDS->SetDatabaseName(framework::MainDatabaseName);
    StewardSDS->SQL().SetText(stewardSQL);
    StewardSDS->TableList().Add(QStringLiteral("STEWARD"));
    StewardSDS->TableList().Add(QStringLiteral("MEMBER"))->SetIgnoreTable(true);
    StewardSDS->TableList().Add(QStringLiteral("EMPLOYER"))->SetIgnoreTable(true);
    stewardCalcField(StewardSDS, "FullName", ftString, 80);
    stewardCalcField(StewardSDS, "MONTHS_OWED", ftInteger, 0);
    stewardCalcField(StewardSDS, "EXCEPTION_MONTHS", ftString, 250);
    stewardCalcField(StewardSDS, "EXCEPTION_COUNT", ftInteger, 0);
    StewardSDS->OnCalcFields = [this](TDataSet *DataSet) { calcFields(DataSet); };
    StewardSDS->SetIndexFieldNames(nameIndex);
    StewardDS = new TDataSource(this);
    StewardDS->setObjectName(QStringLiteral("StewardDS"));
    StewardDS->SetDataSet(StewardSDS);

    auto *top = new TPanel(this);
    top->setObjectName(QStringLiteral("TopPanel"));
    top->SetAlign(alTop);
    top->SetHeight(64);
    top->SetBevelOuter(bvNone);
    TitleLabel = new TLabel(top);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->SetCaption(QStringLiteral("Shop Stewards"));
    TitleLabel->SetBounds(8, 4, 300, 20);
    SubTitleLabel = new TLabel(top);
    SubTitleLabel->setObjectName(QStringLiteral("SubTitleLabel"));
    SubTitleLabel->SetCaption(QStringLiteral("Active Stewards List"));
    SubTitleLabel->SetBounds(8, 26, 300, 20);
    auto *thruLabel = new TLabel(top);
    thruLabel->setObjectName(QStringLiteral("NextPaymentThruLabel"));
    thruLabel->SetCaption(QStringLiteral("Next Payment Thru"));
    thruLabel->SetBounds(330, 8, 130, 20);
    NextPaymentThruSpin = new TzbvDBPeriodSpin(top);
    NextPaymentThruSpin->setObjectName(QStringLiteral("NextPaymentThruSpin"));
    NextPaymentThruSpin->SetPeriodType(ptMonthly);
    NextPaymentThruSpin->SetBounds(330, 30, 120, 23);
    StewardNavigator = new TzbvDBNavigator(top);
    StewardNavigator->setObjectName(QStringLiteral("StewardNavigator"));
    StewardNavigator->SetDataSource(StewardDS);
    StewardNavigator->SetVisible(
        {nbFirst, nbPrior, nbNext, nbLast, nbDelete, nbEdit, nbPost, nbCancel});
    StewardNavigator->SetBounds(480, 24, 240, 28);

    auto *buttons = new TPanel(this);
    buttons->setObjectName(QStringLiteral("ButtonPanel"));
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    buttons->SetBevelOuter(bvNone);
    AddStewardBtn = stewardButton(buttons, "AddStewardBtn", QStringLiteral("&Add Steward"), 8);
    StewardListBtn = stewardButton(buttons, "StewardListBtn", QStringLiteral("&Steward List"), 110);
    MergeLetterBtn = stewardButton(buttons, "MergeLetterBtn", QStringLiteral("Merge Letter"), 212);
    UpdatePTDBtn = stewardButton(buttons, "UpdatePTDBtn", QStringLiteral("Update PTD's"), 314);
    RefreshBtn = stewardButton(buttons, "RefreshBtn", QStringLiteral("Refresh"), 416);
    CloseBtn = stewardButton(buttons, "CloseBtn", QStringLiteral("Close"), 518);

    StewardGrid = new TzbvDBGrid(this);
    StewardGrid->setObjectName(QStringLiteral("StewardGrid"));
    StewardGrid->SetAlign(alClient);
    StewardGrid->SetDataSource(StewardDS);
    StewardGrid->SetSelected(
        {QStringLiteral("FullName\t24\tNAME"), QStringLiteral("ACTIVE_STEWARD\t7\tACTIVE"),
         QStringLiteral("EMPLOYER_NAME\t20\tEMPLOYER"),
         QStringLiteral("EFFECTIVE_DATE\t17\tEFFECTIVE DATE"),
         QStringLiteral("STATUS_NOTE\t16\tNOTE"), QStringLiteral("PAID_TO_DATE\t17\tREIMBURSED TO"),
         QStringLiteral("MONTHS_OWED\t16\tMONTHS OWED"), QStringLiteral("GENDER\t8\tGENDER"),
         QStringLiteral("MEMBER_TYPE_CODE\t10\tSHOP/FLD"),
         QStringLiteral("ADDITIONAL_AMOUNT\t11\tADD'L AMT."),
         QStringLiteral("TERMINATION_DATE\t12\tTERM. DATE"),
         QStringLiteral("EXCEPTION_MONTHS\t24\tEXCEPTION MONTHS")});

    // Becomes the delegate of the whole grid; the month editor set further down for one column
    // takes precedence there.
    new StewardGridTicks(StewardGrid, {QStringLiteral("ACTIVE_STEWARD")});

    StewardPopupMenu = new TPopupMenu(this);
    StewardPopupMenu->setObjectName(QStringLiteral("StewardPopupMenu"));
    ShowOnlyActiveStewards1 = NewItem(this, QStringLiteral("Show Only Active Stewards"),
                                      QStringLiteral("ShowOnlyActiveStewards1"),
                                      [this](TObject *Sender) { ShowOnlyActiveClick(Sender); });
    // Must agree with the filter switched on below, because ShowOnlyActiveClick works out the new
    // state from this check mark.
    ShowOnlyActiveStewards1->SetChecked(true);
    PrintSingleMergeLetter1 =
        NewItem(this, QStringLiteral("Print Single Merge Letter"),
                QStringLiteral("PrintSingleMergeLetter1"),
                [this](TObject *Sender) { PrintSingleMergeLetterClick(Sender); });
    StewardPopupMenu->Items()->Add(ShowOnlyActiveStewards1);
    StewardPopupMenu->Items()->Add(PrintSingleMergeLetter1);
    StewardGrid->SetPopupMenu(StewardPopupMenu);

    AddStewardBtn->OnClick = [this](TObject *S) { AddStewardBtnClick(S); };
    StewardListBtn->OnClick = [this](TObject *S) { StewardListBtnClick(S); };
    MergeLetterBtn->OnClick = [this](TObject *S) { MergeLetterBtnClick(S); };
    UpdatePTDBtn->OnClick = [this](TObject *S) { UpdatePTDBtnClick(S); };
    RefreshBtn->OnClick = [this](TObject *) { RefreshList(); };
    CloseBtn->OnClick = [this](TObject *) { Close(); };
    StewardGrid->OnDblClick = [this](TObject *S) { StewardGridDblClick(S); };
    // The titles sort: the employer's by employer, the others by name.
    StewardGrid->horizontalHeader()->setSectionsClickable(true);
    connect(StewardGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) {
                TField *field = StewardGrid->Model()->fieldAt(column);
                RunGuarded(this, [&] { SortByTitle(field ? field->FieldName() : QString()); });
            });

    // Runs at each open, so the settings are made again whenever RefreshList closes and reopens
    // the dataset. The read-only fields are calculated or come from the joined tables; an edit
    // there has no column of STEWARD to go to.
    StewardSDS->AfterOpen = [](TDataSet *DataSet) {
        for (const char *name : {"FullName", "EMPLOYER_NAME", "GENDER", "MEMBER_TYPE_CODE",
                                 "MONTHS_OWED", "EXCEPTION_MONTHS"})
            if (TField *field = DataSet->FindField(QLatin1String(name)))
                field->SetReadOnly(true);
        if (TField *paidTo = DataSet->FindField(QStringLiteral("PAID_TO_DATE")))
            paidTo->SetDisplayFormat(QStringLiteral("mm/yyyy"));
    };

    // The month before the current one.
    const QDate today = Environment().now().date();
    // Going back by the day number lands on the last day of the month before: 15 March less 15
    // days is the last of February, and 10 January gives 31 December.
    NextPaymentThruSpin->SetDate(TDateTime::fromDate(today.addDays(-today.day())));
    StewardSDS->SetFilter(activeFilter);
    StewardSDS->SetFiltered(true);
    // The spin has its date and the filter is on before this first load, because the calculated
    // fields read the spin. OnChange is attached afterwards, so setting the date above does not
    // load the list.
    RefreshList();
    for (int column = 0; column < StewardGrid->Model()->columnCount(); ++column)
        if (TField *field = StewardGrid->Model()->fieldAt(column);
            field && field->FieldName() == QLatin1String("PAID_TO_DATE"))
            StewardGrid->setItemDelegateForColumn(column, new StewardMonthEditor(StewardGrid));
    // Every row's end date follows the target month.
    NextPaymentThruSpin->OnChange = [this](TObject *) {
        if (StewardSDS->Active())
            RefreshList();
    };
}

TKrqStewardForm::~TKrqStewardForm()
{
    // The dataset closes while the window's children go; its handlers must not reach this
    // half-destroyed window.
    StewardSDS->OnCalcFields = {};
    StewardSDS->AfterOpen = {};
}

QDate TKrqStewardForm::TargetEnd() const
{
    return organisation::MonthEnd(NextPaymentThruSpin->GetDate().toDate());
}

// Works on the current row, with the same rule calcFields applies to each row, so the chooser and
// MONTHS OWED share one end date.
QDate TKrqStewardForm::EndDateOfCurrent() const
{
    return organisation::StewardEndDate(TargetEnd(), stewardDate(StewardSDS, "TERMINATION_DATE"));
}

// Returns 0 for a closed or empty list, and callers take 0 as no steward. RefreshList relies on
// this when it first runs, before the dataset has been opened.
int TKrqStewardForm::currentMember() const
{
    if (!StewardSDS->Active() || StewardSDS->IsEmpty())
        return 0;
    return StewardSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
}

// Fills the calculated fields of one row from the row's dates, the target month and
// m_exceptionMonths. The exception months come from that map rather than from a query per row, so
// RefreshList has to fill it before the dataset opens.
void TKrqStewardForm::calcFields(TDataSet *DataSet)
{
    Genutil::CalcFullMemberName(*DataSet);
    const int member = DataSet->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    const QDate paidTo = stewardDate(DataSet, "PAID_TO_DATE");
    const QDate end =
        organisation::StewardEndDate(TargetEnd(), stewardDate(DataSet, "TERMINATION_DATE"));
    QList<QDate> months;
    // Keeps only the months after the paid-to date, up to and including the end date. Paid to 31
    // March with an end of 30 June, a stored 30 April counts, while 31 March and 31 July do not.
    // Without a paid-to date there is no lower limit.
    for (const QDate &month : m_exceptionMonths.value(member))
        if ((!paidTo.isValid() || month > paidTo) && month <= end)
            months << month;
    const bool active =
        DataSet->FieldByName(QStringLiteral("ACTIVE_STEWARD"))->AsString().trimmed() ==
        QLatin1String("T");
    DataSet->FieldByName(QStringLiteral("EXCEPTION_COUNT"))->SetAsInteger(int(months.size()));
    DataSet->FieldByName(QStringLiteral("EXCEPTION_MONTHS"))
        ->SetAsString(organisation::StewardExceptionMonthsText(months));
    DataSet->FieldByName(QStringLiteral("MONTHS_OWED"))
        ->SetAsInteger(organisation::StewardMonthsOwed(paidTo, active, end, int(months.size())));
}

// Remembers the current steward by key, because closing loses the position, and looks for that row
// again after the reload. The controls stay disabled meanwhile, and the guard enables them again
// even if a query raises.
void TKrqStewardForm::RefreshList()
{
    StewardSDS->DisableControls();
    const auto enable = qScopeGuard([this] { StewardSDS->EnableControls(); });
    const int member = currentMember();
    StewardSDS->Close();
    // Must come before Open: the calculated fields read the map, and an old one would show old
    // months.
    m_exceptionMonths = StewardStore(organisation::StewardUpdateAttachment()).AllExceptionMonths();
    StewardSDS->Open();
    if (member)
        StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(member));
}

// Saves the row in edit, if there is one. Until then its changes exist only in the dataset, where
// queries that go past the dataset cannot see them.
void TKrqStewardForm::postPending()
{
    if (StewardSDS->IsEditing())
        StewardSDS->Post();
}

// Offers the owed months up to the end date and stores only the difference between the ticks and
// what was stored before. Cancelling or changing no tick leaves the exceptions as they were and
// skips the reload.
void TKrqStewardForm::ChooseMonths()
{
    const int member = currentMember();
    if (!member)
        return;
    const QDate paidTo = stewardDate(StewardSDS, "PAID_TO_DATE");
    const QDate end = EndDateOfCurrent();
    const bool active =
        StewardSDS->FieldByName(QStringLiteral("ACTIVE_STEWARD"))->AsString().trimmed() ==
        QLatin1String("T");
    const QList<QDate> months = organisation::StewardChooserMonths(paidTo, active, end);
    // Raised before the post, so a steward with nothing to choose leaves a pending edit untouched.
    if (months.isEmpty())
        throw Exception(smsg::SNotEligible);
    postPending();
    StewardStore store(organisation::StewardUpdateAttachment());
    const QList<QDate> existing = store.ExceptionMonths(member, paidTo, end);
    QList<bool> ticked;
    // With no stored exceptions every month starts ticked; otherwise only the stored ones do. For
    // April, May and June with just May stored, May alone is ticked; with none stored, all three
    // are.
    for (const QDate &month : months)
        ticked << (existing.isEmpty() || existing.contains(month));

    TStewardExceptionDlg dialog(this);
    dialog.SetMonths(months, ticked);
    const bool ok = ExecuteExceptionDlg ? ExecuteExceptionDlg(&dialog) : dialog.ShowModal() == mrOk;
    if (!ok)
        return;
    const organisation::StewardExceptionPlan plan =
        organisation::PlanStewardExceptions(dialog.Months(), dialog.Ticked(), existing);
    if (!plan.changes())
        return;
    // Takes the same paid-to and end dates as the ExceptionMonths call, so the plan is applied to
    // the range it was made from.
    store.ApplyExceptions(member, paidTo, end, plan);
    RefreshList();
}

// Picks a member, refuses one who is already a steward, asks for confirmation and only then
// writes. The pending row is posted after the confirmation, so backing out before that leaves it
// in edit.
void TKrqStewardForm::AddStewardBtnClick(TObject *)
{
    int member = 0;
    if (ChooseMember) {
        member = ChooseMember();
    } else {
        TzbvDBLookupDlg search(this);
        search.SetCaption(QStringLiteral("Add Steward"));
        search.SetSearchFormType(sfMember);
        search.SetDialogType(dtModal);
        search.SetSearchAction(saDoNothing);
        // The handler writes to the local variable by reference, which holds because the search is
        // modal and ends before the variable goes. A search closed without a choice leaves 0.
        search.OnAfterRecordSelection = [&member](TzbvDBLookupDlg *, TDataSet *result) {
            if (TField *f = result->FindField(QStringLiteral("MEMBER_TABLE_ID")))
                member = f->AsInteger();
        };
        search.Execute();
    }
    if (member <= 0)
        return;
    StewardStore store(organisation::StewardUpdateAttachment());
    // Adding a member twice would only meet the table's key.
    if (store.IsSteward(member))
        throw Exception(smsg::SAlreadySteward);
    const std::optional<QString> employer = store.EmployerName(member);
    const QString question = employer ? smsg::WorkingFor(*employer) : smsg::SNoEmployer;
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    postPending();
    store.AddSteward(member, Environment().now());
    RefreshList();
    // RefreshList has gone back to the steward who was current before, so the new one has to be
    // located separately.
    StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(member));
}

void TKrqStewardForm::StewardListBtnClick(TObject *)
{
    postPending();
    organisation::ShowActiveStewardsReport();
}

// The Merge Letter button passes no member and the popup command passes the current steward. Both
// use the target month, and the query's SQL and AsOf date are handed on together, so they belong
// to the same month.
void TKrqStewardForm::mergeLetter(std::optional<int> MemberTableId)
{
    postPending();
    const organisation::StewardLetterQuery query =
        organisation::StewardLetterSQL(TargetEnd(), MemberTableId);
    organisation::MergeStewardLetter(query.SQL, query.AsOf);
}

void TKrqStewardForm::MergeLetterBtnClick(TObject *)
{
    mergeLetter(std::nullopt);
}

// With no current steward nothing is printed, rather than 0 being passed on as a key.
void TKrqStewardForm::PrintSingleMergeLetterClick(TObject *)
{
    if (const int member = currentMember())
        mergeLetter(member);
}

// The target is read once, so the date the user confirms is the date written. Answering No leaves
// through Abort before anything is posted or reloaded.
void TKrqStewardForm::UpdatePTDBtnClick(TObject *)
{
    const QDate target = TargetEnd();
    if (MessageDlg(smsg::UpdatePaidToQuestion(target), mtConfirmation, mbYesNo) != mrYes)
        Abort();
    postPending();
    // One statement moves every active steward, so an error leaves no steward half done.
    const auto reload = qScopeGuard([this] { RefreshList(); });
    StewardStore(organisation::StewardUpdateAttachment()).UpdatePaidToDates(target);
}

// The new state is the opposite of the mark the menu item has now, and the handler sets the mark
// itself. The filter text stays the same; switching Filtered off brings the inactive stewards
// back.
void TKrqStewardForm::ShowOnlyActiveClick(TObject *)
{
    const bool only = !ShowOnlyActiveStewards1->Checked();
    ShowOnlyActiveStewards1->SetChecked(only);
    StewardSDS->SetFilter(activeFilter);
    StewardSDS->SetFiltered(only);
}

void TKrqStewardForm::StewardGridDblClick(TObject *)
{
    TField *field = StewardGrid->SelectedField();
    if (field && (field->FieldName() == QLatin1String("MONTHS_OWED") ||
                  field->FieldName() == QLatin1String("EXCEPTION_MONTHS"))) {
        ChooseMonths();
        return;
    }
    const int member = currentMember();
    // Found by its registered name, so this code needs no header of the member window. The double
    // click is refused with a message when there is no current steward, no such form or no service
    // to load the record.
    const TFormType memberForm = FindFormType(QStringLiteral("TMemberForm"));
    const auto &getMemberRecord = framework::GetChoiceServices().GetMemberRecord;
    if (!member || !memberForm || !getMemberRecord)
        throw Exception(framework::choice_messages::SFeatureNotEnabled);
    TForm *form = nullptr;
    form = TFormUtility::ShowForm(memberForm);
    if (form)
        getMemberRecord(form, member);
}

void TKrqStewardForm::SortByTitle(const QString &FieldName)
{
    const QString fields =
        FieldName.compare(QStringLiteral("EMPLOYER_NAME"), Qt::CaseInsensitive) == 0 ? employerIndex
                                                                                     : nameIndex;
    StewardSDS->SetIndexFieldNames(fields);
}

// Posts first because caFree destroys the window and the dataset it owns, and an edit still open
// would go with them.
void TKrqStewardForm::FormClose(TCloseAction &Action)
{
    postPending();
    Action = caFree;
}

TStewardForm::TStewardForm(QWidget *AOwner) : TKrqStewardForm(AOwner)
{
    SetCaption(QStringLiteral("Stewards"));
}
