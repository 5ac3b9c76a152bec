#pragma once
// A bridge channel without a helper process: each request is decoded and
// carried out at once on a bridge::Target in this process, and its reply
// queued for reading. It can be made to fail like a helper that cannot start,
// ends or answers garbage.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/core/bridgeclient.h"
#include "app/core/bridgeserver.h"

namespace lumen::test {

class LoopbackChannel : public bridge::Channel {
 public:
  explicit LoopbackChannel(bridge::Target& target) : target_(target) {}

  // Failures to act out.
  bool refuseStart = false;
  int endAfterRequests = -1;          // the helper ends after this many requests (-1: never)
  std::vector<std::uint8_t> garbage;  // answered instead of the next reply, once

  int starts = 0, stops = 0;
  std::vector<bridge::Request> requests;  // every request, in order

  bool Start(std::string& error) override {
    ++starts;
    if (refuseStart) {
      error = "no such program";
      return false;
    }
    running_ = true;
    replies_.clear();
    return true;
  }
  bool Write(const std::vector<std::uint8_t>& bytes, std::string& error) override {
    if (!running_) {
      error = "the helper has ended";
      return false;
    }
    bridge::FrameHeader header;
    bridge::Request request;
    std::string problem;
    if (bridge::ParseHeader(bytes.data(), bytes.size(), header, problem) != bridge::ParseStatus::Complete ||
        bytes.size() != bridge::kHeaderSize + header.length ||
        !bridge::DecodeRequest(header, bytes.data() + bridge::kHeaderSize, request, problem)) {
      error = "bad request: " + problem;
      return false;
    }
    requests.push_back(request);
    if (endAfterRequests >= 0 && static_cast<int>(requests.size()) > endAfterRequests) {
      running_ = false;  // ended before answering
      return true;
    }
    std::vector<std::uint8_t> reply = bridge::EncodeReply(bridge::Serve(target_, request));
    if (!garbage.empty()) reply.swap(garbage), garbage.clear();
    replies_.insert(replies_.end(), reply.begin(), reply.end());
    return true;
  }
  bool Read(std::uint8_t* into, std::size_t count, int, std::string& error) override {
    if (replies_.size() < count) {
      error = running_ ? "no reply in time" : "the helper has ended";
      return false;
    }
    std::copy_n(replies_.begin(), count, into);
    replies_.erase(replies_.begin(), replies_.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
  }
  void Stop() override {
    ++stops;
    running_ = false;
    replies_.clear();
  }

  int Requests(bridge::Op op) const {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [op](const bridge::Request& r) { return r.op == op; }));
  }

 private:
  bridge::Target& target_;
  bool running_ = false;
  std::deque<std::uint8_t> replies_;
};

}  // namespace lumen::test
