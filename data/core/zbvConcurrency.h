#pragma once

// What happens when a post finds that another user changed the row meanwhile: the decision,
// and the content of the conflict question (its rows, columns and offered actions) kept out of
// any widget so that the dialog only shows it and the tests can answer it.

#include "data/core/zbvTableList.h"
#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TzbvSQLDataSet;

namespace concurrency_messages {
inline const QString SRecordDeleted = QStringLiteral(
    "The record you edited was deleted by someone else while you were looking at it.\rThe record "
    "will be erased.");
inline const QString SUpdateErrorCaption = QStringLiteral("Update Error - %1");
inline const QString SFieldName = QStringLiteral("Field Name");
inline const QString SYourValue = QStringLiteral(" Your Value");
inline const QString SCurrentServerValue = QStringLiteral("Current Server Value");
inline const QString SOriginalServerValue = QStringLiteral("Original Server Value");
inline const QString SNoRecords = QStringLiteral("<No Records>");
inline const QString SUnchanged = QStringLiteral("<Unchanged>");
inline const QString SConflictsOnly = QStringLiteral("Show conflicting fields only");
inline const QString SChangedOnly = QStringLiteral("Show changed fields only");
} // namespace concurrency_messages

/// The conflict dialog's caption of each action.
QString ConcurrencyActionCaption(TReconcileAction action);

/// One field of the record in the conflict question.
struct TFieldData
{
    TField *Field = nullptr;
    QString NewValue, OldValue, CurValue, EditValue;
    bool Edited = false;
    /// -1 when the server holds the user's value.
    int PostError = -1;
};

/// What the conflict and the reconcile questions share: the columns and rows of the field
/// grid, the offered actions with the selected one, the check boxes and typed corrections.
class TErrorQuestionModel
{
public:
    QStringList Columns;
    /// 0 means no such column.
    int NewColIdx = 0, CurColIdx = 0, OldColIdx = 0;
    std::vector<TFieldData> Fields;
    std::vector<TReconcileAction> Actions;
    int ItemIndex = 0;
    bool ConflictsOnlyEnabled = false, ConflictsOnlyChecked = false;
    bool ChangedOnlyEnabled = false, ChangedOnlyChecked = false;

    TReconcileAction SelectedAction() const { return Actions.at(size_t(ItemIndex)); }
    void SetEditText(int fieldIndex, const QString &text);
    /// Writes every corrected value into its field.
    void SetFieldValues();

protected:
    /// The grid's rows for the selected action: one per field `shown` admits (the
    /// "<No Records>" row when none is), the new value as the action leaves it, the current
    /// value, and the original value or, where `currentAsOld` says so, the current one.
    /// `fieldIndexes` receives the position in Fields of each row (-1 for "<No Records>").
    std::vector<QStringList>
    buildRows(const std::function<bool(const TFieldData &)> &shown,
              const std::function<bool(const TFieldData &, TReconcileAction)> &currentAsOld,
              std::vector<int> *fieldIndexes) const;
};

/// The conflict question for one record.
class TConcurrencyErrorModel : public TErrorQuestionModel
{
public:
    TConcurrencyErrorModel(TzbvSQLDataSet *DataSet, TReconcileRules ReconcileRules,
                           const TStringList &ServerFieldValues, const TStringList &BadFields,
                           TPostErrorSet PostError);

    QString Caption;

    /// The rows shown for the selected action and check boxes: cells per column, and the
    /// position in Fields of each row (-1 for the "<No Records>" row).
    std::vector<QStringList> Rows(std::vector<int> *fieldIndexes = nullptr) const;
    /// Whether a cell of the row for Fields[index] in `column` can be typed into.
    bool CellEditable(int column) const
    {
        return column == NewColIdx && SelectedAction() == raCorrect;
    }

private:
    TzbvSQLDataSet *FDataSet;
};

/// The reconcile dialog's caption of each action.
QString ReconcileActionCaption(TReconcileAction action);
/// "Modified", "Inserted", "Deleted".
QString UpdateKindText(TUpdateKind kind);

/// The question for a row a batch apply could not write. `DataSet` is positioned on the row.
class TReconcileErrorModel : public TErrorQuestionModel
{
public:
    TReconcileErrorModel(TCustomClientDataSet *DataSet, TUpdateKind UpdateKind,
                         const EReconcileError &E);

    QString Caption;
    QString UpdateType;
    QString ErrorMsg;

    std::vector<QStringList> Rows(std::vector<int> *fieldIndexes = nullptr) const;
    bool CellEditable(int column) const
    {
        return column == NewColIdx && NewColIdx > 0 && SelectedAction() == raCorrect;
    }
};

/// Asks the user the conflict question; true for OK (the answer is then the selected action).
class IConcurrencyErrorAsker
{
public:
    virtual ~IConcurrencyErrorAsker();
    virtual bool Ask(TConcurrencyErrorModel &model) = 0;
};
/// Installs the asker (not owned; nullptr restores the default, which asks through the prompt
/// service with OK and Cancel, OK taking the preselected action).
void SetConcurrencyErrorAsker(IConcurrencyErrorAsker *asker);
IConcurrencyErrorAsker &ConcurrencyErrorAsker();

/// Asks the reconcile question; true for OK.
class IReconcileErrorAsker
{
public:
    virtual ~IReconcileErrorAsker();
    virtual bool Ask(TReconcileErrorModel &model) = 0;
};
/// Installs the asker (not owned; nullptr restores the default, which asks through the prompt
/// service with OK and Cancel, OK taking the preselected action).
void SetReconcileErrorAsker(IReconcileErrorAsker *asker);
IReconcileErrorAsker &ReconcileErrorAsker();

/// Answers one reconcile error of a batch apply: any result but OK gives raAbort.
TReconcileAction zbvDefaultHandleReconcileError(TCustomClientDataSet *DataSet,
                                                TUpdateKind UpdateKind, EReconcileError &E);

/// The decision for a post that found server changes, when the dataset has no handler of its own.
TReconcileAction HandleConcurrencyError(TzbvSQLDataSet *LocalDataSet, TPostErrorSet PostError,
                                        const TStringList &BadFields,
                                        TReconcileRules ReconcileRules,
                                        const TStringList &ServerFieldValues);
