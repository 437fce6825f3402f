// "Standard Reports" running layout reports on the real report pack, as a clerk would, for what
// the shipped entries do not show: a layout's pages archived to a ".raf" that a catalogue entry
// lists and the run prints, previews and prints again with its copies; an entry's copies on the
// program's PDF printer; a layout e-mailed as RTF and as HTML to the local SMTP server; and a
// sort list changing the printed order. PDFs are read back with pdftotext.

#include "../../comms/tests/SmtpTestServer.h"
#include "comms/CustzbvEmail.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "output/CustReportManager.h"
#include "output/OutputInstall.h"
#include "output/ReportEmail.h"
#include "output/ReportManager.h"
#include "output/core/ReportOutput.h"
#include "output/core/zbvPrinter.h"
#include "output/tests/ReportManagerUiSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/kzwReportPack.h"
#include "reportwriter/tests/PackReportFixture.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportServices.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace facadetest;
using testsupport::TestDatabase;
using namespace output;

namespace {

// The -layout switch keeps the columns where they stand on the page, so two outputs can be
// compared as a whole. The page feeds stay in the text and are counted as pages by the copies
// test. A failed run gives a marker that holds none of the members' names.
QString packPdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The attachment `name` of a message as the program writes one (base64), decoded; empty when
/// the message has none of that name.
QByteArray packAttachment(const QByteArray &message, const QString &name)
{
    // The name may be written with or without quotation marks. The unquoted search includes the
    // line end, so a longer name that merely begins the same does not match.
    qsizetype at = message.indexOf("filename=\"" + name.toUtf8() + '"');
    if (at < 0)
        at = message.indexOf("filename=" + name.toUtf8() + "\r\n");
    // The first empty line after the name ends the headers of the part; the content starts four
    // bytes later.
    const qsizetype start = at < 0 ? -1 : message.indexOf("\r\n\r\n", at);
    if (start < 0)
        return QByteArray();
    // The content runs up to the next line that starts with two hyphens, which is a boundary as
    // base64 has no hyphen. Without one, a length of -1 takes the rest. The decoder skips the line
    // breaks inside.
    const qsizetype end = message.indexOf("\r\n--", start);
    return QByteArray::fromBase64(message.mid(start + 4, end < 0 ? -1 : end - start - 4));
}

/// The e-mail form with its settings in the test's folder.
class PackMailForm : public TCustzbvEmailForm
{
public:
    using TCustzbvEmailForm::TCustzbvEmailForm;
    // Static, because the form is made by a factory during the run and the test must set the path
    // and write the file before any form exists.
    static inline QString fileName;
    QString GetStoreFileName() override { return fileName; }
};

/// The edition's manager with the test's folders; the e-mail dialog picks `mailType` for one
/// recipient and the desktop opens nothing.
class PackManager : public TReportManagerForm
{
public:
    PackManager(QWidget *owner, const ReportFolders &folders, const QString &importExport)
        : TReportManagerForm(owner), m_folders(folders), m_importExport(importExport)
    {
    }
    // Compared with the data of the dialog's file type list, so it must be one of the values found
    // there, such as RTFFile or HTMLFile.
    QString mailType;
    bool ExecuteEmailDialog(TReportEmailDlg &Dialog) override
    {
        // A type that the list does not offer gives -1, and the answer is then false with no
        // recipient added.
        const int row = Dialog.FileTypeCombo->findData(mailType);
        if (row < 0)
            return false;
        Dialog.FileTypeCombo->setCurrentIndex(row);
        Dialog.RecipientCDS->Append();
        Dialog.RecipientCDS->FieldByName(QStringLiteral("FullName"))->SetAsString("Ann Lee");
        Dialog.RecipientCDS->FieldByName(QStringLiteral("EMail"))->SetAsString("ann@x.org");
        Dialog.RecipientCDS->Post();
        return true;
    }
    // Fixes the two mail options to the values that the test's settings file also uses; all other
    // options come from the base form.
    QString OptionValue(const QString &Name) override
    {
        if (Name == u"EMailMethod")
            return QStringLiteral("2");
        if (Name == u"EMailFrom")
            return QStringLiteral("office@x.org");
        return TReportManagerForm::OptionValue(Name);
    }
    void OpenOutputFile(const QString &) override {}

protected:
    // Replaces the base method without calling it, so the folders come only from what the
    // constructor was given.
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

// The database, the connection, the folders and the main window are made once and shared by the
// slots. The catalogue rows, INIForm and FormUtility are made anew before each slot and each data
// row, and the manager anew for each run. The archive file and the PDFs stay on disk in between.
class OutputPackRunDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void archiveEntryPrintsAsTheLayout();
    void copiesOnThePdfPrinter_data();
    void copiesOnThePdfPrinter();
    void emailedDocumentCarriesFigures_data();
    void emailedDocumentCarriesFigures();
    void sortListOrdersPrintedRows();

private:
    // The answer is valid until the next call or cleanup(), both of which free it.
    PackManager *openManager();
    // Needs an open manager, as it works on the lists of m_manager.
    void select(const QString &item);
    /// Runs the entry in a mode on a new manager, `prepare`d first.
    void runEntry(const QString &item, TzbvPrintMode mode,
                  const std::function<void(PackManager &)> &prepare = {});
    /// Prints the entry on the program's PDF printer to a new file and answers its text.
    QString printEntry(const QString &item, const std::function<void(PackManager &)> &prepare = {});

