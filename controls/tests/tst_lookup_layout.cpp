// The lookup dialog's remembered layout: bounds scaled to the screen's pixels per inch and kept
// inside the nearest work area, and column widths in characters applied to field lines.

#include "controls/core/LookupSelectRules.h"
#include "platform/core/Registry.h"
#include "platform/core/StringList.h"

#include <QTemporaryDir>
#include <QtTest>

// Values are saved under the key Status and read back through the registry class, whose storage is
// redirected to a temporary directory.
class TestLookupLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        TRegistry::SetStorageDirectory(m_dir.path());
        TRegistry reg;
        // Deletes the Status layout before each test, so what one test stored under that key
        // cannot reach the next.
        reg.DeleteKey(LookupGridLayoutPath(QStringLiteral("Status")));
    }

    void cleanupTestCase() { TRegistry::SetStorageDirectory(QString()); }

    void boundsScaleAndStayInsideTheWorkArea()
    {
        const QList<QRect> monitors{QRect(0, 0, 1920, 1080)};
        const QList<QRect> work{QRect(0, 0, 1920, 1040)};
        const QRect current(10, 10, 300, 200);
        // Nothing remembered and no key: the dialog keeps its own bounds.
        QCOMPARE(LookupDialogBounds(QStringLiteral("Status"), current, 96, monitors, work),
                 current);
        QCOMPARE(LookupDialogBounds(QString(), current, 96, monitors, work), current);

        // At 144 pixels per inch the size grows by 1.5, from 400 x 300 to 600 x 450. From 1500,
        // 700 that would pass the right and bottom edges, so the dialog is moved to 1320, 590,
        // flush with both edges of the 1920 x 1040 work area.
        SaveLookupDialogBounds(QStringLiteral("Status"), QRect(1500, 700, 400, 300), 96);
        const QRect r = LookupDialogBounds(QStringLiteral("Status"), current, 144, monitors, work);
        QCOMPARE(r.size(), QSize(600, 450));
        QVERIFY(work[0].contains(r));
        QCOMPARE(r.right(), work[0].right());
        QCOMPARE(r.bottom(), work[0].bottom());
    }

    void tooSmallOrOffScreenIsNotUsed()
    {
        const QList<QRect> monitors{QRect(0, 0, 1920, 1080)};
        const QRect current(10, 10, 300, 200);
        // A width of 149 discards the whole saved rectangle, size included, although the height of
        // 300 would do.
        SaveLookupDialogBounds(QStringLiteral("Status"), QRect(5000, 5000, 149, 300), 96);
        QCOMPARE(LookupDialogBounds(QStringLiteral("Status"), current, 96, monitors, monitors),
                 current);
        SaveLookupDialogBounds(QStringLiteral("Status"), QRect(5000, 5000, 400, 300), 96);
        // Saved on a monitor that is gone: the size is taken, the position stays the dialog's.
        QCOMPARE(LookupDialogBounds(QStringLiteral("Status"), current, 96, monitors, monitors),
                 QRect(10, 10, 400, 300));
    }

    void columnWidths()
    {
        QCOMPARE(LookupColumnChars(4 + 8 * 20, 8), 20);
        // 171 pixels less the fixed 4 leave 167, or 20.875 characters of 8 pixels, which gives 21.
        QCOMPARE(LookupColumnChars(4 + 8 * 20 + 7, 8), 21);
        // A width below the fixed 4 pixels gives 0 rather than a negative count, and a character
        // width of 0 also gives 0 instead of a division by zero.
        QCOMPARE(LookupColumnChars(2, 8), 0);
        QCOMPARE(LookupColumnChars(100, 0), 0);
        SaveLookupColumnWidths(QStringLiteral("Status"), {{QStringLiteral("DESCRIPTION"), 44},
                                                          {QStringLiteral("CODE"), 900}});
        TStringList selected;
        selected.Add(QStringLiteral("CODE\t20\tCode\tF"));
        selected.Add(QStringLiteral("DESCRIPTION\t30\tDescription\tF"));
        ApplyLookupColumnWidths(QStringLiteral("Status"), selected);
        QCOMPARE(selected[0], QStringLiteral("CODE\t20\tCode\tF"));
        QCOMPARE(selected[1], QStringLiteral("DESCRIPTION\t44\tDescription\tF"));
    }
};

QTEST_GUILESS_MAIN(TestLookupLayout)
#include "tst_lookup_layout.moc"
