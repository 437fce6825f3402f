/*
 * Builds the batch entry dialog in two layers and a small employer picker. The base form creates
 * its controls in code, hooks their change events to the test that switches OK, and checks the
 * name when a field is left and again on closing. The derived form hides the period and the extra
 * dates, adds port and division, and replaces the OK test through the virtual DataIsOK. The
 * sharing list lives in the grid until ApplyUserBatch hands it over together with the list last
 * loaded or written. Callers set Connection, BatchOwner and the option fields first, then fill the
 * lists, then show the form.
 */
#include "dues/batches/BatchNew.h"

#include "controls/zbvDBPeriodSpin.h"
#include "dues/batches/BatchOps.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

#include <memory>

namespace {

// The lookups are read by column position, code first and display text second, so reordering the
// columns would swap what is stored and what is shown.
const QString batchNewPorts =
    QStringLiteral("SELECT PORT_CODE, PORT_DESCRIPTION FROM PORT_CODE ORDER BY PORT_DESCRIPTION");
// The left join keeps employers without a matching division, whose description then reads as
// empty. OpenEmployers reads columns 0, 1 and 3 by position.
const QString batchNewEmployers = QStringLiteral(
    "SELECT EMPLOYER_CODE, EMPLOYER_NAME, E.DIVISION_CODE, MDC.DIVISION_DESCRIPTION FROM "
    "EMPLOYER E LEFT JOIN MEMBER_DIVISION_CODE MDC on E.DIVISION_CODE = "
    "MDC.MEMBER_DIVISION_CODE ORDER BY EMPLOYER_NAME");
const QString batchNewDivisions =
    QStringLiteral("SELECT MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION FROM MEMBER_DIVISION_CODE "
                   "ORDER BY DIVISION_DESCRIPTION");

// Each label gets the same 100 by 17 box. A caption that needs more room gets a second SetBounds
// from the caller.
TLabel *batchNewLabel(QWidget *owner, const char *name, const QString &caption, int x, int y)
{
    auto *label = new TLabel(owner);
    label->setObjectName(QLatin1String(name));
    label->SetCaption(caption);
    label->SetBounds(x, y, 100, 17);
    return label;
}

TDateTimePicker *batchNewPicker(QWidget *owner, const char *name, const QString &hint, int x, int y)
{
    auto *picker = new TDateTimePicker(owner);
    picker->setObjectName(QLatin1String(name));
    picker->setToolTip(hint);
    picker->SetBounds(x, y, 130, 25);
    return picker;
}

// Refills a box from a two-column query. A row with code SF and description San Francisco shows as
// "San Francisco (SF)" and stores SF as the item's value. Any earlier choice is lost, because the
// box is cleared and ends with nothing chosen.
void batchNewFill(TComboBox *box, TSQLConnection &connection, const QString &sql)
{
    TCustomSQLDataSet *rows = nullptr;
    connection.Execute(sql, nullptr, &rows);
    // Execute hands the result set back through the pointer. The unique_ptr takes it over at once,
    // so it is freed even if reading a row raises.
    const std::unique_ptr<TCustomSQLDataSet> owned(rows);
    box->Clear();
    for (; !rows->Eof(); rows->Next()) {
        const QString code = rows->Fields()[0]->AsString().trimmed();
        const int index = box->AddItem(rows->Fields()[1]->AsString().trimmed() +
                                       QStringLiteral(" (") + code + QLatin1Char(')'));
        box->SetItemValue(index, code);
    }
    box->SetItemIndex(-1);
}

// Answers the code stored with the chosen item, not its visible text. With no choice the index is
// -1 and the answer is an empty string, which the callers use as their test for "nothing chosen".
QString batchNewChosen(const TComboBox *box)
{
    const int index = box->ItemIndex();
    return index < 0 ? QString() : box->ItemValue(index).toString();
}

} // namespace

