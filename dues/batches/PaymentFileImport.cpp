/*
 * Reads a payment file into lines, matches them to members, lets the user correct them in a grid
 * and posts them. RunPaymentImport drives this: PrepareForImport must succeed first, because it
 * fixes the file, format, note, division and, except for web files, the receiving batch. Showing
 * the dialog then runs DoTheImport once, and Finish posts. The grid model works by reference on
 * the dialog's own m_lines, so code that changes the vector must tell the model through Reload or
 * RowChanged. Parsing is left to ParseImportLine, and matching and posting to PaymentImportStore.
 */
#include "dues/batches/PaymentFileImport.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "dues/batches/BatchEntryStore.h"
#include "dues/data/Data.h"
#include "framework/GetMeAGenericDatasetRecord.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace dues {

namespace {

// Both letter cases are listed because file names are case sensitive on some platforms.
const QString SFileFilter = QStringLiteral("CSV (*.CSV *.csv);;TXT (*.TXT *.txt);;ALL FILES (*)");
const QString SFolderKey = QStringLiteral("Software/ZBV/Tallyhall/ImportPayments/InitialDir");
// %1 to %4 describe the member picked from the database and %5 to %7 the line of the file, in the
// order MatchCurrentLine passes them.
const QString SMatchQuestion = QStringLiteral(
    "You have selected to match Tallyhall : %1, %2 %3 (%4) to Imported member: %5 %6 (%7).  "
    "Continue?");
const QString SPickCaption = QStringLiteral("Select member");
// STARTING WITH makes this a prefix search, so a shortened last name still finds its members. An
// empty :DIVISION switches the division condition off and lists members of every division.
const QString SPickMembers = QStringLiteral(
    "SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME, M.MI, M.MEMBER_ID, "
    "M.MEMBER_DIVISION_CODE, M.MEMBER_STATUS_CODE FROM MEMBER M WHERE (M.LAST_NAME STARTING WITH "
    ":LAST_NAME) AND (:DIVISION = '' OR M.MEMBER_DIVISION_CODE = :DIVISION) ORDER BY "
    "M.LAST_NAME, M.FIRST_NAME");

QString header(ImportColumn c)
{
    switch (c) {
    case ImportColumn::TransactionId:
        return QStringLiteral("Trans ID");
    case ImportColumn::TransactionDate:
        return QStringLiteral("Date Rcvd");
    case ImportColumn::MemberId:
        return QStringLiteral("SSN");
    case ImportColumn::Division:
        return QStringLiteral("Division");
    case ImportColumn::LastName:
        return QStringLiteral("Last Name");
    case ImportColumn::FirstName:
        return QStringLiteral("First name");
    case ImportColumn::Dues:
        return QStringLiteral("Dues Amt");
    case ImportColumn::Init:
        return QStringLiteral("Init Amt");
    case ImportColumn::Permit:
        return QStringLiteral("Permit Amt");
    case ImportColumn::OrderId:
        return QStringLiteral("Order ID");
    case ImportColumn::PaidFrom:
        return QStringLiteral("Paid From");
    case ImportColumn::PaidTo:
        return QStringLiteral("Paid To");
    case ImportColumn::Note:
        return QStringLiteral("Note");
    case ImportColumn::Import:
        return QStringLiteral("Import");
    case ImportColumn::Comment:
        return QStringLiteral("Comments");
    }
    return QString();
}

// An invalid date gives an empty cell instead of an error text; 5 March 2024 gives 03/05/2024.
QString fileDateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QString moneyText(Currency c)
{
    return c.toString(2);
}

// A column the dataset lacks and a null value both come back as an invalid date, so callers can
// read lists that carry different columns.
QDate fieldDate(TDataSet &data, const char *name)
{
    const TField *f = data.FindField(QLatin1String(name));
    return f && !f->IsNull() ? f->AsDateTime().toDate() : QDate();
}

// A missing column reads as empty text, the same as a blank one. GetDCOBatch relies on this: a
// list without RECONCILED yields no qualifying batch rather than an exception.
QString fieldText(TDataSet &data, const char *name)
{
    const TField *f = data.FindField(QLatin1String(name));
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

// The order of the returned columns is the order in the grid, and the model finds a cell's meaning
// by its position here. Each list ends with Note, Import and Comment. Transaction ID and date
// received appear for web files alone; formats without a case of their own get the default list.
std::vector<ImportColumn> ImportColumnsFor(TImportFileFormat Format)
{
    using C = ImportColumn;
    switch (Format) {
    case iffWeb:
        return {C::TransactionId, C::TransactionDate, C::MemberId, C::Division,
                C::LastName,      C::FirstName,       C::Dues,     C::Init,
                C::OrderId,       C::PaidFrom,        C::PaidTo,   C::Note,
                C::Import,        C::Comment};
    case iffGovt:
        return {C::MemberId, C::LastName, C::Dues,   C::PaidFrom,
                C::PaidTo,   C::Note,     C::Import, C::Comment};
    case iffOffPen:
        return {C::MemberId, C::Dues, C::PaidFrom, C::PaidTo, C::Note, C::Import, C::Comment};
    case iffGenericPermit:
        return {C::MemberId, C::Division, C::Dues, C::Init,   C::Permit,
                C::PaidFrom, C::PaidTo,   C::Note, C::Import, C::Comment};
    default:
        return {C::MemberId, C::Division, C::Dues,   C::Init,   C::PaidFrom,
                C::PaidTo,   C::Note,     C::Import, C::Comment};
    }
}

ImportPaymentModel::ImportPaymentModel(std::vector<ImportLine> &Lines, QObject *Parent)
    : QAbstractTableModel(Parent), m_lines(Lines)
{
}

// The number and meaning of the columns change together, so the views have to drop everything they
// hold about the old ones; the reset around the assignment makes them do that.
void ImportPaymentModel::SetFormat(TImportFileFormat Format)
{
    beginResetModel();
    m_columns = ImportColumnsFor(Format);
    endResetModel();
}

// Call this after lines were added, removed, sorted or posted outside the model. The vector has
// already changed by then, so the reset carries no data and only makes the views read everything
// again.
void ImportPaymentModel::Reload()
{
    beginResetModel();
    endResetModel();
}

// Announces the whole row and not one cell, because a manual match can affect the member columns,
// the tick and the comment at once. Unlike Reload it keeps the user's current row.
void ImportPaymentModel::RowChanged(int Row)
{
    emit dataChanged(index(Row, 0), index(Row, columnCount() - 1));
}

int ImportPaymentModel::rowCount(const QModelIndex &Parent) const
{
    // A table has no rows below a cell, so a valid parent answers 0; columnCount follows the same
    // rule.
    return Parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int ImportPaymentModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ImportPaymentModel::data(const QModelIndex &Index, int Role) const
{
    // An index kept from before a reload can point past the end of a shorter list, so the range is
    // checked before the vectors are read.
    if (!Index.isValid() || Index.row() >= rowCount() || Index.column() >= columnCount())
        return {};
    const ImportLine &l = m_lines[static_cast<size_t>(Index.row())];
    const ImportColumn c = m_columns[static_cast<size_t>(Index.column())];
    if (Role == Qt::CheckStateRole && c == ImportColumn::Import)
        return l.Import ? Qt::Checked : Qt::Unchecked;
    // Yellow marks a line that carries a comment, on its member and comment cells. Green marks an
    // imported line on its transaction ID, so it shows only in formats that have that column.
    if (Role == Qt::BackgroundRole) {
        if (!l.ImportComment.isEmpty() &&
            (c == ImportColumn::MemberId || c == ImportColumn::Comment))
            return QBrush(Qt::yellow);
        if (l.Imported && c == ImportColumn::TransactionId)
            return QBrush(Qt::green);
        return {};
    }
    if (Role == Qt::TextAlignmentRole &&
        (c == ImportColumn::Dues || c == ImportColumn::Init || c == ImportColumn::Permit))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (Role != Qt::DisplayRole && Role != Qt::EditRole)
        return {};
    switch (c) {
    case ImportColumn::TransactionId:
        // A zero key means there is none and shows as an empty cell; the order ID below is treated
        // the same way.
        return l.TransactionID ? QVariant(l.TransactionID) : QVariant();
    case ImportColumn::TransactionDate:
        return fileDateText(l.TransactionDate);
    case ImportColumn::MemberId:
        // When a line has no member ID, the text it was looked up by is shown instead, so the user
        // can still tell whose payment it is.
        return l.MemberID.isEmpty() ? l.LookupText : l.MemberID;
    case ImportColumn::Division:
        return l.DivisionCode;
    case ImportColumn::LastName:
        return l.LastName;
    case ImportColumn::FirstName:
        return l.FirstName;
    case ImportColumn::Dues:
        return moneyText(l.DuesAmount);
    case ImportColumn::Init:
        return moneyText(l.InitAmount);
    case ImportColumn::Permit:
        return moneyText(l.PermitAmount);
    case ImportColumn::OrderId:
        return l.OrderID ? QVariant(l.OrderID) : QVariant();
    case ImportColumn::PaidFrom:
        return fileDateText(l.PaidFromDate);
    case ImportColumn::PaidTo:
        return fileDateText(l.PaidToDate);
    case ImportColumn::Note:
        return l.PaymentNote;
    case ImportColumn::Import:
        // The Import column shows only its check box, which is answered above under the check
        // state role, so it has no text.
        return {};
    case ImportColumn::Comment:
        return l.ImportComment;
    }
    return {};
}

// Accepts two edits, the Import tick and the note, and writes them straight into the dialog's
// lines, where Finish picks them up. Other edits answer false and leave the line unchanged,
// without notifying the views.
bool ImportPaymentModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid())
        return false;
    ImportLine &l = m_lines[static_cast<size_t>(Index.row())];
    const ImportColumn c = m_columns[static_cast<size_t>(Index.column())];
    if (c == ImportColumn::Import && Role == Qt::CheckStateRole) {
        l.Import = Value.toInt() == Qt::Checked;
    } else if (c == ImportColumn::Note && Role == Qt::EditRole) {
        // The note is cut to 75 characters here, so an 80 character entry loses its last five
        // before it reaches the line.
        l.PaymentNote = Value.toString().left(75);
    } else {
        return false;
    }
    emit dataChanged(Index, Index);
    return true;
}

QVariant ImportPaymentModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 ||
        Section >= columnCount())
        return {};
    return header(m_columns[static_cast<size_t>(Section)]);
}

