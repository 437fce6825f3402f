// Writes the label stock file from its text table: MakeLabelStock <table.txt> <KzwLabel.zlq>.

#include "reportwriter/core/kqbLabelFormat.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

// Gathers the encoded records of all table lines in memory and writes the stock file last, so a
// bad line ends the run with 1 before the output is touched.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeLabelStock <table.txt> <KzwLabel.zlq>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return 1;
    QByteArray out;
    int lineNo = 0;
    while (!in.atEnd()) {
        // Blank and "#" lines count too, so the number in the error message matches the table.
        ++lineNo;
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList f = line.split(u'|');
        bool ok = f.size() == 10;
        TkqbLabelFormat format;
        format.LabelType = quint8(f.value(0).toUInt());
        format.LabelDesc = f.value(1);
        float *values[] = {&format.PageTop,    &format.PageLeft,     &format.LabelHeight,
                           &format.LabelWidth, &format.GutterAcross, &format.GutterDown};
        // Fields 2 to 7 hold the measurements. Each toFloat overwrites ok, so the loop must stop
        // at the first failure or a later good number would hide it.
        for (int i = 0; i < 6 && ok; ++i)
            *values[i] = f.value(2 + i).toFloat(&ok);
        format.NumberAcross = quint8(f.value(8).toUInt());
        format.NumberDown = quint8(f.value(9).toUInt());
        if (!ok || format.LabelType > 4 || format.LabelDesc.size() > 35) {
            std::fprintf(stderr, "%s:%d: not a label line\n", argv[1], lineNo);
            return 1;
        }
        out += EncodeLabelFormat(format);
    }
    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    // QSaveFile replaces the target only in commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return 1;
    return 0;
}
