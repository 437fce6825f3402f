/*
 * Turns the ticked rows of a dataset into lists, counts and SQL conditions, sets ticks from a list
 * or a second dataset, and writes them back as inserted and deleted rows. GenericSetupLookupTable
 * builds an in-memory table with the tick column these routines need, copied from a database
 * table. The tick routines scan with the dataset's own cursor and finish on a first row, so a
 * caller that needs its old position must save it. The text getters differ just in the quoting and
 * delimiter they pass to GetListFromDataset. The last part stores dialog bounds and column widths
 * in the registry and checks them again when reading.
 */
#include "controls/core/LookupSelectRules.h"

#include "controls/core/zbvSearchCommon.h"
#include "controls/core/zbvstrfunc.h"
#include "data/core/NoBDE.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/Exception.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/StringList.h"
#include "platform/core/SysUtils.h"

#include <QRegularExpression>
#include <algorithm>
#include <memory>

using namespace zbvlookup_messages;

namespace {

// Decides whether GetListFromDataset writes a key bare or as an SQL string constant; a type not
// listed here is quoted.
bool isNumericKey(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency ||
           t == ftBCD || t == ftLargeint;
}

QString notFound(const QString &what, const QString &name)
{
    return what + QStringLiteral(" \"") + name + QStringLiteral("\" not found.");
}

// Runs before a scan starts, so the FieldByName calls inside the loops can count on both fields.
// When both are missing, the message names the key field.
void checkFields(TDataSet *DataSet, const QString &SelectField, const QString &KeyField)
{
    if (!DataSet->FindField(KeyField))
        throw Exception(notFound(QStringLiteral("KeyField"), KeyField));
    if (!DataSet->FindField(SelectField))
        throw Exception(notFound(QStringLiteral("SelectField"), SelectField));
}

// The one test of a tick that the routines here share: a null select field counts as unticked,
// just like false.
bool ticked(TDataSet *DataSet, const QString &SelectField)
{
    TField *f = DataSet->FieldByName(SelectField);
    return !f->IsNull() && f->AsBoolean();
}

/// Table and column names are written into the lookup SELECT, so they must be plain names.
void checkIdentifier(const QString &name)
{
    // One dot at most: MEMBERS and AR.MEMBERS pass, while A.B.C, 1ST, "A B" and an empty name
    // throw. Being static, the expression is compiled once and shared by later calls.
    static const QRegularExpression ident(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    if (!ident.match(name).hasMatch())
        throw Exception(QStringLiteral("'%1' is not a valid name").arg(name));
}

} // namespace

QString MakeNiceName(const QString &Text)
{
    QString s = Text;
    // The underscores go first, so that the case conversion gets words separated by spaces.
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    return MakeUpperLower(s, ckName);
}

QString GetListFromDataset(TDataSet *DataSet, const QString &SelectField, const QString &KeyField,
                           const QString &QuoteChar, const QString &Delimiter, bool NoSQLQuotes)
{
    if (!DataSet || !DataSet->Active())
        throw Exception(SListNeedsActive);
    checkFields(DataSet, SelectField, KeyField);
    // A numeric key turns SQL quoting off even if the caller asked for it: keys 10 and 20 give
    // 10,20 while text keys A and O'B give 'A','O''B'. From here on a numeric key follows the
    // NoSQLQuotes rules, QuoteChar included.
    if (!NoSQLQuotes && isNumericKey(DataSet->FieldByName(KeyField)->DataType()))
        NoSQLQuotes = true;
    QString result;
    // A flag rather than a test for an empty result, because the first ticked value may itself be
    // empty: an empty value followed by A with delimiter | must give |A, not A.
    bool first = true;
    // Keeps bound controls from following the cursor through the scan. It is released on return,
    // after the move back to the first row, and also when an exception leaves the loop.
    const th::DisableControlsScope guard(DataSet);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        if (!ticked(DataSet, SelectField))
            continue;
        if (!first)
            result += Delimiter;
        first = false;
        const QString value = DataSet->FieldByName(KeyField)->AsString();
        if (NoSQLQuotes) {
            // QuoteChar wraps each value whatever it holds. Without it, just a value containing
            // the delimiter gets double quotes, so that it still reads as one item: A|B in a list
            // delimited by | becomes "A|B". An empty delimiter is ruled out first because
            // contains() is true for an empty string.
            if (!QuoteChar.isEmpty())
                result += QuoteChar + value + QuoteChar;
            else if (!Delimiter.isEmpty() && value.contains(Delimiter))
                result += QLatin1Char('"') + value + QLatin1Char('"');
            else
                result += value;
        } else {
            result += QuotedStr(value);
        }
    }
    DataSet->First();
    return result;
}

