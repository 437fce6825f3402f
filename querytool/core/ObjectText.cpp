/*
 * Writes objects as indented "object Name: Class ... end" blocks and builds objects back from such
 * text. Writing walks the Qt properties and the stream children, using a cached, freshly made
 * object of the class to leave out default values. Reading runs a tokenising parser through
 * recursive blocks, sets properties as they come and lets each finished child attach itself to its
 * parent. Both directions look up classes, enumerations, sets and identifiers in registries, which
 * must be filled before the first read or write that needs them. Syntax and conversion errors are
 * thrown as EObjectTextError with a line number.
 */
#include "querytool/core/ObjectText.h"

#include "platform/core/Component.h"

#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QScopeGuard>
#include <map>
#include <memory>

namespace querytool {

Streamed::~Streamed() = default;

// A class that holds streamed objects must return them here, or writeObject leaves them out.
QList<QObject *> Streamed::StreamChildren() const
{
    return {};
}

// Names returned here are written even when empty or equal to the default. They are compared with
// case, so they must match the Qt property names exactly.
QStringList Streamed::AlwaysStored() const
{
    return {};
}

// With false, a property called Name is left out of the property lines, because the block's header
// already carries the object name.
bool Streamed::NameIsProperty() const
{
    return false;
}

void Streamed::SetParentComponent(QObject *) {}

// False means the object did not attach itself, and readObject then deletes it. A class meant to
// be read as a child must return true once something else owns it.
bool Streamed::ReadState(QObject *)
{
    return false;
}

namespace {

// Keys are upper-cased class names, which makes lookup ignore case. As a function-local static the
// table is ready even for registrations made during static initialisation.
QHash<QString, ObjectTextClasses::Factory> &classRegistry()
{
    static QHash<QString, ObjectTextClasses::Factory> registry;
    return registry;
}

// Maps a metatype id to the value names. A name's index is its ordinal, so the list must follow
// the enumeration from 0 without gaps.
QHash<int, QStringList> &enumRegistry()
{
    static QHash<int, QStringList> registry;
    return registry;
}

// Names files written earlier gave some values; read as the value, never written.
QHash<int, QList<QPair<QString, qint64>>> &oldNameRegistry()
{
    static QHash<int, QList<QPair<QString, qint64>>> registry;
    return registry;
}

// Name and number pairs for integer-like types whose values need not be consecutive. Where several
// names share a number, the first in the list is the one written.
QHash<int, QList<QPair<QString, qint64>>> &identRegistry()
{
    static QHash<int, QList<QPair<QString, qint64>>> registry;
    return registry;
}

bool isIdent(QMetaType type)
{
    return identRegistry().contains(type.id());
}

// For sets the index of a name is its bit number: the third name stands for bit 2, value 4.
QHash<int, QStringList> &setRegistry()
{
    static QHash<int, QStringList> registry;
    return registry;
}

// Enumerations reach us as QVariants of their own metatype; their ordinal is read from the
// stored bytes so that no conversion needs registering.
qint64 enumOrdinal(const QVariant &value)
{
    // The read follows the stored size, since taking four bytes from a one-byte enumeration would
    // run past the value. The types are signed, so a stored byte 0xFF comes back as -1.
    const void *data = value.constData();
    switch (value.metaType().sizeOf()) {
    case 1:
        return *static_cast<const qint8 *>(data);
    case 2:
        return *static_cast<const qint16 *>(data);
    case 8:
        return *static_cast<const qint64 *>(data);
    default:
        return *static_cast<const qint32 *>(data);
    }
}

// The reverse of enumOrdinal. A default value of the exact metatype is made first and its bytes
// overwritten, so the variant has the type the property write expects.
QVariant enumVariant(QMetaType type, qint64 ordinal)
{
    QVariant value(type);
    void *data = value.data();
    switch (type.sizeOf()) {
    case 1:
        *static_cast<qint8 *>(data) = qint8(ordinal);
        break;
    case 2:
        *static_cast<qint16 *>(data) = qint16(ordinal);
        break;
    case 8:
        *static_cast<qint64 *>(data) = ordinal;
        break;
    default:
        *static_cast<qint32 *>(data) = qint32(ordinal);
        break;
    }
    return value;
}

bool isEnum(QMetaType type)
{
    return enumRegistry().contains(type.id());
}

bool isIdent(QMetaType type);

bool isSet(QMetaType type)
{
    return setRegistry().contains(type.id());
}

bool isNestedObject(const QMetaProperty &property)
{
    return property.metaType().flags().testFlag(QMetaType::PointerToQObject);
}

// Both writeProperties and findProperty ask this, so a property skipped here can be neither
// written nor set from a text.
bool skippedProperty(const QObject *object, const QMetaProperty &property)
{
    const QByteArray name = property.name();
    if (name == "Name") {
        const auto *streamed = dynamic_cast<const Streamed *>(object);
        return !streamed || !streamed->NameIsProperty();
    }
    return name == "objectName";
}

QString quoteString(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("''");
    QString result;
    bool inQuotes = false;
    for (const QChar ch : text) {
        const ushort code = ch.unicode();
        // The text It's, a tab and ok becomes 'It''s'#9'ok'. Control characters and everything
        // from code 127 up leave the quotes and go out as decimal UTF-16 codes, which keeps the
        // output in plain ASCII.
        if (code >= 32 && code < 127) {
            if (!inQuotes) {
                result += u'\'';
                inQuotes = true;
            }
            result += ch;
            if (ch == u'\'')
                result += u'\'';
        } else {
            if (inQuotes) {
                result += u'\'';
                inQuotes = false;
            }
            result += u'#' + QString::number(code);
        }
    }
    if (inQuotes)
        result += u'\'';
    return result;
}

constexpr int kLineLength = 64;

QString formatString(const QString &text, const QString &pad)
{
    if (text.size() <= kLineLength)
        return quoteString(text);
    // Long texts go on lines of their own joined by "+", as the class library writes them.
    QString result;
    // The cut is made on the raw characters before quoting, so a doubled quote or a #code is never
    // split. A text of 130 characters gives pieces of 64, 64 and 2, with "+" after the first two.
    for (int at = 0; at < text.size(); at += kLineLength) {
        result += QStringLiteral("\r\n") + pad + QStringLiteral("  ") +
                  quoteString(text.mid(at, kLineLength));
        if (at + kLineLength < text.size())
            result += QStringLiteral(" +");
    }
    return result;
}

// The registries are asked first, in the order enumeration, identifier, set; only types found in
// none of them reach the switch on built-in types. pad is the indentation for values that run onto
// further lines.
QString formatValue(const QVariant &value, const QString &pad)
{
    const QMetaType type = value.metaType();
    if (isEnum(type)) {
        const QStringList names = ObjectTextEnums::Names(type);
        const qint64 ordinal = enumOrdinal(value);
        return ordinal >= 0 && ordinal < names.size() ? names.at(int(ordinal))
                                                      : QString::number(ordinal);
    }
    if (isIdent(type)) {
        const qint64 number = enumOrdinal(value);
        for (const auto &ident : identRegistry().value(type.id())) {
            if (ident.second == number)
                return ident.first;
        }
        // A number without a registered name goes out as digits, which convertValue accepts for
        // these types.
        return QString::number(number);
    }
    if (isSet(type)) {
        const QStringList names = setRegistry().value(type.id());
        const qint64 bits = enumOrdinal(value);
        QStringList members;
        // With names a, b, c and bits 5, the loop finds bits 0 and 2 and the result is [a, c]. The
        // sign bit of the 64-bit value is never used.
        for (int i = 0; i < names.size() && i < 63; ++i) {
            if (bits & (qint64(1) << i))
                members << names.at(i);
        }
        return u'[' + members.join(QStringLiteral(", ")) + u']';
    }
    switch (type.id()) {
    case QMetaType::QString:
        return formatString(value.toString(), pad);
    case QMetaType::QStringList: {
        QString result = QStringLiteral("(");
        // Entries stand on rows of their own without "+", because a "+" would make readString join
        // an entry with the next one.
        for (const QString &line : value.toStringList())
            result += QStringLiteral("\r\n") + pad + QStringLiteral("  ") + quoteString(line);
        return result + u')';
    }
    case QMetaType::QByteArray: {
        // Binary values as the class library writes them: hexadecimal in lines of 64 digits.
        const QByteArray hex = value.toByteArray().toHex().toUpper();
        QString result = QStringLiteral("{");
        for (int at = 0; at < hex.size(); at += kLineLength)
            result += QStringLiteral("\r\n") + pad + QStringLiteral("  ") +
                      QString::fromLatin1(hex.mid(at, kLineLength));
        return result + u'}';
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Six decimals are made, then trailing zeros are cut while at least one decimal stays:
        // 2.500000 becomes 2.5 and 3.000000 becomes 3.0.
        QString text = QString::number(value.toDouble(), 'f', 6);
        while (text.endsWith(u'0') && !text.endsWith(QStringLiteral(".0")))
            text.chop(1);
        return text;
    }
    default:
        return value.toString();
    }
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (isEnum(a.metaType()) || isSet(a.metaType()) || isIdent(a.metaType()))
        return a.metaType() == b.metaType() && enumOrdinal(a) == enumOrdinal(b);
    return a == b;
}

// Owns one default object per class name for the rest of the program. A class that cannot be made
// is cached as null, so it is not tried again for each object written.
std::map<QString, std::unique_ptr<QObject>> &prototypes()
{
    static std::map<QString, std::unique_ptr<QObject>> cache;
    return cache;
}

// A freshly made object of the class holds the defaults; nullptr when the class cannot be made.
const QObject *prototypeOf(const QObject *object)
{
    const QString className = ObjectTextClasses::StreamClassName(object->metaObject());
    auto &cache = prototypes();
    auto found = cache.find(className);
    if (found == cache.end())
        found = cache.emplace(className, ObjectTextClasses::Create(className)).first;
    return found->second.get();
}

// Writes one object's properties as "name = value" lines and calls itself for nested objects with
// a longer dotted prefix. The prototype is followed in step, so a nested value is compared with
// the same value inside the default object.
void writeProperties(QString &out, const QObject *object, const QObject *prototype,
                     const QString &prefix, const QString &pad)
{
    const auto *streamed = dynamic_cast<const Streamed *>(object);
    const QStringList always = streamed ? streamed->AlwaysStored() : QStringList();
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (skippedProperty(object, property) || !property.isReadable())
            continue;
        const QString name = QString::fromLatin1(property.name());
        const QVariant value = property.read(object);
        if (isNestedObject(property)) {
            const QObject *nested = value.value<QObject *>();
            const QObject *nestedPrototype =
                prototype ? property.read(prototype).value<QObject *>() : nullptr;
            if (nested)
                writeProperties(out, nested, nestedPrototype, prefix + name + u'.', pad);
            continue;
        }
        if (!property.isWritable())
            continue;
        // Texts, string lists and byte arrays are judged by being empty, not by the prototype: a
        // non-empty text is written even when it equals the default. Other types are written when
        // they differ from the prototype or when there is none.
        bool stored = false;
        if (value.metaType().id() == QMetaType::QString)
            stored = !value.toString().isEmpty() || always.contains(name);
        else if (value.metaType().id() == QMetaType::QStringList)
            stored = !value.toStringList().isEmpty() || always.contains(name);
        else if (value.metaType().id() == QMetaType::QByteArray)
            stored = !value.toByteArray().isEmpty() || always.contains(name);
        else
            stored =
                always.contains(name) || !prototype || !sameValue(value, property.read(prototype));
        if (stored)
            out += pad + prefix + name + QStringLiteral(" = ") + formatValue(value, pad) +
                   QStringLiteral("\r\n");
    }
}

void writeObject(QString &out, const QObject *object, int depth)
{
    const QString pad(depth * 2, u' ');
    const QString className = ObjectTextClasses::StreamClassName(object->metaObject());
    const QString name = object->objectName();
    out += pad + QStringLiteral("object ") +
           (name.isEmpty() ? className : name + QStringLiteral(": ") + className) +
           QStringLiteral("\r\n");
    writeProperties(out, object, prototypeOf(object), QString(), pad + QStringLiteral("  "));
    if (const auto *streamed = dynamic_cast<const Streamed *>(object)) {
        // Children follow the parent's own properties, so on reading back the parent has its
        // values before its first child is made.
        for (const QObject *child : streamed->StreamChildren())
            writeObject(out, child, depth + 1);
    }
    out += pad + QStringLiteral("end\r\n");
}

// ---- Reading ---------------------------------------------------------------------------------

/// One token of the text: an identifier, a number, a string (parts joined), or a symbol.
struct Token
{
    enum Kind { End, Identifier, Number, String, Symbol } kind = End;
    QString text;
    int line = 1;
};

// Cuts the text into tokens and tracks the line for messages. Position and line are its whole
// moving state, which is why peek can restore them and readBinary can go on from the same place
// character by character.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Always throws, so callers need no return after it. A line of 0 means the parser's current
    // line, which may already lie past the faulty token; callers that hold the token pass its own
    // line.
    [[noreturn]] void fail(const QString &message, int line = 0) const
    {
        throw EObjectTextError(
            QStringLiteral("Line %1: %2").arg(line > 0 ? line : m_line).arg(message));
    }

