#pragma once

// What the online-form windows decide without widgets: the columns the submissions list takes
// from a form's configuration, the cool-down between two fetches of new submissions, how a
// submission is set aside while it is fetched again, and the import types made for forms that
// have none yet.

#include "platform/dataset/FieldType.h"

#include <QDateTime>
#include <QString>
#include <vector>

class TSQLConnection;

/// Messages of the online-form windows, byte for byte.
namespace formstackwindows_messages {
inline const QString SImportCaption = QStringLiteral("FormStack Imports");
inline const QString SNoGridConfig = QStringLiteral(
    "Error in TCustFormStackImportForm.GetSubmissionsGridConfig: "
    "FS_IMPORT_TYPE.SUBMISSIONS_GRID_FIELDS must be a valid Json array. Please contact ZWQ "
    "support.");
/// The parse error of the array's text, as the JSON reader words it.
inline const QString SGridConfigUnreadable =
    QStringLiteral("Error in StrToJsonArray(): Unable to parse content");
inline const QString SUnknownFieldType = QStringLiteral("Unknown field type, check that ");
inline const QString SUnknownFieldTypeEnd =
    QStringLiteral(" is spelled correctly in FS_IMPORT_TYPE.SUBMISSION_GRID_FIELDS");
/// A column of the list that names no answer; %1 is its position, counted from 1.
inline const QString SGridColumnWithoutName = QStringLiteral(
    "FS_IMPORT_TYPE.SUBMISSIONS_GRID_FIELDS: column %1 has no fieldName. Please contact ZWQ "
    "support.");
/// More columns than a list can show; %1 is the limit.
inline const QString SGridTooManyColumns = QStringLiteral(
    "FS_IMPORT_TYPE.SUBMISSIONS_GRID_FIELDS holds more than %1 columns. Please contact ZWQ "
    "support.");
inline const QString SNoMemberRecordFound = QStringLiteral("No Member Record Found");
inline const QString SMoreThanOneMatch = QStringLiteral("More than one matching record.");
inline const QString SCoolDown =
    QStringLiteral("You can Retrieve Submissions from Online Service again in %1m %2s");
inline const QString SRetrieveHint = QStringLiteral("Retrieve Submissions from Online Service");
inline const QString SUnsuccessfulRetrieval = QStringLiteral("Unsuccssful Retrieval!");
inline const QString SLaunchError =
    QStringLiteral("Error Launcing Formstack Service. Please Contact ZWQ.");
inline const QString SServiceError = QStringLiteral("Formstack Service Error: ");
inline const QString SDeleteQuestion =
    QStringLiteral("This will delete the selected form submission and it will no longer be "
                   "available to process. Do you want to proceed?");
inline const QString SResyncQuestion =
    QStringLiteral("This will temporarily remove the submission so that changes made to the "
                   "data on FormStack can be resynced.");
inline const QString SNoDatasetDefined = QStringLiteral(
    "Error in TCustFormStackForm.OnGetDataset(): No dataset defined for datasetName %1");
inline const QString SAmbiguousDialogError = QStringLiteral(
    "Error with TFSResolveAmbiguousForm.ShowModal or assignment to local variables. ");
/// The messages the handlers left during a run, shown when it ends.
inline const QString SRunMessages = QStringLiteral("The import reported:\r\n\r\n");
inline const QString SConfigCaption = QStringLiteral("Online Forms Configuration");
inline const QString SInvalidImportType = QStringLiteral("Invalid Import Type");
inline const QString SLoadImportTypesQuestion = QStringLiteral(
    "This process will detect import types from FORMSTACK_DATA that haven't been setup yet in "
    "the FS_IMPORT_TYPE table and set the below values.  \n\rIf you need to modify these "
    "values, please do so directly in data.\n\rContinue? \n\r  IMPORT_TYPE_TABLE_ID (from "
    "generator FS_IMPORT_TYPE_TABLE_ID)\n\r  FORMSTACK_FORM_ID (from FORMSTACK_DATA)\n\r  "
    "FORM_NAME (from FORMSTACK_DATA)\n\r  PRIMARY_TABLE (MEMBER)\n\r  PRIMARY_KEY_FIELDS "
    "(MEMBER_TABLE_ID)\n\r  LOCATOR_SQL (LAST_NAME, BIRTHDATE)\n\r  LOCATOR_PARAMS "
    "(member_name.last, member_date_of_birth)\n\r  KEY_GENERATION (select Gen_id(MEMBER_TABLE_ID, "
    "1) from RDB$DATABASE)\n\r  COMPARE_PARAMS (member_name, member_address, "
    "member_date_of_birth)\n\r  ALLOW_INSERT (T)\n\r  ALLOW_UPDATE (F)\n\r  "
    "SUBMISSIONS_GRID_FIELDS");
inline const QString STypesCaption = QStringLiteral("Online Forms Types");
} // namespace formstackwindows_messages

