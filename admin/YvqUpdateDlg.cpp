/*
 * Updates the program's files from a source folder. CheckUpdateYvqApp derives the mode from the
 * user name and starts UpdateYvqApp, which settles the source folder, lists and compares the
 * files, asks the user, copies, and offers a restart if the program file needs one. Its contact
 * with the running application goes through a set of hooks; one of them shows the dialog, which
 * takes the candidates in and gives them back with the user's ticks. Early exits return an empty
 * result, and some of them also end the program.
 */
#include "admin/YvqUpdateDlg.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/ui/StdCtrls.h"
#include "shell/CustMAIN.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProcess>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

namespace ymsg = yvqupdate_messages;
namespace umsg = selfupdate_messages;
namespace ulog = selfupdate_log;

// Per-user registry key holding the last source folder that yielded files, which UpdateYvqApp
// offers again when the configured one cannot be reached.
const QString UpdateSourceKey = QStringLiteral("Software\\ZBV\\Tallyhall");
/// The grid's height before the user has seen it.
constexpr int DefaultGridHeight = 240;
const QString UpdateSourceValue = QStringLiteral("UpdateSourcePath");

// The English locale and the fixed pattern make the text independent of the workstation's
// settings: 14:05 always reads 2:05 PM. An invalid time, such as that of a file that is not there,
// gives an empty cell.
QString dateText(const QDateTime &time)
{
    return time.isValid()
               ? QLocale(QLocale::English).toString(time, QStringLiteral("M/d/yyyy  h:mm AP"))
               : QString();
}

TLabel *dialogLabel(QWidget *parent, const char *name, const QString &caption = {})
{
    auto *l = new TLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->SetCaption(caption);
    // Wrapping makes a label's height depend on its width, which is why ShowDetails measures the
    // layout for the current width.
    l->setWordWrap(true);
    return l;
}

TButton *dialogButton(QWidget *parent, const char *name, const QString &caption,
                      const QString &hint)
{
    auto *b = new TButton(parent);
    b->setObjectName(QLatin1String(name));
    b->SetCaption(caption);
    b->setToolTip(hint);
    return b;
}

// Gives an empty string when the key cannot be opened, which the caller treats as having no
// earlier folder to offer.
QString lastSourcePath()
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(UpdateSourceKey))
        return {};
    const QString path = registry.ReadString(UpdateSourceValue);
    registry.CloseKey();
    return path;
}

void rememberSourcePath(const QString &path)
{
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The second argument creates the key if it is missing. When it cannot be opened the path is
    // just not stored, and the update goes on.
    if (registry.OpenKey(UpdateSourceKey, true)) {
        registry.WriteString(UpdateSourceValue, path);
        registry.CloseKey();
    }
}

bool canEnter(const QString &folder)
{
    // The blank test comes first, so an empty or all-space path is refused without a look at the
    // disk. A path that names a file is refused as well.
    return !folder.trimmed().isEmpty() && QFileInfo(folder).isDir() &&
           QFileInfo(folder).isReadable();
}

} // namespace

