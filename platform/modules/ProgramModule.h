#pragma once

// The program's own modules: a small library of ours that links one heavy third-party library,
// built beside the program and loaded by the first action that needs it, so that the program
// does not map that library (and all it depends on) at every start. A module links Qt and its
// library alone; what it offers is an interface of plain data and virtual functions, declared
// with Q_DECLARE_INTERFACE in a header of the subsystem that uses it.

#include "platform/core/Exception.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace th {

/// The file name of the module `name` ("tallyhall-<name>.so").
QString ProgramModuleFileName(const QString &name);

/// The files a program in `programFolder` tries for the module `name`, in order: the one beside
/// it, then the one in the build tree it was built in (tests and benchmarks run from folders of
/// their own).
QStringList ProgramModuleSearchPath(const QString &name, const QString &programFolder);

/// The module's root object, loaded once per process from the first file of the search path
/// that exists (beside Environment().programDirectory() first). Any thread may call it; others
/// wait while one loads. Null, with the reason in `error`, when it cannot be loaded; the next
/// call then tries again (the file may have come since).
QObject *LoadProgramModule(const QString &name, QString *error);

/// The module's interface. Raises Exception(failureMessage.arg(reason)) when the module cannot
/// be loaded or is not the one expected.
template <class Interface>
Interface &ProgramModule(const QString &name, const QString &failureMessage)
{
    QString error;
    if (QObject *root = LoadProgramModule(name, &error)) {
        if (auto *module = qobject_cast<Interface *>(root))
            return *module;
        error = ProgramModuleFileName(name) + QStringLiteral(" is not the module expected");
    }
    throw Exception(failureMessage.arg(error));
}

} // namespace th
