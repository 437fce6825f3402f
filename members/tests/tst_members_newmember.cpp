// The new-member entry on an embedded database: the required fields of each division and status,
// the plausible range of an effective date, the refusals of OK (an ID with "X" placeholders that
// matches members, an e-mail without "@", a second membership in one division), the non-member
// division, the member written with and without the caller's dataset assistant together with its
// union row, charges and first activity in one transaction, and cancelled input kept for the day.
// The data module's activity and charge services are stand-ins that write through the same
// connection and can be told to fail.

#include "controls/DPIUtil.h"
#include "controls/core/zbvDatasetAssistant.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilSql.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/SearchTerms.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/tests/OptionsTestSupport.h"
#include "members/CustNewMemberEnter.h"
#include "members/NewMemberEnter.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/NewMemberRules.h"
#include "members/core/SSNUtils.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QFile>
#include <QStandardPaths>
#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

/// Wednesday 14 May 2025, 10:00: the quarter ends on 30 June.
const QDateTime NmNow(QDate(2025, 5, 14), QTime(10, 0));

/// What the stand-in data-module services wrote and whether one of them fails.
struct NmServiceLog
{
    // One formatted line per charge, in call order. Tests compare the whole list, so an extra,
    // missing or reordered charge fails them.
    QStringList charges;
    QStringList activities;
    QString failChargeCode;
    // Raised before use, so the first charge after a reset gets the key 9001.
    int nextCharge = 9000;
};

// The service lambdas capture nothing and reach their log through this global. init() assigns a
// new value before each test, which clears the lists and the injected failure together.
NmServiceLog NmLog;

// Formats a date for the log. A zero date becomes "-", so a charge without a covered period reads
// "-..-" instead of showing the date that zero stands for.
QString nmDay(TDateTime value)
{
    return value.value() == 0 ? QStringLiteral("-")
                              : value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
}

void nmInstallServices()
{
    // Both services are replaced together and stay in place for the whole run. The dialog's OK
    // reaches them through SetMemberActivityServices, and cleanupTestCase() puts an empty set
    // back.
    members::MemberActivityServices services;
    services.MakeMeACharge = [](int MTID, const QString &Code, Currency Amount, TDateTime Period,
                                TDateTime, int, int, int Quantity, const QString &Division,
                                TDateTime PTD, TDateTime PFD, const QString &Applied,
                                const QString &, int) {
        // The check comes before the key is taken and the row inserted, so a refused charge leaves
        // neither a row nor a log line. The exception travels out through the dialog's OK handler
        // to pressOK().
        if (Code == NmLog.failChargeCode)
            throw Exception(QStringLiteral("injected charge failure"));
        const int key = ++NmLog.nextCharge;
        // The row shares the fate of the transaction it is written in, but the log line below does
        // not. After a rollback NmLog may still list a charge whose row is gone, so tests of a
        // failure count table rows instead.
        Genutil::RunThisGenericSQLStatement(
            QStringLiteral("INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, "
                           "CHARGE_AMOUNT, APPLIED) VALUES (:K, :M, :C, :A, :P)"),
            {{QStringLiteral("K"), Variant(key)},
             {QStringLiteral("M"), Variant(MTID)},
             {QStringLiteral("C"), Variant(Code)},
             {QStringLiteral("A"), Variant(Amount)},
             {QStringLiteral("P"), Variant(Applied)}});
        // The covered period is printed as from..to, although PTD comes before PFD in the
        // parameter list. Quantity needs an arg() call of its own, because the multi-argument form
        // takes strings and not an int. A result is "A -45.50 2025-05-02..2025-06-30 period
        // 2025-06-30 div 1 qty 1".
        NmLog.charges << QStringLiteral("%1 %2 %3..%4 period %5 div %6 qty %7")
                             .arg(Code, Amount.toString(2), nmDay(PFD), nmDay(PTD), nmDay(Period),
                                  Division)
                             .arg(Quantity);
        return key;
    };
    services.CreateActivity = [](const QString &Type, const QString &Detail, const QString &,
                                 const QString &NewValue, const QString &Division,
                                 const QString &Field, const QString &Comment, int MTID,
                                 TDateTime Effective) {
        // The key comes from the database sequence inside the statement itself, because this
        // service returns nothing to its caller, unlike the charge service, which has to hand its
        // key back.
        Genutil::RunThisGenericSQLStatement(
            QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                           "MEMBER_TABLE_ID, ACTIVITY_CODE, NEW_VALUE, FIELD_NAME) VALUES "
                           "(NEXT VALUE FOR MEMBER_ACTIVITY_TABLE_ID, :M, :C, :V, :F)"),
            {{QStringLiteral("M"), Variant(MTID)},
             {QStringLiteral("C"), Variant(Type)},
             {QStringLiteral("V"), Variant(NewValue)},
             {QStringLiteral("F"), Variant(Field)}});
        // The effective time is logged to the minute, so that a test can tell an activity at 10:00
        // from one left at midnight.
        NmLog.activities << QStringLiteral("%1|%2|%3|%4|%5|%6")
                                .arg(Type, Detail, NewValue, Division, Comment,
                                     Effective.toDateTime().toString(
                                         QStringLiteral("yyyy-MM-dd hh:mm")));
    };
    members::SetMemberActivityServices(std::move(services));
}

/// The caller's side of the member form: its member and union datasets and its assistant.
struct NmCaller
{
    // Parent of the datasets and the assistant. Its destructor deletes them, which is why the raw
    // pointers below have no delete of their own.
    QObject owner;
    TzbvBatchSQLDataset *member;
    TzbvBatchSQLDataset *memberUnion;
    TzbvDatasetAssistant *assistant;

