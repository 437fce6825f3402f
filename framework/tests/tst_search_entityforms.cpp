// The entity search forms on an embedded database with test-only tables: each registered class
// opens its query, the ID label follows the member-ID mask, a transaction search without
// "Search All" keeps the caller's batch restriction, and the employer search leaves inactive
// employers out unless "Search All" is checked.

#include "controls/DPIUtil.h"
#include "data/core/zbvQuery.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "framework/SearchFormClasses.h"
#include "framework/SearchFormReg.h"
#include "framework/core/EntitySearchRules.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/tests/OptionsTestSupport.h"
#include "framework/zbvEmployerSearch.h"
#include "framework/zbvGrievSearch.h"
#include "framework/zbvTransSearch.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QtTest>
#include <memory>

using namespace entitysearch_texts;

namespace {

// Tables the schema may not hold yet (each is made only when it is missing).
const QList<QPair<QString, QString>> fixtureDdl{
    {"GRIEVANCE",
     "CREATE TABLE GRIEVANCE (GRIEVANCE_TABLE_ID INTEGER NOT NULL PRIMARY KEY, "
     "INITIAL_GRIEVANCE_CODE VARCHAR(20), FORMAL_GRIEVANCE_CODE VARCHAR(20), "
     "GRIEVANCE_CODE VARCHAR(20), MAIN_GRIEVANT_MEMBER_TABLE_ID INTEGER, FILING_DATE DATE, "
     "VIOLATION_TIMESTAMP TIMESTAMP)"},
};

// Transactions 101 and 102 are in batch 1 and 201 and 202 in batch 2; the first three belong to
// BROWN and 202 to GREEN, so a BROWN search gives 101 and 102 within batch 1 and adds 201 without
// that limit. CLERK is linked to batch 2 alone. The employers cover active, inactive and null
// flags, mixed case, and a name that holds ACME but does not start with it. The expected values of
// the tests below are worked out from these rows, so a change here shifts them.
const QStringList fixtureRows{
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) "
    "VALUES (1, '111-11-1111', 'BROWN', 'ANN')",
    "INSERT INTO MEMBER (MEMBER_TABLE_ID, MEMBER_ID, LAST_NAME, FIRST_NAME) "
    "VALUES (2, '222-22-2222', 'GREEN', 'BOB')",
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE) VALUES (1, 'B-ONE')",
    "INSERT INTO TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, BATCH_CODE) VALUES (2, 'B-TWO')",
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
    "MEMBER_TABLE_ID, TRANSACTION_NUMBER) VALUES (101, 1, 1, 101)",
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
    "MEMBER_TABLE_ID, TRANSACTION_NUMBER) VALUES (102, 1, 1, 102)",
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
    "MEMBER_TABLE_ID, TRANSACTION_NUMBER) VALUES (201, 2, 1, 201)",
    "INSERT INTO MEMBER_TRANSACTION (TRANSACTION_TABLE_ID, TRANSACTION_BATCH_TABLE_ID, "
    "MEMBER_TABLE_ID, TRANSACTION_NUMBER) VALUES (202, 2, 2, 202)",
    "INSERT INTO PAYMENT (PAYMENT_TABLE_ID, TRANSACTION_TABLE_ID, PAYMENT_AMOUNT, "
    "RECEIPT_NUMBER) VALUES (101, 101, 25, 7101)",
    "INSERT INTO USER_TRANSACTION_BATCH (TRANSACTION_BATCH_TABLE_ID, RDB$USER) "
    "VALUES (2, 'CLERK')",
    "INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, MAIN_GRIEVANT_MEMBER_TABLE_ID) "
    "VALUES (1, 'G-1', 1)",
    "INSERT INTO DIRECTORY (DIRECTORY_TABLE_ID, LISTING_CODE, LAST_NAME, ORGANIZATION) "
    "VALUES (1, 'D1', 'WHITE', 'CITY HALL')",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, INACTIVE_RECORD) "
    "VALUES ('E1', 'ACME TOOLS', 'F')",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, INACTIVE_RECORD) "
    "VALUES ('E2', 'ACME OLD', 'T')",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, INACTIVE_RECORD) "
    "VALUES ('E3', 'Acme Parts', NULL)",
    "INSERT INTO EMPLOYER (EMPLOYER_CODE, EMPLOYER_NAME, INACTIVE_RECORD) "
    "VALUES ('E4', 'BETA ACME', 'F')",
};

