// The member-style main entry form on an embedded database: a sample person form (a record with
// address, county and FIPS fields and its MEMBER_DIVISION rows) opened through the form utility
// and driven through its search, insert, save and address buttons, with a scripted address
// corrector in place of the web services and the flash timer ticked by hand.

#include "controls/CSPC.h"
#include "controls/DPIUtil.h"
#include "controls/zbvNoticeMemo.h"
#include "data/core/zbvGenerators.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"
#include "framework/CustYvqMainEntry.h"
#include "framework/Formutil.h"
#include "framework/SearchFormReg.h"
#include "framework/core/Ini.h"
#include "framework/tests/EntryTestSupport.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/core/Registry.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

#include <QApplication>
#include <QTest>

using namespace facadetest;
using namespace framework;
using testsupport::TestDatabase;

namespace {

// The sample form's dataset and the generator set-up both refer to the connection by this name, so
// it has to match the name under which the main connection is opened.
const QString PersonDb = QStringLiteral("Tallyhall32Q");

/// What the scripted corrector answers and what it was asked.
struct CorrectorScript
{
    // With the label service unknown, the address button verifies without asking; the tests of its
    // other states set this value themselves.
    TEndiciaStatus endicia = esUnknown;
    TVerifyOptions process{voAddress, voDistrict};
    TDistrictOptions districts{doCongDist, doStateHouse, doStateSenate, doFIPS};
    // Maps an office code such as "C" to the district found. A code that is not in the map yields
    // an empty string, which stands for no match.
    QMap<QString, QString> districtCodes;
    QString county;
    // While this is true, a division row whose look-up finds nothing is deleted;
    // districtsRecordedAndMissingOnesReported() relies on it for its H row.
    bool deleteIfNoMatch = true;
    int status = 0;
    QString verifyDescription = QStringLiteral("Address successfully verified");
    // One entry per question in the form "C:43604-1234", so a test can check both the office and
    // the exact ZIP text the form composed.
    QStringList zipsAsked;
    int verifications = 0;
};

// Global because the correctors are created by the factory, where a test cannot reach them. init()
// replaces the whole object, so neither answers nor counters pass from one test to the next.
CorrectorScript Script;

// The answers are read from Script at the moment of each call, so a test may change the script
// even after the form exists. Only the active and mapping-service switches belong to the instance,
// since the form sets them itself.
class TScriptedCorrector : public IAddressCorrector
{
public:
    bool Active() const override { return m_active; }
    void SetActive(bool Value) override { m_active = Value; }
    TVerifyOptions ProcessOptions() const override { return Script.process; }
    TDistrictOptions DistrictOptions() const override { return Script.districts; }
    TEndiciaStatus EndiciaStatus() const override { return Script.endicia; }
    bool DeleteDivisionIfNoMatch() const override { return Script.deleteIfNoMatch; }
    int Status() const override { return Script.status; }
    QString GetReturnDescription(int Code) const override
    {
        return QStringLiteral("status %1").arg(Code);
    }
    bool GetUseGoogleAPI() const override { return m_google; }
    void SetUseGoogleAPI(bool Value) override { m_google = Value; }
    void SetUseCountyLookupFromZip(bool) override {}
    void SetDatabaseName(const QString &) override {}
    // Reports a change each time, so a verification is not passed over because the address was
    // left as loaded.
    bool DatasetAddressIsChanged(TDataSet *) override { return true; }
    TAddressVerifyResult VerifyDatasetAddress(TDataSet *) override
    {
        // The count lets a test tell that no verification took place, which the returned
        // description alone could not show.
        ++Script.verifications;
        return {31, Script.verifyDescription};
    }
    QString GetDistrictFromDatasetZip(const QString &OfficeCode, const QString &Zip) override
    {
        // The question is recorded before the answer is looked up, so offices without a district
        // appear in the list as well.
        Script.zipsAsked << OfficeCode + QLatin1Char(':') + Zip;
        return Script.districtCodes.value(OfficeCode);
    }
    QString GetCounty() override { return Script.county; }

private:
    bool m_active = false;
    bool m_google = false;
};

} // namespace

