/*
 * Turns the charge calcs into one compact JSON document and back, and moves it to and from a
 * custom form resource. calcToJson leaves out empty texts, zero amounts and default integers, so
 * the reading side has to supply the same defaults. Loading takes two passes: applyProperties sets
 * plain values and rebuilds list items, then resolveReferences links calcs, items and datasets by
 * name. The passes can't be merged, because a calc may name another that is stored after it.
 */
#include "dues/setup/ChargeCalcCatalogue.h"

#include "platform/dataset/DataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString SNotACatalogue = QStringLiteral("The stored data is not a calculation catalogue");

const QLatin1String kFormClass("FormClass");
const QLatin1String kCalcs("Calcs");
const QLatin1String kClass("Class");
const QLatin1String kName("Name");

// An empty text is left out, and text() gives an empty string for a missing key, so it survives
// the round trip.
void putText(QJsonObject &o, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        o.insert(key, value);
}

// Amounts go out as strings, since a JSON number would pass through a double and could change the
// last digits. Zero is left out; amount() gives a default Decimal for the missing key.
void putAmount(QJsonObject &o, const QString &key, Decimal value)
{
    if (!value.isZero())
        o.insert(key, value.toString());
}

// The default passed here must match the one the reader gives to toInt. For RoundOffDecimalPlaces,
// 2 is not written and toInt(2) restores it, while 0 is written as 0.
void putInt(QJsonObject &o, const QString &key, int value, int defaultValue)
{
    if (value != defaultValue)
        o.insert(key, value);
}

QString text(const QJsonObject &o, const QString &key)
{
    return o.value(key).toString();
}

Decimal amount(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // Only a string counts: a key holding the JSON number 5 instead of "5" reads as a default
    // Decimal, like a missing key.
    return v.isString() ? Decimal::fromString(v.toString()) : Decimal();
}

// A null reference becomes an empty name, which putText then drops.
QString nameOf(const TzbvCustomCalc *calc)
{
    return calc ? calc->Name() : QString();
}

QJsonObject itemToJson(const TzbvCustomCalcListItem &item)
{
    QJsonObject o;
    if (auto *c = dynamic_cast<const TzbvCaseCalcListItem *>(&item)) {
        putText(o, QStringLiteral("CaseValue"), c->CaseValue());
    } else if (auto *r = dynamic_cast<const TzbvRangeCalcListItem *>(&item)) {
        putText(o, QStringLiteral("RangeFrom"), r->RangeFrom());
        putText(o, QStringLiteral("RangeTo"), r->RangeTo());
    }
    putAmount(o, QStringLiteral("Constant"), item.Constant);
    putText(o, QStringLiteral("Calc"), nameOf(item.Calc()));
    return o;
}