    // Scans a full token and then rewinds, so a malformed text already throws here and not only in
    // next.
    Token peek()
    {
        const int pos = m_pos;
        const int line = m_line;
        Token token = next();
        m_pos = pos;
        m_line = line;
        return token;
    }

    Token next()
    {
        skipBlanks();
        Token token;
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        const QChar ch = m_text.at(m_pos);
        if (ch.isLetter() || ch == u'_') {
            token.kind = Token::Identifier;
            // Dots belong to the identifier, so a dotted property name arrives as one token and
            // readProperty splits it.
            while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() ||
                                             m_text.at(m_pos) == u'_' || m_text.at(m_pos) == u'.'))
                token.text += m_text.at(m_pos++);
            return token;
        }
        if (ch.isDigit() || ch == u'-' || ch == u'+' || ch == u'$') {
            // A "+" with no digit after it is a symbol. A lone "-" or "$" still becomes a number
            // token and, as a value, is refused by convertValue.
            if ((ch == u'+') && !startsNumber(m_pos + 1)) {
                ++m_pos;
                token.kind = Token::Symbol;
                token.text = ch;
                return token;
            }
            token.kind = Token::Number;
            token.text += m_text.at(m_pos++);
            // Letters are taken too, which covers hexadecimal digits as in $1F and the exponent. A
            // sign continues the number only directly after E, so 1.5E-3 is one token while 1-2
            // gives 1 and then -2.
            while (m_pos < m_text.size() &&
                   (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'.' ||
                    ((m_text.at(m_pos) == u'-' || m_text.at(m_pos) == u'+') &&
                     m_text.at(m_pos - 1).toUpper() == u'E')))
                token.text += m_text.at(m_pos++);
            return token;
        }
        if (ch == u'\'' || ch == u'#') {
            token.kind = Token::String;
            token.text = readString();
            return token;
        }
        token.kind = Token::Symbol;
        token.text = ch;
        ++m_pos;
        return token;
    }

    int line() const { return m_line; }

    /// The hexadecimal digits after "{" up to "}", blanks and line breaks between them ignored.
    QByteArray readBinary(const QString &name)
    {
        // Works on characters because next would judge a row by its first one, making 0A1F a
        // number but A01F an identifier. The "{" must already be consumed.
        QByteArray digits;
        for (;;) {
            skipBlanks();
            if (m_pos >= m_text.size())
                fail(QStringLiteral("\"}\" expected in property %1").arg(name));
            const QChar ch = m_text.at(m_pos);
            if (ch == u'}') {
                ++m_pos;
                break;
            }
            if (!isHexDigit(ch))
                fail(QStringLiteral("Invalid binary value in property %1").arg(name));
            digits += char(ch.unicode());
            ++m_pos;
        }
        // Two digits make one byte. The count is checked here because fromHex does not report an
        // odd digit.
        if (digits.size() % 2 != 0)
            fail(QStringLiteral("Invalid binary value in property %1").arg(name));
        return QByteArray::fromHex(digits);
    }

