// The member window base on an embedded database: a small member form over MEMBER and
// MEMBER_UNION with recording stand-ins for the dues services, driven through its Save, Delete
// and ID controls; and the base's plain rules (e-mail address, display name, mail settings,
// online-form templates and answers).

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "members/CustYvqMemberNew.h"
#include "members/MemberMediaPart.h"
#include "members/core/MemberDuesServices.h"
#include "members/core/SSNUtils.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/StringList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

#include <QAction>
#include <QTest>

using namespace facadetest;
using namespace custyvqmembernew;
using namespace custyvqmembernew_messages;
using testsupport::TestDatabase;

namespace {

// Each dataset of the test form opens this database name, and the main window's look-ups are
// expected to carry the same one in mainWindowMemberLookups.
const QString BaseMemberDb = QStringLiteral("Tallyhall32Q");
// Both values end in 6789, and the masked one has zeros for the first five digits. init() stores
// the masked form in MEMBER_ID and the encoded plain form in E_MEMBER_ID, so the text in the ID
// edit tells which of the two was used.
const QString PlainId = QStringLiteral("123-45-6789");
const QString MaskedId = QStringLiteral("000-00-6789");

/// The member form's SQL leaves INACTIVE_RECORD out when set (a dataset without the field).
bool BaseFormWithoutInactive = false;

/// What the stand-ins of the dues services were asked, in order.
QStringList DuesCalls;
// The connection on which the form under test saves. showMember() sets it and cleanup() clears it.
// It stays null while a form is being shown, so code that reads it from a service has to allow for
// null.
TSQLConnection *BaseUpdateConnection = nullptr;

// Installs services that append one text per call to DuesCalls, so comparing a single list checks
// the calls, their arguments and their order together.
void installRecordingDuesServices()
{
    members::MemberDuesServices services;
    services.SetupHiddenAudit = [] { DuesCalls << QStringLiteral("setup"); };
    // Adds nothing to DuesCalls, so the form may ask it any number of times without upsetting the
    // expected lists. MEMBER_NOTE gets the answer false.
    services.AuditsTable = [](const QString &Table) {
        return Table == QLatin1String("MEMBER") || Table == QLatin1String("MEMBER_UNION");
    };
    services.PrepareAuditTransaction = [](int Id) {
        DuesCalls << QStringLiteral("prepare:%1").arg(Id);
    };
    // The new value arrives before the old one but is written after it: a change from Doe to Dough
    // reads "audit:MEMBER.LAST_NAME_MIXED:Doe>Dough". The four texts go through one arg() call, so
    // a percent sign inside a value is not taken for a placeholder.
    services.AuditMeThis = [](const QString &Table, const QString &Field, bool, const QString &New,
                              const QString &Old) {
        DuesCalls << QStringLiteral("audit:%1.%2:%3>%4").arg(Table, Field, Old, New);
    };
    // Notes whether the save's transaction is still open at this moment. An audit finished after
    // the commit would be recorded as plain "finish" and fail the tests that expect "finish in
    // transaction".
    services.FinishAuditTransaction = [] {
        const bool open = BaseUpdateConnection && BaseUpdateConnection->InTransaction();
        DuesCalls << (open ? QStringLiteral("finish in transaction") : QStringLiteral("finish"));
    };
    services.ResetHiddenAudit = [] { DuesCalls << QStringLiteral("reset"); };
    members::SetMemberDuesServices(std::move(services));
}

} // namespace