TCustomBatchNewForm::TCustomBatchNewForm(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("BatchNewForm"));
    SetCaption(QStringLiteral("Start a New Batch"));
    SetClientWidth(470);
    SetClientHeight(330);

    NameLabel = batchNewLabel(this, "NameLabel", QStringLiteral("Name:"), 16, 20);
    BatchNameEDT = new TEdit(this);
    BatchNameEDT->setObjectName(QStringLiteral("BatchNameEDT"));
    BatchNameEDT->SetCharCase(ecUpperCase);
    BatchNameEDT->SetMaxLength(50);
    BatchNameEDT->setToolTip(QStringLiteral("Identification of batch"));
    BatchNameEDT->SetBounds(120, 16, 330, 25);

    DateLabel = batchNewLabel(this, "DateLabel", QStringLiteral("Date:"), 16, 54);
    BatchDateDTP =
        batchNewPicker(this, "BatchDateDTP", QStringLiteral("Date batch is created"), 120, 50);
    PeriodLabel = batchNewLabel(this, "PeriodLabel", QStringLiteral("Period:"), 270, 54);
    PeriodDTP = new TzbvDBPeriodSpin(this);
    PeriodDTP->setObjectName(QStringLiteral("PeriodDTP"));
    PeriodDTP->SetBounds(330, 50, 120, 25);

    TypeLabel = batchNewLabel(this, "TypeLabel", QStringLiteral("Type:"), 16, 88);
    TypeLookup = new TComboBox(this);
    TypeLookup->setObjectName(QStringLiteral("TypeLookup"));
    TypeLookup->setToolTip(QStringLiteral("Type of batch (optional)"));
    TypeLookup->SetBounds(120, 84, 200, 25);

    RefLabel = batchNewLabel(this, "RefLabel", QStringLiteral("Ref #:"), 16, 122);
    RefEdit = new TEdit(this);
    RefEdit->setObjectName(QStringLiteral("RefEdit"));
    RefEdit->SetCharCase(ecUpperCase);
    RefEdit->SetMaxLength(35);
    RefEdit->setToolTip(QStringLiteral("Reference or check number"));
    RefEdit->SetBounds(120, 118, 200, 25);

    RefDateLabel = batchNewLabel(this, "RefDateLabel", QStringLiteral("Ref Date:"), 16, 156);
    RefDateDTP =
        batchNewPicker(this, "RefDateDTP", QStringLiteral("Additional date (optional)"), 120, 152);
    ChargeDateLabel =
        batchNewLabel(this, "ChargeDateLabel", QStringLiteral("Charge Date:"), 16, 190);
    ChargeDateDTP = batchNewPicker(this, "ChargeDateDTP",
                                   QStringLiteral("Date fo batch charges (optional)"), 120, 186);
    // Both dates are optional, so they start blank. This comes before the change handlers are
    // hooked below, so clearing them does not trigger the OK test.
    RefDateDTP->Clear();
    ChargeDateDTP->Clear();

    cbBatchDefault = new TCheckBox(this);
    cbBatchDefault->setObjectName(QStringLiteral("cbBatchDefault"));
    cbBatchDefault->SetCaption(QStringLiteral("Default Batch"));
    cbBatchDefault->setToolTip(
        QStringLiteral("Check to make this the default batch for finding and adding transactions"));
    cbBatchDefault->SetBounds(120, 224, 200, 21);

    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    OKBtn->SetBounds(260, 284, 90, 30);
    // OK starts off because the name is still empty. From here on SetOKButton decides its state.
    OKBtn->setEnabled(false);
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(360, 284, 90, 30);

    // The default-batch check box is not hooked, since DataIsOK does not depend on it.
    for (QWidget *control : std::initializer_list<QWidget *>{
             BatchNameEDT, BatchDateDTP, PeriodDTP, TypeLookup, RefEdit, RefDateDTP, ChargeDateDTP})
        watch(control);
    const auto leaveName = [this](TObject *) { CheckUniqueName(); };
    BatchNameEDT->OnExit = leaveName;
    RefEdit->OnExit = leaveName;
    buildSharingList();
    SetActiveControl(BatchNameEDT);
}

