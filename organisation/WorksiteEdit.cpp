/*
 * Builds the worksite editor in code: header texts, a basic page and an address page, with the
 * fields bound to columns through DetailEditSource. The constructor only names the columns; the
 * data arrives in FormCreate, which looks up WorksiteSDS on the open employer tree. The editor
 * therefore works on the tree's own dataset, not on a copy.
 */
#include "organisation/WorksiteEdit.h"

#include "controls/CSPC.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "processes/FormParts.h"

using choiceparts::named;
using processes::LabelledControl;

TCustomWorksiteEditForm::TCustomWorksiteEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(QStringLiteral("Worksites"));
    resize(560, 360);
    DBText1->SetDataField(QStringLiteral("WORKSITE_CODE"));
    DBText2->SetDataField(QStringLiteral("WORKSITE_DESCRIPTION"));
    EmployerText = named<TDBText>(TopPanel, "EmployerText");
    EmployerText->SetDataSource(DetailEditSource);
    EmployerText->SetDataField(QStringLiteral("EMPLOYER_CODE"));
    EmployerText->SetBounds(380, 8, 150, 16);

    QWidget *page = BasicSheet;
    // One source serves the edits of both pages, so setting its dataset once in FormCreate reaches
    // them all.
    TDataSource *s = DetailEditSource;
    // The closing numbers are left, top and width: 8 + 150 ends at 158, and the next field starts
    // at 166, a gap of 8.
    EmployerCodeEdit = LabelledControl<TDBEdit>(page, "EmployerCodeEdit", s, "EMPLOYER_CODE",
                                                QStringLiteral("Employer Code"), 8, 8, 150);
    WorksiteCodeEdit = LabelledControl<TDBEdit>(page, "WorksiteCodeEdit", s, "WORKSITE_CODE",
                                                QStringLiteral("Worksite Code"), 166, 8, 150);
    DescriptionEdit = LabelledControl<TDBEdit>(page, "DescriptionEdit", s, "WORKSITE_DESCRIPTION",
                                               QStringLiteral("Description"), 8, 56, 360);
    // Shown as "Contact", but stored in UNION_REPRESENTATIVE.
    ContactEdit = LabelledControl<TDBEdit>(page, "ContactEdit", s, "UNION_REPRESENTATIVE",
                                           QStringLiteral("Contact"), 8, 104, 360);

    AddressSheet = new TcsTabSheet(PageControl1);
    AddressSheet->setObjectName(QStringLiteral("AddressSheet"));
    AddressSheet->SetCaption(QStringLiteral("Address"));
    Address1Edit = LabelledControl<TDBEdit>(AddressSheet, "Address1Edit", s, "ADDRESS_1",
                                            QStringLiteral("Address1"), 8, 8, 360);
    Address2Edit = LabelledControl<TDBEdit>(AddressSheet, "Address2Edit", s, "ADDRESS_2",
                                            QStringLiteral("Address2"), 8, 56, 360);
    // City, State and Zip share one row that ends level with the address lines: 274 + 94 = 368 = 8
    // + 360.
    CityEdit = LabelledControl<TDBEdit>(AddressSheet, "CityEdit", s, "CITY", QStringLiteral("City"),
                                        8, 104, 200);
    StateEdit = LabelledControl<TDBEdit>(AddressSheet, "StateEdit", s, "STATE_PROV",
                                         QStringLiteral("State"), 216, 104, 50);
    ZipEdit = LabelledControl<TDBEdit>(AddressSheet, "ZipEdit", s, "ZIP_POSTAL_CODE",
                                       QStringLiteral("Zip"), 274, 104, 94);
}

void TCustomWorksiteEditForm::FormCreate(TObject *Sender)
{
    TDetailEntryForm::FormCreate(Sender);
    // With no employer tree open, or no WorksiteSDS on it, the source keeps whatever dataset it
    // already had.
    if (TForm *tree = TFormUtility::GetForm(QStringLiteral("TEmployerChoiceForm")))
        if (auto *worksite = tree->findChild<TzbvSQLDataSet *>(QStringLiteral("WorksiteSDS")))
            DetailEditSource->SetDataSet(worksite);
}

void InstallWorksiteForms()
{
    RegisterFormType<TWorksiteEditForm>();
}
