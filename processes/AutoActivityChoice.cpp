/*
 * Takes an automatic activity definition from the list to finished activities and payments. A run
 * starts from the selected definition, reloads a stored batch or builds a new one from the
 * definition's query, and shows its rows in a grid for editing. The rows travel as PreparedData:
 * the prepare window loads them into its client dataset and reads them back from it, and the batch
 * store keeps them under a key between sessions. Creation works on the reviewed rows, after which
 * the stored batch is deleted. The editor at the end maintains the definitions. Where a hook such
 * as ChooseBatch or ReviewBatch is set, it replaces the matching dialog.
 */
#include "processes/AutoActivityChoice.h"

#include "controls/Prtgrid.h"
#include "controls/frmProgress.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dues/engine/ApplyPayments.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "dues/engine/ChargeCalcForm.h"
#include "dues/engine/TransactionMaker.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/core/PrinterRouting.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "processes/DefinitionList.h"
#include "processes/ProcessConnection.h"
#include "processes/core/ChargeSetupReader.h"
#include "processes/core/QueryFieldsSQL.h"
#include "shell/core/DebugMode.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>

using choiceparts::named;
using namespace processes::activity;
namespace amsg = activity_messages;
namespace awmsg = activity_window_messages;

namespace {

// Only the left edge varies, so callers do the spacing: at 80 wide, buttons at 346 and 430 leave a
// gap of 4, while 514 and 612 leave 18 to set Create and the buttons after it apart.
TButton *aaButton(QWidget *parent, const char *name, const QString &caption, int left,
                  const QString &hint = QString())
{
    auto *button = named<TButton>(parent, name);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->SetBounds(left, 8, 80, 27);
    return button;
}

// Type names are compared exactly, in lower case. Anything not listed, "string" included, becomes
// a string field, so an unknown type still loads as text.
TFieldType aaFieldType(const QString &type)
{
    // The 64-bit field pairs with Data(), which reads integer columns back through AsLargeInt.
    if (type == QLatin1String("integer"))
        return ftLargeint;
    if (type == QLatin1String("decimal"))
        return ftFMTBcd;
    if (type == QLatin1String("currency"))
        return ftCurrency;
    if (type == QLatin1String("date"))
        return ftDate;
    if (type == QLatin1String("datetime"))
        return ftDateTime;
    return ftString;
}

// Starting widths only; a stored layout replaces them in Setup() for the columns it lists.
// Integer, currency and unlisted types all end at 10.
int aaDisplayWidth(const QString &type)
{
    if (type == QLatin1String("string"))
        return 12;
    if (type == QLatin1String("decimal"))
        return 8;
    if (type == QLatin1String("date") || type == QLatin1String("datetime"))
        return 18;
    return 10;
}

// An option that does not exist reads as empty text, so callers need no test of their own; a
// numeric option passed through toInt() then becomes 0.
QString aaOption(const char *name)
{
    const QString option = QLatin1String(name);
    return OptionExists(option) ? GlobalOptionByName(option)->AsString() : QString();
}

/// The charge of `code` and `quantity` a member would get now, as the calculator computes it.
Decimal aaChargeAmount(fb::Attachment &db, TChargeCalcForm &calc, int member, const QString &code,
                       int quantity)
{
    // The setup, the paid-thru rows and the member record are all read in this one transaction and
    // then handed to the calculator as rows in memory. The charge row is a local one, and only its
    // amount leaves the function.
    fb::Transaction t(db);
    const ChargeSetup setup = processes::ReadChargeSetup(db, t, code);
    PaidThruStore dates;
    {
        // Selects by member alone, so the calculator gets the paid-thru dates of all the member's
        // charge codes and not just those of `code`.
        fb::Statement q(db, t,
                        QStringLiteral("SELECT CHARGE_CODE, CHARGE_THRU_DATE, PAID_THRU_DATE, "
                                       "CHARGE_THRU_COUNT FROM MEMBER_PAYMENT_DATE WHERE "
                                       "MEMBER_TABLE_ID = ?"));
        q.setValues({member});
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext()) {
            // Insert() returns a reference into the store, so the assignments below fill the
            // stored row itself. The code is stripped of trailing blanks before it becomes part of
            // the key.
            PaidThruRow &row = dates.Insert(member, fb::trimTrailingBlanks(r.asString(0)));
            // A NULL column is skipped and leaves the row's field at its default instead of
            // turning into a made-up date or count.
            if (!r.isNull(1))
                row.CHARGE_THRU_DATE = TDateTime::fromDateTime(r.asDateTime(1));
            if (!r.isNull(2))
                row.PAID_THRU_DATE = TDateTime::fromDateTime(r.asDateTime(2));
            if (!r.isNull(3))
                row.CHARGE_THRU_COUNT = r.asInt(3);
        }
    }
    MemberRecord record;
    {
        fb::Statement q(db, t, processes::MemberRecordSQL);
        q.setValues({member});
        fb::ResultSet r = q.openCursor();
        // If the member is not found, `record` stays default-constructed and the calculation still
        // goes ahead with it.
        if (r.fetchNext())
            record = processes::ReadMemberRecord(q, r);
    }
    ChargeRow charge;
    // A random id for a row that is not read from a table. bounded() excludes its limit, so the
    // value lies between 0 and 2147483646 and fits a non-negative int.
    charge.CHARGE_TABLE_ID = int(QRandomGenerator::global()->bounded(2147483647));
    charge.CHARGE_CODE = code;
    charge.Editing = true;
    std::vector<ChargeItemRow> items;
    ChargeCalcData data;
    // `data` holds bare pointers to locals of this function, so it must not be kept after the
    // call. Member and MemberWork point to the same record: a change made through one is seen
    // through the other.
    data.Charge = &charge;
    data.ChargeItems = &items;
    data.Setup = &setup;
    data.PaidThru = &dates;
    data.Member = &record;
    data.MemberWork = &record;
    // The result comes back through `charge`, which data.Charge points to, and not as a return
    // value.
    calc.ComputeCharge(member, QString(), code, 0, quantity, false, data);
    return charge.CHARGE_AMOUNT;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The prepare window

TCustomAutoActivityPrepareForm::TCustomAutoActivityPrepareForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Prepare Automatic Activities"));
    resize(980, 560);
    PrepareCDS = new TzbvClientDataSet(this);
    PrepareCDS->setObjectName(QStringLiteral("PrepareCDS"));
    PrepareDS = new TDataSource(this);
    PrepareDS->setObjectName(QStringLiteral("PrepareDS"));
    // The grid, the navigator and the printed report all reach the rows through PrepareDS, so they
    // share one current record and one sort order.
    PrepareDS->SetDataSet(PrepareCDS);
    PrepareNavigator = named<TzbvDBNavigator>(this, "PrepareNavigator");
    PrepareNavigator->SetDataSource(PrepareDS);
    PrepareNavigator->SetBounds(8, 8, 330, 27);
    SummaryButton = aaButton(this, "SummaryButton", QStringLiteral("Summary"), 346);
    MemberButton = aaButton(this, "MemberButton", QStringLiteral("&Member"), 430);
    ReportButton = aaButton(this, "ReportButton", QStringLiteral("Report"), 514);
    CreateButton = aaButton(this, "CreateButton", QStringLiteral("Create"), 612,
                            QStringLiteral("Create activities and payments"));
    LeaveButton = aaButton(this, "LeaveButton", QStringLiteral("Leave"), 696,
                           QStringLiteral("Save data and continue later"));
    SaveButton = aaButton(this, "SaveButton", QStringLiteral("Save"), 780,
                          QStringLiteral("Save data and keep working"));
    DeleteButton = aaButton(this, "DeleteButton", QStringLiteral("Delete"), 864,
                            QStringLiteral("Delete this batch without creating transactions"));
    PrepareGrid = named<TDBGrid>(this, "PrepareGrid");
    PrepareGrid->SetDataSource(PrepareDS);
    PrepareGrid->SetBounds(8, 44, 964, 508);

