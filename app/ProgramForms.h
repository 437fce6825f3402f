#pragma once

/// Registers every window class of the program and installs the services the subsystems offer
/// one another, in the order they depend on. The program calls it once before its start-up
/// sequence; the window checks call it to open what the menus open.
void InstallProgramForms();