Qt::ItemFlags ImportPaymentModel::flags(const QModelIndex &Index) const
{
    // The base flags make a cell selectable and enabled; the tick and the editing are added for
    // the same two columns that setData accepts. Keep the two methods in step, or a cell would
    // offer an edit that is then refused.
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (!Index.isValid())
        return f;
    const ImportColumn c = m_columns[static_cast<size_t>(Index.column())];
    if (c == ImportColumn::Import)
        f |= Qt::ItemIsUserCheckable;
    if (c == ImportColumn::Note)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace dues

using namespace dues;

// ---- the small dialogs

TImportSourceDlg::TImportSourceDlg(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Import Source"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Import payment data from:"), this));
    rbText = new QRadioButton(QStringLiteral("A text file"), this);
    rbText->setObjectName(QStringLiteral("rbText"));
    rbText->setChecked(true);
    rbPreviousReport = new QRadioButton(QStringLiteral("A previously entered report"), this);
    rbPreviousReport->setObjectName(QStringLiteral("rbPreviousReport"));
    layout->addWidget(rbText);
    layout->addWidget(rbPreviousReport);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TImportFileFormatDlg::TImportFileFormatDlg(TImportFileFormat Default, QWidget *Parent)
    : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Import File Format"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Import File Format:"), this));
    FormatList = new QListWidget(this);
    FormatList->setObjectName(QStringLiteral("FormatList"));
    for (const TImportFileFormat f : ImportListFormats())
        FormatList->addItem(ImportFormat(f).ListEntry);
    layout->addWidget(FormatList);
    NoteEdit = new QLineEdit(this);
    NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
    NoteEdit->setMaxLength(50);
    layout->addWidget(NoteEdit);
    cbAssociatesOnly = new QCheckBox(QStringLiteral("Associates only"), this);
    cbAssociatesOnly->setObjectName(QStringLiteral("cbAssociatesOnly"));
    layout->addWidget(cbAssociatesOnly);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    const auto &formats = ImportListFormats();
    const auto at = std::find(formats.begin(), formats.end(), Default);
    // The guessed format is preselected; a guess that is not in the list falls back to the first
    // row.
    FormatList->setCurrentRow(at == formats.end() ? 0 : static_cast<int>(at - formats.begin()));
    NoteEdit->setText(ImportFormat(Chosen()).Note);
    cbAssociatesOnly->setVisible(Default == iffGeneric);
    // Connected after the first selection, so formatPicked runs only when the row changes later.
    // The lines above therefore set the first note and the check box themselves.
    connect(FormatList, &QListWidget::currentRowChanged, this, [this] { formatPicked(); });
}

