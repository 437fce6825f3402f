// The prepare window's grid parts and the edition's sick-dues additions on a real database:
// sorting by title clicks and the corner button, the member search filling an inserted row (or
// cancelling it), the Member button, the grid menu, the long-term-sick transfer and its
// highlighting, the edition's reports; and automatic charges made one per period.

#include "data/tests/FacadeTestSupport.h"
#include "dues/engine/ChargeCalcDatabase.h"
#include "dues/engine/ChargeCalcForm.h"
#include "dues/setup/zbvCustomCalc.h"
#include "dues/tests/ApplierTestSupport.h"
#include "framework/Formutil.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "processes/AutoActivityChoice.h"
#include "processes/core/AutoChargeRun.h"
#include "processes/core/LongTermSick.h"
#include "shell/CustYvqMAIN.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QPainter>
#include <QtTest>

using namespace facadetest;
using namespace processes::activity;
using testsupport::TestDatabase;
namespace ltsmsg = long_term_sick_messages;

/// A member window registered under the member window's class name.
class PrepareTestMemberForm : public TForm
{
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMemberForm")
public:
    using TForm::TForm;
};

namespace {

/// Records what the Member button asks of the member window.
class PrepareTestServices : public TUnionWindowServices
{
public:
    // Calls in the order they came. The test compares the whole list, so a missing, extra or
    // misplaced call fails.
    QStringList calls;
    void VerifyAddressAndApplyUpdates(TForm *) override { calls << QStringLiteral("verify"); }
    // Records the member's id itself, which shows both that the call came and for which member.
    void GetMemberRecord(TForm *, const QString &id) override { calls << id; }
    void UpdateButtonState(TForm *) override { calls << QStringLiteral("buttons"); }
};

// Makes the batch most tests start from. The two rows lie on either side of the transfer limit,
// with six sick months and five. They are also out of name order, so that sorting by LAST_NAME
// visibly moves them.
PreparedData sickBatch()
{
    // Values are matched to columns by position, so a new column needs a value at the same place
    // in both rows. Other code relies on the positions too: rowOf reads the member number at 0,
    // and the transfer test removes the effective date at 7.
    PreparedData d;
    for (const auto &[name, type] : std::initializer_list<std::pair<const char *, const char *>>{
             {"MEMBER_TABLE_ID", "integer"},
             {"MEMBER_ID", "string"},
             {"LAST_NAME", "string"},
             {"FIRST_NAME", "string"},
             {"PRIOR_LOCAL_CODE", "string"},
             {"DUES_TYPE_CODE", "string"},
             {"SICK_MONTHS_PAID", "integer"},
             {"DUES_TYPE_EFFECTIVE_DATE", "date"}})
        d.Columns.push_back({QLatin1String(name), QLatin1String(type)});
    d.Columns.push_back({QStringLiteral("Amount"), QStringLiteral("currency"), true});
    // Six months after 2024-01-15 is 2024-07-15, the date the transfer test expects for this
    // member. The null values are the prior local code and the amount.
    d.Rows.push_back({1, QStringLiteral("ID1"), QStringLiteral("BAKER"), QStringLiteral("ANN"),
                      QVariant(), QStringLiteral("SS"), 6, QDate(2024, 1, 15), QVariant()});
    d.Rows.push_back({2, QStringLiteral("ID2"), QStringLiteral("ABEL"), QStringLiteral("ZED"),
                      QVariant(), QStringLiteral("SS"), 5, QDate(2024, 2, 1), QVariant()});
    return d;
}

} // namespace

class ProcessesPrepareDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void titleClicksSort();
    void insertAsksForMember_data();
    void insertAsksForMember();
    void memberButton();
    void gridMenu_data();
    void gridMenu();
    void transferToLongTermSick();
    void editionReports_data();
    void editionReports();
    void separateCharges_data();
    void separateCharges();

