#pragma once

#include "platform/core/Exception.h"
#include "platform/core/NestingLimit.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

/// The class library's component object text: the text form in which query, report and
/// data-model files hold a tree of components.
///
///     object Name: TClass          (or "object TClass" for an unnamed component)
///       Prop = 'text'              strings in single quotes, '' inside, #13 for control codes
///       Nested.Prop = 12           properties of a nested persistent object
///       Flag = True                enumerations and Booleans by identifier
///       Style = [fsBold, fsItalic] sets
///       Lines.Strings = (          string lists, one text a line
///         'first'
///         'second')
///       Image.Data = {              binary values (QByteArray), in hexadecimal lines
///         0A1B2C}
///       object TChild
///         ...
///       end
///     end
///
/// Published properties are the objects' Q_PROPERTYs. A string is written when it is not
/// empty or the class lists it as always stored; any other value when the class lists it as always
/// stored or when it differs from a freshly made object of the class (its default). Reading creates
/// each object from the class registry by the class name the file gives.
namespace querytool {

/// Raised for text that cannot be read: the message names the line.
class EObjectTextError : public Exception
{
public:
    using Exception::Exception;
};

/// What a component tells the streaming layer beyond its properties.
class Streamed
{
public:
    virtual ~Streamed();

    /// The objects written as nested "object" blocks, in order.
    virtual QList<QObject *> StreamChildren() const;
    /// Properties written whatever their value (the class library's "always written").
    virtual QStringList AlwaysStored() const;
    /// True for classes whose `Name` is a text of their own, written and read as a property
    /// line, rather than the component name on the "object" line.
    virtual bool NameIsProperty() const;
    /// Called on a newly made child before its properties are read, with the object it is
    /// nested in (the class library's SetParentComponent).
    virtual void SetParentComponent(QObject *parent);
    /// Called once the child's properties and children are read: the child attaches itself to
    /// `parent` (the class library's ReadState). False when it did not attach; the reader then
    /// frees it.
    virtual bool ReadState(QObject *parent);
};

/// Classes that files may name, by class name.
namespace ObjectTextClasses {
using Factory = std::function<QObject *()>;
void Register(const QString &className, Factory factory);
/// The class name files give a class: its C++ name without any namespace.
QString StreamClassName(const QMetaObject *meta);
template <class T> void Register()
{
    Register(StreamClassName(&T::staticMetaObject), [] { return new T; });
}
bool IsRegistered(const QString &className);
/// A new object of the class, or nullptr when the class is not registered.
QObject *Create(const QString &className);
} // namespace ObjectTextClasses

/// Enumerations written by the names of their values (in ordinal order).
namespace ObjectTextEnums {
void Register(QMetaType type, const QStringList &names);
template <class E> void Register(const QStringList &names)
{
    Register(QMetaType::fromType<E>(), names);
}
/// Names that older files gave some values of `type`: read as those values, never written.
void RegisterOldNames(QMetaType type, const QList<QPair<QString, qint64>> &names);
template <class E> void RegisterOldNames(const QList<QPair<QString, qint64>> &names)
{
    RegisterOldNames(QMetaType::fromType<E>(), names);
}
/// The names registered for `type`; empty when none.
QStringList Names(QMetaType type);
/// A set type written as "[a, b]": QFlags of an enumeration whose values are the bits 1 << n,
/// n being the position of the value's name in `names`.
void RegisterSet(QMetaType type, const QStringList &names);
template <class F> void RegisterSet(const QStringList &names)
{
    RegisterSet(QMetaType::fromType<F>(), names);
}
/// An integer type (an enumeration type standing for it) whose values are written by name
/// where a name is registered for them and as numbers otherwise, and read in either form
/// (the class library's colours: "clWhite", "$00C0C0C0").
void RegisterIdents(QMetaType type, const QList<QPair<QString, qint64>> &idents);
template <class E> void RegisterIdents(const QList<QPair<QString, qint64>> &idents)
{
    RegisterIdents(QMetaType::fromType<E>(), idents);
}
} // namespace ObjectTextEnums

/// The object text of `root` and its children, lines ending in CR LF as the class library
/// writes them.
QString WriteObjectText(const QObject *root);

/// How deep "object" blocks may nest, the outermost counting as the first level. The reader
/// recurses once per level, so a hostile file could otherwise exhaust the stack.
inline constexpr int ObjectTextMaxDepth = OutsideTextMaxNesting;

/// The longest text the reader takes (1 MB): query, report and data-model files are far
/// smaller, and a longer one is refused before any of it is read.
inline constexpr int ObjectTextMaxLength = 1024 * 1024;

/// Reads the first object of `text`. With `root` given, its properties and children are read
/// into it (the class in the text must be its class); otherwise the object is created from the
/// registry and returned, owned by the caller. Components read are marked csReading while the
/// read lasts and get Loaded() at the end. Raises EObjectTextError naming the line on any fault
/// (a text longer than ObjectTextMaxLength, unknown class, unknown property, bad value, missing
/// "end", objects nested deeper than
/// ObjectTextMaxDepth, whose message also names `sourceName` when given); nothing made is
/// leaked.
QObject *ReadObjectText(const QString &text, QObject *root = nullptr,
                        const QString &sourceName = QString());

/// A value as the text form writes it ('it''s', #13, True, kqbJoinInner, 12).
QString ObjectTextValue(const QVariant &value);

} // namespace querytool
