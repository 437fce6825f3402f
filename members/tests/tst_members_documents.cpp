// The member window's credential documents on an embedded database: the stored names (unsafe
// characters, "../x"), the scan refused before the scanner opens without an alternate ID, a
// browsed file replacing an attachment only after confirmation and its source removed only once
// the member is saved (kept when the save fails), Remove with Cancel keeping the file, the
// clipboard attach copying, and the e-mail receiving the ticked documents.

#include "controls/CSPC.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/Member.h"
#include "members/MemberCredentialsPage.h"
#include "members/MemberDocumentsPage.h"
#include "members/MemberWindowServices.h"
#include "members/SailingDocumentEntryDialog.h"
#include "members/core/ScannerServices.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "shell/core/ReportMail.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace facadetest;
using namespace members;
using namespace members::document_messages;
using testsupport::TestDatabase;

namespace {

// The clock init() hands to the test environment, so that nothing a test checks depends on the
// real date. The date in the discharge name does not come from here: documentNames passes its own
// DispatchDate text.
const QDateTime DocumentsTestNow(QDate(2025, 5, 15), QTime(9, 30));

/// Writes a small file and returns its path.
QString docsTestFile(const QString &path, const QByteArray &content = "scan")
{
    // A failed open is not reported; the path comes back all the same, and a test notices through
    // its later checks on the file.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

} // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase and cleanupTestCase
// once, init and cleanup around each test and around each data row of documentNames. The database,
// the connection, the options and the storage folder live for the whole run, while the table rows,
// the prompts, the recorded mails and the source folder are renewed in init. A new test should
// pick an unused member ID and alternate ID, because files left in the storage folder by earlier
// tests are still there.
class MembersDocumentsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void documentNames_data();
    void documentNames();
    void storedPathStaysInStorage();
    void scanNeedsAlternateId();
    void browseReplacesAfterConfirmAndSave();
    void failedSaveKeepsSource();
    void removeAskAndCancel();
    void removeFromSailingPageRefused();
    void clipboardAttachCopies();
    void tickedDocumentsEmailed();
    void sailingDialogBrowse();

private:
    // The alternate ID is optional because the scan test needs a member without one.
    void addMember(int id, const QString &alternateId = QString());
    TMemberForm *showMember(int id);
    // Returns the first value of a query as text, read over a separate attachment.
    QString value(const QString &sql);
    void exec(const QString &sql) { run(*m_db, sql); }
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }
    QString storage(const QString &name) const { return m_storage.filePath(name); }

    // Declared before the connection, so it is destroyed after it even if cleanupTestCase did not
    // get as far as resetting the connection.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Serves as DocumentStorageDirectory and is not emptied between tests. Stored names end in the
    // alternate ID, for example Passport_AB_12_for_7042.jpg, so tests with different IDs do not
    // overwrite each other's files.
    QTemporaryDir m_storage;
    // Holds the files a user would browse to, scan or paste. It is apart from the storage folder
    // so that a copy and its source can be checked separately, and init() replaces it for each
    // test.
    std::unique_ptr<QTemporaryDir> m_sources;
    ScriptedPromptService m_prompts;
    TzbvNoFormOptions m_options;
    // Messages of exceptions that reach Application->OnException instead of the test. Tests check
    // that it is empty after an action, since such an error would otherwise pass unseen.
    QStringList m_errors;
    QList<TReportMail> m_mails;
    // Counts calls to the fake scanner, so a test can prove that a refusal came before the scanner
    // was used.
    int m_scans = 0;
    // The path the fake scanner returns; empty means the scan produced nothing.
    QString m_scanned;
    TForm *m_main = nullptr;
};

