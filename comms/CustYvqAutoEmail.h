#pragma once

#include "comms/CustzbvEmail.h"

class TzbvSQLDataSet;

/// "Set Auto Email Values": the settings of automatic e-mail, kept in table OPTION_VALUE under
/// the codes "AutoEMail...", with the trigger times. A value that cannot be stored is raised.
class TCustomYvqAutoEmailForm : public TCustzbvEmailForm
{
    Q_OBJECT

public:
    explicit TCustomYvqAutoEmailForm(QWidget *AOwner = nullptr);

    void GetAllValuesFromStore() override;
    void SaveAllValuesToStore() override;

    QString GetStringOption(const QString &Code, const QString &Default);
    int GetIntegerOption(const QString &Code, int Default);
    /// True when the stored text is "TRUE" in any case.
    bool GetBooleanOption(const QString &Code, bool Default);
    /// An existing row gets the value (the default when the value is empty or 0); without a row
    /// one is written only when the value differs from the default.
    void SaveStringOption(const QString &Code, const QString &NewValue, const QString &Default);
    void SaveIntegerOption(const QString &Code, int NewValue, int Default);
    void SaveBooleanOption(const QString &Code, bool NewValue, bool Default);

    /// Switches the dataset to the database of that name (the main database by default).
    void SetDatabaseName(const QString &Name);

    TzbvSQLDataSet *EmailOptionsSDS = nullptr;
    TEdit *TriggerTimeEdit = nullptr;

protected:
    void FormCreate() override;

private:
    void openDataset();
    void saveValue(const QString &Code, const QString &Value, bool Needed);
};
