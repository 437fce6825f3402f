/*
 * Holds a report's sections and objects on top of the query it extends, and fills them from a
 * file. Sections sit in a fixed row of slots whose index decides their type and mode, and adding
 * one activates a slot and shifts those after it; objects form a plain list owned by the report.
 * Loading decodes the file into FileItems, empties the report, picks a reader from the first line,
 * reads the text into a separate object, repairs its order numbers and copies it over with Assign.
 * Printing and exporting are passed to the preview, which is held without ownership.
 */
#include "reportwriter/core/kzwReport.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbUtil.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <unordered_map>
#include <vector>

// Shared by all reports: the density of the report whose Loaded ran last, as it was before
// conversion to the screen.
int StoredPixelsPerInch = 96;

namespace {

// Passes through AddImage without a dialog or a search on disk, so Assign can create an image
// first and fill it afterwards.
const QString kNoneFile = QStringLiteral("<none>");

void errorBox(const QString &text)
{
    MsgBox(text, mtError, TMsgDlgButtons(mbOK));
}

/// Order numbers of `count` items made unique, as a file's repair asks: in list order, an item
/// whose number is `misplaced`, and every later item holding the number of the item visited, gets
/// the smallest number of [low, high] that no item holds (`renumber` is told). A number once
/// held stays held (the item that keeps it is never moved again), so the search for a free
/// number only moves forward and every item is looked at a bounded number of times: linear in
/// the items, where searching all items per move would take cubic time on a corrupt file. When
/// no number is free, nothing changes any more.
template <class Number, class Misplaced, class Renumber>
void repairOrder(int count, int low, int high, Number number, Misplaced misplaced,
                 Renumber renumber)
{
    // Items by the number they were given. Entries are added but not taken out when an item moves,
    // so a number once used stays taken.
    std::unordered_map<int, std::vector<int>> holders;
    for (int i = 0; i < count; ++i)
        holders[number(i)].push_back(i);
    int nextFree = low;
    const auto held = [&holders](int n) {
        const auto found = holders.find(n);
        return found != holders.end() && !found->second.empty();
    };
    // Gives the item the lowest free number, or answers false when the range is used up, on which
    // the callers stop the whole repair.
    const auto moveToFree = [&](int item) {
        while (nextFree <= high && held(nextFree))
            ++nextFree;
        if (nextFree > high)
            return false;
        renumber(item, nextFree);
        holders[nextFree].push_back(item);
        return true;
    };
    // Numbers 0, 2, 2, 7 with a range of 0 to 3 become 0, 2, 1, 3: the second 2 moves to the free
    // 1 when the first is visited, then 7 lies outside the range and takes 3.
    for (int i = 0; i < count; ++i) {
        // Read afresh, since an earlier step may have moved this item.
        const int n = number(i);
        if (misplaced(n)) {
            if (!moveToFree(i))
                return;
            continue;
        }
        // Entries of items moved away since are passed over by the comparison. References to
        // a map's values survive its growth, so the list may be walked while others grow.
        const std::vector<int> &same = holders[n];
        for (std::size_t k = 0; k < same.size(); ++k) {
            const int j = same[k];
            if (j > i && number(j) == n && !moveToFree(j))
                return;
        }
    }
}

// A local static is built on first use, so a reader can be set even while other globals are still
// being initialised. It starts out empty, which OpenFileItems tests for.
TkzwOlderFileReader &olderFileReader()
{
    static TkzwOlderFileReader reader;
    return reader;
}

} // namespace

