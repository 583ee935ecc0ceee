// The launch decision on every combination of the platform's answers: each row names the answers
// it does not depend on, and holds for every value of those.
#include <gtest/gtest.h>

#include <vector>

#include "launch/launch_decision.h"
#include "named_cases.h"

namespace {

// Lies outside 0 and 1, so it cannot be mistaken for an answer.
const int Either = -1;

struct DecisionCase {
    const char* Name;
    bool GuardTaken;     // false: Owned and NotCreated alike
    int TargetAccepted;  // 0, 1 or Either
    int ModeRecorded;
    int TaskNamed;
    LaunchDecision Decision;
};

// The rows cover 8, 2, 2, 4 and 8 combinations, 24 together: three guard states times eight sets
// of yes or no answers, each met once. A changed row must keep this sum without overlap. An
// unrecorded mode gives a decision with TargetAccepted false even though the display accepted.
const DecisionCase DecisionCases[] = {
    {"GuardHeldElsewhereEndsTheRun", true, Either, Either, Either, {true, false, false, StartedProgram::None}},
    {"AcceptedSwitchesForTheTask", false, 1, 1, 1, {false, true, true, StartedProgram::Task}},
    {"AcceptedWithNoTaskChangesNothing", false, 1, 1, 0, {false, true, false, StartedProgram::None}},
    {"UnrecordedModeIsARefusal", false, 1, 0, Either, {false, false, false, StartedProgram::Fallback}},
    {"RefusedRunsTheFallback", false, 0, Either, Either, {false, false, false, StartedProgram::Fallback}},
};

// Turns a table entry into the values to try: Either gives false and true, 1 gives only true, 0
// only false.
std::vector<bool> Values(int answer) {
    return answer == Either ? std::vector<bool>{false, true} : std::vector<bool>{answer == 1};
}

class DecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(DecisionTable, DecidesTheSameForEveryAnswerItDoesNotNeed) {
    const DecisionCase& c = GetParam();
    std::vector<GuardState> guards = c.GuardTaken ? std::vector<GuardState>{GuardState::Taken}
                                                  : std::vector<GuardState>{GuardState::Owned, GuardState::NotCreated};
    for (GuardState guard : guards) {
        for (bool accepted : Values(c.TargetAccepted)) {
            for (bool recorded : Values(c.ModeRecorded)) {
                for (bool named : Values(c.TaskNamed)) {
                    // One row can run through up to sixteen combinations, so a failure has to say
                    // which one it was in.
                    SCOPED_TRACE(::testing::Message()
                                 << "guard " << static_cast<int>(guard) << ", accepted " << accepted << ", recorded "
                                 << recorded << ", task named " << named);
                    LaunchDecision decision = DecideLaunch(LaunchAnswers{guard, accepted, recorded, named});
                    EXPECT_EQ(decision.EndsAtOnce, c.Decision.EndsAtOnce);
                    EXPECT_EQ(decision.TargetAccepted, c.Decision.TargetAccepted);
                    EXPECT_EQ(decision.SwitchDisplay, c.Decision.SwitchDisplay);
                    EXPECT_EQ(decision.Program, c.Decision.Program);
                    // The guard alone must give the same verdict as the full decision, since a run
                    // that ends at once can then stop before the display is asked.
                    EXPECT_EQ(EndsAtOnce(guard), c.Decision.EndsAtOnce);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DecisionTable, ::testing::ValuesIn(DecisionCases), ByCaseName());

}  // namespace
