/*
 * Lists the charge code A lines of one batch and writes one new pay period to the payments behind
 * them. UpdateBatchDates builds the dialog, SetBatchID loads the rows and presets both dates from
 * the first one, and actUpdateExecute asks for confirmation, writes and reloads. The grid's model
 * refers to the dialog's own Rows vector, so a load into it has to be followed by a model reset;
 * reload does the two together. The functions in namespace dues do the database work without a
 * widget: LoadBatchDues feeds BatchDuesPayments, whose distinct keys go to UpdateBatchPayPeriod.
 */
#include "dues/batches/BatchDateChange.h"

#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/sql/TransactionScope.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace dues {

namespace {

// A missing field or a null becomes an invalid QDate, which shortDate prints as empty text and
// SetBatchID replaces with today's date.
QDate dateOf(const TField *f)
{
    return f && !f->IsNull() ? f->AsDateTime().toDate() : QDate();
}

QString shortDate(const QDate &d)
{
    return d.toString(QStringLiteral("MM/dd/yyyy"));
}

} // namespace

// The query joins charges and payments through their transaction, so two A charges of one
// transaction bring the same payment twice. A charge without a payment stays in the list through
// the LEFT JOIN, with nulls in the payment columns.
std::vector<BatchDuesRow> LoadBatchDues(TSQLConnection &Connection, int BatchID)
{
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("batch_id"), ptInput).SetAsInteger(BatchID);
    TCustomSQLDataSet *raw = nullptr;
    Connection.Execute(batchdates_sql::SBatchDues, &params, &raw);
    // Takes ownership of the returned data set, so it is freed even when reading a field throws. A
    // null set leaves the result empty.
    const std::unique_ptr<TCustomSQLDataSet> rows(raw);
    std::vector<BatchDuesRow> result;
    for (; rows && !rows->Eof(); rows->Next()) {
        BatchDuesRow r;
        const auto field = [&rows](const char *name) {
            return rows->FindField(QLatin1String(name));
        };
        r.ChargeTableID = field("CHARGE_TABLE_ID")->AsInteger();
        r.TransactionNumber = field("TRANSACTION_NUMBER")->AsString().trimmed();
        if (!field("TRANSACTION_DATE")->IsNull())
            r.TransactionDate = field("TRANSACTION_DATE")->AsDateTime().toDateTime();
        r.EffectiveDate = dateOf(field("EFFECTIVE_DATE"));
        r.PayPeriodBegin = dateOf(field("PAY_PERIOD_BEGIN"));
        r.PayPeriodEnd = dateOf(field("PAY_PERIOD_END"));
        r.FullName = field("FULL_NAME")->AsString().trimmed();
        r.MemberID = field("MEMBER_ID")->AsString().trimmed();
        r.ChargeAmount =
            field("CHARGE_AMOUNT")->IsNull() ? Currency() : field("CHARGE_AMOUNT")->AsCurrency();
        r.PaymentAmount =
            field("PAYMENT_AMOUNT")->IsNull() ? Currency() : field("PAYMENT_AMOUNT")->AsCurrency();
        // Zero marks a charge without a payment; BatchDuesPayments skips it by its
        // greater-than-zero test.
        r.PaymentTableID =
            field("PAYMENT_TABLE_ID")->IsNull() ? 0 : field("PAYMENT_TABLE_ID")->AsInteger();
        result.push_back(r);
    }
    return result;
}

// The vector keeps the order of first appearance while the set answers whether a key was already
// taken. Rows with the payment keys 7, 7, 0, 9 give 7, 9.
std::vector<int> BatchDuesPayments(const std::vector<BatchDuesRow> &Rows)
{
    std::vector<int> ids;
    QSet<int> seen;
    for (const BatchDuesRow &r : Rows)
        if (r.PaymentTableID > 0 && !seen.contains(r.PaymentTableID)) {
            seen.insert(r.PaymentTableID);
            ids.push_back(r.PaymentTableID);
        }
    return ids;
}