TzbvZorvArray GetArrayFromDataset(TDataSet *DataSet, const QString &SelectField,
                                  const QString &KeyField, bool UseQuotes)
{
    if (!DataSet || !DataSet->Active())
        throw Exception(SListNeedsActive);
    checkFields(DataSet, SelectField, KeyField);
    TzbvZorvArray result;
    const th::DisableControlsScope guard(DataSet);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        if (ticked(DataSet, SelectField)) {
            const QString value = DataSet->FieldByName(KeyField)->AsString();
            // Unlike GetListFromDataset there is no exception for numeric keys: with UseQuotes the
            // key 10 becomes '10'.
            result << (UseQuotes ? QuotedStr(value) : value);
        }
    DataSet->First();
    return result;
}

int GetCountFromDataset(TDataSet *DataSet, const QString &SelectField)
{
    if (!DataSet || !DataSet->Active())
        throw Exception(SCountNeedsActive);
    // Tests the select field by itself, as checkFields would also demand a key field that a count
    // doesn't have.
    if (!DataSet->FindField(SelectField))
        throw Exception(notFound(QStringLiteral("SelectField"), SelectField));
    int n = 0;
    const th::DisableControlsScope guard(DataSet);
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
        if (ticked(DataSet, SelectField))
            ++n;
    DataSet->First();
    return n;
}

void SetSelectField(TDataSet *DataSet, const QString &SelectField, bool Value)
{
    const th::DisableControlsScope guard(DataSet);
    // Opens a closed dataset instead of raising, unlike the list and count routines, which insist
    // on an active one.
    DataSet->Open();
    for (DataSet->First(); !DataSet->Eof(); DataSet->Next()) {
        TField *f = DataSet->FieldByName(SelectField);
        // Writes just the rows that differ, so rows already right are not edited and posted for
        // nothing. Null differs from both values, so afterwards no scanned row is left null.
        if (f->IsNull() || f->AsBoolean() != Value) {
            DataSet->Edit();
            f->SetAsBoolean(Value);
            DataSet->Post();
        }
    }
    DataSet->First();
}

void SetDatasetFromList(const QString &Text, TDataSet *DataSet, const QString &SelectField,
                        const QString &KeyField)
{
    if (!DataSet || !DataSet->Active())
        throw Exception(SSetFromListNeedsActive);
    checkFields(DataSet, SelectField, KeyField);
    // Old ticks are cleared first; the loop below only ever sets ticks, so without this step rows
    // missing from Text would stay ticked.
    SetSelectField(DataSet, SelectField, false);
    TStringList items;
    // With a strict delimiter a space does not split items, so a key such as NEW YORK stays whole.
    items.SetStrictDelimiter(true);
    items.SetDelimitedText(Text);
    const th::DisableControlsScope guard(DataSet);
    for (int i = 0; i < items.Count(); ++i) {
        // Empty items are passed over, so "A,,B" looks up two keys and an empty Text leaves all
        // rows unticked. An item that matches no row is ignored, and a repeated one sets the same
        // tick again.
        if (items[i].isEmpty())
            continue;
        if (DataSet->Locate(KeyField, Variant(items[i]))) {
            DataSet->Edit();
            DataSet->FieldByName(SelectField)->SetAsBoolean(true);
            DataSet->Post();
        }
    }
    DataSet->First();
}

