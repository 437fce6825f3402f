/*
 * Sets up the automatic-letter list on its database alias and copies three program options into
 * it, once when the form is created and again at each show. Both handlers let the base class run
 * first and read the options afterwards, so an option wins over anything the base handler set.
 */
#include "output/AutoLetterChoice.h"

#include "framework/core/OptionUtil.h"
#include "framework/core/zbvOptionsNoForm.h"
#include "output/core/AutoLetterTemplates.h"

TCustomAutoLetterChoiceForm::TCustomAutoLetterChoiceForm(QWidget *AOwner)
    : TCustomzbvAutoLetterChoiceForm(AOwner)
{
    SetDatabaseName(QStringLiteral("Tallyhall32Q"));
}

void TCustomAutoLetterChoiceForm::FormCreate(TObject *Sender)
{
    TCustomzbvAutoLetterChoiceForm::FormCreate(Sender);
    readOptions();
}

void TCustomAutoLetterChoiceForm::FormShow(TObject *Sender)
{
    TCustomzbvAutoLetterChoiceForm::FormShow(Sender);
    readOptions();
}

void TCustomAutoLetterChoiceForm::readOptions()
{
    const auto option = [](const char *name) -> TzbvNoFormOptionItem * {
        const QString key = QLatin1String(name);
        // A missing option gives null here, and the callers then leave that setting as it was.
        return OptionExists(key) ? GlobalOptionByName(key) : nullptr;
    };
    if (TzbvNoFormOptionItem *format = option("MergeDocumentFormat")) {
        const int value = format->AsInteger();
        if (value == 0)
            SetMergeDocumentFormat(mmWord);
        else if (value == 1)
            SetMergeDocumentFormat(mmRTF);
    }
    if (TzbvNoFormOptionItem *from = option("EmailFrom"))
        SetEMailFrom(from->AsString());
    if (TzbvNoFormOptionItem *folder = option("QueryDirectory"))
        SetQueryFolder(folder->AsString());
}

TAutoLetterChoiceForm::TAutoLetterChoiceForm(QWidget *AOwner) : TCustomAutoLetterChoiceForm(AOwner)
{
    SetCaption(autoletter_messages::SChoiceCaption);
}
