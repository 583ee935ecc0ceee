/*
 * Gathers the settings, guard and display answers into one record, returning early when a held
 * guard's answer already ends the launch.
 */
#include "launch/launch_questions.h"

LaunchAnswers AskLaunchQuestions(const LaunchSettings& settings, GuardUse use, InstanceGuard& guard,
                                 DisplayModeRecord& savedMode, DisplayModeRecord& targetMode) {
    // Zeroed first, so the early return below leaves both display answers false.
    LaunchAnswers answers = {};
    answers.TaskNamed = settings.TaskProgram[0] != '\0';
    answers.Guard = CreateInstanceGuard(settings.ProjectName, guard);
    if (use == GuardUse::Probed)
        CloseInstanceGuard(guard);
    else if (EndsAtOnce(answers.Guard))
        return answers;
    SaveCurrentMode(savedMode);
    answers.TargetAccepted = TestTargetMode(targetMode);
    // A refused target gives false without consulting savedMode.
    answers.ModeRecorded = answers.TargetAccepted && NamesMode(savedMode);
    return answers;
}
