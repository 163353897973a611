/*
 * Reads a tips file into one string per paragraph; a file that cannot be opened gives an empty
 * list.
 */
#include "TipList.h"

#include <QFile>
#include <QTextStream>

namespace tip {

QStringList ReadTips(const QString& path) {
    QStringList tips;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return tips;
    QTextStream lines(&file);
    QString paragraph;
    auto finish = [&] {
        if (!paragraph.isEmpty()) tips.append(paragraph);
        paragraph.clear();
    };
    while (!lines.atEnd()) {
        // Trimming makes whitespace-only lines end a paragraph and makes indented '#' lines count
        // as comments.
        const QString line = lines.readLine().trimmed();
        if (line.startsWith('#')) continue;
        if (line.isEmpty()) {
            finish();
            continue;
        }
        if (!paragraph.isEmpty()) paragraph += ' ';
        paragraph += line;
    }
    finish();
    return tips;
}

}  // namespace tip
