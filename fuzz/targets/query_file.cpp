// Query files (".kqb") as the query and report tools open them.

#include "fuzz/FuzzSupport.h"
#include "querytool/core/kqbBriskQuery.h"

int fuzz::query_file::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TkqbBriskQuery query;
    query.LoadFromFile(WriteInput(QStringLiteral("query.kqb"), Bytes(Data, Size)));
    return 0;
}
