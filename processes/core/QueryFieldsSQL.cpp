/*
 * Supplies the SQL behind a definition's query fields through one replaceable service, where a
 * null pointer stands for the built-in reader, which tries the named query file before the custom
 * text.
 */
#include "processes/core/QueryFieldsSQL.h"

#include "framework/core/EntryServices.h"

namespace processes {

IQueryFieldsSQL::~IQueryFieldsSQL() = default;

namespace {

/// Reads a named query file through the query tool's builder.
class BuilderQueryFieldsSQL : public IQueryFieldsSQL
{
public:
    bool GetSQLFromQueryFields(const QString &QueryText, const QString &QueryFile,
                               QString &SQL) override
    {
        const QString file = QueryFile.trimmed();
        if (!file.isEmpty()) {
            std::unique_ptr<framework::IEntryQueryBuilder> builder =
                framework::CreateEntryQueryBuilder();
            // Without a builder the file name is passed over and the custom text is used. With
            // one, a file that gives blank SQL returns false and does not fall back to the text.
            if (builder) {
                if (const auto &init =
                        framework::GetEntryMainWindowServices().InitializeQueryBuilder)
                    init(*builder);
                builder->SetFileName(file);
                SQL = builder->GetSQLText();
                return !SQL.trimmed().isEmpty();
            }
        }
        SQL = QueryText;
        return !SQL.trimmed().isEmpty();
    }
};

BuilderQueryFieldsSQL defaultQueryFieldsSQL;
IQueryFieldsSQL *installedQueryFieldsSQL = nullptr;

} // namespace

IQueryFieldsSQL &QueryFieldsSQL()
{
    return installedQueryFieldsSQL ? *installedQueryFieldsSQL : defaultQueryFieldsSQL;
}

void SetQueryFieldsSQL(IQueryFieldsSQL *service)
{
    installedQueryFieldsSQL = service;
}

} // namespace processes
