/*
 * Prepares a query for the designer window, saves it under a name the user picks, and later turns
 * the saved file into SQL text. Activate and MakeAndSaveQuery both go through createInner, fill
 * the first step of one reused query and hand it to the installed designer. During an Activate run
 * the window's save comes back through CustomSaveDialog, which validates, names and writes the
 * query and then updates the linked controls. GetSQLStrings works on a query of its own, so it
 * needs no designer.
 */
#include "querytool/core/zbvQueryBuilder.h"

#include "data/core/rttlutil.h"
#include "framework/core/GenutilFiles.h"
#include "platform/core/Exception.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "querytool/core/ZorvReportChanges.h"
#include "querytool/core/kqbBriskQuery.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbQorlDataModel.h"

#include <QDir>
#include <QFileInfo>

using namespace zbvquerybuilder_messages;

namespace {

TzbvQueryDesigner &builderDesigner()
{
    // One designer is shared by the whole program. As a function-local static it is constructed on
    // first use, whatever the order of start-up.
    static TzbvQueryDesigner designer;
    return designer;
}

bool builderIsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

/// The last part of a name written with either separator.
QString builderBareName(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    // With no separator lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TkqbQuery &builderFirstStep(TkqbBriskQuery &query)
{
    // Callers need a step to work on, so an empty query gets one here.
    TkqbQuery *step = query.GetQueries(0);
    return step ? *step : *query.AddQuery(QStringLiteral("Step 1"));
}

} // namespace

void SetQueryDesigner(TzbvQueryDesigner designer)
{
    builderDesigner() = std::move(designer);
}

QString GetSafeDirectoryName(const QString &InputString)
{
    // An empty folder stays empty; adding a separator would turn it into the root folder.
    if (InputString.isEmpty() || builderIsSeparator(InputString.back()))
        return InputString;
    return InputString + u'/';
}

QString TypedQueryFileName(const QString &typed)
{
    const QString name = builderBareName(typed.trimmed());
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString();
    // Only the last extension is replaced: "old\sales.v2.txt" becomes "sales.v2.kqb", and
    // "sales.v2" becomes "sales.kqb". A bare ".kqb" has no base and is refused with an empty
    // result.
    const int dot = int(name.lastIndexOf(u'.'));
    const QString base = dot < 0 ? name : name.left(dot);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral(".kqb");
}

TzbvQueryBuilder::TzbvQueryBuilder(QObject *AOwner) : TComponent(AOwner) {}

TzbvQueryBuilder::~TzbvQueryBuilder() = default;

void TzbvQueryBuilder::SetDataModel(IQorlDataModel *Model)
{
    // A null model or another implementation of the interface leaves DataModel null, which
    // createInner and GetSQLStrings report as an error.
    auto *bound = dynamic_cast<TkqbQorlDataModel *>(Model);
    DataModel = bound ? &bound->Model() : nullptr;
}

QString TzbvQueryBuilder::InQueryFolder(const QString &name) const
{
    if (name.isEmpty() || QueryFolder.isEmpty())
        return name;
    // filePath returns an absolute name unchanged, so a full name saved earlier can be passed in
    // again.
    return QDir(QueryFolder).filePath(name);
}

QString TzbvQueryBuilder::StoredName(const QString &fullName) const
{
    if (UsePathInFilename)
        return fullName;
    return RemoveDefaultPath(GetSafeDirectoryName(QueryFolder), fullName);
}

void TzbvQueryBuilder::createInner()
{
    if (!DataModel)
        throw Exception(SNoDataModel);
    // The query object is kept between runs, so callers must clear its old contents themselves.
    // Model, folder and database are set again on each call because the setters only store them in
    // this builder.
    if (!FBriskQuery) {
        FBriskQuery = std::make_unique<TkqbBriskQuery>();
        FBriskQuery->setObjectName(QStringLiteral("Internal"));
    }
    FBriskQuery->SetDataModel(DataModel);
    DataModel->DefaultFolder = QueryFolder;
    FBriskQuery->DatabaseName = DatabaseName;
}

// Adds the required tables and fields the first step does not hold yet. With the suffix, table
// "orders" is added as ORDERS under the alias ORDERS_1, and the item "orders.id" becomes field id
// of orders_1; SameText ignores the difference in case. Tables go first because the values refer
// to their aliases.
void TzbvQueryBuilder::setupRequired(bool withSuffix)
{
    TkqbQuery &step = builderFirstStep(*FBriskQuery);
    WithoutErrors(step, [&] {
        for (const QString &table : std::as_const(RequiredTables)) {
            if (table.trimmed().isEmpty())
                continue;
            const QString name = table.trimmed().toUpper();
            const QString alias = withSuffix ? name + QStringLiteral("_1") : name;
            bool present = false;
            for (const TkqbTable *held : std::as_const(step.fTables)) {
                // Deleted entries can still be in the list, so they do not count as present.
                if (!held->IsDeleted && held->TableName().toUpper() == name)
                    present = true;
            }
            if (!present)
                step.AddTable(name, alias, false);
        }
        for (const QString &item : std::as_const(RequiredFields)) {
            const int dot = int(item.indexOf(u'.'));
            // Skips items without a dot, with nothing before it or with nothing after it.
            if (dot <= 0 || dot == item.size() - 1)
                continue;
            const QString table = item.left(dot).trimmed();
            const QString field = item.mid(dot + 1).trimmed();
            const QString tableAlias = withSuffix ? table + QStringLiteral("_1") : table;
            bool present = false;
            for (const TkqbQueryValue *value : std::as_const(step.fValues)) {
                if (!value->IsDeleted && SameText(value->TableAlias(), tableAlias) &&
                    SameText(value->Expression(), field))
                    present = true;
            }
            if (!present)
                step.AddValue(tableAlias, field, field);
        }
        return 0;
    });
}

QString TzbvQueryBuilder::controlText(QObject *control) const
{
    if (!control)
        return QString();
    for (const char *name : {"Text", "plainText"}) {
        QString text;
        // The first property that can be read wins, even if its text is empty.
        if (GetStringProperty(control, QLatin1String(name), text))
            return text;
    }
    return QString();
}

void TzbvQueryBuilder::SetControlValue(QObject *control, const QString &value)
{
    if (!control)
        return;
    // A data-aware control is written through its dataset field, not its text. Without a dataset
    // nothing is written, and the text properties are not tried as a substitute.
    if (PropertyAvailable(control, QStringLiteral("DataSource"))) {
        QObject *source = nullptr;
        GetObjectProperty(control, QStringLiteral("DataSource"), source);
        QString fieldName;
        GetStringProperty(control, QStringLiteral("DataField"), fieldName);
        auto *dataSource = qobject_cast<TDataSource *>(source);
        if (dataSource && dataSource->DataSet()) {
            TDataSet *dataSet = dataSource->DataSet();
            // The dataset has to be in edit mode before a field is assigned.
            dataSet->Edit();
            dataSet->FieldByName(fieldName)->SetAsString(value);
        }
        return;
    }
    // Property names match ignoring case: "Text" finds a line edit's "text".
    for (const char *name : {"Text", "plainText"}) {
        if (ChangeStringProperty(control, QLatin1String(name), value))
            return;
    }
}

bool TzbvQueryBuilder::Activate(const QString &sFileName)
{
    createInner();
    m_saved = false;
    QString name = sFileName;
    if (name.isEmpty()) {
        // An explicit argument wins, then text in the control, then the remembered FileName.
        const QString typed = controlText(FileNameControl);
        name = FileNameControl && !typed.isEmpty() ? typed : FileName;
    }
    if (!UsePathInFilename)
        name = InQueryFolder(name);
    TkqbQuery &step = builderFirstStep(*FBriskQuery);
    // The query may still hold the previous run's contents, which would otherwise show up when no
    // file is loaded.
    step.ClearTables();
    step.ClearJoins();
    step.ClearValues();
    if (!name.isEmpty())
        FBriskQuery->LoadFromFile(name);
    FBriskQuery->FileName = name;
    // Runs after the load, so that tables and values already in the file are found and not added
    // twice. It looks up the first step again instead of relying on the reference taken before the
    // load.
    if (AutoSetup)
        setupRequired(true);
    if (!builderDesigner())
        throw Exception(report_services::SFeatureNotEnabled);
    TzbvDesignerRun run;
    run.Query = FBriskQuery.get();
    run.FileName = name;
    run.Caption = SQueryBuilderCaption;
    run.EnableOpenNew = EnableOpenNew;
    run.EnableSaveAs = EnableSaveAs;
    if (m_saveHandler)
        run.OnSaveDialog = [this](bool saveAs, QString &designerFileName) {
            CustomSaveDialog(saveAs, designerFileName);
        };
    const bool result = builderDesigner()(run);
    // The window may have ended on another file, by a save or by opening one; later calls then
    // start from that name.
    if (run.FileName != name) {
        FileName = run.FileName;
        FBriskQuery->FileName = run.FileName;
    }
    // This is the window's own result. Whether anything was written is told by Saved().
    return result;
}

bool TzbvQueryBuilder::MakeAndSaveQuery(const QString &ThisFileName)
{
    createInner();
    // From here on the designer saves on its own: the file was named by the caller.
    m_saveHandler = false;
    m_saved = false;
    QString name = ThisFileName;
    if (!UsePathInFilename)
        name = InQueryFolder(name);
    // Starts from an empty step without loading, so a file already under this name does not
    // contribute its contents.
    TkqbQuery &step = builderFirstStep(*FBriskQuery);
    step.ClearTables();
    step.ClearJoins();
    step.ClearValues();
    FBriskQuery->FileName = name;
    if (AutoSetup)
        setupRequired(false);
    // Written before the window opens, so the designer starts on a named file and closing it
    // without changes still leaves the query behind.
    if (!name.isEmpty())
        FBriskQuery->SaveToFile(name);
    if (!builderDesigner())
        throw Exception(report_services::SFeatureNotEnabled);
    TzbvDesignerRun run;
    run.Query = FBriskQuery.get();
    run.FileName = name;
    run.Caption = SQueryBuilderCaption;
    run.EnableOpenNew = EnableOpenNew;
    run.EnableSaveAs = false;
    const bool result = builderDesigner()(run);
    // A name chosen in the window is taken over only if the caller gave none.
    if (ThisFileName.isEmpty() && !run.FileName.isEmpty()) {
        FileName = run.FileName;
        FBriskQuery->FileName = run.FileName;
    }
    return result;
}

void TzbvQueryBuilder::TestQuerySQL()
{
    // Reads the SQL lines already built, so BuildSQL must have succeeded first, as
    // CustomSaveDialog ensures. Both DataModel and the inner query must exist.
    FSqlParsingService.PrepareBuilder(FBriskQuery->fSQL.join(u'\n'));
    QString tables;
    for (const QString &required : std::as_const(RequiredTables)) {
        if (required.trimmed().isEmpty())
            continue;
        // An alias the model does not know raises the model's own error.
        const QString tableName = DataModel->Table(required.trimmed())->TableName();
        if (!FSqlParsingService.TablePresent(tableName, false))
            tables += tableName + u'\n';
    }
    QString fields;
    for (const QString &required : std::as_const(RequiredFields)) {
        if (required.trimmed().isEmpty())
            continue;
        QString name = required.trimmed();
        const int dot = int(name.indexOf(u'.'));
        if (dot >= 0) {
            // Errors are suppressed here, unlike in the table check above: an unknown alias gives
            // null and the name is tested as typed. A known pair is translated to real names, so
            // "cust.nm" might be looked up as "CUSTOMER.NAME".
            const TkqbTable *table =
                WithoutErrors(*DataModel, [&] { return DataModel->Table(name.left(dot)); });
            const TkqbField *field = table ? table->FieldByAlias(name.mid(dot + 1)) : nullptr;
            if (table && field)
                name = table->TableName() + u'.' + field->FieldName();
        }
        if (!FSqlParsingService.SelectFieldPresent(name))
            fields += name + u'\n';
    }
    if (tables.isEmpty() && fields.isEmpty())
        return;
    QString message;
    if (!tables.isEmpty())
        message += SMissingTables + QStringLiteral("\n\n") + tables + QStringLiteral("\n\n");
    if (!fields.isEmpty())
        message += SMissingFields + u'\n' + fields + QStringLiteral("\n\n");
    message += SStillSave;
    // Abort raises EAbort, which leaves CustomSaveDialog before it asks for a name or writes the
    // file.
    if (MessageDlg(message, mtConfirmation, mbYesNo) != mrYes)
        Abort();
}

void TzbvQueryBuilder::CustomSaveDialog(bool saveAs, QString &designerFileName)
{
    QString sql;
    // SQL is built only if something will use it. If the build fails, sql stays empty: validation
    // is skipped and the SQL control keeps its text, but the query is still saved.
    if (AutoValidate || SQLControl) {
        if (TkqbBriskQuery::BuildSQL(*FBriskQuery))
            sql = FBriskQuery->fSQL.join(u'\n');
    }
    if (AutoValidate && !sql.isEmpty())
        TestQuerySQL();
    // FSkipCustomSave suppresses the name prompts only for a query that already has a name.
    if (!(FSkipCustomSave && !FBriskQuery->FileName.isEmpty())) {
        // Without paths the user is asked for a bare name on each save, whatever saveAs says, and
        // the file goes into the model's default folder, which createInner set to QueryFolder.
        if (!UsePathInFilename) {
            QString typed = builderBareName(FBriskQuery->FileName);
            if (!Prompts().inputQuery(SNewFileNameCaption, SNewFileNamePrompt, typed))
                Abort();
            const QString name = TypedQueryFileName(typed);
            if (name.isEmpty())
                Abort();
            FBriskQuery->FileName =
                QDir(GetSafeDirectoryName(DataModel->DefaultFolder)).filePath(name);
        } else if (FBriskQuery->FileName.isEmpty() || saveAs) {
            // The dialog starts at the current file, or in the query folder if there is none yet.
            const QString start = FBriskQuery->FileName.isEmpty()
                                      ? GetSafeDirectoryName(DataModel->DefaultFolder)
                                      : FBriskQuery->FileName;
            QString chosen =
                Prompts().chooseSaveFile(QStringLiteral("Save As"), start, SQueriesFilter);
            if (chosen.isEmpty())
                Abort();
            // Another extension typed by the user is kept here; only a missing one is filled in.
            if (QFileInfo(chosen).suffix().isEmpty())
                chosen += QStringLiteral(".kqb");
            FBriskQuery->FileName = chosen;
        }
    }
    // The saved flag, FileName and the controls change only after a successful write, so a failed
    // save leaves them as they were.
    if (!FBriskQuery->SaveToFile(FBriskQuery->FileName))
        Abort();
    m_saved = true;
    FileName = FBriskQuery->FileName;
    designerFileName = FileName;
    if (!sql.isEmpty())
        SetControlValue(SQLControl, sql);
    SetControlValue(FileNameControl, StoredName(FileName));
}

QString TzbvQueryBuilder::GetSQLText()
{
    QStringList lines;
    GetSQLStrings(lines);
    return lines.join(u'\n');
}

void TzbvQueryBuilder::GetSQLStrings(QStringList &ThisStringList)
{
    if (!DataModel)
        throw Exception(SNoDataModel);
    // A local query keeps this call from disturbing the one the designer edits.
    TkqbBriskQuery query;
    query.SetDataModel(DataModel);
    DataModel->DefaultFolder = QueryFolder;
    query.DatabaseName = DatabaseName;
    const QString typed = controlText(FileNameControl);
    QString name = !FileNameControl || typed.isEmpty() ? FileName : typed;
    if (name.isEmpty())
        return;
    if (!UsePathInFilename)
        name = InQueryFolder(name);
    const QString sql = GetSQLFromQueryFile(query, QueryFolder, name, true);
    // Lines are appended, so whatever the caller's list already held stays in front.
    if (!sql.isEmpty())
        ThisStringList << sql.split(u'\n');
}

TzbvEntryQueryBuilder::TzbvEntryQueryBuilder() = default;

QString TzbvEntryQueryBuilder::GetSQLText()
{
    // The hook is optional, but must run before the builder is asked, since the builder raises an
    // error without a data model.
    if (const auto &prepare = framework::GetEntryMainWindowServices().InitializeZorvanForm)
        prepare();
    return m_builder.GetSQLText();
}

QString TzbvEntryQueryBuilder::Activate(const QString &ControlFileName)
{
    m_builder.Activate(ControlFileName);
    // The window's result is ignored; an empty string tells the caller that nothing was saved and
    // its stored name should stay.
    return m_builder.Saved() ? m_builder.StoredName(m_builder.FileName) : QString();
}

void InstallEntryQueryBuilder()
{
    // Each request gets a new builder, so requirements and file names set by one form do not reach
    // another.
    framework::SetEntryQueryBuilderFactory(
        [] { return std::make_unique<TzbvEntryQueryBuilder>(); });
}
