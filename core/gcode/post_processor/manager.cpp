/*
 * Keeps an in-memory map of post-processor definitions, filled first from built-in texts and then
 * from the user's folder, so that a user definition replaces a built-in of the same name. Loading
 * and importing share one path: read the file with a size limit, parse it, then insert it under
 * its own [meta] name. An import may also write the text into the user folder, and does so before
 * touching the map, so a failed copy registers nothing. Lookups hand out pointers into the map.
 * The process-wide instance is created on first use and reached through a lock.
 */
#include "core/gcode/post_processor/manager.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/gcode/post_processor/builtin.hpp"
#include "core/gcode/post_processor/debug_text.hpp"
#include "core/gcode/post_processor/file_names.hpp"
#include "core/gcode/post_processor/reader.hpp"
#include "core_types/app_dirs.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/utf8.hpp"

namespace core::gcode::post_processor::manager {

namespace fs = std::filesystem;
using types::PostProcessor;

std::string PostProcessorError::text() const {
  return (kind == Kind::Io ? "IO error: " : "Parse error: ") + detail;
}

namespace {

core_types::Error io_error(std::string detail) {
  return core_types::Error(PostProcessorError{PostProcessorError::Kind::Io, std::move(detail)}.text());
}

// Turns an errno value into the system's message text. Callers must pass the value before another
// system call can overwrite errno.
core_types::Error io_error(int error_number) {
  return io_error(std::error_code(error_number, std::system_category()).message());
}

core_types::Error parse_error(std::string detail) {
  return core_types::Error(PostProcessorError{PostProcessorError::Kind::Parse, std::move(detail)}.text());
}

// Keeps the raw text beside the parsed definition so that an import writes out exactly the bytes
// that were parsed, without reading the source a second time.
struct LoadedDefinition {
  std::string text;
  PostProcessor definition;
};

core_types::Result<LoadedDefinition> read_definition_file(const fs::path& path) {
  // A file named like a definition may be a named pipe or a device, which a
  // plain read would wait on or never finish.
  auto text = core_types::outside_file::read(path, {.max_bytes = kMaxDefinitionFileBytes,
                                                    .kind = "a post-processor definition",
                                                    .failure_prefix = "IO error: "});
  // Returned unchanged because the read was already given the "IO error: " prefix; passing it
  // through io_error would add another.
  if (!text) return text.error();
  auto definition = reader::read_definition(*text);
  if (!definition) return parse_error(definition.message());
  return LoadedDefinition{std::move(*text), std::move(*definition)};
}

// Writes `bytes` to `target` through a temporary file in the same folder and
// a rename, so that `target` is either the old file or the whole new one.
core_types::Status write_file_atomically(const fs::path& target, std::string_view bytes) {
  // The process id separates processes and the counter separates calls within one, so simultaneous
  // writes to one target get different temporary names. For "x.toml" the first could be
  // ".x.toml.tmp-123-0", whose extension is not ".toml", so a leftover is skipped by
  // load_from_directory.
  static std::atomic<unsigned> counter{0};
  const fs::path temporary =
      target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(counter.fetch_add(1)));
  // O_EXCL makes the open fail if the name already exists, so an existing file or link is never
  // written through.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return io_error(errno);
  // For failures while the descriptor is still open. The error number is passed by value, so the
  // close and unlink here cannot change what is reported.
  const auto fail = [&](int error_number) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return io_error(error_number);
  };
  // A write may accept only part of the data. With 10 bytes and a first write of 4, the next call
  // starts at offset 4 and asks for the remaining 6.
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      // A signal interrupted the call before anything was written, so the same range is tried
      // again.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The data is flushed before the rename, so that the target's name does not come to point at
  // contents not yet stored.
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    // Not handled by fail(), which would close the descriptor a second time. The number is saved
    // first because unlink may change errno.
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return io_error(error_number);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error_number = errno;
    ::unlink(temporary.c_str());
    return io_error(error_number);
  }
  return core_types::Status::success();
}

