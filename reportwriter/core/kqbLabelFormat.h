#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Label stock: the records of the label-definition file "KzwLabel.zlq", fixed 63-byte records
// without a header, little-endian: category byte, a length-prefixed name of at most 35
// single-byte characters, six 32-bit floats (inches) and two count bytes.

inline constexpr int kqbLabelRecordSize = 63;
inline const QString SKqbLabelFileName = QStringLiteral("KzwLabel.zlq");

/// The categories in the order of their numbers.
inline const QStringList SKqbLabelCategories = {
    QStringLiteral("Avery Standard"), QStringLiteral("Avery Mini"), QStringLiteral("Avery A4"),
    QStringLiteral("Avery A4 Mini"), QStringLiteral("Avery Continuous")};

struct TkqbLabelFormat
{
    quint8 LabelType = 0;
    QString LabelDesc;
    float PageTop = 0;
    float PageLeft = 0;
    float LabelHeight = 0;
    float LabelWidth = 0;
    float GutterAcross = 0;
    float GutterDown = 0;
    quint8 NumberAcross = 0;
    quint8 NumberDown = 0;
};

/// The stored record (a name longer than 35 characters is cut).
QByteArray EncodeLabelFormat(const TkqbLabelFormat &format);
/// The records of a file's bytes in file order; a trailing partial record is refused (false,
/// with the records before it).
bool DecodeLabelFormats(const QByteArray &bytes, QList<TkqbLabelFormat> &formats);
