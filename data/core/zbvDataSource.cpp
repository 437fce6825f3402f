/*
 * Keeps give-back callbacks in step with the attached dataset: replacing it, losing it or
 * destroying the data source runs each callback once, newest first, before the base class acts.
 */
#include "data/core/zbvDataSource.h"

#include "platform/dataset/DataSet.h"

TzbvDataSource::TzbvDataSource(QObject *AOwner) : TDataSource(AOwner)
{
    m_notifyObjects.reserve(24);
}

TzbvDataSource::~TzbvDataSource()
{
    giveBackAll();
}

void TzbvDataSource::AddNotifyObject(std::function<void()> giveBack)
{
    m_notifyObjects.push_back(std::make_unique<TNotifyObject>(std::move(giveBack)));
}

void TzbvDataSource::giveBackAll()
{
    // Owned lists are emptied from the last entry to the first.
    while (!m_notifyObjects.empty()) {
        m_notifyObjects.back()->GiveBack();
        m_notifyObjects.pop_back();
    }
}

void TzbvDataSource::SetDataSet(TDataSet *dataSet)
{
    // Setting the same dataset again keeps the lent handlers.
    if (dataSet != DataSet())
        giveBackAll();
    TDataSource::SetDataSet(dataSet);
}

void TzbvDataSource::Notification(TComponent *component, TOperation operation)
{
    // Checked before the base call, while DataSet() still names the component being removed.
    if (operation == opRemove && component && component == DataSet())
        giveBackAll();
    TDataSource::Notification(component, operation);
}