// Adds the sharing controls to the right of the existing ones. The form grows from 470 to 680
// wide, and everything here starts at x = 470, so the entry fields keep their places.
void TCustomBatchNewForm::buildSharingList()
{
    SetClientWidth(680);
    SharedUsersLabel = batchNewLabel(this, "SharedUsersLabel",
                                     QStringLiteral("Batch can be shared with:"), 470, 20);
    SharedUsersLabel->SetBounds(470, 20, 200, 17);
    wwDBGrid1 = new QTableWidget(0, 1, this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setHorizontalHeaderLabels({QStringLiteral("User ID")});
    wwDBGrid1->horizontalHeader()->setStretchLastSection(true);
    wwDBGrid1->verticalHeader()->setVisible(false);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->setGeometry(470, 40, 194, 150);
    UserLookupCombo = new TComboBox(this);
    UserLookupCombo->setObjectName(QStringLiteral("UserLookupCombo"));
    UserLookupCombo->SetBounds(470, 196, 194, 25);
    wwDBNavigator1 = new QWidget(this);
    wwDBNavigator1->setObjectName(QStringLiteral("wwDBNavigator1"));
    wwDBNavigator1->setGeometry(470, 226, 194, 28);
    // The layout sizes and places the buttons in the order they are created, which is why they get
    // no bounds of their own.
    auto *buttons = new QHBoxLayout(wwDBNavigator1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    const auto navButton = [this, buttons](const char *name, const QString &caption,
                                           const QString &hint) {
        auto *button = new TButton(wwDBNavigator1);
        button->setObjectName(QLatin1String(name));
        button->SetCaption(caption);
        button->SetHint(hint);
        buttons->addWidget(button);
        return button;
    };
    NavPriorBtn = navButton("NavPriorBtn", QStringLiteral("<"), QStringLiteral("Prior user"));
    NavNextBtn = navButton("NavNextBtn", QStringLiteral(">"), QStringLiteral("Next user"));
    NavInsertBtn = navButton("NavInsertBtn", QStringLiteral("+"),
                             QStringLiteral("Share the batch with the chosen user"));
    NavDeleteBtn = navButton("NavDeleteBtn", QStringLiteral("-"),
                             QStringLiteral("Stop sharing the batch with this user"));
    NavCancelBtn = navButton("NavCancelBtn", QStringLiteral("x"),
                             QStringLiteral("Cancel the changes of the list"));
    // Steps the selection and stops at either end. With three rows and row 2 current, Next
    // computes 3 and is held at 2; with no current row (-1), both directions land on row 0.
    const auto move = [this](int step) {
        const int row = qBound(0, wwDBGrid1->currentRow() + step, wwDBGrid1->rowCount() - 1);
        if (wwDBGrid1->rowCount() > 0)
            wwDBGrid1->selectRow(row);
    };
    NavPriorBtn->OnClick = [move](TObject *) { move(-1); };
    NavNextBtn->OnClick = [move](TObject *) { move(1); };
    // Adds the chosen user to the grid alone; nothing is written yet. No choice, or a user already
    // listed, changes nothing. The list is sorted again, so the new row is found by name: adding B
    // to A, C gives A, B, C and selects row 1.
    NavInsertBtn->OnClick = [this](TObject *) {
        const QString user = batchNewChosen(UserLookupCombo);
        QStringList users = SharedUsers();
        if (user.isEmpty() || users.contains(user))
            return;
        users << user;
        users.sort();
        showSharedUsers(users);
        wwDBGrid1->selectRow(int(users.indexOf(user)));
    };
    // Removes the row from the grid only. The database learns of it when ApplyUserBatch compares
    // the grid with the loaded list.
    NavDeleteBtn->OnClick = [this](TObject *) {
        if (wwDBGrid1->currentRow() >= 0)
            wwDBGrid1->removeRow(wwDBGrid1->currentRow());
    };
    NavCancelBtn->OnClick = [this](TObject *) { CancelUserBatch(); };
    // Cancelling the dialog also puts the list back, so SharedUsers no longer reports edits that
    // were given up.
    CancelBtn->OnClick = [this](TObject *) { CancelUserBatch(); };
}

// The row count is set first because setItem needs the row to exist. The table owns its items and
// deletes the one a new item replaces, so refilling does not leak.
void TCustomBatchNewForm::showSharedUsers(const QStringList &Users)
{
    wwDBGrid1->setRowCount(int(Users.size()));
    for (int row = 0; row < Users.size(); ++row)
        wwDBGrid1->setItem(row, 0, new QTableWidgetItem(Users.at(row)));
}

// BatchOwner must be set before this call, since both queries take it. A new batch (key 0) has no
// stored users to read and starts with an empty list. The loaded list is kept as the state that
// Cancel returns to and that ApplyUserBatch compares against.
void TCustomBatchNewForm::OpenUserBatch(TSQLConnection &connection, int BatchTableID)
{
    m_loadedUsers = BatchTableID == 0
                        ? QStringList()
                        : batchops::SharedBatchUsers(connection, BatchTableID, BatchOwner);
    showSharedUsers(m_loadedUsers);
    UserLookupCombo->Clear();
    // AddItem answers the new item's index, which SetItemValue needs. The value must be set,
    // because the insert button reads the item's value and not its text.
    for (const QString &user : batchops::ShareableBatchUsers(connection, BatchOwner))
        UserLookupCombo->SetItemValue(UserLookupCombo->AddItem(user), user);
    UserLookupCombo->SetItemIndex(-1);
}

// The grid is the sole store of unsaved sharing changes, so the list is rebuilt from its rows on
// each call. A row without an item is skipped.
QStringList TCustomBatchNewForm::SharedUsers() const
{
    QStringList users;
    for (int row = 0; row < wwDBGrid1->rowCount(); ++row)
        if (const QTableWidgetItem *item = wwDBGrid1->item(row, 0))
            users << item->text();
    return users;
}

// Hands over the loaded and the current list, so that the difference can be worked out. For a new
// batch this has to wait until the row is inserted and its key known.
void TCustomBatchNewForm::ApplyUserBatch(TSQLConnection &connection, int BatchTableID)
{
    const QStringList users = SharedUsers();
    batchops::ApplySharedBatchUsers(connection, BatchTableID, BatchOwner, m_loadedUsers, users);
    // The written list becomes the new starting point, so a later Apply compares against it and
    // Cancel returns to it. If the write raises, this line is not reached and the old starting
    // point stays.
    m_loadedUsers = users;
}

void TCustomBatchNewForm::CancelUserBatch()
{
    showSharedUsers(m_loadedUsers);
}

// The handler calls the virtual SetOKButton, so a derived form's own DataIsOK applies. It replaces
// any OnChange the control had, and a control of another type is passed over silently. A new input
// type that DataIsOK reads needs its own branch here.
void TCustomBatchNewForm::watch(QWidget *control)
{
    const auto changed = [this](TObject *) { SetOKButton(); };
    if (auto *edit = qobject_cast<TEdit *>(control))
        edit->OnChange = changed;
    else if (auto *picker = qobject_cast<TDateTimePicker *>(control))
        picker->OnChange = changed;
    else if (auto *box = qobject_cast<TComboBox *>(control))
        box->OnChange = changed;
}

// A date of zero counts as missing, just like a blank picker, and a name of spaces counts as
// empty. Type, reference and the extra dates never hold OK back.
bool TCustomBatchNewForm::DataIsOK()
{
    return !BatchNameEDT->Text().trimmed().isEmpty() && !BatchDateDTP->IsBlank() &&
           double(BatchDateDTP->Date()) != 0 && !PeriodDTP->Text().trimmed().isEmpty();
}

void TCustomBatchNewForm::SetOKButton()
{
    OKBtn->setEnabled(DataIsOK());
}

// Runs when a hooked field is left and again when the form closes with OK. An empty name is left
// alone, as DataIsOK already blocks it.
void TCustomBatchNewForm::CheckUniqueName()
{
    if (!ForceUniqueName || !Connection)
        return;
    const QString typed = BatchNameEDT->Text().trimmed();
    if (typed.isEmpty())
        return;
    const QDate period = PeriodDTP->GetDate().toDate();
    const QString proposed = batchops::ProposeUniqueBatchName(*Connection, typed, period);
    // The comparison uses the trimmed name, and the edit is left untouched when they agree. Code
    // that reads the name should therefore trim it, as FormCloseQuery does.
    if (proposed == typed)
        return;
    // If DUES is taken in the period and DUES_1 is proposed, the user is told first and then the
    // edit is overwritten with DUES_1.
    ShowMessage(batchops::NameChangedMessage(typed, period, proposed));
    BatchNameEDT->SetText(proposed);
}

// The base class may refuse first. The checks below run only for a close with OK, so cancelling is
// never blocked by incomplete data or a name in use.
void TCustomBatchNewForm::FormCloseQuery(bool &CanClose)
{
    TScaledLibraryForm::FormCloseQuery(CanClose);
    if (!CanClose || ModalResult() != mrOk)
        return;
    // Tests the data afresh rather than relying on the button's last state, which may be out of
    // date if fields were changed without a change event.
    SetOKButton();
    if (!OKBtn->isEnabled()) {
        CanClose = false;
        return;
    }
    // The order matters: this call may rewrite the name, and the test that follows must see the
    // final text.
    CheckUniqueName();
    if (Connection && batchops::BatchNameInUse(*Connection, BatchNameEDT->Text().trimmed(),
                                               BatchOwner, NewBatch, OriginalBatchName)) {
        // All state is set before the throw, since nothing after it runs. Resetting the modal
        // result withdraws the OK, so the dialog stays open for another try, and the exception
        // carries the message.
        CanClose = false;
        BatchNameEDT->setFocus();
        SetModalResult(mrNone);
        throw Exception(batchops::messages::SNameInUse);
    }
}

// ---------------------------------------------------------------------------------------------

TBatchNewForm::TBatchNewForm(QWidget *AOwner) : TCustomBatchNewForm(AOwner)
{
    // The reference field itself is reused as the deposit number; only its caption differs. The
    // controls below are hidden rather than removed, because base code still uses them:
    // CheckUniqueName takes the period from PeriodDTP.
    RefLabel->SetCaption(QStringLiteral("Deposit #"));
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             PeriodLabel, PeriodDTP, RefDateLabel, RefDateDTP, ChargeDateLabel, ChargeDateDTP})
        hidden->setVisible(false);

    // Port and division take the rows at 152 and 186 that the hidden reference and charge dates
    // occupied. Showing those dates again would make them overlap.
    PortLabel = batchNewLabel(this, "PortLabel", QStringLiteral("Port:"), 16, 156);
    PortLookupCombo = new TComboBox(this);
    PortLookupCombo->setObjectName(QStringLiteral("PortLookupCombo"));
    PortLookupCombo->SetBounds(120, 152, 200, 25);
    DivisionLabel = batchNewLabel(this, "DivisionLabel", QStringLiteral("Division:"), 16, 190);
    DivisionLookupCombo = new TComboBox(this);
    DivisionLookupCombo->setObjectName(QStringLiteral("DivisionLookupCombo"));
    DivisionLookupCombo->SetBounds(120, 186, 200, 25);

    auto *usersLabel =
        batchNewLabel(this, "UsersLabel", QStringLiteral("Batch shared with:"), 16, 254);
    usersLabel->SetBounds(16, 254, 120, 17);
    BatchUserEdit = new TEdit(this);
    BatchUserEdit->setObjectName(QStringLiteral("BatchUserEdit"));
    BatchUserEdit->SetReadOnly(true);
    BatchUserEdit->SetCharCase(ecUpperCase);
    BatchUserEdit->setToolTip(QStringLiteral("Persons who can edit this batch"));
    BatchUserEdit->SetBounds(140, 250, 180, 25);
    bbEditUsers = new TBitBtn(this);
    bbEditUsers->setObjectName(QStringLiteral("bbEditUsers"));
    bbEditUsers->SetCaption(QStringLiteral("Edit"));
    bbEditUsers->SetBounds(330, 248, 60, 28);

    SharedUsersLabel->SetCaption(QStringLiteral("Batch shared with:"));
    // The base constructor hooked only its own controls. Without these calls, choosing a port or
    // division would not update OK.
    watch(PortLookupCombo);
    watch(DivisionLookupCombo);
    watch(BatchUserEdit);
    BatchUserEdit->OnExit = [this](TObject *) { CheckUniqueName(); };
}

