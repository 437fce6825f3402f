// The employer form on a real database: loading an employer and "NONE", its detail pages; the
// delete with employees cancelled at the last question (nothing cleared) and confirmed; the
// merge and the contract wizard run from the form; a changed employer code carried to its
// members; a contact's web account with a generated name, a hashed password and the Employer
// Admin flag.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/SearchFormClasses.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/tests/OptionsTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "framework/zbvEmployerSearch.h"
#include "online/core/WebUserAccounts.h"
#include "online/tests/WebAccountTestSupport.h"
#include "organisation/ChangeContractDlg.h"
#include "organisation/EmployerContactWebUserEditor.h"
#include "organisation/EmployerForm.h"
#include "organisation/EmployerInstall.h"
#include "organisation/EmployerMerge.h"
#include "organisation/core/ChangeContractRules.h"
#include "organisation/core/EmployerRecords.h"
#include "organisation/core/EmployerWebAccounts.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace tst_org_emp_windows {

// Rows each test starts from, parents before the rows that name them. Several are chosen for one
// check: member 801 has status 'A' and 802 'I', so one of the two counts as an employee; contact
// 12 has no e-mail; one alias repeats the employer's own name. There is no CONTRACT_VARIANT row,
// which changeContractWizard depends on.
const char *const fixture[] = {
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('ACME', 'Acme Marine')",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('BOLT', 'Bolt Towing')",
    "INSERT INTO EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, OFFICE_TYPE_CODE, "
    "ADDRESS_1, CITY, STATE_PROV, ZIP) VALUES (1, 'ACME', 'MAIN', '1 Dock St', 'Portland', "
    "'OR', '97201')",
    "INSERT INTO EMPLOYER_OFFICE (EMPLOYER_OFFICE_TABLE_ID, EMPLOYER_CODE, OFFICE_TYPE_CODE, "
    "CITY) VALUES (2, 'ACME', 'OTHER', 'Astoria')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_STATUS_CODE, "
    "EMPLOYER_CODE) VALUES (801, 'Adams', 'Ann', 'A', 'ACME')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, MEMBER_STATUS_CODE, "
    "EMPLOYER_CODE) VALUES (802, 'Baker', 'Bob', 'I', 'ACME')",
    "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, FIRST_NAME, "
    "LAST_NAME, EMAIL) VALUES (11, 'ACME', 'Cora', 'Cole', 'cora@acme.test')",
    "INSERT INTO EMPLOYER_CONTACT (EMPLOYER_CONTACT_TABLE_ID, EMPLOYER_CODE, FIRST_NAME, "
    "LAST_NAME) VALUES (12, 'ACME', 'Dan', 'Dunn')",
    "INSERT INTO CONTRACT (CONTRACT_CODE) VALUES ('DECK')",
    "INSERT INTO EMPLOYER_CONTRACT (EMPLOYER_CODE, CONTRACT_CODE, CONTRACT_EXPIRE_DATE) "
    "VALUES ('ACME', 'DECK', '2027-03-10')",
    "INSERT INTO EMPLOYER_NOTE (EMPLOYER_NOTE_TABLE_ID, EMPLOYER_CODE, CONTRACT_CODE, "
    "EMPLOYER_NOTE) VALUES (1, 'ACME', 'DECK', 'Renewal talks')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('ACME', 'Acme Marine')",
    "INSERT INTO EMPLOYER_ALIAS (EMPLOYER_CODE, EMPLOYER_NAME) VALUES ('ACME', 'Acme Boats')",
    "INSERT INTO EMPLOYER_VESSEL (EMPLOYER_CODE, VESSEL_CODE) VALUES ('ACME', 'SEAL')",
};

} // namespace tst_org_emp_windows

// Drives the employer form through its own click methods and reads the outcome back from the
// database. One connection, option set and main form serve the whole run, while init restores the
// rows before each test and cleanup frees the form that openForm left in m_form. Questions are
// scripted in m_prompts: a test queues the answers before the click that needs them, and cleanup
// fails it if a question came unannounced or a queued one was never asked.
class OrgEmpWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void loadsEmployerAndNone();
    void deleteWithEmployees();
    void deleteRefusedWithHistory();
    void mergeFromForm();
    void survivorSearchLeavesOutTheEliminated();
    void changeContractWizard();
    void changeCodeCarriesMembers();
    void webAccountOfContact();
    void newEmployerWithContract();
    void contractDeleteAsks();
    void refusalsWithoutNeighbours();