private:
    std::unique_ptr<TAutoActivityPrepareForm> newPrepare(const QString &code,
                                                         const PreparedData &data = sickBatch());
    // Gives -1 when the member is not in the batch, which the transfer test uses to show that a
    // row has gone.
    int rowOf(TCustomAutoActivityPrepareForm &form, int member);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    // The test's own attachment, apart from the connection the windows use. What m_rows reads
    // through it has therefore been committed by the code under test.
    fb::Attachment m_a;
    std::unique_ptr<appliertest::Rows> m_rows;
    ScriptedPromptService m_prompts;
};

// Registers the forms and the prompts, then opens the database and adds the two charge types.
// These are set up once, since init does not delete them.
void ProcessesPrepareDbTest::initTestCase()
{
    SetPromptService(&m_prompts);
    InstallAutoActivityForms();
    // The Member button's window is looked up by the class name TMemberForm, so this class has to
    // be registered before memberButton runs.
    RegisterFormType<PrepareTestMemberForm>();
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db, framework::MainDatabaseName);
    m_a = m_db->attach();
    m_rows = std::make_unique<appliertest::Rows>(m_a);
    // DU is dated by period and FE is not, as their date types 'M' and 'N' set out. Both name the
    // calculation PrTen, which exists only once separateCharges has created an object of that
    // name.
    const char *const setup[] = {
        "INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) VALUES ('DU', 'M')",
        "INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME, DATE_VARIABLE_TYPE) "
        "VALUES ('DU', 1, 'PrTen', 'M')",
        "INSERT INTO CHARGE_TYPE (CHARGE_CODE, DATE_VARIABLE_TYPE) VALUES ('FE', 'N')",
        "INSERT INTO CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER, CALC_NAME) VALUES ('FE', 1, "
        "'PrTen')",
    };
    for (const char *sql : setup)
        m_rows->exec(QString::fromLatin1(sql));
}

// Releases in order of use: the row helper works on m_a, and both m_a and the connection are
// attached to the database, which therefore goes last.
void ProcessesPrepareDbTest::cleanupTestCase()
{
    m_rows.reset();
    m_a.detach();
    m_c.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

// Empties the tables the tests write to, detail rows before the rows they belong to, such as
// CHARGE_ITEM before CHARGE and the member tables before MEMBER. The charge types from
// initTestCase stay.
void ProcessesPrepareDbTest::init()
{
    for (const char *table :
         {"CHARGE_ITEM", "CHARGE", "CHARGE_BATCH", "MEMBER_TRANSACTION", "MEMBER_PAYMENT_DATE",
          "MEMBER_CHARGE_STATUS", "MEMBER_UNION", "MEMBER", "AUTO_CHARGE"})
        m_rows->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    m_prompts.clear();
}

// Builds a prepare window without showing it; tests that need it on screen show it themselves. The
// code decides which of the edition's additions apply, so the same data gives a different menu or
// report under another code.
std::unique_ptr<TAutoActivityPrepareForm>
ProcessesPrepareDbTest::newPrepare(const QString &code, const PreparedData &data)
{
    std::unique_ptr<TAutoActivityPrepareForm> form(TForm::Create<TAutoActivityPrepareForm>());
    form->AutoActivityCode = code;
    form->Setup(data, QString(), QStringLiteral("Prepare Automatic Activities: ") + code, false);
    return form;
}

// Searches the rows in the order Data() gives them. gridMenu also uses the result as the row in
// the grid's model.
int ProcessesPrepareDbTest::rowOf(TCustomAutoActivityPrepareForm &form, int member)
{
    const PreparedData rows = form.Data();
    for (size_t i = 0; i < rows.Rows.size(); ++i)
        if (rows.Rows[i][0].toInt() == member)
            return int(i);
    return -1;
}

// Follows the dataset's index as titles are clicked: one field for most titles, two for the last
// name, and none after the corner button.
void ProcessesPrepareDbTest::titleClicksSort()
{
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(QStringLiteral("Other"));
    form->show();
    // The clicks are aimed at positions in the header, so the window must be on screen with its
    // columns laid out.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QHeaderView *header = form->PrepareGrid->horizontalHeader();
    // Looks the column up by field name, so the test does not depend on the order of the columns.
    // The model's column number serves as the header's section number.
    const auto clickTitle = [&](const char *name) {
        const DataSetTableModel *model = form->PrepareGrid->Model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->fieldAt(c)->FieldName() == QLatin1String(name)) {
                // Clicks five pixels inside the section's left edge, in the coordinates of the
                // viewport, which is the widget that receives the header's mouse events.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(c) + 5, 5));
                return;
            }
        QFAIL(name);
    };
    clickTitle("MEMBER_ID");
    QCOMPARE(form->PrepareCDS->IndexFieldNames(), QStringLiteral("MEMBER_ID"));
    // A click on the last name adds the first name as a second key, so members who share a last
    // name are still in order.
    clickTitle("LAST_NAME");
    QCOMPARE(form->PrepareCDS->IndexFieldNames(), QStringLiteral("LAST_NAME;FIRST_NAME"));
    // ABEL, member 2, now comes before BAKER, member 1, although the batch listed them the other
    // way round.
    QCOMPARE(form->Data().Rows.front()[0].toInt(), 2);
    // Qt gives no accessor for a table's corner button, so it is found as a button directly under
    // the grid. Restricting the search to direct children keeps out buttons deeper inside.
    auto *corner =
        form->PrepareGrid->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(corner);
    // An empty index takes the sorting away again.
    corner->click();
    QCOMPARE(form->PrepareCDS->IndexFieldNames(), QString());
}

