#pragma once

#include "platform/core/StringList.h"
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TkqbField;
class TkqbModel;

/// Which clause a filter pass writes.
enum TkqbFilterMethod { kqbFilterFrom, kqbFilterWhere, kqbFilterHaving };
/// Which table of a join the FROM writer still has to write.
enum TkqbJoinSide { kqbSideNone, kqbSideBoth, kqbSideLeft, kqbSideRight };

namespace querytool {

/// Asks the run-time parameters of a query: the prompt window, or a scripted fake in tests.
class IParamPrompter
{
public:
    virtual ~IParamPrompter();
    /// Shows one row per parameter of `params` (the fields DefineParamFields makes); the user
    /// edits "ParamValue" and "ShowAll" in place. `databaseName` is where look-up lists are
    /// read. True when the user accepts.
    virtual bool Execute(TDataSet &params, const QString &databaseName) = 0;
    /// The file of the query asking, told before Execute: answers are kept per file.
    virtual void SetQueryFileName(const QString &) {}
};

/// Lets the user give new names to table or field aliases the data model no longer knows:
/// the synchronisation dialog, or a scripted fake in tests.
class IAliasRemapper
{
public:
    virtual ~IAliasRemapper();
    /// Each row holds four columns: the missing name, the new name (filled in by the user),
    /// and for fields the table alias and the value's header. `step` is null when tables are
    /// repaired (the choices are the model's table aliases), else the step whose fields are.
    /// True when the user accepts.
    virtual bool Execute(TkqbModel *model, TkqbQuery *step, QList<QStringList> &rows) = 0;
};

/// True for what a multiple-choice answer may be: a comma list of numbers ("1, 2.5, -3") or of
/// single-quoted texts with quotes doubled ("'NY', 'O''BRIEN'"), nothing else.
bool IsValueList(const QString &text);
/// "Error: The answer to [name] is not a list of values"
QString SNotAValueList(const QString &name);

/// True for a name that goes into a statement as it stands: a letter or "_", then letters,
/// digits, "_" or "$", at most 63 characters.
bool IsPlainIdentifier(const QString &name);
/// Raises EkqbError naming `name` when it is no plain identifier.
void RequirePlainIdentifier(const QString &name);

/// The five shown and five hidden aggregates and the list.
bool IsAggregateShow(TkqbShow show);

/// Installs the prompt used by every build (not owned; nullptr: no prompt is installed, and
/// the defaults written in the filters are taken as the answers).
void SetParamPrompter(IParamPrompter *prompter);
IParamPrompter *ParamPrompter();
/// Installs the synchronisation dialog (not owned; nullptr: repairs are cancelled).
void SetAliasRemapper(IAliasRemapper *remapper);
IAliasRemapper *AliasRemapper();

/// Marks around a question name that the select list writes for a bracketed name; never left
/// in a finished statement.
inline constexpr QChar kPromptOpen{0xE000};
inline constexpr QChar kPromptClose{0xE001};

inline const QString SNoValues = QStringLiteral("Error: The query must show one or more values");
inline const QString SNoTables = QStringLiteral("Error: The query must include one or more tables");
inline const QString SGroupWithoutAggregate =
    QStringLiteral("Error: The Show property of [Group] must be used with an aggregate value.\r\r"
                   "Aggregate values include Sum, Min, Max, Count, Average, and List.");
inline const QString SGroupBySelect =
    QStringLiteral("Error: The Show property must be set to [Group] or [Hide] for all "
                   "non-aggregate values.\r\rAggregate values include Sum, Min, Max, Count and "
                   "Average.");
/// "Error: The [" alias "] table is not joined"
QString STableNotJoined(const QString &alias);
inline const QString SNoFirstTable = QStringLiteral("Error: Cannot identify the first table join");
/// A join that would write a table already in the FROM clause a second time.
QString SJoinLoop(const QString &leftAlias, const QString &rightAlias);
/// "Error: The custom filter of [" alias "] is empty"
QString SEmptyCustomFilter(const QString &alias);
/// "Error: The BETWEEN filter of [" alias "] needs two values"
QString SBetweenNeedsTwoValues(const QString &alias);

/// Writes the SELECT statement of a query step for its data model's dialect, with the checks
/// before it and the run-time parameters. The stored query component holds one and hands it
/// its first step; the statement ends up in `fSQL`, one line per entry.
class SqlGenerator
{
public:
    SqlGenerator();
    virtual ~SqlGenerator();

    /// The step the statement is written for (not owned).
    TkqbQuery *Query = nullptr;
    /// The data model of the step; when null, the step's own data model.
    TkqbModel *Model = nullptr;
    /// The engine version of the query's connection when that is the program's own Firebird
    /// connection (e.g. 307, or 150 when it cannot be read), otherwise 0. From version 2 on
    /// not-equal is written "IS DISTINCT FROM".
    int FirebirdVersion = 0;
    /// The query's database name, handed to the prompt for its look-up lists.
    QString DatabaseName;
    /// The query's file, handed to the prompt: answers are kept per question and file.
    QString FileName;
    /// When set, whether the database still has the column a data-model field names: a field
    /// the model keeps but the database dropped goes to the re-mapping like a field the model
    /// no longer has, never into the statement.
    std::function<bool(const TkqbTable &modelTable, const TkqbField &field)> FieldExists;
    bool DisplayParams = true;
    std::function<void()> OnBeforeParams;
    std::function<void()> OnAfterParams;
    std::function<void(bool &cancel)> OnBeforeQuery;
    std::function<void()> OnAfterQuery;

