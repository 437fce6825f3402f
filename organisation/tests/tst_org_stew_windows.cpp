// The steward window on a real database: months owed and exception months as the grid shows
// them for a target month, the month chooser's answer stored and shown, the not-eligible refusal,
// adding a steward with the employer question, the bulk paid-to update, the active filter. The
// representatives dialog: a division's list, representatives added through the member search
// (and not when it is cancelled), assignment, the refusal without representatives. The gift
// catalogue: amount left, inactive rows shown and hidden, new rows with their keys and amount,
// the recount after a stored inventory change, pictures loaded, refused and cleared.

#include "controls/DPIUtil.h"
#include "controls/zbvDBGrid.h"
#include "controls/zbvDBNav.h"
#include "controls/zbvDBPeriodSpin.h"
#include "data/core/zbvLoginSettings.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "organisation/KrqRepresentatives.h"
#include "organisation/PcfGiftLookup.h"
#include "organisation/StewardForm.h"
#include "organisation/StewardInstall.h"
#include "organisation/core/KrqRepresentativeRules.h"
#include "organisation/core/StewardReimbursement.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QHeaderView>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;
namespace smsg = organisation::steward_messages;

namespace tst_org_stew_windows {

// Holds what row() reads for one member. A Locate miss comes back as -99 with "not listed",
// because 0 and -1 are both real answers for Owed.
struct StewardRow
{
    int Owed = 0;
    QString Exceptions;
};

/// Records the custom merges asked of it.
class MergeFormDouble : public IMergeProcessForm
{
public:
    void SetMergeMethod(TMergeMethod) override {}
    void SetDocumentdirectory(const QString &) override {}
    void SetQueryDirectory(const QString &) override {}
    void SetNoteStaffCode(const QString &) override {}
    void setDatabaseName(const QString &) override {}
    void SetLetterTableName(const QString &) override {}
    void PrintAutoLetterCustom(const QString &LetterCode, const QString &SQL,
                               const QList<QPair<QString, QVariant>> &Params, bool Preview) override
    {
        // Each request becomes four strings: letter code, SQL, first parameter as NAME=ISO date,
        // and preview or print. A request without parameters would be recorded with a bare "=",
        // since value(0) on an empty list gives a default pair. Only the first parameter is kept.
        Merges << QStringList{LetterCode, SQL,
                              Params.value(0).first + QLatin1Char('=') +
                                  Params.value(0).second.toDate().toString(Qt::ISODate),
                              Preview ? QStringLiteral("preview") : QStringLiteral("print")};
    }
    QList<QStringList> Merges;
};

} // namespace tst_org_stew_windows

using tst_org_stew_windows::StewardRow;

// The database, the connection and the main window are made once and shared by all tests. init()
// rebuilds only the STEWARD rows, so what a test stores in other tables is still there for the
// tests after it, and Qt runs the slots in the order declared here. Dialogs never wait for a user:
// questions are answered from m_prompts, and the chooser and the member search are replaced
// through the forms' own callbacks.
class OrgStewWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void monthsOwedForTarget_data();
    void monthsOwedForTarget();
    void chooserStoresExceptions();
    void notEligibleRefused();
    void addSteward();
    void updatePaidToDates();
    void activeFilter();
    void paidToEditedByMonth();
    void mergeLetters();
    void representatives();
    void giftCatalogue();
    void giftImages();
    void screenshot();

private:
    TStewardForm *open(const QDate &target);
    StewardRow row(TStewardForm *form, int member);
    QString value(const QString &sql);

    // Declared ahead of the connection, so it is destroyed after it: members go in reverse order
    // of declaration.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    // Answers must be scripted before the click that raises the question. cleanup() fails the test
    // for a question nobody scripted and for a scripted answer nobody used.
    ScriptedPromptService m_prompts;
    // Exceptions raised behind a button click end up here through Application->OnException.
    // Methods that a test calls directly, such as ChooseMonths(), throw to the test itself, which
    // is why some tests compare this list and others use try and catch.
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// Reads the first column of a query as trimmed text, over an attachment and transaction of its
// own. It therefore sees what the form has committed, not edits still pending in the form's
// connection, and so proves that a change was really stored.
QString OrgStewWindowsTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

