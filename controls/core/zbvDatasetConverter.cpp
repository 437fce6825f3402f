/*
 * Moves the values of one record between two datasets as text, pair by pair, then finishes with a
 * post, a writer statement or the end of an edit. Appending and writer runs clean the text through
 * prepareText, while updateRecord copies it plain and applies only the upper-casing. In convert
 * and in the writer loop an incomplete pair raises dsConvertException and ends the record unless
 * such pairs are ignored; another Exception is reported and the next pair goes on. Datasets,
 * fields and an outside writer are borrowed, so Notification drops the references when they go
 * away.
 */
#include "controls/core/zbvDatasetConverter.h"

#include "controls/core/zbvConverterSQLWriterAdapter.h"
#include "data/core/zbvSQLWriter.h"

#include "platform/dataset/Field.h"

#include <QFile>

using namespace converter_messages;

namespace {

// Control characters such as tab, CR and LF count as blanks along with the space (32); a no-break
// space (160) does not and survives trimming.
bool isConverterBlank(QChar c)
{
    return c.unicode() <= 32;
}

QString sideName(const TField *f)
{
    if (!f)
        return QStringLiteral("?");
    QString s =
        f->FieldName() + QStringLiteral("   (") + QString::fromLatin1(f->metaObject()->className());
    // The size is added only when the class is exactly TStringField; a field of a derived class is
    // shown without its length.
    if (qstrcmp(f->metaObject()->className(), "TStringField") == 0)
        s += QStringLiteral("[%1]").arg(f->Size());
    return s + u')';
}

/// Upper-cases a to z only, as the conversion promises (accented letters stay).
QString upperAsciiLetters(QString s)
{
    // Changes the by-value copy in place: 'a' (97) becomes 'A' (65), while an accented letter lies
    // outside the range and is kept.
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s;
}

// Memo fields are left out, so RightJustify does not pad text bound for a memo.
bool isStringType(const TField *f)
{
    return f->DataType() == ftString || f->DataType() == ftFixedChar ||
           f->DataType() == ftWideString;
}

} // namespace

// Cutting comes before padding, so the first Size characters are the ones kept for either side:
// with Size 5, "ABCDEFG" gives "ABCDE", and "AB" with 'R' gives three blanks and then "AB".
QString Justify(const QString &S, QChar LorR, int Size)
{
    if (S.isEmpty())
        return S;
    const QString cut = S.left(Size);
    return LorR == u'L' ? cut.leftJustified(Size, u' ') : cut.rightJustified(Size, u' ');
}

// ---- Pair ---------------------------------------------------------------------------------

TFieldConvertItem::TFieldConvertItem(TzbvDatasetConverter *converter) : m_converter(converter) {}

// The two text events, the direction and the converter are not copied; they stay those of the
// receiving item.
void TFieldConvertItem::Assign(const TFieldConvertItem &source)
{
    FieldA = source.FieldA;
    FieldB = source.FieldB;
    OnConvertAtoB = source.OnConvertAtoB;
    OnConvertBtoA = source.OnConvertBtoA;
    RemoveTrailingBlanks = source.RemoveTrailingBlanks;
    RightJustify = source.RightJustify;
    RemoveLeadingBlanks = source.RemoveLeadingBlanks;
    MakeUpperCase = source.MakeUpperCase;
}

QString TFieldConvertItem::GetDisplayName() const
{
    return sideName(FieldA) + QStringLiteral(" <-> ") + sideName(FieldB);
}

void TFieldConvertItem::ConvertAtoB()
{
    convert(cdAtoB);
}

void TFieldConvertItem::ConvertBtoA()
{
    convert(cdBtoA);
}

