// The security settings' code tabs, sub-roles and choosers on an embedded database: link rows
// written through the form are read back from the tables, one role's view shows its rows and
// "DEFAULT"'s, and the sub-role and field choosers store what was chosen.

#include "shell/security/SecurityCodeTabs.h"
#include "shell/tests/SecurityFormFixture.h"

#include "framework/Formutil.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

// Operates one live security form through its widgets and confirms each effect with counting
// queries on the embedded database behind it. The form, database and scripted prompts sit in one
// fixture, opened before the first test and closed after the last. Tests switch between the
// all-roles and one-role views, fetch a tab's panel by caption and level, and pick codes by grid
// row. Rows a test leaves behind stay for the later ones, so the declared order matters: the link
// test expects a single link per code and must precede the tests that add links for other roles.
class TestSecurityCodeTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void tabsInOrder();
    void linkRowWrittenAndReadBack_data();
    void linkRowWrittenAndReadBack();
    void duplicateLinkKeepsOneRow();
    void oneRoleShowsRoleAndDefault();
    void reminderTypesHangBelowTheirGroup();
    void chargeAvailableStored();
    void subRoles();
    void rightsRowTakesChosenRole();
    void fieldsAddToList();
    void componentNamesOfForms();
    void noteTypeTypedWithoutCode();
    void ioMemosTabOnlyWithTheService();

private:
    void allRoles();
    void oneRole(const QString &role);
    // Levels are numbered from 0. On Reminders, 0 holds the groups and 1 the types below them; on
    // Notices, 1 holds the note types.
    TCodeRoleLevelPanel *level(const QString &caption, int index);
    static bool selectCode(QTableWidget *grid, const QString &code);

    // Shared by all the slots. Its prompts member answers the form's dialogs from a script, so an
    // expected dialog has to be queued before the click that raises it.
    securitytest::SecurityFormFixture m_f;
};

void TestSecurityCodeTabs::initTestCase()
{
    QStringList seed;
    // Attendance code 'A' is linked to DEFAULT and ADM, which gives the one-role test its two
    // rows. 'P' is left without links, so the link test can expect exactly one row for it.
    for (const char *sql : {
             "INSERT INTO REMINDER_GROUP VALUES ('DUES', 'Dues reminders')",
             "INSERT INTO REMINDER_GROUP VALUES ('MEMBER', 'Member reminders')",
             "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION) "
             "VALUES ('LATE', 'DUES', 'Late payers')",
             "INSERT INTO REMINDER_TYPE (REMINDER_TYPE_CODE, REMINDER_GROUP_CODE, DESCRIPTION) "
             "VALUES ('BIRTHDAY', 'MEMBER', 'Birthdays')",
             "INSERT INTO NOTICE_GROUP VALUES ('GEN', 'General')",
             "INSERT INTO NOTE_TYPE_CODE (NOTE_TYPE_CODE, DESCRIPTION) VALUES ('CALL', 'Call')",
             "INSERT INTO TASK_GROUP VALUES ('FOLLOW', 'Follow-ups')",
             "INSERT INTO CHARGE_TYPE (CHARGE_CODE, DESCRIPTION) VALUES ('DUES', 'Dues')",
             "INSERT INTO ATTENDANCE_CODE VALUES ('P', 'Present')",
             "INSERT INTO ATTENDANCE_CODE VALUES ('A', 'Absent')",
             "INSERT INTO ATTENDANCE_CODE_ROLE (USER_ROLE, ATTENDANCE_CODE) VALUES ('DEFAULT', "
             "'A')",
             "INSERT INTO ATTENDANCE_CODE_ROLE (USER_ROLE, ATTENDANCE_CODE) VALUES ('ADM', 'A')",
         })
        seed << QString::fromLatin1(sql);
    RegisterFormType<TSecurityForm>();
    m_f.open(seed);
}

