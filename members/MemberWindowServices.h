#pragma once

// What the member windows ask of the main window (debug mode, the user's role, the header style,
// keeping the member and payments windows on one member), and what the main window is given of
// the member windows at start-up: the member window's search, state and save for the Members
// command, the member side of the reconciliation with the payments window, and the Insert of the
// main window's member search.

#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TForm;

namespace members {

/// The main window as the member windows see it. Each empty slot falls back to the main window
/// of the program (nothing, false or empty without one); tests set their own.
struct MemberFormEnvironment
{
    std::function<bool()> DebugModeOn;
    /// The user's database role is "OFFSHORE_REMOTE".
    std::function<bool()> OffshoreUser;
    /// The user's current database role.
    std::function<QString()> DatabaseRole;
    std::function<bool()> IsSysdba;
    /// The parts of the member header the user chose, in order: "ID", "Name", "Book", "Status",
    /// "Type".
    std::function<QStringList()> HeaderParts;
    /// Keeps the member and payments windows on the same member.
    std::function<void(TForm *Sender, bool Saving, int MemberTableID, bool Editing)>
        KeepMemberAndDuesReconciled;
    /// The staff code of the user (new notes carry it).
    std::function<QString()> StaffCode;
    /// The user's own e-mail address (documents are e-mailed from it).
    std::function<QString()> UserEmailAddress;
    /// Runs the label wizard over the members of DataSet (the main window's RunIndLabel).
    std::function<void(TDataSet *DataSet, bool Single, bool AutoMode,
                       bool ShowSingleMultipleChoice, const QString &TemplateName)>
        RunIndLabel;
};

void SetMemberFormEnvironment(MemberFormEnvironment Environment);
bool MainDebugModeOn();
bool MainOffshoreUser();
QString MainDatabaseRole();
bool MainIsSysdba();
QStringList MainHeaderParts();
void MainKeepMemberAndDuesReconciled(TForm *Sender, bool Saving, int MemberTableID, bool Editing);
/// Prints a report-pack report with one parameter on the main window's shared report, with the
/// action "print"; raises "Feature not enabled" without a main window.
void MainPrintReportBuilderReport(const QString &ReportFile, const QString &ParameterName,
                                  int Value);
QString MainStaffCode();
/// The label wizard over the members of DataSet, with the label report TemplateName; raises
/// "Feature not enabled" without a main window.
void MainRunIndLabel(TDataSet *DataSet, bool Single, bool AutoMode, bool ShowSingleMultipleChoice,
                     const QString &TemplateName);
QString MainUserEmailAddress();

} // namespace members

/// Registers the member windows with the form utility and installs what the main window calls
/// of them. Call once at start-up, before the money subsystem installs its window services.
void RegisterMemberForms();
/// Fills the dispatch commands' eligibility slot with the member window's credential checks
/// (RegisterMemberForms does it).
void InstallDispatchEligibility();
/// Sends the credential documents' e-mail through the report mailer, for the user to complete
/// (RegisterMemberForms does it).
void InstallCredentialDocumentMail();
