#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/ui/Buttons.h"

class QComboBox;
class QFrame;
class QLabel;
class TkzwPreview;

/// The tool bar above a preview: print, first/previous/next/last page, the page label, the zoom
/// list and, while printing, a cancel button; open and archive buttons for archived reports. It
/// is enabled exactly while linked to a preview, which keeps its page label and zoom list
/// current. Buttons are placed at fixed layout pixels, as the report windows expect.
class TkzwPreviewToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit TkzwPreviewToolbar(QWidget *parent = nullptr);
    ~TkzwPreviewToolbar() override;

    TkzwPreview *Preview() const { return fPreview; }
    void SetPreview(TkzwPreview *preview);
    bool EnableOpen() const { return !cmdOpen->isHidden(); }
    void SetEnableOpen(bool enable);
    bool EnableSave() const { return !cmdSave->isHidden(); }
    void SetEnableSave(bool enable);
    bool EnablePrint() const { return !cmdPrint->isHidden(); }
    void SetEnablePrint(bool enable);
    /// Locks every button but cancel while printing and shows cancel in the zoom's place.
    void SetTools(bool printing);
    /// Selects a zoom step in the list without zooming again.
    void SetZoomIndex(int index);

    std::function<void(TkzwPreviewToolbar *sender)> OnOpen;
    std::function<void(TkzwPreviewToolbar *sender)> OnSave;
    bool ShowPrintSetupDialog = true;

    TSpeedButton *cmdCancel;
    QLabel *labZoom;
    TSpeedButton *cmdLast;
    TSpeedButton *cmdNext;
    TSpeedButton *cmdPrev;
    TSpeedButton *cmdFirst;
    TSpeedButton *cmdPrint;
    TSpeedButton *cmdOpen;
    TSpeedButton *cmdSave;
    QFrame *bevTop;
    QFrame *bevBottom;
    QLabel *labPage;
    QComboBox *cmbZoom;

private:
    void placeLeftButtons();
    void print();
    void previewGone();

    QPointer<TkzwPreview> fPreview;
    QMetaObject::Connection m_previewGone;
};
