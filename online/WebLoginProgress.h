#pragma once

// "Web Login": the small stay-on-top dialog shown while the portal is asked whether it has taken
// up a staff login's session; it counts the seconds down and lets staff cancel.

#include "framework/zbvScaledForm.h"

class TBitBtn;
class TLabel;
class TTimer;

class TWebLoginProgress : public TScaledForm
{
    Q_OBJECT

public:
    explicit TWebLoginProgress(QWidget *AOwner = nullptr);

    int Remaining() const { return FRemaining; }
    void SetRemaining(int Value);
    int Total() const { return FTotal; }
    void SetTotal(int Value);
    QString WebUserName() const { return FWebUserName; }
    void SetWebUserName(const QString &Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value);

    TLabel *MessageLabel;
    TBitBtn *CancelButton;
    TTimer *Timer1;

private:
    void UpdateMessage();

    int FRemaining = 0;
    int FTotal = 0;
    QString FWebUserName;
    bool FCancel = false;
};
