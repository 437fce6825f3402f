// The online-form import's registries, factories, the base field handler and the routines that
// read answers out of a submission's rows, with stub services.

#include "imports/core/BaseFieldHandler.h"
#include "imports/tests/ImportServicesStub.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtTest>

namespace tst_imp_handlers {

// Checks handler registration, lookup and answer parsing of the online-form import on in-memory
// datasets, with no database. submission() supplies the answers and memberRow() the row to be
// changed; the ProcessField test joins them through stub services set on the field handler
// factory. The registries and factories are shared by the whole process, so the tests that need
// entries register their own and cleanup() empties the lot. UpperHandler upper-cases the answer,
// which shows in the stored value whether the registered class did the work.
class UpperHandler : public TBaseFieldHandler
{
public:
    Variant DoProcessFieldValue(const QString &value) override { return Variant(value.toUpper()); }
};

/// One submission: element names and answers as the retrieval program stores them.
std::unique_ptr<TClientDataSet> submission()
{
    auto data = std::make_unique<TClientDataSet>();
    data->FieldDefs().Add(QStringLiteral("FORMSTACK_DATA_TABLE_ID"), ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    data->FieldDefs().Add(QStringLiteral("FIELD_VALUE"), ftString, 4096);
    data->CreateDataSet();
    // One answer can hold several sub-properties, one per line. The blanks around = and after Lee
    // are part of the stored text, and the whole-answer case expects them back untouched.
    data->AppendRecord({Variant(11), Variant("member_name"), Variant("first = Ann\nlast = Lee ")});
    // Comes before row 13 and differs from it in case alone, so a lookup that ignored case would
    // stop here and return "wrong case" with ID 12.
    data->AppendRecord({Variant(12), Variant("Member_City"), Variant("wrong case")});
    data->AppendRecord({Variant(13), Variant("member_city"), Variant("Springfield")});
    data->AppendRecord({Variant(14), Variant("compact"), Variant("zip=12345\nplus4 =6789")});
    return data;
}

/// A member row as stored: LAST_NAME_MIXED "LEE", CITY_MIXED empty.
std::unique_ptr<TClientDataSet> memberRow()
{
    auto data = std::make_unique<TClientDataSet>();
    data->FieldDefs().Add(QStringLiteral("MEMBER_TABLE_ID"), ftInteger, 0);
    data->FieldDefs().Add(QStringLiteral("LAST_NAME_MIXED"), ftString, 50);
    data->FieldDefs().Add(QStringLiteral("CITY_MIXED"), ftString, 35);
    data->CreateDataSet();
    data->AppendRecord({Variant(7), Variant("LEE"), Variant::null()});
    // Makes the appended row the unchanged baseline. Without this it would still sit in the change
    // log as a pending insert.
    data->MergeChangeLog();
    return data;
}

} // namespace tst_imp_handlers

using namespace tst_imp_handlers;

class TestImpHandlers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void registryKeysAndReplacement();
    void knownHandlersKeepOrderAndRefuseDuplicates();
    void unknownHandlersRaise();
    void subPropertyValues_data();
    void subPropertyValues();
    void propertyValuesOfASubmission_data();
    void propertyValuesOfASubmission();
    void processFieldStoresAndAuditsChanges_data();
    void processFieldStoresAndAuditsChanges();
};

void TestImpHandlers::cleanup()
{
    // QtTest calls this after each test function and each data row. The services are dropped too,
    // because the stubs hold plain pointers to datasets that belonged to the test just ended.
    RegisteredFieldHandlers().Clear();
    KnownFieldHandlers().Clear();
    FieldHandlerFactory().FAuditServices.reset();
    FieldHandlerFactory().FImportServices.reset();
}