void TImportFileFormatDlg::formatPicked()
{
    const TImportFileFormat f =
        ImportListFormats().at(static_cast<size_t>(FormatList->currentRow()));
    // The check box counts for the generic format alone, so it is hidden for the others. Picking a
    // format also replaces the note, including one the user has typed.
    cbAssociatesOnly->setVisible(f == iffGeneric);
    NoteEdit->setText(ImportFormat(f).Note);
}

TImportFileFormat TImportFileFormatDlg::Chosen() const
{
    const int row = FormatList->currentRow();
    if (row < 0)
        return iffNone;
    const TImportFileFormat f = ImportListFormats().at(static_cast<size_t>(row));
    // The associates variant has no use for a tick left from an earlier choice: the box is read
    // only while the generic row is current. PrepareForImport later splits the variant into the
    // generic format and the GenericAssociates flag.
    return f == iffGeneric && cbAssociatesOnly->isChecked() ? iffGenericAssociates : f;
}

QString TImportFileFormatDlg::Note() const
{
    return NoteEdit->text().left(50);
}

// Answers iffNone on cancel and leaves Note untouched; on OK the note is set even when no row was
// chosen.
TImportFileFormat GetImportFileFormat(TImportFileFormat Default, QString &Note, QWidget *Parent)
{
    TImportFileFormatDlg dialog(Default, Parent);
    if (dialog.exec() != QDialog::Accepted)
        return iffNone;
    Note = dialog.Note();
    return dialog.Chosen();
}

