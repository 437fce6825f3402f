/*
 * Lets the user choose a client dataset's sort order in a modal two-list dialog. The present index
 * fields start in the right list and the other fields in the left. On OK the right list, read from
 * top to bottom, becomes the new IndexFieldNames; any other result aborts before the dataset is
 * changed.
 */
#include "controls/zbvGridHelperUtils.h"

#include "controls/zbvGridSortOrder.h"
#include "platform/core/ScopeGuards.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

void AdjustGridSort(TCustomClientDataSet *DataSet)
{
    auto *dialog = TForm::Create<TGridSortOrderDlg>(nullptr);
    const th::FormGuard guard(dialog);
    GridSortOrderDlg = dialog;
    // Declared after guard and so destroyed before it: the global is null again before the form
    // guard ends, also when Abort throws.
    const th::ScopeGuard forget([] { GridSortOrderDlg = nullptr; });
    const QStringList indexFields =
        DataSet->IndexFieldNames().toUpper().split(u';', Qt::SkipEmptyParts);
    for (TField *field : DataSet->Fields())
        dialog->SrcList->AddItem(field->DisplayLabel(), field);
    for (const QString &name : indexFields) {
        // An IndexFieldNames of "code; name" splits into "CODE" and " NAME", hence the trim before
        // the lookup.
        TField *field = DataSet->FindField(name.trimmed());
        if (!field)
            continue;
        for (int i = 0; i < dialog->SrcList->Count(); ++i)
            if (dialog->SrcList->Objects(i) == field) {
                // takeItem hands the item to the caller, which must delete it.
                delete dialog->SrcList->takeItem(i);
                break;
            }
        dialog->DstList->AddItem(field->DisplayLabel(), field);
    }
    dialog->SetCaption(QStringLiteral("Select field sort order:"));
    dialog->SrcLabel->SetCaption(QStringLiteral("Fields available:"));
    dialog->DstLabel->SetCaption(QStringLiteral("Sort Fields:"));
    dialog->SetButtons();
    if (dialog->ShowModal() != mrOk || !guard)
        Abort();
    QStringList names;
    for (int i = 0; i < dialog->DstList->Count(); ++i)
        if (auto *field = qobject_cast<TField *>(dialog->DstList->Objects(i)))
            names.append(field->FieldName());
    DataSet->SetIndexFieldNames(names.join(u';'));
}