TkzwReport::TkzwReport(QObject *AOwner) : TkqbBriskQuery(AOwner), fPixelsPerInch(zbvPixelsPerInch)
{
    RegisterKzwObjectClasses();
    IsReport = true;
    fSections.reserve(SectionSlots);
    // All slots are filled once and stay filled, so other methods may use fSections.at(slot)
    // without a null check. Whether a section exists in the report is told by IsActive alone.
    for (int slot = 0; slot < SectionSlots; ++slot) {
        auto *section = new TkqbSection;
        section->Parent = this;
        section->SectionIndex = slot;
        section->SectionType = SectionTypeOfSlot(slot);
        section->SectionMode = SectionModeOfSlot(slot);
        fSections.append(section);
    }
    ClearSections(false);
    fLastFont.Name.clear();
    // The number beside each text is its length, such as 9 for PAGECOUNT, and must change with the
    // text. The flag is true for the tokens that compute over values: sums, extremes, averages,
    // counts and percentages.
    aTokens = {
        {QStringLiteral("ISDATA"), 6, false, kzwTokenBeginData},
        {QStringLiteral("DATE"), 4, false, kzwTokenDate},
        {QStringLiteral("TIME"), 4, false, kzwTokenTime},
        {QStringLiteral("PAGENO"), 6, false, kzwTokenPageNo},
        {QStringLiteral("PAGECOUNT"), 9, false, kzwTokenPageCount},
        {QStringLiteral("SUM"), 3, true, kzwTokenSum},
        {QStringLiteral("MIN"), 3, true, kzwTokenMin},
        {QStringLiteral("MAX"), 3, true, kzwTokenMax},
        {QStringLiteral("AVG"), 3, true, kzwTokenAverage},
        {QStringLiteral("COUNT"), 5, true, kzwTokenCount},
        {QStringLiteral("PERCENT"), 7, true, kzwTokenPercent},
        {QStringLiteral("USERFILTERLABEL"), 15, false, kzwTokenFilterLabelUser},
        {QStringLiteral("USERFILTERMEMO"), 14, false, kzwTokenFilterMemoUser},
        {QStringLiteral("FILTERLABEL"), 11, false, kzwTokenFilterLabel},
        {QStringLiteral("FILTERMEMO"), 10, false, kzwTokenFilterMemo},
    };
}

TkzwReport::~TkzwReport()
{
    // The list is emptied before its sections are deleted, so code reached from a destructor can't
    // find a dangling pointer in it.
    qDeleteAll(std::exchange(fSections, {}));
    ClearObjects();
}

// The raw pointer is handed out only while the preview's lifetime token exists. A preview
// destroyed before the report therefore reads as null, and callers must check for that.
TkzwPreviewBase *TkzwReport::Preview() const
{
    return fPreviewLifetime.expired() ? nullptr : fPreview;
}

void TkzwReport::SetPreview(TkzwPreviewBase *preview)
{
    fPreview = preview;
    // An empty weak pointer counts as expired, so setting null makes Preview answer null too.
    fPreviewLifetime = preview ? preview->Lifetime() : std::weak_ptr<void>();
}

// Loaded brings positions and sizes to the screen's density, so that is the density that goes with
// the values in memory.
int TkzwReport::WrittenPixelsPerInch() const
{
    return zbvPixelsPerInch;
}

// ---- Objects and sections --------------------------------------------------------------------

TkqbObject *TkzwReport::GetObjects(int index) const
{
    // An index outside the list gives null instead of failing; GetSections does the same.
    return index >= 0 && index < fObjects.size() ? fObjects.at(index) : nullptr;
}

void TkzwReport::SetObjects(int index, TkqbObject *object)
{
    // Only the pointer is exchanged: the object that stood here is not deleted, and an index
    // outside the list is ignored.
    if (index >= 0 && index < fObjects.size())
        fObjects[index] = object;
}

TkqbSection *TkzwReport::GetSections(int index) const
{
    return index >= 0 && index < fSections.size() ? fSections.at(index) : nullptr;
}

void TkzwReport::SetSections(int index, TkqbSection *section)
{
    if (index >= 0 && index < fSections.size())
        fSections[index] = section;
}

// Finds the first object of that name, ignoring case. For an unknown name ShowError decides
// between an exception and -1.
int TkzwReport::GetObjectNameIndex(const QString &name) const
{
    for (int i = 0; i < fObjects.size(); ++i) {
        if (CompareText(fObjects.at(i)->Name(), name) == 0)
            return i;
    }
    if (ShowError)
        throw EkqbError(QStringLiteral("Error: Object Name [") + name +
                        QStringLiteral("] does not exist"));
    return -1;
}

