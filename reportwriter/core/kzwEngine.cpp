// The report engine: validation, page loop, sections and group changes, and the output of
// objects as positioned items into the preview's page store.

#include "reportwriter/core/kzwReport.h"

#include "controls/core/DpiScaling.h"
#include "platform/core/SysUtils.h"
#include "querytool/core/kqbUtil.h"
#include "reportwriter/core/kzwTextWrap.h"

#include <algorithm>
#include <cmath>

namespace {

// Stored as a group's value to mean that none has been seen yet, so that the next comparison in
// printSection counts as a change.
const QString kGroupReset = QStringLiteral("~!@#");

// One callback for the whole program, empty until SetBusyCursor is called, so both ends of
// BusyScope test it first.
TkzwBusyCursor &busyCursor()
{
    static TkzwBusyCursor cursor;
    return cursor;
}

/// The busy cursor for a scope, ended however the scope is left.
class BusyScope
{
public:
    BusyScope()
    {
        if (busyCursor())
            busyCursor()(true);
    }
    ~BusyScope()
    {
        if (busyCursor())
            busyCursor()(false);
    }
    // A copy would switch the busy cursor off a second time.
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// For events after which the texts need no second compilation, or where the caller compiles them
// itself.
void fire(const TkzwReportEvent &event, TkzwReport *report)
{
    if (event)
        event(report);
}

// A handler may change captions, so the texts are compiled again after it; without a
// handler nothing can have changed.
void fireAndCompile(const TkzwReportEvent &event, TkzwReport *report)
{
    if (!event)
        return;
    event(report);
    report->CompileStrings();
}

void fireAndCompile(const TkzwSectionEvent &event, TkzwReport *report, int slot)
{
    if (!event)
        return;
    event(report, slot);
    report->CompileStrings();
}

// Measuring a line lays text out with the real font, as costly as drawing it, and a run asks
// for the same few fonts on every row: each run keeps the heights it measured.
struct LineHeights
{
    // The key holds the font properties compared in of(). A further property that affects the line
    // height would have to be added in both places.
    struct Entry
    {
        QString name;
        int height;
        int pixelsPerInch;
        int style;
        TColor color;
        int lineHeight;
    };
    QVector<Entry> entries;

    void clear() { entries.clear(); }
    int of(const TkzwFont &font)
    {
        for (const Entry &e : std::as_const(entries)) {
            if (e.height == font.Height && e.pixelsPerInch == font.PixelsPerInch &&
                e.style == int(font.Style.toInt()) && e.color == font.Color && e.name == font.Name)
                return e.lineHeight;
        }
        const int lineHeight = TextMeasure().LineHeight(font);
        // From the 33rd font on, heights are measured on each call and not stored, which keeps the
        // linear search short.
        if (entries.size() < 32)
            entries.append({font.Name, font.Height, font.PixelsPerInch, int(font.Style.toInt()),
                            font.Color, lineHeight});
        return lineHeight;
    }
};

LineHeights &lineHeights()
{
    static LineHeights heights;
    return heights;
}

} // namespace

int TkzwReport::inchToPixels(double inches) const
{
    // Halves go to the even neighbour (the default rounding mode).
    return int(std::nearbyint(inches * zbvPixelsPerInch));
}

bool TkzwReport::exhausted() const
{
    // A missing dataset counts as the end, so the page loops stop instead of reaching through a
    // null pointer.
    return !fDataQuery || fDataQuery->Eof();
}

QString TkzwReport::groupText(int column) const
{
    // Groups are compared by this display text and not by the raw value. A column that was not
    // found gives an empty text.
    if (!fDataQuery || column < 0)
        return QString();
    return reportwriter::FormatDisplayText(fDataQuery->Value(column), fDataQuery->DataType(column),
                                           QString());
}

// ---- Validation ------------------------------------------------------------------------------

bool TkzwReport::ValidateReport()
{
    // Findings are gathered in fList and shown together at the end, but a duplicate group skips
    // the checks that follow. Slots 2 to 11 are the group headers.
    fList.clear();
    if (!Preview())
        fList << QStringLiteral(
            "Error 5: The TkzwReport.Preview property must be assigned to execute a report.");
    bool duplicate = false;
    for (int slot = 2; slot <= 11 && !duplicate; ++slot) {
        if (!fSections.at(slot)->IsActive)
            continue;
        for (int other = 2; other < slot; ++other) {
            if (fSections.at(other)->IsActive &&
                CompareText(fSections.at(other)->GroupField, fSections.at(slot)->GroupField) == 0) {
                fList << QStringLiteral("Error 6: Group Header [") +
                             fSections.at(slot)->GroupField +
                             QStringLiteral("] in the Layout tab is defined more than once.");
                duplicate = true;
                break;
            }
        }
    }
    TkqbQuery *step = GetQueries(0);
    // A report whose rows come from elsewhere (a data view) has no query values: its groups
    // name columns of those rows, in the order the rows come.
    const bool rowsGiven = fDataQuery && (!step || step->GetValueCount() == 0);
    if (!duplicate && rowsGiven) {
        for (int slot = 2; slot <= 11; ++slot) {
            const TkqbSection *section = fSections.at(slot);
            if (section->IsActive && FieldIndex(section->GroupField) < 0)
                fList << QStringLiteral("Error 7: Group Header [") + section->GroupField +
                             QStringLiteral("] in the Layout tab is missing from the Query tab.");
        }
    } else if (!duplicate && step) {
        // The query's values without the deleted ones, by position. The sort is stable, so values
        // with equal positions keep their listed order.
        QList<TkqbQueryValue *> ordered;
        for (int i = 0; i < step->GetValueCount(); ++i) {
            if (!step->GetValues(i)->IsDeleted)
                ordered << step->GetValues(i);
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const TkqbQueryValue *a, const TkqbQueryValue *b) {
                             return a->Position() < b->Position();
                         });
        int groupOrder = 0;
        for (int slot = 2; slot <= 11; ++slot) {
            const TkqbSection *section = fSections.at(slot);
            if (!section->IsActive)
                continue;
            const QString field = section->GroupField;
            // A missing field is an expected case that gets its own message below, so the lookup
            // runs without raising errors.
            const int index = WithoutErrors(*step, [&] { return step->GetValueAliasIndex(field); });
            if (index < 0) {
                fList << QStringLiteral("Error 7: Group Header [") + field +
                             QStringLiteral("] in the Layout tab is missing from the Query tab.");
                continue;
            }
            const TkqbQueryValue *value = step->GetValues(index);
            if (value->Sort() == kqbSortNone) {
                fList << QStringLiteral("Error 8: Group Header [") + field +
                             QStringLiteral("] in the Layout tab is not sorted in the Query tab.");
                continue;
            }
            // A group starts where its value changes, so the rows must be sorted by the groups in
            // nesting order. With groups Region and City and the sorted values Region, Date, City,
            // the City group has group order 2 but value order 3, which gives error 9. Unsorted
            // values in between do not count.
            ++groupOrder;
            int valueOrder = 0;
            for (const TkqbQueryValue *other : std::as_const(ordered)) {
                if (other->Sort() != kqbSortNone)
                    ++valueOrder;
                if (other == value)
                    break;
            }
            if (groupOrder != valueOrder)
                fList << QStringLiteral("Error 9: Group Header [") + field +
                             QStringLiteral("] in the Layout tab does not match the sort order "
                                            "position in the Query tab:")
                      << QStringLiteral("   Group Order: ") + QString::number(groupOrder)
                      << QStringLiteral("   Value Order: ") + QString::number(valueOrder);
        }
    }
    if (fList.isEmpty())
        return true;
    ShowErrorList(fList, QStringLiteral("TkzwReport"));
    return false;
}

