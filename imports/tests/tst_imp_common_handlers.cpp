// The common field handlers' conversions of one answer into the target record's columns: codes,
// dates, key-value choices, flags, phone numbers, names and identification numbers, and which of
// them leave an existing record alone.

#include "framework/core/GenutilGovId.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "imports/tests/ImportServicesStub.h"
#include "members/core/SSNUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/SQLConnection.h"

#include <QtTest>

namespace tst_imp_common_handlers {

/// The stored form of a number is the number reversed.
class CommonCoder : public IGovIdService
{
public:
    void CheckInitialized() const override {}
    QString Encrypt(const QString &value) override
    {
        // Works on a copy, as the parameter is const. "123-45-6789" becomes "9876-54-321", dashes
        // included, which is the form expected in E_MEMBER_ID.
        QString reversed(value);
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
    // Reversing twice gives the original back, so one method serves both directions.
    QString Decrypt(const QString &value) override { return Encrypt(value); }
    void MakeSSNTable() override {}
    void ClearSSNTable() override {}
};

// Options held in a map that the test fills; an option that was not inserted counts as not set.
class CommonOptions : public IOptionsAdapter
{
public:
    QMap<QString, QVariant> values;
    bool HasOption(const QString &name) const override { return values.contains(name); }
    QVariant Value(const QString &name) const override { return values.value(name); }
    QVariant ValueDef(const QString &name, const QVariant &d) const override
    {
        // Tests for the name and not for the value, so an option stored with an empty value still
        // takes precedence over the default.
        return values.contains(name) ? values.value(name) : d;
    }
};

// Adds what differs between sites to the stub: whether numbers are stored encrypted, the options,
// the connection and the local code.
class CommonSiteServices : public importstub::StubImportServices
{
public:
    bool encrypted = false;
    CommonOptions options;
    /// A connection never opened, for the coder, which only needs one to be named.
    TSQLConnection *database = nullptr;
    bool GetEncryptedSSNs() override { return encrypted; }
    IOptionsAdapter *Options() override { return &options; }
    TSQLConnection *GetDatabase() override { return database; }
    // The same code that deprecatedHandlerSetsTheCoderUp gives its own coder. If they differed,
    // the handler could not be expected to read that coder's number.
    QString GetLocalCode() override { return QStringLiteral("42"); }
};

// One submission with one field named "answer", the name CommonRun passes to the handler.
std::unique_ptr<TClientDataSet> commonAnswers(const QString &value)
{
    auto data = std::make_unique<TClientDataSet>();
    data->FieldDefs().Add(QStringLiteral("FORMSTACK_DATA_TABLE_ID"), ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    data->FieldDefs().Add(QStringLiteral("FIELD_VALUE"), ftString, 4096);
    data->CreateDataSet();
    data->AppendRecord({Variant(1), Variant(QStringLiteral("answer")), Variant(value)});
    return data;
}

/// One member row with the columns the handlers write; existing: a stored member in edit
/// state, otherwise a new one being inserted.
std::unique_ptr<TClientDataSet> commonMember(bool existing)
{
    auto data = std::make_unique<TClientDataSet>();
    // TARGET is a general-purpose text column for handlers that write one value; the others are
    // for handlers that spread an answer over several columns.
    for (const char *column :
         {"TARGET", "FIRST_NAME_MIXED", "MI", "LAST_NAME_MIXED", "NAME_SUFFIX_MIXED",
          "ADDRESS_1_MIXED", "ADDRESS_2_MIXED", "CITY_MIXED", "STATE", "ZIP", "MEMBER_ID",
          "E_MEMBER_ID", "SAFE_MEMBER_ID", "HOME_PHONE", "CELL_PHONE"})
        data->FieldDefs().Add(QLatin1String(column), ftString, 100);
    data->FieldDefs().Add(QStringLiteral("BIRTHDATE"), ftDate, 0);
    data->CreateDataSet();
    // The suffix and the number columns are left null on purpose: later checks for "<null>" show
    // that a handler did not fill them in on an existing member.
    if (existing) {
        data->Append();
        data->FieldByName(QStringLiteral("TARGET"))->SetAsString(QStringLiteral("old"));
        data->FieldByName(QStringLiteral("FIRST_NAME_MIXED"))->SetAsString(QStringLiteral("Old"));
        data->FieldByName(QStringLiteral("MI"))->SetAsString(QStringLiteral("O"));
        data->FieldByName(QStringLiteral("LAST_NAME_MIXED"))->SetAsString(QStringLiteral("Name"));
        data->Post();
        // Posting first makes it a stored row, and Edit then puts the dataset in the state in
        // which insert-only handlers must hold back.
        data->Edit();
    } else {
        // Leaves the new row open and unposted; the checks read the pending values from it.
        data->Insert();
    }
    return data;
}

// Everything one handler needs for one answer. Members are destroyed in reverse order, so the
// handler goes first, while the datasets and services it points to still exist.
struct CommonRun
{
    CommonSiteServices services;
    importstub::StubAuditServices audit;
    std::unique_ptr<TClientDataSet> source;
    std::unique_ptr<TClientDataSet> target;
    std::unique_ptr<TBaseFieldHandler> handler;

    // The defaults describe the simplest case: no options, the single column TARGET, a new member
    // and a site that stores numbers in plain form.
    CommonRun(const QString &className, const QString &answer, const QString &options = {},
              const QString &columns = QStringLiteral("TARGET"), bool existing = false,
              bool encrypted = false)
    {
        source = commonAnswers(answer);
        target = commonMember(existing);
        // The stub only borrows both datasets; source and target keep them alive for the whole
        // run.
        services.FieldSource = source.get();
        services.Datasets[QStringLiteral("MEMBER")] = target.get();
        services.encrypted = encrypted;
        // The registry has to be filled before this, which initTestCase does through
        // AddCommonFieldHandlers.
        handler = KnownFieldHandlers().Value(className).Make();
        // The handler expects shared pointers, but audit and services are members of this struct.
        // The empty deleters keep the last shared pointer from deleting them.
        handler->Create(QStringLiteral("answer"), 0,
                        std::shared_ptr<IAuditServices>(&audit, [](IAuditServices *) {}),
                        std::shared_ptr<IImportServices>(&services, [](IImportServices *) {}),
                        options, columns, QStringLiteral("MEMBER"));
    }
    QString column(const char *name) const
    {
        // Shows null as "<null>", so that a column never written differs from one set to an empty
        // string.
        TField *field = target->FieldByName(QLatin1String(name));
        return field->IsNull() ? QStringLiteral("<null>") : field->AsString();
    }
};

} // namespace tst_imp_common_handlers

using namespace tst_imp_common_handlers;

class TestImpCommonHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void conversions_data();
    void conversions();
    void invalidDateNamesTheHandler();
    void insertOnlyAgainstEdit_data();
    void insertOnlyAgainstEdit();
    void identificationNumbers_data();
    void identificationNumbers();
    void phoneFillsEveryListedColumn();
    void deprecatedHandlerSetsTheCoderUp_data();
    void deprecatedHandlerSetsTheCoderUp();

private:
    // Registered globally by address, so it lives in the test object and is unregistered in
    // cleanupTestCase before that object goes away.
    CommonCoder m_coder;
};

void TestImpCommonHandlers::initTestCase()
{
    // Qt Test calls this once before the first test; the handlers under test reach the coder
    // through this global service.
    SetGovIdService(&m_coder);
    AddCommonFieldHandlers();
}

void TestImpCommonHandlers::cleanupTestCase()
{
    // Removes the global pointer to m_coder, which must not be left behind once the test object is
    // destroyed.
    SetGovIdService(nullptr);
    KnownFieldHandlers().Clear();
}

// An expected "<null>" means the column stays null, and date rows give the expected day as
// MM/dd/yyyy. Other texts are compared exactly as stored.
void TestImpCommonHandlers::conversions_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    const QString code = QStringLiteral("TFormStackLocalCodeHandler");
    // Codes are filled with zeros to four digits; the rows below show that four digits stay as
    // they are and five are not cut.
    QTest::newRow("code 7") << code << ""
                            << "7"
                            << "0007";
    QTest::newRow("code 0123") << code << ""
                               << "0123"
                               << "0123";
    QTest::newRow("code 12345") << code << ""
                                << "12345"
                                << "12345";
    QTest::newRow("card upper") << "TFormStackCardNumberHandler"
                                << ""
                                << "ab12"
                                << "AB12";
    QTest::newRow("type upper") << "TFormStackMemberTypeHandler"
                                << ""
                                << "reg"
                                << "REG";
    const QString date = QStringLiteral("TFormStackDateHandler");
    QTest::newRow("date") << date << ""
                          << "5/17/1980"
                          << "05/17/1980";
    // Blanks count as no date and leave null, whereas text that is not a date raises an error, as
    // invalidDateNamesTheHandler checks.
    QTest::newRow("date of blanks") << date << ""
                                    << "   "
                                    << "<null>";
    const QString gender = QStringLiteral("TFormStackMFGenderHandler");
    // The handler has its own choices, so an option string passed to it has no effect on the
    // result.
    QTest::newRow("Female") << gender << "ignored=X"
                            << "Female"
                            << "F";
    QTest::newRow("m") << gender << ""
                       << "m"
                       << "M";
    // An answer outside the known choices stores null and is not an error.
    QTest::newRow("Other") << gender << ""
                           << "Other"
                           << "<null>";
    // The word is compared without regard to case, and it has to be the full word: "y" in the next
    // row gives F.
    QTest::newRow("TF yes") << "TFormStackTFHandler"
                            << ""
                            << "yEs"
                            << "T";
    QTest::newRow("TF y") << "TFormStackTFHandler"
                          << ""
                          << "y"
                          << "F";
    // This handler decides the other way round from the one above: "N" and an empty answer give F,
    // and even "maybe" gives T.
    QTest::newRow("bool n") << "TFormStackMemberCustomBoolHandler"
                            << ""
                            << "N"
                            << "F";
    QTest::newRow("bool empty") << "TFormStackMemberCustomBoolHandler"
                                << ""
                                << ""
                                << "F";
    QTest::newRow("bool maybe") << "TFormStackMemberCustomBoolHandler"
                                << ""
                                << "maybe"
                                << "T";
    const QString phone = QStringLiteral("TFormStackPhoneHandler");
    // Only digits count, and the leading 1 of eleven is dropped: 12065550199 becomes 2065550199
    // and then 206-555-0199.
    QTest::newRow("phone 11 digits") << phone << ""
                                     << "+1 (206) 555-0199"
                                     << "206-555-0199";
    QTest::newRow("phone 10 digits") << phone << ""
                                     << "(206) 555 - 0199"
                                     << "206-555-0199";
    // Digits are grouped from the left as three, three and the rest, so 5550199 becomes 555-019-9.
    QTest::newRow("phone 7 digits") << phone << ""
                                    << "555-0199"
                                    << "555-019-9";
}

