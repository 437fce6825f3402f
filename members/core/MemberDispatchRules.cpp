/*
 * Works out the texts, colours, defaults, dates and e-mail recipients for registrations and
 * dispatches from its arguments alone, and below that reads and writes the rows behind them. A row
 * travels as a map from column name to value: DispatchQuery fills such maps, RegistrationChanges
 * compares two of them, and InsertDispatchRow and UpdateDispatchRow turn one into a statement. The
 * column lists at the end name what may be written. Values go in as parameters, while table and
 * column names are joined into the text and so must come from the program. The user's port and the
 * port time come from hooks in GetDispatchServices, which may be unset.
 */
#include "members/core/MemberDispatchRules.h"

#include "data/core/NoBDE.h"
#include "platform/core/Colors.h"
#include "platform/dataset/Field.h"

#include <QMetaType>
#include <memory>

namespace members {

namespace {
// The trailing blank belongs to the text: the letter body puts "job requested on" directly behind
// it.
const QString SProSuffix = QStringLiteral("Port Relief Officer ");

bool isDateValue(const QVariant &value)
{
    // The stored type is tested, not whether the value converts, because a text column that
    // happens to look like a date must stay text in the audit.
    const int type = value.metaType().id();
    return type == QMetaType::QDateTime || type == QMetaType::QDate;
}
} // namespace

// Codes match exactly, in capitals. An unknown code hands back the description already shown, so
// it is not blanked.
QString RegistrationStatusDescription(const QString &Code, const QString &Current)
{
    if (Code == QLatin1String("A"))
        return QStringLiteral("Active");
    if (Code == QLatin1String("D"))
        return QStringLiteral("Dispatched");
    if (Code == QLatin1String("I"))
        return QStringLiteral("Inactive");
    if (Code == QLatin1String("N"))
        return QStringLiteral("Not fit for duty");
    return Current;
}

TCellColors RegistrationRowColors(bool Active, bool Highlighted)
{
    // The conditional picks which member is assigned, so just one of the two colours is set and
    // the other keeps its TCellColors default. An active row gives a clAqua background, and its
    // highlighted cell a clAqua font.
    TCellColors colors;
    (Highlighted ? colors.Font : colors.Background) = Active ? clAqua : clBtnFace;
    return colors;
}

TCellColors AssignmentRowColors(bool OfSelectedRegistration)
{
    // A row of another registration returns the defaults untouched; neither colour is forced on
    // it.
    TCellColors colors;
    if (OfSelectedRegistration) {
        colors.Background = clAqua;
        colors.Font = clBlack;
    }
    return colors;
}

// The member type wins over the newest list, so a PERMIT member starts on "PERMIT" even if the
// last registration was on another list.
QString DefaultRegistrationList(const QString &MemberTypeCode, const QString &NewestBookName)
{
    if (MemberTypeCode == QLatin1String("PERMIT"))
        return QStringLiteral("PERMIT");
    return NewestBookName;
}

bool ReviewLastDispatchNeeded(const QString &UserName, const QString &EmployerCode,
                              const QDateTime &TerminationEffectiveDate, const QDate &Today,
                              const TDispatchSettings &Settings)
{
    // User names are compared trimmed and without regard to case, whereas the employer code below
    // must match exactly.
    if (!Settings.ReviewUsers.contains(UserName.trimmed(), Qt::CaseInsensitive))
        return false;
    // An assignment without a termination date is not reviewed; this check keeps an invalid date
    // out of the comparison below.
    if (EmployerCode != Settings.ReviewEmployer || !TerminationEffectiveDate.isValid())
        return false;
    // The limit is midnight at the start of the day 60 days back, and the comparison is strict.
    // With Today 2024-03-01 the limit is 2024-01-01 00:00: that exact moment is not reviewed, one
    // minute later is.
    return TerminationEffectiveDate > QDateTime(Today.addDays(-60), QTime(0, 0));
}

const QList<TAuditedRegistrationField> &AuditedRegistrationFields()
{
    // Column must equal the key used in the row map, while AuditName is just the name written to
    // the audit, such as LIST for BOOK_NAME. The order here is the order of the reported changes.
    static const QList<TAuditedRegistrationField> fields{
        {QStringLiteral("REGISTRATION_DATE"), QStringLiteral("REGISTRATION_DATE")},
        {QStringLiteral("PORT_CODE"), QStringLiteral("PORT_CODE")},
        {QStringLiteral("BOOK_NAME"), QStringLiteral("LIST")},
        {QStringLiteral("REGISTRATION_STATUS_CODE"), QStringLiteral("STATUS")},
        {QStringLiteral("RETURN_TO_WORK_DATE"), QStringLiteral("RETURN_TO_WORK_DATE")},
        {QStringLiteral("LAST_DISCHARGE_DATE"), QStringLiteral("LAST_DISCHARGE_DATE")},
        {QStringLiteral("RETURN_TO_USA_DATE"), QStringLiteral("RETURN_TO_USA_DATE")},
        {QStringLiteral("INACTIVE_DATE"), QStringLiteral("INACTIVE_DATE")},
        {QStringLiteral("REGISTERED_EMPLOYER_CODE"), QStringLiteral("REGISTERED_EMPLOYER_CODE")}};
    return fields;
}

QString AuditValueText(const QVariant &Value)
{
    if (Value.isNull())
        return QString();
    // A plain date converts to midnight, so 5 March 2024 is written as "03/05/2024 00:00:00".
    // Hours run from 00 to 23.
    if (isDateValue(Value))
        return Value.toDateTime().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
    return Value.toString();
}

QList<TRegistrationChange> RegistrationChanges(const TDispatchRow &Before,
                                               const TDispatchRow &After)
{
    QList<TRegistrationChange> changes;
    // A column absent from a row reads as null and so as empty text. If Before holds a PORT_CODE
    // and After lacks the column, that counts as a change to empty, so both rows should carry all
    // audited columns.
    for (const TAuditedRegistrationField &field : AuditedRegistrationFields()) {
        const QString prior = AuditValueText(Before.value(field.Column));
        const QString now = AuditValueText(After.value(field.Column));
        // A null and an empty text are the same value to the user.
        if (prior != now)
            changes.append({field.AuditName, prior, now});
    }
    return changes;
}

QVariant TerminationEffectiveDate(const QVariant &StartDate, const QVariant &AssignmentDays)
{
    // A variant can hold an invalid date without being null itself, hence the second test. The
    // result is a null that still has the date-time type.
    if (StartDate.isNull() || !StartDate.toDateTime().isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    // Null or non-numeric days convert to 0, which makes the end equal to the start. The time of
    // day is kept: 2024-03-01 08:00 plus 30 days gives 2024-03-31 08:00.
    return StartDate.toDateTime().addDays(AssignmentDays.toInt());
}

QDateTime ProRegistrationExpiry(const QDateTime &RegistrationDate)
{
    // Calendar days are added and the time of day stays: 2024-01-01 10:00 expires 2024-03-31
    // 10:00.
    return RegistrationDate.addDays(90);
}

QString ProContactPhone(const QString &MobilePhone, const QString &HomePhone)
{
    return MobilePhone.isEmpty() ? HomePhone : MobilePhone;
}

bool UsableEmailAddress(const QString &Address)
{
    const QString trimmed = Address.trimmed();
    // Two addresses typed into one field with a blank between them are refused. The "@" is not
    // tested here; DispatchEmailRecipients does that for employer contacts.
    return !trimmed.isEmpty() && !trimmed.contains(QLatin1Char(' '));
}

QStringList DispatchEmailRecipients(const QString &StaffWorkEmail,
                                    const QStringList &EmployerContactEmails, bool DebugMode,
                                    const TDispatchSettings &Settings)
{
    QStringList recipients;
    // Every recipient passes through here, so unusable addresses drop out silently. Duplicates are
    // found without regard to case, and the first spelling added stays.
    auto add = [&recipients](const QString &address) {
        const QString trimmed = address.trimmed();
        if (UsableEmailAddress(trimmed) && !recipients.contains(trimmed, Qt::CaseInsensitive))
            recipients << trimmed;
    };
    // Returning here keeps staff and employer addresses out of debug mail altogether.
    if (DebugMode) {
        add(Settings.SupportMailbox);
        add(Settings.ITMailbox);
        return recipients;
    }
    add(StaffWorkEmail);
    for (const QString &contact : EmployerContactEmails)
        if (contact.contains(QLatin1Char('@')))
            add(contact);
    add(Settings.ITMailbox);
    return recipients;
}

QString AssignmentLetterSubject(const QString &VesselDescription, bool IsPro)
{
    return QStringLiteral("KR&Q Assignment letter for the ") + VesselDescription +
           QStringLiteral(" ") + (IsPro ? SProSuffix : QString());
}

QString AssignmentLetterBody(const QString &VesselDescription, bool IsPro, const QDate &RequestDate)
{
    // A non-PRO letter for vessel X requested on 5 March 2024 reads "Attached is the Assignment
    // letter for the X job requested on 3/5/2024"; for PRO, "Port Relief Officer" stands before
    // "job".
    return QStringLiteral("Attached is the Assignment letter for the ") + VesselDescription +
           QStringLiteral(" ") + (IsPro ? SProSuffix : QString()) +
           QStringLiteral("job requested on ") + RequestDate.toString(QStringLiteral("M/d/yyyy"));
}

QString AssignmentLetterPdfName(bool IsPro, int TargetID)
{
    return (IsPro ? QStringLiteral("PROAssn_") : QStringLiteral("ShpAssn_")) +
           QString::number(TargetID) + QStringLiteral(".pdf");
}

// ---------------------------------------------------------------------------------------------
// Rows

QList<TDispatchRow> DispatchQuery(const QString &SQL, const Genutil::TSQLParamValues &Params,
                                  const QString &DatabaseName)
{
    TQuery query;
    query.SetDatabaseName(DatabaseName);
    // The text is set before the values because ParamByName looks up parameters that the statement
    // names.
    query.SQL().SetText(SQL);
    for (const auto &[name, value] : Params)
        query.ParamByName(name).SetValue(value);
    query.Open();
    QList<TDispatchRow> rows;
    // Each record is copied into its own map, so the rows outlive the query. No match gives an
    // empty list, which callers must check before taking the first row.
    for (; !query.Eof(); query.Next()) {
        TDispatchRow row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            TField *field = query.Fields()[i];
            row.insert(field->FieldName(), field->AsVariant());
        }
        rows.append(row);
    }
    query.Close();
    return rows;
}

void InsertDispatchRow(const QString &Table, const QStringList &Columns, const TDispatchRow &Row,
                       const QString &DatabaseName)
{
    // Names, markers and params grow together, one entry per column, and each parameter is named
    // after its column. A column missing from Row is left out of the statement, not written as
    // null.
    QStringList names, markers;
    Genutil::TSQLParamValues params;
    for (const QString &column : Columns)
        if (Row.contains(column)) {
            names << column;
            markers << QLatin1Char(':') + column;
            params.emplace_back(column, Variant::fromQVariant(Row.value(column)));
        }
    Genutil::RunThisGenericSQLStatement(
        QStringLiteral("INSERT INTO ") + Table + QStringLiteral(" (") +
            names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
            markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
        params, DatabaseName);
}

void UpdateDispatchRow(const QString &Table, const QString &KeyColumn, const QStringList &Columns,
                       const TDispatchRow &Row, const QString &DatabaseName)
{
    QStringList sets;
    Genutil::TSQLParamValues params;
    // The key is kept out of the SET list because it is bound once, below, for the WHERE clause.
    // Columns missing from Row keep their stored values.
    for (const QString &column : Columns)
        if (column != KeyColumn && Row.contains(column)) {
            sets << column + QStringLiteral(" = :") + column;
            params.emplace_back(column, Variant::fromQVariant(Row.value(column)));
        }
    params.emplace_back(KeyColumn, Variant::fromQVariant(Row.value(KeyColumn)));
    const int updated = Genutil::RunThisGenericSQLStatement(
        QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET ") +
            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + KeyColumn +
            QStringLiteral(" = :") + KeyColumn,
        params, DatabaseName);
    // Any count but one raises, including zero when the key no longer exists. The statement has
    // already run by then.
    if (updated != 1)
        throw Exception(QStringLiteral("The record was changed or removed by another user."));
}

QString DispatchCurrentUser(const QString &DatabaseName)
{
    // RDB$DATABASE is Firebird's one-row system table, so the select yields exactly one value.
    return Genutil::GetThisGenericSQLReturnValue(
               QStringLiteral("select CURRENT_USER from RDB$DATABASE"), Genutil::TSQLParamValues(),
               DatabaseName)
        .trimmed();
}

QString DispatchUserPort()
{
    const auto &port = GetDispatchServices().UserPort;
    // Without a hook the port is empty instead of an error.
    return port ? port() : QString();
}

TDateTime DispatchServerTime(const QString &DatabaseName)
{
    const QList<TDispatchRow> rows = DispatchQuery(
        QStringLiteral("select current_timestamp as currtime from RDB$DATABASE"), {}, DatabaseName);
    // Firebird folds the unquoted alias to capitals, hence the key CURRTIME. Taking the first row
    // relies on RDB$DATABASE having one.
    return TDateTime::fromDateTime(rows.first().value(QStringLiteral("CURRTIME")).toDateTime());
}

TDateTime DispatchPortTime(const QString &DatabaseName)
{
    const TDateTime server = DispatchServerTime(DatabaseName);
    const auto &convert = GetDispatchServices().ToPortTime;
    // With no converter set, the server time is returned unchanged.
    return convert ? convert(server) : server;
}

const QStringList &RegistrationColumns()
{
    // Passed as Columns to the insert or update, a list like this limits what is written: a row
    // entry whose name is not listed is ignored without an error.
    static const QStringList columns{QStringLiteral("REGISTRATION_TABLE_ID"),
                                     QStringLiteral("MEMBER_TABLE_ID"),
                                     QStringLiteral("BOOK_NAME"),
                                     QStringLiteral("BOOK_PRIORITY_NUMBER"),
                                     QStringLiteral("REGISTRATION_DATE"),
                                     QStringLiteral("REGISTRATION_STATUS_CODE"),
                                     QStringLiteral("INACTIVE_DATE"),
                                     QStringLiteral("EMPLOYMENT_HISTORY_TABLE_ID"),
                                     QStringLiteral("PORT_CODE"),
                                     QStringLiteral("CLASSIFICATION_CODE"),
                                     QStringLiteral("RETURN_TO_WORK_DATE"),
                                     QStringLiteral("RETURN_TO_USA_DATE"),
                                     QStringLiteral("LAST_DISCHARGE_DATE"),
                                     QStringLiteral("REGISTRATION_COMMENT"),
                                     QStringLiteral("REGISTERED_BY"),
                                     QStringLiteral("REGISTERED_EMPLOYER_CODE")};
    return columns;
}

const QStringList &AssignmentColumns()
{
    // The text is split at single blanks, so each literal piece but the last must end with exactly
    // one. Without it two column names would fuse; a doubled blank would add an empty name.
    static const QStringList columns =
        QStringLiteral("EMPLOYMENT_HISTORY_TABLE_ID MEMBER_TABLE_ID REGISTRATION_TABLE_ID "
                       "JOB_REQUEST_TABLE_ID "
                       "OFFER_TABLE_ID EMPLOYER_CODE EMPLOYER_NAME VESSEL_CODE VESSEL_DESCRIPTION "
                       "DISPATCH_DATE "
                       "PORT_CODE PORT_CODE_ASSIGNED RATING_CODE START_DATE ASSIGNMENT_TYPE_CODE "
                       "ASSIGNMENT_DAYS START_COMMENT PERSON_REPLACED TERMINATION_EFFECTIVE_DATE "
                       "TERMINATION_REASON_CODE DISPATCHED_BY BY_NAME_REQUEST ACTUAL_START_DATE "
                       "ACTUAL_DISCHARGE_DATE ACTUAL_ASSIGNMENT_DAYS DISCHARGE_DOCUMENT_PATH")
            .split(QLatin1Char(' '));
    return columns;
}

const QStringList &ProRegistrationColumns()
{
    static const QStringList columns =
        QStringLiteral("PRO_REGISTRATION_TABLE_ID REGISTRATION_TABLE_ID MEMBER_TABLE_ID PORT_CODE "
                       "APPLICANT_PRIORITY_NUMBER REGISTRATION_DATE REGISTRATION_NUMBER "
                       "ACTIVE_POSITION_NUMBER AVAILABLE_POSITION_NUMBER ACTIVE_REGISTRATION "
                       "INACTIVE_REASON_CODE INACTIVE_DATE PRO_ASSIGNMENT_TABLE_ID "
                       "REGISTRATION_STATUS_CODE REMARKS REGISTERED_BY CONTACT_PHONE_NUMBER "
                       "DUES_BALANCE_OVERRIDE")
            .split(QLatin1Char(' '));
    return columns;
}

const QStringList &ProAssignmentColumns()
{
    // This list has PRO_ASSIGNMENTS_TABLE_ID, while ProRegistrationColumns has
    // PRO_ASSIGNMENT_TABLE_ID without the S. The names are not interchangeable as row keys.
    static const QStringList columns =
        QStringLiteral("PRO_ASSIGNMENTS_TABLE_ID MEMBER_TABLE_ID PRO_REGISTRATION_TABLE_ID "
                       "REGISTRATION_TABLE_ID EMPLOYER_CODE EMPLOYER_NAME VESSEL_CODE "
                       "VESSEL_DESCRIPTION BERTH DISPATCH_DATE PORT_CODE RATING_CODE START_DATE "
                       "START_TIME END_TIME END_TIME_STRING REMARKS DISPATCHED_BY "
                       "DUES_BALANCE_OVERRIDE JOB_REQUEST_TABLE_ID ETA_DOCK ETD FIRST_WATCH "
                       "SECOND_WATCH DAY_WATCH")
            .split(QLatin1Char(' '));
    return columns;
}

} // namespace members