int UpdateBatchPayPeriod(TSQLConnection &Connection, const std::vector<int> &PaymentIDs,
                         const QDate &Begin, const QDate &End, int ChunkSize,
                         const std::function<void()> &BeforeStatement)
{
    // One scope spans the whole loop. An exception from a statement or from BeforeStatement leaves
    // before the commit, so the parts already run are not kept. An empty key list runs no
    // statement and answers 0.
    TransactionScope unit(Connection);
    int written = 0;
    // The step is at least 1, because a step of 0 would never end the loop. With 2500 keys and a
    // chunk of 1000 the parts start at 0, 1000 and 2000, and the last one carries 500 keys.
    const size_t chunk = static_cast<size_t>(std::max(1, ChunkSize));
    for (size_t start = 0; start < PaymentIDs.size(); start += chunk) {
        const size_t end = std::min(PaymentIDs.size(), start + chunk);
        TParams params;
        params.CreateParam(ftDateTime, QStringLiteral("B"), ptInput)
            .SetAsDateTime(TDateTime::fromDate(Begin));
        params.CreateParam(ftDateTime, QStringLiteral("E"), ptInput)
            .SetAsDateTime(TDateTime::fromDate(End));
        QStringList marks;
        for (size_t i = start; i < end; ++i) {
            // Names count from the start of the part, as each part has its own parameter list:
            // index 1002 in the part starting at 1000 becomes P2. The statement text holds just
            // these marks, and the keys travel as parameters.
            const QString name = QStringLiteral("P%1").arg(i - start);
            params.CreateParam(ftInteger, name, ptInput).SetAsInteger(PaymentIDs[i]);
            marks << QLatin1Char(':') + name;
        }
        if (BeforeStatement)
            BeforeStatement();
        written += Connection.Execute(
            QStringLiteral("UPDATE PAYMENT SET PAY_PERIOD_BEGIN = :B, PAY_PERIOD_END = :E WHERE "
                           "PAYMENT_TABLE_ID IN (%1)")
                .arg(marks.join(QStringLiteral(", "))),
            &params);
    }
    unit.commit();
    return written;
}

} // namespace dues

using namespace dues;

// Stands at global scope because the dialog's header declares the class there through the type of
// m_model. Inside namespace dues or the unnamed namespace it would be a different class.
class BatchDuesModel : public QAbstractTableModel
{
public:
    BatchDuesModel(const std::vector<BatchDuesRow> &Rows, QObject *Parent)
        : QAbstractTableModel(Parent), m_rows(Rows)
    {
    }
    // Copies nothing, since m_rows already refers to the dialog's vector. The reset makes the view
    // drop its indexes and ask for the row count and cells again, which also loses the current
    // row.
    void Reload()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        // A flat table has children under the invalid root index only, so a valid parent answers 0
        // here and in columnCount.
        return Parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override
    {
        return Parent.isValid() ? 0 : 9;
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        // The order has to match the case numbers in data, and the number of titles the 9 in
        // columnCount.
        static const QStringList titles = {
            QStringLiteral("Trans. No."),     QStringLiteral("Member ID"),
            QStringLiteral("Name"),           QStringLiteral("Trans Date"),
            QStringLiteral("Effective Date"), QStringLiteral("Charge Amount"),
            QStringLiteral("Payment Amount"), QStringLiteral("Pay Period Start"),
            QStringLiteral("Pay Period End")};
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
            return {};
        return titles.value(Section);
    }
    QVariant data(const QModelIndex &Index, int Role) const override
    {
        if (!Index.isValid() || Role != Qt::DisplayRole)
            return {};
        const BatchDuesRow &r = m_rows[static_cast<size_t>(Index.row())];
        switch (Index.column()) {
        case 0:
            return r.TransactionNumber;
        case 1:
            return r.MemberID;
        case 2:
            return r.FullName;
        case 3:
            return r.TransactionDate.toString(QStringLiteral("MM/dd/yyyy hh:mm"));
        case 4:
            return shortDate(r.EffectiveDate);
        case 5:
            return r.ChargeAmount.toString(2);
        case 6:
            return r.PaymentAmount.toString(2);
        case 7:
            return shortDate(r.PayPeriodBegin);
        case 8:
            return shortDate(r.PayPeriodEnd);
        }
        return {};
    }

private:
    const std::vector<BatchDuesRow> &m_rows;
};

