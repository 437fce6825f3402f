/*
 * Runs the user's side of three file imports: vacation dues, pension deduction amounts and pension
 * PCF receipts. Each one collects its answers first, reads the chosen file into lines, hands them
 * to the matching line importer and shows a summary of the result. Cancelling a prompt returns
 * before the file is read, so nothing has been imported by then. The parsing and the database work
 * are left to the imported reader functions.
 */
#include "shell/EditionImports.h"

#include "controls/GetMeANumberDlg.h"
#include "framework/GetMeADate.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/PromptService.h"
#include "platform/core/TDateTime.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "shell/core/EditionImportReaders.h"

#include <QCoreApplication>
#include <QDir>

using namespace editionimports_messages;
using namespace edition_imports;

namespace {

/// The open dialog of the imports; empty when cancelled.
QString chooseImportFile(QWidget *parent, const QString &title, const QString &filter)
{
    TOpenDialog dialog(parent);
    dialog.SetTitle(title);
    dialog.SetDefaultExt(SDefaultExt);
    dialog.SetFilter(filter);
    // The system drive's root, where the client files were looked for first.
    dialog.SetInitialDir(QDir::rootPath());
    return dialog.Execute() ? dialog.FileName() : QString();
}

// Handed to the line importers as a callback, so that pending window events can be processed while
// an import is running.
void keepResponsive()
{
    QCoreApplication::processEvents();
}

} // namespace

void ImportYearEndVacationDues(QWidget *Parent)
{
    // The proposal is the year before the current one. In 2025 the prompt starts at 2024 and is
    // handed 2023 and 2024.
    const int lastYear = Date().toDate().year() - 1;
    int year = lastYear;
    if (!GetMeAnInteger(year, lastYear - 1, lastYear, false, false, true, SImportYearPrompt,
                        SImportYearCaption, 0))
        return;
    bool replaceExisting = false;
    if (const int existing = CountVacationDues(year); existing != 0) {
        const TModalResult answer = MessageDlg(QString::number(existing) + SRecordsAlreadyExist +
                                                   QString::number(year) + SDeleteExisting,
                                               mtConfirmation, mbYesNoCancel);
        // No is a valid answer here: the import goes on with replaceExisting false. Any answer
        // other than Yes or No abandons it.
        if (answer != mrYes && answer != mrNo)
            return;
        replaceExisting = answer == mrYes;
    }
    const QString fileName = chooseImportFile(Parent, SSelectVacationFile, SVacationFilter);
    if (fileName.isEmpty())
        return;
    const QStringList lines = ReadImportFile(fileName);
    // Declared outside the block because the summary needs it after the wait cursor has gone. The
    // inner scope ends the cursor before the message box opens.
    TImportResult result;
    {
        const TWaitCursor wait;
        result = ImportVacationDuesLines(lines, year, replaceExisting, Genutil::MainDatabaseName,
                                         keepResponsive);
    }
    ShowMessage(VacationDuesSummary(result));
}

void ImportPensionDuesDeductionAmounts(QWidget *Parent)
{
    const QString fileName = chooseImportFile(Parent, QString(), SPensionFilter);
    if (fileName.isEmpty())
        return;
    const QStringList lines = ReadImportFile(fileName);
    TImportResult result;
    {
        const TWaitCursor wait;
        result = ImportPensionAmountLines(lines, Genutil::MainDatabaseName, keepResponsive);
    }
    ShowMessage(PensionAmountSummary(result));
}

void ImportPensionPCFAmounts(QWidget *Parent)
{
    const QString fileName = chooseImportFile(Parent, QString(), SPensionFilter);
    if (fileName.isEmpty())
        return;
    // Today's date is the proposal. It is asked for after the file, and refusing it drops the
    // import even though a file was chosen.
    TDateTime depositDate = Date();
    if (!GetMeAFrigginDate(depositDate, SDepositDatePrompt, SDepositDateCaption, QString()))
        return;
    const QStringList lines = ReadImportFile(fileName);
    TImportResult result;
    {
        const TWaitCursor wait;
        result = ImportPCFReceiptLines(lines, depositDate.toDate(), Genutil::MainDatabaseName,
                                       keepResponsive);
    }
    // The error file's name is derived from the import file's name. The file is written when there
    // are errors and holds the unmatched lines, while the summary receives the name in either
    // case.
    const QString errorFile = ImportErrorFileName(fileName);
    if (!result.Errors.isEmpty())
        WriteImportErrorFile(errorFile, result.UnmatchedLines);
    ShowMessage(PCFReceiptSummary(result, errorFile));
}
