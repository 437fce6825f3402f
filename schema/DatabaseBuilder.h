#pragma once

#include "platform/fb/Attachment.h"

#include <QStringList>
#include <functional>

namespace schema {

/// What the demo data generator makes: a small but realistic union office.
struct DemoOptions
{
    int members = 3000;
    /// The same seed gives the same office, so screenshots and manual checks repeat.
    quint32 seed = 20261213;
    /// The sound-alike code stored with each last name (METAPHONE_LAST_NAME; an empty code is
    /// stored as NULL). The coder lives in a higher layer, so callers pass it in; without one
    /// the column stays NULL.
    std::function<QString(const QString &)> soundCode;
    /// The encrypted form of a government ID, for the one person with two memberships (they
    /// share E_MEMBER_ID). The cipher lives in a higher layer; without one E_MEMBER_ID stays NULL
    /// and the two share only MEMBER_ID.
    std::function<QString(const QString &)> encryptId;
    /// The office's working folders (reports, labels, queries, exports) are made under this
    /// folder and named in the folder options, so the demo starts without the folder warning;
    /// empty leaves those options unset.
    QString folderRoot;
};

/// The staff user the demo database lets log in: a STAFF row and the role grants. The embedded
/// engine trusts the user name, so no account is made; on a server the account must exist.
struct DemoStaffUser
{
    QString userName = QStringLiteral("DEMO");
    QString staffName = QStringLiteral("Demo Clerk");
    /// The first role is the one a user with a single role would get; with more, the login
    /// dialog offers the choice.
    QStringList roles{QStringLiteral("CLERK"), QStringLiteral("ADM")};
};

/// Creates the database named by `params`, runs the shipped modification list on it through the
/// modification table (each statement committed on its own: the engine needs DDL committed before
/// later statements use it) and records the schema version in "DBVersion".
/// Raises fb::Error naming the script and statement that failed. The attachment stays open.
void createDatabase(fb::Attachment &attachment, const fb::ConnectionParams &params);

/// Runs the schema scripts on an attached, empty database.
void runSchemaScripts(fb::Attachment &attachment);

/// Fills a freshly created database with demo data in one transaction.
void loadDemoData(fb::Attachment &attachment, const DemoOptions &options = {});

/// Adds the demo staff user: its STAFF row and a grant of each role (committed). Raises
/// fb::Error; a user or role name that is not a plain identifier raises before anything runs.
void loadDemoStaff(fb::Attachment &attachment, const DemoStaffUser &user = {});

} // namespace schema
