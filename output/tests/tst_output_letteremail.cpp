// The letter e-mail against a local SMTP server: the e-mail merge sends one message per row with
// an address, each attachment holding only its own row; a bulk e-mail to several members carries
// their addresses in blind copy only; merge fields become page-producer tags; the report of rows
// with refused addresses reads back through a CSV parser. By the word-processor method (a fake
// word processor that converts by copying) the e-mail options send each row its own letter too,
// as an attachment in the letter's format or as the message's body.

#include "../../comms/tests/SmtpTestServer.h"
#include "comms/CustzbvEmail.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "output/CustzbvMergeProcess.h"
#include "output/OutputInstall.h"
#include "output/core/LetterMerge.h"
#include "platform/core/ScriptedPromptService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

/// The e-mail form with its settings in the test's folder.
class LetterMailForm : public TCustzbvEmailForm
{
public:
    using TCustzbvEmailForm::TCustzbvEmailForm;
    // Static because EmailFormFactory builds the form without arguments; initTestCase() sets the
    // path and requireServer() writes the file behind it.
    static inline QString fileName;
    QString GetStoreFileName() override { return fileName; }
};

// Takes the envelope recipients from the server's event, not the message headers. They are sorted,
// so a comparison does not depend on the order in which the program named them.
QStringList recipientsOf(const QJsonObject &DataEvent)
{
    QStringList rcpts;
    for (const QJsonValue &v : DataEvent.value(QStringLiteral("rcpts")).toArray())
        rcpts << v.toString();
    rcpts.sort();
    return rcpts;
}

// Keeps the order of the header and takes the bare address, without a display name.
QStringList addressesOf(const QJsonArray &Mailboxes)
{
    QStringList list;
    for (const QJsonValue &v : Mailboxes)
        list << v.toObject().value(QStringLiteral("address")).toString();
    return list;
}

/// The decoded attachments of a message, as Python's e-mail package reads them.
QString attachmentText(const QByteArray &Message)
{
    // The message goes to a Python script that walks its parts and writes out the decoded content
    // of those with a file name. Body text therefore cannot satisfy a check meant for the
    // attachment.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, email.policy, sys\n"
                                 "m = email.message_from_bytes(sys.stdin.buffer.read(), "
                                 "policy=email.policy.default)\n"
                                 "for p in m.walk():\n"
                                 "    if p.get_filename():\n"
                                 "        sys.stdout.write(p.get_payload(decode=True)"
                                 ".decode('latin-1'))\n")});
    python.write(Message);
    // The script reads standard input to its end, so without this close it would wait until the
    // time limit below.
    python.closeWriteChannel();
    // After 30 seconds the result is an empty string, and the callers' search for "Dear ..." then
    // fails with that empty text shown.
    if (!python.waitForFinished(30000))
        return QString();
    return QString::fromLatin1(python.readAllStandardOutput());
}

} // namespace

// The tests share one database, one mail server and the three members prepared in initTestCase();
// forms are made per test. Qt Test runs the slots in the order declared here, and this order
// matters: both merge tests count on the second member having no address, the bulk test fills that
// address in and blanks it again, and the report test changes the third member's address for good
// as the last to run.
class OutputLetterEmailTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rtfToHtml_data();
    void rtfToHtml();
    void emailMergeSendsEachRowItsOwnLetter();
    void wordMethodSendsEachRowItsOwnLetter_data();
    void wordMethodSendsEachRowItsOwnLetter();
    void bulkEmailCarriesAddressesInBlindCopyOnly();
    void errorReportReadsBackAsCsv();

private:
    void requireServer();
    TCustomzbvMergeProcessForm *newForm();
    void letter(const QString &Code, const QString &Query, bool AsAttachment);

    // Declared before m_connected, which is built on it, so that it is also destroyed after it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    smtptest::SmtpTestServer m_server;
    // True once the server has started, so that requireServer() starts it a single time for the
    // whole run.
    bool m_serverUp = false;
    // Owns the forms made by newForm() until cleanup(), which runs even when a check ends a test
    // early.
    QList<TCustomzbvMergeProcessForm *> m_forms;
    // Keys of the three members in ascending order, at the same positions as the names and
    // addresses in initTestCase(): 0 is Ann, 1 is Bob, 2 is Cy.
    QList<int> m_members;
};