void MembersDocumentsTest::initTestCase()
{
    // Keeps the paths Qt hands out for settings and data away from the real user's folders; the
    // registry gets its own temporary folder below for the same reason.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    // From here on, message boxes and file dialogs are answered from the script in m_prompts, so
    // no test waits for a user.
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // UPDATE OR INSERT lets these code rows be written whether or not the database already has
    // them. The exception made last is raised by the trigger in failedSaveKeepsSource, and a
    // trigger can only name an exception that exists.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('DCK', 'Deck')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('ENG', 'Engine')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('UNL', 'Unlicensed')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('DCK LTD', 'Deck limited')",
          "UPDATE OR INSERT INTO LICENSE_TYPE VALUES ('ENG LTD', 'Engine limited')",
          "UPDATE OR INSERT INTO OFFSHORE_RATINGS (LICENSE_TYPE, RATING_CODE, RATING_DESCRIPTION) "
          "VALUES ('DCK', 'AB', 'Able seaman')",
          "CREATE EXCEPTION DOCS_TEST_FAILURE 'injected'"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Gives the logged-in user the division '1' that addMember puts on each member. The connection
    // must be open first, because the user name is read from it.
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) VALUES "
                        "(UPPER('%1'), '1')")
             .arg(m_connection->GetCurrentUserID()));
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    // The options must be filled from the catalogue before this call, as init() looks them up by
    // name and sets their values.
    SetMainOptions(&m_options);
    m_main = membertest::makeMainFrame(1200, 900);

    // Fixed answers for what the member window asks of its surroundings: no debug mode, no
    // offshore user, no SYSDBA. The e-mail address given here is the sender that
    // tickedDocumentsEmailed expects.
    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QString(); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    environment.StaffCode = [] { return QStringLiteral("KLV"); };
    environment.UserEmailAddress = [] { return QStringLiteral("clerk@local.example"); };
    SetMemberFormEnvironment(environment);
}

