#pragma once

// The "Reminders" window: the reminder tree of processes/core/ReminderTree.h, and the jump to
// the record a reminder names.

#include "framework/Entry.h"
#include "processes/core/ReminderTree.h"

class TButton;
class TTreeNode;
class TTreeView;

class TReminderForm : public TEntryForm
{
    Q_OBJECT

public:
    explicit TReminderForm(QWidget *AOwner = nullptr);
    ~TReminderForm() override;

    /// Rebuilds the tree; a broken reminder query is raised after the tree built before it.
    void RefreshBtnClick(TObject *Sender);
    /// Opens the selected reminder's form at its record.
    void EditBtnClick(TObject *Sender);
    /// Edit is enabled only while a reminder (a third-level node) is selected.
    void UpdateButtons();

    TTreeView *ReminderTree;
    TButton *RefreshBtn;
    TButton *EditBtn;

    QString CurrentRole;
    QString MasterRole;
    bool IsAdmin = false;
    /// The targets of the reminder nodes, by the index each node keeps.
    std::vector<processes::ReminderTarget> Targets;

protected:
    void FormCreate(TObject *Sender) override;
    void FormShow(TObject *Sender) override;
    /// The SQL of a reminder type: its query file's when it names one, else its text.
    virtual QString ReminderSQL(const QString &reminderQuery, const QString &queryFile);

private:
    void addNodes(TTreeNode *parent, const processes::ReminderNode &node);
};

/// Registers the reminder, reminder set-up and notice set-up windows by class name.
void InstallReminderForms();
