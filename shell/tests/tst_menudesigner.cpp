// The menu designer: the reference rules that decide which rows a role keeps (the "DEFAULT" row,
// a sub-role's master role, plain availability), and the designer on an embedded database:
// loading a sub-role, saving only the differences, rewriting an automatic start to hidden,
// asking before a role switch drops changes, and the administrator-role note.

#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/Menus.h"
#include "shell/core/MenuDesignerStore.h"
#include "shell/security/MenuDesigner.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace facadetest;
using namespace menudesigner;

using OptFlags = std::optional<int>;
// QtTest passes column values through QVariant, so both types must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(OptFlags)
Q_DECLARE_METATYPE(menudesigner::TSaveAction)

class MenuDesignerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, so the database, connection and prompts are shared. Only
    // the designer test writes rows.
    void initTestCase();
    void cleanupTestCase();
    void saveAction_data();
    void saveAction();
    void stateAndCaptionRules();
    void designerSavesOnlyDifferences();

private:
    QString flagsOf(const QString &role, const QString &item);
    QTreeWidgetItem *node(TMenuEditForm &form, const QString &caption);
    void designerBody();

    // The connection is declared after the database it uses, so it is also destroyed first if the
    // clean-up slot has not run.
    std::unique_ptr<testsupport::TestDatabase> m_db;
    std::unique_ptr<Connected> m_connection;
    ScriptedPromptService m_prompts;
};

void MenuDesignerTest::initTestCase()
{
    // The service is a member of this object and is registered by address, which is why
    // cleanupTestCase sets it back to null.
    SetPromptService(&m_prompts);
    m_db = std::make_unique<testsupport::TestDatabase>();
    m_connection = std::make_unique<Connected>(*m_db);
}

void MenuDesignerTest::cleanupTestCase()
{
    // The connection is closed before its database goes away.
    m_connection.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void MenuDesignerTest::saveAction_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("autoStart");
    // The last three inputs are the flags of the role's own row, its master role's row and the
    // "DEFAULT" row. An empty value means there is no such row, which is different from a row
    // holding 0.
    QTest::addColumn<OptFlags>("own");
    QTest::addColumn<OptFlags>("master");
    QTest::addColumn<OptFlags>("byDefault");
    QTest::addColumn<TSaveAction>("action");
    const OptFlags none;
    // Same state as the "DEFAULT" row: no row of its own; an existing one goes.
    QTest::newRow("as default, own row")
        << "CLERK" << false << false << OptFlags(5) << none << OptFlags(1) << TSaveAction::Delete;
    // With no row anywhere the item counts as enabled without automatic start. That is the wanted
    // state, so nothing is written.
    QTest::newRow("as default, no row")
        << "CLERK" << true << false << none << none << none << TSaveAction::None;
    QTest::newRow("differs, no row")
        << "CLERK" << true << true << none << none << none << TSaveAction::Insert;
    // Auto start to hidden on an existing row rewrites it.
    QTest::newRow("auto start to hidden")
        << "CLERK" << false << false << OptFlags(1024) << none << none << TSaveAction::Rewrite;
    // A sub-role compares with its master's row, not with "DEFAULT".
    QTest::newRow("sub-role as master") << "CLERK" << true << true << OptFlags(0) << OptFlags(1024)
                                        << OptFlags(1) << TSaveAction::Delete;
    // The master's 1024 means enabled with automatic start. The wanted state is hidden, so the
    // sub-role needs a row of its own.
    QTest::newRow("sub-role differs from master")
        << "CLERK" << false << false << none << OptFlags(1024) << none << TSaveAction::Insert;
    // With no master row the comparison falls back to "DEFAULT". Its 1 means hidden, which is what
    // is wanted, so no row is needed.
    QTest::newRow("sub-role, master without row")
        << "CLERK" << false << false << none << none << OptFlags(1) << TSaveAction::None;
    // The "DEFAULT" role keeps a row only when it says something.
    QTest::newRow("default, plain, no row")
        << "DEFAULT" << true << false << none << none << none << TSaveAction::None;
    // There is nothing further to fall back on for this role, so hidden has to be stored.
    QTest::newRow("default, hidden, no row")
        << "DEFAULT" << false << false << none << none << none << TSaveAction::Insert;
    // The row is rewritten, not deleted, although the new state is the plain one.
    QTest::newRow("default, changed row")
        << "DEFAULT" << true << false << OptFlags(1) << none << OptFlags(1) << TSaveAction::Rewrite;
    // The lower-case name must be recognised as the same role. Taken for an ordinary role, its row
    // would match the "DEFAULT" row and the answer would be Delete.
    QTest::newRow("default, same row")
        << "default" << false << false << OptFlags(1) << none << OptFlags(1) << TSaveAction::None;
}

