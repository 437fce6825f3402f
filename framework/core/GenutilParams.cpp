/*
 * Turns bracketed prompts in query text into the user's answers, builds key lists and filters from
 * datasets, and retries saves that fail. Both prompt routines share one walker, replacePrompts,
 * and differ only in the callbacks that render an answer and repeat the last one; date prompts
 * first try a handler shared by the whole process. The list routines move the dataset's cursor
 * while its controls are disabled. TryPostingChanges loops over TryUpdatingDataset and TryUpdating
 * loops over a callback; both write to the log through LogActivity when a save is given up.
 */
#include "framework/core/GenutilParams.h"

#include "controls/core/zbvPeriods.h"
#include "data/core/zbvSQLWriter.h"
#include "platform/core/Component.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <QObject>

using namespace genutil_params_messages;

QString genutil_params_messages::KeyFieldNotFound(const QString &fieldName)
{
    return QStringLiteral("KeyField \"") + fieldName + QStringLiteral("\" not found.");
}

QString genutil_params_messages::SelectFieldNotFound(const QString &fieldName)
{
    return QStringLiteral("SelectField \"") + fieldName + QStringLiteral("\" not found.");
}

namespace Genutil {

// ---------------------------------------------------------------- prompted parameters

namespace {

// The static lives inside the function, so it is constructed on first use and does not depend on
// the initialisation order of other files. It is returned by reference because
// SetDatePromptHandler assigns through it.
TDatePromptHandler &datePromptHandler()
{
    static TDatePromptHandler handler;
    return handler;
}

bool askDate(const QString &caption, const QString &prompt, TDateTime &date)
{
    // An installed handler takes over completely, including its cancel result. Without one, the
    // date makes a round trip through text, and a cancelled query leaves the caller's date
    // untouched.
    if (datePromptHandler())
        return datePromptHandler()(caption, prompt, date);
    QString text = DateToStr(date);
    if (!Prompts().inputQuery(caption, prompt, text))
        return false;
    date = StrToDate(Trim(text));
    return true;
}

/// The signed count written after a DATE or MONTH default: the (up to five) characters after the
/// word; one character alone counts as no adjustment.
int adjustmentAfter(const QString &upperValue, const QString &word, bool &given)
{
    // For "DATE-30" the word starts at 0, so the text from index 4 is "-30" and the result is -30.
    // Plain "DATE" leaves nothing, so given is false and the result 0. The word must be present in
    // upperValue; the caller checks that first.
    const QString adjustment = upperValue.mid(upperValue.indexOf(word) + word.size(), 5);
    given = adjustment.size() > 1;
    return given ? StrToInt(Trim(adjustment)) : 0;
}

/// One answered prompt: the text form quotes it, the parameter form binds it.
struct Answer
{
    Variant value;
    QString text;
};

/// Walks the prompts of `input` from left to right; `render` turns each answer into what replaces
/// the prompt, and `repeatLast` what replaces "[Same As Last user parameter]".
QString replacePrompts(const QString &input, const std::function<QString(const Answer &)> &render,
                       const std::function<QString()> &repeatLast)
{
    QString result = input;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = result.indexOf(u'[', from);
        if (open < 0)
            break;
        const qsizetype close = result.indexOf(u']', from);
        // A missing "]" gives -1, which is below the index of any "[", so this test also ends the
        // walk at an unclosed prompt.
        if (close < open)
            break;
        const QString bracketed = result.mid(open, close - open + 1);
        QString replacement;
        if (bracketed.compare(SSameAsLast, Qt::CaseInsensitive) == 0) {
            replacement = repeatLast();
        } else {
            QString prompt = bracketed.mid(1, bracketed.size() - 2);
            QString value;
            // Only the first "=" separates prompt and default, so a default may itself contain
            // "=". "[Start=DATE-30]" gives the prompt "Start" and the default "DATE-30"; without
            // "=" the default stays empty.
            if (const qsizetype eq = prompt.indexOf(u'='); eq >= 0) {
                value = prompt.mid(eq + 1);
                prompt = prompt.left(eq);
            }
            const QString upper = value.toUpper();
            Answer answer;
            // The words are looked for in an upper-case copy, so their case in the query does not
            // matter, while a text prompt still offers the default as it was written. DATE is
            // tested first and wins when both words occur.
            if (upper.contains(QStringLiteral("DATE")) || upper.contains(QStringLiteral("MONTH"))) {
                TDateTime date = Date();
                bool given = false;
                if (upper.contains(QStringLiteral("DATE"))) {
                    const int days = adjustmentAfter(upper, QStringLiteral("DATE"), given);
                    date = TDateTime(date.value() + days);
                } else {
                    // Months are counted from the end of the current month, not from today. On 15
                    // March "MONTH" offers 31 March, and "MONTH-1" hands 31 March and -1 to
                    // AddPeriod.
                    date = LastDayOfPeriod(date, ptMonthly);
                    const int months = adjustmentAfter(upper, QStringLiteral("MONTH"), given);
                    if (given)
                        date = AddPeriod(date, ptMonthly, months, true);
                }
                if (!askDate(SRequiredInformation, prompt, date))
                    throw EAbort(SQueryCanceled);
                answer.text = DateToStr(date);
                answer.value = Variant(date.dateOnly());
            } else {
                if (!Prompts().inputQuery(SRequiredInformation, prompt, value))
                    throw EAbort(SQueryCanceled);
                answer.text = value;
                answer.value = Variant(value);
            }
            replacement = render(answer);
        }
        // The search resumes behind the replacement, measured by its own length rather than the
        // prompt's. With "[Code]" at index 10 replaced by four characters, the next search starts
        // at 14. Starting at open again would treat brackets inside an answer as another prompt.
        result.replace(open, bracketed.size(), replacement);
        from = open + replacement.size();
    }
    return result;
}

} // namespace

