#pragma once

#include "querytool/zbvKZWScaledForm.h"

class TButton;
class TImage;
class TLabel;
class TRadioButton;

namespace kqbsave_messages {
inline const QString SSaveMethodCaption = QStringLiteral("Save Method");
inline const QString SSaveChangesTo = QStringLiteral("Save changes to:");
inline const QString SToForm = QStringLiteral("a component on a form?");
inline const QString SToFile = QStringLiteral("an operating system file?");
} // namespace kqbsave_messages

/// "Save Method": where the designer saves a query it opened from a file while its method was
/// the host's component. `Status` tells the designer the answer once the dialog has closed.
class TfrmKqbSave : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbSave(QWidget *AOwner = nullptr);

    /// 1 the component on a form, 2 an operating system file, 3 No, 0 Cancel.
    int Status = 1;

    TLabel *lblSaveTo;
    TRadioButton *optForm, *optFile;
    TImage *imgForm, *imgFile;
    TButton *cmdYes, *cmdNo, *cmdCancel;

private:
    void choose(int status);
};

/// Asks the save method in the dialog: mrOk with `toForm` set from the chosen option, mrNo, or
/// mrCancel. The designer's default for its question of the save method.
int AskSaveMethodInDialog(bool &toForm);
