#pragma once
// Text of a test case as it reads, control characters escaped, so a listed
// test stays on one line.

#include <cstdio>
#include <string>

inline std::string Shown(const char* text)
{
    std::string shown;
    for (const char* p = text; *p; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x20) {
            shown += *p;
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(*p));
        shown += escape;
    }
    return shown;
}