void SetupLookupTableFromDataset(TDataSet *Source, TDataSet *LookupTable,
                                 const QString &SourceKeyFieldName,
                                 const QString &LookupKeyFieldName, const QString &SelectField)
{
    Source->Open();
    LookupTable->Open();
    SetSelectField(LookupTable, SelectField, false);
    if (!Source->FindField(SourceKeyFieldName))
        throw Exception(SourceKeyFieldName + SNotFoundInSource);
    if (!LookupTable->FindField(LookupKeyFieldName))
        throw Exception(LookupKeyFieldName + SNotFoundInLookup);
    const th::DisableControlsScope guard(Source);
    // The source is merely read here, so its current row is remembered and restored, whereas the
    // lookup table finishes on its first row.
    const TBookmark kept = Source->GetBookmark();
    for (Source->First(); !Source->Eof(); Source->Next()) {
        // Looks up the field's value as a Variant, not its text, so the key keeps its type. Source
        // keys without a lookup row are skipped, and repeated ones tick the same row again.
        if (LookupTable->Locate(LookupKeyFieldName,
                                Source->FieldByName(SourceKeyFieldName)->Value())) {
            LookupTable->Edit();
            LookupTable->FieldByName(SelectField)->SetAsBoolean(true);
            LookupTable->Post();
        }
    }
    Source->GotoBookmark(kept);
    LookupTable->First();
}

void UpdateDatasetFromLookupTable(TDataSet *LookupTable, TDataSet *Source,
                                  const QString &LookupKeyFieldName,
                                  const QString &LookupDescFieldName,
                                  const QString &SourceDescFieldName,
                                  const QString &SourceKeyFieldName, const QString &SelectField)
{
    LookupTable->Open();
    Source->Open();
    if (!Source->FindField(SourceKeyFieldName))
        throw Exception(SourceKeyFieldName + SNotFoundInSource);
    if (!LookupTable->FindField(LookupKeyFieldName))
        throw Exception(LookupKeyFieldName + SNotFoundInLookupNoBlank);
    TField *lookupDesc =
        LookupDescFieldName.isEmpty() ? nullptr : LookupTable->FindField(LookupDescFieldName);
    // The description is optional: a blank or unknown name on either side switches the copying off
    // without an error, while a missing key field raises.
    const bool withDesc =
        lookupDesc && !SourceDescFieldName.isEmpty() && Source->FindField(SourceDescFieldName);
    const th::DisableControlsScope guard(Source);
    // Driven by the lookup rows, so a source key that the lookup table doesn't show is left alone.
    // With A and C ticked, B unticked and source rows B, C and Z, A is inserted, B deleted, C
    // found and kept, and Z never looked at.
    for (LookupTable->First(); !LookupTable->Eof(); LookupTable->Next()) {
        const Variant key = LookupTable->FieldByName(LookupKeyFieldName)->Value();
        const bool found = Source->Locate(SourceKeyFieldName, key);
        const bool on = ticked(LookupTable, SelectField);
        if (on && !found) {
            Source->Insert();
            Source->FieldByName(SourceKeyFieldName)->SetValue(key);
            // lookupDesc belongs to the lookup table and follows its cursor, so it gives the
            // description of the row whose key was just written.
            if (withDesc)
                Source->FieldByName(SourceDescFieldName)->SetValue(lookupDesc->Value());
            Source->Post();
        } else if (!on && found) {
            Source->Delete();
        }
    }
    Source->First();
}

