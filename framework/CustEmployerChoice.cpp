/*
 * Builds a four-level tree from a table of SQL and field names, with one dataset per level to list
 * records and one to edit a record. The constructors create the datasets and set their SQL without
 * opening them; FormCreate then opens the listing ones and hands each pair to the tree as a
 * source. That order lets a derived constructor replace a query before it runs. Levels are matched
 * by position, so the table and the local arrays must keep the same order.
 */
#include "framework/CustEmployerChoice.h"

#include "controls/zbvDBTreeView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/CustEmployerEdit.h"
#include "framework/Formutil.h"
#include "framework/core/ChoiceServices.h"

using namespace framework::choice_messages;

namespace {

const QString EmployerTreeDb = QStringLiteral("Tallyhall32Q");

// One level of the tree. The view index holds the keys of the level's parents, so it is empty for
// the root, while the edit statement filters on those keys plus the level's own: Building is
// indexed on EMPLOYER_CODE;WORKSITE_CODE and its edit statement also asks for BUILDING_CODE.
struct EmployerTreeLevel
{
    const char *description;
    const char *view;
    const char *viewIndex;
    const char *edit;
    const char *table;
    const char *indexField;
    const char *descriptionField;
    // A class name held as text, so renaming an editor class means changing it here by hand.
    const char *editForm;
};

// The SQL is line by line as the statements are kept; the work areas' edit statement is the
// view's three lines and its key conditions.
const EmployerTreeLevel EmployerTreeLevels[] = {
    {"Employer", "SELECT *\nFROM EMPLOYER", "",
     "SELECT *\nFROM EMPLOYER\nwhere Employer_Code=:Employer_Code", "EMPLOYER", "Employer_Code",
     "Employer_Name", "TEmployerEditForm"},
    {"Worksite", "Select EMPLOYER_CODE, WORKSITE_CODE,WORKSITE_DESCRIPTION\nFROM WORKSITE",
     "EMPLOYER_CODE",
     "select * from WORKSITE\nWHERE (WORKSITE.EMPLOYER_CODE=:EMPLOYER_CODE)\n"
     "and (WORKSITE.WORKSITE_CODE=:WORKSITE_CODE)",
     "WORKSITE", "Worksite_Code", "Worksite_Description", "TWorksiteEditForm"},
    {"Building", "select *\nfrom Building B", "EMPLOYER_CODE;WORKSITE_CODE",
     "select * from Building\nWHERE (EMPLOYER_CODE=:EMPLOYER_CODE)\n"
     "and (WORKSITE_CODE=:WORKSITE_CODE)\nand (BUILDING_CODE=:BUILDING_CODE)",
     "BUILDING", "Building_Code", "BUILDING_DESCRIPTION", "TBuildingEditForm"},
    {"Work Area",
     "Select EMPLOYER_CODE, WORKSITE_CODE,BUILDING_CODE,\nAREA_CODE,AREA_DESCRIPTION\n"
     "FROM WORK_AREA",
     "EMPLOYER_CODE;WORKSITE_CODE;BUILDING_CODE",
     "Select EMPLOYER_CODE, WORKSITE_CODE,BUILDING_CODE,\nAREA_CODE,AREA_DESCRIPTION\n"
     "FROM WORK_AREA\nWHERE (EMPLOYER_CODE=:EMPLOYER_CODE)\nand (WORKSITE_CODE=:WORKSITE_CODE)\n"
     "and (BUILDING_CODE=:BUILDING_CODE)\nAnd (AREA_CODE = :AREA_CODE)",
     "WORK_AREA", "Area_Code", "Area_Description", "TWorkAreaEditForm"},
};

TzbvSQLDataSet *employerTreeDataSet(QObject *owner, const QString &name, const char *sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(name);
    sds->SetDatabaseName(EmployerTreeDb);
    sds->SQL().SetText(QString::fromLatin1(sql));
    return sds;
}

} // namespace

TCustomEmployerChoiceForm::TCustomEmployerChoiceForm(QWidget *AOwner) : TTreeChoiceEntryForm(AOwner)
{
    SetCaption(SEmployerTreeCaption);
    // Addresses of the members, not their values, because the loop creates the datasets and stores
    // them through these pointers.
    TzbvSQLDataSet **views[] = {&EmployerViewSDS, &WorksiteViewSDS, &BuildingViewSDS,
                                &WorkAreaViewSDS};
    TzbvSQLDataSet **edits[] = {&EmployerSDS, &WorksiteSDS, &BuildingSDS, &WorkAreaSDS};
    const char *names[] = {"Employer", "Worksite", "Building", "WorkArea"};
    for (int i = 0; i < 4; ++i) {
        // The object names come out equal to the member names: WorkArea gives WorkAreaViewSDS and
        // WorkAreaSDS.
        const QString name = QLatin1String(names[i]);
        *views[i] =
            employerTreeDataSet(this, name + QStringLiteral("ViewSDS"), EmployerTreeLevels[i].view);
        (*views[i])->SetIndexFieldNames(QString::fromLatin1(EmployerTreeLevels[i].viewIndex));
        *edits[i] =
            employerTreeDataSet(this, name + QStringLiteral("SDS"), EmployerTreeLevels[i].edit);
        (*edits[i])->TableList().Add(QString::fromLatin1(EmployerTreeLevels[i].table));
    }
}

TCustomEmployerChoiceForm::~TCustomEmployerChoiceForm() = default;

void TCustomEmployerChoiceForm::FormCreate(TObject *Sender)
{
    TTreeChoiceEntryForm::FormCreate(Sender);
    TzbvDBTreeView *tree = TreeView();
    tree->setObjectName(QStringLiteral("TestTreeView2"));
    TzbvSQLDataSet *views[] = {EmployerViewSDS, WorksiteViewSDS, BuildingViewSDS, WorkAreaViewSDS};
    TzbvSQLDataSet *edits[] = {EmployerSDS, WorksiteSDS, BuildingSDS, WorkAreaSDS};
    for (int i = 0; i < 4; ++i) {
        const EmployerTreeLevel &level = EmployerTreeLevels[i];
        // Only the views open here. The edit statements carry key parameters, such as
        // :Employer_Code, that nothing in this loop fills in.
        views[i]->Open();
        TzbvTreeSource *source = tree->Source().Add();
        source->SetDataSetDescription(QString::fromLatin1(level.description));
        source->SetViewDataSet(views[i]);
        source->SetEditDataSet(edits[i]);
        source->SetIndexField(QString::fromLatin1(level.indexField));
        source->SetDescriptionField(QString::fromLatin1(level.descriptionField));
        source->SetEditFormType(QString::fromLatin1(level.editForm));
    }
    // Comes after the loop so that the tree has all four sources, root first, before it is filled.
    tree->Loaded();
    tree->RefreshData(false);
}

// Replaces two of the queries the base constructor has just set. The index fields stay as they
// were, so a shorter column list must still contain them: the building view needs EMPLOYER_CODE
// and WORKSITE_CODE.
TEmployerChoiceForm::TEmployerChoiceForm(QWidget *AOwner) : TCustomEmployerChoiceForm(AOwner)
{
    EmployerViewSDS->SQL().SetText(QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_NAME\n"
                                                  "FROM EMPLOYER"));
    EmployerViewSDS->SetTag(1);
    BuildingViewSDS->SQL().SetText(QStringLiteral(
        "select B.EMPLOYER_CODE, B.WORKSITE_CODE, B.BUILDING_CODE\n from Building B "));
}

void RegisterEmployerChoiceForms()
{
    RegisterFormType<TEmployerChoiceForm>();
    RegisterFormType<TEmployerEditForm>();
}
