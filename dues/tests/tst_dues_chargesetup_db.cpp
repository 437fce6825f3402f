// Charge set-up on a real database: the calc item models and chooser, the flag manager, the
// charge editor's rules and the letter-case repair of stored calc names.

#include "dues/setup/ChargeEdit.h"
#include "dues/setup/ChargePropertyManager.h"
#include "dues/setup/ChargeSetupRules.h"
#include "dues/setup/FlagConverter.h"
#include "dues/setup/zbvCalcChooser.h"
#include "dues/setup/zbvCalcDataset.h"
#include "dues/tests/ChargeSetupTestSupport.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

// Tests the charge set-up layer, from calc item models and dialogs down to the charge tables,
// against one test database that all tests share. Before each test the charge rows are cleared and
// a new calc catalogue is built, so a test adds just the charges it needs and then checks both the
// models and the SQL results. Message boxes go to a scripted prompt service: a test announces an
// expected message before the step that raises it, and cleanup fails the test if an unannounced
// one appeared. Database, connection and prompt service are set up once and released in the
// opposite order.
class DuesChargeSetupDbTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test recognises these four slots by name: the TestCase pair runs once around the whole
    // class, while init and cleanup run around each test and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row, so the two must be renamed together.
    void calcDatasetFilterModes_data();
    void calcDatasetFilterModes();
    void calcDatasetInsertCreatesConstant();
    void listInsertNamesSubCalc();
    void listDeleteThenEditKeepsBinding();
    void chooserWithoutNilOption();

    void ioCodeOfNewCharge_data();
    void ioCodeOfNewCharge();
    void ioChargeCannotBeDeleted();
    void newItemNumberIsCountPlusOne();
    void chargeEditorPostsNewFlatRate();

    void flagsOfValue_data();
    void flagsOfValue();
    void flagsToInteger();
    void flagFilters();
    void flagListFile();
    void calcNameRepairLeavesUnknownNames();
    void propertyManagerEditsFlagWords();

private:
    // These helpers stay out of the slots section because Qt Test would run a private slot without
    // arguments as a test.
    void exec(const QString &sql);
    QString value(const QString &sql);
    void addCharge(const QString &code, const QString &calcName, const QString &ioCode,
                   int items = 1);

    // m_c is built on *m_db, so it is declared after it and released first.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    ScriptedPromptService m_prompts;
    // Owned by the fixture: created in init, deleted in cleanup and null between tests. Models and
    // choosers merely borrow it.
    TChargeCalcCatalogue *m_form = nullptr;
};

// The connection needs the database to exist, so the order of the first two lines matters. The
// prompt service is installed before any test can open a dialog.
void DuesChargeSetupDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
    SetPromptService(&m_prompts);
}

// The global prompt service pointer is withdrawn first, since m_prompts is a member and dies with
// this object. The connection then goes before the database it uses.
void DuesChargeSetupDbTest::cleanupTestCase()
{
    SetPromptService(nullptr);
    m_c.reset();
    m_db.reset();
}

// Clearing the prompts drops expectations and records left by the previous test, so a failed test
// cannot spoil the next one.
void DuesChargeSetupDbTest::init()
{
    m_prompts.clear();
    chargesetuptest::clearChargeSetup(*m_db);
    m_form = chargesetuptest::newCalcForm();
}

