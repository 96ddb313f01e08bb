# Read by ctest after the tests are discovered: the tests that wait through
# real count-downs or sweep whole runs get the label "slow", so that
# `ctest -LE slow` is the quick loop. `make check` runs them all; the
# fault sweeps under strace (also "sweep") only in its plain pass.
set(rp_slow_tests
  Scenario.TypicalUnattendedRun
  RunReport.ReachedUnreachedAndBagLeftWhenTimeRunsOut
  CommandLine.ConfigurationSelection
  Scenario.PriorityTimeExpiredTakesUpTheNextPriority
  CommandLine.AbsoluteMarkUpperCase
  CommandLine.AbsoluteMarkLowerCase
  Scenario.AbsoluteWithG0Bag
  Scenario.AbsoluteWithOnlyB0Bag
  PlanAgainstRun.SecondPriorityWindow
  Scenario.PlainModePrioritiesTwoAndFive
  Scenario.NextPriorityAlreadyReachedEndsTheRun
  DosboxRun.TypicalRunGivesWhatTheHostProgramsGive
  DosboxRun.HostGtpathUnderNoDriveAndDosboxMissing
  DosboxRun.DosStartsThatFailedOrGotLostBefore
  Boards/PlanAgainstRun.PlanIsWhatTheRunDoes/
  Scenario.ReturnAfterTheEndTimeEndsWithTheLogWhole
  CommandLine.EndingTimeWithOrWithoutLeadingZero
  AbsoluteLog.BagCalledAgainAndASecondRunTheSameDay
  AbsoluteLog.ReachedEarlierWithABagStillWaitingIsCalledAgain
  AbsoluteLog.KilledInTheAbsolutePhase
  Children.EndingSignalToThePidEndsTheChildAndTheRun
  Children.KilledRushpollLeavesNoChildUnseen
  Children.QuickFailuresAreStartedAgainAfterGrowingPauses
  Children.UnexpectedExitCodesAreReported
  DosChildren.
  PlanCodes.PlanEndsAsTheRunEnds
  ClockSteps.
  GunpakRun.FoundInTheGtDirectoryOrSaidWhereLookedFor
  PathMessages.AsWrittenThenTheHostFileAndTheReason
  Faults.KilledAtEveryWriteRenameUnlinkAndOpen
  Faults.DiskFullAtEveryWriteToAFile
  Faults.KilledThenAMailerWritesNoLineLost
  Faults.EveryFailedCommitIsAWriteFailure
  Faults.ASetAsideThatFailsIsAWriteFailure
  FacePty.NothingOfASlowKeyIsLeftForTheShell
  DosListingTest.ASettledDirectoryIsReadAgainOnlyOnceChanged)
# The names as discovered (a parameterized test carries its parameter).
foreach(t IN LISTS test_scenario_TESTS test_dosbox_TESTS test_terminal_TESTS test_pc_TESTS)
  foreach(slow IN LISTS rp_slow_tests)
    string(FIND "${t}" "${slow}" at)
    if(at EQUAL 0)
      # Runs under strace: the sanitizers' leak check cannot work there.
      if(t MATCHES "^Faults\\.(Killed|DiskFull|EveryFailedCommit|ASetAside)")
        set_tests_properties("${t}" PROPERTIES LABELS "slow;sweep")
      else()
        set_tests_properties("${t}" PROPERTIES LABELS slow)
      endif()
    endif()
  endforeach()
endforeach()
