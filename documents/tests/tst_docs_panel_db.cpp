// The documents panel over a real database with its files in temporary folders: adding with and
// without central storage, name collisions in storage, a copy that fails, the "Document Details"
// dialog on a drop, filing another subsystem's file, delete with and without the file, moving
// between the storage and the alternative folder, folder mode, view and e-mail.

#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "documents/DocumentDialogs.h"
#include "documents/ScanPdf.h"
#include "documents/core/DocumentNaming.h"
#include "documents/core/ShellFileOp.h"
#include "documents/tests/SaneTestBackend.h"
#include "documents/zbvDocumentManager.h"
#include "framework/core/GenutilFiles.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/StdCtrls.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace msg = documents_messages;

namespace docs_panel_db {

// Makes the parent folder first, so a test can name a path whose folder is not there yet. A failed
// write ends the run, because the panel would otherwise be tested against a missing file.
void putFile(const QString &path, const QByteArray &content = "content")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file that cannot be opened reads as "<missing>", which no test writes as content, so a
// comparison shows its absence.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/// Answers "Document Details" once it shows: the proposal is recorded, then the name, type and
/// description are typed and OK or Cancel pressed.
void answerNaming(QString *proposal, const QString &name, const QString &type,
                  const QString &description, bool ok)
{
    // The timer must be armed before the call that opens the dialog. That call blocks in the
    // dialog's own event loop, and the zero timer fires there. The arguments are captured by value
    // because answerNaming has returned by then; the string behind proposal must still be alive.
    QTimer::singleShot(0, qApp, [=] {
        auto *dialog = qobject_cast<TDocumentFileNameDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            qFatal("no naming dialog");
        if (proposal)
            *proposal = dialog->DocNameEdit->Text();
        // A null name accepts the proposal as it stands. An empty but not null string would clear
        // the edit instead.
        if (!name.isNull())
            dialog->DocNameEdit->SetText(name);
        documents::ChooseTypeCode(dialog->DocTypeLookupCombo, type);
        dialog->DocDescriptionEdit->SetText(description);
        if (ok)
            dialog->OKButton->click();
        else
            dialog->SetModalResult(mrCancel);
    });
}

} // namespace docs_panel_db

using namespace docs_panel_db;

// The database, the connection and the member data set are made once and shared by all tests. The
// folders, the DOCUMENT rows and the panel are fresh for each test, through init, makePanel and
// cleanup. Tests queue the answers to the panel's questions before they act, then compare files on
// disk and rows read back over a separate attachment, and most end with expectNoSurprises.
class DocsPanelDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void addFiles_data();
    void addFiles();
    void replaceInStorage_data();
    void replaceInStorage();
    void failedCopyLeavesNoRow();
    void longNamesSkipped();
    void dropAsksForName();
    void filingOtherFiles();
    void deleteRow_data();
    void deleteRow();
    void moveBetweenFolders();
    void folderMode();
    void viewAndEmail();
    void switchesAndPhotos();
    void hostRecordOpensLater();
    void columnsSurviveHostReload();
    void editAndWebLinks();
    void webLinksOpenAndProgramsAreRefused();
    void silentScanIsFiledAndLeavesNoScanFile();

private:
    TzbvDocumentManager *makePanel(bool central, int storageMode = 0);
    QString value(const QString &sql);
    int count(const QString &where = QStringLiteral("1=1"));
    void expectNoSurprises();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Owner of the member data set and its data source, which are held below as plain pointers and
    // not deleted by hand. It is declared before m_connection and is therefore destroyed after it.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    TzbvSQLDataSet *m_members = nullptr;
    TDataSource *m_memberSource = nullptr;
    ScriptedPromptService m_prompts;
    // Messages of the exceptions that reach Application->OnException. A test that provokes one
    // compares the list and clears it; otherwise expectNoSurprises reports it as a failure.
    QStringList m_errors;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_storage, m_source, m_trash;
    // Declared last, so it is destroyed before the folders, the prompt service and the data source
    // that it works with.
    std::unique_ptr<TzbvDocumentManager> m_panel;
};

void DocsPanelDbTest::initTestCase()
{
    membertest::setUpScreen();
    // The service stays installed for the whole class. cleanupTestCase takes it out again, because
    // m_prompts lives no longer than the test object.
    SetPromptService(&m_prompts);
    // An exception raised inside an event handler does not reach the test that caused the event,
    // so it is collected here and checked afterwards.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    // The two members differ in what folderMode needs: the first has the identifier "A1", which
    // can name a folder, the second has "0", which counts as none.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                              "LAST_NAME_MIXED, FIRST_NAME_MIXED, MEMBER_ID) VALUES (1, 'A', "
                              "'Smith', 'Ann', 'A1')"));
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                              "LAST_NAME_MIXED, FIRST_NAME_MIXED, MEMBER_ID) VALUES (2, 'A', "
                              "'Jones', 'Bo', '0')"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT_TYPE VALUES ('LETTER', 'Letter')"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT_TYPE VALUES ('MEMBER PHOTO', 'Member Photo')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_members = new TzbvSQLDataSet(&m_owner);
    // The order is relied on: First() has to land on member 1 and Next() or Last() on member 2.
    m_members->SQL().SetText(QStringLiteral("select * from MEMBER order by MEMBER_TABLE_ID"));
    m_members->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    m_members->Open();
    m_memberSource = new TDataSource(&m_owner);
    m_memberSource->SetDataSet(m_members);
}

