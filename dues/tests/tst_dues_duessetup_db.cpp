// Standard charges written over three tables, charge-code checks, the division dues amounts and
// the division-filtered look-ups of the dues structure, on a real database.

#include "data/tests/FacadeTestSupport.h"
#include "dues/setup/ChargeFormulaEdit.h"
#include "dues/setup/DuesSetup.h"
#include "dues/setup/DuesStructure.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace facadetest;
namespace dsm = dues_setup_messages;
using testsupport::TestDatabase;

// The slots run in the order declared and share one database, so rows posted by one test are there
// for the later ones. Tests therefore use codes of their own, and some lean on earlier work:
// changeCodeMovesTheRow needs the code SF1 that standardChargeFormNewRows posts. Check such ties
// before moving, removing or renaming a test.
class DuesSetupDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newRowTakesRememberedValues();
    void postWritesThreeTablesAndCalcName_data();
    void postWritesThreeTablesAndCalcName();
    void duplicateCodeRefused_data();
    void duplicateCodeRefused();
    void deleteRemovesOnlyTheFormulaRow();
    void usedCodeCannotBeDeleted();
    void divisionAmountDefaultsAndRequiresDivision();
    void duesStructureChoicesFollowDivision_data();
    void duesStructureChoicesFollowDivision();
    void duesStructureDialogCombosFollowRowDivision();
    void divisionDuesDialogNewRowAndRequiredDivision();
    void standardChargeFormNewRows();
    void changeCodeMovesTheRow_data();
    void changeCodeMovesTheRow();

private:
    QString value(const QString &sql);
    std::unique_ptr<TestDatabase> m_db;
    // Declared after the database so that, if the members are destroyed without cleanupTestCase,
    // the connection still goes first.
    std::unique_ptr<Connected> m_c;
    // The set-up functions take this database name, not a connection object.
    QString m_name;
};

// Each call opens its own attachment and transaction, so it sees what the tested code has
// committed and not what that code still holds in an open transaction. The text is trimmed, so
// blanks at either end of a value do not affect a comparison.
QString DuesSetupDbTest::value(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    return a.queryValue(t, sql).toString().trimmed();
}

void DuesSetupDbTest::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    // Without the links a code can sit in any one of the three set-up tables alone, as in
    // databases that predate them; each table's check is then seen on its own.
    run(*m_db, QStringLiteral("alter table CHARGE_TYPE_ITEM_FORMULA drop constraint "
                              "FK_CTI_FORMULA_ITEM"));
    run(*m_db, QStringLiteral("alter table CHARGE_TYPE_ITEM drop constraint "
                              "FK_CHARGE_TYPE_ITEM_TYPE"));
    m_c = std::make_unique<Connected>(*m_db);
    m_name = m_c->database->DatabaseName();
    // Each look-up gets one entry per division, so a wrong filter shows up as a wrong code. E3 and
    // XX have no division, and member type A1 belongs to ALL, which covers the cases where no
    // division is chosen. Member 1 is there to carry the charges that later tests insert. Adding
    // rows here changes the lists expected by the dues structure tests.
    for (const char *sql : {
             "insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION) "
             "values ('D1', 'Deep Sea')",
             "insert into MEMBER_DIVISION_CODE (MEMBER_DIVISION_CODE, DIVISION_DESCRIPTION) "
             "values ('D2', 'Inland')",
             "insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) values ('E1', "
             "'Atlas', 'D1')",
             "insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE) values ('E2', "
             "'Barge Co', 'D2')",
             "insert into EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME) values ('E3', 'Nobody')",
             "insert into WORKING_POSITION (WORKING_POSITION_CODE, MEMBER_DIVISION_CODE) values "
             "('AB', 'D1')",
             "insert into WORKING_POSITION (WORKING_POSITION_CODE, MEMBER_DIVISION_CODE) values "
             "('DH', 'D2')",
             "insert into WORKING_POSITION (WORKING_POSITION_CODE, MEMBER_DIVISION_CODE) values "
             "('XX', NULL)",
             "insert into DUES_TYPE_CODE (DUES_TYPE_CODE, MEMBER_DIVISION_CODE) values ('R', "
             "'D1')",
             "insert into DUES_TYPE_CODE (DUES_TYPE_CODE, MEMBER_DIVISION_CODE) values ('S', "
             "'D2')",
             "insert into MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, "
             "DUES_RATE_CODE) values ('F1', 'D1', 'FULL')",
             "insert into MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, "
             "DUES_RATE_CODE) values ('F2', 'D2', 'HALF')",
             "insert into MEMBER_TYPE_CODE (MEMBER_TYPE_CODE, MEMBER_DIVISION_CODE, "
             "DUES_RATE_CODE) values ('A1', 'ALL', 'RET')",
             "insert into MEMBER (MEMBER_TABLE_ID, LAST_NAME) values (1, 'ONE')",
         })
        run(*m_db, QString::fromLatin1(sql));
}

