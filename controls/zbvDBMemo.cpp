/*
 * Opens a memo field in a large modal editor and brings the typed text back. Edit first writes the
 * small memo's pending text to the field, so the second editor, bound to the same source and
 * field, starts from it. After the window closes, the text returns through the memo and its data
 * link.
 */
#include "controls/zbvDBMemo.h"

#include "platform/ui/Forms.h"

#include <memory>

const QString TzbvDBMemo::SEditMemoCaption = QStringLiteral("Edit Memo Field");

namespace {

/// Line breaks as the plain-text widgets keep them, so CR LF from a field is no change.
QString plainLines(QString text)
{
    // CR LF must go first: "a\r\nb" gives one break here, but two if lone CRs were replaced before
    // it.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void ensureEditing(TDataSet *dataSet)
{
    if (dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
}

} // namespace

TzbvDBMemo::TzbvDBMemo(QWidget *parent) : TDBMemo(parent) {}

void TzbvDBMemo::Edit()
{
    ::TDataSource *source = DataSource();
    TDataSet *dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        return;
    if (TField *field = Field();
        field && plainLines(toPlainText()) != plainLines(field->AsString())) {
        ensureEditing(dataSet);
        field->SetAsString(toPlainText());
    }

    std::unique_ptr<TForm> form(new TForm(this));
    form->SetCaption(SEditMemoCaption);
    form->SetBorderIcons(TBorderIcons(biSystemMenu | biMaximize));
    form->SetPosition(poMainFormCenter);
    form->resize(Screen->Width() / 2, Screen->Height() / 2);
    auto *editor = new TDBMemo(form.get());
    editor->setObjectName(QStringLiteral("EditMemo"));
    editor->SetAlign(alClient);
    editor->SetScrollBars(ScrollBars());
    editor->SetWantTabs(WantTabs());
    editor->SetWordWrap(WordWrap());
    editor->SetDataSource(source);
    editor->SetDataField(DataField());

    // The modal result is ignored: changed text is taken however the window is closed.
    form->ShowModal();
    const QString edited = editor->toPlainText();
    if (plainLines(edited) != plainLines(toPlainText())) {
        ensureEditing(dataSet);
        SetText(edited);
        DataLink().SetModified();
        DataLink().UpdateRecord();
    }
}
