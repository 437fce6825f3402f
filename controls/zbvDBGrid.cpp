/*
 * Makes a data grid follow a list of selection lines, each giving a field name, title and width,
 * and adds title-click sorting, row colours for pending changes and posting when focus leaves. New
 * selections, model resets and font changes go through applyLayout, which orders, sizes and hides
 * the header sections; the title header asks ColumnTitle for its text. Geometry updates requested
 * during a layout, during a reset or while hidden share one pending flag, which flushGeometry
 * settles later. The selection captured by Loaded is the baseline for the column chooser, the
 * restore command and the layout version check, so Loaded comes before any user layout is applied.
 */
#include "controls/zbvDBGrid.h"

#include "controls/GetDualStringLists.h"
#include "controls/core/GridColumnRules.h"
#include "platform/core/PromptService.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetTableModel.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

/// The title row: shows the grid's own column titles and sorts on a click.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(TzbvDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

protected:
    /// The model resets on every open and the header then measures every title again; a title
    /// measured once keeps its size while the fonts and the style stay.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // A size hint or an icon from the model makes the size depend on more than the title text,
        // so such sections bypass the cache and are measured by the base class.
        const QAbstractItemModel *m = model();
        if (!m || m->headerData(logicalIndex, orientation(), Qt::SizeHintRole).isValid() ||
            m->headerData(logicalIndex, orientation(), Qt::DecorationRole).isValid())
            return QHeaderView::sectionSizeFromContents(logicalIndex);
        // A font the model gives for this title takes precedence over the header's own font, so it
        // is the one that decides whether the cached sizes still hold.
        const QVariant titleFont = m->headerData(logicalIndex, orientation(), Qt::FontRole);
        const QFont fontUsed = titleFont.canConvert<QFont>() ? titleFont.value<QFont>() : font();
        // The cache holds sizes for one combination of title font, header font and DPI. When any
        // of them differs, the old sizes are dropped before the new combination is recorded.
        if (fontUsed != m_measuredFont || font() != m_headerFont || logicalDpiY() != m_dpi) {
            m_measured.clear();
            m_measuredFont = fontUsed;
            m_headerFont = font();
            m_dpi = logicalDpiY();
        }
        // What the header measures: the model's title and the sort indicator's room.
        const QString key = QChar(isSortIndicatorShown() ? u'1' : u'0') +
                            m->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        auto found = m_measured.constFind(key);
        if (found == m_measured.constEnd())
            found = m_measured.insert(key, QHeaderView::sectionSizeFromContents(logicalIndex));
        return *found;
    }

    void changeEvent(QEvent *event) override
    {
        // The comparison of fonts and DPI in sectionSizeFromContents cannot notice a new style, so
        // the cache is emptied here, before the base class reacts and may measure again.
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
            m_measured.clear();
        QHeaderView::changeEvent(event);
    }

    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The base class has already filled in the model's title. Replacing it afterwards makes
        // the painted text follow the selection line, and an invalid colour from OnTitleColor
        // leaves the header's palette as it was.
        option->text = m_grid->ColumnTitle(logicalIndex);
        if (m_grid->OnTitleColor)
            if (const QColor colour = m_grid->OnTitleColor(logicalIndex); colour.isValid()) {
                option->palette.setColor(QPalette::Button, colour);
                option->palette.setColor(QPalette::Window, colour);
            }
    }

private:
    TzbvDBGrid *m_grid;
    // Sizes keyed by the sort indicator flag followed by the title, for example "1Amount" with the
    // indicator shown and "0Amount" without. It is mutable because the const measuring method
    // fills it.
    mutable QHash<QString, QSize> m_measured;
    mutable QFont m_measuredFont;
    mutable QFont m_headerFont;
    mutable int m_dpi = 0;
};