/// The sample form: persons with an address, county and FIPS code.
class TSamplePersonForm : public TCustomYvqMainEntryForm
{
    Q_OBJECT
public:
    // Wires the form to its table: the dataset is owned by the form, the primary data source
    // points at it, and the key field is registered. The query lists each column that the address
    // and county code is tested on.
    explicit TSamplePersonForm(QWidget *AOwner = nullptr) : TCustomYvqMainEntryForm(AOwner)
    {
        SetCaption(QStringLiteral("Sample Persons"));
        Persons = new TzbvSQLDataSet(this);
        Persons->setObjectName(QStringLiteral("PersonSDS"));
        Persons->SetDatabaseName(PersonDb);
        Persons->SQL().SetText(QStringLiteral("select MEMBER_TABLE_ID, LAST_NAME, STATE, ZIP, "
                                              "PLUS_4, COUNTY, FIPS from SAMPLE_PERSON"));
        // Gives new persons their MEMBER_TABLE_ID from a generator;
        // insertWithoutRecordLoadsEmptySetFirst() checks this through the range of the key.
        Persons->TableList()
            .Add(QStringLiteral("SAMPLE_PERSON"))
            ->SetGeneratorType(gtPositiveGenerator);
        PrimaryDataSource->SetDataSet(Persons);
        // The key is qualified with its table name and appears in that form in the query
        // controller's value list, as in SAMPLE_PERSON.MEMBER_TABLE_ID=-999.
        SetPrimaryKeyField(QStringLiteral("SAMPLE_PERSON.MEMBER_TABLE_ID"));
    }

    TzbvSQLDataSet *Persons;
    // Counts runs of the after-search step. Tests compare it before and after an action to see
    // whether a search or refresh was completed.
    int Searches = 0;
    // Off by default, so that leaving a changed record raises no question unless a test asks for
    // it.
    bool AskBeforeSaving = false;

    bool PromptUserBeforeSaving() override { return AskBeforeSaving; }
    void AfterSearch() override
    {
        // The base class does its own after-search work first, so the counter rises only once that
        // has gone through.
        TCustomYvqMainEntryForm::AfterSearch();
        ++Searches;
    }
};

// The database, main window and connection are made once, while init() and cleanup() renew the
// rows, the script, the form utility and the forms around each test and each data row. A test may
// therefore leave its forms open, but it must use up the prompts it queued.
class MemberStyleFormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void emptySearchActionSearchesAndGoes_data();
    void emptySearchActionSearchesAndGoes();
    void insertWithoutRecordLoadsEmptySetFirst();
    void zipTakesPlusFourOnlyWhenFiveCharacters_data();
    void zipTakesPlusFourOnlyWhenFiveCharacters();
    void districtsRecordedAndMissingOnesReported();
    void countyAndFips_data();
    void countyAndFips();
    void addressButtonAsksOnlyAfterFailedLabelService_data();
    void addressButtonAsksOnlyAfterFailedLabelService();
    void addressButtonWithoutVerificationSaysWhatIsMissing();
    void flashSequence();
    void failedDetailSaveLeavesNothingAndKeepsCache();
    void saveQuestionCancelStopsSilently();
    void queryModeShowsEveryRecordAndFoldsAway();

private:
    // Both helpers return a form that the caller must not delete; cleanup() collects it from the
    // screen's list.
    TSamplePersonForm *showForm();
    TSamplePersonForm *showPerson(int id);
    // Reads one value past the form's own connection, so it shows what was really committed.
    QString serverText(const QString &sql);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ProgramFolder> m_folder;
    TLoginSettings m_settings;
    // Declared before m_connection, which names it as owner: the connection is destroyed first and
    // the owner has nothing left to free.
    QObject m_owner;
    std::unique_ptr<TzbvDatabase> m_connection;
    QTemporaryDir m_registry;
    ScriptedPromptService m_prompts;
    // Filled by the application's exception handler. An error raised inside a button click ends up
    // here and not in the test, which is why the tests look at this list after Click().
    QStringList m_errors;
    TForm *m_main = nullptr;
};

