/*
 * Writes pages, items and texts to a temporary page store and checks them through its reading
 * calls and as raw bytes in its files. BeginTemp starts a store, pages and strings follow in any
 * mixture, and SaveGlobalData with CloseTemp completes it. After OpenTemp, ReadPageData picks a
 * page and ReadItem hands out its items until they run out; EndTemp removes the store's files.
 * Page records are 18 bytes and item records 24, so a record's place follows from its number,
 * while texts are found by byte offset and length.
 */
#include "reportwriter/core/kzwTempStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace tst_rw_store {

/// A store whose failures are collected, not shown.
struct Store
{
    // Declared before the store so that it is still there if the store reports an error while
    // being destroyed.
    QStringList errors;
    TKzwTempStore store;

    Store()
    {
        // The handler holds the address of this object, so a Store must stay where it was built
        // and not be copied or moved.
        store.SetErrorHandler([this](const QString &message) { errors << message; });
    }

    // The folder name already ends with its separator, as the file name is simply added to it.
    QString path(const QString &name) const { return store.Names().FilePath + name; }

    /// Appends a page of `items` shape items.
    void page(int number, int items)
    {
        TKzwPageRecord record;
        record.PageNumber = number;
        // A failed QVERIFY returns from this helper only. The test is marked as failed, but its
        // caller carries on with the next line.
        QVERIFY(store.BeginPage(record));
        for (int i = 0; i < items; ++i) {
            TKzwItemRecord item;
            item.ItemType = kzwItemShape;
            item.ShapeType = u'R';
            // The item's number is kept in Left, counting from 0 on each page, so a reader can
            // tell whether the items came back complete and in order.
            item.Left = qint16(i);
            QVERIFY(store.SaveItem(item));
        }
        // The count is filled in after the items have been written and reaches the store with
        // EndPage.
        record.NumberOfObjects = items;
        QVERIFY(store.EndPage(record));
    }

    void finish(int pageCount, quint8 options = kzwOptionUtf8)
    {
        // This record describes the whole store and takes place 0 of the page file, which is why
        // page n is record n. The page count comes from the caller, not from the pages really
        // written.
        TKzwPageRecord global;
        global.PageType = kzwPageGlobal;
        global.PaperType = 1;
        global.PaperHeight = 11;
        global.PaperWidth = 8.5f;
        global.PageCount = pageCount;
        global.PixelsPerInch = 96;
        global.Options = options;
        QVERIFY(store.SaveGlobalData(global));
        QVERIFY(store.CloseTemp());
    }
};

// A file that cannot be opened gives the same empty result as an empty file, so the size checks
// fail for a missing one.
QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tst_rw_store

using namespace tst_rw_store;

// The tests look at the files directly as well as through the store, so a change of the layout
// shows even when writing and reading still agree with each other.
class StoreTest : public QObject
{
    Q_OBJECT

private slots:
    void pagesAreRecordsAfterTheGlobalRecord()
    {
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        const QString folder = s.store.Names().FilePath;
        // Only its owner may look into the store's folder.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
        QCOMPARE(s.store.Names().PageFileName, QString("~qxv1fff.tmp"));
        s.page(1, 2);
        s.page(2, 0);
        s.page(3, 3);
        s.finish(3);
        const QByteArray pages = fileBytes(s.path(s.store.Names().PageFileName));
        // Four records of 18 bytes: the global one and three pages.
        QCOMPARE(pages.size(), 72);
        // The pages have 2, 0 and 3 items; an empty page leaves nothing in the item file.
        QCOMPARE(fileBytes(s.path(s.store.Names().ItemFileName)).size(), 5 * 24);
        // Record n: type 1, its number at 1, FirstObject at 5, NumberOfObjects at 9.
        const int expected[3][2] = {{0, 2}, {2, 0}, {2, 3}};
        for (int n = 1; n <= 3; ++n) {
            const char *record = pages.constData() + n * 18;
            QCOMPARE(int(record[0]), 1);
            QCOMPARE(qFromLittleEndian<qint32>(record + 1), n);
            QCOMPARE(qFromLittleEndian<qint32>(record + 5), expected[n - 1][0]);
            QCOMPARE(qFromLittleEndian<qint32>(record + 9), expected[n - 1][1]);
        }
        // In the global record, offset 11 holds the number of pages and offset 15 the pixels per
        // inch.
        QCOMPARE(qFromLittleEndian<qint32>(pages.constData() + 11), 3);
        QCOMPARE(qFromLittleEndian<qint16>(pages.constData() + 15), qint16(96));

        QVERIFY(s.store.OpenTemp());
        TKzwPageRecord page;
        // Page 3 is read without touching pages 1 and 2. ReadItem must then start at item 2 of the
        // file and stop after three.
        QVERIFY(s.store.ReadPageData(3, page));
        QCOMPARE(page.FirstObject, 2);
        TKzwItemRecord item;
        QList<int> lefts;
        while (s.store.ReadItem(item))
            lefts << item.Left;
        QCOMPARE(lefts, (QList<int>{0, 1, 2}));
        QVERIFY(s.store.EndTemp());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(s.errors, QStringList());
    }

