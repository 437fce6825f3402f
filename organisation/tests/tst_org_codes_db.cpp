// Rosters, committee attendance and the directory merge on an embedded database.

#include "data/tests/FacadeTestSupport.h"
#include "organisation/core/CodeGroupRosters.h"
#include "organisation/core/CommitteeAttendance.h"
#include "organisation/core/DirectoryRecords.h"
#include "platform/core/Exception.h"

#include <QtTest>

using namespace organisation;
using testsupport::TestDatabase;

namespace tst_org_codes_db {

/// The message an action raised; empty when it raised none.
template <class F> QString raised(F &&action)
{
    // Only the platform's Exception is caught; anything else passes on and fails the test. An
    // expected message compared with the result also proves that something was raised.
    try {
        action();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

} // namespace tst_org_codes_db

// Tests the organisation code against a real database through two connections. The code under test
// works on m_connected->database, while the helpers prepare and check rows through m_admin, so a
// check sees what was committed and not what an object merely holds in memory. Qt Test runs init()
// before every test function and every data row, which gives each the same starting rows.
class OrgCodesDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void rosterAddDuplicateClear_data();
    void rosterAddDuplicateClear();
    void clearOneRosterLeavesTheOther();
    void deletedDirectoryEntryLeavesNoRosterRow();
    void columnTitles_data();
    void columnTitles();
    void attendanceWriteBack();
    void addFromRosterSurvivesReopen();
    void addFromRosterErase();
    void addWithoutMeetingsRefused();
    void deleteAnswer_data();
    void deleteAnswer();
    void displayName_data();
    void displayName();
    void mergeMovesEverything();
    void mergeFailureChangesNothing_data();
    void mergeFailureChangesNothing();

private:
    void exec(const QString &sql, const std::vector<fb::Value> &params = {});
    int count(const QString &sql, const std::vector<fb::Value> &params = {});
    void addMember(int key, const QString &last, const QString &first);
    void addDirectory(int key, const QString &last);
    /// Row counts of every table a merge touches, for entries 10 and 20.
    QString mergeSnapshot();

    // Declared first so that it is destroyed last, after the two connections that use it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    fb::Attachment m_admin;
};

void OrgCodesDbTest::exec(const QString &sql, const std::vector<fb::Value> &params)
{
    // Each statement is committed at once, since the other connection could not see the row
    // otherwise.
    fb::Transaction t(m_admin);
    m_admin.execute(t, sql, params);
    t.commit();
}

int OrgCodesDbTest::count(const QString &sql, const std::vector<fb::Value> &params)
{
    // A new transaction for every call lets the count see what the code under test has committed
    // up to then.
    fb::Transaction t(m_admin);
    return m_admin.queryValue(t, sql, params).toInt();
}

void OrgCodesDbTest::addMember(int key, const QString &last, const QString &first)
{
    // The name is given in mixed case only, yet the attendance tests read it back in capitals,
    // "Adams" as "ADAMS". The member number is the key plus 100000000, so key 2 gives 100000002.
    exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME_MIXED, "
                        "FIRST_NAME_MIXED, INACTIVE_RECORD) VALUES (?, ?, ?, ?, 'F')"),
         {key, QString::number(100000000 + key), last, first});
}

void OrgCodesDbTest::addDirectory(int key, const QString &last)
{
    exec(QStringLiteral("INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, LAST_NAME, ORGANIZATION) "
                        "VALUES (?, ?, 'CITY HALL')"),
         {key, last});
}

void OrgCodesDbTest::initTestCase()
{
    // The database has to exist before either connection can be opened on it.
    m_db = std::make_unique<TestDatabase>();
    m_admin = m_db->attach();
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
}

void OrgCodesDbTest::cleanupTestCase()
{
    // Both connections are closed here, while the database object still exists; that object goes
    // with the test object.
    m_connected.reset();
    m_admin.detach();
}