// ---- Running ---------------------------------------------------------------------------------

void TkzwReport::SetBusyCursor(TkzwBusyCursor cursor)
{
    busyCursor() = std::move(cursor);
}

// Runs the query and prints the rows page by page into the preview's store. With IsPageCount set
// the rows are gone through twice: the first pass only finds out how many pages there are, and the
// second draws with that total known.
bool TkzwReport::Execute(const QString &fileName)
{
    // Validation has to come first, because it makes sure that fPreview is set before the calls
    // below use it.
    if (!ValidateReport())
        return false;
    lineHeights().clear();
    fPreview->ClearCanvas();
    fPreview->RefreshPage();
    fPreview->SetStatus(QString(), 0);
    if (!TkqbBriskQuery::Execute(fileName))
        return false;
    if (Labels->Active) {
        PrintLabels();
        return true;
    }
    // Needs the result of the query run above, since group fields are looked up among its columns.
    if (!compileSections())
        return false;
    // The total fields are set up before the event, but the total values only after it and after
    // the texts have been compiled again, because the handler may change captions.
    SetupTotalFields();
    fire(OnBeforeReport, this);
    CompileStrings();
    SetupTotalValues();

    const BusyScope busy;
    fDataQuery->DisableControls();
    // A dataset may count only the rows it has fetched so far, so it is moved to the end before it
    // is asked. If it still gives no count, the rows are counted one by one.
    fDataQuery->Last();
    m_recordCount = fDataQuery->RecordCount();
    if (m_recordCount <= 0) {
        m_recordCount = 0;
        for (fDataQuery->First(); !fDataQuery->Eof(); fDataQuery->Next())
            ++m_recordCount;
    }
    PageCount = 0;
    IsPageCounted = false;
    m_stuckShown = false;
    const int passes = IsPageCount ? 2 : 1;
    IsDrawNormal = passes == 1;
    for (int pass = 0; pass < passes; ++pass) {
        // Each pass starts from the same state. Anything left over from the counting pass, such as
        // a waiting footer or a group value, would make the drawing pass break its pages
        // elsewhere.
        PendingGroupFooter = -1;
        ResetTotalValues(true, 1, 11);
        resetSections();
        fDataQuery->First();
        beginReport();
        m_recordNo = 1;
        m_stuck = false;
        bool lastChance = false;
        bool firstPage = true;
        for (;;) {
            makePage();
            if (firstPage && IsDrawNormal) {
                // The first page can be shown while the run goes on.
                endReport();
                fPreview->SetPrinting(true);
            }
            firstPage = false;
            if (m_stuck)
                break;
            if (!exhausted())
                continue;
            // The rows are used up here. If the page did not overflow, everything is printed.
            // Otherwise something, such as a group or report footer, still waits and gets one more
            // page; lastChance ends the run after that page even if it overflows as well.
            if (!IsPageEnd)
                break;
            if (lastChance) {
                IsPageEnd = false;
                break;
            }
            lastChance = true;
        }
        endReport();
        fDataQuery->First();
        fDataQuery->EnableControls();
        IsDrawNormal = true;
        // From now on beginPage leaves PageCount alone, so the second pass keeps the total found
        // by the first.
        IsPageCounted = true;
    }
    fPreview->SetStatusMode(0);
    fire(OnAfterReport, this);
    return true;
}