private:
    static bool isHexDigit(QChar ch)
    {
        return (ch >= u'0' && ch <= u'9') || (ch.toUpper() >= u'A' && ch.toUpper() <= u'F');
    }

    bool startsNumber(int pos) const { return pos < m_text.size() && m_text.at(pos).isDigit(); }

    // Lines are counted only while blanks are skipped. That is enough because readStringPart
    // refuses a line feed inside quotes.
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace()) {
            if (m_text.at(m_pos) == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    // Quoted runs and #codes side by side form one text; "+" joins texts across lines.
    QString readString()
    {
        QString result;
        for (;;) {
            readStringPart(result);
            // The search for "+" may cross line breaks. When there is none, position and line go
            // back to just after the text, so the line number still belongs to it.
            const int pos = m_pos;
            const int line = m_line;
            skipBlanks();
            if (m_pos < m_text.size() && m_text.at(m_pos) == u'+') {
                ++m_pos;
                skipBlanks();
                if (m_pos < m_text.size() &&
                    (m_text.at(m_pos) == u'\'' || m_text.at(m_pos) == u'#'))
                    continue;
                fail(QStringLiteral("A text is expected after \"+\""));
            }
            m_pos = pos;
            m_line = line;
            return result;
        }
    }

    void readStringPart(QString &result)
    {
        // Takes quoted runs and codes that touch each other: 'a'#9'b' gives a, a tab and b. A
        // blank ends the part, which keeps ('x' 'y') two entries.
        while (m_pos < m_text.size()) {
            const QChar ch = m_text.at(m_pos);
            if (ch == u'\'') {
                ++m_pos;
                for (;;) {
                    // A line feed in a value has to be given as #10. Without this stop a missing
                    // quote would swallow the lines that follow.
                    if (m_pos >= m_text.size() || m_text.at(m_pos) == u'\n')
                        fail(QStringLiteral("Unterminated text"));
                    if (m_text.at(m_pos) == u'\'') {
                        if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'\'') {
                            result += u'\'';
                            m_pos += 2;
                            continue;
                        }
                        ++m_pos;
                        break;
                    }
                    result += m_text.at(m_pos++);
                }
            } else if (ch == u'#') {
                ++m_pos;
                QString digits;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    digits += m_text.at(m_pos++);
                bool ok = false;
                const uint code = digits.toUInt(&ok);
                // toUInt also fails on no digits, so a bare # is refused. Codes above 65535 do not
                // fit one UTF-16 unit.
                if (!ok || code > 0xFFFF)
                    fail(QStringLiteral("Invalid character code #%1").arg(digits));
                result += QChar(char16_t(code));
            } else {
                return;
            }
        }
    }

    QString m_text;
    int m_pos = 0;
    int m_line = 1;
};

