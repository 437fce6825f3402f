/*
 * Runs the grievance search form: the constructor installs the SELECT, binds six edits to result
 * columns and sets up the grid, and the create and show steps read the settings for government IDs
 * after their inherited step. IsCanada then shapes the ID label and edit at show, while
 * EncryptedSSN is used when an ID value is converted for the search. Closing or hiding the form
 * stores the active control.
 */
#include "framework/CustzbvGrievSearch.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvQuery.h"
#include "framework/EntitySearchSupport.h"
#include "framework/core/EntitySearchRules.h"
#include "framework/csPropertySaver.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QHideEvent>

// The outer join keeps a grievance whose main grievant is null or matches no member; its Member
// columns then come back null.
QString GrievSearchSQL()
{
    return QStringLiteral(
        "SELECT Grievance.Initial_Grievance_Code, Grievance.Formal_Grievance_Code,\n"
        "Grievance.Grievance_Table_ID, Grievance.Grievance_Code,\n"
        "Grievance.Main_Grievant_Member_Table_ID, Grievance.Filing_Date,\n"
        "Grievance.Violation_Timestamp, Member.Member_ID, Member.Last_Name,\n"
        "Member.First_Name, Member.MI\n"
        "FROM Grievance Grievance\n"
        "LEFT OUTER JOIN Member ON ( "
        "Grievance.Main_Grievant_Member_Table_ID=Member.Member_Table_ID)");
}

TCustomzbvGrievSearchForm::TCustomzbvGrievSearchForm(QWidget *AOwner) : TzbvSearchForm(AOwner)
{
    using entitysearch::AddSearchEdit;
    setObjectName(QStringLiteral("zbvGrievSearchForm"));
    LocalSearchQuery->SQL().SetText(GrievSearchSQL());
    // The label is kept in GrievanceIDLabel because FormShow adapts it together with the edit;
    // "SSN" is only the starting caption.
    GrievanceIDEdit = AddSearchEdit(this, "GrievanceIDEdit", QStringLiteral("SSN"),
                                    QStringLiteral("MEMBER_ID"), 16, &GrievanceIDLabel);
    LastNameEdit = AddSearchEdit(this, "LastNameEdit", QStringLiteral("Last Name"),
                                 QStringLiteral("LAST_NAME"), 44);
    FirstNameEdit = AddSearchEdit(this, "FirstNameEdit", QStringLiteral("First Name"),
                                  QStringLiteral("FIRST_NAME"), 72);
    MIEdit = AddSearchEdit(this, "MIEdit", QStringLiteral("MI"), QStringLiteral("MI"), 100);
    InitialGrievEdit =
        AddSearchEdit(this, "InitialGrievEdit", QStringLiteral("Initial Griev #"),
                      QStringLiteral("INITIAL_GRIEVANCE_CODE"), 128, &InitialGrievLabel);
    FormalGrievEdit =
        AddSearchEdit(this, "FormalGrievEdit", QStringLiteral("Formal Griev #"),
                      QStringLiteral("FORMAL_GRIEVANCE_CODE"), 156, &FormalGrievLabel);
    zbvdbGrid1->SetSelected(
        {QStringLiteral("MEMBER_ID\t11\tSSN"), QStringLiteral("LAST_NAME\t15\tLAST NAME"),
         QStringLiteral("FIRST_NAME\t12\tFIRST NAME"), QStringLiteral("MI\t2\tMI"),
         QStringLiteral("GRIEVANCE_CODE\t12\tGriev #"),
         QStringLiteral("FILING_DATE\t10\tFiling Date"),
         QStringLiteral("VIOLATION_TIMESTAMP\t16\tViolation Date")});
    PropertySaver1->SetItems({QStringLiteral("zbvGrievSearchForm.ActiveControl")});
}

// Called at create and again at each show, so a setting changed while the form was hidden takes
// effect when it is next shown.
void TCustomzbvGrievSearchForm::readGovIdSettings()
{
    EncryptedSSN = MainWindowEncryptedSSN();
    IsCanada = entitysearch::GrievSearchIsCanada(entitysearch::MemberIDMaskOption());
}

void TCustomzbvGrievSearchForm::FormCreate()
{
    TzbvSearchForm::FormCreate();
    readGovIdSettings();
}

void TCustomzbvGrievSearchForm::FormShow()
{
    TzbvSearchForm::FormShow();
    readGovIdSettings();
    entitysearch::ApplyGovIdPresentation(GrievanceIDLabel, GrievanceIDEdit, IsCanada);
    entitysearch::DefineResultFields(this);
}

QString TCustomzbvGrievSearchForm::GetEncryptedSSNValue(const QString &Value)
{
    return entitysearch::EncryptedSSNValue(EncryptedSSN, Value);
}

void TCustomzbvGrievSearchForm::FormClose(TCloseAction &Action)
{
    TzbvSearchForm::FormClose(Action);
    entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}

void TCustomzbvGrievSearchForm::hideEvent(QHideEvent *event)
{
    TzbvSearchForm::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimized, and does
    // not end the search, so nothing is stored then.
    if (!event->spontaneous())
        entitysearch::StoreActiveControl(this, entitysearch::FirstSearchEdit(this));
}