void TestImpHandlers::registryKeysAndReplacement()
{
    // The key is the form number, a colon and the name in capitals; the dot of a dotted element
    // stays in it.
    QCOMPARE(FieldHandlerKey(7, QStringLiteral("member_name.last")),
             QStringLiteral("7:MEMBER_NAME.LAST"));
    QCOMPARE(TableHandlerKey(1234, QStringLiteral("member")), QStringLiteral("1234:MEMBER"));
    RegisterFieldHandler(7, QStringLiteral("member_name.last"),
                         FieldHandlerClassOf<TBaseFieldHandler>(QStringLiteral("TBase")));
    RegisterFieldHandler(8, QStringLiteral("member_name.last"),
                         FieldHandlerClassOf<TBaseFieldHandler>(QStringLiteral("TBase")));
    // In capitals this is the same key as the first registration, so it replaces that entry. The
    // replacement also moves to the end, which is why form 8 is listed before form 7 below.
    RegisterFieldHandler(7, QStringLiteral("MEMBER_NAME.last"),
                         FieldHandlerClassOf<UpperHandler>(QStringLiteral("TUpper")));
    QCOMPARE(RegisteredFieldHandlers().Keys(), QStringList({QStringLiteral("8:MEMBER_NAME.LAST"),
                                                            QStringLiteral("7:MEMBER_NAME.LAST")}));
    QCOMPARE(RegisteredFieldHandlers().Value(QStringLiteral("7:MEMBER_NAME.LAST")).ClassName,
             QStringLiteral("TUpper"));
    UnRegisterFieldHandler(8, QStringLiteral("member_name.last"));
    // Removing a key that was not registered is no error: of the two entries one is left, form
    // 7's.
    UnRegisterFieldHandler(8, QStringLiteral("never registered"));
    QCOMPARE(RegisteredFieldHandlers().Count(), 1);
}

void TestImpHandlers::knownHandlersKeepOrderAndRefuseDuplicates()
{
    const QStringList names = {QStringLiteral("TFormStackStringHandler"),
                               QStringLiteral("TFormStackNameHandler"),
                               QStringLiteral("TFormStackDateHandler")};
    for (const QString &name : names)
        AddKnownFieldHandler(FieldHandlerClassOf<TBaseFieldHandler>(name));
    QCOMPARE(KnownFieldHandlers().Keys(), names);
    // The name alone decides: a different class under the second name is refused as well.
    QVERIFY_THROWS_EXCEPTION(EFormStackHandler,
                             AddKnownFieldHandler(FieldHandlerClassOf<UpperHandler>(names.at(1))));
    // Names compare with case.
    QVERIFY(!KnownFieldHandlers().ContainsKey(QStringLiteral("TFORMSTACKNAMEHANDLER")));
}

void TestImpHandlers::unknownHandlersRaise()
{
    // Registered for form 5, so the first lookup misses on the form number. The second misses
    // although the form is 5, since table handlers are looked up apart from field handlers.
    RegisterFieldHandler(5, QStringLiteral("home_phone"),
                         FieldHandlerClassOf<TBaseFieldHandler>(QStringLiteral("TBase")));
    // QFAIL and QCOMPARE return from the lambda and not from the test, so the second check runs
    // even if the first one fails.
    auto check = [](const std::function<void()> &call, const QString &message) {
        try {
            call();
            QFAIL("no error");
        } catch (const EFormStackHandler &e) {
            QCOMPARE(e.Message(), message);
        }
    };
    check([] { FieldHandlerFactory().GetHandler(6, QStringLiteral("home_phone"), 1, {}, {}, {}); },
          QStringLiteral("Unable to locate the home_phone field handler for the \"6\" form."));
    check([] { TableHandlerFactory().GetHandler(5, QStringLiteral("MEMBER"), {}); },
          QStringLiteral("Unable to locate the MEMBER table handler for the \"5\" form."));
}

void TestImpHandlers::subPropertyValues_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString name = QStringLiteral("first = Ann\nlast = Lee ");
    // The text after = is trimmed at both ends, so "last = Lee " gives "Lee".
    QTest::newRow("second line, trailing blank") << "last" << name << "Lee";
    QTest::newRow("key in capitals") << "LAST" << name << "Lee";
    // A key that is not in the answer gives an empty string, not an error.
    QTest::newRow("missing key") << "middle" << name << "";
    QTest::newRow("no blanks") << "zip"
                               << "zip=12345"
                               << "12345";
    QTest::newRow("blank before only") << "plus4"
                                       << "zip=1\nplus4 =6789"
                                       << "6789";
    // The line is split at its first =; later ones belong to the value.
    QTest::newRow("value with =") << "note"
                                  << "note = a=b"
                                  << "a=b";
    QTest::newRow("empty answer") << "last"
                                  << ""
                                  << "";
}

