// The program's main-window services on an embedded database: the options form the first show
// makes is loaded and answers every option by name.

#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustMainOption.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/CustMAIN.h"
#include "shell/ProgramServices.h"
#include "shell/Startup.h"

#include <QtTest>

using namespace facadetest;

class TestMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void optionsFormLoadsEveryOption();
    void optionsFormAsksTheMainConnectionWhoTheUserIs();
    void nightlyBackupRecord();
};

void TestMainWindowServices::optionsFormLoadsEveryOption()
{
    QTemporaryDir settings;
    TRegistry::SetStorageDirectory(settings.path());
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    testsupport::TestDatabase db;
    Connected connection(db);

    InstallProgramMainWindowServices();
    const TFormType type = FindFormType(QStringLiteral("TMainOptionForm"));
    QVERIFY(type);
    TForm *form = TFormUtility::CreateOrReadForm(type);
    QVERIFY(form);
    MainWindowServices()->LoadOptionsForm(form);

    QCOMPARE(static_cast<TForm *>(MainOptionForm), form);
    QVERIFY(form->isHidden());
    QVERIFY(OptionExists(QStringLiteral("AutoShutdownMinutes")));
    QCOMPARE(GlobalOptionByName(QStringLiteral("BackupsToKeep"))->AsInteger(), 0);
    QCOMPARE(GlobalOptionByName(QStringLiteral("USE_NT_AUTHENTICATION"))->AsBoolean(), false);
    QVERIFY2(prompts.messageTexts().isEmpty(), qPrintable(prompts.messageTexts().join(u'\n')));
    SetMainOptions(nullptr);
    delete form;
}

// The backup times come back from the database as text in the program's own format; a reader
// that misses it takes every record for one from 1899 and warns on every start.
void TestMainWindowServices::nightlyBackupRecord()
{
    testsupport::TestDatabase db;
    const TDateTime now = TDateTime::fromDateTime(QDateTime(QDate(2024, 3, 15), QTime(12, 0)));
    auto warningWith = [&](const QString &good, const QString &fail) {
        run(db, QStringLiteral("delete from ZBV_NIGHTLY"));
        run(db, QStringLiteral("insert into ZBV_NIGHTLY (last_good_backup, last_fail_backup) "
                               "values (%1, %2)")
                    .arg(good, fail));
        Connected connection(db);
        return NightlyBackupWarningFromDatabase(now);
    };
    {
        Connected connection(db);
        QVERIFY(!NightlyBackupWarningFromDatabase(now));
    }
    run(db, QStringLiteral("create table ZBV_NIGHTLY (last_good_backup timestamp, "
                           "last_fail_backup timestamp)"));

    QVERIFY(!warningWith(QStringLiteral("'2024-03-14 22:30:00'"), QStringLiteral("null")));
    QVERIFY(!warningWith(QStringLiteral("'2024-03-12 12:30:00'"),
                         QStringLiteral("'2024-03-01 01:00:00'")));
    const auto old = warningWith(QStringLiteral("'2024-03-11 23:00:00'"), QStringLiteral("null"));
    QVERIFY(old);
    QCOMPARE(*old, custmain::SBackupProblemStart + QStringLiteral("03/11/24") +
                       custmain::SBackupProblemEnd);
    const auto failed = warningWith(QStringLiteral("'2024-03-15 02:00:00'"),
                                    QStringLiteral("'2024-03-15 03:00:00'"));
    QVERIFY(failed);
    QVERIFY(failed->contains(QStringLiteral("03/15/24")));
}

void TestMainWindowServices::optionsFormAsksTheMainConnectionWhoTheUserIs()
{
    InstallProgramMainWindowServices();
    QVERIFY(!CurrentMainOptionUser().Administrator); // no connection yet: an ordinary user

    // The options form is made before the main window publishes AppDB: the central data
    // module's connection answers then.
    TForm module;
    auto *db = new TzbvDatabase(&module);
    db->setObjectName(QStringLiteral("DatabaseYvq"));
    db->SetUseNewLogin(true);
    db->SetProgrammerDBAOverride(true);
    db->Params().SetValues(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    db->Loaded();
    DataForm = &module;
    const TMainOptionUser user = CurrentMainOptionUser();
    DataForm = nullptr;
    QVERIFY(user.Administrator);
    QCOMPARE(user.Role, QStringLiteral("ADM"));
    QCOMPARE(user.UserID, QStringLiteral("SYSDBA"));
}

QTEST_MAIN(TestMainWindowServices)
#include "tst_mainwindow_services.moc"
