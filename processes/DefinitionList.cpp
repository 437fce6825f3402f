/*
 * Builds the common parts of a definition list window on a form supplied by the caller.
 * SetupDefinitionList creates one dataset for the whole list and one for a single definition and
 * hands both to the form's list view; AddRunButton then ties a toolbar button and the double click
 * to the same action. The form must already have its list view and toolbar.
 */
#include "processes/DefinitionList.h"

#include "controls/zbvDBListView.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/ChoiceFormParts.h"
#include "framework/CustListChoiceEntry.h"
#include "framework/core/CustomForm.h"
#include "platform/ui/ComCtrls.h"

namespace processes {

DefinitionList SetupDefinitionList(TCustomListChoiceEntryForm &form, const char *viewName,
                                   const QString &table, const QString &keyField,
                                   const QStringList &displayFields, const QString &description,
                                   const QString &editFormType)
{
    // The form owns both datasets, so the pointers in the returned DefinitionList are valid only
    // while it exists.
    const auto dataSet = [&form](const QString &name, const QString &sql) {
        auto *sds = new TzbvSQLDataSet(&form);
        sds->setObjectName(name);
        sds->SetDatabaseName(framework::MainDatabaseName);
        sds->SQL().SetText(sql);
        return sds;
    };
    DefinitionList list;
    // The names come from the kinds' own constants, never from the user.
    list.View = dataSet(QLatin1String(viewName),
                        QStringLiteral("SELECT * FROM %1\nORDER BY %2").arg(table, keyField));
    // The key field names both the column and the parameter: a key field CODE gives WHERE
    // CODE=:CODE. Code that opens this dataset must set the parameter under that name.
    list.Edit = dataSet(QStringLiteral("EditDataSet"),
                        QStringLiteral("SELECT * FROM %1\nWHERE %2=:%2").arg(table, keyField));
    list.Edit->TableList().Add(table);
    form.DBListViewer->SetDataSetDescription(description);
    form.DBListViewer->SetViewDataSet(list.View);
    form.DBListViewer->SetEditDataSet(list.Edit);
    form.DBListViewer->SetIndexField(keyField);
    form.DBListViewer->SetDisplayFields(TStringList(displayFields));
    form.DBListViewer->SetEditFormType(editFormType);
    return list;
}

TToolButton *AddRunButton(TCustomListChoiceEntryForm &form, const char *name,
                          const QString &caption, const QString &hint,
                          const std::function<void()> &run)
{
    TToolButton *button = choiceparts::toolButton(form.ChoiceToolbar, name, caption);
    button->SetHint(hint);
    button->setEnabled(false);
    button->OnClick = [run](TObject *) { run(); };
    TzbvDBListView *view = form.DBListViewer;
    // Asks the view for its selection instead of using the event's arguments, so losing the
    // selection disables the button again.
    view->OnSelectItem = [button, view](TObject *, TListItem *, bool) {
        button->setEnabled(view->Selected() != nullptr);
    };
    view->OnDblClick = [button, run](TObject *) {
        if (button->isEnabled())
            run();
    };
    return button;
}

} // namespace processes
