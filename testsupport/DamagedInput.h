#pragma once

// Damaged copies of a good input for the tests of readers of outside files: cut short, a stretch
// taken out, bytes overwritten, or a header word (where sizes and counts sit) set to a random or
// extreme value. Made from a fixed seed, so a failing round repeats.

#include <QByteArray>
#include <QRandomGenerator>
#include <QtEndian>

#include <functional>

namespace testsupport {

/// Hands `rounds` damaged copies of `original` to `read`, with their round number. The kinds of
/// damage take turns: cut at a random length; a random stretch removed; up to four bytes set to
/// random values; a little-endian 16- or 32-bit word in the first 64 bytes set to 0, its
/// largest value or a random one.
inline void forEachDamagedCopy(const QByteArray &original, quint32 seed, int rounds,
                               const std::function<void(int, const QByteArray &)> &read)
{
    QRandomGenerator random(seed);
    const auto below = [&random](qsizetype bound) {
        return bound > 0 ? qsizetype(random.bounded(qint64(bound))) : qsizetype(0);
    };
    for (int round = 0; round < rounds; ++round) {
        QByteArray damaged = original;
        switch (round % 4) {
        case 0:
            damaged.truncate(below(original.size()));
            break;
        case 1: {
            const qsizetype from = below(damaged.size());
            damaged.remove(from, 1 + below(damaged.size() - from));
            break;
        }
        case 2:
            for (int i = 0, n = 1 + int(below(4)); i < n && !damaged.isEmpty(); ++i)
                damaged[below(damaged.size())] = char(random.bounded(256));
            break;
        default: {
            const bool wide = random.bounded(2) == 0;
            const qsizetype width = wide ? 4 : 2;
            const qsizetype room = qMin<qsizetype>(damaged.size(), 64) - width;
            if (room < 0)
                break;
            const qsizetype at = below(room + 1);
            const quint32 choice = random.bounded(3);
            const quint32 value = choice == 0 ? 0u : choice == 1 ? 0xFFFFFFFFu : random.generate();
            auto *bytes = reinterpret_cast<uchar *>(damaged.data() + at);
            if (wide)
                qToLittleEndian<quint32>(value, bytes);
            else
                qToLittleEndian<quint16>(quint16(value), bytes);
            break;
        }
        }
        read(round, damaged);
    }
}

} // namespace testsupport