// Looks an object up by name and checks its class. An unknown name gives null when ShowError is
// off, but an object of the wrong class throws in either case.
template <class T> T *TkzwReport::objectByName(const QString &name, const char *kind) const
{
    const int index = GetObjectNameIndex(name);
    if (index < 0)
        return nullptr;
    auto *object = qobject_cast<T *>(fObjects.at(index));
    // A memo is also a label; asking for a label by a memo's name finds the memo's label part.
    if (!object)
        throw EkqbError(QStringLiteral("Error: Object Name [") + name +
                        QStringLiteral("] is not a %1 object").arg(QLatin1String(kind)));
    return object;
}

TkqbLabel *TkzwReport::LabelByName(const QString &name) const
{
    return objectByName<TkqbLabel>(name, "Label");
}

TkqbMemo *TkzwReport::MemoByName(const QString &name) const
{
    return objectByName<TkqbMemo>(name, "Memo");
}

TkqbShape *TkzwReport::ShapeByName(const QString &name) const
{
    return objectByName<TkqbShape>(name, "Shape");
}

TkqbImage *TkzwReport::ImageByName(const QString &name) const
{
    return objectByName<TkqbImage>(name, "Image");
}

// Takes ownership of the object and returns its index. Objects are only appended, so the index
// holds until ClearObjects runs.
int TkzwReport::addObject(TkqbObject *object)
{
    object->Parent = this;
    fObjects.append(object);
    return int(fObjects.size()) - 1;
}

namespace {

// Height comes before width here, as in the Add methods; both are integers, so a swapped pair
// would compile unnoticed.
void place(TkqbObject *object, const QString &name, int left, int top, int height, int width)
{
    object->SetName(name);
    object->Left = left;
    object->Top = top;
    object->Height = height;
    object->Width = width;
}

} // namespace

int TkzwReport::AddLabel(const QString &name, const QString &caption, int left, int top, int height,
                         int width)
{
    auto *label = new TkqbLabel;
    place(label, name, left, top, height, width);
    label->Caption = caption;
    return addObject(label);
}

int TkzwReport::AddMemo(const QString &name, const QStringList &lines, int left, int top,
                        int height, int width)
{
    auto *memo = new TkqbMemo;
    place(memo, name, left, top, height, width);
    memo->SetMemo(lines);
    return addObject(memo);
}

// Takes the type as given. Assign relies on this: it creates shapes of size 0 by 0, from which
// AddLine would always make a horizontal line.
int TkzwReport::addShape(TkqbObjectType type, const QString &name, int left, int top, int height,
                         int width)
{
    auto *shape = new TkqbShape;
    place(shape, name, left, top, height, width);
    shape->ObjectType = type;
    return addObject(shape);
}

int TkzwReport::AddRectangle(const QString &name, int left, int top, int height, int width)
{
    return addShape(kqbObjectRectangle, name, left, top, height, width);
}

int TkzwReport::AddCircle(const QString &name, int left, int top, int height, int width)
{
    return addShape(kqbObjectCircle, name, left, top, height, width);
}

int TkzwReport::AddLine(const QString &name, int left, int top, int height, int width)
{
    // The longer side gives the direction: width 2 and height 50 is vertical, and equal sides
    // count as horizontal.
    return addShape(width < height ? kqbObjectVertLine : kqbObjectHorzLine, name, left, top, height,
                    width);
}

// Returns -1 and adds nothing when the user cancels the dialog or the file can't be found.
int TkzwReport::AddImage(const QString &name, const QString &fileName, int left, int top,
                         int height, int width)
{
    QString file = fileName;
    if (IsBlank(file)) {
        file = Prompts().chooseOpenFile(
            QStringLiteral("Select Image"), QString(),
            QStringLiteral("Bitmap Images (*.BMP)|*.BMP|All Files (*.*)|*.*"));
        if (file.isEmpty())
            return -1;
    } else if (file != kNoneFile && !QFileInfo::exists(file)) {
        // A picture that has moved is looked for by its bare name, relative to the current
        // directory, before it is reported missing.
        const QString bare = ExtractFileName(file);
        if (!QFileInfo::exists(bare)) {
            errorBox(QStringLiteral("Error: Cannot find ") + file + QStringLiteral("."));
            return -1;
        }
        file = bare;
    }
    auto *image = new TkqbImage;
    place(image, name, left, top, height, width);
    image->SetFileName(file);
    return addObject(image);
}

