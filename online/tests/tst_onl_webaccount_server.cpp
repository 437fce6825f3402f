// Two workstations on a Firebird server: another one takes the new account's user name between
// the editor's look-up and its insert; the unique key catches it and staff are told who holds
// the name.

#include "WebEditorFixture.h"

#include "online/core/WebUserAccounts.h"

using namespace webeditortest;

namespace tst_onl_webaccount_server {

/// Takes the name the editor's check before writing just found free, through a connection of
/// its own, before the editor inserts its row.
class RacedEditor : public TWebUserEditorForm
{
public:
    RacedEditor(const testsupport::TestDatabase &db) : m_db(db) {}

    bool ValidWebUserRecord() override
    {
        if (!TWebUserEditorForm::ValidWebUserRecord())
            return false;
        fb::Attachment other = m_db.attach();
        fb::Transaction t(other);
        other.execute(t,
                      QStringLiteral("INSERT INTO WEB_USER (WEB_USER_NAME, WEB_USER_PASSWORD, "
                                     "OVERRIDE_FLAGS, MEMBER_TABLE_ID) VALUES (?, 'x', 0, 950)"),
                      {WebUserSDS->FieldByName(QStringLiteral("WEB_USER_NAME"))->AsString()});
        t.commit();
        return true;
    }

private:
    const testsupport::TestDatabase &m_db;
};

} // namespace tst_onl_webaccount_server

class OnlineWebAccountServerTest : public QObject
{
    Q_OBJECT

private slots:
    void nameTakenBetweenLookUpAndInsert();
};

void OnlineWebAccountServerTest::nameTakenBetweenLookUpAndInsert()
{
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    {
        Office office(testsupport::TestDatabase::Where::OnServer);
        office.load();
        facadetest::run(office.db, QStringLiteral("DELETE FROM WEB_USER WHERE WEB_USER_NAME "
                                                  "STARTING WITH 'CY@'"));
        auto *editor = new tst_onl_webaccount_server::RacedEditor(office.db);
        EditorUnderTest t(office.options->options.get(), 903, editor);
        prompts.expectMessage(mrOk, webuser_messages::SInUseBy.arg(QStringLiteral("CY@X.TEST")) +
                                        QStringLiteral("\r\n\r\nZed, Zoe Q(7750)"));
        editor->WebAccountBtnClick(editor->WebAccountBtn);
        QCOMPARE(office.value(QStringLiteral("SELECT COUNT(*) FROM WEB_USER WHERE WEB_USER_NAME "
                                             "= 'CY@X.TEST'")),
                 QStringLiteral("1"));
        QCOMPARE(office.value(QStringLiteral("SELECT MEMBER_TABLE_ID FROM WEB_USER WHERE "
                                             "WEB_USER_NAME = 'CY@X.TEST'")),
                 QStringLiteral("950"));
        QVERIFY(webaccounttest::CapturingEmailForm::Sent.isEmpty());
        QCOMPARE(editor->Mode(), wueNone);
        QVERIFY(editor->NewPassword().isEmpty());
        if (editor->Editing())
            editor->RevertButtonClick(editor->RevertButton);
    }
    QVERIFY2(prompts.unexpectedCount() == 0 && prompts.pendingCount() == 0,
             qPrintable(prompts.unexpectedReport()));
    SetPromptService(nullptr);
}

QTEST_MAIN(OnlineWebAccountServerTest)
#include "tst_onl_webaccount_server.moc"