// The form is deleted before the check because QVERIFY2 returns from the function on failure, and
// the catalogue would then be left behind.
void DuesChargeSetupDbTest::cleanup()
{
    delete m_form;
    m_form = nullptr;
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

void DuesChargeSetupDbTest::exec(const QString &sql)
{
    chargesetuptest::exec(*m_db, sql);
}

QString DuesChargeSetupDbTest::value(const QString &sql)
{
    return chargesetuptest::value(*m_db, sql);
}

// Writes a charge with the given number of items, for example items = 3 makes the next free item
// number 4. The calc name is stored as given, even if no calc bears it.
void DuesChargeSetupDbTest::addCharge(const QString &code, const QString &calcName,
                                      const QString &ioCode, int items)
{
    chargesetuptest::addCharge(*m_db, code, calcName, ioCode, items);
}

// ---------------------------------------------------------------------------------------------

void DuesChargeSetupDbTest::calcDatasetFilterModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("finalOnly");
    QTest::addColumn<QStringList>("shown");
    // "GONE" names no calc: hidden by every mode but cemAll once a calc form is set.
    QTest::newRow("all") << int(cemAll) << false << QStringList{"C1", "K1", "R1", "R2", "GONE"};
    // R2 is the one calc that is not final, so finalOnly drops it here and in the range rows. GONE
    // stays, because cemAll does not hide unresolved names.
    QTest::newRow("all final") << int(cemAll) << true << QStringList{"C1", "K1", "R1", "GONE"};
    QTest::newRow("range") << int(cemRange) << false << QStringList{"R1", "R2"};
    QTest::newRow("range final") << int(cemRange) << true << QStringList{"R1"};
    QTest::newRow("case final") << int(cemCase) << true << QStringList{"K1"};
    QTest::newRow("constant final") << int(cemConstant) << true << QStringList{"C1"};
}

// Adds five charges with one item each, A1 to A5, and compares the calc names left after
// filtering. Ordering by CHARGE_CODE fixes the sequence as C1, K1, R1, R2, GONE, so whole lists
// can be compared and row 0 is C1 whenever C1 is shown.
void DuesChargeSetupDbTest::calcDatasetFilterModes()
{
    QFETCH(int, mode);
    QFETCH(bool, finalOnly);
    QFETCH(QStringList, shown);
    addCharge(QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("30"));
    addCharge(QStringLiteral("A2"), QStringLiteral("K1"), QStringLiteral("31"));
    addCharge(QStringLiteral("A3"), QStringLiteral("R1"), QStringLiteral("32"));
    addCharge(QStringLiteral("A4"), QStringLiteral("R2"), QStringLiteral("33"));
    addCharge(QStringLiteral("A5"), QStringLiteral("GONE"), QStringLiteral("34"));

    TzbvCalcDataset ds;
    // The tester follows the model's signals from here on and fails the test if they contradict
    // the row structure, so it is attached before the model is filled or filtered.
    QAbstractItemModelTester tester(&ds);
    ds.CalcObjectFieldName = QStringLiteral("CALC_NAME");
    ds.CalcEditMode = TzbvCalcEditMode(mode);
    ds.FinalCalcsOnly = finalOnly;
    ds.Open(QStringLiteral("select * from CHARGE_TYPE_ITEM order by CHARGE_CODE"),
            m_c->database->DatabaseName());
    QCOMPARE(ds.rowCount(), 5); // no calc form: every row
    // Filtering starts only with the calc form, because the kind and finality of a calc are known
    // there and not in the table. The row count may shrink from 5, for example to 1 for "range
    // final".
    ds.SetCalcForm(m_form);
    QStringList names;
    for (int r = 0; r < ds.rowCount(); ++r)
        names << ds.Value(r, QStringLiteral("CALC_NAME")).toString();
    QCOMPARE(names, shown);
    // The extra columns mirror the row's calc.
    if (shown.first() == QLatin1String("C1"))
        QCOMPARE(ds.Value(0, QStringLiteral("ConstantValue")).toDouble(), 12.5);
}

