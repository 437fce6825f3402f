/*
 * Scans for processes and runs each one found through its own list window. ScanProcesses guards
 * the scan and then disposes of the form; the scanner calls back into RunTargetForm with a form
 * class, a record key and a button name. That function finds or creates the window, selects the
 * record and starts the process.
 */
#include "processes/ProcessForm.h"

#include "data/core/NoBDE.h"
#include "data/zbvDatabase.h"
#include "framework/CustListChoiceEntry.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"

#include <QAbstractButton>
#include <memory>

using namespace process_messages;

IProcessListForm::~IProcessListForm() = default;

TProcessForm::TProcessForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ProcessForm"));
    setVisible(false);
}

void TProcessForm::ScanProcessesUnguarded()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    processes::ProcessScanner scanner(db->Attachment());
    scanner.Today = Today;
    scanner.CurrentRole = CurrentRole;
    // A role set on the form wins; otherwise the main connection's role is used.
    if (scanner.CurrentRole.isEmpty()) {
        if (auto *main = qobject_cast<TzbvDatabase *>(db))
            scanner.CurrentRole = main->GetCurrentRole().trimmed();
    }
    scanner.Run = [](const TzbvProcessInfo &info, const QString &key) {
        RunTargetForm(info.FormType, key, info.ButtonName);
    };
    try {
        scanner.ScanProcesses();
    } catch (const EAbort &) {
        // An aborted scan still reports what it had found, but skips the message about nothing to
        // run.
        HasProcesses = scanner.HasProcesses;
        return;
    }
    HasProcesses = scanner.HasProcesses;
    if (FNotifyIfNothing && !HasProcesses)
        MessageDlg(SNothingToRun, mtInformation, mbOK);
}

void TProcessForm::ScanProcesses()
{
    try {
        ScanProcessesUnguarded();
    } catch (...) {
        HandleEventException(this, std::current_exception());
    }
    // The form frees itself after one scan, even a failed one, so it must be allocated with new.
    deleteLater();
}

void RunTargetForm(const QString &formClass, const QString &key, const QString &buttonName)
{
    const TFormType type = FindFormType(formClass);
    if (!type)
        throw Exception(SRecordMissing);
    TForm *form = TFormUtility::GetForm(type);
    // Owns the window only if it was created here, so a window already open survives the run.
    std::unique_ptr<TForm> created;
    if (!form) {
        created.reset(TFormUtility::CreateOrReadForm(type));
        form = created.get();
        form->setVisible(false);
    }
    auto *list = qobject_cast<TCustomListChoiceEntryForm *>(form);
    if (!list || !list->SetSelection(key))
        throw Exception(SRecordMissing);
    QObject *button = nullptr;
    // The first child whose name matches is taken, ignoring case.
    for (QObject *child : form->findChildren<QObject *>()) {
        if (child->objectName().compare(buttonName, Qt::CaseInsensitive) == 0) {
            button = child;
            break;
        }
    }
    if (!button)
        throw Exception(STargetButtonMissing);
    try {
        // A window with its own run method gets the key directly; otherwise the button is clicked.
        // The button must exist in both cases.
        if (auto *runnable = dynamic_cast<IProcessListForm *>(form))
            runnable->run(key);
        else if (auto *b = qobject_cast<QAbstractButton *>(button))
            b->click();
    } catch (const EAbort &) {
    }
}

void InstallProcessRunner()
{
    RegisterFormType<TProcessForm>();
}
