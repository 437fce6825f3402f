// The schema maintenance window on real databases: a database at the required version, "Update
// Now!" under a decimal-comma locale, an older database (made from the earlier scripts, with the
// demo office) brought to the schema a new database has, the backup offered before an update and
// the stop at a failing modification.

#include "admin/CustDBMaintenance.h"
#include "admin/DatabaseAdminInstall.h"
#include "admin/core/FBManagerTools.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "schema/DatabaseBuilder.h"
#include "schema/SchemaMaintenance.h"
#include "schema/SqlScript.h"
#include "schema/tests/SchemaTestSupport.h"
#include "shell/Startup.h"
#include "shell/core/EditionMainRules.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace tst_admin_dbmaint_window {

/// Runs `act` on the maintenance window once it is shown modally.
void whenShown(const std::function<void(TCustDBMaintenanceForm *)> &act)
{
    // Only queues the work: the timer fires inside the event loop of the modal window, so
    // whenShown() must be called before ShowDBMaintenance(), which does not return until the
    // window closes. `act` is copied because this function has returned by then; what `act` itself
    // refers to lives in the test, which is still waiting.
    QTimer::singleShot(0, [act] {
        auto *form = qobject_cast<TCustDBMaintenanceForm *>(QApplication::activeModalWidget());
        QVERIFY(form);
        act(form);
        // A failed check returns only from `act`, so the window is closed here in that case too.
        // Left open, it would keep its modal loop, and the test, waiting. It may already have
        // closed by itself.
        if (form->isVisible())
            form->Close();
    });
}

/// Sets `db` back to version 1.47 and adds modification `id`, not yet run, whose script is
/// `statement`.
void addOlderModification(const testsupport::TestDatabase &db, int id, const QString &statement,
                          bool optional, const QString &group = QString(),
                          const QString &description = QString())
{
    fb::Attachment a = db.attach();
    fb::Transaction t(a);
    // The version is kept as text in an option row; the window compares it with the version it is
    // asked for.
    a.executeImmediate(t, QStringLiteral("update OPTION_VALUE set OPTION_VALUE = '1.47' where "
                                         "OPTION_CODE = 'DBVersion'"));
    // An empty description or group is stored as NULL. ATTEMPT_DATE is left out, and the tests
    // read a null there as "never", which sets a row that was not touched apart from one that was
    // tried and failed.
    a.execute(t,
              QStringLiteral("insert into YVQ_DATABASE_MODIFICATIONS (MODIFICATION_ID, "
                             "MODIFICATION_DESCRIPTION, ENTITY_TYPE, ENTITY_NAME, "
                             "MAINTENANCE_ACTION, SQL_STATEMENT, COMPLETED, OPTIONAL, "
                             "MODIFICATION_GROUP) values (?, ?, 'SCRIPT', 'x', 'EXECUTE', ?, 'F', "
                             "?, ?)"),
              {id, description.isEmpty() ? fb::Value() : fb::Value(description), statement,
               QString::fromLatin1(optional ? "T" : "F"),
               group.isEmpty() ? fb::Value() : fb::Value(group)});
    // The window works on a connection of its own and sees the row only once it is committed.
    t.commit();
}

/// Remakes the database file of `db` from the scripts older than the schema's version, the way
/// databases were made before the modification table, with the demo office.
void makeOlderDatabase(const testsupport::TestDatabase &db)
{
    fb::Attachment attachment = db.attach();
    // The new file takes the place of the old one under the same parameters, so `db` goes on
    // working for the caller.
    attachment.dropDatabase();
    attachment.create(db.params());
    // Versions are compared as whole hundredths, which avoids comparing fractions for equality.
    const int required = schema::versionHundredths(schema::schemaVersion());
    for (const auto &[name, text] : schema::schemaScripts()) {
        // The first three characters of a script's name are its number, and the number decides its
        // version. Scripts at the required version or later are left for the update to apply.
        if (schema::versionHundredths(schema::scriptVersion(name.left(3).toInt())) >= required)
            continue;
        for (const QString &statement : schema::splitSqlScript(text)) {
            // Each statement gets its own transaction, because Firebird makes a new table usable
            // only after the commit and later statements build on earlier ones.
            fb::Transaction t(attachment);
            attachment.executeImmediate(t, statement);
            t.commit();
        }
    }
    schema::DemoOptions demo;
    // The same number as for the new database in olderDatabaseReachesTheNewSchema(), since the
    // demo also creates objects and the two catalogues are compared.
    demo.members = 60;
    schema::loadDemoData(attachment, demo);
    // Leaves no connection of its own on the file before the test opens it.
    attachment.detach();
}

} // namespace tst_admin_dbmaint_window

