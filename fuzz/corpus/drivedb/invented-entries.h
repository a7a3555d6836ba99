/*
 * A small drive database in drivedb.h's syntax, written for the tests: invented models only.
 * The tool tests read it (--drivedb) so that their output does not depend on the machine's copy;
 * it has no DEFAULT entry, so the built-in table's names and formats stand under it.
 */
  { "VERSION: test 1",
    "-", "-",
    "Version information",
    ""
  },
  { "Quillon Q7 family", // invented
    "QUILLON Q7[0-9]{3}",
    "",
    "",
    "-v 9,minutes "
    "-v 194,tempminmax,Temperature_Celsius"
  },
  { "Quillon Q8 with a warning", // invented
    "QUILLON Q8.*", "BAD1",
    "Firmware BAD1 loses data.\n"
    "Update it.",
    "-v 5,raw48,Retired_Blocks -F xerrorlba"
  },