    // Declared before m_connection, so that the database is destroyed after the connection to it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_files;
    ReportFolders m_reportFolders;
    QString m_importExport;
    // One file seen from two entries: "Roster" has this full path as its archive file, and "Roster
    // archive" lists the same file by its bare name.
    QString m_archive;
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
    // A QPointer becomes null when the form is deleted, so the checks before Free() also hold if
    // something else has deleted the manager.
    QPointer<PackManager> m_manager;
    smtptest::SmtpTestServer m_server;
    // The mail server is started by the first e-mail row that needs it and kept for the next.
    bool m_serverUp = false;
    // Numbers the PDF files. It goes up before a run starts, so it also names the file of a run
    // that failed.
    int m_printed = 0;
    /// The roster's members (last names sort one way, first names the other) and their keys.
    const QStringList m_lastNames{"Ardent", "Bellamý", "Cobbold & Co"};
    // In step with m_lastNames: the key at an index belongs to the member who is given the name at
    // that index.
    QStringList m_ids;
};

// The order matters: the registry folder and the prompt service are set before anything is opened,
// the members are renamed before the program connects, and the layout is written once the folders
// and keys are known.
void OutputPackRunDbTest::initTestCase()
{
    InstallReportManager();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Keeps the registry values that printEntry() writes inside the temporary folder, away from
    // the user's own settings.
    TRegistry::SetStorageDirectory(m_files.path());
    SetPromptService(&m_prompts);
    PackMailForm::fileName = m_files.filePath(QStringLiteral("zbvMailInfo.ini"));

    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 20);
    // Takes the three lowest keys; any further members are left as they are and stay out of the
    // report.
    for (const QStringList &row :
         m_db->queryRows(QStringLiteral("SELECT FIRST 3 MEMBER_TABLE_ID FROM MEMBER ORDER BY 1")))
        m_ids << row.first().trimmed();
    QCOMPARE(m_ids.size(), 3);
    // Last names rise while first names fall: Ardent Zed, Bellamý Yan, Cobbold & Co Xia. Sorting
    // by first name therefore turns the printed order round. The accented letter and the ampersand
    // also need special writing in RTF or HTML.
    const QStringList firstNames{"Zed", "Yan", "Xia"};
    for (int i = 0; i < 3; ++i)
        run(*m_db, QStringLiteral("UPDATE MEMBER SET LAST_NAME = '%1', FIRST_NAME = '%2' WHERE "
                                  "MEMBER_TABLE_ID = %3")
                       .arg(m_lastNames[i], firstNames[i], m_ids[i]));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // AppDB only points to the connection; m_connection owns it.
    AppDB = m_connection.get();

    InstallOutput();
    InstallKzwReportPack();
    ResetPrinterProcessState({});
    PrinterControl().SetDirectoryName(m_files.path());
    PrinterControl().SetIniDirectory(m_files.path());
    // The office prints its reports on the program's PDF printer.
    PrinterControl().SetPrinterNameForJob(zbv_printer_jobs::Reports,
                                          zbv_printer_files::DefaultPdfPrinter);

    m_reportFolders = outputtest::makeReportFolders(m_files);
    m_importExport = m_files.filePath(QStringLiteral("export")) + QLatin1Char('/');
    QDir().mkpath(m_importExport);
    m_archive = m_reportFolders.Custom + QStringLiteral("/Roster.raf");
    // A member per line: last name, first name and key.
    reportpack::testing::writePackReport(
        m_reportFolders.Custom + QStringLiteral("/Roster.rtm"),
        QStringLiteral("SELECT M.MEMBER_TABLE_ID, M.LAST_NAME, M.FIRST_NAME FROM MEMBER M\n"
                       "WHERE M.MEMBER_TABLE_ID IN (%1)\nORDER BY M.LAST_NAME")
            .arg(m_ids.join(u',')),
        {}, {"[LAST_NAME]", "[FIRST_NAME]", "[MEMBER_TABLE_ID]"}, true);
    m_main = outputtest::showMainFrame();
}

