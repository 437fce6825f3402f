// The member window's letters and reports on an embedded database: letters of recommendation
// (duration, the counts written in the letter's own transaction, a failure leaving neither),
// the report codes (keys that open the dialog, Backspace on an empty row, untick all, one
// transaction), the member report (a missing offshore report, the report's parameter), the
// merge letter handed to the letter merge, and the lock of the member date.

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
#include "members/EditReportCodesDlg.h"
#include "members/GetMeADuplicateMember.h"
#include "members/LetterNoteEditor.h"
#include "members/Member.h"
#include "members/MemberLettersPage.h"
#include "members/MemberWindowServices.h"
#include "members/core/MemberLetterRules.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using namespace members;
using namespace members::memberletter_messages;
using testsupport::TestDatabase;

namespace {

/// Runs `step` on the modal dialog of type T once its loop runs.
template <class T> void onDialog(std::function<void(T *)> step)
{
    // Call this before the action that opens the dialog, because a modal dialog blocks its caller
    // until it closes. The zero timer waits in the queue and fires inside the dialog's own loop.
    // `step` is copied into the timer, but locals it captures by reference must live until that
    // action returns.
    QTimer::singleShot(0, qApp, [step] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        // A failed check here leaves only this lambda. The failure is recorded, `step` is not run,
        // and the calling test carries on to its next line.
        QVERIFY2(dialog, "the expected dialog is not shown");
        step(dialog);
        // A step that sets no result would leave the modal loop running and hang the test, so the
        // dialog is cancelled for it. The pointer is compared with the active modal widget first,
        // so that a dialog the step has already closed is not dereferenced.
        if (QApplication::activeModalWidget() == dialog && dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
}

/// A report-pack report that records what it is asked to do.
class FakeReport : public IReportPackReport
{
public:
    // The strings keep the last value set, while `parameters` and `printed` add up over all the
    // runs on the same object. A test that prints twice sees both runs.
    QString file, device, printer;
    QStringList parameters;
    bool failLoad = false;
    int printed = 0;
    QString TemplateFileName() const override { return file; }
    void SetTemplateFileName(const QString &FileName) override { file = FileName; }
    void NewTemplate() override {}
    void LoadTemplate() override
    {
        // Stands in for a template file that exists but cannot be loaded. The exception leaves
        // before Print() can count anything, which memberReport relies on when it expects
        // `printed` to stay at 1.
        if (failLoad)
            throw Exception(QStringLiteral("unreadable template"));
    }
    void SetPrinterName(const QString &PrinterName) override { printer = PrinterName; }
    QString PrinterName() const override { return printer; }
    void SetPrinterPort(const QString &) override {}
    void SetShowPrintDialog(bool) override {}
    void SetDeviceType(const QString &Device) override { device = Device; }
    QString DeviceType() const override { return device; }
    void SetAllowPrintToFile(bool) override {}
    void SetAllowPrintToArchive(bool) override {}
    void SetTextFileName(const QString &) override {}
    void SetTextFileType(const QString &) override {}
    void SetStandardPreview() override {}
    void CreateRBAutoHeader() override {}
    void Print() override { ++printed; }
    bool Modified() const override { return false; }
    void SetModified(bool) override {}
    void SaveToFile(const QString &) override {}
    IRBSQL *FirstQueryViewSQL() override { return nullptr; }
    void SetParameter(const QString &Name, const QString &Value) override
    {
        // Joined into one string so that a test can compare name and value together: the name MTID
        // with the value 31 is recorded as "MTID=31".
        parameters << Name + QLatin1Char('=') + Value;
    }
};

class FakeReportEngine : public IReportPackEngine
{
public:
    // Each CreateReport() call returns this same object. The test can therefore read what the
    // window set on it after the window has dropped its own pointer, and `failLoad` can be
    // switched between two prints.
    std::shared_ptr<FakeReport> report = std::make_shared<FakeReport>();
    std::shared_ptr<IReportPackReport> CreateReport() override { return report; }
    void OpenDesigner(const TRBDesignRequest &) override {}
    void PrintArchive(const QString &, const QString &, int) override {}
    IRBSQL *PipelineSQL(QObject *, const QString &) override { return nullptr; }
};

/// A merge form that records the letter it is asked to choose and print.
class FakeMergeForm : public IMergeProcessForm
{
public:
    QStringList calls;
    void SetMergeMethod(TMergeMethod) override {}
    void SetDocumentdirectory(const QString &) override {}
    void SetQueryDirectory(const QString &) override {}
    void SetNoteStaffCode(const QString &) override {}
    void setDatabaseName(const QString &) override {}
    void SetLetterTableName(const QString &) override {}
    void ChooseAndPrintAutoLetter(const QString &Group, const QString &Condition,
                                  QObject *DocumentManager, bool SaveToDocuments, bool) override
    {
        // Records Group|Condition|document manager|save flag, for example
        // "M|Member.Member_Table_ID=40|DocumentManager|F". A null manager is written as "none", so
        // a window that passes no manager gives a different string. The last argument is not
        // recorded.
        calls << Group + QLatin1Char('|') + Condition + QLatin1Char('|') +
                     (DocumentManager ? DocumentManager->objectName() : QStringLiteral("none")) +
                     QLatin1Char('|') + (SaveToDocuments ? QLatin1Char('T') : QLatin1Char('F'));
    }
    void PrintAutoLetter(const QString &Code, const QString &Condition, bool Preview, bool,
                         bool AllowUserEdit) override
    {
        // "preview" needs both Preview and AllowUserEdit. Either one alone is recorded as "print",
        // so a test expecting "preview" checks both flags at once.
        calls << Code + QLatin1Char('|') + Condition + QLatin1Char('|') +
                     (Preview && AllowUserEdit ? QStringLiteral("preview")
                                               : QStringLiteral("print"));
    }
    // A fixed code, which mergeLetter expects to see again as the first part of the
    // PrintAutoLetter call.
    QString AutoLetterCode() const override { return QStringLiteral("WELCOME"); }
};

class FakeLettersEngine : public ILettersLabelsEngine
{
public:
    // The engine keeps its own reference to the form, so `calls` stays readable even after the
    // window has let go of the form it was given.
    std::shared_ptr<FakeMergeForm> form = std::make_shared<FakeMergeForm>();
    std::unique_ptr<ILabelWizard> CreateLabelWizard() override { return nullptr; }
    std::shared_ptr<IMergeProcessForm> CreateMergeForm() override { return form; }
};

} // namespace

// The database, the connection, the options and the main frame are built once and shared by all
// the tests, while the member tables, INIForm and FormUtility are renewed for each test. Errors
// raised in event handlers end up in `m_errors`, so a test checks that list after a click instead
// of catching an exception. Qt runs the slots in the order they are declared, and the `_data`
// slots only feed rows to the test of the same name.
class MembersLettersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void duration_data();
    void duration();
    void lettersCountedInTheirTransaction();
    void letterFailureWritesNothing();
    void reportCodeKey_data();
    void reportCodeKey();
    void backspaceOnEmptyRow();
    void untickAllAndOneTransaction();
    void noReportCodes();
    void memberReport();
    void mergeLetter();
    void dateLock();
    void labelLines_data();
    void labelLines();
    void otherMemberships();
    void vesselList();
    void notesAndScreenshot();

private:
    void addMember(int id, const QString &division = QStringLiteral("1"));
    TMemberForm *showMember(int id);
    QString value(const QString &sql);
    void exec(const QString &sql) { run(*m_db, sql); }
    QString errors() const { return m_errors.join(QLatin1Char('\n')); }
    // An invalid QDate for `start` or `end` leaves that field unset, which is how the tests make a
    // letter without an end date.
    void addLetter(TMemberForm *form, const QString &type, QDate start, QDate end);
    QString counts(int id);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Constructed with `m_owner` as its owner and declared after it, so it would be destroyed
    // first. cleanupTestCase closes and resets it earlier still.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    QTemporaryDir m_reports;
    TzbvNoFormOptions m_options;
    ScriptedPromptService m_prompts;
    // Filled by the Application->OnException handler and emptied before each test. Tests that
    // provoke an error on purpose clear it themselves before going on.
    QStringList m_errors;
    // Owned by this class through a raw pointer: created in initTestCase, spared by the form
    // clean-up after each test, and deleted in cleanupTestCase.
    TForm *m_main = nullptr;
};

void MembersLettersTest::initTestCase()
{
    // Qt's test mode, together with the temporary registry folder below, keeps the run away from
    // the settings of the user who starts it.
    QStandardPaths::setTestModeEnabled(true);
    RegisterMemberForms();
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Stores the message of an exception that reaches the application's handler, so a failing
    // click does not end the test and its message can be compared afterwards.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
    m_db = std::make_unique<TestDatabase>();
    // UPDATE OR INSERT lets these rows be written whether or not the test database already holds
    // them. addMember depends on them: it uses the type MEMBER and the divisions 1 and 2.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('2', 'Inland', 'Inland')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')"})
        exec(QString::fromLatin1(sql));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Gives the connected user both divisions used by the tests. It has to follow
    // openMainConnection, because the user name is read from the connection.
    for (const char *division : {"1", "2"})
        exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) "
                            "VALUES (UPPER('%1'), '%2')")
                 .arg(m_connection->GetCurrentUserID(), QLatin1String(division)));
    m_main = membertest::makeMainFrame(1200, 900);

    // Fixed answers for what the member window asks of the rest of the program: an ordinary user,
    // neither offshore nor SYSDBA, without debug mode or a database role. The dues reconciliation
    // does nothing here, so the letter and code tests run without it.
    MemberFormEnvironment environment;
    environment.DebugModeOn = [] { return false; };
    environment.OffshoreUser = [] { return false; };
    environment.DatabaseRole = [] { return QString(); };
    environment.IsSysdba = [] { return false; };
    environment.HeaderParts = [] { return QStringList{QStringLiteral("Name")}; };
    environment.KeepMemberAndDuesReconciled = [](TForm *, bool, int, bool) {};
    environment.StaffCode = [] { return QStringLiteral("KLV"); };
    SetMemberFormEnvironment(environment);
}

