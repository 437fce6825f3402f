#pragma once

// "Edit Charges": flat-rate, date-range and case charges with their calcs, and a tree of every
// charge and its items. The calcs live on a hidden charge calculation form that is saved when
// the window closes. Opened by class name; no menu command reaches it.

#include "dues/setup/ChargeCalcCatalogue.h"
#include "dues/setup/ChargeSetupRules.h"
#include "dues/setup/zbvCalcDataset.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QSet>

class QButtonGroup;
class TChargeItemEditForm;
class TChargeTypeEditForm;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QTreeView;

class TCustomChargeEditForm : public TForm
{
    Q_OBJECT
public:
    enum Page { ConstantPage, RangePage, CasePage, AdvancedPage };

    explicit TCustomChargeEditForm(QWidget *AOwner = nullptr);

    /// The hidden calc form the three charge datasets name their calcs on.
    TChargeCalcCatalogue *CalcForm = nullptr;
    TzbvCalcDataset *ConstantChargeCalcDS = nullptr;
    TzbvCalcDataset *RangeChargeCalcDS = nullptr;
    TzbvCalcDataset *CaseChargeCalcDS = nullptr;
    TzbvCalcListDataset *RangeListDS = nullptr;
    TzbvCalcListDataset *CaseListDS = nullptr;
    QTableView *ConstantGrid = nullptr;
    QTableView *RangeGrid = nullptr;
    QTableView *RangeListGrid = nullptr;
    QTableView *CaseGrid = nullptr;
    QTableView *CaseListGrid = nullptr;
    QTreeView *ChargeTree = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *PostButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *NewChargeButton = nullptr;
    QPushButton *NewItemButton = nullptr;
    QPushButton *EditNodeButton = nullptr;

    /// Shows a page of "Type of Charge": the simple pages reopen their dataset, "Advanced"
    /// refreshes the charge tree.
    void ShowPage(Page page);
    Page CurrentPage() const { return m_page; }
    TzbvCalcDataset *PageDataset(Page page) const;
    QTableView *PageGrid(Page page) const;

    /// A new row on the current simple page, with a new calc; returns its row.
    int NewRow();
    /// Writes the pending new row of the current page (charge and item 1, one transaction), then
    /// the edited stored rows, and saves the calcs. A missing or wrong IO code of the new row
    /// raises its message and selects the IO code column.
    void PostNewRow();
    /// Deletes the current charge of the current page; an IO charge raises.
    void DeleteCurrentRow();
    /// The item number a new item under the tree's selected charge gets.
    int NewItemNumber() const;
    /// Opens the charge type editor (a charge node) or the charge item editor (an item node)
    /// for the tree's selected node; none without a selection.
    TForm *EditTreeNode();
    /// Opens the charge type editor on a new charge: active, date variable type "N".
    TChargeTypeEditForm *NewTreeCharge();
    /// Opens the charge item editor on a new item of the selected charge, numbered after its
    /// items, with a new constant calc; none without a selection.
    TChargeItemEditForm *NewTreeItem();
    /// Saves the calc form into CUSTOM_FORM.
    void SaveCalcForm();
    /// True while the constant grid refuses edits (an IO charge is current).
    bool ConstantGridReadOnly() const;

protected:
    void FormCreate() override;
    void FormClose(TCloseAction &Action) override;
    /// Checks a new row before it is written; the concrete form adds the IO code rule.
    virtual void checkNewRow(const chargesetup::ChargeRow &row) { Q_UNUSED(row); }

private:
    void refreshTree();
    void postEditedRows();
    QString selectedChargeCode() const;
    TChargeTypeEditForm *typeEditor();
    TChargeItemEditForm *itemEditor();
    void currentRowChanged(Page page, int row);
    void guarded(const std::function<void()> &action);

    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_types = nullptr;
    QStandardItemModel *m_treeModel = nullptr;
    Page m_page = ConstantPage;
    int m_newRow = -1;
    // Charge codes of stored rows edited since the last post.
    QSet<QString> m_edited;
    QPointer<TChargeTypeEditForm> m_typeEditor;
    QPointer<TChargeItemEditForm> m_itemEditor;
};

class TChargeEditForm : public TCustomChargeEditForm
{
    Q_OBJECT
public:
    explicit TChargeEditForm(QWidget *AOwner = nullptr) : TCustomChargeEditForm(AOwner) {}

protected:
    void checkNewRow(const chargesetup::ChargeRow &row) override;
};

/// Registers the charge editor by class name.
void RegisterChargeEditForms();
