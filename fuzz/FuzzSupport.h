#pragma once

// What the fuzz targets share: one set-up per process, the input as bytes or text, and the
// input written to a file for the readers that take a file name.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzz {

using FuzzFunction = int (*)(const uint8_t *Data, size_t Size);

/// Once per process: message boxes answer their default button without a word, and the
/// object-text classes are registered. Every target calls it first; later calls do nothing.
void Init();

/// Drops Qt's debug and warning output (the readers' refusals would flood a fuzzing run).
void SilenceQtMessages();

QByteArray Bytes(const uint8_t *Data, size_t Size);
/// The bytes as UTF-8, invalid sequences replaced (what a reader sees after decoding).
QString Utf8(const uint8_t *Data, size_t Size);
/// One character per byte, as the letter engine reads its template.
QString Latin1(const uint8_t *Data, size_t Size);

/// Writes the bytes to `Name` in a folder of this process's own (replaced on each call) and
/// answers its full path.
QString WriteInput(const QString &Name, const QByteArray &Bytes);
/// That folder (made on first use, removed at exit).
QString WorkFolder();

/// The input split at the first line that is exactly `Marker` (the line break after it is
/// dropped): what precedes it is the first part, what follows the second. Without the marker
/// the whole input is the first part. Lets one input carry a table and its memo file.
std::pair<QByteArray, QByteArray> SplitParts(const QByteArray &Bytes, const QByteArray &Marker);

} // namespace fuzz

// Each target's body, called by the libFuzzer entry point and by the corpus test alike.
#define FUZZ_DECLARE(name)                                                                        \
    namespace fuzz::name {                                                                         \
    int fuzzOne(const uint8_t *Data, size_t Size);                                                 \
    }
FUZZ_DECLARE(payment_import)
FUZZ_DECLARE(yearend_import)
FUZZ_DECLARE(edition_import)
FUZZ_DECLARE(flex_import)
FUZZ_DECLARE(course_import)
FUZZ_DECLARE(amount)
FUZZ_DECLARE(date)
FUZZ_DECLARE(text_decoder)
FUZZ_DECLARE(dbase)
FUZZ_DECLARE(district)
FUZZ_DECLARE(ini)
FUZZ_DECLARE(json_gateway)
FUZZ_DECLARE(json_lists)
FUZZ_DECLARE(json_portal)
FUZZ_DECLARE(xml_channel)
FUZZ_DECLARE(query_file)
FUZZ_DECLARE(data_model)
FUZZ_DECLARE(report_file)
FUZZ_DECLARE(report_older)
FUZZ_DECLARE(report_archive)
FUZZ_DECLARE(rtf_merge)
FUZZ_DECLARE(rtf_letter)
FUZZ_DECLARE(object_text)
FUZZ_DECLARE(online_forms)
#undef FUZZ_DECLARE
