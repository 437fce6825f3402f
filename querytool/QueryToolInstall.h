#pragma once

class TkqbQorlDataModel;

/// Shows the tool's message lists in its messages window and makes the bound data model the
/// main window's data model.
void InstallQueryTool();

/// The main window's data model that InstallQueryTool installed (nullptr before).
TkqbQorlDataModel *InstalledQorlDataModel();