void DocsPanelDbTest::cleanupTestCase()
{
    m_panel.reset();
    SetPromptService(nullptr);
    // The handler is global, and the tests install lambdas that refer to their own local
    // variables, so it must not stay set.
    ShellOpenHandler = nullptr;
}

void DocsPanelDbTest::init()
{
    // Answers and messages left over from a test that stopped early must not leak into the next
    // one.
    m_prompts.clear();
    m_errors.clear();
    // Replacing the object deletes the previous test's folder with its contents. The panel that
    // used it is already gone, since cleanup runs before the next init.
    m_dir = std::make_unique<QTemporaryDir>();
    // The folders end in a slash because the tests append file names directly, and because
    // DOCUMENT_PATH is compared in this form.
    m_storage = m_dir->filePath(QStringLiteral("storage")) + QLatin1Char('/');
    m_source = m_dir->filePath(QStringLiteral("source")) + QLatin1Char('/');
    m_trash = m_dir->filePath(QStringLiteral("trash")) + QLatin1Char('/');
    for (const QString &folder : {m_storage, m_source, m_trash})
        QDir().mkpath(folder);
    // Just the documents are emptied. Members stay as they are, so a test that changes one has to
    // put it back. The cursor then returns to member 1, whatever the previous test did with it.
    run(*m_db, QStringLiteral("DELETE FROM DOCUMENT"));
    m_members->First();
}

void DocsPanelDbTest::cleanup()
{
    m_panel.reset();
}

// Builds, configures and activates a panel that replaces the previous one. With central set, added
// files are copied into the storage folder; without it the row points at the file where it lies.
// Storage mode 1 keeps the files in a folder per record, named by MEMBER_ID. The returned pointer
// belongs to m_panel and is valid until cleanup.
TzbvDocumentManager *DocsPanelDbTest::makePanel(bool central, int storageMode)
{
    m_panel = std::make_unique<TzbvDocumentManager>();
    m_panel->resize(900, 300);
    TMemberDocumentsSettings settings;
    settings.SearchDirectory = m_source;
    settings.StorageDirectory = m_storage;
    settings.CentralDocuments = central;
    settings.UserField = QStringLiteral("USER_ID");
    settings.DefaultUser = QStringLiteral("CLERK");
    settings.DisplayField = QStringLiteral("ACTION_DATE;Action Date");
    settings.MasterSource = m_memberSource;
    settings.KeyFieldName = QStringLiteral("MEMBER_TABLE_ID");
    settings.StorageMode = storageMode;
    settings.StorageFieldName = QStringLiteral("MEMBER_ID");
    // The settings must be in place before activation, which is where the key column is checked,
    // as hostRecordOpensLater shows.
    m_panel->Configure(settings);
    m_panel->SetActive(true);
    // The file operation can be null, hence the test. Its trash step is replaced by a rename into
    // the test's own folder, so that a deleted file can be found again and the desktop's trash is
    // left alone.
    if (TShellFileOp *op = m_panel->ShellFileOp())
        op->Trash = [this](const QString &file) {
            return QFile::rename(file, m_trash + QFileInfo(file).fileName());
        };
    // The panel has to be on screen for the mouse clicks and for the visibility check in
    // viewAndEmail.
    m_panel->show();
    return m_panel.get();
}

// Opens its own attachment and transaction, so it sees what the panel has committed and not what
// is still pending there. Trimming removes the padding of fixed-length columns.
QString DocsPanelDbTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// The condition is pasted into the statement as it is. The default "1=1" holds for every row and
// so counts the whole table.
int DocsPanelDbTest::count(const QString &where)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ") + where).toInt();
}

// Checks the two ways trouble can show: prompts that no test announced, and exceptions caught by
// the application. QVERIFY2 returns from this helper alone, so the calling test runs on after a
// failure, though it is still recorded as failed.
void DocsPanelDbTest::expectNoSurprises()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void DocsPanelDbTest::addFiles_data()
{
    QTest::addColumn<bool>("central");
    QTest::newRow("central storage copies") << true;
    QTest::newRow("without central storage the row points at the file") << false;
}

// Adds one file through the button and follows it into the row and the folder. The key is compared
// with GEN_ID and a step of 0, which reads the generator without advancing it.
void DocsPanelDbTest::addFiles()
{
    QFETCH(bool, central);
    putFile(m_source + QStringLiteral("minutes.pdf"), "minutes");
    TzbvDocumentManager *panel = makePanel(central);
    // The file choice is queued before the click, because the click runs the whole addition before
    // it returns.
    m_prompts.expectFiles({m_source + QStringLiteral("minutes.pdf")});
    QTest::mouseClick(panel->AddButton, Qt::LeftButton);
    expectNoSurprises();
    const QString folder = central ? m_storage : m_source;
    // The four columns are joined into one text. In SQL a null part makes the whole text null, so
    // this also shows that none of them was left unset. The user comes from DefaultUser and the
    // member from the master record.
    QCOMPARE(value("SELECT DOCUMENT_PATH || '|' || FILE_NAME || '|' || USER_ID || '|' || "
                   "MEMBER_TABLE_ID FROM DOCUMENT"),
             folder + QStringLiteral("|minutes.pdf|CLERK|1"));
    // The cast drops a time of day, so that the text can equal today's date in ISO form.
    QCOMPARE(value("SELECT CAST(DOCUMENT_DATE AS DATE) FROM DOCUMENT"),
             QDate::currentDate().toString(Qt::ISODate));
    // The key is the next of the table's generator, which the other writers of DOCUMENT count
    // with, not a random number among theirs.
    QCOMPARE(value("SELECT COUNT(*) FROM DOCUMENT WHERE DOCUMENT_TABLE_ID = "
                   "GEN_ID(DOCUMENT_TABLE_ID, 0)"),
             QStringLiteral("1"));
    QCOMPARE(fileBytes(folder + QStringLiteral("minutes.pdf")), QByteArray("minutes"));
    // The source has to survive in both cases: storing a file copies it and does not move it.
    QCOMPARE(fileBytes(m_source + QStringLiteral("minutes.pdf")), QByteArray("minutes"));
    QCOMPARE(QFileInfo::exists(m_storage + QStringLiteral("minutes.pdf")), central);
    // The list follows the member: the second has none.
    QCOMPARE(panel->DocumentTable()->RecordCount(), 1);
    // The panel is not touched here. Moving the shared member data set reaches it through its
    // master source.
    m_members->Next();
    QVERIFY(panel->DocumentTable()->IsEmpty());
}

