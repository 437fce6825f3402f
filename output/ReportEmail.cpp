/*
 * Builds a dialog that gathers a file type and a list of name and address rows for a report
 * e-mail. The rows sit in a client dataset created in the constructor, and the grid and the
 * navigator share one data source over it, so rows typed by hand and rows added by code appear
 * together. Each Add button runs a lookup dialog whose selection callback hands the chosen row to
 * AddRecipient, the one place where this code writes recipients. Nothing is sent here: the results
 * are FileTypeValue and the rows left in the dataset.
 */
#include "output/ReportEmail.h"

#include "controls/zbvDBNav.h"
#include "data/core/zbvClientDataSet.h"
#include "framework/core/CustomForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "output/core/ReportCatalogue.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/StdCtrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace rmmsg = output::report_manager_messages;

namespace {

// The text is what the user sees in the list; the value travels with it as item data and is what
// FileTypeValue returns.
struct FileType
{
    const char *text;
    const char *value;
};

// The order here is the order in the list. Choosing "PDF File" gives the value "PDFFile".
const FileType fileTypes[] = {{"Text File / CSV File", "TextFile"}, {"PDF File", "PDFFile"},
                              {"Rich Text File (RTF)", "RTFFile"},  {"Excel File", "ExcelFile"},
                              {"Archive File", "ArchiveFile"},      {"HTML File", "HTMLFile"}};

// Gives an empty string for a null row, a column the row lacks or a null value, so callers can ask
// for a column by name without checking first.
QString fieldText(TDataSet *row, const QString &name)
{
    TField *field = row ? row->FindField(name) : nullptr;
    return field && !field->IsNull() ? field->AsString().trimmed() : QString();
}

} // namespace

TReportEmailDlg::TReportEmailDlg(QWidget *AOwner) : TScaledForm(AOwner)
{
    setObjectName(QStringLiteral("ReportEmailDlg"));
    SetCaption(rmmsg::SEmailCaption);
    resize(620, 380);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new TLabel(this);
    label->SetCaption(QStringLiteral("File Type:"));
    FileTypeCombo = new TComboBox(this);
    FileTypeCombo->setObjectName(QStringLiteral("FileTypeCombo"));
    for (const FileType &type : fileTypes)
        FileTypeCombo->addItem(QLatin1String(type.text), QLatin1String(type.value));
    top->addWidget(label);
    top->addWidget(FileTypeCombo, 1);
    auto *allow = new TCheckBox(this);
    allow->setObjectName(QStringLiteral("AllowEditCheck"));
    allow->SetCaption(QStringLiteral("Allow edit before sending"));
    allow->hide();
    AllowEditCheck = allow;
    outer->addLayout(top);

    // The navigator works on the program's own client datasets.
    RecipientCDS = new TzbvClientDataSet(this);
    RecipientCDS->setObjectName(QStringLiteral("RecipientCDS"));
    // Both definitions must come before CreateDataSet, because the FieldByName calls below look up
    // the fields it makes from them. AddRecipient cuts names to the size of 50 given here, so
    // change the two together.
    RecipientCDS->FieldDefs().Add(QStringLiteral("FullName"), ftString, 50);
    RecipientCDS->FieldDefs().Add(QStringLiteral("EMail"), ftString, 255);
    RecipientCDS->CreateDataSet();
    RecipientCDS->FieldByName(QStringLiteral("FullName"))
        ->SetDisplayLabel(QStringLiteral("Recipient Name"));
    RecipientCDS->FieldByName(QStringLiteral("EMail"))
        ->SetDisplayLabel(QStringLiteral("e-mail address"));
    RecipientSource = new TDataSource(this);
    RecipientSource->SetDataSet(RecipientCDS);

    auto *buttons = new QHBoxLayout;
    RecipientNavigator = new TzbvDBNavigator(this);
    RecipientNavigator->setObjectName(QStringLiteral("RecipientNavigator"));
    RecipientNavigator->SetDataSource(RecipientSource);
    RecipientNavigator->setFixedHeight(25);
    RecipientNavigator->setMinimumWidth(330);
    buttons->addWidget(RecipientNavigator);
    // The helper is used only inside the constructor, so it may capture by reference. The click
    // handler lives as long as the button and therefore copies the method pointer.
    const auto button = [&](const char *name, const QString &caption,
                            void (TReportEmailDlg::*click)()) {
        auto *b = new TButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->OnClick = [this, click](TObject *) { (this->*click)(); };
        buttons->addWidget(b);
        return b;
    };
    AddMemberButton =
        button("AddMemberButton", QStringLiteral("Add Member"), &TReportEmailDlg::AddMemberClick);
    AddDirectoryButton = button("AddDirectoryButton", QStringLiteral("Add from Directory"),
                                &TReportEmailDlg::AddDirectoryClick);
    AddEmployerButton = button("AddEmployerButton", QStringLiteral("Add Employer"),
                               &TReportEmailDlg::AddEmployerClick);
    // The button is wired like the other two but starts hidden; AddEmployerClick can still be
    // called directly.
    AddEmployerButton->hide();
    buttons->addStretch(1);
    outer->addLayout(buttons);

    auto *recipients = new TLabel(this);
    recipients->SetCaption(QStringLiteral("Recipients"));
    outer->addWidget(recipients);
    RecipientGrid = new TDBGrid(this);
    RecipientGrid->setObjectName(QStringLiteral("RecipientGrid"));
    RecipientGrid->SetDataSource(RecipientSource);
    outer->addWidget(RecipientGrid, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKButton = new TButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetCaption(QStringLiteral("OK"));
    OKButton->setToolTip(QStringLiteral("Create e-mail"));
    // OK and Cancel have no click handlers; each carries only its modal result.
    OKButton->SetModalResult(mrOk);
    CancelButton = new TButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetCaption(QStringLiteral("Cancel"));
    CancelButton->SetModalResult(mrCancel);
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    outer->addLayout(bottom);
}

TReportEmailDlg::~TReportEmailDlg() = default;

// Recreates the dataset only when it is closed, so recipients added before the dialog is shown are
// kept.
void TReportEmailDlg::FormShow()
{
    TScaledForm::FormShow();
    if (!RecipientCDS->Active())
        RecipientCDS->CreateDataSet();
}

// Copies values out of the row without moving or changing it. A person with FIRST_NAME "Ann" and
// LAST_NAME "Lee" becomes "Ann Lee", while an employer takes EMPLOYER_NAME alone. Duplicates are
// not looked for, so choosing the same row twice adds two recipients.
void TReportEmailDlg::AddRecipient(TDataSet *Row, const QString &AddressField, bool Employer)
{
    if (!RecipientCDS->Active())
        RecipientCDS->CreateDataSet();
    const QString name = Employer
                             ? fieldText(Row, QStringLiteral("EMPLOYER_NAME"))
                             : fieldText(Row, QStringLiteral("FIRST_NAME")) + QLatin1Char(' ') +
                                   fieldText(Row, QStringLiteral("LAST_NAME"));
    RecipientCDS->Insert();
    // A name of 60 characters loses its last 10 here to fit the field.
    RecipientCDS->FieldByName(QStringLiteral("FullName"))->SetAsString(name.left(50));
    RecipientCDS->FieldByName(QStringLiteral("EMail"))->SetAsString(fieldText(Row, AddressField));
    RecipientCDS->Post();
}

// The chosen row arrives through the callback, and the result of Execute is ignored. The callback
// has to be set before Execute, since the lookup is a local that ends with this method.
void TReportEmailDlg::AddMemberClick()
{
    TzbvDBLookupDlg lookup;
    lookup.SetCaption(rmmsg::SAddMemberCaption);
    lookup.SetDataBaseName(framework::MainDatabaseName);
    lookup.SetSearchFormType(sfMember);
    lookup.SetDialogType(dtModal);
    lookup.SetDefaultMatchType(dmtBeginning);
    lookup.SetSearchAction(saDoNothing);
    lookup.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *row) {
        AddRecipient(row, QStringLiteral("HOME_E_MAIL"));
    };
    lookup.Execute();
}

