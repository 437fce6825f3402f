#pragma once

// Posting the office's decisions on changes portal users made to their records (WEB_MODIFY):
// each accepted change is written into its target table, each decided row gets its decision and
// the posting time, all in one transaction. The table, column and key names come from rows the
// portal wrote, so each is checked against the database's own catalogue and a list of tables
// the portal may change, and written as a quoted identifier; every value is a typed parameter.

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

    /// Posts the decided rows in one transaction. A row whose names are refused, whose value
    /// does not convert or whose target update fails stays undecided (a problem); any other
    /// failure rolls everything back and raises with the "could not be updated" prefix.
    TWebModifyOutcome Post(const std::vector<TWebModifyChange> &Changes, const QDateTime &PostTime);

    /// How many times the column types of a table were read (once per table and posting).
    int ColumnReads = 0;

private:
    struct Column
    {
        int type = 0, subType = 0, scale = 0;
    };
    const QHash<QString, Column> &columns(const QString &Table);
    void apply(const TWebModifyChange &Change);

    TDatabase *m_database;
    QStringList m_allowed;
    QHash<QString, QHash<QString, Column>> m_columns;
};

} // namespace online
