#pragma once

// Posting the office's decisions on changes portal users made to their records (WEB_MODIFY):
// each accepted change is written into its target table, each decided row gets its decision and
// the posting time, all in one transaction. The table, column and key names come from rows the
// portal wrote, so each is checked against the database's own catalogue and a list of tables
// the portal may change, and written as a quoted identifier; every value is a typed parameter.
// The portal is not trusted with the key either: it must cover the table's primary key, the
// changed column may not be part of it, the record must be the own one of the web user whose
// session made the change, and exactly one record must change; otherwise the row is refused
// and nothing of it is written.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TDatabase;

namespace webmodify_messages {
inline const QString SCaption = QStringLiteral("Accept Web Member Changes");
inline const QString SCouldNotUpdate =
    QStringLiteral("Your changes could not be updated.  The problem record is the active record "
                   "in the grid (look for arrow in the first column). ") +
    QStringLiteral("\n") +
    QStringLiteral("Probably the user put in too many letters for a field or did not put in a "
                   "proper date format.") +
    QStringLiteral("\n") + QStringLiteral("The error in computerspeak was ");
inline const QString SSomeNotUpdated = QStringLiteral(
    "At least one of these records could not be updated and remains unposted. Reasons for this "
    "include 1) Data is bigger than the field meant to hold it. 2) Date is in a bad format. 3) "
    "Text is written where a number is expected. Please review the remaining new values for these "
    "kinds of errors.");
inline const QString SFieldNotFound = QStringLiteral("Could not find field %1 in table named %2");
inline const QString STableNotAllowed =
    QStringLiteral("The table %1 is not one the web site may change.");
inline const QString SKeyMismatch =
    QStringLiteral("The key columns and key values of the change do not match.");
inline const QString SNotConverted = QStringLiteral("The value \"%1\" does not fit column %2.");
inline const QString SNoPrimaryKey = QStringLiteral("The table %1 has no primary key.");
inline const QString SKeyNotPrimary =
    QStringLiteral("The key %1 does not name the primary key of table %2.");
inline const QString SFieldIsKey =
    QStringLiteral("The field %1 is part of the key of table %2 and cannot be changed.");
inline const QString SNoOwnerColumn =
    QStringLiteral("The table %1 has no column telling whose record it is.");
inline const QString SFieldIsOwner =
    QStringLiteral("The field %1 tells whose record it is and cannot be changed.");
inline const QString SNoWebUser =
    QStringLiteral("The session that made the change belongs to no single web user.");
inline const QString SNoRecord = QStringLiteral("No record of table %1 has the key %2.");
inline const QString SManyRecords =
    QStringLiteral("The key %2 matches %3 records of table %1, not one.");
inline const QString SNotOwnRecord =
    QStringLiteral("The record of table %1 with the key %2 is not the own record of the web "
                   "user who made the change.");
inline const QString SAlreadyDecided = QStringLiteral("already decided");
inline const QString SRowPrefix = QStringLiteral("Change %1: ");
/// The setting that lists the tables the portal may change, and its default.
inline const QString SAllowedTablesOption = QStringLiteral("WebModifyTables");
inline const QString SDefaultAllowedTables = QStringLiteral("MEMBER,EMPLOYER,EMPLOYER_CONTACT");
} // namespace webmodify_messages

namespace online {

/// Decisions on a change: 0 undecided, 1 accept, 2 discard.
enum TWebModifyDecision { wmUndecided = 0, wmAccept = 1, wmDiscard = 2 };

/// One WEB_MODIFY row as the office decided it.
struct TWebModifyChange
{
    int Id = 0;
    QString TableName;
    QString KeyFieldName;
    QString KeyFieldValue;
    QString FieldName;
    QString NewValue;
    int PostStatus = wmUndecided;
};

struct TWebModifyOutcome
{
    /// Rows whose decision was written.
    QList<int> Posted;
    /// Rows left undecided, each with the reason.
    QStringList Problems;
    bool UpdateError() const { return !Problems.isEmpty(); }
};

/// The allowed-table list of a setting's text ("A, b;C"): upper case, blanks dropped.
QStringList WebModifyAllowedTables(const QString &Setting);

class TWebModifyPoster
{
public:
    TWebModifyPoster(TDatabase *Database, const QStringList &AllowedTables);

    /// Posts the decided rows in one transaction. A row whose names or key are refused, whose
    /// record is not the submitting web user's own, whose value does not convert, whose target
    /// update fails or changes other than one record, or that was decided meanwhile stays as
    /// it is in the database (a problem), with none of its writes; any other failure rolls
    /// everything back and raises with the "could not be updated" prefix.
    TWebModifyOutcome Post(const std::vector<TWebModifyChange> &Changes, const QDateTime &PostTime);

    /// How many times the column types of a table were read (once per table and posting).
    int ColumnReads = 0;

private:
    struct Column
    {
        int type = 0, subType = 0, scale = 0;
    };
    struct Table
    {
        QHash<QString, Column> columns;
        /// The primary key's columns; empty when the table has none (or does not exist).
        QStringList primaryKey;
    };
    const Table &table(const QString &Name);
    void apply(const TWebModifyChange &Change);

    TDatabase *m_database;
    QStringList m_allowed;
    QHash<QString, Table> m_tables;
};

} // namespace online
