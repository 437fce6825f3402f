/*
 * Keeps Qt's range in step with the two bounds and passes value changes on to OnChange.
 */
#include "platform/ui/Spin.h"

#include <climits>

TSpinEdit::TSpinEdit(QWidget *parent) : TControl<QSpinBox>(parent)
{
    resize(121, sizeHint().height());
    applyRange();
    connect(this, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this] { FireEvent(this, OnChange, this); });
}

void TSpinEdit::SetMinValue(int value)
{
    m_min = value;
    applyRange();
}

void TSpinEdit::SetMaxValue(int value)
{
    m_max = value;
    applyRange();
}

void TSpinEdit::applyRange()
{
    // A maximum below the minimum is raised to it: 10 and 5 give 10 to 10.
    if (m_min == 0 && m_max == 0)
        setRange(INT_MIN, INT_MAX);
    else
        setRange(m_min, std::max(m_min, m_max));
}