void DuesSetupDbTest::cleanupTestCase()
{
    // The connection is released before the database it was opened on.
    m_c.reset();
    m_db.reset();
}

// A first row is posted and remembered, and a second one is then built from the defaults. Some
// fields carry over from the first row, while others come from the new code or from fixed values.
void DuesSetupDbTest::newRowTakesRememberedValues()
{
    StandardChargeRow posted = NewStandardChargeRow(QStringLiteral("rem"), {}, QDate(2026, 1, 5));
    posted.CONSTANT_AMOUNT = Decimal::fromString(QStringLiteral("12.50"));
    posted.USER_INPUTS_COST = QStringLiteral("T");
    PostStandardCharge(m_name, posted);
    StandardChargeDefaults defaults;
    defaults.remember(posted);

    // Amount and user-input flag come from the remembered row. The local code does not: it follows
    // the new code, so it is NX and not REM. Both codes are put into upper case from the typed nx.
    const StandardChargeRow next =
        NewStandardChargeRow(QStringLiteral("nx"), defaults, QDate(2026, 2, 1));
    QCOMPARE(next.CHARGE_CODE, QStringLiteral("NX"));
    QCOMPARE(next.LOCAL_CODE, QStringLiteral("NX"));
    QCOMPARE(next.CONSTANT_AMOUNT.toString(2), QStringLiteral("12.50"));
    QCOMPARE(next.USER_INPUTS_COST, QStringLiteral("T"));
    QCOMPARE(next.IO_CODE, QStringLiteral("99"));
    QCOMPARE(next.DESCRIPTION, dsm::SNewChargeDescription);
    // The flat-rate form leaves the general-ledger account to be picked.
    QVERIFY(NewStandardChargeRow(QStringLiteral("nx"), defaults, QDate(2026, 2, 1), true)
                .LOCAL_CODE.isEmpty());
}

// Amounts up to and including 0.001 count as zero and mark the charge as one whose amount the user
// sets; 0.01 is already a real amount. Each row has its own charge code because the posted rows
// stay in the shared database.
void DuesSetupDbTest::postWritesThreeTablesAndCalcName_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("calcName");
    QTest::newRow("zero is the user's amount") << "Z0"
                                               << "0" << dsm::SUserSetCalc;
    QTest::newRow("a tenth of a cent too") << "Z1"
                                           << "0.001" << dsm::SUserSetCalc;
    QTest::newRow("a real amount uses the method") << "Z2"
                                                   << "0.01" << QString();
}

