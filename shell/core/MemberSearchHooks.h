#pragma once

// What the main window does around its member look-ups: every member search is limited to the
// divisions the user may see, and the search form's Insert button starts a new member in the
// member window. The member subsystem supplies what the shell cannot see itself.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QObject;

/// Messages of the member look-up hooks, byte for byte.
namespace membersearchhooks_messages {
inline const QString SFeatureTemporarilyUnavailable =
    QStringLiteral("Feature is temporarily unavailable");
/// Raised rather than run a search that would be limited in one part of a compound statement
/// only.
inline const QString SCannotRestrictCompound =
    QStringLiteral("The member search cannot be limited to your divisions: its statement "
                   "combines several selects.");
} // namespace membersearchhooks_messages

/// The member search's SELECT limited to the division codes: the condition
/// "MEMBER.MEMBER_DIVISION_CODE in ('1', '7')" joins the WHERE clause (which is made when there is
/// none; an existing condition is kept whole in parentheses). The clause is found by the SQL
/// parser's clause splitter, so "where" inside a literal, a quoted name, a column name or a
/// subquery is left alone and GROUP BY / ORDER BY stay after it. Each code is quoted with its
/// apostrophes doubled. No codes give a condition no row meets. Raises
/// SCannotRestrictCompound for a statement with more than one top-level SELECT (UNION), which
/// the splitter does not take apart.
QString AddDivisionRestriction(const QString &Sql, const QStringList &DivisionCodes);

/// The entries of the member search form that a new member starts with.
struct TMemberSearchEntries
{
    QString SearchSIN;
    QString SearchLastName;
    QString SearchFirstName;
    QString SearchMI;
    QString SearchSuffix;
    QString SearchPhone;
};

/// Reads the entries of a member search form (installed by the member subsystem, which owns the
/// form; without it every entry is empty).
using TMemberSearchEntriesReader = std::function<TMemberSearchEntries(QObject *SearchForm)>;
void SetMemberSearchEntriesReader(TMemberSearchEntriesReader Reader);

/// Starts a new member in the open member window, pre-filled with the entries; false when no
/// member window is open. Installed by the member subsystem once its member window exists.
using TMemberWindowInsert = std::function<bool(const TMemberSearchEntries &Entries)>;
void SetMemberWindowInsert(TMemberWindowInsert Insert);

/// The names of the user's authorised divisions (installed by the member subsystem, which keeps
/// the list; without it there is nothing to say).
using TAuthorizedDivisionNamesReader = std::function<QStringList()>;
void SetAuthorizedDivisionNamesReader(TAuthorizedDivisionNamesReader Reader);
/// nullopt until the member subsystem installed its reader.
std::optional<QStringList> AuthorizedDivisionNames();

/// Loads the divisions `UserName` may see (installed by the member subsystem, which keeps the
/// list); nothing without it.
using TAuthorizedDivisionsLoader = std::function<void(const QString &UserName)>;
void SetAuthorizedDivisionsLoader(TAuthorizedDivisionsLoader Loader);
void LoadAuthorizedDivisionsFor(const QString &UserName);

/// The member search's Insert button: the entries of `SearchForm` go to the member window's
/// insert; without an open member window the message "Feature is temporarily unavailable".
void MemberSearchDlgInsertBtnClick(QObject *SearchForm);
