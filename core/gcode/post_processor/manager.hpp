#pragma once
// The registry of post-processor definitions: the thirty built into the
// program and the user's own, one TOML file each in the data directory's
// folder "post_processors". Definitions are keyed by their [meta] name; a
// definition loaded later under the same name replaces the earlier one, and
// entries are never removed. "GRBL 1.1" always exists and is the default.
//
// There is one registry per process, POST_PROCESSOR_MANAGER(), built on first
// use and shared behind a lock: take the lock, call one operation, copy out
// what is needed, release it.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/text/post_processor_types.hpp"
#include "core_types/machine.hpp"
#include "core_types/result.hpp"

namespace core::gcode::post_processor::manager {

// Why a definition file could not be taken.
struct PostProcessorError {
  enum class Kind {
    Io,     // reading, listing, creating a folder or writing the copy failed
    Parse,  // the text is not a readable definition
  };
  Kind kind;
  std::string detail;  // the operating system's or the reader's own text

  // "IO error: {}" or "Parse error: {}".
  std::string text() const;
};

// User files larger than this are refused unread.
inline constexpr std::size_t kMaxDefinitionFileBytes = std::size_t{1} << 20;

class PostProcessorManager {
 public:
  // The built-in definitions, no user folder.
  PostProcessorManager();

  // The built-ins, then the user definitions in `folder`, which becomes the
  // folder that imports copy into. A folder that cannot be listed is reported
  // on standard error; what was read before stays registered.
  static PostProcessorManager with_config_dir(const std::filesystem::path& folder);

  // A registry whose built-ins come from `table` instead of the program's
  // own thirty texts.
  static PostProcessorManager with_builtin_table(std::span<const builtin::BuiltinDefinition> table);

  // Reads the thirty built-in texts in table order. A text that cannot be
  // read is reported on standard error and left out; "GRBL 1.1" then falls
  // back to the coded definition, which is also added when no text gave it.
  void load_builtin();
  void load_builtin(std::span<const builtin::BuiltinDefinition> table);

  // Reads every file with the extension "toml" (lower case) in `folder`, in
  // the order the system lists them. A missing folder is no error; a bad
  // file is reported on standard error and skipped. Fails only when the
  // folder cannot be listed.
  core_types::Status load_from_directory(const std::filesystem::path& folder);

  // Reads one definition file and registers it.
  core_types::Status load_from_file(const std::filesystem::path& file);

  // Reads a definition file and registers it; with `copy` and a user folder,
  // it is first copied there (creating the folder) so that the next start
  // finds it again. Returns the definition's name. The copy is refused, and
  // nothing registered, when the name is empty or when the file name it
  // needs already holds a different definition.
  core_types::Result<std::string> import_from_file(const std::filesystem::path& file, bool copy);

  // The definition with exactly this name (bytes, case-sensitive), or null.
  const types::PostProcessor* get_by_name(std::string_view name) const;

  // The default definition. It always exists: construction puts it in place
  // and entries are never removed.
  const types::PostProcessor& get_default() const;

  // The definitions for this machine kind (target "cnc" or "both" for a
  // router, "laser" or "both" for a laser), sorted by name in byte order.
  std::vector<const types::PostProcessor*> get_available_for_machine(
      core_types::machine::MachineType machine) const;

  // Whether `name` is one of the thirty built-in names, whatever the
  // registry holds under it now.
  static bool is_builtin(std::string_view name);

  const std::string& default_name() const { return default_name_; }
  const std::optional<std::filesystem::path>& user_dir() const { return user_dir_; }
  const std::map<std::string, types::PostProcessor>& definitions() const { return definitions_; }

 private:
  struct Empty {};
  explicit PostProcessorManager(Empty) {}
  void insert(types::PostProcessor definition);

  std::string default_name_ = "GRBL 1.1";
  std::optional<std::filesystem::path> user_dir_;
  std::map<std::string, types::PostProcessor> definitions_;
};

// The registry for a data directory: with_config_dir on its folder
// "post_processors", or the built-ins alone when there is no data directory.
// The folder is never created here.
PostProcessorManager registry_for_data_dir(const std::optional<std::filesystem::path>& data_dir);

// A registry behind a mutex.
class SharedPostProcessorManager {
 public:
  explicit SharedPostProcessorManager(PostProcessorManager manager) : manager_(std::move(manager)) {}

  // Holds the lock for as long as it lives.
  class Lock {
   public:
    PostProcessorManager& operator*() const { return *manager_; }
    PostProcessorManager* operator->() const { return manager_; }

   private:
    friend class SharedPostProcessorManager;
    Lock(std::mutex& mutex, PostProcessorManager& manager) : lock_(mutex), manager_(&manager) {}
    std::unique_lock<std::mutex> lock_;
    PostProcessorManager* manager_;
  };

  Lock lock() { return Lock(mutex_, manager_); }

 private:
  std::mutex mutex_;
  PostProcessorManager manager_;
};

// The process-wide registry, built at the first call from any thread from the
// data directory (core_types::app_dirs::data_dir).
SharedPostProcessorManager& POST_PROCESSOR_MANAGER();

// The text of a path as the warnings show it: between double quotation
// marks, with backslashes, quotation marks and control characters escaped.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace core::gcode::post_processor::manager
