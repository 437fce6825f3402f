#pragma once

// What the grievance windows share: the procedure mode from the options, their datasets, grids
// and buttons built in code, and the connection their own statements run on.

#include "organisation/core/GrievanceRules.h"

#include <QStringList>
#include <functional>

class QWidget;
class TBitBtn;
class TDataSource;
class TDataSet;
class TzbvBatchSQLDataset;
class TzbvDBLookupDlg;
class TzbvDBGrid;
class TzbvSQLDataSet;
class TSQLConnection;

namespace fb {
class Attachment;
}

namespace organisation {

/// The mode of the option "GrievanceMode" (gmSingle while no options are loaded).
TGrievanceMode CurrentGrievanceMode();
/// The text option `name`, or `fallback` while no options are loaded.
QString GrievanceOption(const QString &name, const QString &fallback);

/// A dataset on the main database that writes each post at once to `table` (none: read only).
TzbvSQLDataSet *GrievDataSet(QObject *owner, const char *name, const QString &sql,
                             const QString &table = QString());
/// A dataset that keeps its changes until they are applied, written to `table` without keys
/// from a generator.
TzbvBatchSQLDataset *GrievBatchDataSet(QObject *owner, const char *name, const QString &sql,
                                       const QString &table);
/// A data source named `name` over `dataSet`.
TDataSource *GrievSource(QObject *owner, const char *name, TDataSet *dataSet);
/// A grid filling `parent`, showing `selected` ("FIELD<TAB>WIDTH<TAB>Title" lines).
TzbvDBGrid *GrievGrid(QWidget *parent, const char *name, TDataSource *source,
                      const QStringList &selected);
/// A captioned button.
TBitBtn *GrievButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                     int width = 90);

/// Runs a member search of the grievance windows: the member key, 0 for an empty choice ("no
/// main grievant"), -1 when nothing was chosen.
int ChooseGrievanceMember(TzbvDBLookupDlg *Dialog);
/// A member search the grievance windows (and their dialogs) make, captioned `caption`.
TzbvDBLookupDlg *GrievMemberSearch(QObject *owner, const char *name, const QString &caption);

/// The connection the grievance windows write through (the main database's update connection).
TSQLConnection &GrievConnection();
/// Its attachment.
fb::Attachment &GrievAttachment();

} // namespace organisation

/// Replaces the member searches of the grievance windows (tests): the chooser gets the search's
/// caption and answers the member key, 0 for "no main grievant" or -1 for no choice. An empty
/// function restores the searches.
void SetGrievanceMemberChooser(std::function<int(const QString &Caption)> Chooser);
