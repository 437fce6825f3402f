// Field change history and the membership activity dialog on an embedded database: which audit
// rows a field's history shows (mixed-case copies, payment dates by charge code, the extended
// audit), the creation line and audit status, the messages when there is nothing to show, the
// government ID masked or decrypted, the popup items on bound and disabled controls; and the
// activity dialog's look-up, checks, date range (injected clock), edit layout and delete.

#include "controls/DPIUtil.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/CustFieldAuditHistory.h"
#include "members/CustYvqMemberNew.h"
#include "members/FieldAuditHistory.h"
#include "members/MemberActivity.h"
#include "members/core/SSNUtils.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Menus.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;
namespace fah = custfieldaudithistory_messages;
namespace mam = memberactivity_messages;

namespace {

// Key of the member row that init() inserts afresh and that audit() ties its transactions to.
const int HistMember = 700;
// The last four digits match the MEMBER_ID '000-00-6789' that init() stores, so the masked and the
// full form of one ID can be told apart in the expected rows.
const QString HistPlainId = QStringLiteral("123-45-6789");

/// What the history dialog showed when it came up.
struct HistShown
{
    // Stays false when no visible dialog was found, which sets a dialog that failed to open apart
    // from one that opened with no rows.
    bool shown = false;
    QString dialogClass;
    QStringList rows;
    QString field;
    QString status;
    QString created;
    QStringList columns;
};

/// Reads the history dialog as soon as it is shown modally, then closes it.
void histCaptureNextDialog(HistShown &into)
{
    // A zero timer runs when an event loop next takes events. Here that is the dialog's own modal
    // loop, so the dialog is already on screen.
    QTimer::singleShot(0, [&into] {
        TCustFieldAuditHistoryDlg *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TCustFieldAuditHistoryDlg *>(w); d && d->isVisible())
                dialog = d;
        // Without a dialog nothing is read or closed, and the target keeps its default values.
        if (!dialog)
            return;
        into.shown = true;
        into.dialogClass = QString::fromLatin1(dialog->metaObject()->className());
        TDataSet *data = dialog->AuditSource->DataSet();
        // A row becomes one string such as "Smith|Smyth|BOB|Member changes|typo", in the order old
        // value, new value, user and description. The dialog's rows can then be compared as a
        // plain list.
        for (data->First(); !data->Eof(); data->Next()) {
            QStringList cells;
            for (const char *name : {"OLD_VALUE", "NEW_VALUE", "USER_CODE", "DESCRIPTION"})
                cells << data->FieldByName(QLatin1String(name))->AsString().trimmed();
            // COMMENTS is optional, so the number of cells shows which layout was used. An empty
            // comment still leaves a closing '|', while a history without the column gives four
            // cells.
            if (TField *comments = data->FindField(QStringLiteral("COMMENTS")))
                cells << comments->AsString().trimmed();
            into.rows << cells.join(u'|');
        }
        into.field = dialog->lblFieldName->Caption();
        into.status = dialog->lblAuditStatus->Caption();
        // When the creation line is hidden, the text stays empty, so a test can check for its
        // absence with an empty string.
        if (dialog->CreatedByLabel->isVisibleTo(dialog))
            into.created = dialog->CreatedLabel->Caption() + dialog->CreatedByLabel->Caption();
        // A grid column is described by tab-separated parts, and the third part is its heading.
        for (const QString &line : dialog->AuditGrid->Selected())
            into.columns << line.section(u'\t', 2, 2);
        // Setting a result ends the modal loop. Without it the call that opened the dialog would
        // not return and the test would hang.
        dialog->SetModalResult(mrOk);
    });
}

/// The message an action raised; empty when it raised none.
template <class F> QString histRaised(F &&action)
{
    try {
        action();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace

// One database, connection and option set serve the whole run. Qt Test calls initTestCase() once,
// then init() and cleanup() around each test function, and around each data row of a data-driven
// one. A test can therefore count on freshly filled tables, but must not rely on rows left by
// another test.
class TestMembersHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void lastNameReadsMixedCaseRowsWithCreationLine();
    void paymentDateShowsOnlyItsChargeCode();
    void nothingToShow_data();
    void nothingToShow();
    void unauditedFieldWithHistoryReadsOff();
    void extendedAuditJoinsBothTrails();
    void fieldWithoutOriginIsRefused();
    void idHistory_data();
    void idHistory();
    void enableGivesBoundChildrenTheItem();
    void disabledBoundControlStillPopsUp();

    void newActivityOffersCodeAndCorrection();
    void okChecks_data();
    void okChecks();
    void editShowsFieldAndChangeWithLastUpdate();
    void deleteMarksDeletedAndAborts();
    void classificationChoiceIsKept();

private:
    // Runs one statement in a transaction of its own and commits it, so other connections can see
    // the result.
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    // Records one field change under transaction tid. Calls with the same tid share a single
    // MEMBER_TRANSACTION row.
    void audit(int tid, const QString &date, const QString &user, const QString &table,
               const QString &field, const QString &oldValue, const QString &newValue,
               const QString &comments = QString());
    // Takes names in the form "TABLE.FIELD" and lists them in AUDIT_FIELDS, which is what turns
    // the shown audit status on for an ordinary field.
    void auditedFields(const QStringList &fields);
    /// A payment-date row on the member window, its paid-through date bound to its origin.
    TClientDataSet *activityRows(QObject *owner);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, which is given it as owner. Members are destroyed in reverse
    // order, so the connection goes first and the owner has nothing left to delete.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    // A second attachment used for seeding and clearing tables, apart from the connection that the
    // dialogs read through.
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    // Holds the answers a test has scripted. cleanup() fails the test if a prompt came unannounced
    // or a scripted one did not come.
    ScriptedPromptService m_prompts;
    TzbvNoFormOptions m_options;
    // Messages of exceptions that reached Application->OnException, emptied before each test.
    QStringList m_errors;
};

void TestMembersHistory::initTestCase()
{
    membertest::setUpScreen();
    // Registry values go to a temporary directory during the run and so do not mix with the user's
    // own settings.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    // The order matters from here on: the attachment needs the database, the main connection needs
    // the database, the folder and the settings, and the ID helper is handed the connection.
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // Must be done before init(), which uses the helper to code the member's ID.
    SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), m_connection.get());
    m_options.setObjectName(QStringLiteral("Options"));
    // Fills the option set before it becomes the main one. init() looks up UseExtendedAudit by
    // name and uses the result at once, so the option has to exist by then.
    options::CreateCatalogueOptions(m_options);
    SetMainOptions(&m_options);
    // These types stay for the whole run, as init() does not clear ACTIVITY_TYPE. The description
    // of 'CN' is the "Member changes" in the expected history rows, and 'OLD STATUS' is the one
    // inactive type.
    for (const char *sql :
         {"INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, INACTIVE_RECORD) VALUES ('CN', "
          "'Member changes', 'F')",
          "INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, INACTIVE_RECORD) VALUES "
          "('MEMBER STATUS', 'Status change', 'F')",
          "INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, INACTIVE_RECORD) VALUES "
          "('CORRECTION', 'Correction', 'F')",
          "INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, INACTIVE_RECORD) VALUES "
          "('TRANSFER', 'Transfer', 'F')",
          "INSERT INTO ACTIVITY_TYPE (ACTIVITY_CODE, DESCRIPTION, INACTIVE_RECORD) VALUES "
          "('OLD STATUS', 'Former system', 'T')"})
        exec(QString::fromLatin1(sql));
}

