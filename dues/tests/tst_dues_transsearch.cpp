// The widget-free decisions of the transaction search and the payment history: what a quick
// entry searches, which search wins, the member search's conditions with every typed value a
// parameter, the number search's batch outcome, and the history's filter and colours.

#include "dues/engine/TransLookupRules.h"

#include <QTest>

using namespace dues;

// The enums need a metatype so that addColumn and QFETCH can carry them as table columns. The
// declaration must stand at global scope, outside the dues namespace, and before its first use in
// this file.
Q_DECLARE_METATYPE(dues::TQuickSearchType)
Q_DECLARE_METATYPE(dues::TNumberSearchOutcome)

class DuesTransSearchTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test slot with the slot of the same name plus "_data" and runs the test once
    // per row. Renaming one of the two without the other leaves the test without its columns, and
    // QFETCH then aborts.
    void quickSearchType_data();
    void quickSearchType();
    void memberSearchBindsTypedValues_data();
    void memberSearchBindsTypedValues();
    void allBatchesFollowThePreferences();
    void numberSearchOutcome_data();
    void numberSearchOutcome();
    void historyFilter_data();
    void historyFilter();
    void historyColours_data();
    void historyColours();
};

// The first five columns follow the order of the criteria's fields, and the last is the expected
// search. The rows vary length, the place of the dash and the third character, which together
// separate ID, card and name.
void DuesTransSearchTest::quickSearchType_data()
{
    QTest::addColumn<QString>("quick");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("trans");
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<QString>("check");
    QTest::addColumn<TQuickSearchType>("type");
    QTest::newRow("nine digits") << "123456789"
                                 << ""
                                 << ""
                                 << ""
                                 << "" << qsSSN;
    // Eleven characters with the first dash in fourth place read as a member ID, just as nine bare
    // digits do.
    QTest::newRow("eleven with first dash fourth") << "123-45-6789"
                                                   << ""
                                                   << ""
                                                   << ""
                                                   << "" << qsSSN;
    // Also eleven characters, but the first dash comes third, so the text is taken as a card
    // number. Length alone does not make an ID.
    QTest::newRow("eleven with first dash elsewhere") << "12-345-6789"
                                                      << ""
                                                      << ""
                                                      << ""
                                                      << "" << qsCard;
    QTest::newRow("five digits") << "12345"
                                 << ""
                                 << ""
                                 << ""
                                 << "" << qsCard;
    // The third character is the digit 1 and the text has six characters, so it is a card number
    // although it starts with letters.
    QTest::newRow("two letters four digits") << "AB1234"
                                             << ""
                                             << ""
                                             << ""
                                             << "" << qsCard;
    QTest::newRow("three letters") << "SMI"
                                   << ""
                                   << ""
                                   << ""
                                   << "" << qsName;
    QTest::newRow("long word, letter third") << "SMITH"
                                             << ""
                                             << ""
                                             << ""
                                             << "" << qsName;
    // A digit in third place does not make a card number at this length: AB12 is still a name,
    // while AB1234 above is a card.
    QTest::newRow("four characters, digit third") << "AB12"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "" << qsName;
    // Six characters like AB1234, but the third is the letter N, so the apostrophe in second place
    // does not turn the name into a card number.
    QTest::newRow("apostrophe name") << "O'NEIL"
                                     << ""
                                     << ""
                                     << ""
                                     << "" << qsName;
    QTest::newRow("first name only") << ""
                                     << "ANN"
                                     << ""
                                     << ""
                                     << "" << qsName;
    // Four fields are filled, and the transaction number beats first name, receipt and check
    // number.
    QTest::newRow("transaction number wins") << ""
                                             << "ANN"
                                             << "T77"
                                             << "55"
                                             << "9" << qsTransNum;
    // Both number and name are given; the receipt number decides and the first name is ignored for
    // the choice.
    QTest::newRow("receipt before first name") << ""
                                               << "ANN"
                                               << ""
                                               << "55"
                                               << "" << qsReceiptNum;
    QTest::newRow("check number last") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "1001" << qsCheckNo;
    // Five empty fields give qsNone, the answer that lets a caller tell "nothing typed" from a
    // real search.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << "" << qsNone;
}

