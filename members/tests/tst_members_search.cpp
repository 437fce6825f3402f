// The member search dialog on an embedded database: the active-member restriction, the division
// drop-down, quick searches of names and IDs (plain and encrypted), the partial ID searched
// anywhere, sound-alike searches and the colours of members who are not active.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/SearchFormReg.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvMetaphone.h"
#include "members/core/DivisionAuth.h"
#include "members/core/MemberSearch.h"
#include "members/core/SSNUtils.h"
#include "members/zbvMemberCommitteeSearch.h"
#include "members/zbvSearchMember.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/fb/Statement.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/core/MemberSearchHooks.h"

#include <QApplication>
#include <QDir>
#include <QtTest>
#include <memory>

using namespace facadetest;
using namespace membersearch_messages;
using namespace search_messages;

namespace {

// The key under which the test form is registered, selected by each Fixture and unregistered at
// the end, so the three places must use the same text.
const QString testFormClass = QStringLiteral("TTestMemberSearchForm");

/// The options the next test form follows.
TMemberSearchOptions testOptions;

// One row of test data. The ssn here is the full ID, but MEMBER_ID receives only its last four
// digits behind XXX-XX-; the full form is stored in E_MEMBER_ID as coded by SSNHelper.
struct SampleMember
{
    int id;
    const char *ssn;
    const char *lastName;
    const char *firstName;
    const char *status;
    const char *division;
};

// Two members share the last four digits of their IDs; BROWN is there twice.
const SampleMember sampleMembers[] = {{1, "123-45-6789", "BROWN", "ANN", "A", "10"},
                                      {2, "987-65-6789", "BROWN", "BOB", "I", "20"},
                                      {3, "555-12-3456", "SMYTHE", "CAL", "A", "10"},
                                      {4, "444-44-4444", "JONES", "DEE", "R", "30"},
                                      {5, "222-33-4444", "GREEN", "EVE", "A", "20"}};

} // namespace

/// The concrete member search form with options of the test's choosing.
class TTestMemberSearchForm : public TzbvMemberSearchForm
{
    Q_OBJECT
public:
    using TzbvMemberSearchForm::TzbvMemberSearchForm;

protected:
    // The options come from the file-level testOptions, so a test must change them before it
    // constructs its Fixture. init() puts them back for the next test.
    TMemberSearchOptions SearchOptions() const override { return testOptions; }
};

