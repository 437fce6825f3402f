/*
 * Holds program options as text in memory and layers three sources for each one: a factory
 * default, an administrator row in a table, and a personal value in an ini file or the registry.
 * Activating the owner opens the table, checks its columns and refreshes, which takes the
 * administrator values first, then the personal ones, then replaces date texts that cannot be
 * read. The typed setters turn their value into text and pass it through one path that updates
 * memory and then writes to the table or the personal store, depending on the mode and the
 * option's type. Both stores sit behind one interface, and the free functions hold the text rules
 * for dates, booleans and ranges.
 */
#include "framework/core/zbvOptionsNoForm.h"

#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/PromptService.h"
#include "platform/core/Registry.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace {

const QString q(const char *text)
{
    return QString::fromLatin1(text);
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

TFormatSettings settingsWith(const QString &shortDate, QChar separator)
{
    TFormatSettings s;
    s.ShortDateFormat = shortDate;
    s.DateSeparator = separator;
    return s;
}

// Values are rounded to a second when written, so a date read back compares equal.
bool hasTimeOfDay(TDateTime value)
{
    // One second is about 1.16e-5 of a day, far above this limit, so 1e-9 filters out floating
    // point noise without losing a real time.
    return std::fabs(value.value() - std::floor(value.value())) > 1e-9;
}

// Maps a section to a subkey of m_key: key "Software\App" with section "Print" gives
// "Software\App\Print". The methods reopen the subkey on every call, so nothing depends on the
// section used before. Reads and deletes do not ask for the key to be created; writes do.
class RegistryStore : public TzbvPersonalOptionStore
{
public:
    explicit RegistryStore(const QString &key) : m_key(key) {}

    bool ValueExists(const QString &section, const QString &ident) override
    {
        // The key must be opened first, because the registry object looks the name up in the key
        // that is currently open. A section without a key gives false.
        return open(section, false) && m_registry.ValueExists(ident);
    }
    QString ReadString(const QString &section, const QString &ident, const QString &def) override
    {
        // Besides the test, this call leaves the section's key open, and the read below relies on
        // that.
        if (!ValueExists(section, ident))
            return def;
        return m_registry.ReadString(ident);
    }
    int ReadInteger(const QString &section, const QString &ident, int def) override
    {
        if (!ValueExists(section, ident))
            return def;
        // A value that exists but makes the typed read throw counts as missing, so the caller gets
        // its default instead of an exception.
        try {
            return m_registry.ReadInteger(ident);
        } catch (const Exception &) {
            return def;
        }
    }
    bool ReadBool(const QString &section, const QString &ident, bool def) override
    {
        // Booleans are kept as the integers 0 and 1. Going through ReadInteger gives them the same
        // fallback: a missing or unreadable entry yields the default.
        return ReadInteger(section, ident, def ? 1 : 0) != 0;
    }
    double ReadFloat(const QString &section, const QString &ident, double def) override
    {
        if (!ValueExists(section, ident))
            return def;
        try {
            return m_registry.ReadFloat(ident);
        } catch (const Exception &) {
            return def;
        }
    }
    // There is no default to fall back on, so the caller checks ValueExists first and is ready for
    // an exception, as readPersonalValue does.
    TDateTime ReadDateTime(const QString &section, const QString &ident) override
    {
        open(section, false);
        return m_registry.ReadDateTime(ident);
    }
    void WriteString(const QString &section, const QString &ident, const QString &v) override
    {
        open(section, true);
        m_registry.WriteString(ident, v);
    }
    void WriteInteger(const QString &section, const QString &ident, int v) override
    {
        open(section, true);
        m_registry.WriteInteger(ident, v);
    }
    void WriteBool(const QString &section, const QString &ident, bool v) override
    {
        WriteInteger(section, ident, v ? 1 : 0);
    }
    void WriteFloat(const QString &section, const QString &ident, double v) override
    {
        open(section, true);
        m_registry.WriteFloat(ident, v);
    }
    void WriteDateTime(const QString &section, const QString &ident, TDateTime v) override
    {
        open(section, true);
        m_registry.WriteDateTime(ident, v);
    }
    void DeleteKey(const QString &section, const QString &ident) override
    {
        // Opening without creating keeps a delete in an unused section from leaving an empty key
        // behind.
        if (open(section, false))
            m_registry.DeleteValue(ident);
    }

private:
    bool open(const QString &section, bool create)
    {
        // Closing the previous section first means the path below does not depend on what an
        // earlier call left open.
        m_registry.CloseKey();
        return m_registry.OpenKey(m_key + u'\\' + section, create);
    }

    QString m_key;
    TRegistry m_registry;
};

// Passes sections and names straight to the ini file, except for dates. Those are kept as text in
// the fixed option format, so the file reads the same whatever date format the workstation uses.
class IniStore : public TzbvPersonalOptionStore
{
public:
    explicit IniStore(const QString &fileName) : m_ini(fileName) {}

    bool ValueExists(const QString &section, const QString &ident) override
    {
        return m_ini.ValueExists(section, ident);
    }
    QString ReadString(const QString &section, const QString &ident, const QString &def) override
    {
        return m_ini.ReadString(section, ident, def);
    }
    int ReadInteger(const QString &section, const QString &ident, int def) override
    {
        return m_ini.ReadInteger(section, ident, def);
    }
    bool ReadBool(const QString &section, const QString &ident, bool def) override
    {
        return m_ini.ReadBool(section, ident, def);
    }
    double ReadFloat(const QString &section, const QString &ident, double def) override
    {
        return m_ini.ReadFloat(section, ident, def);
    }
    TDateTime ReadDateTime(const QString &section, const QString &ident) override
    {
        TDateTime value;
        QString error;
        // A missing entry arrives as empty text, which ParseOptionDate accepts as date 0, so it
        // does not raise. Text that fits none of the known formats does, and readPersonalValue
        // catches it.
        if (!ParseOptionDate(m_ini.ReadString(section, ident, QString()), value, &error))
            throw EConvertError(error);
        return value;
    }
    void WriteString(const QString &section, const QString &ident, const QString &v) override
    {
        m_ini.WriteString(section, ident, v);
    }
    void WriteInteger(const QString &section, const QString &ident, int v) override
    {
        m_ini.WriteInteger(section, ident, v);
    }
    void WriteBool(const QString &section, const QString &ident, bool v) override
    {
        m_ini.WriteBool(section, ident, v);
    }
    void WriteFloat(const QString &section, const QString &ident, double v) override
    {
        m_ini.WriteFloat(section, ident, v);
    }
    void WriteDateTime(const QString &section, const QString &ident, TDateTime v) override
    {
        m_ini.WriteString(section, ident, FormatOptionDateTime(v));
    }
    void DeleteKey(const QString &section, const QString &ident) override
    {
        m_ini.DeleteKey(section, ident);
    }

private:
    TIniFile m_ini;
};

} // namespace

