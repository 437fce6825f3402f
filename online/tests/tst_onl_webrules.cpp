// The rules of web accounts without a window: the request translator's guesses, the flags after a
// password reset, generated passwords, the option lists of account types, the portal address,
// session ages, the activity query's switchable part and the password e-mail.

#include "controls/core/zbvCryptoUtil.h"
#include "online/core/WebRequestTranslator.h"
#include "online/core/WebUserAccounts.h"
#include "platform/core/Exception.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace online;

// The class has no fields: each slot builds what it needs, so no test depends on what an earlier
// one left behind. Qt Test finds the tests as private slots and runs a slot ending in _data before
// its partner, which is then called once for each row.
class OnlineWebRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void translator_data();
    void translator();
    void dictionaryRules();
    void resetFlags_data();
    void resetFlags();
    void generatedPasswords();
    void userTypeLists();
    void webUrl();
    void sessionAge_data();
    void sessionAge();
    void paymentBranchSwitch();
    void passwordBodies();
};

// An empty method leaves the translator to guess GET or POST from the info text. Paths with a
// different text for each method show which guess was made. When the path or the method is not
// registered, the expected text is the path itself.
void OnlineWebRulesTest::translator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("text");
    QTest::newRow("braces make a post") << "/changepassword"
                                        << ""
                                        << "{\"old\":\"x\"}"
                                        << "Changed Password";
    // A single equals sign still counts as a GET, while the three in the next row make a POST. The
    // rows do not fix the result for exactly two.
    QTest::newRow("one = is a get") << "/changepassword"
                                    << ""
                                    << "user=ann"
                                    << "View Change Password Page";
    QTest::newRow("form post") << "/changepassword"
                               << ""
                               << "a=1,b=2,c=3"
                               << "Changed Password";
    // With neither a brace nor an equals sign the guess is GET, and as this path has no GET entry
    // the path comes back unchanged.
    QTest::newRow("guessed get not registered") << "/processpayment"
                                                << ""
                                                << "amount 12"
                                                << "/processpayment";
    QTest::newRow("keys keep their case") << "/chargestatus"
                                          << ""
                                          << ""
                                          << "/chargestatus";
    QTest::newRow("registered case") << "/ChargeStatus"
                                     << ""
                                     << ""
                                     << "View Charges";
    // The info has just one equals sign, which for user=ann meant GET, so the AJAX mark has to
    // outweigh the count. It is written in capitals here and in mixed case in the next row.
    QTest::newRow("AJAX=TRUE is a post") << "/wkrstatus"
                                         << ""
                                         << "AJAX=TRUE"
                                         << "Change Personal Info";
    // The same kind of info would be guessed as a POST, so the GET text proves that guessing
    // happens only when the method is empty.
    QTest::newRow("given method wins") << "/wkrstatus"
                                       << "GET"
                                       << "AJAX=true"
                                       << "View Personal Info";
    QTest::newRow("unknown path") << "/nowhere"
                                  << "POST"
                                  << "{}"
                                  << "/nowhere";
}

void OnlineWebRulesTest::translator()
{
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(QString, info);
    QFETCH(QString, text);
    TWebRequestTranslator translator;
    QCOMPARE(translator.GetUserText(path, method, info), text);
}

