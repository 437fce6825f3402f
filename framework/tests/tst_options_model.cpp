// The option model on an embedded database: where a value comes from (factory default,
// administrator row, personal value), how values are stored back, and the text rules.

#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/core/GlobalOptionsAdapter.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/OptionsTestSupport.h"
#include "platform/core/IniFile.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"

#include <QtTest>

using namespace facadetest;
using testsupport::TestDatabase;

namespace {
// Base key of the personal values. precedence() writes below Key\General by hand, so this must be
// the same key that makeOptions() gives to the component.
const QString Key = QStringLiteral("Software\\ZBV\\Tallyhall\\tallyhall\\Options");
const QString Group = QStringLiteral("General");
} // namespace

// Each test arranges up to three sources for an option: a row in OPTION_VALUE, a personal value in
// the registry and a factory default. The database and its connection live for the whole run,
// while rows, registry folder and recorded messages start afresh for each test and each data row.
class TestOptionsModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void precedence_data();
    void precedence();
    void personalValueEqualToDefaultIsRemoved();
    void emptyValueDeletesRowUnlessOverrideKept();
    void adminValueEqualToFactoryDefaultLeavesNoRow();
    void canOverrideRecordsTheRow();
    void auditSeesOldAndNewValues();
    void booleanTexts_data();
    void booleanTexts();
    void dateTexts_data();
    void dateTexts();
    void integerFallsBackToFactoryDefault();
    void valueProblems_data();
    void valueProblems();
    void unreadableStoredTimeIsReplacedOnce_data();
    void unreadableStoredTimeIsReplacedOnce();
    void clearedAdministratorValueIsTheCurrentDefault();
    void booleanPersonalReadGivesTrueOrFalse();
    void unknownNameGivesDummyAndError();
    void activationErrors();
    void iniValuesCopiedOnceIntoRegistry();
    void refreshReadsOnlyTheAdministratorRow();
    void groupAndParentRules();
    void adapterValuesByType();

private:
    // The component holds a plain pointer to the table. Members are destroyed in reverse order, so
    // table must stay declared first to outlive options.
    struct Fixture
    {
        std::unique_ptr<TzbvSQLDataSet> table;
        std::unique_ptr<TzbvNoFormOptions> options;
    };
    Fixture makeOptions(
        const QList<std::tuple<QString, TzbvOptionType, TzbvOptionDataType, QString>> &items);
    void adminRow(const QString &code, const QString &value, const QString &override);
    // Pass exists to tell a missing row from a row with an empty value, which the returned text
    // alone may not show.
    QString rowValue(const QString &code, bool *exists = nullptr);
    QVariant personal(const QString &name);

    // The order of these members matters for destruction: the connection goes before the database
    // it was built on, and the prompt scope before the prompt service it refers to.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connected> m_c;
    std::unique_ptr<QTemporaryDir> m_settings;
    ScriptedPromptService m_prompts;
    std::unique_ptr<PromptServiceScope> m_scope;
};

// Runs once. The database has to exist before Connected takes it, and the prompt scope stays in
// place so that messages raised by the options can be read back from m_prompts in the tests.
void TestOptionsModel::initTestCase()
{
    m_db = std::make_unique<TestDatabase>();
    m_c = std::make_unique<Connected>(*m_db);
    m_scope = std::make_unique<PromptServiceScope>(m_prompts);
}

// Gives each test an empty registry folder, an empty option table and no recorded messages. The
// counts of messages and the checks for missing rows depend on this.
void TestOptionsModel::init()
{
    m_settings = std::make_unique<QTemporaryDir>();
    TRegistry::SetStorageDirectory(m_settings->path());
    run(*m_db, QStringLiteral("DELETE FROM OPTION_VALUE"));
    m_prompts.clear();
}

// Main options point into a Fixture local to the test that set them, so the global pointer is
// dropped before the next test. emptyValueDeletesRowUnlessOverrideKept also relies on there being
// none.
void TestOptionsModel::cleanup()
{
    SetMainOptions(nullptr);
}

