/*
 * Exports dataset rows to a text file and imports them back, in fixed-width, delimited or
 * type-coded records. An export gathers the whole file in a TCodedFileStream in memory and writes
 * it to disk on closing; an import loads the whole file first and cuts records from it. Each
 * record read appends one row, its fields matched to the visible fields by position. Reading
 * shares FRecStart, FRecEnd and FIgnoreCtrFirst, which OpenImportFile resets, so opening must come
 * before any reading. ImportData remembers the rows it appended and deletes them again if the
 * import fails.
 */
#include "controls/core/zbvImportExportFiler.h"

#include "platform/core/ScopeGuards.h"
#include "platform/core/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QFile>
#include <algorithm>

using namespace filer_messages;

namespace {

TzbvFilerProgressFactory &progressFactory()
{
    // A static inside the function is built on the first call, so a factory can be registered from
    // another unit's static initialisation without depending on the order of units.
    static TzbvFilerProgressFactory factory;
    return factory;
}

bool isBlankOrControl(QChar c)
{
    // Covers the space and everything below it, so tab, CR, LF and NUL count too; a no-break space
    // (160) does not.
    return c.unicode() <= 32;
}

QString trimRightControls(const QString &s)
{
    // Only the right end is trimmed: "  ab \t" becomes "  ab", with the leading blanks kept.
    qsizetype n = s.size();
    while (n > 0 && isBlankOrControl(s.at(n - 1)))
        --n;
    return s.left(n);
}

bool isStringField(const TField *f)
{
    return f->DataType() == ftString;
}

bool isCurrencyField(const TField *f)
{
    if (f->DataType() == ftCurrency)
        return true;
    // A float field may be flagged as currency without having the currency data type; the cast
    // gives null for other field classes.
    auto *ff = qobject_cast<const TFloatField *>(f);
    return ff && ff->Currency();
}

std::vector<TField *> visibleFields(const TDataSet *ds)
{
    // The dataset's field order is kept, and it is the column order of the file both ways.
    std::vector<TField *> out;
    for (TField *f : ds->Fields())
        if (f->Visible())
            out.push_back(f);
    return out;
}

bool hasMultiByte(const QByteArray &bytes)
{
    // The cast matters where char is signed: byte 0xC3 would be negative there and fail the
    // comparison. In UTF-8 every byte of a character beyond ASCII is 0x80 or more.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; });
}

/// Takes the values of one delimited line from the front, as GetNextDelimitedValue does, without
/// copying what is left of the line: each character is looked at a bounded number of times, so
/// a line costs time linear in its length whatever its quotes and delimiters.
class DelimitedLine
{
public:
    // Only a reference to the line is kept, so the string must outlive this object and stay
    // unchanged while values are taken.
    DelimitedLine(const QString &line, QChar delimiter, QChar quote)
        : m_line(line), m_delimiter(delimiter), m_quote(quote)
    {
    }

    // A delimiter that ends the line also ends the values: "a," gives the one value "a", after
    // which the position equals the size.
    bool atEnd() const { return m_position >= m_line.size(); }
    qsizetype position() const { return m_position; }

    /// The next value. A value whose first character past blanks is the quote, before any
    /// delimiter, runs to the first later quote followed (past blanks, unless the delimiter is a
    /// tab) by the delimiter or the end of the line; without such a quote, and for any other
    /// value, the value runs to the next delimiter. Trailing blanks and control characters are
    /// removed.
    QString next()
    {
        // Example with comma and double quote: in "a,b" ,c (quotes included) the first delimiter
        // is at 2, but the opening quote at 0 makes the search start at 1. The quote at 4 is
        // followed by a blank and then the comma at 6, so it closes; the value is a,b and the next
        // start is 7.
        const qsizetype size = m_line.size();
        const qsizetype firstDelimiter = m_line.indexOf(m_delimiter, m_position);
        if (!m_quote.isNull() && m_position < size && m_line.at(m_position) != m_delimiter) {
            // A quote past the first delimiter opens nothing, so blanks are skipped only up to it.
            const qsizetype limit = firstDelimiter >= 0 ? firstDelimiter : size;
            qsizetype open = m_position;
            // The limit also protects a tab delimiter, which is itself a control character and
            // would otherwise be skipped as a blank.
            while (open < limit && isBlankOrControl(m_line.at(open)))
                ++open;
            if (open < limit && m_line.at(open) == m_quote) {
                const qsizetype close = closingQuote(open + 1);
                if (close >= 0) {
                    const QString value = m_line.mid(open + 1, close - open - 1);
                    const qsizetype after = afterBlanks(close + 1);
                    // Steps over the delimiter, or stops exactly at the size when the closing
                    // quote was the last thing on the line, which makes atEnd true.
                    m_position = after >= size ? size : after + 1;
                    return trimRightControls(value);
                }
            }
        }
        // Also reached when an opening quote has no closing partner; the quote then stays part of
        // the value, so "abc,d with its single leading quote gives "abc and then d.
        QString value;
        if (firstDelimiter < 0) {
            value = m_line.mid(m_position);
            m_position = size;
        } else {
            value = m_line.mid(m_position, firstDelimiter - m_position);
            m_position = firstDelimiter + 1;
        }
        return trimRightControls(value);
    }

private:
    qsizetype afterBlanks(qsizetype at) const
    {
        // With a tab as delimiter no blanks may be skipped, because isSpace is true for the tab
        // itself and the walk would run past the end of the value.
        if (m_delimiter != u'\t') {
            while (at < m_line.size() && m_line.at(at).isSpace())
                ++at;
        }
        return at;
    }