// Undoes the set-up: the global hooks that point into this object are cleared, and the main form
// is unregistered before it is deleted so that Application is not left with a dangling pointer.
// The connection is closed while the database still exists.
void MembersDocumentsTest::cleanupTestCase()
{
    SetMemberFormEnvironment({});
    SetMainOptions(nullptr);
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersDocumentsTest::init()
{
    // MEMBER comes last because the other tables refer to its rows through MEMBER_TABLE_ID.
    for (const char *table :
         {"SAILING_DOCUMENTS", "MEMBER_ENDORSEMENT", "MEMBER_LICENSE", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    m_folder->environment.setNow(DocumentsTestNow);
    // Set again for each test, since scanNeedsAlternateId switches ScanningEnabled off and would
    // otherwise leave it off for the tests that follow.
    for (const auto &[name, text] : {std::pair{"CentralDocs", "True"},
                                     {"ScanningEnabled", "True"},
                                     {"DocumentSearchDirectory", "/srv/documents"},
                                     {"DocumentStorageDirectory", ""}})
        GlobalOptionByName(QLatin1String(name))->SetAsString(QLatin1String(text));
    // Replaces the blank from the list above with the temporary folder, whose path is only known
    // at run time.
    GlobalOptionByName(QStringLiteral("DocumentStorageDirectory"))->SetAsString(m_storage.path());
    m_sources = std::make_unique<QTemporaryDir>();
    // Made anew for each test and deleted in the opposite order in cleanup(). Member windows are
    // opened through TFormUtility, so both must exist before a test calls showMember.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    m_mails.clear();
    m_scans = 0;
    m_scanned.clear();
    // Mails are recorded instead of sent, so a test can look at sender, recipients and
    // attachments.
    SetReportMailer([this](const TReportMail &mail) { m_mails.append(mail); });
    ScannerServices scanner;
    // The call is counted before the request is judged, so even a wrong request shows in m_scans.
    // The file is returned only for a scan that allows colour and is not silent; with other
    // settings the result is empty and the test fails on the missing document.
    scanner.Scan = [this](const TScanRequest &request) {
        ++m_scans;
        return request.AllowColor && !request.Silent ? m_scanned : QString();
    };
    // Opening a document does nothing here, so no viewer starts on the test machine.
    scanner.OpenDocument = [](const QString &) {};
    SetScannerServices(scanner);
}

void MembersDocumentsTest::cleanup()
{
    // Edits a test left open are dropped, not posted as the windows go.
    for (TForm *form : Screen->Forms())
        for (TDataSet *dataSet : form->findChildren<TDataSet *>())
            if (dataSet->IsEditing())
                dataSet->Cancel();
    SetReportMailer({});
    SetScannerServices({});
    // The clipboard is shared by the whole process; a file left on it by clipboardAttachCopies
    // would otherwise be seen by the next test.
    QApplication::clipboard()->clear();
    // The windows go before the prompt checks, so a question asked while a window closes is
    // counted too. FormUtility is spared here because it is deleted on its own below, and the main
    // frame because it serves the whole run.
    membertest::deleteFormsExcept({FormUtility, m_main});
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // An expected prompt that was never shown is a failure as well: it means the code skipped a
    // question the test relies on.
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

QString MembersDocumentsTest::value(const QString &sql)
{
    // A separate attachment sees only committed data. An edit still pending in a member window is
    // therefore not visible here, which is what makes this a real check that a save reached the
    // database.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // NULL gets a text of its own so that it can be told from an empty string in a comparison.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void MembersDocumentsTest::addMember(int id, const QString &alternateId)
{
    // The alternate ID goes into the statement without quotes, so it must be digits or empty, and
    // empty becomes NULL. The passport number AB/12 contains a slash on purpose: the stored names
    // in the tests below show it as AB_12.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, MEMBER_ALTERNATE_ID, "
                        "PASSPORT_NUMBER) VALUES (%1, '123-45-6789', '1', 'A', 'MEMBER', 'F', "
                        "'F', 'Walker', 'Ann', %2, 'AB/12')")
             .arg(id)
             .arg(alternateId.isEmpty() ? QStringLiteral("NULL") : alternateId));
    // The passport document path is a column of MEMBER_UNION, so the member needs a row there for
    // the passport tests to update.
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
}

TMemberForm *MembersDocumentsTest::showMember(int id)
{
    // The caller must not delete the window; cleanup() removes it with the other forms.
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

void MembersDocumentsTest::documentNames_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    using T = TDocumentTarget;
    QTest::newRow("licence") << int(T::License) << "AB"
                             << "Rating_AB_for_77.pdf";
    QTest::newRow("endorsement") << int(T::Endorsement) << "RADAR"
                                 << "Endorsement_RADAR_for_77.pdf";
    QTest::newRow("twic") << int(T::Twic) << "T-9"
                          << "TWIC_T-9_for_77.pdf";
    // The slash is a folder separator and becomes an underscore, so AB/12 gives AB_12.
    QTest::newRow("passport with slash") << int(T::Passport) << "AB/12"
                                         << "Passport_AB_12_for_77.pdf";
    // Only the slash is replaced, the dots stay: ../x becomes .._x. The two dots are what makes
    // the test expect an empty stored path for this row.
    QTest::newRow("passport ../x") << int(T::Passport) << "../x"
                                   << "Passport_.._x_for_77.pdf";
    // Nine characters, among them the backslash, the quote and the tab, each turn into one
    // underscore, so no two of them are merged.
    QTest::newRow("unsafe characters") << int(T::Passport) << "a\\b:c*d?e\"f<g>h|i\tj"
                                       << "Passport_a_b_c_d_e_f_g_h_i_j_for_77.pdf";
    // A discharge takes no code; its name is built from the employer and the dispatch date. The
    // slashes of 5/15/2025 become underscores, while the space in the employer's name stays.
    QTest::newRow("discharge") << int(T::Discharge) << ""
                               << "DISCHARGE_FOR_77_Sea Co_5_15_2025.pdf";
    QTest::newRow("sailing") << int(T::Sailing) << "MEDICAL"
                             << "Sailing_MEDICAL_for_77.pdf";
    // For the code COURSE the course name takes the place of the code, so that different courses
    // do not share one file name.
    QTest::newRow("course") << int(T::Sailing) << "COURSE"
                            << "Sailing_FIRST-AID_for_77.pdf";
}

void MembersDocumentsTest::documentNames()
{
    QFETCH(int, target);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    TDocumentNameValues values;
    values.AlternateID = QStringLiteral("77");
    // The one code fills all five fields, so a data row need not say which field its target reads.
    values.RatingCode = values.EndorsementCode = values.TwicNumber = values.PassportNumber =
        values.SailingDocCode = code;
    values.CourseName = QStringLiteral("FIRST-AID");
    values.EmployerName = QStringLiteral("Sea Co");
    values.DispatchDate = QStringLiteral("5/15/2025");
    const QString name = DocumentFileName(TDocumentTarget(target), values, QStringLiteral(".pdf"));
    QCOMPARE(name, expected);
    // Whatever the values, a name that could leave the storage folder is not used.
    const QString stored = StoredDocumentPath(m_storage.path(), name);
    // Of the rows above only the ../x passport takes this branch. Its name holds no separator any
    // more, but two dots anywhere in it are enough for a refusal.
    if (name.contains(QLatin1String("..")))
        QVERIFY(stored.isEmpty());
    else
        QCOMPARE(stored, QDir(m_storage.path()).filePath(name));
}

void MembersDocumentsTest::storedPathStaysInStorage()
{
    // Each of these is refused with an empty path rather than an exception: a parent folder, a
    // subfolder, a drive path, the bare dots and an empty name.
    for (const char *name : {"../x", "a/b", "C:\\x", "..", ""})
        QVERIFY2(StoredDocumentPath(m_storage.path(), QLatin1String(name)).isEmpty(), name);
    // Without a storage folder there is no stored path, even for a harmless name.
    QVERIFY(StoredDocumentPath(QString(), QStringLiteral("x.pdf")).isEmpty());
    // Only the part after the last dot counts and its case is kept: scan.1.PDF gives .PDF, and a
    // name without a dot gives an empty extension.
    QCOMPARE(DocumentExtension(QStringLiteral("/tmp/scan.1.PDF")), QStringLiteral(".PDF"));
    QCOMPARE(DocumentExtension(QStringLiteral("/tmp/scan")), QString());
    try {
        // With no target there is no name to build, so the call throws, quoting the extension it
        // was given.
        DocumentFileName(TDocumentTarget::None, {}, QStringLiteral(".pdf"));
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SUnableToCreateFilename + QStringLiteral("\".pdf\""));
    }
}

void MembersDocumentsTest::scanNeedsAlternateId()
{
    // No alternate ID is passed, so the column is NULL.
    addMember(40);
    TMemberForm *form = showMember(40);
    // The scanner has a file ready, so the only thing that can stop this scan is the missing ID.
    m_scanned = docsTestFile(m_sources->filePath(QStringLiteral("scan.pdf")));
    // The scan actions work on the control set here, which decides which credential's document
    // they attach, replace or remove.
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->PassportAttachmentEdit);
    m_prompts.expectMessage(mrOk, SNoAlternateId);
    form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionScan);
    QCOMPARE(m_scans, 0);
    QVERIFY(form->MemberUnionBDS->FieldByName(QStringLiteral("PASSPORT_DOCUMENT_PATH"))->IsNull());

    // With the ID the scan lands in storage under the passport's safe name.
    addMember(41, QStringLiteral("7041"));
    // The same window loads the next member and the scan control is kept, so the second scan again
    // goes to the passport.
    form->GetMemberRecord(QStringLiteral("41"));
    form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionScan);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(m_scans, 1);
    const QString stored = storage(QStringLiteral("Passport_AB_12_for_7041.pdf"));
    // Read from the window's dataset: the path is still an unsaved edit at this point.
    QCOMPARE(
        form->MemberUnionBDS->FieldByName(QStringLiteral("PASSPORT_DOCUMENT_PATH"))->AsString(),
        stored);
    QVERIFY(QFile::exists(stored));

    // Scanning switched off (read when the window is made) is refused before the scanner.
    form->MemberUnionBDS->Cancel();
    membertest::deleteFormsExcept({FormUtility, m_main});
    GlobalOptionByName(QStringLiteral("ScanningEnabled"))->SetAsString(QStringLiteral("False"));
    form = showMember(41);
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->PassportAttachmentEdit);
    try {
        form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
            form->memberPage<TMemberDocumentsPage>()->ScanActionScan);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SScanningNotEnabled);
    }
    // Still the one scan from before, so the refusal did not reach the scanner.
    QCOMPARE(m_scans, 1);
}

