/*
 * Creates one dataset for each row of a static table and gives it a name, connection, statement
 * and table-list entry, without opening it. A few get extra wiring: three directory lists receive
 * a calculated full name, and employers, worksites and buildings form a chain. A scroll in the
 * employer dataset reopens the worksites with the new key, and their scroll reopens the buildings.
 * Code that needs a list finds it by name, through a lookup that returns null or one that raises.
 * The derived class then replaces the statement of the state list before its first use.
 */
#include "data/core/DMLookup.h"

#include "data/core/zbvSQLDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"

// The constructors and destructor below leave this pointer alone; whoever creates or destroys the
// module has to maintain it.
TDMLookup *DMLookup = nullptr;

namespace {

// Values are single bits, so a row can combine them: lfReadOnly | lfIgnoreTable is 3, and each bit
// is tested on its own.
enum LookupFlag { lfNone = 0, lfReadOnly = 1, lfIgnoreTable = 2, lfBatch = 4 };

// The defaults let a plain row give just a name and a table. A row that needs flags but no
// statement of its own has to write nullptr for sql.
struct LookupDef
{
    // Becomes the component name by which LookupDataSet finds the dataset. It must be unique even
    // when case is ignored, because the first match wins.
    const char *name;
    // Several rows may name the same table: three read DIRECTORY, each for a different type code.
    // The name goes into the table list even when sql supplies the statement.
    const char *table;
    /// Statement when it is not the whole table ordered by its code column.
    const char *sql = nullptr;
    int flags = lfNone;
};

// The datasets of the module with the table each reads.
const LookupDef LookupDefs[] = {
    {"StatusLookupSDS", "MEMBER_STATUS_CODE", nullptr, lfReadOnly},
    {"SuffixLookupSDS", "SUFFIX"},
    {"PrefixLookupSDS", "PREFIX"},
    {"DuesStatusLookupSDS", "DUES_STATUS_CODE"},
    {"BookClassLookupSDS", "BOOK_CLASS_CODE"},
    {"LocalCodeLookupSDS", "LOCAL_CODE"},
    {"InitTypeLookupSDS", "INITIATION_TYPE_CODE"},
    {"EmployerStatusLookup", "EMPLOYER_STATUS_CODE"},
    {"EventLookupSDS", "UNION_EVENT"},
    {"MemberTypeLookupSDS", "MEMBER_TYPE_CODE"},
    {"DuesTypeLookupSDS", "DUES_TYPE_CODE"},
    {"VotingStatusLookupSDS", "VOTING_STATUS_CODE"},
    {"PartyCodeLookupSDS", "PARTY_CODE"},
    {"DonationTypeSDS", "DONATION_TYPE_CODE"},
    {"BusRepLookupSDS", "BUSINESS_REP"},
    {"CommitteeStatusLookupSDS", "COMMITTEE_STATUS_CODE"},
    {"DriveLookupSDS", "DRIVE"},
    {"CodelLookupSDS", "CATEGORY_CODE"},
    {"SkillCodeLookupSDS", "SKILL"},
    {"ContactTypeLookupSDS", "CONTACT_TYPE_CODE"},
    {"CommitteeCodeLookupSDS", "COMMITTEE"},
    {"NoteTypeLookupSDS", "NOTE_TYPE_CODE"},
    {"ShiftCodeLookupSDS", "SHIFT_CODE"},
    {"JobTypeLookupSDS", "JOB_TYPE_CODE"},
    {"JobClassLookupSDS", "JOB_CLASS_CODE",
     "select * from JOB_CLASS_CODE WHERE (INACTIVE_CLASS = 'F') or (Inactive_Class is null) order "
     "by JOB_CLASS_CODE"},
    {"BuildingLookupSDS", "BUILDING"},
    {"WorksiteLookupSDS", "WORKSITE"},
    {"EmployerLookupSDS", "EMPLOYER", "select * from EMPLOYER order by EMPLOYER_CODE"},
    {"UnionOfficeLookupSDS", "UNION_OFFICE"},
    {"AddressStatusLookupSDS", "ADDRESS_STATUS_CODE"},
    {"AddressSourceLookupSDS", "ADDRESS_SOURCE_CODE"},
    {"CountyLookupSDS", "COUNTY", "select County from COUNTY order by County"},
    {"DivisionLookupSDS", "POLITICAL_DIVISION"},
    {"TaskTypeLookupSDS", "TASK_TYPE_CODE"},
    {"StaffLookupSDS", "STAFF",
     "select Staff_Code, Staff_Name, Work_Phone, UserName from STAFF order by STAFF_CODE"},
    {"ItemLookupSDS", "ASSISTANCE_ITEMS"},
    {"AssistCaseTypeLookupSDS", "ASSISTANCE_CASE_TYPE_CODE"},
    {"AssistStatusLookupSDS", "ASSISTANCE_CASE_STATUS_CODE"},
    {"BenefitCaseStatusLookupSDS", "ASSISTANCE_CASE_STATUS_CODE"},
    {"BenefitCaseTypeLookupSDS", "CASE_TYPE_CODE"},
    {"FormLookupSDS", "FORMS_CODE"},
    {"HospitalLookupSDS", "HOSPITAL"},
    {"DirectoryTypeLookupSDS", "DIRECTORY_TYPE_CODE"},
    {"GrievanceOutcomeSDS", "GRIEVANCE_OUTCOME_CODE"},
    {"ArticleLookupSDS", "GRIEV_ARTICLE_CODE"},
    {"SectionLookupSDS", "GRIEV_SECTION_CODE",
     "select * from GRIEV_SECTION_CODE where contract_Code=:Contract_Code and "
     "Grievance_Article_Code=:Grievance_Article_Code order by GRIEVANCE_ARTICLE_CODE"},
    {"UnionAttnyLookupSDS", "DIRECTORY",
     "select * from DIRECTORY where DIRECTORY_TYPE_CODE = 'UA'"},
    {"CompanyAttnyLookupSDS", "DIRECTORY",
     "select * from DIRECTORY where DIRECTORY_TYPE_CODE = 'CA'"},
    {"ArbitratorLookupSDS", "DIRECTORY", "select * from DIRECTORY where DIRECTORY_TYPE_CODE = 'A'"},
    {"GrievStatusSDS", "GRIEVANCE_STATUS_CODE"},
    {"ReinstatementTypeLookupSDS", "REINSTATEMENT_TYPE_CODE"},
    {"GeneratorLookupSDS", "GENERATOR_NUM"},
    {"PayTypeLookupSDS", "PAYMENT_TYPE", "select * from PAYMENT_TYPE order by PAYMENT_TYPE_CODE"},
    {"AreaStatusLookupSDS", "AREA_STATUS_CODE"},
    {"AssignStatusLookupSDS", "ASSIGNMENT_STATUS_CODE"},
    {"JobFamilyLookupSDS", "JOB_FAMILY_CODE"},
    {"SessionLookupSDS", "SESSION"},
    {"ClassSessionLookupSDS", "CLASS_TYPE_SESSION"},
    {"ClassTypeLookupSDS", "CLASS_TYPE"},
    {"SequenceLookupSDS", "SEQUENCE"},
    {"ClassLookupSDS", "CLASS"},
    {"LocationSDS", "MEETING_LOCATION"},
    {"InstructorSDS", "INSTRUCTOR"},
    {"ChargeDescriptionSDS", "CHARGE_TYPE",
     "select Charge_Code, Description, Active_Charge from CHARGE_TYPE"},
    {"ChargeLookupSDS", "CHARGE_TYPE",
     "select Charge_code, Description, Date_Variable_type from CHARGE_TYPE Where "
     "Date_Variable_Type<>'N'"},
    {"PaySourceLookupSDS", "PAYMENT_SOURCE"},
    {"HolidaySDS", "HOLIDAY"},
    {"CommitteeTypeSDS", "COMMITTEE_TYPE_CODE"},
    {"EventTypeLookupSDS", "EVENT_TYPE_CODE"},
    {"ActivityTypeLookupSDS", "ACTIVITY_TYPE"},
    {"TransBatchTypeSDS", "TRANSACTION_BATCH_TYPE"},
    {"ElectionTypeLookupSDS", "ELECTION_TYPE_CODE"},
    {"StateLookupSDS", "STATE"},
    {"OfficeLookupSDS", "OFFICE"},
    {"EthnicLookupSDS", "ETHNIC_CODE"},
    {"ImportFileLookupSDS", "IMPORT_FILE",
     "select * from IMPORT_FILE where auto_import = 'F' order by import_code"},
    {"TransBatchSDS", "TRANSACTION_BATCH"},
    {"OrganizationLookupSDS", "ORGANIZATION"},
    {"CodeTypeLookupSDS", "CATEGORY_TYPE_CODE"},
    {"SkillTypeCodeSDS", "SKILL_TYPE_CODE"},
    {"OfficeTypeLookupSDS", "OFFICE_TYPE_CODE"},
    {"OfficeTitleLookupSDS", "OFFICE_TITLE"},
    {"ReminderGroupLookupSDS", "REMINDER_GROUP"},
    {"AttendanceLookupSDS", "ATTENDANCE_CODE", nullptr, lfReadOnly},
    {"GradingSystemLookupSDS", "GRADING_SYSTEM", nullptr, lfReadOnly},
    {"EvaluationTypeLookupSDS", "EVALUATION_TYPE_CODE", nullptr, lfReadOnly},
    {"PublicityCodeSDS", "APPLICATION_PUBLICITY_CODE"},
    {"SchoolTypeSDS", "SCHOOL_TYPE_CODE"},
    {"RejectionLookupSDS", "REJECTION_CODE"},
    {"CardProgramLookupSDS", "CARD_PROGRAM"},
    {"GroupCodeLookupSDS", "GROUP_CODE"},
    {"ApprenticeActionLookupSDS", "APPRENTICE_ACTION"},
    {"ApprenticeStatusLookupSDS", "APPRENTICE_STATUS_CODE"},
    {"ApprenticeTypeLookupSDS", "APPRENTICE_TYPE_CODE"},
    {"EducationLevelLookupSDS", "EDUCATION_LEVEL_CODE"},
    {"ApplicantStatusLookupSDS", "APPRENTICE_APPL_STATUS"},
    {"TimeSlotLookupSDS", "TIME_SLOT"},
    {"ApplPeriodLookupSDS", "APPRENTICE_APPL_PERIOD"},
    {"ContractLookupSDS", "CONTRACT"},
    {"PhoneTypeLookupBDS", "PHONE_TYPE_CODE", nullptr, lfBatch},
    {"EmployerMasterLookupSDS", "EMPLOYER", "select * from EMPLOYER order by EMPLOYER_CODE"},
    {"WorksiteDetailSDS", "WORKSITE",
     "select * from WORKSITE where Employer_Code = :Employer_Code order by WORKSITE_CODE"},
    {"BuildingDetailSDS", "BUILDING",
     "select * from BUILDING where Employer_Code = :Employer_Code and Worksite_Code = "
     ":Worksite_Code"},
    {"JobClassFamilySDS", "JOB_CLASS_TYPE"},
    {"DivisionTypeLookupSDS", "POLITICAL_DIVISION_TYPE",
     "select * from POLITICAL_DIVISION_TYPE Where Country_Code='USA' and State_Code='PA'"},
    {"ServicePinLookupSDS", "SERVICE_PIN_TYPE"},
    {"UnionEventSDS", "UNION_EVENT", "select * from UNION_EVENT order by Event_Date desc"},
    {"GrievCatSDS", "GRIEV_CAT_CODE"},
    {"GrievViolationSDS", "GRIEVANCE_VIOLATION"},
    {"GrievRemedySDS", "GRIEVANCE_REMEDY"},
    {"ClassStatusLookupSDS", "MEMBER_CLASS_STATUS_CODE"},
    {"Location2SDS", "MEETING_LOCATION"},
    {"GrievanceEventStatusLookupSDS", "GRIEVANCE_EVENT_STATUS"},
    {"MemberEventStatusLookupSDS", "MEMBER_EVENT_STATUS_CODE"},
    {"CountryLookupSDS", "COUNTRY"},
    {"ContractorAndEmployerSDS", "EMPLOYER",
     "select EMPLOYER_NAME as NAME from EMPLOYER union select CONTRACTOR_NAME from "
     "ORGANIZED_CONTRACTOR order by 1",
     lfReadOnly | lfIgnoreTable},
    {"GenderCodeSDS", "GENDER_CODE"},
};

// SHIFT_CODE gives "select * from SHIFT_CODE order by SHIFT_CODE". A new table ending in _CODE
// whose key column is named differently needs its own sql, or the order by fails on the server.
QString defaultStatement(const QString &table)
{
    // A code table's key column bears the table's name.
    if (table.endsWith(QLatin1String("_CODE")))
        return QStringLiteral("select * from %1 order by %1").arg(table);
    // Other names do not reveal their key column, so the rows come in whatever order the server
    // returns. A list that needs an order brings its own statement, as the EMPLOYER rows do.
    return QStringLiteral("select * from %1").arg(table);
}

// Closes before setting the values, because an open dataset keeps the rows fetched for the old
// ones. A dataset that was closed is opened too, so the first employer scroll is enough to bring
// up the worksites.
void reopenWith(TzbvCustomSQLDataset *ds,
                const std::vector<std::pair<const char *, Variant>> &params)
{
    ds->Close();
    for (const auto &[name, value] : params)
        ds->QueryParams().ParamByName(QString::fromLatin1(name)).SetValue(value);
    ds->Open();
}

} // namespace