TYvqUpdateDlgForm::TYvqUpdateDlgForm(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("YvqUpdateDlgForm"));
    SetCaption(QStringLiteral("Updates Are Available"));
    SetPosition(poScreenCenter);
    auto *layout = new QVBoxLayout(this);
    SourceLabel = dialogLabel(this, "SourceLabel");
    TargetLabel = dialogLabel(this, "TargetLabel");
    StartupText = dialogLabel(this, "StartupText",
                              QStringLiteral("Updates are available for this application. "));
    InProcessText1 = dialogLabel(this, "InProcessText1",
                                 QStringLiteral("Updates are available for this application. "));
    InProcessText2 = dialogLabel(
        this, "InProcessText2",
        QStringLiteral("Choose Update to continue the update process; the application may "
                       "restart."));
    InProcessText3 = dialogLabel(
        this, "InProcessText3",
        QStringLiteral("Choose Close to decline the update and close the application. "));
    // The program offers updates from within; the start-up text is not shown.
    StartupText->setVisible(false);
    InProcessText3->setVisible(false);
    for (TLabel *l :
         {SourceLabel, TargetLabel, StartupText, InProcessText1, InProcessText2, InProcessText3})
        layout->addWidget(l);
    FilesGrid = new QTableWidget(0, 5, this);
    FilesGrid->setObjectName(QStringLiteral("FilesGrid"));
    FilesGrid->setHorizontalHeaderLabels(
        {QStringLiteral("File Name"), QStringLiteral("File Dates\nUpdate"),
         QStringLiteral("File Dates\nWorkstation"), QStringLiteral("Description"),
         QStringLiteral("Update\nThis File")});
    FilesGrid->verticalHeader()->setVisible(false);
    FilesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The description column takes the spare width; SetCandidates fits the name and date columns
    // to their contents.
    FilesGrid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    layout->addWidget(FilesGrid, 1);
    auto *buttons = new QHBoxLayout;
    DetailsBtn = dialogButton(this, "DetailsBtn", QStringLiteral("Show Details"), QString());
    NoUpdateBtn = dialogButton(this, "NoUpdateBtn", QStringLiteral("No Update"),
                               QStringLiteral("Do not update. Resume application."));
    CloseBtn = dialogButton(this, "CloseBtn", QStringLiteral("&Close"),
                            QStringLiteral("Close the application and do not update."));
    CloseBtn->setVisible(false);
    UpdateBtn = dialogButton(this, "UpdateBtn", QStringLiteral("Update"),
                             QStringLiteral("Update the application and then run it."));
    buttons->addWidget(DetailsBtn);
    buttons->addStretch();
    buttons->addWidget(NoUpdateBtn);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(UpdateBtn);
    layout->addLayout(buttons);
    // Each button closes the dialog with its own result. The askWithDialog hook takes only mrOk as
    // consent, so the other results leave everything as it was.
    UpdateBtn->SetModalResult(mrOk);
    NoUpdateBtn->SetModalResult(mrCancel);
    CloseBtn->SetModalResult(mrClose);
    // Tests isHidden and not isVisible, because a child widget also counts as not visible while
    // its window has yet to be shown.
    DetailsBtn->OnClick = [this](TObject *) { ShowDetails(FilesGrid->isHidden()); };
    // Has to come before ShowDetails, which works out the height of the wrapped texts from this
    // width.
    setFixedWidth(720);
    ShowDetails(true);
}

void TYvqUpdateDlgForm::SetFolders(const QString &Source, const QString &Target)
{
    SourceLabel->SetCaption(QStringLiteral("Update Source Folder: ") + Source);
    TargetLabel->SetCaption(QStringLiteral("Workstation App Folder: ") + Target);
}

void TYvqUpdateDlgForm::ShowDetails(bool Show)
{
    // The window grows and shrinks by the grid's height, so hiding and showing it again looks
    // the same; without the grid it holds just the texts and the buttons.
    if (!Show && isVisible() && !FilesGrid->isHidden())
        m_gridHeight = FilesGrid->height();
    // The grid is hidden even when it is about to be shown, so that the layout can be measured
    // without it.
    FilesGrid->setVisible(false);
    QLayout *box = layout();
    // Makes the layout take in the hidden grid at once; otherwise the measurement below could
    // still include it.
    box->activate();
    const int compact = box->hasHeightForWidth() ? box->totalHeightForWidth(width())
                                                 : box->totalSizeHint().height();
    FilesGrid->setVisible(Show);
    DetailsBtn->SetCaption(Show ? QStringLiteral("Hide Details") : QStringLiteral("Show Details"));
    // A height noted when the user last hid the grid wins over the default. It is noted only while
    // window and grid are both showing, as the height means little before that.
    const int grid = m_gridHeight > 0 ? m_gridHeight : DefaultGridHeight;
    // With a compact height of 200, a spacing of 6 and a grid of 240 the window becomes 446 high,
    // and hiding the details brings it back to 200.
    setFixedHeight(Show ? compact + box->spacing() + grid : compact);
}

