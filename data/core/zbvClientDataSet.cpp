/*
 * Provides two client datasets and the routines shared around them. One dataset checks user rights
 * before an insert, edit or delete and lets program code pass those checks for a single operation.
 * The other caches changes over a query found through its provider, colours the controls of a
 * changed row, and asks before a slow move or a close with unsaved changes. Testing, applying and
 * cancelling changes work on a whole master-detail tree: a member leads up to the top master, and
 * the walk then goes down through the detail lists. The rest are an owning list and small helpers.
 */
#include "data/core/zbvClientDataSet.h"

#include "data/core/rttlutil.h"
#include "platform/core/ScopeGuards.h"
#include "platform/core/SysUtils.h"
#include "platform/dataset/DataSource.h"

#include <QRandomGenerator>
#include <exception>

using namespace zbvcds_messages;

// Read only by the fallback through FormatDateTime. appendSqlDate writes the same layout by hand,
// so a change here has to be made there as well.
const QString InterbaseDateFormat = QStringLiteral("m/d/yyyy");
// nn stands for minutes, because mm means months in these formats.
const QString InterbaseTimeFormat = QStringLiteral("hh:nn:ss");

namespace {

// A function-local static exists from its first use, even when that comes from another unit's
// static initialisation. An empty function means there is no form to look at.
std::function<QObject *()> &activeFormProvider()
{
    static std::function<QObject *()> provider;
    return provider;
}

// Runs `body` with the dataset's controls disabled, enabling them again whatever happens.
void withControlsDisabled(TDataSet *dataSet, const std::function<void()> &body)
{
    const th::DisableControlsScope controls(dataSet);
    body();
}

// The top master of the tree holding `dataSet`; nullptr when a master on the way up is not a
// TzbvClientDataSet (such trees are left alone).
TzbvClientDataSet *topMaster(TDataSet *dataSet)
{
    // Null results when the dataset or a master is of another class, or when a master source has
    // no dataset. walkTree accepts null, so callers pass the result on untested. The chain of
    // masters must end somewhere, since a ring would keep this loop running.
    auto *ds = qobject_cast<TzbvClientDataSet *>(dataSet);
    while (ds && ds->MasterSource())
        ds = GetClientDataSet(ds->MasterSource());
    return ds;
}

// Depth first, in detail-list order, each dataset before its details.
bool walkTree(TzbvClientDataSet *ds, const std::function<bool(TzbvClientDataSet *)> &visit)
{
    // A detail of another class has been cast to null and ends here, so it is skipped together
    // with whatever hangs below it.
    if (!ds)
        return false;
    // True stops the whole walk, which lets a search end at its first hit. Visitors that must
    // reach the whole tree return false.
    if (visit(ds))
        return true;
    const TStringList &details = ds->GetDetailList();
    for (int i = 0; i < details.Count(); ++i) {
        auto *detail =
            qobject_cast<TzbvClientDataSet *>(static_cast<QObject *>(details.Objects(i)));
        if (walkTree(detail, visit))
            return true;
    }
    return false;
}

bool ownedBy(const QObject *control, const QObject *form)
{
    // The search starts at the parent, so a form does not count as owned by itself.
    for (const QObject *p = control->parent(); p; p = p->parent())
        if (p == form)
            return true;
    return false;
}

void resyncTree(TzbvClientDataSet *top)
{
    // Inactive datasets are passed over, but their details are still visited.
    walkTree(top, [](TzbvClientDataSet *ds) {
        if (ds->Active())
            ds->Resync();
        return false;
    });
}

} // namespace

// Passing an empty function switches the colouring off again.
void SetActiveFormProvider(std::function<QObject *()> provider)
{
    activeFormProvider() = std::move(provider);
}

// ---------------------------------------------------------------- TzbvCustomClientDataset

TzbvCustomClientDataset::TzbvCustomClientDataset(QObject *AOwner) : TClientDataSet(AOwner) {}

