#include "controls/GetDualStringLists.h"

#include "controls/zbvDBGrid.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"

#include <QDropEvent>

TDualStringListDlg *DualStringListDlg = nullptr;

TDualStringListDlg::TDualStringListDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("DualStringListDlg"));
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
    SrcList = new TListBox(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->SetMultiSelect(true);
    SrcList->SetSorted(true);
    SrcList->SetBounds(8, 24, 164, 220);
    DstList = new TListBox(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->SetMultiSelect(true);
    DstList->SetBounds(232, 24, 164, 220);
    // Qt starts the drag; the drop itself is ours (see eventFilter), never Qt's own move.
    DstList->setDragEnabled(true);
    DstList->setDragDropMode(QAbstractItemView::DragDrop);
    DstList->setDefaultDropAction(Qt::CopyAction);
    DstList->viewport()->installEventFilter(this);
    DstList->installEventFilter(this);
    auto speed = [this](const QString &name, const QString &caption, int top) {
        auto *b = new TSpeedButton(this);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->SetBounds(188, top, 28, 26);
        return b;
    };
    IncludeBtn = speed(QStringLiteral("IncludeBtn"), QStringLiteral(">"), 32);
    IncAllBtn = speed(QStringLiteral("IncAllBtn"), QStringLiteral(">>"), 64);
    ExcludeBtn = speed(QStringLiteral("ExcludeBtn"), QStringLiteral("<"), 96);
    ExAllBtn = speed(QStringLiteral("ExAllBtn"), QStringLiteral("<<"), 128);
    UpBtn = speed(QStringLiteral("UpBtn"), QStringLiteral("\u25B2"), 176);
    DownBtn = speed(QStringLiteral("DownBtn"), QStringLiteral("\u25BC"), 208);
    UpBtn->SetLeft(400);
    DownBtn->SetLeft(400);
    UpBtn->SetWidth(18);
    DownBtn->SetWidth(18);
    auto button = [this](const QString &name, const QString &caption, int left, TModalResult r) {
        auto *b = new TButton(this);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->SetModalResult(r);
        b->SetBounds(left, 260, 75, 25);
        return b;
    };
    DefaultButton = button(QStringLiteral("DefaultButton"), QStringLiteral("Default"), 8, mrNone);
    DefaultButton->SetHint(QStringLiteral("Restore default fields and widths for grid"));
    OKBtn = button(QStringLiteral("OKBtn"), QStringLiteral("OK"), 160, mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = button(QStringLiteral("CancelBtn"), QStringLiteral("Cancel"), 240, mrCancel);
    CancelBtn->SetCancel(true);
    HelpBtn = button(QStringLiteral("HelpBtn"), QStringLiteral("Help"), 320, mrNone);

    IncludeBtn->OnClick = [this](TObject *s) { IncludeBtnClick(s); };
    ExcludeBtn->OnClick = [this](TObject *s) { ExcludeBtnClick(s); };
    IncAllBtn->OnClick = [this](TObject *s) { IncAllBtnClick(s); };
    ExAllBtn->OnClick = [this](TObject *s) { ExcAllBtnClick(s); };
    UpBtn->OnClick = [this](TObject *s) { UpBtnClick(s); };
    DownBtn->OnClick = [this](TObject *s) { DownBtnClick(s); };
    DefaultButton->OnClick = [this](TObject *s) { DefaultButtonClick(s); };
    SrcList->OnDblClick = [this](TObject *s) { IncludeBtnClick(s); };
    DstList->OnDblClick = [this](TObject *s) { ExcludeBtnClick(s); };
    connect(DstList, &QListWidget::currentRowChanged, this, [this] { SetButtons(); });
}

void TDualStringListDlg::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    SetUseSpecialScaling(true);
}

bool TDualStringListDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DstList) {
        // Up and down follow whether the destination list is the active control.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            QMetaObject::invokeMethod(this, [this] { SetButtons(); }, Qt::QueuedConnection);
        return false;
    }
    if (watched != DstList->viewport())
        return TScaledLibraryForm::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Dragging is allowed while the list is the active control and holds items.
        DstList->setDragEnabled(DstList->Count() > 0);
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        TObject *source = qobject_cast<TListBox *>(drop->source());
        const QPoint at = drop->position().toPoint();
        bool accept = false;
        DstListDragOver(DstList, source, at.x(), at.y(), accept);
        if (event->type() == QEvent::Drop && accept)
            DstListDragDrop(DstList, source, at.x(), at.y());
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

