/*
 * Finds scheduled processes that have fallen due, asks the user about each and acts on the answer.
 * A fixed table describes nine kinds of process by their database table, columns and wording.
 * ScanProcesses takes the letters of ScanOrder in turn, skips those the current role has no right
 * to, and has RunOneProcess read the kind's rows and ask about the due ones. A row agreed to goes
 * to the Run callback, and an ignored one has its schedule switched off. The scan itself moves no
 * date forward; ResetReminderDate does that on a dataset's record.
 */
#include "processes/core/ProcessRunner.h"

#include "controls/core/zbvPeriods.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

namespace {

// The next-date and method columns are passed in, while exportSchedule picks the frequency and day
// columns. Both sets must belong to the same schedule, as one table can hold two.
TzbvProcessInfo runnerKind(TzbvProcessType type, char letter, const char *table, const char *key,
                           const char *nextDate, const char *method, const char *runText,
                           const char *reminderText, const QString &place, const char *form,
                           const char *button, bool exportSchedule = false)
{
    TzbvProcessInfo i;
    i.ProcessType = type;
    i.RightLetter = QLatin1Char(letter);
    i.TableName = QLatin1String(table);
    i.KeyFieldName = QLatin1String(key);
    i.NextDateFieldName = QLatin1String(nextDate);
    i.MethodFieldName = QLatin1String(method);
    i.RunText = QLatin1String(runText);
    i.ReminderText = QLatin1String(reminderText);
    i.SourceMenuItem = place;
    i.FormType = QLatin1String(form);
    i.ButtonName = QLatin1String(button);
    i.FrequencyFieldName =
        exportSchedule ? QStringLiteral("FREQUENCY_EXPORT") : QStringLiteral("FREQUENCY");
    i.DayFieldName = exportSchedule ? QStringLiteral("DAY_EXPORT") : QStringLiteral("DAY");
    i.DescriptionFieldName = QStringLiteral("DESCRIPTION");
    return i;
}

// The entries must stand in the order of the TzbvProcessType values, because ProcessInfo uses the
// type as an index. Check creation and check export share AUTO_CHECK but have separate date and
// method columns, so each can be ignored without touching the other.
std::array<TzbvProcessInfo, 9> runnerInfos()
{
    const auto place = [](const char *rest) {
        return QStringLiteral("Financial/BatchProcessing/") + QLatin1String(rest);
    };
    return {
        runnerKind(ptActivity, 'A', "AUTO_ACTIVITY", "AUTO_ACTIVITY_CODE", "NEXT_ACTIVITY_DATE",
                   "METHOD", "Run activity batch", "create activities",
                   place("Automatic Activities"), "TAutoActivityChoiceForm", "ActivityTB"),
        runnerKind(ptHistory, 'H', "AUTO_MEMBER_HISTORY", "AUTO_HISTORY_CODE", "NEXT_CHARGE_DATE",
                   "METHOD", "Run history batch", "create history batch",
                   place("History Processing"), "TAutoHistoryChoiceForm", "CreateTB"),
        runnerKind(ptCharge, 'C', "AUTO_CHARGE", "AUTO_CHARGE_CODE", "NEXT_CHARGE_DATE", "METHOD",
                   "Run charge batch", "create charge batch", place("Automatic Charges"),
                   "TAutoChargeChoiceForm", "ChargeTB"),
        runnerKind(ptCheckCreate, 'K', "AUTO_CHECK", "AUTO_CHECK_CODE", "NEXT_CHECK_DATE", "METHOD",
                   "Run check creation batch", "create check batch", place("Automatic Checks"),
                   "TAutoCheckChoiceForm", "CreateTB"),
        runnerKind(ptCheckExport, 'E', "AUTO_CHECK", "AUTO_CHECK_CODE", "NEXT_CHECK_DATE_EXPORT",
                   "METHOD_EXPORT", "Run check export batch", "export check batch",
                   place("Automatic Checks"), "TAutoCheckChoiceForm", "ExportButton", true),
        runnerKind(ptReport, 'R', "AUTO_REPORT", "AUTO_REPORT_CODE", "NEXT_RUN_DATE", "METHOD",
                   "Run report batch", "run report batch", place("Report Batches"),
                   "TAutoReportChoiceForm", "RunTB"),
        runnerKind(ptExport, 'X', "AUTO_EXPORT", "AUTO_EXPORT_CODE", "NEXT_EXPORT_DATE", "METHOD",
                   "Run mailing export", "run mailing export",
                   QStringLiteral("Tools/Mailing Export"), "TAutoExportChoiceForm", "CREATETB"),
        runnerKind(ptVerify, 'V', "AUTO_VERIFY", "AUTO_VERIFY_CODE", "NEXT_VERIFY_DATE", "METHOD",
                   "Run verification", "run verification", QStringLiteral("Other/Verification"),
                   "TAutoVerifyChoiceForm", "VerifyTB"),
        runnerKind(ptLetter, 'L', "AUTO_LETTER", "AUTO_LETTER_CODE", "NEXT_PRINT_DATE", "METHOD",
                   "Print letters", "print letters", QStringLiteral("Reports/Auto Letters"),
                   "TAutoLetterChoiceForm", "LetterTB"),
    };
}

const QChar runnerCR = QLatin1Char('\r');

// The closing lines of both messages, explaining the Cancel and Ignore buttons. For the mailing
// export the hint ends "in Tools/Mailing Export)".
QString runnerHintLines(const TzbvProcessInfo &info)
{
    return QStringLiteral("Cancel -- End process reminders.") + runnerCR +
           QStringLiteral("Ignore -- Do not remind me again.") + runnerCR +
           QStringLiteral("(Hint: Change reminder settings in ") + info.SourceMenuItem +
           QLatin1Char(')');
}

QString runnerQuoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

TDateTime runnerToday()
{
    return Date();
}

// A copy of one row's values, so that the cursor can be closed before any question is asked. Every
// row of the table is loaded; whether it is due is tested afterwards.
struct RunnerDueRow
{
    QString key;
    QString method;
    TDateTime next;
    QString description;
};

} // namespace