    // Makes the handler for a button that ends the review. The modal result is mrOk for each of
    // them, so the caller has to read CloseResult to learn which button was pressed.
    const auto closeWith = [this](int result) {
        return [this, result](TObject *) {
            CloseResult = result;
            SetModalResult(mrOk);
            Close();
        };
    };
    CreateButton->OnClick = closeWith(crCreate);
    LeaveButton->OnClick = closeWith(crLeave);
    DeleteButton->OnClick = closeWith(crDelete);
    // Save keeps the window open. The storing itself belongs to whoever set OnSave; without a
    // handler the click does nothing.
    SaveButton->OnClick = [this](TObject *) {
        if (OnSave)
            OnSave();
    };
    SummaryButton->OnClick = [this](TObject *) { MessageDlg(SummaryText(), mtInformation, mbOK); };
    MemberButton->OnClick = [this](TObject *) { MemberButtonClick(); };
    ReportButton->OnClick = [this](TObject *) { ReportButtonClick(); };
    buildGridParts();
}

// Prints the grid's data source under the window caption, which the run fills with the
// description, batch name and reference number, so the printout identifies its batch.
void TCustomAutoActivityPrepareForm::ReportButtonClick()
{
    TPrintGrid printer(this);
    printer.SetGridDataSource(PrepareDS);
    printer.SetHeader(Caption());
    printer.Print();
}

// Rebuilds the dataset from scratch: field i is made from column i, and Data() relies on that same
// numbering when it reads the rows back. Call this before Data(), Layout() or SummaryText().
void TCustomAutoActivityPrepareForm::Setup(const PreparedData &prepared, const QString &layout,
                                           const QString &caption, bool hideCreditBalance)
{
    m_shape = prepared;
    // Only the columns and other settings are kept here. From now on the rows live in PrepareCDS,
    // so a second copy would go stale with the first edit.
    m_shape.Rows.clear();
    SetCaption(caption);
    PrepareCDS->Close();
    PrepareCDS->FieldDefs().Clear();
    // String fields need a size and get 255 characters; the other types take 0.
    for (const PreparedColumn &c : prepared.Columns)
        PrepareCDS->FieldDefs().Add(c.Name, aaFieldType(c.Type),
                                    aaFieldType(c.Type) == ftString ? 255 : 0);
    PrepareCDS->CreateDataSet();
    for (const auto &row : prepared.Rows) {
        PrepareCDS->Append();
        for (size_t i = 0; i < row.size(); ++i) {
            // A null value is not assigned, so the field stays null and Data() gives back a null
            // QVariant instead of 0 or empty text.
            if (!row[i].isNull())
                PrepareCDS->Fields()[int(i)]->SetAsVariant(row[i]);
        }
        PrepareCDS->Post();
    }
    // MEMBER_TABLE_ID is hidden but stays in the dataset, so each row keeps its link to the member
    // when Data() collects it.
    for (size_t i = 0; i < prepared.Columns.size(); ++i) {
        TField *f = PrepareCDS->Fields()[int(i)];
        f->SetDisplayWidth(aaDisplayWidth(prepared.Columns[i].Type));
        const QString name = prepared.Columns[i].Name.toUpper();
        if (name == QLatin1String("MEMBER_TABLE_ID") ||
            (hideCreditBalance && name == QLatin1String("CREDIT_BALANCE")))
            f->SetVisible(false);
    }
    // The stored layout: the listed columns keep their width and label; others are hidden.
    const QStringList lines = layout.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each line holds name, width and label separated by tabs: "LAST_NAME", "20" and "Surname"
    // show that field 20 wide under the label Surname. An empty layout, as a new batch has, leaves
    // the default widths and visibility from above.
    if (!lines.isEmpty()) {
        for (int i = 0; i < PrepareCDS->FieldCount(); ++i) {
            TField *f = PrepareCDS->Fields()[i];
            // compare() returns 0 for equal names, so this hides the fields other than
            // MEMBER_TABLE_ID, which the loop above has already hidden.
            if (f->FieldName().compare(QStringLiteral("MEMBER_TABLE_ID"), Qt::CaseInsensitive))
                f->SetVisible(false);
        }
        for (const QString &line : lines) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            // A stored line whose column is no longer in the batch is passed over. Missing parts
            // read as empty text, which makes the width 0 and the label empty.
            if (TField *f = PrepareCDS->FindField(parts.value(0))) {
                f->SetVisible(true);
                f->SetDisplayWidth(parts.value(1).toInt());
                f->SetDisplayLabel(parts.value(2));
            }
        }
    }
    // Set after loading, so the rows are appended in their given order and sorted once they are
    // all in.
    PrepareCDS->SetIndexFieldNames(prepared.IndexFieldNames);
    PrepareCDS->First();
    // Hooked only now, so that loading the rows does not open the member search.
    PrepareCDS->AfterInsert = [this](TDataSet *DataSet) { PrepareCDSAfterInsert(DataSet); };
    SetupCompleted();
}

