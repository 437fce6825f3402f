#pragma once

// Pictures that belong to the current record: the helper follows a dataset and shows the
// record's picture file in an image control (automatic mode) or offers a button that opens the
// photo window (manual mode).

#include "platform/core/Component.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QPixmap>
#include <QPointer>
#include <functional>

enum TzbvDisplayMode { dmManual, dmAuto };
using TOnCalcFileNameEvent = std::function<void(QString &AFileName)>;

namespace image_helper_messages {
inline const QString SNoDataSource =
    QStringLiteral("TzbvImageDisplayHelper must have a datasource");
inline const QString SNoDataSet =
    QStringLiteral("TzbvImageDisplayHelper must have a dataset connected to the datasource");
inline const QString SNoDataField = QStringLiteral("TzbvImageDisplayHelper must have a datafield");
inline const QString SNotAField =
    QStringLiteral("TzbvImageDisplayHelper Datafield is not an actual field name");
inline const QString SNeedsImage =
    QStringLiteral("TzbvImageDisplayHelper needs Image for Auto mode.");
} // namespace image_helper_messages

class TzbvCustomImageDisplayHelper : public TComponent
{
    Q_OBJECT

public:
    explicit TzbvCustomImageDisplayHelper(QObject *AOwner = nullptr);
    ~TzbvCustomImageDisplayHelper() override;

    TzbvDisplayMode DisplayMode() const { return FDisplayMode; }
    void SetDisplayMode(TzbvDisplayMode Value);
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TButton *DisplayButton() const { return FDisplayButton; }
    void SetDisplayButton(TButton *Value) { FDisplayButton = Value; }
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *Value) { FDataSource = Value; }
    QString DataField;
    bool Stretch = false;
    int Height = 0;
    int Width = 0;
    QString Caption;
    /// A host handler run after each scroll.
    std::function<void(TDataSet *)> InternalAfterScroll;
    TOnCalcFileNameEvent OnCalcFileName;
    bool AutoDisplay = true;
    bool Center = false;
    TPosition FormPosition = poMainFormCenter;
    bool AdjustCaption = false;

    // ---- virtual operations, in slot order
    virtual void ShowModalImage() {}
    virtual void OnActivate();
    virtual void SetupDisplayButton() {}
    virtual void SetupImage() {}

protected:
    /// The word of the button and window captions.
    QString Word() const;
    TDataSet *DataSet() const;

private:
    void Unhook();

    TzbvDisplayMode FDisplayMode = dmManual;
    bool FActive = false;
    QPointer<TButton> FDisplayButton;
    QPointer<TDataSource> FDataSource;
    bool FHooked = false;
    QPointer<TButton> FHookedButton;
    QPointer<TDataSet> FHookedDataSet;
    std::function<void(TObject *)> FPriorClick;
    std::function<void(TDataSet *)> FPriorAfterScroll, FPriorAfterOpen;
};

class TzbvImageDisplayHelper : public TzbvCustomImageDisplayHelper
{
    Q_OBJECT

public:
    explicit TzbvImageDisplayHelper(QObject *AOwner = nullptr);

    QString Folder;
    TImage *Image() const { return FImage; }
    void SetImage(TImage *Value) { FImage = Value; }
    bool AutoSize = false;
    QString DefaultExtension;
    /// The helper's own picture.
    QPixmap Picture;

    /// The current record's picture file, or empty.
    QString GetFullFilename() const;

    void ShowModalImage() override;
    void OnActivate() override;
    void SetupDisplayButton() override;
    void SetupImage() override;

private:
    /// Loads the current record's file into Picture (empty when none or unreadable).
    void LoadPicture();

    QPointer<TImage> FImage;
};