    // The first quote at or after `from` that closes a value. The answer of the last search
    // holds for any later start up to it, so the searches of one line never overlap.
    qsizetype closingQuote(qsizetype from)
    {
        // A start of -1 means no search has been made. If an earlier search found no closing
        // quote, none exists further right either, so the negative answer is reused as well.
        if (m_searchedFrom >= 0 && from >= m_searchedFrom && (m_closing < 0 || m_closing >= from))
            return m_closing;
        m_searchedFrom = from;
        m_closing = -1;
        // A plain walk: a run of quotes would otherwise start a search per character.
        const QChar *text = m_line.constData();
        const qsizetype size = m_line.size();
        for (qsizetype q = from; q < size; ++q) {
            if (text[q] != m_quote)
                continue;
            const qsizetype after = afterBlanks(q + 1);
            if (after >= size || text[after] == m_delimiter) {
                m_closing = q;
                break;
            }
        }
        return m_closing;
    }

    const QString &m_line;
    QChar m_delimiter;
    QChar m_quote;
    qsizetype m_position = 0;
    qsizetype m_searchedFrom = -1;
    qsizetype m_closing = -1;
};

/// Reading a number part of a date: empty or not a number counts as 0.
int datePart(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // A 0 for month or day is later refused by the validity check in setDateField, while a year of
    // 0 is turned into 2000 there.
    return ok ? v : 0;
}

} // namespace

void SetFilerProgressDialogFactory(TzbvFilerProgressFactory factory)
{
    // Replaces any earlier factory. An empty one means ImportData shows no dialog of its own and
    // reports progress only to a panel set on the filer.
    progressFactory() = std::move(factory);
}

// ---- TCodedFileStream ---------------------------------------------------------------------

void TCodedFileStream::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // The whole content is held in memory and the file is closed on return, so reading records
    // later does not keep it open. A failed open raises before the old content is touched.
    m_bytes = file.readAll();
    m_position = 0;
}

void TCodedFileStream::SaveToFile(const QString &fileName) const
{
    // Opening truncates, so the file ends up with just this buffer. A write that takes fewer bytes
    // than the buffer holds raises in the same way as a failed open.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(m_bytes) != m_bytes.size())
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

QString TCodedFileStream::ReadOneRecord(bool CR, bool LF)
{
    // The record's bytes are gathered first and decoded once, so multi-byte characters of UTF-8
    // stay whole.
    QByteArray text;
    // With CR and LF both set, "ab\r\ncd" stops at the CR, takes the LF as its partner and leaves
    // the position at 4, on the c. With one of them set, the other byte is dropped from the text,
    // so a CR LF file read with CR alone still gives clean lines. With neither set, the rest of
    // the data is one record.
    const qsizetype size = m_bytes.size();
    while (m_position < size) {
        char c = m_bytes.at(m_position++);
        // NUL bytes are left out of the text wherever they stand.
        if (c == 0)
            continue;
        if (c == 13 || c == 10) {
            if (CR && LF) {
                // Only the partner byte is taken as the pair's second half: a lone CR or LF in a
                // CR LF file must not swallow the first character of the next record.
                const char partner = c == 13 ? 10 : 13;
                if (m_position < size && m_bytes.at(m_position) == partner)
                    ++m_position;
                break;
            }
            if ((CR && c == 13) || (LF && c == 10))
                break;
            continue;
        }
        text.append(c);
    }
    return DecodeText(text, m_encoding);
}

QString TCodedFileStream::ReadOneCRLFRecord(bool CleanRandomCRLF)
{
    QByteArray text;
    // Here only the pair CR LF, or the end of the data, ends a record. A lone CR or LF inside it
    // is kept, or replaced when CleanRandomCRLF is set: "a\nb\r\n" then gives "a; b". This lets a
    // value that contains line breaks stay in one record.
    const qsizetype size = m_bytes.size();
    while (m_position < size) {
        const char c = m_bytes.at(m_position++);
        if (c == 0)
            continue;
        if (c == 13) {
            if (m_position < size && m_bytes.at(m_position) == 10) {
                ++m_position;
                break;
            }
            text.append(CleanRandomCRLF ? QByteArray("; ") : QByteArray(1, c));
            continue;
        }
        if (c == 10) {
            text.append(CleanRandomCRLF ? QByteArray("; ") : QByteArray(1, c));
            continue;
        }
        text.append(c);
    }
    return DecodeText(text, m_encoding);
}

QByteArray TCodedFileStream::ReadBytes(int Pos, int Width) const
{
    // A start past the end gives an empty result, and a range that crosses the end gives just the
    // bytes that exist, so callers that need the full width must check it themselves. The position
    // does not move.
    if (Pos >= m_bytes.size() || Width <= 0)
        return {};
    return m_bytes.mid(Pos, Width);
}

QString TCodedFileStream::ReadPaddedString(int Pos, int Width)
{
    QByteArray bytes = ReadBytes(Pos, Width);
    // Unlike ReadBytes this moves the position, to the end of the field and at most to the end of
    // the data.
    m_position = std::min(Pos + Width, int(m_bytes.size()));
    // Padding may be blanks or NULs, and it is removed on the right only, before decoding; leading
    // blanks belong to the value.
    qsizetype n = bytes.size();
    while (n > 0 && (bytes.at(n - 1) == ' ' || bytes.at(n - 1) == 0))
        --n;
    bytes.truncate(n);
    return DecodeText(bytes, m_encoding);
}

void TCodedFileStream::WritePaddedString(const QString &S, int Width)
{
    // Longer text is cut to the width and shorter text is filled with blanks: for width 5,
    // "abcdef" gives "abcde" and "abc" gives "abc" and two blanks.
    QByteArray bytes = EncodeText(S.left(Width), m_encoding);
    // One character must be one byte, or the columns after it would shift. An é in UTF-8 takes two
    // bytes, so the sizes differ and it is refused. The field name is left empty here because it
    // is not known; writeRecord puts it in.
    if (bytes.size() != S.left(Width).size())
        throw Exception(SMultiByteFixed.arg(QString(), S));
    if (bytes.size() < Width)
        bytes.append(QByteArray(Width - bytes.size(), ' '));
    m_bytes.append(bytes);
    m_position = int(m_bytes.size());
}

void TCodedFileStream::WriteSeparatedString(const QString &S, QChar Sep)
{
    // Without a separator the text goes out bare. With one, the text is not searched for
    // separators, so the caller must have replaced them first, as cleanExportText does.
    if (Sep.isNull()) {
        WriteText(S);
        return;
    }
    AppendEncodedText(m_bytes, QStringView(&Sep, 1), m_encoding);
    AppendEncodedText(m_bytes, S, m_encoding);
    AppendEncodedText(m_bytes, QStringView(&Sep, 1), m_encoding);
    m_position = int(m_bytes.size());
}

void TCodedFileStream::WriteWord(quint16 W)
{
    // Writes a single byte, the low eight bits of W, and does not pass through the encoding; it
    // serves for CR, LF and the delimiter.
    m_bytes.append(char(W & 0xFF));
    m_position = int(m_bytes.size());
}

void TCodedFileStream::WriteText(const QString &S)
{
    AppendEncodedText(m_bytes, S, m_encoding);
    m_position = int(m_bytes.size());
}

// ---- Format list --------------------------------------------------------------------------

QString TFormatListItem::GetDisplayName() const
{
    if (!FormatCode.isEmpty() && Dataset)
        return FormatCode + u'(' + Dataset->Name() + u')';
    return QStringLiteral("TFormatListItem");
}

TFormatListItem *TFormatList::Add()
{
    // Each item has its own allocation, so the returned pointer stays valid while the list grows,
    // until Clear.
    m_items.push_back(std::make_unique<TFormatListItem>());
    return m_items.back().get();
}

TFormatListItem *TFormatList::Add(const QString &code, TDataSet *dataset)
{
    TFormatListItem *item = Add();
    item->FormatCode = code;
    item->Dataset = dataset;
    return item;
}

void TFormatList::Clear()
{
    // Items are destroyed last to first, and pointers handed out by Add end here.
    while (!m_items.empty())
        m_items.pop_back();
}

TDataSet *TFormatList::GetDataset(QString Code) const
{
    // Codes may stand between separators in the file, so with a double quote as separator the text
    // "A" with its quotes finds the item with code A. When two items share a code, the one added
    // first wins.
    if (m_owner && !m_owner->Separator().isNull())
        Code.remove(m_owner->Separator());
    for (const auto &item : m_items)
        if (item->FormatCode == Code)
            return item->Dataset;
    return nullptr;
}

// ---- Filer --------------------------------------------------------------------------------

TzbvImportExportFiler::TzbvImportExportFiler(QObject *AOwner)
    : TComponent(AOwner), FFormatList(this)
{
}

TzbvImportExportFiler::~TzbvImportExportFiler() = default;

void TzbvImportExportFiler::SetDataset(TDataSet *v)
{
    FDataset = v;
    // Asks the dataset to announce its destruction, which arrives in Notification and clears the
    // pointer.
    if (v)
        v->FreeNotification(this);
}

void TzbvImportExportFiler::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FDataset.data())
        FDataset = nullptr;
    // The whole list is walked because the same dataset may serve several format codes.
    for (int i = 0; i < FFormatList.Count(); ++i)
        if (FFormatList.Items(i)->Dataset.data() == component)
            FFormatList.Items(i)->Dataset = nullptr;
}

