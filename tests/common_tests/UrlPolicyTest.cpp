/*
 * Tests IsOpenableAddress against a table. Only http, https and mailto addresses with something
 * after the scheme are accepted, in any letter case and with non-ASCII hosts.
 */
#include "common/UrlPolicy.h"
#include "ShownText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct TAddressCase {
    const char* Address;
    bool Openable;

    friend void PrintTo(const TAddressCase& c, std::ostream* os)
    {
        *os << '"' << Shown(c.Address) << (c.Openable ? "\" opens" : "\" refused");
    }
};

class UrlPolicyTest : public testing::TestWithParam<TAddressCase>
{
};

TEST_P(UrlPolicyTest, OnlyWebAndMailAddressesAreOpened)
{
    const TAddressCase& c = GetParam();
    EXPECT_EQ(IsOpenableAddress(QString::fromUtf8(c.Address)), c.Openable) << c.Address;
}

// Refused are empty or blank text, a missing scheme, a scheme with no host or recipient, file
// paths, other schemes, and any inner space, leading space or line break.
INSTANTIATE_TEST_SUITE_P(Addresses, UrlPolicyTest,
    testing::Values(TAddressCase { "http://www.quillmere.com", true },
        TAddressCase { "https://example.org/a?b=1#c", true }, TAddressCase { "HTTP://EXAMPLE.ORG/", true },
        TAddressCase { "mailto:author@quillmere.com", true }, TAddressCase { "http://例子.测试/页", true },
        TAddressCase { "", false }, TAddressCase { "   ", false }, TAddressCase { "www.quillmere.com", false },
        TAddressCase { "http:", false }, TAddressCase { "http:///path", false }, TAddressCase { "mailto:", false },
        TAddressCase { "file:///C:/Windows/System32/calc.exe", false },
        TAddressCase { "C:\\Windows\\notepad.exe", false }, TAddressCase { "/usr/bin/xterm", false },
        TAddressCase { "javascript:alert(1)", false }, TAddressCase { "ftp://example.org/", false },
        TAddressCase { "http://example.org/a b", false }, TAddressCase { " http://example.org/", false },
        TAddressCase { "http://example.org/\n/usr/bin/xterm", false }));

} // namespace
