/*
 * Turns UTF-8 JSON text into an owned tree of values and writes such a tree back as compact text.
 * ParseJSONValue decodes the bytes and hands them to Parser, whose methods share the position
 * m_pos and move it past what they read; a failure travels up as nullptr or false and ends the
 * whole parse, so nothing is rewound. For output, ToJSON starts an empty string and passes it down
 * through the WriteJSON overrides, which append to it, containers recursing into their children.
 */
#include "comms/core/JsonValue.h"

namespace {

// Appends the value in double quotes, for strings and member names alike. A slash and characters
// beyond ASCII go out as they are.
void writeString(QString &out, const QString &value)
{
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A surrogate without its partner has no UTF-8 form: it is written escaped, as it was
        // read, so that the text parses back to the same value.
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            out += c;
            out += value[++i];
            continue;
        }
        if (c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\b':
            out += QLatin1String("\\b");
            break;
        case '\f':
            out += QLatin1String("\\f");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

/// A recursive-descent reader of RFC 8259 JSON over decoded text.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Accepts the text when one value and the blanks around it use it up: "1 2" stops at the 2 and
    // gives nullptr.
    std::unique_ptr<TJSONValue> document()
    {
        std::unique_ptr<TJSONValue> value = parseValue(0);
        skipBlanks();
        if (!value || m_pos != m_text.size())
            return nullptr;
        return value;
    }

private:
    // Bounds the recursion, and so the stack that nested input can use. The outermost value has
    // depth 0; a value inside 512 containers is still read, one inside 513 fails the parse.
    static constexpr int MaxDepth = 512;

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    // Moves past the word if it stands at the position, otherwise leaves m_pos alone so that the
    // next word can be tried. Near the end mid() gives a shorter piece, which does not match.
    bool take(QLatin1String word)
    {
        if (QStringView(m_text).mid(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    // Picks the reader by the first character after blanks. A null pointer means failure here,
    // while the JSON word null gives a TJSONNull object; callers must keep the two apart.
    std::unique_ptr<TJSONValue> parseValue(int depth)
    {
        if (depth > MaxDepth)
            return nullptr;
        skipBlanks();
        if (m_pos >= m_text.size())
            return nullptr;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('{'))
            return parseObject(depth);
        if (c == QLatin1Char('['))
            return parseArray(depth);
        if (c == QLatin1Char('"')) {
            QString s;
            if (!parseString(s))
                return nullptr;
            return std::make_unique<TJSONString>(s);
        }
        if (take(QLatin1String("true")))
            return std::make_unique<TJSONTrue>();
        if (take(QLatin1String("false")))
            return std::make_unique<TJSONFalse>();
        if (take(QLatin1String("null")))
            return std::make_unique<TJSONNull>();
        // Any other first character lands here too, and fails in parseNumber unless it is a minus
        // sign or a digit.
        return parseNumber();
    }

    std::unique_ptr<TJSONValue> parseObject(int depth)
    {
        ++m_pos;
        auto object = std::make_unique<TJSONObject>();
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('}')) {
            ++m_pos;
            return object;
        }
        for (;;) {
            skipBlanks();
            QString name;
            // The name must start with a quote even after a comma, so {"a":1,} is refused. The
            // quote is tested first because parseString skips one character unseen.
            if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char('"') || !parseString(name))
                return nullptr;
            skipBlanks();
            if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char(':'))
                return nullptr;
            ++m_pos;
            std::unique_ptr<TJSONValue> value = parseValue(depth + 1);
            if (!value)
                return nullptr;
            // A repeated name is appended like any other, which keeps both members in their order.
            object->AddPair(name, std::move(value));
            skipBlanks();
            if (m_pos >= m_text.size())
                return nullptr;
            if (m_text[m_pos] == QLatin1Char('}')) {
                ++m_pos;
                return object;
            }
            if (m_text[m_pos++] != QLatin1Char(','))
                return nullptr;
        }
    }

