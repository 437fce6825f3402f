#pragma once

#include "comms/CustYvqEmail.h"

#include <QPointer>

class TzbvNoFormOptions;
class TzbvSQLDataSet;

/// The e-mail form EmailReport and the features' e-mails go through: its settings are the
/// site's rows of table OPTIONS (read and saved there), with factory defaults for a database
/// that has none; BCC mode on.
class TzbvEmailForm : public TCustYvqEmailForm
{
    Q_OBJECT

public:
    explicit TzbvEmailForm(QWidget *AOwner = nullptr);
    ~TzbvEmailForm() override;

    void GetAllValuesFromStore() override;
    /// Writes the values into table OPTIONS; raises when a value could not be stored.
    void SaveAllValuesToStore() override;

    /// The database (by name) whose OPTIONS table is read; the main connection's by default.
    QString DatabaseName;

    TzbvSQLDataSet *MailOptionsSDS = nullptr;
    TzbvNoFormOptions *MailOptions = nullptr;

protected:
    void FormCreate() override;

private:
    void openOptions();
};

/// The form some features keep for a series of sends; they fill and free it.
extern QPointer<TzbvEmailForm> zbvEmailForm;
