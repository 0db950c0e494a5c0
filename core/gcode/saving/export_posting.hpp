#pragma once
// The rapids to the plunge height and the rewrite into the controller's
// words, done while each line of a body is read once: a line read whole for
// the plunge height whose words stand apart, separated by blanks only, goes
// to the motion rewrite as the words already read. The result is the text
// the two passes give one after the other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/gcode/text/modal_feed.hpp"
#include "core/gcode/text/post_processor_types.hpp"

namespace core::gcode::format_toolpaths_for_saving {

// The operator's message that a V-bit change puts back in front of the
// pause it wrote, on a definition without a tool change command.
struct ChangeMessage {
  std::string message;  // the comment line
  std::string stop;     // the pause
  std::string t_word;   // the word of the V-bit's tool number
};

// `posted` with the message as a line of its own in front of every line
// that is the pause and is followed by a line that is the tool number word
// (both trimmed).
std::string with_change_message(std::string_view posted, const ChangeMessage& change);

struct PlungedAndPosted {
  // The body with rapids to the plunge height, when it got any
  // (plunge_height::rapid_to_plunge_height); none when it is the body as
  // it was.
  std::optional<std::string> plunged;
  // The plunged body without its warning lines, rewritten by
  // post_processor::motion_transform::transform_toolpath_body_for_post_processor,
  // with the change message when one is given.
  std::string posted;
  // modal_feed::compact_body_ahead of the posted body, when asked for.
  std::optional<modal_feed::CompactedBody> compacted;
};

// The plunge height applies only with `plunge`, written with `decimals`.
// With `compact_numbered` set the posted body is compacted as it is
// written, numbered or not as it says; `change`, when given, is put in as
// with_change_message puts it.
PlungedAndPosted plunged_and_posted(std::string_view body, bool plunge, std::uint64_t decimals, float height,
                                    const post_processor::types::PostProcessor& post, bool is_inch,
                                    std::optional<bool> compact_numbered = std::nullopt,
                                    const ChangeMessage* change = nullptr);

}  // namespace core::gcode::format_toolpaths_for_saving
