// ovixsmart: the command-line host of the OvixSmart component, for shells, cron and monitoring.
#include <unistd.h>

#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "RunTool.h"

int main(int argc, char** argv) {
  auto parsed = ovix::cli::ParseCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return ovix::cli::RunTool(std::get<ovix::cli::Options>(parsed), std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
