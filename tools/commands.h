// The aqx commands. Each takes the arguments after its own name and returns the exit status.
#pragma once

#include <string>
#include <vector>

using Arguments = std::vector<std::string>;

int RunScriptCommand(const Arguments& args);
int RunCreateCommand(const Arguments& args);
int RunListCommand(const Arguments& args);
int RunTestCommand(const Arguments& args);
int RunExtractCommand(const Arguments& args);
int RunQx10Command(const Arguments& args);
int RunImageCommand(const Arguments& args);
int RunBundleCommand(const Arguments& args);
