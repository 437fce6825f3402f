#pragma once

/// The kinds of free system resources the old consumer platform reports.
enum TFreeSysResKind { gfsr_SystemResources = 0, gfsr_GDIResources = 1, gfsr_UserResources = 2 };

/// The percentage of free system resources of the given kind. The figure exists only on the old
/// consumer platform family; everywhere else, here included, the answer is 100 so that the form
/// utility's memory guard never refuses.
int GetFreeSystemResources(TFreeSysResKind kind);