void OrgStewWindowsTest::initTestCase()
{
    InstallStewardForms();
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Registry values go to a temporary directory for the run, so the tests neither read nor
    // change the settings of the user who runs them.
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);

    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values "
                              "('ACME', 'Acme Shipping')"));
    // The members get the keys 21 (ADAMS) to 26 (FOX). All work for ACME except index 4, EVANS
    // with key 25, whose employer is null; addSteward() needs that member for the question about a
    // missing employer.
    const char *names[] = {"ADAMS", "BAKER", "CLARK", "DAVIS", "EVANS", "FOX"};
    for (int i = 0; i < 6; ++i)
        run(*m_db, QStringLiteral("insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME, FIRST_NAME, "
                                  "EMPLOYER_CODE) values (%1, '%2', 'ANN', %3)")
                       .arg(21 + i)
                       .arg(QLatin1String(names[i]))
                       .arg(i == 4 ? QStringLiteral("null") : QStringLiteral("'ACME'")));

    run(*m_db, QStringLiteral("insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                              "DIVISION_DESCRIPTION) values ('2', 'Inland')"));
    run(*m_db, QStringLiteral("insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, "
                              "DIVISION_DESCRIPTION) values ('4', 'Harbor')"));
    // This is the employer that representatives() expects to find when it selects division 2,
    // although the row itself carries division 4.
    run(*m_db, QStringLiteral("insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) "
                              "values ('HBR', 'Harbor Lines', '4')"));
    // The nickname differs from the first name on purpose: representatives() expects "Annie Adams"
    // and "Adams, Annie ", so a name built from FIRST_NAME_MIXED would fail there.
    run(*m_db, QStringLiteral("update MEMBER set LAST_NAME_MIXED = 'Adams', FIRST_NAME_MIXED = "
                              "'Ann', NICKNAME = 'Annie' where MEMBER_TABLE_ID = 21"));
    run(*m_db, QStringLiteral("update MEMBER set LAST_NAME_MIXED = 'Baker', FIRST_NAME_MIXED = "
                              "'Ann', MI = 'J' where MEMBER_TABLE_ID = 22"));

    // The forms under test are created with this window as their owner, which is how cleanup()
    // finds them again with findChildren.
    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 700);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void OrgStewWindowsTest::cleanupTestCase()
{
    // The application lets go of the main form before it is deleted, so it is not left with a
    // pointer to a destroyed window.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    // The prompt service is a member of this object and the registry directory is deleted with it,
    // so both global settings are taken back while the object still exists.
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

void OrgStewWindowsTest::init()
{
    // Both globals are made new for each test and for each data row, and cleanup() deletes them
    // again, so nothing they hold carries over.
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    m_prompts.clear();
    m_errors.clear();
    // Members 25 and 26 get no row here, which leaves them free to be added by addSteward().
    run(*m_db, QStringLiteral("delete from STEWARD"));
    // 21: reimbursed to January; 22: to February; 23: terminated mid-February; 24: inactive.
    for (const char *sql :
         {"insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) values (21, 'T', "
          "'2026-01-31')",
          "insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) values (22, 'T', "
          "'2026-02-28')",
          "insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE, TERMINATION_DATE) "
          "values (23, 'T', '2026-01-31', '2026-02-15')",
          "insert into STEWARD (MEMBER_TABLE_ID, ACTIVE_STEWARD, PAID_TO_DATE) values (24, 'F', "
          "'2025-12-31')"})
        run(*m_db, QLatin1String(sql));
}

void OrgStewWindowsTest::cleanup()
{
    // Forms go first, while FormUtility and INIForm still exist for whatever they do on closing.
    // This also removes the form of a test that failed halfway, since a failed check returns at
    // once. findChildren hands back a finished list, so freeing the forms does not disturb the
    // loop.
    for (TStewardForm *form : m_main->findChildren<TStewardForm *>())
        form->Free();
    delete FormUtility;
    delete INIForm;
    // These two checks close the script of prompts from both sides: the first catches a question
    // that was not expected, the second an expected question that never came.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
}

// Creates the window by its class name and sets the target month after it is shown. The day within
// the month does not matter to the callers: mergeLetters() passes 14 March and gets 31 March as
// the date. A null result means the class was not found or has another type; the check is left to
// the caller because QVERIFY returns without a value and cannot be used in a function that returns
// one.
TStewardForm *OrgStewWindowsTest::open(const QDate &target)
{
    auto *form = qobject_cast<TStewardForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TStewardForm")), m_main));
    if (!form)
        return nullptr;
    form->Show();
    QCoreApplication::processEvents();
    form->NextPaymentThruSpin->SetDate(TDateTime::fromDate(target));
    return form;
}

// Reads the figures from the window's own dataset, so calculated values are checked as the user
// sees them. On success Locate leaves the dataset on that member, so the current record moves. A
// steward hidden by the active filter is simply not found and gives -99.
StewardRow OrgStewWindowsTest::row(TStewardForm *form, int member)
{
    StewardRow r;
    if (!form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(member)))
        return {-99, QStringLiteral("not listed")};
    r.Owed = form->StewardSDS->FieldByName(QStringLiteral("MONTHS_OWED"))->AsInteger();
    r.Exceptions = form->StewardSDS->FieldByName(QStringLiteral("EXCEPTION_MONTHS"))->AsString();
    return r;
}

