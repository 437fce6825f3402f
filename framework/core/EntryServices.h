#pragma once

// What the entry forms use of subsystems that come later than the framework: the query tool's
// builder component and two services of the main window. Each is registered at start-up by the
// subsystem that provides it; until then the forms do without.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace framework {

/// The query tool's builder as the detail entry forms use it: a query file named by a record,
/// turned into its SQL text or opened in the query designer.
class IEntryQueryBuilder
{
public:
    virtual ~IEntryQueryBuilder();
    /// The folder of the program's query files.
    virtual QString QueryFolder() const = 0;
    virtual bool UsePathInFilename() const = 0;
    /// Whether the names the builder hands back keep their folder.
    virtual void SetUsePathInFilename(bool Value) = 0;
    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString &Value) = 0;
    /// The SQL text of the query file named by FileName.
    virtual QString GetSQLText() = 0;
    /// Opens the query designer on the query file `ControlFileName` (empty: a new query) and
    /// returns the name of the file the user saved, as the record stores it (with or without its
    /// folder, as UsePathInFilename says), or empty when nothing was saved.
    virtual QString Activate(const QString &ControlFileName) = 0;
    /// The tables and "TABLE.FIELD" items a query designed here must carry. With AutoSetup a
    /// query the designer opens gets the missing ones added; with AutoValidate saving a query
    /// without them asks first. A builder that cannot enforce them ignores them.
    virtual void SetQueryRequirements(const QStringList &Tables, const QStringList &Fields,
                                      bool AutoSetup, bool AutoValidate)
    {
        Q_UNUSED(Tables);
        Q_UNUSED(Fields);
        Q_UNUSED(AutoSetup);
        Q_UNUSED(AutoValidate);
    }
};

using EntryQueryBuilderFactory = std::function<std::unique_ptr<IEntryQueryBuilder>()>;

/// The query tool registers how its builder is made; nullptr restores "no query tool".
void SetEntryQueryBuilderFactory(EntryQueryBuilderFactory Factory);
/// A new builder, or nullptr without a query tool.
std::unique_ptr<IEntryQueryBuilder> CreateEntryQueryBuilder();

/// The main window's services the entry forms call.
struct EntryMainWindowServices
{
    /// Binds a builder to the main database, the data model and the query folder.
    std::function<void(IEntryQueryBuilder &Builder)> InitializeQueryBuilder;
    /// Prepares the report tool's viewer before the query designer opens.
    std::function<void()> InitializeZorvanForm;
};

void SetEntryMainWindowServices(EntryMainWindowServices Services);
const EntryMainWindowServices &GetEntryMainWindowServices();

} // namespace framework