/// A member window with the least the base needs: the member row, its union row and the ID edit.
class TBaseTestMemberForm : public TCustomYvqMemberFormNew
{
    Q_OBJECT
public:
    explicit TBaseTestMemberForm(QWidget *AOwner = nullptr) : TCustomYvqMemberFormNew(AOwner)
    {
        SetCaption(QStringLiteral("Base Test Member"));
        MemberSDS = new TzbvSQLDataSet(this);
        MemberSDS->setObjectName(QStringLiteral("MemberSDS"));
        MemberSDS->SetDatabaseName(BaseMemberDb);
        // BaseFormWithoutInactive is read here once, while the form is being built, so a test must
        // set it before it calls showMember(). With the flag set, %1 becomes empty and the select
        // list ends at HOME_E_MAIL.
        MemberSDS->SQL().SetText(
            QStringLiteral("select MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, LAST_NAME, "
                           "LAST_NAME_MIXED, FIRST_NAME, FIRST_NAME_MIXED, HOME_E_MAIL%1 from "
                           "MEMBER")
                .arg(BaseFormWithoutInactive ? QString() : QStringLiteral(", INACTIVE_RECORD")));
        MemberSDS->TableList().Add(QStringLiteral("MEMBER"))->SetGeneratorType(gtNoGenerator);
        PrimaryDataSource->SetDataSet(MemberSDS);
        MemberUnionBDS = new TzbvBatchSQLDataset(this);
        MemberUnionBDS->setObjectName(QStringLiteral("MemberUnionBDS"));
        MemberUnionBDS->SetDatabaseName(BaseMemberDb);
        MemberUnionBDS->SQL().SetText(
            QStringLiteral("select * from MEMBER_UNION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
        MemberUnionBDS->TableList()
            .Add(QStringLiteral("MEMBER_UNION"))
            ->SetGeneratorType(gtNoGenerator);
        // The master field has the same name as the parameter in the SQL, which ties the union row
        // to the member row the form is on. The notes are linked in the same way.
        MemberUnionBDS->SetMasterSource(PrimaryDataSource);
        MemberUnionBDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
        // Notes come before the union row, so a failing union row rolls back notes already
        // written in the same save.
        MemberNoteBDS = new TzbvBatchSQLDataset(this);
        MemberNoteBDS->setObjectName(QStringLiteral("MemberNoteBDS"));
        MemberNoteBDS->SetDatabaseName(BaseMemberDb);
        MemberNoteBDS->SQL().SetText(QStringLiteral(
            "select NOTE_TABLE_ID, MEMBER_TABLE_ID, REFERENCE from MEMBER_NOTE where "
            "MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
        MemberNoteBDS->TableList()
            .Add(QStringLiteral("MEMBER_NOTE"))
            ->SetGeneratorType(gtNoGenerator);
        MemberNoteBDS->SetMasterSource(PrimaryDataSource);
        MemberNoteBDS->SetMasterFields(QStringLiteral("MEMBER_TABLE_ID"));
        MainDatasetAssistant->SetDataset(MemberSDS);
        // The notes are added before the union row although their dataset is created after it.
        // failedDetailSaveLeavesNothingAndKeepsCache() counts on this order: with the two lines
        // swapped, the union row would fail before a note had been written, and the rollback of a
        // written detail would go untested.
        MainDatasetAssistant->DetailDatasets().Add(MemberNoteBDS);
        MainDatasetAssistant->DetailDatasets().Add(MemberUnionBDS);
        // Nothing here hands the edit to the base or binds it to a field. idDisplay() checks that
        // the base has taken it as TargetSSNEdit and has chosen its column.
        SSNEdit = new TDBEdit(TabSheet1);
        SSNEdit->setObjectName(QStringLiteral("SSNEdit"));
        // Turns on the hidden audit for this form; showing it then records the single "setup" that
        // saveAuditsInOneTransaction() expects.
        SetHiddenAuditEnabled(true);
    }

    // The notes are left out on purpose of the tests' expectations: only member and union changes
    // appear as audit entries, in the order in which the two are appended here.
    void AddDatasetsToAuditedList() override
    {
        AuditedDataSetList->append(MemberSDS);
        AuditedDataSetList->append(MemberUnionBDS);
    }

    // The datasets are created with the form as owner and the edit with a tab sheet as parent, so
    // these plain pointers are valid only as long as the form is. They are public because the
    // tests edit the rows directly.
    TzbvSQLDataSet *MemberSDS;
    TzbvBatchSQLDataset *MemberUnionBDS;
    TzbvBatchSQLDataset *MemberNoteBDS;
    TDBEdit *SSNEdit;
};

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and each
// of its data rows. Database, connection, options and prompt script are shared by the whole run,
// so whatever a test changes in them must be put back by init(), by cleanup() or by the test
// itself.
class MembersBaseTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void saveAuditsInOneTransaction();
    void failedDetailSaveLeavesNothingAndKeepsCache();
    // Qt Test pairs this slot with the one of the same name without "_data" and runs that test
    // once for each row added here. The other "_data" slots work the same way.
    void idDisplay_data();
    void idDisplay();
    void formRecordNeedsMemberKey();
    void mainWindowMemberLookups();
    void deleteAnswers_data();
    void deleteAnswers();
    void emailAddressAndDisplayName_data();
    void emailAddressAndDisplayName();
    void documentEmailAndSettings();
    void onlineFormTemplates_data();
    void onlineFormTemplates();
    void onlineFormAnswersAndReportChoice();
    void onlineFormReportGetsTheMaskedNumber();

private:
    TBaseTestMemberForm *showMember(int id);
    QString serverText(const QString &sql);
    void makeMainWindow(bool encrypted, bool authorized);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Has m_owner as its owner and is held by this pointer as well. Being declared after m_owner,
    // it is destroyed first, so the owner no longer has it as a child when its own turn comes.
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached Application->OnException. An exception raised by a
    // button click ends up here and not in the test function, so a test has to look at this list
    // after a click to notice a failure.
    QStringList m_errors;
    TForm *m_frame = nullptr;
    TzbvNoFormOptions m_options;
};

// Sets up what lasts for the whole run. The order matters in places: the connection must be open
// before the ID coder is given it, and the coder must be ready before init() encodes the first ID.
void MembersBaseTest::initTestCase()
{
    RegisterFormType<TBaseTestMemberForm>();
    // The look-up dialogs name their search form by text, so a plain search form is registered
    // under the name they carry.
    RegisterSearchFormClass<TzbvSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_BASE_BAD_UNION 'bad union row'"));
    // Gives the tests a way to make a save fail on the server: updating a union row to the code
    // BAD raises the exception. It fires on updates only, so the insert of L1 in init() passes,
    // and a null code does not match the condition either.
    run(*m_db, QStringLiteral("CREATE TRIGGER BASE_BAD_UNION FOR MEMBER_UNION BEFORE UPDATE AS "
                              "BEGIN IF (NEW.PRIOR_LOCAL_CODE = 'BAD') THEN EXCEPTION "
                              "E_BASE_BAD_UNION; END"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), m_connection.get());
    m_options.setObjectName(QStringLiteral("Options"));
    // Fills m_options with the catalogue's options, so that tests can reach them through
    // OptionByName() and set them one by one.
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);

    m_frame = membertest::makeMainFrame(1100, 800);
}

// Global settings that point to members of this object are reset before those members are
// destroyed. The main form is unset before the frame is deleted, and the connection is closed
// before it is freed.
void MembersBaseTest::cleanupTestCase()
{
    members::SetMemberDuesServices({});
    SetMainOptions(nullptr);
    Application->SetMainForm(nullptr);
    delete m_frame;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Puts the three tables back to one member, 601, with one union row and one note. The rows that
// carry the member's key are deleted before the member itself, and the commit comes before any
// form opens, because the form reads through a different connection.
void MembersBaseTest::init()
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    a.executeImmediate(t, QStringLiteral("delete from MEMBER_UNION"));
    a.executeImmediate(t, QStringLiteral("delete from MEMBER_NOTE"));
    a.executeImmediate(t, QStringLiteral("delete from MEMBER"));
    // The e-mail address is stored with a blank on each side so that documentEmailAndSettings()
    // can check the trimming. INACTIVE_RECORD 'F' is what makes the delete dialog receive false
    // for the inactive flag. The two IDs are passed as parameters because one of them is encoded
    // at run time.
    a.execute(t,
              QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                             "LAST_NAME_MIXED, FIRST_NAME_MIXED, HOME_E_MAIL, INACTIVE_RECORD) "
                             "values (601, ?, ?, 'Doe', 'Jane', ' jane@example.org ', 'F')"),
              {MaskedId, SSNHelper.CoderSetSSN(PlainId)});
    a.executeImmediate(t, QStringLiteral("insert into MEMBER_UNION (MEMBER_TABLE_ID, "
                                         "PRIOR_LOCAL_CODE) values (601, 'L1')"));
    a.executeImmediate(t, QStringLiteral("insert into MEMBER_NOTE (NOTE_TABLE_ID, MEMBER_TABLE_ID, "
                                         "REFERENCE) values (7001, 601, 'R1')"));
    t.commit();
    DuesCalls.clear();
    installRecordingDuesServices();
    // Removes the services a previous test installed. Their lambdas refer to local variables of
    // that test, which no longer exist, and the row "no dialog yet" in deleteAnswers() needs a
    // base with no delete dialog.
    SetMemberFormBaseServices({});
    BaseFormWithoutInactive = false;
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
}

// Ends each test with its windows gone and its prompts accounted for. The full-ID right is taken
// back before the main window is deleted, so that tests expecting the masked number start without
// it.
void MembersBaseTest::cleanup()
{
    if (MainForm) {
        MainForm->SetFullSSNAuthorized(false);
        delete MainForm.data();
    }
    // FormUtility is spared because it is deleted below, and the frame because it serves the whole
    // run.
    membertest::deleteFormsExcept({FormUtility, m_frame});
    BaseUpdateConnection = nullptr;
    // The two checks cover both directions: a prompt that no test announced, and an announced
    // prompt that never appeared. A test therefore only has to call expectMessage() and need not
    // check afterwards that the message was shown.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

// Shows the form, notes its transaction connection and only then loads the member. A test that
// needs a main window, other services or the form without INACTIVE_RECORD must arrange that first.
// The caller does not delete the form; cleanup() does.
TBaseTestMemberForm *MembersBaseTest::showMember(int id)
{
    auto *form = TFormUtility::ShowForm<TBaseTestMemberForm>();
    BaseUpdateConnection = TzbvDatasetAssistant::TransactionConnection(form->PrimaryDataset());
    form->GetMemberRecord(QString::number(id));
    return form;
}

// Reads through an attachment of its own, so it sees committed data only and never the form's
// cached or uncommitted changes. A null column and a missing row both give "<null>"; the "delete"
// row of deleteAnswers() relies on the second. Joining columns with || also gives null as soon as
// one of them is null.
QString MembersBaseTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

// Must run before showMember(), since the form takes its ID column and search dialog from the main
// window. cleanup() deletes the window through MainForm.
void MembersBaseTest::makeMainWindow(bool encrypted, bool authorized)
{
    // Only its fields and look-up dialogs are used: it is made, not created or shown.
    auto *main = new TMainForm();
    main->EncryptedSSN = encrypted;
    main->SetFullSSNAuthorized(authorized);
    MainForm = main;
}

// ------------------------------------------------------------------ saving with the hidden audit

void MembersBaseTest::saveAuditsInOneTransaction()
{
    TBaseTestMemberForm *form = showMember(601);
    QCOMPARE(DuesCalls, QStringList{QStringLiteral("setup")});
    QCOMPARE(form->MemberTableID(), 601);
    form->MemberUnionBDS->Open();

    // The member row is left in edit state while the union row is posted to its dataset, so the
    // save has to pick up both an open edit and a cached change.
    form->MemberSDS->Edit();
    form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))
        ->SetAsString(QStringLiteral("Dough"));
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("PRIOR_LOCAL_CODE"))
        ->SetAsString(QStringLiteral("L9"));
    form->MemberUnionBDS->Post();
    // Drops the "setup" recorded when the form was shown, so that the list compared below holds
    // only what the save did.
    DuesCalls.clear();
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(DuesCalls, (QStringList{QStringLiteral("prepare:601"),
                                     QStringLiteral("audit:MEMBER.LAST_NAME_MIXED:Doe>Dough"),
                                     QStringLiteral("audit:MEMBER_UNION.PRIOR_LOCAL_CODE:L1>L9"),
                                     QStringLiteral("finish in transaction")}));
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME_MIXED || '/' || U.PRIOR_LOCAL_CODE from "
                                       "MEMBER M join MEMBER_UNION U on U.MEMBER_TABLE_ID = "
                                       "M.MEMBER_TABLE_ID where M.MEMBER_TABLE_ID = 601")),
             QStringLiteral("Dough/L9"));
    QVERIFY(!BaseUpdateConnection->InTransaction());

    // Nothing changed: no audit transaction is prepared.
    DuesCalls.clear();
    form->SaveButton->Click();
    QVERIFY(DuesCalls.isEmpty());
}