// The order of the steps matters. With both trims, RightJustify and MakeUpperCase on and a string
// target of size 5, "  ab1 " becomes "  ab1", then "ab1", then "  ab1" again through padding, and
// finally "  AB1". OnAfterReadFromField sees the raw text, and OnBeforeWriteToField has the last
// word, so what it sets is not cleaned again. A null source starts as an empty string.
QString TFieldConvertItem::prepareText(TField *from, TField *to)
{
    QString text = from->IsNull() ? QString() : from->AsString();
    if (OnAfterReadFromField)
        OnAfterReadFromField(this, FDirection, text);
    if (RemoveTrailingBlanks) {
        qsizetype n = text.size();
        while (n > 0 && isConverterBlank(text.at(n - 1)))
            --n;
        text.truncate(n);
    }
    if (RemoveLeadingBlanks) {
        qsizetype b = 0;
        while (b < text.size() && isConverterBlank(text.at(b)))
            ++b;
        text.remove(0, b);
    }
    // Must follow the trimming, which would otherwise strip the padding just added. Text that is
    // empty by now stays empty instead of turning into blanks.
    if (RightJustify && to && isStringType(to))
        text = Justify(text, u'R', to->Size());
    if (MakeUpperCase)
        text = upperAsciiLetters(text);
    if (OnBeforeWriteToField)
        OnBeforeWriteToField(this, FDirection, text);
    return text;
}

void TFieldConvertItem::raiseIncomplete(TField *from, TField *to) const
{
    throw dsConvertException(
        SIncompletePair + QStringLiteral(". Converter: ") + m_converter->Name() +
        QStringLiteral(". FromField: ") + (from ? from->FieldName() : SNotEntered) +
        QStringLiteral(". ToField: ") + (to ? to->FieldName() : SNotEntered) + u'.');
}

// Builds text such as "message.  ZIP=123.  CODE=456", leaving out a missing field. The file is
// written before OnException runs, so the entry exists even if the handler raises; such an error
// leaves convert, because report runs inside its catch block.
void TFieldConvertItem::report(const Exception &e, TField *from, TField *to)
{
    QString text = e.Message() + QStringLiteral(".  ");
    if (from)
        text += from->FieldName() + u'=' + from->AsString() + QStringLiteral(".  ");
    if (to)
        text += to->FieldName() + u'=' + to->AsString();
    m_converter->writeError(text);
    if (m_converter->OnException)
        m_converter->OnException(this, e, text);
}

void TFieldConvertItem::convert(TConvertDirection direction)
{
    // Set before any event runs, so that handlers can read the current direction from the item.
    FDirection = direction;
    TField *from = direction == cdAtoB ? FieldA.data() : FieldB.data();
    TField *to = direction == cdAtoB ? FieldB.data() : FieldA.data();
    const TConvertItemEvent &event = direction == cdAtoB ? OnConvertAtoB : OnConvertBtoA;
    try {
        // A convert event replaces the whole copy, clean-up included, and may serve a pair with a
        // missing field. It gets A and B in that order in both directions, so for B to A the
        // second argument is the source.
        if (event) {
            event(this, FieldA, FieldB);
            return;
        }
        if (from && to) {
            to->SetAsString(prepareText(from, to));
            return;
        }
    } catch (const dsConvertException &) {
        throw;
    } catch (const Exception &e) {
        report(e, from, to);
        return;
    }
    // Reached only without a convert event and with at least one field missing. It stands outside
    // the try block, so the error goes to the caller without being reported.
    if (!m_converter->IgnoreIncompleteItems())
        raiseIncomplete(from, to);
}

// ---- List ---------------------------------------------------------------------------------

TFieldConvertItem *TFieldConvertList::Add()
{
    // Items are allocated separately, so a returned pointer stays valid when the vector grows; it
    // ends with Clear or the list itself.
    m_items.push_back(std::make_unique<TFieldConvertItem>(m_owner));
    return m_items.back().get();
}

TFieldConvertItem *TFieldConvertList::Add(TField *a, TField *b)
{
    TFieldConvertItem *item = Add();
    item->FieldA = a;
    item->FieldB = b;
    return item;
}

void TFieldConvertList::Clear()
{
    // Popping one by one fixes the order of destruction, which the vector's own clear() leaves
    // open.
    while (!m_items.empty())
        m_items.pop_back();
}

// ---- Converter ----------------------------------------------------------------------------

TzbvDatasetConverter::TzbvDatasetConverter(QObject *AOwner) : TComponent(AOwner), FConvertList(this)
{
}

// Defined here, where the adapter's full type is known; the header only declares it, and
// unique_ptr needs the full type to delete it.
TzbvDatasetConverter::~TzbvDatasetConverter() = default;