// State shared by all levels of one ReadObjectText call. loaded lists the objects in the order
// they were begun, parents before children; it holds QPointers because a child that does not
// attach is deleted during the read.
struct ReadContext
{
    Parser parser;
    QList<QPointer<QObject>> loaded;
    QString sourceName;
    int depth = 0;
};

// Ignores case. An invalid property means not found, which includes the names skippedProperty
// hides, so callers must test isValid.
QMetaProperty findProperty(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!skippedProperty(object, property) &&
            QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

// Converts a value that fits in one token. Each mismatch ends in bad, which throws at the token's
// line; its QVariant return type only lets it stand in a return statement.
QVariant convertValue(Parser &parser, const Token &token, const QMetaProperty &property,
                      const QString &name)
{
    const QMetaType type = property.metaType();
    const auto bad = [&]() -> QVariant {
        parser.fail(QStringLiteral("Invalid value %1 for property %2").arg(token.text, name),
                    token.line);
    };
    if (isEnum(type)) {
        if (token.kind != Token::Identifier)
            return bad();
        const QStringList names = ObjectTextEnums::Names(type);
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(token.text, Qt::CaseInsensitive) == 0)
                return enumVariant(type, i);
        }
        // Old names are tried second, so a current name wins when both lists hold it.
        for (const auto &old : oldNameRegistry().value(type.id())) {
            if (old.first.compare(token.text, Qt::CaseInsensitive) == 0)
                return enumVariant(type, old.second);
        }
        return bad();
    }
    if (isIdent(type)) {
        if (token.kind == Token::Identifier) {
            for (const auto &ident : identRegistry().value(type.id())) {
                if (ident.first.compare(token.text, Qt::CaseInsensitive) == 0)
                    return enumVariant(type, ident.second);
            }
            return bad();
        }
        bool ok = false;
        const qlonglong number = token.text.startsWith(u'$') ? token.text.mid(1).toLongLong(&ok, 16)
                                                             : token.text.toLongLong(&ok);
        if (token.kind != Token::Number || !ok)
            return bad();
        return enumVariant(type, number);
    }
    switch (type.id()) {
    case QMetaType::QString:
        if (token.kind != Token::String)
            return bad();
        return token.text;
    case QMetaType::Bool:
        if (token.kind == Token::Identifier &&
            token.text.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (token.kind == Token::Identifier &&
            token.text.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        return bad();
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double number = token.text.toDouble(&ok);
        // The kind is tested as well as the conversion, because the quoted text '2.5' would
        // convert but is not a number.
        if (token.kind != Token::Number || !ok)
            return bad();
        return number;
    }
    default:
        break;
    }
    if (token.kind != Token::Number)
        return bad();
    bool ok = false;
    qlonglong number = 0;
    if (token.text.startsWith(u'$'))
        number = token.text.mid(1).toLongLong(&ok, 16);
    else
        number = token.text.toLongLong(&ok);
    if (!ok)
        return bad();
    QVariant value = QVariant(number);
    if (!value.convert(type))
        return bad();
    return value;
}

