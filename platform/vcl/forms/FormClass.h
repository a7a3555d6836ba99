// Registration of form classes for form texts, with the form properties a form text may set.
#pragma once

#include <string>
#include <vector>

#include "Forms.h"
#include "Streaming.h"

// Caption, ClientHeight, ClientWidth and ShowHint, in that order.
std::vector<TPropInfo> FormProperties();

template <typename TFormClass>
void RegisterFormClass(const std::string& className) {
  RegisterClass({className, [](TComponent* owner) -> TComponent* { return new TFormClass(owner); },
                 FormProperties()});
}
