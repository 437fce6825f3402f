/*
 * Builds a two-list chooser in code and moves items by taking each one out of one list widget and
 * adding that same item to the other. Each move button ends up in one of two movers, and both
 * finish in SetItem, which picks a new row in the list that lost items and then has SetButtons set
 * the buttons from the item counts. That chain keeps focus, selection and button state in step
 * after a move.
 */
#include "admin/GetTableNamesDlg.h"

#include "platform/ui/StdCtrls.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
template <class T> T *named(QWidget *parent, const char *name)
{
    auto *c = new T(parent);
    c->setObjectName(QLatin1String(name));
    return c;
}
} // namespace

TGetTableNamesDlg::TGetTableNamesDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GetTableNamesDlg"));
    setWindowTitle(QStringLiteral("Choices Dialog"));
    SrcList = named<TListBox>(this, "SrcList");
    SrcList->setSortingEnabled(true);
    DstList = named<TListBox>(this, "DstList");
    for (TListBox *list : {SrcList, DstList})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IncludeBtn = named<TButton>(this, "IncludeBtn");
    IncAllBtn = named<TButton>(this, "IncAllBtn");
    ExcludeBtn = named<TButton>(this, "ExcludeBtn");
    ExAllBtn = named<TButton>(this, "ExAllBtn");
    IncludeBtn->SetCaption(QStringLiteral(">"));
    IncAllBtn->SetCaption(QStringLiteral(">>"));
    ExcludeBtn->SetCaption(QStringLiteral("<"));
    ExAllBtn->SetCaption(QStringLiteral("<<"));
    // The destination starts empty, so there is nothing to move back yet. The include buttons stay
    // enabled, so a caller that fills SrcList needs no SetButtons call before showing the dialog.
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Source List:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Destination List:"), this), 0, 2);
    grid->addWidget(SrcList, 1, 0);
    auto *middle = new QVBoxLayout;
    for (TButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        middle->addWidget(b);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(DstList, 1, 2);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 2, 0, 1, 3);

    IncludeBtn->OnClick = [this](TObject *) { IncludeBtnClick(); };
    IncAllBtn->OnClick = [this](TObject *) { IncAllBtnClick(); };
    ExcludeBtn->OnClick = [this](TObject *) { ExcludeBtnClick(); };
    ExAllBtn->OnClick = [this](TObject *) { ExAllBtnClick(); };
}

void TGetTableNamesDlg::moveSelected(QListWidget *from, QListWidget *to)
{
    std::vector<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (from->item(i)->isSelected())
            rows.push_back(i);
    // Kept so that SetItem can select near the place the items left. With rows 2 and 3 of four
    // selected, first is 2, two items remain and SetItem settles on row 1.
    const int first = rows.empty() ? -1 : rows.front();
    // From the last to the first, each appended to the destination as it leaves the source.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        to->addItem(from->takeItem(*it));
    SetItem(from, first);
}

void TGetTableNamesDlg::moveAll(QListWidget *from, QListWidget *to)
{
    // Row 0 is taken each time because the later rows move up, which hands the items over in list
    // order. The two lists must differ, or the count would never reach zero.
    while (from->count() > 0)
        to->addItem(from->takeItem(0));
    SetItem(from, 0);
}

void TGetTableNamesDlg::IncludeBtnClick()
{
    moveSelected(SrcList, DstList);
}

void TGetTableNamesDlg::ExcludeBtnClick()
{
    moveSelected(DstList, SrcList);
}

void TGetTableNamesDlg::IncAllBtnClick()
{
    moveAll(SrcList, DstList);
}

void TGetTableNamesDlg::ExAllBtnClick()
{
    moveAll(DstList, SrcList);
}

void TGetTableNamesDlg::SetItem(QListWidget *list, int index)
{
    list->setFocus();
    // The upper bound is applied last, so an empty list gives -1 and selects nothing, while an
    // index of -1 on a filled list gives row 0.
    const int at = std::min(std::max(index, 0), list->count() - 1);
    list->clearSelection();
    if (at >= 0) {
        list->setCurrentRow(at);
        list->item(at)->setSelected(true);
    }
    SetButtons();
}

void TGetTableNamesDlg::SetButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}
