// The small member dialogs on an embedded database: an additional membership (refusals, and the
// copy that keeps the encrypted ID and gets its own union and work rows and first activity), the
// membership picker's Add, the amount, e-mail confirmation and line-of-text prompts, and the
// classification history and entry.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "data/core/NoBDE.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/core/GenutilSql.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/ClassificationDetail.h"
#include "members/EmailConfirmation.h"
#include "members/GetMeADuplicateMember.h"
#include "members/GetMeALongString.h"
#include "members/GetMeAMoneyAmount.h"
#include "members/MakeMeADuplicateMember.h"
#include "members/NewClassification.h"
#include "members/core/MemberActivityServices.h"
#include "members/core/SSNUtils.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QTimer>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {

// One line per activity that the callback installed in initTestCase receives, its parts joined by
// '|'. It lives outside the class because that callback captures nothing; init empties it before
// every test row.
QStringList DlgActivities;

/// The message an action raised; empty when it raised none.
template <class F> QString dlgRaised(F &&action)
{
    // Turns an exception into a value that QCOMPARE can check. An exception with an empty message
    // gives the same result as none at all, and types other than these two pass through to the
    // caller.
    try {
        action();
    } catch (const EAbort &) {
        // A silent abort is caught ahead of the general handler, so that a cancelled action can be
        // told apart from a refusal with a message.
        return QStringLiteral("<abort>");
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace

// Runs the dialogs against one database that lives for the whole class, while init rebuilds the
// member rows for every data row. Most checks show a form without blocking and call its button
// handler directly, so the exception and the modal result can be read afterwards. Functions that
// open their own modal dialog are driven by a zero-delay timer queued before the call. Fixture
// rows are written, and results read back, through a second attachment, so those reads see only
// what the program has committed.
class TestMembersDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase and cleanupTestCase once around the class, and init and cleanup
    // around every test function and data row. The _data slots supply the rows for the slot of the
    // same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void additionalMembership_data();
    void additionalMembership();
    void additionalMembershipCancelStops();
    void pickerAddMovesToNewMembership();
    void amount_data();
    void amount();
    void amountThroughPrompt();
    void emailConfirmation_data();
    void emailConfirmation();
    void longString();
    void newClassificationChecks();
    void classificationHistory();

private:
    QString value(const QString &sql, const std::vector<fb::Value> &params = {});
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    // Creates a form without an owner and shows it modelessly, so the test keeps control. The form
    // is noted in m_dialogs and cleanup deletes it, so a test must not delete it itself through a
    // second owner.
    template <class T> T *shown()
    {
        auto *dialog = TForm::Create<T>(nullptr);
        m_dialogs << dialog;
        dialog->Show();
        return dialog;
    }

    // Members are destroyed in reverse order of declaration, so the database declared first
    // outlasts the connection and the attachment that use it. Keep it at the top.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner, which it is constructed with, so it goes first; cleanupTestCase
    // resets it earlier still.
    std::unique_ptr<TzbvDatabase> m_connection;
    fb::Attachment m_admin;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // QPointer turns null if a form has been destroyed in the meantime, and deleting null in
    // cleanup does nothing.
    QList<QPointer<TForm>> m_dialogs;
    QStringList m_errors;
};

void TestMembersDialogs::initTestCase()
{
    membertest::setUpScreen();
    // Registry storage is pointed at a temporary directory belonging to the fixture, which keeps
    // the run off the user's own settings. cleanupTestCase clears the path again.
    TRegistry::SetStorageDirectory(m_registry.path());
    // Message prompts are answered from the script in m_prompts, so no test waits for a person to
    // press a button.
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    // The program's connection is opened before the next line hands it to the SSN helper. The
    // helper in turn has to be ready before init, which encodes the member's ID with it.
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    SSNHelper.Initialize(QStringLiteral("KRQ"), QStringLiteral("1234"), m_connection.get());
    // The division and member type rows use UPDATE OR INSERT, which matches on the primary key, so
    // a code already in the database does not raise a duplicate. The two classification codes are
    // plain inserts and may run only once per database; that is why this is here and not in init.
    for (const char *sql :
         {"UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('1', 'Deck', 'Deck')",
          "UPDATE OR INSERT INTO MEMBER_DIVISION_CODE VALUES ('2', 'Engine', 'Engine')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('MEMBER', 'Full Member', 'ALL')",
          "UPDATE OR INSERT INTO MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, DESCRIPTION, "
          "MEMBER_DIVISION_CODE) VALUES ('PERMIT', 'Permit', 'ALL')",
          "INSERT INTO CLASSIFICATION_CODE VALUES ('AB', 'DECK', 'Able seaman')",
          "INSERT INTO CLASSIFICATION_CODE VALUES ('OS', 'DECK', 'Ordinary seaman')"})
        exec(QString::fromLatin1(sql));
    members::MemberActivityServices services;
    // Stores the activity as a row, with its key from the sequence, and also notes it in
    // DlgActivities. Detail, division and comment go only to the list, and the field name only to
    // the row. The unnamed old value and date are ignored.
    services.CreateActivity = [](const QString &Type, const QString &Detail, const QString &,
                                 const QString &NewValue, const QString &Division,
                                 const QString &Field, const QString &Comment, int MTID,
                                 TDateTime) {
        Genutil::RunThisGenericSQLStatement(
            QStringLiteral("INSERT INTO MEMBER_ACTIVITY (MEMBER_ACTIVITY_TABLE_ID, "
                           "MEMBER_TABLE_ID, ACTIVITY_CODE, NEW_VALUE, FIELD_NAME) VALUES "
                           "(NEXT VALUE FOR MEMBER_ACTIVITY_TABLE_ID, :M, :C, :V, :F)"),
            {{QStringLiteral("M"), Variant(MTID)},
             {QStringLiteral("C"), Variant(Type)},
             {QStringLiteral("V"), Variant(NewValue)},
             {QStringLiteral("F"), Variant(Field)}});
        // A PERMIT membership in division 1 gives "MEMBER TYPE|FROM BLANK TO ...|PERMIT|1|NEW
        // RECORD", with the type's text in place of the dots.
        DlgActivities << QStringList{Type, Detail, NewValue, Division, Comment}.join(u'|');
    };
    members::SetMemberActivityServices(std::move(services));
}

void TestMembersDialogs::cleanupTestCase()
{
    // The activity callback is removed before the connection closes, so nothing can call it after
    // its database has gone.
    members::SetMemberActivityServices({});
    m_connection->Close();
    m_connection.reset();
    m_admin.detach();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void TestMembersDialogs::init()
{
    m_prompts.clear();
    m_errors.clear();
    DlgActivities.clear();
    // Classifications and activities carry a MEMBER_TABLE_ID, so they go before the members they
    // refer to. Each statement commits on its own.
    for (const char *table : {"MEMBER_CLASSIFICATION", "MEMBER_ACTIVITY", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Member 10 is what the tests build on: division 1, type MEMBER, and status 'P', which differs
    // from the 'A' expected of a copy. Only the mixed-case names are given; the picker's query by
    // LAST_NAME = 'TASKER' relies on the database to fill in the capitals. The plain MEMBER_ID
    // holds just the last four digits, while the encoded full number goes in as the parameter.
    exec(QStringLiteral(
             "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, E_MEMBER_ID, LAST4, "
             "MEMBER_DIVISION_CODE, MEMBER_TYPE_CODE, MEMBER_STATUS_CODE, LAST_NAME_MIXED, "
             "FIRST_NAME_MIXED, CITY_MIXED, METAPHONE_LAST_NAME) VALUES (10, '000-00-6789', ?, "
             "'6789', '1', 'MEMBER', 'P', 'Tasker', 'Tess', 'Tacoma', 'TSKR')"),
         {SSNHelper.CoderSetSSN(QStringLiteral("123-45-6789"))});
}

void TestMembersDialogs::cleanup()
{
    // The forms are deleted before the checks below, because a failing QVERIFY2 or QCOMPARE
    // returns at once and would leave them for the next test.
    for (const QPointer<TForm> &dialog : m_dialogs)
        delete dialog.data();
    m_dialogs.clear();
    // Fails a test that raised a prompt it had not scripted. The next line catches the opposite
    // case, a scripted prompt that never appeared.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

QString TestMembersDialogs::value(const QString &sql, const std::vector<fb::Value> &params)
{
    // A new transaction for every read, so the value reflects what has been committed up to this
    // call and not an older snapshot.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toString();
}

void TestMembersDialogs::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    fb::Transaction t(m_admin);
    // Statements without parameters are executed directly; those with '?' markers take the other
    // path, which binds the values.
    if (params.empty())
        m_admin.executeImmediate(t, sql);
    else
        m_admin.execute(t, sql, params);
    // Without the commit the program's own connection would not see the rows.
    t.commit();
}

// ---------------------------------------------------------------- additional membership

void TestMembersDialogs::additionalMembership_data()
{
    QTest::addColumn<QString>("division");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    using namespace makemeaduplicatemember_messages;
    // An empty message means the choice is accepted. The test sets the current membership to
    // division 1 and type MEMBER, so a row is accepted when at least one of the two differs and
    // neither is blank.
    QTest::newRow("own division, other type") << "1"
                                              << "PERMIT" << QString();
    QTest::newRow("other division, same type") << "2"
                                               << "MEMBER" << QString();
    QTest::newRow("same division and type") << "1"
                                            << "MEMBER" << SSameMembership;
    QTest::newRow("no division") << ""
                                 << "MEMBER" << SDivisionRequired;
    QTest::newRow("no type") << "2"
                             << "" << STypeRequired;
}

void TestMembersDialogs::additionalMembership()
{
    QFETCH(QString, division);
    QFETCH(QString, type);
    QFETCH(QString, message);
    auto *dialog = shown<TMakeMeADuplicateMemberDlg>();
    QCOMPARE(dialog->Caption(), makemeaduplicatemember_messages::SCaption);
    // The dialog is shown bare here, so the test opens its two lists and sets the current
    // membership itself.
    dialog->DivisionSDS->Open();
    dialog->MemberTypeSDS->Open();
    dialog->CurrentDivision = QStringLiteral("1");
    dialog->CurrentType = QStringLiteral("MEMBER");
    // The choice goes straight into the dataset behind the controls, which also allows the blank
    // values of the refusal rows.
    dialog->ChoiceCDS->FieldByName(QStringLiteral("MEMBER_DIVISION_CODE"))->SetAsString(division);
    dialog->ChoiceCDS->FieldByName(QStringLiteral("MEMBER_TYPE_CODE"))->SetAsString(type);
    // Calling the handler directly lets its exception reach dlgRaised instead of the application's
    // handler.
    QCOMPARE(dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); }), message);
    // A refusal must leave the result at mrNone, which keeps a modal dialog open for correction.
    QCOMPARE(dialog->ModalResult(), message.isEmpty() ? mrOk : mrNone);
    if (!message.isEmpty())
        return;
    // The copy is written from member 10 and its new key selects N in the query below, with the
    // source row as O. For division 1 and PERMIT the expected text is
    // "000-00-6789/6789/TSKR/TASKER/TACOMA/1/PERMIT/A/same/1/1". In SQL a null in any joined part
    // makes the whole text null, so a column that was not filled fails the comparison too. A
    // missing encrypted ID gives 'lost', as a comparison with null is not true.
    const int key =
        WriteDuplicateMembership(10, dialog->ChosenDivision(), dialog->ChosenType(),
                                 dialog->ChosenTypeText(), TDateTime::fromDate(QDate(2025, 3, 1)));
    // The same person: the encrypted ID and its last four digits come along, so the member
    // form finds both memberships; the new one is active with its own union and work rows.
    QCOMPARE(
        value(QStringLiteral(
                  "SELECT N.MEMBER_ID || '/' || N.LAST4 || '/' || N.METAPHONE_LAST_NAME || "
                  "'/' || N.LAST_NAME || '/' || N.CITY || '/' || N.MEMBER_DIVISION_CODE || "
                  "'/' || N.MEMBER_TYPE_CODE || '/' || N.MEMBER_STATUS_CODE || '/' || "
                  "IIF(N.E_MEMBER_ID = O.E_MEMBER_ID, 'same', 'lost') || '/' || (SELECT "
                  "COUNT(*) FROM MEMBER_UNION U WHERE U.MEMBER_TABLE_ID = N.MEMBER_TABLE_ID) "
                  "|| '/' || (SELECT COUNT(*) FROM MEMBER_WORK W WHERE W.MEMBER_TABLE_ID = "
                  "N.MEMBER_TABLE_ID) FROM MEMBER N, MEMBER O WHERE N.MEMBER_TABLE_ID = ? "
                  "AND O.MEMBER_TABLE_ID = 10"),
              {key}),
        QStringLiteral("000-00-6789/6789/TSKR/TASKER/TACOMA/%1/%2/A/same/1/1").arg(division, type));
    // Comparing the whole list also proves that exactly one activity was created.
    QCOMPARE(DlgActivities, QStringList(QStringLiteral("MEMBER TYPE|FROM BLANK TO %1|%2|%3|NEW "
                                                       "RECORD")
                                            .arg(dialog->ChosenTypeText(), type, division)));
    // The comparison above builds its expected text from the same value, so it would hold even if
    // the text were empty on both sides.
    QVERIFY(!dialog->ChosenTypeText().isEmpty());
}

void TestMembersDialogs::additionalMembershipCancelStops()
{
    // The timer is queued first because the call below blocks in the dialog's own event loop; the
    // click is delivered from inside that loop.
    QTimer::singleShot(0, [] {
        if (auto *dialog =
                qobject_cast<TMakeMeADuplicateMemberDlg *>(QApplication::activeModalWidget()))
            dialog->CancelBitBtn->Click();
    });
    QObject owner;
    // A minimal member record with just the current division and type, the same pair as member 10.
    TClientDataSet member(&owner);
    member.FieldDefs().Add(QStringLiteral("MEMBER_DIVISION_CODE"), ftString, 35);
    member.FieldDefs().Add(QStringLiteral("MEMBER_TYPE_CODE"), ftString, 35);
    member.CreateDataSet();
    member.AppendRecord({Variant(QStringLiteral("1")), Variant(QStringLiteral("MEMBER"))});
    // Cancelling must surface as an abort, so the caller's remaining steps are skipped; the member
    // count of 1 then shows that no copy was written.
    QCOMPARE(dlgRaised([&] { AddDuplicateMemberRecord(&member, QString(), 10); }),
             QStringLiteral("<abort>"));
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM MEMBER")), QStringLiteral("1"));
}

void TestMembersDialogs::pickerAddMovesToNewMembership()
{
    auto *picker = shown<TGetMeADuplicateMemberRecordDlg>();
    QCOMPARE(picker->Caption(), getmeaduplicatemember_messages::SCaption);
    // isVisibleTo asks whether the button would show within the picker, whatever the state of the
    // windows above it. Both buttons are expected to be hidden by default.
    QVERIFY(!picker->bbExport->isVisibleTo(picker));
    QVERIFY(!picker->AddButton->isVisibleTo(picker));
    QObject owner;
    TQuery memberships(&owner);
    memberships.SetDatabaseName(Genutil::MainDatabaseName);
    memberships.SQL().SetText(QStringLiteral(
        "select MEMBER_TABLE_ID, FIRST_NAME, LAST_NAME, MEMBER_DIVISION_CODE from MEMBER where "
        "LAST_NAME = 'TASKER' order by MEMBER_TABLE_ID"));
    memberships.Open();
    // Handing over the query also relabels its columns, as the FIRST_NAME check shows.
    picker->SetMultipleRecordQuery(&memberships);
    QCOMPARE(memberships.FieldByName(QStringLiteral("FIRST_NAME"))->DisplayLabel(),
             QStringLiteral("First"));
    picker->MemberTableID = 10;
    // Replaces the real addition with an insert under the fixed key 5, committed through the other
    // attachment. The returned key tells the picker which row to move to, and the query has to be
    // read again before it can contain that row.
    picker->AddMembership = [this](TDataSet *, const QString &, int Key) {
        exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME_MIXED, "
                            "MEMBER_DIVISION_CODE) SELECT 5, LAST_NAME_MIXED, '2' FROM MEMBER "
                            "WHERE MEMBER_TABLE_ID = ?"),
             {Key});
        return 5;
    };
    picker->SetModalResult(mrOk);
    picker->AddButtonClick(picker->AddButton);
    // Two records show that the query was reread, and key 5 that the cursor stands on the added
    // membership instead of member 10.
    QCOMPARE(memberships.RecordCount(), 2);
    QCOMPARE(memberships.FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 5);
    // A cancelled addition keeps the picker open.
    picker->AddMembership = [](TDataSet *, const QString &, int) -> int { throw EAbort(); };
    // Set to mrOk beforehand, so that mrNone afterwards can only come from the handler resetting
    // it.
    picker->SetModalResult(mrOk);
    picker->AddButtonClick(picker->AddButton);
    QCOMPARE(picker->ModalResult(), mrNone);
}

