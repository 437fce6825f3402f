#pragma once

#include "shell/security/CustSecurity.h"

class QListWidget;

/// The security settings with the Divisions and Port tabs.
class TSecurityForm : public TCustomSecurityForm
{
    Q_OBJECT

public:
    explicit TSecurityForm(QWidget *AOwner = nullptr);

    QListWidget *DivisionUserList;
    QLabel *DivisionCaption;
    QTableWidget *DivisionGrid;
    QTableWidget *PortGrid;
    bool FDivisionModified = false;

    /// Writes the current user's divisions when they changed (or always with `force`).
    void SaveDivisions(bool force);

protected:
    void SetupTab(const QString &caption) override;
    void FormClose(TObject *Sender, TCloseAction &Action) override;

private:
    void loadDivisions();
    void loadDivisionUsers();
    void loadPorts();
    QString m_divisionUser;
};