using namespace tst_admin_dbmaint_window;
using schematest::catalogue;

// Shows the maintenance window modally through ShowDBMaintenance() and works it from within. A
// test that does so prepares a database of its own, queues the prompts in the order they will
// come, hands its clicks and checks to whenShown() and only then opens the window. After the
// window has closed, the test looks at the database and at `existing`, the variable through which
// the version reached is handed back.
class AdminDBMaintWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void requiredVersionIsTheSchemasVersion();
    void atTheRequiredVersionNothingIsRecorded_data();
    void atTheRequiredVersionNothingIsRecorded();
    void updateNowRecordsTheVersionInvariantly();
    void olderDatabaseReachesTheNewSchema();
    void updateNowStopsAtAFailureAfterABackup();
    void backupRefusedOrFailedChangesNothing_data();
    void backupRefusedOrFailedChangesNothing();
    void advancedPageEditsListAndTable();
    void advancedEditorsNeedADevelopmentWorkstation();
    void startUpMakesNoMaintenanceWindow();

private:
    // Installed once for the whole run and emptied after each test, so answers do not carry over.
    ScriptedPromptService m_prompts;
};

void AdminDBMaintWindowTest::initTestCase()
{
    InstallDatabaseAdminForms();
    SetPromptService(&m_prompts);
}

void AdminDBMaintWindowTest::cleanup()
{
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    m_prompts.clear();
    // updateNowRecordsTheVersionInvariantly() changes the default locale; it is put back here so
    // that this happens even when that test fails halfway.
    QLocale::setDefault(QLocale::c());
}

void AdminDBMaintWindowTest::requiredVersionIsTheSchemasVersion()
{
    // Ties the version the program asks for to the version of the schema, so that raising one
    // without the other fails here.
    QCOMPARE(schema::versionText(yvqmain::RequiredDBVersion), schema::schemaVersion());
    // The form must be registered under this name, as it is looked up by name.
    QVERIFY(FindFormType(QStringLiteral("TDBMaintenanceForm")));
}

void AdminDBMaintWindowTest::atTheRequiredVersionNothingIsRecorded_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("user") << false;
    QTest::newRow("administrator") << true;
}

void AdminDBMaintWindowTest::atTheRequiredVersionNothingIsRecorded()
{
    QFETCH(bool, admin);
    testsupport::TestDatabase db;
    facadetest::Connected connected(db);
    double existing = 1.48;
    // The checks run from a timer. Without this flag a window that never appeared would pass as a
    // success.
    bool seen = false;
    // Count and latest attempt in one text: a row added as well as a row run again would change
    // it.
    const QString before =
        db.queryValue(QStringLiteral("select count(*) || ' ' || max(ATTEMPT_DATE) from "
                                     "YVQ_DATABASE_MODIFICATIONS"))
            .toString();
    // Only the administrator's pass clicks "execute all", and that while all rows are shown, which
    // the window refuses with this message.
    if (admin)
        m_prompts.expectMessage(mrOk, dbmaint_messages::SShowAllRefused);
    whenShown([&](TCustDBMaintenanceForm *form) {
        seen = true;
        QCOMPARE(form->StatusLabel->Caption(), dbmaint_messages::SCompatible);
        QCOMPARE(form->ExistingVersionLabel->Caption(), QStringLiteral("1.48"));
        QCOMPARE(form->IncompleteCountLabel->Caption(), QStringLiteral("0"));
        // The advanced page is there for administrators only.
        QCOMPARE(form->AdvancedSheet->TabVisible(), admin);
        QVERIFY(!form->WebIncompleteCountLabel->isVisible());
        if (admin) {
            form->ShowAllRB->SetChecked(true);
            QCOMPARE(form->ModsGrid->rowCount(), int(schema::shippedModifications().size()));
            // The rows shown are all completed already. The refusal keeps them from running again,
            // which the unchanged attempts below confirm.
            form->ExecuteAllBtn->Click();
        }
    });
    QVERIFY(ShowDBMaintenance(admin, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                              existing, 1.48));
    QVERIFY(seen);
    // The version handed in comes back unchanged, as there was nothing to update.
    QCOMPARE(existing, 1.48);
    const QString attempts = QStringLiteral("select count(*) || ' ' || max(ATTEMPT_DATE) from "
                                            "YVQ_DATABASE_MODIFICATIONS");
    QCOMPARE(db.queryValue(attempts).toString(), before);
}

