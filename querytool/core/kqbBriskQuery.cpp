/*
 * Holds a query's page settings, steps and last result, and moves them between file text, the
 * database and the rows a report reads. Execute loads a file if one is named, makes sure a first
 * step exists and calls a runner; RunQuery fits that role by validating, building SQL from the
 * first step, opening it and publishing the rows through fDataQuery. Files are read into a
 * temporary component, from which Assign copies into this one. Building, copying and clearing work
 * on the first step, while saving writes all steps not marked deleted. The runner and the setup
 * dialog are process-wide functions installed from outside.
 */
#include "querytool/core/kqbBriskQuery.h"

#include "controls/core/DpiScaling.h"
#include "controls/core/zbvNoticeEngine.h"
#include "data/core/NoBDE.h"
#include "platform/core/FileReaders.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/Field.h"
#include "querytool/core/kqbExport.h"
#include "querytool/core/kqbKeywords.h"
#include "querytool/core/kqbDataModelClasses.h"
#include "querytool/core/kqbSqlGen.h"
#include "querytool/core/kqbUtil.h"
#include "querytool/core/kqb_BDE.h"
#include "querytool/core/kzwDataSetRows.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace {

// One runner serves all query components. As a local static it is constructed on first use, so it
// can be set during program start whatever the order of other statics, and it stays empty until
// SetQueryRunner fills it.
TkqbQueryRunner &queryRunner()
{
    static TkqbQueryRunner runner;
    return runner;
}

} // namespace

// ---- TkqbPage --------------------------------------------------------------------------------

TkqbPage::TkqbPage(QObject *parent)
    : QObject(parent), TitleFont(new TkzwFont(this)), HeaderFont(new TkzwFont(this)),
      FooterFont(new TkzwFont(this)), RecordFont(new TkzwFont(this))
{
    // SetDefaultFont does nothing for a null font, so the four fonts have to be created in the
    // initialiser list before this call.
    SetDefaults();
}

void TkqbPage::SetDefaults()
{
    PageSize = kqbPageLetter;
    PageOrientation = kqbPagePortrait;
    PageHeight = 11.0;
    PageWidth = 8.5;
    MarginTop = MarginBottom = MarginLeft = MarginRight = 0.3;
    TitleCaption.clear();
    HeaderCaption.clear();
    FooterCaption.clear();
    // Sizes 18 and 14 come out bold and 10 plain, because SetDefaultFont turns bold on above 13.
    SetDefaultFont(TitleFont, 18);
    SetDefaultFont(HeaderFont, 14);
    SetDefaultFont(FooterFont, 10);
    SetDefaultFont(RecordFont, 10);
}

void TkqbPage::Assign(const TkqbPage &source)
{
    PageSize = source.PageSize;
    PageOrientation = source.PageOrientation;
    PageHeight = source.PageHeight;
    PageWidth = source.PageWidth;
    MarginTop = source.MarginTop;
    MarginBottom = source.MarginBottom;
    MarginLeft = source.MarginLeft;
    MarginRight = source.MarginRight;
    TitleCaption = source.TitleCaption;
    HeaderCaption = source.HeaderCaption;
    FooterCaption = source.FooterCaption;
    // The fonts are copied into this page's own objects and the pointers stay as they are, so the
    // source page may be destroyed afterwards. ChangeTop and ChangeLeft are not copied.
    TitleFont->Assign(*source.TitleFont);
    HeaderFont->Assign(*source.HeaderFont);
    FooterFont->Assign(*source.FooterFont);
    RecordFont->Assign(*source.RecordFont);
}

// Letter and portrait, the defaults, are left out of files.
QStringList TkqbPage::AlwaysStored() const
{
    return {QStringLiteral("PageHeight"), QStringLiteral("PageWidth"),
            QStringLiteral("MarginTop"),  QStringLiteral("MarginBottom"),
            QStringLiteral("MarginLeft"), QStringLiteral("MarginRight")};
}