// ---------------------------------------------------------------- prompts

void TestMembersDialogs::amount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("amount");
    // An empty amount marks input that must be refused. Accepted amounts are written with two
    // decimals, the form the test compares: "$12.50" loses its sign and "-3.5" becomes "-3.50".
    QTest::newRow("dollar sign") << "$12.50"
                                 << "12.50";
    QTest::newRow("whole") << "12"
                           << "12.00";
    QTest::newRow("negative") << "-3.5"
                              << "-3.50";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMembersDialogs::amount()
{
    QFETCH(QString, typed);
    QFETCH(QString, amount);
    auto *dialog = shown<TGetMeACurrencyAmountDlg>();
    dialog->AmountEdit->SetText(typed);
    // The outcome is kept in a variable because the two branches expect different things from the
    // same click.
    const QString raised = dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); });
    if (amount.isEmpty()) {
        QCOMPARE(raised, getmeamoneyamount_messages::SInvalidAmount);
        QCOMPARE(dialog->ModalResult(), mrNone);
    } else {
        QCOMPARE(raised, QString());
        // Formatting to two decimals makes "12" compare as "12.00".
        QCOMPARE(dialog->MyCurrency.toString(2), amount);
        QCOMPARE(dialog->ModalResult(), mrOk);
    }
}

