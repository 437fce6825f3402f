#pragma once

// What every write of a member row does besides the row itself: the sound-alike code of the last
// name (METAPHONE_LAST_NAME) follows the name, so a sound search finds the member.

#include <QString>

class QObject;
class TDatabase;
class TDataSet;
class TSQLConnection;

/// Statement texts of this unit.
namespace member_write_sql {
/// Rows still without a code, in key order from a key on: FIRST takes the batch size.
inline const QString SUncodedMembers = QStringLiteral(
    "SELECT FIRST ? MEMBER_TABLE_ID, LAST_NAME FROM MEMBER WHERE METAPHONE_LAST_NAME IS NULL "
    "AND LAST_NAME IS NOT NULL AND MEMBER_TABLE_ID > ? ORDER BY MEMBER_TABLE_ID");
inline const QString SSetCode =
    QStringLiteral("UPDATE MEMBER SET METAPHONE_LAST_NAME = ? WHERE MEMBER_TABLE_ID = ?");
} // namespace member_write_sql

namespace members {

/// The connection the member units write through: the main database's update connection, or
/// the main connection itself when it has none. Raises when the main database is not open.
TDatabase &MemberUpdateDatabase();

/// The code a member row stores for `lastName`: its Metaphone, or a null string when that is
/// empty (no name, or no letters in it), which is stored as NULL.
QString lastNameMetaphone(const QString &lastName);

/// Sets METAPHONE_LAST_NAME of the record `dataSet` is about to post from the last name the row
/// will hold. The member trigger copies LAST_NAME_MIXED, upper-cased, over LAST_NAME when it is
/// inserted with a value or changed, so that column counts where the dataset carries it. Raises
/// when the dataset has no LAST_NAME or METAPHONE_LAST_NAME field.
void setMemberMetaphone(TDataSet *dataSet);

/// Chains setMemberMetaphone onto `dataSet`'s BeforePost for `owner`: the handler the event had
/// runs first. The link goes when `owner` or the dataset is destroyed, or by unhookMemberWrite.
void hookMemberWrite(QObject *owner, TDataSet *dataSet);
void unhookMemberWrite(QObject *owner, TDataSet *dataSet);

/// Gives every member with a last name and no code its code, in one transaction on `connection`
/// (joined when one is open), reading `batchSize` rows at a time. Returns the rows written; a
/// second run finds nothing to write. Raises the connection's errors; nothing is kept then.
int fillMemberMetaphones(TSQLConnection &connection, int batchSize = 2000);

} // namespace members
