#pragma once

// The bar-code keystroke recogniser: an invisible form that sees every key event of the
// application before its receiver and swallows the characters a scanner types around a code.

#include "platform/ui/Forms.h"
#include "shell/core/BarcodeRecognizer.h"

#include <QPointer>
#include <functional>

class QKeyEvent;

using TBarCodeScannedEvent =
    std::function<void(TObject *Sender, const QString &MessageStr, int MemTableID)>;

class TCustBarCodeForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(
        bool BarCodeScanningEnabled READ BarCodeScanningEnabled WRITE SetBarCodeScanningEnabled)

public:
    explicit TCustBarCodeForm(QWidget *AOwner = nullptr);

    bool BarCodeScanningEnabled() const { return m_enabled; }
    void SetBarCodeScanningEnabled(bool value) { m_enabled = value; }
    TScannerStatus ScannerStatus() const { return m_recognizer.ScannerStatus; }
    QString FBarCodeString() const { return m_recognizer.FBarCodeString; }
    /// Milliseconds of Clock.
    qint64 FLastCharTime() const { return m_recognizer.FLastCharTime; }
    qint64 LastScanTime() const { return m_recognizer.LastScanTime; }

    /// Called by the application's message hook for every event. While scanning is enabled, a
    /// typed character that belongs to a scan is swallowed (Handled set).
    virtual void ProcessMessage(QEvent *Msg, bool &Handled);
    /// A complete code: fires OnBarCodeScanned (self, the code, 0).
    virtual void BarCodeSentMessage(QString &aString);
    void SetOnBarCodeScanned(TBarCodeScannedEvent handler)
    {
        OnBarCodeScanned = std::move(handler);
    }

    TBarCodeScannedEvent OnBarCodeScanned;
    /// The time in milliseconds of a steady clock: the environment's clock unless replaced.
    std::function<qint64()> Clock;

private:
    shell::TBarcodeRecognizer m_recognizer;
    bool m_enabled = false;
    // A key event the focused widget ignores travels on to its parents and passes the
    // application hook once for each; it must be judged only once.
    const QEvent *m_lastEvent = nullptr;
    quint64 m_lastTimestamp = 0;
    bool m_lastSwallowed = false;
};

class TBarCodeForm : public TCustBarCodeForm
{
    Q_OBJECT

public:
    using TCustBarCodeForm::TCustBarCodeForm;
};

/// The one recogniser, made at first show when the option BarCodeEnabled is on; never shown.
extern QPointer<TCustBarCodeForm> BarCodeForm;

/// Makes BarCodeForm (a TBarCodeForm owned by the application, scanning enabled) unless it
/// exists, and returns it.
TCustBarCodeForm *CreateBarCodeForm();