void TestSecurityCodeTabs::cleanupTestCase()
{
    const QString shot = qEnvironmentVariable("TH_SECURITY_CODETAB_SHOT");
    // The picture is optional: an unset variable reads as an empty string and the block is
    // skipped. It has to be taken before close(), while the form still exists.
    if (!shot.isEmpty()) {
        allRoles();
        m_f.showTab(QStringLiteral("Reminders"));
        m_f.form->resize(1000, 640);
        // grab() renders the widget into a pixmap, so the window does not have to be on screen.
        // The image format follows from the suffix of the path.
        m_f.form->grab().save(shot);
    }
    m_f.close();
}

// Qt Test calls this before each test function and each data row. A prompt nobody expected in the
// previous one is therefore reported here, before clear() resets the script for the next.
void TestSecurityCodeTabs::init()
{
    QVERIFY2(m_f.prompts.unexpectedCount() == 0, qPrintable(m_f.prompts.unexpectedReport()));
    m_f.prompts.clear();
}

void TestSecurityCodeTabs::allRoles()
{
    // A radio button signals only a change of state, so calling this while all roles are already
    // shown has no effect. Tests call it freely to get a known starting view.
    m_f.form->AllRolesRadio->setChecked(true);
}

void TestSecurityCodeTabs::oneRole(const QString &role)
{
    // The role goes into the lookup first, so it is already in place when the radio button
    // switches the view.
    m_f.form->RoleDisplayLookup->setCurrentText(role);
    m_f.form->OneRoleRadio->setChecked(true);
}

TCodeRoleLevelPanel *TestSecurityCodeTabs::level(const QString &caption, int index)
{
    // The caption must be that of a code tab, spelled exactly, and the index must exist in its
    // Levels: value() returns a null pointer for an unknown caption.
    return m_f.form->CodeTabs.value(caption)->Levels[size_t(index)];
}

// Finds the code by exact text in column 0 and selects the first matching row, as a user's click
// would. It reports a missing code by returning false, so the caller's QVERIFY fails at the place
// that asked for it.
bool TestSecurityCodeTabs::selectCode(QTableWidget *grid, const QString &code)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == code) {
            grid->selectRow(row);
            return true;
        }
    return false;
}

// Compares the whole list, so an added, missing or moved tab fails. "IO Memos" is listed although
// a later test finds that tab hidden: the captions include invisible tabs.
void TestSecurityCodeTabs::tabsInOrder()
{
    QCOMPARE(
        m_f.form->TabCaptions(),
        (QStringList{"Roles",    "Objects",  "Reminders",        "Notices",       "Processing",
                     "Tasks",    "Period",   "Batches",          "Forms",         "Tables",
                     "Fields",   "Charges",  "Attendance Codes", "Auto Shutdown", "Admin Options",
                     "Full SSN", "IO Memos", "NotesTab",         "Documents",     "Divisions",
                     "Port"}));
}

void TestSecurityCodeTabs::linkRowWrittenAndReadBack_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("levelIndex");
    QTest::addColumn<QString>("code");
    // A query that counts the one link row under test. It names both the code and CLERK, so seeded
    // links of other roles do not disturb the count.
    QTest::addColumn<QString>("check");

    QTest::newRow("reminder group") << "Reminders" << 0 << "DUES"
                                    << "SELECT COUNT(*) FROM REMINDER_GROUP_ROLE WHERE "
                                       "REMINDER_GROUP_CODE = 'DUES' AND USER_ROLE = 'CLERK'";
    QTest::newRow("notice group") << "Notices" << 0 << "GEN"
                                  << "SELECT COUNT(*) FROM NOTICE_GROUP_ROLE WHERE "
                                     "NOTICE_GROUP_CODE = 'GEN' AND USER_ROLE = 'CLERK'";
    // Note types are the second level of the Notices tab, hence level index 1.
    QTest::newRow("note type") << "Notices" << 1 << "CALL"
                               << "SELECT COUNT(*) FROM NOTE_TYPE_ROLE WHERE NOTE_TYPE_CODE = "
                                  "'CALL' AND USER_ROLE = 'CLERK'";
    // This code is not in the seed data. The Processing tab shows no code grid, so the test types
    // it into the picker instead.
    QTest::newRow("process") << "Processing" << 0 << "C"
                             << "SELECT COUNT(*) FROM PROCESS_ROLE WHERE PROCESS_CODE = "
                                "'C' AND USER_ROLE = 'CLERK'";
    QTest::newRow("task group") << "Tasks" << 0 << "FOLLOW"
                                << "SELECT COUNT(*) FROM TASK_GROUP_ROLE WHERE TASK_GROUP_CODE = "
                                   "'FOLLOW' AND USER_ROLE = 'CLERK'";
    // Also requires AVAILABLE = 'T': a link added through the form starts out as available, with
    // no further click.
    QTest::newRow("charge") << "Charges" << 0 << "DUES"
                            << "SELECT COUNT(*) FROM CHARGE_TYPE_ROLE WHERE CHARGE_TYPE_CODE = "
                               "'DUES' AND USER_ROLE = 'CLERK' AND AVAILABLE = 'T'";
    // Uses 'P' because 'A' already has two seeded links, which would break the check for a single
    // grid row.
    QTest::newRow("attendance") << "Attendance Codes" << 0 << "P"
                                << "SELECT COUNT(*) FROM ATTENDANCE_CODE_ROLE WHERE "
                                   "ATTENDANCE_CODE = 'P' AND USER_ROLE = 'CLERK'";
}

