/*
 * Tests a string list that converts to and from comma text, delimited text and line text, looks up
 * name and value pairs, keeps itself sorted on request, and carries an object pointer with each
 * string. Conversions are driven by tables: a function ending in _data fills rows, and the test of
 * the same name runs once for each row. The tests build their own lists and share no state, so
 * their order does not matter. The last one goes through real files and checks that a list is
 * saved in the encoding it was loaded with.
 */
#include "platform/core/StringList.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

class StringListTest : public QObject
{
    Q_OBJECT

private slots:
    void commaTextWrite_data();
    void commaTextWrite();
    void commaTextRead_data();
    void commaTextRead();
    void strictDelimitedText();
    void text_data();
    void text();
    void values();
    void sortedDuplicates_data();
    void sortedDuplicates();
    void sortedOrder();
    void sortedRefusesPositions();
    void objects();
    void indexErrors();
    void customSort();
    void changeEvents();
    void files();
};

void StringListTest::commaTextWrite_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("commaText");
    QTest::newRow("plain") << QStringList{"a", "b", "c"} << "a,b,c";
    // A blank forces quotes because the reader treats an unquoted blank as a separator, as
    // commaTextRead_data shows.
    QTest::newRow("blank quoted") << QStringList{"a b", "c"} << "\"a b\",c";
    QTest::newRow("comma quoted") << QStringList{"x,y", "z"} << "\"x,y\",z";
    // A quote inside an item is doubled and the whole item is then enclosed, so the text ends in
    // three quotes.
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
    QTest::newRow("empty item between") << QStringList{"a", "", "b"} << "a,,b";
    // A lone empty item is written as a pair of quotes. Without them it would look the same as the
    // empty list in the next row. Between two commas an empty item needs no such mark.
    QTest::newRow("single empty item") << QStringList{""} << "\"\"";
    QTest::newRow("nothing") << QStringList{} << "";
    QTest::newRow("tab quoted") << QStringList{"a\tb"} << "\"a\tb\"";
}

void StringListTest::commaTextWrite()
{
    QFETCH(QStringList, items);
    QFETCH(QString, commaText);
    TStringList list(items);
    QCOMPARE(list.CommaText(), commaText);
    // And back.
    TStringList read;
    // Reading the written text must give the original items, so each row checks both directions.
    read.SetCommaText(commaText);
    QCOMPARE(read.toQStringList(), items);
}

void StringListTest::commaTextRead_data()
{
    QTest::addColumn<QString>("commaText");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("unquoted blanks separate") << "a b,c" << QStringList{"a", "b", "c"};
    QTest::newRow("blanks around commas") << " a , b " << QStringList{"a", "b"};
    QTest::newRow("quoted blanks kept") << "\"a b\" c" << QStringList{"a b", "c"};
    // A comma at the end announces one more item, which is empty. Blanks around a comma, as in the
    // row " a , b ", add none.
    QTest::newRow("trailing comma adds empty") << "a," << QStringList{"a", ""};
    QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
    QTest::newRow("unclosed quote runs to end") << "\"a,b" << QStringList{"a,b"};
    // The closing quote ends the item even with no separator after it, so "ab"cd gives two items.
    QTest::newRow("text after closing quote") << "\"ab\"cd,e" << QStringList{"ab", "cd", "e"};
    QTest::newRow("field names") << "NAME, CITY,ZIP" << QStringList{"NAME", "CITY", "ZIP"};
}

void StringListTest::commaTextRead()
{
    QFETCH(QString, commaText);
    TStringList list;
    // An item already present shows that SetCommaText replaces the content instead of adding to
    // it.
    list.Add(QStringLiteral("old"));
    list.SetCommaText(commaText);
    QTEST(list.toQStringList(), "items");
}

void StringListTest::strictDelimitedText()
{
    TStringList list;
    list.SetDelimiter(u';');
    list.SetStrictDelimiter(true);
    // In strict mode just the semicolon separates, so blanks stay part of the items. The quotes
    // protect the semicolon in the middle one, giving three items: " a b ", "c;d" and " e".
    list.SetDelimitedText(QStringLiteral(" a b ;\"c;d\"; e"));
    QCOMPARE(list.toQStringList(), (QStringList{" a b ", "c;d", " e"}));
    // Strict: blanks are not a reason to quote, the delimiter is.
    QCOMPARE(list.DelimitedText(), QStringLiteral(" a b ;\"c;d\"; e"));
    // CommaText keeps its own rules whatever the delimiter settings.
    QCOMPARE(list.CommaText(), QStringLiteral("\" a b \",c;d,\" e\""));
    // Asking for CommaText must leave the list's own delimiter as it was set.
    QCOMPARE(list.Delimiter(), QChar(u';'));
}

