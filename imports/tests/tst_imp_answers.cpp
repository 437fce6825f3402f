// Submission answers are outside input: compound "key = value" answers and "element.part" names
// read without crashing whatever the text, damaged text is refused naming the answer, and the
// locator's fuzzy test sees only a whole-word OR.

#include "imports/core/ConfigurationSql.h"
#include "imports/core/FormStackImportServices.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QRandomGenerator>
#include <QtTest>

namespace tst_imp_answers {

// Given to the services as the submission's id and expected again in the text of a refusal.
const int Submission = 4711;

/// Answers as the retrieval program might leave them, good and damaged.
std::unique_ptr<TClientDataSet> answers()
{
    auto data = std::make_unique<TClientDataSet>();
    data->FieldDefs().Add(QStringLiteral("FORMSTACK_DATA_TABLE_ID"), ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    // Wide enough for the "long" row, whose value is 4 + 4096 characters.
    data->FieldDefs().Add(QStringLiteral("FIELD_VALUE"), ftString, 8192);
    data->CreateDataSet();
    // Each name says what is special about its value and is the first half of the "element.part"
    // names in malformedAnswers_data. The NUL is added as a QChar so that the string goes on after
    // it.
    const QList<QPair<QString, QString>> rows = {
        {"compact", "zip=12345\nplus4 =6789"},
        {"noequals", "first Ann\nlast Lee"},
        {"empty", ""},
        {"onlyequals", "=\n=\n="},
        {"crlf", "first = Ann\r\nlast = Lee\r\n"},
        {"twice", "last = One\nlast = Two"},
        {"nul", QStringLiteral("first = A") + QChar(0) + QStringLiteral("nn")},
        {"bell", QStringLiteral("\x07")},
        {"escape", QStringLiteral("last = Lee\n\x1b[2J")},
        {"long", QStringLiteral("k = ") + QString(4096, QLatin1Char('x'))},
        {"unicode", QStringLiteral("last = M\u00fcller\nfirst = \u674e")},
        {"tabbed", "first\t= Ann"},
    };
    int id = 1;
    for (const auto &[name, value] : rows)
        data->AppendRecord({Variant(id++), Variant(name), Variant(value)});
    // Makes the appended rows the base data, so they stand as loaded rows and not as pending
    // inserts.
    data->MergeChangeLog();
    return data;
}

/// Mutations of good compound answers: characters that matter to the parser inserted, runs cut
/// out, lines repeated.
QString mutate(const QString &seed, QRandomGenerator &random)
{
    // Ten characters: the separator, blank, line ends, point and tab, then the letters a and b
    // (the tab escape ends at the t), and two non-ASCII letters.
    static const QString alphabet = QStringLiteral("= \n\r.\tab\u00e9\u674e");
    QString text = seed;
    // One to six edits, each applied to the result of the one before.
    const int edits = 1 + int(random.bounded(6));
    for (int e = 0; e < edits; ++e) {
        // Ranges from 0 to size inclusive, so an insertion can also land behind the last
        // character.
        const int at = text.isEmpty() ? 0 : int(random.bounded(quint32(text.size() + 1)));
        switch (random.bounded(4)) {
        case 0:
            text.insert(at, alphabet.at(int(random.bounded(quint32(alphabet.size())))));
            break;
        case 1:
            // Cuts 0 to 7 characters; QString::remove stops at the end of the text, so no length
            // check is needed.
            text.remove(at, int(random.bounded(8u)));
            break;
        case 2:
            // Inserts a copy of the text's own beginning, from nothing up to the whole text, which
            // yields repeated keys and lines broken in the middle.
            text.insert(at, text.mid(0, int(random.bounded(quint32(text.size() + 1)))));
            break;
        default:
            // Any character from 0x00 to 0x1F. These are what make the services refuse a text,
            // which the final counts of mutatedCompoundAnswers depend on.
            text.insert(at, QChar(char16_t(random.bounded(0x20u))));
            break;
        }
        // Copying the beginning can double the text at each edit, so the length is capped every
        // time. It thereby also stays within the 8192 characters of FIELD_VALUE.
        if (text.size() > 4096)
            text.truncate(4096);
    }
    return text;
}

} // namespace tst_imp_answers

using namespace tst_imp_answers;

class TestImpAnswers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: a slot ending in _data fills the table, and its partner then
    // runs once for each row.
    void malformedAnswers_data();
    void malformedAnswers();
    void mutatedCompoundAnswers();
    void wholeWordOr_data();
    void wholeWordOr();
};

