// The member window's save with the real hidden audit: the dues services installed from the
// central data module, a small member window over MEMBER and MEMBER_UNION, and the audit rows
// its saves leave (or do not leave) on a real embedded database.

#include "controls/DPIUtil.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/tests/LoginTestSupport.h"
#include "data/zbvDatabase.h"
#include "dues/data/Data.h"
#include "dues/data/MemberDuesInstall.h"
#include "dues/data/yvqAudit.h"
#include "dues/tests/DuesTestSupport.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustYvqMemberNew.h"
#include "members/core/MemberDuesServices.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "shell/Startup.h"
#include "shell/core/MemberSearchHooks.h"

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// The login setup and the grant of program rights both use this name, and they have to agree on
// it.
const QString memberAuditTechnicalUser = QStringLiteral("THTECH");

} // namespace

/// A member window with the member row and its union row, both audited.
class TDuesAuditMemberForm : public TCustomYvqMemberFormNew
{
    Q_OBJECT
public:
    // Builds the window in code: MEMBER is the main dataset, and MEMBER_UNION is its detail,
    // registered with the same assistant so that one save covers both. The MEMBER query has no
    // WHERE clause because the record is picked later through GetMemberRecord. Neither table uses
    // a generator; the tests only edit rows whose key, 601, was inserted by SQL.
    explicit TDuesAuditMemberForm(QWidget *AOwner = nullptr) : TCustomYvqMemberFormNew(AOwner)
    {
        SetCaption(QStringLiteral("Audited Member"));
        MemberSDS = new TzbvSQLDataSet(this);
        MemberSDS->setObjectName(QStringLiteral("MemberSDS"));
        MemberSDS->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        MemberSDS->SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME_MIXED, MEMBER_ID from MEMBER"));
        MemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetGeneratorType(gtNoGenerator);
        PrimaryDataSource->SetDataSet(MemberSDS);
        MemberUnionBDS = new TzbvBatchSQLDataset(this);
        MemberUnionBDS->setObjectName(QStringLiteral("MemberUnionBDS"));
        MemberUnionBDS->SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        MemberUnionBDS->SQL().SetText(
            QStringLiteral("select * from MEMBER_UNION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
        MemberUnionBDS->TableList()
            .Add(QStringLiteral("MEMBER_UNION"))
            ->SetGeneratorType(gtNoGenerator);
        // The detail query's :MEMBER_TABLE_ID parameter takes its value from the current MEMBER
        // row, so the parameter, the master field and the selected column must keep the same name.
        MemberUnionBDS->SetMasterSource(PrimaryDataSource);
        MemberUnionBDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
        MainDatasetAssistant->SetDataset(MemberSDS);
        MainDatasetAssistant->DetailDatasets().Add(MemberUnionBDS);
        SetHiddenAuditEnabled(true);
    }

    // Both datasets have to be listed, because the tests expect audit rows from each of them: a
    // name change on MEMBER and a local code change on MEMBER_UNION.
    void AddDatasetsToAuditedList() override
    {
        AuditedDataSetList->append(MemberSDS);
        AuditedDataSetList->append(MemberUnionBDS);
    }

    TzbvSQLDataSet *MemberSDS;
    // Keeps posted rows in a cache until the window saves, so a rejected row is still pending
    // afterwards and can be corrected.
    TzbvBatchSQLDataset *MemberUnionBDS;
};

// Opens the window on member 601, edits it, clicks Save and compares the tables with what is
// expected. The database, main frame, options and services last for the whole class, while the
// rows, the login and the form utilities are made anew for each test. Edits travel through the
// program's own login; checks go through m_admin, which sees only what was committed.
class DuesMemberAuditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void changedFieldLeavesOneHiddenTransaction();
    void failedSaveLeavesNeitherDataNorAudit();

private:
    QString value(const QString &sql);
    void exec(const QString &sql);
    TDuesAuditMemberForm *showMember();
    void change(TDuesAuditMemberForm *form, const QString &lastName, const QString &priorLocal);
    /// "TABLE.FIELD:old>new" of every audit row of member 601, sorted.
    QStringList auditRows();

    // Members are destroyed in reverse order, so the database outlives the folder and the
    // attachment declared after it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    TLoginSettings m_settings;
    TzbvNoFormOptions m_options;
    TDataForm *m_module = nullptr;
    TForm *m_frame = nullptr;
    // Messages of exceptions that reached the application's handler. A failed save is noticed only
    // here, so a test must look at this list after each click.
    QStringList m_errors;
};

void DuesMemberAuditTest::initTestCase()
{
    RegisterFormType<TDuesAuditMemberForm>();
    RegisterSearchFormClass<TzbvSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    InitializeDPIUtil();
    // Screen scaling is fixed at 96 DPI and 100 percent, so the forms do not depend on the display
    // of the machine running the tests.
    SetDPIVariablesUpdater({});
    DPIMode = dmWindows;
    ActualWindowsDPI = 96;
    AdditionalZoomPercent = 100;
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // An exception raised by the save does not come back to the test as a throw from Click; it
    // arrives here, and its message is kept for the test to inspect.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    duesPointLoginAt(*m_db, *m_folder, m_settings, memberAuditTechnicalUser);
    // The exception has to exist before the trigger below is created, because the trigger's body
    // names it.
    exec(QStringLiteral("CREATE EXCEPTION E_AUDIT_BAD_UNION 'bad union row'"));
    // Rights and the role are committed here, ahead of the first login as bob in init, so that
    // login already finds them.
    fb::Transaction t(m_admin);
    duesGrantProgramRights(m_admin, t, memberAuditTechnicalUser);
    m_admin.executeImmediate(t, QStringLiteral("GRANT CLERK TO BOB"));
    t.commit();
    // Gives the tests a save that fails on demand: updating the union row to 'BAD' is refused by
    // the database itself, while other codes pass.
    exec(QStringLiteral("CREATE TRIGGER AUDIT_BAD_UNION FOR MEMBER_UNION BEFORE UPDATE AS BEGIN "
                        "IF (NEW.PRIOR_LOCAL_CODE = 'BAD') THEN EXCEPTION E_AUDIT_BAD_UNION; END"));
    // The audit is told which fields to record by table and field name. These two entries match
    // the two fields that change() edits.
    exec(QStringLiteral("INSERT INTO AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) VALUES ('MEMBER', "
                        "'LAST_NAME_MIXED')"));
    exec(QStringLiteral("INSERT INTO AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) VALUES "
                        "('MEMBER_UNION', 'PRIOR_LOCAL_CODE')"));
    SetAuthorizedDivisionsLoader([](const QString &) {});
    m_options.setObjectName(QStringLiteral("Options"));
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
    InstallMemberDuesServices();

    // The MDI main window stands before any member window is shown and stays for all the tests;
    // cleanup leaves it alone.
    m_frame = new TForm();
    m_frame->SetFormStyle(fsMDIForm);
    m_frame->resize(1000, 700);
    m_frame->DoCreate();
    Application->SetMainForm(m_frame);
    m_frame->Show();
}

// The frame is detached from Application before it is deleted. The options, login settings and
// prompt service are members of this object, so the globals that refer to them are cleared before
// they go.
void DuesMemberAuditTest::cleanupTestCase()
{
    Application->SetMainForm(nullptr);
    delete m_frame;
    members::SetMemberDuesServices({});
    SetMainOptions(nullptr);
    SetAuthorizedDivisionsLoader({});
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void DuesMemberAuditTest::init()
{
    // The clock is pinned to 18 June 2025, with a working period ending 30 June, so results do not
    // vary with the real date and two saves in one test fall on the same day.
    m_folder->environment.setNow(QDateTime(QDate(2025, 6, 18), QTime(10, 0)));
    m_options.OptionByName(QStringLiteral("WorkingPeriod"))->SetAsDate(EncodeDate(2025, 6, 30));
    m_prompts.clear();
    m_errors.clear();
    // Rows that refer to others go first: audit rows before their transactions, union rows before
    // members. The new rows are written by plain SQL rather than through the window, so each test
    // starts with name Doe, code L1 and empty audit tables.
    for (const char *sql :
         {"DELETE FROM AUTO_AUDIT", "DELETE FROM MEMBER_TRANSACTION",
          "DELETE FROM TRANSACTION_BATCH", "DELETE FROM MEMBER_UNION", "DELETE FROM MEMBER",
          "INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME_MIXED) VALUES (601, 'Doe')",
          "INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID, PRIOR_LOCAL_CODE) VALUES (601, 'L1')"})
        exec(QString::fromLatin1(sql));
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_module = duesLoginAs(QStringLiteral("bob"));
    QVERIFY(m_module->DatabaseYvq->Connected());
    // The program's central data module, as the start-up makes it.
    DataForm = m_module;
}

// Windows are closed before the module they work with is deleted. The prompt check comes last
// because a failing QVERIFY2 returns at once and would skip any clean-up after it.
void DuesMemberAuditTest::cleanup()
{
    // The forms are collected first, since deleting one changes the screen's list. Deleting a form
    // may also take another with it; its QPointer then turns null, and deleting null does nothing.
    // The module's own child forms are left out because they go with the module.
    QList<QPointer<TForm>> forms;
    for (TForm *form : Screen->Forms())
        if (form != FormUtility && form != m_frame && form != m_module &&
            form->parent() != m_module)
            forms << form;
    for (const QPointer<TForm> &form : forms)
        delete form.data();
    DataForm = nullptr;
    delete m_module;
    m_module = nullptr;
    delete FormUtility;
    delete INIForm;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QString DuesMemberAuditTest::value(const QString &sql)
{
    return duesValue(m_admin, sql);
}

void DuesMemberAuditTest::exec(const QString &sql)
{
    duesExec(m_admin, sql);
}

// The member record is loaded before the union dataset is opened, because the detail query needs
// the master's key, here 601.
TDuesAuditMemberForm *DuesMemberAuditTest::showMember()
{
    auto *form = TFormUtility::ShowForm<TDuesAuditMemberForm>();
    form->GetMemberRecord(QStringLiteral("601"));
    form->MemberUnionBDS->Open();
    return form;
}

// An empty string means leave that field alone, so this helper cannot blank a field. The union row
// is posted into its cache at once, whereas the MEMBER row stays in edit and is left for the save
// to post.
void DuesMemberAuditTest::change(TDuesAuditMemberForm *form, const QString &lastName,
                                 const QString &priorLocal)
{
    if (!lastName.isEmpty()) {
        // After a failed save the dataset may still be in edit, so Edit is called only from the
        // browse state.
        if (form->MemberSDS->State() == dsBrowse)
            form->MemberSDS->Edit();
        form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->SetAsString(lastName);
    }
    if (!priorLocal.isEmpty()) {
        form->MemberUnionBDS->Edit();
        form->MemberUnionBDS->FieldByName(QStringLiteral("PRIOR_LOCAL_CODE"))
            ->SetAsString(priorLocal);
        form->MemberUnionBDS->Post();
    }
}

// The join drops audit rows that have no transaction for member 601, so tests for leftovers count
// the tables directly. Null values read as empty text, because one null would otherwise make the
// whole concatenation null. Sorting frees the result from database order: "MEMBER.LAST_NAME_MIXED"
// comes before "MEMBER_UNION.PRIOR_LOCAL_CODE" because a dot sorts before an underscore.
QStringList DuesMemberAuditTest::auditRows()
{
    fb::Transaction t(m_admin);
    QStringList rows;
    for (const fb::Value &v : m_admin.queryColumn(
             t, QStringLiteral("SELECT A.TABLE_NAME || '.' || A.FIELD_NAME || ':' || "
                               "COALESCE(A.OLD_VALUE, '') || '>' || COALESCE(A.NEW_VALUE, '') "
                               "FROM AUTO_AUDIT A JOIN MEMBER_TRANSACTION MT ON "
                               "MT.TRANSACTION_TABLE_ID = A.TRANSACTION_TABLE_ID WHERE "
                               "MT.MEMBER_TABLE_ID = 601")))
        rows << v.toString();
    rows.sort();
    return rows;
}

void DuesMemberAuditTest::changedFieldLeavesOneHiddenTransaction()
{
    TDuesAuditMemberForm *form = showMember();
    change(form, QStringLiteral("Dough"), QString());
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME_MIXED FROM MEMBER WHERE MEMBER_TABLE_ID = "
                                  "601")),
             QStringLiteral("Dough"));
    // With a count of 1, MIN simply returns that one row's activity code.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) || '|' || MIN(ACTIVITY_CODE) FROM "
                                  "MEMBER_TRANSACTION WHERE MEMBER_TABLE_ID = 601")),
             QStringLiteral("1|CN"));
    // Exactly one entry is expected; the union row was not touched and so leaves none.
    QCOMPARE(auditRows(), QStringList{QStringLiteral("MEMBER.LAST_NAME_MIXED:Doe>Dough")});

    // Changed back the same day: the pending change goes, and with it the hidden transaction.
    change(form, QStringLiteral("Doe"), QString());
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME_MIXED FROM MEMBER WHERE MEMBER_TABLE_ID = "
                                  "601")),
             QStringLiteral("Doe"));
    // Counted without a member filter, so an audit row that lost its transaction would be caught
    // too.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")), QStringLiteral("0"));
}

