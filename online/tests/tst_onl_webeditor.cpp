// The member's web-account editor on an embedded database: the password never shown, which flag
// boxes show and what their clicks do, the alternate-user-name option's tables, account
// creation (with and without an e-mail address, with taken names) and password reset with the
// password e-mail, the checks before a write, and the account's web activity.

#include "WebEditorFixture.h"

#include "controls/core/zbvCryptoUtil.h"
#include "controls/zbvDBGrid.h"
#include "online/core/WebUserAccounts.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QRegularExpression>

using namespace webeditortest;
namespace wumsg = webuser_messages;

namespace tst_onl_webeditor {

/// The password a message or mail body tells.
QString toldPassword(const QString &text)
{
    // The pattern matches any of three wordings and captures the run of letters and digits after
    // it, so "password is Ab12." gives "Ab12". The match is case-sensitive and takes the first hit
    // in the text.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:set to|reset to|password is) ([A-Za-z0-9]+)"))
            .match(text);
    // Text without a known wording gives a null string, which has size 0, so a comparison of
    // lengths or hashes in the calling test then fails.
    return m.hasMatch() ? m.captured(1) : QString();
}

// Walks the dataset with its own cursor, so the current row changes during the call. The closing
// First() matters because the editor's tabs follow the current row and callers go on from the top.
QStringList actions(TDataSet *activity)
{
    QStringList texts;
    for (activity->First(); !activity->Eof(); activity->Next())
        texts << activity->FieldByName(QStringLiteral("ActionType"))->AsString();
    activity->First();
    return texts;
}

} // namespace tst_onl_webeditor

using namespace tst_onl_webeditor;

// One Office is shared by all tests and refilled by init(), while each test makes its own
// EditorUnderTest. Qt Test finds the private slots by name: initTestCase and cleanupTestCase frame
// the whole run, init and cleanup frame each test and each data row, and a slot ending in _data
// supplies the rows for its namesake.
class OnlineWebEditorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Office> m_office;
    // Tests queue the prompts they expect, with the answer to give, before the click that raises
    // them. cleanup() then fails the test for a prompt that was not expected as well as for one
    // that never came.
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reached the application's handler instead of a test's own catch.
    // cleanup() requires the list to be empty.
    QStringList m_errors;

    // A plain pointer to an object the Office owns; it must not be used after cleanupTestCase()
    // has reset m_office.
    TzbvNoFormOptions *options() { return m_office->options->options.get(); }
    QString value(const QString &sql) { return m_office->value(sql); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void passwordNeverShown();
    void staffBoxFromTheTypeList();
    void alternateUserNameOption_data();
    void alternateUserNameOption();
    void noAccountRow();
    void boxClicksSetAndClearBits();
    void anotherWorkstationChangedTheRow_data();
    void anotherWorkstationChangedTheRow();
    void checksBeforeWriting();
    void creationWithoutEmail();
    void creationWithTakenNames();
    void resetKeepsOtherFlags();
    void activityWithoutDues();
    void activityWithDuesAndColours();
};

void OnlineWebEditorTest::initTestCase()
{
    // The prompt service and the exception handler are in place before the Office is built, so
    // anything raised during its construction is already recorded.
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_office = std::make_unique<Office>();
}

void OnlineWebEditorTest::cleanupTestCase()
{
    // The Office goes first, while prompts and exceptions are still captured. The handler and the
    // service both refer to members of this object, so they are detached before it is destroyed.
    m_office.reset();
    Application->OnException = nullptr;
    SetPromptService(nullptr);
}

void OnlineWebEditorTest::init()
{
    m_prompts.clear();
    m_errors.clear();
    m_office->load();
    // Sent and Refuse are static and outlive a test. resetKeepsOtherFlags() leaves Refuse set, for
    // instance, and without this the next test's mail would be refused too.
    webaccounttest::CapturingEmailForm::Sent.clear();
    webaccounttest::CapturingEmailForm::Refuse = false;
    // Later tests turn these options on in the shared Office, so both are put back to False before
    // every test.
    for (const char *name : {"WebDuesEnabled", "WebPasswordCaseSensitive"})
        m_office->options->set(m_office->db, QLatin1String(name), QStringLiteral("False"));
    // staffBoxFromTheTypeList() narrows this list to Staff, so the wider value is restored here
    // for the tests after it.
    m_office->options->set(m_office->db, QStringLiteral("WebUserEditorStaffAccess"),
                           QStringLiteral("Member,Staff"));
}

