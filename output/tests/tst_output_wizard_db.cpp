// The communications wizard on an embedded demo database: which pages each channel visits, the
// work row loaded only when the chosen template changes, the names a template may be saved
// under, a recipient type that changes the address field and drops a group without it, a text
// and a push notification sent through the real communications service to recording gateways
// (recipients, subject and body, the batch row), a group without recipients that never reaches
// the service, the opt-in time stamp, a second wizard of the same user refused, the typing
// clean-up in the message box, and the merge-document page's labels, variables and new
// document.

#include "../../comms/tests/SmtpTestServer.h"
#include "comms/CustzbvEmail.h"
#include "comms/core/AutoLetterCommunicationsAdapter.h"
#include "comms/core/CommunicationsMessage.h"
#include "comms/core/CommunicationsService.h"
#include "comms/core/zbvDBLogger.h"
#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "output/CustLetterChoiceWizard.h"
#include "output/CustzbvMergeProcess.h"
#include "platform/core/Exception.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Statement.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "framework/core/ReportServices.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;
using namespace letterwizard;
namespace wizardmsg = letterwizard_messages;

namespace {

// The one alias for the test connection, the service, its logger and the merge form. They have to
// agree on it, or they would not be working on the same database.
const QString Alias = QStringLiteral("Tallyhall32Q");

/// Types text that has no key of its own (a curly apostrophe, an emoji) as a keyboard would.
void typeText(QWidget *Widget, const QString &Text)
{
    // The key code says nothing, so the widget has only the event's text to go by. sendEvent
    // delivers at once, which is why the events can live on the stack and the caller can check the
    // result on the next line.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Text);
    QApplication::sendEvent(Widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Text);
    QApplication::sendEvent(Widget, &release);
}

/// Answers the next one-line prompt with `Text` and OK once it shows.
void answerNextPrompt(const QString &Text)
{
    // The timer fires only when an event loop runs, so this must be called before the click that
    // opens the prompt; the modal dialog's own loop then runs the lambda. Text is captured by
    // value because this function has returned by that time.
    QTimer::singleShot(0, [Text] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto *edit = dialog->findChild<TEdit *>(QStringLiteral("Edit"));
        QVERIFY(edit);
        edit->SetText(Text);
        // Clicking OK ends the dialog, which lets the wizard's blocked click handler go on with
        // the name.
        dialog->findChild<TButton *>(QStringLiteral("OKButton"))->Click();
    });
}

/// The e-mail form with its settings in the test's folder; the user's editing step keeps the
/// message as it is.
class WizardMailForm : public TCustzbvEmailForm
{
public:
    explicit WizardMailForm(QWidget *AOwner = nullptr) : TCustzbvEmailForm(AOwner)
    {
        EditMessage = [](TEmailEditValues &) { return true; };
    }
    // Static, because the form is made by a factory without arguments; the path must be set before
    // the wizard sends.
    static inline QString fileName;
    QString GetStoreFileName() override { return fileName; }
};

/// What a recording gateway was asked to send.
struct SentMessage
{
    QString source, subject, body;
    QStringList addresses;
};

// Send copies what it is given into a list shared by both recording channels and then marks the
// recipients as queued, as a real gateway would report back. The list is static because gateways
// are registered by type and the tests hold no instance to ask. init() empties it, so a test sees
// only its own messages.
class RecordingWizardGateway : public TCommunicationsGateway
{
    Q_OBJECT
public:
    static inline QList<SentMessage> sent;
    void SetFromXML(const TCommunicationsXmlDocument &) override {}
    QString GatewayNotes() const override { return QString(); }
    void Send(TCommunicationsMessage &message) override
    {
        SentMessage record{
            CommunicationSource(), message.MessageSubject(), message.MessageBody(), {}};
        for (int i = 0; i < message.GetRecipientCount(); ++i) {
            TCommunicationsRecipient *r = message.GetRecipient(i);
            // The address depends on the channel: a text records the phone number, such as
            // 5550000001, and the push channel the entity id, such as ent-1.
            record.addresses << (ChannelType() == cctSMS ? r->SMSPhoneNumber() : r->EntityId());
            r->SetStatus(QStringLiteral("Queued"));
            // Keys count from one within a message: the first recipient gets KEY-1, the second
            // KEY-2.
            r->SetReturnedKey(QStringLiteral("KEY-%1").arg(i + 1));
        }
        sent << record;
    }
};

// Adds only the channel's identity; the recording is inherited. ToXML supplies the configuration
// that initTestCase stores in COMMUNICATION_CHANNEL. The class name is repeated there as a plain
// string, so renaming the class means changing that string too.
class RecordingTextGateway : public RecordingWizardGateway
{
    Q_OBJECT
public:
    QString ToXML() const override
    {
        return ConfigurationXml(StorableFriendlyName(), QStringLiteral("SMS"),
                                QStringLiteral("RecordingTextGateway"), {});
    }
    QString FriendlyName() const override { return QStringLiteral("Recording Text"); }
    TCommunicationsChannelType ChannelType() const override { return cctSMS; }
};

// The push twin of the text gateway. Its channel type is not cctSMS, so the inherited Send records
// entity ids instead of phone numbers.
class RecordingPushGateway : public RecordingWizardGateway
{
    Q_OBJECT
public:
    QString ToXML() const override
    {
        return ConfigurationXml(StorableFriendlyName(), QStringLiteral("PUSH"),
                                QStringLiteral("RecordingPushGateway"), {});
    }
    QString FriendlyName() const override { return QStringLiteral("Recording Push"); }
    TCommunicationsChannelType ChannelType() const override { return cctPushNotification; }
};

/// The query tool's builder with the statements of the test's groups.
class FakeWizardBuilder : public IWizardQueryBuilder
{
public:
    // Static, since the factory hands out a new builder on each call while the tests need one
    // place to set statements and read back requests. The required lists keep just the latest
    // SetRequirements call and are not cleared between tests; activated collects names until
    // init() empties it.
    static inline QHash<QString, QString> sqlOf;
    static inline QStringList requiredTables, requiredFields;
    static inline QStringList activated;
    QString folder;
    void SetDatabaseName(const QString &) override {}
    void SetDataModel(IQorlDataModel *) override {}
    void SetQueryFolder(const QString &Folder) override { folder = Folder; }
    void SetRequirements(const QStringList &Tables, const QStringList &Fields) override
    {
        requiredTables = Tables;
        requiredFields = Fields;
    }
    bool MakeAndSaveQuery(const QString &FileName) override
    {
        // Folder and name are joined without a separator, so the folder has to arrive with its
        // trailing slash. Opening for writing creates an empty file, which is enough because the
        // statements come from sqlOf.
        QFile file(folder + FileName);
        return file.open(QIODevice::WriteOnly);
    }
    bool Activate(const QString &FileName) override
    {
        // Records the request and returns at once, so no query window opens during a test.
        activated << FileName;
        return true;
    }
    QStringList GetSQLStrings(const QString &FileName) override
    {
        // A statement is handed over line by line: names.kqb gives three strings, for SELECT, FROM
        // and WHERE. An unknown file gives a list with one empty string, not an empty list.
        return sqlOf.value(FileName).split(u'\n');
    }
};

} // namespace

