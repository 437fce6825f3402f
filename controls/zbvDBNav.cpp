/*
 * Drives a dataset from a row of tool buttons and keeps their enabled state in step with it.
 * Notifications arrive through the data link and run down a chain, ActiveChanged, DataChanged,
 * EditingChanged and CacheChanged, where each step sets its own group of buttons and the last
 * fires OnStateChange. Clicks go the other way, through BtnClick to the dataset, the filter dialog
 * or the cache of pending changes. The navigator holds the keyboard focus for its buttons and
 * remembers which one is current. AdjustSize shares the width out among the visible buttons.
 */
#include "controls/zbvDBNav.h"

#include "controls/ImageMap.h"
#include "controls/core/zbvFilterDialog.h"
#include "data/core/zbvClientDataSet.h"
#include "data/core/zbvSQLDataSet.h"
#include "platform/core/PromptService.h"
#include "platform/core/SysUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

/// The glyph resource of each button: "DBX_" followed by the button's name.
QIcon glyphFor(TzbvNavigateBtn b)
{
    // Indexed by the enum value, so the order must match TzbvNavigateBtn; a button added there
    // needs its name at the same position here.
    static const char *const names[zbvNavButtonCount] = {
        "FIRST",   "PRIOR",  "NEXT",    "LAST",   "INSERT",   "DELETE",      "EDIT",
        "POST",    "CANCEL", "COUNT",   "SEARCH", "FILTER",   "CLEARFILTER", "LOADFILTER",
        "CHANGED", "APPLY",  "REQUERY", "REVERT", "CANCELALL"};
    return images::NamedIcon(QStringLiteral("DBX_") + QLatin1String(names[b]));
}

// Milliseconds a button is held before it starts repeating; the pace after that comes from the
// navigator's BtnRepeatInterval.
constexpr int RepeatDelay = 350;

} // namespace

const QStringList &zbvNavDefaultHints()
{
    // One text per button in enum order. InitHints and InitCaptions index the list up to
    // zbvNavButtonCount, so it must not be shorter than that.
    static const QStringList hints = {
        QStringLiteral("First record"),  QStringLiteral("Prior record"),
        QStringLiteral("Next record"),   QStringLiteral("Last record"),
        QStringLiteral("Insert record"), QStringLiteral("Delete record"),
        QStringLiteral("Edit record"),   QStringLiteral("Post edit"),
        QStringLiteral("Cancel edit"),   QStringLiteral("Count current records"),
        QStringLiteral("Search Data"),   QStringLiteral("Filter Data"),
        QStringLiteral("Clear Filter"),  QStringLiteral("Load Filter"),
        QStringLiteral("Changed Data"),  QStringLiteral("Apply Changes"),
        QStringLiteral("Requery Data"),  QStringLiteral("Cancel Record Changes"),
        QStringLiteral("Cancel All")};
    return hints;
}

QString zbvNavCountText(int count)
{
    // The mask groups thousands and still shows a digit for zero: 12345 becomes 12,345 where the
    // separator is a comma, and 0 stays 0.
    return FormatFloat(QStringLiteral(",0"), double(count)) + zbvdbnav_messages::SRecordsSuffix;
}

// ------------------------------------------------------------------------------ TNavButton97

TNavButton97::TNavButton97(TzbvDBNavigator *navigator, TzbvNavigateBtn index)
    : QToolButton(navigator), FNavigator(navigator), FIndex(index)
{
    // The navigator owns the keyboard focus and draws the focused button itself.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
    setIconSize(QSize(16, 16));
}

void TNavButton97::SetNavStyle(int style)
{
    FNavStyle = style;
    // The style is tested as a bit mask, so other flags can be combined with nsAllowTimer without
    // affecting the repeat.
    setAutoRepeat(style & nsAllowTimer);
    setAutoRepeatDelay(RepeatDelay);
    setAutoRepeatInterval(FNavigator->BtnRepeatInterval);
}