void OnlineWebEditorTest::cleanup()
{
    // Pending prompts count as failures too: a test that scripted a warning which never appeared
    // must not pass. The report names the prompts that were not expected.
    QVERIFY2(m_prompts.unexpectedCount() == 0 && m_prompts.pendingCount() == 0,
             qPrintable(m_prompts.unexpectedReport()));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

void OnlineWebEditorTest::passwordNeverShown()
{
    // A hashed account and one an older program stored in clear look alike.
    EditorUnderTest t(options(), 901);
    // The same form serves both members, so the masking must also hold after moving to another
    // row, not just when the editor opens.
    for (int member : {901, 904}) {
        t.goTo(member);
        TDBEdit *edit = t.editor->WebpasswordEdit;
        QCOMPARE(edit->Text(), wumsg::SHidden);
        QVERIFY(edit->ReadOnly());
        // Without a data source the edit is not bound to the password field. Its text is the fixed
        // mask, and moving between rows cannot bring the stored value on screen.
        QVERIFY(!edit->DataSource());
        QVERIFY(!edit->Text().contains(QStringLiteral("PLAINTEXT")));
    }
}

void OnlineWebEditorTest::staffBoxFromTheTypeList()
{
    // The entries are separated here by a semicolon and a space, where init() uses a bare comma;
    // both forms must be understood.
    m_office->options->set(m_office->db, QStringLiteral("WebUserEditorStaffAccess"),
                           QStringLiteral("Member; Staff"));
    {
        EditorUnderTest t(options(), 901);
        // isHidden() reports whether the box itself was hidden, which also works while the window
        // has not been shown. isVisible() would be false for every child of such a window.
        QVERIFY(!t.editor->OfficeStaffCBX->isHidden());
    }
    // The option is changed before a second editor is built, and the first one is already gone
    // with its block, so the result comes from the new value alone.
    m_office->options->set(m_office->db, QStringLiteral("WebUserEditorStaffAccess"),
                           QStringLiteral("Staff"));
    EditorUnderTest t(options(), 901);
    QVERIFY(t.editor->OfficeStaffCBX->isHidden());
    // The boxes shown stack from the top in their order, 30 apart; the administrative-view box
    // is there only for administrators.
    QVERIFY(!t.editor->WebEnableCBX->isHidden());
    QVERIFY(t.editor->AdminViewCBX->isHidden());
    QCOMPARE(t.editor->ChangePasswordCBX->y() - t.editor->WebEnableCBX->y(), 30);
}

// The three sources are asked in the order OPTION_WEB, OPTIONS, OPTION_VALUE, and the first one
// that has a row decides. An empty string in the first two columns means no row is inserted there;
// the third value is written even when empty.
void OnlineWebEditorTest::alternateUserNameOption_data()
{
    QTest::addColumn<QString>("optionWeb");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("optionValue");
    QTest::addColumn<bool>("allowed");
    // The two tables contradict each other on purpose: False in OPTION_WEB must win over True in
    // OPTIONS, and the next row checks the reverse.
    QTest::newRow("portal table says False") << "False"
                                             << "True"
                                             << "" << false;
    QTest::newRow("portal table says True") << "True"
                                            << "False"
                                            << "" << true;
    QTest::newRow("older table decides") << ""
                                         << "True"
                                         << "False" << true;
    QTest::newRow("older table says False") << ""
                                            << "False"
                                            << "True" << false;
    QTest::newRow("then the option values") << ""
                                            << ""
                                            << "True" << true;
    // The comparison is case-sensitive: "TRUE" is not "True", so the option counts as off.
    QTest::newRow("values compare as written") << ""
                                               << ""
                                               << "TRUE" << false;
}

void OnlineWebEditorTest::alternateUserNameOption()
{
    QFETCH(QString, optionWeb);
    QFETCH(QString, options);
    QFETCH(QString, optionValue);
    QFETCH(bool, allowed);
    if (!optionWeb.isEmpty())
        facadetest::run(m_office->db, QStringLiteral("INSERT INTO OPTION_WEB (OPTION_CODE, "
                                                     "OPTION_VALUE) VALUES "
                                                     "('WebAllowAlternateUserName', '%1')")
                                          .arg(optionWeb));
    if (!options.isEmpty())
        facadetest::run(m_office->db, QStringLiteral("INSERT INTO OPTIONS (OPTIONCODE, "
                                                     "OPTIONVALUE) VALUES "
                                                     "('WEBALLOWALTERNATEUSERNAME', '%1')")
                                          .arg(options));
    // A row for this code may already exist, so the statement updates it or inserts it, matched by
    // OPTION_CODE alone. All three tables are filled before the editor is built.
    facadetest::run(m_office->db, QStringLiteral("UPDATE OR INSERT INTO OPTION_VALUE "
                                                 "(OPTION_CODE, OPTION_VALUE) VALUES "
                                                 "('WEBALLOWALTERNATEUSERNAME', '%1') MATCHING "
                                                 "(OPTION_CODE)")
                                      .arg(optionValue));
    // The fetched QString named options hides the method of that name, hence the explicit this.
    EditorUnderTest t(this->options(), 903);
    QCOMPARE(t.editor->GetOptionWebAllowAlternateUserName(), allowed);
    QCOMPARE(t.editor->AllowAlternateUsername(), allowed);
    // Allowed: the user name edit gives way to how the member logs in.
    QCOMPARE(t.editor->WebuserNameEdit->isHidden(), allowed);
    if (allowed)
        QCOMPARE(t.editor->WebUserNameDetailLabel->Caption(),
                 QStringLiteral("Use email: cy@x.test"));
    // Takes the row out again so that the value of the last data row does not decide the option
    // for later tests.
    facadetest::run(m_office->db, QStringLiteral("DELETE FROM OPTION_VALUE WHERE OPTION_CODE = "
                                                 "'WEBALLOWALTERNATEUSERNAME'"));
}

void OnlineWebEditorTest::noAccountRow()
{
    EditorUnderTest t(options(), 902);
    TWebUserEditorForm *e = t.editor;
    // Each box stands for a bit in the account row, so with no row there is nothing a click could
    // change. Account creation is the one action left enabled.
    for (TCheckBox *box : {e->WebEnableCBX, e->AdminViewCBX, e->ChangePasswordCBX,
                           e->OfficeStaffCBX, e->BusinessRepCBX, e->EarlyAccessCBX,
                           e->TwoFactorAuthCBX, e->BidDisableCBX, e->DuesDisableCBX})
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    QVERIFY(!e->WebpasswordEdit->isEnabled());
    QVERIFY(!e->ResetPasswordBtn->isEnabled());
    QVERIFY(e->WebAccountBtn->isEnabled());
    // The text is empty here and not the mask, so the mask also tells staff that an account
    // exists.
    QCOMPARE(e->WebpasswordEdit->Text(), QString());
    // Without a user name the activity lists stay closed.
    QVERIFY(!e->WebActivitySDS->Active());
    QVERIFY(!e->WebSessionHistorySDS->Active());
    QVERIFY(!e->WebRequestSDS->Active());
}

void OnlineWebEditorTest::boxClicksSetAndClearBits()
{
    // The editor opens on another member first, so that Ann's boxes are set by a move between rows
    // and not by the form's opening.
    EditorUnderTest t(options(), 904);
    TWebUserEditorForm *e = t.editor;
    // Moving to Ann sets her boxes from her flags without touching the row.
    t.goTo(901);
    // Setting a box from code must not count as a user's click, or just looking at a member would
    // put the row into edit mode. ProgrammerChangingBoxes() marks that phase and has to be false
    // again afterwards, or real clicks would be ignored.
    QCOMPARE(e->WebUserSDS->State(), dsBrowse);
    QVERIFY(e->WebEnableCBX->Checked());
    QVERIFY(!e->ChangePasswordCBX->Checked());
    QVERIFY(!e->ProgrammerChangingBoxes());
    TField *flags = e->WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"));
    // Despite its name, this box is ticked while bit 1 is set. Ann starts with 65536 + 4096 + 1 =
    // 69633, and the click clears the 1, leaving 69632.
    e->WebEnableCBX->click();
    QCOMPARE(e->WebUserSDS->State(), dsEdit);
    QCOMPARE(flags->AsInteger(), 65536 + 4096);
    // This box sets bit 4, giving 69636. The bits 65536 and 4096 must come through both clicks
    // untouched.
    e->ChangePasswordCBX->click();
    QCOMPARE(flags->AsInteger(), 65536 + 4096 + 4);
    QVERIFY(e->SaveButton->isEnabled());
    e->SaveButtonClick(e->SaveButton);
    QCOMPARE(value(QStringLiteral(
                 "SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'")),
             QString::number(65536 + 4096 + 4));
    // After the save, a further click sets bit 1 again (69637). Reverting must return to the saved
    // 69636, not to the flags first loaded, and must untick the box along with the field.
    e->WebEnableCBX->click();
    QCOMPARE(flags->AsInteger(), 65536 + 4096 + 4 + 1);
    e->RevertButtonClick(e->RevertButton);
    QCOMPARE(flags->AsInteger(), 65536 + 4096 + 4);
    QVERIFY(!e->WebEnableCBX->Checked());
}

// "mine" is the object name of a box to click, or "typed" for a password entry. "theirs" is the
// SET clause the other workstation runs. "flags" and "password" are what the row must hold after
// the save, where "theirs unchanged" and "hash" are markers and other text is compared literally.
void OnlineWebEditorTest::anotherWorkstationChangedTheRow_data()
{
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("password");
    // Ann's starting flags, 69633. In the first row their + 64 and the click's + 4 must both
    // survive, giving 69701; writing back the whole number held by the editor would lose the 64.
    const int ann = 65536 + 4096 + 1;
    // Their office-staff bit stays; only the bits this user clicked change.
    QTest::newRow("both set a bit")
        << "ChangePasswordCBX"
        << "OVERRIDE_FLAGS = OVERRIDE_FLAGS + 64" << ann + 64 + 4 << "theirs unchanged";
    // Clearing has to merge as well: 69633 - 1 + 64 = 69696.
    QTest::newRow("mine clears, theirs sets")
        << "WebEnableCBX"
        << "OVERRIDE_FLAGS = OVERRIDE_FLAGS + 64" << ann - 1 + 64 << "theirs unchanged";
    // A password changed there is kept, and so are the storage flags that go with it.
    QTest::newRow("their password and flags")
        << "WebEnableCBX"
        << "WEB_USER_PASSWORD = 'OTHER', OVERRIDE_FLAGS = 0" << 0 << "OTHER";
    // Only the password changed there, so the click's bit 4 is added to the flags as they were:
    // 69633 + 4 = 69637.
    QTest::newRow("their password only") << "ChangePasswordCBX"
                                         << "WEB_USER_PASSWORD = 'OTHER'" << ann + 4 << "OTHER";
    // A password typed here is written (as the hash) while their flags are merged.
    QTest::newRow("my password, their flags")
        << "typed"
        << "OVERRIDE_FLAGS = OVERRIDE_FLAGS + 64" << ann + 64 << "hash";
    // A login there (session and time) is no conflict with a click here.
    QTest::newRow("their login")
        << "ChangePasswordCBX"
        << "CURRENT_SESSION_ID = 'S9', LAST_WEB_REQUEST = CURRENT_TIMESTAMP" << ann + 4
        << "theirs unchanged";
}

void OnlineWebEditorTest::anotherWorkstationChangedTheRow()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(int, flags);
    QFETCH(QString, password);
    EditorUnderTest t(options(), 901);
    TWebUserEditorForm *e = t.editor;
    // Read before either side writes, so that "theirs unchanged" can be checked against the value
    // really stored.
    const QString before = value(QStringLiteral(
        "SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'"));
    if (mine == QLatin1String("typed")) {
        e->WebUserSDS->Edit();
        e->WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))
            ->SetAsString(QStringLiteral("Typed2024"));
    } else {
        // The box is looked up by its object name, so the names in the data rows must match those
        // the form gives its boxes. click() runs the same handler as a user's click.
        e->findChild<TCheckBox *>(mine)->click();
    }
    // The edit must be open before the other workstation writes: the editor then still holds the
    // old values, and the save has a conflict to resolve.
    QCOMPARE(e->WebUserSDS->State(), dsEdit);
    // The other workstation writes and commits through a connection of its own.
    facadetest::run(m_office->db, QStringLiteral("UPDATE WEB_USER SET ") + theirs +
                                      QStringLiteral(" WHERE WEB_USER_NAME = 'ANN@X.TEST'"));
    // No prompt is scripted, so the merge has to finish without asking; cleanup() would report a
    // message shown here.
    e->SaveButtonClick(e->SaveButton);
    QCOMPARE(e->WebUserSDS->State(), dsBrowse);
    QCOMPARE(value(QStringLiteral(
                 "SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'")),
             QString::number(flags));
    const QString stored = value(QStringLiteral(
        "SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'"));
    // For "hash" the expected value is computed with 65536, the storage flag that is still set in
    // the merged flags of that row.
    if (password == QLatin1String("theirs unchanged"))
        QCOMPARE(stored, before);
    else if (password == QLatin1String("hash"))
        QCOMPARE(stored, PreparePassword(QStringLiteral("Typed2024"), 65536));
    else
        QCOMPARE(stored, password);
    // The row on screen is the row in the database.
    QCOMPARE(e->WebUserSDS->FieldByName(QStringLiteral("OVERRIDE_FLAGS"))->AsInteger(), flags);
    QCOMPARE(e->WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))->AsString(), stored);
}