void OutputLetterEmailTest::initTestCase()
{
    // The service is a member of this object, so cleanupTestCase() takes the pointer back before
    // the object goes.
    SetPromptService(&m_prompts);
    // Sends Qt's standard locations to test folders, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    LetterMailForm::fileName = m_dir.filePath(QStringLiteral("zbvMailInfo.ini"));
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 20);
    for (const QStringList &row :
         m_db->queryRows(QStringLiteral("SELECT FIRST 3 MEMBER_TABLE_ID FROM MEMBER ORDER BY 1")))
        m_members << row.first().toInt();
    // Bob's empty address makes three rows give two messages. Cy's last name, with its comma and
    // quotes, is there for the CSV report.
    const QStringList names{"Ann", "Bob", "Cy"};
    const QStringList mails{"ann@x.org", "", "cy@x.org"};
    for (int i = 0; i < 3; ++i)
        facadetest::run(*m_db,
                        QStringLiteral("UPDATE MEMBER SET FIRST_NAME = '%1', LAST_NAME = "
                                       "'%2', HOME_E_MAIL = '%3' WHERE MEMBER_TABLE_ID = %4")
                            .arg(names[i],
                                 i == 2 ? QStringLiteral("Smith, \"Jr\"") : QStringLiteral("Lee"),
                                 mails[i])
                            .arg(m_members[i]));
    m_connected = std::make_unique<facadetest::Connected>(*m_db);
    QFile file(m_dir.filePath(QStringLiteral("Mail Letter.rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The escapes 'ab and 'bb are the RTF codes of the marks « and » that enclose a merge field,
    // so the letter reads: Dear «FIRST_NAME» «LAST_NAME»,
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\r\n\\pard Dear \\'abFIRST_NAME\\'bb "
               "\\'abLAST_NAME\\'bb,\\par\r\n}");
    file.close();
    InstallOutput();
    // The merge form gets its e-mail form from this factory, so the settings come from the test's
    // folder instead of the usual place.
    TCustomzbvMergeProcessForm::EmailFormFactory = [] {
        return TForm::Create<LetterMailForm>(nullptr);
    };
}

void OutputLetterEmailTest::cleanupTestCase()
{
    TCustomzbvMergeProcessForm::EmailFormFactory = {};
    // The connection was built on the database and has to go before it.
    m_connected.reset();
    m_db.reset();
    SetPromptService(nullptr);
}

void OutputLetterEmailTest::init()
{
    // Drops expectations and messages of the previous test, so that unexpectedCount() speaks for
    // the current one alone.
    m_prompts.clear();
}

void OutputLetterEmailTest::cleanup()
{
    qDeleteAll(m_forms);
    m_forms.clear();
}

// Prepares the server and the mail settings. A test calls it before its merge, because it empties
// the message log and writes the settings file that LetterMailForm points to.
void OutputLetterEmailTest::requireServer()
{
    QString why;
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    // The assignment inside the check is intended: it records the successful start, and later
    // calls reuse the running server.
    if (!m_serverUp)
        QVERIFY(m_serverUp = m_server.Start());
    // The log would otherwise still hold the messages of earlier tests and data rows, and the
    // tests count from zero.
    m_server.ClearLog();
    // The port is known once the server runs, hence the file is written here and not in
    // initTestCase(). QFile closes it when the method returns, before a form reads it.
    QFile f(LetterMailForm::fileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                           "EMailFrom=office@x.org\nPort=%1\nEncrypted=False\nMailMethod=2\n")
                .arg(m_server.Port())
                .toUtf8());
}

