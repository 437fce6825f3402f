#pragma once

// Reading options by name from anywhere in the program. The options form registers its options
// component here when it is made; until then every name is unknown.

#include "platform/core/TDateTime.h"

#include <QString>

class TDatabase;
class TzbvNoFormOptions;
class TzbvNoFormOptionItem;

/// The options component every look-up goes through (the options form's `Options`); not owned.
void SetMainOptions(TzbvNoFormOptions *options);
TzbvNoFormOptions *MainOptions();

/// The option of that name. An unknown name (or no options yet) shows "Programmer error:
/// TzbvOption named <name> was not found." and answers the dummy option, whose value is empty.
/// With `DoRefresh` the option's administrator row is read again first.
TzbvNoFormOptionItem *GlobalOptionByName(const QString &AnOption, bool DoRefresh = false);
/// Whether the option exists (no message).
bool OptionExists(const QString &AnOption);
/// The option item every unknown name answers.
TzbvNoFormOptionItem *DummyOption();

/// Switch the options into and out of administrator setup mode (values reloaded).
void StartOptionEdit();
void EndOptionEdit();
/// Sets the option's administrator value; with `ForceCommit`, commits the open transaction of
/// `TargetDatabase`'s update connection. Returns true.
bool UpdateAdminOption(const QString &OptValue, const QString &OptCode, bool ForceCommit,
                       TDatabase *TargetDatabase);
/// Moves the option WorkingPeriod up to FirstOpenPeriod when it lies before it.
void CheckWorkingPeriodIsKosher(TDateTime &WorkingPeriod, TDateTime &FirstOpenPeriod);