// The server refuses the union row in the middle of a save. Nothing may reach the database, the
// audit must be reset and not finished, and the user's entries must survive so that a second Save
// can succeed.
void MembersBaseTest::failedDetailSaveLeavesNothingAndKeepsCache()
{
    TBaseTestMemberForm *form = showMember(601);
    form->MemberUnionBDS->Open();
    form->MemberNoteBDS->Open();
    form->MemberSDS->Edit();
    form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))
        ->SetAsString(QStringLiteral("Dough"));
    // A detail written before the failing one: its cached change must survive the rollback.
    form->MemberNoteBDS->Edit();
    form->MemberNoteBDS->FieldByName(QStringLiteral("REFERENCE"))
        ->SetAsString(QStringLiteral("R2"));
    form->MemberNoteBDS->Post();
    form->MemberUnionBDS->Edit();
    // Post() only changes the dataset's cache, so the value is accepted here. The trigger sees it
    // when Save sends the row to the server.
    form->MemberUnionBDS->FieldByName(QStringLiteral("PRIOR_LOCAL_CODE"))
        ->SetAsString(QStringLiteral("BAD"));
    form->MemberUnionBDS->Post();
    DuesCalls.clear();

    form->SaveButton->Click();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("bad union row")),
             qPrintable(m_errors.first()));
    // Only the first and last calls are fixed, with a check that no "finish" lies between them.
    // How many changes were audited before the failure is left open.
    QCOMPARE(DuesCalls.first(), QStringLiteral("prepare:601"));
    QCOMPARE(DuesCalls.last(), QStringLiteral("reset"));
    QVERIFY(!DuesCalls.join(QLatin1Char(' ')).contains(QStringLiteral("finish")));
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME_MIXED || '/' || U.PRIOR_LOCAL_CODE from "
                                       "MEMBER M join MEMBER_UNION U on U.MEMBER_TABLE_ID = "
                                       "M.MEMBER_TABLE_ID where M.MEMBER_TABLE_ID = 601")),
             QStringLiteral("Doe/L1"));
    QVERIFY(!BaseUpdateConnection->InTransaction());
    QCOMPARE(serverText(QStringLiteral("select REFERENCE from MEMBER_NOTE")), QStringLiteral("R1"));
    // The cached changes stay for another try.
    QCOMPARE(form->MemberUnionBDS->ChangeCount(), 1);
    QCOMPARE(form->MemberNoteBDS->ChangeCount(), 1);
    // The member row is still being edited and shows Dough, although the server is back at Doe.
    QCOMPARE(form->MemberSDS->State(), dsEdit);
    QCOMPARE(form->MemberSDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->AsString(),
             QStringLiteral("Dough"));

    m_errors.clear();
    DuesCalls.clear();
    // Only the refused code is corrected. The name and the note are not entered again, so Dough
    // and R2 can reach the server only from what the form kept after the failed save.
    form->MemberUnionBDS->Edit();
    form->MemberUnionBDS->FieldByName(QStringLiteral("PRIOR_LOCAL_CODE"))
        ->SetAsString(QStringLiteral("L9"));
    form->MemberUnionBDS->Post();
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(DuesCalls.last(), QStringLiteral("finish in transaction"));
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME_MIXED || '/' || U.PRIOR_LOCAL_CODE from "
                                       "MEMBER M join MEMBER_UNION U on U.MEMBER_TABLE_ID = "
                                       "M.MEMBER_TABLE_ID where M.MEMBER_TABLE_ID = 601")),
             QStringLiteral("Dough/L9"));
    QCOMPARE(serverText(QStringLiteral("select REFERENCE from MEMBER_NOTE")), QStringLiteral("R2"));
    QCOMPARE(form->MemberNoteBDS->ChangeCount(), 0);
}

