// The data-aware list view on a real database: rows and columns from the view dataset, the
// detail form opened by class name on the edit dataset, and the list kept current by posts and
// deletes through it.

#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <memory>

using namespace facadetest;
using testsupport::TestDatabase;

/// The detail form the list opens by class name.
class TChargeEditForm : public TForm
{
    Q_OBJECT
public:
    // Counts constructions, which lets the tests tell a reused form from a new one.
    explicit TChargeEditForm(QWidget *owner = nullptr) : TForm(owner) { ++created; }
    static inline int created = 0;
};

namespace {

constexpr const char *ListViewDb = "Tallyhall32Q";

} // namespace

// Every test starts from the same three charges. init refills the table, makeList builds both
// datasets and the list under one owner widget, and cleanup destroys that owner. The database, the
// connection and the scripted prompts last for the whole run.
class TestViewsListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rowsAndColumnsSorted();
    void editPostUpdatesOneRow();
    void insertAddsRow();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void reopenGivesFreshDetailForm();
    void closedDetailFormIsReplaced_data();
    void closedDetailFormIsReplaced();
    void missingRecordSaysSo();
    void emptyIndexFieldLeavesListEmpty();
    void unknownFormClassRaises();

private:
    void makeList();
    QString serverText(const QString &sql);
    void doubleClick(TListItem *item);

    // Members are destroyed in reverse order of declaration, so the prompt scope goes before the
    // prompts it refers to, and the connection before its database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;

    // Owner of the list and both datasets; the three raw pointers below are good only while it
    // lives.
    std::unique_ptr<QWidget> m_owner;
    TzbvSQLDataSet *m_view = nullptr;
    TzbvSQLDataSet *m_edit = nullptr;
    TzbvDBListView *m_list = nullptr;
    // Counts the runs of the handler that makeList puts on the edit dataset before the list is
    // connected to it.
    int m_formAfterPost = 0;
};

void TestViewsListView::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral("CREATE TABLE LV_CHARGE (CHARGE_CODE VARCHAR(10) NOT NULL PRIMARY KEY, "
                       "DESCRIPTION VARCHAR(40), CHARGE_TYPE VARCHAR(10))"));
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // SetEditFormType raises an exception for a class name it cannot find, so the class must be
    // registered before makeList runs.
    RegisterFormClass<TChargeEditForm>();
}

