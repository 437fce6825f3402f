#pragma once

// Member groups: codes with a description, each with a list of members; staff add and remove
// groups and members, open a member, print labels and a list report.

#include "framework/zbvScaledForm.h"
#include "platform/core/Colors.h"

#include <QString>
#include <functional>

class TButton;
class TcsPropertySaver;
class TDataSet;
class TDataSource;
class TQuery;
class TzbvDBGrid;
class TzbvDBLookupDlg;

/// What a group report is shown with.
struct TGroupReportRequest
{
    QString Folder;
    QString FileName;
    /// The report value added to the report's query, its expression and the value it must equal.
    QString FilterValueName, FilterExpression, FilterValue;
    /// Label name -> text.
    QList<QPair<QString, QString>> Titles;
};

/// The report wizard's part the group form needs; the query tool installs it. Default: "Feature
/// not enabled".
void SetGroupReportWizard(std::function<void(const TGroupReportRequest &)> Show);

class TCustMemberGroupForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustMemberGroupForm(QWidget *AOwner = nullptr);

    QString fGroupTerm;
    QString GroupCodeField, GroupDescriptionField;
    bool FInsertFromSearchForm = false;

    TQuery *GroupingSDS = nullptr;
    TQuery *MemberGroupSDS = nullptr;
    TDataSource *GroupingSource = nullptr, *MemberGroupSource = nullptr;
    TzbvDBGrid *GroupingGrid = nullptr, *RosterGrid = nullptr;
    TButton *AddGroupButton = nullptr, *RemoveGroupButton = nullptr, *AddMemberButton = nullptr,
            *RemoveMemberButton = nullptr, *ClearListButton = nullptr, *MemberButton = nullptr,
            *OneLabelButton = nullptr, *LabelsButton = nullptr, *ReportButton = nullptr,
            *CloseButton = nullptr;
    TzbvDBLookupDlg *MemberSearchLookup = nullptr;
    /// Keeps the grids' columns, the group panel's width and the list's order per user.
    TcsPropertySaver *csPropertySaver1 = nullptr;

    /// A click on a member list title: the name orders by group, last, first and middle name,
    /// any other title by group and its own field.
    void RosterGridTitleClick(const QString &FieldName);
    /// The background of a member list title: aqua while the list is in its order.
    TColor RosterTitleColor(const QString &FieldName) const;

    /// The selected group's code and description; empty without groups.
    QString GroupCode() const;
    QString GroupDescription() const;
    /// Re-reads both lists, keeping the group `Code` selected when given.
    void RefreshGroups(const QString &Code = QString());

    void AddGroupButtonClick(TObject *Sender);
    void RemoveGroupButtonClick(TObject *Sender);
    void AddMemberButtonClick(TObject *Sender);
    /// A member picked in the search: added unless already listed (then reported).
    void MemberPicked(int MTID);
    void RemoveMemberButtonClick(TObject *Sender);
    void ClearListButtonClick(TObject *Sender);
    void MemberButtonClick(TObject *Sender);
    void OneLabelButtonClick(TObject *Sender);
    void LabelsButtonClick(TObject *Sender);
    void ReportButtonClick(TObject *Sender);

protected:
    void FormShow() override;
    /// Posts pending edits of both lists; the form frees itself.
    void FormClose(TCloseAction &Action) override;
    virtual QString GetLabelReportName() const;
    virtual QString GetLabelSuffix() const;
    virtual void SetGroupFilterOnLabelReport(TGroupReportRequest &Request) const;
    virtual QString GetListReportName() const;
    virtual void SetTitleOnListReport(TGroupReportRequest &Request) const;
};
