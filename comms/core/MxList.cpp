/*
 * Orders mail-exchanger records into "preference=host" texts and takes the host back out of such a
 * text.
 */
#include "comms/core/MxList.h"

#include <algorithm>

QStringList MxEntries(const QList<QPair<int, QString>> &Records)
{
    QList<QPair<int, QString>> sorted = Records;
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.second.compare(b.second, Qt::CaseInsensitive) < 0;
    });
    QStringList entries;
    for (const auto &record : sorted)
        entries << QString::number(record.first) + u'=' + record.second;
    return entries;
}

QString MxHostOfEntry(const QString &Entry)
{
    const int equals = Entry.indexOf(u'=');
    // Without a "=" indexOf gives -1, so the copy starts at 0 and the whole entry counts as the
    // host.
    return Entry.mid(equals + 1, 128);
}