TImportFinishOptionsDlg::TImportFinishOptionsDlg(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Finalize Options"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(this);
    cbUpdateEmployer = new QCheckBox(QStringLiteral("Update Member's Current Employer"), this);
    cbUpdateEmployer->setObjectName(QStringLiteral("cbUpdateEmployer"));
    cbUpdateEmployer->setChecked(true);
    cbUpdateCheckoff = new QCheckBox(QStringLiteral("Update Member's Dues Check-off Status"), this);
    cbUpdateCheckoff->setObjectName(QStringLiteral("cbUpdateCheckoff"));
    cbUpdateCheckoff->setChecked(true);
    layout->addWidget(cbUpdateEmployer);
    layout->addWidget(cbUpdateCheckoff);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---- the import dialog

TImportPaymentDlg::TImportPaymentDlg(TDataForm *Module, QWidget *Owner)
    : QDialog(Owner), m_module(Module), m_store(std::make_unique<PaymentImportStore>(Module))
{
    setObjectName(QStringLiteral("ImportPaymentDlg"));
    setWindowTitle(import_messages::SImportPaymentsCaption);
    resize(1100, 560);
    auto *layout = new QVBoxLayout(this);
    ImportGrid = new QTableView(this);
    ImportGrid->setObjectName(QStringLiteral("ImportGrid"));
    m_model = new ImportPaymentModel(m_lines, this);
    ImportGrid->setModel(m_model);
    ImportGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImportGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ImportGrid->verticalHeader()->setDefaultSectionSize(22);
    ImportGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(ImportGrid);
    StatusLabel = new QLabel(this);
    Progress = new QProgressBar(this);
    Progress->setVisible(false);
    auto *buttons = new QHBoxLayout;
    bbMatch = new QPushButton(QStringLiteral("Match"), this);
    bbMatch->setObjectName(QStringLiteral("bbMatch"));
    bbMatch->setEnabled(false);
    bbFinish = new QPushButton(QStringLiteral("Finish"), this);
    bbFinish->setObjectName(QStringLiteral("bbFinish"));
    bbClose = new QPushButton(QStringLiteral("Close"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    buttons->addWidget(StatusLabel, 1);
    buttons->addWidget(Progress);
    buttons->addWidget(bbMatch);
    buttons->addWidget(bbFinish);
    buttons->addWidget(bbClose);
    layout->addLayout(buttons);
    // No exception may cross the event loop: a handler's error is shown as a message.
    const auto guarded = [](const std::function<void()> &body) {
        try {
            body();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
    };
    connect(bbMatch, &QPushButton::clicked, this,
            [this, guarded] { guarded([this] { MatchCurrentLine(); }); });
    connect(ImportGrid, &QTableView::doubleClicked, this,
            [this, guarded] { guarded([this] { MatchCurrentLine(); }); });
    connect(bbFinish, &QPushButton::clicked, this,
            [this, guarded] { guarded([this] { bbFinishClick(); }); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);

    // The questions are kept in members and not called directly, so other functions can take their
    // place and the import can run without these dialogs.
    ChooseTextSource = [this] {
        TImportSourceDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The previously entered report is offered but not read: only text files import.
        return dialog.rbText->isChecked();
    };
    ChooseFormat = [this](TImportFileFormat Default, QString &Note) {
        return GetImportFileFormat(Default, Note, this);
    };
    ChooseFinishOptions = [this](bool &UpdateEmployer, bool &UpdateCheckoff) {
        TImportFinishOptionsDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        UpdateEmployer = dialog.cbUpdateEmployer->isChecked();
        UpdateCheckoff = dialog.cbUpdateCheckoff->isChecked();
        return true;
    };
    // Answers the key of the chosen member, or 0 when nothing was picked, which MatchCurrentLine
    // takes as a cancel. The search uses the line's last name in upper case and its division, so a
    // line reading Smith searches for SMITH.
    PickMember = [this](const ImportLine &Line) {
        TQuery members(this);
        members.SetDatabaseName(MainConnectionDatabaseName);
        members.SQL().SetText(SPickMembers);
        members.ParamByName(QStringLiteral("LAST_NAME")).SetAsString(Line.LastName.toUpper());
        members.ParamByName(QStringLiteral("DIVISION")).SetAsString(Line.DivisionCode);
        members.Open();
        if (!GetMeADatasetRecord(SPickCaption, record_picker_messages::SDefaultPrompt, &members, 0,
                                 0, -1))
            return 0;
        return members.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    };
}

TImportPaymentDlg::~TImportPaymentDlg() = default;

// Asks for everything the reading needs and answers false as soon as the user cancels or no batch
// fits. The order matters: the format gives the division that limits the batches, and the batch
// then gives the division for the generic formats.
bool TImportPaymentDlg::PrepareForImport(TDataSet *BatchList)
{
    ImportPaymentNote.clear();
    if (!ChooseTextSource())
        return false;
    QSettings settings;
    QString folder = settings.value(SFolderKey).toString();
    // A remembered folder that no longer exists is dropped, so the file dialog opens at its
    // default place.
    if (!folder.isEmpty() && !QDir(folder).exists())
        folder.clear();
    const QString file =
        Prompts().chooseOpenFile(import_messages::SImportPaymentsCaption, folder, SFileFilter);
    if (file.isEmpty())
        return false;
    // Stored before the file is opened, so the folder is remembered even when opening fails.
    settings.setValue(SFolderKey, QFileInfo(file).absolutePath());
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(import_messages::SErrorOpening);
    ImportFileName = file;
    // The content is read here just to guess the format. DoTheImport opens the file again by name,
    // so the file must still be there when the dialog is shown.
    const TImportFileFormat guess = GuessImportFileFormat(DecodeImportFile(in.readAll()));
    in.close();
    QString note;
    TImportFileFormat format = ChooseFormat(guess, note);
    if (format == iffNone) {
        ShowMessage(import_messages::SNoFormatChosen);
        return false;
    }
    ImportPaymentNote = note;
    GenericAssociates = format == iffGenericAssociates;
    MyFileFormat = GenericAssociates ? iffGeneric : format;
    m_model->SetFormat(MyFileFormat);
    TargetDivision = ImportFormat(MyFileFormat).Division;
    // Web files need no receiving batch, so the batch list is not looked at and ReceivingBatch
    // stays as it was.
    if (MyFileFormat == iffWeb)
        return true;
    if (!GetDCOBatch(BatchList))
        return false;
    // The generic formats take the division of the batch the user confirmed; the other formats
    // keep the one that belongs to the format.
    if (MyFileFormat == iffGeneric || MyFileFormat == iffGenericPermit)
        TargetDivision = ReceivingBatch.DivisionCode;
    return true;
}

bool TImportPaymentDlg::GetDCOBatch(TDataSet *BatchList)
{
    // A batch qualifies when it is not reconciled and lies in the target division; an empty target
    // division accepts any. The lambda dereferences BatchList, so it may be called only after the
    // null check below.
    const auto qualifies = [this, BatchList] {
        return fieldText(*BatchList, "RECONCILED") == QStringLiteral("F") &&
               (TargetDivision.isEmpty() ||
                fieldText(*BatchList, "DIVISION_CODE") == TargetDivision);
    };
    if (!BatchList || !BatchList->Active() || BatchList->IsEmpty()) {
        ShowMessage(import_messages::SNoBatchForImport);
        return false;
    }
    // The row the user stands on is preferred. Only when it does not qualify is the list searched
    // from the top, which moves the list; it then rests on the first match, or at its end when
    // there is none.
    if (!qualifies()) {
        BatchList->First();
        while (!BatchList->Eof() && !qualifies())
            BatchList->Next();
        if (BatchList->Eof()) {
            ShowMessage(import_messages::SNoBatchForImport);
            return false;
        }
    }
    if (MessageDlg(import_messages::SBatchQuestion.arg(fieldText(*BatchList, "BATCH_CODE")),
                   mtConfirmation, mbYesNo) != mrYes)
        return false;
    // Starts from an empty record, so no value of an earlier choice survives.
    ReceivingBatch = ImportReceivingBatch();
    ReceivingBatch.BatchTableID =
        BatchList->FieldByName(QStringLiteral("TRANSACTION_BATCH_TABLE_ID"))->AsInteger();
    ReceivingBatch.BatchCode = fieldText(*BatchList, "BATCH_CODE");
    ReceivingBatch.DivisionCode = fieldText(*BatchList, "DIVISION_CODE");
    ReceivingBatch.EmployerCode = fieldText(*BatchList, "EMPLOYER_CODE");
    ReceivingBatch.WorkPeriodBegin = fieldDate(*BatchList, "WORK_PERIOD_BEGIN");
    ReceivingBatch.WorkPeriodEnd = fieldDate(*BatchList, "WORK_PERIOD_END");
    ReceivingBatch.PaymentReceivedDate = fieldDate(*BatchList, "PAYMENT_RECEIVED_DATE");
    // The list may not carry every column of the batch: the row itself has the last word.
    if (const auto row = BatchEntryStore(m_module).Batch(ReceivingBatch.BatchTableID)) {
        ReceivingBatch.DivisionCode = row->DivisionCode;
        ReceivingBatch.EmployerCode = row->EmployerCode;
        ReceivingBatch.WorkPeriodBegin = row->WorkPeriodBegin.toDate();
        ReceivingBatch.WorkPeriodEnd = row->WorkPeriodEnd.toDate();
        ReceivingBatch.PaymentReceivedDate = row->PaymentReceivedDate.toDate();
    }
    return true;
}

void TImportPaymentDlg::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog can be shown more than once, and reading again would throw away the user's matches
    // and ticks. The flag is set before the work, so a failed reading is not repeated either.
    if (!m_read) {
        m_read = true;
        try {
            DoTheImport();
        } catch (const Exception &e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
    }
}

void TImportPaymentDlg::DoTheImport()
{
    // Also set here, so that calling this method before the dialog is shown keeps showEvent from
    // reading the file a second time.
    m_read = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, including the exception thrown when the file
    // cannot be opened.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_lines.clear();
    ProblemChildren = 0;
    bbMatch->setEnabled(false);
    QFile in(ImportFileName);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(import_messages::SErrorOpening);
    const QStringList text = DecodeImportFile(in.readAll());
    in.close();
    ImportContext context;
    context.Format = MyFileFormat;
    context.TargetDivision = TargetDivision;
    context.Note = ImportPaymentNote;
    // The dates come from the receiving batch, which a web import does not have, so for web files
    // they stay at their defaults.
    if (MyFileFormat != iffWeb) {
        context.ReceivedDate = ReceivingBatch.PaymentReceivedDate;
        context.WorkPeriodBegin = ReceivingBatch.WorkPeriodBegin;
        context.WorkPeriodEnd = ReceivingBatch.WorkPeriodEnd;
    }
    int linesRead = 0, skipped = 0;
    bool heading = false;
    for (int i = 0; i < text.size(); ++i) {
        ++linesRead;
        ImportLine line;
        // Line numbers are passed counting from 1, as a user counts the lines of the file.
        const ImportLineKind kind = ParseImportLine(context, text.at(i), i + 1, line);
        if (kind == ImportLineKind::Heading) {
            heading = true;
            continue;
        }
        if (kind == ImportLineKind::Skipped) {
            ++skipped;
            continue;
        }
        m_lines.push_back(line);
    }
    // The members of the whole file are looked up together.
    std::vector<ImportLine *> matched;
    // The pointers are taken only now that the vector is complete, since push_back could move the
    // lines. An unreadable line still takes part when it has a text to look the member up by.
    for (ImportLine &line : m_lines)
        if (!line.Unreadable || !line.LookupText.isEmpty())
            matched.push_back(&line);
    m_store->MatchLines(matched, MyFileFormat, GenericAssociates);
    for (ImportLine &line : m_lines) {
        // Done after the matching, so a line that could not be read ends up without its tick
        // whatever the matching set. It stays in the grid with its comment.
        if (line.Unreadable)
            line.Import = false;
        if (!line.ImportComment.isEmpty())
            ++ProblemChildren;
    }
    // The heading is not a payment, so it is taken off the count: a heading, eight payments and
    // two skipped lines read as 11 and are reported as 10 read, 8 listed and 2 skipped.
    if (heading)
        --linesRead;
    // The grid is kept in order of the date received (web batches are made per date).
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const ImportLine &a, const ImportLine &b) {
        return a.TransactionDate < b.TransactionDate;
    });
    m_model->Reload();
    ImportGrid->resizeColumnsToContents();
    bbMatch->setEnabled(!m_lines.empty());
    const QString summary = ReadingSummary(linesRead, static_cast<int>(m_lines.size()), skipped,
                                           ProblemChildren, IsFVOXFormat(MyFileFormat));
    StatusLabel->setText(QString(summary).replace(u'\n', u' '));
    MessageDlg(summary, mtInformation, mbOK);
}

int TImportPaymentDlg::currentRow() const
{
    const QModelIndex current = ImportGrid->currentIndex();
    // Without a current cell the first line is used, and -1 is answered only for an empty list. A
    // grid row is directly an index into m_lines because no sorting model stands between them.
    return current.isValid() ? current.row() : (m_lines.empty() ? -1 : 0);
}

// Ties the current line to a member the user picks, asking first when the line already has one and
// again before the match is applied. Each cancel leaves the line as it was.
void TImportPaymentDlg::MatchCurrentLine()
{
    // This check also protects the index below, because currentRow answers -1 for an empty list.
    if (m_lines.empty())
        throw Exception(import_messages::SNoRecords);
    const int row = currentRow();
    ImportLine &line = m_lines[static_cast<size_t>(row)];
    if (line.MemberTableID > 0 &&
        MessageDlg(import_messages::SAlreadyMatched, mtConfirmation, mbYesNo) != mrYes)
        return;
    const int key = PickMember(line);
    if (key <= 0)
        return;
    const ImportMember member = m_store->Member(key);
    if (member.MemberTableID <= 0)
        return;
    // The names are read by key for the question, so the user confirms the record as stored in the
    // database.
    TQuery names(this);
    names.SetDatabaseName(MainConnectionDatabaseName);
    names.SQL().SetText(QStringLiteral(
        "SELECT LAST_NAME, FIRST_NAME, MI FROM MEMBER WHERE MEMBER_TABLE_ID = :MTID"));
    names.ParamByName(QStringLiteral("MTID")).SetAsInteger(key);
    names.Open();
    // All seven values go into one arg call, which fills the places in a single pass; with chained
    // calls, a percent sign followed by a digit in a name could be taken for a place.
    const QString question =
        SMatchQuestion.arg(fieldText(names, "LAST_NAME"), fieldText(names, "FIRST_NAME"),
                           fieldText(names, "MI"), member.MemberID, line.LastName, line.FirstName,
                           line.MemberID.isEmpty() ? line.LookupText : line.MemberID);
    if (MessageDlg(question, mtConfirmation, mbYesNo) != mrYes)
        return;
    PaymentImportStore::ApplyManualMatch(line, member);
    m_model->RowChanged(row);
    ShowMessage(import_messages::SFlagChanged);
}

void TImportPaymentDlg::bbFinishClick()
{
    ImportPostOptions options;
    // Cancelling the options ends the command before anything is posted.
    if (!ChooseFinishOptions(options.DoEmployerUpdate, options.DoCheckoffUpdate))
        return;
    options.Format = MyFileFormat;
    options.Batch = ReceivingBatch;
    options.LineStarted = LineStarted;
    if (options.DoEmployerUpdate && !ReceivingBatch.EmployerCode.isEmpty())
        options.BatchEmployerName = m_store->EmployerName(ReceivingBatch.EmployerCode);
    // The upper limit is at least 1, because a progress bar with the range 0 to 0 shows a busy
    // indicator instead of progress.
    Progress->setRange(0, std::max<int>(1, static_cast<int>(m_lines.size())));
    Progress->setVisible(true);
    options.Progress = [this](int Done, int) {
        // Only every 200th line moves the bar: with 450 lines it is set at 200 and 400. User input
        // is held back while events are processed, so no button or tick can interfere with the
        // posting.
        if (Done % 200 == 0) {
            Progress->setValue(Done);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block ends before the summary appears, so the normal cursor is back and the
        // bar is hidden by then, also when Post throws.
        const auto restore = qScopeGuard([this] {
            QApplication::restoreOverrideCursor();
            Progress->setVisible(false);
        });
        LastPost = m_store->Post(m_lines, options);
    }
    m_model->Reload();
    // Set once and not cleared here, so a second Finish that imports nothing does not hide the
    // success of the first.
    if (LastPost.Imported > 0)
        SomethingImported = true;
    QString summary =
        FinishSummary(LastPost.Total, LastPost.Imported, LastPost.Failed, LastPost.Skipped);
    // The failed lines come first, one per row, then a blank line and the totals.
    if (!LastPost.Failures.isEmpty())
        summary = LastPost.Failures.join(u'\n') + QStringLiteral("\n\n") + summary;
    // Yes closes the dialog; any other answer leaves it open with its lines, so the user can go on
    // matching.
    if (MessageDlg(summary, mtConfirmation, mbYesNo) == mrYes)
        accept();
}

bool RunPaymentImport(TDataForm *Module, TDataSet *BatchList, QWidget *Owner)
{
    TImportPaymentDlg dialog(Module, Owner);
    if (!dialog.PrepareForImport(BatchList))
        return false;
    // The result of exec is ignored on purpose: payments posted by Finish count even when the
    // dialog is then left with Close, so the caller learns from SomethingImported whether anything
    // was imported.
    dialog.exec();
    return dialog.SomethingImported;
}
