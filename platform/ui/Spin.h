/*
 * Puts the class library's property names on a QSpinBox. Value, step and read-only state live in
 * the Qt widget, while the bounds are stored here as given and turned into a Qt range by
 * applyRange.
 */
#pragma once

#include "platform/ui/Controls.h"

#include <QSpinBox>

/// A whole-number edit with up and down buttons. MinValue and MaxValue both 0 mean no bounds.
class TSpinEdit : public TControl<QSpinBox>
{
    Q_OBJECT
    TH_CONTROL_PROPERTIES
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString Text READ Text)

public:
    explicit TSpinEdit(QWidget *parent = nullptr);

    int Value() const { return value(); }
    // QSpinBox clamps a value outside the range.
    void SetValue(int value) { setValue(value); }
    int MinValue() const { return m_min; }
    void SetMinValue(int value);
    int MaxValue() const { return m_max; }
    void SetMaxValue(int value);
    int Increment() const { return singleStep(); }
    void SetIncrement(int step) { setSingleStep(step); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    QString Text() const { return text(); }

    // Fires for changes made in code too, but not when the same value is set again.
    TNotifyEvent OnChange;

protected:
    QPalette::ColorRole colorRole() const override { return QPalette::Base; }

private:
    void applyRange();
    // Stored separately because Qt's own minimum reads INT_MIN when there are no bounds.
    int m_min = 0;
    int m_max = 0;
};