// ------------------------------------------------------------------ government ID

void MembersBaseTest::idDisplay_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<QString>("afterClick");
    // The plain number may appear only when the IDs are encrypted and the user is authorised; with
    // either condition missing, a click leaves 000-00-6789 in place.
    QTest::newRow("plain IDs") << false << false << MaskedId;
    QTest::newRow("encrypted, not authorised") << true << false << MaskedId;
    QTest::newRow("encrypted, authorised") << true << true << PlainId;
}

void MembersBaseTest::idDisplay()
{
    QFETCH(bool, encrypted);
    QFETCH(bool, authorized);
    QFETCH(QString, afterClick);
    makeMainWindow(encrypted, authorized);
    TBaseTestMemberForm *form = showMember(601);
    TDBEdit *edit = form->SSNEdit;
    QCOMPARE(form->TargetSSNEdit, edit);
    QCOMPARE(form->DefaultSearchDialog(), MainForm->MemberSearchDlg);
    QCOMPARE(MainForm->MemberSearchDlg->DataSource(), form->PrimaryDataSource);
    QCOMPARE(edit->DataField(),
             encrypted ? QStringLiteral("E_MEMBER_ID") : QStringLiteral("MEMBER_ID"));
    // With encrypted IDs the edit names E_MEMBER_ID but is not connected to the form's data
    // source. Its text is therefore set by the form and not by data binding, which would show the
    // encoded value.
    QCOMPARE(edit->DataSource() == form->PrimaryDataSource, !encrypted);
    QCOMPARE(edit->ReadOnly(), encrypted);
    QCOMPARE(edit->findChild<QAction *>(QStringLiteral("SSNEditButton")) != nullptr, encrypted);
    QCOMPARE(form->ShowFullSSN1->isVisible(), encrypted && authorized);
    QCOMPARE(edit->Text(), MaskedId);

    // Before the click each row shows the masked number. Only in the authorised row does the click
    // replace it with 123-45-6789, decoded from E_MEMBER_ID.
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(edit->Text(), afterClick);
    QCOMPARE(form->FullSSNisShowing, afterClick == PlainId);
    if (!encrypted)
        return;
    // Forced back to the masked form without the menu's check.
    form->UpdateSSNDisplay(false, true);
    QCOMPARE(edit->Text(), MaskedId);

    form->AuditFieldPopupMenu->SetPopupComponent(edit);
    m_prompts.expectMessage(mrOk, SPartialSSNFieldInfo);
    form->WhatIsThisField1->trigger();
    // The message names MEMBER_ID although the edit's data field is E_MEMBER_ID here: users are
    // told about the column with the partial number.
    QCOMPARE(m_prompts.messageTexts().last(),
             QStringLiteral("This object is connected to a database field:\r\n\r\nTable: "
                            "\tMEMBER\r\nField: \tMEMBER_ID\r\n\r\nPlease note: This field "
                            "contains partial SSN data only.  Full SSN data is stored in a "
                            "separate encrypted field and is not available for user reports or "
                            "queries without assistance from ZWQ."));
}

