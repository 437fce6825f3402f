/*
 * Shows a caller's dataset in a read-only grid, either to pick one row or to review, print and
 * export it. Two entry functions build the same dialog and differ in which buttons they show and
 * how they read the outcome. The dataset is shared with the caller through MyDataSource, so a
 * choice comes back as the dataset's current row and not as a returned value. Printing depends on
 * TargetReport and on IsSysDBA, which the entry functions set before the window is shown.
 */
#include "framework/GetMeAGenericDatasetRecord.h"

#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "framework/ExportDlg.h"
#include "framework/GenutilPrinting.h"
#include "framework/core/PrintingRules.h"
#include "framework/core/zbvReportEngine.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QFileInfo>

using namespace genutil_printing_messages;

// An unknown database counts as not SYSDBA, so the caller falls back to the ordinary rights. The
// name is compared trimmed and without regard to case, so " sysdba " matches.
bool CurrentUserIsSysDBA(const QString &DatabaseName)
{
    TDatabase *database = Session.FindDatabase(DatabaseName);
    if (!database)
        return false;
    QString user = database->Params().Values(QStringLiteral("User_Name"));
    // The second spelling of the parameter is read only when the first gives nothing.
    if (user.isEmpty())
        user = database->Params().Values(QStringLiteral("USER NAME"));
    return user.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

TGetMeADatasetRecordDlg::TGetMeADatasetRecordDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GetMeADatasetRecordDlg"));
    // With no border icons, the title bar offers no close button; the buttons on the bottom panel
    // take its place.
    SetBorderIcons({});
    SetPosition(poMainFormCenter);
    SetClientWidth(775);
    SetClientHeight(560);

    TopLabel = new TLabel(this);
    TopLabel->setObjectName(QStringLiteral("TopLabel"));
    TopLabel->SetAutoSize(false);
    TopLabel->SetWordWrap(true);
    TopLabel->SetAlignment(taCenter);
    TopLabel->SetHeight(24);
    TopLabel->SetAlign(alTop);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel must hold the prompt and the button row below it: the buttons start at 34 and are
    // 30 high, so they end at 64 of 72.
    Panel1->SetHeight(72);
    Panel1->SetAlign(alBottom);

    MyDataSource = new TDataSource(this);
    MyDataSource->setObjectName(QStringLiteral("MyDataSource"));

    wwDBGrid1 = new TzbvDBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->SetAlign(alClient);
    wwDBGrid1->SetReadOnly(true);
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One whole row at a time is selected, because the outcome is a single current record.
    wwDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    wwDBGrid1->SetDataSource(MyDataSource);
    // Any dataset is shown with its own fields; printing must not rearrange the caller's fields
    // after the grid's column list, which is empty here.
    wwDBGrid1->setProperty("UseTFields", true);
    // The press before the double click has made the clicked row current.
    wwDBGrid1->OnDblClick = [this](TObject *) {
        // A double click with no current cell, as in an empty grid, chooses nothing.
        const QModelIndex index = wwDBGrid1->currentIndex();
        if (index.isValid())
            wwDBGrid1DblClick(index.row());
    };

    PromptLabel = new TLabel(Panel1);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    PromptLabel->SetCaption(record_picker_messages::SDefaultPrompt);
    PromptLabel->SetBounds(12, 8, 750, 18);

    bbExport = new TBitBtn(Panel1);
    bbExport->setObjectName(QStringLiteral("bbExport"));
    bbExport->SetCaption(QStringLiteral("Export"));
    bbExport->SetBounds(12, 34, 90, 30);
    bbExport->OnClick = [this](TObject *Sender) { bbExportClick(Sender); };
    bbPrint = new TBitBtn(Panel1);
    bbPrint->setObjectName(QStringLiteral("bbPrint"));
    bbPrint->SetCaption(QStringLiteral("Print"));
    bbPrint->SetBounds(110, 34, 90, 30);
    bbPrint->OnClick = [this](TObject *Sender) { bbPrintClick(Sender); };
    bbOK = new TBitBtn(Panel1);
    bbOK->setObjectName(QStringLiteral("bbOK"));
    bbOK->SetKind(bkOK);
    bbOK->SetBounds(575, 34, 90, 30);
    bbCancel = new TBitBtn(Panel1);
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->SetKind(bkCancel);
    // The right edge is 673 + 90 = 763, which leaves 12 of the 775 client width, the same margin
    // as on the left.
    bbCancel->SetBounds(673, 34, 90, 30);
    SetActiveControl(wwDBGrid1);
}

void TGetMeADatasetRecordDlg::wwDBGrid1DblClick(int Row)
{
    // The dataset has to be on the row before the window closes, since the caller reads the
    // current record afterwards. DoubleClicked is likewise set first, because ShowMeADataset reads
    // it once the modal loop ends.
    wwDBGrid1->Model()->setCurrentRow(Row);
    DoubleClicked = true;
    // A modal window ends through its result. The window that stays open has no modal loop to end,
    // so it is closed directly and FormClose decides whether it is freed.
    if (Modal())
        SetModalResult(mrOk);
    else
        Close();
}

