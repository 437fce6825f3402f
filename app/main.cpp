// The program. Until start-up and login are in place it opens the database given with
// --database (the demo database from scripts/run.sh) and shows the main window.

#include "controls/MultipleInstances.h"
#include "data/ConcurrencyErrorForm.h"
#include "controls/FilerProgress.h"
#include "data/core/zbvNoBdeQueryFactory.h"
#include "platform/core/PromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

/// The main window frame: an MDI area for the feature forms and a status bar.
class TMainWindow : public TForm
{
public:
    explicit TMainWindow(QWidget *owner = nullptr) : TForm(owner)
    {
        setObjectName(QStringLiteral("MainForm"));
        SetFormStyle(fsMDIForm);
        SetCaption(QStringLiteral("Tallyhall Krq"));
        m_statusBar = new TStatusBar(this);
        m_statusBar->setObjectName(QStringLiteral("StatusBar"));
        m_statusBar->SetAlign(alBottom);
        resize(1100, 700);
    }
    void ShowStatus(const QString &text) { m_statusBar->showMessage(text); }

private:
    TStatusBar *m_statusBar = nullptr;
};

/// Opens the database and describes it for the status bar; raises on failure.
QString describeDatabase(const QString &database)
{
    fb::ConnectionParams params;
    params.database = database;
    fb::Attachment attachment;
    attachment.attach(params);
    fb::Transaction transaction(attachment);
    const qint64 members =
        attachment.queryValue(transaction, QStringLiteral("SELECT COUNT(*) FROM MEMBER")).toInt64();
    const QString text = QStringLiteral("%1 — Firebird %2 — %3 members")
                             .arg(database, attachment.engineVersion(transaction))
                             .arg(members);
    transaction.commit();
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    if (!MultipleInstancesStartup())
        return 0;

    InstallNoBdeQueryFactory();
    InstallUpdateErrorDialogs();
    UseProgressDialogForFilers();
    Application->SetTitle(QStringLiteral("Tallyhall Krq"));
    WidgetPromptService prompts;
    SetPromptService(&prompts);

    QString database;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--database"));
    if (at >= 0 && at + 1 < args.size())
        database = args.at(at + 1);

    QString status;
    if (!database.isEmpty()) {
        try {
            status = describeDatabase(database);
        } catch (const std::exception &error) {
            MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
            return 1;
        }
    }

    TMainWindow *mainWindow = nullptr;
    Application->CreateForm(mainWindow);
    mainWindow->ShowStatus(status);
    return Application->Run();
}