/// Row colours by pending change, and the focused cell in navy and yellow.
class ChangeColourDelegate : public QStyledItemDelegate
{
public:
    explicit ChangeColourDelegate(TzbvDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (!m_grid->HighlightChanges()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QColor background = m_grid->palette().color(QPalette::Base);
        QColor text = m_grid->palette().color(QPalette::Text);
        TDataSet *ds = m_grid->Model()->DataSet();
        static const QStringList classes = {
            QStringLiteral("TzbvParmDataset"), QStringLiteral("TzbvSqlDataSet"),
            QStringLiteral("TzbvBatchSqlDataSet"), QStringLiteral("TClientDataSet"),
            QStringLiteral("TwwClientDataSet")};
        // The name is compared whole, ignoring case, so a dataset class that reports a name
        // outside this list gets no status colours, even if it descends from a listed class.
        if (ds && classes.contains(ClassNameOf(ds), Qt::CaseInsensitive)) {
            TUpdateStatus status = usUnmodified;
            // The current row can ask the dataset directly. Other rows ask inside WithRecord,
            // which is given the row number plus one, so row 0 is passed as record 1.
            if (index.row() == m_grid->Model()->currentRow())
                status = ds->UpdateStatus();
            else
                ds->WithRecord(index.row() + 1, [&] { status = ds->UpdateStatus(); });
            if (status == usModified)
                background = Qt::yellow;
            else if (status == usInserted)
                background = Qt::green;
            else if (status == usDeleted)
                background = Qt::red;
        }
        // Tested after the status colours, so the focused cell shows navy and yellow even on a
        // modified, inserted or deleted row. Without grid focus the status colour shows again.
        if (index == m_grid->currentIndex() && m_grid->hasFocus()) {
            background = QColor(0, 0, 128);
            text = Qt::yellow;
        }
        painter->fillRect(opt.rect, background);
        opt.backgroundBrush = background;
        opt.palette.setColor(QPalette::Text, text);
        // A selected cell is drawn with the highlight roles, so both are set to the same colours
        // as the normal roles. Otherwise selection would cover the status colour.
        opt.palette.setColor(QPalette::HighlightedText, text);
        opt.palette.setColor(QPalette::Highlight, background);
        QStyledItemDelegate::paint(painter, opt, index);
    }

private:
    TzbvDBGrid *m_grid;
};

} // namespace

TzbvDBGrid::TzbvDBGrid(QWidget *parent) : TDBGrid(parent)
{
    auto *header = new TitleHeader(this);
    setHorizontalHeader(header);
    // Sections emit sectionClicked only while clickable, so title clicks stay without effect until
    // SetSortButtons turns them on.
    header->setSectionsClickable(false);
    setItemDelegate(new ChangeColourDelegate(this));
    connect(header, &QHeaderView::sectionClicked, this, [this](int logical) {
        TField *field = Model()->fieldAt(logical);
        if (!field)
            return;
        const QString name = field->FieldName();
        // DoTitleButtonClick can throw, and an exception must not travel through Qt's signal
        // delivery, so the call runs inside RunGuarded.
        RunGuarded(this, [&] { DoTitleButtonClick(name); });
    });
    // The model resets when rows come, go or re-order (open, post, refresh); the view's header
    // forgets hidden and moved sections then, so the layout is put back each time.
    connect(Model(), &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_deferGeometry = true; });
    connect(Model(), &QAbstractItemModel::modelReset, this, [this] {
        // The flag has to be cleared before applyLayout, because the flush at the end of the
        // layout would otherwise be deferred again. The second flush covers the case where
        // applyLayout returns at once because a layout is already running.
        m_deferGeometry = false;
        applyLayout();
        flushGeometry();
    });
    connect(Model(), &QAbstractItemModel::dataChanged, this,
            [this] { FireEvent(this, OnDataChanged, this); });
}

void TzbvDBGrid::SetSelected(const QStringList &lines)
{
    m_selected = lines;
    applyLayout();
}

QFont TzbvDBGrid::TitleFont() const
{
    return horizontalHeader()->font();
}

void TzbvDBGrid::SetTitleFont(const QFont &font)
{
    horizontalHeader()->setFont(font);
}

void TzbvDBGrid::SetSortButtons(bool value)
{
    FSortButtons = value;
    horizontalHeader()->setSectionsClickable(value);
}

void TzbvDBGrid::SetHighlightChanges(bool value)
{
    fHighLightchanges = value;
    viewport()->update();
}

// Takes the title from the first selection line that names the column's field, ignoring case. A
// blank title there, or a field without a line, falls back to the field's display label; a column
// without a field gives an empty string.
QString TzbvDBGrid::ColumnTitle(int logicalColumn) const
{
    TField *field = Model()->fieldAt(logicalColumn);
    if (!field)
        return QString();
    for (const QString &line : m_selected)
        if (controls::SelectedFieldName(line).compare(field->FieldName(), Qt::CaseInsensitive) ==
            0) {
            const QString title = controls::SelectedTitle(line);
            return title.isEmpty() ? field->DisplayLabel() : title;
        }
    return field->DisplayLabel();
}

