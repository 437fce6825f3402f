/*
 * Runs a transmission's Work on a worker thread while a local event loop keeps the window's thread
 * alive, and returns once Work has ended. Progress travels from the worker as queued calls to a
 * local receiver object, and an exception travels back as a stored pointer. The order at the end
 * matters: wait, deliver the queued progress, free the dialog, then rethrow.
 */
#include "comms/TransmissionProgress.h"

#include "controls/frmProgress.h"
#include "platform/ui/FormGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <exception>
#include <memory>

void RunTransmissionWithProgress(TTransmission &transmission, const TProgressProc &onProgress)
{
    // A program without widgets (a command-line tool) has no dialog to show: the work runs here.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        transmission.Work(onProgress ? onProgress
                                     : TProgressProc([](int, int, const QString &) {}));
        return;
    }
    auto *dialog = TForm::Create<TfrmProgress>();
    th::FormGuard<TfrmProgress> guard(dialog);
    dialog->SetCaption(transmission.Caption);
    dialog->SetCanCancel(true);
    // Runs on the window's thread while Work is busy on its own, so the transmission's Cancel must
    // tolerate being called from another thread.
    dialog->OnCancel = [&transmission](TObject *) {
        if (transmission.Cancel)
            transmission.Cancel();
    };
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->Show();

    // Progress is posted to this object; what is still queued when it goes is dropped, so no
    // late call reaches a caller that has returned.
    QObject receiver;
    QPointer<TfrmProgress> shown(dialog);
    const TProgressProc report = [&receiver, shown, &onProgress](int current, int total,
                                                                 const QString &text) {
        QMetaObject::invokeMethod(
            &receiver,
            [shown, &onProgress, current, total, text] {
                if (shown) {
                    shown->SetMax(total);
                    shown->SetPosition(current);
                    shown->SetComment(text);
                }
                if (onProgress)
                    onProgress(current, total, text);
            },
            Qt::QueuedConnection);
    };

    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&transmission, &report, &failure] {
        try {
            transmission.Work(report);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // The signal is emitted on the worker's thread, so quit is queued to this one. A worker that
    // finishes before exec starts therefore still ends the loop.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    guard.freeNow();
    if (failure)
        std::rethrow_exception(failure);
}
