#pragma once

// The named connection a benchmark's dataset finds by its database name, opened once per run
// on the benchmark's temporary database.

#include "data/core/NoBDE.h"
#include "platform/fb/Attachment.h"

namespace bench {

/// Opens a TDatabase called `name` on `params` (its user, no login prompt). The caller keeps it
/// for the rest of the run.
inline TDatabase *openNamedDatabase(const char *name, const fb::ConnectionParams &params)
{
    auto *d = new TDatabase;
    d->SetDatabaseName(QString::fromLatin1(name));
    d->SetLoginPrompt(false);
    d->Params().SetValues(QStringLiteral("Database"), params.database);
    d->Params().SetValues(QStringLiteral("User_Name"), params.user);
    d->Open();
    return d;
}

} // namespace bench
