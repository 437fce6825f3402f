/*
 * Applies the integer flag operations to a dataset field by changing a local copy and writing the
 * whole word back, so a null field holds a number afterwards, even after RemoveFlag.
 */
#include "dues/data/Flags.h"

#include "platform/dataset/Field.h"

void SetFlag(TField *Field, int FlagConstant)
{
    int value = Field->IsNull() ? 0 : Field->AsInteger();
    SetFlag(value, FlagConstant);
    Field->SetAsInteger(value);
}

void RemoveFlag(TField *Field, int FlagConstant)
{
    int value = Field->IsNull() ? 0 : Field->AsInteger();
    RemoveFlag(value, FlagConstant);
    Field->SetAsInteger(value);
}