void TzbvDBGrid::updateGeometries()
{
    // A grid out of sight lays itself out when it is shown: a record form resets dozens of grids
    // on hidden pages per record, and each layout measures every title.
    if (m_applying || m_deferGeometry || !isVisible()) {
        m_geometryPending = true;
        return;
    }
    TDBGrid::updateGeometries();
}

void TzbvDBGrid::showEvent(QShowEvent *event)
{
    TDBGrid::showEvent(event);
    // The grid counts as visible by now, so updates put off while it was hidden can go through.
    flushGeometry();
}

void TzbvDBGrid::flushGeometry()
{
    if (!m_geometryPending)
        return;
    // Cleared before the call, because updateGeometries sets it again when the grid is still
    // hidden, resetting or in a layout. The request then survives for the next flush.
    m_geometryPending = false;
    updateGeometries();
}

// Walks the selection lines in order and moves each matching section to the next visual place,
// counting from the left. Sections already placed lie left of that place, so later moves do not
// disturb them. With a digit 7 pixels wide, a width of 10 gives 10 * 7 + 8 = 78 pixels, but a
// title needing 95 widens the column to 95.
void TzbvDBGrid::applyLayout()
{
    if (m_applying)
        return;
    // Hiding, moving and resizing sections can each ask for new geometry. While this is set,
    // updateGeometries merely notes the request, so the whole layout costs one update at the end,
    // and nested calls return at once.
    m_applying = true;
    QHeaderView *header = horizontalHeader();
    const int columns = Model()->columnCount();
    // Designed widths count characters as wide as a digit: dates and amounts show whole.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int visual = 0;
    // Marks columns already claimed by a line, so a field listed twice keeps the place and width
    // of its first line. A line naming no field in the model takes up no visual place.
    QList<bool> placed(columns, false);
    for (const SelectedColumn &column : selectedColumns()) {
        for (int c = 0; c < columns; ++c) {
            TField *field = Model()->fieldAt(c);
            if (placed[c] || !field ||
                field->FieldName().compare(column.name, Qt::CaseInsensitive) != 0)
                continue;
            placed[c] = true;
            header->setSectionHidden(c, false);
            const int from = header->visualIndex(c);
            if (from != visual)
                header->moveSection(from, visual);
            ++visual;
            // A width in characters of the record font may be too narrow for the title.
            if (column.width > 0)
                setColumnWidth(c, std::max(column.width * charWidth + 8, titleWidth(c)));
            break;
        }
    }
    // An empty selection means that no choice was made, so all columns are shown. Otherwise each
    // column that no line claimed is hidden.
    for (int c = 0; c < columns; ++c)
        header->setSectionHidden(c, !m_selected.isEmpty() && !placed[c]);
    header->viewport()->update();
    // Must be reset before the flush, which would otherwise just mark the geometry as pending
    // again.
    m_applying = false;
    flushGeometry();
}

// Keeps the result of TitleWidth for each title, because applyLayout asks for it on every model
// reset. The stored widths are dropped when the header's style, its font or the room for a sort
// mark changes.
int TzbvDBGrid::titleWidth(int logicalColumn)
{
    const QHeaderView *header = horizontalHeader();
    // What TitleWidth measures with besides the title.
    const bool mark = header->isSortIndicatorShown() || header->sectionsClickable();
    if (m_titleWidthsStyle != header->style() || m_titleWidthsMark != mark ||
        m_titleWidthsFont != header->font()) {
        m_titleWidths.clear();
        m_titleWidthsStyle = header->style();
        m_titleWidthsMark = mark;
        m_titleWidthsFont = header->font();
    }
    const QString title = ColumnTitle(logicalColumn);
    auto it = m_titleWidths.constFind(title);
    if (it == m_titleWidths.constEnd())
        it = m_titleWidths.insert(title, TitleWidth(logicalColumn));
    return it.value();
}

