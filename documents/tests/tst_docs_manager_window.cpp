// The "Document Manager" window on a real database: the default range one calendar month back,
// the type filter, flipping ticks, the ticked files, and "List Files" exporting only the ticked
// rows and leaving the type filter in force.

#include "controls/zbvDBGrid.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "documents/AllDocumentManager.h"
#include "documents/core/DocumentManagerRules.h"
#include "framework/core/GenutilFiles.h"
#include "framework/tests/EntryTestSupport.h"
#include "members/tests/MembersTestSupport.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace docs_manager_window {

/// Ticks the rows whose FILE_NAME is listed.
void tick(TDataSet *list, const QStringList &names)
{
    // Visits every row in the list's current filter and leaves the dataset past its last row. Rows
    // that are not named keep the tick they had.
    for (list->First(); !list->Eof(); list->Next())
        if (names.contains(list->FieldByName(QStringLiteral("FILE_NAME"))->AsString())) {
            list->Edit();
            list->FieldByName(QStringLiteral("SELECT"))->SetAsString(QStringLiteral("T"));
            list->Post();
        }
}

} // namespace docs_manager_window

using namespace docs_manager_window;

class DocsManagerWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void defaultRange_data();
    void defaultRange();
    void ticksTypesAndList();
    void webLinkOpensItsAddress();

private:
    // Members are destroyed in reverse order, so the database declared first outlasts the
    // connection opened on it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    // Declared after m_owner, which it is given as owner, so the unique_ptr deletes it before the
    // owner goes.
    std::unique_ptr<TzbvDatabase> m_connection;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach the application's handler. They do not fail a test by
    // themselves, so the window tests check at their end that this list is empty.
    QStringList m_errors;
};

// Stores one member, two document types and six documents, then opens the program's main
// connection on that database. The member goes in first, since each document refers to it by
// MEMBER_TABLE_ID 1.
void DocsManagerWindowTest::initTestCase()
{
    membertest::setUpScreen();
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };
    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_STATUS_CODE, "
                              "FIRST_NAME, LAST_NAME) VALUES (1, 'A', 'ANN', 'SMITH')"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT_TYPE VALUES ('LETTER', 'Letter')"));
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT_TYPE VALUES ('CARD', 'Card')"));
    // Dates are counted back from today so that the result does not depend on the day of the run:
    // one to five days ago lies within the default month, 90 days ago lies outside it.
    const QDate today = QDate::currentDate();
    const struct
    {
        const char *name;
        const char *type;
        int daysAgo;
    } documents[] = {{"a.pdf", "LETTER", 1}, {"b.pdf", "CARD", 2},   {"c.pdf", "LETTER", 3},
                     {"d.pdf", "CARD", 4},   {"e.pdf", "LETTER", 5}, {"old.pdf", "LETTER", 90}};
    int id = 1;
    // The first arg() fills %1 with the number; the second then fills %2 to %4 with name, type and
    // date in one pass.
    for (const auto &d : documents)
        run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                                  "DOCUMENT_PATH, FILE_NAME, DOCUMENT_TYPE_CODE, DOCUMENT_DATE) "
                                  "VALUES (%1, 1, '/docs/', '%2', '%3', '%4')")
                       .arg(id++)
                       .arg(QLatin1String(d.name), QLatin1String(d.type),
                            today.addDays(-d.daysAgo).toString(Qt::ISODate)));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
}

// The prompt service is a member of this object, so the global pointer to it is cleared before the
// object goes.
void DocsManagerWindowTest::cleanupTestCase()
{
    m_connection->Close();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    ShellOpenHandler = nullptr;
}

// February has no 31st, so the start falls on its last day, the 28th in 2026 and the 29th in 2024.
// The January row crosses into the previous year.
void DocsManagerWindowTest::defaultRange_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("start");
    QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2026, 2, 28);
    QTest::newRow("31 March, leap year") << QDate(2024, 3, 31) << QDate(2024, 2, 29);
    QTest::newRow("15 January") << QDate(2026, 1, 15) << QDate(2025, 12, 15);
}

void DocsManagerWindowTest::defaultRange()
{
    QFETCH(QDate, today);
    QFETCH(QDate, start);
    const auto range = documents::DefaultDocumentRange(today);
    QCOMPARE(range.first, start);
    QCOMPARE(range.second, today);
}

