// The program's e-mail forms on a fresh database: TzbvEmailForm's defaults without rows in
// OPTIONS and its settings saved there and read back, an unreadable stored password, the
// automatic e-mail store in OPTION_VALUE (rows only where needed) and the global-options form.

#include "comms/CustYvqAutoEmail.h"
#include "comms/CustYvqEmail.h"
#include "comms/zbvEMail.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Statement.h"
#include "platform/ui/StdCtrls.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

/// The value of `code` in `table` (OPTIONS or OPTION_VALUE), or nullopt without a row.
std::optional<QString> rowValue(const testsupport::TestDatabase &db, const QString &table,
                                const QString &code)
{
    // Each call opens its own attachment and transaction, so it sees what the forms have committed
    // rather than values they still hold in memory.
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    // The two tables spell their columns differently, hence two statements; a table name other
    // than OPTIONS falls through to OPTION_VALUE. Both sides are upper-cased, so the code matches
    // whatever case it was stored in.
    const QString sql =
        table == QLatin1String("OPTIONS")
            ? QStringLiteral("SELECT OPTIONVALUE FROM OPTIONS WHERE UPPER(OPTIONCODE) = UPPER(?)")
            : QStringLiteral(
                  "SELECT OPTION_VALUE FROM OPTION_VALUE WHERE UPPER(OPTION_CODE) = UPPER(?)");
    fb::Statement s(a, t, sql);
    s.setValues({code});
    fb::ResultSet c = s.openCursor();
    // A missing row gives nullopt while a row with empty text gives an empty string;
    // autoStoreWritesOnlyNeededRows relies on telling the two apart.
    if (!c.fetchNext())
        return std::nullopt;
    return c.asString(0);
}

} // namespace

class MailOptionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Declared after m_db, so it is also destroyed first if cleanupTestCase() has not already
    // reset it.
    std::unique_ptr<facadetest::Connected> m_c;
    // Stands in for the message boxes: a test queues the message it expects, and others are
    // counted as unexpected.
    ScriptedPromptService m_prompts;
    QTemporaryDir m_registry;

    // The form is created without an owner, so the returned pointer alone deletes it. Tests put
    // the first form in an inner block so that it is gone before a second one reads the values
    // back.
    template <class Form> std::unique_ptr<Form> makeForm()
    {
        return std::unique_ptr<Form>(TForm::Create<Form>(nullptr));
    }