int TzbvImportExportFiler::RecordLength() const
{
    if (!FDataset)
        return 0;
    // Counted as the fixed format lays it out: string fields of 10 and 5, a number field with Tag
    // 8 and both CR and LF give 10 + 5 + 8 + 2 = 25.
    int length = 0;
    for (TField *f : visibleFields(FDataset))
        length += isStringField(f) ? f->Size() : f->Tag();
    return length + (FLF ? 1 : 0) + (FCR ? 1 : 0);
}

void TzbvImportExportFiler::SetRecordLength(int)
{
    throw Exception(SRecLenReadOnly);
}

int TzbvImportExportFiler::fieldWidth(TField *field, const QString &tagMessage) const
{
    // String fields bring their own size; every other type has its column width in Tag. A Tag of 0
    // means no width was given, and the caller's message says for which operation it is needed.
    if (isStringField(field))
        return field->Size();
    if (field->Tag() == 0)
        throw Exception(tagMessage);
    return field->Tag();
}

// ---- Export -------------------------------------------------------------------------------

void TzbvImportExportFiler::OpenExportFile()
{
    // Only the memory buffer is created; nothing is on disk until CloseExportFile. The
    // DisableControls here is balanced by the EnableControls there, so the two calls must come in
    // pairs.
    FFileStream = std::make_unique<TCodedFileStream>(encoding());
    if (FDataset)
        FDataset->DisableControls();
}

void TzbvImportExportFiler::writeRecordEnd()
{
    // CR goes before LF, the order ReadOneCRLFRecord and the end check of importFixed expect.
    if (FCR)
        FFileStream->WriteWord(13);
    if (FLF)
        FFileStream->WriteWord(10);
}

void TzbvImportExportFiler::WriteExportHeader(const QString &HeaderString)
{
    if (!FFileStream)
        throw Exception(SNoExportFile);
    // Header and footer lines go through the file's encoding like the records, so a UTF-8 file
    // stays valid UTF-8 throughout.
    FFileStream->WriteText(HeaderString);
    writeRecordEnd();
}