// Turns the designed layout into bands. A section's Position is its lower edge on the design
// surface, so its height is the distance from the lower edge of the active section before it,
// starting at the top margin. Fails if a group field is missing from the result or the bands
// cannot fit on a page.
bool TkzwReport::compileSections()
{
    // The limit for everything above the page footer. At 96 pixels per inch a Letter page has 1056
    // pixels; a margin of 0.3 inches takes 29, which leaves 1027. A page footer of 40 lowers this
    // to 987 further down.
    FooterStart = inchToPixels(Page->PageHeight) - inchToPixels(Page->MarginBottom);
    for (TkqbObject *object : std::as_const(fObjects))
        object->SectionIndex = -1;
    int upper = inchToPixels(Page->MarginTop);
    for (int slot = 0; slot < SectionSlots; ++slot) {
        TkqbSection *section = fSections.at(slot);
        if (!section->IsActive)
            continue;
        section->Height = section->Position - upper;
        section->GroupIndex = -1;
        section->RecordNo = -1;
        section->HasControls = false;
        if (slot >= 2 && slot <= 11) {
            section->GroupIndex = FieldIndex(section->GroupField);
            if (section->GroupIndex < 0) {
                MsgBox(QStringLiteral("Error: The [") + section->GroupField +
                           QStringLiteral("] group section field does not exist in the query "
                                          "result"),
                       mtError, TMsgDlgButtons(mbOK));
                return false;
            }
        }
        // An object belongs to the first section that holds it completely. One that crosses a
        // border keeps SectionIndex -1, and printObjects passes it over.
        for (TkqbObject *object : std::as_const(fObjects)) {
            if (object->SectionIndex >= 0 || object->Top < upper ||
                object->Top + object->Height > section->Position)
                continue;
            object->SectionIndex = slot;
            section->HasControls = true;
            if (auto *label = qobject_cast<TkqbLabel *>(object))
                label->MemoStart = -1;
        }
        if (slot == 28)
            FooterStart -= section->Height;
        upper = section->Position;
    }
    if (!sectionsFitAPage()) {
        MsgBox(SKzwSectionsTooTall, mtError, TMsgDlgButtons(mbOK));
        return false;
    }
    return true;
}

// A section that a fresh page cannot take would end every page it starts. Each section is
// measured below what precedes it on every page: the page header and the group headers that
// repeat there. The report header and the page header print without the fit test, so they
// only have to stay clear of the page footer.
bool TkzwReport::sectionsFitAPage() const
{
    // IsPrinted counts besides IsActive, since a header that is switched off takes no room.
    const auto printed = [this](int slot) {
        return fSections.at(slot)->IsActive && fSections.at(slot)->IsPrinted;
    };
    const auto height = [this](int slot) { return fSections.at(slot)->Height; };
    const int pageTop = inchToPixels(Page->MarginTop) + (printed(1) ? height(1) : 0);
    if (pageTop > FooterStart || (printed(0) && pageTop + height(0) > FooterStart))
        return false;
    int repeated = 0;
    // With FooterStart 987, a top margin of 29, a page header of 60 and a repeating group header
    // of 40, a detail starts at 129. A height of 857 ends at 986 and passes; 858 reaches 987 and
    // is refused, the same limit that fits() applies.
    for (int slot = 2; slot <= 27; ++slot) {
        const TkqbSection *section = fSections.at(slot);
        // The engine measures detail bands even when they are not printed.
        const bool measured = slot >= 12 && slot <= 16 ? section->IsActive : printed(slot);
        if (!measured)
            continue;
        if (pageTop + repeated + section->Height >= FooterStart)
            return false;
        // Added after the section's own test, so a group header is measured below the repeating
        // headers outside it but not below itself.
        if (slot <= 11 && section->RepeatGroupHeader)
            repeated += section->Height;
    }
    return true;
}

void TkzwReport::resetSections()
{
    // The reset value makes the first row start every active group. Records are numbered from 1,
    // so -1 matches none of them.
    for (TkqbSection *section : std::as_const(fSections)) {
        if (!section->IsActive)
            continue;
        section->GroupValue = kGroupReset;
        section->RecordNo = -1;
        section->IsStartPending = false;
    }
}

// PageNo is the number to print and may go back to 1 at a group, while ActualPageNo runs through
// the whole pass and numbers the stored pages. PageCount is not reset here, because the drawing
// pass needs the total from the counting pass.
void TkzwReport::beginReport()
{
    fPreview->SetPrinting(true);
    fPreview->BeginTempStore();
    PageNo = 0;
    ActualPageNo = 0;
    fTotalLevel = fDisplayLevel = 1;
    MaxGroupSection = 1;
    fLastFont.SetSize(1);
    DeltaPoint = QPoint(0, 0);
    fPreview->SetStatusMode(1);
    fPreview->SetStatus(QString(), 0);
}