void DuesTransSearchTest::quickSearchType()
{
    QFETCH(QString, quick);
    QFETCH(QString, first);
    QFETCH(QString, trans);
    QFETCH(QString, receipt);
    QFETCH(QString, check);
    QFETCH(TQuickSearchType, type);
    // The braces fill the criteria by position, so the order quick, first, transaction, receipt,
    // check must match the field order of the struct. All five are strings, and the compiler would
    // not notice a swap.
    QCOMPARE(QuickSearchTypeOf({quick, first, trans, receipt, check}), type);
}

// A "|" in the condition column separates statement lines, because the builder's result is
// compared line by line. The values stand in the order in which they are bound.
void DuesTransSearchTest::memberSearchBindsTypedValues_data()
{
    QTest::addColumn<QString>("quick");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("values");
    // The last name holds both kinds of quote, which would break a statement that had them pasted
    // in. Bound as a parameter they stay as typed, with just the "%" of the prefix match added.
    // The second condition starts with AND, the first does not.
    QTest::newRow("last and first name")
        << "O'NEIL\"X"
        << "ANN"
        << "(M.LAST_NAME LIKE :LAST_NAME)|AND (M.FIRST_NAME LIKE :FIRST_NAME)"
        << QStringList{"O'NEIL\"X%", "ANN%"};
    // Without a last name the first name's condition comes first and so loses its AND.
    QTest::newRow("first name only") << ""
                                     << "ANN"
                                     << "(M.FIRST_NAME LIKE :FIRST_NAME)" << QStringList{"ANN%"};
    // A card number is compared with "=" and bound without "%", so 12345 does not find 123456.
    QTest::newRow("card") << "12345"
                          << ""
                          << "(M.CARD_NUMBER = :CARD_NUMBER)" << QStringList{"12345"};
    // The stored form has dashes, so 123456789 is bound as 123-45-6789. The next row shows that an
    // entry already dashed is not changed again.
    QTest::newRow("nine digits get their dashes")
        << "123456789"
        << ""
        << "(M.MEMBER_ID = :MEMBER_ID)" << QStringList{"123-45-6789"};
    QTest::newRow("dashed ID unchanged")
        << "123-45-6789"
        << ""
        << "(M.MEMBER_ID = :MEMBER_ID)" << QStringList{"123-45-6789"};
}

// Builds the statement for the chosen batch and compares its text and its parameters separately.
// The last loop cuts the trailing "%" off a name pattern before looking for it, since the bare
// typed text must not appear in the SQL either.
void DuesTransSearchTest::memberSearchBindsTypedValues()
{
    QFETCH(QString, quick);
    QFETCH(QString, first);
    QFETCH(QString, condition);
    QFETCH(QStringList, values);
    TTransSearchCriteria criteria{quick, first, {}, {}, {}};
    TTransSearchScope scope;
    // The scope is otherwise left at its defaults, which restrict the search to one batch. The 42
    // must come back as the last bound value.
    scope.OriginalBatchTableID = 42;
    const TBoundSQL sql = BuildMemberSearch(QuickSearchTypeOf(criteria), criteria, scope);
    // The expected text is the fixed template, then the row's conditions, then the batch condition
    // and the sort order. The batch condition can start with AND because a search condition
    // precedes it.
    const QStringList expected =
        TransSearchTemplate() + condition.split(u'|') +
        QStringList{"AND (B.TRANSACTION_BATCH_TABLE_ID = :BATCH_ID)", "ORDER BY 2, 4"};
    QCOMPARE(sql.Lines, expected);
    QStringList bound;
    for (const auto &param : sql.Params)
        bound << param.second.toString();
    // The order matters as well as the content: the parameters follow their conditions, so the
    // batch key comes after the typed values.
    QCOMPARE(bound, values + QStringList{"42"});
    // Nothing typed reaches the statement's text.
    for (const QString &value : values)
        QVERIFY(!sql.text().contains(value.chopped(value.endsWith(u'%') ? 1 : 0)));
}

