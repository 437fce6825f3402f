/*
 * Tests the prompt functions and the environment service without showing a window. MessageDlg,
 * InputQuery, AskLogin and their kin ask whatever service Prompts() returns, and a
 * PromptServiceScope puts a ScriptedPromptService there for the length of a block. A test queues
 * its answers first, then triggers the prompts, then checks the recorded prompts and the counts of
 * unexpected and pending ones. Environment() and EnvironmentScope follow the same pattern for
 * clock, names and variables.
 */
#include "platform/core/PromptService.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QCoreApplication>
#include <QTest>

class PromptsTest : public QObject
{
    Q_OBJECT

private slots:
    void queuedAnswers();
    void fragmentMismatchIsUnexpected();
    void unexpectedPromptsAreRecordedAndDefaulted();
    void inputsAndConfirmByTyping();
    void fileChoices();
    void logins();
    void scopeRestoresPrevious();
    void nonInteractiveDefaults_data();
    void nonInteractiveDefaults();
    void settableEnvironment();
    void systemEnvironmentOverrides();
};

void PromptsTest::queuedAnswers()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Answers are used in the order they were queued. The optional text must occur somewhere in
    // the prompt; without it, as in the next call, any message fits.
    prompts.expectMessage(mrNo, QStringLiteral("Delete"));
    prompts.expectMessage(mrOk);
    QCOMPARE(MessageDlg(QStringLiteral("Delete 3 records?"), mtConfirmation, mbYesNo, mbNo), mrNo);
    ShowMessage(QStringLiteral("Done."));
    QCOMPARE(prompts.unexpectedCount(), 0);
    QCOMPARE(prompts.pendingCount(), 0);
    QCOMPARE(prompts.prompts().size(), 2);
    const auto &first = prompts.prompts().at(0);
    QCOMPARE(first.kind, ScriptedPromptService::Kind::Message);
    // The caption was not passed in: it follows from mtConfirmation. ShowMessage has no such type
    // and uses the application title.
    QCOMPARE(first.caption, QStringLiteral("Confirm"));
    QCOMPARE(first.text, QStringLiteral("Delete 3 records?"));
    QCOMPARE(first.type, mtConfirmation);
    QCOMPARE(first.buttons, mbYesNo);
    QCOMPARE(first.defaultButton, mbNo);
    QCOMPARE(prompts.prompts().at(1).caption, ApplicationTitle());
    QCOMPARE(prompts.messageTexts(), (QStringList{"Delete 3 records?", "Done."}));
}

void PromptsTest::fragmentMismatchIsUnexpected()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectMessage(mrYes, QStringLiteral("Post changes"));
    // The queued answer is still used, but the test learns the text was not the one expected.
    QCOMPARE(MessageDlg(QStringLiteral("Cancel changes?"), mtConfirmation, mbYesNo), mrYes);
    QCOMPARE(prompts.unexpectedCount(), 1);
    // The report must quote the text that was really shown, so that a failing test tells which
    // prompt came.
    QVERIFY(prompts.unexpectedReport().contains(QStringLiteral("Cancel changes?")));
}

