/*
 * Hands the filling of a PDF form to a module loaded on demand and turns its load, read and write
 * failures into EOnlineFormsException.
 */
#include "imports/core/OnlineFormsPdf.h"

#include "imports/core/ImportContracts.h"
#include "imports/core/PdfFormModule.h"
#include "platform/modules/ProgramModule.h"

using namespace onlineformspdf_messages;

void FillPdfForm(const QString &source, const QString &destination,
                 const std::function<std::optional<QString>(const QString &fieldName)> &valueFor,
                 const std::function<std::vector<TPdfImageStamp>()> &stampsFor)
{
    imports::PdfFormModule *module = nullptr;
    try {
        module =
            &th::ProgramModule<imports::PdfFormModule>(imports::PdfFormModuleName, SPdfNotLoaded);
    } catch (const Exception &e) {
        throw EOnlineFormsException(e.Message());
    }
    QString reason;
    // The callbacks run inside this call, outside the try above, so what they raise reaches the
    // caller unchanged.
    switch (module->fill(source, destination, valueFor, stampsFor, reason)) {
    case imports::PdfFormModule::Outcome::Written:
        break;
    case imports::PdfFormModule::Outcome::NotRead:
        throw EOnlineFormsException(SNoPdfFile + source);
    case imports::PdfFormModule::Outcome::NotWritten:
        // Both values go in with one arg call: a path holding "%2" stays intact, where chained
        // calls would put the reason into it.
        throw EOnlineFormsException(SCannotWrite.arg(destination, reason));
    }
}
