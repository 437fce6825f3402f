#pragma once

// The least employer-and-vessel pick the member query needs until the dispatch subsystem brings
// its own: the employers on the left, the chosen employer's vessels on the right.

#include "controls/ScaledLibraryForm.h"

class QListWidget;
class TButton;
class TQuery;

class TEmployerVesselPickDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TEmployerVesselPickDlg(QWidget *AOwner = nullptr);

    /// Reads the employers (and the vessels of the first one).
    void LoadEmployers();
    /// The chosen employer's name and vessel description; empty when none is chosen.
    QString EmployerName() const;
    QString VesselDescription() const;

    QListWidget *EmployerList = nullptr;
    QListWidget *VesselList = nullptr;
    TButton *OKButton = nullptr;
    TButton *CancelButton = nullptr;
    TQuery *EmployerQuery = nullptr;
    TQuery *VesselQuery = nullptr;

private:
    void loadVessels();
};

/// Runs the installed pick (members::DispatchServices::PickEmployerAndVessel) or, without one,
/// the dialog above; true on OK with the names set.
bool PickEmployerAndVessel(QObject *Owner, bool WithVessel, QString &Employer, QString &Vessel);
