/*
 * Checks how a report places its sections in a fixed row of 29 slots and how it adds and finds
 * objects. AddSection picks a slot from type, mode and group field, then the positions of the
 * active slots are renewed; activeSlots turns the outcome into short strings to compare. Refusals
 * come back as -1 with a message, which ScriptedPrompts collects in place of a dialog. Failed
 * look-ups by name throw instead, unless ShowError is off.
 */
#include "ReportFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tst_rw_layout {

using namespace reportwriter::testing;

// The arguments of one AddSection call, so that a test row can list several calls to make in
// order.
struct SectionStep
{
    TkqbSectionType type;
    TkqbSectionMode mode;
    int height;
    QString field;
};

/// "slot:position" of every active slot, in slot order.
QStringList activeSlots(const TkzwReport &report)
{
    QStringList activeList;
    for (int slot = 0; slot < report.SectionCount(); ++slot) {
        const TkqbSection *section = report.GetSections(slot);
        // The position is the bottom edge of the section, the sum of the heights of the active
        // slots up to and including it. Heights of 10, 10 and 5 give 10, 20 and 25.
        if (section->IsActive)
            activeList << QStringLiteral("%1:%2").arg(slot).arg(section->Position);
    }
    return activeList;
}

} // namespace tst_rw_layout

using namespace tst_rw_layout;
// Lets the list of steps be stored in a QVariant, which QFETCH needs. It stands outside the
// namespace, as the macro requires, and so uses the full name.
Q_DECLARE_METATYPE(QList<tst_rw_layout::SectionStep>)