void TNavButton97::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    // Only the current button of a focused navigator gets the rectangle, so whoever changes the
    // focus or FFocusedButton has to repaint the buttons concerned.
    if (!FNavigator->hasFocus() || FNavigator->FocusedButton() != FIndex)
        return;
    QPainter p(this);
    QStyleOptionFocusRect opt;
    opt.initFrom(this);
    opt.rect = rect().adjusted(3, 3, -3, -3);
    // Shifts the rectangle by one pixel while the button is held, so it moves with the pressed
    // look.
    if (isDown())
        opt.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
}

void TNavButton97::mousePressEvent(QMouseEvent *event)
{
    // The interval may have changed since the style was set.
    if (autoRepeat())
        setAutoRepeatInterval(FNavigator->BtnRepeatInterval);
    // Told before the base class handles the press, so this is already the current button when the
    // click arrives.
    FNavigator->BtnMouseDown(FIndex);
    QToolButton::mousePressEvent(event);
}

// ------------------------------------------------------------------------------ TNavDataLink97

void TNavDataLink97::ActiveChanged()
{
    if (FNavigator)
        FNavigator->ActiveChanged();
}

void TNavDataLink97::DataSetChanged()
{
    if (FNavigator)
        FNavigator->DataChanged();
}

void TNavDataLink97::EditingChanged()
{
    if (FNavigator)
        FNavigator->EditingChanged();
}

// ------------------------------------------------------------------------------ TzbvDBNavigator

TzbvDBNavigator::TzbvDBNavigator(QWidget *parent) : TControl<QFrame>(parent)
{
    FDataLink = new TNavDataLink97(this);
    // Set before InitButtons, which reads the visible set. Buttons from nbChanged on lie outside
    // the range and start hidden.
    FVisibleButtons = TzbvButtonSet::range(nbFirst, nbLoadFilter);
    FEnabledButtons = TzbvButtonSet::range(nbFirst, nbLoadFilter);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::TabFocus);
    // The buttons must exist before the calls below, which loop over them to set style, geometry
    // and enabled state.
    InitButtons();
    SetDisplayMode(dmGlyphOnly);
    SetBounds(Left(), Top(), 480, 25);
    ActiveChanged();
}

TzbvDBNavigator::~TzbvDBNavigator()
{
    // Cut before the link is deleted, because the connected handler calls SetDataSource, which
    // uses the link without a null check. The pointer is cleared afterwards for GetDataSource and
    // ActiveChanged, which do check it.
    disconnect(m_sourceGone);
    delete FDataLink;
    FDataLink = nullptr;
}

void TzbvDBNavigator::InitButtons()
{
    for (int i = 0; i < zbvNavButtonCount; ++i) {
        const auto index = TzbvNavigateBtn(i);
        auto *btn = new TNavButton97(this, index);
        btn->setObjectName(QStringLiteral("NavButton%1").arg(i));
        btn->setGeometry(20 * i, 0, 20, 18);
        btn->setIcon(glyphFor(index));
        btn->setEnabled(true);
        btn->setVisible(FVisibleButtons.contains(index));
        // The index is captured by value, so each button keeps reporting its own number after the
        // loop has moved on.
        connect(btn, &QToolButton::clicked, this, [this, index] { BtnClick(index); });
        Buttons[size_t(i)] = btn;
    }
    InitHints();
    InitCaptions();
    // Only Prior and Next repeat while held; for the other buttons one press is one action.
    Buttons[nbPrior]->SetNavStyle(nsAllowTimer);
    Buttons[nbNext]->SetNavStyle(nsAllowTimer);
}

void TzbvDBNavigator::InitHints()
{
    // Fills FHints up to one line per button as it goes. With two stored lines, buttons 0 and 1
    // show those, and the defaults from index 2 on are appended to the list.
    const QStringList &defaults = zbvNavDefaultHints();
    for (int i = 0; i < zbvNavButtonCount; ++i) {
        QString hint = defaults[i];
        // A stored line replaces the default, even an empty one; missing lines are filled in.
        if (i < FHints.Count())
            hint = FHints[i];
        else
            FHints.Add(hint);
        // The tooltip is blanked when ShowHint is off, while the status tip gets the text either
        // way.
        Buttons[size_t(i)]->setToolTip(ShowHint() ? hint : QString());
        Buttons[size_t(i)]->setStatusTip(hint);
    }
}