// Parses the selection lines again only when they differ from those parsed last, so repeated
// layouts cost a list comparison. Entries keep the order of the lines, which applyLayout uses as
// the visual order. The returned reference shows new contents after the next parse.
const std::vector<TzbvDBGrid::SelectedColumn> &TzbvDBGrid::selectedColumns()
{
    if (m_selectedColumns.size() != size_t(m_selected.size()) || m_parsedSelected != m_selected) {
        m_selectedColumns.clear();
        for (const QString &line : std::as_const(m_selected))
            m_selectedColumns.push_back(
                {controls::SelectedFieldName(line), controls::SelectedWidth(line)});
        m_parsedSelected = m_selected;
    }
    return m_selectedColumns;
}

void TzbvDBGrid::Loaded()
{
    // The first load captures the designed columns, unless a baseline was already set. Later calls
    // leave it alone, so a user's layout does not become the default.
    if (!m_loaded && fOriginalSelected.isEmpty())
        fOriginalSelected = m_selected;
    m_loaded = true;
    // A font sized in pixels reports a point size of -1, so the ratio is computed only when the
    // title font has a positive point size.
    if (fRecordToTitleFontRatio == 0 && TitleFont().pointSizeF() > 0)
        fRecordToTitleFontRatio = font().pointSizeF() / TitleFont().pointSizeF();
    if (FSortButtons)
        SetHint(controls::SortButtonsHint(Hint()));
    // The form's handler is put aside and called from zbvGridCanSort after the grid's own check.
    // It has to be assigned before this point, since assigning OnCanSort later replaces the grid's
    // check as well.
    ProgrammerAssignedOnCanSort = OnCanSort;
    OnCanSort = [this](TObject *Sender, const QString &FieldName, bool SortDescending,
                       bool &CanSort) {
        zbvGridCanSort(Sender, FieldName, SortDescending, CanSort);
    };
}

// Compares the layout versions and either leaves the columns alone, resets them to the designed
// ones, accepts them as current, or keeps them and announces the change in the hint. In that last
// case FLastGridVersion stays behind until EditSelectedFields brings it up to date.
void TzbvDBGrid::PropertiesLoaded()
{
    using controls::LayoutVersionAction;
    switch (controls::LayoutVersionActionFor(m_selected, fOriginalSelected, FCurrentGridVersion,
                                             FLastGridVersion, FResetGridVersion)) {
    case LayoutVersionAction::Nothing:
        return;
    case LayoutVersionAction::ResetToDesigned:
        SetSelected(fOriginalSelected);
        FLastGridVersion = FCurrentGridVersion;
        return;
    case LayoutVersionAction::Accept:
        FLastGridVersion = FCurrentGridVersion;
        return;
    case LayoutVersionAction::KeepAndTell:
        break;
    }
    // Saved just once per message. A second run while the message is still showing would otherwise
    // store the message itself as the grid's own hint.
    if (!fPropertyLoadedHasRun) {
        FSaveHint = Hint();
        FSaveTitleColor = horizontalHeader()->palette().color(QPalette::ButtonText);
        FSaveHintPause = Application->HintPause();
        FSaveHintHidePause = Application->HintHidePause();
    }
    SetHint(controls::GridChangesHint(FGridChanges));
    Application->SetHintPause(100);
    Application->SetHintHidePause(10000);
    fPropertyLoadedHasRun = true;
}

void TzbvDBGrid::restoreHintAfterVersionMessage()
{
    if (!fPropertyLoadedHasRun)
        return;
    SetHint(FSaveHint);
    QPalette palette = horizontalHeader()->palette();
    palette.setColor(QPalette::ButtonText, FSaveTitleColor);
    horizontalHeader()->setPalette(palette);
    Application->SetHintPause(FSaveHintPause);
    Application->SetHintHidePause(FSaveHintHidePause);
    fPropertyLoadedHasRun = false;
}

bool TzbvDBGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // The version message shows once; later the grid's own hint is back.
        if (FHintWasDisplayed && fPropertyLoadedHasRun) {
            SetHint(FSaveHint);
            fPropertyLoadedHasRun = false;
        }
        FHintWasDisplayed = true;
    }
    const bool handled = TDBGrid::event(event);
    // Column widths are counted in characters, so a zoomed font widens them.
    if (event->type() == QEvent::FontChange)
        applyLayout();
    return handled;
}