void OrgCodesDbTest::init()
{
    // The order matters: tables holding keys of members, directory entries, committees or codes
    // are emptied before the tables those keys belong to, so a foreign key cannot stop a delete. A
    // new table that refers to one of these belongs ahead of it.
    for (const char *table : {"MEMBER_MEETING", "MEETING", "MEMBER_COMMITTEE", "COMMITTEE",
                              "MEMBER_CODE", "DIRECTORY_CODE", "CATEGORY_CODE", "DIRECTORY_NOTE",
                              "CONTACT", "TASK", "DIRECTORY", "MEMBER"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Members use keys 1 to 3 and directory entries 10 and 20, so a key that ends up in the wrong
    // roster shows.
    addMember(1, QStringLiteral("Adams"), QStringLiteral("Ann"));
    addMember(2, QStringLiteral("Baker"), QStringLiteral("Bob"));
    addMember(3, QStringLiteral("Clark"), QStringLiteral("Cy"));
    addDirectory(10, QStringLiteral("DOYLE"));
    addDirectory(20, QStringLiteral("EVANS"));
    exec(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE) VALUES ('PAC')"));
    exec(QStringLiteral("INSERT INTO CATEGORY_CODE (CATEGORY_CODE) VALUES ('PRESS')"));
    // The committee starts without meetings. Tests that need some insert them, and
    // addWithoutMeetingsRefused depends on there being none.
    exec(QStringLiteral("INSERT INTO COMMITTEE (COMMITTEE_CODE) VALUES ('SAFETY')"));
}

void OrgCodesDbTest::rosterAddDuplicateClear_data()
{
    // The same steps run against both rosters, as members and directory entries keep their codes
    // in separate tables.
    QTest::addColumn<bool>("directory");
    QTest::newRow("members") << false;
    QTest::newRow("directory entries") << true;
}

void OrgCodesDbTest::rosterAddDuplicateClear()
{
    QFETCH(bool, directory);
    TSQLConnection &c = *m_connected->database;
    const RosterTable &roster = directory ? DirectoryCodeRoster() : MemberCodeRoster();
    const QList<int> items = directory ? QList<int>{10, 20} : QList<int>{1, 2};
    const QString pac = QStringLiteral("PAC");

    // Clearing an empty roster raises a message instead of returning 0.
    QCOMPARE(tst_org_codes_db::raised([&] { ClearRoster(c, roster, pac); }),
             roster_messages::SNothingToClear);
    QVERIFY(AddRosterRow(c, roster, pac, items[0]) == RosterAddResult::Added);
    QVERIFY(AddRosterRow(c, roster, pac, items[1]) == RosterAddResult::Added);
    // A duplicate is reported through the result and not raised, and the count that follows shows
    // that no third row was written.
    QVERIFY(AddRosterRow(c, roster, pac, items[0]) == RosterAddResult::Duplicate);
    QCOMPARE(CountRosterRows(c, roster, pac), 2);
    // Another code's rows are not part of this roster.
    QVERIFY(AddRosterRow(c, roster, QStringLiteral("PRESS"), items[0]) == RosterAddResult::Added);

    const int removed = ClearRoster(c, roster, pac);
    QCOMPARE(removed, 2);
    // The wording follows the kind of record, so the number removed is passed on together with the
    // roster's kind.
    QCOMPARE(RosterClearedText(removed, directory),
             directory ? QStringLiteral("2 directory records were removed.")
                       : QStringLiteral("2 member records were removed."));
    QCOMPARE(CountRosterRows(c, roster, pac), 0);
    // The PRESS row uses the same item as one of the cleared PAC rows, so this fails if clearing
    // goes by item and not by code.
    QCOMPARE(CountRosterRows(c, roster, QStringLiteral("PRESS")), 1);
}

// Both rosters hold the same code, so clearing by code in the wrong table would show. The check
// runs in both directions.
void OrgCodesDbTest::clearOneRosterLeavesTheOther()
{
    TSQLConnection &c = *m_connected->database;
    const QString pac = QStringLiteral("PAC");
    AddRosterRow(c, MemberCodeRoster(), pac, 1);
    AddRosterRow(c, DirectoryCodeRoster(), pac, 10);
    QCOMPARE(ClearRoster(c, DirectoryCodeRoster(), pac), 1);
    QCOMPARE(CountRosterRows(c, MemberCodeRoster(), pac), 1);
    // The directory roster was emptied above and needs a row again, or the second half would have
    // nothing to spare.
    AddRosterRow(c, DirectoryCodeRoster(), pac, 20);
    QCOMPARE(ClearRoster(c, MemberCodeRoster(), pac), 1);
    QCOMPARE(CountRosterRows(c, DirectoryCodeRoster(), pac), 1);
}

void OrgCodesDbTest::deletedDirectoryEntryLeavesNoRosterRow()
{
    TSQLConnection &c = *m_connected->database;
    AddRosterRow(c, DirectoryCodeRoster(), QStringLiteral("PAC"), 10);
    // The entry is deleted by plain SQL, with no roster function called in between, so the roster
    // must come out empty without help from its own code.
    exec(QStringLiteral("DELETE FROM DIRECTORY WHERE DIRECTORY_TABLE_ID = 10"));
    QCOMPARE(CountRosterRows(c, DirectoryCodeRoster(), QStringLiteral("PAC")), 0);
}

// Meetings are listed newest first. In these rows a title leaves out the month when the newer
// meeting before it is in the same month and has no higher weekday number, counting Sunday as 1;
// the first title always carries the month.
void OrgCodesDbTest::columnTitles_data()
{
    QTest::addColumn<QList<QDate>>("meetings");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("Tuesdays of one month")
        << QList<QDate>{{2024, 3, 26}, {2024, 3, 19}, {2024, 3, 12}, {2024, 3, 5}}
        << QStringList{"Mar '24~Tue 26", "~Tue 19", "~Tue 12", "~Tue 5"};
    // Going from Thursday (5) to Tuesday (3) lowers the weekday number, so the month is repeated
    // although it has not changed.
    QTest::newRow("Tuesday then Thursday") << QList<QDate>{{2024, 3, 14}, {2024, 3, 12}}
                                           << QStringList{"Mar '24~Thu 14", "Mar '24~Tue 12"};
    // Going from Tuesday (3) to Thursday (5) raises the number, so the short title is enough.
    QTest::newRow("Thursday then Tuesday")
        << QList<QDate>{{2024, 3, 12}, {2024, 3, 7}} << QStringList{"Mar '24~Tue 12", "~Thu 7"};
    QTest::newRow("month and year change")
        << QList<QDate>{{2024, 1, 2}, {2023, 12, 26}, {2023, 11, 28}}
        << QStringList{"Jan '24~Tue 2", "Dec '23~Tue 26", "Nov '23~Tue 28"};
    // Sunday counts as day 1, so a Saturday followed by a Sunday keeps the short title.
    QTest::newRow("Sunday after Saturday")
        << QList<QDate>{{2024, 6, 9}, {2024, 6, 8}} << QStringList{"Jun '24~Sun 9", "~Sat 8"};
}

void OrgCodesDbTest::columnTitles()
{
    QFETCH(QList<QDate>, meetings);
    QFETCH(QStringList, titles);
    QStringList got;
    // Each title depends on its neighbour, so the whole list is passed with an index and the
    // titles are compared as one list.
    for (int i = 0; i < meetings.size(); ++i)
        got << AttendanceColumnTitle(meetings, i);
    QCOMPARE(got, titles);
    // The key is the plain ISO date, such as 2024-03-26, and does not depend on the neighbours as
    // the title does.
    QCOMPARE(AttendanceColumnKey(meetings.first()), meetings.first().toString(Qt::ISODate));
}

// Follows one member's marks through filling, changing, clearing and deleting, and checks the
// stored rows after the steps. SetValue takes the row first and the meeting column second.
void OrgCodesDbTest::attendanceWriteBack()
{
    TSQLConnection &c = *m_connected->database;
    exec(QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE) VALUES "
                        "('SAFETY', '2024-03-05')"));
    exec(QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE) VALUES "
                        "('SAFETY', '2024-03-12')"));
    CommitteeAttendance a(c, QStringLiteral("SAFETY"));
    a.Load();
    // The meetings were inserted oldest first but load newest first, so column 0 is 12 March and
    // column 1 is 5 March in all that follows.
    QCOMPARE(a.Meetings(), (QList<QDate>{{2024, 3, 12}, {2024, 3, 5}}));
    QVERIFY(a.AddMember(2));
    // Adding a listed member again answers false and leaves the single row alone.
    QVERIFY(!a.AddMember(2));
    QCOMPARE(a.Rows().size(), 1);
    const QString cell = QStringLiteral("SELECT ATTENDANCE_CODE FROM MEMBER_MEETING WHERE "
                                        "MEMBER_TABLE_ID = 2 AND MEETING_DATE = ?");
    // Reads the stored mark of member 2 through the other connection, so a value kept only in the
    // object would not pass.
    const auto code = [&](const QDate &d) {
        fb::Transaction t(m_admin);
        return m_admin.queryValue(t, cell, {d}).toString();
    };
    const QDate newest(2024, 3, 12), older(2024, 3, 5);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM MEMBER_MEETING");

    a.SetValue(0, 1, QStringLiteral("P")); // fill: a row for the older meeting
    QCOMPARE(code(older), QStringLiteral("P"));
    a.SetValue(0, 1, QStringLiteral("E")); // change: the same row
    QCOMPARE(code(older), QStringLiteral("E"));
    // One row came from AddMember and one from filling the older meeting. Changing P to E added
    // none.
    QCOMPARE(count(rows), 2);
    // The newest meeting gets a mark first, so that clearing the older one does not clear the
    // member's last value.
    a.SetValue(0, 0, QStringLiteral("A"));
    a.SetValue(0, 1, QString()); // clear: the row goes, another remains
    QCOMPARE(count(rows), 1);
    a.SetValue(0, 0, QString()); // clearing the last value keeps the member listed
    QCOMPARE(count(rows), 1);
    // The remaining row has no mark. It is counted as well because an empty mark alone would not
    // prove that the row is there.
    QVERIFY(code(newest).isEmpty());

    // A second object starts from the tables alone, which shows that the blank row is enough to
    // bring the member back.
    CommitteeAttendance reopened(c, QStringLiteral("SAFETY"));
    reopened.Load();
    QCOMPARE(reopened.Rows().size(), 1);
    // The blank row lists the member but adds no entry to the values.
    QVERIFY(reopened.Rows().first().Values.isEmpty());
    // This mark gives the member a second row beside the blank one, so DeleteRow has more than one
    // row to remove.
    reopened.SetValue(0, 1, QStringLiteral("P"));
    reopened.DeleteRow(0); // every row of the member goes
    QCOMPARE(count(rows), 0);
    QVERIFY(reopened.Rows().isEmpty());
}

