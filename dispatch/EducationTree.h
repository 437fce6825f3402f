#pragma once

// The education tree: sequences, their class types and the class types' classes, each level
// opened in its own editor (sequence form, class type form, class form), and the class maker
// that creates the classes of one period for several class types at once.

#include "framework/TreeChoiceEntry.h"

#include <functional>

class TToolButton;
class TzbvSQLDataSet;
class TField;
class TDataSet;

namespace fb {
class Attachment;
}

namespace dispatch::education {
/// True when the user may change what grades-complete classes hold and move records between
/// sequences: the administrator role, or what a test put in its place.
bool UserIsAdministrator();
/// Replaces the administrator check (tests); an empty function restores the role check.
void SetAdministratorCheck(std::function<bool()> check);
/// True while the dataset is in edit or insert state.
bool IsEditing(const TDataSet *DataSet);
/// The attachment that takes the main database's writes.
fb::Attachment &EducationAttachment();
} // namespace dispatch::education

/// The tree of sequences, class types and classes. The editors bind to its edit datasets by
/// name (`SequenceSDS`, `ClassTypeSDS`, `ClassSDS`); none of them allows deletes.
class TCustomEducationTreeForm : public TTreeChoiceEntryForm
{
    Q_OBJECT

public:
    explicit TCustomEducationTreeForm(QWidget *AOwner = nullptr);
    ~TCustomEducationTreeForm() override;

    /// The description field of the class level (empty: the class code alone).
    virtual QString GetDescriptionFieldName();
    /// Whether classes are ordered by a sort field.
    virtual bool SortClassesBySortOrder();

    /// "New Classes": the class maker, then a refreshed tree when it closed with OK.
    void NewClassesTBClick(TObject *Sender);

    TzbvSQLDataSet *SequenceLookupSDS;
    TzbvSQLDataSet *SequenceSDS;
    TzbvSQLDataSet *ClassTypeLookupSDS;
    TzbvSQLDataSet *ClassTypeSDS;
    TzbvSQLDataSet *ClassLookupSDS;
    TzbvSQLDataSet *ClassSDS;
    TToolButton *NewClassesTB;

protected:
    /// Gives the tree its three levels (view datasets opened), loads and fills it.
    void FormCreate(TObject *Sender) override;
    /// After the role's rights are applied the edit datasets again refuse deletes.
    void FormShow(TObject *Sender) override;

private:
    void classSDSAfterOpen(TDataSet *DataSet);
    void classCodeValidate(TField *Sender);
    void codePictureValidate(TField *Sender);
};

/// The education tree of this edition.
class TEducationTreeForm : public TCustomEducationTreeForm
{
    Q_OBJECT

public:
    explicit TEducationTreeForm(QWidget *AOwner = nullptr);
};
