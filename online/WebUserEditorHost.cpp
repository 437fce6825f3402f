#include "online/WebUserEditorHost.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "members/MemberWindowServices.h"
#include "online/WebUserEditor.h"
#include "platform/ui/StdCtrls.h"

TOnlineMemberWebEditorHost::TOnlineMemberWebEditorHost(QWidget *parent)
    : TMemberWebEditorHost(parent)
{
}

void TOnlineMemberWebEditorHost::ShowEditor(TDataSource *MemberSource, const QString &DatabaseName)
{
    if (m_editor)
        return;
    TMemberWebEditorHost::ShowEditor(MemberSource, DatabaseName);
    // The stand-in's "not enabled" notice gives way to the editor.
    for (TLabel *notice : findChildren<TLabel *>(QString(), Qt::FindDirectChildrenOnly))
        delete notice;
    m_editor = new TWebUserEditorForm(this);
    m_editor->SetAlign(alClient);
    m_editor->Administrator = members::MainDatabaseRole().trimmed().compare(
                                  QLatin1String("SUPER_ADMIN"), Qt::CaseInsensitive) == 0 ||
                              members::MainIsSysdba();
    TzbvNoFormOptions *options = MainOptions();
    // A site setting the catalogue does not declare: read only where the site has it.
    const QString mailDomainOption = QStringLiteral("WebMailDomain");
    if (options && OptionExists(QStringLiteral("WebMailDomain")))
        if (TzbvNoFormOptionItem *domain = options->OptionByName(mailDomainOption))
            m_editor->MailDomain = domain->AsString().trimmed();
    // As for employer contacts: a domain that can never receive mail until the site sets one.
    if (m_editor->MailDomain.isEmpty())
        m_editor->MailDomain = QStringLiteral("portal.invalid");
    m_editor->SetDatabaseName(DatabaseName);
    m_editor->SetLocalOption(options);
    m_editor->HookUpDetails(MemberSource);
    m_editor->show();
}

void InstallMemberWebEditor()
{
    SetMemberWebEditorFactory([](QWidget *Parent) -> TMemberWebEditorHost * {
        return new TOnlineMemberWebEditorHost(Parent);
    });
}