// "[a, b]" for a set property, "('x' 'y')" for a string list; nothing else is read.
QVariant readListValue(Parser &parser, const Token &open, const QMetaProperty &property,
                       const QString &name)
{
    const QMetaType type = property.metaType();
    if (open.text == u"[" && isSet(type)) {
        const QStringList names = setRegistry().value(type.id());
        qint64 bits = 0;
        Token token = parser.next();
        // For "[a, c]" with names a, b, c the loop sets bits 0 and 2 and returns 5; "[]" gives 0.
        // The end of the text counts as an unknown member and throws, so an unclosed set cannot
        // loop forever.
        while (!(token.kind == Token::Symbol && token.text == u"]")) {
            if (token.kind == Token::Symbol && token.text == u",") {
                token = parser.next();
                continue;
            }
            int member = -1;
            for (int i = 0; i < names.size() && token.kind == Token::Identifier; ++i) {
                if (names.at(i).compare(token.text, Qt::CaseInsensitive) == 0)
                    member = i;
            }
            if (member < 0)
                parser.fail(
                    QStringLiteral("Invalid value %1 for property %2").arg(token.text, name),
                    token.line);
            bits |= qint64(1) << member;
            token = parser.next();
        }
        return enumVariant(type, bits);
    }
    if (open.text == u"(" && type.id() == QMetaType::QStringList) {
        QStringList lines;
        Token token = parser.next();
        // Entries follow each other without commas. Any other token, the end of the text included,
        // raises an error.
        while (!(token.kind == Token::Symbol && token.text == u")")) {
            if (token.kind != Token::String)
                parser.fail(QStringLiteral("A text is expected in property %1").arg(name),
                            token.line);
            lines << token.text;
            token = parser.next();
        }
        return lines;
    }
    if (open.text == u"{" && type.id() == QMetaType::QByteArray)
        return parser.readBinary(name);
    parser.fail(QStringLiteral("Unsupported value for property %1").arg(name), open.line);
}