int TkzwReport::AddImageFromStream(const QString &name, const QByteArray &picture, int left,
                                   int top, int height, int width)
{
    // Empty data adds no object, so the caller has to check for -1 before using the index.
    if (picture.isEmpty())
        return -1;
    auto *image = new TkqbImage;
    place(image, name, left, top, height, width);
    image->SetImage(picture);
    return addObject(image);
}

int TkzwReport::RemoveObject(const QString &)
{
    return 0;
}

int TkzwReport::RemoveSection(TkqbSectionType, TkqbSectionMode, const QString &)
{
    return 0;
}

void TkzwReport::ClearObjects()
{
    // As with the sections in the destructor, the list is emptied before the objects go. Pointers
    // and indexes obtained earlier are invalid afterwards.
    qDeleteAll(std::exchange(fObjects, {}));
}

// Resets the sections in place, without deleting them, so the slots stay filled. With defaults it
// then adds a report header, page header, detail, page footer and report footer.
void TkzwReport::ClearSections(bool withDefaults)
{
    for (TkqbSection *section : std::as_const(fSections))
        section->Reset();
    if (!withDefaults)
        return;
    AddSection(kqbReport, kqbHeader, CalcPixels(150), QString());
    AddSection(kqbPage, kqbHeader, CalcPixels(100), QString());
    AddSection(kqbDetail, kqbHeader, CalcPixels(100), QString());
    AddSection(kqbPage, kqbFooter, CalcPixels(100), QString());
    AddSection(kqbReport, kqbFooter, CalcPixels(100), QString());
}

// Activates a slot for the section and returns its index, or shows the reason and returns -1 with
// nothing changed. Position is the running total of heights down to the section's lower edge, not
// its top. With neighbours at 100 and 250, a new section of height 40 between them gets 140 and
// the later one moves to 290.
int TkzwReport::AddSection(TkqbSectionType type, TkqbSectionMode mode, int height,
                           const QString &groupField)
{
    // An empty text means the request is acceptable.
    const QString refusal = SectionRequestError(type, mode, groupField);
    if (!refusal.isEmpty()) {
        errorBox(refusal);
        return -1;
    }
    const auto isFree = [this](int slot) { return !fSections.at(slot)->IsActive; };
    // The lookup sees the slots through two callbacks, one for whether a slot is in use and one
    // for its group field. A negative answer means that no slot is left for this kind of section.
    const int slot = FindSectionSlot(
        type, mode, groupField, [this](int s) { return fSections.at(s)->IsActive; },
        [this](int s) { return fSections.at(s)->GroupField; });
    if (slot < 0) {
        errorBox(SectionMaximumError(type, mode, groupField));
        return -1;
    }
    // Positions are worked out in full integers: a stack of tall sections must not wrap.
    int above = 0;
    // The nearest active slot before this one gives the starting edge; with none it stays 0.
    // Inactive slots are skipped because they take up no height.
    for (int s = slot - 1; s >= 0; --s) {
        if (!isFree(s)) {
            above = fSections.at(s)->Position;
            break;
        }
    }
    TkqbSection *section = fSections.at(slot);
    section->Position = above + height;
    section->GroupField = groupField;
    section->IsActive = true;
    // Active sections further down are pushed by the new height, which keeps the running totals
    // right.
    for (int s = slot + 1; s < SectionSlots; ++s) {
        if (!isFree(s))
            fSections.at(s)->Position += height;
    }
    return slot;
}

