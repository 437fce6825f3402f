// An import window caught half-way, for looking at the progress by eye: a form's progress panel,
// or with --dialog the shared progress dialog an import without a panel shows.

#include "controls/FilerProgress.h"
#include "controls/zbvProgressPanel.h"
#include "platform/dataset/ClientDataSet.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool useDialog = app.arguments().contains(QStringLiteral("--dialog"));
    constexpr int Rows = 4000;
    constexpr int HoldAt = 2600;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("members.csv"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 1; i <= Rows; ++i)
            f.write(QStringLiteral("\"Member %1\",\"%2 Union Street\"\r\n")
                        .arg(i)
                        .arg(i % 977)
                        .toLatin1());
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Member import"));
    window.resize(420, 220);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Importing members.csv into the member list:")));
    auto *panel = new TzbvProgressPanel(&window);
    panel->setMinimumHeight(110);
    layout->addWidget(panel);
    layout->addStretch();
    window.show();

    TClientDataSet members;
    members.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    members.FieldDefs().Add(QStringLiteral("STREET"), ftString, 40);
    members.CreateDataSet();
    TzbvImportExportFiler filer(&window);
    filer.SetFileName(path);
    filer.SetFileFormat(iefDelimited);
    filer.SetSeparator(u'"');
    filer.SetDataset(&members);
    if (useDialog)
        UseProgressDialogForFilers();
    else
        SetFilerProgressPanel(&filer, panel);

    // Holds the import part-way, with events running, until the window is closed.
    QEventLoop hold;
    QObject::connect(&app, &QApplication::lastWindowClosed, &hold, &QEventLoop::quit);
    members.AfterPost = [&](TDataSet *ds) {
        if (ds->RecordCount() == HoldAt)
            hold.exec();
    };
    filer.ImportData();
    return 0;
}
