#pragma once

#include "querytool/core/kqbTypes.h"

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// The window side of the tool's utilities: the input box and the drawing routines.

/// A modal one-line input box on a bare TKzwScaledForm, laid out in dialog units of 9-point
/// "Segoe UI". True when the user pressed OK; `value` then holds the edit's text (at most 255
/// characters); Cancel or closing the box leave it unchanged.
bool MsgInput(const QString &caption, const QString &prompt, QString &value);

/// Fills `rect` with the painter's brush and draws `text` clipped to it, DY below its top: DX
/// from the left for left alignment, 3 pixels short of the right edge for right alignment,
/// centred otherwise. At most 4096 characters are drawn.
void WriteText(QPainter &painter, const QRect &rect, int DX, int DY, const QString &text,
               TAlignment alignment);
/// Draws `text` at (X, Y) in the painter's font turned by `angle` tenths of a degree
/// (anticlockwise, as the screen's escapement counts).
void DrawTextAngle(QPainter &painter, int X, int Y, int angle, const QString &text);
/// Makes every speed button among the direct children of `control` flat.
void FlattenSpeedButtons(QWidget *control);