void TestMembersDialogs::amountThroughPrompt()
{
    // The amount is passed in as the starting value and comes back changed: 7.25 fills the edit,
    // and 30.00 is returned after OK.
    Currency owed = Decimal::fromString(QStringLiteral("7.25"));
    QString seen;
    QTimer::singleShot(0, [&seen] {
        auto *dialog = qobject_cast<TGetMeACurrencyAmountDlg *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Captions and text are copied while the dialog is still open, as the test has no access
        // to it once the call returns. The empty prompt passed in is expected to show as "Enter
        // Currency Amount".
        seen = dialog->Caption() + u'|' + dialog->PromptLabel->Caption() + u'|' +
               dialog->AmountEdit->Text();
        dialog->AmountEdit->SetText(QStringLiteral("$30.00"));
        dialog->OKBitBtn->Click();
    });
    QVERIFY(GetMeACurrencyAmount(QStringLiteral("Enter Dues Owed"), QString(), owed));
    QCOMPARE(seen, QStringLiteral("Enter Dues Owed|Enter Currency Amount|7.25"));
    QCOMPARE(owed.toString(2), QStringLiteral("30.00"));
}

void TestMembersDialogs::emailConfirmation_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("optOut");
    QTest::addColumn<bool>("accepted");
    // An address without an @ is accepted only when the member has opted out of mail; an empty one
    // without the opt-out is refused.
    QTest::newRow("address") << "ann@example.org" << false << true;
    QTest::newRow("no @, opted out") << "ann.example.org" << true << true;
    QTest::newRow("no @") << "ann.example.org" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestMembersDialogs::emailConfirmation()
{
    QFETCH(QString, email);
    QFETCH(bool, optOut);
    QFETCH(bool, accepted);
    QObject owner;
    TClientDataSet record(&owner);
    record.FieldDefs().Add(QStringLiteral("HOME_E_MAIL"), ftString, 64);
    record.FieldDefs().Add(QStringLiteral("NO_MAIL"), ftString, 1);
    record.CreateDataSet();
    // The record starts with an empty address, so what is typed later is the complete field value.
    // 'T' in NO_MAIL must come up as a ticked opt-out box.
    record.AppendRecord({Variant(QString()), Variant(optOut ? "T" : "F")});
    TDataSource source(&owner);
    source.SetDataSet(&record);
    auto *dialog = shown<TEmailConfirmationDlg>();
    dialog->SetMemberDataSource(&source);
    QCOMPARE(dialog->OptOutCheckBox->Checked(), optOut);
    // The address is typed key by key into the focused edit, so it takes the path of real user
    // input into the bound record.
    dialog->EmailEdit->setFocus();
    QTest::keyClicks(dialog->EmailEdit, email);
    QCOMPARE(dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); }),
             accepted ? QString() : emailconfirmation_messages::SInvalid);
    QCOMPARE(dialog->ModalResult(), accepted ? mrOk : mrNone);
    // Holds for refused rows as well: "ann.example.org" stays in the record although OK was turned
    // down, and nothing typed is lost.
    QCOMPARE(record.FieldByName(QStringLiteral("HOME_E_MAIL"))->AsString(), email);
}

