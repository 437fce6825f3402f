// The everyday windows opened on the demo office as a clerk opens them: the program's own
// start-up and login (DEMO as CLERK), then each window's menu command clicked, timed from the
// click to the end of the window's first paint (offscreen), the window closed again. Each window
// is opened TH_BENCH_WINDOWOPEN_RUNS times (20 unless set); the first opening of each is shown
// apart (it builds what the later ones reuse) and the 95th percentile of all of them is the
// figure. Goal: under 150 ms for each; the program exits non-zero when one is above.
// TH_BENCH_WINDOWOPEN_LIST=1 prints the main window's menu commands instead (name and path);
// TH_BENCH_WINDOWOPEN_ONLY names one window (its caption here) for a profiler run.

#include "app/tests/RoadTestSupport.h"
#include "members/CustzbvSearchMember.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Menus.h"
#include "shell/core/MainWindowRules.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

/// An everyday window: the caption it is reported under and the menu command that opens it.
struct Window
{
    const char *caption;
    const char *command;
};

/// "GoTo" is the member search form's GoTo button pressed on a list of members, which opens the
/// member window on the chosen one: timed from that press, the search before it not counted.
const QString GoTo = QStringLiteral("GoTo");

const Window Everyday[] = {
    {"member search", "Members1"},
    {"GoTo", "Members1"},
    {"payment", "PaymentsandActivities1"},
    {"batches", "Batches1"},
    {"grievance summary", "GrievanceSummary1"},
    {"standard reports", "StandardReports1"},
    {"label wizard", "LabelWizard1"},
    {"options", "Options1"},
};

constexpr double GoalMs = 150;

QString pathOf(TMenuItem *item)
{
    QStringList parts;
    for (TMenuItem *at = item; at && at->Parent(); at = at->Parent())
        parts.prepend(at->Caption().remove(u'&'));
    return parts.join(QStringLiteral(" > "));
}

void leafItems(TMenuItem *item, QList<TMenuItem *> &into)
{
    for (int i = 0; i < item->Count(); ++i) {
        TMenuItem *child = item->Items(i);
        if (child->Count() > 0)
            leafItems(child, into);
        else if (!child->objectName().isEmpty() && child->Caption() != QLatin1String("-"))
            into << child;
    }
}

/// Opens the menus above `item`, as a click through them does (their contents are set then).
void openMenusAbove(TMenuItem *item)
{
    QList<TMenuItem *> chain;
    for (TMenuItem *at = item->Parent(); at && at->Parent(); at = at->Parent())
        chain.prepend(at);
    for (TMenuItem *menu : chain)
        emit menu->SubMenu()->aboutToShow();
}

/// The windows shown now: top-level windows and the main window's child windows.
QList<QWidget *> shownWindows(TMainForm &main)
{
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != &main && !qobject_cast<QMenu *>(w))
            shown << w;
    if (main.ClientArea())
        for (QMdiSubWindow *sub : main.ClientArea()->subWindowList())
            if (sub->isVisible())
                shown << sub;
    return shown;
}

/// Notes when a window that was not shown before the click paints: the time of the last paint
/// event of the first paint of a new window. A window that waits for a person (a modal one) is
/// closed once it has painted, so the click returns.
class PaintWatch : public QObject
{
public:
    /// Windows of class `ignored` (when given) are not watched.
    PaintWatch(TMainForm &main, QList<QWidget *> before, const QElapsedTimer &clock,
               const char *ignored = nullptr)
        : m_main(main), m_before(std::move(before)), m_clock(clock), m_ignored(ignored)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    /// Nanoseconds from the clock's start to the end of the new window's first paint; -1 when
    /// none painted.
    qint64 paintedNs = -1;
    QPointer<QWidget> window;
    /// Set while the command runs.
    bool insideCommand = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        QWidget *widget = static_cast<QWidget *>(watched);
        QWidget *top = newWindowOf(widget);
        if (!top || (window && top != window) || !m_clock.isValid())
            return false;
        if (m_ignored && (top->inherits(m_ignored) || widget->window()->inherits(m_ignored)))
            return false;
        if (!window) {
            window = top;
            // Once this round of painting is over: a window that runs a loop of its own (the
            // command has not returned) is closed, so that the loop ends; one the command left
            // shown stays until the measurement closes it.
            QTimer::singleShot(0, this, [this] {
                m_done = true;
                if (window && insideCommand)
                    window->close();
            });
        }
        if (!m_done)
            paintedNs = m_clock.nsecsElapsed();
        return false;
    }

private:
    QWidget *newWindowOf(QWidget *widget) const
    {
        for (QWidget *at = widget; at; at = at->parentWidget()) {
            if (at == &m_main)
                return nullptr;
            const bool candidate =
                at->isWindow() || qobject_cast<QMdiSubWindow *>(at) != nullptr;
            if (candidate && !qobject_cast<QMenu *>(at))
                return m_before.contains(at) ? nullptr : at;
        }
        return nullptr;
    }

    TMainForm &m_main;
    QList<QWidget *> m_before;
    const QElapsedTimer &m_clock;
    const char *m_ignored = nullptr;
    bool m_done = false;
};

/// Closes every window the main window did not have before.
void closeNew(TMainForm &main, const QList<QWidget *> &before)
{
    for (int round = 0; round < 5; ++round) {
        bool closed = false;
        for (QWidget *w : shownWindows(main))
            if (!before.contains(w)) {
                w->close();
                closed = true;
            }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!closed)
            break;
    }
}