namespace process_messages {
// ReminderText has to read on from "It is time to", as in: It is time to print letters "Welcome".
QString ReminderNotice(const TzbvProcessInfo &info, const QString &description)
{
    return QStringLiteral("Processing Reminder:") + runnerCR + runnerCR +
           QStringLiteral("It is time to ") + info.ReminderText + QLatin1Char(' ') +
           runnerQuoted(description) + QLatin1Char('.') + runnerCR + runnerCR +
           runnerHintLines(info);
}

QString RunOffer(const TzbvProcessInfo &info, const QString &description)
{
    return QStringLiteral("Scheduled Process:") + runnerCR + runnerCR + info.RunText +
           QLatin1Char(' ') + runnerQuoted(description) + QStringLiteral(" now?") + runnerCR +
           runnerCR + runnerHintLines(info);
}
} // namespace process_messages

namespace processes {

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid.
const std::array<TzbvProcessInfo, 9> &ProcessInfos()
{
    static const std::array<TzbvProcessInfo, 9> infos = runnerInfos();
    return infos;
}

const TzbvProcessInfo &ProcessInfo(TzbvProcessType type)
{
    return ProcessInfos()[size_t(type)];
}

// Today's time of day is dropped, so a process dated today at midnight is due from the start of
// the day. An empty date counts as zero and is therefore due.
bool IsDue(TDateTime nextDate, TDateTime today)
{
    return today.dateOnly().value() >= nextDate.value();
}

// "First" and "Last" must match exactly; other text has to be a whole number, blanks around it
// allowed, or SIllegalDay is raised. If the next period starts on 1 April, "15" gives 1 April + 15
// - 1, which is 15 April.
TDateTime NextReminderDate(TDateTime thisDate, const QString &frequency, const QString &day)
{
    const TzbvPeriodType type = StrToPeriodType(frequency);
    const TDateTime next = AddPeriod(thisDate, type, 1, true);
    if (day == QLatin1String("First"))
        return FirstDayOfPeriod(next, type);
    if (day == QLatin1String("Last"))
        return next;
    bool ok = false;
    const int n = day.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(process_messages::SIllegalDay);
    // Counted from the period's first day and not held to the period: day 31 of a 30-day
    // month is the first of the month after.
    return TDateTime(FirstDayOfPeriod(next, type).value() + n - 1);
}

// Moves the record's date on by one period and posts it; a method other than R or A leaves the
// record untouched. Edit and Post go to the method field's dataset, so the four fields should
// belong to the same one.
void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField, TDateTime today)
{
    if (!MethodField || !FrequencyField || !DayField || !DateField || !MethodField->DataSet() ||
        !FrequencyField->DataSet() || !DayField->DataSet() || !DateField->DataSet())
        throw Exception(process_messages::SFieldsIncomplete);
    const QString method = MethodField->AsString();
    if (method != QLatin1String("R") && method != QLatin1String("A"))
        return;
    TDataSet *dataSet = MethodField->DataSet();
    // A record already being edited or inserted keeps its pending changes, and the Post below
    // saves them along with the new date.
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
    TDateTime date = DateField->IsNull() ? TDateTime() : DateField->AsDateTime();
    // Null and zero dates both count from today, so the new date falls in the period after the
    // current one.
    if (date.value() == 0.0)
        date = today.dateOnly();
    QString day = DayField->AsString();
    // NextReminderDate would reject an empty day as no number, so the default has to be filled in
    // first.
    if (day.isEmpty())
        day = QStringLiteral("First");
    QString frequency = FrequencyField->AsString();
    if (frequency.isEmpty())
        frequency = QStringLiteral("M");
    DateField->SetAsDateTime(NextReminderDate(date, frequency, day));
    dataSet->Post();
}

