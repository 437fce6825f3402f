/*
 * Shows one member's classification rows in a grid and lets the user add, delete or close. OpenFor
 * binds the member ID and opens ClassificationSDS, which feeds the grid through ClassificationDS;
 * each open also relabels the columns. Adding is handed to a callback that the owner sets, after
 * which the list is read again with the remembered ID. Edits made in the dataset are written when
 * the Close button is pressed, while a delete is written at once. OpenFor has to run before there
 * is a list to work on.
 */
#include "members/ClassificationDetail.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"

TClassificationDetailDlg::TClassificationDetailDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("ClassificationDetailDlg"));
    SetCaption(classificationdetail_messages::SCaption);
    SetPosition(poMainFormCenter);
    SetClientWidth(620);
    SetClientHeight(360);
    ClassificationSDS = new TzbvSQLDataSet(this);
    ClassificationSDS->setObjectName(QStringLiteral("ClassificationSDS"));
    ClassificationSDS->SetDatabaseName(Genutil::MainDatabaseName);
    ClassificationSDS->SQL().SetText(classificationdetail_sql::SHistory);
    ClassificationSDS->TableList().Add(QStringLiteral("MEMBER_CLASSIFICATION"));
    // The query selects every column, so the field objects to be relabelled are looked up after
    // each open and not here in the constructor.
    ClassificationSDS->AfterOpen = [this](TDataSet *) { captionFields(); };
    ClassificationDS = new TDataSource(this);
    ClassificationDS->SetDataSet(ClassificationSDS);

    ButtonPanel = new TPanel(this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->SetHeight(44);
    ButtonPanel->SetAlign(alBottom);
    ClassificationGrid = new TzbvDBGrid(this);
    ClassificationGrid->setObjectName(QStringLiteral("ClassificationGrid"));
    ClassificationGrid->SetAlign(alClient);
    ClassificationGrid->SetDataSource(ClassificationDS);
    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new TBitBtn(ButtonPanel);
        b->setObjectName(QString::fromLatin1(name));
        b->SetCaption(caption);
        b->SetBounds(left, 8, 90, 27);
        return b;
    };
    AddNewButton = button("AddNewButton", QStringLiteral("Add New"), 8);
    AddNewButton->OnClick = [this](TObject *Sender) { AddNewButtonClick(Sender); };
    DeleteButton = button("DeleteButton", QStringLiteral("Delete"), 108);
    DeleteButton->OnClick = [this](TObject *Sender) { DeleteButtonClick(Sender); };
    CloseButton = button("CloseButton", QStringLiteral("Close"), 520);
    CloseButton->OnClick = [this](TObject *Sender) { CloseButtonClick(Sender); };
}

void TClassificationDetailDlg::captionFields()
{
    const std::pair<const char *, const char *> captions[] = {
        {"CLASSIFICATION_DATE", "Date"},
        {"CLASSIFICATION_TYPE", "Class Type"},
        {"CLASSIFICATION_CODE", "Classification"},
        {"COMMENTS", "Comments"}};
    // FindField gives null for a column the result lacks, and such a column is skipped without an
    // error.
    for (const auto &[field, caption] : captions)
        if (TField *f = ClassificationSDS->FindField(QString::fromLatin1(field)))
            f->SetDisplayLabel(QString::fromLatin1(caption));
}

void TClassificationDetailDlg::OpenFor(int MemberTableID)
{
    // Kept so that AddNewButtonClick can run the same query again after a new row has been
    // created.
    FMemberTableID = MemberTableID;
    ClassificationSDS->Close();
    ClassificationSDS->QueryParams()
        .ParamByName(QStringLiteral("MEMBER_TABLE_ID"))
        .SetAsInteger(MemberTableID);
    ClassificationSDS->Open();
}

void TClassificationDetailDlg::CloseButtonClick(TObject *)
{
    if (ClassificationSDS->Active()) {
        // Ends an edit still open in the grid first, so that its row is included in the
        // ChangeCount tested next.
        ClassificationSDS->CheckBrowseMode();
        if (ClassificationSDS->ChangeCount() > 0)
            ClassificationSDS->ApplyChanges(0);
    }
    SetModalResult(mrOk);
}

void TClassificationDetailDlg::AddNewButtonClick(TObject *)
{
    // The callback may be unset, and calling an empty std::function would throw; a false result
    // means nothing was created, so the list stays as it is.
    if (CreateNewClassification && CreateNewClassification())
        OpenFor(FMemberTableID);
}

void TClassificationDetailDlg::DeleteButtonClick(TObject *)
{
    if (!ClassificationSDS->Active() || ClassificationSDS->IsEmpty()) {
        ShowMessage(classificationdetail_messages::SNothingToDelete);
        return;
    }
    if (MessageDlg(classificationdetail_messages::SRemoveQuestion, mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    ClassificationSDS->Delete();
    ClassificationSDS->ApplyChanges(0);
    // Lets the owner reread its member data, and runs after the delete has been written so that
    // the reread can see it.
    if (ReopenMemberDataset)
        ReopenMemberDataset();
}
