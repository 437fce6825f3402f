// The report writer's designer on ".rtm" reports over an embedded demo database: a shipped
// receipt opened, a column of its statement placed, saved through the close question and
// printed to PDF with the column's value; a report made on "Member Notes Data" printing each
// member with only that member's notes; a ready-made set that cannot be read says why.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/ReportLauncherRules.h"
#include "framework/core/ReportDataView.h"
#include "platform/core/ScriptedPromptService.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/frmKzwDesign.h"
#include "reportwriter/kzwLayout.h"
#include "reportwriter/kzwPackDesigner.h"
#include "reportwriter/kzwReportPack.h"
#include "testsupport/TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace reportpack;

namespace {

// Runs the external pdftotext tool, which must be on the path, and answers the text it writes to
// standard output; -layout keeps the text placed roughly as on the page. If the tool is missing,
// takes over 30 seconds or fails, a marker text comes back instead, which then shows up in the
// message of a failed check.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Selects these fields in the Page Designer's list and drops them at the point.
void placeFields(TfrmKzwPackDesigner &window, const QStringList &fields, const QPoint &at)
{
    window.SetDesigner(1);
    window.Designer()->chkCaption->setChecked(false);
    QListWidget *list = window.Designer()->lstFields;
    list->clearSelection();
    for (const QString &field : fields) {
        // The name must occur exactly once in the list. QVERIFY2 returns from this helper only:
        // the failure is recorded and nothing is dropped, but the calling test goes on.
        const QList<QListWidgetItem *> found = list->findItems(field, Qt::MatchExactly);
        QVERIFY2(found.size() == 1, qPrintable(field));
        found.first()->setSelected(true);
    }
    window.DropFieldsAt(at);
}

} // namespace

// The tests share one embedded database and one connection, set up once, and the rows they add or
// change are not taken back between tests. The designer window reaches them through a static hook
// that fills m_window.
class PackDesignerDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void shippedReceiptGainsAField();
    void memberNotesPrintsEachMembersNotes();
    void unreadableDataSetSaysWhy();

private:
    /// Opens the designer for the request and answers its window.
    TfrmKzwPackDesigner *open(const TRBDesignRequest &request);
    // Prints a saved template through the report engine, without a designer, and answers the text
    // of the PDF.
    QString printToPdf(const QString &report, const QString &ttid = QString());

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on *m_db, so it is declared after it and is released first.
    std::unique_ptr<facadetest::Connected> m_connected;
    ScriptedPromptService m_prompts;
    QTemporaryDir m_dir;
    int m_printed = 0;
    // A guarded pointer that turns null when the window is destroyed, so cleanup can delete it
    // whether or not the window is already gone.
    QPointer<TfrmKzwPackDesigner> m_window;
};

void PackDesignerDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    m_db = std::make_unique<testsupport::TestDatabase>(testsupport::TestDatabase::Where::Embedded,
                                                       true);
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    InstallKzwReportPack();
    output::RegisterMemberNotesData();
    // The lambda captures this and sits in a static member, so cleanupTestCase has to clear it
    // before the test object goes away.
    TkzwReportPackEngine::OnDesignerShown = [this](TfrmKzwPackDesigner *window) {
        m_window = window;
    };
}

