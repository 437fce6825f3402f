/*
 * Shows sequences, class types and classes as a three-level tree and has each level edited through
 * its own dataset and form. One table describes the levels: the constructor turns each entry into
 * a lookup dataset for display and an edit dataset for a single record, and FormCreate hands these
 * pairs to the tree view. Checks on the code fields are attached when an edit dataset opens, and
 * refuse a value by throwing. The administrator check and the choice of the connection for writes
 * also live here, as free functions for other education code.
 */
#include "dispatch/EducationTree.h"

#include "controls/zbvDBTreeView.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "data/zbvDatabase.h"
#include "dispatch/EducationClassMaker.h"
#include "dispatch/core/EducationRules.h"
#include "framework/ChoiceFormParts.h"
#include "framework/core/CustomForm.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Dialogs.h"

namespace edu = dispatch::education;
namespace edumsg = dispatch::education::messages;

namespace dispatch::education {

namespace {
// A static inside a function is built on first use, so the check can be set or asked during
// start-up without depending on the order in which files are initialised.
std::function<bool()> &administratorCheck()
{
    static std::function<bool()> check;
    return check;
}
} // namespace

bool UserIsAdministrator()
{
    // A check that has been set replaces the role entirely, even when it answers false. Without
    // one, a missing AppDB counts as not being an administrator.
    if (administratorCheck())
        return administratorCheck()();
    return AppDB && AppDB->IsAdminRole();
}

void SetAdministratorCheck(std::function<bool()> check)
{
    administratorCheck() = std::move(check);
}

bool IsEditing(const TDataSet *DataSet)
{
    return DataSet && DataSet->IsEditing();
}

fb::Attachment &EducationAttachment()
{
    TDatabase *db = Session.FindDatabase(framework::MainDatabaseName);
    if (!db)
        throw Exception(sqldataset_messages::SNoDataBaseFor + framework::MainDatabaseName);
    // A ZBV database may have a separate database for updates, and writes go there. If it has
    // none, the null result falls back to the main database below; a main database that cannot be
    // found has already thrown.
    TDatabase *update =
        ConnectionServices().IsZBVDatabase(db) ? ConnectionServices().GetUpdateDataBase(db) : db;
    return (update ? update : db)->Attachment();
}

} // namespace dispatch::education

namespace {

struct EducationTreeLevel
{
    const char *description;
    const char *lookupName;
    const char *lookupSql;
    const char *lookupIndex;
    const char *editName;
    const char *editSql;
    const char *table;
    const char *indexField;
    const char *descriptionField;
    const char *editForm;
};

// The order runs from parent to child and must match the dataset arrays in the constructor and in
// FormCreate, which use the same index. The lookup index names the parent's key fields, for a
// class "Sequence_Code;Class_Type_Code", while the edit SQL asks for the full key and so for one
// record. The class level has no description field here because GetDescriptionFieldName supplies
// it. A further level also means changing both loops, which count to 3.
const EducationTreeLevel EducationTreeLevels[] = {
    {"Sequence", "SequenceLookupSDS", "SELECT * FROM SEQUENCE", "", "SequenceSDS",
     "SELECT * FROM SEQUENCE\nWHERE SEQUENCE_CODE = :SEQUENCE_CODE", "SEQUENCE", "Sequence_Code",
     "Description", "TSequenceForm"},
    {"Class Type", "ClassTypeLookupSDS", "SELECT * FROM CLASS_TYPE", "Sequence_Code",
     "ClassTypeSDS",
     "SELECT * FROM CLASS_TYPE\nWHERE SEQUENCE_CODE = :SEQUENCE_CODE\n"
     "AND CLASS_TYPE_CODE = :CLASS_TYPE_CODE",
     "CLASS_TYPE", "Class_Type_Code", "Description", "TClassTypeForm"},
    {"Class", "ClassLookupSDS", "SELECT * FROM CLASS", "Sequence_Code;Class_Type_Code", "ClassSDS",
     "SELECT * FROM CLASS\nWHERE SEQUENCE_CODE = :SEQUENCE_CODE\n"
     "AND CLASS_TYPE_CODE = :CLASS_TYPE_CODE\nAND CLASS_CODE = :CLASS_CODE",
     "CLASS", "Class_Code", "", "TClassSessionForm"},
};

// The dataset is only prepared, not opened. Its owner is the form, and its object name matters
// because the editors bind to it by that name.
TzbvSQLDataSet *educationDataSet(QObject *owner, const char *name, const char *sql)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(QString::fromLatin1(sql));
    return sds;
}

} // namespace