// The expensive parts (database, service, gateways, query groups) are built once; init() empties
// the letter, log and batch tables before each test, and cleanup() deletes the wizards. A test
// makes a wizard with newWizard, passes the first pages with leaveIntro and drives it by calling
// its click handlers. The results are read from the wizard's dataset, from the recording gateways,
// or from the database, where workField finds the row the wizard is editing.
class OutputWizardDbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void pagesOfEachChannel_data();
    void pagesOfEachChannel();
    void workRowReloadedOnlyWhenTemplateChanges();
    void finishNameRules();
    void recipientTypeChangesAddressField();
    void emailGoesOutAsOneBlindCopyMessage();
    void textAndPushThroughTheService_data();
    void textAndPushThroughTheService();
    void noRecipientsNeverReachTheService();
    void optInTimeStamp();
    void secondWizardOfTheUserRefused();
    void typingCleansTheMessage();
    void mergeDocumentPage();
    void listModeOpensTheTemplateInItsWizard();

private:
    TAutoLetterChoiceWizardForm *newWizard(TWizardType Type);
    /// Leaves the Intro (and Opt-In) page with a new template, or with `Template`.
    void leaveIntro(TAutoLetterChoiceWizardForm *Wizard, const QString &Template = QString());
    QString workField(const QString &Field);
    void letter(const QString &Code, const QString &Type, const QString &Subject,
                const QString &QueryFile);
    void exec(const QString &SQL) { facadetest::run(*m_db, SQL); }

    // The service and the connection work on this database, so it is declared first and destroyed
    // last of the three; cleanupTestCase resets them in the same order.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<facadetest::Connected> m_connected;
    std::unique_ptr<TCommunicationsService> m_service;
    QTemporaryDir m_dir;
    ScriptedPromptService m_prompts;
    // The pointers turn null if a wizard is destroyed before cleanup(), so deleting through them
    // cannot free it twice.
    QList<QPointer<TAutoLetterChoiceWizardForm>> m_wizards;
    // The three lowest member ids, in order. The first two are given a phone number, an entity id
    // and an e-mail address and form the recipient groups.
    QList<int> m_members;
    // The key of the work row in AUTO_LETTER. It is derived from the database user, so wizards of
    // the same user meet on the same row; secondWizardOfTheUserRefused depends on that.
    QString m_workCode;
};

