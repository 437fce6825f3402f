#include "members/CustYvqMemberNew.h"

#include "platform/core/StringList.h"

TCustomYvqMemberFormNew::TCustomYvqMemberFormNew(QWidget *AOwner)
    : TCustomYvqMainEntryForm(AOwner), AuditedDataSetList(std::make_unique<QList<TDataSet *>>())
{
    FormStackSheet = nullptr;
    FormStackGrid = nullptr;
    OnlineFormsBottomPanel = nullptr;
    OnlineFormsReportCombo = nullptr;
    OnlineFormsPrintButton = nullptr;
    OnlineFormsPreviewButton = nullptr;
    NotificationsSheet = nullptr;
    SharePointTab = nullptr;
    TransButton = nullptr;
    PrintButton = nullptr;
    HistoryStructureBDS = nullptr;
    MemberHistoryBDS = nullptr;
    SSNCheckQuery = nullptr;
    FormStackSDS = nullptr;
    OFReportListingSDS = nullptr;
    AuditFieldPopupMenu = nullptr;
    AuditHistory1 = nullptr;
    WhatIsThisField1 = nullptr;
    ShowFullSSN1 = nullptr;
    WhatIsThisFieldPopupMenu = nullptr;
    WhatIsThisField2 = nullptr;
}

TCustomYvqMemberFormNew::~TCustomYvqMemberFormNew() = default;

bool TCustomYvqMemberFormNew::GetIsCanada()
{
    return false;
}
void TCustomYvqMemberFormNew::BeforePostEncryptedMemberID(const QString &) {}
bool TCustomYvqMemberFormNew::NormalEditingAllowed()
{
    return true;
}
void TCustomYvqMemberFormNew::AddDatasetsToAuditedList() {}
void TCustomYvqMemberFormNew::SetupAutoHistory() {}
void TCustomYvqMemberFormNew::ResetAutoHistory() {}
void TCustomYvqMemberFormNew::CreateAutoHistory(TDataSet *) {}
void TCustomYvqMemberFormNew::BeforeAllDatasetUpdates() {}
void TCustomYvqMemberFormNew::BeforeAuditTransactionCommmitted() {}
void TCustomYvqMemberFormNew::EditEncryptedMemberID(bool) {}
void TCustomYvqMemberFormNew::InitializeDocumentPhotos() {}
void TCustomYvqMemberFormNew::LoadPhotoID() {}
void TCustomYvqMemberFormNew::SetupNotificationsTab() {}
void TCustomYvqMemberFormNew::SetupSharePointTab() {}
void TCustomYvqMemberFormNew::HookDocumentManagerEmail() {}
void TCustomYvqMemberFormNew::DocumentManagerEmailDocuments(const QString &, const QStringList &,
                                                            const QStringList &)
{
}
QString TCustomYvqMemberFormNew::GetMemberEmailAddress()
{
    return {};
}
QString TCustomYvqMemberFormNew::GetMemberDisplayName()
{
    return {};
}
void TCustomYvqMemberFormNew::GetEmailSettings(TStringList &) {}
void TCustomYvqMemberFormNew::LoadSharePointDocuments(const QString &) {}
void TCustomYvqMemberFormNew::GetMemberRecord(const QString &TargetID)
{
    GetMainRecord(DefaultSearchDialog(), PrimaryKeyField(), TargetID);
}

void TCustomYvqMemberFormNew::GetFormRecord(const QString &Action, TStrings *ValueList)
{
    TCustomYvqMainEntryForm::GetFormRecord(Action, ValueList);
}
void TCustomYvqMemberFormNew::ApplyAllDatasetUpdates()
{
    TCustomYvqMainEntryForm::ApplyAllDatasetUpdates();
}
void TCustomYvqMemberFormNew::GetMainRecord(TzbvDBLookupDlg *SearchDialog, const QString &FieldName,
                                            const QString &Target)
{
    TCustomYvqMainEntryForm::GetMainRecord(SearchDialog, FieldName, Target);
}
void TCustomYvqMemberFormNew::AfterSearch()
{
    TCustomYvqMainEntryForm::AfterSearch();
}

void TCustomYvqMemberFormNew::EnableAuditFieldHistory(QWidget *) {}
void TCustomYvqMemberFormNew::UpdateSSNDisplay(bool, bool) {}
bool TCustomYvqMemberFormNew::ChangesMadeSomewhere()
{
    return false;
}

void TCustomYvqMemberFormNew::SaveButtonClick(TObject *Sender)
{
    TCustomYvqMainEntryForm::SaveButtonClick(Sender);
}
void TCustomYvqMemberFormNew::DeleteButtonClick(TObject *Sender)
{
    TCustomYvqMainEntryForm::DeleteButtonClick(Sender);
}
void TCustomYvqMemberFormNew::InsertButtonClick(TObject *Sender)
{
    TCustomYvqMainEntryForm::InsertButtonClick(Sender);
}
void TCustomYvqMemberFormNew::LabelButtonClick(TObject *Sender)
{
    TCustomYvqMainEntryForm::LabelButtonClick(Sender);
}
void TCustomYvqMemberFormNew::TransButtonClick(TObject *) {}
void TCustomYvqMemberFormNew::PrintButtonClick(TObject *) {}
void TCustomYvqMemberFormNew::ShowFullSSN1Click(TObject *) {}
void TCustomYvqMemberFormNew::AuditHistory1Click(TObject *) {}
void TCustomYvqMemberFormNew::WhatIsThisField1Click(TObject *) {}
void TCustomYvqMemberFormNew::OnlineFormsPrintClick(TObject *) {}
void TCustomYvqMemberFormNew::OnlineFormsPreviewClick(TObject *) {}
void TCustomYvqMemberFormNew::HookedMouseEvent(QWidget *, Qt::MouseButton) {}
void TCustomYvqMemberFormNew::GenericBDSProviderBeforeUpdateRecord(TDataSet *) {}

void TCustomYvqMemberFormNew::FormCreate(TObject *Sender)
{
    TCustomYvqMainEntryForm::FormCreate(Sender);
}
void TCustomYvqMemberFormNew::FormShow(TObject *Sender)
{
    TCustomYvqMainEntryForm::FormShow(Sender);
}