    /// The whole build: checks, parameters, events and the statement. False when a check
    /// fails, a prompt is cancelled or the build is cancelled; a name the model does not know
    /// raises the model's EkqbError, as does an expression with unbalanced brackets.
    bool BuildQuery();

    // ---- Checks and run-time parameters ----
    /// Values, grouping and tables of the step; the two grouping messages only warn.
    bool ValidateQuery();
    /// Table names the data model no longer has, renamed through the synchronisation dialog.
    bool ValidateTables();
    /// Field aliases the data model no longer has, renamed through the synchronisation dialog.
    bool ValidateFields();
    /// Collects the "[name]" questions of the filters into fParams and asks them; false when
    /// the prompt is cancelled. "Show all" answers drop a filter for this build only.
    bool CompileParams();

    // ---- Names and expressions ----
    /// Translates the aliases of a free expression; `tableAlias` gets the first query table
    /// alias met. A word that names no field of its table is kept as typed. With
    /// `markPrompts` a bracketed question name is written between kPromptOpen and kPromptClose,
    /// so that only it takes the question's answer; BuildQuery removes the marks left over.
    QString ParseExpr(const QString &expression, QString &tableAlias, bool markPrompts = false);
    bool LookupFieldName(QString &tableAlias, QString &fieldAlias);
    bool LookupTableName(QString &tableAlias, QString &tableName);

    // ---- Clauses ----
    bool BuildSelect();
    bool BuildFrom();
    bool BuildFrom89();
    bool BuildFrom92();
    int BuildJoins89(bool start);
    bool BuildGroupBy();
    bool BuildOrderBy();
    bool BuildFilter(TkqbFilterMethod method);
    /// One condition: the column `column` compared with the values of `filter`. With the
    /// column "[]" the result is the last value formatted alone.
    QString FormatFilter(const QString &column, const QString &filter, TkqbFilterOper oper,
                         TFieldType fieldType, TkqbFilterMethod method);
    /// Splits a filter text at "|" into cStrings, skipping empty pieces; the index of the last.
    int ParseFilter(const QString &filter);
    /// The values of a filter text that are not the special words (@NULL, @BLANK and the like).
    int FilterValueCount(const QString &filter);

    TkqbModel *DataModel() const;
    /// The answer given for parameter `name` (the text of its name=answer line).
    QString ParamAnswer(const QString &name) const { return fParams.Values(name); }

    QStringList fSQL;
    QString fLine;
    QStringList fList;
    TStringList fParams;
    QStringList cStrings;
    TkqbTokenList cTokens;
    QStringList fFilterDisplayList;
    QStringList fFilterDisplayUserList;
    QString fAsAlias;
    /// Filters the user dropped with "show all" in this build; the step keeps them, so saving
    /// the query after a run loses nothing.
    QSet<const TkqbQueryFilter *> fShowAllDropped;
    /// Parameters (upper case) whose answer the user typed in place of the default: such an
    /// answer is always a value, never a column reference or SQL text.
    QSet<QString> fTypedAnswers;

    static inline const QString fIndent2 = QStringLiteral("  ");
    static inline const QString fIndent3 = QStringLiteral("   ");
    static inline const QString fIndent4 = QStringLiteral("    ");
    static inline const QString fIndent5 = QStringLiteral("     ");
    static inline const QString fIndent6 = QStringLiteral("      ");
    static inline const QString fIndent9 = QStringLiteral("         ");
    static inline const QChar fComma = u',';

protected:
    /// Lets pending window events run once before the work starts (the prompt has just
    /// closed). Nothing in core code; the component overrides it.
    virtual void ProcessMessages() {}

private:
    const TkqbField *FindField(const QString &tableAlias, const QString &fieldAlias);
    bool WriteTable(const QString &alias);
    bool WriteJoin(TkqbJoin *join, TkqbJoinSide side, bool doSwitch);
    bool CompareJoin(TkqbJoin *join);
    QString CheckAddAggregateToSort(TkqbShow show, const QString &text) const;
    QString CheckForTruncatedDate(const TkqbQueryValue *value, const TkqbQueryFilter *filter,
                                  const QString &column) const;
    QString FormatExpression(const QString &format, const QString &answer,
                             TFieldType dataType) const;
    /// The values of a filter text with the special words taken out and noted.
    QStringList FilterValues(const QString &filter, bool &isNull, bool &isBlank,
                             bool &isBlankOrNull);
    bool IsLive(const TkqbQueryFilter *filter) const;
    bool ValueColumn(TkqbQueryValue *value, QString &column);
    void SubstitutePrompt(const QString &prompt, const QString &answer);
    void removePromptMarks();
    QString AliasPrefix(TkqbQueryValue *value);
    void addLine();
    void takeAnswers(TDataSet &params, const QHash<QString, QString> &defaults);
    void applyShowAll(const QString &name);
    QString keyword(int position) const;

    int fPendingClosings = 0;
    QSet<QString> fWrittenTables;
};

} // namespace querytool
