#pragma once
// Parameterised tests over tables of named cases.
#include <gtest/gtest.h>

#include <string>

namespace ZibTest {

// Names each instance of a parameterised test by its case's `name`, as in
// INSTANTIATE_TEST_SUITE_P(Levels, Suite, ::testing::ValuesIn(cases), ZibTest::caseName).
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
};
inline constexpr CaseName caseName;

} // namespace ZibTest
