/*
 * Checks that a report survives being written as text and read back, and that files it cannot read
 * are refused with an exact message. Most tests build a report in memory, save it to text,
 * sometimes alter that text, and feed it through loadText, which fills FileItems and then calls
 * OpenFileItems. ScriptedPrompts stands in for the message boxes, so it is created before the
 * reading whose messages are compared. Two globals, zbvPixelsPerInch and StoredPixelsPerInch,
 * carry screen and file density between calls, so a test that changes the screen density has to
 * put it back.
 */
#include "ReportFixture.h"

#include "controls/core/DpiScaling.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace tst_rw_files {

using namespace reportwriter::testing;

/// A 2 x 3 bitmap file.
QByteArray smallBitmap()
{
    // 54 bytes of headers, then the pixels: 2 pixels of 3 bytes make 6, padded to 8 per row, and 3
    // rows make 24. The whole is 78 bytes, or 0x4E, the length that roundTrip looks for in the
    // saved text.
    QByteArray bytes(54 + 24, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    data[0] = 'B';
    data[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), data + 2);
    qToLittleEndian<quint32>(54, data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(2, data + 18);
    qToLittleEndian<qint32>(3, data + 22);
    qToLittleEndian<quint16>(1, data + 26);
    qToLittleEndian<quint16>(24, data + 28);
    // Offset 60 is 6 bytes into the first row, just past its two pixels, so this marks a padding
    // byte. It survives only if the image bytes are kept as they are and not redrawn from the
    // pixels.
    data[60] = 0xAB;
    return bytes;
}

/// A report with what a file must carry: query values, page and label settings, groups with
/// their switches, a section that does not print, and one object of every kind with texts
/// that need quoting.
std::unique_ptr<TkzwReport> richReport()
{
    // The order of the calls below matters to the tests: objects are later fetched by index, with
    // the label at 0 and the memo at 1, and the image is the fifth and last.
    auto report = emptyReport();
    report->SetName("Roster");
    addValue(*report, "Status", kqbSortAscending, 0);
    addValue(*report, "Last Name", kqbSortNone, 1);
    report->Page->MarginTop = 0.5;
    report->Page->PageOrientation = kqbPageLandscape;
    report->Page->TitleCaption = "Members' roster";
    report->Labels->GutterAcross = 0.125;
    // Activates the default sections first, so that slot 27 is in use when its printing is
    // switched off below and the group header lands in slot 2.
    report->ClearSections(true);
    const int header = report->AddSection(kqbGroup, kqbHeader, 30, "Status");
    report->AddSection(kqbGroup, kqbFooter, 30, "Status");
    report->GetSections(header)->StartPage = true;
    report->GetSections(header)->RepeatGroupHeader = true;
    report->GetSections(27)->IsPrinted = false;
    // The caption holds a quote, double quotes, a field, a line break and a page variable, so that
    // one value exercises the quoting. The four numbers are left, top, height and width.
    const int label =
        report->AddLabel("Title", "It's \"[Status]\"\r\nPage @PageNo", 10, 20, 30, 200);
    auto *title = qobject_cast<TkqbLabel *>(report->GetObjects(label));
    title->Alignment = taCenter;
    title->Font->Style = fsBold | fsItalic;
    title->Font->SetSize(14);
    // The empty middle line and the accented letter must come back unchanged. A writer that
    // skipped empty lines or kept only ASCII would fail here.
    report->AddMemo("", {"first line", "", "caf\u00e9 @Sum([Status])"}, 10, 60, 40, 300);
    const int box = report->AddRectangle("Box", 5, 5, 100, 400);
    qobject_cast<TkqbShape *>(report->GetObjects(box))->Pen->Width = 3;
    qobject_cast<TkqbShape *>(report->GetObjects(box))->Brush->Style = bsSolid;
    qobject_cast<TkqbShape *>(report->GetObjects(box))->Brush->Color = clBtnFace;
    // Has no colour name, so it is saved as a decimal number: 0x123456 is 1193046. The brush
    // colour above is saved by its name instead.
    qobject_cast<TkqbShape *>(report->GetObjects(box))->Pen->Color = 0x123456;
    report->AddLine("Rule", 5, 200, 2, 400);
    report->AddImageFromStream("Logo", smallBitmap(), 500, 10, 3, 2);
    return report;
}

/// Loads `text` as a report file through the report's own reading.
bool loadText(TkzwReport &report, const QString &text)
{
    // Splitting an empty string yields one empty line, not none. The special case keeps an empty
    // file apart from one whose first line is blank, which gets a message of its own.
    report.FileItems = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    return report.OpenFileItems(QStringLiteral("test.kzw"));
}

/// The text of a saved report in which `name` has `value` in place of its current line.
QString withLine(QString text, const QString &name, const QString &line)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Each line that sets this property is replaced, at whatever depth it stands, because the
    // indentation is trimmed before comparing. The new line goes in as given, so the caller
    // supplies its indentation.
    for (QString &each : lines) {
        if (each.trimmed().startsWith(name + QStringLiteral(" = ")))
            each = line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

/// Order numbers made unique by a plain search, item by item, as a report file's repair
/// defines them: an item out of range, and every later item repeating the number of the item
/// visited, gets the smallest free number of [low, high]; `moved` hears of each move.
void plainRepair(std::vector<int> &numbers, int low, int high,
                 const std::function<bool(int)> &misplaced,
                 const std::function<void(int)> &moved = {})
{
    // With 1, 1, 7 and the range 0 to 2, the first item keeps 1, the second repeats it and gets 0,
    // and the third is out of range and gets 2, which leaves 1, 0, 2.
    const int count = int(numbers.size());
    const auto moveToFree = [&](int item) {
        for (int candidate = low; candidate <= high; ++candidate) {
            // The search covers the items not yet visited too, so a number that a later item holds
            // counts as taken. When the range is full the item keeps its number and nothing is
            // reported.
            if (std::find(numbers.begin(), numbers.end(), candidate) == numbers.end()) {
                numbers[size_t(item)] = candidate;
                if (moved)
                    moved(candidate);
                return;
            }
        }
    };
    for (int i = 0; i < count; ++i) {
        if (misplaced(numbers[size_t(i)])) {
            moveToFree(i);
            // The new number was free, so no later item can repeat it and the scan for duplicates
            // can be left out.
            continue;
        }
        for (int j = i + 1; j < count; ++j) {
            if (numbers[size_t(j)] == numbers[size_t(i)])
                moveToFree(j);
        }
    }
}

/// Sets the screen density for a scope.
struct ScreenDensity
{
    // The old density is stored in the initialiser, before the body overwrites the global. The
    // destructor restores it even when a failed QVERIFY returns early from the test.
    explicit ScreenDensity(int density) : saved(zbvPixelsPerInch) { zbvPixelsPerInch = density; }
    ~ScreenDensity() { zbvPixelsPerInch = saved; }
    int saved;
};

} // namespace tst_rw_files

using namespace tst_rw_files;

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data only fills
// the table of rows for the slot it is named after, which then runs once per row.
class FilesTest : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        ScriptedPrompts prompts;
        const auto report = richReport();
        const QString text = report->SaveToText();
        QVERIFY(text.startsWith("object Roster: TkzwReport\r\n"));
        QVERIFY(text.contains("\r\n  PixelsPerInch = 96\r\n"));
        QVERIFY(text.contains("IsPrinted = False"));
        // Values equal to the default are left out of the file, so a printed section writes no
        // line at all. The missing Labels.Active below follows the same rule.
        QVERIFY(!text.contains("IsPrinted = True"));
        QVERIFY(text.contains("\r\n  Labels.GutterAcross = 0.125\r\n  DateOrder = "));
        QVERIFY(!text.contains("Labels.Active"));
        QVERIFY(text.contains("\r\n    Color = clWhite\r\n    Font.Color = clBlack\r\n"));
        QVERIFY(text.contains("\r\n    Brush.Color = clBtnFace\r\n"));
        QVERIFY(text.contains("\r\n    Pen.Color = 1193046\r\n"));
        // The data starts with its own length as a little-endian 32-bit number: 4E000000 is 78.
        // The bitmap follows with 424D for BM and then its size field, again 4E.
        QVERIFY(text.contains("\r\n    Image.Data = {\r\n      4E000000424D4E00"));

        QTemporaryDir folder;
        // Saved without an extension and loaded with one, so this also checks that saving appends
        // .kzw.
        QVERIFY(report->SaveToFile(folder.filePath("roster")));
        TkzwReport copy;
        // Named up front, so the comparison of the two texts does not rest on the reading taking
        // over the name from the file.
        copy.SetName("Roster");
        QVERIFY(copy.LoadFromFile(folder.filePath("roster.kzw")));
        // Comparing the second text with the first covers each property that is written. The
        // checks after it look at the objects themselves, since a value lost in both texts would
        // go unnoticed here.
        QCOMPARE(copy.SaveToText(), text);
        QCOMPARE(prompts.service.messageTexts(), QStringList());

        QCOMPARE(copy.ObjectCount(), 5);
        QCOMPARE(copy.LabelByName("title")->Caption, QString("It's \"[Status]\"\r\nPage @PageNo"));
        QCOMPARE(copy.LabelByName("title")->Font->Size(), 14);
        QCOMPARE(qobject_cast<TkqbMemo *>(copy.GetObjects(1))->Memo(),
                 (QStringList{"first line", "", "caf\u00e9 @Sum([Status])"}));
        QCOMPARE(copy.ShapeByName("Rule")->ObjectType, kqbObjectHorzLine);
        QCOMPARE(copy.ImageByName("Logo")->Image(), smallBitmap());
        // The field was added as Status, so the match ignores case, as the look-up of title for
        // Title does above.
        QVERIFY(copy.IsSection(2, kqbGroup, kqbHeader, "STATUS"));
        QVERIFY(copy.GetSections(2)->StartPage);
        QVERIFY(!copy.GetSections(27)->IsPrinted);
        QCOMPARE(copy.GetQueries(0)->GetValueCount(), 2);
        QCOMPARE(copy.Page->PageOrientation, kqbPageLandscape);
    }

    void densityOfTheFile()
    {
        ScriptedPrompts prompts;
        const QString text =
            withLine(richReport()->SaveToText(), "PixelsPerInch", "  PixelsPerInch = 144");
        TkzwReport report;
        QVERIFY(loadText(report, text));
        // Reading leaves the density found in the file in this global, while the positions are
        // converted to the screen's.
        QCOMPARE(StoredPixelsPerInch, 144);
        const TkqbLabel *title = report.LabelByName("Title");
        // Scaled by 96/144, or two thirds, and rounded: 10 gives 6.67 and so 7, 20 gives 13.33 and
        // so 13, 30 gives 20, and 200 gives 133.33 and so 133. The section position 150 becomes
        // 100 in the same way.
        QCOMPARE(QList<int>({title->Left, title->Top, title->Height, title->Width}),
                 QList<int>({7, 13, 20, 133}));
        QCOMPARE(report.GetSections(0)->Position, 100);
        QVERIFY(report.SaveToText().contains("\r\n  PixelsPerInch = 96\r\n"));
    }

    void queryFileAsReport()
    {
        ScriptedPrompts prompts;
        // Has to be in force before the query is created and saved, and still when its text is
        // read, because both ends use the screen density.
        ScreenDensity density(120);
        TkqbBriskQuery query;
        query.SetName("Members");
        query.AddQuery("Step 1");
        query.GetQueries(0)->AddValue(QString(), "Status", "Status");
        const QString text = query.SaveToText();
        QVERIFY(text.startsWith("object Members: TkqbBriskQuery\r\n"));
        // Starts from a full report, so that objects, sections or a second query value left over
        // from before the reading would show up in the checks below.
        auto report = richReport();
        QVERIFY(loadText(*report, text));
        QCOMPARE(report->ObjectCount(), 0);
        for (int slot = 0; slot < report->SectionCount(); ++slot)
            QVERIFY(!report->GetSections(slot)->IsActive);
        // The full report had two values in its first query, and the file has one, so the queries
        // are replaced and not merged.
        QCOMPARE(report->GetQueries(0)->GetValueCount(), 1);
        // Fonts written at 120 pixels per inch by a query file read as 96: scaled up again.
        QCOMPARE(report->Page->RecordFont->Height, -21);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // An empty file fails without a message, which the empty second column stands for.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank first line") << "\r\nobject R: TkzwReport"
                                          << "Error: The first line of the report is blank";
        QTest::newRow("older format without its reader")
            << "Report 3.0\r\nOBJ 1"
            << "Error: The test.kzw file is not a report file "
               "of this version";
        QTest::newRow("bad value") << "object R: TkzwReport\r\n  Labels.Active = Maybe\r\nend"
                                   << "Line 2: Invalid value Maybe for property Labels.Active";
        QTest::newRow("unknown class")
            << "object R: TkzwReport\r\n  object TkqbBarcode\r\n  end\r\nend"
            << "Line 2: Class TkqbBarcode not found";
        QTest::newRow("section slot out of range")
            << "object R: TkzwReport\r\n  object TkqbSection\r\n    SectionIndex = 40\r\n"
               "  end\r\nend"
            << "Line 2: Error: Section index 40 is out of range";
        // Five hexadecimal digits do not make whole bytes. The message points at the line with the
        // digits, not at the one that names the property.
        QTest::newRow("odd binary digits")
            << "object R: TkzwReport\r\n  object TkqbImage\r\n    Image.Data = {\r\n      424D0}"
               "\r\n  end\r\nend"
            << "Line 4: Invalid binary value in property Image.Data";
        // The length prefix says 5 bytes but only the two of 424D follow. The digits themselves
        // are well formed, so this is caught after decoding and reported at the line of the
        // property.
        QTest::newRow("bitmap length wrong")
            << "object R: TkzwReport\r\n  object TkqbImage\r\n    Image.Data = {\r\n"
               "      05000000424D}\r\n  end\r\nend"
            << "Line 3: Bitmap image is not valid";
        QTest::newRow("missing end") << "object R: TkzwReport\r\n  Version = 'x'"
                                     << "Line 2: \"end\" expected for the object of class "
                                        "TkzwReport";
        // 10 000 levels recursed once each in the reader and overflowed its stack.
        QTest::newRow("nested 10 000 levels")
            << "object R: TkzwReport\r\n" + QString("object TkqbLabel\r\n").repeated(9999) +
                   QString("end\r\n").repeated(10000)
            << "Line 101: Objects are nested more than 100 levels deep in test.kzw";
    }

    void unreadableFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        // Loading over a full report shows that a failed reading leaves an empty report behind,
        // neither the old content nor half of the new one.
        auto report = richReport();
        QVERIFY(!loadText(*report, text));
        QCOMPARE(prompts.service.messageTexts(),
                 message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(report->ObjectCount(), 0);
        QVERIFY(!report->GetSections(0)->IsActive);
    }

    void coloursAndLinesAsTheClassLibraryWritesThem()
    {
        ScriptedPrompts prompts;
        TkzwReport report;
        QVERIFY(loadText(report, "object R: TkzwReport\r\n"
                                 "  object TkqbLabel\r\n"
                                 "    Color = $00C0C0C0\r\n"
                                 "    Font.Color = clWindowText\r\n"
                                 "  end\r\n"
                                 "  object TkqbMemo\r\n"
                                 "    Color = clskyblue\r\n"
                                 "    Memo.Strings = (\r\n"
                                 "      'a'\r\n"
                                 "      'b')\r\n"
                                 "  end\r\n"
                                 "end"));
        QCOMPARE(prompts.service.messageTexts(), QStringList());
        const auto *first = qobject_cast<TkqbLabel *>(report.GetObjects(0));
        // The hexadecimal form with a dollar sign resolves to a named colour, and the memo below
        // shows that colour names are read without regard to case.
        QCOMPARE(first->Color, clSilver);
        QCOMPARE(first->Font->Color, clWindowText);
        // The cast succeeds because a memo is also a label, so the label's colour can be checked
        // on it.
        QCOMPARE(qobject_cast<TkqbLabel *>(report.GetObjects(1))->Color, clSkyBlue);
        QCOMPARE(qobject_cast<TkqbMemo *>(report.GetObjects(1))->Memo(), (QStringList{"a", "b"}));
    }

    void damagedTextNeverCrashes()
    {
        // Cuts, dropped lines and changed characters anywhere in a report: every reading ends
        // with the report rebuilt or with a message, never with a crash or a silent failure.
        const QString text = richReport()->SaveToText();
        // The fixed seed makes each run damage the text in the same way, so the round number in a
        // failure is enough to repeat it.
        QRandomGenerator random(20260314);
        for (int round = 0; round < 300; ++round) {
            QString damaged = text;
            switch (round % 3) {
            case 0:
                damaged.truncate(int(random.bounded(qint64(text.size()))));
                break;
            case 1: {
                QStringList lines = damaged.split("\r\n");
                // The index starts at 1, so the first line, which names the class, is never the
                // one dropped.
                lines.removeAt(1 + int(random.bounded(qint64(lines.size() - 1))));
                damaged = lines.join("\r\n");
                break;
            }
            default:
                // Replaces three characters with printable ASCII, 32 to 126, since the upper bound
                // is exclusive. A change can hit a line break and so run two lines into one.
                for (int i = 0; i < 3; ++i)
                    damaged[int(random.bounded(qint64(damaged.size())))] =
                        QChar(char16_t(random.bounded(32, 127)));
                break;
            }
            // Created anew in each round, so a message from an earlier round cannot pass for one
            // from this round.
            ScriptedPrompts prompts;
            TkzwReport report;
            const bool read = loadText(report, damaged);
            // A cut can fall at position 0 and leave no text, and an empty file is the one case
            // that may fail without a message.
            QVERIFY2(read || damaged.isEmpty() || !prompts.service.messageTexts().isEmpty(),
                     qPrintable(QString("round %1").arg(round)));
        }
    }

    void missingFile()
    {
        ScriptedPrompts prompts;
        TkzwReport report;
        // A name of blanks fails without a message. Only the second call adds one, as the single
        // expected text shows.
        QVERIFY(!report.LoadFromFile("  "));
        QVERIFY(!report.LoadFromFile("/nonexistent/x.kzw"));
        QCOMPARE(prompts.service.messageTexts(),
                 QStringList{"Error: The /nonexistent/x.kzw file does not exist"});
    }

    void orderNumbersRepaired()
    {
        ScriptedPrompts prompts;
        auto source = emptyReport();
        source->SetName("R");
        TkqbQueryValue *a = addValue(*source, "A", kqbSortNone, 1);
        addValue(*source, "B", kqbSortNone, 1);
        addValue(*source, "C", kqbSortNone, 7);
        a->AddFilter(3, kqbFilterEqual, "x", false);
        a->AddFilter(4, kqbFilterEqual, "y", false);
        // Moves the second filter onto row 3, which the first already holds, to make the
        // repetition that the repair must find.
        a->GetFilters(1)->SetPosition(3);
        TkzwReport report;
        QVERIFY(loadText(report, source->SaveToText()));
        const TkqbQuery *step = report.GetQueries(0);
        // Saved as 1, 1 and 7: the second gets 0, the smallest free number, and the third, beyond
        // the last position 2, gets 2. Values move silently, while moving a filter gives a
        // message.
        QCOMPARE(QList<int>({step->GetValues(0)->Position(), step->GetValues(1)->Position(),
                             step->GetValues(2)->Position()}),
                 QList<int>({1, 0, 2}));
        QCOMPARE(step->GetValues(0)->GetFilters(1)->Position(), 1);
        QCOMPARE(prompts.service.messageTexts(),
                 QStringList{"Filter position for value \"A\" was corrupt. Filter was moved to "
                             "position 1."});
    }

    void orderRepairAsAPlainSearch()
    {
        // Many values and filters with numbers out of range and repeated: the repair ends with
        // the numbers and messages a search of every item per move gives.
        QRandomGenerator random(777);
        auto source = emptyReport();
        source->SetName("R");
        const int valueCount = 400;
        std::vector<int> expectedValues;
        std::vector<std::vector<int>> expectedFilters;
        QStringList expectedMessages;
        for (int v = 0; v < valueCount; ++v) {
            const QString alias = QString("V%1").arg(v);
            // Runs from -3 to 199 for 400 values, so some are out of range and at least half must
            // move. There are as many positions as values, so each one finds a place.
            const int position = random.bounded(-3, valueCount / 2);
            TkqbQueryValue *value = addValue(*source, alias, kqbSortNone, position);
            expectedValues.push_back(position);
            // At most 20 filters, so that every repeated row finds a free one.
            std::vector<int> rows;
            for (int f = 0, n = random.bounded(6); f < n; ++f) {
                // The filters are added on distinct rows from 1000 up, and only then given their
                // random rows, so that the repetitions come from SetPosition alone.
                value->AddFilter(1000 + f, kqbFilterEqual, "x", false);
                rows.push_back(random.bounded(-1, 24));
                value->GetFilters(f)->SetPosition(rows.back());
            }
            expectedFilters.push_back(rows);
        }
        plainRepair(expectedValues, 0, valueCount - 1,
                    [&](int n) { return n < 0 || n >= valueCount; });
        // Rows count from 1 to 20 and only those above 20 are out of range. A row of 0 or -1 stays
        // as it is unless it repeats an earlier one, in which case the later filter moves.
        for (int v = 0; v < valueCount; ++v)
            plainRepair(
                expectedFilters[size_t(v)], 1, 20, [](int n) { return n > 20; },
                [&](int row) {
                    expectedMessages << QString("Filter position for value \"V%1\" was "
                                                "corrupt. Filter was moved to position %2.")
                                            .arg(v)
                                            .arg(row);
                });

        ScriptedPrompts prompts;
        TkzwReport report;
        QVERIFY(loadText(report, source->SaveToText()));
        const TkqbQuery *step = report.GetQueries(0);
        QCOMPARE(step->GetValueCount(), valueCount);
        for (int v = 0; v < valueCount; ++v) {
            const TkqbQueryValue *value = step->GetValues(v);
            QCOMPARE(value->Position(), expectedValues[size_t(v)]);
            QCOMPARE(value->GetFilterCount(), int(expectedFilters[size_t(v)].size()));
            for (int f = 0; f < value->GetFilterCount(); ++f)
                QCOMPARE(value->GetFilters(f)->Position(), expectedFilters[size_t(v)][size_t(f)]);
        }
        QCOMPARE(prompts.service.messageTexts(), expectedMessages);
    }

    void labelSheetCopyHasNoSections()
    {
        auto source = richReport();
        source->Labels->Active = true;
        TkzwReport copy;
        // The source has active sections, so their absence in the copy comes from Assign with
        // label sheets switched on. The objects are copied all the same.
        copy.Assign(source.get());
        QCOMPARE(copy.ObjectCount(), source->ObjectCount());
        QVERIFY(copy.Labels->Active);
        for (int slot = 0; slot < copy.SectionCount(); ++slot)
            QVERIFY(!copy.GetSections(slot)->IsActive);
    }

    void printingNeedsAPreview()
    {
        ScriptedPrompts prompts;
        TkzwReport report;
        {
            MemoryPreview preview;
            report.SetPreview(&preview);
            QCOMPARE(report.Preview(), &preview);
        }
        // The preview has gone: the report no longer holds it.
        QCOMPARE(report.Preview(), nullptr);
        QVERIFY(!report.PrintReport(false, 0, 0, QString()));
        QVERIFY(!report.ExportReport("x.qxv", QString()));
        QCOMPARE(prompts.service.messageTexts(),
                 (QStringList{"Error: The TkzwReport.Preview property must be assigned to print "
                              "a report.",
                              "Error: The TkzwReport.Preview property must be assigned to "
                              "export a report."}));
    }
};

// Runs the tests without creating an application object. The include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(FilesTest)
#include "tst_rw_files.moc"
