// libFuzzer entry: any bytes as a project file opened the way File > Open
// opens one: read from disk, names in another encoding mended, damaged
// parts left out, then made the open project, and the note the open shows
// put together. Nothing may crash, hang or write out of bounds; refusals are
// fine.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/document/project/project.hpp"
#include "core/document/settings/version_note.hpp"
#include "core_types/machine.hpp"
#include "fuzz/scratch_folder.hpp"

namespace {

// One file, rewritten for every input, in a folder of this process's own.
const std::filesystem::path& input_path() {
  static const fuzz::ScratchFolder folder("fuzz-project-open-");
  static const std::filesystem::path path = folder.path() / "input.quarn-cnc";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& path = input_path();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();

  core::project_store::ProjectStore store;
  const auto loaded = store.load_for_machine_type(path, core_types::machine::MachineType::CNCRouter);
  if (loaded) (void)core::settings::version_note(store.load_report);
  return 0;
}
