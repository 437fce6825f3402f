#pragma once

// The widget-free rules of the communications wizard: what each wizard type is called and
// writes, where a recipient's address lives, which tables a recipient group must hold, the order
// of the pages, the name a template may be saved under, the opt-in time stamp, and the length
// rules and character clean-up of a text message.

#include "comms/core/CommunicationsClasses.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

enum TWizardType { wtMerge, wtEmail, wtSMS, wtPushNotification };

// ---- text-message segments -------------------------------------------------------------------

enum TSmsEncoding { seGSM7, seUnicode };

/// The length of a text message as a carrier bills it.
struct TSmsMessageInfo
{
    TSmsEncoding Encoding = seGSM7;
    /// 7-bit: the sum of the septet costs; Unicode: the UTF-16 length.
    qint32 BillableChars = 0;
    qint32 SegmentCount = 0;
    /// Capacity of a message sent as one segment (160 or 70).
    qint32 SingleLimit = 160;
    /// Capacity of each segment of a concatenated message (153 or 67).
    qint32 MultiLimit = 153;
    qint32 CharsRemaining = 160;
    /// The first character outside the 7-bit alphabet (both halves of a surrogate pair).
    QString FirstNonGsmText;
};

/// Septets one UTF-16 code unit takes in the 7-bit default alphabet: 1, 2 for the extension
/// table, 0 when it is not in the alphabet.
int GsmSeptetCost(char16_t Unit);
/// Typographic quotes, dashes, the no-break space and the ellipsis replaced by plain ones.
QString ReplaceCommonNonGsm7Chars(const QString &Text);
/// Encoding, billable length, segments and what is left of the current segment.
TSmsMessageInfo GetSmsMessageInfo(const QString &Text);

namespace letterwizard_messages {
inline const QString SCaptionMerge = QStringLiteral("Merge Document Wizard");
inline const QString SCaptionEmail = QStringLiteral("Bulk Email Wizard");
inline const QString SCaptionSMS = QStringLiteral("Bulk Texting Wizard");
inline const QString SCaptionPush = QStringLiteral("Bulk Push Notification Wizard");
inline const QString SExistingNameRequired = QStringLiteral("Existing template name is required");
inline const QString SDeleteTemplate =
    QStringLiteral("This will delete the %1 template. Do you want to Proceed?");
inline const QString SProblemLocating = QStringLiteral("Problem locating template");
inline const QString SMemberIndividual =
    QStringLiteral("Do you want this document to be available for printing individual letters "
                   "from the member form?");
inline const QString SEmployerIndividual =
    QStringLiteral("Do you want this document to be available for printing individual letters "
                   "from the employer form?");
inline const QString SNewGroupTitle = QStringLiteral("New recipient group");
inline const QString SNewGroupPrompt = QStringLiteral("Enter name of new recipient group:");
inline const QString SGroupExists = QStringLiteral(
    "A group named %1 already exists.  Do you want to overwrite the existing information?");
inline const QString SExistingGroupRequired =
    QStringLiteral("Existing group of recipients must be selected");
inline const QString SEditGroupFirst =
    QStringLiteral("Do you want to edit this group of recipients before continuing");
inline const QString SSaveQuestion =
    QStringLiteral("Do you want to save this message and settings as a template for future ");
inline const QString SWrongQueryFile =
    QStringLiteral("The query file you have selected does not contain recipient email addresses "
                   "for type: %1.  Please select a different query file or change the type of "
                   "recipients");
inline const QString SRecipientTypeUndefined = QStringLiteral("Recipient Type must be defined.");
inline const QString SNoEmailAddresses =
    QStringLiteral("No email addresses were found.  Please edit the query provided and try "
                   "again.  Do you want to edit the query now?");
inline const QString SNoPhoneNumbers =
    QStringLiteral("No phone numbers were found.  Please edit the query provided and try again.  "
                   "Do you want to edit the query now?");
inline const QString SMissingRecipientsFile = QStringLiteral("Missing or Invalid Recipients File");
inline const QString SNoSubject = QStringLiteral("No subject line entered, continue anyway?");
inline const QString SNoMessage = QStringLiteral("No message entered, continue anyway?");
inline const QString SNameRequired = QStringLiteral("Name is required for saving settings");
inline const QString SNameNotAllowed =
    QStringLiteral("The name \"%1\" is not allowed, please select a different name");
inline const QString SOverwriteSettings = QStringLiteral("Overwrite current settings for %1?");
inline const QString SSettingsSaved = QStringLiteral("Settings saved.");
inline const QString SAttachmentsNotSaved =
    QStringLiteral("  Please note that attachment information is not saved with these settings.  "
                   "Any attached files will need to be re-attached at the time of next usage.");
inline const QString SNever = QStringLiteral("Never");
inline const QString SUpdatingOptIn = QStringLiteral("Updating Opt-In Data...");
inline const QString SUpdateSuccessful = QStringLiteral("Update successful.");
inline const QString SUpdateFailed = QStringLiteral("Update Failed.");
inline const QString SManageAttachments = QStringLiteral("Manage File Attachments");
inline const QString SNone = QStringLiteral("None");
/// A second wizard of the same user in one program would share and delete its work row.
inline const QString SWizardAlreadyOpen =
    QStringLiteral("A communications wizard of user %1 is already open in this program. Finish "
                   "or cancel it before starting another one.");
// The merge-document page.
inline const QString SMergeFirst = QStringLiteral("You must merge the documents first");
inline const QString SNoteVariablesTitle = QStringLiteral("Note variables help");
inline const QString SNoteVariablesIntro =
    QStringLiteral("You can insert text placeholders into your note, and they will be "
                   "automatically replaced with the appropriate variable values when the note is "
                   "processed.");
inline const QString SNoteVariablesQuery =
    QStringLiteral("Also the columns you add to your merge document query can be used as "
                   "variables.");
inline const QString SDocumentTitle = QStringLiteral("Form Letter Document");
inline const QString SDocumentPrompt = QStringLiteral("Enter document file name:");
inline const QString SDocumentNotCreated = QStringLiteral("Document File \"%1\" cannot be created");
inline const QString SSourceBlank = QStringLiteral("Source Document File is blank");
inline const QString SQueryRequired =
    QStringLiteral("Query File or Custom Query is required for editing the merge document.");
inline const QString SCheckHeader =
    QStringLiteral("To save this record, the following problems must be corrected:");
inline const QString SCodeRequired = QStringLiteral("A Code is required.");
inline const QString SQueryMissing =
    QStringLiteral("A Query File must chosen or a Custom Query must be entered.");
inline const QString SFixBeforeEditing =
    QStringLiteral("Fix these problems before editing the letter.");
} // namespace letterwizard_messages