// All the datasets are created before any wiring, because the later steps find them by name.
// Renaming one of those rows in LookupDefs makes FindOrRaise throw and the construction fail.
TCustDMLookup::TCustDMLookup(const QString &DatabaseName, QObject *AOwner) : TComponent(AOwner)
{
    setObjectName(QStringLiteral("DMLookup"));
    for (const LookupDef &def : LookupDefs) {
        TzbvCustomSQLDataset *ds = nullptr;
        // PhoneTypeLookupBDS is the one row with this flag. Both classes are handled through the
        // common base, so the rest of the loop does not care which was made.
        if (def.flags & lfBatch)
            ds = new TzbvBatchSQLDataset(this);
        else
            ds = new TzbvSQLDataSet(this);
        ds->setObjectName(QString::fromLatin1(def.name));
        ds->SetDatabaseName(DatabaseName);
        const QString table = QString::fromLatin1(def.table);
        // A statement with :names needs its parameters set before it is opened. The scroll
        // handlers do this for WorksiteDetailSDS and BuildingDetailSDS; SectionLookupSDS expects
        // its contract and article codes from whoever opens it.
        ds->SQL().SetText(def.sql ? QString::fromLatin1(def.sql) : defaultStatement(table));
        // TDBUtility::ExtractTableName builds its title from the first entry of this list, so
        // StatusLookupSDS is shown as "Member Status Code".
        TTableListItem *item = ds->TableList().Add(table);
        item->SetGeneratorType(gtNoGenerator);
        // Set from the table for ContractorAndEmployerSDS, whose statement is a union over two
        // tables, so no single table stands behind its rows.
        item->SetIgnoreTable(def.flags & lfIgnoreTable);
        // Only ever switches read-only on; without the flag the dataset keeps the default of its
        // class.
        if (def.flags & lfReadOnly)
            ds->SetReadOnly(true);
        // The list gives access in table order but owns nothing: the datasets are children of the
        // module.
        FDataSets.append(ds);
    }

    // These three read whole DIRECTORY rows, so the name columns DirectoryCalcFields needs are
    // there. A list with a narrower select could not use that handler.
    for (const char *name :
         {"UnionAttnyLookupSDS", "CompanyAttnyLookupSDS", "ArbitratorLookupSDS"}) {
        TzbvCustomSQLDataset *ds = FindOrRaise(QString::fromLatin1(name));
        auto *fullName = new TStringField(ds);
        fullName->setObjectName(ds->objectName() + QStringLiteral("FullName"));
        fullName->SetFieldName(QStringLiteral("FullName"));
        fullName->SetSize(100);
        // A calculated field takes no value from the statement; OnCalcFields supplies it for each
        // row.
        fullName->SetFieldKind(fkCalculated);
        // The field joins the dataset once its name, size and kind are complete.
        fullName->SetDataSet(ds);
        ds->OnCalcFields = [this](TDataSet *d) { DirectoryCalcFields(d); };
    }

    // The chain starts at EmployerMasterLookupSDS, not at EmployerLookupSDS, although both run the
    // same statement. Scrolling the plain list therefore leaves the worksites and buildings where
    // they are.
    TzbvCustomSQLDataset *employers = FindOrRaise(QStringLiteral("EmployerMasterLookupSDS"));
    TzbvCustomSQLDataset *worksites = FindOrRaise(QStringLiteral("WorksiteDetailSDS"));
    // Each handler moves just the next level: employers reload worksites, and worksites reload
    // buildings.
    employers->AfterScroll = [this](TDataSet *d) { EmployerMasterAfterScroll(d); };
    worksites->AfterScroll = [this](TDataSet *d) { WorksiteDetailAfterScroll(d); };

    // The data sources give controls something to bind to. They do not drive the chain; the
    // AfterScroll handlers do.
    FEmployerMasterSource = new TDataSource(this);
    FEmployerMasterSource->setObjectName(QStringLiteral("EmployerMasterSource"));
    FEmployerMasterSource->SetDataSet(employers);
    FWorksiteDetailSource = new TDataSource(this);
    FWorksiteDetailSource->setObjectName(QStringLiteral("WorksiteDetailSource"));
    FWorksiteDetailSource->SetDataSet(worksites);
    FDivisionTypeSource = new TDataSource(this);
    FDivisionTypeSource->setObjectName(QStringLiteral("DivisionTypeSource"));
    FDivisionTypeSource->SetDataSet(FindOrRaise(QStringLiteral("DivisionTypeLookupSDS")));
}

