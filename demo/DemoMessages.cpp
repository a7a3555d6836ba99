// The demo's messages in the words of the system it runs on.
#include "DemoMessages.h"

std::string NoDriveAccessMessage(const std::string& program) {
  const std::string reason = "no drive could be read: access denied; reading S.M.A.R.T. data needs ";
#ifdef _WIN32
  return reason + "Administrator rights: run " + program + " as Administrator";
#else
  (void)program;
  return reason + "root or CAP_SYS_RAWIO";
#endif
}