namespace letterwizard {

/// The pages of the wizard, in page-control order.
enum WizardPage { IntroPage, OptInPage, RecipientPage, MessagePage, SavePage };

/// Captions and texts that depend on the wizard type.
struct WizardTexts
{
    QString Caption;
    QString SendButton;
    QString CreateNew, UseExisting, DeleteExisting;
    /// The end of the Save page's question ("merges?", ...).
    QString SaveQuestionEnd;
};
WizardTexts TextsFor(TWizardType Type);

/// AUTO_LETTER_TYPE_CODE of the type ("M" for merges, "EM", "SMS", "PUSH_NOTIFICATION").
QString GetLetterTypeCode(TWizardType Type);
/// The wizard type of a stored template's type code; anything unknown is a merge.
TWizardType WizardTypeOfLetterType(const QString &TypeCode);
/// "M", "E" or empty text.
QString GetRecipientTypeCode(TRecipientType Type);
/// "M" member, "E" employer, anything else unspecified.
TRecipientType GetRecipientType(const QString &Code);
/// The recipient's address column for a channel.
QString GetCommunicationsFieldName(TWizardType Type, TRecipientType Recipient);

/// What a recipient group's query must hold; empty for an unspecified recipient type.
struct QueryRequirements
{
    QStringList Tables;
    QStringList Fields;
};
QueryRequirements QueryRequirementsFor(TRecipientType Recipient, TWizardType Type);

/// The page after (or before) `Current`; the Opt-In page only for text messages. The first and
/// last page stay where they are.
WizardPage NextPage(WizardPage Current, bool Forward, TWizardType Type);

/// The user's work row: "TEMP_" and the database user.
QString WorkCode(const QString &User);
/// The existing templates of a type, never the work row.
inline const QString LookupSQL =
    QStringLiteral("select auto_letter_code from auto_letter where auto_letter_code <> "
                   ":WORK_CODE and auto_letter_type_code = :TYPE_CODE order by Auto_Letter_Code");

/// The name the Save page's name box may hold: trimmed, not empty and not the work code.
/// Raises Exception with the message otherwise.
QString CheckSaveName(const QString &Typed, const QString &WorkCode);
/// DESCRIPTION of a template stored under a new name: the work row's, or the name when that is
/// empty.
QString NewTemplateDescription(const QString &WorkDescription, const QString &Name);
/// The message after Finish saved a template.
QString SettingsSavedText(bool FilesAttached);

/// The opt-in time stamp as stored in OPTIONS ("mm/dd/yyyy h:nn:ss am/pm").
QString OptInTimestamp(const QDateTime &When);
inline const QString OptInOptionCode = QStringLiteral("SMSOptInLastUpdated");
inline const QString OptInLastUpdatedSQL = QStringLiteral(
    "SELECT o.OPTIONVALUE FROM OPTIONS o WHERE o.OPTIONCODE = 'SMSOptInLastUpdated' ");
inline const QString OptInCountSQL =
    QStringLiteral("SELECT COUNT(mc.MEMBER_TABLE_ID) TOTAL_OPT_IN FROM MEMBER_COMMUNICATION mc "
                   "WHERE mc.TEXT_OPT_IN='T' ");
inline const QString OptInStampSQL =
    QStringLiteral("UPDATE OR INSERT INTO OPTIONS (OPTIONCODE, OPTIONVALUE) VALUES "
                   "('SMSOptInLastUpdated', :timestamp) MATCHING (OPTIONCODE)");
inline const QString OptInPhonesSQL =
    QStringLiteral("select m.member_table_id, m.home_mobile_phone from member m where "
                   "coalesce(m.home_mobile_phone, '') <> ''");

/// Whether a line of the statement's column list names `FieldName` (ignoring case); false for a
/// statement without a column list.
bool ColumnListContains(const QStringList &SQLLines, const QString &FieldName);

/// The question when the recipient query returned nothing.
QString NoRecordsQuestion(TWizardType Type);

/// The text-information line under a text message.
struct TextInfoLine
{
    enum Level { Plain, Notice, Alarm };
    QString Text;
    /// Plain: button face, regular; Notice: pale yellow, bold; Alarm: red, white bold.
    Level Style = Plain;
};
TextInfoLine TextInfoFor(const QString &Message);

/// A typed text and its caret after the clean-up; the caret keeps its place relative to the
/// text before it.
struct CleanedTyping
{
    QString Text;
    int Caret = 0;
    bool Changed = false;
};
CleanedTyping CleanTyping(const QString &Original, int Caret);

/// The "Note variables help" text for the MEMBER columns in name order.
QString NoteVariablesText(const QStringList &MemberColumns);
/// A typed document name with ".doc" added when it has no extension.
QString DocumentNameWithExtension(const QString &Typed);

} // namespace letterwizard
