/*
 * Holds a data model of databases, tables, fields and joins together with the SQL settings of one
 * database type, and saves and loads it as object text. Tables keep their database as an index
 * into the model's name list, so a table needs its parent set before its database name can be
 * stored. Children attach themselves to their parent through ReadState. Searches by name or index
 * either raise or return -1 or null, depending on ShowError. Help and about windows are reached
 * through replaceable functions, and nothing opens until those are set.
 */
#include "querytool/core/kqbDataModelClasses.h"

#include "platform/core/EnvironmentService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbQuery.h"
#include "querytool/core/kqbUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// The static lives inside the function, so it is built on first use and is ready even if another
// file's static initialisation calls SetHelpViewer. Returning a reference lets the setter replace
// it.
TkqbHelpViewer &helpViewer()
{
    static TkqbHelpViewer viewer;
    return viewer;
}

std::function<void(TkqbModel *)> &aboutWindow()
{
    static std::function<void(TkqbModel *)> window;
    return window;
}

} // namespace

// ---- TkqbDataModelField ----------------------------------------------------------------------

TkqbDataModelField::TkqbDataModelField(QObject *AOwner) : TkqbField(AOwner) {}

// The object hands itself to its parent: a field is accepted by a table only, and any other
// parent, or none, gives false and leaves the field unattached.
bool TkqbDataModelField::ReadState(QObject *parent)
{
    auto *table = qobject_cast<TkqbDataModelTable *>(parent);
    if (!table)
        return false;
    table->LoadField(this);
    return true;
}

// ---- TkqbDataModelTable ----------------------------------------------------------------------

TkqbDataModelTable::TkqbDataModelTable(QObject *AOwner) : TkqbTable(AOwner) {}

TkqbDataModelTable::~TkqbDataModelTable()
{
    // The list is emptied before the fields are deleted, so nothing running in their destructors
    // can find a half-deleted field through this table.
    qDeleteAll(std::exchange(fFields, {}));
}

// Null when the table has no parent or the parent is not a TkqbModel; both database name methods
// test for that.
TkqbModel *TkqbDataModelTable::Model() const
{
    return qobject_cast<TkqbModel *>(fParent);
}

// A field marked deleted keeps its slot and is still returned by index; only the searches by name
// and alias pass over it.
TkqbField *TkqbDataModelTable::GetFields(int index) const
{
    return IsFieldIndex(index) ? fFields.at(index) : nullptr;
}

// The former pointer is overwritten, not deleted, so the caller remains responsible for it. The
// new field is deleted with the table.
void TkqbDataModelTable::SetFields(int index, TkqbField *field)
{
    if (IsFieldIndex(index))
        fFields[index] = field;
}

QString TkqbDataModelTable::GetDatabaseName() const
{
    const TkqbModel *model = Model();
    return model ? model->GetDatabases(fDatabaseName) : QString();
}

void TkqbDataModelTable::SetDatabaseName(const QString &name)
{
    if (name.isEmpty())
        throw EkqbError(QStringLiteral("Error: Database Name cannot be blank."));
    // The stored value is an index, and GetDatabaseIndex adds the name to the model when it is
    // new. Without a model there is no list to point into, so the call changes nothing.
    if (TkqbModel *model = Model())
        fDatabaseName = model->GetDatabaseIndex(name);
}

bool TkqbDataModelTable::IsFieldIndex(int index) const
{
    if (index >= 0 && index <= GetFieldCount() - 1)
        return true;
    // ShowError decides how a miss is reported: raised when it is set, otherwise returned as a
    // value the caller must test. The two searches below follow the same rule with -1.
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Field Index [%1] does not exist").arg(index));
    return false;
}

int TkqbDataModelTable::GetFieldNameIndex(const QString &name) const
{
    for (int i = 0; i < fFields.size(); ++i) {
        if (!fFields.at(i)->IsDeleted && SameText(fFields.at(i)->FieldName(), name))
            return i;
    }
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Field Name [%1] does not exist").arg(name));
    return -1;
}

