// The widget-free part of role rights: bit routines, role-name validation and the order in
// which the loaded rights answer a look-up.

#include "data/core/zbvSecurityBits.h"
#include "platform/core/Component.h"
#include "platform/core/TagBits.h"

#include <QtTest>

// Checks the rights rules on plain values and in-memory tables, so no form or database is needed.
// The bit tests fix the numbering the rights flags rely on; the look-up tests fill the own, master
// and DEFAULT tables by hand and ask for one answer, where -1 means that no table gave a row.
class TestSecurityBits : public QObject
{
    Q_OBJECT

private slots:
    void bitRoutines();
    void tagBits();
    void roleNames_data();
    void roleNames();
    void lookupOrder_data();
    void lookupOrder();
    void adminTest();
};

void TestSecurityBits::bitRoutines()
{
    // Bit numbers run from 0 to 31. Anything outside reads as clear, even on -1 where all 32 bits
    // are set.
    QVERIFY(!BitIsSet(-1, 31 + 1));
    QVERIFY(BitIsSet(-1, 31));
    // 5 is binary 101, so bits 0 and 2 are set and bit 1 is not.
    QVERIFY(BitIsSet(5, 2));
    QVERIFY(!BitIsSet(5, 1));
    QVERIFY(!BitIsSet(5, -1));
    int v = 0;
    SetBit(v, spCSTabDisabled);
    SetBit(v, spHidden);
    // Bit 32 must be ignored rather than wrap round to bit 0; the sum below holds just bits 30 and
    // 0.
    SetBit(v, 32);
    QCOMPARE(v, (1 << 30) | 1);
    // Bit 31 is the sign bit, so a flags value using it is negative and must not be tested with
    // "greater than zero".
    SetBit(v, 31);
    QVERIFY(v < 0);
    QCOMPARE(TagMarkerFor(spReadOnly), ctSetReadOnly);
    QCOMPARE(TagMarkerFor(spDisabled), 23);
    QCOMPARE(TagMarkerFor(spCSTabHidden), ctSetCSTabHidden);
    QCOMPARE(ReadOnlyDatasetFlags,
             (1 << spReadOnly) | (1 << spnoUpdate) | (1 << spnoInsert) | (1 << spnoDelete));
}

void TestSecurityBits::tagBits()
{
    TComponent c;
    c.SetTag(3);
    // The marker goes into bit 16 and leaves the low bits alone: 3 becomes 65539. A form may keep
    // its own values in those low bits.
    SetTagBit(&c, ctSetHidden);
    QCOMPARE(c.Tag(), 3 | (1 << 16));
    QVERIFY(TagBitIsSet(&c, ctSetHidden));
    QVERIFY(!TagBitIsSet(&c, ctSetDisabled));
    QObject plain;
    // An object without a Tag has no markers, so the question is answered with false instead of
    // failing.
    QVERIFY(!TagBitIsSet(&plain, ctSetHidden));
}

void TestSecurityBits::roleNames_data()
{
    // A valid name starts with a letter, goes on with Latin letters, digits, _ or $, and has 1 to
    // 63 characters. The 63 and 64 rows hold both sides of that limit.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "CLERK" << true;
    QTest::newRow("mixed case, digits, _ and $") << "Office_2$a" << true;
    QTest::newRow("DEFAULT") << "DEFAULT" << true;
    QTest::newRow("63 characters") << QString(63, QLatin1Char('R')) << true;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('R')) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("apostrophe injection") << "X' OR '1'='1" << false;
    QTest::newRow("double-quote injection") << "X\" OR \"1\"=\"1" << false;
    QTest::newRow("O'Neil") << "O'Neil" << false;
    QTest::newRow("leading digit") << "1ROLE" << false;
    QTest::newRow("blank inside") << "MY ROLE" << false;
    QTest::newRow("wildcard") << "%" << false;
    QTest::newRow("comment") << "ADM--" << false;
    QTest::newRow("non-Latin") << QStringLiteral("РОЛЬ") << false;
}

void TestSecurityBits::roleNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidRoleName(name), valid);
}

