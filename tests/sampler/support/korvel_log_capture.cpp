/*
 * Sends every line the library logs, at every level, to one instance's list while it lives. The
 * constructor installs record for each level and keeps what it replaced, and the destructor
 * restores those. Each reader drains the render log first, so lines still waiting there arrive
 * before the list is copied or cleared.
 */
#include "tests/sampler/support/korvel_log_capture.h"

#include "sampler/src/sys/korvel_log_limit.h"
#include "sampler/src/sys/korvel_render_log.h"

namespace korvel_test {

LogCapture::LogCapture() {
  korvel_render_log_drain();  // what earlier tests left waiting is not this test's
  for (int level = 0; level < KORVEL_LAST_LOG_LEVEL; ++level)
    previous_[level] = korvel_set_log_function(level, &LogCapture::record, this);
  korvel_log_limits_reopen();  // lines that earlier tests sent in the same second must not silence these
}

LogCapture::~LogCapture() {
  for (int level = 0; level < KORVEL_LAST_LOG_LEVEL; ++level)
    korvel_set_log_function(level, previous_[level], nullptr);
}

std::vector<LogLine> LogCapture::lines() const {
  // The drain runs before the guard because it may end in record, which takes the same lock.
  korvel_render_log_drain();
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

std::vector<std::string> LogCapture::texts(int level) const {
  korvel_render_log_drain();
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> result;
  for (const LogLine& line : lines_)
    if (line.level == level) result.push_back(line.text);
  return result;
}

void LogCapture::clear() {
  korvel_render_log_drain();
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}

void LogCapture::record(int level, const char* message, void* data) {
  auto* self = static_cast<LogCapture*>(data);
  // The lock lets lines arrive from any thread while a reader copies or clears the list.
  std::lock_guard<std::mutex> guard(self->lock_);
  self->lines_.push_back({level, message});
}

}  // namespace korvel_test
