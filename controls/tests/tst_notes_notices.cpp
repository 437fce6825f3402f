// The notices memo on a real database: notices of the four kinds read from NOTICE_TYPE, look-up
// notices bound as parameters (apostrophes and crafted values), stored queries refused unless
// they are a SELECT, display kinds and pop-ups, notes, AutoHide and role security.

#include "controls/zbvNoticeMemo.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Value.h"
#include "platform/ui/Forms.h"

#include <QtTest>
#include <memory>

namespace testdouble {
/// Stands for the main connection of the higher layer: recognised by its class name, it gives
/// the user's roles through its published properties.
class TzbvDatabase : public TDatabase
{
    Q_OBJECT
    Q_PROPERTY(QString CurrentRole MEMBER CurrentRole)
    Q_PROPERTY(QString CurrentMasterRole MEMBER CurrentMasterRole)
public:
    QString CurrentRole;
    QString CurrentMasterRole;
};
} // namespace testdouble

namespace {
const QString DbName = QStringLiteral("NoticeTest");

// One row for NOTICE_TYPE. As the tests use them, kind C applies when the named dataset has
// records, E when the filter fits the source record, L after comparing with a look-up table, and Q
// when the query returns a row. For display, M is the memo, P the pop-up and B both. Text left
// empty is stored as NULL.
struct Notice
{
    QString code;
    QString kind;
    QString display = QStringLiteral("M");
    QString message;
    QString filter;
    // Used by look-up notices: the value of sourceKey finds the row by lookupKey, and then
    // sourceMatch is compared with lookupMatch from that row.
    QString sourceKey, sourceMatch, lookupTable, lookupKey, lookupMatch, comparison;
    QString datasetName;
    QString query;
    QString group = QStringLiteral("M");
};
} // namespace