void TestSecurityCodeTabs::linkRowWrittenAndReadBack()
{
    QFETCH(QString, caption);
    QFETCH(int, levelIndex);
    QFETCH(QString, code);
    QFETCH(QString, check);
    allRoles();
    m_f.showTab(caption);
    // The same pointer is used again after the tab has been left and reopened, so setting up a tab
    // must refill its panels and not replace them.
    TCodeRoleLevelPanel *panel = level(caption, levelIndex);
    // The role choices are every role but "DEFAULT".
    QVERIFY(panel->RolePicker->findText(QStringLiteral("CLERK")) >= 0);
    QCOMPARE(panel->RolePicker->findText(QStringLiteral("DEFAULT")), -1);
    // isVisibleTo() asks whether the grid would show if the form did, so the answer does not
    // depend on the form being on screen.
    if (panel->CodeGrid->isVisibleTo(m_f.form))
        QVERIFY(selectCode(panel->CodeGrid, code));
    else
        panel->CodePicker->setEditText(code); // processes are typed
    panel->RolePicker->setCurrentText(QStringLiteral("CLERK"));
    panel->AddButton->click();
    QVERIFY2(m_f.prompts.unexpectedCount() == 0, qPrintable(m_f.prompts.unexpectedReport()));
    // Asks the table directly, so a row that appeared only in the grid would not pass.
    QCOMPARE(m_f.scalar(check), 1);

    // Read back when the tab is set up again.
    m_f.showTab(QStringLiteral("Roles"));
    m_f.showTab(caption);
    if (panel->CodeGrid->isVisibleTo(m_f.form))
        QVERIFY(selectCode(panel->CodeGrid, code));
    // The grid lists the links of the selected code. Without a code grid it lists the links of all
    // the codes, and the count is still 1 because this is the only process link so far.
    QCOMPARE(panel->LinkGrid->rowCount(), 1);
    QCOMPARE(panel->LinkGrid->item(0, 0)->text(), code);
    QCOMPARE(panel->LinkGrid->item(0, 1)->text(), QStringLiteral("CLERK"));

    // Queued before the click, because the confirmation is asked and answered inside click().
    m_f.prompts.expectMessage(mrOk, QStringLiteral("Confirm deletion"));
    panel->DeleteButton->click();
    // The delete also puts the table back as the row found it, so later tests start without a
    // CLERK link for this code.
    QCOMPARE(m_f.scalar(check), 0);
    QCOMPARE(panel->LinkGrid->rowCount(), 0);
}

