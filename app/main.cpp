// The program. Until start-up and login are in place it opens the database given with
// --database (the demo database by default from scripts/run.sh) and shows the main window.

#include "platform/core/PromptService.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("ZBV"));
    QApplication::setApplicationName(QStringLiteral("Tallyhall"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallyhall Krq"));
    SetApplicationTitle(QStringLiteral("Tallyhall Krq"));
    WidgetPromptService prompts;
    SetPromptService(&prompts);

    QString database;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--database"));
    if (at >= 0 && at + 1 < args.size())
        database = args.at(at + 1);

    fb::Attachment attachment;
    QString status;
    if (!database.isEmpty()) {
        try {
            fb::ConnectionParams params;
            params.database = database;
            attachment.attach(params);
            fb::Transaction transaction(attachment);
            const qint64 members = attachment
                                       .queryValue(transaction,
                                                   QStringLiteral("SELECT COUNT(*) FROM MEMBER"))
                                       .toInt64();
            status = QStringLiteral("%1 — Firebird %2 — %3 members")
                         .arg(database, attachment.engineVersion(transaction))
                         .arg(members);
            transaction.commit();
        } catch (const std::exception &error) {
            MessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
            return 1;
        }
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tallyhall Krq"));
    window.setCentralWidget(new QMdiArea(&window));
    window.statusBar()->showMessage(status);
    window.resize(1100, 700);
    window.show();
    return app.exec();
}