// ---- TkqbLabels ------------------------------------------------------------------------------

void TkqbLabels::SetDefaults()
{
    Active = false;
    NumberAcross = NumberDown = 0;
    GutterAcross = GutterDown = LabelHeight = LabelWidth = 0;
}

void TkqbLabels::Assign(const TkqbLabels &source)
{
    Active = source.Active;
    NumberAcross = source.NumberAcross;
    NumberDown = source.NumberDown;
    GutterAcross = source.GutterAcross;
    GutterDown = source.GutterDown;
    LabelHeight = source.LabelHeight;
    LabelWidth = source.LabelWidth;
}

// ---- TkqbBriskQuery --------------------------------------------------------------------------

TkqbBriskQuery::TkqbBriskQuery(QObject *AOwner)
    : TComponent(AOwner), Page(new TkqbPage(this)), Labels(new TkqbLabels(this))
{
    RegisterKqbPageEnums();
    // A new component starts with this machine's date order and separators. Values read from a
    // file replace them until Loaded has compared the two and put the machine's back.
    DateOrder = GetDateOrder();
    DateSeparator = FormatSettings.DateSeparator;
    DecimalSeparator = FormatSettings.DecimalSeparator;
}

TkqbBriskQuery::~TkqbBriskQuery()
{
    // The steps are owned by this list. It is emptied before the steps are deleted, so code that
    // reaches fQueries during the deletion finds no dangling pointers.
    qDeleteAll(std::exchange(fQueries, {}));
}

TkqbQuery *TkqbBriskQuery::AddQuery(const QString &name)
{
    // The step gets no QObject parent: fQueries owns it and the destructor deletes it. fParent is
    // the link back to this component.
    auto *query = new TkqbQuery;
    query->SetQueryName(name);
    query->fParent = this;
    fQueries.append(query);
    return query;
}

void TkqbBriskQuery::SetQueryRunner(TkqbQueryRunner runner)
{
    // Setting an empty function uninstalls the runner, and Execute then passes over a component's
    // own Runner too.
    queryRunner() = std::move(runner);
}

bool TkqbBriskQuery::FileNew()
{
    Page->SetDefaults();
    Labels->SetDefaults();
    // The step object and its name stay, so pointers to it remain valid; its contents go. Later
    // steps and the rows of the last run are not touched here.
    if (TkqbQuery *step = GetQueries(0)) {
        step->ClearTables();
        step->ClearJoins();
        step->ClearValues();
    }
    return true;
}

void TkqbBriskQuery::Assign(const QObject *source)
{
    // A null source or one of another class gives nullptr here, and the call then changes nothing.
    const auto *from = qobject_cast<const TkqbBriskQuery *>(source);
    if (!from)
        return;
    Page->Assign(*from->Page);
    // A source without steps leaves this component's first step as it is. Otherwise the contents
    // are copied into the existing step, or into a new one that takes the source step's name.
    if (TkqbQuery *theirs = from->GetQueries(0)) {
        TkqbQuery *ours = GetQueries(0);
        if (!ours)
            ours = AddQuery(theirs->QueryName());
        ours->Assign(theirs);
    }
}

bool TkqbBriskQuery::Execute(const QString &fileName)
{
    // A blank name means the steps already held are run. A failed load stops here, before a runner
    // is called.
    if (!IsBlank(fileName) && !LoadFromFile(fileName))
        return false;
    if (GetQueries(0) == nullptr)
        AddQuery(QStringLiteral("Step 1"));
    if (queryRunner()) {
        if (!(Runner ? Runner : queryRunner())(*this))
            return false;
    }
    // Catches both a runner that reported success without setting rows and, with no runner
    // installed, a caller that never used SetDataQuery. First below would otherwise be called
    // through a null pointer.
    if (!fDataQuery) {
        MsgBox(QStringLiteral("Error: The query has no dataset to run in."), mtError,
               TMsgDlgButtons(mbOK));
        return false;
    }
    fDataQuery->First();
    return fDataQuery->ColumnCount() > 0;
}

