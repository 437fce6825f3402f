/*
 * Builds the shared picture lists in code, nine groups at five sizes, and makes them reachable by
 * type and size. The constructor creates and fills each list under the name "base name plus size";
 * FormCreate later finds the lists by those names and enters them in ImageListArray, so both must
 * build the name the same way. GroupBaseNames and GroupListType are matched by group number.
 * ToolbarImageSize stands apart and only turns a screen density into a size slot.
 */
#include "controls/Images.h"

#include "controls/DPIUtil.h"
#include "controls/ImageMap.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"

TImagesForm *ImagesForm = nullptr;

namespace {

// Entry s here and entry s of SizeSlots stand for the same size. FormCreate walks both with one
// index below 5, so a new size needs a place in both arrays and a higher bound there.
constexpr int Sizes[] = {16, 24, 32, 48, 64};
constexpr TzbvImageSize SizeSlots[] = {is16, is24, is32, is48, is64};

} // namespace

const QStringList &TImagesForm::GroupBaseNames()
{
    static const QStringList names{
        QStringLiteral("ButtonCommonImageList"),    QStringLiteral("ButtonCore1ImageList"),
        QStringLiteral("ButtonCore2ImageList"),     QStringLiteral("ButtonDatabase1ImageList"),
        QStringLiteral("ButtonBusinessImageList"),  QStringLiteral("ButtonNetwork2ImageList"),
        QStringLiteral("ToolbarNormalImageList"),   QStringLiteral("ToolbarDisabledImageList"),
        QStringLiteral("TBitBtnStandardImageList"),
    };
    return names;
}

TzbvImageListType TImagesForm::GroupListType(int group)
{
    // Same order as GroupBaseNames; `group` must be 0 to 8.
    static constexpr TzbvImageListType types[] = {
        iltTButtonCommon,    iltTButtonCore1,    iltTButtonCore2,
        iltTButtonDatabase1, iltTButtonBusiness, iltTButtonNetwork2,
        iltToolbarNormal,    iltToolBarDisabled, iltTBitBtnStandard,
    };
    return types[group];
}

TImagesForm::TImagesForm(QWidget *AOwner) : TForm(AOwner)
{
    setObjectName(QStringLiteral("ImagesForm"));
    SetCaption(QStringLiteral("Images Form"));
    const QStringList labels{
        QStringLiteral("Common"),          QStringLiteral("Core 1"),
        QStringLiteral("Core 2"),          QStringLiteral("Database 1"),
        QStringLiteral("Business"),        QStringLiteral("Network 2"),
        QStringLiteral("Toolbar normal"),  QStringLiteral("Toolbar disabled"),
        QStringLiteral("BitBtn standard"), QStringLiteral("Sizes 16, 24, 32, 48 and 64"),
    };
    for (int i = 0; i < labels.size(); ++i) {
        auto *label = new TLabel(this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->SetCaption(labels[i]);
        label->move(8, 8 + 20 * i);
    }
    const QStringList &bases = GroupBaseNames();
    for (int group = 0; group < bases.size(); ++group) {
        const TzbvImageListType type = GroupListType(group);
        for (int size : Sizes) {
            auto *list = new TImageList(this);
            list->SetName(bases[group] + QString::number(size));
            // A bitmap-button picture holds its normal and disabled looks side by side.
            list->SetWidth(type == iltTBitBtnStandard ? 2 * size : size);
            list->SetHeight(size);
            images::FillImageList(list, type);
        }
    }
}

TImagesForm::~TImagesForm()
{
    // Only the form the global points to may clear it; destroying another instance leaves it
    // alone.
    if (ImagesForm == this)
        ImagesForm = nullptr;
}

void TImagesForm::FormCreate()
{
    const QStringList &bases = GroupBaseNames();
    for (int group = 0; group < bases.size(); ++group) {
        for (int s = 0; s < 5; ++s) {
            auto *list = qobject_cast<TImageList *>(
                FindComponentIn(this, bases[group] + QString::number(Sizes[s])));
            // A missing list leaves its slot in ImageListArray as it was.
            if (!list)
                continue;
            const TzbvImageListType type = GroupListType(group);
            ImageListArray[type][SizeSlots[s]] = list;
            list->SetTag(int(type));
        }
    }
}

TzbvImageSize ToolbarImageSize(int pixelsPerInch)
{
    // Each bound belongs to the larger size: 96 gives is24, 120 gives is32, 144 already gives is48
    // and 192 gives is64.
    if (pixelsPerInch < 97)
        return is24;
    if (pixelsPerInch < 144)
        return is32;
    if (pixelsPerInch < 192)
        return is48;
    return is64;
}
