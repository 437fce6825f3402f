// The utilities that hand work to the desktop or keep a secret: the mail program's arguments,
// desktop notifications from any thread, the word processor check, the administrator password
// setting, the member photo's path and the contract decisions.

#include "controls/core/zbvCryptoUtil.h"
#include "framework/core/GenutilAdminPassword.h"
#include "framework/core/GenutilContract.h"
#include "framework/core/GenutilFiles.h"
#include "framework/core/GenutilPhoto.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/core/SettableEnvironment.h"
#include "platform/dataset/ClientDataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// Implements the documents interface over an in-memory table. Both fields are public so that
// photoPath can append rows and switch the active flag directly.
class DocumentStore : public IzbvDocumentStore
{
public:
    // The fields have to be defined before CreateDataSet, which builds the table from them. Their
    // order is also the order in which photoPath passes its values to AppendRecord: type, folder,
    // name.
    DocumentStore()
    {
        table.FieldDefs().Add(QStringLiteral("DOCUMENT_TYPE_CODE"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("DOCUMENT_PATH"), ftString, 200);
        table.FieldDefs().Add(QStringLiteral("FILE_NAME"), ftString, 100);
        table.CreateDataSet();
    }
    bool DocumentsActive() const override { return active; }
    // The interface method is const but returns a pointer through which the caller moves the
    // cursor, hence the cast. The store keeps ownership, so the pointer is good only as long as
    // the store lives.
    TDataSet *DocumentTable() const override { return const_cast<TClientDataSet *>(&table); }

    TClientDataSet table;
    bool active = true;
};

// One recorded call of MailLauncher, kept so that the checks can run after EmailFile has returned.
struct Launch
{
    QString program;
    QStringList arguments;
};

// A function-local static gives the message handler and the test one shared list. It outlives a
// single test, so whoever installs the handler clears it first.
QStringList &adminPasswordLog()
{
    static QStringList lines;
    return lines;
}

// qInstallMessageHandler takes a plain function pointer, so the text goes to the shared list
// instead of a captured one. While this handler is installed, messages are collected and not
// printed.
void captureAdminPasswordLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    adminPasswordLog() << text;
}

// Creates the file, or empties an existing one, and writes a single byte. The file is closed when
// f leaves scope, so it is complete on disk once touch returns.
void touch(const QString &fileName)
{
    QFile f(fileName);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

} // namespace

class TestUtilitiesServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void emailArguments();
    void emailRefusals_data();
    void emailRefusals();
    void emailLauncherFailure();
    void notificationOnTheApplicationThread();
    void notificationErrorsSwallowed();
    void wordProcessor();
    void administratorPasswordDerivation_data();
    void administratorPasswordDerivation();
    void administratorPasswordSetting();
    void photoPath_data();
    void photoPath();
    void contractDecisions_data();
    void contractDecisions();

private:
    // Lives as long as the test object and deletes its folder when destroyed. The tests share it
    // for the registry storage, the report and the photo files, so file names must not clash.
    QTemporaryDir m_dir;
};

// Runs before the first test, so the values that administratorPasswordSetting writes end up in the
// test's own folder.
void TestUtilitiesServices::initTestCase()
{
    TRegistry::SetStorageDirectory(m_dir.filePath(QStringLiteral("registry")));
}

// The storage directory is a static setting and would outlast this object. It is changed here
// while m_dir still exists, because the folder goes away when the object is destroyed.
void TestUtilitiesServices::cleanupTestCase()
{
    TRegistry::SetStorageDirectory(QString());
}

// The hooks are globals, and some tests install lambdas that capture their local variables by
// reference. QtTest calls this after each test, also after a failed one, so no later call can
// reach variables that are gone.
void TestUtilitiesServices::cleanup()
{
    MailLauncher = nullptr;
    NotificationPresenter = nullptr;
    CustomAdministratorPasswordSource = nullptr;
}

