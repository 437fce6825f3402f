#pragma once

// The widget-free side of the list-choice, tree-choice, roster and process entry forms: the texts
// they show, the rights an edit dataset leaves them, the key of a navigation request, the member
// search's sort order, the roster's e-mail addresses, and the two calls they make into later
// subsystems (the member form and the e-mail form), which those subsystems register at start-up.

#include "platform/core/StringList.h"

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class TDataSet;

namespace framework {

/// Messages of the choice forms, byte for byte.
namespace choice_messages {
inline const QString SFeatureNotEnabled = QStringLiteral("Feature not enabled");
inline const QString SMissingSearchField =
    QStringLiteral("Missing correct search field information.");
inline const QString SListChoiceCaption = QStringLiteral("ListChoiceEntryForm");
inline const QString STreeChoiceCaption = QStringLiteral("TreeChoiceEntryForm");
inline const QString SRosterCaption = QStringLiteral("DetailRosterEntryForm");
inline const QString SEmployerTreeCaption = QStringLiteral("Employer Tree");
inline const QString SEmployersCaption = QStringLiteral("Employers");
inline const QString SRefreshList = QStringLiteral("&Refresh List");
inline const QString SRosterOrderBy = QStringLiteral("MEMBER.LAST_NAME,MEMBER.FIRST_NAME");
inline const QString SRosterFirstNameKey = QStringLiteral(",MEMBER.FIRST_NAME");
inline const QString SHomeEmailField = QStringLiteral("HOME_E_MAIL");
inline const QString SMemberTableIdField = QStringLiteral("MEMBER_TABLE_ID");
} // namespace choice_messages

/// "(To create a new <desc>, right-click or click Edit. To edit or use an item, double-click on
/// it.)"
QString ListChoiceInfoText(const QString &Description);
/// "You have not created a <desc>."
QString NoItemsLabelText(const QString &Description);
/// "Click here to create a <desc>."
QString NoItemsButtonText(const QString &Description);
/// "There are no <desc> items. Would you like to set up a new one?"
QString NoItemsOfferText(const QString &Description);
/// A menu caption: the word, a blank and the description ("&Edit Letter").
QString ChoiceMenuCaption(const QString &Word, const QString &Description);

/// What an edit dataset leaves a list of its records.
struct TChoiceRights
{
    bool Edit = true;
    bool Insert = true;
    bool Delete = true;
    /// Any of the three: the Edit button is enabled.
    bool Any() const { return Edit || Insert || Delete; }
};

/// The rights of a list whose edit dataset is `EditDataSet` (nullptr: the allowed ones stand).
/// The dataset is read-only when it is one of the system's SQL datasets with ReadOnly set, or
/// another dataset whose ReadOnly property is true; insert and delete then go, and for the
/// system's SQL datasets they also need the dataset's own AllowInserts / AllowDeletes. Edit keeps
/// its setting (a read-only record still opens, for viewing).
TChoiceRights ListChoiceRights(const TChoiceRights &Allowed, const TDataSet *EditDataSet);

/// Whether the system's SQL dataset (or any dataset with a ReadOnly property) is read-only.
bool DataSetIsReadOnly(const TDataSet *DataSet);
/// Whether a dataset allows inserts / deletes: not read-only and, for the system's SQL datasets,
/// their own AllowInserts / AllowDeletes. A missing dataset allows nothing.
bool DataSetAllowsInsert(const TDataSet *DataSet);
bool DataSetAllowsDelete(const TDataSet *DataSet);

/// The key a navigation request names: the text after "=" of the first line, for the actions
/// "SEARCH" and "OPEN" (any case). `Ok` is false for other actions (nothing to do); a request of
/// those actions without a key raises "Missing correct search field information.".
QString ChoiceSearchKey(const QString &Action, const TStrings *ValueList, bool &Ok);
/// Whether the action asks to open the record found ("OPEN", any case).
bool ChoiceActionOpens(const QString &Action);

/// The member search's SQL made to sort by name: no ORDER BY gets
/// "MEMBER.LAST_NAME,MEMBER.FIRST_NAME"; one with LAST_NAME and no FIRST_NAME gets
/// ",MEMBER.FIRST_NAME" appended; any other is left as it is. The lines are reassembled by the
/// SQL clause parser.
void AdjustRosterSearchOrder(TStringList &SQL);

/// The e-mail addresses of a roster: every non-empty value of the field in the dataset's rows, in
/// order (none without the field). The walk runs with the controls disabled and leaves the
/// dataset on its first row.
QStringList CollectRosterAddresses(TDataSet *DataSet, const QString &FieldName);
/// The roster's e-mail failure report, one recipient:
/// "E-mail error: <message>\r\nStatus: <status>\r\nSent to address: <address>\r\nRecipient Name:
/// <name>".
QString RosterEmailErrorText(const QString &Address, const QString &Message, const QString &Status,
                             const QString &Name);

/// Whether the process form shows its reminder frequency, day and next date: for the reminder
/// methods "R" (reminder only) and "A" (run automatically).
bool ReminderFrequencyVisible(const QString &Method);

/// The roster's failure callback: (address, message, status, recipient name).
using TRosterMailStatus = std::function<void(const QString &Address, const QString &Message,
                                             const QString &Status, const QString &Name)>;

/// The calls the choice forms make into later subsystems.
struct ChoiceServices
{
    /// Moves the open member form to the member with that key (the member subsystem's
    /// GetMemberRecord). Unset: "Feature not enabled".
    std::function<void(QObject *MemberForm, int MemberTableId)> GetMemberRecord;
    /// Opens the e-mail form to `To` (comma-joined) from `From`, BCC mode as given, editable by
    /// the user, without delivery or read receipts; failures go to `OnStatus` per recipient.
    /// Unset: "Feature not enabled".
    std::function<void(const QString &To, const QString &From, bool BccMode,
                       const TRosterMailStatus &OnStatus)>
        SendEmail;
};

/// The later subsystems register their calls; an empty member keeps "Feature not enabled".
void SetChoiceServices(ChoiceServices Services);
const ChoiceServices &GetChoiceServices();
/// Sets only the e-mail call (the mail subsystem's start-up).
void SetChoiceSendEmail(decltype(ChoiceServices::SendEmail) SendEmail);
/// Sets only the member-form call (the member subsystem's start-up).
void SetChoiceGetMemberRecord(decltype(ChoiceServices::GetMemberRecord) GetMemberRecord);

} // namespace framework