void DuesSetupDbTest::postWritesThreeTablesAndCalcName()
{
    QFETCH(QString, code);
    QFETCH(QString, amount);
    QFETCH(QString, calcName);
    StandardChargeRow row = NewStandardChargeRow(code, {}, QDate(2026, 3, 1));
    row.CONSTANT_AMOUNT = Decimal::fromString(amount);
    // A wrong name is planted on purpose. Posting has to work the value out from the amount: for
    // Z2 it must come out empty, and for Z0 and Z1 it must be replaced by the user-set name.
    row.CALC_NAME = QStringLiteral("Stale");
    PostStandardCharge(m_name, row);
    const QString where = QStringLiteral(" where CHARGE_CODE = '%1'").arg(code);
    QCOMPARE(value("select DESCRIPTION from CHARGE_TYPE" + where), dsm::SNewChargeDescription);
    // An unset name may be stored as null, and coalesce lets null and empty text compare alike.
    QCOMPARE(value("select coalesce(CALC_NAME, '') from CHARGE_TYPE_ITEM" + where), calcName);
    // The row was built without remembered defaults, so the 99 and the local code equal to the
    // charge code come from NewStandardChargeRow itself.
    QCOMPARE(value("select IO_CODE || '/' || LOCAL_CODE from CHARGE_TYPE_ITEM" + where),
             "99/" + code);
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA" + where), QStringLiteral("1"));

    // Posting the same row again updates, it does not add.
    row.CONSTANT_AMOUNT = Decimal::fromString(QStringLiteral("7"));
    // Code, item and effective date are unchanged, so the existing formula row is found again. The
    // amount is now 7, so the user-set name that Z0 and Z1 had must be cleared as well.
    PostStandardCharge(m_name, row);
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA" + where), QStringLiteral("1"));
    QCOMPARE(value("select coalesce(CALC_NAME, '') from CHARGE_TYPE_ITEM" + where), QString());
}

// Each statement puts its code into a single one of the three tables, so a check that skips one of
// them fails in exactly one row. The last code is typed in lower case but stored in upper case,
// which tests the folding too.
void DuesSetupDbTest::duplicateCodeRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("code");
    QTest::newRow("type") << "insert into CHARGE_TYPE (CHARGE_CODE) values ('DT')"
                          << "DT";
    QTest::newRow("item") << "insert into CHARGE_TYPE_ITEM (CHARGE_CODE, ITEM_NUMBER) values "
                             "('DI', 1)"
                          << "DI";
    QTest::newRow("formula, typed in lower case")
        << "insert into CHARGE_TYPE_ITEM_FORMULA (CHARGE_CODE, ITEM_NUMBER, EFFECTIVE_DATE) "
           "values ('DF', 1, '2026-01-01')"
        << "df";
}

void DuesSetupDbTest::duplicateCodeRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, code);
    // A free code is accepted and handed back in upper case: df with NEW added returns DFNEW. This
    // shows that the refusal below comes from the inserted row and not from the check as such.
    QCOMPARE(CheckNewChargeCode(m_name, code + QStringLiteral("NEW")),
             code.toUpper() + QStringLiteral("NEW"));
    run(*m_db, setup);
    try {
        CheckNewChargeCode(m_name, code);
        // QFAIL records the failure and leaves the slot by returning, so the handler below does
        // not take it for the expected exception.
        QFAIL("an existing code was accepted");
    } catch (const Exception &e) {
        // The message quotes the code in upper case, whatever the user typed.
        QCOMPARE(e.Message(), dsm::SChargeCodePrefix + code.toUpper() + dsm::SChargeCodeExistsTail);
    }
}

// A charge code may have several formula rows, told apart by effective date, under one item and
// one type. Deleting a formula takes away a single dated row; removing item and type is a separate
// step.
void DuesSetupDbTest::deleteRemovesOnlyTheFormulaRow()
{
    StandardChargeRow row = NewStandardChargeRow(QStringLiteral("DEL"), {}, QDate(2025, 1, 1));
    PostStandardCharge(m_name, row);
    // The same code with a second date adds a formula row instead of updating the first, since the
    // date is part of what identifies it.
    row.EFFECTIVE_DATE = QDate(2026, 1, 1);
    PostStandardCharge(m_name, row);

    // Code, item number and date together pick the row, so the one dated 2026 is left.
    DeleteStandardChargeFormula(m_name, QStringLiteral("DEL"), 1, QDate(2025, 1, 1));
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = 'DEL'"),
             QStringLiteral("1"));
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM where CHARGE_CODE = 'DEL'"),
             QStringLiteral("1"));
    // Asked to tidy while a formula is left, item and type stay.
    QVERIFY(!DeleteUnusedChargeSetup(m_name, QStringLiteral("DEL")));
    DeleteStandardChargeFormula(m_name, QStringLiteral("DEL"), 1, QDate(2026, 1, 1));
    // With the last formula gone, the tidying call returns true and the type goes. While a formula
    // remained, it returned false without raising an error.
    QVERIFY(DeleteUnusedChargeSetup(m_name, QStringLiteral("DEL")));
    QCOMPARE(value("select count(*) from CHARGE_TYPE where CHARGE_CODE = 'DEL'"),
             QStringLiteral("0"));
}

