/*
 * Declares the program's options in one constant table, with a name, data type, override level,
 * factory default and group for each, and turns that table into live option items. The look-ups
 * scan the table without regard to case and hand out pointers into it. CreateCatalogueOptions
 * carries the data over: it merges the groups into the container, finds or creates one item per
 * row, has ApplyCatalogueEntry fill it, and links parents in a last pass. That order matters
 * because an item refers to its group and its parent by name. The table is the only state here and
 * never changes.
 */
#include "framework/core/OptionCatalogue.h"

#include "platform/core/Exception.h"

#include <QMetaProperty>

namespace {

// Short names keep the table one row per line.
constexpr TzbvOptionDataType S = odtString;
// Factory defaults are text whatever the data type, so an integer row writes "200", not 200. Some
// options that hold a number are declared as strings all the same: InteractiveDivisionMode and
// MaximumMemoryLoad are S, while InteractiveAddressMode is I. Code that fetches the text and
// converts it itself copes with both kinds, so changing a row's letter means checking how its
// readers fetch it.
constexpr TzbvOptionDataType I = odtInteger;
constexpr TzbvOptionDataType F = odtFloat;
// The case of boolean defaults varies, "FALSE" for WebDuesEnabled and "False" for
// AllowMultipleApps, so a reader has to compare without regard to case. Not every true/false
// option has this type: InteractiveAddressEnabled and UserIsClosedBatch keep "False" as a string.
constexpr TzbvOptionDataType B = odtBoolean;
// Date defaults are written month first: "3/31/2001" and "2/28/2001" cannot be read day first,
// since there is no month 31 or 28. A new row has to keep that order, whatever date format the
// machine uses. The batch range rows use "12/30/1899" for no date, so it is to be treated as unset
// and not as a real day.
constexpr TzbvOptionDataType D = odtDate;
constexpr TzbvOptionDataType T = odtTime;
// The third column sets who may change an option. WorkingPeriod and DefaultPeriod show the choice:
// both start from "3/31/2001", but the first is P because it is the user's own period, and the
// second is A because it is the default for all users.
constexpr TzbvOptionType P = otPersonalOverrideOK;
constexpr TzbvOptionType A = otAdminOnly;
constexpr TzbvOptionType O = otAdminCanAllowOverride;
// Two kinds of row carry this level: results of the program itself, such as UserIsMultiple, which
// is worked out from role rights at each period check and not stored, and settings such as
// WebDBMaintenanceEnabled. For the first kind the factory default is just a starting value.
constexpr TzbvOptionType Z = otZBVOnly;
// Rows are filled by position, so a row that needs a later column must write the ones before it;
// that is why N appears in rows that need no validation but do have a display name or a note. Rows
// that stop after the group, such as BackupsToKeep, take the defaults of TzbvOptionCatalogueEntry
// for the rest. A new member in that struct therefore belongs at its end, or the values of the
// long rows shift.
constexpr TzbvOptionValidationType N = ovtNone;
// The check is chosen row by row, not by the group or by the word Directory in a name:
// AddedReportDirectory asks for it, while HelpFileDirectory in the same group stops before this
// column.
constexpr TzbvOptionValidationType Dir = ovtFolder;
// For folders that a site may leave unset, such as PhotoStorageDirectory, where a blank is an
// accepted answer.
constexpr TzbvOptionValidationType DirOrBlank = ovtFolderAllowBlank;
constexpr bool Audited = true;
// TrackNonUnionContractors is the one row that uses this. A short row gets its auditing from the
// struct's default, so turning auditing off for it means writing the validation column as well.
constexpr bool Unaudited = false;
constexpr bool Plain = false;
// Audit and encryption are neighbouring bool columns, so the compiler accepts them swapped; the
// four names make a wrong order visible to the reader. EmailPassword, EndiciaPassphrase and
// GoogleAPIKey are among the rows with this mark, which ApplyCatalogueEntry passes on to
// SetEncrypted. A new option that holds a password, key or token needs its row written out at
// least to this column.
constexpr bool Secret = true;

// Outside web addresses the site is expected to change.
#define PORTAL_ADDRESS "https://portal.example.org/"
// Default of the SendGridURL row. The #undef lines below the table keep these macro names out of
// the functions that follow.
#define LIST_PROVIDER_LOGIN "https://app.sendgrid.com/login"
// Shared by the ten WebUserEditor rows, so one change here moves the default of each of them. The
// list is written with commas and no blanks, the same form as in WebModifyTables.
#define WEB_EDITOR_TYPES "Member,Staff"

// Integer and float options that no declaration gives a default start from "0", so that their
// typed reads never fail before an administrator has set them.
const TzbvOptionCatalogueEntry Catalogue[] = {
    // ---- Startup
    {"AllowFBUserManagement", B, A, "False", "Startup", N, Audited, Plain,
     "Allow Firebird User Management"},
    {"WebDuesEnabled", B, P, "FALSE", "Startup", N, Audited, Plain, "", "web dues"},
    {"WebEarlyAccessActions", S, A, "", "Startup"},
    {"WebEnableBusinessRep", B, A, "False", "Startup"},
    {"AllowMultipleApps", B, P, "False", "Startup", N, Audited, Plain,
     "Allow Multiple Program Copies"},
    {"AutoShutdownEndTime", T, A, "", "Startup", N, Audited, Plain, "", "auto-shutdown window"},
    {"AutoShutdownMinutes", I, A, "0", "Startup", N, Audited, Plain, "",
     "minutes without activity before auto-shutdown; 0 means never"},
    {"AutoShutdownStartTime", T, A, "", "Startup", N, Audited, Plain, "", "auto-shutdown window"},
    {"BackupsToKeep", I, A, "0", "Startup"},
    {"HideDefaultPrinterOptionOnPrintSetup", B, A, "False", "Startup"},
    {"MemberStartup", B, P, "False", "Startup", N, Audited, Plain, "",
     "open the member form at start-up"},
    {"ProcessStartup", B, P, "False", "Startup", N, Audited, Plain, "",
     "open the automatic processes at start-up"},
    {"ReminderStartup", B, P, "False", "Startup", N, Audited, Plain, "",
     "open the reminder list at start-up"},
    {"SaveMainSize", B, P, "False", "Startup", N, Audited, Plain,
     "Save Size/Position of Program Window"},
    {"ShowMaximized", B, P, "True", "Startup", N, Audited, Plain, "Show All Forms Maximized"},
    {"ShowMemberBook", B, P, "False", "Startup", N, Audited, Plain, "",
     "show the member's book/card number in window headers"},
    {"ShowMemberID", B, P, "True", "Startup", N, Audited, Plain, "",
     "show the member's ID in window headers"},
    {"ShowMemberName", B, P, "True", "Startup", N, Audited, Plain, "",
     "show the member's name in window headers"},
    {"ShowMemberStatus", B, P, "False", "Startup", N, Audited, Plain, "",
     "show the member's status in window headers"},
    {"ShowMemberType", B, P, "False", "Startup", N, Audited, Plain, "",
     "show the member's type in window headers"},
    {"TaskStartup", B, P, "False", "Startup", N, Audited, Plain, "",
     "open the task list at start-up"},
    {"USE_AZ_AUTHENTICATION", B, A, "False", "Startup", N, Audited, Plain,
     "Use Azure Authentication"},
    {"USE_NT_AUTHENTICATION", B, A, "False", "Startup", N, Audited, Plain,
     "Windows Password Authentication"},
    {"AutoJobsStartup", B, A, "True", "Startup", N, Audited, Plain, "",
     "open the jobs form at start-up"},

    // ---- FileLocations
    {"AddedReportDirectory", S, A, "", "FileLocations", Dir},
    {"BackupFolderLocalName", S, A, "", "FileLocations", DirOrBlank},
    {"BackupFolderServerName", S, A, "", "FileLocations"},
    {"CentralDocs", B, A, "False", "FileLocations"},
    {"CustomReportDirectory", S, A, "", "FileLocations", Dir},
    {"DirectoryLabelReport", S, A, "", "FileLocations"},
    {"DocumentSearchDirectory", S, A, "", "FileLocations", DirOrBlank},
    {"SharePointDownloadDirectory", S, A, "", "FileLocations", DirOrBlank},
    {"DocumentStorageDirectory", S, A, "", "FileLocations", DirOrBlank},
    {"OnlineFormsUploadDirectory", S, A, "", "FileLocations", DirOrBlank},
    {"EMDirectory", S, A, "", "FileLocations"},
    {"ExportFormatDirectory", S, A, "", "FileLocations", Dir},
    {"ExtraNightlyMaintenance", B, A, "False", "FileLocations"},
    {"HelpFileDirectory", S, A, "", "FileLocations"},
    {"ImportExportDirectory", S, A, "", "FileLocations", Dir},
    {"LabelDirectory", S, A, "", "FileLocations", Dir},
    {"LabelTemplateDirectory", S, A, "", "FileLocations", Dir},
    {"LastPerCapitaFilePath", S, P, "", "FileLocations"},
    {"MemberLabelReport", S, A, "", "FileLocations"},
    {"MergeDocTemplateDirectory", S, A, "", "FileLocations"},
    {"PhotoStorageDirectory", S, A, "", "FileLocations", DirOrBlank},
    {"QueryDirectory", S, A, "", "FileLocations", Dir},
    {"QuickLabelReport", S, A, "", "FileLocations"},
    {"ReportDataTemplateDirectory", S, A, "", "FileLocations", Dir},
    {"StandardReportDirectory", S, A, "", "FileLocations", Dir},
    {"LastEmployerPaymentCreationDate", D, P, "", "FileLocations"},
    {"LastEmployerPaymentFilePath", S, P, "", "FileLocations"},
    {"QuickEmployerLabelReport", S, A, "", "FileLocations"},

    // ---- Financial
    {"AllowMultiplePeriods", B, A, "False", "Financial", N, Audited, Plain, "",
     "whether roles may grant multiple periods"},
    {"AllowNondefaultPeriod", B, A, "True", "Financial", N, Audited, Plain, "",
     "whether roles may grant non-default periods"},
    {"AllowShortBalances", B, A, "False", "Financial"},
    {"AnyPayAddsAmountReceived", B, A, "False", "Financial"},
    {"AutoCreateBatch", B, P, "False", "Financial", N, Audited, Plain, "", "batch behaviour"},
    {"AutoPayAmtReceived", B, A, "False", "Financial"},
    {"ChargeToEndOfPeriod", B, A, "False", "Financial"},
    {"ConvenienceFeeChargeCode", S, A, "", "Financial"},
    {"ConvenienceFeePaymentTypeCode", S, A, "", "Financial"},
    {"CurrentPeriodIsDefault", B, A, "True", "Financial", N, Audited, Plain, "",
     "the current period is always the default"},
    {"DefaultBatchNameCode", S, P, "None", "Financial", N, Audited, Plain, "", "batch naming"},
    {"DefaultPaymentSource", S, P, "", "Financial"},
    {"DefaultPaymentType", S, P, "", "Financial"},
    {"DefaultPeriod", D, A, "3/31/2001", "Financial", N, Audited, Plain, "",
     "default period for users"},
    {"DiscChargeReversalMode", I, A, "0", "Financial"},
    {"DiscNewChargeSetToCurrent", B, A, "False", "Financial"},
    {"DoConvenienceFee", B, A, "False", "Financial"},
    {"FirstOpenPeriod", D, A, "2/28/2001", "Financial", N, Audited, Plain, "",
     "first period open for new financial transactions"},
    {"LastBatchID", I, P, "0", "Financial", N, Audited, Plain, "", "the user's last batch"},
    {"LastOpenPeriod", D, A, "3/31/2001", "Financial", N, Audited, Plain, "",
     "last period open for new financial transactions"},
    {"Location", S, P, "", "Financial"},
    {"PeriodTypeStr", S, A, "M", "Financial", N, Audited, Plain, "", "period type code"},
    {"ReceiptGeneratorCode", S, A, "R", "Financial", N, Audited, Plain, "",
     "number generator code of receipts"},
    {"ResetLastBatchOnTransInsert", B, P, "True", "Financial", N, Audited, Plain,
     "Inserting Trans Resets Default Batch"},
    {"SetPaidThruToHighestPaidThru", B, A, "False", "Financial"},
    {"ShowDisabledActivities", B, P, "False", "Financial"},
    {"TransactionDisplayLimit", I, P, "200", "Financial", N, Audited, Plain, "",
     "transactions shown"},
    {"TransactionGeneratorCode", S, A, "T", "Financial", N, Audited, Plain, "",
     "number generator code of transactions"},
    {"UserIsClosedBatch", S, Z, "False", "Financial", N, Audited, Plain, "",
     "computed from role rights at each period check; never stored"},
    {"UserIsClosedPeriodBatch", S, Z, "False", "Financial", N, Audited, Plain, "",
     "computed from role rights at each period check; never stored"},
    {"UserIsMultiple", B, Z, "False", "Financial", N, Audited, Plain, "",
     "computed from role rights at each period check; never stored"},
    {"UserIsNonDefault", B, Z, "False", "Financial", N, Audited, Plain, "",
     "computed from role rights at each period check; never stored"},
    {"UserIsNonOwnedBatch", S, Z, "False", "Financial", N, Audited, Plain, "",
     "computed from role rights at each period check; never stored"},
    {"VerifyPayAll", B, A, "False", "Financial"},
    {"WarnIfNotCurrent", B, O, "True", "Financial", N, Audited, Plain, "",
     "period warning at start-up"},
    {"WarnIfNotDefault", B, O, "True", "Financial", N, Audited, Plain, "",
     "period warning at start-up"},
    {"WarnIfPeriodChanged", B, O, "True", "Financial", N, Audited, Plain, "",
     "period warning at start-up"},
    {"WorkingPeriod", D, P, "3/31/2001", "Financial", N, Audited, Plain, "",
     "the user's period for financial transactions"},
    {"AllowIONSF", B, A, "False", "Financial"},
    {"BasicDuesChargeCode", S, A, "", "Financial"},
    {"DeathBenefitCount", I, A, "0", "Financial"},
    {"DeathBenefitFeeChargeCode", S, A, "", "Financial"},
    {"DefaultNewMemberType", S, A, "", "Financial"},
    {"FirstReportPeriodWithJobClassData", D, A, "", "Financial"},
    {"ForceJournalBeforeClose", B, A, "False", "Financial"},
    {"ForceJournalBeforeReceipts", B, A, "False", "Financial"},
    {"ImplementWorkingFeeByHours", B, A, "False", "Financial"},
    {"IssueCardNumbersonPreInit", B, A, "False", "Financial"},
    {"PaymentCommentsPersist", B, P, "False", "Financial"},
    {"ReceiptClassField", S, A, "", "Financial"},
    {"ReportAllJobClassDataPeriod", D, A, "", "Financial"},
    {"ReverseSignOnReceiptBalances", B, A, "False", "Financial"},
    {"UseBatchCheckAmountOnCashJournal", B, A, "False", "Financial"},
    {"WorkingDuesChargeCode", S, A, "", "Financial"},
    {"CheckOffPaymentSource", S, A, "", "Financial"},
    {"WorkingDuesPercentage", F, A, "0", "Financial"},

    // ---- Receipt
    {"AutoSigFileName", S, A, "", "Receipt"},
    {"CheckForSkipReceiptPrinting", B, A, "False", "Receipt"},
    {"CombineIODuesItems", B, A, "False", "Receipt"},
    {"CombineLocalDuesItems", B, A, "False", "Receipt"},
    {"DeathBenefitPrintStyle", I, A, "0", "Receipt"},
    {"OldStyleReceipts", B, A, "False", "Receipt"},
    {"OptionalFieldName", S, A, "", "Receipt"},
    {"PrintCashIfNotCheck", B, A, "False", "Receipt"},
    {"PrintCheckOrCash", B, A, "False", "Receipt"},
    {"PrintClassWPTD", B, A, "False", "Receipt"},
    {"PrintOptionalField", B, A, "False", "Receipt"},
    {"PrintYearonReceiptBasicMonthArray", B, A, "False", "Receipt"},

    // ---- Reports
    {"JournalActivityCodeField", S, A, "", "Reports"},
    {"JournalSortMemberTypeBatchID", B, A, "False", "Reports"},

    // ---- DataEntry
    {"VisualStyleName", S, P, "Windows", "DataEntry", N, Audited, Plain, "", "visual style"},
    {"WebPasswordCaseSensitive", B, A, "False", "DataEntry"},
    {"WebPasswordEncryptionRequired", B, A, "False", "DataEntry"},
    {"WebPasswordEncryptionValidated", B, A, "False", "DataEntry"},
    {"WebPasswordHashed", B, A, "False", "DataEntry"},
    {"ZoomPercent", I, P, "100", "DataEntry", N, Audited, Plain, "", "additional zoom percent"},
    {"ZoomSave", B, P, "False", "DataEntry", N, Audited, Plain, "", "zoom saved"},
    {"AllowDuplicateMemberID", B, A, "False", "DataEntry", N, Audited, Plain, "Duplicate SSNs OK"},
    {"AreaCodeMode", I, O, "0", "DataEntry", N, Audited, Plain, "Use of Area Codes:"},
    {"AttendanceEntryDays", I, A, "0", "DataEntry"},
    {"AttendanceEntryDaysRestriction", B, A, "False", "DataEntry"},
    {"AttendanceRoles", B, A, "False", "DataEntry"},
    {"AutoActivityDataStorage", I, A, "0", "DataEntry"},
    {"ClassAttendanceMode", I, A, "0", "DataEntry"},
    {"DefaultAreaCode", S, O, "000", "DataEntry", N, Audited, Plain, "", "default area code"},
    {"DialingEnabled", B, P, "False", "DataEntry", N, Audited, Plain, "Enable Voice Dialing"},
    {"DocumentStorageFieldname", S, A, "MEMBER_ID", "DataEntry", N, Audited, Plain, "",
     "document storage key field"},
    {"DocumentStorageMode", I, A, "0", "DataEntry", N, Audited, Plain, "",
     "document storage method"},
    {"MergeDocumentFormat", I, A, "0", "DataEntry"},
    {"NoteSecurity", B, A, "False", "DataEntry"},
    {"PlusFourMode", I, A, "2", "DataEntry", N, Audited, Plain, "USA Plus 4"},
    {"PostalCodeMode", I, A, "0", "DataEntry", N, Audited, Plain, "Postal Codes:"},
    {"PreventDocumentDeleteOrChange", B, A, "False", "DataEntry"},
    {"ProcessDataStorage", I, A, "0", "DataEntry"},
    {"SoundSearchAuto", B, P, "False", "DataEntry", N, Audited, Plain, "Auto Sound Search"},
    {"SoundSearchEnabled", B, A, "False", "DataEntry", N, Audited, Plain, "Enable Sound Search"},
    {"TwoDigitYearMode", I, O, "1", "DataEntry", N, Audited, Plain, "", "two-digit year entry"},
    {"TwoDigitYearWindow", I, O, "90", "DataEntry", N, Audited, Plain, "",
     "two-digit year pivot window"},
    {"UserWantsBatchDateEnd", D, P, "12/30/1899", "DataEntry", N, Audited, Plain, "",
     "stored batch range end (the default is no date)"},
    {"UserWantsBatchDates", S, P, "None", "DataEntry", N, Audited, Plain, "",
     "batch date range as two dates separated by a tab, or None"},
    {"UserWantsBatchDateStart", D, P, "12/30/1899", "DataEntry", N, Audited, Plain, "",
     "stored batch range start (the default is no date)"},
    {"UserWantsBatchPeriod", S, P, "Working", "DataEntry", N, Audited, Plain, "",
     "batch list period filter"},
    {"UserWantsClosedBatches", B, P, "False", "DataEntry", N, Audited, Plain, "",
     "batch list preference"},
    {"UserWantsOthersBatches", B, P, "False", "DataEntry", N, Audited, Plain, "",
     "batch list preference"},
    {"ZoomMode", I, P, "0", "DataEntry", N, Audited, Plain, "", "scaling mode"},
    {"AllowCardNumberEdit", B, A, "False", "DataEntry"},
    {"DefaultContactPosition", S, A, "", "DataEntry"},
    {"DefaultOfficeType", S, A, "", "DataEntry"},
    {"DefaultStateCode", S, A, "", "DataEntry"},

    // ---- Verify
    {"AddressSourceRequired", B, A, "False", "Verify"},
    {"BatchAddressEnabled", B, A, "False", "Verify"},
    {"BatchDivisionEnabled", B, A, "False", "Verify"},
    {"GoogleAPIKey", S, O, "", "Verify", N, Audited, Secret},
    {"InteractiveAddressEnabled", S, O, "False", "Verify", N, Audited, Plain, "",
     "interactive address verification"},
    {"InteractiveAddressMode", I, O, "0", "Verify", N, Audited, Plain, "",
     "automatic address verification mode"},
    {"InteractiveDivisionEnabled", S, O, "False", "Verify", N, Audited, Plain, "",
     "interactive division verification"},
    {"InteractiveDivisionMode", S, O, "0", "Verify", N, Audited, Plain, "",
     "automatic division verification mode"},
    {"VerifyWithGoogleAPI", B, O, "False", "Verify", N, Audited, Plain, "Verify With Orvek"},

    // ---- ID
    {"AddedAutoHeader", B, O, "True", "ID", N, Audited, Plain,
     "Use Auto Header in User-added Reports", "automatic report headers"},
    {"AddedAutoHeaderType", I, O, "0", "ID"},
    {"Address1", S, A, "", "ID"},
    {"Address2", S, A, "", "ID"},
    {"AutoEmailFrom", S, A, "", "ID"},
    {"AutoEmailHeloName", S, A, "", "ID"},
    {"AutoEmailHost", S, A, "", "ID"},
    {"AutoEmailMethod", I, A, "4", "ID", N, Audited, Plain, "", "automatic e-mail sending method"},
    {"AutoEmailPassword", S, A, "", "ID", N, Audited, Secret},
    {"AutoEmailPort", I, A, "25", "ID", N, Audited, Plain, "", "automatic e-mail port"},
    {"AutoEmailTimes", S, A, "", "ID"},
    {"AutoEmailUseEncryption", B, A, "False", "ID"},
    {"AutoEmailUserName", S, A, "", "ID"},
    {"City", S, A, "", "ID"},
    {"EMailFrom", S, P, "", "ID"},
    {"EmailHeloName", S, P, "", "ID"},
    {"EMailHost", S, P, "", "ID"},
    {"EMailMethod", I, P, "4", "ID", N, Audited, Plain, "", "the user's mail sending method"},
    {"EmailPassword", S, P, "", "ID", N, Audited, Secret},
    {"EmailPort", I, P, "25", "ID", N, Audited, Plain, "", "the user's mail port"},
    {"EmailReplyToEmail", S, P, "", "ID"},
    {"EmailReplyToName", S, P, "", "ID"},
    {"EmailUseEncryption", B, P, "False", "ID"},
    {"EmailUserName", S, P, "", "ID"},
    {"IncludeUserInHeader", B, A, "False", "ID"},
    {"Line1Info", S, A, "Tallyhall", "ID", N, Audited, Plain, "", "first line of report headers"},
    {"Line2Info", S, A, "", "ID"},
    {"Line3Info", S, A, "", "ID"},
    {"LocalNumber", S, A, "0000", "ID", N, Audited, Plain, "", "local union number"},
    {"LocalTelephone", S, A, "Local Telephone (Set in Options)", "ID", N, Audited, Plain, "",
     "local union telephone"},
    {"Plus4", S, A, "", "ID"},
    {"StandardAutoHeader", B, O, "True", "ID", N, Audited, Plain, "", "automatic report headers"},
    {"State", S, A, "", "ID"},
    {"Zip", S, A, "", "ID"},
    {"FinancialSecretary", S, A, "", "ID"},
    {"Version", S, A, "", "ID"},

    // ---- Format
    {"ImageMode", I, P, "0", "Format", N, Audited, Plain, "",
     "button image handling on density change"},
    {"CardMask", S, A, "{&,;0}&######", "Format", N, Audited, Plain, "",
     "mask of the card or book number"},
    {"MemberIDMask", S, A, "###-##-####", "Format", N, Audited, Plain, "", "mask of the member ID"},

    // ---- Forms
    {"PreventZorvanScaling", B, P, "False", "Forms", N, Audited, Plain,
     "Do not scale Reports (Edit/Preview/Print)"},
    {"SpecialFormPrinting", B, P, "False", "Forms"},
    {"StewardAreaMask", S, A, "", "Forms"},

    // ---- Grievance
    {"AllowNewMemberRecord", B, A, "False", "Grievance", N, Audited, Plain,
     "Allow New Member Records"},
    {"GrievanceGeneratorCode", S, A, "G", "Grievance", N, Audited, Plain, "",
     "number generator code of grievances"},
    {"GrievanceMode", S, A, "0", "Grievance", N, Audited, Plain, "",
     "0 one grievance procedure for everyone, 1 one per contract"},
    {"StewardGeneratorCode", S, A, "", "Grievance"},

    // ---- Import
    {"LastImportedFileType", S, P, "", "Import"},

    // ---- System
    {"WebEmployerURL", S, A, PORTAL_ADDRESS, "System", N, Audited, Plain, "",
     "web portal address of employers"},
    {"WebURL", S, A, PORTAL_ADDRESS, "System", N, Audited, Plain, "",
     "web portal address of members"},
    {"CreateMockSSNByGenerator", B, A, "False", "System"},
    {"DBVersion", S, A, "1.0", "System", N, Audited, Plain, "",
     "stored database version, invariant text (\"1.48\")"},
    {"HelpType", I, P, "1", "System", N, Audited, Plain, "", "help system type (1 file, 2 web)"},
    {"TallyhallMonitorService", B, A, "False", "System"},
    {"MaximumMemoryLoad", S, P, "90", "System", N, Audited, Plain, "",
     "maximum memory load to start forms"},
    {"MinimumResources", I, P, "40", "System", N, Audited, Plain, "",
     "minimum free system resources to open forms"},
    {"TrackDatabaseTransactionState", B, P, "", "System", N, Audited, Plain,
     "Track Database Transactions"},
    {"PostINCutoffTime", T, A, "", "System"},

    // ---- Standard
    {"LoadFormPosAndSize", B, P, "False", "Standard"},

    // ---- PROGRAM
    {"AllowColorScanning", B, A, "True", "PROGRAM"},
    {"BarCodeEnabled", B, O, "False", "PROGRAM", N, Audited, Plain, "", "bar-code search"},
    {"DebugMode", B, P, "", "PROGRAM", N, Audited, Plain, "", "debug log on"},
    {"EncryptedSSN", B, Z, "False", "PROGRAM", N, Audited, Plain, "",
     "government IDs stored encrypted"},
    {"ScanningEnabled", B, A, "True", "PROGRAM", N, Audited, Plain, "", "scanning"},
    {"SSNDataConversionRequired", B, A, "False", "PROGRAM", N, Audited, Plain, "",
     "force encryption of ID data"},
    {"TrackNonUnionContractors", B, A, "False", "PROGRAM", N, Unaudited},
    {"UseExtendedAudit", B, A, "False", "PROGRAM"},
    {"UseObjectAccessSecurity", B, A, "False", "PROGRAM"},
    {"UserAlwaysWantsFullSSN", B, P, "False", "PROGRAM", N, Audited, Plain, "",
     "always display the full government ID"},
    {"ViewNonContractEmployers", B, P, "False", "PROGRAM"},
    {"ZoomSetByUser", B, P, "False", "PROGRAM", N, Audited, Plain, "", "zoom changed by the user"},

    // ---- no group
    {"BYPASS_NT_AUTHENTICATION", B, A, "False", ""},
    {"CheckZBVNightly", B, A, "False", "", N, Audited, Plain, "",
     "nightly backup check at start-up"},
    {"EnableSMS", B, A, "False", "", N, Audited, Plain, "", "text messaging"},
    {"ForceUniqueBatchName", B, A, "False", "", N, Audited, Plain, "",
     "batch names must be unique"},
    {"MadExceptEnabled", B, A, "False", ""},
    {"SendGridURL", S, A, LIST_PROVIDER_LOGIN, ""},
    {"SharePointClientID", S, A, "", ""},
    {"SharePointEnabled", B, A, "False", ""},
    {"SharePointFilterFieldName", S, A, "", ""},
    {"SharePointLibraryName", S, A, "", ""},
    {"SharePointMatchFieldName", S, A, "CARD_NUMBER", ""},
    {"SharePointRedirectURI", S, A, "", ""},
    {"SharePointScope", S, A, "Sites.Read.All offline_access", ""},
    {"SharePointSiteURL", S, A, "", ""},
    {"SharePointTenantID", S, A, "", ""},
    {"ShowMemberSmsTab", B, A, "False", "", N, Audited, Plain, "", "text messaging"},
    {"ShowMemberSmsTabInboundTimer", B, A, "False", "", N, Audited, Plain, "", "text messaging"},
    {"ShowMemberSmsTabOptInButton", B, A, "False", ""},
    {"SSNAuditDataConversionRequired", B, A, "True", "", N, Audited, Plain, "",
     "force encryption of audit ID data"},
    {"UseCommunicationsService", B, A, "False", "", N, Audited, Plain, "Enable Bulk Text"},
    {"UseCommunicationsServiceForEmail", B, A, "False", "", N, Audited, Plain, "Enable Bulk Email"},
    {"UseCommunicationsServiceForPush", B, Z, "False", "", N, Audited, Plain, "",
     "push notifications"},
    {"UseCountyLookupFromZip", B, A, "False", ""},
    {"UseMicrosoftPrintToPDF", B, A, "False", ""},
    {"UseRequestIDGenerator", B, A, "False", ""},
    {"WebDBMaintenanceActivationKey", S, Z, "", "", N, Audited, Secret},
    {"WebDBMaintenanceApiKey", S, Z, "", "", N, Audited, Secret},
    {"WebDBMaintenanceBaseUrl", S, Z, "", ""},
    {"WebDBMaintenanceClientCode", S, Z, "", ""},
    {"WebDBMaintenanceEnabled", B, Z, "", "", N, Audited, Plain, "", "migration service"},
    {"WebDBMaintenanceIncludeDevelopment", B, Z, "False", ""},
    {"WebDBMaintenanceProgramGroupCode", S, Z, "", ""},
    {"WebDBMaintenanceProgramGroupId", S, Z, "", ""},
    {"WebEmailRequired", B, A, "False", ""},
    {"WebEmployerAccountType", S, A, "", ""},
    {"WebMultiFactorAuthentication", S, P, "None", "", N, Audited, Plain, "",
     "web multi-factor policy"},
    {"WebMultiSessionEnabled", B, A, "False", ""},
    {"WebPasswordResetBtnVisible", B, A, "False", ""},
    {"WebPaymentsAllowed", B, A, "False", ""},
    {"WebProcedureQualifiesUsers", B, A, "False", ""},
    {"WebShowPayDuesOnline", B, A, "False", ""},
    {"WebUserEditorAccountButton", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorAdminAccess", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorBusinessRepAccess", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorDisableAccess", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorDisableBidding", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorDisableDues", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorEarlyAccess", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorLoginButton", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorMustChangePassword", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserEditorStaffAccess", S, P, WEB_EDITOR_TYPES, "", N, Audited, Plain, "",
     "user types per web-editor right"},
    {"WebUserPasswordMask", S, A, "", ""},
    {"AlwaysUpdateUserOnTransaction", B, A, "False", ""},
    {"EnableExternalEmailMgmt", B, A, "False", ""},
    {"EnableEmlEditor", B, A, "False", ""},
    {"EnableMemberListBuilder", B, A, "False", ""},
    {"EndiciaPassphrase", S, O, "", "", N, Audited, Secret},
    {"ConstantContactDefaultAccessToken", S, Z, "c51f2e09-6d3b-4f8a-a2c7-1e9b05d4f6a3", "", N,
     Audited, Secret, "", "e-mail list provider's own account"},
    {"ConstantContactDefaultAPIKey", S, Z, "k7fmzeplv4jo9cdgt2hib6ny", "", N, Audited, Secret, "",
     "e-mail list provider's own account"},
    {"ExternalEmailAccessToken", S, A, "", "", N, Audited, Secret},
    {"ExternalEmailAPIKey", S, A, "", "", N, Audited, Secret},
    {"ExternalEmailProvider", S, A, "SendGrid", "", N, Audited, Plain, "", "e-mail list provider"},
    {"FormStackEnabled", B, Z, "False", "", N, Audited, Plain, "", "online-form imports"},
    {"HelpFilename", S, P, "Yvqhelp.chm", "", N, Audited, Plain, "", "help file"},
    {"HelpVersion", S, P, "DUES_GENERIC_USER", "", N, Audited, Plain, "", "help version"},
    {"HelpWebServer", S, P, "", ""},
    {"LastNewMemberDataSaved", D, P, "", ""},
    {"MailUseOpenSSL", B, P, "False", ""},
    {"Option1", S, A, "", ""},
    {"SaveCanceledNewMemberData", B, A, "True", "", N, Audited, Plain,
     "Save and Restore Data upon cancel / re-entry"},
    {"ShowOnlineFormsReportPanel", B, A, "False", ""},
    {"UseFormStackHandlers", B, A, "False", ""},
    {"FormStackSSNCoderLocalType", S, A, "QORL", ""},
    {"WebModifyTables", S, A, "MEMBER,EMPLOYER,EMPLOYER_CONTACT", ""},
    {"ZoomOverride", B, A, "True", "", N, Audited, Plain, "", "zoom override"},
    {"IsCanada", B, A, "False", ""},
    {"WebShowKRQDuesLetter", B, A, "True", ""},
};

#undef PORTAL_ADDRESS
#undef LIST_PROVIDER_LOGIN
#undef WEB_EDITOR_TYPES

// The table holds plain char pointers, which spares building QString objects for the rows at
// start-up; the text is converted here at each use. It is taken as UTF-8, so this source has to be
// saved in that encoding once a row has letters beyond ASCII.
QString text(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

namespace options {

// Gives a view and not a copy: the array has static storage, so the span and pointers to its
// entries stay valid for the whole run. Rows without a group are included, in table order.
std::span<const TzbvOptionCatalogueEntry> OptionCatalogue()
{
    return {std::begin(Catalogue), std::end(Catalogue)};
}

// Collects the groups in the order in which the table first names them and skips rows that have
// none. The present table gives fifteen, from Startup to PROGRAM. Since the order comes from the
// rows, moving a section moves its group, and a new section adds one without a change here.
QStringList OptionCatalogueGroups()
{
    QStringList groups;
    for (const TzbvOptionCatalogueEntry &entry : Catalogue) {
        const QString group = text(entry.Group);
        // Spellings that differ only in case count as one group, and the first one wins: a row
        // with "startup" below the Startup section would add nothing here, though
        // ApplyCatalogueEntry would still give its item "startup".
        if (!group.isEmpty() && !groups.contains(group, Qt::CaseInsensitive))
            groups.append(group);
    }
    return groups;
}

// Walks the table from the top and returns the first match, so names must be unique without regard
// to case; a second row of the same name would be out of reach here. "zoommode" finds ZoomMode,
// but blanks are not trimmed, so " ZoomMode" finds nothing. The pointer leads into the constant
// table and must not be deleted. An unknown name gives null, which callers have to test for.
const TzbvOptionCatalogueEntry *FindCatalogueEntry(const QString &name)
{
    for (const TzbvOptionCatalogueEntry &entry : Catalogue)
        if (name.compare(text(entry.Name), Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

// Answers for the declaration only: true means that the table has a row, not that a container
// already has an item for it. Items come into being in CreateCatalogueOptions.
bool IsCatalogued(const QString &name)
{
    return FindCatalogueEntry(name) != nullptr;
}

TzbvOptionValidationType CatalogueValidationType(const QString &name)
{
    const TzbvOptionCatalogueEntry *entry = FindCatalogueEntry(name);
    // A name that is not in the table gives the same answer as a row without validation, so a
    // caller that must tell the two apart asks IsCatalogued first. AddedReportDirectory gives
    // ovtFolder; a misspelt name gives ovtNone.
    return entry ? entry->ValidationType : ovtNone;
}

// Copies one row onto an item, new or already there, and overwrites what the item had in these
// properties. It sets neither name nor parent: the caller finds or creates the item by name, and
// the parent has to wait until the other items exist. It writes the factory default and makes no
// call to set a current value. A member added to the table's struct reaches the items only once it
// is copied here as well.
void ApplyCatalogueEntry(const TzbvOptionCatalogueEntry &entry, TzbvNoFormOptionItem &item)
{
    item.SetDataType(entry.DataType);
    item.SetOptionType(entry.OptionType);
    item.SetFactoryDefault(text(entry.FactoryDefault));
    item.SetGroup(text(entry.Group));
    // One string holds the whole pick list, with a line break between the choices: "Yes\nNo"
    // becomes two entries.
    const QString pickList = text(entry.PickList);
    // The empty case is treated apart because splitting an empty QString gives a list with one
    // empty string, and the option would then seem to offer a single blank choice.
    item.SetPickList(pickList.isEmpty() ? QStringList() : pickList.split(QLatin1Char('\n')));
    item.SetWhenReadOnly(entry.WhenReadOnly);
    item.SetAudit(entry.Audit);
    item.SetDisplayName(text(entry.DisplayName));
    item.SetShortDescription(text(entry.ShortDescription));
    item.SetEncrypted(entry.Encrypted);
    item.SetShareType(entry.ShareType);
    // The options form's items carry the validation type; the plain item has none.
    const QMetaObject *meta = item.metaObject();
    // The property is looked up by name at run time, so this code need not know the form's item
    // class. indexOfProperty gives -1 where the class has no such property, which must be ruled
    // out before property() is used; a read-only property is passed over too. The value goes in as
    // an int, which Qt's property system converts if the property is an enum. The name must match
    // the declared property exactly, or the validation type is dropped without a message.
    const int index = meta->indexOfProperty("ValidationType");
    if (index >= 0 && meta->property(index).isWritable())
        meta->property(index).write(&item, int(entry.ValidationType));
}

// Brings a container in line with the table and can be run again: options already present are
// updated in place, and missing ones are created. A null itemClass means the plain item class, a
// null itemOwner the container itself. The class is checked after the groups are set and before
// the first item is made, so a wrong class ends in an exception with the groups merged and the
// items untouched. Options that the table does not name are left alone.
int CreateCatalogueOptions(TzbvNoFormOptions &options, const QMetaObject *itemClass,
                           QObject *itemOwner)
{
    // Groups first: an item's group must be one of them.
    QStringList groups = options.OptionGroups();
    // The container's own groups keep their places and the missing ones go to the end: with
    // Reports and Financial there beforehand, the list becomes Reports, Financial, Startup,
    // FileLocations and so on. Case is ignored, so an existing "STARTUP" is not joined by
    // "Startup".
    for (const QString &group : OptionCatalogueGroups())
        if (!groups.contains(group, Qt::CaseInsensitive))
            groups.append(group);
    // The merging is done on a local list, so the container learns of the new groups only here,
    // and it has to do so before the first SetGroup call in the loop below.
    options.SetOptionGroups(groups);

    // A caller passes its own class when its items need more than the plain one has, such as the
    // ValidationType property that ApplyCatalogueEntry looks for.
    const QMetaObject *cls = itemClass ? itemClass : &TzbvNoFormOptionItem::staticMetaObject;
    // inherits also accepts the class itself, so the plain item passes. The test has to come
    // before the loop: the static_cast on a new item checks nothing at run time, and an unrelated
    // class would give a pointer of the wrong type.
    if (!cls->inherits(&TzbvNoFormOptionItem::staticMetaObject))
        throw Exception(QStringLiteral("Not an option item class: ") +
                        QString::fromLatin1(cls->className()));
    QObject *owner = itemOwner ? itemOwner : &options;
    // Counts rows and not new items: a second run over the same container returns the same number
    // as the first.
    int declared = 0;
    for (const TzbvOptionCatalogueEntry &entry : Catalogue) {
        const QString name = text(entry.Name);
        // The look-up comes first so that an option already in the container is reused, which
        // keeps pointers to it valid and avoids a second item of the same name. A reused item
        // keeps the class it was made with, even where itemClass asks for another, so it receives
        // the validation type only if that earlier class has the property.
        TzbvNoFormOptionItem *item = options.OptionByName(name);
        if (!item)
            item = static_cast<TzbvNoFormOptionItem *>(options.CreateaSheep(cls, owner, name));
        // Runs for reused items too, so for these properties the table wins over what the
        // container held before.
        ApplyCatalogueEntry(entry, *item);
        ++declared;
    }
    // Parents name other items, so they are set once every item exists.
    for (const TzbvOptionCatalogueEntry &entry : Catalogue)
        if (entry.Parent[0] != '\0')
            options.OptionByName(text(entry.Name))->SetParent(text(entry.Parent));
    return declared;
}

} // namespace options