QString GetWhereCondition(TDataSet *DataSet, const QString &SelectField, const QString &KeyField,
                          const QString &KeyColumn, TzbvConditionPrefix Prefix)
{
    const QString list =
        GetListFromDataset(DataSet, SelectField, KeyField, QString(), QStringLiteral(","), false);
    // No ticks give no condition at all, since "in ()" is not valid SQL; a caller that appends the
    // result then gets an unrestricted statement. KeyColumn is not checked in this case. A ticked
    // text key that is empty gives '' and therefore still a condition.
    if (list.isEmpty())
        return QString();
    checkIdentifier(KeyColumn);
    // Raises unless every item is a quoted string or a number.
    ValidatedInList(list);
    // Text keys A and B with column M.CODE give (M.CODE in ('A','B')). The outer brackets keep it
    // one term, and the prefixes bring their own spaces so it can be appended directly to an
    // existing condition.
    QString condition =
        QStringLiteral("(") + KeyColumn + QStringLiteral(" in (") + list + QStringLiteral("))");
    if (Prefix == cpAnd)
        condition.prepend(QStringLiteral(" and "));
    else if (Prefix == cpOr)
        condition.prepend(QStringLiteral(" or "));
    return condition;
}

QString GetInParameter(TDataSet *DataSet, const QString &SelectField, const QString &KeyField)
{
    // The list as GetWhereCondition puts it between its brackets, without column or prefix:
    // 'A','B' for text keys, 1,2 for numeric ones.
    return GetListFromDataset(DataSet, SelectField, KeyField, QString(), QStringLiteral(","),
                              false);
}

QString GetReportBuilderList(TDataSet *DataSet, const QString &SelectField, const QString &KeyField)
{
    // Puts double quotes round numeric keys too: 1 and 2 give "1","2".
    return GetListFromDataset(DataSet, SelectField, KeyField, QStringLiteral("\""),
                              QStringLiteral(","), true);
}

QString GetZorvanFilterString(TDataSet *DataSet, const QString &SelectField,
                              const QString &KeyField)
{
    // Passing true keeps SQL quotes out of the filter text, so A and B give A|B.
    return GetListFromDataset(DataSet, SelectField, KeyField, QString(), QStringLiteral("|"), true);
}

TzbvZorvArray GetZorvanFilterArray(TDataSet *DataSet, const QString &SelectField,
                                   const QString &KeyField)
{
    return GetArrayFromDataset(DataSet, SelectField, KeyField, false);
}