    NmCaller()
    {
        member = new TzbvBatchSQLDataset(&owner);
        member->setObjectName(QStringLiteral("MemberBDS"));
        member->SetDatabaseName(Genutil::MainDatabaseName);
        member->SQL().SetText(
            QStringLiteral("select * from MEMBER where MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
        member->TableList().Add(QStringLiteral("MEMBER"))->SetRandomIntegerKey(true);
        // A key that no member has: init() empties MEMBER, so the dataset opens without a row and
        // the Insert() at the end supplies the one blank record.
        member->QueryParams().ParamByName(QStringLiteral("MEMBER_TABLE_ID")).SetAsInteger(-999);
        memberUnion = new TzbvBatchSQLDataset(&owner);
        memberUnion->setObjectName(QStringLiteral("MemberUnionBDS"));
        memberUnion->SetDatabaseName(Genutil::MainDatabaseName);
        memberUnion->SQL().SetText(
            QStringLiteral("select * from MEMBER_UNION where MEMBER_TABLE_ID = :MEMBER_TABLE_ID"));
        memberUnion->TableList().Add(QStringLiteral("MEMBER_UNION"));
        memberUnion->QueryParams()
            .ParamByName(QStringLiteral("MEMBER_TABLE_ID"))
            .SetAsInteger(-999);
        assistant = new TzbvDatasetAssistant(&owner);
        assistant->SetDataset(member);
        // Registers the union dataset as a detail of the member, so the assistant handles both.
        // postWritesMemberChargesAndActivity() expects one union row and no MEMBER_WORK row on
        // this path.
        assistant->DetailDatasets().Add(memberUnion);
        member->Open();
        memberUnion->Open();
        // The member form's New inserts the blank record before it opens the dialog.
        member->Insert();
    }
};

} // namespace

// Runs the dialog against a real database through one application connection and checks the
// outcome through a second one. Each test starts from init(), which resets clock, prompts, log,
// options and member tables, and ends in cleanup(), which also fails the test if a prompt was
// unexpected or an expected one never came.
class TestMembersNewMember : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void requiredFieldsByDivisionAndStatus_data();
    void requiredFieldsByDivisionAndStatus();
    void highlightingFollowsDivision();
    void effectiveDateRange_data();
    void effectiveDateRange();
    void okRefusals_data();
    void okRefusals();
    void sameDivisionDuplicate_data();
    void sameDivisionDuplicate();
    void nonMemberNeedsNoIdOrDues();
    void postWritesMemberChargesAndActivity_data();
    void postWritesMemberChargesAndActivity();
    void failingChargeLeavesNothing_data();
    void failingChargeLeavesNothing();
    void canceledInputRestoredSameDayOnly();
    void duplicateIdFlashes();
    void typedEntryThroughTheDialog();

private:
    /// A shown edition dialog (not modal) with the record ready for typing.
    TNewMemberEnterForm *openDialog(NmCaller *caller = nullptr);
    /// Fills a complete member of division 1, status A.
    void fillMember(TNewMemberEnterForm *dialog, const QString &lastName,
                    const QString &id = QStringLiteral("123-45-6789"));
    void setField(TNewMemberEnterForm *dialog, const QString &field, const Variant &value);
    void chooseDivision(TNewMemberEnterForm *dialog, const QString &division);
    void chooseType(TNewMemberEnterForm *dialog, const QString &type);
    /// OK; the message it raised (empty when none).
    QString pressOK(TNewMemberEnterForm *dialog);
    // Reads the first value of a query as text over the m_admin attachment, so it sees just what
    // the dialog has committed.
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    // Replaces the program's global options. Dialogs opened later work with the new set.
    void useOptions(bool saveCanceled, bool allowDuplicates);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner, which is passed to it as owner, so it is destroyed first and is not
    // deleted twice.
    std::unique_ptr<TzbvDatabase> m_connection;
    // A second attachment beside m_connection. Firebird shows it only committed work of other
    // connections, so a row found through it proves that the dialog's transaction was committed,
    // and a count of zero means that nothing was.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    std::unique_ptr<TzbvSQLDataSet> m_optionTable;
    // Refers to m_optionTable, so it has to go before the table does. The declaration order and
    // cleanupTestCase() both respect this.
    std::unique_ptr<TzbvNoFormOptions> m_options;
    // QPointer turns null when a form is destroyed elsewhere, which makes the delete in cleanup()
    // harmless for such a form.
    QList<QPointer<TForm>> m_dialogs;
    // Messages of exceptions that reached the application's handler and not the test. Tests that
    // call pressOK() get their exceptions directly; typedEntryThroughTheDialog() is the one that
    // checks this list.
    QStringList m_errors;
};

void TestMembersNewMember::initTestCase()
{
    // Set before anything asks for a path, so that files placed by QStandardPaths land in the test
    // locations and not in the profile of the user who runs the test.
    QStandardPaths::setTestModeEnabled(true);
    membertest::setUpScreen();
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    // Without a handler of its own, an exception that escapes into the event loop would be handled
    // by the application's default and not be seen by the test.
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    // Attached before the main connection opens, because exec() and value() depend on it
    // throughout, including for the code rows below.
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    m_optionTable = optionstest::optionTable();
    // UPDATE OR INSERT without a MATCHING clause matches on the primary key, so a code that the
    // test database already holds is overwritten and does not raise a key violation. exec()
    // commits each statement separately.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('7', 'Affiliated', 'Affiliated')",
          "UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('8', 'Non-member', 'Non-member')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('APPLICANT', 'Applicant', 'ALL')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('PERMIT', 'Permit', 'ALL')",
          "CREATE EXCEPTION NM_FAIL 'union row refused'"})
        exec(QString::fromLatin1(sql));
    // Gives the connected user every division, including those just added above, so it has to run
    // after them. NOT EXISTS skips the pairs already there. The casts give the parameters a type,
    // which Firebird cannot derive for a bare parameter in a select list, and the name is compared
    // in capitals.
    exec(QStringLiteral("INSERT INTO USER_DIVISION_CODE (RDB$USER, MEMBER_DIVISION_CODE) SELECT "
                        "UPPER(CAST(? AS VARCHAR(63))), D.MEMBER_DIVISION_CODE FROM "
                        "MEMBER_DIVISION_CODE D WHERE NOT EXISTS (SELECT 1 FROM "
                        "USER_DIVISION_CODE U WHERE U.MEMBER_DIVISION_CODE = "
                        "D.MEMBER_DIVISION_CODE AND U.RDB$USER = UPPER(CAST(? AS VARCHAR(63))))"),
         {m_connection->GetCurrentUserID(), m_connection->GetCurrentUserID()});
    nmInstallServices();
    // Needs the open connection, which it is handed. The encrypted cases later use
    // SSNHelper.CoderSetSSN() to build the stored and expected codes.
    SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), m_connection.get());
}