// Takes the globals down before the objects they point to. The options and the prompt service are
// members of this object, and the main frame is unset as main form before it is deleted, so that
// Application is not left with a dangling pointer.
void MembersLettersTest::cleanupTestCase()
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

void MembersLettersTest::init()
{
    // Rows that name a member or a code go before the rows they name: MEMBER_CODE before
    // CATEGORY_CODE, and MEMBER last. Clearing at the start means that a test which stopped half
    // way leaves no rows for the next one, so tests can use fixed keys and query whole tables
    // without a filter.
    for (const char *table :
         {"MEMBER_LETTER", "MEMBER_CODE", "CATEGORY_CODE", "MEMBER_UNION", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

void MembersLettersTest::cleanup()
{
    // Qt calls cleanup() after a failed test too, so the hook is removed here and not only in the
    // tests. The hook of untickAllAndOneTransaction refers to a local counter that no longer
    // exists once the test has returned.
    SetMemberLetterStatementHook({});
    // The fake engines are locals of their tests and are already gone at this point. The pointers
    // to them are cleared before the remaining forms are deleted, so that no form can reach them
    // while it closes.
    SetReportPackEngine(nullptr);
    SetLettersLabelsEngine(nullptr);
    // Closes the windows a test left open. FormUtility is spared because it is deleted below, and
    // the main frame because the next test uses it.
    membertest::deleteFormsExcept({FormUtility, m_main});
    MergeProcessForm.reset();
    // Checks both directions: a prompt that no test scripted fails here, and so does a scripted
    // prompt that was never shown.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Reads through a new attachment and transaction on each call, so it sees committed data only.
// That is what lets the tests tell a write that was rolled back from one that was kept. NULL comes
// back as "<null>", which keeps it apart from an empty string and from zero.
QString MembersLettersTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Leaves the letter count columns unset, so counts() gives "<null>" for a member who has never had
// a letter. All members made here share one name and one MEMBER_ID and differ in key and division
// only.
void MembersLettersTest::addMember(int id, const QString &division)
{
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, DUES_CHECK_OFF, BAD_ADDRESS, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, LAST_NAME, FIRST_NAME) VALUES (%1, "
                        "'123-45-6789', '%2', 'A', 'MEMBER', 'F', 'F', 'Walker', 'Ann', "
                        "'WALKER', 'ANN')")
             .arg(id)
             .arg(division));
    exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID) VALUES (%1)").arg(id));
}

TMemberForm *MembersLettersTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TMemberForm>();
    form->GetMemberRecord(QString::number(id));
    return form;
}