void OrgCodesDbTest::addFromRosterSurvivesReopen()
{
    TSQLConnection &c = *m_connected->database;
    exec(QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE) VALUES "
                        "('SAFETY', '2024-03-05')"));
    // The members go in as 3 and then 1, so the order expected after reloading cannot come from
    // the order of adding.
    for (int member : {3, 1})
        AddRosterRow(c, MemberCommitteeRoster(), QStringLiteral("SAFETY"), member);
    CommitteeAttendance a(c, QStringLiteral("SAFETY"));
    a.Load();
    QCOMPARE(a.AddFromRoster(false), 2);
    // Both members are listed by now, so a second run finds nobody to add and returns 0.
    QCOMPARE(a.AddFromRoster(false), 0);

    CommitteeAttendance reopened(c, QStringLiteral("SAFETY"));
    reopened.Load();
    // Neither member was given a mark, so this also shows that being listed is stored without one.
    QCOMPARE(reopened.Rows().size(), 2);
    QCOMPARE(reopened.Rows().at(0).LastName, QStringLiteral("ADAMS"));
    QCOMPARE(reopened.Rows().at(1).LastName, QStringLiteral("CLARK"));
}

void OrgCodesDbTest::addFromRosterErase()
{
    TSQLConnection &c = *m_connected->database;
    exec(QStringLiteral("INSERT INTO MEETING (COMMITTEE_CODE, MEETING_DATE) VALUES "
                        "('SAFETY', '2024-03-05')"));
    AddRosterRow(c, MemberCommitteeRoster(), QStringLiteral("SAFETY"), 1);
    CommitteeAttendance a(c, QStringLiteral("SAFETY"));
    a.Load();
    a.AddMember(2); // listed, not on the roster
    // The row is looked up by member key, which keeps the test independent of how the rows are
    // sorted.
    a.SetValue(a.IndexOfMember(2), 0, QStringLiteral("P"));
    // The result counts the members added, not those listed: 1 is returned while two rows stand.
    QCOMPARE(a.AddFromRoster(false), 1); // No: kept, the roster member added
    QCOMPARE(a.Rows().size(), 2);
    // Member 1 was listed already but is erased with the rest and added again, so the result is 1
    // and not 0.
    QCOMPARE(a.AddFromRoster(true), 1); // Yes: erased, only the roster now
    QCOMPARE(a.Rows().size(), 1);
    QCOMPARE(a.Rows().first().MemberTableId, 1);
}