void TestSecurityCodeTabs::duplicateLinkKeepsOneRow()
{
    allRoles();
    m_f.showTab(QStringLiteral("Tasks"));
    TCodeRoleLevelPanel *panel = level(QStringLiteral("Tasks"), 0);
    QVERIFY(selectCode(panel->CodeGrid, QStringLiteral("FOLLOW")));
    panel->RolePicker->setCurrentText(QStringLiteral("ADM"));
    panel->AddButton->click();
    // Only the second click should bring this message. The first has stored the link, and the
    // chosen role and code still stand, so clicking again asks for the same pair.
    m_f.prompts.expectMessage(mrOk, security::msg::SLinkExists);
    panel->AddButton->click();
    QCOMPARE(m_f.prompts.unexpectedCount(), 0);
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM TASK_GROUP_ROLE WHERE USER_ROLE = "
                                       "'ADM'")),
             1);
    // The grid is checked as well as the table, as a refused link could still have been drawn
    // twice.
    QCOMPARE(panel->LinkGrid->rowCount(), 1);
}

void TestSecurityCodeTabs::oneRoleShowsRoleAndDefault()
{
    m_f.showTab(QStringLiteral("Attendance Codes"));
    oneRole(QStringLiteral("ADM"));
    TCodeRoleLevelPanel *panel = level(QStringLiteral("Attendance Codes"), 0);
    // With one role shown there is no code grid and no role chooser: the code comes from the
    // picker and the role from the lookup beside the radio buttons.
    QVERIFY(!panel->CodeGrid->isVisibleTo(m_f.form));
    QVERIFY(!panel->RolePicker->isVisibleTo(m_f.form));
    QCOMPARE(panel->LinkGrid->rowCount(), 2); // ADM's and DEFAULT's, not CLERK's
    QStringList roles;
    for (int row = 0; row < panel->LinkGrid->rowCount(); ++row)
        roles << panel->LinkGrid->item(row, 1)->text();
    // The order is checked too: the chosen role's row comes before DEFAULT's.
    QCOMPARE(roles, (QStringList{"ADM", "DEFAULT"}));

    // A new row takes the chosen role and the picked code.
    panel->CodePicker->setCurrentText(QStringLiteral("P"));
    panel->AddButton->click();
    QCOMPARE(
        m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM ATTENDANCE_CODE_ROLE WHERE USER_ROLE = "
                                  "'ADM' AND ATTENDANCE_CODE = 'P'")),
        1);
    // The two rows from before plus the new ADM and 'P' link make three.
    QCOMPARE(panel->LinkGrid->rowCount(), 3);

    // Processes in one-role mode show only that role's rows.
    facadetest::run(
        *m_f.db, QStringLiteral(
                     "INSERT INTO PROCESS_ROLE (USER_ROLE, PROCESS_CODE) VALUES ('DEFAULT', 'X')"));
    m_f.showTab(QStringLiteral("Processing"));
    // The only process link belongs to DEFAULT. The attendance grid above would have listed it
    // beside ADM's, but here it stays out and the count is 0.
    QCOMPARE(level(QStringLiteral("Processing"), 0)->LinkGrid->rowCount(), 0);
    allRoles();
    // The same row counts once all roles are shown, which proves that the insert worked and the 0
    // above came from the filter.
    QCOMPARE(level(QStringLiteral("Processing"), 0)->LinkGrid->rowCount(), 1);
}

void TestSecurityCodeTabs::reminderTypesHangBelowTheirGroup()
{
    TCodeRoleLevelPanel *groups = level(QStringLiteral("Reminders"), 0);
    TCodeRoleLevelPanel *types = level(QStringLiteral("Reminders"), 1);
    allRoles();
    m_f.showTab(QStringLiteral("Reminders"));
    // Selecting a group narrows the level below it: MEMBER leaves only BIRTHDAY, while LATE
    // belongs to DUES and disappears.
    QVERIFY(selectCode(groups->CodeGrid, QStringLiteral("MEMBER")));
    QCOMPARE(types->CodeGrid->rowCount(), 1);
    QCOMPARE(types->CodeGrid->item(0, 0)->text(), QStringLiteral("BIRTHDAY"));

    // One role: the role's group links drive the type list; a new type link takes the group.
    facadetest::run(*m_f.db, QStringLiteral("INSERT INTO REMINDER_GROUP_ROLE VALUES ('ADM', "
                                            "'DUES')"));
    // The group link was inserted behind the form's back, so the switch to one role has to read it
    // from the table for DUES to become the current group.
    oneRole(QStringLiteral("ADM"));
    QCOMPARE(groups->CurrentCode(), QStringLiteral("DUES"));
    QCOMPARE(types->CodePicker->count(), 1);
    QCOMPARE(types->CodePicker->itemText(0), QStringLiteral("LATE"));
    // Nothing is picked by hand. LATE is the only choice in the picker and the group comes from
    // the level above, so the stored row must read ADM, DUES, LATE.
    types->AddButton->click();
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM REMINDER_TYPE_ROLE WHERE USER_ROLE = "
                                       "'ADM' AND REMINDER_GROUP_CODE = 'DUES' AND "
                                       "REMINDER_TYPE_CODE = 'LATE'")),
             1);
    QCOMPARE(types->LinkGrid->rowCount(), 1);
    // Restores the all-roles view, since the form is shared with the tests that follow.
    allRoles();
}