int TkqbDataModelTable::GetFieldAliasIndex(const QString &alias) const
{
    for (int i = 0; i < fFields.size(); ++i) {
        if (!fFields.at(i)->IsDeleted && SameText(fFields.at(i)->FieldAlias(), alias))
            return i;
    }
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Field Alias [%1] does not exist").arg(alias));
    return -1;
}

// Turns the -1 of a failed search into null. With ShowError set the search raises instead and this
// test is not reached.
TkqbField *TkqbDataModelTable::Field(const QString &alias) const
{
    const int index = GetFieldAliasIndex(alias);
    return index < 0 ? nullptr : fFields.at(index);
}

TkqbField *TkqbDataModelTable::FieldByName(const QString &name) const
{
    const int index = GetFieldNameIndex(name);
    return index < 0 ? nullptr : fFields.at(index);
}

// From here on the table owns the field, because its destructor deletes whatever is in the list.
void TkqbDataModelTable::LoadField(TkqbField *field)
{
    AttachReadObject([&] {
        field->fParent = this;
        fFields.append(field);
    });
}

int TkqbDataModelTable::CreateField(const QString &fieldName, const QString &fieldAlias,
                                    TFieldType dataType, int dataSize)
{
    // The unique_ptr frees the field if one of the setters raises; release passes it to the list,
    // which owns it from then on. The returned index is that of the new last entry. Aliases are
    // not compared with existing ones here, so a duplicate is the caller's concern.
    auto field = std::make_unique<TkqbDataModelField>();
    field->fParent = this;
    field->SetFieldName(fieldName);
    field->SetFieldAlias(fieldAlias);
    field->SetDataType(dataType);
    field->SetDataSize(dataSize);
    fFields.append(field.release());
    return int(fFields.size()) - 1;
}

bool TkqbDataModelTable::ReadState(QObject *parent)
{
    auto *model = qobject_cast<TkqbModel *>(parent);
    if (!model)
        return false;
    model->LoadTable(this);
    return true;
}

QList<QObject *> TkqbDataModelTable::StreamChildren() const
{
    QList<QObject *> children;
    // Fields marked deleted are left out, so they are not passed on as children although they
    // still hold their slot in the list.
    for (TkqbField *field : fFields) {
        if (!field->IsDeleted)
            children << field;
    }
    return children;
}

// ---- TkqbAbout -------------------------------------------------------------------------------

void TkqbAbout::SetHelpFile(const QString &value)
{
    // This exact name is ignored and the present setting stays. Any other value is stored, and a
    // blank one makes HelpRequest fall back to its built-in pair of names.
    if (value == u"QXVUSER.CHM")
        return;
    m_helpFile = value;
}

// ---- TkqbModel -------------------------------------------------------------------------------

TkqbModel::TkqbModel(QObject *AOwner)
    : TkqbSchema(AOwner), m_about(new TkqbAbout(this)), m_display(new TkqbDisplay(this))
{
    // Gives every SQL setting a starting value, taken from the default case of loadPresets.
    SetDatabaseType(kqbUnknown);
}

// Clearing has to happen in this destructor: once it has finished, the object no longer counts as
// a TkqbModel and the cast in TkqbDataModelTable::Model() would give null.
TkqbModel::~TkqbModel()
{
    // The tables ask the model for their database names while they go.
    ClearTables();
    ClearJoins();
}

// While a model is being read, SetDatabaseType loads no presets, so a setting absent from the text
// would keep the constructor's value. An MSSQL model without NameQuote, for example, would come
// back with double quotes instead of brackets.
QStringList TkqbModel::AlwaysStored() const
{
    return {QStringLiteral("AutoJoin"),     QStringLiteral("AliasAs"),
            QStringLiteral("AliasByTable"), QStringLiteral("BooleanQuote"),
            QStringLiteral("DatabaseType"), QStringLiteral("NameQuote"),
            QStringLiteral("StringQuote"),  QStringLiteral("GroupBySelect"),
            QStringLiteral("JoinMethod"),   QStringLiteral("OrderByAlias"),
            QStringLiteral("VerifyNames")};
}

