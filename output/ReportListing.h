#pragma once

// The editor of the report catalogue ("Edit Report Items"): report rows and report tabs, each
// change written at once and carried into the report manager's lists.

#include "framework/zbvScaledForm.h"

#include <QPointer>

class TButton;
class TClientDataSet;
class TComboBox;
class TCustomReportManagerForm;
class TDataSet;
class TDataSource;
class TDBGrid;
class TPageControl;
class TTabSheet;
class TzbvDBNavigator;
class TzbvSQLDataSet;

/// The catalogue editor. It works on datasets of its own over REPORT_LISTING and keeps the
/// manager's report list control in step with every post and delete.
class TReportListingForm : public TScaledForm
{
    Q_OBJECT

public:
    TReportListingForm(TCustomReportManagerForm *Manager, QWidget *AOwner = nullptr);
    ~TReportListingForm() override;

    /// Opens both datasets (raises when they cannot be opened).
    void OpenDataSets();
    /// The problems of the report row being edited (see output::ValidateListingRecord).
    QStringList ValidateRecord() const;
    /// OK: a row being edited is checked first; with problems the user may save anyway.
    /// Answers whether the editor may close.
    bool AcceptChanges();
    /// The report-file button: the chosen file, stored by name when it lies in a report folder.
    void ReportFileButtonClick();
    void ArchiveFileButtonClick();
    void TextFileButtonClick();
    /// Fills the row being edited from the existing report of that item name.
    void FillFromItem(const QString &ItemName);
    /// The group captions and names for the tab column's list.
    void RebuildGroupCombo();

    TzbvSQLDataSet *ReportListingSDS = nullptr;
    TzbvSQLDataSet *ReportGroupSDS = nullptr;
    TDataSource *ReportListingSource = nullptr;
    TDataSource *ReportGroupSource = nullptr;
    TPageControl *PageControl1 = nullptr;
    TTabSheet *ReportsSheet = nullptr;
    TTabSheet *TabsSheet = nullptr;
    TDBGrid *ReportGrid = nullptr;
    TDBGrid *GroupGrid = nullptr;
    TzbvDBNavigator *ReportNavigator = nullptr;
    TzbvDBNavigator *GroupNavigator = nullptr;
    TComboBox *GroupCombo = nullptr;
    TComboBox *ItemCombo = nullptr;
    TComboBox *SheetCombo = nullptr;
    TComboBox *PrinterCombo = nullptr;
    TButton *FileButton = nullptr, *ArchiveButton = nullptr, *TextButton = nullptr,
            *OKButton = nullptr, *CancelButton = nullptr;

private:
    void hookEvents();
    void ensureEditing();
    TCustomReportManagerForm *m_manager;
    QString m_editedName;
    QString m_deletedName;
};

/// Opens the catalogue editor modally for the manager; nothing when the catalogue cannot be
/// opened.
void RunReportListing(TCustomReportManagerForm *Manager);