// Filling leaves both boxes without a choice, so the closing SetOKButton turns OK off. Select an
// existing batch's port and division after this call, not before, or they are lost.
void TBatchNewForm::LoadLookups(TSQLConnection &connection)
{
    batchNewFill(PortLookupCombo, connection, batchNewPorts);
    batchNewFill(DivisionLookupCombo, connection, batchNewDivisions);
    SetOKButton();
}

QString TBatchNewForm::PortCode() const
{
    return batchNewChosen(PortLookupCombo);
}

QString TBatchNewForm::DivisionCode() const
{
    return batchNewChosen(DivisionLookupCombo);
}

// Replaces the base test rather than adding to it: the period is not tested, as the user cannot
// see or edit it here, while port and division become required. Both rely on LoadLookups having
// filled the boxes.
bool TBatchNewForm::DataIsOK()
{
    return !BatchNameEDT->Text().trimmed().isEmpty() && !BatchDateDTP->IsBlank() &&
           double(BatchDateDTP->Date()) != 0 && !PortCode().isEmpty() && !DivisionCode().isEmpty();
}

// ---------------------------------------------------------------------------------------------

TSelectEmployerDlg::TSelectEmployerDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("SelectEmployerDlg"));
    SetCaption(QStringLiteral("Select Employer"));
    SetClientWidth(420);
    SetClientHeight(140);
    PromptLabel =
        batchNewLabel(this, "PromptLabel", QStringLiteral("Please select an Employer:"), 16, 16);
    PromptLabel->SetBounds(16, 16, 300, 17);
    EmployerLookupCombo = new TComboBox(this);
    EmployerLookupCombo->setObjectName(QStringLiteral("EmployerLookupCombo"));
    EmployerLookupCombo->SetBounds(16, 40, 388, 25);
    OKBtn = new TBitBtn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    OKBtn->SetBounds(214, 96, 90, 30);
    CancelBtn = new TBitBtn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(314, 96, 90, 30);
    SetActiveControl(EmployerLookupCombo);
}

