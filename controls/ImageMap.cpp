/*
 * Turns image-list positions, resource names and button kinds into icons from the icon theme, with
 * a standard picture of the widget style as the fallback. Tables hold the mapping; GroupIcon,
 * NamedIcon and BitBtnKindIcon find an entry there and pass it to ThemeIcon, which installs the
 * theme on first use and caches what the theme supplies. Disabled looks have no entries of their
 * own: DerivedIconEngine draws them from the normal picture. FillImageList walks a group in index
 * order to load it into an image list.
 */
#include "controls/ImageMap.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/ImgList.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QIconEngine>
#include <QPainter>

namespace images {

namespace {

// Each row gives the image index, the theme's icon name and the style picture used when the theme
// lacks that name. Look-ups compare the index field, so the order of rows does not matter, but a
// changed index does. The normal and the disabled toolbar groups both read this table.
const QList<ImageEntry> ToolbarImages = {
    {toolbar::Exit, "application-exit", QStyle::SP_DialogCloseButton},
    {toolbar::PrintForm, "document-print", QStyle::SP_FileIcon},
    {toolbar::PrintGrid, "document-print-preview", QStyle::SP_FileDialogDetailedView},
    {toolbar::Undo, "edit-undo", QStyle::SP_ArrowBack},
    {toolbar::Cut, "edit-cut", QStyle::SP_TrashIcon},
    {toolbar::Paste, "edit-paste", QStyle::SP_FileIcon},
    {toolbar::Copy, "edit-copy", QStyle::SP_FileLinkIcon},
    {toolbar::Tile, "view-split-left-right", QStyle::SP_TitleBarNormalButton},
    {toolbar::Cascade, "window-duplicate", QStyle::SP_TitleBarMaxButton},
    {toolbar::Arrange, "view-list-icons", QStyle::SP_FileDialogListView},
    {toolbar::Help, "help-contents", QStyle::SP_DialogHelpButton},
    {toolbar::ZoomApplyOne, "zoom-in", QStyle::SP_ArrowUp},
    {toolbar::ZoomApplyAll, "zoom-fit-page", QStyle::SP_ArrowUp},
    {toolbar::ZoomSave, "document-save", QStyle::SP_DialogSaveButton},
    {toolbar::Members, "system-users", QStyle::SP_DirHomeIcon},
    {toolbar::Batches, "view-financial-list", QStyle::SP_FileDialogDetailedView},
    {toolbar::Payments, "wallet-open", QStyle::SP_DriveHDIcon},
    {toolbar::StandardReports, "office-report", QStyle::SP_FileDialogContentsView},
    {toolbar::CustomReports, "office-chart-bar", QStyle::SP_FileDialogInfoView},
    {toolbar::Options, "configure", QStyle::SP_ComputerIcon},
    {toolbar::CloseForm, "window-close", QStyle::SP_TitleBarCloseButton},
    {toolbar::PrintSetup, "document-properties", QStyle::SP_FileDialogInfoView},
    {toolbar::Find, "edit-find", QStyle::SP_FileDialogContentsView},
    {toolbar::First, "go-first", QStyle::SP_MediaSkipBackward},
    {toolbar::Prior, "go-previous", QStyle::SP_ArrowLeft},
    {toolbar::Next, "go-next", QStyle::SP_ArrowRight},
    {toolbar::Last, "go-last", QStyle::SP_MediaSkipForward},
    {toolbar::Jobs, "view-calendar-list", QStyle::SP_FileDialogListView},
    {toolbar::Grievance, "dialog-messages", QStyle::SP_MessageBoxQuestion},
};

// One picture per kind of bitmap button, at the kind's ordinal.
const QList<ImageEntry> BitBtnImages = {
    {bkCustom, "dialog-ok-apply", QStyle::SP_DialogApplyButton},
    {bkOK, "dialog-ok", QStyle::SP_DialogOkButton},
    {bkCancel, "dialog-cancel", QStyle::SP_DialogCancelButton},
    {bkHelp, "help-contents", QStyle::SP_DialogHelpButton},
    {bkYes, "dialog-ok-apply", QStyle::SP_DialogYesButton},
    {bkNo, "dialog-cancel", QStyle::SP_DialogNoButton},
    {bkClose, "dialog-close", QStyle::SP_DialogCloseButton},
    {bkAbort, "process-stop", QStyle::SP_DialogAbortButton},
    {bkRetry, "view-refresh", QStyle::SP_DialogRetryButton},
    {bkIgnore, "go-next", QStyle::SP_DialogIgnoreButton},
    {bkAll, "edit-select-all", QStyle::SP_DialogYesToAllButton},
};

// This table and those after it up to Network2Images serve the groups with disabled pairs. A row
// names only the normal picture, and the index after it is drawn from that same row. Rows
// therefore need even indexes: GroupIcon lowers an odd request by one before searching, so a row
// at an odd index would not be found.
const QList<ImageEntry> CommonImages = {
    {common::Ok, "dialog-ok", QStyle::SP_DialogOkButton},
    {common::Cancel, "dialog-cancel", QStyle::SP_DialogCancelButton},
    {common::Add, "list-add", QStyle::SP_FileDialogNewFolder},
    {common::Remove, "list-remove", QStyle::SP_TrashIcon},
    {common::Edit, "document-edit", QStyle::SP_FileDialogDetailedView},
    {common::Save, "document-save", QStyle::SP_DialogSaveButton},
    {common::Find, "edit-find", QStyle::SP_FileDialogContentsView},
    {common::Print, "document-print", QStyle::SP_FileIcon},
    {common::Refresh, "view-refresh", QStyle::SP_BrowserReload},
    {common::Close, "window-close", QStyle::SP_DialogCloseButton},
    {common::Help, "help-contents", QStyle::SP_DialogHelpButton},
    {common::Clear, "edit-clear", QStyle::SP_DialogResetButton},
    {common::Undo, "edit-undo", QStyle::SP_ArrowBack},
    {common::Delete, "edit-delete", QStyle::SP_TrashIcon},
};

// Without the theme some of these look alike: Member, Group, Employer and Identity all fall back
// to the home-folder picture.
const QList<ImageEntry> Core1Images = {
    {core1::Member, "im-user", QStyle::SP_DirHomeIcon},
    {core1::NewMember, "list-add-user", QStyle::SP_FileDialogNewFolder},
    {core1::RemoveMember, "list-remove-user", QStyle::SP_TrashIcon},
    {core1::Group, "system-users", QStyle::SP_DirHomeIcon},
    {core1::Employer, "go-home", QStyle::SP_DirHomeIcon},
    {core1::Contact, "view-pim-contacts", QStyle::SP_FileDialogInfoView},
    {core1::Phone, "call-start", QStyle::SP_MediaPlay},
    {core1::Notes, "view-pim-notes", QStyle::SP_FileDialogContentsView},
    {core1::Calendar, "view-calendar", QStyle::SP_FileDialogDetailedView},
    {core1::Identity, "user-identity", QStyle::SP_DirHomeIcon},
};

const QList<ImageEntry> Core2Images = {
    {core2::NewDocument, "document-new", QStyle::SP_FileIcon},
    {core2::OpenDocument, "document-open", QStyle::SP_DialogOpenButton},
    {core2::SaveDocument, "document-save", QStyle::SP_DialogSaveButton},
    {core2::Export, "document-export", QStyle::SP_ArrowRight},
    {core2::Import, "document-import", QStyle::SP_ArrowLeft},
    {core2::Attach, "mail-attachment", QStyle::SP_FileLinkIcon},
    {core2::Scan, "scanner", QStyle::SP_DriveCDIcon},
    {core2::Photo, "camera-photo", QStyle::SP_DesktopIcon},
    {core2::Properties, "document-properties", QStyle::SP_FileDialogInfoView},
    {core2::Folder, "folder-open", QStyle::SP_DirOpenIcon},
};

// The four navigation rows use the same theme names as those in the toolbar table, so ThemeIcon's
// cache serves both from one look-up.
const QList<ImageEntry> Database1Images = {
    {database1::First, "go-first", QStyle::SP_MediaSkipBackward},
    {database1::Prior, "go-previous", QStyle::SP_ArrowLeft},
    {database1::Next, "go-next", QStyle::SP_ArrowRight},
    {database1::Last, "go-last", QStyle::SP_MediaSkipForward},
    {database1::Insert, "list-add", QStyle::SP_FileDialogNewFolder},
    {database1::Delete, "list-remove", QStyle::SP_TrashIcon},
    {database1::Edit, "document-edit", QStyle::SP_FileDialogDetailedView},
    {database1::Post, "dialog-ok-apply", QStyle::SP_DialogApplyButton},
    {database1::Cancel, "dialog-cancel", QStyle::SP_DialogCancelButton},
    {database1::Requery, "view-refresh", QStyle::SP_BrowserReload},
    {database1::Filter, "view-filter", QStyle::SP_FileDialogDetailedView},
    {database1::Sort, "view-sort", QStyle::SP_ArrowDown},
    {database1::Database, "server-database", QStyle::SP_DriveNetIcon},
    {database1::Details, "view-list-details", QStyle::SP_FileDialogDetailedView},
};

// Payment, Batch, Report and Chart repeat the theme names of Payments, Batches, StandardReports
// and CustomReports in the toolbar table; a new picture has to be entered in both places for them
// to stay alike.
const QList<ImageEntry> BusinessImages = {
    {business::Payment, "wallet-open", QStyle::SP_DriveHDIcon},
    {business::Batch, "view-financial-list", QStyle::SP_FileDialogDetailedView},
    {business::Bank, "view-bank", QStyle::SP_DriveHDIcon},
    {business::Cash, "view-financial-account-cash", QStyle::SP_DriveHDIcon},
    {business::Budget, "view-financial-budget", QStyle::SP_FileDialogDetailedView},
    {business::Report, "office-report", QStyle::SP_FileDialogContentsView},
    {business::Chart, "office-chart-bar", QStyle::SP_FileDialogInfoView},
    {business::Spreadsheet, "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
    {business::Calculator, "accessories-calculator", QStyle::SP_ComputerIcon},
    {business::Transfer, "view-financial-transfer-reconcile", QStyle::SP_BrowserReload},
};

const QList<ImageEntry> Network2Images = {
    {network2::SendMail, "mail-send", QStyle::SP_ArrowRight},
    {network2::NewMail, "mail-message-new", QStyle::SP_FileIcon},
    {network2::Web, "internet-web-browser", QStyle::SP_DriveNetIcon},
    {network2::Connect, "network-connect", QStyle::SP_DriveNetIcon},
    {network2::Download, "download", QStyle::SP_ArrowDown},
    {network2::Call, "call-start", QStyle::SP_MediaPlay},
    {network2::Server, "server-database", QStyle::SP_DriveNetIcon},
    {network2::Sync, "folder-sync", QStyle::SP_BrowserReload},
};

// Pictures asked for by name instead of by position. The index is 0 in every row and NamedIcon
// does not read it. The search runs from the top and stops at the first match, so a second row
// with the same key would have no effect there.
const QList<std::pair<const char *, ImageEntry>> Named = {
    {"DBX_FIRST", {0, "go-first", QStyle::SP_MediaSkipBackward}},
    {"DBX_PRIOR", {0, "go-previous", QStyle::SP_ArrowLeft}},
    {"DBX_NEXT", {0, "go-next", QStyle::SP_ArrowRight}},
    {"DBX_LAST", {0, "go-last", QStyle::SP_MediaSkipForward}},
    {"DBX_INSERT", {0, "list-add", QStyle::SP_FileDialogNewFolder}},
    {"DBX_DELETE", {0, "list-remove", QStyle::SP_TrashIcon}},
    {"DBX_EDIT", {0, "document-edit", QStyle::SP_FileDialogDetailedView}},
    {"DBX_POST", {0, "dialog-ok-apply", QStyle::SP_DialogApplyButton}},
    {"DBX_CANCEL", {0, "dialog-cancel", QStyle::SP_DialogCancelButton}},
    {"DBX_COUNT", {0, "format-list-ordered", QStyle::SP_FileDialogListView}},
    {"DBX_SEARCH", {0, "edit-find", QStyle::SP_FileDialogContentsView}},
    {"DBX_FILTER", {0, "view-filter", QStyle::SP_FileDialogDetailedView}},
    {"DBX_CLEARFILTER", {0, "edit-clear", QStyle::SP_DialogResetButton}},
    {"DBX_LOADFILTER", {0, "document-open", QStyle::SP_DialogOpenButton}},
    {"DBX_CHANGED", {0, "document-properties", QStyle::SP_FileDialogInfoView}},
    {"DBX_APPLY", {0, "document-save", QStyle::SP_DialogSaveButton}},
    {"DBX_REQUERY", {0, "view-refresh", QStyle::SP_BrowserReload}},
    {"DBX_REVERT", {0, "document-revert", QStyle::SP_ArrowBack}},
    {"DBX_CANCELALL", {0, "edit-clear-all", QStyle::SP_DialogDiscardButton}},
    {"FAST", {0, "data-success", QStyle::SP_DialogApplyButton}},
    {"SLOW", {0, "data-warning", QStyle::SP_MessageBoxWarning}},
    {"LOGO", {0, "office-address-book", QStyle::SP_DesktopIcon}},
    // The query and report designers' tool bar.
    {"KQB_TOOLBAR_NEW", {0, "document-new", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_OPEN", {0, "document-open", QStyle::SP_DialogOpenButton}},
    {"KQB_TOOLBAR_SAVE", {0, "document-save", QStyle::SP_DialogSaveButton}},
    {"KQB_TOOLBAR_SETUP", {0, "document-properties", QStyle::SP_FileDialogInfoView}},
    {"KQB_TOOLBAR_QUERY", {0, "system-run", QStyle::SP_MediaPlay}},
    {"KQB_TOOLBAR_HELP", {0, "help-contents", QStyle::SP_DialogHelpButton}},
    {"KQB_TOOLBAR_ADD_TABLE", {0, "insert-table", QStyle::SP_FileDialogNewFolder}},
    {"KQB_TOOLBAR_REMOVE_TABLE", {0, "edit-table-delete-row", QStyle::SP_TrashIcon}},
    {"KQB_TOOLBAR_RENAME_TABLE", {0, "edit-rename", QStyle::SP_FileDialogDetailedView}},
    {"KQB_TOOLBAR_EDIT_JOIN", {0, "insert-link", QStyle::SP_FileLinkIcon}},
    {"KQB_TOOLBAR_RENAME_FIELDS", {0, "document-edit", QStyle::SP_FileDialogDetailedView}},
    {"KQB_TOOLBAR_FIND_TABLE", {0, "edit-find", QStyle::SP_FileDialogContentsView}},
    {"KQB_TOOLBAR_REMOVE_JOIN", {0, "remove-link", QStyle::SP_DialogDiscardButton}},
    {"KQB_TOOLBAR_EDIT_VALUE", {0, "document-edit", QStyle::SP_FileDialogDetailedView}},
    {"KQB_TOOLBAR_ADD_VALUE", {0, "edit-table-insert-column-right", QStyle::SP_ArrowRight}},
    {"KQB_TOOLBAR_REMOVE_VALUE", {0, "edit-table-delete-column", QStyle::SP_TrashIcon}},
    {"KQB_TOOLBAR_CUT", {0, "edit-cut", QStyle::SP_DialogDiscardButton}},
    {"KQB_TOOLBAR_COPY", {0, "edit-copy", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_PASTE", {0, "edit-paste", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_DESIGNER", {0, "document-properties", QStyle::SP_FileDialogInfoView}},
    {"KQB_TOOLBAR_BOLD", {0, "format-text-bold", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_ITALICS", {0, "format-text-italic", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_UNDERLINE", {0, "format-text-underline", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_LEFT", {0, "format-justify-left", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_CENTER", {0, "format-justify-center", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_RIGHT", {0, "format-justify-right", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_SQL", {0, "code-context", QStyle::SP_BrowserReload}},
    {"KQB_TOOLBAR_PRINT", {0, "document-print", QStyle::SP_FileIcon}},
    {"KQB_TOOLBAR_PREVIEW", {0, "document-print-preview", QStyle::SP_FileDialogContentsView}},
    {"KQB_TOOLBAR_RECORDS", {0, "view-list-details", QStyle::SP_FileDialogListView}},
    {"KQB_TOOLBAR_FIRST", {0, "go-first", QStyle::SP_MediaSkipBackward}},
    {"KQB_TOOLBAR_PREVIOUS", {0, "go-previous", QStyle::SP_ArrowLeft}},
    {"KQB_TOOLBAR_NEXT", {0, "go-next", QStyle::SP_ArrowRight}},
    {"KQB_TOOLBAR_LAST", {0, "go-last", QStyle::SP_MediaSkipForward}},
    {"KQB_TOOLBAR_CANCEL", {0, "process-stop", QStyle::SP_BrowserStop}},
    // The query designer's Save Method dialog: a component on a form, or a file.
    {"KQB_SAVE_FORM", {0, "view-form", QStyle::SP_FileDialogDetailedView}},
    {"KQB_SAVE_FILE", {0, "text-x-generic", QStyle::SP_FileIcon}},
};

/// Paints another icon in Qt's disabled look, or its normal and disabled looks side by side (the
/// two-state strip of a bitmap-button glyph). Drawing happens at the size and device-pixel ratio
/// asked for, so the theme's vector pictures stay sharp at any scale.
class DerivedIconEngine : public QIconEngine
{
public:
    // Disabled fills the rectangle with one greyed picture; Strip puts the normal picture at the
    // left and the disabled one beside it.
    enum Kind { Disabled, Strip };
    DerivedIconEngine(const QIcon &icon, Kind kind) : m_icon(icon), m_kind(kind) {}

    // The requested mode is ignored because the kind already fixes the look: a Disabled icon is
    // grey even when asked for in normal mode. The on/off state is passed through to the source
    // icon.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State state) override
    {
        if (m_kind == Disabled) {
            m_icon.paint(painter, rect, Qt::AlignCenter, QIcon::Disabled, state);
            return;
        }
        // Each cell is a square that fits half the width and the full height. A 32 by 16 rectangle
        // gives two 16-pixel cells; 40 by 16 also gives 16, with the last 8 columns left
        // unpainted. The cells start at the left edge, so a reader that halves the width needs a
        // rectangle twice as wide as it is high.
        const int side = std::min(rect.width() / 2, rect.height());
        const QRect left(rect.left(), rect.top(), side, side);
        m_icon.paint(painter, left, Qt::AlignCenter, QIcon::Normal, state);
        m_icon.paint(painter, left.translated(side, 0), Qt::AlignCenter, QIcon::Disabled, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A new pixmap's contents are undefined, so it is cleared first; otherwise the parts the
        // icon leaves open would show garbage.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // QIcon calls this when it has to detach a shared icon, so the copy must carry both the source
    // icon and the kind.
    QIconEngine *clone() const override { return new DerivedIconEngine(m_icon, m_kind); }
    // A derived icon is as empty as its source, so callers testing isNull are not misled by the
    // wrapper.
    bool isNull() override { return m_icon.isNull(); }
    QString key() const override { return QStringLiteral("DerivedIconEngine"); }

private:
    QIcon m_icon;
    Kind m_kind;
};

// Returns a pointer into the table itself, which stays valid because the tables are constant and
// live as long as the program. An index without a row gives nullptr, and callers must test for it.
const ImageEntry *findEntry(const QList<ImageEntry> &entries, int index)
{
    for (const ImageEntry &entry : entries)
        if (entry.index == index)
            return &entry;
    return nullptr;
}

QIcon entryIcon(const ImageEntry &entry)
{
    return ThemeIcon(entry.iconName, entry.fallback);
}

// Set by the first InstallIconTheme call and never cleared, so the search paths and theme name are
// set once per run.
bool installed = false;

} // namespace

// Returns a reference in every case, which is why the empty list is static: a local one would be
// gone when the caller read it.
const QList<ImageEntry> &GroupImages(TzbvImageListType group)
{
    static const QList<ImageEntry> none;
    switch (group) {
    case iltToolbarNormal:
    // Same rows as the normal toolbar; GroupIcon adds the disabled look.
    case iltToolBarDisabled:
        return ToolbarImages;
    case iltTBitBtnStandard:
        return BitBtnImages;
    case iltTButtonCommon:
        return CommonImages;
    case iltTButtonCore1:
        return Core1Images;
    case iltTButtonCore2:
        return Core2Images;
    case iltTButtonDatabase1:
        return Database1Images;
    case iltTButtonBusiness:
        return BusinessImages;
    case iltTButtonNetwork2:
        return Network2Images;
    // The groups without pictures are listed instead of using a default label, so a compiler can
    // warn when a new enumerator has no case.
    case iltNone:
    case iltToolBarHot:
        break;
    }
    return none;
}

// A range test that relies on the enumerators' order: a group placed between iltTButtonCommon and
// iltTButtonNetwork2 is treated as paired, with its odd indexes drawn as disabled pictures.
bool GroupHasDisabledPairs(TzbvImageListType group)
{
    return group >= iltTButtonCommon && group <= iltTButtonNetwork2;
}

// Gives the number of positions, not of rows: the highest index plus one, so gaps are counted. A
// paired group gets one more for the disabled partner of its last picture. With rows at 0, 2 and 6
// the loop yields 7 and the result is 8; an unpaired group would stay at 7. A group with no rows
// gives 0, without the extra position.
int GroupImageCount(TzbvImageListType group)
{
    int count = 0;
    for (const ImageEntry &entry : GroupImages(group))
        count = std::max(count, entry.index + 1);
    return GroupHasDisabledPairs(group) && count > 0 ? count + 1 : count;
}

const QList<std::pair<const char *, ImageEntry>> &NamedImages()
{
    return Named;
}

void InstallIconTheme()
{
    if (installed)
        return;
    // Set before the work is done, so a call that comes back here through ThemeIcon returns at
    // once instead of starting over.
    installed = true;
    // Qt looks in the XDG data folders by default; a session without them still finds the
    // theme where Debian installs it.
    QStringList paths = QIcon::themeSearchPaths();
    const QString systemIcons = QStringLiteral("/usr/share/icons");
    if (!paths.contains(systemIcons) && QDir(systemIcons).exists())
        paths << systemIcons;
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(IconThemeName));
    // Bitmap buttons get their pictures through this callback. It is registered only here, so this
    // function or ThemeIcon must have run before they can use it.
    SetBitBtnKindIconProvider([](int kind) { return BitBtnKindIcon(kind); });
}

// Tries the cache, then the theme, then the style. Only icons from the theme are cached, so the
// name alone is a sufficient key even though callers pass different fallbacks for one name.
QIcon ThemeIcon(const char *iconName, QStyle::StandardPixmap fallback)
{
    // Must come before the first theme look-up: a name searched for under the wrong theme or paths
    // would be put in `missing` and not be tried again.
    InstallIconTheme();
    static QHash<QString, QIcon> cache;
    const QString name = QString::fromLatin1(iconName);
    if (const auto found = cache.constFind(name); found != cache.constEnd())
        return *found;
    // One look-up in the theme, as hasThemeIcon makes it (it answers whether the icon found
    // bears the name asked for); asking it first and then fetching the icon searched the theme's
    // folders twice for each of the main window's icons. A name the theme lacks is remembered.
    static QSet<QString> missing;
    QIcon icon;
    if (!missing.contains(name)) {
        icon = QIcon::fromTheme(name);
        // Qt may answer with a more general icon by cutting the name at its last dash, for example
        // view-calendar for view-calendar-list. Such a substitute is discarded and the row's own
        // fallback is used.
        if (icon.name() != name) {
            icon = QIcon();
            missing.insert(name);
        }
    }
    if (icon.isNull()) {
        // Asked of the style on every call and not stored. A later change of style is thus
        // followed, and rows sharing a name keep their own fallbacks: edit-cut falls back to the
        // trash picture in the toolbar table but to the discard picture under KQB_TOOLBAR_CUT.
        // Without a style the icon is empty.
        QStyle *style = QApplication::style();
        return style ? style->standardIcon(fallback) : QIcon();
    }
    cache.insert(name, icon);
    return icon;
}

// In a paired group an odd index stands for the disabled look of the picture before it: index 5
// looks up row 4 and wraps its icon as Disabled, while index 4 returns that icon plain. In other
// groups the index is used as it is, so 5 looks up row 5. An index without a row gives an empty
// icon.
QIcon GroupIcon(TzbvImageListType group, int index)
{
    const bool pairs = GroupHasDisabledPairs(group);
    const int pictureIndex = pairs && index % 2 == 1 ? index - 1 : index;
    const ImageEntry *entry = findEntry(GroupImages(group), pictureIndex);
    if (!entry)
        return QIcon();
    const QIcon icon = entryIcon(*entry);
    if (group == iltToolBarDisabled || (pairs && index != pictureIndex))
        return QIcon(new DerivedIconEngine(icon, DerivedIconEngine::Disabled));
    // This group's pictures are two-state strips, so normal and disabled are drawn side by side in
    // one icon.
    if (group == iltTBitBtnStandard)
        return QIcon(new DerivedIconEngine(icon, DerivedIconEngine::Strip));
    return icon;
}

// The comparison is exact, including letter case, and an unknown name gives an empty icon.
QIcon NamedIcon(const QString &name)
{
    for (const auto &[key, entry] : Named)
        if (name == QLatin1String(key))
            return entryIcon(entry);
    return QIcon();
}

// Reads the same table as GroupIcon does for iltTBitBtnStandard but returns the single plain
// picture, not the two-state strip. A kind without a row gives an empty icon.
QIcon BitBtnKindIcon(int kind)
{
    const ImageEntry *entry = findEntry(BitBtnImages, kind);
    return entry ? entryIcon(*entry) : QIcon();
}

// Replaces whatever the list held. A null list is ignored.
void FillImageList(TImageList *list, TzbvImageListType group)
{
    if (!list)
        return;
    list->Clear();
    const int count = GroupImageCount(group);
    // Every index from 0 up is handed over, gaps included, because leaving one out would shift the
    // pictures after it away from their indexes.
    for (int index = 0; index < count; ++index)
        list->AddIcon(GroupIcon(group, index));
}

} // namespace images