// Sets up in order of dependence: form types and the corrector factory, fixed scaling, storage and
// prompts, then the database with its sample objects, the connection, and last the main window
// that the person forms open in.
void MemberStyleFormTest::initTestCase()
{
    RegisterFormType<TSamplePersonForm>();
    // The plain search form is registered under the name of the member search form, so the dialog
    // finds a class without the special one being needed.
    RegisterSearchFormClass<TzbvSearchForm>(QStringLiteral("TzbvMemberSearchForm"));
    // Each call makes a new corrector; they all answer from the one Script.
    SetAddressCorrectorFactory([] { return std::make_unique<TScriptedCorrector>(); });
    InitializeDPIUtil();
    SetDPIVariablesUpdater({});
    // Mode, resolution and zoom are fixed so that sizes do not depend on the screen of the
    // machine. queryModeShowsEveryRecordAndFoldsAway() compares window heights exactly.
    DPIMode = dmWindows;
    ActualWindowsDPI = 96;
    AdditionalZoomPercent = 100;
    TRegistry::SetStorageDirectory(m_registry.path());
    SetPromptService(&m_prompts);
    Application->OnException = [this](TObject *, Exception &E) { m_errors.append(E.Message()); };

    m_db = std::make_unique<TestDatabase>();
    run(*m_db, QStringLiteral("CREATE TABLE SAMPLE_PERSON (MEMBER_TABLE_ID INTEGER NOT NULL "
                              "PRIMARY KEY, LAST_NAME VARCHAR(50), STATE VARCHAR(2), ZIP "
                              "VARCHAR(10), PLUS_4 VARCHAR(4), COUNTY VARCHAR(35), FIPS "
                              "VARCHAR(5))"));
    // The exception has to exist before the trigger below can name it.
    run(*m_db, QStringLiteral("CREATE EXCEPTION E_SAMPLE_BAD_DIVISION 'bad division'"));
    // Makes the server refuse a division row with the code BAD. The failure thus comes while the
    // changes are being written, not when the row is posted to the client's cache.
    run(*m_db, QStringLiteral("CREATE TRIGGER SAMPLE_BAD_DIVISION FOR MEMBER_DIVISION BEFORE "
                              "INSERT AS BEGIN IF (NEW.DIVISION_CODE = 'BAD') THEN EXCEPTION "
                              "E_SAMPLE_BAD_DIVISION; END"));
    m_folder = std::make_unique<ProgramFolder>();
    m_connection = std::make_unique<TzbvDatabase>(&m_owner);
    entrytest::openMainConnection(*m_db, *m_folder, m_settings, *m_connection);
    // The sample persons have the ids 1 and 2, so starting at 100 keeps new keys clear of them and
    // makes a generated key recognisable.
    InitGenerator(PersonDb, QStringLiteral("MEMBER_TABLE_ID"), 100, true);

    m_main = new TForm();
    m_main->setObjectName(QStringLiteral("MainFrame"));
    // The person forms open as MDI children, so a main window of this style has to exist and be
    // shown before the first of them.
    m_main->SetFormStyle(fsMDIForm);
    m_main->resize(1100, 800);
    m_main->DoCreate();
    Application->SetMainForm(m_main);
    m_main->Show();
}

void MemberStyleFormTest::cleanupTestCase()
{
    SetAddressCorrectorFactory(nullptr);
    // The application lets go of the main form before it is deleted, so it does not keep a pointer
    // to a dead window.
    Application->SetMainForm(nullptr);
    delete m_main;
    m_connection->Close();
    m_connection.reset();
    SetLoginSettingsOverride(nullptr);
    SetPromptService(nullptr);
    TRegistry::SetStorageDirectory(QString());
}

// Writes the sample rows through an attachment of its own, then resets the global state that a
// test may have changed.
void MemberStyleFormTest::init()
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    // Person 1 has a ZIP extension and person 2 has an empty one. Of the division types only H is
    // described, and its text is what the report of missing districts must show.
    for (const char *sql :
         {"delete from MEMBER_DIVISION", "delete from SAMPLE_PERSON",
          "delete from POLITICAL_DIVISION_TYPE",
          "insert into SAMPLE_PERSON values (1, 'DOE', 'OH', '43604', '1234', 'LUCAS', '095')",
          "insert into SAMPLE_PERSON values (2, 'ROE', 'OH', '43402', '', 'WOOD', '173')",
          "insert into POLITICAL_DIVISION_TYPE values ('USA', 'OH', 'H', 'State House')"})
        a.executeImmediate(t, QString::fromLatin1(sql));
    // The form reads through a different connection and sees these rows only once they are
    // committed.
    t.commit();
    // A fresh object also clears the recorded ZIPs and the verification count, not just the
    // answers.
    Script = CorrectorScript();
    AddressVerificationSettings() = TAddressVerificationSettings();
    SetMemberStyleMainServices({});
    SetAddressVerifiedThisRun(false);
    // Both globals are made anew for each test and deleted in the reverse order by cleanup().
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    // A test that failed may have left queued answers or collected errors, which would otherwise
    // be charged to this one.
    m_prompts.clear();
    m_errors.clear();
}