void TzbvCustomClientDataset::DoBeforeInsert()
{
    // The test comes before the inherited call, so a refused insert never reaches it. Abort leaves
    // by an exception and nothing after it runs.
    if (!FInsertOK)
        Abort();
    TClientDataSet::DoBeforeInsert();
}

void TzbvCustomClientDataset::DoBeforeEdit()
{
    // Only the start of an edit is checked, not the post. That is why CoderEdit can withdraw the
    // right as soon as Edit returns.
    if (!FUpdateOK)
        Abort();
    TClientDataSet::DoBeforeEdit();
}

void TzbvCustomClientDataset::DoBeforeDelete()
{
    if (!FDeleteOK)
        Abort();
    TClientDataSet::DoBeforeDelete();
}

void TzbvCustomClientDataset::DoBeforeOpen()
{
    TClientDataSet::DoBeforeOpen();
    // A detail reads its rows when the master asks for them.
    if (MasterSource())
        SetPacketRecords(0);
}

void TzbvCustomClientDataset::DoAfterPost()
{
    TClientDataSet::DoAfterPost();
    // asCoder sets this flag when it leaves a row open. It is cleared before SetReadOnly, which
    // can itself post a row and come back here; the second pass then finds nothing to do.
    if (m_readOnlyAfterEdit) {
        m_readOnlyAfterEdit = false;
        SetReadOnly(true);
    }
}

void TzbvCustomClientDataset::DoAfterCancel()
{
    TClientDataSet::DoAfterCancel();
    // Cancelling ends the coder's row just as posting does, so the postponed ReadOnly is put back
    // here too.
    if (m_readOnlyAfterEdit) {
        m_readOnlyAfterEdit = false;
        SetReadOnly(true);
    }
}

void TzbvCustomClientDataset::CheckFieldCompatibility(TField *field, TFieldDef &fieldDef)
{
    // A persistent field whose size differs from the column's still opens.
    fieldDef.Size = field->Size();
    TClientDataSet::CheckFieldCompatibility(field, fieldDef);
}

// Scope objects undo both changes even if the operation throws, and they unwind in reverse: the
// right is withdrawn first, then ReadOnly is dealt with. For example, with ReadOnly on and
// FInsertOK false, CoderInsert returns with FInsertOK false again but ReadOnly still off, until
// DoAfterPost or DoAfterCancel turns it on.
void TzbvCustomClientDataset::asCoder(bool &right, const std::function<void()> &operation)
{
    const bool oldReadOnly = ReadOnly();
    const th::ScopeGuard restoreReadOnly([this, oldReadOnly] {
        // Making the dataset read-only posts a pending row, so a row the coder has just begun
        // gets its ReadOnly back once it is posted or cancelled.
        if (oldReadOnly && IsEditing())
            m_readOnlyAfterEdit = true;
        else
            SetReadOnly(oldReadOnly);
    });
    SetReadOnly(false);
    const th::ValueRollback<bool> granted(right, true);
    operation();
}

void TzbvCustomClientDataset::CoderInsert()
{
    // The flag covers only the Insert call and its hooks; it is back to its former value before
    // the caller fills in the row.
    const th::ValueRollback<bool> inInsert(InCoderInsert, true);
    asCoder(FInsertOK, [this] { Insert(); });
}

void TzbvCustomClientDataset::CoderEdit()
{
    asCoder(FUpdateOK, [this] { Edit(); });
}

void TzbvCustomClientDataset::CoderDelete()
{
    asCoder(FDeleteOK, [this] { Delete(); });
}

void TzbvCustomClientDataset::CoderInsertRecord(const TVariantArray &Values)
{
    // Capturing Values by reference is sound because asCoder runs the operation before it returns.
    // InCoderInsert is not raised on this path.
    asCoder(FInsertOK, [&] { InsertRecord(Values); });
}

void TzbvCustomClientDataset::zbvApplyRange()
{
    // Leave the key-editing state first so the start buffer holds the typed values.
    if (State() == dsSetKey)
        SetState(dsBrowse);
    // With the start key copied to the end, the range shrinks to one key: a start of 42 gives 42
    // to 42.
    KeyBuffer(kiRangeEnd) = KeyBuffer(kiRangeStart);
    KeyBuffer(kiRangeStart).Modified = true;
    KeyBuffer(kiRangeEnd).Modified = true;
    ApplyRange();
}