QJsonObject calcToJson(const TzbvCustomCalc &calc)
{
    QJsonObject o;
    // createCalc and the class check in LoadJson compare against this name, so renaming a calc
    // class cuts it off from stored documents.
    o.insert(kClass, QString::fromLatin1(calc.metaObject()->className()));
    o.insert(kName, calc.Name());
    putText(o, QStringLiteral("Description"), calc.Description);
    putText(o, QStringLiteral("Hint"), calc.Hint);
    if (calc.Master)
        o.insert(QStringLiteral("Master"), true);
    putInt(o, QStringLiteral("RoundOffMethod"), calc.RoundOffMethod, rmNormal);
    putInt(o, QStringLiteral("RoundOffDecimalPlaces"), calc.RoundOffDecimalPlaces, 2);
    putAmount(o, QStringLiteral("Min"), calc.Min);
    putAmount(o, QStringLiteral("Max"), calc.Max);
    o.insert(QStringLiteral("UseMin"), calc.UseMin);
    o.insert(QStringLiteral("UseMax"), calc.UseMax);
    if (auto *constant = qobject_cast<const TzbvConstantCalc *>(&calc))
        putAmount(o, QStringLiteral("ConstantValue"), constant->ConstantValue);
    if (auto *method = qobject_cast<const TzbvMethodCalc *>(&calc)) {
        if (!method->RequiredFields.isEmpty())
            o.insert(QStringLiteral("RequiredFields"),
                     QJsonArray::fromStringList(method->RequiredFields));
    }
    // Each cast is tested on its own rather than in an else chain, so a calc that inherits from
    // more than one of these classes gets the keys of each.
    if (auto *lookup = qobject_cast<const TzbvCustomLookupCalc *>(&calc)) {
        putText(o, QStringLiteral("LookupDatasource1"), lookup->LookupDatasource1);
        putText(o, QStringLiteral("LookupDatasource2"), lookup->LookupDatasource2);
        putText(o, QStringLiteral("LookupFieldName1"), lookup->LookupFieldName1);
        putText(o, QStringLiteral("LookupFieldName2"), lookup->LookupFieldName2);
        putText(o, QStringLiteral("LookUpValue"), lookup->LookUpValue());
        putInt(o, QStringLiteral("LookupType"), lookup->LookupType, ftString);
    }
    if (auto *list = qobject_cast<const TzbvCustomLookupListCalc *>(&calc)) {
        putText(o, QStringLiteral("ListElseCalc"), nameOf(list->ListElseCalc));
        QJsonArray items;
        // The order matters: resolveReferences pairs stored entry i with list item i.
        for (int i = 0; i < list->List().Count(); ++i)
            items.append(itemToJson(*list->List().Items(i)));
        if (!items.isEmpty())
            o.insert(QStringLiteral("List"), items);
        putAmount(o, QStringLiteral("ListElseConstant"), list->ListElseConstant);
        o.insert(QStringLiteral("FastLookup"), list->FastLookup());
        if (list->ListDataset())
            o.insert(QStringLiteral("ListDataset"), list->ListDataset()->objectName());
    }
    if (auto *c = qobject_cast<const TzbvCaseCalc *>(&calc)) {
        putText(o, QStringLiteral("CaseValueField"), c->CaseValueField);
        putText(o, QStringLiteral("ConstantResultField"), c->ConstantResultField);
        putText(o, QStringLiteral("CalcNameField"), c->CalcNameField);
    }
    if (auto *r = qobject_cast<const TzbvRangeCalc *>(&calc)) {
        putText(o, QStringLiteral("RangeToField"), r->RangeToField);
        putText(o, QStringLiteral("RangeFromField"), r->RangeFromField);
        putText(o, QStringLiteral("ConstantResultField"), r->ConstantResultField);
        putText(o, QStringLiteral("CalcNameField"), r->CalcNameField);
    }
    return o;
}

// An unlisted class name raises the same error as a foreign document, so a new calc class needs a
// branch here before stored calcs of it can be created.
TzbvCustomCalc *createCalc(const QString &className, QObject *owner)
{
    if (className == QLatin1String("TzbvConstantCalc"))
        return new TzbvConstantCalc(owner);
    if (className == QLatin1String("TzbvMethodCalc"))
        return new TzbvMethodCalc(owner);
    if (className == QLatin1String("TzbvCaseCalc"))
        return new TzbvCaseCalc(owner);
    if (className == QLatin1String("TzbvRangeCalc"))
        return new TzbvRangeCalc(owner);
    throw Exception(SNotACatalogue);
}