// Takes things down roughly in reverse order of their setup: what the globals point to is released
// only after the globals have let go of it, and the options go before the table and connection
// they use.
void TestMembersNewMember::cleanupTestCase()
{
    members::SetMemberActivityServices({});
    SetMainOptions(nullptr);
    m_options.reset();
    m_optionTable.reset();
    m_connection->Close();
    m_connection.reset();
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestMembersNewMember::init()
{
    // Has to be set for each test and not just once, because canceledInputRestoredSameDayOnly()
    // moves the clock on by a day.
    m_folder->environment.setNow(NmNow);
    m_prompts.clear();
    m_errors.clear();
    NmLog = NmServiceLog();
    // The dialog takes up this setting as FEncryptedSSN, so tests that want encryption switch it
    // on before they open the dialog.
    SetMainWindowEncryptedSSN(false);
    useOptions(false, false);
    // MEMBER comes last because CHARGE and MEMBER_ACTIVITY rows carry its key. Several tests count
    // the whole MEMBER table and expect exactly 0 or 1, so a row left by an earlier test would
    // break them.
    for (const char *table : {"CHARGE", "MEMBER_CHARGE_STATUS", "MEMBER_ACTIVITY", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void TestMembersNewMember::cleanup()
{
    // The dialogs go before the rollback below, so none of them is still working with the
    // connection when its transaction ends.
    for (const QPointer<TForm> &dialog : m_dialogs)
        delete dialog.data();
    m_dialogs.clear();
    // A transaction left open by a failed test could hold locks on rows that the deletes in init()
    // touch over the other attachment.
    if (m_connection->InTransaction())
        m_connection->Rollback();
    SetMainWindowEncryptedSSN(false);
    // Otherwise input canceled in one test could be offered to a dialog opened in the next.
    QFile::remove(TCustNewMemberEnterForm::CanceledDataFileName());
    // The checks stand last because QVERIFY2 and QCOMPARE return from the function when they fail,
    // which would skip any tidying placed after them.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Catches the opposite case: a question the test announced with expectMessage() that the
    // dialog never asked.
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void TestMembersNewMember::useOptions(bool saveCanceled, bool allowDuplicates)
{
    // The global pointer is cleared first, because the assignment on the next line destroys the
    // previous options object.
    SetMainOptions(nullptr);
    m_options = std::make_unique<TzbvNoFormOptions>();
    m_options->setObjectName(QStringLiteral("Options"));
    m_options->SetOptionGroups({QStringLiteral("General")});
    m_options->SetRegistryKey(optionstest::Key);
    m_options->SetOptionTable(m_optionTable.get());
    auto add = [this](const char *name, TzbvOptionDataType type, const QString &value) {
        // The cast is sound because the class passed as the first argument is the very one that is
        // cast to.
        auto *item = static_cast<TzbvNoFormOptionItem *>(m_options->CreateaSheep(
            &TzbvNoFormOptionItem::staticMetaObject, m_options.get(), QString::fromLatin1(name)));
        item->SetOptionType(otPersonalOverrideOK);
        item->SetDataType(type);
        item->SetFactoryDefault(value);
        item->SetGroup(QStringLiteral("General"));
    };
    const QString t = QStringLiteral("True"), f = QStringLiteral("False");
    add("SaveCanceledNewMemberData", odtBoolean, saveCanceled ? t : f);
    add("AllowDuplicateMemberID", odtBoolean, allowDuplicates ? t : f);
    add("LastNewMemberDataSaved", odtDate, QString());
    // Activated after the items are added, so that it covers all three of them.
    m_options->SetActive(true);
    SetMainOptions(m_options.get());
    // The registry key and the option table are the same on each call, so a value stored by an
    // earlier test might take precedence over the factory default. Setting both options explicitly
    // makes the requested values hold either way.
    GlobalOptionByName(QStringLiteral("SaveCanceledNewMemberData"))->SetAsBoolean(saveCanceled);
    GlobalOptionByName(QStringLiteral("AllowDuplicateMemberID"))->SetAsBoolean(allowDuplicates);
}

// The transaction is local and is not committed, as it just reads. Each call starts a new one and
// so sees the latest committed state. Numbers come back as text, which is why counts are compared
// with "0" and "1".
QString TestMembersNewMember::value(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toString();
}

void TestMembersNewMember::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    // Statements without parameters, among them the DDL in initTestCase(), are executed
    // immediately; the others go through execute() with their values bound.
    if (params.empty())
        m_admin.executeImmediate(t, sql);
    else
        m_admin.execute(t, sql, params);
    // Without the commit the dialog's own connection would not see the rows a test has prepared.
    t.commit();
}

// Without a caller the dialog writes the member itself; with one it works on the caller's
// datasets. Both are set before Show(), so the dialog already has them when it prepares its
// record.
TNewMemberEnterForm *TestMembersNewMember::openDialog(NmCaller *caller)
{
    auto *dialog = TForm::Create<TNewMemberEnterForm>(nullptr);
    // Registered before it is shown, so cleanup() deletes the form even if showing it throws.
    m_dialogs << dialog;
    if (caller) {
        dialog->SetDatasetAssistant(caller->assistant);
        dialog->LocalMemberUnionSDS = caller->memberUnion;
    }
    dialog->Show();
    return dialog;
}

void TestMembersNewMember::setField(TNewMemberEnterForm *dialog, const QString &field,
                                    const Variant &v)
{
    TDataSet *record = dialog->BlankMemberCDS;
    // A dataset accepts field values only in edit or insert state. Edit() is skipped when one of
    // them is already active, and brings the record back to editing if an earlier step has posted
    // it.
    if (record->State() != dsEdit && record->State() != dsInsert)
        record->Edit();
    record->FieldByName(field)->SetValue(v);
}

void TestMembersNewMember::chooseDivision(TNewMemberEnterForm *dialog, const QString &division)
{
    setField(dialog, QStringLiteral("MEMBER_DIVISION_CODE"), Variant(division));
    // Setting the field changes the data but does not raise the event that a user's choice in the
    // list would. The handler is called by hand, because labels, colours and visible fields follow
    // from it.
    dialog->MemberDivisionLookupComboCloseUp(dialog->MemberDivisionLookupCombo);
}

void TestMembersNewMember::chooseType(TNewMemberEnterForm *dialog, const QString &type)
{
    setField(dialog, QStringLiteral("MEMBER_TYPE_CODE"), Variant(type));
    dialog->MemberTypeLookupComboCloseUp(dialog->MemberTypeLookupCombo);
}

// Division and type come first, since choosing a division may fill fields itself:
// highlightingFollowsDivision() sees PORT_CODE become "98" for division 7. The texts set
// afterwards therefore win. A test that needs another type or date changes it after this call.
void TestMembersNewMember::fillMember(TNewMemberEnterForm *dialog, const QString &lastName,
                                      const QString &id)
{
    chooseDivision(dialog, QStringLiteral("1"));
    chooseType(dialog, QStringLiteral("MEMBER"));
    const std::pair<const char *, QString> texts[] = {
        {"LAST_NAME_MIXED", lastName},
        {"FIRST_NAME_MIXED", QStringLiteral("Ann")},
        {"ADDRESS_1_MIXED", QStringLiteral("1 Pier Rd")},
        {"CITY_MIXED", QStringLiteral("Tacoma")},
        {"STATE", QStringLiteral("WA")},
        {"POSTAL_CODE", QStringLiteral("98402")},
        {"PORT_CODE", QStringLiteral("10")},
        {"DUES_CHECK_OFF", QStringLiteral("F")},
        {"MEMBER_STATUS_CODE", QStringLiteral("A")}};
    for (const auto &[field, text] : texts)
        setField(dialog, QString::fromLatin1(field), Variant(text));
    // With encryption on, the plain number is entered in TEMP_MEMBER_ID, and MEMBER_ID later holds
    // just the masked form, such as 000-00-6789.
    setField(dialog,
             dialog->FEncryptedSSN ? QStringLiteral("TEMP_MEMBER_ID") : QStringLiteral("MEMBER_ID"),
             Variant(id));
    // The three amounts differ so that a mix-up would show. The charges expected later are -45.50
    // for the dues owed and -100.00 for the fee; the 60 of DUES_AMOUNT appears in neither.
    setField(dialog, QStringLiteral("DUES_AMOUNT"), Variant(Decimal(60)));
    setField(dialog, QStringLiteral("DUES_OWED"), Variant(Decimal::fromString("45.5")));
    setField(dialog, QStringLiteral("Init_Fee_Owed"), Variant(Decimal(100)));
    // Twelve days before the test's clock and so within the plausible range: no question is asked.
    // The value has no time part, which the expected activity time relies on.
    dialog->EffectiveDatePicker->SetDateTime(TDateTime::fromDate(QDate(2025, 5, 2)));
}

// Calls the handler directly, so its exceptions arrive here and not in the application's handler.
// An empty result means just that nothing was thrown: the dialog may have shown a message and
// stayed open, as in nonMemberNeedsNoIdOrDues(), so callers check ModalResult as well.
QString TestMembersNewMember::pressOK(TNewMemberEnterForm *dialog)
{
    try {
        dialog->OKBitBtnClick(dialog->OKBitBtn);
    } catch (const EAbort &) {
        // EAbort is caught ahead of Exception so that a silent stop can be told from a refusal
        // with a message, for instance after the user has answered No.
        return QStringLiteral("<abort>");
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

// ---------------------------------------------------------------- required fields

void TestMembersNewMember::requiredFieldsByDivisionAndStatus_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("required");
    const QString owed = newmember::DuesOwedField, effective = newmember::EffectiveDateField;
    // The rows come in contrasting groups. For division 1 the dues owed are required with status A
    // but not with status P, while the ID stays required with P. Division 7 with P drops the
    // address but keeps the type, and division 8 does the reverse for ID and address.
    QTest::newRow("active: dues owed") << "1"
                                       << "A"
                                       << "" << owed << true;
    QTest::newRow("active: effective date") << "1"
                                            << "A"
                                            << "" << effective << true;
    QTest::newRow("active: port") << "1"
                                  << "A"
                                  << ""
                                  << "PORT_CODE" << true;
    // A foreign country lifts the demand for a state, and the MEXICO row below shows the same for
    // the postal code. "USA" counts as home, so the postal code stays required there.
    QTest::newRow("active abroad: state") << "1"
                                          << "A"
                                          << "CANADA"
                                          << "STATE" << false;
    QTest::newRow("active at home: zip") << "1"
                                         << "A"
                                         << "USA"
                                         << "POSTAL_CODE" << true;
    QTest::newRow("probationary: dues owed") << "1"
                                             << "P"
                                             << "" << owed << false;
    QTest::newRow("probationary: ID") << "1"
                                      << "P"
                                      << ""
                                      << "MEMBER_ID" << true;
    QTest::newRow("7 probationary: address") << "7"
                                             << "P"
                                             << ""
                                             << "ADDRESS_1_MIXED" << false;
    QTest::newRow("7 probationary: type") << "7"
                                          << "P"
                                          << ""
                                          << "MEMBER_TYPE_CODE" << true;
    QTest::newRow("7 active: fee") << "7"
                                   << "A"
                                   << "" << newmember::InitFeeOwedField << true;
    QTest::newRow("8: ID") << "8"
                           << "A"
                           << ""
                           << "TEMP_MEMBER_ID" << false;
    QTest::newRow("8: address") << "8"
                                << "A"
                                << ""
                                << "ADDRESS_1_MIXED" << true;
    QTest::newRow("8: city") << "8"
                             << "A"
                             << ""
                             << "CITY_MIXED" << true;
    QTest::newRow("8: dues owed") << "8"
                                  << "A"
                                  << "" << owed << false;
    QTest::newRow("8: type") << "8"
                             << "A"
                             << ""
                             << "MEMBER_TYPE_CODE" << true;
    QTest::newRow("8 abroad: zip") << "8"
                                   << "A"
                                   << "MEXICO"
                                   << "POSTAL_CODE" << false;
    QTest::newRow("optional: e-mail") << "1"
                                      << "A"
                                      << ""
                                      << "HOME_E_MAIL" << false;
}

void TestMembersNewMember::requiredFieldsByDivisionAndStatus()
{
    QFETCH(QString, division);
    QFETCH(QString, status);
    QFETCH(QString, country);
    QFETCH(QString, field);
    QFETCH(bool, required);
    // The last member of the braces says whether the permit expiry is shown. It is false here, so
    // the table covers the ordinary fields without it.
    QCOMPARE(newmember::EditionFieldRequired(field, {division, status, country, false}), required);
    // The permit expiry is required exactly while it is shown.
    QCOMPARE(newmember::EditionFieldRequired(newmember::PermitExpiryField,
                                             {division, status, country, true}),
             true);
}

void TestMembersNewMember::highlightingFollowsDivision()
{
    // One dialog is taken from division 1 to 8 and then 7, so each switch must also undo what the
    // previous one set. Yellow marks a required field and the window colour an optional one.
    TNewMemberEnterForm *dialog = openDialog();
    chooseDivision(dialog, QStringLiteral("1"));
    QCOMPARE(dialog->DuesOwedEdit->Color(), clYellow);
    QCOMPARE(dialog->SSNEdit->Color(), clYellow);
    QCOMPARE(dialog->EmailEdit->Color(), clWindow);
    QVERIFY(dialog->SchoolLookupCombo->isVisibleTo(dialog));
    chooseDivision(dialog, QStringLiteral("8"));
    QCOMPARE(dialog->DuesOwedEdit->Color(), clWindow);
    QCOMPARE(dialog->Address1Edit->Color(), clYellow);
    // What a non-member does not need is hidden and not merely left without highlighting.
    QVERIFY(!dialog->SSNEdit->isVisibleTo(dialog));
    QVERIFY(!dialog->EffectiveDatePicker->isVisibleTo(dialog));
    chooseDivision(dialog, QStringLiteral("7"));
    QVERIFY(dialog->FVOXEdit->isVisibleTo(dialog));
    QCOMPARE(dialog->FVOXLabel->Caption(), QStringLiteral("FVOX ID"));
    QVERIFY(!dialog->SchoolLookupCombo->isVisibleTo(dialog));
    // Choosing division 7 fills in the port by itself, without any input in that field.
    QCOMPARE(dialog->BlankMemberCDS->FieldByName(QStringLiteral("PORT_CODE"))->AsString(),
             QStringLiteral("98"));
    // The type changes the form too: PERMIT renames the fee and shows the expiry date, and going
    // back to MEMBER must restore the caption.
    chooseType(dialog, QStringLiteral("PERMIT"));
    QCOMPARE(dialog->InitFeeLabel->Caption(), QStringLiteral("Permit Fee Owed"));
    QVERIFY(dialog->PermitExpiryPicker->isVisibleTo(dialog));
    chooseType(dialog, QStringLiteral("MEMBER"));
    QCOMPARE(dialog->InitFeeLabel->Caption(), QStringLiteral("Init Fee Owed"));
}

// ---------------------------------------------------------------- OK

void TestMembersNewMember::effectiveDateRange_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("asks");
    // The rows lie on either side of each limit. The picked date is midnight while the clock
    // stands at 10:00, so 99 days ahead is a distance of about 98.6 days and 101 ahead about
    // 100.6; backwards the distances are about 999.4 and 1001.4 days.
    QTest::newRow("99 ahead") << 99 << false;
    QTest::newRow("101 ahead") << 101 << true;
    QTest::newRow("999 back") << -999 << false;
    QTest::newRow("1001 back") << -1001 << true;
}

void TestMembersNewMember::effectiveDateRange()
{
    QFETCH(int, days);
    QFETCH(bool, asks);
    const TDateTime now = TDateTime::fromDateTime(NmNow);
    const TDateTime picked = TDateTime::fromDate(NmNow.date().addDays(days));
    // The rule is checked on its own first, so a failure shows whether the rule or the dialog's
    // use of it is wrong.
    QCOMPARE(newmember::EffectiveDateOutsideRange(picked, now), asks);
    // Through the dialog: a declined question keeps it open with nothing written.
    TNewMemberEnterForm *dialog = openDialog();
    fillMember(dialog, QStringLiteral("Range"));
    // Replaces the 2 May that fillMember() has set, so it has to come after that call.
    dialog->EffectiveDatePicker->SetDateTime(picked);
    if (asks)
        m_prompts.expectMessage(mrNo, QStringLiteral("is outside the typical range"));
    // Answering No ends OK with EAbort, which pressOK() reports as "<abort>". Without a question
    // the member is written and the result is empty.
    QCOMPARE(pressOK(dialog), asks ? QStringLiteral("<abort>") : QString());
    QCOMPARE(dialog->ModalResult(), asks ? mrNone : mrOk);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER")), asks ? "0" : "1");
}

void TestMembersNewMember::okRefusals_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    // The typed ID has small and capital x mixed while the stored one has capitals, so the
    // comparison must ignore case. The member holding it is in division 9 and the new one in
    // division 1, so for placeholders the division makes no difference.
    QTest::newRow("placeholder ID in use") << "xxx-XX-4321"
                                           << "" << newmemberenter_messages::SPlaceholderCollision;
    QTest::newRow("e-mail without @")
        << "123-45-6789"
        << "ann.example.org" << newmemberenter_messages::SInvalidEmail;
    // An ID without placeholders is only compared within the division.
    QTest::newRow("same ID, other division") << "555-55-4321"
                                             << "ann@example.org"
                                             << "";
}

void TestMembersNewMember::okRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, email);
    QFETCH(QString, message);
    // Both existing members are in division 9. The row with placeholders must block the entry in
    // division 1, and the row with the full number must not.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "LAST_NAME_MIXED) VALUES (1, 'XXX-XX-4321', '9', 'Held')"));
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "LAST_NAME_MIXED) VALUES (2, '555-55-4321', '9', 'Other')"));
    TNewMemberEnterForm *dialog = openDialog();
    fillMember(dialog, QStringLiteral("Refused"), id);
    setField(dialog, QStringLiteral("HOME_E_MAIL"), Variant(email));
    QCOMPARE(pressOK(dialog), message);
    QCOMPARE(dialog->ModalResult(), message.isEmpty() ? mrOk : mrNone);
    // The count looks for the capitalised surname, so the two members inserted above do not enter
    // into it.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE LAST_NAME = 'REFUSED'")),
             message.isEmpty() ? "1" : "0");
    // The faulty e-mail address is highlighted too, although the field is optional and normally
    // keeps the window colour.
    if (message == newmemberenter_messages::SInvalidEmail)
        QCOMPARE(dialog->EmailEdit->Color(), clYellow);
}