void MembersDocumentsTest::browseReplacesAfterConfirmAndSave()
{
    addMember(42, QStringLiteral("7042"));
    // The old attachment does not follow the naming scheme, so its path cannot be confused with
    // the new one.
    const QString old = docsTestFile(storage(QStringLiteral("old.pdf")));
    exec(QStringLiteral("UPDATE MEMBER_UNION SET PASSPORT_DOCUMENT_PATH = '%1' WHERE "
                        "MEMBER_TABLE_ID = 42")
             .arg(old));
    TMemberForm *form = showMember(42);
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->PassportAttachmentEdit);
    // The popup handler is called by hand because no menu is opened; it sets the captions and the
    // enabled state for the current control, here "replace" because a file is attached.
    form->memberPage<TMemberDocumentsPage>()->ScanPopupMenuPopup(
        form->memberPage<TMemberDocumentsPage>()->ScanPopupMenu);
    QCOMPARE(form->memberPage<TMemberDocumentsPage>()->ScanActionBrowse->Caption(),
             SActionBrowseReplace);
    QVERIFY(form->memberPage<TMemberDocumentsPage>()->ScanActionRemove->Enabled());

    // No keeps the attachment; nothing is asked of the file dialog.
    m_prompts.expectMessage(mrNo, SReplaceBrowsed.arg(old));
    form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionBrowse);
    const QString source = docsTestFile(m_sources->filePath(QStringLiteral("passport.jpg")));
    m_prompts.expectMessage(mrYes, SReplaceBrowsed.arg(old));
    m_prompts.expectFile(source);
    form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionBrowse);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The extension follows the browsed file, so a .jpg takes the place of the old .pdf under the
    // passport's name.
    const QString stored = storage(QStringLiteral("Passport_AB_12_for_7042.jpg"));
    QCOMPARE(
        form->MemberUnionBDS->FieldByName(QStringLiteral("PASSPORT_DOCUMENT_PATH"))->AsString(),
        stored);
    QVERIFY(QFile::exists(stored));
    // The browsed file stays until the member is saved, then it is gone.
    QVERIFY(QFile::exists(source));
    // The save is what allows the source to be removed: before it the member still points to the
    // old file in the database, and the user could yet cancel.
    form->SaveButtonClick(nullptr);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select PASSPORT_DOCUMENT_PATH from MEMBER_UNION where "
                                  "MEMBER_TABLE_ID = 42")),
             stored);
    QVERIFY(!QFile::exists(source));
    QVERIFY(QFile::exists(stored));
}

