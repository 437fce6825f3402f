/*
 * Checks two ways of watching a program's windows: a mouse hooker created for a form reports the
 * control and button of clicks inside it, and notifier objects fire when the focus moves. Both
 * tests build their own forms and wait until these are on screen before sending input.
 */
#include "controls/ActiveNotifier.h"
#include "controls/HookMouseUniversal.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

class TestWindowHooks : public QObject
{
    Q_OBJECT

private slots:
    void mouseReleaseReportsWindowedControl();
    void focusChangesNotify();
};

void TestWindowHooks::mouseReleaseReportsWindowedControl()
{
    auto *form = new TForm;
    // The name appears in the error for a second hooker on the same form.
    form->setObjectName("MemberForm");
    form->resize(300, 200);
    auto *panel = new TPanel(form);
    panel->setGeometry(0, 0, 300, 150);
    auto *grid = new TEdit(panel);
    grid->setGeometry(10, 10, 100, 30);
    auto *label = new TLabel(panel);
    label->setGeometry(10, 60, 100, 20);
    form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    QList<QPair<QWidget *, TMouseButton>> seen;
    // The result is not kept: the hooker is tied to the form, and deleting the form takes it out
    // of MouseHookList.
    TMouseControlHooker::Create(
        form, [&](QWidget *control, TMouseButton button) { seen << qMakePair(control, button); });
    bool raised = false;
    try {
        TMouseControlHooker::Create(form, {});
    } catch (const Exception &e) {
        raised =
            e.Message() == QLatin1String("More than one mouse event hook created on MemberForm");
    }
    QVERIFY(raised);

    QTest::mouseClick(grid, Qt::RightButton);
    // The label is not reported itself; the click counts for the panel that contains it.
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).first, grid);
    QCOMPARE(seen.at(0).second, mbRight);
    QCOMPARE(seen.at(1).first, panel);
    QCOMPARE(seen.at(1).second, mbLeft);

    // A form without a hooker reports nothing; closing the last hooked form removes the filter.
    auto *plain = new TForm;
    plain->resize(100, 100);
    auto *edit = new TEdit(plain);
    plain->Show();
    QVERIFY(QTest::qWaitForWindowExposed(plain));
    QTest::mouseClick(edit, Qt::LeftButton);
    QCOMPARE(seen.size(), 2);
    delete form;
    QVERIFY(MouseHookList->isEmpty());
    delete plain;
}

void TestWindowHooks::focusChangesNotify()
{
    TForm form;
    auto *first = new TEdit(&form);
    auto *second = new TEdit(&form);
    second->SetTop(40);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    first->setFocus();

    int a = 0, b = 0;
    // Created after the first focus change, so that one is not counted. Both notifiers must see
    // the two moves that follow, and being declared last they are destroyed before the form.
    TActiveNotifier one, two;
    one.OnActiveChanged = [&](TObject *) { ++a; };
    two.OnActiveChanged = [&](TObject *) { ++b; };
    second->setFocus();
    first->setFocus();
    QCOMPARE(a, 2);
    QCOMPARE(b, 2);
}

QTEST_MAIN(TestWindowHooks)
#include "tst_periods_windowhooks.moc"