// The batch starts with two rows, so 3 means that the inserted row was kept and 2 that it was
// cancelled.
void ProcessesPrepareDbTest::insertAsksForMember_data()
{
    QTest::addColumn<QString>("answer"); // chosen, nothing, new
    QTest::addColumn<int>("rows");
    QTest::newRow("a member chosen") << "chosen" << 3;
    QTest::newRow("nothing chosen") << "nothing" << 2;
    QTest::newRow("insert button makes no member") << "new" << 2;
}

// Appending a row must open the member search once. A chosen member fills the row from the
// database; any other outcome takes the row away again.
void ProcessesPrepareDbTest::insertAsksForMember()
{
    QFETCH(QString, answer);
    QFETCH(int, rows);
    // The first name is null so that the copying of a null is tested too.
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, "
                                "FIRST_NAME) VALUES (7, 'ID7', 'LOVELACE', NULL)"));
    // The prior local code is stored only here, so finding L12 in the new row proves that the
    // second table was read.
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER_UNION (MEMBER_TABLE_ID, PRIOR_LOCAL_CODE) "
                                "VALUES (7, 'L12')"));
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(QStringLiteral("Other"));
    int searches = 0;
    // Takes the place of running the search dialog, which would wait for a user. The result tells
    // the window whether a member was chosen.
    form->RunMemberSearch = [&](TzbvDBLookupDlg &search) {
        ++searches;
        if (answer == QLatin1String("new")) {
            // Presses the dialog's insert button and then reports no choice, so the batch must
            // stay at two rows.
            search.OnInsertBtnClick(nullptr);
            return false;
        }
        if (answer == QLatin1String("nothing"))
            return false;
        // Hands over a dataset with just the number and last name. The ID7 and L12 checked below
        // must therefore have been read from the tables by the member's number.
        TzbvSQLDataSet chosen;
        chosen.SetDatabaseName(framework::MainDatabaseName);
        chosen.SQL().SetText(QStringLiteral(
            "SELECT MEMBER_TABLE_ID, LAST_NAME FROM MEMBER WHERE MEMBER_TABLE_ID = 7"));
        chosen.Open();
        search.fSearchDone(&chosen);
        return true;
    };
    QCOMPARE(form->MemberSearchDlg->Caption(), QStringLiteral("Member Search"));
    form->PrepareCDS->Append();
    QCOMPARE(searches, 1);
    // A row still being inserted may not be in RecordCount yet, so it is added while the dataset
    // is in insert state. With a chosen member this must come to 3; a cancelled insert leaves 2
    // and no insert state.
    QCOMPARE(form->PrepareCDS->RecordCount() + (form->PrepareCDS->State() == dsInsert ? 1 : 0),
             rows);
    const PreparedData data = form->Data();
    // Data() must give the same number of rows as the dataset.
    QCOMPARE(int(data.Rows.size()), rows);
    if (answer != QLatin1String("chosen"))
        return;
    const int row = rowOf(*form, 7);
    QVERIFY(row >= 0);
    const std::vector<QVariant> &r = data.Rows[size_t(row)];
    // MEMBER's columns first, MEMBER_UNION's where MEMBER has none; nulls stay empty.
    QCOMPARE(r[1].toString(), QStringLiteral("ID7"));
    QCOMPARE(r[2].toString(), QStringLiteral("LOVELACE"));
    QVERIFY(r[3].isNull() || r[3].toString().isEmpty());
    QCOMPARE(r[4].toString(), QStringLiteral("L12"));
    QVERIFY(r[5].isNull() || r[5].toString().isEmpty());
}

