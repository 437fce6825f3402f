/*
 * Throws from button, form and menu handlers and from the exception hook itself, then checks where
 * each exception ends up. With an OnException hook set, the tests record the sender and message it
 * receives; with none, or when the hook throws, the text must arrive as a message at the scripted
 * prompt service. The hook and the prompt service are registered globally, so init and cleanup
 * reset them around every test.
 */
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

/// No exception crosses the event loop: handlers run inside the guard, which hands exceptions to
/// the application's exception hook.
class TestExceptions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void clickHandlerExceptionReachesOnException_data();
    void clickHandlerExceptionReachesOnException();
    void abortIsSilent();
    void defaultHandlerShowsMessage();
    void failingHookFallsBackToMessage();
    void formHandlersAreGuarded();
    void menuItemClickIsGuarded();

private:
    ScriptedPromptService m_prompts;
    TForm *m_form = nullptr;
    TButton *m_button = nullptr;
};

void TestExceptions::init()
{
    SetPromptService(&m_prompts);
    m_prompts.clear();
    Application->OnException = nullptr;
    Application->SetTitle("Tallyhall");
    m_form = new TForm;
    m_button = new TButton(m_form);
    m_button->SetName("btnSave");
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestExceptions::cleanup()
{
    // The button was created with the form as its owner, so it needs no delete of its own; init
    // assigns a new one before the next test.
    delete m_form;
    Application->OnException = nullptr;
    // The service is a member of the test object, so it is unregistered here before anything could
    // use it after its lifetime.
    SetPromptService(nullptr);
}

void TestExceptions::clickHandlerExceptionReachesOnException_data()
{
    // Selects what the click handler throws: 0 an Exception, 1 a std::runtime_error, 2 a plain
    // int, which carries no text and so must arrive as "Unknown exception".
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Exception") << 0 << "Member not found";
    QTest::newRow("std::exception") << 1 << "bad thing";
    QTest::newRow("anything else") << 2 << "Unknown exception";
}

void TestExceptions::clickHandlerExceptionReachesOnException()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QObject *seenSender = nullptr;
    QString seenMessage;
    // The hook captures locals by reference, so it must not run after this function returns;
    // cleanup clears it.
    Application->OnException = [&](TObject *sender, Exception &e) {
        seenSender = sender;
        seenMessage = e.Message();
    };
    bool after = false;
    m_button->OnClick = [kind](TObject *) {
        if (kind == 0)
            throw Exception("Member not found");
        if (kind == 1)
            throw std::runtime_error("bad thing");
        throw 42;
    };
    // A real mouse click: the exception would otherwise leave Qt's event dispatch.
    QTest::mouseClick(m_button, Qt::LeftButton);
    // Reached only if mouseClick returned normally; an exception escaping the dispatch would skip
    // it.
    after = true;
    QVERIFY(after);
    QCOMPARE(seenSender, m_button);
    QCOMPARE(seenMessage, expected);
    // An exception given to a hook that returns normally must not also be shown as a message.
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestExceptions::abortIsSilent()
{
    int hooked = 0;
    Application->OnException = [&hooked](TObject *, Exception &) { ++hooked; };
    m_button->OnClick = [](TObject *) { Abort(); };
    QTest::mouseClick(m_button, Qt::LeftButton);
    // Abort() must reach neither the hook here nor, once the hook is removed below, the message
    // prompt.
    QCOMPARE(hooked, 0);
    Application->OnException = nullptr;
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(m_prompts.prompts().size(), 0);
}

void TestExceptions::defaultHandlerShowsMessage()
{
    m_button->OnClick = [](TObject *) {
        throw Exception("Payments cannot be made for inactive members");
    };
    // The answer is queued before the click because the message is raised inside it. The second
    // argument is only a part of the expected text.
    m_prompts.expectMessage(mrOk, "inactive members");
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(m_prompts.prompts().size(), 1);
    const auto prompt = m_prompts.prompts().first();
    QCOMPARE(prompt.type, mtError);
    QCOMPARE(prompt.caption, QStringLiteral("Tallyhall"));
    // The thrown text has no final full stop; the displayed one gains it.
    QCOMPARE(prompt.text, QStringLiteral("Payments cannot be made for inactive members."));
    QCOMPARE(m_prompts.unexpectedCount(), 0);
}

void TestExceptions::failingHookFallsBackToMessage()
{
    Application->OnException = [](TObject *, Exception &e) {
        throw Exception("Hook failed on: " + e.Message());
    };
    m_button->OnClick = [](TObject *) { throw Exception("first"); };
    m_prompts.expectMessage(mrOk);
    QTest::mouseClick(m_button, Qt::LeftButton);
    // The hook's own exception is shown, not the first one: "first" becomes "Hook failed on:
    // first", plus the full stop.
    QCOMPARE(m_prompts.messageTexts(), QStringList{"Hook failed on: first."});
}

void TestExceptions::formHandlersAreGuarded()
{
    QStringList seen;
    Application->OnException = [&seen](TObject *, Exception &e) { seen << e.Message(); };
    TForm form;
    form.OnShow = [](TObject *) { throw Exception("show failed"); };
    form.OnCloseQuery = [](TObject *, bool &) { throw Exception("query failed"); };
    form.Show();
    form.Close();
    QCOMPARE(seen, (QStringList{"show failed", "query failed"}));
    // A close query that raised still lets the form close (the handler did not say no).
    QVERIFY(!form.isVisible());
}

void TestExceptions::menuItemClickIsGuarded()
{
    QString seen;
    Application->OnException = [&seen](TObject *sender, Exception &e) {
        seen = e.Message() + "@" + sender->objectName();
    };
    TPopupMenu menu(m_form);
    // The item is clicked directly without opening the menu, and its name lets the hook prove that
    // the sender is the item.
    TMenuItem *item = NewItem(m_form, "&Delete", "mnuDelete",
                              [](TObject *) { throw Exception("Cannot delete"); });
    menu.Items()->Add(item);
    item->Click();
    QCOMPARE(seen, QStringLiteral("Cannot delete@mnuDelete"));
}

QTEST_MAIN(TestExceptions)
#include "tst_ui_exceptions.moc"