void TestImpCommonHandlers::conversions()
{
    QFETCH(QString, handler);
    QFETCH(QString, options);
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    CommonRun run(handler, answer, options);
    // Starts with old text so that the isEmpty check proves ProcessField clears the message on
    // success.
    QString msg = QStringLiteral("stale");
    QVERIFY(run.handler->ProcessField(msg));
    QVERIFY(msg.isEmpty());
    // Null is settled first; otherwise the row of blanks would reach the date branch, where
    // "<null>" cannot be parsed as a date.
    if (run.target->FieldByName(QStringLiteral("TARGET"))->IsNull())
        QCOMPARE(QStringLiteral("<null>"), stored);
    else if (handler == QLatin1String("TFormStackDateHandler"))
        QCOMPARE(run.target->FieldByName(QStringLiteral("TARGET"))->AsDateTime().toDate(),
                 QDate::fromString(stored, QStringLiteral("MM/dd/yyyy")));
    else
        QCOMPARE(run.column("TARGET"), stored);
}

void TestImpCommonHandlers::invalidDateNamesTheHandler()
{
    // Both month 13 and day 45 are impossible, so neither order of day and month makes this a
    // date.
    CommonRun run(QStringLiteral("TFormStackDateHandler"), QStringLiteral("13/45/2020"));
    QString msg;
    try {
        run.handler->ProcessField(msg);
        // QFAIL records the failure and returns; it is reached only if ProcessField did not throw.
        QFAIL("an invalid date was stored");
    } catch (const EFormStackHandler &e) {
        // The message has to carry the handler's class name and the answer as it was typed.
        QCOMPARE(e.Message(), fieldhandlers_messages::SInvalidDate.arg(
                                  QStringLiteral("TFormStackDateHandler"), "13/45/2020"));
    }
}