// Writes the record that describes the paper and the page count for the whole store. Execute also
// calls it after the first drawn page; in a single pass that early record holds the count reached
// so far, and the call at the end supplies the final one.
void TkzwReport::endReport()
{
    TKzwPageRecord global;
    global.PageType = kzwPageGlobal;
    global.PaperType = quint8(Page->PageSize);
    global.PaperOrientation = quint8(Page->PageOrientation);
    global.PaperHeight = float(Page->PageHeight);
    global.PaperWidth = float(Page->PageWidth);
    global.PageCount = PageCount;
    global.PixelsPerInch = qint16(zbvPixelsPerInch);
    global.Options = kzwOptionUtf8;
    fPreview->SaveGlobal(global);
    fPreview->SetPrinting(false);
    fPreview->ReopenStore();
}

// The page's state is reset before the event, so a handler already sees the new page number.
// IsNewFont makes the first text store its font again, and m_pageProgress shows makePage whether
// the page has taken anything new.
void TkzwReport::beginPage()
{
    ++PageNo;
    ++ActualPageNo;
    if (!IsPageCounted)
        ++PageCount;
    PagePoint.setY(inchToPixels(Page->MarginTop));
    IsNewPage = true;
    IsPageEnd = false;
    IsNewFont = true;
    fItemCount = 0;
    m_pageProgress = false;
    rPage = TKzwPageRecord();
    rPage.PageType = kzwPagePage;
    rPage.PageNumber = ActualPageNo;
    fPreview->BeginPage(rPage);
    fireAndCompile(OnBeforePage, this);
}

void TkzwReport::endPage()
{
    // The number of items is known only now. Each method that saves an item also raises
    // fItemCount; leaving that out would make the count too small.
    rPage.NumberOfObjects = fItemCount;
    fPreview->EndPage(rPage);
    fireAndCompile(OnAfterPage, this);
}

void TkzwReport::showProgress()
{
    const int percent =
        m_recordCount > 0 ? int(std::nearbyint(double(m_recordNo) / m_recordCount * 100)) : 0;
    // The status changes only at multiples of 5: row 9 of 50 gives 18 and is passed over, row 10
    // gives 20.
    if (percent % 5 == 0)
        fPreview->SetStatus(QStringLiteral("Processing ") + QString::number(percent) + u'%',
                            percent);
}

// Fills one page: report and page header, text and footers left over from the page before, then
// rows until the page is full or the rows end, and last the report and page footers. When a page
// fills up in the middle of a row, the dataset stays on that row, and the next page goes on with
// the sections it still lacks.
void TkzwReport::makePage()
{
    beginPage();
    printSection(0, -1);
    printSection(1, -1);
    PrintPendingMemos();
    // A group footer did not fit on the page before. The headers that repeat are printed first,
    // for the group being closed, and then the footers from the waiting slot onwards.
    if (PendingGroupFooter >= 0) {
        for (int slot = 2; slot <= 11 && !IsPageEnd; ++slot) {
            if (fSections.at(slot)->RepeatGroupHeader && !exhausted())
                printSection(slot, m_recordNo);
        }
        for (int slot = PendingGroupFooter; slot <= 26 && !IsPageEnd; ++slot)
            printSection(slot, m_recordNo);
    }
    do {
        for (int slot = 2; slot <= 11 && !IsPageEnd; ++slot)
            printSection(slot, m_recordNo);
        // The detail slots print in order for each record; a page that fills between them
        // goes on with the next detail slot of the same record.
        for (int slot = 12; slot <= 16 && !IsPageEnd; ++slot)
            printSection(slot, m_recordNo);
        if (IsPageEnd) {
            // A page that ends before taking anything new would be followed by the same
            // page forever. The layout check rules this out for the bands; only grown text
            // can get here, and the run stops rather than skip what does not fit.
            if (!m_pageProgress) {
                m_stuck = true;
                if (!m_stuckShown)
                    MsgBox(SKzwSectionsTooTall, mtError, TMsgDlgButtons(mbOK));
                m_stuckShown = true;
            }
            break;
        }
        // The footers are tested after this step because a group ends when the next row's value
        // differs from the one its header stored.
        fDataQuery->Next();
        m_pageProgress = true;
        for (int slot = 17; slot <= 26 && !IsPageEnd; ++slot)
            printSection(slot, m_recordNo);
        // The number stays at the last record, so an extra page for waiting footers finds the
        // detail sections already marked with it and does not print the last row again.
        if (m_recordNo < m_recordCount)
            ++m_recordNo;
        showProgress();
    } while (!IsPageEnd && !exhausted());
    // Both calls are made even if the page is full: printSection then drops the report footer but
    // lets the page footer through.
    printSection(27, -1);
    printSection(28, -1);
    endPage();
}

// Besides answering, it ends the page on failure by setting IsPageEnd, so ask only when the
// section is really due. A section that would end exactly at FooterStart does not fit.
bool TkzwReport::fits(const TkqbSection *section)
{
    if (PagePoint.y() + section->Height < FooterStart)
        return true;
    IsPageEnd = true;
    return false;
}

// printSection turns inactive slots away before it asks, so the fallback 12 matters only if no
// detail slot is active.
int TkzwReport::firstDetailSlot() const
{
    for (int slot = 12; slot <= 16; ++slot) {
        if (fSections.at(slot)->IsActive)
            return slot;
    }
    return 12;
}