// ---------------------------------------------------------------- TzbvClientDataSet

TzbvClientDataSet::TzbvClientDataSet(QObject *AOwner) : TClientDataSet(AOwner) {}

TzbvClientDataSet::~TzbvClientDataSet()
{
    m_destroying = true;
}

TzbvQuery *TzbvClientDataSet::fGetZBVQuery()
{
    // The cache is a QPointer, which turns null when the query is destroyed, so the next call
    // looks again. Failed lookups are not cached either, and a provider created later is still
    // found.
    if (fzbvQuery)
        return fzbvQuery;
    if (ProviderName().isEmpty())
        return nullptr;
    QObject *found = FindComponentIn(Owner(), ProviderName());
    if (!found)
        return nullptr;
    auto *provider = qobject_cast<TDataSetProvider *>(found);
    if (!provider)
        throw EInvalidCast(zbvcds_messages::SInvalidCast);
    TDataSet *source = provider->DataSet();
    // A source without a DoReset property, or one that has it but is not a TzbvQuery, leaves the
    // result null.
    if (source && PropertyAvailable(source, QStringLiteral("DoReset")))
        fzbvQuery = qobject_cast<TzbvQuery *>(source);
    return fzbvQuery;
}

int TzbvClientDataSet::GetSQLRecordCount()
{
    if (fShowingchanged)
        return RecordCount();
    if (TzbvQuery *q = fGetZBVQuery())
        return q->GetSQLRecordCount();
    return -1;
}

bool TzbvClientDataSet::AnyChanged()
{
    return AnyChangedREcords(this);
}

void TzbvClientDataSet::ShowChangedRecords()
{
    // Details cannot start this view themselves; their master makes them read-only along with
    // itself.
    if (MasterSource() || fShowingchanged)
        return;
    SetFetchOnDemand(false);
    // Each status has its own bit in the filter. An unmodified row matches none of these three and
    // disappears from view.
    SetStatusFilter(UpdateStatusBit(usModified) | UpdateStatusBit(usInserted) |
                    UpdateStatusBit(usDeleted));
    SetReadOnly(true);
    fShowingchanged = true;
    for (int i = 0; i < fDetailDataSets.Count(); ++i) {
        if (auto *detail = qobject_cast<TCustomClientDataSet *>(
                static_cast<QObject *>(fDetailDataSets.Objects(i)))) {
            detail->SetReadOnly(true);
            if (detail->Active())
                detail->Resync();
        }
    }
}

void TzbvClientDataSet::CancelShowChanged()
{
    if (!fShowingchanged)
        return;
    // Cleared before anything else because the Resync at the end calls this method again when no
    // changes are left. That inner call must find the flag off and return, or the two would call
    // each other without end.
    fShowingchanged = false;
    SetStatusFilter(0);
    for (int i = 0; i < fDetailDataSets.Count(); ++i) {
        if (auto *detail = qobject_cast<TCustomClientDataSet *>(
                static_cast<QObject *>(fDetailDataSets.Objects(i)))) {
            detail->SetReadOnly(false);
            if (detail->Active())
                detail->Resync();
        }
    }
    SetFetchOnDemand(true);
    SetReadOnly(false);
    if (Active())
        Resync();
}

void TzbvClientDataSet::Resync()
{
    TClientDataSet::Resync();
    // Once the last change has been applied or undone the filtered view would be empty, so it
    // switches itself off.
    if (fShowingchanged && ChangeCount() == 0)
        CancelShowChanged();
}

void TzbvClientDataSet::DataEvent(TDataEvent event, const void *info)
{
    // The inherited handling goes first, so that recolour reads the row status the event has led
    // to.
    TClientDataSet::DataEvent(event, info);
    if (event == deDataSetChange || event == deDataSetScroll || event == deUpdateState)
        recolour();
}

