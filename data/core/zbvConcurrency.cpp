/*
 * Settles what happens to a row whose update failed: the failure becomes a table of field values
 * with a list of possible actions, and the user is asked. Two models share one base, one for a
 * failed post with known server values, the other for a client dataset's reconcile error. A
 * handler builds the model, passes it to the installed asker or the prompt fallback, and reads the
 * selected action back. Edited texts wait in the model and reach the fields only when that action
 * is raCorrect.
 */
#include "data/core/zbvConcurrency.h"

#include "data/core/zbvSQLDataSet.h"
#include "platform/core/PromptService.h"

using namespace concurrency_messages;

// These short captions serve the concurrency question; ReconcileActionCaption holds the longer
// ones. A value outside the cases gives an empty text.
QString ConcurrencyActionCaption(TReconcileAction action)
{
    switch (action) {
    case raSkip:
        return QStringLiteral("Skip");
    case raAbort:
        return QStringLiteral("Abort");
    case raMerge:
        return QStringLiteral("Merge");
    case raCorrect:
        return QStringLiteral("Correct");
    case raCancel:
        return QStringLiteral("Cancel");
    case raRefresh:
        return QStringLiteral("Refresh");
    }
    return QString();
}

TConcurrencyErrorModel::TConcurrencyErrorModel(TzbvSQLDataSet *DataSet,
                                               TReconcileRules ReconcileRules,
                                               const TStringList &ServerFieldValues,
                                               const TStringList &BadFields,
                                               TPostErrorSet PostError)
    : FDataSet(DataSet)
{
    const bool deleted = PostError & PostErrorBit(peRecordDeleted);
    bool anyServer = false;
    if (DataSet) {
        // Only data fields are listed, so positions in Fields can differ from the dataset's field
        // numbers. The old values are therefore read with the dataset index i.
        for (int i = 0; i < DataSet->FieldCount(); ++i) {
            TField *f = DataSet->Fields()[i];
            if (f->FieldKind() != fkData)
                continue;
            TFieldData d;
            d.Field = f;
            d.NewValue = f->AsString();
            const int s = ServerFieldValues.IndexOfName(f->FieldName());
            if (s >= 0) {
                d.CurValue = ServerFieldValues.ValueFromIndex(s);
                const int b = BadFields.IndexOf(f->FieldName());
                // The object slot of a bad field carries its error code as a number stored in the
                // pointer, not an address. A field with a server value but no such entry gets -1,
                // which matches no error kind.
                d.PostError = b >= 0 ? int(reinterpret_cast<quintptr>(BadFields.Objects(b))) : -1;
                anyServer = true;
            } else {
                // Without a server value the local one stands in, so the field does not look
                // different from the server.
                d.CurValue = d.NewValue;
            }
            if (i < DataSet->OldFieldValues().Count())
                d.OldValue = DataSet->OldFieldValues()[i];
            Fields.push_back(d);
        }
        Caption = SUpdateErrorCaption.arg(DataSet->objectName());
    }
    Columns << SFieldName;
    if (deleted) {
        // The row is gone: only what it held when the edit began can be shown.
        Columns << SOriginalServerValue;
        OldColIdx = 1;
    } else {
        // With server values the columns are name 0, yours 1, current 2 and original 3; without
        // them original moves up to 2. Code that fills rows tests an index for being above zero to
        // see whether its column exists.
        Columns << SYourValue;
        NewColIdx = 1;
        if (anyServer) {
            Columns << SCurrentServerValue;
            CurColIdx = 2;
        }
        Columns << SOriginalServerValue;
        OldColIdx = Columns.size() - 1;
    }
    ConflictsOnlyEnabled = CurColIdx > 0;
    // The rule sets the starting filter: rrAlertConflictOnly begins with conflicts only,
    // rrAlertAlways with all changed fields.
    if (ReconcileRules == rrAlertConflictOnly) {
        ConflictsOnlyEnabled = true;
        ConflictsOnlyChecked = true;
    } else if (ReconcileRules == rrAlertAlways) {
        ChangedOnlyEnabled = true;
        ChangedOnlyChecked = true;
    }
    Actions = {raCancel, raCorrect};
    // ItemIndex preselects an entry of Actions. With server values the list is cancel, correct,
    // refresh, merge and index 3 is raMerge; without them index 1 is raCorrect.
    if (CurColIdx > 0) {
        Actions.push_back(raRefresh);
        Actions.push_back(raMerge);
        ItemIndex = 3;
    } else {
        ItemIndex = 1;
    }
}

