#pragma once

// History processing without widgets: maps a charge code's history fields onto the columns of a
// member query and writes one MEMBER_HISTORY row per member and field for a period, committing
// every 1,000 members.

#include "controls/core/zbvPeriods.h"
#include "platform/core/Exception.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace processes {

namespace history_messages {
inline const QString SNeedsMemberTableID =
    QStringLiteral("The query must contain the MEMBER_TABLE_ID field.");
inline const QString SCreating = QStringLiteral("Creating History Records");
inline const QString SComplete = QStringLiteral("Creation of history records is complete.");
/// "Field list does not match query. Field <f> from table <t> will not be recorded."
QString FieldNotInQuery(const QString &fieldName, const QString &tableName);
/// "You are about to create history records for <n> members.\n\nContinue?"
QString ConfirmCount(int count);
/// "Creating History Records - <n> of <m> members"
QString Progress(int done, int count);
} // namespace history_messages

/// One history field of the run: the member query's column that holds its value.
struct HistoryField
{
    int Column = -1;
    QString FieldCode;
    bool Interactive = false;
};

/// What a run writes.
struct HistoryRun
{
    QString ChargeCode;
    /// The end date of the period processed.
    TDateTime PeriodDate;
    bool KeepExisting = true;
    bool SkipInteractive = true;
    /// The member query (it must return MEMBER_TABLE_ID).
    QString SQLText;
};

/// A run over one attachment.
class HistoryProcessing
{
public:
    explicit HistoryProcessing(fb::Attachment &attachment);

    /// The period type of a charge code (its DATE_VARIABLE_TYPE); raises for a code without a
    /// valid one.
    TzbvPeriodType HistoryPeriodType(const QString &chargeCode);
    /// The end of the period a run offers: that of the definition's next date when its method
    /// is "R" or "A" and the date is set, else that of today.
    static TDateTime OfferedPeriod(const QString &method, TDateTime nextDate, TDateTime today,
                                   TzbvPeriodType periodType);

    /// The fields of the run's charge code that are not calculated, in the structure's order,
    /// each matched with the query column of the same table and column (ignoring case).
    /// Interactive fields are left out when SkipInteractive is set. A field the query does not
    /// return is reported to `Mismatch` (with the message above) and left out.
    std::vector<HistoryField> BuildFieldLists(const HistoryRun &run);
    /// The number of rows the member query returns.
    int CountMembers(const QString &sql);
    /// Writes the members' rows; returns the number of members. Raises "The query must contain
    /// the MEMBER_TABLE_ID field." before writing anything when the column is missing. An error
    /// rolls back the open group of 1,000 members and propagates.
    int WriteBatch(const HistoryRun &run, const std::vector<HistoryField> &fields, int memberCount);

    std::function<void(const QString &message)> Mismatch;
    std::function<void(const QString &text)> ShowProgress;
    std::function<void(int members)> OnCommit;
    int CommitInterval = 1000;

private:
    fb::Attachment &m_db;
};

} // namespace processes
