#pragma once

// The report-code list ("Codes") and the code editor ("Edit Code") with its member roster and
// its roster of directory entries.

#include "framework/CustListChoiceEntry.h"
#include "framework/DetailRosterEntry.h"

class TButton;
class TDBEdit;
class TDBLookupComboBox;
class TzbvSQLDataSet;

/// The list of codes; a double-click opens the editor on its "&Members" tab.
class TCustomCodeChoiceForm : public TListChoiceEntryForm
{
    Q_OBJECT
public:
    explicit TCustomCodeChoiceForm(QWidget *AOwner = nullptr);
    TzbvSQLDataSet *ViewDataSet;
    TzbvSQLDataSet *EditDataSet;
};

class TCodeChoiceForm : public TCustomCodeChoiceForm
{
    Q_OBJECT
public:
    using TCustomCodeChoiceForm::TCustomCodeChoiceForm;
};

/// One code: members are added through a search that stays in use (insert protocol B),
/// directory entries one at a time through the directory search.
class TCustomCodeEditForm : public TDetailRosterEntryForm
{
    Q_OBJECT
public:
    explicit TCustomCodeEditForm(QWidget *AOwner = nullptr);

    QString CategoryCode() const;
    void ClearMembersClick(TObject *Sender);
    void ClearDirectoryClick(TObject *Sender);
    void LabelButtonClick(TObject *Sender);
    void DirectoryLabelClick(TObject *Sender);
    /// Opens the directory window on the current directory-roster entry.
    void DirectoryInfoClick(TObject *Sender);
    void DirectoryPopupPopup(TObject *Sender);

    TDBEdit *CodeEdit;
    TDBEdit *DescriptionEdit;
    TDBLookupComboBox *TypeCombo;
    TButton *LabelButton;
    TButton *ClearListButton;
    TcsTabSheet *DirectorySheet;
    TzbvDBGrid *DirectoryGrid;
    TzbvDBNavigator *DirectoryNavigator;
    TButton *DirectoryInfoButton;
    TButton *DirectoryClearButton;
    TButton *DirectoryLabelButton;
    TPopupMenu *DirectoryPopup;
    TMenuItem *ShowDirectoryInfo1;
    TMenuItem *DirectoryEmailPerson1;
    TMenuItem *DirectoryEmailList1;
    TzbvSQLDataSet *CodeMemberSDS;
    TzbvSQLDataSet *DirectoryCodeSDS;
    TDataSource *DirectoryCodeSource;
    TzbvDBLookupDlg *DirectoryLookupDlg;

protected:
    void FormShow(TObject *Sender) override;
};

class TCodeEditForm : public TCustomCodeEditForm
{
    Q_OBJECT
public:
    using TCustomCodeEditForm::TCustomCodeEditForm;
};

void InstallReportCodeForms();
