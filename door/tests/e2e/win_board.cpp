// A stand-in for a Windows board, for the door's end-to-end tests under Wine.
// It does with a caller what Mystic, Synchronet or WWIV on Windows do: it
// listens on 127.0.0.1, takes a caller's connection, makes that socket
// inheritable, writes the node's DOOR32.SYS (comm type 2, the socket's handle
// on line 2) and starts the door with handle inheritance. Once the door has
// ended, the board writes a line of its own on the same socket: the socket
// is still the board's, and the caller is still there to read it.
//
//   win_board NODES BOARD_DIR DOOR_COMMAND_LINE
//
// NODES callers are taken, one node each (1..NODES), each door started as
// soon as its caller is there; they run side by side. The node's directory
// is BOARD_DIR\nodeN; in the door's command line %D stands for it and %H
// for the socket's handle, as Synchronet's %H does. The
// door's standard input is NUL, its output and error go to the node's
// door.out: a door on the socket writes nothing there.
//
// On standard output, one line each, flushed at once:
//   listening on PORT
//   node N started, socket HANDLE
//   node N ended with status S; the board's line was sent|not sent (error E)
// The board's exit status is 0 when every door ran and every board line was
// sent, else 1.
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Node {
  int number = 0;
  SOCKET socket = INVALID_SOCKET;
  PROCESS_INFORMATION process{};
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& what) {
  say("board error: " + what + " (error " + std::to_string(GetLastError()) + ", " +
      std::to_string(WSAGetLastError()) + ")");
  std::exit(2);
}

std::wstring wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out.data(), n);
  out.resize(out.size() - 1);
  return out;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The drop file as the boards write it: comm type, handle, baud rate, the
// board's name, the user's record number, real name, alias, security level,
// minutes left, emulation (1: ANSI), node.
void writeDoor32(const std::string& path, const Node& node) {
  static const char* const kAliases[] = {"Zapper", "Yarrow", "Quill", "Moss"};
  std::string alias = kAliases[(node.number - 1) % 4];
  std::string text = "2\r\n" + std::to_string(static_cast<unsigned long long>(node.socket)) +
                     "\r\n115200\r\nStand-in Windows board\r\n" + std::to_string(node.number) +
                     "\r\nCaller " + std::to_string(node.number) + "\r\n" + alias +
                     "\r\n250\r\n45\r\n1\r\n" + std::to_string(node.number) + "\r\n";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    fail("cannot write " + path);
  }
}

void startDoor(Node& node, const std::string& boardDir, const std::string& commandLine) {
  std::string nodeDir = boardDir + "\\node" + std::to_string(node.number);
  CreateDirectoryW(wide(nodeDir).c_str(), nullptr);
  writeDoor32(nodeDir + "\\DOOR32.SYS", node);

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(wide(nodeDir + "\\door.out").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                           &inherited, CREATE_ALWAYS, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) fail("no standard handles");

  // The caller's socket is inheritable while this door starts, and only then:
  // the next door must not hold this caller's connection open.
  auto socketHandle = reinterpret_cast<HANDLE>(node.socket);
  if (!SetHandleInformation(socketHandle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    fail("the socket cannot be made inheritable");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::wstring line = wide(replaced(replaced(commandLine, "%D", nodeDir), "%H",
                                    std::to_string(static_cast<unsigned long long>(node.socket))));
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                wide(boardDir).c_str(), &startup, &node.process);
  SetHandleInformation(socketHandle, HANDLE_FLAG_INHERIT, 0);
  CloseHandle(in);
  CloseHandle(out);
  if (!started) fail("the door did not start");
  CloseHandle(node.process.hThread);
  say("node " + std::to_string(node.number) + " started, socket " +
      std::to_string(static_cast<unsigned long long>(node.socket)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: win_board NODES BOARD_DIR DOOR_COMMAND_LINE\n", stderr);
    return 2;
  }
  int nodes = std::atoi(argv[1]);
  std::string boardDir = argv[2];
  std::string commandLine = argv[3];
  if (nodes < 1 || nodes > MAXIMUM_WAIT_OBJECTS) fail("NODES out of range");

  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listener, nodes) != 0) {
    fail("cannot listen on 127.0.0.1");
  }
  say("listening on " + std::to_string(ntohs(address.sin_port)));

  std::vector<Node> running(static_cast<std::size_t>(nodes));
  for (int i = 0; i < nodes; ++i) {
    Node& node = running[static_cast<std::size_t>(i)];
    node.number = i + 1;
    node.socket = accept(listener, nullptr, nullptr);
    if (node.socket == INVALID_SOCKET) fail("accept");
    SetHandleInformation(reinterpret_cast<HANDLE>(node.socket), HANDLE_FLAG_INHERIT, 0);
    startDoor(node, boardDir, commandLine);
  }
  closesocket(listener);

  bool allWell = true;
  std::vector<bool> ended(running.size(), false);
  for (std::size_t left = running.size(); left > 0; --left) {
    std::vector<HANDLE> waiting;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (ended[i]) continue;
      waiting.push_back(running[i].process.hProcess);
      which.push_back(i);
    }
    DWORD got =
        WaitForMultipleObjects(static_cast<DWORD>(waiting.size()), waiting.data(), FALSE, INFINITE);
    if (got >= WAIT_OBJECT_0 + waiting.size()) fail("waiting for the doors");
    Node& node = running[which[got - WAIT_OBJECT_0]];
    ended[which[got - WAIT_OBJECT_0]] = true;
    DWORD status = 0;
    GetExitCodeProcess(node.process.hProcess, &status);
    CloseHandle(node.process.hProcess);

    // Back at the board: its own line on the caller's socket, then the
    // board hangs up.
    std::string back = "\r\nBack at the stand-in board, node " + std::to_string(node.number) +
                       ": the door ended with status " + std::to_string(status) + ".\r\n";
    int sent = send(node.socket, back.data(), static_cast<int>(back.size()), 0);
    std::string report = sent == static_cast<int>(back.size())
                             ? "sent"
                             : "not sent (error " + std::to_string(WSAGetLastError()) + ")";
    shutdown(node.socket, SD_SEND);
    closesocket(node.socket);
    say("node " + std::to_string(node.number) + " ended with status " + std::to_string(status) +
        "; the board's line was " + report);
    allWell = allWell && status == 0 && sent == static_cast<int>(back.size());
  }
  WSACleanup();
  return allWell ? 0 : 1;
}