void MenuDesignerTest::saveAction()
{
    QFETCH(QString, role);
    QFETCH(bool, enabled);
    QFETCH(bool, autoStart);
    QFETCH(OptFlags, own);
    QFETCH(OptFlags, master);
    QFETCH(OptFlags, byDefault);
    QFETCH(TSaveAction, action);
    // The decision is made from the arguments alone; no row is read or written here.
    QCOMPARE(SaveAction(role, {enabled, autoStart}, own, master, byDefault), action);
}

void MenuDesignerTest::stateAndCaptionRules()
{
    // A state is the pair enabled, automatic start. No row and a row of 0 mean the same; 1024 sets
    // the automatic start and 1 hides the item.
    QCOMPARE(StateFromFlags(std::nullopt), TItemState({true, false}));
    QCOMPARE(StateFromFlags(0), TItemState({true, false}));
    QCOMPARE(StateFromFlags(1024), TItemState({true, true}));
    QCOMPARE(StateFromFlags(1), TItemState({false, false}));
    QCOMPARE(FlagsForInsert({false, false}), 1);
    QCOMPARE(FlagsForInsert({true, true}), 1024);
    QCOMPARE(FlagsForInsert({true, false}), 0);
    // The first row present decides, in the order own, master, "DEFAULT". Here the own row is
    // absent, so the master's 1024 wins over the 1.
    QCOMPARE(ResolveState(std::nullopt, 1024, 1), TItemState({true, true}));
    // A row of 0 is still a row: it ends the search and gives the plain state despite the master's
    // automatic start.
    QCOMPARE(ResolveState(0, 1024, 1), TItemState({true, false}));
    QCOMPARE(ResolveState(std::nullopt, std::nullopt, 1), TItemState({false, false}));
    // The accelerator mark and the first three dots are removed, while the doubled ampersand and
    // the later dots stay.
    QCOMPARE(ItemCaption(QStringLiteral("&Print... && Save...")),
             QStringLiteral("Print && Save..."));
    QCOMPARE(SuperObjectName(2), QStringLiteral("REFERRAL"));
    // A number without a name gives an empty string, not an error.
    QCOMPARE(SuperObjectName(7), QString());
}

// Tells three cases apart: the flags as text, "null" for a row without flags and "none" for no
// row. The application is not part of the condition, so a row of another application is found as
// well.
QString MenuDesignerTest::flagsOf(const QString &role, const QString &item)
{
    return Genutil::GetThisGenericSQLReturnValue(
        QStringLiteral("select coalesce(cast(FLAGS as varchar(10)), 'null') from ZBV_ROLE_DATA "
                       "where ROLE_NAME = :R and OBJECT_NAME = 'TMainForm' and "
                       "SUBOBJECT_NAME = :I"),
        {{QStringLiteral("R"), Variant(role)}, {QStringLiteral("I"), Variant(item)}},
        Genutil::MainDatabaseName, QStringLiteral("none"));
}

QTreeWidgetItem *MenuDesignerTest::node(TMenuEditForm &form, const QString &caption)
{
    const QList<QTreeWidgetItem *> found =
        form.MenuTreeView->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    // Returns null when the caption is missing and also when it occurs more than once, so a test
    // never works on an arbitrary match. Captions are given as the tree shows them, without
    // accelerator marks or dots.
    return found.size() == 1 ? found.first() : nullptr;
}

