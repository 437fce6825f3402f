/*
 * Makes the decisions of list and tree views that need no widget: captions, node texts, sort keys,
 * key parameters and delete confirmation. A node text holds its key before the first tab, which is
 * how TreeNodeKey recovers what TreeNodeText was given as index. Sort keys come from TreeSortKey,
 * can be stored on a node as QVariant and are ordered by CompareTreeSortKeys.
 */
#include "controls/core/zbvDBViewUtils.h"

#include "data/core/zbvSQLDataSet.h"
#include "platform/core/PromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"

#include <QRegularExpression>

namespace dbviews {

QString ColumnCaption(const QString &displayLabel, const QString &fieldName)
{
    // Asks for at least two upper-case parts joined by underscores: "ORDER_NO" becomes "Order No",
    // while "NAME" has no underscore and stays as it is.
    static const QRegularExpression columnName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    if (displayLabel != fieldName || !columnName.match(fieldName).hasMatch())
        return displayLabel;
    QStringList words = fieldName.split(QLatin1Char('_'));
    for (QString &word : words)
        word = word.left(1) + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

} // namespace dbviews

namespace dbviews {

QString DeleteQuestion(const QString &description)
{
    using namespace dbview_messages;
    return SDeleteThis + description + SDeleteAnd + SDeleteIncluded;
}

QString RetryQuestion()
{
    using namespace dbview_messages;
    return SNotTypedCorrectly + QStringLiteral("\n\n") + SStillDelete;
}

QString TreeNodeKey(const QString &nodeText)
{
    const qsizetype tab = nodeText.indexOf(QLatin1Char('\t'));
    return tab < 0 ? nodeText : nodeText.left(tab);
}

QString TreeNodeText(const QString &index, const QString &description, const QString &additional,
                     const QString &prefix, const QString &middle, const QString &suffix)
{
    QString text = index;
    // The middle text joins two values, so it is left out when only one is present. With neither,
    // no tab is added and the node text equals the key.
    if (!description.isEmpty() && !additional.isEmpty())
        text += QLatin1Char('\t') + prefix + description + middle + additional + suffix;
    else if (!description.isEmpty())
        text += QLatin1Char('\t') + prefix + description + suffix;
    else if (!additional.isEmpty())
        text += QLatin1Char('\t') + prefix + additional + suffix;
    return text;
}

namespace {

bool isTypedSortColumn(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
    case ftFloat:
    case ftSingle:
    case ftExtended:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return true;
    default:
        return false;
    }
}

} // namespace

Variant TreeSortKey(const TField *sortField, const QString &nodeText)
{
    if (!sortField)
        return Variant(nodeText);
    if (isTypedSortColumn(sortField->DataType())) {
        const Variant value = sortField->Value();
        return value.isNull() ? Variant::null() : value;
    }
    return Variant(sortField->AsString());
}

int CompareTreeSortKeys(const Variant &a, const Variant &b, TzbvAlphaSortType sortType)
{
    const int result = Variant::compare(a, b);
    // Negating also moves NULL keys, first in ascending order, to the end.
    return sortType == astDescending ? -result : result;
}

QVariant SortKeyToData(const Variant &key)
{
    return key.toQVariant();
}

Variant SortKeyFromData(const QVariant &data)
{
    // A node without a stored key gives an invalid QVariant, which is read as a NULL key.
    return data.isValid() ? Variant::fromQVariant(data) : Variant::null();
}

void AssignPathKeys(TParams &params, const TVariantArray &pathKeys)
{
    // Without keys, level would start at -1 and index outside the array, so the parameters keep
    // their values.
    if (pathKeys.empty())
        return;
    int level = int(pathKeys.size()) - 1;
    // With keys [A, B] and three parameters, the last takes B, the second A and the first A again,
    // because level stops at 0. With fewer parameters than keys, the keys nearest the root go
    // unused.
    for (int i = params.Count() - 1; i >= 0; --i) {
        params[i].SetValue(pathKeys[size_t(level)]);
        if (level > 0)
            --level;
    }
}

bool FindOneRecord(TzbvSQLDataSet *dataSet, const std::function<void(TParams &)> &fill)
{
    if (!dataSet)
        return false;
    dataSet->Close();
    if (fill)
        fill(dataSet->QueryParams());
    dataSet->Open();
    // No row and several rows both give false. The dataset stays open either way, so the caller
    // can read the row found.
    return dataSet->RecordCount() == 1;
}

void LimitToKeys(TCustomClientDataSet *dataSet, const TVariantArray &keys)
{
    // Any earlier range is dropped first; the same array then serves as lower and upper bound.
    dataSet->CancelRange();
    dataSet->SetRange(keys, keys);
}

TVariantArray LeadingValues(const TDataSet *dataSet, int count)
{
    TVariantArray values;
    const TFields &fields = dataSet->Fields();
    // A count above the number of fields gives a shorter array, not an error.
    for (int i = 0; i < count && i < fields.Count(); ++i)
        values.push_back(fields[i]->Value());
    return values;
}

bool ConfirmTypedDelete(const QString &description)
{
    using namespace dbview_messages;
    if (MessageDlg(DeleteQuestion(description), mtConfirmation, mbOKCancel) != mrOk)
        return false;
    QString typed;
    for (;;) {
        // The box shows the text typed last, so a near miss can be corrected.
        if (!Prompts().inputQuery(SDeleteConfirmation, SEnterYes, typed))
            return false;
        // The comparison is exact, so "yes" or "YES " leads to the retry question.
        if (typed == SConfirmWord)
            return true;
        if (MessageDlg(RetryQuestion(), mtInformation, mbYesNo) != mrYes)
            return false;
    }
}

} // namespace dbviews