void TestViewsListView::cleanupTestCase()
{
    // Reverse order of creation: the connection was opened on the database and has to go before
    // it.
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

void TestViewsListView::init()
{
    // The prompts and the static form count outlive a test; left as they are, they would count in
    // the next one.
    m_prompts.clear();
    TChargeEditForm::created = 0;
    m_formAfterPost = 0;
    // The primary key would refuse the same codes a second time, so the rows of the previous test
    // go first.
    run(*m_db, QStringLiteral("delete from LV_CHARGE"));
    // Inserted out of order: the list sorts by caption.
    run(*m_db, QStringLiteral("insert into LV_CHARGE values ('INIT', 'Initiation fee', 'ONCE')"));
    run(*m_db, QStringLiteral("insert into LV_CHARGE values ('DUES', 'Monthly dues', 'MONTH')"));
    run(*m_db, QStringLiteral("insert into LV_CHARGE values ('FINE', 'Late fine', 'ONCE')"));
}

void TestViewsListView::cleanup()
{
    m_owner.reset();
    m_list = nullptr;
    m_view = m_edit = nullptr;
    // Checked after the owner is gone, so a message that no test expected is reported even if it
    // came up during destruction.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void TestViewsListView::makeList()
{
    m_owner = std::make_unique<QWidget>();
    m_owner->resize(600, 300);
    m_view = new TzbvSQLDataSet(m_owner.get());
    m_view->SetDatabaseName(QString::fromLatin1(ListViewDb));
    m_view->SQL().SetText(
        QStringLiteral("select CHARGE_CODE, DESCRIPTION, CHARGE_TYPE from LV_CHARGE"));
    // Holds one record at a time. The parameter has the name of the index field set further down,
    // and opening a row of the list leaves that row's record here.
    m_edit = new TzbvSQLDataSet(m_owner.get());
    m_edit->SetDatabaseName(QString::fromLatin1(ListViewDb));
    m_edit->SQL().SetText(
        QStringLiteral("select CHARGE_CODE, DESCRIPTION, CHARGE_TYPE from LV_CHARGE "
                       "where CHARGE_CODE = :CHARGE_CODE"));
    // The form's own handler: it must keep running beside the list's.
    m_edit->AfterPost = [this](TDataSet *) { ++m_formAfterPost; };

    m_list = new TzbvDBListView(m_owner.get());
    m_list->setObjectName(QStringLiteral("DBListViewer"));
    m_list->SetBounds(0, 0, 600, 300);
    m_list->SetDataSetDescription(QStringLiteral("Charge"));
    // Set under the spelling EditDataset, while rowsAndColumnsSorted reads EditDataSet. Qt
    // property names are case-sensitive, so both spellings have to lead to the same dataset.
    m_list->setProperty("EditDataset", QVariant::fromValue<QObject *>(m_edit));
    m_list->SetViewDataSet(m_view);
    m_list->SetIndexField(QStringLiteral("CHARGE_CODE"));
    m_list->SetDisplayFields(TStringList(QStringList{"DESCRIPTION", "CHARGE_TYPE"}));
    m_list->SetEditFormType(QStringLiteral("TChargeEditForm"));
    m_owner->show();
    // Stands in for the end of form loading. It comes last, because the rows are loaded from the
    // datasets and fields set above.
    m_list->Loaded();
}

// Reads through an attachment and a transaction of its own, so it sees only committed data. A
// change still pending in the dataset's transaction would not show.
QString TestViewsListView::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // A null is spelled out so that a comparison cannot take it for an empty text.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void TestViewsListView::doubleClick(TListItem *item)
{
    m_list->SetSelected(item);
    // The event goes to the viewport because visualItemRect gives viewport coordinates; the middle
    // of the rectangle is sure to hit the row.
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {},
                       m_list->visualItemRect(item).center());
}

// Turns each row into one text, caption first, such as DUES|Monthly dues|MONTH, so that a single
// comparison covers order and contents.
static QStringList rowTexts(TzbvDBListView *list)
{
    QStringList rows;
    for (int i = 0; i < list->ItemCount(); ++i)
        rows << (QStringList{list->Items(i)->Caption()} + list->Items(i)->SubItems()).join(u'|');
    return rows;
}

void TestViewsListView::rowsAndColumnsSorted()
{
    makeList();
    // Stays attached for the rest of the test, so the reload below is also checked for consistent
    // model signals.
    QAbstractItemModelTester tester(m_list->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // One column for the index field and one for each of the two display fields.
    QCOMPARE(m_list->ColumnCount(), 3);
    // Fields without a caption of their own show their column names in words.
    QCOMPARE(m_list->headerItem()->text(0), QStringLiteral("Charge Code"));
    QCOMPARE(m_list->headerItem()->text(2), QStringLiteral("Charge Type"));
    QCOMPARE(rowTexts(m_list), (QStringList{"DUES|Monthly dues|MONTH", "FINE|Late fine|ONCE",
                                            "INIT|Initiation fee|ONCE"}));
    QCOMPARE(m_list->EditDataSource()->DataSet(), m_edit);
    QVERIFY(m_list->columnWidth(1) > 0);
    QCOMPARE(m_list->property("EditDataSet").value<QObject *>(), m_edit);

    // A reload sees what the server holds now; the deletion handler sees no reload.
    int deletions = 0;
    int inserts = 0;
    m_list->OnDeletion = [&](TObject *, TListItem *) { ++deletions; };
    m_list->OnInsert = [&](TObject *, TListItem *) { ++inserts; };
    // Written straight to the database and not through the edit dataset, so the list cannot know
    // of it before RefreshData.
    run(*m_db, QStringLiteral("insert into LV_CHARGE values ('ASSESS', 'Assessment', 'YEAR')"));
    m_list->RefreshData();
    QCOMPARE(m_list->ItemCount(), 4);
    QCOMPARE(m_list->Items(0)->Caption(), QStringLiteral("ASSESS"));
    QCOMPARE(deletions, 0);
    // A reload builds all the rows anew: OnInsert counts four and not just the added one.
    QCOMPARE(inserts, 4);
}

void TestViewsListView::editPostUpdatesOneRow()
{
    makeList();
    TListItem *fine = m_list->FindCaption(QStringLiteral("FINE"));
    doubleClick(fine);
    QVERIFY(m_list->DetailForm());
    QVERIFY(m_list->DetailForm()->isVisible());
    // Opening the form has also brought the clicked record into the edit dataset.
    QCOMPARE(m_edit->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Late fine"));

    m_edit->Edit();
    m_edit->FieldByName(QStringLiteral("DESCRIPTION"))
        ->SetAsString(QStringLiteral("Late fine, doubled"));
    // Post sets off two reactions: the counter from makeList runs, and the list updates the row of
    // this record.
    m_edit->Post();
    QCOMPARE(m_formAfterPost, 1);
    QCOMPARE(rowTexts(m_list),
             (QStringList{"DUES|Monthly dues|MONTH", "FINE|Late fine, doubled|ONCE",
                          "INIT|Initiation fee|ONCE"}));
    // Read on another connection, so the post must have been committed and not only shown in the
    // list.
    QCOMPARE(
        serverText(QStringLiteral("select DESCRIPTION from LV_CHARGE where CHARGE_CODE = 'FINE'")),
        QStringLiteral("Late fine, doubled"));
}

void TestViewsListView::insertAddsRow()
{
    makeList();
    int opened = 0;
    m_list->AfterOpenDetailForm = [&](TObject *sender) {
        // On failure this returns from the lambda only. opened then stays 0, and the check after
        // the call fails too.
        QCOMPARE(sender, static_cast<QObject *>(m_list));
        ++opened;
    };
    m_list->AddNewDetail(nullptr);
    QCOMPARE(opened, 1);
    // The dataset is already in insert state when the form is open, so the fields can be filled
    // without a call to Insert.
    QCOMPARE(m_edit->State(), dsInsert);
    QVERIFY(m_list->DetailForm() && m_list->DetailForm()->isVisible());
    m_edit->FieldByName(QStringLiteral("CHARGE_CODE"))->SetAsString(QStringLiteral("BOOK"));
    m_edit->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Rule book"));
    m_edit->FieldByName(QStringLiteral("CHARGE_TYPE"))->SetAsString(QStringLiteral("ONCE"));
    m_edit->Post();
    QCOMPARE(m_formAfterPost, 1);
    QCOMPARE(m_list->ItemCount(), 4);
    // The new row goes to its sorted place, BOOK before DUES, and not to the end.
    QCOMPARE(rowTexts(m_list).first(), QStringLiteral("BOOK|Rule book|ONCE"));
    QCOMPARE(serverText(QStringLiteral("select count(*) from LV_CHARGE")), QStringLiteral("4"));
}

void TestViewsListView::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("declined") << int(mrCancel) << false;
    QTest::newRow("confirmed") << int(mrOk) << true;
}

void TestViewsListView::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    makeList();
    m_list->SetSelected(m_list->FindCaption(QStringLiteral("DUES")));
    // The answer has to be queued before DeleteSelectedNode, which asks while it runs. The word
    // Charge comes from the description set in makeList.
    m_prompts.expectMessage(
        answer, QStringLiteral("This Charge and included records will be deleted. Continue?"));
    m_list->DeleteSelectedNode(nullptr);
    // Nothing left pending means that the question was really asked, also in the row where it is
    // declined.
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_list->FindCaption(QStringLiteral("DUES")) == nullptr, deleted);
    QCOMPARE(m_list->ItemCount(), deleted ? 2 : 3);
    // List and server must agree: a declined delete leaves the record in both, a confirmed one
    // removes it from both.
    QCOMPARE(
        serverText(QStringLiteral("select count(*) from LV_CHARGE where CHARGE_CODE = 'DUES'")),
        deleted ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestViewsListView::reopenGivesFreshDetailForm()
{
    makeList();
    TListItem *dues = m_list->FindCaption(QStringLiteral("DUES"));
    doubleClick(dues);
    // A QPointer becomes null when its form is deleted, so the later checks never use a stale
    // address.
    QPointer<TForm> first = m_list->DetailForm();
    QVERIFY(first);
    QVERIFY(m_list->ComponentStillOwned(first));

    // Opening again while the form lives reuses it.
    doubleClick(m_list->FindCaption(QStringLiteral("INIT")));
    QCOMPARE(m_list->DetailForm(), first.data());
    QCOMPARE(TChargeEditForm::created, 1);
    QCOMPARE(m_edit->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString(),
             QStringLiteral("INIT"));

    // Closed and freed: the next opening makes a new one.
    delete first.data();
    // The pointer is null by now, so the list is asked about a null form and has to answer false.
    QVERIFY(!m_list->ComponentStillOwned(first));
    doubleClick(m_list->FindCaption(QStringLiteral("DUES")));
    QVERIFY(m_list->DetailForm());
    // Two in all: DUES and INIT shared the first form, and the opening after the delete made the
    // second.
    QCOMPARE(TChargeEditForm::created, 2);
    QVERIFY(m_list->DetailForm()->isVisible());
}

void TestViewsListView::closedDetailFormIsReplaced_data()
{
    QTest::addColumn<int>("closeAction");
    QTest::newRow("hidden on close") << int(caHide);
    // Freed on the next turn of the event loop: still alive when the user opens again at once.
    QTest::newRow("freed on close") << int(caFree);
}

void TestViewsListView::closedDetailFormIsReplaced()
{
    QFETCH(int, closeAction);
    makeList();
    doubleClick(m_list->FindCaption(QStringLiteral("DUES")));
    QPointer<TForm> first = m_list->DetailForm();
    QVERIFY(first);
    // The row chooses the close action here, so that hiding and freeing go through the same steps.
    first->OnClose = [closeAction](TObject *, TCloseAction &action) {
        action = TCloseAction(closeAction);
    };
    first->Close();
    QVERIFY(!first->isVisible());

    doubleClick(m_list->FindCaption(QStringLiteral("INIT")));
    // A closed form is not used again, even one that caHide has only hidden; the second opening
    // makes a new one.
    QCOMPARE(TChargeEditForm::created, 2);
    QPointer<TForm> second = m_list->DetailForm();
    QVERIFY(second && second != first);
    // After this turn of the event loop the old form must be gone whichever close action was
    // chosen, and the new one must still be there.
    QCoreApplication::processEvents();
    QVERIFY(!first);
    QVERIFY(second);
    QVERIFY(second->isVisible());
    QCOMPARE(m_edit->FieldByName(QStringLiteral("CHARGE_CODE"))->AsString(),
             QStringLiteral("INIT"));
}

void TestViewsListView::missingRecordSaysSo()
{
    makeList();
    // Deleted without the list knowing: FINE is still shown, but the edit dataset will find no
    // record for it.
    run(*m_db, QStringLiteral("delete from LV_CHARGE where CHARGE_CODE = 'FINE'"));
    m_prompts.expectMessage(mrOk, QStringLiteral("Record could not be found."));
    m_list->SetSelected(m_list->FindCaption(QStringLiteral("FINE")));
    m_list->OpenDetailForm();
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(m_prompts.prompts().last().type, mtError);
    QVERIFY(!m_list->DetailForm());
    // The record is looked up before a form is made, so the failed opening does not construct one
    // at all.
    QCOMPARE(TChargeEditForm::created, 0);
}

void TestViewsListView::emptyIndexFieldLeavesListEmpty()
{
    // Set up by hand because makeList would set the index field, which has to be missing when
    // Loaded runs.
    m_owner = std::make_unique<QWidget>();
    m_view = new TzbvSQLDataSet(m_owner.get());
    m_view->SetDatabaseName(QString::fromLatin1(ListViewDb));
    m_view->SQL().SetText(QStringLiteral("select CHARGE_CODE, DESCRIPTION from LV_CHARGE"));
    m_list = new TzbvDBListView(m_owner.get());
    m_list->SetViewDataSet(m_view);
    m_list->SetDisplayFields(TStringList(QStringList{"DESCRIPTION"}));
    m_list->Loaded();
    // A missing index field raises nothing and shows no message; the list just has no rows.
    QCOMPARE(m_list->ItemCount(), 0);
    QCOMPARE(m_list->ColumnCount(), 1);

    // A display field the dataset lacks stops columns and rows silently.
    m_list->SetIndexField(QStringLiteral("CHARGE_CODE"));
    m_list->SetDisplayFields(TStringList(QStringList{"DESCRIPTION", "NO_SUCH_FIELD"}));
    m_list->RefreshListView();
    // The columns for CHARGE_CODE and DESCRIPTION were made before NO_SUCH_FIELD ended the work.
    QCOMPARE(m_list->ColumnCount(), 2);
    // The first row got its caption before the missing field stopped the load.
    QCOMPARE(m_list->ItemCount(), 1);
}

void TestViewsListView::unknownFormClassRaises()
{
    TzbvDBListView list;
    // The name is checked as soon as it is set and not when a form is first opened, so this list
    // needs neither datasets nor an owner.
    QVERIFY_THROWS_EXCEPTION(Exception, list.SetEditFormType(QStringLiteral("TNoSuchForm")));
    // The macro above checks only the type of the exception. The call is made again to compare the
    // message, which must name the class.
    try {
        list.SetEditFormType(QStringLiteral("TNoSuchForm"));
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Form class TNoSuchForm not found"));
    }
    // A refused name does no lasting harm: the same list accepts a registered one afterwards.
    list.SetEditFormType(QStringLiteral("TChargeEditForm"));
    QCOMPARE(list.DetailFormClass().ClassName, QStringLiteral("TChargeEditForm"));
}

QTEST_MAIN(TestViewsListView)
#include "tst_views_listview.moc"