void TestMembersNewMember::sameDivisionDuplicate_data()
{
    QTest::addColumn<bool>("superAdmin");
    QTest::addColumn<bool>("encrypted");
    QTest::newRow("super administrator, plain") << true << false;
    QTest::newRow("clerk, plain") << false << false;
    QTest::newRow("clerk, encrypted") << false << true;
}

void TestMembersNewMember::sameDivisionDuplicate()
{
    QFETCH(bool, superAdmin);
    QFETCH(bool, encrypted);
    const QString id = QStringLiteral("321-54-9876");
    // In the encrypted case MEMBER_ID holds just 000-00-9876 and the full number is found in coded
    // form in E_MEMBER_ID. A plain comparison with 321-54-9876 would miss this member, so the
    // dialog has to compare the codes.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                        "MEMBER_DIVISION_CODE, LAST_NAME_MIXED, FIRST_NAME_MIXED, MI) VALUES (1, "
                        "?, ?, '1', 'Held', 'Hal', 'Q')"),
         {encrypted ? QStringLiteral("000-00-9876") : id,
          encrypted ? fb::Value(SSNHelper.CoderSetSSN(id)) : fb::Value()});
    SetMainWindowEncryptedSSN(encrypted);
    TNewMemberEnterForm *dialog = openDialog();
    // Set on the open dialog, so the test does not depend on the rights of the database user it
    // runs under.
    dialog->FSuperAdmin = superAdmin;
    fillMember(dialog, QStringLiteral("Second"), id);
    // The message names the holder in capitals as last name, first name and initial, although the
    // row was inserted in mixed case.
    const QString name = QStringLiteral("HELD, HAL Q");
    if (superAdmin) {
        // Only the super administrator is asked and may go on. For a clerk no prompt is announced,
        // so a question in place of the refusal would fail in cleanup().
        m_prompts.expectMessage(mrYes, newmemberenter_messages::SSameDivisionQuestion + name +
                                           QStringLiteral(".  Do you really want to continue?"));
        QCOMPARE(pressOK(dialog), QString());
    } else {
        QCOMPARE(pressOK(dialog), newmemberenter_messages::SSameDivisionRefused + name);
    }
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE LAST_NAME = 'SECOND'")),
             superAdmin ? "1" : "0");
}

