#pragma once

// The audit trail of one offshore registration: who changed what and when, newest first. It
// only shows; nothing is written from it.

#include "controls/ScaledLibraryForm.h"

class TBitBtn;
class TDataSource;
class TPanel;
class TzbvDBGrid;
class TzbvSQLDataSet;

namespace registrationauditdetail_messages {
inline const QString SCaption = QStringLiteral("Offshore Registration Audit");
} // namespace registrationauditdetail_messages

namespace registrationauditdetail_sql {
inline const QString SAudit =
    QStringLiteral("select * from REGISTRATION_AUDIT\nwhere REGISTRATION_TABLE_ID = "
                   ":REGISTRATION_TABLE_ID\norder by CHANGE_DATE desc");
} // namespace registrationauditdetail_sql

class TRegistrationAuditDetailDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TRegistrationAuditDetailDlg(QWidget *AOwner = nullptr);

    /// Opens the audit rows of the registration.
    void OpenFor(int RegistrationTableID);

    TzbvSQLDataSet *AuditSDS;
    TDataSource *AuditDS;
    TzbvDBGrid *AuditGrid;
    TPanel *ButtonPanel;
    TBitBtn *CloseButton;
};
