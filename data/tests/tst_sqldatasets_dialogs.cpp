// The conflict decision and the two update-error dialogs: which answer each rule gives, what
// the dialogs offer, and a correction typed into the dialog reaching its field.

#include "data/ConcurrencyErrorForm.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QApplication>
#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

/// Records the question and answers it as told.
class DialogsRecordingAsker : public IConcurrencyErrorAsker
{
public:
    // Returned by Ask, so true accepts the dialog and false cancels it; a test can flip it between
    // two calls.
    bool answer = true;
    int asked = 0;
    QStringList columns;
    QStringList actions;
    QString selected;
    bool conflictsOnly = false;
    bool Ask(TConcurrencyErrorModel &model) override
    {
        ++asked;
        columns = model.Columns;
        actions.clear();
        // Captions are stored instead of enum values, so a failed comparison prints readable text.
        // The list is cleared first because one asker may be asked twice in a test.
        for (TReconcileAction a : model.Actions)
            actions << ConcurrencyActionCaption(a);
        selected = ConcurrencyActionCaption(model.SelectedAction());
        conflictsOnly = model.ConflictsOnlyChecked;
        return answer;
    }
};

// Copies what it needs out of the model and accepts, leaving the model's own choice of action
// unchanged.
class DialogsRecordingReconcileAsker : public IReconcileErrorAsker
{
public:
    int asked = 0;
    QStringList columns;
    QString updateType;
    bool Ask(TReconcileErrorModel &model) override
    {
        ++asked;
        columns = model.Columns;
        updateType = model.UpdateType;
        return true;
    }
};

class TestSqlDatasetsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void decision_data();
    void decision();
    void conflictWithoutServerValues();
    void dialogShowsConflictAndTakesCorrection();
    void dialogCancelAborts();
    void reconcileDialogOfBatchDelete();

private:
    static constexpr const char *Db = "Tallyhall32Q";
    std::unique_ptr<TzbvSQLDataSet> editedPerson();

    std::unique_ptr<TestDatabase> m_db;
    // Built from *m_db, so it is declared after it and has to go before it.
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
    // Registered by address in init(), so it is a member that outlives each test function.
    DialogsRecordingAsker m_asker;
};

void TestSqlDatasetsDialogs::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE TABLE PERSON (ID INTEGER NOT NULL PRIMARY KEY, NAME "
                              "VARCHAR(40), PHONE VARCHAR(20))"));
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