// An index outside the slots answers false. The group field is compared for every type, ignoring
// case.
bool TkzwReport::IsSection(int index, TkqbSectionType type, TkqbSectionMode mode,
                           const QString &groupField) const
{
    const TkqbSection *section = GetSections(index);
    return section && section->SectionType == type && section->SectionMode == mode &&
           CompareText(section->GroupField, groupField) == 0;
}

// Takes over a section read from a file and puts it in the slot named by its SectionIndex.
void TkzwReport::LoadSection(TkqbSection *section)
{
    const int slot = section->SectionIndex;
    // Checked before anything is changed, so on an exception the section still belongs to the
    // caller.
    if (slot < 0 || slot >= SectionSlots)
        throw Exception(QStringLiteral("Section index %1 is out of range").arg(slot));
    section->Parent = this;
    // Type and mode follow from the slot, overriding whatever the section carried.
    section->SectionType = SectionTypeOfSlot(slot);
    section->SectionMode = SectionModeOfSlot(slot);
    // StreamChildren leaves out inactive sections, so one that comes from a file is active by
    // definition.
    section->IsActive = true;
    // The slot already points to the new section when the old one is deleted.
    delete std::exchange(fSections[slot], section);
}

void TkzwReport::LoadObject(TkqbObject *object)
{
    addObject(object);
}

QList<QObject *> TkzwReport::StreamChildren() const
{
    // The query's own children come first, then the active sections in slot order, then the
    // objects in list order, which keeps their indexes the same after reading back.
    QList<QObject *> children = TkqbBriskQuery::StreamChildren();
    for (TkqbSection *section : fSections) {
        if (section->IsActive)
            children.append(section);
    }
    for (TkqbObject *object : fObjects)
        children.append(object);
    return children;
}

QStringList TkzwReport::AlwaysStored() const
{
    // The density belongs in the file even when it has its default value: OpenFileItems looks for
    // its line to convert the page fonts.
    return TkqbBriskQuery::AlwaysStored() << QStringLiteral("PixelsPerInch");
}

// ---- Files -----------------------------------------------------------------------------------

void TkzwReport::Assign(const QObject *source)
{
    // Sources that are not queries are ignored. A plain query replaces only the query part and
    // leaves labels, sections and objects as they are.
    if (!qobject_cast<const TkqbBriskQuery *>(source))
        return;
    TkqbBriskQuery::Assign(source);
    const auto *from = qobject_cast<const TkzwReport *>(source);
    if (!from)
        return;
    Labels->Assign(*from->Labels);
    fFilterDisplayList = from->fFilterDisplayList;
    DataViewSQL = from->DataViewSQL;
    DataViewParams = from->DataViewParams;
    DataViewFormats = from->DataViewFormats;
    DataViewTemplate = from->DataViewTemplate;
    ClearSections(false);
    // A source with active labels passes on no sections, so all slots here stay reset.
    if (!from->Labels->Active) {
        for (int slot = 0; slot < SectionSlots; ++slot) {
            if (from->fSections.at(slot)->IsActive)
                fSections.at(slot)->Assign(from->fSections.at(slot));
        }
    }
    ClearObjects();
    for (const TkqbObject *object : from->fObjects) {
        // Each object is first created empty through the matching Add method, which sets its
        // parent and puts it in the list, and then takes its contents from the source. An object
        // of another type keeps -1 and is left out.
        int index = -1;
        switch (object->ObjectType) {
        case kqbObjectLabel:
            index = AddLabel(QString(), QString(), 0, 0, 0, 0);
            break;
        case kqbObjectMemo:
            index = AddMemo(QString(), {}, 0, 0, 0, 0);
            break;
        case kqbObjectRectangle:
        case kqbObjectCircle:
        case kqbObjectHorzLine:
        case kqbObjectVertLine:
            index = addShape(object->ObjectType, QString(), 0, 0, 0, 0);
            break;
        case kqbObjectImage:
            index = AddImage(QString(), kNoneFile, 0, 0, 0, 0);
            break;
        default:
            break;
        }
        if (index >= 0)
            fObjects.at(index)->Assign(object);
    }
}

