// The hand-over the tests' hosts use: the designed blocking one unless the
// environment variable JJ_TEST_HANDOVER is "posted". tests/CMakeLists.txt
// runs the coordinator's, the console's and the window's run tests again
// that way, so that every run they check is checked under both.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "front/uJJPostedLines.h"

namespace testutil {

// JJ_TEST_HANDOVER's hand-over; blocking when unset. An unknown name is a
// mistake in the test setup, said at once.
inline TJJHandOverMode HandOverUnderTest()
{
    const char* Name = std::getenv("JJ_TEST_HANDOVER");
    if (Name == nullptr || *Name == '\0')
        return TJJHandOverMode::hmBlocking;
    const auto Mode = HandOverFromName(Name);
    if (!Mode)
        throw std::invalid_argument(std::string("JJ_TEST_HANDOVER: unknown hand-over ") + Name);
    return *Mode;
}

}  // namespace testutil
