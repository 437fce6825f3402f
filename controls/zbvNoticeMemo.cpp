#include "controls/zbvNoticeMemo.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>

TzbvNoticeMemo::TzbvNoticeMemo(QWidget *parent) : TMemo(parent)
{
    SetReadOnly(true);
    FEngine.OnBeforeAddPopup = [this](const QString &title, bool isNote, bool &doPopup) {
        if (OnBeforeAddPopup)
            OnBeforeAddPopup(title, isNote, doPopup);
    };
}

TzbvNoticeMemo::~TzbvNoticeMemo() = default;

void TzbvNoticeMemo::SetActive(bool value)
{
    if (!value) {
        FActive = false;
        FEngine.Deactivate();
        Clear();
        if (FAutoHide)
            hide();
        return;
    }
    FEngine.OwnerName = objectName();
    QObject *scope = GetParentForm(this);
    FEngine.ComponentScope = scope ? scope : window();
    SetReadOnly(true);
    FEngine.Activate();
    FActive = true;
    Refresh();
}

void TzbvNoticeMemo::Refresh()
{
    FEngine.Rebuild();
    // The text is set again only when the notices change, since setting it lays it all out
    // again; the same notices show from their start, as new text would.
    if (FEngine.NoticeList().isEmpty()) {
        if (!toPlainText().isEmpty())
            Clear();
    } else if (Lines() == FEngine.NoticeList()) {
        moveCursor(QTextCursor::Start);
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    displayCheck();
    showPopup();
}

void TzbvNoticeMemo::resizeEvent(QResizeEvent *event)
{
    TMemo::resizeEvent(event);
    if (FActive)
        displayCheck();
}

void TzbvNoticeMemo::displayCheck()
{
    const QStringList &lines = FEngine.NoticeList();
    if (lines.isEmpty()) {
        if (FAutoHide)
            hide();
        return;
    }
    if (Lines() != lines)
        SetLines(lines);
    show();
    // Once given, the scroll bar stays: lines come and go as the user scrolls the records.
    if (NeedsVerticalScrollBar(viewport()->height(), int(lines.size()), fontMetrics().height()) &&
        ScrollBars() != ssVertical && ScrollBars() != ssBoth)
        SetScrollBars(ScrollBars() == ssHorizontal ? ssBoth : ssVertical);
}

void TzbvNoticeMemo::showPopup()
{
    const QStringList &popup = FEngine.PopupList();
    // The memo's own Enabled decides, not whether its form happens to be disabled just now.
    if (popup.isEmpty() || !Enabled())
        return;
    const QString text = popup.join(QLatin1Char('\n'));
    if (!dynamic_cast<WidgetPromptService *>(&Prompts())) {
        // Tests and unattended runs answer the box through the installed service.
        Prompts().messageDlg(MessageDlgCaption(mtInformation), text, mtInformation, mbOK, mbOK);
        return;
    }
    QMessageBox box(QMessageBox::Information, MessageDlgCaption(mtInformation), text,
                    QMessageBox::Ok, window());
    box.setTextFormat(Qt::PlainText);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setFont(font());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The box is at least as wide as 46 spaces in the memo's font, as the notices expect.
    box.setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QString(46, QLatin1Char(' '))));
    box.adjustSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize();
    // An unshown box has no position yet, and moving it stops Qt from centring it on the form:
    // move it only when a remembered edge applies, taking the centred place for the other one.
    const QRect over = window() && window()->isVisible() ? window()->frameGeometry()
                                                         : QRect(QPoint(0, 0), screenSize);
    const QPoint centred = over.center() - QPoint(box.width() / 2, box.height() / 2);
    const QPoint at = PopupPosition(PopupLeftPos, PopupTopPos, screenSize, box.size(), centred);
    if (at != centred)
        box.move(at);
    box.exec();
    PopupLeftPos = box.x();
    PopupTopPos = box.y();
}