// Converts positions and sizes from the density they were stored at to the screen's. The page
// fonts are not touched here; rescaleFonts deals with them.
void TkzwReport::Loaded()
{
    TkqbBriskQuery::Loaded();
    // Recorded before the early return, so it is right even when nothing needs converting.
    StoredPixelsPerInch = fPixelsPerInch;
    const int screen = zbvPixelsPerInch;
    // A density of zero or less can't be scaled from, so the values are taken as they are.
    if (fPixelsPerInch == screen || fPixelsPerInch <= 0)
        return;
    const auto scale = [&](int &value) {
        value = ScaleIntegerSpecial(value, screen, fPixelsPerInch);
    };
    for (TkqbObject *object : std::as_const(fObjects)) {
        scale(object->Top);
        scale(object->Left);
        scale(object->Height);
        scale(object->Width);
    }
    for (TkqbSection *section : std::as_const(fSections))
        scale(section->Position);
    // Marks the values as converted; a second call would otherwise scale them again.
    fPixelsPerInch = screen;
}

// Checks and decodes the file, then leaves the rest to OpenFileItems. A failure up to that point
// leaves the current sections and objects in place.
bool TkzwReport::LoadFromFile(const QString &fileName)
{
    if (IsBlank(fileName))
        return false;
    if (!QFileInfo::exists(fileName)) {
        errorBox(QStringLiteral("Error: The ") + fileName + QStringLiteral(" file does not exist"));
        return false;
    }
    // Set before the file is opened, so the name stays even when reading fails.
    FileName = fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        MsgBox(file.errorString(), mtInformation, TMsgDlgButtons(mbOK));
        return false;
    }
    try {
        // When decoding throws, the assignment doesn't take place and FileItems keeps its earlier
        // lines.
        FileItems = DecodeTextFileLines(file.readAll());
    } catch (const ETextFileEncoding &e) {
        // A file of no one encoding is refused like any other unreadable report file.
        errorBox(QStringLiteral("Error: The ") + fileName + QStringLiteral(" file: ") +
                 e.Message());
        return false;
    }
    return OpenFileItems(fileName);
}

// Gives values and filters with broken order numbers usable ones, in the query's first step only.
// Without such a step there is nothing to do.
void TkzwReport::repairValueOrder(TkqbBriskQuery &query) const
{
    TkqbQuery *step = query.GetQueries(0);
    if (!step)
        return;
    const int count = step->GetValueCount();
    // Value positions have to be 0 to count - 1 without repeats. With three values, a position of
    // 5 is out of range and moves to the lowest free one.
    repairOrder(
        count, 0, count - 1, [&](int i) { return step->GetValues(i)->Position(); },
        [&](int position) { return position < 0 || position >= count; },
        [&](int i, int position) { step->GetValues(i)->SetPosition(position); });
    // Filters: criteria rows 1 to 20 of each value.
    for (int i = 0; i < count; ++i) {
        TkqbQueryValue *value = step->GetValues(i);
        // Each value has its own set of rows, so two values may use the same row. Unlike the
        // values above, each moved filter is reported to the user.
        repairOrder(
            value->GetFilterCount(), kqbFilterPositionMin, kqbFilterPositionMax,
            [&](int f) { return value->GetFilters(f)->Position(); },
            [](int position) { return position > kqbFilterPositionMax; },
            [&](int f, int row) {
                value->GetFilters(f)->SetPosition(row);
                ShowMessage(QStringLiteral("Filter position for value") + u' ' + u'"' +
                            value->ValueAlias() + u'"' + QStringLiteral(" was corrupt. ") +
                            QStringLiteral("Filter was moved to position ") + QString::number(row) +
                            u'.');
            });
    }
}

// Takes the density from the file's text because Loaded overwrites the property with the screen's.
// The line "  PixelsPerInch = 120" gives 120.
void TkzwReport::rescaleFonts(const QString &fileDensityLine)
{
    // Stays in use when the line is missing, has no equals sign or holds no positive whole number.
    int density = 96;
    const int equals = fileDensityLine.indexOf(u'=');
    bool ok = false;
    const int parsed = fileDensityLine.mid(equals + 1).trimmed().toInt(&ok);
    if (equals >= 0 && ok && parsed > 0)
        density = parsed;
    for (TkzwFont *font : {Page->RecordFont, Page->HeaderFont, Page->TitleFont, Page->FooterFont})
        font->Height = ScaleIntegerSpecial(font->Height, zbvPixelsPerInch, density);
}