// Checks that the button works on the current row's member, and that the member window's services
// are called in a fixed order: pending address updates, then the record, then the buttons.
void ProcessesPrepareDbTest::memberButton()
{
    PrepareTestServices services;
    TUnionWindowServices *previous = UnionWindowServices();
    SetUnionWindowServices(&services);
    // A failed check returns from the test at once, so the restoring is tied to leaving the scope.
    // The guard is declared after the services object and so runs before that object is destroyed.
    const auto restore = qScopeGuard([previous] { SetUnionWindowServices(previous); });
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(QStringLiteral("Other"));
    // Moves off the first row, so a button that took the batch's first member would be caught.
    form->PrepareCDS->Last();
    const QString member =
        form->PrepareCDS->FieldByName(QStringLiteral("MEMBER_TABLE_ID"))->AsString();
    form->MemberButton->Click();
    QCOMPARE(services.calls,
             QStringList({QStringLiteral("verify"), member, QStringLiteral("buttons")}));
    // The button has opened a member window that this test does not own. It is deleted here so
    // that no later lookup by type finds it.
    QVERIFY(TFormUtility::GetForm(FindFormType(QStringLiteral("TMemberForm"))));
    delete TFormUtility::GetForm(FindFormType(QStringLiteral("TMemberForm")));
}

// Six sick months allow the transfer and five do not. Under Sick Dues the two general items are
// hidden as well, so the five-month member has no visible item at all.
void ProcessesPrepareDbTest::gridMenu_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("member");
    QTest::addColumn<QString>("items"); // the visible items, joined by '|'
    QTest::newRow("any batch") << "Other" << 1 << "Open As Spreadsheet|Export";
    QTest::newRow("sick dues, six months") << "Sick Dues" << 1 << "Transfer To Long Term Sick";
    QTest::newRow("sick dues, five months") << "Sick Dues" << 2 << "";
}