// Makes a form ready for a merge, with the test folder as its source of letters. The database name
// is set before SetupQueries(). A test that wants the other method changes mmRTF afterwards.
TCustomzbvMergeProcessForm *OutputLetterEmailTest::newForm()
{
    auto *form = TForm::Create<TMergeProcessForm>(nullptr);
    // Recorded at once, so that cleanup() frees the form whatever happens later in the test.
    m_forms << form;
    form->SetMergeMethod(mmRTF);
    form->SetDocumentdirectory(m_dir.path());
    form->SetNoteStaffCode(QStringLiteral("CLERK"));
    form->setDatabaseName(QStringLiteral("Tallyhall32Q"));
    form->SetupQueries();
    form->SetDefaultAllowUserEdit(false);
    form->SetEMailFrom(QStringLiteral("office@x.org"));
    return form;
}

// Writes the letter record under the given code, replacing one that exists, so a test can run for
// several data rows. The source file is fixed to the RTF letter; the word-processor test changes
// it afterwards. The query is stored inside an SQL literal, so its apostrophes are doubled. The
// three values go in through one call of arg(), which fills them in a single pass and leaves a
// percent sign inside the query alone.
void OutputLetterEmailTest::letter(const QString &Code, const QString &Query, bool AsAttachment)
{
    facadetest::run(*m_db, QStringLiteral("UPDATE OR INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, "
                                          "AUTO_LETTER_TYPE_CODE, DESCRIPTION, SOURCE_FILE, "
                                          "SELECT_QUERY, EMAIL_ADDRESS_FIELDNAME, "
                                          "EMAIL_SUBJECT_LINE, EMAIL_AS_ATTACHMENT, MESSAGE_TEXT) "
                                          "VALUES ('%1', 'EM', 'Mail test', 'Mail Letter.rtf', "
                                          "'%2', 'HOME_E_MAIL', 'Your letter', '%3', 'Meeting "
                                          "tonight') MATCHING (AUTO_LETTER_CODE)")
                               .arg(Code, QString(Query).replace(u'\'', "''"),
                                    AsAttachment ? QStringLiteral("T") : QStringLiteral("F")));
}

void OutputLetterEmailTest::rtfToHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // In a converted field the name after the last backslash counts: the part with the table alias
    // and ":upper" disappears and FIRST_NAME remains.
    QTest::newRow("converted field")
        << QString::fromUtf8("Dear «zbv \\A.FIRST_NAME:upper\\FIRST_NAME»!")
        << "Dear <#FIRST_NAME>!";
    QTest::newRow("plain field") << QString::fromUtf8("Dear «FIRST_NAME» «LAST_NAME»,")
                                 << "Dear <#FIRST_NAME> <#LAST_NAME>,";
    // An opening mark without its closing partner is ordinary text and stays as it is.
    QTest::newRow("lone mark") << QString::fromUtf8("Price « 5") << QString::fromUtf8("Price « 5");
    QTest::newRow("no fields") << "Dear member,"
                               << "Dear member,";
}

void OutputLetterEmailTest::rtfToHtml()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(lettermerge::RTFToHTML(text), expected);
    // The callback is asked for the value by name. A null result leaves nothing in place of the
    // tag, so with x for A and null for B the text becomes "x-".
    QCOMPARE(lettermerge::ReplaceTags(QStringLiteral("<#A>-<#B>"),
                                      [](const QString &Name) {
                                          return Name == u"A" ? QStringLiteral("x") : QString();
                                      }),
             QStringLiteral("x-"));
}

