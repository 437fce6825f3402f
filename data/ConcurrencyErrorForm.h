#pragma once

// The two update-error dialogs: the conflict dialog of a self-updating dataset's post and the
// reconcile dialog of a batch apply. They only show their model (what rows, columns and
// actions there are is decided in the model) and hand back the user's choice.

#include "data/core/zbvConcurrency.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <vector>

namespace updateerror {

/// What both dialogs share; `Model` is TConcurrencyErrorModel or TReconcileErrorModel.
template <class Model> class UpdateErrorDialog : public QDialog
{
public:
    QLabel *Label1;
    QLabel *UpdateType;
    QLabel *Label3;
    QLabel *IconImage;
    QPlainTextEdit *ErrorMsg;
    QTableWidget *UpdateData;
    QGroupBox *ActionGroup;
    std::vector<QRadioButton *> ActionButtons;
    QCheckBox *ConflictsOnly;
    QCheckBox *ChangedOnly;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    Model &model() { return m_model; }
    /// Fills the grid from the model for the selected action and check boxes.
    void DisplayFieldValues();

protected:
    UpdateErrorDialog(Model &model, QWidget *parent, QString (*caption)(TReconcileAction));

private:
    void cellEdited(QTableWidgetItem *item);

    Model &m_model;
    std::vector<int> m_rowFields;
    bool m_filling = false;
};

} // namespace updateerror

/// The conflict dialog of a post that found changes of another user.
class TConcurrencyErrorForm : public updateerror::UpdateErrorDialog<TConcurrencyErrorModel>
{
public:
    explicit TConcurrencyErrorForm(TConcurrencyErrorModel &model, QWidget *parent = nullptr);
};

/// The default reconcile dialog of a batch apply.
class TzbvDefaultReconcileErrorForm : public updateerror::UpdateErrorDialog<TReconcileErrorModel>
{
public:
    explicit TzbvDefaultReconcileErrorForm(TReconcileErrorModel &model, QWidget *parent = nullptr);
};

/// Makes the two dialogs the way the data layer asks its update-error questions (the program
/// calls this at start-up; without it the questions go to the prompt service).
void InstallUpdateErrorDialogs();