void TestImpCommonHandlers::insertOnlyAgainstEdit_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("first = Ann\ninitial = Q\nlast = Lee\nsuffix = Jr");
    // The order matters: the parts first, initial, last and suffix go to the first, second, third
    // and fourth listed column.
    const QString columns = QStringLiteral("FIRST_NAME_MIXED,MI,LAST_NAME_MIXED,NAME_SUFFIX_MIXED");
    QTest::newRow("name, new member")
        << "TFormStackNameHandler" << name << columns << false << "Ann|Q|Lee|Jr";
    // Nothing is written to a stored member, not even the suffix, which was null and for which the
    // answer has a value.
    QTest::newRow("name, existing member")
        << "TFormStackNameHandler" << name << columns << true << "Old|O|Name|<null>";
    const QString address =
        QStringLiteral("address = 1 Main St\ncity = Springfield\nstate = IL\nzip = 62701");
    const QString addressColumns = QStringLiteral("ADDRESS_1_MIXED,CITY_MIXED,STATE,ZIP");
    // Addresses follow another rule than names: the two address rows expect the same result, so a
    // stored member gets the new address too.
    QTest::newRow("address, new member") << "TFormStackAddressHandler" << address << addressColumns
                                         << false << "1 Main St|Springfield|IL|62701";
    QTest::newRow("address, existing member")
        << "TFormStackAddressHandler" << address << addressColumns << true
        << "1 Main St|Springfield|IL|62701";
}

