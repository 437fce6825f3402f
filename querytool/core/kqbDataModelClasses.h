#pragma once

#include "querytool/core/kqbSchema.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TkqbModel;

/// A progress report of AutoLoad, 0 to 100.
using TkqbPercent = int;
using TkqbAutoLoadEvent = std::function<void(TkqbPercent percent)>;

/// A help request of the tool: `file` is the help file found for the mode; a compiled HTML
/// help file (".CHM") is shown by the HTML help viewer, any other by the plain help viewer.
struct TkqbHelpRequest
{
    enum Command { KeywordSearch, Contents, Context };
    QString file;
    bool htmlHelp = false;
    Command command = Contents;
    int context = 0;
};
using TkqbHelpViewer = std::function<void(const TkqbHelpRequest &request)>;
/// Installs what shows help files (nothing is shown until one is installed).
void SetHelpViewer(TkqbHelpViewer viewer);
/// Installs the about window; it is given the model whose texts it shows.
void SetAboutWindow(std::function<void(TkqbModel *model)> window);

/// A field of a data-model table.
class TkqbDataModelField : public TkqbField
{
    Q_OBJECT

public:
    explicit TkqbDataModelField(QObject *AOwner = nullptr);
    bool ReadState(QObject *parent) override;
};

/// A table of the data model: real table name, friendly alias, its database (an index into the
/// model's database list) and its fields (owned).
class TkqbDataModelTable : public TkqbTable
{
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ GetDatabaseName WRITE SetDatabaseName)

public:
    explicit TkqbDataModelTable(QObject *AOwner = nullptr);
    ~TkqbDataModelTable() override;

    int GetFieldCount() const override { return int(fFields.size()); }
    TkqbField *GetFields(int index) const override;
    void SetFields(int index, TkqbField *field) override;
    QString GetDatabaseName() const override;
    /// Raises "Error: Database Name cannot be blank." for an empty name; otherwise the name
    /// enters the model's database list.
    void SetDatabaseName(const QString &name) override;
    bool IsFieldIndex(int index) const override;
    TkqbField *Field(const QString &alias) const override;
    TkqbField *FieldByName(const QString &name) const override;
    TkqbField *FieldByAlias(const QString &alias) const override { return Field(alias); }
    int GetFieldNameIndex(const QString &name) const override;
    int GetFieldAliasIndex(const QString &alias) const override;
    void LoadField(TkqbField *field) override;
    int CreateField(const QString &fieldName, const QString &fieldAlias, TFieldType dataType,
                    int dataSize) override;

    bool ReadState(QObject *parent) override;
    QList<QObject *> StreamChildren() const override;
    /// The database name, whenever the table has one: a table read without one is written
    /// without one too, as a blank name would not read again.
    QStringList AlwaysStored() const override
    {
        return GetDatabaseName().isEmpty() ? QStringList() : QStringList{QStringLiteral("DatabaseName")};
    }

    TkqbModel *Model() const;

    int fDatabaseName = -1;
    QList<TkqbField *> fFields;
};

/// The about texts of the tool, nested in the model as `About`.
class TkqbAbout : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString Comments MEMBER Comments)
    Q_PROPERTY(QString Copyright MEMBER Copyright)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(QString HelpCaption MEMBER HelpCaption)
    Q_PROPERTY(QString HelpFile READ GetHelpFile WRITE SetHelpFile)
    Q_PROPERTY(QString LegalNotice MEMBER LegalNotice)
    Q_PROPERTY(QString ProgramTitle MEMBER ProgramTitle)
    Q_PROPERTY(QString ProgramVersion MEMBER ProgramVersion)

public:
    using QObject::QObject;

    QString GetHelpFile() const { return m_helpFile; }
    /// The old help file name "QXVUSER.CHM" (exactly) is ignored.
    void SetHelpFile(const QString &value);
    QStringList AlwaysStored() const override { return {QStringLiteral("HelpContext")}; }

    QString Comments;
    QString Copyright;
    int HelpContext = 0;
    QString HelpCaption = QStringLiteral("&Help");
    QString LegalNotice;
    QString ProgramTitle = QStringLiteral("Zorvan");
    QString ProgramVersion = QStringLiteral("Version 4.0");