void MembersDocumentsTest::failedSaveKeepsSource()
{
    addMember(43, QStringLiteral("7043"));
    // The trigger fires on updates only, so the member's row, already inserted by addMember, is
    // not affected, but saving the passport path fails.
    exec(QStringLiteral("CREATE TRIGGER DOCS_TEST_FAIL FOR MEMBER_UNION BEFORE UPDATE AS BEGIN "
                        "EXCEPTION DOCS_TEST_FAILURE; END"));
    // Runs on every way out, also when a check fails and returns early; a trigger left behind
    // would break each later test that updates MEMBER_UNION.
    const auto dropTrigger =
        qScopeGuard([this] { exec(QStringLiteral("DROP TRIGGER DOCS_TEST_FAIL")); });
    TMemberForm *form = showMember(43);
    const QString source = docsTestFile(m_sources->filePath(QStringLiteral("pp.pdf")));
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->PassportAttachmentEdit);
    m_prompts.expectFile(source);
    form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionBrowse);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The error may arrive here or through Application->OnException, and either is accepted. What
    // counts is the state afterwards: no path in the database and the source still on disk.
    try {
        form->SaveButtonClick(nullptr);
    } catch (const Exception &) {
    }
    QCOMPARE(value(QStringLiteral("select coalesce(PASSPORT_DOCUMENT_PATH, '-') from MEMBER_UNION "
                                  "where MEMBER_TABLE_ID = 43")),
             QStringLiteral("-"));
    QVERIFY(QFile::exists(source));
}