// Builds the text from name, code and, where there is one, division. ACME with code 12 and
// division West shows as "ACME  (12, West)", and without a division as "ACME  (12)".
void TSelectEmployerDlg::OpenEmployers(TSQLConnection &connection)
{
    TCustomSQLDataSet *rows = nullptr;
    connection.Execute(batchNewEmployers, nullptr, &rows);
    const std::unique_ptr<TCustomSQLDataSet> owned(rows);
    EmployerLookupCombo->Clear();
    for (; !rows->Eof(); rows->Next()) {
        const QString code = rows->Fields()[0]->AsString().trimmed();
        const QString division = rows->Fields()[3]->AsString().trimmed();
        QString text = rows->Fields()[1]->AsString().trimmed() + QStringLiteral("  (") + code;
        if (!division.isEmpty())
            text += QStringLiteral(", ") + division;
        const int index = EmployerLookupCombo->AddItem(text + QLatin1Char(')'));
        EmployerLookupCombo->SetItemValue(index, code);
        // Keeps the bare name beside the code, under a role of its own, since the visible text
        // mixes in code and division. GetMeAnEmployerCode reads it back with the same role number,
        // so change both together.
        EmployerLookupCombo->setItemData(index, rows->Fields()[1]->AsString().trimmed(),
                                         Qt::UserRole + 2);
    }
    EmployerLookupCombo->SetItemIndex(-1);
}

