// ovixsmart: the command-line host of the OvixSmart component, for shells, cron and monitoring.
#include <iostream>
#include <variant>

#include "CommandLine.h"
#include "Console.h"
#include "RunTool.h"

int main(int argc, char** argv) {
  // Before anything is printed, usage errors included.
  const bool terminal = ovix::cli::PrepareStandardOutput();
  auto parsed = ovix::cli::ParseCommandLine(argc, argv, terminal);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  return ovix::cli::RunTool(std::get<ovix::cli::Options>(parsed), std::cout, std::cerr, terminal);
}
