// Member selection lists, the membership-card, address-export and applicants-to-members tools,
// and the report-code groups, on an embedded database.

#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/GenutilExport.h"
#include "framework/core/Ini.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/PrinterRouting.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/lists/ApplicantsToMembers.h"
#include "members/lists/IdentificationCards.h"
#include "members/lists/MemberExportUtility.h"
#include "members/lists/ReportCodeGroups.h"
#include "members/lists/core/MemberListRules.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Colors.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"
#include "reportwriter/kzwReportPack.h"

#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <tuple>

using namespace facadetest;
using namespace members::lists;
using testsupport::TestDatabase;

namespace {
// init() sets this moment as the environment's clock before each test. The applicants test
// nevertheless compares with Date(), so it doesn't repeat this day as a literal.
const QDateTime ListsNow(QDate(2025, 5, 15), QTime(9, 30));

/// The printer routing: notes each job type asked for and answers as told.
struct ListsRouting : TzbvPrinter
{
    // Kept in the order asked. The card test compares the whole list, so a second request for a
    // printer would show up as an extra entry.
    QStringList jobs;
    // False plays the part of a job type without a usable printer; cardsPrintOnRoutedPrinter sets
    // it from its "routed" column.
    bool answer = true;
    bool SetCurrentPrinter(const QString &JobType, bool) override
    {
        // Noted before answering, so a refused request is on record too. The "no routed printer"
        // row depends on that.
        jobs << JobType;
        return answer;
    }
    TField *FieldByName(const QString &, const QString &) override { return nullptr; }
    int GetDuplexMode() override { return 1; }
};

// Hands out a pointer to its own member, so the object has to outlive its registration through
// SetReportPrinting().
struct ListsPrinting : IReportPrinting
{
    ListsRouting routing;
    TzbvPrinter *Routing() override { return &routing; }
    // The card test expects this name at the end of the report's "print" entry.
    QString CurrentPrinterName() override { return QStringLiteral("Card Printer"); }
};

/// A report that notes what it printed and on which printer.
struct ListsFakeReport : reportpack::TkzwPackReport
{
    // Parameters and prints share one list, so a comparison also checks that the parameter was set
    // before printing.
    QStringList log;
    // Does nothing, so the template names in the test need no files behind them.
    void LoadTemplate() override {}
    void SetParameter(const QString &Name, const QString &Value) override
    {
        log << Name + u'=' + Value;
    }
    void Print() override
    {
        // File and printer names are read at the moment of printing, so the entry shows what the
        // caller had set by then.
        log << QStringLiteral("print ") + TemplateFileName() + QStringLiteral(" on ") +
                   PrinterName();
    }
};

// Returns the same report from each CreateReport() call. The test can thus read the log after the
// dialog has finished, and entries from several reports would pile up in that one log.
struct ListsFakeEngine : reportpack::TkzwReportPackEngine
{
    std::shared_ptr<ListsFakeReport> report = std::make_shared<ListsFakeReport>();
    std::shared_ptr<IReportPackReport> CreateReport() override { return report; }
};

/// Clicks the grid's title over `field`.
void clickTitle(TzbvDBGrid *grid, const QString &field)
{
    // Searches the columns the grid shows at present, ignoring case. A column without a field is
    // passed over.
    for (int column = 0; column < grid->Model()->columnCount(); ++column)
        if (TField *f = grid->Model()->fieldAt(column);
            f && f->FieldName().compare(field, Qt::CaseInsensitive) == 0) {
            // Emits the header's signal itself instead of faking a mouse click, so it works for a
            // dialog that was never shown, as in selectionTitleSort.
            emit grid->horizontalHeader()->sectionClicked(column);
            return;
        }
    // QFAIL returns from this helper only; the calling test is marked as failed but runs on.
    QFAIL(qPrintable(QStringLiteral("no title over ") + field));
}

// Finds a column the way clickTitle() does, but answers -1 when the field has no title. Callers
// check for that before they use the number as a column.
int titleColumn(TzbvDBGrid *grid, const QString &field)
{
    for (int column = 0; column < grid->Model()->columnCount(); ++column)
        if (TField *f = grid->Model()->fieldAt(column);
            f && f->FieldName().compare(field, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// Reads the keys in the dataset's current order, which is how the sort tests see the effect of an
// index. It leaves the cursor at the end, so don't count on the current row afterwards.
QList<int> datasetKeys(TDataSet *ds)
{
    QList<int> keys;
    for (ds->First(); !ds->Eof(); ds->Next())
        keys << ds->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger();
    return keys;
}
} // namespace

// One database, connection and main frame serve all tests. init() empties the tables and resets
// the program-wide flags, and cleanup() deletes the forms and checks the prompts. A slot ending in
// _data supplies the rows for the test of the same name.
class MembersListsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void selectionDuplicateAddAsks();
    void importListsNoMatchAndDuplicate();
    void encryptedModeRefusesOldQuery();
    void exportLine_data();
    void exportLine();
    void exportFileRoundTrips();
    void makeMembersOneTransaction();
    void addGroupAddsOnlyNewMembers();
    void groupsNoneDefinedAndDuplicatePick();
    void groupRemovalIsAtomic();
    void selectionTitleSort_data();
    void selectionTitleSort();
    void groupTitleSortColourAndSaved();
    void cardsPrintOnRoutedPrinter_data();
    void cardsPrintOnRoutedPrinter();
    void closingFreesTheWindow_data();
    void closingFreesTheWindow();

private:
    void exec(const QString &sql) { run(*m_db, sql); }
    QString value(const QString &sql);
    void addMember(int id, const QString &memberId, const QString &type, const QString &mi,
                   const QString &address);
    /// Three members whose ID order (10, 12, 11) differs from their name order (11, 12, 10).
    void addSortMembers();
    // The form comes back as a bare pointer. Tests normally leave it alone, since cleanup()
    // deletes the forms other than FormUtility and m_main.
    template <class T> T *makeForm()
    {
        auto *form = TForm::Create<T>(m_main);
        return form;
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Built with a pointer to m_owner and declared after it, so it would be destroyed first;
    // cleanupTestCase() closes and releases it earlier still.
    std::unique_ptr<TzbvDatabase> m_connection;
    // Registry storage for the whole run, not for one test: init() doesn't clear it, so settings a
    // form saves are there for the next test.
    QTemporaryDir m_registry;
    QTemporaryDir m_files;
    // Answers message and input boxes from a script. An expectation has to be queued before the
    // call that raises the prompt, because the answer is needed inside that call.
    ScriptedPromptService m_prompts;
    TForm *m_main = nullptr;
};

void MembersListsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    membertest::setUpScreen();
    // Storage and prompt service are switched before the first form exists, so no form reads real
    // settings or opens a real message box.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    m_db = std::make_unique<TestDatabase>();
    // UPDATE OR INSERT works whether or not the row is there already. The export test needs it to
    // get "Female" for 'F', and init() leaves this table alone, so once is enough.
    exec(QStringLiteral("UPDATE OR INSERT INTO GENDER_LOOKUP VALUES ('F', 'Female')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // Takes the database and the program folder by reference, so both have to be made first.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_main = membertest::makeMainFrame(1200, 900);
}

void MembersListsTest::cleanupTestCase()
{
    // The application lets go of the main form before it is deleted, so it isn't left holding a
    // dangling pointer.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // The service is m_prompts, a member of this object, so the global pointer must be cleared
    // before the object goes.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void MembersListsTest::init()
{
    // MEMBER_CODE ties members to report codes, so it is emptied before CATEGORY_CODE and MEMBER.
    // In this order no linking row is left pointing at a deleted one.
    for (const char *table : {"MEMBER_CODE", "CATEGORY_CODE", "MEMBER_ACTIVITY", "MEMBER"})
        exec(QStringLiteral("delete from ") + QLatin1String(table));
    m_folder->environment.setNow(ListsNow);
    // Both flags are global, and some tests turn them on without turning them off again. Without
    // this reset the result of a test would depend on which one ran before it.
    SetMainWindowEncryptedSSN(false);
    SetMainWindowFullSSNAuthorized(false);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Drops what a failed test may have left in the script, so it can't answer a prompt in the
    // next one.
    m_prompts.clear();
}

void MembersListsTest::cleanup()
{
    // Forms go first, while FormUtility and INIForm still exist, so their destructors can still
    // reach both globals.
    membertest::deleteFormsExcept({FormUtility, m_main});
    // A prompt nobody expected fails the test here, and the next check fails it for an expected
    // prompt that never came. Each expectMessage() is therefore an assertion as well as an answer.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

QString MembersListsTest::value(const QString &sql)
{
    // Uses an attachment and transaction of its own, so it sees committed data only. That is what
    // gives the rollback checks their meaning: uncommitted work on the program's connection
    // doesn't show here.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // NULL gets a text of its own, so a comparison can tell it from an empty string.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void MembersListsTest::addMember(int id, const QString &memberId, const QString &type,
                                 const QString &mi, const QString &address)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Only the five parameters vary; name, city, gender and the rest are the same for each member.
    // An empty middle initial is stored as NULL, which the export test later expects back as an
    // empty field.
    a.execute(
        t,
        QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                       "MEMBER_STATUS_CODE, MEMBER_TYPE_CODE, BAD_ADDRESS, LAST_NAME_MIXED, "
                       "FIRST_NAME_MIXED, MI, ADDRESS_1_MIXED, CITY_MIXED, STATE, "
                       "POSTAL_CODE, COUNTRY, GENDER) VALUES (?, ?, '7', 'A', ?, 'T', "
                       "'Walker', 'Ann', ?, ?, 'Tacoma', 'WA', '98402', 'USA', 'F')"),
        {id, memberId, type, mi.isEmpty() ? fb::Value() : fb::Value(mi), address});
    // The program reads through another connection and would not see the row without this commit.
    t.commit();
}

// ------------------------------------------------------------------ selection lists

void MembersListsTest::selectionDuplicateAddAsks()
{
    addMember(10, QStringLiteral("123-456-789"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    auto *dlg = makeForm<TCustMemberSelectionDlg>();
    // Nothing has been looked up yet, so Add only shows the message. The lookup below doesn't list
    // the member by itself; the following click on Add does.
    m_prompts.expectMessage(mrOk, memberselection_messages::SNoMemberSelected);
    dlg->AddButton->Click();
    dlg->RefreshLookupQuery(QStringLiteral("123-456-789"), 0);
    dlg->AddButton->Click();
    QCOMPARE(dlg->MemberCDS->RecordCount(), 1);
    QCOMPARE(dlg->MemberCDS->FieldByName(QStringLiteral("FullName"))->AsString(),
             QStringLiteral("WALKER, ANN (A)"));
    // The same person again: asked, and No keeps one row; Yes adds a second.
    dlg->RefreshLookupQuery(QStringLiteral("123-456-789"), 0);
    m_prompts.expectMessage(mrNo, memberselection_messages::SEntryExists);
    dlg->AddButton->Click();
    QCOMPARE(dlg->MemberCDS->RecordCount(), 1);
    // No new lookup comes before this click: after a No the found member is still the one that Add
    // would take.
    m_prompts.expectMessage(mrYes, memberselection_messages::SEntryExists);
    dlg->AddButton->Click();
    QCOMPARE(dlg->MemberCDS->RecordCount(), 2);
}

// Three lines go in; one member and two problems come out. Unlike the Add button, the import
// doesn't ask about a duplicate but records it, so no prompt is expected for it.
void MembersListsTest::importListsNoMatchAndDuplicate()
{
    addMember(10, QStringLiteral("123-456-789"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    const QString path = m_files.filePath(QStringLiteral("ids.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line matches member 10. The second matches nobody and has extra columns, which
    // must come back whole in ProblemString. The third repeats the first and becomes the second
    // problem.
    file.write("123-456-789\r\n999-999-999,2025-01-01,hello\r\n123-456-789\r\n");
    file.close();
    auto *dlg = makeForm<TCustMemberSelectionDlg>();
    // The problems are shown in a modal viewer; close it once it is up.
    QTimer::singleShot(0, qApp, [] {
        // Has to be queued before ImportFile(), which doesn't return while the viewer is open; the
        // viewer's own event loop then runs it. The cast leaves any modal window that isn't a
        // TForm untouched.
        if (auto *modal = qobject_cast<TForm *>(QApplication::activeModalWidget()))
            modal->SetModalResult(mrOk);
    });
    QVERIFY(dlg->ImportFile(path));
    QCOMPARE(dlg->MemberCDS->RecordCount(), 1);
    QCOMPARE(dlg->ImportProblemCDS->RecordCount(), 2);
    dlg->ImportProblemCDS->First();
    QCOMPARE(dlg->ImportProblemCDS->FieldByName(QStringLiteral("ProblemType"))->AsString(),
             memberselection_messages::SNoMatch);
    QCOMPARE(dlg->ImportProblemCDS->FieldByName(QStringLiteral("ProblemString"))->AsString(),
             QStringLiteral("999-999-999,2025-01-01,hello"));
    dlg->ImportProblemCDS->Next();
    QCOMPARE(dlg->ImportProblemCDS->FieldByName(QStringLiteral("ProblemType"))->AsString(),
             memberselection_messages::SDuplicate);

    // A file that can't be opened gives a message and a false result, not an exception.
    m_prompts.expectMessage(mrOk, memberselection_messages::SOpenError);
    QVERIFY(!dlg->ImportFile(m_files.filePath(QStringLiteral("missing.csv"))));
}

void MembersListsTest::encryptedModeRefusesOldQuery()
{
    addMember(10, QStringLiteral("000-00-6789"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    // Set before either form is made, so both are created and queried in encrypted mode.
    SetMainWindowEncryptedSSN(true);
    auto *base = makeForm<TCustMemberSelectionDlg>();
    QVERIFY_THROWS_EXCEPTION(Exception, base->RefreshLookupQuery(QStringLiteral("123-45-6789"), 0));
    // The macro above checks only the exception's type. This second attempt, by key instead of by
    // ID, also checks the message text.
    try {
        base->MemberPicked(10);
        QFAIL("the base query searched in encrypted mode");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), memberselection_messages::SNotUpgradedEncrypted);
    }
    // Neither refused call may leave a row behind.
    QCOMPARE(base->MemberCDS->RecordCount(), 0);
    // The edition's query compares E_MEMBER_ID and finds members by key.
    auto *krq = makeForm<TKrqMemberSelectionDlg>();
    krq->MemberPicked(10);
    QCOMPARE(krq->MemberCDS->RecordCount(), 1);
    QCOMPARE(krq->MemberCDS->FieldByName(QStringLiteral("CITY_STATE_ZIP"))->AsString(),
             QStringLiteral("TACOMA WA 98402"));
}

// ------------------------------------------------------------------ address export

void MembersListsTest::exportLine_data()
{
    // Only the middle initial and the address vary. The second row shows the quoting: a field with
    // a comma or quote is put in quotes and its inner quotes are doubled, so "B" becomes ""B""
    // within the quoted address.
    QTest::addColumn<QString>("mi");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("line");
    QTest::newRow("no middle initial keeps its empty field")
        << ""
        << "1 Dock St"
        << "1,Ann,,Walker,,F,Female,1 Dock St,,Tacoma,WA,98402,USA,YES";
    QTest::newRow("comma and quote are quoted")
        << "Q"
        << "Pier 4, \"B\" Shed"
        << "1,Ann,Q,Walker,,F,Female,\"Pier 4, \"\"B\"\" Shed\",,Tacoma,WA,98402,USA,YES";
}

void MembersListsTest::exportLine()
{
    QFETCH(QString, mi);
    QFETCH(QString, address);
    QFETCH(QString, line);
    // The values stand in the order of the line's columns: the ID at position 0, the middle
    // initial at 2, the address at 7, and at 13 the flag, where true is written as YES.
    TAddressExportRow row{QStringLiteral("1"),
                          QStringLiteral("Ann"),
                          mi,
                          QStringLiteral("Walker"),
                          QString(),
                          QStringLiteral("F"),
                          QStringLiteral("Female"),
                          address,
                          QString(),
                          QStringLiteral("Tacoma"),
                          QStringLiteral("WA"),
                          QStringLiteral("98402"),
                          QStringLiteral("USA"),
                          true};
    QCOMPARE(AddressExportLine(row), line);
    // Parsing the line back must again give 14 fields. An unquoted comma in the address would make
    // 15, and dropping the empty middle initial would leave 13.
    const QVector<QStringList> back = ParseCsvRecords(line);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().size(), 14);
    QCOMPARE(back.first().at(2), mi);
    QCOMPARE(back.first().at(7), address);
}

void MembersListsTest::exportFileRoundTrips()
{
    addMember(10, QStringLiteral("123-45-6789"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("Pier 4, Shed B"));
    addMember(11, QStringLiteral("987-65-4321"), QStringLiteral("MEMBER"), QStringLiteral("Q"),
              QStringLiteral("2 Bay Rd"));
    auto *form = makeForm<TCreateMemberExportForm>();
    form->MemberPicked(10);
    form->MemberPicked(11);
    const QString path = m_files.filePath(QStringLiteral("export.csv"));
    m_prompts.expectMessage(mrOk, membertools_messages::SExportComplete);
    QVERIFY(form->ExportToFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QVector<QStringList> records = ParseCsvRecords(QString::fromUtf8(file.readAll()));
    // The header line and one record for each of the two members, in the order they were picked.
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).join(QLatin1Char(',')), SAddressExportHeader);
    // Member 10 has NULL for a middle initial. It must still take up its column, or the later
    // columns would shift to the left.
    QCOMPARE(records.at(1).at(2), QString());
    QCOMPARE(records.at(1).at(7), QStringLiteral("Pier 4, Shed B"));
    QCOMPARE(records.at(1).at(6), QStringLiteral("Female"));
    QCOMPARE(records.at(1).at(13), QStringLiteral("YES"));
    QCOMPARE(records.at(2).at(2), QStringLiteral("Q"));
    // Without full-ID authorisation only the masked ID leaves the program.
    QVERIFY(records.at(1).at(0) != QStringLiteral("123-45-6789"));
    QVERIFY(records.at(1).at(0).endsWith(QStringLiteral("6789")));

    // The form and its picks stay as they are, so the second export can only show the full ID if
    // the authorisation is looked at when exporting, not when picking.
    SetMainWindowFullSSNAuthorized(true);
    m_prompts.expectMessage(mrOk, membertools_messages::SExportComplete);
    // Writes to the same path again. The export has to replace the file: if it appended, record 1
    // would still be the masked line from the first run.
    QVERIFY(form->ExportToFile(path));
    QVERIFY(file.seek(0) || file.reset());
    file.close();
    // Opened afresh so that reading starts at the beginning of what the second export wrote.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(ParseCsvRecords(QString::fromUtf8(file.readAll())).at(1).at(0),
             QStringLiteral("123-45-6789"));
}

// ------------------------------------------------------------------ applicants to members

void MembersListsTest::makeMembersOneTransaction()
{
    addMember(10, QStringLiteral("123-45-6789"), QStringLiteral("APPLICANT"), QString(),
              QStringLiteral("1 Dock St"));
    addMember(11, QStringLiteral("987-65-4321"), QStringLiteral("APPLICANT"), QString(),
              QStringLiteral("2 Bay Rd"));
    addMember(12, QStringLiteral("111-22-3333"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("3 Bay Rd"));
    auto *dlg = makeForm<TAppsToMembersDlg>();
    // Member 12 is of type MEMBER already, so the pick gives this message and adds no row. That
    // leaves 2 rows after three picks.
    m_prompts.expectMessage(mrOk, membertools_messages::SNotAnApplicant);
    dlg->MemberPicked(12);
    dlg->MemberPicked(10);
    dlg->MemberPicked(11);
    QCOMPARE(dlg->MemberCDS->RecordCount(), 2);
    // The last row is member 11, picked after 10. Only this one gets an effective date; 10 stays
    // without, for the fallback checked further down.
    dlg->MemberCDS->Last();
    dlg->MemberCDS->Edit();
    dlg->MemberCDS->FieldByName(QStringLiteral("EFFECTIVE_DATE"))
        ->SetAsDateTime(TDateTime::fromDate(QDate(2025, 3, 1)));
    dlg->MemberCDS->Post();

    // A failure on the second row leaves nothing written and the list as it was.
    exec(QStringLiteral("CREATE EXCEPTION LISTS_INJECTED 'injected'"));
    // Fails for key 11 only. Member 10 comes first in the list, so its work is already under way
    // when the error strikes; if each row were committed by itself, the count below would be 1
    // instead of 0.
    exec(QStringLiteral("CREATE TRIGGER LISTS_FAIL FOR MEMBER_ACTIVITY BEFORE INSERT AS BEGIN "
                        "IF (NEW.MEMBER_TABLE_ID = 11) THEN EXCEPTION LISTS_INJECTED; END"));
    // Called directly instead of through Click(), so the exception reaches the test and, further
    // down, the returned count can be compared.
    QVERIFY_THROWS_EXCEPTION(Exception, dlg->MakeMembersButtonClick(nullptr));
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_ACTIVITY")), QStringLiteral("0"));
    QCOMPARE(
        value(QStringLiteral("select MEMBER_TYPE_CODE from MEMBER where MEMBER_TABLE_ID = 10")),
        QStringLiteral("APPLICANT"));
    QCOMPARE(dlg->MemberCDS->RecordCount(), 2);
    // The trigger goes before the exception it uses, because Firebird won't drop an object that
    // another still depends on.
    exec(QStringLiteral("DROP TRIGGER LISTS_FAIL"));
    exec(QStringLiteral("DROP EXCEPTION LISTS_INJECTED"));

    // The message starts with the number of members made, here 2, which is also what the call
    // returns.
    m_prompts.expectMessage(mrOk,
                            QStringLiteral("2") + membertools_messages::SApplicantsNowMembers);
    QCOMPARE(dlg->MakeMembersButtonClick(nullptr), 2);
    QCOMPARE(dlg->MemberCDS->RecordCount(), 0);
    // The row without an effective date becomes a member as of today.
    QCOMPARE(value(QStringLiteral("select cast(ACTIVITY_DATE as date) from MEMBER_ACTIVITY where "
                                  "MEMBER_TABLE_ID = 10")),
             Date().toDate().toString(Qt::ISODate));
    QCOMPARE(value(QStringLiteral("select cast(ACTIVITY_DATE as date) from MEMBER_ACTIVITY where "
                                  "MEMBER_TABLE_ID = 11")),
             QStringLiteral("2025-03-01"));
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER where MEMBER_TYPE_CODE = 'MEMBER' "
                                  "and MEMBER_TABLE_ID in (10, 11)")),
             QStringLiteral("2"));
    // The two sides of the limit: day number 10 still counts as no date and gives way to the
    // second argument, 45000, while 11 is kept as it is.
    QCOMPARE(MembershipEffectiveDate(TDateTime(10), TDateTime(45000)).value(), 45000.0);
    QCOMPARE(MembershipEffectiveDate(TDateTime(11), TDateTime(45000)).value(), 11.0);
}

// ------------------------------------------------------------------ membership cards

void MembersListsTest::addGroupAddsOnlyNewMembers()
{
    // The IDs run from 000-00-0010 to 000-00-0012. Each member's activity row further down uses
    // the member's number for both of its keys.
    for (int id : {10, 11, 12})
        addMember(id, QStringLiteral("000-00-00%1").arg(id), QStringLiteral("MEMBER"), QString(),
                  QStringLiteral("1 Dock St"));
    // 10 and 11 joined after the cut-off, 12 before it.
    for (const auto &[id, date] :
         {std::pair{10, "2025-05-02"}, std::pair{11, "2025-05-03"}, std::pair{12, "2025-04-01"}})
        exec(QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                            "MEMBER_TABLE_ID, ACTIVITY_DATE, ACTIVITY_CODE, NEW_VALUE) VALUES "
                            "(%1, %1, '%2', 'MEMBER TYPE', 'MEMBER')")
                 .arg(id)
                 .arg(QLatin1String(date)));
    auto *dlg = makeForm<TIdentificationCardsDlg>();
    // With nobody listed the cards button gives this message and prints nothing.
    m_prompts.expectMessage(mrOk, membertools_messages::SNoMembersSelected);
    dlg->CardsButton->Click();
    // Picked by hand first, so the group found below overlaps with the list.
    dlg->MemberPicked(10);
    const TDateTime cutOff = TDateTime::fromDate(QDate(2025, 5, 1));
    // The count is of members found, not of members added: 10 is among the 2 although it is listed
    // already. After Yes only 11 is new, and 10 must not appear twice.
    m_prompts.expectMessage(mrYes, QStringLiteral("2 members were found with an membership date "
                                                  "later than "));
    dlg->AddRecentlyEnrolled(cutOff);
    QCOMPARE(dlg->ListedKeys(), (QList<int>{10, 11}));
    // All three dates lie before 1 June, so no question is asked, only this message shown.
    m_prompts.expectMessage(mrOk, membertools_messages::SNoMembersSelected);
    dlg->AddRecentlyEnrolled(TDateTime::fromDate(QDate(2025, 6, 1)));
}

// ------------------------------------------------------------------ groups

void MembersListsTest::groupsNoneDefinedAndDuplicatePick()
{
    addMember(10, QStringLiteral("123-45-6789"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    auto *form = makeForm<TReportCodeGroupForm>();
    form->RefreshGroups();
    // With no report code defined there is nothing to add a member to, so the button must refuse
    // before it looks for a member.
    m_prompts.expectMessage(mrOk, QStringLiteral("A Report Code must exist before you can add "
                                                 "members"));
    form->AddMemberButton->Click();

    // Adding a group asks twice, first for the code and then for the description. The code is
    // typed in small letters and must come out as VOL.
    m_prompts.expectInput(QStringLiteral("vol"));
    m_prompts.expectInput(QStringLiteral("Volunteers"));
    form->AddGroupButton->Click();
    QCOMPARE(form->GroupCode(), QStringLiteral("VOL"));
    form->MemberPicked(10);
    // The second pick of the same member ends in this message; the table keeps its single row.
    m_prompts.expectMessage(mrOk, membergroup_messages::SAlreadySelected);
    form->MemberPicked(10);
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_CODE")), QStringLiteral("1"));
    QCOMPARE(m_prompts.messageTexts().count(membergroup_messages::SAlreadySelected), 1);

    // The report filter quotes the code through the shared routine.
    QCOMPARE(ReportCodeFilterExpression(QStringLiteral("O'B")).right(9),
             QStringLiteral("= 'O''B')"));
}

void MembersListsTest::groupRemovalIsAtomic()
{
    for (int id : {10, 11})
        addMember(id, QStringLiteral("000-00-00%1").arg(id), QStringLiteral("MEMBER"), QString(),
                  QStringLiteral("1 Dock St"));
    exec(QStringLiteral(
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('VOL', 'Volunteers')"));
    exec(QStringLiteral("INSERT INTO MEMBER_CODE VALUES (10, 'VOL')"));
    exec(QStringLiteral("INSERT INTO MEMBER_CODE VALUES (11, 'VOL')"));
    auto *form = makeForm<TReportCodeGroupForm>();
    form->RefreshGroups();
    QCOMPARE(form->MemberGroupSDS->RecordCount(), 2);

    exec(QStringLiteral("CREATE EXCEPTION LISTS_INJECTED 'injected'"));
    // Makes the deletion of the report code itself fail. Were its member rows deleted and
    // committed separately beforehand, the count of MEMBER_CODE below would be 0 instead of 2.
    exec(QStringLiteral("CREATE TRIGGER LISTS_FAIL FOR CATEGORY_CODE BEFORE DELETE AS BEGIN "
                        "EXCEPTION LISTS_INJECTED; END"));
    // The question names the group by its description, Volunteers, not by its code VOL.
    const QString question =
        QStringLiteral("This will remove Report Code \"Volunteers\" as well as clear the "
                       "associated list of members.  Are you SURE?");
    m_prompts.expectMessage(mrYes, question);
    // The answer is Yes, so the removal really starts, and the direct call lets the exception
    // reach the test.
    QVERIFY_THROWS_EXCEPTION(Exception, form->RemoveGroupButtonClick(nullptr));
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_CODE")), QStringLiteral("2"));
    QCOMPARE(value(QStringLiteral("select count(*) from CATEGORY_CODE")), QStringLiteral("1"));
    exec(QStringLiteral("DROP TRIGGER LISTS_FAIL"));
    exec(QStringLiteral("DROP EXCEPTION LISTS_INJECTED"));

    // Answering No leaves the code in place. With the trigger gone, the Yes that follows removes
    // the code and its member rows together.
    m_prompts.expectMessage(mrNo, question);
    form->RemoveGroupButton->Click();
    QCOMPARE(value(QStringLiteral("select count(*) from CATEGORY_CODE")), QStringLiteral("1"));
    m_prompts.expectMessage(mrYes, question);
    form->RemoveGroupButton->Click();
    QCOMPARE(value(QStringLiteral("select count(*) from MEMBER_CODE")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("select count(*) from CATEGORY_CODE")), QStringLiteral("0"));
    // Once the last group is gone no code is current, and GroupCode() gives an empty string.
    QCOMPARE(form->GroupCode(), QString());
}

void MembersListsTest::addSortMembers()
{
    // By name the keys run 11 (Adams), 12 (Moss), 10 (Young); by ID they run 10, 12, 11. Neither
    // is the plain order 10, 11, 12, so a sort that did nothing can't pass.
    const std::tuple<int, const char *, const char *> rows[] = {
        {10, "100-00-0001", "Young"}, {11, "300-00-0003", "Adams"}, {12, "200-00-0002", "Moss"}};
    for (const auto &[id, memberId, name] : rows) {
        addMember(id, QLatin1String(memberId), QStringLiteral("MEMBER"), QString(),
                  QStringLiteral("1 Dock St"));
        // addMember() gives everyone the same last name. Both spellings are changed, the
        // mixed-case one for display and the capital one that the name order of the group form
        // sorts by.
        exec(QStringLiteral("UPDATE MEMBER SET LAST_NAME_MIXED = '%1', LAST_NAME = '%2' WHERE "
                            "MEMBER_TABLE_ID = %3")
                 .arg(QLatin1String(name), QString::fromLatin1(name).toUpper())
                 .arg(id));
    }
}

// ------------------------------------------------------------------ title sorting

void MembersListsTest::selectionTitleSort_data()
{
    // The two index columns tell how the order is reached: by a named index or by a list of
    // fields. In each row one of them is empty.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("indexName");
    QTest::addColumn<QString>("indexFields");
    QTest::newRow("NAME: the fullname index") << "FullName" << QList<int>{11, 12, 10} << "fullname"
                                              << "";
    QTest::newRow("SSN: its own field") << "MEMBER_ID" << QList<int>{10, 12, 11} << ""
                                        << "MEMBER_ID";
}

void MembersListsTest::selectionTitleSort()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, keys);
    QFETCH(QString, indexName);
    QFETCH(QString, indexFields);
    addSortMembers();
    auto *dlg = makeForm<TKrqMemberSelectionDlg>();
    for (int id : {10, 11, 12})
        dlg->MemberPicked(id);
    // Before any click the list is in the order of picking, the starting point from which the sort
    // must differ.
    QCOMPARE(dlg->ListedKeys(), (QList<int>{10, 11, 12}));
    clickTitle(dlg->MemberGrid, field);
    // In a client dataset IndexName and IndexFieldNames exclude each other, as setting one clears
    // the other. Checking both shows that the click left no trace of the other kind of order.
    QCOMPARE(dlg->MemberCDS->IndexName(), indexName);
    QCOMPARE(dlg->MemberCDS->IndexFieldNames(), indexFields);
    QCOMPARE(datasetKeys(dlg->MemberCDS), keys);
}

void MembersListsTest::groupTitleSortColourAndSaved()
{
    addSortMembers();
    exec(QStringLiteral(
        "INSERT INTO CATEGORY_CODE (CATEGORY_CODE, DESCRIPTION) VALUES ('VOL', 'Volunteers')"));
    for (int id : {10, 11, 12})
        exec(QStringLiteral("INSERT INTO MEMBER_CODE VALUES (%1, 'VOL')").arg(id));
    // The strings are compared exactly, so spaces and capitals have to match what the form sets.
    // CATEGORY_CODE comes first in both, which keeps each group's members together under either
    // order.
    const QString byName = QStringLiteral("CATEGORY_CODE;Last_Name; First_Name; MI");
    const QString byId = QStringLiteral("CATEGORY_CODE;MEMBER_ID");

    auto *form = makeForm<TReportCodeGroupForm>();
    form->Show();
    TzbvDBGrid *grid = form->RosterGrid;
    // The column numbers hold until SetSelected() changes the layout below; they aren't used after
    // that.
    const int idColumn = titleColumn(grid, QStringLiteral("MEMBER_ID"));
    const int nameColumn = titleColumn(grid, QStringLiteral("LAST_NAME"));
    QVERIFY(idColumn >= 0 && nameColumn >= 0);
    const QColor aqua = ColorToQColor(clAqua);
    // At first by name: the name title aqua, the ID title the style's own.
    QCOMPARE(datasetKeys(form->MemberGroupSDS), (QList<int>{11, 12, 10}));
    QCOMPARE(grid->OnTitleColor(nameColumn), aqua);
    // An invalid QColor means that the title gets no colour of its own. Only the column sorted by
    // is to be marked.
    QVERIFY(!grid->OnTitleColor(idColumn).isValid());

    // The colour has to move with the order: after this click the ID title is aqua and the name
    // title plain again, and the next click turns that back.
    clickTitle(grid, QStringLiteral("MEMBER_ID"));
    QCOMPARE(form->MemberGroupSDS->IndexFieldNames(), byId);
    QCOMPARE(datasetKeys(form->MemberGroupSDS), (QList<int>{10, 12, 11}));
    QCOMPARE(grid->OnTitleColor(idColumn), aqua);
    QVERIFY(!grid->OnTitleColor(nameColumn).isValid());
    clickTitle(grid, QStringLiteral("LAST_NAME"));
    QCOMPARE(form->MemberGroupSDS->IndexFieldNames(), byName);
    QCOMPARE(datasetKeys(form->MemberGroupSDS), (QList<int>{11, 12, 10}));

    // The order and the columns are the user's next time.
    clickTitle(grid, QStringLiteral("MEMBER_ID"));
    const QStringList columns{QStringLiteral("LAST_NAME\t25\tName"),
                              QStringLiteral("MEMBER_ID\t11\tSSN")};
    // Sets a known pair of columns, so the reopened form's layout can be compared entry by entry.
    grid->SetSelected(columns);
    // The order and the columns must be saved by the time the form is gone, as the new form below
    // can get them only from storage.
    delete form;
    auto *again = makeForm<TReportCodeGroupForm>();
    again->Show();
    QCOMPARE(again->MemberGroupSDS->IndexFieldNames(), byId);
    QCOMPARE(datasetKeys(again->MemberGroupSDS), (QList<int>{10, 12, 11}));
    QCOMPARE(again->RosterGrid->Selected(), columns);
    // Put back for the other tests.
    clickTitle(again->RosterGrid, QStringLiteral("LAST_NAME"));
}

// ------------------------------------------------------------------ card printing

void MembersListsTest::cardsPrintOnRoutedPrinter_data()
{
    // "button" is the object name by which the test finds the button. An empty "printed" means
    // that no report may run.
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("printed");
    QTest::newRow("cards") << "CardsButton" << true << "Membership Card.rtm";
    QTest::newRow("card list") << "ReportButton" << true << "Membership Card List.rtm";
    QTest::newRow("card labels") << "LabelsButton" << true << "Membership Card Labels.rtm";
    QTest::newRow("no routed printer: nothing printed") << "CardsButton" << false << "";
}

void MembersListsTest::cardsPrintOnRoutedPrinter()
{
    QFETCH(QString, button);
    QFETCH(bool, routed);
    QFETCH(QString, printed);
    addMember(10, QStringLiteral("000-00-0010"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    addMember(11, QStringLiteral("000-00-0011"), QStringLiteral("MEMBER"), QString(),
              QStringLiteral("1 Dock St"));
    ListsPrinting printing;
    printing.routing.answer = routed;
    ListsFakeEngine engine;
    SetReportPrinting(&printing);
    SetReportPackEngine(&engine);
    // Declared after both objects and so run before their destructors. It also runs when a failed
    // check returns early, which keeps the global pointers from outliving what they point to.
    const auto restore = qScopeGuard([] {
        SetReportPackEngine(nullptr);
        SetReportPrinting(nullptr);
    });
    auto *dlg = makeForm<TIdentificationCardsDlg>();
    // Put in front of the template name, giving entries such as "print /reports/Membership
    // Card.rtm on Card Printer".
    dlg->StandardReportDirectory = QStringLiteral("/reports");
    dlg->MemberPicked(10);
    dlg->MemberPicked(11);
    dlg->findChild<TButton *>(button)->Click();
    // Holds in every row: the printer is asked for exactly once, under the job type Reports, also
    // when the answer is no.
    QCOMPARE(printing.routing.jobs, QStringList{QStringLiteral("Reports")});
    if (printed.isEmpty()) {
        QVERIFY(engine.report->log.isEmpty());
        return;
    }
    // The listed keys are passed as one parameter, joined by commas in the order of picking, and
    // before the report prints.
    QCOMPARE(engine.report->log, (QStringList{QStringLiteral("MEMBER_TABLE_ID=10,11"),
                                              QStringLiteral("print /reports/") + printed +
                                                  QStringLiteral(" on Card Printer")}));
}

// ------------------------------------------------------------------ closing

void MembersListsTest::closingFreesTheWindow_data()
{
    // The number picks the form's class in the test, since a data column can't hold a type.
    QTest::addColumn<int>("kind");
    QTest::newRow("Report Codes and Members") << 0;
    QTest::newRow("Membership Cards") << 1;
    QTest::newRow("Change Applicants to Members") << 2;
}

// A child window that only minimised on close could never be closed, also not by Close All.
void MembersListsTest::closingFreesTheWindow()
{
    QFETCH(int, kind);
    // The casts give the branches one common type, which the conditional operator needs. Only the
    // form asked for is created.
    TForm *form = kind == 0   ? static_cast<TForm *>(makeForm<TReportCodeGroupForm>())
                  : kind == 1 ? static_cast<TForm *>(makeForm<TIdentificationCardsDlg>())
                              : static_cast<TForm *>(makeForm<TAppsToMembersDlg>());
    // Becomes null when the form is destroyed, so the test can check that without touching a dead
    // object.
    const QPointer<TForm> watched(form);
    form->Show();
    QCOMPARE(m_main->MDIChildCount(), 1);
    form->Close();
    // Two calls are needed: the general one leaves deferred deletions waiting when no event loop
    // is running, and the second asks for just those. Without it a form closed through
    // deleteLater() would still be there.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watched.isNull());
    // The frame must have dropped the child as well, not just hidden it.
    QCOMPARE(m_main->MDIChildCount(), 0);
}

// Starts the tests with a QApplication, which the forms and grids need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MembersListsTest)
#include "tst_members_lists.moc"
