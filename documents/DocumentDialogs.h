#pragma once

// The small dialogs of the documents panel: "Document Details" (name, type and description of
// a new document), "Select Document Folder" and "Add New Web Record".

#include "controls/ScaledLibraryForm.h"

class TButton;
class TComboBox;
class TDataSet;
class TEdit;
class TLabel;
class TRadioButton;

namespace documents {
/// Fills a type box with the rows of the type table (first column the code, DESCRIPTION
/// beside it); the item's value is the code.
void FillTypeCombo(TComboBox *Combo, TDataSet *TypeTable);
/// The code of the chosen type, trimmed; empty when none.
QString ChosenTypeCode(const TComboBox *Combo);
/// Chooses the item whose code is `Code`.
void ChooseTypeCode(TComboBox *Combo, const QString &Code);
} // namespace documents

/// "Document Details": the new document's name (unique in the storage folder), type and
/// description.
class TDocumentFileNameDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TDocumentFileNameDlg(QWidget *AOwner = nullptr);

    TLabel *DocTypeLabel;
    TComboBox *DocTypeLookupCombo;
    TLabel *OriginalFileNameCaption;
    TLabel *OriginalFileNameLabel;
    TEdit *DocNameEdit;
    TEdit *DocDescriptionEdit;
    TButton *OKButton;
    TButton *CancelButton;

    int FileNameLength = 64;
    QString DocNamePrefix;
    /// The extension the file will carry, with its dot.
    QString DocExtension;
    /// The destination folder, with a trailing separator.
    QString DocumentStoragePath;
    bool DirectoryPresent = false;
    /// Choosing a type proposes "<prefix> <code>" as the name while this is on.
    bool ProposeNameFromType = true;

    /// A name, without folder or extension, free in the storage folder.
    QString GetMeUniqueFileName(const QString &InValue) const;
    /// The checks of OK; raises the first failure and keeps the dialog open.
    void OKButtonClick();

protected:
    void FormShow() override;

private:
    void TypeChosen();
};

/// "Select Document Folder": the storage folder or the alternative one.
class TDocumentFolderSelectionDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TDocumentFolderSelectionDlg(QWidget *AOwner = nullptr);
    TLabel *PromptLabel;
    TRadioButton *rbTargetDirectory;
    TRadioButton *rbAlternate;
    TButton *OKButton;
};

/// "Add New Web Record": a web link's name, type, description and address.
class TzbvAddWebRecordForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TzbvAddWebRecordForm(QWidget *AOwner = nullptr);
    TEdit *DocumentNameEdit;
    TLabel *DocTypeLabel;
    TComboBox *DocTypeLookupCombo;
    TEdit *DocumentDescriptionEdit;
    TEdit *WebAddressEdit;
    TButton *OkButton;
    TButton *CancelButton;
};