void MemberStyleFormTest::cleanup()
{
    // A form frees the search form its dialog made: hold them weakly.
    QList<QPointer<TForm>> forms;
    // The forms are gathered first and deleted afterwards, because deleting one changes the
    // screen's list. The utility and the main window are left out: the first is deleted below, the
    // second serves the whole run.
    for (TForm *form : Screen->Forms())
        if (form != FormUtility && form != m_main)
            forms << form;
    // If deleting one form has already freed another, the weak pointer to that one is null and the
    // delete does nothing.
    for (const QPointer<TForm> &form : forms)
        delete form.data();
    // Checked after the forms are gone, so a message raised while one was being destroyed counts
    // as well. An answer still pending means that an expected question was not asked.
    QVERIFY2(m_prompts.unexpectedCount() == 0, qPrintable(m_prompts.unexpectedReport()));
    QCOMPARE(m_prompts.pendingCount(), 0);
    delete FormUtility;
    delete INIForm;
}

TSamplePersonForm *MemberStyleFormTest::showForm()
{
    // Goes through the form utility, so the form is created and placed as the utility does it and
    // not by a bare constructor call.
    return TFormUtility::ShowForm<TSamplePersonForm>();
}

TSamplePersonForm *MemberStyleFormTest::showPerson(int id)
{
    TSamplePersonForm *form = showForm();
    // Loads the record by its key through the form's own search dialog object, so the usual steps
    // after a search have run when the form is returned.
    form->GetMainRecord(form->DefaultSearchDialog(), form->PrimaryKeyField(), QString::number(id));
    return form;
}

QString MemberStyleFormTest::serverText(const QString &sql)
{
    fb::Attachment a = m_db->attach();
    fb::Transaction t(a);
    const fb::Value v = a.queryValue(t, sql);
    // A null is given back as "<null>", so it cannot be confused with an empty string in a
    // comparison.
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

void MemberStyleFormTest::emptySearchActionSearchesAndGoes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("searchAndGo");
    // An empty action must behave like SEARCHANDGO; the plain SEARCH row shows that the flag can
    // also be false.
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("SEARCHANDGO") << QStringLiteral("SEARCHANDGO") << true;
    QTest::newRow("SEARCH") << QStringLiteral("SEARCH") << false;
}

void MemberStyleFormTest::emptySearchActionSearchesAndGoes()
{
    QFETCH(QString, action);
    QFETCH(bool, searchAndGo);
    TSamplePersonForm *form = showForm();
    QList<bool> shown;
    // Runs when the dialog shows its search form: notes the mode and cancels at once, since nobody
    // is there to end the modal dialog.
    form->MainSearchDlg->OnShow = [&](TObject *Sender, TzbvSearchForm *SearchForm) {
        shown << static_cast<TzbvDBLookupDlg *>(Sender)->InSearchAndGo();
        SearchForm->SetModalResult(mrCancel);
    };
    form->DefaultSearchAction = action;
    form->FindButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // Comparing the whole list also proves that the dialog was shown exactly once.
    QCOMPARE(shown, QList<bool>{searchAndGo});
    // Nothing chosen: no search hook, the form stays inactive.
    QCOMPARE(form->Searches, 0);
    QVERIFY(!form->FormActive());
    QVERIFY(!form->MainPageControl->Enabled());
}

void MemberStyleFormTest::insertWithoutRecordLoadsEmptySetFirst()
{
    TSamplePersonForm *form = showForm();
    // Nothing has been loaded yet, but the insert button must already be usable.
    QVERIFY(!form->Persons->Active());
    QVERIFY(form->InsertButton->Enabled());
    form->InsertButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The key -999 matches no person, so the dataset is opened with its columns and no rows, and
    // an insert becomes possible without reading a record first.
    QCOMPARE(form->MainQueryController->FieldValuesList().Text().trimmed(),
             QStringLiteral("SAMPLE_PERSON.MEMBER_TABLE_ID=-999"));
    QCOMPARE(form->Persons->State(), dsInsert);
    // The new row is still being edited and has not been posted, so it is not counted yet.
    QCOMPARE(form->Persons->RecordCount(), 0);
    QVERIFY(form->FormActive());
    QVERIFY(form->IsInserting);
    QCOMPARE(form->MainPageControl->ActivePage(), form->TabSheet1);
    form->Persons->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("POE"));
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The condition on the key shows that the id came from the generator, which starts at 100.
    QCOMPARE(serverText(QStringLiteral("select count(*) from SAMPLE_PERSON where LAST_NAME = "
                                       "'POE' and MEMBER_TABLE_ID >= 100")),
             QStringLiteral("1"));
}

