/*
 * Turns plain facts about the main window into the texts, keys and enabled states its commands
 * show. The functions keep no state between calls, so a caller gathers the facts, calls the one it
 * needs in any order and applies the result itself. DelimiterFromAnswer and ImportTableName raise
 * Exception on an unusable answer, while ExecuteFileError hands its error back as an optional
 * text. The menu and splitter functions compute a fresh value from the facts passed in, so they
 * have to be called again whenever those facts change.
 */
#include "shell/core/FrameCommandRules.h"

#include "framework/core/HarborneUtil.h"
#include "platform/core/Exception.h"

#include <QFileInfo>

namespace framecmd {

QString RemoteAssistanceMessage(const QString &supportEmail)
{
    return QStringLiteral("Remote assistance sessions must be prearranged with ZWQ support.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("Once you are connected to the support queue, send an e-mail to ") +
           supportEmail + QStringLiteral(" to say that you are waiting.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("Press OK to open the remote assistance page.");
}

QString ConnectionInfoMessage(const QString &aliasName, const QString &connectionName,
                              const QString &database, const QString &serverVersion)
{
    // An empty alias gives way to the connection's name: with alias "", name "Main" and database
    // "members.fdb" the first line reads "Main : members.fdb".
    const QString name = aliasName.isEmpty() ? connectionName : aliasName;
    return name + QStringLiteral(" : ") + database + QStringLiteral("\r\n") + SServerVersionLabel +
           serverVersion;
}

QChar DelimiterFromAnswer(const QString &answer)
{
    // at(0) needs a non-empty string, so this check must stay ahead of it. The answer is not
    // trimmed: a single space is accepted as a delimiter, and of ";," only ";" is used.
    if (answer.isEmpty())
        throw Exception(SNoDelimiter);
    return answer.at(0);
}

QString ImportTableName(const QString &fileName)
{
    // completeBaseName cuts at the last dot only: "in/members.csv" gives "MEMBERS", but
    // "members.old.csv" gives "MEMBERS.OLD". The check below runs on the capitalised name, so the
    // text that passed it is exactly the text returned.
    const QString name = QFileInfo(fileName).completeBaseName().toUpper();
    if (!IsPlainIdentifier(name))
        throw Exception(harborne_messages::SBadIdentifier.arg(name));
    return name;
}

namespace {
QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}
} // namespace

QString SkipHeightWidthMessage(bool on)
{
    return QStringLiteral("Skip Height and Width Properties is now turned ") + onOff(on) +
           QStringLiteral(".") + QStringLiteral("\r\r") + QStringLiteral("When this feature is ") +
           QStringLiteral("turned ON, the program will ignore the user preferences for ") +
           QStringLiteral("\"height\" and \"width\"") +
           QStringLiteral(" on the next form that is opened.  ") +
           QStringLiteral("The Default values for height and with will be used instead.  ") +
           QStringLiteral("\r\r") +
           QStringLiteral("The option is automatically turned OFF after the next form is opened.");
}

QString ClearFormSettingsMessage(bool on)
{
    return QStringLiteral("Clear form settings is now turned ") + onOff(on) + QStringLiteral(".") +
           QStringLiteral("\r\r") + QStringLiteral("When this feature is ") +
           QStringLiteral("turned ON, the program will DELETE the user settings on the next form "
                          "that is opened. ") +
           QStringLiteral("\r\n") +
           QStringLiteral("User settings include fields selected to be viewable on a grid, size "
                          "and position of form items, and the size and position of items in a "
                          "grid.") +
           QStringLiteral("\r\n") +
           QStringLiteral("After deleting the form settings the default settings will be used.") +
           QStringLiteral("\r\n") +
           QStringLiteral(
               "This feature should only be used with assistance from Tallyhall staff.") +
           QStringLiteral("\r\n");
}

QString UpdateSucceededMessage(const QString &updateMessage)
{
    return updateMessage + QStringLiteral("\r\n") + QStringLiteral("\r\n") + SUpdateRestart;
}

std::optional<QString> ExecuteFileError(int result, const QString &programName,
                                        const QString &fileName)
{
    // 32 still counts as a failure; 33, SeSuccess, is the first code that does not. Callers must
    // test the optional before reading a text from it.
    if (result > 32)
        return std::nullopt;
    if (result == SeFileNotFound || result == SePathNotFound)
        return QStringLiteral("The file ") + fileName +
               QStringLiteral(" could not be run because") +
               QStringLiteral(" it did not exist or the path did not exist.");
    if (result == SeNoMemory)
        return QStringLiteral("The program ") + programName +
               QStringLiteral(" could not be run because") +
               QStringLiteral(" there was not enough available memory.");
    // Codes without a text of their own end here, for instance 5 or 31, and so do 0 and negative
    // values.
    return QStringLiteral("The file ") + fileName + QStringLiteral(" could not be run.");
}

QString CountyZipKey(const QString &zipCode)
{
    // "12345-6789" becomes "12345"; a code shorter than five characters comes back whole, so no
    // length check is needed.
    return zipCode.left(5);
}

bool ConnectedUsersVisible(int serverVersion, bool isSysdba)
{
    return serverVersion >= 200 && isSysdba;
}

RecordsMenuState RecordsMenuFor(const RecordSourceFacts &facts)
{
    RecordsMenuState state;
    const bool nav = facts.navigation;
    // Without navigation the name is dropped even when facts.tableName is filled, and the captions
    // end after their space, as in "Next ".
    const QString table = nav ? facts.tableName : QString();
    // Moving and refreshing need navigation alone, so they stay enabled on a read-only source. The
    // three commands that change data also need their own permission flag.
    state.move = nav;
    state.refreshTable = nav;
    state.insert = nav && facts.insertOn && !facts.readOnly;
    state.remove = nav && facts.deleteOn && !facts.readOnly;
    state.saveOrCancel = nav && facts.editMode && facts.updateOn && !facts.readOnly;
    state.refreshForm = facts.otherFormActive;
    state.nextCaption = QStringLiteral("Next ") + table;
    state.previousCaption = QStringLiteral("Previous ") + table;
    state.firstCaption = QStringLiteral("First ") + table;
    state.lastCaption = QStringLiteral("Last ") + table;
    state.insertCaption = QStringLiteral("Insert ") + table;
    state.deleteCaption = QStringLiteral("Delete ") + table;
    return state;
}

EditEnabling EditEnablingFor(const EditTargetFacts &facts)
{
    EditEnabling enabling;
    const bool target = facts.activeChild && facts.focusedControl;
    enabling.copy = target && facts.hasSelection;
    // Built on copy, so copy must be set first; cut then needs target and selection without
    // testing them again. Paste needs no selection.
    enabling.cut = enabling.copy && facts.editable;
    enabling.paste = target && facts.clipboardHasText && facts.editable;
    return enabling;
}

Edge RestoredSplitterEdge(Edge splitterEdge, const EdgeCounts &counts)
{
    // The two directions differ when no control is aligned on either side: Top and Bottom then
    // keep their own edge, while Left and Right switch to the opposite one. With top = 0 and
    // bottom = 2, Top becomes Bottom; with both 0 it stays Top.
    switch (splitterEdge) {
    case Edge::Top:
        if (counts.top == 0 && counts.bottom > 0)
            return Edge::Bottom;
        break;
    case Edge::Bottom:
        if (counts.bottom == 0 && counts.top > 0)
            return Edge::Top;
        break;
    case Edge::Left:
        // Only the splitter's own side is tested: left = 0 gives Right whether right is 0 or 3.
        return counts.left > 0 ? Edge::Left : Edge::Right;
    case Edge::Right:
        return counts.right > 0 ? Edge::Right : Edge::Left;
    case Edge::None:
        break;
    }
    return splitterEdge;
}

} // namespace framecmd
