#pragma once

// The data source placed on forms between datasets and data-aware controls.

#include "platform/dataset/DataSource.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

/// A master link's change handler lent to someone else, to be given back when the data source
/// loses its dataset.
class TNotifyObject
{
public:
    explicit TNotifyObject(std::function<void()> giveBack) : m_giveBack(std::move(giveBack)) {}
    void GiveBack()
    {
        if (m_giveBack)
            m_giveBack();
        m_giveBack = nullptr;
    }

private:
    std::function<void()> m_giveBack;
};

class TzbvDataSource : public TDataSource
{
    Q_OBJECT
    Q_PROPERTY(QString zbvDataSetStr READ zbvDataSetStr WRITE SetzbvDataSetStr)
    Q_PROPERTY(int DetailDelay READ DetailDelay WRITE SetDetailDelay)

public:
    explicit TzbvDataSource(QObject *AOwner = nullptr);
    ~TzbvDataSource() override;

    /// A free note; it changes nothing.
    const QString &zbvDataSetStr() const { return m_dataSetStr; }
    void SetzbvDataSetStr(const QString &v) { m_dataSetStr = v; }
    /// Stored only.
    int DetailDelay() const { return m_detailDelay; }
    void SetDetailDelay(int v) { m_detailDelay = v; }

    /// Keeps `giveBack`, run when the dataset is removed or replaced.
    void AddNotifyObject(std::function<void()> giveBack);
    int NotifyObjectCount() const { return int(m_notifyObjects.size()); }
    /// Replaces the dataset; the lent handlers of the previous one are given back first.
    void SetDataSet(TDataSet *dataSet);

protected:
    void Notification(TComponent *component, TOperation operation) override;

private:
    void giveBackAll();
    QString m_dataSetStr;
    int m_detailDelay = 0;
    std::vector<std::unique_ptr<TNotifyObject>> m_notifyObjects;
};
