/*
 * Shows message, question and path dialogs as ImGui modals and blocks until one is answered. Every
 * public method goes through show, which keeps asking the driver for frames until a button index
 * is known; the callers turn that index into their own answer. Files and folders are typed as
 * text, so the path dialogs put the accepting button first and treat index 0 as consent.
 */
#include "app/ui/shell/in_app_dialogs.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/ui/widgets/item_notes.hpp"

namespace app::in_app_dialogs {
namespace {

using native_dialogs::Answer;
using native_dialogs::FileFilter;

// Two filters A (dxf, svg) and B (txt) give "A (*.dxf) (*.svg); B (*.txt)".
std::string filter_hint(const std::vector<FileFilter>& filters) {
  std::string hint;
  for (const FileFilter& filter : filters) {
    if (!hint.empty()) hint += "; ";
    hint += filter.name;
    for (const std::string& extension : filter.extensions) hint += " (*." + extension + ")";
  }
  return hint;
}

// An empty field counts as cancelled even when the accepting button was pressed. The path is not
// checked for existence here.
std::optional<std::filesystem::path> typed_path(int answer, const std::string& text) {
  if (answer != 0 || text.empty()) return std::nullopt;
  return std::filesystem::path(text);
}

}  // namespace

// Returns the index of the pressed button, or dismissed for Escape or a driver that stops. With a
// path, its text is the field's starting value and is overwritten on the way out.
int InAppDialogs::show(std::string_view title, std::string_view text, const std::vector<const char*>& buttons,
                       int dismissed, std::string* path) {
  // The dialog's frames cannot start inside a frame being built. A dialog
  // asked for there (all of them should wait for the blocking step) is
  // answered as dismissed rather than stop the program.
  if (const ImGuiContext* context = ImGui::GetCurrentContext(); context != nullptr && context->WithinFrameScope) {
    std::fprintf(stderr, "Quarn CNC: the dialog \"%.*s\" was asked for inside a frame and was not shown\n",
                 static_cast<int>(title.size()), title.data());
    return dismissed;
  }
  // "###" keeps the popup's identity apart from its visible title.
  const std::string popup_id = std::string(title) + "###quarn_in_app_dialog";
  // Zero-filled and copied one byte short of its size, so the text stays terminated whatever its
  // length.
  std::array<char, 4096> buffer{};
  if (path) std::strncpy(buffer.data(), path->c_str(), buffer.size() - 1);
  int answer = -1;
  bool first = true;
  while (answer < 0) {
    const bool alive = driver_([&](const input::InputSnapshot& input) {
      // Asked in each frame, so the popup is opened again if something closed it before an answer
      // came.
      if (!ImGui::IsPopupOpen(popup_id.c_str())) ImGui::OpenPopup(popup_id.c_str());
      const ImVec2 centre = ImGui::GetMainViewport()->GetCenter();
      ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
      ImGui::SetNextWindowSizeConstraints(ImVec2(320.0f, 0.0f), ImVec2(640.0f, 100000.0f));
      if (!ImGui::BeginPopupModal(popup_id.c_str(), nullptr,
                                  ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove)) {
        return;
      }
      // Shown as it is: no format directives, no markup.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 560.0f);
      ImGui::TextUnformatted(text.data(), text.data() + text.size());
      ImGui::PopTextWrapPos();
      bool entered = false;
      if (path) {
        ImGui::Spacing();
        ImGui::SetNextItemWidth(560.0f);
        // Focus is requested once; repeating it would pull the focus back from the buttons. The
        // flag is cleared only after a frame that really drew the popup.
        if (first) ImGui::SetKeyboardFocusHere();
        entered = ImGui::InputText("##path", buffer.data(), buffer.size(), ImGuiInputTextFlags_EnterReturnsTrue);
      }
      ImGui::Spacing();
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        if (ImGui::Button(buttons[i], ImVec2(96.0f, 0.0f))) answer = static_cast<int>(i);
        widgets::note_last_item((std::string("dialog_button_") + buttons[i]).c_str());
      }
      // Enter in the path field counts as the first button. Escape is looked at last and so cannot
      // override an answer given in the same frame.
      if (entered) answer = 0;
      if (answer < 0 && input.escape_pressed()) answer = dismissed;
      if (answer >= 0) ImGui::CloseCurrentPopup();
      ImGui::EndPopup();
      first = false;
    });
    // When the driver reports its end no further frame will come, so the loop needs an answer
    // here; one given in that last frame is kept.
    if (!alive && answer < 0) answer = dismissed;
  }
  // Written back after a cancel too; typed_path drops the text by looking at the answer.
  if (path) *path = buffer.data();
  return answer;
}

void InAppDialogs::message(native_dialogs::Level, std::string_view title, std::string_view text) {
  show(title, text, {"OK"}, 0);
}

bool InAppDialogs::ask_yes_no(std::string_view title, std::string_view text) {
  return show(title, text, {"Yes", "No"}, 1) == 0;
}

Answer InAppDialogs::ask_yes_no_cancel(std::string_view title, std::string_view text) {
  switch (show(title, text, {"Yes", "No", "Cancel"}, 2)) {
    case 0:
      return Answer::yes;
    case 1:
      return Answer::no;
    // Index 2 covers the Cancel button as well as Escape, since 2 is also the dismissed value.
    default:
      return Answer::cancel;
  }
}

std::optional<std::filesystem::path> InAppDialogs::open_file(std::string_view title,
                                                            const std::vector<FileFilter>& filters) {
  std::string path;
  const int answer = show(title, "Path of the file to open, " + filter_hint(filters) + ":", {"Open", "Cancel"}, 1,
                          &path);
  return typed_path(answer, path);
}

std::optional<std::filesystem::path> InAppDialogs::choose_save_path(std::string_view title,
                                                                   const std::vector<FileFilter>& filters,
                                                                   std::string_view proposed_name) {
  std::string path(proposed_name);
  const int answer = show(title, "Path to save to, " + filter_hint(filters) + ":", {"Save", "Cancel"}, 1, &path);
  return typed_path(answer, path);
}

std::optional<std::filesystem::path> InAppDialogs::choose_folder(std::string_view title) {
  std::string path;
  const int answer = show(title, "Path of the folder:", {"Choose", "Cancel"}, 1, &path);
  return typed_path(answer, path);
}

}  // namespace app::in_app_dialogs
