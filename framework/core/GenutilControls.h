#pragma once

// The decisions behind the shared control helpers: hint texts, typed confirmations, the last
// working day of a month, status-bar and monitor arithmetic, and copying published properties
// from one component to another. The widget-side helpers call these.

#include "data/core/zbvDefaults.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QObject;

/// Messages of this unit, byte for byte.
namespace genutil_controls_messages {
inline const QString SConfirmationCaption = QStringLiteral("Confirmation");
inline const QString SYesToConfirm = QStringLiteral(" (YES to confirm)");
inline const QString SActionCanceled = QStringLiteral("Action was canceled.");
inline const QString STypeYesToConfirm = QStringLiteral("You must type uppercase YES to confirm.");
inline const QString SDeleteCanceled = QStringLiteral("Delete was canceled.");
inline const QString STypeYesToDelete =
    QStringLiteral("You must type uppercase YES to delete this record.");
} // namespace genutil_controls_messages

/// The image text of a hint: the image's ordinal minus one ("-1" for hiNone ... "2" for hiZoom).
QString GetHintImageStr(TzbvHintImage HintImage);
/// A control's hint as SetupControlHints leaves it: for a styled hint type, a hint without "|"
/// becomes "|hint|image", one with exactly one "|" gets "|image" appended; hints with more bars,
/// empty hints and the default type stay as they are.
QString StyledHintText(const QString &Hint, TzbvHintType HintType, TzbvHintImage HintImage);
/// The show delay SetupControlHints uses: the given delay, or 1500 ms for 0.
int HintShowDelay(int Delay);

/// Asks the user to type YES to confirm an action (caption "Confirmation", prompt description +
/// " (YES to confirm)"). Cancel shows "Action was canceled.", any other word shows "You must
/// type uppercase YES to confirm."; both answer false.
bool ConfirmGeneric(const QString &ActionDescription);
/// The same for deleting a record: prompt "Delete " + description + " (YES to confirm)", messages
/// "Delete was canceled." and "You must type uppercase YES to delete this record.".
bool ConfirmDelete(const QString &RecordDescription);

/// The last day of the date's month that is neither a Saturday nor a Sunday (holidays are not
/// counted).
QDate GetLastWorkingDayOfMonth(const QDate &Date);

/// A status-bar panel width for a new pixel density: a width holding "%" stays as it is, any
/// other is read as an integer and scaled by NewDPI / OldDPI, rounded half to even. Old DPI 0
/// leaves the width unchanged.
QString ScaledPanelWidth(const QString &Width, int NewDPI, int OldDPI);
/// Round(NewDPI x value / OldDPI), half to even; the value itself when OldDPI is 0.
int ScaleByDPI(int Value, int NewDPI, int OldDPI);

/// Where MoveFormToMonitor puts a form of `FormSize`: centred in the work area.
QPoint CentredInWorkArea(const QRect &WorkArea, const QSize &FormSize);

/// Copies published properties of Master to Slave where Slave has a property of the same name:
/// only PropertyName (ignoring case) when given, else every property but Owner, Parent, Name,
/// Top and Left (and Qt's objectName). Floating point always; text when not empty; integers,
/// characters, enumerations, sets and object references when not 0; other kinds are not copied.
void ConformProperties(const QObject *Master, QObject *Slave,
                       const QString &PropertyName = QString());