void TzbvDBNavigator::InitCaptions()
{
    const QStringList &defaults = zbvNavDefaultHints();
    for (int i = 0; i < zbvNavButtonCount; ++i)
        Buttons[size_t(i)]->setText(defaults[i]);
    // Unlike the hints, an empty line here keeps the default caption, and FCaptions itself is not
    // filled up. Lines beyond the last button are ignored.
    for (int i = 0; i < FCaptions.Count() && i < zbvNavButtonCount; ++i)
        if (!FCaptions[i].isEmpty())
            Buttons[size_t(i)]->setText(FCaptions[i]);
}

void TzbvDBNavigator::SetHints(const TStringList &Value)
{
    FHints.Assign(Value);
    InitHints();
}

void TzbvDBNavigator::SetCaptions(const TStringList &Value)
{
    FCaptions.Assign(Value);
    InitCaptions();
}

void TzbvDBNavigator::SetWordWrap(bool Value)
{
    // Qt's tool buttons do not wrap their text; the flag is kept for the forms that set it.
    FWordWrap = Value;
}

void TzbvDBNavigator::SetOpaque(bool Value)
{
    if (Value == FOpaque)
        return;
    FOpaque = Value;
    // Auto-raise draws a button flat until the mouse is over it, so it is the inverse of opaque.
    for (TNavButton97 *b : Buttons)
        b->setAutoRaise(!Value);
    update();
}

void TzbvDBNavigator::SetDisplayMode(TButtonDisplayMode Value)
{
    FDisplayMode = Value;
    const Qt::ToolButtonStyle style = Value == dmGlyphOnly  ? Qt::ToolButtonIconOnly
                                      : Value == dmTextOnly ? Qt::ToolButtonTextOnly
                                                            : Qt::ToolButtonTextUnderIcon;
    for (TNavButton97 *b : Buttons)
        b->setToolButtonStyle(style);
}

void TzbvDBNavigator::SetVisible(TzbvButtonSet Value)
{
    FVisibleButtons = Value;
    for (TNavButton97 *b : Buttons)
        b->setVisible(Value.contains(b->Index()));
    // A different number of visible buttons changes each one's share of the width, so the row is
    // laid out again.
    applyAdjustedBounds();
    update();
}

namespace {

TzbvNavigateBtn navigateButton(data::SecuredNavigator::EditButton button)
{
    using EditButton = data::SecuredNavigator::EditButton;
    switch (button) {
    case EditButton::Edit:
        return nbEdit;
    case EditButton::Insert:
        return nbInsert;
    case EditButton::Delete:
        return nbDelete;
    case EditButton::Post:
        return nbPost;
    // Cancel leaves the switch for the shared return below, so the function returns a value on
    // every path.
    case EditButton::Cancel:
        break;
    }
    return nbCancel;
}

} // namespace

bool TzbvDBNavigator::editButtonShown(EditButton button) const
{
    return FVisibleButtons.contains(navigateButton(button));
}

void TzbvDBNavigator::setEditButtonShown(EditButton button, bool shown)
{
    TzbvButtonSet buttons = FVisibleButtons;
    if (shown)
        buttons.insert(navigateButton(button));
    else
        buttons.remove(navigateButton(button));
    // An unchanged set is not applied again, which spares a new layout and repaint.
    if (!(buttons == FVisibleButtons))
        SetVisible(buttons);
}

void TzbvDBNavigator::SetEnabled(TzbvButtonSet Value)
{
    FEnabledButtons = Value;
    for (TNavButton97 *b : Buttons)
        b->setEnabled(Value.contains(b->Index()));
    update();
}

void TzbvDBNavigator::applyAdjustedBounds()
{
    int w = width();
    int h = height();
    // AdjustSize also places the buttons, so this call matters even when the size comes back
    // unchanged. The base SetBounds is enough afterwards, since w and h are already adjusted.
    AdjustSize(w, h);
    if (w != width() || h != height())
        TControl<QFrame>::SetBounds(Left(), Top(), w, h);
}