TDataSet *GenericSetupLookupTable(const QString &DatabaseName, const QString &TableName,
                                  const QString &KeyFieldName, const QString &LookupFilter,
                                  QObject *Owner, TStringList &Selected,
                                  TzbvLookupDisplayMode DisplayMode,
                                  const QString &DescriptionFieldName)
{
    if (DatabaseName.isEmpty() && TableName.isEmpty() && KeyFieldName.isEmpty() &&
        DescriptionFieldName.isEmpty())
        return nullptr;
    // Raised before the try block, so this message reaches the caller without the
    // SLookupNotCreated text in front. A description name alone is not enough and ends here too.
    if (DatabaseName.isEmpty() || TableName.isEmpty() || KeyFieldName.isEmpty())
        throw Exception(SNoLookupTable);
    try {
        // Deleted at once rather than later, so that the name is free for the new table. Just
        // direct children are searched, which spares a table of the same name deeper in the tree;
        // deleting a null result does nothing.
        if (Owner)
            delete Owner->findChild<QObject *>(DefaultLookupName, Qt::FindDirectChildrenOnly);
        checkIdentifier(TableName);
        checkIdentifier(KeyFieldName);
        if (!DescriptionFieldName.isEmpty())
            checkIdentifier(DescriptionFieldName);
        // Held by the unique_ptr until the end, so an exception on the way frees the half-built
        // table.
        auto lookup = std::make_unique<TzbvBatchSQLDataset>();
        lookup->setObjectName(DefaultLookupName);
        lookup->SetDatabaseName(DatabaseName);
        QString sql;
        // A filter may name columns other than the key and description, so all columns are read
        // when there is one.
        if (!LookupFilter.isEmpty())
            sql = QStringLiteral("Select * From ") + TableName;
        else if (!DescriptionFieldName.isEmpty())
            sql = QStringLiteral("Select ") + KeyFieldName + QStringLiteral(", ") +
                  DescriptionFieldName + QStringLiteral(" From ") + TableName;
        else
            sql = QStringLiteral("Select ") + KeyFieldName + QStringLiteral(" From ") + TableName;
        lookup->SQL().SetText(sql);
        // Sorts by the column shown first, under the same test that orders the grid lines further
        // down.
        lookup->SetIndexFieldNames(DisplayMode == ldmDescription && !DescriptionFieldName.isEmpty()
                                       ? DescriptionFieldName
                                       : KeyFieldName);

        TQuery temp;
        temp.SetDatabaseName(DatabaseName);
        temp.SetCheckQuoteProblem(false);
        temp.SQL().SetText(sql);
        temp.Open();
        // The column layout is taken from the opened query, because the in-memory table needs its
        // own definitions, the select column included, before CreateDataSet runs.
        for (const TFieldDef &def : temp.FieldDefs()) {
            TFieldDef &d = lookup->FieldDefs().Add(def.Name, def.DataType, def.Size, false);
            d.Precision = def.Precision;
        }
        lookup->FieldDefs().Add(LookupSelectFieldName, ftBoolean, 0, false);
        lookup->CreateDataSet();
        if (lookup->TableList().Count() > 0) {
            lookup->TableList()[0]->SetIgnoreTable(true);
        }
        for (temp.First(); !temp.Eof(); temp.Next()) {
            lookup->Append();
            for (TField *f : temp.Fields())
                lookup->FieldByName(f->FieldName())->SetValue(f->Value());
            lookup->FieldByName(LookupSelectFieldName)->SetAsBoolean(false);
            lookup->Post();
        }
        temp.Close();
        if (!LookupFilter.isEmpty()) {
            // Applied to the copied rows, not to the SELECT, so it uses the dataset's filter
            // syntax instead of the database's SQL.
            lookup->SetFilter(LookupFilter);
            lookup->SetFiltered(true);
        }
        lookup->First();

        // Lines supplied by the caller are kept as they are; defaults are built only for an empty
        // list.
        if (Selected.Count() == 0) {
            // Builds one tab-separated grid line, for instance MEMBER_TYPE\t20\tMember Type\tF.
            // ApplyLookupColumnWidths finds name and width by these tabs, so the order of the
            // parts must stay.
            const auto line = [](const QString &field, int width, const QString &title) {
                return field + QLatin1Char('\t') + QString::number(width) + QLatin1Char('\t') +
                       title + QStringLiteral("\tF");
            };
            TField *keyField = lookup->FieldByName(KeyFieldName);
            const QString keyLine = line(KeyFieldName, 20, MakeNiceName(keyField->DisplayLabel()));
            QString descLine;
            if (!DescriptionFieldName.isEmpty())
                descLine =
                    line(DescriptionFieldName, 30,
                         MakeNiceName(lookup->FieldByName(DescriptionFieldName)->DisplayLabel()));
            else if (lookup->FieldCount() > 1)
                descLine =
                    line(lookup->Fields()[1]->FieldName(), 15, lookup->Fields()[1]->DisplayLabel());
            if (DisplayMode == ldmDescription && !DescriptionFieldName.isEmpty()) {
                Selected.Add(descLine);
                Selected.Add(keyLine);
            } else {
                Selected.Add(keyLine);
                if (!descLine.isEmpty())
                    Selected.Add(descLine);
            }
            if (lookup->FindField(LookupSelectFieldName))
                Selected.Add(QStringLiteral("Include\t5\tInclude\tF"));
        }
        // Ownership passes to Owner just here, once nothing can fail any more. With a null Owner
        // the caller has to delete the table.
        lookup->setParent(Owner);
        return lookup.release();
    } catch (const Exception &e) {
        throw Exception(SLookupNotCreated + e.Message());
    } catch (const std::exception &e) {
        throw Exception(SLookupNotCreated + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- remembered layout

QString LookupGridLayoutPath(const QString &GridLayoutKey)
{
    // Bounds and column widths of one layout key share this registry key: the bounds use names
    // starting with "Dialog.", the widths use the field names.
    return QStringLiteral("\\Software\\ZBV\\Tallyhall\\LookupGridLayout\\") + GridLayoutKey;
}

// Callers pass a default outside the range they accept, such as -1 for a size or INT_MIN for a
// position, and so recognise a missing value without a second call.
int RegReadInt(const QString &Key, const QString &Name, int Default)
{
    try {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(Key) || !reg.ValueExists(Name))
            return Default;
        return reg.ReadInteger(Name);
    } catch (...) {
        // A stored layout value that cannot be read is as good as none.
        return Default;
    }
}

void SaveLookupDialogBounds(const QString &GridLayoutKey, const QRect &Bounds, int ScreenPPI)
{
    // An empty layout key means the layout is not remembered; the other save and load routines
    // treat it alike.
    if (GridLayoutKey.isEmpty())
        return;
    try {
        TRegistry reg;
        if (!reg.OpenKey(LookupGridLayoutPath(GridLayoutKey), true))
            return;
        reg.WriteInteger(QStringLiteral("Dialog.Width"), Bounds.width());
        reg.WriteInteger(QStringLiteral("Dialog.Height"), Bounds.height());
        reg.WriteInteger(QStringLiteral("Dialog.Left"), Bounds.left());
        reg.WriteInteger(QStringLiteral("Dialog.Top"), Bounds.top());
        // Stored with the size so that LookupDialogBounds can rescale it on a screen of another
        // density.
        reg.WriteInteger(QStringLiteral("Dialog.PPI"), ScreenPPI);
        reg.CloseKey();
    } catch (...) {
        // A layout that cannot be saved is simply not remembered.
    }
}

QRect LookupDialogBounds(const QString &GridLayoutKey, const QRect &Current, int ScreenPPI,
                         const QList<QRect> &Monitors, const QList<QRect> &WorkAreas)
{
    if (GridLayoutKey.isEmpty())
        return Current;
    const QString key = LookupGridLayoutPath(GridLayoutKey);
    int w = RegReadInt(key, QStringLiteral("Dialog.Width"), -1);
    int h = RegReadInt(key, QStringLiteral("Dialog.Height"), -1);
    if (w < 0 || h < 0)
        return Current;
    const int ppi = RegReadInt(key, QStringLiteral("Dialog.PPI"), 0);
    if (ppi > 0 && ScreenPPI > 0 && ppi != ScreenPPI) {
        // Rounds to the nearest pixel and multiplies in 64 bits to avoid overflow: a width of 403
        // saved at 144 PPI is 268.67 at 96 PPI and becomes 269. Without a stored PPI the size is
        // used unscaled.
        const auto mulDiv = [](int a, int b, int c) { return int((qint64(a) * b + c / 2) / c); };
        w = mulDiv(w, ScreenPPI, ppi);
        h = mulDiv(h, ScreenPPI, ppi);
    }
    // Tested after scaling: a width of 200 saved at 192 PPI shrinks to 100 at 96 PPI and is
    // rejected, along with the saved position.
    if (w < 150 || h < 120)
        return Current;
    QRect r(Current.topLeft(), QSize(w, h));
    // INT_MIN marks a missing value because negative coordinates are valid on a monitor left of or
    // above the primary one. If either is missing, or the saved rectangle touches no monitor, the
    // remembered size is used at the current position.
    const int left = RegReadInt(key, QStringLiteral("Dialog.Left"), INT_MIN);
    const int top = RegReadInt(key, QStringLiteral("Dialog.Top"), INT_MIN);
    if (left != INT_MIN && top != INT_MIN) {
        const QRect saved(QPoint(left, top), QSize(w, h));
        if (std::any_of(Monitors.begin(), Monitors.end(),
                        [&](const QRect &m) { return m.intersects(saved); }))
            r = saved;
    }
    if (!WorkAreas.isEmpty()) {
        // The nearest work area: the one sharing the most area, else the closest centre.
        const QRect *best = &WorkAreas.first();
        qint64 bestScore = -1;
        for (const QRect &a : WorkAreas) {
            const QRect i = a.intersected(r);
            const qint64 overlap = i.isValid() ? qint64(i.width()) * i.height() : 0;
            const qint64 distance = (a.center() - r.center()).manhattanLength();
            // The two offsets keep the cases apart: any overlap scores above 2^40, while no
            // overlap scores at most 2^39, less the greater the distance. On equal scores the
            // earlier work area wins.
            const qint64 score =
                overlap > 0 ? (qint64(1) << 40) + overlap : (qint64(1) << 39) - distance;
            if (score > bestScore) {
                bestScore = score;
                best = &a;
            }
        }
        const QRect &a = *best;
        // Shrinking comes before moving, as only a rectangle no larger than the area can satisfy
        // both edges. In an area from 0 to 1919, a dialog 800 wide at 1500 ends at 2299; it is
        // moved to end at 1919 and starts at 1120.
        r.setWidth(std::min(r.width(), a.width()));
        r.setHeight(std::min(r.height(), a.height()));
        if (r.right() > a.right())
            r.moveRight(a.right());
        if (r.left() < a.left())
            r.moveLeft(a.left());
        if (r.bottom() > a.bottom())
            r.moveBottom(a.bottom());
        if (r.top() < a.top())
            r.moveTop(a.top());
    }
    return r;
}

int LookupColumnChars(int Pixels, int CharWidth)
{
    if (CharWidth <= 0)
        return 0;
    // Takes off 4 pixels, adds a small allowance for wide characters and rounds down: 204 pixels
    // at 10 per character give (204 - 4 + 2) / 10 = 20. Very narrow columns come out below 1 and
    // return 0.
    const int chars = (Pixels - 4 + std::max(0, CharWidth / 2 - 3)) / CharWidth;
    return chars >= 1 && chars <= 500 ? chars : 0;
}

void SaveLookupColumnWidths(const QString &GridLayoutKey, const QList<QPair<QString, int>> &Widths)
{
    if (GridLayoutKey.isEmpty())
        return;
    try {
        TRegistry reg;
        if (!reg.OpenKey(LookupGridLayoutPath(GridLayoutKey), true))
            return;
        for (const auto &w : Widths)
            if (w.second >= 1 && w.second <= 500)
                reg.WriteInteger(w.first, w.second);
        reg.CloseKey();
    } catch (...) {
        // Column widths that cannot be saved are simply not remembered.
    }
}

void ApplyLookupColumnWidths(const QString &GridLayoutKey, TStringList &Selected)
{
    if (GridLayoutKey.isEmpty())
        return;
    const QString key = LookupGridLayoutPath(GridLayoutKey);
    for (int i = 0; i < Selected.Count(); ++i) {
        const QString line = Selected[i];
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        // The default 0 fails the range test below, so a column with no stored width keeps the one
        // in its line.
        const int width = RegReadInt(key, line.left(tab), 0);
        if (width < 1 || width > 500)
            continue;
        const qsizetype tab2 = line.indexOf(QLatin1Char('\t'), tab + 1);
        // Everything from the second tab on is kept: CODE\t20\tCode\tF with a stored 35 becomes
        // CODE\t35\tCode\tF. A line that ends after the width has nothing to append.
        Selected.SetStrings(i, line.left(tab + 1) + QString::number(width) +
                                   (tab2 < 0 ? QString() : line.mid(tab2)));
    }
}
