// The channel configuration dialog offscreen on a fresh database: which gateway types and
// providers it offers, what Apply and Delete write (one unit, bound values, source rows
// following the channel through the cascading key), secrets in the settings grid, and a test
// message that goes straight to the gateway.

#include "comms/CommunicationsInstall.h"
#include "comms/CustzbvCommunicationsGateway.h"
#include "comms/GatewaysInstall.h"
#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/ChannelConfiguration.h"
#include "comms/core/CommunicationsService.h"
#include "comms/tests/FakeGateway.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Statement.h"
#include "shell/CustMAIN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

namespace tst_comms_channelform {

// The fixture, the service and each form get this same name, so what one of them writes is what
// the others read.
const QString ChannelFormDatabase = QStringLiteral("Tallyhall32Q");

QList<QStringList> tableRows(const testsupport::TestDatabase &db, const QString &sql)
{
    return db.queryRows(sql);
}

// Stores a channel by plain SQL, bypassing both the form and the service, so a service that is
// already running learns of it only after RefreshChannels. The values are positional: code, type
// and configuration must stay in the column order of the table. The channel row goes in before its
// source rows, which refer to it by code, and one commit covers them together.
void addChannel(const testsupport::TestDatabase &db, const QString &code, const QString &type,
                const QString &config, const QStringList &sources)
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    a.execute(t, QStringLiteral("insert into COMMUNICATION_CHANNEL values (?, ?, ?)"),
              {code, type, config});
    for (const QString &source : sources)
        a.execute(t, QStringLiteral("insert into COMMUNICATION_SOURCE_CHANNEL values (?, ?)"),
                  {code, source});
    t.commit();
}

} // namespace tst_comms_channelform

using namespace tst_comms_channelform;