void SetDatePromptHandler(TDatePromptHandler handler)
{
    datePromptHandler() = std::move(handler);
}

QString ReplaceUserSQLParameters(const QString &InputText)
{
    // Holds the answer already quoted, so a repeat inserts exactly the same literal: O'Brien
    // becomes 'O''Brien' both times. A repeat before any answer inserts nothing.
    QString last;
    return replacePrompts(
        InputText,
        [&](const Answer &answer) {
            last = QuotedStr(answer.text);
            return last;
        },
        [&] { return last; });
}

TUserSQLParameters ReplaceUserSQLParametersWithParams(const QString &InputText)
{
    TUserSQLParameters out;
    QString lastName;
    out.SQL = replacePrompts(
        InputText,
        [&](const Answer &answer) {
            // The number comes from the parameters collected so far, so names run from
            // USER_PARAM_1 without gaps. A repeat reuses the last name and adds no value: "A = [X]
            // OR B = [Same As Last user parameter]" becomes "A = :USER_PARAM_1 OR B =
            // :USER_PARAM_1" with a single entry in Params.
            lastName = QStringLiteral("USER_PARAM_%1").arg(out.Params.size() + 1);
            out.Params.emplace_back(lastName, answer.value);
            return QLatin1Char(':') + lastName;
        },
        [&] { return lastName.isEmpty() ? QString() : QLatin1Char(':') + lastName; });
    return out;
}

// ---------------------------------------------------------------- key lists

namespace {

TField *requireField(TDataSet *ds, const QString &name, QString (*message)(const QString &))
{
    TField *f = ds->FindField(name);
    if (!f)
        throw Exception(message(name));
    return f;
}

QString listValue(TField *key, bool noQuotes)
{
    return noQuotes ? key->AsString() : QuotedStr(key->AsString());
}

} // namespace

QString MakeQuotedList(const QStringList &Strings)
{
    QStringList quoted;
    quoted.reserve(Strings.size());
    for (const QString &s : Strings)
        quoted << QuotedStr(s);
    return quoted.join(u',');
}