// Datasets and data sources were created with the module as owner, so they are deleted with it and
// need no code here.
TCustDMLookup::~TCustDMLookup() = default;

// Ignores case, so "statelookupsds" finds StateLookupSDS. An unknown name gives null, which the
// caller has to check.
TzbvCustomSQLDataset *TCustDMLookup::LookupDataSet(const QString &Name) const
{
    for (TzbvCustomSQLDataset *ds : FDataSets)
        if (ds->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return ds;
    return nullptr;
}

// For names the module itself depends on: a misspelt one stops with a message that contains the
// name, instead of a null pointer being used later.
TzbvCustomSQLDataset *TCustDMLookup::FindOrRaise(const QString &Name) const
{
    TzbvCustomSQLDataset *ds = LookupDataSet(Name);
    if (!ds)
        throw Exception(QStringLiteral("Component not found: ") + Name);
    return ds;
}

// Closed lists are skipped because they read current rows anyway when next opened.
void TCustDMLookup::RefreshOpenTables()
{
    for (TzbvCustomSQLDataset *ds : FDataSets)
        if (ds->Active())
            ds->Refresh();
}

// Opens the pay type list on first use and leaves it open for later calls. An empty result can
// mean an unknown pay type or one with an empty group.
QString TCustDMLookup::GetPayTypeGroup(const QString &PayType)
{
    TzbvCustomSQLDataset *ds = FindOrRaise(QStringLiteral("PayTypeLookupSDS"));
    if (!ds->Active())
        ds->Open();
    // A successful Locate moves the dataset's current row, so anything bound to this shared list
    // moves with it.
    if (ds->Locate(QStringLiteral("PAYMENT_TYPE_CODE"), Variant(PayType)))
        return ds->FieldByName(QStringLiteral("GROUP_CODE"))->AsString();
    return QString();
}

// Joins the three parts with single spaces: Ann, B and Lee give "Ann B Lee". The full name is
// written to the calculated field alone, so nothing in DIRECTORY changes.
void TCustDMLookup::DirectoryCalcFields(TDataSet *DataSet)
{
    DataSet->FieldByName(QStringLiteral("FullName"))
        ->SetAsString(DataSet->FieldByName(QStringLiteral("FIRST_NAME"))->AsString() +
                      QLatin1Char(' ') + DataSet->FieldByName(QStringLiteral("MI"))->AsString() +
                      QLatin1Char(' ') +
                      DataSet->FieldByName(QStringLiteral("LAST_NAME"))->AsString());
}

// Reopening the worksites normally sets off their own scroll, which loads the buildings of the
// first one. When there are none, the buildings are reopened here with null keys. In SQL a
// comparison with null is true for no row, so the list comes out empty instead of still showing
// the previous employer's buildings.
void TCustDMLookup::EmployerMasterAfterScroll(TDataSet *DataSet)
{
    TzbvCustomSQLDataset *worksites = FindOrRaise(QStringLiteral("WorksiteDetailSDS"));
    reopenWith(worksites,
               {{"Employer_Code", DataSet->FieldByName(QStringLiteral("EMPLOYER_CODE"))->Value()}});
    // An employer without worksites brings no worksite scroll: the buildings must still follow.
    if (worksites->IsEmpty())
        reopenWith(FindOrRaise(QStringLiteral("BuildingDetailSDS")),
                   {{"Employer_Code", Variant::null()}, {"Worksite_Code", Variant::null()}});
}

// Buildings are selected by employer and worksite together, so both keys are taken from the
// worksite row just reached. The worksite code alone would not satisfy the statement, which has
// two parameters.
void TCustDMLookup::WorksiteDetailAfterScroll(TDataSet *DataSet)
{
    reopenWith(FindOrRaise(QStringLiteral("BuildingDetailSDS")),
               {{"Employer_Code", DataSet->FieldByName(QStringLiteral("EMPLOYER_CODE"))->Value()},
                {"Worksite_Code", DataSet->FieldByName(QStringLiteral("WORKSITE_CODE"))->Value()}});
}

// Runs after the base constructor, so the state list already exists with its default statement and
// is still closed; changing the text now affects its first open.
TDMLookup::TDMLookup(const QString &DatabaseName, QObject *AOwner)
    : TCustDMLookup(DatabaseName, AOwner)
{
    TzbvCustomSQLDataset *states = FindOrRaise(QStringLiteral("StateLookupSDS"));
    // STATE keeps the state's name in STATE_NAME, which the list shows as its description.
    states->SQL().SetText(QStringLiteral(
        "select State_Code, State_Name as Description from STATE order by STATE_CODE"));
    // Description is just an alias here, with the real column named STATE_NAME, so an edit under
    // that name would have no column to go to.
    states->SetReadOnly(true);
    // Items(0) is the entry the base constructor added. Together with read-only, this gives the
    // state list the settings ContractorAndEmployerSDS gets through its flags.
    states->TableList().Items(0)->SetIgnoreTable(true);
    // The note types' priority columns come with the whole row the dataset reads.
}