void TzbvClientDataSet::recolour()
{
    if (!Active() || m_destroying)
        return;
    // clNone stands for no highlight. It remains for an unmodified row and also for a changed row
    // whose style bit is off; both take the path that restores the original colours.
    TColor colour = clNone;
    switch (UpdateStatus()) {
    case usModified:
        if (fHighlight.testFlag(hsModify))
            colour = fHighlightColorModify;
        break;
    case usInserted:
        if (fHighlight.testFlag(hsInsert))
            colour = fHighlightColorInsert;
        break;
    case usDeleted:
        if (fHighlight.testFlag(hsDelete))
            colour = fHighlightColorDelete;
        break;
    default:
        break;
    }
    QObject *form = activeFormProvider() ? activeFormProvider()() : nullptr;
    if (!form)
        return;
    if (colour == clNone) {
        // Counting down keeps the remaining indexes valid while entries are deleted. Controls on
        // other forms stay listed until their own form is the active one.
        for (int i = fControlsChanged.Count() - 1; i >= 0; --i) {
            auto *control = static_cast<QObject *>(fControlsChanged.Objects(i));
            if (control && ownedBy(control, form)) {
                ChangeOrdProperty(control, QStringLiteral("color"), fControlsChanged[i].toInt());
                fControlsChanged.Delete(i);
            }
        }
        return;
    }
    const QList<QObject *> controls = form->findChildren<QObject *>();
    for (QObject *control : controls) {
        // Controls are recognised by their property names rather than by class, so a new
        // data-aware control takes part once it has both properties.
        if (!PropertyAvailable(control, QStringLiteral("Datafield")) ||
            !PropertyAvailable(control, QStringLiteral("DataSource")))
            continue;
        QObject *source = nullptr;
        GetObjectProperty(control, QStringLiteral("DataSource"), source);
        auto *dataSource = qobject_cast<TDataSource *>(source);
        if (!dataSource || dataSource->DataSet() != this)
            continue;
        // The original colour is recorded only the first time. Going from a modified row straight
        // to an inserted one finds the control already listed; recording again would store the
        // highlight as the original.
        if (fControlsChanged.IndexOfObject(control) < 0) {
            int original = 0;
            if (!GetOrdProperty(control, QStringLiteral("Color"), original))
                continue;
            fControlsChanged.AddObject(QString::number(original), control);
        }
        ChangeOrdProperty(control, QStringLiteral("Color"), colour);
    }
}

void TzbvClientDataSet::notifyMaster()
{
    // The AutoIntKey property marks masters of this dataset's kind. For them the event also runs
    // recolour, so the master's highlight follows a change in its details.
    TDataSource *master = MasterSource();
    if (master && master->DataSet() &&
        PropertyAvailable(master->DataSet(), QStringLiteral("AutoIntKey")))
        master->DataSet()->DataEvent(deDataSetChange);
}

void TzbvClientDataSet::DoAfterDelete()
{
    TClientDataSet::DoAfterDelete();
    notifyMaster();
}

void TzbvClientDataSet::DoBeforeInsert()
{
    // A row still being inserted is posted before the next one begins, so its hooks, including a
    // possible apply, run first.
    if (State() == dsInsert)
        Post();
    TClientDataSet::DoBeforeInsert();
}

void TzbvClientDataSet::DoAfterInsert()
{
    TClientDataSet::DoAfterInsert();
    if (!fAutoIntKey)
        return;
    // The generated key needs a query with exactly one unique field. The value drawn lies between
    // 0 and 2147483646 and so fits an int.
    TzbvQuery *q = fGetZBVQuery();
    if (!q || q->UniqueFieldNames().Count() != 1)
        return;
    // No test against the table: a collision surfaces as a key violation when applied.
    if (TField *key = FindField(q->UniqueFieldNames()[0]))
        key->SetAsInteger(int(QRandomGenerator::global()->bounded(2147483647)));
}

