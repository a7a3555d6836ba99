// The attribute-name table: the name of every attribute ID that has one; all other IDs are unnamed.
#pragma once

#include <cstdint>

class TStringList;

struct AttributeName {
  std::uint8_t Id;
  const char* Name;
};

// Appends 256 names to `names`, one per attribute ID 0..255 in ID order; unnamed IDs give "".
void AppendAttributeNames(TStringList& names);
