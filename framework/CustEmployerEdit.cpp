/*
 * Lays out six captioned boxes for one employer and ties them to the edit dataset of the employer
 * tree that is open. The constructor only notes the column name of each box; binding waits for
 * FormShow, which finds the dataset by searching the open forms. Each show repeats the search and
 * the column test, so the boxes follow the dataset's state at that moment.
 */
#include "framework/CustEmployerEdit.h"

#include "controls/CSPC.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/CustEmployerChoice.h"
#include "framework/core/ChoiceServices.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

using namespace framework::choice_messages;

namespace {

/// An edit with its caption above it; the edit's field name is kept until the form binds it.
TDBEdit *labelledEdit(QWidget *parent, const char *name, const QString &caption,
                      const QString &field, int top, TLabel *&label)
{
    auto *edit = new TDBEdit(parent);
    edit->setObjectName(QLatin1String(name) + QStringLiteral("Edit"));
    edit->SetBounds(120, top, 240, 23);
    // Kept as a dynamic property and not as the data field, so bindEdit can test the column first
    // and still knows its name after clearing the data field.
    edit->setProperty("EmployerField", field);
    label = new TLabel(parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    label->SetCaption(caption);
    // The label spans 8 to 116 and the box starts at 120, so the two share a row.
    label->SetBounds(8, top + 4, 108, 16);
    label->SetFocusControl(edit);
    return edit;
}

/// The open employer tree, or nullptr.
TCustomEmployerChoiceForm *openEmployerTree()
{
    // The first match in screen order wins, and the cast also accepts descendants such as
    // TEmployerChoiceForm.
    for (TForm *form : Screen->Forms())
        if (auto *tree = qobject_cast<TCustomEmployerChoiceForm *>(form))
            return tree;
    return nullptr;
}

} // namespace

TCustomEmployerEditForm::TCustomEmployerEditForm(QWidget *AOwner) : TDetailEntryForm(AOwner)
{
    SetCaption(SEmployersCaption);
    DBText1->SetDataField(QStringLiteral("EMPLOYER_CODE"));
    DBText2->SetDataField(QStringLiteral("EMPLOYER_NAME"));
    EmployerCodeEdit = labelledEdit(BasicSheet, "EmployerCode", QStringLiteral("Employer Code"),
                                    QStringLiteral("EMPLOYER_CODE"), 12, EmployerCodeLabel);
    EmployerNameEdit = labelledEdit(BasicSheet, "EmployerName", QStringLiteral("Employer Name"),
                                    QStringLiteral("EMPLOYER_NAME"), 42, EmployerNameLabel);
    ContactEdit = labelledEdit(BasicSheet, "Contact", QStringLiteral("Contact"),
                               QStringLiteral("CONTACT"), 72, ContactLabel);
    Phone1Edit = labelledEdit(BasicSheet, "Phone1", QStringLiteral("Phone 1"),
                              QStringLiteral("PHONE_1"), 102, Phone1Label);
    Phone2Edit = labelledEdit(BasicSheet, "Phone2", QStringLiteral("Phone 2"),
                              QStringLiteral("PHONE_2"), 132, Phone2Label);
    FaxEdit = labelledEdit(BasicSheet, "Fax", QStringLiteral("FAX"), QStringLiteral("FAX"), 162,
                           FaxLabel);
}

TCustomEmployerEditForm::~TCustomEmployerEditForm() = default;

void TCustomEmployerEditForm::bindEdit(TDBEdit *Edit)
{
    // An employer table without the column leaves its box empty and closed to typing.
    const QString field = Edit->property("EmployerField").toString();
    TDataSet *dataSet = DetailEditSource->DataSet();
    // A missing dataset, a closed one and an absent column are tested in that order, so FindField
    // is called only on an open dataset.
    const bool present = dataSet && dataSet->Active() && dataSet->FindField(field);
    Edit->SetDataSource(present ? DetailEditSource : nullptr);
    Edit->SetDataField(present ? field : QString());
    Edit->SetEnabled(present);
}

void TCustomEmployerEditForm::FormShow(TObject *Sender)
{
    TDetailEntryForm::FormShow(Sender);
    // Has to precede the loop, since bindEdit takes the dataset from DetailEditSource. With no
    // tree open, the source keeps whatever dataset it had.
    if (TCustomEmployerChoiceForm *tree = openEmployerTree())
        DetailEditSource->SetDataSet(tree->EmployerSDS);
    for (TDBEdit *edit :
         {EmployerCodeEdit, EmployerNameEdit, ContactEdit, Phone1Edit, Phone2Edit, FaxEdit})
        bindEdit(edit);
}

TEmployerEditForm::TEmployerEditForm(QWidget *AOwner) : TCustomEmployerEditForm(AOwner)
{
    SetHelpContext(31510);
    SetCaption(SEmployersCaption);
}
