/*
 * Turns a run-time error number into text with two separate lookups: a constant table for the
 * message and a set of number ranges for the class. The report joins both in its second line,
 * while its first carries only the number. A number inside a range may still have no message, so 7
 * is reported as "DOS ERROR: Unknown Error." Nothing is kept between calls.
 */
#include "text/runtime_errors.h"

#include <iterator>
#include <string_view>

namespace vek {
namespace {

struct ErrorText {
  // The key of the search; the table runs in ascending order for the reader only, as the lookup
  // does not depend on it.
  int code;
  // Views a string literal, so a view handed to a caller stays valid for the whole run.
  std::string_view message;
};

constexpr ErrorText kMessages[] = {
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Invalid file handle"},
    {12, "Invalid file access code"},
    {15, "Invalid drive number"},
    {16, "Cannot remove current directory"},
    {17, "Cannot rename across drives"},
    {18, "No More Files"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown media type"},
    {158, "Sector not found"},
    {159, "Printer out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Invalid floating point operation"},
    {208, "Overlay manager not installed"},
    {209, "Overlay file read error"},
    {210, "Object not initialized"},
    {211, "Call to abstract method"},
    {212, "Stream registration error"},
    {213, "Collection index out of range"},
    {214, "Collection overflow error"},
    {215, "Arithmetic overflow error"},
    {216, "General Protection fault"},
};

}  // namespace

// The class ends in ": " so that the message can follow directly. For 0, 19 or 300 it is empty,
// and the report's second line then starts with the message.
std::string_view RuntimeErrorCategory(int code) {
  if (code >= 1 && code <= 18) return "DOS ERROR: ";
  if (code >= 100 && code <= 106) return "I/O ERROR: ";
  if ((code >= 150 && code <= 162) || (code >= 200 && code <= 216)) return "CRITICAL ERROR: ";
  return {};
}

std::string_view RuntimeErrorText(int code) {
  for (const ErrorText& e : kMessages) {
    if (e.code == code) return e.message;
  }
  return "Unknown Error";
}

std::vector<std::string> RuntimeErrorReport(int code) {
  // Right-aligned in three places; a longer number is written whole.
  std::string number = std::to_string(code);
  // The size test must guard the subtraction, which is unsigned and would wrap for a longer
  // number. 5 gets two blanks in front, 1000 none.
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  std::string first = "Program terminated with error number " + number + ".";
  std::string second = std::string(RuntimeErrorCategory(code)) + std::string(RuntimeErrorText(code)) + ".";
  return {first, second};
}

}  // namespace vek