QString TzbvImportExportFiler::cleanExportText(const QString &text) const
{
    // Most values hold none of the characters replaced below: one scan spares the copies.
    const bool tabDelimited = FDelimiter == u'\t';
    // This test must name each character replaced below; one left out would go into the file
    // unchanged whenever it was the only one in the value.
    const bool needsCleaning = std::any_of(text.begin(), text.end(), [&](QChar c) {
        return c == u'\r' || c == u'\n' || (tabDelimited && c == u'\t') ||
               (!FSeparator.isNull() && c == FSeparator);
    });
    if (!needsCleaning)
        return text;
    QString s = text;
    // The pair must go first: replaced singly, CR and LF would become four blanks instead of two.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
    s.replace(u'\r', QStringLiteral("  "));
    s.replace(u'\n', QStringLiteral("  "));
    if (FDelimiter == u'\t')
        s.replace(u'\t', QStringLiteral("  "));
    if (!FSeparator.isNull())
        s.replace(FSeparator, u'\'');
    return s;
}

void TzbvImportExportFiler::WriteToExportFile()
{
    if (!FFileStream)
        throw Exception(SNoExportFile);
    // Writes the dataset's current row, for callers that step through the rows themselves between
    // OpenExportFile and CloseExportFile. The visible fields are gathered anew on each call, which
    // ExportData avoids by doing it once.
    writeRecord(visibleFields(FDataset));
}

void TzbvImportExportFiler::writeRecord(const std::vector<TField *> &visible)
{
    const TFields &fields = FDataset->Fields();
    TField *last = fields.Count() > 0 ? fields[fields.Count() - 1] : nullptr;
    switch (FFileFormat) {
    case iefFixed:
        for (TField *f : visible) {
            const int width = fieldWidth(f, SNeedTagForExport);
            const QString text = cleanExportText(f->AsString());
            try {
                FFileStream->WritePaddedString(text, width);
            } catch (const Exception &) {
                // The stream does not know which field it was writing, so its error is replaced by
                // one that names the field and shows the text.
                throw Exception(SMultiByteFixed.arg(f->FieldName(), text));
            }
        }
        writeRecordEnd();
        break;
    case iefDelimited:
        for (TField *f : visible) {
            FFileStream->WriteSeparatedString(cleanExportText(f->AsString()), FSeparator);
            if (f != last)
                FFileStream->WriteWord(FDelimiter.unicode());
        }
        writeRecordEnd();
        break;
    case iefVariableFixed:
    case iefVariableDelimited:
        break;
    }
}

void TzbvImportExportFiler::CloseExportFile()
{
    // The stream is moved out first, so the filer holds no open export even if saving raises. The
    // controls are enabled before the save for the same reason.
    std::unique_ptr<TCodedFileStream> stream = std::move(FFileStream);
    if (FDataset)
        FDataset->EnableControls();
    if (stream)
        stream->SaveToFile(FFileName);
}

void TzbvImportExportFiler::ExportData(const QString &HeaderString, const QString &FooterString)
{
    if (FFileName.isEmpty())
        throw Exception(SMustSetFilename);
    if (!FDataset)
        throw Exception(SMustSetDataset);
    // A closed dataset is opened for the export and is left open afterwards.
    if (!FDataset->Active())
        FDataset->Open();
    OpenExportFile();
    // Runs on every way out, so the controls disabled by OpenExportFile come back even when a row
    // raises. This is also where the file is written.
    const th::ScopeGuard closeFile([this] { CloseExportFile(); });
    const TBookmark mark = FDataset->GetBookmark();
    if (!HeaderString.isEmpty())
        WriteExportHeader(HeaderString);
    // The fields and their visibility stay as they are while the rows are written.
    const std::vector<TField *> visible = visibleFields(FDataset);
    FDataset->First();
    while (!FDataset->Eof()) {
        writeRecord(visible);
        FDataset->Next();
    }
    // Puts the cursor back on the row the user was on before the rows were walked.
    if (!mark.isEmpty() && FDataset->BookmarkValid(mark))
        FDataset->GotoBookmark(mark);
    if (!FooterString.isEmpty())
        WriteExportHeader(FooterString);
}

QString TzbvImportExportFiler::FieldHeader() const
{
    // Built from display names in fixed double quotes and commas, such as "Name","City", whatever
    // separator and delimiter are set.
    QStringList names;
    if (FDataset)
        for (TField *f : visibleFields(FDataset))
            names << u'"' + f->DisplayName() + u'"';
    return names.join(u',');
}

// ---- Import -------------------------------------------------------------------------------

void TzbvImportExportFiler::computeDateOrder()
{
    // Works out which of three date parts is month, day and year, as numbers 1 to 3. "DD.MM.YYYY"
    // gives day 1, month 2, year 3. The patterns must be in capitals, and a format that starts
    // with neither MM nor DD is taken as year first.
    const QString &f = FDateFormat;
    const int m = int(f.indexOf(QStringLiteral("MM")));
    const int d = int(f.indexOf(QStringLiteral("DD")));
    const int y = int(f.indexOf(QStringLiteral("YY")));
    // A pattern that is missing counts as standing at the end.
    auto before = [](int a, int b) { return a >= 0 && (b < 0 || a < b); };
    if (f.startsWith(QStringLiteral("MM"))) {
        mOrder = 1;
        if (before(d, y)) {
            dOrder = 2;
            yOrder = 3;
        } else {
            dOrder = 3;
            yOrder = 2;
        }
    } else if (f.startsWith(QStringLiteral("DD"))) {
        dOrder = 1;
        if (before(m, y)) {
            mOrder = 2;
            yOrder = 3;
        } else {
            mOrder = 3;
            yOrder = 2;
        }
    } else {
        yOrder = 1;
        if (before(m, d)) {
            mOrder = 2;
            dOrder = 3;
        } else {
            mOrder = 3;
            dOrder = 2;
        }
    }
}

