#pragma once

// The change history of one field of a member: the popup items that lead to it on data-bound
// controls, the choice of history (hidden audit rows, keyed payment-date rows, the extended audit)
// and the dialog that lists the changes with the member record's creation line. The government
// ID's history is read from the hidden audit's E_MEMBER_ID rows and decrypted here, in the
// client, only for users who may see full IDs; everyone else sees masked values.

#include "controls/ScaledLibraryForm.h"
#include "framework/GenutilFieldInfo.h"

#include <QPoint>
#include <QPointer>
#include <QString>

class TBitBtn;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TField;
class TLabel;
class TPanel;
class TPopupMenu;
class TQuery;
class TzbvDBGrid;

/// Messages and fixed captions of the unit, byte for byte.
namespace custfieldaudithistory_messages {
inline const QString SCaption = QStringLiteral("Field Change History");
inline const QString SAuditHistory = QStringLiteral("Audit History");
inline const QString SWhatIsThisField = QStringLiteral("What is this Field?");
inline const QString SNoAuditHistory = QStringLiteral("No audit history exists.");
inline const QString SNotAudited =
    QStringLiteral("Please note, changes made to this field are not currently being audited.");
inline const QString SNoFieldOrigin = QStringLiteral(
    "The database origin of this field could not be determined.  Please contact ZWQ Support.");
inline const QString SRecordCreated = QStringLiteral("Record Created: ");
inline const QString SUnknownCreator = QStringLiteral("UNKNOWN");
inline const QString SStatusOn = QStringLiteral("On");
inline const QString SStatusOff = QStringLiteral("Off");
/// The field label of the government-ID history.
inline const QString SIDFieldLabel = QStringLiteral("SSN");
} // namespace custfieldaudithistory_messages

/// Statement texts of the dialog's queries.
namespace custfieldaudithistory_sql {
/// The select list of the hidden-audit history, without and with the transaction's comment.
inline const QString SAutoAuditSelect =
    QStringLiteral("Select AA.Old_Value, AA.New_Value, MT.Transaction_Date, MT.User_Code,\n"
                   "AC.Description\n");
inline const QString SAutoAuditSelectComments =
    QStringLiteral("Select AA.Old_Value, AA.New_Value, MT.Transaction_Date, MT.User_Code,\n"
                   "AC.Description, MT.Comments\n");
/// The hidden-audit history after its select list; the parameter prefix differs in the union.
QString AutoAuditBody(const QString &MemberParam, const QString &TableParam,
                      const QString &FieldParam);
inline const QString SAutoAuditOrder = QStringLiteral("order by MT.Transaction_date DESC");
inline const QString SAutoAuditDetail2 =
    QStringLiteral("Select AA.Parameter_String_Old OLD_VALUE, AA.Parameter_String_New NEW_VALUE, "
                   "MT.Transaction_Date, MT.User_Code,\n"
                   "AC.Description\n"
                   "from Member_Transaction MT, Auto_Audit_DETAIL_2 AA, Activity_Type AC\n"
                   "where AA.Transaction_Table_ID = MT.Transaction_Table_ID\n"
                   "and MT.Activity_code = AC.Activity_Code\n"
                   "and MT.Member_Table_ID = :MyMemberTableID\n"
                   "and AA.Table_Name = 'MEMBER_PAYMENT_DATE'\n"
                   "and AA.Key_Field_Names = 'CHARGE_CODE'\n"
                   "and AA.Key_Field_Values = :MyChargeCode\n"
                   "and AA.Field_Name = 'PAID_THRU_DATE'\n"
                   "order by MT.Transaction_date DESC");
/// The extended audit and the hidden audit together (the hidden part keeps the base select
/// list so that both halves of the union have the same columns).
QString CustomAudit();
inline const QString SAuditField = QStringLiteral("Select Count(*) from Audit_Fields\n"
                                                  "Where Field_Name = :MyFieldName\n"
                                                  "and Table_Name = :MyTableName");
inline const QString SCreation = QStringLiteral(
    "Select COALESCE(CREATED_BY, 'UNKNOWN') as CREATED_BY, CREATION_DATE FROM MEMBER\n"
    "WHERE MEMBER_TABLE_ID = :MTID");
/// The hidden audit's rows of the encrypted government ID; decrypted in the client.
inline const QString SEMemberIDAudit =
    QStringLiteral("Select AA.Old_Value, AA.New_Value, MT.Transaction_Date, MT.User_Code,\n"
                   "AC.Description\n"
                   "from Member_Transaction MT, Auto_Audit AA, Activity_Type AC\n"
                   "where AA.Transaction_Table_ID = MT.Transaction_Table_ID\n"
                   "and MT.Activity_code = AC.Activity_Code\n"
                   "and MT.Member_Table_ID = :MTID\n"
                   "and AA.Table_Name = 'MEMBER'\n"
                   "and AA.field_Name = 'E_MEMBER_ID'\n"
                   "order by MT.Transaction_date DESC");
} // namespace custfieldaudithistory_sql

