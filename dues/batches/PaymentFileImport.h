#pragma once

// "Import Payments": reads a remittance file into a review grid, matches each line to a
// member, lets the user match and tick lines by hand, and posts the ticked lines as complete
// payments into the receiving check-off batch (web lines: one batch per date received).

#include "dues/batches/PaymentImportStore.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TDataForm;
class TDataSet;

namespace dues {

/// The review grid's columns, in the grid's order.
enum class ImportColumn {
    TransactionId,
    TransactionDate,
    MemberId,
    Division,
    LastName,
    FirstName,
    Dues,
    Init,
    Permit,
    OrderId,
    PaidFrom,
    PaidTo,
    Note,
    Import,
    Comment
};

/// The columns a format shows (the fields it reads, the batch's dates and the note).
std::vector<ImportColumn> ImportColumnsFor(TImportFileFormat Format);

/// The review grid over the import's lines: the tick box and the note are editable; a line
/// with a comment has its ID and comment yellow, a posted line its transaction number green.
class ImportPaymentModel : public QAbstractTableModel
{
public:
    explicit ImportPaymentModel(std::vector<ImportLine> &Lines, QObject *Parent = nullptr);
    void SetFormat(TImportFileFormat Format);
    void Reload();
    void RowChanged(int Row);

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

private:
    std::vector<ImportLine> &m_lines;
    std::vector<ImportColumn> m_columns;
};

} // namespace dues

/// "Import Source": a text file or a previously entered report.
class TImportSourceDlg : public QDialog
{
public:
    explicit TImportSourceDlg(QWidget *Parent = nullptr);
    class QRadioButton *rbText, *rbPreviousReport;
};

/// "Import File Format": the format list, the note and "Associates only".
class TImportFileFormatDlg : public QDialog
{
public:
    explicit TImportFileFormatDlg(dues::TImportFileFormat Default, QWidget *Parent = nullptr);
    dues::TImportFileFormat Chosen() const;
    QString Note() const;

    QListWidget *FormatList;
    QLineEdit *NoteEdit;
    QCheckBox *cbAssociatesOnly;

private:
    void formatPicked();
};

/// The format dialog: the chosen format (iffNone when cancelled) and the note typed.
dues::TImportFileFormat GetImportFileFormat(dues::TImportFileFormat Default, QString &Note,
                                            QWidget *Parent = nullptr);

/// "Finalize Options".
class TImportFinishOptionsDlg : public QDialog
{
public:
    explicit TImportFinishOptionsDlg(QWidget *Parent = nullptr);
    QCheckBox *cbUpdateEmployer, *cbUpdateCheckoff;
};

class TImportPaymentDlg : public QDialog
{
    Q_OBJECT

public:
    TImportPaymentDlg(TDataForm *Module, QWidget *Owner = nullptr);
    ~TImportPaymentDlg() override;

    /// Runs the source, file and format choices and picks the receiving batch on BatchList
    /// (the batch window's list, whose current record it may move). True: ready to show.
    bool PrepareForImport(TDataSet *BatchList);
    /// Reads the chosen file into the grid and matches its lines (the first show runs it).
    void DoTheImport();
    /// The manual match of the grid's current line.
    void MatchCurrentLine();
    /// Posts the ticked lines.
    void bbFinishClick();

    bool SomethingImported = false;
    std::vector<dues::ImportLine> &Lines() { return m_lines; }
    dues::TImportFileFormat MyFileFormat = dues::iffNone;
    bool GenericAssociates = false;
    QString ImportFileName;
    QString ImportPaymentNote;
    QString TargetDivision;
    dues::ImportReceivingBatch ReceivingBatch;
    int ProblemChildren = 0;
    dues::ImportPostResult LastPost;

    // Choices made through dialogs (tests answer them in their place).
    std::function<bool()> ChooseTextSource;
    std::function<dues::TImportFileFormat(dues::TImportFileFormat Default, QString &Note)>
        ChooseFormat;
    /// False when cancelled; otherwise the two boxes.
    std::function<bool(bool &UpdateEmployer, bool &UpdateCheckoff)> ChooseFinishOptions;
    /// The member chosen for a line (0: none), by default the program's member search.
    std::function<int(const dues::ImportLine &Line)> PickMember;
    /// Handed to each Finish run (tests fail a line through it).
    std::function<void(int LineNumber)> LineStarted;

    QTableView *ImportGrid;
    QPushButton *bbMatch, *bbFinish, *bbClose;
    QProgressBar *Progress;
    QLabel *StatusLabel;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    bool GetDCOBatch(TDataSet *BatchList);
    int currentRow() const;

    TDataForm *m_module;
    std::unique_ptr<dues::PaymentImportStore> m_store;
    std::vector<dues::ImportLine> m_lines;
    dues::ImportPaymentModel *m_model;
    bool m_read = false;
};

/// What "Import Trans" of the batch window runs: true when something was posted.
bool RunPaymentImport(TDataForm *Module, TDataSet *BatchList, QWidget *Owner);