// Builds an active options component from tuples of name, kind, data type and factory default.
// Rows and personal values that a test wants to see at once must be stored before this call,
// because activation loads them.
TestOptionsModel::Fixture TestOptionsModel::makeOptions(
    const QList<std::tuple<QString, TzbvOptionType, TzbvOptionDataType, QString>> &items)
{
    Fixture f;
    f.table = optionstest::optionTable();
    f.table->setObjectName(QStringLiteral("OptionTable"));
    f.options = std::make_unique<TzbvNoFormOptions>();
    f.options->setObjectName(QStringLiteral("Options"));
    // The groups come before the items, since SetGroup raises an exception for a group the
    // component does not contain.
    f.options->SetOptionGroups({Group});
    f.options->SetRegistryKey(Key);
    f.options->SetOptionTable(f.table.get());
    for (const auto &[name, type, dataType, factory] : items) {
        // The cast is sound because the meta object passed in names the class to create.
        auto *item = static_cast<TzbvNoFormOptionItem *>(f.options->CreateaSheep(
            &TzbvNoFormOptionItem::staticMetaObject, f.options.get(), name));
        item->SetOptionType(type);
        item->SetDataType(dataType);
        item->SetFactoryDefault(factory);
        item->SetGroup(Group);
    }
    // Activation comes last, when the table, key and items are all in place. It also repairs
    // stored values that cannot be read, which needs each item's data type and factory default.
    f.options->SetActive(true);
    // Moving the fixture moves only the smart pointers, so the table pointer held by the component
    // stays valid.
    return f;
}

// Stores a row behind the component's back, as another program would. An active component sees it
// only after reading the table again.
void TestOptionsModel::adminRow(const QString &code, const QString &value, const QString &override)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    {
        // The inner block ends the statement before the transaction is committed.
        fb::Statement s(a, t,
                        QStringLiteral("INSERT INTO OPTION_VALUE (OPTION_CODE, OPTION_VALUE, "
                                       "USER_CAN_OVERRIDE) VALUES (?, ?, ?)"));
        s.setValues({code, value, override});
        s.execute();
    }
    // Without the commit the component, which reads over a different connection, would not see the
    // row.
    t.commit();
}

QString TestOptionsModel::rowValue(const QString &code, bool *exists)
{
    return optionstest::rowValue(*m_db, code, exists);
}

QVariant TestOptionsModel::personal(const QString &name)
{
    return optionstest::personal(Group, name);
}

// Builds 24 rows: four kinds, three states of the administrator row (none, flag F, flag T), each
// with and without a personal value. The expected text is worked out here separately from the
// model, so a change in the precedence rule must be made in both places.
void TestOptionsModel::precedence_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("admin");    // "" = no row
    QTest::addColumn<QString>("override"); // flag of the row
    QTest::addColumn<QString>("mine");     // "" = no personal value
    QTest::addColumn<QString>("expected");

    const QList<std::pair<int, const char *>> kinds = {{otPersonalOverrideOK, "personal"},
                                                       {otZBVOnly, "maker"},
                                                       {otAdminOnly, "admin"},
                                                       {otAdminCanAllowOverride, "allow"}};
    for (const auto &[kind, label] : kinds) {
        for (const QString &admin : {QString(), QStringLiteral("ADMIN")}) {
            for (const QString &flag : {QStringLiteral("F"), QStringLiteral("T")}) {
                // The flag is a column of the row, so without a row there is nothing to set to T.
                if (admin.isEmpty() && flag == QLatin1String("T"))
                    continue;
                for (const QString &mine : {QString(), QStringLiteral("MINE")}) {
                    const QString adminOrFactory =
                        admin.isEmpty() ? QStringLiteral("FACTORY") : admin;
                    // Starts from the administrator's value, or the factory default when there is
                    // no row. A personal value wins for the personal kind whatever the flag, and
                    // for the allow kind only with T. So "allow" with ADMIN, T and MINE gives
                    // MINE, the same with F gives ADMIN, and with no row it gives FACTORY.
                    QString expected = adminOrFactory;
                    if (!mine.isEmpty() &&
                        (kind == otPersonalOverrideOK ||
                         (kind == otAdminCanAllowOverride && flag == QLatin1String("T"))))
                        expected = mine;
                    QTest::addRow("%s admin=%s override=%s mine=%s", label, qPrintable(admin),
                                  qPrintable(flag), qPrintable(mine))
                        << kind << admin << flag << mine << expected;
                }
            }
        }
    }
}

void TestOptionsModel::precedence()
{
    QFETCH(int, kind);
    QFETCH(QString, admin);
    QFETCH(QString, override);
    QFETCH(QString, mine);
    QFETCH(QString, expected);

    if (!admin.isEmpty())
        adminRow(QStringLiteral("OPT"), admin, override);
    if (!mine.isEmpty()) {
        // The personal value is written directly to the registry, so even kinds that must ignore
        // it find one stored.
        TRegistry r;
        QVERIFY(r.OpenKey(Key + u'\\' + Group, true));
        r.WriteString(QStringLiteral("OPT"), mine);
    }
    Fixture f = makeOptions(
        {{QStringLiteral("OPT"), TzbvOptionType(kind), odtString, QStringLiteral("FACTORY")}});
    // The lower-case name checks that the lookup ignores case.
    QCOMPARE(f.options->OptionByName(QStringLiteral("opt"))->AsString(), expected);
}

