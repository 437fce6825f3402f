#pragma once

// The two panels the member window hosts for later subsystems: the documents panel (documents
// subsystem) and the web-portal account editor (online subsystem). Each subsystem installs a
// factory of its own panel at start-up; until then the stand-ins below say that the feature is
// not enabled.

#include "platform/ui/ExtCtrls.h"

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TDataSource;
class TLabel;

/// How the member window sets up its documents panel.
struct TMemberDocumentsSettings
{
    QString SearchDirectory;
    QString StorageDirectory;
    bool CentralDocuments = false;
    bool ScanningEnabled = false;
    QString UserField;
    QString DefaultUser;
    /// "FIELD;Caption" of the date column.
    QString DisplayField;
    /// The host's current record and the key column its documents carry (MEMBER_TABLE_ID,
    /// EMPLOYER_CODE, DIRECTORY_TABLE_ID, ...); the connection's alias.
    TDataSource *MasterSource = nullptr;
    QString KeyFieldName;
    QString DatabaseName = QStringLiteral("Tallyhall32Q");
    /// 0 table storage (DOCUMENT rows), 1 a folder per record named by `StorageFieldName`.
    int StorageMode = 0;
    QString StorageFieldName;
};

/// The host's sender of documents by e-mail: existing files and web addresses.
using TMemberDocumentsEmailHandler =
    std::function<void(const QStringList &Files, const QStringList &WebLinks)>;

/// The documents panel of the Documents page.
class TMemberDocumentsPanel : public TPanel
{
    Q_OBJECT

public:
    explicit TMemberDocumentsPanel(QWidget *parent = nullptr);
    /// Applies the settings and sets the panel up for its mode; raises when it cannot.
    virtual void Configure(const TMemberDocumentsSettings &Settings);
    virtual bool Active() const { return m_active; }
    virtual void SetActive(bool Value) { m_active = Value; }
    const TMemberDocumentsSettings &Settings() const { return m_settings; }
    /// The panel's document table (DOCUMENT_PATH, FILE_NAME) on its current row; none here.
    virtual TDataSet *DocumentTable() const { return nullptr; }
    /// Makes the host the panel's e-mail sender; the stand-in has nothing to send.
    virtual void SetEmailHandler(TMemberDocumentsEmailHandler) {}
    /// Files another subsystem's file (a merged letter) with the record's documents; false when
    /// the panel cannot file.
    virtual bool AddFileToDocuments(const QString &CurrentFilePathAndName,
                                    const QString &NewFileName, const QString &FileType,
                                    const QString &Description);

protected:
    /// The real panel takes the place of the "not enabled" notice.
    void RemoveNotice();

private:
    TMemberDocumentsSettings m_settings;
    TLabel *m_notice = nullptr;
    bool m_active = false;
};

/// The host of the web account editor on the Web page.
class TMemberWebEditorHost : public TPanel
{
    Q_OBJECT

public:
    explicit TMemberWebEditorHost(QWidget *parent = nullptr);
    /// Creates the editor on first use and binds it to the member.
    virtual void ShowEditor(TDataSource *MemberSource, const QString &DatabaseName);
    /// The password shows in clear (for the SUPER_ADMIN role).
    virtual void SetPasswordInClear(bool Value) { m_passwordInClear = Value; }
    bool EditorCreated() const { return m_created; }
    bool PasswordInClear() const { return m_passwordInClear; }

private:
    TLabel *m_notice = nullptr;
    bool m_created = false;
    bool m_passwordInClear = false;
};

using TMemberDocumentsPanelFactory = std::function<TMemberDocumentsPanel *(QWidget *Parent)>;
using TMemberWebEditorFactory = std::function<TMemberWebEditorHost *(QWidget *Parent)>;
/// Installed by the documents and online subsystems; empty restores the stand-ins.
void SetMemberDocumentsPanelFactory(TMemberDocumentsPanelFactory Factory);
void SetMemberWebEditorFactory(TMemberWebEditorFactory Factory);
TMemberDocumentsPanel *CreateMemberDocumentsPanel(QWidget *Parent);
TMemberWebEditorHost *CreateMemberWebEditorHost(QWidget *Parent);
