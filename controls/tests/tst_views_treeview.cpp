// The data-aware tree view on an employer / worksite / building fixture: nodes by level under
// their own parents, typed sort keys, partial rebuilds, inserts through the level's edit form,
// the typed delete confirmation and double-clicks that open the level's form by the keys of the
// node and its ancestors.

#include "controls/zbvDBTreeView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QAbstractItemModelTester>
#include <QtTest>
#include <memory>

using namespace facadetest;
using testsupport::TestDatabase;

// Runs the tree against a test database. The tables, connection, prompt service and form
// registrations are set up once, the rows are refilled before each test, and makeTree builds a
// fresh tree with one view dataset and one edit dataset per level. A test calls makeTree first and
// then a refresh, finds nodes by key path with node, and compares the tree with the expected keys
// or with what serverText reads back. Destroying m_owner in cleanup takes the tree and datasets
// with it.
class TEmployerEditForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
};

class TWorksiteEditForm : public TForm
{
    Q_OBJECT
public:
    using TForm::TForm;
};

class TBuildingEditForm : public TForm
{
    Q_OBJECT
public:
    explicit TBuildingEditForm(QWidget *owner = nullptr) : TForm(owner) { ++created; }
    // Counts constructions, so a test can tell a newly made form from a reused one; init sets it
    // back to 0.
    static inline int created = 0;
};

namespace {

constexpr const char *TreeDb = "Tallyhall32Q";

// One entry per tree level. The position in Levels is the level number, and it also indexes
// m_tree->Source(), m_views and m_edits, so parents must come before their children.
struct Level
{
    const char *description;
    // Must stay free of a where clause, because makeTree appends one to build the edit dataset's
    // query.
    const char *select;
    // Separated by semicolons with the root's key first. The list serves as the view's index and
    // as the parameter list of the edit query, so its order fixes the parameter order.
    const char *keys;
    // The last entry of keys. It is unique only under one parent: W1 exists under both ACME and
    // BOLT.
    const char *index;
    const char *descriptionField;
    // Must match the name of a form class registered in initTestCase, or opening the form raises
    // an error.
    const char *form;
};

const Level Levels[] = {
    {"Employer", "select EMPLOYER_CODE, NAME, RANK_NO from TV_EMPLOYER", "EMPLOYER_CODE",
     "EMPLOYER_CODE", "NAME", "TEmployerEditForm"},
    {"Worksite", "select EMPLOYER_CODE, WORKSITE_CODE, DESCRIPTION, RANK_NO from TV_WORKSITE",
     "EMPLOYER_CODE;WORKSITE_CODE", "WORKSITE_CODE", "DESCRIPTION", "TWorksiteEditForm"},
    {"Building", "select EMPLOYER_CODE, WORKSITE_CODE, BUILDING_CODE, DESCRIPTION from TV_BUILDING",
     "EMPLOYER_CODE;WORKSITE_CODE;BUILDING_CODE", "BUILDING_CODE", "DESCRIPTION",
     "TBuildingEditForm"},
};

// Returns the children's keys, not their captions, in tree order. A null parent means the top
// level, so pass a node known to exist when its own children are meant.
QStringList childTexts(const TTreeNode *parent, TTreeView *tree)
{
    QStringList texts;
    const int count = parent ? parent->Count() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        texts << TzbvDBTreeView::NodeKey(parent ? parent->Item(i)
                                                : static_cast<TTreeNode *>(tree->topLevelItem(i)));
    return texts;
}

} // namespace

class TestViewsTreeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nodesStandUnderTheirParents();
    void integerSortField_data();
    void integerSortField();
    void refreshToLevel();
    void refreshFromLevel();
    void siblingInsertIsSelected();
    void deleteNeedsTypedYes_data();
    void deleteNeedsTypedYes();
    void doubleClickOpensLevelForm();

