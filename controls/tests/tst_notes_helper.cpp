// The notes helper: the filter built from the priority and hot boxes, the type combo and the
// user's note types; the combo's items; defaults of a new note; author security; handlers
// chained so the form's own still run; removal of the combo; activation errors.

#include "controls/zbvNotesHelper.h"
#include "data/core/zbvClientDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/ui/Forms.h"

#include <QtTest>
#include <memory>

namespace {
const QString NotesDbName = QStringLiteral("NotesHelperTest");
}

class TestNotesHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on m_db, so it has to be released before it.
    std::unique_ptr<facadetest::Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_promptScope;

    // Owns the components below. Deleting the form in cleanup() frees them too, and build() sets
    // the pointers afresh for each test.
    TForm *m_form = nullptr;
    TClientDataSet *m_notes = nullptr;
    TClientDataSet *m_types = nullptr;
    TDataSource *m_source = nullptr;
    TDBGrid *m_grid = nullptr;
    TComboBox *m_combo = nullptr;
    TCheckBox *m_priority = nullptr;
    TCheckBox *m_hot = nullptr;
    TzbvNotesHelper *m_helper = nullptr;

    /// The notes dataset; `rights` makes it the library's client dataset with user rights.
    void build(bool rights = false)
    {
        m_form = new TForm;
        m_notes = rights ? new TzbvCustomClientDataset(m_form) : new TClientDataSet(m_form);
        m_notes->SetName(QStringLiteral("cdsNotes"));
        // The order of these names matters: the rows below are written by field index, so value 0
        // goes to NOTE_TYPE_CODE and value 4 to NOTE.
        for (const char *name : {"NOTE_TYPE_CODE", "STAFF_CODE", "PRIORITY", "HOT", "NOTE"})
            m_notes->FieldDefs().Add(QString::fromLatin1(name), ftString, 35);
        m_notes->FieldDefs().Add(QStringLiteral("NOTE_DATE"), ftDateTime);
        m_notes->FieldDefs().Add(QStringLiteral("ORIG_DATE"), ftDateTime);
        m_notes->CreateDataSet();
        // The row counts expected by the tests come from this table: two rows have PRIORITY T, two
        // have HOT T, two are of type GEN, and one has all three. JD wrote three notes and AB two.
        // Changing a row means recounting those expectations.
        const QList<QStringList> rows{{"GEN", "JD", "T", "T", "mine, priority, hot"},
                                      {"GEN", "AB", "T", "F", "other's, priority"},
                                      {"DUES", "JD", "F", "T", "mine, hot"},
                                      {"A", "JD", "F", "F", "type A"},
                                      {"B", "AB", "F", "F", "type B"}};
        for (const QStringList &row : rows) {
            m_notes->Append();
            for (int i = 0; i < row.size(); ++i)
                m_notes->Fields()[i]->SetAsString(row[i]);
            m_notes->Post();
        }
        // Tests start on JD's first note; some step on from here with Next, so the start position
        // matters.
        m_notes->First();
        m_types = new TClientDataSet(m_form);
        m_types->SetName(QStringLiteral("cdsTypes"));
        m_types->FieldDefs().Add(QStringLiteral("NOTE_TYPE_CODE"), ftString, 35);
        m_types->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 60);
        m_types->CreateDataSet();
        // DUES comes before GEN, which gives them combo indexes 1 and 2 after the "(All)" item.
        // The tests choose by these numbers.
        m_types->AppendRecord({Variant(QStringLiteral("DUES")), Variant(QStringLiteral("Dues"))});
        m_types->AppendRecord({Variant(QStringLiteral("GEN")), Variant(QStringLiteral("General"))});
        m_source = new TDataSource(m_form);
        m_source->SetDataSet(m_notes);
        m_grid = new TDBGrid(m_form);
        // The helper is given only the grid and reaches the notes through the grid's data source.
        // Tests cut this link by setting the grid's source to nullptr.
        m_grid->SetDataSource(m_source);
        m_combo = new TComboBox(m_form);
        m_priority = new TCheckBox(m_form);
        m_hot = new TCheckBox(m_form);
        m_helper = new TzbvNotesHelper(m_form);
        m_helper->SetNotesGrid(m_grid);
        // This user becomes the author of new notes, and author security compares the author of a
        // note with it.
        m_helper->SetDefaultUser(QStringLiteral("JD"));
    }

    // Sets no Use flag, yet the tests that call it get filter parts from all three controls, so
    // assigning a control is enough to switch its part on.
    void withFilterControls()
    {
        m_helper->SetFilterCombo(m_combo);
        m_helper->SetTypeDataset(m_types);
        m_helper->SetPriorityCheckBox(m_priority);
        m_helper->SetHotCheckBox(m_hot);
    }

    void choose(int index)
    {
        // In Qt, setCurrentIndex does not emit activated, the signal for a choice by the user, so
        // the test emits it to reach the change handlers.
        m_combo->setCurrentIndex(index);
        emit m_combo->activated(index);
    }

    int visibleRows()
    {
        // Walks the dataset instead of asking for a record count, so the number is what a user
        // would see under the filter. The cursor is left on the first visible row.
        int n = 0;
        for (m_notes->First(); !m_notes->Eof(); m_notes->Next())
            ++n;
        m_notes->First();
        return n;
    }

    // Passes when the action throws an Exception with exactly this message. If nothing is thrown,
    // QFAIL reports the expected message.
    void expectError(const std::function<void()> &action, const QString &message)
    {
        try {
            action();
            QFAIL(qPrintable(QStringLiteral("no error: ") + message));
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, NotesDbName);
        // Gives CLERK two note types, and O'BOSS one in the statement after it. The doubled
        // apostrophe there is SQL quoting, so the stored role has a single one.
        facadetest::run(*m_db, QStringLiteral("insert into NOTE_TYPE_ROLE values ('CLERK', 'A')"));
        facadetest::run(*m_db, QStringLiteral("insert into NOTE_TYPE_ROLE values ('CLERK', 'B')"));
        facadetest::run(*m_db,
                        QStringLiteral("insert into NOTE_TYPE_ROLE values ('O''BOSS', 'GEN')"));
        m_promptScope = std::make_unique<PromptServiceScope>(m_prompts);
    }

    void cleanupTestCase()
    {
        // Releases in the reverse order of creation, since the connection was built on the
        // database.
        m_promptScope.reset();
        m_c.reset();
        m_db.reset();
    }

    void init() { m_prompts.clear(); }

    void cleanup()
    {
        // The form goes first, so a prompt raised while the components are destroyed is still
        // counted by the check below.
        delete m_form;
        m_form = nullptr;
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    }

    void comboItemsAndInitialType()
    {
        build();
        withFilterControls();
        // Set before activation, which fills the combo and then selects the item whose value is
        // GEN instead of "(All)".
        m_helper->SetInitialFilterType(QStringLiteral("GEN"));
        m_helper->SetActive(true);
        QCOMPARE(m_combo->Items(), (QStringList{"(All)", "DUES -- Dues", "GEN -- General"}));
        QCOMPARE(m_combo->ItemValue(2).toString(), QStringLiteral("GEN"));
        QCOMPARE(m_combo->currentText(), QStringLiteral("GEN -- General"));
        // The parts come in a fixed order, priority, hot, type, each in brackets and joined with
        // "and". Only the first row meets all three.
        QCOMPARE(m_notes->Filter(),
                 QStringLiteral("(Priority = 'T') and (Hot = 'T') and (NOTE_TYPE_CODE = 'GEN')"));
        QCOMPARE(visibleRows(), 1);
    }

    // Each row sets the two boxes and the combo and gives the exact filter text and row count. For
    // example, hot with DUES leaves just "mine, hot", while priority alone leaves both GEN notes.
    void filterFollowsTheControls_data()
    {
        QTest::addColumn<bool>("priority");
        QTest::addColumn<bool>("hot");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        QTest::newRow("priority, hot, GEN")
            << true << true << 2 << "(Priority = 'T') and (Hot = 'T') and (NOTE_TYPE_CODE = 'GEN')"
            << 1;
        QTest::newRow("priority only") << true << false << 0 << "(Priority = 'T')" << 2;
        QTest::newRow("hot and DUES")
            << false << true << 1 << "(Hot = 'T') and (NOTE_TYPE_CODE = 'DUES')" << 1;
        QTest::newRow("type only") << false << false << 2 << "(NOTE_TYPE_CODE = 'GEN')" << 2;
        // Index 0 is "(All)" and adds no part. With both boxes clear the filter text is empty, and
        // Filtered must be off as well.
        QTest::newRow("all unfiltered") << false << false << 0 << "" << 5;
    }
    void filterFollowsTheControls()
    {
        QFETCH(bool, priority);
        QFETCH(bool, hot);
        QFETCH(int, typeIndex);
        QFETCH(QString, filter);
        QFETCH(int, rows);
        build();
        withFilterControls();
        m_helper->SetActive(true);
        // Activation leaves both boxes checked, so the rows with false really do change a box.
        QVERIFY(m_priority->Checked() && m_hot->Checked());
        QCOMPARE(m_combo->currentIndex(), 0);
        choose(typeIndex);
        // Changing the box runs its click handler, through which the helper's UsePriority follows
        // the box.
        m_priority->SetChecked(priority);
        m_hot->SetChecked(hot);
        QCOMPARE(m_helper->UsePriority(), priority);
        QCOMPARE(m_notes->Filter(), filter);
        QCOMPARE(m_notes->Filtered(), !filter.isEmpty());
        QCOMPARE(visibleRows(), rows);
    }

    void formHandlersStillRun()
    {
        build();
        int comboCalls = 0, boxCalls = 0, openCalls = 0, newCalls = 0;
        // The form's handlers are assigned before the helper gets its controls. The helper must
        // therefore put its own on top and call these, not replace them.
        m_combo->OnChange = [&](TObject *) { ++comboCalls; };
        m_priority->OnClick = [&](TObject *) { ++boxCalls; };
        m_notes->AfterOpen = [&](TDataSet *) { ++openCalls; };
        m_notes->OnNewRecord = [&](TDataSet *ds) {
            ++newCalls;
            ds->FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("from the form"));
        };
        withFilterControls();
        m_helper->SetActive(true);
        // Activation may itself change the box and run the handler, so counting restarts here.
        boxCalls = 0;
        choose(1);
        // One choice must reach both sides: the form's handler exactly once, and the helper, which
        // rebuilds the filter.
        QCOMPARE(comboCalls, 1);
        QVERIFY(m_notes->Filter().contains(QLatin1String("DUES")));
        m_priority->SetChecked(false);
        QCOMPARE(boxCalls, 1);
        QVERIFY(!m_notes->Filter().contains(QLatin1String("Priority")));
        // What the dataset fires when it opens again (an in-memory dataset cannot reopen).
        m_notes->SetFilter(QString());
        // The filter was cleared just above, so DUES can return only if the helper's handler
        // rebuilt it. The counter shows that the form's handler ran as well.
        m_notes->AfterOpen(m_notes);
        QCOMPARE(openCalls, 1);
        QVERIFY(m_notes->Filter().contains(QLatin1String("DUES")));

        // The grid loses its data source: the helper's own work stops, the form's goes on.
        const QString before = m_notes->Filter();
        m_grid->SetDataSource(nullptr);
        choose(2);
        QCOMPARE(comboCalls, 2);
        // Choosing index 2 would normally put GEN into the filter. With the link cut, the text
        // with DUES has to stay.
        QCOMPARE(m_notes->Filter(), before);
        m_notes->Append();
        QCOMPARE(newCalls, 1);
        QCOMPARE(m_notes->FieldByName(QStringLiteral("NOTE"))->AsString(),
                 QStringLiteral("from the form"));
        // The form's handler filled NOTE, but the helper's default author is missing, so only the
        // helper's share was skipped.
        QVERIFY(m_notes->FieldByName(QStringLiteral("STAFF_CODE"))->IsNull());
        m_notes->Cancel();

        // The helper goes: the form's handlers are back in place.
        delete m_helper;
        m_helper = nullptr;
        // The combo outlives the helper, so a handler still pointing into the deleted helper would
        // show up here.
        choose(1);
        QCOMPARE(comboCalls, 3);
    }

    void newNoteDefaults()
    {
        SettableEnvironment environment;
        EnvironmentScope scope(environment);
        const QDateTime now(QDate(2024, 3, 15), QTime(10, 30));
        // Fixes the clock, so the time stamps can be compared exactly with a known value.
        environment.setNow(now);
        build();
        withFilterControls();
        // GRV is not in the types dataset, so the default type must be written as given, without a
        // look-up.
        m_helper->SetDefaultType(QStringLiteral("GRV"));
        m_helper->SetUseTimeStamp(true);
        m_helper->SetActive(true);
        m_notes->Append();
        QCOMPARE(m_notes->FieldByName(QStringLiteral("NOTE_TYPE_CODE"))->AsString(),
                 QStringLiteral("GRV"));
        QCOMPARE(m_notes->FieldByName(QStringLiteral("STAFF_CODE"))->AsString(),
                 QStringLiteral("JD"));
        // Both boxes are in use and checked here, and the new note gets T for both, so it passes
        // the priority and hot parts of the current filter.
        QCOMPARE(m_notes->FieldByName(QStringLiteral("PRIORITY"))->AsString(), QStringLiteral("T"));
        QCOMPARE(m_notes->FieldByName(QStringLiteral("HOT"))->AsString(), QStringLiteral("T"));
        // UseTimeStamp fills both date fields with the same moment.
        QCOMPARE(m_notes->FieldByName(QStringLiteral("NOTE_DATE"))->AsDateTime().toDateTime(), now);
        QCOMPARE(m_notes->FieldByName(QStringLiteral("ORIG_DATE"))->AsDateTime().toDateTime(), now);
        m_notes->Cancel();
    }

    void authorSecurityRefuses()
    {
        build();
        m_helper->SetAuthorSecurity(true);
        m_helper->SetActive(true);
        // A plain client dataset has no user rights to switch, so the helper hooks the events
        // before edit and delete and refuses there with a message.
        QVERIFY(m_helper->BeforeEditIsHooked && m_helper->BeforeDeleteIsHooked);
        QVERIFY(
            m_notes->Locate(QStringLiteral("NOTE"), Variant(QStringLiteral("other's, priority"))));
        expectError([&] { m_notes->Edit(); }, notes_messages::SCannotEdit);
        // The refusal comes before the dataset changes state, so it is still browsing and the
        // record is untouched.
        QCOMPARE(m_notes->State(), dsBrowse);
        expectError([&] { m_notes->Delete(); }, notes_messages::SCannotDelete);
        QCOMPARE(m_notes->RecordCount(), 5);
        // The flag follows the current row: true on AB's note and false again on JD's, just below.
        QVERIFY(m_grid->property("MemoViewOnly").toBool());
        QVERIFY(m_notes->Locate(QStringLiteral("NOTE"), Variant(QStringLiteral("mine, hot"))));
        QVERIFY(!m_grid->property("MemoViewOnly").toBool());
        m_notes->Edit();
        m_notes->Cancel();
        // The user's own note can be deleted, which takes the count from five to four.
        m_notes->Delete();
        QCOMPARE(m_notes->RecordCount(), 4);
    }

    void authorSecurityRightsFollowTheRow()
    {
        build(true);
        auto *rights = qobject_cast<TzbvCustomClientDataset *>(m_notes);
        QVERIFY(rights->AllowUpdates() && rights->AllowDeletes());
        m_helper->SetAuthorSecurity(true);
        m_helper->SetActive(true);
        // This dataset has rights of its own, so the helper switches those as the row changes and
        // leaves the edit event unhooked.
        QVERIFY(!m_helper->BeforeEditIsHooked);
        QVERIFY(
            m_notes->Locate(QStringLiteral("NOTE"), Variant(QStringLiteral("other's, priority"))));
        QVERIFY(!rights->AllowUpdates());
        QVERIFY(!rights->AllowDeletes());
        // A refused edit ends silently and changes nothing.
        QVERIFY_THROWS_EXCEPTION(EAbort, m_notes->Edit());
        QCOMPARE(m_notes->State(), dsBrowse);
        QVERIFY(m_notes->Locate(QStringLiteral("NOTE"), Variant(QStringLiteral("type A"))));
        QVERIFY(rights->AllowUpdates());
        QVERIFY(rights->AllowDeletes());

        // A right the form took away stays away on the user's own notes.
        delete m_form;
        build(true);
        rights = qobject_cast<TzbvCustomClientDataset *>(m_notes);
        // Taken away before activation, so the helper has to remember it as the form's own
        // setting.
        rights->SetDeleteOK(false);
        m_helper->SetAuthorSecurity(true);
        m_helper->SetActive(true);
        // Two steps lead from JD's first note over AB's to JD's second. On AB's note both rights
        // go off; back on JD's, updates return while deletes stay off.
        m_notes->Next();
        m_notes->Next();
        QCOMPARE(m_notes->FieldByName(QStringLiteral("STAFF_CODE"))->AsString(),
                 QStringLiteral("JD"));
        QVERIFY(rights->AllowUpdates());
        QVERIFY(!rights->AllowDeletes());
    }

    void noteTypeSecurity_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("rows");
        // CLERK has the types A and B, one note each, so two rows remain. GEN for O'BOSS also
        // matches two.
        QTest::newRow("two types") << "CLERK"
                                   << "((NOTE_TYPE_CODE = 'A') or (NOTE_TYPE_CODE = 'B'))" << 2;
        QTest::newRow("apostrophe in role") << "O'BOSS"
                                            << "((NOTE_TYPE_CODE = 'GEN'))" << 2;
        QTest::newRow("no types") << "NOBODY" << NoRowsFilter << 0;
        // Taken as a plain value, this text matches no role and no row may show. Inside the
        // statement text, its condition would be true for every role.
        QTest::newRow("crafted role") << "X' or '1'='1" << NoRowsFilter << 0;
    }
    void noteTypeSecurity()
    {
        QFETCH(QString, role);
        QFETCH(QString, part);
        QFETCH(int, rows);
        // No filter controls are assigned, so the whole filter is the security part and can be
        // compared exactly.
        build();
        m_helper->SetNoteSecurity(true);
        m_helper->SetDatabaseName(NotesDbName);
        m_helper->SetUserRole(role);
        m_helper->SetActive(true);
        // Still on after activation, which means the types were read. The table name checked next
        // is the default, as the test sets none.
        QVERIFY(m_helper->NoteSecurity());
        QCOMPARE(m_helper->NoteRoleTableName(), QStringLiteral("NOTE_TYPE_ROLE"));
        QCOMPARE(m_notes->Filter(), part);
        QCOMPARE(visibleRows(), rows);
    }

    void noteTypeSecurityFailsOpenly()
    {
        build();
        m_helper->SetNoteSecurity(true);
        // The prompt appears inside SetActive, so its answer has to be queued first; otherwise
        // cleanup() reports it as unexpected.
        m_prompts.expectMessage(
            mrOk, QStringLiteral("Databasename required. Note type security is off."));
        m_helper->SetActive(true);
        // The missing database name switches the security flag off instead of ending activation
        // with an exception.
        QVERIFY(!m_helper->NoteSecurity());
        QCOMPARE(m_prompts.prompts().size(), 1);
        QCOMPARE(m_prompts.prompts().first().type, mtError);

        delete m_form;
        build();
        m_helper->SetNoteSecurity(true);
        m_helper->SetDatabaseName(NotesDbName);
        // Now the connection works but the query fails. The result is the same: a message,
        // security off, and an empty filter.
        m_helper->SetNoteRoleTableName(QStringLiteral("NO_SUCH_TABLE"));
        m_prompts.expectMessage(mrOk, notes_messages::SSecurityOff);
        m_helper->SetActive(true);
        QVERIFY(!m_helper->NoteSecurity());
        QCOMPARE(m_notes->Filter(), QString());
    }

    void removingTheComboTurnsTheFilterOff()
    {
        build();
        withFilterControls();
        m_helper->SetActive(true);
        choose(2);
        // The helper must drop its pointer to a control that is deleted before it. Only the type
        // part goes; priority and hot stay in force.
        delete m_combo;
        m_combo = nullptr;
        QVERIFY(!m_helper->UseFilter());
        QVERIFY(!m_helper->FilterIsHooked);
        m_helper->Refresh();
        QCOMPARE(m_notes->Filter(), QStringLiteral("(Priority = 'T') and (Hot = 'T')"));
        delete m_types;
        m_types = nullptr;
        QVERIFY(!m_helper->TypeDataset());
        delete m_priority;
        m_priority = nullptr;
        // Rebuilds the filter after the loss of the priority box, so just the hot part remains.
        m_helper->Refresh();
        QCOMPARE(m_notes->Filter(), QStringLiteral("(Hot = 'T')"));
    }

    void activationErrors()
    {
        build();
        // Each setting is put right before the next one is broken. Activation stops at the first
        // problem it meets, so this is how every message is reached.
        m_grid->SetDataSource(nullptr);
        expectError([&] { m_helper->SetActive(true); }, notes_messages::SGridNeedsDataset);
        m_grid->SetDataSource(m_source);
        m_helper->SetUseFilter(true);
        expectError([&] { m_helper->SetActive(true); }, notes_messages::SFilterNeedsCombo);
        m_helper->SetUseFilter(false);
        m_helper->SetUsePriority(true);
        expectError([&] { m_helper->SetActive(true); }, notes_messages::SPriorityNeedsBox);
        m_helper->SetUsePriority(false);
        m_helper->SetUseHot(true);
        expectError([&] { m_helper->SetActive(true); }, notes_messages::SHotNeedsBox);
        // No failed attempt may leave the helper active.
        QVERIFY(!m_helper->Active());
    }

    void removingTheDatasetIsSafe()
    {
        build();
        withFilterControls();
        m_helper->SetActive(true);
        // Deletes the objects in the opposite way to a normal teardown, where the whole form goes:
        // first the dataset under the active helper, then the grid.
        delete m_notes;
        m_notes = nullptr;
        QVERIFY(!m_helper->OnNewRecordIsHooked);
        delete m_grid;
        m_grid = nullptr;
        QVERIFY(!m_helper->Active());
        // With dataset and grid gone, this must return without touching either.
        m_helper->Refresh();
    }
};

QTEST_MAIN(TestNotesHelper)
#include "tst_notes_helper.moc"