void MembersDocumentsTest::removeAskAndCancel()
{
    addMember(44, QStringLiteral("7044"));
    const QString file = docsTestFile(storage(QStringLiteral("Rating_AB_for_7044.pdf")));
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "DOCUMENT_PATH) VALUES (44, 'DCK', 'AB', '%1')")
             .arg(file));
    TMemberForm *form = showMember(44);
    // The licence dataset must stand on the DCK row, as its DOCUMENT_PATH is the one removed.
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
        QStringLiteral("LICENSE_TYPE"), Variant(QStringLiteral("DCK"))));
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->ScanLicenseEdit);
    TField *path = form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->FieldByName(
        QStringLiteral("DOCUMENT_PATH"));

    // No, then Yes with Cancel at the copy question: nothing happens.
    m_prompts.expectMessage(mrNo, SRemoveConfirm.arg(file));
    form->memberPage<TMemberDocumentsPage>()->ScanActionRemoveExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionRemove);
    m_prompts.expectMessage(mrYes, SRemoveConfirm.arg(file));
    m_prompts.expectMessage(mrCancel, SSaveCopyFirst.arg(file));
    form->memberPage<TMemberDocumentsPage>()->ScanActionRemoveExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionRemove);
    QVERIFY(QFile::exists(file));
    QCOMPARE(path->AsString(), file);
    // Still browsing, so the cancelled removal did not even begin an edit that could be posted
    // later.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->State(), dsBrowse);

    // A cancelled save dialog stops too; a chosen one receives the copy before the removal.
    m_prompts.expectMessage(mrYes, SRemoveConfirm.arg(file));
    m_prompts.expectMessage(mrYes, SSaveCopyFirst.arg(file));
    // An empty file name stands for a cancelled save dialog. The user wanted a copy and got none,
    // so the file must stay.
    m_prompts.expectFile(QString());
    form->memberPage<TMemberDocumentsPage>()->ScanActionRemoveExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionRemove);
    QVERIFY(QFile::exists(file));
    const QString copy = m_sources->filePath(QStringLiteral("kept.pdf"));
    m_prompts.expectMessage(mrYes, SRemoveConfirm.arg(file));
    m_prompts.expectMessage(mrYes, SSaveCopyFirst.arg(file));
    m_prompts.expectFile(copy);
    // Rebuilding the document list afterwards posts the licence, which writes it.
    m_prompts.expectMessage(mrOk, credential_messages::SExpirationBlank);
    form->memberPage<TMemberDocumentsPage>()->ScanActionRemoveExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionRemove);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(!QFile::exists(file));
    QVERIFY(QFile::exists(copy));
    QVERIFY(path->AsString().isEmpty());
    // No WHERE is needed: init() emptied the table and this test added one licence.
    QCOMPARE(value(QStringLiteral("select coalesce(DOCUMENT_PATH, '-') from MEMBER_LICENSE")),
             QStringLiteral("-"));
}

void MembersDocumentsTest::removeFromSailingPageRefused()
{
    addMember(45, QStringLiteral("7045"));
    const QString licence = docsTestFile(storage(QStringLiteral("Rating_AB_for_7045.pdf")));
    const QString medical = docsTestFile(storage(QStringLiteral("Sailing_MEDICAL_for_7045.pdf")));
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "DOCUMENT_PATH) VALUES (45, 'DCK', 'AB', '%1')")
             .arg(licence));
    exec(QStringLiteral("INSERT INTO SAILING_DOCUMENTS (MEMBER_TABLE_ID, SAILING_DOC_CODE, "
                        "DOCUMENT_PATH) VALUES (45, 'MEDICAL', '%1')")
             .arg(medical));
    TMemberForm *form = showMember(45);
    form->MainPageControl->SetActivePage(form->SailingDocumentsSheet);
    // Fills the combined documents list. Row 0 is the licence and row 1 the sailing document, and
    // the row numbers below depend on that order.
    form->memberPage<TMemberCredentialsPage>()->PopulateLicenseCDS();
    QCOMPARE(form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid->rowCount(), 2);
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(
        form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid);
    form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid->setCurrentCell(0, 0);
    // A licence is only listed on this page, so removing it from here is refused. The message
    // names the licence type by its description, Deck, not by its code DCK.
    try {
        form->memberPage<TMemberDocumentsPage>()->ScanActionRemoveExecute(
            form->memberPage<TMemberDocumentsPage>()->ScanActionRemove);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SRemoveElsewhere.arg(QStringLiteral("Deck")));
    }
    QVERIFY(QFile::exists(licence));

    // A sailing document goes with its row, and the list follows.
    form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid->setCurrentCell(1, 0);
    m_prompts.expectMessage(mrYes, SRemoveConfirm.arg(medical));
    // No declines the copy and goes on with the removal, unlike Cancel, which stops it in
    // removeAskAndCancel.
    m_prompts.expectMessage(mrNo, SSaveCopyFirst.arg(medical));
    form->memberPage<TMemberDocumentsPage>()->RemoveSailingDocumentButtonClick(
        form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QVERIFY(!QFile::exists(medical));
    QCOMPARE(value(QStringLiteral("select count(*) from SAILING_DOCUMENTS")), QStringLiteral("0"));
    QCOMPARE(form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid->rowCount(), 1);
}