void DocsPanelDbTest::replaceInStorage_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("rows");
    QTest::newRow("replace") << int(mrYes) << QByteArray("new") << 1;
    QTest::newRow("keep the other file") << int(mrNo) << QByteArray("old") << 0;
    QTest::newRow("cancel") << int(mrCancel) << QByteArray("old") << 0;
}

// Adds a file whose name is already taken in storage. The row count follows the file: a row is
// written just when the new content has replaced the old.
void DocsPanelDbTest::replaceInStorage()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, stored);
    QFETCH(int, rows);
    putFile(m_source + QStringLiteral("scan.pdf"), "new");
    putFile(m_storage + QStringLiteral("scan.pdf"), "old");
    TzbvDocumentManager *panel = makePanel(true);
    m_prompts.expectMessage(answer, QStringLiteral("Replace the existing file"));
    // "No" is not an abort for TShellFileOp itself, yet the panel treats it like "Cancel". The
    // stored file is not the chosen one, so a second message says that nothing was added.
    if (rows == 0)
        m_prompts.expectMessage(mrOk, msg::SCouldNotAddFile);
    panel->AddMeAFile(m_source + QStringLiteral("scan.pdf"), false);
    expectNoSurprises();
    QCOMPARE(fileBytes(m_storage + QStringLiteral("scan.pdf")), stored);
    QCOMPARE(count(), rows);
}

void DocsPanelDbTest::failedCopyLeavesNoRow()
{
    putFile(m_source + QStringLiteral("a.pdf"));
    TzbvDocumentManager *panel = makePanel(true);
    // Removed after the panel is active, so the folder disappears between set-up and the copy.
    QDir(m_storage).removeRecursively();
    // Refusing to make the missing storage folder fails the copy.
    m_prompts.expectMessage(mrNo, QStringLiteral("does not exist. Create it?"));
    m_prompts.expectMessage(mrOk, msg::SCouldNotAddFile);
    panel->AddMeAFile(m_source + QStringLiteral("a.pdf"), false);
    expectNoSurprises();
    QCOMPARE(count(), 0);
    QVERIFY(!QFileInfo::exists(m_storage));
    // A source that vanished fails the same way.
    QDir().mkpath(m_storage);
    // Two messages come in this order: the file operation names the cause, then the panel says
    // that the file was not added.
    m_prompts.expectMessage(mrOk, QStringLiteral("the file does not exist"));
    m_prompts.expectMessage(mrOk, msg::SCouldNotAddFile);
    panel->AddMeAFile(m_source + QStringLiteral("gone.pdf"), false);
    expectNoSurprises();
    QCOMPARE(count(), 0);
}

void DocsPanelDbTest::longNamesSkipped()
{
    // 61 letters and ".pdf" make 65 characters, one more than the limit of 64.
    const QString longName = QString(61, QLatin1Char('n')) + QStringLiteral(".pdf");
    QCOMPARE(longName.size(), 65);
    putFile(m_source + longName);
    putFile(m_source + QStringLiteral("short.pdf"));
    TzbvDocumentManager *panel = makePanel(true);
    // The long name comes first in the selection, so the test also shows that skipping it does not
    // stop the files after it.
    m_prompts.expectFiles({m_source + longName, m_source + QStringLiteral("short.pdf")});
    m_prompts.expectMessage(mrOk, msg::NamesTooLong(64));
    panel->AddRecords();
    expectNoSurprises();
    // LIST joins the names of all rows, so a single name in the result also proves that there is
    // one row.
    QCOMPARE(value("SELECT LIST(FILE_NAME) FROM DOCUMENT"), QStringLiteral("short.pdf"));
}