void OutputWizardDbTest::initTestCase()
{
    // Installed before the first form exists, so that message boxes are answered from the script
    // and do not wait for a user.
    SetPromptService(&m_prompts);
    output::InstallAutoLetterForms();
    m_db = std::make_unique<TestDatabase>(TestDatabase::Where::Embedded, true, 20);
    for (const QStringList &row :
         m_db->queryRows(QStringLiteral("SELECT FIRST 3 MEMBER_TABLE_ID FROM MEMBER ORDER BY 1")))
        m_members << row.first().toInt();
    // Numbers are wiped for the whole table first, so only the two members below have one.
    // optInTimeStamp relies on this: clearing those two leaves nobody with a number.
    exec(QStringLiteral("UPDATE MEMBER SET HOME_MOBILE_PHONE = NULL"));
    // The first arg fills all three places marked %1 and the second the member id. For i = 0 the
    // member gets '(555) 000-0001', 'ent-1' and an address that starts with m1.
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("UPDATE MEMBER SET HOME_MOBILE_PHONE = '(555) 000-000%1', ENTITY_ID "
                            "= 'ent-%1', HOME_E_MAIL = 'm%1@x.org' WHERE MEMBER_TABLE_ID = %2")
                 .arg(i + 1)
                 .arg(m_members[i]));
    m_connected = std::make_unique<facadetest::Connected>(*m_db, Alias);
    // Needs the database's user name, so it cannot be set before m_db exists.
    m_workCode = WorkCode(m_db->params().user);

    RegisterGateway<RecordingTextGateway>();
    RegisterGateway<RecordingPushGateway>();
    // A source may already be registered by the linked code; the check avoids registering it
    // twice. Each of the two is tied to a single channel type.
    for (const auto &[source, type] :
         {std::pair{comms_sources::SBulkText, cctSMS},
          std::pair{comms_sources::SBulkPushNotification, cctPushNotification}})
        if (!IsCommunicationSourceRegistered(source))
            RegisterCommunicationSource(source, {type});
    // The XML comes from the gateways themselves, so the stored configuration cannot drift from
    // what ToXML writes.
    const QList<std::pair<QString, QString>> channels = {
        {QStringLiteral("TEXTS"), RecordingTextGateway().ToXML()},
        {QStringLiteral("PUSHES"), RecordingPushGateway().ToXML()}};
    {
        // The block closes the transaction and the attachment before the service is created, which
        // then finds the committed channel rows.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        // Only the recording channels: the demo's own assignments would win.
        a.executeImmediate(t, QStringLiteral("DELETE FROM COMMUNICATION_SOURCE_CHANNEL"));
        // The XML is bound as a parameter, so quotes inside it need no escaping. The INSERT names
        // no columns and therefore depends on the table having exactly these three in this order.
        for (const auto &[code, xml] : channels)
            a.execute(t, QStringLiteral("INSERT INTO COMMUNICATION_CHANNEL VALUES (?, 'X', ?)"),
                      {code, xml});
        a.executeImmediate(
            t, QStringLiteral("INSERT INTO COMMUNICATION_SOURCE_CHANNEL VALUES ('TEXTS', 'Bulk "
                              "Text')"));
        a.executeImmediate(t, QStringLiteral("INSERT INTO COMMUNICATION_SOURCE_CHANNEL VALUES "
                                             "('PUSHES', 'Bulk Push Notification')"));
        t.commit();
    }
    m_service =
        std::make_unique<TCommunicationsService>(std::make_unique<TzbvDBLogger>(Alias), Alias);
    // The wizard gets a plain pointer while m_service keeps ownership. The lambda captures this
    // test object, so cleanupTestCase has to clear the finder before the service goes.
    TCustomzbvAutoLetterChoiceWizardForm::CommunicationsServiceFinder = [this] {
        return static_cast<QObject *>(m_service.get());
    };

    // Recipient groups: two members with numbers and ids, and a group of nobody.
    const QString members = QStringLiteral("%1, %2").arg(m_members[0]).arg(m_members[1]);
    // The groups differ in what they lack. texters.kqb has the phone, entity id and e-mail
    // columns; names.kqb has no address column, so it fails a column check; nobody.kqb has the
    // phone column but returns no rows, so it gets past such a check and fails on the number of
    // recipients.
    FakeWizardBuilder::sqlOf = {
        {QStringLiteral("texters.kqb"),
         QStringLiteral("SELECT Member.LAST_NAME, Member.home_mobile_phone, Member.entity_id, "
                        "Member.home_e_mail\nFROM MEMBER Member\nWHERE Member.MEMBER_TABLE_ID IN "
                        "(%1)")
             .arg(members)},
        {QStringLiteral("names.kqb"),
         QStringLiteral("SELECT Member.LAST_NAME\nFROM MEMBER Member\nWHERE "
                        "Member.MEMBER_TABLE_ID IN (%1)")
             .arg(members)},
        {QStringLiteral("nobody.kqb"),
         QStringLiteral("SELECT Member.LAST_NAME, Member.home_mobile_phone\nFROM MEMBER "
                        "Member\nWHERE 1 = 0")}};
    // Empty files are enough, because the statements come from sqlOf, but they must exist: the
    // wizard refuses a group whose file is gone, as the gone.kqb case shows.
    for (const QString &file : FakeWizardBuilder::sqlOf.keys()) {
        QFile f(m_dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SetWizardQueryBuilderFactory([] { return std::make_unique<FakeWizardBuilder>(); });
    TCustomzbvMergeProcessForm::QueryFieldsSQL = [](const QString &Text, const QString &File,
                                                    QString &SQL, bool) {
        // A known group file gives its statement from sqlOf; for another name the text passed in
        // is used unchanged.
        SQL = FakeWizardBuilder::sqlOf.value(File, Text);
        return true;
    };
    auto *merge = TForm::Create<TMergeProcessForm>(nullptr);
    merge->setDatabaseName(Alias);
    merge->SetDocumentdirectory(m_dir.path());
    // The shared pointer becomes the owner, which is why the form is created without a parent: a
    // parent would delete it a second time.
    MergeProcessForm = std::shared_ptr<IMergeProcessForm>(merge);
}

void OutputWizardDbTest::cleanupTestCase()
{
    // The hooks are cleared first because they outlive this object and one of them points at
    // m_service. Then the users go before what they use: merge form, service, connection,
    // database.
    TCustomzbvAutoLetterChoiceWizardForm::CommunicationsServiceFinder = {};
    TCustomzbvMergeProcessForm::QueryFieldsSQL = {};
    SetWizardQueryBuilderFactory({});
    MergeProcessForm.reset();
    m_service.reset();
    m_connected.reset();
    m_db.reset();
    // The prompt service is a member of this object, so the global pointer to it must not stay
    // behind.
    SetPromptService(nullptr);
}

void OutputWizardDbTest::init()
{
    m_prompts.clear();
    RecordingWizardGateway::sent.clear();
    FakeWizardBuilder::activated.clear();
    // This also removes a work row that an earlier test left unfinished, so a new wizard starts
    // without one. The log and batch tables are emptied so that a test can count on seeing only
    // its own sends.
    exec(QStringLiteral("DELETE FROM AUTO_LETTER"));
    exec(QStringLiteral("DELETE FROM COMMUNICATION_LOG"));
    exec(QStringLiteral("DELETE FROM COMMUNICATION_BATCH"));
}

void OutputWizardDbTest::cleanup()
{
    // The wizards are deleted before the prompts are checked, so a message raised while one is
    // being destroyed is reported too.
    for (const auto &wizard : m_wizards)
        delete wizard;
    m_wizards.clear();
    // A message box that no test announced with expectMessage fails the test here, even if all its
    // own checks passed.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
}

// Gives an unparented wizard that cleanup() deletes, so tests must not keep it beyond their own
// end. The query folder is set before the type, so the wizard already knows where the groups are
// when it becomes an e-mail, text, push or merge wizard.
TAutoLetterChoiceWizardForm *OutputWizardDbTest::newWizard(TWizardType Type)
{
    auto *wizard = TForm::Create<TAutoLetterChoiceWizardForm>(nullptr);
    m_wizards << wizard;
    wizard->SetQueryFolder(m_dir.path());
    wizard->SetWizardType(int(Type));
    return wizard;
}

void OutputWizardDbTest::leaveIntro(TAutoLetterChoiceWizardForm *Wizard, const QString &Template)
{
    if (!Template.isEmpty()) {
        Wizard->rbExistingEmail->SetChecked(true);
        // findText gives -1 for a template that is not offered, which selects nothing; the wizard
        // then refuses to go on, as workRowReloadedOnlyWhenTemplateChanges shows.
        Wizard->ExistingEmailCombo->SetItemIndex(Wizard->ExistingEmailCombo->findText(Template));
    } else {
        Wizard->rbNewEmail->SetChecked(true);
    }
    // A text wizard has the Opt-In page between Intro and Recipients and needs two clicks from
    // Intro. After a Back it may already stand on Opt-In, where one click is enough, so the
    // current page is checked too.
    if (Wizard->CurrentPage() == IntroPage && Wizard->WizardType() == wtSMS)
        Wizard->bbNextClick(Wizard->bbNext);
    Wizard->bbNextClick(Wizard->bbNext);
    // A mismatch marks the test as failed but returns only from this helper; the calling test runs
    // on.
    QCOMPARE(Wizard->CurrentPage(), RecipientPage);
}

// Reads one column of the work row straight from the database, not from the wizard's dataset, so
// it shows only what has been posted. Two markers keep the empty cases apart: <no row> when the
// work row does not exist, <null> when the column has no value. Blanks at the ends are trimmed.
QString OutputWizardDbTest::workField(const QString &Field)
{
    const QList<QStringList> rows =
        m_db->queryRows(QStringLiteral("SELECT %1 FROM AUTO_LETTER WHERE AUTO_LETTER_CODE = '%2'")
                            .arg(Field, m_workCode),
                        QStringLiteral("<null>"));
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.first().first().trimmed();
}

void OutputWizardDbTest::letter(const QString &Code, const QString &Type, const QString &Subject,
                                const QString &QueryFile)
{
    // The values are pasted into the statement as they are, so they must not contain an
    // apostrophe. The code is used twice: PICNIC also gets the message text 'Body of PICNIC'. The
    // row is always for members ('M').
    exec(QStringLiteral("INSERT INTO AUTO_LETTER (AUTO_LETTER_CODE, AUTO_LETTER_TYPE_CODE, "
                        "EMAIL_SUBJECT_LINE, QUERY_FILE, MESSAGE_TEXT, RECIPIENTS) VALUES ('%1', "
                        "'%2', '%3', '%4', 'Body of %1', 'M')")
             .arg(Code, Type, Subject, QueryFile));
}

void OutputWizardDbTest::pagesOfEachChannel_data()
{
    // The wizard type travels as an int and is cast back to TWizardType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("send");
    QTest::newRow("e-mail") << int(wtEmail) << "Bulk Email Wizard"
                            << "Send Email";
    QTest::newRow("text") << int(wtSMS) << "Bulk Texting Wizard"
                          << "Send Text";
    QTest::newRow("push") << int(wtPushNotification) << "Bulk Push Notification Wizard"
                          << "Send Push";
    QTest::newRow("merge") << int(wtMerge) << "Merge Document Wizard"
                           << "Create Merge";
}

void OutputWizardDbTest::pagesOfEachChannel()
{
    QFETCH(int, type);
    QFETCH(QString, caption);
    QFETCH(QString, send);
    // Ensures at least one member has opted in, so the count on the Opt-In page is compared with a
    // number above zero. The statement updates the member's row if there is one and inserts it if
    // not.
    exec(QStringLiteral("UPDATE OR INSERT INTO MEMBER_COMMUNICATION (MEMBER_TABLE_ID, "
                        "TEXT_OPT_IN) VALUES (%1, 'T') MATCHING (MEMBER_TABLE_ID)")
             .arg(m_members[0]));
    // The expected count is read, not written down, because the demo data may bring opt-ins of its
    // own.
    const QString optIns = m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM "
                                                           "MEMBER_COMMUNICATION WHERE "
                                                           "TEXT_OPT_IN = 'T'"))
                               .toString();
    auto *wizard = newWizard(TWizardType(type));
    QCOMPARE(wizard->Caption(), caption);
    QCOMPARE(wizard->bbSend->Caption(), send);
    QVERIFY(!wizard->bbBack->Enabled());
    wizard->bbNextClick(wizard->bbNext);
    if (type == wtSMS) {
        QCOMPARE(wizard->CurrentPage(), OptInPage);
        // Holds only while no SMSOptInLastUpdated option is stored, which is why optInTimeStamp
        // deletes it at its end.
        QCOMPARE(wizard->OptInLastUpdatedEdit->Text(), wizardmsg::SNever);
        QCOMPARE(wizard->AllOptInsEdit->Text(), optIns);
        wizard->bbNextClick(wizard->bbNext);
    }
    QCOMPARE(wizard->CurrentPage(), RecipientPage);
    // A new template starts as a new work row for members, with no group yet.
    QCOMPARE(workField(QStringLiteral("RECIPIENTS")), QStringLiteral("M"));
    QVERIFY(wizard->rbNewQuery->Checked());
    // The same handler serves both directions; the button passed as sender decides. Back from
    // Recipients leads to Opt-In for a text and to Intro for the other types.
    wizard->bbNextClick(wizard->bbBack);
    if (type == wtSMS)
        QCOMPARE(wizard->CurrentPage(), OptInPage);
    else
        QCOMPARE(wizard->CurrentPage(), IntroPage);
}

