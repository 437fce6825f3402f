/*
 * Keeps strings, each with an untyped object pointer, in one vector, and offers them by position,
 * as name and value pairs, and as delimited or line text. Additions to a sorted list ask Find for
 * their place, so that binary search can rely on the order; CompareStrings decides both order and
 * equality. Changes are wrapped in Changing and Changed, which stay silent between BeginUpdate and
 * EndUpdate. The parsers and loaders clear the list and add item by item, so a sorted list
 * reorders what it reads and applies its duplicate rule.
 */
#include "platform/core/StringList.h"

#include "platform/core/ScopeGuards.h"

#include <QFile>
#include <QIODevice>

namespace {

const char *const ListIndexErrorMessage = "List index out of bounds (%1)";
const char *const DuplicateStringMessage = "String list does not allow duplicates";
const char *const SortedListErrorMessage = "Operation not allowed on sorted list";
const char *const OpenFileErrorMessage = "Cannot open file \"%1\". %2";
const char *const CreateFileErrorMessage = "Cannot create file \"%1\". %2";

[[noreturn]] void raiseSorted()
{
    throw EStringListError(QString::fromLatin1(SortedListErrorMessage));
}

} // namespace

TStringList::TStringList(const QStringList &strings)
{
    AddStrings(strings);
}

// Copies the object pointers, not what they point to, and takes over neither the event handlers
// nor the update count.
TStringList::TStringList(const TStringList &other)
{
    copySettings(other);
    m_items = other.m_items;
}

TStringList &TStringList::operator=(const TStringList &other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EStringListError(QString::fromLatin1(ListIndexErrorMessage).arg(index));
}

const QString &TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items.at(index).string;
}

void TStringList::SetStrings(int index, const QString &value)
{
    // A new string could break the order that Find's binary search depends on; SetObjects has no
    // such check because objects play no part in the order.
    if (m_sorted)
        raiseSorted();
    checkIndex(index);
    Changing();
    m_items[index].string = value;
    Changed();
}

void *TStringList::Objects(int index) const
{
    checkIndex(index);
    return m_items.at(index).object;
}

void TStringList::SetObjects(int index, void *object)
{
    checkIndex(index);
    Changing();
    m_items[index].object = object;
    Changed();
}

int TStringList::Add(const QString &value)
{
    return AddObject(value, nullptr);
}

int TStringList::AddObject(const QString &value, void *object)
{
    // For an unsorted list this stays the append position and duplicates are not looked for. For a
    // sorted one Find replaces it with the match or the insertion place. With dupIgnore the
    // existing index comes back and the passed object is dropped.
    int index = Count();
    if (m_sorted && Find(value, index)) {
        if (m_duplicates == dupIgnore)
            return index;
        if (m_duplicates == dupError)
            throw EStringListError(QString::fromLatin1(DuplicateStringMessage));
    }
    insertItem(index, value, object);
    return index;
}

void TStringList::Insert(int index, const QString &value)
{
    InsertObject(index, value, nullptr);
}

void TStringList::InsertObject(int index, const QString &value, void *object)
{
    if (m_sorted)
        raiseSorted();
    if (index < 0 || index > m_items.size())
        throw EStringListError(QString::fromLatin1(ListIndexErrorMessage).arg(index));
    insertItem(index, value, object);
}

void TStringList::insertItem(int index, const QString &value, void *object)
{
    Changing();
    m_items.insert(index, Item{value, object});
    Changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    Changing();
    m_items.removeAt(index);
    Changed();
}

