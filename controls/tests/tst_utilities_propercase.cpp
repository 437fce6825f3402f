/*
 * Checks how names, addresses, suffixes and general text are put into proper case, and that a
 * string list component copies the lines it is given. Qt Test runs makeUpperLower once for each
 * row of makeUpperLower_data, so a new case needs only a new row. No display is needed, because
 * the guiless main creates just a QCoreApplication.
 */
#include "controls/core/zbvCompStringList.h"
#include "controls/core/zbvstrfunc.h"

#include <QTest>

class ProperCaseTest : public QObject
{
    Q_OBJECT

private slots:
    void makeUpperLower_data();
    void makeUpperLower();
    void compStringListCopiesLines();
};

void ProperCaseTest::makeUpperLower_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");

    QTest::newRow("hyphen and apostrophe") << "o'brien-smith" << ckName << "O'Brien-Smith";
    QTest::newRow("Mc joined") << "mcdonald" << ckName << "McDonald";
    QTest::newRow("Mc apart") << "mc donald" << ckName << "Mc Donald";
    QTest::newRow("Mc alone") << "MC" << ckName << "Mc";
    QTest::newRow("Mc not in address mode") << "mcdonald rd" << ckAddress << "Mcdonald Rd";
    QTest::newRow("leading apostrophe") << "'twas" << ckName << "'twas";
    QTest::newRow("trim and lower") << "  JOHN   \t" << ckName << "John";
    QTest::newRow("empty") << "   " << ckName << "";
    // Letters outside a to z keep the case they have but still count as part of the word: É stays
    // a capital and MILE after it goes lower, and the Ö inside the second word stays a capital
    // too.
    QTest::newRow("only a to z change")
        << "\u00c9MILE z\u00d6LLER" << ckName << "\u00c9mile Z\u00d6ller";
    QTest::newRow("compass points") << "123 n.w. 5th st" << ckAddress << "123 N.W. 5th St";
    QTest::newRow("po box") << "po box 7" << ckAddress << "PO Box 7";
    QTest::newRow("P.O. box") << "p.o. box 7" << ckAddress << "P.O. Box 7";
    QTest::newRow("hash") << "apt #b" << ckAddress << "Apt #B";
    QTest::newRow("only first Nw") << "1 nw a nw b" << ckAddress << "1 NW A Nw B";
    QTest::newRow("rural route at end") << "box 4 rr" << ckAddress << "Box 4 RR";
    QTest::newRow("name and address")
        << "mcdonald n.e. apt" << ckNameAddress << "McDonald N.E. Apt";
    QTest::newRow("jr.") << "jr." << ckPrefixSuffix << "Jr.";
    QTest::newRow("iii") << " iii " << ckPrefixSuffix << "III";
    QTest::newRow("first dot only") << "m.d." << ckPrefixSuffix << "MD.";
    QTest::newRow("sr") << "sr" << ckPrefixSuffix << "Sr.";
    QTest::newRow("llc") << "acme llc" << ckGeneral << "Acme LLC";
    QTest::newRow("iii.") << "smith iii." << ckGeneral << "Smith III";
    QTest::newRow("ii") << "john smith ii" << ckGeneral << "John Smith II";
}

void ProperCaseTest::makeUpperLower()
{
    QFETCH(QString, input);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    QCOMPARE(MakeUpperLower(input, kind), expected);
}

void ProperCaseTest::compStringListCopiesLines()
{
    TComponent owner;
    auto *list = new TzbvCompStringList(&owner);
    list->SetName(QStringLiteral("HiddenControlList"));
    QCOMPARE(list->Items()->Count(), 0);

    TStringList source(QStringList{QStringLiteral("MemberEdit"), QStringLiteral("DuesGrid")});
    list->SetItems(&source);
    // Added after SetItems, this line must not turn up in the list, which shows that the list
    // holds a copy and not the source itself.
    source.Add(QStringLiteral("later"));
    QCOMPARE(list->Items()->toQStringList(),
             (QStringList{QStringLiteral("MemberEdit"), QStringLiteral("DuesGrid")}));

    // The Qt property takes a plain QStringList and replaces the two lines already there instead
    // of adding to them.
    QVERIFY(list->setProperty("Items", QStringList{QStringLiteral("One")}));
    QCOMPARE(list->property("Items").toStringList(), QStringList{QStringLiteral("One")});
    // The name was set in mixed case and is looked up in lower case, so the search has to ignore
    // case.
    QCOMPARE(owner.FindComponent(QStringLiteral("hiddencontrollist")), list);
}

QTEST_GUILESS_MAIN(ProperCaseTest)
#include "tst_utilities_propercase.moc"