// Inserts into an empty result set, since init has cleared the charges. The insert must create the
// calc in m_form, write its name into the row and report it through OnNewCalc exactly once.
void DuesChargeSetupDbTest::calcDatasetInsertCreatesConstant()
{
    TzbvCalcDataset ds;
    QAbstractItemModelTester tester(&ds);
    ds.CalcObjectFieldName = QStringLiteral("CALC_NAME");
    ds.CalcEditMode = cemConstant;
    ds.InsertType = itConstant;
    ds.FinalCalcsOnly = true;
    ds.SetCalcForm(m_form);
    ds.Open(QStringLiteral("select * from CHARGE_TYPE_ITEM"), m_c->database->DatabaseName());
    QList<TzbvCustomCalc *> notified;
    ds.OnNewCalc = [&notified](TzbvCustomCalc *calc) { notified << calc; };

    const int row = ds.InsertRow();
    QCOMPARE(notified.size(), 1);
    const QString name = ds.Value(row, QStringLiteral("CALC_NAME")).toString();
    // The number in the generated name is not fixed, so the test checks the pattern and then uses
    // the actual name to find the calc.
    QVERIFY2(QRegularExpression(QStringLiteral("^ConstantRate_\\d+$")).match(name).hasMatch(),
             qPrintable(name));
    auto *calc = qobject_cast<TzbvConstantCalc *>(m_form->FindCalc(name));
    QVERIFY(calc);
    QCOMPARE(notified.first(), calc);
    // The rate column edits the new calc.
    ds.setData(ds.index(row, ds.ColumnOf(QStringLiteral("ConstantValue"))), QStringLiteral("7.25"));
    // Decimals are compared as text, which avoids any rounding through double.
    QCOMPARE(calc->ConstantValue.toString(),
             Decimal::fromString(QStringLiteral("7.25")).toString());

    // itNone adds a row without a calc and tells nobody.
    ds.InsertType = itNone;
    ds.InsertRow();
    QCOMPARE(notified.size(), 1);
    // The catalogue starts with four calcs (C1, K1, R1, R2). The first insert made the fifth and
    // the itNone insert must not add a sixth.
    QCOMPARE(m_form->Calcs().size(), 5);
}

// Covers a list model bound to a parent calc: a new sub-calc takes its parent's name as prefix,
// here K1_, and is attached to the new list item.
void DuesChargeSetupDbTest::listInsertNamesSubCalc()
{
    auto *parent = qobject_cast<TzbvCaseCalc *>(m_form->FindCalc(QStringLiteral("K1")));
    TzbvCalcListDataset list;
    QAbstractItemModelTester tester(&list);
    list.SetCalcObject(parent);
    QCOMPARE(list.Columns(), (QStringList{"CaseValue", "Constant", "Calc", "ListIndex"}));
    QList<TzbvCustomCalc *> notified;
    list.OnNewCalc = [&notified](TzbvCustomCalc *calc) { notified << calc; };

    list.InsertType = itCase;
    const int row = list.InsertRow();
    QCOMPARE(notified.size(), 1);
    auto *sub = qobject_cast<TzbvCaseCalc *>(notified.first());
    QVERIFY(sub);
    QVERIFY2(sub->Name().startsWith(QStringLiteral("K1_")), qPrintable(sub->Name()));
    QCOMPARE(sub->LookupType, ftString);
    QCOMPARE(parent->List().Items(0)->Calc(), sub);
    // The Calc column gives the name in upper case, so a comparison with the sub-calc's own
    // spelling has to convert it first.
    QCOMPARE(list.Value(row, QStringLiteral("Calc")).toString(), sub->Name().toUpper());

    list.InsertType = itNone;
    const int plain = list.InsertRow();
    QCOMPARE(notified.size(), 2);
    // Unlike the charge dataset, which stays silent for itNone, the list model does call the
    // handler, with a null calc. A handler must therefore test its argument before using it.
    QCOMPARE(notified.last(), nullptr);
    QVERIFY(!parent->List().Items(plain)->Calc());
    QCOMPARE(parent->List().Count(), 2);
}

