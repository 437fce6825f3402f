#include "members/MemberExternalPanels.h"

#include "framework/core/MemberStyleServices.h"
#include "platform/ui/StdCtrls.h"

namespace {

TMemberDocumentsPanelFactory documentsFactory;
TMemberWebEditorFactory webEditorFactory;

TLabel *noticeLabel(QWidget *parent)
{
    auto *label = new TLabel(parent);
    label->SetCaption(framework::memberstyle_messages::SFeatureNotEnabled);
    label->SetAlign(alClient);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TMemberDocumentsPanel::TMemberDocumentsPanel(QWidget *parent) : TPanel(parent)
{
    SetBevelOuter(bvNone);
    m_notice = noticeLabel(this);
}

void TMemberDocumentsPanel::Configure(const TMemberDocumentsSettings &Settings)
{
    m_settings = Settings;
}

bool TMemberDocumentsPanel::AddFileToDocuments(const QString &, const QString &, const QString &,
                                               const QString &)
{
    return false;
}

void TMemberDocumentsPanel::RemoveNotice()
{
    // Deleting the label also takes it out of the panel's children; with the pointer cleared, a
    // second call deletes nothing.
    delete m_notice;
    m_notice = nullptr;
}

TMemberWebEditorHost::TMemberWebEditorHost(QWidget *parent) : TPanel(parent)
{
    SetBevelOuter(bvNone);
    m_notice = noticeLabel(this);
}

void TMemberWebEditorHost::ShowEditor(TDataSource *, const QString &)
{
    m_created = true;
}

void SetMemberDocumentsPanelFactory(TMemberDocumentsPanelFactory Factory)
{
    documentsFactory = std::move(Factory);
}

void SetMemberWebEditorFactory(TMemberWebEditorFactory Factory)
{
    webEditorFactory = std::move(Factory);
}

TMemberDocumentsPanel *CreateMemberDocumentsPanel(QWidget *Parent)
{
    return documentsFactory ? documentsFactory(Parent) : new TMemberDocumentsPanel(Parent);
}

TMemberWebEditorHost *CreateMemberWebEditorHost(QWidget *Parent)
{
    return webEditorFactory ? webEditorFactory(Parent) : new TMemberWebEditorHost(Parent);
}
