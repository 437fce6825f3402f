// The shared helpers that carry decisions: hint texts, typed confirmations, line splitting,
// hexadecimal text, path and number arithmetic, and copying properties between components.

#include "framework/core/GenutilControls.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/HarborneUtil.h"
#include "platform/core/Component.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"

#include <QtTest>

namespace {

/// Two component classes sharing some property names, to copy between.
class Master : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(int Width MEMBER m_width)
    Q_PROPERTY(int Left MEMBER m_left)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(bool Flat MEMBER m_flat)
    Q_PROPERTY(QString Hint MEMBER m_hint)

public:
    QString m_caption;
    int m_width = 0;
    int m_left = 0;
    double m_ratio = 0;
    bool m_flat = false;
    QString m_hint;
};

class Slave : public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString caption MEMBER m_caption)
    Q_PROPERTY(int Width MEMBER m_width)
    Q_PROPERTY(int Left MEMBER m_left)
    Q_PROPERTY(double Ratio MEMBER m_ratio)
    Q_PROPERTY(bool Flat MEMBER m_flat)

public:
    QString m_caption = QStringLiteral("keep");
    int m_width = 7;
    int m_left = 9;
    double m_ratio = 2.5;
    bool m_flat = true;
};

QStringList split(const QString &line, QChar delimiter, bool trim)
{
    TStringList list;
    ParseStringIntoStringList(line, list, delimiter, false, trim);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(list[i]);
    return out;
}

} // namespace

class TestUtilitiesHelpers : public QObject
{
    Q_OBJECT

private slots:
    void hintText_data();
    void hintText();
    void typedConfirmations_data();
    void typedConfirmations();
    void splitLine_data();
    void splitLine();
    void splitKeepLongest();
    void hexText_data();
    void hexText();
    void paths_data();
    void paths();
    void numbersAndDates();
    void expandEnvironment();
    void conformProperties();
};

void TestUtilitiesHelpers::hintText_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("expected");
    QTest::newRow("balloon help") << "Save" << int(htBalloon) << int(hiHelp) << "|Save|1";
    QTest::newRow("standard none") << "Save" << int(htStandard) << int(hiNone) << "|Save|-1";
    QTest::newRow("one bar") << "Title|Text" << int(htBalloon) << int(hiZoom) << "Title|Text|2";
    QTest::newRow("two bars kept") << "|Text|0" << int(htBalloon) << int(hiZoom) << "|Text|0";
    QTest::newRow("default type kept") << "Save" << int(htDefault) << int(hiHelp) << "Save";
    QTest::newRow("empty kept") << "" << int(htBalloon) << int(hiHelp) << "";
}

void TestUtilitiesHelpers::hintText()
{
    QFETCH(QString, hint);
    QFETCH(int, type);
    QFETCH(int, image);
    QFETCH(QString, expected);
    QCOMPARE(StyledHintText(hint, TzbvHintType(type), TzbvHintImage(image)), expected);
    QCOMPARE(GetHintImageStr(hiZBV), QStringLiteral("0"));
    QCOMPARE(HintShowDelay(0), 1500);
    QCOMPARE(HintShowDelay(300), 300);
}

void TestUtilitiesHelpers::typedConfirmations_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("message");
    QTest::newRow("delete YES") << true << false << "YES" << true << "";
    QTest::newRow("delete yes") << true << false << "yes" << false
                                << "You must type uppercase YES to delete this record.";
    QTest::newRow("delete blank YES")
        << true << false << " YES" << false << "You must type uppercase YES to delete this record.";
    QTest::newRow("delete cancelled") << true << true << "" << false << "Delete was canceled.";
    QTest::newRow("generic YES") << false << false << "YES" << true << "";
    QTest::newRow("generic no") << false << false << "no" << false
                                << "You must type uppercase YES to confirm.";
    QTest::newRow("generic cancelled") << false << true << "" << false << "Action was canceled.";
}