// After a row is deleted, edits must reach the item now shown in that row and not the one that
// used to have its index.
void DuesChargeSetupDbTest::listDeleteThenEditKeepsBinding()
{
    auto *range = new TzbvRangeCalc(m_form);
    range->SetName(QStringLiteral("R3"));
    range->LookupType = ftInteger;
    QList<TzbvCustomCalcListItem *> items;
    // Builds the ranges 0-9, 10-19 and 20-29. The pointers are kept so that the test can check the
    // items behind the model's back.
    for (int i = 0; i < 3; ++i) {
        auto *item = static_cast<TzbvRangeCalcListItem *>(range->List().Add());
        item->SetRangeFrom(QString::number(i * 10));
        item->SetRangeTo(QString::number(i * 10 + 9));
        items << item;
    }
    TzbvCalcListDataset list;
    QAbstractItemModelTester tester(&list);
    list.SetCalcObject(range);
    QCOMPARE(list.rowCount(), 3);
    QVERIFY(list.Value(0, QStringLiteral("Constant")).isNull()); // a zero rate shows empty

    // Removing 10-19 moves 20-29 from row 1 + 1 to row 1. The edits below therefore have to land
    // in items[2]; items[1] is not used again.
    list.DeleteRow(1);
    QCOMPARE(range->List().Count(), 2);
    list.SetValue(1, QStringLiteral("Constant"), QStringLiteral("9"));
    list.SetValue(1, QStringLiteral("RangeTo"), QStringLiteral("99"));
    auto *third = static_cast<TzbvRangeCalcListItem *>(items[2]);
    QCOMPARE(third->Constant.toString(), Decimal(9).toString());
    QCOMPARE(third->RangeTo(), QStringLiteral("99"));
    // ListIndex follows the current position, so the former third item now reports 1 instead of 2.
    QCOMPARE(list.Value(1, QStringLiteral("ListIndex")).toInt(), 1);
    // The first item still has its zero rate, which shows that the edit did not spill into a
    // neighbouring row.
    QVERIFY(items[0]->Constant.isZero());
}

// Without AllowNilCalc the chooser offers a new calc or an existing one. The second chooser keeps
// the default, which adds the choice of no calc.
void DuesChargeSetupDbTest::chooserWithoutNilOption()
{
    TCalcChooserDlg chooser;
    chooser.MyCalcForm = m_form;
    chooser.AllowNilCalc = false;
    // The calc form and the option are set before Prepare; the offered actions and the calc list
    // are read only after it.
    chooser.Prepare();
    QVERIFY(chooser.HasAction(TCalcChooserDlg::NewCalculation));
    QVERIFY(chooser.HasAction(TCalcChooserDlg::ReuseExistingCalculation));
    QVERIFY(!chooser.HasAction(TCalcChooserDlg::NoCalculation));
    QCOMPARE(chooser.CalcDS->rowCount(), 4);

    chooser.SetAction(TCalcChooserDlg::ReuseExistingCalculation);
    chooser.SelectCalcRow(2); // sorted: C1, K1, R1, R2
    chooser.accept();
    QCOMPARE(chooser.ResultCalc.data(), m_form->FindCalc(QStringLiteral("R1")));

    TCalcChooserDlg fresh;
    fresh.MyCalcForm = m_form;
    fresh.Prepare();
    QVERIFY(fresh.HasAction(TCalcChooserDlg::NoCalculation));
    fresh.SetNewKind(TCalcChooserDlg::RangeLookup);
    fresh.accept();
    QVERIFY(qobject_cast<TzbvRangeCalc *>(fresh.ResultCalc.data()));
    QVERIFY(fresh.ResultCalc->Name().startsWith(QStringLiteral("RangeLookup_")));
    // Accepting the same dialog again must replace the earlier result, so the range calc made
    // above may not linger in ResultCalc.
    fresh.SetAction(TCalcChooserDlg::NoCalculation);
    fresh.accept();
    QVERIFY(!fresh.ResultCalc);
}

// ---------------------------------------------------------------------------------------------