// Lets the user choose columns by title and turns the chosen titles back into selection lines with
// the help of the designed ones. Returns true only when the dialog was confirmed and the selection
// applied. When column editing is allowed, even a cancelled dialog marks the layout version as
// seen and puts the version message away.
bool TzbvDBGrid::EditSelectedFields(TObject *)
{
    if (!FAllowColumnEditing)
        return false;
    bool result = false;
    if (Model()->DataSet() && !fOriginalSelected.isEmpty()) {
        auto *dialog = TForm::Create<TDualStringListDlg>(this);
        const th::FormGuard guard(dialog);
        DualStringListDlg = dialog;
        // Clears the global pointer on every way out of this block, including an exception, so it
        // does not outlive this use of the dialog.
        const th::ScopeGuard forget([] { DualStringListDlg = nullptr; });
        dialog->SelectedGrid = this;
        dialog->SrcLabel->SetCaption(QStringLiteral("Fields Available"));
        dialog->DstLabel->SetCaption(QStringLiteral("Fields Selected"));
        const controls::ChooserLists lists =
            controls::ChooserListsFor(m_selected, fOriginalSelected);
        for (const QString &title : lists.destination)
            dialog->DstList->AddItem(title);
        for (const QString &title : lists.source)
            dialog->SrcList->AddItem(title);
        dialog->SetButtons();
        // The modal loop can outlast the dialog, so the guard is tested before its lists are read.
        if (dialog->ShowModal() == mrOk && guard) {
            QStringList titles;
            for (int i = 0; i < dialog->DstList->Count(); ++i)
                titles.append(dialog->DstList->item(i)->text());
            SetSelected(controls::SelectionFromTitles(titles, fOriginalSelected));
            result = true;
        }
    }
    FLastGridVersion = FCurrentGridVersion;
    restoreHintAfterVersionMessage();
    return result;
}

void TzbvDBGrid::GetDefaultFields(TObject *)
{
    if (!Model()->DataSet())
        return;
    if (MessageDlg(QStringLiteral("This will restore the columns displayed in the grid to the "
                                  "original default settings,  erasing any custom changes made "
                                  "by the user.  Continue?"),
                   mtWarning, mbOKCancel) == mrOk)
        SetSelected(fOriginalSelected);
}

// Makes the present columns the new baseline for GetDefaultFields, the column chooser and the
// version reset.
void TzbvDBGrid::RefreshOriginalSelected()
{
    fOriginalSelected = m_selected;
}

// Fits the columns to their contents for now. The next applyLayout sets the widths from the
// selection lines again wherever a line gives one.
void TzbvDBGrid::AdjustWidths()
{
    for (int c = 0; c < Model()->columnCount(); ++c)
        resizeColumnToContents(c);
}

void TzbvDBGrid::UpdateSelectedStrings()
{
    TDataSet *ds = Model()->DataSet();
    // Without selection lines the fields are left untouched; going on would make all of them
    // invisible.
    if (!ds || m_selected.isEmpty())
        return;
    // Built in step with m_selected, so a position found here is also the index of the matching
    // line. Upper case on both sides makes the search ignore case.
    QStringList names;
    for (const QString &line : std::as_const(m_selected))
        names.append(controls::SelectedFieldName(line).toUpper());
    for (TField *field : ds->Fields()) {
        const int at = names.indexOf(field->FieldName().toUpper());
        field->SetVisible(at >= 0);
        if (at < 0)
            continue;
        const QString &line = m_selected.at(at);
        if (!controls::SelectedTitle(line).isEmpty())
            field->SetDisplayLabel(controls::SelectedTitle(line));
        if (controls::SelectedWidth(line) > 0)
            field->SetDisplayWidth(controls::SelectedWidth(line));
    }
}

