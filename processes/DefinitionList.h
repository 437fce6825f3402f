#pragma once

// The parts every list of automatic-process definitions shares: the datasets over the kind's
// definition table and the run button.

#include <QString>
#include <QStringList>
#include <functional>

class TCustomListChoiceEntryForm;
class TToolButton;
class TzbvSQLDataSet;

namespace processes {

struct DefinitionList
{
    /// All definitions in key order (named, so the main window's run-by-code finds it).
    TzbvSQLDataSet *View = nullptr;
    /// The one definition being edited or run.
    TzbvSQLDataSet *Edit = nullptr;
};

/// Sets up `form`'s list over `table` by `keyField`, showing `displayFields`, edited in
/// `editFormType`.
DefinitionList SetupDefinitionList(TCustomListChoiceEntryForm &form, const char *viewName,
                                   const QString &table, const QString &keyField,
                                   const QStringList &displayFields, const QString &description,
                                   const QString &editFormType);

/// The run button: enabled while a definition is selected; a double click on a definition runs
/// it when the button is enabled.
TToolButton *AddRunButton(TCustomListChoiceEntryForm &form, const char *name,
                          const QString &caption, const QString &hint,
                          const std::function<void()> &run);

} // namespace processes
