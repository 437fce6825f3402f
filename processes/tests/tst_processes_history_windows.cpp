// The history processing windows on a real database: a definition edited in "Edit History
// Process" (field list of its charge code, data type filled from the chosen column), run from
// "History Processing" through the question dialog, and its next date advanced; Cancel in the
// question dialog or at the confirmation writes nothing and leaves the date.

#include "controls/DPIUtil.h"
#include "controls/frmValidatedPopup.h"
#include "controls/zbvDBListView.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/AutoHistoryChoice.h"
#include "processes/AutoHistoryEdit.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// Answers the question dialog once it shows: the period's end date, the two boxes, OK or Cancel.
void histWinAnswer(QDate period, bool keep, bool skip, bool ok)
{
    // Must be called before the click that opens the dialog, because the click does not return
    // until the dialog is closed. The zero timer fires once, inside the dialog's own event loop.
    // The values are captured by copy, since this function has returned by then.
    QTimer::singleShot(0, qApp, [=] {
        auto *popup = qobject_cast<TfrmValidatedPopup *>(QApplication::activeModalWidget());
        // Ends the program instead of failing the test: the timer does not fire again, so a dialog
        // opened later would wait for an answer for ever.
        if (!popup)
            qFatal("no question dialog");
        auto *edit = popup->findChild<TzbvDBPeriodSpin *>(QStringLiteral("HistoryPeriodEdit"));
        auto *keepBox = popup->findChild<TCheckBox *>(QStringLiteral("KeepExistingBox"));
        auto *skipBox = popup->findChild<TCheckBox *>(QStringLiteral("SkipInteractiveBox"));
        if (!edit || !keepBox || !skipBox)
            qFatal("question dialog without its controls");
        // An invalid date leaves the offered period as it is, which lets a test check the offer
        // itself.
        if (period.isValid())
            edit->SetDate(TDateTime::fromDate(period));
        keepBox->SetChecked(keep);
        skipBox->SetChecked(skip);
        // Setting the result closes the modal dialog, and the waiting click handler goes on from
        // there.
        popup->SetModalResult(ok ? mrOk : mrCancel);
    });
}

} // namespace

// Plays a user's way through history processing: pick a definition, edit its fields, run it,
// answer the dialog and see the next date move on. Members, charge type, connection and main
// window are set up once; the history, the field definitions and the SNAP definition are reset
// before each test. The question dialog is answered by a timer and the message boxes by the
// scripted prompt service, and both must be prepared before the run button is clicked. Results are
// read from the tables, so only committed work counts.
class ProcessesHistoryWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void editRunAdvance();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void screenshot();

private:
    TCustomAutoHistoryChoiceForm *openChoice();
    QString value(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Goes before m_owner, the object it was given as owner: it is declared later and is also
    // reset in cleanupTestCase.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    TForm *m_main = nullptr;
};

