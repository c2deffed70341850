#include "scopes.hh"

#include <pybind11/pybind11.h>

#include "tintora.h"

namespace tintora::python {
namespace {

struct ScopeName {
  const char *name;
  int scope;
};
constexpr ScopeName kScopes[] = {
    {"all", tintoraSCOPE_ALL}, {"user", tintoraSCOPE_USER}, {"system", tintoraSCOPE_SYSTEM}};

}  // namespace

int scope_of(const std::string &name) {
  for (const ScopeName &scope : kScopes)
    if (name == scope.name) return scope.scope;
  throw pybind11::value_error("scope must be \"all\", \"user\" or \"system\", not \"" + name +
                              "\"");
}

const char *scope_name(int scope) {
  for (const ScopeName &known : kScopes)
    if (known.scope == scope) return known.name;
  return "";
}

}  // namespace tintora::python