// Merges three rows by the RTF method, with the letter as an attachment, and checks for both
// messages that the content and the envelope belong to the same member.
void OutputLetterEmailTest::emailMergeSendsEachRowItsOwnLetter()
{
    requireServer();
    // Sorting by the key puts Ann before Cy, and the checks below rely on that order of messages.
    letter(QStringLiteral("MAIL MERGE"),
           QStringLiteral("SELECT Member.MEMBER_TABLE_ID, Member.FIRST_NAME, Member.LAST_NAME, "
                          "Member.HOME_E_MAIL FROM MEMBER Member WHERE Member.MEMBER_TABLE_ID "
                          "IN (%1, %2, %3) ORDER BY 1")
               .arg(m_members[0])
               .arg(m_members[1])
               .arg(m_members[2]),
           true);
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("MAIL MERGE"));
    form->SetOption(fmsEmail);
    form->SetupGroupMergeQuery(false);
    // Bob's row is still in the query; it is the sending that passes over him, which the two
    // messages below show.
    QCOMPARE(form->RowsInQuery(), 3);
    form->RunMerge(QString(), nullptr);

    const QList<QByteArray> messages = m_server.Messages();
    QCOMPARE(messages.size(), 2);
    // The expected name and the name that must be absent, by position of the message.
    const QStringList names{"Ann", "Cy"};
    const QStringList others{"Cy", "Ann"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject parsed = smtptest::ParseWithPython(messages[i]);
        QCOMPARE(parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Your letter"));
        QJsonObject attachment;
        for (const QJsonValue &part : parsed.value(QStringLiteral("parts")).toArray())
            if (!part.toObject().value(QStringLiteral("filename")).toString().isEmpty())
                attachment = part.toObject();
        // The number follows the messages sent and not the rows: Cy is the third row, yet his file
        // is "Attachment 2.rtf" because Bob got none.
        QCOMPARE(attachment.value(QStringLiteral("filename")).toString(),
                 QStringLiteral("Attachment %1.rtf").arg(i + 1));
        const QString text = attachmentText(messages[i]);
        QVERIFY2(text.contains(QStringLiteral("Dear ") + names[i]), qPrintable(text));
        // A letter holding the whole merge would pass the check above, so the other member's
        // greeting must be missing too.
        QVERIFY2(!text.contains(QStringLiteral("Dear ") + others[i]), qPrintable(text));
    }
    // The envelope decides who receives the message, so it is compared separately from the
    // content.
    QCOMPARE(recipientsOf(m_server.Events(QStringLiteral("data")).at(0)),
             QStringList({"ann@x.org"}));
    QCOMPARE(recipientsOf(m_server.Events(QStringLiteral("data")).at(1)),
             QStringList({"cy@x.org"}));
}

// The flag becomes EMAIL_AS_ATTACHMENT of the letter: with true the text is looked for in the
// attached file, with false in the HTML body.
void OutputLetterEmailTest::wordMethodSendsEachRowItsOwnLetter_data()
{
    QTest::addColumn<bool>("asAttachment");
    QTest::newRow("as attachment") << true;
    QTest::newRow("as body") << false;
}