private:
    QString m_helpFile = QStringLiteral("KQBUSER.CHM;KZWUSER.CHM");
};

/// Display formats used when a value has none of its own, nested in the model as `Display`.
class TkqbDisplay : public QObject, public querytool::Streamed
{
    Q_OBJECT
    Q_PROPERTY(QString FormatCurrency MEMBER FormatCurrency)
    Q_PROPERTY(QString FormatDate MEMBER FormatDate)
    Q_PROPERTY(QString FormatDateTime MEMBER FormatDateTime)
    Q_PROPERTY(QString FormatFloat MEMBER FormatFloat)
    Q_PROPERTY(QString FormatTime MEMBER FormatTime)

public:
    using QObject::QObject;

    QString FormatCurrency = QStringLiteral("$#,#.00");
    QString FormatDate = QStringLiteral("ddddd");
    QString FormatDateTime = QStringLiteral("c");
    QString FormatFloat = QStringLiteral("#,#.00");
    QString FormatTime = QStringLiteral("t");
};

/// The user's map of the database: tables and fields under friendly aliases, standing joins,
/// and the dialect settings that shape generated SQL. Talking to the database is left to the
/// derived bound model; the hooks for it answer "nothing" here.
class TkqbModel : public TkqbSchema
{
    Q_OBJECT
    Q_PROPERTY(TkqbAbout *About READ About)
    Q_PROPERTY(TkqbDisplay *Display READ Display)
    Q_PROPERTY(bool AutoJoin MEMBER AutoJoin)
    Q_PROPERTY(bool AliasAs MEMBER AliasAs)
    Q_PROPERTY(bool AliasByTable MEMBER AliasByTable)
    Q_PROPERTY(TkqbQuoteType BooleanQuote MEMBER BooleanQuote)
    Q_PROPERTY(TkqbDatabase DatabaseType READ DatabaseType WRITE SetDatabaseType)
    Q_PROPERTY(QString DateFormat MEMBER DateFormat)
    Q_PROPERTY(QString DateTimeFormat MEMBER DateTimeFormat)
    Q_PROPERTY(QString DateQuote MEMBER DateQuote)
    Q_PROPERTY(QString DefaultFolder MEMBER DefaultFolder)
    Q_PROPERTY(QString DefaultExtension MEMBER DefaultExtension)
    Q_PROPERTY(QString ModelName MEMBER ModelName)
    Q_PROPERTY(TkqbQuoteType NameQuote MEMBER NameQuote)
    Q_PROPERTY(TkqbQuoteType StringQuote MEMBER StringQuote)
    Q_PROPERTY(bool GroupBySelect MEMBER GroupBySelect)
    Q_PROPERTY(TkqbJoinMethod JoinMethod MEMBER JoinMethod)
    Q_PROPERTY(bool OrderByAlias MEMBER OrderByAlias)
    Q_PROPERTY(bool VerifyNames MEMBER VerifyNames)

public:
    explicit TkqbModel(QObject *AOwner = nullptr);
    ~TkqbModel() override;

    TkqbAbout *About() const { return m_about; }
    TkqbDisplay *Display() const { return m_display; }
    TkqbDatabase DatabaseType() const { return m_databaseType; }
    /// Loads the dialect's presets first, except while the model is read from a file.
    void SetDatabaseType(TkqbDatabase value);

    QString GetDatabases(int index) const { return fDatabases.value(index); }
    void SetDatabases(int index, const QString &name);
    /// The index of `name` in the database list (ignoring case), appended when missing.
    int GetDatabaseIndex(const QString &name);

    int CreateTable(const QString &databaseName, const QString &tableName,
                    const QString &tableAlias, bool hasParams) override;
    /// Gives field `fieldIndex` of table `tableIndex` the alias `newAlias`; the join field
    /// pairs that name the old alias on that table's side follow. Raises "Error: Field Alias
    /// [a] already exists" when another live field of the table has it.
    bool RenameField(int tableIndex, int fieldIndex, const QString &newAlias);
    /// Takes over the tables, fields, joins and dialect settings of another model (the about
    /// and display texts, AutoJoin, folders and name stay).
    void Assign(const QObject *source) override;

