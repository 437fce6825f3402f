#pragma once

#include "data/core/SqlParsingService.h"
#include "framework/core/EntryServices.h"
#include "framework/core/ReportServices.h"
#include "platform/core/Component.h"
#include "querytool/core/kqbDataModelClasses.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class TkqbBriskQuery;
class TkqbModel;

// The program's screens pick, build and save a query file (".kqb") for a purpose of their own
// through this component, and later turn that file into SQL text. The designer window belongs to
// the windows library, which installs it (SetQueryDesigner); this unit holds the rules.

namespace zbvquerybuilder_messages {
inline const QString SQueryBuilderCaption = QStringLiteral("Query Builder");
inline const QString SNewFileNameCaption = QStringLiteral("New file name");
inline const QString SNewFileNamePrompt = QStringLiteral("Enter new query name");
inline const QString SQueriesFilter = QStringLiteral("Queries (*.kqb)");
inline const QString SMissingTables = QStringLiteral("The following required tables are missing:");
inline const QString SMissingFields = QStringLiteral("The following required fields are missing:");
inline const QString SStillSave = QStringLiteral("Do you still to want to save the query?");
inline const QString SNoDataModel =
    QStringLiteral("Error: The query builder has no data model to build queries on");
} // namespace zbvquerybuilder_messages

/// One run of the designer window on the builder's query.
struct TzbvDesignerRun
{
    TkqbBriskQuery *Query = nullptr;
    /// In: the file to show in the window's title; out: the window's file name at its close.
    QString FileName;
    QString Caption;
    bool EnableOpenNew = false;
    bool EnableSaveAs = true;
    /// The designer's save; `saveAs` is bit 0 of the designer's tag. May raise EAbort (nothing
    /// saved). Unset: the designer saves as it would on its own.
    std::function<void(bool saveAs, QString &designerFileName)> OnSaveDialog;
};
/// Opens the designer modally; the result is the window's.
using TzbvQueryDesigner = std::function<bool(TzbvDesignerRun &run)>;
/// Installs the designer window (nullptr: none, Activate raises "Feature not enabled").
void SetQueryDesigner(TzbvQueryDesigner designer);

/// The query-builder wrapper: a hidden stored query named "Internal", the designer window, the
/// required tables and fields, and file names kept relative to the query folder.
class TzbvQueryBuilder : public TComponent, public IzbvQueryBuilder
{
    Q_OBJECT

public:
    explicit TzbvQueryBuilder(QObject *AOwner = nullptr);
    ~TzbvQueryBuilder() override;

    /// Edit controls written back into: a "text" property, or the field of a data-aware
    /// control's data source. Cleared when the control is destroyed.
    QPointer<QObject> SQLControl;
    QPointer<QObject> FileNameControl;
    /// Data-model table aliases, and "table alias.field alias" items.
    QStringList RequiredTables;
    QStringList RequiredFields;
    bool AutoSetup = false;
    bool AutoValidate = false;
    bool UsePathInFilename = false;
    QString DatabaseName;
    QPointer<TkqbModel> DataModel;
    QString QueryFolder;
    QString FileName;
    bool EnableOpenNew = false;
    bool EnableSaveAs = true;
    bool FSkipCustomSave = false;

    void SetDatabaseName(const QString &Name) override { DatabaseName = Name; }
    /// The main window's model (its bound query-tool model), or nullptr.
    void SetDataModel(IQorlDataModel *Model) override;
    void SetQueryFolder(const QString &Folder) override { QueryFolder = Folder; }

    /// Opens the designer on `sFileName` (empty: the file-name control's text, else FileName).
    bool Activate(const QString &sFileName);
    /// A new query file with the required tables and fields, then the designer without Save As.
    bool MakeAndSaveQuery(const QString &ThisFileName);
    /// The SQL text of the query file (run-time questions are asked).
    QString GetSQLText();
    void GetSQLStrings(QStringList &ThisStringList);
    /// Asks before saving a query that lacks required tables or fields; No raises EAbort.
    void TestQuerySQL();
    /// The stored query's save handler (see TzbvDesignerRun::OnSaveDialog).
    void CustomSaveDialog(bool saveAs, QString &designerFileName);

    TkqbBriskQuery *BriskQuery() const { return FBriskQuery.get(); }
    /// True once CustomSaveDialog wrote the query (reset by each Activate).
    bool Saved() const { return m_saved; }
    /// The name a control or record stores: without the query folder unless UsePathInFilename.
    QString StoredName(const QString &fullName) const;
    /// `name` inside the query folder (an absolute name stays as it is).
    QString InQueryFolder(const QString &name) const;

private:
    void createInner();
    void setupRequired(bool withSuffix);
    QString controlText(QObject *control) const;
    void SetControlValue(QObject *control, const QString &value);

    std::unique_ptr<TkqbBriskQuery> FBriskQuery;
    TSqlParsingService FSqlParsingService;
    bool m_saveHandler = true;
    bool m_saved = false;
};

/// The text with a folder separator added when it is not empty and does not end with one.
QString GetSafeDirectoryName(const QString &InputString);
/// A typed query name: any folder part and "." or ".." dropped, the extension made ".kqb";
/// empty when nothing of a name is left.
QString TypedQueryFileName(const QString &typed);

/// The builder as the detail-entry forms and processes use it (registered at start-up).
class TzbvEntryQueryBuilder : public framework::IEntryQueryBuilder, public IzbvQueryBuilder
{
public:
    TzbvEntryQueryBuilder();
    QString QueryFolder() const override { return m_builder.QueryFolder; }
    bool UsePathInFilename() const override { return m_builder.UsePathInFilename; }
    void SetUsePathInFilename(bool Value) override { m_builder.UsePathInFilename = Value; }
    QString FileName() const override { return m_builder.FileName; }
    void SetFileName(const QString &Value) override { m_builder.FileName = Value; }
    /// The main window's report viewer is set up first: it loads the shared data model.
    QString GetSQLText() override;
    QString Activate(const QString &ControlFileName) override;
    void SetQueryRequirements(const QStringList &Tables, const QStringList &Fields, bool AutoSetup,
                              bool AutoValidate) override
    {
        m_builder.RequiredTables = Tables;
        m_builder.RequiredFields = Fields;
        m_builder.AutoSetup = AutoSetup;
        m_builder.AutoValidate = AutoValidate;
    }
    void SetDatabaseName(const QString &Name) override { m_builder.SetDatabaseName(Name); }
    void SetDataModel(IQorlDataModel *Model) override { m_builder.SetDataModel(Model); }
    void SetQueryFolder(const QString &Folder) override { m_builder.SetQueryFolder(Folder); }
    TzbvQueryBuilder &Builder() { return m_builder; }

private:
    TzbvQueryBuilder m_builder;
};

/// Registers TzbvEntryQueryBuilder as the entry forms' builder.
void InstallEntryQueryBuilder();

/// A holder of data-model loading settings: the main window hands its exclude list and progress
/// event to the data model's automatic load.
class TzbvDataModelHelper : public TComponent
{
    Q_OBJECT

public:
    using TComponent::TComponent;
    QPointer<TkqbModel> DataModel;
    QString DatabaseName;
    QStringList ExcludeList;
    bool ShowSystemTables = false;
    bool ShowErrors = true;
    std::function<void(double Percent)> ProgressEvent;
};