void TestMembersDialogs::longString()
{
    auto *dialog = shown<TGetMeALongStringDlg>();
    // With input required and the edit still empty, OK must refuse. The result is set to mrOk
    // first, so the later mrNone shows that the handler reset it.
    dialog->ForceInputString = true;
    dialog->SetModalResult(mrOk);
    QCOMPARE(dlgRaised([&] { dialog->OKButtonClick(dialog->OKButton); }),
             getmealongstring_messages::SRequired);
    QCOMPARE(dialog->ModalResult(), mrNone);

    QString text = QStringLiteral("start");
    QString shownText, caption;
    bool hidden = false;
    // The lambda may refer to locals because it runs while GetMeAFrikkenLongString is still
    // blocking in this function.
    QTimer::singleShot(0, [&] {
        auto *prompt = qobject_cast<TGetMeALongStringDlg *>(QApplication::activeModalWidget());
        if (!prompt)
            return;
        caption = prompt->Caption();
        shownText = prompt->Edit1->Text();
        // Password echo hides the characters on screen but leaves the edit's text readable, so
        // both can be checked.
        hidden = prompt->Edit1->echoMode() == QLineEdit::Password;
        prompt->Edit1->clear();
        QTest::keyClicks(prompt->Edit1, QStringLiteral("abc"));
        prompt->OKButton->Click();
    });
    // With the three flags on, the text starts as "start", is shown as "START", and the typed
    // "abc" comes back as "ABC".
    QVERIFY(GetMeAFrikkenLongString(QStringLiteral("Batch note"), QStringLiteral("Note:"), text,
                                    true, true, true));
    QCOMPARE(caption, QStringLiteral("Batch note"));
    // The upper-case edit shows the given text in capitals too.
    QCOMPARE(shownText, QStringLiteral("START"));
    QVERIFY(hidden);
    QCOMPARE(text, QStringLiteral("ABC"));
    // Cancel leaves the text as it was.
    QTimer::singleShot(0, [] {
        if (auto *prompt = qobject_cast<TGetMeALongStringDlg *>(QApplication::activeModalWidget()))
            prompt->CancelButton->Click();
    });
    QVERIFY(!GetMeAFrikkenLongString(QStringLiteral("Batch note"), QStringLiteral("Note:"), text,
                                     false, false, false));
    QCOMPARE(text, QStringLiteral("ABC"));
}