    // Compares whole records byte by byte, because a field that moved or changed its width would
    // make existing files unreadable. Numbers are stored with the low byte first, so Left = -2
    // becomes fe ff.
    void itemFieldsSitAtTheirOffsets()
    {
        TKzwItemRecord label;
        label.ItemType = kzwItemLabel;
        label.Top = 1;
        label.Left = -2;
        label.Right = 300;
        label.Bottom = 4;
        label.Alignment = 2;
        label.BackgroundColor = 0x00ff8040;
        label.LineWrap = kzwLineWrapSingle;
        // 70000 does not fit in 16 bits, so a start cut to two bytes would show here.
        label.LabelStart = 70000;
        label.LabelLength = 5;
        const TKzwItemBytes bytes = EncodeItemRecord(label);
        QCOMPARE(QByteArray(bytes.data(), 24).toHex(),
                 QByteArray("000100feff2c010400024080ff0020701101000500000000"));
        TKzwItemRecord shape;
        shape.ItemType = kzwItemShape;
        shape.ShapeType = u'L';
        shape.PenColor = 0xff;
        shape.PenMode = 4;
        // 258 is 0x0102: its two bytes differ, and a swapped order would be noticed.
        shape.PenWidth = 258;
        const TKzwItemBytes shapeBytes = EncodeItemRecord(shape);
        QCOMPARE(QByteArray(shapeBytes.data(), 24).toHex(),
                 QByteArray("0200000000000000004c000000000000ff00000004000201"));
        const TKzwItemRecord back = DecodeItemRecord(shapeBytes);
        QCOMPARE(back.ShapeType, QChar(u'L'));
        QCOMPARE(back.PenWidth, qint16(258));
        QCOMPARE(DecodeItemRecord(bytes).LabelStart, 70000);
    }

