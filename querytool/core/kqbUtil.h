#pragma once

#include "platform/core/PromptService.h"
#include "querytool/core/kqbTypes.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

// ---- Messages --------------------------------------------------------------------------------

/// A message box of the query tool; returns the modal result of the button pressed.
TModalResult MsgBox(const QString &message, TMsgDlgType type, TMsgDlgButtons buttons);
/// True when every character is a space (code 32); an empty text is blank.
bool IsBlank(const QString &text);

/// Shows collected messages together under the caption `subject` + " Messages" without
/// waiting, empties `list` and returns true; an empty list hides the messages and gives false.
bool ShowErrorList(QStringList &list, const QString &subject);
/// Shows (or, with no lines, hides) the tool's messages window. Until the window is
/// installed, the lines are shown in one error message box.
using TkqbErrorListHandler = std::function<void(const QStringList &lines, const QString &caption)>;
void SetErrorListHandler(TkqbErrorListHandler handler);

// ---- Words for the designer's grids ----------------------------------------------------------

QString GetShow(TkqbShow show);
/// "Ascending", "Descending"; for kqbSortNone "Unsorted" with `showNone`, else empty.
QString GetSort(TkqbSort sort, bool showNone);
QString GetBoolean(bool value);
QString GetAlignment(TAlignment alignment);
/// Clears `list` and adds the names of the enumeration's values in order, each without its
/// first (start - 1) characters.
void GetEnums(QMetaType enumeration, int start, QStringList &list);

// ---- Words for SQL ---------------------------------------------------------------------------

/// The aggregate opening ("SUM(", "CAST(LIST("); hidden aggregates only with `having`.
QString GetShowSQL(TkqbShow show, bool having);
/// The comparison text of a filter. `firebirdVersion` is the engine version of the query's
/// connection when that is the program's own connection (GetFBVersion), otherwise 0: from
/// version 2 on not-equal is written "IS DISTINCT FROM".
QString GetFilterOper(TkqbFilterOper oper, int firebirdVersion);
/// " = ", " > ", ... (low seven bits of the value).
QString GetJoinOper(int oper);
/// "INNER JOIN ", "LEFT OUTER JOIN ", "RIGHT OUTER JOIN ".
QString GetJoinType(TkqbJoinType type);

// ---- Field types -----------------------------------------------------------------------------

bool IsQuoted(TFieldType type);
bool IsNumeric(TFieldType type);
bool IsDate(TFieldType type);

// ---- Quoting ---------------------------------------------------------------------------------

/// none: as is; single: in single quotes, inner ones doubled; double: in double quotes, inner
/// ones doubled; bracket: in "[" and "]", inner "]" doubled.
QString QuoteValue(const QString &text, TkqbQuoteType quoteType);
/// The name with `apply` done to each "."-separated part, the dots kept.
QString MapNameParts(const QString &name, const std::function<QString(const QString &)> &apply);
/// Sybase quotes nothing; file dialects quote the whole name; others each "."-separated part.
QString QuoteTableName(const QString &name, TkqbDatabase database, TkqbQuoteType quoteType);
/// The date text between the date quote's parts: "a;b" puts a before and b after,
/// anything else goes on both sides. A single or double quote that closes the literal is
/// doubled inside the text.
QString QuoteDate(const QString &date, const QString &quote);
/// A date typed by the user as the dialect's date literal in `result`: NOW, TODAY, TOMORROW
/// and YESTERDAY stay words; other text is read as a date and written with `dateFormat`, or
/// with `dateTimeFormat` when it has a time of day. A two-digit year of 50 to 99 means 1950 to
/// 1999. Text that is no date is kept and the reason shown in a message box. The result is
/// always wrapped by QuoteDate.
void CheckDate(const QString &dateFormat, const QString &dateTimeFormat, const QString &quote,
               QString &result, const QString &date);

// ---- Dates -----------------------------------------------------------------------------------

/// The order of the short date format: 0 month-day-year, 1 day-month-year, 2 year-month-day.
int GetDateOrder();
/// A date written in `order` with `separator`, rebuilt in the current order with the current
/// separator; a time after the date is dropped.
QString TranslateDate(const QString &date, const QString &separator, int order);
