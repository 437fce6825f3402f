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
inline const QString SMemberChangesSQL = QStringLiteral(
    "SELECT wm.WEB_MODIFY_TABLE_ID, wm.TABLE_NAME, wm.KEY_FIELD_NAME, wm.KEY_FIELD_VALUE, "
    "wm.FIELD_NAME, wm.FIELD_DISPLAY_NAME, wm.BEFORE_VALUE, wm.NEW_VALUE, wm.SESSION_ID, "
    "wm.POST_STATUS, wm.POST_TIME, m.LAST_NAME, m.FIRST_NAME, wu.WEB_USER_NAME, "
    "wu.MEMBER_TABLE_ID, s.LOGIN_TIME, e.EMPLOYER_NAME, IIF(m.MEMBER_TABLE_ID IS NULL, '', "
    "TRIM(COALESCE(m.LAST_NAME, '')) || ', ' || TRIM(COALESCE(m.FIRST_NAME, ''))) AS FULL_NAME, "
    "COALESCE(NULLIF(TRIM(e.EMPLOYER_NAME), ''), IIF(m.MEMBER_TABLE_ID IS NULL, '', "
    "TRIM(COALESCE(m.LAST_NAME, '')) || ', ' || TRIM(COALESCE(m.FIRST_NAME, '')))) AS "
    "MODIFIED_BY FROM WEB_MODIFY wm JOIN WEB_SESSION_HISTORY s ON s.SESSION_ID = wm.SESSION_ID "
    "JOIN WEB_USER wu ON wu.WEB_USER_NAME = s.WEB_USER_NAME LEFT JOIN MEMBER m ON "
    "m.MEMBER_TABLE_ID = CASE WHEN wm.KEY_FIELD_NAME = 'MEMBER_TABLE_ID' AND "
    "TRIM(wm.KEY_FIELD_VALUE) SIMILAR TO '[0-9]{1,9}' THEN CAST(TRIM(wm.KEY_FIELD_VALUE) AS "
    "INTEGER) WHEN wm.KEY_FIELD_NAME = 'MEMBER_TABLE_ID' AND TRIM(COALESCE(wm.KEY_FIELD_VALUE, "
    "'')) = '' THEN 0 END LEFT JOIN EMPLOYER e ON e.EMPLOYER_CODE = wu.EMPLOYER_CODE");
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