void MembersBaseTest::formRecordNeedsMemberKey()
{
    auto *form = TFormUtility::ShowForm<TBaseTestMemberForm>();
    // The form opens empty.
    QCOMPARE(form->MemberSDS->SQL().Strings(1), QStringLiteral("Where Member_Table_ID = -1"));
    TStringList values;
    values.Add(QStringLiteral("LAST_NAME=DOE"));
    m_prompts.expectMessage(mrOk, SMissingSearchField);
    // The values hold a name but no member key, so the form reports the missing field and stays
    // inactive. The second call adds the key to the same list and writes the action with a capital
    // S, so both spellings are covered.
    form->GetFormRecord(QStringLiteral("search"), &values);
    QVERIFY(!form->FormActive());

    values.Add(QStringLiteral("MEMBER_TABLE_ID=601"));
    form->GetFormRecord(QStringLiteral("Search"), &values);
    QVERIFY(form->FormActive());
    QCOMPARE(form->MemberTableID(), 601);
    // Without a main window the form's own dialog finds members, bound to the form.
    QCOMPARE(form->DefaultSearchDialog(), form->MainSearchDlg);
    QCOMPARE(form->MainSearchDlg->DataField(), QStringLiteral("Member_Table_ID"));
    QVERIFY(static_cast<bool>(form->MainSearchDlg->OnNewFilterBtnClick));
}

