// Online-form submissions: the submissions grid's configuration (JSON) and each answer of the
// form read by the field handlers that turn an answer into a column value (dates, phone
// numbers, local codes, choices). The input's lines are "handler:answer". Writing the member
// and job rows needs the database.

#include "fuzz/FuzzSupport.h"
#include "imports/core/FormStackFieldHandlers.h"
#include "imports/core/FormStackWindows.h"

namespace {

Variant answer(const QString &handler, const QString &text)
{
    if (handler == u"date")
        return TFormStackDateHandler().DoProcessFieldValue(text);
    if (handler == u"phone")
        return TFormStackPhoneHandler().DoProcessFieldValue(text);
    if (handler == u"local")
        return TFormStackLocalCodeHandler().DoProcessFieldValue(text);
    if (handler == u"card")
        return TFormStackCardNumberHandler().DoProcessFieldValue(text);
    if (handler == u"choice") {
        TFormStackKeyValueHandler choice;
        choice.SetOptions(QStringLiteral("Male=M,Female=F,Other="));
        return choice.DoProcessFieldValue(text);
    }
    return TBaseFieldHandler().DoProcessSubField(handler, text);
}

} // namespace

int fuzz::online_forms::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    const QString text = Utf8(Data, Size);
    try {
        ParseSubmissionsGridConfig(text);
    } catch (const Exception &) {
    }
    for (const QString &line : text.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        try {
            answer(line.left(colon), line.mid(colon + 1));
        } catch (const Exception &) {
        }
    }
    return 0;
}
