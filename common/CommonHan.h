#pragma once
// The Han characters that make up most of any Chinese text: the most frequent
// six hundred, in their Simplified and their Traditional forms (three of four
// characters of a book). Text decoded in the wrong encoding still gives Han
// characters, but rarely these.

bool IsCommonHan(char32_t c);