private:
    QString value(const QString &sql);
    TAdvancedEmployerForm *openForm(const QString &code);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // The program's options (the web account editor reads its list options there).
    std::unique_ptr<TzbvSQLDataSet> m_optionTable;
    std::unique_ptr<TzbvNoFormOptions> m_options;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    QStringList m_errors;
    TForm *m_main = nullptr;
    TAdvancedEmployerForm *m_form = nullptr;
};

// Reads one value over a new attachment. It therefore sees committed data only, and a comparison
// with it also proves that the form has committed its work. The text is trimmed so that
// blank-padded codes compare equal to plain literals.
QString OrgEmpWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

// The class is looked up by its name, so InstallEmployerForms must have run. The form is
// remembered in m_form for cleanup to free; call this once per test, because a second call would
// replace the pointer to the first form.
TAdvancedEmployerForm *OrgEmpWindowsTest::openForm(const QString &code)
{
    m_form = qobject_cast<TAdvancedEmployerForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TAdvancedEmployerForm")), m_main));
    m_form->Show();
    // Lets the events queued by Show be handled before the employer is loaded.
    QCoreApplication::processEvents();
    m_form->GetEmpRecord(code);
    return m_form;
}

void OrgEmpWindowsTest::initTestCase()
{
    InstallEmployerForms();
    RegisterFrameworkSearchForms();
    QStandardPaths::setTestModeEnabled(true);
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Exceptions that end up at Application are collected here by message, and cleanup fails the
    // test if there are any. An error swallowed in an event handler would otherwise go unnoticed.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    // Fixes the program's clock. newEmployerWithContract expects its note to be dated 2026-06-01
    // because of this line, so the two must be changed together.
    m_folder->environment.setNow(QDateTime(QDate(2026, 6, 1), QTime(9, 0)));
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_optionTable = optionstest::optionTable();
    m_options = std::make_unique<TzbvNoFormOptions>();
    m_options->setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(*m_options);
    m_options->SetOptionTable(m_optionTable.get());
    m_options->SetActive(true);
    SetMainOptions(m_options.get());
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1200, 800);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void OrgEmpWindowsTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    // The global pointer is cleared before the options are destroyed, and the options go before
    // the table they point to. The main form and the table both go before the connection, which
    // was opened ahead of them.
    SetMainOptions(nullptr);
    m_options.reset();
    m_optionTable.reset();
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Gives each test the same rows and new INIForm and FormUtility objects. It also forgets prompts
// and errors of the test before, so one failure does not spill into the next test.
void OrgEmpWindowsTest::init()
{
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    // The listed tables are emptied with EMPLOYER and CONTRACT last, after rows that may refer to
    // them. Offices, contacts and notes are not in the list: the tests count on these going with
    // their employer. For example, newEmployerWithContract expects exactly two rows in the whole
    // of EMPLOYER_NOTE, the fixture's and its own.
    for (const char *table :
         {"WEB_USER", "EMPLOYMENT_HISTORY", "CONTRACT_VARIANT", "EMPLOYER", "CONTRACT"})
        run(*m_db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // Limited to the fixture's range so that other members in the database stay. A member added to
    // the fixture needs an id of 800 or more to be removed here.
    run(*m_db, QStringLiteral("DELETE FROM MEMBER WHERE MEMBER_TABLE_ID >= 800"));
    for (const char *sql : tst_org_emp_windows::fixture)
        run(*m_db, QString::fromUtf8(sql));
}

// Runs after a failed test too. Everything is released before the two checks, because QVERIFY2
// returns at the first failure and would leave the rest of the function undone.
void OrgEmpWindowsTest::cleanup()
{
    // The hook set by mergeFromForm captures a local variable by reference, so it must not outlive
    // that test.
    SetEmployerMergeShow({});
    if (m_form)
        m_form->Free();
    m_form = nullptr;
    delete FormUtility;
    delete INIForm;
    // Checks both directions: no question beyond those expected, and no expected question left
    // unasked. The second half is what proves that a confirmation really appeared.
    QVERIFY2(m_prompts.unexpectedCount() == 0 && m_prompts.pendingCount() == 0,
             qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void OrgEmpWindowsTest::loadsEmployerAndNone()
{
    // "NONE" stands for no employer: the form reports an empty code, not the word, and its pages
    // are off. The test starts and ends with it, so both an untouched form and one that has just
    // shown ACME must reach this state.
    auto *form = openForm(QStringLiteral("NONE"));
    QVERIFY(!form->PagesEnabled());
    QVERIFY(form->EmployerCode().isEmpty());
    form->GetEmpRecord(QStringLiteral("ACME"));
    QVERIFY(form->PagesEnabled());
    QCOMPARE(form->EmployerCode(), QStringLiteral("ACME"));
    QCOMPARE(form->MainEmployerOfficeSDS->FieldByName(QStringLiteral("CITY"))->AsString(),
             QStringLiteral("Portland"));
    QCOMPARE(form->AllContactSDS->RecordCount(), 2);
    QCOMPARE(form->EmployerNotesSDS->RecordCount(), 1);
    // The contract expiring on the 10th notifies on the 15th of the month before.
    QCOMPARE(form->EmployerContractSDS->FieldByName(QStringLiteral("NOTIFICATION_DATE"))
                 ->AsDateTime()
                 .toDate(),
             QDate(2027, 2, 15));
    // The alternative name equal to the employer's own name is hidden.
    QCOMPARE(form->EmployerAliasSDS->RecordCount(), 1);
    QCOMPARE(form->EmployerAliasSDS->FieldByName(QStringLiteral("EMPLOYER_NAME"))->AsString(),
             QStringLiteral("Acme Boats"));
    // Employees are the active and probationary members only.
    form->MainPageControl->SetActivePage(form->EmployeesSheet);
    // The page handler is called directly after each page switch. Of ACME's two members only 801,
    // with status 'A', is counted, which gives the 1 in the label.
    form->MainPageChange();
    QCOMPARE(form->EmployeeCountLabel->Caption(), QStringLiteral("Total employees: 1"));
    form->MainPageControl->SetActivePage(form->OfficesSheet);
    form->MainPageChange();
    // ACME has two offices. The MAIN one in Portland is read through MainEmployerOfficeSDS, so
    // this list holds just the one in Astoria.
    QCOMPARE(form->EmployerOfficeSDS->RecordCount(), 1);
    form->GetEmpRecord(QStringLiteral("NONE"));
    QVERIFY(!form->PagesEnabled());
}

// Walks the two questions of a delete in their order: what to do with the employees, then the
// final warning. It goes through three clicks on the same form: cancelled at the second question,
// cancelled at the first, and confirmed.
void OrgEmpWindowsTest::deleteWithEmployees()
{
    auto *form = openForm(QStringLiteral("ACME"));
    int asked = 0;
    // Takes the place of the employee dialog. The counter shows that the choice was asked for
    // once, before the warning was cancelled.
    form->ChooseEmployeeHandling = [&] {
        ++asked;
        return TEmployeeHandling::Blank;
    };
    m_prompts.expectMessage(mrCancel, employer_messages::SDeleteWarning);
    form->DeleteClick();
    QCOMPARE(asked, 1);
    // Blank had already been chosen when the warning was cancelled. The member must still have its
    // code, so the form may not write the choice before the last answer is in.
    QCOMPARE(value(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 801")),
             QStringLiteral("ACME"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'ACME'")),
             QStringLiteral("1"));
    // Cancel at the first question asks nothing more.
    form->ChooseEmployeeHandling = [] { return TEmployeeHandling::Cancel; };
    // No message is queued for this click. If the warning appeared after the cancelled choice,
    // cleanup would report it as unexpected.
    form->DeleteClick();
    m_prompts.expectMessage(mrOk, employer_messages::SDeleteWarning);
    form->ChooseEmployeeHandling = [] { return TEmployeeHandling::Blank; };
    form->DeleteClick();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'ACME'")),
             QStringLiteral("0"));
    QVERIFY(value(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 801"))
                .isEmpty());
    QVERIFY(!form->PagesEnabled());
}

void OrgEmpWindowsTest::deleteRefusedWithHistory()
{
    // One history row for the employer is enough to block the delete. The refusal must come before
    // the employee question, so the hook below fails the test if it is reached.
    run(*m_db, QStringLiteral("INSERT INTO EMPLOYMENT_HISTORY (EMPLOYMENT_HISTORY_TABLE_ID, "
                              "MEMBER_TABLE_ID, EMPLOYER_CODE) VALUES (1, 801, 'ACME')"));
    auto *form = openForm(QStringLiteral("ACME"));
    form->ChooseEmployeeHandling = [] {
        // QFAIL expands to a plain return, which does not fit a lambda that returns a
        // TEmployeeHandling. The inner lambda without a result gives it a place to return from.
        [] { QFAIL("asked about employees"); }();
        return TEmployeeHandling::Cancel;
    };
    try {
        form->DeleteClick();
        // QFAIL records the failure and returns; it does not throw. The handler below therefore
        // sees only what DeleteClick threw.
        QFAIL("delete with history went ahead");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), employer_messages::SHistoryExists);
    }
}

void OrgEmpWindowsTest::mergeFromForm()
{
    auto *form = openForm(QStringLiteral("ACME"));
    QString excluded;
    // Runs in place of showing the merge dialog. The form has already filled BadEmployer with its
    // own employer; the hook supplies the survivor, presses OK and hands back the modal result,
    // from which the form learns whether a merge took place.
    SetEmployerMergeShow([&](TEmployerMergeDlg &dialog) {
        excluded = dialog.BadEmployer;
        dialog.ChooseSurvivor = [](QString &survivor) {
            survivor = QStringLiteral("BOLT");
            return true;
        };
        dialog.OKBtnClick();
        return dialog.ModalResult();
    });
    // No at the question: both stay.
    m_prompts.expectMessage(
        mrNo, employermerge_messages::Confirmation(QStringLiteral("ACME"), QStringLiteral("BOLT")));
    form->MergeClick();
    QCOMPARE(form->EmployerCode(), QStringLiteral("ACME"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER")), QStringLiteral("2"));
    // The text was compared in the first round, so here only the answer is given. The success
    // message must follow it, since cleanup does not accept a queued prompt that was never shown.
    m_prompts.expectMessage(mrYes);
    m_prompts.expectMessage(mrOk, employermerge_messages::SSuccess);
    form->MergeClick();
    QCOMPARE(excluded, QStringLiteral("ACME"));
    QCOMPARE(form->EmployerCode(), QStringLiteral("BOLT"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER")), QStringLiteral("1"));
    // ACME's two alternative names now belong to BOLT. "Acme Marine" was hidden while it equalled
    // the employer's own name, but it differs from "Bolt Towing", so both rows are shown. The two
    // contacts below also came from ACME, as the fixture gives BOLT none.
    QCOMPARE(form->EmployerAliasSDS->RecordCount(), 2);
    QCOMPARE(form->AllContactSDS->RecordCount(), 2);
}

// Checks the search for a surviving employer on a dialog made here, without the employer form.
// That is why BadEmployer and TargetDatabase are set by hand.
void OrgEmpWindowsTest::survivorSearchLeavesOutTheEliminated()
{
    TEmployerMergeDlg dialog(m_main);
    dialog.BadEmployer = QStringLiteral("ACME");
    dialog.TargetDatabase = m_connection.get();
    auto *search =
        static_cast<TzbvEmployerSearchForm *>(dialog.EmployerSearchDlg->PrepareSearchForm());
    dialog.EmployerSearchDlg->SetDataSet(search->LocalSearchQuery);
    const auto found = [search] {
        search->SearchAllcbx->SetChecked(true);
        // This item has to find text anywhere in the name: neither "Acme Marine" nor "Bolt Towing"
        // starts with an "i", but both contain one.
        search->rgSearchContainLogic->SetItemIndex(1);
        search->wwDBEdit1->SetText(QStringLiteral("i"));
        search->SearchBtnClick(nullptr);
        QStringList codes;
        TzbvQuery *result = search->LocalSearchQuery;
        for (result->First(); result->Active() && !result->Eof(); result->Next())
            codes << result->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString().trimmed();
        // Sorted so that the comparison does not depend on the order in which rows are returned.
        codes.sort();
        return codes;
    };
    // The search before the preparation is the control. It finds both employers, so the missing
    // ACME afterwards is the work of PrepareSurvivorSearch and not of the search terms.
    QCOMPARE(found(), (QStringList{QStringLiteral("ACME"), QStringLiteral("BOLT")}));
    dialog.PrepareSurvivorSearch();
    QCOMPARE(found(), QStringList{QStringLiteral("BOLT")});
}

// Runs the wizard three times on ACME's DECK contract: to a new variant NIGHT, then to no variant,
// then to no variant again. Each run starts from what the one before it left, so their order
// matters.
void OrgEmpWindowsTest::changeContractWizard()
{
    auto *form = openForm(QStringLiteral("ACME"));
    form->ShowChangeContract = [&](TChangeContractForm &wizard) {
        wizard.KeepContractRB->SetChecked(true);
        wizard.NextBtnClick();
        // The checks sit in a lambda without a result because QCOMPARE returns plainly on failure,
        // while the hook must return a bool. A failed check is recorded and the wizard still runs
        // on.
        [&] {
            QCOMPARE(wizard.WizardPages->ActivePage(), wizard.UniquePage);
            QCOMPARE(wizard.FinishNextBtn->Caption(), QStringLiteral("Finish"));
        }();
        // With No chosen, the same button leads on to the variant page instead of finishing.
        wizard.UniqueNoRB->SetChecked(true);
        wizard.FinishOrNextClick();
        [&] {
            QCOMPARE(wizard.WizardPages->ActivePage(), wizard.VariantPage);
            // No variants yet: only a new one can be made.
            QVERIFY(wizard.NewVariantRB->Checked());
            QVERIFY(!wizard.VariantCombo->isEnabled());
            // Finishing before a variant name is typed is refused. ModalResult must stay mrNone,
            // or the wizard would close with an incomplete answer.
            QVERIFY_THROWS_EXCEPTION(Exception, wizard.FinishBtnClick());
            QCOMPARE(wizard.ModalResult(), mrNone);
        }();
        wizard.NewVariantEdit->SetText(QStringLiteral("night"));
        wizard.FinishBtnClick();
        return wizard.ModalResult() == mrOk;
    };
    form->ChangeContractClick();
    // The name was typed as "night" and is stored in capitals.
    QCOMPARE(form->EmployerContractSDS->FieldByName(QStringLiteral("VARIANT_CODE"))->AsString(),
             QStringLiteral("NIGHT"));
    // The No given on the unique page ends up as 'F' on the new variant.
    QCOMPARE(value(QStringLiteral("SELECT SINGLETON FROM CONTRACT_VARIANT WHERE VARIANT_CODE = "
                                  "'NIGHT'")),
             QStringLiteral("F"));
    // The same pair again: nothing is changed and the user is told.
    form->ShowChangeContract = [](TChangeContractForm &wizard) {
        // This run goes from DECK with NIGHT to DECK with no variant, which is still a change and
        // is applied. It puts the contract in the state where the next run's identical choice
        // changes nothing.
        wizard.KeepContractRB->SetChecked(true);
        wizard.NextBtnClick();
        wizard.UniqueNoRB->SetChecked(true);
        wizard.FinishOrNextClick();
        wizard.BlankVariantRB->SetChecked(true);
        wizard.FinishBtnClick();
        return true;
    };
    form->ChangeContractClick();
    QCOMPARE(form->EmployerContractSDS->FieldByName(QStringLiteral("VARIANT_CODE"))->AsString(),
             QString());
    form->ShowChangeContract = [](TChangeContractForm &wizard) {
        wizard.KeepContractRB->SetChecked(true);
        wizard.NextBtnClick();
        wizard.UniqueNoRB->SetChecked(true);
        wizard.FinishOrNextClick();
        wizard.BlankVariantRB->SetChecked(true);
        // The hook reports success without pressing Finish. The refusal therefore comes from
        // ChangeContractClick itself, after the wizard has returned its choice.
        return true;
    };
    try {
        form->ChangeContractClick();
        QFAIL("an unchanged pair was applied");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), changecontract_messages::SNoChanges);
    }
}

// The prompts are queued in the order they are asked: the warning, then the new code. Typed as
// "acme2", the code is stored as "ACME2". The employer, member 801 and both contacts must all show
// it after the save, otherwise they would be cut off from their employer.
void OrgEmpWindowsTest::changeCodeCarriesMembers()
{
    auto *form = openForm(QStringLiteral("ACME"));
    m_prompts.expectMessage(mrYes, employer_messages::SChangeCodeQuestion);
    m_prompts.expectInput(QStringLiteral("acme2"));
    form->ChangeCodeClick();
    form->SaveClick();
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER WHERE EMPLOYER_CODE = 'ACME2'")),
             QStringLiteral("1"));
    QCOMPARE(value(QStringLiteral("SELECT EMPLOYER_CODE FROM MEMBER WHERE MEMBER_TABLE_ID = 801")),
             QStringLiteral("ACME2"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_CONTACT WHERE EMPLOYER_CODE = "
                                  "'ACME2'")),
             QStringLiteral("2"));
}

void OrgEmpWindowsTest::webAccountOfContact()
{
    auto *form = openForm(QStringLiteral("ACME"));
    form->MainPageControl->SetActivePage(form->WebSheet);
    form->MainPageChange();
    TEmployerContactWebUserEditorForm *editor = form->WebUserEditor;
    // Index -1 means no contact is chosen, and the editor must then be disabled. The change
    // handler is called by hand after each selection.
    form->PersonnelCombo->SetItemIndex(-1);
    form->PersonnelComboChange();
    QVERIFY(!editor->isEnabled());
    QCOMPARE(form->PersonnelCombo->Items(),
             (QStringList{QStringLiteral("Cora Cole"), QStringLiteral("Dan Dunn")}));
    // Dan has no e-mail: a generated name in the organisation's domain; staff are warned that
    // no mail can go, and told the password instead.
    form->PersonnelCombo->SetItemIndex(1);
    form->PersonnelComboChange();
    QVERIFY(editor->isEnabled());
    QVERIFY(editor->WebAccountBtn->isEnabled());
    m_prompts.expectMessage(mrYes, webuser_messages::SEmailInvalid1);
    m_prompts.expectMessage(mrOk, webuser_messages::SPasswordSetTo);
    // The two prompts above must be asked in this order: the missing address is confirmed first,
    // and the account is made after that.
    editor->WebAccountBtnClick(editor->WebAccountBtn);
    const QString name = value(
        QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER WHERE EMPLOYER_CONTACT_TABLE_ID = 12"));
    // Checks the form of the generated name only, one to five digits before the "@", because the
    // number itself cannot be known beforehand.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,5}@")).match(name).hasMatch(),
             qPrintable(name));
    const QString stored = value(QStringLiteral(
        "SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE EMPLOYER_CONTACT_TABLE_ID = 12"));
    QCOMPARE(stored.size(), 35);
    // Stored as the portal's hash (bit 65536); contacts need no new password at first login.
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE "
                                  "EMPLOYER_CONTACT_TABLE_ID = 12")),
             QStringLiteral("65536"));
    // Once the account is made the editor shows a fixed text in place of the password, and the
    // button for making an account is off.
    QCOMPARE(editor->WebpasswordEdit->Text(), webuser_messages::SHidden);
    QVERIFY(!editor->WebAccountBtn->isEnabled());
    editor->EmployerAdminCBX->click();
    QVERIFY(form->SaveButton->isEnabled());
    form->SaveClick();
    // The Employer Admin flag is added to the bit that was already there: 65536 | 256 = 65792. A
    // save that wrote only the new flag would lose the mark for the hashed password.
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE "
                                  "EMPLOYER_CONTACT_TABLE_ID = 12")),
             QString::number(65536 | 256));
    // Cora's account takes her e-mail in capitals, and the password goes to her by mail.
    QTemporaryDir pickup;
    webaccounttest::CapturingEmailForm::install(pickup.path());
    form->PersonnelCombo->SetItemIndex(0);
    form->PersonnelComboChange();
    // Cora has an address, so there is a single message and no warning about e-mail. The capturing
    // form is installed before the click and keeps the mail in Sent instead of letting it go out.
    m_prompts.expectMessage(mrOk, webuser_messages::SPasswordSet);
    editor->WebAccountBtnClick(editor->WebAccountBtn);
    webaccounttest::CapturingEmailForm::uninstall();
    QCOMPARE(value(QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER WHERE "
                                  "EMPLOYER_CONTACT_TABLE_ID = 11")),
             QStringLiteral("CORA@ACME.TEST"));
    const auto &sent = webaccounttest::CapturingEmailForm::Sent;
    QCOMPARE(sent.size(), 1);
    // The mail goes to the address as it was entered, while the user name quoted in its body is
    // the one in capitals.
    QCOMPARE(sent[0].To, QStringLiteral("cora@acme.test"));
    QVERIFY(sent[0].Body.contains(QStringLiteral("Your user name is CORA@ACME.TEST")));
}

