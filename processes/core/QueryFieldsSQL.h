#pragma once

// The query tool's GetSQLFromQueryFields as the automatic processes use it: a definition's
// member query is its query file's SQL when a file is named, else its custom query text. The
// query tool (or the main window) installs its own at start-up; tests install a double.

#include <QString>

namespace processes {

class IQueryFieldsSQL
{
public:
    virtual ~IQueryFieldsSQL();
    /// The SQL of a definition's query fields into `SQL`; false when there is none.
    virtual bool GetSQLFromQueryFields(const QString &QueryText, const QString &QueryFile,
                                       QString &SQL) = 0;
};

/// The installed service; by default the query tool's builder reads a named file.
IQueryFieldsSQL &QueryFieldsSQL();
/// Installs `service` (not owned); nullptr restores the default.
void SetQueryFieldsSQL(IQueryFieldsSQL *service);

} // namespace processes