void TestMembersHistory::cleanupTestCase()
{
    // The main options point at a member of this object, so the global pointer is cleared before
    // the object goes away. The same holds for the prompt service below.
    SetMainOptions(nullptr);
    // Both the program's connection and the seeding attachment are let go here, before the members
    // are destroyed and the test database with them.
    m_connection->Close();
    m_connection.reset();
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestMembersHistory::init()
{
    m_prompts.clear();
    m_errors.clear();
    // The program folder's environment is the clock the dialogs read.
    m_folder->environment.setNow(QDateTime(QDate(2024, 6, 15), QTime(14, 30, 0)));
    // Options outlive a single test. extendedAuditJoinsBothTrails() switches this one on, so it is
    // switched off again here.
    GlobalOptionByName(QStringLiteral("UseExtendedAudit"))->SetAsBoolean(false);
    // With this on, a request for LAST_NAME is answered from the rows recorded for
    // LAST_NAME_MIXED.
    UseMixedCaseFields = true;
    // AUTO_AUDIT and AUTO_AUDIT_DETAIL_2 are emptied before MEMBER_TRANSACTION, whose ids they
    // carry, and MEMBER goes last.
    for (const char *table : {"AUTO_AUDIT", "AUTO_AUDIT_DETAIL_2", "MEMBER_TRANSACTION",
                              "AUDIT_FIELDS", "AUDIT_MAIN", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // MEMBER_ID holds the masked ID and E_MEMBER_ID the coded one. CREATED_BY and CREATION_DATE
    // supply the creation line, which reads "KIM 03/04/2020".
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, "
                        "LAST_NAME_MIXED, FIRST_NAME_MIXED, CREATED_BY, CREATION_DATE) VALUES "
                        "(?, '000-00-6789', ?, 'Smyth', 'Ann', 'KIM', '2020-03-04')"),
         {HistMember, SSNHelper.CoderSetSSN(HistPlainId)});
}

void TestMembersHistory::cleanup()
{
    // Checked after each test, so a message box nobody expected fails the test even if its other
    // checks passed.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void TestMembersHistory::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    // A statement without parameters is executed directly; one with '?' marks needs the call that
    // takes values.
    if (params.empty())
        m_admin.executeImmediate(t, sql);
    else
        m_admin.execute(t, sql, params);
    t.commit();
}

void TestMembersHistory::audit(int tid, const QString &date, const QString &user,
                               const QString &table, const QString &field, const QString &oldValue,
                               const QString &newValue, const QString &comments)
{
    // MATCHING on the transaction id lets two changes belong to one transaction: the second call
    // with tid 1 updates the header instead of adding another. Date, user and comments are then
    // those of the last call.
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                        "MEMBER_TABLE_ID, ACTIVITY_CODE, TRANSACTION_DATE, USER_CODE, COMMENTS) "
                        "VALUES (?, ?, 'CN', ?, ?, ?) MATCHING (TRANSACTION_TABLE_ID)"),
         {tid, HistMember, date, user, comments});
    // Unlike the header, a change row is added on each call, so repeating a call gives two rows.
    exec(QStringLiteral("INSERT INTO AUTO_AUDIT (TRANSACTION_TABLE_ID, TABLE_NAME, FIELD_NAME, "
                        "OLD_VALUE, NEW_VALUE) VALUES (?, ?, ?, ?, ?)"),
         {tid, table, field, oldValue, newValue});
}

void TestMembersHistory::auditedFields(const QStringList &fields)
{
    // Splits at the first dot: "MEMBER.LAST_NAME_MIXED" gives table MEMBER and field
    // LAST_NAME_MIXED.
    for (const QString &f : fields)
        exec(QStringLiteral("INSERT INTO AUDIT_FIELDS (TABLE_NAME, FIELD_NAME) VALUES (?, ?)"),
             {f.section(u'.', 0, 0), f.section(u'.', 1)});
}

// ---------------------------------------------------------------- field history

