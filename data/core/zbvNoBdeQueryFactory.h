#pragma once

// The facade's query factory: the program installs it at start-up.

#include "data/core/zbvQueryFactory.h"
#include "platform/core/Exception.h"

inline const QString SInvalidCast = QStringLiteral("Invalid class typecast");

/// A new TQuery on the connection's DatabaseName, editable (RequestLive), not open. Raises
/// EInvalidCast when `Database` is not a TDatabase; nothing is created then.
std::unique_ptr<TDataSet> NoBdeQueryFactory(QObject *Database, QObject *Transaction,
                                            const QString &SQL, const QString &Options);

/// The factory that was installed before NoBdeQueryFactory.
extern TQueryFactory PreviousQueryFactory;

/// Remembers the current QueryFactory and installs NoBdeQueryFactory.
void InstallNoBdeQueryFactory();
/// Puts the remembered factory back.
void UninstallNoBdeQueryFactory();
