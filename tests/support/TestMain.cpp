// The test program's entry. Besides running the tests it holds them to the rule that every test leaves the
// world as it found it: after each test, whatever the test changed and did not put back fails that test (not a
// later one, which would only be its victim), and the world is reset before the next test starts.

#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

namespace {

class WorldKeeper : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testworld::reset(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        for (const auto& left : testworld::leftovers())
            ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left the world changed: " << left;
        testworld::reset();
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new WorldKeeper);
    return RUN_ALL_TESTS();
}