// Checks for one row both the menu and the colour of the sick months cell, which have to agree on
// who may be transferred.
void ProcessesPrepareDbTest::gridMenu()
{
    QFETCH(QString, code);
    QFETCH(int, member);
    QFETCH(QString, items);
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(code);
    // The menu depends on the current record, so the row must be chosen before the popup handler
    // runs.
    QVERIFY(form->PrepareCDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), member));
    QCOMPARE(form->PrepareGrid->PopupMenu(), form->PrepareMenu);
    // Calls the handler directly, which sets the items' visibility without putting a menu on
    // screen.
    form->PrepareMenu->OnPopup(form->PrepareMenu);
    // The items are gone through in a fixed order, and the hotkey marks are removed from the
    // captions so that the joined text can be compared.
    QStringList shown;
    for (TMenuItem *item : {form->OpenAsSpreadsheet1, form->Export1, form->TransferToLongTermSick1})
        if (item->Visible())
            shown << StripHotkey(item->Caption());
    QCOMPARE(shown.join(QLatin1Char('|')), items);

    // The sick months of a member who may be transferred are painted yellow.
    const DataSetTableModel *model = form->PrepareGrid->Model();
    int months = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c)->FieldName() == QLatin1String("SICK_MONTHS_PAID"))
            months = c;
    const QModelIndex cell = model->index(rowOf(*form, member), months);
    // The cell is painted by the grid's own delegate into a small white image, so its colour can
    // be read without showing the window. The pixel tested lies near the corner, in the
    // background.
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        form->PrepareGrid->itemDelegateForIndex(cell)->paint(&painter, option, cell);
    }
    // Expects yellow only for the six-month member under Sick Dues. The Other case has visible
    // items but is ruled out by its code, and the five-month case by its empty list.
    QCOMPARE(QColor(image.pixel(2, 2)) == QColor(Qt::yellow), !items.isEmpty() && code != "Other");
    if (const QString dir = qEnvironmentVariable("TH_SCREENSHOT_DIR");
        !dir.isEmpty() && QTest::currentDataTag() == QLatin1String("sick dues, six months")) {
        form->show();
        QCoreApplication::processEvents();
        form->grab().save(QDir(dir).filePath(QStringLiteral("autoactivity-sickdues.png")));
    }
}

// Goes through the transfer refused, the transfer accepted, and a batch from which no date can be
// worked out.
void ProcessesPrepareDbTest::transferToLongTermSick()
{
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME) "
                                "VALUES (1, 'ID1', 'BAKER')"));
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(ltsmsg::SDefinitionCode);
    QVERIFY(form->PrepareCDS->Locate(QStringLiteral("MEMBER_TABLE_ID"), 1));

    // No: nothing written, the row stays.
    m_prompts.expectMessage(mrNo, ltsmsg::ConfirmTransfer(EncodeDate(2024, 7, 15)));
    // The prompt offers 2024-07-15: the member's effective date of 2024-01-15 plus the six sick
    // months.
    form->TransferToLongTermSick1->Click();
    QCOMPARE(form->PrepareCDS->RecordCount(), 2);
    QCOMPARE(m_rows->value(QStringLiteral("SELECT COUNT(*) FROM MEMBER_TRANSACTION")),
             QStringLiteral("0"));

    // The question names only the month, 07/2024; the full date is checked in the stored row
    // below.
    m_prompts.expectMessage(mrYes, QStringLiteral("add a new \"SI\" activity effective 07/2024?"));
    m_prompts.expectMessage(mrOk, ltsmsg::SComplete);
    form->TransferToLongTermSick1->Click();
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    // Only the transferred member leaves the batch, so one of the two rows remains.
    QCOMPARE(form->PrepareCDS->RecordCount(), 1);
    QCOMPARE(rowOf(*form, 1), -1);
    // Joins the columns into one text, so a null in one of them also fails the comparison. The
    // effective date is the one worked out from the sick months, while the transaction date is the
    // day of the run.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT MEMBER_TABLE_ID || '/' || ACTIVITY_CODE || '/' || TRIM(COMMENTS) || '/' "
                 "|| CAST(EFFECTIVE_DATE AS DATE) || '/' || CAST(TRANSACTION_DATE AS DATE) FROM "
                 "MEMBER_TRANSACTION")),
             QStringLiteral("1/SI/Transferred from SS/2024-07-15/") +
                 Date().toDate().toString(Qt::ISODate));

    // Without the effective date column the transfer cannot work out its date.
    PreparedData noDate = sickBatch();
    // Position 7 is DUES_TYPE_EFFECTIVE_DATE. It is removed from the columns and from each row
    // alike, so the remaining values still stand under their own columns.
    noDate.Columns.erase(noDate.Columns.begin() + 7);
    for (auto &row : noDate.Rows)
        row.erase(row.begin() + 7);
    std::unique_ptr<TAutoActivityPrepareForm> other = newPrepare(ltsmsg::SDefinitionCode, noDate);
    // The handler is called directly so that the exception comes straight to the test. This check
    // covers only the type, so the call is made a second time below to compare the message.
    QVERIFY_THROWS_EXCEPTION(Exception, other->TransferToLongTermSickClick());
    try {
        other->TransferToLongTermSickClick();
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), ltsmsg::SNoEffectiveDate);
    }
}

