/*
 * Builds the shared OK row of the information boxes and ties its click to the way the box was
 * shown.
 */
#include "shell/InfoBox.h"

#include "platform/ui/Forms.h"

#include <QBoxLayout>
#include <QPushButton>

QPushButton *AddInfoBoxOkButton(TForm *Box, QBoxLayout *Layout)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), Box);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    ok->setProperty("Default", true);
    ok->setProperty("Cancel", true);
    // Box is the connection's context object, so Qt drops the handler together with the box.
    QObject::connect(ok, &QPushButton::clicked, Box, [Box] {
        if (Box->Modal())
            Box->SetModalResult(mrOk);
        else
            Box->Close();
    });
    buttons->addWidget(ok);
    Layout->addLayout(buttons);
    return ok;
}
