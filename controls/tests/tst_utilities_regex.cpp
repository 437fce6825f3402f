/*
 * Checks the e-mail test and the phone number extraction against tables of inputs. Each _data
 * method fills the rows for the method named like it, which Qt Test then runs once per row. Phone
 * extraction has two tables because it can end in two ways: with a returned text, which may be
 * empty, or with an Exception whose message is compared word for word.
 */
#include "controls/core/zbvRegExUtils.h"
#include "platform/core/Exception.h"

#include <QTest>

class RegExTest : public QObject
{
    Q_OBJECT

private slots:
    void validEMail_data();
    void validEMail();
    void extractPhone_data();
    void extractPhone();
    void extractPhoneErrors_data();
    void extractPhoneErrors();
};

void RegExTest::validEMail_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");

    QTest::newRow("mixed case") << "John.Smith@Example.Com" << true;
    QTest::newRow("plus and digits") << "a+b_9@mail.union-42.org" << true;
    QTest::newRow("two periods") << "john..smith@example.com" << false;
    QTest::newRow("period before @") << "john.@example.com" << false;
    QTest::newRow("one-letter last label") << "john@example.c" << false;
    QTest::newRow("second @") << "john@smith@example.com" << false;
    QTest::newRow("quoted local part") << "\"john smith\"@example.com" << false;
    QTest::newRow("blank") << "john smith@example.com" << false;
    QTest::newRow("comma") << "john@example.com,x@example.com" << false;
    QTest::newRow("no @") << "john.example.com" << false;
    QTest::newRow("no domain period") << "john@localhost" << false;
    QTest::newRow("empty") << "" << false;
    // The prefix does not turn the answer to false, so true does not mean that the text is a bare
    // address.
    QTest::newRow("address inside text") << "mail:john@example.com" << true;
    QTest::newRow("literal address") << "john@[10.0.0.1].ab" << true;
}

void RegExTest::validEMail()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(ValidEMail(address), valid);
}

void RegExTest::extractPhone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // Eleven digits with a single leading 1: the 1 is dropped and the other ten make up the
    // result.
    QTest::newRow("leading 1") << "1-555-234-5678"
                               << ""
                               << ""
                               << "(555) 234-5678";
    QTest::newRow("periods") << "555.234.5678"
                             << ""
                             << ""
                             << "(555) 234-5678";
    QTest::newRow("parentheses in text") << "call (555) 234 5678 today"
                                         << ""
                                         << ""
                                         << "(555) 234-5678";
    // Seven digits are completed from the area argument: 555 and 234-5678 give (555) 234-5678.
    QTest::newRow("seven digits") << "234-5678"
                                  << "555"
                                  << ""
                                  << "(555) 234-5678";
    QTest::newRow("area code trimmed") << "234-5678"
                                       << " 555 "
                                       << ""
                                       << "(555) 234-5678";
    // The three %s take the area code, the next three digits and the last four, in that order. An
    // empty format gives the layout with parentheses.
    QTest::newRow("format") << "5552345678"
                            << ""
                            << "%s-%s-%s"
                            << "555-234-5678";
    // Two leading 1s make twelve digits. This gives an empty text and no exception, unlike the
    // inputs in the error table.
    QTest::newRow("several leading 1s") << "11 555 234 5678"
                                        << ""
                                        << ""
                                        << "";
    // Empty text gives empty text, whereas a text without digits raises an exception.
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void RegExTest::extractPhone()
{
    QFETCH(QString, text);
    QFETCH(QString, area);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(ExtractPhone(text, area, format), expected);
}

void RegExTest::extractPhoneErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("message");

    QTest::newRow("no number") << "no phone here"
                               << "555"
                               << "The phone number must contain 10 digits";
    QTest::newRow("too few digits") << "234-56"
                                    << "555"
                                    << "The phone number must contain 10 digits";
    // An area code of blanks counts as none given, so the message is the one for a missing code
    // and not the one for a bad number.
    QTest::newRow("no area code") << "234-5678"
                                  << "  "
                                  << "The phone number must include an area code";
    QTest::newRow("area code not a number") << "234-5678"
                                            << "5x5"
                                            << "The default area code must be a 3 digit integer";
    // This code is three characters long and would convert to an integer, so a length check and a
    // conversion together would still let it through; the sign has to be refused as well.
    QTest::newRow("signed area code") << "234-5678"
                                      << "-55"
                                      << "The default area code must be a 3 digit integer";
    // 55 is a number, so it gets the message about the count of digits instead.
    QTest::newRow("two-digit area code") << "234-5678"
                                         << "55"
                                         << "The default area code must contain 3 digits";
}

void RegExTest::extractPhoneErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, area);
    QFETCH(QString, message);
    try {
        ExtractPhone(text, area);
        // Without this line a call that returns normally would let the row pass with nothing
        // checked.
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), message);
    }
}

QTEST_GUILESS_MAIN(RegExTest)
#include "tst_utilities_regex.moc"
