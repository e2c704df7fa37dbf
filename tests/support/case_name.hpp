#pragma once
// Names for the cases of a parameterized table in place of GoogleTest's
// index, so that a case keeps its name when others are added and
// `ctest -R` or `--gtest_filter` can pick it out.

#include <string>

namespace vessamar::test {

// Names each case after its own `name` field ([A-Za-z0-9_], unique in its
// table; GoogleTest refuses the table otherwise).
struct CaseName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace vessamar::test
