#pragma once
// "Data/Encoding.dat": the encoding a reader chose by hand for a book, one
// line per book, "KEY=NAME", where KEY is the book's content digest and NAME
// one of EncodingChoiceName. A book read with automatic detection has no
// line. The file is ours alone (the bookmark file and the settings stay as
// they are), read afresh for every lookup and rewritten whole, atomically.

#include "app/model/TextReader.h"
#include "common/AtomicFile.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

inline constexpr char EncodingChoiceFileName[] = "Encoding.dat";
constexpr int MaxEncodingChoiceLines = 1000;

// "GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252";
// empty for Auto.
QString EncodingChoiceName(TEncodingChoice choice);
// The choice of a stored name (letter case aside); nothing for an unknown one.
std::optional<TEncodingChoice> EncodingChoiceFromName(QStringView name);

// One item of the "编码" menu: its caption and what it chooses.
struct TEncodingMenuItem {
    TEncodingChoice Choice;
    const char16_t* Caption;
};
// 自动检测, GBK, GB18030, Big5, UTF-8, UTF-16 LE, UTF-16 BE, 西欧 (Windows-1252),
// in menu order.
std::span<const TEncodingMenuItem> EncodingMenuItems();

// The choice stored for key; Auto when the key is empty, has no line, names
// no known encoding, or the file cannot be read.
TEncodingChoice ReadEncodingChoice(const QString& choiceFile, const QString& key);

// Stores choice under key (Auto removes the line). The newest line goes to
// the top; at most MaxEncodingChoiceLines are kept. Creates the folder when
// missing. A file that exists but cannot be read is left alone (an error).
TSaveResult StoreEncodingChoice(const QString& choiceFile, const QString& key, TEncodingChoice choice);

// Several choices with one write, each as StoreEncodingChoice would store it, in order.
TSaveResult StoreEncodingChoices(
    const QString& choiceFile, const std::vector<std::pair<QString, TEncodingChoice>>& choices);