// Collects the grid's present rows in their current sort order. Though const, it changes the
// dataset's state: it posts an open edit and leaves the cursor at the end, so a caller that needs
// the current record must save and restore it.
PreparedData TCustomAutoActivityPrepareForm::Data() const
{
    // Starts from the shape kept by Setup(), then takes over the sort order now in force, so a
    // sort chosen during review is stored with the batch.
    PreparedData prepared = m_shape;
    prepared.IndexFieldNames = PrepareCDS->IndexFieldNames();
    // Without this, values typed into a row that is still being edited would not be among the rows
    // returned.
    if (PrepareCDS->IsEditing())
        PrepareCDS->Post();
    for (PrepareCDS->First(); !PrepareCDS->Eof(); PrepareCDS->Next()) {
        std::vector<QVariant> row;
        for (size_t i = 0; i < prepared.Columns.size(); ++i) {
            TField *f = PrepareCDS->Fields()[int(i)];
            // Amounts are passed on as text, with 2 places asked for currency and 4 for decimal,
            // so no binary floating-point rounding enters. The type tests must cover the same
            // names as aaFieldType(); others are returned as strings.
            if (f->IsNull())
                row.push_back(QVariant());
            else if (prepared.Columns[i].Type == QLatin1String("integer"))
                row.push_back(QVariant::fromValue<qint64>(f->AsLargeInt()));
            else if (prepared.Columns[i].Type == QLatin1String("decimal") ||
                     prepared.Columns[i].Type == QLatin1String("currency"))
                row.push_back(f->AsCurrency().toString(
                    prepared.Columns[i].Type == QLatin1String("currency") ? 2 : 4));
            else if (prepared.Columns[i].Type == QLatin1String("date"))
                row.push_back(f->AsDateTime().toDate());
            else if (prepared.Columns[i].Type == QLatin1String("datetime"))
                row.push_back(f->AsDateTime().toDateTime());
            else
                row.push_back(f->AsString());
        }
        prepared.Rows.push_back(std::move(row));
    }
    return prepared;
}

// Gathers the visible columns as name, width and label, the order in which Setup() takes the parts
// of a stored line. Hidden columns are left out, and a later Setup() with this layout hides them
// again.
QString TCustomAutoActivityPrepareForm::Layout() const
{
    std::vector<std::tuple<QString, int, QString>> columns;
    for (int i = 0; i < PrepareCDS->FieldCount(); ++i) {
        TField *f = PrepareCDS->Fields()[i];
        // The comparison is nonzero for other names, so MEMBER_TABLE_ID is kept out even if it was
        // made visible; otherwise the stored layout would show it next time.
        if (f->Visible() &&
            f->FieldName().compare(QStringLiteral("MEMBER_TABLE_ID"), Qt::CaseInsensitive))
            columns.emplace_back(f->FieldName(), f->DisplayWidth(), f->DisplayLabel());
    }
    return ColumnLayout(columns);
}

// Adds the total only when the batch has an Amount column; without one the text holds just the
// record count.
QString TCustomAutoActivityPrepareForm::SummaryText() const
{
    QString text = QStringLiteral("Total Records: ") + QString::number(PrepareCDS->RecordCount());
    if (TField *amount = PrepareCDS->FindField(QStringLiteral("Amount"))) {
        Q_UNUSED(amount);
        Decimal total;
        // Going through Data() posts an open edit and moves the grid's cursor to the end. The sum
        // is kept as Decimal and turned into a double only for display.
        const PreparedData prepared = Data();
        for (size_t row = 0; row < prepared.Rows.size(); ++row)
            total = total + prepared.Amount(row);
        text += QStringLiteral("\r\nTotal Amount: ") + QLocale().toString(total.toDouble(), 'f', 2);
    }
    return text;
}

// Sorting by last name adds the first name as a second key, so members who share a surname come
// out in order; other columns sort on their own. Data() carries the choice into the stored batch.
void TCustomAutoActivityPrepareForm::SortBy(const QString &column)
{
    PrepareCDS->SetIndexFieldNames(
        column.compare(QStringLiteral("LAST_NAME"), Qt::CaseInsensitive) == 0
            ? QStringLiteral("LAST_NAME;FIRST_NAME")
            : column);
}

// ---------------------------------------------------------------------------------------------
// The list and the run

TCustomAutoActivityChoiceForm::TCustomAutoActivityChoiceForm(QWidget *AOwner)
    : TListChoiceEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Automatic Activities"));
    const processes::DefinitionList list = processes::SetupDefinitionList(
        *this, "AutoActivityLookupSDS", QStringLiteral("AUTO_ACTIVITY"),
        QStringLiteral("AUTO_ACTIVITY_CODE"),
        {QStringLiteral("Description"), QStringLiteral("Next_Activity_Date")},
        QStringLiteral("Automatic Activity"), QStringLiteral("TAutoActivityEditForm"));
    AutoActivityLookupSDS = list.View;
    EditDataSet = list.Edit;
    // Runs ahead of the write, so an exception from CheckDefinition keeps a bad combination of
    // payment method, charge code and quantity from being posted.
    EditDataSet->BeforePost = [](TDataSet *DataSet) {
        const auto text = [DataSet](const char *name) {
            return DataSet->FieldByName(QLatin1String(name))->AsString();
        };
        CheckDefinition(text("INCLUDE_PAYMENT") == QLatin1String("T"), text("PAYMENT_METHOD"),
                        text("CHARGE_CODE"),
                        DataSet->FieldByName(QStringLiteral("CHARGE_QUANTITY"))->AsInteger());
    };
    // The lambda reads the ActivityTB member when the button is clicked and not when it is made,
    // so it is no matter that the member is assigned only after AddRunButton() returns.
    ActivityTB =
        processes::AddRunButton(*this, "ActivityTB", QStringLiteral("&Prepare"),
                                QStringLiteral("Create a batch of activities and payments"),
                                [this] { ActivityTBClick(ActivityTB); });
}