void TestMembersNewMember::nonMemberNeedsNoIdOrDues()
{
    TNewMemberEnterForm *dialog = openDialog();
    chooseDivision(dialog, QStringLiteral("8"));
    setField(dialog, QStringLiteral("LAST_NAME_MIXED"), Variant(QStringLiteral("Friend")));
    setField(dialog, QStringLiteral("FIRST_NAME_MIXED"), Variant(QStringLiteral("Fay")));
    // Without an address the highlighted fields are asked for.
    m_prompts.expectMessage(mrOk, custnewmemberenter_messages::SCompleteFields);
    // The missing address is reported by a message and not by an exception, so the result is empty
    // although nothing was accepted; the ModalResult below tells the difference.
    QCOMPARE(pressOK(dialog), QString());
    QCOMPARE(dialog->ModalResult(), mrNone);
    // The same dialog goes on after the first attempt, so the names typed before it must have
    // survived.
    setField(dialog, QStringLiteral("ADDRESS_1_MIXED"), Variant(QStringLiteral("2 Dock St")));
    setField(dialog, QStringLiteral("CITY_MIXED"), Variant(QStringLiteral("Olympia")));
    setField(dialog, QStringLiteral("STATE"), Variant(QStringLiteral("WA")));
    setField(dialog, QStringLiteral("POSTAL_CODE"), Variant(QStringLiteral("98501")));
    QCOMPARE(pressOK(dialog), QString());
    QCOMPARE(dialog->ModalResult(), mrOk);
    // The type, "APPLICANT" while the dialog was open, is cleared; no ID, no dues.
    QCOMPARE(value(QStringLiteral("SELECT COALESCE(MEMBER_ID, '-') || '/' || "
                                  "COALESCE(NULLIF(MEMBER_TYPE_CODE, ''), '-') || '/' || "
                                  "INACTIVE_RECORD FROM "
                                  "MEMBER WHERE MEMBER_TABLE_ID = ?"),
                   {dialog->FNewMemberTableID}),
             QStringLiteral("-/-/F"));
    // Division 8 owes no dues, so the charge service must not have been called at all. An empty
    // log shows this more strictly than a count of rows would.
    QVERIFY(NmLog.charges.isEmpty());
}

