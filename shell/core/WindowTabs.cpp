/*
 * Computes the number, text, hint and position of window tabs from plain values, without touching
 * a widget. WindowTabNumber supplies the number that the caption and hint functions take, with 0
 * meaning none, and WindowTabForShortcut maps a shortcut back to an index.
 */
#include "shell/core/WindowTabs.h"

#include <algorithm>

namespace windowtabs {

int WindowTabNumber(int index, int tabCount)
{
    if (index < 0 || index >= tabCount)
        return 0;
    // With 12 tabs, indexes 0 to 7 get 1 to 8, index 11 gets 9 and indexes 8 to 10 get 0.
    if (index < ShortcutCount - 1)
        return index + 1;
    if (index == tabCount - 1)
        return ShortcutCount;
    return 0;
}

QString WindowTabCaption(const QString &caption, const QString &componentName, int number)
{
    QString text = caption.trimmed();
    if (text.isEmpty())
        text = componentName;
    if (text.size() > MaxCaptionLength)
        text = text.left(ShortCaptionLength) + QStringLiteral("...");
    // Doubling comes after the cut, so the length limit counts typed characters and no pair is
    // split.
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (number > 0)
        text = QString::number(number) + QStringLiteral("   ") + text;
    return text;
}

int WindowTabForShortcut(int tag, int tabCount)
{
    if (tag < 1 || tag > ShortcutCount || tabCount <= 0)
        return -1;
    // With three tabs, tag 9 gives index 2, although that tab carries number 3.
    if (tag == ShortcutCount)
        return tabCount - 1;
    return tag - 1 < tabCount ? tag - 1 : -1;
}

QString WindowTabHint(const QString &caption, int number)
{
    QString hint = caption;
    if (number > 0)
        hint += QStringLiteral("  (Ctrl+") + QString::number(number) + QLatin1Char(')');
    return hint + SHintSuffix;
}

bool WindowTabsBandVisible(bool wanted, int imageMode)
{
    return wanted && imageMode == 1;
}

QRect PlaceWindowTabsBand(const QList<QRect> &visibleToolBars, int gap, int minHeight,
                          int initialWidth, int noBarTop, int noBarHeight)
{
    if (visibleToolBars.isEmpty())
        return QRect(gap, noBarTop, initialWidth, std::max(noBarHeight, minHeight));
    int rowTop = visibleToolBars.first().top();
    for (const QRect &bar : visibleToolBars)
        rowTop = std::min(rowTop, bar.top());
    const QRect *rightmost = nullptr;
    for (const QRect &bar : visibleToolBars) {
        // The list is not empty and rowTop came from it, so some bar matches; on a tie the first
        // one stays.
        if (bar.top() == rowTop && (!rightmost || bar.right() > rightmost->right()))
            rightmost = &bar;
    }
    // QRect::right() is the last pixel; the edge is one past it.
    return QRect(rightmost->right() + 1 + gap, rowTop, initialWidth,
                 std::max(rightmost->height(), minHeight));
}

} // namespace windowtabs