// Once a member's charge uses the code, both ways of deleting it are refused with the same
// message.
void DuesSetupDbTest::usedCodeCannotBeDeleted()
{
    StandardChargeRow row = NewStandardChargeRow(QStringLiteral("USED"), {}, QDate(2025, 1, 1));
    PostStandardCharge(m_name, row);
    run(*m_db, QStringLiteral("insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE) "
                              "values (900, 1, 'USED')"));
    // The first pass tries the formula row and the second the tidying call. On the second pass the
    // formula still exists, a case where DEL got a plain false; the exception here shows that
    // charges are looked for before remaining formulas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                DeleteStandardChargeFormula(m_name, QStringLiteral("USED"), 1, QDate(2025, 1, 1));
            else
                DeleteUnusedChargeSetup(m_name, QStringLiteral("USED"));
            QFAIL("a code used by charges was deleted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), dsm::SChargesExistCannotDelete);
        }
    }
    // The refused calls have left the formula row in place.
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = 'USED'"),
             QStringLiteral("1"));
}

void DuesSetupDbTest::divisionAmountDefaultsAndRequiresDivision()
{
    // A freshly constructed row already carries the date, category, calculation type and
    // multiplier of a division amount. The division is the one thing that has to be filled in
    // before posting is accepted.
    DivisionDuesAmount row;
    QCOMPARE(row.EFFECTIVE_DATE, QDate(1900, 1, 1));
    QCOMPARE(row.FORMULA_CATEGORY_CODE, QStringLiteral("QD"));
    QCOMPARE(row.CALCULATION_TYPE_CODE, QStringLiteral("A"));
    QCOMPARE(row.MULTIPLIER, 1.0);
    try {
        PostDivisionDuesAmount(m_name, row);
        QFAIL("an amount without division was posted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dsm::SDivisionRequired);
    }
    // The division code is stored in the general look-up column of the formula table.
    row.FORMULA_LOOKUP_VALUE = QStringLiteral("D1");
    row.CONSTANT_AMOUNT = Decimal::fromString(QStringLiteral("31.25"));
    PostDivisionDuesAmount(m_name, row);
    const QVector<DivisionDuesAmount> rows = ReadDivisionDuesAmounts(m_name);
    // One row proves two things: the refused post stored nothing, and the accepted one was stored
    // once. It also means that no earlier test may post a division amount.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].EFFECTIVE_DATE, QDate(1900, 1, 1));
    QCOMPARE(rows[0].CONSTANT_AMOUNT.toString(2), QStringLiteral("31.25"));
    // The first ten characters hold the date, so a time of day in the text would not matter.
    QCOMPARE(value("select EFFECTIVE_DATE from CALC_FORMULA where FORMULA_CATEGORY_CODE = 'QD'")
                 .left(10),
             QStringLiteral("1900-01-01"));
}

// The look-up kind travels through the table as an int and is cast back in the test, which spares
// the enumeration a registration with Qt's meta-type system.
void DuesSetupDbTest::duesStructureChoicesFollowDivision_data()
{
    QTest::addColumn<int>("lookup");
    QTest::addColumn<QString>("division");
    QTest::addColumn<QStringList>("codes");
    const int employer = int(DuesStructureLookup::Employer);
    const int position = int(DuesStructureLookup::Position);
    const int duesType = int(DuesStructureLookup::DuesType);
    const int rate = int(DuesStructureLookup::MemberRate);
    QTest::newRow("employers of D1") << employer << "D1" << QStringList{"E1"};
    // An empty division means the entries that have none. It does not mean entries of all
    // divisions.
    QTest::newRow("employers without division") << employer << "" << QStringList{"E3"};
    QTest::newRow("positions of D2") << position << "D2" << QStringList{"DH"};
    QTest::newRow("positions without division") << position << "" << QStringList{"XX"};
    QTest::newRow("dues types of D1") << duesType << "D1" << QStringList{"R"};
    // Rates are read from the member types, so the codes are rate codes and not member type codes.
    // Types assigned to ALL join those of the chosen division: F2 gives HALF and A1 gives RET.
    QTest::newRow("rates of D2 and ALL") << rate << "D2" << QStringList{"HALF", "RET"};
    // With no division chosen, the types of ALL still apply, so RET remains.
    QTest::newRow("rates without division") << rate << "" << QStringList{"RET"};
}

void DuesSetupDbTest::duesStructureChoicesFollowDivision()
{
    QFETCH(int, lookup);
    QFETCH(QString, division);
    QFETCH(QStringList, codes);
    QStringList got;
    for (const DuesStructureChoice &c :
         DuesStructureChoices(m_name, DuesStructureLookup(lookup), division))
        got << c.Code;
    // Sorting makes the comparison independent of the order in which the look-up returns its
    // choices.
    got.sort();
    QCOMPARE(got, codes);
    // Nothing is stored between the two calls, yet the second id is one higher. An id is thus used
    // up by asking for it, not derived from the rows present.
    const int first = NextDuesStructureTableId(m_name);
    QCOMPARE(NextDuesStructureTableId(m_name), first + 1);
}

// Choosing a division in a row must refill that row's other combos. The test reads them before and
// after the choice, then saves one row.
void DuesSetupDbTest::duesStructureDialogCombosFollowRowDivision()
{
    std::unique_ptr<TDuesStructureSetup> dialog(TForm::Create<TDuesStructureSetup>(nullptr));
    // Collects the codes kept as item data, not the texts shown, for a combo in the first row. It
    // asks for the combo anew on each call, so it reads whatever the row holds after a refill.
    const auto entries = [&dialog](int column) {
        QStringList codes;
        QComboBox *combo = dialog->RowCombo(0, column);
        for (int i = 0; i < combo->count(); ++i)
            codes << combo->itemData(i).toString();
        return codes;
    };
    QTest::mouseClick(dialog->InsertButton, Qt::LeftButton);
    QCOMPARE(dialog->DuesStructureGrid->rowCount(), 1);
    // No division yet: entries without one, and the rates of "ALL".
    QCOMPARE(entries(3), (QStringList{QString(), "E3"}));
    QCOMPARE(entries(2), (QStringList{QString(), "RET"}));

    QComboBox *division = dialog->RowCombo(0, 1);
    // The entry is found by its division code, so its position in the list does not matter.
    division->setCurrentIndex(division->findData(QStringLiteral("D2")));
    // Qt emits activated for a choice made by the user, not for setCurrentIndex. Without this line
    // the dependent combos would not be told of the new division.
    emit division->activated(division->currentIndex());
    // The blank entry stays first in each refilled combo, so a field can be left without a code.
    QCOMPARE(entries(2), (QStringList{QString(), "HALF", "RET"}));
    QCOMPARE(entries(3), (QStringList{QString(), "E2"}));
    QCOMPARE(entries(4), (QStringList{QString(), "DH"}));
    QCOMPARE(entries(5), (QStringList{QString(), "S"}));

    // Index 0 is the blank entry, so index 1 is E2, the single employer of D2.
    dialog->RowCombo(0, 3)->setCurrentIndex(1);
    dialog->DuesStructureGrid->item(0, 5)->setText(QStringLiteral("42.00"));
    dialog->SaveChanges();
    // In SQL, joining text with a null gives null, so this match also proves that none of the
    // three columns was left unset. No where clause is needed because no other test here writes to
    // this table.
    QCOMPARE(value("select MEMBER_DIVISION_CODE || '/' || EMPLOYER_CODE || '/' || DUES_AMOUNT "
                   "from DUES_STRUCTURE"),
             QStringLiteral("D2/E2/42.00"));
}

void DuesSetupDbTest::divisionDuesDialogNewRowAndRequiredDivision()
{
    // The service is a local object handed over by pointer. It records prompts that the test did
    // not script, and the count at the end must be zero.
    ScriptedPromptService prompts;
    SetPromptService(&prompts);
    std::unique_ptr<TManageChargeAmountsDlg> dialog(
        TForm::Create<TManageChargeAmountsDlg>(nullptr));
    // The amount posted for D1 by an earlier test is already listed, so the new row's index is the
    // former row count and not a fixed 0.
    const int before = dialog->AmountsGrid->rowCount();
    QTest::mouseClick(dialog->InsertButton, Qt::LeftButton);
    QCOMPARE(dialog->AmountsGrid->item(before, 1)->text(), QStringLiteral("1/1/1900"));
    try {
        // The new row has a date but no division yet. The refused save leaves it in the grid,
        // where the test goes on to complete it.
        dialog->SaveChanges();
        QFAIL("an amount without division was saved");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dsm::SDivisionRequired);
    }
    auto *division = qobject_cast<QComboBox *>(dialog->AmountsGrid->cellWidget(before, 0));
    division->setCurrentIndex(division->findData(QStringLiteral("D2")));
    // A currency sign in the typed amount is accepted, and the stored value is the plain 12.00.
    dialog->AmountsGrid->item(before, 2)->setText(QStringLiteral("$12.00"));
    dialog->SaveChanges();
    // The calculation type was not entered in the dialog: the A comes from the defaults of a new
    // row. The date in the condition confirms the 1900 default was stored too.
    QCOMPARE(value("select CONSTANT_AMOUNT || '/' || CALCULATION_TYPE_CODE from CALC_FORMULA "
                   "where FORMULA_CATEGORY_CODE = 'QD' and FORMULA_LOOKUP_VALUE = 'D2' and "
                   "EFFECTIVE_DATE = '1900-01-01'"),
             QStringLiteral("12.00/A"));
    // A changed date moves the row rather than copying it.
    dialog->AmountsGrid->item(before, 1)->setText(QStringLiteral("7/1/2026"));
    dialog->SaveChanges();
    // The count ignores the date, so a leftover row from 1900 would make it 2.
    QCOMPARE(value("select count(*) from CALC_FORMULA where FORMULA_LOOKUP_VALUE = 'D2'"),
             QStringLiteral("1"));
    // The pointer is withdrawn before the local service goes out of scope; otherwise later code
    // could reach a destroyed object.
    SetPromptService(nullptr);
    QCOMPARE(prompts.unexpectedCount(), 0);
}