void TStringList::Clear()
{
    if (m_items.isEmpty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    exchangeItems(index1, index2);
    Changed();
}

void TStringList::exchangeItems(int index1, int index2)
{
    std::swap(m_items[index1], m_items[index2]);
}

void TStringList::Move(int currentIndex, int newIndex)
{
    if (currentIndex == newIndex)
        return;
    if (m_sorted)
        raiseSorted();
    checkIndex(currentIndex);
    checkIndex(newIndex);
    Changing();
    m_items.move(currentIndex, newIndex);
    Changed();
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    // Case only breaks ties: with case sensitivity on, "a", "A", "b" is ascending order.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    if (!m_caseSensitive || folded != 0)
        return folded;
    // Same letters: lowercase first, the reverse of code-point order.
    return -a.compare(b, Qt::CaseSensitive);
}

int TStringList::IndexOf(const QString &value) const
{
    if (m_sorted) {
        int index = 0;
        return Find(value, index) ? index : -1;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        if (CompareStrings(m_items.at(i).string, value) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const void *object) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).object == object)
            return i;
    }
    return -1;
}

// Sets index to the match, or to where value would go: the end of an unsorted list, the ordered
// place in a sorted one. For "b" in sorted "a", "c": middle 0 is smaller, so low becomes 1; middle
// 1 is greater, so high becomes 0, and index is 1.
bool TStringList::Find(const QString &value, int &index) const
{
    if (!m_sorted) {
        for (int i = 0; i < m_items.size(); ++i) {
            if (CompareStrings(m_items.at(i).string, value) == 0) {
                index = i;
                return true;
            }
        }
        index = Count();
        return false;
    }
    // The class library's search: with duplicates accepted it ends on the first equal string,
    // so a new duplicate goes in front of the ones already there.
    bool found = false;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareStrings(m_items.at(middle).string, value);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                // In the other modes any match will do: high is already below middle, so moving
                // low there ends the loop with index at the match.
                if (m_duplicates != dupAccept)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    if (sorted) {
        m_sorted = false;
        // Sorting has to come before the flag is raised, because CustomSort returns at once on a
        // sorted list. Existing duplicates stay. Switching the flag off leaves the order as it is.
        Sort();
    }
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    // The new setting changes what CompareStrings returns, so the old order would mislead Find.
    // The flag is lowered meanwhile to let Sort run.
    if (m_sorted) {
        m_sorted = false;
        Sort();
        m_sorted = true;
    }
}

void TStringList::Sort()
{
    CustomSort([](TStringList &list, int a, int b) {
        return list.CompareStrings(list.m_items.at(a).string, list.m_items.at(b).string);
    });
}

void TStringList::CustomSort(const TStringListSortCompare &compare)
{
    if (m_sorted || m_items.size() < 2)
        return;
    Changing();
    quickSort(0, Count() - 1, compare);
    Changed();
}