void MembersBaseTest::mainWindowMemberLookups()
{
    makeMainWindow(false, false);
    QCOMPARE(MainForm->MemberSearchDlg->Caption(), QStringLiteral("Member Search"));
    QCOMPARE(MainForm->DuesActivity_MemberLookupDlg->Caption(),
             QStringLiteral("New Transaction: Choose Member"));
    for (TzbvDBLookupDlg *dialog :
         {MainForm->MemberSearchDlg, MainForm->DuesActivity_MemberLookupDlg}) {
        QCOMPARE(dialog->DataBaseName(), QStringLiteral("Tallyhall32Q"));
        QCOMPARE(dialog->DataField(), QStringLiteral("MEMBER_TABLE_ID"));
        QCOMPARE(dialog->SearchFormClassName(), QStringLiteral("TzbvMemberSearchForm"));
    }
    // The payments look-up remembers the member chosen.
    TClientDataSet chosen;
    // A dataset in memory with the key column alone is enough to stand for the record chosen in
    // the dialog.
    chosen.FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger);
    chosen.CreateDataSet();
    chosen.AppendRecord({Variant(601)});
    MainForm->DuesActivity_MemberLookupDlg->OnAfterRecordSelection(
        MainForm->DuesActivity_MemberLookupDlg, &chosen);
    QCOMPARE(MainForm->LastDuesTransactionMTID, 601);
    // The member search's Insert without a member window to start the member in.
    m_prompts.expectMessage(mrOk, QStringLiteral("Feature is temporarily unavailable"));
    MainForm->MemberSearchDlg->OnInsertBtnClick(nullptr);
}

// ------------------------------------------------------------------ delete

void MembersBaseTest::deleteAnswers_data()
{
    QTest::addColumn<int>("answer"); // -1: no dialog installed
    QTest::addColumn<bool>("withInactiveField");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("memberAfterSave");
    QTest::newRow("nothing") << int(doNothing) << true << QStringList{SDeleteCanceled}
                             << QStringLiteral("F");
    // With no dialog installed, the base first says that the feature is not enabled and then goes
    // on as if the user had cancelled, so two messages are expected and the member stays as it
    // was.
    QTest::newRow("no dialog yet")
        << -1 << true << QStringList{QStringLiteral("Feature not enabled"), SDeleteCanceled}
        << QStringLiteral("F");
    QTest::newRow("delete") << int(doDelete) << true << QStringList{SRecordDeleted}
                            << QStringLiteral("<null>");
    QTest::newRow("inactive") << int(doInactive) << true << QStringList{SRecordInactive}
                              << QStringLiteral("T");
    // Without INACTIVE_RECORD in the form's dataset the member cannot be marked. A message says
    // so, and the column on the server still holds F.
    QTest::newRow("inactive, no field")
        << int(doInactive) << false << QStringList{SInactiveNotAvailable} << QStringLiteral("F");
}

void MembersBaseTest::deleteAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, withInactiveField);
    QFETCH(QStringList, messages);
    QFETCH(QString, memberAfterSave);
    // Has to be set before showMember() builds the form's SQL.
    BaseFormWithoutInactive = !withInactiveField;
    QList<std::pair<int, bool>> asked;
    if (answer >= 0) {
        TMemberFormBaseServices services;
        services.ShowMemberDeleteDialog = [&](int Id, bool Inactive) {
            asked.append({Id, Inactive});
            return TDeleteOption(answer);
        };
        SetMemberFormBaseServices(services);
    }
    TBaseTestMemberForm *form = showMember(601);
    for (const QString &message : messages)
        m_prompts.expectMessage(mrOk, message);
    form->DeleteButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(m_prompts.messageTexts(), messages);
    // The dialog must have been asked exactly once, with the member's key and the inactive flag
    // read from the record.
    if (answer >= 0)
        QCOMPARE(asked, (QList<std::pair<int, bool>>{{601, false}}));
    // Some answers leave a change that still has to be saved. Save is clicked only if it is
    // enabled, and the server is read after that, so one check serves all rows.
    if (form->SaveButton->Enabled())
        form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(serverText(QStringLiteral("select INACTIVE_RECORD from MEMBER where "
                                       "MEMBER_TABLE_ID = 601")),
             memberAfterSave);
}

// ------------------------------------------------------------------ e-mail