void OnlineWebEditorTest::checksBeforeWriting()
{
    EditorUnderTest t(options(), 901);
    TWebUserEditorForm *e = t.editor;
    struct Case
    {
        const char *field, *value;
        QString message;
    };
    // Each case breaks one rule in one field: a blank name, a blank password, and a name that is
    // already in use.
    const Case cases[] = {
        {"WEB_USER_NAME", "", wumsg::SNameBlank},
        {"WEB_USER_PASSWORD", "", wumsg::SPasswordBlank},
        {"WEB_USER_NAME", "CLEAR", wumsg::SNameExists.arg(QStringLiteral("CLEAR"))},
    };
    for (const Case &c : cases) {
        e->WebUserSDS->Edit();
        e->WebUserSDS->FieldByName(QLatin1String(c.field))->SetAsString(QLatin1String(c.value));
        // The handler is called directly, so the exception comes back to this catch and does not
        // go through Application->OnException, where cleanup() would count it as an error.
        try {
            e->SaveButtonClick(e->SaveButton);
            QFAIL(c.field);
        } catch (const Exception &ex) {
            QCOMPARE(ex.Message(), c.message);
        }
        // A refused save leaves the row in edit mode, so the entry can be corrected. The revert
        // then drops it, and the next case begins with the stored row.
        QCOMPARE(e->WebUserSDS->State(), dsEdit);
        e->RevertButtonClick(e->RevertButton);
    }
    // A password staff type in is stored as the portal's hash.
    e->WebUserSDS->Edit();
    e->WebUserSDS->FieldByName(QStringLiteral("WEB_USER_PASSWORD"))
        ->SetAsString(QStringLiteral("Typed9"));
    e->SaveButtonClick(e->SaveButton);
    QCOMPARE(value(QStringLiteral(
                 "SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE WEB_USER_NAME = 'ANN@X.TEST'")),
             PreparePassword(QStringLiteral("Typed9"), 65536));
}

