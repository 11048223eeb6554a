#include "door/tests/replay/replay.h"

#include <stdexcept>

#include "host/host_kit.h"
#include "host/virtual/virtual_host.h"
#include "term/keys.h"

namespace {

std::vector<term::Key> keysOf(const std::string& typed) {
  std::vector<term::Key> keys;
  term::KeyDecoder decoder(false);
  for (char byte : typed) {
    if (auto key = decoder.feed(static_cast<uint8_t>(byte))) keys.push_back(*key);
  }
  while (auto key = decoder.flush()) keys.push_back(*key);
  return keys;
}

ScreenImage imageOf(const vhost::VirtualHost& host) {
  ScreenImage image;
  for (int row = 1; row <= templates::kScreenRows; ++row) {
    for (int column = 1; column <= templates::kScreenColumns; ++column) {
      const auto& cell = host.cell(column, row);
      image.cells[row - 1][column - 1] = {cell.ch, cell.attribute};
    }
  }
  image.cursorColumn = host.cursorColumn();
  image.cursorRow = host.cursorRow();
  return image;
}

// One output call, to the virtual screen or an encoder's host alike.
void apply(const HostCall& call, host::Host& target) {
  switch (call.kind) {
    case HostCall::Kind::kPrint:
      target.print(call.text.data(), call.text.size());
      break;
    case HostCall::Kind::kPutString:
      target.putString(call.text.c_str());
      break;
    case HostCall::Kind::kPutChar:
      target.putChar(static_cast<char>(call.a));
      break;
    case HostCall::Kind::kSetColor:
      target.setColor(static_cast<uint8_t>(call.a));
      break;
    case HostCall::Kind::kGotoXY:
      target.gotoXY(static_cast<int16_t>(call.a), static_cast<int16_t>(call.b));
      break;
    case HostCall::Kind::kClearEol:
      target.clearEol();
      break;
    default:
      break;
  }
}

// Walks the calls: `output` gets each output call, `input` each typed line
// (before its keys are read), `frameEnd` each moment the host hands its output
// over, with the key read then when it is one of a typed line's.
template <class Output, class Input, class FrameEndAt>
void walkFrames(const std::vector<HostCall>& calls, Output output, Input input,
                FrameEndAt frameEnd) {
  for (const HostCall& call : calls) {
    switch (call.kind) {
      case HostCall::Kind::kWaitKey:
        frameEnd(FrameEnd::kKey, 0, 0);
        break;
      case HostCall::Kind::kPause:
        frameEnd(FrameEnd::kPause, 0, 0);
        break;
      case HostCall::Kind::kInput: {
        std::vector<term::Key> keys = keysOf(call.text);
        input(call, keys);
        for (std::size_t k = 0; k < keys.size(); ++k) frameEnd(FrameEnd::kKey, k, keys.size());
        break;
      }
      default:
        output(call);
    }
  }
  frameEnd(FrameEnd::kEnd, 0, 0);
}

}  // namespace

std::vector<FrameTruth> truthFrames(const std::vector<HostCall>& calls) {
  vhost::VirtualHost host;
  std::vector<FrameTruth> frames(1);
  const HostCall* typing = nullptr;
  walkFrames(
      calls,
      [&](const HostCall& call) {
        if (call.kind == HostCall::Kind::kPutString) {
          for (char c : call.text) frames.back().clears += c == '\f';
        }
        apply(call, host);
      },
      [&](const HostCall& call, const std::vector<term::Key>&) { typing = &call; },
      [&](FrameEnd end, std::size_t key, std::size_t keyCount) {
        frames.back().end = end;
        // The virtual screen takes a typed line in one go: what it shows then
        // is what the terminal shows before the Enter is read.
        bool last = keyCount > 0 && key + 1 == keyCount;
        if (last) {
          host.type(typing->text);
          std::vector<char> buffer(static_cast<std::size_t>(typing->a) + 1);
          host.input(buffer.data(), static_cast<uint16_t>(typing->a), typing->b);
        }
        if (keyCount == 0 || key == 0 || last) frames.back().screen = imageOf(host);
        frames.emplace_back();
      });
  frames.pop_back();
  return frames;
}

std::vector<std::string> encodeFrames(const std::vector<HostCall>& calls, Encoder& encoder) {
  std::vector<std::string> frames;
  // The typed line being replayed: its keys, one read at each frame's end.
  std::vector<term::Key> keys;
  std::vector<char> buffer;
  std::optional<host::LineInput> line;
  host::LineEcho echo;
  walkFrames(
      calls, [&](const HostCall& call) { apply(call, encoder.host()); },
      [&](const HostCall& call, const std::vector<term::Key>& lineKeys) {
        keys = lineKeys;
        buffer.assign(static_cast<std::size_t>(call.a) + 1, '\0');
        line.emplace(buffer.data(), static_cast<uint16_t>(call.a), call.b);
        echo = host::LineEcho();
      },
      [&](FrameEnd, std::size_t key, std::size_t keyCount) {
        frames.push_back(encoder.take());
        // Then the key read at this moment, echoed as the terminal host does.
        if (keyCount == 0 || !line) return;
        bool more = echo.feed(
            *line, keys[key], [&](uint8_t c) { return encoder.echo(c); },
            [&] { encoder.eraseBack(); });
        if (!more) line.reset();
      });
  return frames;
}

FrameRange screenFrames(const std::vector<FrameTruth>& frames, int n) {
  int seen = -1;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].clears == 0 || ++seen != n) continue;
    std::size_t last = i;
    while (last + 1 < frames.size() && frames[last].end == FrameEnd::kPause) ++last;
    return {i, last};
  }
  throw std::out_of_range("no such screen in the visit");
}

std::size_t bytesOf(const std::vector<std::string>& frames, FrameRange range) {
  std::size_t total = 0;
  for (std::size_t f = range.first; f <= range.last; ++f) total += frames[f].size();
  return total;
}