void OutputWizardDbTest::workRowReloadedOnlyWhenTemplateChanges()
{
    // The templates are stored before the wizard is made, so its list can offer them. PICNIC has a
    // group, DUES has none, and TXT1 is of another channel, which the list must leave out.
    letter(QStringLiteral("PICNIC"), QStringLiteral("EM"), QStringLiteral("Picnic"),
           QStringLiteral("texters.kqb"));
    letter(QStringLiteral("DUES"), QStringLiteral("EM"), QStringLiteral("Dues"), QString());
    letter(QStringLiteral("TXT1"), QStringLiteral("SMS"), QStringLiteral("Text"), QString());
    auto *wizard = newWizard(wtEmail);
    // Only e-mail templates are offered, never the work row.
    QStringList offered;
    for (int i = 0; i < wizard->ExistingEmailCombo->count(); ++i)
        offered << wizard->ExistingEmailCombo->itemText(i);
    QCOMPARE(offered, (QStringList{"DUES", "PICNIC"}));
    wizard->rbExistingEmail->SetChecked(true);
    wizard->ExistingEmailCombo->SetItemIndex(-1);
    try {
        wizard->bbNextClick(wizard->bbNext);
        QFAIL("went on without a template");
    } catch (const Exception &e) {
        // The refusal leaves the wizard on the first page, so the same wizard can go on below with
        // a template chosen.
        QCOMPARE(e.Message(), wizardmsg::SExistingNameRequired);
    }
    leaveIntro(wizard, QStringLiteral("PICNIC"));
    QCOMPARE(workField(QStringLiteral("EMAIL_SUBJECT_LINE")), QStringLiteral("Picnic"));
    // PICNIC brings its query file, so the existing group is preselected; DUES, without one, leads
    // to a new group further down.
    QVERIFY(wizard->rbExistingQuery->Checked());
    QCOMPARE(wizard->CodeEdit->Text(), QStringLiteral("PICNIC"));
    // An edit on a later page survives Back and Next with the same template.
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_SUBJECT_LINE"))
        ->SetAsString(QStringLiteral("Edited"));
    // Post writes the edit to the work row; without it workField would still read the old subject.
    wizard->AutoLetterSDS->Post();
    wizard->bbNextClick(wizard->bbBack);
    leaveIntro(wizard, QStringLiteral("PICNIC"));
    QCOMPARE(workField(QStringLiteral("EMAIL_SUBJECT_LINE")), QStringLiteral("Edited"));
    // Another template replaces the work row.
    wizard->bbNextClick(wizard->bbBack);
    leaveIntro(wizard, QStringLiteral("DUES"));
    QCOMPARE(workField(QStringLiteral("EMAIL_SUBJECT_LINE")), QStringLiteral("Dues"));
    QVERIFY(wizard->rbNewQuery->Checked());
    // The edit was made in the work row alone: the stored PICNIC template still has its first
    // subject.
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT EMAIL_SUBJECT_LINE FROM AUTO_LETTER WHERE "
                                             "AUTO_LETTER_CODE = 'PICNIC'"))
                 .toString()
                 .trimmed(),
             QStringLiteral("Picnic"));
    // Deleting asks first and stays on the first page.
    wizard->bbNextClick(wizard->bbBack);
    wizard->rbDeleteExisting->SetChecked(true);
    wizard->ExistingEmailCombo->SetItemIndex(wizard->ExistingEmailCombo->findText("DUES"));
    // The answer has to be queued before the click, since the message is shown and answered inside
    // it.
    m_prompts.expectMessage(mrOk, QStringLiteral("This will delete the DUES template."));
    // The delete ends in EAbort although it succeeds: the exception stops the Next step, so the
    // wizard stays on Intro. The list shrinks from two templates to PICNIC alone.
    QVERIFY_THROWS_EXCEPTION(EAbort, wizard->bbNextClick(wizard->bbNext));
    QCOMPARE(wizard->CurrentPage(), IntroPage);
    QCOMPARE(wizard->ExistingEmailCombo->count(), 1);
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM AUTO_LETTER WHERE "
                                             "AUTO_LETTER_CODE = 'DUES'"))
                 .toInt(),
             0);
}