// Adds the letter through the page's own dataset, as the grid would, and not by SQL. DURATION and
// the member's counts are deliberately not set: the tests check that they are filled in as a
// result of the post.
void MembersLettersTest::addLetter(TMemberForm *form, const QString &type, QDate start, QDate end)
{
    TDataSet *letters = form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS;
    letters->Append();
    letters->FieldByName(QStringLiteral("LETTER_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2025, 4, 1)));
    if (start.isValid())
        letters->FieldByName(QStringLiteral("START_DATE"))
            ->SetAsDateTime(TDateTime::fromDate(start));
    if (end.isValid())
        letters->FieldByName(QStringLiteral("END_DATE"))->SetAsDateTime(TDateTime::fromDate(end));
    letters->FieldByName(QStringLiteral("LETTER_TYPE"))->SetAsString(type);
    letters->Post();
    // The refresh after the post runs from the event loop.
    QCoreApplication::processEvents();
}

// Returns net/positive/negative/other, where net is positive minus negative: two qualified
// letters, one not recommended and one of another type read "1/2/1/1". In SQL a NULL operand makes
// the whole concatenation NULL, so a single unset count turns the result into "<null>".
QString MembersLettersTest::counts(int id)
{
    return value(QStringLiteral("select REC_LETTER_COUNT || '/' || LETTERS_POSITIVE || '/' || "
                                "LETTER_NEGATIVE || '/' || LETTERS_OTHER from MEMBER where "
                                "MEMBER_TABLE_ID = %1")
                     .arg(id));
}

void MembersLettersTest::duration_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("days");
    // The expected value is the difference in days plus two: 1 to 10 March is 9 + 2 = 11, a single
    // day is 0 + 2 = 2, and 28 February to 1 March 2024 crosses the 29th, so 2 + 2 = 4. If either
    // date is missing the duration is 0.
    QTest::newRow("1 to 10 March") << QDate(2025, 3, 1) << QDate(2025, 3, 10) << 11;
    QTest::newRow("no end") << QDate(2025, 3, 1) << QDate() << 0;
    QTest::newRow("one day") << QDate(2025, 3, 1) << QDate(2025, 3, 1) << 2;
    QTest::newRow("over a leap day") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << 4;
    QTest::newRow("no start") << QDate() << QDate(2025, 3, 10) << 0;
}

void MembersLettersTest::duration()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(int, days);
    QCOMPARE(CalculateDuration(start, end), days);
}

