#!/bin/bash
# Three boards on loopback, a hub and two leaves, each with its own binkd and
# crashmail and its own wall as a point: lines callers add through the door
# reach the other two walls through the boards' own mail, byte for byte, once
# each.
#
#   three_boards.sh WALLMODULE MURIVEX WALL_CALLER [WORKDIR]
#
# The network is boards.sh's. A caller adds each line in a visit of the real
# door at a pseudo-terminal (wall_caller add); the walls are read through the
# sysop's tool (murivex list --json, decoded to CP437 by wall_caller lines).
# Prints the figures: time from an add to its arrival, lines exchanged,
# duplicates rejected, packets set aside.
# shellcheck source-path=SCRIPTDIR source=boards.sh
source "$(dirname "$0")/boards.sh" "$1" "$2" "$3" "${4:-${TMPDIR:-/tmp}}" three-boards

add_board H 100 "Hub Board"
add_board A 101 "Leaf A BBS"
add_board B 102 "Leaf B BBS"
link_boards H A
link_boards H B
start_boards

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

# 2. A line on every board at once.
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

# The figures, from the walls' logs.
exchanged=$(lines_exchanged)
duplicates=$(duplicates_rejected)
aside=$(packets_set_aside)
[ "$duplicates" -gt 0 ] || fail "the rescan brought no duplicate to any wall"
echo "figures: A->hub ${ms_h} ms, A->B ${ms_b} ms, three at once: all arrived within ${worst} ms;" \
  "lines exchanged ${exchanged}, duplicates rejected ${duplicates}, packets set aside ${aside}"
echo "three boards: passed"
