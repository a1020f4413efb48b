/*
 * Tests that setting the filters-changed flag rebuilds the filters at once while the receiver is
 * off, and only stores the flag while it runs. Hooks replace the two rebuild steps and log their
 * names. The tests then compare the calls and their order.
 */
#include <gtest/gtest.h>

#include "frame/FiltersChanged.h"
#include "frame/core/SharedVars.h"

namespace {

class FiltersChangedTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReceiverRunning = false;
        PublicVars::MakeFiltersHook = [this] { Events.push_back("MakeFilters"); };
        PublicVars::UpdateShpScopeTuneHook = [this] { Events.push_back("UpdateShpScopeTune"); };
    }
    void TearDown() override {
        // Both hooks capture this fixture, so they must go before it is destroyed.
        PublicVars::MakeFiltersHook = nullptr;
        PublicVars::UpdateShpScopeTuneHook = nullptr;
        ReceiverRunning = false;
        Events.clear();
        ReceiverRunning = true;  // store False without a rebuild
        PublicVars::SetFiltersChanged(false);
        ReceiverRunning = false;
    }
    std::vector<std::string> Events;
};

TEST_F(FiltersChangedTest, ReceiverOffRebuildsAtOnceForEitherValue) {
    for (bool Value : {true, false}) {
        // Cleared each round, so that the second value has to trigger its own two calls.
        Events.clear();
        PublicVars::SetFiltersChanged(Value);
        EXPECT_EQ(Events, (std::vector<std::string>{"MakeFilters", "UpdateShpScopeTune"})) << Value;
        EXPECT_EQ(PublicVars::FiltersChanged(), Value);
    }
}

TEST_F(FiltersChangedTest, ReceiverRunningDefersTheRebuild) {
    ReceiverRunning = true;
    PublicVars::SetFiltersChanged(true);
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(PublicVars::FiltersChanged());
}

TEST_F(FiltersChangedTest, MissingHooksAreSkipped) {
    PublicVars::MakeFiltersHook = nullptr;
    PublicVars::UpdateShpScopeTuneHook = nullptr;
    PublicVars::SetFiltersChanged(true);
    EXPECT_TRUE(PublicVars::FiltersChanged());
}

}  // namespace