void OutputLetterEmailTest::wordMethodSendsEachRowItsOwnLetter()
{
    QFETCH(bool, asAttachment);
    requireServer();
    // A word processor that "converts" by copying the source under the new extension.
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("soffice"));
    {
        // The inner block closes the script before it is run; Linux refuses to execute a file that
        // is still open for writing.
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The loop leaves the last argument, the source document, in "last". The script relies on
        // the format being the fifth argument and the output folder the seventh. With html as the
        // fifth, "a.odt" is copied to "a.html" in that folder.
        file.write("#!/bin/sh\nfor last; do :; done\nfmt=\"$5\"; out=\"$7\"\n"
                   "base=$(basename \"$last\"); cp \"$last\" \"$out/${base%.*}.$fmt\"\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    // The program reads PATH through the test's environment.
    SettableEnvironment &environment = m_connected->folder.environment;
    // The test's folder comes first, so its soffice is found before an installed one. The rest of
    // PATH stays because the script needs cp and basename.
    environment.setVariable(QStringLiteral("PATH"),
                            bin.path() + u':' + qEnvironmentVariable("PATH"));
    // Declared after the folder and therefore run before the folder is deleted, also when a check
    // ends the test early.
    const auto restorePath =
        qScopeGuard([&environment] { environment.unsetVariable(QStringLiteral("PATH")); });
    const QString document = m_dir.filePath(QStringLiteral("Word Letter.odt"));
    // QFile::copy() does not overwrite, and the second data row finds the copy made by the first.
    QFile::remove(document);
    // The content remains RTF under the other extension. That is enough, as the fake copies
    // without looking inside.
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("Mail Letter.rtf")), document));
    letter(QStringLiteral("WORD MAIL"),
           QStringLiteral("SELECT Member.MEMBER_TABLE_ID, Member.FIRST_NAME, Member.LAST_NAME, "
                          "Member.HOME_E_MAIL FROM MEMBER Member WHERE Member.MEMBER_TABLE_ID "
                          "IN (%1, %2, %3) ORDER BY 1")
               .arg(m_members[0])
               .arg(m_members[1])
               .arg(m_members[2]),
           asAttachment);
    // letter() has just stored the RTF file as the source, so this has to follow it.
    facadetest::run(*m_db, QStringLiteral("UPDATE AUTO_LETTER SET SOURCE_FILE = 'Word Letter.odt' "
                                          "WHERE AUTO_LETTER_CODE = 'WORD MAIL'"));
    TCustomzbvMergeProcessForm *form = newForm();
    // Replaces the mmRTF set by newForm(), before the letter is chosen and merged.
    form->SetMergeMethod(mmWord);
    form->SetAutoLetterInfo(QStringLiteral("WORD MAIL"));
    form->SetOption(fmsEmail);
    form->SetupGroupMergeQuery(false);
    QCOMPARE(form->RowsInQuery(), 3);
    form->RunMerge(QString(), nullptr);
    // Checked before the messages are counted, so that an error box from the conversion is
    // reported with its own text.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));

    const QList<QByteArray> messages = m_server.Messages();
    QCOMPARE(messages.size(), 2);
    const QStringList names{"Ann", "Cy"};
    const QStringList others{"Cy", "Ann"};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject parsed = smtptest::ParseWithPython(messages[i]);
        QCOMPARE(parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Your letter"));
        QString attachment, html;
        // A part with a file name is the attachment; a part of type text/html without one is the
        // body. The test of the name comes first, so an attached HTML file would not pass for the
        // body.
        for (const QJsonValue &value : parsed.value(QStringLiteral("parts")).toArray()) {
            const QJsonObject part = value.toObject();
            if (!part.value(QStringLiteral("filename")).toString().isEmpty())
                attachment = part.value(QStringLiteral("filename")).toString();
            else if (part.value(QStringLiteral("type")).toString() == u"text/html")
                html = part.value(QStringLiteral("text")).toString();
        }
        const QString letterText = asAttachment ? attachmentText(messages[i]) : html;
        // As a body the letter must not be attached as well, which the empty name requires. As an
        // attachment it keeps the name of its source document.
        QCOMPARE(attachment, asAttachment ? QStringLiteral("Word Letter.odt") : QString());
        QVERIFY2(letterText.contains(QStringLiteral("Dear ") + names[i]), qPrintable(letterText));
        QVERIFY2(!letterText.contains(QStringLiteral("Dear ") + others[i]), qPrintable(letterText));
    }
    QCOMPARE(recipientsOf(m_server.Events(QStringLiteral("data")).at(0)),
             QStringList({"ann@x.org"}));
    QCOMPARE(recipientsOf(m_server.Events(QStringLiteral("data")).at(1)),
             QStringList({"cy@x.org"}));
}