// Sorts a client dataset by the clicked field behind any master fields. The first click sets the
// index fields; a click while those same fields are in force switches to a descending index.
// OnTitleButtonClick fires afterwards, even when sorting is off or refused, but not when the
// exception for an unsuitable dataset is thrown.
void TzbvDBGrid::DoTitleButtonClick(const QString &fieldName)
{
    TDataSet *ds = Model()->DataSet();
    if (FSortButtons && ds) {
        auto *client = qobject_cast<TCustomClientDataSet *>(ds);
        if (!client) {
            const QString parentName = parentWidget() ? parentWidget()->objectName() : QString();
            throw Exception(controls::SortRequiresClientDataSetMessage(
                parentName, ClassNameOf(this), objectName()));
        }
        TField *field = client->FindField(fieldName);
        const QString master = client->MasterSource() ? client->MasterFields() : QString();
        const QString indexFields = controls::TitleSortIndexFields(master, fieldName);
        // The can-sort handler (the grid's own, which calls the form's) may refuse.
        bool canSort = true;
        // The third argument tells the handler the direction: it is true when these index fields
        // are already in force, so that this click would sort downwards.
        if (field && OnCanSort)
            OnCanSort(this, fieldName, indexFields == client->IndexFieldNames(), canSort);
        if (canSort && field &&
            (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) &&
            controls::TitleSortableType(field->DataType())) {
            if (indexFields != client->IndexFieldNames()) {
                client->SetIndexFieldNames(indexFields);
            } else {
                TIndexDefs &defs = client->IndexDefs();
                QString found;
                for (int i = 0; i < defs.Count(); ++i)
                    if (defs[i].Fields == indexFields && defs[i].DescFields == fieldName) {
                        // An index with the same fields and the same descending field is reused,
                        // so repeated clicks do not add a second definition. If none matches, one
                        // named after the field is added.
                        found = defs[i].Name;
                        break;
                    }
                if (found.isEmpty()) {
                    TIndexDef &def = defs.Add(fieldName, indexFields, ixDescending);
                    def.DescFields = fieldName;
                    defs.Update();
                    found = fieldName;
                }
                client->SetIndexName(found);
            }
        }
    }
    FireEvent(this, OnTitleButtonClick, this);
}

void TzbvDBGrid::zbvGridCanSort(TObject *Sender, const QString &FieldName, bool SortDescending,
                                bool &CanSort)
{
    // The grid's own answer refuses calculated fields. The form's handler runs second and receives
    // that answer in CanSort, so it has the last word.
    if (TDataSet *ds = Model()->DataSet())
        if (TField *field = ds->FindField(FieldName))
            CanSort = !field->Calculated();
    if (ProgrammerAssignedOnCanSort)
        ProgrammerAssignedOnCanSort(Sender, FieldName, SortDescending, CanSort);
}

void TzbvDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Accepting the event keeps Insert and Delete from reaching both the base grid, which could
    // change records, and the parent widget.
    if (ReadOnly() && (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)) {
        event->accept();
        return;
    }
    TDBGrid::keyPressEvent(event);
}

void TzbvDBGrid::mousePressEvent(QMouseEvent *event)
{
    TDBGrid::mousePressEvent(event);
    // Shift with the right button opens the column chooser, and EditSelectedFields itself checks
    // whether that is allowed. The base class handles the press first.
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::ShiftModifier))
        RunGuarded(this, [this] { EditSelectedFields(this); });
}

void TzbvDBGrid::focusOutEvent(QFocusEvent *event)
{
    TDBGrid::focusOutEvent(event);
    // An editor inside the grid takes the focus without leaving the grid.
    if (focusWidget() && isAncestorOf(focusWidget()) && state() == EditingState)
        return;
    DoExit();
}

void TzbvDBGrid::DoExit()
{
    // Leaving the grid posts just when FSaveOnExit is set and an open dataset is attached.
    if (!FSaveOnExit)
        return;
    TDataSet *ds = Model()->DataSet();
    if (!ds || !ds->Active())
        return;
    RunGuarded(this, [&] {
        try {
            ds->CheckBrowseMode();
        } catch (const EDatabaseError &e) {
            // Focus goes back to the grid before the message appears, so that OK returns the user
            // to the record still being edited. Cancel in the message drops the record's changes
            // instead.
            if (TForm *form = GetParentForm(this))
                form->SetActiveControl(this);
            const QString text =
                QStringLiteral("This record cannot be posted. It contains a field that is blank "
                               "and/or a field that has illegal characters.") +
                QStringLiteral("\n\nError Details: \"") + e.Message() +
                QStringLiteral("\"\n\nPress OK to resume editing.\nPress Cancel to cancel "
                               "changes to this record.");
            if (MessageDlg(text, mtError, mbOKCancel) == mrCancel)
                ds->Cancel();
        }
    });
}