// When an outer group changes, the groups inside it start again even if their own value is the
// same: going from North, Springfield to South, Springfield has to print the Springfield header
// again.
void TkzwReport::markDeeperChanged(int slot)
{
    for (int deeper = slot + 1; deeper <= 11; ++deeper)
        fSections.at(deeper)->GroupValue = kGroupReset;
}

// Decides whether a section is due and prints it. Slots are 0 report header, 1 page header, 2 to
// 11 group headers, 12 to 16 details, 17 to 26 group footers, 27 report footer and 28 page footer.
// A section that does not fit sets IsPageEnd and keeps its state, so that the next page can try it
// again.
void TkzwReport::printSection(int slot, int recordNo)
{
    if (IsPageEnd && slot != 28)
        return;
    TkqbSection *section = fSections.at(slot);
    if (!section->IsActive)
        return;
    // When a row is taken up again on a new page, the details and footers it has already printed
    // are passed over.
    if (slot >= 12 && slot <= 26 && section->RecordNo == recordNo)
        return;
    bool movedBack = false;
    // Puts the dataset back on the last row of the group being closed, so that the section shows
    // that row's data. Each path after it has to undo the step, either through restore or by
    // passing movedBack to printObjects; otherwise a row would be printed twice.
    const auto moveBack = [&] {
        fDataQuery->Prior();
        movedBack = true;
    };
    const auto restore = [&] {
        if (movedBack)
            fDataQuery->Next();
    };

    if (slot == 0) {
        // beginPage has already raised PageNo, and a group sets it back to 1 only later on the
        // page, so at this point it is 1 on the first page alone.
        if (PageNo > 1 || !section->IsPrinted)
            return;
        fDisplayLevel = 1;
        m_pageProgress = true;
        printObjects(slot, false);
        return;
    }
    if (slot == 1) {
        if (!section->IsPrinted)
            return;
        fDisplayLevel = 1;
        // A waiting footer belongs to the row before the current one, so the page header shows
        // that row too.
        if (PendingGroupFooter >= 0 && IsNewPage && !exhausted())
            moveBack();
        // The number has to go back to 1 before the page header prints it. The mark itself is
        // cleared later, when the group header comes up.
        for (int header = 2; header <= 11; ++header) {
            const TkqbSection *group = fSections.at(header);
            if (group->IsActive && group->IsStartPending && group->StartNumber)
                PageNo = 1;
        }
        printObjects(slot, movedBack);
        return;
    }
    if (slot <= 11) {
        MaxGroupSection = qMax(MaxGroupSection, slot);
        if (PendingGroupFooter >= 0 && IsNewPage)
            moveBack();
        const QString value = groupText(section->GroupIndex);
        const bool changed = CompareText(value, section->GroupValue) != 0;
        if (changed)
            section->PrintedOnce = true;
        // An unchanged group prints its header again only at the top of a page, and only if it is
        // set to repeat.
        if (!changed && !(IsNewPage && section->RepeatGroupHeader)) {
            restore();
            return;
        }
        // While a footer is still waiting, the totals belong to the group it closes and must not
        // be cleared yet.
        if (changed && PendingGroupFooter < 0) {
            ResetTotalValues(false, slot, slot);
            fTotalLevel = fDisplayLevel = slot;
        }
        // A group that starts a new page takes two calls. The first ends the page and leaves
        // GroupValue as it was, so the call on the next page sees the change again and goes on to
        // print. On a page that is still new no break is needed, which keeps a first group from
        // leaving an empty page behind.
        if (section->IsStartPending) {
            section->IsStartPending = false;
            if (section->StartNumber)
                PageNo = 1;
        } else if (section->StartPage && !IsNewPage && section->PrintedOnce) {
            section->IsStartPending = true;
            IsPageEnd = true;
            restore();
            return;
        }
        // A header that only repeats is what every page starts with, not progress.
        if (!section->IsPrinted) {
            // A header that is not printed still stores its value, because the group footers and
            // the next change are judged by it.
            section->RecordNo = recordNo;
            section->GroupValue = value;
            markDeeperChanged(slot);
            m_pageProgress = m_pageProgress || changed;
            restore();
            return;
        }
        if (!fits(section)) {
            restore();
            return;
        }
        m_pageProgress = m_pageProgress || changed;
        section->RecordNo = recordNo;
        if (changed)
            markDeeperChanged(slot);
        section->GroupValue = value;
        // A header that merely repeats leaves IsNewPage set, so that the headers inside it can
        // repeat as well and a group that starts a page does not break again right away.
        if (section->HasControls && changed)
            IsNewPage = false;
        printObjects(slot, movedBack);
        return;
    }
    if (slot <= 16) {
        fDisplayLevel = MaxGroupSection;
        // If the detail does not fit, its record number and the totals stay as they were, so the
        // next page takes the same row without counting it twice.
        if (!fits(section))
            return;
        // An empty result still prints its detail once, but there is no row to count. A
        // record counts once in the totals, with its first detail slot.
        if (IsDrawNormal && m_recordCount > 0 && slot == firstDetailSlot())
            UpdateTotalValues();
        section->RecordNo = recordNo;
        m_pageProgress = true;
        if (section->HasControls)
            IsNewPage = false;
        // A detail that is not printed has still been counted in the totals and marked as done for
        // this row.
        if (section->IsPrinted)
            printObjects(slot, false);
        return;
    }
    if (slot <= 26) {
        if (!section->IsPrinted)
            return;
        const int header = GetSectionOpposite(slot);
        if (!exhausted()) {
            bool changed = false;
            // A footer is due when its own group or one outside it has changed, so a change of
            // Region also closes City. At the end of the rows the test is skipped and each printed
            // footer is due.
            for (int outer = header; outer >= 2 && !changed; --outer) {
                const TkqbSection *group = fSections.at(outer);
                changed = group->IsActive &&
                          CompareText(group->GroupValue, groupText(group->GroupIndex)) != 0;
            }
            if (!changed)
                return;
        }
        if (!fits(section)) {
            // Remembers where to go on: makePage prints the footers from this slot at the top of
            // the next page, before it takes a new row.
            PendingGroupFooter = slot;
            return;
        }
        // The dataset already stands on the next group's first row. At the end of the rows there
        // is no next group, so the step back is left out.
        if (!exhausted())
            moveBack();
        section->RecordNo = PendingGroupFooter >= 0 && !exhausted() ? recordNo - 1 : recordNo;
        PendingGroupFooter = -1;
        m_pageProgress = true;
        fTotalLevel = fDisplayLevel = header;
        if (section->HasControls)
            IsNewPage = false;
        printObjects(slot, movedBack);
        return;
    }
    if (slot == 27) {
        // Due only after the last row. If it does not fit, fits() marks the page as full, and
        // Execute adds one more page for it.
        if (!exhausted() || !section->IsPrinted || !fits(section))
            return;
        m_pageProgress = true;
        fDisplayLevel = 1;
        printObjects(slot, false);
        return;
    }
    // 28, the page footer, sits at the bottom of every page.
    if (!section->IsPrinted)
        return;
    fDisplayLevel = 1;
    // Placed at a fixed height, however far the rows above have come.
    PagePoint.setY(FooterStart);
    printObjects(slot, false);
}