// Follows dropped files through the naming dialog: an accepted proposal, a refused name, a cancel,
// and then the type filter over the two rows that result. The steps build on each other, so the
// later counts depend on the files stored earlier.
void DocsPanelDbTest::dropAsksForName()
{
    putFile(m_source + QStringLiteral("report.pdf"), "report");
    TzbvDocumentManager *panel = makePanel(true);
    QString proposal;
    answerNaming(&proposal, QString(), QStringLiteral("LETTER"), QStringLiteral("Rate letter"),
                 true);
    panel->DropFiles({m_source + QStringLiteral("report.pdf")});
    expectNoSurprises();
    // The proposal is the record's prefix and the source's base name. It has no extension; ".pdf"
    // is added when the file is stored.
    QCOMPARE(proposal, QStringLiteral("Smith Ann report"));
    QCOMPARE(fileBytes(m_storage + QStringLiteral("Smith Ann report.pdf")), QByteArray("report"));
    QCOMPARE(value("SELECT FILE_NAME || '|' || DOCUMENT_TYPE_CODE || '|' || DESCRIPTION FROM "
                   "DOCUMENT"),
             QStringLiteral("Smith Ann report.pdf|LETTER|Rate letter"));
    QCOMPARE(panel->FileName, QStringLiteral("Smith Ann report.pdf"));

    // The same file again is offered a free name; typing the taken one with its extension is
    // refused, and the dialog stays open until a free name is typed.
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<TDocumentFileNameDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        proposal = dialog->DocNameEdit->Text();
        // Writing the extension in capitals does not make the name free, since "Smith Ann
        // report.pdf" is already in storage.
        dialog->DocNameEdit->SetText(QStringLiteral("Smith Ann report.PDF"));
        // The refusal is an exception inside the button's handler. It ends up in m_errors, which
        // is compared and cleared after DropFiles returns.
        dialog->OKButton->click();
        QVERIFY(dialog->isVisible());
        dialog->DocNameEdit->SetText(QStringLiteral("second"));
        dialog->OKButton->click();
    });
    panel->DropFiles({m_source + QStringLiteral("report.pdf")});
    // Storage already holds the name from the first drop, so the next free suffix, 1, is offered.
    QCOMPARE(proposal, QStringLiteral("Smith Ann report_1"));
    QCOMPARE(m_errors, QStringList{msg::SFileNameNotUnique});
    m_errors.clear();
    QVERIFY(QFileInfo::exists(m_storage + QStringLiteral("second.pdf")));

    // Cancelling files nothing and says that the document was not attached.
    m_prompts.expectMessage(mrOk, msg::SCannotAttachOS);
    answerNaming(nullptr, QStringLiteral("third"), QString(), QString(), false);
    // After the message the cancel leaves DropFiles as an EAbort, so a caller must expect the call
    // to throw.
    QVERIFY_THROWS_EXCEPTION(EAbort, panel->DropFiles({m_source + QStringLiteral("report.pdf")}));
    QCOMPARE(count(), 2);
    QVERIFY(!QFileInfo::exists(m_storage + QStringLiteral("third.pdf")));

    // The type filter shows the letters only, then all again.
    TComboBox *types = panel->TypeFilter();
    QCOMPARE(types->itemText(0), QStringLiteral("All"));
    const int letters = types->findData(QStringLiteral("LETTER"));
    // findData gives -1 for a code that is missing, and entry 0 is "All". A result above 0
    // therefore means a real type entry.
    QVERIFY(letters > 0);
    // Collects the names by walking the data set, which moves its cursor and leaves it at the end.
    const auto shown = [panel] {
        QStringList names;
        TDataSet *table = panel->DocumentTable();
        for (table->First(); !table->Eof(); table->Next())
            names << table->FieldByName(QStringLiteral("FILE_NAME"))->AsString();
        return names;
    };
    types->setCurrentIndex(letters);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // has to emit it to make the filter work.
    emit types->activated(letters);
    QCOMPARE(shown(), QStringList{QStringLiteral("Smith Ann report.pdf")});
    types->setCurrentIndex(0);
    emit types->activated(0);
    QCOMPARE(shown().size(), 2);
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Files documents by direct calls, with no dialog. A name that is taken gets a suffix without a
// question, where a drop would ask.
void DocsPanelDbTest::filingOtherFiles()
{
    putFile(m_source + QStringLiteral("letter.pdf"), "merged");
    TzbvDocumentManager *panel = makePanel(true);
    for (int i = 0; i < 2; ++i)
        QVERIFY(panel->AddFileToDocuments(m_source + QStringLiteral("letter.pdf"), QString(),
                                          QStringLiteral("LETTER"), QStringLiteral("Merged")));
    // The inner query sorts the names first, so that LIST joins them in a known order.
    QCOMPARE(value("SELECT LIST(FILE_NAME, ',') FROM (SELECT FILE_NAME FROM DOCUMENT ORDER BY 1)"),
             QStringLiteral("letter.pdf,letter_1.pdf"));
    QVERIFY(QFileInfo::exists(m_source + QStringLiteral("letter.pdf")));
    // A name from elsewhere cannot climb out of the storage folder.
    panel->AddThisFileToCentralDocuments(m_source + QStringLiteral("letter.pdf"),
                                         QStringLiteral("../../escape.pdf"), QString(), QString());
    // The folder part of the given name is dropped and just "escape.pdf" is used.
    QVERIFY(QFileInfo::exists(m_storage + QStringLiteral("escape.pdf")));
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("escape.pdf"))));
    try {
        panel->AddThisFileToCentralDocuments(m_source + QStringLiteral("none.pdf"), QString(),
                                             QString(), QString());
        QFAIL("missing source accepted");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), msg::SSourceFileMissing + m_source + QStringLiteral("none.pdf"));
    }
    // Two letters and the renamed file make three rows. The missing source threw without adding
    // one.
    QCOMPARE(count(), 3);
    expectNoSurprises();
}

void DocsPanelDbTest::deleteRow_data()
{
    QTest::addColumn<bool>("inStorage");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fileKept");
    QTest::newRow("yes removes the file") << true << int(mrYes) << false;
    QTest::newRow("no keeps the file") << true << int(mrNo) << true;
    // mrNone is not an answer here: deleteRow takes it to mean that no question is queued, so one
    // that appeared would be reported as unexpected.
    QTest::newRow("a file outside storage is never asked for") << false << int(mrNone) << true;
}

