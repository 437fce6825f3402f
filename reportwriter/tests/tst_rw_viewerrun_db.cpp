// The report wizard's runs on an embedded database: the statement runs on a worker behind a
// progress dialog, so the window's events keep turning while the engine works and Cancel stops
// a statement that would never end; the wizard then runs the next report as usual. Rows that
// only the program's own attachment sees are still read there.

#include "controls/frmProgress.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/ReportLauncherRules.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Cancel.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/Kqbedit.h"
#include "querytool/core/kqb_BDE.h"
#include "reportwriter/core/kzwObjects.h"
#include "reportwriter/core/kzwReport.h"
#include "reportwriter/kzwPreview.h"
#include "reportwriter/zorvviewer.h"
#include "testsupport/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tst_rw_viewerrun_db {

const QString kViewerDatabase = QStringLiteral("Tallyhall32Q");

// The catalogue's fields joined four ways and counted: the engine works far longer than any
// test waits, and sends nothing until it is done.
const QString kEndless =
    QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D");

/// Stops a statement that the program's own connection runs when the run has not ended in
/// time: a run that blocks the window's thread fails then instead of hanging the test.
class Watchdog
{
public:
    explicit Watchdog(TDatabase &connection)
        : m_thread([this, &connection] {
              std::unique_lock lock(m_mutex);
              while (!m_woken.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; }))
                  fb::cancelOperation(connection.Attachment());
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_woken.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace tst_rw_viewerrun_db

using namespace tst_rw_viewerrun_db;

class ViewerRunDbTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connection;
    std::unique_ptr<TkqbDataModel> m_model;
    ScriptedPromptService m_prompts;
    TZorvViewerForm *m_form = nullptr;

    /// A report over MEMBER of the test's members' last names, sorted; with `layout` a page
    /// header label and a detail line, else a record list.
    QString writeReport(const QString &name, bool layout)
    {
        TkzwReport report;
        report.setObjectName(QStringLiteral("Report"));
        report.SetDataModel(m_model.get());
        TkqbQuery *step = report.AddQuery(QStringLiteral("Step 1"));
        step->AddTable(QStringLiteral("Member"), QString(), false);
        TkqbQueryValue *id = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("MEMBER_TABLE_ID"), QStringLiteral("Id")));
        id->SetShow(kqbHide);
        id->AddFilter(1, kqbFilterBetween, QStringLiteral("9101|9199|"), false);
        TkqbQueryValue *last = step->GetValues(step->AddValue(
            QStringLiteral("Member_1"), QStringLiteral("LAST_NAME"), QStringLiteral("Last Name")));
        last->SetSort(kqbSortAscending);
        if (layout) {
            report.ClearSections(true);
            const int top = report.GetSections(0)->Position + 10;
            report.AddLabel(QStringLiteral("Title"), QStringLiteral("Members"), 20, top, 20, 200);
        }
        const QString file = m_dir.filePath(name);
        if (!report.SaveToFile(file))
            return QString();
        return file;
    }

    QStringList shownRows() const
    {
        QStringList seen;
        TDataSet *rows = m_form->kzwReport1->ResultDataSet();
        for (rows->First(); !rows->Eof(); rows->Next())
            seen << rows->Fields()[0]->AsString();
        return seen;
    }

