#include "module/network_feed.h"

#include <exception>

#include "ftn/net_settings.h"
#include "ftn/wall_network.h"
#include "host/host.h"

namespace {

// A caller waits no longer than this for the point's outbound: when the
// tosser or another node holds it longer, the next redraw or poll reads it.
constexpr int kVisitBusyWaitMilliseconds = 500;

void logLine(const std::string& line) {
  hostLog(0, "%s", line.c_str());
}

}  // namespace

NetworkFeed::NetworkFeed() = default;
NetworkFeed::~NetworkFeed() = default;

void NetworkFeed::start(const std::string& modulePath, const ModerationRules& rules) {
  NetSettingsRead read = readNetSettings(modulePath);
  linked_ = read.present;
  if (!read.present) return;
  if (!read.error.empty()) {
    logLine("net: " + read.error + "; the wall stays local this visit");
    return;
  }
  rules_ = rules;
  try {
    auto network = std::make_unique<WallNetwork>(modulePath, read.settings, logLine);
    network->setFilter([this](const NetLine& line, const WallEntry& shown) {
      return checkIncomingLine(rules_, line.author, authorOf(shown), line.text).logLine;
    });
    network->busyWaitMilliseconds = kVisitBusyWaitMilliseconds;
    if (network->open()) network_ = std::move(network);
  } catch (const std::exception& e) {
    logLine(std::string("net: the network could not be started: ") + e.what());
  }
}

void NetworkFeed::post(const WallEntry& entry) {
  if (!linked_) return;
  if (!network_) {
    logLine("net: the line is not sent: the network is out this visit (see above)");
    return;
  }
  try {
    network_->post(entry);
  } catch (const std::exception& e) {
    logLine(std::string("net: the line could not be sent: ") + e.what());
  }
}

bool NetworkFeed::receive() {
  if (!network_) return false;
  try {
    return network_->poll().wallChanged;
  } catch (const std::exception& e) {
    logLine(std::string("net: the board's packets could not be read: ") + e.what());
    return false;
  }
}
