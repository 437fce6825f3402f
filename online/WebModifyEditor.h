#pragma once

// "Accept Web Member Changes": the office reviews the changes portal users made to their
// records, decides each (Undecided, Accept, Discard), may correct the new value, and posts the
// decisions of both pages in one transaction (online/core/WebModifyPosting).

#include "framework/zbvScaledForm.h"
#include "online/core/WebModifyPosting.h"

class TBitBtn;
class TComboBox;
class TDataSource;
class TGroupBox;
class TPageControl;
class TPanel;
class TTabSheet;
class TzbvDBGrid;
class TzbvSQLDataSet;

namespace webmodify_messages {
/// The member a change's key names: the value of MEMBER_TABLE_ID when the key is that column
/// alone or leads with it, as text.
inline const QString SKeyMemberText = QStringLiteral(
    "TRIM(CASE WHEN REPLACE(UPPER(wm.KEY_FIELD_NAME), ' ', '') = 'MEMBER_TABLE_ID' THEN "
    "COALESCE(wm.KEY_FIELD_VALUE, '') WHEN REPLACE(UPPER(wm.KEY_FIELD_NAME), ' ', '') STARTING "
    "WITH 'MEMBER_TABLE_ID|' THEN SUBSTRING(COALESCE(wm.KEY_FIELD_VALUE, '') FROM 1 FOR "
    "POSITION('|' IN COALESCE(wm.KEY_FIELD_VALUE, '') || '|') - 1) END)");
/// The member a row is about: the one its key names, else the session's web user's own.
inline const QString SRowMember =
    QStringLiteral("CASE WHEN ") + SKeyMemberText +
    QStringLiteral(" SIMILAR TO '[0-9]{1,9}' THEN CAST(") + SKeyMemberText +
    QStringLiteral(" AS INTEGER) WHEN ") + SKeyMemberText + QStringLiteral(" = '' THEN 0 WHEN ") +
    SKeyMemberText + QStringLiteral(" IS NULL THEN wu.MEMBER_TABLE_ID END");
inline const QString SMemberChangesSQL =
    QStringLiteral(
        "SELECT wm.WEB_MODIFY_TABLE_ID, wm.TABLE_NAME, wm.KEY_FIELD_NAME, wm.KEY_FIELD_VALUE, "
        "wm.FIELD_NAME, wm.FIELD_DISPLAY_NAME, wm.BEFORE_VALUE, wm.NEW_VALUE, wm.SESSION_ID, "
        "wm.POST_STATUS, wm.POST_TIME, m.LAST_NAME, m.FIRST_NAME, m.MEMBER_ID, "
        "wu.WEB_USER_NAME, wu.MEMBER_TABLE_ID, s.LOGIN_TIME, e.EMPLOYER_NAME, "
        "IIF(m.MEMBER_TABLE_ID IS NULL, '', TRIM(COALESCE(m.LAST_NAME, '')) || ', ' || "
        "TRIM(COALESCE(m.FIRST_NAME, ''))) AS FULL_NAME, "
        // Who made the change: the employer, else the session's member (not the key's).
        "COALESCE(NULLIF(TRIM(e.EMPLOYER_NAME), ''), IIF(um.MEMBER_TABLE_ID IS NULL, '', "
        "TRIM(COALESCE(um.LAST_NAME, '')) || ', ' || TRIM(COALESCE(um.FIRST_NAME, '')))) AS "
        "MODIFIED_BY FROM WEB_MODIFY wm JOIN WEB_SESSION_HISTORY s ON s.SESSION_ID = "
        "wm.SESSION_ID JOIN WEB_USER wu ON wu.WEB_USER_NAME = s.WEB_USER_NAME LEFT JOIN MEMBER "
        "m ON m.MEMBER_TABLE_ID = ") +
    SRowMember +
    QStringLiteral(" LEFT JOIN MEMBER um ON um.MEMBER_TABLE_ID = wu.MEMBER_TABLE_ID LEFT JOIN "
                   "EMPLOYER e ON e.EMPLOYER_CODE = wu.EMPLOYER_CODE");
inline const QString SMemberChangesWhere =
    QStringLiteral(" WHERE wm.POST_STATUS = :PostStatus ORDER BY m.LAST_NAME, s.LOGIN_TIME");
inline const QString SEmployerChangesWhere = QStringLiteral(
    " WHERE wm.TABLE_NAME <> 'MEMBER' AND wm.POST_STATUS = 0 AND "
    "TRIM(COALESCE(wu.EMPLOYER_CODE, '')) <> '' ORDER BY e.EMPLOYER_NAME, s.LOGIN_TIME");
} // namespace webmodify_messages

class TCustWebModifyEditorForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustWebModifyEditorForm(QWidget *AOwner = nullptr);

    /// Posts the decisions of both pages (the list given is posted first).
    virtual void PostAllChanges(TzbvSQLDataSet *List);
    virtual QString GetDatabaseName() const;

    /// Sets every row of the current page's list to Accept.
    void SelectAllClick();
    /// Drops the current page's decisions and edits and reads its list again.
    void CancelAllClick();
    void PostSelectedClick();
    /// Gives every selected row of the current page (or the current row) the decision.
    void SetDecision(int Decision);
    /// The list of the page shown.
    TzbvSQLDataSet *CurrentList() const;
    TzbvDBGrid *CurrentGrid() const;
    /// Opens both lists.
    void OpenLists();

    /// The marks of the last posting: a row could not be written; the posting was rolled back.
    bool UpdateError() const { return FUpdateError; }
    bool InException() const { return FInException; }
    /// What the last posting left undecided, and why.
    const online::TWebModifyOutcome &LastOutcome() const { return FLastOutcome; }

    TGroupBox *ChangesGroupBox;
    TPageControl *ChangesPageControl;
    TTabSheet *MemberTabSheet;
    TTabSheet *EmployerTabSheet;
    TzbvSQLDataSet *MemberChangesSDS;
    TzbvSQLDataSet *EmployerChangesSDS;
    TDataSource *MemberChangesSource;
    TDataSource *EmployerChangesSource;
    TzbvDBGrid *MemberGrid;
    TzbvDBGrid *EmployerGrid;
    TComboBox *MemberDecisionCombo;
    TComboBox *EmployerDecisionCombo;
    TPanel *NavigatorPanel;
    TPanel *ButtonPanel;
    TBitBtn *SelectAllBtn;
    TBitBtn *CancelAllBtn;
    TBitBtn *PostSelectedBtn;
    TBitBtn *CloseBtn;

protected:
    void FormShow() override;

private:
    void buildPage(TTabSheet *Page, TzbvSQLDataSet *List, TzbvDBGrid *&Grid, TComboBox *&Combo,
                   const char *GridName, const char *ComboName, bool MemberPage);
    void setUpFields(TzbvSQLDataSet *List);
    void setRowDecision(TzbvSQLDataSet *List, int Decision);
    void collect(TzbvSQLDataSet *List, std::vector<online::TWebModifyChange> &Changes);

    bool FUpdateError = false;
    bool FInException = false;
    online::TWebModifyOutcome FLastOutcome;
};

/// The review on the program's main connection.
class TYvqWebModifyEditorForm : public TCustWebModifyEditorForm
{
    Q_OBJECT

public:
    using TCustWebModifyEditorForm::TCustWebModifyEditorForm;
    QString GetDatabaseName() const override;
};

class TWebModifyEditorForm : public TYvqWebModifyEditorForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TWebModifyEditorForm(QWidget *AOwner = nullptr);
    ~TWebModifyEditorForm() override;
};

/// The window while it is shown.
extern TWebModifyEditorForm *WebModifyEditorForm;

void InstallWebModifyEditor();