TCustomAutoActivityChoiceForm::~TCustomAutoActivityChoiceForm() = default;

void TCustomAutoActivityChoiceForm::FormCreate(TObject *Sender)
{
    TListChoiceEntryForm::FormCreate(Sender);
    UpdateActivityButton();
    // Both directories are read once per form and used by PrintErrorReport(); a later change of
    // the options shows only in a newly created form.
    CustomReportDirectory = aaOption("CustomReportDirectory");
    StandardReportDirectory = aaOption("StandardReportDirectory");
}

// Enables the button only while a definition is selected. ActivityTBClick() tests the selection
// again, since it can also be called without the button.
void TCustomAutoActivityChoiceForm::UpdateActivityButton()
{
    ActivityTB->setEnabled(DBListViewer->Selected() != nullptr);
}

// Starts a run by code, as if the user had selected the definition and pressed the button. When
// SetSelection() fails, nothing runs, so a previously selected definition is not started by
// mistake.
void TCustomAutoActivityChoiceForm::run(const QString &code)
{
    if (SetSelection(code))
        ActivityTBClick(ActivityTB);
}

// Reads the current record of EditDataSet, so the definition must be open first; ActivityTBClick()
// sees to that. Both the query text and the query file are passed on, and GetSQLFromQueryFields()
// settles which SQL comes back.
QString TCustomAutoActivityChoiceForm::GetQuerySQL()
{
    QString sql;
    processes::QueryFieldsSQL().GetSQLFromQueryFields(
        EditDataSet->FieldByName(QStringLiteral("ACTIVITY_QUERY"))->AsString(),
        EditDataSet->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(), sql);
    return sql;
}

// Offers the month from the WorkingPeriod option, or the current month when the option is missing
// or empty.
TDateTime TCustomAutoActivityChoiceForm::GetDefaultBatchPeriod()
{
    const QString period = aaOption("WorkingPeriod");
    // Option text that cannot be read as a period raises an exception. It is swallowed on purpose:
    // this is just a default for a question, and the current month below serves instead.
    try {
        if (!period.isEmpty())
            return PeriodToDate(period, ptMonthly);
    } catch (const Exception &) {
    }
    return ForcePeriod(Date(), ptMonthly);
}

// Gives a zero amount whatever the row. The run hands it to WorkOutPaymentAmounts() as the amount
// callback that takes a row index.
Decimal TCustomAutoActivityChoiceForm::CalculateCustomCharge(size_t)
{
    return Decimal();
}

// Has three outcomes: no value when the user cancels, -1 for a new batch, and otherwise the key of
// a stored one. The caller tells them apart by key >= 0, so real keys must not be negative.
std::optional<int> TCustomAutoActivityChoiceForm::chooseBatch(PreparedBatchStore &store)
{
    const std::vector<StoredBatch> batches = store.Available(AutoActivityCode);
    // With nothing stored there is nothing to choose, so the run goes straight to a new batch
    // without asking.
    if (batches.empty())
        return -1;
    if (ChooseBatch)
        return ChooseBatch(batches);
    auto *dialog = TForm::Create<TForm>(this);
    th::FormGuard guard(dialog);
    dialog->SetCaption(QStringLiteral("Choose a batch"));
    dialog->resize(460, 170);
    auto *existing = named<TRadioButton>(dialog, "ExistingRadio");
    existing->SetCaption(QStringLiteral("Existing Batch:"));
    existing->SetBounds(8, 12, 130, 20);
    existing->SetChecked(true);
    auto *combo = named<TComboBox>(dialog, "BatchLookup");
    combo->SetHint(QStringLiteral("Choose a batch to edit"));
    combo->SetBounds(140, 10, 300, 23);
    QStringList items;
    // The items are added in the order of `batches`, so the combo's index is also the index into
    // that vector. Sorting the combo would pick the wrong batch.
    for (const StoredBatch &b : batches)
        items << b.BatchName.trimmed() + QStringLiteral("   ") +
                     QLocale().toString(b.SaveDate.toDateTime(), QLocale::ShortFormat) +
                     QStringLiteral("   ") + b.CheckNumber.trimmed();
    combo->SetItems(items);
    combo->SetItemIndex(0);
    auto *fresh = named<TRadioButton>(dialog, "NewRadio");
    fresh->SetCaption(QStringLiteral("New Batch"));
    fresh->SetBounds(8, 44, 130, 20);
    auto *ok = named<TButton>(dialog, "OKButton");
    ok->SetCaption(QStringLiteral("OK"));
    ok->SetBounds(280, 130, 80, 27);
    auto *cancel = named<TButton>(dialog, "CancelButton");
    cancel->SetCaption(QStringLiteral("Cancel"));
    cancel->SetBounds(368, 130, 80, 27);
    cancel->SetModalResult(mrCancel);
    std::optional<int> chosen;
    // OK has no modal result of its own; the dialog closes only when this handler sets one after a
    // valid choice. With three batches and the second selected, ItemIndex is 1 and batches[1].Key
    // is returned. Capturing by reference works because ShowModal() returns before this function's
    // locals go away.
    ok->OnClick = [&](TObject *) {
        if (fresh->Checked()) {
            chosen = -1;
            dialog->SetModalResult(mrOk);
            return;
        }
        const int index = combo->ItemIndex();
        if (index < 0) {
            MessageDlg(awmsg::SExistingRequired, mtError, mbOK);
            return;
        }
        // Re-read: the batch may have come into use while the dialog was open.
        if (!store.ConfirmInUse(batches[size_t(index)].Key))
            return;
        // Reached only after ConfirmInUse() has agreed. A refusal returns earlier with the dialog
        // still open, so the user can pick another batch.
        chosen = batches[size_t(index)].Key;
        dialog->SetModalResult(mrOk);
    };
    if (dialog->ShowModal() != mrOk)
        return std::nullopt;
    return chosen;
}