    std::unique_ptr<TJSONValue> parseArray(int depth)
    {
        ++m_pos;
        auto array = std::make_unique<TJSONArray>();
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(']')) {
            ++m_pos;
            return array;
        }
        for (;;) {
            // After a comma a value has to follow: in "[1,]" this call meets the bracket and the
            // parse fails.
            std::unique_ptr<TJSONValue> value = parseValue(depth + 1);
            if (!value)
                return nullptr;
            array->AddElement(std::move(value));
            skipBlanks();
            if (m_pos >= m_text.size())
                return nullptr;
            if (m_text[m_pos] == QLatin1Char(']')) {
                ++m_pos;
                return array;
            }
            if (m_text[m_pos++] != QLatin1Char(','))
                return nullptr;
        }
    }

    // Starts on the opening quote and ends just past the closing one, appending the decoded
    // characters to out. Text that ends before the closing quote gives false, with out partly
    // filled.
    bool parseString(QString &out)
    {
        ++m_pos;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c == QLatin1Char('"'))
                return true;
            if (c.unicode() < 0x20)
                return false;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return false;
            const QChar e = m_text[m_pos++];
            switch (e.unicode()) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                bool ok = false;
                const ushort unit = m_text.mid(m_pos, 4).toUShort(&ok, 16);
                if (!ok || m_text.mid(m_pos, 4).size() != 4)
                    return false;
                m_pos += 4;
                out += QChar(unit);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // Checks the number's grammar and keeps its text instead of converting it, so 1.50 is written
    // back as 1.50 and long numbers lose no digits.
    std::unique_ptr<TJSONValue> parseNumber()
    {
        const qsizetype start = m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            // isDigit() also accepts digits of other scripts; the limit of 128 leaves 0 to 9.
            while (m_pos < m_text.size() && m_text[m_pos].isDigit() &&
                   m_text[m_pos].unicode() < 128)
                ++m_pos;
            return m_pos > from;
        };
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('-'))
            ++m_pos;
        // A leading zero stands alone: of "01" just the 0 is read, and the 1 left over makes the
        // caller fail.
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('0'))
            ++m_pos;
        else if (!digits())
            return nullptr;
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('.')) {
            ++m_pos;
            if (!digits())
                return nullptr;
        }
        if (m_pos < m_text.size() &&
            (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
            ++m_pos;
            if (m_pos < m_text.size() &&
                (m_text[m_pos] == QLatin1Char('+') || m_text[m_pos] == QLatin1Char('-')))
                ++m_pos;
            if (!digits())
                return nullptr;
        }
        return std::make_unique<TJSONNumber>(m_text.mid(start, m_pos - start));
    }

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

TJSONValue::~TJSONValue() = default;

QString TJSONValue::ToJSON() const
{
    QString out;
    WriteJSON(out);
    return out;
}

QString TJSONValue::Value() const
{
    return ToJSON();
}

// Writes the three kinds that carry no data. The other kinds override this method, so the default
// branch adds nothing.
void TJSONValue::WriteJSON(QString &out) const
{
    switch (m_kind) {
    case Kind::Null:
        out += QLatin1String("null");
        break;
    case Kind::True:
        out += QLatin1String("true");
        break;
    case Kind::False:
        out += QLatin1String("false");
        break;
    default:
        break;
    }
}

// Malformed UTF-8 does not fail here: fromUtf8 puts replacement characters in its place, and the
// grammar then decides.
std::unique_ptr<TJSONValue> TJSONValue::ParseJSONValue(const QByteArray &utf8)
{
    return Parser(QString::fromUtf8(utf8)).document();
}

void TJSONString::WriteJSON(QString &out) const
{
    writeString(out, m_value);
}

// The text goes out unchecked, so whoever builds a number from text must pass a valid JSON number.
void TJSONNumber::WriteJSON(QString &out) const
{
    out += m_text;
}

// The value must not be null, since WriteJSON calls each item without a test. Returning the array
// allows chained calls.
TJSONArray &TJSONArray::AddElement(std::unique_ptr<TJSONValue> value)
{
    m_items.push_back(std::move(value));
    return *this;
}

void TJSONArray::WriteJSON(QString &out) const
{
    out += QLatin1Char('[');
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        m_items[i]->WriteJSON(out);
    }
    out += QLatin1Char(']');
}

// The pointer leads into the member vector, so a later AddPair or TakeValue can invalidate it. The
// values are allocated separately and stay where they are.
const TJSONPair *TJSONObject::GetPairByName(const QString &name) const
{
    for (const TJSONPair &p : m_pairs)
        if (p.JsonStringName() == name)
            return &p;
    return nullptr;
}

// nullptr means that no such member exists; a member holding JSON null gives a TJSONNull.
TJSONValue *TJSONObject::GetValue(const QString &name) const
{
    const TJSONPair *p = GetPairByName(name);
    return p ? p->JsonValue() : nullptr;
}

TJSONObject &TJSONObject::AddPair(const QString &name, std::unique_ptr<TJSONValue> value)
{
    m_pairs.emplace_back(name, std::move(value));
    return *this;
}

std::unique_ptr<TJSONValue> TJSONObject::TakeValue(const QString &name)
{
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it)
        if (it->JsonStringName() == name) {
            // The value is moved out first because erase destroys the pair. Returning at once also
            // avoids using the iterator that erase invalidates. With a repeated name, the next
            // member of that name is then the one found.
            std::unique_ptr<TJSONValue> value = it->TakeJsonValue();
            m_pairs.erase(it);
            return value;
        }
    return nullptr;
}

void TJSONObject::WriteJSON(QString &out) const
{
    out += QLatin1Char('{');
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        writeString(out, m_pairs[i].JsonStringName());
        out += QLatin1Char(':');
        m_pairs[i].JsonValue()->WriteJSON(out);
    }
    out += QLatin1Char('}');
}
