#pragma once

// The reminder tree without widgets: groups and types the user's roles may see, the rows of each
// type's query, and (for administrators) the numbered-code generators running out of codes.

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace processes {

namespace reminder_messages {
inline const QString SReminders = QStringLiteral("Reminders");
inline const QString SNoReminders = QStringLiteral("Reminders: (none at this time)");
inline const QString SNumberGenerator = QStringLiteral("Number Generator");
inline const QString SLowCodes = QStringLiteral("Low number of remaining codes");
inline const QString SGeneratorError = QStringLiteral("Error in generator");
inline const QString SNoActiveRanges = QStringLiteral("No Active Ranges");
inline const QString SProcNameMissing = QStringLiteral("Stored Procedure Name is missing");
inline const QString SProcMissing = QStringLiteral("Stored Procedure or Generator does not exist.");
inline const QString SSearchRecordNotFound = QStringLiteral("Search Record not found");
/// "Reminder Type "<description>" has an incorrect query statement."
QString IncorrectQuery(const QString &description);
/// "Range <n> has no Last Value"
QString NoLastValue(int rangeId);
/// "Range <n> has an interval of 0": the count of codes left cannot be worked out.
QString ZeroInterval(int rangeId);
/// "Only <n> codes remaining"
QString CodesRemaining(int available);
} // namespace reminder_messages

/// Where a reminder leads: the form class, its action and the name=value lines it locates by.
struct ReminderTarget
{
    QString FormType;
    QString Action;
    QStringList SearchFields;
};

/// One node of the tree: level 1 groups (and "Number Generator"), level 2 types (and the two
/// generator headings), level 3 reminders with the index of their target.
struct ReminderNode
{
    QString Text;
    int Level = 1;
    int Target = -1;
    std::vector<ReminderNode> Children;
};

struct ReminderTreeData
{
    std::vector<ReminderNode> Nodes;
    std::vector<ReminderTarget> Targets;
    /// The query error that stopped the tree, empty when none; what was built before it stays.
    QString Error;
    /// Whether any reminder or generator warning is shown (the window's caption says so).
    bool HasReminders() const;
};

/// Whether a name may be put into SQL text as a procedure or generator: a plain identifier
/// (a letter, then letters, digits, '_' or '$', at most 63 characters).
bool IsPlainIdentifier(const QString &name);

/// Builds the tree over one attachment.
class ReminderTree
{
public:
    ReminderTree(fb::Attachment &attachment, const QString &currentRole, const QString &masterRole,
                 bool isAdmin);

    /// The SQL of a type from its REMINDER_QUERY and QUERY_FILE (the query file wins); by default
    /// the query text itself.
    std::function<QString(const QString &reminderQuery, const QString &queryFile)> QuerySQL;

    ReminderTreeData Build();
    /// The generator warnings alone (the "Number Generator" node).
    ReminderNode GeneratorWarnings(std::vector<ReminderTarget> &targets);

private:
    bool Visible(const QString &sql, const QStringList &keys);
    fb::Attachment &m_db;
    QString m_currentRole;
    QString m_masterRole;
    bool m_isAdmin;
};

} // namespace processes
