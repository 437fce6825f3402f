#pragma once

// The set-up every main-window test shares: settings in a folder of the test's, the INI and
// form-utility forms, and the option catalogue as the main options.

#include "framework/Formutil.h"
#include "framework/core/Ini.h"
#include "framework/core/OptionCatalogue.h"
#include "framework/core/OptionUtil.h"
#include "framework/zbvOptions.h"
#include "platform/core/Registry.h"
#include "platform/ui/Forms.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace mainwindowtest {

inline void setUp(const QString &settingsFolder, std::unique_ptr<TzbvOptions> &options)
{
    TRegistry::SetStorageDirectory(settingsFolder);
    INIForm = new TINIForm();
    FormUtility = new TFormUtility();
    options = std::make_unique<TzbvOptions>();
    options::CreateCatalogueOptions(*options);
    SetMainOptions(options.get());
}

/// Frees the windows a test left open (the form utility's aside).
inline void closeOpenForms()
{
    // Freeing a form frees the forms it owns: only those still there are freed here.
    QList<QPointer<TForm>> open;
    for (TForm *form : Screen->Forms())
        if (form != FormUtility)
            open << form;
    for (const QPointer<TForm> &form : open)
        delete form.data();
}

inline void tearDown(std::unique_ptr<TzbvOptions> &options)
{
    SetMainOptions(nullptr);
    options.reset();
    delete FormUtility;
    FormUtility = nullptr;
    delete INIForm;
    INIForm = nullptr;
}

} // namespace mainwindowtest
