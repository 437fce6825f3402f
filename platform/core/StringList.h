#pragma once

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QIODevice;

/// Index out of range, duplicate refused, or an operation a sorted list does not allow.
class EStringListError : public Exception
{
public:
    using Exception::Exception;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
/// The list's change events; the sender is the list itself.
using TStringListNotifyEvent = std::function<void(TStringList *Sender)>;
/// Negative, zero or positive, comparing the items at two indexes.
using TStringListSortCompare = std::function<int(TStringList &List, int Index1, int Index2)>;

/// The class library's string list: strings with an object pointer beside each.
/// Objects are untyped `void *` payloads that the list never owns or deletes; store a QObject
/// or any other pointer and cast it back (`static_cast<QObject *>(list.Objects(i))`).
/// Comparisons ignore case unless CaseSensitive is set; case-sensitive order puts a lowercase
/// letter just before its capital ("a" < "A" < "b"), as the Windows collation did.
/// Copies take the strings, objects and settings but not the event handlers.
class TStringList
{
public:
    TStringList() = default;
    TStringList(const QStringList &strings);
    TStringList(const TStringList &other);
    TStringList &operator=(const TStringList &other);
    virtual ~TStringList() = default;

    int Count() const { return int(m_items.size()); }
    /// Raises EStringListError "List index out of bounds (<index>)".
    const QString &Strings(int index) const;
    const QString &operator[](int index) const { return Strings(index); }
    /// Raises EStringListError on a sorted list (a changed string could break the order).
    void SetStrings(int index, const QString &value);
    void *Objects(int index) const;
    void SetObjects(int index, void *object);

    /// Adds at the end, or at the sorted position. In a sorted list a duplicate is ignored
    /// (returns the existing index), accepted, or refused with EStringListError
    /// "String list does not allow duplicates", as Duplicates says.
    int Add(const QString &value);
    int AddObject(const QString &value, void *object);
    /// Raises EStringListError "Operation not allowed on sorted list" on a sorted list.
    void Insert(int index, const QString &value);
    void InsertObject(int index, const QString &value, void *object);
    void Delete(int index);
    void Clear();
    void Exchange(int index1, int index2);
    void Move(int currentIndex, int newIndex);
    int IndexOf(const QString &value) const;
    int IndexOfObject(const void *object) const;
    /// Binary search in a sorted list (a linear one otherwise): true when found, `index` is where
    /// the string is or would go.
    bool Find(const QString &value, int &index) const;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    void Sort();
    void CustomSort(const TStringListSortCompare &compare);
    /// The order the list uses, for callers that sort by hand.
    int CompareStrings(const QString &a, const QString &b) const;

    // Name=value entries.
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar separator) { m_nameValueSeparator = separator; }
    /// The text before the separator; empty when the item has none.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const QString &value);
    /// The value of the first item named `name`; empty when none.
    QString Values(const QString &name) const;
    /// Replaces the first item named `name`, adds one when none, and deletes it for an empty value.
    void SetValues(const QString &name, const QString &value);
    int IndexOfName(const QString &name) const;

    // Whole-list text.
    /// Items separated by ','; items with blanks, commas or quotes double-quoted (quotes doubled).
    QString CommaText() const;
    /// Items separated by commas or, outside double quotes, blanks.
    void SetCommaText(const QString &text);
    QChar Delimiter() const { return m_delimiter; }
    void SetDelimiter(QChar delimiter) { m_delimiter = delimiter; }
    QChar QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(QChar quote) { m_quoteChar = quote; }
    /// When set, only the delimiter separates items and blanks are kept; when not, blanks
    /// outside quotes separate items too.
    bool StrictDelimiter() const { return m_strictDelimiter; }
    void SetStrictDelimiter(bool strict) { m_strictDelimiter = strict; }
    QString DelimitedText() const;
    void SetDelimitedText(const QString &text);
    /// Every item followed by CR LF (the last one too unless TrailingLineBreak is off).
    QString Text() const;
    /// Splits at CR LF, LF or CR; a final line break does not add an empty item.
    void SetText(const QString &text);
    bool TrailingLineBreak() const { return m_trailingLineBreak; }
    void SetTrailingLineBreak(bool trailing) { m_trailingLineBreak = trailing; }

    // Files. Read as Windows-1252 unless the bytes start with a UTF-8 byte-order mark and are
    // valid UTF-8; written in the encoding last read (Windows-1252 for a new list), with the
    // mark for UTF-8. Raises Exception when the file cannot be opened.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    TextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TextEncoding encoding) { m_encoding = encoding; }

    /// Strings, objects and settings of `source`.
    void Assign(const TStringList &source);
    void Assign(const QStringList &source);
    void AddStrings(const TStringList &source);
    void AddStrings(const QStringList &source);
    QStringList toQStringList() const;

    /// Changes between BeginUpdate and the matching EndUpdate raise one OnChanging/OnChange pair.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    TStringListNotifyEvent OnChange;
    TStringListNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();

private:
    struct Item
    {
        QString string;
        void *object = nullptr;
    };

    void checkIndex(int index) const;
    void insertItem(int index, const QString &value, void *object);
    void quickSort(int left, int right, const TStringListSortCompare &compare);
    void exchangeItems(int index1, int index2);
    void copySettings(const TStringList &source);

    QVector<Item> m_items;
    bool m_sorted = false;
    TDuplicates m_duplicates = dupIgnore;
    bool m_caseSensitive = false;
    QChar m_nameValueSeparator = u'=';
    QChar m_delimiter = u',';
    QChar m_quoteChar = u'"';
    bool m_strictDelimiter = false;
    bool m_trailingLineBreak = true;
    TextEncoding m_encoding = TextEncoding::Windows1252;
    int m_updateCount = 0;
};

/// The class library's abstract string list; here one concrete class does for both.
using TStrings = TStringList;