// The tests share one database and one service for the whole run, while init puts the channel
// tables back to the same three channels before each test. A test builds its own form after
// arranging its rows, drives the form through its public methods, and then reads the tables
// directly to see what was really written.
class CommsChannelFormTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, so it has to go first. Members are destroyed in reverse order of
    // declaration, which agrees with the order in cleanupTestCase.
    std::unique_ptr<facadetest::Connected> m_c;
    std::unique_ptr<QObject> m_owner;
    // A plain pointer: the service is created with m_owner as its owner. It is null until
    // initTestCase has run and must not be used once m_owner is reset.
    TCommunicationsService *m_service = nullptr;

    // Gives a form that already lists the stored channels. Rows inserted after this call are not
    // in its list, so tests prepare their data first. The database name and the EmailAllowed
    // answer are set before LoadChannels. With the default of false the existing MAIL channel can
    // still be selected.
    std::unique_ptr<TCustZbvCommunicationsGateway> form(bool emailAllowed = false)
    {
        std::unique_ptr<TCustZbvCommunicationsGateway> f(
            TForm::Create<TCustZbvCommunicationsGateway>(nullptr));
        f->SetDatabaseName(ChannelFormDatabase);
        // Captured by value because the form keeps the callback after this function, and its
        // parameter, are gone.
        f->EmailAllowed = [emailAllowed] { return emailAllowed; };
        f->LoadChannels();
        return f;
    }
    // Selects by code rather than by a fixed row, so tests do not depend on list order. QVERIFY
    // returns from this helper only: an unknown code is recorded as a failure, but the calling
    // test carries on.
    void select(TCustZbvCommunicationsGateway &f, const QString &code)
    {
        const auto found = f.lbChannels->findItems(code, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        f.SelectChannel(f.lbChannels->row(found.first()));
    }
    // Sorted by code, which is what lets tests use fixed indexes. With the rows from init, [0] is
    // MAIL, [1] is TEXTS and [2] is TEXTS2, and field [2] of a row is its configuration. A test
    // that adds or renames a channel can shift these positions.
    QList<QStringList> channels()
    {
        return tableRows(*m_db, QStringLiteral("select COMMUNICATION_CHANNEL_CODE, "
                                               "COMMUNICATION_CHANNEL_TYPE, "
                                               "COMMUNICATION_CHANNEL_CONFIG from "
                                               "COMMUNICATION_CHANNEL order by 1"));
    }
    QList<QStringList> sources()
    {
        return tableRows(*m_db, QStringLiteral("select * from COMMUNICATION_SOURCE_CHANNEL "
                                               "order by 1, 2"));
    }

private slots:
    // The order matters: the database exists before the connection made on it, and the gateways
    // and services are installed before a service is asked for. The last check ties the globally
    // running service to the instance held here, so refreshing m_service refreshes the one that
    // other code looks up.
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, ChannelFormDatabase);
        InstallCommunicationsGateways();
        InstallCommunicationsServices();
        m_owner = std::make_unique<QObject>();
        m_service = qobject_cast<TCommunicationsService *>(
            MainWindowServices()->CreateCommunicationsService(ChannelFormDatabase, m_owner.get()));
        QVERIFY(m_service);
        QCOMPARE(RunningCommunicationsService(), m_service);
    }

    // Takes things down in the reverse order of initTestCase: the service goes with its owner
    // while the database is still there, then the connection, then the database.
    void cleanupTestCase()
    {
        m_owner.reset();
        m_c.reset();
        m_db.reset();
    }

    // Leaves three channels: MAIL holding bulk e-mail, TEXTS holding bulk text, and TEXTS2 holding
    // nothing. That makes two source rows in total, a number that sourceHeldElsewhereIsRefused
    // relies on.
    void init()
    {
        // Only channels are deleted here. Their source rows go with them through the cascading
        // key, so none are left to collide with the inserts below.
        facadetest::run(*m_db, QStringLiteral("delete from COMMUNICATION_CHANNEL"));
        addChannel(*m_db, QStringLiteral("MAIL"), QStringLiteral("Email"),
                   TExchangeChannelSettings{"clerk", "pw", "mail.local", 587, true}.ToXML(),
                   {comms_sources::SBulkEmail});
        addChannel(*m_db, QStringLiteral("TEXTS"), QStringLiteral("SMS"),
                   TPlivoChannelSettings{"MA1", "sekret-key", "+15550001111"}.ToXML(),
                   {comms_sources::SBulkText});
        // A second SMS channel without a source, so that bulk text can be looked at from a channel
        // that does not hold it.
        addChannel(*m_db, QStringLiteral("TEXTS2"), QStringLiteral("SMS"),
                   TPlivoChannelSettings{"MA2", "other", "+15550002222"}.ToXML(), {});
        // The rows were changed behind the service's back, so it has to be told to read them
        // again.
        m_service->RefreshChannels();
    }

    // The e-mail type follows the EmailAllowed answer while SMS is offered either way. Apply stays
    // disabled until a provider is chosen, since before that there are no settings to store.
    void gatewayTypesAndProviders()
    {
        for (bool allowed : {false, true}) {
            const auto f = form(allowed);
            f->AddChannel();
            QCOMPARE(f->edDescription->text(), QStringLiteral("-- New Gateway --"));
            QCOMPARE(f->rbEmail->isEnabled(), allowed);
            QVERIFY(f->rbSMS->isEnabled());
            QVERIFY(!f->btnApply->isEnabled());
        }
        const auto f = form();
        f->AddChannel();
        // Type 1 is SMS: newChannelWithQuotesAndDashes makes the same call and finds "SMS" stored.
        f->SetGatewayType(1);
        QStringList providers;
        for (int i = 0; i < f->cbProvider->count(); ++i)
            providers << f->cbProvider->itemText(i);
        QCOMPARE(providers, QStringList({"Plivo SMS", "Tallyhall SMS"}));
        // An index of -1 means that nothing is preselected: the user has to pick a provider, and
        // until then the grid is empty.
        QCOMPARE(f->cbProvider->currentIndex(), -1);
        QCOMPARE(f->grdSettings->rowCount(), 0);
        QVERIFY(!f->btnApply->isEnabled());
        f->ChooseProvider(QStringLiteral("Plivo SMS"));
        // Three rows, one for each value that TPlivoChannelSettings is built from in init.
        QCOMPARE(f->grdSettings->rowCount(), 3);
        QVERIFY(f->btnApply->isEnabled());
    }

    // Loading a configuration into the grid and writing it back must give exactly the same text,
    // so the whole stored string is compared and not single values.
    void untouchedSettingsSurviveApply()
    {
        const QString before = channels().first()[2];
        const auto f = form();
        select(*f, QStringLiteral("MAIL"));
        QCOMPARE(f->cbProvider->currentText(), QStringLiteral("Exchange Server"));
        // The port is edited in a spin box inside the cell, so its value is read from the cell
        // widget and not from the item. The flag also makes the test fail when there is no Port
        // row at all.
        bool portShown = false;
        for (int i = 0; i < f->grdSettings->rowCount(); ++i)
            if (f->grdSettings->item(i, 0)->text() == QLatin1String("Port"))
                portShown =
                    qobject_cast<QSpinBox *>(f->grdSettings->cellWidget(i, 1))->value() == 587;
        QVERIFY(portShown);
        f->Apply();
        QCOMPARE(channels().first()[2], before);
        QCOMPARE(f->lbChannels->currentItem()->text(), QStringLiteral("MAIL"));
    }

    // Pasted into SQL text, the apostrophe would end the literal and the two dashes would start a
    // comment. The name comes back unchanged only when it is passed as a bound value.
    void newChannelWithQuotesAndDashes()
    {
        const auto f = form();
        f->AddChannel();
        f->SetGatewayType(1);
        f->ChooseProvider(QStringLiteral("Plivo SMS"));
        const QString name = QStringLiteral("O'Brien's -- texts");
        f->edDescription->setText(name);
        f->Apply();
        QStringList saved;
        for (const QStringList &row : channels())
            if (row[0] == name)
                saved = row;
        // QStringList::value gives an empty string for a missing index, so a channel that was not
        // saved fails this comparison instead of reading out of range.
        QCOMPARE(saved.value(1), QStringLiteral("SMS"));
        QVERIFY(saved.value(2).startsWith(QLatin1String("<PlivoSMS")));
        QCOMPARE(f->lbChannels->currentItem()->text(), name);
        QVERIFY(f->btnSendTest->isEnabled());
    }

    // A source belongs to one channel at a time. TEXTS holds bulk text, so from TEXTS2 the job
    // shows as jsElsewhere, and toggling it brings up a message and moves nothing.
    void sourceHeldElsewhereIsRefused()
    {
        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // The expected answer is queued before the toggle, because the message is answered while
        // ToggleJob runs.
        prompts.expectMessage(mrOk, channel_form_messages::SHandledElsewhere);
        const auto f = form();
        select(*f, QStringLiteral("TEXTS2"));
        QCOMPARE(f->JobState(comms_sources::SBulkText), TCustZbvCommunicationsGateway::jsElsewhere);
        f->ToggleJob(comms_sources::SBulkText);
        QCOMPARE(f->JobState(comms_sources::SBulkText), TCustZbvCommunicationsGateway::jsElsewhere);
        // Read together, the two counts say that the expected message was shown and that no other
        // prompt came up.
        QCOMPARE(prompts.unexpectedCount(), 0);
        QCOMPARE(prompts.pendingCount(), 0);
        f->Apply();
        // Still the two rows from init: Apply on TEXTS2 neither took the source over nor added a
        // second row for it.
        QCOMPARE(sources().size(), 2);
    }

    // Follows one source row through a rename, where it must move to the new code, and then
    // through a deletion, where it must disappear.
    void renameKeepsAndDeleteRemovesSources()
    {
        const auto f = form();
        select(*f, QStringLiteral("TEXTS"));
        QCOMPARE(f->JobState(comms_sources::SBulkText), TCustZbvCommunicationsGateway::jsAssigned);
        f->edDescription->setText(QStringLiteral("PLIVO"));
        f->Apply();
        QVERIFY(sources().contains(QStringList({"PLIVO", comms_sources::SBulkText})));
        QVERIFY(!f->lbChannels->findItems(QStringLiteral("TEXTS"), Qt::MatchExactly).size());
        // RefreshChannels is not called here, so the mapping can be found only if the running
        // service is up to date after Apply by itself.
        bool mapped = false;
        for (const auto &mapping : m_service->ChannelMappings())
            mapped |= mapping.first == comms_sources::SBulkText;
        QVERIFY(mapped);

        ScriptedPromptService prompts;
        PromptServiceScope scope(prompts);
        // The question names the channel by its new code, which shows that the form went on
        // working with the renamed channel.
        prompts.expectMessage(mrOk,
                              QStringLiteral("Do you really want to delete the PLIVO Gateway?"));
        f->DeleteChannel();
        QCOMPARE(prompts.unexpectedCount(), 0);
        QCOMPARE(sources(), QList<QStringList>({{"MAIL", comms_sources::SBulkEmail}}));
        // Again without a refresh: after the deletion the service must no longer map bulk text to
        // a channel.
        for (const auto &mapping : m_service->ChannelMappings())
            QVERIFY(mapping.first != comms_sources::SBulkText);
    }

    // The trigger makes deleting a source row fail in the middle of Apply. The rename of the
    // channel must then be undone as well, so both tables are compared with copies taken before.
    void failedApplyChangesNeither()
    {
        const QList<QStringList> channelsBefore = channels(), sourcesBefore = sources();
        facadetest::run(*m_db, QStringLiteral("create exception NO_SOURCE_DELETE 'refused'"));
        facadetest::run(*m_db, QStringLiteral("create trigger NO_SOURCE_DELETE for "
                                              "COMMUNICATION_SOURCE_CHANNEL before delete as begin "
                                              "exception NO_SOURCE_DELETE; end"));
        const auto f = form();
        select(*f, QStringLiteral("TEXTS"));
        f->edDescription->setText(QStringLiteral("RENAMED"));
        QVERIFY_THROWS_EXCEPTION(Exception, f->Apply());
        // The trigger goes before the exception it uses, because Firebird will not drop an
        // exception that something still depends on. Both go before the comparisons, so a failed
        // comparison cannot leave the trigger to disturb later tests.
        facadetest::run(*m_db, QStringLiteral("drop trigger NO_SOURCE_DELETE"));
        facadetest::run(*m_db, QStringLiteral("drop exception NO_SOURCE_DELETE"));
        QCOMPARE(channels(), channelsBefore);
        QCOMPARE(sources(), sourcesBefore);
    }

    void secretsAreNotReadableInTheGrid()
    {
        // Stored before keys were encrypted: the key in clear.
        facadetest::run(*m_db, QStringLiteral("delete from COMMUNICATION_SOURCE_CHANNEL where "
                                              "COMMUNICATION_CHANNEL_CODE = 'TEXTS'"));
        facadetest::run(*m_db, QStringLiteral("delete from COMMUNICATION_CHANNEL where "
                                              "COMMUNICATION_CHANNEL_CODE = 'TEXTS'"));
        // The configuration is written out by hand because ToXML would not give the old form with
        // a readable key. The CDATA endings are split across neighbouring literals, which the
        // compiler joins again.
        addChannel(*m_db, QStringLiteral("TEXTS"), QStringLiteral("SMS"),
                   QStringLiteral("<PlivoSMS type='SMS' class='TPlivoGateway'><AuthId><![CDATA[MA1]"
                                  "]></AuthId><AuthKey><![CDATA[sekret-key]]></AuthKey><SourcePho"
                                  "ne><![CDATA[+15550001111]]></SourcePhone></PlivoSMS>"),
                   {comms_sources::SBulkText});
        m_service->RefreshChannels();
        const auto f = form();
        select(*f, QStringLiteral("TEXTS"));
        // Set only by a masked editor on the AuthorizationKey row. Without it the loop would also
        // pass if the grid had no such row.
        bool keyRow = false;
        for (int i = 0; i < f->grdSettings->rowCount(); ++i) {
            for (int column : {0, 1})
                if (const QTableWidgetItem *item = f->grdSettings->item(i, column))
                    QVERIFY(!item->text().contains(QLatin1String("sekret")));
            if (auto *edit = qobject_cast<QLineEdit *>(f->grdSettings->cellWidget(i, 1))) {
                // displayText is what the user sees, with mask characters in password mode,
                // whereas text() would return the real key.
                QVERIFY(!edit->displayText().contains(QLatin1String("sekret")));
                keyRow |= edit->echoMode() == QLineEdit::Password &&
                          f->grdSettings->item(i, 0)->text() == QLatin1String("AuthorizationKey");
            }
        }
        QVERIFY(keyRow);
        // The masked value is still what Apply stores, now encrypted.
        f->Apply();
        // Index 1 is TEXTS, between MAIL and TEXTS2 in code order.
        const QString stored = channels()[1][2];
        QVERIFY2(!stored.contains(QLatin1String("sekret")), qPrintable(stored));
        // Reading the stored text back through a gateway shows that the real key was kept, and not
        // the mask characters from the screen.
        const std::unique_ptr<TCommunicationsGateway> gateway = CreateGateway(stored);
        QCOMPARE(gateway->property("AuthorizationKey").toString(), QStringLiteral("sekret-key"));
    }

    // A test message goes to the gateway once, marked with the source "TEST", and leaves both the
    // batch table and the log table empty.
    void sendTestWritesNoRecord()
    {
        RegisterGateway<TFakeSmsGateway>();
        // The registration is global, so it is undone on every way out of the test, including the
        // early return of a failed check.
        auto unregister = qScopeGuard([] { UnregisterGateway(QStringLiteral("TFakeSmsGateway")); });
        addChannel(*m_db, QStringLiteral("FAKE"), QStringLiteral("SMS"),
                   fakegateway::Configuration(), {});
        // The outcome and the counter are static members shared by all fake gateways, so they are
        // set before the send that is being counted.
        TFakeSmsGateway::NextOutcome = TFakeSmsGateway::Outcome::Queued;
        TFakeSmsGateway::SendCount = 0;
        const auto f = form();
        select(*f, QStringLiteral("FAKE"));
        f->edSendTo->setText(QStringLiteral("5551234567"));
        f->SendTest();
        QCOMPARE(TFakeSmsGateway::SendCount, 1);
        QCOMPARE(TFakeSmsGateway::LastSource, QStringLiteral("TEST"));
        QCOMPARE(tableRows(*m_db, QStringLiteral("select count(*) from COMMUNICATION_BATCH")),
                 QList<QStringList>{{"0"}});
        QCOMPARE(tableRows(*m_db, QStringLiteral("select count(*) from COMMUNICATION_LOG")),
                 QList<QStringList>{{"0"}});
    }

    // Changes are applied when the user leaves the settings grid, the jobs tree or the channel
    // list, not only by Apply and Done; leaving with nothing changed rewrites nothing.
    void leavingTheGridOrTheJobsApplies()
    {
        const auto f = form();
        f->show();
        // Qt gives keyboard focus only to widgets in the active window, so without this step the
        // focus changes below would not happen.
        QApplication::setActiveWindow(f.get());
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        select(*f, QStringLiteral("TEXTS2"));
        QLineEdit *number = nullptr;
        for (int i = 0; i < f->grdSettings->rowCount(); ++i)
            if (f->grdSettings->item(i, 0)->text() == QLatin1String("PlivoPhoneNumber"))
                number = qobject_cast<QLineEdit *>(f->grdSettings->cellWidget(i, 1));
        QVERIFY(number);
        number->setFocus();
        QTRY_VERIFY(number->hasFocus());
        // Selecting the old number first makes the typed text replace it instead of being added to
        // it.
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("+15550009999"));
        // Typing alone stores nothing; index 2 is TEXTS2. The write comes with the change of focus
        // below, and QTRY_VERIFY allows it to arrive through the event loop.
        QVERIFY(!channels()[2][2].contains(QLatin1String("+15550009999")));
        f->edSendTo->setFocus();
        QTRY_VERIFY(channels()[2][2].contains(QLatin1String("+15550009999")));
        QCOMPARE(f->lbChannels->currentItem()->text(), QStringLiteral("TEXTS2"));

        select(*f, QStringLiteral("TEXTS"));
        // The tree must have the focus first, otherwise moving on to edDescription would not count
        // as leaving it.
        f->tvJobs->setFocus();
        QTRY_VERIFY(f->tvJobs->hasFocus());
        f->ToggleJob(comms_sources::SBulkText);
        QVERIFY(sources().contains(QStringList({"TEXTS", comms_sources::SBulkText})));
        f->edDescription->setFocus();
        QTRY_VERIFY(!sources().contains(QStringList({"TEXTS", comms_sources::SBulkText})));

        // Nothing changed: leaving the list, the grid or the jobs writes nothing.
        facadetest::run(*m_db, QStringLiteral("create sequence CHANNEL_WRITES"));
        // Counts each insert or update of a channel. Firebird generators work outside
        // transactions, so even a write that was later rolled back would show.
        facadetest::run(*m_db, QStringLiteral("create trigger CHANNEL_WRITES for "
                                              "COMMUNICATION_CHANNEL before insert or update as "
                                              "declare n bigint; begin n = gen_id(CHANNEL_WRITES, "
                                              "1); end"));
        // Runs on every exit, and drops the trigger before the sequence because the trigger
        // depends on it.
        auto drop = qScopeGuard([this] {
            facadetest::run(*m_db, QStringLiteral("drop trigger CHANNEL_WRITES"));
            facadetest::run(*m_db, QStringLiteral("drop sequence CHANNEL_WRITES"));
        });
        QVERIFY(!f->HasPendingChanges());
        // Each step leaves the widget focused before it: the list, then the first settings editor,
        // then the jobs tree, which is left when edSendTo takes the focus.
        for (QWidget *w :
             {static_cast<QWidget *>(f->lbChannels), f->grdSettings->cellWidget(0, 1),
              static_cast<QWidget *>(f->tvJobs), static_cast<QWidget *>(f->edSendTo)}) {
            w->setFocus();
            QTRY_VERIFY(w->hasFocus());
        }
        // Lets an Apply that was only queued run now, so that it would still be counted.
        QCoreApplication::processEvents();
        // A step of 0 reads the generator without advancing it.
        QCOMPARE(tableRows(*m_db, QStringLiteral("select gen_id(CHANNEL_WRITES, 0) from "
                                                 "rdb$database")),
                 QList<QStringList>{{"0"}});
    }

    // Always checks that the form can be shown with a channel selected. A picture is written only
    // when the environment variable names a file.
    void screenshot()
    {
        const auto f = form(true);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        select(*f, QStringLiteral("TEXTS"));
        const QString out = qEnvironmentVariable("TH_CHANNEL_FORM_PNG");
        if (!out.isEmpty())
            QVERIFY(f->grab().save(out));
    }
};

// Creates the QApplication that widgets need. The .moc include below it is required because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(CommsChannelFormTest)
#include "tst_comms_channelform.moc"
