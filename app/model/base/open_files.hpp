#pragma once
// Project files handed to the program by the system: named on the command
// line, or given as file URIs. All of them end in one process-wide queue,
// which the frame loop empties once per frame and opens in order. Only files
// with the project extension are queued; anything else is dropped silently.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app::open_files {

// True when the text after the last point of the file name is valid UTF-8
// and equals "quarn-cnc", ASCII letter case ignored. A name without a point
// has no extension and gives false.
bool is_project_file(const std::filesystem::path& path);

// Appends the path to the process-wide queue when it is a project file.
void push_pending(std::filesystem::path path);

// Removes and returns every queued path, oldest first.
std::vector<std::filesystem::path> take_pending();

// Appends a full-sentence message about a project file that was handed over
// and refused, to be shown to the user.
void push_refusal(std::string message);

// Removes and returns every refusal, oldest first.
std::vector<std::string> take_refusals();

// The items of a "text/uri-list" as a drop hands it over: one per line
// (CR LF, CR or LF), empty lines and "#" comment lines left out.
std::vector<std::string> uri_list_items(std::string_view text);

// What becomes of one item dropped on the window: the project file to open,
// nothing for an item that does not name a project file, or a message when
// it names one that cannot be opened safely. The item is either a "file://"
// address, read with path_from_uri_text, or a path that was decoded already
// (as GLFW hands over drops), which must be absolute and hold no NUL. Any
// other address (another scheme, another host) is not a file on this
// computer.
struct DropOutcome {
  std::optional<std::filesystem::path> project;
  std::optional<std::string> refusal;
};
DropOutcome dropped_item(std::string_view item);

// Queues the project files among the dropped items, and the refusals.
void queue_dropped(const std::vector<std::string>& items);

// The project files named by the program's arguments (without the program
// path itself), in argument order. Empty arguments and arguments beginning
// with "-" (options, the process-serial-number argument "-psn_...") are
// skipped. A "file://" address is read with path_from_uri_text and skipped
// when that gives nothing. Relative paths are made absolute against
// `current_dir`, so that the path kept for the project does not depend on
// where the program runs later; with no current directory known they are
// dropped.
std::vector<std::filesystem::path> project_files_from_arguments(
    std::span<const std::string_view> arguments, const std::optional<std::filesystem::path>& current_dir);

// Called once at start-up before the window opens: queues the project files
// of the command line (argv[0] is the program and is left out).
void init(int argc, const char* const* argv);

// A path from a file URI or a plain path text, as the system hands them
// over. Trailing NULs and surrounding white space are ignored. "file://" may
// name no host or "localhost"; any other host gives nothing, as the file is
// not on this machine. Percent escapes are decoded ("%" and two hex digits;
// a "%" among the last two characters stays as it is); a malformed escape,
// an escape that decodes to NUL, a NUL before the trailing ones, or a
// result that is not UTF-8 gives nothing.
std::optional<std::string> path_from_uri_text(std::string_view text);

}  // namespace app::open_files