void TestSecurityCodeTabs::chargeAvailableStored()
{
    // Inserted before the tab is shown, so that its setup reads the row with AVAILABLE = 'T'.
    facadetest::run(*m_f.db, QStringLiteral("INSERT INTO CHARGE_TYPE_ROLE (USER_ROLE, "
                                            "CHARGE_TYPE_CODE, AVAILABLE) VALUES ('ADM', 'DUES', "
                                            "'T')"));
    allRoles();
    m_f.showTab(QStringLiteral("Charges"));
    TCodeRoleLevelPanel *panel = level(QStringLiteral("Charges"), 0);
    QVERIFY(selectCode(panel->CodeGrid, QStringLiteral("DUES")));
    QCOMPARE(panel->LinkGrid->rowCount(), 1);
    QCOMPARE(panel->LinkGrid->item(0, 2)->checkState(), Qt::Checked);
    // Changing the check box is the whole edit: no button is pressed, and the next query already
    // expects 'F' in the table.
    panel->LinkGrid->item(0, 2)->setCheckState(Qt::Unchecked);
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM CHARGE_TYPE_ROLE WHERE USER_ROLE = "
                                       "'ADM' AND AVAILABLE = 'F'")),
             1);
}

void TestSecurityCodeTabs::subRoles()
{
    allRoles();
    m_f.showTab(QStringLiteral("Roles"));
    QVERIFY(selectCode(m_f.form->RoleGrid, QStringLiteral("CLERK")));
    // The choices depend on the selected role: CLERK cannot become its own sub-role, and DEFAULT
    // is not offered either.
    QStringList choices;
    for (int i = 0; i < m_f.form->SubRolePicker->count(); ++i)
        choices << m_f.form->SubRolePicker->itemText(i);
    QVERIFY(choices.contains(QStringLiteral("OFFSHORE_REMOTE")));
    QVERIFY(!choices.contains(QStringLiteral("CLERK")));
    QVERIFY(!choices.contains(QStringLiteral("DEFAULT")));

    m_f.form->SubRolePicker->setCurrentText(QStringLiteral("OFFSHORE_REMOTE"));
    m_f.form->AddSubRoleBtn->click();
    // SUB_ROLE_NAME holds the role that was picked and ROLE_NAME its master, the role selected in
    // the grid.
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM SUB_ROLE WHERE SUB_ROLE_NAME = "
                                       "'OFFSHORE_REMOTE' AND ROLE_NAME = 'CLERK'")),
             1);
    QCOMPARE(m_f.form->SubRoleGrid->rowCount(), 1);

    // A role has one master: a second one is refused and nothing changes.
    QVERIFY(selectCode(m_f.form->RoleGrid, QStringLiteral("ADM")));
    m_f.form->SubRolePicker->setCurrentText(QStringLiteral("OFFSHORE_REMOTE"));
    // The text names the existing master, CLERK, although ADM is the role selected at that moment.
    m_f.prompts.expectMessage(mrOk, QStringLiteral("already a sub-role of \"CLERK\""));
    m_f.form->AddSubRoleBtn->click();
    QCOMPARE(m_f.prompts.unexpectedCount(), 0);
    // Counts the table without a condition: one row means that the refused add neither created a
    // second link nor moved the first to ADM.
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM SUB_ROLE")), 1);

    // The sub-role grid follows the role grid, so CLERK has to be selected again before its
    // sub-role can be deleted.
    QVERIFY(selectCode(m_f.form->RoleGrid, QStringLiteral("CLERK")));
    m_f.form->SubRoleGrid->selectRow(0);
    m_f.prompts.expectMessage(mrOk, QStringLiteral("Confirm deletion"));
    m_f.form->DeleteSubRoleBtn->click();
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM SUB_ROLE")), 0);
    QCOMPARE(m_f.form->SubRoleGrid->rowCount(), 0);
}

