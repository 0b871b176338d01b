/*
 * Checks which log categories a rule string switches off, first by asking ziLogEnabled about a
 * table of rules, then by reading what a failing socket open leaves in the ZiCout buffer. The
 * filter outlives a test, so the fixture resets it in TearDown and the plain test does so at its
 * end.
 */
#include "zim/zicout.h"
#include "zim/ziethernet.h"
#include "zim/ziglobal.h"
#include "zim/zilogfilter.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* rules;
    const char* category;
    bool enabled;
};

class LogFilter : public testing::TestWithParam<FilterCase> {
protected:
    void TearDown() override { ziSetLogFilter(ZiString()); }
};

TEST_P(LogFilter, theLastMatchingRuleDecides)
{
    ziSetLogFilter(GetParam().rules);
    EXPECT_EQ(ziLogEnabled(GetParam().category), GetParam().enabled)
        << GetParam().rules << " / " << GetParam().category;
}

// Both ';' and a newline part the rules, and order decides: "zim.*=false; zim.net=true" leaves
// zim.net on, the reverse order turns it off.
INSTANTIATE_TEST_SUITE_P(Rules, LogFilter,
    testing::Values(FilterCase { "", "zim.net", true },
        FilterCase { "zim.net=false", "zim.net", false },
        FilterCase { "zim.net=false", "zim.device", true },
        // A name without '*' is the whole category, not a prefix of it.
        FilterCase { "zim.n=false", "zim.net", true },
        FilterCase { "zim.*=false", "zim.connection", false },
        FilterCase { "zim.*=false; zim.net=true", "zim.net", true },
        FilterCase { "zim.net=true\nzim.*=false", "zim.net", false },
        FilterCase { "  zim.net = false  ", "zim.net", false },
        FilterCase { "*=false", "zim.device", false },
        // Rules that cannot be read change nothing.
        FilterCase { "zim.net=off; zim.net; =false", "zim.net", true },
        FilterCase { "zim.net=false;;", "zim.net", false }));

TEST(LogFilterOutput, aFilteredCategoryWritesNothingAndTheOthersStillWrite)
{
    const bool debugWas = ziDebug.exchange(true);
    // Opens a socket whose address has no port, so the open fails and logs; the buffer is on only
    // for that time.
    const auto failedOpenLines = [] {
        ZiCout::setBufferActive(true, true);
        ZiEthernet socket(ZiEthernet::TCP_Client, "no port here");
        socket.open(ZiIODevice::ReadWrite);
        const ZiString text = ZiCout::buffer(true);
        ZiCout::setBufferActive(false, false);
        return text;
    };
    EXPECT_TRUE(failedOpenLines().contains("open: bad address"));
    ziSetLogFilter("zim.net=false");
    EXPECT_EQ(failedOpenLines(), "");
    // Both rules match zim.net and the later one wins, so the message is back.
    ziSetLogFilter("zim.*=false;zim.net=true");
    EXPECT_TRUE(failedOpenLines().contains("open: bad address"));
    ziSetLogFilter(ZiString());
    ziDebug.store(debugWas);
}

} // namespace
