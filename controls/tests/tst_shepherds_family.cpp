// Shepherds and their sheep: named children, sorted lists, index view, classes made by name.

#include "controls/core/zbvIndexedSheep.h"
#include "controls/core/zbvProcessCreationController.h"

#include <QPointer>
#include <QtTest>

// Checks how shepherds track their sheep as these are created, renamed, moved and deleted.
// CreateaSheep makes a sheep of a given class and lists it with the shepherd; the tests then
// change or delete sheep and read the list back. Two orderings are covered: the list sorted by
// name follows every rename tested here, while the index view of a controller is sorted once, on
// first use, and afterwards only loses deleted sheep. The final slot creates components from class
// names alone.
class TestShepherdsFamily : public QObject
{
    Q_OBJECT

private slots:
    void sheepListedByNameIgnoringCase();
    void renameResortsAndDestroyRemoves();
    void destroyingShepherdFreesSheep();
    void createaSheepRecordsOwnerAndChildren();
    void indexViewOrderedAndBuiltOnce();
    void classesCreatedByName_data();
    void classesCreatedByName();
};

namespace {
QStringList listed(const TzbvCustomComponentShepherd &shepherd)
{
    return shepherd.SheepList().toQStringList();
}
} // namespace

void TestShepherdsFamily::sheepListedByNameIgnoringCase()
{
    TComponent form;
    TzbvCustomComponentShepherd shepherd(&form);
    for (const char *name : {"delta", "Alpha", "charlie", "Bravo"})
        shepherd.CreateaSheep(&TzbvCustomSheepComponent::staticMetaObject, &form,
                              QLatin1String(name));
    QCOMPARE(listed(shepherd), (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
    // Owner finds them by name, ignoring case, as the form does.
    QVERIFY(qobject_cast<TzbvCustomSheepComponent *>(form.FindComponent(QStringLiteral("ALPHA"))));

    // A second sheep of the same name is not listed twice.
    TzbvCustomSheepComponent stray;
    // Differs from the listed "Alpha" only in case, so it counts as a duplicate and the count
    // stays at 4.
    stray.SetName(QStringLiteral("ALPHA"));
    shepherd.AddSheepToList(&stray);
    QCOMPARE(shepherd.SheepCount(), 4);
    // A null sheep is ignored, not stored as an empty entry.
    shepherd.AddSheepToList(nullptr);
    QCOMPARE(shepherd.SheepCount(), 4);
}

void TestShepherdsFamily::renameResortsAndDestroyRemoves()
{
    TComponent form;
    TzbvCustomComponentShepherd shepherd(&form);
    auto *a = shepherd.CreateaSheep(&TzbvCustomSheepComponent::staticMetaObject, &form,
                                    QStringLiteral("Apple"));
    shepherd.CreateaSheep(&TzbvCustomSheepComponent::staticMetaObject, &form,
                          QStringLiteral("Mango"));
    a->SetName(QStringLiteral("Zucchini"));
    // Apple was first; under its new name it sorts after Mango, so the same object is now found at
    // position 1.
    QCOMPARE(listed(shepherd), (QStringList{"Mango", "Zucchini"}));
    QCOMPARE(shepherd.SheepAt(1), a);

    // An empty name is ignored rather than leaving an unnamed entry in the list.
    a->SetName(QString());
    QCOMPARE(a->Name(), QStringLiteral("Zucchini"));

    // Moving to another shepherd leaves the first list.
    TzbvCustomComponentShepherd other(&form);
    // Setting the shepherd does both halves of the move: the sheep leaves the old list and enters
    // the new one, keeping its name.
    a->SetShepherd(&other);
    QCOMPARE(listed(shepherd), QStringList{"Mango"});
    QCOMPARE(listed(other), QStringList{"Zucchini"});

    // A deleted sheep takes itself off the list of its current shepherd, so no dangling entry is
    // left.
    delete a;
    QCOMPARE(other.SheepCount(), 0);
}

void TestShepherdsFamily::destroyingShepherdFreesSheep()
{
    TComponent form;
    // Allocated on the heap so that the test can destroy it while the form is still alive.
    auto *shepherd = new TzbvCustomComponentShepherd(&form);
    // QPointer turns null when its object is destroyed, which lets the test check the sheep after
    // deleting the shepherd without touching freed memory.
    QPointer<TzbvCustomSheepComponent> a = shepherd->CreateaSheep(
        &TzbvCustomSheepComponent::staticMetaObject, &form, QStringLiteral("A"));
    QPointer<TzbvCustomSheepComponent> b = shepherd->CreateaSheep(
        &TzbvCustomSheepComponent::staticMetaObject, &form, QStringLiteral("B"));
    // Has the same owner as the others but no shepherd. The form therefore goes from four
    // components to one, showing that a shepherd frees its own sheep and not everything on the
    // form.
    TzbvCustomSheepComponent unlisted(&form);
    unlisted.SetName(QStringLiteral("C"));
    delete shepherd;
    QVERIFY(a.isNull());
    QVERIFY(b.isNull());
    QCOMPARE(form.ComponentCount(), 1); // only the unlisted one is left
}

void TestShepherdsFamily::createaSheepRecordsOwnerAndChildren()
{
    TComponent form;
    TComponent otherRoot;
    TzbvCustomComponentShepherd shepherd(&form);
    auto *mine = shepherd.CreateaSheep(shepherd.GetSheepClass(), &form, QStringLiteral("Mine"));
    // Listed with the same shepherd but owned by another root, which sets up the GetChildren check
    // below.
    auto *foreign =
        shepherd.CreateaSheep(shepherd.GetSheepClass(), &otherRoot, QStringLiteral("Foreign"));
    // The form was given no name, and the expected text equals its class name.
    QCOMPARE(mine->OwnerName(), QStringLiteral("TComponent"));
    QCOMPARE(mine->GetParentComponent(), &shepherd);
    QCOMPARE(shepherd.GetSheepName(), QStringLiteral("CustomSheep"));

    QList<TComponent *> children;
    // Only sheep owned by the root passed in are reported, so foreign is skipped although the
    // shepherd lists it.
    shepherd.GetChildren([&](TComponent *c) { children << c; }, &form);
    QCOMPARE(children, QList<TComponent *>{mine});
    delete foreign;

    // Not a sheep class: refused, nothing left behind.
    QVERIFY_THROWS_EXCEPTION(Exception, shepherd.CreateaSheep(&TComponent::staticMetaObject, &form,
                                                              QStringLiteral("X")));
    // With foreign deleted, mine is the only sheep left; a count of 1 shows that the refused
    // creation added no entry.
    QCOMPARE(shepherd.SheepCount(), 1);
}

void TestShepherdsFamily::indexViewOrderedAndBuiltOnce()
{
    TComponent form;
    TzbvProcessCreationController controller(&form);
    QCOMPARE(controller.GetSheepName(), QStringLiteral("Creation Test"));
    // The names sort the opposite way from the indexes, so the checks below can tell the two
    // orders apart.
    auto *ten = qobject_cast<TzbvCustomIndexedSheepComponent *>(
        controller.CreateaSheep(controller.GetSheepClass(), &form, QStringLiteral("A_Ten")));
    auto *two = qobject_cast<TzbvCustomIndexedSheepComponent *>(
        controller.CreateaSheep(controller.GetSheepClass(), &form, QStringLiteral("B_Two")));
    QVERIFY(qobject_cast<TzbvProcessCreationTest *>(ten));
    ten->SetIndex(10);
    two->SetIndex(2);
    // Keys are indexes padded with zeros to six digits, which makes text order equal numeric
    // order; unpadded, "10" would sort before "2". This first call to Sheep() builds the view, so
    // the indexes must be set before it.
    QCOMPARE(controller.Sheep().toQStringList(), (QStringList{"000002", "000010"}));
    QCOMPARE(controller.IndexedSheep(0), two);

    // Built once: later index changes do not re-sort, but a freed sheep leaves the view.
    two->SetIndex(50);
    // A view sorted again would now put ten (10) ahead of two (50).
    QCOMPARE(controller.IndexedSheep(0), two);
    delete two;
    QCOMPARE(controller.Sheep().Count(), 1);
    QCOMPARE(controller.IndexedSheep(0), ten);
}

// Covers exact class names, one spelled in lower case and one that is not registered.
void TestShepherdsFamily::classesCreatedByName_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("known");
    for (const char *c :
         {"TzbvCustomSheepComponent", "TzbvCustomComponentShepherd",
          "TzbvCustomIndexedSheepComponent", "TzbvCustomIndexedComponentShepherd",
          "TzbvProcessCreationTest", "TzbvProcessCreationController", "TzbvUserQuestion",
          "TzbvAction", "TzbvProcessException", "TzbvProcessExceptionController"})
        QTest::newRow(c) << QString::fromLatin1(c) << true;
    QTest::newRow("any case") << QStringLiteral("tzbvprocesscreationtest") << true;
    QTest::newRow("unknown") << QStringLiteral("TzbvNoSuchThing") << false;
}

void TestShepherdsFamily::classesCreatedByName()
{
    QFETCH(QString, className);
    QFETCH(bool, known);
    TComponent form;
    TComponent *made = controls::CreateComponentByClassName(className, &form);
    // An unknown name gives null instead of an exception, so callers have to check the result.
    QCOMPARE(made != nullptr, known);
    if (made) {
        // Both sides are upper-cased because the lookup accepts any case while className() returns
        // the declared spelling.
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()).toUpper(),
                 className.toUpper());
        QCOMPARE(made->Owner(), &form);
    }
}

// Supplies main() with a QCoreApplication, which is enough because these tests use no windows.
QTEST_GUILESS_MAIN(TestShepherdsFamily)
#include "tst_shepherds_family.moc"