// One message goes to three members. The envelope names them, while neither the headers nor the
// rest of the message may show their addresses to each other.
void OutputLetterEmailTest::bulkEmailCarriesAddressesInBlindCopyOnly()
{
    requireServer();
    // The merge tests need Bob without an address, but here he has to be one of several
    // recipients.
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = 'bob@x.org' WHERE "
                                          "MEMBER_TABLE_ID = %1")
                               .arg(m_members[1]));
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = 'cy@x.org' WHERE "
                                          "MEMBER_TABLE_ID = %1")
                               .arg(m_members[2]));
    letter(QStringLiteral("BULK"),
           QStringLiteral("SELECT Member.MEMBER_TABLE_ID, Member.HOME_E_MAIL FROM MEMBER Member "
                          "WHERE Member.MEMBER_TABLE_ID IN (%1, %2, %3)")
               .arg(m_members[0])
               .arg(m_members[1])
               .arg(m_members[2]),
           false);
    TCustomzbvMergeProcessForm *form = newForm();
    // The caller did not ask for blind copies: several members get them anyway.
    form->SendEMailMessage(QStringLiteral("BULK"), false, false, false);
    // A bulk e-mail is a single message for the whole query, unlike the merge with its message per
    // row.
    QCOMPARE(m_server.Messages().size(), 1);
    // The office is in the envelope too, because the message is addressed to it in the To header.
    QCOMPARE(recipientsOf(m_server.Events(QStringLiteral("data")).first()),
             QStringList({"ann@x.org", "bob@x.org", "cy@x.org", "office@x.org"}));
    const QJsonObject parsed = smtptest::ParseWithPython(m_server.Messages().first());
    QCOMPARE(addressesOf(parsed.value(QStringLiteral("to")).toArray()),
             QStringList({"office@x.org"}));
    QVERIFY(!parsed.value(QStringLiteral("headers")).toArray().contains(QStringLiteral("bcc")));
    // Searches the raw message as well, which would catch an address that had slipped into another
    // header or the body.
    QVERIFY(!QString::fromUtf8(m_server.Messages().first()).contains(QStringLiteral("ann@x.org")));
    // Puts Bob back to the empty address given in initTestCase().
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = '' WHERE "
                                          "MEMBER_TABLE_ID = %1")
                               .arg(m_members[1]));
}

// Writes the report for one refused address and reads it with Python's csv module, so the quoting
// is judged by an independent parser.
void OutputLetterEmailTest::errorReportReadsBackAsCsv()
{
    // Two addresses in one field, of which the second will be refused. The row has to be found
    // although the field is not equal to the refused address.
    facadetest::run(*m_db, QStringLiteral("UPDATE MEMBER SET HOME_E_MAIL = 'cy@x.org;bad-cy@x.org' "
                                          "WHERE MEMBER_TABLE_ID = %1")
                               .arg(m_members[2]));
    letter(QStringLiteral("REPORT"),
           QStringLiteral("SELECT Member.MEMBER_TABLE_ID, Member.LAST_NAME, Member.HOME_E_MAIL "
                          "FROM MEMBER Member WHERE Member.MEMBER_TABLE_ID IN (%1, %2, %3) ORDER "
                          "BY 1")
               .arg(m_members[0])
               .arg(m_members[1])
               .arg(m_members[2]),
           false);
    TCustomzbvMergeProcessForm *form = newForm();
    form->SetAutoLetterInfo(QStringLiteral("REPORT"));
    form->SetupGroupMergeQuery(false);
    const QString csv = m_dir.filePath(QStringLiteral("errors.csv"));
    // The answers are queued before the call: first the file name for the save dialog, then OK for
    // the message.
    m_prompts.expectFile(csv);
    m_prompts.expectMessage(mrOk);
    form->SaveErrorCSV({QStringLiteral("bad-cy@x.org")}, QStringLiteral("HOME_E_MAIL"));
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));

    QProcess python;
    // The csv module wants files opened with an empty newline argument, so that it handles line
    // ends itself, including those inside quoted fields.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,json,sys; print(json.dumps(list(csv.reader(open("
                                 "sys.argv[1], newline='')))))"),
                  csv});
    QVERIFY(python.waitForFinished(30000));
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // A heading line and Cy's row. Ann's good address and Bob's empty one stay out of the report.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toArray().at(0).toString(), QStringLiteral("MEMBER_TABLE_ID"));
    const QJsonArray row = rows[1].toArray();
    QCOMPARE(row.size(), 3);
    QCOMPARE(row.at(0).toString(), QString::number(m_members[2]));
    // The comma and quotes come back whole only if the field was written in quotes with the inner
    // quotes doubled.
    QCOMPARE(row.at(1).toString(), QStringLiteral("Smith, \"Jr\""));
    QCOMPARE(row.at(2).toString(), QStringLiteral("cy@x.org;bad-cy@x.org"));
    // The report must leave the query unfiltered, or a later use of the form would work on the
    // reported rows alone.
    QVERIFY(!form->MergeQuery->Filtered());
}

QTEST_MAIN(OutputLetterEmailTest)
#include "tst_output_letteremail.moc"