void DuesChargeSetupDbTest::ioCodeOfNewCharge_data()
{
    // An empty message marks the row that must succeed. 25 and 26 sit on either side of the limit:
    // 25 is refused as too small and 26 is the lowest value accepted here.
    QTest::addColumn<QString>("ioCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("26") << "26" << QString();
    QTest::newRow("25") << "25" << chargesetup::SIOCodeTooSmall;
    QTest::newRow("X") << "X" << chargesetup::SIOCodeNotNumber;
    QTest::newRow("empty") << "" << chargesetup::SIOCodeRequired;
}

// Both outcomes go through one body: success is valid only with an empty message, and an exception
// must carry exactly the expected text. A refused "26" fails too, as its message would not be
// empty.
void DuesChargeSetupDbTest::ioCodeOfNewCharge()
{
    QFETCH(QString, ioCode);
    QFETCH(QString, message);
    chargesetup::ChargeRow row;
    row.ChargeCode = QStringLiteral("N1");
    row.CalcName = QStringLiteral("C1");
    row.IOCode = ioCode;
    try {
        InsertChargeWithFirstItem(row, m_c->database.get());
        QVERIFY(message.isEmpty());
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
    // A charge and its first item are written together or not at all, so both tables must hold the
    // same count, 1 or 0.
    const int written = message.isEmpty() ? 1 : 0;
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE")).toInt(), written);
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE_ITEM")).toInt(), written);
}

void DuesChargeSetupDbTest::ioChargeCannotBeDeleted()
{
    addCharge(QStringLiteral("7"), QStringLiteral("C1"), QStringLiteral("7"));
    addCharge(QStringLiteral("L1"), QStringLiteral("C1"), QStringLiteral("40"));
    // The refusal comes from DeleteCharge itself, so it holds for callers that bypass the editor.
    QVERIFY_THROWS_EXCEPTION(Exception, DeleteCharge(QStringLiteral("7"), m_c->database.get()));
    DeleteCharge(QStringLiteral("L1"), m_c->database.get());
    QCOMPARE(value(QStringLiteral("select list(CHARGE_CODE) from CHARGE_TYPE")),
             QStringLiteral("7"));

    // In the editor the IO charge's row is read-only and its deletion refused with the message.
    auto *form = TForm::Create<TChargeEditForm>(nullptr);
    // The editor has a calc form of its own, so the test's catalogue is copied into it as JSON to
    // let it find C1.
    form->CalcForm->LoadJson(m_form->ToJson());
    form->ShowPage(TCustomChargeEditForm::ConstantPage);
    QCOMPARE(form->ConstantChargeCalcDS->rowCount(), 1);
    QVERIFY(form->ConstantGridReadOnly());
    m_prompts.expectMessage(mrOk, chargesetup::SIOChargeDelete);
    form->DeleteButton->click();
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE")).toInt(), 1);
    delete form;
}

// T3 has three items, so the next number is 4; a charge code without items starts at 1.
void DuesChargeSetupDbTest::newItemNumberIsCountPlusOne()
{
    addCharge(QStringLiteral("T3"), QStringLiteral("C1"), QStringLiteral("50"), 3);
    QCOMPARE(NextChargeItemNumber(QStringLiteral("T3"), m_c->database->DatabaseName()), 4);
    QCOMPARE(NextChargeItemNumber(QStringLiteral("NONE"), m_c->database->DatabaseName()), 1);

    auto *form = TForm::Create<TChargeEditForm>(nullptr);
    form->ShowPage(TCustomChargeEditForm::AdvancedPage);
    QAbstractItemModel *tree = form->ChargeTree->model();
    QCOMPARE(tree->rowCount(), 1);
    form->ChargeTree->setCurrentIndex(tree->index(0, 0));
    QCOMPARE(form->NewItemNumber(), 4);
    // This selects the second item below the charge. An item must give the same answer as its
    // charge, since the number depends on the whole charge and not on the selected row.
    form->ChargeTree->setCurrentIndex(tree->index(1, 0, tree->index(0, 0)));
    QCOMPARE(form->NewItemNumber(), 4);
    delete form;
}

// Walks through a new flat-rate charge: row defaults, a refused post, a corrected post, then the
// stored rows and the stored calc.
void DuesChargeSetupDbTest::chargeEditorPostsNewFlatRate()
{
    auto *form = TForm::Create<TChargeEditForm>(nullptr);
    TzbvCalcDataset *ds = form->ConstantChargeCalcDS;
    const int row = form->NewRow();
    QCOMPARE(ds->Value(row, QStringLiteral("ITEM_NUMBER")).toInt(), 1);
    QCOMPARE(ds->Value(row, QStringLiteral("ACTIVE_CHARGE")).toString(), QStringLiteral("T"));
    const QString calcName = ds->Value(row, QStringLiteral("CALC_NAME")).toString();
    QVERIFY(calcName.startsWith(QStringLiteral("ConstantRate_")));
    ds->SetValue(row, QStringLiteral("CHARGE_CODE"), QStringLiteral("F1"));
    ds->SetValue(row, QStringLiteral("DESCRIPTION"), QStringLiteral("Flat fee"));
    ds->SetValue(row, QStringLiteral("ConstantValue"), QStringLiteral("15"));

    // Without an IO code the post stops with the message and the IO code column current.
    m_prompts.expectMessage(mrOk, chargesetup::SIOCodeRequired);
    form->PostButton->click();
    // Moving the current cell to IO_CODE puts the user at the missing entry. The refused post must
    // also leave CHARGE_TYPE empty.
    QCOMPARE(form->ConstantGrid->currentIndex().column(), ds->ColumnOf(QStringLiteral("IO_CODE")));
    QCOMPARE(value(QStringLiteral("select count(*) from CHARGE_TYPE")).toInt(), 0);

    ds->SetValue(row, QStringLiteral("IO_CODE"), QStringLiteral("26"));
    form->PostButton->click();
    // The test never sets LOCAL_CODE, yet it must come out as F1, the same as the charge code.
    QCOMPARE(value(QStringLiteral("select CALC_NAME || '/' || LOCAL_CODE from CHARGE_TYPE_ITEM "
                                  "where CHARGE_CODE = 'F1' and ITEM_NUMBER = 1")),
             calcName + QStringLiteral("/F1"));
    // The new calc was saved with the calc form.
    TChargeCalcCatalogue stored;
    // Loading into a separate catalogue proves that the calc reached the database and is not just
    // held in the open editor.
    stored.LoadJson(*framework::ReadCustomFormResource(SChargeCalcFormClassName,
                                                       m_c->database->DatabaseName()));
    auto *calc = qobject_cast<TzbvConstantCalc *>(stored.FindCalc(calcName));
    QVERIFY(calc);
    QCOMPARE(calc->ConstantValue.toString(), Decimal(15).toString());

    // The screenshot is optional: it is taken only when TH_SHOTS names a folder, so ordinary runs
    // show no window here.
    if (qEnvironmentVariableIsSet("TH_SHOTS")) {
        form->ShowPage(TCustomChargeEditForm::ConstantPage);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(form->grab().save(
            QDir(qEnvironmentVariable("TH_SHOTS")).filePath(QStringLiteral("chargeeditor.png"))));
    }
    delete form;
}

// ---------------------------------------------------------------------------------------------

void DuesChargeSetupDbTest::flagsOfValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("warned");
    // 4129 is 4096 + 32 + 1, three separate bits, hence three flags and no warning. 16 is a bit
    // that no flag covers, so nothing is included and the dialog warns; 0 has no bits to explain.
    QTest::newRow("4129") << 4129 << QStringList{"Discontinuous", "Cant Pay Off", "Cant Unpay"}
                          << false;
    QTest::newRow("16") << 16 << QStringList{} << true;
    QTest::newRow("0") << 0 << QStringList{} << false;
}

void DuesChargeSetupDbTest::flagsOfValue()
{
    QFETCH(int, value);
    QFETCH(QStringList, flags);
    QFETCH(bool, warned);
    TFlagManagerDlg dialog;
    if (warned)
        m_prompts.expectMessage(mrOk, flagmanager::SIncomplete);
    dialog.PrepareForValue(value, QString(), nullptr);
    QStringList names;
    for (const TFlagEntry &flag : dialog.IncludedFlags())
        names << flag.Description;
    QCOMPARE(names, flags);
    QCOMPARE(m_prompts.messageTexts().size(), warned ? 1 : 0);
    QVERIFY(dialog.FlagsToIntRadio->isChecked());
    QVERIFY(dialog.OKButton->isVisibleTo(&dialog));
    QCOMPARE(dialog.OriginalValueEdit->text(), QString::number(value));
}

// Goes the other way, from chosen flags to a number, and shows that the result is recalculated
// after each change.
void DuesChargeSetupDbTest::flagsToInteger()
{
    TFlagManagerDlg dialog;
    QVERIFY_THROWS_EXCEPTION(Exception, FlagTextToInt(QStringLiteral("12a")));
    dialog.FlagsToIntRadio->click();
    // Finds a flag by its caption so that the test does not depend on list order; an unknown
    // caption gives -1.
    const auto rowOf = [&dialog](const QString &description) {
        const QVector<TFlagEntry> shown = dialog.ShownFlags();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i].Description == description)
                return i;
        return -1;
    };
    dialog.IncludeFlagRow(rowOf(QStringLiteral("Must Be Paid")));
    dialog.IncludeFlagRow(rowOf(QStringLiteral("Priority Payment")));
    // 294912 is 32768 + 262144, the sum of the two included flags.
    QCOMPARE(dialog.IntegerResultEdit->text(), QStringLiteral("294912"));

    m_prompts.expectMessage(mrOk, flagmanager::SAlreadyIncluded);
    // Including a flag twice must not count its bit twice, so both the list size and the sum stay
    // as they were.
    dialog.IncludeFlagRow(rowOf(QStringLiteral("Must Be Paid")));
    QCOMPARE(dialog.IncludedFlags().size(), 2);
    QCOMPARE(dialog.IntegerResultEdit->text(), QStringLiteral("294912"));

    dialog.RemoveIncludedRow(0);
    // Removing the first included flag takes 32768 off: 294912 - 32768 = 262144.
    QCOMPARE(dialog.IntegerResultEdit->text(), QStringLiteral("262144"));
}

