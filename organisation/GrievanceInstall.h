#pragma once

/// Registers the grievance windows by class name, so that the menus open them.
void InstallGrievanceForms();
