#pragma once

#include "platform/dataset/Field.h"
#include "querytool/core/kqbTypes.h"

#include <QString>
#include <QStringList>

// The rules of the value editor and the filter definition dialog, apart from their windows: the
// filter commands and how many values each takes, the checks and the stored form of a filter,
// the kind a filter text opens as, and the special-date defaults.

namespace kqbvalue {

inline const QString SBlankHeader =
    QStringLiteral("Error: Cannot save a value with a blank Header");
inline const QString SFilterOnlySpecial =
    QStringLiteral("Filter only allowed here for special parameter. Enter parameter with [...] as "
                   "the Expression. Continue?");
inline const QString SNeedPrompt = QStringLiteral("You must enter a question prompt.");
inline const QString SNeedChoices =
    QStringLiteral("You must enter a list of choices for the user.");
inline const QString SNeedLookupTable =
    QStringLiteral("You must enter a table name for the lookup function.");
inline const QString SNeedFilterField = QStringLiteral("You must enter a Filter Field.");
inline const QString SIllegalDefaultDate =
    QStringLiteral("Default date has illegal format; please enter again.");
inline const QString SIllegalDefaultPeriod =
    QStringLiteral("Default period has illegal format; please enter again.");

/// The commands in stored order (the index is the filter operator).
const QStringList &CommandTexts();
/// Entries from here on are for advanced users.
inline constexpr int AdvancedIndex = 10;
/// How many value rows a command uses (20, 2 for the between commands, 1 for the single ones).
int CommandValueRows(int command);
/// The list entry of a stored command: "distinct from" (17) shows as "Is Not Equal To"; -1 for
/// a number without an entry.
int CommandEntry(int stored);
/// The value rows after a command change: the user's choice keeps the first `count` values,
/// a change by loading or clearing empties them all.
QStringList ResizeValues(const QStringList &values, int count, bool byUser);
/// Empty when the values may be saved under the command, else the message naming the value
/// and the command (blank and null tokens need an equality or "like" command).
QString SpecialValueError(int command, const QStringList &values);
/// The stored filter (without its "T"/"F"): the command number, then each non-blank value
/// followed by "|"; "NULL" and "NIL" become "BLANK" (in `values` too). Empty without values.
QString ComposeFilter(int command, QStringList &values);
/// Every distinct bracketed name ("[" up to the next "]", brackets kept) in the texts.
QStringList BracketedNames(const QStringList &texts);
/// "Ignore Times" applies to date, time, date-time and time-stamp values only.
bool IgnoreTimesApplies(TFieldType type);

/// Text put into the expression memo: replaces the selection; without one it gets a blank
/// before and after, except at the very start, where it gets a blank after it when the memo is
/// not empty. `caret` receives the position behind the inserted text.
QString InsertExpressionText(const QString &memo, int selectionStart, int selectionLength,
                             const QString &item, int &caret);

enum TzbvFilterKind { fkValue, fkSpecial, fkField, fkQuestion, fkLiteral };
/// The kind a filter value opens as and what its page shows: "@FIELD" the name between the
/// first pair of single quotes, "@LITERAL" the text between the first quote and the last one
/// after the first "(", another "@" token in upper case, an empty value a question.
TzbvFilterKind FilterKindOf(const QString &filterValue, QString &shown);
/// "@FIELD('name')" and "@LITERAL('text')" (a field's quotes doubled).
QString FieldFilterValue(const QString &field);
QString LiteralFilterValue(const QString &text);
/// The control type a question proposes for a value of that type: I, N, D or T.
QString ProposedControlType(TFieldType type);
/// Multiple answers exist only for "Is Equal To" and "Is Not Equal To".
bool MultipleAllowed(int filterOperator);

/// The relative dates ("Today" ...) and their tokens, and the plus-or-minus entries.
const QStringList &RelativeDateTexts();
const QStringList &RelativeDateTokens();
const QStringList &PlusMinusTexts();
/// A special default taken apart: the relative entry (-1 none; 0 "This Period" for a period),
/// plus-or-minus (0 plus, 1 minus, 2 none) and the count.
struct TzbvSpecialDefault
{
    int Relative = -1;
    int PlusMinus = 2;
    int Count = 0;
    bool Period = false;
};
TzbvSpecialDefault ParseSpecialDefault(const QString &paramValue);
/// The stored default of a special choice ("@MONTHEND_PLUS_5", "@THISPERIOD_MINUS_2"); empty
/// without a relative entry.
QString ComposeSpecialDefault(const TzbvSpecialDefault &choice);

} // namespace kqbvalue