void TGetMeADatasetRecordDlg::bbPrintClick(TObject *Sender)
{
    // The event runs before TargetReport and the subtitle fields are read, so what a handler
    // changes in them applies to this very print.
    if (OnBeforePrintEvent)
        OnBeforePrintEvent(Sender);
    if (TargetReport.isEmpty()) {
        PrintTable(wwDBGrid1, Caption());
        return;
    }
    IzbvReportEngine *engine = ReportEngine();
    // Without an engine the folder stays empty, and the tests below keep the engine from being
    // used.
    const QString folder = engine ? engine->ReportFolder() : QString();
    const QString fileName = ReportFileInFolder(folder, TargetReport);
    // Only a resolved name that is an existing file is opened. The last argument of Design is
    // false here and true further down, where the report has yet to be created.
    if (engine && !fileName.isEmpty() && QFileInfo(fileName).isFile()) {
        if (IsSysDBA)
            engine->Design(fileName, ReportSubtitleLabelName, ReportSubtitle, false);
        else
            engine->Preview(fileName, ReportSubtitleLabelName, ReportSubtitle);
        return;
    }
    // When the name could not be resolved to a path, the message shows the folder and the raw name
    // joined, so the user still sees what was looked for.
    const QString shown = fileName.isEmpty() ? folder + TargetReport : fileName;
    // The offer to create a report needs all three: SYSDBA, an engine and a resolved file name. If
    // one is lacking, the print ends in the exception.
    if (!IsSysDBA || !engine || fileName.isEmpty())
        throw Exception(SCannotLocateReport + shown);
    if (MessageDlg(NoReportCreateOne(shown), mtConfirmation, mbYesNo) == mrYes)
        engine->Design(fileName, ReportSubtitleLabelName, ReportSubtitle, true);
}

void TGetMeADatasetRecordDlg::bbExportClick(TObject *)
{
    ExportGrid(wwDBGrid1, true, etText, QString(), true, true, QString(), QStringLiteral(","));
}

void TGetMeADatasetRecordDlg::FormClose(TCloseAction &Action)
{
    // The base class runs first so that caFree has the last word over the action it chose. The
    // flag must stay false while a FormGuard owns the dialog, or the form would have two owners
    // freeing it.
    TScaledLibraryForm::FormClose(Action);
    if (FreeOnCloseEvent)
        Action = caFree;
}

bool GetMeADatasetRecord(const QString &FormCaption, const QString &Prompt, TDataSet *DataSet,
                         int FormHeight, int FormWidth, int TopLabelHeight)
{
    auto *dialog = TForm::Create<TGetMeADatasetRecordDlg>(nullptr);
    // The guard owns the dialog, so it is also released when one of the following steps throws.
    const th::FormGuard guard(dialog);
    bool result = false;
    // A size of 0 keeps the one the constructor gave; width and height are judged separately.
    if (FormWidth != 0)
        dialog->SetWidth(FormWidth);
    if (FormHeight != 0)
        dialog->SetHeight(FormHeight);
    dialog->IsSysDBA = CurrentUserIsSysDBA();
    dialog->bbPrint->SetVisible(false);
    dialog->bbExport->SetVisible(false);
    if (TopLabelHeight != -1)
        dialog->TopLabel->SetHeight(TopLabelHeight);
    dialog->MyDataSource->SetDataSet(DataSet);
    if (!Prompt.isEmpty())
        dialog->PromptLabel->SetCaption(Prompt);
    if (!FormCaption.isEmpty())
        dialog->SetCaption(FormCaption);
    // Both the OK button and a double click end in mrOk, so the two ways of choosing look the same
    // to the caller.
    result = dialog->ShowModal() == mrOk;
    return result;
}

bool ShowMeADataset(const QString &FormCaption, const QString &Prompt, TDataSet *DataSet,
                    TDataSource *ReportDataSource, const TNotifyEvent &BeforePrintEvent,
                    const TNotifyEvent &PrintEvent, const QString &ReportFileName, int FormHeight,
                    int FormWidth)
{
    Q_UNUSED(ReportDataSource);
    auto *dialog = TForm::Create<TGetMeADatasetRecordDlg>(nullptr);
    th::FormGuard guard(dialog);
    bool result = false;
    dialog->IsSysDBA = CurrentUserIsSysDBA();
    dialog->bbCancel->SetVisible(false);
    dialog->MyDataSource->SetDataSet(DataSet);
    dialog->PromptLabel->SetCaption(Prompt);
    // An empty prompt hides the label here, while GetMeADatasetRecord keeps the default text,
    // which asks for a selection.
    dialog->PromptLabel->SetVisible(!Prompt.isEmpty());
    if (!FormCaption.isEmpty())
        dialog->SetCaption(FormCaption);
    if (FormWidth != 0)
        dialog->SetWidth(FormWidth);
    if (FormHeight != 0)
        dialog->SetHeight(FormHeight);
    dialog->OnBeforePrintEvent = BeforePrintEvent;
    // A report file takes precedence over PrintEvent. PrintEvent replaces the button's handler, so
    // bbPrintClick and its before-print event do not run in that case.
    if (!ReportFileName.isEmpty())
        dialog->TargetReport = ReportFileName;
    else if (PrintEvent)
        dialog->bbPrint->OnClick = PrintEvent;
    if (dialog->IsSysDBA && !ReportFileName.isEmpty()) {
        // The review stays open on its own and frees itself when closed.
        dialog->FreeOnCloseEvent = true;
        dialog->Show();
        // Ownership passes from the guard to the form itself only after Show has returned; until
        // then an exception still frees the dialog. The false result says nothing about a choice,
        // as the window is still open.
        guard.release();
        return false;
    }
    dialog->ShowModal();
    // The guard is tested first so that DoubleClicked is not read from a dialog that went away
    // during the modal loop.
    result = guard && dialog->DoubleClicked;
    return result;
}