void OrgStewWindowsTest::monthsOwedForTarget_data()
{
    QTest::addColumn<QDate>("target");
    QTest::addColumn<int>("member");
    QTest::addColumn<int>("owed");
    // Reimbursed to 31 January with a target in March leaves February and March, so 2 months are
    // owed.
    QTest::newRow("January to March") << QDate(2026, 3, 10) << 21 << 2;
    QTest::newRow("February to March") << QDate(2026, 3, 10) << 22 << 1;
    // Paid to January and terminated on 15 February: February still counts, March and April do
    // not, so 1 is owed instead of 3.
    QTest::newRow("terminated, target April") << QDate(2026, 4, 30) << 23 << 1;
    // The count goes below zero when the target month lies before the paid-to month: February
    // paid, January asked, gives -1.
    QTest::newRow("target before the paid-to date") << QDate(2026, 1, 1) << 22 << -1;
}

// Runs once for each row of the data function, with init() and cleanup() around every row, so each
// case has its own window and untouched stewards.
void OrgStewWindowsTest::monthsOwedForTarget()
{
    QFETCH(QDate, target);
    QFETCH(int, member);
    QFETCH(int, owed);
    TStewardForm *form = open(target);
    QVERIFY(form);
    QCOMPARE(form->Caption(), QStringLiteral("Stewards"));
    QCOMPARE(row(form, member).Owed, owed);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
}

void OrgStewWindowsTest::chooserStoresExceptions()
{
    TStewardForm *form = open(QDate(2026, 3, 1));
    QVERIFY(form);
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(21)));
    // Filled inside the callback and compared after ChooseMonths() returns, because the dialog is
    // only at hand during the callback.
    QList<QDate> listed;
    QList<bool> ticked;
    // The callback takes the place of running the dialog modally: true stands for OK and false for
    // Cancel.
    form->ExecuteExceptionDlg = [&](TStewardExceptionDlg *dialog) {
        listed = dialog->Months();
        ticked = dialog->Ticked();
        // March unticked with a click on its box.
        dialog->show();
        QCoreApplication::processEvents();
        DataSetTableModel *model = dialog->ExceptionGrid->Model();
        // The tick column is looked up by field name, so the test does not depend on the order of
        // the grid's columns. Row 1 is the second month listed, March.
        int include = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldAt(c)->FieldName() == QLatin1String("INCLUDE"))
                include = c;
        const QRect cell = dialog->ExceptionGrid->visualRect(model->index(1, include));
        QTest::mouseClick(dialog->ExceptionGrid->viewport(), Qt::LeftButton, {}, cell.center());
        return true;
    };
    form->ChooseMonths();
    // The months offered run from the one after the paid-to date up to the target, each given as
    // its last day: paid to 31 January with target March gives 28 February and 31 March. With no
    // stored choice both start ticked.
    QCOMPARE(listed, (QList<QDate>{QDate(2026, 2, 28), QDate(2026, 3, 31)}));
    QCOMPARE(ticked, (QList<bool>{true, true}));
    // The text names the month that stays ticked, not the one taken out. With February and March
    // owed and March unticked, 1 month remains owed and the column reads "Feb 2026".
    StewardRow r = row(form, 21);
    QCOMPARE(r.Owed, 1);
    QCOMPARE(r.Exceptions, QStringLiteral("Feb 2026"));

    // The chooser opens with the stored choice, and ticking everything removes it again.
    form->ExecuteExceptionDlg = [&](TStewardExceptionDlg *dialog) {
        ticked = dialog->Ticked();
        dialog->SetTicked(1, true);
        return true;
    };
    form->ChooseMonths();
    QCOMPARE(ticked, (QList<bool>{true, false}));
    r = row(form, 21);
    QCOMPARE(r.Owed, 2);
    QCOMPARE(r.Exceptions, QString());
    // Having every month ticked is the same as having no exceptions, so the table must be empty
    // again and not hold rows for the full set.
    QCOMPARE(value(QStringLiteral("select count(*) from STEWARD_EXCEPTION")), QStringLiteral("0"));

    // OK with nothing ticked stays open with the message; Cancel changes nothing.
    form->ExecuteExceptionDlg = [&](TStewardExceptionDlg *dialog) {
        dialog->SetTicked(0, false);
        dialog->SetTicked(1, false);
        // The message is scripted before OK is clicked. Since OK is refused, ModalResult does not
        // become mrOk, the callback returns false, and ChooseMonths() treats it as a cancelled
        // dialog.
        m_prompts.expectMessage(mrOk, smsg::SAtLeastOneChecked);
        dialog->OKBtn->Click();
        return dialog->ModalResult() == mrOk;
    };
    form->ChooseMonths();
    QCOMPARE(value(QStringLiteral("select count(*) from STEWARD_EXCEPTION")), QStringLiteral("0"));
}

void OrgStewWindowsTest::notEligibleRefused()
{
    TStewardForm *form = open(QDate(2026, 3, 1));
    QVERIFY(form);
    bool shown = false;
    // The assignment both records that the dialog was opened and answers OK, so a chooser opened
    // by mistake is noticed below.
    form->ExecuteExceptionDlg = [&](TStewardExceptionDlg *) { return shown = true; };
    // Member 22 is reimbursed to February and owes 1 month for the March target. ChooseMonths()
    // must throw for this steward before it opens the dialog.
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(22)));
    try {
        form->ChooseMonths();
        QFAIL("not refused");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), smsg::SNotEligible);
    }
    QVERIFY(!shown);
}