// A personal value is stored only while it differs from the default in force, so an option set
// back to that default is not frozen at today's value.
void TestOptionsModel::personalValueEqualToDefaultIsRemoved()
{
    adminRow(QStringLiteral("OPT"), QStringLiteral("Admin Value"), QStringLiteral("F"));
    Fixture f = makeOptions(
        {{QStringLiteral("OPT"), otPersonalOverrideOK, odtString, QStringLiteral("x")}});
    TzbvNoFormOptionItem *opt = f.options->OptionByName(QStringLiteral("OPT"));
    opt->SetAsString(QStringLiteral("mine"));
    QCOMPARE(personal(QStringLiteral("OPT")).toString(), QStringLiteral("mine"));
    // Set back to the administrator's value in another case: the personal value goes, and the
    // option follows later administrator changes.
    opt->SetAsString(QStringLiteral("ADMIN VALUE"));
    QVERIFY(!personal(QStringLiteral("OPT")).isValid());
    // Changes the row outside the component. The refresh that follows is needed before the option
    // can show it.
    run(*m_db, QStringLiteral(
                   "UPDATE OPTION_VALUE SET OPTION_VALUE = 'Changed' WHERE OPTION_CODE = 'OPT'"));
    f.options->RefreshOptionsData();
    QCOMPARE(opt->AsString(), QStringLiteral("Changed"));
    opt->SetAsString(QStringLiteral("mine"));
    // An empty text is the second way to remove a personal value.
    opt->SetAsString(QString());
    QVERIFY(!personal(QStringLiteral("OPT")).isValid());
}

// The two rows differ in their flag. Deleting KEPT would also lose the permission recorded in it,
// so its row has to survive with an empty value.
void TestOptionsModel::emptyValueDeletesRowUnlessOverrideKept()
{
    adminRow(QStringLiteral("PLAIN"), QStringLiteral("v"), QStringLiteral("F"));
    adminRow(QStringLiteral("KEPT"), QStringLiteral("v"), QStringLiteral("T"));
    Fixture f =
        makeOptions({{QStringLiteral("PLAIN"), otAdminOnly, odtString, QString()},
                     {QStringLiteral("KEPT"), otAdminCanAllowOverride, odtString, QString()}});
    StartOptionEdit(); // no main options: nothing happens
    // In this mode SetAsString writes to the administrator's row instead of the personal value.
    f.options->SetAdminSetupMode(true);
    f.options->OptionByName(QStringLiteral("PLAIN"))->SetAsString(QString());
    f.options->OptionByName(QStringLiteral("KEPT"))->SetAsString(QString());
    // Starts as true so that the first check passes only if rowValue() really clears it. The
    // second call then has to set it back to true.
    bool exists = true;
    rowValue(QStringLiteral("PLAIN"), &exists);
    QVERIFY(!exists);
    rowValue(QStringLiteral("KEPT"), &exists);
    QVERIFY(exists);
}

// UpdateAdminOption works on the main options, so these are set first. A row is kept only while it
// says something other than the factory default: "20" creates one, and going back to "10" deletes
// it.
void TestOptionsModel::adminValueEqualToFactoryDefaultLeavesNoRow()
{
    Fixture f = makeOptions({{QStringLiteral("OPT"), otAdminOnly, odtString, QStringLiteral("10")},
                             {QStringLiteral("MAKER"), otZBVOnly, odtString, QStringLiteral("a")}});
    SetMainOptions(f.options.get());
    QVERIFY(UpdateAdminOption(QStringLiteral("20"), QStringLiteral("OPT"), false, nullptr));
    QCOMPARE(rowValue(QStringLiteral("OPT")), QStringLiteral("20"));
    // The update must leave the component in the user mode it was in before.
    QVERIFY(!f.options->AdminSetupMode());
    UpdateAdminOption(QStringLiteral("10"), QStringLiteral("OPT"), false, nullptr);
    bool exists = true;
    rowValue(QStringLiteral("OPT"), &exists);
    QVERIFY(!exists);
    // The maker's options are never written from the administrator's setup.
    UpdateAdminOption(QStringLiteral("b"), QStringLiteral("MAKER"), false, nullptr);
    rowValue(QStringLiteral("MAKER"), &exists);
    QVERIFY(!exists);
}

