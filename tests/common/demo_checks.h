#pragma once

#include <sys/types.h>

#include <string>

// What the tests look for in a running or ended demo.

// The title the demo's window gets once all five images have loaded, in UTF-8.
extern const std::string ProgramTitle;

// The one line the demo writes when image (a file name in data/) cannot be loaded, and the same
// as the Windows console program writes it, with its own folder separator and line end.
std::string ErrorLineFor(const std::string &image);
std::string WindowsErrorLineFor(const std::string &image);

// The whole line of text that holds the first mark, or an empty string when none does.
std::string FirstLineWith(const std::string &text, const std::string &mark);

// The process id of this test process's child that runs program, or -1.
pid_t ChildRunning(const std::string &program);

// VmRSS of process pid in KiB, or -1 when it cannot be read.
long ResidentKb(pid_t pid);

// The first line of an AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer report in
// a process's standard error, or an empty string.
std::string SanitizerReportIn(const std::string &standardError);