// The program's windows and connection are closed first and the database is dropped last. The
// holder for a fake printer system is empty because these tests install none.
void OutputPackRunDbTest::cleanupTestCase()
{
    TCustomReportManagerForm::EmailFormFactory = {};
    std::unique_ptr<outputtest::FakePrinterSystem> noPrinters;
    outputtest::closeReportManagerProgram(m_main, noPrinters, m_connection);
    m_db.reset();
}

// Runs before each slot and each data row. Deleting and inserting the rows again also undoes the
// number of copies that copiesOnThePdfPrinter() stores in them.
void OutputPackRunDbTest::init()
{
    run(*m_db, QStringLiteral("DELETE FROM REPORT_LISTING WHERE REPORT_GROUP = 'Pack' OR "
                              "ITEM_NAME = '##Pack##'"));
    const QString insert = QStringLiteral(
        "INSERT INTO REPORT_LISTING (ITEM_NAME, REPORT_NAME, REPORT_GROUP, FILE_NAME, "
        "ARCHIVE_FILENAME) VALUES (%1)");
    // The row named ##Pack## has neither report nor file; it stands for the group itself.
    run(*m_db, insert.arg(QStringLiteral("'##Pack##', NULL, 'Pack', NULL, NULL")));
    // Only the layout's row names an archive file. The archive's own row has the .raf as its
    // report file, without a path.
    run(*m_db,
        insert.arg(
            QStringLiteral("'Roster', 'Roster', 'Pack', 'Roster.rtm', '%1'").arg(m_archive)));
    run(*m_db, insert.arg(QStringLiteral(
                   "'Roster archive', 'Archived roster', 'Pack', 'Roster.raf', NULL")));
    // Both are globals, made here and deleted again in cleanup(), in reverse order.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
}

void OutputPackRunDbTest::cleanup()
{
    // The manager was made after the two globals and goes before them. The prompts are checked
    // after its events have run, so a question asked while closing counts too.
    if (m_manager)
        m_manager->Free();
    QCoreApplication::processEvents();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    delete FormUtility;
    delete INIForm;
}

// Each run gets a new manager, so the list is built from the catalogue as it is now, and no sort
// list or mail setting is carried over from the run before.
PackManager *OutputPackRunDbTest::openManager()
{
    if (m_manager)
        m_manager->Free();
    m_manager = new PackManager(m_main, m_reportFolders, m_importExport);
    m_manager->DoCreate();
    m_manager->Show();
    QCoreApplication::processEvents();
    return m_manager;
}

void OutputPackRunDbTest::select(const QString &item)
{
    TzbvReportControl *control = m_manager->zbvReportControl1;
    TzbvReportListItem *entry = control->GetItemByName(item);
    QVERIFY2(entry && entry->Group(), qPrintable(item));
    // CurrentListView() is the list on the active page, so the entry's page is brought forward
    // first. Clearing the selection there leaves only this entry selected.
    control->SetActivePage(entry->Group()->TabSheet());
    control->CurrentListView()->clearSelection();
    entry->ListItem()->setSelected(true);
}

// The preparation comes after the form is created and before the entry runs, so what it sets is
// not overwritten by the start-up. The manager stays open afterwards, which lets the tests read
// its fields; an exception from the run goes on to the caller.
void OutputPackRunDbTest::runEntry(const QString &item, TzbvPrintMode mode,
                                   const std::function<void(PackManager &)> &prepare)
{
    PackManager *manager = openManager();
    if (prepare)
        prepare(*manager);
    select(item);
    manager->RunSelected(mode);
}

// The run itself has no parameter for the file. The path goes through the registry, next to a
// value that turns off the question where to save. A missing file is answered as a marker text, so
// the caller's comparison fails and shows it.
QString OutputPackRunDbTest::printEntry(const QString &item,
                                        const std::function<void(PackManager &)> &prepare)
{
    const QString file = m_files.filePath(QStringLiteral("printed%1.pdf").arg(++m_printed));
    {
        // The block closes the registry object before the run starts.
        TRegistry registry;
        registry.OpenKey(reportlauncher::TallyhallPdfKey, true);
        registry.WriteString(reportlauncher::ByPassSaveAsValue, QStringLiteral("1"));
        registry.WriteString(reportlauncher::OutputFileValue, file);
    }
    runEntry(item, pmPrint, prepare);
    return QFile::exists(file) ? packPdfText(file) : QStringLiteral("<no PDF>");
}