void MemberStyleFormTest::zipTakesPlusFourOnlyWhenFiveCharacters_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("plus4");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("five and four") << "43604"
                                   << "1234" << QStringList{"C:43604-1234"};
    // With an empty extension the ZIP stays as it is, without a trailing dash.
    QTest::newRow("five, no four") << "43604"
                                   << "" << QStringList{"C:43604"};
    // The ZIP is nine characters long, not five, so the 5678 is left out and the text goes through
    // unchanged.
    QTest::newRow("nine digits, no dash") << "436041234"
                                          << "5678" << QStringList{"C:436041234"};
    // Ten characters, so the 9999 is not appended a second time behind the 1234.
    QTest::newRow("already joined") << "43604-1234"
                                    << "9999" << QStringList{"C:43604-1234"};
    // Without a ZIP the corrector is not asked at all, even though an extension is present.
    QTest::newRow("no ZIP") << ""
                            << "1234" << QStringList{};
}

void MemberStyleFormTest::zipTakesPlusFourOnlyWhenFiveCharacters()
{
    QFETCH(QString, zip);
    QFETCH(QString, plus4);
    // With a single office selected there is at most one question per row, so the list shows
    // exactly one composed ZIP.
    Script.districts = TDistrictOptions{doCongDist};
    Script.districtCodes[QStringLiteral("C")] = QStringLiteral("09");
    TSamplePersonForm *form = showPerson(1);
    // The values are set but not saved: UpdateDivisions() has to work with what the user sees, not
    // with the stored address.
    form->Persons->Edit();
    form->Persons->FieldByName(QStringLiteral("ZIP"))->SetAsString(zip);
    form->Persons->FieldByName(QStringLiteral("PLUS_4"))->SetAsString(plus4);
    form->UpdateDivisions();
    QTEST(Script.zipsAsked, "asked");
}

void MemberStyleFormTest::districtsRecordedAndMissingOnesReported()
{
    // The three options ask for the office codes C, H and S. The script answers C and S below and
    // leaves H without a match.
    Script.districts = TDistrictOptions{doCongDist, doStateHouse, doStateSenate};
    Script.districtCodes[QStringLiteral("C")] = QStringLiteral("09");
    Script.districtCodes[QStringLiteral("S")] = QStringLiteral("11");
    Script.status = 21;
    {
        // The rows are committed before the form is shown, so it loads C with 05 and H with 44 as
        // the old state to be corrected.
        fb::Attachment a = m_db->attach();
        fb::Transaction t(a);
        a.executeImmediate(t, QStringLiteral("insert into MEMBER_DIVISION values "
                                             "(1, 'USA', 'OH', 'C', '05')"));
        a.executeImmediate(t, QStringLiteral("insert into MEMBER_DIVISION values "
                                             "(1, 'USA', 'OH', 'H', '44')"));
        t.commit();
    }
    TSamplePersonForm *form = showPerson(1);
    QCOMPARE(form->DivisionDataset(), form->MemberDivisionBDS);
    form->UpdateDivisions();
    TDataSet *divisions = form->MemberDivisionBDS;
    // Keyed by division type, so the comparison does not depend on the order of the rows in the
    // dataset.
    QMap<QString, QString> rows;
    for (divisions->First(); !divisions->Eof(); divisions->Next())
        rows.insert(divisions->FieldByName(QStringLiteral("DIVISION_TYPE_CODE"))->AsString(),
                    divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->AsString());
    // C changed, H found nothing and goes, S is new.
    QCOMPARE(rows, (QMap<QString, QString>{{"C", "09"}, {"S", "11"}}));
    // The office without a match is named by its code and its description from
    // POLITICAL_DIVISION_TYPE; the corrector's text for status 21 follows on the next line.
    QCOMPARE(form->DivisionErrorMessage(), QStringLiteral("H (State House)\r\nstatus 21"));
    QVERIFY(form->NoticeMemo->Visible());

    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // Up to the save the changes were held in the dataset. This shows the update of C, the
    // deletion of H and the insert of S arriving together on the server; the inner query sorts, so
    // the joined text is predictable.
    QCOMPARE(serverText(QStringLiteral("select list(DIVISION_TYPE_CODE || DIVISION_CODE, ',') "
                                       "from (select * from MEMBER_DIVISION where "
                                       "MEMBER_TABLE_ID = 1 order by DIVISION_TYPE_CODE)")),
             QStringLiteral("C09,S11"));
}

