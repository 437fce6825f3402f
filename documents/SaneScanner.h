#pragma once

// The scanner through SANE: the devices it finds, a device's resolutions, colour and duplex
// options, and the acquisition of its pages as images. Failures raise Exception with SANE's
// own status text.

#include "documents/core/ScanRules.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <functional>

namespace documents {

/// The names of the devices SANE finds (its configuration decides which backends it asks).
QStringList SaneDeviceNames();
/// The first device whose name, maker or model contains `Pattern` (any case); raises when none.
QString FindSaneDevice(const QString &Pattern);

/// One open device.
class TSaneDevice
{
public:
    /// Opens the device; raises when SANE does not know it.
    explicit TSaneDevice(const QString &Name);
    ~TSaneDevice();
    TSaneDevice(const TSaneDevice &) = delete;
    TSaneDevice &operator=(const TSaneDevice &) = delete;

    QString Name() const { return m_name; }
    /// The resolutions of the option's constraint (a list, or the usual values within a
    /// range); empty when the device has no such option.
    QVector<int> Resolutions() const;
    /// The pixel type of the device's current mode and depth.
    TScanPixelType CurrentPixelType() const;
    /// A source option value that scans both sides is offered.
    bool SupportsDuplex() const;

    void SetResolution(int DotsPerInch);
    /// Mode and depth for the pixel type; "Other" keeps the device's own.
    void SetPixelType(TScanPixelType Type);
    /// Chooses the duplex source (when offered) or keeps a single-sided one.
    void SetDuplex(bool Duplex);

    /// Scans the pages the source has: one from a flatbed, every page of a feeder. `Progress`
    /// gets the percentage of the current page and answers false to abort. The resolution of
    /// each page comes back in `DotsPerInch`.
    QList<QImage> Acquire(const std::function<bool(int Percent)> &Progress, int &DotsPerInch);

private:
    int optionIndex(const char *name) const;
    QStringList stringList(int index) const;
    QString stringValue(int index) const;
    void setString(int index, const QString &value);
    void setNumber(int index, int value);
    int numberValue(int index) const;

    QString m_name;
    void *m_handle = nullptr;
};

} // namespace documents