void TestUtilitiesHelpers::typedConfirmations()
{
    QFETCH(bool, deleting);
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(bool, expected);
    QFETCH(QString, message);
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);
    prompts.expectInput(cancel ? std::optional<QString>() : std::optional<QString>(typed));
    if (!message.isEmpty())
        prompts.expectMessage(mrOk, message);
    const bool result = deleting ? ConfirmDelete(QStringLiteral("member 12"))
                                 : ConfirmGeneric(QStringLiteral("Purge"));
    QCOMPARE(result, expected);
    QCOMPARE(prompts.prompts().front().caption, QStringLiteral("Confirmation"));
    QCOMPARE(prompts.prompts().front().text,
             deleting ? QStringLiteral("Delete member 12 (YES to confirm)")
                      : QStringLiteral("Purge (YES to confirm)"));
    QVERIFY2(prompts.unexpectedCount() == 0, qPrintable(prompts.unexpectedReport()));
    QCOMPARE(prompts.pendingCount(), 0);
}

void TestUtilitiesHelpers::splitLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quoted comma") << R"(a,"b,c",d)"
                                  << "," << false << QStringList{"a", "b,c", "d"};
    QTest::newRow("trailing delimiter") << "a,b,"
                                        << "," << false << QStringList{"a", "b", " "};
    QTest::newRow("trailing trimmed") << "a,b,"
                                      << "," << true << QStringList{"a", "b", ""};
    QTest::newRow("pipe") << "x|y"
                          << "|" << false << QStringList{"x", "y"};
    QTest::newRow("doubled quotes") << R"("say ""hi""",2)"
                                    << "," << false << QStringList{R"(say "hi")", "2"};
    QTest::newRow("empty middle") << "a,,c"
                                  << "," << false << QStringList{"a", "", "c"};
    QTest::newRow("trim spaces") << " a , b "
                                 << "," << true << QStringList{"a", "b"};
    QTest::newRow("quoted pipe") << R"("a|b"|c)"
                                 << "|" << false << QStringList{"a|b", "c"};
}

void TestUtilitiesHelpers::splitLine()
{
    QFETCH(QString, line);
    QFETCH(QString, delimiter);
    QFETCH(bool, trim);
    QFETCH(QStringList, fields);
    QCOMPARE(split(line, delimiter.at(0), trim), fields);
}

void TestUtilitiesHelpers::splitKeepLongest()
{
    TStringList list;
    ParseStringIntoStringList(QStringLiteral("ab,c"), list, QLatin1Char(','), true, false);
    ParseStringIntoStringList(QStringLiteral("a,cde,f"), list, QLatin1Char(','), true, false);
    QCOMPARE(list.Count(), 3);
    QCOMPARE(list[0], QStringLiteral("ab"));
    QCOMPARE(list[1], QStringLiteral("cde"));
    QCOMPARE(list[2], QStringLiteral("f"));
}

void TestUtilitiesHelpers::hexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ff") << "ff" << 255 << true;
    QTest::newRow("1A2b") << "1A2b" << 0x1A2B << true;
    QTest::newRow("empty") << "" << 0 << true;
    QTest::newRow("g") << "1G" << 0 << false;
    QTest::newRow("minus") << "-1" << 0 << false;
}

void TestUtilitiesHelpers::hexText()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, valid);
    try {
        const int result = HexStrToInt(text);
        QVERIFY(valid);
        QCOMPARE(result, value);
    } catch (const Exception &e) {
        QVERIFY(!valid);
        QCOMPARE(e.Message(), genutil_files_messages::SNotAHexString);
    }
}

void TestUtilitiesHelpers::paths_data()
{
    QTest::addColumn<QString>("defaultPath");
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backslashes") << R"(C:\Reports)"
                                 << R"(c:\reports\Dues\A.rtm)"
                                 << R"(Dues\A.rtm)";
    QTest::newRow("slashes") << "/srv/Reports"
                             << "/srv/reports/Dues/A.rtm"
                             << "Dues/A.rtm";
    QTest::newRow("other folder") << "/srv/Reports"
                                  << "/home/a.rtm"
                                  << "/home/a.rtm";
    QTest::newRow("no default") << ""
                                << "/srv/a.rtm"
                                << "/srv/a.rtm";
}

void TestUtilitiesHelpers::paths()
{
    QFETCH(QString, defaultPath);
    QFETCH(QString, fullPath);
    QFETCH(QString, expected);
    QCOMPARE(RemoveDefaultPath(defaultPath, fullPath), expected);
    QVERIFY(!ConfirmTrailingSlash(QString()));
    QVERIFY(ConfirmTrailingSlash(QStringLiteral("/srv/")));
    QVERIFY(!ConfirmTrailingSlash(QStringLiteral("/srv")));
    QVERIFY(IsInAdminDirectory(QStringLiteral("/opt/admin/tallyhall")));
    QVERIFY(!IsInAdminDirectory(QStringLiteral("/opt/admin/bin/tallyhall")));
    QVERIFY(!IsInAdminDirectory(QStringLiteral("/opt/administration/tallyhall")));
}

void TestUtilitiesHelpers::numbersAndDates()
{
    QCOMPARE(StripLeadingZeros(QStringLiteral("000")), QString());
    QCOMPARE(StripLeadingZeros(QStringLiteral("00120")), QStringLiteral("120"));
    QCOMPARE(ScaledPanelWidth(QStringLiteral("50%"), 144, 96), QStringLiteral("50%"));
    QCOMPARE(ScaledPanelWidth(QStringLiteral("100"), 144, 96), QStringLiteral("150"));
    // 5 x 144 / 96 = 7.5 goes to the even neighbour.
    QCOMPARE(ScaledPanelWidth(QStringLiteral("5"), 144, 96), QStringLiteral("8"));
    QCOMPARE(ScaleByDPI(3, 120, 96), 4); // 3.75
    QCOMPARE(ScaleByDPI(3, 120, 0), 3);
    QCOMPARE(GetLastWorkingDayOfMonth(QDate(2024, 8, 10)),
             QDate(2024, 8, 30)); // the 31st is a Saturday
    QCOMPARE(GetLastWorkingDayOfMonth(QDate(2024, 6, 1)),
             QDate(2024, 6, 28)); // the 30th is a Sunday
    QCOMPARE(GetLastWorkingDayOfMonth(QDate(2024, 2, 1)), QDate(2024, 2, 29));
    QCOMPARE(CentredInWorkArea(QRect(1920, 0, 1920, 1040), QSize(800, 600)), QPoint(2480, 220));
}

void TestUtilitiesHelpers::expandEnvironment()
{
    SettableEnvironment env;
    EnvironmentScope scope(env);
    env.setVariable(QStringLiteral("HOMEDIR"), QStringLiteral("/home/u"));
    QCOMPARE(ExpandEnvVars(QStringLiteral("%HOMEDIR%/x/%HOMEDIR%")),
             QStringLiteral("/home/u/x//home/u"));
    QCOMPARE(ExpandEnvVars(QStringLiteral("%NOPE%/x")), QStringLiteral("%NOPE%/x"));
    QCOMPARE(ExpandEnvVars(QStringLiteral("50% off")), QStringLiteral("50% off"));
}

void TestUtilitiesHelpers::conformProperties()
{
    Master m;
    m.m_caption = QStringLiteral("Save");
    m.m_width = 0;
    m.m_left = 40;
    m.m_ratio = 0.0;
    m.m_flat = false;
    m.SetTag(3);
    {
        Slave s;
        ConformProperties(&m, &s);
        QCOMPARE(s.m_caption, QStringLiteral("Save")); // matched ignoring case
        QCOMPARE(s.m_width, 7);                        // zero integers are not copied
        QCOMPARE(s.m_left, 9);                         // Left is never copied
        QCOMPARE(s.m_ratio, 0.0);                      // floating point always is
        QVERIFY(s.m_flat);                             // false counts as zero
        QCOMPARE(s.Tag(), 3);
    }
    {
        Slave s;
        m.m_width = 12;
        ConformProperties(&m, &s, QStringLiteral("width"));
        QCOMPARE(s.m_width, 12);
        QCOMPARE(s.m_caption, QStringLiteral("keep"));
        QCOMPARE(s.m_ratio, 2.5);
    }
    {
        Slave s;
        m.m_caption.clear();
        ConformProperties(&m, &s);
        QCOMPARE(s.m_caption, QStringLiteral("keep")); // empty text is not copied
    }
}

QTEST_GUILESS_MAIN(TestUtilitiesHelpers)
#include "tst_utilities_helpers.moc"