TCustomEducationTreeForm::TCustomEducationTreeForm(QWidget *AOwner) : TTreeChoiceEntryForm(AOwner)
{
    SetCaption(edumsg::STreeCaption);
    // These arrays hold the addresses of the member pointers, so that the loop can assign the
    // members themselves. Index 1, for example, creates ClassTypeLookupSDS and ClassTypeSDS from
    // the "Class Type" entry.
    TzbvSQLDataSet **lookups[] = {&SequenceLookupSDS, &ClassTypeLookupSDS, &ClassLookupSDS};
    TzbvSQLDataSet **edits[] = {&SequenceSDS, &ClassTypeSDS, &ClassSDS};
    for (int i = 0; i < 3; ++i) {
        const EducationTreeLevel &level = EducationTreeLevels[i];
        *lookups[i] = educationDataSet(this, level.lookupName, level.lookupSql);
        (*lookups[i])->SetIndexFieldNames(QString::fromLatin1(level.lookupIndex));
        *edits[i] = educationDataSet(this, level.editName, level.editSql);
        (*edits[i])->TableList().Add(QString::fromLatin1(level.table));
        // Records of the education tree are never deleted from it.
        (*edits[i])->SetDeleteOK(false);
    }
    // A new class starts with its grades marked as not complete.
    ClassSDS->OnNewRecord = [](TDataSet *DataSet) {
        DataSet->FieldByName(QStringLiteral("GRADES_COMPLETE"))->SetAsString(QStringLiteral("F"));
    };
    ClassSDS->AfterOpen = [this](TDataSet *DataSet) { classSDSAfterOpen(DataSet); };
    // The check is attached after opening, when the fields can be found, and again on each later
    // opening. FindField is used so that a result without the column is simply left unchecked.
    ClassTypeSDS->AfterOpen = [this](TDataSet *DataSet) {
        if (TField *code = DataSet->FindField(QStringLiteral("CLASS_TYPE_CODE")))
            code->OnValidate = [this](TField *Sender) { codePictureValidate(Sender); };
    };

    NewClassesTB =
        choiceparts::toolButton(ChoiceToolbar, "NewClassesTB", QStringLiteral("New Classes"));
    NewClassesTB->SetHint(edumsg::SNewClassesHint);
    NewClassesTB->OnClick = [this](TObject *Sender) {
        RunGuarded(this, [this, Sender] { NewClassesTBClick(Sender); });
    };
}

TCustomEducationTreeForm::~TCustomEducationTreeForm() = default;

QString TCustomEducationTreeForm::GetDescriptionFieldName()
{
    return QString();
}

bool TCustomEducationTreeForm::SortClassesBySortOrder()
{
    return false;
}

void TCustomEducationTreeForm::FormCreate(TObject *Sender)
{
    TTreeChoiceEntryForm::FormCreate(Sender);
    TzbvDBTreeView *tree = TreeView();
    // Only a tree with this object name gets the three levels. With another tree, or none, the
    // lookup datasets stay closed and nothing is filled.
    if (!tree || tree->objectName() != QLatin1String("TestTreeView"))
        return;
    TzbvSQLDataSet *lookups[] = {SequenceLookupSDS, ClassTypeLookupSDS, ClassLookupSDS};
    TzbvSQLDataSet *edits[] = {SequenceSDS, ClassTypeSDS, ClassSDS};
    for (int i = 0; i < 3; ++i) {
        const EducationTreeLevel &level = EducationTreeLevels[i];
        lookups[i]->Open();
        TzbvTreeSource *source = tree->Source().Add();
        source->SetDataSetDescription(QString::fromLatin1(level.description));
        source->SetViewDataSet(lookups[i]);
        source->SetEditDataSet(edits[i]);
        source->SetIndexField(QString::fromLatin1(level.indexField));
        source->SetEditFormType(QString::fromLatin1(level.editForm));
        // Sequences and class types have a fixed description and sort field. For classes the two
        // virtual methods decide; with their defaults neither field is set.
        if (i < 2) {
            source->SetDescriptionField(QString::fromLatin1(level.descriptionField));
            source->SetSortField(QStringLiteral("Sort_order"));
        } else {
            const QString description = GetDescriptionFieldName();
            if (!description.isEmpty())
                source->SetDescriptionField(description);
            if (SortClassesBySortOrder())
                source->SetSortField(QStringLiteral("Sort_order"));
        }
    }
    // Loading and filling wait until all three sources have been added, since the levels depend on
    // each other.
    tree->Loaded();
    tree->RefreshData(false);
}

void TCustomEducationTreeForm::FormShow(TObject *Sender)
{
    TTreeChoiceEntryForm::FormShow(Sender);
    // The tree's own delete would override the datasets' refusal: the command goes.
    SetAllowDelete(false);
    for (TzbvSQLDataSet *edit : {SequenceSDS, ClassTypeSDS, ClassSDS})
        edit->SetDeleteOK(false);
}

// Two columns of a class are checked: the class code by its own rule and by the character rule,
// the class type code by the character rule alone.
void TCustomEducationTreeForm::classSDSAfterOpen(TDataSet *DataSet)
{
    if (TField *code = DataSet->FindField(QStringLiteral("CLASS_CODE")))
        code->OnValidate = [this](TField *Sender) { classCodeValidate(Sender); };
    if (TField *type = DataSet->FindField(QStringLiteral("CLASS_TYPE_CODE")))
        type->OnValidate = [this](TField *Sender) { codePictureValidate(Sender); };
}

void TCustomEducationTreeForm::classCodeValidate(TField *Sender)
{
    // The class code's own rule comes first, so its message is the one shown when a code breaks
    // both.
    edu::CheckClassCode(Sender->AsString());
    codePictureValidate(Sender);
}

void TCustomEducationTreeForm::codePictureValidate(TField *Sender)
{
    if (!edu::IsCodeText(Sender->AsString()))
        throw Exception(edumsg::SClassCodeCharacters);
}

void TCustomEducationTreeForm::NewClassesTBClick(TObject *)
{
    // The dialog is destroyed when the pointer goes out of scope, also when ShowModal or the
    // refresh throws.
    std::unique_ptr<TEducationClassMakerForm> maker(TForm::Create<TEducationClassMakerForm>(this));
    if (maker->ShowModal() == mrOk)
        TreeView()->RefreshData(true);
}

TEducationTreeForm::TEducationTreeForm(QWidget *AOwner) : TCustomEducationTreeForm(AOwner) {}
