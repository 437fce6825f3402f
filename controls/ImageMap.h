#pragma once

// The one table between the image indexes the forms use and the pictures of the icon theme.
// Every picture of the program (the shared image lists, the main window's tool bars and menu,
// the bitmap-button kinds, the navigator buttons, the index marks and the splash window) is a
// freedesktop icon name looked up in the theme that InstallIconTheme sets; a name the theme
// lacks falls back to a standard picture of the desktop style. A change of theme touches this
// unit only.

#include "controls/core/DpiScaling.h"

#include <QIcon>
#include <QList>
#include <QStyle>

class TImageList;

namespace images {

/// The theme the program draws its pictures from.
inline constexpr char IconThemeName[] = "breeze";

/// Indexes of the tool-bar lists (normal and disabled), the main window's own lists and the
/// main menu's list: tool-bar buttons and menu items carry them as their ImageIndex.
namespace toolbar {
enum : int {
    Exit,
    PrintForm,
    PrintGrid,
    Undo,
    Cut,
    Paste,
    Copy,
    Tile,
    Cascade,
    Arrange,
    Help,
    ZoomApplyOne,
    ZoomApplyAll,
    ZoomSave,
    Members,
    Batches,
    Payments,
    StandardReports,
    CustomReports,
    Options,
    CloseForm,
    PrintSetup,
    Find,
    First,
    Prior,
    Next,
    Last,
    Jobs,
    Grievance,
};
} // namespace toolbar

/// Indexes of the button lists (common, core 1, core 2, database 1, business, network 2). Each
/// picture sits at an even index with its disabled look right after it, as a bitmap button's
/// Tag names the normal image and takes the next one as its disabled state.
namespace common {
enum : int {
    Ok = 0,
    Cancel = 2,
    Add = 4,
    Remove = 6,
    Edit = 8,
    Save = 10,
    Find = 12,
    Print = 14,
    Refresh = 16,
    Close = 18,
    Help = 20,
    Clear = 22,
    Undo = 24,
    Delete = 26
};
} // namespace common
namespace core1 {
enum : int {
    Member = 0,
    NewMember = 2,
    RemoveMember = 4,
    Group = 6,
    Employer = 8,
    Contact = 10,
    Phone = 12,
    Notes = 14,
    Calendar = 16,
    Identity = 18
};
} // namespace core1
namespace core2 {
enum : int {
    NewDocument = 0,
    OpenDocument = 2,
    SaveDocument = 4,
    Export = 6,
    Import = 8,
    Attach = 10,
    Scan = 12,
    Photo = 14,
    Properties = 16,
    Folder = 18
};
} // namespace core2
namespace database1 {
enum : int {
    First = 0,
    Prior = 2,
    Next = 4,
    Last = 6,
    Insert = 8,
    Delete = 10,
    Edit = 12,
    Post = 14,
    Cancel = 16,
    Requery = 18,
    Filter = 20,
    Sort = 22,
    Database = 24,
    Details = 26
};
} // namespace database1
namespace business {
enum : int {
    Payment = 0,
    Batch = 2,
    Bank = 4,
    Cash = 6,
    Budget = 8,
    Report = 10,
    Chart = 12,
    Spreadsheet = 14,
    Calculator = 16,
    Transfer = 18
};
} // namespace business
namespace network2 {
enum : int {
    SendMail = 0,
    NewMail = 2,
    Web = 4,
    Connect = 6,
    Download = 8,
    Call = 10,
    Server = 12,
    Sync = 14
};
} // namespace network2

/// One picture: its index in a list (or 0 for a named picture), the theme's icon name and the
/// style's standard picture used when the theme has no such icon.
struct ImageEntry
{
    int index = 0;
    const char *iconName = nullptr;
    QStyle::StandardPixmap fallback = QStyle::SP_FileIcon;
};

/// The pictures of one list group, in index order. The disabled tool-bar list shares the normal
/// one's pictures; the bitmap-button list holds one picture per kind (index = kind ordinal).
const QList<ImageEntry> &GroupImages(TzbvImageListType group);
/// Whether the group's pictures come in normal/disabled pairs (index, index + 1).
bool GroupHasDisabledPairs(TzbvImageListType group);
/// The number of images a list of the group holds.
int GroupImageCount(TzbvImageListType group);

/// The pictures the program's units name instead of an index: the navigator glyphs ("DBX_"
/// followed by the button's name), the index marks "FAST" and "SLOW", the splash logo "LOGO".
const QList<std::pair<const char *, ImageEntry>> &NamedImages();

/// Makes the program's icon theme the one Qt looks up (once per process; later calls do
/// nothing) and lets the bitmap-button kinds take their pictures from this table. Every function
/// below calls it.
void InstallIconTheme();

/// The theme icon of that name, or the style's standard picture when the theme lacks it.
QIcon ThemeIcon(const char *iconName, QStyle::StandardPixmap fallback);
/// The picture at `index` of a list of `group` (its disabled look where the list holds that,
/// the normal and disabled looks side by side for the bitmap-button kinds); a null icon for an
/// index the group does not have.
QIcon GroupIcon(TzbvImageListType group, int index);
/// A named picture; a null icon for a name the table does not hold.
QIcon NamedIcon(const QString &name);
/// The icon of a bitmap button's standard kind (its normal look alone).
QIcon BitBtnKindIcon(int kind);

/// Fills `list` with the pictures of `group`, replacing what it held. A bitmap-button list is
/// meant to be twice as wide as it is high (both looks side by side).
void FillImageList(TImageList *list, TzbvImageListType group);

} // namespace images