void TzbvDBNavigator::SetBounds(int left, int top, int width, int height)
{
    AdjustSize(width, height);
    TControl<QFrame>::SetBounds(left, top, width, height);
}

// Corrects the wanted size in place and positions the buttons to fit it. The width is raised to at
// least the minimum for all visible buttons, then divided evenly among them.
void TzbvDBNavigator::AdjustSize(int &W, int &H)
{
    // Until InitButtons has run there is nothing to lay out, and the size passes through
    // untouched.
    if (!Buttons[0])
        return;
    int count = 0;
    for (TNavButton97 *b : Buttons)
        if (FVisibleButtons.contains(b->Index()))
            ++count;
    // A row with nothing visible counts as one button, which keeps the division below from
    // dividing by zero.
    count = std::max(count, 1);
    W = std::max(W, count * MinBtnSize.x());
    H = std::max(H, MinBtnSize.y());
    ButtonWidth = W / count;
    // Without alignment the width shrinks to a whole multiple of the button width: 480 over 14
    // buttons gives 34 each and a width of 476. An aligned navigator keeps its width, so pixels
    // may be left over.
    if (Align() == alNone)
        W = count * ButtonWidth;
    const int remainder = W - count * ButtonWidth;
    int space = count / 2;
    int x = 0;
    for (TNavButton97 *b : Buttons) {
        if (FVisibleButtons.contains(b->Index())) {
            int extra = 0;
            // Spreads the spare pixels evenly over the row, one to a button.
            if (remainder != 0) {
                // Works like line drawing with an error term. For width 103 and 5 buttons of 20,
                // remainder is 3 and space starts at 2. It runs -1 (raised to 4), 1, -2 (raised to
                // 3), 0, -3 (raised to 2), so buttons 1, 3 and 5 get the extra pixel and the
                // widths 21, 20, 21, 20, 21 add up to 103.
                space -= remainder;
                if (space < 0) {
                    space += count;
                    extra = 1;
                }
            }
            b->setGeometry(x, 0, ButtonWidth + extra, H);
            x += ButtonWidth + extra;
        } else {
            // Hidden buttons are parked just beyond the right edge, so they do not overlap the
            // row.
            b->setGeometry(W + 1, 0, ButtonWidth, H);
        }
    }
}

void TzbvDBNavigator::resizeEvent(QResizeEvent *event)
{
    TControl<QFrame>::resizeEvent(event);
    // applyAdjustedBounds can change the size and so raise another resize event; the flag stops
    // that one from starting a further round.
    if (m_adjusting)
        return;
    m_adjusting = true;
    applyAdjustedBounds();
    m_adjusting = false;
}

void TzbvDBNavigator::changeEvent(QEvent *event)
{
    TControl<QFrame>::changeEvent(event);
    // The navigator's own enabled state is part of every button rule, so the buttons are worked
    // out anew.
    if (event->type() == QEvent::EnabledChange)
        ActiveChanged();
}

void TzbvDBNavigator::Loaded()
{
    applyAdjustedBounds();
    InitHints();
    InitCaptions();
    ActiveChanged();
    // Assigning the same source again re-reads the kind of its dataset, which may have been
    // attached after the source was set here. The change events fire for this too.
    SetDataSource(DataSource());
}

