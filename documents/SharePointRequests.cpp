/*
 * Runs blocking work on a worker thread while a local event loop keeps the window's thread alive.
 * Cancel travels to the worker through an atomic flag, and steps travel back as queued calls. The
 * function returns after the worker has ended, so the locals and arguments captured by reference
 * outlive their use there.
 */
#include "documents/SharePointRequests.h"

#include "controls/core/zbvHttpSend.h"
#include "controls/frmProgress.h"
#include "platform/ui/FormGuard.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <exception>
#include <memory>

namespace sharepoint {

bool RunRequests(const QString &caption, const TRequestWork &work, int steps,
                 const std::function<void(int)> &onStep)
{
    auto *dialog = TForm::Create<TfrmProgress>();
    th::FormGuard<TfrmProgress> guard(dialog);
    dialog->SetCaption(caption);
    dialog->SetCanCancel(true);
    // Keeps the range at one step or more, even when `steps` is 0.
    dialog->SetMax(std::max(steps, 1));
    std::atomic<bool> cancelled{false};
    dialog->OnCancel = [&cancelled](TObject *) { cancelled = true; };
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->Show();

    // Steps are posted to this object; what is still queued when it goes is dropped.
    QObject receiver;
    QPointer<TfrmProgress> shown(dialog);
    const std::function<void(int)> step = [&receiver, shown, &onStep](int done) {
        QMetaObject::invokeMethod(
            &receiver,
            [shown, &onStep, done] {
                if (shown)
                    shown->SetPosition(done);
                if (onStep)
                    onStep(done);
            },
            Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&work, &cancelled, &step, &failure] {
        try {
            const TzbvHttpStopScope stopOnCancel(cancelled);
            work(cancelled, step);
        } catch (...) {
            // An exception must not leave the thread's function, which would end the program; it
            // is carried over and raised again below.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Connected before the start, so that even very short work cannot finish unnoticed.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    // Delivers steps still queued when the loop quit, while the dialog exists.
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    guard.freeNow();
    if (cancelled)
        return false;
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace sharepoint
