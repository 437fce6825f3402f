#pragma once

// The JSON document model the JSON routines work on: objects keep their members in order and
// may hold one name twice (look-up finds the first), numbers keep the text they were read
// from, and every value owns the values inside it.

#include "platform/core/Exception.h"

#include <QString>
#include <memory>
#include <vector>

class TJSONValue
{
public:
    enum class Kind { Null, False, True, Number, String, Array, Object };

    virtual ~TJSONValue();
    TJSONValue(const TJSONValue &) = delete;
    TJSONValue &operator=(const TJSONValue &) = delete;

    Kind kind() const { return m_kind; }
    /// The value as JSON text (compact; strings escaped as the JSON grammar asks).
    QString ToJSON() const;
    /// A string's characters, a number's text, the words true, false and null; the JSON text of
    /// an array or object.
    virtual QString Value() const;

    /// Parses UTF-8 JSON text; nullptr when it is not one JSON value (white space around it is
    /// allowed). The caller owns the result.
    static std::unique_ptr<TJSONValue> ParseJSONValue(const QByteArray &utf8);

    /// Appends the value's JSON text to `out`.
    virtual void WriteJSON(QString &out) const;

protected:
    explicit TJSONValue(Kind kind) : m_kind(kind) {}

private:
    Kind m_kind;
};

class TJSONNull : public TJSONValue
{
public:
    TJSONNull() : TJSONValue(Kind::Null) {}
};

class TJSONTrue : public TJSONValue
{
public:
    TJSONTrue() : TJSONValue(Kind::True) {}
};

class TJSONFalse : public TJSONValue
{
public:
    TJSONFalse() : TJSONValue(Kind::False) {}
};

class TJSONString : public TJSONValue
{
public:
    explicit TJSONString(const QString &value) : TJSONValue(Kind::String), m_value(value) {}
    QString Value() const override { return m_value; }

    void WriteJSON(QString &out) const override;

private:
    QString m_value;
};

class TJSONNumber : public TJSONValue
{
public:
    /// `text` is the number as written in JSON.
    explicit TJSONNumber(const QString &text) : TJSONValue(Kind::Number), m_text(text) {}
    explicit TJSONNumber(int value) : TJSONNumber(QString::number(value)) {}
    QString Value() const override { return m_text; }

    void WriteJSON(QString &out) const override;

private:
    QString m_text;
};

class TJSONArray : public TJSONValue
{
public:
    TJSONArray() : TJSONValue(Kind::Array) {}
    int Count() const { return int(m_items.size()); }
    TJSONValue *Items(int index) const { return m_items.at(size_t(index)).get(); }
    /// Appends a value; the array owns it.
    TJSONArray &AddElement(std::unique_ptr<TJSONValue> value);

    void WriteJSON(QString &out) const override;

private:
    std::vector<std::unique_ptr<TJSONValue>> m_items;
};

/// A member of an object: a name and the value it owns.
class TJSONPair
{
public:
    TJSONPair(const QString &name, std::unique_ptr<TJSONValue> value)
        : m_name(name), m_value(std::move(value))
    {
    }
    const QString &JsonStringName() const { return m_name; }
    TJSONValue *JsonValue() const { return m_value.get(); }
    std::unique_ptr<TJSONValue> TakeJsonValue() { return std::move(m_value); }
    /// Puts `value` in place of the pair's value and returns the old one.
    std::unique_ptr<TJSONValue> ReplaceJsonValue(std::unique_ptr<TJSONValue> value)
    {
        std::swap(m_value, value);
        return value;
    }

private:
    QString m_name;
    std::unique_ptr<TJSONValue> m_value;
};

class TJSONObject : public TJSONValue
{
public:
    TJSONObject() : TJSONValue(Kind::Object) {}
    int Count() const { return int(m_pairs.size()); }
    const TJSONPair &Pairs(int index) const { return m_pairs.at(size_t(index)); }
    TJSONPair &Pairs(int index) { return m_pairs.at(size_t(index)); }
    /// The first member of that name (exact, case-sensitive), or nullptr.
    const TJSONPair *GetPairByName(const QString &name) const;
    /// The value of the first member of that name, or nullptr.
    TJSONValue *GetValue(const QString &name) const;
    /// Appends a member; the object owns its value.
    TJSONObject &AddPair(const QString &name, std::unique_ptr<TJSONValue> value);
    /// Removes and returns the value of the first member of that name (nullptr without one).
    std::unique_ptr<TJSONValue> TakeValue(const QString &name);

    void WriteJSON(QString &out) const override;

private:
    std::vector<TJSONPair> m_pairs;
};

/// The text of the failed type cast (EInvalidCast) that the routines expecting one kind raise.
inline const QString SInvalidCast = QStringLiteral("Invalid class typecast");