void ProcessesPrepareDbTest::editionReports_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::newRow("reimburse") << "Reimburse"
                               << "ReimburseOtherLodge.kzw";
    QTest::newRow("sick dues") << "Sick Dues"
                               << "AllSickMembers.kzw";
    QTest::newRow("sick deaths") << "Sick Deaths"
                                 << "LongTermSick.kzw";
}

// Replaces the running of a report by noting its file name. Comparing with a list of one name also
// shows that the button ran a single report.
void ProcessesPrepareDbTest::editionReports()
{
    QFETCH(QString, code);
    QFETCH(QString, file);
    std::unique_ptr<TAutoActivityPrepareForm> form = newPrepare(code);
    QStringList run;
    form->RunReport = [&run](const QString &f) { run << f; };
    form->ReportButton->Click();
    QCOMPARE(run, QStringList(file));
}

// The member is charged through 2024-01-31. Up to April that leaves February, March and April,
// three charges; two from February end at March. A charge without periods makes one charge for
// each unit and leaves the date for DU at 2024-01-31.
void ProcessesPrepareDbTest::separateCharges_data()
{
    QTest::addColumn<QString>("chargeCode");
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("charges"); // quantity@period end, in charge order
    QTest::addColumn<QString>("newThru");
    // The methods travel through the data table as plain integers and are cast back in the test.
    const int up = int(processes::TAutoChargeMethod::cmContToPeriod);
    const int from = int(processes::TAutoChargeMethod::cmContFromPeriod);
    const int none = int(processes::TAutoChargeMethod::cmNonDate);
    QTest::newRow("up to April from January")
        << "DU" << up << 1 << "1@2024-02-29,1@2024-03-31,1@2024-04-30"
        << "2024-04-30";
    QTest::newRow("two from February") << "DU" << from << 2 << "1@2024-02-29,1@2024-03-31"
                                       << "2024-03-31";
    QTest::newRow("not period-based") << "FE" << none << 2 << "1@-,1@-"
                                      << "2024-01-31";
}

