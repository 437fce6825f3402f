// The charge type and charge item editors on a real database: the one-calc dataset, the two
// levels of rate calcs, the chooser's changes, new items from the charge tree, and edits of
// stored rows in the charge editor.

#include "dues/setup/ChargeEdit.h"
#include "dues/setup/ChargeItemEdit.h"
#include "dues/setup/zbvCalcChooser.h"
#include "dues/setup/zbvCalcDataset.h"
#include "dues/tests/ChargeSetupTestSupport.h"
#include "platform/core/ScriptedPromptService.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Drives the charge setup editors through their datasets, buttons and trees, then checks the
// result in the calcs and in the database. The database, connection and prompt service last for
// the whole run, while each test gets cleared charge setup and a new calc catalogue. Tests of the
// item editor alone hand it that catalogue directly. Tests of the charge editor load a JSON copy
// into the editor's own CalcForm, so changed calcs must be looked for in the stored form and not
// in m_form.
class DuesChargeItemsDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void oneCalcDatasetHoldsEditsUntilPost();
    void firstLevelFollowsTheItemsCalc_data();
    void firstLevelFollowsTheItemsCalc();
    void secondLevelChangesThroughTheChooser();
    void treeNewItemAndTypeEditorWrite();
    void chargeEditorWritesEditedStoredRows();

private:
    void exec(const QString &sql);
    QString value(const QString &sql);
    void addCharge(const QString &code, const QString &calcName, const QString &ioCode,
                   int items = 1);
    void shot(QWidget *widget, const QString &name);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    // Installed by raw pointer as the prompt service, so it has to be taken out again before this
    // object is destroyed.
    ScriptedPromptService m_prompts;
    // Owned by the test: init makes it and cleanup deletes it. An item editor only borrows it, so
    // the tests delete the editor before they end.
    TChargeCalcCatalogue *m_form = nullptr;
};

void DuesChargeItemsDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
    SetPromptService(&m_prompts);
}

void DuesChargeItemsDbTest::cleanupTestCase()
{
    // Taken out first, so nothing that runs during the teardown below can reach the scripted
    // service.
    SetPromptService(nullptr);
    m_c.reset();
    m_db.reset();
}

void DuesChargeItemsDbTest::init()
{
    // Expectations and reports left by an earlier test must not count in this one.
    m_prompts.clear();
    chargesetuptest::clearChargeSetup(*m_db);
    // The shared calcs, R2 with a second item without a sub-calc, and M1 a programmed calc.
    m_form = chargesetuptest::newCalcForm();
    // The return value is ignored because the new item is wanted empty: its Calc stays null, which
    // gives the tests a list row without a second level.
    qobject_cast<TzbvRangeCalc *>(m_form->FindCalc(QStringLiteral("R2")))->List().Add();
    auto *m1 = new TzbvMethodCalc(m_form);
    m1->SetName(QStringLiteral("M1"));
}