void PromptsTest::unexpectedPromptsAreRecordedAndDefaulted()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // With nothing queued, the default button answers. The next call names no default, and
    // Abort/Retry/Ignore then falls back to Retry.
    QCOMPARE(MessageDlg(QStringLiteral("Save?"), mtConfirmation, mbYesNoCancel, mbCancel),
             mrCancel);
    QCOMPARE(MessageDlg(QStringLiteral("Retry?"), mtError, mbAbortRetryIgnore), mrRetry);
    QString value = QStringLiteral("start");
    QVERIFY(!InputQuery(QStringLiteral("Name"), QStringLiteral("Enter a name"), value));
    // A cancelled input must leave the caller's variable as it was.
    QCOMPARE(value, QStringLiteral("start"));
    QCOMPARE(Prompts().chooseOpenFile(QStringLiteral("Open"), QString(), QString()), QString());
    // Two messages, one input and one file choice, none of them queued.
    QCOMPARE(prompts.unexpectedCount(), 4);
    // For an input prompt, detail records the value it started with.
    QCOMPARE(prompts.prompts().at(2).detail, QStringLiteral("start"));
    prompts.clear();
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void PromptsTest::inputsAndConfirmByTyping()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectInput(QStringLiteral("Smith"));
    // std::nullopt stands for Cancel, as opposed to a text that was entered. The five answers
    // serve two InputQuery and three ConfirmByTyping calls, in this order.
    prompts.expectInput(std::nullopt);
    prompts.expectInput(QStringLiteral("YES"));
    prompts.expectInput(QStringLiteral("yes"));
    prompts.expectInput(std::nullopt);
    QString value;
    QVERIFY(InputQuery(QStringLiteral("Find"), QStringLiteral("Last name"), value));
    QCOMPARE(value, QStringLiteral("Smith"));
    QVERIFY(!InputQuery(QStringLiteral("Find"), QStringLiteral("Last name"), value));
    // Still the result of the first query: Cancel did not clear it.
    QCOMPARE(value, QStringLiteral("Smith"));
    QVERIFY(ConfirmByTyping(QStringLiteral("Purge"), QStringLiteral("Type YES"),
                            QStringLiteral("YES")));
    // The typed "yes" differs from "YES" only in case and is refused. The next call is refused
    // because the input is cancelled.
    QVERIFY(!ConfirmByTyping(QStringLiteral("Purge"), QStringLiteral("Type YES"),
                             QStringLiteral("YES")));
    QVERIFY(!ConfirmByTyping(QStringLiteral("Purge"), QStringLiteral("Type YES"),
                             QStringLiteral("YES")));
    // A refused confirmation is not an unexpected prompt, because an answer had been queued for
    // it.
    QCOMPARE(prompts.unexpectedCount(), 0);
    QCOMPARE(prompts.prompts().at(2).caption, QStringLiteral("Purge"));
    QCOMPARE(prompts.prompts().at(2).text, QStringLiteral("Type YES"));
}

