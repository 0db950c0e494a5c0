/*
 * Recovers the text of the exception in flight, echoes it to standard error, and words the user's
 * message from the toolpath names alone, so the fault text stays out of that message.
 */
#include "core/gcode/text/generation_fault.hpp"

#include <iostream>

namespace core::gcode::generation_fault {

namespace {
constexpr const char* kTail =
    "This is a fault in Quarn, not in your settings. Changing the shapes or settings may get round it. Please "
    "send us the project file so we can fix it.";
}

std::string current_fault_text() {
  std::string text;
  try {
    // Rethrows the exception being handled so that the handlers below can sort it by type; with
    // none in flight, a bare throw ends the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (const char* s) {
    text = s != nullptr ? s : "";
  } catch (const std::string& s) {
    text = s;
  } catch (...) {
  }
  std::cerr << "Fault during toolpath generation: " << text << '\n';
  return text;
}

std::string toolpaths_generation_failed_message(std::span<const std::string> names) {
  if (names.size() == 1) {
    return "Toolpath \"" + names[0] + "\" could not be generated, so no G-code was made for it. " + kTail;
  }
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ", ";
    list += '"';
    list += names[i];
    list += '"';
  }
  return "One of these toolpaths could not be generated, so no G-code was made: " + list + ". " + kTail;
}

}  // namespace core::gcode::generation_fault
