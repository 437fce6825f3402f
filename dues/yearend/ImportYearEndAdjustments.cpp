/*
 * Imports a division's year-end adjustments from a file and lets the user look up or delete a
 * charge batch. Loading puts the file's lines into a pane, and that pane's text, not the file on
 * disk, is what the import works on. ImportClick gathers the user's choices into one options
 * object, passes it to yearend::ImportYearEndAdjustments with callbacks for confirmation and
 * progress, and spreads the result over the log panes, the batch label and a closing message. The
 * second dialog takes a batch number, and its delete button stays off until a display has found
 * rows.
 */
#include "dues/yearend/ImportYearEndAdjustments.h"

#include "data/core/NoBDE.h"
#include "dues/yearend/BalanceAdjustment.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridTitles.h"
#include "shell/core/EditionImportReaders.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace yearend_messages;

namespace {

// Appends the new button to the row and hands it back for the caller's field; the parent widget
// owns it.
QPushButton *importButton(QWidget *parent, QBoxLayout *row, const char *name,
                          const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

// Read-only and unwrapped, so that a record or log entry stays on one visual line and text gets in
// through code alone.
QPlainTextEdit *importPane(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

// Moves the text cursor to the start, so that a long log is read from its beginning and not from
// wherever it was left.
void toTop(QPlainTextEdit *memo)
{
    memo->moveCursor(QTextCursor::Start);
    memo->ensureCursorVisible();
}

// Field name and title of the batch grid's columns, in display order. The same list sizes the
// grid, titles it and is passed to FillYearEndGrid, so the three stay in step when a column is
// added here.
const QVector<TYearEndColumn> batchColumns{
    {"CHARGE_BATCH_TABLE_ID", "Batch"}, {"CHARGE_AMOUNT", "Amount"}, {"CHARGE_DATE", "Charge Date"},
    {"MEMBER_ID", "Member ID"},         {"LAST_NAME", "Last Name"},  {"FIRST_NAME", "First Name"},
    {"CHARGE_CODE", "Charge Code"},     {"CHARGE_NOTE", "Note"}};

} // namespace

// ------------------------------------------------------------------------- import

TFormImportYearEndAdjustments::TFormImportYearEndAdjustments(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Import Year End Adjustments"));
    auto *outer = new QVBoxLayout(this);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // The Import entry and the IMPORT button lead to the same handler. Handlers that touch files
    // or the database run through RunGuarded; closing and clearing the memos are called directly.
    QMenu *file = MainMenu->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Import"), this,
                    [this] { RunGuarded(this, [this] { ImportClick(); }); });
    file->addAction(QStringLiteral("View/Delete Batch"), this,
                    [this] { RunGuarded(this, [this] { ViewDeleteBatchClick(); }); });
    file->addAction(QStringLiteral("Exit"), this, [this] { Close(); });
    outer->setMenuBar(MainMenu);

    auto *form = new QFormLayout;
    SpinYear = new QSpinBox(this);
    SpinYear->setObjectName(QStringLiteral("SpinYear"));
    SpinYear->setRange(2021, 2200);
    form->addRow(QStringLiteral("Select YEAR to adjust"), SpinYear);
    cbxDivisionCode = new QComboBox(this);
    cbxDivisionCode->setObjectName(QStringLiteral("cbxDivisionCode"));
    form->addRow(QStringLiteral("Select Division Code"), cbxDivisionCode);
    auto *fileRow = new QHBoxLayout;
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    fileRow->addWidget(edFileName, 1);
    FileButton = importButton(this, fileRow, "FileButton", QStringLiteral("..."));
    form->addRow(QStringLiteral("Select Import File"), fileRow);
    edNote = new QLineEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    // Caps the note at entry, so the import gets at most 255 characters.
    edNote->setMaxLength(255);
    form->addRow(QStringLiteral("Note"), edNote);
    outer->addLayout(form);

    auto *options = new QHBoxLayout;
    cbValidity = new QCheckBox(QStringLiteral("Validate Data Only Test"), this);
    cbValidity->setObjectName(QStringLiteral("cbValidity"));
    options->addWidget(cbValidity);
    cbDisplayAll = new QCheckBox(QStringLiteral("Display All"), this);
    cbDisplayAll->setObjectName(QStringLiteral("cbDisplayAll"));
    options->addWidget(cbDisplayAll);
    ImportButton = importButton(this, options, "ImportButton", QStringLiteral("IMPORT"));
    ClearMemoButton = importButton(this, options, "ClearMemoButton", QStringLiteral("Clear Memo"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    // Stays hidden until the import first reports progress.
    Gauge->hide();
    options->addWidget(Gauge, 1);
    outer->addLayout(options);
    outer->addWidget(new QLabel(QStringLiteral("Please note: amounts owed by member should appear "
                                               "as positive amounts on the import file"),
                                this));
    auto *panes = new QHBoxLayout;
    memoCSV = importPane(this, "memoCSV");
    memoDbg = importPane(this, "memoDbg");
    memoAudit = importPane(this, "memoAudit");
    panes->addWidget(memoCSV);
    panes->addWidget(memoDbg);
    panes->addWidget(memoAudit);
    outer->addLayout(panes, 1);
    auto *batchRow = new QHBoxLayout;
    batchRow->addWidget(new QLabel(QStringLiteral("IMPORTANT :  BATCH NUMBER = "), this));
    BatchNumberLabel = new QLabel(this);
    BatchNumberLabel->setObjectName(QStringLiteral("BatchNumberLabel"));
    batchRow->addWidget(BatchNumberLabel);
    batchRow->addStretch();
    outer->addLayout(batchRow);

    connect(FileButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { FileButtonClick(); }); });
    connect(ImportButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { ImportClick(); }); });
    connect(ClearMemoButton, &QPushButton::clicked, this, [this] { ClearMemoClick(); });
    resize(1100, 640);
}

