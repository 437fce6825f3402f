// The shared image lists: registration by type and size, the pictures the icon theme gives every
// index at every size, the fallback for a name the theme lacks, and the lists the pixel density
// picks for tool bars and bitmap buttons.

#include "controls/DPIUtil.h"
#include "controls/ImageMap.h"
#include "controls/Images.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ImgList.h"

#include <QImage>
#include <QTest>

namespace {

/// Whether a picture shows anything: a few pixels that are not transparent (a thin minus sign
/// at 16 pixels has about ten).
bool hasVisiblePixels(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                ++visible;
    return visible >= 6;
}

} // namespace

class ImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsRegisterByTypeAndSize();
    void everyIndexHasAPictureAtEverySize();
    void everyNameIsInTheTheme();
    void missingNameFallsBackToTheStylesPicture();
    void toolbarSize_data();
    void toolbarSize();
    void bitBtnGlyphFollowsDensity_data();
    void bitBtnGlyphFollowsDensity();

private:
    TImagesForm *m_form = nullptr;
    quint8 m_imageMode = 0;
};

void ImagesTest::init()
{
    m_imageMode = ImageMode;
    m_form = TForm::Create<TImagesForm>(nullptr);
}

void ImagesTest::cleanup()
{
    delete m_form;
    m_form = nullptr;
    ImageMode = m_imageMode;
}

void ImagesTest::listsRegisterByTypeAndSize()
{
    QCOMPARE(m_form->Caption(), QStringLiteral("Images Form"));
    QCOMPARE(m_form->findChildren<TImageList *>().size(), 45);

    TImageList *list = ImageListArray[iltToolbarNormal][is24];
    QVERIFY(list);
    QCOMPARE(list->Name(), QStringLiteral("ToolbarNormalImageList24"));
    QCOMPARE(list->Width(), 24);
    QCOMPARE(list->Tag(), int(iltToolbarNormal));
    QCOMPARE(ImageListArray[iltTBitBtnStandard][is64]->Name(),
             QStringLiteral("TBitBtnStandardImageList64"));
    QCOMPARE(ImageListArray[iltTButtonDatabase1][is16]->Tag(), int(iltTButtonDatabase1));
    for (int size = is16; size <= is64; ++size)
        QVERIFY(!ImageListArray[iltToolBarHot][size]);

    delete m_form;
    m_form = nullptr;
    QVERIFY(!ImageListArray[iltToolbarNormal][is24]);
}

void ImagesTest::everyIndexHasAPictureAtEverySize()
{
    for (TImageList *list : m_form->findChildren<TImageList *>()) {
        const auto type = TzbvImageListType(list->Tag());
        QVERIFY2(list->Count() > 0, qPrintable(list->Name()));
        QCOMPARE(list->Count(), images::GroupImageCount(type));
        const int side = list->Height();
        QCOMPARE(list->Width(), type == iltTBitBtnStandard ? 2 * side : side);
        for (int index = 0; index < list->Count(); ++index) {
            const QString where = list->Name() + QStringLiteral(" image %1").arg(index);
            const QPixmap bitmap = list->GetBitmap(index);
            QCOMPARE(bitmap.size(), QSize(list->Width(), side));
            if (type == iltTBitBtnStandard) {
                // Normal and disabled looks side by side, both drawn.
                QVERIFY2(hasVisiblePixels(bitmap.copy(0, 0, side, side)), qPrintable(where));
                QVERIFY2(hasVisiblePixels(bitmap.copy(side, 0, side, side)), qPrintable(where));
            } else {
                QVERIFY2(hasVisiblePixels(bitmap), qPrintable(where));
            }
        }
    }
    // The disabled tool-bar list is the normal one's pictures in the disabled look.
    TImageList *normal = ImageListArray[iltToolbarNormal][is32];
    TImageList *disabled = ImageListArray[iltToolBarDisabled][is32];
    QCOMPARE(disabled->Count(), normal->Count());
    QVERIFY(disabled->GetBitmap(images::toolbar::Exit).toImage() !=
            normal->GetBitmap(images::toolbar::Exit).toImage());
    // A button list pairs each picture with its disabled look right after it.
    TImageList *common = ImageListArray[iltTButtonCommon][is24];
    QVERIFY(common->GetBitmap(images::common::Save).toImage() !=
            common->GetBitmap(images::common::Save + 1).toImage());
}