void TkzwReport::printObjects(int slot, bool movedBack)
{
    const TkqbSection *section = fSections.at(slot);
    // Moves design coordinates to the page. A section with Position 300 and Height 40 starts at
    // 260 in the design; printed at 500 it gives an offset of 240, so an object at 270 lands at
    // 510, again 10 pixels below the section's top.
    DeltaPoint = QPoint(0, PagePoint.y() + section->Height - section->Position);
    fireAndCompile(OnBeforeSection, this, slot);
    fDynamicHeight = 0;
    fSectionHeight = section->Height;
    fSectionPosition = section->Position;
    m_printingSlot = slot;
    if (section->HasControls) {
        for (TkqbObject *object : std::as_const(fObjects)) {
            if (object->SectionIndex == slot)
                PrintObject(object);
        }
    }
    // The dataset moves forward again only after all objects have read their fields, and before
    // the handler for the end of the section runs.
    if (movedBack)
        fDataQuery->Next();
    // Wrapped text may have grown past the designed height; the larger of the two decides where
    // the next section starts.
    PagePoint.ry() += qMax(fSectionHeight, fDynamicHeight);
    fireAndCompile(OnAfterSection, this, slot);
}

// ---- Object output ---------------------------------------------------------------------------

void TkzwReport::PrintObject(TkqbObject *object)
{
    // The counting pass handles memos only, because their wrapped length can move the page breaks.
    // Other objects keep within the designed height.
    if (!IsDrawNormal && object->ObjectType != kqbObjectMemo)
        return;
    switch (object->ObjectType) {
    case kqbObjectLabel:
    case kqbObjectMemo: {
        auto *label = qobject_cast<TkqbLabel *>(object);
        const int start = label->MemoStart;
        // Cleared before printing, since printText sets it again if the rest does not fit on this
        // page either.
        label->MemoStart = -1;
        printText(label, start < 0 ? 0 : start);
        break;
    }
    case kqbObjectRectangle:
    case kqbObjectCircle:
    case kqbObjectHorzLine:
    case kqbObjectVertLine:
        if (auto *shape = qobject_cast<TkqbShape *>(object))
            saveShape(shape);
        break;
    case kqbObjectImage:
        if (auto *image = qobject_cast<TkqbImage *>(object))
            saveImage(image);
        break;
    default:
        break;
    }
}

// Stores a font only where it differs from the last one saved on this page. The caller has to
// update fLastFont and IsNewFont afterwards, as printText does.
void TkzwReport::saveFont(const TkzwFont &font)
{
    if (!IsNewFont && font.SameAs(fLastFont))
        return;
    TKzwItemRecord item;
    item.ItemType = kzwItemFont;
    item.FontColor = ColorToRGB(font.Color);
    item.FontSize = qint16(font.Size());
    item.FontStyle = quint8(font.Style.toInt());
    // Every page names its font, so that any page can be drawn on its own.
    if (IsNewFont || font.Name != fLastFont.Name) {
        item.FontStart = fPreview->SaveString(font.Name, item.FontLength);
    }
    fPreview->SaveItem(item);
    ++fItemCount;
}