bool TkqbBriskQuery::ValidateComponents()
{
    // The checks add to fList instead of returning at the first problem, so one message can show a
    // missing model and a missing database name together. The type is tested in the else branch
    // because it needs a model.
    if (!fDataModel) {
        fList << QStringLiteral("Error 1: The DataModel property of ") + objectName() +
                     QStringLiteral(" has not been assigned");
    } else if (fDataModel->DatabaseType() == kqbUnknown) {
        fList << QStringLiteral("Error 2: The DatabaseType property of ") +
                     fDataModel->objectName() + QStringLiteral(" = kqbUnknown");
    }
    if (IsBlank(DatabaseName))
        fList << QStringLiteral("Error 4: The DatabaseName property of ") + objectName() +
                     QStringLiteral(" has not been assigned");
    return !ShowErrorList(fList, QString::fromLatin1(metaObject()->className()));
}

namespace {

/// The display format a column takes when its value has none: by the value's type code.
QString defaultFormat(TFieldType code, const TkqbModel *model)
{
    switch (code) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return QStringLiteral("#");
    case ftBoolean:
        return QStringLiteral("True;False");
    case ftFloat:
    case ftBCD:
        // Without a model the format is empty, as it is for the types not listed here.
        return model ? model->Display()->FormatFloat : QString();
    case ftCurrency:
        return model ? model->Display()->FormatCurrency : QString();
    case ftDate:
        return model ? model->Display()->FormatDate : QString();
    case ftTime:
        return model ? model->Display()->FormatTime : QString();
    case ftDateTime:
        return model ? model->Display()->FormatDateTime : QString();
    default:
        return QString();
    }
}

/// Puts `format` where the column's class takes it, only when the type code and the class
/// agree.
void applyFormat(TField *field, TFieldType code, const QString &format)
{
    // The code may come from the saved value and not from the database, so it can disagree with
    // the column's class. A date code on a text column fails the cast below and its format is
    // dropped. Text takes the format as an edit mask, a Boolean as its pair of display values,
    // numbers and dates as a display format.
    switch (code) {
    case ftString:
        if (qobject_cast<TStringField *>(field))
            field->SetEditMask(format);
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
        if (qobject_cast<TNumericField *>(field))
            field->SetDisplayFormat(format);
        break;
    case ftBoolean:
        if (auto *flag = qobject_cast<TBooleanField *>(field))
            flag->SetDisplayValues(format);
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        if (qobject_cast<TDateTimeField *>(field))
            field->SetDisplayFormat(format);
        break;
    default:
        break;
    }
}

bool ownsColumn(TkqbShow show)
{
    // The test depends on the order of the enumerators: whatever lies between kqbShow and
    // kqbShowAverage takes a result column. An enumerator added in that range shifts the matching
    // done in FormatResultColumns.
    return (show >= kqbShow && show <= kqbShowAverage) || show == kqbShowList;
}

} // namespace

void TkqbBriskQuery::FormatResultColumns(TDataSet &result) const
{
    const TkqbQuery *step = GetQueries(0);
    if (!step)
        return;
    QStringList aliases;
    step->ListValues(aliases);
    int column = 0;
    for (const QString &alias : std::as_const(aliases)) {
        // Finds the first value not marked deleted that carries the alias, since ListValues hands
        // over names and not the values themselves.
        const TkqbQueryValue *value = nullptr;
        for (const TkqbQueryValue *candidate : step->fValues) {
            if (!candidate->IsDeleted && candidate->ValueAlias() == alias) {
                value = candidate;
                break;
            }
        }
        // A value that owns no column is skipped without advancing the column counter. With values
        // A, B and C of which B is hidden, A takes column 0 and C takes column 1.
        if (!value || !ownsColumn(value->Show()))
            continue;
        // A typed statement may return fewer columns than the step has shown values; the values
        // left over are ignored.
        if (column >= result.FieldCount())
            break;
        TField *field = result.Fields()[column++];
        field->SetDisplayLabel(value->ValueAlias());
        // A width of zero or less leaves the field's own width in place.
        if (value->Width() > 0)
            field->SetDisplayWidth(value->Width());
        field->SetAlignment(value->Alignment());
        // Only the low seven bits of the value's type count. When they are zero the field's own
        // type is used instead. The result goes into Tag, and both the default format and
        // applyFormat go by it.
        const int code = int(value->DataType()) & 0x7F;
        field->SetTag(code != 0 ? code : int(field->DataType()));
        const TFieldType type = TFieldType(field->Tag());
        const QString format =
            IsBlank(value->Format()) ? defaultFormat(type, fDataModel.data()) : value->Format();
        applyFormat(field, type, format);
    }
}

