#pragma once

/// Registers the reminder, notice, task and charge-deletion windows by class name.
void InstallHousekeepingForms();