void TzbvImportExportFiler::setDateField(TField *field, const QString &text)
{
    // Relies on the order set by computeDateOrder, which OpenImportFile calls. With MM/DD/YY,
    // "3/4/24" splits into 3, 4 and 24 and becomes 4 March 2024. An empty text clears the field
    // instead of raising.
    const QString value = text.trimmed();
    if (value.isEmpty()) {
        field->Clear();
        return;
    }
    int month = 0, day = 0, year = 0;
    if (!FDateSeparator.isNull()) {
        // Parts that are absent stay empty and count as 0; a value without the separator is the
        // first part as a whole.
        const qsizetype p1 = value.indexOf(FDateSeparator);
        const qsizetype p2 = p1 < 0 ? -1 : value.indexOf(FDateSeparator, p1 + 1);
        QString parts[3];
        if (p1 < 0) {
            parts[0] = value;
        } else {
            parts[0] = value.left(p1);
            parts[1] = p2 < 0 ? value.mid(p1 + 1) : value.mid(p1 + 1, p2 - p1 - 1);
            if (p2 >= 0)
                parts[2] = value.mid(p2 + 1, 99);
        }
        month = datePart(parts[mOrder - 1]);
        day = datePart(parts[dOrder - 1]);
        year = datePart(parts[yOrder - 1]);
    } else {
        // Without a separator the position of each pattern in the format is its position in the
        // text: with YYYYMMDD, "20240304" is read as year from 0, month from 4 and day from 6. A
        // pattern the format lacks gives 0.
        auto partAt = [&](const QString &pattern) {
            const qsizetype at = FDateFormat.indexOf(pattern);
            return at < 0 ? 0 : datePart(value.mid(at, pattern.size()));
        };
        month = partAt(QStringLiteral("MM"));
        day = partAt(QStringLiteral("DD"));
        // YYYY is tried first, since YY would also match inside it and read just the first two
        // digits.
        year = partAt(FDateFormat.contains(QStringLiteral("YYYY")) ? QStringLiteral("YYYY")
                                                                   : QStringLiteral("YY"));
    }
    // Two-digit years all fall in this century: 24 is 2024 and 99 is 2099.
    if (year <= 99)
        year += 2000;
    if (!QDate::isValid(year, month, day))
        throw EConvertError(SInvalidDate.arg(value, field->FieldName()));
    field->SetAsDateTime(EncodeDate(year, month, day));
}

void TzbvImportExportFiler::openReceivingDataset(TDataSet *dataset)
{
    if (!dataset)
        return;
    // A client dataset starts the import empty, either by removing its rows or by creating it.
    // Other datasets keep their rows, and the import adds to them.
    if (auto *cds = qobject_cast<TCustomClientDataSet *>(dataset)) {
        if (cds->Active())
            cds->EmptyDataSet();
        else
            cds->CreateDataSet();
    } else if (!dataset->Active()) {
        dataset->Open();
    }
}

void TzbvImportExportFiler::OpenImportFile()
{
    FRecStart = 0;
    FRecEnd = 0;
    FFirstFixedRecord = true;
    FLineNumber = 0;
    FEntireRecord.clear();
    FFileStream = std::make_unique<TCodedFileStream>(encoding());
    // Loading comes before DisableControls: if the file cannot be read, the error leaves no
    // disabled controls behind without a matching enable.
    FFileStream->LoadFromFile(FFileName);
    if (FDataset)
        FDataset->DisableControls();
    computeDateOrder();
    // Counts the records still to be passed over at the start; ImportOneRecord takes one off after
    // each record.
    FIgnoreCtrFirst = FIgnoreFirstRecord ? FIgnoreFirstCount : 0;
}

void TzbvImportExportFiler::CloseImportFile()
{
    FFileStream.reset();
    if (FDataset)
        FDataset->EnableControls();
}

bool TzbvImportExportFiler::EOFImportFile() const
{
    // FRecEnd is the index of the last byte consumed, so the next record would start one further
    // on. Without an open file the answer is true, which ends a reading loop.
    return !FFileStream || FRecEnd + 1 >= FFileStream->Size();
}

int TzbvImportExportFiler::ImportFileSize() const
{
    return FFileStream ? FFileStream->Size() : 0;
}

int TzbvImportExportFiler::ImportFilePosition() const
{
    return FFileStream ? FFileStream->Position() : 0;
}

QString TzbvImportExportFiler::readLine()
{
    FEntireRecord = FFileStream->ReadOneRecord(FCR, FLF);
    // After the first line of "ab\r\ncd" the position is 4 and FRecEnd is 3, the LF, so
    // EOFImportFile compares 4 with the size 6 and goes on.
    FRecEnd = FFileStream->Position() - 1;
    // Counts every record read, passed over and empty ones included, so the number in an error
    // message matches the place in the file.
    ++FLineNumber;
    return FEntireRecord;
}

QString TzbvImportExportFiler::ReadEntireCRLFRecord(bool CleanRandomCRLF)
{
    if (!FFileStream)
        throw Exception(SNoExportFile);
    FEntireRecord = FFileStream->ReadOneCRLFRecord(CleanRandomCRLF);
    FRecEnd = FFileStream->Position();
    ++FLineNumber;
    return FEntireRecord;
}

void TzbvImportExportFiler::appendStarted(TDataSet *dataset)
{
    dataset->Append();
}

QString TzbvImportExportFiler::GetNextDelimitedValue(QString &Rest, QChar D, QChar Q)
{
    if (Rest.isEmpty())
        return QString();
    // Takes one value off the front: "a,b" returns "a" and leaves "b" in Rest. The remainder is
    // copied on each call, so code that reads whole lines keeps one DelimitedLine instead. That
    // object refers to Rest itself, so its position has to be read before Rest changes.
    DelimitedLine line(Rest, D, Q);
    const QString value = line.next();
    if (line.atEnd())
        Rest.clear();
    else
        Rest = Rest.mid(line.position());
    return value;
}