// One database serves the whole run: initTestCase() fills it with the five sample members and
// init() resets only settings, options and recorded prompts. A test that adds members must
// therefore remove them again, or later searches would find them. The tests do this with scope
// guards, because a failed QCOMPARE or QVERIFY returns from the function at once and would skip a
// plain clean-up line at its end. The same holds for the global list of authorised divisions.
class MembersSearchTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // The connection the searches run on. It also supplies the database for SSNHelper and for
    // loading the divisions.
    std::unique_ptr<Connected> m_c;
    // A second attachment, used to write test data. Its work is not counted by
    // memberIndexedReads(), which looks only at the attachment that runs its query.
    fb::Attachment m_admin;
    // Holds the settings of the current test. init() replaces it, which deletes the directory of
    // the test before.
    std::unique_ptr<QTemporaryDir> m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached Application->OnException. They would otherwise not fail
    // a test, so cleanup() checks that the list is empty.
    QStringList m_errors;

    /// A dialog with its form shown (not modal); selections are recorded by first name.
    /// Listed rows are compared by first name, sorted.
    struct Fixture
    {
        TzbvDBLookupDlg dlg;
        // Points to the form the dialog prepared; the fixture uses it but does not delete it.
        TTestMemberSearchForm *form;
        QStringList selected;

        // Sets the encryption mode first, because the form picks it up as EncryptedSSN, then
        // prepares the form, hands its own query to the dialog and shows it. The selection handler
        // captures this, so a Fixture must stay where it was constructed and not be copied or
        // moved.
        explicit Fixture(bool encrypted = false)
        {
            SetMainWindowEncryptedSSN(encrypted);
            dlg.SetSearchFormClassName(testFormClass);
            dlg.SetSearchAction(saDoNothing);
            dlg.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *ds) {
                selected << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
            };
            // The cast is unchecked: it holds because initTestCase() registered
            // TTestMemberSearchForm under testFormClass.
            form = static_cast<TTestMemberSearchForm *>(dlg.PrepareSearchForm());
            dlg.SetDataSet(form->LocalSearchQuery);
            form->show();
        }
        // The encryption mode is global, so it goes back to plain for whatever is constructed
        // next.
        ~Fixture() { SetMainWindowEncryptedSSN(false); }

        /// First names of the listed rows, in order.
        QStringList listed() const
        {
            QStringList names;
            TDataSet *ds = form->LocalSearchQuery;
            // A search that found nobody, or one match that was taken at once, shows no rows, and
            // the result is then an empty list.
            if (!form->ResultsShown())
                return names;
            for (ds->First(); !ds->Eof(); ds->Next())
                names << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
            // The walk above moved the cursor to the end; it goes back to the first row, not to
            // the row that was current before the call.
            ds->First();
            // Sorting drops the order of the rows, so tests of the order, such as searchResults(),
            // walk the query themselves.
            names.sort();
            return names;
        }
    };

    // Runs one statement in a transaction of its own and commits it, so that the program's
    // separate attachment can see the change. Statements without parameters take the immediate
    // route, which also serves for creating tables.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {})
    {
        fb::Transaction t(m_admin);
        if (params.empty())
            m_admin.executeImmediate(t, sql);
        else
            m_admin.execute(t, sql, params);
        t.commit();
    }

    /// Rows of the ID work table as this program's own attachment sees them.
    int govIdRows()
    {
        TzbvQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SQL().SetText(QStringLiteral("SELECT COUNT(*) AS N FROM MEMBER_GOV_ID"));
        q.Open();
        return q.FieldByName(QStringLiteral("N"))->AsInteger();
    }

    /// Four SMITHs beside the sample members, for the tables of search results.
    void addSmiths()
    {
        // The IDs start above 100, which is what lets deleteSmiths() tell these rows from the
        // sample members 1 to 5. ZOE is listed before ABE and MAE before IDA, so the sorted
        // results in searchResults_data() cannot come from the order of insertion.
        const struct
        {
            int id;
            const char *last, *first, *status, *division;
        } smiths[] = {{101, "Smith", "ZOE", "A", "10"},
                      {102, "Smith", "ABE", "A", "20"},
                      {103, "Smithson", "MAE", "I", "10"},
                      {104, "Smithe", "IDA", "A", "30"}};
        // Only the mixed-case names are written. The searches and results use LAST_NAME and
        // FIRST_NAME, which the database fills in upper case. The member ID is made from the row's
        // number: 101 gives XXX-XX-0101.
        for (const auto &m : smiths)
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                                "FIRST_NAME_MIXED, METAPHONE_LAST_NAME, MEMBER_STATUS_CODE, "
                                "MEMBER_DIVISION_CODE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {m.id, QStringLiteral("XXX-XX-%1").arg(m.id, 4, 10, QLatin1Char('0')),
                  QString::fromLatin1(m.last), QString::fromLatin1(m.first),
                  Metaphone(QString::fromLatin1(m.last)), QString::fromLatin1(m.status),
                  QString::fromLatin1(m.division)});
    }
    // Removes each member numbered above 100, so it would also take the rows that other tests
    // number from 201 and 301.
    void deleteSmiths() { exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID > 100")); }

    /// MEMBER rows the program's own attachment has read through an index so far.
    qint64 memberIndexedReads()
    {
        TzbvQuery q;
        q.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        q.SQL().SetText(QStringLiteral(
            "SELECT R.MON$RECORD_IDX_READS AS N FROM MON$ATTACHMENTS A JOIN MON$TABLE_STATS T "
            "ON T.MON$STAT_ID = A.MON$STAT_ID JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = "
            "T.MON$RECORD_STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND "
            "T.MON$TABLE_NAME = 'MEMBER'"));
        q.Open();
        // The joins give no row while this attachment has no statistics for MEMBER, and that
        // counts as zero reads. The figure is a running total, so callers take it before and after
        // a search and use the difference.
        return q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("N"))->AsLargeInt();
    }