TfrmChangeBatchDates::TfrmChangeBatchDates(TSQLConnection &Connection, QWidget *Owner)
    : QDialog(Owner), m_connection(Connection)
{
    setObjectName(QStringLiteral("frmChangeBatchDates"));
    setWindowTitle(batchdates_messages::SCaption);
    resize(900, 420);
    auto *layout = new QVBoxLayout(this);
    auto *pickers = new QHBoxLayout;
    const auto picker = [this, pickers](const QString &name, const QString &caption,
                                        QCheckBox *&check) {
        check = new QCheckBox(caption, this);
        check->setObjectName(name + QStringLiteral("Check"));
        check->setChecked(true);
        auto *edit = new QDateEdit(this);
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
        pickers->addWidget(check);
        pickers->addWidget(edit);
        connect(edit, &QDateEdit::dateChanged, this, [this] { datesChanged(); });
        return edit;
    };
    PaidFromPicker =
        picker(QStringLiteral("PaidFromPicker"), QStringLiteral("Paid From"), PaidFromCheck);
    PaidThruPicker =
        picker(QStringLiteral("PaidThruPicker"), QStringLiteral("Paid Thru"), PaidThruCheck);
    pickers->addStretch(1);
    btnUpdate = new QPushButton(QStringLiteral("&Update"), this);
    btnUpdate->setObjectName(QStringLiteral("actUpdate"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("actCancel"));
    pickers->addWidget(btnUpdate);
    pickers->addWidget(btnCancel);
    layout->addLayout(pickers);
    Grid = new QTableView(this);
    Grid->setObjectName(QStringLiteral("BatchGrid"));
    m_model = new BatchDuesModel(Rows, this);
    Grid->setModel(m_model);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(Grid);
    StatusBar = new QLabel(batchdates_messages::SStatus, this);
    layout->addWidget(StatusBar);
    connect(btnUpdate, &QPushButton::clicked, this, [this] {
        // A failed update arrives here after actUpdateExecute has reloaded the grid. It is shown
        // as a message and the dialog stays open for another try.
        try {
            actUpdateExecute();
        } catch (const Exception &e) {
            MessageDlg(e.Message(), mtError, mbOK);
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnUpdate->setEnabled(false);
}

void TfrmChangeBatchDates::reload()
{
    Rows = LoadBatchDues(m_connection, FBatchID);
    m_model->Reload();
}

void TfrmChangeBatchDates::SetBatchID(int BatchID)
{
    FBatchID = BatchID;
    reload();
    // Thrown before the dialog is shown, so the caller of UpdateBatchDates gets the exception
    // instead of an empty dialog.
    if (Rows.empty())
        throw Exception(batchdates_messages::SNoDuesRows.arg(BatchID));
    const QDate today = QDate::currentDate();
    PaidFromPicker->setDate(Rows.front().PayPeriodBegin.isValid() ? Rows.front().PayPeriodBegin
                                                                  : today);
    PaidThruPicker->setDate(Rows.front().PayPeriodEnd.isValid() ? Rows.front().PayPeriodEnd
                                                                : today);
    Grid->resizeColumnsToContents();
    // The setDate calls above also fire dateChanged, which runs datesChanged. Clearing the flag
    // and the button must come after them, or Update would be enabled before the user changed a
    // date.
    FDatesChanged = false;
    btnUpdate->setEnabled(false);
}

void TfrmChangeBatchDates::datesChanged()
{
    FDatesChanged = true;
    btnUpdate->setEnabled(true);
}

void TfrmChangeBatchDates::actUpdateExecute()
{
    const QDate begin = PaidFromPicker->date();
    const QDate end = PaidThruPicker->date();
    // The batch number fills %1 first, then the two-argument form fills %2 and %3 in one step. An
    // answer other than OK leaves before anything is written.
    if (MessageDlg(
            batchdates_messages::SConfirm.arg(FBatchID).arg(shortDate(begin), shortDate(end)),
            mtConfirmation, mbOKCancel) != mrOk)
        return;
    // Read before the reload, because the model reset clears the current index. It is -1 when no
    // row is current, and restore then selects nothing.
    const int current = Grid->currentIndex().row();
    const int rows = static_cast<int>(Rows.size());
    const auto restore = [this, current] {
        reload();
        if (current >= 0 && current < static_cast<int>(Rows.size()))
            Grid->selectRow(current);
    };
    try {
        UpdateBatchPayPeriod(m_connection, BatchDuesPayments(Rows), begin, end);
    } catch (...) {
        // The grid is brought back in line with the database before the error goes on to the
        // button's handler.
        restore();
        throw;
    }
    FDatesChanged = false;
    btnUpdate->setEnabled(false);
    restore();
    ShowMessage(batchdates_messages::SUpdated.arg(rows));
    accept();
}

int UpdateBatchDates(TSQLConnection &Connection, int BatchID, QWidget *Owner)
{
    TfrmChangeBatchDates dialog(Connection, Owner);
    dialog.SetBatchID(BatchID);
    return dialog.exec();
}