void OnlineWebEditorTest::creationWithoutEmail()
{
    EditorUnderTest t(options(), 902);
    // Cancel at the warning: nothing is written.
    m_prompts.expectMessage(mrCancel, wumsg::SEmailInvalid2);
    m_prompts.expectMessage(mrOk, wumsg::SNotCreated);
    t.editor->WebAccountBtnClick(t.editor->WebAccountBtn);
    QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM WEB_USER WHERE MEMBER_TABLE_ID = 902")),
             QStringLiteral("0"));
    // Yes: the account is made and, with no mail sent, staff are told the password.
    m_prompts.expectMessage(mrYes, wumsg::SEmailInvalid1);
    m_prompts.expectMessage(mrOk, wumsg::SPasswordSetTo);
    t.editor->WebAccountBtnClick(t.editor->WebAccountBtn);
    // The expected text leaves out the generated password, so the full message is fetched
    // afterwards to read it.
    const QString told = m_prompts.messageTexts().last();
    QVERIFY2(told.contains(wumsg::SConfirmationNotSent + QStringLiteral(". The user")),
             qPrintable(told));
    const QString password = toldPassword(told);
    // Checking the length first also catches a message in which no password was found, as
    // toldPassword() then returns an empty string.
    QCOMPARE(password.size(), online::GeneratedWebPasswordLength);
    QCOMPARE(value(QStringLiteral("SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE MEMBER_TABLE_ID "
                                  "= 902")),
             PreparePassword(password, 65536));
    // 65536 goes with the hashed password and 4 is the bit of ChangePasswordCBX, 65540 together: a
    // password told by staff has to be replaced by the member.
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE MEMBER_TABLE_ID = "
                                  "902")),
             QString::number(65536 + 4));
    // With no address to build on, the user name is one to five digits followed by the fixed
    // domain. The digits are not predictable, so only the form is checked.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{1,5}@UNION\\.TEST$"))
                .match(value(QStringLiteral(
                    "SELECT WEB_USER_NAME FROM WEB_USER WHERE MEMBER_TABLE_ID = 902")))
                .hasMatch());
    QVERIFY(webaccounttest::CapturingEmailForm::Sent.isEmpty());
    // The clear password must not stay in the form once staff have been told it.
    QVERIFY(t.editor->NewPassword().isEmpty());
    QVERIFY(!t.editor->WebAccountBtn->isEnabled());
    // The button is disabled by now, but calling its handler directly reaches the handler's own
    // check, which must refuse a second account.
    m_prompts.expectMessage(mrOk, wumsg::SAccountExists);
    t.editor->WebAccountBtnClick(t.editor->WebAccountBtn);
}

