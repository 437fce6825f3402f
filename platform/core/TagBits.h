#pragma once

// Bit flags kept in a component's or control's published `Tag`: role security records there
// what it changed, forms and the library mark components with them.

class QObject;

/// 2 to the power BitNumber; raises "Invalid bit" outside 0 to 30.
int GetBitValue(int BitNumber);
void SetTagBit(QObject *Component, int BitNumber);
void ClearTagBit(QObject *Component, int BitNumber);
bool IsTagBitSet(const QObject *Component, int BitNumber);
