#pragma once

// A reference-counted view of a dataset for code that should not hold the dataset's class.

#include "platform/dataset/DataSet.h"

#include <QPointer>
#include <QStringList>
#include <memory>

/// Held through std::shared_ptr; the interface never frees the dataset it wraps.
class ISqlDataset
{
public:
    virtual ~ISqlDataset();
    virtual bool GetActive() const = 0;
    virtual void SetActive(bool value) = 0;
    virtual TFields *GetFields() = 0;
    virtual QStringList GetSQL() const = 0;
    virtual void Close() = 0;
    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Open() = 0;
    virtual void Prior() = 0;
};

/// Acts on the wrapped dataset; GetSQL is left to descendants that know the dataset's class.
class TIntfDataset : public ISqlDataset
{
public:
    explicit TIntfDataset(TDataSet *dataSet) : m_dataSet(dataSet) {}
    TDataSet *DataSet() const { return m_dataSet; }

    bool GetActive() const override { return m_dataSet && m_dataSet->Active(); }
    void SetActive(bool value) override { dataSet()->SetActive(value); }
    TFields *GetFields() override { return &dataSet()->Fields(); }
    void Close() override { dataSet()->Close(); }
    void First() override { dataSet()->First(); }
    void Last() override { dataSet()->Last(); }
    void Next() override { dataSet()->Next(); }
    void Open() override { dataSet()->Open(); }
    void Prior() override { dataSet()->Prior(); }

protected:
    /// Raises EDatabaseError when the dataset has gone.
    TDataSet *dataSet() const;

private:
    QPointer<TDataSet> m_dataSet;
};