/// Statement texts of the online-form windows.
namespace formstackwindows_sql {
inline const QString SFormConfig = QStringLiteral("SELECT * FROM FS_IMPORT_TYPE");
/// The open submissions of a form. Rows set aside for a fetch again carry the submission's id
/// negated and are not listed.
inline const QString SFormSubmissions = QStringLiteral(
    "select distinct fd.FORMSTACK_ID, fd.FORMSTACK_FORM_ID, fd.FORM_NAME, fd.MEMBER_TABLE_ID, "
    "fd.SUBMISSION_TIMESTAMP, fd.PROCESSED, fd.IGNORE from FORMSTACK_DATA fd where "
    "coalesce(fd.IGNORE,'F') <> 'T' and coalesce(fd.PROCESSED,'F') <> 'T' and fd.FORMSTACK_ID > "
    "0 and fd.FORMSTACK_FORM_ID = :FORMSTACK_FORM_ID order by fd.SUBMISSION_TIMESTAMP");
/// The answers of the open submissions.
inline const QString SFormDetails = QStringLiteral(
    "select fd.* from FORMSTACK_DATA fd where coalesce(fd.IGNORE,'F') <> 'T' and "
    "coalesce(fd.PROCESSED,'F') <> 'T' and fd.FORMSTACK_ID > 0 order by fd.FIELD_NAME");
inline const QString SHandlerRows = QStringLiteral(
    "select     it.FORMSTACK_FORM_ID, fh.* from     FS_IMPORT_FIELD_HANDLER fh join     "
    "FS_IMPORT_TYPE it on fh.IMPORT_TYPE_TABLE_ID = it.IMPORT_TYPE_TABLE_ID where     "
    "it.FORMSTACK_FORM_ID = :FORMSTACK_FORM_ID");
inline const QString SAllAnswers = QStringLiteral("SELECT * FROM FORMSTACK_DATA fd");
inline const QString SIgnore = QStringLiteral(
    "UPDATE FORMSTACK_DATA fd SET fd.IGNORE = 'T' where fd.FORMSTACK_ID = :FORMSTACK_ID");
/// Sets a submission aside while it is fetched again: out of the list and out of the way of
/// the new rows, but still there if the fetch brings nothing.
inline const QString SSetAside = QStringLiteral(
    "UPDATE FORMSTACK_DATA fd SET fd.FORMSTACK_ID = -fd.FORMSTACK_ID where fd.FORMSTACK_ID = "
    ":FORMSTACK_ID");
inline const QString SFetchedAgain =
    QStringLiteral("select count(*) from FORMSTACK_DATA fd where fd.FORMSTACK_ID = :FORMSTACK_ID");
inline const QString SDropFetched =
    QStringLiteral("DELETE FROM FORMSTACK_DATA fd where fd.FORMSTACK_ID = :FORMSTACK_ID");
inline const QString SDropSetAside =
    QStringLiteral("DELETE FROM FORMSTACK_DATA fd where fd.FORMSTACK_ID = -:FORMSTACK_ID");
inline const QString SRestoreSetAside = QStringLiteral(
    "UPDATE FORMSTACK_DATA fd SET fd.FORMSTACK_ID = -fd.FORMSTACK_ID where fd.FORMSTACK_ID = "
    "-:FORMSTACK_ID");
/// Submissions left aside by a window that closed before its fetch ended.
inline const QString SLeftAside = QStringLiteral(
    "select distinct -fd.FORMSTACK_ID from FORMSTACK_DATA fd where fd.FORMSTACK_ID < 0");

inline const QString SImportTypes = QStringLiteral(
    "select import_type_table_id, form_name from fs_import_type order by import_type_table_id");
inline const QString SNewForms = QStringLiteral(
    "select distinct fd.FORMSTACK_FORM_ID, fd.FORM_NAME from FORMSTACK_DATA fd where not exists "
    "(select * from FS_IMPORT_TYPE t where t.FORMSTACK_FORM_ID = fd.FORMSTACK_FORM_ID)");
/// A new import type with its default values, every value bound.
inline const QString SInsertImportType = QStringLiteral(
    "INSERT INTO FS_IMPORT_TYPE (IMPORT_TYPE_TABLE_ID, FORMSTACK_FORM_ID, FORM_NAME, "
    "PRIMARY_TABLE, PRIMARY_KEY_FIELDS, LOCATOR_SQL, LOCATOR_PARAMS, KEY_GENERATION, "
    "COMPARE_PARAMS, ALLOW_INSERT, ALLOW_UPDATE, SUBMISSIONS_GRID_FIELDS)VALUES ( next value for "
    "GEN_FS_IMPORT_TYPE_ID, :FORMSTACK_FORM_ID, :FORM_NAME, :PRIMARY_TABLE, :PRIMARY_KEY_FIELDS, "
    ":LOCATOR_SQL, :LOCATOR_PARAMS, :KEY_GENERATION, :COMPARE_PARAMS, :ALLOW_INSERT, "
    ":ALLOW_UPDATE, :SUBMISSIONS_GRID_FIELDS)");
inline const QString SDataElements = QStringLiteral(
    "select distinct d.field_name from formstack_data d join fs_import_type t on "
    "d.formstack_form_id = t.formstack_form_id where t.import_type_table_id = :ImportType order "
    "by field_name");
inline const QString SHandlers = QStringLiteral(
    "select * from fs_import_field_handler\nwhere import_type_table_id = :ImportType");
inline const QString SChildHandlers = QStringLiteral("select * from fs_import_child_field_hndlr");
inline const QString SAllImportTypes = QStringLiteral("select * from fs_import_type");
} // namespace formstackwindows_sql

