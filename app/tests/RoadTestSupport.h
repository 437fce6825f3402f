#pragma once

// The program as a clerk meets it, for the road tests: the demo office in an embedded database,
// the program's parts installed, and the real start-up with its login dialog answered as the
// demo's clerk (user DEMO, role CLERK). A road runs where the message loop would, and everything
// start-up made is freed after it. Windows that open while the road waits on them are answered
// by a script of window steps; any other window that waits for a person is recorded and closed,
// so no road can hang.

#include "app/ProgramInstall.h"
#include "controls/zbvPasswordDlg.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvLoginSettings.h"
#include "data/zbvDatabase.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/core/kqbQorlDataModel.h"
#include "schema/DatabaseBuilder.h"
#include "schema/demo/DemoGroups.h"
#include "shell/MAIN.h"
#include "shell/Startup.h"
#include "framework/core/ReportLauncherRules.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

namespace roadtest {

/// The text of a PDF as pdftotext gives it (layout kept, so a line reads as printed).
inline QString pdfText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Answers the windows that open while a road waits on them, in order: each step names the
/// class of the window it expects (a top-level window that is shown) and what to do with it.
/// A window that waits for a person (a modal one) and that no step expects is recorded and
/// closed; a progress window waits for the program, not a person, and is left alone. The script
/// stops looking when it is destroyed.
class WindowScript : public QObject
{
public:
    struct Step
    {
        const char *className;
        std::function<void(QWidget *)> act;
    };

    WindowScript()
    {
        // A statement or report run on a worker shows one for as long as the machine takes.
        allow("TfrmProgress");
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
    }

    /// The next window of `className` gets `act`.
    void expect(const char *className, std::function<void(QWidget *)> act)
    {
        m_steps.push_back({className, std::move(act)});
    }
    /// Windows of `className` come and go on their own (a progress window): never closed.
    void allow(const char *className) { m_allowed << QByteArray(className); }
    /// Steps not yet taken, by class name.
    QStringList pending() const
    {
        QStringList names;
        for (const Step &step : m_steps)
            names << QString::fromLatin1(step.className);
        return names;
    }
    /// Windows that waited for a person and that no step expected.
    QStringList unexpected;

private:
    void look()
    {
        if (qEnvironmentVariableIsSet("TH_ROAD_TRACE") && ++m_ticks % 50 == 0) {
            QStringList shown;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    shown << QString::fromLatin1(window->metaObject()->className());
            qInfo().noquote() << "road: shown" << shown.join(u',') << "modal"
                              << (QApplication::activeModalWidget()
                                      ? QApplication::activeModalWidget()->metaObject()->className()
                                      : "none")
                              << "acting" << m_acting << "pending" << pending().join(u',');
        }
        if (m_acting)
            return;
        if (!m_steps.empty()) {
            const Step &step = m_steps.front();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (!window->isVisible() || !window->inherits(step.className) ||
                    m_done.contains(window))
                    continue;
                m_done << window;
                const std::function<void(QWidget *)> act = step.act;
                m_steps.pop_front();
                // The step may open a modal loop of its own; the script keeps looking in it.
                m_acting = true;
                QTimer::singleShot(0, window, [this, act, window] {
                    m_acting = false;
                    act(window);
                });
                return;
            }
        }
        QWidget *modal = QApplication::activeModalWidget();
        for (const QByteArray &name : std::as_const(m_allowed))
            if (modal && modal->inherits(name.constData()))
                modal = nullptr;
        if (modal && !m_done.contains(modal) &&
            (m_steps.empty() || !modal->inherits(m_steps.front().className))) {
            ++m_modalTicks;
            // A step's window may need a moment to show over the one before it.
            if (m_modalTicks < 10)
                return;
            unexpected << QString::fromLatin1(modal->metaObject()->className()) +
                              QStringLiteral(" \"") + modal->windowTitle() + u'"';
            modal->close();
        }
        m_modalTicks = 0;
    }

    std::deque<Step> m_steps;
    QList<QByteArray> m_allowed;
    QList<QPointer<QWidget>> m_done;
    QTimer m_timer;
    bool m_acting = false;
    int m_modalTicks = 0;
    int m_ticks = 0;
};

