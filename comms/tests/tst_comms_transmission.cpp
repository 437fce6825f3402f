// The program's runner for long transmissions: the work runs off the window's thread behind the
// progress dialog, its progress arrives on the window's thread, Cancel in the dialog ends it,
// and its failure is raised to the caller.

#include "comms/TransmissionProgress.h"
#include "comms/core/CommunicationsException.h"
#include "controls/frmProgress.h"
#include "platform/ui/Buttons.h"

#include <QApplication>
#include <QTest>
#include <QThread>

namespace tst_comms_transmission {

// Drives RunTransmissionWithProgress from the window's thread with two kinds of work: one that
// waits until it is cancelled, and one that throws. In both cases the progress callback gathers
// reports into a local list, which is compared once the call has ended. The cancel case also acts
// from inside that callback, since the dialog is on screen only while the call runs. The helper
// here finds it by scanning visible top-level widgets, and a null result afterwards shows that the
// dialog is gone.
TfrmProgress *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<TfrmProgress *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace tst_comms_transmission

using namespace tst_comms_transmission;

class CommsTransmissionTest : public QObject
{
    Q_OBJECT

private slots:
    void workRunsOffTheWindowThreadUntilCancelled()
    {
        TSendCancellation cancellation;
        // Stays null if the work never runs, so the later check covers that as well as the wrong
        // thread.
        QThread *workThread = nullptr;
        TTransmission t;
        t.Caption = QStringLiteral("Tallyhall SMS");
        t.Work = [&](const TProgressProc &progress) {
            workThread = QThread::currentThread();
            progress(1, 3, QStringLiteral("Processing Batch: 1 of 3"));
            // Repeats step 1 of 3 with new text: the runner must pass on a changed message even
            // when the numbers stand still.
            progress(1, 3, QStringLiteral("Server is busy waiting..."));
            // The wait a busy service gets; only Cancel ends it here.
            while (!cancellation.waitFor(60000)) {
            }
        };
        t.Cancel = [&] { cancellation.cancel(); };

        QStringList received;
        bool onWindowThread = true;
        QString caption;
        RunTransmissionWithProgress(t, [&](int current, int total, const QString &text) {
            // Once false, the flag stays false, so a single report on another thread fails the
            // check after the run.
            onWindowThread = onWindowThread && QThread::currentThread() == qApp->thread();
            received << QStringLiteral("%1/%2 %3").arg(current).arg(total).arg(text);
            // The first report is only recorded; the second one, sent just before the work starts
            // waiting, triggers the click.
            if (received.size() != 2)
                return;
            // The user presses Cancel while the work waits.
            TfrmProgress *dialog = shownProgress();
            QVERIFY(dialog);
            QVERIFY(dialog->isModal());
            // Copied now because the dialog is no longer shown when the call returns.
            caption = dialog->windowTitle();
            QCOMPARE(dialog->Comment(), QStringLiteral("Server is busy waiting..."));
            QTest::mouseClick(dialog->bbClose, Qt::LeftButton);
        });

        // Set only through the Cancel callback, so this ties the click to the work's end.
        QVERIFY(cancellation.cancelled());
        QVERIFY(workThread && workThread != qApp->thread());
        QVERIFY(onWindowThread);
        QCOMPARE(received,
                 (QStringList{"1/3 Processing Batch: 1 of 3", "1/3 Server is busy waiting..."}));
        QCOMPARE(caption, QStringLiteral("Tallyhall SMS"));
        QVERIFY(!shownProgress());
    }

    void failureOfTheWorkReachesTheCaller()
    {
        TTransmission t;
        t.Work = [](const TProgressProc &progress) {
            progress(1, 1, QStringLiteral("Processing Batch: 1 of 1"));
            throw ESMSCommunicationsException(QStringLiteral("Login to Tallyhall SMS failed"));
        };
        QStringList received;
        try {
            RunTransmissionWithProgress(t,
                                        [&](int, int, const QString &text) { received << text; });
            // Reached only if the call returns normally; an exception of another type would pass
            // this handler by.
            QFAIL("the failure was lost");
        } catch (const ESMSCommunicationsException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Login to Tallyhall SMS failed"));
        }
        // The report made before the throw must still be delivered, not dropped with the failure.
        QCOMPARE(received, QStringList{"Processing Batch: 1 of 1"});
        QVERIFY(!shownProgress());
    }
};

QTEST_MAIN(CommsTransmissionTest)
#include "tst_comms_transmission.moc"
