/*
 * Closes the datasets, or resets the queries, that are direct children of the helper's owner;
 * without an owner nothing happens.
 */
#include "controls/zbvDataFormHelper.h"

#include "data/core/zbvQuery.h"
#include "platform/dataset/DataSet.h"

TzbvDataFormHelper::TzbvDataFormHelper(QObject *AOwner) : TComponent(AOwner) {}

void TzbvDataFormHelper::closeOwnedDataSets()
{
    QObject *owner = Owner();
    if (!owner)
        return;
    for (QObject *child : owner->children()) {
        if (auto *dataSet = qobject_cast<TDataSet *>(child))
            dataSet->Close();
    }
}

void TzbvDataFormHelper::SetCloseAllDataSets(bool)
{
    closeOwnedDataSets();
}

void TzbvDataFormHelper::SetResetAllQueries(bool)
{
    if (ComponentState() != TComponentState(csDesigning) || !Owner())
        return;
    for (QObject *child : Owner()->children()) {
        if (auto *query = qobject_cast<TzbvQuery *>(child))
            query->Resetall();
    }
}

void TzbvDataFormHelper::Loaded()
{
    TComponent::Loaded();
    // An empty state set means that no flag at all is present, so closing is skipped at design
    // time as well as when AutoClose is off.
    if (ComponentState() == TComponentState() && FAutoClose)
        closeOwnedDataSets();
}