QString GetListFromDataset(TDataSet *Dataset, const QString &SelectField, const QString &KeyField,
                           bool NoQuotes, QChar Delimiter)
{
    if (!Dataset || !Dataset->Active())
        throw Exception(SListFromDatasetInactive);
    // Both fields are resolved before the cursor moves, so a wrong field name raises its message
    // with the dataset still on its current row.
    TField *key = requireField(Dataset, KeyField, KeyFieldNotFound);
    TField *select = requireField(Dataset, SelectField, SelectFieldNotFound);
    QString list;
    const th::DisableControlsScope guard(Dataset);
    for (Dataset->First(); !Dataset->Eof(); Dataset->Next()) {
        if (!select->AsBoolean())
            continue;
        if (!list.isEmpty())
            list += Delimiter;
        list += listValue(key, NoQuotes);
    }
    Dataset->First();
    return list;
}

QString GetListFromBookmarks(TDataSet *Dataset, const std::vector<TBookmark> &Bookmarks,
                             const QString &KeyField, bool NoQuotes)
{
    // Dataset must not be null here, unlike in GetListFromDataset, which checks it. The field
    // pointer is fetched once and read again after each jump, since it gives the value of the
    // current row.
    TField *key = requireField(Dataset, KeyField, KeyFieldNotFound);
    QStringList values;
    const th::DisableControlsScope guard(Dataset);
    for (const TBookmark &b : Bookmarks) {
        Dataset->GotoBookmark(b);
        values << listValue(key, NoQuotes);
    }
    return values.join(u',');
}

void SetSelectField(TDataSet *Dataset, const QString &SelectField, bool Selected)
{
    const th::DisableControlsScope guard(Dataset);
    // The dataset has to be open before the field is looked up and the rows are walked. Moving on
    // with Next posts the edit of the row being left, so only the last row needs the explicit step
    // after the loop.
    Dataset->Open();
    TField *select = Dataset->FieldByName(SelectField);
    for (Dataset->First(); !Dataset->Eof(); Dataset->Next()) {
        Dataset->Edit();
        select->SetAsBoolean(Selected);
    }
    // The last row is still being edited when the walk reaches the end.
    Dataset->CheckBrowseMode();
    Dataset->First();
}

QString SqlInListOf(const QStringList &Codes)
{
    return QLatin1Char('(') + MakeQuotedList(Codes) + QLatin1Char(')');
}

void AddInListToFilter(const QString &InList, const QString &KeyField, TDataSet *Dataset)
{
    // "()" is what SqlInListOf returns for no codes. Leaving the filter alone means that choosing
    // nothing restricts nothing. Otherwise key CODE with "('X','Y')" on the filter "A = 1" gives
    // "A = 1 AND CODE IN  ('X','Y')".
    if (InList == QStringLiteral("()"))
        return;
    const QString condition = KeyField + QStringLiteral(" IN  ") + InList;
    const QString existing = Dataset->Filter();
    Dataset->SetFilter(existing.isEmpty() ? condition
                                          : existing + QStringLiteral(" AND ") + condition);
}

QString GetBadFormatCurrencyFields(QObject *Component)
{
    QString names;
    if (!Component)
        return names;
    for (QObject *child : ComponentsOf(Component)) {
        auto *bcd = qobject_cast<TBCDField *>(child);
        if (bcd && bcd->Currency() && !bcd->DisplayFormat().isEmpty())
            names += bcd->objectName() + QLatin1Char('\r');
    }
    return names;
}

// ---------------------------------------------------------------- retry helpers

bool TryUpdatingDataset(TDataSet *Dataset, QString &ErrorMessage)
{
    // The attempts follow each other without a pause. ErrorMessage is not cleared when a later
    // attempt succeeds, so callers must go by the return value and not by whether the text is
    // empty.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        try {
            Dataset->CheckBrowseMode();
            return true;
        } catch (const Exception &e) {
            ErrorMessage = e.Message();
        }
    }
    return false;
}

