# shellcheck shell=bash
# A network of boards on loopback for the walls' network tests, sourced by
# each scenario (three_boards.sh, five_boards.sh): every board with its own
# binkd, crashmail and wall as a point of the board, its mail run in a loop
# as a sysop's event would run it, and the hands and eyes a scenario needs.
#
#   source boards.sh WALLMODULE MURIVEX WALL_CALLER WORKDIR NAME
#   add_board B NODE "Board Name"      (one per board, node 21:1/NODE)
#   link_boards B1 B2                  (each link once, both ways)
#   start_boards                       (configs, seeded walls, binkd, mail loops)
#
# Every listener is on 127.0.0.1, on ports free when the test starts. Each
# board's binkd takes the mail of each link into an inbound of its own
# (binkd's `node ... ibox`); the board's toss step moves those packets into
# crashmail's inbound under fresh names (never over a file), tosses, calls
# out (binkd -p) and polls the wall (murivex poll). crashmail names its
# packets by the second, so two links' packets may share a name: in one
# inbound binkd would take the second of the same size for one it already
# has and drop it. crashmail runs on one board at least a second apart (its
# own names repeat within a second) and to its end, as a board's event runs
# it (see run_crashmail).
# MURIVEX_SHARED_INBOUND=1 gives every board one inbound for all its links
# instead, to see that loss. MURIVEX_REOFFER sets the walls' reoffer (when
# they offer their own lines again); pause_board and resume_board stop and
# start a board's mail, as a board that is down for a while. MURIVEX_KILL_OLD_BSY sets binkd's
# kill-old-bsy (60, as README recommends).
set -u
export LC_ALL=C
wallmodule=$(realpath "$1")
murivex=$(realpath "$2")
caller=$(realpath "$3")
root=$(mktemp -d "${4:-${TMPDIR:-/tmp}}/$5-XXXXXX")
pids=()
failed=0
boards=()
declare -A node name port links

cleanup() {
  touch "$root/stop"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ -s "$root/harness.err" ]; then
    echo "FAILED: the run's figures do not count: $(cat "$root/harness.err")"
    failed=1
  fi
  if [ "$failed" -ne 0 ]; then
    for b in "${boards[@]}"; do
      echo "---- board $b: crashmail log"; tail -n 30 "$root/$b/data/crashmail.log" 2>/dev/null
      echo "---- board $b: binkd log"; tail -n 20 "$root/$b/data/binkd.log" 2>/dev/null
      echo "---- board $b: wall log"; tail -n 60 "$root/$b/door/murivex.log" 2>/dev/null
      # The tail may have lost the first rounds: every network line of the
      # whole run that is not the routine of a line sent or taken in.
      echo "---- board $b: wall log, network trouble"
      grep "net: " "$root/$b/door/murivex.log" 2>/dev/null |
        grep -v -e "net: on the wall from" -e "net: sent [0-9]* lines\{0,1\} to" -e " read: .* set aside$" \
          -e "from the network went into the history$"
      echo "---- board $b: wall"; show "$b" 2>/dev/null
    done
  fi
  if [ -n "${MURIVEX_KEEP:-}" ] && [ "$failed" -ne 0 ]; then echo "kept: $root"; else rm -rf "$root"; fi
  [ "$failed" -eq 0 ] || exit 1
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  failed=1
  exit 1
}

command -v binkd >/dev/null || fail "binkd is not installed (scripts/setup installs it)"
command -v crashmail >/dev/null || fail "crashmail is not installed (scripts/setup installs it)"

# The wall of board b, one entry a line, oldest first: time, template, author, text (CP437).
show() { "$murivex" --module="$root/$1/door/WALL" list --json | "$caller" lines; }