// Runs an automatic charge for one member with separate charges, then checks the charges made,
// their total and the date charged through.
void ProcessesPrepareDbTest::separateCharges()
{
    QFETCH(QString, chargeCode);
    QFETCH(int, method);
    QFETCH(int, quantity);
    QFETCH(QString, charges);
    QFETCH(QString, newThru);
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME) "
                                "VALUES (1, 'ID1', 'BAKER')"));
    // Written for DU even when FE is charged, so that the last check can show the date left
    // untouched.
    m_rows->exec(QStringLiteral("INSERT INTO MEMBER_PAYMENT_DATE (MEMBER_TABLE_ID, CHARGE_CODE, "
                                "CHARGE_THRU_DATE, PAID_THRU_DATE) VALUES (1, 'DU', "
                                "'2024-01-31', '2024-01-31')"));
    // The period-based charge also selects the dates charged and paid through; the other gets by
    // with the member's number. The DU query contains quotes, which is why it is passed as a
    // parameter below and not pasted into the INSERT.
    const QString query = chargeCode == QLatin1String("DU")
                              ? QStringLiteral("SELECT MEMBER.MEMBER_TABLE_ID, "
                                               "MEMBER_PAYMENT_DATE.CHARGE_THRU_DATE, "
                                               "MEMBER_PAYMENT_DATE.PAID_THRU_DATE FROM MEMBER "
                                               "JOIN MEMBER_PAYMENT_DATE ON "
                                               "MEMBER_PAYMENT_DATE.MEMBER_TABLE_ID = "
                                               "MEMBER.MEMBER_TABLE_ID WHERE "
                                               "MEMBER_PAYMENT_DATE.CHARGE_CODE = 'DU'")
                              : QStringLiteral("SELECT MEMBER_TABLE_ID FROM MEMBER");
    m_rows->exec(QStringLiteral("INSERT INTO AUTO_CHARGE (AUTO_CHARGE_CODE, DESCRIPTION, "
                                "CHARGE_CODE, CHARGE_QUERY, METHOD) VALUES ('AC', 'Dues', ?, ?, "
                                "'N')"),
                 {chargeCode, query});
    TChargeCalcForm calc;
    BindChargeCalcToDatabase(calc);
    // The object name must match the CALC_NAME in the charge type items, since that is how the
    // charge finds its calculation. A constant 10 makes the total easy to check.
    auto *ten = new TzbvConstantCalc(&calc);
    ten->setObjectName(QStringLiteral("PrTen"));
    ten->ConstantValue = Decimal(10);
    processes::AutoChargeRun run(m_c->database->Attachment(), calc);
    run.LoadDefinition(QStringLiteral("AC"), query);
    // Fixes the day, so the result does not depend on when the test is run.
    run.Today = [] { return EncodeDate(2024, 4, 20); };
    // Asks for one charge of quantity 1 for each period or unit; the expected lists in the data
    // table rest on this setting.
    run.ChargeQuantityMethod = processes::TChargeQuantityMethod::cqmSeparate;
    run.CheckQuery();
    processes::AutoChargeAnswers answers;
    answers.ChargeMethod = processes::TAutoChargeMethod(method);
    // For the method that counts from a period this is the first one to charge, February; for the
    // method that goes up to a period it is the last, April. The case without periods is given
    // April too, yet its charges must have no period.
    answers.Period = method == int(processes::TAutoChargeMethod::cmContFromPeriod)
                         ? EncodeDate(2024, 2, 29)
                         : EncodeDate(2024, 4, 30);
    answers.Quantity = quantity;
    answers.ChargeDateTime = TDateTime::fromDateTime(QDateTime(QDate(2024, 4, 20), QTime(9, 0)));
    // The result counts members and not charges: it is 1 even where three charges are made.
    QCOMPARE(run.Run(answers, run.CountMembers(answers)), 1);
    QVERIFY(run.Errors.empty());
    // Turns the charges into one line, with '-' in place of a missing period, so that number,
    // quantity, period and order are checked together.
    QCOMPARE(m_rows->value(QStringLiteral(
                 "SELECT LIST(CHARGE_QUANTITY || '@' || COALESCE(CAST(CAST(CHARGE_PERIOD AS "
                 "DATE) AS VARCHAR(10)), '-'), ',') FROM (SELECT * FROM CHARGE ORDER BY "
                 "CHARGE_DATE)")),
             charges);
    // The expected total is 10 for each charge, and there is one more charge than there are
    // commas. Three charges have two commas: 10 * 2 + 10 = 30.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT SUM(CHARGE_AMOUNT) FROM CHARGE")),
             QString::number(10 * charges.count(QLatin1Char(',')) + 10));
    // The date must have moved to the end of the last period charged, or stayed where it was for
    // FE.
    QCOMPARE(m_rows->value(QStringLiteral("SELECT CAST(CHARGE_THRU_DATE AS DATE) FROM "
                                          "MEMBER_PAYMENT_DATE WHERE CHARGE_CODE = 'DU'")),
             newThru);
}

QTEST_MAIN(ProcessesPrepareDbTest)
#include "tst_processes_prepare_db.moc"