void TzbvClientDataSet::DoAfterPost()
{
    TClientDataSet::DoAfterPost();
    notifyMaster();
    TzbvQuery *q = fGetZBVQuery();
    // A search that leaves a single row is applied at once, even with fUpdateOnPost off. The call
    // covers the whole tree, not just this dataset.
    if (fUpdateOnPost || (q && q->SearchOn() && RecordCount() == 1))
        ApplyAllMDUpdates(this, -1);
}

void TzbvClientDataSet::DoBeforeOpen()
{
    // The provider is found by name when none was given.
    if (!Provider() && !ProviderName().isEmpty())
        if (auto *p = qobject_cast<TDataSetProvider *>(FindComponentIn(Owner(), ProviderName())))
            SetProvider(p);
    // The query can veto the opening through its own DoNotOpen, which is separate from this
    // dataset's member of the same name.
    TzbvQuery *q = fGetZBVQuery();
    if (q && q->DoNotOpen)
        Abort();
    // The field check runs once per dataset object; clear CheckedFieldObjects to have it repeated
    // at the next open.
    if (!CheckedFieldObjects) {
        if (!DefaultFields() || DoNotOpen) {
            InitFieldDefs();
            // Deleting a field shortens the list, so the loop runs from the end.
            for (int i = Fields().Count() - 1; i >= 0; --i) {
                TField *f = Fields()[i];
                // Only data and aggregate fields can be stale. Calculated and lookup fields have
                // no column to be found and are kept.
                const bool stale = (f->FieldKind() == fkData || f->FieldKind() == fkAggregate) &&
                                   !FieldDefs().Find(f->FieldName());
                if (DoNotOpen || stale)
                    delete f;
            }
        }
        CheckedFieldObjects = true;
    }
    TClientDataSet::DoBeforeOpen();
}

void TzbvClientDataSet::DoBeforeClose()
{
    if (!m_destroying && Active() && ChangeCount() > 0) {
        if (std::uncaught_exceptions() > 0) {
            MessageDlg(SChangesLost, mtError, mbOK);
            Abort();
        }
        // Cancel aborts by exception, so the dataset stays open and control does not run on into
        // the Yes case. No goes on to close without applying.
        switch (MessageDlg(SSaveChanges, mtWarning, mbYesNoCancel)) {
        case mrCancel:
            Abort();
        case mrYes:
            if (fGetZBVQuery())
                ApplyAllMDUpdates(this, -1);
            break;
        default:
            break;
        }
    }
    TClientDataSet::DoBeforeClose();
}

void TzbvClientDataSet::InternalLast()
{
    const int count = GetSQLRecordCount();
    bool goAhead = true;
    // With the default limit of 500, a count of 500 moves without a question and 501 asks. An
    // unknown count of -1 does not ask either.
    if (count > fScrollRecordLimit) {
        QString text = SSlowMove;
        text.replace(QStringLiteral("%s"), QString::number(count));
        goAhead = DefMessageDlg(SSlowMoveCaption, text, mtWarning, 0, mrNo, mbYesNo) == mrYes;
    }
    if (goAhead) {
        TClientDataSet::InternalLast();
        return;
    }
    // Refused: the after-scroll step comes back here.
    fLastPos = GetBookmark();
    fCancelLastFlag = true;
}

void TzbvClientDataSet::DoAfterScroll()
{
    TClientDataSet::DoAfterScroll();
    if (!fCancelLastFlag)
        return;
    // Cleared before the moves below, so a scroll event they raise finds the flag off and does not
    // start over.
    fCancelLastFlag = false;
    const TBookmark back = fLastPos;
    withControlsDisabled(this, [&] {
        Prior();
        if (!back.isEmpty() && BookmarkValid(back))
            GotoBookmark(back);
    });
}

// ---------------------------------------------------------------- TzbvOwnedCollection

TzbvOwnedCollection::~TzbvOwnedCollection()
{
    Clear();
}