/// Waits, letting the program run, until `done` holds or a generous bound of event rounds has
/// passed (a bound of rounds, not of time: a slow machine only takes longer).
inline bool waitFor(const std::function<bool()> &done, int rounds = 3000)
{
    for (int i = 0; i < rounds && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

/// The scripted prompts, and standing answers to a question that may come more than once (a
/// retry question answered No ends its loop whatever the count).
class RoadPrompts : public ScriptedPromptService
{
public:
    /// Every message containing `fragment` is answered `result` and recorded in `standing`.
    void answerAlways(const QString &fragment, TModalResult result)
    {
        m_standing.append({fragment, result});
    }
    QStringList standing;

    TModalResult messageDlg(const QString &caption, const QString &text, TMsgDlgType type,
                            TMsgDlgButtons buttons, TMsgDlgBtn defaultButton) override
    {
        for (const auto &[fragment, result] : std::as_const(m_standing))
            if (text.contains(fragment)) {
                standing << text;
                return result;
            }
        return ScriptedPromptService::messageDlg(caption, text, type, buttons, defaultButton);
    }
    void clearAll()
    {
        clear();
        standing.clear();
        m_standing.clear();
    }

private:
    QList<std::pair<QString, TModalResult>> m_standing;
};

/// The program, started once for each road on one demo office.
class ClerkProgram
{
public:
    explicit ClerkProgram(int members = 40) : m_members(members) {}

    /// Makes the demo office and installs the program's parts; call from initTestCase.
    void setUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&prompts);
        m_environment.setNow(QDateTime::currentDateTime());
        m_environment.setProgramFile(m_programDir.filePath(QStringLiteral("tallyhall")));
        m_scope = std::make_unique<EnvironmentScope>(m_environment);
        InstallProgramParts();
        db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                         true, m_members);
        // The embedded engine trusts the user name: the administrator stands in for the
        // technical account, as the demo's settings do.
        m_login.TechnicalUser = QStringLiteral("SYSDBA");
        SetLoginSettingsOverride(&m_login);
        fb::Attachment attachment = db->attach();
        schema::loadDemoStaff(attachment);
        setUpOfficeFolders(attachment);
        QFile alias(m_programDir.filePath(QStringLiteral("tallyhall_data.ini")));
        if (alias.open(QIODevice::WriteOnly))
            alias.write(QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n")
                            .arg(db->params().database)
                            .toUtf8());
    }

    /// Call from cleanupTestCase.
    void tearDown()
    {
        SetMainConnectionPreparer({});
        Application->SetMainForm(nullptr);
        SetLoginSettingsOverride(nullptr);
        db.reset();
        m_scope.reset();
        SetPromptService(nullptr);
        TRegistry::SetStorageDirectory(QString());
    }

    /// Starts the program, logs in as DEMO with `role`, shows the main window and runs `road`
    /// on it; then closes the program. False when start-up did not reach the main window.
    bool run(const std::function<void(TMainForm &)> &road,
             const QString &role = QStringLiteral("CLERK"))
    {
        SetMainConnectionPreparer([role](TzbvDatabase *database) {
            database->OnNewLoginShow = OnLoginDialog([role](TzbvPasswordDlg *dialog) {
                QTimer::singleShot(0, dialog, [dialog, role] {
                    dialog->UserEdit->SetText(QStringLiteral("DEMO"));
                    dialog->PasswordEdit->SetText(QStringLiteral("demo"));
                    dialog->RoleEdit->SetText(role);
                    dialog->BitBtn1->Click();
                });
            });
        });
        bool reached = false;
        StartupSequence startup({QStringLiteral("tallyhall")});
        startup.steps().showSplash = [] {};
        UseProgramMainWindow(startup);
        StartupSequence *raw = &startup;
        startup.steps().runMessageLoop = [this, &reached, &road, raw] {
            auto *main = qobject_cast<TMainForm *>(raw->mainWindow());
            if (!main)
                return 1;
            reached = true;
            main->Show();
            QCoreApplication::processEvents();
            // The start-up timer's checks run once the window is on screen.
            QElapsedTimer waited;
            waited.start();
            while (main->Timer1->isActive() && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // What start-up told (the working period moved to this month) is not the road's.
            startupMessages = prompts.messageTexts();
            prompts.clear();
            road(*main);
            // The windows the road left open go with the program.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window != main && window->isVisible() && window->isModal())
                    window->close();
            delete main;
            return 0;
        };
        startup.Run();
        Application->SetMainForm(nullptr);
        return reached;
    }

    RoadPrompts prompts;
    /// The messages start-up showed before the road began.
    QStringList startupMessages;
    std::unique_ptr<testsupport::TestDatabase> db;
    /// A folder of the road's own for the files it writes; the office's folders are in
    /// "office" below it.
    QTemporaryDir files;

    /// The machine the program runs on: its variables name the services a site points it at.
    SettableEnvironment &environment() { return m_environment; }

    QString officeFolder(const QString &name) const
    {
        return QDir(files.filePath(QStringLiteral("office"))).filePath(name) + u'/';
    }

private:
    /// The office's working folders, its letter documents and the program's layouts, as the
    /// demo set-up makes them beside the demo database (the shared demo template has none).
    void setUpOfficeFolders(fb::Attachment &attachment)
    {
        schema::DemoOptions options;
        options.folderRoot = files.filePath(QStringLiteral("office"));
        {
            fb::Transaction t(attachment);
            const std::pair<const char *, const char *> folders[] = {
                {"StandardReportDirectory", "reports/standard"},
                {"CustomReportDirectory", "reports/custom"},
                {"AddedReportDirectory", "reports/added"},
                {"ExportFormatDirectory", "export-formats"},
                {"ImportExportDirectory", "import-export"},
                {"LabelDirectory", "labels"},
                {"LabelTemplateDirectory", "label-templates"},
                {"QueryDirectory", "queries"},
                {"ReportDataTemplateDirectory", "report-templates"}};
            for (const auto &[code, folder] : folders) {
                const QString path = officeFolder(QString::fromLatin1(folder));
                QDir().mkpath(path);
                attachment.execute(
                    t,
                    QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE (OPTION_CODE, "
                                   "OPTION_VALUE) VALUES (?, ?) MATCHING "
                                   "(OPTION_CODE)"),
                    {QString::fromLatin1(code), path});
            }
            // The letters again, now with their documents in the office's letter folder.
            attachment.executeImmediate(t, QStringLiteral("DELETE FROM AUTO_LETTER"));
            t.commit();
        }
        schema::demo::loadDemoLetters(attachment, options);
        // The query tool's data model of the office, as the demo set-up writes it.
        {
            TDatabase database;
            database.SetDatabaseName(reportlauncher::ReportDatabaseName);
            database.SetLoginPrompt(false);
            database.Params().SetValues(QStringLiteral("Database"), db->params().database);
            database.Params().SetValues(QStringLiteral("User_Name"), db->params().user);
            database.Params().SetValues(QStringLiteral("Password"), db->params().password);
            database.Open();
            TkqbQorlDataModel model;
            model.AutoLoad(reportlauncher::ReportDatabaseName,
                           reportlauncher::DataModelExcludedTables, {});
            model.SaveToFile(officeFolder(QStringLiteral("report-templates")) +
                             QStringLiteral("DataModel.txt"));
            database.Close();
        }
        const QString source = qEnvironmentVariable("TH_SOURCE_DIR");
        for (const char *folder :
             {"dues/reports", "dispatch/reports", "organisation/reports", "processes/reports"}) {
            const QDir dir(QDir(source).filePath(QString::fromLatin1(folder)));
            for (const QString &file :
                 dir.entryList({QStringLiteral("*.rtm"), QStringLiteral("*.kzw")}, QDir::Files))
                QFile::copy(dir.filePath(file),
                            officeFolder(QStringLiteral("reports/standard")) + file);
        }
    }

    int m_members;
    QTemporaryDir m_registry;
    QTemporaryDir m_programDir;
    SettableEnvironment m_environment;
    std::unique_ptr<EnvironmentScope> m_scope;
    TLoginSettings m_login;
};

} // namespace roadtest
