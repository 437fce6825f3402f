/*
 * Treats an object's Tag property as a set of 31 flags, each change being a read, a test against
 * the mask and a write only when the bit differs.
 */
#include "platform/core/TagBits.h"

#include "platform/core/Exception.h"

#include <QObject>
#include <QVariant>

int GetBitValue(int BitNumber)
{
    // Bit 31 would be the sign bit of a 32-bit int.
    if (BitNumber < 0 || BitNumber > 30)
        throw Exception(QStringLiteral("Invalid bit"));
    return 1 << BitNumber;
}

void SetTagBit(QObject *Component, int BitNumber)
{
    const int bit = GetBitValue(BitNumber);
    const int tag = Component->property("Tag").toInt();
    // Adding a bit that is already set would carry into the next one.
    if (!(tag & bit))
        Component->setProperty("Tag", tag + bit);
}

void ClearTagBit(QObject *Component, int BitNumber)
{
    const int bit = GetBitValue(BitNumber);
    const int tag = Component->property("Tag").toInt();
    if (tag & bit)
        Component->setProperty("Tag", tag - bit);
}

bool IsTagBitSet(const QObject *Component, int BitNumber)
{
    return Component->property("Tag").toInt() & GetBitValue(BitNumber);
}