// A row has either a refusedAnswer, the element that the error must name, or an expected value. An
// empty expected with an empty refusedAnswer means that the lookup finds nothing and must still
// not throw.
void TestImpAnswers::malformedAnswers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("refusedAnswer");
    QTest::newRow("no blanks around =") << "compact.zip"
                                        << "12345"
                                        << "";
    QTest::newRow("blank before = only") << "compact.plus4"
                                         << "6789"
                                         << "";
    QTest::newRow("line without =") << "noequals.last"
                                    << ""
                                    << "";
    // Without a point in the name the answer comes back whole and unparsed, so the same text that
    // has no part "last" in the row above is returned in full here.
    QTest::newRow("whole answer without =") << "noequals"
                                            << "first Ann\nlast Lee"
                                            << "";
    QTest::newRow("empty answer") << "empty.first"
                                  << ""
                                  << "";
    QTest::newRow("only = signs") << "onlyequals.x"
                                  << ""
                                  << "";
    QTest::newRow("empty part name") << "onlyequals."
                                     << ""
                                     << "";
    QTest::newRow("CR LF lines") << "crlf.last"
                                 << "Lee"
                                 << "";
    // The first of two equal keys counts: "last = One" hides "last = Two".
    QTest::newRow("key twice, first wins") << "twice.last"
                                           << "One"
                                           << "";
    QTest::newRow("4096 characters") << "long.k" << QString(4096, QLatin1Char('x')) << "";
    QTest::newRow("non-Latin") << "unicode.first"
                               << "\u674e"
                               << "";
    // Unlike the blank in "plus4 =6789", the tab is not dropped from the key, so "first" does not
    // match; nor is the tab a reason to refuse the answer.
    QTest::newRow("tab before =") << "tabbed.first"
                                  << ""
                                  << "";
    QTest::newRow("empty element") << ".last"
                                   << ""
                                   << "";
    // What follows the first point is one key, "zip.extra", and must not fall back to the value of
    // "zip".
    QTest::newRow("point in part") << "compact.zip.extra"
                                   << ""
                                   << "";
    QTest::newRow("no such answer") << "missing.last"
                                    << ""
                                    << "";
    QTest::newRow("NUL inside a part") << "nul.first"
                                       << ""
                                       << "nul";
    QTest::newRow("bell as the whole answer") << "bell"
                                              << ""
                                              << "bell";
    // The line asked for, "last = Lee", is good by itself. The refusal shows that the whole answer
    // is checked and not just the requested part.
    QTest::newRow("escape sequence after a good line") << "escape.last"
                                                       << ""
                                                       << "escape";
}

void TestImpAnswers::malformedAnswers()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QString, refusedAnswer);
    auto data = answers();
    // Four nulls are enough here because answers are read from the field source set below, with no
    // database involved.
    TFormStackImportServices services(nullptr, nullptr, nullptr, nullptr);
    services.SetFieldSource(data.get());
    services.SetFormStackId(Submission);
    // Both outcomes are checked against the same column: a value returned for a row with a
    // refusedAnswer fails, and so does a refusal in a row without one.
    try {
        const QString value = services.GetFieldValue(name);
        QVERIFY2(refusedAnswer.isEmpty(), "damaged text was accepted");
        QCOMPARE(value, expected);
    } catch (const EFormStackImportServices &e) {
        QVERIFY2(!refusedAnswer.isEmpty(), qPrintable(e.Message()));
        // Compares the full message, so the answer's name and the submission's number must both be
        // in place.
        QCOMPARE(
            e.Message(),
            formstackimportservices_messages::SUnreadableAnswer.arg(refusedAnswer).arg(Submission));
    }
}