bool TryPostingChanges(TDataSet *Dataset, const QString &TableName,
                       const QString &CustomErrorMessage, const QString &UserName,
                       const QString &LogFile, bool ShowExceptionMessage)
{
    const QString basic =
        CustomErrorMessage.isEmpty() ? SProblemUpdating + TableName : CustomErrorMessage;
    QString error;
    for (;;) {
        // Each Retry by the user starts a new round of up to five attempts. Failures answered with
        // Retry are not logged; only the last error is, after the user gives up.
        if (TryUpdatingDataset(Dataset, error))
            return true;
        QString text = basic;
        if (ShowExceptionMessage)
            text += QLatin1Char('\r') + SSpecificError + error;
        if (MessageDlg(text, mtError, TMsgDlgButtons(mbCancel | mbRetry)) != mrRetry)
            break;
    }
    LogActivity(UserName, LogFile, SPostingError + TableName + QStringLiteral(".  ") + error);
    return false;
}

namespace {

void logUpdateFailure(int attempts, const QString &tableName, const QString &errorDetail,
                      const QString &userName, const QString &logFile)
{
    LogActivity(userName, logFile,
                QStringLiteral("Attempts=") + QString::number(attempts) + SProblemSaving +
                    tableName);
    if (!errorDetail.isEmpty())
        LogActivity(userName, logFile, errorDetail);
}

} // namespace

void TryUpdating(const std::function<bool()> &Update, const QString &TableName,
                 const QString &ErrorDetail, const QString &UserName, const QString &LogFile)
{
    const QString text = SProblemUpdating + TableName + QLatin1Char('.');
    int attempts = 1;
    bool updated = false;
    // The counter starts at 1, so the "> 3" tests first hold on the fourth call. An update
    // returning false then ends the loop after one message, whereas an exception lets the user
    // retry, and from there each further exception asks again.
    for (;; ++attempts) {
        try {
            if (Update()) {
                updated = true;
                break;
            }
            if (attempts > 3) {
                MessageDlg(text, mtError, TMsgDlgButtons(mbOK));
                logUpdateFailure(attempts, TableName, ErrorDetail, UserName, LogFile);
                break;
            }
        } catch (const Exception &) {
            // The short-circuit keeps the dialog closed for the first three exceptions. The bare
            // throw passes on the original exception, so the caller sees the real error and not
            // the silent abort used for refused updates.
            if (attempts > 3 &&
                MessageDlg(text, mtError, TMsgDlgButtons(mbCancel | mbRetry)) != mrRetry) {
                logUpdateFailure(attempts, TableName, ErrorDetail, UserName, LogFile);
                throw;
            }
        }
    }
    // A row written on a later attempt is a success; only a row that never reached the table
    // stops the caller.
    if (!updated)
        throw EAbort();
}

void TryUpdating(TzbvSQLWriterDataset *SQLWriterDataset, const QString &TableName,
                 const QString &ErrorDetail, const QString &UserName, const QString &LogFile)
{
    // The writer is fetched from the dataset again on each attempt, and its false result counts as
    // a refused update. The dataset must outlive the call, because only its pointer is captured.
    TryUpdating([SQLWriterDataset] { return SQLWriterDataset->SQLWriter()->Update(); }, TableName,
                ErrorDetail, UserName, LogFile);
}

void LogActivity(const QString &UserName, const QString &FilePath, const QString &ActivityText)
{
    // The search for a doubled separator starts at index 3, which keeps the leading pair of a
    // network path. In "C:\logs\\a.txt" the pair is found at 7 and one character goes, giving
    // "C:\logs\a.txt". Only the first such pair is reduced.
    QString path = FilePath;
    // A path joined from a folder that already ended in a separator.
    if (const qsizetype doubled = path.indexOf(QStringLiteral("\\\\"), 3); doubled >= 0)
        path.remove(doubled, 1);
    QFile file(path);
    // A log that cannot be opened is shown to the user but raises nothing, so the caller's own
    // error handling carries on.
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        MessageDlg(SProblemWritingDebug + path + QStringLiteral(".  Error: ") + file.errorString(),
                   mtError, TMsgDlgButtons(mbOK));
        return;
    }
    const QString stamp = FormatDateTime(
        FormatSettings.ShortDateFormat + QLatin1Char(' ') + FormatSettings.ShortTimeFormat, Now());
    const QString line = stamp + QStringLiteral(" User ") + UserName + QStringLiteral(",  ") +
                         ActivityText + QLatin1Char('\n');
    file.write(line.toUtf8());
}

} // namespace Genutil