void OrgCodesDbTest::addWithoutMeetingsRefused()
{
    TSQLConnection &c = *m_connected->database;
    AddRosterRow(c, MemberCommitteeRoster(), QStringLiteral("SAFETY"), 1);
    CommitteeAttendance a(c, QStringLiteral("SAFETY"));
    a.Load();
    // Attendance rows are stored under a meeting date, so without a meeting there is nothing to
    // store a member under. The roster has a member here, which rules out an empty roster as the
    // reason for the refusal.
    QCOMPARE(tst_org_codes_db::raised([&] { a.AddFromRoster(false); }),
             committee_messages::SNoMeetings);
    QCOMPARE(tst_org_codes_db::raised([&] { a.AddMember(1); }), committee_messages::SNoMeetings);
    // The refusal must come before anything is written, so the table is still empty after both
    // attempts.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM MEMBER_MEETING")), 0);
}

// The answer has to match YES exactly: other capitals, a trailing blank or an empty answer all
// leave the rows alone.
void OrgCodesDbTest::deleteAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("Yes") << "Yes" << false;
    QTest::newRow("YES with a blank") << "YES " << false;
    QTest::newRow("empty") << "" << false;
}

void OrgCodesDbTest::deleteAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, deletes);
    QCOMPARE(AttendanceDeleteConfirmed(answer), deletes);
}