// Choosing a type overwrites the individual SQL settings, so own values have to be set after it.
// During reading the presets are skipped, as they would replace values already taken from the
// text.
void TkqbModel::SetDatabaseType(TkqbDatabase value)
{
    if (!ComponentState().testFlag(csReading))
        loadPresets(value);
    m_databaseType = value;
}

// Builds the pattern from the local day order and separator: order 1 with "." gives "dd.mm.yyyy",
// order 2 puts the year first, and anything else puts the month first.
QString LocalDateFormat()
{
    const QString sep(FormatSettings.DateSeparator);
    switch (GetDateOrder()) {
    case 1:
        return QStringLiteral("dd") + sep + QStringLiteral("mm") + sep + QStringLiteral("yyyy");
    case 2:
        return QStringLiteral("yyyy") + sep + QStringLiteral("mm") + sep + QStringLiteral("dd");
    default:
        return QStringLiteral("mm") + sep + QStringLiteral("dd") + sep + QStringLiteral("yyyy");
    }
}

void TkqbModel::loadPresets(TkqbDatabase database)
{
    // The rows below are filled by position, so a member added or moved here means changing every
    // row in the same way.
    struct Preset
    {
        bool aliasAs, aliasByTable;
        TkqbQuoteType booleanQuote, nameQuote, stringQuote;
        const char *dateFormat; // nullptr: local date; "/": literal slashes
        const char *dateQuote;
        bool groupBySelect;
        TkqbJoinMethod joinMethod;
        bool orderByAlias, verifyNames;
    };
    static const char *const local = nullptr;
    static const char slashes[] = "/";
    // Called on the spot, so that each case can return a complete row and a type without a row of
    // its own falls to the default.
    const auto preset = [&]() -> Preset {
        switch (database) {
        case kqbAccess:
            return {true,           false, kqbQuoteNone, kqbQuoteBracket,
                    kqbQuoteSingle, local, "#",          true,
                    kqbJoinFrom,    false, true};
        case kqbAdvantage:
            return {false,          false,        kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteSingle, "yyyy-mm-dd", "'",          false,
                    kqbJoinWhere,   false,        true};
        case kqbAnywhere:
            return {false,          false, kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, local, "\"",         false,
                    kqbJoinFrom,    false, true};
        case kqbApollo:
            return {true,    false, kqbQuoteSingle, kqbQuoteBracket, kqbQuoteDouble,
                    slashes, "#",   true,           kqbJoinFrom,     false,
                    true};
        case kqbBtrieve:
            return {false,          false, kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, local, "\"",         true,
                    kqbJoinWhere,   false, true};
        case kqbDB2:
            return {false,          false, kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, local, "'",          false,
                    kqbJoinFrom,    true,  true};
        case kqbDBISAM:
            return {false,          false,   kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, slashes, "\"",         true,
                    kqbJoinFrom,    true,    true};
        case kqbFlashFiler:
            return {true,           false,        kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteSingle, "yyyy-mm-dd", "DATE';'",    true,
                    kqbJoinWhere,   true,         true};
        case kqbInformix:
            return {false,          false, kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, local, "\"",         false,
                    kqbJoinMixed,   false, true};
        case kqbInterBase:
            return {false, false, kqbQuoteNone, kqbQuoteNone, kqbQuoteSingle, local,
                    "\"",  false, kqbJoinFrom,  false,        false};
        // Read by position: AS before aliases, no aliasing by table, booleans unquoted, names in
        // brackets, strings in single quotes, the local date between single quotes, GroupBySelect
        // on, joins in From, no ordering by alias, names verified.
        case kqbMSSQL:
            return {true,           false, kqbQuoteNone, kqbQuoteBracket,
                    kqbQuoteSingle, local, "'",          true,
                    kqbJoinFrom,    false, true};
        case kqbOracle:
            return {false,
                    false,
                    kqbQuoteNone,
                    kqbQuoteDouble,
                    kqbQuoteSingle,
                    "dd-mmm-yyyy",
                    "TO_DATE(';', 'dd-mon-yyyy')",
                    false,
                    kqbJoinWhere,
                    false,
                    true};
        case kqbSybase:
            return {true,           false, kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, local, "\"",         true,
                    kqbJoinFrom,    false, true};
        case kqbTurboDB:
            return {true,           false,   kqbQuoteNone, kqbQuoteDouble,
                    kqbQuoteDouble, slashes, "\"",         true,
                    kqbJoinFrom,    true,    true};
        case kqbXQuery:
            return {false,          false,   kqbQuoteNone, kqbQuoteBracket,
                    kqbQuoteDouble, slashes, "#",          true,
                    kqbJoinFrom,    true,    true};
        default: // unknown, dBase, Paradox
            return {true,    true, kqbQuoteDouble, kqbQuoteDouble, kqbQuoteDouble,
                    slashes, "\"", false,          kqbJoinFrom,    true,
                    true};
        }
    }();
    AliasAs = preset.aliasAs;
    AliasByTable = preset.aliasByTable;
    BooleanQuote = preset.booleanQuote;
    NameQuote = preset.nameQuote;
    StringQuote = preset.stringQuote;
    const QString localDate = LocalDateFormat();
    // The comparison with slashes is one of addresses, not of text, so a row must use that array
    // itself and not a literal "/". The slashes are quoted in the pattern because a bare one
    // stands for the local date separator in Delphi formats.
    if (!preset.dateFormat)
        DateFormat = localDate;
    else if (preset.dateFormat == slashes)
        DateFormat = QStringLiteral("mm\"/\"dd\"/\"yyyy");
    else
        DateFormat = QString::fromLatin1(preset.dateFormat);
    // Built on the local date even where DateFormat is a fixed pattern; only InterBase gets a time
    // part.
    DateTimeFormat = database == kqbInterBase ? localDate + QStringLiteral(" hh:nn:ss") : localDate;
    DateQuote = QString::fromLatin1(preset.dateQuote);
    GroupBySelect = preset.groupBySelect;
    JoinMethod = preset.joinMethod;
    OrderByAlias = preset.orderByAlias;
    VerifyNames = preset.verifyNames;
}

