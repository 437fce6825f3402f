#pragma once

// What the steward window asks of the main window: the steward list report and the steward merge
// letter. Kept apart because the main window's header and the name routines cannot meet in one
// unit.

#include <QDate>
#include <QString>

namespace organisation {

/// Opens the stored steward list report and, when it opened, shows it. Raises "Feature not
/// enabled" without the main window.
void ShowActiveStewardsReport();
/// Merges the steward letter over the query (its one parameter AS_OF) as a preview, making the
/// merge form for the call when none exists and freeing it afterwards.
void MergeStewardLetter(const QString &SQL, const QDate &AsOf);

} // namespace organisation