void TestImpAnswers::mutatedCompoundAnswers()
{
    // Two ordinary answers and one with uneven blanks, an empty key and an empty value, so that
    // mutation starts close to the parser's edge cases.
    const QStringList seeds = {
        QStringLiteral("first = Ann\nmiddle = B\nlast = Lee\nsuffix = Jr"),
        QStringLiteral("address = 1 Main St\naddress2 = Apt 4\ncity = Springfield\nstate = "
                       "IL\nzip = 62701"),
        QStringLiteral("a=b\nc =d\ne= f\n= g\nh ="),
    };
    // The last two are not ordinary keys: an empty part, and one made of the separator itself.
    const QStringList parts = {QStringLiteral("first"),
                               QStringLiteral("last"),
                               QStringLiteral("zip"),
                               QStringLiteral("a"),
                               QString(),
                               QStringLiteral("= ")};
    // A single row, whose value is rewritten for each text that goes through the services.
    auto data = std::make_unique<TClientDataSet>();
    data->FieldDefs().Add(QStringLiteral("FORMSTACK_DATA_TABLE_ID"), ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    data->FieldDefs().Add(QStringLiteral("FIELD_VALUE"), ftString, 8192);
    data->CreateDataSet();
    data->AppendRecord({Variant(1), Variant("answer"), Variant("")});
    TFormStackImportServices services(nullptr, nullptr, nullptr, nullptr);
    services.SetFieldSource(data.get());

    // The fixed seed makes every run draw the same texts, so the round number printed by a failed
    // check is enough to find its text again.
    QRandomGenerator random(20261215);
    int refused = 0;
    const int rounds = 30000;
    for (int round = 0; round < rounds; ++round) {
        const QString text = mutate(seeds.at(round % seeds.size()), random);
        // About one part in four is mutated as well, so keys also contain line ends, points and
        // control characters.
        const QString part = random.bounded(4) == 0 ? mutate(parts.at(round % parts.size()), random)
                                                    : parts.at(round % parts.size());
        // Called directly, without the services' refusal of damaged text, so the parser itself has
        // to cope with control characters.
        const QString value = GetSubPropertyValue(part, text);
        // A part is one line's text after its key, trimmed.
        QVERIFY2(!value.contains(QLatin1Char('\n')), qPrintable(QString::number(round)));
        QVERIFY2(value == value.trimmed(), qPrintable(QString::number(round)));
        QVERIFY2(value.size() <= text.size(), qPrintable(QString::number(round)));
        // Every tenth text also through the services, as a handler reads it.
        if (round % 10 == 0) {
            // The services keep a pointer to this dataset, so the posted value is what their next
            // read sees.
            data->Edit();
            data->FieldByName(QStringLiteral("FIELD_VALUE"))->SetAsString(text);
            data->Post();
            try {
                // The value is not needed; the call must either return or throw this one exception
                // type, as others are not caught here.
                services.GetFieldValue(QStringLiteral("answer.") + part);
            } catch (const EFormStackImportServices &e) {
                QVERIFY(e.Message().contains(QStringLiteral("\"answer\"")));
                ++refused;
            }
        }
    }
    // The mutations include control characters, so some texts were refused, not all.
    QVERIFY(refused > 0);
    // 30000 / 10 = 3000 texts went through the services, so at least one of them must have been
    // accepted.
    QVERIFY(refused < rounds / 10);
}

// fuzzy is true where OR stands as an operator of its own. The false rows put the letters inside
// longer words, literals, quoted text, comments or a parameter name.
void TestImpAnswers::wholeWordOr_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("fuzzy");
    QTest::newRow("and") << "select m.* from MEMBER m where m.LAST_NAME = upper(:LAST_NAME) and "
                            "m.BIRTHDATE = :BIRTHDATE"
                         << false;
    QTest::newRow("or") << "select m.* from MEMBER m where m.LAST_NAME = upper(:LAST_NAME) or "
                           "m.BIRTHDATE = :BIRTHDATE"
                        << true;
    // No blank on either side: a parenthesis must end a word just as a blank does.
    QTest::newRow("lower-case or before a parenthesis")
        << "select * from MEMBER where (A = :A)or(B = :B)" << true;
    QTest::newRow("OR at a line break") << "select * from MEMBER where A = :A\nOR\nB = :B" << true;
    QTest::newRow("ORDER BY") << "select * from MEMBER where A = :A order by LAST_NAME" << false;
    QTest::newRow("FORMAT") << "select m.FORMAT from MEMBER m where A = :A" << false;
    QTest::newRow("FORMAT in a name") << "select FORMAT_CODE from MEMBER where A = :A" << false;
    QTest::newRow("FOR UPDATE") << "select * from MEMBER where A = :A for update" << false;
    QTest::newRow("column named OR_CODE") << "select * from MEMBER where OR_CODE = :A" << false;
    QTest::newRow("OR in a literal") << "select * from MEMBER where A = ' or ' and B = :B" << false;
    QTest::newRow("OR in a double-quoted text")
        << "select * from MEMBER where A = \"x or y\" and B = :B" << false;
    QTest::newRow("OR in a line comment")
        << "select * from MEMBER -- a or b\nwhere A = :A" << false;
    QTest::newRow("OR in a block comment")
        << "select * from MEMBER /* a or b */ where A = :A" << false;
    QTest::newRow("parameter named OR") << "select * from MEMBER where A = :OR" << false;
    // The literal runs to the end of the text, so the "or" belongs to it, and the scan has to stop
    // there without a closing quote.
    QTest::newRow("unclosed literal") << "select * from MEMBER where A = 'x or" << false;
}

void TestImpAnswers::wholeWordOr()
{
    QFETCH(QString, sql);
    QFETCH(bool, fuzzy);
    QCOMPARE(importsql::HasWholeWordOr(sql), fuzzy);
}

// Starts a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestImpAnswers)
#include "tst_imp_answers.moc"
