#pragma once

// "Import Year End Adjustments": a division's year-end adjustment file, checked or written line
// by line with a step log; and "Select Batch", which shows a charge batch and deletes it.

#include "dues/yearend/core/YearEndRules.h"
#include "platform/ui/Forms.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TFormImportYearEndAdjustments : public TForm
{
    Q_OBJECT

public:
    explicit TFormImportYearEndAdjustments(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    /// Asks for the file and loads it into the file pane.
    void FileButtonClick();
    /// Loads a file into the file pane.
    void LoadFile(const QString &FileName);
    void ImportClick();
    void ClearMemoClick();
    void ViewDeleteBatchClick();

    QSpinBox *SpinYear = nullptr;
    QComboBox *cbxDivisionCode = nullptr;
    QLineEdit *edFileName = nullptr;
    QPushButton *FileButton = nullptr;
    QLineEdit *edNote = nullptr;
    QCheckBox *cbValidity = nullptr;
    QCheckBox *cbDisplayAll = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *ClearMemoButton = nullptr;
    QProgressBar *Gauge = nullptr;
    QPlainTextEdit *memoCSV = nullptr;
    QPlainTextEdit *memoDbg = nullptr;
    QPlainTextEdit *memoAudit = nullptr;
    QLabel *BatchNumberLabel = nullptr;
    QMenuBar *MainMenu = nullptr;

protected:
    void FormCreate() override;
};

class TfmSelectBatch : public TForm
{
    Q_OBJECT

public:
    explicit TfmSelectBatch(QWidget *AOwner = nullptr);

    QString DatabaseName = Genutil::MainDatabaseName;
    void DisplayBatchClick();
    void DeleteBatchClick();

    QSpinBox *BatchNumberEdit = nullptr;
    QPushButton *DisplayBatchButton = nullptr;
    QPushButton *DeleteBatchButton = nullptr;
    QLabel *RecordsDeletedLabel = nullptr;
    QLabel *CountTotalLabel = nullptr;
    QLabel *AmountTotalLabel = nullptr;
    QPushButton *CloseButton = nullptr;
    QTableWidget *BatchGrid = nullptr;

protected:
    void FormShow() override;
};