void TestUtilitiesServices::emailArguments()
{
    const QString report = m_dir.filePath(QStringLiteral("report.pdf"));
    touch(report);
    QList<Launch> launches;
    // Records the call instead of starting a program. Returning true reports the hand-off as done,
    // so EmailFile must not throw here.
    MailLauncher = [&launches](const QString &program, const QStringList &arguments, QString &) {
        launches.append({program, arguments});
        return true;
    };
    // The recipients are split at a semicolon and the blind copies at a comma. The body holds a
    // line break, quotes, a dollar sign and backquotes, which must arrive unchanged in one
    // argument. The empty second attachment must be dropped.
    EmailFile(QStringLiteral("a@x.org; b@y.org"), QStringLiteral("office@x.org"),
              QStringLiteral("Dues"), QStringLiteral("Line 1\nLine 2 \"quoted\" $HOME `x`"),
              QStringLiteral("c@x.org"), QStringLiteral("d@x.org, e@x.org"), {report, QString()});
    // QCOMPARE leaves the test on a mismatch, so launches[0] is read only when exactly one call
    // was recorded.
    QCOMPARE(launches.size(), 1);
    QCOMPARE(launches[0].program, QStringLiteral("xdg-email"));
    QCOMPARE(launches[0].arguments,
             (QStringList{
                 QStringLiteral("--utf8"), QStringLiteral("--cc"), QStringLiteral("c@x.org"),
                 QStringLiteral("--bcc"), QStringLiteral("d@x.org"), QStringLiteral("--bcc"),
                 QStringLiteral("e@x.org"), QStringLiteral("--subject"), QStringLiteral("Dues"),
                 QStringLiteral("--body"), QStringLiteral("Line 1\nLine 2 \"quoted\" $HOME `x`"),
                 QStringLiteral("--attach"), QFileInfo(report).absoluteFilePath(),
                 QStringLiteral("a@x.org"), QStringLiteral("b@y.org")}));
}

// The reason column holds only the part that differs per row; emailRefusals puts the common
// "Error: Email failed due to: " in front of it.
void TestUtilitiesServices::emailRefusals_data()
{
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QString>("attachment");
    QTest::addColumn<QString>("reason");

    // This text contains an @ but starts with dashes, so the mail program would read it as an
    // option. Looking for an @ is therefore not enough to accept an address.
    QTest::newRow("option as recipient") << "--utf8x@evil"
                                         << ""
                                         << ""
                                         << "Invalid e-mail address: --utf8x@evil";
    // The recipient is valid here, so the refusal can only come from the check of the copy
    // address.
    QTest::newRow("option as copy") << "a@x.org"
                                    << "-attach"
                                    << ""
                                    << "Invalid e-mail address: -attach";
    // Both the address and the copy pass, which leaves the attachment as the cause. The message
    // repeats the name as it was given, not as an absolute path.
    QTest::newRow("missing attachment") << "a@x.org"
                                        << ""
                                        << "no-such-file.pdf"
                                        << "File not found: no-such-file.pdf";
}

void TestUtilitiesServices::emailRefusals()
{
    QFETCH(QString, recipients);
    QFETCH(QString, cc);
    QFETCH(QString, attachment);
    QFETCH(QString, reason);
    bool launched = false;
    MailLauncher = [&launched](const QString &, const QStringList &, QString &) {
        // Sets the flag and returns true in one step, so a launch that does happen looks
        // successful and is caught by the flag.
        return launched = true;
    };
    try {
        // An empty attachment column becomes an empty list, which keeps the address rows free of
        // any attachment check.
        EmailFile(recipients, QString(), QStringLiteral("s"), QStringLiteral("m"), cc, QString(),
                  attachment.isEmpty() ? QStringList() : QStringList{attachment});
        // QFAIL records the failure and returns; it does not throw, so the catch below cannot take
        // it for a refusal.
        QFAIL("the mail was handed on");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Error: Email failed due to: ") + reason);
    }
    // The exception alone does not show when it was raised. This check proves that the refusal
    // came before the launcher was called.
    QVERIFY(!launched);
}

