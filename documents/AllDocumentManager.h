#pragma once

// The "Document Manager" window: the member documents filed in a date range across all members,
// narrowed by document type; ticked documents are opened, zipped, e-mailed or listed in a
// workbook.

#include "framework/zbvScaledForm.h"

#include <QStringList>

class TButton;
class TClientDataSet;
class TDataSource;
class TDateTimePicker;
class TListView;
class TPopupMenu;
class TzbvDBGrid;
class TzbvSQLDataSet;

class TCustAllDocumentManagerForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustAllDocumentManagerForm(QWidget *AOwner = nullptr);

    /// The alias of both datasets.
    QString DatabaseName = QStringLiteral("Tallyhall32Q");

    /// The documents of the range as the database gives them.
    TzbvSQLDataSet *DocumentSDS;
    /// The rows the window shows, with their ticks (column SELECT).
    TClientDataSet *DocumentList;
    TDataSource *DocumentSource;
    TzbvSQLDataSet *DocumentTypeSDS;
    TzbvDBGrid *DocumentGrid;
    TDateTimePicker *StartDatePicker;
    TDateTimePicker *EndDatePicker;
    TListView *DocumentTypeList;
    TButton *CloseButton, *OpenFilesButton, *ZipFilesButton, *EmailFilesButton, *ListFilesButton;
    TPopupMenu *GridPopup, *TypePopup;

    /// Reloads the range of the two pickers (ticks are lost).
    void LoadRange();
    /// Narrows the list to the ticked types (all when none is ticked).
    void ApplyTypeFilter();
    void ClearTypeSelection();
    void SelectUnselectAll();
    QStringList TickedFiles();
    void OpenFilesClick();
    void ZipFilesClick();
    void EmailFilesClick();
    void ListFilesClick();

protected:
    void FormCreate() override;
    void FormShow() override;
};

/// The class the main window's "Document Manager" command opens.
class TAllDocumentManagerForm : public TCustAllDocumentManagerForm
{
    Q_OBJECT

public:
    explicit TAllDocumentManagerForm(QWidget *AOwner = nullptr);
};

/// Registers the window with the form utility.
void InstallAllDocumentManagerForm();
