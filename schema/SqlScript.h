#pragma once

#include <QString>
#include <QStringList>

namespace schema {

/// Splits an isql-style script into single statements: statements end with the current
/// terminator (";" until a "SET TERM x ;" line changes it), terminators inside string literals,
/// quoted identifiers and comments do not count, and "SET TERM" and "COMMIT" lines are dropped
/// (the caller commits after DDL itself). Statements come back trimmed, without terminator.
QStringList splitSqlScript(const QString &script);

/// The schema scripts built into the program, in the order they run: (file name, text).
QList<QPair<QString, QString>> schemaScripts();

} // namespace schema