// Tables hold the index and not the name, so changing an entry renames the database for each table
// that points to it. An index out of range is ignored.
void TkqbModel::SetDatabases(int index, const QString &name)
{
    if (index >= 0 && index < fDatabases.size())
        fDatabases[index] = name;
}

// Never fails: an unknown name is appended. The comparison ignores case, so "Sales" and "SALES"
// share one entry, which keeps the spelling that came first.
int TkqbModel::GetDatabaseIndex(const QString &name)
{
    for (int i = 0; i < fDatabases.size(); ++i) {
        if (SameText(fDatabases.at(i), name))
            return i;
    }
    fDatabases << name;
    return int(fDatabases.size()) - 1;
}

int TkqbModel::CreateTable(const QString &databaseName, const QString &tableName,
                           const QString &tableAlias, bool hasParams)
{
    QString alias = tableAlias;
    if (!alias.isEmpty()) {
        // Finding nothing is the good outcome here, so the search runs with errors off and reports
        // -1. An alias already in use raises whatever ShowError says, since this test stands
        // before the try.
        if (WithoutErrors(*this, [&] { return GetTableAliasIndex(alias); }) >= 0)
            throw EkqbError(QStringLiteral("Error: Table Alias [%1] already exists.").arg(alias));
    } else {
        alias = GetUniqueTableAlias(tableName);
    }
    auto table = std::make_unique<TkqbDataModelTable>();
    // Must come before SetDatabaseName, which reaches the model's name list through the parent. If
    // a setter raises, for instance on a blank database name, the unique_ptr frees the table and
    // the model's table list is unchanged.
    table->fParent = this;
    try {
        table->SetTableAlias(alias);
        table->SetTableName(tableName);
        table->SetDatabaseName(databaseName);
        table->SetHasParams(hasParams);
    } catch (const Exception &) {
        if (ShowError)
            throw;
        return -1;
    }
    fTables.append(table.release());
    return int(fTables.size()) - 1;
}