# A port nothing answers on now and no board has yet, below the range the
# system hands out to outgoing connections (ip_local_port_range): a port from
# that range may be taken by another test's connection before binkd binds it.
# It runs in $(...), where fail would end only that subshell: it returns 1
# and its caller fails.
free_port() {
  local candidate low=32768
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  [ "$low" -gt 12000 ] || low=32768
  for _ in $(seq 1 200); do
    candidate=$((10000 + RANDOM % (low - 10000)))
    [[ " ${port[*]:-} " == *" $candidate "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

add_board() {
  boards+=("$1")
  node[$1]=$2
  name[$1]=$3
  links[$1]=""
  port[$1]=$(free_port) || fail "no free port for $1"
}

link_boards() {
  links[$1]="${links[$1]} $2"
  links[$2]="${links[$2]} $1"
}

# The five boards of five_boards.sh and heal_boards.sh: a hub H with the
# leaves A, B and C, and D under A, so that the longest route is three hops
# (B -> H -> A -> D).
add_five_boards() {
  add_board H 100 "Board H BBS"
  add_board A 101 "Board A BBS"
  add_board B 102 "Board B BBS"
  add_board C 103 "Board C BBS"
  add_board D 104 "Board D BBS"
  link_boards H A
  link_boards H B
  link_boards H C
  link_boards A D
}

# Moves the packets binkd took into each link's inbound into crashmail's
# inbound, each under a fresh 8-hex name that no file has (ln never
# overwrites), as a board's toss script does before crashmail TOSS.
gather_inbound() {
  local r=$1 f target
  for f in "$r"/ibox/*/*; do
    [ -f "$f" ] || continue
    for _ in $(seq 1 100); do
      target="$r/in/$(od -An -N4 -tx4 /dev/urandom | tr -d ' \n').${f##*.}"
      ln "$f" "$target" 2>/dev/null && { rm -f "$f"; echo "${f#"$r"/} $target" >>"$r/data/gathered"; break; }
    done
  done
}

write_board() {
  local b=$1 r=$root/$1 l exports="" nodes="" binknodes="" box
  mkdir -p "$r"/{in,tmpin,out,newpkt,pkt,data,msg/bad,msg/wall,door,ibox}
  for l in ${links[$b]}; do
    exports="$exports 21:1/${node[$l]}"
    nodes="${nodes}NODE 21:1/${node[$l]} \"\" \"link21\""$'\n'
    box=-
    if [ -z "${MURIVEX_SHARED_INBOUND:-}" ]; then
      box=$r/ibox/${node[$l]}
      mkdir -p "$box"
    fi
    binknodes="${binknodes}node 21:1/${node[$l]}@testnet 127.0.0.1:${port[$l]} sess21 - - $box"$'\n'
  done
  cat >"$r/crashmail.prefs" <<PREFS
SYSOP "Sysop $b"
LOGFILE "$r/data/crashmail.log"
LOGLEVEL 3
INBOUND "$r/in"
OUTBOUND "$r/out"
TEMPDIR "$r/newpkt"
CREATEPKTDIR "$r/newpkt"
PACKETDIR "$r/pkt"
STATSFILE "$r/data/crashmail.stats"
DUPEFILE "$r/data/crashmail.dupes" 5000
DUPEMODE BAD
CHECKSEENBY
IMPORTSEENBY
CHECKPKTDEST
AKA 21:1/${node[$b]}
${nodes}NODE 21:1/${node[$b]}.1 "" "wall$b" HOLD
AREA "BAD" 21:1/${node[$b]} MSG "$r/msg/bad"
AREA "MURIVEX.WALL" 21:1/${node[$b]} MSG "$r/msg/wall"
EXPORT$exports 21:1/${node[$b]}.1
PREFS
  cat >"$r/binkd.cfg" <<BINKD
domain testnet $r/out 21
address 21:1/${node[$b]}@testnet
sysname "${name[$b]}"
sysop "Sysop $b"
location "Loopback"
nodeinfo 115200,TCP,BINKP
listen 127.0.0.1:${port[$b]}
inbound $r/in
inbound-nonsecure $r/tmpin
temp-inbound $r/tmpin
log $r/data/binkd.log
loglevel 4
try 0
kill-old-bsy ${MURIVEX_KILL_OLD_BSY:-60}
hold-skipped 60
pid-file $r/data/binkd.pid
${binknodes}
BINKD
  # The door under the module's name, eighteen templates, and a wall that
  # holds one line of the board's own.
  ln -s "$wallmodule" "$r/door/WALL"
  for _ in $(seq 1 18); do
    printf '\001\000'
    head -c 50 /dev/zero | tr '\0' '\016'
  done >"$r/door/WALL.DEF"
  printf '{"murivex-wall": 1, "entries": [{"text": "the own line of %s", "author": "Sysop %s",
    "time": 1700000000, "templateIndex": 0}]}' "$b" "$b" >"$r/seed.json"
  : >"$r/door/WALL.DAT"  # an empty wall, as murivex init leaves it
  "$murivex" --module="$r/door/WALL" restore "$r/seed.json" >/dev/null || fail "seeding the wall of $b"
  cat >"$r/door/WALL.NET" <<NETCFG
address = 21:1/${node[$b]}.1
board = 21:1/${node[$b]}
password = wall$b
inbound = $r/in
outbound = $r/out
packets = $r/pkt
origin = ${name[$b]}
NETCFG
  [ -n "${MURIVEX_REOFFER:-}" ] && echo "reoffer = $MURIVEX_REOFFER" >>"$r/door/WALL.NET"
  return 0
}

# crashmail with the board's settings and the arguments, in the board's
# directory, to its end. A toss interrupted midway loses mail: crashmail
# renames the packet it was reading *.bad and, at its next start, deletes the
# packets it was writing as orphans. No board's event stops its tosser, so
# neither does this one; only a crashmail that runs far past any toss (hung)
# is stopped, and that is written down: the run's figures then do not count.
run_crashmail() {
  local b=$1 r=$root/$1 rc=0
  shift
  (cd "$r" && timeout -s INT 120 crashmail SETTINGS "$r/crashmail.prefs" "$@") || rc=$?
  [ "$rc" -eq 124 ] && echo "crashmail $* on $b ran 120 s and was stopped." >>"$root/harness.err"
  return "$rc"
}

# Each board's mail, as an event would run it. A request file makes the
# board run a crashmail command of the test's between two runs of its own.
mail_loop() {
  local b=$1 r=$root/$1
  while [ ! -e "$root/stop" ]; do
    if [ -e "$r/pause" ]; then
      touch "$r/paused"
      sleep 0.1
      continue
    fi
    rm -f "$r/paused"
    local started
    started=$(date +%s%N)
    if [ -e "$r/request" ]; then
      # shellcheck disable=SC2046
      run_crashmail "$b" $(cat "$r/request") >>"$r/data/requests.out" 2>&1
      rm -f "$r/request"
      touch "$r/request.done"
      sleep 1.1
    fi
    gather_inbound "$r"
    run_crashmail "$b" TOSS >/dev/null 2>&1
    timeout 20 binkd -p "$r/binkd.cfg" >/dev/null 2>&1
    timeout 20 "$murivex" --module="$r/door/WALL" poll >>"$r/data/polls.out" 2>&1
    # At least 1.1 s between two crashmail runs on this board.
    local left=$((1100 - ($(date +%s%N) - started) / 1000000))
    [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  done
}

start_boards() {
  local b
  for b in "${boards[@]}"; do write_board "$b"; done
  for b in "${boards[@]}"; do
    binkd -s "$root/$b/binkd.cfg" >/dev/null 2>&1 &
    pids+=($!)
  done
  # Under a loaded machine binkd may take a while to listen: up to 30 s, and
  # its own log says why when it never does.
  for b in "${boards[@]}"; do
    for _ in $(seq 1 600); do
      (exec 3<>"/dev/tcp/127.0.0.1/${port[$b]}") 2>/dev/null && break
      sleep 0.05
    done
    (exec 3<>"/dev/tcp/127.0.0.1/${port[$b]}") 2>/dev/null ||
      fail "binkd of $b does not listen on ${port[$b]}"
  done
  for b in "${boards[@]}"; do
    mail_loop "$b" &
    pids+=($!)
  done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The board's mail stopped once its loop is between two runs, and started again.
pause_board() {
  touch "$root/$1/pause"
  for _ in $(seq 1 600); do
    [ -e "$root/$1/paused" ] && return 0
    sleep 0.1
  done
  fail "the mail of $1 did not stop"
}
resume_board() { rm -f "$root/$1/pause"; }

# How many lines of board b's wall hold text (exactly) with author.
count_on() {
  show "$1" | awk -F'\t' -v t="$2" -v a="$3" '$4 == t && $3 == a' | wc -l
}

# Waits (at most 30 s) until text is on board b's wall; prints the milliseconds.
await_line() {
  local b=$1 text=$2 author=$3 start=$4
  for _ in $(seq 1 600); do
    if [ "$(count_on "$b" "$text" "$author")" -ge 1 ]; then
      echo $(($(now_ms) - start))
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# A caller's visit on board b that adds a line: AUTHOR TEMPLATE TEXT. Prints
# the moment of the add (milliseconds); fails when the visit did not add it.
post() { timeout 60 "$caller" add "$root/$1/door/WALL" "$2" "$3" "$4" 2>>"$root/callers.err"; }
visit_failed() { fail "the visit on $1 did not add its line: $(tail -n 30 "$root/callers.err")"; }

# Figures from the walls' logs (the door's visits and the polls write to them).
lines_exchanged() { cat "$root"/*/door/murivex.log | grep -c "net: on the wall from"; }
duplicates_rejected() {
  cat "$root"/*/door/murivex.log | sed -n 's/.*net: .* read: .*, \([0-9]*\) duplicates\{0,1\} dropped.*/\1/p' |
    awk '{s += $1} END {print s + 0}'
}
packets_set_aside() {
  cat "$root"/*/door/murivex.log | sed -n 's/.*dropped, \([0-9]*\) packets\{0,1\} set aside.*/\1/p' |
    awk '{s += $1} END {print s + 0}'
}
