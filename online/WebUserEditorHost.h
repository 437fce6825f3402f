#pragma once

// The member window's "Web" page: the web-portal account editor in the page's host panel.

#include "members/MemberExternalPanels.h"

class TWebUserEditorForm;

class TOnlineMemberWebEditorHost : public TMemberWebEditorHost
{
    Q_OBJECT

public:
    explicit TOnlineMemberWebEditorHost(QWidget *parent = nullptr);
    /// Creates the editor, fills the page with it and binds it to the member.
    void ShowEditor(TDataSource *MemberSource, const QString &DatabaseName) override;
    TWebUserEditorForm *Editor() const { return m_editor; }

private:
    TWebUserEditorForm *m_editor = nullptr;
};

/// Makes the member window's Web page host the account editor.
void InstallMemberWebEditor();