TzbvCollectionItem *TzbvOwnedCollection::Add(std::unique_ptr<TzbvCollectionItem> item)
{
    // The returned pointer stays valid while the list grows, since only the owning pointers move,
    // and ends with Delete, Clear or the collection.
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TzbvOwnedCollection::Delete(int index)
{
    // The index must lie in 0 to Count() - 1; it is not checked here. Later items move down by
    // one.
    m_items.erase(m_items.begin() + index);
}

void TzbvOwnedCollection::Clear()
{
    // Popping one by one fixes the order of destruction, which the vector's own clear does not
    // promise.
    while (!m_items.empty())
        m_items.pop_back();
}

// ---------------------------------------------------------------- shared routines

TzbvClientDataSet *GetClientDataSet(TDataSource *aDataSource)
{
    return aDataSource ? qobject_cast<TzbvClientDataSet *>(aDataSource->DataSet()) : nullptr;
}

bool AnyChangedREcords(TDataSet *DataSet)
{
    return walkTree(topMaster(DataSet),
                    [](TzbvClientDataSet *ds) { return ds->Active() && ds->ChangeCount() > 0; });
}

bool ApplyAllMDUpdates(TDataSet *DataSet, int ErrorMax)
{
    if (!AnyChangedREcords(DataSet))
        return true;
    TzbvClientDataSet *top = topMaster(DataSet);
    // A master's changes go out before those of its details, so a new master row is sent ahead of
    // the rows that refer to it.
    walkTree(top, [ErrorMax](TzbvClientDataSet *ds) {
        if (ds->Active())
            withControlsDisabled(ds, [&] {
                // The changed-records view must end first, as it keeps the dataset read-only and
                // filtered.
                ds->CancelShowChanged();
                ds->ApplyUpdates(ErrorMax);
            });
        return false;
    });
    if (!AnyChangedREcords(DataSet))
        resyncTree(top);
    return false;
}

bool CancelAllMDUpdates(TDataSet *DataSet, bool Verify)
{
    // The question comes before the test for changes, so with Verify it appears even when nothing
    // is cached.
    if (Verify && MessageDlg(SCancelAllChanges, mtWarning, mbYesNo) != mrYes)
        return false;
    if (!AnyChangedREcords(DataSet))
        return true;
    TzbvClientDataSet *top = topMaster(DataSet);
    walkTree(top, [](TzbvClientDataSet *ds) {
        if (ds->Active())
            withControlsDisabled(ds, [&] {
                ds->CancelShowChanged();
                ds->CancelUpdates();
            });
        return false;
    });
    if (!AnyChangedREcords(DataSet))
        resyncTree(top);
    return false;
}

TModalResult DefMessageDlg(const QString &aCaption, const QString &Msg, TMsgDlgType DlgType,
                           int HelpCtx, TModalResult DefButton, TMsgDlgButtons Buttons)
{
    Q_UNUSED(HelpCtx); // no help system
    TMsgDlgBtn defaultButton = TMsgDlgBtn(0);
    // Each of the twelve button bits is tried in turn. With mbYesNo and mrNo the Yes bit fails the
    // comparison and the No bit is taken; if none matches, the value 0 is passed on.
    for (int bit = 0; bit < 12; ++bit) {
        const auto button = TMsgDlgBtn(1 << bit);
        if (Buttons.testFlag(button) && ModalResultOf(button) == DefButton) {
            defaultButton = button;
            break;
        }
    }
    return Prompts().messageDlg(aCaption, Msg, DlgType, Buttons, defaultButton);
}

TQuery *CreateQuery(QObject *Owner, bool Live, const QString &DatabaseName, const QString &SQLText)
{
    // The query is only set up here; opening or executing it is left to the caller.
    auto *q = new TQuery(Owner);
    q->SetRequestLive(Live);
    q->SQL().SetText(SQLText);
    q->SetDatabaseName(DatabaseName);
    return q;
}

QString GetTableNameFromOrigin(const QString &Origin)
{
    // The first dot splits the name: CUST.NAME gives CUST here and NAME in GetFieldNameFromOrigin.
    // Without a dot both return the whole text.
    const int dot = int(Origin.indexOf(u'.'));
    return dot < 0 ? Origin : Origin.left(dot);
}

QString GetFieldNameFromOrigin(const QString &Origin)
{
    const int dot = int(Origin.indexOf(u'.'));
    return dot < 0 ? Origin : Origin.mid(dot + 1);
}

namespace {
// Made once: writers format a date for every row they write.
const TFormatSettings &sqlFormatSettings()
{
    static const TFormatSettings settings = [] {
        TFormatSettings s;
        // FormatDateTime replaces / and : in a format by these separators, so fixing them keeps
        // regional settings out of the SQL text.
        s.DateSeparator = u'/';
        s.TimeSeparator = u':';
        return s;
    }();
    return settings;
}

/// `value` in decimal, zero-padded to `width` digits (value >= 0).
void appendDigits(QString &out, int value, int width)
{
    char digits[12];
    int n = 0;
    // Digits are collected from the lowest up and written out backwards. For 7 with width 2 the
    // buffer holds 7, then the padding 0, and the output is 07. Running the body at least once
    // makes 0 come out as a digit.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width)
        digits[n++] = '0';
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

/// The SQL date literals are written directly rather than through FormatDateTime, which reads
/// its format on every call: the writer spells every date of every row it writes. The same
/// digits as the formats; years outside 1..9999 are left to FormatDateTime.
bool appendSqlDate(QString &out, const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // An invalid date yields year 0 and is turned away here too, before anything has been
    // appended.
    if (year < 1 || year > 9999)
        return false;
    // Month and day carry no leading zero and the year has four digits: 5 March 2024 becomes
    // 3/5/2024.
    appendDigits(out, month, 1);
    out += u'/';
    appendDigits(out, day, 1);
    out += u'/';
    appendDigits(out, year, 4);
    return true;
}

} // namespace

QString MakeInterbaseDateString(TDateTime dt)
{
    QString text;
    text.reserve(10);
    if (appendSqlDate(text, dt.toDate()))
        return text;
    return FormatDateTime(InterbaseDateFormat, dt, sqlFormatSettings());
}

QString MakeInterbaseDateTimeString(TDateTime dt)
{
    QString text;
    text.reserve(19);
    if (appendSqlDate(text, dt.toDate())) {
        const QTime time = dt.toTime();
        // Fractions of a second are not looked at, so half a second past midnight still gives the
        // date alone.
        if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) {
            text += u' ';
            appendDigits(text, time.hour(), 2);
            text += u':';
            appendDigits(text, time.minute(), 2);
            text += u':';
            appendDigits(text, time.second(), 2);
        }
        return text;
    }
    static const QString format = InterbaseDateFormat + u' ' + InterbaseTimeFormat;
    text = FormatDateTime(format, dt, sqlFormatSettings());
    // The fallback formats the time first and then strips midnight, to agree with the direct path
    // above.
    text.remove(QStringLiteral(" 00:00:00"));
    return text;
}

bool IsBitSet(int Source, quint8 Bit)
{
    // The bit number wraps at 32, so 33 tests bit 1. For Source 6 and Bit 1 the mask is 2, and 6 &
    // 2 is above zero.
    const qint32 mask = qint32(quint32(1) << (Bit & 31));
    return (Source & mask) > 0;
}

void CCSetBit(int &Source, quint8 Bit)
{
    // The shift is done unsigned so that bit 31 is well defined.
    Source = int(quint32(Source) | (quint32(1) << (Bit & 31)));
}

bool TestFieldsEqual(TField *Field1, TField *Field2)
{
    if (!Field1 || !Field2)
        return false;
    if (Field1->IsBlob() || Field2->IsBlob()) {
        auto *memo1 = qobject_cast<TMemoField *>(Field1);
        auto *memo2 = qobject_cast<TMemoField *>(Field2);
        if (memo1 && memo2)
            return memo1->AsString() == memo2->AsString();
        return true;
    }
    // Nulls are settled before values are compared, so a null and an empty string count as
    // different.
    if (Field1->IsNull() || Field2->IsNull())
        return Field1->IsNull() == Field2->IsNull();
    return Field1->Value() == Field2->Value();
}