private slots:
    void initTestCase()
    {
        SetPromptService(&m_prompts);
        TkqbBriskQuery::SetQueryRunner(&TkqbBriskQuery::RunQuery);
        RegisterKzwObjectClasses();
        RegisterKqbDataModel();
        m_db = std::make_unique<testsupport::TestDatabase>();
        for (const char *row :
             {"9101, '9101', 'Young'", "9102, '9102', 'Martin'", "9103, '9103', 'Thomas'"})
            facadetest::run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, "
                                                  "LAST_NAME) VALUES (%1)")
                                       .arg(QLatin1String(row)));
        m_connection = std::make_unique<facadetest::Connected>(*m_db);
        m_model = std::make_unique<TkqbDataModel>();
        m_model->setObjectName(QStringLiteral("QorlDataModel"));
        m_model->SetDatabaseType(kqbInterBase);
        m_model->ShowError = false;
        QVERIFY2(m_model->AddTable(kViewerDatabase, QStringLiteral("MEMBER"), false) >= 0,
                 qPrintable(m_model->ErrorMessage));
        m_model->ShowError = true;
        m_form = TForm::Create<TZorvViewerForm>(nullptr);
        TZorvViewerSetup setup;
        setup.DatabaseName = kViewerDatabase;
        m_form->InitializeZorvViewerForm(setup, m_model.get());
    }

    void cleanupTestCase()
    {
        delete m_form;
        m_model.reset();
        m_connection.reset();
        m_db.reset();
        TkqbBriskQuery::SetQueryRunner({});
        SetPromptService(nullptr);
    }

    void init() { m_prompts.clear(); }

    void cancelStopsTheStatement_data()
    {
        QTest::addColumn<bool>("layout");
        QTest::newRow("record list") << false;
        QTest::newRow("laid out") << true;
    }

    /// While the statement runs a 100 ms timer keeps firing; Cancel ends the run with no rows,
    /// no message and "Query cancelled" over the grid, and the next run shows its rows.
    void cancelStopsTheStatement()
    {
        QFETCH(bool, layout);
        const QString file = writeReport(
            layout ? QStringLiteral("LaidOut.kzw") : QStringLiteral("List.kzw"), layout);
        QVERIFY(!file.isEmpty());
        QVERIFY(m_form->OpenZorvaanReport(file, QString(), false, true));
        QCOMPARE(m_form->IsRecordList(), !layout);
        m_form->kzwReport1->UserSQL = true;
        m_form->kzwReport1->fSQL = QStringList{kEndless};

        int ticks = 0;
        QString comment;
        QTimer clock;
        clock.setInterval(100);
        connect(&clock, &QTimer::timeout, this, [&] {
            if (++ticks != 3)
                return;
            auto *progress = qobject_cast<TfrmProgress *>(QApplication::activeModalWidget());
            QVERIFY(progress);
            comment = progress->Comment();
            QTest::mouseClick(progress->bbClose, Qt::LeftButton);
        });
        clock.start();
        bool shown = false;
        {
            const Watchdog watchdog(*m_connection->database);
            shown = m_form->DisplayOrPrintZorvaanReport(true, false, false, false, true);
        }
        clock.stop();
        QVERIFY(!shown);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        QCOMPARE(comment, kqbedit_messages::SExecutingQuery);
        QVERIFY(m_form->RunCancelled());
        QCOMPARE(m_form->RecordCountLabel->Caption(), kqbedit_messages::SQueryCancelled);
        QCOMPARE(m_form->RecordCount(), 0);
        QVERIFY(!m_form->kzwReport1->ResultDataSet());
        QCOMPARE(m_form->kzwPreview->PageCount(), 0);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_prompts.prompts().size(), 0);
        QVERIFY(!QApplication::activeModalWidget());

        // The same report, its own statement again: the wizard is not disturbed.
        QVERIFY(m_form->DisplayOrPrintZorvaanReport(true, false, false, false, true));
        QVERIFY(!m_form->RunCancelled());
        QCOMPARE(m_form->TabbedNotebook1->ActivePage(),
                 layout ? m_form->PreviewPage : m_form->RecordsPage);
        QCOMPARE(m_form->RecordCount(), 3);
        if (layout)
            QCOMPARE(m_form->kzwPreview->PageCount(), 1);
        else
            QCOMPARE(m_form->RecordCountLabel->Caption(), QStringLiteral("1 of 3 record(s)"));
        QCOMPARE(shownRows(), (QStringList{"Martin", "Thomas", "Young"}));
        QCOMPARE(m_prompts.prompts().size(), 0);
        m_form->hide();
    }

    /// The full government IDs a user made available are rows of the program's own attachment:
    /// a report reading them finds them.
    void attachmentRowsAreRead()
    {
        m_connection->database->ExecuteDirect(
            QStringLiteral("INSERT INTO MEMBER_GOV_ID (MEMBER_TABLE_ID, GOV_ID) VALUES (9102, "
                           "'123-45-6789')"));
        const QString file = writeReport(QStringLiteral("GovIds.kzw"), false);
        QVERIFY(m_form->OpenZorvaanReport(file, QString(), false, true));
        m_form->kzwReport1->UserSQL = true;
        m_form->kzwReport1->fSQL = QStringList{QStringLiteral("SELECT GOV_ID FROM MEMBER_GOV_ID")};
        QVERIFY2(m_form->DisplayOrPrintZorvaanReport(true, false, false, false, true),
                 qPrintable(m_prompts.messageTexts().join(u'|')));
        QCOMPARE(shownRows(), QStringList{QStringLiteral("123-45-6789")});
        QCOMPARE(m_prompts.prompts().size(), 0);
        m_form->hide();
    }
};

QTEST_MAIN(ViewerRunDbTest)
#include "tst_rw_viewerrun_db.moc"