// The body is a separate method so that an exception from the data layer is reported with its own
// text as a failure of this test.
void MenuDesignerTest::designerSavesOnlyDifferences()
{
    try {
        designerBody();
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void MenuDesignerTest::designerBody()
{
    auto sql = [](const QString &text) { Genutil::RunThisGenericSQLStatement(text); };
    sql(QStringLiteral("insert into ZBV_APP_ROLE values ('TELLER', 'DUES')"));
    sql(QStringLiteral("insert into ZBV_APP_ROLE values ('MGR', 'DUES')"));
    sql(QStringLiteral("insert into ZBV_APP_ROLE values ('O''BRIEN', 'DUES')"));
    // This role belongs to another application and must not appear in the list checked below.
    sql(QStringLiteral("insert into ZBV_APP_ROLE values ('DISPATCHER', 'REFERRAL')"));
    sql(QStringLiteral("insert into SUB_ROLE values ('TELLER', 'MGR')"));
    // The first arg call fills the three names in one pass, so text inside a name is not taken for
    // a placeholder; the second fills in the number.
    auto row = [&](const char *role, const char *super, const char *item, int flags) {
        sql(QStringLiteral("insert into ZBV_ROLE_DATA values (gen_id(ZBV_ROLE_DATA_ID, 1), "
                           "'%1', '%2', 'TMainForm', '%3', %4)")
                .arg(QLatin1String(role), QLatin1String(super), QLatin1String(item))
                .arg(flags));
    };
    row("DEFAULT", "DUES", "Reports1", 1);
    row("MGR", "DUES", "Tools1", 1024);
    row("TELLER", "DUES", "Options1", 1024);
    // A row of another application stays untouched by a save for this one.
    row("TELLER", "REFERRAL", "Options1", 1);

    // Owns the menu items and is declared before the designer form, so the source menu outlives
    // the form that reads it.
    QWidget owner;
    TMenu menu(&owner);
    auto add = [&](TMenuItem *parent, const char *name, const char *caption) {
        auto *item = new TMenuItem(&owner);
        item->SetName(QLatin1String(name));
        item->SetCaption(QLatin1String(caption));
        parent->Add(item);
        return item;
    };
    TMenuItem *file = add(menu.Items(), "File1", "&File");
    add(file, "Print1", "&Print...");
    add(menu.Items(), "Reports1", "&Reports");
    TMenuItem *tools = add(menu.Items(), "Tools1", "&Tools");
    add(tools, "Options1", "&Options...");
    add(tools, "LookupTables1", "&Lookup Tables");

    TMenuEditForm form;
    // The application type and the source menu are set before show, so both are known when the
    // form appears.
    form.SetApplicationType(1);
    form.SetSourceMenu(menu.Items());
    form.show();
    QStringList roles;
    for (int i = 0; i < form.RoleComboBox->count(); ++i)
        roles << form.RoleComboBox->itemText(i);
    // The names are in alphabetical order except for "DEFAULT", which comes last, and DISPATCHER
    // is left out.
    QCOMPARE(roles, QStringList({"ADM", "CLERK", "MGR", "O'BRIEN", "OFFSHORE_REMOTE", "TELLER",
                                 "DEFAULT"}));

    form.SelectRole(QStringLiteral("TELLER"));
    QCOMPARE(form.SubRoleLabel->text(),
             QStringLiteral("Note: This role is a sub-role of role \"MGR\""));
    // The menu tree becomes a flat list with a parent ahead of its children: entry 0 is File and
    // entry 1 is Print.
    QCOMPARE(int(form.Items().size()), 6);
    QCOMPARE(form.Items()[1].ItemCaption, QStringLiteral("Print"));
    QCOMPARE(form.Items()[1].ParentName, QStringLiteral("File1"));
    QCOMPARE(form.Items()[0].ParentName, SMainMenuParent);
    auto state = [&](const char *name) {
        for (const TMenuItemRow &item : form.Items())
            if (item.ItemName == QLatin1String(name))
                return item.State;
        // No check below expects this combination of hidden and automatic start, so an item
        // missing from the list makes the comparison fail.
        return TItemState{false, true};
    };
    // One item for each source: Reports is hidden by "DEFAULT", Tools starts through the master
    // MGR and Options through the role's own row.
    QCOMPARE(state("Reports1"), TItemState({false, false}));
    QCOMPARE(state("Tools1"), TItemState({true, true}));
    QCOMPARE(state("Options1"), TItemState({true, true}));
    QVERIFY(!form.SimulatedMenu->findChild<QAction *>(QStringLiteral("Reports1"))->isVisible());
    // Loading a role must not count as a change, or each switch would ask about saving.
    QVERIFY(!form.SettingsChanged());

    // Options back to plain: matches the master (no row) and "DEFAULT": its row goes.
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Options")));
    // The click acts on the current tree item, so the item has to be selected first.
    form.AutoStartClick();
    // Reports shown: differs from "DEFAULT", a row of 0 is inserted.
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Reports")));
    form.EnabledClick();
    QVERIFY(form.SimulatedMenu->findChild<QAction *>(QStringLiteral("Reports1"))->isVisible());
    // Tools hidden: differs from the master's automatic start.
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Tools")));
    form.EnabledClick();
    // One click on an item that starts automatically hides it and also clears the automatic start.
    QCOMPARE(state("Tools1"), TItemState({false, false}));
    QVERIFY(form.SettingsChanged());

    // Yes must save the changes for TELLER, the role being left, before MGR is loaded.
    m_prompts.expectMessage(mrYes, SSaveChangesQuestion);
    form.SelectRole(QStringLiteral("MGR"));
    QCOMPARE(m_prompts.pendingCount(), 0);
    QCOMPARE(flagsOf("TELLER", "Options1"), QStringLiteral("1")); // the REFERRAL row
    // The check before this one finds the other application's row, so only a count limited to DUES
    // shows that the role's own row is gone.
    QCOMPARE(Genutil::GetGenericSQLCount(
                 QStringLiteral("select count(*) from ZBV_ROLE_DATA where ROLE_NAME = 'TELLER' and "
                                "SUBOBJECT_NAME = 'Options1' and SUPEROBJECT_NAME = 'DUES'")),
             0);
    QCOMPARE(flagsOf("TELLER", "Reports1"), QStringLiteral("0"));
    QCOMPARE(flagsOf("TELLER", "Tools1"), QStringLiteral("1"));
    // MGR has no master, so the note left from TELLER has to be cleared.
    QCOMPARE(form.SubRoleLabel->text(), QString());

    // An automatic start turned into hidden rewrites the role's row to 1.
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Tools")));
    form.EnabledClick();
    // Uses the real button, while the earlier save went through the role switch.
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QCOMPARE(flagsOf("MGR", "Tools1"), QStringLiteral("1"));
    QVERIFY(!form.SettingsChanged());

    // Switching after a change answered No: nothing written.
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Print")));
    form.EnabledClick();
    m_prompts.expectMessage(mrNo, SSaveChangesQuestion);
    // The administrator role can be edited, with a warning; quotes in a role name are data.
    m_prompts.expectMessage(mrOk, AdminRoleNote(QStringLiteral("ADM")));
    // The two prompts come in the order queued: first the question about the change to Print, then
    // the note about the role being loaded.
    form.SelectRole(QStringLiteral("ADM"));
    QCOMPARE(flagsOf("MGR", "Print1"), QStringLiteral("none"));
    form.SelectRole(QStringLiteral("O'BRIEN"));
    form.MenuTreeView->setCurrentItem(node(form, QStringLiteral("Print")));
    form.EnabledClick();
    // Saved directly, so no question is asked; the next check finds the row under the name with
    // its quote intact.
    form.SaveRoleSettings();
    QCOMPARE(flagsOf("O'BRIEN", "Print1"), QStringLiteral("1"));
    // Covers the whole run: a message that was shown without being queued is reported here.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

QTEST_MAIN(MenuDesignerTest)
#include "tst_menudesigner.moc"