/// Unit state shared with the field information dialogs.
/// History of name and address fields is read under their mixed-case copies (on at start).
extern bool UseMixedCaseFields;
// AuditPopupWinControl and MyPoint: framework/GenutilFieldInfo.h.

/// The history dialog's code and controls. The routines below fill and show it.
class TCustFieldAuditHistoryDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TCustFieldAuditHistoryDlg(QWidget *AOwner = nullptr);

    /// Points every query of the dialog at the database alias.
    void SetDatabaseName(const QString &DatabaseName);
    /// Shows the creation line when the member row exists; answers whether it does.
    bool ShowCreationLine(int MemberTableID);
    /// AUDIT_FIELDS lists the field of the table (both compared upper-cased).
    bool FieldIsAudited(const QString &TableName, const QString &FieldName);
    /// Opens the history that applies and shows it in the grid: the keyed payment-date rows with a
    /// charge code, else the hidden audit, or with Extended (and not MEMBER_PAYMENT_DATE) the
    /// extended audit joined to it. Table and field are upper-cased.
    TDataSet *OpenHistory(int MemberTableID, const QString &TableName, const QString &FieldName,
                          const QString &ChargeCode, bool Extended);
    /// Reads the government-ID changes and shows them decrypted when FullIDAuthorized, else
    /// masked (a value that does not decrypt shows blank).
    TDataSet *OpenIDHistory(int MemberTableID, bool FullIDAuthorized);
    /// Status and field labels before the dialog is shown.
    void SetStatus(bool AuditOn, const QString &DisplayName);

    TDataSource *AuditSource;
    TzbvDBGrid *AuditGrid;
    TPanel *BottomPanel;
    TLabel *FieldCaptionLabel;
    TLabel *lblFieldName;
    TLabel *StatusCaptionLabel;
    TLabel *lblAuditStatus;
    TLabel *CreatedLabel;
    TLabel *CreatedByLabel;
    TBitBtn *OKButton;
    TQuery *AutoAuditQuery;
    TQuery *AutoAuditDetail2Query;
    TQuery *CustomAuditQuery;
    TQuery *AuditFieldQuery;
    TQuery *CreationQuery;
    TQuery *EMEMBERIDAuditQuery;
    /// The ID history as shown (decrypted or masked values).
    TClientDataSet *IDHistoryCDS;

protected:
    /// The hidden-audit select list of this dialog.
    virtual QString AutoAuditSelectList() const;
    /// Grid column lines "FIELD<TAB>WIDTH<TAB>TITLE", in order.
    virtual QStringList GridColumns() const;

private:
    void showIn(TDataSet *DataSet);
};

/// Gives each direct child of Container that is data-bound (it has DataSource, DataField and
/// PopupMenu properties and a data source) the popup: PopupMenu when it has none, otherwise a new
/// first item "Audit History" with OnClick in its own menu unless an item has exactly that caption.
void CustEnableAuditFieldHistory(QWidget *Container, TPopupMenu *PopupMenu, TNotifyEvent OnClick);
/// On a right press over Control: records it and the cursor position, makes the menu's "Audit
/// History" and "What is this Field?" items fit the control (adding the latter, or giving the
/// control WhatIsThisMenu, when needed), and pops the menu up itself for a disabled control,
/// which would not show it.
void PrepareAuditPopupMenu(QWidget *Control, TPopupMenu *WhatIsThisMenu,
                           TNotifyEvent WhatIsThisClick);
/// The history of the field a bound control shows; nothing for an unbound control.
void ShowAuditHistoryForThisWidget(int MemberTableID, QWidget *Control,
                                   const QString &DatabaseName);
/// The history of the field's origin (TABLE.FIELD); a paid-through date of a payment-date row
/// takes that row's charge code. Raises SNoFieldOrigin for a field without an origin.
void ShowAuditHistoryForThisFieldObject(int MemberTableID, TField *Field,
                                        const QString &DatabaseName);
/// Shows the history modally, or a message when there is none. Database errors pass.
void ShowAuditHistoryForThisField(int MemberTableID, const QString &TableName,
                                  const QString &FieldName, const QString &DatabaseName,
                                  const QString &DisplayName, const QString &ChargeCode);
/// The government ID's history: full values only when FullSSNAuthorized. No plain ID is logged.
void ShowAuthorizedSSNHistory(int MemberTableID, bool FullSSNAuthorized,
                              const QString &DatabaseName);

/// Fills the member window base's history slots with these routines (the field history finds
/// the member in the control's member window).
void InstallFieldAuditHistoryServices();