void TestMembersHistory::lastNameReadsMixedCaseRowsWithCreationLine()
{
    // Just the mixed-case name is listed, while the history is asked for LAST_NAME. The status
    // still has to read as on, so the mixed-case name is the one looked up.
    auditedFields({QStringLiteral("MEMBER.LAST_NAME_MIXED")});
    audit(1, QStringLiteral("2024-01-02 10:00:00"), QStringLiteral("BOB"), QStringLiteral("MEMBER"),
          QStringLiteral("LAST_NAME_MIXED"), QStringLiteral("Smith"), QStringLiteral("Smyth"),
          QStringLiteral("typo"));
    // The same transaction also records the upper-case copy. Showing it would list one change
    // twice, so a single row is expected below.
    audit(1, QStringLiteral("2024-01-02 10:00:00"), QStringLiteral("BOB"), QStringLiteral("MEMBER"),
          QStringLiteral("LAST_NAME"), QStringLiteral("SMITH"), QStringLiteral("SMYTH"),
          QStringLiteral("typo"));
    HistShown shown;
    histCaptureNextDialog(shown);
    ShowAuditHistoryForThisField(HistMember, QStringLiteral("MEMBER"), QStringLiteral("LAST_NAME"),
                                 Genutil::MainDatabaseName, QStringLiteral("Last Name"), QString());
    QVERIFY(shown.shown);
    QCOMPARE(shown.dialogClass, QStringLiteral("TFieldAuditHistoryDlg"));
    QCOMPARE(shown.rows, QStringList{QStringLiteral("Smith|Smyth|BOB|Member changes|typo")});
    // The creation date is stored as 2020-03-04 and shown with month and day first.
    QCOMPARE(shown.created, fah::SRecordCreated + QStringLiteral("KIM 03/04/2020"));
    QCOMPARE(shown.field, QStringLiteral("Last Name"));
    QCOMPARE(shown.status, fah::SStatusOn);
    QCOMPARE(shown.columns, (QStringList{"Date", "Changed By", "Activity", "Changed From",
                                         "Change To", "Comments"}));

    // Without a single recorded change the creation line alone still opens the dialog.
    exec(QStringLiteral("DELETE FROM AUTO_AUDIT"));
    // A record without a creator still has a creation date, and the line then names UNKNOWN in
    // place of the user.
    exec(QStringLiteral("UPDATE MEMBER SET CREATED_BY = NULL"));
    HistShown created;
    histCaptureNextDialog(created);
    // The field name is passed in lower case on purpose, as the look-up must not depend on case.
    ShowAuditHistoryForThisField(HistMember, QStringLiteral("MEMBER"), QStringLiteral("first_name"),
                                 Genutil::MainDatabaseName, QStringLiteral("First Name"),
                                 QString());
    QVERIFY(created.shown);
    QCOMPARE(created.rows, QStringList());
    QCOMPARE(created.created, fah::SRecordCreated + QStringLiteral("UNKNOWN 03/04/2020"));
    // auditedFields() listed the last name alone, so the first name reads as not audited although
    // the dialog opens.
    QCOMPARE(created.status, fah::SStatusOff);
}

void TestMembersHistory::paymentDateShowsOnlyItsChargeCode()
{
    // Three changes dated 11, 12 and 13 April 2024, the day being taken from the transaction id.
    // The middle one belongs to charge code '1' and must not show up in the history for 'A'.
    for (const auto &[tid, code, oldDate, newDate] :
         {std::tuple{11, "A", "01/31/2024", "02/29/2024"},
          std::tuple{12, "1", "12/31/2023", "01/31/2024"},
          std::tuple{13, "A", "02/29/2024", "03/31/2024"}}) {
        exec(QStringLiteral("INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, "
                            "MEMBER_TABLE_ID, ACTIVITY_CODE, TRANSACTION_DATE, USER_CODE) VALUES "
                            "(?, ?, 'CN', ?, 'PAT')"),
             {tid, HistMember, QStringLiteral("2024-04-%1").arg(tid)});
        // Payment dates are recorded in the detail table, where KEY_FIELD_NAMES and
        // KEY_FIELD_VALUES say which charge code a change belongs to.
        exec(QStringLiteral("INSERT INTO AUTO_AUDIT_DETAIL_2 (TRANSACTION_TABLE_ID, TABLE_NAME, "
                            "KEY_FIELD_NAMES, KEY_FIELD_VALUES, FIELD_NAME, "
                            "PARAMETER_STRING_OLD, PARAMETER_STRING_NEW) VALUES (?, "
                            "'MEMBER_PAYMENT_DATE', 'CHARGE_CODE', ?, 'PAID_THRU_DATE', ?, ?)"),
             {tid, QString::fromLatin1(code), QString::fromLatin1(oldDate),
              QString::fromLatin1(newDate)});
    }
    // The member window's payment-date row for charge code 'A'.
    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("CHARGE_CODE"), ftString, 35);
    rows.FieldDefs().Add(QStringLiteral("PAID_THRU_DATE"), ftDateTime);
    rows.CreateDataSet();
    // Row '1' is added first and 'A' last, which leaves 'A' as the current row. The order matters,
    // because the charge code has to come from the row the field stands on.
    rows.AppendRecord({Variant(QStringLiteral("1")), Variant()});
    rows.AppendRecord({Variant(QStringLiteral("A")), Variant()});
    TField *paidThru = rows.FieldByName(QStringLiteral("PAID_THRU_DATE"));
    // The origin tells the history which table and field to read, as the dataset itself was built
    // in memory. Without it the call is refused, as fieldWithoutOriginIsRefused() shows.
    paidThru->SetOrigin(QStringLiteral("MEMBER_PAYMENT_DATE.PAID_THRU_DATE"));
    paidThru->SetDisplayLabel(QStringLiteral("Dues Paid Thru"));
    HistShown shown;
    histCaptureNextDialog(shown);
    ShowAuditHistoryForThisFieldObject(HistMember, paidThru, Genutil::MainDatabaseName);
    // Newest first: transaction 13 comes before 11, and 12 is left out for its other charge code.
    QCOMPARE(shown.rows, (QStringList{"02/29/2024|03/31/2024|PAT|Member changes",
                                      "01/31/2024|02/29/2024|PAT|Member changes"}));
    // Not listed in AUDIT_FIELDS, yet recorded per charge code.
    QCOMPARE(shown.status, fah::SStatusOn);
    QCOMPARE(shown.field, QStringLiteral("Dues Paid Thru"));
}

