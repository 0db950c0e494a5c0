#pragma once
// The simulator's state between frames. Only what the shell needs of it
// lives here for now: a job can be loaded, and clearing empties it while the
// value itself stays.

#include <cstddef>
#include <string>
#include <vector>

namespace app {

class ToolpathSimulator {
 public:
  struct Segment {
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    bool rapid = false;
  };

  void load(std::string job_name, std::vector<Segment> segments) {
    job_name_ = std::move(job_name);
    segments_ = std::move(segments);
    playback_seconds_ = 0.0;
    playing_ = false;
  }

  // Empties the loaded job, its segments and the playback state.
  void clear() { *this = ToolpathSimulator{}; }

  bool empty() const { return job_name_.empty() && segments_.empty(); }
  const std::string& job_name() const { return job_name_; }
  const std::vector<Segment>& segments() const { return segments_; }

  double playback_seconds() const { return playback_seconds_; }
  void set_playback(double seconds, bool playing) {
    playback_seconds_ = seconds;
    playing_ = playing;
  }
  bool playing() const { return playing_; }

 private:
  std::string job_name_;
  std::vector<Segment> segments_;
  double playback_seconds_ = 0.0;
  bool playing_ = false;
};

}  // namespace app