void OnlineWebEditorTest::creationWithTakenNames()
{
    // Case-sensitive passwords add 32768 to the storage flag: 65536 + 32768 = 98304. The hash is
    // computed with that same value, so flags and password have to be written together.
    m_office->options->set(m_office->db, QStringLiteral("WebPasswordCaseSensitive"),
                           QStringLiteral("True"));
    EditorUnderTest t(options(), 903);
    // The default name is the member's address in capitals. It is taken, so the suffix _2 is
    // added, and staff are told both names before the confirmation.
    m_prompts.expectMessage(mrOk, wumsg::SDefaultNameTaken.arg(QStringLiteral("CY@X.TEST"),
                                                               QStringLiteral("CY@X.TEST_2")));
    m_prompts.expectMessage(mrOk, wumsg::SPasswordSet + QStringLiteral("cy@x.test"));
    t.editor->WebAccountBtnClick(t.editor->WebAccountBtn);
    QCOMPARE(value(QStringLiteral("SELECT WEB_USER_NAME FROM WEB_USER WHERE MEMBER_TABLE_ID = "
                                  "903")),
             QStringLiteral("CY@X.TEST_2"));
    // The mail went through the e-mail report routine; the body tells name and password.
    const auto &sent = webaccounttest::CapturingEmailForm::Sent;
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].To, QStringLiteral("cy@x.test"));
    QCOMPARE(sent[0].Subject, wumsg::SNewAccountSubject);
    QVERIFY(sent[0].Body.startsWith(
        QStringLiteral("Your new web account has been created. Your user name is CY@X.TEST_2 ")));
    const QString password = toldPassword(sent[0].Body);
    QCOMPARE(value(QStringLiteral("SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE MEMBER_TABLE_ID "
                                  "= 903")),
             PreparePassword(password, 98304));
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE MEMBER_TABLE_ID = "
                                  "903")),
             QString::number(98304 + 4));
    // Once the mail has gone out, the password belongs in the mail only. Every message shown is
    // joined into one text, so none of them can contain it.
    QVERIFY(!m_prompts.messageTexts().join(QLatin1Char('\n')).contains(password));
}