/// The values of `field` over the rows of the form's result query.
QStringList resultColumn(TzbvSearchForm *form, const QString &field)
{
    QStringList values;
    TzbvQuery *query = form->LocalSearchQuery;
    // A closed query gives an empty list instead of an error, so a search that never opened its
    // query looks the same here as one that found nothing.
    if (!query->Active())
        return values;
    for (query->First(); !query->Eof(); query->Next())
        values << query->FieldByName(field)->AsString();
    // Sorted as text, so the comparisons do not depend on the order the query returns its rows in.
    // Numbers sort as text too, which works for the fixture because its transaction numbers all
    // have three digits.
    values.sort();
    return values;
}

} // namespace

// One database, one connection and one option table serve all the tests of this class, while each
// test makes its own dialog and form through Fixture. A test that changes the mask must put it
// back, because the options object outlives the test.
class SearchEntityFormsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> m_db;
    // Built on *m_db, so it has to go before the database does; it is declared after m_db for the
    // same reason, since members are destroyed in reverse order.
    std::unique_ptr<facadetest::Connected> m_c;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Messages of exceptions that reach the application's handler. Such an exception does not fail
    // a test by itself; cleanup() turns whatever is collected here into a failure.
    QStringList m_errors;
    // Shared by every options object that useMemberIDMask makes. They are handed a plain pointer
    // to it, so it must outlive m_options and is declared before it.
    std::unique_ptr<TzbvSQLDataSet> m_optionTable;
    std::unique_ptr<TzbvNoFormOptions> m_options;

    /// The program's options with only MemberIDMask, whose value is `mask`.
    void useMemberIDMask(const QString &mask)
    {
        // The assignment to m_options destroys the previous object, so the global pointer is
        // cleared first; otherwise it would point at freed options until the last line of this
        // function.
        SetMainOptions(nullptr);
        m_options = std::make_unique<TzbvNoFormOptions>();
        m_options->setObjectName(QStringLiteral("Options"));
        m_options->SetOptionGroups({QStringLiteral("General")});
        m_options->SetRegistryKey(optionstest::Key);
        m_options->SetOptionTable(m_optionTable.get());
        auto *item = static_cast<TzbvNoFormOptionItem *>(
            m_options->CreateaSheep(&TzbvNoFormOptionItem::staticMetaObject, m_options.get(),
                                    QStringLiteral("MemberIDMask")));
        // The mask is given as the item's factory default, so this function writes no value for it
        // to the option table.
        item->SetOptionType(otAdminOnly);
        item->SetDataType(odtString);
        item->SetFactoryDefault(mask);
        item->SetGroup(QStringLiteral("General"));
        // The options are activated once their single item is fully described, and become the main
        // options after that, so forms do not see them half built.
        m_options->SetActive(true);
        SetMainOptions(m_options.get());
    }

    /// A dialog of the registered class searching its form's own query; rows it picks at once
    /// are left alone.
    struct Fixture
    {
        TzbvDBLookupDlg dlg;
        // Taken from the dialog and not deleted here; use it only while the fixture is alive.
        // Tests cast it to the concrete form type that belongs to the class name they passed in.
        TzbvSearchForm *form;

        explicit Fixture(const QString &className)
        {
            // The order matters: the class name tells PrepareSearchForm which form to make, and
            // the form must exist before its own query can be set as the dialog's dataset.
            dlg.SetSearchFormClassName(className);
            dlg.SetSearchAction(saDoNothing);
            form = dlg.PrepareSearchForm();
            dlg.SetDataSet(form->LocalSearchQuery);
        }
    };

