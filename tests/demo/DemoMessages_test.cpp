// The demo's messages in the words of the system it is built for: without the rights to read the
// machine's drives, Linux points at root or CAP_SYS_RAWIO, Windows at Administrator rights, as
// the command-line tool does on each.
#include <gtest/gtest.h>

#include <string>

#include "DemoMessages.h"

namespace ovix::testing {
namespace {

TEST(DemoMessages, NoDriveAccessNamesTheRightsOfTheSystem) {
  const std::string message = NoDriveAccessMessage("ovixsmart-demo");
#ifdef _WIN32
  EXPECT_EQ(message,
            "no drive could be read: access denied; reading S.M.A.R.T. data needs Administrator rights: "
            "run ovixsmart-demo as Administrator");
#else
  EXPECT_EQ(message, "no drive could be read: access denied; reading S.M.A.R.T. data needs root or CAP_SYS_RAWIO");
#endif
}

}  // namespace
}  // namespace ovix::testing
