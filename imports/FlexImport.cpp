/*
 * Lets the user pick a saved import layout and a text file, then runs the file's lines against the
 * member database. ProcessBtnClick drives the work in two passes over the same lines: a check that
 * changes course on rejects, and then the update. Both go through runPass, which moves the pass to
 * a worker thread while the window keeps painting, and returns only when the pass is over.
 * Progress and cancelling cross between the threads through atomics alone, so widgets are touched
 * on the window's thread only.
 */
#include "imports/FlexImport.h"

#include "controls/frmProgress.h"
#include "data/core/NoBDE.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilGovId.h"
#include "imports/ManageFlexImport.h"
#include "imports/core/FlexImportEngine.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/MemberWrite.h"
#include "platform/core/Exception.h"
#include "platform/core/FileReaders.h"
#include "platform/core/PromptService.h"
#include "platform/sql/SQLConnection.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMimeData>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <exception>
#include <memory>

namespace msg = fleximport_messages;

namespace {

template <class T>
T *flexControl(QWidget *parent, const char *name, int left, int top, int width, int height = 25)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->SetBounds(left, top, width, height);
    return control;
}

TButton *flexButton(QWidget *parent, const char *name, const QString &caption, int left, int top)
{
    auto *button = flexControl<TButton>(parent, name, left, top, 80, 27);
    button->SetCaption(caption);
    return button;
}

} // namespace

TCustFlexImportForm::TCustFlexImportForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(msg::SCaption);
    SetClientWidth(520);
    SetClientHeight(150);
    MainPanel = new TPanel(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->SetAlign(alClient);
    MainPanel->SetBevelOuter(bvNone);
    ImportLabel = flexControl<TLabel>(MainPanel, "ImportLabel", 12, 18, 60, 17);
    ImportLabel->SetCaption(QStringLiteral("Import:"));
    ImportCombo = flexControl<TComboBox>(MainPanel, "ImportCombo", 76, 14, 240);
    ImportCombo->SetStyle(csDropDownList);
    ImportLabel->SetFocusControl(ImportCombo);
    ManageImportBtn = flexButton(MainPanel, "ManageImportBtn", QStringLiteral("Setup"), 328, 13);
    bbFile = flexButton(MainPanel, "bbFile", QStringLiteral("File"), 12, 50);
    FileEdit = flexControl<TEdit>(MainPanel, "FileEdit", 100, 51, 408);
    FileEdit->SetReadOnly(true);
    ProcessBtn = flexButton(MainPanel, "ProcessBtn", QStringLiteral("Process"), 12, 90);
    // Stays off until a layout is chosen; ImportComboCloseUp switches it.
    ProcessBtn->SetEnabled(false);
    ProgressBar = flexControl<TProgressBar>(MainPanel, "ProgressBar", 100, 94, 408, 20);
    setAcceptDrops(true);

    bbFile->OnClick = [this](TObject *S) { bbFileClick(S); };
    // Closing the list and changing the selection lead to the same handler, so the button state
    // follows whichever event comes.
    ImportCombo->OnCloseUp = [this](TObject *S) { ImportComboCloseUp(S); };
    ImportCombo->OnChange = [this](TObject *S) { ImportComboCloseUp(S); };
    ManageImportBtn->OnClick = [this](TObject *S) { ManageImportBtnClick(S); };
    ProcessBtn->OnClick = [this](TObject *S) { ProcessBtnClick(S); };
}

TCustFlexImportForm::~TCustFlexImportForm()
{
    // Closing the window hides the combo's list, which would call back into a form already
    // half taken down.
    ImportCombo->OnCloseUp = {};
    ImportCombo->OnChange = {};
}

// The layout list and both passes take their connection from here, so they work on the same
// database.
TSQLConnection &TCustFlexImportForm::ImportConnection()
{
    return members::MemberUpdateDatabase();
}

void TCustFlexImportForm::FormShow()
{
    TForm::FormShow();
    reopenLayouts();
}

