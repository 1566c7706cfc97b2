#pragma once
// Tool tips guess rich text as a label does, and have no switch to turn the
// guess off: text from outside (a banner hint, an address) is escaped so it
// is shown as it is and never loads a picture or file named in it.

#include <QString>

QString PlainToolTip(const QString& text);