void TestMembersHistory::nothingToShow_data()
{
    QTest::addColumn<bool>("audited");
    QTest::addColumn<QString>("message");
    // For a field that is not audited the message has a second part after a blank line, saying so.
    QTest::newRow("not audited: two parts")
        << false << fah::SNoAuditHistory + QStringLiteral("\r\r") + fah::SNotAudited;
    QTest::newRow("audited") << true << fah::SNoAuditHistory;
}

void TestMembersHistory::nothingToShow()
{
    QFETCH(bool, audited);
    QFETCH(QString, message);
    if (audited)
        auditedFields({QStringLiteral("MEMBER.HOME_PHONE")});
    // The expectation names the part both data rows have in common. The exact text, with or
    // without the second part, is compared at the end.
    m_prompts.expectMessage(mrOk, fah::SNoAuditHistory);
    // Names in lower case must still match the upper-case AUDIT_FIELDS entry; otherwise the
    // audited row would get the longer message. The member has a creation date, but for this field
    // that alone does not open the dialog.
    ShowAuditHistoryForThisField(HistMember, QStringLiteral("member"), QStringLiteral("home_phone"),
                                 Genutil::MainDatabaseName, QStringLiteral("Home Phone"),
                                 QString());
    QCOMPARE(m_prompts.prompts().size(), 1);
    QCOMPARE(m_prompts.prompts().constFirst().text, message);
}

void TestMembersHistory::unauditedFieldWithHistoryReadsOff()
{
    // A change is recorded although HOME_PHONE is not in AUDIT_FIELDS. The history must still list
    // it, with the status off.
    audit(2, QStringLiteral("2024-02-01 09:00:00"), QStringLiteral("SUE"), QStringLiteral("MEMBER"),
          QStringLiteral("HOME_PHONE"), QStringLiteral("555-0100"), QStringLiteral("555-0199"));
    HistShown shown;
    histCaptureNextDialog(shown);
    ShowAuditHistoryForThisField(HistMember, QStringLiteral("MEMBER"), QStringLiteral("HOME_PHONE"),
                                 Genutil::MainDatabaseName, QStringLiteral("Home Phone"),
                                 QString());
    QCOMPARE(shown.rows, QStringList{QStringLiteral("555-0100|555-0199|SUE|Member changes|")});
    QCOMPARE(shown.status, fah::SStatusOff);
    // The member row does have a creator and a date, yet a phone number's history carries no
    // creation line.
    QCOMPARE(shown.created, QString());
}

void TestMembersHistory::extendedAuditJoinsBothTrails()
{
    // With this option on, the history reads AUDIT_MAIN together with AUTO_AUDIT.
    GlobalOptionByName(QStringLiteral("UseExtendedAudit"))->SetAsBoolean(true);
    auditedFields({QStringLiteral("MEMBER.CITY_MIXED")});
    audit(3, QStringLiteral("2024-03-01 08:00:00"), QStringLiteral("BOB"), QStringLiteral("MEMBER"),
          QStringLiteral("CITY_MIXED"), QStringLiteral("Tacoma"), QStringLiteral("Seattle"));
    // A later change to the same field, recorded in the second trail alone. It carries the
    // member's id itself and has no MEMBER_TRANSACTION row.
    exec(QStringLiteral("INSERT INTO AUDIT_MAIN (AUDIT_MAIN_TABLE_ID, AUDIT_TIME, USER_ID, "
                        "TABLE_NAME, FIELD_NAME, ACTION_CODE, OLD_VALUE, NEW_VALUE, "
                        "MEMBER_TABLE_ID) VALUES (1, '2024-05-01 08:00:00', 'EVE', 'MEMBER', "
                        "'CITY_MIXED', 'UPDATE', 'Seattle', 'Olympia', ?)"),
         {HistMember});
    HistShown shown;
    histCaptureNextDialog(shown);
    ShowAuditHistoryForThisField(HistMember, QStringLiteral("MEMBER"), QStringLiteral("CITY"),
                                 Genutil::MainDatabaseName, QStringLiteral("City"), QString());
    // Latest first, whichever trail recorded it.
    QCOMPARE(shown.rows,
             (QStringList{"Seattle|Olympia|EVE|UPDATE", "Tacoma|Seattle|BOB|Member changes"}));
    QCOMPARE(shown.status, fah::SStatusOn);
}

void TestMembersHistory::fieldWithoutOriginIsRefused()
{
    TClientDataSet rows;
    rows.FieldDefs().Add(QStringLiteral("TOTAL"), ftString, 10);
    rows.CreateDataSet();
    // The field has no origin, so its table is unknown, and the call must raise its message
    // instead of opening an empty history.
    QCOMPARE(histRaised([&] {
                 ShowAuditHistoryForThisFieldObject(HistMember,
                                                    rows.FieldByName(QStringLiteral("TOTAL")),
                                                    Genutil::MainDatabaseName);
             }),
             fah::SNoFieldOrigin);
    // The list of top-level widgets includes hidden ones, so this also catches a dialog that was
    // created but not shown.
    const QList<QWidget *> open = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(open.begin(), open.end(), [](QWidget *w) {
        return qobject_cast<TCustFieldAuditHistoryDlg *>(w) != nullptr;
    }));
}

void TestMembersHistory::idHistory_data()
{
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<QStringList>("rows");
    // Masking keeps the last four digits: 987-65-4321 becomes 000-00-4321. The first entry had no
    // old value, and its cell stays empty instead of showing a masked number.
    QTest::newRow("masked") << false
                            << QStringList{"000-00-6789|000-00-4321|BOB|Member changes",
                                           "|000-00-6789|KIM|Member changes"};
    QTest::newRow("full") << true
                          << QStringList{"123-45-6789|987-65-4321|BOB|Member changes",
                                         "|123-45-6789|KIM|Member changes"};
}

