/*
 * Fills a grid from an in-memory dataset and turns key presses on it into searches and tick flips.
 * The caller loads rows with Clear and Append, calls Loaded to return to the first code, and reads
 * the ticks back through ForEachRow. Grid keys arrive through the event filter: KeyDown is offered
 * each one first, and printable characters it leaves go to KeyPress. The typed text is the
 * dialog's own string, held by reference. Timer1 gets no handler here; the dialog has to call
 * Pause when it fires.
 */
#include "framework/TickList.h"

#include "controls/zbvDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

#include <QKeyEvent>

const QString TTickList::DescriptionField = QStringLiteral("DESCRIPTION");
const QString TTickList::TickField = QStringLiteral("Is_Present");

namespace {

constexpr int CodeSize = 35;
constexpr int DescriptionSize = 50;
constexpr int SearchPause = 1300;

} // namespace

TTickList::TTickList(TForm *Dialog, const TTickListDesign &Design, QString &Search)
    : QObject(Dialog), FDesign(Design), FSearch(Search)
{
    Rows = new TClientDataSet(Dialog);
    Rows->setObjectName(Design.DataSetName);
    Rows->FieldDefs().Add(Design.CodeField, ftString, CodeSize);
    Rows->FieldDefs().Add(DescriptionField, ftString, DescriptionSize);
    Rows->FieldDefs().Add(TickField, ftBoolean, 0);
    for (const QString &flag : Design.HiddenFlags)
        Rows->FieldDefs().Add(flag, ftBoolean, 0);
    Rows->CreateDataSet();
    // The index keeps the rows in code order, which KeyPress relies on when it stops at the first
    // code not below the typed text.
    Rows->SetIndexFieldNames(Design.CodeField);
    Rows->FieldByName(Design.CodeField)->SetDisplayLabel(Design.CodeLabel);
    Rows->FieldByName(DescriptionField)->SetDisplayLabel(QStringLiteral("Description"));
    Rows->FieldByName(TickField)->SetDisplayLabel(Design.TickLabel);
    for (const QString &flag : Design.HiddenFlags)
        Rows->FieldByName(flag)->SetVisible(false);
    Source = new TDataSource(Dialog);
    Source->setObjectName(Design.SourceName);
    Source->SetDataSet(Rows);

    Grid = new TzbvDBGrid(Dialog);
    Grid->setObjectName(Design.GridName);
    Grid->SetBounds(8, 8, 404, 324);
    Grid->SetDataSource(Source);
    Grid->SetReadOnly(true);
    Grid->installEventFilter(this);

    OKBtn = new TBitBtn(Dialog);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->SetKind(bkOK);
    OKBtn->SetBounds(236, 344, 85, 27);
    CancelBtn = new TBitBtn(Dialog);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->SetKind(bkCancel);
    CancelBtn->SetBounds(327, 344, 85, 27);

    Timer1 = new TTimer(Dialog);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(SearchPause);
    FSearch.clear();
}

void TTickList::Clear()
{
    Rows->EmptyDataSet();
}

void TTickList::Append(const QString &Code, const QString &Description, bool Ticked,
                       const QList<bool> &Flags)
{
    Rows->Append();
    Rows->FieldByName(FDesign.CodeField)->SetAsString(Code);
    Rows->FieldByName(DescriptionField)->SetAsString(Description);
    Rows->FieldByName(TickField)->SetAsBoolean(Ticked);
    // The shorter list decides: surplus flags are dropped, and hidden columns without a flag are
    // not assigned.
    for (qsizetype i = 0; i < Flags.size() && i < FDesign.HiddenFlags.size(); ++i)
        Rows->FieldByName(FDesign.HiddenFlags.at(i))->SetAsBoolean(Flags.at(i));
    Rows->Post();
}

int TTickList::Loaded()
{
    Rows->First();
    return Rows->RecordCount();
}

void TTickList::ForEachRow(const std::function<void(TDataSet *Row)> &Visit) const
{
    // This is a position, not a key: a visitor that adds, deletes or reorders rows would make it
    // point at another row afterwards.
    const int current = Rows->RecNo();
    for (Rows->First(); !Rows->Eof(); Rows->Next())
        Visit(Rows);
    if (current > 0)
        Rows->SetRecNo(current);
}

void TTickList::KeyPress(QChar Key)
{
    if (Key == QLatin1Char('\r') || Key == QLatin1Char('\n') ||
        (FDesign.SpaceFlips && Key == QLatin1Char(' ') && FSearch.isEmpty()))
        return;
    // Restart the pause: only a pause after the last character starts a new search.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
    FSearch += Key;
    if (Rows->IsEmpty())
        return;
    // With codes A10, B20 and C30, typing "b" stops on B20, because "B20" compares above "b";
    // going on to "b3" stops on C30.
    for (Rows->First(); !Rows->Eof(); Rows->Next())
        if (Rows->FieldByName(FDesign.CodeField)
                ->AsString()
                .compare(FSearch, Qt::CaseInsensitive) >= 0)
            return;
    // All codes sort below the text, so the last row is the nearest one.
    Rows->Last();
}

bool TTickList::KeyDown(int Key)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter &&
        !(FDesign.SpaceFlips && Key == Qt::Key_Space))
        return false;
    // An empty list has nothing to flip, yet the key still counts as used and the search still
    // ends.
    if (!Rows->IsEmpty()) {
        TField *tick = Rows->FieldByName(TickField);
        Rows->Edit();
        tick->SetAsBoolean(!tick->AsBoolean());
        Rows->Post();
    }
    Pause();
    return true;
}

void TTickList::Pause()
{
    Timer1->SetEnabled(false);
    FSearch.clear();
}

void TTickList::SetTicked(const QString &Code, bool Ticked)
{
    // Locate moves to the row it finds, so a known code also becomes the current one; an unknown
    // code changes nothing.
    if (!Rows->Locate(FDesign.CodeField, Variant(Code)))
        return;
    Rows->Edit();
    Rows->FieldByName(TickField)->SetAsBoolean(Ticked);
    Rows->Post();
}

QString TTickList::CurrentCode() const
{
    return Rows->IsEmpty() ? QString() : Rows->FieldByName(FDesign.CodeField)->AsString();
}

bool TTickList::gridKey(QKeyEvent *Event)
{
    if (KeyDown(Event->key()))
        return true;
    const QString text = Event->text();
    // Keys without printable text, such as the arrows, and Ctrl or Alt combinations go on to the
    // grid, so its own navigation and shortcuts keep working.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    KeyPress(text.at(0));
    return true;
}

bool TTickList::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, so the grid does not act a second time on a key the list
    // has used.
    if (watched == Grid && event->type() == QEvent::KeyPress &&
        gridKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
