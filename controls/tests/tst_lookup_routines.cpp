// The multi-select lookup's routines: a lookup table built from a code table, ticked codes
// turned into an IN condition that selects the right members on a real database (a code with
// an apostrophe included), the other list forms, writing ticks back, and the errors.

#include "controls/core/LookupSelectRules.h"
#include "data/tests/FacadeTestSupport.h"
#include "platform/core/StringList.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>
#include <memory>

namespace {

const QString db = QStringLiteral("Tallyhall32Q");

// Builds an in-memory lookup table with a code, a description and an unticked select field, and
// leaves the cursor on the first row. Codes are passed as text even for integer keys, where the
// field converts them, so one helper serves both key types.
std::unique_ptr<TClientDataSet> codes(TFieldType keyType,
                                      const QList<QPair<QVariant, QString>> &rows)
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->FieldDefs().Add(QStringLiteral("CODE"), keyType, keyType == ftString ? 35 : 0);
    ds->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 60);
    ds->FieldDefs().Add(LookupSelectFieldName, ftBoolean);
    ds->CreateDataSet();
    for (const auto &r : rows) {
        ds->Append();
        ds->FieldByName(QStringLiteral("CODE"))->SetAsString(r.first.toString());
        ds->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(r.second);
        ds->FieldByName(LookupSelectFieldName)->SetAsBoolean(false);
        ds->Post();
    }
    ds->First();
    return ds;
}