private:
    void makeTree();
    TTreeNode *node(const QString &path);
    void doubleClick(TTreeNode *node);
    QString serverText(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    // Built on m_prompts and declared after it, so it is also destroyed before it.
    std::unique_ptr<PromptServiceScope> m_scope;

    // Parent of the tree and of every dataset. The raw pointers below are valid only while it
    // lives.
    std::unique_ptr<QWidget> m_owner;
    TzbvDBTreeView *m_tree = nullptr;
    std::vector<TzbvSQLDataSet *> m_views;
    std::vector<TzbvSQLDataSet *> m_edits;
    // Counts posts through the edit datasets' AfterPost handler; init resets it.
    int m_formAfterPost = 0;
};

void TestViewsTreeView::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    run(*m_db,
        QStringLiteral("CREATE TABLE TV_EMPLOYER (EMPLOYER_CODE VARCHAR(10) NOT NULL PRIMARY KEY, "
                       "NAME VARCHAR(40), RANK_NO INTEGER)"));
    // The primary key spans both codes, which lets the same worksite code stand under two
    // employers. The parent matching is tested with exactly that case.
    run(*m_db, QStringLiteral(
                   "CREATE TABLE TV_WORKSITE (EMPLOYER_CODE VARCHAR(10) NOT NULL, "
                   "WORKSITE_CODE VARCHAR(10) NOT NULL, DESCRIPTION VARCHAR(40), RANK_NO INTEGER, "
                   "PRIMARY KEY (EMPLOYER_CODE, WORKSITE_CODE))"));
    run(*m_db,
        QStringLiteral("CREATE TABLE TV_BUILDING (EMPLOYER_CODE VARCHAR(10) NOT NULL, "
                       "WORKSITE_CODE VARCHAR(10) NOT NULL, BUILDING_CODE VARCHAR(10) NOT NULL, "
                       "DESCRIPTION VARCHAR(40), "
                       "PRIMARY KEY (EMPLOYER_CODE, WORKSITE_CODE, BUILDING_CODE))"));
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
    // The tree looks up a level's form by class name, so registration has to come before any test
    // opens one.
    RegisterFormClass<TEmployerEditForm>();
    RegisterFormClass<TWorksiteEditForm>();
    RegisterFormClass<TBuildingEditForm>();
}

// Tears down in the reverse order of initTestCase: the connection goes before the database it was
// made from.
void TestViewsTreeView::cleanupTestCase()
{
    m_scope.reset();
    m_c.reset();
    m_db.reset();
}