void OnlineWebEditorTest::resetKeepsOtherFlags()
{
    EditorUnderTest t(options(), 901);
    // Disabled access and bidding stay as they were; the portal asks for a new password.
    m_prompts.expectMessage(mrOk, wumsg::SPasswordReset + QStringLiteral("ann@x.test"));
    t.editor->ResetPasswordBtnClick(t.editor->ResetPasswordBtn);
    // Ann's flags were 69633; the reset adds just 4, giving 69637. Writing fresh flags as account
    // creation does would lose the 1 and the 4096.
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE MEMBER_TABLE_ID = "
                                  "901")),
             QString::number(1 + 4096 + 65536 + 4));
    const auto &sent = webaccounttest::CapturingEmailForm::Sent;
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].Subject, wumsg::SResetSubject);
    QVERIFY(sent[0].Body.startsWith(QStringLiteral("Your Password has been reset.")));
    const QString stored =
        value(QStringLiteral("SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE MEMBER_TABLE_ID = 901"));
    QCOMPARE(stored.size(), 35);
    // The password is taken from the mail and hashed again, which proves that the member was told
    // the one actually stored.
    QCOMPARE(stored, PreparePassword(toldPassword(sent[0].Body), 65536));
    // The older clear-text account is hashed by its reset; a refused mail shows the password.
    webaccounttest::CapturingEmailForm::Refuse = true;
    t.goTo(904);
    m_prompts.expectMessage(mrOk, wumsg::SPasswordResetTo);
    t.editor->ResetPasswordBtnClick(t.editor->ResetPasswordBtn);
    const QString told = m_prompts.messageTexts().last();
    QCOMPARE(value(QStringLiteral("SELECT WEB_USER_PASSWORD FROM WEB_USER WHERE MEMBER_TABLE_ID "
                                  "= 904")),
             PreparePassword(toldPassword(told), 65536));
    // The reset must set 65536 together with the hash, or the new password would still be treated
    // as clear text.
    QCOMPARE(value(QStringLiteral("SELECT OVERRIDE_FLAGS FROM WEB_USER WHERE MEMBER_TABLE_ID = "
                                  "904")),
             QString::number(65536 + 4));
    // Without an account there is nothing to reset.
    t.goTo(902);
    m_prompts.expectMessage(mrOk, wumsg::SResetNoAccount);
    t.editor->ResetPasswordBtnClick(t.editor->ResetPasswordBtn);
}

