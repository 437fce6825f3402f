/*
 * Feeds key presses to a bar-code recogniser and passes on the codes it completes.
 * CreateBarCodeForm makes the one shared form and switches scanning on. ProcessMessage then judges
 * each character, sets Handled for those that belong to a scan and gives a finished code to
 * BarCodeSentMessage, which calls the installed handler.
 */
#include "shell/CustBarcode.h"

#include "platform/core/EnvironmentService.h"

#include <QCoreApplication>
#include <QKeyEvent>

QPointer<TCustBarCodeForm> BarCodeForm;

TCustBarCodeForm::TCustBarCodeForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("BarCodeForm"));
    Clock = [] { return Environment().now().toMSecsSinceEpoch(); };
}

TCustBarCodeForm *CreateBarCodeForm()
{
    if (!BarCodeForm) {
        BarCodeForm = TForm::Create<TBarCodeForm>(nullptr);
        // Lives until the program ends; widgets must go before the application object.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         BarCodeForm.data(), [] { delete BarCodeForm.data(); });
        BarCodeForm->SetBarCodeScanningEnabled(true);
    }
    return BarCodeForm;
}

void TCustBarCodeForm::ProcessMessage(QEvent *Msg, bool &Handled)
{
    if (!m_enabled || !Msg)
        return;
    if (Msg->type() != QEvent::KeyPress) {
        m_lastEvent = nullptr;
        return;
    }
    auto *key = static_cast<QKeyEvent *>(Msg);
    // The address alone could match a later event that reuses the same memory, so the timestamp
    // has to agree as well. A repeat gets the first verdict and the recogniser does not see the
    // character twice.
    if (Msg == m_lastEvent && key->timestamp() == m_lastTimestamp) {
        Handled = Handled || m_lastSwallowed;
        return;
    }
    // Only character keys; Enter and Return count as the carriage return a scanner ends with.
    QString text = key->text();
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        text = QStringLiteral("\r");
    if (text.size() != 1)
        return;
    m_lastEvent = Msg;
    m_lastTimestamp = key->timestamp();

    // Without a Clock each character is given time 0.
    const auto result = m_recognizer.ProcessChar(text.at(0), Clock ? Clock() : 0);
    m_lastSwallowed = result.swallow;
    if (result.swallow)
        Handled = true;
    if (result.scanned) {
        QString code = result.code;
        BarCodeSentMessage(code);
    }
}

void TCustBarCodeForm::BarCodeSentMessage(QString &aString)
{
    if (OnBarCodeScanned)
        OnBarCodeScanned(this, aString, 0);
}