void ResetReminderDate(TField *MethodField, TField *FrequencyField, TField *DayField,
                       TField *DateField)
{
    ResetReminderDate(MethodField, FrequencyField, DayField, DateField, runnerToday());
}

ProcessScanner::ProcessScanner(fb::Attachment &attachment) : m_db(attachment) {}

// Firebird stores unquoted names in upper case, so the name must be given that way, as the kinds'
// table does.
bool ProcessScanner::tableExists(const QString &table)
{
    fb::Transaction t(m_db);
    return m_db.queryValue(t,
                           QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                          "RDB$RELATION_NAME = ?"),
                           {table})
               .toInt() > 0;
}

// The role and all process rights are read on the first call and kept, so rights changed later are
// not seen by this scanner. A CurrentRole set beforehand is used instead of the connection's own.
bool ProcessScanner::HasRightsFor(QChar letter)
{
    if (!m_rolesRead) {
        fb::Transaction t(m_db);
        if (CurrentRole.isEmpty())
            CurrentRole = fb::trimTrailingBlanks(
                m_db.queryValue(t, QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"))
                    .toString());
        fb::Statement q(m_db, t,
                        QStringLiteral("SELECT PROCESS_CODE, USER_ROLE FROM PROCESS_ROLE ORDER "
                                       "BY PROCESS_CODE, USER_ROLE"));
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext())
            m_roles.emplace_back(fb::trimTrailingBlanks(r.asString(0)),
                                 fb::trimTrailingBlanks(r.asString(1)));
        // Set only after the whole list has been read, so a failed read is tried again on the next
        // call.
        m_rolesRead = true;
    }
    for (const auto &[code, role] : m_roles) {
        if (code == QString(letter) && role == CurrentRole)
            return true;
    }
    return false;
}

void ProcessScanner::ScanProcesses()
{
    // Cleared here so that it speaks for this scan alone.
    HasProcesses = false;
    for (const char *letter = ScanOrder; *letter; ++letter) {
        if (!HasRightsFor(QLatin1Char(*letter)))
            continue;
        for (const TzbvProcessInfo &info : ProcessInfos()) {
            if (info.RightLetter == QLatin1Char(*letter))
                RunOneProcess(info.ProcessType);
        }
    }
}