void TFormImportYearEndAdjustments::FormCreate()
{
    // Proposes the previous year, but none below the spin box's range: 2025 gives 2024, while 2021
    // stays at 2021.
    SpinYear->setValue(std::max(2021, QDate::currentDate().year() - 1));
    // The blank first entry carries no item data, so leaving it selected makes ImportClick pass an
    // empty division code.
    cbxDivisionCode->addItem(QString());
    TLiteQuery q;
    q.SetDatabaseName(DatabaseName);
    q.SQL().Add(yearend_sql::SDivisions);
    q.Open();
    // Columns are read by position, so their order in yearend_sql::SDivisions matters: 2 is the
    // text, 0 the code. Text North with code 12 is shown as "North  (12)" and carries 12 as item
    // data.
    for (; !q.Eof(); q.Next())
        cbxDivisionCode->addItem(q.Fields()[2]->AsString() + QStringLiteral("  (") +
                                     q.Fields()[0]->AsString().trimmed() + QLatin1Char(')'),
                                 q.Fields()[0]->AsString().trimmed());
    q.Close();
}

void TFormImportYearEndAdjustments::FileButtonClick()
{
    const QString file =
        Prompts().chooseOpenFile(QStringLiteral("Select Import File"), QString(),
                                 QStringLiteral("CSV Files (*.csv);;All files (*.*)"));
    // Cancelling leaves a file loaded earlier in place and just adds a line to the log.
    if (file.isEmpty()) {
        memoDbg->appendPlainText(QStringLiteral("User cancalled out of select file"));
        return;
    }
    LoadFile(file);
}

void TFormImportYearEndAdjustments::LoadFile(const QString &FileName)
{
    // Reading comes first: should it throw, the file name and the pane still show the previous
    // file together.
    const QStringList lines = edition_imports::ReadImportFile(FileName);
    edFileName->setText(FileName);
    memoCSV->setPlainText(lines.join(QLatin1Char('\n')));
    memoDbg->appendPlainText(QStringLiteral("Loaded ") + QString::number(lines.size()) +
                             QStringLiteral(" Records to process"));
}

