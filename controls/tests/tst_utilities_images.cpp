#include "controls/DPIUtil.h"
#include "controls/Images.h"
#include "platform/ui/ImgList.h"

#include <QTest>

class ImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void listsRegisterByTypeAndSize();
    void toolbarSize_data();
    void toolbarSize();
};

void ImagesTest::listsRegisterByTypeAndSize()
{
    TImagesForm *form = TForm::Create<TImagesForm>(nullptr);
    QCOMPARE(form->Caption(), QStringLiteral("Images Form"));
    QCOMPARE(form->findChildren<TImageList *>().size(), 45);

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

    delete form;
    QVERIFY(!ImageListArray[iltToolbarNormal][is24]);
}

void ImagesTest::toolbarSize_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("size");
    QTest::newRow("96") << 96 << int(is24);
    QTest::newRow("97") << 97 << int(is32);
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
}

QTEST_MAIN(ImagesTest)
#include "tst_utilities_images.moc"
