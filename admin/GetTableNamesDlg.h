#pragma once

// "Choices Dialog": two lists with buttons that move chosen names between them. The caller fills
// SrcList and reads DstList after the dialog closes (the table export picks its tables here).

#include <QDialog>

class QListWidget;
class TButton;
class TListBox;

class TGetTableNamesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TGetTableNamesDlg(QWidget *parent = nullptr);

    /// ">": the selected source items, with their data, to the end of the destination.
    void IncludeBtnClick();
    /// "<": the selected destination items back to the source.
    void ExcludeBtnClick();
    /// ">>": every source item, in order.
    void IncAllBtnClick();
    /// "<<": every destination item.
    void ExAllBtnClick();
    /// Focuses `list` and selects the item at `index`, kept within the list.
    void SetItem(QListWidget *list, int index);
    /// ">" and ">>" while the source has items, "<" and "<<" while the destination has.
    void SetButtons();

    TListBox *SrcList; ///< sorted, multi-select
    TListBox *DstList; ///< unsorted, multi-select
    TButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExAllBtn;

private:
    void moveSelected(QListWidget *from, QListWidget *to);
    void moveAll(QListWidget *from, QListWidget *to);
};
