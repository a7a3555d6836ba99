// The one error of indexed access to the framework's lists and components.
#pragma once

#include "SysUtils.h"

inline EListError ListIndexError(int index) {
  return EListError("List index out of bounds (" + IntToStr(index) + ")");
}