private slots:
    void initTestCase()
    {
        // The DPI variables are fixed at 96 and 100 percent after an empty updater is installed,
        // so the forms are laid out alike whatever display the tests run on.
        InitializeDPIUtil();
        SetDPIVariablesUpdater({});
        DPIMode = dmWindows;
        ActualWindowsDPI = 96;
        AdditionalZoomPercent = 100;
        // Registry values go to a temporary directory that lasts as long as the test object, which
        // keeps the settings of the user who runs the tests out of play.
        TRegistry::SetStorageDirectory(m_registry.path());
        SetPromptService(&m_prompts);
        Application->OnException = [this](TObject *, Exception &E) { m_errors << E.Message(); };
        // Has to come before any Fixture is made, because the forms are looked up by their
        // registered class name.
        RegisterFrameworkSearchForms();

        m_db = std::make_unique<testsupport::TestDatabase>();
        // Firebird takes no DDL directly inside a block, hence the EXECUTE STATEMENT. The name is
        // compared with RDB$RELATIONS, so it must be written in upper case as the catalogue stores
        // it. The DDL is pasted between single quotes, so an entry of fixtureDdl must not contain
        // an apostrophe.
        for (const auto &[table, ddl] : fixtureDdl)
            facadetest::run(*m_db, QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS(SELECT 1 "
                                                  "FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                                  "'%1')) THEN EXECUTE STATEMENT '%2'; END")
                                       .arg(table, ddl));
        // Runs after the tables are ensured, since the GRIEVANCE row needs its table, and in list
        // order, which puts members and batches ahead of the transactions that refer to them.
        for (const QString &sql : fixtureRows)
            facadetest::run(*m_db, sql);
        m_c = std::make_unique<facadetest::Connected>(*m_db);
        m_optionTable = optionstest::optionTable();
        // Comes last because the options are given m_optionTable, which the line above has just
        // filled in. This mask is also the one govIdLabelsFollowTheMask restores.
        useMemberIDMask(QStringLiteral("###-##-####"));
    }

    void cleanupTestCase()
    {
        // Teardown runs against the order of setup: the global pointer is cleared before the
        // options are freed, and the connection goes before its database. The prompt service is
        // detached because m_prompts dies with this object.
        SetMainOptions(nullptr);
        m_options.reset();
        m_c.reset();
        m_db.reset();
        SetPromptService(nullptr);
    }

    void init() { m_errors.clear(); }
    // Runs after each test function and each data row, so an error swallowed by the application's
    // handler is reported against the row that caused it.
    void cleanup() { QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u'\n'))); }

    void registeredFormsOpenTheirQueries_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("transactions") << "TzbvTransSearchForm"
                                      << "RECEIPT_NUMBER"
                                      << "7101";
        // The class name is in lower case on purpose of the check: the registry must find it
        // regardless of case. LAST_NAME is no column of GRIEVANCE; BROWN has to come through the
        // grievant's member row.
        QTest::newRow("grievances") << "tzbvgrievsearchform"
                                    << "LAST_NAME"
                                    << "BROWN";
        QTest::newRow("directory") << "TzbvDirectorySearchForm"
                                   << "ORGANIZATION"
                                   << "CITY HALL";
        // ACME OLD is inactive, yet it is expected here because the query is opened without a
        // search. Leaving inactive employers out is the work of the search button, not of the
        // designed SELECT.
        QTest::newRow("employers") << "TzbvEmployerSearchForm"
                                   << "EMPLOYER_NAME"
                                   << "ACME OLD";
    }

    void registeredFormsOpenTheirQueries()
    {
        QFETCH(QString, className);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QVERIFY(FindSearchFormClass(className));
        Fixture f(className);
        // Both sides are upper-cased because one row passes its class name in lower case, while
        // the meta object reports the name as it was declared.
        QCOMPARE(QString::fromLatin1(f.form->metaObject()->className()).toUpper(),
                 className.toUpper());
        TzbvQuery *query = f.form->LocalSearchQuery;
        // Not every form's query has these parameters, so they are set only where found, and
        // before Open. With DoSubQuery at F the user does not matter, which is why X, a user
        // linked to no batch, can still see receipt 7101.
        if (query->Params().FindParam(QStringLiteral("DoSubQuery"))) {
            query->ParamByName(QStringLiteral("DoSubQuery")).SetAsString(QStringLiteral("F"));
            query->ParamByName(QStringLiteral("CURRENT_USER")).SetAsString(QStringLiteral("X"));
        }
        query->Open();
        QVERIFY(resultColumn(f.form, field).contains(value));
    }

    // The two forms do not read the mask alike. In "ID ### ### ###" the first # is the fourth
    // character, and the transaction form still takes the mask as Canadian while the grievance
    // form does not. One more character, as in "ID: ### ### ###", moves it to the fifth, and both
    // fall back to the US label.
    void govIdLabelsFollowTheMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("transLabel");
        QTest::addColumn<QString>("grievLabel");
        QTest::newRow("US mask") << "###-##-####" << SSSNLabel << SSSNLabel;
        QTest::newRow("Canadian mask") << "### ###-###" << SSINLabel << SSINLabel;
        QTest::newRow("marker at 2nd character") << "{### ### ###}" << SSINLabel << SSSNLabel;
        QTest::newRow("marker at 4th character") << "ID ### ### ###" << SSINLabel << SSSNLabel;
        QTest::newRow("marker at 5th character") << "ID: ### ### ###" << SSSNLabel << SSSNLabel;
    }

    void govIdLabelsFollowTheMask()
    {
        QFETCH(QString, mask);
        useMemberIDMask(mask);
        // A failed QCOMPARE or QVERIFY returns from the test at once, so the usual mask is put
        // back by a guard and not by a last line that might be skipped.
        const auto restore =
            qScopeGuard([this] { useMemberIDMask(QStringLiteral("###-##-####")); });
        // Label, picture mask and hint must switch together, so the last two are derived from the
        // expected label. A failed check leaves the lambda only; the test is marked as failed but
        // goes on to the next form.
        auto check = [](TLabel *label, TDBEdit *edit, const QString &expected) {
            const bool canada = expected == SSINLabel;
            QCOMPARE(label->Caption(), expected);
            QCOMPARE(edit->PictureMaskText(), canada ? SCanadaPictureMask : SUSPictureMask);
            QCOMPARE(edit->Hint(), canada ? SCanadaHint : SUSHint);
        };
        // Made after the mask is set, and checked once shown, so the form has had both its
        // creation and its show to read the option.
        Fixture trans(QStringLiteral("TzbvTransSearchForm"));
        auto *t = static_cast<TzbvTransSearchForm *>(trans.form);
        t->show();
        QFETCH(QString, transLabel);
        check(t->IDLabel, t->IDEdit, transLabel);
        t->hide();
        Fixture griev(QStringLiteral("TzbvGrievSearchForm"));
        auto *g = static_cast<TzbvGrievSearchForm *>(griev.form);
        g->show();
        QFETCH(QString, grievLabel);
        check(g->GrievanceIDLabel, g->GrievanceIDEdit, grievLabel);
        g->hide();
    }

    void transSearchKeepsTheBatchRestriction()
    {
        Fixture f(QStringLiteral("TzbvTransSearchForm"));
        auto *form = static_cast<TzbvTransSearchForm *>(f.form);
        const QString restriction = QStringLiteral("TRANSACTION_BATCH_TABLE_ID=1");
        // Stands for the limit a calling form sets, as a name=value line in the dialog's list. The
        // test follows this line as "Search All" takes it out and puts it back.
        f.dlg.ExtraFieldValues().Add(restriction);
        form->LocalSearchQuery->ParamByName(QStringLiteral("DoSubQuery"))
            .SetAsString(QStringLiteral("F"));
        // Has no effect while DoSubQuery is F; it is set now for the last part of the test, which
        // switches the sub-query on.
        form->LocalSearchQuery->ParamByName(QStringLiteral("CURRENT_USER"))
            .SetAsString(QStringLiteral("CLERK"));
        // The last name is typed in again before every press, so a run does not depend on what an
        // earlier one left in the field. The lambda reads the form's current state otherwise,
        // including any lifted restriction.
        auto search = [&](bool all) {
            form->SearchAllCBX->SetChecked(all);
            form->LastNameEdit->SetText(QStringLiteral("BROWN"));
            form->SearchBtnClick(nullptr);
            return resultColumn(form, QStringLiteral("TRANSACTION_NUMBER"));
        };
        const QStringList batchOne{"101", "102"};
        const QStringList all{"101", "102", "201"};

        form->show();
        QCOMPARE(search(false), batchOne);
        QCOMPARE(search(true), all);
        // While every batch is searched the restriction is gone from the dialog's list, so the
        // form itself has to remember it; the next line proves that unchecking the box brings it
        // back.
        QCOMPARE(f.dlg.ExtraFieldValues().Count(), 0);
        QCOMPARE(search(false), batchOne);
        // Hidden after a search of every batch: the next run still knows the caller's batch.
        QCOMPARE(search(true), all);
        form->hide();
        // Trimmed because the Text of a string list ends each line with a line break.
        QCOMPARE(f.dlg.ExtraFieldValues().Text().trimmed(), restriction);
        form->show();
        // The next show starts again at the first search field, not at the last one used.
        QCOMPARE(form->ActiveControl(), form->IDEdit);
        QCOMPARE(search(false), batchOne);
        form->hide();

        // Only the batches linked to the current user, with the restriction lifted.
        form->LocalSearchQuery->ParamByName(QStringLiteral("DoSubQuery"))
            .SetAsString(QStringLiteral("T"));
        form->show();
        // CLERK is linked to batch 2, which holds 201 and 202, and 202 belongs to GREEN, so one
        // row remains. Batch 1 stays out although the box is checked: "Search All" lifts the
        // caller's restriction, not the one by user.
        QCOMPARE(search(true), QStringList{"201"});
        form->hide();
    }

    void employerSearchLeavesInactiveOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("containing");
        QTest::addColumn<bool>("searchAll");
        QTest::addColumn<QStringList>("codes");
        // E2 is left out as inactive, while E3 with its null flag counts as active. E4, BETA ACME,
        // is missing because the name has to start with the text; the "containing" row adds it.
        QTest::newRow("active only, any case")
            << "acme" << false << false << QStringList{"E1", "E3"};
        QTest::newRow("search all") << "acme" << false << true << QStringList{"E1", "E2", "E3"};
        QTest::newRow("containing") << "acme" << true << false << QStringList{"E1", "E3", "E4"};
        // The text is found in ACME OLD alone, so the unchecked search must end empty and the
        // checked one must give E2.
        QTest::newRow("only inactive match") << "old" << true << false << QStringList{};
        QTest::newRow("only inactive, search all") << "old" << true << true << QStringList{"E2"};
    }

    void employerSearchLeavesInactiveOut()
    {
        QFETCH(QString, name);
        QFETCH(bool, containing);
        QFETCH(bool, searchAll);
        Fixture f(QStringLiteral("TzbvEmployerSearchForm"));
        auto *form = static_cast<TzbvEmployerSearchForm *>(f.form);
        // Index 1 of the radio group matches the text anywhere in the name, index 0 at its start.
        form->rgSearchContainLogic->SetItemIndex(containing ? 1 : 0);
        form->SearchAllcbx->SetChecked(searchAll);
        form->wwDBEdit1->SetText(name);
        form->SearchBtnClick(nullptr);
        QTEST(resultColumn(form, QStringLiteral("EMPLOYER_CODE")), "codes");
        // The next search starts again from the designed SELECT.
        form->SearchAllcbx->SetChecked(false);
        // Every row ends with this second search on the same form. If conditions piled up, the
        // "old" rows would leave nothing here, and a leftover "Search All" would let E2 in.
        form->rgSearchContainLogic->SetItemIndex(0);
        form->wwDBEdit1->SetText(QStringLiteral("ACME"));
        form->SearchBtnClick(nullptr);
        QCOMPARE(resultColumn(form, QStringLiteral("EMPLOYER_CODE")), (QStringList{"E1", "E3"}));
    }
};

QTEST_MAIN(SearchEntityFormsTest)
#include "tst_search_entityforms.moc"
