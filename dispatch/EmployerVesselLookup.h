#pragma once

// The employer-and-vessel look-up: every vessel with its employer, found by typing part of the
// vessel's code and narrowed to one company, for sea-time records also "Various" and "None
// Listed".

#include "dispatch/core/EmployerVesselRules.h"
#include "framework/zbvScaledForm.h"

class QTableWidget;
class QTimer;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;

class TEmployerVesselLookupDlg : public TScaledForm
{
    Q_OBJECT

public:
    explicit TEmployerVesselLookupDlg(QWidget *AOwner = nullptr);

    /// Reads the vessels and companies and positions on the vessel given (upper-case match).
    void Load(const QString &VesselCode, bool AllowSeaTimeVarious);
    /// Filters by the company and search texts (nothing when both are as last filtered).
    void FilterVessels();
    /// The vessel of the highlighted row, nullptr when none.
    const dispatch::TVesselRow *CurrentVessel() const;
    /// The vessels shown, in order.
    QList<const dispatch::TVesselRow *> ShownVessels() const { return m_shown; }
    void SetDisplayInactive(bool ShowInactive);

    QString LastFilteredEmployer;
    QString LastFilteredVessel;

    TEdit *SearchEdit = nullptr;
    TButton *ClearSearchBtn = nullptr;
    TComboBox *CompanyCombo = nullptr;
    QTableWidget *VesselGrid = nullptr;
    TCheckBox *VariousCB = nullptr;
    TCheckBox *NoneListedCB = nullptr;
    TCheckBox *InactiveCB = nullptr;
    TButton *OKBtn = nullptr;
    TButton *CancelBtn = nullptr;
    QTimer *SearchTimer = nullptr;

private:
    void showVessels(const QString &PositionOn);
    void fillCompanies();

    QList<dispatch::TVesselRow> m_vessels;
    QList<dispatch::TVesselRow> m_companies;
    QList<const dispatch::TVesselRow *> m_shown;
    dispatch::TVesselFilter m_filter;
    bool m_companyFilterOn = true;
};

namespace dispatch {
/// Shows the look-up; on OK sets the vessel ("Various" or "None Listed" when ticked) and the
/// highlighted row's employer and answers true; on cancel leaves both unchanged.
bool GetEmployerVessel(QString &EmployerCode, QString &VesselCode, bool AllowSeaTimeVarious);
/// The member query's pick through the look-up: the employer's name and the vessel's
/// description of the chosen row.
bool PickEmployerAndVessel(QObject *Owner, bool WithVessel, QString &Employer, QString &Vessel);
} // namespace dispatch
