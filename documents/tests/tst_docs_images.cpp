// The picture helper and the photo window: which file a record's picture is, the helper's
// button in manual mode, its configuration errors, the automatic image, and the photo window's
// paste and layout.
#include "documents/PhotoDisplayForm.h"
#include "documents/core/ImageFiles.h"
#include "documents/zbvImageDisplayHelper.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace documents;

namespace docs_images {

// Fills the image with one colour, since only its existence and size are checked. With a null
// format Qt chooses the encoder from the file's suffix, so "ann.jpg" is written as JPEG. The
// default of 40 by 20 is the size autoModeFollowsTheRecord expects to find on screen.
void picture(const QString &path, const QSize &size = QSize(40, 20), const char *format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
}

// Opening for writing is enough to create an empty file, and the QFile closes it on leaving.
// extensionOrder compares paths only, so the files need no picture data.
void touch(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace docs_images

using namespace docs_images;

class DocsImagesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extensionOrder_data();
    void extensionOrder();
    void manualButton_data();
    void manualButton();
    void activationErrors_data();
    void activationErrors();
    void autoModeFollowsTheRecord();
    void photoWindow();

private:
    // Holds ann.jpg and nothing else; manualButton and autoModeFollowsTheRecord use it as the
    // helper's folder.
    QTemporaryDir m_dir;
    // Shared by the tests, and its current record carries over from one to the next, so a test
    // that depends on the record moves to it first.
    TClientDataSet *m_rows = nullptr;
    TDataSource *m_source = nullptr;
    QObject m_owner;
};

// Makes two records: "ann", which has a picture in m_dir, and "nobody", which has none. Their
// order matters, because manualButton_data names them by record number, 1 and 2.
void DocsImagesTest::initTestCase()
{
    m_rows = new TClientDataSet(&m_owner);
    m_rows->FieldDefs().Add(QStringLiteral("PHOTO"), ftString, 40);
    m_rows->CreateDataSet();
    for (const char *name : {"ann", "nobody"}) {
        m_rows->Append();
        m_rows->FieldByName(QStringLiteral("PHOTO"))->SetAsString(QLatin1String(name));
        m_rows->Post();
    }
    m_rows->First();
    m_source = new TDataSource(&m_owner);
    m_source->SetDataSet(m_rows);
    picture(m_dir.filePath(QStringLiteral("ann.jpg")));
}

// Each row gives the files in the folder, the default extension, the name looked for and the file
// expected. An empty last column means that nothing may be found.
void DocsImagesTest::extensionOrder_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("defaultExtension");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("default extension first") << QStringList{"x.png", "x.jpg"} << "png"
                                             << "x"
                                             << "x.png";
    // The same two files as in the row above, so the default extension alone changes the answer
    // from x.png to x.jpg.
    QTest::newRow("without it, jpg") << QStringList{"x.png", "x.jpg"} << QString() << "x"
                                     << "x.jpg";
    QTest::newRow("jpg before jpeg, bmp, ico")
        << QStringList{"x.ico", "x.bmp", "x.jpeg"} << QString() << "x"
        << "x.jpeg";
    QTest::newRow("default missing: the list") << QStringList{"x.bmp"} << "png"
                                               << "x"
                                               << "x.bmp";
    // Both files exist and "emf" is even the default extension, yet the answer must be empty.
    QTest::newRow("metafiles count as missing") << QStringList{"x.emf", "x.wmf"} << "emf"
                                                << "x" << QString();
    // From the photos folder "../x" leads to the x.jpg that extensionOrder places one level up. A
    // lookup that merely joined the paths would find that file.
    QTest::newRow("a name that leaves the folder")
        << QStringList{"x.jpg"} << QString() << "../x" << QString();
    QTest::newRow("blank name") << QStringList{"x.jpg"} << QString() << " " << QString();
}

void DocsImagesTest::extensionOrder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, defaultExtension);
    QFETCH(QString, name);
    QFETCH(QString, found);
    QTemporaryDir dir;
    // A subfolder, so that the temporary folder above it can hold a file that must not be reached.
    const QString folder = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    for (const QString &file : files)
        touch(QDir(folder).filePath(file));
    touch(dir.filePath(QStringLiteral("x.jpg")));
    // The empty case is kept apart because joining an empty name to the folder would give the
    // folder's path, not an empty string.
    QCOMPARE(FindImageFile(folder, name, defaultExtension),
             found.isEmpty() ? QString() : QDir(folder).filePath(found));
}

// Record 2 appears twice: with AutoDisplay the missing file is noticed and the button is disabled,
// without it the button stays enabled because nothing has been looked up yet.
void DocsImagesTest::manualButton_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("autoDisplay");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("file") << 1 << true << "Show Image" << true;
    QTest::newRow("no file") << 2 << true << "No Image" << false;
    QTest::newRow("no file, not looked up") << 2 << false << "Show Image" << true;
}

