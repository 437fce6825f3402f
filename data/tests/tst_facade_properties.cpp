// Published properties read and set by name, on components and on controls alike.

#include "data/core/rttlutil.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>

namespace {
// Holds one property of each kind the functions must tell apart: boolean, integer, string,
// enumeration, typed and plain object pointer, and floating point. The properties are bound
// straight to the fields, so a test can change a field and read the property, or the other way
// round.
class Sample : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly MEMBER readOnly)
    Q_PROPERTY(int TabOrder MEMBER tabOrder)
    Q_PROPERTY(QString DataField MEMBER dataField)
    Q_PROPERTY(Mode Kind MEMBER kind)
    Q_PROPERTY(TDataSource *DataSource MEMBER dataSource)
    Q_PROPERTY(QObject *Nested MEMBER nested)
    Q_PROPERTY(double Ratio MEMBER ratio)

public:
    enum Mode { First, Second, Third };
    Q_ENUM(Mode)
    bool readOnly = true;
    int tabOrder = 3;
    QString dataField = QStringLiteral("NAME");
    // Reads as ordinal 1; a write of 2 makes it Third.
    Mode kind = Second;
    TDataSource *dataSource = nullptr;
    QObject *nested = nullptr;
    // The kind that ordinal access must refuse.
    double ratio = 0.5;
};
} // namespace

// Each slot builds its own objects, so no order between slots matters. The flat functions report
// success by their return value, while the nested read raises an exception when the outer property
// is missing.
class TestFacadeProperties : public QObject
{
    Q_OBJECT

private slots:
    void readsByNameIgnoringCase();
    void absentOrMistypedChangesNothing();
    void setsByName();
    void objectPropertyChecksClass();
    void nestedOrdinals();
};

void TestFacadeProperties::readsByNameIgnoringCase()
{
    Sample s;
    // A value that none of the reads below can give, so that a result shows the variable was
    // written.
    int v = -1;
    QVERIFY(GetOrdProperty(&s, QStringLiteral("readonly"), v));
    QCOMPARE(v, 1);
    s.readOnly = false;
    // True is returned although the value is 0: the return value says that the property was found,
    // not what it holds.
    QVERIFY(GetOrdProperty(&s, QStringLiteral("ReadOnly"), v));
    QCOMPARE(v, 0);
    QVERIFY(GetOrdProperty(&s, QStringLiteral("KIND"), v));
    QCOMPARE(v, int(Sample::Second));
    QString text;
    QVERIFY(GetStringProperty(&s, QStringLiteral("datafield"), text));
    QCOMPARE(text, QStringLiteral("NAME"));
    QVERIFY(PropertyAvailable(&s, QStringLiteral("TABORDER")));
}

void TestFacadeProperties::absentOrMistypedChangesNothing()
{
    Sample s;
    QVERIFY(!ChangeOrdProperty(&s, QStringLiteral("Color"), 5));
    QVERIFY(!ChangeOrdProperty(nullptr, QStringLiteral("ReadOnly"), 0));
    QVERIFY(!PropertyAvailable(nullptr, QStringLiteral("ReadOnly")));
    // Text is not converted for an integer property, even where it would parse as a number.
    QVERIFY(!ChangeStringProperty(&s, QStringLiteral("TabOrder"), QStringLiteral("9")));
    // A double is no ordinal, so 2 is refused although it would fit.
    QVERIFY(!ChangeOrdProperty(&s, QStringLiteral("Ratio"), 2));
    int v = 0;
    QVERIFY(!GetOrdProperty(&s, QStringLiteral("DataField"), v));
    QCOMPARE(s.tabOrder, 3);
    QCOMPARE(s.ratio, 0.5);
}

void TestFacadeProperties::setsByName()
{
    Sample s;
    QVERIFY(ChangeOrdProperty(&s, QStringLiteral("readonly"), 0));
    QCOMPARE(s.readOnly, false);
    QVERIFY(ChangeOrdProperty(&s, QStringLiteral("Kind"), int(Sample::Third)));
    QCOMPARE(s.kind, Sample::Third);
    QVERIFY(ChangeStringProperty(&s, QStringLiteral("DataField"), QStringLiteral("CITY")));
    QCOMPARE(s.dataField, QStringLiteral("CITY"));

    // The same call works on a control, whose Enabled state is then seen through the Qt getter.
    TEdit edit;
    QVERIFY(ChangeOrdProperty(&edit, QStringLiteral("Enabled"), 0));
    QVERIFY(!edit.isEnabled());
}

void TestFacadeProperties::objectPropertyChecksClass()
{
    Sample s;
    TDataSource source;
    QObject plain;
    QVERIFY(ChangeObjectProperty(&s, QStringLiteral("DataSource"), &source));
    QCOMPARE(s.dataSource, &source);
    // A plain QObject is not a TDataSource. The write is refused and the earlier pointer stays in
    // place.
    QVERIFY(!ChangeObjectProperty(&s, QStringLiteral("DataSource"), &plain));
    QCOMPARE(s.dataSource, &source);
    QObject *read = nullptr;
    QVERIFY(GetObjectProperty(&s, QStringLiteral("datasource"), read));
    QCOMPARE(read, &source);
    // Null passes the class check and clears the property, so it counts as a value and not as a
    // mistake.
    QVERIFY(ChangeObjectProperty(&s, QStringLiteral("DataSource"), nullptr));
    QVERIFY(!s.dataSource);
}

void TestFacadeProperties::nestedOrdinals()
{
    TLabel label;
    QFont font = label.font();
    font.setPointSize(13);
    label.setFont(font);
    // A font is a value and not an object with properties of its own, yet its point size is
    // reached by the same pair of names.
    QCOMPARE(GetNestedOrdinalProperty(&label, QStringLiteral("Font"), QStringLiteral("Size")), 13);
    SetNestedOrdinalProperty(&label, QStringLiteral("Font"), QStringLiteral("Size"), 17);
    QCOMPARE(label.font().pointSize(), 17);

    Sample outer;
    Sample inner;
    inner.tabOrder = 8;
    // Here the outer property holds an object, and the second name is looked up on that object:
    // the read gives 8, and the write below lands in inner.
    outer.nested = &inner;
    QCOMPARE(GetNestedOrdinalProperty(&outer, QStringLiteral("Nested"), QStringLiteral("TabOrder")),
             8);
    SetNestedOrdinalProperty(&outer, QStringLiteral("Nested"), QStringLiteral("TabOrder"), 2);
    QCOMPARE(inner.tabOrder, 2);
    QVERIFY_THROWS_EXCEPTION(Exception, GetNestedOrdinalProperty(&outer, QStringLiteral("Missing"),
                                                                 QStringLiteral("X")));
}

QTEST_MAIN(TestFacadeProperties)
#include "tst_facade_properties.moc"