    /// Writes the model as object text; a file name without an extension gets ".kdm". False
    /// for a blank name; a write failure is shown and gives false.
    bool SaveToFile(const QString &fileName);
    /// Reads a data-model file and assigns it to this model. A missing, damaged or foreign
    /// file is shown in an error message box and gives false; this model is then unchanged.
    bool LoadFromFile(const QString &fileName);

    /// Adds every table of the database (system tables when asked) but those in `excludeList`
    /// through the bound model's AddTable, reporting progress; failures are collected and shown
    /// in the "AutoLoad" message list. True when at least one table was loaded.
    bool AutoLoad(const QString &databaseName, bool includeSystemTables, bool showErrors,
                  const QStringList &excludeList, const TkqbAutoLoadEvent &progress);
    /// Opens the help file of queries or of reports (About.HelpFile, "queries;reports") at
    /// `topic`: -1 keyword search, 0 contents, else that context.
    void ShowHelp(TkqbHelpMode mode, int topic);
    /// The request ShowHelp hands to the help viewer.
    TkqbHelpRequest HelpRequest(TkqbHelpMode mode, int topic) const;
    void ShowAbout();
    /// Checks an export to a table file: a dataset, a table format, and a table name, which
    /// gets the program's folder when it has none. Reports a failed check and gives false.
    bool ExportQuery(TDataSet *query, QString &tableName, TkqbExportType exportType,
                     bool showResult);
    // The data explorer: a list query, a master query and a detail table linked to the master
    // by "ITEM_ID". Bound models fill these in; here there is no explorer.
    virtual TDataSet *ExplorerItems() { return nullptr; }
    virtual TDataSet *ExplorerQuery() { return nullptr; }
    virtual TDataSet *ExplorerUpdate() { return nullptr; }
    virtual bool ExplorerSetup(const QString &, const QString &) { return false; }
    virtual bool ExplorerExecute() { return false; }
    virtual void ExplorerSetMaster(bool) {}

    /// Derived bound models fill these in; here they give nothing.
    virtual int AddTable(const QString &databaseName, const QString &tableName, bool hasParams);
    virtual void GetTableNames(const QString &databaseName, const QString &pattern, bool extensions,
                               bool systemTables, QStringList &list);
    virtual void GetDatabaseNames(QStringList &list) { list.clear(); }
    /// What goes before a table name of that database in SQL (nothing for a server database).
    virtual QString LookupDatabaseName(const QString &) { return QString(); }
    virtual void ListExportFormats(QStringList &list) { list.clear(); }

    QStringList AlwaysStored() const override;

    bool AutoJoin = true;
    bool AliasAs = true;
    bool AliasByTable = true;
    TkqbQuoteType BooleanQuote = kqbQuoteDouble;
    QString DateFormat;
    QString DateTimeFormat;
    QString DateQuote;
    QString DefaultFolder;
    QString DefaultExtension = QStringLiteral("kqb;kzw");
    QString ModelName;
    TkqbQuoteType NameQuote = kqbQuoteDouble;
    TkqbQuoteType StringQuote = kqbQuoteDouble;
    bool GroupBySelect = false;
    TkqbJoinMethod JoinMethod = kqbJoinFrom;
    bool OrderByAlias = true;
    bool VerifyNames = true;

    QStringList fDatabases;
    /// Why the derived model's last AddTable failed.
    QString ErrorMessage;

private:
    void loadPresets(TkqbDatabase database);

    TkqbAbout *m_about;
    TkqbDisplay *m_display;
    TkqbDatabase m_databaseType = kqbUnknown;
};

/// Registers the query tool's file classes and enumerations for reading (safe to repeat).
void RegisterKqbClasses();

/// The local date format of the dialect presets: "mm", "dd", "yyyy" in the short date format's
/// order, joined by the date separator.
QString LocalDateFormat();