// Returns the message of the Exception that f raises, or an empty string when it raises none, so a
// comparison with an expected text also fails if nothing was thrown. Exceptions of other types
// pass through.
QString exceptionOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestLookupRoutines : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built from *m_db, so the database has to be created first and released last.
    std::unique_ptr<facadetest::Connected> m_c;

    // Counts the members that a condition selects. The table has the alias M here, which is why
    // the tests build their conditions on M. plus the field name.
    int count(const QString &where)
    {
        TQuery q;
        q.SetDatabaseName(db);
        q.SetCheckQuoteProblem(false);
        q.SQL().SetText(QStringLiteral("select count(*) from MEMBER M where ") + where);
        q.Open();
        return q.Fields()[0]->AsInteger();
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<testsupport::TestDatabase>(
            testsupport::TestDatabase::Where::Embedded, true, 60);
        // In SQL the doubled quote stands for one, so the stored code is O'K. The insert names no
        // columns, so the values follow the table's column order.
        facadetest::run(
            *m_db,
            QStringLiteral("insert into MEMBER_STATUS_CODE values ('O''K', 'Okay, provisional')"));
        // Every member first gets A; the next two updates then overwrite the IDs that leave a
        // remainder of 0 or 1 when divided by 5. ID 10 ends up with O'K, 11 with P and 12 with A.
        // The general update must therefore stay first.
        facadetest::run(*m_db, QStringLiteral("update MEMBER set MEMBER_STATUS_CODE = 'A'"));
        facadetest::run(
            *m_db,
            QStringLiteral(
                "update MEMBER set MEMBER_STATUS_CODE = 'O''K' where mod(MEMBER_TABLE_ID, 5) = 0"));
        facadetest::run(
            *m_db,
            QStringLiteral(
                "update MEMBER set MEMBER_STATUS_CODE = 'P' where mod(MEMBER_TABLE_ID, 5) = 1"));
        m_c = std::make_unique<facadetest::Connected>(*m_db);
    }

    void cleanupTestCase()
    {
        // Releases the connection before the database it was built from.
        m_c.reset();
        m_db.reset();
    }

    void tickedCodesSelectTheRightMembers()
    {
        QObject owner;
        TStringList selected;
        TDataSet *t = GenericSetupLookupTable(
            db, QStringLiteral("MEMBER_STATUS_CODE"), QStringLiteral("MEMBER_STATUS_CODE"),
            QString(), &owner, selected, ldmKey, QStringLiteral("DESCRIPTION"));
        QVERIFY(t);
        QCOMPARE(t->objectName(), DefaultLookupName);
        // The table belongs to the owner object, so it is freed with it and the test must not
        // delete it.
        QCOMPARE(t->parent(), &owner);
        QCOMPARE(selected.Count(), 3);
        QCOMPARE(selected[0], QStringLiteral("MEMBER_STATUS_CODE\t20\tMember Status Code\tF"));
        QCOMPARE(selected[1], QStringLiteral("DESCRIPTION\t30\tDescription\tF"));
        QCOMPARE(selected[2], QStringLiteral("Include\t5\tInclude\tF"));
        QCOMPARE(GetCountFromDataset(t, LookupSelectFieldName), 0);

        const QString key = QStringLiteral("MEMBER_STATUS_CODE");
        // With no row ticked the condition is empty, so a caller must not place a bare where in
        // front of it.
        QCOMPARE(
            GetWhereCondition(t, LookupSelectFieldName, key, QStringLiteral("M.") + key, cpNone),
            QString());

        SetDatasetFromList(QStringLiteral("P,O'K"), t, LookupSelectFieldName, key);
        QCOMPARE(GetCountFromDataset(t, LookupSelectFieldName), 2);
        const QString cond =
            GetWhereCondition(t, LookupSelectFieldName, key, QStringLiteral("M.") + key, cpNone);
        // The list was given as P,O'K but comes out with O'K first: the ticks are kept in the
        // table, and the order of the input list is lost. The apostrophe is doubled to keep the
        // SQL literal whole.
        QCOMPARE(cond, QStringLiteral("(M.MEMBER_STATUS_CODE in ('O''K','P'))"));
        // The expected number comes from the member IDs and not from the codes, so it does not
        // depend on the condition under test. The check that it is above 0 stops two empty results
        // from passing as equal.
        const int expected = count(QStringLiteral("mod(MEMBER_TABLE_ID, 5) in (0, 1)"));
        QVERIFY(expected > 0);
        QCOMPARE(count(cond), expected);
        // With cpAnd the text brings its own leading operator and can be appended directly to an
        // existing condition, here 1=1.
        QCOMPARE(
            count(QStringLiteral("1=1") + GetWhereCondition(t, LookupSelectFieldName, key,
                                                            QStringLiteral("M.") + key, cpAnd)),
            expected);

        // A second build replaces the first one of the owner.
        QPointer<TDataSet> first = t;
        TStringList again;
        GenericSetupLookupTable(db, key, key, QString(), &owner, again, ldmDescription,
                                QStringLiteral("DESCRIPTION"));
        QVERIFY(first.isNull());
        // ldmDescription puts the description column first, where ldmKey above put the key column
        // first.
        QVERIFY(again[0].startsWith(QStringLiteral("DESCRIPTION\t30")));
    }

    void listForms_data()
    {
        QTest::addColumn<bool>("integerKeys");
        QTest::addColumn<QString>("inParameter");
        QTest::addColumn<QString>("reportList");
        QTest::addColumn<QString>("filterString");
        // The condition quotes string keys and leaves integer keys bare. The report list puts
        // double quotes around both kinds, and the filter string joins them with a bar and no
        // quotes.
        QTest::newRow("string keys") << false << "'A','B'"
                                     << "\"A\",\"B\""
                                     << "A|B";
        QTest::newRow("integer keys") << true << "3,7"
                                      << "\"3\",\"7\""
                                      << "3|7";
    }

    void listForms()
    {
        QFETCH(bool, integerKeys);
        // The middle row of each table stays unticked, so every list form has to skip a row
        // between two ticked ones.
        auto ds = integerKeys ? codes(ftInteger, {{3, "Three"}, {5, "Five"}, {7, "Seven"}})
                              : codes(ftString, {{"A", "Active"}, {"X", "Other"}, {"B", "Bench"}});
        const QString a = integerKeys ? "3" : "A", b = integerKeys ? "7" : "B";
        SetDatasetFromList(a + "," + b, ds.get(), LookupSelectFieldName, "CODE");
        QFETCH(QString, inParameter);
        QFETCH(QString, reportList);
        QFETCH(QString, filterString);
        QCOMPARE(GetInParameter(ds.get(), LookupSelectFieldName, "CODE"), inParameter);
        QCOMPARE(GetReportBuilderList(ds.get(), LookupSelectFieldName, "CODE"), reportList);
        QCOMPARE(GetZorvanFilterString(ds.get(), LookupSelectFieldName, "CODE"), filterString);
        QCOMPARE(GetWhereCondition(ds.get(), LookupSelectFieldName, "CODE", "CODE", cpOr),
                 " or (CODE in (" + inParameter + "))");
        // Nothing ticked: no condition for the caller to add.
        SetSelectField(ds.get(), LookupSelectFieldName, false);
        QCOMPARE(GetWhereCondition(ds.get(), LookupSelectFieldName, "CODE", "CODE", cpAnd),
                 QString());
    }

    void commaInDescriptionRoundTrips()
    {
        auto ds = codes(ftString, {{"A", "Active"}, {"O", "Okay, provisional"}, {"P", "Paid"}});
        // Ticks are set by hand here, row by row, so the list is first read without relying on
        // SetDatasetFromList().
        SetSelectField(ds.get(), LookupSelectFieldName, false);
        ds->Locate("CODE", Variant(QStringLiteral("O")));
        ds->Edit();
        ds->FieldByName(LookupSelectFieldName)->SetAsBoolean(true);
        ds->Post();
        ds->Locate("CODE", Variant(QStringLiteral("P")));
        ds->Edit();
        ds->FieldByName(LookupSelectFieldName)->SetAsBoolean(true);
        ds->Post();
        const QString text = GetListFromDataset(ds.get(), LookupSelectFieldName, "DESCRIPTION",
                                                QString(), ",", true);
        // Only the description that contains the separator is quoted. Without the quotes the text
        // would split into three pieces, and neither Okay nor provisional is a description in the
        // table.
        QCOMPARE(text, QStringLiteral("\"Okay, provisional\",Paid"));
        // Clears the ticks, so the result below can come only from parsing the text.
        SetSelectField(ds.get(), LookupSelectFieldName, false);
        SetDatasetFromList(text, ds.get(), LookupSelectFieldName, "DESCRIPTION");
        QCOMPARE(GetZorvanFilterArray(ds.get(), LookupSelectFieldName, "CODE"),
                 (QStringList{"O", "P"}));
    }

    void updateWritesTicksBack()
    {
        auto lookup = codes(ftString, {{"A", "Active"}, {"B", "Bench"}, {"C", "Casual"}});
        TClientDataSet source;
        source.FieldDefs().Add("CATEGORY", ftString, 35);
        source.FieldDefs().Add("CATEGORY_DESC", ftString, 60);
        source.CreateDataSet();
        source.AppendRecord({Variant(QStringLiteral("A")), Variant(QStringLiteral("Active"))});
        source.AppendRecord({Variant(QStringLiteral("B")), Variant(QStringLiteral("Bench"))});
        // Ticks the lookup rows whose CODE occurs in the source's CATEGORY, here A and B but not
        // C.
        SetupLookupTableFromDataset(&source, lookup.get(), "CATEGORY", "CODE");
        QCOMPARE(
            GetListFromDataset(lookup.get(), LookupSelectFieldName, "CODE", QString(), ",", true),
            QStringLiteral("A,B"));

        // The new list replaces the earlier ticks instead of adding to them, so A is now unticked.
        SetDatasetFromList("B,C", lookup.get(), LookupSelectFieldName, "CODE");
        // Makes the source rows match the ticks: A disappears, B stays and C is added with its
        // description Casual copied from the lookup table.
        UpdateDatasetFromLookupTable(lookup.get(), &source, "CODE", "DESCRIPTION", "CATEGORY_DESC",
                                     "CATEGORY");
        QStringList rows;
        for (source.First(); !source.Eof(); source.Next())
            rows << source.FieldByName("CATEGORY")->AsString() + "=" +
                        source.FieldByName("CATEGORY_DESC")->AsString();
        // Sorting keeps the check independent of where the update places the new row.
        rows.sort();
        QCOMPARE(rows, (QStringList{"B=Bench", "C=Casual"}));
    }

    void errors()
    {
        using namespace zbvlookup_messages;
        // Never created or opened, so the list and count routines must refuse it before they look
        // for any field.
        TClientDataSet closed;
        QCOMPARE(
            exceptionOf([&] { GetListFromDataset(&closed, "Include", "CODE", "", ",", true); }),
            SListNeedsActive);
        QCOMPARE(exceptionOf([&] { GetCountFromDataset(&closed, "Include"); }), SCountNeedsActive);
        auto ds = codes(ftString, {{"A", "Active"}});
        // The table is open here, so the checks reach the field names, and the message names the
        // field that is missing.
        QCOMPARE(
            exceptionOf([&] { GetListFromDataset(ds.get(), "Include", "NOPE", "", ",", true); }),
            QStringLiteral("KeyField \"NOPE\" not found."));
        QCOMPARE(exceptionOf([&] { GetListFromDataset(ds.get(), "NOPE", "CODE", "", ",", true); }),
                 QStringLiteral("SelectField \"NOPE\" not found."));
        TClientDataSet source;
        source.FieldDefs().Add("CATEGORY", ftString, 35);
        source.CreateDataSet();
        QCOMPARE(exceptionOf([&] {
                     UpdateDatasetFromLookupTable(ds.get(), &source, "NOPE", "", "", "CATEGORY");
                 }),
                 QStringLiteral("NOPEnot found in Lookup Dataset"));
        QCOMPARE(
            exceptionOf([&] { SetupLookupTableFromDataset(&source, ds.get(), "NOPE", "CODE"); }),
            QStringLiteral("NOPE not found in Source Dataset"));

        TStringList sel;
        QObject owner;
        QCOMPARE(GenericSetupLookupTable("", "", "", "", &owner, sel, ldmKey, ""), nullptr);
        QCOMPARE(exceptionOf(
                     [&] { GenericSetupLookupTable(db, "", "CODE", "", &owner, sel, ldmKey, ""); }),
                 SNoLookupTable);
        // Only the start of the message is compared, so the text that follows it may vary.
        QVERIFY(exceptionOf([&] {
                    GenericSetupLookupTable(db, "NO_SUCH_TABLE", "CODE", "", &owner, sel, ldmKey,
                                            "");
                }).startsWith(SLookupNotCreated));
        // Names are written into the SELECT, so anything but a plain name is refused.
        QVERIFY(exceptionOf([&] {
                    GenericSetupLookupTable(db, "MEMBER_STATUS_CODE; drop table MEMBER",
                                            "MEMBER_STATUS_CODE", "", &owner, sel, ldmKey, "");
                }).startsWith(SLookupNotCreated));
    }

    void niceName()
    {
        // Underscores become blanks and each word keeps one capital, the same form as the label
        // Member Status Code in the first test.
        QCOMPARE(MakeNiceName("MEMBER_TYPE_CODE"), QStringLiteral("Member Type Code"));
    }
};

// Runs with a core application only, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestLookupRoutines)
#include "tst_lookup_routines.moc"