    void textsRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // The length in UTF-8 bytes, not in characters. The long text has 10000 letters of two
        // bytes and three of one, 20003 in all.
        QTest::addColumn<int>("bytes");
        QTest::newRow("plain") << "Dues paid" << 9;
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("Łódź") << 7;
        QTest::newRow("empty") << QString() << 0;
        // Longer than the transfer buffer: written and read in pieces.
        QTest::newRow("long") << QString(10000, u'ż') + "end" << 20003;
    }

    void textsRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        // Starts at values that no saved text can have, so a call that fails to set them is
        // caught.
        qint32 offset = -1;
        qint32 length = -1;
        qint32 first = 0;
        qint32 firstLength = 0;
        // A text of one byte goes first, so the text under test begins at offset 1 and a reader
        // that ignored the offset would fail.
        QVERIFY(s.store.SaveString("x", first, firstLength));
        QVERIFY(s.store.SaveString(text, offset, length));
        QCOMPARE(offset, 1);
        QCOMPARE(length, bytes);
        s.finish(0);
        QVERIFY(s.store.OpenTemp());
        QCOMPARE(s.store.ReadString(offset, length), text);
        QCOMPARE(s.store.ReadString(first, firstLength), QString("x"));
    }

    void storeWithoutTheUtf8MarkReadsLatin1()
    {
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        // Option 0 leaves out the UTF-8 mark, which tells the reader to take each byte as one
        // character.
        s.finish(0, 0);
        QFile binary(s.path(s.store.Names().BinaryFileName));
        QVERIFY(binary.open(QIODevice::Append));
        // The bytes are appended to the file directly, bypassing SaveString. They are six bytes
        // for six characters; in UTF-8 the same text would need eight.
        binary.write("Caf\xe9 \xa3");
        binary.close();
        QVERIFY(s.store.OpenTemp());
        QCOMPARE(s.store.Options(), quint8(0));
        QCOMPARE(s.store.ReadString(0, 6), QString::fromUtf8("Café £"));
    }

    void zeroPageStoreIsValid()
    {
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        s.finish(0);
        QVERIFY(s.store.OpenTemp());
        TKzwPageRecord global;
        QVERIFY(s.store.ReadGlobalData(global));
        QCOMPARE(global.PageCount, 0);
        // Checked before the last read, since asking for a page that is not there may itself
        // report an error.
        QCOMPARE(s.errors, QStringList());
        TKzwPageRecord page;
        QVERIFY(!s.store.ReadPageData(1, page));
    }

    void linksAtTheNextNamesAreNotFollowed()
    {
        QTemporaryDir folder;
        QTemporaryDir outside;
        const QString target = outside.filePath("precious.txt");
        QFile precious(target);
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("keep");
        precious.close();
        // One link to an existing file, one dangling into the other folder.
        QVERIFY(QFile::link(target, folder.filePath("~qxv1fff.tmp")));
        // The target of this link does not exist, so a plain test for existence would call the
        // name free, and creating the file would write into the other folder.
        QVERIFY(QFile::link(outside.filePath("planted.tmp"), folder.filePath("~qxv4ffe.bmp")));
        Store s;
        QVERIFY(s.store.BeginTemp(folder.path(), kzwTempRequired));
        // The files of a store share one id, and a single taken name rules it out: fff falls to
        // the first link and ffe to the second, which leaves ffd.
        QCOMPARE(s.store.Names().PageFileName, QString("~qxv1ffd.tmp"));
        qint32 offset = 0;
        qint32 length = 0;
        QVERIFY(s.store.SaveString("text", offset, length));
        s.finish(0);
        QVERIFY(s.store.OpenTemp());
        QVERIFY(s.store.EndTemp());
        QCOMPARE(fileBytes(target), QByteArray("keep"));
        // Neither link was written through: the old file keeps its text and no planted.tmp has
        // appeared. The link itself also survives EndTemp.
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{"precious.txt"});
        QVERIFY(QFileInfo(folder.filePath("~qxv1fff.tmp")).isSymLink());
        QCOMPARE(s.errors, QStringList());
    }

    // A leftover file of any kind makes the whole id unusable: it bears the id fff, so the item
    // file moves to ffe as well. EndTemp removes the store's own files and leaves the stale one.
    void staleFilesMoveTheIdDown()
    {
        QTemporaryDir folder;
        QFile stale(folder.filePath("~qxv3fff.tmp"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        Store s;
        QVERIFY(s.store.BeginTemp(folder.path(), kzwTempRequired));
        QCOMPARE(s.store.Names().ItemFileName, QString("~qxv2ffe.tmp"));
        QVERIFY(s.store.EndTemp());
        QVERIFY(QFileInfo::exists(folder.filePath("~qxv3fff.tmp")));
    }

    void damagedStoresAreRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("page file cut inside a record") << 0;
        QTest::newRow("page count beyond the page file") << 1;
        QTest::newRow("items beyond the item file") << 2;
        QTest::newRow("text beyond the binary file") << 3;
        QTest::newRow("negative first item") << 4;
    }

    // Starts from a sound store with one page, two items and a text of three bytes, spoils one
    // thing and expects exactly one error, whether it is reported on opening or on the first read.
    void damagedStoresAreRefused()
    {
        QFETCH(int, damage);
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        s.page(1, 2);
        qint32 offset = 0;
        qint32 length = 0;
        QVERIFY(s.store.SaveString("abc", offset, length));
        s.finish(1);
        const QString pageFile = s.path(s.store.Names().PageFileName);
        QByteArray pages = fileBytes(pageFile);
        switch (damage) {
        case 0:
            // One byte less leaves 35, which is no longer a multiple of 18.
            pages.chop(1);
            break;
        case 1:
            // The global record now promises two pages while the file holds one.
            qToLittleEndian<qint32>(2, pages.data() + 11);
            break;
        case 2:
            // Page 1 starts at byte 18 and has its item count at 9; it now claims three items
            // where two were written.
            qToLittleEndian<qint32>(3, pages.data() + 18 + 9);
            break;
        case 4:
            qToLittleEndian<qint32>(-1, pages.data() + 18 + 5);
            break;
        // The case of the text needs no change to the page file: reading four bytes where three
        // were saved is the damage.
        default:
            break;
        }
        QFile file(pageFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pages);
        file.close();
        const bool opened = s.store.OpenTemp();
        TKzwPageRecord page;
        // A store that does not open counts as refused. Otherwise the read that touches the
        // damaged part must fail, which is page 2 when the count was raised.
        bool refused = !opened;
        if (opened && damage == 3)
            refused = s.store.ReadString(offset, 4).isEmpty();
        else if (opened)
            refused = !s.store.ReadPageData(damage == 1 ? 2 : 1, page);
        QVERIFY(refused);
        QCOMPARE(s.errors.size(), 1);
        QCOMPARE(s.errors.first(), QString("Error: The report's page store is damaged."));
    }

    /// Writes are gathered before they reach the files: whatever is read back, with the store
    /// open or reopened, is what was written last, in the order it was written.
    void readsSeeTheWritesBeforeThem()
    {
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        s.page(1, 3);
        qint32 first = 0, firstLength = 0, second = 0, secondLength = 0;
        QVERIFY(s.store.SaveString(QStringLiteral("first"), first, firstLength));
        QCOMPARE(s.store.ReadString(first, firstLength), QStringLiteral("first"));
        QVERIFY(s.store.SaveString(QStringLiteral("second"), second, secondLength));
        // Texts lie one after the other without a gap, so the second starts where the first ends,
        // at 0 + 5 = 5.
        QCOMPARE(second, first + firstLength);
        QCOMPARE(s.store.ReadString(second, secondLength), QStringLiteral("second"));
        // More than one gathering of records, then the first page again while more are added.
        s.page(2, 4000);
        s.finish(2);
        QVERIFY(s.store.OpenTemp());
        TKzwPageRecord page;
        QVERIFY(s.store.ReadPageData(1, page));
        // Written between choosing page 1 and reading its items. The new items must not disturb
        // the reading position or mix with those of page 1.
        s.page(3, 2);
        TKzwItemRecord item;
        QList<int> lefts;
        while (s.store.ReadItem(item))
            lefts << item.Left;
        QCOMPARE(lefts, (QList<int>{0, 1, 2}));
        QVERIFY(s.store.ReadPageData(2, page));
        int count = 0;
        while (s.store.ReadItem(item)) {
            QCOMPARE(int(item.Left), qint16(count));
            ++count;
        }
        QCOMPARE(count, 4000);
        QCOMPARE(s.store.ReadString(first, firstLength), QStringLiteral("first"));
        // Finishing again replaces the global record at the front; the page file has 4 * 18 bytes
        // and so gained no second one.
        s.finish(3);
        QCOMPARE(fileBytes(s.path(s.store.Names().ItemFileName)).size(), (3 + 4000 + 2) * 24);
        QCOMPARE(fileBytes(s.path(s.store.Names().PageFileName)).size(), 4 * 18);
        QVERIFY(s.store.OpenTemp());
        QVERIFY(s.store.ReadPageData(3, page));
        // The items of the first two pages come before it: 3 + 4000 = 4003.
        QCOMPARE(page.FirstObject, 4003);
        QCOMPARE(page.NumberOfObjects, 2);
        QCOMPARE(s.errors, QStringList());
    }

    // Counts the bytes read for a page near the start, in the middle and at the end. Each costs
    // one page record and four items, 18 + 4 * 24 = 114; a search through earlier records would
    // make the later pages dearer.
    void anyPageCostsOnlyItsOwnItems()
    {
        Store s;
        QVERIFY(s.store.BeginTemp(QString(), kzwTempOptional));
        for (int n = 1; n <= 1000; ++n)
            s.page(n, 4);
        s.finish(1000);
        QVERIFY(s.store.OpenTemp());
        QList<qint64> costs;
        for (int n : {1, 500, 1000}) {
            // Only the difference is compared, so what was read on opening or for the pages before
            // does not count.
            const qint64 before = s.store.BytesRead();
            TKzwPageRecord page;
            QVERIFY(s.store.ReadPageData(n, page));
            TKzwItemRecord item;
            int items = 0;
            while (s.store.ReadItem(item))
                ++items;
            QCOMPARE(items, 4);
            costs << s.store.BytesRead() - before;
        }
        QCOMPARE(costs, (QList<qint64>{18 + 4 * 24, 18 + 4 * 24, 18 + 4 * 24}));
    }
};

// No application object is created, as the tests use files and byte arrays and need neither
// widgets nor an event loop.
QTEST_APPLESS_MAIN(StoreTest)
#include "tst_rw_store.moc"