// The form's prompt is replaced by a list of three answers: a new code, the same code again and a
// cancel. In between, the new row is edited and posted, so the later steps build on the earlier
// ones.
void DuesSetupDbTest::standardChargeFormNewRows()
{
    std::unique_ptr<TStandardChargeForm> form(TForm::Create<TStandardChargeForm>(nullptr));
    QStringList answers{QStringLiteral("sf1"), QStringLiteral("SF1"), QString()};
    // Every prompt takes one answer off the list, and an empty answer reports a cancel. The list
    // has to hold as many answers as there are clicks on New, since taking from an empty list is
    // an error in Qt.
    form->AskForChargeCode = [&answers](QString &code) {
        code = answers.takeFirst();
        return !code.isEmpty();
    };
    const int before = form->ChargeGrid->rowCount();
    // Typed in lower case, stored in upper case and posted at once.
    form->NewClick();
    // The new row is added to the grid at the end, which is why the old row count serves as its
    // index from here on.
    QCOMPARE(form->ChargeGrid->rowCount(), before + 1);
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = 'SF1'"),
             QStringLiteral("1"));
    const int r = before;
    form->ChargeGrid->setCurrentCell(r, TStandardChargeForm::colAmount);
    form->ChargeGrid->item(r, TStandardChargeForm::colAmount)->setText(QStringLiteral("12.50"));
    form->ChargeGrid->item(r, TStandardChargeForm::colUserInputsCost)->setCheckState(Qt::Checked);
    form->PostClick();
    // Posting also refreshes the form's remembered defaults, so the next new charge would start
    // with this amount and flag.
    QCOMPARE(form->Defaults().CONSTANT_AMOUNT.toString(2), QStringLiteral("12.50"));
    QCOMPARE(form->Defaults().USER_INPUTS_COST, QStringLiteral("T"));
    // 12.50 is above the zero threshold, so posting leaves no user-set name on the item.
    QCOMPARE(value("select coalesce(CALC_NAME, '') from CHARGE_TYPE_ITEM where CHARGE_CODE = "
                   "'SF1'"),
             QString());

    // The same code again is refused and adds no row; a cancelled prompt adds nothing.
    try {
        // This takes the second answer, SF1, which the first click has already posted.
        form->NewClick();
        QFAIL("a taken code was accepted");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), dsm::SChargeCodePrefix + "SF1" + dsm::SChargeCodeExistsTail);
    }
    // The third answer is empty, so the click ends without an error. The row count below covers
    // both this cancel and the refusal before it.
    form->NewClick();
    QCOMPARE(form->ChargeGrid->rowCount(), before + 1);

    // Amount 0 makes the amount the user's; a new date moves the dated row.
    form->ChargeGrid->item(r, TStandardChargeForm::colAmount)->setText(QStringLiteral("0"));
    // The date helps to identify the stored formula row, so posting has to find that row by its
    // former date and not by the one now in the cell.
    form->ChargeGrid->item(r, TStandardChargeForm::colDate)->setText(QStringLiteral("1/1/2030"));
    form->PostClick();
    QCOMPARE(value("select CALC_NAME from CHARGE_TYPE_ITEM where CHARGE_CODE = 'SF1'"),
             dsm::SUserSetCalc);
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = 'SF1' and "
                   "EFFECTIVE_DATE = '2030-01-01'"),
             QStringLiteral("1"));
    // The count before this one looks for the new date and this one for any date. Both being 1
    // shows that the old dated row is gone.
    QCOMPARE(value("select count(*) from CHARGE_TYPE_ITEM_FORMULA where CHARGE_CODE = 'SF1'"),
             QStringLiteral("1"));
}