// Member 11 gets no letter and serves as the control: its counts must still be NULL at the end,
// which shows that a recount touches only the member whose letter changed.
void MembersLettersTest::lettersCountedInTheirTransaction()
{
    addMember(10);
    addMember(11);
    TMemberForm *form = showMember(10);
    QVERIFY(form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS->Active());

    addLetter(form, letter_types::Qualified, QDate(2025, 3, 1), QDate(2025, 3, 10));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select DURATION from MEMBER_LETTER")), QStringLiteral("11"));
    QCOMPARE(counts(10), QStringLiteral("1/1/0/0"));

    addLetter(form, letter_types::Qualified, QDate(2025, 5, 1), QDate());
    addLetter(form, letter_types::NotRecommended, QDate(2025, 6, 1), QDate(2025, 6, 2));
    addLetter(form, letter_types::NonQualified, QDate(2025, 7, 1), QDate(2025, 7, 1));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The start dates rise in the order the letters were added, so sorting by them gives a fixed
    // list: 11 for the first, 0 without an end date, 1 + 2 = 3 for 1 to 2 June, and 0 + 2 = 2 for
    // the single day in July.
    QCOMPARE(value(QStringLiteral("select list(DURATION, ',') from (select DURATION from "
                                  "MEMBER_LETTER order by START_DATE)")),
             QStringLiteral("11,0,3,2"));
    QCOMPARE(counts(10), QStringLiteral("1/2/1/1"));
    QCOMPARE(form->memberPage<TMemberLettersPage>()->GetQualifiedLetterCount(), 2);
    // The refreshed member row shows the counts.
    QCOMPARE(form->memberPage<TMemberLettersPage>()->NetLettersEdit->Text(), QStringLiteral("1"));
    QCOMPARE(counts(11), QStringLiteral("<null>"));

    // Editing a letter's type recounts; deleting the last one leaves zeros.
    TDataSet *letters = form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS;
    QCOMPARE(letters->RecordCount(), 4);
    QVERIFY(letters->Locate(QStringLiteral("LETTER_TYPE"), Variant(letter_types::NotRecommended)));
    letters->Edit();
    letters->FieldByName(QStringLiteral("LETTER_TYPE"))->SetAsString(letter_types::Qualified);
    letters->Post();
    QCoreApplication::processEvents();
    // The only negative letter has become a qualified one, so positive rises from 2 to 3, negative
    // falls to 0, and net moves from 1 to 3. The letter of the third type still counts as other.
    QCOMPARE(counts(10), QStringLiteral("3/3/0/1"));
    // The dataset is fetched from the page again on each pass, and events are processed after each
    // deletion so that a queued refresh has run before IsEmpty() is asked again.
    while (!form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS->IsEmpty()) {
        form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS->Delete();
        QCoreApplication::processEvents();
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_LETTER")), QStringLiteral("0"));
    QCOMPARE(counts(10), QStringLiteral("0/0/0/0"));
}

void MembersLettersTest::letterFailureWritesNothing()
{
    addMember(12);
    addMember(13);
    TMemberForm *form = showMember(12);
    // A write that fails leaves the letter in the grid to retry, and nothing in the database.
    SetMemberLetterStatementHook([] { throw Exception(QStringLiteral("lost connection")); });
    TDataSet *letters = form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS;
    letters->Append();
    letters->FieldByName(QStringLiteral("START_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2025, 3, 1)));
    letters->FieldByName(QStringLiteral("LETTER_TYPE"))->SetAsString(letter_types::Qualified);
    bool raised = false;
    try {
        // The test calls Post() itself, so the exception arrives here and not in `m_errors`.
        // Comparing the message makes sure it is the hook's exception and not some other failure.
        letters->Post();
    } catch (const Exception &e) {
        raised = e.Message() == QStringLiteral("lost connection");
    }
    QVERIFY(raised);
    // The dataset is still inserting, so the typed values survive for another try. Cancel() then
    // drops the row, and the checks that follow read the database and not the grid.
    QCOMPARE(letters->State(), dsInsert);
    letters->Cancel();
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_LETTER")), QStringLiteral("0"));
    QCOMPARE(counts(12), QStringLiteral("<null>"));

    // The counts are part of the letter's own transaction, whoever writes it: a rolled-back
    // letter leaves none, a letter moved to another member (as a merge does) recounts both.
    {
        // Plain SQL on a separate attachment, with no window code involved, so the counting has to
        // happen in the database itself. The count is read inside the same transaction, where it
        // is already 1. After the rollback it must be NULL again, together with the letter.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        a.executeImmediate(t, QStringLiteral("insert into MEMBER_LETTER (ID, MEMBER_TABLE_ID, "
                                             "LETTER_TYPE) values (900, 12, 'QUALIFIED')"));
        QCOMPARE(a.queryValue(t, QStringLiteral("select LETTERS_POSITIVE from MEMBER where "
                                                "MEMBER_TABLE_ID = 12"))
                     .toString(),
                 QStringLiteral("1"));
        t.rollback();
    }
    QCOMPARE(counts(12), QStringLiteral("<null>"));
    exec(QStringLiteral("insert into MEMBER_LETTER (ID, MEMBER_TABLE_ID, LETTER_TYPE) values "
                        "(901, 12, 'NOT RECOMMENDED')"));
    QCOMPARE(counts(12), QStringLiteral("-1/0/1/0"));
    // The old member drops to zeros and not back to NULL, because a recount writes 0 where no
    // letters are left. The new member takes over the net of 0 - 1 = -1.
    exec(QStringLiteral("update MEMBER_LETTER set MEMBER_TABLE_ID = 13 where ID = 901"));
    QCOMPARE(counts(12), QStringLiteral("0/0/0/0"));
    QCOMPARE(counts(13), QStringLiteral("-1/0/1/0"));
}

// `open` tells whether the key opens the dialog and `first` is the character its search starts
// with, empty for none. Backspace and period on a row with a code start from that code's first
// letter, so VOTER gives V and BOARD gives B. On an empty row Backspace gives nothing and period
// gives itself. A letter or digit stands for itself whatever the row holds, so R on BOARD gives R.
void MembersLettersTest::reportCodeKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("altOrCtrl");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("first");
    QTest::newRow("Backspace, empty row")
        << int(Qt::Key_Backspace) << false << QString() << true << QString();
    QTest::newRow("Backspace on VOTER") << int(Qt::Key_Backspace) << false
                                        << QStringLiteral("VOTER") << true << QStringLiteral("V");
    QTest::newRow("period, empty row")
        << int(Qt::Key_Period) << false << QString() << true << QStringLiteral(".");
    QTest::newRow("period on BOARD")
        << int(Qt::Key_Period) << false << QStringLiteral("BOARD") << true << QStringLiteral("B");
    QTest::newRow("letter") << int(Qt::Key_R) << false << QStringLiteral("BOARD") << true
                            << QStringLiteral("R");
    QTest::newRow("digit") << int(Qt::Key_0) << false << QString() << true << QStringLiteral("0");
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << true << QString() << false << QString();
    QTest::newRow("space") << int(Qt::Key_Space) << false << QString() << false << QString();
    QTest::newRow("F1") << int(Qt::Key_F1) << false << QString() << false << QString();
    // The left brace is character 123, one past the upper limit of 122, so this row pins the edge
    // of the accepted range.
    QTest::newRow("brace above 122")
        << int(Qt::Key_BraceLeft) << false << QString() << false << QString();
}