// The layouts may have changed since the last reading, so the choice is kept by name rather than
// by index, which could now point to another layout. If the name is gone, no item is selected. The
// direct call at the end then sets the Process button to match.
void TCustFlexImportForm::reopenLayouts()
{
    const QString chosen = ImportCombo->Text();
    ImportCombo->SetItems(FlexImportNames(ImportConnection()));
    ImportCombo->SetItemIndex(ImportCombo->IndexOf(chosen));
    ImportComboCloseUp(ImportCombo);
}

void TCustFlexImportForm::bbFileClick(TObject *)
{
    const QString file = Prompts().chooseOpenFile(QStringLiteral("Open"), FileEdit->Text(),
                                                  QStringLiteral("All files (*)"));
    // An empty answer means no file was chosen, and the earlier path is kept.
    if (!file.isEmpty())
        FileEdit->SetText(file);
}

// One file is imported at a time, so the first one dropped is taken and the rest are ignored. An
// empty list keeps the earlier path.
void TCustFlexImportForm::DropFileTargetDrop(const QStringList &Files)
{
    if (!Files.isEmpty())
        FileEdit->SetText(Files.first());
}

void TCustFlexImportForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Any URL is let in here, including links that are not files; dropEvent sorts out the local
    // ones.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TCustFlexImportForm::dropEvent(QDropEvent *event)
{
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    DropFileTargetDrop(files);
    event->acceptProposedAction();
}

// Only the layout counts here. The file path is not looked at until ProcessBtnClick reads the
// file.
void TCustFlexImportForm::ImportComboCloseUp(TObject *)
{
    ProcessBtn->SetEnabled(ImportCombo->ItemIndex() >= 0);
}

void TCustFlexImportForm::ManageImportBtnClick(TObject *)
{
    TFormUtility::ShowForm(FormTypeOf<TManageFlexImportForm>(), wsNormal);
    reopenLayouts();
}

// A count of 0, as before the first report of a pass, still gives a maximum of 1.
void TCustFlexImportForm::showProgress(int line, int lines)
{
    ProgressBar->SetMax(std::max(lines, 1));
    ProgressBar->SetPosition(line);
}

