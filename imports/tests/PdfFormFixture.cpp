/*
 * Builds small PDF forms and reads PDFs back through PoDoFo, so that tests can check report output
 * by its contents. The three functions share no state but the file on disk: each opens its own
 * document, and the readers return plain Qt containers that outlive it.
 */
#include "imports/tests/PdfFormFixture.h"

#include <podofo.h>

namespace pdffixture {

void MakeForm(const QString &fileName, const QStringList &fieldNames)
{
    // Both switches are static in PoDoFo, so they stay off for the whole process after this call.
    PoDoFo::PdfError::EnableDebug(false);
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfMemDocument document;
    PoDoFo::PdfPage *page =
        document.CreatePage(PoDoFo::PdfPage::CreateStandardPageSize(PoDoFo::ePdfPageSize_Letter));
    // PDF coordinates run upwards from the bottom left, so y falls by 30 for each 20-high field.
    // The 24th field sits at 700 - 23 * 30 = 10, the last position still on the page.
    double y = 700;
    for (const QString &name : fieldNames) {
        PoDoFo::PdfTextField field(page, PoDoFo::PdfRect(72, y, 300, 20), &document);
        const QByteArray utf8 = name.toUtf8();
        field.SetFieldName(PoDoFo::PdfString(utf8.constData()));
        y -= 30;
    }
    document.Write(fileName.toLocal8Bit().constData());
}

QMap<QString, QString> FieldValues(const QString &fileName)
{
    PoDoFo::PdfMemDocument document;
    document.Load(fileName.toLocal8Bit().constData());
    QMap<QString, QString> values;
    for (int p = 0; p < document.GetPageCount(); ++p) {
        PoDoFo::PdfPage *page = document.GetPage(p);
        for (int f = 0; f < page->GetNumFields(); ++f) {
            PoDoFo::PdfField field = page->GetField(f);
            if (field.GetType() != PoDoFo::ePdfField_TextField)
                continue;
            // Fields sharing a name collapse into one entry, and the one read last wins.
            values.insert(
                QString::fromStdString(field.GetFieldName().GetStringUtf8()),
                QString::fromStdString(PoDoFo::PdfTextField(field).GetText().GetStringUtf8()));
        }
    }
    return values;
}

QList<int> ImagesPerPage(const QString &fileName)
{
    PoDoFo::PdfMemDocument document;
    document.Load(fileName.toLocal8Bit().constData());
    QList<int> counts;
    for (int p = 0; p < document.GetPageCount(); ++p) {
        int images = 0;
        PoDoFo::PdfObject *resources = document.GetPage(p)->GetResources();
        // A page without resources, or without XObjects, leaves this null and counts as 0.
        PoDoFo::PdfObject *objects =
            resources ? resources->GetIndirectKey(PoDoFo::PdfName("XObject")) : nullptr;
        if (objects && objects->IsDictionary())
            for (const auto &[key, value] : objects->GetDictionary().GetKeys()) {
                // An entry is either the object itself or a reference, which has to be looked up
                // in the document first.
                PoDoFo::PdfObject *object =
                    value->IsReference() ? document.GetObjects().GetObject(value->GetReference())
                                         : value;
                PoDoFo::PdfObject *subtype =
                    object ? object->GetIndirectKey(PoDoFo::PdfName("Subtype")) : nullptr;
                // XObjects can also be forms, so the subtype decides. The count is of entries in
                // the page's own resources.
                if (subtype && subtype->IsName() && subtype->GetName() == PoDoFo::PdfName("Image"))
                    ++images;
            }
        // Added for pages without images too, so the list index matches the page index.
        counts.append(images);
    }
    return counts;
}

} // namespace pdffixture