// With the chosen batch switched off, the user's preferences limit the search instead. All of them
// are turned on at once, so the test also fixes the order of their conditions.
void DuesTransSearchTest::allBatchesFollowThePreferences()
{
    TTransSearchScope scope;
    // This switch replaces the single :BATCH_ID condition of the previous test by the conditions
    // built from the permissions below.
    scope.ChosenBatchOnly = false;
    scope.Permissions.UserPeriodPreference = mainoption::prOpen;
    scope.Permissions.MyBatchesOnlyPreference = true;
    scope.Permissions.OpenBatchesOnlyPreference = true;
    scope.Permissions.BatchDateRestriction = true;
    scope.FirstOpenPeriod = QDate(2025, 5, 1);
    scope.LastOpenPeriod = QDate(2025, 6, 1);
    scope.User = QStringLiteral("BOB");
    // With the port included, "my batches" becomes an OR of user and port. The outer brackets in
    // the expected line keep that OR from swallowing the conditions joined by AND around it.
    scope.MyBatchesIncludePort = true;
    scope.UserPort = QStringLiteral("ORF");
    TTransSearchCriteria criteria{QStringLiteral("SMITH"), {}, {}, {}, {}};
    const TBoundSQL sql = BuildMemberSearch(qsName, criteria, scope);
    // Skipping as many lines as the template has leaves the conditions alone. The comparison is
    // exact, so it also shows that no ORDER BY line follows here, unlike in the search of one
    // batch.
    QCOMPARE(sql.Lines.mid(TransSearchTemplate().size()),
             QStringList({"(M.LAST_NAME LIKE :LAST_NAME)",
                          "AND (B.BATCH_PERIOD BETWEEN :FIRST_OPEN_PERIOD AND :LAST_OPEN_PERIOD)",
                          "AND ((U.RDB$USER = :MY_USER) or (B.PORT_CODE = :MY_PORT))",
                          "AND (B.RECONCILED = 'F')",
                          "AND (B.Batch_Date BETWEEN :FROM_BATCH_DATE AND :TO_BATCH_DATE)"}));
    // Just the names are compared, in the order of their conditions. The dates of the batch date
    // restriction are not set by this test, so their values are not checked.
    QStringList names;
    for (const auto &param : sql.Params)
        names << param.first;
    QCOMPARE(names, QStringList({"LAST_NAME", "FIRST_OPEN_PERIOD", "LAST_OPEN_PERIOD", "MY_USER",
                                 "MY_PORT", "FROM_BATCH_DATE", "TO_BATCH_DATE"}));

    // The own batch list without a period preference keeps to batches since May 2002.
    scope.Permissions = {};
    // Both preferences are set explicitly after the reset, so the expected text does not hang on
    // what a fresh permissions object holds for them.
    scope.Permissions.MyBatchesOnlyPreference = false;
    scope.Permissions.OpenBatchesOnlyPreference = false;
    const TBoundSQL own = BuildValidBatchSQL(scope);
    // The first six lines are the fixed head of the batch list's statement. A change to the number
    // of those lines must be followed here. The period condition is strict, so a period of exactly
    // 1 May 2002 is outside.
    QCOMPARE(own.Lines.mid(6), QStringList({"(B.BATCH_PERIOD > :EARLIEST_PERIOD)",
                                            "ORDER BY B.TRANSACTION_BATCH_TABLE_ID"}));
    // value(0) gives a default pair on an empty list, so a missing parameter fails the comparison
    // instead of reading past the end.
    QCOMPARE(own.Params.value(0).second.toDate(), QDate(2002, 5, 1));
}

// The rows column holds the batch key of each found row. The test fixes the starting batch as 5
// and the available batches as 5, 7 and 9, and the row column is the index the rule must choose.
void DuesTransSearchTest::numberSearchOutcome_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("allBatches");
    QTest::addColumn<TNumberSearchOutcome>("outcome");
    QTest::addColumn<int>("row");
    // Batch 5 stands at index 1, between two other available batches, and wins over both without a
    // question.
    QTest::newRow("in the starting batch")
        << QList<int>{7, 5, 9} << false << TNumberSearchOutcome::InStartingBatch << 1;
    // Neither row is in batch 5, though both batches are available. The last row is taken, index 1
    // with batch 7, and the user has to confirm it.
    QTest::newRow("another available batch asks")
        << QList<int>{9, 7} << false << TNumberSearchOutcome::AskUser << 1;
    // When all batches were chosen beforehand, a hit in batch 7 is accepted without asking.
    QTest::newRow("all batches chosen")
        << QList<int>{7} << true << TNumberSearchOutcome::OtherBatchAccepted << 0;
    // Batch 7 at index 0 is available, but the last row decides and its batch 8 is not in the
    // list, so the whole result counts as not available.
    QTest::newRow("last row outside the list")
        << QList<int>{7, 8} << false << TNumberSearchOutcome::NotAvailable << 1;
}