private slots:
    // Prepares what the tests share, in an order that matters: the form class and the division
    // codes first, then the program's connection, then SSNHelper, which needs that connection, and
    // last the members, whose IDs SSNHelper codes.
    void initTestCase()
    {
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        // Fixed values of 96 dpi and 100 per cent keep the forms' scaling independent of the
        // screen the tests run on.
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        SetPromptService(&m_prompts);
        Application->OnException = [this](TObject *, Exception &E) { m_errors << E.Message(); };
        RegisterSearchFormClass<TTestMemberSearchForm>(testFormClass);

        m_db = std::make_unique<testsupport::TestDatabase>();
        m_admin = m_db->attach();
        for (const char *division : {"10", "20", "30"})
            exec(QStringLiteral("INSERT INTO MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                                "DIVISION_DESCRIPTION, DIVISION_NAME) VALUES (?, ?, ?)"),
                 {QString::fromLatin1(division), QStringLiteral("Division ") + division,
                  QStringLiteral("D") + division});
        // The clerk gets divisions 10 and 20 but not 30. Of the sample members this leaves out
        // DEE, and of the SMITHs it leaves out IDA.
        for (const char *division : {"10", "20"})
            exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE VALUES ('CLERK', ?)"),
                 {QString::fromLatin1(division)});
        m_c = std::make_unique<Connected>(*m_db);
        // Must come before the loop below, which calls CoderSetSSN() for each member.
        SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), m_c->database.get());
        // Member 2, for example, gets MEMBER_ID XXX-XX-6789, the same as member 1, and only the
        // coded E_MEMBER_ID tells the two apart. The quick search and partial ID tests depend on
        // this.
        for (const SampleMember &m : sampleMembers) {
            const QString ssn = QString::fromLatin1(m.ssn);
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                                "LAST_NAME_MIXED, FIRST_NAME_MIXED, METAPHONE_LAST_NAME, "
                                "MEMBER_STATUS_CODE, MEMBER_DIVISION_CODE) VALUES (?, ?, ?, ?, ?, "
                                "?, ?, ?)"),
                 {m.id, QStringLiteral("XXX-XX-") + ssn.right(4), SSNHelper.CoderSetSSN(ssn),
                  QString::fromLatin1(m.lastName), QString::fromLatin1(m.firstName),
                  Metaphone(QString::fromLatin1(m.lastName)), QString::fromLatin1(m.status),
                  QString::fromLatin1(m.division)});
        }
    }

    // The program's connection and the second attachment are closed before the database they
    // belong to is destroyed. The prompt service is cleared because m_prompts is a member of this
    // object and ends with it.
    void cleanupTestCase()
    {
        UnregisterSearchFormClass(testFormClass);
        m_c.reset();
        m_admin.detach();
        m_db.reset();
        SetPromptService(nullptr);
    }

    void init()
    {
        // Each test starts without the settings an earlier dialog kept.
        m_registry = std::make_unique<QTemporaryDir>();
        TRegistry::SetStorageDirectory(m_registry->path());
        m_errors.clear();
        m_prompts.clear();
        // Defaults again, so that sound search switched on by one test does not carry over to the
        // next.
        testOptions = TMemberSearchOptions();
        testOptions.MemberIDMask = QStringLiteral("###-##-####");
        testOptions.CardMask = QStringLiteral("{&,;0}&######");
        // Some tests switch full-ID authorisation on and leave it on; it is switched off here for
        // the next one.
        SetMainWindowFullSSNAuthorized(false);
    }

    // Runs after each test and fails it if an exception was reported to the application instead of
    // reaching the test.
    void cleanup() { QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n'))); }

    // Asks for the form by search type rather than by class name, so it shows that the start-up
    // registration links sfMember to the member search form. The qobject_cast gives null for a
    // form of another class.
    void registeredAtStartUp()
    {
        RegisterMemberSearchForms();
        TzbvDBLookupDlg dlg;
        dlg.SetSearchFormType(sfMember);
        auto *form = qobject_cast<TzbvMemberSearchForm *>(dlg.PrepareSearchForm());
        QVERIFY(form);
        QCOMPARE(form->Caption(), SMemberSearchForm);
        UnregisterSearchFormClass(QStringLiteral("TzbvMemberSearchForm"));
    }

    void committeeSearchKeepsToTheCommittee()
    {
        // The committee table comes with a later part of the program: made here for the test.
        exec(QStringLiteral("RECREATE TABLE MEMBER_COMMITTEE (MEMBER_TABLE_ID INTEGER, "
                            "COMMITTEE_CODE VARCHAR(35))"));
        // RDB$DATABASE has exactly one row, so each SELECT adds one: members 1 and 2 (ANN and BOB)
        // to SAFETY and member 3 (CAL) to BYLAWS.
        exec(QStringLiteral("INSERT INTO MEMBER_COMMITTEE SELECT 1, 'SAFETY' FROM RDB$DATABASE "
                            "UNION ALL SELECT 2, 'SAFETY' FROM RDB$DATABASE UNION ALL "
                            "SELECT 3, 'BYLAWS' FROM RDB$DATABASE"));
        RegisterMemberSearchForms();
        TzbvDBLookupDlg dlg;
        dlg.SetSearchFormClassName(QStringLiteral("TzbvMemberCommitteeSearchForm"));
        dlg.SetSearchAction(saDoNothing);
        QStringList selected;
        dlg.OnAfterRecordSelection = [&selected](TzbvDBLookupDlg *, TDataSet *ds) {
            selected << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
        };
        auto *form = qobject_cast<TzbvMemberCommitteeSearchForm *>(dlg.PrepareSearchForm());
        QVERIFY(form);
        QCOMPARE(form->Caption(), QStringLiteral("Search for Committee Member"));
        dlg.SetDataSet(form->LocalSearchQuery);
        form->show();

        // The committee reaches the search as an extra field value of the dialog. ANN and BOB are
        // both BROWN and both in SAFETY, so the form lists them and nobody is selected yet.
        dlg.ExtraFieldValues().Add(QStringLiteral("COMMITTEE_CODE=SAFETY"));
        form->LastnameEdit->SetText(QStringLiteral("BROWN"));
        form->SearchBtnClick(form->SearchBtn);
        QVERIFY(form->ResultsShown());
        QCOMPARE(form->MessageText(), SMoreThanOne);

        // The old value is cleared first, so that the second search is for BYLAWS alone. CAL is
        // its only SMYTHE and is taken at once.
        dlg.ExtraFieldValues().Clear();
        dlg.ExtraFieldValues().Add(QStringLiteral("COMMITTEE_CODE=BYLAWS"));
        form->LastnameEdit->SetText(QStringLiteral("SMYTHE"));
        form->SearchBtnClick(form->SearchBtn);
        QCOMPARE(selected, QStringList({"CAL"}));
        form->hide();
        // Both names are unregistered, since other tests call RegisterMemberSearchForms() again.
        UnregisterSearchFormClass(QStringLiteral("TzbvMemberSearchForm"));
        UnregisterSearchFormClass(QStringLiteral("TzbvMemberCommitteeSearchForm"));
    }

    // Item 1 of rgSearchType searches active members and item 0 searches all. The restriction is
    // kept as an entry in the dialog's ExtraFieldValues, which outlives a search, so the form must
    // neither add it twice nor leave it there after a change to item 0.
    void activeOnlyAddedOnceAndRemovedByAll()
    {
        Fixture f;
        const QString filter = QStringLiteral("MEMBER_STATUS_CODE=A");
        // A single match is taken and the form closes: each press starts from a typed name.
        auto search = [&f](const char *lastName) {
            f.form->LastnameEdit->SetText(QString::fromLatin1(lastName));
            QTest::mouseClick(f.form->SearchBtn, Qt::LeftButton);
        };
        f.form->rgSearchType->SetItemIndex(1);
        // Two presses in a row: were the entry added on each, the count below would be 2.
        search("BROWN");
        search("BROWN");
        QCOMPARE(f.dlg.ExtraFieldValues().Count(), 1);
        QCOMPARE(f.dlg.ExtraFieldValues()[0], filter);
        // Only the active BROWN, taken at once each time.
        QCOMPARE(f.selected, QStringList({"ANN", "ANN"}));
        // DEE is the only JONES and has status R, so the active search misses her and the message
        // names that restriction. Under item 0 the same name finds her.
        search("JONES");
        QCOMPARE(f.form->MessageText(), SNoMatchActive);

        f.form->rgSearchType->SetItemIndex(0);
        search("JONES");
        QCOMPARE(f.dlg.ExtraFieldValues().IndexOf(filter), -1);
        QCOMPARE(f.selected.last(), QStringLiteral("DEE"));
        search("NOSUCH");
        QCOMPARE(f.form->MessageText(), SNoMatchAll);
    }

    // The inner block destroys the first dialog before the second is made, so the choice can only
    // come back from the stored settings. The first check expects 0 because init() supplies an
    // empty settings directory.
    void searchTypeRemembered()
    {
        {
            Fixture f;
            QCOMPARE(f.form->rgSearchType->ItemIndex(), 0);
            f.form->rgSearchType->SetItemIndex(1);
            f.form->hide();
        }
        Fixture f;
        QCOMPARE(f.form->rgSearchType->ItemIndex(), 1);
    }

    void divisionsListOnlyAuthorised()
    {
        // Loaded before the form is prepared, so that the drop-down is filled from the clerk's
        // list: Division 30 exists in the table but is not offered.
        AuthorizedDivisions.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("CLERK"));
        Fixture f;
        QCOMPARE(f.form->MemberDivisionLookupCombo->Items(),
                 QStringList({"Division 10", "Division 20"}));
        // A division chosen there is searched exactly.
        f.form->MemberDivisionLookupCombo->SetItemIndex(1);
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.listed(), QStringList({"BOB", "EVE"}));
        // The list is global; left in place, it would limit the searches of later tests.
        AuthorizedDivisions.Clear();
    }

    void searchKeepsToAuthorisedDivisions()
    {
        // The clerk sees divisions 10 and 20; JONES (DEE) is of division 30. The list comes
        // through the loader the main window calls after the login.
        RegisterMemberSearchForms();
        LoadAuthorizedDivisionsFor(QStringLiteral("CLERK"));
        QCOMPARE(AuthorizedDivisions.DivisionCodeList(), QStringList({"10", "20"}));
        const auto clear = qScopeGuard([] { AuthorizedDivisions.Clear(); });
        Fixture f(true);
        int ownerHandlerRuns = 0;
        // The dialog's owner has a handler of its own here. The division limit must work beside it
        // without replacing it: three searches run before the count is checked, so it must be 3,
        // and the handler must still be set.
        f.dlg.OnBeforeSearch = [&ownerHandlerRuns](QObject *, TDataSet *, TStringList &, TParams &,
                                                   bool &) { ++ownerHandlerRuns; };
        f.form->LastnameEdit->SetText(QStringLiteral("JONES"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.form->MessageText(), SNoMatchAll);
        QVERIFY(f.selected.isEmpty());
        f.form->LastnameEdit->SetText(QStringLiteral("BROWN"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.listed(), QStringList({"ANN", "BOB"}));

        // Together with the decrypted IDs joined in: only EVE of the two "4444" members.
        SetMainWindowFullSSNAuthorized(true);
        f.form->LastnameEdit->SetText(QString());
        f.form->PartialSearchSSNAnywhere1->SetVisible(true);
        f.form->PartialSearchSSNAnywhere1->SetChecked(true);
        f.form->IDEdit->SetText(QStringLiteral("4444"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.selected, QStringList{"EVE"});
        QCOMPARE(ownerHandlerRuns, 3);
        QVERIFY(f.dlg.OnBeforeSearch);

        // Once the list is gone (no login), nothing is limited.
        AuthorizedDivisions.Clear();
        f.form->PartialSearchSSNAnywhere1->SetChecked(false);
        f.form->IDEdit->SetText(QString());
        f.form->LastnameEdit->SetText(QStringLiteral("JONES"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.selected.last(), QStringLiteral("DEE"));
    }

    // Presses Insert twice: first with no member window set, where the user gets a message, then
    // with one set, where the typed names and phone must arrive in it.
    void insertButtonHook()
    {
        RegisterMemberSearchForms();
        const auto unregister = qScopeGuard([] {
            UnregisterSearchFormClass(QStringLiteral("TzbvMemberSearchForm"));
            UnregisterSearchFormClass(QStringLiteral("TzbvMemberCommitteeSearchForm"));
        });
        Fixture f;
        // As the main window wires its member search.
        f.dlg.OnInsertBtnClick = [&f](TObject *) {
            MemberSearchDlgInsertBtnClick(f.dlg.SearchForm());
        };
        const auto typeEntries = [&f] {
            f.form->show();
            f.form->LastnameEdit->SetText(QStringLiteral("NEWMAN"));
            f.form->FirstnameEdit->SetText(QStringLiteral("NED"));
            f.form->PhoneEdit->SetText(QStringLiteral("1234"));
        };
        typeEntries();
        // The expected prompt is queued before the press; a pending count of 0 afterwards proves
        // that it was shown.
        m_prompts.expectMessage(mrOk, membersearchhooks_messages::SFeatureTemporarilyUnavailable);
        f.form->InsertBtn->Click();
        QCOMPARE(m_prompts.pendingCount(), 0);

        typeEntries();
        TMemberSearchEntries received;
        SetMemberWindowInsert([&received](const TMemberSearchEntries &entries) {
            received = entries;
            return true;
        });
        // The hook writes to the local variable received, so it must be removed before that
        // variable ends. Locals are destroyed in reverse order, and this guard is declared later,
        // so it runs first.
        const auto noWindow = qScopeGuard([] { SetMemberWindowInsert({}); });
        f.form->InsertBtn->Click();
        QCOMPARE(received.SearchLastName, QStringLiteral("NEWMAN"));
        QCOMPARE(received.SearchFirstName, QStringLiteral("NED"));
        QCOMPARE(received.SearchPhone, QStringLiteral("1234"));
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    }

    // A single match is taken at once and appears under selected with nothing listed; several
    // matches are listed with nothing selected; no match leaves both empty.
    void quickSearches_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("listed");

        const QStringList none;
        QTest::newRow("last name") << false << "smythe" << QStringList{"CAL"} << none;
        QTest::newRow("last name, several")
            << false << "BROWN" << none << QStringList{"ANN", "BOB"};
        // Plain mode compares MEMBER_ID, which here holds only the masked form.
        QTest::newRow("plain full ID") << false << "987-65-6789" << none << none;
        QTest::newRow("encrypted full ID") << true << "987-65-6789" << QStringList{"BOB"} << none;
        // The last four digits are those of ANN and BOB, so a comparison with the masked MEMBER_ID
        // would find both. Nobody may be found, which shows that the whole ID counts.
        QTest::newRow("encrypted, unknown ID") << true << "111-11-6789" << none << none;
    }

    // Runs each row in its own mode. For encrypted searches it also looks in the SQL text for the
    // last seven characters typed, 65-6789 for BOB's ID; this part goes beyond the last four
    // digits, which the masked form shows anyway.
    void quickSearches()
    {
        QFETCH(bool, encrypted);
        QFETCH(QString, text);
        Fixture f(encrypted);
        QCOMPARE(f.form->EncryptedSSN, encrypted);
        f.form->QuickSearchEdit->SetText(text);
        f.form->SearchBtnClick(nullptr);
        QTEST(f.selected, "selected");
        QTEST(f.listed(), "listed");
        // The full ID never reaches the statement's text.
        if (encrypted)
            QVERIFY(!f.form->LocalSearchQuery->SQL().Text().contains(text.right(7)));
    }

    // Searching part of an encrypted ID goes through the work table MEMBER_GOV_ID. The test
    // follows one form through a refused search, two permitted ones and a search with the box
    // unchecked, and checks that the table is empty after the first three.
    void partialIdAnywhere()
    {
        Fixture f(true);
        f.form->PartialSearchSSNAnywhere1->SetVisible(true);
        f.form->PartialSearchSSNAnywhere1->SetChecked(true);
        // With the box checked the mask takes one to four digits; the 987 and 4444 typed below
        // both fit.
        QCOMPARE(f.form->IDEdit->PictureMaskText(), QStringLiteral("{#[#][#][#]}"));
        f.form->IDEdit->SetText(QStringLiteral("987"));
        try {
            f.form->SearchBtnClick(nullptr);
            QFAIL("a partial ID among encrypted IDs needs full-ID authorisation");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), SFullSSNRequired);
        }
        // The refusal must come before any work is done: the query stays closed and no IDs are
        // left in the work table.
        QVERIFY(!f.form->LocalSearchQuery->Active());
        QCOMPARE(govIdRows(), 0);

        // The same form and the same entry now succeed, so the authorisation is read at each
        // search and not kept from when the form was made. Only BOB's ID contains 987.
        SetMainWindowFullSSNAuthorized(true);
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.selected, QStringList{"BOB"});
        QCOMPARE(govIdRows(), 0);
        QVERIFY(!f.form->SSNTempTableCreated);

        f.form->IDEdit->SetText(QStringLiteral("4444"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.listed(), QStringList({"DEE", "EVE"}));
        QCOMPARE(govIdRows(), 0);
        // The box unchecked: the ID is searched from its beginning again.
        f.form->PartialSearchSSNAnywhere1->SetChecked(false);
        QCOMPARE(f.form->IDEdit->PictureMaskText(),
                 QStringLiteral("{###-##-####,### ### ###,xxx-xx-####}"));
        f.form->SearchBtnClick(nullptr);
        QVERIFY(!f.form->SearchPartialSSNAnywhere);
        QCOMPARE(f.form->MessageText(), SNoMatchAll);

        // Plain IDs: MEMBER_ID itself is searched anywhere, with no work table.
        Fixture plain;
        plain.form->PartialSearchSSNAnywhere1->SetVisible(true);
        plain.form->PartialSearchSSNAnywhere1->SetChecked(true);
        // Full-ID authorisation is withdrawn to show that a plain search does not need it.
        // MEMBER_ID holds XXX-XX-6789 for both ANN and BOB, so both are listed.
        SetMainWindowFullSSNAuthorized(false);
        plain.form->IDEdit->SetText(QStringLiteral("6789"));
        plain.form->SearchBtnClick(nullptr);
        QCOMPARE(plain.listed(), QStringList({"ANN", "BOB"}));
    }

    void inactiveStatusColours()
    {
        Fixture f;
        f.form->LastnameEdit->SetText(QStringLiteral("BROWN"));
        f.form->SearchBtnClick(nullptr);
        QCOMPARE(f.listed(), QStringList({"ANN", "BOB"}));
        // Row 0 (ANN, status A) is current: the generic highlight.
        f.form->LocalSearchQuery->First();
        const TSearchRowColors current = f.form->RowColors(0);
        QCOMPARE(current.Background, clHighlight);
        QCOMPARE(current.Font, clWhite);
        // Row 1 is BOB, status I, and not current, so he gets the colours for members who are not
        // active.
        const TSearchRowColors inactive = f.form->RowColors(1);
        QCOMPARE(inactive.Background, clSilver);
        QCOMPARE(inactive.Font, clBlack);
        // BOB becomes the current row. The highlight now takes precedence over his inactive
        // colour, and ANN falls back to no background with black text.
        f.form->LocalSearchQuery->Next();
        QCOMPARE(f.form->RowColors(0).Background, clNone);
        QCOMPARE(f.form->RowColors(0).Font, clBlack);
        QCOMPARE(f.form->RowColors(1).Background, clHighlight);
        QCOMPARE(f.form->RowColors(1).Font, clHighlightText);
        f.form->LocalSearchQuery->First();
        // Writes a picture of the form only if the environment variable names a directory. Pending
        // events are processed first so that the form is painted.
        if (const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QApplication::processEvents();
            QVERIFY(f.form->grab().save(QDir(dir).filePath(QStringLiteral("member-search.png"))));
        }
        // The new colour shows on the next call, without another search.
        f.form->InactiveBackgroundColor = clYellow;
        QCOMPARE(f.form->RowColors(1).Background, clYellow);
    }

    void searchResults_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<bool>("bySound");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<bool>("divisions");
        QTest::addColumn<QStringList>("listed");

        // The SMITHs are added by the test; the rows come in the form's order, by last and then
        // first name.
        QTest::newRow("surname typed in lower case")
            << "smith" << false << false << false << QStringList{"ABE", "ZOE", "IDA", "MAE"};
        QTest::newRow("active only")
            << "smith" << false << true << false << QStringList{"ABE", "ZOE", "IDA"};
        QTest::newRow("the clerk's divisions")
            << "Smith" << false << false << true << QStringList{"ABE", "ZOE", "MAE"};
        // SMITH, SMITHE and SMYTHE share a sound code and SMITHSON does not, so MAE drops out and
        // CAL SMYTHE comes in last.
        QTest::newRow("by sound") << "smyth" << true << false << false
                                  << QStringList{"ABE", "ZOE", "IDA", "CAL"};
        // All three restrictions together: of the four who match by sound, only IDA goes, because
        // of her division 30.
        QTest::newRow("by sound, the clerk's divisions, active only")
            << "SMYTH" << true << true << true << QStringList{"ABE", "ZOE", "CAL"};
    }

    // Sets up the rows, divisions and options before the form exists. The guards are declared
    // before the Fixture, so they run after the form is gone.
    void searchResults()
    {
        QFETCH(QString, lastName);
        QFETCH(bool, bySound);
        QFETCH(bool, activeOnly);
        QFETCH(bool, divisions);
        addSmiths();
        const auto removeSmiths = qScopeGuard([this] { deleteSmiths(); });
        if (divisions)
            AuthorizedDivisions.LoadAuthorizedDivisions(*m_c->database, QStringLiteral("CLERK"));
        const auto clear = qScopeGuard([] { AuthorizedDivisions.Clear(); });
        testOptions.SoundSearchEnabled = true;
        Fixture f;
        f.form->SoundSearchCBX->SetChecked(bySound);
        f.form->rgSearchType->SetItemIndex(activeOnly ? 1 : 0);
        f.form->LastnameEdit->SetText(lastName);
        f.form->SearchBtnClick(nullptr);
        QVERIFY(f.form->ResultsShown());
        // Read directly rather than with listed(), which sorts the names and would hide a wrong
        // order.
        QStringList names;
        TDataSet *ds = f.form->LocalSearchQuery;
        for (ds->First(); !ds->Eof(); ds->Next())
            names << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
        QTEST(names, "listed");
        f.form->hide();
    }

    void soundSearchReadsEachMemberOnce()
    {
        // The form counts a sound search's rows itself; the grid must not have the server run
        // the search again to count them.
        addSmiths();
        const auto removeSmiths = qScopeGuard([this] { deleteSmiths(); });
        testOptions.SoundSearchEnabled = true;
        Fixture f;
        f.form->SoundSearchCBX->SetChecked(true);
        f.form->LastnameEdit->SetText(QStringLiteral("smyth"));
        // Taken just before the press, so that reads made while the form was prepared are left
        // out.
        const qint64 before = memberIndexedReads();
        f.form->SearchBtnClick(nullptr);
        const qint64 reads = memberIndexedReads() - before;
        QCOMPARE(f.form->MessageText(), SSoundSearchInUse + " 4");
        // Four members match (ABE, ZOE, IDA and CAL) and each may be read once. A second run of
        // the search on the server would raise the figure.
        QCOMPARE(reads, 4);
        f.form->hide();
    }

    // bounded says whether WalkSoundCodeIndex() must add its ROWS clause. It does so only when the
    // statement's own final order begins with the sound code, with or without the table name and
    // in either case of letters. An existing FIRST, an order inside a derived table, an order by
    // name or none at all leaves the text as it is.
    void soundCodeIndexWalk_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("bounded");
        const QString select = QStringLiteral("Select MEMBER.LAST_NAME FROM MEMBER WHERE "
                                              "MEMBER.METAPHONE_LAST_NAME = 'SM0' ");
        QTest::newRow("by the code first") << select + "ORDER BY MEMBER.METAPHONE_LAST_NAME, "
                                                       "MEMBER.LAST_NAME, MEMBER.FIRST_NAME"
                                           << true;
        QTest::newRow("unqualified, lower case")
            << select + "order by metaphone_last_name, last_name" << true;
        QTest::newRow("by name") << select + "ORDER BY MEMBER.LAST_NAME, MEMBER.FIRST_NAME"
                                 << false;
        QTest::newRow("already bounded")
            << "Select FIRST 20 LAST_NAME FROM MEMBER ORDER BY METAPHONE_LAST_NAME" << false;
        QTest::newRow("the order of a derived table")
            << "Select * FROM (Select LAST_NAME FROM MEMBER ORDER BY METAPHONE_LAST_NAME) X"
            << false;
        QTest::newRow("no order") << select << false;
    }

    void soundCodeIndexWalk()
    {
        QFETCH(QString, sql);
        QFETCH(bool, bounded);
        const QString walked = WalkSoundCodeIndex(sql);
        // A statement that does not qualify must come back unchanged, character for character; one
        // that does gets just the one added line.
        QCOMPARE(walked != sql, bounded);
        if (bounded)
            QCOMPARE(walked, sql + QStringLiteral("\nROWS 2147483647"));
    }

    void soundSearchKeepsTitleSorting()
    {
        // The bound a sound-alike search adds must not stop a column's title from sorting the
        // rows it found.
        addSmiths();
        const auto removeSmiths = qScopeGuard([this] { deleteSmiths(); });
        testOptions.SoundSearchEnabled = true;
        Fixture f;
        f.form->SoundSearchCBX->SetChecked(true);
        f.form->LastnameEdit->SetText(QStringLiteral("smyth"));
        f.form->SearchBtnClick(nullptr);
        // Makes sure the bound is really in the statement, as the sorting below would otherwise
        // prove nothing.
        QVERIFY(f.form->LocalSearchQuery->SQL().Text().contains(QStringLiteral("ROWS")));
        f.form->TitleButtonClick(QStringLiteral("FIRST_NAME"));
        QVERIFY(m_prompts.prompts().isEmpty());
        QStringList names;
        TDataSet *ds = f.form->LocalSearchQuery;
        for (ds->First(); !ds->Eof(); ds->Next())
            names << ds->FieldByName(QStringLiteral("FIRST_NAME"))->AsString();
        // The search itself gives ABE, ZOE, IDA, CAL, so this order can only come from the title
        // click.
        QCOMPARE(names, (QStringList{"ABE", "CAL", "IDA", "ZOE"}));
        f.form->hide();
    }

    void surnameSearchReadsOnlyWhatItShows()
    {
        // More members than one packet of rows: the grid shows the rows read and reads on as it
        // scrolls; it must not have the server run the search a second time to count them.
        constexpr int Members = 25;
        // Numbers 201 to 225, above those of the samples and the SMITHs. No sound code is stored,
        // since the search goes by name.
        for (int id = 201; id < 201 + Members; ++id)
            exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                                "FIRST_NAME_MIXED, MEMBER_STATUS_CODE, MEMBER_DIVISION_CODE) "
                                "VALUES (?, ?, 'Packetson', ?, 'A', '10')"),
                 {id, QStringLiteral("XXX-XX-%1").arg(id, 4, 10, QLatin1Char('0')),
                  QStringLiteral("F%1").arg(id)});
        const auto remove = qScopeGuard(
            [this] { exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID > 200")); });
        Fixture f;
        f.form->LastnameEdit->SetText(QStringLiteral("packetson"));
        const qint64 before = memberIndexedReads();
        f.form->SearchBtnClick(nullptr);
        const qint64 reads = memberIndexedReads() - before;
        QVERIFY(f.form->ResultsShown());
        // At most one read for each of the 25 members. Rows still unread keep the figure lower,
        // while a separate count on the server would add its own reads to those of the rows shown.
        QVERIFY2(reads <= Members, qPrintable(QString::number(reads)));
        // Scrolled to the end, the grid reads the rest without moving the cursor.
        DataSetTableModel *model = f.form->zbvdbGrid1->Model();
        QVERIFY(model->rowCount() < Members);
        // The same two calls a view makes when it is scrolled down. Afterwards all 25 rows are in
        // the model, the last one can be read, and the query is still on record 1.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        QCOMPARE(model->rowCount(), Members);
        QCOMPARE(model->data(model->index(Members - 1, 0)).isValid(), true);
        QCOMPARE(f.form->LocalSearchQuery->RecNo(), 1);
        f.form->hide();
    }

    // Checks a count that arrives through the event loop after the rows are shown. In the middle
    // part two searches follow each other with no events processed between them, so the first
    // count has no chance to be reported before the second search begins.
    void soundSearchCountFollowsThePage()
    {
        // Longer than the rows read with the opening: the page is shown at once and the count
        // follows; a second search before the first count arrives shows its own count only.
        struct
        {
            const char *name;
            int members;
        } const groups[] = {{"Pakitson", 25}, {"Kwilane", 14}};
        // The number runs on across both groups: 301 to 325 for Pakitson and 326 to 339 for
        // Kwilane.
        int id = 301;
        for (const auto &group : groups)
            for (int i = 0; i < group.members; ++i, ++id)
                exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                    "LAST_NAME_MIXED, FIRST_NAME_MIXED, METAPHONE_LAST_NAME, "
                                    "MEMBER_STATUS_CODE, MEMBER_DIVISION_CODE) VALUES (?, ?, ?, "
                                    "?, ?, 'A', '10')"),
                     {id, QStringLiteral("XXX-XX-%1").arg(id, 4, 10, QLatin1Char('0')),
                      QString::fromLatin1(group.name), QStringLiteral("F%1").arg(id),
                      Metaphone(QString::fromLatin1(group.name))});
        const auto remove = qScopeGuard(
            [this] { exec(QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID > 300")); });
        testOptions.SoundSearchEnabled = true;
        Fixture f;
        f.form->SoundSearchCBX->SetChecked(true);
        auto search = [&](const char *typed) {
            f.form->LastnameEdit->SetText(QString::fromLatin1(typed));
            f.form->SearchBtnClick(nullptr);
        };

        // The spelling differs from the stored Pakitson, so the rows can be found by sound only.
        search("pakitsen");
        QVERIFY(f.form->ResultsShown());
        QVERIFY(f.form->CountPending());
        QCOMPARE(f.form->MessageText(), SSoundSearchInUse);
        // QTRY_VERIFY processes events while it waits, which lets the count arrive. The checks
        // above must stay ahead of it, as they describe the state before that.
        QTRY_VERIFY(!f.form->CountPending());
        QCOMPARE(f.form->MessageText(), SSoundSearchInUse + " 25");
        QCOMPARE(f.form->LastResultCount, 25);

        search("pakitsen");
        QVERIFY(f.form->CountPending());
        search("kwilene");
        QVERIFY(f.form->CountPending());
        // Waits for the running count to end; its result is applied when events are processed
        // below. The message must then say 14, not the 25 of the search that was replaced.
        f.form->WaitForCount();
        // The first count's late report, if any, is delivered now and must change nothing.
        QCoreApplication::processEvents();
        QCOMPARE(f.form->MessageText(), SSoundSearchInUse + " 14");
        QCOMPARE(f.form->LastResultCount, 14);
        QCOMPARE(f.form->LocalSearchQuery->FieldByName(QStringLiteral("LAST_NAME"))->AsString(),
                 QStringLiteral("KWILANE"));

        // Closing the form stops a count under way: nothing is told after.
        search("pakitsen");
        QVERIFY(f.form->CountPending());
        // Hiding must end the pending state at once. The wait and the processing of events that
        // follow would bring out a late report, yet the message must stay without a number.
        f.form->hide();
        QVERIFY(!f.form->CountPending());
        f.form->WaitForCount();
        QCoreApplication::processEvents();
        QCOMPARE(f.form->MessageText(), SSoundSearchInUse);
    }

    // No SMITH is among the sample members; only SMYTHE sounds like it. Either the box or the
    // automatic second pass, made after the search by name finds nobody, must therefore report one
    // match, and with neither there is none.
    void soundSearch_data()
    {
        QTest::addColumn<bool>("byBox");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("message");

        QTest::newRow("by sound") << true << false << SSoundSearchInUse + " 1";
        QTest::newRow("automatic second pass") << false << true << SSoundSearchInUse + " 1";
        QTest::newRow("neither") << false << false << SNoMatchAll;
    }

    // Relies on other tests having removed their SMITHs, or the search by name would succeed and
    // the second pass would not be needed.
    void soundSearch()
    {
        QFETCH(bool, byBox);
        QFETCH(bool, automatic);
        testOptions.SoundSearchEnabled = true;
        testOptions.SoundSearchAuto = automatic;
        Fixture f;
        QVERIFY(f.form->SoundSearchCBX->isVisibleTo(f.form));
        f.form->SoundSearchCBX->SetChecked(byBox);
        f.form->LastnameEdit->SetText(QStringLiteral("SMITH"));
        f.form->SearchBtnClick(nullptr);
        QTEST(f.form->MessageText(), "message");
        // A single match found by sound is listed for the user to decide and not taken at once,
        // unlike a single match by name.
        QCOMPARE(f.listed(), f.form->SoundSearchUsed ? QStringList{"CAL"} : QStringList());
    }
};

// Supplies main() with a QApplication, which the forms need. The .moc file is included below
// because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MembersSearchTest)
#include "tst_members_search.moc"