// ---------------------------------------------------------------- classifications

void TestMembersDialogs::newClassificationChecks()
{
    auto *dialog = shown<TNewClassificationDlg>();
    QCOMPARE(dialog->Caption(), newclassification_messages::SCaption);
    // Three entries although initTestCase adds two codes; the checks further down expect OS at
    // index 2.
    QCOMPARE(dialog->NewClassificationCombo->Items().size(), 3);
    QCOMPARE(dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); }),
             newclassification_messages::SClassificationRequired);
    // Yellow marks the control that caused the refusal, first the combo and then the date picker.
    QCOMPARE(dialog->NewClassificationCombo->Color(), clYellow);
    dialog->NewClassificationCombo->SetItemIndex(2);
    // A bare day count of 50 falls in early 1900 by the usual TDateTime reckoning and must be
    // refused as an effective date.
    dialog->EffectiveDatePicker->SetDateTime(TDateTime(50));
    QCOMPARE(dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); }),
             newclassification_messages::SInvalidDate);
    QCOMPARE(dialog->EffectiveDatePicker->Color(), clYellow);
    QCOMPARE(dialog->ModalResult(), mrNone);
    // The same dialog is corrected and accepted, so an earlier refusal must not block a later OK.
    dialog->EffectiveDatePicker->SetDateTime(TDateTime::fromDate(QDate(2025, 2, 3)));
    QCOMPARE(dlgRaised([&] { dialog->OKBitBtnClick(dialog->OKBitBtn); }), QString());
    QCOMPARE(dialog->ModalResult(), mrOk);
    QCOMPARE(dialog->NewClassificationCode() + QLatin1Char('/') + dialog->NewClassificationType(),
             QStringLiteral("OS/DECK"));
}

