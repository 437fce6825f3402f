/*
 * Builds the full path of a record's query file and settles what becomes of the two query fields
 * when the form closes. QueryFileExists, applied to the path from FullQueryFileName, answers what
 * the close state calls FileExists. DecideQueryClose only asks and reports; clearing a field or
 * staying open is left to its caller.
 */
#include "framework/core/DetailEntryQuery.h"

#include "platform/core/PromptService.h"

#include <QFileInfo>

namespace framework {

using namespace detailentry_messages;

bool QueryNameHasFolder(const QString &StoredName)
{
    return StoredName.contains(QLatin1Char('/')) || StoredName.contains(QLatin1Char('\\'));
}

QString QueryDirectoryWithSeparator(const QString &Folder)
{
    if (Folder.isEmpty() || Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\')))
        return Folder;
    return Folder + QLatin1Char('/');
}

// With folder C:/Q, stored name a.kqb and input b.kqb the result is C:/Q/b.kqb; with stored name
// sub/a.kqb it is b.kqb alone.
QString FullQueryFileName(const QString &StoredName, const QString &QueryDirectory,
                          const QString &InputName)
{
    if (QueryNameHasFolder(StoredName))
        return InputName;
    return QueryDirectoryWithSeparator(QueryDirectory) + InputName;
}

bool QueryFileExists(const QString &FullName)
{
    return !FullName.isEmpty() && QFileInfo(FullName).isFile();
}

QuerySource QuerySourceForText(const QString &QueryText)
{
    return QueryText.isEmpty() ? QuerySource::QueryBuilder : QuerySource::Custom;
}

QueryCloseOutcome DecideQueryClose(const QueryCloseState &State)
{
    QueryCloseOutcome outcome;
    // Starts from a fresh outcome, so a refused close carries no request to clear a field.
    const auto refuse = [&outcome] {
        outcome = QueryCloseOutcome();
        outcome.AllowClose = false;
        return outcome;
    };
    if (State.Source == QuerySource::Custom) {
        if (State.QueryText.isEmpty() &&
            MessageDlg(SCustomWithoutText, mtWarning, TMsgDlgButtons(mbYes) | mbCancel) != mrYes)
            return refuse();
        if (!State.FileNameNull) {
            if (State.FileName.isEmpty()) {
                outcome.ClearFileName = true;
            } else {
                const TModalResult answer =
                    MessageDlg(SCustomWithFileName, mtWarning, mbYesNoCancel);
                if (answer == mrCancel)
                    return refuse();
                // Answering No closes the form as well, but leaves the file name in place.
                outcome.ClearFileName = answer == mrYes;
            }
        }
        return outcome;
    }
    // Any answer but Yes keeps the form open, and the question about leftover text is then not
    // reached.
    if (!State.FileExists &&
        MessageDlg(SMissingQueryFile, mtWarning, TMsgDlgButtons(mbYes) | mbCancel) != mrYes)
        return refuse();
    if (!State.QueryTextNull) {
        if (State.QueryText.isEmpty()) {
            outcome.ClearQueryText = true;
        } else {
            const TModalResult answer =
                MessageDlg(SFileWithQueryText, mtConfirmation, mbYesNoCancel);
            if (answer == mrCancel)
                return refuse();
            outcome.ClearQueryText = answer == mrYes;
        }
    }
    return outcome;
}

} // namespace framework
