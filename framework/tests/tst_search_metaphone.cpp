// Sound-alike codes must equal the ones already stored in member records, quirks included.

#include "framework/core/zbvMetaphone.h"

#include <QTest>

class SearchMetaphoneTest : public QObject
{
    Q_OBJECT

private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("SMITH") << "SMITH"
                               << "SM0";
        QTest::newRow("SMYTHE") << "SMYTHE"
                                << "SM0";
        QTest::newRow("THOMAS") << "THOMAS"
                                << "0MS";
        QTest::newRow("JOHNSON") << "JOHNSON"
                                 << "JNSN";
        QTest::newRow("JONSON") << "JONSON"
                                << "JNSN";
        // The start rule for KN and the K rule both emit.
        QTest::newRow("KNIGHT") << "KNIGHT"
                                << "NKNKT";
        // Once P followed by H has applied, the later P emits nothing.
        QTest::newRow("PHILLIPS") << "PHILLIPS"
                                  << "FLS";
        QTest::newRow("initial vowel") << "ABC"
                                       << "ABK";
        QTest::newRow("leading W emits nothing") << "WALTER"
                                                 << "LTR";
        QTest::newRow("leading Y emits nothing") << "YOUNG"
                                                 << "NK";
        QTest::newRow("lower case and marks") << "o'brien-smith"
                                              << "OBRNSM0";
        QTest::newRow("GG stays doubled") << "BIGGS"
                                          << "BGS";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no letters") << "123"
                                    << "";
    }
    void codes()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(Metaphone(name), code);
    }
};

QTEST_APPLESS_MAIN(SearchMetaphoneTest)
#include "tst_search_metaphone.moc"