void OrgStewWindowsTest::addSteward()
{
    TStewardForm *form = open(QDate(2026, 3, 1));
    QVERIFY(form);
    int chosen = 25;
    // Stands in for the member search. It captures the variable by reference, so setting chosen
    // later changes the answer of the next click.
    form->ChooseMember = [&] { return chosen; };
    // Member 25 has no employer, so the question is a different one from that for member 26.
    // Answering No must leave the table without a new row.
    m_prompts.expectMessage(mrNo, smsg::SNoEmployer);
    form->AddStewardBtn->Click();
    QCOMPARE(value(QStringLiteral("select count(*) from STEWARD where MEMBER_TABLE_ID = 25")),
             QStringLiteral("0"));

    chosen = 26;
    m_prompts.expectMessage(mrYes, smsg::WorkingFor(QStringLiteral("Acme Shipping")));
    form->AddStewardBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("select ACTIVE_STEWARD from STEWARD where MEMBER_TABLE_ID = "
                                  "26")),
             QStringLiteral("T"));
    // After the insert the list must stand on the new steward, with the employer's name already
    // filled in and not only after the window is reopened.
    QCOMPARE(form->StewardSDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsInteger(), 26);
    QCOMPARE(form->StewardSDS->FieldByName(QStringLiteral("EMPLOYER_NAME"))->AsString().trimmed(),
             QStringLiteral("Acme Shipping"));

    // A member who already is a steward is refused before any question.
    form->AddStewardBtn->Click();
    // The search still answers 26, who was added a moment ago. No prompt is scripted for this
    // click, so a question asked before the refusal would fail the test in cleanup().
    QCOMPARE(m_errors, QStringList{smsg::SAlreadySteward});
}

void OrgStewWindowsTest::updatePaidToDates()
{
    TStewardForm *form = open(QDate(2026, 2, 1));
    QVERIFY(form);
    // The month in the question comes from the target date of 1 February. It is answered No first,
    // to show that the dates stay as they were.
    m_prompts.expectMessage(mrNo, QStringLiteral("to be February 2026 if"));
    form->UpdatePTDBtn->Click();
    QCOMPARE(value(QStringLiteral("select cast(PAID_TO_DATE as date) from STEWARD where "
                                  "MEMBER_TABLE_ID = 21")),
             QStringLiteral("2026-01-31"));
    m_prompts.expectMessage(mrYes, QStringLiteral("to be February 2026 if"));
    form->UpdatePTDBtn->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Members 21 and 23 move from 31 January to 28 February, 23 despite the termination in that
    // month. Member 22 was already there, and the inactive 24 keeps 31 December. The inner query
    // is ordered so that list() joins the rows in a fixed sequence.
    QCOMPARE(value(QStringLiteral("select list(MEMBER_TABLE_ID || '=' || cast(PAID_TO_DATE as "
                                  "date)) from (select * from STEWARD order by MEMBER_TABLE_ID)")),
             QStringLiteral("21=2026-02-28,22=2026-02-28,23=2026-02-28,24=2025-12-31"));
    // The list shows the moved dates.
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(21)));
    QCOMPARE(form->StewardSDS->FieldByName(QStringLiteral("PAID_TO_DATE"))->AsDateTime().toDate(),
             QDate(2026, 2, 28));
}

void OrgStewWindowsTest::activeFilter()
{
    TStewardForm *form = open(QDate(2026, 3, 1));
    QVERIFY(form);
    // The window opens with only active stewards shown, so the inactive member 24 cannot be
    // located and row() gives its -99.
    QCOMPARE(row(form, 24).Owed, -99);
    form->ShowOnlyActiveStewards1->Click();
    QVERIFY(!form->ShowOnlyActiveStewards1->Checked());
    // An inactive steward owes nothing, even though the paid-to date is December and the target is
    // March.
    QCOMPARE(row(form, 24).Owed, 0);
    form->ShowOnlyActiveStewards1->Click();
    QVERIFY(form->ShowOnlyActiveStewards1->Checked());
    QCOMPARE(row(form, 24).Owed, -99);
    // The employer title sorts by employer; another title back by name.
    QHeaderView *header = form->StewardGrid->horizontalHeader();
    // Finds the column by its field. A column may have no field behind it, so the pointer is
    // tested before its name is read.
    int employer = -1;
    for (int c = 0; c < header->count(); ++c)
        if (TField *field = form->StewardGrid->Model()->fieldAt(c);
            field && field->FieldName() == QLatin1String("EMPLOYER_NAME"))
            employer = c;
    QVERIFY(employer >= 0 && !header->isSectionHidden(employer));
    // The click goes to the header's viewport, which is the widget that receives mouse events in a
    // Qt item view. It lands 5 pixels inside the section's left edge, at half the header's height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(employer) + 5, header->height() / 2));
    QCOMPARE(form->StewardSDS->IndexFieldNames(),
             QStringLiteral("EMPLOYER_NAME;LAST_NAME;FIRST_NAME;MI"));
    form->SortByTitle(QStringLiteral("FullName"));
    QCOMPARE(form->StewardSDS->IndexFieldNames(), QStringLiteral("LAST_NAME;FIRST_NAME;MI"));
}