void TestMembersHistory::idHistory()
{
    QFETCH(bool, authorized);
    QFETCH(QStringList, rows);
    // The audit rows hold coded IDs, as the member row does, so the history has to decode them
    // before it can show or mask them.
    const QString first = SSNHelper.CoderSetSSN(HistPlainId);
    const QString second = SSNHelper.CoderSetSSN(QStringLiteral("987-65-4321"));
    audit(4, QStringLiteral("2021-01-01 08:00:00"), QStringLiteral("KIM"), QStringLiteral("MEMBER"),
          QStringLiteral("E_MEMBER_ID"), QString(), first);
    // The old value equals the new value of the 2021 entry, which makes the two rows one chain of
    // changes. The 2023 row is expected first.
    audit(5, QStringLiteral("2023-01-01 08:00:00"), QStringLiteral("BOB"), QStringLiteral("MEMBER"),
          QStringLiteral("E_MEMBER_ID"), first, second);
    HistShown shown;
    histCaptureNextDialog(shown);
    ShowAuthorizedSSNHistory(HistMember, authorized, Genutil::MainDatabaseName);
    QCOMPARE(shown.rows, rows);
    QCOMPARE(shown.field, fah::SIDFieldLabel);
    // AUDIT_FIELDS is empty in this test, so the ID counts as audited without being listed there.
    QCOMPARE(shown.status, fah::SStatusOn);
    QCOMPARE(shown.created, fah::SRecordCreated + QStringLiteral("KIM 03/04/2020"));
}

void TestMembersHistory::enableGivesBoundChildrenTheItem()
{
    TForm form;
    TClientDataSet data;
    data.FieldDefs().Add(QStringLiteral("CITY"), ftString, 35);
    data.CreateDataSet();
    TDataSource source;
    source.SetDataSet(&data);
    // Declared after the form and so destroyed before it, which keeps the form from deleting a
    // menu that lives on the stack.
    TPopupMenu shared(&form);
    shared.Items()->Add(NewItem(&form, fah::SAuditHistory));
    // Five cases follow: a bound edit without a menu, one with its own menu, one whose menu
    // already has the item, an unbound edit, and a bound edit inside a panel.
    auto *bare = new TDBEdit(&form);
    bare->SetDataSource(&source);
    auto *ownMenu = new TDBEdit(&form);
    ownMenu->SetDataSource(&source);
    auto *own = new TPopupMenu(&form);
    own->Items()->Add(NewItem(&form, QStringLiteral("Copy")));
    ownMenu->SetPopupMenu(own);
    auto *alreadyThere = new TDBEdit(&form);
    alreadyThere->SetDataSource(&source);
    auto *ready = new TPopupMenu(&form);
    ready->Items()->Add(NewItem(&form, fah::SAuditHistory));
    alreadyThere->SetPopupMenu(ready);
    auto *unbound = new TDBEdit(&form);
    auto *panel = new TPanel(&form);
    auto *nested = new TDBEdit(panel);
    nested->SetDataSource(&source);
    int clicks = 0;
    CustEnableAuditFieldHistory(&form, &shared, [&clicks](TObject *) { ++clicks; });
    // A bound control without a menu is given the shared one itself, not a copy.
    QCOMPARE(bare->PopupMenu(), &shared);
    // An existing menu is kept and gains the audit item at the top, above "Copy". The click below
    // proves that the added item runs the handler passed in.
    QCOMPARE(own->Items()->Count(), 2);
    QCOMPARE(own->Items()->Items(0)->Caption(), fah::SAuditHistory);
    own->Items()->Items(0)->Click();
    QCOMPARE(clicks, 1);
    // The item is already there and must not be added twice.
    QCOMPARE(ready->Items()->Count(), 1);
    QCOMPARE(unbound->PopupMenu(), nullptr);
    // Children of children are left alone.
    QCOMPARE(nested->PopupMenu(), nullptr);
}

void TestMembersHistory::disabledBoundControlStillPopsUp()
{
    TForm form;
    TClientDataSet data;
    data.FieldDefs().Add(QStringLiteral("CITY"), ftString, 35);
    data.CreateDataSet();
    TDataSource source;
    source.SetDataSet(&data);
    auto *panel = new TPanel(&form);
    auto *edit = new TDBEdit(panel);
    edit->SetDataSource(&source);
    edit->SetDataField(QStringLiteral("CITY"));
    auto *menu = new TPopupMenu(&form);
    TMenuItem *auditItem = NewItem(&form, fah::SAuditHistory);
    menu->Items()->Add(auditItem);
    edit->SetPopupMenu(menu);
    auto *whatMenu = new TPopupMenu(&form);
    whatMenu->Items()->Add(NewItem(&form, fah::SWhatIsThisField));
    form.Show();
    // Disabling the panel also disables the edit inside it, although the edit was not switched off
    // itself.
    panel->SetEnabled(false);
    PrepareAuditPopupMenu(edit, whatMenu, [](TObject *) {});
    // The control is remembered so that the audit item can later tell which field was meant.
    QCOMPARE(AuditPopupWinControl.data(), edit);
    // The call has opened the control's own menu by itself, since a disabled control gets no mouse
    // events to do so.
    QMenu *shown = menu->Items()->SubMenu();
    QVERIFY(shown->isVisible());
    QVERIFY(auditItem->Visible());
    QCOMPARE(menu->PopupComponent(), edit);
    // The handler given adds "What is this Field?" first.
    QCOMPARE(menu->Items()->Items(0)->Caption(), fah::SWhatIsThisField);
    // Closes the popup so that it does not stay open over the checks that follow.
    shown->hide();

    // An enabled control without a data source keeps no audit item and is not popped up here.
    auto *plain = new TEdit(&form);
    auto *plainMenu = new TPopupMenu(&form);
    TMenuItem *plainAudit = NewItem(&form, fah::SAuditHistory);
    plainMenu->Items()->Add(plainAudit);
    plain->SetPopupMenu(plainMenu);
    PrepareAuditPopupMenu(plain, whatMenu, [](TObject *) {});
    QVERIFY(!plainAudit->Visible());
    QVERIFY(!plainMenu->Items()->SubMenu()->isVisible());
    // The "What is this Field?" item was not added either, although a handler was given.
    QCOMPARE(plainMenu->Items()->Count(), 1);

    // The member window base's slots are filled, and its other slots kept.
    TMemberFormBaseServices services;
    // Stands for a slot that someone else filled earlier. Installing the history services must add
    // to the set and not replace it.
    services.ReviewDocumentEmail = [](const TMemberDocumentEmail &) {};
    SetMemberFormBaseServices(services);
    InstallFieldAuditHistoryServices();
    QVERIFY(MemberFormBaseServices().ShowFieldHistory);
    QVERIFY(MemberFormBaseServices().ShowAuthorizedIDHistory);
    QVERIFY(MemberFormBaseServices().ReviewDocumentEmail);
    // The services are global, so they are emptied again for the tests that follow.
    SetMemberFormBaseServices({});
}