// Writes the text of a label or memo from startLine on. Text that does not wrap is written line by
// line inside the label's rectangle; wrapped text can grow the section or leave its remaining
// lines to the next page through MemoStart.
void TkzwReport::printText(TkqbLabel *label, int startLine)
{
    const auto *memo = qobject_cast<TkqbMemo *>(label);
    if (memo ? memo->Memo().isEmpty() : IsBlank(label->Caption))
        return;
    saveFont(*label->Font);
    IsNewFont = false;
    fLastFont.Assign(*label->Font);
    cInput = inputOf(label);
    // The text is built and wrapped again on each call, so startLine is an index into these new
    // lines and not a position in stored text.
    const bool wrapped = ReadTokens(label->Tokens, label->TokenCount, label);
    const int lineHeight = lineHeights().of(*label->Font);
    const int left = label->Left + DeltaPoint.x();
    const int top = label->Top + DeltaPoint.y();
    const auto writeLine = [&](const QString &text, int offset, int height, quint8 lineWrap) {
        TKzwItemRecord item;
        item.ItemType = kzwItemLabel;
        item.Left = qint16(left);
        item.Top = qint16(top + offset);
        item.Right = qint16(left + label->Width);
        item.Bottom = qint16(top + offset + height);
        item.Alignment = quint8(label->Alignment == taRightJustify ? 2
                                : label->Alignment == taCenter     ? 1
                                                                   : 0);
        item.BackgroundColor = ColorToRGB(label->Color);
        item.LineWrap = lineWrap;
        item.LabelStart = fPreview->SaveString(text, item.LabelLength);
        fPreview->SaveItem(item);
        ++fItemCount;
    };
    int written = 0;
    if (!wrapped) {
        // Lines of one label stack inside its rectangle.
        for (int i = 0; i < cOutput.size(); ++i) {
            // On label sheets a blank line is skipped without moving down, so the lines after it
            // close up: with lines of 16 pixels and an empty second line, the third is written at
            // 16 and not at 32.
            if (m_labelMode && IsBlank(cOutput.at(i)))
                continue;
            writeLine(cOutput.at(i), written, label->Height, kzwLineWrapWords);
            written += lineHeight;
        }
        cInput = QStringList{QString()};
        return;
    }
    for (int i = startLine; i < cOutput.size(); ++i) {
        if (m_labelMode && IsBlank(cOutput.at(i)))
            continue;
        if (!m_labelMode && PagePoint.y() + written + lineHeight >= FooterStart) {
            // The rest continues after the next page's header, except for the page header
            // and footer: they print on every page, so their text would start over forever.
            IsPageEnd = true;
            if (m_printingSlot != 1 && m_printingSlot != 28)
                label->MemoStart = i;
            break;
        }
        writeLine(cOutput.at(i), written, lineHeight, kzwLineWrapSingle);
        written += lineHeight;
    }
    cInput = QStringList{QString()};
    if (fSectionHeight > 0) {
        const int sectionTop = fSectionPosition - fSectionHeight;
        // Room is counted from the label's top to the section's lower edge. With a section from
        // 260 to 300 and a label at 270, four lines of 16 make 64, more than the 30 available, so
        // the section grows to 64 + 10 = 74 pixels.
        if (written > fSectionPosition - label->Top)
            fDynamicHeight = qMax(fDynamicHeight, written + label->Top - sectionTop);
    } else {
        fDynamicHeight = qMax(fDynamicHeight, written);
    }
}

// Prints the remaining lines of memos that ran past the last page. All of them start at the same
// height, and the page then moves on by the tallest, so memos that stood side by side stay that
// way.
void TkzwReport::PrintPendingMemos()
{
    // A section height of 0 makes printText measure the bare height of the lines. Slot -1 is
    // neither page header nor page footer, so a memo that fills this page too can be continued
    // once more.
    fDynamicHeight = fSectionHeight = fSectionPosition = 0;
    m_printingSlot = -1;
    const QPoint saved = DeltaPoint;
    for (TkqbObject *object : std::as_const(fObjects)) {
        auto *label = qobject_cast<TkqbLabel *>(object);
        if (!label || label->MemoStart < 0)
            continue;
        // The continued lines start right below the page header.
        DeltaPoint = QPoint(0, PagePoint.y() - label->Top);
        const int start = label->MemoStart;
        label->MemoStart = -1;
        const int items = fItemCount;
        printText(label, start);
        // Continued text is the page's content: a page it fills is not a too-tall section.
        if (fItemCount > items) {
            IsNewPage = false;
            m_pageProgress = true;
        }
    }
    DeltaPoint = saved;
    PagePoint.ry() += fDynamicHeight;
}

void TkzwReport::saveShape(TkqbShape *shape)
{
    TKzwItemRecord item;
    item.ItemType = kzwItemShape;
    item.Left = qint16(shape->Left + DeltaPoint.x());
    item.Top = qint16(shape->Top + DeltaPoint.y());
    // Right and bottom are derived from the left and top that have already been moved to the page,
    // so the offset must not be added again.
    item.Right = qint16(item.Left + shape->Width);
    item.Bottom = qint16(item.Top + shape->Height);
    switch (shape->ObjectType) {
    case kqbObjectCircle:
        item.ShapeType = u'C';
        break;
    case kqbObjectHorzLine:
        item.ShapeType = u'H';
        break;
    case kqbObjectVertLine:
        item.ShapeType = u'V';
        break;
    default:
        item.ShapeType = u'R';
        break;
    }
    // Only rectangles and circles have an area to fill; for lines the brush fields keep their
    // defaults.
    if (item.ShapeType == u'R' || item.ShapeType == u'C') {
        item.BrushColor = ColorToRGB(shape->Brush->Color);
        item.BrushStyle = quint8(shape->Brush->Style);
    }
    item.PenColor = ColorToRGB(shape->Pen->Color);
    item.PenMode = quint8(shape->Pen->Mode);
    item.PenStyle = quint8(shape->Pen->Style);
    item.PenWidth = qint16(shape->Pen->Width);
    fPreview->SaveItem(item);
    ++fItemCount;
}

