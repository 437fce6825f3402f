// The widget-free rules of the data-aware views: node texts and keys, typed sort keys, the walk
// that fills key parameters from a node path, and the typed delete confirmation.

#include "controls/core/zbvDBViewUtils.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>
#include <algorithm>

using namespace dbviews;

// Calls the dbviews functions directly on texts, parameter lists and datasets built in the test,
// so neither a database nor a window is needed. The delete confirmation gets its answers from a
// scripted prompt service.
class TestViewsSortKeys : public QObject
{
    Q_OBJECT

private slots:
    void nodeText_data();
    void nodeText();
    void columnCaptions_data();
    void columnCaptions();
    void numericKeysOrderByValue_data();
    void numericKeysOrderByValue();
    void textKeysOrderOrdinally();
    void nullKeysFirst();
    void pathKeysFillParametersFromTheLast();
    void typedConfirmation_data();
    void typedConfirmation();
};

void TestViewsSortKeys::nodeText_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("additional");
    QTest::addColumn<QString>("expected");
    // The middle separator appears only when both parts are given. With one part the brackets hold
    // that part alone.
    QTest::newRow("both") << "Main"
                          << "North"
                          << "W1\t (Main -- North)";
    QTest::newRow("description only") << "Main"
                                      << ""
                                      << "W1\t (Main)";
    QTest::newRow("additional only") << ""
                                     << "North"
                                     << "W1\t (North)";
    // Without both parts the tab is missing as well, so TreeNodeKey must also cope with a text
    // that has none and return it whole.
    QTest::newRow("neither") << ""
                             << ""
                             << "W1";
}

void TestViewsSortKeys::nodeText()
{
    QFETCH(QString, description);
    QFETCH(QString, additional);
    QFETCH(QString, expected);
    const QString text =
        TreeNodeText(QStringLiteral("W1"), description, additional, QStringLiteral(" ("),
                     QStringLiteral(" -- "), QStringLiteral(")"));
    QCOMPARE(text, expected);
    // The key is what stands before the tab, whatever follows it.
    QCOMPARE(TreeNodeKey(text), QStringLiteral("W1"));
}

namespace {

/// The values ordered by the sort keys a one-column dataset of `type` gives them.
QStringList orderedBy(TFieldType type, const QList<double> &values, TzbvAlphaSortType direction)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("V"), type);
    ds.CreateDataSet();
    std::vector<std::pair<Variant, QString>> keys;
    // The key is read right after each post, while the dataset still stands on the new record.
    for (double v : values) {
        ds.Append();
        // Each branch stores the value in a form that suits the column. The last one cuts off
        // fractions, so rows for integer types should hold whole numbers only.
        if (type == ftFloat)
            ds.Fields()[0]->SetAsFloat(v);
        else if (type == ftBCD)
            ds.Fields()[0]->SetValue(Variant(Decimal::fromDouble(v)));
        else
            ds.Fields()[0]->SetValue(Variant(qint64(v)));
        ds.Post();
        // The key travels through the node's data and back, as in the tree.
        const Variant key = SortKeyFromData(SortKeyToData(TreeSortKey(ds.Fields()[0], QString())));
        // The text travels beside the key because it is what the test compares. QString::number
        // writes at most six significant digits, hence 1e+10 and 2e-05 in the expected lists.
        keys.emplace_back(key, QString::number(v));
    }
    // The direction is handled inside the comparison and nothing is reversed afterwards. The
    // stable sort leaves values with equal keys in input order, so a key that loses precision
    // shows up as a wrong order.
    std::stable_sort(keys.begin(), keys.end(), [direction](const auto &a, const auto &b) {
        return CompareTreeSortKeys(a.first, b.first, direction) < 0;
    });
    QStringList result;
    for (const auto &k : keys)
        result << k.second;
    return result;
}

} // namespace