void TestImpHandlers::subPropertyValues()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(GetSubPropertyValue(property, value), expected);
}

void TestImpHandlers::propertyValuesOfASubmission_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole answer") << "member_name"
                                  << "first = Ann\nlast = Lee ";
    // The part before the dot picks the row, here 11, and the part after it picks the line inside
    // that row's answer.
    QTest::newRow("dotted part") << "member_name.first"
                                 << "Ann";
    QTest::newRow("exact case wins") << "member_city"
                                     << "Springfield";
    QTest::newRow("other case not found") << "MEMBER_CITY"
                                          << "";
    QTest::newRow("missing element") << "member_email"
                                     << "";
}

void TestImpHandlers::propertyValuesOfASubmission()
{
    QFETCH(QString, element);
    QFETCH(QString, expected);
    auto data = submission();
    QCOMPARE(GetPropertyValue(data.get(), element), expected);
    // The ID lookup takes the element without its dotted part, so member_name.first is looked up
    // as member_name and gives 11. An element that is not found gives 0.
    QCOMPARE(GetFSDataTableId(data.get(), element.section(QLatin1Char('.'), 0, 0)),
             expected.isEmpty()                         ? 0
             : element == QStringLiteral("member_city") ? 13
                                                        : 11);
}

void TestImpHandlers::processFieldStoresAndAuditsChanges_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("audits");
    // An audit entry reads table.column:old>new, with a null old value written as <null>.
    QTest::newRow("null to value")
        << "member_city"
        << "CITY_MIXED"
        << "SPRINGFIELD" << QStringList{"MEMBER.CITY_MIXED:<null>>SPRINGFIELD"};
    // "Lee" becomes "LEE" before it is compared with the stored "LEE", so nothing counts as
    // changed.
    QTest::newRow("same value, no audit") << "member_name.last"
                                          << "LAST_NAME_MIXED"
                                          << "LEE" << QStringList{};
    // A missing answer is still processed: an empty string replaces the null, and that counts as a
    // change, with nothing after the last > in the audit.
    QTest::newRow("no answer") << "member_email"
                               << "CITY_MIXED"
                               << "" << QStringList{"MEMBER.CITY_MIXED:<null>>"};
}

void TestImpHandlers::processFieldStoresAndAuditsChanges()
{
    QFETCH(QString, element);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QStringList, audits);
    // Both datasets must outlive the handler, because the stub services get plain pointers to
    // them.
    auto data = submission();
    auto member = memberRow();
    auto services = std::make_shared<importstub::StubImportServices>();
    auto audit = std::make_shared<importstub::StubAuditServices>();
    services->FieldSource = data.get();
    services->Datasets[QStringLiteral("MEMBER")] = member.get();
    FieldHandlerFactory().FImportServices = services;
    FieldHandlerFactory().FAuditServices = audit;
    // Must come before GetHandler and use the same form number, 3, or the factory raises its
    // "Unable to locate" error.
    RegisterFieldHandler(3, element, FieldHandlerClassOf<UpperHandler>(QStringLiteral("TUpper")));

    std::unique_ptr<TBaseFieldHandler> handler = FieldHandlerFactory().GetHandler(
        3, element, 44, QString(), column, QStringLiteral("MEMBER"));
    QCOMPARE(handler->FieldHandlerTableId(), 44);
    QCOMPARE(handler->DestDataSet(), member.get());
    // Starts with text in it to show that a successful ProcessField clears the message.
    QString msg = QStringLiteral("old text");
    QVERIFY(handler->ProcessField(msg));
    QCOMPARE(msg, QString());
    // The row is left in edit state: ProcessField sets the value but does not post, which is up to
    // the caller.
    QCOMPARE(member->State(), dsEdit);
    QCOMPARE(member->FieldByName(column)->AsString(), stored);
    QCOMPARE(audit->Audits, audits);
    // The element is marked under its full dotted name, and also when nothing changed or no answer
    // was found.
    QCOMPARE(services->Marked, QStringList{element});
}

QTEST_MAIN(TestImpHandlers)
#include "tst_imp_handlers.moc"
