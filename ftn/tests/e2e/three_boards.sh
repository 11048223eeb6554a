#!/bin/bash
# Three boards on loopback, a hub and two leaves, each with its own binkd and
# crashmail and its own wall as a point: lines callers add through the door
# reach the other two walls through the boards' own mail, byte for byte, once
# each.
#
#   three_boards.sh WALLMODULE MURIVEX WALL_CALLER [WORKDIR]
#
# Every listener is on 127.0.0.1, on ports free when the test starts. Each
# board runs its mail in a loop as a sysop's event would: toss, call out
# (binkd -p), poll the wall (murivex poll); crashmail runs on one board at
# least a second apart (its packet names repeat within a second) and is
# stopped with SIGINT. A caller adds each line in a visit of the real door at
# a pseudo-terminal (wall_caller add); the walls are read through the sysop's
# tool (murivex list --json, decoded to CP437 by wall_caller lines).
# Prints the figures: time from an add to its arrival, lines exchanged,
# duplicates rejected, packets set aside.
set -u
export LC_ALL=C
wallmodule=$(realpath "$1")
murivex=$(realpath "$2")
caller=$(realpath "$3")
base=${4:-${TMPDIR:-/tmp}}
root=$(mktemp -d "$base/three-boards-XXXXXX")
pids=()
failed=0

cleanup() {
  touch "$root/stop"
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ "$failed" -ne 0 ]; then
    for b in H A B; do
      echo "---- board $b: crashmail log"; tail -n 30 "$root/$b/data/crashmail.log" 2>/dev/null
      echo "---- board $b: binkd log"; tail -n 20 "$root/$b/data/binkd.log" 2>/dev/null
      echo "---- board $b: wall log"; cat "$root/$b/door/murivex.log" 2>/dev/null
      echo "---- board $b: wall"; show "$b" 2>/dev/null
    done
  fi
  if [ -n "${MURIVEX_KEEP:-}" ] && [ "$failed" -ne 0 ]; then echo "kept: $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*"
  failed=1
  exit 1
}

# The wall of board b, one entry a line, oldest first: time, template, author, text (CP437).
show() { "$murivex" --module="$root/$1/door/WALL" list --json | "$caller" lines; }

command -v binkd >/dev/null || fail "binkd is not installed (scripts/setup installs it)"
command -v crashmail >/dev/null || fail "crashmail is not installed (scripts/setup installs it)"

