// The program's main-window services on an embedded database: the options form the first show
// makes is loaded and answers every option by name.

#include "data/tests/FacadeTestSupport.h"
#include "framework/Formutil.h"
#include "framework/MainOption.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "shell/ProgramServices.h"

#include <QtTest>

using namespace facadetest;

class TestMainWindowServices : public QObject
{
    Q_OBJECT

private slots:
    void optionsFormLoadsEveryOption();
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

QTEST_MAIN(TestMainWindowServices)
#include "tst_mainwindow_services.moc"