class TestNotesNotices : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_promptScope;

    // Owns the datasets and the memo below. init() builds a new set for each test, and cleanup()
    // frees it by deleting the form.
    TForm *m_form = nullptr;
    TClientDataSet *m_source = nullptr;
    TClientDataSet *m_notes = nullptr;
    TClientDataSet *m_owing = nullptr;
    TzbvNoticeMemo *m_memo = nullptr;

    void exec(const QString &sql) { facadetest::run(*m_db, sql); }

    void addNotice(const Notice &n)
    {
        // Writes over an attachment of its own, apart from the connection the memo uses. Only the
        // commit at the end makes the row visible there.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        fb::Statement s(
            a, t,
            QStringLiteral("insert into NOTICE_TYPE (NOTICE_GROUP_CODE, NOTICE_CODE, NOTICE_TYPE, "
                           "DISPLAY_TYPE, MESSAGE_TEXT, FILTER_EXPRESSION, SOURCE_KEY_FIELD, "
                           "SOURCE_MATCH_FIELD, LOOKUP_TABLE_NAME, LOOKUP_KEY_FIELD, "
                           "LOOKUP_MATCH_FIELD, COMPARISON_TYPE, DATASET_NAME, SELECT_QUERY) "
                           "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // The order must match the column list above, value for value: fourteen columns, fourteen
        // placeholders, fourteen values.
        const QStringList values{n.group,       n.code,      n.kind,        n.display,
                                 n.message,     n.filter,    n.sourceKey,   n.sourceMatch,
                                 n.lookupTable, n.lookupKey, n.lookupMatch, n.comparison,
                                 n.datasetName, n.query};
        for (int i = 0; i < values.size(); ++i) {
            // Stores NULL instead of an empty string, so the memo reads the unused columns of a
            // notice as not set.
            if (values[i].isEmpty())
                s.setNull(i);
            else
                s.setValue(i, fb::Value(values[i]));
        }
        s.execute();
        t.commit();
    }

    // Builds a notice that looks up the RATE_LOOKUP row whose CODE equals LAST_NAME and compares
    // the record's RATE with that row's RATE. With "<", SMITH at 100 is below 200 and the notice
    // applies; at 200 it does not.
    Notice lookupNotice(const QString &comparison)
    {
        Notice n;
        n.code = QStringLiteral("RATE");
        n.kind = QStringLiteral("L");
        n.message = QStringLiteral("Dues rate is off");
        n.sourceKey = QStringLiteral("LAST_NAME");
        n.sourceMatch = QStringLiteral("RATE");
        n.lookupTable = QStringLiteral("RATE_LOOKUP");
        n.lookupKey = QStringLiteral("CODE");
        n.lookupMatch = QStringLiteral("RATE");
        n.comparison = comparison;
        return n;
    }

    // Changes the single source record in place. MEMBER_ID stays 1, which several filters rely on.
    // The memo is not told, so an active one needs Refresh afterwards.
    void setSource(const QString &lastName, const QString &rate, const QString &status)
    {
        m_source->Edit();
        m_source->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(lastName);
        m_source->FieldByName(QStringLiteral("RATE"))->SetAsString(rate);
        m_source->FieldByName(QStringLiteral("STATUS"))->SetAsString(status);
        m_source->Post();
    }

    void addNote(const QString &text, const QString &priority, const QString &hot,
                 const QString &staff = QString(), const QString &type = QString())
    {
        m_notes->Append();
        m_notes->FieldByName(QStringLiteral("NOTE"))->SetAsString(text);
        m_notes->FieldByName(QStringLiteral("PRIORITY"))->SetAsString(priority);
        m_notes->FieldByName(QStringLiteral("HOT"))->SetAsString(hot);
        // Left out when empty, so the field stays null and the note has no author to append.
        if (!staff.isEmpty())
            m_notes->FieldByName(QStringLiteral("STAFF_CODE"))->SetAsString(staff);
        if (!type.isEmpty())
            m_notes->FieldByName(QStringLiteral("NOTE_TYPE_CODE"))->SetAsString(type);
        m_notes->Post();
    }

    // The engine gives rows without an ORDER BY in no promised order, so lists are sorted on both
    // sides before comparing.
    QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>();
        m_c = std::make_unique<facadetest::Connected>(*m_db, DbName);
        exec(QStringLiteral("create table RATE_LOOKUP (CODE varchar(40), RATE varchar(20))"));
        exec(QStringLiteral("insert into RATE_LOOKUP values ('SMITH', '200')"));
        exec(QStringLiteral("insert into RATE_LOOKUP values ('O''NEIL', '300')"));
        exec(QStringLiteral("insert into RATE_LOOKUP values ('A\"B', '400')"));
        // Two rows with the same code, for the case where a look-up is not unique.
        exec(QStringLiteral("insert into RATE_LOOKUP values ('TWICE', '1')"));
        exec(QStringLiteral("insert into RATE_LOOKUP values ('TWICE', '2')"));
        // Has no STAFF_NAME on purpose: the test of refused statements counts such rows to see
        // that neither a delete nor an update got through.
        exec(QStringLiteral("insert into STAFF (STAFF_CODE) values ('KEEP')"));
        m_promptScope = std::make_unique<PromptServiceScope>(m_prompts);
    }

    void cleanupTestCase()
    {
        m_promptScope.reset();
        m_c.reset();
        m_db.reset();
    }

    void init()
    {
        // The database is shared by all tests of the class, so notices and roles from the previous
        // test have to go. RATE_LOOKUP and STAFF keep their rows.
        exec(QStringLiteral("delete from NOTICE_TYPE"));
        exec(QStringLiteral("delete from NOTICE_GROUP_ROLE"));
        m_prompts.clear();
        m_form = new TForm;
        m_source = new TClientDataSet(m_form);
        m_source->SetName(QStringLiteral("cdsMember"));
        m_source->FieldDefs().Add(QStringLiteral("MEMBER_ID"), ftInteger);
        m_source->FieldDefs().Add(QStringLiteral("LAST_NAME"), ftString, 40);
        m_source->FieldDefs().Add(QStringLiteral("RATE"), ftString, 20);
        m_source->FieldDefs().Add(QStringLiteral("STATUS"), ftString, 10);
        m_source->CreateDataSet();
        // The one source record has MEMBER_ID 1, so the filter "MEMBER_ID = 1" gives tests a
        // notice that is sure to apply.
        m_source->Append();
        m_source->FieldByName(QStringLiteral("MEMBER_ID"))->SetAsInteger(1);
        m_source->Post();
        m_notes = new TClientDataSet(m_form);
        m_notes->SetName(QStringLiteral("cdsNotes"));
        m_notes->FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
        m_notes->FieldDefs().Add(QStringLiteral("PRIORITY"), ftString, 1);
        m_notes->FieldDefs().Add(QStringLiteral("HOT"), ftString, 1);
        m_notes->FieldDefs().Add(QStringLiteral("STAFF_CODE"), ftString, 35);
        m_notes->FieldDefs().Add(QStringLiteral("NOTE_TYPE_CODE"), ftString, 35);
        m_notes->CreateDataSet();
        m_owing = new TClientDataSet(m_form);
        // Notices refer to a dataset by this component name. It starts empty, so such a notice
        // does not apply until a test adds a record.
        m_owing->SetName(QStringLiteral("cdsOwing"));
        m_owing->FieldDefs().Add(QStringLiteral("AMOUNT"), ftInteger);
        m_owing->CreateDataSet();
        // Left inactive, because the notices are read on activation and each test has to store its
        // own first.
        m_memo = new TzbvNoticeMemo(m_form);
        m_memo->setObjectName(QStringLiteral("NoticeMemo"));
        m_memo->SetDatabaseName(DbName);
        m_memo->SetNoticeGroup(QStringLiteral("M"));
        m_memo->SetDataset(m_source);
        m_memo->SetNotesDataset(m_notes);
    }

    void cleanup()
    {
        delete m_form;
        m_form = nullptr;
        QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    }

    void eachKindAgainstTheRecord()
    {
        Notice c;
        c.code = QStringLiteral("C1");
        c.kind = QStringLiteral("C");
        c.message = QStringLiteral("Member owes money");
        // Names the component in the same form, not a database table.
        c.datasetName = QStringLiteral("cdsOwing");
        addNotice(c);
        Notice e;
        e.code = QStringLiteral("E1");
        e.kind = QStringLiteral("E");
        e.message = QStringLiteral("Member is suspended");
        e.filter = QStringLiteral("STATUS = 'SUSP'");
        addNotice(e);
        addNotice(lookupNotice(QStringLiteral("<")));
        Notice q;
        q.code = QStringLiteral("Q1");
        q.kind = QStringLiteral("Q");
        q.message = QStringLiteral("Staff on file");
        // The double quotes hold a text value here, not a column name. The query has no link to
        // the source record, so it applies to whichever record is current.
        q.query = QStringLiteral("select STAFF_CODE from STAFF where STAFF_CODE = \"KEEP\"");
        addNotice(q);
        Notice other = e;
        other.code = QStringLiteral("E2");
        // The filter is copied from E1 and fits the record, so only the group can keep this notice
        // out of the memo, which reads group M.
        other.group = QStringLiteral("E");
        other.message = QStringLiteral("Another group");
        addNotice(other);

        setSource(QStringLiteral("SMITH"), QStringLiteral("100"), QStringLiteral("SUSP"));
        m_owing->AppendRecord({Variant(5)});
        m_memo->SetActive(true);
        // The look-up message states the rule that was broken, the reverse of the stored
        // comparison: "<" is reported as "greater than or equal to", with the value found in the
        // table.
        QCOMPARE(
            sorted(m_memo->NoticeList()),
            sorted({QStringLiteral("Member owes money"), QStringLiteral("Member is suspended"),
                    QStringLiteral("Dues rate is off (should be greater than or equal to \"200\")"),
                    QStringLiteral("Staff on file")}));
        // There are no notes and no additional lines, so the memo shows just the notices.
        QCOMPARE(sorted(m_memo->Lines()), sorted(m_memo->NoticeList()));

        // Another record: only the stored query still applies.
        setSource(QStringLiteral("SMITH"), QStringLiteral("200"), QStringLiteral("ACT"));
        // Three notices lose their ground at once: the status is no longer SUSP, 200 is not below
        // 200, and now the owing dataset is empty.
        m_owing->EmptyDataSet();
        m_memo->Refresh();
        QCOMPARE(m_memo->NoticeList(), QStringList{QStringLiteral("Staff on file")});
    }

    void lookupValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("expected");
        // The shared start of the expected text; each row adds the looked-up value and the closing
        // bracket.
        const QString msg = QStringLiteral("Dues rate is off (should be greater than or equal to ");
        QTest::newRow("applies") << "SMITH"
                                 << "100" << msg + "\"200\")";
        QTest::newRow("equal values") << "SMITH"
                                      << "200" << QString();
        // The key reaches the query as a parameter, so the apostrophe needs no doubling and still
        // finds the row with 300.
        QTest::newRow("apostrophe") << "O'NEIL"
                                    << "100" << msg + "\"300\")";
        QTest::newRow("double quote") << "A\"B"
                                      << "100" << msg + "\"400\")";
        QTest::newRow("no row") << "NOBODY"
                                << "100" << QString();
        // The rate 0 is below both 1 and 2, so the comparison alone would make the notice apply.
        // It stays out because the look-up finds more than one row.
        QTest::newRow("two rows") << "TWICE"
                                  << "0" << QString();
        // Crafted keys that would pick SMITH's row if they reached the statement text.
        QTest::newRow("crafted double quotes") << "X\" or CODE = \"SMITH"
                                               << "100" << QString();
        QTest::newRow("crafted apostrophes") << "X' or CODE = 'SMITH"
                                             << "100" << QString();
        QTest::newRow("crafted comment") << "SMITH\" --"
                                         << "100" << QString();
    }
    void lookupValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, rate);
        QFETCH(QString, expected);
        // Stores the same notice for every data row; just the source record differs.
        addNotice(lookupNotice(QStringLiteral("<")));
        setSource(key, rate, QString());
        m_memo->SetActive(true);
        QCOMPARE(m_memo->NoticeList(), expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void lookupWithBadNamesDoesNotApply()
    {
        Notice n = lookupNotice(QStringLiteral("<"));
        // Table and field names cannot be bound as parameters, so this text would become part of
        // the statement. Such a notice has to be dropped.
        n.lookupTable = QStringLiteral("RATE_LOOKUP where 1=1 --");
        addNotice(n);
        Notice unknown = lookupNotice(QStringLiteral("<"));
        unknown.code = QStringLiteral("RATE2");
        // The source dataset has no such field, so there is no key to look up.
        unknown.sourceKey = QStringLiteral("NO_SUCH_FIELD");
        addNotice(unknown);
        setSource(QStringLiteral("SMITH"), QStringLiteral("100"), QString());
        m_memo->SetActive(true);
        // Both notices are skipped quietly: activation succeeds and raises neither an exception
        // nor a prompt.
        QVERIFY(m_memo->NoticeList().isEmpty());
    }

    void queryMustBeSelect_data()
    {
        QTest::addColumn<QString>("query");
        // Tells whether the memo's own check of the statement type refuses the query, which fixes
        // the full message, or the engine does, where only the start of the message is known.
        QTest::addColumn<bool>("typeRefused");
        QTest::newRow("delete") << "delete from STAFF" << true;
        QTest::newRow("update") << "update STAFF set STAFF_NAME = 'X'" << true;
        QTest::newRow("procedure block") << "execute block as begin delete from STAFF; end" << true;
        // The engine refuses a locking read already when it is prepared for the type check.
        QTest::newRow("locking select") << "select * from STAFF with lock" << false;
    }
    void queryMustBeSelect()
    {
        QFETCH(QString, query);
        QFETCH(bool, typeRefused);
        Notice q;
        q.code = QStringLiteral("Q1");
        q.kind = QStringLiteral("Q");
        // Would be the memo's line if the statement ran and counted as a match.
        q.message = QStringLiteral("never");
        q.query = query;
        addNotice(q);
        try {
            m_memo->SetActive(true);
            QFAIL("a statement other than a SELECT ran");
        } catch (const Exception &e) {
            // Both kinds of refusal begin with the same text, so a user can tell that a stored
            // query is the cause.
            QVERIFY(e.Message().startsWith(notice_messages::SProblemWithQuery));
            if (typeRefused)
                QCOMPARE(e.Message(),
                         notice_messages::SProblemWithQuery + notice_messages::SOnlySelect);
        }
        // Looks at the table itself, since an error message does not prove that nothing ran. A
        // delete would take the row away and the update would fill its name; either one gives 0
        // instead of 1.
        TLiteQuery count;
        count.SetDatabaseName(DbName);
        count.SQL().SetText(QStringLiteral("select count(*) from STAFF where STAFF_NAME is null"));
        count.Open();
        QCOMPARE(count.Fields()[0]->AsInteger(), 1);
    }

    void setupErrors()
    {
        Notice c;
        c.code = QStringLiteral("C1");
        c.kind = QStringLiteral("C");
        c.message = QStringLiteral("x");
        // No component of the form has this name.
        c.datasetName = QStringLiteral("cdsMissing");
        addNotice(c);
        // The first attempt proves that activation throws, the second checks the message. It also
        // shows that the memo can be activated again after a failure and reports the same problem.
        QVERIFY_THROWS_EXCEPTION(Exception, m_memo->SetActive(true));
        try {
            m_memo->SetActive(true);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), notice_messages::SDatasetComponentNotFound);
        }
        // Lives on the stack, so it has left the form before cleanup() deletes the form and its
        // children. It gets no dataset, and its object name has to appear in the message.
        TzbvNoticeMemo bare(m_form);
        bare.setObjectName(QStringLiteral("Bare"));
        try {
            bare.SetActive(true);
            QFAIL("no error without a dataset");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Problem with dataset in Bare."));
        }
    }

    void displayKindsAndPopups()
    {
        Notice both;
        both.code = QStringLiteral("B1");
        both.kind = QStringLiteral("E");
        both.display = QStringLiteral("B");
        both.message = QStringLiteral("Both places");
        both.filter = QStringLiteral("MEMBER_ID = 1");
        addNotice(both);
        // Copied from the first notice, so both fit the record and differ only in where they are
        // shown.
        Notice popup = both;
        popup.code = QStringLiteral("P1");
        popup.display = QStringLiteral("P");
        popup.message = QStringLiteral("Pop-up only");
        addNotice(popup);
        m_memo->SetAdditionalPopupNotices({QStringLiteral("Owes Late Fee: 5.00")});

        // No text is given, as the order of the two notices in the box is not fixed; the content
        // is checked afterwards.
        m_prompts.expectMessage(mrOk);
        m_memo->SetActive(true);
        // The pop-up notice must not appear in the memo's list.
        QCOMPARE(m_memo->NoticeList(), QStringList{QStringLiteral("Both places")});
        QCOMPARE(m_prompts.messageTexts().size(), 1);
        const QString box = m_prompts.messageTexts().first();
        // Lines are separated by an empty line; the notice order within the table is the engine's.
        QVERIFY(box.contains(QStringLiteral("Both places")));
        QVERIFY(box.contains(QStringLiteral("Pop-up only")));
        // Additional lines come after the notices, so the end of the text is certain even though
        // the order before it is not.
        QVERIFY(box.endsWith(QStringLiteral("\n\nOwes Late Fee: 5.00")));
        // Three lines have two gaps between them. Each text is one line, so further pairs of line
        // feeds would mean an empty entry.
        QCOMPARE(box.count(QStringLiteral("\n\n")), 2);
        QCOMPARE(m_prompts.prompts().first().type, mtInformation);

        // With notice pop-ups prevented the pop-up notice shows nowhere; the one line left gives
        // a box with that line only.
        m_prompts.clear();
        // Stops pop-ups that come from notices but not the additional lines. The notice shown in
        // both places keeps its line in the memo.
        m_memo->SetPreventAllNoticePopups(true);
        m_prompts.expectMessage(mrOk);
        m_memo->Refresh();
        QCOMPARE(m_memo->NoticeList(), QStringList{QStringLiteral("Both places")});
        QCOMPARE(m_prompts.messageTexts(), QStringList{QStringLiteral("Owes Late Fee: 5.00")});

        // A disabled memo shows no box.
        m_prompts.clear();
        m_memo->setEnabled(false);
        // No answer is queued here, so a box would also fail the check in cleanup().
        m_memo->Refresh();
        QVERIFY(m_prompts.messageTexts().isEmpty());

        // The memo's own flag decides: on a disabled form an enabled memo still shows the box.
        m_memo->setEnabled(true);
        // In Qt a widget inside a disabled parent reports isEnabled() as false. The memo therefore
        // cannot rely on that call and has to look at its own setting.
        m_form->setEnabled(false);
        m_prompts.expectMessage(mrOk);
        m_memo->Refresh();
        QCOMPARE(m_prompts.messageTexts().size(), 1);
    }

    void notes()
    {
        // Priority notes go to the memo and hot notes to the pop-up. Of the four notes, the second
        // has no text and is skipped, and the last is neither priority nor hot.
        addNote(QStringLiteral("Priority note"), QStringLiteral("T"), QStringLiteral("F"),
                QStringLiteral("JD"));
        addNote(QString(), QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("JD"));
        addNote(QStringLiteral("Hot note"), QStringLiteral("F"), QStringLiteral("T"));
        addNote(QStringLiteral("Plain note"), QStringLiteral("F"), QStringLiteral("F"));
        // Moves to the second record, neither the first nor the last, so a walk that forgets to
        // return would be noticed.
        m_notes->First();
        m_notes->Next();
        m_memo->SetUseNotices(false);
        m_prompts.expectMessage(mrOk);
        m_memo->SetActive(true);
        // The author is added in brackets. The hot note has no author and is shown unchanged.
        QCOMPARE(m_memo->NoticeList(), QStringList{QStringLiteral("Priority note (JD)")});
        QCOMPARE(m_prompts.messageTexts(), QStringList{QStringLiteral("Hot note")});
        // Reading the notes moves through the whole dataset, so the memo must restore the user's
        // record and switch the bound controls back on.
        QCOMPARE(m_notes->RecNo(), 2);
        QVERIFY(!m_notes->ControlsDisabled());

        m_prompts.clear();
        m_memo->SetPreventAllNotePopups(true);
        m_memo->SetAppendStaffToNote(false);
        m_memo->Refresh();
        QCOMPARE(m_memo->NoticeList(), QStringList{QStringLiteral("Priority note")});
        QVERIFY(m_prompts.messageTexts().isEmpty());

        // A wrong field name is an error here, unlike in a look-up notice, where it only drops
        // that notice.
        m_memo->SetPriorityNoteFieldName(QStringLiteral("NO_SUCH_FIELD"));
        try {
            m_memo->Refresh();
            QFAIL("a missing note field went unnoticed");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), notice_messages::SNoteFieldsNotAssigned);
        }
        // The controls have to be switched on again on the error path too; otherwise the form's
        // grid would stay frozen after the exception.
        QVERIFY(!m_notes->ControlsDisabled());
    }

    void autoHide()
    {
        m_memo->SetAutoHide(true);
        m_memo->SetActive(true);
        // No notice is stored and there are no notes, so the memo has no lines and hides itself on
        // activation.
        QVERIFY(!m_memo->Visible());
        m_memo->SetAdditionalMemoNotices({QStringLiteral("Owes Late Fee: 5.00")});
        m_memo->Refresh();
        QVERIFY(m_memo->Visible());
        QCOMPARE(m_memo->Lines(), QStringList{QStringLiteral("Owes Late Fee: 5.00")});
        // Turning the memo off empties it, and an empty memo with AutoHide is hidden again.
        m_memo->SetActive(false);
        QVERIFY(!m_memo->Visible());
        // The lines are joined first, so one empty line counts as empty too.
        QVERIFY(m_memo->Lines().join(QString()).isEmpty());
    }

    void scrollBarWhenLinesOverflow()
    {
        // A height of 40 pixels cannot hold the ten lines set below, so the memo has to add a
        // vertical bar.
        m_memo->resize(200, 40);
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        m_memo->SetAdditionalMemoNotices(lines);
        m_memo->SetActive(true);
        QCOMPARE(m_memo->ScrollBars(), int(ssVertical));
        // It keeps the bar when the lines no longer need it.
        m_memo->SetAdditionalMemoNotices({QStringLiteral("one")});
        m_memo->Refresh();
        QCOMPARE(m_memo->ScrollBars(), int(ssVertical));
    }

    void beforeAddPopupAsksByTitle()
    {
        exec(QStringLiteral("delete from NOTICE_TYPE"));
        Notice p;
        p.code = QStringLiteral("P1");
        p.kind = QStringLiteral("E");
        p.display = QStringLiteral("P");
        p.message = QStringLiteral("Kept out");
        p.filter = QStringLiteral("MEMBER_ID = 1");
        addNotice(p);
        // addNotice does not write the title. The update has no condition, which is enough because
        // the table holds just this one row.
        exec(QStringLiteral("update NOTICE_TYPE set NOTICE_TITLE = 'Title P1'"));
        QStringList asked;
        // The handler gets the title, whether the line is a note, and a flag it may clear to keep
        // that line out of the box.
        m_memo->OnBeforeAddPopup = [&](const QString &title, bool isNote, bool &doPopup) {
            asked << title + (isNote ? QStringLiteral(" note") : QString());
            doPopup = false;
        };
        m_memo->SetActive(true);
        // Asked once, by title and not by message text, and not marked as a note.
        QCOMPARE(asked, QStringList{QStringLiteral("Title P1")});
        // The refused line was the only one, so no box opens at all.
        QVERIFY(m_prompts.messageTexts().isEmpty());
    }

    void roleSecurity_data()
    {
        QTest::addColumn<QString>("currentRole");
        QTest::addColumn<QString>("masterRole");
        QTest::addColumn<bool>("shown");
        // One matching role is enough. O'CLERK matches by itself with no master role, and in the
        // next row MASTER lets NOBODY see the group.
        QTest::newRow("user role") << "O'CLERK"
                                   << "" << true;
        QTest::newRow("master role") << "NOBODY"
                                     << "MASTER" << true;
        QTest::newRow("other role") << "NOBODY"
                                    << "NONE" << false;
        // Matches no role when taken as a plain value, so the notice stays hidden.
        QTest::newRow("crafted role") << "X' or '1'='1"
                                      << "" << false;
    }
    void roleSecurity()
    {
        QFETCH(QString, currentRole);
        QFETCH(QString, masterRole);
        QFETCH(bool, shown);
        // Both roles are allowed group M, the group the memo reads. The apostrophe is doubled for
        // SQL, so the stored role equals the O'CLERK of the data row.
        exec(QStringLiteral("insert into NOTICE_GROUP_ROLE values ('O''CLERK', 'M')"));
        exec(QStringLiteral("insert into NOTICE_GROUP_ROLE values ('MASTER', 'M')"));
        Notice e;
        e.code = QStringLiteral("E1");
        e.kind = QStringLiteral("E");
        e.message = QStringLiteral("Role notice");
        e.filter = QStringLiteral("MEMBER_ID = 1");
        addNotice(e);

        // The roles come from the main connection when the memo has none of its own.
        auto main = std::make_unique<testdouble::TzbvDatabase>();
        // Has its own database name but the same alias, user and password as the test connection,
        // so it opens the same data as a separate connection.
        main->SetDatabaseName(QStringLiteral("MainRoleTest"));
        main->SetAliasName(m_c->database->AliasName());
        main->Params().SetValues(QStringLiteral("User_Name"), m_db->params().user);
        main->Params().SetValues(QStringLiteral("Password"), m_db->params().password);
        main->Params().SetValues(QStringLiteral("RoleName"), QString());
        // Set before the memo is activated, because that is when it takes over the roles.
        main->CurrentRole = currentRole;
        main->CurrentMasterRole = masterRole;
        main->Open();
        // Points the memo away from the connection set in init() to the one that carries the
        // roles.
        m_memo->SetDatabaseName(QStringLiteral("MainRoleTest"));
        m_memo->SetUseNoticeSecurity(true);
        m_memo->SetActive(true);
        // The memo took the user's role from the connection. This holds in the refused cases too,
        // so a hidden notice is due to the rights and not to a missing role.
        QCOMPARE(m_memo->UserRole(), currentRole);
        QCOMPARE(m_memo->NoticeList().size(), shown ? 1 : 0);
        // The memo works on this connection, so the form has to go before the local connection is
        // destroyed at the end of the test. The null pointer then lets cleanup() run as usual.
        delete m_form;
        m_form = nullptr;
    }
};

QTEST_MAIN(TestNotesNotices)
#include "tst_notes_notices.moc"