bool TkqbModel::RenameField(int tableIndex, int fieldIndex, const QString &newAlias)
{
    TkqbTable *table = GetTables(tableIndex);
    TkqbField *field = table ? table->GetFields(fieldIndex) : nullptr;
    if (!field)
        return false;
    const QString oldAlias = field->FieldAlias();
    if (newAlias == oldAlias)
        return true;
    // A change of case only, such as "name" to "Name", skips the search, because it ignores case
    // and would find the field itself.
    if (!SameText(newAlias, oldAlias) &&
        WithoutErrors(*table, [&] { return table->GetFieldAliasIndex(newAlias); }) >= 0)
        throw EkqbError(QStringLiteral("Error: Field Alias [%1] already exists").arg(newAlias));
    field->SetFieldAlias(newAlias);
    const QString tableAlias = table->TableAlias();
    // Joins refer to tables and fields by alias, so the new alias has to be carried into the joins
    // of this table. The old one was copied before the change to be compared here.
    for (TkqbJoin *join : std::as_const(fJoins)) {
        if (join->IsDeleted)
            continue;
        const bool left = SameText(join->GetLeftTableAlias(), tableAlias);
        if (!left && !SameText(join->GetRightTableAlias(), tableAlias))
            continue;
        for (TkqbJoinField *pair : std::as_const(join->fFields)) {
            if (pair->IsDeleted)
                continue;
            if (left && SameText(pair->GetLeftFieldAlias(), oldAlias)) {
                pair->SetLeftFieldAlias(newAlias);
                break;
            }
            if (!left && SameText(pair->GetRightFieldAlias(), oldAlias)) {
                pair->SetRightFieldAlias(newAlias);
                break;
            }
        }
    }
    return true;
}

void TkqbModel::Assign(const QObject *source)
{
    const auto *from = qobject_cast<const TkqbModel *>(source);
    if (!from)
        return;
    // Cleared before the base class copies, because tables hold indexes into this list; clearing
    // it afterwards would leave those indexes pointing at nothing.
    fDatabases.clear();
    TkqbSchema::Assign(source);
    // Set directly, as SetDatabaseType would load presets. The source's settings follow one by
    // one, since they may differ from the preset of its type.
    m_databaseType = from->m_databaseType;
    AliasAs = from->AliasAs;
    AliasByTable = from->AliasByTable;
    BooleanQuote = from->BooleanQuote;
    NameQuote = from->NameQuote;
    StringQuote = from->StringQuote;
    DateFormat = from->DateFormat;
    DateTimeFormat = from->DateTimeFormat;
    DateQuote = from->DateQuote;
    GroupBySelect = from->GroupBySelect;
    JoinMethod = from->JoinMethod;
    OrderByAlias = from->OrderByAlias;
    VerifyNames = from->VerifyNames;
}