# A port nothing answers on now and no board has yet. It runs in $(...), where
# fail would end only that subshell: it returns 1 and its caller fails.
free_port() {
  local candidate
  for _ in $(seq 1 200); do
    candidate=$((20000 + RANDOM % 40000))
    [[ " ${port[*]} " == *" $candidate "* ]] && continue
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

declare -A node=([H]=100 [A]=101 [B]=102)
declare -A name=([H]="Hub Board" [A]="Leaf A BBS" [B]="Leaf B BBS")
declare -A port
for b in H A B; do port[$b]=$(free_port) || fail "no free port for $b"; done
declare -A links=([H]="A B" [A]="H" [B]="H")

for b in H A B; do
  r=$root/$b
  mkdir -p "$r"/{in,tmpin,out,newpkt,pkt,data,msg/bad,msg/wall,door}
  exports=""
  nodes=""
  binknodes=""
  for l in ${links[$b]}; do
    exports="$exports 21:1/${node[$l]}"
    nodes="${nodes}NODE 21:1/${node[$l]} \"\" \"link21\""$'\n'
    binknodes="${binknodes}node 21:1/${node[$l]}@testnet 127.0.0.1:${port[$l]} sess21 -"$'\n'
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
done

# Each board's listener.
for b in H A B; do
  binkd -s "$root/$b/binkd.cfg" >/dev/null 2>&1 &
  pids+=($!)
done
for b in H A B; do
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/${port[$b]}") 2>/dev/null && break
    sleep 0.05
  done
  (exec 3<>"/dev/tcp/127.0.0.1/${port[$b]}") 2>/dev/null || fail "binkd of $b does not listen"
done

# Each board's mail, as an event would run it. A request file makes the
# board run a crashmail command of the test's between two runs of its own.
mail_loop() {
  local b=$1 r=$root/$1
  while [ ! -e "$root/stop" ]; do
    local started
    started=$(date +%s%N)
    if [ -e "$r/request" ]; then
      # shellcheck disable=SC2046
      (cd "$r" && timeout -s INT 20 crashmail SETTINGS "$r/crashmail.prefs" $(cat "$r/request")) \
        >>"$r/data/requests.out" 2>&1
      rm -f "$r/request"
      touch "$r/request.done"
      sleep 1.1
    fi
    (cd "$r" && timeout -s INT 20 crashmail SETTINGS "$r/crashmail.prefs" TOSS) >/dev/null 2>&1
    timeout 20 binkd -p "$r/binkd.cfg" >/dev/null 2>&1
    timeout 20 "$murivex" --module="$r/door/WALL" poll >>"$r/data/polls.out" 2>&1
    # At least 1.1 s between two crashmail runs on this board.
    local left=$((1100 - ($(date +%s%N) - started) / 1000000))
    [ "$left" -gt 0 ] && sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
  done
}
for b in H A B; do
  mail_loop "$b" &
  pids+=($!)
done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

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

# 1. One line, CP437 past ASCII, added by a caller on leaf A, to the hub and leaf B.
cp437=$'Caf\x82 \xb0\xb1\xb2\xdb \xe1\xfe \x9b\x9c\x9d \xc9\xcd\xbb ~!'
start=$(post A Alice 12 "$cp437") || visit_failed A
[ "$(count_on A "$cp437" Alice)" -eq 1 ] || fail "the caller's line is not on the wall of A"
grep -q "Alice added a line in template 12" "$root/A/door/murivex.log" &&
  grep -q "net: sent 1 line to 21:1/101 " "$root/A/door/murivex.log" &&
  ! grep -q "queued for the next run" "$root/A/door/murivex.log" ||
  fail "the door on A did not send its caller's line at once"
ms_h=$(await_line H "$cp437" "Alice@Leaf A BBS" "$start") || fail "the first line did not reach H"
ms_b=$(await_line B "$cp437" "Alice@Leaf A BBS" "$start") || fail "the first line did not reach B"
show B | awk -F'\t' '$3 == "Alice@Leaf A BBS" {print $2}' | grep -qx 11 ||
  fail "the template number did not arrive as chosen (template 12, index 11)"

# 2. A line on every board at once. The texts differ in length: crashmail
# names its packets by the second, so two leaves tossing in the same second
# send the hub packets of the same name, and binkd at the hub takes a second
# arrival of the same name and size for one it already has and drops it.
post H Hank 1 "from the hub at once" >"$root/added.Hank" &
p1=$!
post A Anna 2 "from leaf A, all at once" >"$root/added.Anna" &
p2=$!
post B Bert 3 "from leaf B at the very same time" >"$root/added.Bert" &
p3=$!
{ wait "$p1" && wait "$p2" && wait "$p3"; } || visit_failed "a board"
declare -A origin=([Hank]=H [Anna]=A [Bert]=B)
declare -A said=([Hank]="from the hub at once" [Anna]="from leaf A, all at once" [Bert]="from leaf B at the very same time")
worst=0
for who in Hank Anna Bert; do
  start=$(cat "$root/added.$who")
  for b in H A B; do
    [ "$b" = "${origin[$who]}" ] && continue
    ms=$(await_line "$b" "${said[$who]}" "$who@${name[${origin[$who]}]}" "$start") ||
      fail "${said[$who]} did not reach $b"
    [ "$ms" -gt "$worst" ] && worst=$ms
  done
done

# 3. A garbage packet left for the hub's point, between two lines from A.
post A Alice 4 "before the garbage" >/dev/null || visit_failed A
await_line H "before the garbage" "Alice@Leaf A BBS" "$(now_ms)" >/dev/null || fail "before"
head -c 200 /dev/urandom >"$root/H/pkt/0badf00d.pkt"
mkdir -p "$root/H/out/00010064.pnt"
echo "^$root/H/pkt/0badf00d.pkt" >>"$root/H/out/00010064.pnt/00000001.hlo"
post A Alice 5 "after the garbage" >/dev/null || visit_failed A
await_line H "after the garbage" "Alice@Leaf A BBS" "$(now_ms)" >/dev/null || fail "after (H)"
await_line B "after the garbage" "Alice@Leaf A BBS" "$(now_ms)" >/dev/null || fail "after (B)"
[ -e "$root/H/pkt/0badf00d.pkt.bad" ] || fail "the garbage packet was not set aside"
grep -q "packet 0badf00d.pkt set aside (.bad)" "$root/H/door/murivex.log" ||
  fail "the log does not say the garbage packet was set aside"

# 4. A rescan of the echo by each board for its own point: everything again.
for b in H A B; do
  show "$b" >"$root/$b/before-rescan"
done
for b in H A B; do
  echo "RESCAN MURIVEX.WALL RESCANNODE 21:1/${node[$b]}.1" >"$root/$b/request"
done
for b in H A B; do
  for _ in $(seq 1 200); do [ -e "$root/$b/request.done" ] && break; sleep 0.05; done
  [ -e "$root/$b/request.done" ] || fail "the rescan on $b did not run"
done
# Two more rounds of mail on every board, then nothing may have changed.
sleep 4
rescanned=0
for b in H A B; do
  show "$b" | cmp -s - "$root/$b/before-rescan" ||
    fail "the rescan changed the wall of $b"
  n=$(grep -c "Scanning\|Rescanned\|rescanned" "$root/$b/data/requests.out" 2>/dev/null || true)
  rescanned=$((rescanned + n))
done

# 5. Every wall: its own line and the six added, every line once, none back at its origin.
for b in H A B; do
  lines=$(show "$b")
  n=$(printf '%s\n' "$lines" | awk -F'\t' '{print $4}' | sort | uniq -d | wc -l)
  [ "$n" -eq 0 ] || fail "a line shows twice on $b"
  [ "$(printf '%s\n' "$lines" | wc -l)" -eq 7 ] || fail "$b does not show its own line and the six"
done
for who in Hank Anna Bert; do
  [ "$(count_on "${origin[$who]}" "${said[$who]}" "$who")" -eq 1 ] || fail "$who's own line on its board"
done

# The figures, from the walls' logs (the door's visits and the polls write to it).
exchanged=$(cat "$root"/*/door/murivex.log | grep -c "net: on the wall from")
duplicates=$(cat "$root"/*/door/murivex.log | sed -n 's/.*net: .* read: .*, \([0-9]*\) duplicates\{0,1\} dropped.*/\1/p' |
  awk '{s += $1} END {print s + 0}')
aside=$(cat "$root"/*/door/murivex.log | sed -n 's/.*dropped, \([0-9]*\) packets\{0,1\} set aside.*/\1/p' |
  awk '{s += $1} END {print s + 0}')
[ "$duplicates" -gt 0 ] || fail "the rescan brought no duplicate to any wall"
echo "figures: A->hub ${ms_h} ms, A->B ${ms_b} ms, three at once: all arrived within ${worst} ms;" \
  "lines exchanged ${exchanged}, duplicates rejected ${duplicates}, packets set aside ${aside}"
echo "three boards: passed"