void TFormImportYearEndAdjustments::ClearMemoClick()
{
    // The file pane is left alone, because its text is the input of the next import.
    memoDbg->clear();
    memoAudit->clear();
}

void TFormImportYearEndAdjustments::ImportClick()
{
    // Clears the earlier logs first, so that if the import throws, the panes do not show the
    // results of another run.
    ClearMemoClick();
    yearend::TYearEndOptions options;
    options.Year = SpinYear->value();
    // DivisionCode is the bare code kept as item data; DivisionText is the whole caption, code in
    // brackets included.
    options.DivisionCode = cbxDivisionCode->currentData().toString();
    options.DivisionText = cbxDivisionCode->currentText();
    options.FileName = edFileName->text();
    options.Note = edNote->text();
    options.ValidateOnly = cbValidity->isChecked();
    const QString text = memoCSV->toPlainText();
    // Splitting an empty string in Qt gives a list with one empty entry, so without this test an
    // empty pane would reach the import as one blank line.
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    yearend::TYearEndHooks hooks;
    // An answer other than mrOk counts as a refusal.
    hooks.Confirm = [] { return MessageDlg(SConfirmSelections, mtWarning, mbOKCancel) == mrOk; };
    // Runs inside the import call, before control is back in the event loop, so the bar is
    // repainted at once instead of waiting for a paint event.
    hooks.Progress = [this](int percent) {
        Gauge->show();
        Gauge->setValue(percent);
        Gauge->repaint();
    };
    // Covers the normal end, a cancel and an exception alike. It runs when the method is left, so
    // a bar that was shown remains visible until the summary message is closed.
    const auto hideGauge = qScopeGuard([this] {
        Gauge->setValue(100);
        Gauge->hide();
    });
    const yearend::TYearEndResult result =
        yearend::ImportYearEndAdjustments(lines, options, hooks, DatabaseName);
    // A validation run leaves the label as it is, so the number from an earlier real import stays
    // readable.
    if (!options.ValidateOnly)
        BatchNumberLabel->setText(QString::number(result.BatchKey));
    // Filled in before the cancel check, so a cancelled run still shows what was logged; the
    // summary and the scroll to the top are skipped.
    memoDbg->setPlainText(result.Debug.join(QLatin1Char('\n')));
    memoAudit->setPlainText(result.Audit.join(QLatin1Char('\n')));
    if (result.Canceled)
        return;
    ShowMessage(result.Summary.join(QLatin1Char('\n')));
    for (QPlainTextEdit *memo : {memoCSV, memoDbg, memoAudit})
        toTop(memo);
}

void TFormImportYearEndAdjustments::ViewDeleteBatchClick()
{
    auto *dialog = TForm::Create<TfmSelectBatch>(this);
    // Works on the same database as the import. The guard deletes the dialog when the method is
    // left, by an exception too; as a child of this form it would otherwise stay in memory until
    // the form goes.
    dialog->DatabaseName = DatabaseName;
    const auto free = qScopeGuard([dialog] { delete dialog; });
    dialog->ShowModal();
}

// ------------------------------------------------------------------------- select batch