// With no row the permission is off. Each change of it is followed by a refresh, so the test sees
// what reached the table and not just what the item remembers.
void TestOptionsModel::canOverrideRecordsTheRow()
{
    Fixture f = makeOptions(
        {{QStringLiteral("OPT"), otAdminCanAllowOverride, odtString, QStringLiteral("d")}});
    TzbvNoFormOptionItem *opt = f.options->OptionByName(QStringLiteral("OPT"));
    QVERIFY(!opt->CanOverride());
    opt->SetCanOverride(true);
    f.options->RefreshOptionsData();
    QVERIFY(opt->CanOverride());
    // Now that the permission is on, setting the option in user mode stores a personal value.
    opt->SetAsString(QStringLiteral("mine"));
    QCOMPARE(personal(QStringLiteral("OPT")).toString(), QStringLiteral("mine"));
    opt->SetCanOverride(false);
    f.options->RefreshOptionsData();
    QCOMPARE(opt->AsString(), QStringLiteral("d")); // the stored personal value is ignored now
}

namespace {
// Records each reported change as name:old>new, for example "A:f>one", and ignores the time
// argument.
class AuditingOptions : public TzbvNoFormOptions
{
public:
    QStringList log;
    void AuditOptionChange(const QString &name, const QString &oldValue, const QString &newValue,
                           TDateTime) override
    {
        log << name + u':' + oldValue + u'>' + newValue;
    }
};
} // namespace

// Built by hand because makeOptions() creates the plain component, which would not record the
// changes. The table is declared before the options so that it is destroyed after them.
void TestOptionsModel::auditSeesOldAndNewValues()
{
    TzbvSQLDataSet table;
    table.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    table.SQL().SetText(QStringLiteral("Select * From Option_Value Order by Option_Code"));
    table.TableList().Add(QStringLiteral("OPTION_VALUE"));
    AuditingOptions options;
    options.SetOptionTable(&table);
    auto *item = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(
        &TzbvNoFormOptionItem::staticMetaObject, &options, QStringLiteral("A")));
    item->SetFactoryDefault(QStringLiteral("f"));
    auto *silent = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(
        &TzbvNoFormOptionItem::staticMetaObject, &options, QStringLiteral("B")));
    // Turns reporting off for this item alone, so its later change must leave no entry in the log.
    silent->SetAudit(false);
    options.SetActive(true);
    options.SetAdminSetupMode(true);
    // No row exists yet, so the old value reported for this first change is the factory default
    // "f".
    item->SetAsString(QStringLiteral("one"));
    item->SetAsString(QStringLiteral("two"));
    // Setting the same value again is no change and must add no entry.
    item->SetAsString(QStringLiteral("two"));
    silent->SetAsString(QStringLiteral("x"));
    QCOMPARE(options.log, QStringList({QStringLiteral("A:f>one"), QStringLiteral("A:one>two")}));
}

// The accepted words are matched in either case, but the text is not trimmed: " T" is false. "1"
// is false as well.
void TestOptionsModel::booleanTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("True") << "True" << true;
    QTest::newRow("T") << "T" << true;
    QTest::newRow("t") << "t" << true;
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("False") << "False" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space T") << " T" << false;
}

void TestOptionsModel::booleanTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(OptionTextIsTrue(text), expected);
}

// With slashes or dashes the month comes first, so 31/03/2001 is refused and not turned round. The
// year-first form is read too, and a time behind the date is accepted.
void TestOptionsModel::dateTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QDate>("date");
    QTest::newRow("slashes") << "03/31/2001" << true << QDate(2001, 3, 31);
    QTest::newRow("dashes") << "03-31-2001" << true << QDate(2001, 3, 31);
    QTest::newRow("canadian") << "2001-03-31" << true << QDate(2001, 3, 31);
    QTest::newRow("with time") << "03/31/2001 4:05:06 PM" << true << QDate(2001, 3, 31);
    QTest::newRow("empty") << "" << true << QDate();
    QTest::newRow("day first") << "31/03/2001" << false << QDate();
    QTest::newRow("words") << "tomorrow" << false << QDate();
}

// An empty text parses successfully to the value 0.0, which the data row marks with an invalid
// QDate. A text that is refused must also supply an error message.
void TestOptionsModel::dateTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QDate, date);
    TDateTime value;
    QString error;
    QCOMPARE(ParseOptionDate(text, value, &error), ok);
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    if (date.isValid())
        QCOMPARE(value.toDate(), date);
    else
        QCOMPARE(value.value(), 0.0);
}

