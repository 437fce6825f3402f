#pragma once

// The vessel list of the employer-and-vessel look-up and its filter: a company (upper-case
// code) and a search text matched inside the upper-case vessel code. Values are compared in
// memory, so no text the user types ever becomes part of a filter expression or SQL.

#include <QList>
#include <QString>

namespace dispatch {

namespace vessel_messages {
inline const QString SLookupCaption = QStringLiteral("Select Employer and Vessel");
inline const QString SNoVesselSelected =
    QStringLiteral("No vessel selected.  Please use the cancel button to cancel changes.");
inline const QString SVarious = QStringLiteral("Various");
inline const QString SNoneListed = QStringLiteral("None Listed");
inline const QString SSeatimeVarious = QStringLiteral("Seatime includes Various Vessels");
inline const QString SNoSpecificVessel = QStringLiteral("No specific Vessel indicated");
inline const QString SDisplayInactive = QStringLiteral("Display Inactive Employers and Vessels");
inline const QString SSearchForVessel = QStringLiteral("Search for Vessel Name:");
inline const QString SShowOnlyCompany = QStringLiteral("Show only Vessels for Company:");
} // namespace vessel_messages

struct TVesselRow
{
    QString VesselCode, EmployerCode, Description, PropulsionType, PassThru;
    bool Inactive = false;
    QString upperVessel() const { return VesselCode.toUpper(); }
    QString upperEmployer() const { return EmployerCode.toUpper(); }
};

/// Every vessel of EMPLOYER_VESSEL, ordered by upper-case vessel code.
QList<TVesselRow> ReadVessels(const QString &DatabaseName);

/// Which vessels a filtering shows. Before the first filtering only active vessels show; a
/// filtering shows every vessel that matches (inactive ones too), and with both texts empty
/// every vessel.
struct TVesselFilter
{
    bool Filtered = false;
    bool FirstFilteringDone = false;
    QString Company;
    QString Search;

    bool Accepts(const TVesselRow &Row) const;
};

/// The index of the vessel to position on after a filtering: the remembered vessel code, else
/// the nearest following one among the shown rows (by upper-case code), else the last; -1 when
/// none is shown.
int NearestVessel(const QList<const TVesselRow *> &Shown, const QString &VesselCode);

} // namespace dispatch