void AdminDBMaintWindowTest::updateNowRecordsTheVersionInvariantly()
{
    // This locale writes 1.48 as "1,48". The labels and the stored option must keep the point, or
    // the next start could not read the version back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    testsupport::TestDatabase db;
    // An optional row that would fail counts nowhere and does not hold the version back.
    addOlderModification(db, 9001, QStringLiteral("no such statement"), true,
                         QStringLiteral("SECURE_SSN"));
    facadetest::Connected connected(db);
    double existing = 1.47;
    // No backup offer is queued: with no incomplete row that counts, the window goes straight on
    // to recording the version.
    m_prompts.expectMessage(mrOk, dbmaint_messages::SUpdateCompleted);
    m_prompts.expectMessage(mrOk, dbmaint_messages::SAllCompleted);
    whenShown([&](TCustDBMaintenanceForm *form) {
        QCOMPARE(form->StatusLabel->Caption(), dbmaint_messages::SNeedsCheck);
        QCOMPARE(form->ExistingVersionLabel->Caption(), QStringLiteral("1.47"));
        QCOMPARE(form->RequiredVersionLabel->Caption(), QStringLiteral("1.48"));
        // The optional row added above is left out of the total as well as out of the incomplete
        // count.
        QCOMPARE(form->TotalCountLabel->Caption(),
                 QString::number(schema::shippedModifications().size()));
        QCOMPARE(form->IncompleteCountLabel->Caption(), QStringLiteral("0"));
        form->UpdateNowBtn->Click();
    });
    ShowDBMaintenance(false, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    // The new version comes back in the variable and is also stored in the database, which the
    // next check reads.
    QCOMPARE(existing, 1.48);
    QCOMPARE(db.queryValue(QStringLiteral("select OPTION_VALUE from OPTION_VALUE where "
                                          "OPTION_CODE = 'DBVersion'"))
                 .toString(),
             QStringLiteral("1.48"));
    // The optional row was not run: its script is no valid statement, and it is still marked as
    // not completed.
    QCOMPARE(db.queryValue(QStringLiteral("select COMPLETED from YVQ_DATABASE_MODIFICATIONS where "
                                          "MODIFICATION_ID = 9001"))
                 .toString(),
             QStringLiteral("F"));
}

void AdminDBMaintWindowTest::olderDatabaseReachesTheNewSchema()
{
    const QList<schema::ModificationRecord> shipped = schema::shippedModifications();
    // If no script belonged to the newest version, makeOlderDatabase() would leave nothing out and
    // the update would have nothing to prove.
    QVERIFY2(std::any_of(shipped.begin(), shipped.end(),
                         [](const auto &r) { return r.version == schema::schemaVersion(); }),
             "no script is stamped with the schema's version");
    // A new database with the same demo office: the demo adds objects of its own (card
    // number generators).
    testsupport::TestDatabase fresh;
    {
        fb::Attachment a = fresh.attach();
        schema::DemoOptions demo;
        demo.members = 60;
        schema::loadDemoData(a, demo);
    }
    testsupport::TestDatabase old;
    makeOlderDatabase(old);
    // Taken before the update, to show at the end that the rows of the members survived it.
    const int members = old.queryValue(QStringLiteral("select count(*) from MEMBER")).toInt();
    QVERIFY(members > 0);
    // The two must differ at first, otherwise the comparison at the end would pass without any
    // update.
    QVERIFY(catalogue(old) != catalogue(fresh));
    {
        facadetest::Connected connected(old);
        // The program reads no "DBVersion" from such a database: it starts from 0.
        double existing = 0;
        // Declining the backup does not stop the update; only Cancel does, as
        // backupRefusedOrFailedChangesNothing() shows.
        m_prompts.expectMessage(mrNo, dbmaint_messages::SOfferBackup);
        m_prompts.expectMessage(mrOk, dbmaint_messages::SUpdateCompleted);
        m_prompts.expectMessage(mrOk, dbmaint_messages::SAllCompleted);
        whenShown([&](TCustDBMaintenanceForm *form) {
            // The window works out 1.47 from the database itself, although it was handed 0.
            QCOMPARE(form->ExistingVersionLabel->Caption(), QStringLiteral("1.47"));
            QVERIFY(form->IncompleteCountLabel->Caption().toInt() > 0);
            form->UpdateNowBtn->Click();
        });
        ShowDBMaintenance(false, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                          existing, 1.48);
        QCOMPARE(existing, 1.48);
        // The next start finds the version it needs: no window.
        QVERIFY(!yvqmain::DatabaseMaintenanceNeeded(yvqmain::RequiredDBVersion, existing));
    }
    const QStringList upgraded = catalogue(old), made = catalogue(fresh);
    // QCOMPARE names only the first difference between two lists. These loops print each line that
    // one side lacks, so a failure can be traced to its objects.
    for (const QString &line : upgraded)
        if (!made.contains(line))
            qWarning("only upgraded: %s", qPrintable(line));
    for (const QString &line : made)
        if (!upgraded.contains(line))
            qWarning("only new: %s", qPrintable(line));
    // Equal as lists, so the order of the lines counts too.
    QCOMPARE(upgraded, made);
    QCOMPARE(old.queryValue(QStringLiteral("select count(*) from MEMBER")).toInt(), members);
    QCOMPARE(old.queryValue(QStringLiteral("select OPTION_VALUE from OPTION_VALUE where "
                                           "OPTION_CODE = 'DBVersion'"))
                 .toString(),
             QStringLiteral("1.48"));
}

void AdminDBMaintWindowTest::updateNowStopsAtAFailureAfterABackup()
{
    QTemporaryDir folder;
    testsupport::TestDatabase db;
    // A database at the earlier version whose upgrade rows run again over what they made, with
    // a row between them that fails.
    const QString failing = QStringLiteral("insert into NO_SUCH_TABLE values (1)");
    // The number 190 places the failing row between the shipped rows 187 and 193, whose fates are
    // compared below.
    addOlderModification(db, 190, failing, false, QString(), QStringLiteral("a site's own change"));
    {
        fb::Attachment a = db.attach();
        fb::Transaction t(a);
        // Marks the rows from the first script of the second version entry onwards as not yet run.
        // The null date makes "never" and "tried" tell what the update really reached.
        a.execute(t,
                  QStringLiteral("update YVQ_DATABASE_MODIFICATIONS set COMPLETED = 'F', "
                                 "ATTEMPT_DATE = null where MODIFICATION_ID >= ?"),
                  {schema::ScriptVersions[1].firstScript});
        t.commit();
    }
    // Gives for example "T tried" for a completed row and "F never" for one not reached. A missing
    // row gives an empty text instead of an index error.
    const auto outcome = [&db](int id) {
        return db
            .queryRows(QStringLiteral("select COMPLETED, iif(ATTEMPT_DATE is null, 'never', "
                                      "'tried') from YVQ_DATABASE_MODIFICATIONS where "
                                      "MODIFICATION_ID = %1")
                           .arg(id))
            .value(0)
            .join(u' ');
    };
    const auto version = [&db] {
        return db
            .queryValue(QStringLiteral("select OPTION_VALUE from OPTION_VALUE where OPTION_CODE "
                                       "= 'DBVersion'"))
            .toString();
    };
    const QString backup = folder.filePath(QStringLiteral("before update.fbk"));
    facadetest::Connected connected(db);
    double existing = 1.47;
    m_prompts.expectMessage(mrYes, dbmaint_messages::SOfferBackup);
    m_prompts.expectFile(backup);
    m_prompts.expectMessage(mrOk, dbmaint_messages::SBackupWritten.arg(backup));
    // The place for the engine's own text is left empty here; that text is looked for separately
    // below.
    m_prompts.expectMessage(mrOk, dbmaint_messages::SUpdateStopped.arg(190).arg(
                                      QStringLiteral("a site's own change"), ""));
    m_prompts.expectMessage(mrOk, dbmaint_messages::SNotCompleted);
    whenShown([](TCustDBMaintenanceForm *form) { form->UpdateNowBtn->Click(); });
    ShowDBMaintenance(false, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    // Checked here and not only in cleanup(), so that a prompt out of turn is reported before the
    // failures it leads to.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // The stop names the row and the engine's complaint.
    QVERIFY(m_prompts.messageTexts()
                .filter(QStringLiteral("modification 190"))
                .value(0)
                .contains(QStringLiteral("NO_SUCH_TABLE")));
    // Rows run in the order of their numbers and the run ends at the first failure: 187 is done,
    // 190 was tried and stays open, 193 was not touched.
    QCOMPARE(outcome(187), QStringLiteral("T tried"));
    QCOMPARE(outcome(190), QStringLiteral("F tried"));
    QCOMPARE(outcome(193), QStringLiteral("F never"));
    // A stopped update records no new version, so the next start will ask for maintenance again.
    QCOMPARE(version(), QStringLiteral("1.47"));
    QCOMPARE(existing, 1.47);

    // The backup holds the database as it was before the update.
    QVERIFY(QFileInfo(backup).size() > 0);
    const admin::FirebirdTools tools = admin::FindFirebirdTools(false, QString());
    // A missing tool fails the test, as the backup could not be proved without it.
    QVERIFY2(tools.found(), "gbak must be installed");
    const QString restored = folder.filePath(QStringLiteral("restored.fdb"));
    // Restored into a file of its own, because a backup can be judged only by what comes out of
    // it.
    const admin::ToolResult back =
        admin::RunFirebirdTool(tools.gbak, admin::RestoreArguments(backup, restored),
                               db.params().user, db.params().password);
    QVERIFY2(back.succeeded(), qPrintable(back.output));
    {
        fb::ConnectionParams params = db.params();
        params.database = restored;
        fb::Attachment a;
        a.attach(params);
        fb::Transaction t(a);
        // Row 187 is completed in the database by now but still open in the copy, so the backup
        // was taken before the first row ran.
        QCOMPARE(a.queryValue(t, QStringLiteral("select COMPLETED from "
                                                "YVQ_DATABASE_MODIFICATIONS where "
                                                "MODIFICATION_ID = 187"))
                     .toString(),
                 QStringLiteral("F"));
    }

    // Once the site's row is mended the update runs to its end; the next start needs no window.
    {
        fb::Attachment a = db.attach();
        fb::Transaction t(a);
        // Gives the failing row a statement that works. Its number and its place in the order stay
        // the same.
        a.executeImmediate(t, QStringLiteral("update YVQ_DATABASE_MODIFICATIONS set "
                                             "SQL_STATEMENT = 'create table SITE_TABLE (X "
                                             "INTEGER)' where MODIFICATION_ID = 190"));
        t.commit();
    }
    // The backup is offered again on the second run, since there are still rows to apply.
    m_prompts.expectMessage(mrNo, dbmaint_messages::SOfferBackup);
    m_prompts.expectMessage(mrOk, dbmaint_messages::SUpdateCompleted);
    m_prompts.expectMessage(mrOk, dbmaint_messages::SAllCompleted);
    whenShown([](TCustDBMaintenanceForm *form) { form->UpdateNowBtn->Click(); });
    ShowDBMaintenance(false, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    QCOMPARE(version(), QStringLiteral("1.48"));
    // The second run went past the mended row and reached the one that the first run had left.
    QCOMPARE(outcome(193), QStringLiteral("T tried"));
    QVERIFY(!yvqmain::DatabaseMaintenanceNeeded(yvqmain::RequiredDBVersion, existing));
}

void AdminDBMaintWindowTest::backupRefusedOrFailedChangesNothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("unwritable");
    QTest::newRow("offer cancelled") << int(mrCancel) << false;
    // The offer is accepted, but the file prompt gives back an empty name, which counts as
    // cancelled.
    QTest::newRow("file choice cancelled") << int(mrYes) << false;
    // No folder can be made under /proc, so the backup itself fails after the file was chosen.
    QTest::newRow("backup fails") << int(mrYes) << true;
}

void AdminDBMaintWindowTest::backupRefusedOrFailedChangesNothing()
{
    QFETCH(int, answer);
    QFETCH(bool, unwritable);
    testsupport::TestDatabase db;
    // The row is not optional, so it counts as incomplete and the backup is offered at all.
    addOlderModification(db, 9001, QStringLiteral("create generator GEN_NOT_YET"), false);
    facadetest::Connected connected(db);
    double existing = 1.47;
    m_prompts.expectMessage(answer, dbmaint_messages::SOfferBackup);
    if (answer == mrYes) {
        m_prompts.expectFile(unwritable ? QStringLiteral("/proc/no such folder/backup.fbk")
                                        : QString());
        // The failure message comes only when a backup was attempted; the two cancelled cases go
        // straight to "not completed".
        if (unwritable)
            m_prompts.expectMessage(mrOk, dbmaint_messages::SBackupFailed);
    }
    m_prompts.expectMessage(mrOk, dbmaint_messages::SNotCompleted);
    whenShown([](TCustDBMaintenanceForm *form) { form->UpdateNowBtn->Click(); });
    ShowDBMaintenance(false, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    // The row's script would have made this generator, so its absence shows that the script did
    // not run.
    QCOMPARE(db.queryValue(QStringLiteral("select count(*) from RDB$GENERATORS where "
                                          "RDB$GENERATOR_NAME = 'GEN_NOT_YET'"))
                 .toInt(),
             0);
    // Beyond not running, the row must not even be marked as tried.
    QCOMPARE(db.queryValue(QStringLiteral("select iif(ATTEMPT_DATE is null, 'never', 'tried') "
                                          "from YVQ_DATABASE_MODIFICATIONS where "
                                          "MODIFICATION_ID = 9001"))
                 .toString(),
             QStringLiteral("never"));
    QCOMPARE(existing, 1.47);
}

void AdminDBMaintWindowTest::advancedPageEditsListAndTable()
{
    QTemporaryDir folder;
    testsupport::TestDatabase db;
    facadetest::Connected connected(db);
    // Set before the window is made: this variable marks a development workstation, which an
    // administrator needs as well to edit the rows.
    connected.folder.environment.setVariable(dbmaint_messages::SDevelopmentVariable,
                                             QStringLiteral("1"));
    // Reads the row from the database, past the window. Index 0 is the description and 6 the
    // completed mark; a row that does not exist gives an empty list.
    const auto tableRow = [&db](int id) {
        return db
            .queryRows(QStringLiteral("select MODIFICATION_DESCRIPTION, ENTITY_TYPE, "
                                      "MAINTENANCE_ACTION, ENTITY_NAME, REPLACE_IF_EXISTS, "
                                      "SQL_STATEMENT, COMPLETED from "
                                      "YVQ_DATABASE_MODIFICATIONS where MODIFICATION_ID = ") +
                       QString::number(id))
            .value(0);
    };
    const int last = schema::shippedModifications().last().id;
    double existing = 1.48;
    bool seen = false;
    whenShown([&](TCustDBMaintenanceForm *form) {
        seen = true;
        QVERIFY(form->EngageSuperPowers1->Visible() && form->EngageSuperPowers1->Checked());
        QVERIFY(form->EditorsWritable());
        // isHidden() looks at the button's own state, while isVisible() would also depend on which
        // page is in front.
        QVERIFY(!form->IDEditBtn->isHidden() && !form->SaveToFileBtn->isHidden());
        QVERIFY(!form->SpecialBtn->isHidden());

        // A new row takes the number after the list's last and shows under "Show Incomplete".
        form->NavInsertBtn->Click();
        QCOMPARE(form->IDEdit->Text(), QString::number(last + 1));
        // Inserting writes the row to the table at once, before anything is typed into it.
        QCOMPARE(tableRow(last + 1).value(6), QStringLiteral("F"));
        // Typed with simulated keys, so that the editors notice the change as they would with a
        // user.
        QTest::keyClicks(form->DescriptionEdit, QStringLiteral("Advanced page row"));
        QTest::keyClicks(form->EntityNameEdit, QStringLiteral("GEN_ADVANCED_PAGE"));
        form->SQLStatementMemo->SetText(QStringLiteral("create generator GEN_ADVANCED_PAGE"));
        // EXECUTE on a table is no combination the engine knows: the user is told at once.
        m_prompts.expectMessage(mrOk, schema::maint::SCombinationNotHandled);
        form->EntityTypeCombo->SetText(QStringLiteral("TABLE"));
        form->ActionCombo->SetText(QStringLiteral("EXECUTE"));
        QVERIFY(!form->CheckActionEntity());
        form->EntityTypeCombo->SetText(QStringLiteral("SCRIPT"));
        QVERIFY(form->CheckActionEntity());
        // The typed values are still pending at this point; only the post button writes them to
        // the table.
        QVERIFY(form->Editing());
        form->NavPostBtn->Click();
        QVERIFY(!form->Editing());
        QCOMPARE(tableRow(last + 1),
                 (QStringList{"Advanced page row", "SCRIPT", "EXECUTE", "GEN_ADVANCED_PAGE", "F",
                              "create generator GEN_ADVANCED_PAGE", "F"}));
        // The engine keeps a list of its own beside the table, and a post has to reach both.
        QCOMPARE(form->Engine()->listRecords().at(last + 1).statement,
                 QStringLiteral("create generator GEN_ADVANCED_PAGE"));

        // The id editor moves the row in list and table; a non-number is refused.
        QVERIFY_THROWS_EXCEPTION(Exception, form->ChangeCurrentId(QStringLiteral("x1")));
        // The number of the last shipped row is already taken, so moving there is refused as well.
        QVERIFY_THROWS_EXCEPTION(Exception, form->ChangeCurrentId(QString::number(last)));
        form->ChangeCurrentId(QStringLiteral("9500"));
        QCOMPARE(form->IDEdit->Text(), QStringLiteral("9500"));
        QVERIFY(tableRow(last + 1).isEmpty());
        QCOMPARE(tableRow(9500).value(0), QStringLiteral("Advanced page row"));
        QVERIFY(form->Engine()->listRecords().count(9500));

        m_prompts.expectMessage(mrOk, schema::maint::SUpgradeSuccessful);
        form->ExecuteOneBtn->Click();
        QCOMPARE(db.queryValue(QStringLiteral("select count(*) from RDB$GENERATORS where "
                                              "RDB$GENERATOR_NAME = 'GEN_ADVANCED_PAGE'"))
                     .toInt(),
                 1);
        // Running the row also sets its completed mark, which was "F" after the insert.
        QCOMPARE(tableRow(9500).value(6), QStringLiteral("T"));

        // "Save To File" keeps the list in the client dataset's file.
        m_prompts.expectMessage(mrOk, dbmaint_messages::SFileSaved);
        // The folder is passed in directly, so no dialog has to be answered.
        form->SaveToFileClick(folder.path());
        // Read back with a fresh dataset to show that the file can be loaded again, with one
        // record for each entry of the list.
        TClientDataSet saved;
        saved.LoadFromFile(folder.filePath(dbmaint_messages::SListFileName));
        QCOMPARE(saved.RecordCount(), int(form->Engine()->listRecords().size()));
        QVERIFY(saved.Locate(QStringLiteral("MODIFICATION_ID"), Variant(9500)));
        QCOMPARE(saved.FieldByName(QStringLiteral("ENTITY_NAME"))->AsString(),
                 QStringLiteral("GEN_ADVANCED_PAGE"));

        // Moving on posts the edits into the row that was edited.
        form->ShowAllRB->SetChecked(true);
        const QList<schema::ModificationRecord> shipped = schema::shippedModifications();
        form->SelectId(shipped.at(0).id);
        // Kept so that the test can tell whether the edit slipped into the row that was moved to.
        const QString secondBefore = tableRow(shipped.at(1).id).value(0);
        QTest::keyClicks(form->DescriptionEdit, QStringLiteral(" (checked)"));
        form->NavNextBtn->Click();
        // Polls while events are handled, so the move need not be finished when the click returns.
        QTRY_COMPARE(form->IDEdit->Text(), QString::number(shipped.at(1).id));
        QCOMPARE(tableRow(shipped.at(0).id).value(0), shipped.at(0).description + " (checked)");
        QCOMPARE(tableRow(shipped.at(1).id).value(0), secondBefore);

        // "Special" rebuilds the list from every row of the table.
        m_prompts.expectMessage(mrOk, dbmaint_messages::SSpecialWarning);
        // The message ends with the number of rows taken over: the shipped ones plus row 9500.
        m_prompts.expectMessage(mrOk,
                                dbmaint_messages::SSpecialDone +
                                    QString::number(schema::shippedModifications().size() + 1));
        form->SpecialBtn->Click();
        QCOMPARE(form->Engine()->listRecords().at(9500).optional, QStringLiteral("F"));

        // Deleting the row takes it from list and table.
        form->SelectId(9500);
        // The current row must be 9500 before the delete button is clicked, since that button acts
        // on the current row.
        QCOMPARE(form->IDEdit->Text(), QStringLiteral("9500"));
        m_prompts.expectMessage(mrOk, dbmaint_messages::SDeleteRecord);
        form->NavDeleteBtn->Click();
        QVERIFY(tableRow(9500).isEmpty());
        QVERIFY(!form->Engine()->listRecords().count(9500));

        const QString shots = qEnvironmentVariable("TH_SHOTS");
        // The pictures are made only when the variable names a folder; the checks do not depend on
        // them.
        if (!shots.isEmpty()) {
            form->ShowAllRB->SetChecked(true);
            form->SelectId(schema::shippedModifications().first().id);
            form->PageControl1->SetActivePage(form->AdvancedSheet);
            form->grab().save(QDir(shots).filePath(QStringLiteral("dbmaint-advanced.png")));
            form->PageControl1->SetActivePage(form->AutoUpdateSheet);
            form->grab().save(QDir(shots).filePath(QStringLiteral("dbmaint-auto-update.png")));
        }
        // Without the super powers the editors are read-only and the tools hidden.
        form->EngageSuperPowers1->SetChecked(false);
        // Called directly after the mark is cleared in code, so the checks below see its effect.
        form->ApplySuperPowers();
        QVERIFY(!form->EditorsWritable());
        QVERIFY(form->DescriptionEdit->isReadOnly());
        QVERIFY(form->SpecialBtn->isHidden() && form->IDEditBtn->isHidden());
        QVERIFY(!form->NavInsertBtn->isEnabled());
    });
    ShowDBMaintenance(true, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    QVERIFY(seen);
}

void AdminDBMaintWindowTest::advancedEditorsNeedADevelopmentWorkstation()
{
    testsupport::TestDatabase db;
    facadetest::Connected connected(db);
    // Unset explicitly, so that the outcome does not hang on what the environment starts with.
    connected.folder.environment.unsetVariable(dbmaint_messages::SDevelopmentVariable);
    double existing = 1.48;
    bool seen = false;
    whenShown([&](TCustDBMaintenanceForm *form) {
        seen = true;
        // An administrator still sees the page and can read the rows; only changing them needs the
        // development workstation.
        QVERIFY(form->AdvancedSheet->TabVisible());
        QVERIFY(!form->EditorsWritable());
        QVERIFY(form->DescriptionEdit->isReadOnly() && form->SQLStatementMemo->isReadOnly());
        QVERIFY(form->IDEditBtn->isHidden() && form->SaveToFileBtn->isHidden());
        QVERIFY(!form->NavInsertBtn->isEnabled() && !form->NavDeleteBtn->isEnabled());
        const int before = int(form->Engine()->listRecords().size());
        // Both are called directly, past the disabled buttons: the methods themselves must refuse,
        // not just the controls.
        form->InsertRecord();
        form->ChangeCurrentId(QStringLiteral("9600"));
        QCOMPARE(int(form->Engine()->listRecords().size()), before);
        // A click with Shift held on the messages shows "Save To File".
        QTest::mouseClick(form->MessagesMemo->viewport(), Qt::LeftButton, Qt::ShiftModifier);
        QVERIFY(!form->SaveToFileBtn->isHidden());
    });
    ShowDBMaintenance(true, QStringLiteral("Tallyhall32Q"), schema::SModificationTableName,
                      existing, 1.48);
    QVERIFY(seen);
    // An id changed in place would leave the size of the list as it was, so the table is asked for
    // the new number too.
    QCOMPARE(db.queryValue(QStringLiteral("select count(*) from YVQ_DATABASE_MODIFICATIONS where "
                                          "MODIFICATION_ID = 9600"))
                 .toInt(),
             0);
}

void AdminDBMaintWindowTest::startUpMakesNoMaintenanceWindow()
{
    // The window is made when the main window shows it; start-up makes no spare copy.
    const bool hadIni = INIForm != nullptr;
    StartupSequence startup({QStringLiteral("tallyhall")});
    // Runs just the step of the start-up sequence that makes the settings, not the whole sequence.
    startup.steps().createSettings();
    // Frees the settings form only if this test caused it to be made, and clears the global
    // pointer along with it. As a guard it also runs when the check below fails.
    const auto freeIni = qScopeGuard([hadIni] {
        if (!hadIni) {
            delete INIForm;
            INIForm = nullptr;
        }
    });
    // allWidgets() includes windows that were made but never shown, which is just the kind of
    // spare copy looked for here.
    for (QWidget *widget : QApplication::allWidgets())
        QVERIFY2(!qobject_cast<TCustDBMaintenanceForm *>(widget),
                 "start-up made a maintenance window");
}

QTEST_MAIN(AdminDBMaintWindowTest)
#include "tst_admin_dbmaint_window.moc"