// Works like AddMemberClick, but picks the search form by class name and reads the address from
// E_MAIL instead of HOME_E_MAIL.
void TReportEmailDlg::AddDirectoryClick()
{
    TzbvDBLookupDlg lookup;
    lookup.SetCaption(rmmsg::SAddDirectoryCaption);
    lookup.SetDataBaseName(framework::MainDatabaseName);
    lookup.SetSearchFormClassName(QStringLiteral("TzbvDirectorySearchForm"));
    lookup.SetDialogType(dtModal);
    lookup.SetSearchAction(saDoNothing);
    lookup.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *row) {
        AddRecipient(row, QStringLiteral("E_MAIL"));
    };
    lookup.Execute();
}

// Passes true to AddRecipient so that the name comes from EMPLOYER_NAME; the address column is the
// same as for the directory.
void TReportEmailDlg::AddEmployerClick()
{
    TzbvDBLookupDlg lookup;
    lookup.SetCaption(rmmsg::SEmployerSearchCaption);
    lookup.SetDataBaseName(framework::MainDatabaseName);
    lookup.SetSearchFormClassName(QStringLiteral("TzbvEmployerSearchForm"));
    lookup.SetDialogType(dtModal);
    lookup.SetSearchAction(saDoNothing);
    lookup.OnAfterRecordSelection = [this](TzbvDBLookupDlg *, TDataSet *row) {
        AddRecipient(row, QStringLiteral("E_MAIL"), true);
    };
    lookup.Execute();
}

// With nothing selected the index is -1, the item data is invalid and the answer is an empty
// string.
QString TReportEmailDlg::FileTypeValue() const
{
    return FileTypeCombo->itemData(FileTypeCombo->currentIndex()).toString();
}