void OrgEmpWindowsTest::newEmployerWithContract()
{
    auto *form = openForm(QStringLiteral("ACME"));
    form->NewClick();
    QVERIFY(form->PagesEnabled());
    // The code can be typed only until the first save. After that the field is read-only, and a
    // change has to go through ChangeCodeClick, which carries the members along.
    QVERIFY(!form->EmployerCodeEdit->ReadOnly());
    form->EmployerSDS->FieldByName(QStringLiteral("EMPLOYER_CODE"))
        ->SetAsString(QStringLiteral("NEWCO"));
    form->EmployerSDS->FieldByName(QStringLiteral("EMPLOYER_NAME"))
        ->SetAsString(QStringLiteral("New Co"));
    form->SaveClick();
    QVERIFY(form->EmployerCodeEdit->ReadOnly());
    // A new note is dated today and keyed from the generator, past the keys in use.
    form->EmployerNotesSDS->Insert();
    form->EmployerNotesSDS->FieldByName(QStringLiteral("EMPLOYER_NOTE"))
        ->SetAsString(QStringLiteral("First call"));
    form->SaveClick();
    // The date is the clock fixed in initTestCase, not the date of the run. The test itself never
    // sets it.
    QCOMPARE(value(QStringLiteral("SELECT CAST(NOTE_DATE AS DATE) FROM EMPLOYER_NOTE WHERE "
                                  "EMPLOYER_CODE = 'NEWCO'")),
             QStringLiteral("2026-06-01"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_NOTE")), QStringLiteral("2"));
    QCOMPARE(
        value(QStringLiteral("SELECT INACTIVE_RECORD FROM EMPLOYER WHERE EMPLOYER_CODE = 'NEWCO'")),
        QStringLiteral("F"));
    // The test enters no office. The empty main office is created together with the employer.
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_OFFICE WHERE EMPLOYER_CODE = 'NEWCO' "
                             "AND OFFICE_TYPE_CODE = 'MAIN'")),
        QStringLiteral("1"));
    // Without contracts, "Change" starts a new contract row; its bond is written with it.
    form->ChangeContractClick();
    QCOMPARE(form->EmployerContractSDS->State(), dsInsert);
    form->EmployerContractSDS->FieldByName(QStringLiteral("CONTRACT_CODE"))
        ->SetAsString(QStringLiteral("DECK"));
    form->EmployerContractSDS->FieldByName(QStringLiteral("BOND_NUMBER"))
        ->SetAsString(QStringLiteral("B-9"));
    QVERIFY(form->SaveButton->isEnabled());
    form->SaveClick();
    // The join finds the bond only if it was stored under the same employer and contract code as
    // the new contract row.
    QCOMPARE(value(QStringLiteral(
                 "SELECT B.BOND_NUMBER FROM EMPLOYER_CONTRACT C JOIN EMPLOYER_BOND B ON "
                 "B.EMPLOYER_CODE = C.EMPLOYER_CODE AND B.CONTRACT_CODE = "
                 "C.CONTRACT_CODE WHERE C.EMPLOYER_CODE = 'NEWCO'")),
             QStringLiteral("B-9"));
}