// A file name without a dot gets the extension, so "sales" becomes "sales.kdm" while "sales.old"
// stays. A blank name gives false without a message; a failed write shows one.
bool TkqbModel::SaveToFile(const QString &fileName)
{
    if (IsBlank(fileName))
        return false;
    QString name = fileName;
    // Only the file's own name decides: a dot in a folder name is no extension.
    if (!QFileInfo(name).fileName().contains(u'.'))
        name += QStringLiteral(".kdm");
    RegisterKqbClasses();
    const QByteArray text = querytool::WriteObjectText(this).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves an existing file as it was.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        MsgBox(QStringLiteral("Error: The %1 file could not be written: %2")
                   .arg(name, file.errorString()),
               mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

bool TkqbModel::LoadFromFile(const QString &fileName)
{
    if (IsBlank(fileName))
        return false;
    if (!QFileInfo::exists(fileName)) {
        MsgBox(QStringLiteral("Error: The %1 file does not exist").arg(fileName), mtError,
               TMsgDlgButtons(mbOK));
        return false;
    }
    RegisterKqbClasses();
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EkqbError(QStringLiteral("Error: The %1 file could not be read: %2")
                                .arg(fileName, file.errorString()));
        const QByteArray bytes = file.readAll();
        // Bytes that are not valid UTF-8 are taken as Windows-1252, so a file in that older
        // encoding keeps its accented letters.
        const QString text =
            DecodeText(bytes, IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252);
        std::unique_ptr<QObject> read;
        try {
            read.reset(querytool::ReadObjectText(text));
        } catch (const Exception &error) {
            // Raised again with the file name in front; the outer handler shows it and returns
            // false.
            throw EkqbError(QStringLiteral("Error reading %1: %2").arg(fileName, error.Message()));
        }
        const auto *model = qobject_cast<TkqbModel *>(read.get());
        if (!model)
            throw EkqbError(
                QStringLiteral("Error: The %1 file does not hold a data model").arg(fileName));
        // Built aside first, so a model that cannot be taken over leaves this one as it was.
        TkqbModel copy;
        copy.Assign(model);
        Assign(&copy);
    } catch (const Exception &error) {
        MsgBox(error.Message(), mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

// Adds the tables of a database one by one, gathering errors instead of stopping at a refused
// table. True means at least one table was loaded, even if others failed. With GetTableNames and
// AddTable as defined below, the name list is empty, so the call shows "0 tables loaded" and gives
// false.
bool TkqbModel::AutoLoad(const QString &databaseName, bool includeSystemTables, bool showErrors,
                         const QStringList &excludeList, const TkqbAutoLoadEvent &progress)
{
    QStringList names;
    QStringList errors;
    int loaded = 0;
    bool forceErrors = false;
    // With errors off, AddTable can report a failure as -1 and leave its text in ErrorMessage,
    // which the loop collects.
    ShowError = false;
    try {
        GetTableNames(databaseName, QString(), true, includeSystemTables, names);
        for (int i = 0; i < names.size(); ++i) {
            if (excludeList.contains(names.at(i), Qt::CaseInsensitive))
                continue;
            if (AddTable(databaseName, names.at(i), false) < 0)
                errors << QStringLiteral("Error: ") + ErrorMessage;
            else
                ++loaded;
            // Rounded to whole percent: three names report 33, 67 and 100.
            if (progress)
                progress(TkqbPercent(std::nearbyint(double(i + 1) / double(names.size()) * 100.0)));
        }
    } catch (const std::exception &error) {
        errors << QStringLiteral("Error: ") + QString::fromUtf8(error.what());
        // An exception ends the loop early, so its message is shown even when showErrors is false.
        // Tables added before it remain.
        forceErrors = true;
    }
    ShowError = true;
    if (loaded == 0)
        errors << QStringLiteral("Error: 0 tables loaded");
    if (loaded == 0 || showErrors || forceErrors)
        ShowErrorList(errors, QStringLiteral("AutoLoad"));
    return loaded > 0;
}

TkqbHelpRequest TkqbModel::HelpRequest(TkqbHelpMode mode, int topic) const
{
    TkqbHelpRequest request;
    // Topic -1 asks for the keyword search, 0 for the contents page, and any other number is
    // passed on as a context.
    request.command = topic == -1  ? TkqbHelpRequest::KeywordSearch
                      : topic == 0 ? TkqbHelpRequest::Contents
                                   : TkqbHelpRequest::Context;
    request.context = topic;
    QString file = m_about->GetHelpFile();
    if (IsBlank(file))
        file = QStringLiteral("KQBUSER.CHM;KZWUSER.CHM");
    const int separator = int(file.indexOf(u';'));
    // The setting may hold two files: the part before ";" serves kqbHelpQuery and the rest serves
    // the other modes. A single name is used for every mode.
    if (separator >= 0)
        file = mode == kqbHelpQuery ? file.left(separator) : file.mid(separator + 1);
    // A file not found as given is looked for in the program directory; if it is missing there
    // too, the name goes on unchanged.
    if (!QFileInfo::exists(file)) {
        const QString beside = QDir(Environment().programDirectory()).filePath(file);
        if (QFileInfo::exists(beside))
            file = beside;
    }
    request.file = file.left(255);
    request.htmlHelp = request.file.toUpper().contains(QStringLiteral(".CHM"));
    return request;
}

void TkqbModel::ShowHelp(TkqbHelpMode mode, int topic)
{
    // Does nothing while no viewer is set, as an empty function tests false.
    if (const TkqbHelpViewer &viewer = helpViewer())
        viewer(HelpRequest(mode, topic));
}

void TkqbModel::ShowAbout()
{
    if (const auto &window = aboutWindow())
        window(this);
}

bool TkqbModel::ExportQuery(TDataSet *query, QString &tableName, TkqbExportType exportType, bool)
{
    const auto refuse = [](const QString &message) {
        MsgBox(message, mtError, TMsgDlgButtons(mbOK));
        return false;
    };
    if (!query)
        return refuse(
            QStringLiteral("Error: cQuery parameter of ExportQuery method cannot be blank."));
    // Only the listed types pass; the rest are refused with their number in the message.
    switch (exportType) {
    case kqbExportAdvantage:
    case kqbExportClipper:
    case kqbExportDbase:
    case kqbExportDbisam:
    case kqbExportParadox:
    case kqbExportPDF:
        break;
    default:
        return refuse(QStringLiteral("Error: The ExportTable method does not support file type %1.")
                          .arg(int(exportType)));
    }
    if (IsBlank(tableName))
        return refuse(QStringLiteral("Error: Table Name cannot be blank."));
    // A bare name is placed in the program directory. tableName is a reference, so the caller gets
    // the completed path back; a name with either kind of slash is kept.
    if (!tableName.contains(u'/') && !tableName.contains(u'\\'))
        tableName = QDir(Environment().programDirectory()).filePath(tableName);
    return true;
}

void SetHelpViewer(TkqbHelpViewer viewer)
{
    // Replaces the previous viewer; an empty function switches ShowHelp off again.
    helpViewer() = std::move(viewer);
}

void SetAboutWindow(std::function<void(TkqbModel *)> window)
{
    aboutWindow() = std::move(window);
}

int TkqbModel::AddTable(const QString &, const QString &, bool)
{
    // AutoLoad takes this text into its error list when it sees the -1.
    ErrorMessage = QStringLiteral("Feature not enabled");
    return -1;
}

void TkqbModel::GetTableNames(const QString &, const QString &, bool, bool, QStringList &list)
{
    // Emptied so that the caller does not take names left from an earlier call for a result.
    list.clear();
}

void RegisterKqbClasses()
{
    static std::once_flag once;
    // Saving and loading both call this each time; call_once makes the registration run once, and
    // other threads wait until it is complete. A further class that object text is to name needs
    // its own entry here.
    std::call_once(once, [] {
        using namespace querytool;
        RegisterKqbEnums();
        ObjectTextClasses::Register<TkqbJoin>();
        ObjectTextClasses::Register<TkqbJoinField>();
        ObjectTextClasses::Register<TkqbDataModelField>();
        ObjectTextClasses::Register<TkqbDataModelTable>();
        ObjectTextClasses::Register<TkqbModel>();
        ObjectTextClasses::Register<TkqbQuery>();
        ObjectTextClasses::Register<TkqbQueryTable>();
        ObjectTextClasses::Register<TkqbQueryValue>();
        ObjectTextClasses::Register<TkqbQueryFilter>();
    });
}