// ---------------------------------------------------------------- activity dialog

TClientDataSet *TestMembersHistory::activityRows(QObject *owner)
{
    // Returns an open dataset without rows; the caller inserts or appends what it needs, and the
    // owner deletes it. The order of the fields matters, as AppendRecord() fills them by position:
    // {43, "TRANSFER"} sets the table id and the activity code.
    auto *rows = new TClientDataSet(owner);
    rows->setObjectName(QStringLiteral("MemberActivitySDS"));
    rows->FieldDefs().Add(QStringLiteral("MEMBER_ACTIVITY_TABLE_ID"), ftInteger);
    for (const char *name : {"ACTIVITY_CODE", "NEW_VALUE", "USER_CODE", "FIELD_NAME"})
        rows->FieldDefs().Add(QLatin1String(name), ftString, 35);
    rows->FieldDefs().Add(QStringLiteral("ACTIVITY_DETAIL"), ftString, 100);
    rows->FieldDefs().Add(QStringLiteral("COMMENT"), ftString, 255);
    rows->FieldDefs().Add(QStringLiteral("DELETED"), ftString, 1);
    rows->FieldDefs().Add(QStringLiteral("ACTIVITY_DATE"), ftDateTime);
    rows->CreateDataSet();
    return rows;
}

namespace {

/// The member's status look-up and the combo on the member window that shows it.
struct HistStatusCombo
{
    // Builds a two-row status list and a one-row member dataset, then binds a combo to both. The
    // combo belongs to the parent window, while the datasets and sources live in this struct, so
    // it must last as long as the dialog uses the combo.
    explicit HistStatusCombo(QWidget *parent, const QString &current)
    {
        list.setObjectName(QStringLiteral("StatusLookupCDS"));
        list.FieldDefs().Add(QStringLiteral("MEMBER_STATUS_CODE"), ftString, 35);
        list.FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 35);
        list.CreateDataSet();
        // The dialog builds its own caption from this label: "Status" becomes "New Status".
        list.FieldByName(QStringLiteral("MEMBER_STATUS_CODE"))
            ->SetDisplayLabel(QStringLiteral("Status"));
        list.AppendRecord({Variant(QStringLiteral("A")), Variant(QStringLiteral("Active"))});
        list.AppendRecord({Variant(QStringLiteral("I")), Variant(QStringLiteral("Inactive"))});
        listSource.SetDataSet(&list);
        member.FieldDefs().Add(QStringLiteral("MEMBER_STATUS_CODE"), ftString, 35);
        member.CreateDataSet();
        // An empty status is stored as null, which is how the tests express a member with no old
        // value.
        member.AppendRecord({current.isEmpty() ? Variant() : Variant(current)});
        memberSource.SetDataSet(&member);
        combo = new TDBLookupComboBox(parent);
        combo->SetListSource(&listSource);
        combo->SetKeyField(QStringLiteral("MEMBER_STATUS_CODE"));
        combo->SetListField(QStringLiteral("DESCRIPTION"));
        combo->SetDataSource(&memberSource);
        combo->SetDataField(QStringLiteral("MEMBER_STATUS_CODE"));
    }
    TClientDataSet list, member;
    TDataSource listSource, memberSource;
    TDBLookupComboBox *combo;
};

// Returns the codes that pass the dataset's filter, in its current order, and leaves the cursor at
// the end.
QStringList histVisibleCodes(TDataSet *DataSet)
{
    QStringList codes;
    // The look-up combos over the list would refill on every move.
    const th::DisableControlsScope controls(DataSet);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        codes << DataSet->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString();
    return codes;
}