std::string quoted_name(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

std::string quoted_path(const fs::path& path) {
  const std::string& text = path.native();
  std::string out = "\"";
  std::size_t i = 0;
  static constexpr char kHex[] = "0123456789abcdef";
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Copy a valid UTF-8 sequence whole; show stray bytes as \xNN.
      std::size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      // The lead byte only suggests a length; the bounds test must come before the validity check
      // so that a truncated sequence at the end is not taken as whole. Bytes C3 A9 are copied
      // together, while a lone FF has length 0 and becomes \xff.
      if (length != 0 && i + length <= text.size() && core_types::is_valid_utf8(std::string_view(text).substr(i, length))) {
        out.append(text, i, length);
        i += length;
      } else {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
        ++i;
      }
      continue;
    }
    append_escaped_ascii(out, c);
    ++i;
  }
  out += '"';
  return out;
}

PostProcessorManager::PostProcessorManager() { load_builtin(); }

PostProcessorManager PostProcessorManager::with_config_dir(const fs::path& folder) {
  PostProcessorManager manager;
  // Set before loading and kept even if loading fails, so later imports still have a folder to
  // copy into.
  manager.user_dir_ = folder;
  if (auto loaded = manager.load_from_directory(folder); !loaded) {
    std::cerr << "Warning: Failed to load user post-processors: " << loaded.message() << "\n";
  }
  return manager;
}

void PostProcessorManager::insert(PostProcessor definition) {
  // The key is copied out before the definition is moved. Replacing an entry assigns over it in
  // place, so a pointer obtained earlier from get_by_name then sees the new contents.
  std::string name = definition.meta.name;
  definitions_.insert_or_assign(std::move(name), std::move(definition));
}

PostProcessorManager PostProcessorManager::with_builtin_table(
    std::span<const builtin::BuiltinDefinition> table) {
  // The tag constructor skips the default constructor's load, so the program's own built-ins do
  // not mix with the given table.
  PostProcessorManager manager{Empty{}};
  manager.load_builtin(table);
  return manager;
}

void PostProcessorManager::load_builtin() { load_builtin(builtin::definitions()); }

void PostProcessorManager::load_builtin(std::span<const builtin::BuiltinDefinition> table) {
  for (const auto& entry : table) {
    auto definition = reader::read_definition(entry.text);
    if (definition) {
      insert(std::move(*definition));
      continue;
    }
    std::cerr << "Warning: Failed to parse built-in post-processor '" << entry.name
              << "': " << definition.message() << "\n";
    if (entry.name == default_name_) insert(PostProcessor::grbl_default());
  }
  // Also covers a table without the default entry, or one whose text parsed but carries another
  // [meta] name, since the map is keyed by the latter.
  if (!definitions_.contains(default_name_)) insert(PostProcessor::grbl_default());
}

core_types::Status PostProcessorManager::load_from_directory(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (ec || !fs::exists(status)) return core_types::Status::success();

  fs::directory_iterator it(folder, ec);
  if (ec) return io_error(ec.message());
  // On failure, increment sets the iterator to the end, so the loop stops and the error is picked
  // up after it.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path path = it->path();
    if (path.extension() != ".toml") continue;
    if (auto loaded = load_from_file(path); !loaded) {
      std::cerr << "Warning: Failed to load post-processor from " << quoted_path(path) << ": "
                << loaded.message() << "\n";
    }
  }
  if (ec) return io_error(ec.message());
  return core_types::Status::success();
}

core_types::Status PostProcessorManager::load_from_file(const fs::path& file) {
  auto loaded = read_definition_file(file);
  if (!loaded) return loaded.error();
  insert(std::move(loaded->definition));
  return core_types::Status::success();
}