void TzbvImportExportFiler::writeDelimitedRecord(TDataSet *dataset, const QString &line)
{
    appendStarted(dataset);
    // If setting a value or posting raises, the half-filled row is cancelled, so the dataset does
    // not stay in insert state.
    th::ScopeGuard cancelRow([dataset] { dataset->Cancel(); });
    DelimitedLine values(line, FDelimiter, FSeparator);
    for (TField *f : dataset->Fields()) {
        // A hidden field takes no value from the line; the next value goes to the next visible
        // field.
        if (!f->Visible())
            continue;
        // A line with too few values leaves the remaining fields unset, and values beyond the last
        // visible field are ignored.
        if (values.atEnd())
            break;
        QString value = values.next();
        if (f->DataType() == ftDate) {
            setDateField(f, value);
        } else if (isCurrencyField(f)) {
            // The dollar sign and thousands commas would not convert to a number: "$1,234.50"
            // becomes "1234.50".
            value.remove(u'$');
            value.remove(u',');
            f->SetAsString(value);
        } else {
            f->SetAsString(value);
        }
    }
    dataset->Post();
    cancelRow.dismiss();
    // After Post the cursor is on the new row, so its bookmark is the one to remember. Tracking is
    // on only during ImportData; rows from direct calls to ImportOneRecord are not recorded.
    if (FTrackAppends)
        FAppended.emplace_back(dataset, dataset->GetBookmark());
}

void TzbvImportExportFiler::importFixed()
{
    // Positions are byte offsets. With a record length of 25 the first record covers 0 to 24 and
    // the next starts at 25; with a custom header of 40 bytes the first covers 0 to 39 and the
    // next starts at 40.
    const int recordLength = RecordLength();
    if (FFirstFixedRecord) {
        FRecStart = 0;
        FRecLen = FCustomHeaderCharCount ? FHeaderCharCount : recordLength;
        FFirstFixedRecord = false;
    } else {
        FRecStart = FRecEnd + 1;
        FRecLen = recordLength;
    }
    FRecEnd = FRecStart + FRecLen - 1;
    ++FLineNumber;
    // The position moves on before anything can raise or return, held within the file in case the
    // last record is short.
    FFileStream->SetPosition(std::min(FRecEnd + 1, FFileStream->Size()));
    // A record to be passed over ends here: the offsets have moved on and the dataset is
    // untouched.
    if (FIgnoreCtrFirst != 0)
        return;
    // The record end is not part of the required length, so the last record of a file may come
    // without its CR or LF.
    const int dataLength = recordLength - (FCR ? 1 : 0) - (FLF ? 1 : 0);
    const int available = FFileStream->Size() - FRecStart;
    if (available < dataLength)
        throw Exception(SShortRecord.arg(dataLength).arg(available));
    // A record end in the wrong place means the file's layout and the fields disagree; reading on
    // would shift every later record.
    if (available > dataLength && (FCR || FLF)) {
        const char end = FFileStream->Bytes().at(FRecStart + dataLength);
        // Only the first byte after the data is checked: the CR when one is expected, otherwise
        // the LF.
        if (end != (FCR ? 13 : 10))
            throw Exception(SRecordEndMissing.arg(FRecStart + dataLength));
    }
    appendStarted(FDataset);
    {
        // The stream goes on at the next record whatever became of this one.
        const th::ScopeGuard nextRecord(
            [this] { FFileStream->SetPosition(std::min(FRecEnd + 1, FFileStream->Size())); });
        th::ScopeGuard cancelRow([this] { FDataset->Cancel(); });
        int pos = FRecStart;
        for (TField *f : visibleFields(FDataset)) {
            const int width = fieldWidth(f, SNeedTagForFixedImport);
            // Widths are counted in bytes, so a character of several bytes could be cut at a
            // column's edge. Such a field is refused before any of it is decoded into the row.
            if (FUtf8 && hasMultiByte(FFileStream->ReadBytes(pos, width)))
                throw Exception(
                    SMultiByteFixed.arg(f->FieldName(), FFileStream->ReadPaddedString(pos, width)));
            const QString text = FFileStream->ReadPaddedString(pos, width);
            if (f->DataType() == ftDate || f->DataType() == ftDateTime)
                setDateField(f, text);
            else
                f->SetAsString(text);
            // Moves by the declared width, not by the length of the text, which has lost its
            // padding.
            pos += width;
        }
        FDataset->Post();
        cancelRow.dismiss();
    }
    if (FTrackAppends)
        FAppended.emplace_back(FDataset, FDataset->GetBookmark());
}

void TzbvImportExportFiler::importVariableFixed(const QString &line)
{
    const QString code = line.left(FFormatTypeFieldLength);
    TDataSet *dataset = FFormatList.GetDataset(code);
    // An unknown record type is an error, not a line to pass over: a silently dropped line is
    // data lost without anyone noticing.
    if (!dataset)
        throw Exception(STypeDatasetNotFound);
    int pos = FFormatTypeFieldLength;
    // The layout and every check on it come before Append, so a missing Tag or a short line raises
    // without a row having been started.
    std::vector<std::pair<TField *, int>> layout;
    int needed = pos;
    for (TField *f : visibleFields(dataset)) {
        const int width = fieldWidth(f, SNeedTagForVariableImport);
        layout.emplace_back(f, width);
        needed += width;
    }
    // With a type code of 2 characters and fields of 5 and 3, a line needs at least 10. Characters
    // beyond that are ignored.
    if (line.size() < needed)
        throw Exception(SShortRecord.arg(needed).arg(line.size()));
    if (FUtf8 && hasMultiByte(line.toUtf8()))
        throw Exception(SMultiByteFixed.arg(dataset->Name(), line));
    appendStarted(dataset);
    th::ScopeGuard cancelRow([dataset] { dataset->Cancel(); });
    for (const auto &[f, width] : layout) {
        const QString text = line.mid(pos, width);
        if (f->DataType() == ftDate)
            setDateField(f, text);
        else
            f->SetAsString(text);
        pos += width;
    }
    dataset->Post();
    cancelRow.dismiss();
    if (FTrackAppends)
        FAppended.emplace_back(dataset, dataset->GetBookmark());
}