// Chooses an entry as a user would. Setting the index from code does not emit activated(), so the
// signal is sent by hand to run the dialog's handlers. An unknown text fails the test but returns
// from this helper alone.
void histChoose(TDBLookupComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

void TestMembersHistory::newActivityOffersCodeAndCorrection()
{
    QWidget memberWindow;
    HistStatusCombo status(&memberWindow, QStringLiteral("A"));
    TClientDataSet *rows = activityRows(&memberWindow);
    // The dialog writes into the current row, so the dataset is put into insert state first, as
    // the member window would have it.
    rows->Insert();
    auto *dialog = TForm::Create<TMemberActivityForm>(nullptr);
    // Declared after the rows and the member window, so the guard's scope ends while the data the
    // dialog is bound to still exists.
    const th::FormGuard guard(dialog);
    dialog->SetActivityDataSet(rows);
    dialog->SetUpNewActivity(QStringLiteral("MEMBER STATUS"), status.combo);
    // Of the five types seeded in initTestCase(), the one asked for and CORRECTION remain.
    QCOMPARE(histVisibleCodes(dialog->ActivityLookupSDS),
             (QStringList{"CORRECTION", "MEMBER STATUS"}));
    QCOMPARE(dialog->ActivityCodeLookup->count(), 2);
    QCOMPARE(dialog->ActivityCodeLookup->currentText(), QStringLiteral("Status change"));
    QCOMPARE(rows->FieldByName(QStringLiteral("ACTIVITY_CODE"))->AsString(),
             QStringLiteral("MEMBER STATUS"));
    QCOMPARE(dialog->NewValueLabel->Caption(), QStringLiteral("New Status"));
    // The member's current code 'A' is shown by its description from the combo's list.
    QCOMPARE(dialog->BeforeValueDescriptionEdit->Text(), QStringLiteral("Active"));
    QCOMPARE(dialog->NewValueLookupCombo->count(), 2);
    // A new row has nothing to delete and no audit rows.
    QVERIFY(!dialog->DeleteButton->Visible());
    QVERIFY(!dialog->AuditPanel->Visible());
    QVERIFY(dialog->InsertPanel->Visible());
    QVERIFY(!dialog->EditPanel->Visible());
    // A quote inside the code is doubled; otherwise it would end the string early and break the
    // filter.
    QCOMPARE(memberactivity::ActivityFilter(QStringLiteral("O'BRIEN")),
             QStringLiteral("(ACTIVITY_CODE = 'O''BRIEN') OR (ACTIVITY_CODE = 'CORRECTION')"));
}

void TestMembersHistory::okChecks_data()
{
    // Days count from the injected date, 15 June 2024, and INT_MIN means no date at all. An answer
    // of -1 means that no question may appear. An empty error means that nothing is raised, and
    // mrNone as result means that the dialog stays open.
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("result");
    const QString none;
    // Refused because both values are missing. The next two rows show that an old or a new value
    // alone is enough.
    QTest::newRow("no old, no new value")
        << none << none << "MEMBER STATUS" << 0 << -1 << mam::SNoNewValue << int(mrNone);
    QTest::newRow("no old value, new chosen") << none << "Inactive"
                                              << "MEMBER STATUS" << 0 << -1 << none << int(mrOk);
    QTest::newRow("old value, none chosen")
        << "A" << none << "MEMBER STATUS" << 0 << -1 << none << int(mrOk);
    QTest::newRow("no activity code") << "A"
                                      << "Inactive"
                                      << "" << 0 << -1 << mam::SActivityCodeRequired << int(mrNone);
    QTest::newRow("no date") << "A"
                             << "Inactive"
                             << "MEMBER STATUS" << INT_MIN << -1 << mam::SActivityDateRequired
                             << int(mrNone);
    // The last day accepted without a question is 23 September 2024; one day later, the dialog
    // asks.
    QTest::newRow("100 days ahead")
        << "A" << none << "MEMBER STATUS" << 100 << -1 << none << int(mrOk);
    QTest::newRow("101 days ahead, No")
        << "A" << none << "MEMBER STATUS" << 101 << int(mrNo) << none << int(mrNone);
    QTest::newRow("101 days ahead, Yes")
        << "A" << none << "MEMBER STATUS" << 101 << int(mrYes) << none << int(mrOk);
    // The limit backwards is 1000 days, which is 19 September 2021. One day earlier brings the
    // question.
    QTest::newRow("1000 days back")
        << "A" << none << "MEMBER STATUS" << -1000 << -1 << none << int(mrOk);
    QTest::newRow("1001 days back, No")
        << "A" << none << "MEMBER STATUS" << -1001 << int(mrNo) << none << int(mrNone);
}

void TestMembersHistory::okChecks()
{
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QString, code);
    QFETCH(int, days);
    QFETCH(int, answer);
    QFETCH(QString, error);
    QFETCH(int, result);
    QWidget memberWindow;
    HistStatusCombo status(&memberWindow, oldValue);
    TClientDataSet *rows = activityRows(&memberWindow);
    rows->Insert();
    auto *dialog = TForm::Create<TMemberActivityForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetActivityDataSet(rows);
    dialog->SetUpNewActivity(QStringLiteral("MEMBER STATUS"), status.combo);
    if (!newValue.isEmpty())
        histChoose(dialog->NewValueLookupCombo, newValue);
    // Overwrites the code that SetUpNewActivity() stored, so this has to come after it. An empty
    // string gives the "no activity code" case.
    rows->FieldByName(QStringLiteral("ACTIVITY_CODE"))->SetAsString(code);
    const TDateTime today = EncodeDate(2024, 6, 15);
    TField *date = rows->FieldByName(QStringLiteral("ACTIVITY_DATE"));
    if (days == INT_MIN)
        date->Clear();
    else
        date->SetAsDateTime(TDateTime(today.value() + days));
    // Taken before OK is pressed, because OK adds the time of day to the field.
    const TDateTime effective = date->IsNull() ? TDateTime() : date->AsDateTime();
    // The question quotes the entered date, so the expected text is put together from the same
    // value. Answering No leaves the dialog open without an error.
    if (answer >= 0)
        m_prompts.expectMessage(TModalResult(answer), mam::SDateEntered + DateToStr(effective) +
                                                          QLatin1Char('\r') + mam::SOutsideRange);
    QCOMPARE(histRaised([&] { dialog->OKButtonClick(dialog->OKButton); }), error);
    QCOMPARE(int(dialog->ModalResult()), result);
    if (result == mrOk) {
        // The effective date takes the time of day of the (injected) clock.
        QCOMPARE(date->AsDateTime().dateOnly().value(), effective.value());
        QCOMPARE(FormatDateTime(QStringLiteral("hh:nn"), date->AsDateTime()),
                 QStringLiteral("14:30"));
    }
    // The chosen entry is "Inactive", but the row stores its code 'I'. This holds even where OK is
    // refused for a missing code or date.
    if (!newValue.isEmpty())
        QCOMPARE(rows->FieldByName(QStringLiteral("NEW_VALUE"))->AsString(), QStringLiteral("I"));
}