void DocsPanelDbTest::deleteRow()
{
    QFETCH(bool, inStorage);
    QFETCH(int, answer);
    QFETCH(bool, fileKept);
    const QString folder = inStorage ? m_storage : m_source;
    putFile(folder + QStringLiteral("old.pdf"));
    // The row is written by SQL before the panel exists, so the panel finds it when it opens its
    // table.
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME) VALUES (7, 1, '%1', 'old.pdf')")
                   .arg(folder));
    TzbvDocumentManager *panel = makePanel(true);
    if (answer != mrNone)
        m_prompts.expectMessage(answer, msg::SRemoveActualFile);
    // Deletes through the data set and not through a button, which shows that the question about
    // the file belongs to the deletion itself.
    panel->DocumentTable()->Delete();
    expectNoSurprises();
    QCOMPARE(count(), 0);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("old.pdf")), fileKept);
    // A removed file goes through the trash step set in makePanel, so it has to turn up in the
    // trash folder and not merely disappear.
    QCOMPARE(QFileInfo::exists(m_trash + QStringLiteral("old.pdf")), !fileKept);
}

// Moves a document from storage to the alternative folder and checks both refusals: no alternative
// folder set, and a row whose path is neither of the two folders.
void DocsPanelDbTest::moveBetweenFolders()
{
    const QString alternate = m_dir->filePath(QStringLiteral("alternate")) + QLatin1Char('/');
    QDir().mkpath(alternate);
    putFile(m_storage + QStringLiteral("deed.pdf"), "deed");
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME) VALUES (8, 1, '%1', 'deed.pdf')")
                   .arg(m_storage));
    TzbvDocumentManager *panel = makePanel(true);
    try {
        panel->MoveThisFile();
        QFAIL("moved without an alternative folder");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), msg::SNoAlternativeFolder);
    }
    panel->AlternativeDocumentsFolder = alternate;
    m_prompts.expectMessage(mrYes,
                            msg::MoveQuestion(QStringLiteral("deed.pdf"), m_storage, alternate));
    panel->MoveThisFile();
    expectNoSurprises();
    // The row must follow the file. With the old path left in it, the document could no longer be
    // found.
    QCOMPARE(value("SELECT DOCUMENT_PATH FROM DOCUMENT"), alternate);
    QCOMPARE(fileBytes(alternate + QStringLiteral("deed.pdf")), QByteArray("deed"));
    QVERIFY(!QFileInfo::exists(m_storage + QStringLiteral("deed.pdf")));
    // The move's own question does not switch the panel's questions off for later work.
    QVERIFY(!panel->ShellFileOp()->NoConfirmation());

    run(*m_db, QStringLiteral("UPDATE DOCUMENT SET DOCUMENT_PATH = '%1'").arg(m_source));
    // The path was changed by SQL behind the panel's back, so the row has to be read again before
    // the move can see it.
    panel->RefreshDataSet();
    try {
        panel->MoveThisFile();
        QFAIL("moved from an odd folder");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), msg::SSourceNotStandard);
    }
}