void TestSecurityCodeTabs::rightsRowTakesChosenRole()
{
    // The role is left as %1, so one text serves for both the CLERK and the ADM check.
    const QString period = QStringLiteral("SELECT COUNT(*) FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = "
                                          "'OPTION' AND SUBOBJECT_NAME = '$PERIOD' AND ROLE_NAME "
                                          "= '%1'");
    QComboBox *picker = m_f.form->RightsRolePickers.value(QStringLiteral("Period"));
    // Found by object name, which for these tabs is the tab's caption followed by "AddBtn".
    // findChild() returns null if the name no longer matches.
    auto *add = m_f.form->findChild<QPushButton *>(QStringLiteral("PeriodAddBtn"));
    allRoles();
    m_f.showTab(QStringLiteral("Period"));
    // The chooser starts on DEFAULT, so a row added without touching it would be DEFAULT's.
    QCOMPARE(picker->currentText(), QStringLiteral("DEFAULT"));
    picker->setCurrentText(QStringLiteral("CLERK"));
    add->click();
    QCOMPARE(m_f.scalar(period.arg(QStringLiteral("CLERK"))), 1);

    // One role: the row is that role's and the chooser is not offered.
    oneRole(QStringLiteral("ADM"));
    QVERIFY(!picker->isVisibleTo(m_f.form));
    // The same button now takes its role from the lookup, because the chooser is hidden; it was
    // last set to CLERK and must not be used.
    add->click();
    QCOMPARE(m_f.scalar(period.arg(QStringLiteral("ADM"))), 1);
    allRoles();
}

void TestSecurityCodeTabs::fieldsAddToList()
{
    allRoles();
    m_f.showTab(QStringLiteral("Fields"));
    QComboBox *tables = m_f.form->ObjectPickers.value(QStringLiteral("Fields"));
    QVERIFY(tables->findText(QStringLiteral("PORT_CODE")) >= 0);
    auto *add = m_f.form->findChild<QPushButton *>(QStringLiteral("FieldsAddBtn"));
    QCOMPARE(add->text(), QStringLiteral("Add to List"));

    // No table has been chosen yet. The table is asked for first and the field only after it, so
    // the two messages are provoked one at a time.
    m_f.prompts.expectMessage(mrOk, QStringLiteral("You must choose a table"));
    add->click();
    tables->setCurrentText(QStringLiteral("PORT_CODE"));
    // Choosing the table fills the field picker, so its fields can be looked up at once.
    QVERIFY(m_f.form->FieldPicker->findText(QStringLiteral("PORT_DESCRIPTION")) >= 0);
    // Clears the field choice while keeping the table, which is the only way to reach the second
    // message.
    m_f.form->FieldPicker->setCurrentIndex(-1);
    m_f.prompts.expectMessage(mrOk, QStringLiteral("You must choose a field"));
    add->click();
    QCOMPARE(m_f.prompts.unexpectedCount(), 0);
    // Neither of the two refused clicks may have stored anything.
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZBV_ROLE_DATA WHERE SUBOBJECT_NAME = "
                                       "'$FIELD'")),
             0);

    m_f.form->FieldPicker->setCurrentText(QStringLiteral("PORT_DESCRIPTION"));
    add->click();
    // Table and field are joined with a dot into one object name: PORT_CODE and PORT_DESCRIPTION
    // give 'PORT_CODE.PORT_DESCRIPTION'. The role is DEFAULT because no other was chosen.
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM ZBV_ROLE_DATA WHERE OBJECT_NAME = "
                                       "'PORT_CODE.PORT_DESCRIPTION' AND SUBOBJECT_NAME = '$FIELD' "
                                       "AND ROLE_NAME = 'DEFAULT'")),
             1);
}