void TestImpCommonHandlers::insertOnlyAgainstEdit()
{
    QFETCH(QString, handler);
    QFETCH(QString, answer);
    QFETCH(QString, columns);
    QFETCH(bool, existing);
    QFETCH(QString, expected);
    CommonRun run(handler, answer, {}, columns, existing);
    // Hands the text over directly, without the reading and marking of the answer that
    // ProcessField adds.
    run.handler->ProcessFieldValue(answer);
    QStringList values;
    // Reads the columns back in the listed order, so the joined text lines up with the expected
    // one part by part.
    for (const QString &column : columns.split(QLatin1Char(',')))
        values.append(run.column(column.toLatin1().constData()));
    QCOMPARE(values.join(QLatin1Char('|')), expected);
}

void TestImpCommonHandlers::identificationNumbers_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("expected"); // MEMBER_ID|E_MEMBER_ID|SAFE_MEMBER_ID
    // Encrypted sites show just the last four digits in MEMBER_ID and keep the full number in
    // E_MEMBER_ID: "9876-54-321" is "123-45-6789" reversed.
    QTest::newRow("full, encrypted site")
        << "TFormStackSSNHandler" << true << "000-00-6789|9876-54-321|<null>";
    // Plain sites store the number itself and a masked copy in SAFE_MEMBER_ID, while E_MEMBER_ID
    // stays null.
    QTest::newRow("full, plain site")
        << "TFormStackSSNHandler" << false << "123-45-6789|<null>|xxx-xx-6789";
    // The first five digits are replaced by zeros before encryption: "000-00-6789" reversed is
    // "9876-00-000". The visible column gets the X mask.
    QTest::newRow("last four, encrypted site")
        << "TFormStackLast4SSNHandler" << true << "XXX-XX-6789|9876-00-000|<null>";
    // Zeros stand in for the dropped digits in MEMBER_ID here, and the mask is in capitals, unlike
    // that of the full handler.
    QTest::newRow("last four, plain site")
        << "TFormStackLast4SSNHandler" << false << "000-00-6789|<null>|XXX-XX-6789";
}

void TestImpCommonHandlers::identificationNumbers()
{
    QFETCH(QString, handler);
    QFETCH(bool, encrypted);
    QFETCH(QString, expected);
    // The answer arrives encrypted, with or without dashes.
    const QString stored = m_coder.Encrypt(QStringLiteral("123456789"));
    const QString columns = QStringLiteral("MEMBER_ID,E_MEMBER_ID,SAFE_MEMBER_ID");
    {
        CommonRun run(handler, stored, {}, columns, false, encrypted);
        run.handler->ProcessFieldValue(stored);
        QCOMPARE(run.column("MEMBER_ID") + "|" + run.column("E_MEMBER_ID") + "|" +
                     run.column("SAFE_MEMBER_ID"),
                 expected);
    }
    // An existing member keeps its numbers.
    CommonRun existing(handler, stored, {}, columns, true, encrypted);
    existing.handler->ProcessFieldValue(stored);
    // commonMember left these columns null, so a null afterwards means that nothing was written.
    QCOMPARE(existing.column("MEMBER_ID"), QStringLiteral("<null>"));
    QCOMPARE(existing.column("E_MEMBER_ID"), QStringLiteral("<null>"));
}

