/*
 * Tests how a delimited import reports its progress, either on a panel attached to the filer or in
 * a dialog that a registered factory supplies. Import writes the input file and wires filer and
 * dataset together. The tests then hook the dataset's AfterPost, which runs in the middle of
 * ImportData(), to look at the widgets while the import is under way. The factory is shared by the
 * whole process, so init() installs it before each test and cleanup() removes it afterwards.
 */
#include "controls/FilerProgress.h"
#include "controls/frmProgress.h"
#include "controls/zbvProgressPanel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ComCtrls.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace filer_messages;

namespace {

/// A delimited file of `rows` lines "NAMEn,n" and the dataset that receives it.
struct Import
{
    TClientDataSet ds;
    TzbvImportExportFiler filer;
    qint64 size = 0;

    Import(const QString &path, int rows, const QByteArray &badLine = QByteArray())
    {
        ds.FieldDefs().Add(QStringLiteral("NAME"), ftString, 12);
        ds.FieldDefs().Add(QStringLiteral("N"), ftInteger);
        ds.CreateDataSet();
        QByteArray bytes;
        // Rows 1 to 9 take 9 bytes each, line break included, and rows 10 to 99 take 11. With 25
        // rows the size is 81 + 176 = 257.
        for (int i = 1; i <= rows; ++i)
            bytes += "NAME" + QByteArray::number(i) + "," + QByteArray::number(i) + "\r\n";
        bytes += badLine;
        // The file is flushed and closed when f goes out of scope at the end of the constructor,
        // before a test can call ImportData().
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        size = bytes.size();
        filer.SetFileName(path);
        filer.SetFileFormat(iefDelimited);
        filer.SetDataset(&ds);
    }
};

QList<TfrmProgress *> progressDialogs()
{
    QList<TfrmProgress *> out;
    // Hidden windows are in this list too, so a dialog that was only closed but still exists is
    // found as well.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TfrmProgress *>(w))
            out << d;
    return out;
}

} // namespace

class FilerProgressTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { UseProgressDialogForFilers(); }
    void cleanup() { SetFilerProgressDialogFactory({}); }
    void panelFollowsTheImport();
    void importWithoutPanelShowsDialogAndFreesIt_data();
    void importWithoutPanelShowsDialogAndFreesIt();
    void noDialogWithoutFactory();
    void panelFreedBeforeFilerIsForgotten();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
};

void FilerProgressTest::panelFollowsTheImport()
{
    Import im(path(QStringLiteral("panel.csv")), 25);
    TzbvProgressPanel panel;
    // The panel has to be visible, because repaint() at the end of the test does nothing on a
    // hidden widget.
    panel.show();
    SetFilerProgressPanel(&im.filer, &panel);
    // Set twice: the panel keeps one adapter.
    SetFilerProgressPanel(&im.filer, &panel);
    QCOMPARE(panel.findChildren<ProgressPanelFilerProgress *>().size(), 1);

    // What the user sees while each record is stored: the bar moves forward, never past the end.
    QList<int> positions;
    QStringList comments;
    im.ds.AfterPost = [&](TDataSet *) {
        positions << panel.ProgressBar->Position();
        comments << panel.Comment();
        // A failed check in here returns from the callback only; the import goes on, but the test
        // is still marked as failed.
        QVERIFY(progressDialogs().isEmpty());
    };
    im.filer.ImportData();

    QCOMPARE(im.ds.RecordCount(), 25);
    QCOMPARE(panel.Caption(), SImportingRecords);
    QCOMPARE(panel.Max(), int(im.size));
    QCOMPARE(panel.ProgressBar->Position(), int(im.size));
    // arg() replaces both occurrences of %1, so one value fills the bytes read and the total.
    QCOMPARE(panel.Comment(),
             QStringLiteral("Reading 25 records, %1 bytes of %1 total").arg(im.size));
    QCOMPARE(positions.size(), 25);
    // Record n is posted before the filer reports it, so the bar shows the records before it.
    QCOMPARE(positions.first(), 0);
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    // At the last post 24 records have been reported, 246 of the 257 bytes, so the bar is still
    // short of its end.
    QVERIFY(positions.last() > 0 && positions.last() < int(im.size));
    QCOMPARE(comments.at(1), QStringLiteral("Reading 1 records, 9 bytes of %1 total").arg(im.size));
    // The title shows the caption once the panel paints.
    panel.repaint();
    QCOMPARE(panel.TitlePanel()->Caption(), SImportingRecords);
}

void FilerProgressTest::importWithoutPanelShowsDialogAndFreesIt_data()
{
    QTest::addColumn<QByteArray>("badLine");
    QTest::newRow("completes") << QByteArray();
    // The N field is an integer, so this line makes ImportData() throw. It comes after 12 good
    // rows, and the test expects none of them to remain.
    QTest::newRow("fails") << QByteArray("NAME9,not a number\r\n");
}

void FilerProgressTest::importWithoutPanelShowsDialogAndFreesIt()
{
    QFETCH(QByteArray, badLine);
    QWidget window;
    window.show();
    Import im(path(QStringLiteral("dialog.csv")), 12, badLine);
    // The dialog takes its parent widget from the filer's parent, which the callback below checks.
    im.filer.setParent(&window);

    QPointer<TfrmProgress> seen;
    im.ds.AfterPost = [&](TDataSet *) {
        const QList<TfrmProgress *> dialogs = progressDialogs();
        QCOMPARE(dialogs.size(), 1);
        seen = dialogs.first();
        QVERIFY(seen->isVisible());
        QCOMPARE(seen->Caption(), SImportingRecords);
        QCOMPARE(seen->parentWidget(), &window);
    };
    if (badLine.isEmpty()) {
        im.filer.ImportData();
    } else {
        QVERIFY_THROWS_EXCEPTION(Exception, im.filer.ImportData());
    }
    // A QObject deletes its children, and the filer is a struct member that must not be deleted
    // that way, so it is detached again.
    im.filer.setParent(nullptr);

    // No event loop runs between the import and this check, so the dialog must already be
    // destroyed when ImportData() returns or throws.
    QVERIFY(seen.isNull());
    QVERIFY(progressDialogs().isEmpty());
    QCOMPARE(im.ds.RecordCount(), badLine.isEmpty() ? 12 : 0);
}

void FilerProgressTest::noDialogWithoutFactory()
{
    // Undoes what init() installed for this test.
    SetFilerProgressDialogFactory({});
    Import im(path(QStringLiteral("none.csv")), 3);
    int posts = 0;
    im.ds.AfterPost = [&](TDataSet *) {
        ++posts;
        QVERIFY(progressDialogs().isEmpty());
    };
    im.filer.ImportData();
    // Shows that the callback ran for each row, so its check was really made.
    QCOMPARE(posts, 3);
}

void FilerProgressTest::panelFreedBeforeFilerIsForgotten()
{
    Import im(path(QStringLiteral("freed.csv")), 3);
    auto *panel = new TzbvProgressPanel;
    SetFilerProgressPanel(&im.filer, panel);
    QVERIFY(im.filer.ProgressPanel());
    delete panel;
    // The adapter is a child of the panel and dies with it, and the filer must then report no
    // panel instead of keeping a stale pointer.
    QVERIFY(!im.filer.ProgressPanel());
    im.filer.ImportData();
    QCOMPARE(im.ds.RecordCount(), 3);
}

QTEST_MAIN(FilerProgressTest)
#include "tst_filer_progress.moc"