void TestUtilitiesServices::emailLauncherFailure()
{
    // The launcher reports a failure by returning false and filling in error. EmailFile has to
    // turn that into an Exception with the same prefix as its own refusals, followed by the
    // launcher's text.
    MailLauncher = [](const QString &, const QStringList &, QString &error) {
        error = QStringLiteral("no mail program");
        return false;
    };
    try {
        EmailFile(QStringLiteral("a@x.org"), QString(), QString(), QString(), QString(), QString(),
                  {});
        QFAIL("a failed hand-off passed as sent");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Error: Email failed due to: no mail program"));
    }
}

void TestUtilitiesServices::notificationOnTheApplicationThread()
{
    QStringList shown;
    QList<QThread *> threads;
    // Both lists are captured by reference and changed without a lock. That works because the
    // presenter runs on the application's thread, which the thread list lets the test check.
    NotificationPresenter = [&](const QString &name, const QString &title, const QString &message,
                                const QString &id) {
        shown << name + QLatin1Char('/') + title + QLatin1Char('/') + message + QLatin1Char('/') +
                     id;
        threads << QThread::currentThread();
    };
    ShowWindowsNotification(QStringLiteral("sms"), QStringLiteral("New text"), QStringLiteral("Hi"),
                            QStringLiteral("app"));
    // No events are processed between the call and this check, so on the application's thread the
    // presenter must run before ShowWindowsNotification returns.
    QCOMPARE(shown, QStringList{QStringLiteral("sms/New text/Hi/app")});

    // From a worker thread the presenter still runs on the application's thread.
    QThread *worker = QThread::create([] {
        ShowWindowsNotification(QStringLiteral("sms"), QStringLiteral("From worker"),
                                QStringLiteral("2"), QStringLiteral("app"));
    });
    worker->start();
    // The worker has to finish while this thread is blocked in wait. If the notification waited
    // for the application's thread to show it, neither could go on and the wait would end after 30
    // seconds with false.
    QVERIFY(worker->wait(30000));
    // A QThread must have finished before it is deleted, which the successful wait above ensures.
    delete worker;
    // Still one entry: the worker's notification is queued, not shown. It is delivered by
    // sendPostedEvents on the next line, which raises the count to two.
    QCOMPARE(shown.size(), 1);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(1), QStringLiteral("sms/From worker/2/app"));
    QCOMPARE(threads.at(1), QCoreApplication::instance()->thread());

    // Without a presenter nothing happens.
    NotificationPresenter = nullptr;
    ShowWindowsNotification(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"));
}