void MembersLettersTest::reportCodeKey()
{
    QFETCH(int, key);
    QFETCH(bool, altOrCtrl);
    QFETCH(QString, current);
    QFETCH(bool, open);
    QFETCH(QString, first);
    const TReportCodeKey action = ReportCodeKey(key, altOrCtrl, current);
    QCOMPARE(action.Open, open);
    // A null QChar turned into a QString gives a string of one null character, not an empty one,
    // so "no first key" is mapped by hand before comparing.
    QCOMPARE(action.FirstKey.isNull() ? QString() : QString(action.FirstKey), first);
}

void MembersLettersTest::backspaceOnEmptyRow()
{
    addMember(20);
    for (const char *code : {"BOARD", "RETIREE", "VOTER"})
        exec(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('%1', "
                            "'Code %1')")
                 .arg(QLatin1String(code)));
    TMemberForm *form = showMember(20);
    form->MainPageControl->SetActivePage(form->ReportCodesTab);
    QVERIFY(form->MemberReportCodeSDS->Active());
    QVERIFY(form->MemberReportCodeSDS->IsEmpty());
    QString caption, current, search;
    // The dialog's values are copied out and compared after it has closed. A failed QCOMPARE
    // inside the lambda would leave only the lambda, and the dialog can no longer be relied on
    // once the key click has returned.
    onDialog<TMemberReportCodeDlg>([&](TMemberReportCodeDlg *dialog) {
        caption = dialog->Caption();
        current = dialog->CurrentCode();
        search = dialog->CurrentSearch;
        dialog->SetPresent(QStringLiteral("VOTER"), true);
        dialog->SetModalResult(mrOk);
    });
    QTest::keyClick(form->memberPage<TMemberLettersPage>()->ReportCodeCustomEdit,
                    Qt::Key_Backspace);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(caption, SReportCodesCaption + form->GetFullName());
    // Backspace on an empty row passes no search text, so the dialog stands on BOARD, the first of
    // the three codes.
    QCOMPARE(current, QStringLiteral("BOARD"));
    QCOMPARE(search, QString());
    // The key went to the dialog, not to the field; the new code shows at once.
    QCOMPARE(value(QStringLiteral("select list(CATEGORY_CODE) from MEMBER_CODE")),
             QStringLiteral("VOTER"));
    QCOMPARE(form->memberPage<TMemberLettersPage>()->ReportCodeCustomEdit->Text(),
             QStringLiteral("VOTER"));

    // A letter key starts the dialog's search there.
    onDialog<TMemberReportCodeDlg>(
        [&](TMemberReportCodeDlg *dialog) { current = dialog->CurrentCode(); });
    // This step only reads the current code and sets no result, so onDialog cancels the dialog and
    // VOTER stays the member's code.
    QTest::keyClick(form->memberPage<TMemberLettersPage>()->ReportCodeCustomEdit, Qt::Key_R);
    QCOMPARE(current, QStringLiteral("RETIREE"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersLettersTest::untickAllAndOneTransaction()
{
    addMember(21);
    addMember(22);
    for (const char *code : {"BOARD", "RETIREE", "VOTER"})
        exec(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('%1', "
                            "'Code %1')")
                 .arg(QLatin1String(code)));
    for (const char *row : {"21, 'BOARD'", "21, 'VOTER'", "22, 'BOARD'"})
        exec(QStringLiteral("INSERT INTO MEMBER_CODE (MEMBER_TABLE_ID, CATEGORY_CODE) VALUES (%1)")
                 .arg(QLatin1String(row)));
    TMemberForm *form = showMember(21);
    // LIST over no rows gives NULL, which value() would report as "<null>". The coalesce turns it
    // into an empty string, so the last check can compare with an empty QString.
    const QString codesOf21 =
        QStringLiteral("select coalesce(list(CATEGORY_CODE), '') from (select CATEGORY_CODE from "
                       "MEMBER_CODE where MEMBER_TABLE_ID = 21 order by 1)");

    // Untick both and tick RETIREE, with the second statement failing: nothing changes.
    auto retick = [](TMemberReportCodeDlg *dialog) {
        dialog->SetPresent(QStringLiteral("BOARD"), false);
        dialog->SetPresent(QStringLiteral("VOTER"), false);
        dialog->SetPresent(QStringLiteral("RETIREE"), true);
        dialog->SetModalResult(mrOk);
    };
    int statements = 0;
    // The hook runs once for each statement of the save and throws at the second. One statement
    // has then already been carried out, so finding BOARD and VOTER unchanged proves that it was
    // rolled back with the rest.
    SetMemberLetterStatementHook([&statements] {
        if (++statements == 2)
            throw Exception(QStringLiteral("lost connection"));
    });
    onDialog<TMemberReportCodeDlg>(retick);
    // The double-click handler is called directly and returns only after the dialog has closed and
    // its changes were saved or refused. The database can therefore be checked on the next lines.
    form->memberPage<TMemberLettersPage>()->CodeGridRC->OnDblClick(
        form->memberPage<TMemberLettersPage>()->CodeGridRC);
    QCOMPARE(errors(), QStringLiteral("lost connection"));
    QCOMPARE(value(codesOf21), QStringLiteral("BOARD,VOTER"));

    SetMemberLetterStatementHook({});
    m_errors.clear();
    onDialog<TMemberReportCodeDlg>(retick);
    form->memberPage<TMemberLettersPage>()->CodeGridRC->OnDblClick(
        form->memberPage<TMemberLettersPage>()->CodeGridRC);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(codesOf21), QStringLiteral("RETIREE"));

    // Unticking every code deletes every row of the member, and only of the member.
    onDialog<TMemberReportCodeDlg>([](TMemberReportCodeDlg *dialog) {
        for (const TReportCodeTick &tick : dialog->Ticks())
            dialog->SetPresent(tick.Code, false);
        dialog->SetModalResult(mrOk);
    });
    form->memberPage<TMemberLettersPage>()->CodeGridRC->OnDblClick(
        form->memberPage<TMemberLettersPage>()->CodeGridRC);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(value(codesOf21), QString());
    QCOMPARE(value(QStringLiteral("select list(MEMBER_TABLE_ID || ':' || CATEGORY_CODE) from "
                                  "MEMBER_CODE")),
             QStringLiteral("22:BOARD"));
    QVERIFY(form->MemberReportCodeSDS->IsEmpty());
}

// init() has emptied CATEGORY_CODE, so there is nothing to tick. No dialog step is scheduled,
// because the double click has to end with the message instead of opening the dialog.
void MembersLettersTest::noReportCodes()
{
    addMember(23);
    TMemberForm *form = showMember(23);
    form->memberPage<TMemberLettersPage>()->CodeGridRC->OnDblClick(
        form->memberPage<TMemberLettersPage>()->CodeGridRC);
    QCOMPARE(errors(), SNoReportCodes);
}

void MembersLettersTest::memberReport()
{
    FakeReportEngine engine;
    SetReportPackEngine(&engine);
    GlobalOptionByName(QStringLiteral("StandardReportDirectory"))->SetAsString(m_reports.path());
    // An empty file is enough, since the fake report does not read it and only its presence
    // matters. The offshore report is left out on purpose, so that the first member runs into the
    // missing file.
    QFile plain(QDir(m_reports.path()).filePath(SMemberReport));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // An offshore member without the offshore report: refused with the path.
    addMember(30, QStringLiteral("1"));
    TMemberForm *form = showMember(30);
    form->ReportButton->OnClick(form->ReportButton);
    QCOMPARE(errors(), SMissingReportFile + QDir(m_reports.path()).filePath(SMemberReportOffshore));
    QCOMPARE(engine.report->printed, 0);
    // The first window is removed so that member 31 is tested in a window of its own.
    delete form;

    // Another division prints the plain report with the member's key, on the printer.
    m_errors.clear();
    addMember(31, QStringLiteral("2"));
    form = showMember(31);
    form->ReportButton->OnClick(form->ReportButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(engine.report->file, QDir(m_reports.path()).filePath(SMemberReport));
    QCOMPARE(engine.report->parameters, QStringList{QStringLiteral("MTID=31")});
    QCOMPARE(engine.report->device, QStringLiteral("Printer"));
    QCOMPARE(engine.report->printed, 1);

    // A report the engine cannot render counts as missing.
    engine.report->failLoad = true;
    form->ReportButton->OnClick(form->ReportButton);
    QCOMPARE(errors(), SMissingReportFile + QDir(m_reports.path()).filePath(SMemberReport));
    QCOMPARE(engine.report->printed, 1);
}

void MembersLettersTest::mergeLetter()
{
    FakeLettersEngine engine;
    SetLettersLabelsEngine(&engine);
    addMember(40);
    TMemberForm *form = showMember(40);
    // The button hands over the letter group M, a condition that picks this member only, and the
    // window's document manager, with saving to documents turned off.
    form->LetterBtn->OnClick(form->LetterBtn);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(engine.form->calls,
             QStringList{QStringLiteral("M|Member.Member_Table_ID=40|DocumentManager|F")});
    form->memberPage<TMemberLettersPage>()->PrintLetter();
    QCOMPARE(engine.form->calls.last(),
             QStringLiteral("WELCOME|Member.Member_Table_ID=40|preview"));
    // The window made the merge form, so closing it frees that form.
    QVERIFY(MergeProcessForm);
    form->Close();
    // Lets work queued by closing the window run before the check. The fake engine still holds the
    // form, so what is checked is that the global pointer was cleared, not that the object was
    // destroyed.
    QCoreApplication::processEvents();
    QVERIFY(!MergeProcessForm);
}

void MembersLettersTest::dateLock()
{
    addMember(50);
    TMemberForm *form = showMember(50);
    TDBDateTimePicker *picker = form->MemberDateTimePicker;
    QVERIFY(!picker->isEnabled());
    QVERIFY(picker->ReadOnly());
    QVERIFY(!form->memberPage<TMemberLettersPage>()->EditMemberDate->Checked());
    QCOMPARE(form->memberPage<TMemberLettersPage>()->EditMemberDate->Caption(), SEditMemberDate);
    // The menu item works as a switch. The first click enables the picker, lifts read-only and
    // turns on its calendar, the second click locks it again, and the item's check mark must agree
    // with the lock each time.
    form->memberPage<TMemberLettersPage>()->EditMemberDate->OnClick(
        form->memberPage<TMemberLettersPage>()->EditMemberDate);
    QVERIFY(picker->isEnabled());
    QVERIFY(!picker->ReadOnly());
    QVERIFY(picker->calendarPopup());
    QVERIFY(form->memberPage<TMemberLettersPage>()->EditMemberDate->Checked());
    form->memberPage<TMemberLettersPage>()->EditMemberDate->OnClick(
        form->memberPage<TMemberLettersPage>()->EditMemberDate);
    QVERIFY(!picker->isEnabled());
    QVERIFY(picker->ReadOnly());
    QVERIFY(!form->memberPage<TMemberLettersPage>()->EditMemberDate->Checked());
    // The applicant date has its own lock.
    QVERIFY(!form->ApplicantDateEdit->isEnabled());
    form->memberPage<TMemberLettersPage>()->ApplicantDateEditMenuItem->OnClick(
        form->memberPage<TMemberLettersPage>()->ApplicantDateEditMenuItem);
    QVERIFY(form->ApplicantDateEdit->isEnabled());
    QVERIFY(!picker->isEnabled());
}

void MembersLettersTest::labelLines_data()
{
    QTest::addColumn<QString>("mi");
    QTest::addColumn<QString>("address2");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("middle initial")
        << QStringLiteral("Q") << QStringLiteral("Apt 4")
        << QStringList{QStringLiteral("Ann Q Walker"), QStringLiteral("12 Dock St"),
                       QStringLiteral("Apt 4"), QStringLiteral("Houston TX 77001")};
    // Without a middle initial the name must have a single space between its parts. An empty
    // second address line is kept as a blank line, so both labels have four lines and the city
    // stays on the last one.
    QTest::newRow("no middle initial")
        << QString() << QString()
        << QStringList{QStringLiteral("Ann Walker"), QStringLiteral("12 Dock St"), QString(),
                       QStringLiteral("Houston TX 77001")};
}

void MembersLettersTest::labelLines()
{
    QFETCH(QString, mi);
    QFETCH(QString, address2);
    QFETCH(QStringList, lines);
    QCOMPARE(MemberLabelLines(QStringLiteral("Ann"), mi, QStringLiteral("Walker"),
                              QStringLiteral("12 Dock St"), address2, QStringLiteral("Houston"),
                              QStringLiteral("TX"), QStringLiteral("77001")),
             lines);
}

void MembersLettersTest::otherMemberships()
{
    addMember(70, QStringLiteral("1"));
    addMember(71, QStringLiteral("2"));
    addMember(72, QStringLiteral("2"));
    // All three members have the same MEMBER_ID, but only 70 and 71 share an E_MEMBER_ID. Member
    // 72 must therefore come out as having no other record, which shows that MEMBER_ID is not what
    // links them.
    exec(QStringLiteral("update MEMBER set E_MEMBER_ID = 'E-1' where MEMBER_TABLE_ID in (70, 71)"));
    TMemberForm *form = showMember(70);
    QVERIFY(form->bbMultipleRecords->isVisibleTo(form));
    QString caption;
    int rows = 0;
    onDialog<TGetMeADuplicateMemberRecordDlg>([&](TGetMeADuplicateMemberRecordDlg *dialog) {
        caption = dialog->Caption();
        rows = dialog->MultipleRecordQuery()->RecordCount();
        dialog->SetModalResult(mrOk);
    });
    form->bbMultipleRecords->OnClick(form->bbMultipleRecords);
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    QCOMPARE(caption, getmeaduplicatemember_messages::SCaption);
    // One row, because the member already on screen is not offered as another record. Closing with
    // OK moves the window to the row the dialog stands on, which is 71.
    QCOMPARE(rows, 1);
    QCOMPARE(form->MemberTableID(), 71);

    // A member with no other record is told how to add one.
    form->GetMemberRecord(QStringLiteral("72"));
    QString prompt;
    onDialog<TGetMeADuplicateMemberRecordDlg>([&](TGetMeADuplicateMemberRecordDlg *dialog) {
        prompt = dialog->PromptLabel->Caption();
        dialog->SetModalResult(mrOk);
    });
    // The handler is called directly and not through the button. The dialog still opens, to show
    // how a record is added, and closing it with OK must leave the window on member 72, as there
    // is no row to move to.
    form->memberPage<TMemberLettersPage>()->bbMultipleRecordsClick(form->bbMultipleRecords);
    QCOMPARE(prompt, SNoOtherMembership);
    QCOMPARE(form->MemberTableID(), 72);
}

void MembersLettersTest::vesselList()
{
    // init() does not clear this table, so the test empties it itself. Otherwise rows already in
    // the database would show up in the lists compared below.
    exec(QStringLiteral("delete from EMPLOYER_VESSEL"));
    for (const char *employer : {"E1", "E2"})
        exec(QStringLiteral("UPDATE OR INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, "
                            "DIVISION_CODE) VALUES ('%1', 'Employer %1', '7')")
                 .arg(QLatin1String(employer)));
    for (const char *vessel : {"'E1', 'V1', 'F'", "'E1', 'V3', 'T'", "'E2', 'V2', 'F'"})
        exec(QStringLiteral("INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE, "
                            "INACTIVE_VESSEL) VALUES (%1)")
                 .arg(QLatin1String(vessel)));
    addMember(80, QStringLiteral("2"));
    addMember(81, QStringLiteral("2"));
    exec(QStringLiteral("update MEMBER set EMPLOYER_CODE = 'E1' where MEMBER_TABLE_ID = 80"));
    // Runs the drop-down handler before reading the list, as opening the combo would, and opens
    // the dataset only if it is still closed. The codes are sorted because the test is about which
    // vessels are offered, not in what order.
    auto listed = [](TMemberForm *form) {
        form->VesselLookupCombo->OnDropDown(form->VesselLookupCombo);
        TDataSet *vessels = form->VesselLookupBDS;
        if (!vessels->Active())
            vessels->Open();
        QStringList codes;
        for (vessels->First(); !vessels->Eof(); vessels->Next())
            codes << vessels->FieldByName(QStringLiteral("VESSEL_CODE"))->AsString();
        codes.sort();
        return codes.join(QLatin1Char(','));
    };
    TMemberForm *form = showMember(80);
    // Member 80 works for E1, so V2 of the other employer is left out, and V3 is left out because
    // it is marked inactive. Member 81 below has no employer and is offered the active vessels of
    // both, V1 and V2.
    QCOMPARE(listed(form), QStringLiteral("V1"));
    form->GetMemberRecord(QStringLiteral("81"));
    QCOMPARE(listed(form), QStringLiteral("V1,V2"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
}

void MembersLettersTest::notesAndScreenshot()
{
    addMember(60);
    TMemberForm *form = showMember(60);
    addLetter(form, letter_types::Qualified, QDate(2025, 3, 1), QDate(2025, 3, 10));
    addLetter(form, letter_types::Qualified, QDate(2025, 4, 2), QDate(2025, 4, 30));
    addLetter(form, letter_types::NotRecommended, QDate(2025, 5, 5), QDate());
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));

    // A note goes in through the note editor; Cancel there changes nothing.
    QVERIFY(form->memberPage<TMemberLettersPage>()->LettersOfRecommendationSDS->Locate(
        QStringLiteral("END_DATE"), Variant(QDate(2025, 4, 30))));
    onDialog<TLetterNoteEditorForm>([](TLetterNoteEditorForm *editor) {
        QCOMPARE(editor->Caption(), SNoteEditor);
        editor->MainMemo->SetText(QStringLiteral("Chief mate: steady, reliable."));
        // mrYes is the result that makes the editor's text go into the letter. The second editor
        // below is given text but no result, so onDialog cancels it and "discarded" must not reach
        // the database.
        editor->SetModalResult(mrYes);
    });
    form->memberPage<TMemberLettersPage>()->LetterOfRecommendationNote->OnClick(
        form->memberPage<TMemberLettersPage>()->LetterOfRecommendationNote);
    QCoreApplication::processEvents();
    onDialog<TLetterNoteEditorForm>(
        [](TLetterNoteEditorForm *editor) { editor->MainMemo->SetText(QStringLiteral("discarded")); });
    form->memberPage<TMemberLettersPage>()->LetterOfRecommendationNote->OnClick(
        form->memberPage<TMemberLettersPage>()->LetterOfRecommendationNote);
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(errors()));
    // The query lists the notes of all letters, so a note written to a second letter would
    // lengthen the text and fail the comparison just as a changed one would.
    QCOMPARE(value(QStringLiteral("select list(cast(NOTES as varchar(100))) from MEMBER_LETTER "
                                  "where NOTES is not null")),
             QStringLiteral("Chief mate: steady, reliable."));

    form->MainPageControl->SetActivePage(form->MembershipTab);
    form->resize(1100, 700);
    QCoreApplication::processEvents();
    const QString target = qEnvironmentVariable("TH_SHOT_DIR");
    // The picture is written only when TH_SHOT_DIR names a folder, so an ordinary run leaves no
    // file behind.
    if (!target.isEmpty())
        QVERIFY(form->grab().save(QDir(target).filePath(QStringLiteral("member-letters.png"))));
    // Two qualified letters less one not recommended give a net of 1, read here from the window
    // and not from the database.
    QCOMPARE(form->memberPage<TMemberLettersPage>()->NetLettersEdit->Text(), QStringLiteral("1"));
}

QTEST_MAIN(MembersLettersTest)
#include "tst_members_letters.moc"