void StringListTest::text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lf") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("cr") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("blank lines kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    // A line break ends a line rather than starting another, so a single one gives one empty item,
    // while empty text gives none.
    QTest::newRow("one line break") << "\r\n" << QStringList{""};
    QTest::newRow("empty") << "" << QStringList{};
}

void StringListTest::text()
{
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    TStringList list;
    list.SetText(text);
    QCOMPARE(list.toQStringList(), items);
    // Text ends each item with a carriage return and line feed, the last one included, whichever
    // kind of break was read. "a\nb" therefore comes back as "a\r\nb\r\n".
    QString joined;
    for (const QString &item : items)
        joined += item + QStringLiteral("\r\n");
    QCOMPARE(list.Text(), joined);
}

void StringListTest::values()
{
    TStringList list;
    list.Add(QStringLiteral("Server=db1"));
    list.Add(QStringLiteral("note without separator"));
    list.Add(QStringLiteral("Path=a=b"));
    QCOMPARE(list.Values(QStringLiteral("server")), QStringLiteral("db1"));
    // An item is split at its first separator, so the value keeps the later one: Path=a=b has the
    // value a=b.
    QCOMPARE(list.Values(QStringLiteral("PATH")), QStringLiteral("a=b"));
    QCOMPARE(list.Values(QStringLiteral("missing")), QString());
    QCOMPARE(list.IndexOfName(QStringLiteral("path")), 2);
    QCOMPARE(list.Names(0), QStringLiteral("Server"));
    // An item without a separator has neither a name nor a value; both come back empty.
    QCOMPARE(list.Names(1), QString());
    QCOMPARE(list.ValueFromIndex(1), QString());
    QCOMPARE(list.ValueFromIndex(2), QStringLiteral("a=b"));

    // The name is matched without regard to case, but the item is rewritten with the spelling
    // given here, in its old place.
    list.SetValues(QStringLiteral("SERVER"), QStringLiteral("db2"));
    QCOMPARE(list.Strings(0), QStringLiteral("SERVER=db2"));
    // A name that is not found is added at the end, here as the fourth item.
    list.SetValues(QStringLiteral("Port"), QStringLiteral("3050"));
    QCOMPARE(list.Strings(3), QStringLiteral("Port=3050"));
    // Setting an empty value removes the whole item, which takes the count from four back to
    // three.
    list.SetValues(QStringLiteral("path"), QString());
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.IndexOfName(QStringLiteral("Path")), -1);

    list.SetNameValueSeparator(u':');
    list.Add(QStringLiteral("Mode:fast"));
    QCOMPARE(list.Values(QStringLiteral("mode")), QStringLiteral("fast"));
}

void StringListTest::sortedDuplicates_data()
{
    // The enum travels through the table as an int and is cast back in the test.
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<bool>("raises");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("ignore") << int(dupIgnore) << false << QStringList{"a", "B", "c"};
    // The new "b" goes in front of the equal "B", at index 1.
    QTest::newRow("accept") << int(dupAccept) << false << QStringList{"a", "b", "B", "c"};
    QTest::newRow("error") << int(dupError) << true << QStringList{"a", "B", "c"};
}

void StringListTest::sortedDuplicates()
{
    QFETCH(int, duplicates);
    QFETCH(bool, raises);
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates(duplicates));
    list.Add(QStringLiteral("c"));
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("B"));
    try {
        // Index 1 is right for both rows that do not raise: when duplicates are ignored it is the
        // place of the existing "B", and when they are accepted it is where the new "b" went.
        const int index = list.Add(QStringLiteral("b"));
        QVERIFY(!raises);
        QCOMPARE(index, 1);
    } catch (const EStringListError &e) {
        QVERIFY(raises);
        QCOMPARE(e.Message(), QStringLiteral("String list does not allow duplicates"));
    }
    QTEST(list.toQStringList(), "result");
    int index = -1;
    QVERIFY(list.Find(QStringLiteral("C"), index));
    QCOMPARE(index, list.Count() - 1);
    // When nothing is found, Find returns false and sets the index to where the string would
    // belong. "bb" falls just before "c", which is 2 in a list of three and 3 in a list of four.
    QVERIFY(!list.Find(QStringLiteral("bb"), index));
    QCOMPARE(index, list.Count() - 1);
    QCOMPARE(list.IndexOf(QStringLiteral("A")), 0);
}