void MemberStyleFormTest::countyAndFips_data()
{
    QTest::addColumn<QString>("returned");
    QTest::addColumn<bool>("countyFromZip");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("fips");
    // Digits are taken as a FIPS code: it is stored as such, and the county's name is looked up
    // with the person's state.
    QTest::newRow("digits become the FIPS code and a name") << "039" << false << "DEFIANCE"
                                                            << "039";
    // The stored 095 belongs to the old county, LUCAS, and would contradict the new name, so it is
    // emptied.
    QTest::newRow("a name clears the FIPS code") << "WOOD" << false << "WOOD"
                                                 << "";
    QTest::newRow("nothing: from the ZIP") << "" << true << "ZIPCOUNTY"
                                           << "";
    // Person 1 starts with LUCAS and 095, so the two empty values show that old data is cleared
    // and not left standing.
    QTest::newRow("nothing, no ZIP look-up") << "" << false << ""
                                             << "";
}

void MemberStyleFormTest::countyAndFips()
{
    QFETCH(QString, returned);
    QFETCH(bool, countyFromZip);
    Script.districts = TDistrictOptions{doFIPS};
    Script.county = returned;
    // Collects the arguments of both look-ups, which shows which one was used and with what text.
    QStringList lookups;
    MemberStyleMainServices services;
    services.UseCountyLookupFromZip = [countyFromZip] { return countyFromZip; };
    services.GetCountyFromLookupTable = [&](const QString &fips, const QString &state) {
        lookups << state + QLatin1Char('/') + fips;
        return fips == QLatin1String("039") ? QStringLiteral("DEFIANCE") : QString();
    };
    services.GetCountyFromZip = [&](const QString &zip) {
        lookups << zip;
        return QStringLiteral("ZIPCOUNTY");
    };
    SetMemberStyleMainServices(services);
    TSamplePersonForm *form = showPerson(1);
    // The record is not being edited at this point, so UpdateDivisions() has to put the dataset
    // into edit mode itself; the check for dsEdit below confirms it.
    QCOMPARE(form->Persons->State(), dsBrowse);
    form->UpdateDivisions();
    QTEST(form->Persons->FieldByName(QStringLiteral("COUNTY"))->AsString(), "county");
    QTEST(form->Persons->FieldByName(QStringLiteral("FIPS"))->AsString(), "fips");
    QCOMPARE(form->Persons->State(), dsEdit);
    if (returned == QLatin1String("039"))
        QCOMPARE(lookups, QStringList{"OH/039"});
    // The ZIP look-up gets the joined form of 43604 and 1234, and the single entry shows that the
    // FIPS table was not consulted.
    if (countyFromZip)
        QCOMPARE(lookups, QStringList{"43604-1234"});
}

void MemberStyleFormTest::addressButtonAsksOnlyAfterFailedLabelService_data()
{
    QTest::addColumn<bool>("google");
    QTest::addColumn<int>("endicia");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("verified");
    // With the mapping service in use, the state of the label service plays no part and no
    // question is asked even though it failed.
    QTest::newRow("mapping service, failed label service: no question")
        << true << int(esFailed) << int(mrNone) << true;
    QTest::newRow("label service failed, Yes") << false << int(esFailed) << int(mrYes) << true;
    QTest::newRow("label service failed, No") << false << int(esFailed) << int(mrNo) << false;
    QTest::newRow("label service unknown: no question")
        << false << int(esUnknown) << int(mrNone) << true;
    // A label service that is OK needs no fallback: nothing is asked, the corrector is not called
    // and the run is not marked as verified.
    QTest::newRow("label service OK: left inactive") << false << int(esOK) << int(mrNone) << false;
}

void MemberStyleFormTest::addressButtonAsksOnlyAfterFailedLabelService()
{
    QFETCH(bool, google);
    QFETCH(int, endicia);
    QFETCH(int, answer);
    QFETCH(bool, verified);
    // The settings are made before the form is created, and the check further down shows that the
    // button is enabled with them.
    AddressVerificationSettings().InteractiveAddressEnabled = true;
    AddressVerificationSettings().VerifyWithGoogleAPI = google;
    Script.endicia = TEndiciaStatus(endicia);
    TSamplePersonForm *form = showPerson(1);
    QVERIFY(form->VerifyAddressButton->Enabled());
    // mrNone stands for no question expected. If one came all the same, it would count as
    // unexpected and fail in cleanup().
    if (answer != mrNone)
        m_prompts.expectMessage(TModalResult(answer),
                                custyvqmainentry_messages::SVerificationServerProblem);
    // Queued after the question, in the order in which the two messages appear: first the choice,
    // then the result.
    if (verified)
        m_prompts.expectMessage(mrOk, QStringLiteral("Address successfully verified"));
    form->VerifyAddressButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(Script.verifications, verified ? 1 : 0);
    // The mark for this run is set only where a verification took place, so answering No leaves it
    // off.
    QCOMPARE(AddressVerifiedThisRun(), verified);
}