// Reads "= value" after a name and writes it to the object. The value's first token is taken early
// but converted only after the property is found, since the property's type decides how to read
// it.
void readProperty(ReadContext &context, QObject *object, const Token &nameToken)
{
    Parser &parser = context.parser;
    const Token equals = parser.next();
    if (equals.kind != Token::Symbol || equals.text != u"=")
        parser.fail(QStringLiteral("\"=\" expected after %1").arg(nameToken.text), equals.line);
    const Token value = parser.next();
    if (value.kind == Token::End)
        parser.fail(QStringLiteral("Value expected for property %1").arg(nameToken.text));

    // A dotted name walks through nested persistent objects (About.HelpFile).
    QStringList path = nameToken.text.split(u'.');
    // The class library names a string list's lines "Lines.Strings".
    if (path.size() >= 2 && path.constLast().compare(u"Strings", Qt::CaseInsensitive) == 0)
        path.removeLast();
    QObject *target = object;
    // Follows every part but the last, each of which must be an object property holding a non-null
    // object; otherwise the whole name is reported as missing.
    for (int i = 0; i + 1 < path.size(); ++i) {
        const QMetaProperty nested = findProperty(target, path.at(i));
        QObject *next = nested.isValid() && isNestedObject(nested)
                            ? nested.read(target).value<QObject *>()
                            : nullptr;
        if (!next)
            parser.fail(
                QStringLiteral("Property %1 does not exist in %2")
                    .arg(nameToken.text, ObjectTextClasses::StreamClassName(object->metaObject())),
                nameToken.line);
        target = next;
    }
    const QMetaProperty property = findProperty(target, path.constLast());
    // Read-only properties and object pointers are reported as missing too: a nested object is
    // filled through dotted names, never replaced.
    if (!property.isValid() || !property.isWritable() || isNestedObject(property))
        parser.fail(
            QStringLiteral("Property %1 does not exist in %2")
                .arg(nameToken.text, ObjectTextClasses::StreamClassName(object->metaObject())),
            nameToken.line);
    // A symbol opens a set, list or binary value that runs on in the text; other values are
    // complete in the token already read.
    const QVariant converted = value.kind == Token::Symbol
                                   ? readListValue(parser, value, property, nameToken.text)
                                   : convertValue(parser, value, property, nameToken.text);
    try {
        // Setters run here and may throw. Their Exception becomes a text error that carries the
        // line of the property name.
        property.write(target, converted);
    } catch (const Exception &error) {
        parser.fail(error.Message(), nameToken.line);
    }
}