void DocsManagerWindowTest::ticksTypesAndList()
{
    QStringList opened;
    // Stands in for the shell: it records what would be opened, starts no program and reports
    // success to the window.
    ShellOpenHandler = [&](const QString &file, const QString &, const QStringList &) {
        opened << file;
        return ShellSuccess;
    };
    auto *form = TForm::Create<TAllDocumentManagerForm>(nullptr);
    const th::FormGuard guard(form);
    form->Show();
    QCoreApplication::processEvents();
    TDataSet *list = form->DocumentList;
    // Six documents are stored, but old.pdf is older than the default range.
    QCOMPARE(list->RecordCount(), 5);
    QCOMPARE(form->StartDatePicker->Date().toDate(), QDate::currentDate().addMonths(-1));

    // Nothing ticked: nothing opens.
    form->OpenFilesClick();
    QVERIFY(opened.isEmpty());

    // A click on the Select cell ticks the row.
    const QRect cell = form->DocumentGrid->visualRect(form->DocumentGrid->model()->index(0, 0));
    // The cell's rectangle is in viewport coordinates, so the click goes to the viewport and not
    // to the grid. Row 0 is a.pdf, the newest document.
    QTest::mouseClick(form->DocumentGrid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(form->TickedFiles(), QStringList{"/docs/a.pdf"});
    // With a.pdf ticked by the click and b.pdf here, flipping all five rows leaves c, d and e
    // ticked.
    tick(list, {"b.pdf"});
    form->SelectUnselectAll();
    QCOMPARE(form->TickedFiles(), (QStringList{"/docs/c.pdf", "/docs/d.pdf", "/docs/e.pdf"}));

    // Only letters; "List Files" exports the ticked letters and keeps the type filter.
    for (int i = 0; i < form->DocumentTypeList->ItemCount(); ++i)
        if (form->DocumentTypeList->Items(i)->Caption() == QLatin1String("Letter"))
            form->DocumentTypeList->Items(i)->SetChecked(true);
    // a, c and e are the letters in range; old.pdf is a letter too but stays outside the dates.
    QCOMPARE(list->RecordCount(), 3);
    // Kept for comparison, because the export narrows the list to ticked rows and must put this
    // filter back.
    const QString typeFilter = list->Filter();
    QVERIFY(typeFilter.contains(QStringLiteral("LETTER")));
    form->ListFilesClick();
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.front().endsWith(QStringLiteral(".xlsx")));
    QCOMPARE(list->Filter(), typeFilter);
    QVERIFY(list->Filtered());
    QCOMPARE(list->RecordCount(), 3);
    // d.pdf is ticked but is a card, so the type filter hides it; a.pdf is a letter that the flip
    // unticked.
    QCOMPARE(form->TickedFiles(), (QStringList{"/docs/c.pdf", "/docs/e.pdf"}));
    // The export writes a real workbook, which would otherwise be left behind by each run.
    QFile::remove(opened.front());
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        form->resize(1100, 500);
        form->grab().save(QDir(dir).filePath(QStringLiteral("docs-manager.png")));
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// For a web document the path alone is the address. An ordinary one joins path and name, "/docs/"
// and "a.pdf" giving "/docs/a.pdf", whereas "Web C" must not be appended here.
void DocsManagerWindowTest::webLinkOpensItsAddress()
{
    // Number 50 keeps clear of 1 to 6 from initTestCase, today's date puts the row in the default
    // range, and it is stored before the window opens and reads the list.
    run(*m_db, QStringLiteral("INSERT INTO DOCUMENT (DOCUMENT_TABLE_ID, MEMBER_TABLE_ID, "
                              "DOCUMENT_PATH, FILE_NAME, DOCUMENT_TYPE_CODE, DOCUMENT_DATE) "
                              "VALUES (50, 1, 'https://example.org/c', 'Web C', 'LETTER', '%1')")
                   .arg(QDate::currentDate().toString(Qt::ISODate)));
    QStringList opened;
    ShellOpenHandler = [&](const QString &file, const QString &, const QStringList &) {
        opened << file;
        return ShellSuccess;
    };
    auto *form = TForm::Create<TAllDocumentManagerForm>(nullptr);
    const th::FormGuard guard(form);
    form->Show();
    QCoreApplication::processEvents();
    tick(form->DocumentList, {"Web C"});
    QCOMPARE(form->TickedFiles(), QStringList{"https://example.org/c"});
    form->OpenFilesClick();
    QCOMPARE(opened, QStringList{"https://example.org/c"});
    // Takes the row out again, as the other tests count on the six documents of initTestCase.
    run(*m_db, QStringLiteral("DELETE FROM DOCUMENT WHERE DOCUMENT_TABLE_ID = 50"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(DocsManagerWindowTest)
#include "tst_docs_manager_window.moc"