// Number reads fall back to the factory default, so "abc" reads as 7. When the default is no
// number either, nothing is left to fall back to and the read raises an exception.
void TestOptionsModel::integerFallsBackToFactoryDefault()
{
    Fixture f = makeOptions({{QStringLiteral("N"), otAdminOnly, odtInteger, QStringLiteral("7")},
                             {QStringLiteral("D"), otAdminOnly, odtDate, QString()},
                             {QStringLiteral("T"), otAdminOnly, odtDateTime, QString()}});
    TzbvNoFormOptionItem *n = f.options->OptionByName(QStringLiteral("N"));
    n->SetAsString(QStringLiteral("abc"));
    QCOMPARE(n->AsInteger(), 7);
    n->SetFactoryDefault(QStringLiteral("also bad"));
    QVERIFY_THROWS_EXCEPTION(EConvertError, n->AsInteger());
    QVERIFY_THROWS_EXCEPTION(EConvertError, n->AsFloat());

    TzbvNoFormOptionItem *d = f.options->OptionByName(QStringLiteral("D"));
    // This option has an empty factory default, and its unreadable text raises an exception
    // instead of passing as no date.
    d->SetAsString(QStringLiteral("not a date"));
    QVERIFY_THROWS_EXCEPTION(Exception, d->AsDate());
    TzbvNoFormOptionItem *t = f.options->OptionByName(QStringLiteral("T"));
    // The text form is month first with a 12-hour clock and no leading zero on the hour: 13:05 on
    // 29 February 2020 becomes "02/29/2020 1:05:00 PM".
    t->SetAsDateTime(TDateTime::fromDateTime(QDate(2020, 2, 29), QTime(13, 5, 0)));
    QCOMPARE(t->AsString(), QStringLiteral("02/29/2020 1:05:00 PM"));
    QCOMPARE(t->AsDateTime().toDateTime(), QDateTime(QDate(2020, 2, 29), QTime(13, 5, 0)));
    // A value at midnight is written without its time part.
    t->SetAsDateTime(TDateTime::fromDate(QDate(2020, 2, 29)));
    QCOMPARE(t->AsString(), QStringLiteral("02/29/2020"));
}

// The allowed range of a whole number depends on the option's name: "N" gets 0 to 1000000,
// ZoomPercent 50 to 300. That is why each row carries a name as well as a data type.
void TestOptionsModel::valueProblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // the start of it; "" when the value is accepted
    const int time = odtTime, date = odtDate, whole = odtInteger, number = odtFloat;
    QTest::newRow("time") << "T" << time << "17:30"
                          << "";
    QTest::newRow("time with seconds and pm") << "T" << time << "5:30:00 PM"
                                              << "";
    QTest::newRow("hour 25") << "T" << time << "25:99"
                             << "is not a time of day";
    // A readable date is still refused for a time option, and not taken as midnight of that day.
    QTest::newRow("a date is no time") << "T" << time << "03/31/2001"
                                       << "is not a time of day";
    QTest::newRow("letters as time") << "T" << time << "zz"
                                     << "is not a time of day";
    QTest::newRow("date") << "D" << date << "03-31-2001"
                          << "";
    QTest::newRow("month 13") << "D" << date << "13/31/2001"
                              << "is not a date";
    QTest::newRow("letters as number") << "N" << whole << "zz"
                                       << "is not a whole number";
    QTest::newRow("negative count") << "N" << whole << "-5"
                                    << "is not between 0 and 1000000";
    QTest::newRow("huge count") << "N" << whole << "99999999"
                                << "is not between 0 and 1000000";
    QTest::newRow("count") << "N" << whole << "200"
                           << "";
    QTest::newRow("zoom below 50") << "ZoomPercent" << whole << "20"
                                   << "is not between 50 and 300";
    QTest::newRow("port") << "EmailPort" << whole << "65535"
                          << "";
    QTest::newRow("decimal") << "F" << number << "2.5"
                             << "";
    QTest::newRow("letters as decimal") << "F" << number << "zz"
                                        << "is not a number";
    // Emptiness is accepted, because an empty value is how an option is cleared.
    QTest::newRow("empty stands for none") << "T" << time << ""
                                           << "";
}

void TestOptionsModel::valueProblems()
{
    QFETCH(QString, name);
    QFETCH(int, dataType);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    // The item belongs to no options component. The check needs only its object name, its data
    // type and the text.
    TzbvNoFormOptionItem item;
    item.setObjectName(name);
    item.SetDataType(TzbvOptionDataType(dataType));
    const QString found = OptionValueProblem(item, text);
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

void TestOptionsModel::unreadableStoredTimeIsReplacedOnce_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("replacement");
    QTest::newRow("no factory default: cleared") << ""
                                                 << "";
    QTest::newRow("factory default") << "6:00:00 PM"
                                     << "6:00:00 PM";
}

