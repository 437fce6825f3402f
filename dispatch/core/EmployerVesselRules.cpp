/*
 * Loads the vessel list from the database and narrows it in memory: ReadVessels fills the rows,
 * TVesselFilter::Accepts tests them one at a time, and NearestVessel picks the row to stand on
 * among those kept.
 */
#include "dispatch/core/EmployerVesselRules.h"

#include "members/core/MemberDispatchRules.h"

namespace dispatch {

QList<TVesselRow> ReadVessels(const QString &DatabaseName)
{
    QList<TVesselRow> vessels;
    const QList<members::TDispatchRow> rows = members::DispatchQuery(
        QStringLiteral(
            "SELECT EV.*, UPPER(EV.VESSEL_CODE) UPPER_VESSEL, UPPER(EV.EMPLOYER_CODE) "
            "UPPER_EMPLOYER,\nCOALESCE(EV.INACTIVE_VESSEL,'F') INACTIVE_VESSEL_CALC\n"
            "FROM EMPLOYER_VESSEL EV\nORDER BY UPPER(EV.VESSEL_CODE), UPPER(EV.EMPLOYER_CODE)"),
        {}, DatabaseName);
    for (const members::TDispatchRow &row : rows) {
        TVesselRow vessel;
        vessel.VesselCode = row.value(QStringLiteral("VESSEL_CODE")).toString();
        vessel.EmployerCode = row.value(QStringLiteral("EMPLOYER_CODE")).toString();
        vessel.Description = row.value(QStringLiteral("VESSEL_DESCRIPTION")).toString();
        vessel.PropulsionType = row.value(QStringLiteral("PROPULSION_TYPE")).toString();
        vessel.PassThru = row.value(QStringLiteral("KRQ_PASS_THRU")).toString();
        // The query turns a NULL flag into 'F', so anything other than 'F' counts as inactive.
        vessel.Inactive =
            row.value(QStringLiteral("INACTIVE_VESSEL_CALC")).toString() != QLatin1String("F");
        vessels << vessel;
    }
    return vessels;
}

bool TVesselFilter::Accepts(const TVesselRow &Row) const
{
    if (!Filtered)
        return true;
    if (!FirstFilteringDone)
        return !Row.Inactive;
    // Company must match whole, Search anywhere in the code; both have to arrive in upper case,
    // since the row's side is upper-cased.
    if (!Company.isEmpty() && Row.upperEmployer() != Company)
        return false;
    return Search.isEmpty() || Row.upperVessel().contains(Search);
}

int NearestVessel(const QList<const TVesselRow *> &Shown, const QString &VesselCode)
{
    if (Shown.isEmpty())
        return -1;
    // Relies on the rows being in upper-case code order: with ALPHA and DELTA shown, "beta" gives
    // index 1, and so does "zulu", which lies past the end.
    const QString wanted = VesselCode.toUpper();
    for (int i = 0; i < Shown.size(); ++i)
        if (Shown[i]->upperVessel() >= wanted)
            return i;
    return Shown.size() - 1;
}

} // namespace dispatch