// The two filters divide the list: one split flag, 2048, and all the others for paid-through. A
// flag added to the default list changes these counts.
void DuesChargeSetupDbTest::flagFilters()
{
    const QVector<TFlagEntry> all = DefaultFlagList();
    const QVector<TFlagEntry> split = FilterFlagList(all, flagmanager::SSplitFilter);
    QCOMPARE(split.size(), 1);
    QCOMPARE(FlagTextToInt(split.first().FlagValue), 2048);
    QCOMPARE(split.first().Description, QStringLiteral("Allow Multiple"));
    const QVector<TFlagEntry> paidThru = FilterFlagList(all, flagmanager::SPaidThruFilter);
    QCOMPARE(paidThru.size(), all.size() - 1);
    // No caption names a bit other than its own: 8192 is offered nowhere.
    for (const TFlagEntry &flag : all)
        QVERIFY(FlagTextToInt(flag.FlagValue) != 8192);

    // The split editor offers only split flags, so a paid-through bit in the value warns.
    TFlagManagerDlg dialog;
    m_prompts.expectMessage(mrOk, flagmanager::SIncomplete);
    // 2048 | 1 is 2049. The split filter can explain 2048, and the remaining 1 causes the warning.
    dialog.PrepareForValue(2048 | 1, flagmanager::SSplitFilter, nullptr);
    QCOMPARE(dialog.ShownFlags().size(), 1);
    QCOMPARE(dialog.IncludedFlags().size(), 1);
}