void TestMembersHistory::editShowsFieldAndChangeWithLastUpdate()
{
    // The transaction id 42 ties this entry to the activity row below. The blanks around ' I ' are
    // there to be trimmed in the label.
    exec(QStringLiteral(
        "INSERT INTO AUDIT_MAIN (AUDIT_MAIN_TABLE_ID, AUDIT_TIME, USER_ID, FIELD_NAME, NEW_VALUE, "
        "TRANSACTION_TABLE_ID) VALUES (10, '2024-03-05 09:00:00', 'EVE', 'MEMBER_STATUS_CODE', "
        "' I ', 42)"));
    // Older than the entry above despite its higher id, so the label must pick the last update by
    // time and not by id.
    exec(QStringLiteral(
        "INSERT INTO AUDIT_MAIN (AUDIT_MAIN_TABLE_ID, AUDIT_TIME, USER_ID, FIELD_NAME, NEW_VALUE, "
        "TRANSACTION_TABLE_ID) VALUES (11, '2024-01-05 09:00:00', 'EVE', 'COMMENT', 'x', 42)"));
    QObject owner;
    TClientDataSet *rows = activityRows(&owner);
    rows->AppendRecord({Variant(42), Variant(QStringLiteral("TRANSFER")),
                        Variant(QStringLiteral("2")), Variant(QStringLiteral("KIM")),
                        Variant(QStringLiteral("MEMBER_DIVISION_CODE")),
                        Variant(QStringLiteral("Changed from 1 to 2"))});
    rows->Edit();
    auto *dialog = TForm::Create<TMemberActivityForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetActivityDataSet(rows);
    dialog->EditActivity();
    // For an existing row the filter comes from the row's own code, TRANSFER.
    QCOMPARE(histVisibleCodes(dialog->ActivityLookupSDS), (QStringList{"CORRECTION", "TRANSFER"}));
    QVERIFY(!dialog->InsertPanel->Visible());
    QVERIFY(dialog->EditPanel->Visible());
    QCOMPARE(dialog->DataFieldLabel->Caption(), QStringLiteral("Data Field:"));
    QCOMPARE(dialog->ChangeLabel->Caption(), QStringLiteral("Change:"));
    QCOMPARE(dialog->ActivityDetailEdit->Text(), QStringLiteral("Changed from 1 to 2"));
    QVERIFY(dialog->DeleteButton->Visible());
    // Underscores in the field name become blanks, and the date is shown in short form: 2024-03-05
    // reads 3/5/24.
    QCOMPARE(dialog->LastUpdateLabel->Caption(),
             QStringLiteral("MEMBER STATUS CODE changed to I on 3/5/24"));
    dialog->Show();
    // The folded height is the sum of the four panels without the audit rows. Show All then adds
    // 250 for them.
    const int folded = dialog->TopPanel->Height() + dialog->BottomPanel->Height() +
                       dialog->NotesPanel->Height() + dialog->AuditHeaderPanel->Height();
    QCOMPARE(dialog->ClientHeight(), folded);
    dialog->ShowAllButton->Click();
    QCOMPARE(dialog->ClientHeight(), folded + 250);
    // An existing row's stored new value stands in for the combo, which has no list here.
    rows->FieldByName(QStringLiteral("ACTIVITY_DATE"))->SetAsDateTime(Now());
    dialog->OKButtonClick(dialog->OKButton);
    QCOMPARE(dialog->ModalResult(), mrOk);
    dialog->Hide();
}

void TestMembersHistory::deleteMarksDeletedAndAborts()
{
    QObject owner;
    TClientDataSet *rows = activityRows(&owner);
    rows->AppendRecord({Variant(43), Variant(QStringLiteral("TRANSFER"))});
    auto *dialog = TForm::Create<TMemberActivityForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetActivityDataSet(rows);
    dialog->EditActivity();
    // Answering No must leave both the row and the dialog as they were.
    m_prompts.expectMessage(mrNo, mam::SDeleteQuestion);
    dialog->DeleteButtonClick(dialog->DeleteButton);
    QCOMPARE(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QString());
    QCOMPARE(dialog->ModalResult(), mrNone);
    m_prompts.expectMessage(mrYes, mam::SDeleteQuestion);
    dialog->DeleteButtonClick(dialog->DeleteButton);
    // The row is kept and flagged with 'T', and the change is already posted when the handler
    // returns.
    QCOMPARE(rows->State(), dsBrowse);
    QCOMPARE(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("T"));
    // A result of its own lets the caller tell a deletion from an ordinary OK.
    QCOMPARE(dialog->ModalResult(), mrAbort);
}

void TestMembersHistory::classificationChoiceIsKept()
{
    QWidget memberWindow;
    TClientDataSet classes;
    classes.setObjectName(QStringLiteral("ClassificationCodeLookupBDS"));
    for (const char *name : {"CLASSIFICATION_KEY", "CLASSIFICATION_TYPE", "CLASSIFICATION_CODE"})
        classes.FieldDefs().Add(QLatin1String(name), ftString, 35);
    classes.CreateDataSet();
    // The key joins type and code with a slash, and the list also holds the two parts in columns
    // of their own.
    classes.AppendRecord({Variant(QStringLiteral("DECK/AB")), Variant(QStringLiteral("DECK")),
                          Variant(QStringLiteral("AB"))});
    classes.AppendRecord({Variant(QStringLiteral("ENG/OS")), Variant(QStringLiteral("ENG")),
                          Variant(QStringLiteral("OS"))});
    TDataSource classSource;
    classSource.SetDataSet(&classes);
    auto *target = new TDBLookupComboBox(&memberWindow);
    target->SetListSource(&classSource);
    target->SetKeyField(QStringLiteral("CLASSIFICATION_KEY"));
    TClientDataSet *rows = activityRows(&memberWindow);
    rows->Insert();
    auto *dialog = TForm::Create<TMemberActivityForm>(nullptr);
    const th::FormGuard guard(dialog);
    dialog->SetActivityDataSet(rows);
    dialog->SetUpNewActivity(QStringLiteral("CLASSIFICATION"), target);
    // The second entry is chosen, so a dialog that simply took the first row would fail. "ENG/OS"
    // must come back as type ENG and code OS.
    histChoose(dialog->NewValueLookupCombo, QStringLiteral("ENG/OS"));
    QCOMPARE(dialog->NewClassTypeCode, QStringLiteral("ENG"));
    QCOMPARE(dialog->NewClassCode, QStringLiteral("OS"));
}

// Supplies main() with the application object that the widgets need, then runs the private slots
// of the class.
QTEST_MAIN(TestMembersHistory)
#include "tst_members_history.moc"