void TDualStringListDlg::DstListDragOver(TObject *Sender, TObject *Source, int, int, bool &Accept)
{
    Accept = Sender == DstList && Source == DstList && DstList->Count() > 0;
}

void TDualStringListDlg::DstListDragDrop(TObject *Sender, TObject *Source, int X, int Y)
{
    if (Sender != DstList || Source != DstList)
        return;
    QListWidgetItem *target = DstList->itemAt(X, Y);
    const int from = DstList->ItemIndex();
    if (!target || from < 0)
        return;
    const int to = DstList->row(target);
    if (to == from)
        return;
    DstList->insertItem(to, DstList->takeItem(from));
    DstList->clearSelection();
    DstList->SetSelected(to, true);
    DstList->setCurrentRow(to);
    SetButtons();
}

void TDualStringListDlg::MoveSelected(TListBox *List, TListBox *Items)
{
    for (int i = List->Count() - 1; i >= 0; --i)
        if (List->Selected(i)) {
            Items->AddItem(List->item(i)->text());
            delete List->takeItem(i);
        }
}

void TDualStringListDlg::IncludeBtnClick(TObject *)
{
    const int index = GetFirstSelection(SrcList);
    MoveSelected(SrcList, DstList);
    SetItem(SrcList, index);
}

void TDualStringListDlg::ExcludeBtnClick(TObject *)
{
    const int index = GetFirstSelection(DstList);
    MoveSelected(DstList, SrcList);
    SetItem(DstList, index);
}

void TDualStringListDlg::IncAllBtnClick(TObject *)
{
    while (SrcList->Count() > 0)
        DstList->AddItem(SrcList->takeItem(0)->text());
    SetItem(SrcList, 0);
}

void TDualStringListDlg::ExcAllBtnClick(TObject *)
{
    while (DstList->Count() > 0)
        SrcList->AddItem(DstList->takeItem(0)->text());
    SetItem(DstList, 0);
}

void TDualStringListDlg::UpBtnClick(TObject *)
{
    const int row = DstList->ItemIndex();
    if (row <= 0)
        return;
    DstList->insertItem(row - 1, DstList->takeItem(row));
    DstList->setCurrentRow(row - 1);
}

void TDualStringListDlg::DownBtnClick(TObject *)
{
    const int row = DstList->ItemIndex();
    if (row < 0 || row >= DstList->Count() - 1)
        return;
    DstList->insertItem(row + 1, DstList->takeItem(row));
    DstList->setCurrentRow(row + 1);
}

void TDualStringListDlg::DefaultButtonClick(TObject *Sender)
{
    IncAllBtnClick(Sender);
    if (SelectedGrid)
        SelectedGrid->GetDefaultFields(this);
    SetModalResult(mrYes);
}

int TDualStringListDlg::GetFirstSelection(TListBox *List)
{
    for (int i = 0; i < List->Count(); ++i)
        if (List->Selected(i))
            return i;
    return -1;
}

void TDualStringListDlg::SetItem(TListBox *List, int Index)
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

void TDualStringListDlg::SetButtons()
{
    const bool srcEmpty = SrcList->Count() == 0;
    const bool dstEmpty = DstList->Count() == 0;
    IncludeBtn->setEnabled(!srcEmpty);
    IncAllBtn->setEnabled(!srcEmpty);
    ExcludeBtn->setEnabled(!dstEmpty);
    ExAllBtn->setEnabled(!dstEmpty);
    const int row = DstList->ItemIndex();
    const bool active = DstList->hasFocus() || ActiveControl() == DstList;
    UpBtn->setEnabled(active && row > 0);
    DownBtn->setEnabled(active && row >= 0 && row < DstList->Count() - 1);
}