void MembersDocumentsTest::clipboardAttachCopies()
{
    addMember(46, QStringLiteral("7046"));
    exec(QStringLiteral("INSERT INTO MEMBER_ENDORSEMENT (MEMBER_TABLE_ID, ENDORSEMENT_CODE, "
                        "DELETED) VALUES (46, 'RADAR', 'F')"));
    TMemberForm *form = showMember(46);
    // An empty clipboard: Ctrl does nothing.
    int key = Qt::Key_Control;
    form->memberPage<TMemberDocumentsPage>()->MemberLicensesGridKeyDown(
        form->memberPage<TMemberCredentialsPage>()->MembEndorsementGrid, key, TShiftState(ssCtrl));
    QCOMPARE(key, int(Qt::Key_Control));

    const QString source = docsTestFile(m_sources->filePath(QStringLiteral("radar.png")));
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(source)});
    // The clipboard takes ownership of the data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
    QVERIFY(form->memberPage<TMemberDocumentsPage>()->ClipboardHasFile());
    form->memberPage<TMemberDocumentsPage>()->MemberLicensesGridKeyDown(
        form->memberPage<TMemberCredentialsPage>()->MembEndorsementGrid, key, TShiftState(ssCtrl));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(key, 0);
    const QString stored = storage(QStringLiteral("Endorsement_RADAR_for_7046.png"));
    // The path is checked in the dataset only; the test does not save the member, and the copy is
    // already in storage by then.
    QCOMPARE(form->memberPage<TMemberCredentialsPage>()
                 ->MemberEndorsementSDS->FieldByName(QStringLiteral("DOCUMENT_PATH"))
                 ->AsString(),
             stored);
    // Pasted files are copied, never moved.
    QVERIFY(QFile::exists(source) && QFile::exists(stored));
}

void MembersDocumentsTest::tickedDocumentsEmailed()
{
    addMember(47, QStringLiteral("7047"));
    const QString licence = docsTestFile(storage(QStringLiteral("Rating_AB_for_7047.pdf")));
    const QString medical = docsTestFile(storage(QStringLiteral("Sailing_MEDICAL_for_7047.pdf")));
    exec(QStringLiteral("INSERT INTO MEMBER_LICENSE (MEMBER_TABLE_ID, LICENSE_TYPE, RATING_CODE, "
                        "DOCUMENT_PATH) VALUES (47, 'DCK', 'AB', '%1')")
             .arg(licence));
    exec(QStringLiteral("INSERT INTO SAILING_DOCUMENTS (MEMBER_TABLE_ID, SAILING_DOC_CODE, "
                        "DOCUMENT_PATH) VALUES (47, 'MEDICAL', '%1')")
             .arg(medical));
    TMemberForm *form = showMember(47);
    form->memberPage<TMemberCredentialsPage>()->PopulateLicenseCDS();
    QTableWidget *grid = form->memberPage<TMemberDocumentsPage>()->LicenseDocumentsGrid;
    QCOMPARE(grid->rowCount(), 2);
    // Column 2 shows whether a file is attached and column 3 holds the tick box.
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("[On File]"));
    // Only the sailing document is ticked, so the licence, though it has a file too, must not be
    // among the attachments.
    grid->item(1, 3)->setCheckState(Qt::Checked);
    form->memberPage<TMemberCredentialsPage>()->EmailSailingDocsButtonClick(nullptr);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(m_mails.size(), 1);
    QCOMPARE(m_mails.first().Attachments, QStringList{medical});
    QCOMPARE(m_mails.first().Sender, QStringLiteral("clerk@local.example"));
    QVERIFY(m_mails.first().Subject.startsWith(QStringLiteral("Sailing Documents for Ann")));

    // The popup's e-mail attaches the licence's file for the user to address.
    form->memberPage<TMemberDocumentsPage>()->SetScanControl(form->ScanLicenseEdit);
    QVERIFY(form->memberPage<TMemberCredentialsPage>()->MemberLicenseSDS->Locate(
        QStringLiteral("LICENSE_TYPE"), Variant(QStringLiteral("DCK"))));
    form->memberPage<TMemberDocumentsPage>()->ScanActionEmailExecute(
        form->memberPage<TMemberDocumentsPage>()->ScanActionEmail);
    QCOMPARE(m_mails.size(), 2);
    QCOMPARE(m_mails.last().Attachments, QStringList{licence});
    QVERIFY(m_mails.last().Recipients.isEmpty() && m_mails.last().AllowUserEdit);
    // The third mail. The count of 3 checked further down shows that the refused one after it sent
    // nothing.
    form->memberPage<TMemberDocumentsPage>()->EmailLicenseDocumentClick(nullptr);
    QCOMPARE(m_mails.last().Subject, SLicenseDocumentFor + form->GetFullName());
    // The file goes while the licence still names it, so the next e-mail must notice that the path
    // leads nowhere.
    QFile::remove(licence);
    try {
        form->memberPage<TMemberDocumentsPage>()->ScanActionEmailExecute(
            form->memberPage<TMemberDocumentsPage>()->ScanActionEmail);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), FileDoesNotExist(licence));
    }
    QCOMPARE(m_mails.size(), 3);

    // The member's own e-mail; a general document needs a current row of the documents panel.
    exec(QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = 'ann@sea.example' WHERE "
                        "MEMBER_TABLE_ID = 47"));
    form->GetMemberRecord(QStringLiteral("47"));
    form->memberPage<TMemberDocumentsPage>()->EmailBitBtnClick(nullptr);
    QCOMPARE(m_mails.last().Recipients, QStringLiteral("ann@sea.example"));
    QVERIFY(m_mails.last().Attachments.isEmpty());
    try {
        form->memberPage<TMemberDocumentsPage>()->EmailThisDocumentClick(nullptr);
        QFAIL("no refusal");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), SNoDocumentAvailable);
    }
}