/// Scalar properties and list values; references are resolved later.
void applyProperties(TzbvCustomCalc &calc, const QJsonObject &o)
{
    // Assigned whether or not the key is present, so values from before the load don't linger in a
    // calc that already existed.
    calc.Description = text(o, QStringLiteral("Description"));
    calc.Hint = text(o, QStringLiteral("Hint"));
    calc.Master = o.value(QStringLiteral("Master")).toBool();
    calc.RoundOffMethod = TzbvRoundOffMethod(o.value(QStringLiteral("RoundOffMethod")).toInt());
    calc.RoundOffDecimalPlaces = o.value(QStringLiteral("RoundOffDecimalPlaces")).toInt(2);
    calc.Min = amount(o, QStringLiteral("Min"));
    calc.Max = amount(o, QStringLiteral("Max"));
    calc.UseMin = o.value(QStringLiteral("UseMin")).toBool();
    calc.UseMax = o.value(QStringLiteral("UseMax")).toBool();
    if (auto *constant = qobject_cast<TzbvConstantCalc *>(&calc))
        constant->ConstantValue = amount(o, QStringLiteral("ConstantValue"));
    if (auto *method = qobject_cast<TzbvMethodCalc *>(&calc)) {
        method->RequiredFields.clear();
        for (const QJsonValue &line : o.value(QStringLiteral("RequiredFields")).toArray())
            method->RequiredFields.append(line.toString());
    }
    if (auto *lookup = qobject_cast<TzbvCustomLookupCalc *>(&calc)) {
        lookup->LookupDatasource1 = text(o, QStringLiteral("LookupDatasource1"));
        lookup->LookupDatasource2 = text(o, QStringLiteral("LookupDatasource2"));
        lookup->LookupFieldName1 = text(o, QStringLiteral("LookupFieldName1"));
        lookup->LookupFieldName2 = text(o, QStringLiteral("LookupFieldName2"));
        lookup->SetLookUpValue(text(o, QStringLiteral("LookUpValue")));
        lookup->LookupType = TFieldType(o.value(QStringLiteral("LookupType")).toInt(ftString));
    }
    if (auto *c = qobject_cast<TzbvCaseCalc *>(&calc)) {
        c->CaseValueField = text(o, QStringLiteral("CaseValueField"));
        c->ConstantResultField = text(o, QStringLiteral("ConstantResultField"));
        c->CalcNameField = text(o, QStringLiteral("CalcNameField"));
    }
    if (auto *r = qobject_cast<TzbvRangeCalc *>(&calc)) {
        r->RangeToField = text(o, QStringLiteral("RangeToField"));
        r->RangeFromField = text(o, QStringLiteral("RangeFromField"));
        r->ConstantResultField = text(o, QStringLiteral("ConstantResultField"));
        r->CalcNameField = text(o, QStringLiteral("CalcNameField"));
    }
    if (auto *list = qobject_cast<TzbvCustomLookupListCalc *>(&calc)) {
        // Cleared so that no link from before the load remains; resolveReferences sets the new
        // one.
        list->ListElseCalc = nullptr;
        list->ListElseConstant = amount(o, QStringLiteral("ListElseConstant"));
        // The list is rebuilt with one item per stored entry, which gives resolveReferences
        // matching indexes. Without Clear, loading twice would double the items.
        list->List().Clear();
        for (const QJsonValue &value : o.value(QStringLiteral("List")).toArray()) {
            const QJsonObject io = value.toObject();
            TzbvCustomCalcListItem *item = list->List().Add();
            if (auto *ci = dynamic_cast<TzbvCaseCalcListItem *>(item)) {
                ci->SetCaseValue(text(io, QStringLiteral("CaseValue")));
            } else if (auto *ri = dynamic_cast<TzbvRangeCalcListItem *>(item)) {
                ri->SetRangeFrom(text(io, QStringLiteral("RangeFrom")));
                ri->SetRangeTo(text(io, QStringLiteral("RangeTo")));
            }
            item->Constant = amount(io, QStringLiteral("Constant"));
        }
    }
}

