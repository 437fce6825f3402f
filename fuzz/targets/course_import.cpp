// Course import: the file as the import reads it, each line's columns, the ID normalised and
// the completion date read. Matching members and writing courses need the database.

#include "dispatch/core/CourseImport.h"
#include "framework/core/HarborneUtil.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/SysUtils.h"
#include "shell/core/EditionImportReaders.h"

int fuzz::course_import::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    QStringList lines;
    try {
        lines = edition_imports::ReadImportFile(WriteInput(QStringLiteral("courses.csv"),
                                                           Bytes(Data, Size)));
    } catch (const Exception &) {
        return 0;
    }
    for (const QString &line : lines) {
        TStringList fields;
        ParseStringIntoStringList(line, fields, u',', false, true);
        const QStringList columns = fields.toQStringList();
        dispatch::NormalizeCourseGovId(columns.value(0));
        TDateTime completed;
        TryStrToDate(columns.value(2), completed);
    }
    return 0;
}