// Activation finds "25:99" in a time option, deletes the row and reports it once. The option then
// shows its factory default, or nothing if that is empty.
void TestOptionsModel::unreadableStoredTimeIsReplacedOnce()
{
    QFETCH(QString, factory);
    QFETCH(QString, replacement);
    adminRow(QStringLiteral("CUTOFF"), QStringLiteral("25:99"), QStringLiteral("F"));
    {
        // The block destroys the first component before the messages are counted and a second one
        // is started on the same table.
        Fixture f = makeOptions({{QStringLiteral("CUTOFF"), otAdminOnly, odtTime, factory}});
        QCOMPARE(f.options->OptionByName(QStringLiteral("CUTOFF"))->AsString(), replacement);
        // Reading it as a time says nothing more.
        f.options->OptionByName(QStringLiteral("CUTOFF"))->AsTime();
    }
    // One message in all, although the value was read as text and as a time after activation.
    QCOMPARE(m_prompts.messageTexts().size(), 1);
    const QString said = m_prompts.messageTexts().constFirst();
    QVERIFY(said.startsWith(SUnreadableValuesRepaired));
    QVERIFY(said.contains(QStringLiteral("CUTOFF: \"25:99\" is not a time of day")));
    // The message must speak of a time of day only. A generic conversion error about a date would
    // mislead the reader.
    QVERIFY(!said.contains(QStringLiteral("date")));
    bool exists = true;
    rowValue(QStringLiteral("CUTOFF"), &exists);
    QVERIFY(!exists);

    // The next start finds nothing to report.
    m_prompts.clear();
    Fixture again = makeOptions({{QStringLiteral("CUTOFF"), otAdminOnly, odtTime, factory}});
    QCOMPARE(again.options->OptionByName(QStringLiteral("CUTOFF"))->AsString(), replacement);
    QCOMPARE(m_prompts.messageTexts(), QStringList());
}

// CurrentDefault is the administrator's value when there is one and the factory default otherwise.
// No refresh is called here, so each SetAsString has to bring it up to date at once.
void TestOptionsModel::clearedAdministratorValueIsTheCurrentDefault()
{
    adminRow(QStringLiteral("FOLDER"), QStringLiteral("/old/reports/"), QStringLiteral("F"));
    Fixture f = makeOptions(
        {{QStringLiteral("FOLDER"), otAdminOnly, odtString, QStringLiteral("/factory/")}});
    f.options->SetAdminSetupMode(true);
    TzbvNoFormOptionItem *folder = f.options->OptionByName(QStringLiteral("FOLDER"));
    QCOMPARE(folder->CurrentDefault(), QStringLiteral("/old/reports/"));
    // Checks made before the next reload see the value now in force, not the cleared one.
    folder->SetAsString(QString());
    QCOMPARE(folder->CurrentDefault(), QStringLiteral("/factory/"));
    folder->SetAsString(QStringLiteral("/new/reports/"));
    QCOMPARE(folder->CurrentDefault(), QStringLiteral("/new/reports/"));
}

void TestOptionsModel::booleanPersonalReadGivesTrueOrFalse()
{
    // Read through the typed read with the current default, whether a personal value is stored
    // or not; the administrator setup mode keeps the row's text as written.
    adminRow(QStringLiteral("ADMINB"), QStringLiteral("yes"), QStringLiteral("F"));
    Fixture f =
        makeOptions({{QStringLiteral("B"), otPersonalOverrideOK, odtBoolean, QStringLiteral("T")},
                     {QStringLiteral("ADMINB"), otPersonalOverrideOK, odtBoolean, QString()}});
    // The stored "T" and the row's "yes" both read as "True" in user mode, so callers need not
    // know every accepted spelling.
    QCOMPARE(f.options->OptionByName(QStringLiteral("B"))->AsString(), QStringLiteral("True"));
    QCOMPARE(f.options->OptionByName(QStringLiteral("ADMINB"))->AsString(), QStringLiteral("True"));
    f.options->SetAdminSetupMode(true);
    QCOMPARE(f.options->OptionByName(QStringLiteral("ADMINB"))->AsString(), QStringLiteral("yes"));
}

