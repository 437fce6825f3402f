/*
 * Holds statement parameters and finds them in SQL text. ParseParamNames scans the text once and
 * can also produce a version with '?' placeholders; ParseSQL uses it to rebuild the list while
 * reusing parameters whose names are still present. Values then arrive from callers, from another
 * list or from dataset fields, and each of these routes marks the parameter as bound or copies the
 * source's bound flag. Names are matched without regard to case.
 */
#include "platform/dataset/Params.h"

#include "platform/dataset/DataSet.h"

void TParam::SetValue(const Variant &value)
{
    // Unassigned is stored as null, yet the parameter still counts as bound.
    m_value = value.isUnassigned() ? Variant::null() : value;
    m_bound = true;
    // The type is inferred only once. After a first value of 5 the type is ftInteger, and a later
    // string is stored without changing it. A null leaves the type unknown, so the next real value
    // can still decide.
    if (m_dataType == ftUnknown) {
        switch (value.kind()) {
        case Variant::Int32:
            m_dataType = ftInteger;
            break;
        case Variant::Int64:
            m_dataType = ftLargeint;
            break;
        case Variant::Double:
            m_dataType = ftFloat;
            break;
        case Variant::DecimalKind:
            m_dataType = ftFMTBcd;
            break;
        case Variant::Bool:
            m_dataType = ftBoolean;
            break;
        case Variant::DateTime:
            m_dataType = ftDateTime;
            break;
        case Variant::String:
            m_dataType = ftString;
            break;
        case Variant::Bytes:
            m_dataType = ftBlob;
            break;
        default:
            break;
        }
    }
}

void TParam::setTyped(const Variant &v, TFieldType type)
{
    // Unlike SetValue, this replaces a type that was already known.
    m_dataType = type;
    m_value = v;
    m_bound = true;
}

void TParam::Assign(const TParam &source)
{
    *this = source;
}

void TParam::AssignField(const TField *field)
{
    if (!field)
        return;
    // A parameter that already has a name keeps it, since the name is what ties it to the SQL
    // text.
    if (m_name.isEmpty())
        m_name = field->FieldName();
    AssignFieldValue(field, field->Value());
}

void TParam::AssignFieldValue(const TField *field, const Variant &value)
{
    // Without a field the type and size stay as they were, but the value is still taken. With one,
    // its type replaces the parameter's.
    if (field) {
        m_dataType = field->DataType();
        // A parameter only carries the number, so an auto-increment column is passed as a plain
        // integer.
        if (m_dataType == ftAutoInc)
            m_dataType = ftInteger;
        m_size = field->Size();
    }
    m_value = value.isUnassigned() ? Variant::null() : value;
    m_bound = true;
}

TParams::TParams(const TParams &other)
{
    Assign(other);
}

TParams &TParams::operator=(const TParams &other)
{
    // Assign clears this list before reading the source, so assigning a list to itself would empty
    // it without this check.
    if (this != &other)
        Assign(other);
    return *this;
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &p : m_items)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam &TParams::ParamByName(const QString &name) const
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

TParam &TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    // Nothing checks for an existing name here; with duplicates, FindParam returns the first. Each
    // parameter has its own allocation, so references to it survive growth of the list.
    m_items.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *m_items.back();
}

TParam &TParams::AddParam(const TParam &param)
{
    m_items.push_back(std::make_unique<TParam>(param));
    return *m_items.back();
}

void TParams::RemoveParam(const QString &name)
{
    std::erase_if(m_items, [&](const std::unique_ptr<TParam> &p) {
        return p->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
}

void TParams::Assign(const TParams &source)
{
    m_items.clear();
    for (const auto &p : source.m_items)
        m_items.push_back(std::make_unique<TParam>(*p));
}

void TParams::AssignValues(const TParams &source)
{
    for (const auto &p : source.m_items)
        if (TParam *mine = FindParam(p->Name())) {
            // The assignment below overwrites the whole parameter, including size and bound flag,
            // so this list's own spelling of the name and its direction are saved first and put
            // back after.
            const QString name = mine->Name();
            const TParamType type = mine->ParamType();
            *mine = *p;
            mine->SetName(name);
            mine->SetParamType(type);
        }
}

void TParams::AssignFieldValues(const TDataSet *dataSet)
{
    if (!dataSet)
        return;
    // Parameters without a matching field keep their current value.
    for (const auto &p : m_items)
        if (TField *f = dataSet->FindField(p->Name()))
            p->AssignField(f);
}

QString TParams::ParamNames() const
{
    QStringList names;
    for (const auto &p : m_items)
        names << p->Name();
    return names.join(QLatin1Char(';'));
}

QString TParams::ParseSQL(const QString &sql, bool createParams, bool positional)
{
    QString out;
    const QStringList names = ParseParamNames(sql, positional ? &out : nullptr);
    if (createParams) {
        std::vector<std::unique_ptr<TParam>> old;
        // The swap empties m_items, so FindParam below sees only names already added from this
        // text. Parameters left in the old list are destroyed at the end of the block, and
        // pointers to them become invalid.
        old.swap(m_items);
        for (const QString &n : names) {
            // A repeated name gets one parameter but one '?' per occurrence: "a = :ID or b = :id"
            // gives a single ID and two placeholders.
            if (FindParam(n))
                continue;
            auto it = std::find_if(old.begin(), old.end(), [&](const std::unique_ptr<TParam> &p) {
                // Entries already moved to the new list are null here and must be skipped.
                return p && p->Name().compare(n, Qt::CaseInsensitive) == 0;
            });
            if (it != old.end()) {
                m_items.push_back(std::move(*it));
                m_items.back()->SetName(n);
            } else {
                m_items.push_back(std::make_unique<TParam>(n, ftUnknown, ptInput));
            }
        }
    }
    return positional ? out : sql;
}

// Copies the text to the output piece by piece, replacing only parameters. For "a = :ID and b =
// ':X'" it returns ID alone and writes "a = ? and b = ':X'".
QStringList ParseParamNames(const QString &sql, QString *positionalSql)
{
    QStringList names;
    QString out;
    const int n = sql.size();
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped one and does not end the literal, so in 'it''s
                    // :x' the :x stays text. An unterminated literal runs to the end of the input.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out += QLatin1String("::");
                i += 2;
                continue;
            }
            if (i + 1 < n && sql[i + 1] == QLatin1Char('"')) {
                const int j = sql.indexOf(QLatin1Char('"'), i + 2);
                // An empty quoted name is not a parameter: the colon is copied as it is and the
                // quotes are scanned as a literal on the next pass.
                if (j > i + 2) {
                    names << sql.mid(i + 2, j - i - 2);
                    out += QLatin1Char('?');
                    i = j + 1;
                    continue;
                }
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // Digits may come first, so :1 is a parameter named 1. A colon with no name after it,
            // as in ":=", is copied unchanged.
            if (j > i + 1) {
                names << sql.mid(i + 1, j - i - 1);
                out += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    if (positionalSql)
        *positionalSql = out;
    return names;
}