void MemberStyleFormTest::addressButtonWithoutVerificationSaysWhatIsMissing()
{
    AddressVerificationSettings().InteractiveAddressEnabled = false;
    AddressVerificationSettings().InteractiveDivisionEnabled = false;
    TSamplePersonForm *form = showPerson(1);
    m_prompts.expectMessage(mrOk, custyvqmainentry_messages::SAddressVerificationNotSetUp);
    // The handler is called directly, so the message is tested whether or not the button is
    // enabled under these settings.
    form->VerifyAddressButtonClick(form->VerifyAddressButton);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(Script.verifications, 0);
    QCOMPARE(m_prompts.pendingCount(), 0);
}

void MemberStyleFormTest::flashSequence()
{
    TSamplePersonForm *form = showPerson(1);
    // A notice that stood there before the flash must come back when it ends.
    form->NoticeMemo->SetLines({QStringLiteral("Standing notice")});
    const int searchesBefore = form->Searches;
    form->FlashAMessage(QStringLiteral("Dues are owed"));
    QCOMPARE(form->NoticeMemo->Text(), QStringLiteral("Dues are owed"));
    QVERIFY(form->FlashTimer->Enabled());
    QCOMPARE(form->FlashTimer->Interval(), 400);
    // The test is the clock: each call is one tick of the timer.
    QList<int> intervals;
    QList<bool> shown;
    for (int tick = 1; tick <= 10; ++tick) {
        // An odd tick hides the memo for 200 and an even one shows it for 400. The tenth shows it
        // for 8000, so the message stays readable after the blinking.
        form->FlashTimerTimer(form->FlashTimer);
        intervals << form->FlashTimer->Interval();
        shown << form->NoticeMemo->Visible();
        QVERIFY(form->FlashTimer->Enabled());
    }
    QCOMPARE(intervals, (QList<int>{200, 400, 200, 400, 200, 400, 200, 400, 200, 8000}));
    QCOMPARE(shown, (QList<bool>{false, true, false, true, false, true, false, true, false, true}));
    // The eleventh tick ends the sequence: the timer stops, the standing notice returns and the
    // record is refreshed.
    form->FlashTimerTimer(form->FlashTimer);
    QCOMPARE(form->FlashCount(), 11);
    QVERIFY(!form->FlashTimer->Enabled());
    QVERIFY(form->NoticeMemo->Visible());
    QCOMPARE(form->NoticeMemo->Lines(), QStringList{QStringLiteral("Standing notice")});
    // The refresh ran: it ends with the after-search step.
    QCOMPARE(form->Searches, searchesBefore + 1);
}