void PromptsTest::fileChoices()
{
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    // Open, save and directory prompts take their answers from the same expectFile() queue, so the
    // calls below must follow this order; the choice of several files has its own expectFiles().
    prompts.expectFile(QStringLiteral("in.csv"));
    prompts.expectFile(QString());
    prompts.expectFiles(QStringList{"a.txt", "b.txt"});
    prompts.expectFile(QStringLiteral("out"));
    QCOMPARE(Prompts().chooseOpenFile(QStringLiteral("Import"), QStringLiteral("dir"),
                                      QStringLiteral("CSV (*.csv)")),
             QStringLiteral("in.csv"));
    QCOMPARE(Prompts().chooseSaveFile(QStringLiteral("Export"), QStringLiteral("x.csv"), QString()),
             QString());
    QCOMPARE(Prompts().chooseOpenFiles(QStringLiteral("Attach"), QString(), QString()),
             (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(Prompts().chooseDirectory(QStringLiteral("Folder"), QString()), QStringLiteral("out"));
    QCOMPARE(prompts.unexpectedCount(), 0);
    // Of the arguments to chooseOpenFile, detail holds the filter, not the directory.
    QCOMPARE(prompts.prompts().at(0).detail, QStringLiteral("CSV (*.csv)"));
    QCOMPARE(prompts.prompts().at(1).kind, ScriptedPromptService::Kind::SaveFile);
}

void PromptsTest::logins()
{
    // A check that wants the password "pw" and, for "carol", a role picked from her list.
    QStringList pressed;
    LoginRequest request;
    // Called for each press of OK. The lambda refers to this very request object, so AskLogin has
    // to fill in the user, password and role here before it calls check.
    request.check = [&] {
        // Logs user and role of each press, which later shows how many there were and in which
        // order.
        pressed << request.user + u'/' + request.roleChoice;
        // Without a role carol is turned down before her password is looked at, so even "pw" is
        // not enough on the first try.
        if (request.user == QStringLiteral("carol") && request.roleChoice.isEmpty()) {
            request.roleListShown = true;
            request.status = QStringLiteral("Please Select Role");
            return false;
        }
        request.status =
            request.password == QStringLiteral("pw") ? QString() : QStringLiteral("refused");
        return request.status.isEmpty();
    };
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);

    // Each queued answer is one OK press, until one is accepted.
    prompts.expectLogin(QStringLiteral("bob"), QStringLiteral("wrong"));
    prompts.expectLogin(QStringLiteral("carol"), QStringLiteral("pw"));
    // Answers carol's request for a role: CLERK arrives in the check as roleChoice.
    prompts.expectLogin(QStringLiteral("carol"), QStringLiteral("pw"), QString(),
                        QStringLiteral("CLERK"));
    prompts.expectLogin(QStringLiteral("never"), QStringLiteral("pressed"));
    QVERIFY(AskLogin(request));
    // bob fails on the password, carol on the missing role, and carol with CLERK is accepted. The
    // login ends there, so the fourth answer is never pressed and stays pending.
    QCOMPARE(pressed, (QStringList{"bob/", "carol/", "carol/CLERK"}));
    // One AskLogin call leaves three records, one for each press, each with the status its check
    // set as detail.
    QCOMPARE(prompts.prompts().size(), 3);
    QCOMPARE(prompts.prompts().at(0).kind, ScriptedPromptService::Kind::Login);
    QCOMPARE(prompts.prompts().at(0).detail, QStringLiteral("refused"));
    QCOMPARE(prompts.prompts().at(1).detail, QStringLiteral("Please Select Role"));
    QCOMPARE(prompts.pendingCount(), 1);

    // Answers that run out, and Cancel, end the login unaccepted.
    prompts.clear();
    pressed.clear();
    // The same request object is used again, so the role picked for carol has to go first.
    request.roleChoice.clear();
    prompts.expectLogin(QStringLiteral("bob"), QStringLiteral("wrong"));
    QVERIFY(!AskLogin(request));
    prompts.expectLoginCancelled();
    QVERIFY(!AskLogin(request));
    // Cancel does not run the check, so only bob's press was logged.
    QCOMPARE(pressed, QStringList{"bob/"});
    // Running out after at least one queued answer was used does not count as unexpected.
    QCOMPARE(prompts.unexpectedCount(), 0);

    // Unasked, the login is unexpected: an automatic one is submitted with its presets, as
    // without a user; any other is cancelled.
    request.user = QStringLiteral("dora");
    request.password = QStringLiteral("pw");
    QVERIFY(!AskLogin(request));
    request.automatic = true;
    QVERIFY(AskLogin(request));
    // The first, non-automatic request was cancelled without a press; only the automatic one
    // reached the check, and "pw" let it pass. Both still count as unexpected.
    QCOMPARE(pressed, (QStringList{"bob/", "dora/"}));
    QCOMPARE(prompts.unexpectedCount(), 2);

    // A registered login form answers what no queued answer does.
    int formShown = 0;
    SetLoginForm([&](LoginRequest &) {
        ++formShown;
        return true;
    });
    prompts.clear();
    QVERIFY(AskLogin(request));
    prompts.expectLoginCancelled();
    QVERIFY(!AskLogin(request));
    // The form is kept outside this test and refers to the local formShown, so it must be removed
    // before the function returns.
    SetLoginForm(nullptr);
    // The form answered only the first login. The queued cancellation took precedence over it in
    // the second.
    QCOMPARE(formShown, 1);
    QCOMPARE(prompts.unexpectedCount(), 0);
}

void PromptsTest::scopeRestoresPrevious()
{
    // Addresses are compared, since it matters which object is installed, not how it behaves.
    // Nested scopes must unwind one level at a time.
    PromptService *original = &Prompts();
    ScriptedPromptService outer;
    ScriptedPromptService inner;
    {
        PromptServiceScope outerScope(outer);
        {
            PromptServiceScope innerScope(inner);
            QCOMPARE(&Prompts(), &inner);
        }
        QCOMPARE(&Prompts(), &outer);
    }
    QCOMPARE(&Prompts(), original);
}

// A defaultButton of 0 means that none was given. The button sets travel as int columns and are
// cast back in the test.
void PromptsTest::nonInteractiveDefaults_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << int(mbOK) << 0 << mrOk;
    QTest::newRow("yes/no") << int(mbYesNo) << 0 << mrYes;
    QTest::newRow("yes/no default no") << int(mbYesNo) << int(mbNo) << mrNo;
    QTest::newRow("OK/cancel") << int(mbOKCancel) << 0 << mrOk;
    // A default that the dialog doesn't offer is ignored, and the choice falls to Yes as if none
    // had been given.
    QTest::newRow("default not among buttons") << int(mbYesNo) << int(mbCancel) << mrYes;
    QTest::newRow("abort/retry/ignore") << int(mbAbortRetryIgnore) << 0 << mrRetry;
    // No is preferred to Cancel when there is neither OK nor Yes.
    QTest::newRow("no/cancel") << int(mbNo | mbCancel) << 0 << mrNo;
}

