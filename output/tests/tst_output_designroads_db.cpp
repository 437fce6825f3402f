// "Edit" of a report-pack entry in Standard Reports on the demo office: the report manager opens
// the report writer's designer on the entry's ".rtm" (no "Feature not enabled"), its fields the
// columns of the report's statement; closing it unchanged asks nothing and leaves the file as
// it was.

#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/CustReportManager.h"
#include "output/OutputInstall.h"
#include "output/ReportManager.h"
#include "output/core/zbvPrinter.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/kzwPackDesigner.h"
#include "reportwriter/kzwReportPack.h"
#include "shell/core/MainWindowRules.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using testsupport::TestDatabase;
using namespace output;

namespace {

/// The edition's manager with the test's report folders.
class EditManager : public TReportManagerForm
{
public:
    // Copies the folders into the object, so the manager keeps its own set whatever the caller
    // later does with the one passed in.
    EditManager(QWidget *owner, const ReportFolders &folders, const QString &importExport)
        : TReportManagerForm(owner), m_folders(folders), m_importExport(importExport)
    {
    }
    void OpenOutputFile(const QString &) override {}

protected:
    // Fills the inherited Folders and ImportExportDirectory from the constructor's values, so the
    // manager works in the test's temporary directories.
    void ReadFolders() override
    {
        Folders = m_folders;
        ImportExportDirectory = m_importExport;
    }

private:
    ReportFolders m_folders;
    QString m_importExport;
};

} // namespace

class OutputDesignRoadsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void managerEditOpensDesigner();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_db, m_folder and m_owner, so it is destroyed before them even if
    // cleanupTestCase has not run: members go in reverse order of declaration.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_files;
    ReportFolders m_reportFolders;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
};

void OutputDesignRoadsDbTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_files.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true);
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    AppDB = m_connection.get();
    InstallOutput();
    InstallKzwReportPack();
    ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_files.path());
    PrinterControl().SetIniDirectory(m_files.path());
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);
    m_reportFolders = outputtest::makeReportFolders(m_files);
    // TH_SOURCE_DIR must name the source tree; unset, the path becomes /dues/reports and the copy
    // below fails. The designer gets a copy, so the shipped template is not the file at stake.
    const QDir shipped(qEnvironmentVariable("TH_SOURCE_DIR") + QStringLiteral("/dues/reports"));
    QVERIFY(QFile::copy(shipped.filePath(QStringLiteral("KrqReceipt.rtm")),
                        m_reportFolders.Standard + QStringLiteral("/KrqReceipt.rtm")));
    m_main = outputtest::showMainFrame();
}

void OutputDesignRoadsDbTest::cleanupTestCase()
{
    // The hook is static and its lambda refers to locals of managerEditOpensDesigner, which are
    // gone by now, so it must not stay installed.
    reportpack::TkzwReportPackEngine::OnDesignerShown = nullptr;
    // This test sets up no fake printers, so the shared closing helper gets an empty pointer in
    // their place.
    std::unique_ptr<outputtest::FakePrinterSystem> noPrinters;
    outputtest::closeReportManagerProgram(m_main, noPrinters, m_connection);
    m_db.reset();
}

void OutputDesignRoadsDbTest::managerEditOpensDesigner()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    const QString file = m_reportFolders.Standard + QStringLiteral("/KrqReceipt.rtm");
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    QString caption;
    QStringList fields;
    bool modal = false;
    // RunSelected does not return while the modal designer is open, so the window has to be read
    // from inside its own event loop. The hook posts a zero-delay call for that; with the window
    // as context, the call is dropped if the window is destroyed first.
    reportpack::TkzwReportPackEngine::OnDesignerShown =
        [&](reportpack::TfrmKzwPackDesigner *window) {
            QTimer::singleShot(0, window, [&, window] {
                caption = window->windowTitle();
                fields = window->Fields();
                modal = window->Modal();
                // Ends the modal designer as a cancel; without it RunSelected would go on waiting
                // for a user.
                window->SetModalResult(mrCancel);
            });
        };
    QPointer<EditManager> manager =
        new EditManager(m_main, m_reportFolders, m_files.filePath(QStringLiteral("export/")));
    manager->DoCreate();
    manager->Show();
    QCoreApplication::processEvents();
    TzbvReportControl *control = manager->zbvReportControl1;
    TzbvReportListItem *entry = control->GetItemByName(QStringLiteral("Receipt"));
    QVERIFY(entry && entry->Group());
    control->SetActivePage(entry->Group()->TabSheet());
    // Drops whatever was selected on this page, so that the edit below acts on the one entry.
    control->CurrentListView()->clearSelection();
    entry->ListItem()->setSelected(true);
    // Comes back after the posted call has closed the designer, so caption, fields and modal are
    // filled from here on.
    manager->RunSelected(pmEdit);

    const QStringList shown = m_prompts.messageTexts();
    QVERIFY2(!shown.join(u'\n').contains(custmain::SFeatureNotEnabled),
             qPrintable(shown.join(u'\n')));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY(modal);
    // Cuts the path out of the caption: in "Design Report: /tmp/a.rtm" the first colon is at 13,
    // and 13 + 2 = 15 is where the path starts. A drive letter's colon comes later and does not
    // disturb this.
    QCOMPARE(QDir::cleanPath(caption.mid(caption.indexOf(u':') + 2)), QDir::cleanPath(file));
    QVERIFY(caption.startsWith(QStringLiteral("Design Report: ")));
    for (const char *column : {"LAST_NAME", "PAYMENT_AMOUNT", "RECEIPT_NUMBER"})
        QVERIFY2(fields.contains(QLatin1String(column)), column);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);

    // The QPointer is null if the manager has already been destroyed, which prevents a second
    // free.
    if (manager)
        manager->Free();
    QCoreApplication::processEvents();
    delete FormUtility;
    delete INIForm;
}

QTEST_MAIN(OutputDesignRoadsDbTest)
#include "tst_output_designroads_db.moc"