// Storage mode 1 keeps no rows: the list shows the files in the folder named after MEMBER_ID, and
// DOCUMENT stays empty to the end.
void DocsPanelDbTest::folderMode()
{
    putFile(m_source + QStringLiteral("card.pdf"));
    m_members->Next(); // MEMBER_ID "0": no folder
    // Made while the cursor stands on the member without a folder, so the disabled state is
    // checked from the start and not just after a change of record.
    TzbvDocumentManager *panel = makePanel(false, 1);
    QVERIFY(panel->NoKeyValueShowing());
    QVERIFY(!panel->AddButton->isEnabled());
    m_members->First(); // MEMBER_ID "A1"
    QVERIFY(!panel->NoKeyValueShowing());
    QVERIFY(panel->NoDocsShowing());
    QVERIFY(panel->AddButton->isEnabled());
    panel->AddMeAFile(m_source + QStringLiteral("card.pdf"), false);
    // The test never made the folder "A1"; it appears with the first file added to it.
    QVERIFY(QFileInfo::exists(m_storage + QStringLiteral("A1/card.pdf")));
    QCOMPARE(panel->DocumentFileListBox()->count(), 1);
    QVERIFY(panel->DeleteButton->isEnabled());
    QTest::mouseClick(panel->DeleteButton, Qt::LeftButton);
    // In this mode a deleted file moves to the subfolder "Deleted" of the record's folder. No
    // question is queued, so none may be asked.
    QVERIFY(QFileInfo::exists(m_storage + QStringLiteral("A1/Deleted/card.pdf")));
    QCOMPARE(panel->DocumentFileListBox()->count(), 0);
    QCOMPARE(count(), 0);
    expectNoSurprises();
    // A record value that would name a folder elsewhere is no record folder.
    run(*m_db, QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '..' WHERE MEMBER_TABLE_ID = 2"));
    m_members->Refresh();
    m_members->Last();
    QVERIFY(panel->NoKeyValueShowing());
    QVERIFY(panel->TargetFolder().isEmpty());
    // The members are shared with the other tests and init does not restore them, so the old value
    // is put back here.
    run(*m_db, QStringLiteral("UPDATE MEMBER SET MEMBER_ID = '0' WHERE MEMBER_TABLE_ID = 2"));
    m_members->Refresh();
}

void DocsPanelDbTest::viewAndEmail()
{
    putFile(m_storage + QStringLiteral("here.pdf"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME, DOCUMENT_DATE) VALUES (1, 1, '', "
                              "'here.pdf', '2026-01-01')"));
    QStringList opened;
    // Records what would be opened and reports success, so no desktop program starts.
    ShellOpenHandler = [&](const QString &file, const QString &, const QStringList &) {
        opened << file;
        return ShellSuccess;
    };
    TzbvDocumentManager *panel = makePanel(true);
    QStringList sentFiles, sentLinks;
    int sends = 0;
    panel->SetEmailHandler([&](const QStringList &Files, const QStringList &WebLinks) {
        ++sends;
        sentFiles = Files;
        sentLinks = WebLinks;
    });
    // The handler has been set just before, and the button for it has to be on show.
    QVERIFY(panel->EmailButton->isVisible());
    // An empty path is the storage folder.
    panel->ViewRecord();
    QCOMPARE(opened, QStringList{m_storage + QStringLiteral("here.pdf")});
    // One document goes without the chooser.
    panel->ChooseDocuments = [](std::vector<TzbvDocumentManager::ChooserEntry> &) {
        qFatal("chooser shown for one document");
        return false;
    };
    panel->EmailDocuments();
    QCOMPARE(sends, 1);
    QCOMPARE(sentFiles, QStringList{m_storage + QStringLiteral("here.pdf")});

    // "HTTP" in capitals is a web link for e-mail, but a file for view.
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME, DOCUMENT_DATE) VALUES (2, 1, "
                              "'HTTP://docs.example.org/a', 'Web A', '2026-02-01')"));
    panel->RefreshDataSet();
    panel->DocumentTable()->Last();
    try {
        panel->ViewRecord();
        QFAIL("a capital HTTP row opened as a link");
    } catch (const Exception &E) {
        // The stored path has no closing slash, so one is put between it and the file name when
        // the row is taken for a file.
        QCOMPARE(E.Message(),
                 msg::FileDoesNotExist(QStringLiteral("HTTP://docs.example.org/a/Web A")));
    }
    std::vector<TzbvDocumentManager::ChooserEntry> shown;
    // The entries come by reference, and the ticks set here decide what is sent. Returning true
    // stands for OK.
    panel->ChooseDocuments = [&](std::vector<TzbvDocumentManager::ChooserEntry> &entries) {
        shown = entries;
        for (auto &entry : entries)
            entry.Checked = entry.Enabled;
        return true;
    };
    panel->EmailDocuments();
    QCOMPARE(shown.size(), size_t(2));
    QVERIFY(shown[1].Caption.startsWith(QStringLiteral("Web A  (web link)")));
    // A web link is sent as its path alone, without the document's name. Links and files reach the
    // handler in separate lists of the same call.
    QCOMPARE(sentLinks, QStringList{QStringLiteral("HTTP://docs.example.org/a")});
    QCOMPARE(sentFiles, QStringList{m_storage + QStringLiteral("here.pdf")});

    // Unchecking all sends nothing and says so.
    panel->ChooseDocuments = [](std::vector<TzbvDocumentManager::ChooserEntry> &entries) {
        for (auto &entry : entries)
            entry.Checked = false;
        return true;
    };
    m_prompts.expectMessage(mrOk, msg::SNothingChecked);
    panel->EmailDocuments();
    // Still 2, from the single document and from the pair: with nothing ticked the handler is not
    // called.
    QCOMPARE(sends, 2);
    expectNoSurprises();
    // The handler refers to the local list of opened files, so it is removed before that list goes
    // out of scope.
    ShellOpenHandler = nullptr;
}

void DocsPanelDbTest::switchesAndPhotos()
{
    TzbvDocumentManager *panel = makePanel(true);
    // Scanning is switched on first, so that the disabled scan button below can be put down to
    // read-only.
    panel->ScanningEnabled = true;
    panel->SetReadOnly(true);
    QVERIFY(!panel->AddButton->isEnabled());
    QVERIFY(!panel->ScanButton->isEnabled());
    QVERIFY(!panel->DeleteButton->isEnabled());
    // isHidden looks at the button's own state and not at whether its parents are on screen.
    QVERIFY(panel->DocumentNavigator()->Button(nbDelete)->isHidden());
    panel->SetReadOnly(false);
    QVERIFY(!panel->DocumentNavigator()->Button(nbDelete)->isHidden());
    try {
        panel->SetScanSnap(true);
        QFAIL("ScanSnap accepted without AllowScanSnap");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), msg::SAllowScanSnapFirst);
    }
    // The refused switch must leave the old value in place.
    QVERIFY(!panel->ScanSnap());

    // Photos: only .JPG or .BMP; one "Member Photo" row per member.
    const QString photos = m_dir->filePath(QStringLiteral("photos")) + QLatin1Char('/');
    QDir().mkpath(photos);
    putFile(m_source + QStringLiteral("PHOTO.PNG"));
    putFile(m_source + QStringLiteral("PHOTO.JPG"));
    putFile(m_source + QStringLiteral("SECOND.JPG"));
    m_prompts.expectMessage(mrOk, msg::SNotImageFile);
    QVERIFY(!panel->AddMeAPhotoFile(m_source + QStringLiteral("PHOTO.PNG"), photos));
    QVERIFY(panel->AddMeAPhotoFile(m_source + QStringLiteral("PHOTO.JPG"), photos));
    QCOMPARE(value("SELECT DOCUMENT_PATH || FILE_NAME || '|' || DOCUMENT_TYPE_CODE FROM DOCUMENT"),
             photos + QStringLiteral("PHOTO.JPG|Member Photo"));
    // Two reasons to refuse hold here, the taken name and the member's existing photo row. The
    // name is checked first, so its message is the one that appears.
    m_prompts.expectMessage(mrOk, msg::SPhotoNameTaken);
    QVERIFY(!panel->AddMeAPhotoFile(m_source + QStringLiteral("PHOTO.JPG"), photos));
    // The name is free this time, so the existing photo row is what stops it.
    m_prompts.expectMessage(mrOk, msg::SPhotoRecorded);
    QVERIFY(!panel->AddMeAPhotoFile(m_source + QStringLiteral("SECOND.JPG"), photos));
    QCOMPARE(count(), 1);
    expectNoSurprises();
}