void OrgEmpWindowsTest::contractDeleteAsks()
{
    auto *form = openForm(QStringLiteral("ACME"));
    m_prompts.expectMessage(mrNo, employer_messages::SContractDelete);
    // Answering No ends the click with EAbort, which stops whatever would follow the question. The
    // row must still be there for the second round, which answers Yes.
    QVERIFY_THROWS_EXCEPTION(EAbort, form->ContractDeleteClick());
    QCOMPARE(form->EmployerContractSDS->RecordCount(), 1);
    m_prompts.expectMessage(mrYes, employer_messages::SContractDelete);
    form->ContractDeleteClick();
    QCOMPARE(value(QStringLiteral(
                 "SELECT COUNT(*) FROM EMPLOYER_CONTRACT WHERE EMPLOYER_CODE = 'ACME'")),
             QStringLiteral("0"));
    // The contract's notes go with it.
    QCOMPARE(
        value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYER_NOTE WHERE EMPLOYER_CODE = 'ACME'")),
        QStringLiteral("0"));
}

void OrgEmpWindowsTest::refusalsWithoutNeighbours()
{
    auto *form = openForm(QStringLiteral("ACME"));
    // Gives back the message of the exception, or an empty string if none was thrown, so a refusal
    // that does not happen shows up as a failed comparison.
    const auto messageOf = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    QCOMPARE(messageOf([&] { form->LabelClick(); }), employer_messages::SLabelFileMissing);
    QCOMPARE(messageOf([&] { form->MoveDocumentClick(); }), employer_messages::SNoDocument);
}

QTEST_MAIN(OrgEmpWindowsTest)
#include "tst_org_emp_windows.moc"