void PromptsTest::nonInteractiveDefaults()
{
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    NonInteractivePromptService service;
    // The service is called directly, not through Prompts(). It must log the question it answers
    // by itself, and the expectation has to be set before the call.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("Question")));
    QTEST(service.messageDlg(QStringLiteral("Caption"), QStringLiteral("Question"), mtConfirmation,
                             TMsgDlgButtons(buttons), TMsgDlgBtn(defaultButton)),
          "result");
    QString value = QStringLiteral("kept");
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("cancelled")));
    QVERIFY(!service.inputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), value));
    QCOMPARE(value, QStringLiteral("kept"));
}

void PromptsTest::settableEnvironment()
{
    // Declared before the scope, so it outlives its own installation.
    SettableEnvironment environment;
    EnvironmentService *original = &Environment();
    {
        EnvironmentScope scope(environment);
        environment.setNow(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
        environment.setMachineName(QStringLiteral("WS-07"));
        environment.setUserName(QStringLiteral("clerk"));
        environment.setVariable(QStringLiteral("BDSBIN"), QStringLiteral("bin"));
        environment.setProgramFile(QStringLiteral("opt/tallyhall/tallyhall"));
        QCOMPARE(Environment().now(), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
        environment.advance(1000);
        // advance() counts milliseconds: 1000 takes 23:59:59 on 31 December 2023 to midnight, so
        // day, month and year must all roll over.
        QCOMPARE(Environment().now(), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        QCOMPARE(Environment().machineName(), QStringLiteral("WS-07"));
        QCOMPARE(Environment().userName(), QStringLiteral("clerk"));
        QVERIFY(Environment().hasVariable(QStringLiteral("BDSBIN")));
        QCOMPARE(Environment().variable(QStringLiteral("BDSBIN")), QStringLiteral("bin"));
        environment.unsetVariable(QStringLiteral("BDSBIN"));
        QVERIFY(!Environment().hasVariable(QStringLiteral("BDSBIN")));
        QCOMPARE(Environment().variable(QStringLiteral("BDSBIN")), QString());
        // Derived from the path given to setProgramFile(): the part before the last slash.
        QCOMPARE(Environment().programDirectory(), QStringLiteral("opt/tallyhall"));
    }
    QCOMPARE(&Environment(), original);
}

void PromptsTest::systemEnvironmentOverrides()
{
    SystemEnvironment system;
    // The service object already exists at this point, so it has to look the variables up when
    // asked and not in its constructor.
    qputenv("COMPUTERNAME", "DESK-42");
    qputenv("USERNAME", "someone");
    QCOMPARE(system.machineName(), QStringLiteral("DESK-42"));
    QCOMPARE(system.userName(), QStringLiteral("someone"));
    // With the variables gone, both names must come from another source and may not be empty. The
    // change affects the whole process; this is the last test slot, so no later one sees it.
    qunsetenv("COMPUTERNAME");
    qunsetenv("USERNAME");
    QVERIFY(!system.machineName().isEmpty());
    QVERIFY(!system.userName().isEmpty());
    // applicationFilePath() needs an application object, which QTEST_GUILESS_MAIN creates without
    // any GUI.
    QCOMPARE(system.programFile(), QCoreApplication::applicationFilePath());
    QVERIFY(!system.programDirectory().endsWith(u'/'));
}

QTEST_GUILESS_MAIN(PromptsTest)
#include "tst_prompts.moc"
