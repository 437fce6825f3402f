// The edit with an ellipsis button: Alt+Enter and the button run the picker handler, and the
// edit refuses typing when its SQL dataset does not allow updates.

#include "controls/zbvCustomEdit.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"

#include <QAction>
#include <QtTest>
#include <memory>

using namespace facadetest;
using testsupport::TestDatabase;

class TestCombosEdit : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        run(*m_db,
            QStringLiteral(
                "CREATE TABLE EDIT_ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"));
        run(*m_db, QStringLiteral("insert into EDIT_ITEM (ID, NAME) values (1, 'first')"));
        // The connection gets no name here, while the dataset below asks for Tallyhall32Q, so the
        // default name has to match.
        m_c = std::make_unique<Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        m_c.reset();
        m_db.reset();
    }

    void altEnterAndTheButtonRunTheHandler()
    {
        TzbvCustomEdit edit;
        edit.show();
        int clicks = 0;
        // Without a handler Alt+Enter is an ordinary key and changes nothing.
        QTest::keyClick(&edit, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(clicks, 0);
        edit.SetOnButtonClick([&](QObject *) { ++clicks; });
        QTest::keyClick(&edit, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(clicks, 1);
        // Return without Alt must not reach the handler, so the count stays at 1.
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        // Triggering the action runs the same handler as Alt+Enter and takes the counter from 1 to
        // 2.
        edit.Button()->trigger();
        QCOMPARE(clicks, 2);
        edit.SetShowButton(false);
        QVERIFY(!edit.Button()->isVisible());
    }

    void sqlDataSetWithoutUpdatesPreventsEditing_data()
    {
        QTest::addColumn<bool>("allowUpdates");
        QTest::newRow("updates allowed") << true;
        QTest::newRow("updates refused") << false;
    }

    void sqlDataSetWithoutUpdatesPreventsEditing()
    {
        QFETCH(bool, allowUpdates);
        TzbvSQLDataSet ds;
        ds.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
        ds.SQL().SetText(QStringLiteral("select ID, NAME from EDIT_ITEM"));
        // This flag is the single difference between the two data rows; the edit learns of it
        // through its data source.
        ds.SetUpdateOK(allowUpdates);
        ds.Open();
        TDataSource source;
        source.SetDataSet(&ds);
        TzbvCustomEdit edit;
        edit.SetDataSource(&source);
        edit.SetDataField(QStringLiteral("NAME"));
        // Qt's own read-only flag stays off in both rows, so the refusal has to be looked up with
        // PreventEdit and not with isReadOnly.
        QVERIFY(!edit.isReadOnly());
        QCOMPARE(edit.PreventEdit(), !allowUpdates);
        edit.show();
        edit.setFocus();
        // Puts the cursor behind the text with nothing selected. Selected text would be replaced
        // by the typed x, giving "x" and not "firstx".
        edit.end(false);
        QTest::keyClicks(&edit, QStringLiteral("x"));
        QCOMPARE(edit.text(), allowUpdates ? QStringLiteral("firstx") : QStringLiteral("first"));
        // An accepted key also moves the dataset from browse to edit state; a refused one must
        // leave it in browse.
        QCOMPARE(ds.State(), allowUpdates ? dsEdit : dsBrowse);
    }
};

QTEST_MAIN(TestCombosEdit)
#include "tst_combos_edit.moc"