// ---------------------------------------------------------------- text rules

bool OptionTextIsTrue(const QString &text)
{
    // The first character alone decides, without trimming: "True", "yes" and "Y" are true, while
    // "1", "on" and text with a leading space are false.
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == u'T' || c == u'Y' || c == u't' || c == u'y';
}

// Reads date text independently of the workstation's settings. Empty or blank text succeeds with
// value 0, which stands for "no date", so a caller that needs a real date must test for 0 as well
// as for the result.
bool ParseOptionDate(const QString &text, TDateTime &value, QString *error)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value = TDateTime(0);
        return true;
    }
    // The order decides how text is read, since the first format that accepts it wins. With
    // slashes the month comes first: 03/04/2024 is the 4th of March. Dashes are tried year first,
    // then month first.
    static const TFormatSettings attempts[] = {
        settingsWith(QStringLiteral("mm/dd/yyyy"), u'/'),
        settingsWith(QStringLiteral("yyyy-mm-dd"), u'-'),
        settingsWith(QStringLiteral("mm-dd-yyyy"), u'-'),
    };
    QString last;
    for (const TFormatSettings &settings : attempts) {
        try {
            value = StrToDateTime(trimmed, settings);
            return true;
        } catch (const Exception &e) {
            last = e.Message();
        }
    }
    // The message is the one from the last format tried, not from the one the text resembles most.
    if (error)
        *error = last;
    return false;
}

// Writes a form that ParseOptionDate tries first. A value ending in .5 is written with its time,
// noon; a whole number is written as a date alone, so midnight is not spelled out.
QString FormatOptionDateTime(TDateTime value)
{
    // The separator is set explicitly because "/" in a format string stands for the configured
    // date separator and would otherwise change with the settings.
    const TFormatSettings s = settingsWith(QStringLiteral("mm/dd/yyyy"), u'/');
    if (hasTimeOfDay(value))
        return FormatDateTime(QStringLiteral("mm/dd/yyyy h:nn:ss ampm"), value, s);
    return FormatDateTime(QStringLiteral("mm/dd/yyyy"), value, s);
}

QString FormatOptionTime(TDateTime value)
{
    return FormatDateTime(QStringLiteral("h:nn:ss ampm"), value,
                          settingsWith(QStringLiteral("mm/dd/yyyy"), u'/'));
}

// Looks the limits up by option name, ignoring case. An option that is not in the table may hold 0
// to 1000000, so one that needs negative or larger values must get an entry here.
TzbvOptionRange OptionIntegerRange(const QString &name)
{
    struct Entry
    {
        const char *name;
        TzbvOptionRange range;
    };
    static const Entry ranges[] = {
        {"ZoomPercent", {50, 300}},
        {"MinimumResources", {0, 100}},
        {"EmailPort", {0, 65535}},
        {"AutoEmailPort", {0, 65535}},
        {"TwoDigitYearWindow", {0, 99}},
        // Minutes of a whole day at most.
        {"AutoShutdownMinutes", {0, 1440}},
        {"LastBatchID", {0, std::numeric_limits<int>::max()}},
    };
    for (const Entry &entry : ranges)
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.range;
    return {0, 1000000};
}

// Returns empty text when the value is acceptable, otherwise the end of a sentence that
// OptionValueProblemLine puts after the quoted value. Blank text passes for every type, which is
// how an option can be cleared.
QString OptionValueProblem(const TzbvNoFormOptionItem &item, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    switch (item.DataType()) {
    case odtInteger: {
        bool ok = false;
        // Reading 64 bits lets 3000000000, which does not fit an int, be reported as out of range
        // rather than as not a whole number.
        const qlonglong value = trimmed.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("is not a whole number.");
        const TzbvOptionRange range = OptionIntegerRange(item.objectName());
        if (value < range.min || value > range.max)
            return QStringLiteral("is not between %1 and %2.").arg(range.min).arg(range.max);
        return QString();
    }
    case odtFloat: {
        bool ok = false;
        trimmed.toDouble(&ok);
        return ok ? QString() : QStringLiteral("is not a number.");
    }
    case odtDate:
    case odtDateTime: {
        TDateTime value;
        if (!ParseOptionDate(trimmed, value))
            return item.DataType() == odtDate
                       ? QStringLiteral("is not a date (month/day/year).")
                       : QStringLiteral("is not a date and time (month/day/year hh:mm).");
        return QString();
    }
    // 17:30 parses to 17.5 / 24, about 0.729, and passes; midnight is 0 and passes too.
    case odtTime: {
        TDateTime value;
        // A time of day only: a date here would be taken as midnight.
        if (!ParseOptionDate(trimmed, value) || value.value() < 0 || value.value() >= 1)
            return QStringLiteral("is not a time of day (for example 5:30 PM or 17:30).");
        return QString();
    }
    case odtBoolean:
    case odtString:
        break;
    }
    return QString();
}