TfmSelectBatch::TfmSelectBatch(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(QStringLiteral("Select Batch"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Batch Number"), this));
    BatchNumberEdit = new QSpinBox(this);
    BatchNumberEdit->setObjectName(QStringLiteral("BatchNumberEdit"));
    // The upper limit keeps the number within a 32-bit int, the type the handlers read it into.
    BatchNumberEdit->setRange(0, 999999999);
    top->addWidget(BatchNumberEdit);
    DisplayBatchButton =
        importButton(this, top, "DisplayBatchButton", QStringLiteral("Display Batch"));
    DeleteBatchButton =
        importButton(this, top, "DeleteBatchButton", QStringLiteral("Delete Batch"));
    // Off until DisplayBatchClick has found rows.
    DeleteBatchButton->setEnabled(false);
    top->addWidget(new QLabel(QStringLiteral("Records Deleted"), this));
    RecordsDeletedLabel = new QLabel(QStringLiteral("0"), this);
    RecordsDeletedLabel->setObjectName(QStringLiteral("RecordsDeletedLabel"));
    top->addWidget(RecordsDeletedLabel);
    top->addStretch();
    outer->addLayout(top);
    BatchGrid = new QTableWidget(0, int(batchColumns.size()), this);
    BatchGrid->setObjectName(QStringLiteral("BatchGrid"));
    QStringList titles;
    for (const TYearEndColumn &c : batchColumns)
        titles << QString::fromLatin1(c.Title);
    BatchGrid->setHorizontalHeaderLabels(titles);
    BatchGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    BatchGrid->verticalHeader()->hide();
    // Comes after the labels are set, since the titles are what the sections are fitted to.
    FitSectionsToTitles(BatchGrid->horizontalHeader());
    outer->addWidget(BatchGrid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Count Total"), this));
    CountTotalLabel = new QLabel(QStringLiteral("0"), this);
    CountTotalLabel->setObjectName(QStringLiteral("CountTotalLabel"));
    bottom->addWidget(CountTotalLabel);
    bottom->addWidget(new QLabel(QStringLiteral("Amount Total"), this));
    AmountTotalLabel = new QLabel(QStringLiteral("0"), this);
    AmountTotalLabel->setObjectName(QStringLiteral("AmountTotalLabel"));
    bottom->addWidget(AmountTotalLabel);
    bottom->addStretch();
    CloseButton = importButton(this, bottom, "CloseButton", QStringLiteral("Close"));
    outer->addLayout(bottom);
    connect(DisplayBatchButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DisplayBatchClick(); }); });
    connect(DeleteBatchButton, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { DeleteBatchClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { Close(); });
    resize(900, 480);
}

void TfmSelectBatch::FormShow()
{
    // With the number selected, typing replaces it at once.
    BatchNumberEdit->setFocus();
    BatchNumberEdit->selectAll();
}

void TfmSelectBatch::DisplayBatchClick()
{
    // Switched off before the query, so that it stays off if filling the grid throws.
    DeleteBatchButton->setEnabled(false);
    const int batch = BatchNumberEdit->value();
    const int rows = FillYearEndGrid(BatchGrid, batchColumns, yearend_sql::SBatchCharges,
                                     {{QStringLiteral("BATCH"), Variant(batch)}}, DatabaseName);
    // The totals come from their own query, not from adding up the grid. With no rows that query
    // is skipped and default totals are shown.
    const yearend::TBatchTotals totals =
        rows > 0 ? yearend::ChargeBatchTotals(batch, DatabaseName) : yearend::TBatchTotals();
    CountTotalLabel->setText(QString::number(totals.Count));
    AmountTotalLabel->setText(totals.Amount.toString(2));
    DeleteBatchButton->setEnabled(rows > 0);
}

void TfmSelectBatch::DeleteBatchClick()
{
    const int batch = BatchNumberEdit->value();
    if (MessageDlg(QStringLiteral("Click OK to Delete Batch ") + QString::number(batch) +
                       QStringLiteral(" otherwise Click CANCEL"),
                   mtConfirmation, mbOKCancel) != mrOk)
        return;
    int deleted = 0;
    try {
        // The guard's scope ends with the try block, so the cursor is restored before a handler
        // shows its message.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        deleted = yearend::DeleteChargeBatch(batch, DatabaseName);
    } catch (const EAbort &) {
        // An abort is passed on without a message. This handler has to stay ahead of the one for
        // Exception, which would otherwise take an EAbort derived from it and report a failed
        // delete.
        throw;
    } catch (const Exception &e) {
        // A failure ends the method here, so the grid and the delete button stay as they were and
        // the user can try again.
        ShowMessage(SBatchNotDeleted + QLatin1Char('\n') + e.Message());
        ShowMessage(SBatchRolledBack);
        return;
    }
    RecordsDeletedLabel->setText(QString::number(deleted));
    // The rows shown no longer exist, so the grid is emptied and the button goes off until another
    // display finds rows.
    BatchGrid->setRowCount(0);
    DeleteBatchButton->setEnabled(false);
    ShowMessage(SBatchDeleted);
}
