/*
 * Shows online applications that are not yet linked to a member and turns the chosen one into a
 * member record. RefreshDatasets loads the submission list and hooks its scroll event, so each
 * move to another row makes refreshDetails rebuild the answers grid. The import button passes
 * those same loaded answers to PrepareMemberData, and TFormStackReviewImport then creates or
 * updates the member. Both grids read datasets the form owns, so a source is detached before its
 * dataset is replaced or freed.
 */
#include "imports/FormStack.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilGovId.h"
#include "imports/core/ConfigurationSql.h"
#include "members/core/MemberWrite.h"
#include "platform/core/EnvironmentService.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/MAIN.h"

using namespace formstackreview_messages;
using namespace formstackreview_sql;

namespace {

template <class T> T *reviewControl(QWidget *parent, const char *name)
{
    auto *control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// Shows one column again after the caller has hidden them all. A name the dataset lacks is passed
// over, and an empty title leaves the field's own label in place.
void reviewColumn(TDataSet *dataset, const char *name, const QString &title, int width)
{
    TField *field = dataset->FindField(QLatin1String(name));
    if (!field)
        return;
    field->SetVisible(true);
    if (!title.isEmpty())
        field->SetDisplayLabel(title);
    field->SetDisplayWidth(width);
}

} // namespace

TCustFormStackForm::TCustFormStackForm(QWidget *AOwner) : TForm(AOwner)
{
    SetCaption(SCaption);
    SetClientWidth(840);
    SetClientHeight(500);

    auto *buttons = reviewControl<TPanel>(this, "ButtonPanel");
    buttons->SetBevelOuter(bvNone);
    buttons->SetAlign(alBottom);
    buttons->SetHeight(44);
    CreateMemberButton = reviewControl<TButton>(buttons, "CreateMemberButton");
    CreateMemberButton->SetCaption(QStringLiteral("Import Member"));
    CreateMemberButton->SetBounds(8, 8, 130, 28);
    DeleteBtn = reviewControl<TButton>(buttons, "DeleteBtn");
    DeleteBtn->SetCaption(QStringLiteral("Delete Submission"));
    DeleteBtn->SetBounds(146, 8, 140, 28);
    ReportBtn = reviewControl<TButton>(buttons, "ReportBtn");
    ReportBtn->SetCaption(QStringLiteral("Report"));
    ReportBtn->SetBounds(294, 8, 90, 28);
    ReportBtn->SetVisible(false);

    SummaryGrid = reviewControl<TDBGrid>(this, "SummaryGrid");
    SummaryGrid->SetAlign(alLeft);
    SummaryGrid->SetWidth(420);
    SummaryGrid->SetReadOnly(true);
    SummarySource = new TDataSource(this);
    SummaryGrid->SetDataSource(SummarySource);
    DetailGrid = reviewControl<TDBGrid>(this, "DetailGrid");
    DetailGrid->SetAlign(alClient);
    DetailGrid->SetReadOnly(true);
    DetailSource = new TDataSource(this);
    DetailGrid->SetDataSource(DetailSource);

    CreateMemberButton->OnClick = [this](TObject *) { CreateMemberButtonClick(); };
    DeleteBtn->OnClick = [this](TObject *) { DeleteBtnClick(); };
}

// The data sources are children of the form and are deleted after the unique_ptr members, so they
// let go of the datasets here first. The scroll callback captures this form and is cleared for the
// same reason.
TCustFormStackForm::~TCustFormStackForm()
{
    SummarySource->SetDataSet(nullptr);
    DetailSource->SetDataSet(nullptr);
    if (FormStackSummarySDS)
        FormStackSummarySDS->AfterScroll = {};
}

TDatabase &TCustFormStackForm::ImportConnection()
{
    return members::MemberUpdateDatabase();
}

// Built anew for each import or deletion, so the date and user are those of that moment. Without a
// main window the encryption flag and the local number keep the defaults of TFormStackReviewSite.
TFormStackReviewSite TCustFormStackForm::ReviewSite()
{
    TFormStackReviewSite site;
    site.GovId = GovIdService();
    if (MainForm) {
        site.EncryptedSSN = MainForm->EncryptedSSN;
        site.LocalNumber = MainForm->LocalNumber;
    }
    site.UserName = ImportConnection().Params().Values(QStringLiteral("User_Name"));
    site.Today = Environment().now().date();
    return site;
}

void TCustFormStackForm::FormShow()
{
    TForm::FormShow();
    RefreshDatasets();
}

// Returns 0 both before the first load and for an empty list; callers treat 0 as nothing selected.
int TCustFormStackForm::SelectedSubmissionId() const
{
    if (!FormStackSummarySDS || FormStackSummarySDS->IsEmpty())
        return 0;
    return FormStackSummarySDS->FieldByName(QStringLiteral("FORMSTACK_ID"))->AsInteger();
}

void TCustFormStackForm::RefreshDatasets()
{
    // The grid and the scroll callback are released before the assignment below frees the old
    // dataset.
    SummarySource->SetDataSet(nullptr);
    if (FormStackSummarySDS)
        FormStackSummarySDS->AfterScroll = {};
    FormStackSummarySDS = importsql::Select(ImportConnection(), SSubmissions);
    // All columns are hidden first, so a column added to the query stays out of the grid until it
    // is named below.
    for (int i = 0; i < FormStackSummarySDS->FieldCount(); ++i)
        FormStackSummarySDS->Fields()[i]->SetVisible(false);
    reviewColumn(FormStackSummarySDS.get(), "FORM_NAME", QStringLiteral("Form Name"), 24);
    reviewColumn(FormStackSummarySDS.get(), "SUBMISSION_TIMESTAMP", QStringLiteral("Timestamp"),
                 20);
    // The move to the first row comes before the callback is set, so the details load once,
    // through the call at the end, and not twice.
    FormStackSummarySDS->First();
    FormStackSummarySDS->AfterScroll = [this](TDataSet *) { refreshDetails(); };
    SummarySource->SetDataSet(FormStackSummarySDS.get());
    refreshDetails();
}

// Copies the answers into an in-memory dataset, because the grid needs a display column the query
// does not return. With no submission selected the query runs for id 0.
void TCustFormStackForm::refreshDetails()
{
    DetailSource->SetDataSet(nullptr);
    std::unique_ptr<TClientDataSet> rows =
        importsql::Select(ImportConnection(), SAnswers,
                          {{QStringLiteral("formstack_id"), Variant(SelectedSubmissionId())}});
    auto details = std::make_unique<TClientDataSet>();
    details->FieldDefs().Add(QStringLiteral("FORMSTACK_ID"), ftInteger);
    details->FieldDefs().Add(QStringLiteral("FIELD_NAME"), ftString, 100);
    details->FieldDefs().Add(QStringLiteral("FIELD_VALUE"), ftString, 4096);
    details->FieldDefs().Add(QStringLiteral("FIELD_DATE_VALUE"), ftDateTime);
    details->FieldDefs().Add(QStringLiteral("FieldValueDisplay"), ftString, 4096);
    details->CreateDataSet();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        details->Append();
        // The first four columns are copied by position, so SAnswers must return them in the order
        // of the field definitions above.
        for (int i = 0; i < 4; ++i)
            details->Fields()[i]->SetValue(rows->Fields()[i]->Value());
        // Line breaks would spoil a grid row, so the display copy has blanks instead: "12 Main
        // St\nApt 4" shows as "12 Main St Apt 4". FIELD_VALUE keeps its breaks for the import.
        details->Fields()[4]->SetAsString(
            rows->Fields()[2]->AsString().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        details->Post();
    }
    details->First();
    for (int i = 0; i < details->FieldCount(); ++i)
        details->Fields()[i]->SetVisible(false);
    reviewColumn(details.get(), "FIELD_NAME", QStringLiteral("Field"), 28);
    reviewColumn(details.get(), "FieldValueDisplay", QStringLiteral("Value"), 60);
    FormDetailSDS = std::move(details);
    DetailSource->SetDataSet(FormDetailSDS.get());
}

void TCustFormStackForm::CreateMemberButtonClick()
{
    // The container is replaced before the id is checked, so an attempt with nothing selected
    // leaves an empty container and not the previous applicant's data.
    const int id = SelectedSubmissionId();
    FormStackDataContainer = std::make_unique<TCustFormStackDataContainer>();
    if (!id)
        throw Exception(SNoForms);
    const TFormStackReviewSite site = ReviewSite();
    TCustFormStackDataContainer &submitted = *FormStackDataContainer;
    // Reads the answers from the detail dataset, which follows the selected row through
    // AfterScroll and so belongs to the same id.
    PrepareMemberData(FormDetailSDS.get(), submitted, site);
    TFormStackReviewImport import(ImportConnection(), site);
    const QString who = submitted.FirstName + QLatin1Char(' ') + submitted.LastName;
    if (import.IsDuplicatemember(submitted)) {
        // Yes updates the member found, No creates a second member in spite of the likeness, and
        // Cancel, the default button, writes nothing and leaves the lists as they are.
        const TModalResult choice = Prompts().messageDlg(
            MessageDlgCaption(mtWarning),
            SPossibleDuplicate + import.GetDuplicateMemberInfoString(submitted) +
                QStringLiteral("\r\n\r\n") + SDuplicateChoice,
            mtWarning, mbYesNoCancel, mbCancel);
        if (choice == mrYes) {
            import.UpdateMember(submitted, import.GetDuplicateMemberTableID(submitted), id);
            ShowMessage(SUpdated + who);
        } else if (choice == mrNo) {
            import.CreateMember(submitted, id);
            ShowMessage(SCreated + who);
        } else {
            return;
        }
    } else {
        import.CreateMember(submitted, id);
        ShowMessage(SCreated + who);
    }
    // A submission now linked to a member should leave the list, so both datasets are read again.
    // An exception from the import skips this step.
    RefreshDatasets();
}

void TCustFormStackForm::DeleteBtnClick()
{
    const int id = SelectedSubmissionId();
    if (!id)
        return;
    const QString question =
        SDeleteSubmission +
        FormStackSummarySDS->FieldByName(QStringLiteral("FORM_NAME"))->AsString() + SSubmittedAt +
        FormStackSummarySDS->FieldByName(QStringLiteral("SUBMISSION_TIMESTAMP"))->AsString() +
        QLatin1Char('?');
    // Cancel is the default button, and an answer other than Yes keeps the submission.
    if (Prompts().messageDlg(MessageDlgCaption(mtWarning), question, mtWarning,
                             TMsgDlgButtons(mbYes | mbCancel), mbCancel) != mrYes)
        return;
    TFormStackReviewImport(ImportConnection(), ReviewSite()).DeleteSubmission(id);
    RefreshDatasets();
}

void TCustFormStackForm::OnGetDataset(QObject *, const QString &datasetName, TDataSet *&dataset)
{
    if (datasetName.compare(QLatin1String("MEMBER"), Qt::CaseInsensitive) != 0)
        throw Exception(SNoDataset.arg(datasetName));
    // Without import services the target is 0. The result is kept in m_existingMember, so the
    // pointer handed out stays valid until the next call or the end of the form.
    const Variant target = FImportServices ? FImportServices->GetTargetId() : Variant(0);
    m_existingMember = importsql::Select(ImportConnection(), SExistingMember,
                                         {{QStringLiteral("MEMBER_TABLE_ID"), target}});
    dataset = m_existingMember.get();
}