// ---------------------------------------------------------------- writing

void TestMembersNewMember::postWritesMemberChargesAndActivity_data()
{
    QTest::addColumn<bool>("withAssistant");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("type");
    // The rows cover both ways of writing the member, with the caller's assistant and without.
    // Encryption is tried on the dialog's own path and the permit on the caller's.
    QTest::newRow("own dataset") << false << false << "MEMBER";
    QTest::newRow("own dataset, encrypted") << false << true << "MEMBER";
    QTest::newRow("caller's assistant, permit") << true << false << "PERMIT";
}

void TestMembersNewMember::postWritesMemberChargesAndActivity()
{
    QFETCH(bool, withAssistant);
    QFETCH(bool, encrypted);
    QFETCH(QString, type);
    // Comes before the dialog is opened, because fillMember() chooses the ID field by the dialog's
    // FEncryptedSSN.
    SetMainWindowEncryptedSSN(encrypted);
    std::unique_ptr<NmCaller> caller(withAssistant ? new NmCaller : nullptr);
    TNewMemberEnterForm *dialog = openDialog(caller.get());
    fillMember(dialog, QStringLiteral("Quayle"));
    // fillMember() has already chosen MEMBER. Choosing again overrides it and, for PERMIT, brings
    // up the expiry date that the next step fills in.
    chooseType(dialog, type);
    if (type == QLatin1String("PERMIT"))
        dialog->PermitExpiryPicker->SetDateTime(TDateTime::fromDate(QDate(2025, 8, 31)));
    QCOMPARE(pressOK(dialog), QString());
    QCOMPARE(dialog->ModalResult(), mrOk);
    // After OK the dialog leaves the key of the new member here. The queries below use it to find
    // the member's rows in the various tables.
    const int key = dialog->FNewMemberTableID;
    QVERIFY(key != 0);
    // Joins the columns into one text, so a single comparison covers them. A null would make the
    // whole text null in SQL, hence the COALESCE on E_MEMBER_ID, while the flags must really have
    // been written as F.
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME || '/' || MEMBER_ID || '/' || "
                                  "COALESCE(E_MEMBER_ID, '-') || '/' || INACTIVE_RECORD || '/' || "
                                  "PENSIONER || '/' || NO_MAIL || '/' || MEMBER_TYPE_CODE FROM "
                                  "MEMBER WHERE MEMBER_TABLE_ID = ?"),
                   {key}),
             QStringLiteral("QUAYLE/%1/%2/F/F/F/%3")
                 .arg(encrypted ? QStringLiteral("000-00-6789") : QStringLiteral("123-45-6789"),
                      encrypted ? SSNHelper.CoderSetSSN(QStringLiteral("123-45-6789"))
                                : QStringLiteral("-"),
                      type));
    // Its union row, from the caller's dataset or written by the dialog, and its work row when
    // the dialog writes the member itself.
    QCOMPARE(value(QStringLiteral("SELECT (SELECT COUNT(*) FROM MEMBER_UNION WHERE "
                                  "MEMBER_TABLE_ID = ?) || '/' || (SELECT COUNT(*) FROM "
                                  "MEMBER_WORK WHERE MEMBER_TABLE_ID = ?) FROM RDB$DATABASE"),
                   {key, key}),
             withAssistant ? QStringLiteral("1/0") : QStringLiteral("1/1"));
    // A permit fee has code 4 and runs from the effective date to the permit's expiry, 2 May to 31
    // August. Any other type here gets code 2 without a covered period, which nmDay() shows as
    // "-..-".
    const QString fee = type == QLatin1String("PERMIT")
                            ? QStringLiteral("4 -100.00 2025-05-02..2025-08-31")
                            : QStringLiteral("2 -100.00 -..-");
    // Amounts owed are charged as negative values, 45.5 becoming -45.50. The dues run from the
    // effective date to the end of the quarter, 2 May to 30 June, and come before the fee.
    QCOMPARE(NmLog.charges,
             QStringList({QStringLiteral("A -45.50 2025-05-02..2025-06-30 period 2025-06-30 div "
                                         "1 qty 1"),
                          fee + QStringLiteral(" period 2025-06-30 div 1 qty 1")}));
    // The effective date has no time: the activity takes the time of the entry.
    QCOMPARE(NmLog.activities,
             QStringList(QStringLiteral("MEMBER TYPE|FROM BLANK TO %1|%2|1|NEW RECORD|2025-05-02 "
                                        "10:00")
                             .arg(dialog->MemberTypeLookupCombo->Text(), type)));
    // Counts the rows over the other attachment, which shows that the charges were committed and
    // not just requested.
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM CHARGE WHERE MEMBER_TABLE_ID = ?"), {key}),
             QStringLiteral("2"));
}