// Links a list calc to other calcs and to its dataset by name. It must run after the loaded calcs
// have been through applyProperties, which creates the items it fills in.
void resolveReferences(TChargeCalcCatalogue &catalogue, TzbvCustomCalc &calc, const QJsonObject &o)
{
    auto *list = qobject_cast<TzbvCustomLookupListCalc *>(&calc);
    if (!list)
        return;
    list->ListElseCalc = catalogue.FindCalc(text(o, QStringLiteral("ListElseCalc")));
    const QJsonArray items = o.value(QStringLiteral("List")).toArray();
    // Bounded by both counts, so a difference between the stored array and the live list can't
    // index past either end.
    for (int i = 0; i < items.size() && i < list->List().Count(); ++i) {
        const QString name = text(items.at(i).toObject(), QStringLiteral("Calc"));
        if (name.isEmpty())
            continue;
        TzbvCustomCalcListItem *item = list->List().Items(i);
        // A name that matches no calc in the catalogue is not dropped but handed to the item as a
        // name.
        if (TzbvCustomCalc *sub = catalogue.FindCalc(name))
            item->SetCalc(sub);
        else
            item->SetCalcName(name);
    }
    const QString datasetName = text(o, QStringLiteral("ListDataset"));
    auto *dataset = datasetName.isEmpty()
                        ? nullptr
                        : qobject_cast<TDataSet *>(catalogue.FindComponent(datasetName));
    // A dataset that is found takes precedence, and FastLookup is then not looked at. A name that
    // finds nothing, or finds something other than a TDataSet, falls through to the flag.
    if (dataset)
        list->SetListDataset(dataset);
    else if (o.value(QStringLiteral("FastLookup")).toBool()) {
        list->SetFastLookup(true);
        // The items and their sub-calcs are only now complete.
        list->CopyList();
    } else {
        list->SetFastLookup(false);
    }
}

} // namespace

QByteArray TChargeCalcCatalogue::ToJson() const
{
    QJsonArray calcs;
    for (const TzbvCustomCalc *calc : Calcs())
        calcs.append(calcToJson(*calc));
    QJsonObject root;
    root.insert(kFormClass, SChargeCalcFormClassName);
    root.insert(kCalcs, calcs);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

void TChargeCalcCatalogue::LoadJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Syntax, a top-level object and the form class are tested before the first calc is touched,
    // so a document rejected here leaves the catalogue as it was.
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value(kFormClass).toString() != SChargeCalcFormClassName)
        throw Exception(SNotACatalogue);
    // Holds the calcs that were applied, each with its JSON, for the second pass. Those passed
    // over for a class mismatch stay out and keep their present references.
    std::vector<std::pair<TzbvCustomCalc *, QJsonObject>> loaded;
    for (const QJsonValue &value : doc.object().value(kCalcs).toArray()) {
        const QJsonObject o = value.toObject();
        const QString className = text(o, kClass);
        TzbvCustomCalc *calc = FindCalc(text(o, kName));
        if (calc && className != QLatin1String(calc->metaObject()->className()))
            continue;
        if (!calc) {
            calc = createCalc(className, this);
            calc->SetName(text(o, kName));
        }
        applyProperties(*calc, o);
        loaded.emplace_back(calc, o);
    }
    // If calc A names B as its ListElseCalc and B is stored second, B may not exist until the
    // first loop has ended.
    for (auto &[calc, o] : loaded)
        resolveReferences(*this, *calc, o);
}

void SaveChargeCalcCatalogue(const TChargeCalcCatalogue &catalogue, const QString &databaseName)
{
    framework::WriteCustomFormResource(SChargeCalcFormClassName, catalogue.ToJson(), databaseName);
}

bool ReadStoredChargeCalcCatalogue(TChargeCalcCatalogue &catalogue, const QStringList &commandLine,
                                   const QString &databaseName)
{
    // Matches a whole argument, not part of one: "streamdues" passes, "StreamDues=1" does not. It
    // is tested first, so without the switch the database is not read.
    if (!commandLine.contains(QStringLiteral("StreamDues"), Qt::CaseInsensitive))
        return false;
    const auto resource = framework::ReadCustomFormResource(SChargeCalcFormClassName, databaseName);
    // Having nothing stored is a normal case and gives false, while a resource that is not a
    // catalogue raises Exception out of LoadJson.
    if (!resource)
        return false;
    catalogue.LoadJson(*resource);
    return true;
}