QString ProcessesHistoryWindowsTest::value(const QString &sql)
{
    // A separate attachment shows only what the windows have committed on their own connection.
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

void ProcessesHistoryWindowsTest::initTestCase()
{
    InstallHistoryProcessingForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Errors raised in event handlers are gathered here, since they do not come back through the
    // click that caused them.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    // Three members with status A give the count of 3 that the confirmation, the progress text and
    // the history rows are checked against.
    for (int i = 1; i <= 3; ++i)
        run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE) "
                                  "VALUES (%1, 'A')")
                       .arg(i));
    // DATE_VARIABLE_TYPE M makes the periods monthly, so the dates used are month ends.
    run(*m_db, QStringLiteral("INSERT INTO CHARGE_TYPE (CHARGE_CODE, DESCRIPTION, "
                              "DATE_VARIABLE_TYPE) VALUES ('HC', 'History', 'M')"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    // Acts as parent of the windows and is searched for the editor. It is not made through the
    // class registry, so DoCreate is called here.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1000, 760);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void ProcessesHistoryWindowsTest::cleanupTestCase()
{
    // Detached before the deletion, so that the application keeps no pointer to a deleted form;
    // the connection is closed after the windows are gone.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void ProcessesHistoryWindowsTest::init()
{
    // Only the tables that a test changes are emptied. The members and the charge type from
    // initTestCase stay.
    for (const char *table : {"MEMBER_HISTORY", "MEMBER_HISTORY_STRUCTURE", "AUTO_MEMBER_HISTORY"})
        run(*m_db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // The starting point of each test: a monthly reminder due on 31 May 2024. Its query returns
    // the member key, which the history writer requires, and the one column the tests record.
    run(*m_db, QStringLiteral("INSERT INTO AUTO_MEMBER_HISTORY (AUTO_HISTORY_CODE, DESCRIPTION, "
                              "CHARGE_CODE, SELECT_QUERY, FREQUENCY, METHOD, REMINDER_DAY, "
                              "NEXT_CHARGE_DATE) VALUES ('SNAP', 'Status snapshot', 'HC', "
                              "'SELECT M.MEMBER_TABLE_ID, M.MEMBER_STATUS_CODE FROM MEMBER M', "
                              "'M', 'R', 'Last', '2024-05-31')"));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // Unused answers and old errors must not carry over into the next test.
    m_prompts.clear();
    m_errors.clear();
}

void ProcessesHistoryWindowsTest::cleanup()
{
    // The test's settings and form utility go with it.
    delete FormUtility;
    delete INIForm;
}

TCustomAutoHistoryChoiceForm *ProcessesHistoryWindowsTest::openChoice()
{
    // Null when the form cannot be created or is not of the expected base class, so callers verify
    // the result.
    auto *form = qobject_cast<TCustomAutoHistoryChoiceForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAutoHistoryChoiceForm")), m_main));
    if (!form)
        return nullptr;
    form->Show();
    QCoreApplication::processEvents();
    return form;
}

void ProcessesHistoryWindowsTest::editRunAdvance()
{
    TCustomAutoHistoryChoiceForm *choice = openChoice();
    QVERIFY(choice);
    QVERIFY(choice->SetSelection(QStringLiteral("SNAP")));
    // The run button is available once a definition is selected.
    QVERIFY(choice->CreateTB->isEnabled());

    // The editor: a field of the definition's charge code, its type read from the column.
    choice->DBListViewer->OpenDetailForm();
    // The viewer does not hand back the editor, so it is found by its type under the main window.
    auto *edit = m_main->findChild<TCustomAutoHistoryEditForm *>();
    QVERIFY(edit);
    QCoreApplication::processEvents();
    // The editor works on the choice window's own dataset and not on a copy, so both show the same
    // definition.
    QCOMPARE(edit->DetailEditSource->DataSet(), choice->EditDataSet);
    QVERIFY(edit->Fields2SDS->Active());
    // Empty because init has cleared the field definitions.
    QCOMPARE(edit->Fields2SDS->RecordCount(), 0);
    edit->Fields2SDS->Append();
    edit->Fields2SDS->FieldByName(QStringLiteral("FIELD_CODE"))
        ->SetAsString(QStringLiteral("STAT"));
    edit->Fields2SDS->FieldByName(QStringLiteral("TABLE_NAME"))
        ->SetAsString(QStringLiteral("MEMBER"));
    // The table name was set in the dataset and not picked in the combo, so the change handler is
    // called directly. It fills the list of columns that the next check looks into.
    edit->TableNameComboChange(edit->TableNameCombo);
    QVERIFY(edit->FieldNameCombo->Items().contains(QStringLiteral("MEMBER_STATUS_CODE")));
    edit->Fields2SDS->FieldByName(QStringLiteral("FIELD_NAME"))
        ->SetAsString(QStringLiteral("MEMBER_STATUS_CODE"));
    edit->Fields2SDS->Post();
    // The test sets none of these three: the charge code comes from the definition, the data type
    // from the chosen column, and the calculated flag is a default. In SQL a null part makes the
    // whole concatenation null, so one missing value fails the comparison.
    QCOMPARE(value(QStringLiteral("SELECT CHARGE_CODE || '/' || FIELD_DATATYPE || '/' || "
                                  "CALC_FIELD FROM MEMBER_HISTORY_STRUCTURE WHERE FIELD_CODE = "
                                  "'STAT'")),
             QStringLiteral("HC/%1/F").arg(int(ftString)));
    edit->Close();
    QCoreApplication::processEvents();

    // The run: the period offered is that of the next date; OK, OK, then the final message.
    m_prompts.expectMessage(mrOk, QStringLiteral("3 members"));
    // The answers are used in the order queued: first the confirmation with the member count, then
    // the closing message.
    m_prompts.expectMessage(mrOk, processes::history_messages::SComplete);
    // No date is given, so the run uses the offered period, the end of May from the definition's
    // next date.
    histWinAnswer(QDate(), true, true, true);
    choice->CreateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(choice->PeriodDate.toDate(), QDate(2024, 5, 31));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY WHERE FIELD_CODE = 'STAT' "
                                  "AND PARAMETER_STRING = 'A' AND HISTORY_DATE = '2024-05-31'")),
             QStringLiteral("3"));
    QCOMPARE(choice->ProgressTexts.last(), processes::history_messages::Progress(3, 3));
    // A finished run moves the date on by one monthly period, from the last day of May to the last
    // day of June. The cast drops the time part so that the text is a plain date.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM "
                                  "AUTO_MEMBER_HISTORY WHERE AUTO_HISTORY_CODE = 'SNAP'")),
             QStringLiteral("2024-06-30"));

    // A second run of another period with the boxes cleared replaces nothing it did not write.
    m_prompts.expectMessage(mrOk);
    m_prompts.expectMessage(mrOk);
    // Chooses 31 July instead of the offered 30 June, to show that the user's date overrides the
    // offer.
    histWinAnswer(QDate(2024, 7, 31), false, false, true);
    choice->CreateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(choice->PeriodDate.toDate(), QDate(2024, 7, 31));
    // Both flags were ticked in the first run, so these checks show that the cleared boxes are
    // read back from the dialog.
    QVERIFY(!choice->KeepExisting);
    QVERIFY(!choice->SkipInteractive);
    // Three rows for May and three for July: replacing works only within the period being run, so
    // the May rows remain.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY")), QStringLiteral("6"));
    choice->Free();
}