void TestViewsSortKeys::numericKeysOrderByValue_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("expected");
    // Compared as text, 10 would come before 9, so the expected order comes out only if the keys
    // compare by value.
    const QList<double> ints{900000, 10, -5, 9, 0, -100};
    const QStringList up{"-100", "-5", "0", "9", "10", "900000"};
    QStringList down = up;
    std::reverse(down.begin(), down.end());
    QTest::newRow("integer ascending") << int(ftInteger) << ints << int(astAscending) << up;
    QTest::newRow("integer descending") << int(ftInteger) << ints << int(astDescending) << down;
    QTest::newRow("small integer")
        << int(ftSmallint) << QList<double>{10, 9} << int(astAscending) << QStringList{"9", "10"};
    // 10000000000 is above 2147483647, the largest signed 32-bit value, so the key has to stay
    // whole on its way through the node data.
    QTest::newRow("large integer") << int(ftLargeint) << QList<double>{10000000000.0, 99}
                                   << int(astAscending) << QStringList{"99", "1e+10"};
    QTest::newRow("float") << int(ftFloat) << QList<double>{2.5, -0.25, 10.125, 9.75}
                           << int(astAscending) << QStringList{"-0.25", "2.5", "9.75", "10.125"};
    // If keys were rounded to four decimals, both small values would become 0 and the stable sort
    // would leave 1e-05 ahead of 2e-05, against the expected order.
    QTest::newRow("float descending") << int(ftFloat) << QList<double>{0.00001, 0.00002, 100}
                                      << int(astDescending) << QStringList{"100", "2e-05", "1e-05"};
    QTest::newRow("bcd") << int(ftBCD) << QList<double>{12.5, -3.25, 4} << int(astAscending)
                         << QStringList{"-3.25", "4", "12.5"};
}

void TestViewsSortKeys::numericKeysOrderByValue()
{
    QFETCH(int, type);
    QFETCH(QList<double>, values);
    QFETCH(int, direction);
    QFETCH(QStringList, expected);
    // The enums pass through the table as int and are cast back here.
    QCOMPARE(orderedBy(TFieldType(type), values, TzbvAlphaSortType(direction)), expected);
}

void TestViewsSortKeys::textKeysOrderOrdinally()
{
    // Without a sort field the node text is the key, compared ordinally: capitals first.
    const Variant a = TreeSortKey(nullptr, QStringLiteral("B1\t (x)"));
    const Variant b = TreeSortKey(nullptr, QStringLiteral("a1"));
    // The code of B is 66 and that of a is 97, so B1 comes first, though a dictionary order would
    // put a1 before it.
    QVERIFY(CompareTreeSortKeys(a, b, astAscending) < 0);
    QVERIFY(CompareTreeSortKeys(a, b, astDescending) > 0);
    // A tie must stay 0 in a descending sort as well; otherwise two equal keys would each claim to
    // come before the other, which a sort cannot work with.
    QCOMPARE(CompareTreeSortKeys(a, a, astDescending), 0);

    // A text column keeps its text.
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("CODE"), ftString, 10);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields()[0]->SetAsString(QStringLiteral("10"));
    ds.Post();
    // The text 10 must not turn into a numeric key just because it looks like a number. The node
    // text passed along is not used, since a sort field is given.
    QCOMPARE(TreeSortKey(ds.Fields()[0], QStringLiteral("ignored")).kind(), Variant::String);
}

void TestViewsSortKeys::nullKeysFirst()
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("N"), ftInteger);
    ds.CreateDataSet();
    // Posted without setting N, so the field is null.
    ds.Append();
    ds.Post();
    // The null has to come back from the node data as a null, and not as 0 or an empty text.
    const Variant null = SortKeyFromData(SortKeyToData(TreeSortKey(ds.Fields()[0], QString())));
    QVERIFY(null.isNull());
    // Null lies below even a large negative number, so it is not compared as if it were 0.
    QVERIFY(CompareTreeSortKeys(null, Variant(-1000000), astAscending) < 0);
}

// Keys are listed from the root down. With as many keys as parameters, each parameter takes the
// key at its own position.
void TestViewsSortKeys::pathKeysFillParametersFromTheLast()
{
    TParams params;
    params.CreateParam(ftUnknown, QStringLiteral("EMPLOYER_CODE"), ptInput);
    params.CreateParam(ftUnknown, QStringLiteral("WORKSITE_CODE"), ptInput);
    params.CreateParam(ftUnknown, QStringLiteral("BUILDING_CODE"), ptInput);
    AssignPathKeys(params, {Variant(QStringLiteral("É1")), Variant(QStringLiteral("W2")),
                            Variant(QStringLiteral("B3"))});
    // Unicode keys stay whole.
    QCOMPARE(params[0].AsString(), QStringLiteral("É1"));
    QCOMPARE(params[1].AsString(), QStringLiteral("W2"));
    QCOMPARE(params[2].AsString(), QStringLiteral("B3"));

    // More parameters than levels: once at the root, the rest take the root's key.
    AssignPathKeys(params, {Variant(QStringLiteral("E9")), Variant(42)});
    // The walk starts at the last parameter and the deepest level: params[2] takes 42 and
    // params[1] takes E9. No higher level is left, so params[0] takes E9 again.
    QCOMPARE(params[2].AsInteger(), 42);
    QCOMPARE(params[1].AsString(), QStringLiteral("E9"));
    QCOMPARE(params[0].AsString(), QStringLiteral("E9"));
}