double percentile95(QList<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.isEmpty())
        return 0;
    // Nearest rank: the smallest value that at least 95 % of the values do not exceed.
    const int index = std::clamp(int(std::ceil(0.95 * values.size())) - 1, 0, int(values.size()) - 1);
    return values[index];
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = qEnvironmentVariableIsSet("TH_BENCH_WINDOWOPEN_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("TH_BENCH_WINDOWOPEN_RUNS"))
                         : 20;
    const bool listOnly = qEnvironmentVariableIsSet("TH_BENCH_WINDOWOPEN_LIST");
    // The standard reports the office's folder holds come from the source tree.
    if (qEnvironmentVariableIsEmpty("TH_SOURCE_DIR"))
        qputenv("TH_SOURCE_DIR", QByteArrayLiteral(TH_SOURCE_DIR));

    roadtest::ClerkProgram program(3000);
    program.setUp();
    // Nothing may wait for a person: every question is answered No (a window closing does not
    // save), every message taken as read.
    program.prompts.answerAlways(QString(), mrNo);
    int status = 0;
    const bool reached = program.run([&](TMainForm &main) {
        main.resize(1280, 800);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QList<TMenuItem *> items;
        leafItems(main.Menu()->Items(), items);
        if (listOnly) {
            for (TMenuItem *item : items)
                out << item->objectName() << "\t" << pathOf(item) << "\n";
            return;
        }
        const QString sharedName =
            program.db
                ->queryValue(QStringLiteral(
                    "SELECT FIRST 1 LAST_NAME FROM MEMBER WHERE LAST_NAME > '' AND "
                    "INACTIVE_RECORD = 'F' GROUP BY LAST_NAME HAVING COUNT(*) > 1 "
                    "ORDER BY ABS(COUNT(*) - 10), LAST_NAME"))
                .toString();
        out << "bench_windowopen: " << runs << " openings of each window on the demo office "
            << "(DEMO as CLERK), click to first paint\n";
        out.flush();
        const QString only = qEnvironmentVariable("TH_BENCH_WINDOWOPEN_ONLY");
        for (const Window &window : Everyday) {
            if (!only.isEmpty() && only != QLatin1String(window.caption))
                continue;
            TMenuItem *item = nullptr;
            for (TMenuItem *candidate : items)
                if (candidate->objectName() == QLatin1String(window.command))
                    item = candidate;
            if (!item) {
                out << "  " << window.caption << ": no command " << window.command << "\n";
                status = 1;
                continue;
            }
            QList<double> times;
            QString opened;
            for (int run = 0; run < runs; ++run) {
                const QList<QWidget *> before = shownWindows(main);
                openMenusAbove(item);
                QCoreApplication::processEvents();
                QElapsedTimer clock;
                const bool goTo = window.caption == GoTo;
                PaintWatch watch(main, before, clock, goTo ? "TzbvSearchForm" : nullptr);
                std::unique_ptr<roadtest::WindowScript> script;
                if (goTo) {
                    // A surname several members share lists them; the first is chosen.
                    script = std::make_unique<roadtest::WindowScript>();
                    script->expect("TzbvMemberSearchForm", [&clock, &sharedName](QWidget *w) {
                        auto *search = static_cast<TCustomzbvMemberSearchForm *>(w);
                        search->LastnameEdit->SetText(sharedName);
                        search->SearchBtn->Click();
                        if (qEnvironmentVariableIsSet("TH_BENCH_WINDOWOPEN_TRACE"))
                            qInfo() << "GoTo search" << sharedName << search->isVisible()
                                    << search->ResultsShown() << search->MessageText();
                        if (!search->isVisible() || !search->ResultsShown()) {
                            search->close();
                            return;
                        }
                        clock.start();
                        search->OKBitBtn->Click();
                    });
                } else {
                    clock.start();
                }
                watch.insideCommand = true;
                item->Click();
                watch.insideCommand = false;
                if (goTo)
                    roadtest::waitFor([&] { return watch.paintedNs >= 0; }, 500);
                // A window shown from a queued call paints in the rounds that follow.
                for (int round = 0; round < 50 && watch.paintedNs < 0; ++round)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QCoreApplication::processEvents();
                if (watch.paintedNs < 0) {
                    QStringList shown;
                    for (QWidget *w : shownWindows(main))
                        shown << QString::fromLatin1(w->metaObject()->className());
                    opened = QStringLiteral("nothing painted (shown: %1%2)")
                                 .arg(shown.join(u','),
                                      script && !script->pending().isEmpty()
                                          ? QStringLiteral("; the search form did not show")
                                          : QString());
                    closeNew(main, before);
                    break;
                }
                if (opened.isEmpty() && watch.window)
                    opened = QString::fromLatin1(watch.window->metaObject()->className());
                times << double(watch.paintedNs) / 1e6;
                closeNew(main, before);
                program.prompts.clear();
            }
            if (times.isEmpty()) {
                out << "  " << window.caption << " (" << window.command << "): " << opened
                    << "\n";
                status = 1;
                continue;
            }
            const double p95 = percentile95(times);
            QList<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const double median = sorted[sorted.size() / 2];
            const bool met = p95 < GoalMs;
            if (!met)
                status = 1;
            out << "  " << window.caption << " (" << opened << "): p95 "
                << QString::number(p95, 'f', 1) << " ms, first "
                << QString::number(times.first(), 'f', 1) << " ms, median "
                << QString::number(median, 'f', 1) << " ms (goal < " << GoalMs << ")"
                << (met ? "" : "  MISSED") << "\n";
            out.flush();
        }
    });
    program.tearDown();
    if (!reached) {
        out << "bench_windowopen: the program did not reach its main window\n";
        return 1;
    }
    if (!listOnly)
        out << "bench_windowopen: "
            << (status ? "a window missed its goal" : "every window met its goal") << "\n";
    return status;
}