// An unknown name yields the shared dummy item, so callers get an object that reads as false and
// as empty text instead of a null pointer.
void TestOptionsModel::unknownNameGivesDummyAndError()
{
    Fixture f =
        makeOptions({{QStringLiteral("Known"), otAdminOnly, odtString, QStringLiteral("k")}});
    SetMainOptions(f.options.get());
    QCOMPARE(GlobalOptionByName(QStringLiteral("KNOWN"))->AsString(), QStringLiteral("k"));
    QVERIFY(OptionExists(QStringLiteral("known")));
    QVERIFY(!OptionExists(QStringLiteral("Missing")));
    for (int i = 0; i < 2; ++i) {
        TzbvNoFormOptionItem *dummy = GlobalOptionByName(QStringLiteral("Missing"));
        QCOMPARE(dummy, DummyOption());
        QVERIFY(!dummy->AsBoolean());
        QCOMPARE(dummy->AsString(), QString());
    }
    // Two messages for the two lookups in the loop: each failed lookup reports again, while asking
    // OptionExists about the same name reports nothing.
    QCOMPARE(m_prompts.messageTexts().size(), 2);
    QCOMPARE(m_prompts.messageTexts().last(),
             QStringLiteral("Programmer error: TzbvOption named Missing was not found."));
}

// A failed activation raises an exception with a telling text and leaves the component inactive,
// so it can be tried again after the cause is put right.
void TestOptionsModel::activationErrors()
{
    TzbvNoFormOptions options;
    QVERIFY_THROWS_EXCEPTION(Exception, options.SetActive(true));
    try {
        options.SetActive(true);
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Options table is nil."));
    }
    TzbvSQLDataSet table;
    table.SetDatabaseName(QStringLiteral("Tallyhall32Q"));
    // Leaves out USER_CAN_OVERRIDE on purpose, so that opening fails on the missing field.
    table.SQL().SetText(QStringLiteral("Select OPTION_CODE, OPTION_VALUE From Option_Value"));
    options.SetOptionTable(&table);
    try {
        options.SetActive(true);
        // Reached only if no exception came, which would otherwise let the test pass unnoticed.
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral(
                "Error opening Options table. Override field name \"USER_CAN_OVERRIDE\" missing."));
    }
    QVERIFY(!options.Active());
}

// Set up by hand because the storage type and the ini file name must be known before activation.
// The copy happens there, and the component then switches itself to plain registry storage.
void TestOptionsModel::iniValuesCopiedOnceIntoRegistry()
{
    const QString ini = m_settings->filePath(QStringLiteral("zbvapp.ini"));
    TIniFile(ini).WriteString(Group, QStringLiteral("Colour"), QStringLiteral("Blue"));
    {
        TIniFile f(ini);
        f.WriteString(Group, QStringLiteral("Count"), QStringLiteral("5"));
    }
    Fixture f;
    f.table = optionstest::optionTable();
    f.options = std::make_unique<TzbvNoFormOptions>();
    f.options->setObjectName(QStringLiteral("Options"));
    f.options->SetOptionGroups({Group});
    f.options->SetStorageType(stpIniFileToRegistry);
    f.options->SetUserINIFileName(ini);
    f.options->SetRegistryKey(Key);
    f.options->SetOptionTable(f.table.get());
    for (const auto &[name, type] : {std::pair{QStringLiteral("Colour"), odtString},
                                     std::pair{QStringLiteral("Count"), odtInteger}}) {
        auto *item = static_cast<TzbvNoFormOptionItem *>(f.options->CreateaSheep(
            &TzbvNoFormOptionItem::staticMetaObject, f.options.get(), name));
        item->SetDataType(type);
        // Both options share the default "0", so "Blue" and 5 can only have come from the ini
        // file.
        item->SetFactoryDefault(QStringLiteral("0"));
        item->SetGroup(Group);
    }
    f.options->SetActive(true);
    QCOMPARE(f.options->StorageType(), stpRegistry);
    QCOMPARE(f.options->OptionByName(QStringLiteral("Colour"))->AsString(), QStringLiteral("Blue"));
    QCOMPARE(personal(QStringLiteral("Colour")).toString(), QStringLiteral("Blue"));
    QCOMPARE(personal(QStringLiteral("Count")).toInt(), 5);

    // Later the ini file is never read again.
    TIniFile(ini).WriteString(Group, QStringLiteral("Colour"), QStringLiteral("Red"));
    // Asks for the copy a second time after the file has changed. The storage type must return to
    // the registry, and the value copied first must stay.
    f.options->SetStorageType(stpIniFileToRegistry);
    f.options->RefreshOptionsData();
    QCOMPARE(f.options->StorageType(), stpRegistry);
    QCOMPARE(f.options->OptionByName(QStringLiteral("Colour"))->AsString(), QStringLiteral("Blue"));
}

