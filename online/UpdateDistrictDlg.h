#pragma once

// "Update District Tables": loads one office's political districts into DISTRICT_LOOKUP from a
// district file (.dbf or .csv).

#include "framework/zbvScaledForm.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TEdit;
class TLabel;
class TRadioGroup;
class TSQLConnection;
class TfrmProgress;

class TUpdateDistrictDlg : public TScaledForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TUpdateDistrictDlg(QWidget *AOwner = nullptr);

    /// The connection written to; the main connection when unset.
    TSQLConnection *Database = nullptr;

    TLabel *Label1;
    TEdit *FileEdit;
    TButton *BrowseButton;
    TRadioGroup *UpdateTypeRadioGroup;
    TCheckBox *ClearCheckBox;
    TBitBtn *UpdateButton;
    TBitBtn *CancelButton;
    TBitBtn *CloseButton;

    /// Enabled exactly when a file name is given and an update type chosen.
    void CheckUpdateButton();
    /// The reload of the chosen file; raises what fails (nothing is changed then).
    void UpdateButtonClick(TObject *Sender);
    void BrowseButtonClick(TObject *Sender);

protected:
    void FormShow() override;

private:
    QString m_initialDir;
};

void InstallUpdateDistrictDlg();