void StringListTest::sortedOrder()
{
    TStringList list(QStringList{"delta", "Alpha", "charlie", "bravo", "alpha"});
    list.SetSorted(true);
    // "Alpha" and "alpha" are equal while case is ignored, so their order is left open: the fixed
    // part is compared from index 2, and the first item just by SameText.
    QCOMPARE(list.toQStringList().mid(2), (QStringList{"bravo", "charlie", "delta"}));
    QVERIFY(SameText(list.Strings(0), QStringLiteral("alpha")));

    // The list is sorted again as soon as the setting changes. Lower case now comes before upper
    // case within the same letters, which is not character code order: by code, "Alpha" would come
    // first.
    list.SetCaseSensitive(true);
    QCOMPARE(list.toQStringList(), (QStringList{"alpha", "Alpha", "bravo", "charlie", "delta"}));
    QCOMPARE(list.IndexOf(QStringLiteral("ALPHA")), -1);
    QCOMPARE(list.IndexOf(QStringLiteral("Alpha")), 1);
}

void StringListTest::sortedRefusesPositions()
{
    TStringList list(QStringList{"b", "a"});
    list.SetSorted(true);
    QCOMPARE(list.toQStringList(), (QStringList{"a", "b"}));
    // A position chosen by the caller could break the order, so Insert and SetStrings raise while
    // the list is sorted.
    QVERIFY_THROWS_EXCEPTION(EStringListError, list.Insert(0, QStringLiteral("z")));
    QVERIFY_THROWS_EXCEPTION(EStringListError, list.SetStrings(0, QStringLiteral("z")));
    // Turning sorting off allows positions again and keeps the order.
    list.SetSorted(false);
    list.Insert(0, QStringLiteral("z"));
    QCOMPARE(list.toQStringList(), (QStringList{"z", "a", "b"}));
}

void StringListTest::objects()
{
    int first = 1;
    int second = 2;
    TStringList list;
    // The objects are addresses of local variables, so the list must not try to delete them.
    list.AddObject(QStringLiteral("one"), &first);
    list.Add(QStringLiteral("two"));
    list.SetObjects(1, &second);
    // Inserting at the front moves the strings together with their objects: "one" with &first is
    // now at index 1. The new item has a null object.
    list.Insert(0, QStringLiteral("zero"));
    QCOMPARE(list.Objects(0), nullptr);
    QCOMPARE(list.Objects(1), &first);
    QCOMPARE(list.IndexOfObject(&second), 2);
    list.Exchange(1, 2);
    QCOMPARE(list.Strings(1), QStringLiteral("two"));
    QCOMPARE(list.Objects(1), &second);

    TStringList copy;
    copy.Assign(list);
    QCOMPARE(copy.Objects(2), &first);
    // Sorting moves each object along with its string. The copy made before keeps the order zero,
    // two, one, which is why &first is the last entry of added below.
    list.SetSorted(true);
    QCOMPARE(list.toQStringList(), (QStringList{"one", "two", "zero"}));
    QCOMPARE(list.Objects(0), &first);
    QCOMPARE(list.Objects(1), &second);

    TStringList added(QStringList{"x"});
    added.AddStrings(copy);
    QCOMPARE(added.Count(), 4);
    QCOMPARE(added.Objects(3), &first);
}

void StringListTest::indexErrors()
{
    TStringList list(QStringList{"a"});
    try {
        // The list has one item, so 1 is already outside for reading, although Insert accepts it
        // further down as the position after the last item.
        list.Strings(1);
        QFAIL("no exception");
    } catch (const EStringListError &e) {
        QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (1)"));
    }
    QVERIFY_THROWS_EXCEPTION(EStringListError, list.Delete(-1));
    QVERIFY_THROWS_EXCEPTION(EStringListError, list.Objects(5));
    QVERIFY_THROWS_EXCEPTION(EStringListError, list.Insert(3, QString()));
    list.Insert(1, QStringLiteral("end"));
    QCOMPARE(list[1], QStringLiteral("end"));
}