void PackDesignerDbTest::cleanupTestCase()
{
    TkzwReportPackEngine::OnDesignerShown = nullptr;
    // The connection is released before the database it was made on, the reverse of the order in
    // initTestCase.
    m_connected.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void PackDesignerDbTest::init()
{
    // Prompts are counted per test; unreadableDataSetSaysWhy expects exactly one message in total.
    m_prompts.clear();
}

void PackDesignerDbTest::cleanup()
{
    // Removes a window left behind when a failed check ended the test early. Deleting a null
    // pointer does nothing.
    delete m_window.data();
}

TfrmKzwPackDesigner *PackDesignerDbTest::open(const TRBDesignRequest &request)
{
    // Cleared first, so that a request which shows no window gives null and not the window of an
    // earlier call. The hook sets it again while OpenDesigner runs.
    m_window = nullptr;
    ReportPackEngine().OpenDesigner(request);
    return m_window;
}

// Loads the template, hands over TTID if one is given, and prints to a file. The parameter is set
// after LoadTemplate, on the report that the template has filled.
QString PackDesignerDbTest::printToPdf(const QString &file, const QString &ttid)
{
    std::shared_ptr<IReportPackReport> report = ReportPackEngine().CreateReport();
    report->SetTemplateFileName(file);
    report->LoadTemplate();
    if (!ttid.isEmpty())
        report->SetParameter(QStringLiteral("TTID"), ttid);
    // The counter gives each run its own file (printed1.pdf, printed2.pdf), so a run that writes
    // nothing cannot be mistaken for an earlier one.
    const QString pdf = m_dir.filePath(QStringLiteral("printed%1.pdf").arg(++m_printed));
    report->SetDeviceType(QStringLiteral("PDF"));
    report->SetTextFileName(pdf);
    report->Print();
    return pdfText(pdf);
}

// Prints the receipt before and after a column is added in the designer. The database value is the
// same both times, so only the edited template can explain the difference.
void PackDesignerDbTest::shippedReceiptGainsAField()
{
    // Takes the transaction with the lowest id that has a batch: the join leaves out those without
    // one, whose receipt would have no batch owner to print.
    const QList<QStringList> rows = m_db->queryRows(
        QStringLiteral("SELECT FIRST 1 T.TRANSACTION_TABLE_ID, T.TRANSACTION_BATCH_TABLE_ID "
                       "FROM MEMBER_TRANSACTION T JOIN TRANSACTION_BATCH B "
                       "ON B.TRANSACTION_BATCH_TABLE_ID = T.TRANSACTION_BATCH_TABLE_ID "
                       "ORDER BY T.TRANSACTION_TABLE_ID"));
    QVERIFY(!rows.isEmpty());
    const QString ttid = rows.first().at(0).trimmed();
    // A value no other part of the receipt prints.
    facadetest::run(*m_db, QStringLiteral("UPDATE TRANSACTION_BATCH SET BATCH_OWNER = 'QZOWNR' "
                                          "WHERE TRANSACTION_BATCH_TABLE_ID = %1")
                               .arg(rows.first().at(1).trimmed()));
    // The designer saves over the file it opened, so the test works on a copy. TH_SOURCE_DIR must
    // point at the source tree.
    const QString file = m_dir.filePath(QStringLiteral("KrqReceipt.rtm"));
    QVERIFY(
        QFile::copy(qEnvironmentVariable("TH_SOURCE_DIR") + "/dues/reports/KrqReceipt.rtm", file));
    // The marker is already in the database here, yet the shipped template does not print it.
    QVERIFY(!printToPdf(file, ttid).contains(QStringLiteral("QZOWNR")));

    TRBDesignRequest request;
    request.ReportFile = file;
    request.Caption = reportlauncher::DesignReportCaption + file;
    // Counts the AfterLoad calls through a reference, and exactly one is expected for one opening.
    int loaded = 0;
    request.AfterLoad = [&loaded](IReportPackReport *) { ++loaded; };
    TfrmKzwPackDesigner *window = open(request);
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Design Report: ") + file);
    QCOMPARE(loaded, 1);
    // The statement's result columns, its parameter unset.
    QVERIFY2(window->Fields().contains(QStringLiteral("BATCH_OWNER")),
             qPrintable(window->Fields().join(u',')));
    // The report's own data view is the first entry of the tree, and bold type marks the data in
    // use.
    QCOMPARE(window->tvData->topLevelItem(0)->text(0), designer_messages::SReportDataView);
    QVERIFY(window->tvData->topLevelItem(0)->font(0).bold());

    // Below the member's name.
    TKzwControl *name = nullptr;
    // Looks for the label whose caption holds the [LAST_NAME] placeholder; with several matches
    // the last one wins.
    for (TKzwControl *control : window->kzwLayout->DesignControls())
        if (auto *label = qobject_cast<TKzwCustomLabel *>(control);
            label && label->Caption.contains(QStringLiteral("[LAST_NAME]")))
            name = control;
    QVERIFY(name);
    placeFields(*window, {QStringLiteral("BATCH_OWNER")},
                QPoint(name->x(), name->y() + name->height() + 30));
    // The new control is named after its field, which is how it is found here.
    QVERIFY(window->kzwLayout->ControlByName(QStringLiteral("BATCH_OWNER")));

    // The answer is queued before close(), because the question is asked during that call. Yes
    // makes the designer write the file.
    m_prompts.expectMessage(mrYes, QStringLiteral("Do you want to save the changes you made to ") +
                                       file + u'?');
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Nothing unexpected and nothing pending together mean that the save question was really
    // asked, with exactly this text.
    QCOMPARE(m_prompts.pendingCount(), 0);

    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // Saving must keep the statement, its parameter, the parameter's type and a display format,
    // none of which this test touched; the last entry is the caption of the placed field.
    for (const char *kept : {"DataViewSQL = (", "'WHERE T.TRANSACTION_TABLE_ID = :TTID')",
                             "'TTID=integer')", "'DUES_AMT=#,##0.00'", "'[BATCH_OWNER]'"})
        QVERIFY2(text.contains(QLatin1String(kept)), kept);
    const QString printed = printToPdf(file, ttid);
    QVERIFY2(printed.contains(QStringLiteral("QZOWNR")), qPrintable(printed));
}

// Builds a report on a master and detail data set, saves it, opens it again and prints it. The
// three members have two notes, none and one, so a note printed under the wrong member shows up,
// above all under the one in the middle.
void PackDesignerDbTest::memberNotesPrintsEachMembersNotes()
{
    facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                          "FIRST_NAME) VALUES (99101, 'ZQANDERS', 'Jo')"));
    facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                          "FIRST_NAME) VALUES (99102, 'ZQBAKER', 'Jo')"));
    facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, LAST_NAME, "
                                          "FIRST_NAME) VALUES (99103, 'ZQCARTER', 'Jo')"));
    // Each entry holds the note's id, the member's id and the text. 99102 is left out on purpose.
    for (const char *note : {"99901, 99101, 'andersnoteone'", "99902, 99101, 'andersnotetwo'",
                             "99903, 99103, 'carternote'"})
        facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER_NOTE (NOTE_TABLE_ID, "
                                              "MEMBER_TABLE_ID, NOTE) VALUES (%1)")
                                   .arg(QLatin1String(note)));

    TRBDesignRequest request;
    request.Action = raNewBlank;
    TfrmKzwPackDesigner *window = open(request);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Design Report: Untitled"));
    const QList<QTreeWidgetItem *> entries =
        window->tvData->findItems(QStringLiteral("Member Notes Data"), Qt::MatchExactly);
    QCOMPARE(entries.size(), 1);
    // The set's two pipelines, the detail under its master.
    entries.first()->setExpanded(true);
    QCOMPARE(entries.first()->child(0)->text(0), QStringLiteral("MemberPipeline"));
    // The master's last child is the detail pipeline.
    QTreeWidgetItem *notes =
        entries.first()->child(0)->child(entries.first()->child(0)->childCount() - 1);
    QCOMPARE(notes->text(0), QStringLiteral("NotesPipeline"));

    QVERIFY(window->UseData(QStringLiteral("Member Notes Data")));
    for (const char *field : {"LAST_NAME", "FIRST_NAME", "NOTE", "NOTE_DATE"})
        QVERIFY2(window->Fields().contains(QLatin1String(field)), field);
    // The link is the master's column, once.
    QCOMPARE(window->Fields().count(QStringLiteral("MEMBER_TABLE_ID")), 1);
    TKzwLayout &layout = *window->kzwLayout;
    // Choosing the set gives the layout a group on the linking column and a detail section. The
    // group header prints once for a member, the detail once for each note.
    const int group =
        layout.GetSectionIndex(kzwGroup, kzwHeader, QStringLiteral("MEMBER_TABLE_ID"));
    QVERIFY(group >= 0);
    const int detail = layout.GetSectionIndex(kzwDetail, kzwHeader, QString());
    QVERIFY(detail >= 0);
    placeFields(*window, {QStringLiteral("LAST_NAME")},
                QPoint(40, layout.GetSectionTop(group) + 4));
    // The section's top is asked for only now, after the first field was placed, so a layout moved
    // by that drop is taken into account.
    placeFields(*window, {QStringLiteral("NOTE")}, QPoint(200, layout.GetSectionTop(detail) + 4));

    const QString file = m_dir.filePath(QStringLiteral("MemberNotes.rtm"));
    // A new report has no file name yet, so Save asks for one; the answer must be waiting
    // beforehand.
    m_prompts.expectFile(file);
    QVERIFY(window->Save());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    window->close();
    QVERIFY(!window->isVisible());

    // Opened again, the report reads the set; choosing it again changes nothing.
    TRBDesignRequest again;
    again.ReportFile = file;
    window = open(again);
    QVERIFY(window);
    QVERIFY(window->Fields().contains(QStringLiteral("NOTE")));
    QVERIFY(window->tvData->findItems(QStringLiteral("Member Notes Data"), Qt::MatchExactly)
                .first()
                ->font(0)
                .bold());
    // Counted before the set is chosen a second time, to show that no second group or detail
    // section is added.
    const int sections = window->kzwLayout->GetSectionCount();
    QVERIFY(window->UseData(QStringLiteral("Member Notes Data")));
    QCOMPARE(window->kzwLayout->GetSectionCount(), sections);
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));

    const QString printed = printToPdf(file);
    const QStringList names{QStringLiteral("ZQANDERS"), QStringLiteral("ZQBAKER"),
                            QStringLiteral("ZQCARTER")};
    const QStringList allNotes{QStringLiteral("andersnoteone"), QStringLiteral("andersnotetwo"),
                               QStringLiteral("carternote")};
    // The notes expected under each name, in the order of names; the empty list is for ZQBAKER.
    const QList<QStringList> expected{{allNotes[0], allNotes[1]}, {}, {allNotes[2]}};
    for (int i = 0; i < names.size(); ++i) {
        // Cuts the printout from this name to the next one, or to the end for the last. For
        // ZQBAKER that is the text up to ZQCARTER, which must hold none of the three notes. The
        // names therefore have to print in ascending order, which the check on to and from makes
        // sure of.
        const qsizetype from = printed.indexOf(names[i]);
        QVERIFY2(from >= 0, qPrintable(names[i] + "\n" + printed));
        const qsizetype to = i + 1 < names.size() ? printed.indexOf(names[i + 1]) : printed.size();
        QVERIFY(to > from);
        const QString under = printed.mid(from, to - from);
        // Comparing both sides for equality checks presence and absence at once: a missing note
        // fails, and so does one that belongs to another member.
        for (const QString &note : allNotes)
            QVERIFY2(under.contains(note) == expected[i].contains(note),
                     qPrintable(names[i] + ": " + under));
    }
}

