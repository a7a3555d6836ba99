// The component's class description for form texts: its factory and published properties.
#pragma once

#include "Streaming.h"

TComponentClassInfo OvixSmartClassInfo();