void TestMembersNewMember::failingChargeLeavesNothing_data()
{
    QTest::addColumn<bool>("withAssistant");
    QTest::addColumn<QString>("failing");
    // When the fee charge "2" fails, the dues charge "A" has already been inserted, so this row
    // shows that a finished charge is taken back too. When "A" fails, no charge row exists yet,
    // but the member must still disappear.
    QTest::newRow("own dataset, fee charge") << false << "2";
    QTest::newRow("caller's assistant, dues charge") << true << "A";
}

void TestMembersNewMember::failingChargeLeavesNothing()
{
    QFETCH(bool, withAssistant);
    QFETCH(QString, failing);
    // init() has just reset the log, so the failure has to be set here and lasts for this test
    // unless it is cleared.
    NmLog.failChargeCode = failing;
    std::unique_ptr<NmCaller> caller(withAssistant ? new NmCaller : nullptr);
    TNewMemberEnterForm *dialog = openDialog(caller.get());
    fillMember(dialog, QStringLiteral("Failing"));
    QCOMPARE(pressOK(dialog), QStringLiteral("injected charge failure"));
    QCOMPARE(dialog->ModalResult(), mrNone);
    // The four counts must be zero together: member, union row, charge and activity stand or fall
    // as one. They cover whole tables, which works because init() has emptied the member tables.
    QCOMPARE(value(QStringLiteral(
                 "SELECT (SELECT COUNT(*) FROM MEMBER) || '/' || (SELECT COUNT(*) FROM "
                 "MEMBER_UNION) || '/' || (SELECT COUNT(*) FROM CHARGE) || '/' || (SELECT "
                 "COUNT(*) FROM MEMBER_ACTIVITY) FROM RDB$DATABASE")),
             QStringLiteral("0/0/0/0"));
    // A transaction left open after the failure would make a later attempt run inside it and keep
    // its locks.
    QVERIFY(!m_connection->InTransaction());
    // The input is kept: a second try after the cause is gone writes the member.
    NmLog.failChargeCode.clear();
    if (!withAssistant) {
        // Nothing is filled in again before this second OK, so the dialog must still hold the
        // complete record and be able to start a new transaction.
        QCOMPARE(pressOK(dialog), QString());
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER WHERE LAST_NAME = 'FAILING'")),
                 QStringLiteral("1"));
    }
}

