// The report designer's ready-made data sets on an embedded database: "Member Notes Data" gives
// every member with the member's own notes; a set registered again replaces the first; a set
// without its master statement says so when it is first read.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/ReportDataView.h"
#include "platform/core/Exception.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Transaction.h"
#include "testsupport/TestDatabase.h"

#include <QtTest>

using namespace output;
using testsupport::TestDatabase;

// The tests share one database, seeded once with members and notes. A test opens its own
// connection under the ReportData alias, registers the sets it needs, then reads them by name
// through OpenTemplateDataSet, so registration has to come before the read.
class OutputTemplateDataTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // A string holds the id and the quoted last name together, so one placeholder fills two
        // columns: the first row becomes VALUES (9101, 'ANDERS', 'Jo').
        for (const char *member : {"9101, 'ANDERS'", "9102, 'BAKER'", "9103, 'CARTER'"})
            a.execute(t, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                        "FIRST_NAME) VALUES (%1, 'Jo')")
                             .arg(QLatin1String(member)));
        // 9102 gets no note, which gives the test a member with an empty detail list.
        for (const char *note : {"1, 9101, 'first of Anders'", "2, 9101, 'second of Anders'",
                                 "3, 9103, 'only of Carter'"})
            a.execute(t, QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, "
                                        "MEMBER_TABLE_ID, NOTE) VALUES (%1)")
                             .arg(QLatin1String(note)));
        // Until the commit, the connections the tests open later would not see these rows.
        t.commit();
    }

    void memberNotesGivesEachMembersNotes()
    {
        facadetest::Connected connected(*m_db, QStringLiteral("ReportData"));
        RegisterMemberNotesData();
        QVERIFY(TemplateDataSetNames().contains(QStringLiteral("Member Notes Data")));
        const std::vector<TemplateDataRow> rows =
            OpenTemplateDataSet(QStringLiteral("ReportData"), QStringLiteral("Member Notes Data"));
        QMap<int, QStringList> notes;
        for (const TemplateDataRow &row : rows) {
            const int member = row.Master.value(QStringLiteral("MEMBER_TABLE_ID")).toInt();
            // Rows of members other than the three seeded here are skipped, so the result does not
            // depend on what else the database holds.
            if (member < 9101 || member > 9103)
                continue;
            QStringList texts;
            for (const QVariantMap &note : row.Details) {
                // The link between master and detail is checked on the note itself: its member id
                // must equal that of the row it hangs on.
                QCOMPARE(note.value(QStringLiteral("MEMBER_TABLE_ID")).toInt(), member);
                texts << note.value(QStringLiteral("NOTE")).toString();
            }
            // Sorting makes the comparison independent of the order in which the notes are read.
            texts.sort();
            // An entry is made even when the list is empty. The check of the keys can then tell a
            // listed member without notes (9102) from a member that is missing.
            notes.insert(member, texts);
        }
        // Every member is listed (no filter on the name), the one without notes too.
        QCOMPARE(notes.keys(), (QList<int>{9101, 9102, 9103}));
        QCOMPARE(notes[9101], (QStringList{"first of Anders", "second of Anders"}));
        QCOMPARE(notes[9102], QStringList());
        QCOMPARE(notes[9103], QStringList{"only of Carter"});
    }

    void registeredOnceAndWithoutMaster()
    {
        facadetest::Connected connected(*m_db, QStringLiteral("ReportData"));
        RegisterMemberNotesData();
        RegisterMemberNotesData();
        QCOMPARE(TemplateDataSetNames().count(QStringLiteral("Member Notes Data")), 1);
        // Registering accepts the unfinished set without complaint; the exception is expected only
        // from the OpenTemplateDataSet call below.
        RegisterTemplateDataSet(
            {QStringLiteral("Unfinished"), QStringLiteral("P"), QString(), QString(), QString()});
        try {
            OpenTemplateDataSet(QStringLiteral("ReportData"), QStringLiteral("Unfinished"));
            QFAIL("a set without its master was read");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Must code RptFormClass on zbvCustomDataview"));
        }
    }

private:
    std::unique_ptr<TestDatabase> m_db;
};

QTEST_MAIN(OutputTemplateDataTest)
#include "tst_output_templatedata_db.moc"