void TestSecurityBits::lookupOrder_data()
{
    // Rows: own (sub-role) has (F,btnA)=1; master has (F,btnA)=2 and (F,btnB)=4; DEFAULT has
    // (F,btnA)=8, (F,btnB)=16, (F,btnC)=32.
    QTest::addColumn<bool>("hasSubRole");
    QTest::addColumn<bool>("ownHasRows");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<int>("expected");
    QTest::newRow("own wins") << true << true << false << "F"
                              << "btnA" << 1;
    QTest::newRow("names ignore case") << true << true << false << "f"
                                       << "BTNA" << 1;
    // The own table has 1 for btnA, but without a SUB_ROLE table it is passed over and the
    // master's 2 is the answer.
    QTest::newRow("own ignored without SUB_ROLE") << false << true << false << "F"
                                                  << "btnA" << 2;
    QTest::newRow("empty own falls to master") << true << false << false << "F"
                                               << "btnA" << 2;
    QTest::newRow("master before DEFAULT") << true << true << false << "F"
                                           << "btnB" << 4;
    QTest::newRow("DEFAULT last") << true << true << false << "F"
                                  << "btnC" << 32;
    // Only DEFAULT knows btnC, and an administrator never reaches DEFAULT, so the result is -1 and
    // not 32.
    QTest::newRow("administrator skips DEFAULT") << true << true << true << "F"
                                                 << "btnC" << -1;
    QTest::newRow("administrator keeps own rows") << true << true << true << "F"
                                                  << "btnA" << 1;
    QTest::newRow("nowhere") << true << true << false << "F"
                             << "btnZ" << -1;
}

void TestSecurityBits::lookupOrder()
{
    QFETCH(bool, hasSubRole);
    QFETCH(bool, ownHasRows);
    QFETCH(bool, admin);
    QFETCH(QString, object);
    QFETCH(QString, sub);
    QFETCH(int, expected);
    TzbvRoleRightsData d;
    d.HasSubRoleTable = hasSubRole;
    if (ownHasRows)
        d.Own.Add(QStringLiteral("F"), QStringLiteral("btnA"), 1);
    d.Master.Add(QStringLiteral("F"), QStringLiteral("btnA"), 2);
    d.Master.Add(QStringLiteral("F"), QStringLiteral("btnB"), 4);
    d.Default.Add(QStringLiteral("F"), QStringLiteral("btnA"), 8);
    d.Default.Add(QStringLiteral("F"), QStringLiteral("btnB"), 16);
    d.Default.Add(QStringLiteral("F"), QStringLiteral("btnC"), 32);
    d.IsAdmin = admin;
    // The first table holding the pair decides alone. Flags of several tables are not combined:
    // btnA gives 1, not 1 | 2 | 8 = 11.
    QCOMPARE(d.GetRoleProps(object, sub), expected);
}

void TestSecurityBits::adminTest()
{
    TzbvRoleRightsData d;
    // Nothing loaded: only the name counts.
    QVERIFY(d.AdminTest(QStringLiteral("ADM")));
    QVERIFY(!d.AdminTest(QStringLiteral("CLERK")));
    d.Master.SetActive(true);
    d.Default.SetActive(true);
    // The row's flags are 0 throughout this test: its presence makes the administrator, not its
    // value.
    d.Default.Add(QStringLiteral("OPTION"), QStringLiteral("$ADMINOPTION"), 0);
    QVERIFY2(!d.AdminTest(QStringLiteral("CLERK")), "DEFAULT's rows do not make an administrator");
    d.Master.Add(QStringLiteral("option"), QStringLiteral("$adminoption"), 0);
    QVERIFY(d.AdminTest(QStringLiteral("CLERK")));
    QVERIFY(d.IsAdmin);
    // Emptying the master rows leaves the own table as the one place where the administrator row
    // can turn up in the two checks that follow.
    d.Master.Clear();
    d.Master.SetActive(true);
    d.HasSubRoleTable = true;
    QVERIFY2(!d.AdminTest(QStringLiteral("CLERK")), "with SUB_ROLE the own rows must be loaded");
    d.Own.SetActive(true);
    d.Own.Add(QStringLiteral("OPTION"), QStringLiteral("$ADMINOPTION"), 0);
    QVERIFY(d.AdminTest(QStringLiteral("CLERK")));
}

// No application object is created, so tests added here must not build widgets.
QTEST_APPLESS_MAIN(TestSecurityBits)
#include "tst_security_bits.moc"
