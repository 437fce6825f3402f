#pragma once

// Entering a member's new classification: the code, its effective date and a comment.

#include "controls/ScaledLibraryForm.h"
#include "platform/core/TDateTime.h"

#include <QList>
#include <QPair>

class TBitBtn;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TLabel;

namespace newclassification_messages {
inline const QString SCaption = QStringLiteral("New Classification Entry");
inline const QString SClassificationRequired = QStringLiteral("Classification is required");
inline const QString SInvalidDate = QStringLiteral("Missing or invalid effective date");
} // namespace newclassification_messages

namespace newclassification_sql {
inline const QString SCodes = QStringLiteral(
    "SELECT * FROM CLASSIFICATION_CODE\norder by CLASSIFICATION_TYPE, CLASSIFICATION_CODE");
} // namespace newclassification_sql

class TNewClassificationDlg : public TScaledLibraryForm
{
    Q_OBJECT

public:
    explicit TNewClassificationDlg(QWidget *AOwner = nullptr);

    /// Refuses a missing classification or an effective date before day 100 of the date scale
    /// (the failing control turns yellow and takes the focus); otherwise closes with OK.
    void OKBitBtnClick(TObject *Sender);

    QString NewClassificationCode() const;
    QString NewClassificationType() const;
    TDateTime EffectiveDate() const;
    QString Comments() const;
    /// Leaves the member's current classification out of the drop-down.
    void ExcludeClassification(const QString &Code);

    TLabel *CurrentLabel;
    TEdit *CurrentClassificationEdit;
    TLabel *NewLabel;
    TComboBox *NewClassificationCombo;
    TLabel *EffectiveDateLabel;
    TDateTimePicker *EffectiveDatePicker;
    TLabel *CommentsLabel;
    TEdit *CommentsEdit;
    TBitBtn *OKBitBtn;
    TBitBtn *CancelBitBtn;

protected:
    void FormCreate() override;

private:
    /// (code, type) of each item of the drop-down.
    QList<QPair<QString, QString>> m_codes;
};
