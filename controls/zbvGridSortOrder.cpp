#include "controls/zbvGridSortOrder.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QDropEvent>

TGridSortOrderDlg *GridSortOrderDlg = nullptr;

TGridSortOrderDlg::TGridSortOrderDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("GridSortOrderDlg"));
    SetCaption(QStringLiteral("Choices Dialog"));
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(420);
    SetClientHeight(300);
    auto label = [this](const QString &name, const QString &caption, int left) {
        auto *l = new TLabel(this);
        l->setObjectName(name);
        l->SetCaption(caption);
        l->move(left, 8);
        return l;
    };
    SrcLabel = label(QStringLiteral("SrcLabel"), QStringLiteral("Source List:"), 8);
    DstLabel = label(QStringLiteral("DstLabel"), QStringLiteral("Destination List:"), 232);
    auto list = [this](const QString &name, int left) {
        auto *l = new TListBox(this);
        l->setObjectName(name);
        l->SetMultiSelect(true);
        l->SetBounds(left, 24, 164, 220);
        // Drags start automatically; the drop is ours (see eventFilter), never Qt's own move.
        l->setDragEnabled(true);
        l->setDragDropMode(QAbstractItemView::DragDrop);
        l->setDefaultDropAction(Qt::CopyAction);
        l->viewport()->installEventFilter(this);
        return l;
    };
    SrcList = list(QStringLiteral("SrcList"), 8);
    SrcList->SetSorted(true);
    DstList = list(QStringLiteral("DstList"), 232);
    auto speed = [this](const QString &name, const QString &caption, int left, int top) {
        auto *b = new TSpeedButton(this);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->SetBounds(left, top, 28, 26);
        return b;
    };
    IncludeBtn = speed(QStringLiteral("IncludeBtn"), QStringLiteral(">"), 188, 32);
    IncAllBtn = speed(QStringLiteral("IncAllBtn"), QStringLiteral(">>"), 188, 64);
    ExcludeBtn = speed(QStringLiteral("ExcludeBtn"), QStringLiteral("<"), 188, 96);
    ExAllBtn = speed(QStringLiteral("ExAllBtn"), QStringLiteral("<<"), 188, 128);
    UpSpeedButton = speed(QStringLiteral("UpSpeedButton"), QStringLiteral("\u25B2"), 398, 96);
    DownBUtton = speed(QStringLiteral("DownBUtton"), QStringLiteral("\u25BC"), 398, 128);
    UpSpeedButton->SetWidth(18);
    DownBUtton->SetWidth(18);
    auto button = [this](const QString &name, const QString &caption, int left, TModalResult r) {
        auto *b = new TButton(this);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->SetModalResult(r);
        b->SetBounds(left, 260, 75, 25);
        return b;
    };
    OKBtn = button(QStringLiteral("OKBtn"), QStringLiteral("OK"), 240, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = button(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 320, mrCancel);
    CancelBtn->SetCancel(true);

    IncludeBtn->OnClick = [this](TObject *s) { IncludeBtnClick(s); };
    ExcludeBtn->OnClick = [this](TObject *s) { ExcludeBtnClick(s); };
    IncAllBtn->OnClick = [this](TObject *s) { IncAllBtnClick(s); };
    ExAllBtn->OnClick = [this](TObject *s) { ExcAllBtnClick(s); };
    UpSpeedButton->OnClick = [this](TObject *s) { UpSpeedButtonClick(s); };
    DownBUtton->OnClick = [this](TObject *s) { DownBUttonClick(s); };
}

void TGridSortOrderDlg::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    SetUseSpecialScaling(true);
}