// Walks up the base classes, so a text that names a base class can be read into an object of a
// derived one.
bool isOfClass(const QMetaObject *meta, const QString &className)
{
    for (; meta; meta = meta->superClass()) {
        if (ObjectTextClasses::StreamClassName(meta).compare(className, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isObjectKeyword(const Token &token)
{
    return token.kind == Token::Identifier &&
           (token.text.compare(u"object", Qt::CaseInsensitive) == 0 ||
            token.text.compare(u"inherited", Qt::CaseInsensitive) == 0 ||
            token.text.compare(u"inline", Qt::CaseInsensitive) == 0);
}

void markReading(QObject *object, bool on)
{
    if (auto *component = qobject_cast<TComponent *>(object)) {
        component->SetComponentStateFlag(csReading, on);
        component->SetComponentStateFlag(csLoading, on);
    }
}

// Reads one "object ... end" block. A child (parent given) attaches itself to the parent or is
// freed; the root is returned.
QObject *readObject(ReadContext &context, QObject *parent, QObject *into)
{
    // A block is a keyword, an optional name with a colon, a class, then properties and child
    // blocks in any order up to "end". Child blocks are read by recursion with this object as
    // their parent.
    Parser &parser = context.parser;
    const Token keyword = parser.next();
    if (!isObjectKeyword(keyword))
        parser.fail(QStringLiteral("\"object\" expected"), keyword.line);
    // Each level uses the call stack, so the limit keeps a deeply nested text from exhausting it.
    if (context.depth >= ObjectTextMaxDepth)
        parser.fail(QStringLiteral("Objects are nested more than %1 levels deep%2")
                        .arg(ObjectTextMaxDepth)
                        .arg(context.sourceName.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" in ") + context.sourceName),
                    keyword.line);
    ++context.depth;
    // Lowers the count on every way out, exceptions included, so sibling blocks start from the
    // same depth.
    const auto leaveLevel = qScopeGuard([&context] { --context.depth; });
    Token first = parser.next();
    if (first.kind != Token::Identifier)
        parser.fail(QStringLiteral("Class name expected"), first.line);
    QString name;
    QString className = first.text;
    // The first identifier is the class unless a colon follows: "object TFoo" has no name, "object
    // foo: TFoo" has one.
    if (parser.peek().text == u":") {
        parser.next();
        const Token classToken = parser.next();
        if (classToken.kind != Token::Identifier)
            parser.fail(QStringLiteral("Class name expected"), classToken.line);
        name = first.text;
        className = classToken.text;
    }

    // Owns an object made here until it is handed over, so an error further down deletes it. An
    // object passed in as into stays the caller's and keeps whatever was set before the error.
    std::unique_ptr<QObject> made;
    QObject *object = into;
    if (!object) {
        made.reset(ObjectTextClasses::Create(className));
        if (!made)
            parser.fail(QStringLiteral("Class %1 not found").arg(className), first.line);
        object = made.get();
    } else if (!isOfClass(object->metaObject(), className)) {
        parser.fail(QStringLiteral("The text holds a %1, not a %2")
                        .arg(className, ObjectTextClasses::StreamClassName(object->metaObject())),
                    first.line);
    }
    if (!name.isEmpty()) {
        try {
            if (auto *component = qobject_cast<TComponent *>(object))
                component->SetName(name);
            else
                object->setObjectName(name);
        } catch (const Exception &error) {
            parser.fail(error.Message(), first.line);
        }
    }
    // Set before the first property so that setters can see the component is being read.
    // ReadObjectText clears the flags once the whole tree is done.
    markReading(object, true);
    context.loaded.append(object);
    auto *streamed = dynamic_cast<Streamed *>(object);
    // The parent is made known before the properties are read; actually joining it waits for
    // ReadState at the end of the block.
    if (parent && streamed)
        streamed->SetParentComponent(parent);

    for (;;) {
        const Token token = parser.peek();
        if (token.kind == Token::End)
            parser.fail(
                QStringLiteral("\"end\" expected for the object of class %1").arg(className));
        if (token.kind == Token::Identifier &&
            token.text.compare(u"end", Qt::CaseInsensitive) == 0) {
            parser.next();
            break;
        }
        if (isObjectKeyword(token)) {
            readObject(context, object, nullptr);
            continue;
        }
        if (token.kind != Token::Identifier)
            parser.fail(QStringLiteral("Property name expected"), token.line);
        readProperty(context, object, parser.next());
    }

    // The root skips ReadState and is returned instead; one made here then belongs to the caller.
    if (!parent)
        return made ? made.release() : object;
    bool attached = false;
    try {
        // Runs when the object's properties and its own child blocks are done, so inner objects
        // attach before outer ones.
        attached = streamed && streamed->ReadState(parent);
    } catch (const Exception &error) {
        parser.fail(error.Message(), keyword.line);
    }
    // An attached object has a new owner, so made must let go of it. Otherwise it is deleted on
    // return.
    if (attached)
        made.release();
    return nullptr;
}

} // namespace

namespace ObjectTextClasses {

// Drops the namespace, so querytool::TFoo becomes TFoo; classes that differ only in their
// namespace share one stream name. Without a colon lastIndexOf gives -1 and the whole name stays.
QString StreamClassName(const QMetaObject *meta)
{
    const QString name = QString::fromLatin1(meta->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

void Register(const QString &className, Factory factory)
{
    classRegistry().insert(className.toUpper(), std::move(factory));
}

bool IsRegistered(const QString &className)
{
    return classRegistry().contains(className.toUpper());
}

// The caller owns the result. For an unregistered class it is null, which readObject reports as an
// error and prototypeOf takes as having no defaults.
QObject *Create(const QString &className)
{
    const auto found = classRegistry().constFind(className.toUpper());
    return found == classRegistry().constEnd() ? nullptr : (*found)();
}

} // namespace ObjectTextClasses

namespace ObjectTextEnums {

void Register(QMetaType type, const QStringList &names)
{
    enumRegistry().insert(type.id(), names);
}

void RegisterOldNames(QMetaType type, const QList<QPair<QString, qint64>> &names)
{
    oldNameRegistry().insert(type.id(), names);
}

QStringList Names(QMetaType type)
{
    return enumRegistry().value(type.id());
}

void RegisterSet(QMetaType type, const QStringList &names)
{
    setRegistry().insert(type.id(), names);
}

void RegisterIdents(QMetaType type, const QList<QPair<QString, qint64>> &idents)
{
    identRegistry().insert(type.id(), idents);
}

} // namespace ObjectTextEnums

// root must not be null. Rows end in CR LF, the last "end" included.
QString WriteObjectText(const QObject *root)
{
    QString out;
    writeObject(out, root, 0);
    return out;
}

QObject *ReadObjectText(const QString &text, QObject *root, const QString &sourceName)
{
    if (text.size() > ObjectTextMaxLength) {
        const int line = int(QStringView(text).left(ObjectTextMaxLength).count(u'\n')) + 1;
        QString message = QStringLiteral("Line %1: The text is longer than 1 MB").arg(line);
        if (!sourceName.isEmpty())
            message += QStringLiteral(" in ") + sourceName;
        throw EObjectTextError(message);
    }
    ReadContext context{Parser(text), {}, sourceName};
    // Needed when readObject throws: objects that outlive the error, such as a root passed in,
    // must not stay marked as loading. After a normal read it only repeats the clearing below.
    const auto clearStates = qScopeGuard([&] {
        for (const QPointer<QObject> &object : std::as_const(context.loaded))
            markReading(object, false);
    });
    QObject *result = readObject(context, nullptr, root);
    // All flags are cleared before the first Loaded call, so a component that looks at another one
    // from Loaded no longer finds it marked as loading.
    for (const QPointer<QObject> &object : std::as_const(context.loaded))
        markReading(object, false);
    for (const QPointer<QObject> &object : std::as_const(context.loaded)) {
        // Parents get the call before their children. The cast also passes over objects deleted
        // since, whose QPointer is null.
        if (auto *component = qobject_cast<TComponent *>(object.data()))
            component->Loaded();
    }
    return result;
}

// With no padding, the further rows of a long value are indented by two blanks only.
QString ObjectTextValue(const QVariant &value)
{
    return formatValue(value, QString());
}

} // namespace querytool
