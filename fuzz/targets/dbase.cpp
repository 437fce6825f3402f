// dBase tables and their memo files: the input is the table, optionally followed by a line
// "--memo--" and the memo file. Every value of every record is read as text.

#include "fuzz/FuzzSupport.h"
#include "processes/core/DbaseTable.h"

#include <QFile>

int fuzz::dbase::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    namespace db = processes::dbase;
    const auto [table, memo] = SplitParts(Bytes(Data, Size), QByteArrayLiteral("--memo--"));
    const QString path = WriteInput(QStringLiteral("table.dbf"), table);
    if (memo.isEmpty())
        QFile::remove(db::MemoPath(path));
    else
        WriteInput(QStringLiteral("table.dbt"), memo);
    try {
        const db::Table read = db::Table::read(path);
        for (const db::Record &record : read.records)
            for (const db::Field &field : read.fields)
                read.text(record, field.name);
    } catch (const Exception &) {
    }
    return 0;
}