namespace {

/// Builds the first step's statement into the query's fSQL (with its filter descriptions);
/// false when the build was refused (the generator has said why). Raises what the generator
/// raises.
bool buildStatement(TkqbBriskQuery &query, TDatabase &database)
{
    TkqbQuery *step = query.GetQueries(0);
    if (!step)
        step = query.AddQuery(QStringLiteral("Step 1"));
    querytool::SqlGenerator generator;
    generator.Query = step;
    generator.Model = query.DataModel();
    generator.DatabaseName = query.DatabaseName;
    generator.FileName = query.FileName;
    generator.DisplayParams = query.DisplayParams;
    // Both callers run CheckConnected before they come here, so the version is asked of a
    // connected database.
    generator.FirebirdVersion = database.GetFBVersion();
    // A query keeps the names the model had when it was saved: a column the database
    // has dropped since is re-mapped by the user, not sent to the engine.
    QHash<QString, QSet<QString>> columns;
    // The column check needs a TkqbDataModel to ask. With another kind of model FieldExists stays
    // unset.
    if (auto *bound = qobject_cast<TkqbDataModel *>(query.DataModel())) {
        // The function refers to the local columns map, so it may be called only while
        // buildStatement runs, as BuildQuery does.
        generator.FieldExists = [bound, &columns](const TkqbTable &table, const TkqbField &field) {
            const QString name = table.TableName().toUpper();
            // The map keeps the column names of each table after the first look-up, so further
            // fields of that table cost no catalogue read. Upper case on both sides makes "Orders"
            // and "ORDERS" the same.
            auto found = columns.find(name);
            if (found == columns.end()) {
                QSet<QString> names;
                bool isProcedure = false;
                const QString databaseName = table.GetDatabaseName();
                // For a table the catalogue does not list, the empty set is stored, so each of its
                // fields counts as missing.
                if (bound->CatalogueLists(databaseName, name, isProcedure)) {
                    for (const TkqbColumnDef &column :
                         bound->GetEmptyDataSet(databaseName, name, isProcedure))
                        names.insert(column.Name.toUpper());
                }
                found = columns.insert(name, names);
            }
            return found->contains(field.FieldName().toUpper());
        };
    }
    // After a refusal the query keeps the statement and filter descriptions of its previous build.
    if (!generator.BuildQuery())
        return false;
    query.fSQL = generator.fSQL;
    query.fFilterDisplayList = generator.fFilterDisplayList;
    query.fFilterDisplayUserList = generator.fFilterDisplayUserList;
    return true;
}

} // namespace