void MembersDocumentsTest::sailingDialogBrowse()
{
    addMember(48, QStringLiteral("7048"));
    // This code table is neither filled in initTestCase nor emptied in init(), hence the UPDATE OR
    // INSERT.
    exec(QStringLiteral("UPDATE OR INSERT INTO SAILING_DOC_CODE (SAILING_DOC_CODE) VALUES "
                        "('MEDICAL')"));
    TMemberForm *form = showMember(48);
    const QString source = docsTestFile(m_sources->filePath(QStringLiteral("medical.pdf")));
    const QString stored = storage(QStringLiteral("Sailing_MEDICAL_for_7048.pdf"));
    // The dialog's attachment browses through the member window into the new row; the source
    // stays while the row is unsaved.
    QTimer::singleShot(0, qApp, [this, form, source, stored] {
        auto *dialog = qobject_cast<TSailingDocumentEntryDlg *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The dialog uses the member window's own popup, which is why the actions of the documents
        // page are called here.
        QCOMPARE(dialog->DocumentOptionsPopup,
                 form->memberPage<TMemberDocumentsPage>()->ScanPopupMenu);
        dialog->SailingDocuments->FieldByName(QStringLiteral("SAILING_DOC_CODE"))
            ->SetAsString(QStringLiteral("MEDICAL"));
        // Points the actions at the dialog's attachment, so the path goes into the new row and not
        // into a field of the member window.
        form->memberPage<TMemberDocumentsPage>()->SetScanControl(dialog->AttachmentEdit);
        m_prompts.expectFile(source);
        form->memberPage<TMemberDocumentsPage>()->ScanActionScanExecute(
            form->memberPage<TMemberDocumentsPage>()->ScanActionBrowse);
        QCOMPARE(dialog->SailingDocuments->FieldByName(QStringLiteral("DOCUMENT_PATH"))->AsString(),
                 stored);
        QVERIFY(QFile::exists(source));
        // Adds the row and ends the dialog, which lets EditSailingDocuments return to the checks
        // below.
        dialog->AddButtonClick(dialog->AddButton);
    });
    form->memberPage<TMemberCredentialsPage>()->EditSailingDocuments();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select DOCUMENT_PATH from SAILING_DOCUMENTS where "
                                  "MEMBER_TABLE_ID = 48")),
             stored);
    // The source goes once the new row is stored; unlike the passport, this needs no save of the
    // member window.
    QVERIFY(!QFile::exists(source));
    QVERIFY(QFile::exists(stored));
}

// Creates the QApplication that the widgets and the clipboard need. The .moc file must be included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MembersDocumentsTest)
#include "tst_members_documents.moc"