// The compare function gets positions, so the pivot is tracked by position too. The scans have no
// bounds check, so compare must be consistent and return 0 for an item against itself. Recursion
// handles the left part and the outer loop the right.
void TStringList::quickSort(int left, int right, const TStringListSortCompare &compare)
{
    // The class library's own quicksort, so that equal strings end up in the same order.
    int i = 0;
    do {
        i = left;
        int j = right;
        int pivot = (left + right) / 2;
        do {
            while (compare(*this, i, pivot) < 0)
                ++i;
            while (compare(*this, j, pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    exchangeItems(i, j);
                // The exchange may have moved the pivot item, so its position follows. For "b",
                // "a": pivot is 0, items 0 and 1 are exchanged, and pivot becomes 1, where "b" now
                // is.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j)
            quickSort(left, j, compare);
        left = i;
    } while (i < right);
}

QString TStringList::Names(int index) const
{
    const QString &item = Strings(index);
    // The first separator splits the item: with '=', "a=b=c" has the name "a" and the value "b=c".
    const qsizetype at = item.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : item.left(at);
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString &item = Strings(index);
    const qsizetype at = item.indexOf(m_nameValueSeparator);
    return at < 0 ? QString() : item.mid(at + 1);
}

void TStringList::SetValueFromIndex(int index, const QString &value)
{
    if (value.isEmpty()) {
        Delete(index);
        return;
    }
    const QString name = Names(index);
    // A sorted list rejects SetStrings, so the item is taken out and added again, and may end up
    // at another index.
    if (m_sorted) {
        Delete(index);
        Add(name + m_nameValueSeparator + value);
    } else {
        SetStrings(index, name + m_nameValueSeparator + value);
    }
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        const QString &item = m_items.at(i).string;
        const qsizetype at = item.indexOf(m_nameValueSeparator);
        if (at >= 0 && CompareStrings(item.left(at), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? QString() : ValueFromIndex(index);
}

void TStringList::SetValues(const QString &name, const QString &value)
{
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString item = name + m_nameValueSeparator + value;
    if (index < 0) {
        Add(item);
    } else if (m_sorted) {
        Delete(index);
        Add(item);
    } else {
        SetStrings(index, item);
    }
}

QString TStringList::CommaText() const
{
    TStringList copy;
    copy.m_items = m_items;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(const QString &text)
{
    // SetDelimitedText reads its settings from these members, so they are replaced for this call:
    // comma, double quote, and blanks as separators. The text a, "b c" then gives the items a and
    // b c.
    const th::ValueRollback<QChar> delimiter(m_delimiter, u',');
    const th::ValueRollback<QChar> quote(m_quoteChar, u'"');
    const th::ValueRollback<bool> strict(m_strictDelimiter, false);
    SetDelimitedText(text);
}

QString TStringList::DelimitedText() const
{
    // Without the pair of quotes, one empty string would be written as empty text, which reads
    // back as no items at all.
    if (m_items.size() == 1 && m_items.first().string.isEmpty())
        return QString(2, m_quoteChar);
    QString result;
    for (int i = 0; i < m_items.size(); ++i) {
        const QString &item = m_items.at(i).string;
        bool quote = false;
        for (const QChar c : item) {
            if (c == m_quoteChar || c == m_delimiter || c.unicode() == 0 ||
                (!m_strictDelimiter && c.unicode() <= u' ')) {
                quote = true;
                break;
            }
        }
        if (i > 0)
            result += m_delimiter;
        result += quote ? AnsiQuotedStr(item, m_quoteChar) : item;
    }
    return result;
}

void TStringList::SetDelimitedText(const QString &text)
{
    const th::UpdateScope update(this);
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto isBlank = [&](qsizetype at) {
        return at < n && text.at(at).unicode() >= 1 && text.at(at).unicode() <= u' ';
    };
    if (!m_strictDelimiter) {
        while (isBlank(p))
            ++p;
    }
    while (p < n) {
        QString item;
        if (text.at(p) == m_quoteChar) {
            // A doubled quote stands for one; an unclosed quote runs to the end.
            ++p;
            while (p < n) {
                if (text.at(p) == m_quoteChar) {
                    ++p;
                    if (p >= n || text.at(p) != m_quoteChar)
                        break;
                }
                item += text.at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            // Outside strict mode a blank ends an item just as the delimiter does, so "a b,c"
            // gives three items.
            while (p < n && text.at(p) != m_delimiter &&
                   (m_strictDelimiter || text.at(p).unicode() > u' '))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        if (!m_strictDelimiter) {
            while (isBlank(p))
                ++p;
        }
        if (p < n && text.at(p) == m_delimiter) {
            // A delimiter at the very end stands for one more, empty item: "a," gives "a" and "".
            // The outer loop would stop before adding it.
            if (p + 1 >= n)
                Add(QString());
            do {
                ++p;
            } while (!m_strictDelimiter && isBlank(p));
        }
    }
}

QString TStringList::Text() const
{
    QString result;
    for (int i = 0; i < m_items.size(); ++i) {
        result += m_items.at(i).string;
        if (m_trailingLineBreak || i + 1 < m_items.size())
            result += QLatin1String("\r\n");
    }
    return result;
}

void TStringList::SetText(const QString &text)
{
    const th::UpdateScope update(this);
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    // CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives "a", "" and "b". A break at the
    // very end adds no empty item.
    while (p < n) {
        const qsizetype start = p;
        while (p < n && text.at(p) != u'\r' && text.at(p) != u'\n')
            ++p;
        Add(text.mid(start, p - start));
        if (p < n && text.at(p) == u'\r')
            ++p;
        if (p < n && text.at(p) == u'\n')
            ++p;
    }
}

void TStringList::LoadFromStream(QIODevice &stream)
{
    QByteArray bytes = stream.readAll();
    const QByteArray bom(Utf8Bom);
    // Both tests must hold: without the mark, or with bytes that are not valid UTF-8, the data is
    // read as Windows-1252, and the mark is not stripped. The choice is kept in m_encoding so that
    // SaveToStream writes the same encoding back.
    if (bytes.startsWith(bom) && IsValidUtf8(bytes)) {
        m_encoding = TextEncoding::Utf8;
        bytes.remove(0, bom.size());
    } else {
        m_encoding = TextEncoding::Windows1252;
    }
    SetText(DecodeText(bytes, m_encoding));
}

void TStringList::SaveToStream(QIODevice &stream) const
{
    QByteArray bytes;
    if (m_encoding == TextEncoding::Utf8)
        bytes = QByteArray(Utf8Bom);
    bytes += EncodeText(Text(), m_encoding);
    stream.write(bytes);
}

void TStringList::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QString::fromLatin1(OpenFileErrorMessage).arg(fileName, file.errorString()));
    LoadFromStream(file);
}

void TStringList::SaveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(
            QString::fromLatin1(CreateFileErrorMessage).arg(fileName, file.errorString()));
    SaveToStream(file);
    if (!file.flush())
        throw Exception(
            QString::fromLatin1(CreateFileErrorMessage).arg(fileName, file.errorString()));
}

// m_sorted is set without sorting, so callers must copy the source's items as well, which are
// already in the order these settings ask for.
void TStringList::copySettings(const TStringList &source)
{
    m_sorted = source.m_sorted;
    m_duplicates = source.m_duplicates;
    m_caseSensitive = source.m_caseSensitive;
    m_nameValueSeparator = source.m_nameValueSeparator;
    m_delimiter = source.m_delimiter;
    m_quoteChar = source.m_quoteChar;
    m_strictDelimiter = source.m_strictDelimiter;
    m_trailingLineBreak = source.m_trailingLineBreak;
    m_encoding = source.m_encoding;
}

void TStringList::Assign(const TStringList &source)
{
    if (&source == this)
        return;
    // Comes first so that OnChanging runs while the old content is still there. The items are then
    // copied straight, without Add, and this list keeps its own handlers.
    BeginUpdate();
    m_items.clear();
    copySettings(source);
    m_items = source.m_items;
    EndUpdate();
}

void TStringList::Assign(const QStringList &source)
{
    // Unlike the other overload this keeps the list's own settings, so its sorting and duplicate
    // rules apply to the incoming strings.
    const th::UpdateScope update(this);
    Clear();
    AddStrings(source);
}

void TStringList::AddStrings(const TStringList &source)
{
    // The source may be this very list. Looping over a copy keeps items added meanwhile out of the
    // loop, so adding an unsorted list of two to itself ends with four.
    const QVector<Item> items = source.m_items;
    const th::UpdateScope update(this);
    for (const Item &item : items)
        AddObject(item.string, item.object);
}

void TStringList::AddStrings(const QStringList &source)
{
    const th::UpdateScope update(this);
    for (const QString &string : source)
        Add(string);
}

QStringList TStringList::toQStringList() const
{
    QStringList result;
    result.reserve(m_items.size());
    for (const Item &item : m_items)
        result.append(item.string);
    return result;
}

void TStringList::BeginUpdate()
{
    // Called before the counter goes up, since Changing is silent once it is above 0. With two
    // nested calls the handlers hear one OnChanging, at the first BeginUpdate, and one OnChange,
    // when the counter has gone from 2 through 1 to 0.
    if (m_updateCount == 0)
        Changing();
    ++m_updateCount;
}

void TStringList::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    --m_updateCount;
    if (m_updateCount == 0)
        Changed();
}

void TStringList::Changed()
{
    if (m_updateCount == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (m_updateCount == 0 && OnChanging)
        OnChanging(this);
}