// No value means the user cancelled, which ends the run; otherwise the name comes back trimmed.
// Typing " jan " gives "JAN", because the edit turns letters to upper case.
std::optional<QString> TCustomAutoActivityChoiceForm::askBatchName()
{
    if (AskBatchName)
        return AskBatchName();
    auto *popup = TForm::Create<TfrmValidatedPopup>(this);
    th::FormGuard guard(popup);
    popup->SetCaption(QStringLiteral("Auto Activity Preparation for New Batch:"));
    auto *edit = new TEdit(popup);
    edit->setObjectName(QStringLiteral("BatchNameEdit"));
    edit->SetCharCase(ecUpperCase);
    popup->AddQuestion(QStringLiteral("Batch Name:"), edit);
    // OK would otherwise close the popup before the name is checked. With its modal result
    // cleared, only the handler below can accept.
    popup->btnOK->SetModalResult(mrNone);
    popup->btnOK->OnClick = [popup, edit](TObject *) {
        if (edit->isVisible() && edit->Text().trimmed().isEmpty()) {
            edit->setFocus();
            MessageDlg(awmsg::SBatchNameRequired, mtError, mbOK);
            return;
        }
        popup->SetModalResult(mrOk);
    };
    if (popup->ShowModal() != mrOk)
        return std::nullopt;
    return edit->Text().trimmed();
}

// The three references carry the suggested values in and the answers out. When the dialog is
// cancelled they are left untouched and false is returned.
bool TCustomAutoActivityChoiceForm::askCreateQuestions(QString &batchName, TDateTime &batchPeriod,
                                                       TDateTime &transDate)
{
    if (AskCreateQuestions)
        return AskCreateQuestions(batchName, batchPeriod, transDate);
    auto *popup = TForm::Create<TfrmValidatedPopup>(this);
    th::FormGuard guard(popup);
    popup->SetCaption(QStringLiteral("Auto Activity Creation:"));
    auto *name = new TEdit(popup);
    name->SetCharCase(ecUpperCase);
    name->SetText(batchName);
    popup->AddQuestion(QStringLiteral("Batch Name:"), name);
    auto *period = new TzbvDBPeriodSpin(popup);
    period->SetPeriodType(ptMonthly);
    period->SetDate(batchPeriod);
    popup->AddQuestion(QStringLiteral("Batch Period:"), period);
    auto *date = new TDateTimePicker(popup);
    date->SetDateTime(transDate);
    popup->AddQuestion(QStringLiteral("Transaction Date:"), date);
    // Takes the default role from OK, so that Enter pressed in one of the fields does not start
    // the creation.
    popup->btnOK->SetDefault(false);
    if (popup->ShowModal() != mrOk)
        return false;
    batchName = name->Text().trimmed();
    batchPeriod = period->GetDate();
    transDate = date->DateTime();
    return true;
}

// The template must be named before it is loaded, and its header and parameter are set on the
// loaded template. AutoActivityCode comes from the latest run, so the report belongs to that
// definition.
void TCustomAutoActivityChoiceForm::PrintErrorReport()
{
    const QString file = ErrorReportTemplate(CustomReportDirectory, StandardReportDirectory);
    const std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->NewTemplate();
    report->SetTemplateFileName(file);
    report->LoadTemplate();
    // The template's own header names the definition ("Automatic Activity Errors for ...").
    report->CreateRBAutoHeader();
    report->SetParameter(QStringLiteral("AUTO_ACTIVITY_CODE"), AutoActivityCode);
    // A PDF goes to ErrorReportFile and needs no printer. For other devices the routed printer's
    // name is set only if one could be selected; if not, the report's printer setting is left as
    // it was.
    if (ErrorReportDevice.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0) {
        report->SetTextFileName(ErrorReportFile);
    } else if (SelectRoutedPrinter(zbv_printer_jobs::Reports, false)) {
        report->SetPrinterName(ReportPrinting().CurrentPrinterName());
    }
    report->SetDeviceType(ErrorReportDevice);
    report->Print();
}