// For an option shown as "Zoom" with text 500 and limits 50 to 300 the line reads: Zoom: "500" is
// not between 50 and 300.
QString OptionValueProblemLine(const TzbvNoFormOptionItem &item, const QString &text,
                               const QString &problem)
{
    const QString caption = item.DisplayName().isEmpty() ? item.objectName() : item.DisplayName();
    return caption + QStringLiteral(": \"") + text + QStringLiteral("\" ") + problem;
}

// ---------------------------------------------------------------- item

TzbvNoFormOptionItem::TzbvNoFormOptionItem(QObject *AOwner) : TzbvCustomSheepComponent(AOwner) {}

TzbvNoFormOptionItem::~TzbvNoFormOptionItem() = default;

// Null when the item has no shepherd or one of another class. In that case store() returns at once
// and the value lives in memory alone.
TzbvNoFormOptions *TzbvNoFormOptionItem::Options() const
{
    return qobject_cast<TzbvNoFormOptions *>(Shepherd());
}

// Personal values are filed under the group name, so it has to be one the owner knows. A name set
// while loading is taken unchecked; SetOptionGroups later adds groups that items carry and the
// list lacks.
void TzbvNoFormOptionItem::SetGroup(const QString &v)
{
    TzbvNoFormOptions *owner = Options();
    if (Loading || v.isEmpty() || !owner) {
        FGroup = v;
        return;
    }
    const QStringList &groups = owner->OptionGroups();
    if (groups.isEmpty())
        throw Exception(q("zbvOptions component ") + owner->objectName() + q(" has no groups"));
    for (const QString &g : groups) {
        if (sameText(g, v)) {
            // The owner's spelling is kept, not the caller's: setting "print" where the list has
            // "Print" stores "Print".
            FGroup = g;
            return;
        }
    }
    throw Exception(q("zbvOptions component ") + owner->objectName() + q(" does not contain ") +
                    q("Group ") + v);
}

// An unusable parent is cleared rather than reported. That covers the item's own name, a name the
// owner does not know, an ancestor with a different Owner, and a chain that leads back here. The
// parent must therefore already be registered when this is called.
void TzbvNoFormOptionItem::SetParent(const QString &v)
{
    const QString name = v.trimmed();
    TzbvNoFormOptions *owner = Options();
    if (name.isEmpty()) {
        FParent.clear();
        return;
    }
    if (!owner || sameText(name, objectName())) {
        FParent.clear();
        return;
    }
    // Follow the chain from the new parent; coming back here would make a cycle.
    QSet<QString> seen;
    QString current = name;
    while (!current.isEmpty()) {
        // If "Preview" has parent "Print" and "Print" is now given parent "Preview", the walk goes
        // Preview, Print, meets its own name and clears. The seen set stops a loop among the
        // ancestors that does not include this item; names go in as upper case to match the
        // comparison without case.
        if (sameText(current, objectName()) || seen.contains(current.toUpper())) {
            FParent.clear();
            return;
        }
        seen.insert(current.toUpper());
        TzbvNoFormOptionItem *item = owner->OptionByName(current);
        if (!item || item->Owner() != Owner()) {
            FParent.clear();
            return;
        }
        current = item->Parent().trimmed();
    }
    FParent = name;
}

QString TzbvNoFormOptionItem::AsString() const
{
    return FValue;
}

// The typed setters all end here. Memory is updated before the store is tried, and store() handles
// a failed write itself, so OnModified still runs and AsString already returns the new text.
void TzbvNoFormOptionItem::SetAsString(const QString &value)
{
    FValue = value;
    store(value);
    if (OnModified)
        OnModified(this, value);
}

bool TzbvNoFormOptionItem::AsBoolean() const
{
    return OptionTextIsTrue(AsString());
}

void TzbvNoFormOptionItem::SetAsBoolean(bool value)
{
    SetAsString(value ? QStringLiteral("True") : QStringLiteral("False"));
}

// Text that is not a number falls back to the factory default, not to the administrator's value:
// "abc" with factory default "100" gives 100. If the factory default is not a number either, the
// conversion throws.
int TzbvNoFormOptionItem::AsInteger() const
{
    int value = 0;
    if (TryStrToInt(AsString().trimmed(), value))
        return value;
    return StrToInt(FFactoryDefault.trimmed());
}

void TzbvNoFormOptionItem::SetAsInteger(int value)
{
    SetAsString(QString::number(value));
}

// Unlike AsInteger this has no fallback, so text that does not convert raises an error.
double TzbvNoFormOptionItem::AsFloat() const
{
    return StrToFloat(AsString().trimmed());
}

void TzbvNoFormOptionItem::SetAsFloat(double value)
{
    SetAsString(FloatToStr(value));
}

Decimal TzbvNoFormOptionItem::AsCurrency() const
{
    // The text passes through a double on the way, which carries about 15 significant digits.
    return Decimal::fromDouble(AsFloat());
}

void TzbvNoFormOptionItem::SetAsCurrency(Decimal value)
{
    SetAsString(value.toString());
}

// This implementation throws on every call, so the statements that follow a call to it run only
// where the exception is caught, as in writePersonal.
void TzbvNoFormOptionItem::dateProblem(const QString &message) const
{
    throw Exception(message);
}