// SaveToFile takes a folder and picks the name Flags.cds itself. The content is a JSON array with
// one object per default flag.
void DuesChargeSetupDbTest::flagListFile()
{
    QTemporaryDir dir;
    TFlagManagerDlg dialog;
    m_prompts.expectMessage(mrOk, flagmanager::SSavedToFile);
    dialog.SaveToFile(dir.path());
    QFile file(QDir(dir.path()).filePath(QStringLiteral("Flags.cds")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    QCOMPARE(rows.size(), DefaultFlagList().size());
    // The value is stored as text with its $ prefix, not as a JSON number, so a reader has to
    // convert it.
    QCOMPARE(rows.first().toObject().value(QStringLiteral("FlagValue")).toString(),
             QStringLiteral("$1000"));
}

// Only names that match a known calc apart from letter case are rewritten. P1 differs in case, P2
// matches nothing and P3 is already right.
void DuesChargeSetupDbTest::calcNameRepairLeavesUnknownNames()
{
    addCharge(QStringLiteral("P1"), QStringLiteral("constantrate_5"), QStringLiteral("30"), 2);
    addCharge(QStringLiteral("P2"), QStringLiteral("UNKNOWN_9"), QStringLiteral("31"));
    addCharge(QStringLiteral("P3"), QStringLiteral("RangeLookup_4"), QStringLiteral("32"));
    const QStringList names = {QStringLiteral("ConstantRate_5"), QStringLiteral("RangeLookup_4")};
    // P1 has two items, yet the result is 1, so it is not a count of changed item rows. The
    // distinct list below shows that both items were corrected.
    QCOMPARE(RepairCalcNameCase(names, m_c->database.get()), 1);
    QCOMPARE(value(QStringLiteral("select list(distinct CALC_NAME) from CHARGE_TYPE_ITEM where "
                                  "CHARGE_CODE = 'P1'")),
             QStringLiteral("ConstantRate_5"));
    QCOMPARE(value(QStringLiteral("select CALC_NAME from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                                  "'P2'")),
             QStringLiteral("UNKNOWN_9"));
    QCOMPARE(value(QStringLiteral("select CALC_NAME from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                                  "'P3'")),
             QStringLiteral("RangeLookup_4"));
}

// Stores a charge whose calc name has the wrong case, then edits both flag words and repairs the
// name through the dialog.
void DuesChargeSetupDbTest::propertyManagerEditsFlagWords()
{
    addCharge(QStringLiteral("M1"), QStringLiteral("constantrate_5"), QStringLiteral("30"));
    exec(QStringLiteral("update CHARGE_TYPE set PAID_THRU_FLAGS = 4129"));
    // The catalogue is written to the database before the dialog opens, because CalcNames is read
    // right after Open and must list its calc.
    framework::WriteCustomFormResource(
        SChargeCalcFormClassName,
        [] {
            TChargeCalcCatalogue stored;
            (new TzbvConstantCalc(&stored))->SetName(QStringLiteral("ConstantRate_5"));
            return stored.ToJson();
        }(),
        m_c->database->DatabaseName());

    TChargePropertyManagerDlg dialog;
    dialog.Open();
    QCOMPARE(dialog.CalcNames(), QStringList{QStringLiteral("ConstantRate_5")});
    QCOMPARE(dialog.ChargeTypePropertySDS->rowCount(), 1);
    QCOMPARE(dialog.ChargeTypeItemSDS->rowCount(), 1);

    QStringList filters;
    int offered = -1;
    const auto answer = [&](int result, bool ok) {
        // Stands in for the flag dialog: it records the filter and the value offered, then puts
        // its own result into value. result and ok are captured by copy because they are
        // parameters of the outer lambda and are gone once it returns.
        return [&filters, &offered, result, ok](int &value, const QString &filter) {
            filters << filter;
            offered = value;
            value = result;
            return ok;
        };
    };
    // The first argument picks the word: false edits the paid-through flags and true the split
    // flags, each with its own filter.
    dialog.EditFlags(false, answer(294912, true));
    QCOMPARE(offered, 4129);
    QCOMPARE(ChargeTypeFlags(QStringLiteral("M1"), TChargeFlagWord::PaidThru,
                             m_c->database->DatabaseName()),
             294912);
    dialog.EditFlags(true, answer(2048, false)); // cancelled: nothing stored
    dialog.EditFlags(true, answer(2048, true));
    // The cancelled edit is listed as well, because the editor callback had already been called
    // with its filter. That gives three entries for two stored changes.
    QCOMPARE(filters, (QStringList{flagmanager::SPaidThruFilter, flagmanager::SSplitFilter,
                                   flagmanager::SSplitFilter}));
    QCOMPARE(value(QStringLiteral("select PAID_THRU_FLAGS || '/' || SPLIT_CHARGE_FLAGS from "
                                  "CHARGE_TYPE")),
             QStringLiteral("294912/2048"));

    // The button repairs the stored spelling, and the grid must show constantrate_5 as
    // ConstantRate_5 without the dialog being reopened.
    dialog.CalcNamesButton->click();
    QCOMPARE(dialog.ChargeTypeItemSDS->item(0, 3)->text(), QStringLiteral("ConstantRate_5"));
}

// Provides main with the application object that the widgets and dialogs need. The moc include has
// to follow because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(DuesChargeSetupDbTest)
#include "tst_dues_chargesetup_db.moc"