// Checks that an archive stands in for its layout: it is written by one entry, then printed and
// previewed through the other.
void OutputPackRunDbTest::archiveEntryPrintsAsTheLayout()
{
    // The layout's pages archived where the archive entry finds them.
    QFile::remove(m_archive);
    runEntry(QStringLiteral("Roster"), pmCreateArchive);
    QCOMPARE(m_manager->OutputFileName, m_archive);
    // Any earlier archive was removed before the run, so the file found here was written by it.
    QVERIFY(QFile::exists(m_archive));

    const QString layout = printEntry(QStringLiteral("Roster"));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(layout.contains(m_lastNames[i]) && layout.contains(m_ids[i]), qPrintable(layout));
    // The whole text is compared with its columns, so a row that is missing, moved or doubled
    // would show.
    QCOMPARE(printEntry(QStringLiteral("Roster archive")), layout);

    // Preview: the archive's page in a preview window of its own.
    runEntry(QStringLiteral("Roster archive"), pmPreview);
    // The run does not hand back its preview window, so it is looked up among the top-level
    // windows by object name. Only a visible one counts, which passes over a window already
    // closed.
    QDialog *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == u"ReportPackPreview" && w->isVisible())
            window = qobject_cast<QDialog *>(w);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Roster.raf"));
    auto *preview = window->findChild<TkzwPreview *>();
    QVERIFY(preview);
    QCOMPARE(preview->PageCount(), 1);
    window->close();
    // Carries out deletions that the close has put off; no event loop would otherwise get to them
    // before the slot ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void OutputPackRunDbTest::copiesOnThePdfPrinter_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("copies");
    QTest::newRow("layout") << QStringLiteral("Roster") << 2;
    QTest::newRow("archive") << QStringLiteral("Roster archive") << 3;
    QTest::newRow("none counts as one") << QStringLiteral("Roster") << 0;
}

void OutputPackRunDbTest::copiesOnThePdfPrinter()
{
    QFETCH(QString, item);
    QFETCH(int, copies);
    // The archive may be there from an earlier slot or row; when this slot runs alone it is made
    // here.
    if (!QFile::exists(m_archive))
        runEntry(QStringLiteral("Roster"), pmCreateArchive);
    // Stored before printEntry(), whose new manager then works from the changed row. init() puts
    // the row back before the next test.
    run(*m_db, QStringLiteral("UPDATE REPORT_LISTING SET COPIES = %1 WHERE ITEM_NAME = '%2'")
                   .arg(copies)
                   .arg(item));
    const QString text = printEntry(item);
    // One page a copy, each whole.
    const int expected = qMax(1, copies);
    // pdftotext ends each page with a form feed and the roster fits on one page, so the feeds
    // count the copies. Counting the names as well rules out empty pages.
    QCOMPARE(int(text.count(u'\f')), expected);
    for (const QString &name : m_lastNames)
        QCOMPARE(int(text.count(name)), expected);
    // With several copies the first copy's last member must come before the last copy's first
    // member, so whole copies follow each other and rows are not repeated in place. With a single
    // copy this can't hold, hence the second condition.
    QVERIFY(text.indexOf(m_lastNames[2]) < text.lastIndexOf(m_lastNames[0]) || expected == 1);
}

// The figures are written as each format needs them: RTF gives the accented letter by its number,
// 253, with a question mark as substitute, while HTML keeps the letter and turns the ampersand
// into an entity.
void OutputPackRunDbTest::emailedDocumentCarriesFigures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("figures");
    QTest::newRow("RTF") << QStringLiteral("RTFFile") << QStringLiteral("Roster.rtf")
                         << QStringList{"{\\rtf1",      "Ardent", "Bellam\\u253?",
                                        "Cobbold & Co", "Zed",    "\\tab"};
    QTest::newRow("HTML") << QStringLiteral("HTMLFile") << QStringLiteral("Roster.htm")
                          << QStringList{"<!DOCTYPE html>", "Ardent", "Bellamý", "Cobbold &amp; Co",
                                         "Zed"};
}

