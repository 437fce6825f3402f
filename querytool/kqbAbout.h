#pragma once

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "querytool/zbvKZWScaledForm.h"

class TkqbModel;

/// The about form of the query and report tools: the data model's about texts.
class TfrmKqbAbout : public TKzwScaledForm
{
    Q_OBJECT

public:
    explicit TfrmKqbAbout(QWidget *AOwner = nullptr);

    /// Shows `model`'s title, version, copyright, comments and legal notice; the Help button
    /// takes the help caption, or is hidden when that is blank.
    void LoadFrom(TkqbModel *model);

    TLabel *TitleLabel;
    TLabel *VersionLabel;
    TLabel *CopyrightLabel;
    TGroupBox *CommentsPanel;
    TLabel *CommentsLabel;
    TGroupBox *LegalPanel;
    TLabel *LegalLabel;
    TButton *CloseButton;
    TButton *HelpButton;
    TkqbModel *DataModel = nullptr;
};

/// Installs the form as the data model's about window (safe to repeat). The program's start-up
/// gives the tool its help viewer.
void InstallAboutWindow();