QString TSelectEmployerDlg::ChosenCode() const
{
    return batchNewChosen(EmployerLookupCombo);
}

bool GetMeAnEmployerCode(QString &ThisEmployerCode, QString &ThisEmployerName,
                         TSQLConnection &Connection)
{
    auto *dialog = TForm::Create<TSelectEmployerDlg>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->OpenEmployers(Connection);
    // Preselects the caller's code. The match is exact against trimmed codes, so an unknown code
    // or one with padding leaves the box without a choice.
    if (!ThisEmployerCode.isEmpty()) {
        TComboBox *box = dialog->EmployerLookupCombo;
        for (int i = 0; i < box->count(); ++i) {
            if (box->ItemValue(i).toString() == ThisEmployerCode)
                box->SetItemIndex(i);
        }
    }
    // OK is not disabled in this dialog while nothing is chosen, so OK without a choice is treated
    // like Cancel. The caller's strings are written only past this point.
    if (dialog->ShowModal() != mrOk || dialog->ChosenCode().isEmpty())
        return false;
    TComboBox *box = dialog->EmployerLookupCombo;
    ThisEmployerCode = dialog->ChosenCode();
    ThisEmployerName = box->itemData(box->ItemIndex(), Qt::UserRole + 2).toString();
    return true;
}
