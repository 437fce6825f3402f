#pragma once

// The schema maintenance window: brings the database up to the version the program requires
// from the modification table, including the rows the migration service supplies. An ordinary
// user gets "Update Now!"; an administrator also sees the list and can run single rows.

#include "framework/zbvScaledForm.h"
#include "schema/SchemaMaintenance.h"

#include <QPointer>
#include <memory>

class QTableWidget;
class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TMemo;
class TMenuItem;
class TPopupMenu;
class TPageControl;
class TProgressBar;
class TRadioButton;
class TTabSheet;
class TDatabase;

namespace admin {
class TWebDBMaintenanceRestClient;
struct TWebDbDesktopContext;
} // namespace admin

namespace dbmaint_messages {
inline const QString SNeedsCheck =
    QStringLiteral("The Tallyhall Database You Are Using Needs To Be Checked and Updated.");
inline const QString SCompatible =
    QStringLiteral("Database is compatible with program, no update is needed.");
inline const QString SAllCompleted = QStringLiteral("All upgrade procedures have been completed: "
                                                    "Database is now compatible with the current "
                                                    "software.");
inline const QString SNotCompleted = QStringLiteral(
    "All upgrade procedures were NOT completed: Database is NOT compatible with the current "
    "software.");
inline const QString SShowAllRefused = QStringLiteral(
    "You really dont want to do this: process all statements regargdless of completion status.  "
    "Please change the filter from \"Show all\" .");
inline const QString SNothingToProcess = QStringLiteral("No upgrade procedures to process.");
inline const QString SPreviouslyCompleted =
    QStringLiteral("One or more statements have been previously completed. Continue anyway?");
inline const QString SContinueAfterFailure =
    QStringLiteral("One database update has failed.  Continue with next statement anyway?");
inline const QString SUpdateCompleted = QStringLiteral("Update Completed!");
inline const QString SNotAllCompleted = QStringLiteral("All procedures did not complete:  ");
inline const QString SAllProceduresCompleted = QStringLiteral("All procedures were completed!");
inline const QString SLocalExceptionsSkipped =
    QStringLiteral(" procedures were skipped because of Local Exceptions.  Please be sure to "
                   "review these procedures.");
inline const QString SReviewMessages =
    QStringLiteral("The following messages should be reviewed.  ");
inline const QString SRightsProblem = QStringLiteral("Problem updating user rights: ");
inline const QString SRightsUpdated = QStringLiteral("Rights updated");
inline const QString SEditIdCaption = QStringLiteral("Edit ID Value");
inline const QString SEditIdPrompt = QStringLiteral("Enter a new ID Value");
inline const QString SInvalidInteger = QStringLiteral("Invalid integer value");
inline const QString SSpecialWarning =
    QStringLiteral("This Feature should only be used with assistance by ZWQ developer to add items "
                   "in bulk to the DBMaintCDS.");
inline const QString SSpecialDone = QStringLiteral("Done : ");
inline const QString SFileSaved = QStringLiteral("File saved!");
inline const QString SListFileName = QStringLiteral("DBMaint.CDS");
inline const QString SDeleteRecord = QStringLiteral("Delete record?");
/// The environment variable that marks a development workstation.
inline const QString SDevelopmentVariable = QStringLiteral("ZBVLIBROOT150");
/// Rows from the migration service run only once an administrator has read and confirmed them.
inline const QString SConfirmRemote =
    QStringLiteral("The migration service supplied these statements for this database. Run them?");
/// Asked before an update changes the database: Yes backs it up first, No goes on without,
/// Cancel leaves the database as it is.
inline const QString SOfferBackup = QStringLiteral(
    "The update is about to change the database. Make a backup of the database first?");
inline const QString SBackupCaption = QStringLiteral("Back up the database to");
inline const QString SBackupFilter = QStringLiteral("Database backups (*.fbk);;All files (*)");
inline const QString SBackupWritten = QStringLiteral("The database was backed up to %1");
inline const QString SBackupFailed =
    QStringLiteral("The backup did not succeed, so the database was not changed:\r\r");
/// "Update Now!" runs nothing after a modification that failed.
inline const QString SUpdateStopped =
    QStringLiteral("The update stopped at modification %1 (%2); nothing after it was run:\r\r%3");
} // namespace dbmaint_messages

class TCustDBMaintenanceForm : public TScaledForm
{
    Q_OBJECT

public:
    explicit TCustDBMaintenanceForm(QWidget *AOwner = nullptr);
    ~TCustDBMaintenanceForm() override;

    /// Points the window at the database's modification table (an attachment of its own with
    /// the connection's parameters), makes or upgrades the table and fills the list.
    void Initialize(TDatabase *Database, const QString &TableName);
    schema::ModificationEngine *Engine() const { return m_engine.get(); }
    fb::Attachment &Attachment() { return m_attachment; }
    /// The version the database recorded before the window opened (1.47 for a database with
    /// members and no modification table), empty when unknown.
    const QString &DatabaseVersionText() const { return m_databaseVersion; }

    bool SuperMode = false;
    bool AllProceduresCompleted = false;
    bool RightsUpdateNeeded = false;
    double ExistingVersion = 0;
    double RequiredVersion = 0;

