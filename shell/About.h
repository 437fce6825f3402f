/*
 * Gives the about box its own class name, constructors inherited unchanged.
 */
#pragma once

#include "shell/CustAbout.h"

class TAboutForm : public TCustomAboutForm
{
    Q_OBJECT

public:
    using TCustomAboutForm::TCustomAboutForm;
};