bool TGridSortOrderDlg::eventFilter(QObject *watched, QEvent *event)
{
    TListBox *list = watched == SrcList->viewport() ? SrcList
        : watched == DstList->viewport()            ? DstList
                                                    : nullptr;
    if (!list)
        return TScaledLibraryForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListStartDrag(list);
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        TObject *source = qobject_cast<TListBox *>(drop->source());
        const QPoint at = drop->position().toPoint();
        bool accept = false;
        if (list == DstList)
            DstListDragOver(list, source, at.x(), at.y(), accept);
        if (event->type() == QEvent::Drop && accept)
            RunGuarded(this, [&] { DstListDragDrop(list, source, at.x(), at.y()); });
        // The lists' own drop handling would copy the item: the drop is always ours.
        drop->setDropAction(Qt::CopyAction);
        if (accept)
            drop->accept();
        else
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

void TGridSortOrderDlg::ListStartDrag(TObject *Sender)
{
    DragSource = Sender;
}

void TGridSortOrderDlg::DstListDragOver(TObject *Sender, TObject *Source, int, int, bool &Accept)
{
    Accept = Sender == DstList && Source == SrcList && SrcList->SelCount() > 0;
}

void TGridSortOrderDlg::DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y)
{
    if (Sender != DstList || Source != SrcList)
        return;
    QListWidgetItem *target = DstList->itemAt(X, Y);
    int place = target ? DstList->row(target) : DstList->Count();
    const int first = DstList->Count();
    MoveSelected(SrcList, DstList);
    const int moved = DstList->Count() - first;
    DstList->clearSelection();
    for (int i = 0; i < moved; ++i) {
        QListWidgetItem *item = DstList->takeItem(first + i);
        DstList->insertItem(place + i, item);
        item->setSelected(true);
    }
    if (moved > 0)
        DstList->setCurrentRow(place);
    SetButtons();
}

void TGridSortOrderDlg::MoveSelected(TListBox *List, TListBox *Items)
{
    for (int i = List->Count() - 1; i >= 0; --i)
        if (List->Selected(i))
            Items->addItem(List->takeItem(i));
}

void TGridSortOrderDlg::IncludeBtnClick(TObject *)
{
    const int index = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, index);
}

void TGridSortOrderDlg::ExcludeBtnClick(TObject *)
{
    const int index = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, index);
}

void TGridSortOrderDlg::IncAllBtnClick(TObject *)
{
    while (SrcList->Count() > 0)
        DstList->addItem(SrcList->takeItem(0));
    SetItem(SrcList, 0);
}

void TGridSortOrderDlg::ExcAllBtnClick(TObject *)
{
    while (DstList->Count() > 0)
        SrcList->addItem(DstList->takeItem(0));
    SetItem(DstList, 0);
}

void TGridSortOrderDlg::UpSpeedButtonClick(TObject *)
{
    const int row = GetFirstSelection(DstList);
    if (row <= 0)
        return;
    QListWidgetItem *item = DstList->takeItem(row);
    DstList->insertItem(row - 1, item);
    DstList->clearSelection();
    item->setSelected(true);
    DstList->setCurrentItem(item);
}

void TGridSortOrderDlg::DownBUttonClick(TObject *)
{
    const int row = GetFirstSelection(DstList);
    if (row < 0 || row >= DstList->Count() - 1)
        return;
    QListWidgetItem *item = DstList->takeItem(row);
    DstList->insertItem(row + 1, item);
    DstList->clearSelection();
    item->setSelected(true);
    DstList->setCurrentItem(item);
}

int TGridSortOrderDlg::GetFirstSelection(TListBox *List)
{
    for (int i = 0; i < List->Count(); ++i)
        if (List->Selected(i))
            return i;
    return -1;
}

void TGridSortOrderDlg::SetItem(TListBox *List, int Index)
{
    List->setFocus(Qt::OtherFocusReason);
    const int last = List->Count() - 1;
    if (last >= 0) {
        const int index = std::clamp(Index < 0 ? 0 : Index, 0, last);
        List->clearSelection();
        List->SetSelected(index, true);
        List->setCurrentRow(index);
    }
    SetButtons();
}

void TGridSortOrderDlg::SetButtons()
{
    const bool srcEmpty = SrcList->Count() == 0;
    const bool dstEmpty = DstList->Count() == 0;
    IncludeBtn->setEnabled(!srcEmpty);
    IncAllBtn->setEnabled(!srcEmpty);
    ExcludeBtn->setEnabled(!dstEmpty);
    ExAllBtn->setEnabled(!dstEmpty);
}
