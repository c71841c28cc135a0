// The check every test that drives dialogs through the scripted driver ends with: no step went
// wrong, every step ran (so a dialog that never opened fails the test), and every inspection ran.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ui_script.h"

namespace tu::test {

inline testing::AssertionResult ScriptRanWhole(const tu::ui::Script& script) {
  std::string problems;
  for (const std::string& e : script.Errors()) problems += "\n  error: " + e;
  for (const std::string& s : script.Unfinished()) problems += "\n  never ran: " + s;
  if (script.InspectionsRun() != script.InspectionsAdded())
    problems += "\n  inspections run: " + std::to_string(script.InspectionsRun()) + " of " +
                std::to_string(script.InspectionsAdded());
  if (problems.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the script did not run whole:" << problems;
}

}  // namespace tu::test