void DocsPanelDbTest::hostRecordOpensLater()
{
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME) VALUES (9, 2, '/x/', 'later.pdf')"));
    // A window that activates its panel before its own record is loaded.
    TzbvSQLDataSet host;
    // Host, source and panel are locals in this order, so the panel is destroyed before the data
    // it listens to.
    host.SQL().SetText(QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID = 2"));
    host.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    TDataSource source;
    source.SetDataSet(&host);
    TzbvDocumentManager panel;
    TMemberDocumentsSettings settings;
    settings.MasterSource = &source;
    settings.KeyFieldName = QStringLiteral("MEMBER_TABLE_ID");
    panel.Configure(settings);
    panel.SetActive(true);
    QVERIFY(panel.DocumentTable()->IsEmpty());
    // Opening the host is the whole trigger: the panel hears of it through the data source and
    // reads the documents of member 2.
    host.Open();
    QCOMPARE(panel.DocumentTable()->RecordCount(), 1);
    // A key column the record lacks is a set-up error.
    settings.KeyFieldName = QStringLiteral("NO_SUCH_ID");
    // Configure accepts the wrong column without complaint. The error comes from the activation
    // that follows.
    panel.Configure(settings);
    try {
        panel.SetActive(true);
        QFAIL("a missing key column was accepted");
    } catch (const Exception &E) {
        QCOMPARE(E.Message(), msg::SKeyFieldBlank);
    }
    expectNoSurprises();
}

void DocsPanelDbTest::columnsSurviveHostReload()
{
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME) VALUES (4, 1, '/x/', 'card.pdf')"));
    TzbvDocumentManager *panel = makePanel(true);
    // Gives the titles of the columns that are not hidden, in model order, so a lost title, a
    // changed order or a reappearing column shows up in the comparison.
    auto titles = [panel] {
        QStringList shown;
        TzbvDBGrid *grid = panel->DocumentGrid();
        for (int c = 0; c < grid->Model()->columnCount(); ++c)
            if (!grid->horizontalHeader()->isSectionHidden(c))
                shown << grid->ColumnTitle(c);
        return shown;
    };
    const QStringList before = titles();
    // Without this check two empty lists would compare as equal and the test would prove nothing.
    QVERIFY(before.contains(QStringLiteral("File Name")));
    // The host window reads its record again: the documents are read again with it.
    m_members->Close();
    m_members->Open();
    QCOMPARE(panel->DocumentTable()->RecordCount(), 1);
    QCOMPARE(titles(), before);
    expectNoSurprises();
}

// Covers the ways a row is edited: another file through EditRecord, another file through the
// grid's cell, and a web link through its dialog. One row is followed from "old.pdf" to
// "third.pdf", then a web row is added beside it.
void DocsPanelDbTest::editAndWebLinks()
{
    putFile(m_storage + QStringLiteral("old.pdf"));
    putFile(m_source + QStringLiteral("new.pdf"), "new");
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME) VALUES (3, 1, '%1', 'old.pdf')")
                   .arg(m_storage));
    TzbvDocumentManager *panel = makePanel(true);
    // A file row points at another file, copied into storage.
    m_prompts.expectFile(m_source + QStringLiteral("new.pdf"));
    panel->EditRecord();
    QCOMPARE(value("SELECT DOCUMENT_PATH || FILE_NAME FROM DOCUMENT"),
             m_storage + QStringLiteral("new.pdf"));
    QCOMPARE(fileBytes(m_storage + QStringLiteral("new.pdf")), QByteArray("new"));

    // With file names editable, the grid's file cell picks another file through its button;
    // a name longer than the limit is refused.
    const QString longName = QString(61, QLatin1Char('n')) + QStringLiteral(".pdf");
    putFile(m_source + longName);
    putFile(m_source + QStringLiteral("third.pdf"), "third");
    panel->SetAllowFileNameEdit(true);
    TzbvDBGrid *grid = panel->DocumentGrid();
    const auto pickThroughCell = [&] {
        // The column is looked up by its field, since its position depends on the settings.
        // FILE_NAME has to be among the model's fields, or the loop would run past them.
        int column = 0;
        while (grid->Model()->fieldAt(column)->FieldName() != QLatin1String("FILE_NAME"))
            ++column;
        grid->setFocus();
        grid->setCurrentIndex(grid->Model()->index(0, column));
        static_cast<QAbstractItemView *>(grid)->edit(grid->currentIndex());
        // The cell editor is found by its object name, and its button is the line edit's first
        // action. Triggering that action stands for a click on the button.
        auto *edit = grid->findChild<QLineEdit *>(QStringLiteral("DocumentCustomEdit"));
        QVERIFY(edit && !edit->actions().isEmpty());
        edit->actions().front()->trigger();
        // Lets queued work run, so that the editor's changes have taken effect before the next
        // check or the next pick.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    };
    m_prompts.expectFile(m_source + longName);
    pickThroughCell();
    // The refusal is raised inside an event and is therefore collected and not thrown to this
    // point. It is cleared below so that the final expectNoSurprises can pass.
    QCOMPARE(m_errors, QStringList{msg::NameTooLong(64)});
    m_errors.clear();
    m_prompts.expectFile(m_source + QStringLiteral("third.pdf"));
    pickThroughCell();
    QCOMPARE(value("SELECT DOCUMENT_PATH || FILE_NAME FROM DOCUMENT"),
             m_storage + QStringLiteral("third.pdf"));
    panel->SetAllowFileNameEdit(false);

    // A web link through "Add New Web Record", then edited in the same dialog.
    const auto answerWeb = [](QString *caption, const QString &name, const QString &address) {
        // As in answerNaming, the timer is armed first and fires inside the dialog's event loop.
        // Title and address are recorded before anything is typed, so they show what the dialog
        // was filled with.
        QTimer::singleShot(0, qApp, [=] {
            auto *dialog = qobject_cast<TzbvAddWebRecordForm *>(QApplication::activeModalWidget());
            if (!dialog)
                qFatal("no web record dialog");
            if (caption)
                *caption = dialog->Caption() + QLatin1Char('|') + dialog->WebAddressEdit->Text();
            dialog->DocumentNameEdit->SetText(name);
            dialog->WebAddressEdit->SetText(address);
            documents::ChooseTypeCode(dialog->DocTypeLookupCombo, QStringLiteral("LETTER"));
            dialog->OkButton->click();
        });
    };
    panel->WebCheckBox()->setChecked(true);
    QCOMPARE(panel->AddButton->Hint(), QStringLiteral("Add a web document"));
    answerWeb(nullptr, QStringLiteral("Contract"), QStringLiteral("https://example.org/c"));
    panel->AddRecords();
    // The web dialog fills a new row but leaves it open in insert state. It reaches the database
    // with the Post below, whereas EditRecord further down needs no Post from the test.
    QCOMPARE(panel->DocumentTable()->State(), dsInsert);
    panel->DocumentTable()->Post();
    QCOMPARE(count(QStringLiteral("DOCUMENT_PATH = 'https://example.org/c' AND FILE_NAME = "
                                  "'Contract' AND DOCUMENT_TYPE_CODE = 'LETTER'")),
             1);
    QString caption;
    answerWeb(&caption, QStringLiteral("Contract 2026"), QStringLiteral("https://example.org/c2"));
    panel->EditRecord();
    QCOMPARE(caption, QStringLiteral("Edit web document record|https://example.org/c"));
    QCOMPARE(count(QStringLiteral("DOCUMENT_PATH = 'https://example.org/c2' AND FILE_NAME = "
                                  "'Contract 2026'")),
             1);
    panel->WebCheckBox()->setChecked(false);
    QCOMPARE(panel->AddButton->Hint(), QStringLiteral("Insert a new document file into this list"));
    expectNoSurprises();
}