void DuesMemberAuditTest::failedSaveLeavesNeitherDataNorAudit()
{
    TDuesAuditMemberForm *form = showMember();
    // The name alone would save; the bad union code makes the database refuse the save, which puts
    // the already valid name change to the test as well.
    change(form, QStringLiteral("Dough"), QStringLiteral("BAD"));
    form->SaveButton->Click();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("bad union row")),
             qPrintable(m_errors.first()));
    // No WHERE clause is needed, as init leaves one member with one union row. Still reading Doe
    // shows that the MEMBER update was undone together with the refused union update.
    QCOMPARE(value(QStringLiteral("SELECT M.LAST_NAME_MIXED || '/' || U.PRIOR_LOCAL_CODE FROM "
                                  "MEMBER M JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = "
                                  "M.MEMBER_TABLE_ID")),
             QStringLiteral("Doe/L1"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AUTO_AUDIT")), QStringLiteral("0"));
    // The batch table is checked as well, since a header written ahead of the transaction rows
    // must not outlive the rollback.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_BATCH")), QStringLiteral("0"));
    // The cached changes stay; corrected, they save with their audit.
    QCOMPARE(form->MemberUnionBDS->ChangeCount(), 1);
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->AsString(),
             QStringLiteral("Dough"));
    // The first error has to be forgotten, or the check after the second save would fail on it.
    m_errors.clear();
    // Only the code is corrected. The name Dough is not entered again, so its arrival in the
    // database below proves that the pending edit survived the failure.
    change(form, QString(), QStringLiteral("L9"));
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(value(QStringLiteral("SELECT M.LAST_NAME_MIXED || '/' || U.PRIOR_LOCAL_CODE FROM "
                                  "MEMBER M JOIN MEMBER_UNION U ON U.MEMBER_TABLE_ID = "
                                  "M.MEMBER_TABLE_ID")),
             QStringLiteral("Dough/L9"));
    // The old code is L1 and not BAD, because the refused value never reached the table.
    QCOMPARE(auditRows(), (QStringList{QStringLiteral("MEMBER.LAST_NAME_MIXED:Doe>Dough"),
                                       QStringLiteral("MEMBER_UNION.PRIOR_LOCAL_CODE:L1>L9")}));
}

QTEST_MAIN(DuesMemberAuditTest)
#include "tst_dues_memberaudit.moc"
