#include "output/AutoLetterChoice.h"

TCustomAutoLetterChoiceForm::TCustomAutoLetterChoiceForm(QWidget *AOwner)
    : TCustomzbvAutoLetterChoiceForm(AOwner)
{
}

void TCustomAutoLetterChoiceForm::FormShow(TObject *Sender)
{
    TCustomzbvAutoLetterChoiceForm::FormShow(Sender);
}

TAutoLetterChoiceForm::TAutoLetterChoiceForm(QWidget *AOwner) : TCustomAutoLetterChoiceForm(AOwner)
{
    SetCaption(QStringLiteral("Automatic Letters"));
}
