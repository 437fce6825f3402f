#pragma once

// The membership activity dialog: a new activity started from one of the member's coded values,
// or an existing activity to view and annotate. It edits the member window's activity row through
// its data source; the member window posts and saves. The dialog also lists the extended audit's
// changes of the activity.

#include "controls/ScaledLibraryForm.h"
#include "platform/core/TDateTime.h"

class TBitBtn;
class TDataSet;
class TDataSource;
class TDBDateTimePicker;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TEdit;
class TLabel;
class TPanel;
class TQuery;
class TzbvDBGrid;

/// Messages and captions of the dialog, byte for byte.
namespace memberactivity_messages {
inline const QString SCaption = QStringLiteral("Membership Activity");
inline const QString SNoNewValue =
    QStringLiteral("No new value has been entered.  Please enter a new value or press cancel.");
inline const QString SActivityCodeRequired = QStringLiteral("Activity code must be selected");
inline const QString SActivityDateRequired = QStringLiteral("Activity date must be entered");
inline const QString SDateEntered = QStringLiteral("The activity date entered: ");
inline const QString SOutsideRange =
    QStringLiteral("is outside the typical range. Continue anyway?");
inline const QString SDeleteQuestion =
    QStringLiteral("This will potentially affect current member details. Continue?");
inline const QString SFormerSystemWarning = QStringLiteral(
    "Please note: this activity was created in the AS400.  Only Notes can be edited.");
} // namespace memberactivity_messages

/// Statement texts of the dialog's datasets.
namespace memberactivity_sql {
inline const QString SActivityLookup =
    QStringLiteral("SELECT * FROM ACTIVITY_TYPE\nWHERE COALESCE(INACTIVE_RECORD,'F') = 'F'");
inline const QString SActivityAudit =
    QStringLiteral("Select * from AUDIT_MAIN\nWHERE  TRANSACTION_TABLE_ID = :Transaction_Table_ID");
} // namespace memberactivity_sql

namespace memberactivity {
/// The activity code and CORRECTION, as the activity look-up's filter (the code quoted).
QString ActivityFilter(const QString &ActivityCode);
/// Days an effective date may lie ahead of or behind today without a question.
inline constexpr int DaysAheadAllowed = 100;
inline constexpr int DaysBackAllowed = 1000;
/// Whether the effective date lies more than 100 days ahead or 1000 days back from Today.
bool OutsideTypicalRange(TDateTime EffectiveDate, TDateTime Today);
/// "FIELD NAME changed to VALUE on m/d/yy" for one audit row.
QString AuditSummary(const QString &FieldName, const QString &NewValue, TDateTime AuditTime);
} // namespace memberactivity

class TMemberActivityForm : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TMemberActivityForm(QWidget *AOwner = nullptr);

    /// Binds the dialog to the member window's activity dataset (before either set-up): Delete
    /// and the audit rows show unless the row is being inserted.
    void SetActivityDataSet(TDataSet *DataSet);
    /// Prepares a new activity of ActivityCode for the coded value TargetCombo shows.
    void SetUpNewActivity(const QString &ActivityCode, TDBLookupComboBox *TargetCombo);
    /// Prepares the current activity row for viewing and editing.
    void EditActivity();

    /// Checks the entry; on success closes with OK, otherwise stays open.
    void OKButtonClick(TObject *Sender);
    /// After a Yes marks the activity deleted, posts it and closes with Abort.
    void DeleteButtonClick(TObject *Sender);
    void ShowAllButtonClick(TObject *Sender);

    /// The classification chosen from "ClassificationCodeLookupBDS", for the caller.
    QString NewClassTypeCode;
    QString NewClassCode;

    TDataSource *MemberActivitySource;
    TQuery *ActivityLookupSDS;
    TDataSource *ActivityLookupSource;
    TQuery *ActivityAuditBDS;
    TDataSource *ActivityAuditSource;
    TPanel *TopPanel;
    TPanel *ActivityPanel;
    TLabel *ActivityLabel;
    TDBLookupComboBox *ActivityCodeLookup;
    TLabel *EffectiveLabel;
    TDBDateTimePicker *ActivityDatePicker;
    TPanel *InsertPanel;
    TLabel *OldValueLabel;
    TEdit *BeforeValueDescriptionEdit;
    TLabel *NewValueLabel;
    TDBLookupComboBox *NewValueLookupCombo;
    TPanel *EditPanel;
    TLabel *DataFieldLabel;
    TDBEdit *FieldNameEdit;
    TLabel *ChangeLabel;
    TDBEdit *ActivityDetailEdit;
    TPanel *EnteredByPanel;
    TLabel *EnteredByLabel;
    TDBEdit *UserCodeEdit;
    TPanel *NotesPanel;
    TLabel *NotesLabel;
    TDBMemo *NotesMemo;
    TPanel *AuditPanel;
    TPanel *AuditHeaderPanel;
    TLabel *LastUpdateCaption;
    TLabel *LastUpdateLabel;
    TBitBtn *ShowAllButton;
    TzbvDBGrid *AuditGrid;
    TPanel *BottomPanel;
    TBitBtn *OKButton;
    TBitBtn *CancelButton;
    TBitBtn *DeleteButton;
    TLabel *WarningLabel;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    TDataSet *activityRow() const;
    void openAuditRows();
    void comboChosen(TDBLookupComboBox *Combo);
    /// The new value as shown: the combo's text, or without a list the stored NEW_VALUE.
    QString newValueText() const;
    void limitActivityCodes(const QString &ActivityCode);
};
