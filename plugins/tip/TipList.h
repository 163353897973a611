// The tips of a text file: one tip per paragraph (paragraphs are separated by
// blank lines; the lines of one paragraph are joined with spaces), lines that
// start with '#' are comments.
#pragma once

#include <QString>
#include <QStringList>

namespace tip {

[[nodiscard]] QStringList ReadTips(const QString& path);

}  // namespace tip