void TzbvDatasetConverter::SetDatasetA(TDataSet *v)
{
    FDatasetA = v;
    if (v)
        v->FreeNotification(this);
}

void TzbvDatasetConverter::SetDatasetB(TDataSet *v)
{
    FDatasetB = v;
    if (v)
        v->FreeNotification(this);
}

// Replaces a writer set through SetSQLWriter. Forgetting m_externalWriter as well keeps a later
// removal notice of that writer from clearing the new one.
void TzbvDatasetConverter::SetSQLWriterDataset(TzbvSQLWriterDataset *v)
{
    FSQLWriterDataset = v;
    m_externalWriter = nullptr;
    if (!v) {
        m_adapter.reset();
        m_writer = nullptr;
        return;
    }
    v->FreeNotification(this);
    // An existing adapter is pointed at the new dataset rather than replaced, so pointers got from
    // SQLWriterAdapter() stay valid.
    if (m_adapter)
        m_adapter->SetDataset(v);
    else
        m_adapter = std::make_unique<TzbvConverterSQLWriterAdapter>(v);
    m_writer = m_adapter.get();
}

TzbvSQLWriterDataset *TzbvDatasetConverter::SQLWriterDataset() const
{
    return FSQLWriterDataset;
}

TzbvConverterSQLWriterAdapter *TzbvDatasetConverter::SQLWriterAdapter() const
{
    return m_adapter.get();
}

// The counterpart of SetSQLWriterDataset: the adapter is freed and the writer dataset forgotten,
// so that only one source of m_writer exists at a time. Null leaves the converter without a
// writer.
void TzbvDatasetConverter::SetSQLWriter(TzbvConverterSQLWriter *v)
{
    FSQLWriterDataset = nullptr;
    m_adapter.reset();
    m_writer = v;
    m_externalWriter = v;
    if (v)
        v->FreeNotification(this);
}

void TzbvDatasetConverter::Notification(TComponent *component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == FDatasetA.data())
        FDatasetA = nullptr;
    if (component == FDatasetB.data())
        FDatasetB = nullptr;
    // Goes through the setter so that the adapter is freed along with the reference and m_writer
    // does not outlive it.
    if (FSQLWriterDataset && component == FSQLWriterDataset.data())
        SetSQLWriterDataset(nullptr);
    else if (m_externalWriter && component == m_externalWriter) {
        m_writer = nullptr;
        m_externalWriter = nullptr;
    }
    // One field may appear in several pairs and on both sides, so the search goes through the
    // whole list. A pair cleared here remains in the list as an incomplete one.
    for (int i = 0; i < FConvertList.Count(); ++i) {
        TFieldConvertItem *item = FConvertList.Items(i);
        if (item->FieldA.data() == component)
            item->FieldA = nullptr;
        if (item->FieldB.data() == component)
            item->FieldB = nullptr;
    }
}

void TzbvDatasetConverter::writeError(const QString &text)
{
    if (FErrorFile.isEmpty())
        return;
    // Opened and closed for each error, so an entry is on disk when the call returns. Without the
    // Text flag CR LF is written unchanged on any platform.
    QFile file(FErrorFile);
    // A failing error file must not hide the conversion's own report through OnException.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((text + QStringLiteral("\r\n")).toUtf8());
}

void TzbvDatasetConverter::convertRecord(TConvertDirection direction)
{
    TDataSet *from = direction == cdAtoB ? FDatasetA.data() : FDatasetB.data();
    TDataSet *to = direction == cdAtoB ? FDatasetB.data() : FDatasetA.data();
    if (!from)
        throw Exception(SFromDataset);
    if (!to)
        throw Exception(SToDataset);
    // With a writer the appended row is not posted below, so it may still be pending when the next
    // record comes; it is dropped before a new one is appended.
    if (m_writer && to->State() != dsBrowse && to->Active())
        to->Cancel();
    to->Append();
    // Without pairs the new row stays open and unposted for the caller to fill.
    if (FConvertList.Count() == 0)
        return;
    for (int i = 0; i < FConvertList.Count(); ++i)
        FConvertList.Items(i)->convert(direction);
    if (m_writer)
        m_writer->Insert();
    else
        to->Post();
}

