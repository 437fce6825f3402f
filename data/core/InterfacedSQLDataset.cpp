/*
 * Hands out the wrapped dataset, raising EDatabaseError once the QPointer has turned null.
 */
#include "data/core/InterfacedSQLDataset.h"

namespace {
const QString SDataSetGone = QStringLiteral("The wrapped dataset no longer exists");
}

ISqlDataset::~ISqlDataset() = default;

TDataSet *TIntfDataset::dataSet() const
{
    if (!m_dataSet)
        throw EDatabaseError(SDataSetGone);
    return m_dataSet;
}