void MembersBaseTest::emailAddressAndDisplayName_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("first address field wins")
        << QStringList{"E_MAIL= a@example.org ", "EMAIL=b@example.org", "FIRST_NAME_MIXED=Ann",
                       "LAST_NAME_MIXED=Lee"}
        << "a@example.org"
        << "Ann Lee";
    // A field that holds only blanks counts as missing. E_MAIL is passed over for HOME_E_MAIL, and
    // the first name falls back from the mixed-case field to ANN. The last name has no mixed-case
    // field here at all, so LEE is used.
    QTest::newRow("blank ones are passed over")
        << QStringList{"E_MAIL=  ", "HOME_E_MAIL=h@example.org",
                       "FIRST_NAME_MIXED= ", "FIRST_NAME=ANN", "LAST_NAME=LEE"}
        << "h@example.org"
        << "ANN LEE";
    QTest::newRow("last of the list")
        << QStringList{"E_MAIL_ADDRESS=z@example.org"} << "z@example.org"
        << "";
    // With only one part of the name there is no stray blank: the result is "Lee" and not " Lee".
    QTest::newRow("nothing") << QStringList{"LAST_NAME_MIXED=Lee"} << ""
                             << "Lee";
}

void MembersBaseTest::emailAddressAndDisplayName()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, address);
    QFETCH(QString, displayName);
    TClientDataSet data;
    for (const QString &field : fields)
        data.FieldDefs().Add(field.section(QLatin1Char('='), 0, 0), ftString, 60);
    data.CreateDataSet();
    data.Append();
    for (const QString &field : fields)
        data.FieldByName(field.section(QLatin1Char('='), 0, 0))
            ->SetAsString(field.section(QLatin1Char('='), 1));
    data.Post();
    QCOMPARE(MemberEmailAddress(&data), address);
    QCOMPARE(MemberDisplayName(&data), displayName);
}

void MembersBaseTest::documentEmailAndSettings()
{
    m_options.OptionByName(QStringLiteral("EMailHost"))->SetAsString(QStringLiteral("smtp.local"));
    m_options.OptionByName(QStringLiteral("EMailFrom"))
        ->SetAsString(QStringLiteral(" office@example.org "));
    // Three blanks count as no value, so no password entry may appear among the settings sent.
    m_options.OptionByName(QStringLiteral("EmailPassword"))->SetAsString(QStringLiteral("   "));
    m_options.OptionByName(QStringLiteral("EmailReplyToName"))
        ->SetAsString(QStringLiteral("Office"));
    m_options.OptionByName(QStringLiteral("EMailMethod"))->SetAsString(QStringLiteral("2"));
    m_options.OptionByName(QStringLiteral("EmailPort"))->SetAsString(QStringLiteral("587"));
    m_options.OptionByName(QStringLiteral("EmailUseEncryption"))
        ->SetAsString(QStringLiteral("True"));
    // Stays empty unless the service is called, so a mail that was never handed over is told apart
    // from one with empty fields.
    std::optional<TMemberDocumentEmail> sent;
    TMemberFormBaseServices services;
    services.ReviewDocumentEmail = [&](const TMemberDocumentEmail &Email) { sent = Email; };
    SetMemberFormBaseServices(services);

    TBaseTestMemberForm *form = showMember(601);
    form->MediaPart()->DocumentManagerEmailDocuments(
        QStringLiteral("panel"), {QStringLiteral("/tmp/a.pdf")},
        {QStringLiteral("https://docs.example.org/1")});
    QVERIFY(sent);
    // Name and address come from the member row made in init(); the blanks around the stored
    // address are gone.
    QCOMPARE(sent->Subject, QStringLiteral("Documents for Jane Doe"));
    QCOMPARE(sent->Recipient, QStringLiteral("jane@example.org"));
    QCOMPARE(sent->Files, QStringList{QStringLiteral("/tmp/a.pdf")});
    QCOMPARE(sent->WebLinks, QStringList{QStringLiteral("https://docs.example.org/1")});
    // Options with a value keep their order under the mail names; blank ones stay out.
    QCOMPARE(sent->Settings,
             (QStringList{"MailMethod=2", "MailHost=smtp.local", "Port=587",
                          "From=office@example.org", "UseEncryption=True", "ReplyToName=Office"}));
    QCOMPARE(SharePointSettingsFromOptions().Scope,
             QStringLiteral("Sites.Read.All offline_access"));
    // The options object is shared by all tests and init() does not reset it, so the values set
    // here are cleared again.
    for (const char *name : {"EMailHost", "EMailFrom", "EmailPassword", "EmailReplyToName",
                             "EMailMethod", "EmailPort", "EmailUseEncryption"})
        m_options.OptionByName(QLatin1String(name))->SetAsString(QString());
}

// ------------------------------------------------------------------ online forms

