#pragma once

// The "Tasks" window: the tasks as a tree by kind, filtered by staff assignment and completion
// (processes/core/TaskList.h), and the "Edit Task" editor bound to its dataset.

#include "framework/DetailEntry.h"
#include "framework/Entry.h"
#include "processes/core/TaskList.h"

class TButton;
class TCheckBox;
class TDBCheckBox;
class TDBComboBox;
class TDBDateTimePicker;
class TDBEdit;
class TDBMemo;
class TDataSource;
class TPanel;
class TRadioGroup;
class TTreeNode;
class TTreeView;
class TzbvSQLDataSet;

class TTaskForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TTaskForm(QWidget *AOwner = nullptr);
    ~TTaskForm() override;

    /// Reloads the tasks (unless only refiltering) and rebuilds the tree.
    void BuildTree(bool reload);
    void RefreshBtnClick(TObject *Sender);
    void DetailsBtnClick(TObject *Sender);
    void NewBtnClick(TObject *Sender);
    void GoToBtnClick(TObject *Sender);
    void DeleteBtnClick(TObject *Sender);
    void UpdateButtons();
    /// The task of a node, or nullptr for a kind node.
    const processes::TaskRow *NodeTask(TTreeNode *node) const;
    /// Moves the dataset to the node's task; raises `error` when it is gone.
    void LocateTask(TTreeNode *node, const QString &error);

    TTreeView *TaskTree;
    TRadioGroup *StaffGroup;
    TCheckBox *IncludeCompletedBox;
    TCheckBox *ShowAllStaffBox;
    TButton *RefreshBtn;
    TButton *DetailsBtn;
    TButton *NewBtn;
    TButton *GoToBtn;
    TButton *DeleteBtn;
    TPanel *FilterPanel;
    TzbvSQLDataSet *TaskSDS;
    TDataSource *TaskDS;

    QString MyStaffCode;
    QString UserRole;
    QString MasterRole;
    processes::TaskRights Rights;
    /// Set while the editor opens, so that the activation that follows does not reload.
    bool InProcess = false;
    /// The tree as last built.
    std::vector<processes::TaskKindNode> Kinds;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    void FormActivate() override;

private:
    std::vector<processes::TaskRow> readTasks();
    std::vector<processes::TaskRow> m_tasks;
};

class TCustomTaskEditForm : public TDetailEntryForm
{
    Q_OBJECT

public:
    explicit TCustomTaskEditForm(QWidget *AOwner = nullptr);

    /// "Completed?" ticked while editing sets an empty completed date to now.
    void CompletedBoxClick(TObject *Sender);
    /// A completed date set or cleared while editing sets the flag to "T" or "F".
    void CompletedDateChange(TObject *Sender);
    /// The member, else directory, else grievance form at the task's record.
    virtual void GoToRelatedRecord();
    /// Called after each jump; nothing here.
    virtual void DoAdditionalGoTo();

    TDBEdit *TitleEdit;
    TDBMemo *DescriptionMemo;
    TDBComboBox *TypeCombo;
    TDBComboBox *StaffCombo;
    TDBComboBox *IssuedByCombo;
    TPanel *IssuedByPanel;
    TDBCheckBox *CompletedBox;
    TDBDateTimePicker *DueDatePicker;
    TDBDateTimePicker *CompletedDatePicker;
    TButton *GoToBtn;

protected:
    void FormShow(TObject *Sender) override;

private:
    bool m_inCompletedHandler = false;
};

class TTaskEditForm : public TCustomTaskEditForm
{
    Q_OBJECT
public:
    using TCustomTaskEditForm::TCustomTaskEditForm;
};

/// Registers the task windows by class name.
void InstallTaskForms();
