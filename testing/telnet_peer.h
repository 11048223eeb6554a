// A program run as a door on a telnet socket, or a board called on its
// telnet port, with a telnet client at the other end whose screen libvterm
// keeps.
//
// The program inherits one end of a socket pair as a fixed descriptor, the
// way a BBS hands a door its caller's connection and names it in DOOR32.SYS;
// its standard input is /dev/null and its standard output a pipe, so that a
// byte that goes the wrong way shows. The test's end speaks telnet through
// libtelnet, as a caller's client does: it answers the door's option offers,
// doubles 0xFF in what it sends and undoubles it in what it gets.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "testing/vterm_cells.h"

struct telnet_t;
union telnet_event_t;
struct VTerm;
struct VTermScreen;

class TelnetPeer {
 public:
  static constexpr int kDoorSocket = 10;  // the descriptor the door finds its caller on
  static constexpr int kColumns = 80, kRows = 25;

  TelnetPeer(const std::vector<std::string>& argv, const std::string& cwd,
             const std::vector<std::string>& env);
  // A caller who calls a board's telnet port on 127.0.0.1; the board, not
  // this peer, starts the door, so there is no exit status to wait for.
  explicit TelnetPeer(int port);
  ~TelnetPeer();  // kills (SIGKILL) and reaps the door if it still runs
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  // Typed text, through telnet (0xFF doubled).
  void type(std::string_view text);
  // Bytes as they are, protocol and all.
  void sendRaw(std::string_view bytes);
  // A subnegotiation, IAC SB option data IAC SE.
  void sendSubnegotiation(unsigned char option, std::string_view data);
  // The caller's connection drops: the client's end is closed.
  void hangUp();

  bool waitForText(std::string_view text, int timeoutMs = 5000);
  std::string rowText(int row) const;  // as Latin-1 turned UTF-8, trailing blanks trimmed
  std::string screenText() const;
  VTermPcCell cell(int column, int row) const;  // 1-based
  // The exit status (128 + signal), or -1 on timeout.
  int waitExit(int timeoutMs = 5000);
  // Takes in what comes until the far end closes the connection; false if it
  // is still open after timeoutMs.
  bool waitForClose(int timeoutMs = 5000);

  // The options the door offered (WILL) and asked for (DO), in order.
  const std::vector<unsigned char>& willsSeen() const { return wills_; }
  const std::vector<unsigned char>& dosSeen() const { return dos_; }
  const std::string& rawIn() const { return raw_; }    // every byte from the door
  const std::string& dataIn() const { return data_; }  // the data among them
  // What the door wrote to its standard output (nothing, for a telnet door).
  std::string standardOutput();

 private:
  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void startClient();
  bool pump(int timeoutMs);

  pid_t pid_ = -1;
  int socket_ = -1;
  int stdout_ = -1;
  bool reaped_ = false;
  bool closed_ = false;  // the far end closed the connection
  int status_ = -1;
  telnet_t* telnet_ = nullptr;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::vector<unsigned char> wills_;
  std::vector<unsigned char> dos_;
  std::string raw_;
  std::string data_;
  std::string stdoutText_;
};