void OnlineWebEditorTest::activityWithoutDues()
{
    EditorUnderTest t(options(), 901);
    TDataSet *activity = t.editor->WebActivitySDS;
    QVERIFY(activity->Active());
    // The inner parentheses keep the commas of the braced list from being read as separate macro
    // arguments. The rows run from newest to oldest.
    QCOMPARE(
        actions(activity),
        (QStringList{QStringLiteral("/mystery"), QStringLiteral("Changed Password"),
                     QStringLiteral("Payment Button Clicked"), QStringLiteral("New Session Login"),
                     QStringLiteral("New Session Login")}));
    activity->Last();
    // The failed login: no session id, no requests, a year ago.
    QCOMPARE(activity->FieldByName(QStringLiteral("RECORD_TYPE"))->AsString(),
             QStringLiteral("SESSION"));
    QCOMPARE(activity->FieldByName(QStringLiteral("Successful"))->AsString(), QStringLiteral("F"));
    QCOMPARE(activity->FieldByName(QStringLiteral("SessionAgeDisplay"))->AsString(),
             QStringLiteral("1 years"));
    // The request tab follows the current row: a session without requests hides it, while the
    // session tab stays.
    QVERIFY(!t.editor->RequestTabSheet->TabVisible());
    QVERIFY(t.editor->SessionTabSheet->TabVisible());
    activity->Prior();
    QCOMPARE(activity->FieldByName(QStringLiteral("Successful"))->AsString(), QStringLiteral("T"));
    QCOMPARE(activity->FieldByName(QStringLiteral("SessionAgeDisplay"))->AsString(),
             QStringLiteral("6 months"));
    // With dues switched off the payment tab stays hidden on every row, including the one for the
    // payment button.
    for (activity->First(); !activity->Eof(); activity->Next())
        QVERIFY(!t.editor->PaymentTabSheet->TabVisible());
    // The loop ends past the last row, so the cursor must return to the top before the first row's
    // tabs are checked.
    activity->First();
    QVERIFY(t.editor->RequestTabSheet->TabVisible());
    // The older lists follow: the newest login and its requests.
    QCOMPARE(t.editor->WebSessionHistorySDS->RecordCount(), 2);
    QCOMPARE(t.editor->WebRequestSDS->RecordCount(), 3);
}