void OrgStewWindowsTest::paidToEditedByMonth()
{
    TStewardForm *form = open(QDate(2026, 3, 1));
    QVERIFY(form);
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(21)));
    DataSetTableModel *model = form->StewardGrid->Model();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c)->FieldName() == QLatin1String("PAID_TO_DATE"))
            column = c;
    // The model's current row follows the record located above, so the edited cell belongs to
    // member 21.
    const QModelIndex cell = model->index(model->currentRow(), column);
    form->StewardGrid->setCurrentIndex(cell);
    // Called through the base class, where the overload with a single index is a public slot,
    // whatever the grid class declares under the same name.
    static_cast<QAbstractItemView *>(form->StewardGrid)->edit(cell);
    // The editor exists only once editing has begun, so it is searched for after edit() and by its
    // object name.
    auto *spin =
        form->StewardGrid->findChild<TzbvDBPeriodSpin *>(QStringLiteral("PaidToPeriodSpin"));
    QVERIFY(spin);
    QCOMPARE(spin->GetValue(), QStringLiteral("01/2026"));
    // A day in the middle of the month is set on purpose: the stored date must be 28 February, the
    // end of the chosen month, and not the 10th.
    spin->SetDate(TDateTime::fromDate(QDate(2026, 2, 10)));
    // The view commits a Return on its next turn of the event loop.
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    form->StewardSDS->Post();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QCOMPARE(value(QStringLiteral("select cast(PAID_TO_DATE as date) from STEWARD where "
                                  "MEMBER_TABLE_ID = 21")),
             QStringLiteral("2026-02-28"));
    // One month owed now, up to the March target.
    QCOMPARE(row(form, 21).Owed, 1);
}

void OrgStewWindowsTest::mergeLetters()
{
    TStewardForm *form = open(QDate(2026, 3, 14));
    QVERIFY(form);
    auto merge = std::make_shared<tst_org_stew_windows::MergeFormDouble>();
    MergeProcessForm = merge;
    // A failed check leaves the function at once, so the global is reset by a guard and not by a
    // last line that might never be reached.
    const auto reset = qScopeGuard([] { MergeProcessForm.reset(); });
    form->MergeLetterBtn->Click();
    // The single letter is made for the current record, so the position set here decides which
    // member ends up in the WHERE clause.
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(22)));
    form->PrintSingleMergeLetter1->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // The placeholder sits right before ORDER BY. It is filled with nothing for all stewards, or
    // with a WHERE clause that brings its own trailing blank for one. The target of 14 March
    // reaches the query as the month's end, 31 March.
    const QString sql = QStringLiteral("SELECT * FROM GET_ACTIVE_STEWARDS (:AS_OF) %1ORDER BY "
                                       "LAST_NAME, FIRST_NAME, MIDDLE_INIT");
    QCOMPARE(merge->Merges,
             (QList<QStringList>{{QStringLiteral("STEW"), sql.arg(QString()),
                                  QStringLiteral("AS_OF=2026-03-31"), QStringLiteral("preview")},
                                 {QStringLiteral("STEW"),
                                  sql.arg(QStringLiteral("WHERE MEMBER_TABLE_ID = 22 ")),
                                  QStringLiteral("AS_OF=2026-03-31"), QStringLiteral("preview")}}));
}