// Carries out a whole run, returning early at each cancelled question. Before SaveNew() a cancel
// leaves nothing stored. After it the batch stays in the store on every way out, exceptions
// included, except a confirmed delete or a finished creation, which both ask the store to remove
// it.
void TCustomAutoActivityChoiceForm::ActivityTBClick(TObject *)
{
    TListItem *item = DBListViewer->Selected();
    if (!item)
        return;
    const QString code = item->Caption();
    // The definition is read afresh by its code, so the run uses its saved state and not an older
    // record. Unless exactly one record comes back, for example because the definition has been
    // deleted, the run ends here.
    EditDataSet->Close();
    EditDataSet->QueryParams()[0].SetAsString(code);
    EditDataSet->Open();
    if (EditDataSet->RecordCount() != 1)
        return;
    const auto text = [this](const char *name) {
        return EditDataSet->FieldByName(QLatin1String(name))->AsString().trimmed();
    };
    AutoActivityCode = code;
    ActivityCode = text("ACTIVITY_CODE");
    ChargeCode = text("CHARGE_CODE");
    ChargeQuantity = EditDataSet->FieldByName(QStringLiteral("CHARGE_QUANTITY"))->AsInteger();
    IncludePayment = text("INCLUDE_PAYMENT") == QLatin1String("T");
    PaymentMethod = PaymentMethodOf(text("PAYMENT_METHOD"), pmNone);
    ChargeMethod = ChargeMethodOf(text("CHARGE_METHOD"), cmNone);
    const QString description = text("DESCRIPTION");
    // Both counts are cleared before the first question, so a run that is cancelled does not show
    // the figures of the one before.
    ErrorCount = 0;
    MembersDone = 0;

    TDatabase *db = processes::UpdateConnection();
    fb::Attachment &attachment = db->Attachment();
    PreparedBatchStore store(attachment);
    store.Storage = aaOption("AutoActivityDataStorage").toInt();
    store.Folder = aaOption("AddedReportDirectory");
    // The cast gives null when there is no such database or it has another class; the store then
    // keeps its default user.
    if (auto *main =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName)))
        store.UserID = main->GetCurrentUserID();

    // Preparation: a stored batch, or a new one from the query.
    const std::optional<int> chosen = chooseBatch(store);
    if (!chosen)
        return;
    int key = *chosen;
    PreparedData prepared;
    QString layout;
    // A stored batch brings its own name, reference number, quantity and layout, and its amounts
    // are not worked out again. If it was prepared with quantity 1 and the definition now says 12,
    // the run stays at 1. The codes and methods still come from the definition as it is now.
    if (key >= 0) {
        const std::optional<StoredBatch> batch = store.Find(key);
        prepared = store.Reload(key);
        BatchName = batch->BatchName;
        ReferenceNumber = batch->CheckNumber;
        ChargeQuantity = batch->ChargeQuantity;
        layout = batch->Selected;
    } else {
        const std::optional<QString> name = askBatchName();
        if (!name)
            return;
        BatchName = *name;
        // Drops the number left from an earlier run in this form, which would otherwise be saved
        // with the new batch.
        ReferenceNumber.clear();
        prepared = BuildPreparedData(attachment, GetQuerySQL(), IncludePayment);
        // Asked once the number of rows is known but before amounts are worked out and anything is
        // stored, so a query that finds too many members can be abandoned without a trace.
        if (MessageDlg(amsg::ConfirmPrepare(int(prepared.Rows.size())), mtConfirmation, mbYesNo) !=
            mrYes)
            return;
        if (IncludePayment) {
            std::unique_ptr<TChargeCalcForm> calc;
            // The calculator exists only for this method, yet the member callback below
            // dereferences it unchecked. That callback may therefore be called only when the
            // method is pmNewCharges; a new method that needs it must create the calculator here
            // too.
            if (PaymentMethod == pmNewCharges) {
                calc = std::make_unique<TChargeCalcForm>();
                BindChargeCalcToDatabase(*calc);
                calc->AutoCharge = true;
                if (OnCalculatorCreated)
                    OnCalculatorCreated(*calc);
            }
            WorkOutPaymentAmounts(
                attachment, prepared, PaymentMethod, ChargeCode, ChargeQuantity,
                [&](int member) {
                    return aaChargeAmount(attachment, *calc, member, ChargeCode, ChargeQuantity);
                },
                [this](size_t row) { return CalculateCustomCharge(row); });
        }
        // Stored before the review starts, so that there is a key for the Save button and the
        // batch survives if the review or the creation is broken off.
        key = store.SaveNew(AutoActivityCode, BatchName, ReferenceNumber, ChargeQuantity, prepared);
    }

    // Review.
    auto *prepare = TForm::Create<TAutoActivityPrepareForm>(this);
    int result = TCustomAutoActivityPrepareForm::crLeave;
    {
        th::FormGuard guard(prepare);
        // The parts are joined by slashes: description "Dues", batch "JAN" and reference "1042"
        // end the caption with "Dues/JAN/1042". A blank reference number is left off along with
        // its slash.
        QString caption = QStringLiteral("Prepare Automatic Activities: ") + description +
                          QLatin1Char('/') + BatchName;
        if (!ReferenceNumber.trimmed().isEmpty())
            caption += QLatin1Char('/') + ReferenceNumber;
        // Set ahead of Setup(), so the code is already in place when Setup() ends by calling
        // SetupCompleted().
        prepare->AutoActivityCode = AutoActivityCode;
        prepare->Setup(prepared, layout, caption, PaymentMethod == pmRefundBalance);
        // Takes the rows and layout from the window at each click. The handler refers to locals of
        // this method by reference, so it must not be called after this block.
        prepare->OnSave = [&] {
            store.ReSave(key, prepare->Data(), prepare->Layout(), ChargeQuantity);
        };
        // The comma expression drops the result of ShowModal() and takes CloseResult, because the
        // closing buttons all give mrOk.
        result = ReviewBatch ? ReviewBatch(*prepare) : (prepare->ShowModal(), prepare->CloseResult);
        // Fetched inside the block, while the guarded window is still there. The code below works
        // on these copies alone.
        prepared = prepare->Data();
        layout = prepare->Layout();
    }
    if (result == TCustomAutoActivityPrepareForm::crDelete) {
        // Anything but Yes keeps the batch and saves the edits just made, so a mistaken Delete
        // loses no work.
        if (MessageDlg(awmsg::SConfirmDelete, mtWarning, TMsgDlgButtons(mbYes | mbCancel)) ==
            mrYes) {
            const QString problem = store.Delete(key);
            if (!problem.isEmpty())
                MessageDlg(problem, mtError, mbOK);
        } else {
            store.ReSave(key, prepared, layout, ChargeQuantity);
        }
        return;
    }
    // Saved before the result is looked at, so the edits are kept when the user leaves, cancels
    // the next questions or the creation fails.
    store.ReSave(key, prepared, layout, ChargeQuantity);
    if (result != TCustomAutoActivityPrepareForm::crCreate)
        return;

    // Creation.
    QString batchName = BatchName.isEmpty()
                            ? QLocale().toString(Date().toDate(), QLocale::ShortFormat) +
                                  QStringLiteral(" AutoActivity ") + AutoActivityCode
                            : BatchName;
    // These are only suggestions; askCreateQuestions() may replace them, and the batch name,
    // before anything is created.
    TDateTime batchPeriod = GetDefaultBatchPeriod();
    TDateTime transDate = Now();
    if (!askCreateQuestions(batchName, batchPeriod, transDate))
        return;

    TTransMakerForm maker(this);
    // Must be set before FormCreate(). A connection without a name falls back to the main
    // database.
    maker.DatabaseName =
        db->DatabaseName().isEmpty() ? framework::MainDatabaseName : db->DatabaseName();
    maker.FormCreate();
    maker.InitializeChargeCalc();
    // Has to follow InitializeChargeCalc(), since MyChargeCalcForm is dereferenced here. The same
    // hook is called for the preparation's calculator, so both can be adjusted alike.
    if (OnCalculatorCreated)
        OnCalculatorCreated(*maker.MyChargeCalcForm);
    // Closes the maker on every way out, exceptions included. Declared after `maker` and before
    // `creator`, it runs when the creator is gone but the maker still exists.
    const auto closeMaker = qScopeGuard([&maker] { maker.FormClose(); });
    CreationSettings s;
    s.AutoActivityCode = AutoActivityCode;
    s.ActivityCode = ActivityCode;
    s.ChargeCode = ChargeCode;
    s.ChargeQuantity = ChargeQuantity;
    s.IncludePayment = IncludePayment;
    s.ChargeMethod = ChargeMethod;
    s.BatchName = batchName;
    s.TransDate = transDate;
    s.BatchPeriod = batchPeriod;
    if (auto *main =
            qobject_cast<TzbvDatabase *>(Session.FindDatabase(framework::MainDatabaseName)))
        s.UserCode = main->GetCurrentUserID();

    ActivityCreator creator(attachment, maker);
    auto *progress = TForm::Create<TfrmProgress>(this);
    {
        th::FormGuard guard(progress);
        progress->SetMax(int(prepared.Rows.size()));
        progress->SetComment(amsg::SCreating);
        progress->Show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Puts the cursor back even if Create() throws, and at the end of this block, before the
        // closing messages appear.
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        creator.ShowProgress = [progress](const QString &t) { progress->SetComment(t); };
        // Lets Qt handle waiting events so that the progress window is repainted while this thread
        // is busy creating.
        creator.ProcessMessages = [] { QCoreApplication::processEvents(); };
        // Applies the new batch's payments to charges. Without a hook it fills in the payments
        // form and calls its button handler directly, never showing the form; the batch period
        // also serves as the charge period.
        creator.ApplyPayments = [this](int batch, TDateTime period) {
            if (ApplyPayments)
                return ApplyPayments(batch, period);
            auto *applier = TForm::Create<TApplyPaymentsForm>(this);
            th::FormGuard applierGuard(applier);
            applier->PaymentSelection->SetItemIndex(0);
            applier->TargetBatchID = QString::number(batch);
            applier->BatchPeriod = period;
            applier->ChargePeriod = period;
            try {
                applier->BitBtn1Click(nullptr);
            } catch (const Exception &e) {
                // Logged here and thrown on, so the failure is on record and whoever called this
                // callback still learns of it.
                LogDebugMessage(QStringLiteral("Problem applying payment to charges: ") +
                                e.Message());
                throw;
            }
        };
        MembersDone = creator.Create(s, prepared);
    }
    ErrorCount = creator.ErrorCount;
    // The definition is selected again by its code after the refresh, and only then is the
    // button's state worked out, since that depends on the selection.
    RefreshDataProc(this);
    SetSelection(code);
    UpdateActivityButton();
    MessageDlg(amsg::Complete(MembersDone), mtInformation, mbOK);
    // The question about the errors appears only when there are some, and the report is printed
    // only on Yes.
    if (ErrorCount > 0 && MessageDlg(amsg::ViewErrors(ErrorCount), mtWarning, mbYesNo) == mrYes) {
        // The members are made: a report that cannot be shown must not keep the prepared batch
        // for a second creation.
        try {
            PrintErrorReport();
        } catch (const Exception &e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
    }
    // Reached only when Create() has returned. If it throws, this is skipped and the stored batch
    // remains.
    const QString problem = store.Delete(key);
    if (!problem.isEmpty())
        MessageDlg(problem, mtError, mbOK);
}

