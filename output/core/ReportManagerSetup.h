#pragma once

// The edition's report set-up: the values of the report manager's settings pages turned into
// filters, sorts and labels of a report-writer report, or into named parameters of a layout
// report, by the report's file name. Widget-free: the form reads its controls into
// EditionReportSettings and calls these; a setting that is required but empty raises
// ERequiredSetting naming the control that gets the focus.

#include "platform/core/Exception.h"

#include <QDate>
#include <QString>
#include <QStringList>

class IReportPackReport;
class IZorvViewer;

namespace output::edition {

/// Messages and names, byte for byte.
namespace setup_messages {
inline const QString SEmployerRequired = QStringLiteral("Employer code required");
inline const QString SListRequired = QStringLiteral("List selection required");
inline const QString SPortCodeRequired = QStringLiteral("Port code required");
inline const QString SCompanyRequired = QStringLiteral("Company code required");
inline const QString SVesselRequired = QStringLiteral("Vessel required");
inline const QString SRatingRequired = QStringLiteral("Rating code required");
inline const QString SDatesRequired = QStringLiteral("Start and End Dates required");
inline const QString SDateFromRequired = QStringLiteral("Date From required");
inline const QString SPortRequired = QStringLiteral("Port required");
/// A late-fee request layout whose statement is too short to hold the charge-date line.
inline const QString SNoChargeDateLine =
    QStringLiteral("The statement of %1 has no charge-date line to set.");
} // namespace setup_messages

/// The line (from 0) of the late-fee waiver request statement that holds its charge-date
/// condition; the set-up puts the "Requested since" date there.
constexpr int LateFeeDateLine = 21;

/// The division rows of the division groups, in order; `WithAll` adds "All".
QStringList DivisionCaptions(bool WithAll);
/// The division number of a row: its index + 1, one more from the fifth row on (no division
/// has number 5), so Brevalle is 6 and All 8.
int DivisionNumberOfRow(int Row);

/// A required setting was empty: the message, and the control that gets the focus.
class ERequiredSetting : public Exception
{
public:
    ERequiredSetting(const QString &Message, const QString &Control)
        : Exception(Message), ControlName(Control)
    {
    }
    QString ControlName;
};

/// One-or-all choice with the chosen value.
struct OneChoice
{
    bool One = false;
    QString Value;
};

/// What the settings pages hold when a report runs.
struct EditionReportSettings
{
    // FS Dues
    int DivisionRow = 1; ///< rgDivision (default Pilots)
    QDate QuarterDate;   ///< the last day of the chosen quarter
    bool StartOfQuarter = true;
    bool GroupByEmployer = false;
    bool AllMemberTypes = false;
    QString MemberType = QStringLiteral("MEMBER");
    bool LimitToKrqEmployeesVisible = false;
    bool LimitToKrqEmployees = false;
    // PickAMonth, PickAYear
    QDate MonthDate; ///< the last day of the chosen month
    bool OnlyKrqEmployees = false;
    QDate YearDate;
    // Member Count
    int DivisionPlusRow = 1; ///< rgDivisionPlus, All the last row
    bool CountDetail = false;
    // Shipping List
    OneChoice ShippingPort;
    bool MembersOnly = false;
    bool SortShippingByRegistrationDate = true;
    enum ListChoice { ListOne, ListAll, ListCombo };
    ListChoice ShippingList = ListAll;
    QString ShippingBook;
    // Assignment List
    enum AssignmentSort { SortAssignmentDate, SortRegistrationDate, SortRating };
    AssignmentSort AssignmentSortBy = SortAssignmentDate;
    QDate AssignmentStart, AssignmentEnd;
    OneChoice AssignmentPort, AssignmentCompany, AssignmentVessel, AssignmentRating, AssignmentList;
    bool AssignmentDetail = false;
    // Payments
    QDate PaymentStart, PaymentEnd;
    bool SortPaymentsByTransactionDate = true;
    bool PaymentPortPanelShown = true;
    OneChoice PaymentPort;
    QString UserPort; ///< the main window's user port
    // PortCodeTab
    QString PilotPort;
    // PicakADate
    QDate RequestedSince;
    // PRO Shipping List
    OneChoice ProShippingPort;
    // PRO Assignment
    QString ProAssignmentPort;
    QDate DateFrom;
    // Division Emiployer
    QString Employer;
};

/// The names of the controls a required setting focuses.
namespace setup_controls {
inline const QString EmployerLookup = QStringLiteral("EmployerLookup");
inline const QString BookLookup = QStringLiteral("BookLookup");
inline const QString ShippingPortLookup = QStringLiteral("ShippingPortLookup");
inline const QString ProShippingPortLookup = QStringLiteral("ProShippingPortLookup");
inline const QString ListLookup = QStringLiteral("ListLookup");
inline const QString AssignPortLookup = QStringLiteral("AssignPortLookup");
inline const QString CompanyLookup = QStringLiteral("CompanyLookup");
inline const QString VesselLookup = QStringLiteral("VesselLookup");
inline const QString RatingLookup = QStringLiteral("RatingLookup");
inline const QString AssignStartDate = QStringLiteral("AssignStartDate");
inline const QString PaymentStartDate = QStringLiteral("PaymentStartDate");
inline const QString DateFromEdit = QStringLiteral("DateFromEdit");
inline const QString ProAssignPortLookup = QStringLiteral("ProAssignPortLookup");
} // namespace setup_controls

/// A date counts as set when it is at least day 10 of the class library's calendar
/// (9 January 1900).
bool DateIsSet(const QDate &Date);

/// The report to run for a listed name: "FS STATUS.RTM" grouped by employer code becomes
/// "FS STATUS EMP.RTM", "ASSIGNMENT LIST.KZW" in the detail style "ASSIGNMENT LIST DETAIL.KZW"
/// (names compared in upper case); any other name as it is.
QString EditionReportName(const QString &ReportName, const EditionReportSettings &Settings);

/// Applies the report-writer rules for the file name F (without folder, upper case) to the
/// report open in the viewer.
void SetupZorvanReport(const QString &F, const EditionReportSettings &Settings,
                       IZorvViewer &Viewer);

/// What a layout report's set-up changes besides the report.
struct PackSetupResult
{
    /// The entry's new text file name, when the rule sets one.
    QString TextFileName;
    /// The parameters the rules set (as the template declares them), so they are not asked.
    QStringList Parameters;
};

/// Applies the layout-report rules for the file name F (without folder, upper case) through
/// the report's named parameters; a template that does not declare one of them raises the
/// engine's "Unknown report parameter" naming it. The late-fee waiver requests get the
/// "Requested since" date on line LateFeeDateLine of their statement instead; a shorter
/// statement raises SNoChargeDateLine.
PackSetupResult SetupPackReport(const QString &F, const EditionReportSettings &Settings,
                                IReportPackReport &Report);

/// A parameter a layout report's data view declares: its name and type ("integer", "date",
/// "string").
struct LayoutParameter
{
    QString Name, Type;
};

/// The parameters a layout file declares (its "DataViewParams" list), in order; none when the
/// file cannot be read or declares none.
QList<LayoutParameter> DeclaredLayoutParameters(const QString &FileName);

/// The question for a parameter: its words when the program knows it, else its name spelled
/// out; a date says the format it is typed in.
QString LayoutParameterPrompt(const LayoutParameter &Parameter);

/// Asks the user for each parameter the layout file declares that is not in Supplied, with
/// `Caption` as the question's caption, and sets the answers on the report. A date must be a
/// date ("'<text>' is not a valid date"); an empty answer leaves the parameter empty (no
/// restriction where the query allows it). Cancel raises EAbort.
void AskLayoutParameters(IReportPackReport &Report, const QString &FileName, const QString &Caption,
                         const QStringList &Supplied);

} // namespace output::edition