// The Ask callback, when set, replaces the dialogs. Without it, OK on a reminder reaches the
// default branch, as does any other result not listed, and an offer then counts as No.
ProcessAnswer ProcessScanner::ask(const QString &text, bool offer)
{
    if (Ask)
        return Ask(text, offer);
    const TModalResult r =
        offer ? MessageDlg(text, mtConfirmation, TMsgDlgButtons(mbYes | mbNo | mbCancel | mbIgnore))
              : MessageDlg(text, mtInformation, TMsgDlgButtons(mbOK | mbCancel | mbIgnore));
    switch (r) {
    case mrYes:
        return ProcessAnswer::Run;
    case mrNo:
        return ProcessAnswer::No;
    case mrCancel:
        return ProcessAnswer::Cancel;
    case mrIgnore:
        return ProcessAnswer::Ignore;
    default:
        return offer ? ProcessAnswer::No : ProcessAnswer::Ok;
    }
}

// Method N is neither R nor A, so later scans pass the row by until its method is changed. The
// update is committed at once and so survives a Cancel on a later row.
void ProcessScanner::ignore(const TzbvProcessInfo &info, const QString &key)
{
    // The identifiers come from the kinds' table above, never from the user.
    fb::Transaction t(m_db);
    m_db.execute(
        t,
        QStringLiteral("UPDATE %1 SET %2 = 'N', %3 = NULL WHERE %4 = ?")
            .arg(info.TableName, info.MethodFieldName, info.NextDateFieldName, info.KeyFieldName),
        {key});
    t.commit();
}

void ProcessScanner::RunOneProcess(TzbvProcessType type)
{
    const TzbvProcessInfo &info = ProcessInfo(type);
    // Checking for the table first keeps a database without this kind from failing on the query
    // below.
    const bool available = KindAvailable ? KindAvailable(info) : tableExists(info.TableName);
    if (!available)
        return;
    std::vector<RunnerDueRow> rows;
    {
        // This block ends the cursor and its transaction before the first question, so neither
        // stays open while a dialog waits or while ignore updates the same table.
        fb::Transaction t(m_db);
        fb::Statement q(m_db, t,
                        QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %1")
                            .arg(info.KeyFieldName, info.MethodFieldName, info.NextDateFieldName,
                                 info.DescriptionFieldName, info.TableName));
        fb::ResultSet r = q.openCursor();
        while (r.fetchNext()) {
            RunnerDueRow row;
            row.key = fb::trimTrailingBlanks(r.asString(0));
            row.method = fb::trimTrailingBlanks(r.asString(1));
            // A null date becomes the empty date, which IsDue accepts, so an R or A row without a
            // date is brought up at each scan.
            row.next = r.isNull(2) ? TDateTime() : TDateTime::fromDateTime(r.asDateTime(2));
            row.description = r.asString(3);
            rows.push_back(row);
        }
    }
    // Read once, so all rows are judged by the same day even if the dialogs stay open past
    // midnight.
    const TDateTime today = Today ? Today() : runnerToday();
    for (const RunnerDueRow &row : rows) {
        if (!IsDue(row.next, today))
            continue;
        // Method A offers to run the process and R only reminds; a row with another method is
        // passed over.
        const bool offer = row.method == QLatin1String("A");
        if (!offer && row.method != QLatin1String("R"))
            continue;
        // Set before the question, so it records that something was due whatever the answer.
        HasProcesses = true;
        const ProcessAnswer answer =
            ask(offer ? process_messages::RunOffer(info, row.description)
                      : process_messages::ReminderNotice(info, row.description),
                offer);
        switch (answer) {
        case ProcessAnswer::Cancel:
            // Abort, as in the VCL, leaves by a silent exception, so the Ignore branch is not
            // entered; nothing here catches it, and the whole scan ends.
            Abort();
        case ProcessAnswer::Ignore:
            ignore(info, row.key);
            break;
        case ProcessAnswer::Run:
            // Without a Run callback, agreeing has no effect, and the row comes up again at the
            // next scan.
            if (offer && Run)
                Run(info, row.key);
            break;
        // No and OK change nothing, so the row is asked about again while it remains due.
        default:
            break;
        }
    }
}

} // namespace processes