void DuesTransSearchTest::numberSearchOutcome()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, allBatches);
    QFETCH(TNumberSearchOutcome, outcome);
    QFETCH(int, row);
    // Starting from -1, which no row expects, proves that the function sets the index itself, also
    // for a result that is not available.
    int chosen = -1;
    QCOMPARE(NumberSearchOutcome(rows, 5, {5, 7, 9}, allBatches, chosen), outcome);
    QCOMPARE(chosen, row);
}

// The filter always opens by leaving out code X. Each flag that is off adds one restriction, and a
// flag that is on adds nothing.
void DuesTransSearchTest::historyFilter_data()
{
    QTest::addColumn<bool>("other");
    QTest::addColumn<bool>("charges");
    QTest::addColumn<bool>("payments");
    QTest::addColumn<QString>("filter");
    // With other divisions off, the member's division goes into the text. The filter has no
    // parameters, so the quote in O'1 is doubled to 'O''1'.
    QTest::newRow("default") << false << false << true
                             << "(ADJUSTMENT_CODE <> 'X') AND (MEMBER_DIVISION_CODE = 'O''1') AND "
                                "(ADJUSTMENT_CODE <> 'CHARGE')";
    QTest::newRow("all") << true << true << true << "(ADJUSTMENT_CODE <> 'X')";
    QTest::newRow("charges only") << true << true << false
                                  << "(ADJUSTMENT_CODE <> 'X') AND (ADJUSTMENT_CODE = 'CHARGE')";
    // With charges and payments both off the two conditions contradict each other, so no row can
    // match and the history is empty.
    QTest::newRow("neither") << true << false << false
                             << "(ADJUSTMENT_CODE <> 'X') AND (ADJUSTMENT_CODE <> 'CHARGE') AND "
                                "(ADJUSTMENT_CODE = 'CHARGE')";
}

void DuesTransSearchTest::historyFilter()
{
    QFETCH(bool, other);
    QFETCH(bool, charges);
    QFETCH(bool, payments);
    QFETCH(QString, filter);
    QCOMPARE(PaymentHistoryFilter(QStringLiteral("O'1"), other, charges, payments), filter);
}

// The columns hold colours as plain integers, which lets named colours and the literal orange
// share one column. clNone means the rule sets no colour for that part of the cell.
void DuesTransSearchTest::historyColours_data()
{
    QTest::addColumn<QString>("reconciled");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("voided");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("font");
    // Orange fits when red is the low byte: 0x0080FF is then blue 00, green 80, red FF.
    const int orange = 0x0080FF;
    QTest::newRow("reconciled payment")
        << "T"
        << "P"
        << "F" << false << "DUES_AMOUNT" << int(clNone) << int(clNone);
    QTest::newRow("unreconciled") << "F"
                                  << "P"
                                  << "F" << false << "DUES_AMOUNT" << int(clAqua) << int(clBlack);
    QTest::newRow("charge row") << "T"
                                << "CHARGE"
                                << "F" << false << "DUES_AMOUNT" << orange << int(clNone);
    // A negative total colours the total's own cell; the next row has the same data with another
    // field and stays uncoloured.
    QTest::newRow("negative total cell")
        << "T"
        << "P"
        << "F" << true << "TOTAL_PAYMENT_AMOUNT" << orange << int(clNone);
    QTest::newRow("negative total, other cell")
        << "T"
        << "P"
        << "F" << true << "DUES_AMOUNT" << int(clNone) << int(clNone);
    // This row would also qualify for aqua, being unreconciled, and for orange, as a negative
    // total. The voided colours come first, so the order of the checks in the rule matters.
    QTest::newRow("voided wins over unreconciled")
        << "F"
        << "V"
        << "T" << true << "TOTAL_PAYMENT_AMOUNT" << int(clBtnFace) << int(clBlack);
}

void DuesTransSearchTest::historyColours()
{
    QFETCH(QString, reconciled);
    QFETCH(QString, code);
    QFETCH(QString, voided);
    QFETCH(bool, negative);
    QFETCH(QString, field);
    QFETCH(int, background);
    QFETCH(int, font);
    const THistoryCellColors colors =
        HistoryCellColors({reconciled, code, voided, negative}, field);
    QCOMPARE(int(colors.Background), background);
    QCOMPARE(int(colors.Font), font);
}

QTEST_MAIN(DuesTransSearchTest)
#include "tst_dues_transsearch.moc"
