#pragma once

// The entry-form tests' main connection: opened through the program's alias file as the program
// opens it, logged in by the programmer override so no dialog shows.

#include "data/core/zbvLoginSettings.h"
#include "data/tests/FacadeTestSupport.h"
#include "data/zbvDatabase.h"

namespace entrytest {

inline void openMainConnection(const testsupport::TestDatabase &db,
                               facadetest::ProgramFolder &folder, TLoginSettings &settings,
                               TzbvDatabase &connection)
{
    facadetest::ProgramFolder::write(
        folder.runTimeFile(),
        QStringLiteral("[Aliases]\nYvqKrq=%1\n[Dialect]\nYvqKrq=3\n").arg(db.params().database));
    settings.TechnicalUser = QStringLiteral("SYSDBA");
    SetLoginSettingsOverride(&settings);
    SetupMainConnection(&connection);
    connection.SetProgrammerDBAOverride(true);
    connection.Params().SetValues(QStringLiteral("User_Name"), db.params().user);
    connection.Params().SetValues(QStringLiteral("Password"), db.params().password);
    connection.Loaded();
    connection.Open();
}

} // namespace entrytest