void OutputPackRunDbTest::emailedDocumentCarriesFigures()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QStringList, figures);
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    if (!m_serverUp)
        QVERIFY(m_serverUp = m_server.Start());
    // Empties the log that the row before has filled, so that the count of one message is this
    // row's own.
    m_server.ClearLog();
    QFile settings(PackMailForm::fileName);
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written only after the server has started, because the port is not known earlier, and closed
    // before the run so that the form finds the complete file.
    settings.write(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                                  "EMailFrom=office@x.org\nPort=%1\nEncrypted=False\n"
                                  "MailMethod=2\n")
                       .arg(m_server.Port())
                       .toUtf8());
    settings.close();
    TCustomReportManagerForm::EmailFormFactory = [] {
        return TForm::Create<PackMailForm>(nullptr);
    };
    // A failed check leaves the slot at once, so the factory is reset by a guard that works on
    // every way out.
    const auto reset = qScopeGuard([] { TCustomReportManagerForm::EmailFormFactory = {}; });

    // The type is captured by reference, which holds because the preparation is called before
    // runEntry() returns.
    runEntry(QStringLiteral("Roster"), pmCreateEMail, [&type](PackManager &manager) {
        manager.mailType = type;
        manager.EmailAllowUserEdit = false;
    });
    const QList<QByteArray> messages = m_server.Messages();
    QCOMPARE(messages.size(), 1);
    // An attachment that is not found gives an empty text, and the first figure checked then
    // fails.
    const QString document = QString::fromUtf8(packAttachment(messages.first(), file));
    for (const QString &figure : figures + m_ids)
        QVERIFY2(document.contains(figure), qPrintable(figure + u'\n' + document));
    // The rows in the statement's order: by last name.
    QVERIFY(document.indexOf(QStringLiteral("Ardent")) <
            document.indexOf(QStringLiteral("Bellam")));
    // Only the start of the name is searched, since the accented letter after it is written
    // differently in the two formats.
    QVERIFY(document.indexOf(QStringLiteral("Bellam")) <
            document.indexOf(QStringLiteral("Cobbold")));
}

// Prints the same entry with and without a sort list and reads the order of the rows from where
// the last names stand in the text.
void OutputPackRunDbTest::sortListOrdersPrintedRows()
{
    const auto positions = [this](const QString &text) {
        QList<qsizetype> at;
        for (const QString &name : m_lastNames)
            at << text.indexOf(name);
        return at;
    };
    // A name that is missing has the position -1, which would pass as the smallest; testing the
    // one expected first for that is enough, as the others must be larger.
    const auto ascending = [](const QList<qsizetype> &at) {
        return at[0] >= 0 && at[0] < at[1] && at[1] < at[2];
    };
    const auto descending = [](const QList<qsizetype> &at) {
        return at[2] >= 0 && at[2] < at[1] && at[1] < at[0];
    };
    const auto memberCount = [this] {
        return m_db->queryRows(QStringLiteral("SELECT COUNT(*) FROM MEMBER")).first().first();
    };
    const QString members = memberCount();
    QVERIFY(ascending(positions(printEntry(QStringLiteral("Roster")))));

    // By first name: the last names come the other way round; the list is used up.
    const QString sorted = printEntry(QStringLiteral("Roster"), [](PackManager &manager) {
        // First names in rising order are Xia, Yan, Zed, which puts Cobbold & Co first and Ardent
        // last.
        manager.SortFieldList = {QStringLiteral("m.first_name")};
    });
    QVERIFY2(descending(positions(sorted)), qPrintable(sorted));
    // Read from the manager that did the run. The next print opens a new one, so its order shows
    // that the layout file itself was not changed.
    QVERIFY(m_manager->SortFieldList.isEmpty());
    // The layout keeps its own order.
    QVERIFY(ascending(positions(printEntry(QStringLiteral("Roster")))));

    // An entry that names no field of the query stops the run before anything prints.
    const QString entry = QStringLiteral("M.FIRST_NAME; DELETE FROM MEMBER");
    // The entry begins with a real field, so a check of its beginning alone would let the rest
    // into the statement. The whole entry must be a field, and the message names it in full.
    try {
        printEntry(QStringLiteral("Roster"),
                   [&entry](PackManager &manager) { manager.SortFieldList = {entry}; });
        QFAIL("the run went on");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), report_run_messages::SBadFieldListEntry.arg("sort", entry));
    }
    // The number was raised before the run stopped, so this is the file that the refused run would
    // have written.
    QVERIFY(!QFile::exists(m_files.filePath(QStringLiteral("printed%1.pdf").arg(m_printed))));
    // The list is emptied after a refused run as well, and the unchanged number of members shows
    // that the second statement was not carried out.
    QVERIFY(m_manager->SortFieldList.isEmpty());
    QCOMPARE(memberCount(), members);
}

// Supplies main() with the application object that the forms and the preview window need.
QTEST_MAIN(OutputPackRunDbTest)
#include "tst_output_packrun_db.moc"
