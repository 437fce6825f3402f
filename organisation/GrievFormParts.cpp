/*
 * Builds the datasets, data sources, grids, buttons and member searches of the grievance windows,
 * and reads their options. The builders set up each object and hand it back with the given owner
 * or parent, leaving the datasets unopened and the searches not yet run. A member search made by
 * GrievMemberSearch is meant to be passed to ChooseGrievanceMember, which turns the user's
 * selection into one integer. A process-wide chooser function, when set, answers in place of that
 * dialog.
 */
#include "organisation/GrievFormParts.h"

#include "controls/zbvDBGrid.h"
#include "data/core/zbvSQLDataSet.h"
#include "framework/core/CustomForm.h"
#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "framework/zbvDBLookupDlg.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "processes/ProcessConnection.h"

namespace organisation {

QString GrievanceOption(const QString &name, const QString &fallback)
{
    // The fallback also covers an option that is missing from the loaded options, and the
    // existence test comes before the lookup by name.
    if (!MainOptions() || !OptionExists(name))
        return fallback;
    return GlobalOptionByName(name)->AsString();
}

TGrievanceMode CurrentGrievanceMode()
{
    return GrievanceModeFromOption(
        GrievanceOption(QStringLiteral("GrievanceMode"), QStringLiteral("0")));
}

TzbvSQLDataSet *GrievDataSet(QObject *owner, const char *name, const QString &sql,
                             const QString &table)
{
    auto *sds = new TzbvSQLDataSet(owner);
    sds->setObjectName(QLatin1String(name));
    sds->SetDatabaseName(framework::MainDatabaseName);
    sds->SQL().SetText(sql);
    // The table name decides whether the dataset can be edited; with gtNoGenerator a new row's key
    // has to come from elsewhere.
    if (!table.isEmpty())
        sds->TableList().Add(table)->SetGeneratorType(gtNoGenerator);
    else
        sds->SetReadOnly(true);
    return sds;
}

TzbvBatchSQLDataset *GrievBatchDataSet(QObject *owner, const char *name, const QString &sql,
                                       const QString &table)
{
    auto *bds = new TzbvBatchSQLDataset(owner);
    bds->setObjectName(QLatin1String(name));
    bds->SetDatabaseName(framework::MainDatabaseName);
    bds->SQL().SetText(sql);
    bds->TableList().Add(table)->SetGeneratorType(gtNoGenerator);
    return bds;
}

TDataSource *GrievSource(QObject *owner, const char *name, TDataSet *dataSet)
{
    auto *source = new TDataSource(owner);
    source->setObjectName(QLatin1String(name));
    source->SetDataSet(dataSet);
    return source;
}

TzbvDBGrid *GrievGrid(QWidget *parent, const char *name, TDataSource *source,
                      const QStringList &selected)
{
    auto *grid = new TzbvDBGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->SetAlign(alClient);
    grid->SetDataSource(source);
    grid->SetSelected(selected);
    return grid;
}

TBitBtn *GrievButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                     int width)
{
    auto *button = new TBitBtn(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->SetBounds(left, top, width, 25);
    return button;
}

namespace {

// Returns a reference to a function-local static, so the setter replaces the same object that the
// searches test, and it exists from the first call on.
std::function<int(const QString &)> &memberChooser()
{
    static std::function<int(const QString &)> chooser;
    return chooser;
}

} // namespace

int ChooseGrievanceMember(TzbvDBLookupDlg *Dialog)
{
    // A set chooser sees only the caption, so it must tell the searches apart by that text; the
    // dialog is not executed.
    if (memberChooser())
        return memberChooser()(Dialog->Caption());
    // Stays -1 unless the selection handler runs, which is how a cancelled search differs from an
    // empty choice.
    int chosen = -1;
    Dialog->OnAfterRecordSelection = [&chosen](TzbvDBLookupDlg *, TDataSet *result) {
        TField *key = result ? result->FindField(QStringLiteral("MEMBER_TABLE_ID")) : nullptr;
        // A missing result, a missing MEMBER_TABLE_ID field or an empty result gives 0; a selected
        // row with key 57 gives 57.
        chosen = key && !result->IsEmpty() ? key->AsInteger() : 0;
    };
    Dialog->Execute();
    // The handler holds a reference to the local variable, so it must be detached before
    // returning, or a later run of the same dialog would write to a dead stack slot. Any handler
    // set earlier by the caller is lost too.
    Dialog->OnAfterRecordSelection = nullptr;
    return chosen;
}

TzbvDBLookupDlg *GrievMemberSearch(QObject *owner, const char *name, const QString &caption)
{
    auto *dialog = new TzbvDBLookupDlg(owner);
    dialog->setObjectName(QLatin1String(name));
    dialog->SetCaption(caption);
    dialog->SetDataBaseName(framework::MainDatabaseName);
    dialog->SetSearchAction(saDoNothing);
    return dialog;
}

TSQLConnection &GrievConnection()
{
    // Asked for anew on each call, so no connection pointer is kept here.
    return *processes::UpdateConnection();
}

fb::Attachment &GrievAttachment()
{
    return GrievConnection().Attachment();
}

} // namespace organisation

void SetGrievanceMemberChooser(std::function<int(const QString &Caption)> Chooser)
{
    organisation::memberChooser() = std::move(Chooser);
}