void DuesChargeItemsDbTest::cleanup()
{
    delete m_form;
    m_form = nullptr;
    // This check comes last because a failing QVERIFY2 returns at once, and the catalogue would
    // then not be deleted. A prompt that no test announced makes the test fail here.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void DuesChargeItemsDbTest::exec(const QString &sql)
{
    chargesetuptest::exec(*m_db, sql);
}

QString DuesChargeItemsDbTest::value(const QString &sql)
{
    return chargesetuptest::value(*m_db, sql);
}

void DuesChargeItemsDbTest::addCharge(const QString &code, const QString &calcName,
                                      const QString &ioCode, int items)
{
    chargesetuptest::addCharge(*m_db, code, calcName, ioCode, items);
}

// Does nothing unless TH_SHOTS names a folder, so normal runs take no pictures. The window must be
// on screen before it is grabbed. A failing QVERIFY here marks the test as failed but returns only
// from this helper, so the caller goes on.
void DuesChargeItemsDbTest::shot(QWidget *widget, const QString &name)
{
    if (!qEnvironmentVariableIsSet("TH_SHOTS"))
        return;
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QVERIFY(widget->grab().save(QDir(qEnvironmentVariable("TH_SHOTS")).filePath(name)));
}

// ---------------------------------------------------------------------------------------------

void DuesChargeItemsDbTest::oneCalcDatasetHoldsEditsUntilPost()
{
    TzbvOneCalcDataset ds;
    // Watches the dataset's model signals and indexes through all the steps below, so a wrong row
    // insert or reset fails the test even where no compare looks at it.
    QAbstractItemModelTester tester(&ds);
    // The dataset has a row only while it has a calc: none at first, one after SetCalcObject.
    QCOMPARE(ds.rowCount(), 0);
    auto *c1 = qobject_cast<TzbvConstantCalc *>(m_form->FindCalc(QStringLiteral("C1")));
    ds.SetCalcObject(c1);
    QCOMPARE(ds.rowCount(), 1);
    QCOMPARE(ds.Value(QStringLiteral("Constant")).toDouble(), 12.5);
    QCOMPARE(ds.headerData(ds.FieldNames().indexOf(QStringLiteral("LookupType")), Qt::Horizontal)
                 .toString(),
             QStringLiteral("Range/Case Type"));

    ds.SetValue(QStringLiteral("Constant"), QStringLiteral("20"));
    ds.SetValue(QStringLiteral("Description"), QStringLiteral("Twenty"));
    // The edit lives in the dataset's buffer, so the calc still holds 12.5. Cancel drops the
    // buffer and the field shows 12.5 again.
    QCOMPARE(c1->ConstantValue.toString(), Decimal::fromString(QStringLiteral("12.5")).toString());
    ds.Cancel();
    QCOMPARE(ds.Value(QStringLiteral("Constant")).toDouble(), 12.5);
    ds.SetValue(QStringLiteral("Constant"), QStringLiteral("20"));
    ds.SetValue(QStringLiteral("UseMax"), true);
    ds.SetValue(QStringLiteral("Max"), QStringLiteral("18"));
    ds.Post();
    QCOMPARE(c1->ConstantValue.toString(), Decimal(20).toString());
    QVERIFY(c1->UseMax);
    // The maximum limits the result and not the stored constant: ConstantValue is 20, but with
    // UseMax on and Max 18 the base value is 18.
    QCOMPARE(c1->GetBaseValue().toString(), Decimal(18).toString());

    // A lookup calc: type 0 keeps the calc's type; the source and field are written.
    auto *r1 = qobject_cast<TzbvRangeCalc *>(m_form->FindCalc(QStringLiteral("R1")));
    ds.SetCalcObject(r1);
    QCOMPARE(ds.Value(QStringLiteral("LookupType")).toInt(), int(ftInteger));
    // A range calc has no constant, so the field yields an invalid variant and not zero.
    QVERIFY(!ds.Value(QStringLiteral("Constant")).isValid());
    ds.SetValue(QStringLiteral("LookupType"), 0);
    ds.SetValue(QStringLiteral("DatasourceName1"), QStringLiteral("MemberDS"));
    ds.SetValue(QStringLiteral("FieldName1"), QStringLiteral("MEMBER_DIVISION_CODE"));
    ds.Post();
    QCOMPARE(r1->LookupType, ftInteger);
    // The data source and field names are joined into one lookup field, with MemberDS turned into
    // the prefix MEMBER.
    QCOMPARE(r1->LookupField1(), QStringLiteral("MEMBER.MEMBER_DIVISION_CODE"));
}

// The last three columns say which parts must be shown. The second group needs a sub-calc in the
// current list row. The add button goes with range and case calcs, whether or not the row already
// has a sub-calc. A page of -1 means that no calc page is shown.
void DuesChargeItemsDbTest::firstLevelFollowsTheItemsCalc_data()
{
    QTest::addColumn<QString>("calcName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("lookupPanel");
    QTest::addColumn<bool>("secondGroup");
    QTest::addColumn<bool>("addSecond");
    using F = TCustomChargeItemEditForm;
    QTest::newRow("constant") << "C1"
                              << "Constant Rate" << int(F::ConstantCalcPage) << false << false
                              << false;
    QTest::newRow("range, sub-calc in row 1")
        << "R2"
        << "Range Lookup" << int(F::RangeCalcPage) << true << true << true;
    QTest::newRow("range, no sub-calc")
        << "R1"
        << "Range Lookup" << int(F::RangeCalcPage) << true << false << true;
    QTest::newRow("case") << "K1"
                          << "Case Lookup" << int(F::CaseCalcPage) << true << false << true;
    QTest::newRow("programmed") << "M1"
                                << "Programmed" << int(F::MethodCalcPage) << false << false
                                << false;
    // An empty calc name stands for an item without a calc. The type label must then say Unknown,
    // and the pages are hidden.
    QTest::newRow("no calc") << ""
                             << "Unknown" << -1 << false << false << false;
}

void DuesChargeItemsDbTest::firstLevelFollowsTheItemsCalc()
{
    QFETCH(QString, calcName);
    QFETCH(QString, kind);
    QFETCH(int, page);
    QFETCH(bool, lookupPanel);
    QFETCH(bool, secondGroup);
    QFETCH(bool, addSecond);
    addCharge(QStringLiteral("T1"), calcName, QStringLiteral("40"));
    auto *form = TForm::Create<TChargeItemEditForm>(nullptr);
    // The catalogue is handed over before EditItem, since the item row holds only the calc's name
    // and the calc itself has to come from here.
    form->SetCalcForm(m_form);
    form->show();
    form->EditItem(QStringLiteral("T1"), 1);
    QCOMPARE(form->Level1TypeLabel->text(), QStringLiteral("Type: ") + kind);
    // isHidden tells a widget's own state. isVisible would also be false when the widget sits on a
    // tab that is not in front.
    QCOMPARE(!form->Level1CalcPages->isHidden(), page >= 0);
    if (page >= 0)
        QCOMPARE(form->Level1CalcPages->currentIndex(), page);
    QCOMPARE(!form->Level1LookupPanel->isHidden(), lookupPanel);
    QCOMPARE(!form->Level2Group->isHidden(), secondGroup);
    QCOMPARE(!form->AddSecondButton->isHidden(), addSecond);
    if (secondGroup) {
        // The first list row's sub-calc is the second level; the next row has none.
        QCOMPARE(form->Level2TypeLabel->text(), QStringLiteral("Type: Constant Rate"));
        QCOMPARE(form->Level2Calc(), m_form->FindCalc(QStringLiteral("C1")));
        // Moving to the next list row must refresh the second level at once, without opening the
        // item again.
        form->SelectLevel1ListRow(1);
        QVERIFY(form->Level2Group->isHidden());
        QVERIFY(!form->AddSecondButton->isHidden());
    }
    delete form;
}

// One item is taken through a chain of changes, and each step starts from the state the last one
// left. R2 begins with two list rows, the first with C1 as its sub-calc.
void DuesChargeItemsDbTest::secondLevelChangesThroughTheChooser()
{
    addCharge(QStringLiteral("T1"), QStringLiteral("R2"), QStringLiteral("40"));
    auto *form = TForm::Create<TChargeItemEditForm>(nullptr);
    form->SetCalcForm(m_form);
    form->show();
    form->EditItem(QStringLiteral("T1"), 1);
    auto *r2 = qobject_cast<TzbvRangeCalc *>(m_form->FindCalc(QStringLiteral("R2")));

    // Insert adds an item to the first-level list, Ctrl+Delete removes the current one.
    QTest::keyClick(form->Level1RangeGrid, Qt::Key_Insert);
    // The list had two items, so the new one is the third and becomes the current row, index 2.
    // Removing it brings the count back to two.
    QCOMPARE(r2->List().Count(), 3);
    QCOMPARE(form->Level1ListRow(), 2);
    QTest::keyClick(form->Level1RangeGrid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(r2->List().Count(), 2);
    // The second-level changes below act on the current list row, so the row with the sub-calc is
    // selected again after the delete.
    form->SelectLevel1ListRow(0);

    // "No Calculation" for the second level clears the row's sub-calc and hides the group.
    QList<bool> allowedNil;
    // Takes the place of running the dialog: it makes the choice, accepts, and returns true for a
    // confirmed choice. Without it the test would wait for a user.
    form->RunChooser = [&allowedNil](TCalcChooserDlg &chooser) {
        allowedNil << chooser.HasAction(TCalcChooserDlg::NoCalculation);
        chooser.SetAction(TCalcChooserDlg::NoCalculation);
        chooser.accept();
        return true;
    };
    QCOMPARE(form->Level1ListRow(), 0);
    form->ChangeLevel2Calc();
    // The cleared sub-calc is checked in the dataset and in the calc's own list, since both must
    // agree before anything is posted.
    QVERIFY(form->Level1RangeCalcDataset->Value(0, QStringLiteral("Calc")).isNull());
    QVERIFY(!r2->List().Items(0)->Calc());
    QVERIFY(form->Level2Group->isHidden());
    QVERIFY(!form->AddSecondButton->isHidden());

    // "Add Second Calculation" gives the row a new case calc and edits it in the second group.
    form->AddSecondCalculation();
    // Taken from the list item itself and not from the dataset, so the description checks below
    // see the real calc and not an edit buffer.
    TzbvCustomCalc *sub = r2->List().Items(0)->Calc();
    QVERIFY(qobject_cast<TzbvCaseCalc *>(sub));
    QVERIFY(sub->Name().startsWith(QStringLiteral("CaseLookup_")));
    QCOMPARE(form->Level1RangeCalcDataset->InsertType, itCase);
    QVERIFY(!form->Level2Group->isHidden());
    QCOMPARE(form->Level2TypeLabel->text(), QStringLiteral("Type: Case Lookup"));
    QCOMPARE(form->Level2CalcPages->currentIndex(), int(TCustomChargeItemEditForm::CaseCalcPage));
    form->Pages->setCurrentIndex(2);
    shot(form, QStringLiteral("chargeitemeditor-twolevels.png"));
    // Its description is written by the item's post, not before.
    form->Level2CalcDataset->SetValue(QStringLiteral("Description"), QStringLiteral("By port"));
    QVERIFY(sub->Description.isEmpty());
    form->PostButton->click();
    QCOMPARE(sub->Description, QStringLiteral("By port"));

    // The initial "Change" offers no "No Calculation"; choosing K1 writes the item's CALC_NAME.
    form->RunChooser = [&allowedNil](TCalcChooserDlg &chooser) {
        allowedNil << chooser.HasAction(TCalcChooserDlg::NoCalculation);
        chooser.SetAction(TCalcChooserDlg::ReuseExistingCalculation);
        // The row is found by name, so the test does not depend on the order of the chooser's
        // list. It must be selected before accept.
        for (int r = 0; r < chooser.CalcDS->rowCount(); ++r)
            if (chooser.CalcDS->Value(r, QStringLiteral("CALC_NAME")) == QLatin1String("K1"))
                chooser.SelectCalcRow(r);
        chooser.accept();
        return true;
    };
    form->ChangeLevel1Calc();
    QCOMPARE(form->Level1TypeLabel->text(), QStringLiteral("Type: Case Lookup"));
    // The same chooser handler is still set, so the date calc also becomes K1. That is why both
    // columns read K1/K1 after the post.
    form->ChooseDateCalc();
    form->PostButton->click();
    QCOMPARE(value(QStringLiteral("select CALC_NAME || '/' || DATE_VARIABLE_CALC_NAME from "
                                  "CHARGE_TYPE_ITEM where CHARGE_CODE = 'T1'")),
             QStringLiteral("K1/K1"));
    QCOMPARE(allowedNil, (QList<bool>{true, false, true}));

    // An edit left unposted is written when the editor closes.
    form->Level1CalcDataset->SetValue(0, QStringLiteral("DESCRIPTION"), QStringLiteral("Closing"));
    // Closing must write the row but does not delete the form, so the test still does that itself.
    form->close();
    QCOMPARE(value(QStringLiteral("select DESCRIPTION from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                                  "'T1'")),
             QStringLiteral("Closing"));
    delete form;
}

// Goes from a new item to an edited charge and then to a new charge in one editor. The counts
// build on each other: three items become four, and one charge becomes two.
void DuesChargeItemsDbTest::treeNewItemAndTypeEditorWrite()
{
    addCharge(QStringLiteral("T3"), QStringLiteral("C1"), QStringLiteral("50"), 3);
    auto *editor = TForm::Create<TChargeEditForm>(nullptr);
    // Loads a copy, so a calc made in this editor does not appear in m_form.
    editor->CalcForm->LoadJson(m_form->ToJson());
    editor->ShowPage(TCustomChargeEditForm::AdvancedPage);
    QAbstractItemModel *tree = editor->ChargeTree->model();
    // Selects the third item under the first charge. The new item must go to the charge above the
    // selected item, not below the item itself.
    editor->ChargeTree->setCurrentIndex(tree->index(2, 0, tree->index(0, 0)));

    // A new item under a charge of three items is item 4 with a new constant calc.
    TChargeItemEditForm *item = editor->NewTreeItem();
    QVERIFY(item);
    // The number follows the charge's existing items: after 1, 2 and 3 comes 4. It is already set
    // before the post.
    QCOMPARE(item->Level1CalcDataset->Value(0, QStringLiteral("ITEM_NUMBER")).toInt(), 4);
    const QString calcName =
        item->Level1CalcDataset->Value(0, QStringLiteral("CALC_NAME")).toString();
    QVERIFY(calcName.startsWith(QStringLiteral("ConstantRate_")));
    QCOMPARE(item->Level1TypeLabel->text(), QStringLiteral("Type: Constant Rate"));
    item->Level1CalcDataset->SetValue(0, QStringLiteral("DESCRIPTION"), QStringLiteral("Extra"));
    // The rate is typed into the item's dataset but belongs to the new calc, so it is checked in
    // the stored catalogue and not in the item row.
    item->Level1CalcDataset->SetValue(0, QStringLiteral("ConstantValue"), QStringLiteral("7.25"));
    item->Pages->setCurrentIndex(2);
    shot(item, QStringLiteral("chargeitemeditor.png"));
    item->PostButton->click();
    // The test never sets ACTIVE_CHARGE or DATE_VARIABLE_TYPE, so T and N here are the defaults a
    // new item gets.
    QCOMPARE(value(QStringLiteral("select DESCRIPTION || '/' || CALC_NAME || '/' || ACTIVE_CHARGE "
                                  "|| '/' || DATE_VARIABLE_TYPE from CHARGE_TYPE_ITEM where "
                                  "CHARGE_CODE = 'T3' and ITEM_NUMBER = 4")),
             QStringLiteral("Extra/") + calcName + QStringLiteral("/T/N"));
    // The new calc was saved with the calc form, and the tree shows the new item.
    TChargeCalcCatalogue stored;
    // Read from the database into an empty catalogue, so the calc can only be found if the post
    // really saved it.
    stored.LoadJson(*framework::ReadCustomFormResource(SChargeCalcFormClassName,
                                                       m_c->database->DatabaseName()));
    auto *calc = qobject_cast<TzbvConstantCalc *>(stored.FindCalc(calcName));
    QVERIFY(calc);
    QCOMPARE(calc->ConstantValue.toString(),
             Decimal::fromString(QStringLiteral("7.25")).toString());
    QCOMPARE(tree->rowCount(tree->index(0, 0)), 4);

    // The type editor edits a stored charge and writes a new one.
    editor->ChargeTree->setCurrentIndex(tree->index(0, 0));
    // The selected node decides which editor opens. With the charge itself selected it is the type
    // editor; for another kind of form the cast would give null.
    auto *type = qobject_cast<TChargeTypeEditForm *>(editor->EditTreeNode());
    QVERIFY(type);
    // The code is the key of a stored charge and links its items to it, so it cannot be changed
    // here.
    QVERIFY(type->ChargeCodeEdit->isReadOnly());
    QCOMPARE(type->Value(QStringLiteral("DESCRIPTION")).toString(), QStringLiteral("Charge T3"));
    type->SetValue(QStringLiteral("DESCRIPTION"), QStringLiteral("Three items"));
    type->SetValue(QStringLiteral("RESTRICTION_PERIOD"), QStringLiteral("Y"));
    type->SetValue(QStringLiteral("PAID_THRU_FLAGS"), 4129);
    shot(type, QStringLiteral("chargetypeeditor.png"));
    type->PostButton->click();
    QCOMPARE(value(QStringLiteral("select DESCRIPTION || '/' || RESTRICTION_PERIOD || '/' || "
                                  "PAID_THRU_FLAGS from CHARGE_TYPE where CHARGE_CODE = 'T3'")),
             QStringLiteral("Three items/Y/4129"));
    // Posting the charge must leave its items alone, including the one just added.
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                                  "'T3'")),
             QStringLiteral("4"));

    // The type editor that is already open is used again for the new charge, so the pointer stays
    // in use below.
    editor->NewTreeCharge();
    QCOMPARE(type->Value(QStringLiteral("ACTIVE_CHARGE")).toString(), QStringLiteral("T"));
    QCOMPARE(type->Value(QStringLiteral("DATE_VARIABLE_TYPE")).toString(), QStringLiteral("N"));
    // The message has to be expected before the click that raises it. The first post has no charge
    // code and is refused, but the new row stays in the editor, so filling in the code is enough
    // for the second try.
    m_prompts.expectMessage(mrOk, QStringLiteral("requires a value"));
    type->PostButton->click();
    // Typed in lower case and stored in upper case, as the query for NW shows.
    type->SetValue(QStringLiteral("CHARGE_CODE"), QStringLiteral("nw"));
    type->PostButton->click();
    QCOMPARE(value(QStringLiteral("select ACTIVE_CHARGE || DATE_VARIABLE_TYPE from CHARGE_TYPE "
                                  "where CHARGE_CODE = 'NW'")),
             QStringLiteral("TN"));
    // Two top nodes, T3 and NW, show that the tree was refreshed after the post.
    QCOMPARE(tree->rowCount(), 2);
    delete editor;
}

// Both charges use the calc C1. Row 0 of the grid is A1 and row 1 is A2, and the checks below rely
// on that order.
void DuesChargeItemsDbTest::chargeEditorWritesEditedStoredRows()
{
    addCharge(QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("30"));
    addCharge(QStringLiteral("A2"), QStringLiteral("C1"), QStringLiteral("31"));
    auto *form = TForm::Create<TChargeEditForm>(nullptr);
    form->CalcForm->LoadJson(m_form->ToJson());
    form->ShowPage(TCustomChargeEditForm::ConstantPage);
    form->show();
    TzbvCalcDataset *ds = form->ConstantChargeCalcDS;
    QCOMPARE(ds->rowCount(), 2);
    // A stored charge's code is its key: the grid offers no editor for it.
    QWidget *codeEditor = form->ConstantGrid->itemDelegate()->createEditor(
        form->ConstantGrid->viewport(), QStyleOptionViewItem(),
        ds->index(0, ds->ColumnOf(QStringLiteral("CHARGE_CODE"))));
    QVERIFY(!codeEditor);

    // Edits of stored rows are written by Post, even next to a new row; the rate goes into
    // the calc, which is saved with the form.
    ds->SetValue(1, QStringLiteral("DESCRIPTION"), QStringLiteral("Renamed"));
    ds->SetValue(1, QStringLiteral("LOCAL_CODE"), QStringLiteral("L-2"));
    // The rate belongs to the shared calc C1, so editing it in the row of A2 changes it for A1 as
    // well.
    ds->SetValue(1, QStringLiteral("ConstantValue"), QStringLiteral("14"));
    // The index is used again after the post to reach N1, so posting must leave the new row in its
    // place.
    const int row = form->NewRow();
    ds->SetValue(row, QStringLiteral("CHARGE_CODE"), QStringLiteral("N1"));
    ds->SetValue(row, QStringLiteral("IO_CODE"), QStringLiteral("26"));
    form->PostButton->click();
    // IO_CODE was not edited, so its 31 shows that the update kept the other values of the row.
    QCOMPARE(value(QStringLiteral("select C.DESCRIPTION || '/' || I.LOCAL_CODE || '/' || "
                                  "I.IO_CODE from CHARGE_TYPE C join CHARGE_TYPE_ITEM I on "
                                  "I.CHARGE_CODE = C.CHARGE_CODE where C.CHARGE_CODE = 'A2'")),
             QStringLiteral("Renamed/L-2/31"));
    QCOMPARE(value(QStringLiteral("select DESCRIPTION from CHARGE_TYPE where CHARGE_CODE = 'A1'")),
             QStringLiteral("Charge A1"));
    // A1, A2 and the new N1 make three.
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE")), QStringLiteral("3"));
    TChargeCalcCatalogue stored;
    stored.LoadJson(*framework::ReadCustomFormResource(SChargeCalcFormClassName,
                                                       m_c->database->DatabaseName()));
    QCOMPARE(qobject_cast<TzbvConstantCalc *>(stored.FindCalc(QStringLiteral("C1")))
                 ->ConstantValue.toString(),
             Decimal(14).toString());

    // A charge another user deleted meanwhile is reported, not written back.
    exec(QStringLiteral("delete from CHARGE_TYPE where CHARGE_CODE = 'N1'"));
    ds->SetValue(row, QStringLiteral("DESCRIPTION"), QStringLiteral("Gone"));
    m_prompts.expectMessage(mrOk, chargesetup::SChargeGone.arg(QStringLiteral("N1")));
    form->PostButton->click();
    // Still two after the post: the row of N1 must not be inserted again by its pending edit.
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE")), QStringLiteral("2"));

    // An edit left unposted is written when the window closes.
    ds->SetValue(0, QStringLiteral("DESCRIPTION"), QStringLiteral("On close"));
    // No further message is expected here, so a prompt raised while closing would be caught by the
    // check in cleanup.
    form->close();
    QCOMPARE(value(QStringLiteral("select DESCRIPTION from CHARGE_TYPE where CHARGE_CODE = 'A1'")),
             QStringLiteral("On close"));
    delete form;
}

// The editors are widgets, so this test needs a full application object.
QTEST_MAIN(DuesChargeItemsDbTest)
#include "tst_dues_chargeitems_db.moc"
