#pragma once

// SQL that compares with a user name. The text forms build literals and are kept for code that
// must show or store a statement; statements that run use the parameter forms.

#include <QString>

class TParams;

/// field + " = " + the name in apostrophes; a name with an apostrophe compares through
/// Replace() with every apostrophe turned into "@@@@@".
QString GetUserNameWhereClause(const QString &FieldName, const QString &UserName);
/// The name in apostrophes, or the Replace() expression that gives it back.
QString GetUserNameValue(const QString &UserName);

/// field + " = :" + paramName, with a string parameter of that name holding the user name
/// added to (or replaced in) `params`.
QString GetUserNameWhereClause(const QString &FieldName, const QString &UserName, TParams &params,
                               const QString &ParamName = QStringLiteral("USER_NAME"));
/// ":" + paramName, with the parameter set as above.
QString GetUserNameValue(const QString &UserName, TParams &params,
                         const QString &ParamName = QStringLiteral("USER_NAME"));