std::vector<QStringList> TConcurrencyErrorModel::Rows(std::vector<int> *fieldIndexes) const
{
    return buildRows(
        [this](const TFieldData &d) {
            // The conflict filter keeps only peCurrentFieldChange, while the changed filter also
            // lets peDiffFieldChange through. With both on, the stricter one decides.
            if (ConflictsOnlyChecked && d.PostError != peCurrentFieldChange)
                return false;
            return !ChangedOnlyChecked || d.PostError == peDiffFieldChange ||
                   d.PostError == peCurrentFieldChange;
        },
        [](const TFieldData &d, TReconcileAction action) {
            // Under raRefresh the original column previews the server's current value wherever it
            // differs from the old one.
            return action == raRefresh && d.CurValue != d.OldValue;
        },
        fieldIndexes);
}

void TErrorQuestionModel::SetEditText(int fieldIndex, const QString &text)
{
    // The -1 that buildRows gives its placeholder row is turned away here, so an edit on that row
    // has no effect.
    if (fieldIndex < 0 || size_t(fieldIndex) >= Fields.size())
        return;
    // Only the model changes. The flag lets an edit to an empty text be told from no edit at all.
    Fields[size_t(fieldIndex)].EditValue = text;
    Fields[size_t(fieldIndex)].Edited = true;
}

void TErrorQuestionModel::SetFieldValues()
{
    // Fields left unedited are not written back, so their values are not passed through text
    // needlessly.
    for (TFieldData &d : Fields)
        if (d.Edited && d.Field)
            d.Field->SetAsString(d.EditValue);
}

// Both models share this routine and pass in what differs: which fields are shown, and when the
// current value takes the place of the original. The result depends on the selected action, so
// rows must be built again after the selection changes.
std::vector<QStringList> TErrorQuestionModel::buildRows(
    const std::function<bool(const TFieldData &)> &shown,
    const std::function<bool(const TFieldData &, TReconcileAction)> &currentAsOld,
    std::vector<int> *fieldIndexes) const
{
    std::vector<QStringList> rows;
    std::vector<int> indexes;
    const TReconcileAction action = SelectedAction();
    // A row gets a cell for each column up front, since the code below assigns by index. Columns
    // must hold at least the name column.
    const auto emptyRow = [this] {
        QStringList row;
        for (int c = 0; c < Columns.size(); ++c)
            row << QString();
        return row;
    };
    for (size_t i = 0; i < Fields.size(); ++i) {
        const TFieldData &d = Fields[i];
        if (!shown(d))
            continue;
        QStringList row = emptyRow();
        row[0] = d.Field ? d.Field->DisplayName() : QString();
        if (NewColIdx > 0) {
            // The local column shows what the action would do: edited text for raCorrect, the
            // unchanged marker when cancel or refresh drops the local value, and the new value
            // otherwise.
            if (action == raCorrect)
                row[NewColIdx] = d.Edited ? d.EditValue : d.NewValue;
            else if (action == raCancel || action == raRefresh)
                row[NewColIdx] = SUnchanged;
            else
                row[NewColIdx] = d.NewValue;
        }
        if (CurColIdx > 0)
            row[CurColIdx] = d.CurValue;
        if (OldColIdx > 0)
            row[OldColIdx] = currentAsOld(d, action) ? d.CurValue : d.OldValue;
        rows.push_back(row);
        // Filtering makes row numbers differ from field numbers. If only fields 0 and 3 pass, the
        // list is 0, 3, and an edit in the second row belongs to field 3.
        indexes.push_back(int(i));
    }
    // The table is never empty; a single row with a message stands in when the filters hide all
    // fields.
    if (rows.empty()) {
        QStringList row = emptyRow();
        row[0] = SNoRecords;
        rows.push_back(row);
        indexes.push_back(-1);
    }
    if (fieldIndexes)
        *fieldIndexes = std::move(indexes);
    return rows;
}

QString ReconcileActionCaption(TReconcileAction action)
{
    switch (action) {
    case raSkip:
        return QStringLiteral("Skip - Do not update this record");
    case raAbort:
        return QStringLiteral("Abort - Stop now");
    case raMerge:
        return QStringLiteral("Merge - Post changes to database");
    case raCorrect:
        return QStringLiteral("Correct - Fix the local data");
    case raCancel:
        return QStringLiteral("Cancel - Drop all changes");
    case raRefresh:
        return QStringLiteral("Refresh - Cancel and get current data");
    }
    return QString();
}

