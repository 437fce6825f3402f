/*
 * Reports a constant 100 whichever kind is asked for.
 */
#include "framework/core/zbvFreeRes.h"

int GetFreeSystemResources(TFreeSysResKind kind)
{
    (void)kind;
    return 100;
}