void DocsImagesTest::manualButton()
{
    QFETCH(int, row);
    QFETCH(bool, autoDisplay);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    TForm form;
    auto *button = new TButton(&form);
    button->SetCaption(QStringLiteral("Photo"));
    TzbvImageDisplayHelper helper(&form);
    helper.SetDataSource(m_source);
    helper.DataField = QStringLiteral("PHOTO");
    helper.Folder = m_dir.path();
    helper.SetDisplayButton(button);
    helper.AutoDisplay = autoDisplay;
    // The record is chosen before activation, so the first state of the button already belongs to
    // it.
    m_rows->SetRecNo(row);
    helper.SetActive(true);
    // AdjustCaption is still off here, so the button keeps its own caption while its enabled state
    // follows the file.
    QCOMPARE(button->Caption(), QStringLiteral("Photo"));
    QCOMPARE(button->Enabled(), enabled);
    // The caption is the helper's only with AdjustCaption; moving on sets it up again.
    helper.AdjustCaption = true;
    // For row 2 this goes to record 1 and back, which makes the helper work out the caption
    // afresh.
    m_rows->First();
    m_rows->SetRecNo(row);
    QCOMPARE(button->Caption(), caption);
    QCOMPARE(button->Enabled(), enabled);
    helper.Caption = QStringLiteral("Photo");
    m_rows->First();
    m_rows->SetRecNo(row);
    // The helper's Caption takes the place of the word "Image": "Show Image" becomes "Show Photo"
    // and "No Image" becomes "No Photo".
    QCOMPARE(button->Caption(), QString(caption).replace(QLatin1String("Image"), "Photo"));
}

// The setup numbers are stages that activationErrors builds up, each getting one step further than
// the one before.
void DocsImagesTest::activationErrors_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("error");
    QTest::newRow("no data source") << 0 << image_helper_messages::SNoDataSource;
    QTest::newRow("no dataset") << 1 << image_helper_messages::SNoDataSet;
    QTest::newRow("no data field") << 2 << image_helper_messages::SNoDataField;
    QTest::newRow("not a field") << 3 << image_helper_messages::SNotAField;
    QTest::newRow("auto without an image") << 4 << image_helper_messages::SNeedsImage;
}

// Stage 1 has a source without a dataset, 2 a full source, 3 adds a field name that does not
// exist, and 4 a real field with automatic mode but no image. Stage 0 lacks everything and still
// expects the data source message, so that check must come first.
void DocsImagesTest::activationErrors()
{
    QFETCH(int, setup);
    QFETCH(QString, error);
    TDataSource empty;
    TzbvImageDisplayHelper helper;
    if (setup == 1)
        helper.SetDataSource(&empty);
    if (setup >= 2)
        helper.SetDataSource(m_source);
    if (setup >= 3)
        helper.DataField = setup == 3 ? QStringLiteral("NO_SUCH") : QStringLiteral("PHOTO");
    if (setup == 4)
        helper.SetDisplayMode(dmAuto);
    try {
        helper.SetActive(true);
        QFAIL("activated");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), error);
    }
}

void DocsImagesTest::autoModeFollowsTheRecord()
{
    TForm form;
    auto *image = new TImage(&form);
    auto *button = new TButton(&form);
    TzbvImageDisplayHelper helper(&form);
    helper.SetDataSource(m_source);
    helper.DataField = QStringLiteral("PHOTO");
    helper.Folder = m_dir.path();
    helper.SetImage(image);
    helper.SetDisplayButton(button);
    helper.SetDisplayMode(dmAuto);
    // Starts on "ann", so that activation alone has to load the picture, without a move in the
    // dataset.
    m_rows->First();
    helper.SetActive(true);
    QCOMPARE(image->Picture().size(), QSize(40, 20));
    QVERIFY(button->isHidden());
    QCOMPARE(helper.GetFullFilename(), m_dir.filePath(QStringLiteral("ann.jpg")));
    // Moves to "nobody": the picture of the previous record must be cleared, not left standing.
    m_rows->Next();
    QVERIFY(image->Picture().isNull());
    QCOMPARE(helper.GetFullFilename(), QString());
    // Freed with the helper, its hooks go and the dataset scrolls on without it.
    m_rows->First();
}

void DocsImagesTest::photoWindow()
{
    auto *form = TForm::Create<TPhotoDisplayForm>(nullptr);
    const th::FormGuard guard(form);
    form->SetPhotoMode(pmImage);
    // The window is shown before the positions are compared, so that its layout has been applied.
    form->show();
    QVERIFY(form->PasteButton->isHidden());
    QVERIFY(form->ClearButton->isHidden());
    // Right-aligned: Close at the edge, Load two pixels left of it.
    QCOMPARE(form->CloseButton->Left() + form->CloseButton->Width(),
             form->BottomPanel->width() - 2);
    QCOMPARE(form->LoadButton->Left() + form->LoadButton->Width(), form->CloseButton->Left() - 2);
    // The clipboard may hold an image from elsewhere, and the paste would then succeed where an
    // error is expected.
    QGuiApplication::clipboard()->clear();
    try {
        // The handler is called directly, as the button itself is hidden in this mode.
        form->PasteButtonClick();
        QFAIL("pasted without a bitmap");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), photo_messages::SNoBitmap);
    }
    QImage copied(30, 10, QImage::Format_RGB32);
    copied.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(copied);
    form->PasteButtonClick();
    QCOMPARE(form->Image1->Picture().size(), QSize(30, 10));
}

QTEST_MAIN(DocsImagesTest)
#include "tst_docs_images.moc"
