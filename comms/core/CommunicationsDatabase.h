#pragma once

#include "data/core/NoBDE.h"
#include "data/core/zbvGenerators.h"

namespace comms {

/// The connection a query of the communications units runs on; raises when no connection is
/// registered under its database name.
inline TDatabase &ConnectionOf(TLiteQuery &query)
{
    TDatabase *database = query.Database();
    if (!database)
        throw Exception(generator_messages::SNoConnection);
    return *database;
}

} // namespace comms