void StringListTest::customSort()
{
    TStringList list(QStringList{"10", "9", "100", "1"});
    // The comparison receives two indexes into the list, not the strings, and returns a negative
    // number if the first belongs in front. Converting to numbers puts 9 before 10.
    list.CustomSort(
        [](TStringList &l, int a, int b) { return l.Strings(a).toInt() - l.Strings(b).toInt(); });
    QCOMPARE(list.toQStringList(), (QStringList{"1", "9", "10", "100"}));
    // Sort compares as text again, so "100" comes before "9".
    list.Sort();
    QCOMPARE(list.toQStringList(), (QStringList{"1", "10", "100", "9"}));
}

void StringListTest::changeEvents()
{
    TStringList list;
    int changing = 0;
    int changed = 0;
    list.OnChanging = [&](TStringList *sender) {
        QCOMPARE(sender, &list);
        ++changing;
    };
    list.OnChange = [&](TStringList *) { ++changed; };
    list.Add(QStringLiteral("a"));
    QCOMPARE(changing, 1);
    QCOMPARE(changed, 1);
    // Updates nest. OnChanging fires once for the whole group, the inner EndUpdate stays silent,
    // and the outer one fires a single OnChange, so both counters go from 1 to 2 despite three
    // changes.
    list.BeginUpdate();
    list.Add(QStringLiteral("b"));
    list.Delete(0);
    list.BeginUpdate();
    list.SetCommaText(QStringLiteral("x,y,z"));
    list.EndUpdate();
    QCOMPARE(changed, 1);
    list.EndUpdate();
    QCOMPARE(changing, 2);
    QCOMPARE(changed, 2);
    // Reading a whole text is one change.
    list.SetText(QStringLiteral("1\n2\n3"));
    QCOMPARE(changed, 3);
}

void StringListTest::files()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString ansiName = temp.filePath(QStringLiteral("ansi.txt"));
    {
        QFile file(ansiName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // In Windows-1252 the byte E9 is é and 80 is the euro sign. The blank after \x80 also ends
        // the escape, which would otherwise take in the 5 as another hex digit.
        file.write("caf\xE9\r\n\x80 5\r\n");
    }
    TStringList list;
    list.LoadFromFile(ansiName);
    QCOMPARE(list.toQStringList(),
             (QStringList{QString::fromUtf8("café"), QString::fromUtf8("€ 5")}));
    QCOMPARE(list.Encoding(), TextEncoding::Windows1252);
    list.Add(QStringLiteral("more"));
    // The list keeps the encoding found on loading and saves with it, so the original bytes come
    // back unchanged, with the new line after them.
    list.SaveToFile(ansiName);
    {
        QFile file(ansiName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("caf\xE9\r\n\x80 5\r\nmore\r\n"));
    }

    // UTF-8 without a mark is read as Windows-1252, as the old program did.
    QBuffer noMark;
    noMark.setData(QByteArray("Gr\xC3\xBC\xC3\x9F"));
    QVERIFY(noMark.open(QIODevice::ReadOnly));
    list.LoadFromStream(noMark);
    QCOMPARE(list.Strings(0), QString::fromUtf8("GrÃ¼ÃŸ"));

    const QString utf8Name = temp.filePath(QStringLiteral("utf8.txt"));
    {
        QFile file(utf8Name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first three bytes are the UTF-8 mark. It selects the encoding and does not become
        // part of the first item. On saving it is written again, while the single line feed turns
        // into a carriage return and line feed.
        file.write("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\n");
    }
    list.LoadFromFile(utf8Name);
    QCOMPARE(list.toQStringList(), QStringList{QString::fromUtf8("Grüß")});
    list.SaveToFile(utf8Name);
    QFile file(utf8Name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\r\n"));

    QVERIFY_THROWS_EXCEPTION(Exception, list.LoadFromFile(temp.filePath(QStringLiteral("none"))));
}

QTEST_APPLESS_MAIN(StringListTest)
#include "tst_stringlist.moc"
