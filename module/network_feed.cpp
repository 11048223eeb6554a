#include "module/network_feed.h"

#include <chrono>
#include <exception>

#include "ftn/net_settings.h"
#include "ftn/wall_network.h"
#include "host/host.h"

namespace wall {

namespace {

// A caller waits no longer than this for the point's outbound: when the
// tosser or another node holds it longer, the next redraw or poll reads it.
constexpr int kVisitBusyWaitMilliseconds = 500;
// Nor longer than this for another node's write to the network database.
constexpr int kVisitStateBusyMilliseconds = 250;
// The network work of one visit's start or redraw stops after this, its
// merge and a wait for the tosser included; the packets left, and the lines
// read and not yet merged, wait for the next redraw, visit or poll.
constexpr auto kVisitNetworkBudget = std::chrono::seconds(2);

}  // namespace

NetworkFeed::NetworkFeed(host::HostContext& context) : context_(context) {}
NetworkFeed::~NetworkFeed() = default;

void NetworkFeed::log(const std::string& line) {
  host::hostLog(context_, 0, "%s", line.c_str());
}

void NetworkFeed::start(const std::string& modulePath, const board::ModerationRules& rules) {
  ftn::NetSettingsRead read = ftn::readNetSettings(modulePath);
  linked_ = read.present;
  if (!read.present) return;
  if (!read.error.empty()) {
    log("net: " + read.error + "; the wall stays local this visit");
    return;
  }
  rules_ = rules;
  try {
    auto network = std::make_unique<ftn::WallNetwork>(
        modulePath, read.settings, [this](const std::string& line) { log(line); });
    network->setFilter(rules_);
    network->busyWaitMilliseconds = kVisitBusyWaitMilliseconds;
    network->stateBusyMilliseconds = kVisitStateBusyMilliseconds;
    network_ = std::move(network);
  } catch (const std::exception& e) {
    log(std::string("net: the network could not be started: ") + e.what());
  }
}

bool NetworkFeed::opened() {
  if (opened_) return network_ != nullptr;
  opened_ = true;
  try {
    if (network_ && !network_->open()) network_.reset();
  } catch (const std::exception& e) {
    log(std::string("net: the network could not be started: ") + e.what());
    network_.reset();
  }
  return network_ != nullptr;
}

void NetworkFeed::beginPost() {
  if (!linked_ || !opened()) return;
  try {
    posting_ = network_->beginPost();
  } catch (const std::exception& e) {
    log(std::string("net: the line could not be sent: ") + e.what());
  }
}

void NetworkFeed::post(const board::WallEntry& entry) {
  if (!linked_) return;
  if (!opened_ || network_ == nullptr) {
    log("net: the line is not sent: the network is out this visit (see above)");
    return;
  }
  // Not taken for the post: the next run finds the line on the wall.
  if (!posting_) return;
  try {
    network_->post(entry);
  } catch (const std::exception& e) {
    log(std::string("net: the line could not be sent: ") + e.what());
  }
}

void NetworkFeed::finishPost() {
  if (!posting_) return;
  posting_ = false;
  try {
    network_->finishPost();
  } catch (const std::exception& e) {
    log(std::string("net: the line could not be sent: ") + e.what());
  }
}

bool NetworkFeed::receive() {
  if (!linked_ || !opened()) return false;
  auto until = std::chrono::steady_clock::now() + kVisitNetworkBudget;
  // A caller who hangs up meanwhile ends the work at once, as the time does.
  network_->keepGoing = [this, until] {
    return std::chrono::steady_clock::now() < until && !host::hostCallerGone(context_);
  };
  try {
    return network_->poll().wallChanged;
  } catch (const std::exception& e) {
    log(std::string("net: the board's packets could not be read: ") + e.what());
    return false;
  }
}

}  // namespace wall