// ---------------------------------------------------------------------------------------------
// The editor

TCustomAutoActivityEditForm::TCustomAutoActivityEditForm(QWidget *AOwner)
    : TProcessEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Edit Automatic Activity"));
    resize(660, 600);
    QueryGroup->SetVisible(true);
    QueryGroup->SetBounds(8, 150, 620, 240);
    ReminderGroup->SetBounds(8, 400, 620, 112);
    QueryFileEdit->SetDataSource(DetailEditSource);
    QueryFileEdit->SetDataField(QStringLiteral("QUERY_FILE"));
    CustomQueryMemo->SetDataSource(DetailEditSource);
    CustomQueryMemo->SetDataField(QStringLiteral("ACTIVITY_QUERY"));
    NextReminderDatePicker->SetDataField(QStringLiteral("NEXT_ACTIVITY_DATE"));
    NextReminderDateLabel->SetCaption(QStringLiteral("Next Activity Date"));
    // Binds and places a control and returns it with its own type, so creating, binding and
    // assigning fit in one expression. The height is fixed at 23.
    const auto control = [this](auto *c, const char *field, int left, int top, int width) {
        c->SetDataSource(DetailEditSource);
        c->SetDataField(QLatin1String(field));
        c->SetBounds(left, top, width, 23);
        return c;
    };
    const auto label = [this](const QString &text, int left, int top, QWidget *focus) {
        auto *l = new TLabel(BasicSheet);
        l->SetCaption(text);
        l->SetBounds(left, top, 150, 16);
        l->SetFocusControl(focus);
    };
    CodeEdit = control(named<TDBEdit>(BasicSheet, "CodeEdit"), "AUTO_ACTIVITY_CODE", 8, 26, 120);
    label(QStringLiteral("Code"), 8, 8, CodeEdit);
    ActivityCombo =
        control(named<TDBComboBox>(BasicSheet, "ActivityCombo"), "ACTIVITY_CODE", 136, 26, 180);
    // Each item is the shown text, a tab and the value kept in the field: "Withdrawals" stores H.
    // SetMapList(true) below turns this splitting on.
    ActivityCombo->SetItems({QStringLiteral("Withdrawals\tH"), QStringLiteral("Batch Payments\tX"),
                             QStringLiteral("Initiations\tN"),
                             QStringLiteral("Set Record Inactive\tCN-IR"),
                             QStringLiteral("Set Status Inactive\tCN-IS"),
                             QStringLiteral("Trans Out to Inactive\tT-I")});
    ActivityCombo->SetMapList(true);
    label(QStringLiteral("Activity"), 136, 8, ActivityCombo);
    DescriptionEdit =
        control(named<TDBEdit>(BasicSheet, "DescriptionEdit"), "DESCRIPTION", 324, 26, 300);
    label(QStringLiteral("Description"), 324, 8, DescriptionEdit);
    IncludePaymentCheck = control(named<TDBCheckBox>(BasicSheet, "IncludePaymentCheck"),
                                  "INCLUDE_PAYMENT", 8, 60, 200);
    IncludePaymentCheck->SetCaption(QStringLiteral("Include a payment?"));
    PaymentMethodCombo = control(named<TDBComboBox>(BasicSheet, "PaymentMethodCombo"),
                                 "PAYMENT_METHOD", 8, 112, 300);
    // The letters after the tabs are stored in the definition. MethodChange() tests them and
    // PaymentMethodOf() interprets them in the run, so a new or changed letter has to be carried
    // through there as well.
    PaymentMethodCombo->SetItems(
        {QStringLiteral("None (Zero)\tN"), QStringLiteral("Total of All Unpaid Charges\tU"),
         QStringLiteral("Total of Unpaid Charges for one Code\tT"),
         QStringLiteral("Charge Code and Quantity\tC"),
         QStringLiteral("Charges up to Current Period\tP"), QStringLiteral("Refund of Balance\tB"),
         QStringLiteral("Custom\tX")});
    PaymentMethodCombo->SetMapList(true);
    label(QStringLiteral("Calculation of default payment amount"), 8, 94, PaymentMethodCombo);
    ChargeMethodCombo = control(named<TDBComboBox>(BasicSheet, "ChargeMethodCombo"),
                                "CHARGE_METHOD", 324, 112, 300);
    // These letters overlap with the payment methods, but N, C, P, A and X belong to a separate
    // field, which the run interprets through ChargeMethodOf().
    ChargeMethodCombo->SetItems(
        {QStringLiteral("No charges created\tN"), QStringLiteral("Charge Code and Quantity\tC"),
         QStringLiteral("Charges up to current Period\tP"),
         QStringLiteral("User-entered charge amount\tA"), QStringLiteral("Custom\tX")});
    ChargeMethodCombo->SetMapList(true);
    label(QStringLiteral("Calculation of final charge amount"), 324, 94, ChargeMethodCombo);
    ChargeCodeCombo =
        control(named<TDBComboBox>(BasicSheet, "ChargeCodeCombo"), "CHARGE_CODE", 324, 68, 120);
    label(QStringLiteral("Charge Code"), 324, 51, ChargeCodeCombo);
    ChargeQuantityEdit =
        control(named<TDBEdit>(BasicSheet, "ChargeQuantityEdit"), "CHARGE_QUANTITY", 452, 68, 72);
    label(QStringLiteral("Charge Quantity"), 452, 51, ChargeQuantityEdit);
    // Attached once all the controls exist, because the handlers reach across several of them.
    IncludePaymentCheck->OnClick = [this](TObject *) { IncludePaymentClick(); };
    PaymentMethodCombo->OnChange = [this](TObject *) { MethodChange(); };
    ChargeMethodCombo->OnChange = [this](TObject *) { MethodChange(); };
}