// Replaces the one reader that serves all reports. With an empty one, older files end in an error
// message.
void TkzwReport::SetOlderFileReader(TkzwOlderFileReader reader)
{
    olderFileReader() = std::move(reader);
}

// Builds the report from the lines in FileItems. The old contents are cleared before the lines are
// checked, so a refused file leaves no sections or objects behind.
bool TkzwReport::OpenFileItems(const QString &fileName)
{
    if (TkqbQuery *step = GetQueries(0)) {
        step->ClearTables();
        step->ClearJoins();
        step->ClearValues();
    }
    ClearSections(false);
    ClearObjects();
    // No lines at all answers false without a message, whereas a blank first line is reported.
    if (FileItems.isEmpty())
        return false;
    if (FileItems.first().isEmpty()) {
        errorBox(QStringLiteral("Error: The first line of the report is blank"));
        return false;
    }
    // The class name in the first line decides: a report, a plain query, or neither, which goes to
    // the reader for older files. That reader finds the lines in FileItems.
    const bool isReport = FileItems.first().contains(QStringLiteral("TkzwReport"));
    if (!isReport && !FileItems.first().contains(QStringLiteral("TkqbBriskQuery"))) {
        if (olderFileReader())
            return olderFileReader()(*this, fileName);
        errorBox(QStringLiteral("Error: The %1 file is not a report file of this version")
                     .arg(fileName));
        return false;
    }
    QString densityLine;
    for (const QString &line : std::as_const(FileItems)) {
        // The prefix has exactly two spaces before the name, so a property of the same name in a
        // more deeply indented child doesn't match.
        if (line.startsWith(QStringLiteral("  PixelsPerInch "))) {
            densityLine = line;
            break;
        }
    }
    bool result = false;
    try {
        RegisterKzwObjectClasses();
        // Read into an object of its own, freed at the end of the block, so text that fails to
        // parse doesn't leave half its contents in this report.
        std::unique_ptr<QObject> read(
            querytool::ReadObjectText(FileItems.join(QStringLiteral("\r\n")), nullptr, fileName));
        auto *query = qobject_cast<TkqbBriskQuery *>(read.get());
        // A file that names a report must also produce one; a plain query is accepted only when
        // the first line doesn't claim more.
        if (!query || (isReport && !qobject_cast<TkzwReport *>(query)))
            throw EkqbError(QStringLiteral("Invalid class typecast"));
        // Must come before Assign, so that this report receives the repaired positions.
        repairValueOrder(*query);
        Assign(query);
        result = true;
    } catch (const std::exception &error) {
        errorBox(QString::fromUtf8(error.what()));
    }
    rescaleFonts(densityLine);
    return result;
}

// Needs a live preview, which does the printing and whose answer is returned unchanged. Without
// one the user gets a message and the result is false.
bool TkzwReport::PrintReport(bool showDialog, int firstPage, int lastPage,
                             const QString &pdfFileName)
{
    TkzwPreviewBase *preview = Preview();
    if (!preview) {
        errorBox(QStringLiteral(
            "Error: The TkzwReport.Preview property must be assigned to print a report."));
        return false;
    }
    return preview->PrintPages(showDialog, firstPage, lastPage, pdfFileName);
}

bool TkzwReport::ExportReport(const QString &fileName, const QString &password)
{
    TkzwPreviewBase *preview = Preview();
    if (!preview) {
        errorBox(QStringLiteral(
            "Error: The TkzwReport.Preview property must be assigned to export a report."));
        return false;
    }
    // A preview that doesn't override ExportArchive, such as MemoryPreview, answers false here
    // without a message.
    return preview->ExportArchive(fileName, password);
}