void TYvqUpdateDlgForm::SetCandidates(const QList<admin::TUpdateCandidate> &Candidates,
                                      yvqupdate::TUpdateMode Mode)
{
    // An administrator sees every candidate and may change the ticks; other users see only the
    // files that are due and accept or decline them as a whole.
    const bool admin = Mode == yvqupdate::TUpdateMode::umAdmin;
    m_candidates.clear();
    for (const admin::TUpdateCandidate &c : Candidates)
        if (admin || c.DoUpdate)
            m_candidates << c;
    // From here on row r of the grid stands for m_candidates[r], a match that Candidates() depends
    // on.
    FilesGrid->setRowCount(int(m_candidates.size()));
    for (int r = 0; r < m_candidates.size(); ++r) {
        const admin::TUpdateCandidate &c = m_candidates.at(r);
        const QStringList texts{c.FileName, dateText(c.UpdateSourceDateTime),
                                dateText(c.WorkstationDateTime), c.Description};
        for (int col = 0; col < texts.size(); ++col) {
            auto *item = new QTableWidgetItem(texts.at(col));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            FilesGrid->setItem(r, col, item);
        }
        auto *check = new QTableWidgetItem;
        // Outside admin mode the box lacks the user-checkable flag, so its state stays as set
        // here.
        check->setFlags(admin ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
        check->setCheckState(c.DoUpdate ? Qt::Checked : Qt::Unchecked);
        FilesGrid->setItem(r, 4, check);
    }
    // The column is hidden but still filled for ordinary users, because Candidates() reads the
    // ticks from it in both modes.
    FilesGrid->setColumnHidden(4, !admin);
    FilesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FilesGrid->resizeColumnToContents(0);
    FilesGrid->resizeColumnToContents(1);
    FilesGrid->resizeColumnToContents(2);
    // Administrators start with the list open since they choose files in it; others start with the
    // short form and can open it.
    ShowDetails(admin);
}

QList<admin::TUpdateCandidate> TYvqUpdateDlgForm::Candidates() const
{
    QList<admin::TUpdateCandidate> result = m_candidates;
    // Each row needs its item in column 4, which SetCandidates creates. Unticked files stay in the
    // result with DoUpdate off, so the list keeps its length.
    for (int r = 0; r < result.size(); ++r)
        result[r].DoUpdate = FilesGrid->item(r, 4)->checkState() == Qt::Checked;
    return result;
}

// ---------------------------------------------------------------------------------------------

TFolderUpdateHooks ProgramFolderUpdateHooks()
{
    TFolderUpdateHooks hooks;
    // The first argument is the program itself, so it is left out.
    hooks.commandLine = QCoreApplication::arguments().mid(1);
    hooks.runningProgram = Environment().programFile();
    hooks.askWithDialog = [](QList<admin::TUpdateCandidate> &candidates, const QString &source,
                             const QString &target, yvqupdate::TUpdateMode mode) {
        auto *form = TForm::Create<TYvqUpdateDlgForm>(nullptr);
        // The form has no parent, so this pointer is what deletes it, whichever way the function
        // returns.
        const std::unique_ptr<TYvqUpdateDlgForm> owner(form);
        form->SetFolders(source, target);
        form->SetCandidates(candidates, mode);
        if (form->ShowModal() != mrOk)
            return false;
        // Read back while the form still exists. On a refusal the caller's list is left untouched.
        candidates = form->Candidates();
        return true;
    };
    hooks.restart = [](const QString &program, const QString &arguments) {
        // The arguments arrive as one string and are split at spaces outside double quotes, so -a
        // "b c" becomes two arguments.
        QProcess::startDetached(program, QProcess::splitCommand(arguments));
    };
    hooks.terminate = [] { Application->Terminate(); };
    hooks.childWindowCount = [] {
        const TForm *main = Application->MainForm();
        return main ? main->MDIChildCount() : 0;
    };
    hooks.closeChildWindows = [] {
        if (auto *main = qobject_cast<TCustomMainForm *>(Application->MainForm()))
            main->CloseAll1Click(nullptr);
    };
    return hooks;
}

admin::TFolderCopyResult UpdateYvqApp(yvqupdate::TUpdateMode Mode, const TFolderUpdateHooks &Hooks)
{
    // The running program's own folder is where the parameters are looked up and the debug log is
    // written.
    const QString programFolder = QFileInfo(Hooks.runningProgram).absolutePath();
    bool fromIni = false;
    const admin::TFolderUpdateParameters params =
        admin::ReadUpdateParameters(Hooks.commandLine, programFolder, &fromIni);
    admin::TUpdateDebugLog log;
    log.FileName = QDir(programFolder).filePath(admin::UpdateDebugLogName);
    log.Debug = params.Debug;
    log.VisualDebug = params.VisualDebug;
    // The parameters themselves stay out of the log: the program's command line may carry a
    // login.
    log.LogDebugMessage(fromIni ? ulog::SUsingVercheckIni : ulog::SUsingParameterList);
    QString source = params.SourcePath;
    QString last = lastSourcePath();
    // A remembered folder that can no longer be entered is forgotten here, so Retry is not offered
    // for it.
    if (!last.isEmpty() && !canEnter(last))
        last.clear();
    // Missing or unreachable: Close ends the program, Retry takes the last good folder, No goes
    // on without updating.
    for (;;) {
        if (!source.isEmpty())
            log.LogDebugMessage(ulog::SSourcePath + source + ulog::STargetPath + params.TargetPath);
        if (canEnter(source))
            break;
        QString text =
            source.isEmpty() ? ymsg::SSourceMissing : ymsg::SSourceUnavailable.arg(source);
        TMsgDlgButtons buttons = TMsgDlgButtons(mbClose | mbNo);
        // Retry appears only if it would lead somewhere else. Once it has been taken, source
        // equals last, so a second failure offers just Close and No and the loop cannot circle on
        // the same folder.
        if (!last.isEmpty() && last != source) {
            text += ymsg::SRetryLast.arg(last);
            buttons |= mbRetry;
        }
        text += ymsg::SChooseNo;
        const TModalResult answer = MessageDlg(text, mtWarning, buttons);
        if (answer == mrRetry && !last.isEmpty()) {
            source = last;
            continue;
        }
        if (answer == mrNo)
            return {};
        // Reached by every answer other than Retry and No.
        Hooks.terminate();
        return {};
    }
    log.LogDebugMessage(ulog::SVerifiedConnection + source);
    bool fromUpdateIni = false;
    const QStringList names = admin::GetUpdateFileList(source, &fromUpdateIni);
    if (fromUpdateIni) {
        log.LogDebugMessage(ulog::SUsingUpdateIni);
        log.LogDebugMessage(ulog::SGotFileList);
    } else {
        log.LogDebugMessage(ulog::SUsingSourceDirectory);
    }
    if (names.isEmpty()) {
        if (MessageDlg(ymsg::SNoFiles.arg(source), mtWarning, TMsgDlgButtons(mbClose | mbNo)) !=
            mrNo)
            Hooks.terminate();
        return {};
    }
    // Stored only now, when the folder has been entered and has files to offer, so a bad path
    // never replaces a good one.
    rememberSourcePath(source);
    log.LogDebugMessage(ulog::SStartingCheck);
    QList<admin::TUpdateCandidate> candidates =
        admin::CheckFileVersions(names, source, params.TargetPath, Hooks.runningProgram, &log);
    // Also true for an empty list. The test precedes the prompts, so even an administrator gets no
    // dialog when nothing is due.
    if (std::none_of(candidates.begin(), candidates.end(),
                     [](const admin::TUpdateCandidate &c) { return c.DoUpdate; })) {
        ShowMessage(umsg::SNoUpdates);
        return {};
    }
    // Open windows hold the program's files and data: they are closed before the copy, once the
    // user agrees.
    const auto closeWindows = [&Hooks](bool askAlways) {
        // The two window hooks are optional, and a missing counter means no open windows. The
        // terminate, restart and askWithDialog hooks are called without a test, so they must be
        // set wherever those paths can be reached.
        const int open = Hooks.childWindowCount ? Hooks.childWindowCount() : 0;
        // The simple prompt passes true and asks even with nothing open; the dialog path passes
        // false and asks only if there are windows to close.
        if (!askAlways && open == 0)
            return true;
        if (MessageDlg(umsg::SCloseWindows, mtConfirmation, TMsgDlgButtons(mbOK | mbCancel)) !=
            mrOk)
            return false;
        if (open > 0 && Hooks.closeChildWindows)
            Hooks.closeChildWindows();
        return true;
    };
    // With NoPrompt set, the copy starts without a question and without going through
    // closeWindows. Otherwise consent to the update comes first and closeWindows second, so a
    // declined update leaves the windows open.
    if (!params.NoPrompt) {
        if (params.SimplePrompt) {
            if (MessageDlg(ymsg::SSimplePrompt.arg(source, params.TargetPath), mtConfirmation,
                           TMsgDlgButtons(mbOK | mbClose)) != mrOk ||
                !closeWindows(true))
                return {};
        } else if (!Hooks.askWithDialog(candidates, source, params.TargetPath, Mode) ||
                   !closeWindows(false)) {
            return {};
        }
    }
    // In the dialog path the candidates now carry the user's ticks and, outside admin mode, only
    // the files that were due.
    const admin::TFolderCopyResult result =
        admin::CopyUpdateFiles(candidates, source, params.TargetPath, Hooks.runningProgram, &log);
    for (const QString &failure : result.failures)
        ShowMessage(failure);
    ShowMessage(umsg::SUpdateComplete);
    // The program ends here whatever the answer; OK only starts the new copy first. That copy is
    // the running program's file name in the target folder, so prog.exe with target D:/app gives
    // D:/app/prog.exe.
    if (result.ExeNeedsRestart) {
        if (MessageDlg(umsg::SRestartQuestion, mtConfirmation, TMsgDlgButtons(mbOK | mbCancel)) ==
            mrOk)
            Hooks.restart(
                QDir(params.TargetPath).filePath(QFileInfo(Hooks.runningProgram).fileName()),
                params.ParamListStr);
        Hooks.terminate();
    }
    return result;
}

void CheckUpdateYvqApp(const QString &UserName)
{
    // Blanks around the name and its letter case do not matter, so " sysdba " also selects the
    // admin mode.
    const yvqupdate::TUpdateMode mode =
        UserName.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0
            ? yvqupdate::TUpdateMode::umAdmin
            : yvqupdate::TUpdateMode::umUser;
    UpdateYvqApp(mode, ProgramFolderUpdateHooks());
}

void RestartApplication()
{
    // The command line as the program was started, at most 2047 characters.
    const QStringList arguments = QCoreApplication::arguments();
    QStringList kept;
    int length = 0;
    for (const QString &argument : arguments.mid(1)) {
        // Each argument counts one extra character for its separator. Lengths of 2000, 40 and 10
        // add up to 2001, 2042 and 2053, so the third is dropped along with everything after it,
        // and no argument is cut in the middle.
        length += int(argument.size()) + 1;
        if (length > 2047)
            break;
        kept << argument;
    }
    // The arguments are passed as a list, so one that contains spaces stays whole. The new process
    // is started before this one is told to end.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), kept);
    Application->Terminate();
}
