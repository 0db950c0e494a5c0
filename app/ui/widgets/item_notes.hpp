#pragma once
// Where the last drawn toolkit item lies, for the test state file.

namespace app::widgets {

// Notes the last item's rectangle under `name` for the test state hook.
void note_last_item(const char* name);

}  // namespace app::widgets