void ProcessesHistoryWindowsTest::cancelWritesNothing_data()
{
    QTest::addColumn<bool>("atQuestion");
    QTest::newRow("question dialog") << true;
    QTest::newRow("confirmation") << false;
}

void ProcessesHistoryWindowsTest::cancelWritesNothing()
{
    QFETCH(bool, atQuestion);
    // With a field defined, a run that was not stopped would write rows, which gives the zero
    // count below its meaning.
    run(*m_db, QStringLiteral("INSERT INTO MEMBER_HISTORY_STRUCTURE (FIELD_CODE, CHARGE_CODE, "
                              "TABLE_NAME, FIELD_NAME, FIELD_ORDER) VALUES ('STAT', 'HC', "
                              "'MEMBER', 'MEMBER_STATUS_CODE', 1)"));
    TCustomAutoHistoryChoiceForm *choice = openChoice();
    QVERIFY(choice);
    QVERIFY(choice->SetSelection(QStringLiteral("SNAP")));
    // The confirmation comes only after the question dialog is accepted, so an answer is queued
    // for that case alone.
    if (!atQuestion)
        m_prompts.expectMessage(mrCancel, QStringLiteral("Continue?"));
    // The dialog is cancelled in the first case and accepted in the second, where the confirmation
    // does the cancelling.
    histWinAnswer(QDate(), true, true, !atQuestion);
    choice->CreateTB->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_HISTORY")), QStringLiteral("0"));
    // Needs no condition, as init leaves SNAP as the only definition. The date still being 31 May
    // means that the same period will be offered again.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NEXT_CHARGE_DATE AS DATE) FROM "
                                  "AUTO_MEMBER_HISTORY")),
             QStringLiteral("2024-05-31"));
    choice->Free();
}

void ProcessesHistoryWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    TCustomAutoHistoryChoiceForm *choice = openChoice();
    // The selection is tried only if the window exists, so a failed creation ends as a test
    // failure and not a crash.
    QVERIFY(choice && choice->SetSelection(QStringLiteral("SNAP")));
    choice->DBListViewer->OpenDetailForm();
    QCoreApplication::processEvents();
    // The main window is captured, so the choice window and the editor appear together in one
    // picture.
    m_main->grab().save(QDir(dir).filePath(QStringLiteral("historyprocessing.png")));
    choice->Free();
}

// Real windows and a modal dialog are used, so a full application object is created.
QTEST_MAIN(ProcessesHistoryWindowsTest)
#include "tst_processes_history_windows.moc"