void OnlineWebEditorTest::activityWithDuesAndColours()
{
    m_office->options->set(m_office->db, QStringLiteral("WebDuesEnabled"), QStringLiteral("True"));
    EditorUnderTest t(options(), 901);
    // The colours are read from painted pixels, so unlike the other tests this one needs the
    // window really on screen.
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    TDataSet *activity = t.editor->WebActivitySDS;
    // The five rows seen without dues, plus one purchase.
    QCOMPARE(activity->RecordCount(), 6);
    QVERIFY(activity->Locate(QStringLiteral("RECORD_TYPE"), Variant(QStringLiteral("PURCHASE"))));
    QCOMPARE(activity->FieldByName(QStringLiteral("ActionType"))->AsString(),
             wumsg::SPurchaseAttempt);
    QCOMPARE(activity->FieldByName(QStringLiteral("GATEWAY_MESSAGE"))->AsString(),
             QStringLiteral("Approved"));
    QVERIFY(t.editor->PaymentTabSheet->TabVisible());
    // RecNo() counts from 1 and the grid model's rows from 0. The row is noted now because First()
    // moves the cursor away, which also keeps the current-row marking off the row to be sampled.
    const int purchaseRow = activity->RecNo() - 1;
    activity->First();

    TzbvDBGrid *grid = t.editor->WebActivityGrid;
    // Pending events are handled first so that the grid has repainted. The pixel lies 3 from the
    // right edge of column 1, at mid height, to hit the background and not the text.
    auto colourOf = [grid](int row) {
        QApplication::processEvents();
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        return grid->viewport()->grab().toImage().pixelColor(cell.right() - 3, cell.center().y());
    };
    QCOMPARE(colourOf(purchaseRow), QColor(0xE7, 0xFF, 0xE7));
    // Row 5 is the last of the six, the failed login.
    QCOMPARE(colourOf(5), QColor(0xE0, 0xF0, 0xFF));
    // Highlighting the first row's session greys the failed login, which is not of it.
    t.editor->HighlightSessionBtn->click();
    QVERIFY(t.editor->HighlightSessionWebActivityMode());
    QCOMPARE(t.editor->HighlightedSessionId(), QStringLiteral("S1"));
    QVERIFY(!t.editor->HighlightSessionBtn->isEnabled());
    QVERIFY(!t.editor->CancelHighlightBtn->isHidden());
    QCOMPARE(colourOf(5), QColor(0xAA, 0xAA, 0xAA));
    // The purchase is not greyed: it changes from the pale green to the full one while the
    // highlight is on.
    QCOMPARE(colourOf(purchaseRow), QColor(0x00, 0xFF, 0x00));
    // Cancelling must bring back the ordinary colour as well as the mode flag, so the failed login
    // is sampled once more.
    t.editor->CancelHighlightBtn->click();
    QVERIFY(!t.editor->HighlightSessionWebActivityMode());
    QCOMPARE(colourOf(5), QColor(0xE0, 0xF0, 0xFF));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(OnlineWebEditorTest)
#include "tst_onl_webeditor.moc"
