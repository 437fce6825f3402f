/*
 * Builds the dialog for a new classification and checks the entry before it may close with OK.
 * FormCreate reads the codes once into two parallel lists, the drop-down's items and m_codes, and
 * the getters use the drop-down's index to look up the code and type. Callers that exclude a
 * classification must do so after FormCreate has filled the lists, and read the getters once the
 * dialog has closed with OK.
 */
#include "members/NewClassification.h"

#include "data/core/NoBDE.h"
#include "framework/core/GenutilSql.h"
#include "platform/core/Colors.h"
#include "platform/core/Exception.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {
TLabel *classLabel(QWidget *parent, const char *name, const QString &caption, int top)
{
    auto *l = new TLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->SetCaption(caption);
    // Three pixels lower than the edit of the same row, to line the caption up with the edit's
    // text.
    l->SetBounds(16, top + 3, 140, 20);
    return l;
}
} // namespace

TNewClassificationDlg::TNewClassificationDlg(QWidget *AOwner) : TScaledLibraryForm(AOwner)
{
    setObjectName(QStringLiteral("NewClassificationDlg"));
    SetCaption(newclassification_messages::SCaption);
    SetBorderStyle(bsDialog);
    SetPosition(poMainFormCenter);
    SetClientWidth(440);
    SetClientHeight(200);
    CurrentLabel = classLabel(this, "CurrentLabel", QStringLiteral("Current Classification"), 16);
    CurrentClassificationEdit = new TEdit(this);
    CurrentClassificationEdit->setObjectName(QStringLiteral("CurrentClassificationEdit"));
    CurrentClassificationEdit->SetReadOnly(true);
    CurrentClassificationEdit->SetBounds(160, 16, 260, 23);
    NewLabel = classLabel(this, "NewLabel", QStringLiteral("New Classification"), 46);
    NewClassificationCombo = new TComboBox(this);
    NewClassificationCombo->setObjectName(QStringLiteral("NewClassificationCombo"));
    NewClassificationCombo->SetDropDownCount(10);
    NewClassificationCombo->SetBounds(160, 46, 260, 23);
    EffectiveDateLabel =
        classLabel(this, "EffectiveDateLabel", QStringLiteral("Effective Date"), 76);
    EffectiveDatePicker = new TDateTimePicker(this);
    EffectiveDatePicker->setObjectName(QStringLiteral("EffectiveDatePicker"));
    EffectiveDatePicker->SetBounds(160, 76, 130, 23);
    EffectiveDatePicker->SetDateTime(Date());
    CommentsLabel = classLabel(this, "CommentsLabel", QStringLiteral("Comments"), 106);
    CommentsEdit = new TEdit(this);
    CommentsEdit->setObjectName(QStringLiteral("CommentsEdit"));
    CommentsEdit->SetBounds(160, 106, 260, 23);
    OKBitBtn = new TBitBtn(this);
    OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
    OKBitBtn->SetKind(bkOK);
    // Set after the kind, because bkOK brings its own modal result. With mrNone the button cannot
    // close the dialog by itself; only the handler does.
    OKBitBtn->SetModalResult(mrNone);
    OKBitBtn->SetBounds(240, 156, 85, 27);
    OKBitBtn->OnClick = [this](TObject *Sender) { OKBitBtnClick(Sender); };
    CancelBitBtn = new TBitBtn(this);
    CancelBitBtn->setObjectName(QStringLiteral("CancelBitBtn"));
    CancelBitBtn->SetKind(bkCancel);
    CancelBitBtn->SetBounds(335, 156, 85, 27);
}

void TNewClassificationDlg::FormCreate()
{
    TScaledLibraryForm::FormCreate();
    TQuery codes;
    codes.SetDatabaseName(Genutil::MainDatabaseName);
    codes.SQL().SetText(newclassification_sql::SCodes);
    codes.Open();
    QStringList items{QString()};
    // Both lists start with an empty entry and grow together, so item i of the drop-down is always
    // entry i of m_codes.
    m_codes = {{QString(), QString()}};
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const QString code = codes.FieldByName(QStringLiteral("CLASSIFICATION_CODE"))->AsString();
        const QString type = codes.FieldByName(QStringLiteral("CLASSIFICATION_TYPE"))->AsString();
        m_codes << qMakePair(code, type);
        items << code + QStringLiteral("  (") + type + QLatin1Char(')');
    }
    NewClassificationCombo->SetItems(items);
}

QString TNewClassificationDlg::NewClassificationCode() const
{
    const int i = NewClassificationCombo->ItemIndex();
    // With nothing selected the index is -1, and the result is empty, just as for the empty first
    // item.
    return i >= 0 && i < m_codes.size() ? m_codes.at(i).first : QString();
}

QString TNewClassificationDlg::NewClassificationType() const
{
    const int i = NewClassificationCombo->ItemIndex();
    return i >= 0 && i < m_codes.size() ? m_codes.at(i).second : QString();
}

TDateTime TNewClassificationDlg::EffectiveDate() const
{
    // A blank picker gives a default TDateTime, so callers never get a leftover date.
    return EffectiveDatePicker->IsBlank() ? TDateTime() : EffectiveDatePicker->DateTime();
}

QString TNewClassificationDlg::Comments() const
{
    return CommentsEdit->Text();
}

void TNewClassificationDlg::ExcludeClassification(const QString &Code)
{
    // The first item is the empty choice.
    for (int i = int(m_codes.size()) - 1; i > 0; --i)
        if (m_codes.at(i).first == Code) {
            // Both lists lose the same index, which keeps them in step. Walking backwards makes
            // this safe for several matches: after removing item 2, the old item 3 moves to 2, but
            // it has already been checked.
            m_codes.removeAt(i);
            NewClassificationCombo->removeItem(i);
        }
}

void TNewClassificationDlg::OKBitBtnClick(TObject *)
{
    // Cleared first, so an exception from either check leaves the dialog open.
    SetModalResult(mrNone);
    if (NewClassificationCode().isEmpty()) {
        NewClassificationCombo->SetColor(clYellow);
        NewClassificationCombo->setFocus();
        throw Exception(newclassification_messages::SClassificationRequired);
    }
    // Reached only with a classification chosen, so one click reports one problem at a time.
    if (EffectiveDate().value() < 100) {
        EffectiveDatePicker->SetColor(clYellow);
        EffectiveDatePicker->setFocus();
        throw Exception(newclassification_messages::SInvalidDate);
    }
    SetModalResult(mrOk);
}