void TestUtilitiesServices::notificationErrorsSwallowed()
{
    // The test has no check of its own. It passes because the presenter's exception does not leave
    // ShowWindowsNotification; one that did would fail it.
    NotificationPresenter = [](const QString &, const QString &, const QString &, const QString &) {
        throw Exception(QStringLiteral("no desktop"));
    };
    ShowWindowsNotification(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"));
}

void TestUtilitiesServices::wordProcessor()
{
    QTemporaryDir bin;
    // The scopes are declared after the objects they install and so are destroyed before them.
    // Swapping the order would leave the scopes referring to destroyed objects on the way out.
    SettableEnvironment environment;
    EnvironmentScope envScope(environment);
    ScriptedPromptService prompts;
    PromptServiceScope scope(prompts);

    // PATH names only the empty temporary folder, so a word processor installed on the machine
    // running the test cannot be found.
    environment.setVariable(QStringLiteral("PATH"), bin.path());
    // The expected message and its answer must be queued before WordIsOK asks, since the scripted
    // service answers from what it was given.
    prompts.expectMessage(
        mrOk, QStringLiteral(
                  "To use this feature, you must have Microsoft Word installed on your computer."));
    QVERIFY(!WordIsOK());
    // Nothing left pending means that the message was really shown, not just that the result was
    // false.
    QCOMPARE(prompts.pendingCount(), 0);

    const QString program = bin.filePath(QStringLiteral("soffice"));
    touch(program);
    // A newly written file has no execute permission on Unix, so it is added to make the file pass
    // as a program.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(FindWordProcessor(), program);
    QVERIFY(WordIsOK());
    // The count is still one, from the first call. The second WordIsOK found the program and
    // showed no message.
    QCOMPARE(prompts.prompts().size(), 1);
}

// 302 and 3020 share their leading digits, so they would expose a derivation that loses the
// trailing zero. The negative row pairs with 302, and the last row is the largest 32-bit int,
// where arithmetic on the number could overflow.
void TestUtilitiesServices::administratorPasswordDerivation_data()
{
    QTest::addColumn<int>("site");
    QTest::newRow("one digit") << 7;
    QTest::newRow("local 302") << 302;
    QTest::newRow("local 3020") << 3020;
    QTest::newRow("negative") << -302;
    QTest::newRow("largest") << 2147483647;
}

// Checks properties rather than fixed results: eight characters, all from a to z, and the same
// text on a repeated call. The extra checks for single rows compare two sites with each other.
void TestUtilitiesServices::administratorPasswordDerivation()
{
    QFETCH(int, site);
    const QString password = DeriveAdministratorPassword(site);
    QCOMPARE(password.size(), 8);
    for (QChar c : password)
        QVERIFY(c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    QCOMPARE(DeriveAdministratorPassword(site), password); // the same on every workstation
    // The sign does not count: -302 and 302 give the same password.
    if (site == -302)
        QCOMPARE(password, DeriveAdministratorPassword(302));
    if (site == 302)
        QVERIFY(password != DeriveAdministratorPassword(3020));
}

void TestUtilitiesServices::administratorPasswordSetting()
{
    // QVERIFY contains a plain return, which fits here because the lambda returns nothing.
    // readSetting returns a string and so cannot use it.
    const auto writeSetting = [](const QString &name, const QString &value) {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        QVERIFY(registry.OpenKey(AdministratorPasswordKey, true));
        registry.WriteString(name, value);
    };
    // Reports whether the value exists apart from its text, because a deleted value and an empty
    // one would read alike.
    const auto readSetting = [](const QString &name, bool *exists) {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        registry.OpenKeyReadOnly(AdministratorPasswordKey);
        *exists = registry.ValueExists(name);
        return registry.ReadString(name);
    };
    // The log is collected from before the first password is stored until the end, so the loop
    // near the end covers the messages of each step before it. The guard puts the former handler
    // back even when a failed check leaves the test early.
    const QtMessageHandler previous = qInstallMessageHandler(captureAdminPasswordLog);
    adminPasswordLog().clear();
    const th::ScopeGuard handler([previous] { qInstallMessageHandler(previous); });

    // Nothing stored: the derived value; the server's own default for site 0.
    QCOMPARE(GetMeAnUnRecognizableString(302), DeriveAdministratorPassword(302));
    // The fixed default applies to site 0 only while nothing is stored. Further down, the same
    // call for site 0 returns the stored password.
    QCOMPARE(GetMeAnUnRecognizableString(0), QStringLiteral("masterkey"));
    writeSetting(AdministratorPasswordValueName, QStringLiteral("  "));
    QCOMPARE(GetMeAnUnRecognizableString(302), DeriveAdministratorPassword(302)); // blank: not set

    // A value an older installation kept in clear still logs in, and is moved into cipher text.
    const QString chosen = QStringLiteral("site-chosen");
    // Reading the password has a side effect. The first call returns the clear value, stores it
    // encrypted under the other name and deletes the clear one, which is what the following checks
    // look for.
    writeSetting(AdministratorPasswordValueName, chosen);
    QCOMPARE(GetMeAnUnRecognizableString(302), chosen);
    bool exists = true;
    readSetting(AdministratorPasswordValueName, &exists);
    QVERIFY(!exists);
    const QString cipherText = readSetting(AdministratorPasswordEncryptedValueName, &exists);
    QVERIFY(exists);
    QVERIFY(!cipherText.contains(chosen));
    QCOMPARE(Decrypt(cipherText), chosen);
    // The clear value is gone by now, so this second call has to get the password by decrypting
    // the stored text.
    QCOMPARE(GetMeAnUnRecognizableString(302), chosen);
    QCOMPARE(GetMeAnUnRecognizableString(0), chosen);

    // An administrator who puts a new value in clear replaces the stored one.
    writeSetting(AdministratorPasswordValueName, QStringLiteral("newer-one"));
    // Both values exist at this point, the old one encrypted and the new one in clear. The clear
    // one wins and overwrites the cipher text.
    QCOMPARE(GetMeAnUnRecognizableString(302), QStringLiteral("newer-one"));
    QCOMPARE(Decrypt(readSetting(AdministratorPasswordEncryptedValueName, &exists)),
             QStringLiteral("newer-one"));
    readSetting(AdministratorPasswordValueName, &exists);
    QVERIFY(!exists);

    // The administration tools' custom password wins when they hold one.
    CustomAdministratorPasswordSource = [] { return QString(); };
    // A source that returns an empty string counts as holding no password, so the stored value is
    // used.
    QCOMPARE(GetMeAnUnRecognizableString(302), QStringLiteral("newer-one"));
    CustomAdministratorPasswordSource = [] { return QStringLiteral("custom"); };
    QCOMPARE(GetMeAnUnRecognizableString(302), QStringLiteral("custom"));
    CustomAdministratorPasswordSource = nullptr;

    // Cipher text of another key counts as not stored, and stays for that key's workstation.
    const TzbvCryptoSettings crypto = CryptoSettings();
    TzbvCryptoSettings other = crypto;
    other.PassPhrase = QStringLiteral("another site's phrase");
    SetCryptoSettings(other);
    // The result is kept and the settings are restored before anything is compared. A failing
    // QCOMPARE returns at once and would leave the global pass phrase changed for later tests.
    const QString derived = GetMeAnUnRecognizableString(302);
    SetCryptoSettings(crypto);
    QCOMPARE(derived, DeriveAdministratorPassword(302));
    // Under the first key the stored password is readable again, so the call with the other phrase
    // neither deleted nor replaced the cipher text.
    QCOMPARE(GetMeAnUnRecognizableString(302), QStringLiteral("newer-one"));

    // Neither stored password may appear in any message logged since the handler was installed,
    // including those from the move into cipher text and the failed decryption.
    for (const QString &line : adminPasswordLog())
        QVERIFY2(!line.contains(chosen) && !line.contains(QStringLiteral("newer-one")),
                 qPrintable(line));
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    QVERIFY(registry.OpenKey(AdministratorPasswordKey, false));
    // With the cipher text deleted and the clear value already moved, nothing is stored, and the
    // derived password must come back.
    QVERIFY(registry.DeleteValue(AdministratorPasswordEncryptedValueName));
    QCOMPARE(GetMeAnUnRecognizableString(302), DeriveAdministratorPassword(302));
}

void TestUtilitiesServices::photoPath_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("rows"); // type|folder|name, folder "$" = the test folder
    QTest::addColumn<QString>("file");     // expected file name in the folder, or empty
    QTest::addColumn<QString>("error");

    // The row would give a valid photo, so the error shows that the active flag is tested before
    // the table is searched.
    QTest::newRow("inactive") << false << QStringList{"MEMBER PHOTO|$|me.jpg"} << ""
                              << "Document Manager is not active";
    QTest::newRow("no photo") << true << QStringList{"LETTER|$|me.jpg"} << ""
                              << "No photo file on file";
    QTest::newRow("no rows") << true << QStringList{} << ""
                             << "No photo file on file";
    // The name is a single space, which must count as missing just as the empty folder in the next
    // row does.
    QTest::newRow("blank name") << true << QStringList{"MEMBER PHOTO|$| "} << ""
                                << "Photo file name and/or path is missing";
    QTest::newRow("blank folder") << true << QStringList{"MEMBER PHOTO||me.jpg"} << ""
                                  << "Photo file name and/or path is missing";
    // The letter is passed over although it comes first, the type matches regardless of case, and
    // of the two photos the earlier one wins. Since other.jpg exists as well, choosing it would
    // give a valid but wrong path.
    QTest::newRow("first photo, any case")
        << true
        << QStringList{"LETTER|$|x.jpg", "member Photo|$|me.jpg", "MEMBER PHOTO|$|other.jpg"}
        << "me.jpg"
        << "";
    QTest::newRow("missing file") << true << QStringList{"MEMBER PHOTO|$|gone.jpg"} << ""
                                  << "File: $/gone.jpg could not be found";
}

void TestUtilitiesServices::photoPath()
{
    QFETCH(bool, active);
    QFETCH(QStringList, rows);
    QFETCH(QString, file);
    QFETCH(QString, error);
    touch(m_dir.filePath(QStringLiteral("me.jpg")));
    touch(m_dir.filePath(QStringLiteral("other.jpg")));

    DocumentStore store;
    store.active = active;
    for (const QString &row : rows) {
        // split keeps empty parts, so "MEMBER PHOTO||me.jpg" still gives three and the indexes 0
        // to 2 stay valid.
        QStringList parts = row.split(QLatin1Char('|'));
        parts[1].replace(QLatin1Char('$'), m_dir.path());
        store.table.AppendRecord({Variant(parts[0]), Variant(parts[1]), Variant(parts[2])});
    }
    // Puts the cursor on the last row, so that a search from the current position would miss the
    // first photo. In the row with three documents the match is the second, and the bookmark then
    // shows whether the cursor was put back.
    if (!store.table.IsEmpty())
        store.table.Last();
    const TBookmark before = store.table.GetBookmark();
    // A leftover text proves that the message is cleared on success, where the expected error is
    // empty.
    QString message = QStringLiteral("stale");
    const QString path = GetPhotoPathFromDocManager(&store, message);
    QCOMPARE(path, file.isEmpty() ? QString() : m_dir.path() + QLatin1Char('/') + file);
    QCOMPARE(message, QString(error).replace(QLatin1Char('$'), m_dir.path()));
    if (!store.table.IsEmpty())
        QCOMPARE(store.table.GetBookmark(), before);
    // A null store is accepted and reported in the same way as an inactive one.
    QCOMPARE(GetPhotoPathFromDocManager(nullptr, message), QString());
    QCOMPARE(message, QStringLiteral("Document Manager is not active"));
}

void TestUtilitiesServices::contractDecisions_data()
{
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("employer");
    QTest::addColumn<QString>("inactiveRecord");
    QTest::addColumn<QString>("inactiveContract");
    QTest::addColumn<int>("expires");  // days from today; 999 = none
    QTest::addColumn<int>("inactive"); // days from today; 999 = none
    QTest::addColumn<int>("bond");     // days from today; 999 = none
    QTest::addColumn<bool>("skipBond");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("warning");

    // 999 is the marker that contractDecisions turns into a null date. It cannot also be used as a
    // real offset.
    const int none = 999;
    QTest::newRow("no row") << false << false << ""
                            << "" << none << none << none << false << false
                            << "No valid contract was found."
                            << "";
    QTest::newRow("employer missing") << true << false << ""
                                      << "" << none << none << none << false << false
                                      << "Contractor was not found or is listed as Inactive."
                                      << "";
    QTest::newRow("employer inactive") << true << true << "T"
                                       << "" << none << none << none << false << false
                                       << "Contractor was not found or is listed as Inactive."
                                       << "";
    QTest::newRow("contract inactive")
        << true << true << "F"
        << "T" << none << none << none << false << false << "Contract is listed as Inactive."
        << "";
    QTest::newRow("expired yesterday")
        << true << true << "F"
        << "F" << -1 << none << none << false << false << "Contract expired on 03/04/2024."
        << "";
    // The expiry day itself still counts as valid, while the row above shows the day after being
    // refused. Inactivation works the other way: in the next row the contract is already refused
    // on its inactivation day.
    QTest::newRow("expires today") << true << true << "F"
                                   << "F" << 0 << none << none << false << true << ""
                                   << "";
    QTest::newRow("inactivated today")
        << true << true << "F"
        << "F" << none << 0 << none << false << false
        << "The \"IW\" Contract for ACME was inactivated on 03/05/2024."
        << "";
    // The contract is still valid but carries a warning with the coming date: ten days after
    // 03/05/2024 is 03/15/2024. The expiry in 30 days adds no warning.
    QTest::newRow("inactivated later")
        << true << true << "F"
        << "F" << 30 << 10 << none << false << true << ""
        << "Warning: The \"IW\" contract for ACME will be inactivated on 03/15/2024";
    // The bond ends today and makes the contract invalid. The warning that the inactivation in ten
    // days would give is dropped, so a refusal comes with a reason and no warning.
    QTest::newRow("bond gone") << true << true << "F"
                               << "F" << none << 10 << 0 << false << false
                               << "Bond inactivated on 03/05/2024."
                               << "";
    // The bond ended five days ago, but skipBond leaves it out of the decision, so there is
    // neither a reason nor a warning.
    QTest::newRow("bond gone, skipped") << true << true << "F"
                                        << "F" << none << none << -5 << true << true << ""
                                        << "";
    // Contract and bond both end later, in 10 and 20 days. There is room for one warning, and the
    // bond's takes the place of the contract's, with 03/25/2024 as its date.
    QTest::newRow("bond ends later")
        << true << true << "F"
        << "F" << none << 10 << 20 << false << true << ""
        << "Warning: The bond held by contractor ACME will be inactivated on 03/25/2024";
    QTest::newRow("all fine") << true << true << "F"
                              << "F" << 100 << none << none << false << true << ""
                              << "";
}

void TestUtilitiesServices::contractDecisions()
{
    QFETCH(bool, found);
    QFETCH(bool, employer);
    QFETCH(QString, inactiveRecord);
    QFETCH(QString, inactiveContract);
    QFETCH(int, expires);
    QFETCH(int, inactive);
    QFETCH(int, bond);
    QFETCH(bool, skipBond);
    QFETCH(bool, valid);
    QFETCH(QString, reason);
    QFETCH(QString, warning);

    // A fixed day is passed in, so the dates written out in the expected texts do not depend on
    // the clock.
    const QDate today(2024, 3, 5);
    // A null QDate stands for a date that is not set; any other offset is counted from the fixed
    // day, so -1 gives 03/04/2024.
    auto day = [&today](int offset) { return offset == 999 ? QDate() : today.addDays(offset); };
    TContractRow row;
    row.Found = found;
    row.EmployerFound = employer;
    row.InactiveRecord = inactiveRecord;
    row.InactiveContract = inactiveContract;
    row.ContractExpireDate = day(expires);
    row.InactiveDate = day(inactive);
    row.BondExpirationDate = day(bond);
    const TContractCheck check =
        CheckContract(row, QStringLiteral("ACME"), QStringLiteral("IW"), skipBond, today);
    QCOMPARE(check.Valid, valid);
    QCOMPARE(check.Reason, reason);
    QCOMPARE(check.Warning, warning);
}

// The class with Q_OBJECT is declared in a .cpp file, so moc's output has to be included after it,
// here at the end.
QTEST_MAIN(TestUtilitiesServices)
#include "tst_utilities_services.moc"
