#include "querytool/kqbUtilUI.h"

#include "platform/ui/Buttons.h"
#include "platform/ui/FormGuard.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

int mulDiv(int a, int b, int c)
{
    return int((qint64(a) * b + c / 2) / c);
}

} // namespace

bool MsgInput(const QString &caption, const QString &prompt, QString &value)
{
    auto *form = TForm::Create<TKzwScaledForm>(nullptr);
    const th::FormGuard guard(form);
    form->setObjectName(QStringLiteral("MsgInputForm"));
    form->SetFormStyle(fsStayOnTop);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    form->setFont(font);
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    // Dialog units as the class library measures them: the average width of the 52 letters
    // and the height of that text.
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int X = metrics.horizontalAdvance(letters) / 52;
    const int Y = metrics.height();
    form->SetClientWidth(mulDiv(180, X, 4));
    form->SetClientHeight(mulDiv(63, Y, 8));

    auto *label = new TLabel(form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->SetCaption(prompt);
    label->move(mulDiv(8, X, 4), mulDiv(8, Y, 8));
    label->adjustSize();

    auto *edit = new TEdit(form);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->SetBounds(label->Left(), mulDiv(19, Y, 8), mulDiv(164, X, 4), edit->sizeHint().height());
    edit->SetMaxLength(255);
    edit->SetText(value);
    edit->SelectAll();

    const int buttonTop = mulDiv(41, Y, 8);
    auto *ok = new TButton(form);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->SetCaption(QStringLiteral("&OK"));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(mulDiv(38, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    auto *cancel = new TButton(form);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->SetCaption(QStringLiteral("&Cancel"));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(mulDiv(92, X, 4), buttonTop, mulDiv(50, X, 4), mulDiv(14, Y, 8));
    form->SetActiveControl(edit);

    if (form->ShowModal() == mrOk && guard) {
        value = edit->Text();
        return true;
    }
    return false;
}

void WriteText(QPainter &painter, const QRect &rect, int DX, int DY, const QString &text,
               TAlignment alignment)
{
    painter.fillRect(rect, painter.brush());
    const QString shown = text.left(4096);
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    int x = rect.left() + DX;
    if (alignment == taRightJustify)
        x = rect.right() + 1 - width - 3;
    else if (alignment == taCenter)
        x = rect.left() + rect.width() / 2 - width / 2;
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(QPoint(x, rect.top() + DY + painter.fontMetrics().ascent()), shown);
    painter.restore();
}

void DrawTextAngle(QPainter &painter, int X, int Y, int angle, const QString &text)
{
    painter.save();
    painter.translate(X, Y);
    painter.rotate(-angle / 10.0);
    painter.drawText(QPoint(0, painter.fontMetrics().ascent()), text);
    painter.restore();
}

void FlattenSpeedButtons(QWidget *control)
{
    if (!control)
        return;
    for (TSpeedButton *button : control->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly))
        button->SetFlat(true);
}