void OrgStewWindowsTest::representatives()
{
    auto *dialog = new TKrqRepresentativesDlg(m_main);
    dialog->Show();
    QCoreApplication::processEvents();
    QCOMPARE(dialog->DivisionCode(), QStringLiteral("1"));
    dialog->SelectDivision(QStringLiteral("4"));
    QVERIFY(!dialog->AssignBtn->isVisible());
    try {
        // The handler is called directly because the button is hidden without representatives, and
        // because the exception then reaches the catch below instead of m_errors.
        dialog->AssignBtnClick(nullptr);
        QFAIL("assigned without representatives");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), organisation::representative_messages::SNoRepresentatives);
    }

    // A cancelled search leaves no row.
    dialog->ChooseMember = [] { return 0; };
    dialog->RepresentativeNavigator->Button(nbInsert)->click();
    QCoreApplication::processEvents();
    QVERIFY(!dialog->HasRepresentatives());
    dialog->ChooseMember = [] { return 21; };
    // The events are processed before checking, so that work the insert leaves for the event loop
    // is done by then.
    dialog->RepresentativeNavigator->Button(nbInsert)->click();
    QCoreApplication::processEvents();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    QVERIFY(dialog->HasRepresentatives());
    QVERIFY(dialog->AssignBtn->isVisible());
    QCOMPARE(dialog->KrqRepresentativeSDS->FieldByName(QStringLiteral("CALC_NAME"))->AsString(),
             QStringLiteral("Annie Adams"));
    // The new row must carry the division selected in the dialog, 4, and not division 1, with
    // which it opened.
    QCOMPARE(value(QStringLiteral("select DIVISION_CODE from VEKRQ_REPRESENTATIVE where "
                                  "MEMBER_TABLE_ID = 21")),
             QStringLiteral("4"));

    // The representative's own columns are edited in the grid; the member's are left alone.
    dialog->KrqRepresentativeSDS->Edit();
    dialog->KrqRepresentativeSDS->FieldByName(QStringLiteral("TITLE"))
        ->SetAsString(QStringLiteral("Port Agent"));
    dialog->KrqRepresentativeSDS->FieldByName(QStringLiteral("POSITION_CODE"))
        ->SetAsString(QStringLiteral("BA"));
    dialog->KrqRepresentativeSDS->Post();
    QCOMPARE(value(QStringLiteral("select TITLE || ':' || POSITION_CODE from "
                                  "VEKRQ_REPRESENTATIVE where MEMBER_TABLE_ID = 21")),
             QStringLiteral("Port Agent:BA"));

    // Division-wide: the first assignment makes the row.
    QVERIFY(dialog->JurisdictionCDS->IsEmpty());
    dialog->AssignBtn->Click();
    QCOMPARE(dialog->JurisdictionCDS->RecordCount(), 1);
    // This comparison is not trimmed: the blank at the end is part of the calculated text.
    QCOMPARE(dialog->JurisdictionCDS->FieldByName(QStringLiteral("CALC_ASSIGNED"))->AsString(),
             QStringLiteral("Adams, Annie "));

    // Division 2 lists the employers of division 4, unassigned until assigned.
    dialog->SelectDivision(QStringLiteral("2"));
    QCOMPARE(dialog->JurisdictionCDS->FieldByName(QStringLiteral("JURISDICTION"))->AsString(),
             QStringLiteral("Harbor Lines"));
    QCOMPARE(dialog->JurisdictionCDS->FieldByName(QStringLiteral("CALC_ASSIGNED"))->AsString(),
             organisation::representative_messages::SNotAssigned);
    // Member 21 was added under division 4. Choosing 22 here and then assigning shows that the
    // stored row takes the member picked for this division: HBR with 22.
    dialog->ChooseMember = [] { return 22; };
    dialog->NameButtonClick();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    dialog->AssignBtn->Click();
    QCOMPARE(value(QStringLiteral("select EMPLOYER_CODE || ':' || MEMBER_TABLE_ID from "
                                  "VEKRQ_JURISDICTION where DIVISION_CODE = '2'")),
             QStringLiteral("HBR:22"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    dialog->Free();
}

namespace tst_org_stew_windows {

// Resets the catalogue for both gift tests and the screenshots. Gift 1 (Mug) is active with one
// active size, key 10, and one inactive size, key 11; gift 2 (Cap) is inactive. Receipts are
// deleted before gifts and gifts are inserted before sizes, because each later row refers to an
// earlier one. The sequences restart at the highest keys written by hand.
void giftFixture(const TestDatabase &db)
{
    for (const char *sql :
         {"delete from PCF_RECEIPT", "delete from PCF_GIFT",
          "insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, INACTIVE_GIFT) values (1, 'Mug', "
          "'F')",
          "insert into PCF_GIFT (PCF_GIFT_TABLE_ID, GIFT_NAME, INACTIVE_GIFT) values (2, 'Cap', "
          "'T')",
          "insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, PCF_GIFT_TABLE_ID, "
          "PCF_GIFT_SIZE, PCF_GIFT_COLOR, INVENTORY_QUANTITY, INVENTORY_DATE, INACTIVE_RECORD) "
          "values (10, 1, 'L', 'Blue', 10, '2026-03-01', 'F')",
          "insert into PCF_GIFT_SIZE_COLOR (PCF_GIFT_SIZE_COLOR_TABLE_ID, PCF_GIFT_TABLE_ID, "
          "PCF_GIFT_SIZE, PCF_GIFT_COLOR, INVENTORY_QUANTITY, INACTIVE_RECORD) values (11, 1, "
          "'S', 'Red', 4, 'T')",
          "alter sequence PCF_GIFT_GEN restart with 2",
          "alter sequence PCF_GIFT_SIZE_COLOR_GEN restart with 11"})
        run(db, QLatin1String(sql));
    // Six receipts for size 10, whose inventory was taken on 1 March. Three lie after that date (2
    // March, 1 April, 5 March); the two earlier ones and the one without a date must not count.
    // The dates carry their own quotes so that null can be passed unquoted.
    int key = 500;
    for (const char *date :
         {"'2026-03-02'", "'2026-04-01'", "'2026-03-05'", "'2026-02-27'", "'2026-01-05'", "null"})
        run(db, QStringLiteral("insert into PCF_RECEIPT (PCF_RECEIPT_TABLE_ID, MEMBER_TABLE_ID, "
                               "RECEIPT_DATE, PCF_GIFT_SIZE_COLOR_TABLE_ID) values (%1, 21, %2, "
                               "10)")
                    .arg(key++)
                    .arg(QLatin1String(date)));
}

// Collects one column over the rows the dataset currently shows, in its order. It ends on the
// first record, and callers rely on that when they read a field of the first row right afterwards.
// An empty dataset gives an empty list.
QStringList names(TDataSet *ds, const char *field)
{
    QStringList list;
    for (ds->First(); !ds->Eof(); ds->Next())
        list << ds->FieldByName(QLatin1String(field))->AsString().trimmed();
    ds->First();
    return list;
}

} // namespace tst_org_stew_windows

void OrgStewWindowsTest::giftCatalogue()
{
    using namespace tst_org_stew_windows;
    giftFixture(*m_db);
    auto *form = qobject_cast<TPCFLookupForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TPCFLookupForm")), m_main));
    QVERIFY(form);
    form->Show();
    QCoreApplication::processEvents();
    QCOMPARE(names(form->GiftSDS, "GIFT_NAME"), QStringList{QStringLiteral("Mug")});
    QCOMPARE(names(form->GiftSizeColorSDS, "PCF_GIFT_COLOR"), QStringList{QStringLiteral("Blue")});
    // An inventory of 10 less the 3 receipts after 1 March leaves 7. Counting all six receipts
    // would give 4.
    QCOMPARE(form->GiftSizeColorSDS->FieldByName(QStringLiteral("CALC_AMOUNT"))->AsInteger(), 7);

    form->ShowInactiveGifts1->Click();
    // Cap comes before Mug although its key is higher, so the list is ordered by name.
    QCOMPARE(names(form->GiftSDS, "GIFT_NAME"),
             (QStringList{QStringLiteral("Cap"), QStringLiteral("Mug")}));
    form->ShowInactiveGifts1->Click();
    QCOMPARE(names(form->GiftSDS, "GIFT_NAME"), QStringList{QStringLiteral("Mug")});
    form->ShowInactiveSizes1->Click();
    QCOMPARE(names(form->GiftSizeColorSDS, "PCF_GIFT_COLOR"),
             (QStringList{QStringLiteral("Blue"), QStringLiteral("Red")}));
    QVERIFY(form->ShowInactiveSizes1->Checked());

    // A stored inventory change is counted against the receipts since the inventory date.
    QVERIFY(form->GiftSizeColorSDS->Locate(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"),
                                           Variant(10)));
    form->GiftSizeColorSDS->Edit();
    form->GiftSizeColorSDS->FieldByName(QStringLiteral("INVENTORY_QUANTITY"))->SetAsInteger(12);
    form->GiftSizeColorSDS->Post();
    // Recounting must not move the cursor: the dataset still has to stand on the edited size after
    // Post. The new inventory of 12 less the same 3 receipts gives 9.
    QCOMPARE(form->GiftSizeColorSDS->FieldByName(QStringLiteral("PCF_GIFT_SIZE_COLOR_TABLE_ID"))
                 ->AsInteger(),
             10);
    QCOMPARE(form->GiftSizeColorSDS->FieldByName(QStringLiteral("CALC_AMOUNT"))->AsInteger(), 9);

    // New rows take their keys from the catalogue's generators; a size starts at 0.00.
    form->GiftSizeColorSDS->Append();
    form->GiftSizeColorSDS->FieldByName(QStringLiteral("PCF_GIFT_COLOR"))
        ->SetAsString(QStringLiteral("Green"));
    form->GiftSizeColorSDS->Post();
    // The leading 1 shows that the size was attached to the gift current in the other list. gen_id
    // with a step of 0 reads the generator without advancing it, so equality means the key was the
    // last one drawn. Joining with a null gives null in SQL, so a column left unfilled would fail
    // the comparison too.
    QCOMPARE(value(QStringLiteral(
                 "select PCF_GIFT_TABLE_ID || ':' || MINIMUM_AMOUNT || ':' || "
                 "INACTIVE_RECORD || ':' || IS_ACTIVE || ':' || "
                 "iif(PCF_GIFT_SIZE_COLOR_TABLE_ID = gen_id(PCF_GIFT_SIZE_COLOR_GEN, "
                 "0), 'true', 'false') from PCF_GIFT_SIZE_COLOR where PCF_GIFT_COLOR = 'Green'")),
             QStringLiteral("1:0.00:F:T:true"));
    form->GiftSDS->Append();
    form->GiftSDS->FieldByName(QStringLiteral("GIFT_NAME"))->SetAsString(QStringLiteral("Pen"));
    form->GiftSDS->Post();
    QCOMPARE(value(QStringLiteral(
                 "select INACTIVE_GIFT || ':' || iif(PCF_GIFT_TABLE_ID = "
                 "gen_id(PCF_GIFT_GEN, 0), 'true', 'false') from PCF_GIFT where GIFT_NAME = "
                 "'Pen'")),
             QStringLiteral("F:true"));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    form->Free();
}

void OrgStewWindowsTest::giftImages()
{
    using namespace tst_org_stew_windows;
    giftFixture(*m_db);
    QTemporaryDir pictures;
    const QString png = QDir(pictures.path()).filePath(QStringLiteral("mug.png"));
    // Width and height differ, so a picture stored with its sides swapped would be noticed in the
    // size check.
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(png));
    // The extension promises a picture but the content is plain text, so the refusal has to come
    // from reading the file and not from its name.
    const QString broken = QDir(pictures.path()).filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();

    auto *form = qobject_cast<TPCFLookupForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TPCFLookupForm")), m_main));
    QVERIFY(form);
    form->Show();
    QCoreApplication::processEvents();
    m_prompts.expectFile(png);
    form->LoadSmallImage1->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join('\n')));
    // Only the file's name is stored, without the directory it was picked from.
    QCOMPARE(form->GiftSDS->FieldByName(QStringLiteral("SMALL_IMAGE"))->AsString(),
             QStringLiteral("mug.png"));
    fb::Attachment a = m_db->attach();
    QByteArray stored;
    {
        // The value is read as bytes here, since value() would turn the picture into trimmed text.
        // The block ends the transaction before the form writes to the same gift again.
        fb::Transaction t(a);
        stored = a.queryValue(t, QStringLiteral("select SMALL_IMAGE_BINARY from PCF_GIFT where "
                                                "PCF_GIFT_TABLE_ID = 1"))
                     .toBytes();
    }
    // The picture was picked as PNG but is stored as a bitmap, whose data starts with the letters
    // BM. Reading it back confirms that it is complete and not just correctly marked.
    QVERIFY(stored.startsWith("BM"));
    QImage back;
    QVERIFY(back.loadFromData(stored, "BMP"));
    QCOMPARE(back.size(), QSize(6, 4));

    // A file the loader cannot read stores nothing.
    m_prompts.expectFile(broken);
    form->LoadLargeImage1->Click();
    // Exactly one error is expected: the list was empty after the first picture, so this one comes
    // from the unreadable file.
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(value(QStringLiteral("select coalesce(LARGE_IMAGE, '-') from PCF_GIFT where "
                                  "PCF_GIFT_TABLE_ID = 1")),
             QStringLiteral("-"));

    form->ClearSmallImage1->Click();
    // Clearing must remove the name and the binary data together; a null picture counts as length
    // 0 here.
    QCOMPARE(value(QStringLiteral("select coalesce(SMALL_IMAGE, '-') || ':' || "
                                  "coalesce(octet_length(SMALL_IMAGE_BINARY), 0) from PCF_GIFT "
                                  "where PCF_GIFT_TABLE_ID = 1")),
             QStringLiteral("-:0"));
    form->Free();
}

