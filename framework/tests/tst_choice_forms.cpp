#include <QtTest>
class ChoiceFormsTest : public QObject { Q_OBJECT };
QTEST_MAIN(ChoiceFormsTest)
#include "tst_choice_forms.moc"