void TestSqlDatasetsDialogs::cleanupTestCase()
{
    // Reverse order of construction: the connection was built on the database and must be released
    // while that still exists.
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

void TestSqlDatasetsDialogs::init()
{
    m_prompts.clear();
    // Assigning a fresh value resets the answer and the counters while the object keeps its
    // address.
    m_asker = DialogsRecordingAsker();
    SetConcurrencyErrorAsker(&m_asker);
    // Qt Test runs init() before every data row too, so each row of decision() starts again from
    // the single record 1, Ann, 111.
    run(*m_db, QStringLiteral("delete from PERSON"));
    run(*m_db, QStringLiteral("insert into PERSON values (1, 'Ann', '111')"));
}

void TestSqlDatasetsDialogs::cleanup()
{
    // Both hooks are global. Clearing them drops the pointer to the local asker of
    // reconcileDialogOfBatchDelete() as well as any dialogs a test installed.
    SetConcurrencyErrorAsker(nullptr);
    SetReconcileErrorAsker(nullptr);
}

// Returns an open dataset in edit state with NAME changed from Ann to Mine and nothing posted.
// Callers thus have an original value and a value of their own, and supply the server's value
// themselves. They end with Cancel() to discard the edit.
std::unique_ptr<TzbvSQLDataSet> TestSqlDatasetsDialogs::editedPerson()
{
    auto ds = std::make_unique<TzbvSQLDataSet>();
    ds->setObjectName(QStringLiteral("qryPerson"));
    ds->SetDatabaseName(QString::fromLatin1(Db));
    ds->SQL().SetText(QStringLiteral("select ID, NAME, PHONE from PERSON"));
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Mine"));
    return ds;
}

void TestSqlDatasetsDialogs::decision_data()
{
    QTest::addColumn<int>("rules");
    QTest::addColumn<int>("postError");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("asked");
    // The error kinds are combined as bits: diff alone means someone changed other fields, while
    // both adds a change to a field edited here.
    const int diff = PostErrorBit(peDiffFieldChange);
    const int both = diff | PostErrorBit(peCurrentFieldChange);
    // The last column is the expected number of questions. Merging always stays silent even on a
    // real conflict and yields raSkip; the conflict-only rule stays silent for diff and asks once
    // for both.
    QTest::newRow("merge always, conflict") << int(rrMergeAlways) << both << int(raSkip) << 0;
    QTest::newRow("conflict only, others' fields")
        << int(rrAlertConflictOnly) << diff << int(raMerge) << 0;
    QTest::newRow("conflict only, real conflict")
        << int(rrAlertConflictOnly) << both << int(raMerge) << 1;
    QTest::newRow("alert always, others' fields")
        << int(rrAlertAlways) << diff << int(raMerge) << 1;
}

void TestSqlDatasetsDialogs::decision()
{
    QFETCH(int, rules);
    QFETCH(int, postError);
    QFETCH(int, action);
    QFETCH(int, asked);
    auto ds = editedPerson();
    TStringList bad, server;
    // The object slot carries the error kind itself, cast to a pointer. It is not an address and
    // must never be dereferenced or freed.
    bad.AddObject(QStringLiteral("NAME"), reinterpret_cast<void *>(quintptr(peCurrentFieldChange)));
    server.Add(QStringLiteral("NAME=Theirs"));
    QCOMPARE(int(HandleConcurrencyError(ds.get(), TPostErrorSet(postError), bad,
                                        TReconcileRules(rules), server)),
             action);
    QCOMPARE(m_asker.asked, asked);
    // Only the "real conflict" row gets in here: the other conflict-only row expects no question,
    // and the last row uses another rule. The leading space in " Your Value" is part of the
    // expected text.
    if (asked && rules == rrAlertConflictOnly) {
        QVERIFY(m_asker.conflictsOnly);
        QCOMPARE(m_asker.selected, QStringLiteral("Merge"));
        QCOMPARE(m_asker.columns,
                 (QStringList{QStringLiteral("Field Name"), QStringLiteral(" Your Value"),
                              QStringLiteral("Current Server Value"),
                              QStringLiteral("Original Server Value")}));
    }
    ds->Cancel();
}

void TestSqlDatasetsDialogs::conflictWithoutServerValues()
{
    auto ds = editedPerson();
    // One empty list stands for both the conflicting fields and the server values. With nothing to
    // merge from, the choice shrinks to Cancel and Correct, with Correct preselected.
    TStringList none;
    QCOMPARE(HandleConcurrencyError(ds.get(), PostErrorBit(peCurrentFieldChange), none,
                                    rrAlertAlways, none),
             raCorrect);
    QCOMPARE(m_asker.actions, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Correct")}));
    QCOMPARE(m_asker.selected, QStringLiteral("Correct"));
    // Refusing the question gives raAbort, even though Correct is still the selected action.
    m_asker.answer = false;
    QCOMPARE(HandleConcurrencyError(ds.get(), PostErrorBit(peCurrentFieldChange), none,
                                    rrAlertAlways, none),
             raAbort);
    ds->Cancel();
}

void TestSqlDatasetsDialogs::dialogShowsConflictAndTakesCorrection()
{
    InstallUpdateErrorDialogs();
    auto ds = editedPerson();
    TStringList bad, server;
    bad.AddObject(QStringLiteral("NAME"), reinterpret_cast<void *>(quintptr(peCurrentFieldChange)));
    server.Add(QStringLiteral("NAME=Theirs"));
    QString caption;
    int shownRows = -1;
    bool checked = false;
    // Queued before the call because HandleConcurrencyError blocks in the modal dialog; the timer
    // fires inside that dialog's event loop. Results go into captured locals and are compared
    // after the dialog has closed.
    QTimer::singleShot(0, this, [&] {
        auto *f = dynamic_cast<TConcurrencyErrorForm *>(QApplication::activeModalWidget());
        if (!f)
            return;
        caption = f->windowTitle();
        // Read before any click, since choosing another action changes which button is checked.
        checked = f->ConflictsOnly->isChecked() && f->ActionButtons[3]->isChecked();
        shownRows = f->UpdateData->rowCount();
        QTest::mouseClick(f->ActionButtons[1], Qt::LeftButton); // Correct
        // Row 0 is NAME, the only conflicting field, and column 1 holds the user's own value.
        // Correct is clicked first because the cell is expected to be editable under that action.
        QTableWidgetItem *cell = f->UpdateData->item(0, 1);
        QVERIFY(cell && (cell->flags() & Qt::ItemIsEditable));
        cell->setText(QStringLiteral("Typed"));
        QTest::mouseClick(f->OKBtn, Qt::LeftButton);
    });
    const TReconcileAction action = HandleConcurrencyError(
        ds.get(), PostErrorBit(peCurrentFieldChange), bad, rrAlertConflictOnly, server);
    QCOMPARE(caption, QStringLiteral("Update Error - qryPerson"));
    QVERIFY(checked);
    // The record has three fields, but with conflicts only checked just NAME is listed.
    QCOMPARE(shownRows, 1);
    QCOMPARE(action, raCorrect);
    QCOMPARE(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Typed"));
    // PHONE keeps its loaded value, so the correction reached only the field that was typed into.
    QCOMPARE(ds->FieldByName(QStringLiteral("PHONE"))->AsString(), QStringLiteral("111"));
    ds->Cancel();
}

void TestSqlDatasetsDialogs::dialogCancelAborts()
{
    InstallUpdateErrorDialogs();
    auto ds = editedPerson();
    // Changes the row behind the open dataset, so Post() itself detects the conflict here instead
    // of being handed one.
    run(*m_db, QStringLiteral("update PERSON set NAME = 'Theirs' where ID = 1"));
    QTimer::singleShot(0, this, [] {
        if (auto *f = dynamic_cast<TConcurrencyErrorForm *>(QApplication::activeModalWidget()))
            QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    });
    QVERIFY_THROWS_EXCEPTION(EAbort, ds->Post());
    // The aborted post leaves the record in edit state, so the user's input is not lost.
    QCOMPARE(ds->State(), dsEdit);
    ds->Cancel();
}

void TestSqlDatasetsDialogs::reconcileDialogOfBatchDelete()
{
    DialogsRecordingReconcileAsker asker;
    SetReconcileErrorAsker(&asker);
    TzbvBatchSQLDataset ds;
    ds.setObjectName(QStringLiteral("qryBatch"));
    ds.SetDatabaseName(QString::fromLatin1(Db));
    ds.SQL().SetText(QStringLiteral("select ID, NAME, PHONE from PERSON"));
    ds.SetUseGenericReconcile(true);
    ds.Open();
    // The delete is held back until ApplyChanges, so the update below still finds the row and
    // makes the pending delete stale.
    ds.Delete();
    run(*m_db, QStringLiteral("update PERSON set NAME = 'Theirs' where ID = 1"));
    // The exception is tolerated but not required; the checks on the asker below decide the test.
    try {
        ds.ApplyChanges(0);
    } catch (const EDatabaseError &) {
        // The failed row is reported as the apply's error.
    }
    QCOMPARE(asker.asked, 1);
    QCOMPARE(asker.updateType, QStringLiteral("Deleted"));
    QCOMPARE(asker.columns.value(0), QStringLiteral("Field Name"));
    QCOMPARE(asker.columns.value(1), QStringLiteral("Original Value"));
}

// The dialogs are widgets and need the application object this macro creates. The moc include
// follows because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSqlDatasetsDialogs)
#include "tst_sqldatasets_dialogs.moc"