class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void newReportHasNoActiveSection()
    {
        auto report = emptyReport();
        QVERIFY(activeSlots(*report).isEmpty());
        QCOMPARE(report->SectionCount(), 29);
        // Each section knows its own slot number, and the slots exist from the start; adding a
        // section only activates one of them.
        for (int slot = 0; slot < 29; ++slot)
            QCOMPARE(report->GetSections(slot)->SectionIndex, slot);
    }

    void defaultSections()
    {
        auto report = emptyReport();
        report->ClearSections(true);
        QCOMPARE(activeSlots(*report),
                 (QStringList{"0:150", "1:250", "12:350", "27:450", "28:550"}));
        QVERIFY(report->IsSection(28, kqbPage, kqbFooter, ""));
        QVERIFY(report->IsSection(12, kqbDetail, kqbHeader, ""));
    }

    void addSection_data()
    {
        QTest::addColumn<QList<SectionStep>>("steps");
        QTest::addColumn<int>("lastSlot");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("activeList");

        // The field names differ only in case and count as the same field. The message quotes the
        // name as the refused call gave it.
        QTest::newRow("second header of the same field")
            << QList<SectionStep>{{kqbGroup, kqbHeader, 10, "STATUS"},
                                  {kqbGroup, kqbHeader, 10, "status"}}
            << -1
            << "Error: The maximum number of Group Headers for the [status] field already "
               "exist. \r\rThis section was not added."
            << QStringList{"2:10"};
        // A header in slot n pairs with the footer in slot 28 - n, so C in slot 4 gets its footer
        // in 24. Nested groups thus close in the reverse order of their opening.
        QTest::newRow("footer pairs with its header")
            << QList<SectionStep>{{kqbGroup, kqbHeader, 10, "A"},
                                  {kqbGroup, kqbHeader, 10, "B"},
                                  {kqbGroup, kqbHeader, 10, "C"},
                                  {kqbGroup, kqbFooter, 5, "c"}}
            << 24 << QString() << QStringList{"2:10", "3:20", "4:30", "24:35"};
        // The pairing works in the other direction too: the footer takes 26, so the header must
        // take 2. The footer's position grows from 5 to 15, since the header now comes before it.
        QTest::newRow("header pairs with its footer")
            << QList<SectionStep>{{kqbGroup, kqbFooter, 5, "A"}, {kqbGroup, kqbHeader, 10, "A"}}
            << 2 << QString() << QStringList{"2:10", "26:15"};
        // Z has no header to pair with. Slots 26 and 25 belong to the headers of X and STATUS in 2
        // and 3, so the first footer slot open to it is 24.
        QTest::newRow("footer scan passes slots whose header is taken")
            << QList<SectionStep>{{kqbGroup, kqbHeader, 10, "X"},
                                  {kqbGroup, kqbHeader, 10, "STATUS"},
                                  {kqbGroup, kqbFooter, 10, "Z"}}
            << 24 << QString() << QStringList{"2:10", "3:20", "24:30"};
        QTest::newRow("detail footer")
            << QList<SectionStep>{{kqbDetail, kqbFooter, 10, ""}} << -1
            << "Error: Detail sections cannot have footers." << QStringList{};
        QTest::newRow("report section with a field")
            << QList<SectionStep>{{kqbReport, kqbHeader, 10, "A"}} << -1
            << "Error: The Report, Page and Detail sections do not use the Group Field value."
            << QStringList{};
        // A field of blanks counts as missing.
        QTest::newRow("group without a field")
            << QList<SectionStep>{{kqbGroup, kqbHeader, 10, "   "}} << -1
            << "Error: Group sections require a Group Field value." << QStringList{};
        QTest::newRow("second page header")
            << QList<SectionStep>{{kqbPage, kqbHeader, 10, ""}, {kqbPage, kqbHeader, 10, ""}} << -1
            << "Error: The maximum number of Page Headers already exist. \r\rThis section was "
               "not added."
            << QStringList{"1:10"};
        // Details have the five slots 12 to 16, so the sixth is refused and the first five stay as
        // they were.
        QList<SectionStep> details(6, SectionStep{kqbDetail, kqbHeader, 10, ""});
        QTest::newRow("sixth detail")
            << details << -1
            << "Error: The maximum number of Detail Sections already exist. \r\rThis section "
               "was not added."
            << QStringList{"12:10", "13:20", "14:30", "15:40", "16:50"};
        // Group headers have the ten slots 2 to 11. F0 to F9 fill them, and F10 is refused
        // although its field is new.
        QList<SectionStep> groups;
        for (int i = 0; i < 11; ++i)
            groups << SectionStep{kqbGroup, kqbHeader, 1, QStringLiteral("F%1").arg(i)};
        QTest::newRow("eleventh group header")
            << groups << -1
            << "Error: The maximum number of Group Headers for the [F10] field already exist. "
               "\r\rThis section was not added."
            << QStringList{"2:1", "3:2", "4:3", "5:4", "6:5", "7:6", "8:7", "9:8", "10:9", "11:10"};
        // The sum of 80000 is beyond what a 16-bit number can hold, so positions need a wider
        // type.
        QTest::newRow("tall sections do not wrap")
            << QList<SectionStep>{{kqbReport, kqbHeader, 40000, ""},
                                  {kqbPage, kqbHeader, 40000, ""}}
            << 1 << QString() << QStringList{"0:40000", "1:80000"};
    }

    void addSection()
    {
        QFETCH(QList<SectionStep>, steps);
        QFETCH(int, lastSlot);
        QFETCH(QString, message);
        QFETCH(QStringList, activeList);
        ScriptedPrompts prompts;
        auto report = emptyReport();
        // Neither a slot nor the -1 of a refusal, so a row without steps could not pass by
        // accident. Only the result of the last step is compared; a refusal in an earlier one
        // would show in the messages.
        int slot = -2;
        for (const SectionStep &step : steps)
            slot = report->AddSection(step.type, step.mode, step.height, step.field);
        QCOMPARE(slot, lastSlot);
        QCOMPARE(prompts.service.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(activeSlots(*report), activeList);
    }

    void freeSlotBeforeTheFieldTakesASecondHeader()
    {
        auto report = emptyReport();
        // Fills slot 3 by hand and leaves slot 2 free, a state that adding headers in turn does
        // not produce.
        TkqbSection *status = report->GetSections(3);
        status->IsActive = true;
        status->GroupField = "STATUS";
        status->Position = 10;
        // The free slot 2 comes before the slot holding the same field and is taken at once, so a
        // second STATUS header is accepted here. The existing one moves down by the new height,
        // from 10 to 15.
        QCOMPARE(report->AddSection(kqbGroup, kqbHeader, 5, "STATUS"), 2);
        QCOMPARE(activeSlots(*report), (QStringList{"2:5", "3:15"}));
    }

    void objectLookUp()
    {
        auto report = emptyReport();
        report->AddLabel("Title", "Roster", 10, 10, 20, 100);
        report->AddMemo("Notes", {"a", "b"}, 10, 40, 40, 100);
        QCOMPARE(report->GetObjectNameIndex("NOTES"), 1);
        QCOMPARE(report->LabelByName("title")->Caption, QString("Roster"));
        QCOMPARE(report->MemoByName("notes")->Memo(), (QStringList{"a", "b"}));
        // An index one past the end gives null and not an error, unlike an unknown name.
        QCOMPARE(report->GetObjects(report->ObjectCount()), nullptr);
        try {
            report->MemoByName("Title");
            // Reached only when nothing was thrown; QFAIL records the failure and returns from the
            // test.
            QFAIL("no error for a label asked for as a memo");
        } catch (const EkqbError &error) {
            QCOMPARE(error.Message(), QString("Error: Object Name [Title] is not a Memo object"));
        }
        try {
            report->GetObjectNameIndex("Missing");
            QFAIL("no error for a missing name");
        } catch (const EkqbError &error) {
            QCOMPARE(error.Message(), QString("Error: Object Name [Missing] does not exist"));
        }
        // With errors switched off the same look-ups give -1 or null, so callers have to check the
        // result.
        report->ShowError = false;
        QCOMPARE(report->GetObjectNameIndex("Missing"), -1);
        QCOMPARE(report->ShapeByName("Missing"), nullptr);
    }

    void lineOrientation_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("type");
        QTest::newRow("narrow") << 200 << 5 << int(kqbObjectVertLine);
        QTest::newRow("flat") << 5 << 200 << int(kqbObjectHorzLine);
        // Equal sides count as horizontal, so a line is vertical only when it is higher than wide.
        QTest::newRow("square") << 50 << 50 << int(kqbObjectHorzLine);
    }

    void lineOrientation()
    {
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(int, type);
        auto report = emptyReport();
        const int index = report->AddLine("Rule", 0, 0, height, width);
        QCOMPARE(int(report->GetObjects(index)->ObjectType), type);
    }

    void memoLines()
    {
        TkqbMemo memo;
        // A new memo holds one empty line, not an empty list.
        QCOMPARE(memo.Memo(), QStringList{QString()});
        auto report = emptyReport();
        const int index = report->AddMemo("M", {"one", "two"}, 0, 0, 20, 60);
        // Text joins the lines with nothing between them, so it cannot be split back into lines.
        QCOMPARE(qobject_cast<TkqbMemo *>(report->GetObjects(index))->Text(), QString("onetwo"));
    }

    void imageFromFile()
    {
        ScriptedPrompts prompts;
        auto report = emptyReport();
        QCOMPARE(report->AddImage("Logo", "/nonexistent/logo.bmp", 0, 0, 10, 10), -1);
        QCOMPARE(prompts.service.messageTexts(),
                 QStringList{"Error: Cannot find /nonexistent/logo.bmp."});
        QCOMPARE(report->AddImageFromStream("Logo", QByteArray(), 0, 0, 10, 10), -1);
        // This special name adds an image object without a picture and without looking for a file.
        const int index = report->AddImage("Blank", "<none>", 0, 0, 10, 12);
        QVERIFY(qobject_cast<TkqbImage *>(report->GetObjects(index))->Image().isEmpty());
    }

    void imageChosenInTheDialog()
    {
        // A 7 x 5 bitmap: its size replaces the size asked for.
        QByteArray bitmap(54, '\0');
        // The numbers are little-endian and below 256, so setting the lowest byte of each is
        // enough: 40 for the header size, 7 for the width and 5 for the height. No pixels follow
        // the header.
        auto *data = reinterpret_cast<uchar *>(bitmap.data());
        data[0] = 'B';
        data[1] = 'M';
        data[14] = 40;
        data[18] = 7;
        data[22] = 5;
        QTemporaryDir folder;
        QFile file(folder.filePath("logo.bmp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bitmap);
        // Closing writes out what is still buffered, so the report finds the whole file when it
        // opens it by name.
        file.close();
        QFile text(folder.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();

        ScriptedPrompts prompts;
        // The answers are used up in order, one for each AddImage call with an empty file name:
        // first the bitmap, then an empty name, which stands for a cancelled dialog.
        prompts.service.expectFile(file.fileName());
        prompts.service.expectFile(QString());
        auto report = emptyReport();
        const int index = report->AddImage("Logo", "", 3, 4, 100, 100);
        const auto *image = qobject_cast<TkqbImage *>(report->GetObjects(index));
        // Left and top stay as asked, while the height and width of 100 give way to the 5 and 7 of
        // the bitmap.
        QCOMPARE(QList<int>({image->Left, image->Top, image->Height, image->Width}),
                 QList<int>({3, 4, 5, 7}));
        QCOMPARE(image->Image(), bitmap);
        QCOMPARE(report->AddImage("Cancelled", "", 0, 0, 10, 10), -1);
        // A file that is no bitmap gives a message, but the object is still added and keeps the
        // size asked for. The cancelled call before it adds neither an object nor a message.
        const int other = report->AddImage("Text", text.fileName(), 0, 0, 10, 12);
        QCOMPARE(report->GetObjects(other)->Width, 12);
        QCOMPARE(prompts.service.messageTexts(), QStringList{"Bitmap image is not valid"});
        QCOMPARE(prompts.service.prompts().first().caption, QString("Select Image"));
    }
};

QTEST_APPLESS_MAIN(LayoutTest)
#include "tst_rw_layout.moc"