void OutputWizardDbTest::finishNameRules()
{
    letter(QStringLiteral("PICNIC"), QStringLiteral("EM"), QStringLiteral("Picnic"),
           QStringLiteral("texters.kqb"));
    auto *wizard = newWizard(wtEmail);
    leaveIntro(wizard);
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_SUBJECT_LINE"))
        ->SetAsString(QStringLiteral("Fresh"));
    wizard->AutoLetterSDS->Post();
    // A name of blanks counts as no name. The work code is refused because a template stored under
    // it would take the place of the work row.
    const QList<QPair<QString, QString>> refused = {
        {QStringLiteral("  "), wizardmsg::SNameRequired},
        {m_workCode, wizardmsg::SNameNotAllowed.arg(m_workCode)}};
    for (const auto &[name, message] : refused) {
        wizard->CodeEdit->SetText(name);
        try {
            wizard->bbFinishClick(wizard->bbFinish);
            QFAIL("saved under a refused name");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), message);
        }
    }
    // An existing name asks first; No keeps it as it was.
    wizard->CodeEdit->SetText(QStringLiteral("PICNIC"));
    m_prompts.expectMessage(mrNo, QStringLiteral("Overwrite current settings for PICNIC?"));
    // Answering No raises EAbort before anything is written, so PICNIC keeps the subject Picnic
    // and does not take over Fresh.
    QVERIFY_THROWS_EXCEPTION(EAbort, wizard->bbFinishClick(wizard->bbFinish));
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT EMAIL_SUBJECT_LINE FROM AUTO_LETTER WHERE "
                                             "AUTO_LETTER_CODE = 'PICNIC'"))
                 .toString()
                 .trimmed(),
             QStringLiteral("Picnic"));
    // A new name: the settings are copied, its description is the name, attachments are not
    // kept, and the work row goes.
    wizard->AttachmentStringList << m_dir.filePath(QStringLiteral("texters.kqb"));
    // The blanks around the name are dropped: the template is stored as Spring.
    wizard->CodeEdit->SetText(QStringLiteral(" Spring "));
    // The second part of the message is expected because an attachment was added above; the two
    // texts arrive as one message.
    m_prompts.expectMessage(mrOk, wizardmsg::SSettingsSaved + wizardmsg::SAttachmentsNotSaved);
    wizard->bbFinishClick(wizard->bbFinish);
    QCOMPARE(m_db->queryRows(QStringLiteral("SELECT DESCRIPTION, EMAIL_SUBJECT_LINE, "
                                            "AUTO_LETTER_TYPE_CODE, RECIPIENTS FROM AUTO_LETTER "
                                            "WHERE AUTO_LETTER_CODE = 'Spring'")),
             (QList<QStringList>{{"Spring", "Fresh", "EM", "M"}}));
    QCOMPARE(workField(QStringLiteral("AUTO_LETTER_CODE")), QStringLiteral("<no row>"));
}

void OutputWizardDbTest::recipientTypeChangesAddressField()
{
    auto *wizard = newWizard(wtEmail);
    leaveIntro(wizard);
    // The e-mail wizard checks a group for the address column of its recipients.
    QVERIFY(
        wizard->ValidateQueryType(QStringLiteral("texters.kqb"), QStringLiteral("home_e_mail")));
    // names.kqb selects only LAST_NAME, so it cannot supply an address.
    QVERIFY(!wizard->ValidateQueryType(QStringLiteral("names.kqb"), QStringLiteral("home_e_mail")));
    // The dataset stays in edit mode without a Post, so the checks below read its fields directly
    // and not through workField.
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))
        ->SetAsString(QStringLiteral("texters.kqb"));
    wizard->rbExistingQuery->SetChecked(true);
    // Members keep the group (it has home_e_mail); employers drop it (no EMAIL_ADDRESS).
    wizard->TypeRadioGroup->SetItemIndex(0);
    // A new work row already starts with members, so choosing index 0 may change nothing and the
    // handler is called by hand. For index 1 below, setting the index is enough.
    wizard->TypeRadioGroupChange(wizard->TypeRadioGroup);
    QCOMPARE(wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))->AsString(),
             QStringLiteral("texters.kqb"));
    QCOMPARE(
        wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_ADDRESS_FIELDNAME"))->AsString(),
        QStringLiteral("home_e_mail"));
    wizard->TypeRadioGroup->SetItemIndex(1);
    QCOMPARE(wizard->RecipientType(), QStringLiteral("EMPLOYER"));
    QCOMPARE(wizard->AutoLetterSDS->FieldByName(QStringLiteral("RECIPIENTS"))->AsString(),
             QStringLiteral("E"));
    // texters.kqb has home_e_mail but no EMAIL_ADDRESS, so the group no longer fits and the field
    // is set to null, not to an empty text.
    QVERIFY(wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))->IsNull());
    QCOMPARE(
        wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_ADDRESS_FIELDNAME"))->AsString(),
        QStringLiteral("EMAIL_ADDRESS"));
    // The group's requirements follow the recipient type.
    wizard->SetQueryRequirements();
    QCOMPARE(FakeWizardBuilder::requiredTables, QStringList{"Employer"});
    QCOMPARE(FakeWizardBuilder::requiredFields, QStringList{"Employer.EMAIL_ADDRESS"});
}