bool TkqbBriskQuery::BuildSQL(TkqbBriskQuery &query)
{
    if (!query.ValidateComponents())
        return false;
    try {
        // The TQuery is never opened; it serves to find the TDatabase behind DatabaseName.
        TQuery probe;
        probe.SetDatabaseName(query.DatabaseName);
        TDatabase *database = probe.Database();
        if (!database)
            throw EkqbError(
                QStringLiteral("Error: The %1 database is not known").arg(query.DatabaseName));
        database->CheckConnected();
        return buildStatement(query, *database);
    } catch (const std::exception &error) {
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
}

bool TkqbBriskQuery::RunQuery(TkqbBriskQuery &query)
{
    // A report the program hands its rows has no data model and nothing to build.
    if (!query.fDataModel && query.fDataQuery && !query.UserSQL)
        return true;
    if (!query.ValidateComponents())
        return false;
    // The flag is cleared as it is read, so typed SQL is good for one run even if that run fails.
    // A failed validation above returns earlier and leaves it set.
    const bool typed = std::exchange(query.UserSQL, false);
    try {
        auto result = std::make_unique<TQuery>();
        result->SetDatabaseName(query.DatabaseName);
        TDatabase *database = result->Database();
        if (!database)
            throw EkqbError(
                QStringLiteral("Error: The %1 database is not known").arg(query.DatabaseName));
        database->CheckConnected();
        if (!typed && !buildStatement(query, *database))
            return false;
        const QString sql = query.fSQL.join(QStringLiteral("\r\n"));
        // Typed or built, the statement only reads: the engine must call it a SELECT, and it
        // reads in a read-only transaction of its own, never in one that writes.
        if (database->CurrentTransaction())
            throw EkqbError(
                QStringLiteral("Error: A query cannot run while changes are being saved"));
        if (!IsSelectStatement(database, sql))
            throw EkqbError(QStringLiteral("Error: Only a SELECT statement can run as a query"));
        // fDataQuery points at fResultRows, which reads from fResult, so they are released in that
        // order. Refusals before this point keep the previous rows; a failure after it leaves the
        // query with no result.
        query.SetDataQuery(nullptr);
        query.fResultRows.reset();
        query.fResult.reset();
        result->SQL().SetText(sql);
        result->Open();
        // The fields have to exist before they can be formatted, so this comes after Open. The
        // result is still held locally: if opening or formatting raises, it is destroyed and never
        // becomes fResult.
        query.FormatResultColumns(*result);
        query.fResult = std::move(result);
        query.fResultRows = std::make_unique<reportwriter::DataSetRows>(query.fResult.get());
        query.SetDataQuery(query.fResultRows.get());
    } catch (const std::exception &error) {
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    // A result without columns gives false although its rows have already been set.
    return query.fResult->FieldCount() > 0;
}

void TkqbBriskQuery::AdoptResult(std::unique_ptr<TDataSet> result)
{
    // Same release order as in RunQuery: pointer, rows, dataset. A null result simply leaves the
    // query without rows. Labels and formats are not applied here, so FormatResultColumns is a
    // separate call.
    SetDataQuery(nullptr);
    fResultRows.reset();
    fResult = std::move(result);
    if (fResult) {
        fResultRows = std::make_unique<reportwriter::DataSetRows>(fResult.get());
        SetDataQuery(fResultRows.get());
    }
}

bool TkqbBriskQuery::ExportRecords(const QString &fileName, TkqbExportType fileType,
                                   bool fieldNames, bool showResult)
{
    // The leading :: is needed, because inside the class the plain name finds this member and not
    // the free function that takes a dataset.
    return ::ExportRecords(fResult.get(), fileName, fileType, fieldNames, showResult);
}

bool TkqbBriskQuery::ExportTable(QString &tableName, TkqbExportType tableType, bool showResult)
{
    // Without a data model this is false and nothing is written. tableName is passed on by
    // reference, so ExportQuery can change the caller's string.
    return fDataModel && fDataModel->ExportQuery(fResult.get(), tableName, tableType, showResult);
}

bool TkqbBriskQuery::ExportReport(const QString &, const QString &)
{
    return false;
}

namespace {

// The query's writers as the export dialog sees them.
class QueryExportTarget : public IkqbExportTarget
{
public:
    // Keeps a reference and owns nothing, so the target must not outlive the query.
    // ShowExportDialog creates it on the stack for the length of one call.
    explicit QueryExportTarget(TkqbBriskQuery &query) : m_query(query) {}
    TkqbModel *ExportModel() const override { return m_query.DataModel(); }
    bool ExportRecords(const QString &fileName, TkqbExportType fileType, bool fieldNames,
                       bool showResult) override
    {
        return m_query.ExportRecords(fileName, fileType, fieldNames, showResult);
    }
    bool ExportTable(QString &tableName, TkqbExportType tableType, bool showResult) override
    {
        return m_query.ExportTable(tableName, tableType, showResult);
    }
    bool ExportReport(const QString &fileName, const QString &password) override
    {
        // Goes through the virtual method, so a derived component that can write an archive does
        // so from the same dialog.
        return m_query.ExportReport(fileName, password);
    }

private:
    TkqbBriskQuery &m_query;
};

} // namespace

bool TkqbBriskQuery::ShowExportDialog()
{
    QueryExportTarget target(*this);
    return ::ShowExportDialog(target);
}

QString TkqbBriskQuery::QueryFileName(const QString &fileName, bool isReport)
{
    // Looks at the last part of the path alone: "v1.2/sales" becomes "v1.2/sales.kqb" for a query,
    // while "sales.txt" keeps its name.
    if (QFileInfo(fileName).fileName().contains(u'.'))
        return fileName;
    return fileName + (isReport ? QStringLiteral(".kzw") : QStringLiteral(".kqb"));
}

bool TkqbBriskQuery::LoadFromFile(const QString &fileName)
{
    if (IsBlank(fileName))
        return false;
    if (!QFileInfo::exists(fileName)) {
        MsgBox(QStringLiteral("Error: The ") + fileName + QStringLiteral(" file does not exist"),
               mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    QFile file(fileName);
    // A query file is a few kilobytes; anything near the reader's limit is refused unread.
    if (file.size() > qint64(querytool::ObjectTextMaxLength) * 4) {
        MsgBox(QStringLiteral("Error: The %1 file is too large to be a query").arg(fileName),
               mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(QStringLiteral("Error: The %1 file could not be read: %2")
                   .arg(fileName, file.errorString()),
               mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    QString text;
    try {
        // Bytes that cannot be decoded raise ETextFileEncoding, which ends in a message before
        // anything in this component has changed.
        text = DecodeTextFile(file.readAll());
    } catch (const ETextFileEncoding &e) {
        MsgBox(
            QStringLiteral("Error: The %1 file could not be read: %2").arg(fileName, e.Message()),
            mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    if (!readQueryText(text, fileName))
        return false;
    // Set after a successful read, so a failed load keeps the name of the file loaded before.
    FileName = fileName;
    return true;
}

bool TkqbBriskQuery::OpenFileItems(const QString &fileName)
{
    // The step is emptied before the lines are looked at, so a refusal below leaves it empty,
    // unlike LoadFromFile, which keeps the old contents when the text cannot be read.
    if (TkqbQuery *step = GetQueries(0)) {
        step->ClearTables();
        step->ClearJoins();
        step->ClearValues();
    }
    if (FileItems.isEmpty())
        return false;
    if (IsBlank(FileItems.first())) {
        MsgBox(QStringLiteral("Error: The first line of the report is blank"), mtError,
               TMsgDlgButtons(mbOK));
        return false;
    }
    // A quick test on the text of the first line; readQueryText checks the class of the object
    // that was really read. The fileName argument is passed to the reader and does not change
    // FileName.
    if (!FileItems.first().contains(QStringLiteral("TkqbBriskQuery"))) {
        MsgBox(QStringLiteral("Error: Invalid file type"), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return readQueryText(FileItems.join(QStringLiteral("\r\n")), fileName);
}

bool TkqbBriskQuery::readQueryText(const QString &text, const QString &fileName)
{
    // The reader has to know the classes and enumeration names before it meets them in the text,
    // so registration comes first. Repeating it for each file is harmless.
    RegisterKqbBriskQueryClasses();
    try {
        // The text is read into a separate component without a parent. A syntax error or a wrong
        // root class therefore raises before this component's steps are touched.
        std::unique_ptr<QObject> read(querytool::ReadObjectText(text, nullptr, fileName));
        const auto *loaded = qobject_cast<const TkqbBriskQuery *>(read.get());
        if (!loaded)
            throw EkqbError(QStringLiteral("Error: Invalid file type"));
        // Assign leaves the first step alone when its source has none, so without this clearing
        // the tables of the previous query could remain.
        if (TkqbQuery *step = GetQueries(0)) {
            step->ClearTables();
            step->ClearJoins();
            step->ClearValues();
        }
        // The loaded component is destroyed when the try block ends, so Assign must copy what it
        // takes and keep no pointers into it.
        Assign(loaded);
    } catch (const std::exception &error) {
        MsgBox(QString::fromUtf8(error.what()), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

QString TkqbBriskQuery::SaveToText() const
{
    // Text that ends in a line break splits into a last empty entry: "a", "b" and "" for two
    // lines. That entry is dropped so that CorrectFileItems gets real lines only, and the closing
    // break is added again at the end.
    QStringList lines = querytool::WriteObjectText(this).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    CorrectFileItems(lines);
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TkqbBriskQuery::SaveToFile(const QString &fileName)
{
    if (IsBlank(fileName))
        return false;
    const QString name = QueryFileName(fileName, IsReport);
    const QByteArray text = SaveToText().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed or short
    // write leaves an existing file as it was. The size compared is that of the UTF-8 bytes, not
    // of the characters.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        MsgBox(QStringLiteral("Error: The %1 file could not be written: %2")
                   .arg(name, file.errorString()),
               mtInformation, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

void TkqbBriskQuery::Loaded()
{
    TComponent::Loaded();
    // A file may hold no step at all; the methods that work on the first step then still find one.
    if (fQueries.isEmpty())
        AddQuery(QStringLiteral("Step 1"));
    // Must run before the lines below, while DateOrder and DateSeparator still hold what the file
    // said. Once they are overwritten with this machine's settings the difference can no longer be
    // seen.
    translateLoadedDates();
    DateOrder = GetDateOrder();
    DateSeparator = FormatSettings.DateSeparator;
    DecimalSeparator = FormatSettings.DecimalSeparator;
    // Replaces the version read from the file, so a query saved again carries this one.
    Version = QStringLiteral("4.0 rev E2");
}

void TkqbBriskQuery::translateLoadedDates()
{
    // The first character of the stored separator is what counts, and a file without one is taken
    // to use this machine's.
    const QString separator =
        DateSeparator.isEmpty() ? QString(FormatSettings.DateSeparator) : DateSeparator.left(1);
    if (DateOrder == GetDateOrder() && separator == QString(FormatSettings.DateSeparator))
        return;
    TkqbQuery *step = GetQueries(0);
    if (!step)
        return;
    // These words stand in filters in place of a date and are kept as written. The comparison is
    // case-sensitive.
    static const QStringList keep{QStringLiteral("BLANK"), QStringLiteral("TODAY"),
                                  QStringLiteral("TOMORROW"), QStringLiteral("YESTERDAY")};
    for (TkqbQueryValue *value : step->fValues) {
        if (value->IsDeleted || (value->DataType() != ftDate && value->DataType() != ftDateTime))
            continue;
        for (TkqbQueryFilter *filter : value->fFilters) {
            if (filter->IsDeleted)
                continue;
            // A filter holds its values separated by "|", and empty parts are dropped.
            QStringList values = filter->Filter().split(u'|', Qt::SkipEmptyParts);
            for (QString &text : values) {
                // Besides the fixed words, a text containing "[" is passed through unchanged.
                if (keep.contains(text) || text.contains(u'['))
                    continue;
                const QString translated = TranslateDate(text, separator, DateOrder);
                // When the translation comes back blank the original text stays, so a value that
                // cannot be read as a date is not lost.
                if (!IsBlank(translated))
                    text = translated;
            }
            // Each value gets a "|" after it, the last one included: "TODAY||BLANK" is stored as
            // "TODAY|BLANK|". A filter without values ends up empty.
            QString rebuilt;
            for (const QString &text : std::as_const(values))
                rebuilt += text + u'|';
            filter->SetFilter(rebuilt);
        }
    }
}

QList<QObject *> TkqbBriskQuery::StreamChildren() const
{
    QList<QObject *> children;
    for (TkqbQuery *query : fQueries) {
        // Steps marked deleted are left out of the file but stay in fQueries, so they still count
        // in GetQueryCount and keep their index.
        if (!query->IsDeleted)
            children.append(query);
    }
    return children;
}

QStringList TkqbBriskQuery::AlwaysStored() const
{
    // If these were missing from a file, the values the constructor took from the reading machine
    // would stand. translateLoadedDates would then see no difference and leave dates from another
    // order as they were.
    return {QStringLiteral("DateOrder"), QStringLiteral("DateSeparator"),
            QStringLiteral("DecimalSeparator")};
}

void TkqbBriskQuery::LoadQuery(TkqbQuery *query)
{
    // Takes over a step created elsewhere: from here on fQueries owns it and the destructor
    // deletes it, just as for a step made by AddQuery.
    query->fParent = this;
    fQueries.append(query);
}

void RegisterKqbBriskQueryClasses()
{
    RegisterKqbClasses();
    RegisterKqbPageEnums();
    querytool::ObjectTextClasses::Register<TkqbBriskQuery>();
}

void RegisterKqbPageEnums()
{
    RegisterKqbEnums();
    RegisterKzwGraphics();
    using querytool::ObjectTextEnums::Register;
    // The names are given without values, so their positions must follow the enumeration:
    // kqbPageCustom is 0 and kqbA10, the tenth, is 9. A new page size has to be added at the same
    // place in both.
    Register<TkqbPageSize>({"kqbPageCustom", "kqbPageLetter", "kqbPageLegal", "kqbPageTabloid",
                            "kqbPageA3", "kqbPageA4", "kqbPageA5", "kqbPageMini", "kqbUSFanFold",
                            "kqbA10"});
    Register<TkqbPageOrientation>({"kqbPagePortrait", "kqbPageLandscape"});
    // Files this program wrote before the names above were settled.
    using querytool::ObjectTextEnums::RegisterOldNames;
    RegisterOldNames<TkqbPageSize>({{QStringLiteral("kqbPageFanfold"), kqbUSFanFold},
                                    {QStringLiteral("kqbPageEnvelope10"), kqbA10}});
    RegisterOldNames<TkqbPageOrientation>({{QStringLiteral("kqbPortrait"), kqbPagePortrait},
                                           {QStringLiteral("kqbLandscape"), kqbPageLandscape}});
}

int CalcPixels(int value)
{
    // Multiplying first keeps the precision: 10 at 120 pixels per inch gives 1200 / 96 = 12, while
    // 10 / 96 would already be 0. Fractions are cut off, so 5 gives 6 and not 6.25.
    return value * zbvPixelsPerInch / 96;
}

void SetDefaultFont(TkzwFont *font, int size)
{
    if (!font)
        return;
    font->Color = clBlack;
    font->Name = QStringLiteral("Arial");
    font->SetSize(size);
    font->Style = size > 13 ? TFontStyles(fsBold) : TFontStyles();
}

namespace {

// Shared by all query components and built on first use, like the runner above.
std::function<bool(TkqbBriskQuery &)> &setupDialog()
{
    static std::function<bool(TkqbBriskQuery &)> dialog;
    return dialog;
}

} // namespace

void TkqbBriskQuery::SetSetupDialog(std::function<bool(TkqbBriskQuery &query)> dialog)
{
    setupDialog() = std::move(dialog);
}

bool TkqbBriskQuery::ShowSetup()
{
    // The first test is needed because calling an empty std::function throws
    // std::bad_function_call.
    return setupDialog() && setupDialog()(*this);
}