void OrgCodesDbTest::displayName_data()
{
    // The parts are last name, first name, title and organisation, in the order the function takes
    // them.
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("name");
    QTest::newRow("full") << QStringList{"DOE", "JANE", "MAYOR", "CITY HALL"}
                          << "DOE, JANE (MAYOR) (CITY HALL)";
    // The blank before the bracket stays even when no name stands in front of it.
    QTest::newRow("organisation only") << QStringList{"", "", "", "CITY HALL"} << " (CITY HALL)";
    // The comma and blank after the last name stay when there is no first name.
    QTest::newRow("last name only") << QStringList{"DOE", "", "", ""} << "DOE, ";
    // Without a last name the first name is dropped, which leaves the result empty.
    QTest::newRow("first name without last") << QStringList{"", "JANE", "", ""} << "";
}

void OrgCodesDbTest::displayName()
{
    QFETCH(QStringList, parts);
    QFETCH(QString, name);
    QCOMPARE(DirectoryDisplayName(parts[0], parts[1], parts[2], parts[3]), name);
    // This check uses fixed values and does not depend on the data row. The empty third argument
    // must leave neither a blank nor an extra comma between the street and the town.
    QCOMPARE(DirectoryMergeSummary("CITY HALL", "1 MAIN ST", "", "SPRINGFIELD", "IL"),
             QStringLiteral("CITY HALL\n1 MAIN ST, SPRINGFIELD IL"));
}

// Gives the counts as one string, so a whole merge can be checked with one comparison and a
// failure prints every table at once. It holds counts and not contents.
QString OrgCodesDbTest::mergeSnapshot()
{
    QStringList parts;
    // The table order and then key 10 before key 20 set the order of the parts, and
    // mergeMovesEverything spells out the same order. A change here has to be made there too.
    for (const char *table : {"DIRECTORY", "TASK", "CONTACT", "DIRECTORY_CODE", "DIRECTORY_NOTE"})
        for (int key : {10, 20})
            parts << QStringLiteral("%1.%2=%3")
                         .arg(QLatin1String(table))
                         .arg(key)
                         .arg(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE "
                                                   "DIRECTORY_TABLE_ID = ?")
                                        .arg(QLatin1String(table)),
                                    {key}));
    return parts.join(QLatin1Char(' '));
}

