#pragma once

/// Integer minimum, maximum and choice used by the tab control's geometry.
inline int MaxInt(int Expr1, int Expr2)
{
    return Expr1 > Expr2 ? Expr1 : Expr2;
}

inline int MinInt(int Expr1, int Expr2)
{
    return Expr1 < Expr2 ? Expr1 : Expr2;
}

inline int iifInt(bool Condition, int TrueValue, int FalseValue)
{
    return Condition ? TrueValue : FalseValue;
}
