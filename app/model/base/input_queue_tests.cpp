/*
 * Checks how the queue splits events into frames, using a short word for each event so that whole
 * sequences can be read and compared as text. `event` and `word` convert in the two directions,
 * and `frames_for` pushes a sequence and drains it into one string per frame. The last two tests
 * push between takes, which `frames_for` cannot do.
 */
#include "app/model/base/input_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app::input {
namespace input_queue_tests {

using Kind = QueuedEvent::Kind;
using Action = QueuedEvent::Action;

// Events written as words: "+K7" presses key 7, "-K7" releases it, "*K7"
// repeats it; "+B0"/"-B0" the same for button 0; "'x" types x.
QueuedEvent event(const std::string& word) {
  QueuedEvent e;
  if (word[0] == '\'') {
    e.kind = Kind::character;
    // Through unsigned char, so that a char above 127 doesn't turn negative and widen to a huge
    // code.
    e.character = static_cast<unsigned char>(word[1]);
    return e;
  }
  // Any sign other than + and - counts as a repeat, and any letter but K as a button, so a
  // mistyped word isn't reported.
  e.action = word[0] == '+' ? Action::press : word[0] == '-' ? Action::release : Action::repeat;
  e.kind = word[1] == 'K' ? Kind::key : Kind::button;
  e.code = std::stoi(word.substr(2));
  return e;
}

std::string word(const QueuedEvent& e) {
  if (e.kind == Kind::character) return std::string("'") + static_cast<char>(e.character);
  const char action = e.action == Action::press ? '+' : e.action == Action::release ? '-' : '*';
  return std::string(1, action) + (e.kind == Kind::key ? "K" : "B") + std::to_string(e.code);
}

// Pushes every event, then takes frames until none is left; each frame's
// share is written as its words joined by spaces.
std::vector<std::string> frames_for(const std::vector<std::string>& words) {
  InputQueue queue;
  for (const std::string& w : words) queue.push(event(w));
  std::vector<std::string> frames;
  while (queue.pending()) {
    std::string frame;
    for (const QueuedEvent& e : queue.take_frame()) frame += (frame.empty() ? "" : " ") + word(e);
    frames.push_back(frame);
    // Each share should hold at least one event, so there can't be more frames than words;
    // stopping here lets the comparison fail instead of hanging the test.
    if (frames.size() > words.size()) break;  // a queue that never drains
  }
  return frames;
}

TEST(InputQueue, APressAndItsReleaseAreSeenInTwoFramesAndLaterInputWaitsItsTurn) {
  struct Case {
    const char* name;
    std::vector<std::string> events;
    std::vector<std::string> frames;
  };
  // In the case of a click and then a key tap, the second frame starts with -B0, takes +K257 as
  // that key's first change, and ends before -K257, its second.
  const Case cases[] = {
      {"a tap, then typed text that must follow it",
       {"+K259", "-K259", "'4", "'0"},
       {"+K259", "-K259 '4 '0"}},
      {"three taps of one key before the text",
       {"+K259", "-K259", "+K259", "-K259", "+K259", "-K259", "'x"},
       {"+K259", "-K259", "+K259", "-K259", "+K259", "-K259 'x"}},
      {"Control+A as a chord: the letter is pressed while Control is down",
       {"+K341", "+K65", "-K65", "-K341"},
       {"+K341 +K65", "-K65 -K341"}},
      {"auto-repeats keep the key's share going",
       {"+K263", "*K263", "*K263", "-K263"},
       {"+K263 *K263 *K263", "-K263"}},
      {"a click in one frame",
       {"+B0", "-B0"},
       {"+B0", "-B0"}},
      {"a key and a button of the same code are different things",
       {"+K0", "+B0", "-K0", "-B0"},
       {"+K0 +B0", "-K0 -B0"}},
      {"a click, then a key tap that must not overtake it",
       {"+B0", "-B0", "+K257", "-K257"},
       {"+B0", "-B0 +K257", "-K257"}},
      {"typing alone comes in one frame",
       {"'a", "'b", "'c"},
       {"'a 'b 'c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frames_for(c.events), c.frames) << c.name;
  }
}

TEST(InputQueue, EventsPushedWhileOthersWaitComeAfterThem) {
  InputQueue queue;
  queue.push(event("+K259"));
  queue.push(event("-K259"));
  // Takes only the press; the release is the second change of key 259 and stays in the queue.
  ASSERT_EQ(queue.take_frame().size(), 1u);
  queue.push(event("'z"));
  const std::vector<QueuedEvent> next = queue.take_frame();
  // The release is the first change in this new share and a character never ends one, so both fit.
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(word(next[0]), "-K259");
  EXPECT_EQ(word(next[1]), "'z");
  EXPECT_FALSE(queue.pending());
}

TEST(InputQueue, CountsWhatArrivedAndWhatStillWaits) {
  InputQueue queue;
  for (const char* w : {"+K65", "-K65", "'a", "+B0", "-B0"}) queue.push(event(w));
  EXPECT_EQ(queue.received(), 5u);
  EXPECT_EQ(queue.waiting(), 5u);
  // The release of key 65 ends the share after one event, so 5 waiting become 4.
  queue.take_frame();  // the press of A
  EXPECT_EQ(queue.waiting(), 4u);
  // A push raises both counts: received from 5 to 6, waiting from 4 to 5.
  queue.push(event("'b"));
  EXPECT_EQ(queue.received(), 6u);
  EXPECT_EQ(queue.waiting(), 5u);
  while (queue.pending()) queue.take_frame();
  // Draining lowers only the waiting count.
  EXPECT_EQ(queue.received(), 6u);
  EXPECT_EQ(queue.waiting(), 0u);
}

}  // namespace input_queue_tests
}  // namespace app::input
