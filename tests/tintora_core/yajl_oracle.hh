// yajl alone as the oracle of the parser: the public parse and yajl must both refuse a text
// or both build the same tree, number spellings included.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/tree_equal.hh"
#include "internal/handles.hh"
#include "tintora.h"
#include "tintora_core/jtree_parse.hh"

namespace tintora::test {

inline ::testing::AssertionResult parses_as_yajl_does(const std::string &text) {
  const unique_jtree parsed(tintoraJTreeParse(text.c_str(), nullptr, 0));
  const unique_jtree by_yajl(jtree::parse_through_yajl(text.c_str()));
  if (!parsed && !by_yajl) return ::testing::AssertionSuccess();
  if (!parsed || !by_yajl)
    return ::testing::AssertionFailure() << (parsed ? "only the parse" : "only yajl") << " took it";
  const JTreeCompareOptions exact = {.number_source = true};
  return JTreeEqual(by_yajl.get(), parsed.get(), exact);
}

}  // namespace tintora::test
