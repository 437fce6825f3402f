// The communications wizard's rules without a window: text-message segments and their line,
// the typing clean-up with its caret, the page order, address fields and query requirements per
// recipient type and channel, the save-name rules, the opt-in time stamp and the query-file
// column check.

#include "output/core/LetterChoiceWizardRules.h"
#include "platform/core/Exception.h"

#include <QtTest>

using namespace letterwizard;
namespace wizardmsg = letterwizard_messages;

// Calls the wizard's rule functions directly with fixed inputs and compares what they return, so
// no page or database is needed. Qt Test runs the private slots by itself; a slot whose name ends
// in _data fills a table first, and the slot of the same name then runs once per row, fetching the
// columns by name. The other slots carry their cases inline. No state is shared between slots, so
// each can be run alone. The expected texts are compared literally, so a change of wording or
// spacing in the rules has to be matched here.
class OutputWizardRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a text, the expected segment figures and the line shown for them. Values must
    // be streamed in the order and type of the columns, which is why the enum values are cast to
    // int.
    void segments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("billable");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("firstNonGsm");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("line");

        // One code point outside the basic plane, so QString holds it as two UTF-16 units. That is
        // why its row expects 2 characters and 70 - 2 = 68 remaining, with the whole pair, not
        // half of it, reported as the offending text.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("empty") << QString() << int(seGSM7) << 0 << 0 << 160 << QString()
                               << int(TextInfoLine::Plain) << "Characters: 0 of 160";
        QTest::newRow("160 plain")
            << QString(160, u'a') << int(seGSM7) << 160 << 1 << 0 << QString()
            << int(TextInfoLine::Plain) << "Characters: 160 of 160";
        // One character past the single limit moves the whole text to 153-character segments: two
        // of them hold 306, and 306 - 161 leaves 145.
        QTest::newRow("161 plain")
            << QString(161, u'a') << int(seGSM7) << 161 << 2 << 145 << QString()
            << int(TextInfoLine::Notice)
            << "Characters: 161 of 160  -  2 texts per recipient, 145 characters left in the "
               "current segment";
        // The euro sign stays in the GSM alphabet but costs two septets, so one typed character is
        // counted as 2.
        QTest::newRow("euro") << QStringLiteral("\u20AC") << int(seGSM7) << 2 << 1 << 158
                              << QString() << int(TextInfoLine::Plain) << "Characters: 2 of 160";
        // A CR LF pair is billed as one character, so a, line break and b make 3 although the
        // string holds four units.
        QTest::newRow("CR LF one character")
            << QStringLiteral("a\r\nb") << int(seGSM7) << 3 << 1 << 157 << QString()
            << int(TextInfoLine::Plain) << "Characters: 3 of 160";
        // Each bracket costs two and the x one: 2 + 1 + 2 = 5.
        QTest::newRow("extension table")
            << QStringLiteral("[x]") << int(seGSM7) << 5 << 1 << 155 << QString()
            << int(TextInfoLine::Plain) << "Characters: 5 of 160";
        QTest::newRow("emoji") << emoji << int(seUnicode) << 2 << 1 << 68 << emoji
                               << int(TextInfoLine::Notice)
                               << "Characters: 2 of 70  (Unicode - \"" + emoji +
                                      "\" is not a standard text character)";
        // The offending character stands in the middle, so the scan has to go past the leading GSM
        // characters. A single such character switches the whole text to Unicode, with a limit of
        // 70 instead of 160.
        QTest::newRow("grave accent after text")
            << QStringLiteral("ab`c") << int(seUnicode) << 4 << 1 << 66 << "`"
            << int(TextInfoLine::Notice)
            << "Characters: 4 of 70  (Unicode - \"`\" is not a standard text character)";
        // Half a surrogate pair with nothing after it: the unit is counted and reported alone, and
        // the search for its partner must stop at the end of the string.
        QTest::newRow("lone high surrogate at the end")
            << QString(QChar(0xD83D)) << int(seUnicode) << 1 << 1 << 69 << QString(QChar(0xD83D))
            << int(TextInfoLine::Notice)
            << "Characters: 1 of 70  (Unicode - \"" + QString(QChar(0xD83D)) +
                   "\" is not a standard text character)";
        // 13 * 153 = 1989 fills thirteen segments exactly, the longest plain text that still gets
        // a Notice. Zero remaining must not open a fourteenth segment.
        QTest::newRow("1989 plain")
            << QString(1989, u'a') << int(seGSM7) << 1989 << 13 << 0 << QString()
            << int(TextInfoLine::Notice)
            << "Characters: 1989 of 160  -  13 texts per recipient, 0 characters left in the "
               "current segment";
        // One more character needs a fourteenth segment: 14 * 153 = 2142, less 1990 leaves 152.
        // The style turns to Alarm, and the warning replaces the part about characters left.
        QTest::newRow("1990 plain")
            << QString(1990, u'a') << int(seGSM7) << 1990 << 14 << 152 << QString()
            << int(TextInfoLine::Alarm)
            << "Characters: 1990 of 160  *** WARNING: over 13 segments - every recipient is "
               "billed for 14 separate texts, and some carriers may refuse to deliver a message "
               "this long ***";
    }
    void segments()
    {
        QFETCH(QString, text);
        QFETCH(int, encoding);
        QFETCH(int, billable);
        QFETCH(int, segments);
        QFETCH(int, remaining);
        QFETCH(QString, firstNonGsm);
        QFETCH(int, style);
        QFETCH(QString, line);
        const TSmsMessageInfo info = GetSmsMessageInfo(text);
        QCOMPARE(int(info.Encoding), encoding);
        QCOMPARE(info.BillableChars, billable);
        QCOMPARE(info.SegmentCount, segments);
        QCOMPARE(info.CharsRemaining, remaining);
        QCOMPARE(info.FirstNonGsmText, firstNonGsm);
        // Both limits follow from the encoding alone, even for an empty text. The limit per
        // segment is smaller in a multi-part message because each part also carries a header that
        // lets the phone join them.
        QCOMPARE(info.SingleLimit, encoding == seGSM7 ? 160 : 70);
        QCOMPARE(info.MultiLimit, encoding == seGSM7 ? 153 : 67);
        const TextInfoLine infoLine = TextInfoFor(text);
        QCOMPARE(infoLine.Text, line);
        QCOMPARE(int(infoLine.Style), style);
    }

    // The caret is an index into the text before cleaning, and newCaret the index expected
    // afterwards. Only replacements that change the length in front of the caret may move it.
    void cleanTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<int>("newCaret");
        QTest::newRow("curly apostrophe typed mid-text")
            << QStringLiteral("don\u2019t go") << 4 << "don't go" << 4;
        // The ellipsis becomes three dots, two characters more. It lies before caret 5, so the
        // caret moves to 7; in the next row caret 2 lies ahead of it and stays.
        QTest::newRow("ellipsis before the caret")
            << QStringLiteral("wait\u2026 now") << 5 << "wait... now" << 7;
        QTest::newRow("ellipsis after the caret")
            << QStringLiteral("wait\u2026 now") << 2 << "wait... now" << 2;
        // These replacements are one for one, so the caret at the end of the text stays at 11.
        QTest::newRow("quotes, dashes, no-break space")
            << QStringLiteral("\u201Ca\u201D\u2013b\u2014c\u00A0\u2018d\u2019") << 11
            << "\"a\"-b-c 'd'" << 11;
        QTest::newRow("nothing to clean") << QStringLiteral("plain") << 3 << "plain" << 3;
    }
    void cleanTyping()
    {
        QFETCH(QString, typed);
        QFETCH(int, caret);
        QFETCH(QString, cleaned);
        QFETCH(int, newCaret);
        const CleanedTyping result = CleanTyping(typed, caret);
        QCOMPARE(result.Text, cleaned);
        QCOMPARE(result.Caret, newCaret);
        // Changed must be true exactly when the text differs, so the row with nothing to clean
        // expects false.
        QCOMPARE(result.Changed, typed != cleaned);
    }

    // A cost of 0 marks a unit outside the alphabet, not a free character; 1 is the basic table
    // and 2 the extension table. Neighbouring codes are paired to catch ranges that are off by
    // one: 90 costs 1 and 91 costs 2, while 96, the grave accent, costs 0 between 95 and 97.
    void septetCosts()
    {
        // Boundaries of the alphabet's ranges and the extension table.
        const QList<QPair<char16_t, int>> costs = {
            {31, 0},  {32, 1},  {64, 1},  {90, 1},  {91, 2},   {94, 2},     {95, 1},    {96, 0},
            {97, 1},  {122, 1}, {123, 2}, {126, 2}, {127, 0},  {12, 2},     {160, 0},   {161, 1},
            {162, 0}, {231, 0}, {937, 1}, {938, 0}, {8364, 2}, {0xD83D, 0}, {0x2019, 0}};
        for (const auto &[unit, cost] : costs)
            QVERIFY2(GsmSeptetCost(unit) == cost, qPrintable(QString::number(unit)));
    }

    // The starting page is not part of either list. Only the text channel passes through
    // OptInPage, in both directions.
    void pageFlow_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("forward");
        QTest::addColumn<QList<int>>("back");
        const QList<int> withOptIn{OptInPage, RecipientPage, MessagePage, SavePage};
        const QList<int> withoutOptIn{RecipientPage, MessagePage, SavePage};
        QTest::newRow("merge") << int(wtMerge) << withoutOptIn
                               << QList<int>{MessagePage, RecipientPage, IntroPage};
        QTest::newRow("e-mail") << int(wtEmail) << withoutOptIn
                                << QList<int>{MessagePage, RecipientPage, IntroPage};
        QTest::newRow("text") << int(wtSMS) << withOptIn
                              << QList<int>{MessagePage, RecipientPage, OptInPage, IntroPage};
        QTest::newRow("push") << int(wtPushNotification) << withoutOptIn
                              << QList<int>{MessagePage, RecipientPage, IntroPage};
    }
    void pageFlow()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, forward);
        QFETCH(QList<int>, back);
        QList<int> visited;
        WizardPage page = IntroPage;
        // NextPage() signals the end by returning the page it was given, so the walk stops at that
        // fixed point. Page order that formed a cycle would keep this loop running forever.
        for (WizardPage next; (next = NextPage(page, true, TWizardType(type))) != page; page = next)
            visited << next;
        QCOMPARE(visited, forward);
        // page is deliberately not reset: the walk back starts from the page where the walk
        // forward ended.
        visited.clear();
        for (WizardPage next; (next = NextPage(page, false, TWizardType(type))) != page;
             page = next)
            visited << next;
        QCOMPARE(visited, back);
    }

    void addressFieldsAndRequirements()
    {
        // One combination of recipient type and channel, with the bare address field and the
        // tables and fields its query must contain. The table covers three recipient types by four
        // channels.
        struct Row
        {
            TRecipientType recipient;
            TWizardType type;
            const char *field;
            QStringList tables;
            QStringList fields;
        };
        // Comparison is case-sensitive, so the spelling matters: a member merge has the field
        // home_e_mail but requires Member.HOME_E_MAIL. Names that already carry a table prefix,
        // such as EmployerOffice.Phone, are required as they are, without a second prefix. For an
        // unspecified recipient nothing is required.
        const Row rows[] = {
            {rtMember, wtMerge, "home_e_mail", {"Member"}, {"Member.HOME_E_MAIL"}},
            {rtMember, wtEmail, "home_e_mail", {"Member"}, {"Member.home_e_mail"}},
            {rtMember, wtSMS, "home_mobile_phone", {"Member"}, {"Member.home_mobile_phone"}},
            {rtMember, wtPushNotification, "entity_id", {"Member"}, {"Member.entity_id"}},
            {rtEmployer, wtMerge, "EMAIL_ADDRESS", {"Employer"}, {"Employer.EMAIL_ADDRESS"}},
            {rtEmployer, wtEmail, "EMAIL_ADDRESS", {"Employer"}, {"Employer.EMAIL_ADDRESS"}},
            {rtEmployer,
             wtSMS,
             "EmployerOffice.Phone",
             {"Employer", "Employer_Office"},
             {"EmployerOffice.Phone"}},
            {rtEmployer,
             wtPushNotification,
             "employer.employer_code",
             {"Employer"},
             {"employer.employer_code"}},
            {rtUnspecified, wtMerge, "EMAIL", {}, {}},
            {rtUnspecified, wtEmail, "EMAIL", {}, {}},
            {rtUnspecified, wtSMS, "EMAIL", {}, {}},
            {rtUnspecified, wtPushNotification, "EMAIL", {}, {}},
        };
        for (const Row &row : rows) {
            // Names the failing combination in the output as recipient/type numbers, since all
            // rows share one slot.
            const QByteArray where =
                QByteArray::number(row.recipient) + "/" + QByteArray::number(row.type);
            QVERIFY2(GetCommunicationsFieldName(row.type, row.recipient) ==
                         QLatin1String(row.field),
                     where);
            const QueryRequirements required = QueryRequirementsFor(row.recipient, row.type);
            QVERIFY2(required.Tables == row.tables, where);
            QVERIFY2(required.Fields == row.fields, where);
        }
        // Recipient codes both ways; anything but M and E is unspecified.
        QCOMPARE(GetRecipientType(QStringLiteral("M")), rtMember);
        QCOMPARE(GetRecipientType(QStringLiteral("E")), rtEmployer);
        QCOMPARE(GetRecipientType(QString()), rtUnspecified);
        // The code is matched case-sensitively, so a lower-case m is not a member.
        QCOMPARE(GetRecipientType(QStringLiteral("m")), rtUnspecified);
        QCOMPARE(GetRecipientTypeCode(rtEmployer), QStringLiteral("E"));
        QCOMPARE(GetRecipientTypeCode(rtUnspecified), QString());
        // Stored type codes open the wizard of their channel; anything else is a merge.
        for (TWizardType type : {wtMerge, wtEmail, wtSMS, wtPushNotification})
            QCOMPARE(WizardTypeOfLetterType(GetLetterTypeCode(type)), type);
        QCOMPARE(WizardTypeOfLetterType(QStringLiteral("G")), wtMerge);
    }

    void saveNames()
    {
        // The work code is derived from the user's code and is reserved: CheckSaveName() takes it
        // as the one name it must refuse.
        const QString work = WorkCode(QStringLiteral("DEMO"));
        QCOMPARE(work, QStringLiteral("TEMP_DEMO"));
        // The accepted name comes back trimmed, so callers should store the returned value rather
        // than what was typed.
        QCOMPARE(CheckSaveName(QStringLiteral("  Dues reminder "), work),
                 QStringLiteral("Dues reminder"));
        // Trimming comes before both checks: blanks alone count as no name, and the padded work
        // code is still recognised and quoted without its blanks.
        const QList<QPair<QString, QString>> refused = {
            {QStringLiteral("   "), wizardmsg::SNameRequired},
            {QStringLiteral(" TEMP_DEMO "),
             QStringLiteral("The name \"TEMP_DEMO\" is not allowed, please select a different "
                            "name")}};
        for (const auto &[typed, message] : refused) {
            try {
                CheckSaveName(typed, work);
                // QFAIL returns from the slot, so a name wrongly accepted ends the test here
                // instead of passing silently.
                QFAIL("accepted");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), message);
            }
        }
        // An empty description falls back to the template's name; a given one is kept.
        QCOMPARE(NewTemplateDescription(QString(), QStringLiteral("Picnic")),
                 QStringLiteral("Picnic"));
        QCOMPARE(NewTemplateDescription(QStringLiteral("Summer picnic"), QStringLiteral("Picnic")),
                 QStringLiteral("Summer picnic"));
        QCOMPARE(SettingsSavedText(false), QStringLiteral("Settings saved."));
        QVERIFY(SettingsSavedText(true).startsWith(
            QStringLiteral("Settings saved.  Please note that attachment information")));
    }

    void optInTimestamp()
    {
        // Month and day are padded to two digits, the hour is not: 16:05:09 becomes 4:05:09 pm.
        QCOMPARE(OptInTimestamp(QDateTime(QDate(2026, 3, 7), QTime(16, 5, 9))),
                 QStringLiteral("03/07/2026 4:05:09 pm"));
        // The twelve-hour edges: 0:30 is written as 12:30 am and, below, a second past noon as
        // 12:00:01 pm, never with hour 0.
        QCOMPARE(OptInTimestamp(QDateTime(QDate(2026, 12, 16), QTime(0, 30, 0))),
                 QStringLiteral("12/16/2026 12:30:00 am"));
        QCOMPARE(OptInTimestamp(QDateTime(QDate(2026, 12, 16), QTime(12, 0, 1))),
                 QStringLiteral("12/16/2026 12:00:01 pm"));
    }

    void columnList()
    {
        const QStringList sql{"SELECT Member.LAST_NAME,", "  Member.home_mobile_phone",
                              "FROM MEMBER Member", "WHERE Member.HOME_E_MAIL <> ''"};
        // The match ignores case and the table prefix, and the select list may run over several
        // lines.
        QVERIFY(ColumnListContains(sql, QStringLiteral("HOME_MOBILE_PHONE")));
        // A field named only in the conditions is no recipient column.
        QVERIFY(!ColumnListContains(sql, QStringLiteral("home_e_mail")));
        // An empty query has no columns, so the answer is false rather than an error.
        QVERIFY(!ColumnListContains({}, QStringLiteral("home_e_mail")));
    }

    void noteVariablesAndDocumentNames()
    {
        // Variable names are trimmed before they are bracketed, and no line break follows the last
        // one.
        QCOMPARE(NoteVariablesText({QStringLiteral("CITY"), QStringLiteral("FIRST_NAME ")}),
                 wizardmsg::SNoteVariablesIntro + "\r\n" + wizardmsg::SNoteVariablesQuery +
                     "\r\n-------------\r\n[CITY]\r\n[FIRST_NAME]");
        QCOMPARE(DocumentNameWithExtension(QStringLiteral("Picnic")), QStringLiteral("Picnic.doc"));
        QCOMPARE(DocumentNameWithExtension(QStringLiteral("Picnic.docx")),
                 QStringLiteral("Picnic.docx"));
        // Only a dot in the last path part counts as an extension; the one in the folder v1.2 does
        // not, so .doc is still added.
        QCOMPARE(DocumentNameWithExtension(QStringLiteral("v1.2\\Picnic")),
                 QStringLiteral("v1.2\\Picnic.doc"));
    }
};

// Starts the tests with a QCoreApplication only, so they run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(OutputWizardRulesTest)
#include "tst_output_wizardrules.moc"
