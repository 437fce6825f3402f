// The data form helper closing the datasets of its form, and the memo's large editor.

#include "controls/zbvDBMemo.h"
#include "controls/zbvDataFormHelper.h"
#include "controls/zbvNoticeMemo.h"
#include "platform/core/ScriptedPromptService.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Builds an open in-memory dataset holding one memo record and leaves it in browse state. The
// owner frees it, so tests never delete it. The text is stored with CRLF on purpose: the memo
// tests expect it to be shown with plain line feeds.
TClientDataSet *openDataSet(QObject *owner, const QString &name)
{
    auto *ds = new TClientDataSet(owner);
    ds->SetName(name);
    ds->FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
    ds->CreateDataSet();
    ds->AppendRecord({Variant(QStringLiteral("first line\r\nsecond line"))});
    return ds;
}

/// The editor window while it is shown modally, or nullptr.
TForm *editorWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TForm *>(w);
        // The caption is compared as well as the class, because the form under test is a TForm
        // too.
        if (form && form->isVisible() && form->Caption() == TzbvDBMemo::SEditMemoCaption)
            return form;
    }
    return nullptr;
}

} // namespace

class TestNotesForms : public QObject
{
    Q_OBJECT

private slots:
    void dataFormHelperClosesDatasets()
    {
        TForm form;
        TClientDataSet *a = openDataSet(&form, QStringLiteral("cdsA"));
        TClientDataSet *b = openDataSet(&form, QStringLiteral("cdsB"));
        // Has no owner and so lies outside the form. That it stays open shows the helper closes
        // the datasets of its own form, not every open one.
        TClientDataSet elsewhere;
        elsewhere.FieldDefs().Add(QStringLiteral("X"), ftInteger);
        elsewhere.CreateDataSet();
        auto *helper = new TzbvDataFormHelper(&form);
        QVERIFY(helper->AutoClose());
        // The form is built in code, so the test calls Loaded itself to start the automatic
        // closing.
        helper->Loaded();
        QVERIFY(!a->Active());
        QVERIFY(!b->Active());
        QVERIFY(elsewhere.Active());
        QCOMPARE(helper->property("CloseAllDataSets").toBool(), false);
    }

    void dataFormHelperRespectsAutoCloseAndDesigning()
    {
        TForm form;
        TClientDataSet *a = openDataSet(&form, QStringLiteral("cdsA"));
        auto *helper = new TzbvDataFormHelper(&form);
        // The two conditions are tried one at a time: first AutoClose off, then on again but with
        // csDesigning set. Either one alone must leave the dataset open.
        helper->SetAutoClose(false);
        helper->Loaded();
        QVERIFY(a->Active());
        helper->SetAutoClose(true);
        helper->SetComponentStateFlag(csDesigning, true);
        helper->Loaded();
        QVERIFY(a->Active());
        // Writing CloseAllDataSets closes them whatever the state, and reads false again.
        helper->setProperty("CloseAllDataSets", true);
        QVERIFY(!a->Active());
        QCOMPARE(helper->CloseAllDataSets(), false);
        QCOMPARE(helper->ResetAllQueries(), false);
    }