// The tests insert, update and delete rows on the server, so every test gets the same ten rows
// again.
void TestViewsTreeView::init()
{
    m_prompts.clear();
    m_formAfterPost = 0;
    TBuildingEditForm::created = 0;
    for (const char *table : {"TV_BUILDING", "TV_WORKSITE", "TV_EMPLOYER"})
        run(*m_db, QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // The ACME worksites and buildings are inserted against key order (W2 before W1, B2 before
    // B1), and NEG comes after ZED. Sorted results therefore cannot come from insertion order. The
    // ranks of W1 and W2 also run against their keys.
    const char *rows[] = {
        "insert into TV_EMPLOYER values ('ACME', 'Acme Co', 10)",
        "insert into TV_EMPLOYER values ('BOLT', 'Bolt Ltd', 9)",
        "insert into TV_EMPLOYER values ('ZED', 'Zed Inc', 900000)",
        "insert into TV_EMPLOYER values ('NEG', 'Neg Corp', -5)",
        "insert into TV_WORKSITE values ('ACME', 'W2', 'Dock', 1)",
        "insert into TV_WORKSITE values ('ACME', 'W1', 'Main site', 2)",
        "insert into TV_WORKSITE values ('BOLT', 'W1', 'Bolt yard', 1)",
        "insert into TV_BUILDING values ('ACME', 'W1', 'B2', 'Store')",
        "insert into TV_BUILDING values ('ACME', 'W1', 'B1', 'Office')",
        "insert into TV_BUILDING values ('BOLT', 'W1', 'B1', 'Shed')",
    };
    for (const char *sql : rows)
        run(*m_db, QString::fromLatin1(sql));
}

void TestViewsTreeView::cleanup()
{
    // Deletes the tree and all datasets as children, so the pointers cleared next would otherwise
    // dangle.
    m_owner.reset();
    m_tree = nullptr;
    m_views.clear();
    m_edits.clear();
    // Checked after the widgets are gone, so a prompt raised during their destruction is reported
    // too.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Leaves the view datasets open on all rows of their level and the edit datasets closed, with
// their key parameters unset. The filling of nodes is left to the refresh call in each test.
void TestViewsTreeView::makeTree()
{
    m_owner = std::make_unique<QWidget>();
    m_owner->resize(500, 600);
    m_tree = new TzbvDBTreeView(m_owner.get());
    m_tree->setObjectName(QStringLiteral("TestTreeView"));
    m_tree->SetBounds(0, 0, 500, 600);
    for (const Level &l : Levels) {
        auto *view = new TzbvSQLDataSet(m_owner.get());
        view->SetDatabaseName(QString::fromLatin1(TreeDb));
        view->SQL().SetText(QString::fromLatin1(l.select));
        view->SetIndexFieldNames(QString::fromLatin1(l.keys));
        view->Open();
        auto *edit = new TzbvSQLDataSet(m_owner.get());
        edit->SetDatabaseName(QString::fromLatin1(TreeDb));
        QStringList where;
        // Both marks take the key name, so each parameter is named after its column. The worksite
        // level gives "EMPLOYER_CODE = :EMPLOYER_CODE and WORKSITE_CODE = :WORKSITE_CODE".
        for (const QString &key : QString::fromLatin1(l.keys).split(u';'))
            where << QStringLiteral("%1 = :%1").arg(key);
        edit->SQL().SetText(QString::fromLatin1(l.select) + QStringLiteral(" where ") +
                            where.join(QStringLiteral(" and ")));
        // Set before the tree receives the dataset. The tests expect this handler to run once per
        // post even though the tree reacts to the same post.
        edit->AfterPost = [this](TDataSet *) { ++m_formAfterPost; };
        TzbvTreeSource *source = m_tree->Source().Add();
        source->SetDataSetDescription(QString::fromLatin1(l.description));
        source->SetViewDataSet(view);
        source->SetEditDataSet(edit);
        source->SetIndexField(QString::fromLatin1(l.index));
        source->SetDescriptionField(QString::fromLatin1(l.descriptionField));
        source->SetEditFormType(QString::fromLatin1(l.form));
        m_views.push_back(view);
        m_edits.push_back(edit);
    }
    m_owner->show();
    // Called by hand, once all sources are in place, because the tree is built in code here.
    m_tree->Loaded();
}

/// The node at "ACME/W1/B2" (keys from the root).
TTreeNode *TestViewsTreeView::node(const QString &path)
{
    // Null stands for the top level. Each key is searched only among the children of the node
    // found before, so "BOLT/W1" cannot return ACME's W1. The first missing key ends the search
    // with nullptr.
    TTreeNode *current = nullptr;
    for (const QString &key : path.split(u'/')) {
        TTreeNode *found = nullptr;
        const int count = current ? current->Count() : m_tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            auto *child =
                current ? current->Item(i) : static_cast<TTreeNode *>(m_tree->topLevelItem(i));
            if (TzbvDBTreeView::NodeKey(child) == key)
                found = child;
        }
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// Sends the click through the viewport, so the tree's own event path is tested and not just its
// handler. The target must not be null.
void TestViewsTreeView::doubleClick(TTreeNode *target)
{
    // An item below a collapsed parent has no visible rectangle, and one scrolled out of view
    // would be missed. Expand and scroll before the rectangle is taken.
    m_tree->FullExpand();
    m_tree->SetSelected(target);
    m_tree->scrollToItem(target);
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {},
                       m_tree->visualItemRect(target).center());
}

// Opens its own attachment and transaction for each call, so it reads what other connections can
// see and not what the dataset holds in memory. A null value becomes "<null>", which keeps it
// apart from an empty string.
QString TestViewsTreeView::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void TestViewsTreeView::nodesStandUnderTheirParents()
{
    makeTree();
    // Attached before the first refresh, so the model's signals are checked while the nodes are
    // being inserted.
    QAbstractItemModelTester tester(m_tree->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_tree->RefreshData(false);
    QCOMPARE(childTexts(nullptr, m_tree), (QStringList{"ACME", "BOLT", "NEG", "ZED"}));
    QCOMPARE(childTexts(node("ACME"), m_tree), (QStringList{"W1", "W2"}));
    QCOMPARE(childTexts(node("BOLT"), m_tree), (QStringList{"W1"}));
    // An employer without worksites still gets its node, with no children.
    QCOMPARE(childTexts(node("ZED"), m_tree), QStringList());
    QCOMPARE(childTexts(node("ACME/W1"), m_tree), (QStringList{"B1", "B2"}));
    QCOMPARE(childTexts(node("BOLT/W1"), m_tree), (QStringList{"B1"}));
    // A caption is the key, a tab, a space and the description in parentheses. Lookups by text
    // must use this whole form.
    QCOMPARE(node("ACME/W1")->Text(), QStringLiteral("W1\t (Main site)"));
    QCOMPARE(node("BOLT/W1/B1")->Text(), QStringLiteral("B1\t (Shed)"));
    // makeTree sets no images, and the expected index then equals the level number: 2 for a
    // building.
    QCOMPARE(node("ACME/W1/B2")->ImageIndex(), 2);
    QCOMPARE(node("ACME/W1/B2")->SelectedIndex(), 2);
    // Covers the whole level and not a single parent: W1 and W2 of ACME plus W1 of BOLT make
    // three.
    QCOMPARE(m_tree->Source()[1]->SortList().Count(), 3);

    // With true the search ignores case and reaches below the top level. The description is what
    // tells BOLT's W1 from ACME's.
    QCOMPARE(m_tree->GetNodeByText(QStringLiteral("w1\t (bolt yard)"), true), node("BOLT/W1"));
    QCOMPARE(m_tree->GetNodeByText(QStringLiteral("W9"), false), nullptr);
    // Starting from a collapsed tree makes the open employers the result of ExpandTreeNodes alone.
    // Depth 1 opens the employers and leaves the worksites closed.
    m_tree->FullCollapse();
    m_tree->ExpandTreeNodes(1);
    QVERIFY(node("ACME")->Expanded());
    QVERIFY(!node("ACME/W1")->Expanded());
}

// Compared as text, 10 would come before 9 and the ascending order would be NEG, ACME, BOLT, ZED.
// Only a numeric comparison gives -5, 9, 10, 900000.
void TestViewsTreeView::integerSortField_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("expected");
    // 9, 10 and 900000 have different digit counts; -5 is negative.
    QTest::newRow("ascending") << int(astAscending) << QStringList{"NEG", "BOLT", "ACME", "ZED"};
    QTest::newRow("descending") << int(astDescending) << QStringList{"ZED", "ACME", "BOLT", "NEG"};
}

void TestViewsTreeView::integerSortField()
{
    QFETCH(int, direction);
    QFETCH(QStringList, expected);
    makeTree();
    m_tree->Source()[0]->SetSortField(QStringLiteral("RANK_NO"));
    m_tree->Source()[0]->SetAlphaSortType(TzbvAlphaSortType(direction));
    // Only the sort field is set on this level, not a direction, so a descending employer sort
    // must not spread to it.
    m_tree->Source()[1]->SetSortField(QStringLiteral("RANK_NO"));
    m_tree->RefreshData(true);
    QCOMPARE(childTexts(nullptr, m_tree), expected);
    // The next level keeps its own direction: Dock (1) before Main site (2).
    QCOMPARE(childTexts(node("ACME"), m_tree), (QStringList{"W2", "W1"}));
}

void TestViewsTreeView::refreshToLevel()
{
    makeTree();
    // The level given is included: employers and worksites get nodes, while buildings are not
    // built.
    m_tree->RefreshDataToLevel(1, false);
    QCOMPARE(childTexts(node("ACME"), m_tree), (QStringList{"W1", "W2"}));
    QCOMPARE(node("ACME/W1")->Count(), 0);

    // With three sources the levels run from 0 to 2, so 3 is one past the end and -2 lies below
    // the start.
    for (int bad : {3, -2}) {
        try {
            m_tree->RefreshDataToLevel(bad, false);
            QFAIL("no error for an out-of-bounds level");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Refresh level out of bounds"));
        }
    }
    // The tree is left as it was by a refused level.
    QCOMPARE(m_tree->topLevelItemCount(), 4);

    // A reload sees rows added on the server.
    run(*m_db, QStringLiteral("insert into TV_EMPLOYER values ('ABLE', 'Able', 1)"));
    // The views were opened in makeTree, before ABLE was inserted, so the rows have to be fetched
    // again. Stopping at level 0 also removes the worksite nodes of the earlier refresh, as the
    // count below shows.
    m_tree->RefreshDataToLevel(0, true);
    QCOMPARE(childTexts(nullptr, m_tree), (QStringList{"ABLE", "ACME", "BOLT", "NEG", "ZED"}));
    QCOMPARE(node("ACME")->Count(), 0);
}

void TestViewsTreeView::refreshFromLevel()
{
    makeTree();
    m_tree->RefreshData(false);
    // Kept to compare identity: an equal pointer after the partial rebuild shows that the node was
    // left in place and not made anew.
    TTreeNode *acme = node("ACME");
    TTreeNode *acmeW2 = node("ACME/W2");
    run(*m_db,
        QStringLiteral("insert into TV_BUILDING values ('ACME', 'W2', 'B9', 'Crane house')"));
    run(*m_db, QStringLiteral(
                   "update TV_BUILDING set DESCRIPTION = 'Big store' where BUILDING_CODE = 'B2'"));

    m_tree->RefreshDataFromLevel(2, 2);
    // The upper levels stay as they were; the buildings are rebuilt under them.
    QCOMPARE(node("ACME"), acme);
    QCOMPARE(node("ACME/W2"), acmeW2);
    QCOMPARE(childTexts(acmeW2, m_tree), (QStringList{"B9"}));
    QCOMPARE(node("ACME/W1/B2")->Text(), QStringLiteral("B2\t (Big store)"));
    QCOMPARE(childTexts(node("BOLT/W1"), m_tree), (QStringList{"B1"}));
    // The partial rebuild must leave the tree's own sort type at stText.
    QCOMPARE(m_tree->SortType(), int(stText));

    // From the worksites down: worksites and buildings again under the same employers.
    run(*m_db, QStringLiteral("insert into TV_WORKSITE values ('ZED', 'W7', 'Zed site', 1)"));
    // Worksite nodes are replaced by this call, so acmeW2 must not be used after it. Only the
    // employer pointers stay valid.
    m_tree->RefreshDataFromLevel(1, 1);
    QCOMPARE(node("ACME"), acme);
    QCOMPARE(childTexts(node("ZED"), m_tree), (QStringList{"W7"}));
    QCOMPARE(childTexts(node("ACME/W1"), m_tree), (QStringList{"B1", "B2"}));

    try {
        m_tree->RefreshDataFromLevel(-1, 0);
        QFAIL("no error for a negative start level");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Start level out of bounds"));
    }
    // Level 0 removes every node and rebuilds nothing.
    m_tree->RefreshDataFromLevel(0, 0);
    QCOMPARE(m_tree->topLevelItemCount(), 0);
}

void TestViewsTreeView::siblingInsertIsSelected()
{
    makeTree();
    m_tree->RefreshData(false);
    TTreeNode *w1 = node("ACME/W1");
    m_tree->SetSelected(w1);
    // Passing the parent of the selected node asks for a sibling: a new worksite under ACME, with
    // EMPLOYER_CODE already filled from that parent.
    m_tree->AddNewDetail(1, w1->Parent());
    TzbvSQLDataSet *edit = m_edits[1];
    QCOMPARE(edit->State(), dsInsert);
    QCOMPARE(edit->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("ACME"));
    QVERIFY(qobject_cast<TWorksiteEditForm *>(m_tree->DetailForm()));
    QVERIFY(m_tree->DetailForm()->isVisible());

    // W0 sorts before W1, so the new node has to be placed in order; appending it would fail the
    // comparison below.
    edit->FieldByName(QStringLiteral("WORKSITE_CODE"))->SetAsString(QStringLiteral("W0"));
    edit->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Annex"));
    edit->FieldByName(QStringLiteral("RANK_NO"))->SetAsInteger(3);
    // Posting writes the row, runs the test's AfterPost and makes the tree add and select the new
    // node, without a refresh in between.
    edit->Post();

    QCOMPARE(m_formAfterPost, 1);
    TTreeNode *added = node("ACME/W0");
    QVERIFY(added);
    QCOMPARE(added->Text(), QStringLiteral("W0\t (Annex)"));
    QCOMPARE(m_tree->Selected(), added);
    QCOMPARE(childTexts(node("ACME"), m_tree), (QStringList{"W0", "W1", "W2"}));
    QCOMPARE(serverText(
                 QStringLiteral("select DESCRIPTION from TV_WORKSITE where EMPLOYER_CODE = 'ACME' "
                                "and WORKSITE_CODE = 'W0'")),
             QStringLiteral("Annex"));

    // A child insert under a selected employer: the building gets both upper keys.
    m_tree->SetSelected(added);
    // Here the new worksite itself is the parent. WORKSITE_CODE comes from that node and
    // EMPLOYER_CODE from its ancestor.
    m_tree->AddNewDetail(2, added);
    QVERIFY(qobject_cast<TBuildingEditForm *>(m_tree->DetailForm()));
    TzbvSQLDataSet *buildings = m_edits[2];
    QCOMPARE(buildings->FieldByName(QStringLiteral("EMPLOYER_CODE"))->AsString(),
             QStringLiteral("ACME"));
    QCOMPARE(buildings->FieldByName(QStringLiteral("WORKSITE_CODE"))->AsString(),
             QStringLiteral("W0"));
    // B1 is already used under ACME/W1 and BOLT/W1. It is accepted here because the upper keys
    // make the row unique.
    buildings->FieldByName(QStringLiteral("BUILDING_CODE"))->SetAsString(QStringLiteral("B1"));
    buildings->Post();
    QCOMPARE(childTexts(node("ACME/W0"), m_tree), (QStringList{"B1"}));
    QCOMPARE(m_tree->Selected(), node("ACME/W0/B1"));
}

void TestViewsTreeView::deleteNeedsTypedYes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("deleted");
    // The confirmation is case-sensitive: "yes" does not delete and leads to a follow-up question,
    // which the test answers with no.
    QTest::newRow("lower case, then no") << "yes" << false;
    QTest::newRow("YES") << "YES" << true;
}

void TestViewsTreeView::deleteNeedsTypedYes()
{
    QFETCH(QString, typed);
    QFETCH(bool, deleted);
    makeTree();
    m_tree->RefreshData(false);
    // The dataset refuses deletes from the start, yet a confirmed delete through the tree must
    // still go through.
    m_edits[1]->SetDeleteOK(false);
    m_tree->SetSelected(node("ACME/W1"));
    // The answers are scripted in the order in which the prompts appear: the warning, the typed
    // word and, after a wrong word, the follow-up question.
    m_prompts.expectMessage(
        mrOk, QStringLiteral("This Worksite and included records will be deleted. Continue?"));
    m_prompts.expectInput(typed);
    if (!deleted)
        m_prompts.expectMessage(mrNo, QStringLiteral("Do you still want to delete this record?"));
    m_tree->DeleteSelectedNode(nullptr);
    QCOMPARE(m_prompts.pendingCount(), 0);

    QCOMPARE(node("ACME/W1") == nullptr, deleted);
    // ACME starts with W1 and W2, so one worksite is left after the delete and both after a
    // refusal.
    QCOMPARE(childTexts(node("ACME"), m_tree).size(), deleted ? 1 : 2);
    QCOMPARE(
        serverText(QStringLiteral("select count(*) from TV_WORKSITE where EMPLOYER_CODE = 'ACME' "
                                  "and WORKSITE_CODE = 'W1'")),
        deleted ? QStringLiteral("0") : QStringLiteral("1"));
    // The right to delete was lent for the one delete only.
    QVERIFY(!m_edits[1]->AllowDeletes());
}

void TestViewsTreeView::doubleClickOpensLevelForm()
{
    makeTree();
    m_tree->RefreshData(false);
    int after = 0;
    // Counts how often a double-click gets as far as this handler: once per opened form, and not
    // at all when the record is missing.
    m_tree->FOldEvent = [&](TObject *) { ++after; };

    doubleClick(node("ACME/W1/B2"));
    // A guarded pointer, which turns null when the form is destroyed. The replacement check
    // further down relies on that.
    QPointer<TForm> first = m_tree->DetailForm();
    QVERIFY(qobject_cast<TBuildingEditForm *>(first));
    QVERIFY(first->isVisible());
    QCOMPARE(after, 1);
    TzbvSQLDataSet *buildings = m_edits[2];
    // The parameters follow the level's key list from the root down, so the employer comes first
    // and the building last.
    QCOMPARE(buildings->QueryParams()[0].AsString(), QStringLiteral("ACME"));
    QCOMPARE(buildings->QueryParams()[1].AsString(), QStringLiteral("W1"));
    QCOMPARE(buildings->QueryParams()[2].AsString(), QStringLiteral("B2"));
    QCOMPARE(buildings->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Store"));

    // A second building replaces the open building form by a new one.
    doubleClick(node("BOLT/W1/B1"));
    QVERIFY(!first);
    QCOMPARE(TBuildingEditForm::created, 2);
    QCOMPARE(buildings->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(),
             QStringLiteral("Shed"));

    // Editing through the form renames the selected node.
    buildings->Edit();
    buildings->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Tool shed"));
    buildings->Post();
    QCOMPARE(m_formAfterPost, 1);
    QCOMPARE(node("BOLT/W1/B1")->Text(), QStringLiteral("B1\t (Tool shed)"));

    // A record gone from the server is reported and opens nothing.
    run(*m_db,
        QStringLiteral(
            "delete from TV_BUILDING where EMPLOYER_CODE = 'ACME' and BUILDING_CODE = 'B1'"));
    m_prompts.expectMessage(mrOk, QStringLiteral("Record could not be found."));
    doubleClick(node("ACME/W1/B1"));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(TBuildingEditForm::created, 2);
    QCOMPARE(after, 2);

    // An unregistered form class raises the registry's error; the handler hands it on.
    m_tree->Source()[0]->SetEditFormType(QStringLiteral("TNoSuchForm"));
    m_tree->SetSelected(node("ACME"));
    // Called directly and not by a mouse event, so the exception reaches the macro without passing
    // through Qt's event delivery.
    QVERIFY_THROWS_EXCEPTION(Exception, m_tree->NewDblClick(nullptr));
}

QTEST_MAIN(TestViewsTreeView)
#include "tst_views_treeview.moc"
