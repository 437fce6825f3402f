#pragma once

// The second member window, "Member Form 2": the member window at a size that lets two members
// stand side by side.

#include "members/Member.h"

class TMemberForm2 : public TMemberForm
{
    Q_OBJECT

public:
    explicit TMemberForm2(QWidget *AOwner = nullptr);
};