namespace tst_org_codes_db {

/// The source (10) with a task, a contact, two codes (one the destination also holds) and a note.
void fillMergeSource(const std::function<void(const QString &)> &exec)
{
    exec(QStringLiteral("INSERT INTO TASK (TASK_TABLE_ID, DIRECTORY_TABLE_ID, TASK_TITLE) VALUES "
                        "(1, 10, 'Call back')"));
    exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TABLE_ID, DIRECTORY_TABLE_ID, "
                        "MEMBER_TABLE_ID, GRIEVANCE_TABLE_ID) VALUES (1, 10, 0, 0)"));
    exec(QStringLiteral("INSERT INTO DIRECTORY_CODE VALUES ('PAC', 10)"));
    exec(QStringLiteral("INSERT INTO DIRECTORY_CODE VALUES ('PRESS', 10)"));
    // With PAC on both entries, simply changing the key of the source's rows would give the
    // destination the same code twice.
    exec(QStringLiteral("INSERT INTO DIRECTORY_CODE VALUES ('PAC', 20)"));
    exec(QStringLiteral("INSERT INTO DIRECTORY_NOTE (DIRECTORY_NOTE_TABLE_ID, "
                        "DIRECTORY_TABLE_ID, NOTE) VALUES (1, 10, 'Met at the rally')"));
}

} // namespace tst_org_codes_db

void OrgCodesDbTest::mergeMovesEverything()
{
    tst_org_codes_db::fillMergeSource([this](const QString &sql) { exec(sql); });
    MergeDirectoryEntries(*m_connected->database, 10, 20);
    // The destination ends with two codes and not three, because PAC was held by both entries. The
    // source entry itself must be gone too, not only its rows.
    QCOMPARE(mergeSnapshot(),
             QStringLiteral("DIRECTORY.10=0 DIRECTORY.20=1 TASK.10=0 TASK.20=1 CONTACT.10=0 "
                            "CONTACT.20=1 DIRECTORY_CODE.10=0 DIRECTORY_CODE.20=2 "
                            "DIRECTORY_NOTE.10=0 DIRECTORY_NOTE.20=1"));
    // Entry 20 still exists at this point, so the message is due to the equal keys and not to a
    // missing entry.
    QCOMPARE(
        tst_org_codes_db::raised([&] { MergeDirectoryEntries(*m_connected->database, 20, 20); }),
        directory_messages::SSameRecord);
}

// Each row names the table after which the merge is made to fail, so the undoing is tested with
// different amounts of work already done.
void OrgCodesDbTest::mergeFailureChangesNothing_data()
{
    QTest::addColumn<QString>("failAfter");
    QTest::newRow("after the tasks") << "TASK";
    QTest::newRow("after the codes") << "DIRECTORY_CODE";
    QTest::newRow("after the notes") << "DIRECTORY_NOTE";
}

void OrgCodesDbTest::mergeFailureChangesNothing()
{
    QFETCH(QString, failAfter);
    tst_org_codes_db::fillMergeSource([this](const QString &sql) { exec(sql); });
    // Taken after the source is filled, so it holds the state the merge starts from: two codes on
    // entry 10 and one on entry 20, for example.
    const QString before = mergeSnapshot();
    DirectoryMergeHooks hooks;
    // The hook receives the name of a table and throws when it is the chosen one, which breaks the
    // merge off partway.
    hooks.AfterTable = [&](const QString &table) {
        if (table == failAfter)
            throw Exception(QStringLiteral("injected failure"));
    };
    // The message also proves that the hook was reached. If the merge did not report the table,
    // nothing would be thrown and the empty result would fail here.
    QCOMPARE(tst_org_codes_db::raised(
                 [&] { MergeDirectoryEntries(*m_connected->database, 10, 20, hooks); }),
             QStringLiteral("injected failure"));
    // Equal counts show that the steps done before the failure were undone, including those of
    // tables handled earlier.
    QCOMPARE(mergeSnapshot(), before);
}

// Runs the tests without a GUI application, so no display is needed. The moc include below it is
// required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(OrgCodesDbTest)
#include "tst_org_codes_db.moc"