TDataSource *TzbvDBNavigator::GetDataSource() const
{
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

void TzbvDBNavigator::SetDataSource(TDataSource *Value)
{
    // The kind is taken first, so a dataset of another kind leaves the navigator as it was and
    // the first state computation already gates by the right kind.
    TDataSetType kind = fDataSetType;
    // A null source, or one without a dataset, leaves the previous kind in place.
    if (Value && Value->DataSet())
        kind = GetDataSetType(Value->DataSet());
    if (OnBeforeChangeDataSource)
        OnBeforeChangeDataSource(this);
    fDataSetType = kind;
    // The old source's connection has to go first; otherwise its later destruction would clear the
    // source set here.
    disconnect(m_sourceGone);
    FDataLink->SetDataSource(Value);
    ActiveChanged();
    if (Value)
        m_sourceGone =
            connect(Value, &QObject::destroyed, this, [this] { SetDataSource(nullptr); });
    // A filter dialog that was already created follows the navigator to the new source.
    if (fzbvFilterDialog)
        fzbvFilterDialog->SetDataSource(Value);
    if (OnAfterChangeDataSource)
        OnAfterChangeDataSource(this);
}

void TzbvDBNavigator::setButtonEnabled(TzbvNavigateBtn b, bool enabled)
{
    Buttons[size_t(b)]->setEnabled(enabled);
}

void TzbvDBNavigator::ActiveChanged()
{
    // On this path EditingChanged runs twice, once from inside DataChanged, so OnStateChange
    // handlers are called twice and must tolerate it. When inactive, all buttons go off and the
    // event is fired here, as CacheChanged is not reached.
    if (Enabled() && FDataLink && FDataLink->Active()) {
        DataChanged();
        EditingChanged();
        return;
    }
    for (TNavButton97 *b : Buttons)
        b->setEnabled(false);
    if (OnStateChange)
        OnStateChange(this);
}

void TzbvDBNavigator::DataChanged()
{
    const bool on = Enabled() && FDataLink->Active();
    TDataSet *ds = FDataLink->DataSet();
    // At the first record First and Prior are off, at the end Next and Last; an empty dataset is
    // at both ends and turns off all four.
    const bool up = on && ds && !ds->Bof();
    const bool down = on && ds && !ds->Eof();
    setButtonEnabled(nbFirst, up && enabledFlag(nbFirst));
    setButtonEnabled(nbPrior, up && enabledFlag(nbPrior));
    setButtonEnabled(nbNext, down && enabledFlag(nbNext));
    setButtonEnabled(nbLast, down && enabledFlag(nbLast));
    EditingChanged();
}

void TzbvDBNavigator::EditingChanged()
{
    const bool active = FDataLink->Active();
    TDataSet *ds = FDataLink->DataSet();
    const bool canModify = Enabled() && active && ds && ds->CanModify();
    const bool editing = FDataLink->Editing();
    // Both ends at once means there are no records: Delete goes off, while Insert stays possible.
    const bool bothEnds = ds && ds->Eof() && ds->Bof();
    setButtonEnabled(nbCount, active && enabledFlag(nbCount));
    bool del = enabledFlag(nbDelete) && active && !bothEnds && canModify;
    bool ins = enabledFlag(nbInsert) && active && canModify;
    bool edit = canModify && !editing && enabledFlag(nbEdit);
    setButtonEnabled(nbPost, canModify && editing && enabledFlag(nbPost));
    setButtonEnabled(nbCancel, canModify && editing && enabledFlag(nbCancel));
    // Datasets of this kind can also carry their own rights, which only ever narrow the rules
    // above. If the cast fails, the general rules stand.
    if (fDataSetType == dszbvCustomSQLDataset) {
        if (auto *rights = qobject_cast<TzbvCustomClientDataset *>(ds)) {
            del = del && rights->AllowDeletes();
            ins = ins && rights->AllowInserts();
            edit = edit && rights->AllowUpdates();
        }
    }
    setButtonEnabled(nbDelete, del);
    setButtonEnabled(nbInsert, ins);
    setButtonEnabled(nbEdit, edit);
    CacheChanged();
}

bool TzbvDBNavigator::CacheOK()
{
    // Only the client dataset kind can report pending changes here; any other kind, or no client
    // dataset at all, counts as having none.
    if (fDataSetType != dszbvClientDS)
        return true;
    TzbvClientDataSet *cds = GetClientDataSet(DataSource());
    return !(cds && cds->AnyChanged());
}

void TzbvDBNavigator::CacheChanged()
{
    const bool cacheOk = CacheOK();
    TDataSet *ds = FDataLink->DataSet();
    TzbvClientDataSet *cds = GetClientDataSet(DataSource());
    const bool client = cds != nullptr;
    const bool anyChanged = client && cds->AnyChanged();
    // Searching and filtering are held back while there are unapplied changes.
    setButtonEnabled(nbSearch, enabledFlag(nbSearch) && cacheOk);
    setButtonEnabled(nbFilter, enabledFlag(nbFilter) && cacheOk);
    // Clearing is allowed wherever filtering is: the flag of the filter button decides.
    setButtonEnabled(nbClearFilter,
                     enabledFlag(nbFilter) && cacheOk && ds && FilterListManager().FilterOn(ds));
    setButtonEnabled(nbLoadFilter, false);
    setButtonEnabled(nbChanged,
                     client && enabledFlag(nbChanged) && !cds->MasterSource() && !cacheOk);
    setButtonEnabled(nbRequery, FDataLink->Active() && enabledFlag(nbRequery));
    // Not offered while only the changed records are shown, even though there are changes to
    // apply.
    setButtonEnabled(nbApply,
                     client && enabledFlag(nbApply) && anyChanged && !cds->ShowingChanged());
    // Revert concerns the current record alone: pending changes elsewhere do not enable it while
    // this record is unmodified. The status is asked for only when the dataset is active.
    bool revert = false;
    if (client && anyChanged && cds->Active()) {
        const TUpdateStatus status = cds->UpdateStatus();
        revert = status == usModified || status == usInserted || status == usDeleted;
    }
    setButtonEnabled(nbRevert, revert && enabledFlag(nbRevert));
    // Offered while there is something to cancel: the described rule (only on a clean cache)
    // left the button enabled exactly when it could do nothing.
    setButtonEnabled(nbCancelAll, client && !cacheOk && enabledFlag(nbCancelAll));
    if (OnStateChange)
        OnStateChange(this);
}

TDataSet *TzbvDBNavigator::GetzbvCustomSQLDataSet(TDataSource *Source)
{
    // A missing dataset raises an exception, while a dataset of another kind gives null, so
    // callers must handle both outcomes.
    if (!Source || !Source->DataSet())
        throw Exception(zbvdbnav_messages::SDataSetNotAssigned);
    return fDataSetType == dszbvCustomSQLDataset ? Source->DataSet() : nullptr;
}

int TzbvDBNavigator::CountRecords()
{
    if (fDataSetType == dszbvCustomSQLDataset) {
        auto *sql = qobject_cast<TzbvCustomSQLDataset *>(GetzbvCustomSQLDataSet(DataSource()));
        // The dataset is known to exist at this point, because the call above would have thrown
        // without one.
        if (!sql)
            return DataSource()->DataSet()->RecordCount();
        return sql->Filtered() ? sql->RecordCount() : sql->GetSQLRecordCount();
    }
    TzbvClientDataSet *cds = GetClientDataSet(DataSource());
    // Any other dataset reports its own count, and a missing source or dataset counts as 0 instead
    // of raising an exception.
    if (!cds) {
        TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
        return ds ? ds->RecordCount() : 0;
    }
    return cds->Filtered() ? cds->RecordCount() : cds->GetSQLRecordCount();
}

void TzbvDBNavigator::CountClick()
{
    ShowMessage(zbvNavCountText(CountRecords()));
}

void TzbvDBNavigator::BtnClick(TzbvNavigateBtn Index)
{
    // The handler runs before the checks, and the source is read only afterwards. A handler can
    // therefore switch the source or disable the button, and the action below respects that.
    if (OnNavBtnClick)
        OnNavBtnClick(this, Index);
    TDataSource *source = DataSource();
    if (!source || source->State() == dsInactive || !Buttons[size_t(Index)]->OwnEnabled())
        return;
    TDataSet *ds = source->DataSet();
    switch (Index) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbDelete:
        // Any answer but OK leaves the record alone; with FConfirmDelete off it is deleted without
        // a question.
        if (FConfirmDelete && MessageDlg(zbvdbnav_messages::SDeleteRecordQuestion, mtConfirmation,
                                         mbOKCancel) != mrOk)
            return;
        ds->Delete();
        break;
    case nbCount:
        CountClick();
        break;
    case nbSearch:
    case nbLoadFilter:
        break;
    case nbFilter:
        // Created on first use and then kept. It belongs to the navigator's owner, or to the
        // navigator when there is none; later source changes reach it through SetDataSource.
        if (!fzbvFilterDialog) {
            QObject *owner = Owner() ? Owner() : this;
            fzbvFilterDialog = new TzbvFilterDialog(owner);
            fzbvFilterDialog->SetDataSource(source);
        }
        CacheChanged();
        fzbvFilterDialog->Execute();
        break;
    case nbClearFilter:
        if (fzbvFilterDialog)
            fzbvFilterDialog->DropFilter();
        CacheChanged();
        break;
    case nbChanged:
    case nbApply:
    case nbRequery:
    case nbRevert:
    case nbCancelAll: {
        // Requery works on any kind of dataset. The other four need a client dataset and do
        // nothing without one.
        TzbvClientDataSet *cds = fDataSetType == dszbvClientDS ? GetClientDataSet(source) : nullptr;
        if (Index == nbRequery)
            ds->Refresh();
        else if (cds) {
            if (Index == nbChanged) {
                // The button is a toggle: a second click returns from the changed records to the
                // normal view.
                if (cds->ShowingChanged())
                    cds->CancelShowChanged();
                else
                    cds->ShowChangedRecords();
            } else if (Index == nbApply)
                ApplyAllMDUpdates(cds, -1);
            else if (Index == nbRevert)
                cds->RevertRecord();
            else
                CancelAllMDUpdates(cds, true);
        }
        EditingChanged();
        break;
    }
    }
}