void TestMembersNewMember::canceledInputRestoredSameDayOnly()
{
    // init() leaves the saving of canceled input switched off, so it is turned on before the first
    // dialog opens.
    useOptions(true, false);
    TNewMemberEnterForm *dialog = openDialog();
    fillMember(dialog, QStringLiteral("Later"));
    dialog->CancelBitBtnClick(dialog->CancelBitBtn);
    QCOMPARE(dialog->ModalResult(), mrCancel);
    const QString file = TCustNewMemberEnterForm::CanceledDataFileName();
    QFile saved(file);
    // Opening the file doubles as the check that Cancel has written it.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file is the user's own and never holds the plain ID.
    QVERIFY(!saved.readAll().contains("123-45-6789"));
    // Masks out the read bits of group and others; the result must be empty.
    QCOMPARE(saved.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    saved.close();

    TNewMemberEnterForm *again = openDialog();
    QCOMPARE(again->BlankMemberCDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->AsString(),
             QStringLiteral("Later"));
    // The ID comes back complete although the file does not contain it in plain form, so it has to
    // be stored in a form that can be turned back.
    QCOMPARE(again->BlankMemberCDS->FieldByName(QStringLiteral("MEMBER_ID"))->AsString(),
             QStringLiteral("123-45-6789"));
    // The button to clear the form is offered because input was restored; the dialog of the next
    // day, which starts empty, does not show it.
    QVERIFY(again->ClearBitBtn->isVisibleTo(again));
    again->ClearBitBtnClick(again->ClearBitBtn);
    QVERIFY(again->BlankMemberCDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->IsNull());

    // Moving the clock by exactly 24 hours changes the date, which ends the offer of the saved
    // input. init() sets the clock back for the next test.
    m_folder->environment.setNow(NmNow.addDays(1));
    TNewMemberEnterForm *nextDay = openDialog();
    QVERIFY(nextDay->BlankMemberCDS->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->IsNull());
    QVERIFY(!nextDay->ClearBitBtn->isVisibleTo(nextDay));
}

void TestMembersNewMember::duplicateIdFlashes()
{
    // With duplicates allowed, an ID already in use leads to a flashing warning, and the remaining
    // fields open once it ends.
    useOptions(false, true);
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, MEMBER_DIVISION_CODE, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, MI) VALUES (1, '111-22-3333', '1', "
                        "'Held', 'Hal', 'Q')"));
    // Creates the TCustNewMemberEnterForm itself, which openDialog() does not do, so it is added
    // to m_dialogs by hand for cleanup().
    auto *dialog = TForm::Create<TCustNewMemberEnterForm>(nullptr);
    m_dialogs << dialog;
    dialog->Show();
    // The name stays locked until an ID has been validated.
    QVERIFY(!dialog->LastNameEdit->isEnabled());
    dialog->BlankMemberCDS->FieldByName(QStringLiteral("MEMBER_ID"))
        ->SetAsString(QStringLiteral("111-22-3333"));
    dialog->ValidateSSN(QStringLiteral("111-22-3333"));
    QVERIFY(dialog->HasStatus(nmsDuplicate));
    QCOMPARE(dialog->MessageLabel->Caption(),
             custnewmemberenter_messages::SDuplicateSSN + QStringLiteral("\nHELD, HAL Q"));
    QVERIFY(dialog->MessageLabel->font().bold());
    QVERIFY(dialog->FlashTimer->Enabled());
    // Hidden 250 ms, shown 500 ms, until it changed more than three times and is shown.
    QList<int> intervals;
    // The timer's handler is called directly, so the test need not wait out the 1.5 seconds. The
    // ticks hide, show, hide and show the line; the fourth change exceeds three and leaves it
    // visible, so the flashing stops, the bold type ends and the fields open.
    for (int tick = 0; tick < 4; ++tick) {
        dialog->HandleFlashMessage(dialog->FlashTimer);
        intervals << dialog->FlashTimer->Interval();
    }
    QCOMPARE(intervals, QList<int>({250, 500, 250, 500}));
    QVERIFY(dialog->MessageLabel->isVisibleTo(dialog));
    QVERIFY(!dialog->FlashTimer->Enabled());
    QVERIFY(!dialog->MessageLabel->font().bold());
    QVERIFY(dialog->LastNameEdit->isEnabled());
    // A fresh ID is accepted with the blue line.
    dialog->ValidateSSN(QStringLiteral("222-33-4444"));
    // The new message must replace the duplicate warning, so the second check starts afresh and
    // does not keep the earlier state.
    QCOMPARE(dialog->MessageLabel->Caption(), custnewmemberenter_messages::SFillRemaining);
    QVERIFY(dialog->HasStatus(nmsSSNOK));
}

void TestMembersNewMember::typedEntryThroughTheDialog()
{
    // Not opened through openDialog(), because that shows the form without a modal loop. The guard
    // takes care of the form here, so it must not be added to m_dialogs as well.
    auto *dialog = TForm::Create<TNewMemberEnterForm>(nullptr);
    const th::FormGuard guard(dialog);
    // Queued before ShowModal(), which blocks until the dialog closes; the function runs once the
    // modal loop handles events. Passing the dialog as context drops the call if the form is
    // destroyed first.
    QTimer::singleShot(0, dialog, [this, dialog] {
        // The surname is left empty on purpose, so the typed keys alone provide it and the path
        // from the edit to the record is really tested.
        fillMember(dialog, QString());
        dialog->LastNameEdit->setFocus();
        QTest::keyClicks(dialog->LastNameEdit, QStringLiteral("Typed"));
        dialog->OKBitBtn->Click();
        // A refused OK leaves the dialog open, and ShowModal() would then never return. Cancelling
        // ends the loop, and the comparison with mrOk reports the failure.
        if (dialog->ModalResult() == mrNone)
            dialog->SetModalResult(mrCancel);
    });
    QCOMPARE(dialog->ShowModal(), mrOk);
    QCOMPARE(m_errors, QStringList());
    // Checks that the typed text is stored as entered and also in capitals in LAST_NAME, the
    // column that the other tests search by.
    QCOMPARE(value(QStringLiteral("SELECT LAST_NAME_MIXED || '/' || LAST_NAME FROM MEMBER WHERE "
                                  "MEMBER_TABLE_ID = ?"),
                   {dialog->FNewMemberTableID}),
             QStringLiteral("Typed/TYPED"));
}

// Supplies main() with a GUI application, which the forms need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMembersNewMember)
#include "tst_members_newmember.moc"