// Blocks the caller in a local event loop until the pass has ended, so the pass may refer to the
// caller's local variables. The pass must not touch widgets, because it runs on the worker thread.
// An exception from it is raised again here, on the calling thread.
void TCustFlexImportForm::runPass(const QString &caption,
                                  const std::function<void(const TFlexProgress &)> &pass)
{
    // The pass runs on a thread of its own while this thread keeps painting and answers the
    // dialog's Cancel. The dialog is modal to the application, so nothing else reaches the
    // connection the pass writes through meanwhile.
    auto *dialog = TForm::Create<TfrmProgress>();
    th::FormGuard<TfrmProgress> guard(dialog);
    dialog->SetCaption(caption);
    dialog->SetCanCancel(true);
    std::atomic<bool> cancelled{false};
    // Relaxed order is enough, as these two serve the display only. A tick may show the line of
    // one report with the count of another, and the next tick puts that right.
    std::atomic<int> line{0}, lines{0};
    dialog->OnCancel = [&cancelled](TObject *) { cancelled = true; };
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->Show();

    // Called on the worker thread, so it only stores numbers. It returns false once Cancel has
    // been pressed; stopping is then up to the pass, which means cancelling takes effect at its
    // next report.
    const TFlexProgress progress = [&](int current, int count) {
        lines.store(count, std::memory_order_relaxed);
        line.store(current, std::memory_order_relaxed);
        return !cancelled.load();
    };
    // Runs on the window's thread, because the timer and the loop it is connected through both
    // live there. The dialog is tested before each use, while the bar on the form is updated
    // regardless.
    const auto show = [&] {
        const int count = lines.load(std::memory_order_relaxed);
        const int current = line.load(std::memory_order_relaxed);
        if (guard) {
            guard->SetMax(std::max(count, 1));
            guard->SetPosition(current);
        }
        showProgress(current, count);
    };
    // An exception leaving a thread's function would end the program, so it is carried over in
    // this pointer.
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&pass, &progress, &failure] {
        try {
            pass(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before the thread starts, so even a pass that ends at once is noticed. The signal
    // comes from another thread and is queued, so the quit waits until exec is running.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // The bar follows the pass a few times a second, however fast the lines go.
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, show);
    worker->start();
    tick.start();
    loop.exec();
    // The finished signal is sent shortly before the thread has really ended. Waiting makes it
    // certain that the worker no longer uses the locals above and that failure can be read.
    worker->wait();
    tick.stop();
    // The dialog goes before a failure is raised again, so a window modal to the application does
    // not stay up over the error handling.
    guard.freeNow();
    if (failure)
        std::rethrow_exception(failure);
}

void TCustFlexImportForm::ProcessBtnClick(TObject *)
{
    TSQLConnection &connection = ImportConnection();
    TFlexImportLayout layout = LoadFlexImportLayout(connection, ImportCombo->Text());
    const QString fileName = FileEdit->Text();
    TTextFileEncoding encoding;
    const QStringList lines = ReadFlexImportFile(fileName, &encoding);

    TFlexImportSite site;
    // Without a main window these two settings keep their defaults.
    if (MainForm) {
        site.LocalNumber = MainForm->LocalNumber;
        site.EncryptedSSN = MainForm->EncryptedSSN;
    }
    site.GovId = GovIdService();
    site.UserName = connection.Params().Values(QStringLiteral("User_Name"));
    const members::MemberDuesServices &audit = members::GetMemberDuesServices();
    // Made here, on the window's thread, before the passes run on theirs.
    if (audit.SetupHiddenAudit)
        audit.SetupHiddenAudit();

    // The layout is moved into the run and must not be used afterwards. The same run serves both
    // passes, and the member query is prepared once, before the first.
    TFlexImportRun run(connection, std::move(layout), site, audit);
    run.IDFieldName = IDFieldName;
    run.PrepareMemberQuery(IDFieldName);
    // Puts the bar back to 0 on every way out: a finished import, a cancel, a refusal or an
    // exception.
    const auto resetBar = qScopeGuard([this] { ProgressBar->SetPosition(0); });
    TFlexCheckResult check;
    runPass(msg::SCaption,
            [&](const TFlexProgress &progress) { check = run.CheckPass(lines, progress); });
    if (check.Cancelled) {
        ShowMessage(msg::SCheckCancelled);
        return;
    }
    if (check.BadCount > 0) {
        // The rejects are written out first, because the question names the file. With 3 rejects
        // the text starts with "3", followed by the fixed messages and the path.
        const QString path = WriteFlexErrorFile(fileName, check.Rejects);
        const QString question = QString::number(check.BadCount) + msg::SRecordsRejected +
                                 msg::SErrorFileAt + path + msg::SContinue;
        // Anything but Yes ends the import before the update pass, after an offer to open the
        // error file. On Yes, UpdatePass receives the full list of lines, the rejected ones
        // included.
        if (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), question, mtConfirmation,
                                 mbYesNo, mbYes) != mrYes) {
            if (Prompts().messageDlg(MessageDlgCaption(mtConfirmation), msg::SViewErrorFile,
                                     mtConfirmation, mbYesNo, mbYes) == mrYes)
                OpenFilesFromArray({path});
            return;
        }
    }
    TFlexUpdateResult result;
    // Unlike the check, this pass has no early return after a cancel: the closing message reports
    // whatever the result holds.
    runPass(msg::SCaption,
            [&](const TFlexProgress &progress) { result = run.UpdatePass(lines, progress); });
    // A long list of failures goes to a file beside the import file, not into a message.
    const QString failedFile =
        result.FailedLines.isEmpty() ? QString() : WriteFlexErrorFile(fileName, result.FailedLines);
    ShowMessage(FlexImportOutcome(result, filereaders_messages::ReadAs(encoding), failedFile));
}

// Registers the two form types so that they can be opened by type, as ManageImportBtnClick does
// with the setup window. TCustFlexImportForm itself is not registered.
void InstallFlexImportForms()
{
    RegisterFormType<TFlexImportForm>();
    RegisterFormType<TManageFlexImportForm>();
}