void TestMembersDialogs::classificationHistory()
{
    // One existing entry, the older of the two used here; the Add callback below supplies the 2025
    // one.
    exec(QStringLiteral("INSERT INTO MEMBER_CLASSIFICATION (MEMBER_TABLE_ID, CLASSIFICATION_TYPE, "
                        "CLASSIFICATION_CODE, CLASSIFICATION_DATE, COMMENTS) VALUES (10, 'DECK', "
                        "'OS', '2024-01-02', 'first')"));
    auto *dialog = shown<TClassificationDetailDlg>();
    QCOMPARE(dialog->Caption(), classificationdetail_messages::SCaption);
    int reopened = 0;
    dialog->ReopenMemberDataset = [&reopened] { ++reopened; };
    // Takes the place of the entry dialog: it inserts the row through the other attachment and
    // returns true to report that one was created.
    dialog->CreateNewClassification = [this] {
        exec(QStringLiteral("INSERT INTO MEMBER_CLASSIFICATION (MEMBER_TABLE_ID, "
                            "CLASSIFICATION_TYPE, CLASSIFICATION_CODE, CLASSIFICATION_DATE) "
                            "VALUES (10, 'DECK', 'AB', '2025-01-02')"));
        return true;
    };
    // Member 11 has no classifications, so Delete has no row to remove and must answer with a
    // message instead of a question.
    dialog->OpenFor(11);
    // The answer is scripted before the click, since the prompt is raised inside the handler.
    m_prompts.expectMessage(mrOk, classificationdetail_messages::SNothingToDelete);
    dialog->DeleteButtonClick(dialog->DeleteButton);
    dialog->OpenFor(10);
    QCOMPARE(dialog->ClassificationSDS->FieldByName(QStringLiteral("CLASSIFICATION_DATE"))
                 ->DisplayLabel(),
             QStringLiteral("Date"));
    dialog->AddNewButtonClick(dialog->AddNewButton);
    // Both rows must be visible, so the history has to be read again after the callback reports
    // success.
    QCOMPARE(dialog->ClassificationSDS->RecordCount(), 2);
    // Declined, nothing goes; confirmed, the current row goes from the database.
    m_prompts.expectMessage(mrNo, classificationdetail_messages::SRemoveQuestion);
    dialog->DeleteButtonClick(dialog->DeleteButton);
    // Neither the addition nor the declined deletion may trigger the member refresh; it is counted
    // for the first time after a confirmed deletion.
    QCOMPARE(reopened, 0);
    // The cursor is placed on a known row, OS from 2024, because Delete removes whichever row is
    // current.
    dialog->ClassificationSDS->First();
    m_prompts.expectMessage(mrYes, classificationdetail_messages::SRemoveQuestion);
    dialog->DeleteButtonClick(dialog->DeleteButton);
    QCOMPARE(reopened, 1);
    // LIST joins the remaining codes with commas, so a plain "AB" proves both that OS is gone and
    // that just one row is left.
    QCOMPARE(value(QStringLiteral("SELECT LIST(CLASSIFICATION_CODE) FROM MEMBER_CLASSIFICATION")),
             QStringLiteral("AB"));
}

// Supplies main with an application object for the widgets. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMembersDialogs)
#include "tst_members_dialogs.moc"
