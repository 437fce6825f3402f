// Archived reports (".QXV"): expanded into a page store, then every page, item and text of the
// store read as the preview draws them.

#include "fuzz/FuzzSupport.h"
#include "reportwriter/core/kzwComp.h"
#include "reportwriter/core/kzwPageStore.h"
#include "reportwriter/core/kzwTempStore.h"

int fuzz::report_archive::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QString archive = WriteInput(QStringLiteral("report.QXV"), Bytes(Data, Size));
    TKzwTempStore store;
    if (!store.BeginTemp(QString(), kzwTempOptional) || !store.CloseTemp())
        qFatal("fuzz: no page store");
    const TKzwFileNames names = store.Names();
    try {
        quint8 version = 0;
        if (!EXPANDREPORT(archive, names.FilePath, names.PageFileName.mid(5, 3), version,
                          QString()))
            return 0;
    } catch (const Exception &) {
        return 0;
    }
    TKzwPageRecord global;
    if (!store.OpenTemp() || !store.ReadGlobalData(global))
        return 0;
    // A page count beyond the store's pages is refused page by page; a bound keeps the run short.
    for (int n = 1; n <= global.PageCount && n <= 1000; ++n) {
        TKzwPageRecord page;
        if (!store.ReadPageData(n, page))
            break;
        TKzwItemRecord item;
        while (store.ReadItem(item)) {
            store.ReadString(item.LabelStart, item.LabelLength);
            store.ReadString(item.FontStart, item.FontLength);
            if (item.ItemType == kzwItemImage)
                store.ReadImageBytes(item.ImageStart, item.ImageLength);
        }
    }
    return 0;
}
