#pragma once

// The report e-mail dialog ("Report e-mail Options"): the file type a report is sent as and its
// recipients, from members, the directory and employers.

#include "framework/zbvScaledForm.h"

class TButton;
class TClientDataSet;
class TComboBox;
class TDataSet;
class TDataSource;
class TDBGrid;
class TzbvDBNavigator;

/// The report e-mail dialog: the file type and the list of recipients.
class TReportEmailDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TReportEmailDlg(QWidget *AOwner = nullptr);
    ~TReportEmailDlg() override;

    /// Adds a recipient from a chosen row: "First_Name Last_Name" and the address column
    /// (empty when the row has none).
    void AddRecipient(TDataSet *Row, const QString &AddressField, bool Employer = false);
    void AddMemberClick();
    void AddDirectoryClick();
    void AddEmployerClick();
    /// The stored value of the chosen file type ("TextFile", "PDFFile", ...).
    QString FileTypeValue() const;

    TComboBox *FileTypeCombo = nullptr;
    TClientDataSet *RecipientCDS = nullptr;
    TDataSource *RecipientSource = nullptr;
    TDBGrid *RecipientGrid = nullptr;
    TzbvDBNavigator *RecipientNavigator = nullptr;
    TButton *AddMemberButton = nullptr, *AddDirectoryButton = nullptr, *AddEmployerButton = nullptr,
            *OKButton = nullptr, *CancelButton = nullptr;
    QWidget *AllowEditCheck = nullptr;

protected:
    void FormShow() override;
};
