// The scopes as Python names them: "all", "user" and "system".
#pragma once

#include <string>

namespace tintora::python {

// The ::tintoraSCOPE_e of a scope's name; ValueError for any other name.
int scope_of(const std::string &name);

// The name of a scope that scope_of() gives; empty for any other.
const char *scope_name(int scope);

}  // namespace tintora::python