QString UpdateKindText(TUpdateKind kind)
{
    switch (kind) {
    case ukModify:
        return QStringLiteral("Modified");
    case ukInsert:
        return QStringLiteral("Inserted");
    case ukDelete:
        return QStringLiteral("Deleted");
    }
    return QString();
}

namespace {
QString valueText(TField *field, const Variant &value)
{
    // An unassigned value means the field was not touched, which differs from one set to null or
    // to an empty text.
    if (value.isUnassigned())
        return SUnchanged;
    switch (field->DataType()) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
        return QStringLiteral("(Binary)");
    default:
        break;
    }
    // A value that cannot be converted shows the error text in its cell instead of stopping the
    // whole question.
    try {
        return value.toString();
    } catch (const Exception &e) {
        return e.Message();
    }
}
} // namespace

TReconcileErrorModel::TReconcileErrorModel(TCustomClientDataSet *DataSet, TUpdateKind UpdateKind,
                                           const EReconcileError &E)
{
    bool anyCurrent = false;
    if (DataSet) {
        for (TField *f : DataSet->Fields()) {
            if (f->FieldKind() != fkData)
                continue;
            TFieldData d;
            d.Field = f;
            // A deleted row has no new values and an inserted one no old values, so the marker
            // takes their place.
            d.NewValue = UpdateKind == ukDelete ? SUnchanged : valueText(f, f->NewValue());
            d.CurValue = valueText(f, f->CurValue());
            d.OldValue = UpdateKind == ukInsert ? SUnchanged : valueText(f, f->OldValue());
            // One field with a non-empty current value is enough to bring in the conflict column,
            // and with it refresh and merge.
            anyCurrent = anyCurrent || (!d.CurValue.isEmpty() && d.CurValue != SUnchanged);
            Fields.push_back(d);
        }
        Caption = SUpdateErrorCaption.arg(DataSet->objectName());
    }
    UpdateType = UpdateKindText(UpdateKind);
    ErrorMsg = E.Message();
    if (!E.Context().isEmpty())
        ErrorMsg += QLatin1Char('\n') + E.Context();
    Columns << SFieldName;
    if (UpdateKind == ukDelete) {
        Columns << QStringLiteral("Original Value");
        OldColIdx = 1;
    } else {
        // A modification with conflicts gets name 0, Modified Value 1, Conflicting Value 2 and
        // Original Value 3. An insert without conflicts ends after column 1.
        Columns << UpdateType + QStringLiteral(" Value");
        NewColIdx = 1;
    }
    if (anyCurrent) {
        Columns << QStringLiteral("Conflicting Value");
        CurColIdx = Columns.size() - 1;
    }
    if (UpdateKind == ukModify) {
        Columns << QStringLiteral("Original Value");
        OldColIdx = Columns.size() - 1;
    }
    ConflictsOnlyEnabled = CurColIdx > 0;
    // When conflicts exist the question opens with just those fields shown.
    ConflictsOnlyChecked = ConflictsOnlyEnabled;
    ChangedOnlyEnabled = NewColIdx > 0;
    Actions = {raSkip, raCancel, raCorrect};
    if (CurColIdx > 0) {
        Actions.push_back(raRefresh);
        Actions.push_back(raMerge);
    }
}

std::vector<QStringList> TReconcileErrorModel::Rows(std::vector<int> *fieldIndexes) const
{
    return buildRows(
        [this](const TFieldData &d) {
            // There are no error codes in this model, so the unchanged marker itself tells which
            // fields conflict or changed.
            if (ConflictsOnlyChecked && d.CurValue == SUnchanged)
                return false;
            return !ChangedOnlyChecked || d.NewValue != SUnchanged;
        },
        [](const TFieldData &d, TReconcileAction action) {
            // Merge and refresh both start from the server's row, so its current value is shown as
            // the original.
            return (action == raMerge || action == raRefresh) && d.CurValue != SUnchanged;
        },
        fieldIndexes);
}

IConcurrencyErrorAsker::~IConcurrencyErrorAsker() = default;
IReconcileErrorAsker::~IReconcileErrorAsker() = default;