void OrgStewWindowsTest::screenshot()
{
    const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
    // Makes pictures for viewing, not a check of behaviour, and is skipped unless the variable
    // names a directory to save them in.
    if (dir.isEmpty())
        QSKIP("TH_SCREENSHOT_DIR not set");
    // Gives member 21 a stored exception, so the grid and the month chooser have something to show
    // in the pictures.
    run(*m_db, QStringLiteral("insert into STEWARD_EXCEPTION values (21, '2026-03-31')"));
    TStewardForm *form = open(QDate(2026, 4, 1));
    QVERIFY(form);
    form->ShowOnlyActiveStewards1->Click();
    QCoreApplication::processEvents();
    form->grab().save(QDir(dir).filePath(QStringLiteral("stew.png")));
    QVERIFY(form->StewardSDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), Variant(21)));
    form->ExecuteExceptionDlg = [&](TStewardExceptionDlg *chooser) {
        chooser->show();
        QCoreApplication::processEvents();
        chooser->grab().save(QDir(dir).filePath(QStringLiteral("stew-months.png")));
        // Answers as Cancel, so taking the picture does not change the stored months.
        return false;
    };
    form->ChooseMonths();
    form->Free();
    auto *dialog = new TKrqRepresentativesDlg(m_main);
    dialog->Show();
    QCoreApplication::processEvents();
    dialog->SelectDivision(QStringLiteral("2"));
    QCoreApplication::processEvents();
    dialog->grab().save(QDir(dir).filePath(QStringLiteral("stew-representatives.png")));
    dialog->Free();
    tst_org_stew_windows::giftFixture(*m_db);
    auto *gifts = qobject_cast<TPCFLookupForm *>(
        CreateFormOf(FindFormClass(QStringLiteral("TPCFLookupForm")), m_main));
    QVERIFY(gifts);
    gifts->Show();
    QCoreApplication::processEvents();
    gifts->grab().save(QDir(dir).filePath(QStringLiteral("stew-gifts.png")));
    gifts->Free();
}

// Supplies main() with a QApplication, which these widget tests need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(OrgStewWindowsTest)
#include "tst_org_stew_windows.moc"