QString TzbvNoFormOptionItem::dateWriteMessage(const QString &value, const QString &error) const
{
    // Time options get their own wording, because the short date format named in the other message
    // has no bearing on them.
    if (FDataType == odtTime)
        return q("Cannot write/save time option for: ") + objectName() + q(".  Value = ") + value +
               q(".  Please call ZBV support. Setting option to the current time.") + u'\n' + error;
    const TFormatSettings &fs = Options() ? Options()->FormatSettingsCopy() : FormatSettings;
    return q("Cannot write/save date option for: ") + objectName() + q(".  Value = ") + value +
           q(".  Short Date format is currently set to ") + fs.ShortDateFormat +
           q(".  Please call ZBV support. Setting option to todays date.") + u'\n' + error;
}

// Empty text returns 0 without an error, since ParseOptionDate treats it as "no date". For text
// that cannot be read, an empty messageStart selects the standard message with the parser's
// reason; otherwise messageStart is the whole message.
TDateTime TzbvNoFormOptionItem::readDate(const QString &text, const QString &messageStart) const
{
    TDateTime value;
    QString error;
    if (ParseOptionDate(text, value, &error))
        return value;
    if (messageStart.isEmpty())
        dateProblem(dateWriteMessage(text, error));
    else
        dateProblem(messageStart);
    return TDateTime(0);
}

TDateTime TzbvNoFormOptionItem::AsDate() const
{
    return readDate(AsString(), QString()).dateOnly();
}

void TzbvNoFormOptionItem::SetAsDate(TDateTime value)
{
    SetAsString(DateToStr(value));
}

TDateTime TzbvNoFormOptionItem::AsDateTime() const
{
    const TFormatSettings &fs = Options() ? Options()->FormatSettingsCopy() : FormatSettings;
    return readDate(AsString(),
                    q("Cannot determine Default Value for: ") + objectName() +
                        q(".  Default Value = ") + q(".  Short Date format is currently set to ") +
                        fs.ShortDateFormat +
                        q(".  Please call ZBV support. Setting default value to todays date."));
}

void TzbvNoFormOptionItem::SetAsDateTime(TDateTime value)
{
    SetAsString(FormatOptionDateTime(value));
}

TDateTime TzbvNoFormOptionItem::AsTime() const
{
    return readDate(AsString(), QString()).timeOnly();
}

void TzbvNoFormOptionItem::SetAsTime(TDateTime value)
{
    SetAsString(FormatOptionTime(value));
}

// The flag shares the table row with the administrator's value and is written at once. Setting it
// can therefore create a row whose value equals the default, and writeAdminRow keeps that row
// while the flag is on. An exception from the table reaches the caller here, unlike in
// SetAsString.
void TzbvNoFormOptionItem::SetCanOverride(bool value)
{
    FCanOverride = value;
    TzbvNoFormOptions *owner = Options();
    if (!owner || !owner->OptionTable())
        return;
    TDataSet *table = owner->OptionTable();
    if (owner->LocateOptionRow(objectName())) {
        table->Edit();
    } else {
        table->Insert();
        table->FieldByName(owner->CodeFieldName())->SetAsString(objectName());
        // A row read back with no value would make the empty text the option's default.
        table->FieldByName(owner->ValueFieldName())->SetAsString(FCurrentDefault);
    }
    table->FieldByName(owner->OverRideFieldName())
        ->SetAsString(value ? QStringLiteral("T") : QStringLiteral("F"));
    table->Post();
}

// Reads the row from the table as it is currently open, without reopening it, and overwrites the
// value in memory, including one that came from the personal store.
void TzbvNoFormOptionItem::RefreshCurrentDefault()
{
    TzbvNoFormOptions *owner = Options();
    if (owner && owner->OptionTable() && owner->OptionTable()->Active() &&
        owner->LocateOptionRow(objectName()))
        FCurrentDefault = owner->OptionTable()->FieldByName(owner->ValueFieldName())->AsString();
    else
        FCurrentDefault = FFactoryDefault;
    FValue = FCurrentDefault;
}

// Copies the declaration but not the state: the value, the current default and the override
// permission stay as they were and need a refresh. The group and parent are set directly, so the
// checks in SetGroup and SetParent do not run.
void TzbvNoFormOptionItem::Assign(const TzbvNoFormOptionItem &source)
{
    setObjectName(source.objectName());
    FDataType = source.FDataType;
    FOptionType = source.FOptionType;
    FPickList = source.FPickList;
    FFactoryDefault = source.FFactoryDefault;
    FWhenReadOnly = source.FWhenReadOnly;
    FGroup = source.FGroup;
    FAudit = source.FAudit;
    FDisplayName = source.FDisplayName;
    FShortDescription = source.FShortDescription;
    FLongDescription = source.FLongDescription;
    FEncrypted = source.FEncrypted;
    FShareType = source.FShareType;
    FParent = source.FParent;
}