bool TzbvImportExportFiler::ImportOneRecord()
{
    // The result tells whether the record was used, as a row or as the layout; records passed over
    // and empty lines give false.
    bool written = false;
    switch (FFileFormat) {
    case iefFixed:
        importFixed();
        written = FIgnoreCtrFirst == 0;
        break;
    case iefDelimited: {
        const QString line = readLine();
        // The last of the ignored lines holds the column names. With three lines to ignore the
        // counter runs 3, 2, 1: the first two lines are dropped, the third sets the layout and the
        // fourth is the first row.
        if (FAutoLayout && FIgnoreCtrFirst == 1) {
            applyAutoLayout(line);
            written = true;
        } else if (!line.isEmpty() && FIgnoreCtrFirst == 0) {
            writeDelimitedRecord(FDataset, line);
            written = true;
        }
        break;
    }
    case iefVariableFixed: {
        const QString line = readLine();
        if (FIgnoreCtrFirst == 0 && !line.isEmpty()) {
            importVariableFixed(line);
            written = true;
        }
        break;
    }
    case iefVariableDelimited: {
        const QString line = readLine();
        if (!line.isEmpty() && FIgnoreCtrFirst == 0) {
            TDataSet *dataset = FFormatList.GetDataset(line.left(FFormatTypeFieldLength));
            if (!dataset)
                throw Exception(STypeDatasetNotFound);
            // The extra 1 steps over the delimiter after the type code: with a code length of 1,
            // "A,x,y" finds the dataset for A and passes on "x,y".
            writeDelimitedRecord(dataset, line.mid(FFormatTypeFieldLength + 1));
            written = true;
        }
        break;
    }
    }
    // Done after the switch, since the cases above test the counter as it stood for this record.
    if (FIgnoreCtrFirst > 0)
        --FIgnoreCtrFirst;
    return written;
}

bool TzbvImportExportFiler::SkipOneRecord()
{
    switch (FFileFormat) {
    case iefFixed: {
        const quint16 saved = FIgnoreCtrFirst;
        // A counter other than 0 makes importFixed move to the next record without writing a row.
        // The saved value is put back, so a skipped record does not use up one of the records to
        // ignore.
        FIgnoreCtrFirst = 1;
        importFixed();
        FIgnoreCtrFirst = saved;
        break;
    }
    case iefDelimited:
    case iefVariableFixed:
        readLine();
        break;
    case iefVariableDelimited:
        break;
    }
    return true;
}

bool TzbvImportExportFiler::ReadAutoLayout()
{
    if (FFileFormat != iefDelimited || !FAutoLayout)
        return false;
    // Consumes the next line of the open import file as the column names. When the format is not
    // delimited or automatic layout is off, false comes back and nothing is read.
    applyAutoLayout(readLine());
    return true;
}

void TzbvImportExportFiler::applyAutoLayout(const QString &line)
{
    if (line.isEmpty())
        throw Exception(SAutoLayoutNeedsNames);
    // The dataset must be closed while its definitions and fields change; it is created or opened
    // again at the end.
    FDataset->Close();
    FDataset->FieldDefs().Clear();
    DelimitedLine values(line, FDelimiter, FSeparator);
    int position = 0;
    while (!values.atEnd()) {
        // Names are cut to 31 characters before the look-up, so an existing field with a longer
        // name is not found by it.
        const QString name = values.next().trimmed().left(31);
        TField *field = name.isEmpty() ? nullptr : FDataset->FindField(name);
        if (!field) {
            // Held as a data field: the client dataset keeps values of data fields only, and the
            // layout's fields must carry the imported values.
            auto *f = new TStringField(this);
            // A column without a name is numbered by the fields present so far: with three fields
            // it becomes Temp3.
            f->SetFieldName(name.isEmpty() ? QStringLiteral("Temp%1").arg(FDataset->FieldCount())
                                           : name);
            f->SetSize(20);
            f->SetOrigin(QStringLiteral("NONE"));
            f->SetTag(9999);
            f->SetDataSet(FDataset);
            field = f;
        }
        // Puts the field at its column's place, because writeDelimitedRecord matches values to
        // fields by position and not by name.
        field->SetIndex(position++);
    }
    auto *cds = qobject_cast<TCustomClientDataSet *>(FDataset.data());
    // Without a provider the client dataset has nowhere to fetch its structure from, so it is
    // created from the fields just arranged; otherwise opening is enough.
    if (cds && cds->ProviderName().isEmpty() && !cds->Provider())
        cds->CreateDataSet();
    else
        FDataset->Open();
}

void TzbvImportExportFiler::takeBackAppended()
{
    // Works from the newest row back to the oldest. Each row has its own try, so one that cannot
    // be removed does not keep the others from being taken back.
    for (auto it = FAppended.rbegin(); it != FAppended.rend(); ++it) {
        TDataSet *ds = it->first;
        if (!ds || !ds->Active())
            continue;
        try {
            // A row still being edited is cancelled first, so that moving to the bookmark does not
            // try to post it.
            if (ds->IsEditing())
                ds->Cancel();
            if (ds->BookmarkValid(it->second)) {
                ds->GotoBookmark(it->second);
                ds->Delete();
            }
        } catch (const Exception &) {
            // Taking back is best effort; the import's own error is what the user must see.
        }
    }
    FAppended.clear();
}

