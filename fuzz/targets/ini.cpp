// INI files (alias file, printer routing, tool settings, update files): every section and
// value read in each type, then one key written, which must leave the file readable.

#include "fuzz/FuzzSupport.h"
#include "platform/core/IniFile.h"

int fuzz::ini::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TMemIniFile file(WriteInput(QStringLiteral("settings.ini"), Bytes(Data, Size)));
    const QStringList sections = file.ReadSections();
    for (const QString &section : sections) {
        file.ReadSectionValues(section);
        for (const QString &key : file.ReadSection(section)) {
            file.ReadString(section, key, QString());
            file.ReadInteger(section, key, 0);
            file.ReadBool(section, key, false);
            file.ReadFloat(section, key, 0);
        }
    }
    const QString section = sections.value(0, QStringLiteral("Fuzz"));
    file.WriteString(section, QStringLiteral("FuzzKey"), QStringLiteral("value"));
    if (file.ReadString(section, QStringLiteral("FuzzKey"), QString()) != u"value")
        abort();
    file.Text();
    return 0;
}
