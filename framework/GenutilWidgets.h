#pragma once

// The general utility routines that act on real forms and controls: enabling with colour, a
// column of buttons, centring a form on a monitor, scroll boxes around tab pages, status-bar
// scaling, finding an open form by class, the member photo, a grid into a spreadsheet and the
// data source behind a control. Their decisions live in framework/core.

#include "framework/core/GenutilExport.h"
#include "platform/core/Colors.h"
#include "platform/ui/Forms.h"

#include <QRect>
#include <QString>
#include <QVector>

class IzbvDocumentStore;
class QWidget;
class TDBGrid;
class TDataSource;
class TImage;
class TLabel;
class TScrollBox;
class TStatusBar;
class TcsPageControl;
class TcsTabSheet;

namespace genutil_widgets_messages {
inline const QString SGridCannotBeExported = QStringLiteral("This grid cannot be exported.");
/// "Programmer info: Please set the scroll box property for <sheet> to <box> to speed up
/// processing and eliminate this message"
QString SetScrollBoxProperty(const QString &sheetName, const QString &boxName);
} // namespace genutil_widgets_messages

/// Enables or disables a control with colour: a control with a Color property gets
/// `EnabledColor` when enabled and the button-face colour when not. Without `DoReadOnly` the
/// control's Enabled follows; with it ReadOnly is set to the opposite (when the control has it).
/// A ShowButton property follows the enabled state.
void FancyEnabled(QWidget *Control, bool Enabled, bool DoReadOnly, TColor EnabledColor);

/// Parks every child of the container that is hidden or not a button at tab order 999, keeping
/// its tab order in its Tag.
void AdjustTabOrder(QWidget *Container);
/// Gives the parked children their tab order back and clears their Tag.
void ResetTabOrder(QWidget *Container);
/// Lays the visible buttons of the container out in one column in tab order: the first button
/// in child order gives the common left and width, each button's top is TopBuffer + (height +
/// spacing) x its place, and its height ButtonHeight. The three distances are given for 96 dots
/// per inch and scaled for the monitor.
void AdjustButtonLayout(QWidget *Container, int ButtonHeight, int InterButtonSpacing,
                        int TopBuffer);

/// Centres the form in the work area of the monitor of that index, keeping its window state;
/// an index that names no monitor does nothing.
void MoveFormToMonitor(TForm *Form, int MonitorIndex);

/// Puts the control's children into a scroll box that fills it: `ScrollBox` when given (made
/// visible and enabled), else a new one owned by the control's form. Returns the box.
TScrollBox *PutScrollBoxInControl(QWidget *Control, TScrollBox *ScrollBox);
/// The sheet's ScrollBox, else its first child scroll box (then stored in ScrollBox, with a
/// programmer's message when asked), else nullptr.
TScrollBox *GetScrollBoxForTabSheet(TcsTabSheet *TabSheet, bool ShowProgrammerMessage);
/// Wraps the children of every page in its scroll box, making one where a page has none.
void AddScrollBoxesToPageControlTabs(TcsPageControl *PageControl, bool ShowProgrammerMessage);

/// Scales every panel's font size and width of the status bar from OldDPI to NewDPI.
void ScalefcStatusBar(TStatusBar *StatusBar, int NewDPI, int OldDPI);

/// The first open form (in the screen's order) whose class name is that of FormClass, or null.
TForm *GetMeAForm(const TFormClass &FormClass);
/// The same, also requiring the caption to be exactly `Caption`.
TForm *GetMeAFormWithACaption(const TFormClass &FormClass, const QString &Caption);
template <class T> T *GetMeAForm()
{
    return static_cast<T *>(GetMeAForm(FormClass<T>()));
}

/// Where a picture goes in a MaxWidth x MaxHeight frame: its own size when smaller in both
/// directions, else scaled to the frame keeping its aspect ratio; centred in the frame.
QRect FitImageBounds(int MaxWidth, int MaxHeight, int PictureWidth, int PictureHeight);
/// Takes the image out of alignment and puts it at FitImageBounds within a frame at (0, 0),
/// stretching its picture to that size.
void AdjustImageToFitBitmap(int MaxWidth, int MaxHeight, TImage *Image);
/// Shows the member's photo from the documents store in each given image, or the reason in the
/// error labels; each image is then fitted to its maximum size. Images and labels may be null.
void LoadPhotoFromDocManager(TImage *PhotoImage1, TImage *PhotoImage2, TLabel *ErrorLabel1,
                             TLabel *ErrorLabel2, const IzbvDocumentStore *DocumentManager,
                             int Image1MaxWidth, int Image1MaxHeight, int Image2MaxWidth,
                             int Image2MaxHeight);

/// The grid's shown columns in order with their titles: a TzbvDBGrid's selected fields (its
/// visible columns when none are selected), another grid's visible columns.
QVector<TSpreadsheetColumn> GridExportColumns(TDBGrid *Grid);
/// Writes the grid's columns and every row of its dataset to a workbook (see
/// ExportColumnsToSpreadsheet). Raises the column-limit messages first. The display flag has
/// no effect. Returns the file written, or empty.
QString ExportGridDataToMSExcel(TDBGrid *Grid, const QString &FileName, bool DisplayFile = false);

/// The data source of a data grid that has one with a dataset, or null. For a TzbvDBGrid the
/// dataset's fields are first made to follow the grid's columns, unless its UseTFields property
/// is set.
TDataSource *GetDatasourceFromControl(QWidget *Control);