void TkzwReport::saveImage(TkqbImage *image)
{
    savePicture(image, image->Image());
}

// Reads the picture from the row the dataset stands on, so it has to run before the dataset moves
// on.
void TkzwReport::saveDbImage(TkqbLabel *label, int column)
{
    savePicture(label, fDataQuery->Value(column).toByteArray());
}

void TkzwReport::savePicture(const TkqbObject *object, const QByteArray &picture)
{
    // An empty picture stores no item, so the page's item count stays right.
    if (picture.isEmpty())
        return;
    TKzwItemRecord item;
    item.ItemType = kzwItemImage;
    item.Left = qint16(object->Left + DeltaPoint.x());
    item.Top = qint16(object->Top + DeltaPoint.y());
    item.Right = qint16(item.Left + object->Width);
    item.Bottom = qint16(item.Top + object->Height);
    fPreview->SaveImage(picture, item.ImageStart, item.ImageLength);
    fPreview->SaveItem(item);
    ++fItemCount;
}

// Stores the outline of one label cell as a shape of its own type, L, which saveShape does not
// produce. PrintLabels calls it for each cell before the objects in it.
void TkzwReport::saveBoundary(int left, int top, int height, int width)
{
    TKzwItemRecord item;
    item.ItemType = kzwItemShape;
    item.ShapeType = u'L';
    item.Left = qint16(left);
    item.Top = qint16(top);
    item.Right = qint16(left + width);
    item.Bottom = qint16(top + height);
    item.BrushColor = ColorToRGB(clWhite);
    item.BrushStyle = 1;
    item.PenColor = ColorToRGB(clRed);
    item.PenMode = 4;
    item.PenStyle = 0;
    item.PenWidth = 1;
    fPreview->SaveItem(item);
    ++fItemCount;
}

// Prints one row of data per label cell, across and then down, and starts a new page when the
// sheet is full. The layout's sections play no part: the objects are drawn in each cell at their
// design position plus the cell's offset.
void TkzwReport::PrintLabels()
{
    const int cellHeight = inchToPixels(Labels->LabelHeight);
    const int cellWidth = inchToPixels(Labels->LabelWidth);
    // A step is a cell plus the gap after it. At 96 pixels per inch, a width of 2.5 inches and a
    // gutter of 0.125 give 240 + 12 = 252, so cells start at 0, 252 and 504.
    const int rowStep = cellHeight + inchToPixels(Labels->GutterDown);
    const int columnStep = cellWidth + inchToPixels(Labels->GutterAcross);
    const int left = inchToPixels(Page->MarginLeft);
    const int top = inchToPixels(Page->MarginTop);
    PageCount = 0;
    IsDrawNormal = true;
    IsPageCounted = false;
    lineHeights().clear();
    SetupTotalFields();
    fire(OnBeforeReport, this);
    CompileStrings();
    SetupTotalValues();
    ResetTotalValues(true, 1, 11);
    const BusyScope busy;
    fDataQuery->DisableControls();
    fDataQuery->First();
    beginReport();
    // Makes printText skip blank lines and write wrapped text without testing for the end of the
    // page.
    m_labelMode = true;
    fSectionHeight = fSectionPosition = 0;
    // Guard against a sheet with no cells, which would never use up the rows.
    const bool hasCells = Labels->NumberDown > 0 && Labels->NumberAcross > 0;
    do {
        beginPage();
        DeltaPoint.setY(0);
        // The test for remaining rows sits on each line of cells, so a result without rows gives
        // one page with no cells.
        for (int row = 0; row < Labels->NumberDown && !exhausted(); ++row) {
            DeltaPoint.setX(0);
            for (int cell = 0; cell < Labels->NumberAcross; ++cell) {
                fireAndCompile(OnBeforeSection, this, 12);
                // Counted before the objects print, so totals shown in a cell include its own row.
                UpdateTotalValues();
                saveBoundary(left + DeltaPoint.x(), top + DeltaPoint.y(), cellHeight, cellWidth);
                for (TkqbObject *object : std::as_const(fObjects))
                    PrintObject(object);
                fDataQuery->Next();
                fireAndCompile(OnAfterSection, this, 12);
                if (exhausted())
                    break;
                DeltaPoint.rx() += columnStep;
            }
            DeltaPoint.ry() += rowStep;
        }
        endPage();
    } while (hasCells && !exhausted());
    // Has to be cleared, or a later run with sections on the same object would drop blank lines
    // and no longer continue memos on the next page.
    m_labelMode = false;
    endReport();
    fDataQuery->First();
    fDataQuery->EnableControls();
    fPreview->SetStatusMode(0);
    fire(OnAfterReport, this);
}