void OutputWizardDbTest::emailGoesOutAsOneBlindCopyMessage()
{
    QString why;
    // The test is skipped, with the reason, where the SMTP test server cannot run.
    if (!smtptest::SmtpTestServer::Available(&why))
        QSKIP(qPrintable(why));
    smtptest::SmtpTestServer server;
    QVERIFY(server.Start());
    // The path must be in place before the factory creates a form, because the form asks for it
    // through GetStoreFileName.
    WizardMailForm::fileName = m_dir.filePath(QStringLiteral("zbvMailInfo.ini"));
    QFile settings(WizardMailForm::fileName);
    QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The port is known only once the server has started, so the settings are written after
    // Start().
    settings.write(QStringLiteral("UserName=\nPassword=\nMailHost=127.0.0.1\nHeloName=\n"
                                  "EMailFrom=office@x.org\nPort=%1\nEncrypted=False\n"
                                  "MailMethod=2\n")
                       .arg(server.Port())
                       .toUtf8());
    // Closing flushes the settings to disk before the mail form reads them.
    settings.close();
    TCustomzbvMergeProcessForm::EmailFormFactory = [] {
        return TForm::Create<WizardMailForm>(nullptr);
    };
    // The guard also clears the factory when a failed check leaves the test early, so later tests
    // do not get this mail form.
    const auto reset = qScopeGuard([] { TCustomzbvMergeProcessForm::EmailFormFactory = {}; });
    auto *wizard = newWizard(wtEmail);
    leaveIntro(wizard);
    QCOMPARE(workField(QStringLiteral("EMAIL_ADDRESS_FIELDNAME")), QStringLiteral("home_e_mail"));
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))
        ->SetAsString(QStringLiteral("texters.kqb"));
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_SUBJECT_LINE"))
        ->SetAsString(QStringLiteral("Meeting"));
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("MESSAGE_TEXT"))
        ->SetAsString(QStringLiteral("Meeting at 7"));
    wizard->rbExistingQuery->SetChecked(true);
    // No means that the group is used as it is, so Next goes on without opening the query builder.
    m_prompts.expectMessage(mrNo, wizardmsg::SEditGroupFirst);
    wizard->bbNextClick(wizard->bbNext);
    // isVisibleTo tells whether the button would show if the wizard were shown. It works here
    // although the wizard itself never is.
    QVERIFY(wizard->bbAttachments->isVisibleTo(wizard));
    wizard->bbSendClick(wizard->bbSend);
    QCOMPARE(wizard->CurrentPage(), SavePage);
    // Two members but one message: the addresses differ only in the envelope, which is checked
    // next.
    QCOMPARE(server.Messages().size(), 1);
    QStringList recipients;
    for (const QJsonValue &v :
         server.Events(QStringLiteral("data")).first().value(QStringLiteral("rcpts")).toArray())
        recipients << v.toString();
    recipients.sort();
    // The envelope names the two members and also the sender's own address. Sorting above makes
    // the order in which they were given irrelevant.
    QCOMPARE(recipients, (QStringList{"m1@x.org", "m2@x.org", "office@x.org"}));
    const QJsonObject parsed = smtptest::ParseWithPython(server.Messages().first());
    QCOMPARE(parsed.value(QStringLiteral("subject")).toString(), QStringLiteral("Meeting"));
    // The member's address must not appear in the raw message at all, so one recipient cannot see
    // another.
    QVERIFY(!QString::fromUtf8(server.Messages().first()).contains(QStringLiteral("m1@x.org")));
    QVERIFY(QString::fromUtf8(server.Messages().first()).contains(QStringLiteral("Meeting at 7")));
    // E-mail is the merge process's: the communications service sends nothing.
    QVERIFY(RecordingWizardGateway::sent.isEmpty());
}

void OutputWizardDbTest::textAndPushThroughTheService_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("addresses");
    // For a text, the gateway gets the message text as the subject and an empty body; the subject
    // typed in the wizard is not sent. The numbers arrive as digits only: '(555) 000-0001' becomes
    // 5550000001.
    QTest::newRow("text") << int(wtSMS) << "Bulk Text"
                          << "Meeting at 7" << QString() << QStringList{"5550000001", "5550000002"};
    // A push keeps subject and text apart and addresses its recipients by entity id.
    QTest::newRow("push") << int(wtPushNotification) << "Bulk Push Notification"
                          << "Meeting"
                          << "Meeting at 7" << QStringList{"ent-1", "ent-2"};
}

void OutputWizardDbTest::textAndPushThroughTheService()
{
    QFETCH(int, type);
    QFETCH(QString, source);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QStringList, addresses);
    auto *wizard = newWizard(TWizardType(type));
    leaveIntro(wizard);
    // These edits are not posted here, so the wizard's own Next and Send steps have to carry them
    // into the message and the batch row.
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))
        ->SetAsString(QStringLiteral("texters.kqb"));
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("EMAIL_SUBJECT_LINE"))
        ->SetAsString(QStringLiteral("Meeting"));
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("MESSAGE_TEXT"))
        ->SetAsString(QStringLiteral("Meeting at 7"));
    wizard->rbExistingQuery->SetChecked(true);
    m_prompts.expectMessage(mrNo, wizardmsg::SEditGroupFirst);
    wizard->bbNextClick(wizard->bbNext);
    QCOMPARE(wizard->CurrentPage(), MessagePage);
    QVERIFY(wizard->bbSend->isVisibleTo(wizard));
    wizard->bbSendClick(wizard->bbSend);
    QCOMPARE(wizard->CurrentPage(), SavePage);
    // Both recipients go out in a single Send call.
    QCOMPARE(RecordingWizardGateway::sent.size(), 1);
    const SentMessage &sent = RecordingWizardGateway::sent.first();
    QCOMPARE(sent.source, source);
    QCOMPARE(sent.subject, subject);
    QCOMPARE(sent.body, body);
    QCOMPARE(sent.addresses, addresses);
    // The batch is logged under the work code, since the message was sent before being saved under
    // a name of its own.
    QCOMPARE(m_db->queryRows(QStringLiteral("SELECT COMMUNICATION_SOURCE, TEMPLATE_NAME, "
                                            "QUERY_FILE FROM COMMUNICATION_BATCH")),
             (QList<QStringList>{{source, m_workCode, "texters.kqb"}}));
    // The service's own events are back as they were.
    QVERIFY(!m_service->OnSendStart && !m_service->OnSendProgress && !m_service->OnSendEnd);
}