// Both forms move a charge to a new code, but treat the local code differently: the standard form
// sets it to the new code, while the flat-rate form clears it so that an account is picked again.
void DuesSetupDbTest::changeCodeMovesTheRow_data()
{
    QTest::addColumn<bool>("flatRate");
    QTest::newRow("standard: the local code follows") << false;
    QTest::newRow("flat rate: the account is emptied") << true;
}

void DuesSetupDbTest::changeCodeMovesTheRow()
{
    QFETCH(bool, flatRate);
    // Each run has its own charge code and its own charge id, as both leave their rows in the
    // shared database. The new codes are CCS2 and CCF2.
    const QString old = flatRate ? QStringLiteral("CCF") : QStringLiteral("CCS");
    const QString renamed = old + QStringLiteral("2");
    StandardChargeRow row = NewStandardChargeRow(old, {}, QDate(2025, 1, 1));
    // A value unlike the charge code, so that following the new code and being emptied can each be
    // told from being left alone.
    row.LOCAL_CODE = QStringLiteral("1-2345");
    PostStandardCharge(m_name, row);
    // A charge already made with the old code keeps it; the code can still change.
    run(*m_db, QStringLiteral("insert into CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE) "
                              "values (%1, 1, '%2')")
                   .arg(flatRate ? 911 : 910)
                   .arg(old));
    // The flat-rate form derives from the standard one, so a single pointer type serves both runs
    // and the steps below are the same.
    std::unique_ptr<TStandardChargeForm> form(flatRate
                                                  ? TForm::Create<TFlatRateChargeSetupForm>(nullptr)
                                                  : TForm::Create<TStandardChargeForm>(nullptr));
    int r = 0;
    // The grid also lists charges from earlier tests, so the row is searched for by code. The loop
    // has no upper bound and relies on the form having loaded the row posted just above.
    while (form->ChargeGrid->item(r, TStandardChargeForm::colCode)->text() != old)
        ++r;
    // The change-code action takes no row argument; the current cell tells it which charge is
    // meant.
    form->ChargeGrid->setCurrentCell(r, TStandardChargeForm::colDescription);
    // One answer is used per click: the row's own code in lower case, then SF1, left by the
    // preceding form test, and last the free new code, also in lower case.
    QStringList answers{old.toLower(), QStringLiteral("SF1"), renamed.toLower()};
    form->AskForChargeCode = [&answers](QString &code) {
        code = answers.takeFirst();
        return true;
    };
    QCOMPARE(form->ChangeCodeButton->toolTip(), QStringLiteral("Press me to change Code"));

    // The row's own code and a code the set-up tables hold are refused; nothing moves.
    for (const QString &message : {old + QStringLiteral(" already exists.  "),
                                   QStringLiteral("SF1") + dsm::SChargeCodeExistsTail}) {
        // The first pass meets the row's own code and the second meets SF1. Comparing the full
        // message shows that each refusal had the intended cause.
        try {
            form->ChangeCodeClick();
            QFAIL("a taken code was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), dsm::SChargeCodePrefix + message);
        }
    }
    // A pending edit is posted first, then the row moves to the new code in all three tables.
    form->ChargeGrid->item(r, TStandardChargeForm::colDescription)
        ->setText(QStringLiteral("Moved"));
    form->ChangeCodeClick();
    // The row keeps its place in the grid and shows the new code in upper case.
    QCOMPARE(form->ChargeGrid->item(r, TStandardChargeForm::colCode)->text(), renamed);
    // One string gathers the pending description, the local code and the number of formula rows:
    // Moved/CCS2/1 for the standard form and Moved//1 for the flat-rate one. The coalesce matters
    // in the second case, where a null account would otherwise turn the whole string into null.
    QCOMPARE(value(QStringLiteral("select C.DESCRIPTION || '/' || coalesce(I.LOCAL_CODE, '') || "
                                  "'/' || (select count(*) from CHARGE_TYPE_ITEM_FORMULA F where "
                                  "F.CHARGE_CODE = C.CHARGE_CODE) from CHARGE_TYPE C join "
                                  "CHARGE_TYPE_ITEM I on I.CHARGE_CODE = C.CHARGE_CODE "
                                  "where C.CHARGE_CODE = '%1'")
                       .arg(renamed)),
             QStringLiteral("Moved/") + (flatRate ? QString() : renamed) + QStringLiteral("/1"));
    // No set-up table may still hold the old code, which tells a move from a copy.
    for (const char *table : {"CHARGE_TYPE", "CHARGE_TYPE_ITEM", "CHARGE_TYPE_ITEM_FORMULA"})
        QCOMPARE(value(QStringLiteral("select count(*) from %1 where CHARGE_CODE = '%2'")
                           .arg(QString::fromLatin1(table), old)),
                 QStringLiteral("0"));
    // The charge made earlier still carries the old code. A charge thus blocks deleting a code, as
    // the USED test shows, but not changing it.
    QCOMPARE(value(QStringLiteral("select CHARGE_CODE from CHARGE where CHARGE_TABLE_ID = %1")
                       .arg(flatRate ? 911 : 910)),
             old);
}

// This main creates a QApplication, which the forms and dialogs need because they are widgets.
QTEST_MAIN(DuesSetupDbTest)
#include "tst_dues_duessetup_db.moc"