void TzbvImportExportFiler::ImportData(bool)
{
    if (FFileName.isEmpty())
        throw Exception(SMustSetFilename);
    if (!FDataset)
        throw Exception(SMustSetDataset);
    if (FFileFormat == iefDelimited && !FCR)
        throw Exception(SDelimitedNeedsCR);
    // Must come before OpenImportFile, since the analysis opens and closes the file through the
    // same stream and may change the line end and delimiter used for reading.
    if (FAutoFormat)
        AnalyzeFile(true);
    // With automatic layout the dataset is left alone here, because applyAutoLayout closes it and
    // rebuilds its fields when the line of names is reached.
    if (FFileFormat == iefFixed || FFileFormat == iefDelimited) {
        if (!(FFileFormat == iefDelimited && FAutoLayout))
            openReceivingDataset(FDataset);
    } else {
        for (int i = 0; i < FFormatList.Count(); ++i)
            openReceivingDataset(FFormatList.Items(i)->Dataset);
    }
    OpenImportFile();
    // Declared before the guard that takes rows back, so on a failure the rows are deleted first,
    // while the controls are still disabled, and the file is closed last.
    const th::ScopeGuard closeFile([this] { CloseImportFile(); });
    const TBookmark mark = FDataset->Active() ? FDataset->GetBookmark() : TBookmark();

    std::unique_ptr<TzbvFilerProgress> ownDialog;
    // A panel set on the filer has precedence. A dialog from the factory belongs to this call and
    // is destroyed on return; with neither, the import runs without progress.
    TzbvFilerProgress *progress = FProgressPanel;
    if (!progress && progressFactory()) {
        ownDialog = progressFactory()(this);
        progress = ownDialog.get();
    }
    if (progress) {
        progress->SetMax(ImportFileSize());
        progress->SetCaption(SImportingRecords);
        progress->SetComment(QString());
        progress->SetPosition(0);
        progress->Show();
        progress->ProcessMessages();
    }

    FAppended.clear();
    // A failed import takes back the rows it appended.
    th::ScopeGuard takeBack([this] { takeBackAppended(); });
    // Puts the flag back to its former value on every way out, before the rows are taken back.
    const th::ValueRollback<bool> tracking(FTrackAppends, true);
    int count = 0;
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    while (!EOFImportFile()) {
        try {
            ImportOneRecord();
        } catch (const Exception &e) {
            // Adds the record number to the message, since the errors raised below tell what is
            // wrong but mostly not where.
            throw Exception(SLineError.arg(FLineNumber).arg(e.Message()));
        }
        ++count;
        if (progress) {
            progress->SetPosition(ImportFilePosition());
            progress->SetComment(QStringLiteral("Reading %1 records, %2 bytes of %3 total")
                                     .arg(locale.toString(count),
                                          locale.toString(ImportFilePosition()),
                                          locale.toString(ImportFileSize())));
            // Messages are handled once in ten records, which keeps the window alive without
            // slowing each record.
            if (count % 10 == 0)
                progress->ProcessMessages();
        }
    }
    if (progress)
        progress->ProcessMessages();
    if (FIgnoreLastRecord && FDataset->Active()) {
        // Bounded by the number of rows, so a count larger than the dataset does not delete from
        // an empty one. After each deletion the cursor goes to the new last row.
        const int n = std::min(FDataset->RecordCount(), int(FIgnoreLastCount));
        for (int i = 0; i < n; ++i) {
            FDataset->Delete();
            FDataset->Last();
        }
    }
    if (!mark.isEmpty() && FDataset->BookmarkValid(mark))
        FDataset->GotoBookmark(mark);
    // Dismissed only now, so that a failure while removing the last rows or restoring the cursor
    // also takes back the import.
    takeBack.dismiss();
    FAppended.clear();
}

TzbvIEFAnalysis TzbvImportExportFiler::AnalyzeFile(bool ChangeIEFProperties)
{
    TzbvIEFAnalysis result;
    // Needs the file name set; the whole content is counted byte by byte, quoted text included.
    OpenImportFile();
    int tabs = 0, commas = 0, crs = 0, lfs = 0, crlfs = 0;
    const QByteArray &bytes = FFileStream->Bytes();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        switch (bytes.at(i)) {
        case '\t':
            ++tabs;
            break;
        case ',':
            ++commas;
            break;
        case 13:
            ++crs;
            break;
        case 10:
            ++lfs;
            // Counts an LF directly after a CR, so "a\r\nb\r\n" gives 2 CRs, 2 LFs and 2 pairs.
            if (i > 0 && bytes.at(i - 1) == 13)
                ++crlfs;
            break;
        default:
            break;
        }
    }
    // The result starts from the current settings, so whatever is not found to differ is reported
    // as it is set.
    result.CarriageReturn = FCR;
    result.LineFeed = FLF;
    result.Delimiter = FDelimiter;
    // Every CR must be followed by an LF before LF is added to the record end; a single CR without
    // one rules this out.
    if (FCR && !FLF && crs > 0 && lfs > 0 && crlfs == crs) {
        result.CarriageReturn = true;
        result.LineFeed = true;
        result.FormatOK = true;
        if (ChangeIEFProperties) {
            FLF = true;
            result.FormatChanged = true;
        }
    } else if (FCR && FLF && crs > 0 && lfs <= 1) {
        result.CarriageReturn = true;
        result.LineFeed = false;
        result.FormatOK = true;
        if (ChangeIEFProperties) {
            FLF = false;
            result.FormatChanged = true;
        }
    }
    // The more frequent of tab and comma wins: with tab set, 2 tabs against 40 commas switch to
    // the comma. A tie keeps the current delimiter, and a delimiter other than these two is not
    // changed.
    if (FDelimiter == u'\t' && tabs < commas) {
        result.Delimiter = u',';
        result.FormatOK = true;
        if (ChangeIEFProperties) {
            FDelimiter = u',';
            result.FormatChanged = true;
        }
    } else if (FDelimiter == u',' && commas < tabs) {
        result.Delimiter = u'\t';
        result.FormatOK = true;
        if (ChangeIEFProperties) {
            FDelimiter = u'\t';
            result.FormatChanged = true;
        }
    }
    // Destroys the stream that the counted bytes belong to, so it has to follow the last use of
    // them.
    CloseImportFile();
    return result;
}