void ImagesTest::everyNameIsInTheTheme()
{
    // A name the theme lacks would quietly show the style's fallback instead.
    QStringList missing;
    auto check = [&missing](const char *name) {
        if (!QIcon::hasThemeIcon(QString::fromLatin1(name)))
            missing << QString::fromLatin1(name);
    };
    for (int type = iltToolbarNormal; type <= iltTButtonNetwork2; ++type)
        for (const images::ImageEntry &entry : images::GroupImages(TzbvImageListType(type)))
            check(entry.iconName);
    for (const auto &[name, entry] : images::NamedImages()) {
        check(entry.iconName);
        QVERIFY2(hasVisiblePixels(images::NamedIcon(QString::fromLatin1(name)).pixmap(16, 16)),
                 name);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    QCOMPARE(QIcon::themeName(), QString::fromLatin1(images::IconThemeName));
    QVERIFY(images::NamedIcon(QStringLiteral("DBX_NOSUCHBUTTON")).isNull());
}

void ImagesTest::missingNameFallsBackToTheStylesPicture()
{
    const QIcon icon = images::ThemeIcon("no-such-icon-in-any-theme", QStyle::SP_DialogOkButton);
    QVERIFY(hasVisiblePixels(icon.pixmap(24, 24)));
    // An image list never holds an empty cell, even with such a name.
    TImageList list;
    list.SetWidth(16);
    list.SetHeight(16);
    list.AddIcon(icon);
    QVERIFY(hasVisiblePixels(list.GetBitmap(0)));
}

void ImagesTest::toolbarSize_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("size");
    QTest::newRow("96") << 96 << int(is24);
    QTest::newRow("97") << 97 << int(is32);
    QTest::newRow("120") << 120 << int(is32);
    QTest::newRow("143") << 143 << int(is32);
    QTest::newRow("144") << 144 << int(is48);
    QTest::newRow("191") << 191 << int(is48);
    QTest::newRow("192") << 192 << int(is64);
}

void ImagesTest::toolbarSize()
{
    QFETCH(int, ppi);
    QFETCH(int, size);
    QCOMPARE(int(ToolbarImageSize(ppi)), size);
    // The main window's tool bar takes the shared list of that size.
    const QString name =
        QStringLiteral("ToolbarNormalImageList%1").arg(SizeFromImageSize(TzbvImageSize(size)));
    QCOMPARE(ImageListArray[iltToolbarNormal][ToolbarImageSize(ppi)]->Name(), name);
}

void ImagesTest::bitBtnGlyphFollowsDensity_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("side");
    QTest::newRow("96") << 96 << 16;
    QTest::newRow("120") << 120 << 16;
    QTest::newRow("144") << 144 << 24;
    QTest::newRow("192") << 192 << 32;
}

void ImagesTest::bitBtnGlyphFollowsDensity()
{
    QFETCH(int, dpi);
    QFETCH(int, side);
    ImageMode = imExtended;
    auto *form = TForm::Create<TForm>(nullptr);
    auto *ok = new TBitBtn(form);
    ok->SetKind(bkOK);
    QVERIFY(!ok->icon().isNull());
    auto *save = new TBitBtn(form);
    save->SetTag(iltTButtonCommon * 1000 + images::common::Save);
    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    save->SetGlyph(glyph);
    SetAllButtonGlyphs(form, dpi, 96);

    QCOMPARE(ok->Tag(), 4000 + bkOK);
    for (TBitBtn *button : {ok, save}) {
        QCOMPARE(button->NumGlyphs(), 2);
        QCOMPARE(button->Glyph().size(), QSize(2 * side, side));
        QCOMPARE(button->iconSize(), QSize(side, side));
        QVERIFY(hasVisiblePixels(button->Glyph().copy(0, 0, side, side)));
        QVERIFY(hasVisiblePixels(button->Glyph().copy(side, 0, side, side)));
    }
    // The picture table's own drawing, not the red glyph the button had.
    const QImage saved = save->Glyph().toImage();
    QVERIFY(QColor(saved.pixel(side / 2, side / 2)) != QColor(Qt::red));
    delete form;
}

QTEST_MAIN(ImagesTest)
#include "tst_utilities_images.moc"
