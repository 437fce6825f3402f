/*
 * Copies assigned lines into a list the component owns, where null empties it and assigning its
 * own list changes nothing.
 */
#include "controls/core/zbvCompStringList.h"

TzbvCompStringList::TzbvCompStringList(QObject *AOwner)
    : TComponent(AOwner), m_dataControlList(std::make_unique<TStrings>())
{
}

TzbvCompStringList::~TzbvCompStringList() = default;

void TzbvCompStringList::SetItems(const TStrings *value)
{
    if (value == m_dataControlList.get())
        return;
    if (value)
        m_dataControlList->Assign(*value);
    else
        m_dataControlList->Clear();
}