// The totals are taken before /x is added, because the extra item and its method would change
// both. A new path or method in the built-in dictionary needs these two numbers raised.
void OnlineWebRulesTest::dictionaryRules()
{
    TWebRequestTranslator translator;
    QCOMPARE(translator.Dictionary()->Items().size(), size_t(17));
    size_t methods = 0;
    for (const auto &[path, item] : translator.Dictionary()->Items())
        methods += item->Methods().size();
    QCOMPARE(methods, size_t(28));
    TWebRequestItem *item = translator.Dictionary()->AddItem(QStringLiteral("/x"));
    // Methods are stored in capitals; others are refused, and a method is registered once.
    QCOMPARE(item->AddMethod(QStringLiteral("put"), QString(), QString())->RequestMethod(),
             QStringLiteral("PUT"));
    QVERIFY_THROWS_EXCEPTION(Exception, item->AddMethod(QStringLiteral("put"), {}, {}));
    // The macro above checks only the exception type. The message matters here, so the exception
    // is caught by hand, and QFAIL ends the test if nothing was thrown.
    try {
        item->AddMethod(QStringLiteral("DELETE"), {}, {});
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), webrequest_messages::SInvalidRequestType);
    }
    // An empty user text shows the path.
    QCOMPARE(translator.GetUserText(QStringLiteral("/x"), QStringLiteral("put"), QString()),
             QStringLiteral("/x"));
}

// The expected values show the rule: the bits 65536 and 32768 are replaced by those for the site,
// 4 is added, and the other old bits stay. For example, 32768 + 2 on a site that ignores case
// becomes 2 + 65536 + 4 = 65542.
void OnlineWebRulesTest::resetFlags_data()
{
    QTest::addColumn<int>("old");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("expected");
    QTest::newRow("no other flags") << 0 << false << (65536 + 4);
    QTest::newRow("disabled stays disabled") << (1 + 4096) << false << (1 + 4096 + 65536 + 4);
    QTest::newRow("old case bit dropped") << (32768 + 2) << false << (2 + 65536 + 4);
    // 98304 is 65536 + 32768, so the old 65536 must be merged and not added a second time: 65600
    // becomes 64 + 98304 + 4 = 98372.
    QTest::newRow("case-sensitive site") << (65536 + 64) << true << (64 + 98304 + 4);
}

void OnlineWebRulesTest::resetFlags()
{
    QFETCH(int, old);
    QFETCH(bool, caseSensitive);
    QFETCH(int, expected);
    QCOMPARE(ResetPasswordFlags(old, NewPasswordFlags(caseSensitive)), expected);
}

// Two hundred passwords are drawn, each checked for length and for plain letters and digits. The
// set drops duplicates, so a final size of 200 means that no password came twice.
void OnlineWebRulesTest::generatedPasswords()
{
    QSet<QString> passwords;
    for (int i = 0; i < 200; ++i) {
        const QString p = GenerateWebPassword();
        QCOMPARE(p.size(), GeneratedWebPasswordLength);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(p).hasMatch());
        passwords.insert(p);
    }
    QCOMPARE(passwords.size(), 200);
    // What is stored is the portal's hash, the column's 35 characters, never the password.
    const QString p = GenerateWebPassword();
    // The number only selects the case setting: 65536 asks for the flags of a site that ignores
    // case, 98304 for those of a case-sensitive one. Both must give a stored value of the same
    // length.
    for (int flags : {65536, 98304}) {
        const QString stored = PreparePassword(p, NewPasswordFlags(flags == 98304));
        QCOMPARE(stored.size(), 35);
        // The comparison ignores case, so a password stored merely in capitals would also be
        // caught.
        QVERIFY(!stored.contains(p, Qt::CaseInsensitive));
    }
}

// Both semicolon and comma separate the entries, blanks around an entry and its case do not count,
// and the whole name must match: Members is not Member. An empty list holds no type.
void OnlineWebRulesTest::userTypeLists()
{
    QVERIFY(OptionListHasUserType(QStringLiteral("Member; Staff"), wutStaff));
    QVERIFY(OptionListHasUserType(QStringLiteral("Member; Staff"), wutMember));
    QVERIFY(OptionListHasUserType(QStringLiteral(" employer contact ,x"), wutEmployerContact));
    QVERIFY(!OptionListHasUserType(QStringLiteral("Members,Staffs"), wutMember));
    QVERIFY(!OptionListHasUserType(QString(), wutMember));
    QCOMPARE(WebUserTypeToStr(wutApprentice), QStringLiteral("Apprentice"));
}

