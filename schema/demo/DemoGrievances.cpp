// The demo office's grievances: the code tables, one procedure for everyone (stored under "*")
// with three steps, and a dozen grievances of demo members at different stages, with their
// events, participants, categories and notes.

#include "schema/demo/DemoGroups.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QDate>
#include <QRandomGenerator>

namespace schema::demo {

namespace {

void exec(fb::Attachment &db, fb::Transaction &t, const char *sql,
          const std::vector<fb::Value> &params = {})
{
    db.execute(t, QString::fromUtf8(sql), params);
}

} // namespace

void loadDemoGrievances(fb::Attachment &attachment, const DemoOptions &options)
{
    fb::Transaction t(attachment);
    const std::pair<const char *, const char *> codeTables[] = {
        {"GRIEVANCE_STATUS_CODE", "OPEN:Open|PEND:Pending arbitration|CLOSED:Closed|WITHDRAWN:"
                                  "Withdrawn"},
        {"GRIEVANCE_OUTCOME_CODE", "WON:Won|LOST:Lost|SETTLED:Settled|DROPPED:Dropped"},
        {"GRIEVANCE_REMEDY", "BACKPAY:Back pay|REINSTATE:Reinstatement|RECORD:Record cleared"},
        {"GRIEVANCE_VIOLATION", "PAY:Pay and overtime|DISCIPLINE:Discipline|SAFETY:Safety|"
                                "HOURS:Hours of work"},
        {"GRIEVANCE_TYPE", "IND:Individual|GROUP:Group|POLICY:Policy"},
        {"GRIEV_CAT_CODE", "PAY:Pay|OT:Overtime|DISC:Discipline|SAFE:Safety|REST:Rest periods"},
        {"CONTACT_TYPE_CODE", "PHONE:Telephone|MEET:Meeting|EMAIL:E-mail|LETTER:Letter"},
        {"GRIEVANCE_STEP_TYPE", "S1:Informal step|S2:Formal step|ARB:Arbitration"},
        {"GRIEVANCE_DETAIL_STRUCTURE", "Notes:Notes|Response:Response|UnionRep:Union Rep(s)"}};
    for (const auto &[table, rows] : codeTables) {
        const QString t1 = QString::fromLatin1(table);
        const bool detail = t1 == QLatin1String("GRIEVANCE_DETAIL_STRUCTURE");
        for (const QString &row : QString::fromLatin1(rows).split(QLatin1Char('|'))) {
            const QStringList parts = row.split(QLatin1Char(':'));
            if (detail)
                attachment.execute(
                    t,
                    QStringLiteral("INSERT INTO GRIEVANCE_DETAIL_STRUCTURE (DETAIL_CODE, "
                                   "PARAMETER_DATATYPE, DESCRIPTION) VALUES (?, ?, ?)"),
                    {parts[0], parts[0] == QLatin1String("UnionRep") ? 1 : 16, parts[1]});
            else
                attachment.execute(t, QStringLiteral("INSERT INTO %1 VALUES (?, ?)").arg(t1),
                                   {parts[0], parts[1]});
        }
    }
    exec(attachment, t, "INSERT INTO BUSINESS_REP VALUES ('PR', 'Pat Rivera', '555-0141')");
    exec(attachment, t, "INSERT INTO BUSINESS_REP VALUES ('KO', 'Kim Okafor', '555-0142')");
    for (const char *sql : {"INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('Filing', 'Filing', 10)",
                            "INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('Answer', 'Answer', 7)",
                            "INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('Hearing', 'Hearing', 14)",
                            "INSERT INTO GRIEVANCE_EVENT_TYPE VALUES ('Appeal', 'Appeal', 10)"})
        exec(attachment, t, sql);

    // One procedure for everyone: informal step, formal step, arbitration.
    struct Event
    {
        int Step, Sequence;
        const char *Type;
        const char *Description;
        int Days;
        const char *Who;
    };
    const Event events[] = {{1, 1, "Filing", "Filing", 10, "U"},
                            {1, 2, "Answer", "Answer", 7, "M"},
                            {2, 1, "Appeal", "Appeal", 10, "U"},
                            {2, 2, "Hearing", "Hearing", 14, "M"},
                            {3, 1, "Hearing", "Hearing", 30, "O"}};
    const char *steps[] = {"Informal step", "Formal step", "Arbitration"};
    for (int s = 1; s <= 3; ++s)
        attachment.execute(t,
                           QStringLiteral("INSERT INTO CONTR_GRIEV_STEP_TYPE VALUES ('*', ?, ?, "
                                          "?)"),
                           {s, s == 3 ? QStringLiteral("ARB") : QStringLiteral("S%1").arg(s),
                            QString::fromLatin1(steps[s - 1])});
    for (const Event &e : events) {
        const QString code = QStringLiteral("Step %1 %2").arg(e.Step).arg(QLatin1String(e.Type));
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO CONTR_GRIEV_EVENT_TYPE (CONTRACT_CODE, EVENT_CODE, "
                           "STEP_NUMBER, EVENT_SEQUENCE_NUMBER, EVENT_TYPE_CODE, DESCRIPTION, "
                           "DEADLINE, DEADLINE_TYPE) VALUES ('*', ?, ?, ?, ?, ?, ?, ?)"),
            {code, e.Step, e.Sequence, QString::fromLatin1(e.Type),
             QStringLiteral("Step %1 %2").arg(e.Step).arg(QLatin1String(e.Description)), e.Days,
             QString::fromLatin1(e.Who)});
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO CONTR_GRIEV_DETAIL_STRUCTURE VALUES ('*', ?, ?, ?, 16, "
                           "'Notes', ?)"),
            {e.Step, code, code + QStringLiteral(" Notes"),
             QStringLiteral("Step %1 Notes").arg(e.Step)});
    }
    for (const char *sql :
         {"INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '12', 'Hours of work and overtime')",
          "INSERT INTO GRIEV_ARTICLE_CODE VALUES ('*', '18', 'Discipline and discharge')",
          "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '12', '12.3', 'Overtime distribution')",
          "INSERT INTO GRIEV_SECTION_CODE VALUES ('*', '18', '18.1', 'Just cause')"})
        exec(attachment, t, sql);

    const std::vector<fb::Value> members = attachment.queryColumn(
        t, QStringLiteral("SELECT FIRST 14 MEMBER_TABLE_ID FROM MEMBER ORDER BY MEMBER_TABLE_ID"));
    if (members.size() < 3) {
        t.commit();
        return;
    }
    QRandomGenerator random(options.seed + 8);
    const QDate today = QDate::currentDate();
    const char *statuses[] = {"OPEN", "OPEN", "PEND", "CLOSED", "OPEN", "WITHDRAWN"};
    const char *violations[] = {"PAY", "DISCIPLINE", "SAFETY", "HOURS"};
    const char *problems[] = {
        "Overtime on the 4 March voyage was offered out of seniority order.",
        "Written warning issued without an investigation meeting.",
        "Crew required to work through the rest period after the port call.",
        "Night differential not paid for the relief watch.",
        "Member discharged for alleged lateness; the log shows the launch was late."};
    const int count = std::min<int>(12, int(members.size()) - 1);
    for (int i = 0; i < count; ++i) {
        const int id = 1 + i;
        const QDate violation = today.addDays(-int(random.bounded(20, 200)));
        const QDate filed = violation.addDays(int(random.bounded(1, 9)));
        // Day codes as the window hands them out: the bare date, then -A for a second one.
        const QString code = filed.toString(QStringLiteral("MM-dd-yyyy"));
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO GRIEVANCE (GRIEVANCE_TABLE_ID, GRIEVANCE_CODE, "
                           "CONTRACT_CODE, MAIN_GRIEVANT_MEMBER_TABLE_ID, "
                           "STEWARD_MEMBER_TABLE_ID, CURRENT_STEP, VIOLATION_TIMESTAMP, "
                           "FILING_DATE, PROBLEM_DESCRIPTION, GRIEVANCE_STATUS_CODE, "
                           "GRIEVANCE_VIOLATION_CODE, GRIEVANCE_TYPE_CODE, REP_NAME_2, "
                           "CREATE_DATE, MODIFY_DATE) VALUES (?, ?, '*', ?, ?, ?, ?, ?, ?, ?, ?, "
                           "'IND', ?, ?, ?)"),
            {id,
             attachment.queryValue(t,
                                   QStringLiteral("SELECT COUNT(*) FROM GRIEVANCE WHERE "
                                                  "GRIEVANCE_CODE STARTING WITH ?"),
                                   {code})
                         .toInt() == 0
                 ? code
                 : code + QStringLiteral("-A"),
             members[size_t(i)], members.back(), 1 + i % 3, QDateTime(violation, QTime(9, 30)),
             QDateTime(filed, QTime(0, 0)), QString::fromLatin1(problems[i % 5]),
             QString::fromLatin1(statuses[i % 6]), QString::fromLatin1(violations[i % 4]),
             i % 2 ? QStringLiteral("Pat Rivera") : QStringLiteral("Kim Okafor"),
             QDateTime(filed, QTime(0, 0)), QDateTime(filed, QTime(0, 0))});
        // Events up to the grievance's step are dated; the next one is pending with a deadline.
        QDate last = violation;
        bool nextDue = true;
        for (const Event &e : events) {
            const QString eventCode =
                QStringLiteral("Step %1 %2").arg(e.Step).arg(QLatin1String(e.Type));
            const bool done = e.Step <= 1 + i % 3 && !(e.Step == 1 + i % 3 && e.Sequence == 2);
            const QDate deadline = last.addDays(e.Days);
            const QDate happened =
                done ? last.addDays(int(random.bounded(1, e.Days + 1))) : QDate();
            attachment.execute(
                t,
                QStringLiteral("INSERT INTO GRIEVANCE_EVENT (GRIEVANCE_EVENT_TABLE_ID, "
                               "GRIEVANCE_TABLE_ID, CONTRACT_CODE, EVENT_CODE, "
                               "GRIEVANCE_EVENT_DATE, GRIEVANCE_EVENT_DEADLINE, "
                               "GRIEVANCE_EVENT_STATUS, DEADLINE_TYPE) VALUES "
                               "(GEN_ID(GRIEVANCE_EVENT_TABLE_ID, 1), ?, '*', ?, ?, ?, ?, ?)"),
                {id, eventCode, done ? fb::Value(QDateTime(happened, QTime(0, 0))) : fb::Value(),
                 done || nextDue ? fb::Value(QDateTime(deadline, QTime(0, 0))) : fb::Value(),
                 done ? QStringLiteral("C") : QStringLiteral("P"), QString::fromLatin1(e.Who)});
            if (done)
                last = happened;
            else
                nextDue = false;
        }
        if (i % 3 == 0)
            attachment.execute(t, QStringLiteral("INSERT INTO GRIEVANT VALUES (?, ?)"),
                               {id, members[size_t(i + 1)]});
        attachment.execute(t, QStringLiteral("INSERT INTO GRIEVANCE_CATEGORY VALUES (?, ?)"),
                           {id, i % 2 ? QStringLiteral("PAY") : QStringLiteral("DISC")});
        attachment.execute(
            t,
            QStringLiteral("INSERT INTO GRIEVANCE_NOTE (GRIEVANCE_NOTE_TABLE_ID, "
                           "GRIEVANCE_TABLE_ID, NOTE_DATE, NOTE, CONTACT_TYPE_CODE, "
                           "CONTACT_PERSON) VALUES (GEN_ID(GRIEVANCE_NOTE_TABLE_ID, 1), ?, ?, ?, "
                           "'PHONE', 'Port captain')"),
            {id, QDateTime(filed.addDays(2), QTime(0, 0)),
             QStringLiteral("Called the company about the grievance; answer promised within the "
                            "week.")});
    }
    attachment.executeImmediate(t, QStringLiteral("SET GENERATOR GRIEVANCE_TABLE_ID TO 100"));
    t.commit();
}

} // namespace schema::demo