void TestImpCommonHandlers::phoneFillsEveryListedColumn()
{
    // The blank after the comma is deliberate: the handler has to trim the column names for
    // CELL_PHONE to be found.
    CommonRun run(QStringLiteral("TFormStackPhoneHandler"), QStringLiteral("12065550199"), {},
                  QStringLiteral("HOME_PHONE, CELL_PHONE"));
    QString msg;
    QVERIFY(run.handler->ProcessField(msg));
    QCOMPARE(run.column("HOME_PHONE"), QStringLiteral("206-555-0199"));
    QCOMPARE(run.column("CELL_PHONE"), QStringLiteral("206-555-0199"));
    // The base algorithm runs for the phone: the answer is marked processed.
    QCOMPARE(run.services.Marked, QStringList{QStringLiteral("answer")});
}

// A memberId of "?" stands for any outcome except the right number, including an exception.
void TestImpCommonHandlers::deprecatedHandlerSetsTheCoderUp_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("localType");
    QTest::addColumn<QString>("memberId");
    QTest::newRow("plain site") << false << ""
                                << "123-45-6789";
    // As with the current handler, the readable column of an encrypted site keeps only the last
    // four digits.
    QTest::newRow("encrypted site") << true << ""
                                    << "000-00-6789";
    // The local type is a setting: another one reads the number under another key.
    QTest::newRow("another local type") << false << "ZZZZ"
                                        << "?";
}

void TestImpCommonHandlers::deprecatedHandlerSetsTheCoderUp()
{
    QFETCH(bool, encrypted);
    QFETCH(QString, localType);
    QFETCH(QString, memberId);
    // Declared first so that it outlives the coder and the services, which both get its address.
    // It is not opened here.
    TSQLConnection connection;
    TSSNHelper siteCoder;
    // Encodes as the site would. The first two rows set no local type, so they pass only if the
    // handler's own default reads what "QORL" and "42" have written.
    siteCoder.Initialize(QStringLiteral("QORL"), QStringLiteral("42"), &connection);
    const QString stored = siteCoder.CoderSetSSN(QStringLiteral("123-45-6789"));
    CommonRun run(QStringLiteral("TFormStackDeprecatedSSNHandler"), stored, {},
                  QStringLiteral("MEMBER_ID,E_MEMBER_ID"), false, encrypted);
    // The constructor of CommonRun leaves the connection null, so it has to be set before the
    // handler processes the value.
    run.services.database = &connection;
    // An empty localType leaves the option out altogether, so that the handler's default is tested
    // and not an empty setting.
    if (!localType.isEmpty())
        run.services.options.values.insert(fieldhandlers_options::SCoderLocalType, localType);
    try {
        run.handler->ProcessFieldValue(stored);
    } catch (const Exception &) {
        // An exception is accepted for the "?" row alone; in the others this comparison fails and
        // reports it.
        QCOMPARE(memberId, QStringLiteral("?"));
        return;
    }
    // Reading under another key may also succeed with a wrong number, so it is enough that the
    // real one does not appear.
    if (memberId == QLatin1String("?")) {
        QVERIFY(run.column("MEMBER_ID") != QLatin1String("123-45-6789"));
        return;
    }
    QCOMPARE(run.column("MEMBER_ID"), memberId);
    // The encrypted column must equal a fresh encoding by the site's coder, so the handler writes
    // with the same settings it reads with.
    QCOMPARE(run.column("E_MEMBER_ID"), encrypted
                                            ? siteCoder.CoderSetSSN(QStringLiteral("123-45-6789"))
                                            : QStringLiteral("<null>"));
}

// Field handlers and datasets need no windows, so a core application is enough and the test also
// runs without a display.
QTEST_GUILESS_MAIN(TestImpCommonHandlers)
#include "tst_imp_common_handlers.moc"
