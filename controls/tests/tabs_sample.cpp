// A window with a page control in each tab look, for looking at the painting by eye.

#include "controls/CSPC.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

namespace {

// Builds seven page controls that differ in style, tab side, width or row mode and shows them
// together in one window. This helper gives each the same four pages, so differences in the
// painting come from the settings alone. The pages must exist before one is disabled or made
// active, since both go by index.
TcsPageControl *makePageControl(QWidget *parent, TcsTabStyle style, TcsTabOrientation side,
                                const QRect &bounds, bool disableThird)
{
    auto *pc = new TcsPageControl(parent);
    pc->SetTabStyle(style);
    pc->SetTabOrientation(side);
    pc->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    // A single ampersand marks the shortcut letter and a doubled one stands for a literal
    // ampersand.
    const QStringList captions = {"&General", "Addresses", "Dues && Fees", "Notes"};
    for (const QString &caption : captions) {
        auto *page = new TcsTabSheet(pc);
        page->SetCaption(caption);
        auto *label = new QLabel(QStringLiteral("Page: %1").arg(caption), page);
        label->move(12, 12);
        auto *edit = new QLineEdit(page);
        edit->setGeometry(12, 40, 160, 24);
    }
    // Index 2 is the "Dues && Fees" page.
    if (disableThird)
        pc->GetPage(2)->SetTabEnabled(false);
    // The second page is active, so the selected tab has a neighbour on both sides.
    pc->SetActivePage(pc->GetPage(1));
    return pc;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Page controls"));
    window.resize(1000, 620);
    makePageControl(&window, tsTabbedNotebook, toTop, QRect(10, 10, 480, 190), true);
    makePageControl(&window, tsTabSet, toTop, QRect(510, 10, 480, 190), false);
    makePageControl(&window, tsTabControl, toTop, QRect(10, 215, 480, 190), false);
    makePageControl(&window, tsTabbedNotebook, toBottom, QRect(510, 215, 480, 190), false);
    makePageControl(&window, tsTabbedNotebook, toLeft, QRect(10, 420, 480, 190), false);
    // Less than half as wide as the others, with the same four captions to fit.
    auto *narrow =
        makePageControl(&window, tsTabbedNotebook, toTop, QRect(510, 420, 230, 190), false);
    Q_UNUSED(narrow);
    auto *multi = makePageControl(&window, tsTabControl, toTop, QRect(760, 420, 230, 190), false);
    multi->SetMultiLine(true);
    window.show();
    return app.exec();
}