    /// Stores the migration service's pending steps as rows; true when any was new.
    bool TryStorePendingWebMigrations();
    void RefreshWebPendingCount();
    void SetWebPendingCount(int Count);
    /// Copies the shipped list into the table (rows at or below the database's version are
    /// recorded as done).
    void SynchronizeProcedureData(bool Force = false);
    void UpdateCaptions();
    void ShowVersions();
    /// Applies the selected filter to the list.
    void ApplyFilter();
    schema::ModificationFilter Filter() const;

    void ExecuteAllClick(TObject *Sender);
    void ExecuteOneClick();
    void UpdateNowClick();
    void UpdateRightsClick(TObject *Sender);
    /// Offers a backup of the database before it is changed and makes it into the file the
    /// user picks. False when the database must stay as it is: the offer or the file choice
    /// was cancelled, or the backup failed (the user is told why).
    bool OfferBackup();

    /// Records the version in "DBVersion" (invariant text).
    virtual void UpdateDBVersion(double Version);

    // The Advanced page's editing (administrators only).
    /// The list record's editors can be changed: an administrator on a development workstation
    /// with "Engage SuperPowers!!!" checked.
    bool EditorsWritable() const;
    /// Shows "Special", "Save To File" and "..." and opens the editors as the item says.
    void ApplySuperPowers();
    /// Whether an editor holds a change not yet posted.
    bool Editing() const { return m_editing; }
    /// Carries the editors into the list record and the table row.
    void PostEdits();
    void CancelEdits();
    void InsertRecord();
    void DeleteRecord();
    /// Selects the row of the identifier in the grid (posting pending edits first).
    void SelectId(int Id);
    /// "...": asks for the current row's new identifier.
    void EditIdClick();
    /// Gives the current row the identifier typed as `value` ("Invalid integer value" when it
    /// is not a whole number).
    void ChangeCurrentId(const QString &value);
    void SpecialClick();
    /// Writes the list as DBMaint.CDS in `Folder` (the program's folder when empty).
    void SaveToFileClick(const QString &Folder = {});
    /// Checks the action and entity type of the editors; false (and told) when the engine does
    /// not handle the combination.
    bool CheckActionEntity();

    TPageControl *PageControl1;
    TTabSheet *AutoUpdateSheet, *AdvancedSheet;
    TLabel *StatusLabel;
    TLabel *ExistingVersionLabel, *RequiredVersionLabel, *TotalCountLabel, *IncompleteCountLabel,
        *WebIncompleteCaption, *WebIncompleteCountLabel;
    TButton *UpdateNowBtn, *CancelBtn;
    QTableWidget *ModsGrid;
    QWidget *DBNavigator1;
    TButton *NavFirstBtn, *NavPriorBtn, *NavNextBtn, *NavLastBtn, *NavInsertBtn, *NavDeleteBtn,
        *NavPostBtn, *NavCancelBtn;
    TEdit *IDEdit, *DescriptionEdit, *EntityNameEdit, *AttemptDateEdit;
    TButton *IDEditBtn;
    TComboBox *EntityTypeCombo, *ActionCombo;
    TCheckBox *ReplaceCB;
    TMemo *SQLStatementMemo, *MessagesMemo;
    TButton *ExecuteAllBtn, *ExecuteOneBtn, *UpdateRightsBtn, *SaveToFileBtn, *SpecialBtn;
    TPopupMenu *AdvancedPopup;
    TMenuItem *EngageSuperPowers1;
    TGroupBox *FilterGroup;
    TRadioButton *ShowAllRB, *ShowIncompleteRB, *SecureSsnOnlyRB;
    TProgressBar *ProgressBar1;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;

private:
    void buildControls();
    void fillGrid(int SelectedId = 0);
    void showCurrentRow();
    int currentId() const;
    /// The list record of the identifier, or the table row's values when the list has none.
    schema::ModificationRecord recordOf(int Id) const;
    void setEditing(bool Editing);
    void moveTo(int Row);
    /// Reports a row from the migration service back to it after a run.
    void reportRemoteOutcome(int Id, bool Succeeded);
    /// Which incomplete rows from the migration service the administrator lets run.
    QList<int> confirmRemoteRows();
    std::unique_ptr<admin::TWebDbDesktopContext> TryBuildWebDbContext() const;
    admin::TWebDBMaintenanceRestClient *client();

    fb::Attachment m_attachment;
    std::unique_ptr<schema::ModificationEngine> m_engine;
    std::unique_ptr<admin::TWebDBMaintenanceRestClient> FWebDbMaintenanceRestClient;
    QList<schema::ModificationRow> m_rows;
    QString m_databaseVersion;
    int m_webPending = 0;
    bool m_editing = false;
    bool m_showing = false;
    /// The identifier of the row the editors show.
    int m_shownId = 0;
};

class TDBMaintenanceForm : public TCustDBMaintenanceForm
{
    Q_OBJECT

public:
    explicit TDBMaintenanceForm(QWidget *AOwner = nullptr);
    void UpdateDBVersion(double Version) override;
};

/// Shows the window on the database named `DatabaseName` (the main connection when not found)
/// and records the required version when every row is done; `ExistingVersion` follows.
/// Returns true (the window is available).
bool ShowDBMaintenance(bool AdminMode, const QString &DatabaseName,
                       const QString &ModificationTableName, double &ExistingVersion,
                       double RequiredVersion);