// Picks the destination. Admin setup writes the table row except for otZBVOnly options, and edit
// mode writes it for every type. Otherwise the value goes to the personal store if the option's
// type, and where needed the row's flag, permits. In the remaining cases the change stays in
// memory and the next refresh replaces it.
void TzbvNoFormOptionItem::store(const QString &value)
{
    TzbvNoFormOptions *owner = Options();
    if (!owner)
        return;
    // A failed store must not reach the caller: the value in memory stays in force.
    try {
        if (owner->AdminSetupMode()) {
            if (FOptionType != otZBVOnly)
                writeAdminRow(value);
        } else if (owner->EditMode()) {
            writeAdminRow(value);
        } else if (owner->HasPersonalStore() &&
                   (FOptionType == otPersonalOverrideOK ||
                    (FOptionType == otAdminCanAllowOverride && FCanOverride))) {
            writePersonal(value);
        }
    } catch (const std::exception &e) {
        // A row left in edit state after a failed post would get in the way of the next write, so
        // it is cancelled. The inner try keeps a failing cancel from hiding the first error, which
        // is still reported below.
        if (TDataSet *table = owner->OptionTable()) {
            try {
                if (table->IsEditing())
                    table->Cancel();
            } catch (const std::exception &) {
            }
        }
        // Exception carries its message as a QString; other exceptions offer bytes, read here in
        // the local encoding.
        const auto *ex = dynamic_cast<const Exception *>(&e);
        owner->StoreFailed(*this, ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    }
}

// Replaces date and time text that no longer parses and returns a line for the user, or empty text
// when nothing was wrong. It runs after the values are loaded, so both defaults are already known.
QString TzbvNoFormOptionItem::repairUnreadableValue()
{
    if (FDataType != odtDate && FDataType != odtDateTime && FDataType != odtTime)
        return QString();
    const QString problem = OptionValueProblem(*this, FValue);
    if (problem.isEmpty())
        return QString();
    const QString bad = FValue;
    QString replacement;
    // The administrator's value is tried before the factory default. An empty candidate counts as
    // valid and clears the option, which is also the result when neither can be used.
    for (const QString &candidate : {FCurrentDefault, FFactoryDefault}) {
        if (candidate != bad && OptionValueProblem(*this, candidate).isEmpty()) {
            replacement = candidate;
            break;
        }
    }
    TzbvNoFormOptions *owner = Options();
    try {
        // Suppose the value and the row both hold "99/99/2024" and the factory default is
        // "01/01/2020". The replacement equals the factory default, so writeAdminRow deletes the
        // row unless its override flag is on. If the bad text came from the personal store
        // instead, a replacement equal to the administrator's value removes the personal entry.
        if (bad == FCurrentDefault) {
            // The administrator's row (or the declaration) holds it: every workstation would
            // meet it, so the row is corrected.
            writeAdminRow(replacement);
            // This has to follow the write. When the replacement is empty and the row is dropped,
            // writeAdminRow falls back to the factory default, which may be the unreadable text
            // itself.
            FCurrentDefault = replacement;
        } else if (owner->HasPersonalStore()) {
            writePersonal(replacement);
        }
    } catch (const std::exception &e) {
        const auto *ex = dynamic_cast<const Exception *>(&e);
        owner->StoreFailed(*this, ex ? ex->Message() : QString::fromLocal8Bit(e.what()));
    }
    // Done even if the write failed, so the session goes on with a readable value. Setting the
    // field directly avoids a second store and the OnModified call.
    FValue = replacement;
    return OptionValueProblemLine(*this, bad, problem) + u' ' +
           (replacement.isEmpty() ? QStringLiteral("It has been cleared.")
                                  : QStringLiteral("It has been replaced by \"") + replacement +
                                        QStringLiteral("\"."));
}

// Keeps rows only where they say something. With factory default "100", setting "150" inserts a
// row and setting "100" again deletes it, unless the row allows overrides, in which case it stays
// with "100". Empty text needs no row either, so the factory default then applies.
void TzbvNoFormOptionItem::writeAdminRow(const QString &value)
{
    TzbvNoFormOptions *owner = Options();
    TDataSet *table = owner->OptionTable();
    if (!table || !table->Active())
        return;
    const bool useDateColumn =
        owner->HasDateValueField() &&
        (FDataType == odtDate || FDataType == odtDateTime || FDataType == odtTime);
    const bool found = owner->LocateOptionRow(objectName());
    // RowAllowsOverride reads whichever row the cursor is on, so it may be asked only after the
    // locate has succeeded.
    const bool allowsOverride = found && owner->RowAllowsOverride();
    const bool needed = (!value.isEmpty() && value != FFactoryDefault) || allowsOverride;
    // Taken before the row is edited or deleted, because the audit call at the end needs the
    // earlier value.
    const QString oldValue =
        found ? table->FieldByName(owner->ValueFieldName())->AsString() : FFactoryDefault;
    bool changed = false;
    if (found) {
        if (!needed) {
            table->Delete();
            changed = true;
        } else if (useDateColumn) {
            TDateTime date;
            ParseOptionDate(value, date);
            TField *dateField = table->FieldByName(owner->DateValueFieldName());
            // The date column is compared as well as the text, so a row whose text is already
            // right still gets a missing or differing date filled in.
            if (dateField->IsNull() || dateField->AsDateTime().value() != date.value() ||
                oldValue != value) {
                table->Edit();
                table->FieldByName(owner->ValueFieldName())->SetAsString(value);
                dateField->SetAsDateTime(date);
                table->Post();
                changed = true;
            }
        } else if (oldValue != value) {
            table->Edit();
            table->FieldByName(owner->ValueFieldName())->SetAsString(value);
            table->Post();
            changed = true;
        }
    } else if (needed) {
        table->Insert();
        table->FieldByName(owner->CodeFieldName())->SetAsString(objectName());
        table->FieldByName(owner->ValueFieldName())->SetAsString(value);
        if (useDateColumn) {
            TDateTime date;
            // Date 0 means "no date", so the column is left unset in the new row instead of
            // receiving day zero.
            if (ParseOptionDate(value, date) && date.value() != 0)
                table->FieldByName(owner->DateValueFieldName())->SetAsDateTime(date);
        }
        table->Post();
        changed = true;
    }
    // The administrator value in force is now the row's, or the factory default without one;
    // checks made before the next reload (the folder check on OK) must see that, not the old.
    FCurrentDefault = needed ? value : FFactoryDefault;
    // Only a change to the table is audited, and after the post or delete went through; setting
    // the same value again leaves no entry.
    if (changed && FAudit)
        owner->AuditOptionChange(objectName(), oldValue, value, Now());
}

void TzbvNoFormOptionItem::writePersonal(const QString &value)
{
    TzbvNoFormOptions *owner = Options();
    if (FGroup.isEmpty())
        return; // an option without a group has no personal value
    std::unique_ptr<TzbvPersonalOptionStore> store = owner->OpenPersonalStore();
    const QString name = objectName();
    // With an administrator value of "100", a user who sets "100" loses the personal entry, so a
    // later change to "120" reaches that user; one who sets "150" keeps 150. The comparison
    // ignores case, so "true" matches "True".
    if (value.isEmpty() || sameText(value, FCurrentDefault)) {
        // The option follows the administrator again.
        store->DeleteKey(FGroup, name);
        return;
    }
    // Values are written in their data type's kind because readPersonalValue uses the matching
    // typed reads. Number text that does not convert is stored as 0.
    switch (FDataType) {
    case odtInteger:
        store->WriteInteger(FGroup, name, StrToIntDef(value.trimmed(), 0));
        break;
    case odtFloat:
        store->WriteFloat(FGroup, name, StrToFloatDef(value.trimmed(), 0.0));
        break;
    case odtBoolean:
        store->WriteBool(FGroup, name, OptionTextIsTrue(value));
        break;
    case odtDate:
    case odtTime:
    case odtDateTime: {
        TDateTime date;
        QString error;
        if (!ParseOptionDate(value, date, &error) || date.value() == 0) {
            // dateProblem throws here; swallowing it lets the write go on with the substitute
            // below. Only the stored value is substituted, the text in memory stays as it was set.
            try {
                dateProblem(dateWriteMessage(value, error));
            } catch (const Exception &) {
            }
            date = FDataType == odtTime ? Now().timeOnly() : Date();
        }
        store->WriteDateTime(FGroup, name, date);
        break;
    }
    case odtString:
        store->WriteString(FGroup, name, value);
        break;
    }
}

// ---------------------------------------------------------------- owner

TzbvPersonalOptionStore::~TzbvPersonalOptionStore() = default;

TzbvNoFormOptions::TzbvNoFormOptions(QObject *AOwner)
    : TzbvCustomComponentShepherd(AOwner), FFormatSettings(FormatSettings)
{
}

TzbvNoFormOptions::~TzbvNoFormOptions() = default;

QString TzbvNoFormOptions::GetSheepName() const
{
    return QStringLiteral("FormLessOption");
}

TComponentClass TzbvNoFormOptions::GetSheepClass() const
{
    return &TzbvNoFormOptionItem::staticMetaObject;
}

TzbvNoFormOptionItem *TzbvNoFormOptions::OptionByName(const QString &name) const
{
    // Find supplies the position that SheepAt then reads, so the two must agree on the order. A
    // component of another class gives null, the same as an unknown name.
    int index = -1;
    if (!SheepList().Find(name, index))
        return nullptr;
    return qobject_cast<TzbvNoFormOptionItem *>(SheepAt(index));
}

QList<TzbvNoFormOptionItem *> TzbvNoFormOptions::Items() const
{
    QList<TzbvNoFormOptionItem *> items;
    for (int i = 0; i < SheepCount(); ++i)
        if (auto *item = qobject_cast<TzbvNoFormOptionItem *>(SheepAt(i)))
            items.append(item);
    return items;
}

// Groups still used by items are kept even if the new list omits them, so no item ends up in an
// unknown group. With the list "Print" and an item in "Mail" the result is "Print", "Mail";
// several items in "Mail" add it once.
void TzbvNoFormOptions::SetOptionGroups(const QStringList &groups)
{
    FOptionGroups = groups;
    for (TzbvNoFormOptionItem *item : Items()) {
        const QString group = item->Group().trimmed();
        if (group.isEmpty())
            continue;
        bool present = false;
        for (const QString &g : FOptionGroups)
            present = present || sameText(g, group);
        if (!present)
            FOptionGroups.append(group);
    }
}

// Deactivating closes the table but leaves the option values in memory. Activating checks the
// columns before any value is read, and both a failed open and a missing column are raised with
// the same prefix.
void TzbvNoFormOptions::SetActive(bool value)
{
    if (!value) {
        if (FOptionTable)
            FOptionTable->Close();
        FActive = false;
        return;
    }
    if (!FOptionTable)
        throw Exception(q(OptionsTableNilMessage));
    try {
        FOptionTable->Open();
        const auto requireField = [this](const QString &what, const QString &name) {
            if (!FOptionTable->FindField(name))
                throw Exception(what + u'"' + name + u'"' + q(" missing."));
        };
        requireField(q("Code field name "), FCodeFieldName);
        requireField(q("Value field name "), FValueFieldName);
        requireField(q("Override field name "), FOverRideFieldName);
        // The date column is optional: without it, dates are written to the text column alone.
        FHasDateValueField = FOptionTable->FindField(FDateValueFieldName) != nullptr;
    } catch (const Exception &e) {
        throw Exception(q(OpenErrorPrefix) + e.Message());
    }
    FActive = true;
    RefreshOptionsData();
}

void TzbvNoFormOptions::SetAdminSetupMode(bool value)
{
    FAdminSetupMode = value;
    // The mode decides whether values in memory are the administrator's or the user's, so an
    // active owner has to reload them. Before activation the mode is just remembered.
    if (FActive)
        RefreshOptionsData();
}

// Besides answering, this moves the table's cursor to the row. Callers read, edit or delete the
// current row right after it, so nothing may move the cursor in between.
bool TzbvNoFormOptions::LocateOptionRow(const QString &name) const
{
    if (!FOptionTable || !FOptionTable->Active())
        return false;
    return FOptionTable->Locate(FCodeFieldName, Variant(name), loCaseInsensitive);
}

// Answers for the row under the cursor, so a successful LocateOptionRow must come first. A table
// without the column allows nothing.
bool TzbvNoFormOptions::RowAllowsOverride() const
{
    TField *field = FOptionTable ? FOptionTable->FindField(FOverRideFieldName) : nullptr;
    return field &&
           field->AsString().trimmed().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0;
}

// Sets the administrator value and the override permission of the items. A row with empty text
// counts as a value, so the factory default applies only where there is no row.
void TzbvNoFormOptions::setCurrentDefaults()
{
    if (!FOptionTable)
        return;
    // Reopen so rows written by other workstations are seen.
    FOptionTable->Close();
    FOptionTable->Open();
    for (TzbvNoFormOptionItem *item : Items()) {
        const bool found = LocateOptionRow(item->objectName());
        item->setCurrentDefault(found ? FOptionTable->FieldByName(FValueFieldName)->AsString()
                                      : item->FactoryDefault());
        switch (item->OptionType()) {
        case otPersonalOverrideOK:
            item->FCanOverride = true;
            break;
        case otZBVOnly:
        case otAdminOnly:
            item->FCanOverride = false;
            break;
        case otAdminCanAllowOverride:
            // Testing found first matters: without a match the cursor is on some other option's
            // row and its flag would be used. The flag counts for this type alone; the other types
            // have a fixed answer.
            item->FCanOverride = found && RowAllowsOverride();
            break;
        }
    }
}

// The order matters. Personal reads need the administrator value as their default and the override
// permission as their gate, the repair needs loaded values, and ShowValues should see the repaired
// ones.
void TzbvNoFormOptions::RefreshOptionsData()
{
    setCurrentDefaults();
    if (FAdminSetupMode) {
        for (TzbvNoFormOptionItem *item : Items())
            item->setValueSilently(item->CurrentDefault());
    } else {
        readPersonalValues();
    }
    repairUnreadableValues();
    ShowValues();
}

void TzbvNoFormOptions::repairUnreadableValues()
{
    // The lines are collected so that the user sees one message for all repaired options rather
    // than one for each.
    QStringList repaired;
    for (TzbvNoFormOptionItem *item : Items()) {
        const QString line = item->repairUnreadableValue();
        if (!line.isEmpty())
            repaired << line;
    }
    if (!repaired.isEmpty())
        ShowMessage(SUnreadableValuesRepaired + u'\n' + repaired.join(u'\n'));
}

// In admin setup, items with a group go back to the factory default and items without one keep
// their value. Outside it, the items take the administrator's value, reloaded from the table just
// before.
void TzbvNoFormOptions::ResetOptionsToDefaults()
{
    setCurrentDefaults();
    for (TzbvNoFormOptionItem *item : Items()) {
        if (FAdminSetupMode) {
            if (!item->Group().isEmpty())
                item->setValueSilently(item->FactoryDefault());
        } else {
            item->setValueSilently(item->CurrentDefault());
        }
    }
    ShowValues();
}

// Does nothing here, so a failed write produces no message from this class and the value in memory
// simply stays in force.
void TzbvNoFormOptions::StoreFailed(TzbvNoFormOptionItem &, const QString &) {}

void TzbvNoFormOptions::AuditOptionChange(const QString &, const QString &, const QString &,
                                          TDateTime)
{
}

bool TzbvNoFormOptions::HasPersonalStore() const
{
    switch (StorageType()) {
    case stpIniFile:
        return !UserINIFileName().isEmpty();
    case stpRegistry:
    case stpIniFileToRegistry:
        return !FRegistryKey.isEmpty();
    }
    return false;
}

// Returns a new store that the caller owns. The type stpIniFileToRegistry takes the ini branch,
// because during the changeover the existing values are still read from the file. A missing key or
// file name throws, so callers ask HasPersonalStore first.
std::unique_ptr<TzbvPersonalOptionStore> TzbvNoFormOptions::OpenPersonalStore() const
{
    if (StorageType() == stpRegistry) {
        if (FRegistryKey.trimmed().isEmpty())
            throw Exception(q("Illegal registry key ") + u'"' + FRegistryKey + u'"');
        return std::make_unique<RegistryStore>(FRegistryKey);
    }
    const QString file = UserINIFileName();
    if (file.trimmed().isEmpty())
        throw Exception(q("Illegal or missing ini filename ") + u'"' + file + u'"');
    return std::make_unique<IniStore>(file);
}

QString TzbvNoFormOptions::readPersonalValue(TzbvPersonalOptionStore &store,
                                             TzbvNoFormOptionItem &item, bool copyDue)
{
    const QString &section = item.Group();
    const QString name = item.objectName();
    const QString def = item.CurrentDefault();
    switch (item.DataType()) {
    case odtInteger:
        // Returning the default text unchanged keeps an empty default empty; the typed read would
        // turn it into "0".
        if (!store.ValueExists(section, name))
            return def;
        return QString::number(store.ReadInteger(section, name, StrToIntDef(def.trimmed(), 0)));
    case odtFloat:
        if (!store.ValueExists(section, name))
            return def;
        return FloatToStr(store.ReadFloat(section, name, StrToFloatDef(def.trimmed(), 0.0)));
    case odtBoolean:
        // Read through the typed read even without a stored value, so the text is always
        // "True" or "False".
        return store.ReadBool(section, name, OptionTextIsTrue(def)) ? QStringLiteral("True")
                                                                    : QStringLiteral("False");
    // Falls back in two steps, each with a message: from an unreadable personal value to the
    // administrator's, and from an unreadable default to today. A personal value that is merely
    // missing uses the default without a message.
    case odtDate: {
        bool usable = false;
        TDateTime date;
        if (store.ValueExists(section, name)) {
            try {
                date = store.ReadDateTime(section, name);
                usable = true;
            } catch (const std::exception &) {
                ShowMessage(q("User value for option ") + name +
                            q(" could not be read.  Default value of ") + def +
                            q(" will be used."));
            }
        }
        if (!usable) {
            QString error;
            if (!ParseOptionDate(def, date, &error)) {
                ShowMessage(q("User and default values for option ") + name +
                            q(" could not be read (") + def + q(").  Todays date will be used. ") +
                            u'\n' + error);
                date = Date();
            }
        }
        // Date 0 becomes empty text again, so "no date" survives being stored and read back.
        return date.value() == 0 ? QString() : FormatOptionDateTime(date.dateOnly());
    }
    case odtTime:
    case odtDateTime: {
        TDateTime value;
        try {
            if (store.ValueExists(section, name)) {
                value = store.ReadDateTime(section, name);
            } else {
                if (!ParseOptionDate(def, value))
                    return QString();
            }
        } catch (const std::exception &) {
            // Times and date-times are less talkative than dates: an unreadable value simply comes
            // back empty.
            return QString();
        }
        if (item.DataType() == odtTime)
            return TimeToStr(value);
        return DateTimeToStr(value);
    }
    case odtString:
        break;
    }
    const QString value = store.ReadString(section, name, def);
    Q_UNUSED(copyDue);
    return value;
}

// Loads the personal values and, for stpIniFileToRegistry, settles first which store applies: the
// ini file if there is no registry key, the registry if the copy was made before, otherwise the
// ini file while its values are copied across.
void TzbvNoFormOptions::readPersonalValues()
{
    bool copyDue = false;
    std::unique_ptr<TzbvPersonalOptionStore> registry;
    if (StorageType() == stpIniFileToRegistry) {
        if (FRegistryKey.isEmpty()) {
            FStorageType = stpIniFile;
        } else {
            TRegistry reg;
            // The marker is a value named after this component directly under the key. Its
            // presence alone counts, not what it holds.
            if (reg.OpenKey(FRegistryKey, false) && reg.ValueExists(objectName())) {
                FStorageType = stpRegistry;
            } else {
                copyDue = true;
                TRegistry writer;
                writer.OpenKey(FRegistryKey, true);
                writer.WriteBool(objectName(), true);
                registry = std::make_unique<RegistryStore>(FRegistryKey);
            }
        }
    }
    // Opened only now because the block above may have changed the storage type. While copying,
    // the type is still stpIniFileToRegistry, so this is the ini file and registry is the target.
    std::unique_ptr<TzbvPersonalOptionStore> store;
    if (HasPersonalStore())
        store = OpenPersonalStore();
    if (OnDebug)
        OnDebug(q("Options file: ") +
                (StorageType() == stpRegistry ? FRegistryKey : UserINIFileName()));
    for (TzbvNoFormOptionItem *item : Items()) {
        QString value = item->CurrentDefault();
        // An option without a group, or one the administrator does not release, takes the
        // administrator's value. A personal entry stored earlier is ignored but not deleted, so it
        // counts again once the override is allowed.
        const bool personal =
            store && !item->Group().isEmpty() &&
            (item->OptionType() == otPersonalOverrideOK ||
             (item->OptionType() == otAdminCanAllowOverride && item->CanOverride()));
        if (personal) {
            value = readPersonalValue(*store, *item, copyDue);
            // Values equal to the administrator's are not copied. Copying them would pin the
            // option, and later changes by the administrator would no longer reach this user.
            if (copyDue && registry && !sameText(value, item->CurrentDefault())) {
                // Carry the value over into the registry in its data type's kind.
                const QString &section = item->Group();
                const QString name = item->objectName();
                switch (item->DataType()) {
                case odtInteger:
                    registry->WriteInteger(section, name, StrToIntDef(value.trimmed(), 0));
                    break;
                case odtBoolean:
                    registry->WriteBool(section, name, OptionTextIsTrue(value));
                    break;
                case odtFloat:
                    registry->WriteFloat(section, name, StrToFloatDef(value.trimmed(), 0.0));
                    break;
                case odtDate:
                case odtTime:
                case odtDateTime: {
                    TDateTime date;
                    // Times and date-times were turned into text by TimeToStr and DateTimeToStr,
                    // whose format need not be one that ParseOptionDate knows, so the platform's
                    // own conversion is the second attempt. Text that neither can read is not
                    // copied.
                    if (ParseOptionDate(value, date) || TryStrToDateTime(value, date))
                        registry->WriteDateTime(section, name, date);
                    break;
                }
                case odtString:
                    registry->WriteString(section, name, value);
                    break;
                }
            }
        }
        item->setValueSilently(value);
        // The value of an encrypted option is masked, so it does not show up in the debug output.
        if (OnDebug)
            OnDebug(item->objectName() + q(" = ") +
                    (item->Encrypted() ? QStringLiteral("********") : value));
    }
    // Switched after the last item has been read and copied; from here on OpenPersonalStore gives
    // the registry for later reads and writes.
    if (copyDue)
        FStorageType = stpRegistry;
}
