#pragma once

#include "platform/fb/Attachment.h"

#include <functional>

namespace schema {

/// What the demo data generator makes: a small but realistic union office.
struct DemoOptions
{
    int members = 3000;
    /// The same seed gives the same office, so screenshots and manual checks repeat.
    quint32 seed = 20261213;
};

/// Creates the database named by `params` and runs every schema script on it, each statement
/// committed on its own (the engine needs DDL committed before later statements use it).
/// Raises fb::Error naming the script and statement that failed. The attachment stays open.
void createDatabase(fb::Attachment &attachment, const fb::ConnectionParams &params);

/// Runs the schema scripts on an attached, empty database.
void runSchemaScripts(fb::Attachment &attachment);

/// Fills a freshly created database with demo data in one transaction.
void loadDemoData(fb::Attachment &attachment, const DemoOptions &options = {});

} // namespace schema