core_types::Result<std::string> PostProcessorManager::import_from_file(const fs::path& file, bool copy) {
  auto loaded = read_definition_file(file);
  if (!loaded) return loaded.error();
  std::string name = loaded->definition.meta.name;

  // Without a copy or a user folder the definition is registered in memory only, and the name
  // checks below do not apply.
  if (copy && user_dir_) {
    if (name.empty()) {
      return core_types::Error(
          "Cannot import this post-processor: its [meta] name is empty, so it has no file name to be "
          "kept under. Give it a name and import it again.");
    }
    std::error_code ec;
    fs::create_directories(*user_dir_, ec);
    if (ec) return io_error(ec.message());

    const std::string file_name = file_names::file_name_for(name);
    const fs::path target = *user_dir_ / file_name;
    bool same_file = false;
    // symlink_status looks at the link itself, so a dangling link counts as an occupied name. It
    // then fails to read below and the import is refused.
    if (fs::exists(fs::symlink_status(target, ec))) {
      same_file = fs::equivalent(file, target, ec) && !ec;
      if (!same_file) {
        // Names that differ can map to one file name ("A B" and "A.B"): never
        // let one definition silently replace another.
        auto existing = read_definition_file(target);
        if (!existing) {
          return core_types::Error("Cannot import " + quoted_name(name) +
                                   ": the post-processor folder already holds a file " +
                                   quoted_name(file_name) +
                                   " that is not a readable post-processor definition. Move or repair "
                                   "that file and import again.");
        }
        // An equal name is allowed through: importing a newer edition of a definition overwrites
        // its stored file.
        if (existing->definition.meta.name != name) {
          return core_types::Error("Cannot import " + quoted_name(name) + ": its file name " +
                                   quoted_name(file_name) + " is already taken by the post-processor " +
                                   quoted_name(existing->definition.meta.name) +
                                   ". Rename one of them (the name in [meta]) and import again.");
        }
      }
    }
    // Importing the folder's own file again needs no copy; copying a file
    // onto itself would empty it.
    if (!same_file) {
      if (auto written = write_file_atomically(target, loaded->text); !written) return written.error();
    }
  }

  insert(std::move(loaded->definition));
  return name;
}

const PostProcessor* PostProcessorManager::get_by_name(std::string_view name) const {
  const auto it = definitions_.find(std::string(name));
  return it == definitions_.end() ? nullptr : &it->second;
}

const PostProcessor& PostProcessorManager::get_default() const {
  if (const auto* definition = get_by_name(default_name_)) return *definition;
  throw std::logic_error("Default post-processor '" + default_name_ + "' not found");
}

std::vector<const PostProcessor*> PostProcessorManager::get_available_for_machine(
    core_types::machine::MachineType machine) const {
  using core_types::machine::MachineType;
  using types::PostProcessorTarget;
  // Every machine type other than LaserCutter is treated as a CNC machine.
  const PostProcessorTarget wanted =
      machine == MachineType::LaserCutter ? PostProcessorTarget::Laser : PostProcessorTarget::Cnc;
  // The pointers refer to entries in the map, so they must not outlive the manager, and with the
  // shared registry should be used only while its lock is held.
  std::vector<const PostProcessor*> result;
  // The map's keys are ordered by their bytes already.
  for (const auto& [name, definition] : definitions_) {
    const PostProcessorTarget target = definition.meta.target;
    if (target == wanted || target == PostProcessorTarget::Both) result.push_back(&definition);
  }
  return result;
}

bool PostProcessorManager::is_builtin(std::string_view name) { return builtin::is_builtin_name(name); }

PostProcessorManager registry_for_data_dir(const std::optional<fs::path>& data_dir) {
  if (!data_dir) return PostProcessorManager();
  return PostProcessorManager::with_config_dir(*data_dir / "post_processors");
}

SharedPostProcessorManager& POST_PROCESSOR_MANAGER() {
  // Initialisation of a local static is thread-safe: concurrent first callers wait until one has
  // finished loading.
  static SharedPostProcessorManager shared(registry_for_data_dir(core_types::app_dirs::data_dir()));
  return shared;
}

}  // namespace core::gcode::post_processor::manager
