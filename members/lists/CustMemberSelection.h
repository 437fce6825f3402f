#pragma once

// A member selection list: members gathered by typed ID, by picks from the member search or from
// an imported file of IDs, kept in memory for one job (labels here; cards, address export and
// applicants-to-members in the edition's tools).

#include "framework/zbvScaledForm.h"

#include <QString>
#include <QStringList>

class TButton;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TLabel;
class TMaskEdit;
class TQuery;
class TzbvDBGrid;
class TzbvDBLookupDlg;

/// The list logic. The list (`MemberCDS`) is keyed by MEMBER_TABLE_ID; the look-up query finds
/// one member by ID or key through parameters only.
class TCustMemberSelectionDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustMemberSelectionDlg(QWidget *AOwner = nullptr);
    ~TCustMemberSelectionDlg() override;

    bool FInsertFromSearchForm = false;
    /// True while a file is imported.
    bool Importing = false;

    TClientDataSet *MemberCDS = nullptr;
    TClientDataSet *MemberCDSClone = nullptr;
    TClientDataSet *ImportProblemCDS = nullptr;
    TDataSource *MemberSource = nullptr;
    TQuery *MemberLookupQuery = nullptr;
    TMaskEdit *SINEdit = nullptr;
    TLabel *NameLabel = nullptr;
    TButton *AddButton = nullptr, *DeleteButton = nullptr, *SearchButton = nullptr,
            *ClearButton = nullptr, *ImportButton = nullptr, *LabelsButton = nullptr;
    TzbvDBGrid *MemberGrid = nullptr;
    TzbvDBLookupDlg *MemberSearchLookup = nullptr;

    /// Looks the member up by ID text or by key (one of them given). Raises the "not upgraded"
    /// errors for a query that cannot serve encrypted-ID mode or last-four IDs.
    void RefreshLookupQuery(const QString &ID, int MTID);
    /// True when the look-up holds exactly one member.
    bool MemberLookedUp() const;
    /// The member is in the list already.
    bool MemberListed(int MTID) const;

    void AddButtonClick(TObject *Sender);
    void DeleteButtonClick(TObject *Sender);
    void ClearButtonClick(TObject *Sender);
    void SearchButtonClick(TObject *Sender);
    void ImportButtonClick(TObject *Sender);
    void LabelsButtonClick(TObject *Sender);
    void SINEditChange(TObject *Sender);

    /// Imports the file's IDs (RFC 4180 lines, the ID first). False when it cannot be read.
    bool ImportFile(const QString &FileName);
    /// A member picked in the member search: appended at once (no duplicate test).
    virtual void MemberPicked(int MTID);
    /// Appends the looked-up member to the list.
    void AppendLookedUpMember();

    /// The list's keys, in list order.
    QList<int> ListedKeys() const;
    /// A click on a list title: the name orders by the `fullname` index (last, first, middle),
    /// any other stored column by its own field.
    void MemberGridTitleClick(const QString &FieldName);

protected:
    void FormCreate() override;
    /// Closing frees the form (a child window would otherwise only minimise).
    void FormClose(TCloseAction &Action) override;
    /// Adds the list's field definitions (before the list is made).
    virtual void DefineListFields();
    /// The grid's columns.
    virtual QStringList ListColumns() const;
    virtual void PrepareLookupQueryParameters(const QString &ID, int MTID);
    /// Copies the looked-up member into the list's new row.
    virtual void AddMemberData(TDataSet *Source);
    virtual void AfterMemberImported(const QStringList &Fields);
    /// The name shown for the looked-up member.
    virtual QString LookedUpName(TDataSet *Source) const;
    bool EncryptedMode() const;
};