void TestSecurityCodeTabs::componentNamesOfForms()
{
    // The open instance answers; an unknown class gives nothing.
    const QStringList names =
        TCustomSecurityForm::ComponentNamesOf(QStringLiteral("TSecurityForm"));
    QVERIFY(names.contains(QStringLiteral("RoleGrid")));
    QVERIFY(names.contains(QStringLiteral("DivisionGrid")));
    // An unknown class name yields an empty list and no exception, so callers need no check
    // beforehand.
    QVERIFY(TCustomSecurityForm::ComponentNamesOf(QStringLiteral("TNoSuchForm")).isEmpty());
    QVERIFY(m_f.form->ObjectPickers.value(QStringLiteral("Objects"))
                ->findText(QStringLiteral("TSecurityForm")) >= 0);
}

void TestSecurityCodeTabs::noteTypeTypedWithoutCode()
{
    allRoles();
    m_f.showTab(QStringLiteral("Notices"));
    TCodeRoleLevelPanel *panel = level(QStringLiteral("Notices"), 1);
    // Only the note type level can create codes; the notice group level on the same tab does not
    // show the button.
    QVERIFY(panel->NewCodeButton->isVisibleTo(m_f.form));
    QVERIFY(!level(QStringLiteral("Notices"), 0)->NewCodeButton->isVisibleTo(m_f.form));

    // The button asks twice, for the code and then for the description. Both answers are empty
    // here, so it ends with the message.
    m_f.prompts.expectInput(QString());
    m_f.prompts.expectInput(QString());
    m_f.prompts.expectMessage(mrOk, security::msg::SCodeOrDescription);
    panel->NewCodeButton->click();
    QCOMPARE(m_f.prompts.unexpectedCount(), 0);

    // A description without a code is kept under the code of one blank, which roles can use.
    m_f.prompts.expectInput(QString());
    m_f.prompts.expectInput(QStringLiteral("Unfiled"));
    panel->NewCodeButton->click();
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTE_TYPE_CODE WHERE NOTE_TYPE_CODE "
                                       "= ' ' AND DESCRIPTION = 'Unfiled'")),
             1);
    // The new code is current straight away, so the role link below can be added without selecting
    // it first.
    QCOMPARE(panel->CurrentCode(), QStringLiteral(" "));
    panel->RolePicker->setCurrentText(QStringLiteral("CLERK"));
    panel->AddButton->click();
    QVERIFY2(m_f.prompts.unexpectedCount() == 0, qPrintable(m_f.prompts.unexpectedReport()));
    QCOMPARE(m_f.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTE_TYPE_ROLE WHERE NOTE_TYPE_CODE "
                                       "= ' ' AND USER_ROLE = 'CLERK'")),
             1);
}

void TestSecurityCodeTabs::ioMemosTabOnlyWithTheService()
{
    // The position in the caption list serves as the tab index, which works because the list
    // includes hidden tabs.
    const int tab = m_f.form->TabCaptions().indexOf(QStringLiteral("IO Memos"));
    QVERIFY(!m_f.form->csPageControl1->isTabVisible(tab)); // no endpoint of the service here
    QVERIFY(!m_f.form->IOMemosAvailable());
    // Adds an endpoint for the service while the form stays open. The next call must answer
    // differently, so the form may not keep the result of the first one.
    facadetest::run(*m_f.db, QStringLiteral("INSERT INTO ENDPOINT (SERVICE, PROGRAM, ENVIRONMENT, "
                                            "CONTEXT, ROLE) VALUES ('QORLMEMOS', 'YVQ DUES', "
                                            "'PROD', '', '')"));
    QVERIFY(m_f.form->IOMemosAvailable());
}

QTEST_MAIN(TestSecurityCodeTabs)
#include "tst_security_codetabs.moc"