void TestOptionsModel::refreshReadsOnlyTheAdministratorRow()
{
    Fixture f = makeOptions(
        {{QStringLiteral("FirstOpenPeriod"), otAdminOnly, odtDate, QStringLiteral("01/01/2020")},
         {QStringLiteral("WorkingPeriod"), otPersonalOverrideOK, odtDate,
          QStringLiteral("01/01/2019")}});
    SetMainOptions(f.options.get());
    // Stored after activation, so the option still shows its factory default in the next check.
    adminRow(QStringLiteral("FIRSTOPENPERIOD"), QStringLiteral("06/01/2020"), QStringLiteral("F"));
    QCOMPARE(GlobalOptionByName(QStringLiteral("FirstOpenPeriod"))->AsString(),
             QStringLiteral("01/01/2020"));
    TDateTime working, first;
    // Reads the administrator's row for FirstOpenPeriod again, giving 1 June 2020. The working
    // period stood at its default of 1 January 2019, before the first open one, so it is moved up
    // to that date and stored as a personal value.
    CheckWorkingPeriodIsKosher(working, first);
    QCOMPARE(first.toDate(), QDate(2020, 6, 1));
    QCOMPARE(working.toDate(), QDate(2020, 6, 1));
    QCOMPARE(personal(QStringLiteral("WorkingPeriod")).isValid(), true);
}

void TestOptionsModel::groupAndParentRules()
{
    Fixture f = makeOptions({{QStringLiteral("A"), otAdminOnly, odtString, QString()},
                             {QStringLiteral("B"), otAdminOnly, odtString, QString()},
                             {QStringLiteral("C"), otAdminOnly, odtString, QString()}});
    TzbvNoFormOptionItem *a = f.options->OptionByName(QStringLiteral("A"));
    TzbvNoFormOptionItem *b = f.options->OptionByName(QStringLiteral("B"));
    TzbvNoFormOptionItem *c = f.options->OptionByName(QStringLiteral("C"));
    // A group is found regardless of case, and the item takes the spelling from the component's
    // list.
    a->SetGroup(QStringLiteral("GENERAL"));
    QCOMPARE(a->Group(), Group);
    try {
        a->SetGroup(QStringLiteral("Other"));
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("zbvOptions component Options does not contain Group Other"));
    }
    // Blanks around a parent name are trimmed before it is looked up.
    b->SetParent(QStringLiteral(" A "));
    QCOMPARE(b->Parent(), QStringLiteral("A"));
    c->SetParent(QStringLiteral("B"));
    QCOMPARE(c->Parent(), QStringLiteral("B"));
    // B already hangs under A and C under B, so this link would close a ring. It is dropped
    // quietly and the parent stays empty, as it does for an item named as its own parent and for
    // an unknown name.
    a->SetParent(QStringLiteral("C")); // A > C > B > A
    QCOMPARE(a->Parent(), QString());
    a->SetParent(QStringLiteral("A"));
    QCOMPARE(a->Parent(), QString());
    a->SetParent(QStringLiteral("Nobody"));
    QCOMPARE(a->Parent(), QString());
}

void TestOptionsModel::adapterValuesByType()
{
    Fixture f =
        makeOptions({{QStringLiteral("I"), otAdminOnly, odtInteger, QStringLiteral("42")},
                     {QStringLiteral("B"), otAdminOnly, odtBoolean, QStringLiteral("Yes")},
                     {QStringLiteral("S"), otAdminOnly, odtString, QStringLiteral("it's")},
                     {QStringLiteral("D"), otAdminOnly, odtDate, QStringLiteral("12/25/2026")}});
    SetMainOptions(f.options.get());
    // The adapter is given no component and reads through the main options, so they must be set
    // beforehand.
    TGlobalOptionsAdapter adapter;
    // The variant has the type of the option's data type, so a caller gets the number 42 and not
    // the text "42".
    QCOMPARE(adapter.Value(QStringLiteral("I")), QVariant(42));
    QCOMPARE(adapter.Value(QStringLiteral("B")), QVariant(true));
    QCOMPARE(adapter.Value(QStringLiteral("S")), QVariant(QStringLiteral("it's")));
    QCOMPARE(adapter.Value(QStringLiteral("D")).toDateTime().date(), QDate(2026, 12, 25));
    // With a default supplied, an unknown name returns that default and shows no message. The
    // message check has to come before the plain Value call below, which does report the unknown
    // name and returns an empty text.
    QCOMPARE(adapter.ValueDef(QStringLiteral("Nope"), 5), QVariant(5));
    QVERIFY(m_prompts.messageTexts().isEmpty());
    QCOMPARE(adapter.Value(QStringLiteral("Nope")), QVariant(QString()));
    QCOMPARE(m_prompts.messageTexts().size(), 1);
}

QTEST_GUILESS_MAIN(TestOptionsModel)
#include "tst_options_model.moc"
