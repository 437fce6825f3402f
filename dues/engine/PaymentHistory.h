#pragma once

// The read-only payment history of one member.

#include <QString>

/// Shows the member's payments and charges modally, the rows of DivisionCode first.
void ShowPaymentHistory(int mtid, const QString &DivisionCode);