// Person and division rows are saved as one unit. The test changes both, lets the server refuse
// the division, and checks that neither reached the database and that the cached row can still be
// put right.
void MemberStyleFormTest::failedDetailSaveLeavesNothingAndKeepsCache()
{
    TSamplePersonForm *form = showPerson(2);
    TDataSet *divisions = form->MemberDivisionBDS;
    divisions->Open();
    divisions->Insert();
    divisions->FieldByName(QStringLiteral("COUNTRY_CODE"))->SetAsString(QStringLiteral("USA"));
    divisions->FieldByName(QStringLiteral("STATE_CODE"))->SetAsString(QStringLiteral("OH"));
    divisions->FieldByName(QStringLiteral("DIVISION_TYPE_CODE"))->SetAsString(QStringLiteral("C"));
    divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->SetAsString(QStringLiteral("BAD"));
    // Posting puts the row into the client's cache only. The trigger runs on the server, so BAD is
    // accepted here and refused at the save.
    divisions->Post();
    // The person is changed too, so that there is something to undo on the master's side when the
    // detail fails.
    form->Persons->Edit();
    form->Persons->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("RAE"));

    form->SaveButton->Click();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QStringLiteral("bad division")),
             qPrintable(m_errors.first()));
    // The old name proves that the person's update was rolled back along with the refused division
    // row.
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME from SAMPLE_PERSON where "
                                       "MEMBER_TABLE_ID = 2")),
             QStringLiteral("ROE"));
    QCOMPARE(serverText(QStringLiteral("select count(*) from MEMBER_DIVISION")),
             QStringLiteral("0"));
    // The insert is still waiting in the cache; had the failed save cleared it, the user's entry
    // would be lost.
    QCOMPARE(static_cast<TCustomClientDataSet *>(divisions)->ChangeCount(), 1);

    // The cached change can be corrected and saved again, with the person's change.
    m_errors.clear();
    divisions->Edit();
    divisions->FieldByName(QStringLiteral("DIVISION_CODE"))->SetAsString(QStringLiteral("05"));
    divisions->Post();
    form->SaveButton->Click();
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The test set no MEMBER_TABLE_ID on the new row. That it is found under person 2 shows the
    // form supplied the link to the master.
    QCOMPARE(serverText(QStringLiteral("select DIVISION_CODE from MEMBER_DIVISION where "
                                       "MEMBER_TABLE_ID = 2")),
             QStringLiteral("05"));
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME from SAMPLE_PERSON where "
                                       "MEMBER_TABLE_ID = 2")),
             QStringLiteral("RAE"));
}

void MemberStyleFormTest::saveQuestionCancelStopsSilently()
{
    TSamplePersonForm *form = showPerson(1);
    form->AskBeforeSaving = true;
    form->Persons->Edit();
    form->Persons->FieldByName(QStringLiteral("LAST_NAME"))->SetAsString(QStringLiteral("DOH"));
    // The question is expected from the search button, because the search would leave a record
    // with unsaved changes.
    m_prompts.expectMessage(mrCancel, custyvqmainentry_messages::SSaveChanges);
    const int searchesBefore = form->Searches;
    form->DefaultSearchAction = QStringLiteral("2");
    form->FindButton->Click();
    // Cancelling ends the action without an error reaching the application's handler.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // The search did not run and the edit is still pending.
    QCOMPARE(form->Searches, searchesBefore);
    QCOMPARE(form->Persons->State(), dsEdit);
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME from SAMPLE_PERSON where "
                                       "MEMBER_TABLE_ID = 1")),
             QStringLiteral("DOE"));
    // The Save button never asks.
    form->SaveButton->Click();
    // The question is still switched on, but no answer is queued for this save; a prompt would be
    // reported as unexpected in cleanup().
    QCOMPARE(serverText(QStringLiteral("select LAST_NAME from SAMPLE_PERSON where "
                                       "MEMBER_TABLE_ID = 1")),
             QStringLiteral("DOH"));
}

QTEST_MAIN(MemberStyleFormTest)
#include "tst_memberstyle_form.moc"

void MemberStyleFormTest::queryModeShowsEveryRecordAndFoldsAway()
{
    TSamplePersonForm *form = showForm();
    QVERIFY(!form->Persons->Active());
    // The height is taken before the table opens, as the measure for both unfolding and folding
    // away.
    const int height = form->SubWindow()->height();
    // The constant is a design size, so it is scaled the same way as the form before the heights
    // are compared.
    const int panel = ScaleInteger(YvqMainEntryBottomPanelHeight);

    // Table mode opens the whole set, reading it once.
    int refreshes = 0;
    form->Persons->AfterRefresh = [&refreshes](TDataSet *) { ++refreshes; };
    form->QueryCB->SetChecked(true);
    form->Persons->AfterRefresh = nullptr;
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    // Opening the dataset has already read the rows; a refresh on top of it would fetch the same
    // set a second time.
    QCOMPARE(refreshes, 0);
    // Both persons written by init() are there, although no record had been searched for.
    QCOMPARE(form->Persons->RecordCount(), 2);
    QVERIFY(form->FormActive());
    QVERIFY(form->TableViewShowing());
    QCOMPARE(form->BottomPanel->Height(), panel);
    // The window grows by exactly the height of the panel, so the upper part of the form keeps its
    // size.
    QCOMPARE(form->SubWindow()->height(), height + panel);

    form->QueryCB->SetChecked(false);
    QVERIFY(!form->TableViewShowing());
    QVERIFY(!form->BottomPanel->isVisible());
    // Leaving table mode takes back the same amount, so switching on and off does not make the
    // window creep.
    QCOMPARE(form->SubWindow()->height(), height);
}