// Overwrites the target's current row. Errors are not caught per pair, so the first one reaches
// the caller with the edit still open, and incomplete pairs are passed over whatever
// IgnoreIncompleteItems says.
void TzbvDatasetConverter::updateRecord(TConvertDirection direction)
{
    TDataSet *to = direction == cdAtoB ? FDatasetB.data() : FDatasetA.data();
    if (!to)
        throw Exception(SToDataset);
    to->Edit();
    for (int i = 0; i < FConvertList.Count(); ++i) {
        TFieldConvertItem *item = FConvertList.Items(i);
        item->FDirection = direction;
        const TConvertItemEvent &event =
            direction == cdAtoB ? item->OnConvertAtoB : item->OnConvertBtoA;
        if (event) {
            event(item, item->FieldA, item->FieldB);
            continue;
        }
        TField *fromField = direction == cdAtoB ? item->FieldA.data() : item->FieldB.data();
        TField *toField = direction == cdAtoB ? item->FieldB.data() : item->FieldA.data();
        // A null source leaves the target's value as it was instead of blanking it, unlike
        // convert, which writes an empty text.
        if (fromField && toField && !fromField->IsNull()) {
            toField->SetAsString(fromField->AsString());
            // Upper-cases the text read back from the target, so it works on the value as that
            // field has stored it.
            if (item->MakeUpperCase)
                toField->SetAsString(upperAsciiLetters(toField->AsString()));
        }
    }
    to->CheckBrowseMode();
}

int TzbvDatasetConverter::ConvertOneSQLWriterRecord(TSQLAction SQLAction, TField *RandomField)
{
    if (!m_writer)
        throw Exception(SNoWriter);
    // Marks left from an earlier record would otherwise be written again with this one.
    m_writer->Clear();
    for (int i = 0; i < FConvertList.Count(); ++i) {
        TFieldConvertItem *item = FConvertList.Items(i);
        TField *a = item->FieldA;
        TField *b = item->FieldB;
        try {
            if (item->OnConvertAtoB && item->FDirection == cdAtoB) {
                // Nothing is marked for this pair by the loop; a value for the statement has to
                // come from the handler.
                item->OnConvertAtoB(item, a, b);
            } else if (a && b) {
                m_writer->SetField(b, item->prepareText(a, b));
            } else if (!FIgnoreIncompleteItems) {
                throw dsConvertException(SIncompletePair);
            }
        } catch (const dsConvertException &) {
            throw;
        } catch (const Exception &e) {
            // The failed column stays unmarked, yet the statement below still runs with the
            // others.
            item->report(e, a, b);
        }
    }
    switch (SQLAction) {
    case tsaUpdate:
        m_writer->Update();
        break;
    case tsaInsert:
        m_writer->Insert();
        break;
    case tsaInsertRandom:
        // The only action that uses RandomField and returns a key; false rules out negative keys.
        return m_writer->InsertRandomInteger(RandomField, false);
    case tsaInsertElseUpdate:
        m_writer->InsertElseUpdate();
        break;
    case tsaUpdateElseInsert:
        m_writer->UpdateElseInsert();
        break;
    }
    return 0;
}

void TzbvDatasetConverter::CreateDefaultConvertList()
{
    if (!FDatasetA || !FDatasetB)
        throw Exception(SNeedAandB);
    // Pairs are added to those already in the list, so a second call doubles them. The comparison
    // is case-sensitive: "Zip" and "ZIP" are not paired.
    for (TField *a : FDatasetA->Fields())
        // Exact names only: a pair the user did not mean would copy data silently.
        for (TField *b : FDatasetB->Fields())
            if (b->FieldName() == a->FieldName()) {
                FConvertList.Add(a, b);
                break;
            }
}

// Makes half pairs whose B side is to be filled in later. Until then they need a convert event or
// IgnoreIncompleteItems, or convert raises.
void TzbvDatasetConverter::CreateFieldAList()
{
    if (!FDatasetA)
        throw Exception(SNeedA);
    for (TField *a : FDatasetA->Fields())
        FConvertList.Add(a, nullptr);
}

void TzbvDatasetConverter::CreateFieldBList()
{
    if (!FDatasetB)
        throw Exception(SNeedB);
    for (TField *b : FDatasetB->Fields())
        FConvertList.Add(nullptr, b);
}