private slots:
    void initTestCase()
    {
        // The prompt service and the registry directory are global settings, so they are in place
        // before the first form is created.
        SetPromptService(&m_prompts);
        TRegistry::SetStorageDirectory(m_registry.path());
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        // The connection goes before the database it was built on. The prompt service is cleared
        // because it points at a member of this object.
        m_c.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    // Runs before each test, so no test sees rows saved by an earlier one. OPTIONS is emptied,
    // whereas OPTION_VALUE loses just its AutoEMail rows and keeps the others.
    void init()
    {
        m_prompts.clear();
        facadetest::run(*m_db, QStringLiteral("DELETE FROM OPTIONS"));
        facadetest::run(
            *m_db, QStringLiteral("DELETE FROM OPTION_VALUE WHERE OPTION_CODE LIKE 'AutoEMail%'"));
    }

    void programFormDefaultsWithoutRows()
    {
        auto form = makeForm<TzbvEmailForm>();
        QVERIFY(form->UseBCCMode());
        form->GetAllValuesFromStore();
        const TzbvMailMsg *m = form->zbvMailMsg();
        QCOMPARE(m->MailMethod(), 2);
        QCOMPARE(m->Port(), 587);
        QCOMPARE(m->UseEncryption(), true);
        QCOMPARE(m->From(), MailSettings().RelayFrom);
        QCOMPARE(m->MailHost(), MailSettings().RelayHost);
        QCOMPARE(m->UserName(), MailSettings().RelayUser);
        // Without a row the HELO name falls back to the relay's user name, not to its host name.
        QCOMPARE(m->HeloName(), MailSettings().RelayUser);
        QCOMPARE(m->Password(), QString());
    }

    void programFormSavesWhereItReads()
    {
        {
            // Port 465, no encryption and method 4 all differ from the defaults 587, true and 2,
            // so a second form that ignored the saved rows would fail the checks below.
            auto form = makeForm<TzbvEmailForm>();
            form->GetAllValuesFromStore();
            TzbvMailMsg *m = form->zbvMailMsg();
            m->SetMailHost(QStringLiteral("smtp.local12.org"));
            m->SetUserName(QStringLiteral("clerk@local12.org"));
            m->SetPassword(QStringLiteral("s3cret-Pa55"));
            m->SetFrom(QStringLiteral("office@local12.org"));
            m->SetPort(465);
            m->SetUseEncryption(false);
            m->SetMailMethod(4);
            form->SaveAllValuesToStore();
        }
        QCOMPARE(rowValue(*m_db, QStringLiteral("OPTIONS"), QStringLiteral("EMailServer")),
                 std::optional<QString>(QStringLiteral("smtp.local12.org")));
        const std::optional<QString> password =
            rowValue(*m_db, QStringLiteral("OPTIONS"), QStringLiteral("EMailPassword"));
        // The row must exist and hold something, but not the readable start of the password. The
        // optional is tested first because the later operands dereference it.
        QVERIFY(password && !password->isEmpty() && !password->contains(QLatin1String("s3cret")));

        auto form = makeForm<TzbvEmailForm>();
        form->GetAllValuesFromStore();
        const TzbvMailMsg *m = form->zbvMailMsg();
        QCOMPARE(m->MailHost(), QStringLiteral("smtp.local12.org"));
        QCOMPARE(m->UserName(), QStringLiteral("clerk@local12.org"));
        QCOMPARE(m->Password(), QStringLiteral("s3cret-Pa55"));
        QCOMPARE(m->From(), QStringLiteral("office@local12.org"));
        QCOMPARE(m->Port(), 465);
        QCOMPARE(m->UseEncryption(), false);
        QCOMPARE(m->MailMethod(), 4);
    }

    void unreadablePasswordWarns()
    {
        // Written with SQL, past the form's own save, which would have stored a value it can
        // decode again.
        facadetest::run(*m_db, QStringLiteral("INSERT INTO OPTIONS (OPTIONCODE, OPTIONVALUE) "
                                              "VALUES ('EMailPassword', 'not-a-cipher')"));
        auto form = makeForm<TzbvEmailForm>();
        // Queued before the load, since the load itself brings up the message. The zero count
        // afterwards shows that no other prompt appeared, and the password ends up empty instead
        // of holding the undecoded text.
        m_prompts.expectMessage(mrOk, SStoredPasswordUnreadable);
        form->GetAllValuesFromStore();
        QCOMPARE(m_prompts.unexpectedCount(), 0);
        QCOMPARE(form->zbvMailMsg()->Password(), QString());
    }

    void autoStoreWritesOnlyNeededRows()
    {
        {
            // This form has defaults of its own, method 4 and port 25, where the program's form
            // has 2 and 587.
            auto form = makeForm<TCustomYvqAutoEmailForm>();
            form->GetAllValuesFromStore();
            TzbvMailMsg *m = form->zbvMailMsg();
            QCOMPARE(m->MailMethod(), 4);
            QCOMPARE(m->Port(), 25);
            m->SetMailHost(QStringLiteral("smtp.local12.org"));
            m->SetUserName(QStringLiteral("auto@local12.org"));
            m->SetPassword(QStringLiteral("pw"));
            // A time containing a space is quoted in the comma-separated list, and one without is
            // not. The text must reach the store and come back unchanged, quotes included.
            form->TriggerTimeEdit->SetText(QStringLiteral("\"3:00 AM\",13:00"));
            form->SaveAllValuesToStore();
        }
        const auto value = [this](const char *code) {
            return rowValue(*m_db, QStringLiteral("OPTION_VALUE"), QString::fromLatin1(code));
        };
        // Port, method and encryption were left at their defaults, so saving must add no row for
        // them; port 25 stays implied.
        QCOMPARE(value("AutoEMailPort"), std::nullopt);
        QCOMPARE(value("AutoEMailMethod"), std::nullopt);
        QCOMPARE(value("AutoEMailUseEncryption"), std::nullopt);
        QCOMPARE(value("AutoEMailHost"),
                 std::optional<QString>(QStringLiteral("smtp.local12.org")));
        QCOMPARE(value("AutoEMailTimes"),
                 std::optional<QString>(QStringLiteral("\"3:00 AM\",13:00")));

        {
            auto form = makeForm<TCustomYvqAutoEmailForm>();
            form->GetAllValuesFromStore();
            TzbvMailMsg *m = form->zbvMailMsg();
            QCOMPARE(m->MailHost(), QStringLiteral("smtp.local12.org"));
            QCOMPARE(m->Password(), QStringLiteral("pw"));
            QCOMPARE(form->TriggerTimeEdit->Text(), QStringLiteral("\"3:00 AM\",13:00"));
            // Two opposite cases: the user name already has a row, so clearing it must leave an
            // empty value there rather than the old name, while the port moves from its default 25
            // to 2525 and now needs a row.
            m->SetUserName(QString());
            m->SetPort(2525);
            form->SaveAllValuesToStore();
        }
        QCOMPARE(value("AutoEMailUserName"), std::optional<QString>(QString()));
        QCOMPARE(value("AutoEMailPort"), std::optional<QString>(QStringLiteral("2525")));
    }

    void globalOptionsFormRoundTrip()
    {
        TzbvNoFormOptions options;
        options.setObjectName(QStringLiteral("Options"));
        // The catalogue options must exist before a form looks them up by name, and SetMainOptions
        // makes this object the one that GlobalOptionByName and both forms use.
        options::CreateCatalogueOptions(options);
        options.SetRegistryKey(QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Options"));
        SetMainOptions(&options);
        {
            auto form = makeForm<TCustYvqEmailForm>();
            QVERIFY(form->UseBCCMode());
            TzbvMailMsg *m = form->zbvMailMsg();
            m->SetMailMethod(2);
            m->SetMailHost(QStringLiteral("mail.local12.org"));
            m->SetUserName(QStringLiteral("clerk"));
            m->SetPassword(QStringLiteral("pw-1"));
            m->SetPort(587);
            m->SetUseEncryption(true);
            m->SetReplyToName(QStringLiteral("Local 12"));
            form->SaveAllValuesToStore();
        }
        // The option itself is inspected here, so the password must already be encoded when it
        // enters the options object.
        QVERIFY(!GlobalOptionByName(QStringLiteral("EMailPassword"))
                     ->AsString()
                     .contains(QLatin1String("pw-1")));
        auto form = makeForm<TCustYvqEmailForm>();
        form->GetAllValuesFromStore();
        const TzbvMailMsg *m = form->zbvMailMsg();
        QCOMPARE(m->MailMethod(), 2);
        QCOMPARE(m->MailHost(), QStringLiteral("mail.local12.org"));
        QCOMPARE(m->Password(), QStringLiteral("pw-1"));
        QCOMPARE(m->Port(), 587);
        QCOMPARE(m->UseEncryption(), true);
        QCOMPARE(m->ReplyToName(), QStringLiteral("Local 12"));
        SetMainOptions(nullptr);
    }
};

// The forms need a GUI application object, which this macro creates. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(MailOptionsTest)
#include "tst_mail_options.moc"