void MembersBaseTest::onlineFormTemplates_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("kind");
    const int invalid = int(TOnlineFormTemplateKind::Invalid);
    QTest::newRow("pdf") << "/forms/w4.pdf" << int(TOnlineFormTemplateKind::PdfForm);
    QTest::newRow("rtm") << "C:\\reports\\card.rtm" << int(TOnlineFormTemplateKind::Report);
    // The extension is compared with regard to case: ".pdf" is accepted and ".PDF" is not. It must
    // also end the file name, so "w4.pdf.bak" and a dot in a folder name do not count.
    QTest::newRow("upper-case PDF") << "/forms/w4.PDF" << invalid;
    QTest::newRow("upper-case RTM") << "card.RTM" << invalid;
    QTest::newRow("pdf not last") << "w4.pdf.bak" << invalid;
    QTest::newRow("dot in the folder only") << "/forms.pdf/w4" << invalid;
    QTest::newRow("no name") << "" << invalid;
}

void MembersBaseTest::onlineFormTemplates()
{
    QFETCH(QString, fileName);
    QFETCH(int, kind);
    QCOMPARE(int(OnlineFormTemplateKind(fileName)), kind);
}

void MembersBaseTest::onlineFormAnswersAndReportChoice()
{
    // The answer's text wins over its date. A line break in the text becomes a blank, a date alone
    // is written month first, as in 03/07/2024 for 7 March, and a null date without text gives an
    // empty string.
    QCOMPARE(OnlineFormDisplayValue(QStringLiteral("12 Main St\nApt 4"), Variant()),
             QStringLiteral("12 Main St Apt 4"));
    QCOMPARE(OnlineFormDisplayValue(QString(), Variant(EncodeDate(2024, 3, 7))),
             QStringLiteral("03/07/2024"));
    QCOMPARE(OnlineFormDisplayValue(QStringLiteral("yes"), Variant(EncodeDate(2024, 3, 7))),
             QStringLiteral("yes"));
    QCOMPARE(OnlineFormDisplayValue(QString(), Variant::null()), QString());

    // The optional pages stay hidden while their options are off.
    TBaseTestMemberForm *form = showMember(601);
    QVERIFY(!form->FormStackSheet->TabVisible());
    QVERIFY(!form->NotificationsSheet->TabVisible());
    QVERIFY(!form->SharePointTab->TabVisible());
    // No report has been chosen, so the click raises an exception, and its message arrives in
    // m_errors.
    form->OnlineFormsPreviewButton->Click();
    QCOMPARE(m_errors, QStringList{SSelectReport});
}

void MembersBaseTest::onlineFormReportGetsTheMaskedNumber()
{
    {
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // The plain number is put into MEMBER_ID itself. The masked number expected at the end can
        // then come only from masking on the way to the form, not from the stored value.
        a.executeImmediate(t, QStringLiteral("update MEMBER set MEMBER_ID = '123-45-6789' where "
                                             "MEMBER_TABLE_ID = 601"));
        a.executeImmediate(t, QStringLiteral("delete from FORMSTACK_DATA"));
        a.executeImmediate(t, QStringLiteral("delete from REPORT_LISTING"));
        a.executeImmediate(t, QStringLiteral("insert into FORMSTACK_DATA (FORMSTACK_ID, "
                                             "FORMSTACK_FORM_ID, FIELD_NAME, FIELD_VALUE, "
                                             "MEMBER_TABLE_ID) values (55, 1, 'member_name', "
                                             "'last = Doe', 601)"));
        a.executeImmediate(t, QStringLiteral("insert into REPORT_LISTING (ITEM_NAME, REPORT_NAME, "
                                             "REPORT_GROUP, FILE_NAME, APPLICATION_TYPE) values "
                                             "('W4', 'W4 form', 'ONLINE', 'w4.pdf', "
                                             "'ONLINE_FORMS')"));
        t.commit();
    }
    // Switched on before the form is shown, and switched off right after the click, ahead of the
    // checks, so that a failed check does not leave it on for other tests.
    m_options.OptionByName(QStringLiteral("FormStackEnabled"))->SetAsString(QStringLiteral("True"));
    std::optional<TOnlineFormPrintRequest> printed;
    TMemberFormBaseServices services;
    services.PrintOnlineForm = [&](const TOnlineFormPrintRequest &Request) { printed = Request; };
    SetMemberFormBaseServices(services);
    TBaseTestMemberForm *form = showMember(601);
    // REPORT_LISTING was emptied before one row was added, so index 0 is that row. Its file name,
    // w4.pdf, is what makes the request a PdfForm.
    form->OnlineFormsReportCombo->SetItemIndex(0);
    form->OnlineFormsPreviewButton->Click();
    m_options.OptionByName(QStringLiteral("FormStackEnabled"))->SetAsString(QString());
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY(printed);
    QCOMPARE(printed->FormStackID, 55);
    QCOMPARE(printed->Kind, TOnlineFormTemplateKind::PdfForm);
    // Without the full-ID right the form gets the masked number only.
    QCOMPARE(printed->FullMemberID, MaskedId);
}

// Supplies main() and runs the slots of MembersBaseTest. The generated .moc is included below
// because classes with Q_OBJECT are defined in a source file and not in a header.
QTEST_MAIN(MembersBaseTest)
#include "tst_members_base.moc"