    void memoEditorTakesTheText()
    {
        TForm form;
        TClientDataSet *ds = openDataSet(&form, QStringLiteral("cdsNotes"));
        TDataSource source;
        source.SetDataSet(ds);
        auto *memo = new TzbvDBMemo(&form);
        memo->SetDataSource(&source);
        memo->SetDataField(QStringLiteral("NOTE"));
        memo->SetWordWrap(false);
        QCOMPARE(memo->toPlainText(), QStringLiteral("first line\nsecond line"));

        QString seenText;
        QSize seenSize;
        bool seenWrap = true;
        // Edit() runs a modal loop and does not return until the editor closes. The checks are
        // therefore queued beforehand and run once that loop handles events. The results are kept
        // in locals and compared after Edit() returns.
        QTimer::singleShot(0, [&] {
            TForm *editor = editorWindow();
            QVERIFY(editor);
            auto *edit = editor->findChild<TDBMemo *>(QStringLiteral("EditMemo"));
            QVERIFY(edit);
            seenText = edit->toPlainText();
            seenSize = editor->size();
            seenWrap = edit->WordWrap();
            edit->setFocus();
            edit->SetText(QStringLiteral("rewritten\nin the editor"));
            // Ends the modal loop, which lets Edit() return and take over the new text.
            editor->SetModalResult(mrOk);
        });
        memo->Edit();
        QCOMPARE(seenText, QStringLiteral("first line\nsecond line"));
        // The editor takes half the screen each way in integer division, so a 1920 x 1080 screen
        // gives 960 x 540.
        QCOMPARE(seenSize, QSize(Screen->Width() / 2, Screen->Height() / 2));
        // seenWrap starts as true, so this passes only if the queued code ran and the memo's
        // setting reached the editor.
        QVERIFY(!seenWrap);
        QVERIFY(!editorWindow());
        QCOMPARE(memo->toPlainText(), QStringLiteral("rewritten\nin the editor"));
        // The new text is in the record but not yet posted, so posting stays with the caller. The
        // line ends are normalised below, so either form in the field is accepted.
        QCOMPARE(ds->State(), dsEdit);
        QCOMPARE(ds->FieldByName(QStringLiteral("NOTE"))
                     ->AsString()
                     .replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 QStringLiteral("rewritten\nin the editor"));
        ds->Post();
    }

    void memoEditorUnchangedLeavesBrowse()
    {
        TForm form;
        TClientDataSet *ds = openDataSet(&form, QStringLiteral("cdsNotes"));
        TDataSource source;
        source.SetDataSet(ds);
        auto *memo = new TzbvDBMemo(&form);
        memo->SetDataSource(&source);
        memo->SetDataField(QStringLiteral("NOTE"));
        QTimer::singleShot(0, [&] {
            if (TForm *editor = editorWindow())
                editor->SetModalResult(mrCancel);
        });
        memo->Edit();
        // Opening and cancelling the editor must not put the dataset into edit state.
        QCOMPARE(ds->State(), dsBrowse);
        // Without a data source nothing opens.
        TzbvDBMemo unbound(&form);
        unbound.Edit();
        QVERIFY(!editorWindow());
    }

    void noticePopupOpensWhereItWasLeft()
    {
        // Uses real message boxes instead of scripted answers, because position and font can only
        // be read from an actual QMessageBox.
        WidgetPromptService widgets;
        PromptServiceScope scope(widgets);
        TForm form;
        form.resize(400, 300);
        form.show();
        auto *memo = new TzbvNoticeMemo(&form);
        QFont font = memo->font();
        font.setBold(true);
        memo->setFont(font);
        // With notices and notes both off, the additional line is the only text, and neither a
        // database nor a dataset is needed.
        memo->SetUseNotices(false);
        memo->SetUseNotes(false);
        memo->SetAdditionalPopupNotices({QStringLiteral("Owes Late Fee: 5.00")});

        QString shownText;
        QPoint shownAt;
        bool memoFont = false;
        // Queues the answer to one box and must be called before the action that opens it. moveTo
        // is captured by value because the parameter is gone when the timer fires.
        auto answer = [&](QPoint moveTo) {
            QTimer::singleShot(0, [&, moveTo] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(box);
                auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                shownText = label ? label->text() : QString();
                memoFont = label && label->font().bold();
                shownAt = box->pos();
                // A default QPoint is null and means that the box stays where it opened.
                if (!moveTo.isNull())
                    box->move(moveTo);
                box->done(QMessageBox::Ok);
            });
        };
        answer(QPoint(120, 90));
        memo->SetActive(true);
        QCOMPARE(shownText, QStringLiteral("Owes Late Fee: 5.00"));
        QVERIFY(memoFont);
        // With no place remembered yet the box is left where the toolkit centres it.
        QVERIFY(shownAt != QPoint(0, 0));
        // The place is read when the box closes, so it is the spot moved to, not the one where it
        // opened.
        QCOMPARE(memo->PopupLeftPos, 120);
        QCOMPARE(memo->PopupTopPos, 90);

        // The next box opens where the user left the last one.
        answer(QPoint());
        memo->Refresh();
        QCOMPARE(shownAt, QPoint(120, 90));
    }
};

QTEST_MAIN(TestNotesForms)
#include "tst_notes_forms.moc"