// An empty address stays empty instead of becoming a lone slash. Backslashes are turned before the
// end is judged, so an address ending in one gets a single closing slash, not two.
void OnlineWebRulesTest::webUrl()
{
    QCOMPARE(NormaliseWebUrl(QString()), QString());
    QCOMPARE(NormaliseWebUrl(QStringLiteral("https://portal.test")),
             QStringLiteral("https://portal.test/"));
    QCOMPARE(NormaliseWebUrl(QStringLiteral("https://portal.test\\app\\")),
             QStringLiteral("https://portal.test/app/"));
}

// Units are whole and cut off, not rounded: 200 days are about 6.6 months and show as 6. Years
// start only after 365 days, and the plural stays even for 1 years.
void OnlineWebRulesTest::sessionAge_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0.2 << "Unknown";
    QTest::newRow("days") << 90.4 << "90 days";
    QTest::newRow("200 days in months") << 200.0 << "6 months";
    QTest::newRow("365 days still months") << 365.0 << "12 months";
    QTest::newRow("400 days in years") << 400.0 << "1 years";
    QTest::newRow("900 days") << 900.0 << "2 years";
}

void OnlineWebRulesTest::sessionAge()
{
    QFETCH(double, days);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    // The age is turned into milliseconds as a 64-bit number, since 90.4 days are already
    // 7,810,560,000 of them, too many for 32 bits. The fixed current time keeps the result
    // independent of the clock.
    const QDateTime login = now.addMSecs(-qint64(days * 86400000.0));
    QCOMPARE(SessionAgeDisplay(days, login, now), text);
}

// The payment part ships as SQL lines commented out with --pay. The prefix may be given with or
// without its dashes. In the last example only the third line starts with the exact prefix, and
// there the later --PAY goes too, whatever its case, so --payb --PAYc becomes b c.
void OnlineWebRulesTest::paymentBranchSwitch()
{
    const QString shipped = WebActivitySQL();
    // The leading line break ties the match to the start of a line; without it the text would also
    // be found behind its comment mark.
    const QString purchase = QStringLiteral("\nSELECT h.WEB_USER_NAME, CAST('PURCHASE'");
    QVERIFY(!shipped.contains(purchase));
    const QString withPayments = RemovePrefixCommentFromSQL(shipped, QStringLiteral("pay"));
    QVERIFY(!withPayments.contains(QStringLiteral("--pay")));
    QVERIFY(withPayments.contains(purchase));
    // Lines that merely mention the prefix elsewhere are left alone; the prefix matches by case.
    QCOMPARE(RemovePrefixCommentFromSQL(QStringLiteral("a --pay\n--PAYx\n--payb --PAYc"),
                                        QStringLiteral("--pay")),
             QStringLiteral("a --pay\n--PAYx\nb c"));
}

void OnlineWebRulesTest::passwordBodies()
{
    QCOMPARE(PasswordEmailBody(true, QStringLiteral("ANN"), QStringLiteral("pw"),
                               QStringLiteral("https://p.test/")),
             QStringLiteral("Your new web account has been created. Your user name is ANN and "
                            "your new password is pw.  You will be required to change your "
                            "password when you log in.\r\nhttps://p.test/"));
    // The address comes on a line of its own, so without one the body must not end in an empty
    // line.
    QVERIFY(!PasswordEmailBody(true, QStringLiteral("ANN"), QStringLiteral("pw"), QString())
                 .contains(QLatin1Char('\n')));
    QCOMPARE(PasswordEmailBody(false, QStringLiteral("ANN"), QStringLiteral("pw"), QString()),
             QStringLiteral("Your Password has been reset.  Your user name is ANN and your new "
                            "password is pw.  You will be required to change your password when "
                            "you log in."));
}

// The guiless main creates only a core application, so these tests run without a display.
QTEST_GUILESS_MAIN(OnlineWebRulesTest)
#include "tst_onl_webrules.moc"