namespace {

/// Without the dialog installed the question goes to the prompt service.
class PromptAsker : public IConcurrencyErrorAsker
{
public:
    bool Ask(TConcurrencyErrorModel &model) override
    {
        QStringList lines;
        lines << model.Caption;
        std::vector<int> idx;
        const auto rows = model.Rows(&idx);
        for (const QStringList &row : rows)
            lines << row.join(QStringLiteral(" | "));
        lines << ConcurrencyActionCaption(model.SelectedAction());
        // A message box cannot change the selection or edit a field. OK accepts the action the
        // model came with, and Cancel reports that no decision was made.
        return Prompts().messageDlg(model.Caption, lines.join(QLatin1Char('\r')), mtWarning,
                                    mbOKCancel, mbOK) == mrOk;
    }
};

class ReconcilePromptAsker : public IReconcileErrorAsker
{
public:
    bool Ask(TReconcileErrorModel &model) override
    {
        QStringList lines;
        lines << model.ErrorMsg;
        for (const QStringList &row : model.Rows())
            lines << row.join(QStringLiteral(" | "));
        lines << ReconcileActionCaption(model.SelectedAction());
        return Prompts().messageDlg(model.Caption, lines.join(QLatin1Char('\r')), mtWarning,
                                    mbOKCancel, mbOK) == mrOk;
    }
};

PromptAsker g_promptAsker;
// Null selects the built-in prompt. The pointer is not owned, so an installed asker must outlive
// its use or be replaced by null first.
IConcurrencyErrorAsker *g_asker = nullptr;
ReconcilePromptAsker g_reconcilePromptAsker;
IReconcileErrorAsker *g_reconcileAsker = nullptr;

} // namespace

void SetConcurrencyErrorAsker(IConcurrencyErrorAsker *asker)
{
    g_asker = asker;
}

IConcurrencyErrorAsker &ConcurrencyErrorAsker()
{
    return g_asker ? *g_asker : static_cast<IConcurrencyErrorAsker &>(g_promptAsker);
}

TReconcileAction HandleConcurrencyError(TzbvSQLDataSet *LocalDataSet, TPostErrorSet PostError,
                                        const TStringList &BadFields,
                                        TReconcileRules ReconcileRules,
                                        const TStringList &ServerFieldValues)
{
    // Deletion is tested before the rules, because there is no server row left to compare with or
    // merge into. OK gives raRefresh and Cancel gives raAbort.
    if (PostError & PostErrorBit(peRecordDeleted)) {
        return MessageDlg(SRecordDeleted, mtError, mbOKCancel) == mrOk ? raRefresh : raAbort;
    }
    if (ReconcileRules == rrMergeAlways)
        return raSkip;
    // Without a field changed on the server there is no conflict to report, so under this rule the
    // merge goes ahead unasked.
    if (ReconcileRules == rrAlertConflictOnly && !(PostError & PostErrorBit(peCurrentFieldChange)))
        return raMerge;
    TConcurrencyErrorModel model(LocalDataSet, ReconcileRules, ServerFieldValues, BadFields,
                                 PostError);
    if (!ConcurrencyErrorAsker().Ask(model))
        return raAbort;
    const TReconcileAction action = model.SelectedAction();
    // The edits are written before returning, so the caller finds the corrected values in the
    // dataset when it acts on raCorrect.
    if (action == raCorrect)
        model.SetFieldValues();
    return action;
}

void SetReconcileErrorAsker(IReconcileErrorAsker *asker)
{
    // This slot is separate from the concurrency asker; installing one leaves the other on its
    // prompt.
    g_reconcileAsker = asker;
}

IReconcileErrorAsker &ReconcileErrorAsker()
{
    return g_reconcileAsker ? *g_reconcileAsker
                            : static_cast<IReconcileErrorAsker &>(g_reconcilePromptAsker);
}

TReconcileAction zbvDefaultHandleReconcileError(TCustomClientDataSet *DataSet,
                                                TUpdateKind UpdateKind, EReconcileError &E)
{
    TReconcileErrorModel model(DataSet, UpdateKind, E);
    // A dismissed question gives raAbort, and texts edited in the model are dropped with it.
    if (!ReconcileErrorAsker().Ask(model))
        return raAbort;
    const TReconcileAction action = model.SelectedAction();
    if (action == raCorrect)
        model.SetFieldValues();
    return action;
}
