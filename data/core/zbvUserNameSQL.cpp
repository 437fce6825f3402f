/*
 * Builds SQL for a user name either as literal text or as a named parameter set in the caller's
 * list. In the literal forms each apostrophe of the name travels as a marker, and a Replace() in
 * the SQL applies the same swap to the field or turns the marker back.
 */
#include "data/core/zbvUserNameSQL.h"

#include "platform/dataset/Params.h"

namespace {

// The SQL texts below spell this marker out again, so all of them must change together.
const QString Marker = QStringLiteral("@@@@@");

// Doubles no apostrophes, so callers swap them out first.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

void setParam(TParams &params, const QString &name, const QString &value)
{
    TParam *p = params.FindParam(name);
    if (!p)
        p = &params.CreateParam(ftString, name, ptInput);
    p->SetAsString(value);
}

} // namespace

QString GetUserNameWhereClause(const QString &FieldName, const QString &UserName)
{
    if (!UserName.contains(QLatin1Char('\'')))
        return FieldName + QStringLiteral(" = ") + quoted(UserName);
    QString replaced = UserName;
    replaced.replace(QLatin1Char('\''), Marker);
    // For field F and name A'B this gives Replace(F, '''','@@@@@') = 'A@@@@@B'.
    return QStringLiteral(" Replace(") + FieldName + QStringLiteral(", '''','@@@@@') = ") +
           quoted(replaced);
}

QString GetUserNameValue(const QString &UserName)
{
    if (!UserName.contains(QLatin1Char('\'')))
        return quoted(UserName);
    QString replaced = UserName;
    replaced.replace(QLatin1Char('\''), Marker);
    return QStringLiteral("Replace(") + quoted(replaced) + QStringLiteral(",") +
           QStringLiteral("'@@@@@'") + QStringLiteral(",") + QStringLiteral("''''") +
           QStringLiteral(" )");
}

QString GetUserNameWhereClause(const QString &FieldName, const QString &UserName, TParams &params,
                               const QString &ParamName)
{
    setParam(params, ParamName, UserName);
    return FieldName + QStringLiteral(" = :") + ParamName;
}

QString GetUserNameValue(const QString &UserName, TParams &params, const QString &ParamName)
{
    setParam(params, ParamName, UserName);
    return QLatin1Char(':') + ParamName;
}
