// The demo application's settings, given on its command line.
#pragma once

#include <string>

constexpr char kDefaultWebPageAddress[] = "https://ovixsmart.example.org/";

// The maker's web page that the window's link opens; its caption shows the same address.
const std::string& WebPageAddress();
void SetWebPageAddress(const std::string& address);