void OutputWizardDbTest::noRecipientsNeverReachTheService()
{
    auto *wizard = newWizard(wtSMS);
    leaveIntro(wizard);
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))
        ->SetAsString(QStringLiteral("nobody.kqb"));
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("MESSAGE_TEXT"))
        ->SetAsString(QStringLiteral("Hello"));
    wizard->rbExistingQuery->SetChecked(true);
    m_prompts.expectMessage(mrNo, wizardmsg::SEditGroupFirst);
    wizard->bbNextClick(wizard->bbNext);
    // Yes opens the group in the builder; No goes back to the recipients.
    m_prompts.expectMessage(mrYes, wizardmsg::SNoPhoneNumbers);
    // Both answers abort the send. After Yes the wizard stays on the message page; after No it
    // returns to the recipients.
    QVERIFY_THROWS_EXCEPTION(EAbort, wizard->bbSendClick(wizard->bbSend));
    QCOMPARE(FakeWizardBuilder::activated, QStringList{"nobody.kqb"});
    // The builder is told which column the group needs, here the phone number of a member because
    // this is a text wizard.
    QCOMPARE(FakeWizardBuilder::requiredFields, QStringList{"Member.home_mobile_phone"});
    QCOMPARE(wizard->CurrentPage(), MessagePage);
    m_prompts.expectMessage(mrNo, wizardmsg::SNoPhoneNumbers);
    QVERIFY_THROWS_EXCEPTION(EAbort, wizard->bbSendClick(wizard->bbSend));
    QCOMPARE(wizard->CurrentPage(), RecipientPage);
    QVERIFY(RecordingWizardGateway::sent.isEmpty());
    QCOMPARE(m_db->queryValue(QStringLiteral("SELECT COUNT(*) FROM COMMUNICATION_BATCH")).toInt(),
             0);
    // A group file that is gone is refused before anything runs.
    wizard->AutoLetterSDS->Edit();
    wizard->AutoLetterSDS->FieldByName(QStringLiteral("QUERY_FILE"))
        ->SetAsString(QStringLiteral("gone.kqb"));
    wizard->AutoLetterSDS->Post();
    try {
        // The handler is called directly, so it does not matter that the wizard now stands on the
        // recipients page. The refusal comes as an exception and not as a prompt; an unannounced
        // prompt would make cleanup() fail.
        wizard->bbSendClick(wizard->bbSend);
        QFAIL("sent to a missing group");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), wizardmsg::SMissingRecipientsFile);
    }
}

void OutputWizardDbTest::optInTimeStamp()
{
    // Nobody has a number here, so the relay is never asked.
    exec(QStringLiteral("UPDATE MEMBER SET HOME_MOBILE_PHONE = NULL WHERE MEMBER_TABLE_ID = %1")
             .arg(m_members[0]));
    exec(QStringLiteral("UPDATE MEMBER SET HOME_MOBILE_PHONE = NULL WHERE MEMBER_TABLE_ID = %1")
             .arg(m_members[1]));
    // Later tests need the numbers back, and the Opt-In page must say never again, so the guard
    // restores both even when a check fails halfway.
    const auto restore = qScopeGuard([this] {
        for (int i = 0; i < 2; ++i)
            exec(QStringLiteral("UPDATE MEMBER SET HOME_MOBILE_PHONE = '(555) 000-000%1' WHERE "
                                "MEMBER_TABLE_ID = %2")
                     .arg(i + 1)
                     .arg(m_members[i]));
        exec(QStringLiteral("DELETE FROM OPTIONS WHERE OPTIONCODE = 'SMSOptInLastUpdated'"));
    });
    auto *wizard = newWizard(wtSMS);
    wizard->bbNextClick(wizard->bbNext);
    QCOMPARE(wizard->OptInLastUpdatedEdit->Text(), wizardmsg::SNever);
    // The second run must replace the stored stamp; a second insert would show up as two rows in
    // the count below.
    for (int run = 0; run < 2; ++run) {
        wizard->UpdateOptInButtonClick(wizard->UpdateOptInButton);
        QCOMPARE(wizard->OptInProgressLabel->Caption(), wizardmsg::SUpdateSuccessful);
        QVERIFY(wizard->UpdateOptInButton->Enabled());
    }
    const QList<QStringList> stamps = m_db->queryRows(
        QStringLiteral("SELECT OPTIONVALUE FROM OPTIONS WHERE OPTIONCODE = 'SMSOptInLastUpdated'"));
    QCOMPARE(stamps.size(), 1);
    const QString stamp = stamps.first().first().trimmed();
    // The stamp has two digits, two digits and a four-digit year, then a twelve-hour time whose
    // hour may have one digit, such as 9:05:00 pm.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d:\\d\\d "
                                               "(am|pm)$"))
                 .match(stamp)
                 .hasMatch(),
             qPrintable(stamp));
    QCOMPARE(wizard->OptInLastUpdatedEdit->Text(), stamp);
}

void OutputWizardDbTest::secondWizardOfTheUserRefused()
{
    auto *first = newWizard(wtSMS);
    // Leaving the Intro page creates the work row, and from here on the first wizard holds it.
    leaveIntro(first);
    first->AutoLetterSDS->Edit();
    first->AutoLetterSDS->FieldByName(QStringLiteral("MESSAGE_TEXT"))
        ->SetAsString(QStringLiteral("First"));
    first->AutoLetterSDS->Post();
    auto *second = newWizard(wtEmail);
    try {
        // Creating a second wizard is allowed; it is refused when Next tries to take the work row.
        // Its being of another channel makes no difference, as the row belongs to the user.
        second->bbNextClick(second->bbNext);
        QFAIL("a second wizard of the user took the work row");
    } catch (const Exception &e) {
        // Only the start is compared, because the rest of the message depends on the user.
        QVERIFY2(e.Message().startsWith(QStringLiteral("A communications wizard of user")),
                 qPrintable(e.Message()));
    }
    // The refused attempt has not overwritten the first wizard's text.
    QCOMPARE(workField(QStringLiteral("MESSAGE_TEXT")), QStringLiteral("First"));
    // Once the first one finishes, the next may start.
    first->rbNoThanks->SetChecked(true);
    // Finishing without saving is enough to free the work row. The second wizard was not harmed by
    // the refusal and goes on from its first page.
    first->bbFinishClick(first->bbFinish);
    leaveIntro(second);
}