// Switches the payment controls with the check box and makes sure an included payment has a
// method. FormShow() also calls it, so simply opening a definition that includes a payment but has
// no method puts the dataset into edit mode.
void TCustomAutoActivityEditForm::IncludePaymentClick()
{
    const bool on = IncludePaymentCheck->Checked();
    PaymentMethodCombo->setEnabled(on);
    ChargeMethodCombo->setEnabled(on);
    TDataSet *ds = DetailEditSource->DataSet();
    if (on && ds && ds->Active() &&
        ds->FieldByName(QStringLiteral("PAYMENT_METHOD"))->AsString().trimmed().isEmpty()) {
        // A field can be set only in an edit or insert state; an edit already under way is left
        // alone and simply continued.
        if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        ds->FieldByName(QStringLiteral("PAYMENT_METHOD"))->SetAsString(QStringLiteral("N"));
    }
    // Called last and in either case, since the charge code and quantity depend on both the check
    // box and the method that may just have been filled in.
    MethodChange();
}

void TCustomAutoActivityEditForm::MethodChange()
{
    const bool on = IncludePaymentCheck->Checked();
    const QString payment = PaymentMethodCombo->CurrentValue().trimmed();
    const QString charge = ChargeMethodCombo->CurrentValue().trimmed();
    // The stored values are single letters, so contains() works as a set test: T is in "CPTX", U
    // is not. Every string contains the empty one, hence the extra test for an unset method.
    const bool codeForPayment = QStringLiteral("CPTX").contains(payment) && !payment.isEmpty();
    const bool codeForCharge = QStringLiteral("CPAX").contains(charge) && !charge.isEmpty();
    ChargeCodeCombo->setEnabled(on && (codeForPayment || codeForCharge));
    // Quantity is needed in fewer cases than the code. Payment P with charge N enables the code
    // but not the quantity; payment U with charge C enables both. Custom counts for the charge
    // method only.
    ChargeQuantityEdit->setEnabled(on &&
                                   (payment == QLatin1String("C") || charge == QLatin1String("C") ||
                                    charge == QLatin1String("X")));
}

void TCustomAutoActivityEditForm::FormCreate(TObject *Sender)
{
    TProcessEntryForm::FormCreate(Sender);
    // Null when the form's parent is not a list view; FormShow() then leaves the data source as it
    // is.
    m_list = qobject_cast<TzbvDBListView *>(parent());
}

void TCustomAutoActivityEditForm::FormShow(TObject *Sender)
{
    // Shares the list's edit dataset, but only when no dataset was set already, so one supplied
    // from outside is not replaced.
    if (m_list && !DetailEditSource->DataSet())
        DetailEditSource->SetDataSet(m_list->EditDataSet());
    TzbvSQLDataSet codes(this);
    codes.SetDatabaseName(framework::MainDatabaseName);
    codes.SQL().SetText(QStringLiteral("SELECT CHARGE_CODE FROM CHARGE_TYPE ORDER BY CHARGE_CODE"));
    QStringList items;
    try {
        codes.Open();
        for (codes.First(); !codes.Eof(); codes.Next())
            items << codes.Fields()[0]->AsString().trimmed();
    } catch (const Exception &) {
        // A failed lookup does not stop the form from opening. Codes already read are dropped too,
        // so the user never sees part of the list as if it were complete.
        items.clear();
    }
    ChargeCodeCombo->SetItems(items);
    TProcessEntryForm::FormShow(Sender);
    // No click has happened yet, so the handler is called by hand to bring the enabled controls in
    // line with the record shown.
    IncludePaymentClick();
}

// Registers the three form types. The list refers to its editor only by the text
// "TAutoActivityEditForm", so renaming that class means changing the text in the list's
// constructor too.
void InstallAutoActivityForms()
{
    RegisterFormType<TAutoActivityChoiceForm>();
    RegisterFormType<TAutoActivityEditForm>();
    RegisterFormType<TAutoActivityPrepareForm>();
}