/// The default values of a new import type.
namespace formstackwindows_defaults {
inline const QString SPrimaryTable = QStringLiteral("MEMBER");
inline const QString SPrimaryKeyFields = QStringLiteral("MEMBER_TABLE_ID");
inline const QString SLocatorSql = QStringLiteral(
    "select m.* from MEMBER m where m.LAST_NAME = upper(:LAST_NAME) and m.BIRTHDATE = :BIRTHDATE");
inline const QString SLocatorParams =
    QStringLiteral("LAST_NAME=member_name.last,BIRTHDATE=member_date_of_birth");
inline const QString SKeyGeneration =
    QStringLiteral("select Gen_id(MEMBER_TABLE_ID, 1) from RDB$DATABASE");
inline const QString SCompareParams = QStringLiteral(
    "FIRST_NAME_MIXED=member_name.first,MI=member_name.middle,LAST_NAME_MIXED=member_name.last,"
    "ADDRESS_1_MIXED=member_address.address,ADDRESS_2_MIXED=member_address.address2,CITY_MIXED="
    "member_address.city,STATE=member_address.state,ZIP=member_address.zip,BIRTHDATE=member_"
    "date_of_birth");
} // namespace formstackwindows_defaults

/// One column of the submissions list, as a form's SUBMISSIONS_GRID_FIELDS describes it.
struct TSubmissionsGridField
{
    /// The answer ("element" or "element.part"), or "submission_timestamp".
    QString fieldName;
    QString displayName;
    TFieldType fieldType = ftString;
    /// Characters; 0 when the configuration gives none.
    int fieldWidth = 0;
    /// The column shows what the form's locator finds for the submission.
    bool lookAhead = false;
    /// With lookAhead: its second column is shown for a found record.
    QString lookAheadSQL;

    /// The list's column name: fieldName with "." made "_".
    QString ColumnName() const;
    /// The type the list holds the column in: the named type where the list can hold it,
    /// else text.
    TFieldType StoredType() const;
    /// The width of a text column: the configured one, else 100.
    int StoredSize() const;
};

/// The most columns a submissions list takes.
inline constexpr int MaxSubmissionsGridFields = 64;

/// The type named `name` ("ftString"). Raises "Unknown field type, check that <name> is spelled
/// correctly in FS_IMPORT_TYPE.SUBMISSION_GRID_FIELDS" for any other name.
TFieldType StringToFieldType(const QString &name);

/// Reads SUBMISSIONS_GRID_FIELDS. The text is configuration written by hand and is refused with
/// a message, never trusted: empty text or another JSON value than an array raises the
/// "must be a valid Json array" message, text that is no JSON the reader's parse error, an
/// unknown field type its message, a column without fieldName or too many columns theirs.
std::vector<TSubmissionsGridField> ParseSubmissionsGridConfig(const QString &text);

/// The pause between two fetches of new submissions. The clock is passed in.
class TRetrievalCoolDown
{
public:
    static constexpr int Seconds = 180;

    /// True when a fetch may start at `now`: the pause is over, or `ignoreCoolDown` (a fetch
    /// of one submission again).
    bool MayStart(const QDateTime &now, bool ignoreCoolDown) const;
    /// A fetch starts at `now`: the next one may start three minutes later.
    void Start(const QDateTime &now);
    /// Whole seconds left, rounded; 0 or less when the pause is over.
    int SecondsLeft(const QDateTime &now) const;
    /// "You can Retrieve Submissions from Online Service again in 2m 5s".
    static QString Text(int secondsLeft);
    QDateTime NextAllowed() const { return m_nextAllowed; }

private:
    QDateTime m_nextAllowed;
};

/// Submissions fetched again: set aside before the fetch, then dropped when new rows arrived or
/// put back when none did. Each step is one transaction on `connection`.
namespace formstackresync {
void SetAside(TSQLConnection &connection, int formstackId);
/// After the fetch: when it succeeded and brought the submission's rows, the set-aside rows are
/// dropped and true returned; otherwise whatever it left of the submission is removed and the
/// set-aside rows are put back.
bool Settle(TSQLConnection &connection, int formstackId, bool fetchSucceeded);
/// Settles every submission still set aside (a fetch that never ended).
void SettleAll(TSQLConnection &connection);
} // namespace formstackresync

/// Makes an import type with the default values for every form of FORMSTACK_DATA that has none,
/// in one transaction; returns how many were made.
int InsertImportTypes(TSQLConnection &connection);
/// Makes one import type with the default values for the form (all values bound).
void InsertThisImportType(TSQLConnection &connection, int formId, const QString &formName);
