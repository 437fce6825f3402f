/*
 * Adapts the general code-table editor to this edition. The constructor hands the base class the
 * tree of tables to offer, and two overrides treat single tables differently before passing the
 * rest on to the base class. Both overrides compare table names without regard to case, since the
 * tree itself mixes spellings such as Note_Type_Code and PHONE_TYPE_CODE.
 */
#include "framework/LookupEntry.h"

#include "data/core/zbvSQLDataSet.h"
#include "framework/Formutil.h"

TLookupEntryForm::TLookupEntryForm(QWidget *AOwner) : TCustomLookupEntryForm(AOwner)
{
    SetTreeEntries(EditionTree());
}

// Builds the tree anew on each call, as a list of categories with their leaves. Each leaf is a
// caption followed by a name in parentheses, for example "Vessel (EMPLOYER_VESSEL)"; a new leaf
// should keep that form.
std::vector<TCustomLookupEntryForm::TTreeEntry> TLookupEntryForm::EditionTree()
{
    auto s = [](const char *text) { return QString::fromLatin1(text); };
    return {
        {s("Member"),
         {s("Member Division (Member_Division_Code)"), s("Member Status (Member_Status_Code)"),
          s("Member Type (Member_Type_Code)"), s("Dues Type (Dues_Type_Code)"),
          s("Working Position (WORKING_POSITION)"), s("Port Code (PORT_CODE)"),
          s("Name Prefix (Prefix)"), s("Name Suffix (Suffix)"), s("School Code (SCHOOL_CODE)"),
          s("Krq Employee Type (KRQ_EMPLOYEE_TYPE)"), s("Endorsements (ENDORSEMENT_CODE)"),
          s("Gender (GENDER_LOOKUP)"), s("Race (ETHNIC_CODE)")}},
        {s("Financial"),
         {s("Payment Group (Payment_Type_Group)"), s("Payment Type (Payment_Type)"),
          s("Payment Source (PAYMENT_SOURCE)"), s("Trans Batch Type (Transaction_Batch_Type)")}},
        {s("Company"),
         {s("Company (EMPLOYER)"), s("Office Position Title (Office_Title)"),
          s("Office Type (Office_Type_Code)"), s("Vessel (EMPLOYER_VESSEL)")}},
        {s("Contact"),
         {s("Address Source (Address_Source_Code)"), s("Address Status (Address_Status_Code)"),
          s("State (State)"), s("Country (Country)"), s("Phone Type (PHONE_TYPE_CODE)")}},
        {s("Union"), {s("Staff (Staff)"), s("Union Office (Union_Office)")}},
        {s("Misc"),
         {s("Audit Fields (Audit_Fields)"), s("Categories (CATEGORY_CODE)"),
          s("Category Type (Category_Type_Code)"), s("Committee Status (Committee_Status_Code)"),
          s("Committee Type (Committee_Type_Code)"), s("Letter Type (Auto_Letter_Type)"),
          s("Note Type (Note_Type_Code)"), s("Krq Position (OFFICE_TITLE)")}},
        {s("Dispatch"), {s("Dispatch List (BOOK_NAME)")}},
        {s("OffShore"), {s("Ratings (OFFSHORE_RATINGS)")}},
        {s("Grievance"),
         {s("Status (Grievance_Status_Code)"), s("Type (Grievance_Type)"),
          s("Outcome (Grievance_Outcome_Code)"), s("Violation (Grievance_Violation)"),
          s("Remedy (Grievance_Remedy)"), s("Event Status (Grievance_Event_Status)"),
          s("Category (Griev_Cat_Code)")}},
    };
}

// The answer for the note-type table is false whatever the field, so FieldName matters only for
// the other tables, where the base class decides.
bool TLookupEntryForm::UseCheckBoxControls(const QString &TableName, const QString &FieldName)
{
    if (TableName.compare(QStringLiteral("NOTE_TYPE_CODE"), Qt::CaseInsensitive) == 0)
        return false;
    return TCustomLookupEntryForm::UseCheckBoxControls(TableName, FieldName);
}

// The employer table gets a fixed column list in place of the base class's statement, so a column
// added to that table does not appear in the editor until it is named here.
void TLookupEntryForm::SetLookupSDSSQL(const QString &TableName)
{
    if (TableName.compare(QStringLiteral("EMPLOYER"), Qt::CaseInsensitive) == 0) {
        // The old text is cleared first because Add appends; otherwise the new SELECT would follow
        // the previous statement.
        LookupSDS->SQL().Clear();
        LookupSDS->SQL().Add(QStringLiteral("SELECT EMPLOYER_CODE, EMPLOYER_NAME, DIVISION_CODE, "
                                            "BALANCE_ADJUSTMENT_CODE, INACTIVE_RECORD, "
                                            "COMPANY_REQUEST_REQUIRED FROM ") +
                             TableName);
        // Returning here keeps the base class from replacing the statement just set.
        return;
    }
    TCustomLookupEntryForm::SetLookupSDSSQL(TableName);
}

// Nothing in this code calls it by itself; the program has to do so before the form is opened by
// its registered type.
void RegisterLookupEntryForm()
{
    RegisterFormType<TLookupEntryForm>();
}
