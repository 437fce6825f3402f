#include "comms/core/MxList.h"

QStringList MxEntries(const QList<QPair<int, QString>> &Records)
{
    Q_UNUSED(Records);
    return {};
}

QString MxHostOfEntry(const QString &Entry)
{
    return Entry;
}
