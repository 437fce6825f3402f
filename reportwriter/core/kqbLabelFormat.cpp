/*
 * Converts label definitions to and from fixed records; both directions rely on the same offsets,
 * with the name length at 1, the name from 2, the floats from 37 and the counts at 61 and 62, so a
 * change to an offset or to the order of the floats has to be made in both functions.
 */
#include "reportwriter/core/kqbLabelFormat.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

QByteArray EncodeLabelFormat(const TkqbLabelFormat &format)
{
    QByteArray record(kqbLabelRecordSize, '\0');
    auto *b = reinterpret_cast<uchar *>(record.data());
    b[0] = format.LabelType;
    const QByteArray name = format.LabelDesc.toLatin1().left(35);
    b[1] = uchar(name.size());
    // Name bytes past the copied length stay zero from the fill above.
    std::memcpy(b + 2, name.constData(), size_t(name.size()));
    const float values[] = {format.PageTop,    format.PageLeft,     format.LabelHeight,
                            format.LabelWidth, format.GutterAcross, format.GutterDown};
    for (int i = 0; i < 6; ++i)
        qToLittleEndian<float>(values[i], b + 37 + 4 * i);
    b[61] = format.NumberAcross;
    b[62] = format.NumberDown;
    return record;
}

bool DecodeLabelFormats(const QByteArray &bytes, QList<TkqbLabelFormat> &formats)
{
    formats.clear();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const int count = int(bytes.size()) / kqbLabelRecordSize;
    for (int r = 0; r < count; ++r) {
        const uchar *b = data + qsizetype(r) * kqbLabelRecordSize;
        TkqbLabelFormat format;
        format.LabelType = b[0];
        // The length byte comes from the file, so it is capped at 35; a larger one would take in
        // the floats that start at 37.
        format.LabelDesc =
            QString::fromLatin1(reinterpret_cast<const char *>(b + 2), std::min<int>(b[1], 35));
        float *values[] = {&format.PageTop,    &format.PageLeft,     &format.LabelHeight,
                           &format.LabelWidth, &format.GutterAcross, &format.GutterDown};
        for (int i = 0; i < 6; ++i)
            *values[i] = qFromLittleEndian<float>(b + 37 + 4 * i);
        format.NumberAcross = b[61];
        format.NumberDown = b[62];
        formats.append(format);
    }
    // 130 bytes give two records with 4 bytes left over: the result is false, and both records
    // stay in the list.
    return bytes.size() % kqbLabelRecordSize == 0;
}
