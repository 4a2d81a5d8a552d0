// What aqx says about its own use: the usage lines after a mistake (on stderr, with the
// status of bad usage) and the help asked for with --help (on stdout, status 0). All of the
// text lives in usage.cpp, so the command list and each command's help cannot drift apart.
#pragma once

#include <cstdio>
#include <string_view>

#include "tools/commands.h"

constexpr int kExitUsage = 2;

// "usage: aqx COMMAND ..." and every command with what it does.
void PrintCommandList(FILE* out);

// Whether an argument asks for help ("--help" or "-h").
bool AsksForHelp(const Arguments& args);

// Whether command has help of its own ("create", "qx10", ...).
bool HasCommandHelp(std::string_view command);

// command's usage, what it does, its options and exit status, on stdout; returns 0.
int ShowCommandHelp(std::string_view command);

// command's usage lines on stderr; returns kExitUsage.
int UsageError(std::string_view command);
