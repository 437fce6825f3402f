#include "output/CustzbvLetterChoice.h"

#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/Formutil.h"
#include "output/AutoLetterChoice.h"
#include "output/CustzbvMergeProcess.h"
#include "platform/core/Exception.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

using choiceparts::named;

TCustomzbvAutoLetterChoiceForm::TCustomzbvAutoLetterChoiceForm(QWidget *AOwner)
    : TCustomListChoiceEntryForm(AOwner)
{
    const auto dataSet = [this](const char *name, const QString &sql) {
        auto *sds = new TzbvSQLDataSet(this);
        sds->setObjectName(QLatin1String(name));
        sds->SQL().SetText(sql);
        return sds;
    };
    AutoLetterLookupSDS =
        dataSet("AutoLetterLookupSDS", QStringLiteral("Select * from Auto_Letter\n"
                                                      "Order by Auto_Letter_Code"));
    AutoLetterSDS =
        dataSet("AutoLetterSDS", QStringLiteral("Select * from Auto_Letter\n"
                                                "where Auto_Letter_Code=:Auto_Letter_Code"));
    AutoLetterSDS->TableList().Add(QStringLiteral("AUTO_LETTER"));
    TypeLookupSDS = dataSet("TypeLookupSDS", QStringLiteral("select * from Auto_Letter_Type"));
    TypeLookupDS = new TDataSource(this);
    TypeLookupDS->setObjectName(QStringLiteral("TypeLookupDS"));
    TypeLookupDS->SetDataSet(TypeLookupSDS);
    CheckFieldQuery = dataSet("CheckFieldQuery", QStringLiteral("Select * from Auto_Letter"));
    AddFieldQuery = dataSet("AddFieldQuery", QString());
    AddTableQuery = dataSet("AddTableQuery", QString());

    FilterPanel = named<TPanel>(this, "FilterPanel");
    DisplayOneTypeCheck = named<TCheckBox>(FilterPanel, "DisplayOneTypeCheck");
    TypeLookup = named<TDBLookupComboBox>(FilterPanel, "TypeLookup");
    MergeTypeGroup = named<TRadioGroup>(FilterPanel, "MergeTypeGroup");

    LetterMenu = new TPopupMenu(this);
    LetterMenu->setObjectName(QStringLiteral("LetterMenu"));
    EditSourceDocument1 = NewItem(this, QStringLiteral("&Edit Source Document"),
                                  QStringLiteral("EditSourceDocument1"));
    PrintMergedDocuments1 = NewItem(this, QStringLiteral("&Print Merged Documents"),
                                    QStringLiteral("PrintMergedDocuments1"));
    PreviewMergedDocuments1 = NewItem(this, QStringLiteral("Pre&view Merged Documents"),
                                      QStringLiteral("PreviewMergedDocuments1"));
    EmailMessage1 =
        NewItem(this, QStringLiteral("Email &Message"), QStringLiteral("EmailMessage1"));
    EmailMergedDocuments1 = NewItem(this, QStringLiteral("&Email Merged Documents"),
                                    QStringLiteral("EmailMergedDocuments1"));
    for (TMenuItem *item : {EditSourceDocument1, PrintMergedDocuments1, PreviewMergedDocuments1,
                            EmailMessage1, EmailMergedDocuments1})
        LetterMenu->Items()->Add(item);
    LetterTB = choiceparts::toolButton(ChoiceToolbar, "LetterTB", QStringLiteral("Send"));
    LetterTB->SetStyle(tbsDropDown);
    LetterTB->SetDropdownMenu(LetterMenu);

    DBListViewer->SetDataSetDescription(QStringLiteral("Automatic Letter"));
    DBListViewer->SetViewDataSet(AutoLetterLookupSDS);
    DBListViewer->SetEditDataSet(AutoLetterSDS);
    DBListViewer->SetIndexField(QStringLiteral("Auto_Letter_Code"));
    DBListViewer->SetDisplayFields(
        TStringList({QStringLiteral("Description"), QStringLiteral("Auto_Letter_Type_Code"),
                     QStringLiteral("Merge_Type"), QStringLiteral("Next_Print_Date")}));
}

TCustomzbvAutoLetterChoiceForm::~TCustomzbvAutoLetterChoiceForm() = default;

void TCustomzbvAutoLetterChoiceForm::SetDatabaseName(const QString &Value)
{
    FDatabaseName = Value;
}

void TCustomzbvAutoLetterChoiceForm::FormCreate(TObject *Sender)
{
    TCustomListChoiceEntryForm::FormCreate(Sender);
}

void TCustomzbvAutoLetterChoiceForm::FormShow(TObject *Sender)
{
    TCustomListChoiceEntryForm::FormShow(Sender);
}

void TCustomzbvAutoLetterChoiceForm::FormClose(TObject *Sender, TCloseAction &Action)
{
    TCustomListChoiceEntryForm::FormClose(Sender, Action);
}

void TCustomzbvAutoLetterChoiceForm::StartMerge(TfmsMergeOptions) {}

void TCustomzbvAutoLetterChoiceForm::SendEMailMessage(bool) {}

bool TCustomzbvAutoLetterChoiceForm::SetMergeMenuAndButtons()
{
    return false;
}

void TCustomzbvAutoLetterChoiceForm::LetterMenuPopup(TObject *) {}

void TCustomzbvAutoLetterChoiceForm::ResetLetterDisplay() {}

void TCustomzbvAutoLetterChoiceForm::SetDetailFormMergeFormat() {}

void TCustomzbvAutoLetterChoiceForm::LetterTBClick(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::EditSourceDocument1Click(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::PrintMergedDocuments1Click(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::PreviewMergedDocuments1Click(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::EmailMessage1Click(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::EmailMergedDocuments1Click(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::DisplayOneTypeCheckClick(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::TypeLookupCloseUp(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::MergeTypeGroupClick(TObject *) {}
void TCustomzbvAutoLetterChoiceForm::AutoLetterSDSNewRecord(TDataSet *) {}

QString TCustomzbvAutoLetterChoiceForm::CreateMergeDocumentsNotes()
{
    return QString();
}

bool TCustomzbvAutoLetterChoiceForm::ShouldExecuteDocumentMerge()
{
    return true;
}

bool TCustomzbvAutoLetterChoiceForm::MergeFormNeedsWordCheck()
{
    return true;
}

void TCustomzbvAutoLetterChoiceForm::CheckAutoLetterTable() {}

TCustomzbvMergeProcessForm &TCustomzbvAutoLetterChoiceForm::MergeForm()
{
    auto *form = dynamic_cast<TCustomzbvMergeProcessForm *>(MergeProcessForm.get());
    if (!form)
        throw Exception(QStringLiteral("Feature not enabled"));
    return *form;
}

QString TCustomzbvAutoLetterChoiceForm::SelectedCode() const
{
    TListItem *item = DBListViewer->Selected();
    return item ? item->Caption() : QString();
}

namespace output {
void InstallAutoLetterForms()
{
    RegisterFormType<TAutoLetterChoiceForm>();
}
} // namespace output
