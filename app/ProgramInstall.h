#pragma once

// What the program puts together before its start-up runs: the query factory, the services each
// subsystem fills in for the lower ones, and the window classes the menus open by name.

/// Installs every subsystem's services and registers every window class of the program. Called
/// once, after the application object and its settings paths exist; the tests that look at the
/// program as a whole call it too.
void InstallProgramParts();

class StartupSequence;

/// Gives the start-up the program's own main window, made and titled as the program makes it;
/// the whole-program tests run their start-ups with the same steps.
void UseProgramMainWindow(StartupSequence &Startup);
