#include "processes/core/HistoryProcessing.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QLocale>

namespace processes {

namespace history_messages {
QString FieldNotInQuery(const QString &fieldName, const QString &tableName)
{
    return QStringLiteral("Field list does not match query. Field ") + fieldName +
           QStringLiteral(" from table ") + tableName + QStringLiteral(" will not be recorded.");
}

QString ConfirmCount(int count)
{
    return QStringLiteral("You are about to create history records for ") +
           QLocale().toString(count) + QStringLiteral(" members.\n\nContinue?");
}

QString Progress(int done, int count)
{
    return SCreating + QStringLiteral(" - %1 of %2 members").arg(done).arg(count);
}
} // namespace history_messages

namespace {

using namespace history_messages;

// Calculated fields are never written by a run.
const QString historyFieldsSQL = QStringLiteral(
    "SELECT FIELD_CODE, TABLE_NAME, FIELD_NAME, INTERACTIVE FROM MEMBER_HISTORY_STRUCTURE\n"
    "WHERE (CHARGE_CODE = ?) AND ((CALC_FIELD = 'F') OR (CALC_FIELD IS NULL))\n"
    "ORDER BY FIELD_ORDER, FIELD_CODE");
const QString historyInsertSQL =
    QStringLiteral("INSERT INTO MEMBER_HISTORY\n(MEMBER_TABLE_ID,\nHISTORY_DATE,\nFIELD_CODE,\n"
                   "PARAMETER_STRING,\nCHARGE_CODE)\nVALUES\n(?,\n?,\n?,\n?,\n?)");
const QString historyEditSQL =
    QStringLiteral("UPDATE MEMBER_HISTORY\nSET PARAMETER_STRING = ?\nwhere (MEMBER_TABLE_ID = ?)\n"
                   "and ( CHARGE_CODE = ?)\nand (HISTORY_DATE = ?)\nand (FIELD_CODE = ?)");

fb::TransactionOptions historyReadOnly()
{
    fb::TransactionOptions o;
    o.readOnly = true;
    return o;
}

} // namespace

HistoryProcessing::HistoryProcessing(fb::Attachment &attachment) : m_db(attachment) {}

TzbvPeriodType HistoryProcessing::HistoryPeriodType(const QString &chargeCode)
{
    fb::Transaction t(m_db, historyReadOnly());
    return StrToPeriodType(
        m_db.queryValue(t,
                        QStringLiteral("SELECT DATE_VARIABLE_TYPE FROM CHARGE_TYPE WHERE "
                                       "CHARGE_CODE = ?"),
                        {chargeCode})
            .toString()
            .trimmed());
}

TDateTime HistoryProcessing::OfferedPeriod(const QString &method, TDateTime nextDate,
                                           TDateTime today, TzbvPeriodType periodType)
{
    const QString m = method.trimmed();
    const bool scheduled =
        (m == QStringLiteral("R") || m == QStringLiteral("A")) && nextDate.value() != 0;
    return ForcePeriod(scheduled ? nextDate : today, periodType);
}

std::vector<HistoryField> HistoryProcessing::BuildFieldLists(const HistoryRun &run)
{
    fb::Transaction t(m_db, historyReadOnly());
    fb::Statement query(m_db, t, run.SQLText);
    QStringList origins;
    for (int i = 0; i < query.columnCount(); ++i) {
        const fb::ColumnInfo &c = query.column(i);
        origins << (c.relation.trimmed() + QLatin1Char('.') + c.name.trimmed()).toUpper();
    }
    std::vector<HistoryField> fields;
    fb::Statement structure(m_db, t, historyFieldsSQL);
    structure.setValues({run.ChargeCode});
    fb::ResultSet r = structure.openCursor();
    while (r.fetchNext()) {
        HistoryField field;
        field.FieldCode = r.asString(0).trimmed();
        const QString table = r.asString(1).trimmed();
        const QString name = r.asString(2).trimmed();
        field.Interactive = r.asString(3).trimmed() == QStringLiteral("T");
        if (field.Interactive && run.SkipInteractive)
            continue;
        field.Column = int(origins.indexOf((table + QLatin1Char('.') + name).toUpper()));
        if (field.Column < 0) {
            if (Mismatch)
                Mismatch(FieldNotInQuery(name, table));
            continue;
        }
        fields.push_back(field);
    }
    return fields;
}

int HistoryProcessing::CountMembers(const QString &sql)
{
    fb::Transaction t(m_db, historyReadOnly());
    fb::Statement query(m_db, t, sql);
    fb::ResultSet r = query.openCursor();
    int count = 0;
    while (r.fetchNext())
        ++count;
    return count;
}

int HistoryProcessing::WriteBatch(const HistoryRun &run, const std::vector<HistoryField> &fields,
                                  int memberCount)
{
    fb::Transaction read(m_db, historyReadOnly());
    fb::Statement members(m_db, read, run.SQLText);
    int keyColumn = -1;
    for (int i = 0; i < members.columnCount(); ++i)
        if (members.column(i).alias.trimmed().compare(QStringLiteral("MEMBER_TABLE_ID"),
                                                      Qt::CaseInsensitive) == 0 ||
            members.column(i).name.trimmed().compare(QStringLiteral("MEMBER_TABLE_ID"),
                                                     Qt::CaseInsensitive) == 0) {
            keyColumn = i;
            break;
        }
    if (keyColumn < 0)
        throw Exception(SNeedsMemberTableID);

    fb::Transaction write(m_db);
    fb::Statement insert(m_db, write, historyInsertSQL);
    fb::Statement edit(m_db, write, historyEditSQL);
    const QDateTime date(run.PeriodDate.toDate(), QTime(0, 0));
    if (ShowProgress)
        ShowProgress(SCreating);
    const auto tryInsert = [&](int member, const fb::Value &value, const QString &code) {
        insert.setValues({member, date, code, value, run.ChargeCode});
        try {
            insert.execute();
            return true;
        } catch (const fb::Error &e) {
            if (!e.isUniqueViolation())
                throw;
            return false;
        }
    };
    const auto update = [&](int member, const fb::Value &value, const QString &code) {
        edit.setValues({value, member, run.ChargeCode, date, code});
        return edit.execute() > 0;
    };

    int done = 0;
    fb::ResultSet r = members.openCursor();
    while (r.fetchNext()) {
        const int member = r.asInt(keyColumn);
        for (const HistoryField &field : fields) {
            const fb::Value value =
                r.isNull(field.Column) ? fb::Value() : fb::Value(r.value(field.Column).toString());
            if (!field.Interactive) {
                if (!tryInsert(member, value, field.FieldCode) && !run.KeepExisting)
                    update(member, value, field.FieldCode);
            } else if (run.KeepExisting || !update(member, value, field.FieldCode)) {
                // An interactive value already kept by the member form stays as it is; the
                // member's remaining fields are written all the same.
                tryInsert(member, value, field.FieldCode);
            }
        }
        ++done;
        if (CommitInterval > 0 && done % CommitInterval == 0) {
            write.commit();
            if (OnCommit)
                OnCommit(done);
            write.start();
        }
        if (done % 100 == 0 && ShowProgress)
            ShowProgress(Progress(done, memberCount));
    }
    if (ShowProgress)
        ShowProgress(Progress(done, memberCount));
    write.commit();
    if (OnCommit)
        OnCommit(done);
    return done;
}

} // namespace processes
