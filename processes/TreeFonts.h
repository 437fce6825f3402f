#pragma once

// The fonts of the reminder and task trees' nodes.

#include <QFont>

namespace processes {

/// Top-level nodes: bold and two points larger than the tree's font (which may be sized in
/// pixels, then two pixels larger).
inline QFont TopNodeFont(QFont font)
{
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 2);
    else if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() + 2);
    return font;
}

} // namespace processes
