#pragma once

// The record picker: any dataset in a read-only grid, from which the user chooses a row, and
// the same window for reviewing a dataset with Print and Export.

#include "controls/ScaledLibraryForm.h"

class TBitBtn;
class TDataSet;
class TDataSource;
class TLabel;
class TPanel;
class TzbvDBGrid;

namespace record_picker_messages {
inline const QString SDefaultPrompt = QStringLiteral("Select a record from the above dataset");
} // namespace record_picker_messages

/// The database whose user decides the designer rights of the Print button.
inline const QString MainDatabaseAlias = QStringLiteral("Tallyhall32Q");

/// True when the current user of the database (by name or alias) is SYSDBA.
bool CurrentUserIsSysDBA(const QString &DatabaseName = MainDatabaseAlias);

/// The record picker dialog.
class TGetMeADatasetRecordDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TGetMeADatasetRecordDlg(QWidget *AOwner = nullptr);

    TLabel *TopLabel;
    TzbvDBGrid *wwDBGrid1;
    TDataSource *MyDataSource;
    TPanel *Panel1;
    TLabel *PromptLabel;
    TBitBtn *bbOK;
    TBitBtn *bbCancel;
    TBitBtn *bbExport;
    TBitBtn *bbPrint;

    bool IsSysDBA = false;
    bool DoubleClicked = false;
    bool FreeOnCloseEvent = false;
    /// The report file printed by the Print button (a name in the report folder).
    QString TargetReport;
    QString ReportSubtitle;
    QString ReportSubtitleLabelName;
    TNotifyEvent OnBeforePrintEvent;

    /// A double-clicked row is chosen: the dataset moves to it and OK is pressed.
    void wwDBGrid1DblClick(int Row);
    /// Fires the before-print event, then prints the target report (designer for SYSDBA,
    /// preview for others) or, without one, the grid as a table titled with the caption. A
    /// missing report raises "Cannot locate report file: " + its name for others, and asks
    /// SYSDBA whether to create it.
    void bbPrintClick(TObject *Sender);
    /// Exports the grid with the options dialog (comma-delimited, display and print on).
    void bbExportClick(TObject *Sender);

protected:
    void FormClose(TCloseAction &Action) override;
};

/// Shows the dataset for the user to choose a row (width and height applied when not 0, the
/// top label's height unless -1; prompt and caption when given). True when closed with OK or a
/// double click; the caller reads the dataset's current row.
bool GetMeADatasetRecord(const QString &FormCaption, const QString &Prompt, TDataSet *DataSet,
                         int FormHeight, int FormWidth, int TopLabelHeight);

/// Shows the dataset for review with Print and Export (no Cancel). With a report file the
/// Print button prints that report, otherwise `PrintEvent` when given (else the grid as a
/// table). SYSDBA with a report file gets a window that stays open beside the program (and
/// false at once); otherwise it is modal and the result tells whether a row was double-clicked.
/// The report data source is not used.
bool ShowMeADataset(const QString &FormCaption, const QString &Prompt, TDataSet *DataSet,
                    TDataSource *ReportDataSource, const TNotifyEvent &BeforePrintEvent,
                    const TNotifyEvent &PrintEvent, const QString &ReportFileName, int FormHeight,
                    int FormWidth);