void DocsPanelDbTest::webLinksOpenAndProgramsAreRefused()
{
    const QString program = m_storage + QStringLiteral("run.sh");
    putFile(program, "#!/bin/sh\n");
    // The file is written without the right to execute, so the owner's bit is added here.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    // The two rows are dated so that First() reaches the web link and Last() the program. The
    // second one's empty path stands for the storage folder.
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME, DOCUMENT_DATE) VALUES (1, 1, "
                              "'https://example.org/c', 'Web C', '2026-01-01')"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME, DOCUMENT_DATE) VALUES (2, 1, '', "
                              "'run.sh', '2026-02-01')"));
    QStringList opened;
    ShellOpenHandler = [&](const QString &file, const QString &, const QStringList &) {
        opened << file;
        return ShellSuccess;
    };
    TzbvDocumentManager *panel = makePanel(true);
    panel->DocumentTable()->First();
    panel->ViewRecord();
    // An address in small letters is opened as a link: the path alone is passed on, without the
    // document's name.
    QCOMPARE(opened, QStringList{QStringLiteral("https://example.org/c")});
    // A stored program is never started: the desktop is not asked, the user is told.
    panel->DocumentTable()->Last();
    m_prompts.expectMessage(mrOk, QStringLiteral("denied access"));
    panel->ViewRecord();
    // The count stays at 1, so the handler was not called for the program.
    QCOMPARE(opened.size(), 1);
    ShellOpenHandler = nullptr;
    expectNoSurprises();
}

void DocsPanelDbTest::silentScanIsFiledAndLeavesNoScanFile()
{
    // The test backend is chosen before the panel is made, so the scan needs no real device.
    docs_tests::UseSaneTestBackend();
    TzbvDocumentManager *panel = makePanel(true);
    panel->ScanningEnabled = true;
    panel->SilentMode = true;
    // In silent mode this name is used as the document's name. No dialog is answered here, so none
    // may open.
    panel->SilentModeFileName = QStringLiteral("Scanned card.pdf");
    panel->DoScan();
    docs_tests::KeepSaneTestBackendLoaded();
    QVERIFY(QFileInfo(m_storage + QStringLiteral("Scanned card.pdf")).isFile());
    QCOMPARE(value(QStringLiteral("SELECT FILE_NAME FROM DOCUMENT")),
             QStringLiteral("Scanned card.pdf"));
    // The scan was moved: its private folder holds nothing.
    const QDir scans = QFileInfo(documents::NewScanFileName()).dir();
    // Just the folder of the newly proposed scan path is of interest. The empty list also shows
    // that asking for a name creates no file.
    QCOMPARE(scans.entryList(QDir::Files), QStringList());
    expectNoSurprises();
}

// The panel and its dialogs are widgets, so a full QApplication is needed here. The moc file below
// belongs to the Q_OBJECT class declared in this .cpp file.
QTEST_MAIN(DocsPanelDbTest)
#include "tst_docs_panel_db.moc"