void TestViewsSortKeys::typedConfirmation_data()
{
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<QStringList>("typed");       // "<cancel>" cancels the input box
    QTest::addColumn<QList<int>>("retryAnswers"); // answers to the retry question, in order
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("inputsAsked");

    // Refusing the first question ends the matter: the word is not asked for, so the count of
    // inputs is 0.
    QTest::newRow("cancel the question")
        << int(mrCancel) << QStringList{} << QList<int>{} << false << 0;
    QTest::newRow("YES") << int(mrOk) << QStringList{"YES"} << QList<int>{} << true << 1;
    // Cancelling the input box must not lead to the retry question. No answer is scripted for it,
    // so asking would count as an unexpected prompt.
    QTest::newRow("cancel the word")
        << int(mrOk) << QStringList{"<cancel>"} << QList<int>{} << false << 1;
    QTest::newRow("lower case, then no")
        << int(mrOk) << QStringList{"yes"} << QList<int>{mrNo} << false << 1;
    // Traced through: yes is refused, mrYes asks for the word again, and YES confirms, which makes
    // two inputs and one retry question.
    QTest::newRow("lower case, retry, YES")
        << int(mrOk) << QStringList{"yes", "YES"} << QList<int>{mrYes} << true << 2;
    // The leading blank is not trimmed away, so the word is refused like a wrong one.
    QTest::newRow("padded word") << int(mrOk) << QStringList{" YES"} << QList<int>{mrNo} << false
                                 << 1;
}

void TestViewsSortKeys::typedConfirmation()
{
    QFETCH(int, firstAnswer);
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, retryAnswers);
    QFETCH(bool, confirmed);
    QFETCH(int, inputsAsked);

    ScriptedPromptService prompts;
    // Declared after the service, so it is destroyed first and never refers to a service that is
    // gone.
    PromptServiceScope scope(prompts);
    // The whole dialogue is scripted beforehand, because ConfirmTypedDelete returns only when it
    // is over.
    prompts.expectMessage(firstAnswer, QStringLiteral("This Worksite and included records will be "
                                                      "deleted. Continue?"));
    // All words are queued before the retry answers, although the prompts alternate when they run.
    // An empty optional stands for cancelling the input box.
    for (const QString &word : typed)
        prompts.expectInput(word == QLatin1String("<cancel>") ? std::optional<QString>()
                                                              : std::optional<QString>(word));
    for (int answer : retryAnswers)
        prompts.expectMessage(answer, dbview_messages::SStillDelete);

    QCOMPARE(ConfirmTypedDelete(QStringLiteral("Worksite")), confirmed);
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.pendingCount(), 0);

    // The recorded prompts include the messages, so input boxes are counted separately.
    int inputs = 0;
    for (const auto &p : prompts.prompts()) {
        if (p.kind != ScriptedPromptService::Kind::Input)
            continue;
        ++inputs;
        QCOMPARE(p.caption, QStringLiteral("Delete Confirmation"));
        QCOMPARE(p.text, QStringLiteral("Enter YES (uppercase) to confirm:"));
        // The retry shows the word typed last.
        if (inputs == 2)
            QCOMPARE(p.detail, typed.at(0));
    }
    QCOMPARE(inputs, inputsAsked);
    // The wording is written out here and not taken from SStillDelete, so that a change to the
    // constant is noticed.
    if (!retryAnswers.isEmpty())
        QVERIFY(prompts.messageTexts().contains(
            QStringLiteral("The record was not deleted because the YES confirmation was not typed "
                           "correctly in uppercase.\n\nDo you still want to delete this record?")));
}

void TestViewsSortKeys::columnCaptions_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // A label equal to the field name counts as no caption of its own, and the name is split at
    // its underscores.
    QTest::newRow("column name in words") << "NEXT_ACTIVITY_DATE"
                                          << "NEXT_ACTIVITY_DATE"
                                          << "Next Activity Date";
    QTest::newRow("a label of its own") << "Code"
                                        << "GENERATOR_CODE"
                                        << "Code";
    // Without an underscore the name stays as it is, even when it is all capitals.
    QTest::newRow("one word stays") << "DESCRIPTION"
                                    << "DESCRIPTION"
                                    << "DESCRIPTION";
    QTest::newRow("mixed case stays") << "Description"
                                      << "Description"
                                      << "Description";
}

void TestViewsSortKeys::columnCaptions()
{
    QFETCH(QString, label);
    QFETCH(QString, name);
    // QTEST fetches the expected value from the caption column itself, which is why that column
    // has no QFETCH.
    QTEST(dbviews::ColumnCaption(label, name), "caption");
}

QTEST_GUILESS_MAIN(TestViewsSortKeys)
#include "tst_views_sortkeys.moc"
