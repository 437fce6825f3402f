#pragma once

// The concrete options form: the edition's last options and the web site's dues-letter switch.
// Its one instance, MainOptionForm, is made hidden when the main window first shows and lives
// for the whole run; every option of the program is read through its `Options` component. Its
// pages' controls are made on its first show.

#include "framework/KrqMainOption.h"

class TCheckBox;
class TGroupBox;

class TMainOptionForm : public TKrqMainOptionForm
{
    Q_OBJECT

public:
    explicit TMainOptionForm(QWidget *AOwner = nullptr);
    ~TMainOptionForm() override;

    void SetBatchPermissionVariables() override;
    /// The concrete form has no label template report.
    QString GetLabelTemplateReportName() const { return QString(); }
    /// The dues-letter value read when the form's controls were made ("True" or "False"; empty
    /// when it could not be read, and then never written).
    QString StoredDuesLetter() const { return m_storedDuesLetter; }

protected:
    void CreateOptionControls() override;
    void AfterOK(bool fromDefaultsMode) override;
    void ModeChanged(bool defaultsMode) override;

    TGroupBox *DuesLetterGB = nullptr;
    TCheckBox *DuesLetterCB = nullptr;

private:
    void showDuesLetterCaption();
    QString m_storedDuesLetter;
};

/// The one options form, or nullptr before the main window made it.
extern TMainOptionForm *MainOptionForm;

/// Makes the options form hidden (owned by `owner`), loads every option from OPTION_VALUE of
/// `databaseName` as the first show does, makes it the form every GlobalOptionByName answers
/// from and sets MainOptionForm. Raises with "Error opening Options table. " when the table
/// cannot be opened (the form is then freed).
/// Loads every option of a made options form (hidden), makes it the form GlobalOptionByName
/// answers from and sets MainOptionForm; the permission record follows a second later.
void LoadMainOptionForm(TMainOptionForm *form);
TMainOptionForm *CreateMainOptionForm(QWidget *owner,
                                      const QString &databaseName = QStringLiteral("Tallyhall32Q"));