void TzbvDBNavigator::BtnMouseDown(TzbvNavigateBtn Index)
{
    const TzbvNavigateBtn old = FFocusedButton;
    // Set before the focus moves, because focusInEvent repaints whichever button is current at
    // that time.
    FFocusedButton = Index;
    if (TabStop() && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    } else if (hasFocus() && old != Index) {
        Buttons[size_t(old)]->update();
        Buttons[size_t(Index)]->update();
    }
}

void TzbvDBNavigator::keyPressEvent(QKeyEvent *event)
{
    const TzbvNavigateBtn old = FFocusedButton;
    switch (event->key()) {
    case Qt::Key_Space:
        // A click made this way goes through the same clicked signal as the mouse, and so through
        // BtnClick. A disabled button swallows the key.
        if (Buttons[size_t(old)]->OwnEnabled())
            Buttons[size_t(old)]->click();
        return;
    case Qt::Key_Left:
        // Steps over hidden buttons and stops at the ends without wrapping. With only 0, 2 and 5
        // visible, Left from 5 passes 4 and 3 and lands on 2; from 0 nothing changes. Disabled
        // buttons can still become current.
        for (int i = int(old) - 1; i >= 0; --i)
            if (FVisibleButtons.contains(TzbvNavigateBtn(i))) {
                FFocusedButton = TzbvNavigateBtn(i);
                break;
            }
        break;
    case Qt::Key_Right:
        for (int i = int(old) + 1; i < zbvNavButtonCount; ++i)
            if (FVisibleButtons.contains(TzbvNavigateBtn(i))) {
                FFocusedButton = TzbvNavigateBtn(i);
                break;
            }
        break;
    default:
        // Other keys go to the base class and skip the repaint below, as the current button has
        // not moved.
        TControl<QFrame>::keyPressEvent(event);
        return;
    }
    Buttons[size_t(old)]->update();
    Buttons[size_t(FFocusedButton)]->update();
}

void TzbvDBNavigator::focusInEvent(QFocusEvent *event)
{
    TControl<QFrame>::focusInEvent(event);
    Buttons[size_t(FFocusedButton)]->update();
}

void TzbvDBNavigator::focusOutEvent(QFocusEvent *event)
{
    TControl<QFrame>::focusOutEvent(event);
    // By now hasFocus is false, so this repaint removes the rectangle from the current button.
    Buttons[size_t(FFocusedButton)]->update();
}