void OutputWizardDbTest::typingCleansTheMessage()
{
    auto *wizard = newWizard(wtSMS);
    // The wizard is shown because the test sets the focus, types into the memo and measures a
    // laid-out label.
    wizard->show();
    leaveIntro(wizard);
    // A new group is named first; the builder makes it.
    answerNextPrompt(QStringLiteral("Fresh group"));
    wizard->bbNextClick(wizard->bbNext);
    QCOMPARE(wizard->CurrentPage(), MessagePage);
    // The typed name becomes a file name with the .kqb extension added.
    QCOMPARE(workField(QStringLiteral("QUERY_FILE")), QStringLiteral("Fresh group.kqb"));
    QCOMPARE(FakeWizardBuilder::requiredFields, QStringList{"Member.home_mobile_phone"});
    QVERIFY(!wizard->SubjectEdit->isVisibleTo(wizard));
    wizard->MessageMemo->setFocus();
    QTest::keyClicks(wizard->MessageMemo, QStringLiteral("dont go"));
    QTextCursor cursor = wizard->MessageMemo->textCursor();
    // Position 3 lies between the n and the t of "dont", where the apostrophe belongs.
    cursor.setPosition(3);
    wizard->MessageMemo->setTextCursor(cursor);
    typeText(wizard->MessageMemo, QStringLiteral("\u2019"));
    // The curly apostrophe is turned into a straight one, so the text still fits the 160-character
    // set. It has 8 characters now, and the cursor has moved from 3 to 4, behind the inserted one.
    QCOMPARE(wizard->MessageMemo->toPlainText(), QStringLiteral("don't go"));
    QCOMPARE(wizard->MessageMemo->textCursor().position(), 4);
    QCOMPARE(wizard->TextInfoLabel->Caption(), QStringLiteral("Characters: 8 of 160"));
    // The emoji cannot be replaced, so the text switches to Unicode and the limit falls to 70. It
    // takes two UTF-16 units, so the count goes from 8 to 10.
    typeText(wizard->MessageMemo, QStringLiteral("\U0001F600"));
    QVERIFY(wizard->TextInfoLabel->Caption().startsWith(
        QStringLiteral("Characters: 10 of 70  (Unicode - \"\U0001F600\"")));
    wizard->bbNextClick(wizard->bbNext);
    QCOMPARE(wizard->CurrentPage(), SavePage);
    QCOMPARE(wizard->SaveQuestionLabel->Caption(),
             wizardmsg::SSaveQuestion + QStringLiteral("Texting broadcasts?"));
    // The wrapped question shows whole.
    QCoreApplication::processEvents();
    // The label must be at least as high as its wrapped text needs at its present width, or the
    // last line would be cut off.
    QVERIFY(wizard->SaveQuestionLabel->height() >=
            wizard->SaveQuestionLabel->heightForWidth(wizard->SaveQuestionLabel->width()));
    // Next has stored the message. The emoji sits behind the apostrophe because the cursor stood
    // at 4.
    QCOMPARE(workField(QStringLiteral("MESSAGE_TEXT")), QStringLiteral("don'\U0001F600t go"));
}

void OutputWizardDbTest::mergeDocumentPage()
{
    auto *wizard = newWizard(wtMerge);
    leaveIntro(wizard);
    // Nothing merged on this connection yet.
    exec(QStringLiteral("DELETE FROM AUTO_BILLING_TEMP_MASTER"));
    try {
        // Labels are printed from the rows a merge leaves behind, so with an empty table the
        // wizard has to refuse.
        wizard->LabelsButtonClick(wizard->LabelsButton);
        QFAIL("printed labels before a merge");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), wizardmsg::SMergeFirst);
    }
    // The placeholders are the member columns.
    QString caption, text;
    // The timer is set before the click because the help window is found and closed while the
    // click handler is still running. That also keeps the captured references valid.
    QTimer::singleShot(0, [&] {
        // The window is looked up by object name, since the application has other top-level
        // widgets, the wizard among them.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("NoteVariablesHelp") && w->isVisible()) {
                caption = w->windowTitle();
                // The text is copied before close(), after which the memo may no longer exist.
                text = w->findChild<TMemo *>()->Text();
                w->close();
            }
    });
    wizard->VariablesBtnClick(wizard->VariablesBtn);
    QCOMPARE(caption, wizardmsg::SNoteVariablesTitle);
    QVERIFY(text.startsWith(wizardmsg::SNoteVariablesIntro));
    // The line breaks on both sides make this match a whole line, so a longer name that contains
    // CITY would not pass.
    QVERIFY(text.contains(QStringLiteral("\r\n[CITY]\r\n")));
    QVERIFY(text.contains(QStringLiteral("\r\n[LAST_NAME]\r\n")));

    // "New" names the document, adding ".doc", and makes it from the blank template in the
    // document folder before anything else is checked.
    const QString blank =
        QDir(QCoreApplication::applicationDirPath()).filePath("ZBV Blank Word Template.dot");
    // A template that is already there is used and left alone; the test creates one, and later
    // removes it, only when none exists.
    const bool ownBlank = !QFileInfo::exists(blank);
    if (ownBlank) {
        QFile f(blank);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("blank");
    }
    const auto removeBlank = qScopeGuard([&] {
        if (ownBlank)
            QFile::remove(blank);
    });
    // The slash is added by hand because the document's name is appended to this folder.
    wizard->DocumentDirectory = m_dir.path() + u'/';
    answerNextPrompt(QStringLiteral("Picnic"));
    try {
        // The document is named and created first and the group is checked afterwards, so the
        // exception comes late: the field and the file checked below are already there.
        wizard->NewEditButtonClick(wizard->NewButton);
        QFAIL("edited a document without a group");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), wizardmsg::SQueryRequired);
    }
    QCOMPARE(wizard->AutoLetterSDS->FieldByName(QStringLiteral("SOURCE_FILE"))->AsString(),
             QStringLiteral("Picnic.doc"));
    QVERIFY(QFileInfo::exists(m_dir.filePath(QStringLiteral("Picnic.doc"))));
}

void OutputWizardDbTest::listModeOpensTheTemplateInItsWizard()
{
    letter(QStringLiteral("TXT1"), QStringLiteral("SMS"), QStringLiteral("Text"),
           QStringLiteral("texters.kqb"));
    // Starts as an e-mail wizard on purpose, while TXT1 is a text template: opening it has to
    // switch the type.
    auto *wizard = newWizard(wtEmail);
    wizard->SetListMode(true);
    QVERIFY(wizard->DBListViewer->isVisibleTo(wizard));
    QVERIFY(!wizard->WizardPanel->isVisibleTo(wizard));
    // The list has to be loaded before SetSelection can find TXT1 in it.
    wizard->RefreshDataProc(wizard);
    QVERIFY(wizard->SetSelection(QStringLiteral("TXT1")));
    wizard->Edit1->Click();
    // The type follows the template's own type code, and the caption changes with it.
    QCOMPARE(wizard->WizardType(), wtSMS);
    QCOMPARE(wizard->Caption(), wizardmsg::SCaptionSMS);
    QVERIFY(wizard->WizardPanel->isVisibleTo(wizard));
    QVERIFY(!wizard->DBListViewer->isVisibleTo(wizard));
    QVERIFY(wizard->rbExistingEmail->Checked());
    // The template is preselected on the first page, so the user can go straight on with Next.
    QCOMPARE(wizard->ExistingEmailCombo->currentText(), QStringLiteral("TXT1"));
}

// Supplies main() with an application object, which the forms need. The .moc include below is
// required because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(OutputWizardDbTest)
#include "tst_output_wizard_db.moc"