void PackDesignerDbTest::unreadableDataSetSaysWhy()
{
    // Registered before the designer is opened, so that the window's tree lists the set. It is not
    // taken out again, so a test added after this one would find it too.
    output::RegisterTemplateDataSet(
        {QStringLiteral("Unfinished"), QStringLiteral("P"), QString(), QString(), QString()});
    TRBDesignRequest request;
    request.Action = raNewBlank;
    TfrmKzwPackDesigner *window = open(request);
    QVERIFY(window);
    QVERIFY(!window->tvData->findItems(QStringLiteral("Unfinished"), Qt::MatchExactly).isEmpty());
    // The refusal is shown as a message during UseData, so the OK is queued first; UseData then
    // answers false.
    m_prompts.expectMessage(mrOk, QStringLiteral("Must code RptFormClass on zbvCustomDataview"));
    QVERIFY(!window->UseData(QStringLiteral("Unfinished")));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    // The failed choice leaves the report without fields, not with a part of the set.
    QVERIFY(window->Fields().isEmpty());
    // Nothing changed: closing asks nothing.
    window->close();
    QVERIFY(!window->isVisible());
    // The refusal is the only message of the whole test, so closing the unchanged report raised no
    // save question.
    QCOMPARE(m_prompts.messageTexts().size(), 1);
}

QTEST_MAIN(PackDesignerDbTest)
#include "tst_rw_packdesigner_db.moc"
